// The editor driven by random input from a fixed seed: clicks, right clicks,
// double clicks and drags in the windows that are open (menus and the graph
// editor included), the wheel, keys with and without modifiers, and typing,
// over the sample's project with the graph being edited rendered every frame, as a host that plays
// what is edited would (the other graphs render once at each load). Nothing
// may crash, log an error or leave GL objects behind: halfway and at the end
// the engine is made afresh and the document loaded again, and the live GL
// objects must be as many at the end as halfway.
// ENGINE_SOAK_FRAMES sets the length (scripts/soak.sh runs a long one).

#define IMGUI_DEFINE_MATH_OPERATORS
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <imgui.h>
#include <imgui_internal.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <engine.h>

#include "engine/editor.h"
#include "engine/engine.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "window/window.h"
#include "gl_fixture.h"
#include "test_support.h"

namespace {

constexpr unsigned kSeed = 20261212;
constexpr int kSettleFrames = 30;
// The engine's size, and so the size every layer renders at: at a quarter of
// the display's size the software driver keeps up with the sample's longer
// graphs. The GUI keeps the whole display.
constexpr int kEngineWidth = 320, kEngineHeight = 180;

// The GL objects of the live context ("texture 12", ...), found by asking
// for every name up to a bound far above what the run makes.
std::vector<std::string> LiveGLObjects()
{
    static const struct {
        const char* kind;
        GLboolean (*is)(GLuint);
    } kinds[] = {{"texture", [](GLuint n) { return glIsTexture(n); }},
                 {"framebuffer", [](GLuint n) { return glIsFramebuffer(n); }},
                 {"renderbuffer", [](GLuint n) { return glIsRenderbuffer(n); }},
                 {"buffer", [](GLuint n) { return glIsBuffer(n); }},
                 {"program", [](GLuint n) { return glIsProgram(n); }},
                 {"shader", [](GLuint n) { return glIsShader(n); }}};
    std::vector<std::string> live;
    for (const auto& kind : kinds)
        for (GLuint name = 1; name < 16384; name++)
            if (kind.is(name)) live.push_back(std::string(kind.kind) + " " + std::to_string(name));
    return live;
}

// What after holds that before does not, one per line.
std::string Added(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::string added;
    for (const std::string& object : after)
        if (std::find(before.begin(), before.end(), object) == before.end()) added += object + "\n";
    return added;
}

class Soak : public GLTest {
protected:
    void SetUp() override
    {
        enImGuiInit(gWindow);
        // The glue's own frame once, for its font texture.
        enImGuiNewFrame();
        enImGuiRender();
        const unsigned char white[4] = {255, 255, 255, 255};
        title = MakeTextureRGBA(1, 1, white);
    }
    void TearDown() override
    {
        enImGuiDestroy();
        glDeleteTextures(1, &title);
    }

    // As the sample host does it: the document, then the texture its
    // "Texture" layer shows.
    void Load()
    {
        enLoad(document.data(), int(document.size()), true, false);
        enPostProcessAddTexture("title", title);
        ShowAGraph();
    }

    // The graph list and a graph's editor open, the document's graphs back
    // when the input has deleted them all: the input is meant for graphs.
    void ShowAGraph()
    {
        PostProcesses& processes = gEngine->postProcesses;
        if (processes.graphs.empty()) processes.Load(Parse(document).get<jsonxx::Object>("PostProcesses"));
        processes.window.open = true;
        if (!processes.selected && !processes.graphs.empty()) {
            auto graph = processes.graphs.begin();
            std::advance(graph, Pick(processes.graphs.size()));
            processes.Select(graph->first);
        }
        if (processes.selected) processes.selected->window.open = true;
    }

    // One editor frame as the application makes it, with the input set by
    // the caller left in place of the window system's.
    void Frame()
    {
        enPreProcess(frame * 17);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        if (const PostProcess* graph = gEngine->postProcesses.selected) enPostProcessRender(graph->name.c_str());
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        MainMenu(*gEngine);
        enImGuiRender();
        io.MouseWheel = 0;
        frame++;
    }

