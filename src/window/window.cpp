// The window layer over GLFW.
//
//   State        the window, the key table, the key presses, the callback lists
//   Dispatch     the GLFW callbacks fanning out to the lists
//   Key presses  what a frame takes of the keys that act once per press
//   Exports      enWindow*
//
// The GLFW build here aborts on a null window, so every call that takes the
// window checks for it first.

#include "window/window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "gui/gui.h"
#include "log/log.h"
#include "log/strings.h"
#include "platform/display.h"
#include "platform/signals.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

GLFWwindow* gWindow = nullptr;
static bool gKeyState[kKeyStateCount];
// The table forgets a press as its release comes, in the same poll for a short
// tap: the keys that act once per press count them here besides.
static uint16_t gKeyPressCount[kKeyStateCount];
static uint64_t gKeyPressLast[kKeyStateCount];
static uint64_t gKeyPressOrder = 0;
static bool gEscapeCloses = true;

// Mouse-move and scroll handlers share one signature, so the lists are told
// apart by a tag, not by the handler type.
enum class List { Key, MouseMove, MouseButton, Scroll, Char };

template <List L, typename T>
static std::vector<T>& CallBacks()
{
    static std::vector<T> list;
    return list;
}

// A handler may add handlers: iterate by index and re-read the size, so the
// new ones run in this same dispatch.
template <List L, typename T, typename... Args>
static void Dispatch(Args... args)
{
    std::vector<T>& list = CallBacks<L, T>();
    for (size_t i = 0; i < list.size(); i++)
        if (list[i]) list[i](args...);
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

void WindowOnKey(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    if (key >= 0 && key < kKeyStateCount) {
        gKeyState[key] = (action == GLFW_PRESS);
        if (action == GLFW_PRESS) {
            if (gKeyPressCount[key] < UINT16_MAX) gKeyPressCount[key]++;
            gKeyPressLast[key] = ++gKeyPressOrder;
        }
    }
    if (gEscapeCloses && key == GLFW_KEY_ESCAPE && action == GLFW_PRESS && window)
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    Dispatch<List::Key, KeyCallBack>(key, scancode, action, mods);
}

void WindowOnMouseMove(GLFWwindow*, double x, double y)
{
    Dispatch<List::MouseMove, MouseMoveCallBack>(x, y);
    if (gEngine && gEngine->mouseDown && gEngine->width > 0 && gEngine->height > 0) {
        gEngine->mouse[0] = float(x) / float(gEngine->width);
        gEngine->mouse[1] = 1.0f - float(y) / float(gEngine->height);
    }
}

void WindowOnMouseButton(GLFWwindow*, int button, int action, int mods)
{
    Dispatch<List::MouseButton, MouseButtonCallBack>(button, action, mods);
    if (gEngine) gEngine->mouseDown = (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_PRESS);
}

void WindowOnScroll(GLFWwindow*, double xoffset, double yoffset)
{
    Dispatch<List::Scroll, ScrollCallBack>(xoffset, yoffset);
}

void WindowOnChar(GLFWwindow*, unsigned int codepoint)
{
    Dispatch<List::Char, CharCallBack>(codepoint);
}

void WindowOnError(int code, const char* description)
{
    LOG_BOX("GLFW error: %d\n%s\n", code, description ? description : "");
}

// ---------------------------------------------------------------------------
// Key presses
// ---------------------------------------------------------------------------

KeyPresses WindowTakeKeyPresses(int key)
{
    if (key < 0 || key >= kKeyStateCount) return {0, 0};
    KeyPresses presses = {gKeyPressCount[key], gKeyPressLast[key]};
    if (presses.count == 0) presses = {gKeyState[key] ? 1 : 0, 0};
    gKeyPressCount[key] = 0;
    gKeyState[key] = false;
    return presses;
}

void WindowDropKeyPresses()
{
    std::memset(gKeyPressCount, 0, sizeof(gKeyPressCount));
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

// The window's connection broke (the X server ended, the window was killed):
// the window, its context and the window system are gone, and the process
// ends as this returns. Nothing calls GL or the window system again. With the
// editor's GUI up, the autosave its host's enExit would write is written
// first; a player has no work to keep.
static void OnDisplayLost()
{
    const bool editing = GUIReady();
    GLContextGone();
    gWindow = nullptr;
    LOG_ERROR("the display connection is lost (the X server ended or the window was killed): the process ends%s",
              editing ? " after the editor's autosave" : "");
    if (editing) enExit();
}

EN_API bool enWindowCreate(const char* title, int width, int height, bool center, int x, int y, int refreshRate,
                           bool fullscreen, bool vsync, bool escapeCloses)
{
    if (!GLContextThread(__func__)) return false;
    gEscapeCloses = escapeCloses;
    LOG_INFO("enWindowCreate");
    for (bool& down : gKeyState) down = false;
    WindowDropKeyPresses();

    glfwSetErrorCallback(WindowOnError);
    if (!glfwInit()) return false;

    GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_REFRESH_RATE, refreshRate);
    gWindow = glfwCreateWindow(width, height, title ? title : "", monitor, nullptr);
    if (!gWindow) {
        glfwTerminate();
        return false;
    }

    if (center) {
        GLFWmonitor* primary = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = primary ? glfwGetVideoMode(primary) : nullptr;
        if (mode) glfwSetWindowPos(gWindow, mode->width / 2 - width / 2, mode->height / 2 - height / 2);
    } else {
        glfwSetWindowPos(gWindow, x, y);
    }

    glfwMakeContextCurrent(gWindow);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        LOG_BOX("glewInit error!");
        glfwTerminate();
        gWindow = nullptr;
        return false;
    }
    GLContextMade();
    glfwSwapInterval(vsync ? 1 : 0);

    glfwSetKeyCallback(gWindow, WindowOnKey);
    glfwSetCursorPosCallback(gWindow, WindowOnMouseMove);
    glfwSetMouseButtonCallback(gWindow, WindowOnMouseButton);
    glfwSetScrollCallback(gWindow, WindowOnScroll);
    glfwSetCharCallback(gWindow, WindowOnChar);
    PlatformDisplayWatch(gWindow, OnDisplayLost);
    PlatformCatchCloseSignals();
    return true;
}

