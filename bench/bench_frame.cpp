// One frame of a post-processing graph at 1280 x 720: a host texture, ten
// effect layers in a chain and the screen, rendered by the engine
// (enPostProcessRender) against a hand-written GL loop that does the same
// passes into the same framebuffers with the same programs and uniform
// values, its uniform locations looked up once. Each timed frame ends with
// glFinish, so the figure is the whole frame, GPU included. Before timing,
// both frames are read back and compared byte for byte.
// Repetitions are interleaved; the ratio is taken per repetition pair and
// its median and spread (lowest, highest) are printed at the end.
//   scripts/with-display.sh build/bench/bench_frame
// (defaults: 30 interleaved repetitions of 0.2 s; any --benchmark_* flag
// replaces them)

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <engine.h>

#include "engine/context.h"
#include "layers/layer.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "texture/texture.h"
#include "window/glcontext.h"
#include "window/window.h"

#include "hidden_context.h"
#include "quad.h"
#include "times.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char* kGraph = "bench";

// Single-input effect layers whose whole frame is their parameter table.
constexpr const char* kEffects[] = {"Adjustment", "Chromatik",    "Color",  "Drain", "Glitch",
                                    "Inverse",    "Kaleidoscope", "Ripple", "Swirl", "ThermalVision"};

// What the layer made, read through the base's protected members.
struct Peek : EffectLayer {
    static constexpr FBO* EffectLayer::*kFbo = &Peek::fbo;
    static constexpr Program* EffectLayer::*kProgram = &Peek::program;
};

// One pass of the hand-written loop.
struct Pass {
    GLuint fbo = 0;
    GLuint program = 0;
    GLuint input = 0;
    struct Uniform {
        GLint location;
        int count;
        float values[4];
    };
    std::vector<Uniform> uniforms;
};

struct Setup {
    bool ok = false;
    bool identical = false;
    FBO target;  // the caller's framebuffer, where the screen draws
    GLuint source = 0;
    std::vector<Pass> passes;  // the source copy, then the ten effects
    GLuint screenInput = 0;
};

