// One hidden window with a GL context per test program, and reading back what
// GL drew.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

struct GLFWwindow;

// Creates the hidden 64 x 64 window on first use, makes its context current and
// loads GL entry points. It becomes the engine's window, so code that needs
// "a window" finds one. Returns false when no display can be opened.
bool EnsureGLContext();

// Base for tests that need GL: skips nothing, fails when no context can be made.
class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureGLContext()) << "no GL context (is a display set?)"; }
};

// A 2D texture of the host's kind, width x height RGBA bytes from the bottom
// row, nearest filtering, clamped at the edges; the 2D binding is left at 0.
unsigned MakeTextureRGBA(int width, int height, const unsigned char* pixels);
// The RGBA bytes of a 2D texture's level 0, rows from the bottom (RGBA rows
// always meet the default pack alignment); the active unit's 2D binding is
// left at 0.
std::vector<unsigned char> ReadTextureRGBA(unsigned texture, int width, int height);
// The same for another level of the texture (width and height of that level).
std::vector<unsigned char> ReadTextureLevelRGBA(unsigned texture, int level, int width, int height);
// The RGBA bytes of a rectangle of the bound read framebuffer, rows from the bottom.
std::vector<unsigned char> ReadFramebufferRGBA(int x, int y, int width, int height);

// A host's matrix stacks of these modes (GL_PROJECTION, GL_MODELVIEW,
// GL_TEXTURE of the active unit) filled to their limit, each entry told apart
// by a translation: x its depth, y its mode. The matrix mode is left
// GL_MODELVIEW.
void FillMatrixStacks(const std::vector<unsigned>& modes);
// Checks that each stack is still full and every entry below the top is as
// FillMatrixStacks pushed it (the top too when topKept), popping them all.
void ExpectFullMatrixStacksAndPop(const std::vector<unsigned>& modes, bool topKept);

// A window's title as the window system holds it (GLFW 3.3 cannot read it back).
std::string WindowTitleOf(GLFWwindow* window);
// The video memory the current context's renderer reports through
// GLX_MESA_query_renderer, in MiB; 0 when it reports none.
unsigned ReportedVideoMemoryMiB();
// The renderer reports through GLX_MESA_query_renderer that its video memory is
// the machine's RAM.
bool ReportedUnifiedMemory();
