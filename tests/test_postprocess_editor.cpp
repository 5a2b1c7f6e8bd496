// The graph list and the graph editor driven with synthetic input (GL tests
// need a display: the editor's preview draws).

#define IMGUI_DEFINE_MATH_OPERATORS
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <algorithm>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "layers/layer.h"
#include "log/strings.h"
#include "platform/dialog.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "gl_fixture.h"
#include "imgui_fixture.h"
#include "test_support.h"

namespace {

using namespace ImGui;

class PostProcessEditorTest : public GLTest {
protected:
    void SetUp() override
    {
        CreateContext();
        ImGuiIO& io = GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        unsigned char* pixels;
        int width, height;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // Builds the font atlas before the first frame, because ImGui's NewFrame needs a built
        // atlas; the pixel data itself is not used.
        processes().window.open = true;
        processes().window.rect = std::array<float, 4>{0, 0, 300, 200};
    }
    void TearDown() override
    {
        // Empties the collection while the ImGui context still exists, and only then destroys the
        // context.
        processes().Clear();
        DestroyContext();
    }

    PostProcesses& processes() { return engine->postProcesses; }

    // One frame of the collection's GUI with this mouse.
    void Step(ImVec2 mouse, bool left = false, bool right = false)
    {
        ImGuiIO& io = GetIO();
        // ImGui requires a positive DeltaTime. A fixed 1/60 s makes frame timing the same on every
        // run, which matters for double clicks.
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        // Index 0 is the left button and 1 the right. ImGui sees a press or release only as a
        // change between two frames, so a single Step cannot click.
        io.MouseDown[0] = left;
        io.MouseDown[1] = right;
        NewFrame();
        scene();
        Render();
    }
    void Click(ImVec2 at, int button = 0)
    {
        // Three frames: hover first so the item under the mouse is known, then press, then release
        // to finish the click. Button 0 is left and 1 is right.
        Step(at);
        Step(at, button == 0, button == 1);
        Step(at);
    }
    void Drag(ImVec2 from, ImVec2 to)
    {
        // Presses at from, then moves in four equal steps with the button held, then releases at
        // to. Dragging from (0,0) to (100,0) passes through x = 25, 50, 75 and 100.
        Step(from);
        Step(from, true);
        for (int i = 1; i <= 4; i++) Step(from + (to - from) * (float(i) / 4), true);
        Step(to);
    }

    // Where the item label of window lies: the mouse is run over the window
    // until the item is hovered. A menu (open) is left hovered; an item is
    // clicked.
    bool ClickItem(ImGuiWindow* window, const char* label, bool open = false)
    {
        // A null window returns false without adding a failure; ClickId reports a failure only
        // when the item cannot be found.
        return window && ClickId(window, window->GetID(label), label, open);
    }
    // Opens the first menu of a window's menu bar.
    bool OpenFirstMenu(ImGuiWindow* window)
    {
        if (!window) return false;
        const ImRect bar = window->MenuBarRect();
        // Aims at the bar's vertical centre, 8 px past the window's left padding, where the first
        // menu label starts. Any open popup afterwards counts as success.
        Click(ImVec2(bar.Min.x + GetStyle().WindowPadding.x + 8, bar.GetCenter().y));
        return GetCurrentContext()->OpenPopupStack.Size > 0;
    }
    bool ClickId(ImGuiWindow* window, ImGuiID id, const char* label, bool open)
    {
        if (!window) return false;
        // A window sizes itself to its items a frame after it opens.
        Step(GetIO().MousePos);
        ImGuiContext& g = *GetCurrentContext();
        const ImVec2 top = window->Pos, extent = window->Size;
        // Scans the window in rows 3 px apart and columns 8 px apart, starting 2 px down and 4 px
        // in. Each probe is a whole frame, so it is slow but needs no knowledge of the layout.
        for (float y = top.y + 2; y < top.y + extent.y; y += 3) {
            for (float x = top.x + 4; x < top.x + extent.x; x += 8) {
                Step(ImVec2(x, y));
                // HoveredId is set during the frame that was just run, so it reflects the probe
                // that frame made.
                if (g.HoveredId != id) continue;
                // A second frame at the same spot keeps the item hovered for longer than one
                // frame, which a hover-opened menu needs before it opens.
                Step(ImVec2(x, y));
                if (!open) Click(ImVec2(x, y));
                return true;
            }
        }
        // The failure message gives the window's position, its size and how many popups are open,
        // to help find where the scan missed.
        ADD_FAILURE() << label << " not found in " << window->Name << " " << top.x << "," << top.y << " " << extent.x
                      << "x" << extent.y << " open " << GetCurrentContext()->OpenPopupStack.Size;
        return false;
    }
    // An item of the innermost open menu.
    bool Choose(const char* label, bool open = false)
    {
        ImGuiContext& g = *GetCurrentContext();
        // Without an open popup there is no menu to search, so the call fails here instead of
        // scanning a null window.
        if (g.OpenPopupStack.Size == 0) {
            ADD_FAILURE() << "no menu open for " << label;
            return false;
        }
        // The back of OpenPopupStack is the most recently opened popup, which is the deepest open
        // submenu.
        return ClickItem(g.OpenPopupStack.back().Window, label, open);
    }

