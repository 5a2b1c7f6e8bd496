// A run asked to close (a close signal, the window's close button) or whose
// display goes (the X server ends, the window's client is killed), with an
// error box open or in its frame loop: the sample host as a process of its
// own, on an X server of the test's own, with boxes on and a box program that
// never answers (tests/support/box/zenity stands in for the desktop's).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <engine.h>
#include <sys/socket.h>

#include "platform/files.h"
#include "test_support.h"
#include "window/glcontext.h"
// Last: their macros (None, Status) clash with names above.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace fs = std::filesystem;

namespace {

// Long enough for a loaded machine; a run past it hangs.
constexpr auto kHang = std::chrono::seconds(90);

// Waits until done() is true; false when the run hangs.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kHang;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// An X server of the test's own, on a display it picks itself.
class Server {
public:
    Server()
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        const std::string fd = std::to_string(ready[1]);
        pid_ = fork();
        if (pid_ == 0) {
            // Nothing of the test's but the pipe: a server left behind would
            // hold its other pipes open.
            for (int fd = 3; fd < 1024; fd++)
                if (fd != ready[1]) close(fd);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The display's number and a line end once it takes clients.
        std::string number;
        char c;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Server() { Stop(); }
    const std::string& Display() const { return display_; }
    void Stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// The top-level window of that title on the display, or 0.
Window FindWindow(::Display* display, const char* title)
{
    Window root, parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; i++) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

enum class Request { Signal, CloseButton, ClientKilled, ServerEnded };

// Asks the host's window to close as a window manager does, or has the X
// server drop the host's connection as xkill does.
bool ToWindow(const std::string& displayName, const char* title, Request request)
{
    ::Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    const Window window = FindWindow(display, title);
    if (window && request == Request::CloseButton) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    } else if (window) {
        XKillClient(display, window);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return window != 0;
}

// The sample host in its own folder with a copy of its data, on the server,
// with boxes on; what it writes goes to output.log there.
pid_t StartHost(const TempDir& folder, const std::string& display, bool editor)
{
    const std::string log = folder.File("output.log"), boxLog = folder.File("box.log");
    const std::string path = std::string(ENGINE_BOX_PROGRAM_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "");
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(folder.Path().c_str()) != 0) _exit(127);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("PATH", path.c_str(), 1);
    setenv("BOX_LOG", boxLog.c_str(), 1);
    unsetenv("BOX_ANSWER");
    unsetenv("ENGINE_NO_DIALOGS");
    unsetenv("WAYLAND_DISPLAY");
    // No session bus for SDL's audio to start one from the display.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/engine-no-session-bus", 1);
    // A terminal's foreground program: the close signals at their defaults.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (editor) execl(ENGINE_SAMPLE_HOST, ENGINE_SAMPLE_HOST, "--editor", static_cast<char*>(nullptr));
    else execl(ENGINE_SAMPLE_HOST, ENGINE_SAMPLE_HOST, static_cast<char*>(nullptr));
    _exit(127);
}

// The sample's document with two layer types no build has, in one graph:
// each is an error box at the load.
std::string DocumentWithUnknownTypes()
{
    std::string text = ReadFile(std::string(ENGINE_SAMPLE_BUILD_DATA) + "/demo.json");
    for (const auto& [type, unknown] : {std::pair<std::string, std::string>{"SSAO", "NoSuchLayer"},
                                        std::pair<std::string, std::string>{"BlurGauss", "NoSuchLayerEither"}}) {
        const std::string from = "\"type\": \"" + type + "\"";
        const size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), "\"type\": \"" + unknown + "\"");
    }
    return text;
}

}  // namespace

