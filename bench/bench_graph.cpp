// A large post-processing graph loaded and edited, at 1k, 4k and 16k layers:
//   Load   the graph file's text parsed and read into a new graph
//          (PostProcess::Load: the layers, the links, the render order and
//          Init of every layer in it), then the editor's nodes and links made
//          for it (ApplyPending, as the graph's first editor frame does);
//   Edit   one link of the loaded graph, halfway along, taken out and made
//          again through the editor's callbacks (DisonnectNode, then
//          ConnectNode), each of which rebuilds the render order.
// Three shapes, each fed to one Screen: a chain; a dense acyclic graph, each
// layer reading the next and one drawn from all those further on; a ring,
// each layer reading the next two around it. The layers are Dummy2
// pass-throughs, which make no GL objects: the figures are the graph's own
// work. A hidden window's GL context is current, as in the editor, so a
// display is needed:
//   cmake --build build --target bench_graph && scripts/with-display.sh build/bench/bench_graph
// Prints the times and, at the end, the growth from each size to the next,
// four times as many layers (linear is 4x).

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <engine.h>

#include "layers/layer.h"
#include "postprocesses/postprocess.h"

#include "hidden_context.h"
#include "times.h"

namespace {

constexpr const char* kShapes[] = {"Chain", "Acyclic", "Ring"};
constexpr int kSizes[] = {1000, 4000, 16000};

// The graph file of one shape: layer 0 the Screen, reading layer 1; layers 1
// to count - 1 the Dummy2s. Written by the engine, so that it reads without
// a line.
std::string MakeGraph(int shape, int count)
{
    PostProcess graph("bench");
    graph.AddNode("Screen", 0, 0);
    for (int i = 1; i < count; i++) graph.AddNode("Dummy2", float(i % 100) * 150, float(i / 100) * 100);
    std::mt19937 random(7);
    auto link = [&graph](int in, int slot, int out) {
        graph.connects.push_back({graph.layers[size_t(in)], slot, graph.layers[size_t(out)], 0});
    };
    link(0, 0, 1);
    const int ring = count - 1;
    for (int i = 1; i < count; i++) {
        if (shape == 2) {
            link(i, 0, 1 + i % ring);
            link(i, 1, 1 + (i + 1) % ring);
            continue;
        }
        if (i + 1 < count) link(i, 0, i + 1);
        if (shape == 1 && i + 2 < count) link(i, 1, i + 2 + int(random() % unsigned(count - i - 2)));
    }
    jsonxx::Object file;
    graph.Save(file);
    return file.json();
}

const std::string& Graph(int shape, int count)
{
    static std::map<std::pair<int, int>, std::string> texts;
    std::string& text = texts[{shape, count}];
    if (text.empty()) text = MakeGraph(shape, count);
    return text;
}

std::unique_ptr<PostProcess> Load(const std::string& text)
{
    jsonxx::Object file;
    auto graph = std::make_unique<PostProcess>("bench");
    if (!file.parse(text)) return graph;
    graph->Load(file);
    graph->ApplyPending();
    return graph;
}

bool Ready(benchmark::State& state, const PostProcess& graph, int count)
{
    // Every layer feeds the Screen in every shape.
    const bool ready = graph.layers.size() == size_t(count) && graph.pipeline.size() == size_t(count) &&
                       graph.nodes.nodes.size() == count;
    if (!ready) state.SkipWithError("the graph did not load whole (is a display set?)");
    return ready;
}

void LoadGraph(benchmark::State& state)
{
    const int shape = int(state.range(0)), count = int(state.range(1));
    const std::string& text = Graph(shape, count);
    for (auto _ : state) {
        std::unique_ptr<PostProcess> graph = Load(text);
        state.PauseTiming();
        if (!Ready(state, *graph, count)) break;
        graph.reset();
        state.ResumeTiming();
    }
}

void EditGraph(benchmark::State& state)
{
    const int shape = int(state.range(0)), count = int(state.range(1));
    std::unique_ptr<PostProcess> graph = Load(Graph(shape, count));
    if (!Ready(state, *graph, count)) return;
    // The link into the second input of the layer halfway along (the first
    // for the chain, which has no other).
    Layer* in = graph->layers[size_t(count / 2)];
    const int slot = shape == 0 ? 0 : 1;
    Layer* out = nullptr;
    for (const Connect& c : graph->connects)
        if (c.in == in && c.inSlot == slot) out = c.out;
    const std::string inName = in->inputs[size_t(slot)].name;
    for (auto _ : state) {
        graph->DisonnectNode(in, inName, out, "out");
        graph->ConnectNode(in, inName, out, "out");
    }
    if (graph->pipeline.size() != size_t(count)) state.SkipWithError("the edit did not give the graph back");
}

void Shapes(benchmark::internal::Benchmark* b)
{
    for (int shape = 0; shape < 3; shape++)
        for (int count : kSizes) b->Args({shape, count});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(LoadGraph)->Apply(Shapes);
BENCHMARK(EditGraph)->Apply(Shapes);

// The growth is taken from CPU time (the median of repetitions when there
// are any): the work is one thread's, and the machine's other load moves the
// wall clock far more than it.
class GrowthReporter : public TimesReporter {
public:
    GrowthReporter() : TimesReporter(true) {}

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\ngrowth of the CPU time with four times the layers (linear is 4x)\n");
        for (const char* task : {"LoadGraph", "EditGraph"})
            for (int shape = 0; shape < 3; shape++) {
                double times[3];
                for (int i = 0; i < 3; i++)
                    times[i] = Time(std::string(task) + "/" + std::to_string(shape) + "/" + std::to_string(kSizes[i]));
                std::printf("  %s %-8s", task, kShapes[shape]);
                if (times[0] > 0 && times[1] > 0) std::printf(" 1k -> 4k: %5.1fx", times[1] / times[0]);
                if (times[1] > 0 && times[2] > 0) std::printf("   4k -> 16k: %5.1fx", times[2] / times[1]);
                std::printf("   (%.3f, %.3f, %.3f ms)\n", times[0], times[1], times[2]);
            }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!OpenHiddenContext(640, 360, "bench_graph") || !enNew(640, 360)) {
        std::fprintf(stderr, "bench_graph: no GL context (is a display set?)\n");
        return 1;
    }
    // The editor's nodes measure their text in the font of a GUI frame.
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640, 360);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels;
    int width, height;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    GrowthReporter reporter;
    const bool ran = RunBenchmarks(argc, argv, reporter);
    ImGui::EndFrame();
    ImGui::DestroyContext();
    return ran ? 0 : 1;
}
