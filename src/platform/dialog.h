// Open and save dialogs for picking a file.
#pragma once

#include <string>
#include <vector>

// The filter is a list of pairs: display text, then its patterns separated by
// ';' ("Images", "*.png;*.jpg").
//
// A hook answers every dialog instead of the screen: true with the chosen path
// in *path, false for a cancel. Tests and hosts without a desktop use it.
typedef bool (*FileDialogHook)(const char* title, const std::vector<std::string>& filter, bool open, std::string* path);

// Asks for a file to open (open) or to save. Returns the chosen path, which the
// caller releases with free(), or null for a cancel. Without a hook the dialog
// is zenity's; when zenity is not on PATH, there is no display or
// ENGINE_NO_DIALOGS is set, one line is logged and the answer is a cancel; so
// it is after a close request, and when one comes while zenity waits, zenity
// is ended (platform/signals.h).
char* PlatformFileDialog(const char* title, const std::vector<std::string>& filter, bool open);

// Installs a hook (null restores the default); returns the previous one.
FileDialogHook PlatformSetFileDialogHook(FileDialogHook hook);
