// Modal error boxes that never hold up an unattended run.
#pragma once

// A box hook receives every box instead of the screen; its result is the box's.
typedef int (*MessageBoxHook)(const char* caption, const char* text);

// Shows an error box with an OK button and returns 1 (OK) when it is closed.
// Always writes "caption: text" to stderr and to the log store. A real box is
// shown only with a display and without ENGINE_NO_DIALOGS in the environment,
// by a child process, and not after a close request: one that comes while it
// waits closes it (platform/signals.h).
int PlatformMessageBox(const char* caption, const char* text);

// Installs a hook (null restores the default); returns the previous one.
MessageBoxHook PlatformSetMessageBoxHook(MessageBoxHook hook);

// A display to show windows on (X11 or Wayland).
bool PlatformHasDisplay();
// False when ENGINE_NO_DIALOGS is set (to anything but "0"): no box or dialog
// may then wait for a person.
bool PlatformDialogsAllowed();
