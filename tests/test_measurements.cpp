// CPU and GPU timers, their windows, Export and the markers (the GPU cases
// need a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <engine.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/engine.h"
#include "fbo/fbo.h"
#include "gl_fixture.h"
#include "imgui_fixture.h"
#include "measurements/measurements.h"
#include "platform/counter.h"
#include "platform/dialog.h"
#include "test_support.h"

namespace {

// The counter the CPU timers read, in nanoseconds, set by hand.
int64_t gNow = 0;
// Installed as the counter hook, so every CPU timer reads gNow and each test sets time exactly
// instead of depending on the real clock.
int64_t FakeCounter()
{
    return gNow;
}
// Converts milliseconds to the counter's nanoseconds, e.g. Ms(1.5) = 1500000; fractions below a
// nanosecond are cut off by the int64_t conversion.
int64_t Ms(double ms)
{
    return int64_t(ms * 1e6);
}

// Each test starts with the counter at 0 and hooked; TearDown unhooks it so later suites read the
// real clock again.
class CPUTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNow = 0;
        PlatformSetCounterHook(FakeCounter);
    }
    void TearDown() override { PlatformSetCounterHook(nullptr); }
};

// Every dialog answers with gDialogPath, or cancels when it is empty.
std::string gDialogPath;
std::string gDialogTitle;
std::vector<std::string> gDialogFilter;
// Records the title and filter for later checks, refuses open dialogs and returns false on an
// empty path, which Export treats as a cancel.
bool AnswerDialog(const char* title, const std::vector<std::string>& filter, bool open, std::string* path)
{
    gDialogTitle = title;
    gDialogFilter = filter;
    if (open || gDialogPath.empty()) return false;
    *path = gDialogPath;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPU timers
// ---------------------------------------------------------------------------

TEST_F(CPUTimers, CPUTimerMeasuresFromBeginToEndAndNeverGoesBelowZero)
{
    // Counter readings in milliseconds at construction, Begin and End, with the text GetResult
    // should give; e.g. 1010 to 1010.5 gives 0.5 ms, printed with six decimals.
    struct Case {
        double created, begin, end;
        const char* result;
    } cases[] = {
        {0, 10, 25, "15.000000"},
        {1000, 1010, 1010.5, "0.500000"},
        {0, 25, 10, "0.000000"},     // the clock went backwards
        {500, 100, 50, "0.000000"},  // and before the timer was made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // The counter is set before the timer is built so the last case also covers a Begin
        // earlier than the construction time.
        gNow = Ms(c.created);
        MeasurementCPU timer;
        gNow = Ms(c.begin);
        timer.Begin();
        gNow = Ms(c.end);
        timer.End();
        EXPECT_EQ(timer.GetResult(), c.result);
        // The numeric result is checked as well as its text, so a negative value cannot hide
        // behind the formatting.
        EXPECT_GE(timer.result, 0.0);
    }
}

TEST_F(CPUTimers, MinimumAndMaximumFollowTheResultOnlyWhenReadAndResetToTheirStartValues)
{
    MeasurementCPU timer;
    // The bounds start at DBL_MAX and DBL_MIN, the smallest positive double, so the first read
    // result replaces both.
    EXPECT_EQ(timer.minimum, DBL_MAX);
    EXPECT_EQ(timer.maximum, DBL_MIN);
    EXPECT_EQ(timer.GetSnapshot(), "0.000000");

    gNow = Ms(10);
    timer.Begin();
    gNow = Ms(25);
    timer.End();
    // The bounds move only when GetMinimum or GetMaximum reads them, so a finished section alone
    // leaves DBL_MAX in place.
    EXPECT_EQ(timer.minimum, DBL_MAX) << "End alone must not move the minimum";
    EXPECT_EQ(timer.GetMinimum(), "15.000000");
    EXPECT_EQ(timer.GetMaximum(), "15.000000");

    // The counter is still at 25 ms, so this section runs from 25 to 30 ms: the result is 5, the
    // minimum drops to 5 and the maximum keeps 15.
    timer.Begin();
    gNow = Ms(30);
    timer.End();
    EXPECT_EQ(timer.GetMinimum(), "5.000000");
    EXPECT_EQ(timer.GetMaximum(), "15.000000");
    // Snapshot copies the current result of 5; before it, GetSnapshot gave the start value of
    // zero.
    timer.Snapshot();
    EXPECT_EQ(timer.GetSnapshot(), "5.000000");

    timer.Reset();
    EXPECT_EQ(timer.minimum, DBL_MAX);
    EXPECT_EQ(timer.maximum, DBL_MIN);
    EXPECT_EQ(timer.GetSnapshot(), "5.000000") << "Reset keeps the snapshot";
}

TEST_F(CPUTimers, CPUTimersAreNumberedInOrderOfCreation)
{
    MeasurementCPU first, second;
    // Serials come from a count shared by all CPU timers and rise by one per construction; GetId
    // is that serial in decimal.
    EXPECT_EQ(second.serial, first.serial + 1);
    EXPECT_EQ(first.GetId(), std::to_string(first.serial));
}

// ---------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------

class MeasurementMarkers : public CPUTimers {};

TEST_F(MeasurementMarkers, MarkersRunOnlyInGUIModeZeroWithTheirTimingOn)
{
    // Only mode 0 with CPU timing on records "x"; a name comes back in mode 0 when either CPU or
    // GPU timing is on, and in no other mode.
    struct Case {
        int mode;
        bool cpu, gpu;
        bool timed;
        const char* name;  // enMarkerNameFromInt("Layer", 3)
    } cases[] = {
        {0, true, false, true, "Layer3"}, {0, false, false, false, nullptr}, {1, true, false, false, nullptr},
        {2, true, true, false, nullptr},  {0, false, true, false, "Layer3"},  // the name serves GPU markers too
    };
    ScopedEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " cpu " << c.cpu << " gpu " << c.gpu);
        // A fresh engine each case keeps a timer from an earlier case out of the map.
        ASSERT_TRUE(enNew(1280, 720));
        gEngine->guiMode = c.mode;
        gEngine->measurements.cpuEnabled = c.cpu;
        gEngine->measurements.gpuEnabled = c.gpu;
        // Begin at 1 ms and End at 4 ms, so a recorded timer reads 3 ms.
        gNow = Ms(1);
        enCPUMarkerBegin("x");
        gNow = Ms(4);
        enCPUMarkerEnd("x");
        const MeasurementMap& cpu = gEngine->measurements.cpu;
        EXPECT_EQ(cpu.count("x"), c.timed ? 1u : 0u);
        if (c.timed) {
            EXPECT_EQ(cpu.at("x")->GetResult(), "3.000000");
        }

        const char* name = enMarkerNameFromInt("Layer", 3);
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
    }
}

