// Render targets: the project part, its window and the exported calls
// (needs a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <sys/resource.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <engine.h>
#include <functional>
#include <imgui.h>
#include <iterator>

#include "engine/engine.h"
#include "layers/layer.h"
#include "measurements/measurements.h"
#include "platform/memory.h"
#include "gl_fixture.h"
#include "gui_probe.h"
#include "imgui_fixture.h"
#include "log/strings.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "rendertargets/rendertargets.h"
#include "test_support.h"
#include "window/glcontext.h"

using jsonxx::Object;

namespace {

// GL for the framebuffers, a headless GUI for the window, an Engine of
// 1280 x 720 for the targets that follow its size.
class RenderTargetsTest : public HeadlessGUI {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureGLContext()) << "no GL context (is a display set?)"; }

    ScopedEngine engine;
};

const char* kTwoTargets = R"({"RenderTargets": {"gui": {"open": 1}, "vector": [
    {"width": 0, "height": 0, "depth": true, "samples": 0, "mipmap": false},
    {"width": 320, "height": 200, "depth": false, "samples": 4, "mipmap": true}]}})";

}  // namespace

TEST_F(RenderTargetsTest, LoadCreatesEveryTargetAndSavesTheDocumentBackExactly)
{
    RenderTargets targets;
    Object document = Parse(kTwoTargets);
    DataLoadAll({&targets}, document);
    ASSERT_EQ(targets.Count(), 2u);
    const RenderTarget* full = targets.Get(0);
    const RenderTarget* small = targets.Get(1);
    EXPECT_EQ(full->fbo.width, 1280);
    EXPECT_EQ(full->fbo.height, 720);
    EXPECT_NE(full->fbo.depth.id, 0u);
    EXPECT_TRUE(full->fbo.saveViewport);
    EXPECT_EQ(small->fbo.width, 320);
    EXPECT_EQ(small->fbo.height, 200);
    EXPECT_EQ(small->fbo.depth.id, 0u);
    EXPECT_EQ(small->fbo.samples, 4);
    EXPECT_EQ(targets.Get(2), nullptr);

    // 0 x 0 is written back as 0 x 0, not as the size it took.
    Object saved;
    DataSaveAll({&targets}, saved);
    EXPECT_EQ(saved.json(), document.json());
}

// A project read into a fresh Engine (before it replaces the current one)
// sizes its full-size targets by that Engine, not by the current one.
TEST_F(RenderTargetsTest, FullSizeTargetsFollowTheEngineThatLoads)
{
    Engine fresh(640, 480);
    fresh.Load(kTwoTargets, int(strlen(kTwoTargets)), false);
    ASSERT_EQ(fresh.renderTargets.Count(), 2u);
    EXPECT_EQ(fresh.renderTargets.Get(0)->fbo.width, 640);
    EXPECT_EQ(fresh.renderTargets.Get(0)->fbo.height, 480);
    EXPECT_EQ(gEngine->renderTargets.Count(), 0u);
}

TEST_F(RenderTargetsTest, TargetsThatCannotBeCreatedStayAsReadWithoutAFramebuffer)
{
    LogCapture log;
    BoxCapture boxes;
    RenderTargets targets;
    const char* text = R"({"vector": [
        {"width": -5, "height": 10, "depth": true, "samples": 0, "mipmap": false},
        {"width": 64, "height": 32, "depth": true, "samples": 0, "mipmap": false},
        7,
        {"width": 20000, "height": 10, "depth": true, "samples": 0, "mipmap": false},
        {"width": 16, "height": 8}]})";
    targets.Load(Parse(text));
    // Every record keeps its place, so the host's indices are the document's.
    ASSERT_EQ(targets.Count(), 4u);
    EXPECT_EQ(targets.Get(0)->fbo.fbo, 0u);
    EXPECT_EQ(targets.Ready(0), nullptr);
    EXPECT_EQ(targets.Get(1)->fbo.width, 64);
    EXPECT_EQ(targets.Get(2)->fbo.fbo, 0u);
    EXPECT_EQ(targets.Ready(2), nullptr);
    EXPECT_EQ(targets.Get(3)->fbo.width, 16);
    // Keys that are missing keep the defaults: depth on.
    EXPECT_TRUE(targets.Get(3)->depth);
    EXPECT_NE(targets.Get(3)->fbo.depth.id, 0u);
    EXPECT_EQ(log.Errors(), 3);
    EXPECT_TRUE(log.Contains("render target size -5x10 is outside 1..16384"));
    EXPECT_TRUE(log.Contains("render target size 20000x10 is outside 1..16384"));
    EXPECT_TRUE(boxes.Boxes().empty());

    // A save loses nothing but the entry that was no target at all.
    Object saved;
    targets.Save(saved);
    EXPECT_EQ(saved.json(), Parse(R"({"vector": [
        {"width": -5, "height": 10, "depth": true, "samples": 0, "mipmap": false},
        {"width": 64, "height": 32, "depth": true, "samples": 0, "mipmap": false},
        {"width": 20000, "height": 10, "depth": true, "samples": 0, "mipmap": false},
        {"width": 16, "height": 8, "depth": true, "samples": 0, "mipmap": false}]})")
                                .json());
}

