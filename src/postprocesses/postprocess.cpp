// One post-processing graph.
//
//   Pipeline      the render order, from the sink upstream
//   Graph         the widget's callbacks, links, Clear, AddNode, Reset
//   Render        one frame
//   File          the graph object: Load and Save, Import and Export
//   Editor        the graph's window: menus, canvas, preview, parameters

#include "postprocesses/postprocess.h"

#include <GL/glew.h>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <imgui.h>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include <engine.h>

#include "engine/context.h"
#include "layers/layer.h"
#include "log/log.h"
#include "log/strings.h"
#include "parameters/animation.h"
#include "parameters/inputs.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "window/glcontext.h"
#include "window/glstate.h"

bool gPostProcessDebug = false;

static int gPostProcessCount = 0;

// ---------------------------------------------------------------------------
// Pipeline
// ---------------------------------------------------------------------------

static bool IsSink(const Layer* layer)
{
    return layer->type == "Screen" || layer->type == "Split";
}

// The producers feeding layer, one per link (nulls left out).
static void AppendProducers(const std::vector<Connect>& connects, const Layer* layer, std::vector<Layer*>& out)
{
    for (const Connect& c : connects)
        if (c.in == layer && c.out) out.push_back(c.out);
}

// The index of each layer in layers, the first where it is twice, as
// IndexOf finds it, for a loop that looks up many: one pass over the layers
// instead of one search each. The table is open addressing at most half full.
class LayerIndices {
public:
    explicit LayerIndices(const std::vector<Layer*>& layers)
    {
        size_t size = 16;
        while (size < 2 * layers.size() + 2) size *= 2;
        slots.resize(size);
        for (size_t i = 0; i < layers.size(); i++) Add(layers[i], int(i));
    }
    // -1 for null and for a layer not in layers nor added.
    int operator()(const Layer* layer) const
    {
        if (!layer) return -1;
        for (size_t s = Slot(layer);; s = (s + 1) & (slots.size() - 1)) {
            if (slots[s].first == layer) return slots[s].second;
            if (!slots[s].first) return -1;
        }
    }
    // The index of layer; one it has none of yet is given index.
    int Add(const Layer* layer, int index)
    {
        if (!layer) return -1;
        if (2 * (used + 1) > slots.size()) Grow();
        size_t s = Slot(layer);
        for (; slots[s].first; s = (s + 1) & (slots.size() - 1))
            if (slots[s].first == layer) return slots[s].second;
        slots[s] = {layer, index};
        used++;
        return index;
    }

private:
    size_t Slot(const Layer* layer) const
    {
        const uint64_t mixed = (uint64_t(reinterpret_cast<uintptr_t>(layer)) >> 4) * 0x9E3779B97F4A7C15ull;
        return size_t(mixed >> 32) & (slots.size() - 1);
    }
    void Grow()
    {
        std::vector<std::pair<const Layer*, int>> old(slots.size() * 2);
        old.swap(slots);
        used = 0;
        for (const auto& slot : old)
            if (slot.first) Add(slot.first, slot.second);
    }

    std::vector<std::pair<const Layer*, int>> slots;  // a null layer: free
    size_t used = 0;
};

namespace {

// The layers numbered (the graph's own by their index, then any other a
// link names), each with the producers feeding it in link order, one per
// link: the walk reads a layer's producers without a look at the other links.
struct ProducerLists {
    std::vector<Layer*> layer;
    LayerIndices number;
    std::vector<size_t> first;  // the producers of k: producer[first[k]] up to producer[first[k + 1]]
    std::vector<int> producer;

