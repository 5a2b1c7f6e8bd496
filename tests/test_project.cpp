// The persisted-object base, the music timeline, host inputs and the project
// document of the root engine object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <engine.h>
#include <imgui_internal.h>

#include "data/data.h"
#include "engine/editor.h"
#include "engine/engine.h"
#include "file/file.h"
#include "imgui_fixture.h"
#include "log/strings.h"
#include "platform/files.h"
#include "test_support.h"

using jsonxx::Array;
using jsonxx::Number;
using jsonxx::Object;

static std::array<float, 2> XY(ImVec2 v)
{
    return {v.x, v.y};
}

// ---------------------------------------------------------------------------
// Window states
// ---------------------------------------------------------------------------

namespace {

// A part that records what happens to it.
class FakePart : public Data {
public:
    FakePart(std::string name, std::vector<std::string>* calls) : Data(false), name(std::move(name)), calls(calls) {}
    std::string GetName() const override { return name; }
    void Load(const Object& o) override
    {
        calls->push_back("Load " + name);
        value = o.has<Number>("value") ? o.get<Number>("value") : -1;
    }
    void Save(Object& o) override { o << "value" << value; }
    void Clear() override { calls->push_back("Clear " + name); }
    void GUI() override {}
    std::string name;
    std::vector<std::string>* calls;
    double value = 0;
};

class Windows : public HeadlessGUI {};

}  // namespace

TEST_F(Windows, ANeverDrawnWindowSavesOnlyItsClosedFlag)
{
    GUIWindow window(false);
    Object owner;
    window.Save(owner, "");
    EXPECT_EQ(owner.json(), "{\n\t\"gui\": {\n\t\t\"open\": 0 \n\t} \n} \n");
    window.Save(owner, "CPU");
    EXPECT_TRUE(owner.has<Object>("guiCPU"));
}

TEST_F(Windows, LoadedPlaceTakesEffectOnFirstUseOnly)
{
    GUIWindow window(false);
    window.Load(Parse(R"({"gui": {"open": 1, "data": [10, 20, 300, 200]}})"), "");
    EXPECT_TRUE(window.open);
    auto draw = [&] {
        window.Begin("placed", 0);
        window.End();
    };
    Frame(draw);
    ImGuiWindow* shown = ImGui::FindWindowByName("placed");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(XY(shown->Pos), (std::array<float, 2>{10, 20}));
    EXPECT_EQ(XY(shown->Size), (std::array<float, 2>{300, 200}));
    EXPECT_EQ(window.title, "placed");
    EXPECT_EQ(*window.rect, (std::array<float, 4>{10, 20, 300, 200}));

    // A later load does not move a window already shown; End writes the real place back.
    window.Load(Parse(R"({"gui": {"open": 1, "data": [50, 60, 100, 100]}})"), "");
    Frame(draw);
    EXPECT_EQ(XY(shown->Pos), (std::array<float, 2>{10, 20}));
    EXPECT_EQ(*window.rect, (std::array<float, 4>{10, 20, 300, 200}));

    Object saved;
    window.Save(saved, "");
    EXPECT_EQ(saved.json(), Parse(R"({"gui": {"open": 1, "data": [10, 20, 300, 200]}})").json());
}

TEST_F(Windows, WithoutAPlaceAWindowOpensAQuarterIn)
{
    GUIWindow window(false);
    Frame([&] {
        window.Begin("fresh", 0);
        window.End();
    });
    ImGuiWindow* shown = ImGui::FindWindowByName("fresh");
    EXPECT_EQ(XY(shown->Pos), (std::array<float, 2>{320, 180}));
    EXPECT_EQ(XY(shown->Size), (std::array<float, 2>{640, 360}));
}

TEST_F(Windows, AutoResizeNeverTakesAStoredSizeButRecordsItsOwn)
{
    GUIWindow window(true);
    window.Load(Parse(R"({"gui": {"open": 1, "data": [5, 6, 300, 200]}})"), "");
    for (int i = 0; i < 3; i++)
        Frame([&] {
            window.Begin("fits", 0);
            ImGui::Text("x");
            window.End();
        });
    ImGuiWindow* shown = ImGui::FindWindowByName("fits");
    EXPECT_NE(XY(shown->Size), (std::array<float, 2>{300, 200}));
    EXPECT_EQ(window.rect->at(2), shown->Size.x);
    EXPECT_EQ(window.rect->at(3), shown->Size.y);
}

TEST_F(Windows, EscapeClosesOnlyTheFocusedWindow)
{
    GUIWindow a(false), b(false);
    a.open = b.open = true;
    auto draw = [&] {
        if (a.open) {
            a.Begin("A", 0);
            a.End();
        }
        if (b.open) {
            b.Begin("B", 0);
            b.End();
        }
    };
    Frame(draw);
    Frame([&] {
        ImGui::SetWindowFocus("B");
        draw();
    });
    ImGui::GetIO().KeysDown[256] = true;
    Frame(draw);
    ImGui::GetIO().KeysDown[256] = false;
    EXPECT_TRUE(a.open);
    EXPECT_FALSE(b.open);
}

TEST_F(Windows, BadStatesAreIgnoredAndPlacesStayFinite)
{
    GUIWindow window(false);
    const DataPlace place("graph g");
    LogCapture log;
    testing::internal::CaptureStderr();
    const unsigned dropped = DataLoadDroppedCount();
    window.Load(Parse(R"({"gui": 5})"), "", &place);
    EXPECT_FALSE(window.open);
    EXPECT_FALSE(window.rect);
    window.Load(Parse(R"({"gui": {"open": true, "data": [1, 2]}})"), "", &place);
    EXPECT_FALSE(window.open);
    EXPECT_FALSE(window.rect);
    window.Load(Parse(R"({"gui": {"open": 1, "data": [1e39, -1e300, 3, 4]}})"), "", &place);
    // Each is named where it is, with what the window took; none is a raw
    // line of the reader.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[JSONXX]"), std::string::npos);
    for (const char* line : {"graph g: \"gui\" is a number (5), not an object; the window keeps its state",
                             "graph g: \"open\" of \"gui\" is a boolean (true), not 0 or 1; kept closed",
                             "graph g: \"data\" of \"gui\" is an array, not four numbers (x, y, width, height); the "
                             "window takes its first place",
                             "graph g: entries 0-1 of \"data\" of \"gui\" (a number (1e+39), a number (-1e+300)) are "
                             "not numbers within a float's range; they hold 3.40282e+38, -3.40282e+38"})
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_EQ(DataLoadDroppedCount() - dropped, 4u);
    EXPECT_EQ(log.Errors(), 4);
    // The same without a place (the part's own window, which the part reads
    // again with its place) says nothing.
    log.Clear();
    GUIWindow quiet(false);
    testing::internal::CaptureStderr();
    quiet.Load(Parse(R"({"gui": {"open": true, "data": [1, 2]}})"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(window.open);
    ASSERT_TRUE(window.rect);
    // Out of range is pulled to the nearest float, so the place saves and
    // reads back as it is.
    const std::array<float, 4> clamped = {FLT_MAX, -FLT_MAX, 3, 4};
    EXPECT_EQ(*window.rect, clamped);
    Object saved;
    window.Save(saved, "");
    GUIWindow reloaded(false);
    reloaded.Load(Parse(saved.json()), "");
    ASSERT_TRUE(reloaded.rect);
    EXPECT_EQ(*reloaded.rect, clamped);
}

TEST(WindowList, HoldsExactlyTheLiveWindowsInTheOrderTheyWereMade)
{
    auto live = [] {
        std::vector<GUIWindow*> windows;
        for (GUIWindow* window : GUIWindows()) windows.push_back(window);
        EXPECT_EQ(windows.size(), GUIWindows().size());
        return windows;
    };
    const std::vector<GUIWindow*> before = live();
    {
        auto a = std::make_unique<GUIWindow>(false);
        std::vector<std::string> calls;
        FakePart part("P", &calls);
        auto b = std::make_unique<GUIWindow>(true);
        std::vector<GUIWindow*> expected = before;
        expected.insert(expected.end(), {a.get(), &part.window, b.get()});
        EXPECT_EQ(live(), expected);

        // Leaving from among the others and from the end.
        GUIWindow* first = a.get();
        a.reset();
        expected.erase(std::find(expected.begin(), expected.end(), first));
        EXPECT_EQ(live(), expected);
        b.reset();
        expected.pop_back();
        EXPECT_EQ(live(), expected);
        auto c = std::make_unique<GUIWindow>(false);
        expected.push_back(c.get());
        EXPECT_EQ(live(), expected);
    }
    EXPECT_EQ(live(), before);
}

TEST(DataLists, LoadInListOrderSaveInKeyOrder)
{
    std::vector<std::string> calls;
    FakePart inputs("Inputs", &calls), params("Parameters", &calls), absent("Zeta", &calls);
    absent.value = 42;
    std::vector<Data*> list = {&inputs, &params, &absent};
    const unsigned dropped = DataLoadDroppedCount();
    {
        LogCapture log;
        DataLoadAll(list,
                    Parse(R"({"Parameters": {"value": 2, "gui": {"open": 1}}, "Inputs": {"value": 1}, "Zeta": 7})"),
                    "d.json");
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains("d.json: the part \"Zeta\" is not an object, left out: the part keeps what it holds"));
    }
    EXPECT_EQ(DataLoadDroppedCount(), dropped + 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"Load Inputs", "Load Parameters"}));
    EXPECT_EQ(params.value, 2);
    EXPECT_TRUE(params.window.open);
    EXPECT_EQ(absent.value, 42);  // not an object: untouched

    Object root;
    std::vector<Data*> reversed = {&absent, &params, &inputs};
    DataSaveAll(reversed, root);
    std::string text = root.json();
    EXPECT_LT(text.find("\"Inputs\""), text.find("\"Parameters\""));
    EXPECT_LT(text.find("\"Parameters\""), text.find("\"Zeta\""));
}