// The first report a driver gives, halved; 1 GiB only where it gives none. On
// unified memory at most a quarter of the RAM, and everywhere at most half an
// address-space limit.
TEST(RenderTargetBudget, HalfTheVideoMemoryTheDriverReportsWithinTheMachine)
{
    const uint64_t GiB = uint64_t(1) << 30;
    const struct {
        const char* name;
        GLVideoMemory reported;
        PlatformMemory machine;  // RAM, address-space limit (0: none)
        uint64_t bytes;
    } cases[] = {
        {"none", {}, {}, GiB},
        {"NVX", {24 * GiB, 0, 0}, {}, 12 * GiB},
        {"ATI", {0, 3 * GiB, 0}, {}, 3 * GiB / 2},
        {"MESA", {0, 0, 512 << 20}, {}, 256 << 20},
        {"NVX before ATI and MESA", {8 * GiB, 6 * GiB, 4 * GiB}, {}, 4 * GiB},
        {"ATI before MESA", {0, 6 * GiB, 4 * GiB}, {}, 3 * GiB},
        {"a report of 1 KiB", {0, 1024, 0}, {}, 512},
        // A software renderer reports all the RAM as its video memory.
        {"unified: a quarter of the RAM", {0, 0, 24 * GiB, true}, {24 * GiB, 0}, 6 * GiB},
        {"unified, a small report: half of it", {0, 0, 2 * GiB, true}, {24 * GiB, 0}, GiB},
        {"unified, the RAM unknown", {0, 0, 24 * GiB, true}, {0, 0}, 12 * GiB},
        {"dedicated memory: the RAM does not count", {0, 0, 24 * GiB, false}, {8 * GiB, 0}, 12 * GiB},
        {"NVX with the RAM", {16 * GiB, 0, 0}, {4 * GiB, 0}, 8 * GiB},
        {"an address-space limit", {0, 0, 24 * GiB, true}, {24 * GiB, 8 * GiB}, 4 * GiB},
        {"a limit on dedicated memory", {8 * GiB, 0, 0}, {64 * GiB, 2 * GiB}, GiB},
        {"a limit over the budget", {2 * GiB, 0, 0}, {64 * GiB, 16 * GiB}, GiB},
        {"a limit, nothing reported", {}, {0, GiB}, GiB / 2},
        {"RAM and limit, nothing reported", {}, {GiB, 3 * GiB}, GiB},
    };
    for (const auto& c : cases) {
        const MemoryBudget budget = MemoryBudgetFor(c.reported, c.machine);
        EXPECT_EQ(budget.bytes, c.bytes) << c.name;
        EXPECT_EQ(budget.count, kRenderTargetCountCeiling) << c.name;
        EXPECT_EQ(budget.addressSpace, c.machine.addressSpace) << c.name;
    }
}

// Whether more fits: within the budget's bytes beside what is held, and under
// an address-space limit with the driver's reserve left beside what the
// process maps; sums near the top of the range do not wrap.
TEST(MemoryBudget, MoreFitsWithinTheBytesAndTheDriversRoomUnderALimit)
{
    const uint64_t MiB = uint64_t(1) << 20, GiB = uint64_t(1) << 30;
    const MemoryHeld half = {256 * MiB, 200 * MiB, 56 * MiB};  // 512 MiB
    const struct {
        const char* name;
        MemoryBudget budget;
        uint64_t bytes, inUse;
        MemoryOver over;
    } cases[] = {
        {"room", {64, GiB, 0}, 512 * MiB, 0, MemoryOver::NONE},
        {"one byte past the bytes", {64, GiB, 0}, 512 * MiB + 1, 0, MemoryOver::BUDGET},
        {"no limit: whatever is in use", {64, GiB, 0}, MiB, 64 * GiB, MemoryOver::NONE},
        {"the reserve left",
         {64, GiB, 4 * GiB},
         512 * MiB,
         4 * GiB - kDriverReserveBytes - 512 * MiB,
         MemoryOver::NONE},
        {"a byte less than the reserve left",
         {64, GiB, 4 * GiB},
         512 * MiB,
         4 * GiB - kDriverReserveBytes - 512 * MiB + 1,
         MemoryOver::ADDRESS_SPACE},
        {"in use past the limit", {64, GiB, 4 * GiB}, 0, 5 * GiB, MemoryOver::ADDRESS_SPACE},
        {"the budget first", {64, GiB, 4 * GiB}, GiB, 5 * GiB, MemoryOver::BUDGET},
        {"the largest size", {64, UINT64_MAX, 4 * GiB}, UINT64_MAX - half.Bytes(), 0, MemoryOver::ADDRESS_SPACE},
        {"past the largest size", {64, UINT64_MAX, 0}, UINT64_MAX, 0, MemoryOver::BUDGET},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoryCheck(c.budget, half, c.bytes, c.inUse), c.over) << c.name;

    EXPECT_EQ(
        MemoryOverText(MemoryOver::BUDGET, {64, 16 * MiB, 0}, {MiB, 14 * MiB + 100 * 1024, 2 * MiB}, 0),
        "over the memory budget of 16 MiB, of which render targets hold 1 MiB, layers 14.1 MiB and programs 2 MiB");
    EXPECT_EQ(MemoryOverText(MemoryOver::ADDRESS_SPACE, {64, GiB, 3 * GiB}, half, 2900 * MiB),
              "over the address-space limit of 3 GiB less 128 MiB kept for the driver, of which 2.8 GiB is in use");

    // The graphs count beside the GL objects, and the room their save takes
    // later is kept free under an address-space limit beside what is in use.
    const MemoryHeld graphs = {256 * MiB, 200 * MiB, 56 * MiB, 64 * MiB, 40 * MiB};  // 576 MiB, 40 MiB of it later
    EXPECT_EQ(MemoryCheck({64, GiB, 0}, graphs, 448 * MiB, 0), MemoryOver::NONE);
    EXPECT_EQ(MemoryCheck({64, GiB, 0}, graphs, 448 * MiB + 1, 0), MemoryOver::BUDGET);
    const uint64_t inUse = 4 * GiB - kDriverReserveBytes - 40 * MiB - MiB;
    EXPECT_EQ(MemoryCheck({64, 8 * GiB, 4 * GiB}, graphs, MiB, inUse), MemoryOver::NONE);
    EXPECT_EQ(MemoryCheck({64, 8 * GiB, 4 * GiB}, graphs, MiB, inUse + 1), MemoryOver::ADDRESS_SPACE);
    EXPECT_EQ(MemoryOverText(MemoryOver::BUDGET, {64, GiB, 0}, graphs, 0),
              "over the memory budget of 1 GiB, of which render targets hold 256 MiB, layers 200 MiB, programs 56 MiB "
              "and graphs 64 MiB");
    EXPECT_EQ(MemoryOverText(MemoryOver::ADDRESS_SPACE, {64, GiB, 3 * GiB}, graphs, 2900 * MiB),
              "over the address-space limit of 3 GiB less 128 MiB kept for the driver, of which 2.8 GiB is in use "
              "and 40 MiB kept for a save");
}

