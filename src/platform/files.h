// File-system services: where the program lives, listings, folders, copies.
#pragma once

#include <string>
#include <vector>

// The folder of the running executable, without a trailing separator.
std::string PlatformExecutableFolder();

// Names (not paths) of the regular files in folder whose names match the
// pattern ('*' and '?', case-insensitive), sorted by name.
std::vector<std::string> PlatformListFiles(const std::string& folder, const std::string& pattern);

// Creates the folder (and missing parents); true when it exists afterwards.
bool PlatformCreateDirectory(const std::string& path);

// Copies a regular file, replacing an existing target; false on any failure.
bool PlatformCopyFile(const std::string& from, const std::string& to);