// A gradient, so that every pass has something to move about.
GLuint MakeSource()
{
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            unsigned char* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
            p[0] = (unsigned char)(x * 255 / kWidth);
            p[1] = (unsigned char)(y * 255 / kHeight);
            p[2] = (unsigned char)((x ^ y) & 255);
            p[3] = 255;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

Pass PassOf(EffectLayer* layer, GLuint input)
{
    Pass pass;
    pass.fbo = (layer->*Peek::kFbo)->fbo;
    pass.program = (layer->*Peek::kProgram)->program;
    pass.input = input;
    for (size_t i = 0; i < layer->decl.parameters.size(); i++) {
        const LayerParameter& row = layer->decl.parameters[i];
        const GLint location = glGetUniformLocation(pass.program, row.name);
        if (!row.uniform || location == -1) continue;
        int count = 1;
        if (row.kind == LayerParameter::FLOAT2 || row.kind == LayerParameter::SCREEN) count = 2;
        if (row.kind == LayerParameter::COLOR3) count = 3;
        if (row.kind == LayerParameter::COLOR4) count = 4;
        Pass::Uniform uniform{location, count, {}};
        std::memcpy(uniform.values, layer->Value(row.name), sizeof uniform.values);
        pass.uniforms.push_back(uniform);
    }
    return pass;
}

void EngineFrame(Setup& s)
{
    s.target.Bind();
    enPostProcessRender(kGraph);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void HandFrame(Setup& s)
{
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    for (const Pass& pass : s.passes) {
        glBindFramebuffer(GL_FRAMEBUFFER, pass.fbo);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(pass.program);
        for (const Pass::Uniform& u : pass.uniforms) {
            switch (u.count) {
            case 2:
                glUniform2fv(u.location, 1, u.values);
                break;
            case 3:
                glUniform3fv(u.location, 1, u.values);
                break;
            case 4:
                glUniform4fv(u.location, 1, u.values);
                break;
            default:
                glUniform1f(u.location, u.values[0]);
                break;
            }
        }
        glBindTexture(GL_TEXTURE_2D, pass.input);
        TextureDrawQuad();  // the same four immediate-mode vertices the layers draw
    }
    glUseProgram(0);
    // The screen: the last texture over the whole target, fixed function.
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
    glBindTexture(GL_TEXTURE_2D, s.screenInput);
    glColor4f(1, 1, 1, 1);
    DrawViewportQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<unsigned char> ReadTarget(Setup& s)
{
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

bool Build(Setup& s)
{
    if (!OpenHiddenContext(kWidth, kHeight, "bench_frame") || !enNew(kWidth, kHeight)) return false;
    PostProcesses* processes = EnginePostProcesses();
    if (!processes || !processes->Create(kGraph)) return false;
    PostProcess* graph = processes->Find(kGraph);
    if (!s.target.Create(kWidth, kHeight, false, 0, false)) return false;
    s.source = MakeSource();
    enPostProcessAddTexture("source", s.source);

    std::vector<Layer*> chain;
    chain.push_back(graph->AddNode("Texture", 0, 0));
    for (const char* type : kEffects) chain.push_back(graph->AddNode(type, 0, 0));
    Layer* screen = graph->AddNode("Screen", 0, 0);
    for (Layer* layer : chain)
        if (!layer) return false;
    if (!screen) return false;
    for (size_t i = 1; i < chain.size(); i++) graph->AddConnect(chain[i], chain[i - 1]);
    graph->AddConnect(screen, chain.back());
    graph->BuildPipeLine();
    if (graph->pipeline.size() != chain.size() + 1) return false;

    // A chain shows its result once every layer has run as often as it is deep.
    for (size_t frame = 0; frame <= chain.size(); frame++) EngineFrame(s);
    for (Layer* layer : chain)
        if (!dynamic_cast<EffectLayer*>(layer) || layer->outputs.empty() || !layer->outputs[0].texture) return false;

    GLuint input = s.source;
    for (Layer* layer : chain) {
        s.passes.push_back(PassOf(static_cast<EffectLayer*>(layer), input));
        input = layer->outputs[0].texture->id;
    }
    s.screenInput = input;

    EngineFrame(s);
    const std::vector<unsigned char> engine = ReadTarget(s);
    glClearColor(0, 0, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
    glClear(GL_COLOR_BUFFER_BIT);
    HandFrame(s);
    s.identical = ReadTarget(s) == engine && glGetError() == GL_NO_ERROR;
    return true;
}

Setup& Shared()
{
    static Setup setup;
    static bool built = false;
    if (!built) {
        built = true;
        setup.ok = Build(setup);
    }
    return setup;
}

// ---------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------

bool Ready(benchmark::State& state, Setup& s)
{
    if (!s.ok) state.SkipWithError("no GL context or the graph did not build (is a display set?)");
    else if (!s.identical) state.SkipWithError("the engine's frame and the hand-written frame differ");
    return s.ok && s.identical;
}

void BM_EngineFrame(benchmark::State& state)
{
    Setup& s = Shared();
    if (!Ready(state, s)) return;
    for (auto _ : state) {
        EngineFrame(s);
        glFinish();
    }
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HandWrittenFrame(benchmark::State& state)
{
    Setup& s = Shared();
    if (!Ready(state, s)) return;
    for (auto _ : state) {
        HandFrame(s);
        glFinish();
    }
}
BENCHMARK(BM_HandWrittenFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---------------------------------------------------------------------------
// Ratio
// ---------------------------------------------------------------------------

class RatioReporter : public PairsReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::vector<double>& engine = RealTimes("BM_EngineFrame");
        const std::vector<double>& hand = RealTimes("BM_HandWrittenFrame");
        const size_t pairs = std::min(engine.size(), hand.size());
        if (pairs == 0) return;
        std::printf("\nper frame over %zu interleaved pairs: engine %.0f us, hand-written %.0f us\n", pairs,
                    Median(engine), Median(hand));
        PrintRatios("whole frame (wall clock)", engine, hand);
        PrintRatios("calling thread (CPU time)", CPUTimes("BM_EngineFrame"), CPUTimes("BM_HandWrittenFrame"));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter,
                       {"--benchmark_repetitions=30", "--benchmark_min_time=0.2",
                        "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=false"}))
        return 1;
    const Setup& s = Shared();
    return s.ok && s.identical ? 0 : 1;
}
