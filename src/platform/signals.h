// Ctrl+C, SIGTERM and SIGHUP as a request to close the window.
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
#pragma once

// Takes the signals whose handling is the default; gives back what it took.
void PlatformCatchCloseSignals();
void PlatformReleaseCloseSignals();

// The signal caught since the last call, or 0.
int PlatformTakeCloseSignal();
