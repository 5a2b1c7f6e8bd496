// The node-graph canvas.
//
//   Measure       text sizes, descriptors from layer types
//   Records       pins and nodes: layout, moving, drawing
//   Canvas        scroll, zoom, menus opening, grid
//   Hover         visibility and the pin bits
//   Update        the state machine: select, move, link, unlink
//   Links         connect, unlink, notify
//   Menus         the node menu and the element menu, deleting
//   Drawing       links, nodes and the debug overlay
//   Lifetime      clearing and destruction

// ImVec2 arithmetic.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "nodes/nodes.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "layers/layer.h"

namespace ImGui {

// ---------------------------------------------------------------------------
// Measure
// ---------------------------------------------------------------------------

ImVec2 NodesTextSize(const char* text)
{
    // Measures text with the current font at the current font size; a null text is measured as an
    // empty one.
    ImFont* font = GetFont();
    const float font_size = GetFontSize();
    ImVec2 text_size = font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, text ? text : "");
    // The layout was made with a measure that left out the spacing after the
    // last glyph (one pixel of the font at its own size).
    if (text_size.x > 0.0f) text_size.x -= font_size / font->FontSize;
    // Rounds the width up to whole pixels unless its fraction is under 0.05: a width of 40.3 gives
    // floorf(41.25) = 41, while 40.04 gives 40.
    text_size.x = floorf(text_size.x + 0.95f);
    return text_size;
}

// Copies text into a fixed field, cut to fit, always with its zero.
template <size_t N>
static void CopyName(char (&field)[N], const char* text)
{
    // Zeroing the whole field first and copying at most N - 1 bytes keeps the last byte zero. For
    // N = 4, "abcdef" is stored as "abc" and a zero; a null text leaves the field all zeros.
    memset(field, 0, N);
    if (!text) return;
    strncpy(field, text, N - 1);
}

static void DescribePins(ImGuiNodesPinDesc (&pins)[16], const std::vector<std::string>& names)
{
    // Fills at most 16 slots, each given type 6. The slot after the last name gets type 0, which
    // AddPins reads as the end marker. With 16 or more names there is no marker, and AddPins stops
    // after the sixteenth slot.
    size_t count = 0;
    for (; count < names.size() && count < 16; count++) {
        CopyName(pins[count].name, names[count].c_str());
        pins[count].type = 6;
    }
    if (count < 16) pins[count].type = 0;
}

ImGuiNodesNodeDesc NodesDescFromLayer(const LayerDecl& decl)
{
    ImGuiNodesNodeDesc desc;
    // Zeroes every name, category and pin slot, so every unused pin slot already reads as type 0.
    memset(&desc, 0, sizeof(desc));
    CopyName(desc.name, decl.type);
    CopyName(desc.category, decl.category);
    desc.type = 2;
    DescribePins(desc.inputs, decl.inputs);
    DescribePins(desc.outputs, decl.outputs);
    return desc;
}

// Copies the pin names in their order, so DescribePins sees the layer's pins in the same order.
static std::vector<std::string> PinNames(const std::vector<LayerPin>& pins)
{
    std::vector<std::string> names;
    for (const LayerPin& pin : pins) names.push_back(pin.name);
    return names;
}

