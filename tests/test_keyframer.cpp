// The keyframe timeline: its view maths over tempos and ends a document or a
// host can give (degenerate ones included), then the editor driven with
// synthetic input: scrub, pan, zoom, select, add, move, lock and delete keys,
// the menu and the New Time dialog.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <engine.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <limits>
#include <memory>
#include <vector>

#include "cameras/cameras.h"
#include "engine/engine.h"
#include "parameter_table.h"
#include "parameters/keyframer.h"
#include "parameters/parameters.h"
#include "parameters/sync.h"
#include "test_support.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// ---------------------------------------------------------------------------
// View maths
// ---------------------------------------------------------------------------

TEST(KeyFramerMaths, AScrubSeeksTheMouseTimeSnappedToItsRowWithinTheDemo)
{
    // The timeline spans x 100..600.
    struct Case {
        int bpm;
        int end;
        KeyFramerSpan view;
        float mouse;
        int seek;
    } cases[] = {
        {120, 300000, {0, 10000}, 509.5f, 8125},      // 8190 ms: order 1, row 1
        {120, 300000, {0, 10000}, 50, 0},             // left of the timeline
        {120, 300000, {295000, 10000}, 600, 300000},  // past the end
        {140, 300000, {0, 10000}, 450, 6955},         // rows of 107 ms: 7000 is order 1 row 1
        {15000, 300000, {0, 10000}, 350, 5000},       // rows of 1 ms
        {-1, 300000, {0, 10000}, 350.04f, 5000},      // no tempo: the mouse's own time
        {0, 300000, {0, 10000}, 350.04f, 5000},
        {15001, 300000, {0, 10000}, 350.04f, 5000},
        {-1, 300000, {0, 10000}, 50, 0},
        {120, 0, {0, 100}, 350, 0},  // a demo without length
        {120, -50, {0, 100}, 350, 0},
        {0, 0, {0, 100}, 600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bpm " << c.bpm << " end " << c.end << " mouse " << c.mouse);
        Sync sync;
        sync.bpm = c.bpm;
        const float t = KeyFramerXToTime(c.view, c.mouse, 100, 600);
        EXPECT_EQ(KeyFramerScrubTime(sync, t, c.end), c.seek);
    }
    Sync sync;
    sync.bpm = 120;
    EXPECT_EQ(KeyFramerScrubTime(sync, kNaN, 300000), 0);
    EXPECT_EQ(KeyFramerScrubTime(sync, 1e30f, 300000), 300000);
}

TEST(KeyFramerMaths, AViewIsFitBeforeItIsDrawn)
{
    struct Case {
        KeyFramerSpan view;
        int end;
        KeyFramerSpan fit;
    } cases[] = {
        {{0, -1}, 300000, {0, 300000}},  // a fresh view shows the whole length
        {{0, -1}, 0, {0, 100}},          // a host end of 0: never a width of 0
        {{0, -1}, -7, {0, 100}},
        {{0, kNaN}, 5000, {0, 5000}},
        {{kNaN, kInf}, 5000, {0, 5000}},
        {{0, 50}, 5000, {0, 100}},
        {{-5, 2000}, 5000, {0, 2000}},
        {{250, 9}, 300000, {250, 100}},
        {{1000, 4000}, 300000, {1000, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.view.from << " " << c.view.width << " end " << c.end);
        const KeyFramerSpan fit = KeyFramerFit(c.view, c.end);
        EXPECT_EQ(fit.from, c.fit.from);
        EXPECT_EQ(fit.width, c.fit.width);
    }
}

TEST(KeyFramerMaths, TimeAndXMapBothWaysAndDegenerateEdgesGiveNumbers)
{
    const KeyFramerSpan view{1000, 4000};
    EXPECT_FLOAT_EQ(KeyFramerTimeToX(view, 3000, 100, 500), 300);
    EXPECT_FLOAT_EQ(KeyFramerXToTime(view, 300, 100, 500), 3000);
    for (float x : {100.0f, 123.5f, 499.0f})
        EXPECT_NEAR(KeyFramerTimeToX(view, KeyFramerXToTime(view, x, 100, 500), 100, 500), x, 1e-3f);
    // A timeline of no width, a view of no width.
    EXPECT_EQ(KeyFramerXToTime(view, 300, 100, 100), 1000);
    EXPECT_EQ(KeyFramerTimeToX({0, 0}, 3000, 100, 500), 100);
    EXPECT_EQ(KeyFramerTimeToX({0, kNaN}, 3000, 100, 500), 100);
}

TEST(KeyFramerMaths, TheWheelZoomsAboutTheMouseBetweenTheLimits)
{
    struct Case {
        KeyFramerSpan view;
        float wheel;
        float fraction;
        int end;
        bool hovered;
        KeyFramerSpan zoomed;
    } cases[] = {
        {{0, 10000}, 1, 0.5f, 300000, true, {454.5454f, 9090.909f}},
        {{0, 10000}, -1, 0.5f, 300000, true, {-500, 11000}},  // the view then starts at 0
        {{0, 105}, 1, 0.5f, 300000, true, {0, 100}},          // never below 100 ms
        {{0, 290000}, -1, 0.5f, 300000, true, {0, 300000}},   // never past the whole
        {{0, 10000}, 1, 0.5f, 300000, false, {0, 10000}},     // another view's wheel
        {{0, 100}, -1, 0.5f, 0, true, {0, 100}},              // a demo without length
        {{0, 10000}, 0, 0.3f, 5000, false, {0, 5000}},        // the end shrank under the view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.view.from << " " << c.view.width << " wheel " << c.wheel);
        const KeyFramerSpan zoomed = KeyFramerZoom(c.view, c.wheel, c.fraction, c.end, c.hovered);
        EXPECT_NEAR(zoomed.from, c.zoomed.from, 1e-2f);
        EXPECT_NEAR(zoomed.width, c.zoomed.width, 1e-2f);
    }
    // The time under the mouse stays put.
    const KeyFramerSpan view{2000, 8000};
    for (float wheel : {1.0f, -1.0f, 3.0f}) {
        const KeyFramerSpan zoomed = KeyFramerZoom(view, wheel, 0.25f, 300000, true);
        EXPECT_NEAR(zoomed.from + 0.25f * zoomed.width, 4000.0f, 1e-2f) << wheel;
    }
}

TEST(KeyFramerMaths, APanMovesTheViewAgainstTheMouse)
{
    EXPECT_FLOAT_EQ(KeyFramerPan(1000, 50, 10000, 500), 0);
    EXPECT_FLOAT_EQ(KeyFramerPan(1000, -50, 10000, 500), 2000);
    EXPECT_FLOAT_EQ(KeyFramerPan(1000, 50, 10000, 0), 1000);
}

TEST(KeyFramerMaths, AKeysTooltipNamesItsTrackTimeAndValues)
{
    ScopedEngine engine;
    Parameter record;
    record.animation = std::make_unique<Animation>(&record);
    AnimationKey key;
    key.time = 8125;
    key.value[0] = 1;
    key.value[1] = 2;
    key.value[2] = 3;
    struct Case {
        int size;
        int type;
        int bpm;
        bool orderRow;
        const char* text;
    } cases[] = {
        {3, 7, 120, true, "   name: eye \n     ip: cat\n   time: 1:1\n values: 1.000000 2.000000 3.000000 "},
        {3, 7, 120, false, "   name: eye \n     ip: cat\n   time: 8125\n values: 1.000000 2.000000 3.000000 "},
        {3, 7, 0, true, "   name: eye \n     ip: cat\n   time: 8125\n values: 1.000000 2.000000 3.000000 "},
        {1, 0, 120, true, "  name: eye \n    ip: lin\n  time: 1:1\n value: 1.000000 "},
        {2, 12, 120, true, "   name: eye \n     ip: \n   time: 1:1\n values: 1.000000 2.000000 "},
        {4, 8, 140, true, "   name: eye \n     ip: her\n   time: 1:11\n values: 1.000000 2.000000 3.000000 0.000000 "},
        {0, 0, 120, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " bpm " << c.bpm);
        record.size = c.size;
        record.animation->type = c.type;
        gEngine->sync.bpm = c.bpm;
        gEngine->sync.orderRow = c.orderRow;
        EXPECT_EQ(KeyFramerTooltip("eye", record, key), c.text);
    }
    record.animation.reset();
}

// ---------------------------------------------------------------------------
// The editor
// ---------------------------------------------------------------------------

namespace {

struct HostClock {
    static int time;
    static int end;
    static std::vector<int> seeks;
    static int GetEnd() { return end; }
    static int GetTime() { return time; }
    static void SetTime(int ms) { seeks.push_back(ms); }
};
int HostClock::time = 0;
int HostClock::end = 300000;
std::vector<int> HostClock::seeks;

class KeyFramerGUI : public ParameterTable {
protected:
    void SetUp() override
    {
        ParameterTable::SetUp();
        gEngine->sync.bpm = 120;
        HostClock::seeks.clear();
    }
    void TearDown() override
    {
        camera.reset();
        ParameterTable::TearDown();
    }
    // The camera's table, collective as in its window.
    void UseCamera()
    {
        camera = std::make_unique<Camera>("cam");
        owner = camera.get();
        collective = true;
    }

    KeyFramer& Frames() { return *Owner().keyFramer; }

    ImRect Timeline()
    {
        ImGuiWindow* window = Window("childKeyFrames");
        return window ? window->InnerRect : ImRect();
    }
    ImVec2 At(int time, int row = 0)
    {
        const ImRect r = Timeline();
        return ImVec2(KeyFramerTimeToX({Frames().viewFrom, Frames().viewWidth}, float(time), r.Min.x, r.Max.x),
                      r.Min.y + 16 + 23 * float(row));
    }
    // A point of the timeline between the rows, at a fraction of its width.
    ImVec2 Across(float fraction)
    {
        const ImRect r = Timeline();
        return ImVec2(r.Min.x + fraction * r.GetWidth(), r.Max.y - 6);
    }
    void ShowView(float from, float width)
    {
        Frames().viewFrom = from;
        Frames().viewWidth = width;
        Step();
    }
    // A key at each time, made the way the editor makes them.
    void Keys(const std::string& name, std::initializer_list<int> times)
    {
        const int now = gEngine->sync.time;
        for (int t : times) {
            gEngine->sync.time = t;
            Record(name)->ToggleKey();
        }
        gEngine->sync.time = now;
    }
    void DoubleClick(ImVec2 at)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        // Long enough after any earlier click to start a double click of its own.
        for (int i = 0; i < 30; i++) Step();
        for (int i = 0; i < 2; i++) {
            io.MouseDown[0] = true;
            Step();
            io.MouseDown[0] = false;
            Step();
        }
    }
    // The timeline's right-click menu, then one of its items.
    bool MenuItem(const char* item)
    {
        Step();
        Click(Across(0.9f), 1);
        Step();
        ImGuiContext& g = *GImGui;
        if (g.OpenPopupStack.Size != 1) return false;
        if (ClickItem(g.OpenPopupStack[0].Window->Name, item)) return true;
        Click(ImVec2(1250, 700));  // away from every window: the menu closes
        return false;
    }
    // The time of the timeline under the mouse at `at` (the GUI takes whole pixels).
    int TimeUnder(ImVec2 at)
    {
        const ImRect r = Timeline();
        return int(KeyFramerXToTime({Frames().viewFrom, Frames().viewWidth}, std::floor(at.x), r.Min.x, r.Max.x));
    }
    // Vertices of lines of one colour in the timeline's draw list.
    int Lines(const ImVec4& colour)
    {
        ImGuiWindow* window = Window("childKeyFrames");
        if (!window) return -1;
        const ImU32 col = ImGui::ColorConvertFloat4ToU32(colour);
        int n = 0;
        for (const ImDrawVert& v : window->DrawList->VtxBuffer)
            if (v.col == col) n++;
        return n / 4;
    }

    std::unique_ptr<Camera> camera;
};

}  // namespace

TEST_F(KeyFramerGUI, AFreshViewShowsTheWholeLengthAndAHostEndOfZeroDividesNothing)
{
    set->AddFloat("a", 0);
    Step();
    EXPECT_EQ(Frames().viewFrom, 0.0f);
    EXPECT_EQ(Frames().viewWidth, 300000.0f);

    TimeControl host = {HostClock::GetEnd, HostClock::GetTime, HostClock::SetTime, nullptr};
    HostClock::end = 0;
    gEngine->sync.timeControl = &host;
    Frames().viewWidth = -1;
    Keys("a", {0});
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = Across(0.5f);
    for (int i = 0; i < 3; i++) {
        io.MouseWheel = -1;
        Step();
    }
    Click(Across(0.5f));
    EXPECT_EQ(Frames().viewWidth, 100.0f);
    EXPECT_TRUE(std::isfinite(Frames().viewFrom));
    EXPECT_EQ(gEngine->sync.time, 0) << "the seek stays in 0..end";
    HostClock::end = 300000;
}

TEST_F(KeyFramerGUI, ScrubbingSeeksTheRowUnderTheMouseOrWithoutATempoTheMouseTime)
{
    set->AddFloat("a", 0);
    ShowView(0, 10000);
    // Press at 8190 ms, drag out to the left.
    ImGuiIO& io = ImGui::GetIO();
    const ImRect r = Timeline();
    io.MousePos = ImVec2(r.Min.x + 0.819f * r.GetWidth(), r.Max.y - 6);
    Step();
    io.MouseDown[0] = true;
    Step();
    EXPECT_EQ(gEngine->sync.time, 8125);
    io.MousePos.x = r.Min.x - 40;
    Step();
    EXPECT_EQ(gEngine->sync.time, 0);
    io.MouseDown[0] = false;
    Step();
    EXPECT_FALSE(Frames().scrubbing);

    gEngine->sync.bpm = -1;
    Click(Across(0.5f));
    EXPECT_EQ(gEngine->sync.time, TimeUnder(Across(0.5f)));
    EXPECT_NEAR(gEngine->sync.time, 5000, 13) << "within a pixel";
    gEngine->sync.bpm = 0;
    Click(Across(0.25f));
    EXPECT_EQ(gEngine->sync.time, TimeUnder(Across(0.25f)));

    // An active engine with a host clock: the host seeks.
    gEngine->sync.bpm = 120;
    TimeControl host = {HostClock::GetEnd, HostClock::GetTime, HostClock::SetTime, nullptr};
    gEngine->sync.timeControl = &host;
    gEngine->active = true;
    Click(Across(0.819f));
    ASSERT_FALSE(HostClock::seeks.empty());
    EXPECT_EQ(HostClock::seeks.back(), 8125);
    gEngine->active = false;
    gEngine->sync.timeControl = nullptr;
}

TEST_F(KeyFramerGUI, AClickOnADotSelectsItAndAShiftDragPansWithoutScrubbing)
{
    set->AddFloat("a", 0);
    Keys("a", {1000, 5000});
    gEngine->sync.time = 300;
    ShowView(0, 10000);
    Click(At(5000));
    EXPECT_EQ(Frames().selectedTime, 5000);
    EXPECT_EQ(gEngine->sync.time, 300) << "no scrub";
    // Held on the dot: still no scrub.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = At(1000);
    Step();
    io.MouseDown[0] = true;
    Step();
    Step();
    io.MouseDown[0] = false;
    Step();
    EXPECT_EQ(Frames().selectedTime, 1000);
    EXPECT_EQ(gEngine->sync.time, 300);

    ShowView(1000, 10000);
    const ImRect r = Timeline();
    // Held for a frame past the drag threshold: the pan starts, then follows.
    io.KeyShift = true;
    const ImVec2 from = Across(0.5f);
    Hover(from);
    io.MouseDown[0] = true;
    Step();
    io.MousePos = ImVec2(from.x + 50, from.y);
    Step();
    Step();
    io.MouseDown[0] = false;
    Step();
    io.KeyShift = false;
    EXPECT_NEAR(Frames().viewFrom, 1000 - 50 * 10000 / r.GetWidth(), 1e-2f);
    EXPECT_EQ(gEngine->sync.time, 300);
}

TEST_F(KeyFramerGUI, TheWheelOverTheTimelineZoomsAboutTheMouse)
{
    set->AddFloat("a", 0);
    ShowView(0, 10000);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = Across(0.5f);
    const int under = TimeUnder(io.MousePos);
    io.MouseWheel = 1;
    Step();
    EXPECT_NEAR(Frames().viewWidth, 9090.909f, 1e-2f);
    EXPECT_NEAR(TimeUnder(io.MousePos), under, 1) << "the time under the mouse stays";
    io.MouseWheel = -2;
    Step();
    EXPECT_NEAR(Frames().viewFrom, 0, 1e-2f) << "never before 0";
}

TEST_F(KeyFramerGUI, ADoubleClickKeysTheSelectedUnboundRecordsAtTheCurrentTime)
{
    gEngine->inputs.Load(Parse(R"({"values": ["beat"]})"));
    set->AddFloat("a", 1);
    set->AddFloat("b", 2);
    set->AddFloat("c", 3);
    ASSERT_TRUE(Record("b")->Bind("beat"));
    gEngine->sync.time = 2000;
    Step();
    ASSERT_TRUE(ClickItem(kTable, "a"));
    ASSERT_TRUE(ClickItem(kTable, "b"));
    // The first click seeks the row under the mouse, the second keys it.
    DoubleClick(Across(0.9f));
    EXPECT_NE(gEngine->sync.time, 2000);
    ASSERT_NE(Record("a")->animation, nullptr);
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, gEngine->sync.time);
    EXPECT_EQ(Record("b")->animation, nullptr) << "bound to an input";
    EXPECT_EQ(Record("c")->animation, nullptr) << "not selected";

    DoubleClick(Across(0.9f));
    EXPECT_EQ(Record("a")->animation, nullptr) << "the second removes the key and the track";
}