    ProducerLists(const std::vector<Layer*>& layers, const std::vector<Connect>& connects)
        : layer(layers), number(layers)
    {
        std::vector<std::pair<int, int>> links;  // consumer, producer
        links.reserve(connects.size());
        for (const Connect& c : connects)
            if (c.in && c.out) links.push_back({NumberOf(c.in), NumberOf(c.out)});
        first.assign(layer.size() + 1, 0);
        for (const auto& link : links) first[size_t(link.first) + 1]++;
        for (size_t k = 0; k < layer.size(); k++) first[k + 1] += first[k];
        producer.resize(links.size());
        std::vector<size_t> next(first.begin(), first.end() - 1);
        for (const auto& link : links) producer[next[size_t(link.first)]++] = link.second;
    }
    int NumberOf(Layer* l)
    {
        const int k = number.Add(l, int(layer.size()));
        if (size_t(k) == layer.size()) layer.push_back(l);
        return k;
    }
    size_t Count() const { return layer.size(); }
    const int* Begin(int k) const { return producer.data() + first[size_t(k)]; }
    const int* End(int k) const { return producer.data() + first[size_t(k) + 1]; }
};

// The order is that of a walk by levels: level 0 holds the sink's producers,
// level d + 1 the producers of the layers of level d (one per link), and each
// layer the walk meets moves to the end of the order, which reversed is the
// render order. A level keeps each layer where it last occurs; the sink is
// never walked past (only a link out of it leads back to it); the walk stops
// after as many levels as the graph has layers and one more, which no
// acyclic graph reaches, so that a cycle ends too. The two functions after
// NextLevel give the order of this walk, the first without walking its
// levels.

// The next level of the walk: the producers of the layers of level but
// the sink (of the sink alone on the first), those that keep, in order, each
// where it last occurs; taken from the back, the first meeting is the last.
// met holds a mark per layer, which pass tells apart from earlier ones.
template <class Keep>
void NextLevel(const ProducerLists& graph, const std::vector<int>& level, int sink, bool first, Keep keep,
               std::vector<uint32_t>& met, uint32_t pass, std::vector<int>& next)
{
    next.clear();
    for (size_t i = level.size(); i-- > 0;) {
        if (level[i] == sink && !first) continue;
        for (const int* p = graph.End(level[i]); p-- != graph.Begin(level[i]);)
            if (met[size_t(*p)] != pass && keep(*p)) {
                met[size_t(*p)] = pass;
                next.push_back(*p);
            }
    }
    std::reverse(next.begin(), next.end());
}

// Without a cycle upstream of the sink, a layer last moves on its deepest
// level (its longest path from the sink), and stands there where its last
// meeting puts it: by the layers of the level above that it feeds, then in
// link order. Those layers of the level above are on their own deepest
// level, so the levels cut down to the layers at their deepest follow from
// one another, in one pass over the links. False for a cycle, order
// untouched.
bool OrderWithoutCycle(const ProducerLists& graph, int sink, size_t levels, std::vector<int>& order)
{
    const size_t count = graph.Count();
    // The layers the walk reaches, and how many links of reached layers each
    // is the producer of.
    std::vector<size_t> feeds(count, 0);
    std::vector<bool> seen(count, false);
    std::vector<int> reached = {sink};
    seen[size_t(sink)] = true;
    for (size_t i = 0; i < reached.size(); i++)
        for (const int* p = graph.Begin(reached[i]); p != graph.End(reached[i]); p++) {
            if (*p == sink) continue;
            feeds[size_t(*p)]++;
            if (!seen[size_t(*p)]) {
                seen[size_t(*p)] = true;
                reached.push_back(*p);
            }
        }
    // The deepest levels, each layer taken once every layer it feeds has been.
    std::vector<long> deepest(count, -1);
    std::vector<int> ready = {sink};
    size_t taken = 0;
    long last = -1;
    while (!ready.empty()) {
        const int layer = ready.back();
        ready.pop_back();
        taken++;
        for (const int* p = graph.Begin(layer); p != graph.End(layer); p++) {
            if (*p == sink) continue;
            deepest[size_t(*p)] = std::max(deepest[size_t(*p)], deepest[size_t(layer)] + 1);
            last = std::max(last, deepest[size_t(*p)]);
            if (--feeds[size_t(*p)] == 0) ready.push_back(*p);
        }
    }
    if (taken < reached.size() || last >= long(levels)) return false;

    std::vector<uint32_t> met(count, 0);
    std::vector<int> level = {sink}, next;
    order.push_back(sink);
    for (long d = 0; d <= last; d++) {
        NextLevel(
            graph, level, sink, d == 0, [&](int layer) { return layer != sink && deepest[size_t(layer)] == d; }, met,
            uint32_t(d + 1), next);
        order.insert(order.end(), next.begin(), next.end());
        level.swap(next);
    }
    return true;
}

// With a cycle the levels are walked, each in time linear in its links. Once
// they repeat (found as Brent finds a cycle: one kept level, compared with
// each new one, taken anew at distances 1, 2, 4, ...), whole rounds of the
// repeats are skipped, as long as at least one full round is left to walk
// before the stop: it meets every layer of the skipped ones again.
void OrderByLevels(const ProducerLists& graph, int sink, size_t levels, std::vector<int>& order)
{
    const size_t count = graph.Count();
    std::vector<uint64_t> moved(count, 0);  // when the layer last moved to the end; 0: never
    uint64_t clock = 0;
    std::vector<uint32_t> met(count, 0);
    uint32_t pass = 0;
    auto any = [](int) { return true; };
    std::vector<int> level, next;
    NextLevel(graph, {sink}, sink, true, any, met, ++pass, level);
    std::vector<int> kept;
    size_t keptAt = 0, distance = 1;
    bool repeating = false;
    for (size_t d = 0; !level.empty() && d < levels; d++) {
        if (!repeating && d > 0 && level == kept) {
            repeating = true;
            const size_t round = d - keptAt, left = levels - d;
            if (left >= round) d += (left - round) / round * round;
        } else if (!repeating && (d == 0 || d - keptAt == distance)) {
            if (d > 0) distance *= 2;
            kept = level;
            keptAt = d;
        }
        for (int layer : level)
            if (layer != sink) moved[size_t(layer)] = ++clock;
        NextLevel(graph, level, sink, false, any, met, ++pass, next);
        level.swap(next);
    }
    std::vector<std::pair<uint64_t, int>> byMove;
    for (size_t k = 0; k < count; k++)
        if (moved[k]) byMove.push_back({moved[k], int(k)});
    std::sort(byMove.begin(), byMove.end());
    order.push_back(sink);
    for (const auto& entry : byMove) order.push_back(entry.second);
}

}  // namespace

std::vector<Layer*> PipelineOrder(const std::vector<Layer*>& layers, const std::vector<Connect>& connects)
{
    auto first = std::find_if(layers.begin(), layers.end(), [](const Layer* l) { return l && IsSink(l); });
    if (first == layers.end()) return {};
    const ProducerLists graph(layers, connects);
    const int sink = graph.number(*first);
    if (graph.Begin(sink) == graph.End(sink)) return {};
    std::vector<int> order;
    const size_t levels = layers.size() + 1;
    if (!OrderWithoutCycle(graph, sink, levels, order)) OrderByLevels(graph, sink, levels, order);
    std::vector<Layer*> pipeline;
    pipeline.reserve(order.size());
    for (auto k = order.rbegin(); k != order.rend(); k++) pipeline.push_back(graph.layer[size_t(*k)]);
    return pipeline;
}

// ---------------------------------------------------------------------------
// Graph
// ---------------------------------------------------------------------------

// The node menu: one entry per registered layer type, made once for every
// graph (the registry is fixed at its first use).
static const std::vector<ImGui::ImGuiNodesNodeDesc>& NodeMenu()
{
    static const std::vector<ImGui::ImGuiNodesNodeDesc> menu = [] {
        std::vector<ImGui::ImGuiNodesNodeDesc> entries;
        entries.reserve(Layers().Types().size());
        for (const auto& entry : Layers().Types()) entries.push_back(ImGui::NodesDescFromLayer(*entry.second));
        return entries;
    }();
    return menu;
}

// What a graph holds in the process's memory beside its layers' records
// (Parameters::RecordBytes) and its names, as glibc's heap holds it (each
// block with its header), measured for graphs of each layer type with their
// editor nodes made; each stays at or above every type measured.
constexpr uint64_t kGraphBytes = 1280;       // the graph and its entry in the collection
constexpr uint64_t kGraphLayerBytes = 1536;  // a layer and its node, pins and records aside
constexpr uint64_t kGraphPinBytes = 192;     // a pin of a layer and of its node
constexpr uint64_t kGraphLinkBytes = 128;    // a link and its copy for the editor

// What the save of a graph takes while it writes, beside what the graph
// holds: the save holds a tree and a text of the whole document at once,
// measured at 0.6 to 1.2 times what the graph holds, the most for layers of
// many records. Counted with the graph (and kept free in the address space
// till then), so that a graph that fits leaves room for the save of all that
// was loaded.
static uint64_t SaveBytes(uint64_t held)
{
    return held / 4 * 5;
}

// A layer of a graph named by nameBytes (its name and its place name the
// graph), with its node.
static uint64_t LayerBytes(const Layer& layer, size_t nameBytes)
{
    return kGraphLayerBytes + 2 * uint64_t(nameBytes) + (layer.inputs.size() + layer.outputs.size()) * kGraphPinBytes +
           layer.RecordBytes() + layer.KeptBytes();
}

// What a new layer of the type holds, from one made once.
static uint64_t DeclaredBytes(const LayerDecl& decl)
{
    static std::unordered_map<const LayerDecl*, uint64_t> bytes;
    auto known = bytes.find(&decl);
    if (known != bytes.end()) return known->second;
    const std::unique_ptr<Layer> sample(LayerCreate(decl));
    return bytes[&decl] = LayerBytes(*sample, 0);
}

