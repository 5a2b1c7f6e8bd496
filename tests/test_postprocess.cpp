// Post-processing graphs: the render order, the graph's edits, one frame on
// the screen (GL tests need a display), the graph file and the document.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <imgui.h>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <engine.h>

#include "engine/engine.h"
#include "layers/layer.h"
#include "log/log.h"
#include "log/strings.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "rendertargets/rendertargets.h"
#include "texture/texture.h"
#include "window/glcontext.h"
#include "gl_fixture.h"
#include "imgui_fixture.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime count of the heap in use.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kSize = 64;  // the engine's size, the hidden window's too

class PostProcessTest : public GLTest {
protected:
    ScopedEngine engine{kSize, kSize};

    // A render target of the engine filled with one colour.
    void AddTarget(float r, float g, float b, bool depth = true)
    {
        auto target = std::make_unique<RenderTarget>();
        target->depth = depth;
        ASSERT_TRUE(target->Create());
        target->fbo.Bind();
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        target->fbo.UnBind();
        engine->renderTargets.targets.push_back(std::move(target));
    }

    // Layers of these types, each reading the one before, the last drawing.
    static std::vector<Layer*> Chain(PostProcess& graph, const std::vector<std::string>& types)
    {
        std::vector<Layer*> chain;
        for (const std::string& type : types) {
            chain.push_back(graph.AddNode(type, 0, 0));
            if (chain.size() > 1) graph.AddConnect(chain.back(), chain[chain.size() - 2]);
        }
        graph.BuildPipeLine();
        return chain;
    }

    // A render target of the engine in four colours, one per quadrant
    // (x, y from the bottom left), drawn as a host would: scissored clears.
    struct Quadrant {
        int x, y;
        float r, g, b;
        std::vector<int> inverse;  // the colour Inverse makes of it
    };
    static const std::vector<Quadrant>& Quadrants()
    {
        static const std::vector<Quadrant> quadrants = {{0, 0, 1, 0, 0, {0, 255, 255, 255}},
                                                        {1, 0, 0, 1, 0, {255, 0, 255, 255}},
                                                        {0, 1, 0, 0, 1, {255, 255, 0, 255}},
                                                        {1, 1, 1, 1, 1, {0, 0, 0, 255}}};
        return quadrants;
    }
    // The scissor box and clear colour are left as GL starts them for the window.
    static void FillQuadrants(FBO& picture)
    {
        picture.Bind();
        glEnable(GL_SCISSOR_TEST);
        for (const Quadrant& q : Quadrants()) {
            glScissor(q.x * kSize / 2, q.y * kSize / 2, kSize / 2, kSize / 2);
            glClearColor(q.r, q.g, q.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        picture.UnBind();
    }
    void AddQuadrantsTarget()
    {
        AddTarget(0, 0, 0);
        FillQuadrants(engine->renderTargets.targets.back()->fbo);
    }

    // frames renders of graph into the window, then the window's pixel at (x, y).
    static std::vector<unsigned char> Frames(PostProcess& graph, int frames, int x = kSize / 2, int y = kSize / 2)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kSize, kSize);
        for (int i = 0; i < frames; i++) graph.Render();
        return ReadFramebufferRGBA(x, y, 1, 1);
    }
};

// Within 2 of the expected bytes.
::testing::AssertionResult Near(const std::vector<unsigned char>& got, const std::vector<int>& want)
{
    if (got.size() == want.size()) {
        bool same = true;
        for (size_t i = 0; i < got.size(); i++) same = same && std::abs(int(got[i]) - want[i]) <= 2;
        if (same) return ::testing::AssertionSuccess();
    }
    std::string text;
    for (unsigned char c : got) text += std::to_string(int(c)) + " ";
    return ::testing::AssertionFailure() << "got " << text;
}

// Type names of a layer list.
std::vector<std::string> Types(const std::vector<Layer*>& list)
{
    std::vector<std::string> types;
    for (const Layer* layer : list) types.push_back(layer->type);
    return types;
}

// ---------------------------------------------------------------------------
// Render order
// ---------------------------------------------------------------------------

