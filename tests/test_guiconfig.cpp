// "config.ini" and the start-up configuration window.
//
// The window tests make and end their own windows (the window system is shut
// down after each), so this program has no shared GL fixture.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <filesystem>
#include <functional>
#include <imgui.h>
#include <string>
#include <vector>

#include <engine.h>
#include "engine/application.h"
#include "engine/engine.h"
#include "gui/guiconfig.h"
#include "gui/inifile.h"
#include "platform/files.h"
#include "test_support.h"
#include "window/window.h"

// Keys are in alphabetical order, the same order in which IniFile writes the entries of its
// std::map, so the first fixture test can compare what enGUIConfigCreateINI wrote with this text
// byte for byte.
static const char* const kDefaultFile =
    "center=1\ndev=0\nenable=0\nfullscreen=0\nheight=720\nhz=60\nmusic=0\nrender=1\nvsync=1\nwidth=1280\nx=0\ny=0\n";

// ---------------------------------------------------------------------------
// IniFile
// ---------------------------------------------------------------------------

TEST(IniFile, LinesAreReadAsTheyAreMeant)
{
    // One Parse input: the entries expected in list afterwards and the count Parse returns for
    // skipped lines. The table shows these rules: keys are trimmed and keep their case, and values
    // are trimmed and lowercased. A value ends at a second '=', so "a=b=c" gives "b" and "k==v"
    // gives an empty value. An empty key or value skips the line. Blank lines are not counted, a
    // later duplicate replaces an earlier one, and stray carriage returns are dropped.
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> entries;
        int skipped;
    } cases[] = {
        {"Width = 800\n", {{"Width", "800"}}, 0},
        {" width = 800 \n", {{"width", "800"}}, 0},
        {"vsync=YES\n", {{"vsync", "yes"}}, 0},
        {"Key=MiXeD\n", {{"Key", "mixed"}}, 0},
        {"a=b=c\n", {{"a", "b"}}, 0},
        {"k=\n", {}, 1},
        {"k==v\n", {}, 1},
        {"=v\n   =v\n", {}, 2},
        {"no equals sign\n[section]\n", {}, 2},
        {"\n   \n\r\n", {}, 0},
        {"hz=75\r\n", {{"hz", "75"}}, 0},
        {"hz=75", {{"hz", "75"}}, 0},
        {"hz=60\nhz=75\n", {{"hz", "75"}}, 0},
        {"name=\xC3\x84\xC3\x96X\xFF\n", {{"name", "\xC3\x84\xC3\x96x\xFF"}}, 0},
        {"k=v \r\r\n", {{"k", "v"}}, 0},
    };
    // Each case gets a fresh IniFile, so no entries carry over from the case before.
    for (const Case& c : cases) {
        IniFile ini;
        EXPECT_EQ(ini.Parse(c.text), c.skipped) << c.text;
        // The expected pairs become a map so the comparison has the same type and key order as
        // list.
        std::map<std::string, std::string> expected(c.entries.begin(), c.entries.end());
        EXPECT_EQ(ini.list, expected) << c.text;
    }
}

TEST(IniFile, BinaryBytesSurviveAWriteAndARead)
{
    // The explicit length of 15 keeps the embedded zero bytes in the string. Without it the
    // constructor would stop at the first '\0' after "k". The 15 counts 9 bytes for the first line
    // and 6 for the second.
    const std::string text("k\0ey=v\0A\n\x01\x02=\x80\xFE\n", 15);
    IniFile ini;
    EXPECT_EQ(ini.Parse(text), 0);
    // The zero bytes stay inside both key and value, and the value is still lowercased ('A'
    // becomes 'a').
    EXPECT_EQ(ini.list.at(std::string("k\0ey", 4)), std::string("v\0a", 3));
    IniFile again;
    // Parsing Text() gives back the same map, so whatever Parse keeps can be written and read
    // again unchanged.
    EXPECT_EQ(again.Parse(ini.Text()), 0);
    EXPECT_EQ(again.list, ini.list);
}

