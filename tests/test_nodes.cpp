// The node-graph canvas, headless: layout from descriptors, then scripted
// mouse sessions (create, drag, select, link, replace, unlink, zoom, menus,
// clear) with a recording owner and one invariant check after every step.

#include <gtest/gtest.h>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "imgui_fixture.h"
#include "layers/layer.h"
#include "nodes/nodes.h"
#include "test_support.h"

using namespace ImGui;
using P = LayerParameter;

namespace {

// ---------------------------------------------------------------------------
// Layer types the canvas offers
// ---------------------------------------------------------------------------

const LayerDecl kSource{"Source", "input", {}, {"out"}, {}};
const LayerDecl kMix{"Mix", "filter", {"in"}, {"out"}, {P::FloatRange("colorMix", 1, 0, 1)}};
const LayerDecl kPick{"Pick", "blend", {"base", "blend"}, {"out"}, {}};
const LayerDecl kSink{"Sink", "output", {"in"}, {}, {}};
const LayerDecl kLoose{"Loose", "", {"in"}, {"out"}, {}};

// Builds the registry once, on first call, through an immediately invoked lambda in a
// function-local static; the owner's PushBackNode and the fixture's menu both read this one
// instance.
const LayerRegistry& TestTypes()
{
    static const LayerRegistry registry = [] {
        LayerRegistry types;
        // Each of the five declarations is registered. The menu is built from Types(), so every
        // type here appears in the node menu, and Loose, with an empty category, sits directly
        // under "Nodes".
        for (const LayerDecl* decl : {&kSource, &kMix, &kPick, &kSink, &kLoose}) types.Register(*decl);
        return types;
    }();
    return registry;
}

// ---------------------------------------------------------------------------
// The owner: makes a layer per node and keeps the links it is told of
// ---------------------------------------------------------------------------

using Link = std::tuple<Layer*, std::string, Layer*, std::string>;

// Stands in for the canvas's owner. It keeps a plain-text log of every callback so tests can
// compare exact sequences. It keeps the set of links it was told of, which CheckInvariant compares
// with the canvas's own pins after every step.
class Owner : public ImGuiNodes::CallBack {
public:
    void PushBackNode(ImGuiNodesNode* node) override
    {
        // The node's type name picks the layer type. If Create gives null, the node keeps a null
        // element and nothing is stored, but the push is still logged.
        node->element = TestTypes().Create(node->name);
        // The unique_ptr in layers owns the layer; node->element is only a borrowed pointer to it.
        if (node->element) layers.emplace_back(node->element);
        log.push_back(std::string("push ") + node->name);
    }
    void DeleteNode(ImGuiNodesNode* node) override
    {
        // The name is looked up before the layer is erased, because after the erase the pointer no
        // longer maps to a live layer.
        log.push_back(std::string("delete ") + Name(node->element));
        // The owner lets its layer go at once; the canvas must not use it after.
        for (auto it = layers.begin(); it != layers.end(); ++it)
            if (it->get() == node->element) {
                // Erasing invalidates the iterator, so the loop must stop here; only the first
                // matching layer is removed.
                layers.erase(it);
                break;
            }
    }
    void ConnectNode(Layer* in, const std::string& inName, Layer* out, const std::string& outName) override
    {
        // Log lines read "input side <- output side", e.g. "connect B.in <- A.out", which the link
        // tests compare verbatim.
        log.push_back("connect " + Name(in) + "." + inName + " <- " + Name(out) + "." + outName);
        // links is a multiset, so a repeated connect for the same pair adds a second entry and
        // makes the comparison in CheckInvariant fail.
        links.insert({in, inName, out, outName});
    }
    void DisonnectNode(Layer* in, const std::string& inName, Layer* out, const std::string& outName) override
    {
        log.push_back("disconnect " + Name(in) + "." + inName + " <- " + Name(out) + "." + outName);
        // find removes just one copy of the link.
        auto it = links.find({in, inName, out, outName});
        // A disconnect for a link the owner never heard of is logged with a marker. CheckInvariant
        // rejects that marker at every later step.
        if (it == links.end()) log.push_back("(no such link)");
        else links.erase(it);
    }

    // Layers are told apart by their type and creation number.
    std::string Name(const Layer* layer) const
    {
        auto it = names.find(layer);
        // Layers never passed to Label, such as ones made through the menu, print as "?".
        return it == names.end() ? "?" : it->second;
    }
    // Add calls this right after PushBackNode, so log lines written after creation carry the
    // test's label, e.g. "A".
    void Label(const Layer* layer, const std::string& label) { names[layer] = label; }

