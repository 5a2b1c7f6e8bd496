// Which GL context is live. GL names belong to the context that made them:
// after the window's context is gone they may name nothing, or objects a later
// context made for someone else. The window layer starts a new generation
// whenever its context is made or destroyed; every GL owner records the
// generation its objects were made in, uses them only while it is the live
// one, and forgets (never deletes) the names of any other.
#pragma once

#include <cstdint>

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

// The window layer's side: a context was made current, or is about to go.
void GLContextMade();
void GLContextGone();