// ---------------------------------------------------------------------------
// Music timeline
// ---------------------------------------------------------------------------

TEST(SyncTimeline, Conversions)
{
    struct Case {
        int bpm, time, order, row;
    } cases[] = {
        {120, 8125, 1, 1},
        {120, 7999, 0, 63},
        {120, -1, 0, -1},
        {140, 6848, 1, 0},
        {140, 6847, 0, 63},
        {125, 1000, 0, 8},
        {125, 7680 * 3 + 120 * 5, 3, 5},
    };
    Sync sync;
    for (const Case& c : cases) {
        sync.bpm = c.bpm;
        EXPECT_EQ(sync.OrderOf(c.time), c.order) << c.bpm << " " << c.time;
        EXPECT_EQ(sync.GetRow(c.time), c.row) << c.bpm << " " << c.time;
    }
    sync.bpm = 140;
    EXPECT_EQ(sync.GetTempo().rowMs, 107);
    EXPECT_EQ(sync.GetTempo().orderMs, 6848);
    EXPECT_EQ(sync.TimeAt(1, 0), 6848);
    EXPECT_EQ(sync.TimeAt(0, 3), 321);
}

TEST(SyncTimeline, TemposWithoutTimelineNeverDivideByZero)
{
    Sync sync;
    for (int bpm : {0, -1, -5, 15001, 20000, INT32_MIN}) {
        sync.bpm = bpm;
        EXPECT_FALSE(sync.GetTempo().valid) << bpm;
        EXPECT_EQ(sync.GetRow(12345), 0);
        EXPECT_EQ(sync.OrderOf(12345), 0);
        EXPECT_EQ(sync.TimeAt(3, 4), 0);
    }
    sync.bpm = 15000;
    EXPECT_EQ(sync.GetTempo().rowMs, 1);
    EXPECT_EQ(sync.OrderOf(130), 2);
    sync.bpm = 1;
    EXPECT_EQ(sync.TimeAt(INT32_MAX, 63), INT32_MAX);  // clamped, not wrapped
}

TEST(SyncTimeline, StepsSnapToARowAndStayWithinTheDemo)
{
    struct Case {
        int bpm, time, rows, orders, result;
    } cases[] = {
        {125, 1000, 1, 0, 1080},  {125, 1000, -1, 0, 840},     {125, 1000, 0, 1, 8640},      {125, 1000, 0, -1, 0},
        {125, 8640, -1, 0, 8520}, {125, 299000, 0, 1, 300000}, {125, 0, -1, 0, 0},           {0, 1234, 1, 0, 1234},
        {-1, 1234, 0, 1, 1234},   {20000, 1234, 1, 0, 1234},   {1, INT32_MAX, 0, 1, 300000},
    };
    Sync sync;
    for (const Case& c : cases) {
        sync.bpm = c.bpm;
        EXPECT_EQ(sync.Step(c.time, c.rows, c.orders), c.result) << c.bpm << " " << c.time;
    }

    // The host's end wins over the length, and a negative one holds at 0.
    static int end = 5000;
    TimeControl control = {[] { return end; }, nullptr, nullptr, nullptr};
    sync.timeControl = &control;
    sync.bpm = 125;
    EXPECT_EQ(sync.Step(1000, 0, 1), 5000);
    end = -1000;
    EXPECT_EQ(sync.Step(1000, 0, 1), 0);
}

TEST(SyncTimeline, LoadRules)
{
    Sync sync;
    sync.time = 77;
    sync.Load(Parse(R"({"sync": {"bpm": 120, "orderRow": false, "saveTime": true, "time": 5000}})"));
    EXPECT_EQ(sync.bpm, 120);
    EXPECT_FALSE(sync.orderRow);
    EXPECT_EQ(sync.pendingSeek, 5000);
    EXPECT_EQ(sync.time, 77);

    Sync ignored;
    ignored.Load(Parse(R"({"sync": {"bpm": 90, "saveTime": false, "time": 5000, "orderRow": 3}})"));
    EXPECT_EQ(ignored.pendingSeek, -1);
    EXPECT_TRUE(ignored.orderRow);  // not a boolean: kept

    Sync none;
    none.Load(Parse(R"({"gui": {"open": 1}})"));
    EXPECT_EQ(none.bpm, -1);

    Sync merged;
    merged.parts["keep"] = SyncPart();
    merged.Load(Parse(R"({"sync": {"bpm": 1e12, "parts": [
        {"name": "a", "begin.x": 1, "begin.y": 2, "end.x": 3, "end.y": 4, "color.r": 0.5, "color.g": 0.25, "color.b": 1},
        {"name": "a", "begin.x": 9, "begin.y": 9, "end.x": 9, "end.y": 9, "color.r": 0, "color.g": 0, "color.b": 0}]}})"));
    EXPECT_EQ(merged.bpm, INT32_MAX);  // saturated
    EXPECT_EQ(merged.parts.size(), 2u);
    EXPECT_EQ(merged.parts["a"].beginOrder, 9);
}

TEST(SyncTimeline, PartsWithoutANameAreSkippedWithALine)
{
    const char* const kPart = R"("begin.x": 1, "begin.y": 2, "end.x": 3, "end.y": 4, "color.r": 0, "color.g": 0,
                                 "color.b": 0)";
    const struct {
        std::string entry;
        bool kept;
    } cases[] = {
        {"5", false},
        {"\"intro\"", false},
        {"[1, 2]", false},
        {"null", false},
        {std::string("{\"name\": 7, ") + kPart + "}", false},
        {std::string("{\"name\": null, ") + kPart + "}", false},
        {std::string("{\"name\": \"\", ") + kPart + "}", false},
        {std::string("{") + kPart + "}", false},
        {std::string("{\"name\": \"b\", ") + kPart + "}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        LogCapture log;
        Sync sync;
        sync.Load(Parse(R"({"sync": {"bpm": 120, "parts": [)" + c.entry + R"(, {"name": "a", )" + kPart + "}]}}"));
        std::vector<std::string> names;
        for (const auto& [name, part] : sync.parts) names.push_back(name);
        const std::vector<std::string> want =
            c.kept ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"a"};
        EXPECT_EQ(names, want);
        EXPECT_EQ(log.Errors(), c.kept ? 0 : 1);
        EXPECT_EQ(log.Contains("entry 0 of \"parts\""), !c.kept);
        // Nothing of the skipped entry comes back with a save.
        Object saved;
        sync.Save(saved);
        EXPECT_EQ(saved.get<Object>("sync").get<Array>("parts").size(), names.size());
    }
}

TEST(SyncTimeline, SaveWritesTheCurrentTimeAndRoundTrips)
{
    Sync sync;
    sync.bpm = 125;
    sync.time = 4321;
    sync.saveTime = false;
    sync.parts["intro"] = {0, 0, 4, 0, {1, 0.5f, 0}};
    sync.parts["drop"] = {4, 0, 8, 32, {0, 0, 1}};
    Object saved;
    sync.Save(saved);
    const Object& block = saved.get<Object>("sync");
    EXPECT_EQ(block.get<Number>("time"), 4321);
    const Array& parts = block.get<Array>("parts");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.get<Object>(0).get<jsonxx::String>("name"), "drop");  // name order
    EXPECT_EQ(parts.get<Object>(0).size(), 8u);

    static int hostTime = 999;
    TimeControl control = {nullptr, [] { return hostTime; }, nullptr, nullptr};
    sync.timeControl = &control;
    Object withHost;
    sync.Save(withHost);
    EXPECT_EQ(withHost.get<Object>("sync").get<Number>("time"), 999);

    Sync loaded;
    loaded.Load(saved);
    Object again;
    loaded.time = 4321;
    loaded.Save(again);
    EXPECT_EQ(again.json(), saved.json());
}

TEST(SyncTimeline, PartForm)
{
    Sync sync;
    sync.parts["a"] = SyncPart();
    struct Case {
        const char* name;
        SyncPart part;
        const char* message;
    } cases[] = {
        {"", {0, 0, 1, 0, {}}, "Empty name!"},
        {"a", {0, 0, 1, 0, {}}, "Duplicate name!"},
        {"b", {-1, 0, 1, 0, {}}, "Invalid begin!"},
        {"b", {0, -1, 1, 0, {}}, "Invalid begin!"},
        {"b", {0, 0, 0, -1, {}}, "Invalid end!"},
        {"b", {5, 0, 1, 100, {}}, ""},  // end before begin and row 100 are fine
        {"b", {0, 0, 0, 0, {}}, "Duplicate name!"},
    };
    for (const Case& c : cases) EXPECT_EQ(sync.AddPart(c.name, c.part), c.message) << c.name;
    EXPECT_EQ(sync.parts.size(), 2u);
}

// ---------------------------------------------------------------------------
// Host inputs
// ---------------------------------------------------------------------------

class HostInputs : public ::testing::Test {
protected:
    ScopedEngine engine;
    Inputs& inputs() { return gEngine->inputs; }
    std::vector<std::string> SavedNames()
    {
        Object o;
        inputs().Save(o);
        std::vector<std::string> names;
        const Array& values = o.get<Array>("values");
        for (size_t i = 0; i < values.size(); i++) names.push_back(values.get<jsonxx::String>(i));
        return names;
    }
};

TEST_F(HostInputs, LoadedNamesAreUnusedUntilTheHostSetsThem)
{
    inputs().Load(Parse(R"({"values": ["b", "a"]})"));
    ASSERT_EQ(inputs().Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(inputs().Find("a")->used);
    // What the document declares, the next save declares again.
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"a", "b"}));

    enInput1("a", 0.5f);
    const Input* a = inputs().Find("a");
    EXPECT_EQ(std::vector<float>(a->values, a->values + 4), (std::vector<float>{0.5f, 0, 0, 0}));
    EXPECT_TRUE(a->used);
    enInput1("sent", 1);
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"a", "b", "sent"}));

    enInput4("c", 1, 2, 3, 4);
    enInput2("c", 1, 2);
    const Input* c = inputs().Find("c");
    EXPECT_EQ(std::vector<float>(c->values, c->values + 4), (std::vector<float>{1, 2, 0, 0}));
    enInput3(nullptr, 1, 2, 3);  // ignored
    EXPECT_EQ(inputs().inputs.size(), 4u);
}