// Each case: the player or the editor, with a box open or in its frame loop,
// ended by a request. A request to close ends the run as a closed window does
// (status 0, the editor's autosave written by the host's enExit); a display
// lost writes the autosave before the process ends with Xlib's status 1. The
// box open then is closed, its program gone, and no later box waits.
TEST(CloseRequests, EndTheRunWithItsAutosaveBoxOrNot)
{
    static const struct {
        const char* name;
        bool editor, box;
        Request request;
        int signal;
    } cases[] = {
        {"box open, SIGTERM", true, true, Request::Signal, SIGTERM},
        {"box open, SIGHUP", true, true, Request::Signal, SIGHUP},
        {"box open, SIGINT", true, true, Request::Signal, SIGINT},
        {"box open, the window's close button", true, true, Request::CloseButton, 0},
        {"box open, the window's client killed", true, true, Request::ClientKilled, 0},
        {"box open, the X server ended", true, true, Request::ServerEnded, 0},
        {"player, box open, SIGTERM", false, true, Request::Signal, SIGTERM},
        {"player, box open, the X server ended", false, true, Request::ServerEnded, 0},
        {"frame loop, SIGTERM", true, false, Request::Signal, SIGTERM},
        {"frame loop, SIGHUP", true, false, Request::Signal, SIGHUP},
        {"frame loop, the window's close button", true, false, Request::CloseButton, 0},
        {"frame loop, the window's client killed", true, false, Request::ClientKilled, 0},
        {"frame loop, the X server ended", true, false, Request::ServerEnded, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        ASSERT_FALSE(server.Display().empty()) << "no X server (Xvfb) could be started";
        TempDir folder;
        fs::copy(ENGINE_SAMPLE_BUILD_DATA, folder.File("data"), fs::copy_options::recursive);
        fs::remove(folder.File("data/demo-autosave.json"));
        fs::remove_all(folder.File("data/history"));
        if (c.box) folder.Write("data/demo.json", DocumentWithUnknownTypes());
        const std::string output = folder.File("output.log"), boxLog = folder.File("box.log");

        const pid_t host = StartHost(folder, server.Display(), c.editor);
        ASSERT_GT(host, 0);
        int status = -1;
        auto ended = [&] { return waitpid(host, &status, WNOHANG) == host; };
        // The box is up (its program has noted itself), or the frame loop runs
        // (the host's load, which loads the music, is done).
        const bool ready = WaitFor([&] {
            if (ended()) return true;
            return c.box ? ReadFile(boxLog).find('\n') != std::string::npos
                         : ReadFile(output).find("music.ogg") != std::string::npos;
        });
        if (!ready || status != -1) {
            if (!ready) kill(host, SIGKILL), waitpid(host, &status, 0);
            FAIL() << (ready ? "the host ended before the request" : "the host never got ready") << "\n"
                   << ReadFile(output);
        }

        const char* title = c.editor ? "editor" : "demo";
        switch (c.request) {
        case Request::Signal:
            ASSERT_EQ(kill(host, c.signal), 0);
            break;
        case Request::CloseButton:
        case Request::ClientKilled:
            ASSERT_TRUE(ToWindow(server.Display(), title, c.request));
            break;
        case Request::ServerEnded:
            server.Stop();
            break;
        }
        if (!WaitFor(ended)) {
            kill(host, SIGKILL);
            waitpid(host, &status, 0);
            FAIL() << "the host hangs after the request\n" << ReadFile(output);
        }

        const std::string lines = ReadFile(output);
        const bool lost = c.request == Request::ClientKilled || c.request == Request::ServerEnded;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                       << lines;
        EXPECT_EQ(WEXITSTATUS(status), lost ? 1 : 0) << lines;
        if (c.request == Request::Signal) {
            EXPECT_NE(lines.find(std::string(strsignal(c.signal)) + ": the window closes"), std::string::npos) << lines;
        }
        if (lost) {
            EXPECT_NE(lines.find("*** "), std::string::npos) << lines;
            EXPECT_NE(lines.find("the display connection is lost"), std::string::npos) << lines;
        }

        // The editor's work is kept, whole; the player keeps none.
        const std::string autosave = folder.File("data/demo-autosave.json");
        if (c.editor) {
            ASSERT_TRUE(fs::exists(autosave)) << lines;
            EXPECT_TRUE(Parse(ReadFile(autosave)).has<jsonxx::Object>("PostProcesses")) << lines;
            EXPECT_NE(lines.find("saved ./data/demo-autosave.json"), std::string::npos) << lines;
            EXPECT_FALSE(PlatformListFiles(folder.File("data/history"), "demo_autosave_*.json").empty());
        } else {
            EXPECT_FALSE(fs::exists(autosave));
        }

        if (c.box) {
            // One box was shown: the second type's box never waited.
            const std::string boxes = ReadFile(boxLog);
            EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
            const pid_t box = pid_t(atoi(boxes.c_str()));
            ASSERT_GT(box, 0);
            EXPECT_TRUE(WaitFor([&] { return ProcessGone(box); })) << "the box's program is left running";
            // A lost display ends the process in the first box.
            if (!lost) {
                EXPECT_NE(lines.find("the box \"layer.cpp:"), std::string::npos) << lines;
                EXPECT_NE(lines.find("NoSuchLayerEither layer creator not found!"), std::string::npos) << lines;
            }
        }
    }
}

namespace {

// A case run in a fresh process fails with a line saying what went wrong.
[[noreturn]] void Fail(const std::string& what)
{
    fprintf(stderr, "%s\n", what.c_str());
    _exit(2);
}

// A host's handler of a broken display connection, given to Xlib before the
// window: it finds the engine's work done and the window and its context gone.
bool gAutosaveExpected = false;
int HostConnectionHandler(::Display*)
{
    if (enWindowGet() || GLContextLive()) Fail("the window or its context is still in use");
    if (access("demo-autosave.json", F_OK) == (gAutosaveExpected ? -1 : 0))
        Fail(gAutosaveExpected ? "no autosave" : "an autosave without the editor");
    fprintf(stderr, "the host's handler ran\n");
    _exit(7);
}

XIOErrorHandler CurrentConnectionHandler()
{
    const XIOErrorHandler current = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(current);
    return current;
}

}  // namespace

// The same in a host's own process, its connection's socket shut under the
// window system: the window and its context are forgotten, with the editor's
// GUI up the autosave is written, with a line, and then the handler the host
// gave Xlib before the window runs, or Xlib's own, which ends with 1.
TEST(CloseRequests, ALostDisplayKeepsTheEditorsWorkThenRunsTheCallersHandler)
{
    // Each case is a fork of this process, which has no window of its own.
    Server server;
    ASSERT_FALSE(server.Display().empty()) << "no X server (Xvfb) could be started";
    static const struct {
        bool editor, hostHandler;
        int status;
    } cases[] = {{true, true, 7}, {false, true, 7}, {true, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.editor ? "editor" : "player") + (c.hostHandler ? ", the host's handler" : ""));
        EXPECT_EXIT(
            {
                setenv("DISPLAY", server.Display().c_str(), 1);
                TempDir folder(true);
                if (c.hostHandler) XSetIOErrorHandler(HostConnectionHandler);
                gAutosaveExpected = c.editor;
                enLogAddCallBack([](const char* line) { fprintf(stderr, "%s\n", line); });
                if (!enWindowCreate("t", 320, 240, true, 0, 0, 60, false, true, false)) Fail("no window");
                enNew(320, 240);
                enEmpty(true);
                if (c.editor) enImGuiInit(enWindowGet());
                shutdown(ConnectionNumber(glfwGetX11Display()), SHUT_RDWR);
                enWindowPollEvents();
                Fail("the process goes on");
            },
            testing::ExitedWithCode(c.status),
            std::string("the display connection is lost") + (c.editor ? ".*saved demo-autosave.json" : "") +
                (c.hostHandler ? ".*the host's handler ran" : ""));
    }

    // The window takes the handler and gives the caller's back as it goes.
    setenv("DISPLAY", server.Display().c_str(), 1);
    const XIOErrorHandler callers = XSetIOErrorHandler(HostConnectionHandler);
    ASSERT_TRUE(enWindowCreate("t", 320, 240, true, 0, 0, 60, false, true, false));
    EXPECT_NE(CurrentConnectionHandler(), HostConnectionHandler);
    enWindowTerminate();
    EXPECT_EQ(CurrentConnectionHandler(), HostConnectionHandler);
    XSetIOErrorHandler(callers);
}