    // The graph LoadedGraph reads (then emptied when empty is set), alone in
    // its open editor, after one frame.
    PostProcess& EditedGraph(bool empty = false);

    // Every test gets its own engine; processes() returns this engine's postProcesses, so graphs
    // from one test never reach another.
    ScopedEngine engine{64, 64};
    // What each frame draws.
    std::function<void()> scene = [this] { processes().GUI(); };
};

// A screen point of a canvas point of graph's editor.
ImVec2 Screen(const PostProcess& graph, ImVec2 canvas)
{
    // Maps canvas coordinates to screen coordinates by scaling, then adding the widget's position
    // and scroll. For example, canvas (10,20) at scale 2 with pos (5,5) and scroll (100,100) lands
    // at (125,145).
    return canvas * graph.nodes.scale + graph.nodes.pos + graph.nodes.scroll;
}

TEST_F(PostProcessEditorTest, CreateAGraphAddConnectSelectAndDeleteNodes)
{
    // The first frame lays out the list window, so FindWindowByName can find it before any click.
    Step(ImVec2(600, 600));
    // The list: a name, then "Create".
    ASSERT_TRUE(ClickItem(FindWindowByName("PostProcesses"), "##_input"));
    // Clicking the input gave it keyboard focus, so these characters are typed into it on the next
    // frame.
    for (char c : std::string("fx")) GetIO().AddInputCharacter(c);
    Step(ImVec2(600, 600));
    ASSERT_TRUE(ClickItem(FindWindowByName("PostProcesses"), "Create"));
    PostProcess* graph = processes().Find("fx");
    ASSERT_NE(graph, nullptr);
    // Creating a graph selects it and swaps the list window for that graph's editor window.
    EXPECT_EQ(processes().selected, graph);
    EXPECT_FALSE(processes().window.open);
    EXPECT_TRUE(graph->window.open);

    // Two nodes from the canvas menu.
    Step(ImVec2(600, 600));
    // The two nodes go 150 px to the left and right of the canvas centre, far enough apart that
    // their pins do not overlap.
    const ImVec2 centre = graph->nodes.pos + graph->nodes.size * 0.5f;
    const ImVec2 spots[2] = {centre - ImVec2(150, 0), centre + ImVec2(150, 0)};
    // Each row is a menu path under Nodes: a category submenu, then a node type.
    const char* types[2][2] = {{"input", "GradRot"}, {"output", "Screen"}};
    for (int i = 0; i < 2; i++) {
        // A right click on empty canvas opens the canvas menu. The submenus are only hovered (open
        // = true); only the final type is clicked.
        Click(spots[i], 1);
        ASSERT_TRUE(Choose("Nodes", true));
        ASSERT_TRUE(Choose(types[i][0], true));
        ASSERT_TRUE(Choose(types[i][1]));
        // Moving the mouse away closes the menu and leaves the frame with nothing hovered.
        Step(ImVec2(600, 600));
    }
    ASSERT_EQ(graph->nodes.nodes.Size, 2);
    ASSERT_EQ(graph->layers.size(), 2u);
    // Nodes are kept in creation order, so index 0 is the input node and index 1 is the output
    // node.
    ImGuiNodesNode* source = graph->nodes.nodes[0];
    ImGuiNodesNode* sink = graph->nodes.nodes[1];
    EXPECT_EQ(source->element->type, "GradRot");

    // A link from the gradient's output to the screen's input.
    Drag(Screen(*graph, source->outputs[0]->pos), Screen(*graph, sink->inputs[0]->pos));
    ASSERT_EQ(graph->connects.size(), 1u);
    // The field order of Connect is input layer, input slot, output layer, output slot.
    EXPECT_EQ(graph->connects[0], (Connect{sink->element, 0, source->element, 0}));
    // Once the two layers are linked, the pipeline contains both of them.
    EXPECT_EQ(graph->pipeline.size(), 2u);

    // A double click selects; the preview then shows the layer's picture.
    const ImVec2 on = Screen(*graph, source->area_node.GetCenter());
    // Renders once so the layer has a picture for the preview to show.
    graph->Render();
    Click(on);
    EXPECT_EQ(graph->selected, nullptr) << "one click does not select";
    // The second press comes 3 frames after the first, which is 0.05 s at 1/60 s per frame. That
    // is within ImGui's default 0.30 s double-click time, so ImGui reads it as a double click.
    Click(on);
    EXPECT_EQ(graph->selected, source->element);
    Step(ImVec2(600, 600));
    bool image = false;
    for (ImGuiWindow* window : GetCurrentContext()->Windows) {
        // Only windows whose name contains "##preview" are checked. Any draw command with a
        // texture other than the font atlas counts as a picture.
        if (std::string(window->Name).find("##preview") == std::string::npos) continue;
        for (const ImDrawCmd& cmd : window->DrawList->CmdBuffer)
            image = image || (cmd.TextureId != nullptr && cmd.TextureId != GetIO().Fonts->TexID);
    }
    EXPECT_TRUE(image) << "no picture in the preview";

    // Deleting the selected node takes its link and the selection.
    Step(on);
    Click(on, 1);
    ASSERT_TRUE(IsPopupOpen("ElementContextMenu", ImGuiPopupFlags_AnyPopupId));
    ASSERT_TRUE(Choose("Delete"));
    // Of the two layers only the screen layer is left, and with it go the link, the pipeline and
    // the selection.
    EXPECT_EQ(graph->layers.size(), 1u);
    EXPECT_TRUE(graph->connects.empty());
    EXPECT_TRUE(graph->pipeline.empty());
    EXPECT_EQ(graph->selected, nullptr);
    Step(ImVec2(600, 600));

    // Closing the editor lets go of the graph.
    graph->window.open = false;
    // One frame is enough for the collection to see the closed editor and drop its selection.
    Step(ImVec2(600, 600));
    EXPECT_EQ(processes().selected, nullptr);
}

TEST_F(PostProcessEditorTest, ListCreatesNothingFromAnEmptyOrTakenNameAndDeletesWhenAsked)
{
    // A name of 150 characters, used as a second graph in the list.
    std::string longName(150, 'n');
    ASSERT_TRUE(processes().Create("a"));
    ASSERT_TRUE(processes().Create(longName));
    // Widens the list window for the two rows.
    processes().window.rect = std::array<float, 4>{0, 0, 400, 300};
    Step(ImVec2(600, 600));
    // The input is still empty here, so Create adds nothing.
    ASSERT_TRUE(ClickItem(FindWindowByName("PostProcesses"), "Create"));
    EXPECT_EQ(processes().graphs.size(), 2u);
    ASSERT_TRUE(ClickItem(FindWindowByName("PostProcesses"), "##_input"));
    GetIO().AddInputCharacter('a');
    Step(ImVec2(600, 600));
    // The name "a" is already taken, so this Create must also add nothing.
    ASSERT_TRUE(ClickItem(FindWindowByName("PostProcesses"), "Create"));
    EXPECT_EQ(processes().graphs.size(), 2u);
    EXPECT_TRUE(processes().window.open) << "a taken name keeps the list";

    // "Del" asks first: one click, Cancel or Escape leave the graph (and the
    // list); the question's Delete removes the open graph and its editor.
    processes().Select(longName);
    // Opens the selected graph's editor next to the list, so the test can check that deleting the
    // graph also removes its editor.
    processes().selected->window.open = true;
    processes().window.open = true;
    Step(ImVec2(600, 600));
    // The text after "##" is part of the ID only, so every graph's "Del" button gets its own ID.
    const std::string del = "Del##del_button" + longName;
    // Any open popup is taken to mean the question is being shown.
    auto asking = [] { return GetCurrentContext()->OpenPopupStack.Size > 0; };
    const std::function<void()> keeps[] = {
        [this] { ASSERT_TRUE(ClickItem(FindWindowByName("Delete?"), "Cancel")); },
        [this] {
            GetIO().KeysDown[256] = true;  // Escape
            // The key goes down for one frame and up for the next, so it is seen as a single
            // press.
            Step(ImVec2(600, 600));
            GetIO().KeysDown[256] = false;
            Step(ImVec2(600, 600));
        },
    };
    // Each answer starts with a new click on Del and must leave the graph and the list untouched.
    for (const auto& answer : keeps) {
        ASSERT_TRUE(ClickItem(FindWindowByName("PostProcesses"), del.c_str()));
        EXPECT_TRUE(asking());
        EXPECT_NE(processes().Find(longName), nullptr) << "one click";
        EXPECT_EQ(processes().deletion.question, "Delete graph \"" + longName + "\"?");
        answer();
        EXPECT_FALSE(asking());
        EXPECT_NE(processes().Find(longName), nullptr);
        EXPECT_TRUE(processes().window.open) << "the list stays";
    }
    // This time the question's own Delete button confirms the deletion.
    ASSERT_TRUE(ClickItem(FindWindowByName("PostProcesses"), del.c_str()));
    ASSERT_TRUE(ClickItem(FindWindowByName("Delete?"), "Delete"));
    EXPECT_EQ(processes().Find(longName), nullptr);
    EXPECT_EQ(processes().selected, nullptr);
    Step(ImVec2(600, 600));
    // The editor window may still exist inside ImGui, but it is no longer drawn after one frame.
    EXPECT_EQ(FindWindowByName(("PostProcess - " + longName).c_str())->Active, false);

    // The document holds the other graph alone, and reads back so.
    jsonxx::Object saved;
    // Saving and loading into a separate collection shows that the deleted graph is also gone from
    // the document.
    processes().Save(saved);
    PostProcesses read;
    read.Load(saved);
    ASSERT_EQ(read.graphs.size(), 1u);
    EXPECT_NE(read.Find("a"), nullptr);
}

// A graph read from a file, open in its editor.
PostProcess& LoadedGraph(PostProcesses& processes)
{
    // The JSON uses iL/iS for the index of the input layer and input slot, and oL/oS for the
    // output layer and output slot. The last link points at input slot 5 of the screen layer,
    // which the tests below expect to be kept but not drawn.
    processes.Create("fx");
    PostProcess& graph = *processes.Find("fx");
    graph.Load(Parse(R"({"layers": [{"type": "GradRot", "px": 0, "py": 0}, {"type": "Dummy2", "px": 150, "py": 0},
                                     {"type": "Screen", "px": 300, "py": 0}],
                         "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}, {"iL": 1, "iS": 1, "oL": 0, "oS": 0},
                                      {"iL": 2, "iS": 0, "oL": 1, "oS": 0}, {"iL": 2, "iS": 5, "oL": 1, "oS": 0}],
                         "scale": 1, "scrollx": 100, "scrolly": 100, "select": -1})"));
    // Selects the graph by setting the pointer directly, without going through Select.
    processes.selected = &graph;
    return graph;
}

