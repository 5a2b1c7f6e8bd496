// The node-graph canvas: nodes with input pins on the left and output pins on
// the right, links from outputs to inputs, a grid, scrolling and zoom. Each
// node carries the owner's layer; the owner hears of every change through
// ImGuiNodes::CallBack.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

class Layer;
struct LayerDecl;

namespace ImGui {

// Fixed-size descriptors, filled by the owner.
struct ImGuiNodesPinDesc {
    char name[32];
    ImU32 type;  // 0 ends the list, 1 hidden, 2 fits every type, others fit only themselves
};

struct ImGuiNodesNodeDesc {
    char name[32];
    char category[32];
    ImU32 type;
    ImGuiNodesPinDesc inputs[16];
    ImGuiNodesPinDesc outputs[16];
};

enum ImGuiNodesState {
    ImGuiNodesState_Default = 0,
    ImGuiNodesState_HoveringNode,
    ImGuiNodesState_HoveringInput,
    ImGuiNodesState_HoveringOutput,
    ImGuiNodesState_Draging,
    ImGuiNodesState_DragingInput,
    ImGuiNodesState_DragingOutput,
};

// Pin state bits.
enum {
    ImGuiNodesPinState_Hovered = 2,
    ImGuiNodesPinState_Connectable = 4,
    ImGuiNodesPinState_Marked = 8,
};

// Node state bits.
enum {
    ImGuiNodesNodeState_Visible = 1,
    ImGuiNodesNodeState_Hovered = 2,
    ImGuiNodesNodeState_Connectable = 4,
    ImGuiNodesNodeState_Selected = 8,
    ImGuiNodesNodeState_Collapsed = 16,
};

struct ImGuiNodesNode;
struct ImGuiNodesOutput;

// A pin's name is its own copy: a node never reads a descriptor again.
struct ImGuiNodesPin {
    ImGuiNodesPin(const char* pin_name, int pin_type);
    void Translate(ImVec2 delta);
    // Hit box, circle and name; linked pins are drawn filled.
    void Render(ImDrawList* draw_list, ImVec2 offset, float scale, bool linked) const;

    ImVec2 pos;
    ImRect area_pin;
    ImRect area_name;
    int type;
    int state = 0;
    const char* name;

private:
    char name_storage[32];
};

struct ImGuiNodesInput : ImGuiNodesPin {
    ImGuiNodesInput(const char* pin_name, int pin_type);
    // Non-null means linked; any node, not necessarily the pin's own.
    ImGuiNodesNode* target = nullptr;
    ImGuiNodesOutput* source = nullptr;
};

struct ImGuiNodesOutput : ImGuiNodesPin {
    ImGuiNodesOutput(const char* pin_name, int pin_type);
    int connections = 0;
};

struct ImGuiNodesNode {
    ImGuiNodesNode(const char* node_name, int node_type);
    ~ImGuiNodesNode();
    ImGuiNodesNode(const ImGuiNodesNode&) = delete;
    ImGuiNodesNode& operator=(const ImGuiNodesNode&) = delete;

    // Lays out the node at the origin from its pin columns' sizes.
    void BuildGeometry(ImVec2 inputs_size, ImVec2 outputs_size);
    void Translate(ImVec2 delta, bool only_selected = false);
    void Render(ImDrawList* draw_list, ImVec2 offset, float scale);

    ImRect area_node;
    ImRect area_name;
    // Where the node was put, moved with it: what its layer keeps. The
    // rectangle's own centre can lie a rounding step away, and beyond
    // about 1.7e38 its corners' sum overflows.
    ImVec2 centre = ImVec2(0, 0);
    float title_height = 0;
    float body_height = 0;
    int state = 0;
    int type;
    const char* name;
    ImVector<ImGuiNodesInput*> inputs;
    ImVector<ImGuiNodesOutput*> outputs;
    Layer* element = nullptr;

private:
    char name_storage[32];
};

class ImGuiNodes {
public:
    // The owner's side. The element and name arguments of a link are the
    // input's, then the output's.
    class CallBack {
    public:
        virtual void PushBackNode(ImGuiNodesNode* node) = 0;
        virtual void DeleteNode(ImGuiNodesNode* node) = 0;
        virtual void ConnectNode(Layer* input_element, const std::string& input_name, Layer* output_element,
                                 const std::string& output_name) = 0;
        virtual void DisonnectNode(Layer* input_element, const std::string& input_name, Layer* output_element,
                                   const std::string& output_name) = 0;
        virtual ~CallBack() = default;
    };

