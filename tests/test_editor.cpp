// The editor shell: the main menu and its status line, History, Config,
// About, GitLog, the Window menu, and every part's window reached through
// the menus.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <engine.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <imgui_internal.h>
#include <sys/stat.h>

#include "gui/guiconfig.h"
#include "gui/inifile.h"
#include "engine/editor.h"
#include "engine/engine.h"
#include "file/file.h"
#include "gl_fixture.h"
#include "imgui_fixture.h"
#include "log/log.h"
#include "log/strings.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "test_support.h"
#include "window/window.h"

// ---------------------------------------------------------------------------
// Pure pieces
// ---------------------------------------------------------------------------

TEST(EditorStatus, TimeOrderRowAndFrameRate)
{
    struct Case {
        int time, bpm, fps;
        const char* text;
    } cases[] = {
        {1000, 125, 60, "TIME:1000 0:8 FPS:60"},
        {8125, 120, 30, "TIME:8125 1:1 FPS:30"},
        {7999, 120, 60, "TIME:7999 0:63 FPS:60"},
        // Without a tempo there is no timeline: order 0, row 0, no division.
        {5000, 0, 60, "TIME:5000 0:0 FPS:60"},
        {5000, -1, 60, "TIME:5000 0:0 FPS:60"},
    };
    for (const Case& c : cases) {
        Sync sync;
        sync.time = c.time;
        sync.bpm = c.bpm;
        sync.fps = c.fps;
        EXPECT_EQ(StatusText(sync), c.text) << c.time << " " << c.bpm;
    }
}

TEST(EditorHistory, OnlyFullCopyNamesGiveAKey)
{
    struct Case {
        const char* name;
        const char* key;  // null: not a copy
    } cases[] = {
        {"demo_20190421153000.json", "2019.04.21 15:30:00"},
        {"demo_x.json", nullptr},
        {"demo_.json", nullptr},
        {"demo_2019042115300.json", nullptr},
        {"demo_201904211530000.json", nullptr},
        {"demo_2019042115300a.json", nullptr},
        {"demo_20190421153000.jsonx", nullptr},
        {"demo_20190421153000.txt_", nullptr},
        {"demo-autosave.json", nullptr},
        // The autosave's copies are labelled; a kept unreadable document is no copy to load.
        {"demo_autosave_20190421153000.json", "2019.04.21 15:30:00 autosave"},
        {"demo_autosave_2019042115300.json", nullptr},
        {"demo_autosave_2019042115300a.json", nullptr},
        {"demo_autosave20190421153000.json", nullptr},
        {"demo_unreadable_20190421153000.json", nullptr},
    };
    for (const Case& c : cases) {
        std::string key = "unchanged";
        EXPECT_EQ(HistoryKey(c.name, &key), c.key != nullptr) << c.name;
        EXPECT_EQ(key, c.key ? c.key : "unchanged") << c.name;
    }
}

TEST(EditorHistory, TheScanListsCopiesOldestFirstAndSkipsEverythingElse)
{
    TempDir dir;
    for (const char* name : {"demo_20190421153000.json", "demo_20190420080000.json", "demo_x.json", "notes.txt",
                             "demo_unreadable_20190421153000.json"})
        dir.Write(name, "{}");
    ASSERT_TRUE(PlatformCreateDirectory(dir.File("demo_20190101000000.json")));  // a folder, not a copy
    std::map<std::string, std::string> list = HistoryScan(dir.Path());
    ASSERT_EQ(list.size(), 2u);
    auto first = list.begin();
    EXPECT_EQ(first->first, "2019.04.20 08:00:00");
    EXPECT_EQ(first->second, dir.File("demo_20190420080000.json"));
    EXPECT_EQ(std::next(first)->first, "2019.04.21 15:30:00");
}