TEST(PipelineOrderTest, SinkFirstUpstreamEachLayerOnceAfterWhatItReads)
{
    ScopedEngine engine(8, 8);
    // Layers by letter: a..f are pass-through nodes, S and P are sinks.
    // A link "xy" means x reads y (input 0 of x, output 0 of y).
    const struct {
        const char* name;
        std::vector<const char*> links;
        std::string want;
    } cases[] = {
        {"no sink", {"ba", "cb"}, ""},
        {"sink with nothing connected", {"ba"}, ""},
        {"chain", {"Sc", "cb", "ba"}, "abcS"},
        {"diamond", {"Sc", "cb", "ca", "ba"}, "abcS"},
        {"two sinks: the first in layer order", {"Sa", "Pb"}, "aS"},
        {"cycle upstream", {"Sa", "ab", "ba"}, "~abS"},
        {"self link", {"Sa", "aa"}, "aS"},
        {"the sink feeds itself", {"SS", "Sa"}, "aS"},
        {"the sink feeds a layer it reads", {"Sa", "aS"}, "aS"},
        {"unconnected layers stay out", {"Sb"}, "bS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PostProcess graph("g");
        std::map<char, Layer*> byLetter;
        for (char letter : std::string("SPabcdef")) {
            const char* type = letter == 'S' ? "Screen" : letter == 'P' ? "Split" : "Dummy";
            if (std::string(c.name) == "no sink" && (letter == 'S' || letter == 'P')) continue;
            graph.layers.push_back(Layers().Create(type));
            byLetter[letter] = graph.layers.back();
        }
        for (const char* link : c.links) graph.connects.push_back({byLetter[link[0]], 0, byLetter[link[1]], 0});
        std::string got;
        for (Layer* layer : PipelineOrder(graph.layers, graph.connects))
            for (const auto& entry : byLetter)
                if (entry.second == layer) got += entry.first;
        // "~": a cycle; any order of its layers, each once, the sink last.
        if (c.want[0] == '~') {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), 'S');
            std::sort(got.begin(), got.end() - 1);
            EXPECT_EQ(got, c.want.substr(1));
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(PipelineOrderTest, ChainsOfDiamondsAndLongChainsStayLinear)
{
    ScopedEngine engine(8, 8);
    PostProcess graph("g");
    // Twenty diamonds in a row: a walk that kept repeats would meet 2^20
    // layers on its last level.
    Layer* sink = Layers().Create("Screen");
    graph.layers.push_back(sink);
    Layer* last = sink;
    for (int i = 0; i < 20; i++) {
        Layer* join = Layers().Create("Dummy2");
        Layer* left = Layers().Create("Dummy");
        Layer* right = Layers().Create("Dummy");
        graph.layers.insert(graph.layers.end(), {join, left, right});
        graph.connects.push_back({last, 0, join, 0});
        graph.connects.push_back({join, 0, left, 0});
        graph.connects.push_back({join, 1, right, 0});
        last = Layers().Create("Dummy");
        graph.layers.push_back(last);
        graph.connects.push_back({left, 0, last, 0});
        graph.connects.push_back({right, 0, last, 0});
    }
    std::vector<Layer*> order = PipelineOrder(graph.layers, graph.connects);
    ASSERT_EQ(order.size(), graph.layers.size());
    EXPECT_EQ(order.front(), last);
    EXPECT_EQ(order.back(), sink);
    // Every layer after all it reads.
    for (const Connect& c : graph.connects) {
        auto in = std::find(order.begin(), order.end(), c.in);
        auto out = std::find(order.begin(), order.end(), c.out);
        EXPECT_LT(out, in);
    }

    // A thousand-layer chain closed into a ring behind the sink.
    PostProcess ring("r");
    ring.layers.push_back(Layers().Create("Screen"));
    for (int i = 0; i < 1000; i++) {
        ring.layers.push_back(Layers().Create("Dummy"));
        ring.connects.push_back({ring.layers[size_t(i)], 0, ring.layers.back(), 0});
    }
    ring.connects.push_back({ring.layers.back(), 0, ring.layers[1], 0});
    order = PipelineOrder(ring.layers, ring.connects);
    EXPECT_EQ(order.size(), ring.layers.size());
    EXPECT_EQ(order.back(), ring.layers[0]);
}

// The render order as the graph first computed it: a walk by levels that
// scans every link for each layer it meets and moves a layer to the end of
// the order by a search. Kept here only, as what PipelineOrder must agree
// with for every graph, cycles included.
namespace reference {

void AppendProducers(const std::vector<Connect>& connects, const Layer* layer, std::vector<Layer*>& out)
{
    for (const Connect& c : connects)
        if (c.in == layer && c.out) out.push_back(c.out);
}

std::vector<Layer*> LastOccurrences(const std::vector<Layer*>& level)
{
    std::vector<Layer*> kept;
    for (size_t i = 0; i < level.size(); i++)
        if (std::find(level.begin() + long(i) + 1, level.end(), level[i]) == level.end()) kept.push_back(level[i]);
    return kept;
}

std::vector<Layer*> PipelineOrder(const std::vector<Layer*>& layers, const std::vector<Connect>& connects)
{
    auto sink = std::find_if(layers.begin(), layers.end(),
                             [](const Layer* l) { return l && (l->type == "Screen" || l->type == "Split"); });
    if (sink == layers.end()) return {};
    std::vector<Layer*> level;
    AppendProducers(connects, *sink, level);
    if (level.empty()) return {};

    std::vector<Layer*> order = {*sink};
    for (size_t depth = 0; !level.empty() && depth <= layers.size(); depth++) {
        std::vector<Layer*> next;
        for (Layer* layer : LastOccurrences(level)) {
            if (layer == *sink) continue;
            order.erase(std::remove(order.begin(), order.end(), layer), order.end());
            order.push_back(layer);
            AppendProducers(connects, layer, next);
        }
        level = std::move(next);
    }
    std::reverse(order.begin(), order.end());
    return order;
}

}  // namespace reference

// Random graphs of a few kinds over a pool of layers, with the things a
// graph can hold that a walk might trip on: repeated links, self links,
// links out of the sink, links with a null end, several sinks, parts the
// sink does not reach, layers that are not in the graph's list and nulls in
// it. Each graph is drawn from its own seed.
struct RandomGraph {
    std::vector<Layer*> layers;
    std::vector<Connect> connects;
    bool cycle = false;  // drawn with links that may close a cycle
};

RandomGraph DrawGraph(const std::vector<Layer*>& pool, const std::vector<Layer*>& sinks, unsigned seed)
{
    std::mt19937 random(seed);
    auto below = [&random](size_t n) { return size_t(random() % n); };
    RandomGraph g;
    const size_t count = 2 + below(std::min<size_t>(pool.size() - 1, seed % 5 == 0 ? pool.size() : 24));
    std::vector<Layer*> nodes(pool.begin(), pool.begin() + long(count));
    // The links below feed nodes[0], a sink; the list may put other layers
    // before it, another sink among them (the pool holds one).
    nodes[0] = sinks[below(sinks.size())];
    std::shuffle(nodes.begin() + 1, nodes.end(), random);
    auto link = [&g](Layer* in, Layer* out) { g.connects.push_back({in, 0, out, 0}); };
    auto at = [&nodes](size_t i) { return nodes[i % nodes.size()]; };
    const unsigned kind = seed % 6;
    if (kind == 0) {  // chains, one or several, side by side
        for (size_t i = 0; i + 1 < count; i++)
            if (below(8)) link(nodes[i], nodes[i + 1]);
    } else if (kind == 1) {  // acyclic: a layer reads only layers after it
        const size_t links = below(count * 3 + 1);
        for (size_t l = 0; l < links; l++) {
            const size_t in = below(count - 1);
            link(nodes[in], nodes[in + 1 + below(count - in - 1)]);
        }
    } else if (kind == 2) {  // a ring, each reading the next few, fed to the sink
        const size_t reads = 1 + below(3), start = 1 + below(count - 1);
        link(nodes[0], nodes[start]);
        for (size_t i = 1; i < count; i++)
            for (size_t r = 1; r <= reads; r++) link(nodes[i], at(1 + (i - 1 + r) % (count - 1)));
        g.cycle = true;
    } else if (kind == 3) {  // a ring behind a chain, or a chain behind a ring
        const size_t split = 1 + below(count - 1);
        for (size_t i = 0; i + 1 < count; i++) link(nodes[i], nodes[i + 1]);
        link(nodes[count - 1], nodes[split]);
        g.cycle = true;
    } else {  // anything: self links, links out of the sink, repeats
        const size_t links = below(count * (kind == 4 ? 2 : 4) + 1);
        for (size_t l = 0; l < links; l++) link(nodes[below(count)], nodes[below(count)]);
        g.cycle = true;
    }
    // Extras that change nothing for a sound walk.
    if (below(4) == 0) link(nullptr, nodes[below(count)]);
    if (below(4) == 0) link(nodes[below(count)], nullptr);
    if (below(3) == 0 && !g.connects.empty()) g.connects.push_back(g.connects[below(g.connects.size())]);
    if (below(3) == 0) std::shuffle(g.connects.begin(), g.connects.end(), random);
    g.layers = nodes;
    if (below(3) == 0) std::rotate(g.layers.begin(), g.layers.begin() + long(below(count)), g.layers.end());
    // A layer a link names that the list lacks (the last drawn), a null.
    if (below(6) == 0 && g.layers.size() > 3) g.layers.pop_back();
    if (below(6) == 0) g.layers.insert(g.layers.begin() + long(below(g.layers.size())), nullptr);
    return g;
}

std::string Numbered(const std::vector<Layer*>& order, const std::vector<Layer*>& pool)
{
    std::string text;
    for (const Layer* layer : order) {
        auto found = std::find(pool.begin(), pool.end(), layer);
        text += (found == pool.end() ? std::string("?") : std::to_string(found - pool.begin())) + " ";
    }
    return text;
}

TEST(PipelineOrderTest, TheSameOrderAsTheWalkByLevelsOverRandomGraphs)
{
    ScopedEngine engine(8, 8);
    std::vector<std::unique_ptr<Layer>> owned;
    std::vector<Layer*> pool, sinks;
    for (const char* type : {"Screen", "Split", "Screen"}) {
        owned.emplace_back(Layers().Create(type));
        sinks.push_back(owned.back().get());
    }
    for (int i = 0; i < 120; i++) {
        owned.emplace_back(Layers().Create(i % 3 ? "Dummy2" : "Dummy"));
        pool.push_back(owned.back().get());
    }
    // A second sink among the other layers of some graphs.
    pool[7] = sinks[1];
    int cyclic = 0, ordered = 0;
    for (unsigned seed = 1; seed <= 3000; seed++) {
        const RandomGraph g = DrawGraph(pool, sinks, seed);
        const std::vector<Layer*> want = reference::PipelineOrder(g.layers, g.connects);
        const std::vector<Layer*> got = PipelineOrder(g.layers, g.connects);
        ASSERT_EQ(Numbered(got, pool), Numbered(want, pool)) << "seed " << seed;
        cyclic += g.cycle && want.size() > 2;
        ordered += want.size() > 2;
    }
    // The draws reach both kinds of graph in numbers.
    EXPECT_GT(cyclic, 500);
    EXPECT_GT(ordered - cyclic, 500);

    // Larger shapes: levels that grow until the stop, cycles whose levels
    // repeat late or at once, cycles of several lengths through one layer.
    // A link (i, j): layer i of the pool reads layer j; -1 is the sink.
    const struct {
        const char* name;
        std::function<std::vector<std::pair<int, int>>(int)> links;
        int count;
    } shapes[] = {
        {"a chain",
         [](int n) {
             std::vector<std::pair<int, int>> l = {{-1, 0}};
             for (int i = 0; i + 1 < n; i++) l.push_back({i, i + 1});
             return l;
         },
         110},
        {"each reading the next two, no ring",
         [](int n) {
             std::vector<std::pair<int, int>> l = {{-1, 0}};
             for (int i = 0; i < n; i++)
                 for (int r : {1, 2})
                     if (i + r < n) l.push_back({i, i + r});
             return l;
         },
         110},
        {"a ring, each reading the next two",
         [](int n) {
             std::vector<std::pair<int, int>> l = {{-1, 0}};
             for (int i = 0; i < n; i++)
                 for (int r : {1, 2}) l.push_back({i, (i + r) % n});
             return l;
         },
         110},
        {"a ring behind a long chain",
         [](int n) {
             std::vector<std::pair<int, int>> l = {{-1, 0}};
             for (int i = 0; i + 1 < n; i++) l.push_back({i, i + 1});
             l.push_back({n - 1, n - 7});
             return l;
         },
         110},
        {"rings of 5 and 7 through one layer, a tail behind",
         [](int n) {
             std::vector<std::pair<int, int>> l = {{-1, 0}, {0, 1}, {4, 0}, {0, 5}, {10, 0}, {10, 20}};
             for (int i = 1; i < 10; i++)
                 if (i != 4) l.push_back({i, i + 1});
             for (int i = 20; i + 1 < n; i++) l.push_back({i, i + 1});
             return l;
         },
         110},
        {"the sink alone on a level, the stop a round later",
         [](int) {
             return std::vector<std::pair<int, int>>{{-1, 0}, {-1, 1}, {1, 2}, {2, -1}};
         },
         8},
        {"the sink in a ring of its own producers",
         [](int n) {
             std::vector<std::pair<int, int>> l = {{-1, 0}, {-1, 1}};
             for (int i = 0; i < n; i++) l.push_back({i, i + 1 < n ? i + 1 : -1});
             return l;
         },
         60},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<Layer*> layers = {sinks[0]};
        for (int i = 0; i < shape.count; i++) layers.push_back(pool[size_t(i) + 10]);
        std::vector<Connect> connects;
        for (const auto& [in, out] : shape.links(shape.count))
            connects.push_back({layers[size_t(in + 1)], 0, layers[size_t(out + 1)], 0});
        const std::vector<Layer*> want = reference::PipelineOrder(layers, connects);
        EXPECT_EQ(Numbered(PipelineOrder(layers, connects), pool), Numbered(want, pool));
        EXPECT_GE(want.size(), 4u);
    }
}

// ---------------------------------------------------------------------------
// Graph edits
// ---------------------------------------------------------------------------

TEST_F(PostProcessTest, ResetMakesTheDefaultGraph)
{
    PostProcess graph("g");
    graph.Reset();
    EXPECT_EQ(Types(graph.layers), (std::vector<std::string>{"R2T", "Screen"}));
    EXPECT_EQ(Types(graph.pipeline), (std::vector<std::string>{"R2T", "Screen"}));
    EXPECT_EQ(graph.nodes.scroll.x, 400);
    EXPECT_EQ(graph.nodes.scroll.y, 200);
    EXPECT_EQ(graph.pending_nodes.size(), 2u);
    ASSERT_EQ(graph.pending_connects.size(), 1u);
    EXPECT_EQ(graph.pending_connects[0].in, graph.layers[1]);
}

TEST_F(PostProcessTest, ConnectsIntoAnInputReplaceAndPinsNotFoundAreKept)
{
    PostProcess graph("g");
    Layer* source = graph.AddNode("GradRad", 0, 0);
    Layer* other = graph.AddNode("GradRot", 0, 0);
    Layer* sink = graph.AddNode("Screen", 100, 0);
    LogCapture log;
    graph.ConnectNode(sink, "in", other, "out");
    graph.ConnectNode(sink, "in", source, "out");
    EXPECT_TRUE(log.Contains("graph g: link GradRot 1:[0] -> Screen 2:[0] dropped, the input has a new link"));
    graph.ConnectNode(sink, "nope", source, "out");
    graph.ConnectNode(sink, "nope", source, "out");
    ASSERT_EQ(graph.connects.size(), 3u) << "a pin that was not found is no input: both kept";
    EXPECT_EQ(graph.connects[0], (Connect{sink, 0, source, 0}));
    EXPECT_EQ(graph.connects[1], graph.connects[2]);
    EXPECT_EQ(graph.connects[1].inSlot, -1);
    EXPECT_EQ(Types(graph.pipeline), (std::vector<std::string>{"GradRad", "Screen"}));

    graph.DisonnectNode(sink, "in", source, "other");  // no such link
    EXPECT_EQ(graph.connects.size(), 3u);
    graph.DisonnectNode(sink, "in", source, "out");
    EXPECT_EQ(graph.connects.size(), 2u);
    graph.ConnectNode(nullptr, "in", source, "out");
    graph.AddConnect(sink, nullptr);
    EXPECT_EQ(graph.connects.size(), 2u) << "no link names a null layer";

    graph.Clear();
    EXPECT_TRUE(graph.layers.empty());
    EXPECT_TRUE(graph.connects.empty());
    EXPECT_TRUE(graph.pipeline.empty());
    EXPECT_TRUE(graph.pending_nodes.empty());
    EXPECT_TRUE(graph.pending_connects.empty());
}

// Deletes layer's node as the widget does; the node measures its title with
// the GUI's font.
void DeleteWithTheWidget(PostProcess& graph, Layer* layer)
{
    ImGui::CreateContext();
    ImGui::GetIO().Fonts->Build();
    ImGui::SetCurrentFont(ImGui::GetIO().Fonts->Fonts[0]);
    {
        ImGui::ImGuiNodesNode node(layer->type.c_str(), 6);
        node.element = layer;
        graph.DeleteNode(&node);
    }
    ImGui::DestroyContext();
}

TEST_F(PostProcessTest, DeletingANodeTakesItsLinksAndLayerWithIt)
{
    PostProcess graph("g");
    Layer* source = graph.AddNode("GradRad", 0, 0);
    Layer* middle = graph.AddNode("Dummy", 50, 0);
    Layer* sink = graph.AddNode("Screen", 100, 0);
    graph.AddConnect(sink, middle);
    graph.AddConnect(middle, source);
    // A link the widget never shows: an output slot that does not exist.
    graph.connects.push_back({sink, 0, middle, 7});
    graph.BuildPipeLine();
    graph.selected = middle;
    ASSERT_EQ(graph.pipeline.size(), 3u);

    DeleteWithTheWidget(graph, middle);
    EXPECT_EQ(Types(graph.layers), (std::vector<std::string>{"GradRad", "Screen"}));
    EXPECT_TRUE(graph.connects.empty());
    EXPECT_TRUE(graph.pending_connects.empty());
    EXPECT_TRUE(graph.pipeline.empty());
    EXPECT_EQ(graph.selected, nullptr);
    EXPECT_EQ(Frames(graph, 2), Frames(graph, 1)) << "renders nothing, reads nothing freed";
}

// A layer that hands its input on (a pass-through, one not enabled) carries
// another layer's texture on its pins until the next frame, and one off the
// render order keeps it: deleting that layer takes its textures off them all
// (the editor previews a layer's output in the same frame).
TEST_F(PostProcessTest, DeletingALayerTakesItsTexturesOffEveryPin)
{
    PostProcess graph("g");
    const std::vector<Layer*> chain = Chain(graph, {"GradRot", "Inverse", "Dummy", "Inverse", "Screen"});
    chain[3]->enable = false;
    Frames(graph, 4);
    const GLTexture* made = chain[1]->outputs[0].texture;
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(chain[3]->outputs[0].texture, made);
    // The screen's link goes: the rest is off the render order and keeps its pins.
    graph.DisonnectNode(chain[4], "in", chain[3], "out");
    Frames(graph, 1);
    ASSERT_EQ(chain[3]->outputs[0].texture, made);

    DeleteWithTheWidget(graph, chain[1]);
    for (const Layer* layer : graph.layers) {
        for (const LayerPin& pin : layer->inputs) EXPECT_NE(pin.texture, made) << layer->type << " " << pin.name;
        for (const LayerPin& pin : layer->outputs) EXPECT_NE(pin.texture, made) << layer->type << " " << pin.name;
    }
    EXPECT_NE(chain[0]->outputs[0].texture, nullptr) << "what a layer made itself stays";
}

// ---------------------------------------------------------------------------
// One frame
// ---------------------------------------------------------------------------

TEST_F(PostProcessTest, RenderTargetOnTheScreenAfterTheWarmUp)
{
    AddTarget(0.2f, 0.4f, 0.6f);
    PostProcess graph("g");
    graph.Reset();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(Near(Frames(graph, 1), {0, 0, 0, 255})) << "the first frame wires a null input";
    EXPECT_TRUE(Near(Frames(graph, 1), {51, 102, 153, 255}));

    // A filter between: one more frame, or the input as it is when disabled.
    PostProcess chain("c");
    Layer* edge = Chain(chain, {"R2T", "Edge", "Screen"})[1];
    edge->enable = false;
    EXPECT_TRUE(Near(Frames(chain, 1), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Frames(chain, 1), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Frames(chain, 1), {51, 102, 153, 255}));
    edge->enable = true;
    EXPECT_TRUE(Near(Frames(chain, 3), {0, 0, 0, 255})) << "edges of a flat colour are black";
    EXPECT_EQ(edge->outputs[0].name, "out");

    // No sink: nothing drawn, nothing cleared.
    PostProcess none("n");
    none.AddNode("R2T", 0, 0);
    none.BuildPipeLine();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    LogCapture log;
    EXPECT_TRUE(Near(Frames(none, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(log.Lines().empty()) << "Render logs nothing";
}

TEST_F(PostProcessTest, GradientsGiveTheirColoursAtKnownPixels)
{
    PostProcess graph("g");
    Layer* gradient = graph.AddNode("GradRot", 0, 0);
    Layer* sink = graph.AddNode("Screen", 0, 0);
    graph.AddConnect(sink, gradient);
    graph.BuildPipeLine();
    Frames(graph, 2);
    // Angle 0: red at the top, yellow at the bottom (rows from the bottom).
    EXPECT_TRUE(Near(ReadFramebufferRGBA(kSize / 2, kSize - 1, 1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadFramebufferRGBA(kSize / 2, 0, 1, 1), {255, 255, 0, 255}));

    PostProcess radial("r");
    Layer* rad = radial.AddNode("GradRad", 0, 0);
    Layer* out = radial.AddNode("Screen", 0, 0);
    radial.AddConnect(out, rad);
    radial.BuildPipeLine();
    // The centre pixel lies half a pixel off the offset: d = 0.011.
    EXPECT_TRUE(Near(Frames(radial, 2), {255, 139, 2, 255}));

    // Screen at half scale covers the central quarter; the rest is the clear.
    gradient->Value("color2")[1] = 0;  // red all over
    sink->Value("scale")[0] = 0.5f;
    Frames(graph, 1);
    const struct {
        int x, y;
        std::vector<int> rgba;
    } pixels[] = {{2, 2, {0, 0, 0, 255}},
                  {kSize / 4 - 2, kSize / 2, {0, 0, 0, 255}},
                  {kSize / 4 + 2, kSize / 2, {255, 0, 0, 255}},
                  {kSize / 2, kSize / 2, {255, 0, 0, 255}},
                  {kSize / 2, kSize * 3 / 4 + 2, {0, 0, 0, 255}}};
    for (const auto& p : pixels) EXPECT_TRUE(Near(ReadFramebufferRGBA(p.x, p.y, 1, 1), p.rgba)) << p.x << "," << p.y;

    // The debug frame: white dashes along the image's left edge, the gaps
    // between them black.
    sink->Value("debug")[0] = 1;
    Frames(graph, 1);
    const std::vector<unsigned char> edge = ReadFramebufferRGBA(kSize / 4 - 2, kSize / 4, 5, kSize / 2);
    std::vector<bool> dashed(kSize / 2, false);
    for (size_t i = 0; i < edge.size(); i += 4)
        if (edge[i] == 255 && edge[i + 1] == 255 && edge[i + 2] == 255) dashed[i / 4 / 5] = true;
    const long rows = std::count(dashed.begin(), dashed.end(), true);
    EXPECT_GT(rows, kSize / 8) << "dashes";
    EXPECT_LT(rows, kSize / 2 - kSize / 8) << "gaps";
}

TEST_F(PostProcessTest, SplitShowsBothSidesAtItsDivider)
{
    AddTarget(1, 0, 0);
    AddTarget(0, 0, 1);
    PostProcess graph("g");
    Layer* left = graph.AddNode("R2T", 0, 0);
    Layer* right = graph.AddNode("R2T", 0, 0);
    right->Value("texture")[0] = 1;
    Layer* split = graph.AddNode("Split", 0, 0);
    graph.ConnectNode(split, "left", left, "color");
    graph.ConnectNode(split, "right", right, "color");
    split->Value("perc")[0] = 0.25f;
    Frames(graph, 2);
    EXPECT_TRUE(Near(ReadFramebufferRGBA(4, 4, 1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadFramebufferRGBA(kSize - 4, 4, 1, 1), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadFramebufferRGBA(kSize / 2, 4, 1, 1), {0, 0, 255, 255}));
}

TEST_F(PostProcessTest, TextureLayerShowsTheHostsTextureAndMirrorsIt)
{
    // Left half red, right half blue, clamped at the edges.
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const unsigned char red = x < 2 ? 255 : 0;
            pixels.insert(pixels.end(), {red, 0, static_cast<unsigned char>(255 - red), 255});
        }
    const GLuint host = MakeTextureRGBA(4, 4, pixels.data());

    engine->postProcesses.Create("g");
    PostProcess& graph = *engine->postProcesses.Find("g");
    Layer* texture = graph.AddNode("Texture", 0, 0);
    Layer* sink = graph.AddNode("Screen", 0, 0);
    graph.AddConnect(sink, texture);
    graph.BuildPipeLine();
    EXPECT_TRUE(texture->records.at("texture")->items.empty());
    EXPECT_TRUE(Near(Frames(graph, 2), {0, 0, 0, 255})) << "no host texture: nothing";

    enPostProcessAddTexture("host", host);
    enPostProcessAddTexture(nullptr, host);
    EXPECT_EQ(texture->records.at("texture")->items, (std::vector<std::string>{"host"}));
    enPostProcessRender("g");
    enPostProcessRender("g");
    enPostProcessRender("nope");
    enPostProcessRender(nullptr);
    EXPECT_TRUE(Near(ReadFramebufferRGBA(4, 32, 1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadFramebufferRGBA(kSize - 4, 32, 1, 1), {0, 0, 255, 255}));
    texture->Value("flipX")[0] = 1;
    Frames(graph, 1);
    EXPECT_TRUE(Near(ReadFramebufferRGBA(4, 32, 1, 1), {0, 0, 255, 255})) << "mirrored, whatever the wrap";

    // The host's texture outlives the engine.
    DeleteEngine();
    EXPECT_TRUE(glIsTexture(host));
    glDeleteTextures(1, &host);
    enNew(kSize, kSize);
}

TEST_F(PostProcessTest, GraphDrawsIntoTheFramebufferTheCallerBound)
{
    PostProcess graph("g");
    Layer* gradient = graph.AddNode("GradRot", 0, 0);
    gradient->Value("color2")[1] = 0;  // red all over
    Layer* sink = graph.AddNode("Screen", 0, 0);
    graph.AddConnect(sink, gradient);
    graph.BuildPipeLine();

    FBO host;
    ASSERT_TRUE(host.Create(kSize, kSize, false, 0, false));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 2; i++) {
        glBindFramebuffer(GL_FRAMEBUFFER, host.fbo);
        graph.Render();
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), host.fbo) << "the caller's framebuffer stays bound";
    }
    EXPECT_TRUE(Near(ReadFramebufferRGBA(kSize / 2, kSize / 2, 1, 1), {255, 0, 0, 255}));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_TRUE(Near(ReadFramebufferRGBA(kSize / 2, kSize / 2, 1, 1), {0, 255, 0, 255})) << "the window untouched";
}

TEST_F(PostProcessTest, GraphFillsTheCallersViewportWhateverItsSize)
{
    // Render target 0 in four colours, one per quadrant; the filter between
    // it and the screen has a framebuffer at the engine's size.
    AddQuadrantsTarget();

    PostProcess graph("g");
    Chain(graph, {"R2T", "Inverse", "Screen"});

    // The window at the engine's size, and host framebuffers smaller than it.
    const struct {
        int width, height;
    } targets[] = {{kSize, kSize}, {kSize, kSize * 9 / 16}, {kSize / 2, kSize * 3 / 4}};
    for (const auto& t : targets) {
        SCOPED_TRACE(std::to_string(t.width) + "x" + std::to_string(t.height));
        FBO host;
        const bool window = t.width == kSize && t.height == kSize;
        if (!window) {
            ASSERT_TRUE(host.Create(t.width, t.height, false, 0, false));
        }
        for (int i = 0; i < 3; i++) {
            glBindFramebuffer(GL_FRAMEBUFFER, window ? 0 : host.fbo);
            glViewport(0, 0, t.width, t.height);
            graph.Render();
        }
        for (const Quadrant& q : Quadrants()) {
            const int x = t.width / 4 + q.x * t.width / 2, y = t.height / 4 + q.y * t.height / 2;
            EXPECT_TRUE(Near(ReadFramebufferRGBA(x, y, 1, 1), q.inverse)) << x << "," << y;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

// A host that draws the graph into a part of its window, scissored to it,
// gets the whole picture there: the layers' own passes are not cut to its box,
// and nothing of its window outside the box changes.
TEST_F(PostProcessTest, AGraphInAScissoredWindowIsTheWholePictureWithinTheBox)
{
    AddQuadrantsTarget();
    const std::vector<unsigned char> green = {0, 255, 0, 255};
    const struct {
        const char* name;
        int viewport[4];
        int box[4];
    } cases[] = {
        {"a panel: the box is the viewport", {16, 8, 32, 24}, {16, 8, 32, 24}},
        {"a small panel in the corner", {0, 0, 20, 12}, {0, 0, 20, 12}},
        {"a box inside the viewport", {0, 0, kSize, kSize}, {8, 4, 24, 40}},
        {"a box across the viewport's edge", {8, 8, 40, 40}, {30, 20, 34, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A graph of its own each time: a layer's framebuffer must not hold
        // what an earlier draw left.
        const auto draw = [&](bool scissor) {
            PostProcess graph("g");
            Chain(graph, {"R2T", "Inverse", "Screen"});
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, kSize, kSize);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
            glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
            if (scissor) glEnable(GL_SCISSOR_TEST);
            for (int i = 0; i < 3; i++) graph.Render();
            glDisable(GL_SCISSOR_TEST);
            return ReadFramebufferRGBA(0, 0, kSize, kSize);
        };
        const std::vector<unsigned char> whole = draw(false);
        const std::vector<unsigned char> boxed = draw(true);
        // The unscissored picture is the whole picture in the viewport.
        for (const Quadrant& q : Quadrants()) {
            const int x = c.viewport[0] + c.viewport[2] / 4 + q.x * c.viewport[2] / 2;
            const int y = c.viewport[1] + c.viewport[3] / 4 + q.y * c.viewport[3] / 2;
            const size_t at = size_t(y * kSize + x) * 4;
            EXPECT_TRUE(Near({whole.begin() + long(at), whole.begin() + long(at) + 4}, q.inverse)) << x << "," << y;
        }
        int inside = 0, wrong = 0;
        for (int y = 0; y < kSize; y++)
            for (int x = 0; x < kSize; x++) {
                const bool in = x >= c.box[0] && x < c.box[0] + c.box[2] && y >= c.box[1] && y < c.box[1] + c.box[3];
                const size_t at = size_t(y * kSize + x) * 4;
                const std::vector<unsigned char> got(boxed.begin() + long(at), boxed.begin() + long(at) + 4);
                const std::vector<unsigned char> want =
                    in ? std::vector<unsigned char>(whole.begin() + long(at), whole.begin() + long(at) + 4) : green;
                inside += in;
                if (got != want && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << (in ? " in the box" : " outside the box");
            }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(wrong, 0) << "pixels unlike the picture in the box or the window outside it";
    }
}

// The GL state a host sets around the engine's calls, as a row of the table.
struct CallerState {
    GLint framebuffer = 0;
    std::array<GLint, 4> viewport{};
    GLboolean scissor = GL_FALSE;
    std::array<GLint, 4> box{};
    std::array<GLfloat, 4> clear{};
    GLboolean depth = GL_FALSE;
    GLint active = 0;

    static CallerState Read()
    {
        CallerState s;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        s.scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, s.box.data());
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear.data());
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active);
        return s;
    }
    void Set() const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        if (scissor) glEnable(GL_SCISSOR_TEST);
        else glDisable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        if (depth) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        glActiveTexture(GLenum(active));
    }
    std::string Text() const
    {
        std::ostringstream text;
        text << "framebuffer " << framebuffer << ", viewport " << viewport[0] << " " << viewport[1] << " "
             << viewport[2] << " " << viewport[3] << ", scissor " << (scissor ? "on " : "off ") << box[0] << " "
             << box[1] << " " << box[2] << " " << box[3] << ", clear " << clear[0] << " " << clear[1] << " " << clear[2]
             << " " << clear[3] << ", depth test " << (depth ? "on" : "off") << ", unit " << active - GL_TEXTURE0;
        return text.str();
    }
};

// Each exported call that draws or makes GL objects gives the caller's state
// back as it was, but for what its comment in engine.h says it leaves.
TEST_F(PostProcessTest, TheCallersGLStateComesBackFromEveryRenderCall)
{
    const std::string document = R"({
        "RenderTargets": {"vector": [{"width": 32, "height": 16, "samples": 4, "mipmap": true}]},
        "PostProcesses": {"map": [
            {"name": "g", "layers": [{"type": "R2T"}, {"type": "Inverse"}, {"type": "BlurGauss"}, {"type": "Screen"}],
             "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}, {"iL": 2, "iS": 0, "oL": 1, "oS": 0},
                          {"iL": 3, "iS": 0, "oL": 2, "oS": 0}]},
            {"name": "t", "layers": [{"type": "Texture"}, {"type": "Screen"}],
             "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}]}]}})";
    const unsigned char white[4] = {255, 255, 255, 255};
    const GLuint texture = MakeTextureRGBA(1, 1, white);
    FBO host;
    ASSERT_TRUE(host.Create(kSize, kSize, true, 0, false));

    CallerState caller;
    caller.framebuffer = GLint(host.fbo);
    caller.viewport = {3, 4, 50, 40};
    caller.scissor = GL_TRUE;
    caller.box = {5, 6, 20, 10};
    caller.clear = {0.25f, 0.5f, 0.75f, 1.0f};
    caller.depth = GL_TRUE;
    caller.active = GL_TEXTURE3;

    // The target's drawing framebuffer, its multisampled one when it has one.
    const auto drawing = [] {
        const FBO& fbo = gEngine->renderTargets.Get(0)->fbo;
        return GLint(fbo.samples > 0 ? fbo.mfbo : fbo.fbo);
    };
    const struct {
        const char* call;
        std::function<void()> run;
        std::function<void(CallerState&)> leaves;  // what the call leaves changed, by its comment
        std::function<void()> after;               // what the host does next
    } rows[] = {
        {"enLoad", [&] { enLoad(document.data(), int(document.size()), false, false); }, nullptr, nullptr},
        {"enPostProcessRender", [] { enPostProcessRender("g"); }, nullptr, nullptr},
        {"enPostProcessRender, again", [] { enPostProcessRender("g"); }, nullptr, nullptr},
        {"enPostProcessRender, a graph not in the project", [] { enPostProcessRender("nope"); }, nullptr, nullptr},
        {"enPostProcessAddTexture", [&] { enPostProcessAddTexture("host", texture); }, nullptr, nullptr},
        {"enPostProcessRender, the host's texture", [] { enPostProcessRender("t"); }, nullptr, nullptr},
        {"enRenderTargetBind", [] { enRenderTargetBind(0); },
         [&](CallerState& s) {
             s.framebuffer = drawing();
             s.viewport = {0, 0, 32, 16};
         },
         [] { enRenderTargetUnBind(0); }},
        {"enRenderTargetBind, enRenderTargetUnBind",
         [] {
             enRenderTargetBind(0);
             glClear(GL_COLOR_BUFFER_BIT);
             enRenderTargetUnBind(0);
         },
         [](CallerState& s) { s.framebuffer = 0; }, nullptr},
        {"enRenderTargetGetTextureColor", [] { enRenderTargetGetTextureColor(0); }, nullptr, nullptr},
        {"enCameraRender", [] { enCameraRender("main"); }, nullptr, nullptr},
        {"enSmallFontBind, enSmallFontPrint, enSmallFontUnBind",
         [] {
             enSmallFontBind(kSize, kSize);
             enSmallFontPrint("state", 1, 1, false);
             enSmallFontUnBind();
         },
         [](CallerState& s) {
             s.viewport = {0, 0, kSize, kSize};
             s.depth = GL_FALSE;
             s.active = GL_TEXTURE0;
         },
         nullptr},
    };
    for (const auto& row : rows) {
        caller.Set();
        ASSERT_EQ(CallerState::Read().Text(), caller.Text()) << row.call;
        row.run();
        CallerState want = caller;
        if (row.leaves) row.leaves(want);
        EXPECT_EQ(CallerState::Read().Text(), want.Text()) << row.call;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << row.call;
        if (row.after) row.after();
    }
    // The graphs did draw: the load made them, the host's texture reached "t".
    ASSERT_NE(engine->postProcesses.Find("g"), nullptr);
    EXPECT_EQ(engine->postProcesses.Find("g")->pipeline.size(), 4u);
    EXPECT_NE(engine->postProcesses.Find("g")->layers[2]->outputs[0].texture, nullptr);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
}

// Every piece of GL state a host may leave set around the engine's calls that
// the passes read or change, by name, with CallerState's whole: the state
// tables of the compatibility profile but for what no pass reaches (evaluators,
// feedback, selection, raster position). A row is one line.
#define GL_STATE_ROW(name, ...)                                                                                        \
    {                                                                                                                  \
#name, name, __VA_ARGS__                                                                                       \
    }
std::map<std::string, std::string> HostGLState()
{
    std::map<std::string, std::string> state;
    const auto text = [](const double* values, int count) {
        std::ostringstream out;
        for (int i = 0; i < count; i++) out << values[i] << " ";
        return out.str();
    };
    state["caller"] = CallerState::Read().Text();
    const struct {
        const char* name;
        GLenum capability;
    } capabilities[] = {
        GL_STATE_ROW(GL_BLEND),
        GL_STATE_ROW(GL_CULL_FACE),
        GL_STATE_ROW(GL_DEPTH_TEST),
        GL_STATE_ROW(GL_STENCIL_TEST),
        GL_STATE_ROW(GL_SCISSOR_TEST),
        GL_STATE_ROW(GL_ALPHA_TEST),
        GL_STATE_ROW(GL_COLOR_LOGIC_OP),
        GL_STATE_ROW(GL_DITHER),
        GL_STATE_ROW(GL_MULTISAMPLE),
        GL_STATE_ROW(GL_SAMPLE_ALPHA_TO_COVERAGE),
        GL_STATE_ROW(GL_SAMPLE_ALPHA_TO_ONE),
        GL_STATE_ROW(GL_SAMPLE_COVERAGE),
        GL_STATE_ROW(GL_SAMPLE_MASK),
        GL_STATE_ROW(GL_SAMPLE_SHADING),
        GL_STATE_ROW(GL_POLYGON_SMOOTH),
        GL_STATE_ROW(GL_LINE_SMOOTH),
        GL_STATE_ROW(GL_POINT_SMOOTH),
        GL_STATE_ROW(GL_POLYGON_STIPPLE),
        GL_STATE_ROW(GL_LINE_STIPPLE),
        GL_STATE_ROW(GL_POLYGON_OFFSET_FILL),
        GL_STATE_ROW(GL_POLYGON_OFFSET_LINE),
        GL_STATE_ROW(GL_POLYGON_OFFSET_POINT),
        GL_STATE_ROW(GL_LIGHTING),
        GL_STATE_ROW(GL_LIGHT0),
        GL_STATE_ROW(GL_COLOR_MATERIAL),
        GL_STATE_ROW(GL_NORMALIZE),
        GL_STATE_ROW(GL_FOG),
        GL_STATE_ROW(GL_COLOR_SUM),
        GL_STATE_ROW(GL_FRAMEBUFFER_SRGB),
        GL_STATE_ROW(GL_RASTERIZER_DISCARD),
        GL_STATE_ROW(GL_PRIMITIVE_RESTART),
        GL_STATE_ROW(GL_PRIMITIVE_RESTART_FIXED_INDEX),
        GL_STATE_ROW(GL_DEPTH_CLAMP),
        GL_STATE_ROW(GL_CLIP_DISTANCE0),
        GL_STATE_ROW(GL_CLIP_DISTANCE1),
        GL_STATE_ROW(GL_CLIP_DISTANCE2),
        GL_STATE_ROW(GL_CLIP_DISTANCE3),
        GL_STATE_ROW(GL_CLIP_DISTANCE4),
        GL_STATE_ROW(GL_CLIP_DISTANCE5),
        {"GL_CLIP_DISTANCE6", GL_CLIP_DISTANCE0 + 6},
        {"GL_CLIP_DISTANCE7", GL_CLIP_DISTANCE0 + 7},
        GL_STATE_ROW(GL_VERTEX_PROGRAM_ARB),
        GL_STATE_ROW(GL_FRAGMENT_PROGRAM_ARB),
        GL_STATE_ROW(GL_FRAGMENT_SHADER_ATI),
        GL_STATE_ROW(GL_PROGRAM_POINT_SIZE),
        GL_STATE_ROW(GL_VERTEX_ARRAY),
        GL_STATE_ROW(GL_TEXTURE_COORD_ARRAY),
        GL_STATE_ROW(GL_COLOR_ARRAY),
    };
    for (const auto& row : capabilities) state[row.name] = std::to_string(int(glIsEnabled(row.capability)));
    const struct {
        const char* name;
        GLenum what;
        int count;
    } values[] = {
        GL_STATE_ROW(GL_DRAW_FRAMEBUFFER_BINDING, 1),
        GL_STATE_ROW(GL_READ_FRAMEBUFFER_BINDING, 1),
        GL_STATE_ROW(GL_RENDERBUFFER_BINDING, 1),
        GL_STATE_ROW(GL_DRAW_BUFFER, 1),
        GL_STATE_ROW(GL_READ_BUFFER, 1),
        GL_STATE_ROW(GL_DEPTH_CLEAR_VALUE, 1),
        GL_STATE_ROW(GL_STENCIL_CLEAR_VALUE, 1),
        GL_STATE_ROW(GL_CLIENT_ACTIVE_TEXTURE, 1),
        GL_STATE_ROW(GL_CURRENT_PROGRAM, 1),
        GL_STATE_ROW(GL_PROGRAM_PIPELINE_BINDING, 1),
        GL_STATE_ROW(GL_VERTEX_ARRAY_BINDING, 1),
        GL_STATE_ROW(GL_ARRAY_BUFFER_BINDING, 1),
        GL_STATE_ROW(GL_ELEMENT_ARRAY_BUFFER_BINDING, 1),
        GL_STATE_ROW(GL_PIXEL_PACK_BUFFER_BINDING, 1),
        GL_STATE_ROW(GL_PIXEL_UNPACK_BUFFER_BINDING, 1),
        GL_STATE_ROW(GL_TRANSFORM_FEEDBACK_BINDING, 1),
        GL_STATE_ROW(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, 1),
        GL_STATE_ROW(GL_TRANSFORM_FEEDBACK_BUFFER_PAUSED, 1),
        GL_STATE_ROW(GL_BLEND_SRC_RGB, 1),
        GL_STATE_ROW(GL_BLEND_DST_RGB, 1),
        GL_STATE_ROW(GL_BLEND_SRC_ALPHA, 1),
        GL_STATE_ROW(GL_BLEND_DST_ALPHA, 1),
        GL_STATE_ROW(GL_BLEND_EQUATION_RGB, 1),
        GL_STATE_ROW(GL_BLEND_EQUATION_ALPHA, 1),
        GL_STATE_ROW(GL_BLEND_COLOR, 4),
        GL_STATE_ROW(GL_COLOR_WRITEMASK, 4),
        GL_STATE_ROW(GL_DEPTH_WRITEMASK, 1),
        GL_STATE_ROW(GL_DEPTH_FUNC, 1),
        GL_STATE_ROW(GL_DEPTH_RANGE, 2),
        GL_STATE_ROW(GL_STENCIL_FUNC, 1),
        GL_STATE_ROW(GL_STENCIL_REF, 1),
        GL_STATE_ROW(GL_STENCIL_WRITEMASK, 1),
        GL_STATE_ROW(GL_ALPHA_TEST_FUNC, 1),
        GL_STATE_ROW(GL_ALPHA_TEST_REF, 1),
        GL_STATE_ROW(GL_LOGIC_OP_MODE, 1),
        GL_STATE_ROW(GL_CULL_FACE_MODE, 1),
        GL_STATE_ROW(GL_FRONT_FACE, 1),
        GL_STATE_ROW(GL_POLYGON_MODE, 2),
        GL_STATE_ROW(GL_POLYGON_OFFSET_FACTOR, 1),
        GL_STATE_ROW(GL_POLYGON_OFFSET_UNITS, 1),
        GL_STATE_ROW(GL_SHADE_MODEL, 1),
        GL_STATE_ROW(GL_LINE_WIDTH, 1),
        GL_STATE_ROW(GL_LINE_STIPPLE_PATTERN, 1),
        GL_STATE_ROW(GL_LINE_STIPPLE_REPEAT, 1),
        GL_STATE_ROW(GL_POINT_SIZE, 1),
        GL_STATE_ROW(GL_PROVOKING_VERTEX, 1),
        GL_STATE_ROW(GL_CLAMP_VERTEX_COLOR, 1),
        GL_STATE_ROW(GL_CLAMP_FRAGMENT_COLOR, 1),
        GL_STATE_ROW(GL_CLAMP_READ_COLOR, 1),
        GL_STATE_ROW(GL_SAMPLE_COVERAGE_VALUE, 1),
        GL_STATE_ROW(GL_SAMPLE_COVERAGE_INVERT, 1),
        GL_STATE_ROW(GL_PRIMITIVE_RESTART_INDEX, 1),
        GL_STATE_ROW(GL_CURRENT_COLOR, 4),
        GL_STATE_ROW(GL_CURRENT_SECONDARY_COLOR, 4),
        GL_STATE_ROW(GL_CURRENT_NORMAL, 3),
        GL_STATE_ROW(GL_MATRIX_MODE, 1),
        GL_STATE_ROW(GL_PROJECTION_MATRIX, 16),
        GL_STATE_ROW(GL_MODELVIEW_MATRIX, 16),
        GL_STATE_ROW(GL_PROJECTION_STACK_DEPTH, 1),
        GL_STATE_ROW(GL_MODELVIEW_STACK_DEPTH, 1),
        GL_STATE_ROW(GL_ATTRIB_STACK_DEPTH, 1),
        GL_STATE_ROW(GL_CLIENT_ATTRIB_STACK_DEPTH, 1),
        GL_STATE_ROW(GL_FOG_MODE, 1),
        GL_STATE_ROW(GL_FOG_COLOR, 4),
        GL_STATE_ROW(GL_FOG_START, 1),
        GL_STATE_ROW(GL_FOG_END, 1),
        GL_STATE_ROW(GL_LIGHT_MODEL_AMBIENT, 4),
        GL_STATE_ROW(GL_LIGHT_MODEL_COLOR_CONTROL, 1),
        GL_STATE_ROW(GL_COLOR_MATERIAL_PARAMETER, 1),
        GL_STATE_ROW(GL_UNPACK_SWAP_BYTES, 1),
        GL_STATE_ROW(GL_UNPACK_LSB_FIRST, 1),
        GL_STATE_ROW(GL_UNPACK_ROW_LENGTH, 1),
        GL_STATE_ROW(GL_UNPACK_IMAGE_HEIGHT, 1),
        GL_STATE_ROW(GL_UNPACK_SKIP_ROWS, 1),
        GL_STATE_ROW(GL_UNPACK_SKIP_PIXELS, 1),
        GL_STATE_ROW(GL_UNPACK_SKIP_IMAGES, 1),
        GL_STATE_ROW(GL_UNPACK_ALIGNMENT, 1),
        GL_STATE_ROW(GL_UNPACK_COMPRESSED_BLOCK_WIDTH, 1),
        GL_STATE_ROW(GL_PACK_SWAP_BYTES, 1),
        GL_STATE_ROW(GL_PACK_ROW_LENGTH, 1),
        GL_STATE_ROW(GL_PACK_SKIP_ROWS, 1),
        GL_STATE_ROW(GL_PACK_SKIP_PIXELS, 1),
        GL_STATE_ROW(GL_PACK_ALIGNMENT, 1),
        GL_STATE_ROW(GL_MAP_COLOR, 1),
        GL_STATE_ROW(GL_RED_SCALE, 1),
        GL_STATE_ROW(GL_GREEN_SCALE, 1),
        GL_STATE_ROW(GL_BLUE_SCALE, 1),
        GL_STATE_ROW(GL_ALPHA_SCALE, 1),
        GL_STATE_ROW(GL_RED_BIAS, 1),
        GL_STATE_ROW(GL_GREEN_BIAS, 1),
        GL_STATE_ROW(GL_BLUE_BIAS, 1),
        GL_STATE_ROW(GL_ALPHA_BIAS, 1),
        GL_STATE_ROW(GL_DEPTH_SCALE, 1),
        GL_STATE_ROW(GL_DEPTH_BIAS, 1),
        GL_STATE_ROW(GL_ZOOM_X, 1),
        GL_STATE_ROW(GL_ZOOM_Y, 1),
    };
    for (const auto& row : values) {
        double v[16] = {};
        glGetDoublev(row.what, v);
        state[row.name] = text(v, row.count);
    }
    // Unit by unit: every unit a layer's inputs reach; the fixed-function
    // state on the units that have it.
    GLint active = 0, fixedUnits = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
    const struct {
        const char* name;
        GLenum what;
        int count;  // 0: a capability
        bool fixed;
    } perUnit[] = {
        GL_STATE_ROW(GL_TEXTURE_BINDING_1D, 1, false),
        GL_STATE_ROW(GL_TEXTURE_BINDING_2D, 1, false),
        GL_STATE_ROW(GL_TEXTURE_BINDING_3D, 1, false),
        GL_STATE_ROW(GL_TEXTURE_BINDING_CUBE_MAP, 1, false),
        GL_STATE_ROW(GL_TEXTURE_BINDING_RECTANGLE, 1, false),
        GL_STATE_ROW(GL_SAMPLER_BINDING, 1, false),
        GL_STATE_ROW(GL_TEXTURE_1D, 0, true),
        GL_STATE_ROW(GL_TEXTURE_2D, 0, true),
        GL_STATE_ROW(GL_TEXTURE_3D, 0, true),
        GL_STATE_ROW(GL_TEXTURE_CUBE_MAP, 0, true),
        GL_STATE_ROW(GL_TEXTURE_RECTANGLE, 0, true),
        GL_STATE_ROW(GL_TEXTURE_GEN_S, 0, true),
        GL_STATE_ROW(GL_TEXTURE_GEN_T, 0, true),
        GL_STATE_ROW(GL_TEXTURE_GEN_R, 0, true),
        GL_STATE_ROW(GL_TEXTURE_GEN_Q, 0, true),
        GL_STATE_ROW(GL_TEXTURE_MATRIX, 16, true),
        GL_STATE_ROW(GL_TEXTURE_STACK_DEPTH, 1, true),
        GL_STATE_ROW(GL_CURRENT_TEXTURE_COORDS, 4, true),
    };
    for (int unit = 0; unit < 16; unit++) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const std::string at = " on unit " + std::to_string(unit);
        for (const auto& row : perUnit) {
            if (row.fixed && unit >= fixedUnits) continue;
            double v[16] = {};
            if (row.count == 0) v[0] = glIsEnabled(row.what);
            else glGetDoublev(row.what, v);
            state[row.name + at] = text(v, std::max(row.count, 1));
        }
        GLfloat bias = 0, color[4] = {};
        GLint mode = 0;
        glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
        state["GL_TEXTURE_LOD_BIAS" + at] = std::to_string(bias);
        if (unit >= fixedUnits) continue;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
        state["GL_TEXTURE_ENV_MODE" + at] = std::to_string(mode);
        state["GL_TEXTURE_ENV_COLOR" + at] = std::to_string(color[0]) + " " + std::to_string(color[3]);
    }
    glActiveTexture(GLenum(active));
    // What a current colour reaches through colour material.
    GLfloat ambient[4] = {}, diffuse[4] = {};
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    state["front material"] = std::to_string(ambient[0]) + " " + std::to_string(diffuse[1]);
    for (GLenum plane = GL_CLIP_PLANE0; plane < GL_CLIP_PLANE0 + 6; plane++) {
        double equation[4] = {};
        glGetClipPlane(plane, equation);
        state["clip plane " + std::to_string(plane - GL_CLIP_PLANE0)] = text(equation, 4);
    }
    return state;
}
#undef GL_STATE_ROW

// The names whose values differ, with both.
std::string StateChanges(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after)
{
    std::string changes;
    for (const auto& entry : before) {
        const auto found = after.find(entry.first);
        const std::string now = found == after.end() ? "(none)" : found->second;
        if (now != entry.second) changes += entry.first + ": " + entry.second + "-> " + now + "; ";
    }
    return changes;
}

// A program of vertex and fragment text; 0 when it does not link.
GLuint HostProgram(const char* vertex, const char* fragment, const char* feedback = nullptr)
{
    const GLuint program = glCreateProgram();
    for (const auto& [stage, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex},
                                        std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, fragment}}) {
        if (!source) continue;
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    if (feedback) glTransformFeedbackVaryings(program, 1, &feedback, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) glDeleteProgram(program);
    return linked ? program : 0;
}

// With all rows at once, the program of a transform feedback under way
// stays (another would be an error of the host's).
bool FeedbackUnderWay()
{
    GLboolean active = GL_FALSE;
    glGetBooleanv(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, &active);
    return active;
}

constexpr const char* kPlainVertex = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
constexpr const char* kMagenta = "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";

// A host that leaves state set when it calls the engine gets the pictures a
// clean state gives, pixel for pixel, and its state back as it was: the load
// (its warm-up frame and the objects it makes), the objects a host texture's
// graph makes when it is handed over, and the frames of both graphs. The
// main graph's passes read alpha and blend (BlendFixed by the framebuffer's
// alpha and a constant colour), take their coordinates from the quad (Zoom),
// and its Screen is turned, translucent, tinted and outlined by its dashed
// debug lines, into a host framebuffer that is sRGB, with alpha and stencil.
TEST_F(PostProcessTest, TheHostsGLStateNeitherSpoilsThePictureNorIsLost)
{
    GLuint color = 0, depthStencil = 0, framebuffer = 0, other = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenFramebuffers(1, &other);

    const unsigned char red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, white[4] = {255, 255, 255, 255};
    const GLuint hostTexture = MakeTextureRGBA(1, 1, white);
    static const GLubyte kStipple[128] = {0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55,
                                          0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55};
    // The GL names the row being set makes the first time, deleted by its
    // undo: each row has its own.
    GLuint* made = nullptr;
    // A row sets the host's state (again each call: the attribute stacks
    // take it back after each); undo takes back what the attribute stacks do
    // not keep (checked: the state after it is the clean one).
    const struct {
        const char* state;
        std::function<void()> set;
        std::function<void()> undo;
    } rows[] = {
        {"clean", [] {}, nullptr},
        {"blending src-alpha / one-minus-src-alpha",
         [] {
             glEnable(GL_BLEND);
             glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         },
         nullptr},
        {"blending that keeps the framebuffer",
         [] {
             glEnable(GL_BLEND);
             glBlendFunc(GL_ZERO, GL_ONE);
         },
         nullptr},
        {"the min blend equation", [] { glBlendEquation(GL_MIN); }, nullptr},
        {"a blend colour", [] { glBlendColor(1, 0.5f, 0.25f, 1); }, nullptr},
        {"culling front faces",
         [] {
             glEnable(GL_CULL_FACE);
             glCullFace(GL_FRONT);
         },
         nullptr},
        {"culling back faces", [] { glEnable(GL_CULL_FACE); }, nullptr},
        {"fixed-function lighting",
         [] {
             glEnable(GL_LIGHTING);
             glEnable(GL_LIGHT0);
         },
         nullptr},
        {"colour material tracking the current colour",
         [] {
             glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
             glEnable(GL_COLOR_MATERIAL);
         },
         nullptr},
        {"polygons drawn as lines", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, nullptr},
        {"back faces drawn as points, large and smooth",
         [] {
             glPolygonMode(GL_BACK, GL_POINT);
             glPointSize(9);
             glEnable(GL_POINT_SMOOTH);
         },
         nullptr},
        {"smooth polygons and a polygon offset",
         [] {
             glEnable(GL_POLYGON_SMOOTH);
             glEnable(GL_POLYGON_OFFSET_FILL);
             glPolygonOffset(4, 4);
         },
         nullptr},
        {"colour writes without alpha", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); }, nullptr},
        {"a stencil test that passes nothing",
         [] {
             glEnable(GL_STENCIL_TEST);
             glStencilFunc(GL_NEVER, 0, 0xFF);
         },
         nullptr},
        {"a depth test that passes nothing, without depth writes",
         [] {
             glEnable(GL_DEPTH_TEST);
             glDepthFunc(GL_NEVER);
             glDepthMask(GL_FALSE);
             glEnable(GL_DEPTH_CLAMP);
         },
         nullptr},
        {"an alpha test",
         [] {
             glEnable(GL_ALPHA_TEST);
             glAlphaFunc(GL_GREATER, 0.75f);
         },
         nullptr},
        {"an xor logic op",
         [] {
             glEnable(GL_COLOR_LOGIC_OP);
             glLogicOp(GL_XOR);
         },
         nullptr},
        {"fog over everything",
         [] {
             const GLfloat fog[4] = {0, 1, 0, 1};
             glEnable(GL_FOG);
             glFogi(GL_FOG_MODE, GL_LINEAR);
             glFogf(GL_FOG_START, 1);
             glFogf(GL_FOG_END, 0.5f);
             glFogfv(GL_FOG_COLOR, fog);
         },
         nullptr},
        {"the colour sum with a secondary colour",
         [] {
             glEnable(GL_COLOR_SUM);
             glSecondaryColor3f(0, 0.5f, 0.25f);
         },
         [] { glSecondaryColor3f(0, 0, 0); }},
        {"sRGB writes", [] { glEnable(GL_FRAMEBUFFER_SRGB); }, nullptr},
        {"rasterizer discard", [] { glEnable(GL_RASTERIZER_DISCARD); }, nullptr},
        {"primitive restart at index 0",
         [] {
             glEnable(GL_PRIMITIVE_RESTART);
             glPrimitiveRestartIndex(0);
             glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
         },
         [] {
             glDisable(GL_PRIMITIVE_RESTART);
             glPrimitiveRestartIndex(0);
             glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
         }},
        {"clip planes that keep the left half",
         [] {
             const double left[4] = {-1, 0, 0, 0};
             glClipPlane(GL_CLIP_PLANE0, left);
             glEnable(GL_CLIP_PLANE0);
             glEnable(GL_CLIP_DISTANCE5);
         },
         nullptr},
        {"multisampling and dithering off, alpha to coverage, to one and a sample coverage of nothing",
         [] {
             glDisable(GL_MULTISAMPLE);
             glDisable(GL_DITHER);
             glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
             glEnable(GL_SAMPLE_ALPHA_TO_ONE);
             glEnable(GL_SAMPLE_COVERAGE);
             glSampleCoverage(0, GL_FALSE);
             glEnable(GL_SAMPLE_MASK);
             glSampleMaski(0, 0);
             glEnable(GL_SAMPLE_SHADING);
         },
         nullptr},
        {"colours unclamped, flat shading from the first vertex",
         [] {
             glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
             glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
             glShadeModel(GL_FLAT);
             glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
         },
         [] {
             glClampColor(GL_CLAMP_VERTEX_COLOR, GL_TRUE);
             glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FIXED_ONLY);
             glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
         }},
        {"a polygon stipple",
         [] {
             glEnable(GL_POLYGON_STIPPLE);
             glPolygonStipple(kStipple);
         },
         nullptr},
        {"wide smooth stippled lines",
         [] {
             glEnable(GL_LINE_SMOOTH);
             glLineWidth(4);
             glEnable(GL_LINE_STIPPLE);
             glLineStipple(3, 0x0F0F);
         },
         nullptr},
        {"2D texturing on four units",
         [] {
             for (int unit = 3; unit >= 0; unit--) {
                 glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                 glEnable(GL_TEXTURE_2D);
             }
         },
         nullptr},
        {"texturing on unit 1 with a red texture bound",
         [&] {
             if (!made[0]) made[0] = MakeTextureRGBA(1, 1, red);
             glActiveTexture(GL_TEXTURE1);
             glBindTexture(GL_TEXTURE_2D, made[0]);
             glEnable(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         },
         [&] { glDeleteTextures(1, &made[0]); }},
        {"cube map, 3D, rectangle and 1D texturing on unit 0, each with a green texture",
         [&] {
             const bool make = !made[0];
             if (make) glGenTextures(4, made);
             glBindTexture(GL_TEXTURE_CUBE_MAP, made[0]);
             for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; make && face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; face++)
                 glTexImage2D(face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
             glBindTexture(GL_TEXTURE_3D, made[1]);
             if (make) glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
             glBindTexture(GL_TEXTURE_RECTANGLE, made[2]);
             if (make) glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
             glBindTexture(GL_TEXTURE_1D, made[3]);
             if (make) glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
             for (GLenum target : {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D, GL_TEXTURE_RECTANGLE, GL_TEXTURE_1D}) {
                 glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                 glEnable(target);
             }
         },
         [&] { glDeleteTextures(4, made); }},
        {"unit 0 replacing the colour by the texture",
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }, nullptr},
        {"unit 0 blending with an environment colour",
         [] {
             const GLfloat blue[4] = {0, 0, 1, 1};
             glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
             glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, blue);
         },
         nullptr},
        {"a texture matrix on unit 0",
         [] {
             glMatrixMode(GL_TEXTURE);
             glScalef(0.25f, 0.5f, 1);
             glRotatef(30, 0, 0, 1);
             glMatrixMode(GL_MODELVIEW);
         },
         nullptr},
        {"texture-coordinate generation on unit 0",
         [] {
             const GLfloat plane[4] = {0, 0, 0, 0.3f};
             for (GLenum coordinate : {GL_S, GL_T}) {
                 glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
                 glTexGenfv(coordinate, GL_OBJECT_PLANE, plane);
             }
             glEnable(GL_TEXTURE_GEN_S);
             glEnable(GL_TEXTURE_GEN_T);
         },
         nullptr},
        {"a level-of-detail bias on units 0 and 1",
         [] {
             for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
                 glActiveTexture(unit);
                 glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 4);
             }
         },
         nullptr},
        {"a sampler with a mipmap filter on units 0 and 1",
         [&] {
             if (!made[0]) glGenSamplers(1, made);
             glSamplerParameteri(made[0], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
             glBindSampler(0, made[0]);
             glBindSampler(1, made[0]);
         },
         [&] { glDeleteSamplers(1, made); }},
        {"a colour, a secondary colour, texture coordinates and a normal of its own",
         [] {
             glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
             glSecondaryColor3f(0.1f, 0.2f, 0.3f);
             glMultiTexCoord4f(GL_TEXTURE0, 0.5f, 0.25f, 2, 3);
             glMultiTexCoord2f(GL_TEXTURE1, 0.75f, 0.5f);
             glNormal3f(0, 1, 0);
         },
         [] {
             glSecondaryColor3f(0, 0, 0);
             glMultiTexCoord4f(GL_TEXTURE0, 0, 0, 0, 1);
             glMultiTexCoord4f(GL_TEXTURE1, 0, 0, 0, 1);
         }},
        {"matrices and a matrix mode of its own",
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(-2, 2, -2, 2, -1, 1);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             glTranslatef(0.25f, 0, 0);
             glMatrixMode(GL_TEXTURE);
         },
         nullptr},
        {"another active unit and client unit",
         [] {
             glActiveTexture(GL_TEXTURE5);
             glClientActiveTexture(GL_TEXTURE3);
         },
         nullptr},
        {"a program in use that draws magenta",
         [&] {
             if (!made[0]) made[0] = HostProgram(kPlainVertex, kMagenta);
             if (!FeedbackUnderWay()) glUseProgram(made[0]);
         },
         [&] {
             glUseProgram(0);
             glDeleteProgram(made[0]);
         }},
        {"a program pipeline that draws magenta",
         [&] {
             if (!made[0]) {
                 made[0] = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &kMagenta);
                 glGenProgramPipelines(1, &made[1]);
                 glUseProgramStages(made[1], GL_FRAGMENT_SHADER_BIT, made[0]);
             }
             if (!FeedbackUnderWay()) glBindProgramPipeline(made[1]);
         },
         [&] {
             glBindProgramPipeline(0);
             glDeleteProgramPipelines(1, &made[1]);
             glDeleteProgram(made[0]);
         }},
        {"an assembly fragment program that draws magenta",
         [&] {
             static const char program[] = "!!ARBfp1.0\nMOV result.color, {1.0, 0.0, 1.0, 1.0};\nEND\n";
             const bool make = !made[0];
             if (make) glGenProgramsARB(1, made);
             glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, made[0]);
             if (make)
                 glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(sizeof program - 1),
                                    program);
             glEnable(GL_FRAGMENT_PROGRAM_ARB);
         },
         [&] {
             glDisable(GL_FRAGMENT_PROGRAM_ARB);
             glDeleteProgramsARB(1, made);
         }},
        {"transform feedback under way",
         [&] {
             if (made[0]) return;  // under way until the undo
             made[0] = HostProgram(kPlainVertex, nullptr, "gl_Position");
             glGenBuffers(1, &made[1]);
             glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, made[1]);
             glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 4096, nullptr, GL_STREAM_COPY);
             glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, made[1]);
             glUseProgram(made[0]);
             glBeginTransformFeedback(GL_TRIANGLES);
         },
         [&] {
             glEndTransformFeedback();
             glUseProgram(0);
             glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
             glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
             glDeleteBuffers(1, &made[1]);
             glDeleteProgram(made[0]);
         }},
        {"odd pixel-store modes, pixel transfer and a colour map",
         [] {
             for (GLenum mode : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT}) glPixelStorei(mode, 8);
             for (GLenum mode : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
                                 GL_UNPACK_IMAGE_HEIGHT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS})
                 glPixelStorei(mode, 3);
             glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_TRUE);
             glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
             glPixelTransferf(GL_RED_SCALE, 0);
             glPixelTransferf(GL_GREEN_BIAS, 0.5f);
             glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
             glPixelZoom(2, 3);
         },
         nullptr},
        {"pixel unpack and pack buffers bound",
         [&] {
             const bool make = !made[0];
             if (make) glGenBuffers(2, made);
             glBindBuffer(GL_PIXEL_UNPACK_BUFFER, made[0]);
             if (make) glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);
             glBindBuffer(GL_PIXEL_PACK_BUFFER, made[1]);
             if (make) glBufferData(GL_PIXEL_PACK_BUFFER, 16, nullptr, GL_STREAM_READ);
         },
         [&] { glDeleteBuffers(2, made); }},
        {"a vertex array, array and element buffers and client arrays",
         [&] {
             static const GLfloat far[8] = {5, 5, 5, 5, 5, 5, 5, 5};
             glVertexPointer(2, GL_FLOAT, 0, far);
             glEnableClientState(GL_VERTEX_ARRAY);
             glEnableClientState(GL_TEXTURE_COORD_ARRAY);
             if (!made[0]) {
                 glGenVertexArrays(1, made);
                 glGenBuffers(2, &made[1]);
             }
             glBindVertexArray(made[0]);
             glBindBuffer(GL_ARRAY_BUFFER, made[1]);
             glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made[2]);
         },
         [&] {
             glBindVertexArray(0);
             glDeleteVertexArrays(1, made);
             glDeleteBuffers(2, &made[1]);
         }},
        {"a renderbuffer bound and another read framebuffer",
         [&] {
             glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
             glBindFramebuffer(GL_READ_FRAMEBUFFER, other);
         },
         [] { glBindRenderbuffer(GL_RENDERBUFFER, 0); }},
    };
    // The render target the main graph reads, in four colours.
    const auto fillTarget = [] { FillQuadrants(gEngine->renderTargets.Get(0)->fbo); };
    const std::string document = R"({
        "RenderTargets": {"vector": [{"width": 64, "height": 64, "depth": true}]},
        "PostProcesses": {"map": [
            {"name": "g", "layers": [{"type": "R2T"}, {"type": "Inverse"}, {"type": "BlendFixed"}, {"type": "Zoom"},
                                     {"type": "Screen"}, {"type": "GradRot"}],
             "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}, {"iL": 2, "iS": 0, "oL": 1, "oS": 0},
                          {"iL": 2, "iS": 1, "oL": 5, "oS": 0}, {"iL": 3, "iS": 0, "oL": 2, "oS": 0},
                          {"iL": 4, "iS": 0, "oL": 3, "oS": 0}]},
            {"name": "a", "layers": [{"type": "Texture"}, {"type": "Screen"}],
             "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}]}]}})";
    // The main graph's values, the same for every row.
    const auto setValues = [] {
        const std::vector<Layer*>& layers = gEngine->postProcesses.Find("g")->layers;
        layers[2]->Value("sFactor")[0] = 8;   // GL_DST_ALPHA
        layers[2]->Value("dFactor")[0] = 11;  // GL_ONE_MINUS_CONSTANT_COLOR
        const float tint[4] = {1, 0.8f, 0.6f, 0.5f};
        std::copy(tint, tint + 4, layers[4]->Value("color"));
        layers[4]->Value("angle")[0] = 20;
        layers[4]->Value("scale")[0] = 0.75f;
        layers[4]->Value("debug")[0] = 1;
        layers[5]->Value("color1")[0] = 0.3f;
        layers[5]->Value("color2")[1] = 0.4f;
        gEngine->postProcesses.Find("a")->layers[1]->Value("scale")[0] = 0.5f;
    };

    // What the fixture's earlier tests left goes back to GL's defaults.
    glScissor(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 0);
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
    const auto cleanState = HostGLState();
    // Runs call with the row's state set over GL's defaults, in the host's
    // framebuffer: that state is the same after, and no call raised an error.
    const auto underHostState = [&](const std::function<void()>& set, const std::function<void()>& call) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kSize, kSize);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        set();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the host's own state";
        const std::map<std::string, std::string> before = HostGLState();
        call();
        EXPECT_EQ(StateChanges(before, HostGLState()), "");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glPopClientAttrib();
        glPopAttrib();
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glLoadIdentity();
        }
        // What the attribute stacks leave out here goes back to GL's
        // defaults too (a row's undo deletes what it made).
        for (GLenum capability : {GL_RASTERIZER_DISCARD, GL_COLOR_SUM, GL_SAMPLE_MASK, GL_SAMPLE_SHADING})
            glDisable(capability);
        glSampleCoverage(1, GL_FALSE);
        glSampleMaski(0, ~0u);
    };
    const auto picture = [framebuffer] {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        std::vector<unsigned char> pixels = ReadFramebufferRGBA(0, 0, kSize, kSize);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    };
    std::map<std::string, std::vector<unsigned char>> clean;
    const auto compare = [&clean](const std::string& what, const std::vector<unsigned char>& pixels) {
        if (!clean.count(what)) {
            clean[what] = pixels;
            // A wrong state shows: the picture has several colours.
            std::set<std::vector<unsigned char>> colours;
            for (size_t at = 0; at < pixels.size(); at += 4)
                colours.insert({pixels.begin() + long(at), pixels.begin() + long(at) + 4});
            EXPECT_GE(colours.size(), what == "the main graph's frames" ? 8u
                                      : what == "the load's frame"      ? 1u
                                                                        : 2u)
                << what;
            return;
        }
        int differ = 0;
        for (size_t at = 0; at < pixels.size(); at += 4)
            differ +=
                !std::equal(pixels.begin() + long(at), pixels.begin() + long(at) + 4, clean[what].begin() + long(at));
        EXPECT_EQ(differ, 0) << what << ": pixels unlike the clean picture";
    };
    const auto drawAll = [&](const std::function<void()>& set) {
        enNew(kSize, kSize);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        underHostState(set, [&] { enLoad(document.data(), int(document.size()), false, false); });
        ASSERT_NE(gEngine->postProcesses.Find("g"), nullptr);
        ASSERT_EQ(gEngine->postProcesses.Find("g")->pipeline.size(), 6u);
        compare("the load's frame", picture());
        underHostState(set, [&] { enPostProcessAddTexture("host", hostTexture); });
        setValues();
        fillTarget();
        underHostState(set, [] {
            for (int i = 0; i < 6; i++) enPostProcessRender("g");
        });
        compare("the main graph's frames", picture());
        underHostState(set, [] {
            for (int i = 0; i < 2; i++) enPostProcessRender("a");
        });
        compare("the host texture's frames", picture());
    };
    std::vector<std::array<GLuint, 4>> names(std::size(rows));
    const auto undo = [&](size_t i) {
        made = names[i].data();
        if (rows[i].undo) rows[i].undo();
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        SCOPED_TRACE(rows[i].state);
        made = names[i].data();
        drawAll(rows[i].set);
        undo(i);
        names[i] = {};
        ASSERT_EQ(StateChanges(cleanState, HostGLState()), "") << "the row's undo leaves state behind";
    }
    {
        SCOPED_TRACE("all of the host's state at once");
        drawAll([&] {
            for (size_t i = 0; i < std::size(rows); i++) {
                made = names[i].data();
                rows[i].set();
            }
        });
        for (size_t i = std::size(rows); i-- > 0;) undo(i);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &hostTexture);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteFramebuffers(1, &other);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &color);
}

