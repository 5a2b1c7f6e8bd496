// Shared by the fuzz targets that run the engine: quiet boxes, a working
// folder of their own, an in-memory file table the file loader reads through
// the resource modules, and a clean slate after every input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <engine.h>

#include "log/log.h"
#include "platform/messagebox.h"
#include "platform/resources.h"

namespace fuzz {

constexpr const char* kModule = "fuzz.dll";

inline int QuietBox(const char*, const char*)
{
    return 1;
}

// A folder of this process's own (absolute, without a trailing slash).
inline const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/engine-fuzz-XXXXXX";
        if (!mkdtemp(name)) abort();
        return std::string(name);
    }();
    return folder;
}

// Once per process: boxes answer at once, no search paths, and the file
// table is the only resource module.
inline bool SetUp()
{
    PlatformSetMessageBoxHook(QuietBox);
    enFileClearPath();
    enFileClearRes();
    enFileAddRes(kModule);
    return true;
}

// The input as files: the text before the first line "@@ name" is the main
// text; each such line starts a file of that name holding the lines up to
// the next one. The table is the file loader's until the next call.
inline std::string SetFiles(const std::string& input)
{
    static std::vector<std::string> names, contents;
    static std::vector<ResourceEntry> entries;
    names.clear();
    contents.clear();
    entries.clear();

    const std::string marker = "\n@@ ";
    size_t cut = input.find(marker);
    std::string main = input.substr(0, cut);
    while (cut != std::string::npos) {
        size_t nameStart = cut + marker.size();
        size_t nameEnd = input.find('\n', nameStart);
        size_t next = nameEnd == std::string::npos ? nameEnd : input.find(marker, nameEnd);
        names.push_back(input.substr(nameStart, nameEnd == std::string::npos ? nameEnd : nameEnd - nameStart));
        contents.push_back(nameEnd == std::string::npos ? std::string()
                                                        : input.substr(nameEnd + 1, next == std::string::npos
                                                                                        ? next
                                                                                        : next - nameEnd - 1));
        cut = next;
    }
    for (size_t i = 0; i < names.size(); i++) {
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(contents[i].data());
        entries.push_back({names[i].c_str(), begin, begin + contents[i].size()});
    }
    PlatformRegisterResources(kModule, entries.data(), entries.size());
    return main;
}

// What an input logged goes with it.
inline void Reset()
{
    LogStoreClear();
}

}  // namespace fuzz
