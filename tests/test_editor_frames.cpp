// The editor through the real frame: the GUI glue, the shell and every window
// over the engine's window, and a screenshot of it.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <engine.h>
#include <imgui.h>
#include <stb/stb_image_write.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "cameras/cameras.h"
#include "engine/editor.h"
#include "engine/engine.h"
#include "gl_fixture.h"
#include "gui/gui.h"
#include "layers/layer.h"
#include "nodes/nodes.h"
#include "platform/counter.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "test_support.h"
#include "window/window.h"

namespace {

class EditorFrames : public GLTest {
protected:
    void SetUp() override
    {
        Shell() = EditorShell();
        enImGuiInit(enWindowGet());
        ASSERT_TRUE(enNew(1280, 720));
        gEngine->active = true;
        gEngine->sync.bpm = 120;
    }
    void TearDown() override
    {
        enImGuiDestroy();
        DeleteEngine();
        Shell() = EditorShell();
    }
    // The main windows of the editor, open.
    static void OpenWindows(bool all)
    {
        gEngine->cameras.Get("camera")->window.open = true;
        gEngine->cameras.window.open = true;
        gEngine->sync.window.open = true;
        gEngine->inputs.window.open = true;
        gEngine->measurements.cpuWindow.open = true;
        Shell().aboutOpen = true;
        if (!all) return;
        for (Data* part : gEngine->parts) part->window.open = true;
        gEngine->measurements.gpuWindow.open = true;
        gEngine->measurements.deployTextures->window.open = true;
        Shell().demoWindowOpen = true;
        Shell().gitLogOpen = true;
        Shell().gitLogName = "missing";
    }
};

}  // namespace

