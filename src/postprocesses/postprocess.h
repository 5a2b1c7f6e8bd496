// One post-processing graph: its layers, the links between their pins, the
// render order derived from them, the graph file and the graph's editor.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "budget/budget.h"
#include "data/data.h"
#include "jsonxx.h"
#include "nodes/nodes.h"

class Layer;
class LayerIndices;
class LayerUnknownTypes;

// One link: input slot inSlot of layer in reads output slot outSlot of layer
// out. A slot of -1 names a pin that was not found; such a link is kept (and
// saved) but never carries a texture.
struct Connect {
    Layer* in = nullptr;
    int inSlot = -1;
    Layer* out = nullptr;
    int outSlot = -1;
    bool operator==(const Connect& other) const
    {
        return in == other.in && inSlot == other.inSlot && out == other.out && outSlot == other.outSlot;
    }
};

// A layer made without the editor (a load, AddNode) that has no node yet.
struct PendingNode {
    Layer* layer;
    std::string type;
    float x;
    float y;
};

// The render order of a graph: the layers upstream of the sink (the first
// "Screen" or "Split" in layers), each after every layer it reads, the sink
// last. Empty without a sink or when nothing feeds it. Each layer appears
// once and the walk ends whatever the links are, cycles included. Time linear
// in the layers and links, but for a cycle upstream of the sink: then each
// level of the walk costs its links, and it walks as many levels as the
// graph has layers unless they repeat sooner.
std::vector<Layer*> PipelineOrder(const std::vector<Layer*>& layers, const std::vector<Connect>& connects);

// What the graph object of a document would hold in the process's memory
// once loaded under name, as the memory budget counts a graph
// (PostProcess::Bytes): counted from its lists, in time linear in them.
uint64_t PostProcessBytes(const jsonxx::Object& graph, const std::string& name);

class PostProcess : public ImGui::ImGuiNodes::CallBack {
public:
    explicit PostProcess(const std::string& name);
    ~PostProcess() override;
    PostProcess(const PostProcess&) = delete;
    PostProcess& operator=(const PostProcess&) = delete;

    // The editor widget's side.
    void PushBackNode(ImGui::ImGuiNodesNode* node) override;
    // Removes the layer with every link that names it, then destroys it.
    void DeleteNode(ImGui::ImGuiNodesNode* node) override;
    void ConnectNode(Layer* inElement, const std::string& inName, Layer* outElement,
                     const std::string& outName) override;
    void DisonnectNode(Layer* inElement, const std::string& inName, Layer* outElement,
                       const std::string& outName) override;

    // Index in layers; -1 for null or a layer of another graph.
    int GetLayerIdx(const Layer* layer) const;
    // The producers feeding layer, one per link, in link order.
    std::vector<Layer*> GetLayerOutputs(const Layer* layer) const;
    Connect CreateConnect(Layer* in, const std::string& inName, Layer* out, const std::string& outName) const;

    // Destroys every layer and link; the view stays.
    void Clear();
    // A new layer of a registered type with a node to come at (x, y); null
    // for a type that is not registered.
    Layer* AddNode(const std::string& type, float x, float y);
    // Input 0 of in reads output 0 of out. Null layers are refused.
    void AddConnect(Layer* in, Layer* out);
    // The default graph: render target 0 on the screen.
    void Reset();
    // The render order again, and Init on each of its layers (with a GL
    // context; without one the layers initialise on a later rebuild).
    void BuildPipeLine();
    // Every layer's values at the current time, in layer order: the frame's
    // step before the host draws.
    void CalcAnimations();
    // One frame into the framebuffer bound by the caller.
    void Render();