// Uploads of pixels the engine makes for a host read its own pixels, whatever
// pixel-store, pixel-transfer and buffer state the host left, and leave that
// state as it was: an image file, an empty texture, a document's
// framebuffers.
TEST_F(PostProcessTest, UploadsReadTheEnginesPixelsWhateverTheHostLeft)
{
    // A 3 x 3 image of nine colours: odd rows, every pixel told apart.
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 24, 0};
    for (int i = 0; i < 9; i++) tga += {char(40 * (i % 3)), char(100 + 15 * i), char(250 - 20 * (i / 3))};
    TempDir dir;
    dir.Write("nine.tga", tga);
    const std::string image = dir.File("nine.tga");
    GLuint buffers[2] = {}, hostTexture = 0;
    glGenTextures(1, &hostTexture);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[0]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[1]);
    glBufferData(GL_PIXEL_PACK_BUFFER, 16, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The texture's level 0 as RGBA bytes, its width and height first.
    const auto contents = [](GLuint texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4 + 2);
        pixels[0] = (unsigned char)width;
        pixels[1] = (unsigned char)height;
        if (width > 0 && height > 0) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixels[2]);
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    };
    const auto hostState = [&buffers](bool odd) {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPushAttrib(GL_PIXEL_MODE_BIT);
        if (!odd) return;
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[0]);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[1]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_TRUE);
        glPixelTransferf(GL_RED_SCALE, 0);
        glPixelTransferf(GL_BLUE_BIAS, 0.5f);
    };
    const auto endHostState = [] {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glPopAttrib();
        glPopClientAttrib();
    };
    const std::string document = R"({"RenderTargets": {"vector": [{"width": 32, "height": 16, "depth": true}]},
        "PostProcesses": {"map": [{"name": "g", "layers": [{"type": "R2T"}, {"type": "Inverse"}, {"type": "Screen"}],
             "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}, {"iL": 2, "iS": 0, "oL": 1, "oS": 0}]}]}})";
    std::vector<unsigned char> want[3];
    for (bool odd : {false, true}) {
        SCOPED_TRACE(odd ? "the host's buffers and odd modes" : "a clean state");
        enNew(kSize, kSize);
        LogCapture log;
        // The host's own texture bound on the unit it left active: making
        // textures binds none of them there for good.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, hostTexture);
        hostState(odd);
        const std::map<std::string, std::string> before = HostGLState();
        GLTexture* loaded = enTextureLoad(image.c_str());
        GLTexture* created = enTextureCreate(kSize, kSize / 2, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        enLoad(document.data(), int(document.size()), false, false);
        EXPECT_EQ(StateChanges(before, HostGLState()), "");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        endHostState();
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(log.Errors(), 0);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(loaded->width, 3);
        EXPECT_EQ(loaded->height, 3);
        // The images the uploads made, the frame of the document's graph.
        const std::vector<unsigned char> got[3] = {contents(loaded->id), contents(created->id),
                                                   Frames(*gEngine->postProcesses.Find("g"), 3)};
        EXPECT_EQ(got[1][0], kSize);
        EXPECT_EQ(got[1][1], kSize / 2);
        EXPECT_TRUE(gEngine->renderTargets.Get(0)->fbo.Live());
        for (int i = 0; i < 3; i++) {
            if (!odd) want[i] = got[i];
            else EXPECT_EQ(got[i], want[i]) << "upload " << i;
        }
        // The cache would hand the same record back: the next round loads again.
        TextureCache().erase(image);
        delete loaded;
    }
    glDeleteTextures(1, &hostTexture);
    glDeleteBuffers(2, buffers);
}

// A host whose projection, model-view and texture stacks are full keeps every
// entry, gets no overflow and the picture, from every call that draws.
TEST_F(PostProcessTest, AHostsFullMatrixStacksKeepEveryEntry)
{
    PostProcess screen("screen"), split("split");
    Chain(screen, {"GradRot", "Screen"}).back()->Value("debug")[0] = 1;
    Chain(split, {"GradRot", "Split"}).back()->Value("perc")[0] = 0.25f;
    const auto draw = [&] {
        std::vector<unsigned char> pictures;
        for (PostProcess* graph : {&screen, &split}) {
            Frames(*graph, 2);
            const std::vector<unsigned char> picture = ReadFramebufferRGBA(0, 0, kSize, kSize);
            pictures.insert(pictures.end(), picture.begin(), picture.end());
        }
        return pictures;
    };
    const std::vector<unsigned char> clean = draw();
    const std::vector<unsigned> stacks = {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE};
    FillMatrixStacks(stacks);
    // The host's own tops are no identities.
    for (GLenum mode : stacks) {
        glMatrixMode(mode);
        glScalef(0.5f, 2, 1);
    }
    glMatrixMode(GL_MODELVIEW);
    std::map<std::string, std::string> before = HostGLState();
    // The Screen and the Split draw with matrices of their own.
    EXPECT_EQ(draw(), clean);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(StateChanges(before, HostGLState()), "");
    ExpectFullMatrixStacksAndPop(stacks, true);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A host whose attribute stack is full still gets the picture and its state
// back, from the render and from a load that makes render targets; none of
// its own entries is taken.
TEST_F(PostProcessTest, AHostsFullAttributeStackIsKeptWhole)
{
    PostProcess graph("g");
    Chain(graph, {"GradRot", "Screen"});
    const std::vector<unsigned char> clean = Frames(graph, 2);
    GLint most = 0, depth = 0;
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
    ASSERT_GT(most, 0);
    // The deepest entry has culling off; the host's current state culls
    // every face.
    for (int i = 0; i < most; i++) glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    LogCapture log;
    EXPECT_EQ(Frames(graph, 2), clean);
    const std::string document = R"({"RenderTargets": {"vector": [{"width": 32, "height": 16, "depth": true}]}})";
    enLoad(document.data(), int(document.size()), false, false);
    EXPECT_TRUE(gEngine->renderTargets.Get(0)->fbo.Live());
    enRenderTargetBind(0);
    enRenderTargetUnBind(0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, most);
    EXPECT_EQ(log.Errors(), 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "the host's current state came back";
    for (int i = 0; i < most; i++) glPopAttrib();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "the host's own entry came back";
    glCullFace(GL_BACK);
}

TEST_F(PostProcessTest, EveryGraphIsAnimatedBeforeTheHostDrawsAndAgainOnlyWhenItsValuesMoved)
{
    // Graph "a" is drawn, its filter following the host's "beat"; graph "b"
    // never is (it has no sink), its filter following a track from 0 at 0 ms
    // to 1 at 1000 ms.
    const std::string text = R"({"Inputs": {"values": ["beat"]}, "PostProcesses": {"map": [
        {"name": "a", "layers": [{"type": "R2T"},
                                 {"type": "Inverse", "map": [{"name": "colorMix", "type": 0, "size": 1, "values": [1],
                                                              "input": "beat"}]},
                                 {"type": "Screen"}],
         "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}, {"iL": 2, "iS": 0, "oL": 1, "oS": 0}]},
        {"name": "b", "layers": [{"type": "Inverse", "map": [{"name": "colorMix", "type": 0, "size": 1, "values": [1],
            "input": "", "animation": {"type": 0, "mode": 0, "keys": [{"time": 0, "value": [0]},
                                                                      {"time": 1000, "value": [1]}]}}]}]}]}})";
    engine->Load(text.data(), int(text.size()), false);
    PostProcess* drawn = engine->postProcesses.Find("a");
    PostProcess* hidden = engine->postProcesses.Find("b");
    ASSERT_TRUE(drawn && hidden);
    ASSERT_EQ(drawn->pipeline.size(), 3u);
    ASSERT_TRUE(hidden->pipeline.empty());

    const float* track = hidden->layers[0]->Value("colorMix");
    const struct {
        int time;
        float value;
    } frames[] = {{250, 0.25f}, {750, 0.75f}, {2000, 1.0f}, {0, 0.0f}};
    for (const auto& f : frames) {
        enPreProcess(f.time);
        EXPECT_EQ(track[0], f.value) << f.time << " ms";
    }

    // What the host hands in before it draws reaches the graph in the frame.
    float* beat = drawn->layers[1]->Value("colorMix");
    enInput1("beat", 0.5f);
    enPostProcessRender("a");
    EXPECT_EQ(beat[0], 0.5f);
    // Nothing moved since: a second draw does not evaluate the layers again
    // (a value set by hand meanwhile stays), nor does the same beat sent again.
    beat[0] = 0.125f;
    enPostProcessRender("a");
    EXPECT_EQ(beat[0], 0.125f);
    enInput1("beat", 0.5f);
    enPostProcessRender("a");
    EXPECT_EQ(beat[0], 0.125f);
    // The next frame evaluates every graph again.
    enPreProcess(0);
    EXPECT_EQ(beat[0], 0.5f);
    beat[0] = 0.125f;
    enPostProcessRender("a");
    EXPECT_EQ(beat[0], 0.125f) << "evaluated once in the frame";
}

// ---------------------------------------------------------------------------
// Layers of this set
// ---------------------------------------------------------------------------

TEST_F(PostProcessTest, R2TPublishesOnlyTargetsThatExist)
{
    std::unique_ptr<Layer> r2t(Layers().Create("R2T"));
    r2t->Init();
    r2t->Render();
    EXPECT_EQ(r2t->outputs[0].texture, nullptr);
    EXPECT_EQ(r2t->outputs[1].texture, nullptr);

    AddTarget(1, 0, 0, true);
    AddTarget(0, 1, 0, false);
    r2t->Init();
    EXPECT_EQ(r2t->records.at("texture")->max, std::vector<float>{1});
    const struct {
        float index;
        bool color, depth;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {-1, false, false}, {NAN, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        r2t->Value("texture")[0] = c.index;
        r2t->Render();
        EXPECT_EQ(r2t->outputs[0].texture != nullptr, c.color);
        EXPECT_EQ(r2t->outputs[1].texture != nullptr, c.depth);
    }
}

TEST_F(PostProcessTest, PassThroughAndGrainLayers)
{
    GLTexture first, second;
    std::unique_ptr<Layer> dummy(Layers().Create("Dummy2"));
    dummy->inputs[0].texture = &first;
    dummy->inputs[1].texture = &second;
    dummy->Render();
    EXPECT_EQ(dummy->outputs[0].texture, &first);

    std::unique_ptr<Layer> noise(Layers().Create("Noise"));
    noise->Value("strength")[0] = 0;
    noise->Init();
    noise->Render();
    ASSERT_NE(noise->outputs[0].texture, nullptr);
    std::vector<unsigned char> grain = ReadTextureRGBA(noise->outputs[0].texture->id, kSize, kSize);
    EXPECT_EQ(grain, std::vector<unsigned char>(grain.size(), 255));
}

// ---------------------------------------------------------------------------
// Graph file
// ---------------------------------------------------------------------------

// A graph of three layers with a link between each and values off their defaults.
void BuildSample(PostProcess& graph)
{
    Layer* source = graph.AddNode("GradRot", 0, 0);
    Layer* middle = graph.AddNode("Swirl", 200, 0);
    Layer* sink = graph.AddNode("Screen", 400, 16);
    middle->Value("radius")[0] = 0.25f;
    middle->enable = false;
    middle->deployTexture = "swirled";
    graph.AddConnect(middle, source);
    graph.AddConnect(sink, middle);
    graph.nodes.scroll = ImVec2(10, 20);
    graph.nodes.scale = 1.5f;
    graph.selected = middle;
    graph.BuildPipeLine();
}

std::string SaveText(PostProcess& graph)
{
    jsonxx::Object saved;
    graph.Save(saved);
    return saved.json();
}

// A graph between known layers holding layers of types this build lacks:
// links in and out, keyed parameters, keys of its own, odd positions.
const char* kUnknownTypes = R"({"layers": [
    {"type": "Screen", "px": 400, "py": 0},
    {"type": "R2T", "px": 0, "py": 0},
    {"type": "Glow2", "name": "glow", "px": 123.456, "py": -7.25, "deployTexture": "glowing", "enable": false,
     "strength": [3, "x"], "gui": {"open": 1}, "filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1,
     "map": [{"input": "", "name": "radius", "size": 1, "type": 0, "values": [2.5], "min": [0], "max": [9],
              "animation": {"gui": {"open": 0}, "mode": 0, "type": 4, "keys": [
                  {"bias": [0], "tension": [0], "time": 8000, "value": [0.2]},
                  {"bias": [0], "tension": [0], "time": 16000, "value": [7]}]}}]},
    {"type": "Inverse", "px": 250, "py": 0},
    {"type": "Glow2", "px": 1e-7, "py": 33.3},
    {"type": "Warp9"}],
  "connects": [{"iL": 2, "iS": 0, "oL": 1, "oS": 0}, {"iL": 2, "iS": 2, "oL": 1, "oS": 1},
               {"iL": 3, "iS": 0, "oL": 2, "oS": 0}, {"iL": 0, "iS": 0, "oL": 3, "oS": 0},
               {"iL": 5, "iS": 40, "oL": 4, "oS": 1}]})";

