#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

std::string PlatformExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

std::vector<std::string> PlatformListFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;
        std::string name = it->path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool PlatformCreateDirectory(const std::string& path)
{
    std::error_code made, ec;
    fs::create_directories(path, made);
    if (fs::is_directory(path, ec)) return true;
    errno = made ? made.value() : ENOTDIR;
    return false;
}

bool PlatformCopyFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return false;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

static WriteFailureHook gWriteFailureHook = nullptr;

void PlatformSetWriteFailureHook(WriteFailureHook hook)
{
    gWriteFailureHook = hook;
}

// Where a write to path lands: the file at the end of its chain of symbolic
// links, so saving over a linked document replaces what the link names and
// keeps the link. Empty when the chain loops or is too long.
std::string PlatformWriteTarget(const std::string& path)
{
    const int kMostLinks = 40;  // as the kernel allows when it follows a path
    fs::path target = path;
    for (int hops = 0; hops <= kMostLinks; hops++) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) return target.string();
        fs::path link = fs::read_symlink(target, ec);
        if (ec) return std::string();
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return std::string();
}

// The folder entry of a rename reaches the disk only with the folder itself.
static void SyncFolder(const std::string& path)
{
    std::string folder = fs::path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The one temporary file of a target, locked for this writer and emptied. Two
// writers of the same target take turns; a writer that waited finds the name
// renamed away by the other and opens it afresh.
static int OpenTemporary(const std::string& temporary)
{
    for (;;) {
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return -1;
        struct stat opened, named;
        if (flock(fd, LOCK_EX) != 0 || fstat(fd, &opened) != 0) {
            close(fd);
            return -1;
        }
        if (stat(temporary.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            if (ftruncate(fd, 0) == 0) return fd;
            close(fd);
            return -1;
        }
        close(fd);
    }
}

static bool WriteAll(int fd, const std::string& data)
{
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n > 0) written += size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else return false;
    }
    return true;
}

// Earlier writers named their temporary files after their process
// (target + ".tmp" + pid); those a kill left behind go before a write.
// (The folder is read with readdir: the library's directory iterator ends the
// process when the memory runs out under it.)
static void RemoveStaleTemporaries(const std::string& target)
{
    const fs::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    const std::string stem = path.filename().string() + ".tmp";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
        if (name.find_first_not_of("0123456789", stem.size()) != std::string::npos) continue;
        unlink((folder + "/" + name).c_str());
    }
}

bool PlatformWriteFile(const std::string& path, const std::string& data)
{
    const std::string target = PlatformWriteTarget(path);
    if (target.empty()) {
        errno = ELOOP;
        return false;
    }
    RemoveStaleTemporaries(target);
    // One name per target, whoever writes: a write cut short by a kill leaves
    // at most this one file, and the next write of the target reuses it.
    const std::string temporary = target + ".tmp";
    int fd = OpenTemporary(temporary);
    if (fd < 0) return false;
    // An existing document keeps its permissions.
    struct stat previous;
    bool ok = stat(target.c_str(), &previous) != 0 || fchmod(fd, previous.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data);
    ok = ok && fsync(fd) == 0;
    if (ok && gWriteFailureHook && gWriteFailureHook(path)) {
        errno = EIO;
        ok = false;
    }
    if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
    // The first failure is the reason: tidying up after it keeps errno.
    int reason = ok ? 0 : errno;
    if (!ok) unlink(temporary.c_str());
    const bool closed = close(fd) == 0;  // after the rename: the lock holds until the name is gone
    if (ok && !closed) reason = errno;
    ok = ok && closed;
    if (ok) SyncFolder(target);
    else errno = reason;
    return ok;
}

bool PlatformModuleWriteTime(std::time_t* time)
{
    Dl_info info;
    if (!time || !dladdr(reinterpret_cast<void*>(&PlatformModuleWriteTime), &info) || !info.dli_fname) return false;
    struct stat status;
    if (stat(info.dli_fname, &status) != 0) return false;
    *time = status.st_mtime;
    return true;
}

bool PlatformRunScript(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    char shell[] = "/bin/sh";
    std::string script = path;
    char* argv[] = {shell, script.data(), nullptr};
    pid_t child;
    if (posix_spawn(&child, shell, nullptr, nullptr, argv, environ) != 0) return false;
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}
