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
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <imgui.h>
#include <memory>
#include <set>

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

// Each layer once, where it last occurs: the walk below moves a layer to the
// end of the order each time it meets it, so only the last meeting counts,
// and a level without repeats cannot grow from one level to the next.
static std::vector<Layer*> LastOccurrences(const std::vector<Layer*>& level)
{
    std::vector<Layer*> kept;
    for (size_t i = 0; i < level.size(); i++)
        if (std::find(level.begin() + long(i) + 1, level.end(), level[i]) == level.end()) kept.push_back(level[i]);
    return kept;
}

std::vector<Layer*> PipelineOrder(const std::vector<Layer*>& layers, const std::vector<Connect>& connects)
{
    auto sink = std::find_if(layers.begin(), layers.end(), [](const Layer* l) { return l && IsSink(l); });
    if (sink == layers.end()) return {};
    std::vector<Layer*> level;
    AppendProducers(connects, *sink, level);
    if (level.empty()) return {};

    std::vector<Layer*> order = {*sink};
    // An acyclic graph is walked in fewer levels than it has layers; a cycle
    // would walk for ever.
    for (size_t depth = 0; !level.empty() && depth <= layers.size(); depth++) {
        std::vector<Layer*> next;
        for (Layer* layer : LastOccurrences(level)) {
            // Only a link out of the sink leads back to it; it stays last.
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

// ---------------------------------------------------------------------------
// Graph
// ---------------------------------------------------------------------------

PostProcess::PostProcess(const std::string& name) : name(name), id(++gPostProcessCount)
{
    for (const auto& entry : Layers().Types()) nodes.nodes_desc.push_back(ImGui::NodesDescFromLayer(*entry.second));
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

void PostProcess::LogDropped(const Connect& c, const char* why) const
{
    LOG_ERROR("graph %s: link %s %d:[%d] -> %s %d:[%d] dropped, %s", name.c_str(), c.out ? c.out->type.c_str() : "",
              IndexOf(layers, c.out), c.outSlot, c.in ? c.in->type.c_str() : "", IndexOf(layers, c.in), c.inSlot, why);
}

void PostProcess::DropLinksInto(const Connect& c, const char* why)
{
    if (!IntoInput(c)) return;
    auto into = [&c](const Connect& link) { return SameInput(link, c); };
    for (const Connect& link : connects)
        if (into(link)) LogDropped(link, why);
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
    // picture.
    const GLCallerState caller(true);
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
    if (!o.has<jsonxx::Number>(key)) return fallback;
    const double v = o.get<jsonxx::Number>(key);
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
    if (std::fabs(v) > double(limit))
        LOG_LOAD_DROPPED("%s: \"%s\" is %g, beyond %g either way; used 0", place.Text().c_str(), key, v, double(limit));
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
                LOG_LOAD_DROPPED("graph %s: layer %zu is not an object, skipped", name.c_str(), i);
                continue;
            }
            const jsonxx::Object& element = list->get<jsonxx::Object>(i);
            const std::string type = element.has<jsonxx::String>("type") ? element.get<jsonxx::String>("type") : "";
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
    if (const jsonxx::Array* list = DataArray(in, "connects", place, "the graph has no links")) {
        for (size_t i = 0; i < list->size(); i++) {
            if (!list->has<jsonxx::Object>(i)) {
                LOG_LOAD_DROPPED("graph %s: link %zu is not an object, skipped", name.c_str(), i);
                continue;
            }
            const jsonxx::Object& element = list->get<jsonxx::Object>(i);
            Layer* inLayer = madeAt(WholeIndex(element, "iL"));
            Layer* outLayer = madeAt(WholeIndex(element, "oL"));
            if (!inLayer || !outLayer) {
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
            if (NoIndex(element, "iS") || NoIndex(element, "oS")) DataNoteLoadDropped();
            if (noInput || noOutput || NoIndex(element, "iS") || NoIndex(element, "oS"))
                LOG_ERROR("graph %s: link %s %d:[%d] -> %s %d:[%d] names a pin its layer type does not have, kept "
                          "unwired",
                          name.c_str(), outLayer->type.c_str(), WholeIndex(element, "oL"), outSlot,
                          inLayer->type.c_str(), WholeIndex(element, "iL"), inSlot);
            read.push_back(link);
        }
    }
    // A file may list two links into one input (an editor that replaced a
    // link without a trace wrote them): the last one stays, as a replacement
    // leaves it.
    std::vector<bool> superseded(read.size(), false);
    std::set<std::pair<const Layer*, int>> fed;
    for (size_t i = read.size(); i-- > 0;)
        if (IntoInput(read[i])) superseded[i] = !fed.insert({read[i].in, read[i].inSlot}).second;
    for (size_t i = 0; i < read.size(); i++) {
        if (superseded[i]) {
            DataNoteLoadDropped();
            LogDropped(read[i], "a later link feeds the same input");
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
        const double used = scale > 0 && scale <= double(FLT_MAX) ? std::clamp(scale, 0.3, 3.0) : 1.0;
        LOG_LOAD_DROPPED("graph %s: \"scale\" is %g, outside 0.3..3; used %g", name.c_str(), scale, used);
        scale = used;
    }
    nodes.scale = float(scale);

    const int chosen = WholeIndex(in, "select");
    if (Layer* layer = madeAt(chosen)) selected = layer;
    else if (DataMember(in, "select") && chosen != -1)
        LOG_LOAD_DROPPED("graph %s: \"select\" is %s, no position in \"layers\" (0..%d); none selected", name.c_str(),
                         DataKind(*DataMember(in, "select")).c_str(), int(made.size()) - 1);
    BuildPipeLine();
    ownUnknown.Report();
    undrawnUnreported = true;
}

void PostProcess::Save(jsonxx::Object& out)
{
    Log("PostProcess::Save");
    window.Save(out, "");
    jsonxx::Array list;
    for (Layer* layer : layers) {
        jsonxx::Object element;
        layer->Save(element);
        layer->SavePosition(element);
        list << element;
    }
    out << "layers" << list;
    // The indices without a trace line each: a large graph's save would
    // flood the log.
    jsonxx::Array links;
    for (const Connect& c : connects) {
        jsonxx::Object link;
        link << "iL" << IndexOf(layers, c.in);
        link << "iS" << c.inSlot;
        link << "oL" << IndexOf(layers, c.out);
        link << "oS" << c.outSlot;
        links << link;
    }
    out << "connects" << links;
    out << "scrollx" << LayerPosition(nodes.scroll.x, kViewLimit);
    out << "scrolly" << LayerPosition(nodes.scroll.y, kViewLimit);
    out << "scale" << nodes.scale;
    out << "select" << IndexOf(layers, selected);
}

bool PostProcess::Import(const std::string& path)
{
    File* file = enFileLoad(path.c_str(), true);
    if (!file) return false;
    const std::string text(enFileData(file), enFileSize(file));
    enFileClose(&file);
    jsonxx::Object graph;
    jsonxx::ParseError error = jsonxx::ParseError::None;
    jsonxx::ParsePlace place;
    if (text.empty() || !graph.parse(text, error, place)) {
        LOG_ERROR("graph %s: %s is not a graph file (%s), nothing imported", name.c_str(), path.c_str(),
                  text.empty() ? "empty" : jsonxx::describe(error, place).c_str());
        return false;
    }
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
        LOG_ERROR("graph %s: %s could not be written", name.c_str(), file.c_str());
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

// The widget node holding layer, null when none does.
static ImGui::ImGuiNodesNode* NodeOf(ImGui::ImGuiNodes& nodes, const Layer* layer)
{
    for (ImGui::ImGuiNodesNode* node : nodes.nodes)
        if (node->element == layer) return node;
    return nullptr;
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
    for (const Connect& c : pending_connects) {
        ImGui::ImGuiNodesNode* inNode = NodeOf(nodes, c.in);
        ImGui::ImGuiNodesNode* outNode = NodeOf(nodes, c.out);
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
        if (made->Create(int(width), int(height), false, 0, false)) preview = made.release();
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

void PostProcess::GUI(const std::string& title)
{
    ApplyPending();
    nodes.debug = gPostProcessDebug;
    if (!window.open) return;
    if (window.Begin(("PostProcess - " + title).c_str(), ImGuiWindowFlags_MenuBar)) {
        if (ImGui::BeginMenuBar()) {
            if (ImGui::BeginMenu("File")) {
                if (ImGui::MenuItem("Import")) {
                    const std::string path = DialogPath("Import", true);
                    if (!path.empty()) Import(path);
                }
                if (ImGui::MenuItem("Export")) {
                    const std::string path = DialogPath("Export", false);
                    if (!path.empty()) Export(path);
                }
                ImGui::EndMenu();
            }
            if (ImGui::BeginMenu("Edit")) {
                if (ImGui::MenuItem("Scale reset")) nodes.scale = 1.0f;
                if (ImGui::MenuItem("Reset")) Reset();
                if (ImGui::MenuItem("Clear")) Clear();
                if (ImGui::MenuItem("Clear connections")) ClearConnections();
                if (ImGui::MenuItem("Debug", nullptr, gPostProcessDebug)) gPostProcessDebug = !gPostProcessDebug;
                ImGui::EndMenu();
            }
            ImGui::EndMenuBar();
        }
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