TEST_F(PostProcessTest, LayersOfUnknownTypesAreKeptAsReadAndRenderNothing)
{
    AddTarget(1, 0, 0);
    const jsonxx::Object read = Parse(kUnknownTypes);
    BoxCapture boxes;
    LogCapture log;
    PostProcess graph("g");
    graph.Load(read);

    // One box per type, whatever the number of its layers, naming each.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Glow2 layer creator not found! (graph g, layer 2; graph g, layer 4)");
    EXPECT_EQ(boxes.Boxes()[1].text, "Warp9 layer creator not found! (graph g, layer 5)");
    EXPECT_EQ(log.Errors(), 0);
    ASSERT_EQ(Types(graph.layers), (std::vector<std::string>{"Screen", "R2T", "Glow2", "Inverse", "Glow2", "Warp9"}));
    EXPECT_TRUE(graph.layers[2]->Unknown());
    EXPECT_FALSE(graph.layers[3]->Unknown());
    EXPECT_EQ(graph.connects.size(), 5u);
    EXPECT_EQ(Types(graph.pipeline), (std::vector<std::string>{"R2T", "Glow2", "Inverse", "Screen"}));
    // Pins for the links that name them; a slot beyond what a node holds is
    // kept as a link without a pin.
    EXPECT_EQ(graph.layers[2]->inputs.size(), 3u);
    EXPECT_EQ(graph.layers[2]->outputs.size(), 1u);
    EXPECT_EQ(graph.layers[4]->outputs.size(), 2u);
    EXPECT_TRUE(graph.layers[5]->inputs.empty());
    // Nothing of the element is taken for the layer's own.
    EXPECT_TRUE(graph.layers[2]->records.empty());
    EXPECT_TRUE(graph.layers[2]->deployTexture.empty());

    // Rendered without them: nothing reaches the screen, no GL error.
    EXPECT_TRUE(Near(Frames(graph, 4), {0, 0, 0, 255}));
    EXPECT_EQ(graph.layers[2]->outputs[0].texture, nullptr);
    EXPECT_EQ(graph.layers[3]->outputs[0].texture, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Saved back as read: every kept element, every link.
    jsonxx::Object saved;
    graph.Save(saved);
    const jsonxx::Array& written = saved.get<jsonxx::Array>("layers");
    const jsonxx::Array& original = read.get<jsonxx::Array>("layers");
    ASSERT_EQ(written.size(), original.size());
    for (size_t i : {2, 4, 5})
        EXPECT_EQ(written.get<jsonxx::Object>(i).json(), original.get<jsonxx::Object>(i).json()) << i;
    const auto links = [](const jsonxx::Object& graph) {
        jsonxx::Object only;
        only << "connects" << graph.get<jsonxx::Array>("connects");
        return only.json();
    };
    EXPECT_EQ(links(saved), links(read));
    // And again after a round trip through the file.
    PostProcess again("g");
    again.Load(saved);
    EXPECT_EQ(SaveText(again), saved.json());

    // A kept layer that was moved saves where it is now.
    graph.layers[2]->x = 200;
    jsonxx::Object moved;
    graph.Save(moved);
    const jsonxx::Object& glow = moved.get<jsonxx::Array>("layers").get<jsonxx::Object>(2);
    EXPECT_EQ(glow.get<jsonxx::Number>("px"), 200);
    EXPECT_EQ(glow.get<jsonxx::Number>("py"), -7.25);
    EXPECT_TRUE(glow.has<jsonxx::Array>("map"));
}

// A project's layers of types this build lacks: one box per type for the
// whole document, however many graphs have it, naming where its layers are;
// the next load shows them again.
TEST_F(PostProcessTest, UnknownTypesGiveOneBoxPerTypePerProjectLoadNamingTheirLayers)
{
    const struct {
        const char* what;
        const char* graphs;  // the "map" of "PostProcesses"
        std::vector<std::string> boxes;
    } cases[] = {
        {"one type in two graphs",
         R"([{"name": "a", "layers": [{"type": "Rippel"}, {"type": "Screen"}]},
             {"name": "b", "layers": [{"type": "Screen"}, {"type": "Rippel"}, {"type": "Rippel"}]}])",
         {"Rippel layer creator not found! (graph a, layer 0; graph b, layer 1; graph b, layer 2)"}},
        {"two types, in the order met",
         R"([{"name": "a", "layers": [{"type": "Warp9"}]}, {"name": "b", "layers": [{"type": "Glow2"}]},
             {"name": "c", "layers": [{"type": "Warp9"}]}])",
         {"Warp9 layer creator not found! (graph a, layer 0; graph c, layer 0)",
          "Glow2 layer creator not found! (graph b, layer 0)"}},
        {"many layers of one type",
         R"([{"name": "a", "layers": [{"type": "X"}, {"type": "X"}, {"type": "X"}, {"type": "X"},
                                      {"type": "X"}, {"type": "X"}, {"type": "X"}]}])",
         {"X layer creator not found! (graph a, layer 0; graph a, layer 1; graph a, layer 2; graph a, layer 3; "
          "graph a, layer 4; and 2 more)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = std::string(R"({"PostProcesses": {"map": )") + c.graphs + "}}";
        for (int load = 0; load < 2; load++) {
            BoxCapture boxes;
            enLoad(document.data(), int(document.size()), true, false);
            std::vector<std::string> texts;
            for (const CapturedBox& box : boxes.Boxes()) texts.push_back(box.text);
            EXPECT_EQ(texts, c.boxes) << "load " << load;
        }
    }
}