TEST_F(MeasurementMarkers, MarkerEdgeCases)
{
    ScopedEngine engine;
    Measurements& block = gEngine->measurements;
    block.cpuEnabled = true;

    // An End of a name never begun makes nothing.
    enCPUMarkerEnd("never");
    EXPECT_TRUE(block.cpu.empty());
    // Null names create no entry, and a null prefix gives no name.
    enCPUMarkerBegin(nullptr);
    enCPUMarkerEnd(nullptr);
    EXPECT_EQ(enMarkerNameFromInt(nullptr, 1), nullptr);
    EXPECT_TRUE(block.cpu.empty());

    // Switching timing off stops sections from ending but keeps the timer.
    gNow = Ms(0);
    enCPUMarkerBegin("x");
    gNow = Ms(2);
    enCPUMarkerEnd("x");
    // Timing is switched off after one full 0 to 2 ms section, so the ignored second pair (ending
    // at 10 ms) must leave the result at 2 ms.
    block.cpuEnabled = false;
    enCPUMarkerBegin("x");
    gNow = Ms(10);
    enCPUMarkerEnd("x");
    ASSERT_EQ(block.cpu.count("x"), 1u);
    EXPECT_EQ(block.cpu.at("x")->GetResult(), "2.000000");

    // A long name is cut to the 255 bytes the buffer holds.
    block.cpuEnabled = true;
    // 400 bytes go in; the name comes back as the first 255 of them.
    const std::string longName(400, 'n');
    const char* name = enMarkerNameFromInt(longName.c_str(), 12);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(strlen(name), 255u);
    EXPECT_EQ(std::string(name), longName.substr(0, 255));

    // Without an Engine nothing happens.
    Engine* current = gEngine;
    // With gEngine null the calls return without effect; the pointer is restored before
    // ScopedEngine cleans up.
    gEngine = nullptr;
    enCPUMarkerBegin("y");
    enGPUMarkerBegin("y");
    EXPECT_EQ(enMarkerNameFromInt("y", 1), nullptr);
    gEngine = current;
    EXPECT_EQ(block.cpu.count("y"), 0u);
}