PostProcess& PostProcessEditorTest::EditedGraph(bool empty)
{
    PostProcess& graph = LoadedGraph(processes());
    // Clear empties the graph after loading, which gives the cases that start from an empty graph.
    if (empty) graph.Clear();
    graph.window.open = true;
    graph.window.rect = std::array<float, 4>{0, 0, 800, 600};
    // Closes the list so the editor is the only window drawn.
    processes().window.open = false;
    // (900,650) is outside the 800x600 editor, so nothing is hovered during this frame.
    Step(ImVec2(900, 650));
    return graph;
}

// Linked inputs of the widget; none may be half linked.
int Links(const PostProcess& graph)
{
    int links = 0;
    for (const ImGuiNodesNode* node : graph.nodes.nodes) {
        for (const ImGuiNodesInput* input : node->inputs) {
            // An input must have both its source and its target set, or neither.
            EXPECT_EQ(input->source == nullptr, input->target == nullptr) << "half-linked " << input->name;
            links += input->source != nullptr;
        }
    }
    return links;
}

TEST_F(PostProcessEditorTest, LoadedGraphsGetTheirNodesAndLinksEvenWithTheWindowClosed)
{
    PostProcess& graph = LoadedGraph(processes());
    // A single frame builds the widget's nodes and links, even though LoadedGraph never opened the
    // editor window.
    Step(ImVec2(600, 600));
    ASSERT_EQ(graph.nodes.nodes.Size, 3);
    // Node i belongs to layer i, so the widget keeps the graph's layer order.
    for (int i = 0; i < 3; i++) EXPECT_EQ(graph.nodes.nodes[i]->element, graph.layers[size_t(i)]);
    EXPECT_EQ(graph.connects.size(), 4u);
    EXPECT_EQ(Links(graph), 3) << "the link to a slot that does not exist is kept, not drawn";
    // The frame used up everything that was waiting to be added to the widget.
    EXPECT_TRUE(graph.pending_nodes.empty());
    EXPECT_TRUE(graph.pending_connects.empty());

    // Removing the links clears them in both places: in the widget (input pins and output link
    // counts) and in the graph (connects and pipeline).
    graph.ClearConnections();
    EXPECT_EQ(Links(graph), 0);
    for (const ImGuiNodesNode* node : graph.nodes.nodes)
        for (const ImGuiNodesOutput* output : node->outputs) EXPECT_EQ(output->connections, 0);
    EXPECT_TRUE(graph.connects.empty());
    EXPECT_TRUE(graph.pipeline.empty());
    graph.window.open = true;
    // With the window open, the pins are drawn with no links for a few frames, and this must run
    // without failing.
    for (int i = 0; i < 3; i++) Step(ImVec2(600, 600));  // draws the unlinked pins
}