// A save writes the links' indices without a line each: a large graph's save
// would push the errors out of the log store and engine.log.
TEST_F(PostProcessTest, ASaveLogsNoLinePerLink)
{
    PostProcess graph("g");
    Layer* screen = graph.AddNode("Screen", 0, 0);
    Layer* source = graph.AddNode("R2T", 0, 0);
    const size_t links = 3000;
    for (size_t i = 0; i < links; i++) graph.connects.push_back({screen, 0, source, 0});
    graph.selected = source;

    LogCapture log;
    jsonxx::Object saved;
    graph.Save(saved);
    EXPECT_EQ(log.Lines().size(), 1u);  // the save's own
    const jsonxx::Array& written = saved.get<jsonxx::Array>("connects");
    ASSERT_EQ(written.size(), links);
    for (size_t i : {size_t(0), links - 1}) {
        EXPECT_EQ(written.get<jsonxx::Object>(i).get<jsonxx::Number>("iL"), 0);
        EXPECT_EQ(written.get<jsonxx::Object>(i).get<jsonxx::Number>("oL"), 1);
    }
    EXPECT_EQ(saved.get<jsonxx::Number>("select"), 1);
}

// ---------------------------------------------------------------------------
// Framebuffer budget
// ---------------------------------------------------------------------------

// A graph file: "Screen", then "R2T", then layers of the types given, each
// reading the one before it, the last read by the screen.
jsonxx::Object ChainDocument(const std::vector<std::string>& middle)
{
    jsonxx::Array layers, connects;
    std::vector<std::string> types = {"Screen", "R2T"};
    types.insert(types.end(), middle.begin(), middle.end());
    for (const std::string& type : types) {
        jsonxx::Object layer;
        layer << "type" << type;
        layers << layer;
    }
    const auto link = [&connects](size_t in, size_t out) {
        jsonxx::Object c;
        c << "iL" << double(in) << "iS" << 0.0 << "oL" << double(out) << "oS" << 0.0;
        connects << c;
    };
    for (size_t i = 2; i < layers.size(); i++) link(i, i - 1);
    link(0, layers.size() - 1);
    jsonxx::Object document;
    document << "layers" << layers << "connects" << connects;
    return document;
}

// Programs compiled ("load" lines) and deleted since the capture began.
std::pair<int, int> ProgramsLoadedAndDeleted(const LogCapture& log)
{
    std::pair<int, int> counts;
    for (const std::string& line : log.Lines()) {
        if (line.rfind("program.cpp:", 0) != 0) continue;
        if (line.find(" load ") != std::string::npos) counts.first++;
        if (line.find(" delete ") != std::string::npos) counts.second++;
    }
    return counts;
}