// What the budget holds: each render target's and layer's framebuffer and
// each layer's program once, from its making to its release, whoever counts
// it again.
TEST_F(RenderTargetsTest, TheBudgetHoldsTargetsLayersAndProgramsUntilTheyGo)
{
    const MemoryHeld before = MemoryHeldNow();
    const auto grown = [&before]() {
        const MemoryHeld now = MemoryHeldNow();
        return std::array<uint64_t, 3>{now.targets - before.targets, now.layers - before.layers,
                                       now.programs - before.programs};
    };
    const uint64_t target = FBOBytes(64, 32, true, 0, false);
    const uint64_t layer = FBOBytes(1280, 720, false, 0, false);
    const uint64_t program = MemoryProgramBytes(strlen(layer_glsl::standard_vertex) + strlen(layer_glsl::inverse));

    RenderTargets targets;
    targets.Load(Parse(R"({"vector": [{"width": 64, "height": 32}, {"width": 64, "height": 32}]})"));
    EXPECT_EQ(grown(), (std::array<uint64_t, 3>{2 * target, 0, 0}));
    std::unique_ptr<Layer> inverse(Layers().Create("Inverse"));
    inverse->Init();
    EXPECT_EQ(grown(), (std::array<uint64_t, 3>{2 * target, layer, program}));
    EXPECT_EQ(MemoryHeldNow().Bytes() - before.Bytes(), 2 * target + layer + program);

    // A second owner counting the same program replaces the count.
    Program shared;
    shared.textOnly = true;
    shared.vertex = layer_glsl::standard_vertex;
    shared.fragment = layer_glsl::inverse;
    ASSERT_TRUE(shared.Load());
    EXPECT_EQ(shared.Bytes(), program);
    EXPECT_EQ(shared.EstimatedBytes(), program) << "text is counted before it compiles";
    EXPECT_EQ(grown()[2], program) << "a program no owner counts";
    shared.charge.Take(MemoryUse::PROGRAMS, shared.Bytes());
    shared.charge.Take(MemoryUse::PROGRAMS, shared.Bytes());
    EXPECT_EQ(grown()[2], 2 * program);
    shared.Release();
    EXPECT_EQ(grown()[2], program);

    // Each release gives back what it held: an edit, a removal, a layer gone.
    ASSERT_TRUE(targets.SetSize(0, 16, 16));
    EXPECT_EQ(grown()[0], target + FBOBytes(16, 16, true, 0, false));
    ASSERT_TRUE(targets.Remove(1));
    EXPECT_EQ(grown()[0], FBOBytes(16, 16, true, 0, false));
    inverse.reset();
    EXPECT_EQ(grown(), (std::array<uint64_t, 3>{FBOBytes(16, 16, true, 0, false), 0, 0}));
    targets.Clear();
    EXPECT_EQ(grown(), (std::array<uint64_t, 3>{0, 0, 0}));
}

// llvmpipe reports the video memory, unified with the RAM, through
// GLX_MESA_query_renderer.
TEST_F(RenderTargetsTest, TheBudgetOfThisDriverAndMachine)
{
    const unsigned mib = ReportedVideoMemoryMiB();
    ASSERT_GT(mib, 0u);
    const GLVideoMemory reported = GLContextVideoMemory();
    EXPECT_EQ(reported.mesa, uint64_t(mib) << 20);
    EXPECT_EQ(reported.unified, ReportedUnifiedMemory());

    // The RAM as the kernel counts it, the limit as the shell sets it.
    uint64_t ram = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    while (meminfo >> key >> kib)
        if (key == "MemTotal:") ram = kib << 10;
    ASSERT_GT(ram, 0u);
    const PlatformMemory machine = PlatformMemoryNow();
    EXPECT_EQ(machine.ram, ram);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    EXPECT_EQ(machine.addressSpace, limit.rlim_cur == RLIM_INFINITY ? 0 : uint64_t(limit.rlim_cur));

    uint64_t want = (uint64_t(mib) << 20) / 2;
    if (reported.unified) want = std::min(want, ram / 4);
    if (machine.addressSpace) want = std::min(want, machine.addressSpace / 2);
    const MemoryBudget budget = MemoryBudgetNow();
    EXPECT_EQ(budget.bytes, want);
    EXPECT_EQ(budget.count, kRenderTargetCountCeiling);
    if (reported.unified) {
        EXPECT_LE(budget.bytes, ram / 4);
    }
    printf("this machine: %u MiB reported%s, %llu MiB of RAM, %s; the budget %llu MiB\n", mib,
           reported.unified ? " (unified)" : "", static_cast<unsigned long long>(ram >> 20),
           machine.addressSpace ? StringFormat("an address-space limit of %llu MiB",
                                               static_cast<unsigned long long>(machine.addressSpace >> 20))
                                      .c_str()
                                : "no address-space limit",
           static_cast<unsigned long long>(budget.bytes >> 20));
}