TEST_F(MeasurementMarkers, TheFrameTimesTheAnimationStepInTheEditorsMode)
{
    ScopedEngine engine;
    // enPreProcess(0) records the "CalcAnimations" section in mode 0 only, even with CPU timing on
    // in modes 1 and 2.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(enNew(1280, 720));
        gEngine->guiMode = mode;
        gEngine->measurements.cpuEnabled = true;
        enPreProcess(0);
        EXPECT_EQ(gEngine->measurements.cpu.count("CalcAnimations"), mode == 0 ? 1u : 0u);
    }
    // A new engine has CPU timing off, so the same step records nothing.
    ASSERT_TRUE(enNew(1280, 720));
    enPreProcess(0);
    EXPECT_TRUE(gEngine->measurements.cpu.empty()) << "timing is off at start";
}

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

class MeasurementExport : public CPUTimers {
protected:
    void SetUp() override
    {
        // The counter hook comes first, then the dialog hook; clearing the path makes cancel the
        // default answer.
        CPUTimers::SetUp();
        PlatformSetFileDialogHook(AnswerDialog);
        gDialogPath.clear();
    }
    void TearDown() override
    {
        PlatformSetFileDialogHook(nullptr);
        CPUTimers::TearDown();
    }

    // Timers "b" (3 ms) then "a" (1.5 ms).
    MeasurementMap TwoTimers()
    {
        // "b" is inserted before "a", so the a-then-b lines in the export show name order, not
        // insertion order.
        MeasurementMap map;
        for (auto [name, ms] : {std::pair<const char*, double>{"b", 3}, {"a", 1.5}}) {
            auto timer = std::make_unique<MeasurementCPU>();
            // Each timer begins at 0, so its result is exactly its listed milliseconds.
            gNow = 0;
            timer->Begin();
            gNow = Ms(ms);
            timer->End();
            map.emplace(name, std::move(timer));
        }
        return map;
    }
};