// Layers' framebuffers and programs share the render targets' budget: the
// pipeline's layers take it in render order, the rest are kept and saved as
// read but hold nothing (no framebuffer, no program), render nothing and are
// named in one line.
TEST_F(PostProcessTest, LayersOverTheMemoryBudgetAreKeptAndRenderNothing)
{
    const uint64_t layerBytes = FBOBytes(kSize, kSize, false, 0, false);  // 16 KiB
    const uint64_t targetBytes = FBOBytes(kSize, kSize, true, 0, false);  // 32 KiB
    // An Inverse layer's program, and what BlurGauss's first one is
    // estimated at before its file is read.
    const uint64_t inverseBytes = MemoryProgramBytes(strlen(layer_glsl::standard_vertex) + strlen(layer_glsl::inverse));
    Program blurFirst;
    blurFirst.glsl = "blurv.glsl";
    const uint64_t blurFirstEstimate = blurFirst.EstimatedBytes();
    const struct {
        const char* name;
        std::vector<std::string> middle;
        uint64_t budget;         // beside what the graph itself holds
        std::vector<bool> made;  // of the middle layers
        std::string line;        // up to the budget
        std::string uses;        // what each use holds, graphs aside; empty: not checked
        int compiled;            // programs built
        int held;            // of them, programs the layers keep
        bool roomForTarget;  // a render target fits beside what the layers keep
    } cases[] = {
        {"a chain past the budget", std::vector<std::string>(64, "Inverse"),
         targetBytes + 62 * (layerBytes + inverseBytes),
         [] {
             std::vector<bool> made(64, true);
             made[62] = made[63] = false;
             return made;
         }(),
         "graph g: layers 64-65 are over the memory budget of ",
         StringFormat("of which render targets hold 32 KiB, layers 992 KiB, programs %s",
                      MemoryAmount(62 * inverseBytes).c_str()),
         62, 62, false},
        // Room for its first pass and the second's framebuffer, not for the
        // second's program: it keeps neither pass, nor the program of the
        // first, which leaves room for a render target.
        {"a two-pass layer",
         {"Inverse", "BlurGauss"},
         targetBytes + 3 * layerBytes + inverseBytes + blurFirstEstimate,
         {true, false},
         "graph g: layer 3 is over the memory budget of ",
         "",
         2,
         1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->renderTargets.targets.clear();
        AddTarget(1, 0, 0);
        // The graph as a document holds it (it is made before it joins the
        // collection).
        jsonxx::Object element = ChainDocument(c.middle);
        element << "name"
                << "g";
        jsonxx::Array map;
        map << element;
        jsonxx::Object document;
        document << "map" << map;
        // What the graph saves when every layer has its framebuffers.
        PostProcesses& graphs = engine->postProcesses;
        graphs.Load(document);
        ASSERT_NE(graphs.Find("g"), nullptr);
        const std::string ample = SaveText(*graphs.Find("g"));
        // What the graph holds in the process's memory meets the budget
        // first, as it is counted before its layers' GL objects are made.
        const uint64_t graphBytes = graphs.Find("g")->Bytes();
        EXPECT_EQ(MemoryHeldNow().graphs, graphBytes);
        graphs.Delete("g");
        EXPECT_EQ(MemoryHeldNow().graphs, 0u);

        ScopedMemoryBudget budget({kRenderTargetCountCeiling, c.budget + graphBytes});
        LogCapture log;
        graphs.Load(document);
        PostProcess& graph = *graphs.Find("g");
        ASSERT_EQ(graph.layers.size(), c.middle.size() + 2);
        EXPECT_EQ(graph.pipeline.size(), graph.layers.size());
        EXPECT_EQ(log.Errors(), 1);
        std::string line = c.line;
        if (!c.uses.empty())
            line += MemoryAmount(c.budget + graphBytes) + ", " + c.uses + " and graphs " + MemoryAmount(graphBytes) +
                    ": kept in the document, not rendered";
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(MemoryHeldNow().graphs, graphBytes);
        EXPECT_LE(MemoryHeldNow().Bytes(), c.budget + graphBytes);
        EXPECT_EQ(MemoryHeldNow().targets, targetBytes);
        const std::pair<int, int> programs = ProgramsLoadedAndDeleted(log);
        EXPECT_EQ(programs.first, c.compiled) << "programs compiled";
        EXPECT_EQ(programs.first - programs.second, c.held) << "programs held";

        Frames(graph, int(graph.layers.size()) + 1);
        for (size_t i = 0; i < c.middle.size(); i++) {
            const Layer* layer = graph.layers[i + 2];
            EXPECT_EQ(layer->Refused(), !c.made[i]) << i;
            EXPECT_EQ(layer->FramebufferBytes() > 0, c.made[i]) << i;
            EXPECT_EQ(layer->outputs[0].texture != nullptr, c.made[i]) << i;
        }
        EXPECT_TRUE(Near(Frames(graph, 1), {0, 0, 0, 255})) << "nothing reaches the screen";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(SaveText(graph), ample);

        // Said once: a rebuild leaves the refused layers refused, silently,
        // and compiles nothing for them.
        graph.BuildPipeLine();
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_EQ(ProgramsLoadedAndDeleted(log), programs);
        // A new render target meets the layers' framebuffers and programs.
        EXPECT_EQ(engine->renderTargets.Append(), c.roomForTarget);
        EXPECT_EQ(MemoryHeldNow().targets, (c.roomForTarget ? 2 : 1) * targetBytes);
        if (!c.roomForTarget) {
            EXPECT_TRUE(log.Contains("render target 1 (64x64, 32 KiB) is over the memory budget of "));
            EXPECT_TRUE(log.Contains(StringFormat("of which render targets hold 32 KiB, layers %s, programs %s and "
                                                  "graphs %s: kept",
                                                  MemoryAmount(MemoryHeldNow().layers).c_str(),
                                                  MemoryAmount(MemoryHeldNow().programs).c_str(),
                                                  MemoryAmount(graphBytes).c_str())));
        }
        graphs.Delete("g");
        // The graph's framebuffers, programs and memory went with it.
        EXPECT_EQ(MemoryHeldNow().layers, 0u);
        EXPECT_EQ(MemoryHeldNow().programs, 0u);
        EXPECT_EQ(MemoryHeldNow().graphs, 0u);
    }
}

// ---------------------------------------------------------------------------
// Under an address-space limit
// ---------------------------------------------------------------------------

// Set in the child process the test below starts: "LIMIT TARGETS GRAPHS
// LAYERS TYPE", the limit in bytes.
constexpr const char* kAddressSpaceChild = "ENGINE_TEST_ADDRESS_SPACE";

// The child: under the limit, render targets of 4096 x 4096 with depth and
// graphs of chains of layers of the type at 1280 x 720 (each graph's R2T
// reading target 0; with no layers the R2T on the screen), loaded, then three
// frames of every graph; "rendered" when it got through, then "saved" with
// what the save of the graphs wrote: how many, how many of them loaded and
// kept as read, and how many differ from what was read (a loaded graph in its
// counts of layers and links, a kept one in anything).
void LoadAndRenderUnderTheLimit(const char* plan)
{
    unsigned long long limit = 0;
    int targets = 0, graphs = 0, layers = 0;
    char type[32] = {};
    ASSERT_EQ(sscanf(plan, "%llu %d %d %d %31s", &limit, &targets, &graphs, &layers, type), 5) << plan;
    rlimit space{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &space), 0);
    space.rlim_cur = rlim_t(limit);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &space), 0);
    ASSERT_TRUE(EnsureGLContext());
    ScopedEngine engine(1280, 720);
    std::string vector;
    for (int i = 0; i < targets; i++) vector += std::string(i ? ", " : "") + R"({"width": 4096, "height": 4096})";
    engine->renderTargets.Load(Parse(R"({"vector": [)" + vector + "]}"));
    // Screen, R2T, then layers each reading the one before (BlendShader on
    // both inputs), the last read by the screen. Made anew for the check of
    // the save: the child holds no copy of the document a host would not.
    const bool blend = std::string(type) == "BlendShader";
    const auto graphObject = [layers, type, blend](int g) {
        jsonxx::Object element = ChainDocument(std::vector<std::string>(size_t(layers), type));
        jsonxx::Array connects = element.get<jsonxx::Array>("connects");
        for (int i = 3; blend && i < layers + 2; i++) {
            jsonxx::Object c;
            c << "iL" << double(i) << "iS" << 1.0 << "oL" << double(i - 1) << "oS" << 0.0;
            connects << c;
        }
        if (blend && layers > 0) {
            jsonxx::Object both;
            both << "iL" << 2.0 << "iS" << 1.0 << "oL" << 1.0 << "oS" << 0.0;
            connects << both;
        }
        element.set("connects", std::move(connects));
        element << "name" << StringFormat("g%d", g);
        return element;
    };
    {
        jsonxx::Array map;
        for (int g = 0; g < graphs; g++) map << graphObject(g);
        jsonxx::Object document;
        document << "map" << std::move(map);
        engine->postProcesses.Load(document);
    }
    // A host draws a few graphs a frame: the driver's scene is drawn (and
    // its memory free again) after every few.
    for (int frame = 0; frame < 3; frame++) {
        for (int g = 0; g < graphs; g++) {
            engine->postProcesses.Find(StringFormat("g%d", g))->Render();
            if (g % 16 == 15) glFinish();
        }
    }
    glFinish();
    const MemoryHeld held = MemoryHeldNow();
    printf("rendered: targets %s, layers %s, programs %s, graphs %s, address space %s\n",
           MemoryAmount(held.targets).c_str(), MemoryAmount(held.layers).c_str(), MemoryAmount(held.programs).c_str(),
           MemoryAmount(held.graphs).c_str(), MemoryAmount(PlatformAddressSpaceInUse()).c_str());
    fflush(stdout);
    jsonxx::Object saved;
    engine->postProcesses.Save(saved);
    const jsonxx::Array& written = saved.get<jsonxx::Array>("map");
    int loaded = 0, kept = 0, differ = 0;
    for (size_t g = 0; g < written.size(); g++) {
        const jsonxx::Object& graph = written.get<jsonxx::Object>(g);
        const jsonxx::Object read = graphObject(atoi(graph.get<jsonxx::String>("name").c_str() + 1));
        const PostProcess* made = engine->postProcesses.Find(graph.get<jsonxx::String>("name"));
        if (made && made->Kept()) {
            kept++;
            if (graph.json() != read.json()) differ++;
            continue;
        }
        loaded++;
        for (const char* list : {"layers", "connects"})
            if (graph.get<jsonxx::Array>(list).size() != read.get<jsonxx::Array>(list).size()) differ++;
    }
    printf("saved: %zu graphs, %d loaded, %d kept, %d differ\n", written.size(), loaded, kept, differ);
}