TEST_F(RenderTargetsTest, TargetsOverTheBudgetAreKeptUnmadeWithOneLine)
{
    // 256 x 256 with depth takes 512 KiB, with four samples 2.5 MiB.
    ASSERT_EQ(FBOBytes(256, 256, true, 0, false), 512u << 10);
    ASSERT_EQ(FBOBytes(256, 256, true, 4, false), 2560u << 10);
    // The driver's budget: its count refuses the 65th of 65 small targets.
    std::string many = "[";
    for (size_t i = 0; i <= kRenderTargetCountCeiling; i++)
        many += i ? R"(, {"width": 4, "height": 4})" : R"({"width": 4, "height": 4})";
    many += "]";
    std::vector<bool> allButLast(kRenderTargetCountCeiling + 1, true);
    allButLast.back() = false;
    const std::string driverLine =
        "render target 64 is over the budget of 64 render targets: kept in the document, not made";
    const struct {
        const char* name;
        MemoryBudget budget;  // a count of 0 asks the driver
        std::string vector;
        std::vector<bool> made;
        std::string line;
    } cases[] = {
        {"count",
         {2, 1 << 20},
         R"([{"width": 16, "height": 16}, {"width": 16, "height": 16},
                                    {"width": 16, "height": 16}, {"width": 16, "height": 16}])",
         {true, true, false, false},
         "render targets 2-3 are over the budget of 2 render targets: kept in the document, not made"},
        {"bytes",
         {8, 1 << 20},
         R"([{"width": 256, "height": 256}, {"width": 256, "height": 256, "samples": 4},
                                    {"width": 256, "height": 256}, {"width": 16, "height": 16}])",
         {true, false, true, false},
         "render targets 1, 3 are over the memory budget of 1 MiB, of which render targets hold 1 MiB, layers 0 KiB "
         "and programs 0 KiB: kept in the document, not made"},
        {"driver", {0, 0}, many, allButLast, driverLine},
    };
    for (const auto& c : cases) {
        LogCapture log;
        BoxCapture boxes;
        RenderTargets targets;
        ScopedMemoryBudget budget(c.budget);
        const std::string text = R"({"vector": )" + c.vector + "}";
        targets.Load(Parse(text));
        ASSERT_EQ(targets.Count(), c.made.size()) << c.name;
        for (unsigned i = 0; i < c.made.size(); i++)
            EXPECT_EQ(targets.Ready(i) != nullptr, c.made[i]) << c.name << " " << i;
        EXPECT_TRUE(log.Contains(c.line)) << c.name;
        EXPECT_EQ(log.Errors(), 1) << c.name;
        EXPECT_TRUE(boxes.Boxes().empty()) << c.name;

        // The refused records are saved as they were read.
        Object saved, expected = Parse(text);
        targets.Save(saved);
        const jsonxx::Array& read = expected.get<jsonxx::Array>("vector");
        const jsonxx::Array& written = saved.get<jsonxx::Array>("vector");
        ASSERT_EQ(written.size(), read.size()) << c.name;
        for (size_t i = 0; i < read.size(); i++) {
            RenderTarget record;
            record.Load(read.get<Object>(i));
            Object entry;
            record.Save(entry);
            EXPECT_EQ(written.get<Object>(i).json(), entry.json()) << c.name << " " << i;
        }
    }
}

TEST_F(RenderTargetsTest, AnEditOverTheBudgetIsRefusedAndKeptAsTyped)
{
    RenderTargets targets;
    ScopedMemoryBudget budget({2, 16 << 20});  // two of 1280 x 720 with depth take 14 MiB
    ASSERT_TRUE(targets.Append());
    ASSERT_TRUE(targets.Append());
    LogCapture log;
    EXPECT_FALSE(targets.Append());  // a third target: over the count
    EXPECT_EQ(targets.Count(), 2u);
    EXPECT_TRUE(log.Contains("render target 2 is over the budget of 2 render targets: kept in the document"));

    log.Clear();
    EXPECT_FALSE(targets.SetSize(1, 2048, 2048));  // 32 MiB
    EXPECT_EQ(targets.Ready(1), nullptr);
    EXPECT_NE(targets.Ready(0), nullptr);
    // 1280 x 720 with depth: 7.03 MiB.
    EXPECT_TRUE(log.Contains("render target 1 (2048x2048, 32 MiB) is over the memory budget of 16 MiB, of which render "
                             "targets hold 7.0 MiB, layers 0 KiB and programs 0 KiB: kept in the document, not made"));
    EXPECT_EQ(targets.Get(1)->refusal,
              "it needs 32 MiB, over the memory budget of 16 MiB, of which render targets hold "
              "7.0 MiB, layers 0 KiB and programs 0 KiB");
    Object saved;
    targets.Save(saved);
    EXPECT_EQ(saved.get<jsonxx::Array>("vector").get<Object>(1).get<jsonxx::Number>("width"), 2048);
    // An edit back under the budget makes it again.
    EXPECT_TRUE(targets.SetSize(1, 32, 32));
    EXPECT_NE(targets.Ready(1), nullptr);
    EXPECT_EQ(targets.Get(1)->refusal, "");
}

namespace {

// The Engine's render targets in their window, driven by label.
class RenderTargetsWindowTest : public GUIProbe {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureGLContext()) << "no GL context (is a display set?)"; }
    void SetUp() override
    {
        GUIProbe::SetUp();
        targets().window.open = true;
        targets().window.rect = std::array<float, 4>{0, 0, 1000, 300};
    }
    void Draw() override { targets().GUI(); }
    static RenderTargets& targets() { return gEngine->renderTargets; }

    // What the field shows: it is clicked, and its text read as it starts
    // editing; then a click on the window's empty bottom leaves it unchanged.
    std::string Shown(const char* field)
    {
        if (!ClickItem("RenderTargets", field)) return "(no field)";
        const ImVector<char>& text = GImGui->InputTextState.InitialTextA;
        std::string shown = text.Size ? std::string(text.Data) : std::string();
        Click(ImVec2(500, 290));
        return shown;
    }

    // The window drew text in the colour of a refusal.
    static bool RefusedShown() { return !ColourRects(Window("RenderTargets"), ImVec4(1.0f, 0.4f, 0.4f, 1.0f)).empty(); }

    static bool TooltipShown()
    {
        ImGuiWindow* tooltip = WindowStartingWith("##Tooltip");
        return tooltip && tooltip->Active;
    }

    ScopedEngine engine;  // 1280 x 720
};

}  // namespace

