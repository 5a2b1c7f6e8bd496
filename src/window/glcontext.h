// Which GL context is live. GL names belong to the context that made them:
// after the window's context is gone they may name nothing, or objects a later
// context made for someone else. The window layer starts a new generation
// whenever its context is made or destroyed; every GL owner records the
// generation its objects were made in, uses them only while it is the live
// one, and forgets (never deletes) the names of any other.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// True while the window's context exists and is current.
bool GLContextLive();
// The live context's generation; 0 when there is none. A generation is never
// used twice.
unsigned int GLContextGeneration();
// For an exported call that draws or makes GL objects: true while the
// window's context is live; otherwise false, and one line per call says that
// it did nothing for want of a window (before any window, GL's entry points are
// not even loaded).
bool GLContextFor(const char* call);
// The live context's generation (0 for none), read by any thread that calls
// in, and the one made current on the calling thread (0 on every other
// thread; in the static TLS block, as the general model's lookup would cost
// more than a cheap call). Only GLContextMade and GLContextGone set them.
extern std::atomic<unsigned int> gGLContextGeneration;
extern __thread unsigned int tGLContextGeneration __attribute__((tls_model("initial-exec")));
// The line for a call GLContextThread refuses; false.
bool GLContextRefuseThread(const char* call, unsigned int live);
// For every exported call that touches GL or the engine's state, first thing:
// true on the thread the window's context was made current on, and on any
// thread while there is no context; false on any other thread, where the call
// must do nothing, with an error line naming it (once per call and context).
// Inline: two loads and two compares on every call.
inline bool GLContextThread(const char* call)
{
    const unsigned int live = gGLContextGeneration.load(std::memory_order_relaxed);
    if (live == 0 || live == tGLContextGeneration) return true;
    return GLContextRefuseThread(call, live);
}
// True when objects made in generation belong to the live context.
bool GLContextOwns(unsigned int generation);
// What a driver reports of its video memory, in bytes; 0 for a report it does
// not give.
struct GLVideoMemory {
    uint64_t nvx = 0;   // GL_NVX_gpu_memory_info: the total available
    uint64_t ati = 0;   // GL_ATI_meminfo: the texture memory free
    uint64_t mesa = 0;  // GLX_MESA_query_renderer: the video memory
    // GLX_MESA_query_renderer: the video memory is the machine's own RAM (a
    // software renderer, an integrated GPU).
    bool unified = false;
};
// The live context's reports, asked of the driver once per context; all 0
// without one.
GLVideoMemory GLContextVideoMemory();

// The window layer's side: a context was made current (on the calling
// thread, which the calls then belong to), or is about to go.
void GLContextMade();
void GLContextGone();

// GL work whose failure the engine tells by GL's errors, kept apart from the
// host's: the error the host left pending is set aside as the scope begins and
// raised again as it ends, so the host's next glGetError reports its own error
// and never one of the engine's.
class GLErrorScope {
public:
    GLErrorScope();
    ~GLErrorScope();
    GLErrorScope(const GLErrorScope&) = delete;
    GLErrorScope& operator=(const GLErrorScope&) = delete;
    // The engine's first error since the scope began (or since the last
    // Take), GL_NO_ERROR for none; every one pending is cleared.
    unsigned int Take();

private:
    unsigned int host[8] = {};  // the host's pending errors, GL_NO_ERROR after the last
};
// The name of a GL error ("GL_OUT_OF_MEMORY"), or its number in hex.
std::string GLErrorName(unsigned int error);