uint64_t PostProcessBytes(const jsonxx::Object& graph, const std::string& name)
{
    uint64_t bytes = kGraphBytes + name.size();
    if (graph.has<jsonxx::Array>("layers")) {
        const jsonxx::Array& list = graph.get<jsonxx::Array>("layers");
        for (size_t i = 0; i < list.size(); i++) {
            if (!list.has<jsonxx::Object>(i)) continue;
            const jsonxx::Object& element = list.get<jsonxx::Object>(i);
            const LayerDecl* decl =
                element.has<jsonxx::String>("type") ? Layers().Find(element.get<jsonxx::String>("type")) : nullptr;
            // The records the document names besides the declared ones, at
            // most one per entry of its list.
            const size_t declared = decl ? decl->parameters.size() : 0;
            const size_t read = element.has<jsonxx::Array>("map") ? element.get<jsonxx::Array>("map").size() : 0;
            bytes += (decl ? DeclaredBytes(*decl) : kGraphLayerBytes + LayerKeptBytes(element)) +
                     2 * uint64_t(name.size()) + Parameters::RecordBytesFor(declared, declared + read) -
                     Parameters::RecordBytesFor(declared, declared);
        }
    }
    // A link may grow a pin at either end (a layer of a type the build lacks).
    if (graph.has<jsonxx::Array>("connects"))
        bytes += graph.get<jsonxx::Array>("connects").size() * (kGraphLinkBytes + 2 * kGraphPinBytes);
    return bytes + SaveBytes(bytes);
}

uint64_t PostProcess::LayersHeld() const
{
    uint64_t bytes = 0;
    for (const Layer* layer : layers) bytes += LayerBytes(*layer, name.size());
    return bytes;
}

uint64_t PostProcess::Held(uint64_t layerBytes) const
{
    return kGraphBytes + name.size() + kept.size() + connects.size() * kGraphLinkBytes + layerBytes;
}

uint64_t PostProcess::Bytes() const
{
    const uint64_t held = Held(LayersHeld());
    return held + SaveBytes(held);
}

void PostProcess::Charge()
{
    // The layers are walked again only when some came or went: the editor's
    // every edit counts again.
    if (layers.size() != chargedLayers.first) chargedLayers = {layers.size(), LayersHeld()};
    const uint64_t held = Held(chargedLayers.second);
    charge.Take(MemoryUse::GRAPHS, held + SaveBytes(held), SaveBytes(held));
}

PostProcess::PostProcess(const std::string& name) : name(name), id(++gPostProcessCount)
{
    nodes.nodes_desc = &NodeMenu();
    Charge();
}

void PostProcess::Keep(const jsonxx::Object& o, MemoryOver over)
{
    nodes.ClearNodes();
    DestroyLayers();
    kept = o.json();
    // Saved back as it was read: every member of it is read.
    for (const auto& member : o.members()) DataTakeAll(member.second);
    keptOver = over;
    Charge();
}

PostProcess::~PostProcess()
{
    // The widget's nodes point at the layers: they go first.
    nodes.ClearNodes();
    DestroyLayers();
}

void PostProcess::Log(const char* operation) const
{
    LOG_INFO("%d %s", id, operation);
}

void PostProcess::DestroyLayers()
{
    pipeline.clear();
    connects.clear();
    pending_nodes.clear();
    pending_connects.clear();
    selected = nullptr;
    for (Layer* layer : layers) delete layer;
    layers.clear();
}

static int IndexOf(const std::vector<Layer*>& layers, const Layer* layer)
{
    if (!layer) return -1;
    auto found = std::find(layers.begin(), layers.end(), layer);
    return found == layers.end() ? -1 : int(found - layers.begin());
}

int PostProcess::GetLayerIdx(const Layer* layer) const
{
    Log("PostProcess::GetLayerIdx");
    return IndexOf(layers, layer);
}

std::vector<Layer*> PostProcess::GetLayerOutputs(const Layer* layer) const
{
    Log("PostProcess::GetLayerOutputs");
    std::vector<Layer*> producers;
    AppendProducers(connects, layer, producers);
    return producers;
}

// The index of the pin called pinName, -1 when there is none.
static int PinIndex(const std::vector<LayerPin>& pins, const std::string& pinName)
{
    for (size_t i = 0; i < pins.size(); i++)
        if (pins[i].name == pinName) return int(i);
    return -1;
}

Connect PostProcess::CreateConnect(Layer* in, const std::string& inName, Layer* out, const std::string& outName) const
{
    Log("PostProcess::CreateConnect");
    Log("PostProcess::GetInputIdx");
    const int inSlot = in ? PinIndex(in->inputs, inName) : -1;
    Log("PostProcess::GetOutputIdx");
    const int outSlot = out ? PinIndex(out->outputs, outName) : -1;
    return {in, inSlot, out, outSlot};
}

// Whether the link ends in a pin of its consumer. Such an input reads one
// link, the one its node shows; a link into a pin that was not found is kept
// as it came and never wired.
static bool IntoInput(const Connect& c)
{
    return c.in && c.inSlot >= 0 && size_t(c.inSlot) < c.in->inputs.size();
}

static bool SameInput(const Connect& a, const Connect& b)
{
    return a.in == b.in && a.inSlot == b.inSlot;
}

void PostProcess::LogDropped(const Connect& c, const char* why, const LayerIndices& indices) const
{
    LOG_ERROR("graph %s: link %s %d:[%d] -> %s %d:[%d] dropped, %s", name.c_str(), c.out ? c.out->type.c_str() : "",
              indices(c.out), c.outSlot, c.in ? c.in->type.c_str() : "", indices(c.in), c.inSlot, why);
}

void PostProcess::DropLinksInto(const Connect& c, const char* why)
{
    if (!IntoInput(c)) return;
    auto into = [&c](const Connect& link) { return SameInput(link, c); };
    if (std::any_of(connects.begin(), connects.end(), into)) {
        const LayerIndices indices(layers);
        for (const Connect& link : connects)
            if (into(link)) LogDropped(link, why, indices);
    }
    connects.erase(std::remove_if(connects.begin(), connects.end(), into), connects.end());
    pending_connects.erase(std::remove_if(pending_connects.begin(), pending_connects.end(), into),
                           pending_connects.end());
}

void PostProcess::PushBackNode(ImGui::ImGuiNodesNode* node)
{
    Log("PostProcess::PushBackNode");
    if (!node) return;
    const LayerDecl* decl = Layers().Find(node->name);
    if (!decl) return;
    Layer* layer = LayerCreate(*decl);
    if (!layer) return;
    node->element = layer;
    layer->type = decl->type;
    layers.push_back(layer);
    BuildPipeLine();
}

