// The application shell: return codes, the frame loop, the per-frame steps.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <cstdlib>
#include <imgui.h>
#include <imgui_internal.h>
#include <engine.h>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "test_support.h"
#include "window/window.h"

namespace {

struct Counts {
    int init = 0, load = 0, render = 0;
    bool initResult = true, loadResult = true;
    int closeAfter = 3;
    bool windowSeenByRender = true;
} gCounts;

bool Init()
{
    return gCounts.init++, gCounts.initResult;
}
bool Load()
{
    return gCounts.load++, gCounts.loadResult;
}
void Render()
{
    gCounts.render++;
    gCounts.windowSeenByRender = gCounts.windowSeenByRender && enWindowGet() != nullptr;
    if (gCounts.render == gCounts.closeAfter) enWindowClose();
}

class Application : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCounts = Counts();
        enApplicationSetInit(Init);
        enApplicationSetLoad(Load);
        enApplicationSetRender(Render);
    }
    void TearDown() override
    {
        ApplicationResetCallBacks();
        enImGuiDestroy();
        if (enWindowGet()) enWindowTerminate();
        DeleteEngine();
    }
};

}  // namespace

TEST_F(Application, MissingCallbackReturnsOneAndMakesNoWindow)
{
    RenderCallBack renders[] = {Render, nullptr};
    for (int missing = 0; missing < 3; missing++) {
        enApplicationSetInit(missing == 0 ? nullptr : Init);
        enApplicationSetLoad(missing == 1 ? nullptr : Load);
        enApplicationSetRender(renders[missing == 2]);
        EXPECT_EQ(enApplicationRun(false), 1) << missing;
        EXPECT_EQ(gCounts.init, 0);
        EXPECT_EQ(enWindowGet(), nullptr);
    }
}

TEST_F(Application, InitFailureReturnsTwo)
{
    gCounts.initResult = false;
    EXPECT_EQ(enApplicationRun(false), 2);
    EXPECT_EQ(enWindowGet(), nullptr);
    EXPECT_EQ(gCounts.load, 0);
}

TEST_F(Application, NoDisplayReturnsThree)
{
    BoxCapture boxes;
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", ":4321", 1);
    int code = enApplicationRun(false);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(gCounts.load, 0);
    EXPECT_FALSE(boxes.Boxes().empty());  // the window system's own error
}

TEST_F(Application, LoadFailureReturnsFive)
{
    gCounts.loadResult = false;
    EXPECT_EQ(enApplicationRun(false), 5);
    EXPECT_EQ(gCounts.render, 0);
}

TEST_F(Application, PlayerRunsFramesUntilTheWindowCloses)
{
    EXPECT_EQ(enApplicationRun(false), 0);
    EXPECT_EQ(gCounts.render, 3);
    EXPECT_TRUE(gCounts.windowSeenByRender);
    EXPECT_EQ(enWindowGet(), nullptr);
    EXPECT_TRUE(gPlayMusic);
    ASSERT_NE(gEngine, nullptr);
    EXPECT_EQ(gEngine->width, 1280);
    EXPECT_EQ(gEngine->height, 720);
}