// Documents far past what a process under an address-space limit can hold:
// the targets and layers that would leave the driver too little for its
// compiles and draws are refused with lines naming the limit, and the rest
// draw. Each row runs in a child process of its own, under its limit.
TEST(AddressSpaceLimit, DocumentsPastItEndWithLinesAndNoCrash)
{
    if (const char* plan = getenv(kAddressSpaceChild)) {
        LoadAndRenderUnderTheLimit(plan);
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit can be set under it";
#endif
    const uint64_t GiB = uint64_t(1) << 30;
    const struct {
        const char* name;
        uint64_t limit;
        int targets, graphs, layers;
        const char* type;
        bool past;  // refused in part wherever the test runs
    } cases[] = {
        {"3 GiB, twelve targets and four graphs of 62 layers", 3 * GiB, 12, 4, 62, "BlendShader", true},
        {"4 GiB, twelve targets and four graphs of 62 layers", 4 * GiB, 12, 4, 62, "BlendShader", true},
        // Here, with eight cores, the driver's threads map 1.4 GiB before the
        // first object: the budget's half of the limit does not fit beside
        // them, and without the driver's reserve the driver crashed.
        {"2.5 GiB, one target and four graphs of 92 layers", 2662400000, 1, 4, 92, "BlendShader", true},
        // Many small graphs (an R2T on the screen each): each held 85 KiB of
        // node descriptions outside the budget, and an allocation for one
        // failed and was written through. Under 1.5 GiB the driver leaves
        // them no room here; under the others most or all of them fit.
        {"1.5 GiB, one target and 16000 graphs of two layers", 3 * GiB / 2, 1, 16000, 0, "Dummy", false},
        {"2 GiB, one target and 16000 graphs of two layers", 2 * GiB, 1, 16000, 0, "Dummy", false},
        {"2.5 GiB, one target and 16000 graphs of two layers", 5 * GiB / 2, 1, 16000, 0, "Dummy", false},
        // What the graphs hold alone is past the limit: those after it are
        // kept as read.
        {"2 GiB, one target and 16000 graphs of 18 layers", 2 * GiB, 1, 16000, 16, "Dummy", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string output = dir.File("child.txt");
        // Everything the child needs is made before the fork: between fork and
        // exec only calls that allocate nothing.
        const std::string plan =
            StringFormat("%s=%llu %d %d %d %s", kAddressSpaceChild, static_cast<unsigned long long>(c.limit), c.targets,
                         c.graphs, c.layers, c.type);
        std::vector<char*> environment;
        for (char** variable = environ; *variable; variable++) environment.push_back(*variable);
        environment.push_back(const_cast<char*>(plan.c_str()));
        environment.push_back(nullptr);
        const std::string filter = "--gtest_filter=AddressSpaceLimit.DocumentsPastItEndWithLinesAndNoCrash";
        char* arguments[] = {const_cast<char*>("test_postprocess"), const_cast<char*>(filter.c_str()), nullptr};
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(out, 0);
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(out, 1);
            dup2(out, 2);
            execve("/proc/self/exe", arguments, environment.data());
            _exit(127);
        }
        close(out);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string said = dir.Read("child.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? StringFormat("killed by signal %d", WTERMSIG(status)) : "failed") << "\n"
            << said;
        const size_t rendered = said.find("rendered: ");
        EXPECT_NE(rendered, std::string::npos) << said;
        // Every error line is a refusal (no framebuffer the driver failed to
        // make, no program it failed to build), and some name layers. Which
        // limit refuses first depends on what the driver maps here.
        int refusals = 0;
        size_t graphsNamed = 0;  // by the lines of graphs kept as read
        for (const std::string& line : StringSplit(said, '\n')) {
            if (line.rfind("*** ", 0) != 0) continue;
            EXPECT_NE(line.find(": kept in the document, not "), std::string::npos) << line;
            const bool space = line.find(" over the address-space limit of " + MemoryAmount(c.limit) +
                                         " less 128 MiB kept for the driver, of which ") != std::string::npos;
            const bool budget = line.find(" over the memory budget of " + MemoryAmount(c.limit / 2) + ", of which ") !=
                                std::string::npos;
            EXPECT_TRUE(space || budget) << line;
            if (line.find("graph g") != std::string::npos) refusals++;
            const size_t graphsAt = line.find("PostProcesses: graph");
            if (graphsAt == std::string::npos) continue;
            refusals++;
            // "graphs 3-15999, 16001 of "map"": the positions it names.
            const size_t from = line.find(' ', graphsAt + 15) + 1;
            for (const std::string& range : StringSplit(line.substr(from, line.find(" of ", from) - from), ','))
                if (range.find('-') == std::string::npos) graphsNamed++;
                else graphsNamed += std::stoul(range.substr(range.find('-') + 1)) - std::stoul(range) + 1;
        }
        if (c.past) {
            EXPECT_GT(refusals, 0) << said;
        }
        if (rendered != std::string::npos)
            printf("%s: %s\n", c.name, said.substr(rendered, said.find('\n', rendered) - rendered).c_str());
        // Every graph is saved: those loaded whole, those over a limit as
        // they were read.
        int saved = 0, loaded = 0, kept = 0, differ = -1;
        const size_t savedAt = said.find("saved: ");
        ASSERT_NE(savedAt, std::string::npos) << said;
        ASSERT_EQ(sscanf(said.c_str() + savedAt, "saved: %d graphs, %d loaded, %d kept, %d differ", &saved, &loaded,
                         &kept, &differ),
                  4);
        EXPECT_EQ(saved, c.graphs);
        EXPECT_EQ(loaded + kept, c.graphs);
        EXPECT_EQ(differ, 0);
        // A graph is kept only with a line naming it.
        EXPECT_EQ(size_t(kept), graphsNamed);
        if (c.past && c.graphs > 4) {
            EXPECT_GT(kept, 0) << "the graphs alone are past the limit";
        }
        printf("%s: %d graphs loaded, %d kept as read\n", c.name, loaded, kept);
    }
}

// ---------------------------------------------------------------------------
// What graphs hold in the process's memory
// ---------------------------------------------------------------------------

// The heap in use: glibc's count (each block with its header), the
// sanitizer's own under it.
uint64_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

// Graphs with their editor's nodes, laid out in a GUI frame of the test's
// own; run alone, without a GL context, they hold no GL object.
class GraphMemoryTest : public HeadlessGUI {
protected:
    // A document of graphs g0, g1, ... made from element.
    static jsonxx::Object Graphs(const jsonxx::Object& element, int graphs)
    {
        jsonxx::Array map;
        for (int g = 0; g < graphs; g++) {
            jsonxx::Object graph = element;
            graph << "name" << StringFormat("g%d", g);
            map << std::move(graph);
        }
        jsonxx::Object document;
        document << "map" << std::move(map);
        return document;
    }
};

// For graphs of every layer type (and of one the build lacks, kept as read),
// with links and with records the document adds: what the graphs hold, their
// editor's nodes included, is within what the memory budget counts of them
// beside their save's room; the save's tree and text are within that room;
// what the budget checks before a graph is made covers what the graph then
// counts; and every graph's node menu is the one list.
TEST_F(GraphMemoryTest, WhatGraphsHoldIsWithinWhatTheBudgetCountsOfThem)
{
    // ctest runs each test alone; after a test of this program that made a
    // GL context, the layers would make GL objects, whose memory the driver
    // takes and the budget counts in its own terms.
    if (GLContextLive()) GTEST_SKIP() << "a GL context is live: run this test alone";
    ImGui::NewFrame();
    std::vector<std::string> types;
    for (const auto& entry : Layers().Types()) types.push_back(entry.first);
    types.push_back("NoSuchType");
    constexpr int kGraphs = 40;
    for (const std::string& type : types) {
        for (int records : {0, 3}) {
            SCOPED_TRACE(type + StringFormat(", %d records of the document's own a layer", records));
            jsonxx::Object element = ChainDocument({type, type, type});
            jsonxx::Array layers = element.get<jsonxx::Array>("layers");
            for (size_t i = 2; i < layers.size(); i++) {
                jsonxx::Array list;
                for (int r = 0; r < records; r++) {
                    jsonxx::Object record;
                    jsonxx::Array values;
                    values << 1.0;
                    record << "name" << StringFormat("added%d", r) << "values" << values;
                    list << record;
                }
                layers.get<jsonxx::Object>(i) << "map" << list;
            }
            element.set("layers", layers);
            const jsonxx::Object document = Graphs(element, kGraphs);

            const uint64_t heap = HeapInUse();
            const MemoryHeld before = MemoryHeldNow();
            PostProcesses graphs;
            graphs.Load(document);
            for (auto& entry : graphs.graphs) entry.second->ApplyPending();
            const uint64_t held = HeapInUse() - heap;
            const uint64_t counted = MemoryHeldNow().graphs - before.graphs;
            const uint64_t room = MemoryHeldNow().later - before.later;
            EXPECT_LE(held, counted - room)
                << "per graph: " << held / kGraphs << " held, " << (counted - room) / kGraphs << " counted";
            for (const auto& [name, graph] : graphs.graphs) {
                ASSERT_EQ(graph->layers.size(), 5u);
                EXPECT_EQ(graph->nodes.nodes.size(), 5);
                EXPECT_EQ(graph->nodes.nodes_desc, graphs.graphs.begin()->second->nodes.nodes_desc);
                jsonxx::Object named = element;
                named << "name" << name;
                EXPECT_LE(graph->Bytes(), PostProcessBytes(named, name));
            }
            const uint64_t unsaved = HeapInUse();
            {
                jsonxx::Object saved;
                graphs.Save(saved);
                const std::string text = saved.json();
                EXPECT_LE(HeapInUse() - unsaved, room) << "per graph: " << (HeapInUse() - unsaved) / kGraphs
                                                       << " for the save, " << room / kGraphs << " kept";
            }
        }
    }
    ImGui::EndFrame();
    EXPECT_EQ(MemoryHeldNow().graphs, 0u);
    EXPECT_EQ(MemoryHeldNow().later, 0u);
}

// A document's graphs meet the budget in the order of "map": those past it
// are kept as read (no layer made, saved back unchanged, nothing to edit) and
// named in one line; what they hold is counted too, and goes with them.
TEST_F(GraphMemoryTest, GraphsPastTheBudgetAreKeptAsReadAndNamedInOneLine)
{
    // Layers that make no GL object, whether a context is live or not.
    jsonxx::Object element = ChainDocument({"Dummy", "Dummy2", "Dummy"});
    element << "scale" << 2.0;
    constexpr int kGraphs = 10;
    const jsonxx::Object document = Graphs(element, kGraphs);
    // What the budget checks before a graph is made, and what one counts
    // once made (less).
    jsonxx::Object named = element;
    named << "name"
          << "g0";
    const uint64_t checked = PostProcessBytes(named, "g0");
    uint64_t made = 0;
    {
        PostProcesses graphs;
        graphs.Load(document);
        made = graphs.Find("g0")->Bytes();
    }
    ASSERT_LE(made, checked);
    const struct {
        const char* name;
        uint64_t budget;
        std::vector<size_t> loaded;  // by position in "map"
        const char* line;
    } cases[] = {
        {"room for six graphs and less than a seventh",
         6 * made + checked - 1,
         {0, 1, 2, 3, 4, 5},
         "PostProcesses: graphs 6-9 of \"map\" (\"g6\", \"g7\", \"g8\" and 1 more) are "},
        {"room for none",
         checked - 1,
         {},
         "PostProcesses: graphs 0-9 of \"map\" (\"g0\", \"g1\", \"g2\" and 7 more) are "},
        {"room for all", kGraphs * checked, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMemoryBudget budget({kRenderTargetCountCeiling, c.budget});
        LogCapture log;
        PostProcesses graphs;
        graphs.Load(document);
        ASSERT_EQ(graphs.graphs.size(), size_t(kGraphs));
        if (c.line) {
            EXPECT_EQ(log.Errors(), 1);
            // With what the graphs held then: the graphs kept count too.
            const std::string line = c.line +
                                     MemoryOverText(MemoryOver::BUDGET, MemoryBudgetNow(), MemoryHeldNow(), 0) +
                                     ": kept in the document, not loaded";
            EXPECT_TRUE(log.Contains(line)) << line << "\n" << (log.Lines().empty() ? "" : log.Lines().back());
            EXPECT_NE(line.find(" and graphs "), std::string::npos);
        } else {
            EXPECT_EQ(log.Errors(), 0) << (log.Lines().empty() ? "" : log.Lines().back());
        }
        jsonxx::Object saved;
        graphs.Save(saved);
        const jsonxx::Array& written = saved.get<jsonxx::Array>("map");
        ASSERT_EQ(written.size(), size_t(kGraphs));
        uint64_t held = 0;
        for (int g = 0; g < kGraphs; g++) {
            const std::string name = StringFormat("g%d", g);
            PostProcess& graph = *graphs.Find(name);
            const bool loaded = std::count(c.loaded.begin(), c.loaded.end(), size_t(g)) > 0;
            EXPECT_EQ(graph.Kept(), !loaded) << name;
            EXPECT_EQ(graph.layers.size(), loaded ? 5u : 0u) << name;
            held += graph.Bytes();
            // Saved in name order: g0, g1, ... g9.
            const jsonxx::Object& save = written.get<jsonxx::Object>(size_t(g));
            jsonxx::Object read = element;
            read << "name" << name;
            if (!loaded) EXPECT_EQ(save.json(), read.json()) << name;
            else EXPECT_EQ(save.get<jsonxx::Array>("layers").size(), 5u) << name;
        }
        EXPECT_EQ(MemoryHeldNow().graphs, held);
        // The graphs loaded stay within the budget; those kept as read hold
        // their text, as little as the document's, which is no refusal.
        uint64_t loadedBytes = 0;
        for (size_t g : c.loaded) loadedBytes += graphs.Find(StringFormat("g%zu", g))->Bytes();
        EXPECT_LE(loadedBytes, c.budget);
        // A graph kept as read has nothing to edit: no node is made for it.
        if (!c.loaded.empty() && c.loaded.size() < size_t(kGraphs)) {
            PostProcess& kept = *graphs.Find("g9");
            ImGui::NewFrame();
            kept.window.open = true;
            kept.GUI("g9");
            ImGui::EndFrame();
            EXPECT_TRUE(kept.nodes.nodes.empty());
            EXPECT_TRUE(kept.Kept());
        }
        // The graphs go, and what they held with them.
        graphs.Clear();
        EXPECT_EQ(MemoryHeldNow().graphs, 0u);
        // Through a project's load, a graph kept as read is read whole: the
        // budget's line is the only one, and the document is not one read in
        // part.
        ScopedEngine engine(64, 64);
        jsonxx::Object project;
        project << "PostProcesses" << document;
        const std::string text = project.json();
        LogCapture projectLog;
        ASSERT_TRUE(engine->Load(text.data(), int(text.size()), true));
        EXPECT_EQ(engine->loadDropped, 0u);
        EXPECT_EQ(projectLog.Errors(), c.line ? 1 : 0) << (projectLog.Lines().empty() ? "" : projectLog.Lines().back());
    }
}

// Import reads a graph file only when the graph it holds fits in place of
// the graph it replaces: a larger one is named in a line, and the graph stays.
TEST_F(GraphMemoryTest, ImportOfAGraphPastTheBudgetLeavesTheGraph)
{
    TempDir dir;
    const std::string small = dir.File("small.json"), large = dir.File("large.json");
    jsonxx::Object file = ChainDocument(std::vector<std::string>(40, "Dummy"));
    ASSERT_TRUE(PlatformWriteFile(large, file.json()));
    ASSERT_TRUE(PlatformWriteFile(small, ChainDocument({"Dummy"}).json()));
    PostProcess graph("g");
    graph.Load(ChainDocument({"Dummy", "Dummy"}));
    const uint64_t held = graph.Bytes();
    ScopedMemoryBudget budget({kRenderTargetCountCeiling, held + held / 2});
    LogCapture log;
    EXPECT_FALSE(graph.Import(large));
    EXPECT_TRUE(log.Contains(StringFormat("graph g: %s holds a graph of %s, over the memory budget of ", large.c_str(),
                                          MemoryAmount(PostProcessBytes(file, "g")).c_str())))
        << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_TRUE(log.Contains(": nothing imported"));
    EXPECT_EQ(graph.layers.size(), 4u);
    EXPECT_EQ(graph.Bytes(), held);
    // One that needs less than the graph held fits.
    EXPECT_TRUE(graph.Import(small));
    EXPECT_EQ(graph.layers.size(), 3u);
    EXPECT_LT(graph.Bytes(), held);
    EXPECT_EQ(log.Errors(), 1);
}

// ---------------------------------------------------------------------------
// What keeps a graph from drawing
// ---------------------------------------------------------------------------

// A layer of the render order that draws nothing for want of a link into an
// input it reads, or of a texture the host had not handed over by the first
// frame after the load, is named in one line per load. The load's own frame
// comes before the host's load step, where it hands its textures over.
TEST_F(PostProcessTest, ALayerThatDrawsNothingIsNamedOncePerLoadAtTheFirstFrame)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    const GLuint host = MakeTextureRGBA(1, 1, white);
    const char* const screen = R"({"type": "Screen"})";
    const char* const gradient = R"({"type": "GradRot"})";
    const struct {
        const char* name;
        std::string layers;    // after the Screen, layer 0
        const char* connects;  // the last one into the Screen
        const char* line;      // the error line, or null
    } cases[] = {
        {"an input without a link", R"({"type": "Inverse"})", R"({"iL": 0, "iS": 0, "oL": 1, "oS": 0})",
         "graph g, layer 1 (Inverse): input \"in\" has no link: it draws nothing, nor does what reads it"},
        {"one input of two linked", std::string(R"({"type": "BlendFixed"}, )") + gradient,
         R"({"iL": 1, "iS": 1, "oL": 2, "oS": 0}, {"iL": 0, "iS": 0, "oL": 1, "oS": 0})",
         "graph g, layer 1 (BlendFixed): input \"src\" has no link: it draws nothing"},
        {"the second input of a pass-through", std::string(R"({"type": "Dummy2"}, )") + gradient,
         R"({"iL": 1, "iS": 0, "oL": 2, "oS": 0}, {"iL": 0, "iS": 0, "oL": 1, "oS": 0})", nullptr},
        {"the second input of a layer not enabled",
         std::string(R"({"type": "BlendFixed", "enable": false}, )") + gradient,
         R"({"iL": 1, "iS": 0, "oL": 2, "oS": 0}, {"iL": 0, "iS": 0, "oL": 1, "oS": 0})", nullptr},
        {"a texture index past the host's textures",
         R"({"type": "Texture", "map": [{"name": "texture", "values": [1]}]})",
         R"({"iL": 0, "iS": 0, "oL": 1, "oS": 0})",
         "graph g, layer 1 (Texture): texture 1 names none of the 1 textures the host handed over "
         "(enPostProcessAddTexture): it draws nothing"},
        {"a texture handed over before the first frame",
         R"({"type": "Texture", "map": [{"name": "texture", "values": [0]}]})",
         R"({"iL": 0, "iS": 0, "oL": 1, "oS": 0})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enNew(kSize, kSize));
        const std::string document = std::string(R"({"PostProcesses": {"map": [{"name": "g", "layers": [)") + screen +
                                     ", " + c.layers + R"(], "connects": [)" + c.connects + "]}]}}";
        LogCapture log;
        const auto named = [&log] {
            return std::count_if(log.Lines().begin(), log.Lines().end(),
                                 [](const std::string& line) { return line.find("graph g, layer") != line.npos; });
        };
        // Twice: the second load is named again.
        for (long load = 1; load <= 2; load++) {
            enLoad(document.data(), int(document.size()), true, false);
            if (load == 1) enPostProcessAddTexture("host", host);
            const long lines = c.line ? load : 0;  // by the end of this load's frames
            EXPECT_EQ(named(), c.line ? load - 1 : 0) << "not at the load's own frame";
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, kSize, kSize);
            for (int frame = 0; frame < 4; frame++) enPostProcessRender("g");
            const std::vector<unsigned char> pixel = ReadFramebufferRGBA(kSize / 2, kSize / 2, 1, 1);
            EXPECT_EQ(named(), lines) << "once per load";
            if (c.line) {
                EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? "" : log.Lines().back());
                EXPECT_TRUE(Near(pixel, {0, 0, 0, 255}));
            } else {
                EXPECT_EQ(log.Errors(), 0) << (log.Lines().empty() ? "" : log.Lines().back());
                EXPECT_GT(pixel[0], 200) << "the picture is there";
            }
        }
    }
    glDeleteTextures(1, &host);
}

TEST_F(PostProcessTest, SaveLoadKeepsEverythingAndExportImportIsByteForByte)
{
    PostProcess graph("g");
    BuildSample(graph);
    const std::string text = SaveText(graph);

    PostProcess loaded("h");
    loaded.Load(Parse(text));
    EXPECT_EQ(SaveText(loaded), text);
    EXPECT_EQ(Types(loaded.pipeline), (std::vector<std::string>{"GradRot", "Swirl", "Screen"}));
    EXPECT_EQ(loaded.selected, loaded.layers[1]);
    EXPECT_EQ(loaded.layers[1]->name.rfind("h Swirl ", 0), 0u) << loaded.layers[1]->name;
    EXPECT_EQ(loaded.pending_nodes.size(), 3u);
    EXPECT_EQ(loaded.pending_connects.size(), 2u);

    TempDir dir;
    ASSERT_TRUE(graph.Export(dir.File("graph")));
    EXPECT_EQ(dir.Read("graph.json"), text) << "the extension is added";
    PostProcess imported("g");
    imported.AddNode("Noise", 0, 0);
    ASSERT_TRUE(imported.Import(dir.File("graph.json")));
    ASSERT_TRUE(imported.Export(dir.File("again.json")));
    EXPECT_EQ(dir.Read("again.json"), text);

    // A file that is missing or not a graph leaves the graph as it was.
    dir.Write("bad.json", "{\"layers\": [");
    dir.Write("project.json", R"({"PostProcesses": {"main": {"layers": []}}})");
    EXPECT_FALSE(imported.Import(dir.File("bad.json")));
    EXPECT_FALSE(imported.Import(dir.File("project.json")));
    EXPECT_FALSE(imported.Import(dir.File("missing.json")));
    EXPECT_EQ(SaveText(imported), text);
    EXPECT_FALSE(imported.Export(dir.File("no/such/folder/graph.json")));
}

// A graph file is read whole: text after its object refuses it with the
// place, a byte-order mark is skipped, and a key given twice is named.
TEST_F(PostProcessTest, ImportReadsTheWholeFileAndNamesAKeyGivenTwice)
{
    TempDir dir;
    const std::string path = dir.File("graph.json");
    const struct {
        const char* what;
        std::string text;
        bool imported;
        std::string line;  // "" for none
    } cases[] = {
        {"a graph", R"({"layers": [{"type": "Screen"}]})", true, ""},
        {"a byte-order mark", "\xEF\xBB\xBF{\"layers\": [{\"type\": \"Screen\"}]}", true, ""},
        {"a stray brace after it", R"({"layers": [{"type": "Screen"}]}})", false,
         "graph g: " + path +
             " is not a graph file (not a JSON object at line 1, column 33: text after the closing brace of the "
             "document), nothing imported"},
        {"a key given twice in a layer", R"({"layers": [{"type": "Screen", "type": "Screen"}]})", true,
         "graph g (" + path +
             "): \"type\" is given twice in layers[0] (at line 1, column 14 and line 1, column 32), the last one is "
             "read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("graph.json", c.text);
        PostProcess graph("g");
        LogCapture log;
        EXPECT_EQ(graph.Import(path), c.imported);
        EXPECT_EQ(graph.layers.size(), c.imported ? 1u : 0u);
        EXPECT_EQ(log.Errors(), c.line.empty() ? 0 : 1);
        if (!c.line.empty()) {
            EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? "" : log.Lines().back());
        }
    }
}

TEST_F(PostProcessTest, LoadValidatesEveryNumberItReads)
{
    // The layer of an unknown type keeps its place: indices are the file's.
    const char* layers = R"("layers": [{"type": "Screen"}, {"type": "Bogus"}, {"type": "R2T"}])";
    const struct {
        const char* rest;
        size_t connects;
        int out;     // the layer the first link reads
        int select;  // index of the selected layer, -1 for none
        float scale;
    } cases[] = {
        {R"("connects": [{"iL": 0, "iS": 0, "oL": 2, "oS": 0}], "select": 1, "scale": 1.5)", 1, 2, 1, 1.5f},
        {R"("connects": [{"iL": 0.5, "iS": 0, "oL": 2, "oS": 0}], "select": 2, "scale": 0)", 0, 0, 2, 1.0f},
        {R"("connects": [{"iL": -1, "iS": 0, "oL": 2, "oS": 0}], "select": -5, "scale": -3)", 0, 0, -1, 1.0f},
        {R"("connects": [{"iL": 1e300, "iS": 0, "oL": 2, "oS": 0}], "select": 7, "scale": 1e30)", 0, 0, -1, 3.0f},
        {R"("connects": [{"iL": 0, "iS": 1e300, "oL": 2, "oS": "x"}], "select": "x", "scale": 1e-30)", 1, 2, -1, 0.3f},
        {R"("connects": [{"iL": 0, "iS": 0, "oL": 1, "oS": 0}, 5], "scale": "big")", 1, 1, -1, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        BoxCapture boxes;
        PostProcess graph("g");
        graph.Load(Parse(std::string("{") + layers + ", " + c.rest + "}"));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Bogus layer creator not found! (graph g, layer 1)");
        ASSERT_EQ(Types(graph.layers), (std::vector<std::string>{"Screen", "Bogus", "R2T"}));
        ASSERT_EQ(graph.connects.size(), c.connects);
        if (c.connects) {
            EXPECT_EQ(graph.connects[0].in, graph.layers[0]);
            EXPECT_EQ(graph.connects[0].out, graph.layers[size_t(c.out)]);
        }
        for (const Connect& link : graph.connects) {
            EXPECT_GE(link.inSlot, -1);
            EXPECT_GE(link.outSlot, -1);
        }
        EXPECT_EQ(graph.selected, c.select < 0 ? nullptr : graph.layers[size_t(c.select)]);
        EXPECT_EQ(graph.nodes.scale, c.scale);
        jsonxx::Object saved;
        graph.Save(saved);
        PostProcess again("g");
        again.Load(saved);
        EXPECT_EQ(SaveText(again), saved.json());
    }
}

// Frames of the graph's editor window as the editor draws it: every node
// writes its position back to its layer.
void EditorFrames(PostProcess& graph, int frames)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels;
    int width, height;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    graph.window.open = true;
    graph.window.rect = std::array<float, 4>{0, 0, 800, 600};
    for (int i = 0; i < frames; i++) {
        ImGui::NewFrame();
        graph.GUI(graph.name);
        ImGui::Render();
    }
    ImGui::DestroyContext();
}

// Load, the editor's write back, save and load again: the same positions and
// the same file, with no number a float cannot hold ("null"). Nodes stand
// within 1e6 of the origin, the view within 1e7.
TEST_F(PostProcessTest, ViewAndPositionsBeyondTheCanvasReadAsTheOtherUnusableValues)
{
    // One number for "scrollx", "scrolly", "scale", "px" and "py" alike.
    const struct {
        const char* number;
        float position;  // a node's position as read, written back and saved
        float scroll;
        float scale;
    } cases[] = {
        {"1e300", 0, 0, 1},
        {"-1e300", 0, 0, 1},
        {"1e39", 0, 0, 1},
        {"-1e39", 0, 0, 1},
        {"null", 0, 0, 1},
        {"12.5", 12.5f, 12.5f, 3},
        {"2", 2, 2, 2},
        {"-7.3", -7.3f, -7.3f, 1},
        {"123.456", 123.456f, 123.456f, 3},
        {"-40961.7", -40961.7f, -40961.7f, 1},
        {"1e6", 1e6f, 1e6f, 3},
        {"-1e6", -1e6f, -1e6f, 1},
        {"1000000.0625", 0, 1000000.0625f, 3},
        {"-1e7", 0, -1e7f, 1},
        {"10000001", 0, 0, 3},
        {"1e38", 0, 0, 3},
        {"-3.4e38", 0, 0, 1},
        {"3.4e38", 0, 0, 3},
        {"3.4028234663852886e38", 0, 0, 3},
        {"-3.4028234663852886e38", 0, 0, 1},
    };
    ASSERT_EQ(kLayerPositionLimit, 1e6f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string v = c.number;
        BoxCapture boxes;  // the layer of an unknown type
        PostProcess graph("g");
        graph.Load(Parse(R"({"layers": [{"type": "Dummy", "px": )" + v + R"(, "py": )" + v +
                         R"(}, {"type": "Screen", "px": )" + v + R"(, "py": 0}, {"type": "Glow9", "px": )" + v +
                         R"(, "py": )" + v + R"(}], "connects": [], "scrollx": )" + v + R"(, "scrolly": )" + v +
                         R"(, "scale": )" + v + "}"));
        ASSERT_EQ(graph.layers.size(), 3u);
        for (const Layer* layer : graph.layers) EXPECT_EQ(layer->x, c.position) << layer->type;
        EXPECT_EQ(graph.layers[0]->y, c.position);
        EXPECT_EQ(graph.nodes.scroll.x, c.scroll);
        EXPECT_EQ(graph.nodes.scroll.y, c.scroll);
        EXPECT_EQ(graph.nodes.scale, c.scale);

        EditorFrames(graph, 3);
        ASSERT_EQ(graph.nodes.nodes.Size, 3);
        for (const Layer* layer : graph.layers) EXPECT_EQ(layer->x, c.position) << layer->type << " written back";
        EXPECT_EQ(graph.layers[0]->y, c.position) << "written back";

        const std::string text = SaveText(graph);
        EXPECT_EQ(text.find("null"), std::string::npos) << text;
        PostProcess again("g");
        again.Load(Parse(text));
        for (const Layer* layer : again.layers) EXPECT_EQ(layer->x, c.position) << layer->type;
        EXPECT_EQ(SaveText(again), text);
    }

    // Put there by code or moved there in the editor: saved as a load would
    // read them.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float set;     // the node's x and the view's x scroll
        bool editor;   // shown in the editor (a finite place), else set on the layer
        float scroll;  // the view's x scroll read back
    } placed[] = {{inf, false, 0}, {-inf, false, 0}, {nan, false, 0}, {3e38f, true, 0}, {-1.5e6f, true, -1.5e6f}};
    for (const auto& c : placed) {
        SCOPED_TRACE(c.set);
        PostProcess graph("g");
        Layer* layer = graph.AddNode("Dummy", c.set, 5);
        graph.nodes.scroll = ImVec2(c.set, 0);
        if (c.editor) {
            EditorFrames(graph, 2);
        } else {
            layer->x = c.set;
            layer->y = 5;
        }
        const std::string text = SaveText(graph);
        EXPECT_EQ(text.find("null"), std::string::npos) << text;
        PostProcess again("g");
        again.Load(Parse(text));
        ASSERT_EQ(again.layers.size(), 1u);
        EXPECT_EQ(again.layers[0]->x, 0);
        EXPECT_EQ(again.layers[0]->y, 5);
        EXPECT_EQ(again.nodes.scroll.x, c.scroll);
        EXPECT_EQ(SaveText(again), text);
    }
}

