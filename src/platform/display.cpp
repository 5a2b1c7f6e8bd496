// The window's X connection: Xlib's handler of a broken one, and the close
// button read without taking anything from the window system's queue.

#include "platform/display.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <unistd.h>

#include "platform/signals.h"

static Display* gDisplay = nullptr;
static Window gWindow = 0;
static Atom gProtocols = 0, gDeleteWindow = 0;
static void (*gLost)() = nullptr;
static XIOErrorHandler gCallers = nullptr;
static bool gBroken = false;
// The process whose work the handler keeps: a box's child process that loses
// its own connection has none.
static pid_t gOwner = 0;

static int OnConnectionBroken(Display* display)
{
    if (getpid() != gOwner) return gCallers ? gCallers(display) : 0;
    // The run's own work broke it again (an exit handler that used it): the
    // process ends at once.
    static bool inside = false;
    if (inside) _exit(1);
    inside = true;
    gBroken = true;
    // Whatever waits for a person goes with the process.
    PlatformEndWaitingChild();
    if (gLost) gLost();
    // Xlib's own prints the connection's end and exits with 1; one that
    // returns leaves the exit to Xlib.
    return gCallers ? gCallers(display) : 0;
}

void PlatformDisplayWatch(GLFWwindow* window, void (*lost)())
{
    PlatformDisplayUnwatch();
    Display* display = window ? glfwGetX11Display() : nullptr;
    if (!display) return;
    gDisplay = display;
    gWindow = glfwGetX11Window(window);
    gProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    gDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    gLost = lost;
    gBroken = false;
    gOwner = getpid();
    gCallers = XSetIOErrorHandler(OnConnectionBroken);
}

void PlatformDisplayUnwatch()
{
    if (!gDisplay) return;
    // One the host set since stays.
    const XIOErrorHandler current = XSetIOErrorHandler(gCallers);
    if (current != OnConnectionBroken) XSetIOErrorHandler(current);
    gDisplay = nullptr;
    gWindow = 0;
    gLost = nullptr;
    gCallers = nullptr;
}

int PlatformDisplayFd()
{
    return gDisplay && !gBroken ? ConnectionNumber(gDisplay) : -1;
}

static bool gCloseSeen = false;

// Called by Xlib for each queued event with its lock held: it only looks.
static Bool NoteCloseRequest(Display*, XEvent* event, XPointer)
{
    const XClientMessageEvent& message = event->xclient;
    if (event->type == ClientMessage && message.window == gWindow && message.message_type == gProtocols &&
        message.format == 32 && Atom(message.data.l[0]) == gDeleteWindow)
        gCloseSeen = true;
    return False;
}

bool PlatformDisplayCloseQueued()
{
    if (!gDisplay || gBroken) return false;
    gCloseSeen = false;
    XEvent event;
    XCheckIfEvent(gDisplay, &event, NoteCloseRequest, nullptr);
    return gCloseSeen;
}

bool PlatformDisplayLost()
{
    return gBroken;
}