TEST_F(KeyFramerGUI, KeypadKeysMoveTheSelectedKeyARowAndDeleteRemovesIt)
{
    set->AddFloat("a", 1);
    set->AddFloat("b", 2);
    Keys("a", {1000, 3000});
    Keys("b", {2000});
    ShowView(0, 10000);
    ASSERT_TRUE(ClickItem(kTable, "a"));
    Click(At(1000));
    ASSERT_EQ(Frames().selectedTime, 1000);

    Press(334);  // keypad +
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 1125);
    EXPECT_EQ(Frames().selectedTime, 1125);
    Press(333);  // keypad -
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 1000);

    // With b selected too: a steps, then b has no key at the new time, which
    // drops the selection.
    ASSERT_TRUE(ClickItem(kTable, "b"));
    Press(334);
    EXPECT_EQ(Frames().selectedTime, -1);
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 1125);
    EXPECT_EQ(Record("b")->animation->Keys()[0].time, 2000);

    // Delete: a's key goes; b, selected too, has none there and keeps its own.
    Click(At(1125));
    ASSERT_EQ(Frames().selectedTime, 1125);
    Press(261);
    ASSERT_NE(Record("a")->animation, nullptr);
    ASSERT_EQ(Record("a")->animation->Keys().size(), 1u);
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 3000);
    Click(At(3000));
    Press(261);
    EXPECT_EQ(Record("a")->animation, nullptr) << "a track left empty goes";
    ASSERT_NE(Record("b")->animation, nullptr);
    EXPECT_EQ(Record("b")->animation->Keys().size(), 1u);
}