TEST_F(Application, EscapeClosesThePlayerButNotTheEditor)
{
    static bool editor = false;
    enApplicationSetRender([] {
        gCounts.render++;
        WindowOnKey(enWindowGet(), GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
        if (gCounts.render == 5) enWindowClose();
    });
    EXPECT_EQ(enApplicationRun(editor), 0);
    EXPECT_EQ(gCounts.render, 1);  // no render after the close

    editor = true;
    gCounts = Counts();
    testing::internal::CaptureStdout();
    EXPECT_EQ(enApplicationRun(editor), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gCounts.render, 5);
    EXPECT_FALSE(gPlayMusic);
    EXPECT_NE(printed.find("START\n"), std::string::npos);  // the editor prints the log
    enLogAddCallBack(nullptr);
}

TEST_F(Application, EditorKeyHandlerIsRegisteredOnce)
{
    enLogAddCallBack(nullptr);
    testing::internal::CaptureStdout();
    for (int run = 0; run < 2; run++) {
        gCounts = Counts();
        gCounts.closeAfter = 1;
        ASSERT_EQ(enApplicationRun(true), 0);
    }
    testing::internal::GetCapturedStdout();
    enLogAddCallBack(nullptr);
    // Registered twice, one Space would toggle twice and change nothing.
    bool before = gPlayMusic;
    WindowOnKey(nullptr, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_EQ(gPlayMusic, !before);
}

TEST_F(Application, TheEditorDrawsItsGUIAndAPlayerAfterItNone)
{
    // Active, as a loaded "demo.json" makes the project: modes 0 and 1 draw.
    enApplicationSetRender([] {
        gCounts.render++;
        gEngine->active = true;
        gEngine->guiMode = gCounts.render <= 2 ? 0 : 1;
        if (gCounts.render == 5) enWindowClose();
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(enApplicationRun(true), 0);
    testing::internal::GetCapturedStdout();
    enLogAddCallBack(nullptr);
    ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
    EXPECT_EQ(ImGui::GetFrameCount(), 5);
    const ImGuiWindow* menu = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->LastFrameActive, 2);  // the camera view has no main menu

    gCounts = Counts();
    enApplicationSetRender([] {
        gCounts.render++;
        gEngine->active = true;
        gEngine->guiMode = 0;
        if (gCounts.render == 3) enWindowClose();
    });
    EXPECT_EQ(enApplicationRun(false), 0);
    EXPECT_EQ(gCounts.render, 3);
    EXPECT_EQ(ImGui::GetFrameCount(), 5);  // the editor's GUI stays out of the player
}

TEST(EditorKeys, SpaceTogglesPlayingOnPressOnly)
{
    gPlayMusic = false;
    EditorOnKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(gPlayMusic);
    EditorOnKey(GLFW_KEY_SPACE, 0, GLFW_REPEAT, 0);
    EditorOnKey(GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    EditorOnKey(GLFW_KEY_A, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(gPlayMusic);
    EditorOnKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_FALSE(gPlayMusic);
}

namespace {

std::vector<std::string> gCalls;
int gEnd = 123456;
TimeControl gControl = {
    [] { return gCalls.push_back("GetEnd"), gEnd; },
    [] { return gCalls.push_back("GetTime"), 0; },
    [](int ms) { gCalls.push_back("SetTime " + std::to_string(ms)); },
    [] { gCalls.push_back("OnLoad"); },
};

class Frame : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }

    ScopedEngine engine;
};

}  // namespace

TEST_F(Frame, InactiveEngineTakesTheArgument)
{
    enPreProcess(1234);
    EXPECT_EQ(gEngine->sync.time, 1234);
    enPreProcess(50);
    EXPECT_EQ(gEngine->sync.time, 50);
    EXPECT_FALSE(gEngine->justLoaded);
}

TEST_F(Frame, ActiveEngineIgnoresTheArgument)
{
    gEngine->active = true;
    gEngine->sync.time = 1234;
    enPreProcess(999);
    EXPECT_EQ(gEngine->sync.time, 1234);
}

TEST_F(Frame, FirstFrameAfterLoadMovesTheTimeSource)
{
    gEngine->active = true;
    gEngine->sync.pendingSeek = 5000;
    gEngine->sync.timeControl = &gControl;
    enPreProcess(0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"OnLoad", "SetTime 5000", "GetEnd"}));
    EXPECT_EQ(gEngine->sync.length, gEnd);
    EXPECT_EQ(gEngine->sync.pendingSeek, -1);
    EXPECT_EQ(gEngine->sync.time, 5000);
    gCalls.clear();
    enPreProcess(0);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(Frame, NullTimeControlEntriesAreSkipped)
{
    TimeControl partial = {nullptr, nullptr, nullptr, nullptr};
    gEngine->active = true;
    gEngine->sync.timeControl = &partial;
    int length = gEngine->sync.length;
    enPreProcess(0);
    EXPECT_EQ(gEngine->sync.length, length);
    EXPECT_FALSE(gEngine->justLoaded);
}

TEST_F(Frame, InactiveLoadDoesNotTouchTheTimeSource)
{
    gEngine->sync.timeControl = &gControl;
    gEngine->sync.pendingSeek = 5000;
    enPreProcess(77);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(gEngine->sync.time, 77);
    EXPECT_EQ(gEngine->sync.pendingSeek, 5000);
}

TEST_F(Frame, ModeKeysSwitchAndALaterKeyWins)
{
    BoxCapture boxes;
    gEngine->active = true;
    gEngine->guiMode = 2;
    enWindowSetKey(GLFW_KEY_F2, true);
    enWindowSetKey(GLFW_KEY_F4, true);
    enPostProcess();
    EXPECT_EQ(gEngine->guiMode, 0);
    EXPECT_FALSE(enWindowGetKey(GLFW_KEY_F2));
    EXPECT_FALSE(enWindowGetKey(GLFW_KEY_F4));

    enWindowSetKey(GLFW_KEY_F3, true);
    enPostProcess();
    EXPECT_EQ(gEngine->guiMode, 1);
    enPostProcess();
    EXPECT_EQ(gEngine->guiMode, 1);

    // An inactive project ignores the keys.
    gEngine->active = false;
    enWindowSetKey(GLFW_KEY_F2, true);
    enPostProcess();
    EXPECT_EQ(gEngine->guiMode, 1);
    EXPECT_TRUE(enWindowGetKey(GLFW_KEY_F2));
    enWindowSetKey(GLFW_KEY_F2, false);
}

TEST_F(Frame, NoGUIModeKeepsTheFrameRate)
{
    BoxCapture boxes;
    gEngine->active = true;
    gEngine->guiMode = 2;
    gEngine->sync.fps = 42;
    for (int i = 0; i < 3; i++) enPostProcess();
    EXPECT_EQ(gEngine->sync.fps, 42);
}

TEST(Shell, OpenAndDeleteWithoutAWindow)
{
    BoxCapture boxes;
    EXPECT_FALSE(enOpen());
    EXPECT_EQ(enDelete(), 0);
    EXPECT_EQ(enWindowGet(), nullptr);
}