    // The graph object. Load adds to what the graph holds. Layers of types
    // the registry lacks go into unknown when given (the caller shows the
    // boxes of a whole document), else Load shows them.
    void Load(const jsonxx::Object& o, LayerUnknownTypes* unknown = nullptr);
    void Save(jsonxx::Object& o);
    // In place of Load when the graph object does not fit the memory budget
    // (over): the graph holds its text alone, draws nothing (the caller's
    // line names it), shows why in its editor instead of the canvas, and
    // saves the object back as read.
    void Keep(const jsonxx::Object& o, MemoryOver over);
    bool Kept() const { return keptOver != MemoryOver::NONE; }
    // What it holds in the process's memory, as the memory budget counts it
    // (MemoryUse::GRAPHS): the graph, its layers with their records and
    // pins, its links and the editor's nodes, or the text it keeps, and what
    // its save takes. Charged when it is made, rebuilt or kept.
    uint64_t Bytes() const;
    // The editor for one frame (the graph selected in the collection).
    void GUI(const std::string& title);

    // The editor's commands. Import replaces the graph only with a file that
    // reads, parses and holds a graph ("layers" an array); Export writes the
    // whole file or nothing. Both log a failure and return false.
    bool Import(const std::string& path);
    bool Export(const std::string& path);
    void ClearConnections();
    // Import's reading and checking, which changes nothing: false, with a
    // line naming the file and why, when it holds no graph or one that does
    // not fit the memory budget in place of this one.
    bool ReadGraphFile(const std::string& path, jsonxx::Object& graph) const;
    // The menus' Import, Reset, Clear and Clear connections ask here first
    // when the graph has anything they would take.
    GUIConfirmation confirmation;
    // Nodes and links for what Load, AddNode and AddConnect made.
    void ApplyPending();

    std::string name;
    GUIWindow window{false};
    std::vector<Layer*> layers;  // owned
    std::vector<Connect> connects;
    ImGui::ImGuiNodes nodes;
    std::vector<Layer*> pipeline;
    Layer* selected = nullptr;
    int id;
    std::vector<PendingNode> pending_nodes;
    std::vector<Connect> pending_connects;

private:
    // What the layers' values follow besides their records. Render evaluates
    // its layers again only when this moved since they were evaluated (the
    // host handed values in or the time went on), so a graph drawn in a
    // frame is evaluated once unless its values would differ.
    struct AnimationState {
        bool valid = false;
        int time = 0;
        uint64_t inputs = 0;
        bool operator==(const AnimationState& other) const
        {
            return valid && other.valid && time == other.time && inputs == other.inputs;
        }
    };
    static AnimationState AnimationNow();
    AnimationState evaluated;
    // Set by a load: its first frame (after the load's own, before which the
    // host hands its textures over) names what keeps layers from drawing.
    bool undrawnUnreported = false;
    // What the budget counts of the graph: what it holds, and its save's.
    // The layers' part was last counted with so many layers.
    MemoryCharge charge;
    std::pair<size_t, uint64_t> chargedLayers;
    uint64_t LayersHeld() const;
    uint64_t Held(uint64_t layerBytes) const;
    void Charge();
    // Keep's text of the graph object and why it was not loaded.
    std::string kept;
    MemoryOver keptOver = MemoryOver::NONE;

    // A line for a graph without a render order (no sink, or a sink with no
    // link into it); else one for each layer of the order that draws nothing,
    // and so neither does what reads it, for want of a link into an input it
    // reads or of what the host did not hand over.
    void ReportUndrawn();

    void Log(const char* operation) const;
    // An error line naming a link that goes, and why.
    void LogDropped(const Connect& c, const char* why, const LayerIndices& indices) const;
    // Removes every link into the input c feeds, each with a line; nothing
    // for a slot that names no input.
    void DropLinksInto(const Connect& c, const char* why);
    void DestroyLayers();
    // A whole-graph edit from the menus: at once when the graph holds
    // nothing it takes, else after the question's answer.
    void AskFirst(const std::string& verb, bool takes, const std::string& question, const std::string& details);
    void ApplyEdit(const std::string& verb);
    // The file an asked Import read, kept until the answer.
    jsonxx::Object importing;
    void Preview(const char* label, Layer* layer, int slot);
    void DebugLists();
    void ParameterTable();
};

// The process-wide switch of the editors' debug lists.
extern bool gPostProcessDebug;