TEST(IniFile, SwitchesAndNumbers)
{
    IniFile ini;
    ini.Parse("a=1\nb=true\nc=yes\nd=on\ne=0\nn=800\nneg=-5\nplus=+7\nword=abc\ntail=12abc\n"
              "big=99999999999\nsmall=-99999999999\n");
    for (const char* key : {"a", "b", "c"}) EXPECT_TRUE(ini.GetBool(key, false)) << key;
    // "on" reads as false even with a default of true. Any present value outside the accepted true
    // words gives false, and only an absent key gives the default.
    for (const char* key : {"d", "e"}) EXPECT_FALSE(ini.GetBool(key, true)) << key;
    EXPECT_TRUE(ini.GetBool("absent", true));
    EXPECT_FALSE(ini.GetBool("absent", false));

    // exact is what GetInt returns, and value is what it leaves in the out parameter, which starts
    // at 42. An absent key returns true and leaves 42. Text that is not wholly a number returns
    // false: "word" leaves 42, "tail" keeps its leading 12, and out-of-range values clamp to
    // INT_MAX or INT_MIN.
    struct Case {
        const char* key;
        int value;
        bool exact;
    } cases[] = {
        {"n", 800, true},    {"neg", -5, true},   {"plus", 7, true},       {"absent", 42, true},
        {"word", 42, false}, {"tail", 12, false}, {"big", INT_MAX, false}, {"small", INT_MIN, false},
    };
    for (const Case& c : cases) {
        int value = 42;
        EXPECT_EQ(ini.GetInt(c.key, value), c.exact) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }

    // SetBool stores "1" for true, and SetInt stores signed decimal text.
    ini.SetBool("s", true);
    ini.SetInt("i", -12);
    EXPECT_EQ(ini.list.at("s"), "1");
    EXPECT_EQ(ini.list.at("i"), "-12");
}

TEST(IniFile, WriteThenReadGivesTheSameEntries)
{
    TempDir dir;
    LogCapture log;
    IniFile ini;
    ini.SetInt("width", 1920);
    ini.SetBool("vsync", false);
    ini.list["name"] = "caf\xC3\xA9";
    ASSERT_TRUE(ini.Write(dir.File("config.ini")));
    // One key=value line per entry, in key order, ending with a newline.
    EXPECT_EQ(dir.Read("config.ini"), "name=caf\xC3\xA9\nvsync=0\nwidth=1920\n");
    IniFile read;
    ASSERT_TRUE(read.Read(dir.File("config.ini")));
    EXPECT_EQ(read.list, ini.list);
    // A successful write and read log nothing at all.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(IniFile, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    TempDir dir;
    dir.Write("config.ini", "width=800\n");
    LogCapture log;
    IniFile ini;
    ini.SetInt("width", 1920);
    // A directory that does not exist makes Write fail and log one error.
    EXPECT_FALSE(ini.Write(dir.File("missing/config.ini")));
    EXPECT_EQ(log.Errors(), 1);
    // The hook makes the platform write fail even though the target exists.
    PlatformSetWriteFailureHook([](const std::string&) { return true; });
    EXPECT_FALSE(ini.Write(dir.File("config.ini")));
    PlatformSetWriteFailureHook(nullptr);
    // The failed write left the earlier contents in place, and each of the two failures logged
    // exactly one error.
    EXPECT_EQ(dir.Read("config.ini"), "width=800\n");
    EXPECT_EQ(log.Errors(), 2);
}

TEST(IniFile, FilesThatCannotBeReadGiveOneLineAndNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder.ini"));
    // The file is kIniFileLimit plus 3 bytes ("k=", the run of v's and the newline), so it is over
    // the limit.
    dir.Write("large.ini", "k=" + std::string(kIniFileLimit, 'v') + "\n");
    // A missing file, a directory and an oversized file each give false, an empty list and a
    // single error line that names the file.
    for (const char* name : {"missing.ini", "folder.ini", "large.ini"}) {
        LogCapture log;
        IniFile ini;
        EXPECT_FALSE(ini.Read(dir.File(name))) << name;
        EXPECT_TRUE(ini.list.empty()) << name;
        ASSERT_EQ(log.Lines().size(), 1u) << name;
        EXPECT_EQ(log.Errors(), 1) << name;
        EXPECT_TRUE(log.Contains(name)) << name;
    }
}

// ---------------------------------------------------------------------------
// Settings without the window
// ---------------------------------------------------------------------------