TEST_F(HostInputs, ReloadResetsListedEntriesOnly)
{
    enInput2("x", 3, 4);
    enInput1("y", 7);
    inputs().Load(Parse(R"({"values": ["x"]})"));
    EXPECT_FALSE(inputs().Find("x")->used);
    EXPECT_EQ(inputs().Find("x")->values[0], 0);
    EXPECT_TRUE(inputs().Find("y")->used);
    EXPECT_EQ(inputs().Find("y")->values[0], 7);
}

TEST_F(HostInputs, ClearNotUsedKeepsWhatTheHostSetAndBumpsTheGeneration)
{
    inputs().Load(Parse(R"({"values": ["loaded", "set"]})"));
    enInput1("set", 1);
    uint64_t generation = inputs().Generation();
    inputs().ClearNotUsed();
    EXPECT_EQ(inputs().Names(), std::vector<std::string>{"set"});
    EXPECT_NE(inputs().Generation(), generation);
}

TEST_F(HostInputs, DeclaredAndBoundNamesSurviveARunWithoutTheHost)
{
    inputs().Load(Parse(R"({"values": ["beat", "other"]})"));
    EXPECT_NE(inputs().Bind("beat"), nullptr);
    EXPECT_EQ(inputs().Bind("missing"), nullptr);
    EXPECT_EQ(inputs().Find("missing"), nullptr);  // binding creates nothing
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"beat", "other"}));
    // Clearing what the host did not send in this run is how a declaration
    // goes.
    inputs().ClearNotUsed();
    EXPECT_TRUE(SavedNames().empty());
}

// ---------------------------------------------------------------------------
// The project document
// ---------------------------------------------------------------------------

namespace {

class Project : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        enFileClearPath();
        enFileAddPath((dir.Path() + "/").c_str());
    }
    void TearDown() override
    {
        enFileClearPath();
        PlatformSetWriteFailureHook(nullptr);
    }
    std::string LoadSaved(const std::string& name)
    {
        std::string text = dir.Read(name);
        enLoad(text.data(), int(text.size()), true, false);
        return text;
    }
    TempDir dir{true};
    ScopedEngine engine;  // goes before the folder it may have saved into
};

std::vector<std::string> HistoryFiles(const TempDir& dir)
{
    return PlatformListFiles(dir.File("history"), "*.json");
}

}  // namespace

TEST_F(Project, SaveWritesEveryPartAndAHistoryCopy)
{
    LogCapture log;
    gEngine->sync.bpm = 125;
    gEngine->sync.parts["intro"] = {0, 0, 2, 0, {1, 0, 0}};
    gEngine->sync.time = 2500;
    time_t before = time(nullptr);
    ASSERT_TRUE(gEngine->Save(""));

    std::string text = dir.Read("demo.json");
    Object document = Parse(text);
    EXPECT_TRUE(document.has<Object>("Inputs"));
    EXPECT_TRUE(document.has<Object>("Sync"));
    EXPECT_EQ(document.get<Number>("time"), 2500);

    std::vector<std::string> copies = HistoryFiles(dir);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(dir.Read("history/" + copies[0]), text);
    // demo_YYYYmmddHHMMSS.json, stamped with the local time of the save
    ASSERT_EQ(copies[0].size(), std::string("demo_20190421153000.json").size());
    struct tm stamp = {};
    ASSERT_NE(strptime(copies[0].c_str(), "demo_%Y%m%d%H%M%S.json", &stamp), nullptr);
    EXPECT_LE(std::abs(difftime(timegm(&stamp), before)), 2.0);
    EXPECT_TRUE(log.Contains(copies[0]));

    ASSERT_TRUE(enNew(1280, 720));
    LoadSaved("demo.json");
    EXPECT_EQ(gEngine->sync.bpm, 125);
    ASSERT_EQ(gEngine->sync.parts.count("intro"), 1u);
    EXPECT_EQ(gEngine->sync.parts["intro"].endOrder, 2);
    EXPECT_TRUE(gEngine->active);
    EXPECT_TRUE(gEngine->justLoaded);

    // Loading then saving again gives the same document.
    gEngine->sync.time = 2500;
    ASSERT_TRUE(gEngine->Save("again.json"));
    EXPECT_EQ(dir.Read("again.json"), text);
}

// A reload reads the document into a fresh Engine before it replaces the
// current one: its parameters must bind to its own inputs, whatever is current.
TEST_F(Project, BindingsResolveAgainstTheEngineThatLoads)
{
    const std::string doc = R"({"Inputs": {"values": ["speed"]},
        "Parameters": {"map": [{"name": "p", "type": 0, "size": 1, "values": [0.5], "input": "speed"}]}})";
    struct Case {
        const char* current;
        bool hasEngine;
        const char* currentInputs;  // the current Engine's document
    } cases[] = {
        {"no current Engine", false, ""},
        {"a current Engine without the input", true, R"({"Inputs": {"values": ["other"]}})"},
        {"a current Engine with the same input", true, R"({"Inputs": {"values": ["speed"]}})"},
    };
    Engine* kept = gEngine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        auto current = std::make_unique<Engine>(1280, 720);
        current->Load(c.currentInputs, int(strlen(c.currentInputs)), false);
        gEngine = c.hasEngine ? current.get() : nullptr;

        Engine fresh(1280, 720);
        fresh.Load(doc.data(), int(doc.size()), true);
        Object saved = fresh.Document();
        const Object& record = saved.get<Object>("Parameters").get<Array>("map").get<Object>(0);
        EXPECT_EQ(record.get<jsonxx::String>("input"), "speed");
        const Array& inputs = saved.get<Object>("Inputs").get<Array>("values");
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs.get<jsonxx::String>(0), "speed");
        // Nothing of the load reached the current Engine.
        if (const Input* other = current->inputs.Find("speed")) {
            EXPECT_FALSE(other->bound);
        }
    }
    gEngine = kept;
}

// A history copy of the same second is replaced whole or not at all: a copy
// that cannot be written leaves the one already there as it was.
TEST_F(Project, HistoryCopyIsReplacedWholeOrNotAtAll)
{
    time_t now = time(nullptr);
    std::vector<std::string> names;
    for (int second = 0; second < 4; second++) {
        time_t at = now + second;
        struct tm local;
        localtime_r(&at, &local);
        char name[64];
        strftime(name, sizeof(name), "history/demo_%Y%m%d%H%M%S.json", &local);
        dir.Write(name, "good copy");
        names.push_back(name);
    }

    LogCapture log;
    PlatformSetWriteFailureHook([](const std::string& path) { return path.find("/history/") != std::string::npos; });
    ASSERT_TRUE(gEngine->Save(""));
    PlatformSetWriteFailureHook(nullptr);

    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("could not be written"));
    for (const std::string& name : names) EXPECT_EQ(dir.Read(name), "good copy") << name;
    EXPECT_TRUE(PlatformListFiles(dir.File("history"), "*tmp*").empty());
}

TEST_F(Project, FailedSaveKeepsThePreviousDocumentAndMakesNoCopy)
{
    ASSERT_TRUE(gEngine->Save(""));
    std::string previous = dir.Read("demo.json");
    std::filesystem::remove_all(dir.File("history"));

    gEngine->sync.bpm = 99;
    BoxCapture boxes;
    PlatformSetWriteFailureHook([](const std::string&) { return true; });
    EXPECT_FALSE(gEngine->Save(""));
    PlatformSetWriteFailureHook(nullptr);

    EXPECT_EQ(dir.Read("demo.json"), previous);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The box says why (the failure the hook stands for).
    EXPECT_EQ(boxes.Boxes()[0].text, dir.Path() + "/demo.json write error! Input/output error");
    EXPECT_TRUE(HistoryFiles(dir).empty());
    EXPECT_EQ(PlatformListFiles(dir.Path(), "*tmp*"), std::vector<std::string>{});  // no leftovers

    // A folder that cannot be made (a file has its name) cannot be written either.
    dir.Write("blocker", "a file");
    enFileClearPath();
    enFileAddPath(dir.File("blocker/data/").c_str());
    EXPECT_FALSE(gEngine->Save(""));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, dir.Path() + "/blocker/data/demo.json write error! Not a directory");
    EXPECT_EQ(dir.Read("blocker"), "a file");
}