TEST_F(KeyFramerGUI, DeleteTypedIntoATextFieldDeletesNoKey)
{
    Parameters& engineSet = gEngine->parameters;
    owner = &engineSet;
    draw = [&] { engineSet.GUI(); };
    engineSet.window.open = true;
    engineSet.AddFloat("level", 1);
    Keys("level", {1000});
    ShowView(0, 10000);
    ASSERT_TRUE(ClickItem("Parameters/childParameters", "level"));
    Click(At(1000));
    ASSERT_EQ(Frames().selectedTime, 1000);

    ASSERT_TRUE(ClickItem("Parameters/childFilter", "##filter_text"));
    Press(261);
    ASSERT_NE(Record("level")->animation, nullptr);
    ASSERT_TRUE(ClickItem("Parameters/childParameters", "##level"));
    Press(261);
    ASSERT_NE(Record("level")->animation, nullptr) << "nor in a number field";
    ASSERT_EQ(Record("level")->animation->Keys().size(), 1u);

    // Out of the field, Delete is the timeline's.
    Click(At(1000));
    Press(261);
    EXPECT_EQ(Record("level")->animation, nullptr);
}

TEST_F(KeyFramerGUI, ALockedCameraFliesItsKeysAndLetsGoOfKeysThatAreCleared)
{
    UseCamera();
    Keys("eye", {1000, 2000});
    ShowView(0, 10000);
    Click(At(1000, 2));  // fovy, cutting, eye: the third row
    ASSERT_EQ(Frames().selectedTime, 1000);
    ASSERT_TRUE(MenuItem("Lockeys"));
    EXPECT_TRUE(Frames().locked);
    EXPECT_EQ(camera->eye, Record("eye")->animation->FindKey(1000)->value);
    Step();
    EXPECT_GT(Lines(ImVec4(1, 0, 1, 1)), 0) << "the locked key is magenta";

    // Fly it: E lifts the key, not the live value.
    auto fly = [&] {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(1250, 700);
        io.KeysDown['E'] = true;
        Frame([&] { camera->Update(); });
        io.KeysDown['E'] = false;
    };
    fly();
    EXPECT_FLOAT_EQ(Record("eye")->animation->FindKey(1000)->value[2], 11.0f);
    EXPECT_FLOAT_EQ(Record("eye")->value[2], 10.0f);

    // Clear takes every key; the locked camera is back on its live values.
    ASSERT_TRUE(MenuItem("Clear"));
    ASSERT_NE(Record("eye")->animation, nullptr) << "Clear leaves the tracks";
    EXPECT_TRUE(Record("eye")->animation->Keys().empty());
    fly();
    EXPECT_EQ(camera->eye, Record("eye")->value);
    EXPECT_FLOAT_EQ(Record("eye")->value[2], 11.0f);

    // The collective key button keys every parameter at the lock's time.
    gEngine->sync.time = 1000;
    Step();
    ASSERT_TRUE(ClickItem(kTable, "0##fovy"));
    EXPECT_EQ(Record("fovy")->animation->Keys().size(), 1u);
    fly();
    EXPECT_EQ(camera->eye, Record("eye")->animation->FindKey(1000)->value);
    ASSERT_TRUE(ClickItem(kTable, "1##fovy"));
    EXPECT_EQ(Record("eye")->animation, nullptr);
    fly();
    EXPECT_EQ(camera->eye, Record("eye")->value);

    ASSERT_TRUE(MenuItem("ReleaseKeys"));
    EXPECT_FALSE(Frames().locked);
    EXPECT_EQ(Frames().selectedTime, -1);
}