namespace {

// Every field starts at a value different from the one in kDefaultFile (booleans flipped, x and y
// at 5 rather than 0). After a run, each field shows whether the configuration overwrote it.
struct HostSettings {
    bool fullscreen = true, music = true, vsync = false, center = false, dev = true;
    int width = 0, height = 0, hz = 0, x = 5, y = 5;
};

// The callbacks are plain functions, so they record into these globals, which SetUp resets before
// each test.
int gInitCalls = 0;
bool gInitResult = true;
std::vector<float> gRenderTimes;
std::function<void(int frame)> gEachFrame;

// Counts calls and fails the test if a preview frame was already rendered. Its result decides
// whether the window goes on.
bool HostInit()
{
    gInitCalls++;
    EXPECT_TRUE(gRenderTimes.empty());  // before the first preview
    return gInitResult;
}

// Records each frame's time, then hands the per-test hook the frame number counted from 1.
void HostRender(float ms)
{
    gRenderTimes.push_back(ms);
    if (gEachFrame) gEachFrame(int(gRenderTimes.size()));
}

GUIConfigCallBacks gCallBacks = {HostInit, HostRender};

class GUIConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        gInitCalls = 0;
        gInitResult = true;
        gRenderTimes.clear();
        gEachFrame = nullptr;
    }
    // Ends any window a test left open, so the next test starts without one and its enWindowGet()
    // checks hold.
    void TearDown() override
    {
        gEachFrame = nullptr;
        if (enWindowGet()) enWindowTerminate();
    }

    // Passes a pointer to each HostSettings field, plus the shared callbacks, in the order
    // enGUIConfig takes them.
    bool Run(HostSettings& s, const char* title = "config")
    {
        return enGUIConfig(title, &s.fullscreen, &s.music, &s.vsync, &s.width, &s.height, &s.hz, &s.center, &s.x, &s.y,
                           &s.dev, &gCallBacks);
    }

    // enGUIConfigCreateINI writes its file where dir.Read finds it, so each fixture test's
    // config.ini goes through this directory.
    TempDir dir{true};
};

}  // namespace

// The default file has enable=0, so enGUIConfig copies the file's values out and returns true. It
// never opens a window or calls init.
TEST_F(GUIConfig, TheDefaultFileReturnsAtOnceWithItsSettings)
{
    enGUIConfigCreateINI();
    EXPECT_EQ(dir.Read("config.ini"), kDefaultFile);

    LogCapture log;
    HostSettings s;
    EXPECT_TRUE(Run(s));
    EXPECT_EQ(enWindowGet(), nullptr);
    EXPECT_EQ(gInitCalls, 0);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    EXPECT_EQ(s.hz, 60);
    EXPECT_TRUE(s.vsync);
    EXPECT_TRUE(s.center);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.music);
    EXPECT_FALSE(s.dev);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(GUIConfig, NullOutArgumentsAreTolerated)
{
    enGUIConfigCreateINI();
    // Every out argument may be null. The one non-null pointer still receives its value from the
    // file.
    EXPECT_TRUE(enGUIConfig(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr));
    int width = 1;
    EXPECT_TRUE(enGUIConfig("t", nullptr, nullptr, nullptr, &width, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr));
    EXPECT_EQ(width, 1280);
}