// Layers hold most of the memory: a larger size typed for a target is
// refused, and the window shows the size the document holds, marked refused
// with why.
TEST_F(RenderTargetsWindowTest, ATypedSizeTheBudgetRefusesIsShownAsTheDocumentHoldsIt)
{
    ScopedMemoryBudget budget({kRenderTargetCountCeiling, 20 << 20});
    // Four layers at 1280 x 720: 14.06 MiB, and their programs.
    const std::string programs =
        MemoryAmount(4 * MemoryProgramBytes(strlen(layer_glsl::standard_vertex) + strlen(layer_glsl::inverse)));
    std::vector<std::unique_ptr<Layer>> layers;
    for (int i = 0; i < 4; i++) {
        layers.emplace_back(Layers().Create("Inverse"));
        layers.back()->Init();
        ASSERT_GT(layers.back()->FramebufferBytes(), 0u) << i;
    }
    targets().Load(Parse(R"({"vector": [{"width": 320, "height": 200}]})"));
    ASSERT_NE(targets().Ready(0), nullptr);
    Step();
    EXPECT_EQ(Shown("##0_width"), "320");
    EXPECT_FALSE(RefusedShown());

    // 2000 x 200 with depth: 3.05 MiB, past the 2.3 MiB left.
    LogCapture log;
    ASSERT_TRUE(ClickItem("RenderTargets", "##0_width"));
    SelectAll();
    Type("2000");
    Press(257);
    EXPECT_EQ(targets().Get(0)->width, 2000);
    EXPECT_EQ(targets().Ready(0), nullptr);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("render target 0 (2000x200, 3.1 MiB) is over the memory budget of 20 MiB, of which render "
                             "targets hold 0 KiB, layers 14.1 MiB and programs " +
                             programs + ": kept in the document, not made"))
        << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_EQ(targets().Get(0)->refusal, "it needs 3.1 MiB, over the memory budget of 20 MiB, of which render targets "
                                         "hold 0 KiB, layers 14.1 MiB and programs " +
                                             programs);
    Object saved;
    targets().Save(saved);
    EXPECT_EQ(saved.get<jsonxx::Array>("vector").get<Object>(0).get<jsonxx::Number>("width"), 2000);

    EXPECT_EQ(Shown("##0_width"), "2000") << "the window shows what the document saves";
    EXPECT_EQ(Shown("##0_height"), "200");
    Step();
    EXPECT_TRUE(RefusedShown());
    ASSERT_TRUE(Find("RenderTargets", "##0_width"));
    EXPECT_TRUE(TooltipShown()) << "why, on the field";

    // A size that fits is made again and no longer marked.
    ASSERT_TRUE(ClickItem("RenderTargets", "##0_width"));
    SelectAll();
    Type("400");
    Press(257);
    EXPECT_NE(targets().Ready(0), nullptr);
    EXPECT_EQ(Shown("##0_width"), "400");
    Step();
    EXPECT_FALSE(RefusedShown());
    ASSERT_TRUE(Find("RenderTargets", "##0_width"));
    EXPECT_FALSE(TooltipShown());
    layers.clear();
}

TEST_F(RenderTargetsTest, VectorThatIsMissingOrNotAnArrayChangesNothing)
{
    RenderTargets targets;
    targets.Load(Parse(kTwoTargets).get<Object>("RenderTargets"));
    for (const char* text : {R"({})", R"({"vector": 3})", R"({"vector": {"width": 1}})", R"({"vector": []})"}) {
        targets.Load(Parse(text));
        EXPECT_EQ(targets.Count(), 2u) << text;
    }
    RenderTargets empty;
    empty.Load(Parse(R"({"vector": []})"));
    EXPECT_EQ(empty.Count(), 0u);
    Object saved;
    empty.Save(saved);
    EXPECT_EQ(saved.json(), Parse(R"({"vector": []})").json());
}

TEST_F(RenderTargetsTest, EditsRecreateAndAFailedEditCanBeRepaired)
{
    RenderTargets targets;
    ASSERT_TRUE(targets.Append());
    RenderTarget* target = targets.Get(0);
    GLuint before = target->fbo.fbo;
    EXPECT_EQ(target->fbo.width, 1280);

    EXPECT_TRUE(targets.SetSamples(0, 4));
    EXPECT_EQ(target->fbo.samples, 4);
    EXPECT_FALSE(glIsFramebuffer(before));

    LogCapture log;
    EXPECT_FALSE(targets.SetSize(0, -1, 10));
    ASSERT_EQ(targets.Count(), 1u);
    EXPECT_EQ(target->fbo.fbo, 0u);
    EXPECT_TRUE(targets.SetSize(0, 32, 0));
    EXPECT_EQ(target->fbo.width, 32);
    EXPECT_EQ(target->fbo.height, 720);
    EXPECT_TRUE(targets.SetMipmap(0, true));
    EXPECT_TRUE(target->fbo.mipmap);
}

namespace {

// True when the last frame drew the texture somewhere.
bool FrameDrew(GLuint texture)
{
    ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; data && list < data->CmdListsCount; list++)
        for (const ImDrawCmd& command : data->CmdLists[list]->CmdBuffer)
            if (command.GetTexID() == reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture))) return true;
    return false;
}

}  // namespace