// The links the widget shows are the graph's links into pins that exist, one
// for one, and no input of the graph has two.
void ExpectWidgetAndGraphAgree(const PostProcess& graph)
{
    // Rebuilds the links the widget shows by matching each input's source pointer against every
    // output of every node.
    std::vector<Connect> shown;
    for (const ImGuiNodesNode* node : graph.nodes.nodes)
        for (int i = 0; i < node->inputs.Size; i++)
            for (const ImGuiNodesNode* from : graph.nodes.nodes)
                for (int o = 0; o < from->outputs.Size; o++)
                    if (node->inputs[i]->source == from->outputs[o])
                        shown.push_back({node->element, i, from->element, o});
    std::vector<Connect> wired;
    for (const Connect& c : graph.connects) {
        // Links into input slots that do not exist are skipped, since the widget cannot show them.
        if (c.inSlot < 0 || size_t(c.inSlot) >= c.in->inputs.size()) continue;
        // Every link that is still considered must be the only one into its input.
        EXPECT_EQ(std::count_if(graph.connects.begin(), graph.connects.end(),
                                [&c](const Connect& other) { return other.in == c.in && other.inSlot == c.inSlot; }),
                  1)
            << "two links into input " << c.inSlot << " of " << c.in->type;
        // A link is expected on screen only if its output slot exists too.
        if (c.outSlot >= 0 && size_t(c.outSlot) < c.out->outputs.size()) wired.push_back(c);
    }
    EXPECT_EQ(shown.size(), wired.size());
    // Order does not matter here: both lists must hold the same links, each the same number of
    // times.
    EXPECT_TRUE(std::is_permutation(shown.begin(), shown.end(), wired.begin(), wired.end()));
}