TEST_F(Project, SavePathsFromSearchPaths)
{
    struct Case {
        const char* path;  // null: no search path
        const char* name;
        std::string save;
        std::string history;
    } cases[] = {
        {nullptr, "", "demo.json", "./history"},
        {"./data/", "", "./data/demo.json", "./data/history"},
        {"data", "x.json", "data/x.json", "data/history"},  // a separator is added
        {"/abs/folder", "", "/abs/folder/demo.json", "/abs/folder/history"},
        // Written on Windows: the loader reads "\\" as "/", so the saves must too.
        {"data\\", "x.json", "data/x.json", "data/history"},
        {".\\data\\", "", "./data/demo.json", "./data/history"},
        {"\\abs\\folder", "", "/abs/folder/demo.json", "/abs/folder/history"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(none)");
        enFileClearPath();
        if (c.path) enFileAddPath(c.path);
        EXPECT_EQ(EngineSavePath(c.name), c.save);
        EXPECT_EQ(EngineHistoryFolder(), c.history);
    }
}

// Save writes the file the next start reads ("demo.json" through the first
// search path), wherever the program was started from: in the executable's
// folder, in another folder with its own data, or with a folder the host named.
TEST_F(Project, SaveWritesWhereTheNextStartReads)
{
    namespace fs = std::filesystem;
    const std::string exe = PlatformExecutableFolder();
    TempDir other;
    // A folder of this test beside the executable, as the sample's "data".
    const std::string besideExe = "save-test-" + std::to_string(getpid());
    struct Case {
        const char* what;
        std::string workingFolder, searchPath, folder;  // folder: where the files must be
    } cases[] = {
        {"working folder is the executable's", exe, "./" + besideExe + "/", exe + "/" + besideExe},
        {"working folder elsewhere, with data there", dir.Path(), "./data/", dir.File("data")},
        {"working folder elsewhere, without a separator", dir.Path(), "data", dir.File("data")},
        {"a folder the host added", dir.Path(), other.Path(), other.Path()},
    };
    const fs::path kept = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.folder);
        fs::current_path(c.workingFolder);
        enFileClearPath();
        enFileAddPath(c.searchPath.c_str());
        gEngine->sync.bpm = 100 + int(&c - cases);
        ASSERT_TRUE(gEngine->Save(""));

        File* read = enFileLoad("demo.json", true);
        ASSERT_NE(read, nullptr);
        const std::string text = StringFromData(enFileData(read), enFileSize(read), false);
        enFileClose(&read);
        EXPECT_EQ(text, gEngine->Document().json());
        EXPECT_EQ(fs::weakly_canonical(EngineSavePath("")), fs::weakly_canonical(c.folder + "/demo.json"));
        EXPECT_EQ(PlatformListFiles(c.folder + "/history", "demo_*.json").size(), 1u);
        fs::current_path(kept);
        fs::remove_all(c.folder);
    }
}

TEST_F(Project, AutosaveUnderABackslashPathIsWhereTheLoaderLooks)
{
    enFileClearPath();
    enFileAddPath((dir.Path() + "\\").c_str());
    enEmpty(true);
    enExit();
    File* saved = enFileLoad("demo-autosave.json", true);
    ASSERT_NE(saved, nullptr) << "the autosave is not where the loader looks";
    EXPECT_EQ(StringFromData(enFileData(saved), enFileSize(saved), false), dir.Read("demo-autosave.json"));
    enFileClose(&saved);
    EXPECT_EQ(HistoryFiles(dir).size(), 1u);
}

TEST_F(Project, AutosaveOnlyWhenActive)
{
    enExit();
    EXPECT_FALSE(std::filesystem::exists(dir.File("demo-autosave.json")));
    enEmpty(true);
    enExit();
    EXPECT_TRUE(std::filesystem::exists(dir.File("demo-autosave.json")));
    ASSERT_EQ(HistoryFiles(dir).size(), 1u);
    EXPECT_EQ(HistoryFiles(dir)[0].rfind("demo_autosave_", 0), 0u) << "the copy says it is an autosave's";
}

// Save writes back to the file the document was read from and puts the
// autosave and the history folder beside it; a document from no disk file
// goes under the first search path.
TEST_F(Project, SavePathsFollowTheDocumentRead)
{
    struct Case {
        const char* documentPath;
        std::string save, autosave, history;
    } cases[] = {
        {"", dir.Path() + "/demo.json", dir.Path() + "/demo-autosave.json", dir.Path() + "/history"},
        {"demo.json", "demo.json", "demo-autosave.json", "./history"},
        {"./data/demo.json", "./data/demo.json", "./data/demo-autosave.json", "./data/history"},
        {"/abs/folder/demo.json", "/abs/folder/demo.json", "/abs/folder/demo-autosave.json", "/abs/folder/history"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documentPath);
        gEngine->documentPath = c.documentPath;
        EXPECT_EQ(gEngine->SavePath(""), c.save);
        EXPECT_EQ(gEngine->SavePath(gAutosaveName), c.autosave);
        EXPECT_EQ(gEngine->HistoryFolder(), c.history);
    }
}

// A document file the engine could not read in this run is never written
// over unless it was kept first: a save that cannot keep it is refused with a
// box, and one whose file has gone since has nothing to keep.
TEST_F(Project, ADocumentThatCouldNotBeReadIsKeptOrNotSavedOver)
{
    namespace fs = std::filesystem;
    const std::string typo = "{\"Sync\": {\"sync\": {\"bpm\": 125 \"orderRow\": true}}}";
    const uint64_t tooLarge = (uint64_t(1) << 32) + 1;  // past what the loader reads; sparse on the disk
    struct Case {
        const char* what;
        uint64_t size;  // 0: the typo
        bool blockHistory, removeFirst;
        bool saved, kept;
    } cases[] = {
        {"a typo", 0, false, false, true, true},
        {"a typo, the history folder cannot be made", 0, true, false, false, false},
        {"a typo, removed before the save", 0, false, true, true, false},
        {"a file too large to read", tooLarge, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.File("history"));
        fs::remove(dir.File("demo.json"));
        if (c.size) {
            dir.Write("demo.json", "");
            fs::resize_file(dir.File("demo.json"), c.size);
        } else {
            dir.Write("demo.json", typo);
        }
        if (c.blockHistory) dir.Write("history", "a file");
        ASSERT_TRUE(enNew(1280, 720));
        {
            LogCapture quiet;
            ASSERT_TRUE(gEngine->Open("demo.json"));
        }
        EXPECT_EQ(gEngine->unreadablePath, "demo.json");
        EXPECT_TRUE(gEngine->active);
        if (c.removeFirst) fs::remove(dir.File("demo.json"));

        BoxCapture boxes;
        LogCapture log;
        gEngine->sync.bpm = 140;
        EXPECT_EQ(gEngine->Save(""), c.saved);
        EXPECT_EQ(boxes.Boxes().size(), c.saved ? 0u : 1u);
        if (c.saved) {
            EXPECT_EQ(Parse(dir.Read("demo.json")).get<Object>("Sync").get<Object>("sync").get<Number>("bpm"), 140);
        } else if (c.size) {
            EXPECT_EQ(fs::file_size(dir.File("demo.json")), c.size);
        } else {
            EXPECT_EQ(dir.Read("demo.json"), typo);
        }
        const std::vector<std::string> kept = PlatformListFiles(dir.File("history"), "demo_unreadable_*.json");
        ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(dir.Read("history/" + kept[0]), typo);
            EXPECT_TRUE(log.Contains("demo.json, which could not be read, is kept whole as ./history/" + kept[0]));
        }
        // A refused save keeps trying: the file is still the user's.
        EXPECT_EQ(gEngine->unreadablePath.empty(), c.saved);
    }
    fs::remove(dir.File("demo.json"));
}

// A save never writes over a file that is not what this engine last read or
// wrote there: another program's rewrite of the document (or of the
// autosave), or an autosave of an earlier run whose history copy is not
// there, is kept whole in ./history first with a line, under a name that
// says so. The same bytes written again, a file gone, our own saves and an
// earlier autosave that its history copy holds keep nothing.
TEST_F(Project, ASaveKeepsWhatChangedOnDiskSinceItWasReadOrWritten)
{
    namespace fs = std::filesystem;
    const std::string read = R"({"Sync": {"sync": {"bpm": 125}}})";
    const std::string theirs = R"({"Sync": {"sync": {"bpm": 126}}})";  // as long as read
    const std::string longer = R"({"Sync": {"sync": {"bpm": 125, "saveTime": false}}})";
    // 2019.04.21 17:00:00 UTC, the time an earlier run's autosave was written.
    const time_t earlier = 1555866000;
    const auto writtenAt = [](const std::string& path, time_t when) {
        const struct timespec times[2] = {{when, 500000000}, {when, 500000000}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    const struct Case {
        const char* what;
        // What is saved: "" the document, else the autosave.
        std::string name;
        std::function<void(const TempDir&)> between;  // after the start, before the save
        const std::string* kept;                      // what is kept, null for nothing
        const char* why;
    } cases[] = {
        {"nothing changed", "", [](const TempDir&) {}, nullptr, ""},
        {"rewritten by another program", "", [&](const TempDir& d) { d.Write("demo.json", longer); }, &longer,
         "which changed on disk since it was read"},
        {"other bytes of the same size", "", [&](const TempDir& d) { d.Write("demo.json", theirs); }, &theirs,
         "which changed on disk since it was read"},
        {"the same bytes written again later", "",
         [&](const TempDir& d) {
             d.Write("demo.json", read);
             writtenAt(d.File("demo.json"), time(nullptr) + 3600);
         },
         nullptr, ""},
        {"deleted", "", [](const TempDir& d) { fs::remove(d.File("demo.json")); }, nullptr, ""},
        {"replaced by a link to other bytes", "",
         [&](const TempDir& d) {
             d.Write("theirs.json", theirs);
             fs::remove(d.File("demo.json"));
             fs::create_symlink("theirs.json", d.File("demo.json"));
         },
         &theirs, "which changed on disk since it was read"},
        {"replaced by a link to the same bytes", "",
         [&](const TempDir& d) {
             d.Write("theirs.json", read);
             fs::remove(d.File("demo.json"));
             fs::create_symlink("theirs.json", d.File("demo.json"));
         },
         nullptr, ""},
        {"saved by us, then rewritten", "",
         [&](const TempDir& d) {
             ASSERT_TRUE(gEngine->Save(""));
             d.Write("demo.json", theirs);
         },
         &theirs, "which changed on disk since it was written"},
        {"saved by us twice", "", [](const TempDir&) { ASSERT_TRUE(gEngine->Save("")); }, nullptr, ""},
        {"no autosave", gAutosaveName, [](const TempDir&) {}, nullptr, ""},
        {"an earlier run's autosave with its history copy", gAutosaveName,
         [&](const TempDir& d) {
             d.Write("demo-autosave.json", theirs);
             writtenAt(d.File("demo-autosave.json"), earlier);
             d.Write("history/demo_autosave_20190421170000.json", theirs);
         },
         nullptr, ""},
        {"an earlier run's autosave, its copy named as the save began", gAutosaveName,
         [&](const TempDir& d) {
             d.Write("demo-autosave.json", theirs);
             writtenAt(d.File("demo-autosave.json"), earlier);
             d.Write("history/demo_autosave_20190421165958.json", theirs);
         },
         nullptr, ""},
        {"an earlier run's autosave without its copy", gAutosaveName,
         [&](const TempDir& d) {
             d.Write("demo-autosave.json", theirs);
             writtenAt(d.File("demo-autosave.json"), earlier);
         },
         &theirs, "which this run did not read or write"},
        {"an earlier run's autosave whose copy holds other bytes", gAutosaveName,
         [&](const TempDir& d) {
             d.Write("demo-autosave.json", theirs);
             writtenAt(d.File("demo-autosave.json"), earlier);
             d.Write("history/demo_autosave_20190421170000.json", read);
         },
         &theirs, "which this run did not read or write"},
        {"an earlier run's autosave loaded through History", gAutosaveName,
         [&](const TempDir& d) {
             d.Write("demo-autosave.json", theirs);
             ASSERT_TRUE(HistoryLoad(*gEngine, "./demo-autosave.json"));
         },
         nullptr, ""},
        {"our autosave, then rewritten", gAutosaveName,
         [&](const TempDir& d) {
             enExit();
             d.Write("demo-autosave.json", longer);
         },
         &longer, "which changed on disk since it was written"},
        {"our autosave twice", gAutosaveName, [](const TempDir&) { enExit(); }, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"history", "demo.json", "demo-autosave.json", "theirs.json"})
            fs::remove_all(dir.File(name));
        dir.Write("demo.json", read);
        ASSERT_TRUE(enNew(1280, 720));
        ASSERT_TRUE(gEngine->Open("demo.json"));
        c.between(dir);
        const std::string path = gEngine->SavePath(c.name);

        LogCapture log;
        gEngine->sync.bpm = 140;
        ASSERT_TRUE(gEngine->Save(c.name));
        EXPECT_EQ(Parse(dir.Read(path)).get<Object>("Sync").get<Object>("sync").get<Number>("bpm"), 140);
        const std::string pattern = c.name.empty() ? "demo_changed_*.json" : "demo_autosave_changed_*.json";
        const std::vector<std::string> kept = PlatformListFiles(dir.File("history"), pattern);
        ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(dir.Read("history/" + kept[0]), *c.kept);
            EXPECT_TRUE(log.Contains(path + ", " + c.why + ", is kept whole as ./history/" + kept[0]))
                << (log.Lines().empty() ? "" : log.Lines()[0]);
        } else {
            EXPECT_FALSE(log.Contains("kept whole"));
        }
        // Kept once: the next save writes over its own file.
        log.Clear();
        ASSERT_TRUE(gEngine->Save(c.name));
        EXPECT_EQ(PlatformListFiles(dir.File("history"), pattern).size(), kept.size());
        EXPECT_FALSE(log.Contains("kept whole"));
    }
    for (const char* name : {"demo.json", "demo-autosave.json", "theirs.json"}) fs::remove(dir.File(name));
}

