// The engine's file loader and the host's file calls.
//
//   Lists       search paths, resource modules, the start-up registration
//   Disk        File::LoadFromOS, File::LoadFromOSPaths
//   Archives    one ".dat" zip per search path
//   Load        File::Load and the source order
//   Exports     enFile*
//   Dialogs     FileSelect, enFileOpen, enFileSave
//   Listing     enFileGetFiles
//
// Names may come from projects written on Windows: a "\\" in a name or a
// search path is read as "/". Only regular files are read, so a folder that
// happens to carry the name is a miss, never a broken load.

#include "file/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include "log/log.h"
#include "log/strings.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

static std::vector<std::string>& SearchPaths()
{
    static std::vector<std::string> paths;
    return paths;
}

static std::vector<std::string>& ResourceModules()
{
    static std::vector<std::string> modules;
    return modules;
}

const std::vector<std::string>& FileSearchPaths()
{
    return SearchPaths();
}

const std::vector<std::string>& FileResourceModules()
{
    return ResourceModules();
}

// The library's own shaders and images are found from the moment it is loaded.
__attribute__((constructor)) static void FileStartUp()
{
    enFileAddRes(kEngineModuleName);
}

std::string FileSystemPath(const std::string& name)
{
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// ---------------------------------------------------------------------------
// Disk
// ---------------------------------------------------------------------------

File::~File()
{
    Release();
}

void File::Release()
{
    free(data);
    data = nullptr;
    size = 0;
}

// Every buffer has at least one byte, so an empty file still has data.
static char* AllocateData(uint64_t size)
{
    return static_cast<char*>(malloc(size ? size_t(size) : 1));
}

bool File::LoadFromOS(const std::string& path, bool reportMissing)
{
    Release();
    std::string diskPath = FileSystemPath(path);
    if (diskPath.empty()) return false;

    // Non-blocking, so a FIFO or device carrying the name cannot hold the
    // loader up before it is turned away below.
    int fd = open(diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is an ordinary miss; anything else is worth a line,
        // unless the caller asked for a quiet load.
        if (reportMissing && errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG)
            LOG_ERROR("%s: %s", diskPath.c_str(), strerror(errno));
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    if (uint64_t(info.st_size) > UINT32_MAX) {
        LOG_ERROR("%s: %lld bytes is more than a file may hold (4 GiB - 1)", diskPath.c_str(), (long long)info.st_size);
        close(fd);
        return false;
    }

    uint64_t expected = uint64_t(info.st_size);
    data = AllocateData(expected);
    if (!data) {
        LOG_ERROR("%s: no memory for %llu bytes", diskPath.c_str(), (unsigned long long)expected);
        close(fd);
        return false;
    }
    uint64_t got = 0;
    while (got < expected) {
        ssize_t n = read(fd, data + got, size_t(expected - got));
        if (n > 0) got += uint64_t(n);
        else if (n == 0 || errno != EINTR) break;
    }
    close(fd);
    if (got != expected) {
        LOG_ERROR("%s: read %llu of %llu bytes", diskPath.c_str(), (unsigned long long)got,
                  (unsigned long long)expected);
        Release();
        return false;
    }
    size = uint32_t(expected);
    foundAt = diskPath;
    return true;
}

bool File::LoadFromOSPaths(const std::string& name, bool reportMissing)
{
    if (LoadFromOS(name, reportMissing)) return true;
    for (const std::string& path : SearchPaths())
        if (LoadFromOS(path + name, reportMissing)) return true;
    return false;
}

// Where on disk the loader looks for name, in its order: the name, then each
// search path + name.
static std::vector<std::string> DiskPlaces(const std::string& name)
{
    std::vector<std::string> places = {name};
    for (const std::string& path : SearchPaths()) places.push_back(path + name);
    std::vector<std::string> disk;
    for (const std::string& place : places) {
        const std::string diskPath = FileSystemPath(place);
        if (!diskPath.empty()) disk.push_back(diskPath);
    }
    return disk;
}

std::string FileUnreadableOnDisk(const std::string& name)
{
    for (const std::string& diskPath : DiskPlaces(name)) {
        struct stat info;
        if (stat(diskPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Read again, this time saying why not.
        File probe;
        if (!probe.LoadFromOS(diskPath, true)) return diskPath;
    }
    return "";
}

std::string FileFolderOnDisk(const std::string& name)
{
    for (const std::string& diskPath : DiskPlaces(name)) {
        struct stat info;
        if (stat(diskPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return diskPath;
    }
    return "";
}

// ---------------------------------------------------------------------------
// Archives
// ---------------------------------------------------------------------------

enum class ArchiveResult {
    NoArchive,  // no readable file path + ".dat": the disk fallback applies
    Skipped,    // not a zip, or the entry could not be opened: next path
    NoEntry,    // a zip without the entry: the disk fallback applies
    Found,
    Damaged,  // the entry's data is broken: the whole load fails
};

// The most an archive entry may hold, and the most deflate makes of one byte
// (its longest match of 258 bytes in two bits, rounded up).
constexpr uint64_t kArchiveEntryMaxBytes = uint64_t(512) << 20;
constexpr uint64_t kDeflateMaxRatio = 1032;

static bool IsReadableRegularFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

// The entry path + "/" + name of the archive path + ".dat", its name compared
// without regard to ASCII case.
static ArchiveResult LoadFromArchive(File& file, const std::string& path, const std::string& name)
{
    file.Release();
    std::string archive = FileSystemPath(path + ".dat");
    if (!IsReadableRegularFile(archive)) return ArchiveResult::NoArchive;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return ArchiveResult::Skipped;

    std::string entry = FileSystemPath(path + "/" + name);
    const int kIgnoreCase = 2;
    if (unzLocateFile(zip, entry.c_str(), kIgnoreCase) != UNZ_OK) {
        unzClose(zip);
        return ArchiveResult::NoEntry;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        LOG_ERROR("%s: cannot open %s", archive.c_str(), entry.c_str());
        unzClose(zip);
        return ArchiveResult::Skipped;
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        LOG_ERROR("%s: cannot read %s", archive.c_str(), entry.c_str());
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return ArchiveResult::Skipped;
    }
    // What an entry says it holds is only a claim: more than the ceiling, or
    // more than deflate can make of its compressed bytes, is a damaged entry
    // before anything is allocated for it.
    uint64_t expected = info.uncompressed_size;
    bool overRatio = info.compressed_size < expected && info.compressed_size * kDeflateMaxRatio < expected;
    if (expected > kArchiveEntryMaxBytes || overRatio) {
        LOG_ERROR("%s: damaged entry %s", archive.c_str(), entry.c_str());
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return ArchiveResult::Damaged;
    }

    // The buffer grows with what was inflated (at most doubling it), never
    // ahead of it to the claim.
    const uint64_t kFirstPiece = 1u << 16;
    uint64_t capacity = std::min(std::max<uint64_t>(expected, 1), kFirstPiece);
    file.data = AllocateData(capacity);
    uint64_t got = 0;
    while (file.data && got < expected) {
        if (got == capacity) {
            uint64_t larger = std::min(expected, capacity * 2);
            char* grown = static_cast<char*>(realloc(file.data, size_t(larger)));
            if (!grown) break;
            file.data = grown;
            capacity = larger;
        }
        int n = unzReadCurrentFile(zip, file.data + got, unsigned(capacity - got));
        if (n <= 0) break;
        got += uint64_t(n);
    }
    // Closing the entry checks its CRC: data that reads in full but does not
    // match is as broken as a short read.
    int closed = unzCloseCurrentFile(zip);
    unzClose(zip);
    if (!file.data) {
        LOG_ERROR("%s: cannot read %s", archive.c_str(), entry.c_str());
        return ArchiveResult::Skipped;
    }
    if (got != expected || closed != UNZ_OK) {
        LOG_ERROR("%s: damaged entry %s", archive.c_str(), entry.c_str());
        file.Release();
        return ArchiveResult::Damaged;
    }
    file.size = uint32_t(expected);
    return ArchiveResult::Found;
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------

static bool LoadFromResources(File& file, const std::string& name)
{
    std::string resourceName = FileSystemPath(name);
    // A copy: a log callback may register modules while this runs.
    std::vector<std::string> modules = ResourceModules();
    for (const std::string& module : modules) {
        LOG_INFO("resource: %s", module.c_str());
        const ResourceModule* handle = PlatformFindModule(module.c_str());
        if (!handle) {
            LOG_ERROR("module == NULL");
            continue;
        }
        const void* bytes = nullptr;
        size_t size = 0;
        if (!PlatformFindResource(handle, resourceName.c_str(), &bytes, &size) || size > UINT32_MAX) continue;
        file.Release();
        file.data = AllocateData(size);
        if (!file.data) {
            LOG_ERROR("data == NULL");
            continue;
        }
        if (size) memcpy(file.data, bytes, size);
        file.size = uint32_t(size);
        LOG_INFO("load from res: %s %u", name.c_str(), file.size);
        return true;
    }
    return false;
}

// Disk (the name, then each search path + name); then per search path its
// archive, or the disk file path + "/" + name when the archive is missing or
// lacks the entry; then the resource modules.
bool File::Load(const std::string& fileName, bool reportMissing)
{
    name = fileName;
    foundAt.clear();
    if (LoadFromOSPaths(name, reportMissing)) {
        LOG_INFO("load from os: %s %u", name.c_str(), size);
        return true;
    }

    // A copy: the list must not change under the loop.
    std::vector<std::string> paths = SearchPaths();
    for (const std::string& path : paths) {
        switch (LoadFromArchive(*this, path, name)) {
        case ArchiveResult::Found:
            LOG_INFO("load from zip: %s %u", name.c_str(), size);
            return true;
        case ArchiveResult::Damaged:
            return false;
        case ArchiveResult::Skipped:
            continue;
        case ArchiveResult::NoArchive:
        case ArchiveResult::NoEntry:
            break;
        }
        if (LoadFromOSPaths(path + "/" + name, reportMissing)) {
            LOG_INFO("load from os: %s %u", name.c_str(), size);
            return true;
        }
    }

    if (LoadFromResources(*this, name)) return true;

    if (reportMissing) LOG_ERROR("%s not found!", name.c_str());
    return false;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

// Stored as the disk spells it, so whoever builds a path from a search path
// (the save path, the history folder) lands where the loader looks.
EN_API void enFileAddPath(const char* path)
{
    if (!GLContextThread(__func__)) return;
    if (path) SearchPaths().push_back(FileSystemPath(path));
}

EN_API void enFileClearPath(void)
{
    if (!GLContextThread(__func__)) return;
    SearchPaths().clear();
}

EN_API void enFileAddRes(const char* module)
{
    if (!GLContextThread(__func__)) return;
    if (!module) return;
    if (!PlatformFindModule(module)) LOG_ERROR("resource module %s is not known: nothing is found in it", module);
    ResourceModules().push_back(module);
}

EN_API void enFileClearRes(void)
{
    if (!GLContextThread(__func__)) return;
    ResourceModules().clear();
}

EN_API File* enFileLoad(const char* name, bool reportMissing)
{
    if (!GLContextThread(__func__)) return nullptr;
    if (!name) return nullptr;
    File* file = new (std::nothrow) File;
    if (!file) return nullptr;
    if (!file->Load(name, reportMissing)) {
        delete file;
        return nullptr;
    }
    return file;
}

EN_API unsigned int enFileSize(const File* file)
{
    return file ? file->size : 0;
}

EN_API const char* enFileData(const File* file)
{
    return file ? file->data : nullptr;
}

EN_API void enFileClose(File** file)
{
    if (!file || !*file) return;
    delete *file;
    *file = nullptr;
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

std::vector<std::string> FileDialogFilter(const char* extensions)
{
    std::vector<std::string> parts = StringSplit(extensions ? extensions : "", ';');
    std::string shown, patterns;
    for (size_t i = 0; i < parts.size(); i++) {
        shown += (i ? "," : "") + parts[i];
        patterns += (i ? ";" : "") + parts[i];
    }
    std::vector<std::string> filter = {"Supported Files(" + shown + ")", patterns};
    for (const std::string& part : parts) {
        filter.push_back(part);
        filter.push_back(part);
    }
    return filter;
}

char* FileSelect(const char* title, const char* extensions, bool open)
{
    if (!extensions) return nullptr;
    return PlatformFileDialog(title, FileDialogFilter(extensions), open);
}

EN_API char* enFileOpen(const char* title, const char* extensions)
{
    return FileSelect(title, extensions, true);
}

EN_API char* enFileSave(const char* title, const char* extensions)
{
    return FileSelect(title, extensions, false);
}

// ---------------------------------------------------------------------------
// Listing
// ---------------------------------------------------------------------------

// The pattern may name sub-folders of the folder ("history\\*").
EN_API StringList* enFileGetFiles(const char* folder, const char* pattern)
{
    if (!folder || !pattern) return nullptr;
    std::string full = FileSystemPath(std::string(folder) + "/" + pattern);
    size_t cut = full.rfind('/');
    const std::string inside = full.substr(0, cut);
    std::error_code error;
    if (!std::filesystem::is_directory(inside.empty() ? "." : inside, error)) {
        LOG_ERROR("%s: no such folder, no files listed", inside.c_str());
        return nullptr;
    }
    std::vector<std::string> names = PlatformListFiles(inside, full.substr(cut + 1));
    if (names.empty()) return nullptr;
    return StringListCreate(names);
}