    ImGuiNodes() = default;
    ~ImGuiNodes();
    ImGuiNodes(const ImGuiNodes&) = delete;
    ImGuiNodes& operator=(const ImGuiNodes&) = delete;

    // Per frame, inside the canvas window, in this order.
    void Update(CallBack* callback);
    void Render();
    void ProcessContextMenu(CallBack* callback);

    // A new node (not yet in `nodes`) laid out from desc, centred on position
    // (canvas units). Needs a GUI frame for the text sizes.
    ImGuiNodesNode* CreateNodeFromDesc(const ImGuiNodesNodeDesc& desc, ImVec2 position);
    // Frees every node; nothing keeps pointing into them.
    void ClearNodes();
    // Links input (held by node) to output without telling anyone.
    void Connect(ImGuiNodesNode* node, ImGuiNodesInput* input, ImGuiNodesOutput* output);

    // Canvas input and the grid; always true.
    bool UpdateCanvas(ImDrawList* draw_list);
    // Visibility, hover and pin bits; the node under the mouse or null.
    ImGuiNodesNode* UpdateNodes();
    void NotifyConnection(CallBack* callback, bool connect, ImGuiNodesInput* input, ImGuiNodesOutput* output);
    void ShowCategoryMenu(const std::string& category, ImVec2 position, CallBack* callback);

    ImVec2 mouse;
    ImVec2 pos;
    ImVec2 size;
    ImVec2 scroll = ImVec2(0, 0);
    float scale = 1.0f;
    ImGuiNodesState state = ImGuiNodesState_Default;
    ImGuiNodesNode* element_node = nullptr;
    ImGuiNodesNode* context_node = nullptr;
    Layer* view_element = nullptr;
    ImGuiNodesInput* element_input = nullptr;
    ImGuiNodesOutput* element_output = nullptr;
    ImVector<ImGuiNodesNode*> nodes;
    // The node menu's entries: the owner's list, one for all its canvases
    // (the same for every graph), which outlives them; null: an empty menu.
    const std::vector<ImGuiNodesNodeDesc>* nodes_desc = nullptr;
    // The owner's debug switch: the overlay of state and pointers.
    bool debug = false;

private:
    // Pulls the link off input (telling the owner) and leaves it unlinked.
    void Unlink(ImGuiNodesInput* input, CallBack* callback);
    // Removes node after unlinking everything that touches it.
    void DeleteNode(ImGuiNodesNode* node, CallBack* callback);
    // Drops every pointer into node, its pins and its element.
    void Forget(ImGuiNodesNode* node);
    void AddNodeFromMenu(const ImGuiNodesNodeDesc& desc, ImVec2 position, CallBack* callback);
    const std::vector<ImGuiNodesNodeDesc>& Menu() const;
    ImGuiNodesNode* NodeOfInput(const ImGuiNodesInput* input) const;
    ImGuiNodesNode* NodeOfOutput(const ImGuiNodesOutput* output) const;

    bool canvas_hovered = false;
    ImVec2 menu_position = ImVec2(0, 0);
    std::set<std::string> categories;
};

// The text size as the node layout measures it: the current font at its
// current size, without the last glyph's spacing, rounded up from .05.
ImVec2 NodesTextSize(const char* text);

// The node descriptor of a layer type: names cut to fit with their zero,
// pins of type 6, the end marker where there is room.
ImGuiNodesNodeDesc NodesDescFromLayer(const LayerDecl& decl);
// The same for one layer: its own type name and pins (a layer of an unknown
// type has the pins its links need).
ImGuiNodesNodeDesc NodesDescFromLayer(const Layer& layer);

}  // namespace ImGui