TEST_F(RenderTargetsTest, ViewersFollowTheirTargetAndKeepTheirZoom)
{
    RenderTargets targets;
    targets.Load(Parse(R"({"vector": [{"width": 64, "height": 32, "depth": true, "samples": 3, "mipmap": false},
                                      {"width": 16, "height": 16, "depth": false, "samples": 0, "mipmap": false}]})"));
    ASSERT_EQ(targets.Count(), 2u);
    targets.window.open = true;
    targets.OpenViewer(0);
    targets.OpenViewer(1);
    ASSERT_EQ(targets.viewers.size(), 2u);
    TextureViewer& viewer = targets.viewers.at("RenderTargert[0].color");
    EXPECT_FLOAT_EQ(viewer.zoom, 0.5f);
    viewer.zoom = 2.0f;
    targets.OpenViewer(0);
    EXPECT_EQ(targets.viewers.size(), 2u);
    EXPECT_FLOAT_EQ(viewer.zoom, 2.0f);

    for (int frame = 0; frame < 3; frame++) Frame([&] { targets.GUI(); });
    EXPECT_TRUE(FrameDrew(targets.Get(0)->fbo.color.id));
    // A count the combo does not offer stays as stored while nobody chooses.
    EXPECT_EQ(targets.Get(0)->samples, 3);

    // An edit makes new GL names; the viewer shows the new texture.
    GLuint old = targets.Get(0)->fbo.color.id;
    ASSERT_TRUE(targets.SetMipmap(0, true));
    ASSERT_NE(targets.Get(0)->fbo.color.id, old);
    Frame([&] { targets.GUI(); });
    EXPECT_TRUE(FrameDrew(targets.Get(0)->fbo.color.id));

    targets.Clear();
    EXPECT_EQ(targets.Count(), 0u);
    EXPECT_TRUE(targets.viewers.empty());
    Frame([&] { targets.GUI(); });
}

// ---------------------------------------------------------------------------
// Exported calls on the Engine's targets
// ---------------------------------------------------------------------------

TEST_F(RenderTargetsTest, TextureNamesByIndex)
{
    gEngine->Load(kTwoTargets, int(strlen(kTwoTargets)), false);
    ASSERT_EQ(gEngine->renderTargets.Count(), 2u);
    EXPECT_EQ(enRenderTargetGetTextureColor(0), gEngine->renderTargets.Get(0)->fbo.color.id);
    EXPECT_NE(enRenderTargetGetTextureDepth(0), 0u);
    EXPECT_NE(enRenderTargetGetTextureColor(1), 0u);
    EXPECT_EQ(enRenderTargetGetTextureDepth(1), 0u);
    EXPECT_EQ(enRenderTargetGetTextureColor(2), 0u);
    EXPECT_EQ(enRenderTargetGetTextureDepth(2), 0u);
    enRenderTargetBind(2);  // out of range: nothing bound
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(RenderTargetsTest, BindDrawsIntoTheTargetAndUnBindRestoresTheViewport)
{
    gEngine->renderTargets.Load(
        Parse(R"({"vector": [{"width": 32, "height": 16, "depth": true, "samples": 4, "mipmap": false}]})"));
    ASSERT_EQ(gEngine->renderTargets.Count(), 1u);
    glViewport(3, 4, 50, 60);
    enRenderTargetBind(0);
    GLint inside[4] = {};
    glGetIntegerv(GL_VIEWPORT, inside);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    enRenderTargetUnBind(0);
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(inside, inside + 4), (std::vector<GLint>{0, 0, 32, 16}));
    EXPECT_EQ(std::vector<GLint>(after, after + 4), (std::vector<GLint>{3, 4, 50, 60}));

    std::vector<unsigned char> pixels = ReadTextureRGBA(enRenderTargetGetTextureColor(0), 32, 16);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<unsigned char>(pixels.begin() + long(i), pixels.begin() + long(i) + 4),
                  (std::vector<unsigned char>{255, 0, 0, 255}));
}

// Making a target draws into it once (its clear); the window's viewport must
// come out of a load as it went in, first creation and re-creation alike.
TEST_F(RenderTargetsTest, CreatingTargetsKeepsTheCallersViewport)
{
    glViewport(3, 4, 50, 60);
    gEngine->renderTargets.Load(Parse(R"({"vector": [{"width": 32, "height": 16, "depth": true},
        {"width": 8, "height": 24, "samples": 4}]})"));
    ASSERT_EQ(gEngine->renderTargets.Count(), 2u);
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), (std::vector<GLint>{3, 4, 50, 60})) << "after the first creation";

    ASSERT_TRUE(gEngine->renderTargets.Get(1)->Create());
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), (std::vector<GLint>{3, 4, 50, 60})) << "after a re-creation";
}

TEST_F(RenderTargetsTest, BindAndUnBindTimeEachTargetInTheEditorsMode)
{
    gEngine->renderTargets.Load(Parse(R"({"vector": [{"width": 8, "height": 8}, {"width": 8, "height": 8}]})"));
    ASSERT_EQ(gEngine->renderTargets.Count(), 2u);
    gEngine->measurements.cpuEnabled = true;
    gEngine->measurements.gpuEnabled = MeasurementGPU::Available();

    gEngine->guiMode = 2;  // no GUI: nothing is timed
    enRenderTargetBind(1);
    enRenderTargetUnBind(1);
    EXPECT_TRUE(gEngine->measurements.cpu.empty());

    gEngine->guiMode = 0;
    enRenderTargetBind(1);
    enRenderTargetUnBind(1);
    EXPECT_EQ(gEngine->measurements.cpu.count("RenderTarget1"), 1u);
    EXPECT_EQ(gEngine->measurements.cpu.count("RenderTarget0"), 0u);
    if (MeasurementGPU::Available()) {
        EXPECT_EQ(gEngine->measurements.gpu.count("RenderTarget1"), 1u);
    }

    enRenderTargetBind(7);  // out of range: nothing, not even a timer
    enRenderTargetUnBind(7);
    EXPECT_EQ(gEngine->measurements.cpu.size(), 1u);
}