// A folder where the document was is nothing to keep: the save says it cannot
// write there, and the folder stays as it was.
TEST_F(Project, ASaveOverAFolderWhereTheDocumentWasKeepsNothing)
{
    namespace fs = std::filesystem;
    dir.Write("demo.json", R"({"Sync": {"sync": {"bpm": 125}}})");
    ASSERT_TRUE(gEngine->Open("demo.json"));
    fs::remove(dir.File("demo.json"));
    dir.Write("demo.json/inside.txt", "theirs");
    BoxCapture boxes;
    EXPECT_FALSE(gEngine->Save(""));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "demo.json write error! Is a directory");
    EXPECT_EQ(dir.Read("demo.json/inside.txt"), "theirs");
    EXPECT_TRUE(PlatformListFiles(dir.File("history"), "*.json").empty());
    fs::remove_all(dir.File("demo.json"));
}

// What the start does with demo.json as a user may have left it: each case
// with the line it gives, then what the first save keeps of the user's file
// in ./history before writing over it: a document that did not parse, or whose
// load dropped or replaced anything, is kept whole under a name that says
// which, once; a second save makes no second copy. A document read whole, or
// an empty one, is not kept. A new way for a load to drop something is a new row.
// ---------------------------------------------------------------------------
// What a save would not write back
// ---------------------------------------------------------------------------

namespace {

// A member of a document that a save does not give back as read, as this
// test sees it: where it is, and what a line may name it by.
struct Difference {
    explicit Difference(std::string path, std::string key = "", long index = -1, std::string name = "")
        : path(std::move(path)), key(std::move(key)), index(index), name(std::move(name))
    {
    }
    std::string path;  // "Parameters.map[2].valeus"; "line 3, column 5" for text
    std::string key;   // the last key; for an entry, its list's
    long index;        // the last index, or -1
    std::string name;  // the entry's name in a list of names
};

// The test's own reading of what docs/format.md lets a save write otherwise:
// the order of keys, a number the same at a float's precision, the two
// "time" members, entries of "map" and "parts" by name, keys by time, the
// declared inputs and deployed names as sets, lists by position (entries a
// load drops leave the others in order), members a save adds.
class Differences {
public:
    std::vector<Difference> found;

    void Members(const jsonxx::Object& read, const jsonxx::Object& saved, const std::string& path)
    {
        for (const auto& [key, value] : read.members()) {
            const std::string at = path.empty() ? key : path + "." + key;
            if (at == "time" || at == "Sync.sync.time") continue;
            const auto there = saved.members().find(key);
            if (there == saved.members().end()) found.emplace_back(at, key);
            else Compare(value, there->second, at, key);
        }
    }

private:
    static bool SameNumber(double a, double b)
    {
        return a == b || (std::fabs(a) <= FLT_MAX && std::fabs(b) <= FLT_MAX && float(a) == float(b));
    }

    static bool Same(const jsonxx::Value& read, const jsonxx::Value& saved, const std::string& key)
    {
        Differences inside;
        inside.Compare(read, saved, "x", key);
        return inside.found.empty();
    }

    void Compare(const jsonxx::Value& read, const jsonxx::Value& saved, const std::string& path, const std::string& key)
    {
        const Difference here(path, key);
        if (read.type() != saved.type()) {
            found.push_back(here);
        } else if (read.is<Number>()) {
            if (!SameNumber(read.get<Number>(), saved.get<Number>())) found.push_back(here);
        } else if (read.is<jsonxx::String>()) {
            if (read.get<jsonxx::String>() != saved.get<jsonxx::String>()) found.push_back(here);
        } else if (read.is<jsonxx::Boolean>()) {
            if (read.get<jsonxx::Boolean>() != saved.get<jsonxx::Boolean>()) found.push_back(here);
        } else if (read.is<Object>()) {
            Members(read.get<Object>(), saved.get<Object>(), path);
        } else if (read.is<Array>()) {
            List(read.get<Array>(), saved.get<Array>(), path, key);
        }
    }

    static std::string NameOf(const jsonxx::Value& entry)
    {
        if (!entry.is<Object>() || !entry.get<Object>().has<jsonxx::String>("name")) return "";
        return entry.get<Object>().get<jsonxx::String>("name");
    }

    // A key's time as a track reads it: a whole number, 0 when it is none.
    static long TimeOf(const jsonxx::Value& entry)
    {
        if (!entry.is<Object>() || !entry.get<Object>().has<Number>("time")) return 0;
        const double time = entry.get<Object>().get<Number>("time");
        return std::isnan(time) ? 0 : long(std::trunc(std::clamp(time, double(INT32_MIN), double(INT32_MAX))));
    }