TEST(EditorAbout, TheStampIsUTCAndRollsOverTheDate)
{
    struct Case {
        std::time_t time;
        const char* text;
    } cases[] = {
        {0, "1970.01.01 00:00:00Z"},
        {1555860600, "2019.04.21 15:30:00Z"},
        {1555889400, "2019.04.21 23:30:00Z"},
        {1555896600, "2019.04.22 01:30:00Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTimeToText(c.time), c.text);
}

TEST(EditorGitLog, DaysAlternateBandsAndBadFilesGiveNothing)
{
    std::vector<GitLogEntry> entries =
        GitLogParse(R"([{"date":"2019-04-21 10:00","title":"c"},{"date":"2019-04-21 09:00","title":"b"},)"
                    R"({"date":"2019-04-20 18:00","title":"a"},{"date":"2019-04-19 08:00","title":"z"}])");
    ASSERT_EQ(entries.size(), 4u);
    const bool bands[] = {true, true, false, true};
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(entries[i].band, bands[i]) << i;
    EXPECT_EQ(entries[0].title, "c");
    EXPECT_EQ(entries[2].date, "2019-04-20 18:00");

    for (const char* bad : {"", "[", "{\"date\":\"x\"}", "[1,2"}) EXPECT_TRUE(GitLogParse(bad).empty()) << bad;
}

// ---------------------------------------------------------------------------
// The editor through its menus
// ---------------------------------------------------------------------------

namespace {

class Editor : public HeadlessGUI {
protected:
    void SetUp() override
    {
        HeadlessGUI::SetUp();
        Shell() = EditorShell();
        enFileClearPath();
        enFileAddPath((dir.Path() + "/").c_str());
        ASSERT_TRUE(enNew(1280, 720));
        gEngine->sync.bpm = 120;
        scene = [] { MainMenu(*gEngine); };
    }
    void TearDown() override
    {
        enFileClearPath();
        DeleteEngine();
        Shell() = EditorShell();
        HeadlessGUI::TearDown();
    }

    void Draw() { Frame(scene); }
    // A click, then the mouse away, so that nothing stays hovered.
    void Click(ImVec2 at, int button = 0)
    {
        HeadlessGUI::Click(at, button);
        HeadlessGUI::Hover(ImVec2(-1000, -1000));
    }
    // The mouse rests on a point for two frames (a submenu opens).
    void Hover(ImVec2 at)
    {
        HeadlessGUI::Hover(at);
        Draw();
    }

    // Opens a menu of the main menu bar by clicking its label.
    void OpenMenu(const char* label)
    {
        // Text is measured inside a frame, where the font is set.
        std::vector<float> widths;
        Frame([&widths] {
            MainMenu(*gEngine);
            for (const char* menu : kMenus) widths.push_back(ImGui::CalcTextSize(menu).x);
        });
        ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
        ASSERT_NE(bar, nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float spacing = style.ItemSpacing.x;
        // The bar's items start one spacing (at least the safe area) in.
        float x = bar->Pos.x + ImMax(spacing, style.DisplaySafeAreaPadding.x) + IM_FLOOR(spacing * 0.5f);
        for (size_t i = 0; i < std::size(kMenus); i++) {
            if (std::string(kMenus[i]) == label) {
                HeadlessGUI::Click(ImVec2(x + widths[i] * 0.5f, bar->Pos.y + bar->Size.y * 0.5f));
                ASSERT_GE(GImGui->OpenPopupStack.Size, 1) << label << " opened";
                return;
            }
            x += widths[i] + spacing * 2;
        }
        FAIL() << "no menu " << label;
    }
    static constexpr const char* kMenus[] = {"File", "Data", "View", "Tools", "Window", "Help"};
    // The open menu at depth (0: the bar's menu, 1: its submenu).
    static ImGuiWindow* Menu(int depth)
    {
        ImGuiContext& g = *GImGui;
        return depth < g.OpenPopupStack.Size ? g.OpenPopupStack[depth].Window : nullptr;
    }
    void ClickItem(int depth, int row)
    {
        ImGuiWindow* menu = Menu(depth);
        ASSERT_NE(menu, nullptr) << "menu " << depth << " is open";
        Click(LineCentre(menu, row));
    }
    void HoverItem(int depth, int row)
    {
        ImGuiWindow* menu = Menu(depth);
        ASSERT_NE(menu, nullptr) << "menu " << depth << " is open";
        Hover(LineCentre(menu, row));
    }
    // Menu, then item; with sub >= 0 the item is a submenu and sub its row.
    void Choose(const char* label, int row, int sub = -1)
    {
        OpenMenu(label);
        if (sub < 0) return ClickItem(0, row);
        HoverItem(0, row);
        ClickItem(1, sub);
    }
    // Between frames: whether a popup of that title is open.
    static bool PopupOpen(const char* title)
    {
        for (const ImGuiPopupData& popup : GImGui->OpenPopupStack)
            if (popup.Window && std::string(popup.Window->Name) == title) return true;
        return false;
    }
    static bool Shown(const char* title)
    {
        ImGuiWindow* window = ImGui::FindWindowByName(title);
        return window && window->Active;
    }
    // The close button in the title bar of a window or modal popup.
    static ImVec2 CloseButton(const char* title) { return CloseButtonOf(title); }

    TempDir dir{true};
};

}  // namespace

TEST_F(Editor, TheStatusLineShowsTheSyncsTimeAtTheRightOfTheBar)
{
    gEngine->sync.time = 8125;
    gEngine->sync.fps = 30;
    Draw();
    EXPECT_EQ(Shell().statusText, "TIME:8125 1:1 FPS:30");
    gEngine->sync.bpm = 0;
    Draw();
    EXPECT_EQ(Shell().statusText, "TIME:8125 0:0 FPS:30");
}

TEST_F(Editor, DataItemsToggleEachPartsWindow)
{
    // Parts in the engine's order: Inputs, Cameras, Parameters, RenderTargets, PostProcesses, Sync.
    struct Case {
        int row;
        GUIWindow* window;
        const char* title;
    } cases[] = {
        {0, &gEngine->inputs.window, "Inputs"},
        {1, &gEngine->cameras.window, "Cameras"},
        {3, &gEngine->renderTargets.window, "RenderTargets"},
        {5, &gEngine->sync.window, "Sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Choose("Data", c.row);
        EXPECT_TRUE(c.window->open);
        Draw();
        EXPECT_TRUE(Shown(c.title));
        Choose("Data", c.row);
        EXPECT_FALSE(c.window->open);
        Draw();
        EXPECT_FALSE(Shown(c.title));
    }
}

TEST_F(Editor, ViewItemsSwitchTheGUIMode)
{
    Choose("View", 0);
    EXPECT_EQ(gEngine->guiMode, 2);
    gEngine->guiMode = 0;
    Choose("View", 1);
    EXPECT_EQ(gEngine->guiMode, 1);
    gEngine->guiMode = 1;
    Choose("View", 2);
    EXPECT_EQ(gEngine->guiMode, 0);
}

TEST_F(Editor, ToolsOpenTheMeasurementAndDeployedTextureWindows)
{
    Measurements& measurements = gEngine->measurements;
    Choose("Tools", 0, 0);
    EXPECT_TRUE(measurements.cpuWindow.open);
    Choose("Tools", 0, 1);
    EXPECT_TRUE(measurements.gpuWindow.open);
    Choose("Tools", 1);
    EXPECT_TRUE(measurements.deployTextures->window.open);
    Draw();
    for (const char* title : {Measurements::kCPUTitle, Measurements::kGPUTitle, DeployTextures::kListTitle})
        EXPECT_TRUE(Shown(title)) << title;
    Choose("Tools", 0, 0);
    EXPECT_FALSE(measurements.cpuWindow.open);
}

TEST_F(Editor, AboutShowsTheBuiltInLogoAndTheDriversStrings)
{
    ASSERT_TRUE(EnsureGLContext());
    Shell().aboutOpen = true;
    Draw();
    Draw();
    ImGuiWindow* about = ImGui::FindWindowByName("About");
    ASSERT_NE(about, nullptr);
    EXPECT_FLOAT_EQ(about->Size.x, 360);
    EXPECT_FLOAT_EQ(about->Size.y, 390);
    // The logo is the one image drawn with a texture of its own.
    bool logo = false;
    for (const ImDrawCmd& command : about->DrawList->CmdBuffer)
        if (command.TextureId != ImGui::GetIO().Fonts->TexID && command.ElemCount > 0) logo = true;
    EXPECT_TRUE(logo);
    // The extension list has its own child region when the driver lists any.
    EXPECT_NE(WindowStartingWith("About/GL_EXTENSIONS"), nullptr);
}

TEST_F(Editor, HelpOpensAboutTheDemoWindowAndAGitLogOfTheWorkingFolder)
{
    Choose("Help", 0);
    EXPECT_TRUE(Shell().aboutOpen);
    Draw();
    EXPECT_TRUE(Shown("About"));
    // Escape closes the focused About window.
    ImGui::FocusWindow(ImGui::FindWindowByName("About"));
    ImGui::GetIO().KeysDown[256] = true;
    Draw();
    ImGui::GetIO().KeysDown[256] = false;
    EXPECT_FALSE(Shell().aboutOpen);

    Choose("Help", 2);
    EXPECT_TRUE(Shell().demoWindowOpen);
    Draw();
    EXPECT_TRUE(Shown("Dear ImGui Demo"));
    Click(CloseButton("Dear ImGui Demo"));
    EXPECT_FALSE(Shell().demoWindowOpen);

    dir.Write("log.gitjson", R"([{"date":"2019-04-21 10:00","title":"c"},{"date":"2019-04-21 09:00","title":"b"},)"
                             R"({"date":"2019-04-20 18:00","title":"a"}])");
    dir.Write("other.GITJSON", "not json");
    Choose("Help", 1, 0);
    EXPECT_TRUE(Shell().gitLogOpen);
    EXPECT_EQ(Shell().gitLogName, "log");
    Draw();
    EXPECT_TRUE(Shown("GitLog - log"));
    ASSERT_EQ(Shell().gitLogEntries.size(), 3u);
    EXPECT_FALSE(Shell().gitLogEntries[2].band);
    ImGuiWindow* list = WindowStartingWith("GitLog - log/gitloglist");
    for (const ImVec4& colour : {ImVec4(1, 1, 0, 1), ImVec4(0, 1, 0, 1), ImVec4(0.5f, 0.5f, 0.5f, 1)})
        EXPECT_FALSE(ColourRects(list, colour).empty()) << "numbers yellow, dates green then grey";
    // The other file loads nothing, and every opening reads the file again.
    Choose("Help", 1, 1);
    EXPECT_EQ(Shell().gitLogName, "other");
    Draw();
    EXPECT_TRUE(Shell().gitLogEntries.empty()) << "a window switched to another file reloads";
}

TEST_F(Editor, TheWindowMenuCentresAndClosesEachOpenWindowOnItsOwn)
{
    // Two windows under one title, one never drawn: each submenu acts on its own window.
    GUIWindow twin(false), never(false);
    Cameras& cameras = gEngine->cameras;
    cameras.window.open = true;
    twin.open = true;
    never.open = true;
    Frame([&twin] {
        MainMenu(*gEngine);
        twin.Draw("Cameras", 0, [] {});
    });
    std::vector<GUIWindow*> open;
    for (GUIWindow* window : GUIWindows())
        if (window->open) open.push_back(window);
    ASSERT_EQ(open.size(), 3u);

    // Close the twin.
    int row = int(std::find(open.begin(), open.end(), &twin) - open.begin());
    Choose("Window", row, 1);
    EXPECT_FALSE(twin.open);
    EXPECT_TRUE(cameras.window.open);
    EXPECT_TRUE(never.open);

    // Centre the window that has no place yet.
    open.erase(std::find(open.begin(), open.end(), &twin));
    row = int(std::find(open.begin(), open.end(), &never) - open.begin());
    Choose("Window", row, 0);
    ASSERT_TRUE(never.rect.has_value());
    EXPECT_FLOAT_EQ((*never.rect)[0], 640);
    EXPECT_FLOAT_EQ((*never.rect)[1], 360);
    EXPECT_TRUE(never.recenter);

    // Centre the list window: its own size decides where it goes.
    row = int(std::find(open.begin(), open.end(), &cameras.window) - open.begin());
    Choose("Window", row, 0);
    const std::array<float, 4> rect = *cameras.window.rect;
    EXPECT_FLOAT_EQ(rect[0], 640 - rect[2] * 0.5f);
    Draw();
    EXPECT_FLOAT_EQ(ImGui::FindWindowByName("Cameras")->Pos.x, 640 - rect[2] * 0.5f);

    // Close All, the last row.
    Choose("Window", 2);
    for (GUIWindow* window : GUIWindows()) EXPECT_FALSE(window->open);
}

TEST_F(Editor, HistoryReloadsAGoodCopyAndLeavesTheProjectForABadOne)
{
    LogCapture log;
    dir.Write("history/demo_20190421153000.json", R"({"Sync":{"sync":{"bpm":125}}})");
    dir.Write("history/demo_20190420080000.json", R"({"Sync":{"sync":{"bpm":99)");
    dir.Write("history/demo_x.json", R"({"Sync":{"sync":{"bpm":1}}})");
    gEngine->cameras.Get("kept");

    auto load = [&](int row) {
        gEngine->historyRequest = true;
        Draw();
        EXPECT_FALSE(gEngine->historyRequest);
        Draw();  // an auto-sized popup shows from its second frame
        ImGuiWindow* list = WindowStartingWith("History/HistoryList");
        ASSERT_NE(list, nullptr);
        Click(LineCentre(list, row, 25 + 16));
        ASSERT_EQ(Shell().historyList.size(), 2u) << "the misnamed copy is not listed";
        std::vector<ImRect> buttons =
            ColourRects(ImGui::FindWindowByName("History"), ImGui::GetStyle().Colors[ImGuiCol_Button]);
        ASSERT_EQ(buttons.size(), 1u) << "Load shows once a copy is chosen";
        Click(buttons[0].GetCenter());
        EXPECT_FALSE(PopupOpen("History"));
    };

    // The truncated copy is listed first (oldest); loading it changes nothing.
    load(0);
    EXPECT_EQ(gEngine->sync.bpm, 120);
    EXPECT_EQ(gEngine->cameras.cameras.count("kept"), 1u);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("demo_20190420080000.json could not be read"));

    load(1);
    EXPECT_EQ(gEngine->sync.bpm, 125);
    EXPECT_EQ(gEngine->cameras.cameras.count("kept"), 0u) << "the parts were cleared";
    EXPECT_EQ(gEngine->cameras.Selected(), nullptr);
}

// A copy is read whole as the document is: one with text after its object
// leaves the project as it is, with the place; a byte-order mark is skipped.
TEST_F(Editor, HistoryReadsACopyWhole)
{
    const struct {
        const char* what;
        std::string text;
        bool loaded;
        const char* line;  // the error line, null for none
    } cases[] = {
        {"a stray brace after it", "{\"Sync\":{\"sync\":{\"bpm\":125}}}\n}\n", false,
         "demo_20190421153000.json could not be read: not a JSON object at line 2, column 1: text after the closing "
         "brace of the document (32 bytes); the project is unchanged"},
        {"a byte-order mark", "\xEF\xBB\xBF{\"Sync\":{\"sync\":{\"bpm\":125}}}", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gEngine->sync.bpm = 120;
        dir.Write("history/demo_20190421153000.json", c.text);
        LogCapture log;
        EXPECT_EQ(HistoryLoad(*gEngine, dir.File("history/demo_20190421153000.json")), c.loaded);
        EXPECT_EQ(gEngine->sync.bpm, c.loaded ? 125 : 120);
        EXPECT_EQ(log.Errors(), c.line ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? "" : log.Lines().back());
        }
    }
}

TEST_F(Editor, ALongHistoryListsEveryCopyAndSelectsTheRowClicked)
{
    for (int i = 0; i < 300; i++) dir.Write(StringFormat("history/demo_2019042115%04d.json", i), "{}");
    gEngine->historyRequest = true;
    Draw();
    Draw();
    ASSERT_EQ(Shell().historyList.size(), 300u);
    ImGuiWindow* list = WindowStartingWith("History/HistoryList");
    ASSERT_NE(list, nullptr);
    Click(LineCentre(list, 3, 25 + 16));
    EXPECT_EQ(Shell().historySelected, "2019.04.21 15:00:03");
    // Scrolled to the end, the last row is where a full list would put it.
    ImGui::SetScrollY(list, list->ScrollMax.y);
    Draw();
    Draw();
    const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    const float last = list->DC.CursorStartPos.y + line * 299 + ImGui::GetFontSize() * 0.5f;
    Click(ImVec2(list->DC.CursorStartPos.x + 25 + 16, last));
    EXPECT_EQ(Shell().historySelected, "2019.04.21 15:02:99");
}

TEST_F(Editor, HistoryWithoutASearchPathShowsThePreviousList)
{
    dir.Write("history/demo_20190421153000.json", "{}");
    gEngine->historyRequest = true;
    Draw();
    Draw();
    ASSERT_EQ(Shell().historyList.size(), 1u);
    Click(CloseButton("History"));
    EXPECT_FALSE(PopupOpen("History"));

    enFileClearPath();
    dir.Write("history/demo_20190422153000.json", "{}");
    Choose("File", 1);
    Draw();
    EXPECT_TRUE(PopupOpen("History"));
    EXPECT_EQ(Shell().historyList.size(), 1u);
}

namespace {

int DocumentBpm(const std::string& text)
{
    return int(Parse(text).get<jsonxx::Object>("Sync").get<jsonxx::Object>("sync").get<jsonxx::Number>("bpm"));
}

// 2019.04.21 at that local hour.
time_t LocalTime(int hour)
{
    struct tm when = {};
    when.tm_year = 2019 - 1900;
    when.tm_mon = 3;
    when.tm_mday = 21;
    when.tm_hour = hour;
    when.tm_isdst = -1;
    return mktime(&when);
}

// Sets a file's last write time, ms after a time.
void SetWriteTime(const std::string& path, time_t when, long ms = 0)
{
    const long long total = (long long)when * 1000 + ms;
    const long long seconds = total >= 0 ? total / 1000 : -((-total + 999) / 1000);
    const struct timespec time = {time_t(seconds), long(total - seconds * 1000) * 1000000};
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace

// A demo.json with a typo (a missing comma) starts an empty project; File >
// Save keeps the user's file whole in the history folder and says where, and
// only then writes over it. It is kept once: a later save and the autosave
// write over the engine's own document.
TEST_F(Editor, FileSaveKeepsADocumentThatDidNotParseBeforeWritingOverIt)
{
    const std::string typed = "{\"Sync\": {\"sync\": {\"bpm\": 125\n    \"orderRow\": true}}}\n";
    dir.Write("data/demo.json", typed);
    enFileClearPath();
    enFileAddPath("./data/");
    LogCapture log;
    ASSERT_TRUE(gEngine->Open("demo.json"));  // as the editor starts
    EXPECT_TRUE(log.Contains("./data/demo.json could not be read: not a JSON object at line 2, column 5"));
    EXPECT_TRUE(gEngine->active);
    gEngine->sync.bpm = 140;  // the session's work

    Choose("File", 0);
    EXPECT_EQ(DocumentBpm(dir.Read("data/demo.json")), 140);
    const std::vector<std::string> kept = PlatformListFiles(dir.File("data/history"), "demo_unreadable_*.json");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(dir.Read("data/history/" + kept[0]), typed);
    EXPECT_TRUE(log.Contains("./data/demo.json, which could not be read, is kept whole as ./data/history/" + kept[0]));
    EXPECT_EQ(PlatformListFiles(dir.File("data/history"), "demo_2*.json").size(), 1u);

    log.Clear();
    gEngine->sync.bpm = 150;
    Choose("File", 0);
    enExit();
    EXPECT_EQ(DocumentBpm(dir.Read("data/demo.json")), 150);
    EXPECT_EQ(DocumentBpm(dir.Read("data/demo-autosave.json")), 150);
    EXPECT_EQ(PlatformListFiles(dir.File("data/history"), "demo_unreadable_*.json"), kept);
    EXPECT_EQ(dir.Read("data/history/" + kept[0]), typed);
    EXPECT_FALSE(log.Contains("kept whole"));
    EXPECT_EQ(log.Errors(), 0);
}

// The sample's document with one stray brace after the first member of
// Cameras, which would end the document there: the start fails at the text
// after it, with its line and column, and loads nothing; File > Save keeps
// the user's 77 KB whole in the history folder before writing over them, once.
TEST_F(Editor, FileSaveKeepsTheSampleWithAStrayBraceWhole)
{
    std::string sample;
    {
        File file;
        ASSERT_TRUE(file.LoadFromOS(ENGINE_SAMPLE_DATA "/demo.json", true));
        sample.assign(file.data, file.size);
    }
    const std::string first = "\t\"Cameras\": {\n\t\t\"gui\": {\n\t\t\t\"open\": 0 \n\t\t}";
    ASSERT_EQ(sample.find(first), 2u) << "Cameras is the first part, its window state its first member";
    std::string broken = sample;
    broken.insert(2 + first.size(), "}");
    // Read so, the top-level object would end where Cameras does.
    const size_t camerasEnd = sample.find("\n\t},");
    ASSERT_NE(camerasEnd, std::string::npos);
    const int line = 2 + int(std::count(sample.begin(), sample.begin() + long(camerasEnd), '\n'));
    dir.Write("data/demo.json", broken);
    enFileClearPath();
    enFileAddPath("./data/");
    LogCapture log;
    ASSERT_TRUE(gEngine->Open("demo.json"));
    EXPECT_TRUE(log.Contains(StringFormat("./data/demo.json could not be read: not a JSON object at line %d, column 3: "
                                          "text after the closing brace of the document (%zu bytes); the project is "
                                          "unchanged",
                                          line, broken.size())))
        << (log.Lines().empty() ? "" : log.Lines()[0]);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(gEngine->postProcesses.graphs.empty());
    EXPECT_TRUE(gEngine->unknownParts.empty()) << "nothing of Cameras became a part of its own";

    gEngine->sync.bpm = 140;
    Choose("File", 0);
    EXPECT_EQ(DocumentBpm(dir.Read("data/demo.json")), 140);
    const std::vector<std::string> kept = PlatformListFiles(dir.File("data/history"), "demo_unreadable_*.json");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(dir.Read("data/history/" + kept[0]), broken);
    Choose("File", 0);
    EXPECT_EQ(PlatformListFiles(dir.File("data/history"), "demo_unreadable_*.json"), kept);
    EXPECT_EQ(dir.Read("data/history/" + kept[0]), broken);
}

// A project whose saves differ where the frame sets values: a parameter bound
// to a host input, a keyed one and a plain one, and the music timeline.
static std::string WorkDocument(int time, int timelineTime, double bound, double keyed, double plain = 0.5,
                                const char* input = "pointer", int keyValue = 1)
{
    return StringFormat(R"({"Inputs": {"values": ["pointer"]}, "Parameters": {"map": [)"
                        R"({"name": "offset", "type": 6, "size": 2, "values": [%g, 0], "input": "%s"},)"
                        R"({"name": "fade", "type": 0, "size": 1, "values": [%g], "input": "",)"
                        R"( "animation": {"keys": [{"time": 0, "value": [0]}, {"time": 10000, "value": [%d]}]}},)"
                        R"({"name": "glow", "type": 0, "size": 1, "values": [%g], "input": ""}]},)"
                        R"("Sync": {"sync": {"bpm": 90, "saveTime": false, "time": %d}}, "time": %d})",
                        bound, input, keyed, keyValue, plain, timelineTime, time);
}

// At the start the editor names an autosave beside the document that is newer
// than it and holds other work than it, with the History entry that loads it;
// an older one or one of the same work is not named. The playing position,
// the values the frame sets (from a host input, from keys) and view state are
// no work; a member of the same name outside view state is.
TEST_F(Editor, ANewerAutosaveOfOtherWorkIsNamedWithItsHistoryEntry)
{
    const std::string document = WorkDocument(0, 0, 0.25, 0.5);
    const std::string other = WorkDocument(0, 0, 0.25, 0.5, 0.75);
    const std::string typo = R"({"Sync": {"sync": {"bpm": 90}} "time": 0})";
    const std::string strayBrace = document + "}";
    const std::string moved = WorkDocument(5000, 0, 0.25, 0.5);
    const std::string played = WorkDocument(0, 5000, 0.25, 0.5);
    const std::string pointed = WorkDocument(0, 0, 0.875, 0.5);
    const std::string faded = WorkDocument(0, 0, 0.25, 0.125);
    const std::string all = WorkDocument(5000, 5000, 0.875, 0.125);
    const std::string unbound = WorkDocument(0, 0, 0.25, 0.5, 0.5, "");
    const std::string rekeyed = WorkDocument(0, 0, 0.25, 0.5, 0.5, "pointer", 2);
    const std::string tempo = R"({"Sync": {"sync": {"bpm": 133}}, "time": 0})";
    struct Case {
        const char* what;
        const std::string* document;  // null: none
        const std::string* autosave;
        int olderMs;  // how much older the document is
        bool named;
    } cases[] = {
        {"the autosave is older", &document, &other, -60000, false},
        {"as old as the document", &document, &other, 0, false},
        {"newer, the same text", &document, &document, 60000, false},
        {"newer, only the time of the save differs", &document, &moved, 60000, false},
        {"newer, only the timeline's time differs", &document, &played, 60000, false},
        {"newer, only an input's values differ", &document, &pointed, 60000, false},
        {"newer, only a keyed parameter's values differ", &document, &faded, 60000, false},
        {"newer, all of these differ", &document, &all, 60000, false},
        {"newer, a plain parameter's value differs", &document, &other, 60000, true},
        {"newer, within the same second", &document, &other, 400, true},
        {"newer, a parameter unbound", &document, &unbound, 60000, true},
        {"newer, a key's value differs", &document, &rekeyed, 60000, true},
        {"newer, another part", &document, &tempo, 60000, true},
        {"newer than a document that does not parse", &typo, &document, 60000, true},
        {"newer than a document with a stray brace after it", &strayBrace, &document, 60000, true},
        {"no document", nullptr, &other, 0, true},
    };
    // A document with view state of every kind: where windows are and
    // whether they are open, the parameter sets' filters and keyframe views
    // (the top set's, a camera's, a layer's), a graph's scroll, zoom and
    // selected node, the selected graph and camera. Each row changes one
    // member of it (from -> to) in the autosave.
    const std::string view =
        R"({"Cameras": {"gui": {"open": 0}, "select": "main", "map": [)"
        R"({"name": "main", "scale": 0.5, "filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1,)"
        R"( "gui": {"open": 0}}, {"name": "top"}]},)"
        R"("Parameters": {"filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1, "gui": {"open": 0},)"
        R"( "map": [{"name": "glow", "type": 0, "size": 1, "values": [0.5], "input": ""}]},)"
        R"("PostProcesses": {"select": "intro", "gui": {"open": 1, "data": [10, 20, 300, 200]},)"
        R"( "map": [{"name": "intro", "scale": 1, "scrollx": 0, "scrolly": 0, "select": -1,)"
        R"( "gui": {"open": 0}, "connects": [], "layers": [{"type": "Dummy", "px": 10, "py": 20,)"
        R"( "filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1, "gui": {"open": 0}}]},)"
        R"( {"name": "outro", "layers": []}]}, "guiCPU": {"open": 0}, "time": 0})";
    const struct ViewCase {
        const char* what;
        const char* from;
        const char* to;
        bool named;
    } viewCases[] = {
        {"a window moved", "\"data\": [10, 20, 300, 200]", "\"data\": [50, 60, 300, 200]", false},
        {"a window opened", "\"guiCPU\": {\"open\": 0}", "\"guiCPU\": {\"open\": 1}", false},
        {"a window's place where there was none", "\"Cameras\": {\"gui\": {\"open\": 0}",
         "\"Cameras\": {\"gui\": {\"open\": 1, \"data\": [1, 2, 3, 4]}", false},
        {"a window's state left out", "\"guiCPU\": {\"open\": 0}, ", "", false},
        {"the graph scrolled", "\"scrollx\": 0, \"scrolly\": 0", "\"scrollx\": 120, \"scrolly\": -80", false},
        {"the graph zoomed", "\"scale\": 1,", "\"scale\": 0.5,", false},
        {"a node selected", "\"select\": -1", "\"select\": 0", false},
        {"another graph selected", "\"select\": \"intro\"", "\"select\": \"outro\"", false},
        {"no graph selected", "\"select\": \"intro\", ", "", false},
        {"another camera selected", "\"select\": \"main\"", "\"select\": \"top\"", false},
        {"the parameters' filter", "\"Parameters\": {\"filter\": \"\"", "\"Parameters\": {\"filter\": \"gl\"", false},
        {"the parameters' keyframe view",
         "\"filter\": \"\", \"keyFramerFrom\": 0, \"keyFramerWidth\": -1, \"gui\": {\"open\": 0},",
         "\"filter\": \"\", \"keyFramerFrom\": 500, \"keyFramerWidth\": 9000, \"gui\": {\"open\": 0},", false},
        {"a camera's filter and keyframe view",
         "\"scale\": 0.5, \"filter\": \"\", \"keyFramerFrom\": 0, \"keyFramerWidth\": -1",
         "\"scale\": 0.5, \"filter\": \"e\", \"keyFramerFrom\": 10, \"keyFramerWidth\": 300000", false},
        {"a layer's filter and keyframe view",
         "\"py\": 20, \"filter\": \"\", \"keyFramerFrom\": 0, \"keyFramerWidth\": -1",
         "\"py\": 20, \"filter\": \"a\", \"keyFramerFrom\": 10, \"keyFramerWidth\": 300000", false},
        {"a camera's scale", "\"scale\": 0.5", "\"scale\": 2", true},
        {"a node moved", "\"px\": 10", "\"px\": 50", true},
        {"a layer turned off", "\"type\": \"Dummy\", ", "\"type\": \"Dummy\", \"enable\": false, ", true},
        {"a parameter's value", "\"values\": [0.5]", "\"values\": [0.75]", true},
        {"a part named like view state", "\"guiCPU\"", "\"filter\": {\"x\": 1}, \"guiCPU\"", true},
    };
    std::deque<std::string> viewDocuments;
    std::vector<Case> rows(std::begin(cases), std::end(cases));
    for (const ViewCase& c : viewCases) {
        std::string changed = view;
        const size_t at = changed.find(c.from);
        EXPECT_NE(at, std::string::npos) << c.what;
        EXPECT_EQ(changed.find(c.from, at + 1), std::string::npos) << c.what << ": one place";
        if (at != std::string::npos) changed.replace(at, strlen(c.from), c.to);
        viewDocuments.push_back(changed);
        rows.push_back({c.what, &view, &viewDocuments.back(), 60000, c.named});
    }
    const time_t saved = LocalTime(17);
    const std::string key = "2019.04.21 17:00:00 autosave";
    for (const Case& c : rows) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.File("demo.json"));
        dir.Write("demo-autosave.json", *c.autosave);
        SetWriteTime(dir.File("demo-autosave.json"), saved, 500);
        if (c.document) {
            dir.Write("demo.json", *c.document);
            SetWriteTime(dir.File("demo.json"), saved, 500 - c.olderMs);
        }
        ASSERT_TRUE(enNew(1280, 720));
        EXPECT_EQ(gEngine->Open("demo.json"), c.document != nullptr);

        LogCapture log;
        HistoryOfferAutosave(*gEngine);
        const std::string line =
            c.document ? "demo-autosave.json is newer than demo.json and holds other work: File > History loads it (\"" +
                             key + "\")"
                       : dir.File("demo-autosave.json") +
                             " is there, but no document was read beside it: File > History loads it (\"" + key +
                             "\")";
        EXPECT_EQ(log.Contains(line), c.named) << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_EQ(log.Lines().size(), c.named ? 1u : 0u);
        if (c.named) {
            EXPECT_EQ(HistoryList(*gEngine).count(key), 1u) << "History lists the entry the line names";
        }
    }
}

