/*
 * Test helpers for OpenGL. They set up or reuse a hidden GL context, upload and read back RGBA
 * textures, and read framebuffer pixels. They also fill every matrix stack to its limit and then
 * check and empty it. Other helpers read a window title through X11 and query renderer memory
 * facts through the Mesa GLX extension. Every helper that binds a texture or switches matrix mode
 * restores binding 0 or modelview before returning.
 */
#include "gl_fixture.h"

#include <GL/glew.h>
#include <GL/glxew.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "hidden_context.h"
#include "window/glcontext.h"
#include "window/window.h"

// The first call opens a 64x64 hidden context and keeps its window in a static. Later calls make
// that window current, restore gWindow, and call GLContextMade when GLContextLive returns false.
bool EnsureGLContext()
{
    static GLFWwindow* window = nullptr;
    if (window) {
        glfwMakeContextCurrent(window);
        gWindow = window;
        if (!GLContextLive()) GLContextMade();
        return true;
    }
    if (!OpenHiddenContext(64, 64, "test")) return false;
    window = gWindow;
    return true;
}

unsigned MakeTextureRGBA(int width, int height, const unsigned char* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Nearest filtering and edge clamping return texels unchanged when sampled one-to-one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

std::vector<unsigned char> ReadTextureRGBA(unsigned texture, int width, int height)
{
    return ReadTextureLevelRGBA(texture, 0, width, height);
}

std::vector<unsigned char> ReadTextureLevelRGBA(unsigned texture, int level, int width, int height)
{
    // A zero width or height gives an empty buffer and skips the GL read. A 2x3 read allocates 24
    // bytes.
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4, 0);
    if (pixels.empty()) return pixels;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

namespace {

// GL query enums for the current depth, the maximum depth and the top matrix of one matrix mode.
struct MatrixStack {
    GLenum depth, most, top;
};

MatrixStack StackOf(GLenum mode)
{
    if (mode == GL_PROJECTION) return {GL_PROJECTION_STACK_DEPTH, GL_MAX_PROJECTION_STACK_DEPTH, GL_PROJECTION_MATRIX};
    if (mode == GL_TEXTURE) return {GL_TEXTURE_STACK_DEPTH, GL_MAX_TEXTURE_STACK_DEPTH, GL_TEXTURE_MATRIX};
    // Any mode other than projection or texture is treated as modelview.
    return {GL_MODELVIEW_STACK_DEPTH, GL_MAX_MODELVIEW_STACK_DEPTH, GL_MODELVIEW_MATRIX};
}

}  // namespace

void FillMatrixStacks(const std::vector<unsigned>& modes)
{
    for (GLenum mode : modes) {
        GLint most = 0;
        glGetIntegerv(StackOf(mode).most, &most);
        glMatrixMode(mode);
        // Pushes most-1 times, so the depth reaches the maximum. Each new entry i holds a
        // translation by (i, mode), which lands in elements 12 and 13 of the column-major matrix.
        for (int i = 1; i < most; i++) {
            glPushMatrix();
            glLoadIdentity();
            glTranslatef(float(i), float(mode), 0);
        }
    }
    glMatrixMode(GL_MODELVIEW);
}

void ExpectFullMatrixStacksAndPop(const std::vector<unsigned>& modes, bool topKept)
{
    for (GLenum mode : modes) {
        const MatrixStack stack = StackOf(mode);
        GLint most = 0, depth = 0;
        glGetIntegerv(stack.most, &most);
        glGetIntegerv(stack.depth, &depth);
        EXPECT_EQ(depth, most) << "stack of matrix mode " << mode;
        glMatrixMode(mode);
        // Pops from the top down, so at step i the top entry should be the one pushed as entry i.
        for (int i = most - 1; i >= 1; i--) {
            GLfloat top[16] = {};
            glGetFloatv(stack.top, top);
            // With topKept false, the topmost entry is popped unchecked. For most = 32 that skips
            // entry 31 and still checks entries 30 through 1.
            if (topKept || i < most - 1) {
                EXPECT_EQ(top[12], float(i)) << "matrix mode " << mode << ", entry " << i;
                EXPECT_EQ(top[13], float(mode)) << "matrix mode " << mode << ", entry " << i;
            }
            glPopMatrix();
        }
    }
    glMatrixMode(GL_MODELVIEW);
}

std::vector<unsigned char> ReadFramebufferRGBA(int x, int y, int width, int height)
{
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4, 0);
    if (pixels.empty()) return pixels;
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::string WindowTitleOf(GLFWwindow* window)
{
    char* name = nullptr;
    // Returns an empty string for a null window, a failed fetch or a null name. XFree releases the
    // name that X allocated.
    if (!window || !XFetchName(glfwGetX11Display(), glfwGetX11Window(window), &name) || !name) return std::string();
    std::string title = name;
    XFree(name);
    return title;
}

unsigned ReportedVideoMemoryMiB()
{
    unsigned int mib = 0;
    // Returns 0 when the extension or its entry point is missing, or when the query fails.
    if (!GLXEW_MESA_query_renderer || !glXQueryCurrentRendererIntegerMESA) return 0;
    if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mib)) return 0;
    return mib;
}

bool ReportedUnifiedMemory()
{
    unsigned int unified = 0;
    if (!GLXEW_MESA_query_renderer || !glXQueryCurrentRendererIntegerMESA) return false;
    if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_UNIFIED_MEMORY_ARCHITECTURE_MESA, &unified)) return false;
    return unified != 0;
}