    void List(const Array& read, const Array& saved, const std::string& path, const std::string& key)
    {
        const auto entry = [&](size_t i) {
            return Difference(path + "[" + std::to_string(i) + "]", key, long(i), NameOf(read.values()[i]));
        };
        std::vector<bool> taken(saved.size(), false);
        // The first entry of the save that `match` takes and is not taken yet.
        const auto take = [&](const std::function<bool(const jsonxx::Value&)>& match) -> const jsonxx::Value* {
            for (size_t j = 0; j < saved.size(); j++)
                if (!taken[j] && match(saved.values()[j])) return taken[j] = true, &saved.values()[j];
            return nullptr;
        };
        if (key == "map" || key == "parts") {
            // The last entry of a name is the one kept.
            for (size_t i = 0; i < read.size(); i++) {
                const jsonxx::Value& at = read.values()[i];
                bool later = false;
                for (size_t k = i + 1; k < read.size() && !later; k++)
                    later = read.values()[k].is<Object>() && NameOf(read.values()[k]) == NameOf(at);
                const jsonxx::Value* with =
                    at.is<Object>() && !later
                        ? take([&](const jsonxx::Value& s) { return s.is<Object>() && NameOf(s) == NameOf(at); })
                        : nullptr;
                if (with) Compare(at, *with, entry(i).path, "");
                else found.push_back(entry(i));
            }
        } else if (key == "keys") {
            for (size_t i = 0; i < read.size(); i++) {
                const jsonxx::Value& at = read.values()[i];
                const jsonxx::Value* with =
                    at.is<Object>() ? take([&](const jsonxx::Value& s) { return TimeOf(s) == TimeOf(at); }) : nullptr;
                if (with) Compare(at, *with, entry(i).path, "");
                else found.push_back(entry(i));
            }
        } else if (path == "Inputs.values" || path == "deployTextureList") {
            for (size_t i = 0; i < read.size(); i++) {
                bool there = false;
                for (const jsonxx::Value& s : saved.values()) there = there || Same(read.values()[i], s, "");
                if (!there || !read.values()[i].is<jsonxx::String>()) found.push_back(entry(i));
            }
        } else {
            // By position: the longest run of entries the save gives back
            // in order; each entry outside it is one difference.
            const size_t n = read.size(), m = saved.size();
            std::vector<std::vector<size_t>> longest(n + 1, std::vector<size_t>(m + 1, 0));
            for (size_t i = n; i-- > 0;)
                for (size_t j = m; j-- > 0;)
                    longest[i][j] = Same(read.values()[i], saved.values()[j], key)
                                        ? longest[i + 1][j + 1] + 1
                                        : std::max(longest[i + 1][j], longest[i][j + 1]);
            for (size_t i = 0, j = 0; i < n;) {
                if (j < m && Same(read.values()[i], saved.values()[j], key) &&
                    longest[i][j] == longest[i + 1][j + 1] + 1) {
                    i++, j++;
                } else if (j < m && longest[i][j + 1] >= longest[i + 1][j]) {
                    j++;
                } else {
                    found.push_back(entry(i++));
                }
            }
        }
    }
};

// The comments of a text and the escapes in its strings that are not four
// hex digits of a code point (a high surrogate directly followed by a low
// one is one), each as "line L, column C" of where it starts.
void TextAside(const std::string& text, std::vector<Difference>& found)
{
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const size_t origin = i;
    const auto place = [&](size_t at) {
        const size_t from = text.rfind('\n', at);
        const size_t lineStart = from == std::string::npos || from < origin ? origin : from + 1;
        const long line = 1 + long(std::count(text.begin() + long(origin), text.begin() + long(at), '\n'));
        return StringFormat("line %ld, column %zu", line, at - lineStart + 1);
    };
    const auto hex4 = [&](size_t at, long& code) {
        if (at + 4 > text.size()) return false;
        code = 0;
        for (size_t k = at; k < at + 4; k++) {
            if (!isxdigit(static_cast<unsigned char>(text[k]))) return false;
            code =
                code * 16 + (isdigit(static_cast<unsigned char>(text[k])) ? text[k] - '0' : (text[k] | 32) - 'a' + 10);
        }
        return true;
    };
    char quote = 0;
    for (; i < text.size(); i++) {
        const char c = text[i];
        if (!quote) {
            if (c == '"' || c == '\'') quote = c;
            else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                found.emplace_back(place(i));
                while (i < text.size() && text[i] != '\n' && text[i] != '\r') i++;
            }
        } else if (c == quote) {
            quote = 0;
        } else if (c == '\\' && i + 1 < text.size()) {
            if (text[i + 1] != 'u') {
                i++;
                continue;
            }
            long code = 0, low = 0;
            const bool exact = hex4(i + 2, code);
            size_t length = 6;
            bool kept = exact && (code < 0xD800 || code > 0xDFFF);
            if (exact && code >= 0xD800 && code <= 0xDBFF && text.compare(i + 6, 2, "\\u") == 0 && hex4(i + 8, low) &&
                low >= 0xDC00 && low <= 0xDFFF) {
                kept = true;
                length = 12;
            }
            if (!kept) found.emplace_back(place(i));
            i += std::min(length, text.size() - i) - 1;
        }
    }
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// True when `index` is among the positions a line gives after a word of
// a list: "layer 2", "entries 0, 2", "entries 0-2".
bool Positioned(const std::string& line, long index)
{
    for (const char* word :
         {"entry ", "entries ", "layer ", "link ", "key ", "camera ", "graph ", "part ", "target "}) {
        for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
            const char* p = line.c_str() + at + strlen(word);
            while (isdigit(static_cast<unsigned char>(*p))) {
                char* stop = nullptr;
                const long first = strtol(p, &stop, 10);
                long last = first;
                if (*stop == '-' && isdigit(static_cast<unsigned char>(stop[1]))) last = strtol(stop + 1, &stop, 10);
                if (index >= first && index <= last) return true;
                p = stop;
                if (strncmp(p, ", ", 2) != 0) break;
                p += 2;
            }
        }
    }
    return false;
}

// A line of the load names the difference: its way down, its key (an
// entry's: its list's) in quotes or as the line's subject, its position in
// the words of its list, or its name in quotes.
bool Named(const Difference& difference, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        if (line.find(difference.path) != std::string::npos) return true;
        if (!difference.key.empty() && (line.find("\"" + difference.key + "\"") != std::string::npos ||
                                        line.find(": " + difference.key + " ") != std::string::npos))
            return true;
        if (!difference.name.empty() && line.find("\"" + difference.name + "\"") != std::string::npos) return true;
        if (difference.index >= 0 && Positioned(line, difference.index)) return true;
    }
    return false;
}

// A value of another type: a number as text, text as a number, a list as
// an object and so on.
jsonxx::Value Retyped(const jsonxx::Value& value)
{
    if (value.is<Number>()) return jsonxx::Value(StringFormat("%g", value.get<Number>()));
    if (value.is<jsonxx::String>()) return jsonxx::Value(7);
    if (value.is<jsonxx::Boolean>()) return jsonxx::Value(value.get<jsonxx::Boolean>() ? 1 : 0);
    if (value.is<Object>()) return jsonxx::Value(Array());
    if (value.is<Array>()) return jsonxx::Value(Object());
    return jsonxx::Value(0);
}

// What stands in the written text for a place a change is made at: a key or
// a string "\u0001marker\u0001", replaced in the text afterwards.
const std::string kMarker = "\x01marker\x01";
const std::string kMarkerText = "\"\\u0001marker\\u0001\"";

using Way = std::vector<std::pair<std::string, long>>;  // keys, or indexes (with key "")

enum ChangeKind { kDelete, kMisspell, kRetype, kSibling, kComment, kEscape, kChangeKinds };

// The container `value` with its member or entry `step` changed; `replace`
// gets the text the marker stands for when the change is made in the text.
jsonxx::Value ChangedAt(const jsonxx::Value& value, const std::pair<std::string, long>& step, ChangeKind kind,
                        std::string& replace, int variant)
{
    static const char* const escapes[] = {"\\uZZZZ", "\\ud800", "\\u12G4"};
    const std::string escape = escapes[variant % 3];
    if (value.is<Object>()) {
        const Object& from = value.get<Object>();
        const std::string& key = step.first;
        const jsonxx::Value& member = from.members().at(key);
        Object to;
        for (const auto& [k, v] : from.members())
            if (k != key) to.set(k, v);
        std::string misspelt = key.size() >= 2 ? key.substr(0, key.size() - 2) + key.back() + key[key.size() - 2] : key;
        if (misspelt == key || from.members().count(misspelt)) misspelt = key + "x";
        switch (kind) {
        case kDelete:
            break;
        case kMisspell:
            to.set(misspelt, member);
            break;
        case kRetype:
            to.set(key, Retyped(member));
            break;
        case kSibling:
            to.set(key, member);
            to.set(from.members().count("note") ? "note2" : "note", "hand-written");
            break;
        case kComment:
            to.set(kMarker, member);
            replace = "// hand-written\n\x02\"" + jsonxx::escape_json(key) + "\"";
            break;
        case kEscape:
            if (member.is<jsonxx::String>()) {
                to.set(key, kMarker);
                replace = "\"" + jsonxx::escape_json(member.get<jsonxx::String>()) + escape + "\"";
            } else {
                to.set(kMarker, member);
                replace = "\"" + jsonxx::escape_json(key) + escape + "\"";
            }
            break;
        default:
            break;
        }
        return jsonxx::Value(std::move(to));
    }
    const Array& from = value.get<Array>();
    const size_t at = size_t(step.second);
    Array to;
    for (size_t i = 0; i < from.size(); i++) {
        const jsonxx::Value& entry = from.values()[i];
        if (i != at) {
            to << entry;
            continue;
        }
        switch (kind) {
        case kDelete:
            break;
        case kMisspell:  // an entry given twice
            to << entry << entry;
            break;
        case kRetype:
            to << Retyped(entry);
            break;
        case kSibling:  // an entry of another kind after it
            to << entry << jsonxx::Value("hand-written");
            break;
        case kComment:
            to << jsonxx::Value(kMarker);
            replace = "// hand-written\n\x02" + jsonxx::write_value(0, "", entry);
            replace.resize(replace.size() - 2);  // its ",\n"
            break;
        case kEscape:
            to << jsonxx::Value(kMarker);
            replace = "\"a" + escape + "b\"";
            break;
        default:
            break;
        }
    }
    return jsonxx::Value(std::move(to));
}

// A copy of value with the change made at the end of way.
jsonxx::Value Changed(const jsonxx::Value& value, const Way& way, size_t at, ChangeKind kind, std::string& replace,
                      int variant)
{
    if (at + 1 == way.size()) return ChangedAt(value, way[at], kind, replace, variant);
    if (value.is<Object>()) {
        Object copy = value.get<Object>();
        copy.set(way[at].first, Changed(copy.members().at(way[at].first), way, at + 1, kind, replace, variant));
        return jsonxx::Value(std::move(copy));
    }
    Array copy;
    for (size_t i = 0; i < value.get<Array>().size(); i++) {
        const jsonxx::Value& entry = value.get<Array>().values()[i];
        copy << (long(i) == way[at].second ? Changed(entry, way, at + 1, kind, replace, variant) : entry);
    }
    return jsonxx::Value(std::move(copy));
}