TEST_F(PostProcessEditorTest, AnInputHasOneLinkInTheFileTheGraphAndTheWidget)
{
    // Closes the list so the graph's editor is the only window.
    processes().window.open = false;
    processes().Create("fx");
    PostProcess& graph = *processes().Find("fx");
    graph.window.open = true;
    graph.window.rect = std::array<float, 4>{0, 0, 800, 600};
    processes().selected = &graph;
    // Log lines from here on are captured, so the drop message written during Load can be checked.
    LogCapture log;
    // Two links into the screen's input: the later one stays.
    graph.Load(Parse(R"({"layers": [{"type": "GradRot", "px": 0, "py": 0}, {"type": "GradRad", "px": 0, "py": 120},
                                     {"type": "Screen", "px": 250, "py": 60}],
                         "connects": [{"iL": 2, "iS": 0, "oL": 0, "oS": 0}, {"iL": 2, "iS": 0, "oL": 1, "oS": 0}],
                         "scale": 1, "scrollx": 100, "scrolly": 100, "select": -1})"));
    // The message names each end of the dropped link as its type, its layer index and its slot.
    EXPECT_TRUE(log.Contains("graph fx: link GradRot 0:[0] -> Screen 2:[0] dropped, a later link feeds the same input"));
    ASSERT_EQ(graph.connects.size(), 1u);
    // The link from layer 1 (GradRad) is kept, because it comes later in the file.
    EXPECT_EQ(graph.connects[0], (Connect{graph.layers[2], 0, graph.layers[1], 0}));
    jsonxx::Object saved;
    graph.Save(saved);
    EXPECT_EQ(saved.get<jsonxx::Array>("connects").size(), 1u);
    // Two frames build the widget from the graph before it is compared with the graph.
    Step(ImVec2(900, 650));
    Step(ImVec2(900, 650));
    ASSERT_EQ(graph.nodes.nodes.Size, 3);
    ExpectWidgetAndGraphAgree(graph);
    // GradRot feeds nothing at this point, so only GradRad and the screen are in the pipeline.
    EXPECT_EQ(graph.pipeline, (std::vector<Layer*>{graph.layers[1], graph.layers[2]}));

    // A link dragged into the occupied input replaces its link in both.
    ImGuiNodesNode* rot = graph.nodes.nodes[0];
    ImGuiNodesNode* sink = graph.nodes.nodes[2];
    log.Clear();
    // Drags from GradRot's output onto the screen input, which already has a link.
    Drag(Screen(graph, rot->outputs[0]->pos), Screen(graph, sink->inputs[0]->pos));
    ASSERT_EQ(graph.connects.size(), 1u);
    EXPECT_EQ(graph.connects[0], (Connect{graph.layers[2], 0, graph.layers[0], 0}));
    ExpectWidgetAndGraphAgree(graph);
    EXPECT_EQ(graph.pipeline, (std::vector<Layer*>{graph.layers[0], graph.layers[2]}));
    EXPECT_EQ(log.Errors(), 0) << "the widget let go of the old link first";

    // Pulled off its input, the link leaves both.
    Drag(Screen(graph, sink->inputs[0]->pos), ImVec2(700, 500));
    EXPECT_TRUE(graph.connects.empty());
    ExpectWidgetAndGraphAgree(graph);
    EXPECT_TRUE(graph.pipeline.empty());
}

// The text the last window that ended wrote while logging to the clipboard.
std::string gClipboard;
// Its parameters match ImGui's SetClipboardTextFn hook: user data, then the text.
void KeepClipboard(void*, const char* text)
{
    gClipboard = text;
}