void PostProcess::DeleteNode(ImGui::ImGuiNodesNode* node)
{
    Log("PostProcess::DeleteNode");
    if (!node || !node->element) return;
    Layer* layer = node->element;
    auto found = std::find(layers.begin(), layers.end(), layer);
    if (found == layers.end()) return;
    if (selected == layer) selected = nullptr;
    layers.erase(found);
    // Links the widget never showed (a pin that was not found, a repeat)
    // still name the layer: none may outlive it.
    auto names = [layer](const Connect& c) { return c.in == layer || c.out == layer; };
    connects.erase(std::remove_if(connects.begin(), connects.end(), names), connects.end());
    pending_connects.erase(std::remove_if(pending_connects.begin(), pending_connects.end(), names),
                           pending_connects.end());
    pending_nodes.erase(std::remove_if(pending_nodes.begin(), pending_nodes.end(),
                                       [layer](const PendingNode& p) { return p.layer == layer; }),
                        pending_nodes.end());
    BuildPipeLine();
    // A layer that hands its input on carries the textures of the one that
    // goes until it renders again, and one off the render order for good:
    // the editor previews them in this very frame.
    for (Layer* other : layers)
        for (std::vector<LayerPin>* pins : {&other->inputs, &other->outputs})
            for (LayerPin& pin : *pins)
                if (layer->Holds(pin.texture)) pin.texture = nullptr;
    // The widget forgets its node (and a view of the layer) right after
    // this call and reads nothing of the layer meanwhile.
    delete layer;
}

void PostProcess::ConnectNode(Layer* inElement, const std::string& inName, Layer* outElement,
                              const std::string& outName)
{
    Log("PostProcess::ConnectNode");
    if (!inElement || !outElement) return;
    const Connect c = CreateConnect(inElement, inName, outElement, outName);
    // The widget has let go of the input's link before; one it never showed
    // would go on feeding the input behind the new one.
    DropLinksInto(c, "the input has a new link");
    connects.push_back(c);
    BuildPipeLine();
}

void PostProcess::DisonnectNode(Layer* inElement, const std::string& inName, Layer* outElement,
                                const std::string& outName)
{
    Log("PostProcess::DisonnectNode");
    const Connect c = CreateConnect(inElement, inName, outElement, outName);
    auto found = std::find(connects.begin(), connects.end(), c);
    if (found == connects.end()) return;
    connects.erase(found);
    // The input is empty in the widget now: nothing hidden feeds it either.
    DropLinksInto(c, "its input was disconnected");
    BuildPipeLine();
}

void PostProcess::Clear()
{
    Log("PostProcess::Clear");
    nodes.ClearNodes();
    DestroyLayers();
    BuildPipeLine();
}

Layer* PostProcess::AddNode(const std::string& type, float x, float y)
{
    Log("PostProcess::AddNode");
    Layer* layer = Layers().Create(type);
    if (!layer) return nullptr;
    layer->type = type;
    layers.push_back(layer);
    pending_nodes.push_back({layer, type, x, y});
    return layer;
}

void PostProcess::AddConnect(Layer* in, Layer* out)
{
    Log("PostProcess::AddConnect");
    if (!in || !out) return;
    const Connect c{in, 0, out, 0};
    DropLinksInto(c, "the input has a new link");
    connects.push_back(c);
    pending_connects.push_back(c);
}

void PostProcess::Reset()
{
    Log("PostProcess::Reset");
    Clear();
    Layer* source = AddNode("R2T", 0, 0);
    Layer* sink = AddNode("Screen", 128, 0);
    AddConnect(sink, source);
    BuildPipeLine();
    nodes.scroll = ImVec2(400, 200);
    nodes.scale = 1.0f;
}

void PostProcess::BuildPipeLine()
{
    Log("PostProcess::BuildPipeLine");
    // Before the layers' GL objects: they meet the budget beside it.
    Charge();
    pipeline = PipelineOrder(layers, connects);
    // Layers new to the pipeline are evaluated before they draw.
    evaluated = AnimationState();
    // GL objects need the window's context; a graph read without one (a
    // check of a file) initialises on its first rebuild with one.
    if (!GLContextLive()) return;
    for (Layer* layer : pipeline) layer->Init();
    LayersReportRefused(name, layers);
}

// ---------------------------------------------------------------------------
// Render
// ---------------------------------------------------------------------------

PostProcess::AnimationState PostProcess::AnimationNow()
{
    const Inputs* inputs = EngineInputs();
    return {true, AnimationCurrentTime(), inputs ? inputs->Changes() : 0};
}

void PostProcess::CalcAnimations()
{
    evaluated = AnimationNow();
    for (Layer* layer : layers) layer->CalcAnimations();
}

void PostProcess::ReportUndrawn()
{
    undrawnUnreported = false;
    // The load's line named a graph kept as read.
    if (Kept()) return;
    if (pipeline.empty()) {
        LOG_ERROR("graph \"%s\" draws nothing: it needs a Screen or Split layer with its input linked", name.c_str());
        return;
    }
    std::set<std::pair<const Layer*, int>> linked;
    for (const Connect& c : connects)
        if (IntoInput(c)) linked.insert({c.in, c.inSlot});
    for (const Layer* layer : pipeline) {
        // A layer of an unknown type draws nothing, and its box said so.
        if (layer->Unknown()) continue;
        std::string pins;
        size_t unlinked = 0;
        for (size_t i = 0; i < layer->inputs.size(); i++) {
            // A layer that is not enabled hands its first input on.
            const bool needed = layer->enable ? layer->NeedsInput(i) : i == 0;
            if (!needed || linked.count({layer, int(i)})) continue;
            StringAppendListed(pins, "\"" + layer->inputs[i].name + "\"");
            unlinked++;
        }
        std::string why = layer->enable ? layer->Lacks() : std::string();
        if (unlinked)
            why = StringFormat(unlinked > 1 ? "inputs %s have no link" : "input %s has no link", pins.c_str()) +
                  (why.empty() ? "" : "; " + why);
        if (why.empty()) continue;
        LOG_ERROR("%s: %s: it draws nothing, nor does what reads it", layer->Place().c_str(), why.c_str());
    }
}