// Documents made from the sample's, one change each: every member and entry
// (in the order a walk meets them) with each way a hand or another program
// changes one. Every 43rd of those pairs is made, so that each kind of
// change falls at members all over the document, at every depth, and the
// test stays short under the sanitizers.
std::vector<std::pair<std::string, std::string>> SampleChanged(const std::string& sample)
{
    const char* const kinds[] = {"deleted",         "misspelt or given twice",
                                 "of another type", "with an unknown sibling",
                                 "with a comment",  "with a replaced escape"};
    const jsonxx::Value document{Parse(sample)};
    std::vector<Way> ways;
    Way way;
    std::function<void(const jsonxx::Value&)> walk = [&](const jsonxx::Value& value) {
        if (value.is<Object>()) {
            for (const auto& [key, member] : value.get<Object>().members()) {
                way.push_back({key, -1});
                ways.push_back(way);
                walk(member);
                way.pop_back();
            }
        } else if (value.is<Array>()) {
            for (size_t i = 0; i < value.get<Array>().size(); i++) {
                way.push_back({"", long(i)});
                ways.push_back(way);
                walk(value.get<Array>().values()[i]);
                way.pop_back();
            }
        }
    };
    walk(document);

    std::vector<std::pair<std::string, std::string>> made;
    constexpr size_t kEvery = 43;
    for (size_t pair = 0; pair < ways.size() * kChangeKinds; pair += kEvery) {
        const Way& at = ways[pair / kChangeKinds];
        const ChangeKind kind = ChangeKind(pair % kChangeKinds);
        std::string replace;
        std::string text = Changed(document, at, 0, kind, replace, int(pair / kEvery)).get<Object>().json();
        const size_t marker = text.find(kMarkerText);
        if (marker != std::string::npos) {
            // After a comment line, what the marker stood for keeps its indent (\x02).
            const size_t lineStart = text.rfind('\n', marker) + 1;
            const size_t indent = replace.find('\x02');
            if (indent != std::string::npos) replace.replace(indent, 1, text.substr(lineStart, marker - lineStart));
            text.replace(marker, kMarkerText.size(), replace);
        }
        std::string where;
        for (const auto& [key, index] : at) where += index < 0 ? "." + key : "[" + std::to_string(index) + "]";
        made.push_back({where + " " + kinds[kind], text});
    }
    return made;
}

}  // namespace

TEST_F(Project, WhatAStartDoesWithADocumentAndWhatTheFirstSaveKeeps)
{
    namespace fs = std::filesystem;
    enum class Kept { Nothing, PartlyRead, Unreadable };
    const std::string stray = "{\n\t\"Cameras\": {\"gui\": {\"open\": 0}}},\n\t\"map\": []\n}\n}\n";
    const struct Case {
        const char* what;
        std::string document;
        std::string line;  // "" when the start says nothing about it
        Kept kept;
    } cases[] = {
        {"read whole", R"({"Sync": {"sync": {"bpm": 125}}})", "", Kept::Nothing},
        {"a byte-order mark at the start", "\xEF\xBB\xBF{\"Sync\": {\"sync\": {\"bpm\": 125}}}", "", Kept::Nothing},
        {"white space after the document", "{\"Sync\": {}}\n \n\t\n", "", Kept::Nothing},
        {"a comment after the document", "{\"Sync\": {}}\n// the end\n\n",
         "demo.json: a comment (at line 2, column 1) is text no save writes back", Kept::PartlyRead},
        {"comments in the document", "{\"Sync\": {\"sync\": {\"bpm\": 125} // fast\n}, // timeline\n}",
         "demo.json: 2 comments (at line 1, column 32 in Sync and line 2, column 4) are text no save writes back",
         Kept::PartlyRead},
        {"an escape the reader replaces", R"({"Parameters": {"map": [{"name": "a\uZZZZb", "values": [1]}]}})",
         "demo.json: the escape \"\\uZZZZ\" at line 1, column 36 in Parameters.map[0].name is no code point: a save "
         "writes what was read in its place",
         Kept::PartlyRead},
        {"a lone surrogate", R"({"Parameters": {"map": [{"name": "glow\ud83d", "values": [1]}]}})",
         "demo.json: the escape \"\\ud83d\" at line 1, column 39 in Parameters.map[0].name is no code point: a save "
         "writes what was read in its place",
         Kept::PartlyRead},
        {"escapes a save writes back", R"({"Parameters": {"map": [{"name": "\u00e9\ud83d\ude00\n", "values": [1]}]}})",
         "", Kept::Nothing},
        {"a member of a record the engine does not know",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1], "valeus": [2]}]}})",
         "demo.json: Parameters.map[0].valeus (an array) is not read; a save would leave it out", Kept::PartlyRead},
        {"a member of a graph the engine does not know",
         R"({"PostProcesses": {"map": [{"name": "g", "comment": "keep", "layers": []}]}})",
         "demo.json: PostProcesses.map[0].comment (a string (\"keep\")) is not read; a save would leave it out",
         Kept::PartlyRead},
        {"a member of a part the engine does not know", R"({"Parameters": {"map": [], "notes": "mine"}})",
         "demo.json: Parameters.notes (a string (\"mine\")) is not read; a save would leave it out", Kept::PartlyRead},
        {"a layer's member misspelt",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "Noise", "enabled": false}]}]}})",
         "demo.json: PostProcesses.map[0].layers[0].enabled (a boolean (false)) is not read; a save would leave it out",
         Kept::PartlyRead},
        {"a part's list under a key not read", R"({"Parameters": {"maps": [{"name": "glow", "values": [1]}]}})",
         "demo.json: Parameters.maps (an array) is not read; a save would leave it out", Kept::PartlyRead},
        {"a part's filter without its list", R"({"Parameters": {"filter": "glo"}})", "", Kept::Nothing},
        {"a window's flag a save writes otherwise", R"({"Sync": {"gui": {"open": 2}}})",
         "Sync: \"open\" of \"gui\" is 2, not 0 or 1; kept open, which a save writes as 1", Kept::PartlyRead},
        {"declared inputs neither sent nor bound", R"({"Inputs": {"values": ["beat", "pointer"]}})", "", Kept::Nothing},
        {"empty", "", "demo.json is empty (0 bytes): the project starts empty", Kept::Nothing},
        {"only white space", " \n\t\r\n", "demo.json is empty (5 bytes of white space): the project starts empty",
         Kept::Nothing},
        {"a part given twice", "{\"Sync\": {\"sync\": {\"bpm\": 90}},\n \"Sync\": {\"sync\": {\"bpm\": 125}}}",
         "demo.json: \"Sync\" is given twice (at line 1, column 2 and line 2, column 2), the last one is read",
         Kept::PartlyRead},
        {"a member given three times in a part", R"({"Sync": {"sync": {"bpm": 1, "bpm": 2, "bpm": 125}}})",
         "demo.json: \"bpm\" is given 3 times in Sync.sync (at line 1, column 20, line 1, column 30 and line 1, "
         "column 40), the last one is read",
         Kept::PartlyRead},
        {"a member given many times in a part",
         R"({"Sync": {"sync": {"bpm": 1, "bpm": 2, "bpm": 3, "bpm": 4, "bpm": 125}}})",
         "demo.json: \"bpm\" is given 5 times in Sync.sync (at line 1, column 20, line 1, column 30, line 1, column "
         "40, ... and line 1, column 60), the last one is read",
         Kept::PartlyRead},
        {"a key given twice in an entry of a list", R"({"RenderTargets": {"vector": [{"width": 8, "width": 9}]}})",
         "demo.json: \"width\" is given twice in RenderTargets.vector[0] (at line 1, column 32 and line 1, column "
         "44), the last one is read",
         Kept::PartlyRead},
        {"a part of the wrong type", R"({"PostProcesses": "main", "Sync": {"sync": {"bpm": 125}}})",
         "demo.json: the part \"PostProcesses\" is not an object, left out: the part keeps what it holds",
         Kept::PartlyRead},
        {"a part that is a list", R"({"Sync": [{"sync": {"bpm": 125}}]})",
         "demo.json: the part \"Sync\" is not an object, left out: the part keeps what it holds", Kept::PartlyRead},
        {"an entry that is not an object", R"({"Cameras": {"map": [7]}})",
         "Cameras: entry 0 of \"map\" is not an object, skipped", Kept::PartlyRead},
        {"a member of the wrong type", R"({"RenderTargets": {"vector": [{"width": "640", "height": 8}]}})",
         "render target 0: \"width\" is a string (\"640\"), not a number; used 0 (the window's width)",
         Kept::PartlyRead},
        {"values of the wrong type", R"({"Parameters": {"map": [{"name": "glow", "size": 1, "values": [true]}]}})",
         "parameter glow: entry 0 of \"values\" (a boolean (true)) is not a number within a float's range; it holds 0",
         Kept::PartlyRead},
        {"two records of one name",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1]}, {"name": "glow", "values": [2]}]}})",
         "Parameters: entry 1 of \"map\" is named \"glow\" as an earlier one is; its members go over that one's, and "
         "the two are saved as one",
         Kept::PartlyRead},
        {"keys given as an object",
         R"({"Parameters": {"map": [{"name": "fade", "values": [0], "animation": {"keys": {"time": 0}}}]}})",
         "parameter fade: \"keys\" is an object, not an array; the track has no keys", Kept::PartlyRead},
        {"members left out take their defaults", R"({"Sync": {"sync": {"orderRow": true}}})", "", Kept::Nothing},
        {"a stray brace after the document", R"({"Sync": {"sync": {"bpm": 125}}}})",
         "demo.json could not be read: not a JSON object at line 1, column 33: text after the closing brace of the "
         "document",
         Kept::Unreadable},
        {"a stray brace halfway", stray,
         "demo.json could not be read: not a JSON object at line 2, column 34: text after the closing brace of the "
         "document",
         Kept::Unreadable},
        {"text after the document", "{\"Sync\": {}}\n>>>>>>> theirs\n",
         "demo.json could not be read: not a JSON object at line 2, column 1: text after the closing brace of the "
         "document",
         Kept::Unreadable},
    };
    const auto copies = [this](Kept kind) {
        const char* pattern = kind == Kept::PartlyRead ? "demo_partly_read_*.json" : "demo_unreadable_*.json";
        return PlatformListFiles(dir.File("history"), pattern);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.File("history"));
        dir.Write("demo.json", c.document);
        ASSERT_TRUE(enNew(1280, 720));
        LogCapture log;
        ASSERT_TRUE(gEngine->Open("demo.json"));
        EXPECT_TRUE(gEngine->active);
        if (!c.line.empty()) {
            EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? "" : log.Lines()[0]);
        }
        EXPECT_EQ(log.Errors(), c.line.empty() ? 0 : 1);
        EXPECT_EQ(log.Contains("demo.json was read in part: it will be kept whole in ./history before a save writes "
                               "over it"),
                  c.kept == Kept::PartlyRead);
        EXPECT_EQ(gEngine->unreadablePath, c.kept == Kept::Nothing ? "" : "demo.json");
        if (c.kept == Kept::Nothing && c.line.empty()) {
            EXPECT_EQ(gEngine->sync.bpm == 125, c.document.find("125") != std::string::npos);
        }
        Object read;
        if (c.kept == Kept::Nothing && read.parse_document(c.document)) {
            // Read whole: a save gives back every member.
            Differences differences;
            differences.Members(read, Parse(gEngine->Document().json()), "");
            for (const Difference& difference : differences.found) ADD_FAILURE() << difference.path;
        }

        // The session's work, saved twice.
        gEngine->sync.bpm = 140;
        log.Clear();
        ASSERT_TRUE(gEngine->Save(""));
        EXPECT_EQ(Parse(dir.Read("demo.json")).get<Object>("Sync").get<Object>("sync").get<Number>("bpm"), 140);
        EXPECT_TRUE(copies(Kept::PartlyRead).size() + copies(Kept::Unreadable).size() == (c.kept != Kept::Nothing));
        if (c.kept != Kept::Nothing) {
            const std::vector<std::string> kept = copies(c.kept);
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(dir.Read("history/" + kept[0]), c.document);
            const char* which = c.kept == Kept::PartlyRead ? "which was read only in part" : "which could not be read";
            EXPECT_TRUE(log.Contains(std::string("demo.json, ") + which + ", is kept whole as ./history/" + kept[0]));
            ASSERT_TRUE(gEngine->Save(""));
            EXPECT_EQ(copies(c.kept), kept);
            EXPECT_EQ(dir.Read("history/" + kept[0]), c.document);
        }
        EXPECT_TRUE(gEngine->unreadablePath.empty());
    }
    fs::remove(dir.File("demo.json"));
}