    // Declared before names and links but unrelated to them; erasing a layer here leaves any stale
    // names entry in place, keyed by a dead pointer.
    std::vector<std::unique_ptr<Layer>> layers;
    std::multiset<Link> links;
    std::vector<std::string> log;
    // Keyed by layer address. A new layer allocated at a freed address would inherit an old label
    // unless Label is called again.
    std::map<const Layer*, std::string> names;
};

// ---------------------------------------------------------------------------
// The session: one canvas in a child window, frames with synthetic input
// ---------------------------------------------------------------------------

struct Input {
    // Screen position of the mouse for the frame; tests convert canvas points with Screen().
    ImVec2 mouse;
    bool left = false;
    bool right = false;
    // Vertical wheel notches. With ctrl the tests expect a zoom; otherwise a scroll, sideways when
    // shift is held.
    float wheel = 0;
    bool ctrl = false;
    bool shift = false;
};

// Each test drives one ImGuiNodes canvas, always inside the same 800x600 window, through whole
// ImGui frames. The owner records what the canvas reports, and the invariant is rechecked after
// every frame.
class NodesTest : public HeadlessGUI {
protected:
    void SetUp() override
    {
        HeadlessGUI::SetUp();
        // The canvas keeps only a pointer to this vector. menu is declared before nodes, so it is
        // destroyed after the canvas.
        for (const auto& entry : TestTypes().Types()) menu.push_back(NodesDescFromLayer(*entry.second));
        // Must be set before the first Update, because the node menu reads its entries from here.
        nodes.nodes_desc = &menu;
        // Two frames: the canvas child is hovered from its second frame.
        Step({ImVec2(700, 500)});
        Step({ImVec2(700, 500)});
    }
    void TearDown() override
    {
        // Empties the canvas before the base fixture's teardown runs. The owner is not passed, so
        // no callbacks are logged here.
        nodes.ClearNodes();
        HeadlessGUI::TearDown();
    }