TEST_F(PostProcessEditorTest, DebugListsNameEachLinkEndWithOnePrefix)
{
    PostProcess& graph = LoadedGraph(processes());
    graph.window.open = true;
    graph.window.rect = std::array<float, 4>{0, 0, 800, 600};
    processes().window.open = false;
    // This global turns on the debug lists. It is reset right after the frames, so later tests are
    // not affected.
    gPostProcessDebug = true;
    GetIO().SetClipboardTextFn = KeepClipboard;
    // The graph's window ends the log and hands over its text.
    scene = [this] {
        // Logging starts before the GUI, so the text the windows write during the frame goes to
        // the clipboard hook.
        LogToClipboard();
        processes().GUI();
    };
    Step(ImVec2(900, 650));
    Step(ImVec2(900, 650));
    gPostProcessDebug = false;
    ASSERT_FALSE(graph.connects.empty());
    for (const Connect& c : graph.connects) {
        for (const auto& [layer, slot] : {std::pair{c.out, c.outSlot}, std::pair{c.in, c.inSlot}}) {
            // Each link end is formatted here the same way the debug list is expected to write it:
            // a pointer, then the slot in brackets.
            const std::string end = StringFormat("%p:[%d]", static_cast<void*>(layer), slot);
            // This build's %p output starts with "0x", so the check below can catch a second
            // prefix added in front of it.
            EXPECT_EQ(end.rfind("0x", 0), 0u) << end;
            EXPECT_NE(gClipboard.find(end), std::string::npos) << end << " not in\n" << gClipboard;
        }
    }
    EXPECT_EQ(gClipboard.find("0x0x"), std::string::npos) << gClipboard;
}

// A layer of a type this build lacks gets a node with its type's name, the
// pins its links need and a mark that it is unknown; being shown moves
// nothing that is saved.
TEST_F(PostProcessEditorTest, ALayerOfAnUnknownTypeHasAMarkedNodeWithItsLinks)
{
    processes().Create("fx");
    PostProcess& graph = *processes().Find("fx");
    // Captures message boxes, so the one box raised by loading the unknown type can be counted.
    BoxCapture boxes;
    graph.Load(Parse(R"({"layers": [{"type": "GradRot", "px": 0, "py": 0},
                                     {"type": "Glow2", "px": 150.1, "py": 0.1, "map": [], "strength": 3},
                                     {"type": "Screen", "px": 300, "py": 0}],
                         "connects": [{"iL": 1, "iS": 1, "oL": 0, "oS": 0}, {"iL": 2, "iS": 0, "oL": 1, "oS": 0}],
                         "scale": 1, "scrollx": 100, "scrolly": 100, "select": -1})"));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    processes().selected = &graph;
    graph.window.open = true;
    graph.window.rect = std::array<float, 4>{0, 0, 800, 600};
    processes().window.open = false;
    jsonxx::Object before;
    // Saves before any frame is drawn, to compare with a save taken after the node has been shown.
    graph.Save(before);
    for (int i = 0; i < 3; i++) Step(ImVec2(900, 650));

    ASSERT_EQ(graph.nodes.nodes.Size, 3);
    const ImGuiNodesNode* kept = graph.nodes.nodes[1];
    EXPECT_EQ(kept->element, graph.layers[1]);
    EXPECT_STREQ(kept->name, "Glow2");
    // Two inputs, because the file links into input slot 1. One output, because slot 0 is the only
    // output the links use.
    ASSERT_EQ(kept->inputs.Size, 2);
    ASSERT_EQ(kept->outputs.Size, 1);
    EXPECT_EQ(kept->inputs[1]->source, graph.nodes.nodes[0]->outputs[0]);
    EXPECT_EQ(graph.nodes.nodes[2]->inputs[0]->source, kept->outputs[0]);
    EXPECT_EQ(Links(graph), 2);
    // Its node is filled in the colour of an unknown type.
    const ImU32 unknownFill = ImColor(0.5f, 0.125f, 0.125f, 0.5f);
    bool marked = false;
    for (ImGuiWindow* window : GetCurrentContext()->Windows) {
        // Only the node canvas windows, whose names contain "##nodes", are searched for the fill
        // colour.
        if (std::string(window->Name).find("##nodes") == std::string::npos) continue;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) marked = marked || vertex.col == unknownFill;
    }
    EXPECT_TRUE(marked);

    jsonxx::Object after;
    graph.Save(after);
    // The save must be identical, including the fractional positions 150.1 and 0.1 and the extra
    // fields "map" and "strength".
    EXPECT_EQ(after.json(), before.json());
}

// The file dialog answers a cancel to an open dialog.
int gCancelled = 0;
bool Cancel(const char*, const std::vector<std::string>&, bool open, std::string*)
{
    // Adding the bool counts only open dialogs: true adds 1 and false adds 0.
    gCancelled += open;
    // Returning false tells the caller the dialog was cancelled, so the path is left unset.
    return false;
}

TEST_F(PostProcessEditorTest, ACancelledImportChangesNothing)
{
    PostProcess& graph = EditedGraph();
    jsonxx::Object before;
    graph.Save(before);
    // Installs the cancelling hook and keeps the previous one, which is put back once the import
    // has run.
    FileDialogHook previous = PlatformSetFileDialogHook(Cancel);
    ImGuiWindow* window = FindWindowByName("PostProcess - fx");
    ASSERT_TRUE(OpenFirstMenu(window)) << "no \"File\" menu";
    ASSERT_TRUE(Choose("Import"));
    PlatformSetFileDialogHook(previous);
    // The import asked for exactly one open dialog.
    EXPECT_EQ(gCancelled, 1);
    jsonxx::Object after;
    graph.Save(after);
    EXPECT_EQ(after.json(), before.json());
    EXPECT_EQ(graph.nodes.nodes.Size, 3);
}

