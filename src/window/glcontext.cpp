// The live GL context: its generation, its thread, its errors.
//
//   Generation    which context is live, what belongs to it
//   Thread        the calls belong to the context's thread
//   Video memory  the driver's reports
//   Errors        the engine's errors kept apart from the host's

#include "window/glcontext.h"

#include <GL/glew.h>
#include <GL/glxew.h>
#include <atomic>
#include <mutex>
#include <set>
#include "log/log.h"
#include "log/strings.h"

// ---------------------------------------------------------------------------
// Generation
// ---------------------------------------------------------------------------

static unsigned int gLastGeneration = 0;
std::atomic<unsigned int> gGLContextGeneration{0};
__thread unsigned int tGLContextGeneration = 0;

bool GLContextLive()
{
    return gGLContextGeneration != 0;
}

unsigned int GLContextGeneration()
{
    return gGLContextGeneration;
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
    return generation != 0 && generation == gGLContextGeneration;
}

// ---------------------------------------------------------------------------
// Thread
// ---------------------------------------------------------------------------

// A thread that calls every frame is named once per call and context, not
// every frame.
bool GLContextRefuseThread(const char* call, unsigned int live)
{
    static std::mutex* mutex = new std::mutex;  // never destroyed: a thread may call in at exit
    static std::set<std::string>* told = new std::set<std::string>;
    static unsigned int toldGeneration = 0;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        if (toldGeneration != live) {
            told->clear();
            toldGeneration = live;
        }
        if (!told->insert(call ? call : "").second) return false;
    }
    LOG_ERROR("%s: called from another thread than the window's; refused (every call belongs to the thread whose "
              "GL context is current)",
              call ? call : "");
    return false;
}

// ---------------------------------------------------------------------------
// Video memory
// ---------------------------------------------------------------------------

// The reports of the context of that generation.
static unsigned int gVideoMemoryGeneration = 0;
static GLVideoMemory gVideoMemory;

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
    if (gVideoMemoryGeneration != gGLContextGeneration) {
        gVideoMemory = QueryVideoMemory();
        gVideoMemoryGeneration = gGLContextGeneration;
    }
    return gVideoMemory;
}

void GLContextMade()
{
    gGLContextGeneration = ++gLastGeneration;
    tGLContextGeneration = gGLContextGeneration;
}

void GLContextGone()
{
    gGLContextGeneration = 0;
    tGLContextGeneration = 0;
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

std::string GLErrorName(unsigned int error)
{
    static const struct {
        GLenum error;
        const char* name;
    } names[] = {
        {GL_NO_ERROR, "GL_NO_ERROR"},
        {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
        {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
        {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
        {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
        {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"},
        {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
        {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION"},
    };
    for (const auto& entry : names)
        if (entry.error == error) return entry.name;
    return StringFormat("0x%04X", error);
}

// Makes GL record error again through a call that fails with it and changes
// nothing (a stack is filled only to be emptied). An out-of-memory error has
// no such call: the host is told in a line instead.
static void RaiseAgain(GLenum error)
{
    GLint depth = 0, most = 0;
    switch (error) {
    case GL_INVALID_ENUM:
        glEnable(GL_NONE);
        return;
    case GL_INVALID_VALUE:
        glLineWidth(-1.0f);
        return;
    case GL_INVALID_OPERATION:
        // outside glBegin
        glEnd();
        return;
    case GL_STACK_OVERFLOW:
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
        glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &most);
        for (GLint i = depth; i < most; i++) glPushClientAttrib(0);
        glPushClientAttrib(0);
        for (GLint i = depth; i < most; i++) glPopClientAttrib();
        return;
    case GL_STACK_UNDERFLOW:
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
        if (depth == 0) return glPopClientAttrib();
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        if (depth == 0) return glPopAttrib();
        break;
    case GL_INVALID_FRAMEBUFFER_OPERATION: {
        GLint draw = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        GLuint empty = 0;
        glGenFramebuffers(1, &empty);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, empty);
        glClear(GL_COLOR_BUFFER_BIT);  // into a framebuffer with no attachment
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        glDeleteFramebuffers(1, &empty);
        return;
    }
    default:
        break;
    }
    LOG_ERROR("a %s the caller left unread was taken while the engine checked its own work; GL cannot record it "
              "again",
              GLErrorName(error).c_str());
}

GLErrorScope::GLErrorScope()
{
    // An implementation may keep one flag per kind of error: all are the host's.
    for (unsigned int& error : host)
        if ((error = glGetError()) == GL_NO_ERROR) break;
}

GLErrorScope::~GLErrorScope()
{
    Take();
    for (unsigned int error : host)
        if (error != GL_NO_ERROR) RaiseAgain(error);
}

unsigned int GLErrorScope::Take()
{
    const GLenum first = glGetError();
    // Bounded: a context that is gone may report forever.
    for (int i = 0; first != GL_NO_ERROR && i < 8 && glGetError() != GL_NO_ERROR; i++) {
    }
    return first;
}