TEST_F(RenderTargetsTest, ANewEngineReleasesEveryTarget)
{
    gEngine->Load(kTwoTargets, int(strlen(kTwoTargets)), false);
    std::vector<GLuint> framebuffers, textures, renderbuffers;
    for (unsigned i = 0; i < 2; i++) {
        const FBO& fbo = gEngine->renderTargets.Get(i)->fbo;
        framebuffers.push_back(fbo.fbo);
        if (fbo.mfbo) framebuffers.push_back(fbo.mfbo);
        for (GLuint id : {fbo.colorBuffer, fbo.depthBuffer})
            if (id) renderbuffers.push_back(id);
        for (GLuint id : {fbo.color.id, fbo.depth.id})
            if (id) textures.push_back(id);
    }
    ASSERT_EQ(framebuffers.size(), 3u);
    ASSERT_EQ(renderbuffers.size(), 2u);
    ASSERT_EQ(textures.size(), 3u);

    ASSERT_TRUE(enNew(640, 480));
    for (GLuint id : framebuffers) EXPECT_FALSE(glIsFramebuffer(id)) << id;
    for (GLuint id : renderbuffers) EXPECT_FALSE(glIsRenderbuffer(id)) << id;
    for (GLuint id : textures) EXPECT_FALSE(glIsTexture(id)) << id;
    EXPECT_EQ(enRenderTargetGetTextureColor(0), 0u);

    DeleteEngine();
    enRenderTargetBind(0);
    enRenderTargetUnBind(0);
    EXPECT_EQ(enRenderTargetGetTextureDepth(0), 0u);
}

TEST_F(RenderTargetsTest, TheSizeFieldsShowTheirNumbersAtTheWindowsFirstSize)
{
    // The window as it first opens at 1280 x 720: the text of each size
    // field (its frame without the padding, left of its step buttons) holds
    // a large size, with the columns after them still in the window.
    RenderTargets targets;
    targets.Load(
        Parse(R"({"vector": [{"width": 1920, "height": 1080, "depth": true, "samples": 0, "mipmap": false}]})"));
    targets.window.open = true;
    for (int frame = 0; frame < 3; frame++) Frame([&] { targets.GUI(); });
    ImGuiWindow* window = ImGui::FindWindowByName("RenderTargets");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.x, 640);
    // width, height, the samples combo, the mipmap switch
    std::vector<ImRect> fields = Rects("RenderTargets", ImGui::GetStyle().Colors[ImGuiCol_FrameBg]);
    ASSERT_EQ(fields.size(), 4u);
    const float text = ImGui::CalcTextSize("16384").x;
    for (int k = 0; k < 2; k++)
        EXPECT_GE(fields[size_t(k)].GetWidth() - 2 * ImGui::GetStyle().FramePadding.x, text) << "field " << k;
    EXPECT_LT(fields[3].Max.x, window->Rect().Max.x) << "the mipmap switch is still inside";
}

// ---------------------------------------------------------------------------
// Removing a target
// ---------------------------------------------------------------------------

namespace {

// An R2T layer naming a target by its value, and by the keys of a track when
// keys are given.
std::string R2TLayer(const std::string& value, const std::string& keys)
{
    std::string record = R"({"name": "texture", "values": [)" + value + "]";
    if (!keys.empty()) record += R"(, "animation": {"type": 5, "keys": [)" + keys + "]}";
    return R"({"type": "R2T", "map": [)" + record + "}]}";
}

// The value and the key values of an R2T layer's index.
std::vector<float> IndexValues(Layer& layer)
{
    std::vector<float> values{layer.Value("texture")[0]};
    const Animation* track = layer.records.at("texture")->animation.get();
    if (track)
        for (const AnimationKey& key : track->Keys()) values.push_back(key.value[0]);
    return values;
}

}  // namespace