// The file dialog answers an open dialog with gChosen.
std::string gChosen;
bool Chosen(const char*, const std::vector<std::string>&, bool open, std::string* path)
{
    // Writes the chosen path only for an open dialog. Returning false for any other dialog makes
    // it look cancelled.
    if (open) *path = gChosen;
    return open;
}

// A graph's whole-graph edits from its menus. A file that holds no graph is
// refused with its line and no question; an edit that would take layers or
// links asks first, and only its confirmation changes the graph. What the
// document then saves reads back as the answer left it.
TEST_F(PostProcessEditorTest, WholeGraphEditsAskFirstAndImportTakesOnlyAGraph)
{
    TempDir dir;
    dir.Write("graph.json", R"({"layers": [{"type": "R2T", "px": 0, "py": 0}, {"type": "Screen", "px": 128, "py": 0}],
                                "connects": [{"iL": 1, "iS": 0, "oL": 0, "oS": 0}],
                                "scale": 1, "scrollx": 0, "scrolly": 0, "select": -1})");
    // This file is JSON cut off before its final closing brace.
    dir.Write("typo.json", R"({"layers": [{"type": "R2T"}])");
    dir.Write("text.json", "a graph");
    dir.Write("empty.json", "");
    // Here "layers" is an object instead of an array.
    dir.Write("object.json", R"({"layers": {"0": {"type": "R2T"}}, "connects": []})");
    const std::string project = ENGINE_SAMPLE_DATA "/demo.json";
    auto in = [&dir](const char* name) { return dir.File(name); };
    // before is the layer list of LoadedGraph. r2tOnScreen is what graph.json holds, and also what
    // Reset is expected to leave.
    const std::vector<std::string> before = {"GradRot", "Dummy2", "Screen"}, r2tOnScreen = {"R2T", "Screen"};

    // Each case starts from the graph LoadedGraph reads, or from that graph emptied.
    enum Start { Loaded, Empty };
    // Each row gives the menu and item, the dialog's answer, the graph to start from, how the
    // question is answered (if one is asked), the expected error line, and the layer types and
    // link count the saved document must hold.
    const struct Case {
        const char* menu;
        const char* item;
        std::string file;  // the dialog's answer
        Start start;
        std::optional<Reply> reply;  // none: no question is asked
        std::string line;            // an error line that names the file and why
        std::vector<std::string> layers;
        size_t links;
    } cases[] = {
        {"File", "Import", project, Loaded, {}, "demo.json is not a graph file (a project document", before, 4},
        {"File", "Import", in("object.json"), Loaded, {}, "object.json is not a graph file (no \"layers\"", before, 4},
        {"File", "Import", in("typo.json"), Loaded, {}, "typo.json is not a graph file (", before, 4},
        {"File", "Import", in("text.json"), Loaded, {}, "text.json is not a graph file (", before, 4},
        {"File", "Import", in("empty.json"), Loaded, {}, "empty.json is not a graph file (empty)", before, 4},
        {"File", "Import", in("missing.json"), Loaded, {}, "missing.json", before, 4},
        {"File", "Import", in("graph.json"), Loaded, Reply::Cancel, "", before, 4},
        {"File", "Import", in("graph.json"), Loaded, Reply::Escape, "", before, 4},
        {"File", "Import", in("graph.json"), Loaded, Reply::Close, "", before, 4},
        {"File", "Import", in("graph.json"), Loaded, Reply::Confirm, "", r2tOnScreen, 1},
        {"File", "Import", in("graph.json"), Empty, {}, "", r2tOnScreen, 1},
        {"Edit", "Clear", "", Loaded, Reply::Escape, "", before, 4},
        {"Edit", "Clear", "", Loaded, Reply::Confirm, "", {}, 0},
        {"Edit", "Reset", "", Loaded, Reply::Cancel, "", before, 4},
        {"Edit", "Reset", "", Loaded, Reply::Confirm, "", r2tOnScreen, 1},
        {"Edit", "Reset", "", Empty, {}, "", r2tOnScreen, 1},
        {"Edit", "Clear connections", "", Loaded, Reply::Close, "", before, 4},
        {"Edit", "Clear connections", "", Loaded, Reply::Confirm, "", before, 0},
    };
    FileDialogHook previous = PlatformSetFileDialogHook(Chosen);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.item << " " << c.file << " into a " << (c.start ? "empty" : "loaded")
                                          << " graph, " << (c.reply ? ReplyName(*c.reply) : "no question"));
        // Removes every graph so each case starts from a new "fx".
        processes().Clear();
        PostProcess& graph = EditedGraph(c.start == Empty);
        jsonxx::Object kept;
        graph.Save(kept);
        // The path the Chosen hook will return for this case.
        gChosen = c.file;

        LogCapture log;
        ImGuiWindow* window = FindWindowByName("PostProcess - fx");
        ASSERT_NE(window, nullptr);
        // Builds the ID of the menu's label the way ImGui does inside a menu bar: the label's
        // hash, seeded with the menu bar's ID.
        const ImGuiID menu = ImHashStr(c.menu, 0, window->GetID("##menubar"));
        ASSERT_TRUE(ClickId(window, menu, c.menu, false)) << "no \"" << c.menu << "\" menu";
        ASSERT_TRUE(Choose(c.item));
        // Gives the question one frame to appear, if the item asks one.
        Step(ImVec2(900, 650));
        // The question window's title is the item's name followed by a question mark.
        const std::string title = std::string(c.item) + "?";
        ImGuiWindow* question = FindWindowByName(title.c_str());
        // The question must be up exactly in the cases that expect a reply.
        EXPECT_EQ(question && question->Active, c.reply.has_value()) << "the question";
        if (c.reply) {
            EXPECT_NE(graph.confirmation.question.find("graph \"fx\""), std::string::npos);
            EXPECT_NE(graph.confirmation.question.find(c.file), std::string::npos);
            jsonxx::Object asking;
            graph.Save(asking);
            EXPECT_EQ(asking.json(), kept.json()) << "nothing changes while it asks";
            // Answer picks the reply inside the named question window, using this fixture's Click
            // and Step.
            ASSERT_TRUE(Answer(
                title.c_str(), *c.reply, [this](ImVec2 at) { Click(at); }, [this] { Step(ImVec2(900, 650)); }));
            Step(ImVec2(900, 650));
            EXPECT_EQ(GetCurrentContext()->OpenPopupStack.Size, 0) << "the question closed";
        }
        EXPECT_TRUE(graph.window.open) << "the editor stays";
        if (c.line.empty()) {
            // Shows the last log line, if there is one, to explain an unexpected error.
            EXPECT_EQ(log.Errors(), 0) << (log.Lines().empty() ? "" : log.Lines().back());
        } else {
            EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? "no line" : log.Lines().back());
        }

        // The document holds what the answer left, and reads back so.
        jsonxx::Object saved;
        // Saving and loading the whole collection checks the document itself, not just the graph
        // in memory.
        processes().Save(saved);
        PostProcesses read;
        read.Load(saved);
        const PostProcess* back = read.Find("fx");
        ASSERT_NE(back, nullptr);
        std::vector<std::string> types;
        for (const Layer* layer : back->layers) types.push_back(layer->type);
        EXPECT_EQ(types, c.layers);
        EXPECT_EQ(back->connects.size(), c.links);
        jsonxx::Object now;
        graph.Save(now);
        // When the case expects the original layers and all four links, the graph's own save must
        // match the first save exactly.
        if (c.layers == before && c.links == 4) {
            EXPECT_EQ(now.json(), kept.json()) << "kept whole";
        }
    }
    PlatformSetFileDialogHook(previous);
}