TEST_F(Project, EmptyBadAndPartialDocuments)
{
    gEngine->sync.bpm = 140;
    LogCapture log;
    enLoad("", 0, true, false);
    EXPECT_TRUE(gEngine->active);
    enLoad(nullptr, 10, false, false);
    EXPECT_FALSE(gEngine->active);
    enLoad("{\"Sync\": {\"sync\": {\"bpm\": 1", -3, true, false);
    EXPECT_EQ(log.Errors(), 0);

    const char bad[] = "{\"Sync\": {\"sync\": {\"bpm\": 1";
    enLoad(bad, int(sizeof(bad) - 1), true, false);
    EXPECT_EQ(gEngine->sync.bpm, 140);
    EXPECT_EQ(log.Errors(), 1);

    // Only some parts: the rest start empty, but for what the host sent;
    // the top-level "time" is ignored.
    enInput1("kept", 1);
    gEngine->cameras.Get("before");
    const char partial[] = R"({"Sync": {"sync": {"bpm": 100}}, "time": 12345})";
    enLoad(partial, int(sizeof(partial) - 1), true, false);
    EXPECT_EQ(gEngine->sync.bpm, 100);
    EXPECT_EQ(gEngine->sync.time, 0);
    EXPECT_NE(gEngine->inputs.Find("kept"), nullptr);
    EXPECT_TRUE(gEngine->cameras.cameras.empty());
}

// The line for a document that cannot be read says what is wrong with it.
TEST_F(Project, UnreadableDocumentLineNamesTheProblem)
{
    std::string deep = "{\"Sync\": ";
    for (int i = 0; i < 600; i++) deep += "{\"a\": ";
    deep += "1" + std::string(601, '}');
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"{\"Sync\": {\"sync\": {\"bpm\": 1", "not a JSON object at line 1, column 28: expected ',' or '}'"},
        {"{\"Sync\": {\"sync\": {\"bpm\": 1\n  \"orders\": 2}}}",
         "not a JSON object at line 2, column 3: expected ',' or '}'"},
        {"[1, 2]", "not a JSON object at line 1, column 1: expected '{'"},
        // The 512th object inside the document's, each 6 bytes after the one before.
        {deep, "nested deeper than 512 levels at line 1, column " + std::to_string(10 + 6 * 511)},
        {"{\"Sync\": [[[" + std::string(600, '[') + "]]]]}", "nested deeper than 512 levels at line 1, column 521"},
        {"{\"Sync\": {\"sync\": {\"bpm\": 1e999}}}", "a number out of range at line 1, column 27"},
        {"{\"a\": [1, -2e400]}", "a number out of range at line 1, column 11"},
    };
    gEngine->sync.bpm = 140;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        LogCapture log;
        enLoad(c.text.data(), int(c.text.size()), true, false);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("project document could not be read: " + c.problem + " (" +
                                      std::to_string(c.text.size()) + " bytes); the project is unchanged"),
                  std::string::npos)
            << log.Lines()[0];
        EXPECT_EQ(gEngine->sync.bpm, 140);
    }
}

TEST_F(Project, TimeControlAndTheFirstFrameAfterALoad)
{
    static std::vector<std::string> calls;
    calls.clear();
    TimeControl control = {
        [] { return calls.push_back("GetEnd"), 90000; },
        [] { return calls.push_back("GetTime"), 0; },
        [](int ms) { calls.push_back("SetTime " + std::to_string(ms)); },
        [] { calls.push_back("OnLoad"); },
    };
    enTimeControl(nullptr);
    EXPECT_EQ(gEngine->sync.timeControl, nullptr);
    enTimeControl(&control);
    EXPECT_EQ(gEngine->sync.length, 90000);
    enTimeControl(nullptr);  // keeps the table
    EXPECT_EQ(gEngine->sync.timeControl, &control);

    calls.clear();
    const char doc[] = R"({"Sync": {"sync": {"bpm": 120, "saveTime": true, "time": 5000}}})";
    enLoad(doc, int(sizeof(doc) - 1), true, false);
    enPreProcess(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"OnLoad", "SetTime 5000", "GetEnd"}));
    EXPECT_EQ(gEngine->sync.pendingSeek, -1);
    calls.clear();
    enPreProcess(0);
    EXPECT_TRUE(calls.empty());
}

// For every document of a set (the sample's own, the sample's with one
// change each, the project fuzzer's seeds) either a save writes back every
// member as it was read, and the start says nothing of it, or the start
// names each difference in a counted line and the first save keeps the file
// whole in history, byte for byte. The differences are this test's own
// finding, from the text and the saved document read back.
TEST_F(Project, WhatASaveWouldNotWriteBackIsNamedAndKeptFirst)
{
    namespace fs = std::filesystem;
    File sample;
    ASSERT_TRUE(sample.LoadFromOS(ENGINE_SAMPLE_DATA "/demo.json", true));
    std::vector<std::pair<std::string, std::string>> documents = {
        {"the sample", std::string(sample.data, sample.size)}};
    for (auto& changed : SampleChanged(documents[0].second)) documents.push_back(std::move(changed));
    for (const fs::directory_entry& seed : fs::directory_iterator(ENGINE_FUZZ_CORPUS "/project")) {
        File file;
        ASSERT_TRUE(file.LoadFromOS(seed.path().string(), true));
        documents.push_back({"seed " + seed.path().filename().string(), std::string(file.data, file.size)});
    }
    ASSERT_GT(documents.size(), 500u);

    size_t kept = 0, whole = 0;
    for (const auto& [what, text] : documents) {
        SCOPED_TRACE(what);
        fs::remove_all(dir.File("history"));
        dir.Write("demo.json", text);
        ASSERT_TRUE(enNew(1280, 720));
        LogCapture log;
        ASSERT_TRUE(gEngine->Open("demo.json"));
        const unsigned counted = gEngine->loadDropped;
        std::vector<std::string> errors;
        for (const std::string& line : log.Lines())
            if (line.rfind("*** ", 0) == 0) errors.push_back(line);

        Object read;
        std::vector<Difference> found;
        jsonxx::DocumentRead parsed;
        if (read.parse_document(text, parsed)) {
            // What a save writes, read back.
            Differences differences;
            differences.Members(read, Parse(gEngine->Document().json()), "");
            found = std::move(differences.found);
            TextAside(text, found);
        }
        if (parsed.error == jsonxx::ParseError::None && found.empty()) {
            // Nothing to keep: the first save keeps no copy.
            whole++;
            EXPECT_EQ(counted, 0u) << Joined(errors);
            EXPECT_TRUE(gEngine->unreadablePath.empty());
            continue;
        }
        for (const Difference& difference : found)
            EXPECT_TRUE(Named(difference, errors)) << difference.path << " is not named in\n" << Joined(errors);
        EXPECT_EQ(gEngine->unreadablePath, "demo.json");
        if (parsed.error == jsonxx::ParseError::None) {
            EXPECT_GT(counted, 0u);
            EXPECT_TRUE(gEngine->readInPart);
            // Every save writes through to the disk: one in five is made
            // (and every one over a file that could not be read).
            if (kept++ % 5) continue;
        }
        ASSERT_TRUE(gEngine->Save(""));
        const std::vector<std::string> copies = PlatformListFiles(dir.File("history"), "demo_*read*.json");
        ASSERT_EQ(copies.size(), 1u);
        const char* kind = parsed.error == jsonxx::ParseError::None ? "demo_partly_read_" : "demo_unreadable_";
        EXPECT_EQ(copies[0].rfind(kind, 0), 0u) << copies[0];
        EXPECT_EQ(dir.Read("history/" + copies[0]), text);
    }
    // Both sides of the property are tried many times.
    EXPECT_GT(kept, 200u) << whole;
    EXPECT_GT(whole, 80u) << kept;
    fs::remove(dir.File("demo.json"));
}
