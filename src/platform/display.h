// The display connection of the engine's window (X11, through GLFW).
//
// While the window lives the engine holds Xlib's handler of a broken
// connection (the X server ended, the window was killed): the run's own work
// is done first (file work only: no GL and no window system call can succeed
// then), then the handler that was there before ends the process, Xlib's own
// with status 1.
#pragma once

struct GLFWwindow;

// Takes the handler for the window's connection; lost runs when it breaks, and
// must not return to the window system (the process ends after it).
void PlatformDisplayWatch(GLFWwindow* window, void (*lost)());
// Gives the handler back where it is still the engine's.
void PlatformDisplayUnwatch();

// The watched connection's file descriptor, or -1.
int PlatformDisplayFd();
// True when the window has been asked to close (its close button, the window
// manager at logout) and the window system has not taken the request yet. It
// reads what the connection holds and takes nothing from it; a broken
// connection is found here as anywhere else.
bool PlatformDisplayCloseQueued();
// True once the watched connection broke.
bool PlatformDisplayLost();