TEST_F(PostProcessEditorTest, R2TStepsThroughTheTargetsThatExist)
{
    // A standalone R2T layer that belongs to no graph.
    std::unique_ptr<Layer> r2t(Layers().Create("R2T"));
    // Each frame draws only this layer's node controls, in a fixed 200x100 window.
    scene = [&r2t] {
        SetNextWindowPos(ImVec2(0, 0));
        SetNextWindowSize(ImVec2(200, 100));
        Begin("r2t");
        r2t->NodeGUI();
        End();
    };
    // The IDs of the + and - buttons include the layer's address, which keeps them separate from
    // any other R2T layer.
    const std::string plus = StringFormat("+##%p+", static_cast<void*>(r2t.get()));
    const std::string minus = StringFormat("-##%p-", static_cast<void*>(r2t.get()));
    Step(ImVec2(600, 600));
    ASSERT_TRUE(ClickItem(FindWindowByName("r2t"), plus.c_str()));
    EXPECT_EQ(r2t->Value("texture")[0], 0) << "no targets: the index stays at 0";

    // Three render targets make 0, 1 and 2 the valid texture indices.
    for (int i = 0; i < 3; i++) ASSERT_TRUE(engine->renderTargets.Append());
    // The layer's "texture" value is read and written through this pointer, so each case can set
    // the starting index directly.
    float* index = r2t->Value("texture");
    const struct {
        const std::string& button;
        float from, want;
    } cases[] = {{plus, 0, 1}, {plus, 2, 2}, {plus, 7, 2}, {minus, 1, 0}, {minus, 0, 0}, {minus, -3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button + " from " + std::to_string(c.from));
        index[0] = c.from;
        ASSERT_TRUE(ClickItem(FindWindowByName("r2t"), c.button.c_str()));
        EXPECT_EQ(index[0], c.want);
    }
}

}  // namespace
