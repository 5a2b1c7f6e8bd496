// The window, its key table and the input callback lists (needs a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <engine.h>
#include <new>
#include <string>
#include <unistd.h>

#include "engine/engine.h"
#include "gl_fixture.h"
#include "platform/counter.h"
#include "test_support.h"
#include "time/time.h"
#include "window/window.h"

namespace {

struct Recorded {
    std::vector<std::vector<double>> keys, moves, buttons, scrolls, chars;
} gSeen;

// Handlers append once per process (the lists never shrink), so they record
// into one place that each test clears.
void RecordKey(int key, int scancode, int action, int mods)
{
    gSeen.keys.push_back({double(key), double(scancode), double(action), double(mods)});
}
void RecordMove(double x, double y)
{
    gSeen.moves.push_back({x, y});
}
void RecordButton(int button, int action, int mods)
{
    gSeen.buttons.push_back({double(button), double(action), double(mods)});
}
void RecordScroll(double x, double y)
{
    gSeen.scrolls.push_back({x, y});
}
void RecordChar(unsigned int c)
{
    gSeen.chars.push_back({double(c)});
}

int gLateCalls = 0;
void LateHandler(int, int, int, int)
{
    gLateCalls++;
}
void AddingHandler(int key, int, int, int)
{
    if (key == GLFW_KEY_L) enWindowAddKey(LateHandler);
}

class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        enWindowAddKey(RecordKey);
        enWindowAddMouseMove(RecordMove);
        enWindowAddMouseButton(RecordButton);
        enWindowAddScroll(RecordScroll);
        enWindowAddChar(RecordChar);
    }
    void SetUp() override { gSeen = Recorded(); }
    void TearDown() override
    {
        if (enWindowGet()) enWindowTerminate();
        DeleteEngine();
    }
    void Create(bool escapeCloses)
    {
        ASSERT_TRUE(enWindowCreate("t", 1280, 720, true, 0, 0, 60, false, true, escapeCloses));
    }
};

}  // namespace

