// The editor through the real frame: the GUI glue, the shell and every window
// over the engine's window, and a screenshot of it.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <engine.h>
#include <stb/stb_image_write.h>
#include <array>
#include <vector>

#include "engine/editor.h"
#include "engine/engine.h"
#include "gl_fixture.h"
#include "gui/gui.h"
#include "test_support.h"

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

// Written into the build folder; scripts/editor-screenshot.sh copies it to
// docs/editor.png for the README.
TEST_F(EditorFrames, AScreenshotOfTheEditorWithItsMainWindows)
{
    GLFWwindow* window = enWindowGet();
    glfwSetWindowSize(window, 1280, 720);
    for (int i = 0; i < 10; i++) glfwPollEvents();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    OpenWindows(false);
    // Side by side rather than all a quarter in; About places itself.
    struct Place {
        GUIWindow* window;
        std::array<float, 4> rect;
    } places[] = {
        {&gEngine->cameras.window, {20, 40, 400, 170}},
        {&gEngine->cameras.Get("camera")->window, {20, 225, 430, 182}},
        {&gEngine->inputs.window, {20, 425, 420, 150}},
        {&gEngine->sync.window, {850, 40, 0, 0}},
        {&gEngine->measurements.cpuWindow, {850, 330, 410, 220}},
    };
    for (Place& place : places) place.window->rect = place.rect;
    enInput2("beat", 0.5f, 1);
    SyncPart part;
    part.beginOrder = part.beginRow = part.endRow = 0;
    part.endOrder = 4;
    part.color[0] = 1;
    gEngine->sync.AddPart("intro", part);
    gEngine->measurements.cpuEnabled = true;
    gEngine->sync.time = 8125;
    gEngine->sync.fps = 60;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    for (int frame = 0; frame < 5; frame++) {
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.12f, 0.16f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        enImGuiNewFrame();
        MainMenu(*gEngine);
        enImGuiRender();
        if (frame == 4) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glfwSwapBuffers(window);
    }
    // Rows come bottom first from GL; the file wants them top first.
    const size_t row = size_t(width) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; y++) std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    size_t differing = 0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) differing++;
    EXPECT_GT(differing, pixels.size() / 4 / 10) << "the windows cover a good part of the picture";
    EXPECT_NE(stbi_write_png("editor.png", width, height, 4, flipped.data(), int(row)), 0);
    glfwSetWindowSize(window, 64, 64);
}