// A caught Ctrl+C, SIGTERM or SIGHUP closes the window as its close button would.
static void TakeCloseSignal()
{
    if (!gWindow) return;
    const int signal = PlatformTakeCloseSignal();
    if (!signal) return;
    LOG_INFO("%s: the window closes", strsignal(signal));
    glfwSetWindowShouldClose(gWindow, GLFW_TRUE);
}

EN_API bool enWindowShouldClose(void)
{
    if (!GLContextThread(__func__)) return true;
    TakeCloseSignal();
    return !gWindow || glfwWindowShouldClose(gWindow);
}

EN_API void enWindowTitle(const char* title)
{
    if (!GLContextThread(__func__)) return;
    if (gWindow) glfwSetWindowTitle(gWindow, title ? title : "");
}

EN_API void enWindowTitleInfo(void)
{
    if (!GLContextThread(__func__)) return;
    if (!gWindow) return;
    static std::string info;
    if (info.empty()) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        info = std::string(renderer ? renderer : "") + " " + (version ? version : "");
    }
    std::string title =
        StringFormat("%s FPS=%d TIME=%f MUSIC=%s", info.c_str(), enTimeFPS(), double(enTimeGetTime()), "OFF");
    glfwSetWindowTitle(gWindow, title.c_str());
}

// Without a window (before the first, or after enWindowTerminate) the window
// system may not be initialised: polling then would be its error box on
// every frame.
EN_API void enWindowProcess(void)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor("enWindowProcess")) return;
    if (gWindow) glfwSwapBuffers(gWindow);
    glfwPollEvents();
    TakeCloseSignal();
}

EN_API void enWindowPollEvents(void)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor("enWindowPollEvents")) return;
    glfwPollEvents();
    TakeCloseSignal();
}

EN_API void enWindowSwapBuffers(void)
{
    if (!GLContextThread(__func__)) return;
    if (gWindow) glfwSwapBuffers(gWindow);
}

// Tells the GL owners the context is going before it goes.
void WindowDestroy()
{
    if (!gWindow) return;
    PlatformReleaseCloseSignals();
    GLContextGone();
    glfwDestroyWindow(gWindow);
    gWindow = nullptr;
}

EN_API void enWindowTerminate(void)
{
    if (!GLContextThread(__func__)) return;
    WindowDestroy();
    // Every window goes with the window system, and every context with it.
    GLContextGone();
    glfwTerminate();
    PlatformDisplayUnwatch();
}

EN_API bool enWindowKeyPress(int key)
{
    if (!GLContextThread(__func__)) return false;
    return gWindow && glfwGetKey(gWindow, key) == GLFW_PRESS;
}

EN_API bool enWindowGetKey(int key)
{
    if (!GLContextThread(__func__)) return false;
    return key >= 0 && key < kKeyStateCount && gKeyState[key];
}

EN_API void enWindowSetKey(int key, bool down)
{
    if (!GLContextThread(__func__)) return;
    // 348 is the last key code, but the table takes writes only below it.
    if (key < 0 || key >= kKeyStateCount - 1) return;
    gKeyState[key] = down;
    // A key the host sets up has no press left for the frame to act on.
    if (!down) gKeyPressCount[key] = 0;
}

EN_API void enWindowAddKey(KeyCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    CallBacks<List::Key, KeyCallBack>().push_back(callback);
}

EN_API void enWindowAddMouseMove(MouseMoveCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    CallBacks<List::MouseMove, MouseMoveCallBack>().push_back(callback);
}

EN_API void enWindowAddMouseButton(MouseButtonCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    CallBacks<List::MouseButton, MouseButtonCallBack>().push_back(callback);
}

EN_API void enWindowAddScroll(ScrollCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    CallBacks<List::Scroll, ScrollCallBack>().push_back(callback);
}

EN_API void enWindowAddChar(CharCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    CallBacks<List::Char, CharCallBack>().push_back(callback);
}

EN_API void enWindowGetPosition(int* x, int* y)
{
    if (!GLContextThread(__func__)) return;
    if (!gWindow) return;
    int px = 0, py = 0;
    glfwGetWindowPos(gWindow, &px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

EN_API GLFWwindow* enWindowGet(void)
{
    if (!GLContextThread(__func__)) return nullptr;
    return gWindow;
}

EN_API void enWindowClose(void)
{
    if (!GLContextThread(__func__)) return;
    if (gWindow) glfwSetWindowShouldClose(gWindow, GLFW_TRUE);
}

EN_API void enWindowDisableMouse(void)
{
    if (!GLContextThread(__func__)) return;
    if (gWindow) glfwSetInputMode(gWindow, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
}