TEST_F(RenderTargetsTest, RemovingATargetMovesTheR2TLayersThatNameTheOnesAfterIt)
{
    // Four targets told apart by their widths; target 1 goes.
    const char* keys130 = R"({"time": 0, "value": [1]}, {"time": 5, "value": [3]}, {"time": 9, "value": [0]})";
    const char* keys02 = R"({"time": 0, "value": [0]}, {"time": 5, "value": [2]})";
    const struct {
        const char* value;
        const char* keys;
        std::vector<float> after;  // the value, then the keys
        bool named;                // named the removed target
    } cases[] = {
        {"0", "", {0}, false},           {"1", "", {-1}, true},
        {"2", "", {1}, false},           {"3", "", {2}, false},
        {"1.5", "", {-1}, true},         {"2.5", "", {1.5f}, false},
        {"7", "", {7}, false},  // past the end, and still past it
        {"-1", "", {-1}, false},         {"0", keys130, {0, -1, 2, 0}, true},
        {"3", keys02, {2, 0, 1}, false},
    };
    std::string layers;
    std::vector<std::string> named;
    for (size_t i = 0; i < std::size(cases); i++) {
        layers += (i ? ", " : "") + R2TLayer(cases[i].value, cases[i].keys);
        if (cases[i].named) named.push_back(StringFormat("graph g, layer %zu", i));
    }
    const std::string text = R"({"RenderTargets": {"vector": [{"width": 10, "height": 8}, {"width": 20, "height": 8},
        {"width": 30, "height": 8}, {"width": 40, "height": 8}]}, "PostProcesses": {"map": [{"name": "g", "layers": [)" +
                             layers + R"(], "connects": []}]}})";
    gEngine->Load(text.data(), int(text.size()), false);
    RenderTargets& targets = gEngine->renderTargets;
    PostProcess& graph = *gEngine->postProcesses.Find("g");
    ASSERT_EQ(targets.Count(), 4u);
    ASSERT_EQ(graph.layers.size(), std::size(cases));

    // What the question names.
    EXPECT_EQ(targets.Users(1), named);
    const std::string details = targets.RemovalDetails(1);
    for (const std::string& where : named) EXPECT_NE(details.find("\n    " + where), std::string::npos) << details;
    EXPECT_NE(details.find("Render targets 2-3 become 1-2"), std::string::npos) << details;
    EXPECT_EQ(RenderTargets().Users(0), std::vector<std::string>{}) << "another list has no readers";

    // The layer drawn from target 1 lets go of its textures with it.
    graph.layers[1]->Render();
    ASSERT_EQ(graph.layers[1]->outputs[0].texture, &targets.Get(1)->fbo.color);
    targets.OpenViewer(1);
    targets.OpenViewer(2);
    const GUIWindow* kept = &targets.viewers.at("RenderTargert[2].color").window;
    LogCapture log;
    ASSERT_TRUE(targets.Remove(1));
    EXPECT_EQ(graph.layers[1]->outputs[0].texture, nullptr);
    ASSERT_EQ(targets.Count(), 3u);
    EXPECT_EQ(targets.Get(0)->width, 10);
    EXPECT_EQ(targets.Get(1)->width, 30);
    EXPECT_EQ(targets.Get(2)->width, 40);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(IndexValues(*graph.layers[i]), cases[i].after) << cases[i].value << " " << cases[i].keys;
    EXPECT_TRUE(log.Contains("render target 1 removed, 3 left; R2T layers renumbered: graph g, layer 2; graph g, "
                             "layer 3; graph g, layer 5; graph g, layer 8; graph g, layer 9; R2T layers that named "
                             "it and name none now: graph g, layer 1; graph g, layer 4; graph g, layer 8"));
    // Its viewer closes; the next one follows its target, window and all.
    ASSERT_EQ(targets.viewers.size(), 1u);
    EXPECT_EQ(targets.viewers.begin()->first, "RenderTargert[1].color");
    EXPECT_EQ(targets.viewers.begin()->second.target, 1u);
    EXPECT_EQ(&targets.viewers.begin()->second.window, kept);
    // The sliders end at the last target.
    EXPECT_EQ(graph.layers[0]->records.at("texture")->max, std::vector<float>{2});

    // Drawn, a layer that named it says so; one that named target 2 shows it.
    graph.layers[1]->Render();
    EXPECT_EQ(graph.layers[1]->outputs[0].texture, nullptr);
    EXPECT_TRUE(log.Contains("graph g, layer 1 (R2T): render target -1 is not in the project, which has 3"));
    graph.layers[2]->Render();
    EXPECT_EQ(graph.layers[2]->outputs[0].texture, &targets.Get(1)->fbo.color);

    // Saved and read again: the same document, the same layers.
    const std::string saved = gEngine->Document().json();
    Engine again(1280, 720);
    again.Load(saved.data(), int(saved.size()), false);
    EXPECT_EQ(again.Document().json(), saved);
    PostProcess& read = *again.postProcesses.Find("g");
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(IndexValues(*read.layers[i]), cases[i].after) << cases[i].value << " " << cases[i].keys;

    // The last one moves nothing; past the end nothing goes.
    EXPECT_EQ(targets.RemovalDetails(2).find("become"), std::string::npos);
    EXPECT_TRUE(targets.Remove(2));
    EXPECT_FALSE(targets.Remove(2));
    EXPECT_EQ(targets.Count(), 2u);
}

TEST_F(RenderTargetsTest, OneClickOnDelAsksAndOnlyDeleteRemovesTheTarget)
{
    RenderTargets& targets = gEngine->renderTargets;
    targets.Load(Parse(R"({"vector": [{"width": 10, "height": 8}, {"width": 20, "height": 8}]})"));
    gEngine->postProcesses.Load(Parse(R"({"map": [{"name": "g", "layers": [)" + R2TLayer("0", "") + "]}]}"));
    targets.window.open = true;
    scene = [&targets] { targets.GUI(); };
    for (int frame = 0; frame < 2; frame++) Frame(scene);
    // Per row: the width and height steps, the colour texture, the samples arrow, del.
    auto del = [](size_t row) {
        std::vector<ImRect> buttons = Rects("RenderTargets", ImGui::GetStyle().Colors[ImGuiCol_Button]);
        return buttons.size() == 1 + 2 * 7 ? buttons[1 + 7 * row + 6].GetCenter() : ImVec2(-1, -1);
    };
    auto asking = [] { return GImGui->OpenPopupStack.Size > 0; };
    // Cancel, then Escape.
    const std::function<void()> keeps[] = {
        [this] {
            const ImVec4 plain = ImGui::GetStyle().Colors[ImGuiCol_Button];
            Click(ColourRects(ImGui::FindWindowByName("Delete?"), plain).at(0).GetCenter());
        },
        [this] {
            ImGui::GetIO().KeysDown[256] = true;
            Frame(scene);
            ImGui::GetIO().KeysDown[256] = false;
            Frame(scene);
        },
    };
    for (const auto& answer : keeps) {
        Click(del(0));
        Frame(scene);  // a modal sizes itself unseen first
        EXPECT_TRUE(asking());
        EXPECT_EQ(targets.Count(), 2u) << "one click";
        EXPECT_EQ(targets.deletion.question, "Delete render target 0?");
        EXPECT_NE(targets.deletion.details.find("graph g, layer 0"), std::string::npos);
        answer();
        EXPECT_FALSE(asking());
        EXPECT_EQ(targets.Count(), 2u);
        EXPECT_TRUE(targets.window.open) << "the window stays";
    }

    Click(del(0));
    Frame(scene);
    Click(ColourRects(ImGui::FindWindowByName("Delete?"), ImVec4(0.25f, 0, 0, 1)).at(0).GetCenter());
    EXPECT_FALSE(asking());
    ASSERT_EQ(targets.Count(), 1u);
    EXPECT_EQ(targets.Get(0)->width, 20);
    EXPECT_EQ(gEngine->postProcesses.Find("g")->layers[0]->Value("texture")[0], -1);
}
