// The engine's file loader: disk, search paths, their ".dat" archives and the
// registered resource modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <engine.h>

// One loaded file. The data belongs to the record; a loaded file always has a
// data buffer, also when it is empty, so a null data pointer never means
// "missing". No terminating zero is added.
struct File {
    std::string name;     // as it was asked for, not where it was found
    std::string foundAt;  // the disk file it was read from; "" from an archive or a resource module
    uint32_t size = 0;
    char* data = nullptr;

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads one regular disk file whole; false (no data, size 0) otherwise.
    // A name that exists but cannot be opened is logged only when reportMissing.
    bool LoadFromOS(const std::string& path, bool reportMissing = true);
    // The name itself, then each search path + name.
    bool LoadFromOSPaths(const std::string& name, bool reportMissing = true);
    // Every source in order; see file.cpp.
    bool Load(const std::string& name, bool reportMissing);

    void Release();
};

// The search paths (with "/" for every "\\") and resource modules, in
// lookup order.
const std::vector<std::string>& FileSearchPaths();
const std::vector<std::string>& FileResourceModules();

// A name or path as the disk and archives spell it: "\\" becomes "/".
std::string FileSystemPath(const std::string& name);

// After a load of name found nothing: the first disk file of that name (the
// name, then each search path + name) that is there all the same, one the
// loader passed over because it cannot be read, with a line saying why; ""
// when there is none.
std::string FileUnreadableOnDisk(const std::string& name);
// The first of those places that holds a folder of that name; "" when none.
std::string FileFolderOnDisk(const std::string& name);

// The dialog filter for an extension list such as "*.png;*.jpg": display text
// and patterns for all of them, then for each one alone.
std::vector<std::string> FileDialogFilter(const char* extensions);

// The open (open) or save dialog; a malloc'd path or null.
char* FileSelect(const char* title, const char* extensions, bool open);
