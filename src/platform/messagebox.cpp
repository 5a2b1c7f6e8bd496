#include "platform/messagebox.h"

#include <SDL.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "log/log.h"
#include "platform/signals.h"

static MessageBoxHook gMessageBoxHook = nullptr;

MessageBoxHook PlatformSetMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxHook previous = gMessageBoxHook;
    gMessageBoxHook = hook;
    return previous;
}

bool PlatformHasDisplay()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool PlatformDialogsAllowed()
{
    const char* off = getenv("ENGINE_NO_DIALOGS");
    return !(off && *off && std::string(off) != "0");
}

// SDL needs no initialisation for this one call and owns no window here.
static void ShowBox(const char* caption, const char* text)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
        fprintf(stderr, "message box failed: %s\n", SDL_GetError());
}

int PlatformMessageBox(const char* caption, const char* text)
{
    if (!caption) caption = "";
    if (!text) text = "";

    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
    LogStoreAppend(std::string(caption) + ": " + text, true);

    if (gMessageBoxHook) return gMessageBoxHook(caption, text);
    if (!PlatformHasDisplay() || !PlatformDialogsAllowed() || PlatformCloseRequested()) return 1;

    // The box is a child process, the leader of its own process group (SDL's
    // box runs in a child of its own), so that a close request ends it while
    // it waits: its pipe's end closes as it ends.
    int ended[2];
    if (pipe2(ended, O_CLOEXEC) != 0) {
        ShowBox(caption, text);
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        close(ended[0]);
        // A signal the engine caught here would be a request no one takes.
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
        ShowBox(caption, text);
        _exit(0);
    }
    close(ended[1]);
    if (child < 0) {
        close(ended[0]);
        ShowBox(caption, text);
        return 1;
    }
    setpgid(child, child);
    if (!PlatformAwaitPerson(child, ended[0])) LOG_INFO("the box \"%s\" is closed: the run is asked to close", caption);
    close(ended[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return 1;
}
