// Ctrl+C, SIGTERM and SIGHUP as a request to close the window, and what
// waits for a person while one comes.
//
// While the engine's window lives, the first SIGINT, SIGTERM or SIGHUP (the
// terminal closed) only marks a request, which the window layer turns into
// the window's close flag: the host's loop ends as if the window had been
// closed, and a host that calls enExit then gets its autosave. As the first
// fires, every signal of the set goes back to what the caller had, so a second
// one of any kind ends the process as it always would (a host that never
// looks at the close flag is still stopped). A handler the host installed is
// left alone, before the window or while it lives: only a signal whose
// handler is still the engine's is given back, as the first fires and when
// the window goes.
//
// A box or a file dialog open when a close request comes (one of the signals,
// the window's close button, the display lost) ends at once, as if it were
// answered with OK or Cancel, and none waits for a person after it: the run
// comes round to the request and ends with its autosave.
#pragma once

#include <sys/types.h>

// Takes the signals whose handling is the default; gives back what it took.
void PlatformCatchCloseSignals();
void PlatformReleaseCloseSignals();

// The signal caught since the last call, or 0.
int PlatformTakeCloseSignal();

// A close request: a close signal the engine caught since the window took
// them (until the next window takes them again), a close of the window the
// window system has not taken yet (its close button), or the display
// connection lost. No box or dialog waits for a person after one.
bool PlatformCloseRequested();

// Waits for a child process that waits for a person (a box, a file dialog)
// and is the leader of its process group: true once fd, which the child
// writes or closes, can be read; false when a close request comes first, with
// the child's group killed. The caller reaps the child either way.
bool PlatformAwaitPerson(pid_t child, int fd);
// Kills the child being waited for, if any (the process is about to end).
void PlatformEndWaitingChild();