void PostProcess::Render()
{
    // The load's own frame runs before the host's load step.
    if (undrawnUnreported && !EngineLoading()) ReportUndrawn();
    if (pipeline.empty()) return;
    // Layers with framebuffers leave framebuffer 0 bound, with their own
    // viewport; the sink draws into the caller's framebuffer and viewport.
    // The caller gets its state back as it was. Its scissor box bounds what
    // the graph changes in its framebuffer (the clear, the sink), never the
    // layers' own passes: those would keep only the box's corner of the
    // picture. The rest of the state the passes draw with is theirs too,
    // whatever the caller left.
    GLCallerState caller(true);
    caller.SetDrawingState();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);

    for (Layer* layer : layers)
        for (LayerPin& pin : layer->inputs) pin.texture = nullptr;
    // Each input reads what its producer left there last frame; the producer
    // renders into the same texture before anyone reads it this frame.
    for (const Connect& c : connects) {
        if (!c.in || !c.out || c.inSlot < 0 || c.outSlot < 0) continue;
        if (size_t(c.inSlot) >= c.in->inputs.size() || size_t(c.outSlot) >= c.out->outputs.size()) continue;
        c.in->inputs[size_t(c.inSlot)].texture = c.out->outputs[size_t(c.outSlot)].texture;
    }

    const AnimationState now = AnimationNow();
    const bool stale = !(evaluated == now);
    evaluated = now;
    const Layer* sink = pipeline.back();
    caller.OwnPasses();
    for (Layer* layer : pipeline) {
        if (stale) layer->CalcAnimations();
        enGPUMarkerBegin(layer->name.c_str());
        if (layer->enable) {
            caller.BindCallers();
            if (layer == sink) caller.CallersPasses();
            layer->Render();
        } else if (!layer->inputs.empty() && !layer->outputs.empty()) {
            layer->outputs[0].texture = layer->inputs[0].texture;
        }
        enGPUMarkerEnd(layer->name.c_str());
    }
}

// ---------------------------------------------------------------------------
// File
// ---------------------------------------------------------------------------

// A finite number under key, else fallback.
static double FiniteNumber(const jsonxx::Object& o, const char* key, double fallback)
{
    const jsonxx::Value* member = DataMember(o, key);
    if (!member || !member->is<jsonxx::Number>()) return fallback;
    const double v = member->get<jsonxx::Number>();
    return std::isfinite(v) ? v : fallback;
}

// How far the editor's view is scrolled at most: it reaches a node at the
// limit at the largest zoom (3), with room to spare. Within it every zoom
// and every node made from the canvas menu stays a finite number.
constexpr float kViewLimit = 10 * kLayerPositionLimit;

// A coordinate of a node or of the view within limit (LayerPosition); 0 for
// one left out. One that is no number or beyond the limit reads 0, with a
// line; a layer of an unknown type keeps a value of another type as read
// (but null), so that one is no loss.
static float Coordinate(const jsonxx::Object& o, const char* key, const DataPlace& place, float limit,
                        bool keepsOtherTypes = false)
{
    const jsonxx::Value* member = DataMember(o, key);
    if (!member) return 0;
    if (!member->is<jsonxx::Number>()) {
        if (!keepsOtherTypes || member->is<jsonxx::Null>()) DataMistyped(place, key, *member, "a number", "used 0");
        return 0;
    }
    const double v = member->get<jsonxx::Number>();
    if (std::fabs(v) > double(limit)) {
        DataNoteNamed(*member);
        LOG_LOAD_DROPPED("%s: \"%s\" is %g, beyond %g either way; used 0", place.Text().c_str(), key, v, double(limit));
    }
    return LayerPosition(v, limit);
}

// A whole number from -1 up under key; -2 for anything else (missing, not a
// number, fractional, out of range), which no index or slot matches.
static int WholeIndex(const jsonxx::Object& o, const char* key)
{
    const double v = FiniteNumber(o, key, -2);
    if (v < -1 || v > 2147483647.0 || v != std::floor(v)) return -2;
    return int(v);
}

// The document holds something under key that WholeIndex cannot take.
static bool NoIndex(const jsonxx::Object& o, const char* key)
{
    return DataMember(o, key) && WholeIndex(o, key) == -2;
}