TEST_F(EditorFrames, ThreeHundredFramesWithEveryWindowOpenLogNoError)
{
    LogCapture log;
    OpenWindows(true);
    gEngine->renderTargets.Append();
    for (int frame = 0; frame < 300; frame++) {
        enPreProcess(frame * 16);
        enPostProcess();
        ASSERT_TRUE(GUIReady());
    }
    EXPECT_EQ(log.Errors(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(gEngine->guiMode, 0);
}

// A graph of thousands of nodes, every one of them in view: its editor draws
// more vertices than 16-bit indices reach, frame after frame.
TEST_F(EditorFrames, AGraphOfThousandsOfNodesDraws)
{
    LogCapture log;
    ASSERT_TRUE(gEngine->postProcesses.Create("large"));
    PostProcess* graph = gEngine->postProcesses.Find("large");
    ASSERT_NE(graph, nullptr);
    graph->Clear();
    constexpr int kColumns = 50, kRows = 60;
    for (int row = 0; row < kRows; row++)
        for (int column = 0; column < kColumns; column++)
            ASSERT_NE(graph->AddNode("Dummy", float(column * 16), float(row * 8)), nullptr);
    gEngine->postProcesses.Select("large");
    graph->window.open = true;
    graph->window.rect = std::array<float, 4>{0, 0, 1280, 720};

    size_t most = 0;
    for (int frame = 0; frame < 5; frame++) {
        enPreProcess(frame * 16);
        enPostProcess();
        ASSERT_TRUE(GUIReady());
        for (int n = 0; n < ImGui::GetDrawData()->CmdListsCount; n++)
            most = std::max(most, size_t(ImGui::GetDrawData()->CmdLists[n]->VtxBuffer.Size));
    }
    EXPECT_EQ(graph->layers.size(), size_t(kColumns * kRows));
    EXPECT_GT(most, size_t(1) << 16);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.Errors(), 0);
}

// In the camera view every press of Up or Down steps once, however short (a
// press and its release in one poll of a slow frame), two taps twice; a held
// key steps once. A tap in the editor's mode is not the camera view's in a
// later frame.
TEST_F(EditorFrames, EveryPressOfUpOrDownStepsTheCameraViewOnce)
{
    LogCapture log;
    Cameras& cameras = gEngine->cameras;
    for (const char* name : {"a", "b", "c"}) cameras.Get(name);
    GLFWwindow* window = enWindowGet();
    constexpr int up = GLFW_KEY_UP, down = GLFW_KEY_DOWN;
    constexpr int press = GLFW_PRESS, release = GLFW_RELEASE, repeat = GLFW_REPEAT;
    const struct Case {
        const char* what;
        int mode;  // of the frame after the poll
        std::vector<std::pair<int, int>> poll;
        const char *from, *to;
    } cases[] = {
        {"up tapped", 1, {{up, press}, {up, release}}, "a", "b"},
        {"up tapped twice", 1, {{up, press}, {up, release}, {up, press}, {up, release}}, "a", "c"},
        {"down tapped, round the first", 1, {{down, press}, {down, release}}, "a", "c"},
        {"up tapped, round the last", 1, {{up, press}, {up, release}}, "c", "a"},
        {"up and down tapped", 1, {{up, press}, {up, release}, {down, press}, {down, release}}, "b", "b"},
        {"up held, repeating", 1, {{up, press}, {up, repeat}, {up, repeat}}, "a", "b"},
        {"up tapped in the editor", 0, {{up, press}, {up, release}}, "a", "a"},
    };
    auto frame = [] {
        enPreProcess(0);
        enPostProcess();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gEngine->guiMode = c.mode;
        cameras.selected = cameras.cameras.find(c.from);
        for (const auto& [key, action] : c.poll) WindowOnKey(window, key, 0, action, 0);
        frame();
        gEngine->guiMode = 1;
        frame();  // no events: a held key does not step again
        ASSERT_NE(cameras.Selected(), nullptr);
        EXPECT_EQ(cameras.Selected()->name, c.to);
        for (int key : {up, down}) WindowOnKey(window, key, 0, release, 0);
        frame();
    }
    gEngine->guiMode = 0;
    EXPECT_EQ(log.Errors(), 0);
}

namespace {

int64_t gTicks = 0;
int64_t Ticks()
{
    return gTicks;
}

}  // namespace

// On a heavy demo of five frames a second, a double click on a node (two
// presses 150 ms apart, each held 50 ms) opens its parameters, though its
// presses and releases come between frames. The pointer stands on the node
// through the glue's hook: the display's focus, which the GUI otherwise
// reads the pointer by, belongs to whichever test showed a window last.
namespace {
double gPointerX = 0, gPointerY = 0;
void PointerAt(double* x, double* y)
{
    *x = gPointerX;
    *y = gPointerY;
}
}  // namespace

TEST_F(EditorFrames, ADoubleClickOnANodeAtFiveFramesASecondOpensItsParameters)
{
    GLFWwindow* window = enWindowGet();
    glfwSetWindowSize(window, 1280, 720);
    for (int i = 0; i < 10; i++) glfwPollEvents();
    LogCapture log;
    ASSERT_TRUE(gEngine->postProcesses.Create("clicks"));
    PostProcess* graph = gEngine->postProcesses.Find("clicks");
    ASSERT_NE(graph, nullptr);
    graph->Clear();
    ASSERT_NE(graph->AddNode("Dummy", 200, 150), nullptr);
    gEngine->postProcesses.Select("clicks");
    graph->window.open = true;
    graph->window.rect = std::array<float, 4>{0, 0, 1280, 720};
    graph->selected = nullptr;

    PlatformSetCounterHook(Ticks);
    gPointerX = gPointerY = -1;
    GUISetPointerHook(PointerAt);
    const int64_t ms = int64_t(PlatformCounterFrequency()) / 1000;
    // A button's event, and a frame, at a counter time.
    auto eventAt = [&](int64_t time, int action) {
        gTicks = time;
        WindowOnMouseButton(window, GLFW_MOUSE_BUTTON_LEFT, action, 0);
    };
    auto frameAt = [&](int64_t time) {
        gTicks = time;
        enPreProcess(0);
        enPostProcess();
    };
    int64_t now = 100000 * ms;
    for (int i = 0; i < 3; i++) frameAt(now += 200 * ms);
    ASSERT_EQ(graph->nodes.nodes.Size, 1);
    const ImGui::ImGuiNodesNode* node = graph->nodes.nodes[0];

    const ImVec2 centre = node->area_node.GetCenter();
    gPointerX = double(centre.x * graph->nodes.scale + graph->nodes.pos.x + graph->nodes.scroll.x);
    gPointerY = double(centre.y * graph->nodes.scale + graph->nodes.pos.y + graph->nodes.scroll.y);
    frameAt(now += 200 * ms);  // over the node
    const int64_t start = now;
    eventAt(start + 10 * ms, GLFW_PRESS);
    eventAt(start + 60 * ms, GLFW_RELEASE);
    eventAt(start + 160 * ms, GLFW_PRESS);
    frameAt(now += 200 * ms);
    eventAt(start + 210 * ms, GLFW_RELEASE);
    for (int i = 0; i < 5; i++) frameAt(now += 200 * ms);
    GUISetPointerHook(nullptr);
    PlatformSetCounterHook(nullptr);
    EXPECT_EQ(graph->selected, node->element);
    EXPECT_EQ(log.Errors(), 0);
    glfwSetWindowSize(window, 64, 64);
}

// A fresh copy of the sample opened in the editor and closed (the exit's
// autosave) after frames with no edit, whichever windows were opened, moved,
// scrolled, zoomed, filtered and closed on the way: the next start names no
// autosave. An edit of any kind a user makes, and it does.
TEST_F(EditorFrames, TheNextStartOffersTheAutosaveOnlyAfterAnEdit)
{
    const std::string sample = ReadFile(ENGINE_SAMPLE_DATA "/demo.json");
    ASSERT_FALSE(sample.empty());
    const auto graph = [](const char* name) { return gEngine->postProcesses.Find(name); };
    const auto layer = [&](const char* graphName, const char* type) -> Layer* {
        for (Layer* candidate : graph(graphName)->layers)
            if (candidate->type == type) return candidate;
        return nullptr;
    };
    // Every kind of window the editor shows, open.
    const auto openEveryWindow = [&](bool open) {
        for (Data* part : gEngine->parts) part->window.open = open;
        gEngine->measurements.cpuWindow.open = open;
        gEngine->measurements.gpuWindow.open = open;
        gEngine->measurements.deployTextures->window.open = open;
        for (auto& [name, camera] : gEngine->cameras.cameras) camera->window.open = open;
        gEngine->cameras.window.open = open;
        for (auto& [name, each] : gEngine->postProcesses.graphs) {
            each->window.open = open;
            for (Layer* node : each->layers) node->window.open = open;
        }
        for (auto& [name, record] : gEngine->parameters.records)
            if (record->animation) record->animation->window.open = open;
        Shell().aboutOpen = open;
    };
    const struct Case {
        const char* what;
        std::function<void()> session;  // between frames
        bool named;
    } cases[] = {
        {"opened and closed", [] {}, false},
        {"every window opened, then closed", [&] { openEveryWindow(true); }, false},
        {"every window opened and left open; one moved, a graph scrolled and zoomed, a keyframe view zoomed, a "
         "filter typed, another graph and camera selected",
         [&] {
             openEveryWindow(true);
             gEngine->parameters.window.rect = std::array<float, 4>{40, 50, 600, 300};
             gEngine->parameters.window.recenter = true;
             graph("intro")->nodes.scroll = ImVec2(120, -80);
             graph("intro")->nodes.scale = 0.5f;
             gEngine->parameters.keyFramer->viewFrom = 1000;
             gEngine->parameters.keyFramer->viewWidth = 4000;
             gEngine->parameters.filter = "ba";
             gEngine->postProcesses.Select("filters");
             gEngine->cameras.selected = gEngine->cameras.cameras.find("top");
         },
         false},
        {"a layer's value", [&] { layer("depth", "SSAO")->Value("scale")[0] += 1; }, true},
        {"a blend's factor under its preset", [&] { layer("intro", "BlendFixed")->Value("sFactor")[0] = 2; }, true},
        {"a camera's setting", [] { gEngine->cameras.cameras.at("main")->scale = 0.5f; }, true},
        {"a key added", [] { gEngine->parameters.records.at("wave")->ToggleKey(); }, true},
        {"the tempo", [] { gEngine->sync.bpm = 133; }, true},
        {"a render target added", [] { gEngine->renderTargets.Append(); }, true},
        {"a node moved",
         [&] {
             graph("intro")->window.open = true;
             graph("intro")->nodes.nodes[0]->centre.x += 40;
         },
         true},
        {"a layer added", [&] { graph("intro")->AddNode("Inverse", 0, 0); }, true},
    };
    const auto frames = [](int count) {
        for (int frame = 0; frame < count; frame++) {
            enPreProcess(0);
            for (const auto& [name, each] : gEngine->postProcesses.graphs) enPostProcessRender(name.c_str());
            enPostProcess();
        }
    };
    const unsigned char white[4] = {255, 255, 255, 255};
    const GLuint title = MakeTextureRGBA(1, 1, white);
    TempDir dir;
    enFileClearPath();
    enFileAddPath((dir.Path() + "/").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.File("history"));
        std::filesystem::remove(dir.File("demo-autosave.json"));
        dir.Write("demo.json", sample);
        ASSERT_TRUE(enNew(256, 144));  // small: what is drawn does not matter here
        {
            LogCapture quiet;
            ASSERT_TRUE(gEngine->Open(dir.File("demo.json")));
            // The sample's host hands its title over: every graph draws.
            enPostProcessAddTexture("title", title);
            frames(2);
            c.session();
            frames(2);
            if (std::string(c.what) == "every window opened, then closed") {
                openEveryWindow(false);
                frames(1);
            }
            enExit();
        }
        // The next start, later than the exit (file times are coarse), finds
        // the document where this one did.
        struct stat document;
        ASSERT_EQ(stat(dir.File("demo.json").c_str(), &document), 0);
        const struct timespec later[2] = {{document.st_mtime + 1, 0}, {document.st_mtime + 1, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.File("demo-autosave.json").c_str(), later, 0), 0);
        LogCapture log;
        HistoryOfferAutosave(*gEngine);
        EXPECT_EQ(log.Contains("demo-autosave.json is newer than " + dir.File("demo.json") + " and holds other work"),
                  c.named)
            << (log.Lines().empty() ? "" : log.Lines().back());
    }
    enFileClearPath();
    DeleteEngine();
    glDeleteTextures(1, &title);
}