TEST_F(MeasurementExport, WritesOneLinePerTimerInNameOrderUnderACsvName)
{
    TempDir dir;
    // ".csv" is added unless the text after the last '.' is exactly "csv"; a trailing '.' is
    // dropped first (m. to m.csv), the check is case-sensitive (m.CSV gains .csv), and a name with
    // no dot always gains it.
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"m", "m.csv"},         {"m.", "m.csv"},         {"m.csv", "m.csv"},
        {"m.txt", "m.txt.csv"}, {"m.csv.", "m.csv.csv"},  // only the text after the last '.' counts
        {"m.CSV", "m.CSV.csv"}, {"csv", "csv.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The folder is emptied each case so the count of one file at the end covers only this
        // case's output.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        MeasurementMap map = TwoTimers();
        gDialogPath = dir.File(c.chosen);
        EXPECT_TRUE(Measurements::Export(map));
        EXPECT_EQ(gDialogTitle, "Export");
        ASSERT_FALSE(gDialogFilter.empty());
        EXPECT_EQ(gDialogFilter[1], "*.csv");
        // Never shown in a table: the export itself moves min and max.
        EXPECT_EQ(dir.Read(c.written), "a;1.500000;1.500000;1.500000\nb;3.000000;3.000000;3.000000\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST_F(MeasurementExport, CancelWritesNothingAndAFailedWriteLogsAnError)
{
    TempDir dir;
    MeasurementMap map = TwoTimers();
    LogCapture log;
    // An empty path makes the dialog cancel: Export returns false, writes nothing and logs no
    // error.
    gDialogPath.clear();
    EXPECT_FALSE(Measurements::Export(map));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    EXPECT_EQ(log.Errors(), 0);

    // A path inside folders that do not exist makes the write fail; exactly one error is logged
    // and it names the path.
    gDialogPath = dir.File("missing/folder/m.csv");
    EXPECT_FALSE(Measurements::Export(map));
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("missing/folder/m.csv"));
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

TEST(MeasurementsDocument, WindowStatesSitAtTheTopLevelAndTimersAreNotSaved)
{
    ScopedEngine engine;
    // "guiCPU" is open with a four-number "data" array read as the window rect; "guiGPU" is closed
    // with no "data".
    const std::string text = R"({"guiCPU": {"open": 1, "data": [1, 2, 300, 400]}, "guiGPU": {"open": 0}})";
    gEngine->Load(text.c_str(), int(text.size()), true);
    Measurements& block = gEngine->measurements;
    EXPECT_TRUE(block.cpuWindow.open);
    ASSERT_TRUE(block.cpuWindow.rect.has_value());
    EXPECT_EQ((*block.cpuWindow.rect)[2], 300.0f);
    EXPECT_FALSE(block.gpuWindow.open);

    block.cpuEnabled = true;
    // A timer is started so the saved text can show that timer names are not written.
    block.BeginCPU("timer");
    jsonxx::Object document = gEngine->Document();
    ASSERT_TRUE(document.has<jsonxx::Object>("guiCPU"));
    const jsonxx::Object& cpu = document.get<jsonxx::Object>("guiCPU");
    EXPECT_EQ(cpu.get<jsonxx::Number>("open"), 1);
    ASSERT_TRUE(cpu.has<jsonxx::Array>("data"));
    EXPECT_EQ(cpu.get<jsonxx::Array>("data").get<jsonxx::Number>(2), 300);
    EXPECT_TRUE(document.has<jsonxx::Object>("guiGPU"));
    // Neither a timer name nor any enable flag appears anywhere in the saved text.
    EXPECT_EQ(document.json().find("timer"), std::string::npos);
    EXPECT_EQ(document.json().find("enable"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

class MeasurementWindows : public HeadlessGUI {
protected:
    void SetUp() override
    {
        HeadlessGUI::SetUp();
        // Each frame drawn by the tests runs the CPU and GPU measurement windows.
        scene = [] { gEngine->measurements.GUI(); };
    }

    // Gives each test its own engine, which the scene reaches through gEngine.
    ScopedEngine engine;

    // A click on the first item of the named window (its "enable" check box).
    void ClickEnable(const char* title)
    {
        // One frame first, so the window exists and its content start position is known before the
        // click.
        Frame(scene);
        ImGuiWindow* window = ImGui::FindWindowByName(title);
        ASSERT_NE(window, nullptr) << title;
        // The check box is a square one frame height wide; the click lands at its centre, measured
        // from where the window's content begins.
        const float size = ImGui::GetFrameHeight();
        Click(ImVec2(window->DC.CursorStartPos.x + size * 0.5f, window->DC.CursorStartPos.y + size * 0.5f));
    }
};

TEST_F(MeasurementWindows, SwitchingCPUTimingOnResetsEveryTimer)
{
    Measurements& block = gEngine->measurements;
    block.cpuWindow.open = true;
    block.cpuEnabled = true;
    block.BeginCPU("a");
    block.EndCPU("a");
    // The cast holds because BeginCPU filled the CPU map with MeasurementCPU timers.
    auto* timer = static_cast<MeasurementCPU*>(block.cpu.at("a").get());
    // Kept bounds of 1 and 9 around a result of 5: only a reset lets the
    // table's reads bring both to 5.
    timer->minimum = 1;
    timer->maximum = 9;
    timer->result = 5;
    block.cpuEnabled = false;

    // The click frame turns timing on, which resets the bounds; the table then reads the result of
    // 5 into both.
    ClickEnable("CPU - Measurements");
    EXPECT_TRUE(block.cpuEnabled);
    EXPECT_EQ(timer->minimum, 5.0);
    EXPECT_EQ(timer->maximum, 5.0);

    // A second click on the same box turns timing off again.
    ClickEnable("CPU - Measurements");
    EXPECT_FALSE(block.cpuEnabled);
    EXPECT_EQ(block.cpu.count("a"), 1u) << "switching off keeps the timers";
}

// ---------------------------------------------------------------------------
// GPU timers
// ---------------------------------------------------------------------------

class GPUTimers : public MeasurementWindows {
protected:
    // Runs once for the suite; without a GL context every GPU test fails here.
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureGLContext()) << "no GL context (is a display set?)"; }
    void SetUp() override
    {
        MeasurementWindows::SetUp();
        // A driver without timer queries skips the test instead of failing it.
        if (!MeasurementGPU::Available()) GTEST_SKIP() << "the driver has no timer queries";
    }
};

TEST_F(GPUTimers, AFullScreenClearTakesTime)
{
    FBO target;
    ASSERT_TRUE(target.Create(1280, 720, true, 0, false));
    target.Bind();
    gEngine->measurements.gpuEnabled = true;
    enGPUMarkerBegin("clear");
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    enGPUMarkerEnd("clear");
    target.UnBind();
    // The default framebuffer is bound explicitly after UnBind, so later GL calls in the process
    // draw to it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    ASSERT_EQ(gEngine->measurements.gpu.count("clear"), 1u);
    auto* timer = static_cast<MeasurementGPU*>(gEngine->measurements.gpu.at("clear").get());
    EXPECT_GT(timer->result, 0u);
    // The result is the difference of the two query timestamps, and GetId joins the two query
    // names with a colon.
    EXPECT_EQ(timer->result, timer->end - timer->begin);
    EXPECT_EQ(timer->GetId(), std::to_string(timer->queries[0]) + ":" + std::to_string(timer->queries[1]));
    EXPECT_NE(timer->GetResult(), "0.000000");
    // Not read by a table yet: the start values.
    EXPECT_EQ(timer->minimum, 4294967295u);
    EXPECT_EQ(timer->maximum, 0u);
}

TEST_F(GPUTimers, SwitchingGPUTimingOnResetsMinimumAndMaximum)
{
    Measurements& block = gEngine->measurements;
    block.gpuWindow.open = true;
    block.gpuEnabled = true;
    block.BeginGPU("a");
    block.EndGPU("a");
    auto* timer = static_cast<MeasurementGPU*>(block.gpu.at("a").get());
    // The same kept bounds of 1 and 9 around 5 as in the CPU case; only a reset lets the table's
    // reads bring both to 5.
    timer->minimum = 1;
    timer->maximum = 9;
    timer->result = 5;
    block.gpuEnabled = false;

    ClickEnable("GPU - Measurements");
    ASSERT_TRUE(block.gpuEnabled);
    EXPECT_EQ(timer->minimum, 5u);
    EXPECT_EQ(timer->maximum, 5u);
}

TEST_F(GPUTimers, QueriesAreReleasedWithTheEngine)
{
    gEngine->measurements.gpuEnabled = true;
    enGPUMarkerBegin("a");
    enGPUMarkerEnd("a");
    auto* timer = static_cast<MeasurementGPU*>(gEngine->measurements.gpu.at("a").get());
    // The names are copied first, because enNew destroys the engine and with it the timer that
    // holds them.
    const GLuint queries[2] = {timer->queries[0], timer->queries[1]};
    EXPECT_TRUE(glIsQuery(queries[0]));
    EXPECT_TRUE(glIsQuery(queries[1]));
    // Replacing the engine deletes its queries, so afterwards neither name is a query any more.
    ASSERT_TRUE(enNew(1280, 720));
    EXPECT_FALSE(glIsQuery(queries[0]));
    EXPECT_FALSE(glIsQuery(queries[1]));
}