// File > Save, then an exit with no edit between: the next start names no
// autosave, however far the music played and the host's inputs moved after
// the save, and whatever was done to the view. One edit after the save, and
// the next start names it.
TEST_F(Editor, AnAutosaveIsNamedAtTheNextStartOnlyAfterAnEdit)
{
    const struct {
        const char* what;
        std::function<void()> edit;  // after the save, before the exit
        bool named;
    } cases[] = {
        {"no edit", [] {}, false},
        {"a window opened and moved",
         [] {
             gEngine->parameters.window.open = true;
             gEngine->parameters.window.rect = std::array<float, 4>{40, 50, 600, 300};
         },
         false},
        {"a filter typed", [] { gEngine->parameters.filter = "gl"; }, false},
        {"the keyframe view zoomed",
         [] {
             gEngine->parameters.keyFramer->viewFrom = 500;
             gEngine->parameters.keyFramer->viewWidth = 2000;
         },
         false},
        {"a plain value", [] { *enOutput("glow") = 0.75f; }, true},
        {"a parameter unbound", [] { gEngine->parameters.records.at("offset")->Unbind(); }, true},
        {"a key added", [] { gEngine->parameters.records.at("fade")->ToggleKey(); }, true},
        {"the tempo", [] { gEngine->sync.bpm = 133; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.File("demo-autosave.json"));
        dir.Write("demo.json", WorkDocument(0, 0, 0, 0));
        // A session: the music plays and the host moves the pointer, around
        // a File > Save.
        auto play = [](int time, float x) {
            gEngine->sync.time = time;
            enInput2("pointer", x, 1 - x);
            gEngine->parameters.CalcAnimations();
        };
        ASSERT_TRUE(enNew(1280, 720));
        ASSERT_TRUE(gEngine->Open("demo.json"));
        play(2500, 0.25f);
        Choose("File", 0);
        play(7500, 0.875f);
        c.edit();
        play(8000, 0.5f);
        enExit();
        // The next start comes later than the save (file times are coarse).
        struct stat document;
        ASSERT_EQ(stat(dir.File("demo.json").c_str(), &document), 0);
        SetWriteTime(dir.File("demo-autosave.json"), document.st_mtime + 1);

        ASSERT_TRUE(enNew(1280, 720));
        ASSERT_TRUE(gEngine->Open("demo.json"));
        LogCapture log;
        HistoryOfferAutosave(*gEngine);
        EXPECT_EQ(log.Contains("demo-autosave.json is newer than demo.json and holds other work"), c.named)
            << (log.Lines().empty() ? "" : log.Lines()[0]);
    }
}

// The History window labels the autosave's copies and lists the autosave
// itself (once, when a copy of the same second is there), which loads as a
// copy does; the next save still writes the document.
TEST_F(Editor, HistoryLabelsAutosavesAndLoadsTheAutosaveItself)
{
    dir.Write("history/demo_20190421153000.json", R"({"Sync": {"sync": {"bpm": 100}}})");
    dir.Write("history/demo_autosave_20190421160000.json", R"({"Sync": {"sync": {"bpm": 110}}})");
    dir.Write("demo-autosave.json", R"({"Sync": {"sync": {"bpm": 120}}})");
    SetWriteTime(dir.File("demo-autosave.json"), LocalTime(17));

    gEngine->historyRequest = true;
    Draw();
    Draw();
    std::vector<std::string> keys;
    for (const auto& entry : Shell().historyList) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"2019.04.21 15:30:00", "2019.04.21 16:00:00 autosave",
                                              "2019.04.21 17:00:00 autosave"}));
    ImGuiWindow* list = WindowStartingWith("History/HistoryList");
    ASSERT_NE(list, nullptr);
    // Each label is shown whole: a glyph for each of its letters, the last
    // one uncut and inside what the list shows.
    const std::vector<ImRect> glyphs = ColourRects(list, ImGui::GetStyle().Colors[ImGuiCol_Text]);
    const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    for (size_t row = 0; row < keys.size(); row++) {
        SCOPED_TRACE(keys[row]);
        const float top = list->DC.CursorStartPos.y + line * float(row);
        std::vector<ImRect> shown;
        for (const ImRect& glyph : glyphs)
            if (glyph.Min.y >= top && glyph.Max.y <= top + line) shown.push_back(glyph);
        ASSERT_EQ(shown.size(),
                  size_t(std::count_if(keys[row].begin(), keys[row].end(), [](char c) { return c != ' '; })));
        const ImFontGlyph* last = ImGui::GetFont()->FindGlyph(keys[row].back());
        EXPECT_FLOAT_EQ(shown.back().GetWidth(), last->X1 - last->X0);
        EXPECT_LE(shown.back().Max.x, list->InnerClipRect.Max.x);
    }
    Click(LineCentre(list, 2, 25 + 16));
    EXPECT_EQ(Shell().historySelected, "2019.04.21 17:00:00 autosave");
    std::vector<ImRect> buttons =
        ColourRects(ImGui::FindWindowByName("History"), ImGui::GetStyle().Colors[ImGuiCol_Button]);
    ASSERT_EQ(buttons.size(), 1u);
    Click(buttons[0].GetCenter());
    EXPECT_EQ(gEngine->sync.bpm, 120);
    ASSERT_TRUE(gEngine->Save(""));
    EXPECT_EQ(DocumentBpm(dir.Read("demo.json")), 120);
    EXPECT_EQ(DocumentBpm(dir.Read("demo-autosave.json")), 120) << "the autosave itself is unchanged";

    // A copy of the same second stands for the file.
    dir.Write("history/demo_autosave_20190421170000.json", R"({"Sync": {"sync": {"bpm": 120}}})");
    std::map<std::string, std::string> listed = HistoryList(*gEngine);
    ASSERT_EQ(listed.count("2019.04.21 17:00:00 autosave"), 1u);
    EXPECT_EQ(listed["2019.04.21 17:00:00 autosave"], dir.File("history/demo_autosave_20190421170000.json"));
}