void PostProcess::Load(const jsonxx::Object& in, LayerUnknownTypes* unknown)
{
    Log("PostProcess::Load");
    const DataPlace place("graph ", name);
    window.Load(in, "", &place);

    // Read alone, the graph shows its own boxes at the end.
    LayerUnknownTypes ownUnknown;
    if (!unknown) unknown = &ownUnknown;
    // The layer made from each position of "layers", null where none was.
    std::vector<Layer*> made;
    if (const jsonxx::Array* list = DataArray(in, "layers", place, "the graph has no layers")) {
        for (size_t i = 0; i < list->size(); i++) {
            made.push_back(nullptr);
            if (!list->has<jsonxx::Object>(i)) {
                DataNoteNamed(list->values()[i]);
                LOG_LOAD_DROPPED("graph %s: layer %zu is not an object, skipped", name.c_str(), i);
                continue;
            }
            DataTake(list->values()[i]);
            const jsonxx::Object& element = list->get<jsonxx::Object>(i);
            const std::string* given = DataString(element, "type");
            const std::string type = given ? *given : "";
            // A type this build lacks is kept as read; one box per type.
            const std::string at = StringFormat("graph %s, layer %zu", name.c_str(), i);
            const LayerDecl* decl = Layers().Find(type);
            if (!decl) unknown->Add(type, at);
            Layer* layer = decl ? LayerCreate(*decl) : LayerKeepUnknown(type);
            layer->name = name + " " + layer->name;
            layer->where = at + " (" + type + ")";
            const DataPlace node(layer->where);
            layer->x = Coordinate(element, "px", node, kLayerPositionLimit, !decl);
            layer->y = Coordinate(element, "py", node, kLayerPositionLimit, !decl);
            layer->Load(element);
            layers.push_back(layer);
            pending_nodes.push_back({layer, type, layer->x, layer->y});
            made.back() = layer;
        }
    }
    auto madeAt = [&made](int index) {
        return index >= 0 && size_t(index) < made.size() ? made[size_t(index)] : nullptr;
    };

    std::vector<Connect> read;
    std::vector<size_t> readFrom;  // the position of each in "connects"
    if (const jsonxx::Array* list = DataArray(in, "connects", place, "the graph has no links")) {
        for (size_t i = 0; i < list->size(); i++) {
            if (!list->has<jsonxx::Object>(i)) {
                DataNoteNamed(list->values()[i]);
                LOG_LOAD_DROPPED("graph %s: link %zu is not an object, skipped", name.c_str(), i);
                continue;
            }
            DataTake(list->values()[i]);
            const jsonxx::Object& element = list->get<jsonxx::Object>(i);
            Layer* inLayer = madeAt(WholeIndex(element, "iL"));
            Layer* outLayer = madeAt(WholeIndex(element, "oL"));
            if (!inLayer || !outLayer) {
                DataNoteNamed(element);
                LOG_LOAD_DROPPED("graph %s: link %zu dropped, its \"%s\" is no position in \"layers\" (0..%d)",
                                 name.c_str(), i, outLayer ? "iL" : "oL", int(made.size()) - 1);
                continue;
            }
            // A slot that is no index is kept as "not found".
            const int inSlot = std::max(WholeIndex(element, "iS"), -1);
            const int outSlot = std::max(WholeIndex(element, "oS"), -1);
            // A kept layer of an unknown type grows the pins its links name.
            inLayer->PinLinked(true, inSlot);
            outLayer->PinLinked(false, outSlot);
            // A layer of a type this build lacks may have any pin: its box
            // said so. A known type's pin that is not there is named; one
            // the document gave as no index at all is saved as -1.
            const Connect link{inLayer, inSlot, outLayer, outSlot};
            const bool noInput = !inLayer->Unknown() && !IntoInput(link);
            const bool noOutput = !outLayer->Unknown() && (outSlot < 0 || size_t(outSlot) >= outLayer->outputs.size());
            const bool noIndex = NoIndex(element, "iS") || NoIndex(element, "oS");
            if (noIndex) {
                DataNoteLoadDropped();
                DataNoteNamed(element);
            }
            if (noInput || noOutput || noIndex)
                LOG_ERROR("graph %s: link %s %d:[%d] -> %s %d:[%d] names a pin its layer type does not have, kept "
                          "unwired (link %zu of \"connects\")",
                          name.c_str(), outLayer->type.c_str(), WholeIndex(element, "oL"), outSlot,
                          inLayer->type.c_str(), WholeIndex(element, "iL"), inSlot, i);
            read.push_back(link);
            readFrom.push_back(i);
        }
    }
    // A file may list two links into one input (an editor that replaced a
    // link without a trace wrote them): the last one stays, as a replacement
    // leaves it.
    std::vector<bool> superseded(read.size(), false);
    std::set<std::pair<const Layer*, int>> fed;
    for (size_t i = read.size(); i-- > 0;)
        if (IntoInput(read[i])) superseded[i] = !fed.insert({read[i].in, read[i].inSlot}).second;
    const LayerIndices indices(layers);
    for (size_t i = 0; i < read.size(); i++) {
        if (superseded[i]) {
            DataNoteLoadDropped();
            DataNoteNamed(in.get<jsonxx::Array>("connects").values()[readFrom[i]]);
            LogDropped(
                read[i],
                StringFormat("a later link feeds the same input (link %zu of \"connects\")", readFrom[i]).c_str(),
                indices);
            continue;
        }
        connects.push_back(read[i]);
        pending_connects.push_back(read[i]);
    }

    nodes.scroll = ImVec2(Coordinate(in, "scrollx", place, kViewLimit), Coordinate(in, "scrolly", place, kViewLimit));
    // The zoom divides and steps the grid: only the widget's own range.
    // One beyond a float is no zoom either.
    double scale = 1;
    if (DataRead(in, "scale", place, scale) && !(scale >= 0.3 && scale <= 3)) {
        DataNoteNamed(*DataMember(in, "scale"));
        const double used = scale > 0 && scale <= double(FLT_MAX) ? std::clamp(scale, 0.3, 3.0) : 1.0;
        LOG_LOAD_DROPPED("graph %s: \"scale\" is %g, outside 0.3..3; used %g", name.c_str(), scale, used);
        scale = used;
    }
    nodes.scale = float(scale);

    const int chosen = WholeIndex(in, "select");
    const jsonxx::Value* select = DataMember(in, "select");
    if (Layer* layer = madeAt(chosen)) {
        selected = layer;
    } else if (select && chosen != -1) {
        DataNoteNamed(*select);
        LOG_LOAD_DROPPED("graph %s: \"select\" is %s, no position in \"layers\" (0..%d); none selected", name.c_str(),
                         DataKind(*select).c_str(), int(made.size()) - 1);
    }
    // A layer skipped moves those after it up by one: links and a selection
    // that name them by position are saved with their new positions.
    if (layers.size() < made.size()) {
        std::vector<size_t> moved;
        for (size_t i = 0; i < read.size(); i++) {
            if (superseded[i]) continue;
            const jsonxx::Object& element = in.get<jsonxx::Array>("connects").get<jsonxx::Object>(readFrom[i]);
            if (indices(read[i].in) == WholeIndex(element, "iL") && indices(read[i].out) == WholeIndex(element, "oL"))
                continue;
            DataNoteNamed(element);
            moved.push_back(readFrom[i]);
        }
        const bool reselected = selected && IndexOf(layers, selected) != chosen;
        if (reselected) DataNoteNamed(*select);
        if (!moved.empty() || reselected)
            LOG_LOAD_DROPPED("graph %s: %s%s%s name layers after a skipped one by position; a save writes their new "
                             "positions",
                             name.c_str(),
                             moved.empty()
                                 ? ""
                                 : StringFormat("entries %s of \"connects\"", StringIndexRanges(moved).c_str()).c_str(),
                             !moved.empty() && reselected ? " and " : "", reselected ? "\"select\"" : "");
    }
    BuildPipeLine();
    ownUnknown.Report();
    undrawnUnreported = true;
}

void PostProcess::Save(jsonxx::Object& out)
{
    Log("PostProcess::Save");
    if (Kept()) {
        jsonxx::Object read;
        read.parse(kept);
        for (const auto& member : read.members())
            if (member.first != "name") out.set(member.first, member.second);
        return;
    }
    window.Save(out, "");
    jsonxx::Array list;
    for (Layer* layer : layers) {
        jsonxx::Object element;
        layer->Save(element);
        layer->SavePosition(element);
        list << std::move(element);
    }
    out << "layers" << std::move(list);
    // The indices without a trace line each: a large graph's save would
    // flood the log.
    const LayerIndices indices(layers);
    jsonxx::Array links;
    for (const Connect& c : connects) {
        jsonxx::Object link;
        link << "iL" << indices(c.in);
        link << "iS" << c.inSlot;
        link << "oL" << indices(c.out);
        link << "oS" << c.outSlot;
        links << std::move(link);
    }
    out << "connects" << std::move(links);
    out << "scrollx" << LayerPosition(nodes.scroll.x, kViewLimit);
    out << "scrolly" << LayerPosition(nodes.scroll.y, kViewLimit);
    out << "scale" << nodes.scale;
    out << "select" << IndexOf(layers, selected);
}

