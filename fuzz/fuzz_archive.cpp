// ".dat" archives through the file loader: the input is the archive of the
// search path "data"; every entry it lists under "data/" is loaded by name
// through enFileLoad, as a project would ask for it, and one name it lacks.
// Damaged or lying entries must fail cleanly, within the entry ceiling.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <unzip.h>
#include <vector>

#include "file/file.h"
#include "fuzz_support.h"

// The names under "data/" the archive lists (at most a few), read with
// minizip directly: the loader itself is what is under test.
static std::vector<std::string> EntryNames(const char* archive)
{
    std::vector<std::string> names;
    unzFile zip = unzOpen64(archive);
    if (!zip) return names;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK && names.size() < 8; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) break;
        if (strncasecmp(name, "data/", 5) == 0) names.push_back(name + 5);
    }
    unzClose(zip);
    return names;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Entries are named after the search path as given: a relative "data"
    // in a working folder of this process's own. (Give the corpus folders
    // as absolute paths.)
    static const bool ready = [] {
        fuzz::SetUp();
        if (chdir(fuzz::Folder().c_str()) != 0) abort();
        enFileClearRes();
        enFileAddPath("data");
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;

    const std::string dat = "data.dat";
    FILE* archive = fopen(dat.c_str(), "wb");
    if (!archive) return 0;
    bool written = fwrite(data, 1, size, archive) == size;
    if (fclose(archive) != 0 || !written) return 0;

    std::vector<std::string> names = EntryNames(dat.c_str());
    names.push_back("not-in-the-archive.txt");
    for (const std::string& name : names) {
        File* file = enFileLoad(name.c_str(), true);
        if (file && (enFileSize(file) > (512u << 20) || !enFileData(file))) __builtin_trap();
        enFileClose(&file);
    }
    fuzz::Reset();
    return 0;
}