// The sample demo in the editor: its first graph on the screen, the graph's
// editor, the timeline and the parameters over it. Written into the build
// folder; scripts/editor-screenshot.sh copies it to docs/editor.png for the
// README.
TEST_F(EditorFrames, AScreenshotOfTheEditorOverTheSampleDemo)
{
    GLFWwindow* window = enWindowGet();
    glfwSetWindowSize(window, 1280, 720);
    for (int i = 0; i < 10; i++) glfwPollEvents();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);

    LogCapture log;
    const std::string document = ReadFile(ENGINE_SAMPLE_DATA "/demo.json");
    ASSERT_FALSE(document.empty());
    gEngine->Load(document.data(), int(document.size()), false);
    const char* const shown = "intro";
    PostProcess* graph = gEngine->postProcesses.Find(shown);
    ASSERT_NE(graph, nullptr);
    // The host's title texture and scenes: a row of warm blocks across the
    // middle of a clear 16:9 picture, and two triangles at different depths
    // in each render target.
    constexpr int kTitleWidth = 64, kTitleHeight = 36;
    std::vector<unsigned char> blocks(size_t(kTitleWidth * kTitleHeight) * 4, 0);
    for (int y = 14; y < 22; y++)
        for (int x = 8; x < kTitleWidth - 8; x++) {
            if ((x / 4) % 2) continue;
            unsigned char* texel = &blocks[size_t(y * kTitleWidth + x) * 4];
            texel[0] = 240;
            texel[1] = 210;
            texel[2] = 160;
            texel[3] = 255;
        }
    const GLuint title = MakeTextureRGBA(kTitleWidth, kTitleHeight, blocks.data());
    enPostProcessAddTexture("title", title);
    auto drawScenes = [] {
        for (unsigned index = 0; index < gEngine->renderTargets.Count(); index++) {
            enRenderTargetBind(index);
            glClearColor(0.05f, 0.08f, 0.2f, 1);
            glClearDepth(1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glBegin(GL_TRIANGLES);
            glColor3f(0.95f, 0.45f, 0.1f);
            glVertex3f(-0.9f, -0.7f, 0.3f);
            glVertex3f(0.5f, -0.8f, 0.3f);
            glVertex3f(-0.2f, 0.8f, 0.3f);
            glColor3f(0.2f, 0.7f, 0.95f);
            glVertex3f(-0.3f, -0.9f, -0.2f);
            glVertex3f(0.9f, -0.4f, 0.6f);
            glVertex3f(0.4f, 0.9f, -0.5f);
            glEnd();
            glDisable(GL_DEPTH_TEST);
            glColor3f(1, 1, 1);
            enRenderTargetUnBind(index);
        }
    };

    gEngine->postProcesses.selected = graph;
    gEngine->postProcesses.window.open = false;
    graph->window.open = true;
    graph->selected = graph->layers.empty() ? nullptr : graph->layers.front();
    graph->nodes.scale = 0.55f;
    graph->nodes.scroll = ImVec2(20, 40);
    gEngine->parameters.window.open = true;
    gEngine->measurements.cpuWindow.open = true;
    gEngine->measurements.cpuEnabled = true;
    // The graph's editor and the parameters on the left, the demo on the right.
    struct Place {
        GUIWindow* window;
        std::array<float, 4> rect;
    } places[] = {
        {&graph->window, {10, 30, 760, 440}},
        {&gEngine->parameters.window, {10, 480, 760, 230}},
        {&gEngine->measurements.cpuWindow, {880, 560, 390, 150}},
    };
    for (Place& place : places) place.window->rect = place.rect;
    gEngine->sync.fps = 60;

    // A layer reads what its producer made the frame before: the picture
    // needs a frame per layer of the longest chain to reach the screen.
    const int frames = int(graph->layers.size()) + 2;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    for (int frame = 0; frame < frames; frame++) {
        enPreProcess(6500);
        drawScenes();
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        enPostProcessRender(shown);
        glViewport(0, 0, width, height);
        enImGuiNewFrame();
        MainMenu(*gEngine);
        enImGuiRender();
        if (frame == frames - 1) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glfwSwapBuffers(window);
    }
    EXPECT_EQ(log.Errors(), 0);
    // Rows come bottom first from GL; the file wants them top first.
    const size_t row = size_t(width) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; y++) std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    size_t differing = 0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) differing++;
    EXPECT_GT(differing, pixels.size() / 4 / 2) << "the demo and the windows cover most of the picture";
    EXPECT_NE(stbi_write_png("editor.png", width, height, 4, flipped.data(), int(row)), 0);
    enPostProcessAddTexture("title", 0);
    glDeleteTextures(1, &title);
    glfwSetWindowSize(window, 64, 64);
}