bool PostProcess::ReadGraphFile(const std::string& path, jsonxx::Object& graph) const
{
    File* file = enFileLoad(path.c_str(), true);
    if (!file) return false;
    const std::string text(enFileData(file), enFileSize(file));
    enFileClose(&file);
    jsonxx::Object read;
    jsonxx::DocumentRead document;
    std::string why;
    if (text.empty()) why = "empty";
    else if (!read.parse_document(text, document)) why = jsonxx::describe(document.error, document.place);
    // Any object parses: a project document read here would empty the graph.
    else if (!read.has<jsonxx::Array>("layers"))
        why = read.has<jsonxx::Object>("PostProcesses") ? "a project document, not a graph: no \"layers\" array"
                                                        : "no \"layers\" array";
    if (why.empty()) {
        // The graph goes when the file's comes: only what it needs beyond it
        // must fit.
        const uint64_t needed = PostProcessBytes(read, name), held = Bytes();
        const MemoryOver over = MemoryCheckNow(needed > held ? needed - held : 0);
        if (over != MemoryOver::NONE) {
            LOG_ERROR("graph %s: %s holds a graph of %s, %s: nothing imported", name.c_str(), path.c_str(),
                      MemoryAmount(needed).c_str(), MemoryOverTextNow(over).c_str());
            return false;
        }
        DataReportDuplicates(document, "graph " + name + " (" + path + ")");
        graph = std::move(read);
        return true;
    }
    LOG_ERROR("graph %s: %s is not a graph file (%s), nothing imported", name.c_str(), path.c_str(), why.c_str());
    return false;
}

bool PostProcess::Import(const std::string& path)
{
    jsonxx::Object graph;
    if (!ReadGraphFile(path, graph)) return false;
    Clear();
    Load(graph);
    return true;
}

bool PostProcess::Export(const std::string& path)
{
    const std::string file = StringEnsureExtension(path, "json");
    jsonxx::Object graph;
    Save(graph);
    if (!PlatformWriteFile(file, graph.json())) {
        LOG_ERROR("graph %s: %s could not be written: %s", name.c_str(), file.c_str(), strerror(errno));
        return false;
    }
    return true;
}

void PostProcess::ClearConnections()
{
    connects.clear();
    pending_connects.clear();
    for (ImGui::ImGuiNodesNode* node : nodes.nodes) {
        for (ImGui::ImGuiNodesInput* input : node->inputs) {
            input->source = nullptr;
            input->target = nullptr;
        }
        for (ImGui::ImGuiNodesOutput* output : node->outputs) output->connections = 0;
    }
    BuildPipeLine();
}

void PostProcess::ApplyPending()
{
    for (const PendingNode& pending : pending_nodes) {
        // A layer of an unknown type has no entry in the node menu.
        const ImGui::ImGuiNodesNodeDesc desc = ImGui::NodesDescFromLayer(*pending.layer);
        ImGui::ImGuiNodesNode* node = nodes.CreateNodeFromDesc(desc, ImVec2(pending.x, pending.y));
        node->element = pending.layer;
        nodes.nodes.push_back(node);
    }
    pending_nodes.clear();
    if (pending_connects.empty()) return;
    // The widget node holding each layer, the first where two would.
    std::unordered_map<const Layer*, ImGui::ImGuiNodesNode*> nodeOf;
    nodeOf.reserve(size_t(nodes.nodes.size()));
    for (ImGui::ImGuiNodesNode* node : nodes.nodes) nodeOf.emplace(node->element, node);
    for (const Connect& c : pending_connects) {
        auto in = nodeOf.find(c.in), out = nodeOf.find(c.out);
        ImGui::ImGuiNodesNode* inNode = in == nodeOf.end() ? nullptr : in->second;
        ImGui::ImGuiNodesNode* outNode = out == nodeOf.end() ? nullptr : out->second;
        if (!inNode || !outNode || c.inSlot < 0 || c.outSlot < 0) continue;
        if (c.inSlot >= inNode->inputs.Size || c.outSlot >= outNode->outputs.Size) continue;
        nodes.Connect(inNode, inNode->inputs[c.inSlot], outNode->outputs[c.outSlot]);
    }
    pending_connects.clear();
}

// ---------------------------------------------------------------------------
// Editor
// ---------------------------------------------------------------------------

namespace {

const char* const kChessBoardVertex = "#version 120\n"
                                      "varying vec2 tc;\n"
                                      "void main() { tc = 0.5 * (1.0 + gl_Vertex.xy); gl_Position = gl_Vertex; }\n";
const char* const kChessBoardFragment = "#version 120\n"
                                        "varying vec2 tc;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    vec2 cell = floor(tc * vec2(16.0, 9.0) * 4.0);\n"
                                        "    float odd = mod(cell.x + cell.y, 2.0);\n"
                                        "    gl_FragColor = mix(vec4(1.0), vec4(0.75, 0.75, 0.75, 1.0), odd);\n"
                                        "}\n";

// What every graph editor shares for the life of the window's context: the
// two preview framebuffers and the checkerboard. Made on first use; a new
// context starts again (the names of the old one mean nothing there).
struct PreviewObjects {
    unsigned int context = 0;
    FBO* previews[2] = {nullptr, nullptr};
    bool previewFailed[2] = {false, false};
    Program* chessBoard = nullptr;
    bool chessBoardTried = false;
};

PreviewObjects& Previews()
{
    // Never destroyed: GL objects cannot be released after the context.
    static PreviewObjects* objects = new PreviewObjects;
    if (objects->context != GLContextGeneration()) {
        *objects = PreviewObjects();
        objects->context = GLContextGeneration();
    }
    return *objects;
}

void ChessBoardRender()
{
    PreviewObjects& objects = Previews();
    if (!objects.chessBoardTried) {
        objects.chessBoardTried = true;
        auto program = std::make_unique<Program>();
        program->textOnly = true;
        program->vertex = kChessBoardVertex;
        program->fragment = kChessBoardFragment;
        if (program->Load()) objects.chessBoard = program.release();
        else LOG_BOX_ONCE("ChessBoard glsl load error");
    }
    if (!objects.chessBoard) return;
    glUseProgram(objects.chessBoard->program);
    Layer::DrawQuad();
    glUseProgram(0);
}

// A file dialog's answer as a string; empty for a cancel.
std::string DialogPath(const char* title, bool open)
{
    char* chosen = PlatformFileDialog(title, {"Graph", "*.json"}, open);
    std::string path = chosen ? chosen : "";
    free(chosen);
    return path;
}

}  // namespace