// ---------------------------------------------------------------------------
// The collection and the document
// ---------------------------------------------------------------------------

TEST_F(PostProcessTest, DocumentKeepsEveryGraphInNameOrderWithTheSelection)
{
    PostProcesses& processes = engine->postProcesses;
    ASSERT_TRUE(processes.Create("b"));
    ASSERT_TRUE(processes.Create("a"));
    EXPECT_FALSE(processes.Create("a"));
    EXPECT_FALSE(processes.Create(""));
    BuildSample(*processes.Find("b"));
    processes.Find("a")->Reset();

    jsonxx::Object saved;
    processes.Save(saved);
    EXPECT_FALSE(saved.has<jsonxx::String>("select"));
    const jsonxx::Array& map = saved.get<jsonxx::Array>("map");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.get<jsonxx::Object>(0).get<jsonxx::String>("name"), "a");

    processes.Select("b");
    const jsonxx::Object document = engine->Document();
    std::vector<std::string> keys;
    for (const auto& member : document.members()) keys.push_back(member.first);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"Cameras", "Inputs", "Parameters", "PostProcesses", "RenderTargets", "Sync",
                                        "deployTextureList", "guiCPU", "guiGPU", "guiguiDeployTextureList", "time"}));

    const std::string text = document.json();
    ScopedEngine second(kSize, kSize);
    gEngine->Load(text.data(), int(text.size()), false);
    EXPECT_EQ(gEngine->Document().get<jsonxx::Object>("PostProcesses").json(),
              document.get<jsonxx::Object>("PostProcesses").json());
    ASSERT_NE(gEngine->postProcesses.selected, nullptr);
    EXPECT_EQ(gEngine->postProcesses.selected->name, "b");

    // A second element of the same name replaces the graph whole.
    const size_t live = DeploySources().size();
    gEngine->postProcesses.Load(document.get<jsonxx::Object>("PostProcesses"));
    EXPECT_EQ(DeploySources().size(), live);
    EXPECT_EQ(gEngine->postProcesses.selected, gEngine->postProcesses.Find("b"));
    gEngine->postProcesses.Delete("b");
    EXPECT_EQ(gEngine->postProcesses.selected, nullptr);
}

TEST_F(PostProcessTest, TheSelectionComesBackAsItWasSaved)
{
    // A document without "select" had no graph selected; one naming a graph
    // that is not there selects none either.
    const struct {
        const char* select;  // the "select" member, empty for none
        const char* selected;
    } cases[] = {{"", nullptr}, {R"(, "select": "b")", "b"}, {R"(, "select": "nope")", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        PostProcesses processes;
        processes.Load(Parse(std::string(R"({"map": [{"name": "a"}, {"name": "b"}])") + c.select + "}"));
        ASSERT_EQ(processes.graphs.size(), 2u);
        EXPECT_EQ(processes.selected, c.selected ? processes.Find(c.selected) : nullptr);

        jsonxx::Object saved;
        processes.Save(saved);
        EXPECT_EQ(saved.has<jsonxx::String>("select"), c.selected != nullptr);
        PostProcesses again;
        again.Load(saved);
        EXPECT_EQ(again.selected, c.selected ? again.Find(c.selected) : nullptr);
    }
}

// A load into an engine that holds a project replaces the project: after
// any document, a second one leaves what that one alone leaves (every part,
// the windows' states, the deployed names and the parts no part reads),
// whichever parts either holds, the sample's included.
TEST_F(PostProcessTest, ASecondLoadLeavesWhatTheSecondDocumentAloneLeaves)
{
    const std::string sample = ReadFile(ENGINE_SAMPLE_DATA "/demo.json");
    ASSERT_FALSE(sample.empty());
    const std::vector<std::pair<const char*, std::string>> documents = {
        {"the sample", sample},
        {"nothing", "{}"},
        {"render targets", R"({"RenderTargets": {"gui": {"open": 1}, "vector": [{"width": 8, "height": 4},
            {"width": 16, "height": 16, "depth": true}]}})"},
        {"records, a filter and a keyframe view", R"({"Inputs": {"values": ["beat"]}, "Parameters": {
            "gui": {"open": 1, "data": [10, 20, 300, 200]}, "filter": "gl", "keyFramerFrom": 500,
            "keyFramerWidth": 9000, "map": [{"name": "glow", "type": 0, "size": 1, "values": [0.5], "input": "beat"},
            {"name": "fade", "type": 0, "size": 1, "values": [0], "input": "",
             "animation": {"keys": [{"time": 0, "value": [0]}, {"time": 1000, "value": [1]}]}}]}})"},
        {"a graph of the sample's name", R"({"PostProcesses": {"select": "intro", "map": [{"name": "intro",
            "layers": [{"type": "GradRot", "deployTexture": "grad"}, {"type": "Screen"}],
            "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}]}]}, "deployTextureList": ["grad"]})"},
        {"cameras and a timeline", R"({"Cameras": {"select": "side", "map": [{"name": "side", "scale": 3}]},
            "Sync": {"gui": {"open": 1}, "sync": {"bpm": 140, "orderRow": false,
            "parts": [{"name": "verse", "begin.x": 1, "end.x": 3}]}}})"},
        {"windows and a part no part reads", R"({"guiCPU": {"open": 1, "data": [1, 2, 3, 4]},
            "guiGPU": {"open": 1}, "Notes": {"todo": [1, 2]}})"},
    };
    const auto load = [](const std::string& text) { enLoad(text.data(), int(text.size()), false, false); };
    LogCapture quiet;  // "Notes" is named at each load
    std::vector<std::string> alone;
    for (const auto& [what, text] : documents) {
        ASSERT_TRUE(enNew(kSize, kSize));
        load(text);
        alone.push_back(gEngine->Document().json());
    }
    for (size_t first = 0; first < documents.size(); first++)
        for (size_t second = 0; second < documents.size(); second++) {
            SCOPED_TRACE(std::string(documents[first].first) + ", then " + documents[second].first);
            ASSERT_TRUE(enNew(kSize, kSize));
            load(documents[first].second);
            load(documents[second].second);
            // The first line that differs, if any.
            std::istringstream got(gEngine->Document().json()), want(alone[second]);
            std::string gotLine, wantLine;
            for (int line = 1; std::getline(want, wantLine); line++) {
                ASSERT_TRUE(std::getline(got, gotLine)) << "the document ends before line " << line;
                ASSERT_EQ(gotLine, wantLine) << "line " << line;
            }
            EXPECT_FALSE(std::getline(got, gotLine)) << "the document goes on: " << gotLine;
        }
}

// The second document's render target 0 is target 0 of its own: an R2T layer
// naming it draws what the host drew there, not the first document's target.
// What the host gave the engine stays: its texture, which the second
// document's Texture layer draws, its time source, its inputs and a value
// pointer it kept, which sees the second document's value.
TEST_F(PostProcessTest, ASecondLoadKeepsWhatTheHostGaveAndReadsItsOwnTargets)
{
    const auto load = [](const std::string& text) { enLoad(text.data(), int(text.size()), false, false); };
    const auto fill = [](unsigned index, float r, float g, float b) {
        enRenderTargetBind(index);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        enRenderTargetUnBind(index);
    };
    const auto show = [](const char* graph) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        enPostProcessRender(graph);
        return ReadFramebufferRGBA(kSize / 2, kSize / 2, 1, 1);
    };
    static TimeControl time = {[] { return 90000; }, [] { return 1234; }, nullptr, nullptr};
    enTimeControl(&time);
    const unsigned char blue[4] = {0, 0, 255, 255};
    const GLuint host = MakeTextureRGBA(1, 1, blue);
    enPostProcessAddTexture("host", host);
    enInput1("beat", 0.25f);

    load(R"({"RenderTargets": {"vector": [{"width": 16, "height": 16}]},
        "Parameters": {"map": [{"name": "glow", "type": 0, "size": 1, "values": [0.5], "input": ""}]},
        "PostProcesses": {"map": [{"name": "show", "layers": [{"type": "R2T"}, {"type": "Screen"}],
            "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}]}]}})");
    float* glow = enOutput("glow");
    fill(0, 1, 0, 0);
    EXPECT_TRUE(Near(show("show"), {255, 0, 0, 255}));

    load(R"({"RenderTargets": {"vector": [{"width": 32, "height": 8}]},
        "Parameters": {"map": [{"name": "glow", "type": 0, "size": 1, "values": [0.75], "input": "beat"}]},
        "PostProcesses": {"map": [{"name": "show", "layers": [{"type": "R2T"}, {"type": "Screen"}],
            "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}]},
            {"name": "host", "layers": [{"type": "Texture"}, {"type": "Screen"}],
            "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}]}]}})");
    ASSERT_EQ(gEngine->renderTargets.Count(), 1u);
    EXPECT_EQ(gEngine->renderTargets.Get(0)->width, 32);
    fill(0, 0, 1, 0);
    EXPECT_TRUE(Near(show("show"), {0, 255, 0, 255})) << "the second document's target 0";
    EXPECT_TRUE(Near(show("host"), {0, 0, 255, 255})) << "the host's texture";

    EXPECT_EQ(gEngine->sync.timeControl, &time);
    EXPECT_EQ(gEngine->Document().get<jsonxx::Number>("time"), 1234);
    ASSERT_NE(gEngine->inputs.Find("beat"), nullptr);
    EXPECT_TRUE(gEngine->inputs.Find("beat")->used);
    enPreProcess(0);
    EXPECT_EQ(enOutput("glow"), glow) << "the pointer the host kept";
    EXPECT_EQ(*glow, 0.25f) << "the second document binds it to the host's input";
    glDeleteTextures(1, &host);
}

// ---------------------------------------------------------------------------
// The sample demo's document (examples/sample/data/demo.json)
// ---------------------------------------------------------------------------

class SampleDemoTest : public PostProcessTest {
protected:
    void SetUp() override
    {
        text = ReadFile(ENGINE_SAMPLE_DATA "/demo.json");
        ASSERT_FALSE(text.empty());
        engine->Load(text.data(), int(text.size()), false);
    }

    // Each target of the document gets a scene of two colours at two depths,
    // so that every effect has edges and depth to work on.
    void DrawScenes()
    {
        for (unsigned index = 0; index < engine->renderTargets.Count(); index++) {
            enRenderTargetBind(index);
            glClearColor(0.8f, 0.3f, 0.1f, 1);
            glClearDepth(1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glColor3f(0.1f, 0.4f, 0.9f);
            glBegin(GL_TRIANGLES);
            glVertex3f(-0.8f, -0.8f, 0.2f);
            glVertex3f(0.8f, -0.6f, 0.6f);
            glVertex3f(0.0f, 0.9f, -0.4f);
            glEnd();
            glDisable(GL_DEPTH_TEST);
            glColor3f(1, 1, 1);
            enRenderTargetUnBind(index);
        }
    }

    std::string text;
};

TEST_F(SampleDemoTest, UsesEveryRegisteredLayerTypeAndEveryLayerRenders)
{
    std::map<std::string, int> uses;
    for (const auto& [name, graph] : engine->postProcesses.graphs) {
        // Every layer is upstream of the graph's one sink, so every one of
        // them runs when the graph plays.
        EXPECT_EQ(graph->pipeline.size(), graph->layers.size()) << name << ": a layer the sink does not reach";
        int sinks = 0;
        for (const Layer* layer : graph->layers) {
            uses[layer->type]++;
            sinks += layer->type == "Screen" || layer->type == "Split";
            // No parameter the type does not declare (a misspelt name would
            // be kept as a record of its own and change nothing).
            for (const auto& record : layer->records) {
                const auto& declared = layer->decl.parameters;
                EXPECT_TRUE(std::any_of(declared.begin(), declared.end(),
                                        [&](const LayerParameter& row) { return record.first == row.name; }))
                    << name << ": " << layer->type << " has no parameter " << record.first;
            }
        }
        EXPECT_EQ(sinks, 1) << name;
        for (const Connect& c : graph->connects) {
            ASSERT_TRUE(c.in && c.out) << name;
            EXPECT_TRUE(c.inSlot >= 0 && size_t(c.inSlot) < c.in->inputs.size()) << name << ": " << c.in->type;
            EXPECT_TRUE(c.outSlot >= 0 && size_t(c.outSlot) < c.out->outputs.size()) << name << ": " << c.out->type;
        }
    }
    for (const auto& [type, decl] : Layers().Types()) EXPECT_GT(uses[type], 0) << type << " is not in the sample";
}

TEST_F(SampleDemoTest, EveryGraphPutsAPictureOnTheScreenWithoutAnError)
{
    // The host's title for the "Texture" layer: a small chequer.
    const unsigned char checker[16] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    const GLuint title = MakeTextureRGBA(2, 2, checker);
    enPostProcessAddTexture("title", title);

    LogCapture log;
    ASSERT_FALSE(engine->postProcesses.graphs.empty());
    for (const auto& [name, graph] : engine->postProcesses.graphs) {
        // Each graph at the middle of its own part, long enough for its
        // longest chain to fill.
        const auto part = engine->sync.parts.find(name);
        ASSERT_NE(part, engine->sync.parts.end()) << name << " has no part of its name";
        engine->sync.time = engine->sync.TimeAt(part->second.beginOrder, 32);
        engine->parameters.CalcAnimations();
        std::vector<unsigned char> pixels;
        for (size_t frame = 0; frame <= graph->layers.size(); frame++) {
            DrawScenes();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, kSize, kSize);
            enPostProcessRender(name.c_str());
        }
        for (const Layer* layer : graph->layers) {
            if (layer->outputs.empty()) continue;
            EXPECT_NE(layer->outputs[0].texture, nullptr) << name << ": " << layer->type;
        }
        pixels = ReadFramebufferRGBA(0, 0, kSize, kSize);
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
        EXPECT_GE(colours.size(), 8u) << name << " shows " << colours.size() << " colours";
    }
    EXPECT_EQ(log.Errors(), 0);
    for (const std::string& line : log.Lines()) EXPECT_NE(line.rfind("*** ", 0), 0u) << line;
    glDeleteTextures(1, &title);
}

// The sample's graphs, as they are and with links drawn into them that
// close cycles, in the order the walk by levels gives.
TEST_F(SampleDemoTest, RenderOrdersAreTheWalkByLevelsOrdersWithCyclesOrNot)
{
    ASSERT_FALSE(engine->postProcesses.graphs.empty());
    std::mt19937 random(33);
    for (const auto& [name, graph] : engine->postProcesses.graphs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Numbered(graph->pipeline, graph->layers),
                  Numbered(reference::PipelineOrder(graph->layers, graph->connects), graph->layers));
        const size_t count = graph->layers.size();
        for (int draw = 0; draw < 20; draw++) {
            std::vector<Connect> connects = graph->connects;
            for (int extra = 0; extra <= draw % 4; extra++)
                connects.push_back({graph->layers[random() % count], 0, graph->layers[random() % count], 0});
            if (draw % 2) std::shuffle(connects.begin(), connects.end(), random);
            const std::vector<Layer*> want = reference::PipelineOrder(graph->layers, connects);
            EXPECT_EQ(Numbered(PipelineOrder(graph->layers, connects), graph->layers), Numbered(want, graph->layers))
                << "draw " << draw;
        }
    }
}

TEST_F(SampleDemoTest, PartsNameTheGraphsAndTheKeyedPartPlaysEachInItsTime)
{
    // The host draws the graph named like the part that "part" gives; the
    // parts follow one another in order.
    const float* part = enOutput("part");
    std::vector<std::pair<int, std::string>> byStart;
    for (const auto& [name, range] : engine->sync.parts)
        byStart.push_back({range.beginOrder * 64 + range.beginRow, name});
    std::sort(byStart.begin(), byStart.end());
    ASSERT_EQ(byStart.size(), engine->postProcesses.graphs.size());
    for (size_t i = 0; i < byStart.size(); i++) {
        const std::string& name = byStart[i].second;
        EXPECT_NE(engine->postProcesses.Find(name), nullptr) << name;
        const SyncPart& range = engine->sync.parts[name];
        const int begin = engine->sync.TimeAt(range.beginOrder, range.beginRow);
        const int end = engine->sync.TimeAt(range.endOrder, range.endRow);
        for (int t : {begin, (begin + end) / 2, end - 1}) {
            engine->sync.time = t;
            engine->parameters.CalcAnimations();
            EXPECT_FLOAT_EQ(part[0], float(i)) << name << " at " << t << " ms";
        }
    }
    // Two cameras, and layers that follow the host's inputs.
    EXPECT_NE(engine->cameras.cameras.count("main"), 0u);
    EXPECT_NE(engine->cameras.cameras.count("top"), 0u);
    std::set<std::string> bound;
    for (const auto& [name, graph] : engine->postProcesses.graphs)
        for (const Layer* layer : graph->layers)
            for (const auto& record : layer->records) bound.insert(record.second->inputName);
    EXPECT_NE(bound.count("pointer"), 0u);
    EXPECT_NE(bound.count("beat"), 0u);
}

// The file is what the engine itself saves: nothing in it is dropped or
// added on the way in, so an edit in the editor changes only what it edits.
TEST_F(SampleDemoTest, TheDocumentIsTheEnginesOwnForm)
{
    jsonxx::Object file;
    ASSERT_TRUE(file.parse(text));
    // Both sides through the same writer; the first line that differs.
    std::istringstream saved(engine->Document().json()), read(file.json());
    std::string savedLine, readLine;
    for (int line = 1; std::getline(read, readLine); line++) {
        ASSERT_TRUE(std::getline(saved, savedLine)) << "the saved form ends before line " << line;
        ASSERT_EQ(savedLine, readLine) << "line " << line;
    }
    EXPECT_FALSE(std::getline(saved, savedLine)) << "the saved form goes on: " << savedLine;
}

}  // namespace