    // One frame with this input, then the invariant.
    void Step(const Input& input, float seconds = 1.0f / 60.0f, const std::function<void()>& inside = nullptr)
    {
        ImGuiIO& io = ImGui::GetIO();
        // Step's default of 1/60 s keeps consecutive presses inside ImGui's double-click time.
        // Callers pass 1 s for a leading idle frame so that an earlier click cannot pair with the
        // next one.
        io.DeltaTime = seconds;
        io.MousePos = input.mouse;
        io.MouseDown[0] = input.left;
        io.MouseDown[1] = input.right;
        // MouseWheel is an event value for this frame only; each Step sets it afresh, so a notch
        // is applied once.
        io.MouseWheel = input.wheel;
        io.KeyCtrl = input.ctrl;
        io.KeyShift = input.shift;
        // The order inside the frame matters. inside() runs first so that nodes it adds are seen
        // by this frame's Update, and the context menu is processed after Render.
        Frame([&] {
            SetNextWindowPos(ImVec2(0, 0));
            SetNextWindowSize(ImVec2(800, 600));
            Begin("editor", nullptr,
                  ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
            // NoScrollWithMouse keeps the wheel from scrolling the child, so wheel input reaches
            // the canvas's own zoom and scroll handling.
            BeginChild("##nodes", ImVec2(0, 0), false,
                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoMove);
            if (inside) inside();
            nodes.Update(&owner);
            nodes.Render();
            nodes.ProcessContextMenu(&owner);
            EndChild();
            End();
            // The cover is begun after the editor window, so it lies on top of the canvas and
            // takes the hover where it overlaps.
            if (cover) {
                // Another window lying over part of the canvas.
                SetNextWindowPos(cover->Min);
                SetNextWindowSize(cover->GetSize());
                Begin("cover", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
                End();
            }
        });
        // Checked after every frame, so a failure names the first step at which the canvas and
        // owner disagree.
        CheckInvariant();
    }

    // Each linked input has exactly the one link the owner was told of; every
    // pointer the canvas holds is into a live node, pin or layer.
    void CheckInvariant()
    {
        // The step counter goes into the trace, so a failed assertion names the frame it happened
        // on.
        SCOPED_TRACE("after step " + std::to_string(++steps));
        std::set<const void*> live;
        std::set<const Layer*> elements;
        std::map<const ImGuiNodesOutput*, int> fed;
        std::multiset<Link> expected;
        // The first pass collects every node, pin and element that is still in the canvas;
        // pointers found outside these sets refer to freed objects.
        for (ImGuiNodesNode* node : nodes.nodes) {
            live.insert(node);
            elements.insert(node->element);
            for (ImGuiNodesInput* input : node->inputs) live.insert(input);
            for (ImGuiNodesOutput* output : node->outputs) live.insert(output);
        }
        for (ImGuiNodesNode* node : nodes.nodes) {
            for (ImGuiNodesInput* input : node->inputs) {
                // An input must have both its owning node (target) and its source set, or neither;
                // a half-set pair means a link was only partly made or undone.
                ASSERT_EQ(input->target == nullptr, input->source == nullptr) << "half-linked " << input->name;
                if (!input->source) continue;
                ASSERT_TRUE(live.count(input->source)) << "a link from a freed output";
                // Counts, per output, how many inputs draw from it. This count is later compared
                // with the output's own connections counter.
                fed[input->source]++;
                // Finds which node owns the source output, to build the link exactly as the owner
                // would have logged it: input layer, input name, output layer, output name.
                for (ImGuiNodesNode* other : nodes.nodes)
                    if (other->outputs.contains(input->source))
                        expected.insert({node->element, input->name, other->element, input->source->name});
            }
        }
        for (ImGuiNodesNode* node : nodes.nodes)
            for (ImGuiNodesOutput* output : node->outputs) EXPECT_EQ(output->connections, fed[output]) << output->name;
        // Multiset equality fails on missing links, extra links and duplicates alike.
        EXPECT_EQ(owner.links, expected) << "the owner's links and the canvas's differ";
        for (const std::string& line : owner.log) EXPECT_NE(line, "(no such link)");
        // Hover and context pointers must be null or point into a node or pin still in the canvas.
        for (const void* pointer :
             {static_cast<const void*>(nodes.element_node), static_cast<const void*>(nodes.context_node),
              static_cast<const void*>(nodes.element_input), static_cast<const void*>(nodes.element_output)})
            EXPECT_TRUE(!pointer || live.count(pointer)) << "a pointer into a freed node";
        // view_element is a Layer, not a node, so it is checked against the elements gathered
        // above.
        EXPECT_TRUE(!nodes.view_element || elements.count(nodes.view_element)) << "viewing a layer that is gone";
    }

    // What the node menu does, without the menu.
    ImGuiNodesNode* Add(const char* type, ImVec2 canvas, const char* label)
    {
        // The step keeps the mouse where it already is, so adding a node does not itself hover or
        // click anything new.
        ImGuiNodesNode* made = nullptr;
        Step({GetIO().MousePos}, 1.0f / 60.0f, [&] {
            // Runs inside the frame because CreateNodeFromDesc measures pin labels with the
            // current font. canvas is the node's centre in canvas units.
            made = nodes.CreateNodeFromDesc(Desc(type), canvas);
            owner.PushBackNode(made);
            // The node is appended, so it ends up after every node added earlier; hover priority
            // and the deletion-order checks depend on this order.
            nodes.nodes.push_back(made);
            // Labelling after the push keeps the "push Mix" log line in type form, while later
            // lines use the label.
            owner.Label(made->element, label);
        });
        return made;
    }
    const ImGuiNodesNodeDesc& Desc(const char* type)
    {
        for (const ImGuiNodesNodeDesc& desc : menu)
            if (std::string(desc.name) == type) return desc;
        // On a typo, the failure is recorded and the first entry is returned, so the test can
        // still run on.
        ADD_FAILURE() << type;
        return menu[0];
    }

    // Canvas to screen: scale, then the child's origin, then scroll. For example, at scale 2 with
    // pos (10, 10) and no scroll, canvas (100, 50) maps to (210, 110).
    ImVec2 Screen(ImVec2 canvas) const { return canvas * nodes.scale + nodes.pos + nodes.scroll; }
    // Exact inverse of Screen: (210 - 10) / 2 = 100 takes the example back.
    ImVec2 Canvas(ImVec2 screen) const { return (screen - nodes.pos - nodes.scroll) / nodes.scale; }

    // Press at from, move there in a few steps, release at to.
    void DragCanvas(ImVec2 from, ImVec2 to, bool ctrl = false, bool shift = false)
    {
        // A 1-second idle frame hovers the start point first and breaks any double-click pairing
        // with an earlier press.
        Step({from, false, false, 0, ctrl, shift}, 1.0f);
        Step({from, true, false, 0, ctrl, shift});
        // Four equal moves while held; for example, from (100,100) to (140,132) goes through
        // (110,108), (120,116), (130,124) and (140,132), so the release frame itself does not
        // move.
        for (int i = 1; i <= 4; i++) Step({from + (to - from) * (float(i) / 4), true, false, 0, ctrl, shift});
        Step({to, false, false, 0, ctrl, shift});
    }
    void ClickCanvas(ImVec2 at, bool ctrl = false, bool shift = false)
    {
        // Same leading idle frame as DragCanvas; the press and release then fall in two
        // consecutive frames at one point.
        Step({at, false, false, 0, ctrl, shift}, 1.0f);
        Step({at, true, false, 0, ctrl, shift});
        Step({at, false, false, 0, ctrl, shift});
    }
    void RightClick(ImVec2 at)
    {
        // Hover with a long frame, then one more hover frame before the right press.
        Step({at}, 1.0f);
        Step({at});
        Step({at, false, true});
        Step({at, false, false});
        // One idle frame after the release, so the menu has been through a frame before Choose
        // reads its window.
        Step({at, false, false});
    }
    // Runs the mouse down the top menu until label is hovered, then clicks
    // it (an item) or waits for it to open (a menu).
    void Choose(const char* label, bool menu = false)
    {
        // Uses ImGui internals to locate the innermost open popup and find the item's ID in its
        // window.
        ImGuiContext& g = *GetCurrentContext();
        ASSERT_GT(g.OpenPopupStack.Size, 0) << "no menu open for " << label;
        // back() is the most recently opened popup, so after a submenu opens, the next Choose
        // searches that submenu.
        ImGuiWindow* window = g.OpenPopupStack.back().Window;
        ASSERT_NE(window, nullptr);
        // GetID hashes the label with the window's ID stack; this matches the ID a menu item with
        // this label gets when it is drawn at the window's top level.
        const ImGuiID id = window->GetID(label);
        const ImVec2 top = window->Pos, extent = window->Size;
        // Moves down in 3-pixel steps, 24 pixels in from the left edge, each step being a full
        // frame so hover is recomputed.
        for (float y = top.y + 2; y < top.y + extent.y; y += 3) {
            const ImVec2 at(top.x + 24, y);
            Step({at});
            if (g.HoveredId != id) continue;
            // A submenu opens on hover, so one more frame is enough and no click is sent.
            if (menu) {
                Step({at});
                return;
            }
            // Press, then release, in consecutive frames; the item fires on release and the popup
            // closes.
            Step({at, true});
            Step({at});
            return;
        }
        // Reports the scanned geometry, to show where the search ran.
        ADD_FAILURE() << label << " is not in the menu " << top.x << "," << top.y << " " << extent.x << "x" << extent.y;
    }

    std::vector<ImGuiNodesNodeDesc> menu;
    ImGuiNodes nodes;
    Owner owner;
    // Null unless a test sets it; Step draws a covering window only while it holds a rectangle.
    std::unique_ptr<ImRect> cover;
    // Incremented only by CheckInvariant; used as the step number in traces.
    int steps = 0;
};

std::vector<std::string> Since(const std::vector<std::string>& log, size_t from)
{
    // Entries logged after mark, so a test compares just what one gesture caused; from must not
    // exceed the log size.
    return std::vector<std::string>(log.begin() + long(from), log.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

TEST_F(NodesTest, DescriptorsCarryTerminatedNamesAndTheEndMarkerWhereThereIsRoom)
{
    // Sixteen inputs fill the descriptor's input slots; fifteen outputs leave one slot free.
    const std::vector<std::string> sixteen(16, "p"), fifteen(15, "p");
    // 40 characters is longer than the name and category buffers; both come back cut to 31
    // characters plus the terminator.
    const std::string long_name(40, 'x');
    const LayerDecl full{long_name.c_str(), long_name.c_str(), sixteen, fifteen, {}};
    const ImGuiNodesNodeDesc desc = NodesDescFromLayer(full);
    EXPECT_EQ(std::string(desc.name), std::string(31, 'x'));
    EXPECT_EQ(std::string(desc.category), std::string(31, 'x'));
    EXPECT_EQ(desc.type, 2u);
    // The values asserted here are fixed by NodesDescFromLayer; each of the 16 inputs gets the
    // same pin type.
    for (int i = 0; i < 16; i++) EXPECT_EQ(desc.inputs[i].type, 6u) << i;
    EXPECT_EQ(desc.outputs[14].type, 6u);
    // With 15 outputs, slot 15 is left at 0, the end marker. With 16 inputs there is no room for
    // one, yet the node below still has exactly 16.
    EXPECT_EQ(desc.outputs[15].type, 0u);

    ImGuiNodesNode* node = nullptr;
    // Created inside a frame because layout measures text. The node is never added to nodes, so it
    // is freed by hand.
    Frame([&] { node = nodes.CreateNodeFromDesc(desc, ImVec2(0, 0)); });
    EXPECT_EQ(node->inputs.Size, 16);
    EXPECT_EQ(node->outputs.Size, 15);
    IM_DELETE(node);
}

TEST_F(NodesTest, NodesAreLaidOutFromTheirNamesAndCentredOnTheirPosition)
{
    // Source with its only output set to 0, so the layout has no pins at all.
    ImGuiNodesNodeDesc empty = NodesDescFromLayer(kSource);
    empty.outputs[0].type = 0;
    ImGuiNodesNodeDesc two = NodesDescFromLayer(kPick);
    ImGuiNodesNodeDesc hidden = NodesDescFromLayer(kPick);
    // The first input of Pick gets type 1, which the tests treat as hidden; the pin keeps its row.
    hidden.inputs[0].type = 1;

    Frame([&] {
        // The height of an empty string is the line height h, and every other layout size is a
        // multiple of it.
        const float h = NodesTextSize("").y;
        const float wBase = NodesTextSize("base").x, wBlend = NodesTextSize("blend").x;
        // Width drops the last glyph's spacing and rounds down; for example, a measured width of
        // 7.0 gives floor(6.95) = 6.
        EXPECT_EQ(NodesTextSize("A").x, floorf(CalcTextSize("A").x - 1.0f + 0.95f))
            << "no spacing after the last glyph";
        EXPECT_EQ(NodesTextSize("").x, 0.0f);

        ImGuiNodesNode* node = nodes.CreateNodeFromDesc(empty, ImVec2(100, 50));
        // With no pins, the node is 1.7h by 3.5h; for h = 13 that is 22.1 by 45.5, centred on
        // (100, 50).
        EXPECT_FLOAT_EQ(node->area_node.GetWidth(), 1.7f * h);
        EXPECT_FLOAT_EQ(node->area_node.GetHeight(), 3.5f * h);
        EXPECT_FLOAT_EQ(node->area_node.GetCenter().x, 100);
        EXPECT_FLOAT_EQ(node->area_node.GetCenter().y, 50);
        // A freshly created node already reports Visible and Hovered before any frame has run
        // Update on it.
        EXPECT_EQ(node->state, ImGuiNodesNodeState_Visible | ImGuiNodesNodeState_Hovered);
        IM_DELETE(node);

        for (const ImGuiNodesNodeDesc* desc : {&two, &hidden}) {
            node = nodes.CreateNodeFromDesc(*desc, ImVec2(0, 0));
            ASSERT_EQ(node->inputs.Size, 2) << "a hidden pin keeps its place";
            const ImGuiNodesInput& first = *node->inputs[0];
            const ImGuiNodesInput& second = *node->inputs[1];
            // The input column is as wide as the widest input label plus 1.75h; the output column
            // is built the same way.
            const float column = ImMax(wBase, wBlend) + 1.75f * h;
            const float outputs = NodesTextSize("out").x + 1.75f * h;
            EXPECT_FLOAT_EQ(node->area_node.GetWidth(), 1.7f * h + column + outputs);
            // 2h header, 1.5h padding, then 1.5h per pin row; with two inputs and h = 13 that is
            // 26 + 19.5 + 39 = 84.5.
            EXPECT_FLOAT_EQ(node->area_node.GetHeight(), 2 * h + 1.5f * h + 3 * h);
            EXPECT_FLOAT_EQ(first.area_pin.Min.x, node->area_node.Min.x);
            // The first pin row starts 2.75h below the node's top, and each later row is 1.5h
            // lower.
            EXPECT_FLOAT_EQ(first.area_pin.Min.y, node->area_node.Min.y + 2 * h + 0.75f * h);
            EXPECT_FLOAT_EQ(second.area_pin.Min.y, first.area_pin.Min.y + 1.5f * h);
            EXPECT_FLOAT_EQ(first.pos.x, node->area_node.Min.x + 0.7f * h);
            // The pin point is 0.7h in from the left edge and at the vertical middle of its 1.5h
            // row.
            EXPECT_FLOAT_EQ(first.pos.y, first.area_pin.Min.y + 0.75f * h);
            EXPECT_FLOAT_EQ(node->outputs[0]->area_pin.Max.x, node->area_node.Max.x);
            IM_DELETE(node);
        }
    });
}

TEST_F(NodesTest, AHiddenPinIsNeitherDrawnNorHovered)
{
    ImGuiNodesNodeDesc hidden = NodesDescFromLayer(kPick);
    hidden.inputs[0].type = 1;
    ImGuiNodesNode* node = nullptr;
    // Added without the owner, so element stays null and no push is logged; the invariant
    // tolerates this because no links are made.
    Step({ImVec2(700, 500)}, 1.0f / 60.0f, [&] {
        node = nodes.CreateNodeFromDesc(hidden, ImVec2(200, 200));
        nodes.nodes.push_back(node);
    });
    // With the mouse on the hidden pin, the pin stays unhovered and the canvas falls back to
    // hovering the node.
    Step({Screen(node->inputs[0]->pos)});
    EXPECT_EQ(node->inputs[0]->state, 0);
    EXPECT_EQ(nodes.state, ImGuiNodesState_HoveringNode);
    Step({Screen(node->inputs[1]->pos)});
    // The visible second pin still becomes the hovered input.
    EXPECT_EQ(nodes.element_input, node->inputs[1]);
}

// ---------------------------------------------------------------------------
// Sessions
// ---------------------------------------------------------------------------

TEST_F(NodesTest, TheNodeMenuMakesANodeWhereTheRightButtonWentDown)
{
    const ImVec2 at(300, 200);
    // (300, 200) is a screen point; the node must appear at its canvas equivalent.
    RightClick(at);
    ASSERT_TRUE(IsPopupOpen("NodesContextMenu", ImGuiPopupFlags_AnyPopupId)) << "no menu";
    // Path through the menu: "Nodes", then the category submenu, then the type item.
    Choose("Nodes", true);
    Choose("filter", true);
    Choose("Mix");
    ASSERT_EQ(nodes.nodes.Size, 1);
    ImGuiNodesNode* node = nodes.nodes[0];
    EXPECT_EQ(std::string(node->name), "Mix");
    ASSERT_NE(node->element, nullptr);
    // The menu path calls PushBackNode exactly once and nothing else.
    EXPECT_EQ(owner.log, std::vector<std::string>{"push Mix"});
    const ImVec2 centre = node->area_node.GetCenter(), expected = Canvas(at);
    EXPECT_NEAR(centre.x, expected.x, 1e-3);
    EXPECT_NEAR(centre.y, expected.y, 1e-3);
    // The click on the menu item did not reach the canvas below it.
    EXPECT_EQ(node->state & ImGuiNodesNodeState_Selected, 0);

    // Types without a category are plain items of "Nodes".
    RightClick(ImVec2(500, 400));
    Choose("Nodes", true);
    Choose("Loose");
    ASSERT_EQ(nodes.nodes.Size, 2);
    EXPECT_EQ(std::string(nodes.nodes[1]->name), "Loose");
}

TEST_F(NodesTest, DraggingMovesOneNodeOrEverySelectedNodeAndWritesPositions)
{
    // Three Mix nodes 200 canvas units apart, so their areas do not overlap.
    ImGuiNodesNode* a = Add("Mix", ImVec2(100, 100), "A");
    ImGuiNodesNode* b = Add("Mix", ImVec2(300, 100), "B");
    ImGuiNodesNode* c = Add("Mix", ImVec2(500, 100), "C");
    auto centre = [](ImGuiNodesNode* node) { return node->area_node.GetCenter(); };

    // A plain press selects nothing and moves the node alone.
    DragCanvas(Screen(centre(a)), Screen(centre(a)) + ImVec2(40, 32));
    // The canvas starts at scale 1, so a 40,32-pixel drag moves the centre from (100,100) to
    // (140,132).
    EXPECT_FLOAT_EQ(centre(a).x, 140);
    EXPECT_FLOAT_EQ(centre(a).y, 132);
    EXPECT_EQ(a->state & ImGuiNodesNodeState_Selected, 0);
    // The layer's x and y follow the node's centre after the drag.
    EXPECT_FLOAT_EQ(a->element->x, 140);
    EXPECT_FLOAT_EQ(a->element->y, 132);

    ClickCanvas(Screen(centre(b)), true);         // Ctrl toggles on
    ClickCanvas(Screen(centre(c)), false, true);  // Shift sets
    ClickCanvas(Screen(centre(c)), false, true);  // and sets again
    EXPECT_NE(b->state & ImGuiNodesNodeState_Selected, 0);
    EXPECT_NE(c->state & ImGuiNodesNodeState_Selected, 0);
    // Pressing a selected node drags every selected node; b and c both go from y 100 to 140.
    DragCanvas(Screen(centre(b)), Screen(centre(b)) + ImVec2(0, 40));
    EXPECT_FLOAT_EQ(centre(a).y, 132) << "not selected";
    EXPECT_FLOAT_EQ(centre(b).y, 140);
    EXPECT_FLOAT_EQ(centre(c).y, 140);

    ClickCanvas(Screen(centre(a)), true);  // Ctrl toggles on
    ClickCanvas(Screen(centre(a)), true);  // and off
    EXPECT_EQ(a->state & ImGuiNodesNodeState_Selected, 0);

    // Moving the selection off the canvas still records where the nodes went.
    DragCanvas(Screen(centre(b)), Screen(centre(b)) - ImVec2(0, 400));
    // 140 - 400 = -260, written to both the node and its layer even though the node is now off
    // screen.
    EXPECT_FLOAT_EQ(centre(c).y, -260);
    EXPECT_EQ(c->state & ImGuiNodesNodeState_Visible, 0) << "dragged out of sight";
    EXPECT_FLOAT_EQ(c->element->y, -260);

    // A double click on empty canvas deselects everything.
    Step({ImVec2(700, 550)}, 1.0f);
    for (int i = 0; i < 2; i++) {
        Step({ImVec2(700, 550), true});
        Step({ImVec2(700, 550)});
    }
    for (ImGuiNodesNode* node : nodes.nodes) EXPECT_EQ(node->state & ImGuiNodesNodeState_Selected, 0);
}

TEST_F(NodesTest, TheEarlierOfTwoOverlappingNodesIsHovered)
{
    ImGuiNodesNode* first = Add("Mix", ImVec2(200, 200), "first");
    // Centres 10 and 5 units apart, so the point (205, 200) lies inside both nodes.
    ImGuiNodesNode* second = Add("Mix", ImVec2(210, 205), "second");
    Step({Screen(ImVec2(205, 200))});
    // The first node in nodes wins the hover, even though the second was added later.
    EXPECT_EQ(nodes.element_node, first);
    EXPECT_NE(first->state & ImGuiNodesNodeState_Hovered, 0);
    EXPECT_EQ(second->state & ImGuiNodesNodeState_Hovered, 0);
}

TEST_F(NodesTest, LinksAreMadeReplacedAndPulledOffWithTheOwnerInStep)
{
    ImGuiNodesNode* a = Add("Source", ImVec2(100, 100), "A");
    ImGuiNodesNode* c = Add("Source", ImVec2(100, 300), "C");
    ImGuiNodesNode* b = Add("Mix", ImVec2(400, 200), "B");
    ImGuiNodesInput* in = b->inputs[0];
    // Pins carry their point in canvas units; this maps it to where the mouse must go.
    auto pin = [this](ImGuiNodesPin* p) { return Screen(p->pos); };

    size_t mark = owner.log.size();
    // Output to input: exactly one connect, and the output's counter rises to 1.
    DragCanvas(pin(a->outputs[0]), pin(in));
    EXPECT_EQ(Since(owner.log, mark), std::vector<std::string>{"connect B.in <- A.out"});
    EXPECT_EQ(in->source, a->outputs[0]);
    EXPECT_EQ(a->outputs[0]->connections, 1);

    // A second source replaces the first, which the owner hears first.
    mark = owner.log.size();
    DragCanvas(pin(c->outputs[0]), pin(in));
    // The old link is reported gone before the new one is reported made, and the two counters move
    // 1 to 0 and 0 to 1.
    EXPECT_EQ(Since(owner.log, mark), (std::vector<std::string>{"disconnect B.in <- A.out", "connect B.in <- C.out"}));
    EXPECT_EQ(a->outputs[0]->connections, 0);
    EXPECT_EQ(c->outputs[0]->connections, 1);

    // The same source again: still one link.
    DragCanvas(pin(c->outputs[0]), pin(in));
    // Whatever is logged here, the owner must end with one link, not a duplicate.
    EXPECT_EQ(owner.links.size(), 1u);

    // A drag from an output over a pin of its own node finds nothing.
    mark = owner.log.size();
    DragCanvas(pin(b->outputs[0]), pin(in));
    // Neither a connect nor a disconnect reaches the owner.
    EXPECT_TRUE(Since(owner.log, mark).empty());

    // Pressing the linked input pulls the link off, even when dropped on nothing.
    mark = owner.log.size();
    DragCanvas(pin(in), ImVec2(700, 550));
    EXPECT_EQ(Since(owner.log, mark), std::vector<std::string>{"disconnect B.in <- C.out"});
    EXPECT_EQ(in->source, nullptr);
    EXPECT_TRUE(owner.links.empty());

    // Dragging from an input to an output links too.
    DragCanvas(pin(in), pin(a->outputs[0]));
    // The reverse direction reports the same form of link, input side first.
    EXPECT_EQ(owner.log.back(), "connect B.in <- A.out");
}

TEST_F(NodesTest, AWindowOverTheCanvasKeepsItsClicks)
{
    ImGuiNodesNode* a = Add("Source", ImVec2(100, 100), "A");
    ImGuiNodesNode* b = Add("Mix", ImVec2(400, 200), "B");
    DragCanvas(Screen(a->outputs[0]->pos), Screen(b->inputs[0]->pos));
    ASSERT_EQ(owner.links.size(), 1u);

    const ImVec2 input = Screen(b->inputs[0]->pos);
    // An 80-by-80 window centred on the linked input pin.
    cover.reset(new ImRect(input - ImVec2(40, 40), input + ImVec2(40, 40)));
    // One frame hovering first, so the cover, not the canvas, is the hovered window when the click
    // comes.
    Step({input});
    ClickCanvas(input);
    // Ctrl plus wheel is the zoom gesture; over the cover it must not reach the canvas.
    Step({input, false, false, 2.0f, true});
    EXPECT_EQ(owner.links.size(), 1u) << "the click on the other window pulled the link off";
    EXPECT_EQ(nodes.scale, 1.0f) << "the wheel over the other window zoomed";
    cover.reset();
}

TEST_F(NodesTest, ZoomStepsAboutTheMouseWithinItsBounds)
{
    // The canvas point under the mouse is recorded, and each zoom notch must keep that point fixed
    // on screen.
    const ImVec2 at(250, 180);
    auto point = [&] { return Canvas(at); };
    const ImVec2 fixed = point();
    for (int notch = 1; notch <= 25; notch++) {
        // Each ctrl notch outward divides the scale by 1.05 and adjusts scroll so the point under
        // the mouse stays put.
        Step({at, false, false, -1, true});
        if (notch == 24) {
            // 1.05^24 is about 3.225, so the scale is about 0.310; the 25th notch would give about
            // 0.295 and is held at the 0.3 floor.
            EXPECT_NEAR(nodes.scale, 1.0 / std::pow(1.05, 24), 1e-4);
        }
        EXPECT_NEAR(point().x, fixed.x, 1e-3) << notch;
        EXPECT_NEAR(point().y, fixed.y, 1e-3) << notch;
    }
    EXPECT_FLOAT_EQ(nodes.scale, 0.3f);
    // From 0.3, about 48 notches of 1.05 pass 3, so 60 notches end clamped at the 3.0 ceiling.
    for (int notch = 0; notch < 60; notch++) Step({at, false, false, 1, true});
    EXPECT_FLOAT_EQ(nodes.scale, 3.0f);
    EXPECT_NEAR(point().x, fixed.x, 1e-3);

    const struct {
        float wheel;
        bool ctrl, shift;
        ImVec2 moved;
    } scrolls[] = {
        {1, false, true, ImVec2(16, 0)},  {-2, false, true, ImVec2(-32, 0)},  {1, true, true, ImVec2(0, 0)},
        {1, false, false, ImVec2(0, 16)}, {0.5f, false, false, ImVec2(0, 8)},
    };
    for (const auto& s : scrolls) {
        const ImVec2 before = nodes.scroll;
        Step({at, false, false, s.wheel, s.ctrl, s.shift});
        EXPECT_FLOAT_EQ(nodes.scroll.x - before.x, s.moved.x) << s.wheel << s.ctrl << s.shift;
        EXPECT_FLOAT_EQ(nodes.scroll.y - before.y, s.moved.y) << s.wheel << s.ctrl << s.shift;
    }
    // None of the scroll cases changed the zoom.
    EXPECT_FLOAT_EQ(nodes.scale, 3.0f);
}

TEST_F(NodesTest, TheElementMenuViewsResetsAndDeletes)
{
    ImGuiNodesNode* a = Add("Source", ImVec2(100, 100), "A");
    ImGuiNodesNode* c = Add("Source", ImVec2(100, 300), "C");
    ImGuiNodesNode* p = Add("Pick", ImVec2(350, 200), "P");
    ImGuiNodesNode* s = Add("Sink", ImVec2(600, 200), "S");
    ImGuiNodesNode* m = Add("Mix", ImVec2(600, 400), "M");
    // A feeds P.base, C feeds P.blend and P feeds S.in, so P has two links in and one out.
    DragCanvas(Screen(a->outputs[0]->pos), Screen(p->inputs[0]->pos));
    DragCanvas(Screen(c->outputs[0]->pos), Screen(p->inputs[1]->pos));
    DragCanvas(Screen(p->outputs[0]->pos), Screen(s->inputs[0]->pos));
    ASSERT_EQ(owner.links.size(), 3u);

    // View and Reset act on the node the menu was opened on.
    m->element->Value("colorMix")[0] = 0.25f;
    RightClick(Screen(m->area_node.GetCenter()));
    // The right click on M sets context_node, which View, Reset and enable all act on.
    ASSERT_EQ(nodes.context_node, m);
    Choose("View");
    EXPECT_EQ(nodes.view_element, m->element);
    RightClick(Screen(m->area_node.GetCenter()));
    Choose("Reset");
    EXPECT_EQ(m->element->Value("colorMix")[0], 1.0f);
    RightClick(Screen(m->area_node.GetCenter()));
    // A checkbox in the element menu; one click turns the layer's enable flag off.
    Choose("enable");
    EXPECT_FALSE(m->element->enable);
    ClickCanvas(ImVec2(700, 550));  // the checkbox leaves the menu open
    EXPECT_FALSE(IsPopupOpen("ElementContextMenu", ImGuiPopupFlags_AnyPopupId));

    // Deleting a node with two links in and one out.
    RightClick(Screen(p->area_node.GetCenter()));
    const size_t mark = owner.log.size();
    Choose("Delete");
    // Deletion reports P's input links in pin order, then the link to S, then the node itself.
    EXPECT_EQ(Since(owner.log, mark),
              (std::vector<std::string>{"disconnect P.base <- A.out", "disconnect P.blend <- C.out",
                                        "disconnect S.in <- P.out", "delete P"}));
    // The remaining nodes keep their order, with the gap closed.
    ASSERT_EQ(nodes.nodes.Size, 4);
    EXPECT_EQ(nodes.nodes[0], a);
    EXPECT_EQ(nodes.nodes[1], c);
    EXPECT_EQ(nodes.nodes[2], s);
    EXPECT_EQ(nodes.nodes[3], m);
    EXPECT_EQ(nodes.context_node, nullptr);
    // Frames with the mouse at (350, 200), so hovering there is checked by the invariant with P's
    // pointers gone.
    for (int i = 0; i < 5; i++) Step({ImVec2(350, 200)});

    // Deleting the viewed node lets go of its layer.
    RightClick(Screen(m->area_node.GetCenter()));
    Choose("Delete");
    EXPECT_EQ(nodes.view_element, nullptr);
    EXPECT_EQ(nodes.nodes.Size, 3);
}

TEST_F(NodesTest, ClearingLeavesNothingPointingIntoTheOldNodes)
{
    ImGuiNodesNode* a = Add("Source", ImVec2(100, 100), "A");
    ImGuiNodesNode* b = Add("Mix", ImVec2(400, 200), "B");
    DragCanvas(Screen(a->outputs[0]->pos), Screen(b->inputs[0]->pos));
    RightClick(Screen(b->area_node.GetCenter()));
    Choose("View");
    // Hovers B's input, so element_input points into a node that is about to be cleared.
    Step({Screen(b->inputs[0]->pos)});
    ASSERT_EQ(nodes.element_input, b->inputs[0]);
    nodes.debug = true;

    // The owner's clear: the canvas first, then its layers and links.
    nodes.ClearNodes();
    // The owner drops links and layers only after the canvas has cleared, so no canvas pointer
    // survives into freed layers.
    owner.links.clear();
    owner.layers.clear();
    EXPECT_EQ(nodes.element_node, nullptr);
    EXPECT_EQ(nodes.element_input, nullptr);
    EXPECT_EQ(nodes.element_output, nullptr);
    EXPECT_EQ(nodes.context_node, nullptr);
    EXPECT_EQ(nodes.view_element, nullptr);
    EXPECT_EQ(nodes.state, ImGuiNodesState_Default);
    // Three frames on the empty canvas, each checked by the invariant.
    for (int i = 0; i < 3; i++) Step({ImVec2(400, 200)});
    EXPECT_EQ(nodes.nodes.Size, 0);
}

TEST_F(NodesTest, TheOwnersSilentConnectReplacesAnOldSource)
{
    ImGuiNodesNode* a = Add("Source", ImVec2(100, 100), "A");
    ImGuiNodesNode* c = Add("Source", ImVec2(100, 300), "C");
    ImGuiNodesNode* b = Add("Mix", ImVec2(400, 200), "B");
    // Direct Connect calls tell the owner nothing, so the log keeps only the three pushes.
    nodes.Connect(b, b->inputs[0], a->outputs[0]);
    // The second call moves B.in from A to C, and A's counter drops back to 0.
    nodes.Connect(b, b->inputs[0], c->outputs[0]);
    EXPECT_EQ(a->outputs[0]->connections, 0);
    EXPECT_EQ(c->outputs[0]->connections, 1);
    // target is set to the node that owns the input.
    EXPECT_EQ(b->inputs[0]->target, b);
    EXPECT_TRUE(owner.log.size() == 3u) << "only the three pushes";
    // The owner is told by hand, so the invariant in the next step sees matching links.
    owner.links.insert({b->element, "in", c->element, "out"});
    Step({ImVec2(700, 500)});
}
