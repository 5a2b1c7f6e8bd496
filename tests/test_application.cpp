// The application shell: return codes, the frame loop, the per-frame steps.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <cstdlib>
#include <filesystem>
#include <imgui.h>
#include <imgui_internal.h>
#include <engine.h>
#include <string>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/engine.h"
#include "file/file.h"
#include "platform/files.h"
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
    // The run ends as a finished one does.
    EXPECT_EQ(enWindowGet(), nullptr);
    EXPECT_EQ(enDelete(), 0);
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

// ---------------------------------------------------------------------------
// The document from one start to the next
// ---------------------------------------------------------------------------

namespace {

// What one start of the editor does and sees.
struct Start {
    const char* hostPath = nullptr;  // added by init before the start's "./data/"
    int saveBpm = 0;                 // set and saved (File > Save) in the first frame; 0: none
    int seenBpm = 0;                 // at the first frame
    bool active = false;
    std::string printed;
} gStart;

class Document : public Application {
protected:
    void SetUp() override
    {
        Application::SetUp();
        enFileClearPath();
        gStart = Start();
        enApplicationSetInit([] {
            // Each run appends "./data/": a start begins with none.
            enFileClearPath();
            if (gStart.hostPath) enFileAddPath(gStart.hostPath);
            return true;
        });
        enApplicationSetRender([] {
            if (gCounts.render == 0) {
                gStart.seenBpm = gEngine->sync.bpm;
                gStart.active = gEngine->active;
            }
            if (gStart.saveBpm && gCounts.render == 0) {
                gEngine->sync.bpm = gStart.saveBpm;
                EXPECT_TRUE(gEngine->Save(""));
            }
            if (++gCounts.render == gCounts.closeAfter) enWindowClose();
        });
    }
    void TearDown() override
    {
        Application::TearDown();
        enFileClearPath();
    }
    // One start of the editor (or the player) in the working folder.
    void Run(bool editor, int saveBpm)
    {
        gCounts = Counts();
        gCounts.closeAfter = 2;
        gStart.saveBpm = saveBpm;
        if (editor) testing::internal::CaptureStdout();
        ASSERT_EQ(enApplicationRun(editor), 0);
        if (!editor) return;
        gStart.printed = testing::internal::GetCapturedStdout();
        enLogAddCallBack(nullptr);
    }
};

const char kDocument[] = R"({"Sync": {"sync": {"bpm": 90}}})";

int DocumentBpm(const std::string& text)
{
    return int(Parse(text).get<jsonxx::Object>("Sync").get<jsonxx::Object>("sync").get<jsonxx::Number>("bpm"));
}

}  // namespace

// File > Save writes the file the start read (the working folder's comes
// before ./data/), or without one the first search path, making its folder;
// the autosave and the history copies go beside it, and the next start reads
// what was saved.
TEST_F(Document, SaveWritesTheFileTheStartReadAndTheNextStartReadsIt)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::vector<std::string> documents;  // there at the start, each with bpm 90
        const char* hostPath;
        std::string saved;  // what Save writes, as the engine names it
    } cases[] = {
        {"./demo.json only", {"demo.json"}, nullptr, "demo.json"},
        {"./data/demo.json only", {"data/demo.json"}, nullptr, "./data/demo.json"},
        {"both: the working folder's is read", {"demo.json", "data/demo.json"}, nullptr, "demo.json"},
        {"neither: the first search path, its folder made", {}, nullptr, "./data/demo.json"},
        {"a host path first, holding one", {"host/demo.json", "data/demo.json"}, "./host/", "./host/demo.json"},
        {"a host path first, without one", {"data/demo.json"}, "./host/", "./data/demo.json"},
        {"a host path first, nothing anywhere", {}, "./host/", "./host/demo.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work(true);
        for (const std::string& name : c.documents) work.Write(name, kDocument);
        gStart.hostPath = c.hostPath;
        const int bpm = 100 + int(&c - cases);

        Run(true, bpm);
        EXPECT_EQ(gStart.seenBpm, c.documents.empty() ? -1 : 90);  // -1: no tempo yet
        EXPECT_EQ(gEngine->documentPath, c.documents.empty() ? "" : c.saved);
        EXPECT_EQ(gEngine->SavePath(""), c.saved);
        EXPECT_EQ(gStart.printed.find("write error"), std::string::npos) << gStart.printed;
        enExit();  // the autosave, as an editor host ends

        ASSERT_TRUE(fs::exists(c.saved));
        EXPECT_EQ(DocumentBpm(work.Read(c.saved)), bpm);
        for (const std::string& name : c.documents) {
            if (fs::equivalent(name, c.saved)) continue;
            EXPECT_EQ(work.Read(name), kDocument) << name;
        }
        const std::string beside = fs::path(c.saved).parent_path().string();
        const std::string folder = beside.empty() ? "." : beside;
        EXPECT_EQ(DocumentBpm(work.Read(folder + "/demo-autosave.json")), bpm);
        EXPECT_EQ(PlatformListFiles(folder + "/history", "demo_2*.json").size(), 1u);
        EXPECT_EQ(PlatformListFiles(folder + "/history", "demo_autosave_2*.json").size(), 1u);

        Run(true, 0);
        EXPECT_EQ(gStart.seenBpm, bpm) << "the next start read what was saved";
        DeleteEngine();
    }
}

