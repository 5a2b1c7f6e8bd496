// File-system services: where the program lives, listings, folders, copies.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// The folder of the running executable, without a trailing separator.
std::string PlatformExecutableFolder();

// Names (not paths) of the regular files in folder whose names match the
// pattern ('*' and '?', case-insensitive), sorted by name.
std::vector<std::string> PlatformListFiles(const std::string& folder, const std::string& pattern);

// Creates the folder (and missing parents); true when it exists afterwards,
// else errno says why.
bool PlatformCreateDirectory(const std::string& path);

// Copies a regular file, replacing an existing target; false on any failure.
bool PlatformCopyFile(const std::string& from, const std::string& to);

// Replaces path with data without ever leaving a partial file: writes the
// temporary file path + ".tmp" beside it, checks every write, then renames it
// over the target and syncs the folder. A symbolic link is written through:
// the file it names is replaced and keeps its mode, the link stays. On failure
// the target is untouched, false returned and errno says why.
bool PlatformWriteFile(const std::string& path, const std::string& data);
// The file a write to path replaces (the end of its links); empty when the
// links loop.
std::string PlatformWriteTarget(const std::string& path);

// Tests make writes fail: the hook sees each target path and returns true to
// fail that write (null restores normal writes).
typedef bool (*WriteFailureHook)(const std::string& path);
void PlatformSetWriteFailureHook(WriteFailureHook hook);

// The last-write time of the engine library itself (the executable when the
// engine is linked in); false when it cannot be found.
bool PlatformModuleWriteTime(std::time_t* time);

// Runs a shell script with /bin/sh and waits for it; false when the script
// does not exist or could not be started. Its exit status is not looked at.
bool PlatformRunScript(const std::string& path);
