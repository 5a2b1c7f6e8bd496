// The live GL context's generation.

#include "window/glcontext.h"

#include <GL/glew.h>
#include <GL/glxew.h>
#include "log/log.h"

static unsigned int gLastGeneration = 0;
static unsigned int gGeneration = 0;
// The reports of the context of that generation.
static unsigned int gVideoMemoryGeneration = 0;
static GLVideoMemory gVideoMemory;

bool GLContextLive()
{
    return gGeneration != 0;
}

unsigned int GLContextGeneration()
{
    return gGeneration;
}

bool GLContextFor(const char* call)
{
    if (GLContextLive()) return true;
    // Once per call: a host's frame loop without a window would repeat it.
    static LogOnce told;
    LOG_ERROR_ONCE(told, "%s: there is no window (no GL context); nothing done", call);
    return false;
}

bool GLContextOwns(unsigned int generation)
{
    return generation != 0 && generation == gGeneration;
}

// Asked of the live context's driver.
static GLVideoMemory QueryVideoMemory()
{
    GLVideoMemory reported;
    if (GLEW_NVX_gpu_memory_info) {
        GLint kib = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &kib);
        if (kib > 0) reported.nvx = uint64_t(kib) << 10;
    }
    if (GLEW_ATI_meminfo) {
        // The total free, the largest free block, and the same two for shared memory.
        GLint kib[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kib);
        if (kib[0] > 0) reported.ati = uint64_t(kib[0]) << 10;
    }
    if (GLXEW_MESA_query_renderer && glXQueryCurrentRendererIntegerMESA) {
        unsigned int mib = 0;
        if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mib) && mib)
            reported.mesa = uint64_t(mib) << 20;
        unsigned int unified = 0;
        if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_UNIFIED_MEMORY_ARCHITECTURE_MESA, &unified))
            reported.unified = unified != 0;
    }
    return reported;
}

GLVideoMemory GLContextVideoMemory()
{
    if (!GLContextLive()) return {};
    // Budgets are checked for every framebuffer made; the driver is asked once.
    if (gVideoMemoryGeneration != gGeneration) {
        gVideoMemory = QueryVideoMemory();
        gVideoMemoryGeneration = gGeneration;
    }
    return gVideoMemory;
}

void GLContextMade()
{
    gGeneration = ++gLastGeneration;
}

void GLContextGone()
{
    gGeneration = 0;
}