void PostProcess::Preview(const char* label, Layer* layer, int slot)
{
    if (!layer || layer->outputs.empty() || !layer->outputs[0].texture) return;
    ImGui::Text("%s - %s", label, layer->type.c_str());
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = width / (16.0f / 9.0f);
    PreviewObjects& objects = Previews();
    FBO*& preview = objects.previews[slot];
    if (!preview && !objects.previewFailed[slot]) {
        // Made once at the first size; a window too small for a picture
        // waits until it has room.
        if (width < 1 || height < 1) return;
        auto made = std::make_unique<FBO>();
        const std::string owner = StringFormat("graph %s, the %s preview", name.c_str(), label);
        if (made->Create(int(width), int(height), false, 0, false, nullptr, owner)) preview = made.release();
        else objects.previewFailed[slot] = true;
    }
    if (!preview) return;
    // The framebuffer's bind moves the viewport; the next frame's graph must
    // find the window's.
    glPushAttrib(GL_VIEWPORT_BIT);
    preview->Bind();
    ChessBoardRender();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    layer->outputs[0].texture->Draw();
    glDisable(GL_BLEND);
    preview->UnBind();
    glPopAttrib();
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(preview->color.id)),
                 ImVec2(float(preview->width), float(preview->height)), ImVec2(0, 1), ImVec2(1, 0));
}

void PostProcess::DebugLists()
{
    ImGui::Columns(2, "##debug", true);
    for (size_t i = 0; i < layers.size(); i++) {
        ImGui::TextColored(ImVec4(1, 0, 0, 1), "%d", int(i));
        ImGui::NextColumn();
        ImGui::TextColored(ImVec4(1, 0, 0, 1), "%s", layers[i]->type.c_str());
        ImGui::NextColumn();
    }
    ImGui::Separator();
    for (const Connect& c : connects) {
        ImGui::TextColored(ImVec4(0, 1, 0, 1), "%p:[%d]", static_cast<void*>(c.out), c.outSlot);
        ImGui::NextColumn();
        ImGui::TextColored(ImVec4(0, 1, 0, 1), "%p:[%d]", static_cast<void*>(c.in), c.inSlot);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    for (size_t i = 0; i < pipeline.size(); i++) {
        ImGui::TextColored(ImVec4(0, 0, 1, 1), "%d", int(i));
        ImGui::NextColumn();
        ImGui::TextColored(ImVec4(0, 0, 1, 1), "%s", pipeline[i]->type.c_str());
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
}

// The selected layer's parameters in the parameter editor.
void PostProcess::ParameterTable()
{
    if (!selected) return;
    selected->GUIParameters(true);
    selected->Update();
}

// "1 layer", "3 layers".
static std::string Counted(size_t count, const char* thing)
{
    return StringFormat("%zu %s%s", count, thing, count == 1 ? "" : "s");
}

void PostProcess::AskFirst(const std::string& verb, bool takes, const std::string& question, const std::string& details)
{
    if (takes) confirmation.Ask(name, question, details, verb);
    else ApplyEdit(verb);
}

void PostProcess::ApplyEdit(const std::string& verb)
{
    if (verb == "Import") {
        Clear();
        Load(importing);
        importing = jsonxx::Object();
    } else if (verb == "Reset") {
        Reset();
    } else if (verb == "Clear") {
        Clear();
    } else if (verb == "Clear connections") {
        ClearConnections();
    }
}

void PostProcess::GUI(const std::string& title)
{
    ApplyPending();
    nodes.debug = gPostProcessDebug;
    if (!window.open) return;
    if (Kept()) {
        // Nothing to edit: an edit would be lost with the save of the text.
        if (window.Begin(("PostProcess - " + title).c_str(), 0))
            ImGui::TextWrapped("Not loaded: the graph was over the %s when the document was read. It is kept as read "
                               "and saved back unchanged; load the document again with more memory to edit it.",
                               keptOver == MemoryOver::ADDRESS_SPACE ? "address-space limit" : "memory budget");
        window.End();
        return;
    }
    if (window.Begin(("PostProcess - " + title).c_str(), ImGuiWindowFlags_MenuBar)) {
        if (ImGui::BeginMenuBar()) {
            if (ImGui::BeginMenu("File")) {
                if (ImGui::MenuItem("Import")) {
                    const std::string path = DialogPath("Import", true);
                    if (!path.empty() && ReadGraphFile(path, importing))
                        AskFirst("Import", !layers.empty(), "Replace graph \"" + name + "\" with " + path + "?",
                                 "Its " + Counted(layers.size(), "layer") + " and " + Counted(connects.size(), "link") +
                                     " go; the file holds " +
                                     Counted(importing.get<jsonxx::Array>("layers").size(), "layer") + ".");
                }
                if (ImGui::MenuItem("Export")) {
                    const std::string path = DialogPath("Export", false);
                    if (!path.empty()) Export(path);
                }
                ImGui::EndMenu();
            }
            if (ImGui::BeginMenu("Edit")) {
                if (ImGui::MenuItem("Scale reset")) nodes.scale = 1.0f;
                const std::string all =
                    "Its " + Counted(layers.size(), "layer") + " and " + Counted(connects.size(), "link") + " go.";
                if (ImGui::MenuItem("Reset"))
                    AskFirst("Reset", !layers.empty(), "Reset graph \"" + name + "\" to render target 0 on the screen?",
                             all);
                if (ImGui::MenuItem("Clear")) AskFirst("Clear", !layers.empty(), "Clear graph \"" + name + "\"?", all);
                if (ImGui::MenuItem("Clear connections"))
                    AskFirst("Clear connections", !connects.empty(), "Clear the connections of graph \"" + name + "\"?",
                             "Its " + Counted(connects.size(), "link") + " go; its " + Counted(layers.size(), "layer") +
                                 " stay.");
                if (ImGui::MenuItem("Debug", nullptr, gPostProcessDebug)) gPostProcessDebug = !gPostProcessDebug;
                ImGui::EndMenu();
            }
            ImGui::EndMenuBar();
        }
        if (confirmation.Confirmed()) ApplyEdit(confirmation.action);
        // The menus may have replaced the graph: its new nodes come now.
        ApplyPending();

        const ImVec2 content = ImGui::GetContentRegionAvail();
        const ImVec2 canvas(content.x * 0.75f, content.y * 0.75f);
        const int fixed = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoMove;
        ImGui::BeginChild("##nodes", canvas, true, fixed);
        nodes.Update(this);
        nodes.Render();
        nodes.ProcessContextMenu(this);
        if (ImGui::IsMouseDoubleClicked(0) && nodes.element_node && nodes.element_node->element)
            selected = nodes.element_node->element;
        ImGui::EndChild();

        ImGui::SameLine();
        ImGui::BeginChild("##preview", ImVec2(content.x * 0.25f, canvas.y), true);
        if (gPostProcessDebug) {
            DebugLists();
        } else {
            Preview("Select", selected, 0);
            Preview("View", nodes.view_element, 1);
        }
        ImGui::EndChild();

        ImGui::BeginChild("##parameters", ImVec2(0, 0), true);
        ParameterTable();
        ImGui::EndChild();
    }
    window.End();
}
