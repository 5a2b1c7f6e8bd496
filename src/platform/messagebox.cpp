#include "platform/messagebox.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log/log.h"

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

int PlatformMessageBox(const char* caption, const char* text)
{
    if (!caption) caption = "";
    if (!text) text = "";

    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
    LogStoreAppend(std::string(caption) + ": " + text, true);

    if (gMessageBoxHook) return gMessageBoxHook(caption, text);
    if (!PlatformHasDisplay() || !PlatformDialogsAllowed()) return 1;

    // SDL needs no initialisation for this one call and owns no window here.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
        fprintf(stderr, "message box failed: %s\n", SDL_GetError());
    return 1;
}