TEST_F(KeyFramerGUI, NewTimeMovesTheSelectedKeyToATypedRowOrLeavesIt)
{
    set->AddFloat("a", 1);
    Keys("a", {1000, 3000});
    ShowView(0, 10000);
    ASSERT_FALSE(MenuItem("Time")) << "offered only with a key selected";
    Step();
    Click(At(1000));
    ASSERT_TRUE(MenuItem("Time"));
    Step();
    ASSERT_NE(Window("New Time"), nullptr);

    auto typeRow = [&](const char* row) {
        ASSERT_TRUE(ClickItem("New Time", "##row"));
        SelectAll();
        Type(row);
        Press(257);
    };
    typeRow("10");
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 1250);
    EXPECT_EQ(Frames().selectedTime, 1250);

    // Past the next key: nothing moves.
    typeRow("40");
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 1250);
    EXPECT_EQ(Frames().selectedTime, 1250);

    // Without a tempo there are no rows to move to.
    gEngine->sync.bpm = 0;
    typeRow("12");
    EXPECT_EQ(Record("a")->animation->Keys()[0].time, 1250);
    ASSERT_TRUE(ClickItem("New Time", "Close"));
    Step();
    EXPECT_EQ(Window("New Time"), nullptr);
}

TEST_F(KeyFramerGUI, TheGridShowsOrdersAndOnceZoomedInRowsOnlyWithATempo)
{
    set->AddFloat("a", 0);
    const ImVec4 order(0.25f, 0.25f, 0.25f, 1), row(0.125f, 0.125f, 0.125f, 1);
    struct Case {
        int bpm;
        float width;
        int orders;
        int rows;
    } cases[] = {
        {120, 300000, 37, 0},  // (300000 + 1) / 8000 orders, no rows at this width
        {120, 10000, 2, 79},   // orders 0 and 1 in sight; rows of 125 ms up to 10000
        {-1, 10000, 0, 0},    {0, 10000, 0, 0}, {15001, 10000, 0, 0}, {20000, 300000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bpm " << c.bpm << " width " << c.width);
        gEngine->sync.bpm = c.bpm;
        ShowView(0, c.width);
        EXPECT_EQ(Lines(order), c.orders);
        EXPECT_EQ(Lines(row), c.rows);
    }
    // The fastest tempo over a long demo draws no more lines than pixels.
    gEngine->sync.bpm = 15000;
    gEngine->sync.length = 2000000000;
    ShowView(0, 2000000000);
    EXPECT_EQ(Lines(row), 0);
    EXPECT_LE(Lines(order), int(Timeline().GetWidth()) + 1);
}

TEST_F(KeyFramerGUI, ANewTimeDialogWhoseSetGoesBlocksNothing)
{
    set->AddFloat("a", 1);
    Keys("a", {1000, 3000});
    ShowView(0, 10000);
    Click(At(1000));
    ASSERT_TRUE(MenuItem("Time"));
    Step();
    ASSERT_NE(Window("New Time"), nullptr);
    bool pressed = false;
    draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 400));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::Begin("other");
        if (ImGui::Button("press")) pressed = true;
        ImGui::End();
    };
    set.reset();
    for (int i = 0; i < 5; i++) Step();
    EXPECT_EQ(Window("New Time"), nullptr);
    ASSERT_TRUE(ClickItem("other", "press"));
    EXPECT_TRUE(pressed) << "the modal went with its set";
}