// Where there is no document, the editor starts an empty project it draws
// (so a first document can be made) and says where Save writes it; the player
// starts an inactive one as before.
TEST_F(Document, WithoutADocumentTheEditorStartsANewProject)
{
    TempDir work(true);
    Run(true, 0);
    EXPECT_TRUE(gStart.active);
    const ImGuiWindow* menu = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->LastFrameActive, ImGui::GetFrameCount()) << "the editor draws its GUI";
    EXPECT_NE(gStart.printed.find("the project starts empty, and Save writes a new document, ./data/demo.json"),
              std::string::npos)
        << gStart.printed;
    EXPECT_TRUE(PlatformListFiles(work.Path(), "*").empty()) << "nothing is written before a save";

    const int frames = ImGui::GetFrameCount();
    Run(false, 0);
    EXPECT_FALSE(gStart.active);
    EXPECT_EQ(ImGui::GetFrameCount(), frames) << "the player draws no GUI";
    enExit();  // an inactive project has no autosave
    EXPECT_FALSE(std::filesystem::exists("data"));
}

// A folder where the document belongs is named as a folder in an error line,
// not as a document that is missing: the project starts empty, and the
// editor says where Save writes, or that it cannot.
TEST_F(Document, AFolderNamedLikeTheDocumentIsSaidToBeOne)
{
    const struct {
        const char* folder;
        bool editor;
        const char* line;
    } cases[] = {
        {"data/demo.json", true,
         "./data/demo.json is a folder, not a document: the project starts empty, and Save cannot write there until "
         "the folder is moved away"},
        {"demo.json", true,
         "demo.json is a folder, not a document: the project starts empty, and Save writes a new document, "
         "./data/demo.json"},
        {"data/demo.json", false, "./data/demo.json is a folder, not a document: the project starts empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << (c.editor ? " in the editor" : " in the player"));
        TempDir work(true);
        ASSERT_TRUE(std::filesystem::create_directories(c.folder));
        // The player has no log callback: its errors go to stderr.
        if (!c.editor) testing::internal::CaptureStderr();
        Run(c.editor, 0);
        const std::string printed = c.editor ? gStart.printed : testing::internal::GetCapturedStderr();
        const size_t at = printed.find(c.line);
        ASSERT_NE(at, std::string::npos) << printed;
        const size_t start = printed.rfind('\n', at);
        EXPECT_EQ(printed.compare(start == std::string::npos ? 0 : start + 1, 4, "*** "), 0) << printed;
        EXPECT_EQ(printed.find("neither in"), std::string::npos) << printed;
        EXPECT_EQ(gStart.active, c.editor);
        DeleteEngine();
    }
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

// Every press of a mode key switches, however short: a press and its release
// in one poll (a slow frame) included, and several presses in one poll switch
// in the order they came, so the last key pressed wins (two taps of one key
// switch to its mode twice). A held key switches once. A press is the next
// frame's to take: one the frame does not take (inactive) is no later frame's.
// A key the host sets up has no press left; one it sets down switches before
// the presses of that poll.
TEST_F(Frame, EveryPressOfAModeKeySwitchesOnceInTheOrderThePressesCame)
{
    BoxCapture boxes;
    constexpr int F2 = GLFW_KEY_F2, F3 = GLFW_KEY_F3, F4 = GLFW_KEY_F4;
    constexpr int press = GLFW_PRESS, release = GLFW_RELEASE, repeat = GLFW_REPEAT;
    constexpr int hostUp = -1, hostDown = -2;  // enWindowSetKey, not the window's events
    struct Poll {
        std::vector<std::pair<int, int>> events;  // key, action: what one poll brings
        bool active;                              // in the frame that follows
        int mode;                                 // after that frame
    };
    const struct Case {
        const char* what;
        int from;
        std::vector<Poll> polls;
    } cases[] = {
        {"F2 tapped in one poll", 0, {{{{F2, press}, {F2, release}}, true, 2}}},
        {"F3 tapped in one poll", 0, {{{{F3, press}, {F3, release}}, true, 1}}},
        {"F4 tapped in one poll", 2, {{{{F4, press}, {F4, release}}, true, 0}}},
        {"held through repeats, let go in the poll",
         0,
         {{{{F2, press}, {F2, repeat}, {F2, repeat}, {F2, release}}, true, 2}}},
        {"F4 then F2 tapped", 0, {{{{F4, press}, {F4, release}, {F2, press}, {F2, release}}, true, 2}}},
        {"F2 then F4 tapped", 2, {{{{F2, press}, {F2, release}, {F4, press}, {F4, release}}, true, 0}}},
        {"F2 and F4 held in one poll",
         2,
         {{{{F2, press}, {F4, press}}, true, 0}, {{{F2, release}, {F4, release}}, true, 0}}},
        {"F2 tapped twice", 0, {{{{F2, press}, {F2, release}, {F2, press}, {F2, release}}, true, 2}, {{}, true, 2}}},
        {"F2 held over frames, F4 tapped meanwhile",
         0,
         {{{{F2, press}}, true, 2},
          {{{F2, repeat}, {F4, press}, {F4, release}}, true, 0},
          {{{F2, repeat}}, true, 0},
          {{{F2, release}}, true, 0}}},
        {"a tap in an inactive frame", 0, {{{{F2, press}, {F2, release}}, false, 0}, {{}, true, 0}}},
        {"a tap the host sets up", 0, {{{{F3, press}, {F3, release}, {F3, hostUp}}, true, 0}}},
        {"set down by the host, then a tap", 0, {{{{F4, hostDown}, {F3, press}, {F3, release}}, true, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gEngine->guiMode = c.from;
        for (size_t i = 0; i < c.polls.size(); i++) {
            const Poll& poll = c.polls[i];
            for (const auto& [key, action] : poll.events) {
                if (action < 0) enWindowSetKey(key, action == hostDown);
                else WindowOnKey(nullptr, key, 0, action, 0);
            }
            gEngine->active = poll.active;
            enPostProcess();
            EXPECT_EQ(gEngine->guiMode, poll.mode) << "after poll " << i;
        }
        for (int key : {F2, F3, F4}) EXPECT_FALSE(enWindowGetKey(key));
    }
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