TEST_F(Window, CreateCentresLoadsGLAndLogs)
{
    LogCapture log;
    Create(true);
    EXPECT_NE(enWindowGet(), nullptr);
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_NE(glGenFramebuffers, nullptr);  // GLEW loaded entry points
    int x = -1, y = -1;
    enWindowGetPosition(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 180);
    enWindowGetPosition(nullptr, nullptr);
    int width = 0, height = 0;
    glfwGetWindowSize(enWindowGet(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_TRUE(log.Contains("enWindowCreate"));
    EXPECT_FALSE(enWindowShouldClose());
    enWindowProcess();
}

int64_t gTitleNow = 0;
int64_t TitleCounter()
{
    return gTitleNow;
}

TEST_F(Window, TitleInfoShowsTheRendererTheFrameRateAndTheTime)
{
    Create(true);
    PlatformSetCounterHook(TitleCounter);
    TimeReset();
    gTitleNow = 0;
    enTimeStart();
    const std::string info = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + " " +
                             reinterpret_cast<const char*>(glGetString(GL_VERSION));
    struct Case {
        double seconds;  // counter time of the call
        const char* rest;
    } cases[] = {
        {1.5, " FPS=0 TIME=1500.000000 MUSIC=OFF"},  // the first second is still being counted
        {2.5, " FPS=2 TIME=2500.000000 MUSIC=OFF"},
    };
    for (const Case& c : cases) {
        gTitleNow = int64_t(c.seconds * 1e9);
        enWindowTitleInfo();
        EXPECT_EQ(WindowTitleOf(enWindowGet()), info + c.rest);
    }
    TimeReset();
    PlatformSetCounterHook(nullptr);
}

TEST_F(Window, KeyTable)
{
    Create(true);
    GLFWwindow* w = enWindowGet();
    WindowOnKey(w, 65, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(enWindowGetKey(65));
    WindowOnKey(w, 65, 0, GLFW_REPEAT, 0);
    EXPECT_FALSE(enWindowGetKey(65));
    WindowOnKey(w, 66, 0, GLFW_PRESS, 0);
    WindowOnKey(w, 66, 0, GLFW_RELEASE, 0);
    EXPECT_FALSE(enWindowGetKey(66));

    WindowOnKey(w, -1, 9, GLFW_PRESS, 0);  // a key without a code reaches handlers only
    ASSERT_EQ(gSeen.keys.size(), 5u);
    EXPECT_EQ(gSeen.keys.back(), (std::vector<double>{-1, 9, GLFW_PRESS, 0}));

    WindowOnKey(w, 348, 0, GLFW_PRESS, 0);
    enWindowSetKey(348, false);  // 348 is outside what the host may write
    EXPECT_TRUE(enWindowGetKey(348));
    enWindowSetKey(347, true);
    EXPECT_TRUE(enWindowGetKey(347));
    enWindowSetKey(-3, true);
    EXPECT_FALSE(enWindowGetKey(349));
    EXPECT_FALSE(enWindowGetKey(-1));

    // A new window starts with a clear table.
    enWindowTerminate();
    Create(true);
    EXPECT_FALSE(enWindowGetKey(347));
    EXPECT_FALSE(enWindowGetKey(348));
}

TEST_F(Window, EscapeClosesOnlyWhenAsked)
{
    Create(false);
    WindowOnKey(enWindowGet(), GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    EXPECT_FALSE(enWindowShouldClose());
    EXPECT_EQ(gSeen.keys.size(), 1u);
    enWindowTerminate();

    Create(true);
    WindowOnKey(enWindowGet(), GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);
    EXPECT_FALSE(enWindowShouldClose());
    WindowOnKey(enWindowGet(), GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(enWindowShouldClose());
    EXPECT_EQ(gSeen.keys.size(), 3u);
}

namespace {

void (*Disposition(int signal))(int)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

int gHostSignals = 0;
void HostSignalHandler(int)
{
    gHostSignals++;
}

const int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The caller's state of a signal as a host sees it.
struct Disposed {
    void (*handler)(int);
    int flags;
    bool masksUSR1;
    bool operator==(const Disposed& o) const
    {
        return handler == o.handler && flags == o.flags && masksUSR1 == o.masksUSR1;
    }
};
Disposed DisposedOf(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return {action.sa_handler, action.sa_flags, sigismember(&action.sa_mask, SIGUSR1) == 1};
}

// Every close signal at its default, with flags and a mask of the caller's own
// that must come back as they were (a shell's background job starts with
// SIGINT ignored, so the default is set here).
void CallersDefaults()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGUSR1);
    action.sa_flags = SA_RESTART;
    for (int signal : kCloseSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

// While the window lives, Ctrl+C, SIGTERM and SIGHUP close it as its close
// button does (the host's loop ends, an editor host autosaves); as the first
// fires every one of them goes back to the caller's default, so a second of
// any kind ends the process; without a window the caller's state is back as
// it was found. A handler the host installed is never replaced.
TEST_F(Window, CtrlCSIGTERMAndSIGHUPCloseTheWindow)
{
    CallersDefaults();
    Disposed callers[3];
    for (int i = 0; i < 3; i++) callers[i] = DisposedOf(kCloseSignals[i]);
    auto expectCallersState = [&](const char* when) {
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(DisposedOf(kCloseSignals[i]) == callers[i]) << when << strsignal(kCloseSignals[i]);
    };
    for (int signal : kCloseSignals) {
        SCOPED_TRACE(strsignal(signal));
        Create(false);
        for (int other : kCloseSignals) EXPECT_NE(Disposition(other), SIG_DFL) << strsignal(other);
        EXPECT_TRUE(enOpen());
        LogCapture log;
        raise(signal);
        enWindowPollEvents();
        EXPECT_TRUE(enWindowShouldClose());
        EXPECT_FALSE(enOpen());
        EXPECT_TRUE(log.Contains(std::string(strsignal(signal)) + ": the window closes"));
        expectCallersState("after the first signal: ");
        enWindowTerminate();
        expectCallersState("without the window: ");

        // The next window takes them again, and gives them back unfired.
        Create(false);
        EXPECT_NE(Disposition(signal), SIG_DFL);
        enWindowTerminate();
        expectCallersState("unfired, without the window: ");
    }

    // A host's handler, and a SIGHUP ignored as nohup leaves it, stay.
    for (int signal : kCloseSignals) {
        SCOPED_TRACE(strsignal(signal));
        CallersDefaults();
        gHostSignals = 0;
        ::signal(signal, HostSignalHandler);
        Create(false);
        raise(signal);
        EXPECT_EQ(gHostSignals, 1);
        EXPECT_FALSE(enWindowShouldClose());
        enWindowTerminate();
        EXPECT_EQ(Disposition(signal), HostSignalHandler);
    }
    CallersDefaults();
    ::signal(SIGHUP, SIG_IGN);
    Create(false);
    raise(SIGHUP);
    EXPECT_FALSE(enWindowShouldClose());
    enWindowTerminate();
    EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
    CallersDefaults();
}

// A host stuck in its frame survives no second signal, of whichever kind: the
// first closes the window, the second kills the process.
TEST_F(Window, AnySecondCloseSignalEndsTheProcess)
{
    // A forked copy of a process with a GL context is no place for a window:
    // each case runs in a fresh run of this program.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const struct {
        int first, second;
    } cases[] = {
        {SIGINT, SIGTERM}, {SIGTERM, SIGINT}, {SIGHUP, SIGINT}, {SIGHUP, SIGTERM},
        {SIGINT, SIGHUP},  {SIGTERM, SIGHUP}, {SIGINT, SIGINT}, {SIGHUP, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + " then " + strsignal(c.second));
        EXPECT_EXIT(
            {
                CallersDefaults();
                Create(false);
                raise(c.first);
                enWindowPollEvents();
                // Not closed: the first signal did not reach the window.
                if (!enWindowShouldClose()) _exit(2);
                raise(c.second);
                _exit(0);
            },
            testing::KilledBySignal(c.second), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

namespace {

// A case run in a fresh process fails with a line saying what went wrong.
[[noreturn]] void Fail(const std::string& what)
{
    fprintf(stderr, "%s\n", what.c_str());
    _exit(2);
}

void ExpectCallersState(const Disposed (&callers)[3], int except, const char* when)
{
    for (int i = 0; i < 3; i++)
        if (kCloseSignals[i] != except && !(DisposedOf(kCloseSignals[i]) == callers[i]))
            Fail(std::string(when) + ": " + strsignal(kCloseSignals[i]) + " is not the caller's");
}

// The one engine made with nothrow new fails when asked.
bool gRefuseEngine = false;

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gRefuseEngine && size == sizeof(Engine)) {
        gRefuseEngine = false;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A handler the host sets while the window lives (in its load, say) is the
// host's: the first close signal gives back only the signals whose handler is
// still the engine's, and so does the window as it goes.
TEST_F(Window, AHandlerTheHostSetsWhileTheWindowLivesIsKept)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const struct {
        int host;  // the signal the host handles once the window is there
        void (*handler)(int);
        int first;  // the close signal that comes
    } cases[] = {
        {SIGINT, HostSignalHandler, SIGTERM},
        {SIGTERM, HostSignalHandler, SIGHUP},
        {SIGHUP, HostSignalHandler, SIGINT},
        {SIGHUP, SIG_IGN, SIGTERM},  // nohup's way, late
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.host)) + " the host's, then " + strsignal(c.first));
        EXPECT_EXIT(
            {
                CallersDefaults();
                Disposed callers[3];
                for (int i = 0; i < 3; i++) callers[i] = DisposedOf(kCloseSignals[i]);
                Create(false);
                ::signal(c.host, c.handler);
                raise(c.first);
                enWindowPollEvents();
                if (!enWindowShouldClose()) Fail("the first signal did not close the window");
                if (Disposition(c.host) != c.handler) Fail("the host's handler is gone after the first signal");
                ExpectCallersState(callers, c.host, "after the first signal");
                gHostSignals = 0;
                raise(c.host);
                if (gHostSignals != (c.handler == HostSignalHandler ? 1 : 0)) Fail("the host's handler was not run");
                enWindowTerminate();
                if (Disposition(c.host) != c.handler) Fail("the host's handler is gone with the window");
                ExpectCallersState(callers, c.host, "without the window");
                _exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// A run that stops after its window is made (no engine: 4, load refused: 5)
// ends as a finished run does: no window, and the close signals the caller's
// again, so that Ctrl+C then ends the process as the caller's default does.
// enDelete after it does no harm.
TEST_F(Window, ARunThatFailsAfterItsWindowGivesTheSignalsBack)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const struct {
        int code;
        bool editor;
    } cases[] = {{4, false}, {5, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.editor ? " in the editor" : " in the player"));
        EXPECT_EXIT(
            {
                CallersDefaults();
                Disposed callers[3];
                for (int i = 0; i < 3; i++) callers[i] = DisposedOf(kCloseSignals[i]);
                static int code = c.code;
                enApplicationSetInit([] { return gRefuseEngine = code == 4, true; });
                enApplicationSetLoad([] { return false; });
                enApplicationSetRender([] {});
                const int run = enApplicationRun(c.editor);
                if (run != c.code) Fail("the run returned " + std::to_string(run));
                if (enWindowGet()) Fail("the window is kept");
                ExpectCallersState(callers, 0, "after the run");
                if (enDelete() != 0) Fail("enDelete failed");
                raise(SIGINT);
                Fail("Ctrl+C did not end the process");
            },
            testing::KilledBySignal(SIGINT), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(Window, HandlerAddedDuringDispatchRunsInThatDispatch)
{
    static bool added = false;
    if (!added) enWindowAddKey(AddingHandler), added = true;
    gLateCalls = 0;
    WindowOnKey(nullptr, GLFW_KEY_L, 1, GLFW_PRESS, 2);
    EXPECT_EQ(gLateCalls, 1);
    EXPECT_EQ(gSeen.keys.back(), (std::vector<double>{GLFW_KEY_L, 1, GLFW_PRESS, 2}));
}

TEST_F(Window, OtherListsReceiveTheirArgumentsUnchanged)
{
    WindowOnMouseMove(nullptr, 1.5, 2.5);
    WindowOnMouseButton(nullptr, 1, GLFW_PRESS, 4);
    WindowOnScroll(nullptr, -1.0, 0.25);
    WindowOnChar(nullptr, 0x20AC);
    EXPECT_EQ(gSeen.moves, (std::vector<std::vector<double>>{{1.5, 2.5}}));
    EXPECT_EQ(gSeen.buttons, (std::vector<std::vector<double>>{{1, GLFW_PRESS, 4}}));
    EXPECT_EQ(gSeen.scrolls, (std::vector<std::vector<double>>{{-1.0, 0.25}}));
    EXPECT_EQ(gSeen.chars, (std::vector<std::vector<double>>{{0x20AC}}));
}

TEST_F(Window, MouseIsNormalisedWhileTheLeftButtonIsHeld)
{
    gEngine = new Engine(1280, 720);
    WindowOnMouseMove(nullptr, 640, 180);
    EXPECT_FLOAT_EQ(gEngine->mouse[0], 0.5f);  // not held: unchanged
    WindowOnMouseButton(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    EXPECT_TRUE(gEngine->mouseDown);
    WindowOnMouseMove(nullptr, 640, 180);
    EXPECT_FLOAT_EQ(gEngine->mouse[0], 0.5f);
    EXPECT_FLOAT_EQ(gEngine->mouse[1], 0.75f);
    WindowOnMouseButton(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    EXPECT_FALSE(gEngine->mouseDown);
    WindowOnMouseMove(nullptr, 0, 0);
    EXPECT_FLOAT_EQ(gEngine->mouse[0], 0.5f);
    EXPECT_FLOAT_EQ(gEngine->mouse[1], 0.75f);

    // A zero-sized engine never divides by zero.
    delete gEngine;
    gEngine = new Engine(0, 0);
    WindowOnMouseButton(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    WindowOnMouseMove(nullptr, 10, 10);
    EXPECT_FLOAT_EQ(gEngine->mouse[0], 0.5f);
}

TEST_F(Window, EveryCallIsSafeWithoutAWindow)
{
    Create(true);  // installs the error callback
    enWindowTerminate();
    BoxCapture boxes;
    ASSERT_EQ(enWindowGet(), nullptr);
    EXPECT_TRUE(enWindowShouldClose());
    enWindowTitle("x");
    enWindowTitleInfo();
    enWindowSwapBuffers();
    enWindowClose();
    enWindowDisableMouse();
    EXPECT_FALSE(enWindowKeyPress(GLFW_KEY_A));
    int x = 7, y = 8;
    enWindowGetPosition(&x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // After the window system is shut down (as after enApplicationRun) a
    // frame loop's calls poll nothing: one line each, never a box.
    LogCapture log;
    for (int frame = 0; frame < 3; frame++) {
        enWindowProcess();
        enWindowPollEvents();
        enPostProcess();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    for (const char* call : {"enWindowProcess", "enWindowPollEvents", "enPostProcess"}) {
        int lines = 0;
        for (const std::string& line : log.Lines())
            lines += line.find(std::string(call) + ": there is no window") != std::string::npos;
        EXPECT_EQ(lines, 1) << call;
    }
    EXPECT_EQ(log.Errors(), 3);
}

TEST_F(Window, InvalidKeyQueryIsReported)
{
    Create(true);
    BoxCapture boxes;
    EXPECT_FALSE(enWindowKeyPress(5));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "GLFW error: 65539\nInvalid key 5\n");
}