TEST_F(GUIConfig, BadFilesGiveTheDefaultsAndOneLine)
{
    // None of the 100000 "x" lines has an '=', so all are skipped and the log reports the count.
    std::string manyLines = "enable=0\n";
    for (int i = 0; i < 100000; i++) manyLines += "x\n";
    struct Case {
        const char* name;
        std::string text;
        // A width of 0 means the host's 640 must stay. The last field is text the single error
        // line must contain.
        int width;  // 0: the host's
        bool vsync;
        const char* line;
    } cases[] = {
        {"garbage lines", "enable=0\n# a comment\n[section]\n\x01\x02\x03\nwidth=800\n", 800, true, "3 lines"},
        {"not a number", "enable=0\nwidth=wide\n", 0, true, "width"},
        {"huge number", "enable=0\nwidth=99999999999\n", INT_MAX, true, "width"},
        {"unknown switch", "enable=0\nvsync=on\n", 0, false, "vsync"},
        {"unknown window switch", "enable=maybe\n", 0, true, "enable"},
        {"100 000 lines", manyLines, 0, true, "100000 lines"},
        {"binary bytes", std::string("enable=0\n\xFF\xFE\x00\x01\n", 13), 0, true, "1 lines"},
    };
    for (const Case& c : cases) {
        dir.Write("config.ini", c.text);
        LogCapture log;
        HostSettings s;
        s.width = 640;  // what the host passed stays for a value that cannot be read
        s.vsync = true;
        EXPECT_TRUE(Run(s)) << c.name;
        EXPECT_EQ(enWindowGet(), nullptr) << c.name;
        EXPECT_EQ(s.width, c.width ? c.width : 640) << c.name;
        EXPECT_EQ(s.vsync, c.vsync) << c.name;
        // Each bad file gives exactly one error line, naming config.ini and the cause, and still
        // returns true without a window.
        ASSERT_EQ(log.Lines().size(), 1u) << c.name;
        EXPECT_EQ(log.Errors(), 1) << c.name;
        EXPECT_TRUE(log.Contains("config.ini")) << c.name;
        EXPECT_TRUE(log.Contains(c.line)) << c.name << ": " << log.Lines()[0];
    }
}

// ---------------------------------------------------------------------------
// Modes
// ---------------------------------------------------------------------------

TEST(ConfigModes, DistinctFromTheLastAndSelectedByHeight)
{
    // The same mode at two colour depths is listed twice by the window system.
    std::vector<ConfigMode> listed = {
        {640, 480, 60, ""}, {640, 480, 60, ""}, {1280, 720, 60, ""}, {1920, 1080, 60, ""}, {1920, 1080, 75, ""}};
    // ConfigModeList drops an entry equal to the one before it and reverses the order, so the
    // largest mode comes first. It labels each mode as "W X H RHz".
    std::vector<ConfigMode> modes = ConfigModeList(listed);
    std::vector<std::string> labels;
    for (const ConfigMode& mode : modes) labels.push_back(mode.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"1920 X 1080 75Hz", "1920 X 1080 60Hz", "1280 X 720 60Hz", "640 X 480 60Hz"}));
    // ConfigModeSelect gives the index of the first mode of that height: 720 gives 2, after the
    // two 1080 modes. An unmatched height gives 0, and an empty list gives -1.
    EXPECT_EQ(ConfigModeSelect(modes, 1080), 0);
    EXPECT_EQ(ConfigModeSelect(modes, 720), 2);
    EXPECT_EQ(ConfigModeSelect(modes, 999), 0);
    EXPECT_TRUE(ConfigModeList({}).empty());
    EXPECT_EQ(ConfigModeSelect({}, 720), -1);
}

// ---------------------------------------------------------------------------
// The window, driven through the engine's input dispatchers
// ---------------------------------------------------------------------------

