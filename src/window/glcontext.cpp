// The live GL context's generation.

#include "window/glcontext.h"

#include <GL/glew.h>
#include <GL/glxew.h>
#include <set>
#include <string>

#include "log/log.h"

static unsigned int gLastGeneration = 0;
static unsigned int gGeneration = 0;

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
    static std::set<std::string> told;
    if (told.insert(call).second) LOG_ERROR("%s: there is no window (no GL context); nothing done", call);
    return false;
}

bool GLContextOwns(unsigned int generation)
{
    return generation != 0 && generation == gGeneration;
}

uint64_t GLContextVideoMemory()
{
    if (!GLContextLive()) return 0;
    if (GLEW_NVX_gpu_memory_info) {
        GLint kib = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &kib);
        if (kib > 0) return uint64_t(kib) << 10;
    }
    if (GLXEW_MESA_query_renderer && glXQueryCurrentRendererIntegerMESA) {
        unsigned int mib = 0;
        if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mib) && mib) return uint64_t(mib) << 20;
    }
    return 0;
}

void GLContextMade()
{
    gGeneration = ++gLastGeneration;
}

void GLContextGone()
{
    gGeneration = 0;
}