// Starts from the declaration for the category, then takes the layer's own type as the name and
// its actual pins. When a layer has fewer pins than its declaration, the old slots past the new
// type-0 marker stay filled, but AddPins never reads past the marker.
ImGuiNodesNodeDesc NodesDescFromLayer(const Layer& layer)
{
    ImGuiNodesNodeDesc desc = NodesDescFromLayer(layer.decl);
    CopyName(desc.name, layer.type.c_str());
    DescribePins(desc.inputs, PinNames(layer.inputs));
    DescribePins(desc.outputs, PinNames(layer.outputs));
    return desc;
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

static ImRect Scaled(const ImRect& rect, ImVec2 offset, float scale)
{
    // Canvas to screen: scale first, then offset. Min (10, 20) at scale 2 with offset (100, 50)
    // becomes (120, 90).
    return ImRect(rect.Min * scale + offset, rect.Max * scale + offset);
}

// name always points into this pin's own name_storage, which holds the name cut to fit.
ImGuiNodesPin::ImGuiNodesPin(const char* pin_name, int pin_type) : pos(0, 0), type(pin_type), name(name_storage)
{
    CopyName(name_storage, pin_name);
}

// The anchor and both rectangles move together, so hit tests, circles and labels stay lined up.
void ImGuiNodesPin::Translate(ImVec2 delta)
{
    pos += delta;
    area_pin.Translate(delta);
    area_name.Translate(delta);
}

void ImGuiNodesPin::Render(ImDrawList* draw_list, ImVec2 offset, float scale, bool linked) const
{
    // Pins of type 1 are never drawn, and UpdatePins leaves their bits alone.
    if (type == 1) return;
    const ImRect pin = Scaled(area_pin, offset, scale);
    // Blue when hovered but not connectable. Green when connectable or marked, which also covers a
    // connectable pin under the mouse.
    if ((state & (ImGuiNodesPinState_Hovered | ImGuiNodesPinState_Connectable)) == ImGuiNodesPinState_Hovered)
        draw_list->AddRectFilled(pin.Min, pin.Max, ImColor(0.0f, 0.0f, 1.0f, 0.5f));
    if (state & (ImGuiNodesPinState_Connectable | ImGuiNodesPinState_Marked))
        draw_list->AddRectFilled(pin.Min, pin.Max, ImColor(0.0f, 1.0f, 0.0f, 0.5f));

    // Highlighted means hovered and connectable at once, or marked as the pin being dragged.
    const bool highlighted = (state & (ImGuiNodesPinState_Hovered | ImGuiNodesPinState_Connectable)) ==
                                 (ImGuiNodesPinState_Hovered | ImGuiNodesPinState_Connectable) ||
                             (state & ImGuiNodesPinState_Marked);
    const ImColor color = highlighted ? ImColor(0.0f, 1.0f, 0.0f, 1.0f) : ImColor(1.0f, 1.0f, 1.0f, 1.0f);
    const float radius = area_name.GetHeight() * 0.35f * scale;
    const ImVec2 centre = pos * scale + offset;
    // An outline for a free pin; a filled circle once it is linked or highlighted. The radius is
    // 0.35 of the label height, times the zoom.
    if (!linked && !highlighted) draw_list->AddCircle(centre, radius, color, 12, 1.0f);
    else draw_list->AddCircleFilled(centre, radius, color, 12);

    // The label goes through the ImGui cursor. Its size follows the zoom only because
    // ImGuiNodes::Render sets the window font scale first.
    SetCursorScreenPos(area_name.Min * scale + offset);
    Text("%s", name);
}

ImGuiNodesInput::ImGuiNodesInput(const char* pin_name, int pin_type) : ImGuiNodesPin(pin_name, pin_type)
{
    // Builds the geometry in pin-local coordinates, with pos (the circle centre) at the origin.
    // For h = 14 and a text 40 wide, area_pin spans x from -9.8 to 54.7 and y from -10.5 to 10.5.
    // The name sits from 9.8 to 49.8, to the right of the circle.
    const ImVec2 text = NodesTextSize(name);
    const float h = text.y;
    area_pin = ImRect(-0.7f * h, -0.75f * h, text.x + 1.05f * h, 0.75f * h);
    area_name = ImRect(0.7f * h, -0.5f * h, 0.7f * h + text.x, 0.5f * h);
}

ImGuiNodesOutput::ImGuiNodesOutput(const char* pin_name, int pin_type) : ImGuiNodesPin(pin_name, pin_type)
{
    // The mirror of the input: the circle is at the right end and the name extends to its left.
    // The area is again 1.5 h tall, the step BuildGeometry stacks pins by.
    const ImVec2 text = NodesTextSize(name);
    const float h = text.y;
    area_pin = ImRect(-(text.x + 1.05f * h), -0.75f * h, 0.7f * h, 0.75f * h);
    area_name = ImRect(-(0.7f * h + text.x), -0.5f * h, -0.7f * h, 0.5f * h);
}

ImGuiNodesNode::ImGuiNodesNode(const char* node_name, int node_type) : type(node_type), name(name_storage)
{
    // Only the size of area_name is set here; BuildGeometry places it. The title band is twice the
    // text height.
    CopyName(name_storage, node_name);
    const ImVec2 text = NodesTextSize(name);
    area_name = ImRect(ImVec2(0, 0), text);
    title_height = 2.0f * text.y;
}

ImGuiNodesNode::~ImGuiNodesNode()
{
    // A node owns its pins: deleting it frees every input and output.
    for (ImGuiNodesInput* input : inputs) IM_DELETE(input);
    for (ImGuiNodesOutput* output : outputs) IM_DELETE(output);
}

// Lays the node out at the origin from the column sizes AddPins returned. For nh = 14, inputs
// (64.5, 42) and outputs (50, 21): the body is 21 + 42 = 63, the width 23.8 + 64.5 + 50 = 138.3,
// and the height 28 + 63 = 91.
void ImGuiNodesNode::BuildGeometry(ImVec2 inputs_size, ImVec2 outputs_size)
{
    const float nh = area_name.GetHeight();
    body_height = 1.5f * nh + ImMax(inputs_size.y, outputs_size.y);
    area_node = ImRect(0, 0, 1.7f * nh + inputs_size.x + outputs_size.x, title_height + body_height);

    // The title is centred in its band; a long one reaches past both sides.
    const ImVec2 name_size = area_name.GetSize();
    area_name.Min = ImVec2((area_node.GetWidth() - name_size.x) * 0.5f, (title_height - nh) * 0.5f);
    area_name.Max = area_name.Min + name_size;

    // The pins start 0.75 nh below the title. Each input's pin area touches the node's left edge,
    // which puts its circle 0.7 h inside; each output touches the right edge. The deltas come from
    // each pin's current area, so the pins land correctly from wherever they start.
    const float top = area_node.Min.y + title_height + 0.75f * nh;
    float y = top;
    for (ImGuiNodesInput* input : inputs) {
        input->Translate(ImVec2(area_node.Min.x - input->area_pin.Min.x, y - input->area_pin.Min.y));
        y += input->area_pin.GetHeight();
    }
    y = top;
    for (ImGuiNodesOutput* output : outputs) {
        output->Translate(ImVec2(area_node.Max.x - output->area_pin.Max.x, y - output->area_pin.Min.y));
        y += output->area_pin.GetHeight();
    }
}

// With only_selected set, nodes that are not selected stay put; a group drag sends the same delta
// to every node this way.
void ImGuiNodesNode::Translate(ImVec2 delta, bool only_selected)
{
    if (only_selected && !(state & ImGuiNodesNodeState_Selected)) return;
    area_node.Translate(delta);
    area_name.Translate(delta);
    // The centre moves too, because UpdateNodes hands it on to the layer as the node's position.
    centre += delta;
    for (ImGuiNodesInput* input : inputs) input->Translate(delta);
    for (ImGuiNodesOutput* output : outputs) output->Translate(delta);
}

void ImGuiNodesNode::Render(ImDrawList* draw_list, ImVec2 offset, float scale)
{
    // Visibility comes from UpdateNodes; nodes outside the canvas are not drawn at all.
    if (!(state & ImGuiNodesNodeState_Visible)) return;
    const ImRect node = Scaled(area_node, offset, scale);
    const float rounding = title_height * scale * 0.3f;
    const bool collapsed = state & ImGuiNodesNodeState_Collapsed;
    const ImDrawFlags corners = collapsed ? ImDrawFlags_RoundCornersAll : ImDrawFlags_RoundCornersTop;

    // A node with an unknown layer is red. A deployed texture makes it green, dimmer when
    // disabled. An enabled layer is grey, and anything else keeps the faint default.
    ImColor fill(0.25f, 0.25f, 0.25f, 0.25f);
    if (element) {
        const bool deployed = !element->deployTexture.empty();
        if (element->Unknown()) fill = ImColor(0.5f, 0.125f, 0.125f, 0.5f);
        else if (deployed) fill = element->enable ? ImColor(0.25f, 0.5f, 0.25f, 0.5f) : ImColor(0.125f, 0.25f, 0.125f, 0.5f);
        else if (element->enable) fill = ImColor(0.5f, 0.5f, 0.5f, 0.5f);
    }
    draw_list->AddRectFilled(node.Min, node.Max, fill, rounding, corners);
    // The title band is drawn again over the body with the same fill, so it shows more opaque.
    draw_list->AddRectFilled(node.Min, ImVec2(node.Max.x, node.Min.y + title_height * scale), fill, rounding, corners);

    if (!collapsed) {
        // An input counts as linked when it has a target; an output, when any connection is
        // counted on it. A collapsed node draws no pins.
        for (ImGuiNodesInput* input : inputs) input->Render(draw_list, offset, scale, input->target != nullptr);
        for (ImGuiNodesOutput* output : outputs) output->Render(draw_list, offset, scale, output->connections > 0);
    }

    SetCursorScreenPos(area_name.Min * scale + offset);
    Text("%s", name);

    if (element) {
        // A layer's own controls sit under its node; ids stay the node's.
        PushID(this);
        // The layer's controls start at the node's bottom-left corner, on screen.
        SetCursorScreenPos(ImVec2(area_node.Min.x, area_node.Max.y) * scale + offset);
        BeginGroup();
        element->NodeGUI();
        EndGroup();
        PopID();
    }

    // Drawn last, so the highlight lies over the fill, the pins and the title. Selected or
    // connectable nodes get a fill; a node that is only hovered gets an outline.
    if (state & (ImGuiNodesNodeState_Connectable | ImGuiNodesNodeState_Selected))
        draw_list->AddRectFilled(node.Min, node.Max, ImColor(1.0f, 1.0f, 1.0f, 0.25f), rounding, corners);
    else if (state & ImGuiNodesNodeState_Hovered)
        draw_list->AddRect(node.Min, node.Max, ImColor(1.0f, 1.0f, 1.0f, 0.5f), rounding, corners, 1.0f);
}

// A descriptor's name field as text: it may fill all its bytes without a zero.
template <size_t N>
static std::string FieldText(const char (&field)[N])
{
    // strnlen never reads past N, so a full field without a zero becomes exactly N characters.
    return std::string(field, strnlen(field, N));
}

// The pins of a descriptor list, up to its end marker; the column's size.
template <class Pin>
static ImVec2 AddPins(ImVector<Pin*>& pins, const ImGuiNodesPinDesc (&descs)[16])
{
    ImVec2 column(0, 0);
    // Stops at the first type-0 slot or after 16 slots. The column is as wide as its widest pin
    // and as tall as all its pins together: two pins 21 tall give y = 42.
    for (int i = 0; i < 16 && descs[i].type != 0; i++) {
        Pin* pin = IM_NEW(Pin)(FieldText(descs[i].name).c_str(), int(descs[i].type));
        column.x = ImMax(column.x, pin->area_pin.GetWidth());
        column.y += pin->area_pin.GetHeight();
        pins.push_back(pin);
    }
    return column;
}

ImGuiNodesNode* ImGuiNodes::CreateNodeFromDesc(const ImGuiNodesNodeDesc& desc, ImVec2 position)
{
    // The pins, then the geometry, then the move: BuildGeometry needs the pins' sizes, and the
    // move must come after the layout at the origin.
    ImGuiNodesNode* node = IM_NEW(ImGuiNodesNode)(FieldText(desc.name).c_str(), int(desc.type));
    const ImVec2 inputs_size = AddPins(node->inputs, desc.inputs);
    const ImVec2 outputs_size = AddPins(node->outputs, desc.outputs);
    node->BuildGeometry(inputs_size, outputs_size);
    // Moves the node so its middle lands on position, which is in canvas units.
    node->Translate(position - node->area_node.GetCenter());
    node->centre = position;
    // Starts visible and hovered; UpdateNodes recomputes both every frame. The caller must put the
    // node into nodes, or nothing frees it.
    node->state |= ImGuiNodesNodeState_Visible | ImGuiNodesNodeState_Hovered;
    return node;
}

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

bool ImGuiNodes::UpdateCanvas(ImDrawList* draw_list)
{
    const ImGuiIO& io = GetIO();
    // Caches the window position, size and mouse for UpdateNodes, Update and Render in the same
    // frame.
    pos = GetWindowPos();
    size = GetWindowSize();
    mouse = io.MousePos;
    // Clicks and the wheel over a menu or another window lying on the canvas
    // are theirs, not the canvas's.
    canvas_hovered = IsWindowHovered();

    const ImRect canvas(pos, pos + size);
    // Panning, zooming and menus wait while the left button is down, so they never fight a node
    // drag or a link drag.
    if (canvas_hovered && !io.MouseDown[0] && canvas.Contains(mouse)) {
        // Dragging with the right button pans by the mouse's movement.
        if (IsMouseDragging(1)) scroll += io.MouseDelta;

        float wheel = io.MouseWheel;
        // Shift and the wheel scroll sideways, the wheel alone scrolls up and down, and Ctrl
        // zooms. Ctrl with Shift does nothing.
        if (io.KeyShift) {
            if (!io.KeyCtrl) scroll.x += wheel * 16.0f;
        } else if (!io.KeyCtrl) {
            scroll.y += wheel * 16.0f;
        } else if (wheel != 0.0f) {
            // Every notch, or part of one, is one step; the canvas point under
            // the mouse stays there.
            const ImVec2 focus = (mouse - scroll - pos) / scale;
            while (wheel < 0.0f) {
                wheel += 1.0f;
                scale = ImMax(0.3f, scale / 1.05f);
            }
            while (wheel > 0.0f) {
                wheel -= 1.0f;
                scale = ImMin(3.0f, scale * 1.05f);
            }
            scroll = mouse - pos - focus * scale;
        }

        // A right click counts only if the mouse stayed within the drag threshold, so ending a pan
        // opens no menu.
        if (io.MouseReleased[1] && io.MouseDragMaxDistanceSqr[1] < io.MouseDragThreshold * io.MouseDragThreshold) {
            // element_node is still the node Update found last frame, since this runs at the start
            // of Update.
            if (!element_node) {
                OpenPopup("NodesContextMenu");
            } else {
                OpenPopup("ElementContextMenu");
                // The menu keeps its own node in context_node, because element_node follows the
                // mouse every frame.
                context_node = element_node;
            }
        }
    }

    // Grid lines are 64 canvas units apart. fmodf gives the first line's offset: a scroll of -100
    // with a grid of 64 starts at -36, then 28, 92 and so on.
    const float grid = 64.0f * scale;
    const ImColor grid_color(0.5f, 0.5f, 0.5f, 0.1f);
    for (float x = fmodf(scroll.x, grid); x < size.x; x += grid)
        draw_list->AddLine(ImVec2(pos.x + x, pos.y), ImVec2(pos.x + x, pos.y + size.y), grid_color, 1.0f);
    for (float y = fmodf(scroll.y, grid); y < size.y; y += grid)
        draw_list->AddLine(ImVec2(pos.x, pos.y + y), ImVec2(pos.x + size.x, pos.y + y), grid_color, 1.0f);
    // Always returns true.
    return true;
}

// ---------------------------------------------------------------------------
// Hover
// ---------------------------------------------------------------------------

static bool Compatible(int a, int b)
{
    // Two pin types fit when they are equal, or when either of them is 2.
    return a == b || a == 2 || b == 2;
}

// One side's pin bits for a frame: the dragged pin is marked; while a pin of
// the other side is dragged, pins that fit it (none of the node the drag began
// on) are connectable, and only those can be hovered.
template <class Pin, class Fits>
static void UpdatePins(ImVector<Pin*>& pins, const Pin* dragged, bool dragging_this_side, bool dragging_other_side,
                       bool drag_began_here, bool node_hovered, ImVec2 mouse, ImVec2 offset, float scale, Fits fits)
{
    // Bits are cleared and rebuilt every frame. On the side being dragged, only the dragged pin is
    // marked and nothing hovers. On the other side, pins of the node the drag began on get no bits
    // at all.
    for (Pin* pin : pins) {
        if (pin->type == 1) continue;
        pin->state &= ~(ImGuiNodesPinState_Hovered | ImGuiNodesPinState_Connectable | ImGuiNodesPinState_Marked);
        if (dragging_this_side) {
            if (pin == dragged) pin->state |= ImGuiNodesPinState_Marked;
            continue;
        }
        if (dragging_other_side) {
            if (drag_began_here) continue;
            if (fits(pin)) pin->state |= ImGuiNodesPinState_Connectable;
        }
        // Hovering needs the mouse over this node and inside the pin's scaled area. During a drag,
        // only connectable pins can hover.
        if (!node_hovered || !Scaled(pin->area_pin, offset, scale).Contains(mouse)) continue;
        if (!dragging_other_side || (pin->state & ImGuiNodesPinState_Connectable))
            pin->state |= ImGuiNodesPinState_Hovered;
    }
}

ImGuiNodesNode* ImGuiNodes::UpdateNodes()
{
    // The screen offset of canvas point (0, 0).
    const ImVec2 offset = pos + scroll;
    const ImRect canvas(pos, pos + size);
    ImGuiNodesNode* hovered = nullptr;

    for (ImGuiNodesNode* node : nodes) {
        // Every node's position goes to its layer, seen or not: a node moved
        // off the canvas keeps where it was moved to, within the limit.
        if (node->element) {
            // Every node's centre, on screen or off, goes to its layer through LayerPosition.
            node->element->x = LayerPosition(node->centre.x);
            node->element->y = LayerPosition(node->centre.y);
        }

        ImRect rect = Scaled(node->area_node, offset, scale);
        // A node whose rectangle is empty after clipping to the canvas is off-screen. It loses
        // Visible, Hovered and Connectable, and its pins are left unchanged.
        rect.ClipWith(canvas);
        if (rect.Min.x >= rect.Max.x || rect.Min.y >= rect.Max.y) {
            node->state &=
                ~(ImGuiNodesNodeState_Visible | ImGuiNodesNodeState_Hovered | ImGuiNodesNodeState_Connectable);
            continue;
        }
        node->state |= ImGuiNodesNodeState_Visible;
        node->state &= ~ImGuiNodesNodeState_Hovered;
        // The first node in list order that holds the mouse is the hovered one, and only while the
        // canvas window is hovered.
        if (!hovered && canvas_hovered && rect.Contains(mouse)) hovered = node;

        const bool over = node == hovered, drag_began_here = node == element_node;
        UpdatePins(
            node->inputs, element_input, state == ImGuiNodesState_DragingInput, state == ImGuiNodesState_DragingOutput,
            drag_began_here, over, mouse, offset, scale, [this](const ImGuiNodesInput* input) {
                // While an output is dragged, an input fits if its type matches the output's and
                // its target is not element_node, the node the drag began on.
                return element_output && input->target != element_node && Compatible(input->type, element_output->type);
            });
        UpdatePins(node->outputs, element_output, state == ImGuiNodesState_DragingOutput,
                   state == ImGuiNodesState_DragingInput, drag_began_here, over, mouse, offset, scale,
                   [this, node](const ImGuiNodesOutput* output) {
                       // While an input is dragged, an output fits if its type matches the input's
                       // and the dragged input's target is not this output's node.
                       return element_input && element_input->target != node &&
                              Compatible(output->type, element_input->type);
                   });
    }

    if (hovered) hovered->state |= ImGuiNodesNodeState_Hovered;
    return hovered;
}

// ---------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------

// The last pin of a list with all the bits of mask, or null.
template <class Pin>
static Pin* LastWith(const ImVector<Pin*>& pins, int mask)
{
    // Keeps overwriting found, so the last pin in list order with every bit of mask wins.
    Pin* found = nullptr;
    for (Pin* pin : pins)
        if ((pin->state & mask) == mask) found = pin;
    return found;
}

void ImGuiNodes::Update(CallBack* callback)
{
    const ImGuiIO& io = GetIO();
    // The order matters: the canvas sets pos, scroll and scale, UpdateNodes builds the hover bits
    // from them, and the state machine below reads those bits.
    UpdateCanvas(GetWindowDrawList());
    ImGuiNodesNode* hovered = UpdateNodes();

    // Hover resolution.
    const bool hovering = state <= ImGuiNodesState_HoveringOutput;
    if (hovering) {
        element_input = nullptr;
        element_output = nullptr;
    }
    if (hovering && hovered) {
        for (ImGuiNodesInput* input : hovered->inputs) {
            if (!(input->state & ImGuiNodesPinState_Hovered)) continue;
            element_input = input;
            state = ImGuiNodesState_HoveringInput;
            break;
        }
        // Outputs are checked after inputs. If both an input and an output are hovered, the state
        // ends as HoveringOutput with element_input still set.
        for (ImGuiNodesOutput* output : hovered->outputs) {
            if (!(output->state & ImGuiNodesPinState_Hovered)) continue;
            element_output = output;
            state = ImGuiNodesState_HoveringOutput;
            break;
        }
        if (!element_input && !element_output) state = ImGuiNodesState_HoveringNode;
    }
    const int candidate = ImGuiNodesPinState_Hovered | ImGuiNodesPinState_Connectable;
    // While an input is dragged, element_input keeps the dragged pin, and element_output becomes
    // the drop candidate under the mouse, or null.
    if (state == ImGuiNodesState_DragingInput)
        element_output = hovered ? LastWith(hovered->outputs, candidate) : nullptr;
    if (state == ImGuiNodesState_DragingOutput)
        element_input = hovered ? LastWith(hovered->inputs, candidate) : nullptr;
    if (hovering) {
        // element_node changes only in hovering states, so during any drag it stays the node the
        // drag began on.
        element_node = hovered;
        if (!hovered) state = ImGuiNodesState_Default;
    }

    // The left button, first match only.
    if (io.MouseDoubleClicked[0] && canvas_hovered) {
        // A double click on empty canvas deselects every node. On a node or pin it starts a node
        // drag, and the single-click branch is skipped for that frame.
        if (state == ImGuiNodesState_Default) {
            for (ImGuiNodesNode* node : nodes)
                node->state &=
                    ~(ImGuiNodesNodeState_Hovered | ImGuiNodesNodeState_Connectable | ImGuiNodesNodeState_Selected);
        } else if (state <= ImGuiNodesState_HoveringOutput) {
            state = ImGuiNodesState_Draging;
        }
    } else if (io.MouseClicked[0] && canvas_hovered) {
        switch (state) {
        case ImGuiNodesState_HoveringNode:
            // Ctrl toggles the selection and Shift adds to it; with both held, the node ends up
            // selected.
            if (io.KeyCtrl) element_node->state ^= ImGuiNodesNodeState_Selected;
            if (io.KeyShift) element_node->state |= ImGuiNodesNodeState_Selected;
            state = ImGuiNodesState_Draging;
            break;
        case ImGuiNodesState_HoveringInput:
            // Pressing a linked input pulls its link off.
            if (element_input->target) Unlink(element_input, callback);
            state = ImGuiNodesState_DragingInput;
            break;
        case ImGuiNodesState_HoveringOutput:
            state = ImGuiNodesState_DragingOutput;
            break;
        default:
            break;
        }
    } else if (IsMouseDragging(0)) {
        const ImVec2 offset = pos + scroll;
        const ImColor preview(0.0f, 1.0f, 0.0f, 1.0f);
        const ImVec2 bend(50.0f * scale, 0.0f);
        switch (state) {
        case ImGuiNodesState_Draging: {
            if (!element_node) break;
            // The mouse's movement in canvas units: 10 pixels at scale 2 move 5 units. A selected
            // node takes every selected node with it; an unselected one moves alone.
            const ImVec2 delta = io.MouseDelta / scale;
            if (!(element_node->state & ImGuiNodesNodeState_Selected)) {
                element_node->Translate(delta);
            } else {
                for (ImGuiNodesNode* node : nodes) node->Translate(delta, true);
            }
            break;
        }
        case ImGuiNodesState_DragingInput: {
            if (!element_input) break;
            // The preview curve bends out to the left of the input and to the right of an output.
            // It ends on the candidate pin if there is one, else at the mouse.
            const ImVec2 from = element_input->pos * scale + offset;
            const ImVec2 to = element_output ? element_output->pos * scale + offset : mouse;
            GetWindowDrawList()->AddBezierCubic(from, from - bend, to + bend, to, preview, 2.0f * scale);
            break;
        }
        case ImGuiNodesState_DragingOutput: {
            if (!element_output) break;
            const ImVec2 from = element_output->pos * scale + offset;
            const ImVec2 to = element_input ? element_input->pos * scale + offset : mouse;
            GetWindowDrawList()->AddBezierCubic(from, from + bend, to - bend, to, preview, 2.0f * scale);
            break;
        }
        default:
            break;
        }
    } else if (io.MouseReleased[0]) {
        if (state == ImGuiNodesState_Draging) {
            // Ending a node drag goes back to hovering; the next frame's hover resolution sets the
            // real state.
            state = ImGuiNodesState_HoveringNode;
        } else if (state == ImGuiNodesState_DragingInput || state == ImGuiNodesState_DragingOutput) {
            // A link is made only when both ends are known. Otherwise releasing just drops the
            // drag.
            if (element_input && element_output) {
                // An input has one source: the old link goes, and the owner
                // hears of it, before the new one is made.
                if (element_input->target) Unlink(element_input, callback);
                // The target is element_node, the node the drag began on. The output counts one
                // connection more, and the owner is told after the link is complete.
                element_input->target = element_node;
                element_input->source = element_output;
                element_output->connections++;
                NotifyConnection(callback, true, element_input, element_output);
            }
            // Every link drag ends in Default, made or not.
            state = ImGuiNodesState_Default;
        }
    }
}

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

void ImGuiNodes::Connect(ImGuiNodesNode* node, ImGuiNodesInput* input, ImGuiNodesOutput* output)
{
    // Links without telling any owner. A null end does nothing, and an old source loses its count
    // before being replaced.
    if (!input || !output) return;
    if (input->source) input->source->connections--;
    input->target = node;
    input->source = output;
    output->connections++;
}

void ImGuiNodes::Unlink(ImGuiNodesInput* input, CallBack* callback)
{
    // The owner is told before the link is cleared, so NotifyConnection can still find the
    // source's node. With no source, nothing is reported.
    NotifyConnection(callback, false, input, input->source);
    if (input->source) input->source->connections--;
    input->source = nullptr;
    input->target = nullptr;
}

ImGuiNodesNode* ImGuiNodes::NodeOfInput(const ImGuiNodesInput* input) const
{
    // A linear search over every node's pins; null when no node in the list owns the pin.
    for (ImGuiNodesNode* node : nodes)
        for (ImGuiNodesInput* pin : node->inputs)
            if (pin == input) return node;
    return nullptr;
}

ImGuiNodesNode* ImGuiNodes::NodeOfOutput(const ImGuiNodesOutput* output) const
{
    for (ImGuiNodesNode* node : nodes)
        for (ImGuiNodesOutput* pin : node->outputs)
            if (pin == output) return node;
    return nullptr;
}

// Tells the owner only when there is a callback and an input. The names are copied into strings
// before the call.
void ImGuiNodes::NotifyConnection(CallBack* callback, bool connect, ImGuiNodesInput* input, ImGuiNodesOutput* output)
{
    if (!callback || !input) return;
    const ImGuiNodesNode* input_node = NodeOfInput(input);
    const ImGuiNodesNode* output_node = output ? NodeOfOutput(output) : nullptr;
    Layer* input_element = input_node ? input_node->element : nullptr;
    Layer* output_element = output_node ? output_node->element : nullptr;
    const std::string input_name = input->name;
    const std::string output_name = output ? output->name : "";
    // A link the owner could not record (an end without its layer) is not
    // reported either way.
    if (!input_element || !output_element || input_name.empty()) return;
    if (connect) callback->ConnectNode(input_element, input_name, output_element, output_name);
    else callback->DisonnectNode(input_element, input_name, output_element, output_name);
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

void ImGuiNodes::AddNodeFromMenu(const ImGuiNodesNodeDesc& desc, ImVec2 position, CallBack* callback)
{
    // Converts the menu's screen position to canvas units. At pos + (300, 200) with scroll (100,
    // 0) and scale 2 the node lands at (100, 100). The owner hears of the node before it joins the
    // list.
    ImGuiNodesNode* node = CreateNodeFromDesc(desc, (position - scroll - pos) / scale);
    if (callback) callback->PushBackNode(node);
    nodes.push_back(node);
}

const std::vector<ImGuiNodesNodeDesc>& ImGuiNodes::Menu() const
{
    // With no descriptor list set, the menus show an empty one.
    static const std::vector<ImGuiNodesNodeDesc> none;
    return nodes_desc ? *nodes_desc : none;
}

void ImGuiNodes::ShowCategoryMenu(const std::string& category, ImVec2 position, CallBack* callback)
{
    // EndMenu is called only when BeginMenu returned true, as ImGui requires.
    if (!BeginMenu(category.c_str())) return;
    for (const ImGuiNodesNodeDesc& desc : Menu()) {
        if (FieldText(desc.category) != category) continue;
        if (MenuItem(FieldText(desc.name).c_str())) AddNodeFromMenu(desc, position, callback);
    }
    EndMenu();
}

void ImGuiNodes::Forget(ImGuiNodesNode* node)
{
    // Clears every cached pointer to the node, its pins or its layer, so none is used after the
    // node is deleted. The state goes back to Default.
    if (element_node == node) element_node = nullptr;
    if (context_node == node) context_node = nullptr;
    if (node->inputs.contains(element_input)) element_input = nullptr;
    if (node->outputs.contains(element_output)) element_output = nullptr;
    if (view_element && view_element == node->element) view_element = nullptr;
    state = ImGuiNodesState_Default;
}

void ImGuiNodes::DeleteNode(ImGuiNodesNode* node, CallBack* callback)
{
    // Unlinks the node's own inputs first, then every other node's input fed by one of its
    // outputs, each with a notification.
    for (ImGuiNodesInput* input : node->inputs)
        if (input->target) Unlink(input, callback);
    for (ImGuiNodesNode* other : nodes) {
        if (other == node) continue;
        for (ImGuiNodesInput* input : other->inputs)
            if (input->source && node->outputs.contains(input->source)) Unlink(input, callback);
    }
    // The owner is told while the node is still whole; the node is then erased, forgotten and
    // freed, in that order.
    if (callback) callback->DeleteNode(node);
    nodes.erase(nodes.find(node));
    Forget(node);
    IM_DELETE(node);
}

void ImGuiNodes::ProcessContextMenu(CallBack* callback)
{
    PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    // The spot is taken on the right press, because the popup only opens on the release. New nodes
    // from the menu go there.
    if (IsMouseClicked(1)) menu_position = GetIO().MousePos;

    if (BeginPopup("NodesContextMenu")) {
        // Categories are gathered only while the set is empty, the first time this menu draws.
        if (categories.empty())
            for (const ImGuiNodesNodeDesc& desc : Menu()) categories.insert(FieldText(desc.category));
        if (BeginMenu("Nodes")) {
            // "input" and "output" come first, then a separator, then the other named categories.
            // Nodes without a category are listed directly in the Nodes menu.
            for (const char* first : {"input", "output"})
                if (categories.count(first)) ShowCategoryMenu(first, menu_position, callback);
            Separator();
            for (const std::string& category : categories)
                if (!category.empty() && category != "input" && category != "output")
                    ShowCategoryMenu(category, menu_position, callback);
            if (categories.count("")) {
                for (const ImGuiNodesNodeDesc& desc : Menu()) {
                    if (!FieldText(desc.category).empty()) continue;
                    if (MenuItem(FieldText(desc.name).c_str())) AddNodeFromMenu(desc, menu_position, callback);
                }
            }
            EndMenu();
        }
        EndPopup();
    }

    if (BeginPopup("ElementContextMenu")) {
        // With no node, or a node without a layer, the layer items still show but do nothing.
        Layer* element = context_node ? context_node->element : nullptr;
        bool deleted = false;
        if (MenuItem("View") && element) view_element = element;
        if (MenuItem("Debug") && element) element->Debug();
        if (MenuItem("Deploy Color Texture") && element) element->DeployColorTexture();
        if (MenuItem("Reset") && element) element->ResetToDefaults();
        // A node without a layer can still be removed.
        if (MenuItem("Delete") && context_node) {
            DeleteNode(context_node, callback);
            deleted = true;
        }
        // After a delete the layer went with its node, so its checkbox is not drawn.
        if (!deleted && element) {
            Separator();
            Checkbox("enable", &element->enable);
        }
        EndPopup();
    }
    PopStyleVar();
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

static const char* StateName(ImGuiNodesState state)
{
    // Names for the debug overlay; any value not listed reads "UNKNOWN".
    switch (state) {
    case ImGuiNodesState_Default:
        return "ImGuiNodesState_Default";
    case ImGuiNodesState_HoveringNode:
        return "ImGuiNodesState_HoveringNode";
    case ImGuiNodesState_HoveringInput:
        return "ImGuiNodesState_HoveringInput";
    case ImGuiNodesState_HoveringOutput:
        return "ImGuiNodesState_HoveringOutput";
    case ImGuiNodesState_Draging:
        return "ImGuiNodesState_Draging";
    case ImGuiNodesState_DragingInput:
        return "ImGuiNodesState_DragingInput";
    case ImGuiNodesState_DragingOutput:
        return "ImGuiNodesState_DragingOutput";
    }
    return "UNKNOWN";
}

void ImGuiNodes::Render()
{
    ImDrawList* draw_list = GetWindowDrawList();
    const ImVec2 offset = pos + scroll;
    // The window font scale makes every pin label and title follow the zoom. It is reset after the
    // nodes, so the debug text stays at normal size.
    SetWindowFontScale(scale);

    // Links are drawn before the nodes so the nodes cover their ends, and only links with both a
    // target and a source are drawn.
    const ImVec2 bend(50.0f * scale, 0.0f);
    for (ImGuiNodesNode* node : nodes) {
        for (ImGuiNodesInput* input : node->inputs) {
            if (!input->target || !input->source) continue;
            const ImVec2 to = input->pos * scale + offset;
            const ImVec2 from = input->source->pos * scale + offset;
            draw_list->AddBezierCubic(to, to - bend, from + bend, from, ImColor(1.0f, 1.0f, 1.0f, 1.0f), 2.0f * scale);
        }
    }
    for (ImGuiNodesNode* node : nodes) node->Render(draw_list, offset, scale);
    SetWindowFontScale(1.0f);

    if (!debug) return;
    // The overlay starts at the window's top-left, over the canvas.
    SetCursorPos(ImVec2(0, 0));
    NewLine();
    Text("%s", StateName(state));
    NewLine();
    Text("Position: %.2f, %.2f", pos.x, pos.y);
    Text("Size: %.2f, %.2f", size.x, size.y);
    Text("Mouse: %.2f, %.2f", mouse.x, mouse.y);
    Text("Scroll: %.2f, %.2f", scroll.x, scroll.y);
    Text("Scale: %.2f", scale);
    NewLine();
    if (element_node) Text("Element_node: %s", element_node->name);
    if (element_input) Text("Element_input: %s", element_input->name);
    if (element_output) Text("Element_output: %s", element_output->name);
}

// ---------------------------------------------------------------------------
// Lifetime
// ---------------------------------------------------------------------------

void ImGuiNodes::ClearNodes()
{
    // Frees every node, and with it its pins, without unlinking or telling any owner. Every cached
    // pointer is then cleared.
    for (ImGuiNodesNode* node : nodes) IM_DELETE(node);
    nodes.clear();
    element_node = nullptr;
    context_node = nullptr;
    element_input = nullptr;
    element_output = nullptr;
    view_element = nullptr;
    state = ImGuiNodesState_Default;
}

ImGuiNodes::~ImGuiNodes()
{
    // Frees whatever nodes are still in the list.
    ClearNodes();
}

}  // namespace ImGui