    // A window dragged off the display is put back, as a user would.
    static void KeepWindowsOnScreen()
    {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (!window->Active || (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup))) continue;
            const ImVec2 most(ImMax(0.0f, 1280 - window->Size.x), ImMax(20.0f, 720 - window->Size.y));
            const ImVec2 at(ImClamp(window->Pos.x, 0.0f, most.x), ImClamp(window->Pos.y, 20.0f, most.y));
            if (at.x != window->Pos.x || at.y != window->Pos.y) ImGui::SetWindowPos(window->Name, at);
        }
    }

    // A point inside a window that is showing: more often the newest (an open
    // menu or popup), else any; the whole display when none is.
    ImVec2 Somewhere()
    {
        std::vector<ImGuiWindow*> shown;
        for (ImGuiWindow* window : GImGui->Windows)
            if (window->Active && !window->Hidden) shown.push_back(window);
        ImRect area(0, 0, 1280, 720);
        if (!shown.empty()) {
            ImGuiWindow* window = Chance(2) ? shown.back() : shown[Pick(shown.size())];
            area = window->Rect();
        }
        std::uniform_real_distribution<float> x(area.Min.x, area.Max.x), y(area.Min.y, area.Max.y);
        return ImVec2(x(random), y(random));
    }

    // A node's title or one of its pins in the graph being edited, else
    // anywhere: how links are drawn, nodes moved and picked for deletion.
    ImVec2 OnAGraph()
    {
        PostProcess* graph = gEngine->postProcesses.selected;
        if (!graph || graph->nodes.nodes.empty() || Chance(4)) return Somewhere();
        const ImGui::ImGuiNodesNode* node = graph->nodes.nodes[int(Pick(size_t(graph->nodes.nodes.Size)))];
        ImVec2 at = node->area_name.GetCenter();
        if (Chance(2) && !node->outputs.empty())
            at = node->outputs[int(Pick(size_t(node->outputs.Size)))]->area_pin.GetCenter();
        else if (Chance(2) && !node->inputs.empty())
            at = node->inputs[int(Pick(size_t(node->inputs.Size)))]->area_pin.GetCenter();
        return at * graph->nodes.scale + graph->nodes.pos + graph->nodes.scroll;
    }

    ImVec2 OnANode()
    {
        PostProcess* graph = gEngine->postProcesses.selected;
        if (!graph || graph->nodes.nodes.empty()) return Somewhere();
        const ImGui::ImGuiNodesNode* node = graph->nodes.nodes[int(Pick(size_t(graph->nodes.nodes.Size)))];
        return node->area_name.GetCenter() * graph->nodes.scale + graph->nodes.pos + graph->nodes.scroll;
    }

    ImVec2 OnTheCanvas()
    {
        PostProcess* graph = gEngine->postProcesses.selected;
        if (!graph) return Somewhere();
        std::uniform_real_distribution<float> x(0, graph->nodes.size.x), y(0, graph->nodes.size.y);
        return graph->nodes.pos + ImVec2(x(random), y(random));
    }

    ImVec2 Anywhere() { return Chance(2) ? OnAGraph() : Somewhere(); }

    bool Chance(int oneIn) { return Pick(size_t(oneIn)) == 0; }
    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); }

    void Press(int button, ImVec2 at, int frames = 1)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        Frame();
        io.MouseDown[button] = true;
        for (int i = 0; i < frames; i++) Frame();
        io.MouseDown[button] = false;
        Frame();
    }

    void Key(int key)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = Chance(4);
        io.KeyShift = Chance(4);
        io.KeysDown[key] = true;
        Frame();
        io.KeysDown[key] = false;
        Frame();
        io.KeyCtrl = io.KeyShift = false;
    }

    // The live GL objects with the document in a fresh engine after a few
    // quiet frames; the random input goes on in that engine. A load adds to
    // the project (render targets are appended), hence the fresh engine.
    std::vector<std::string> Reloaded()
    {
        ImGuiIO& io = ImGui::GetIO();
        for (bool& down : io.MouseDown) down = false;
        EXPECT_TRUE(enNew(kEngineWidth, kEngineHeight));
        Load();
        // Both previews shown: their framebuffers are made once per process,
        // whenever the input first shows them.
        if (PostProcess* graph = gEngine->postProcesses.selected; graph && !graph->layers.empty()) {
            graph->selected = graph->layers.front();
            graph->nodes.view_element = graph->layers.back();
        }
        for (int i = 0; i < kSettleFrames; i++) Frame();
        return LiveGLObjects();
    }

    // One random action of one to a few frames.
    void Act()
    {
        static const int keys[] = {GLFW_KEY_DELETE, GLFW_KEY_BACKSPACE, GLFW_KEY_ENTER,    GLFW_KEY_ESCAPE,
                                   GLFW_KEY_LEFT,   GLFW_KEY_RIGHT,     GLFW_KEY_UP,       GLFW_KEY_DOWN,
                                   GLFW_KEY_HOME,   GLFW_KEY_END,       GLFW_KEY_TAB,      GLFW_KEY_SPACE,
                                   GLFW_KEY_A,      GLFW_KEY_C,         GLFW_KEY_V,        GLFW_KEY_X,
                                   GLFW_KEY_Z,      GLFW_KEY_PAGE_UP,   GLFW_KEY_PAGE_DOWN};
        ImGuiIO& io = ImGui::GetIO();
        if (Chance(25)) ShowAGraph();
        KeepWindowsOnScreen();
        switch (Pick(9)) {
        case 0:
        case 1:
            Press(0, Anywhere());
            break;
        case 2:
            // A context menu (a node's, or the canvas's that adds nodes),
            // mostly followed into its items and sub-menus.
            Press(1, Chance(2) ? OnANode() : OnTheCanvas());
            for (int i = 0; i < 3 && !Chance(4); i++) {
                ImGuiWindow* popup = GImGui->Windows.back();
                if (!popup->Active || !(popup->Flags & ImGuiWindowFlags_Popup)) break;
                std::uniform_real_distribution<float> x(popup->Rect().Min.x, popup->Rect().Max.x),
                    y(popup->Rect().Min.y, popup->Rect().Max.y);
                Press(0, ImVec2(x(random), y(random)));
            }
            break;
        case 3:
            Press(0, Anywhere());
            Press(0, io.MousePos);
            break;
        case 4: {
            const ImVec2 from = Anywhere(), to = Anywhere();
            io.MousePos = from;
            Frame();
            io.MouseDown[0] = true;
            Frame();
            for (int i = 1; i <= 4; i++) {
                io.MousePos = from + (to - from) * (float(i) / 4);
                Frame();
            }
            io.MouseDown[0] = false;
            Frame();
            break;
        }
        case 5:
            io.MousePos = Somewhere();
            io.MouseWheel = Chance(2) ? 1.0f : -1.0f;
            Frame();
            break;
        case 6:
            io.MousePos = Anywhere();
            Key(keys[Pick(sizeof keys / sizeof keys[0])]);
            break;
        case 7:
            for (int i = 0; i < 4; i++) io.AddInputCharacter(unsigned(' ' + Pick(95)));
            Frame();
            break;
        default:
            // The main menu bar.
            Press(0, ImVec2(float(Pick(300)), 8));
            break;
        }
    }

    ScopedEngine engine{kEngineWidth, kEngineHeight};
    std::string document = ReadFile(ENGINE_SAMPLE_DATA "/demo.json");
    std::mt19937 random{kSeed};
    int frame = 0;
    GLuint title = 0;
};

TEST_F(Soak, RandomInputBreaksNothingAndLeavesNoGLObjects)
{
    ASSERT_FALSE(document.empty());
    const char* length = std::getenv("ENGINE_SOAK_FRAMES");
    const int frames = length ? std::atoi(length) : 10000;
    TempDir folder(true);  // whatever the input saves stays in here
    LogCapture log;
    BoxCapture boxes;

    Load();
    ASSERT_FALSE(gEngine->postProcesses.graphs.empty());
    // The first half makes what the editor makes once (its previews, its
    // drawing programs); from then on the count must stay where it is.
    while (frame < frames / 2) Act();
    const std::vector<std::string> before = Reloaded();
    while (frame < frames) Act();
    const std::vector<std::string> after = Reloaded();
    EXPECT_EQ(after.size(), before.size()) << "after " << frame << " frames, new:\n" << Added(before, after);
    EXPECT_EQ(log.Errors(), 0);
    for (const std::string& line : log.Lines())
        if (line.rfind("*** ", 0) == 0) ADD_FAILURE() << line;
    for (const CapturedBox& box : boxes.Boxes()) ADD_FAILURE() << box.caption << ": " << box.text;
}

}  // namespace