TEST_F(Editor, ConfigOffersDefaultsForMissingKeysAndClosingWritesTheFile)
{
    BoxCapture boxes;
    dir.Write("config.ini", "width=800\nvsync=0\nenable=1\n");
    Choose("File", 2);
    Draw();
    ASSERT_TRUE(PopupOpen("Config"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "kvp.list.size() != order.size()");

    // Twelve frames in row order: enable, width, height, fullscreen, hz, ...
    std::vector<ImRect> frames =
        ColourRects(ImGui::FindWindowByName("Config"), ImGui::GetStyle().Colors[ImGuiCol_FrameBg]);
    ASSERT_EQ(frames.size(), 12u);
    Click(frames[0].GetCenter());                                 // enable off
    Click(ImVec2(frames[1].Min.x + 1, frames[1].GetCenter().y));  // width to its minimum
    Click(frames[3].GetCenter());                                 // fullscreen on
    Click(CloseButton("Config"));
    EXPECT_FALSE(PopupOpen("Config"));
    EXPECT_EQ(dir.Read("config.ini"),
              "center=1\ndev=0\nenable=0\nfullscreen=1\nheight=720\nhz=60\nmusic=0\nrender=1\nvsync=0\nwidth=16\n"
              "x=0\ny=0\n");
    EXPECT_TRUE(Shell().configIni.list.empty());

    // A second opening reads twelve keys: no box, and once per run anyway.
    boxes.Clear();
    Choose("File", 2);
    Click(CloseButton("Config"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// No file yet is the first use, not a failure: the defaults without an error line.
TEST_F(Editor, ConfigWithoutAFileWritesTheDefaults)
{
    LogCapture log;
    gEngine->configRequest = true;
    Draw();
    Draw();
    EXPECT_EQ(log.Errors(), 0);
    Click(CloseButton("Config"));
    IniFile written;
    ASSERT_TRUE(written.Read("config.ini"));
    EXPECT_EQ(written.list, ConfigDefaults().list);
}

TEST_F(Editor, FileExitAsksTheWindowToClose)
{
    ASSERT_TRUE(EnsureGLContext());
    ASSERT_FALSE(enWindowShouldClose());
    Choose("File", 3);
    EXPECT_TRUE(enWindowShouldClose());
    glfwSetWindowShouldClose(gWindow, GLFW_FALSE);
}

TEST_F(Editor, TheCameraViewNamesTheSelectedCameraOnARedBar)
{
    Cameras& cameras = gEngine->cameras;
    Frame([&cameras] { cameras.View(); });
    EXPECT_EQ(ImGui::FindWindowByName("##MainMenuBar"), nullptr) << "no camera, no bar";
    cameras.Get("a");
    cameras.Get("b");
    cameras.selected = cameras.cameras.find("a");
    enWindowSetKey(265, true);  // up: the next camera
    Frame([&cameras] { cameras.View(); });
    EXPECT_EQ(cameras.Selected()->name, "b");
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Active);
    EXPECT_FALSE(ColourRects(bar, ImVec4(1, 0, 0, 1)).empty());
}

TEST_F(Editor, DeployPIRunsTheScriptOfTheWorkingFolderAndWaitsForIt)
{
    LogCapture log;
    // Tools: Measurements, DeployTextures, a separator, then Executes.
    const float separator = ImGui::GetStyle().ItemSpacing.y;
    auto deploy = [&] {
        OpenMenu("Tools");
        const ImVec2 executes = LineCentre(Menu(0), 2);
        Hover(ImVec2(executes.x, executes.y + separator));
        ClickItem(1, 0);
    };
    deploy();
    EXPECT_TRUE(log.Contains("./s.sh could not be run"));

    dir.Write("s.sh", "sleep 0.2\necho ran > ran.txt\nexit 3\n");
    log.Clear();
    deploy();
    EXPECT_EQ(dir.Read("ran.txt"), "ran\n") << "finished before the menu returned";
    EXPECT_EQ(log.Errors(), 0) << "the script's status is not an error";
}

TEST_F(Editor, EveryWindowOpenForManyFramesLogsNoError)
{
    LogCapture log;
    gEngine->cameras.Get("a")->window.open = true;
    for (Data* part : gEngine->parts) part->window.open = true;
    gEngine->measurements.cpuWindow.open = true;
    gEngine->measurements.gpuWindow.open = true;
    gEngine->measurements.deployTextures->window.open = true;
    Shell().aboutOpen = true;
    Shell().demoWindowOpen = true;
    Shell().gitLogOpen = true;
    Shell().gitLogName = "missing";
    for (int i = 0; i < 300; i++) Draw();
    for (const char* title :
         {"Inputs", "Cameras", "RenderTargets", "Sync", "a", "About", "GitLog - missing", "Dear ImGui Demo",
          Measurements::kCPUTitle, Measurements::kGPUTitle, DeployTextures::kListTitle})
        EXPECT_TRUE(Shown(title)) << title;
    EXPECT_EQ(log.Errors(), 0);
}

// ---------------------------------------------------------------------------
// Each part's window, opened from the menus
// ---------------------------------------------------------------------------

namespace {

class PartWindows : public Editor {
protected:
    void SetUp() override
    {
        Editor::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = 257;
        io.KeyMap[ImGuiKey_A] = 'A';
    }

    std::vector<ImRect> Rects(const char* window, ImGuiCol colour)
    {
        return ColourRects(WindowStartingWith(window), ImGui::GetStyle().Colors[colour]);
    }
    void Key(int key, bool ctrl = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[key] = true;
        Draw();
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
        Draw();
    }
    // Replaces a text field's text: click into it, select all, type.
    void Type(const ImRect& field, const char* text)
    {
        Click(ImVec2(field.Min.x + 4, field.GetCenter().y));
        Key('A', true);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        Draw();
    }
    static bool Drew(const char* window, const ImVec4& colour)
    {
        return !ColourRects(WindowStartingWith(window), colour).empty();
    }
};

const ImVec4 kRed(1, 0, 0, 1);

}  // namespace

TEST_F(PartWindows, SyncAddsPartsUnderTheProposedNameShowsWhyNotAndDeletesWhenAsked)
{
    Sync& sync = gEngine->sync;
    Choose("Data", 5);
    Draw();
    std::vector<ImRect> add = Rects("Sync/consts", ImGuiCol_Button);
    ASSERT_EQ(add.size(), 1u);

    auto addPart = [&](bool fillIn) {
        Click(add[0].GetCenter());
        Draw();
        ASSERT_TRUE(PopupOpen("Add part"));
        if (fillIn) {
            // name, begin order and row, end order and row, then the colour's fields
            std::vector<ImRect> fields = Rects("Add part", ImGuiCol_FrameBg);
            ASSERT_GE(fields.size(), 5u);
            for (int i = 1; i <= 4; i++) Type(fields[size_t(i)], i == 3 ? "2" : "0");
        }
        std::vector<ImRect> save = Rects("Add part", ImGuiCol_Button);
        ASSERT_EQ(save.size(), 1u);
        Click(save[0].GetCenter());
    };

    // The form starts with begin -1: the message says why, in red, and the
    // popup stays.
    addPart(false);
    EXPECT_TRUE(sync.parts.empty());
    EXPECT_TRUE(PopupOpen("Add part"));
    EXPECT_TRUE(Drew("Add part", kRed));
    Click(CloseButton("Add part"));
    EXPECT_FALSE(PopupOpen("Add part"));

    addPart(true);
    EXPECT_FALSE(PopupOpen("Add part"));
    ASSERT_EQ(sync.parts.count("part01"), 1u);
    EXPECT_EQ(sync.parts.at("part01").endOrder, 2);
    addPart(true);
    EXPECT_EQ(sync.parts.count("part02"), 1u) << "the next proposal counts the parts";

    // "del" asks first: one click, or the question's close button, keeps
    // the part; its Delete removes it, from the document too.
    Draw();
    std::vector<ImRect> del = Rects("Sync/parts", ImGuiCol_Button);
    ASSERT_EQ(del.size(), 2u);
    Click(del[0].GetCenter());
    Draw();
    EXPECT_TRUE(PopupOpen("Delete?"));
    EXPECT_EQ(sync.deletion.question, "Delete part \"part01\"?");
    EXPECT_EQ(sync.parts.size(), 2u) << "one click";
    Click(CloseButton("Delete?"));
    EXPECT_FALSE(PopupOpen("Delete?"));
    EXPECT_EQ(sync.parts.size(), 2u);
    Click(del[0].GetCenter());
    Draw();
    std::vector<ImRect> confirm = ColourRects(ImGui::FindWindowByName("Delete?"), ImVec4(0.25f, 0, 0, 1));
    ASSERT_EQ(confirm.size(), 1u);
    Click(confirm[0].GetCenter());
    EXPECT_FALSE(PopupOpen("Delete?"));
    EXPECT_EQ(sync.parts.size(), 1u);
    EXPECT_EQ(sync.parts.count("part01"), 0u);
    jsonxx::Object saved;
    sync.Save(saved);
    Sync read;
    read.Load(saved);
    EXPECT_EQ(read.parts.size(), 1u);
    EXPECT_EQ(read.parts.count("part02"), 1u);
}

TEST_F(PartWindows, InputsShowWhetherEachIsUsedAndClearTheUnused)
{
    Inputs& inputs = gEngine->inputs;
    inputs.Load(Parse(R"({"values": ["loaded", "set"]})"));
    enInput2("set", 0.25f, 2);
    Choose("Data", 0);
    Draw();
    const ImVec4 used(0.5f, 1, 0.5f, 1), unused(1, 0.5f, 0.5f, 1);
    EXPECT_TRUE(Drew("Inputs", used));
    EXPECT_TRUE(Drew("Inputs", unused));

    std::vector<ImRect> clear = Rects("Inputs", ImGuiCol_Button);
    ASSERT_EQ(clear.size(), 1u);
    Click(clear[0].GetCenter());
    EXPECT_EQ(inputs.Names(), std::vector<std::string>{"set"});
    EXPECT_FALSE(Drew("Inputs", unused));
}

TEST_F(PartWindows, ADoubleClickOnACameraOpensItsWindowWithItsSettingsRow)
{
    Cameras& cameras = gEngine->cameras;
    Camera& camera = *cameras.Get("a");
    const bool grid = camera.grid;
    Choose("Data", 1);
    Draw();
    ImGuiWindow* list = ImGui::FindWindowByName("Cameras");
    ASSERT_NE(list, nullptr);
    // The row's name column: past seq, keys and the delete button.
    std::vector<ImRect> del = ColourRects(list, ImVec4(0.25f, 0, 0, 1));
    ASSERT_EQ(del.size(), 1u);
    const ImVec2 name(list->DC.CursorStartPos.x + 32 + 40 + 44 + 16, del[0].GetCenter().y);
    Click(name);
    EXPECT_EQ(cameras.Selected(), &camera);
    EXPECT_FALSE(camera.window.open);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = name;
    for (bool down : {true, false, true, false}) {
        io.MouseDown[0] = down;
        Draw();
    }
    EXPECT_TRUE(camera.window.open);
    Draw();
    Draw();
    EXPECT_TRUE(Shown("a"));

    // The settings row: mouse, pan, key, wheel, then the grid switch.
    std::vector<ImRect> fields = Rects("a", ImGuiCol_FrameBg);
    ASSERT_GE(fields.size(), 5u);
    Click(fields[4].GetCenter());
    EXPECT_NE(camera.grid, grid);
}

TEST_F(PartWindows, MeasurementButtonsSnapshotResetExportAndClear)
{
    static std::string exportPath;
    PlatformSetFileDialogHook([](const char*, const std::vector<std::string>&, bool, std::string* path) {
        *path = exportPath;
        return true;
    });
    Measurements& measurements = gEngine->measurements;
    measurements.cpuEnabled = true;
    measurements.BeginCPU("step");
    measurements.EndCPU("step");
    MeasurementCPU& timer = static_cast<MeasurementCPU&>(*measurements.cpu.at("step"));
    timer.result = 2.0;
    Choose("Tools", 0, 0);
    Draw();

    // The enable switch, then Reset, Clear, Export, Snapsot.
    std::vector<ImRect> buttons = Rects(Measurements::kCPUTitle, ImGuiCol_Button);
    ASSERT_EQ(buttons.size(), 4u);
    Click(buttons[3].GetCenter());
    EXPECT_EQ(timer.GetSnapshot(), "2.000000");
    // Reset: the table reads the timer again at once, from the last result.
    timer.maximum = 5.0;
    Click(buttons[0].GetCenter());
    EXPECT_EQ(timer.maximum, 2.0);
    exportPath = dir.File("times");
    Click(buttons[2].GetCenter());
    EXPECT_EQ(dir.Read("times.csv"), "step;2.000000;2.000000;2.000000\n");
    Click(buttons[1].GetCenter());
    EXPECT_TRUE(measurements.cpu.empty());
    PlatformSetFileDialogHook(nullptr);
}

TEST_F(PartWindows, RenderTargetsCreateAndEditThroughTheirRowAndZoomTheirViewer)
{
    ASSERT_TRUE(EnsureGLContext());
    RenderTargets& targets = gEngine->renderTargets;
    Choose("Data", 3);
    Draw();
    std::vector<ImRect> create = Rects("RenderTargets", ImGuiCol_Button);
    ASSERT_EQ(create.size(), 1u);
    Click(create[0].GetCenter());
    ASSERT_EQ(targets.Count(), 1u);
    Draw();

    // width, height, the samples combo, the mipmap switch
    std::vector<ImRect> fields = Rects("RenderTargets", ImGuiCol_FrameBg);
    ASSERT_EQ(fields.size(), 4u);
    Type(fields[0], "48");
    EXPECT_EQ(targets.Get(0)->fbo.width, 1280) << "nothing before Enter";
    Key(257);
    EXPECT_EQ(targets.Get(0)->fbo.width, 48);

    Click(fields[2].GetCenter());
    ImGuiWindow* combo = Menu(0);
    ASSERT_NE(combo, nullptr);
    Click(LineCentre(combo, 1));  // "2"
    EXPECT_EQ(targets.Get(0)->samples, 2);

    Click(fields[3].GetCenter());
    EXPECT_TRUE(targets.Get(0)->mipmap);

    // The colour texture's button opens the viewer; a right click in it
    // offers the zooms.
    // Create, the width and height steps, the colour texture, the samples
    // arrow, del.
    std::vector<ImRect> buttons = Rects("RenderTargets", ImGuiCol_Button);
    ASSERT_EQ(buttons.size(), 8u);
    Click(buttons[5].GetCenter());
    ASSERT_EQ(targets.viewers.size(), 1u);
    TextureViewer& viewer = targets.viewers.begin()->second;
    Draw();
    ImGuiWindow* shown = ImGui::FindWindowByName(targets.viewers.begin()->first.c_str());
    ASSERT_NE(shown, nullptr);
    Click(shown->Rect().GetCenter(), 1);
    ImGuiWindow* zooms = Menu(0);
    ASSERT_NE(zooms, nullptr);
    Click(LineCentre(zooms, 4));  // 200%
    EXPECT_FLOAT_EQ(viewer.zoom, 2.0f);
}
