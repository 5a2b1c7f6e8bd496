// File dialogs through zenity, run as a child process with its own argument
// vector: no shell ever sees the title or the filter.

#include "platform/dialog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "log/log.h"
#include "platform/messagebox.h"
#include "platform/signals.h"

extern char** environ;

static FileDialogHook gFileDialogHook = nullptr;

FileDialogHook PlatformSetFileDialogHook(FileDialogHook hook)
{
    FileDialogHook previous = gFileDialogHook;
    gFileDialogHook = hook;
    return previous;
}

// The first executable regular file called name in a folder of PATH, or "".
static std::string FindOnPath(const char* name)
{
    const char* path = getenv("PATH");
    if (!path) return std::string();
    std::string folders(path);
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// zenity's filter is "name | pattern pattern ...".
static std::vector<std::string> ZenityArguments(const char* title, const std::vector<std::string>& filter, bool open)
{
    std::vector<std::string> args = {"zenity", "--file-selection", std::string("--title=") + title};
    if (!open) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    for (size_t i = 0; i + 1 < filter.size(); i += 2) {
        std::string patterns = filter[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        args.push_back("--file-filter=" + filter[i] + " | " + patterns);
    }
    return args;
}

// What RunForOutput gives for a program ended by a close request.
constexpr int kClosed = -2;

// Runs the program with the arguments and collects its standard output; the
// exit code, -1 (logged here) when it could not run or did not exit, or
// kClosed when a close request ended it.
static int RunForOutput(const std::string& program, const std::vector<std::string>& args, std::string* output)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        LOG_ERROR("file dialog: pipe failed: %s", strerror(errno));
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);

    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The leader of a process group of its own, which a close request ends.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        LOG_ERROR("file dialog: cannot run %s: %s", program.c_str(), strerror(spawned));
        return -1;
    }

    char buffer[4096];
    bool answered = true;
    for (;;) {
        if (!PlatformAwaitPerson(child, pipeEnds[0])) {
            answered = false;
            break;
        }
        ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got > 0) output->append(buffer, size_t(got));
        else if (got == 0 || errno != EINTR) break;
    }
    close(pipeEnds[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            LOG_ERROR("file dialog: waiting for %s failed: %s", program.c_str(), strerror(errno));
            return -1;
        }
    }
    if (!answered) return kClosed;
    if (!WIFEXITED(status)) {
        LOG_ERROR("file dialog: %s did not exit normally", program.c_str());
        return -1;
    }
    return WEXITSTATUS(status);
}

char* PlatformFileDialog(const char* title, const std::vector<std::string>& filter, bool open)
{
    if (!title) title = "";
    std::string path;
    if (gFileDialogHook) {
        if (!gFileDialogHook(title, filter, open, &path) || path.empty()) return nullptr;
        return strdup(path.c_str());
    }

    const char* reason = nullptr;
    std::string zenity;
    if (!PlatformDialogsAllowed()) reason = "ENGINE_NO_DIALOGS is set";
    else if (PlatformCloseRequested()) reason = "the run is asked to close";
    else if (!PlatformHasDisplay()) reason = "no display";
    else if ((zenity = FindOnPath("zenity")).empty()) reason = "zenity not found";
    if (reason) {
        LOG_INFO("file dialog \"%s\" cancelled: %s", title, reason);
        return nullptr;
    }

    std::string output;
    int code = RunForOutput(zenity, ZenityArguments(title, filter, open), &output);
    if (code == kClosed) LOG_INFO("file dialog \"%s\" cancelled: the run is asked to close", title);
    // 1 is the user's cancel; a higher code means no dialog was shown.
    if (code != 0) {
        if (code > 1) LOG_ERROR("file dialog \"%s\" failed: zenity ended with %d", title, code);
        return nullptr;
    }
    // One path and a line end; a path may itself end in blanks, so only the
    // line end goes.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty()) return nullptr;
    return strdup(output.c_str());
}