namespace {

// The mode the window selects first for a height, as the monitor lists them.
ConfigMode ExpectedMode(int height)
{
    // Repeats the window's own listing and selection on the primary monitor's modes, so the
    // expectation follows whatever monitor the test runs on. With no monitor or no match it is all
    // zeros.
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    int count = 0;
    const GLFWvidmode* listed = monitor ? glfwGetVideoModes(monitor, &count) : nullptr;
    std::vector<ConfigMode> modes;
    for (int i = 0; listed && i < count; i++)
        modes.push_back({listed[i].width, listed[i].height, listed[i].refreshRate, ""});
    modes = ConfigModeList(modes);
    int selected = ConfigModeSelect(modes, height);
    return selected < 0 ? ConfigMode{0, 0, 0, ""} : modes[size_t(selected)];
}

// The box drawn in exactly this colour in the last frame (the RUN button's
// green); false when there is none.
bool FindColour(ImU32 colour, ImVec2& min, ImVec2& max)
{
    // Takes the bounding box of every vertex of that exact colour in the last frame. The strict
    // comparison rejects no match and a zero-area box.
    const ImDrawData* data = ImGui::GetDrawData();
    min = ImVec2(FLT_MAX, FLT_MAX);
    max = ImVec2(-FLT_MAX, -FLT_MAX);
    for (int n = 0; data && n < data->CmdListsCount; n++)
        for (const ImDrawVert& vertex : data->CmdLists[n]->VtxBuffer) {
            if (vertex.col != colour) continue;
            min = ImVec2(std::min(min.x, vertex.pos.x), std::min(min.y, vertex.pos.y));
            max = ImVec2(std::max(max.x, vertex.pos.x), std::max(max.y, vertex.pos.y));
        }
    return min.x < max.x && min.y < max.y;
}

// A press and release of the left button at (x, y) between two frames.
void ClickAt(float x, float y)
{
    // The cursor is moved first, so the engine's button dispatcher sees the press and release at
    // that point.
    glfwSetCursorPos(enWindowGet(), double(x), double(y));
    WindowOnMouseButton(enWindowGet(), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    WindowOnMouseButton(enWindowGet(), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
}

// Set by the frame hook at frame 1, while the window and monitor list exist, and checked after Run
// returns.
ConfigMode gExpected;

}  // namespace

TEST_F(GUIConfig, EnterRunsWithTheSelectedMode)
{
    // enable=1 opens the window. Enter at frame 3 must end it, so exactly 3 frames are rendered.
    dir.Write("config.ini", "enable=1\nheight=720\nmusic=1\n");
    gEachFrame = [](int frame) {
        if (frame == 1) gExpected = ExpectedMode(720);
        if (frame == 3) WindowOnKey(enWindowGet(), GLFW_KEY_ENTER, 0, GLFW_PRESS, 0);
        if (frame > 50) enWindowClose();  // never reached when Enter works
    };
    HostSettings s;
    EXPECT_TRUE(Run(s));
    EXPECT_EQ(gInitCalls, 1);
    EXPECT_EQ(gRenderTimes.size(), 3u);
    // The times passed to the render callback never go backwards.
    for (size_t i = 1; i < gRenderTimes.size(); i++) EXPECT_LE(gRenderTimes[i - 1], gRenderTimes[i]);
    EXPECT_EQ(s.width, gExpected.width);
    EXPECT_EQ(s.height, gExpected.height);
    EXPECT_EQ(s.hz, gExpected.refreshRate);
    EXPECT_TRUE(s.music);
    EXPECT_EQ(enWindowGet(), nullptr);
    // Returning tears down both the window and the GUI context.
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(GUIConfig, ClicksSetTheSwitchesAndRUNRuns)
{
    dir.Write("config.ini", "enable=1\nmusic=0\nvsync=1\n");
    // The GUI reads the mouse only while its window has the focus, which a
    // window another test opens on the same display may take: each click is
    // made when the window has the focus and again until it took effect.
    static HostSettings s;
    // The hook lambdas capture nothing, so the state they share with the test body is static.
    static int runClicks = 0;
    s = HostSettings();
    s.music = true;  // the file's value wins
    runClicks = 0;
    gEachFrame = [](int frame) {
        // Stops the test after 200 frames if RUN never ends the window.
        if (frame > 200) enWindowClose();
        GLFWwindow* window = enWindowGet();
        if (!glfwGetWindowAttrib(window, GLFW_FOCUSED)) {
            glfwFocusWindow(window);
            return;
        }
        // A click is a press in one frame and no press in the next.
        ImVec2 min, max;
        // Only even frames click, so each odd frame between them has no press.
        if (frame % 2) return;
        // RUN in its own green, or its hovered one.
        if (!FindColour(IM_COL32(0, 64, 0, 255), min, max) && !FindColour(IM_COL32(0, 128, 0, 255), min, max)) return;
        const float y = (min.y + max.y) / 2;
        // s.music follows the music switch while the window runs. Clicks go to the switch until it
        // reads on, and then to RUN.
        if (!s.music) {
            // The switches follow the 140 wide mode list on the button's line.
            ClickAt(4 + 140 + ImGui::GetStyle().ItemSpacing.x + ImGui::GetFrameHeight() / 2, y);
        } else {
            ClickAt((min.x + max.x) / 2, y);
            runClicks++;
        }
    };
    EXPECT_TRUE(enGUIConfig("config", &s.fullscreen, &s.music, &s.vsync, &s.width, &s.height, &s.hz, &s.center, &s.x,
                            &s.y, &s.dev, &gCallBacks));
    // At least one RUN click ended the window before the 200-frame stop. Music was turned on by
    // the click, and vsync kept the file's 1.
    EXPECT_GE(runClicks, 1);
    EXPECT_LT(gRenderTimes.size(), 200u);
    EXPECT_TRUE(s.music);
    EXPECT_TRUE(s.vsync);
}

TEST_F(GUIConfig, EscapeClosesWithFalseAndKeepsTheSwitches)
{
    dir.Write("config.ini", "enable=1\nfullscreen=1\n");
    gEachFrame = [](int frame) {
        // Escape at frame 2 returns false after 2 frames, and fullscreen keeps the file's 1.
        if (frame == 2) WindowOnKey(enWindowGet(), GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
        if (frame > 50) enWindowClose();
    };
    HostSettings s;
    EXPECT_FALSE(Run(s));
    EXPECT_EQ(gRenderTimes.size(), 2u);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(enWindowGet(), nullptr);
}

TEST_F(GUIConfig, WithoutAFileTheWindowShowsTheHostsValues)
{
    LogCapture log;
    // With no config.ini the window still opens. Closing it returns false after one frame, with
    // one error naming config.ini.
    gEachFrame = [](int) { enWindowClose(); };
    HostSettings s;  // fullscreen and music on
    EXPECT_FALSE(Run(s));
    EXPECT_EQ(gRenderTimes.size(), 1u);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.music);
    EXPECT_TRUE(s.center);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("config.ini"));
}

TEST_F(GUIConfig, AFailingInitEndsWithFalseAndNoWindow)
{
    dir.Write("config.ini", "enable=1\n");
    // A false init ends before any frame, leaving neither a window nor a GUI context.
    gInitResult = false;
    HostSettings s;
    EXPECT_FALSE(Run(s));
    EXPECT_EQ(gInitCalls, 1);
    EXPECT_TRUE(gRenderTimes.empty());
    EXPECT_EQ(enWindowGet(), nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

// The editor after the configuration window: both made a GUI context, and
// each event still arrives once.
TEST_F(GUIConfig, HandlersAreRegisteredOnceAcrossTheWindowAndTheEditor)
{
    dir.Write("config.ini", "enable=1\n");
    // Enter on every frame ends the configuration window at its first frame, so the application
    // starts right after.
    gEachFrame = [](int) { WindowOnKey(enWindowGet(), GLFW_KEY_ENTER, 0, GLFW_PRESS, 0); };
    HostSettings s;
    ASSERT_TRUE(Run(s));

    // Static so the capture-free render lambda can reach them. frames is reset, since statics
    // outlive a single run.
    static int characters = -1, stepped = -1, frames = 0;
    frames = 0;
    enApplicationSetInit([] { return true; });
    enApplicationSetLoad([] { return true; });
    enApplicationSetRender([] {
        // Acts on the second frame, after the application's first frame has run.
        if (++frames < 2) return;
        WindowOnChar(enWindowGet(), 'a');
        // The character reaches the GUI with its next frame.
        enImGuiNewFrame();
        // One queued character shows the character handler is registered once, not once for each
        // GUI context.
        characters = ImGui::GetIO().InputQueueCharacters.Size;
        enImGuiRender();
        gEngine->sync.bpm = 125;
        gEngine->sync.time = 0;
        WindowOnKey(enWindowGet(), GLFW_KEY_PAGE_UP, 0, GLFW_PRESS, 0);
        WindowOnKey(enWindowGet(), GLFW_KEY_PAGE_UP, 0, GLFW_RELEASE, 0);
        stepped = gEngine->sync.time;
        enWindowClose();
    });
    // Keeps the application's stdout out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(enApplicationRun(true), 0);
    testing::internal::GetCapturedStdout();
    // Undoes the application's global state (log callback, application callbacks, GUI context and
    // gEngine) so later tests start without it.
    enLogAddCallBack(nullptr);
    ApplicationResetCallBacks();
    enImGuiDestroy();
    delete gEngine;
    gEngine = nullptr;

    EXPECT_EQ(characters, 1);
    EXPECT_EQ(stepped, 7680);  // one order, not two
}
