// Framebuffers: an RGBA8 colour texture, an optional depth texture and an
// optional multisample framebuffer resolved into them.
#pragma once

#include <cstdint>
#include <string>

#include "budget/budget.h"
#include "texture/texture.h"

// The sample counts tried, from the requested one downwards.
constexpr int kFBOSampleCounts[] = {0, 2, 4, 8, 16};
// The largest listed count below samples; 0 at the bottom, so the retry ends
// whatever was asked for.
int FBOSampleStepDown(int samples);
// The name of a framebuffer status, or its number in hex.
const char* FBOStatusName(unsigned int status, char* buffer, int size);
// What a framebuffer of that kind takes at most (colour, mipmaps, depth and
// the multisampled buffers); 0 for an empty size; saturates instead of
// overflowing.
uint64_t FBOBytes(int width, int height, bool depth, int samples, bool mipmap);

// The largest side of a framebuffer the live context takes (the smaller of
// GL_MAX_TEXTURE_SIZE and GL_MAX_RENDERBUFFER_SIZE); 0 without one.
int FBOMaxSize();

// Owns its GL objects: never copied, released by its owner while their
// context is current (those of a context that is gone are only forgotten).
struct FBO {
    FBO() = default;
    ~FBO();
    FBO(const FBO&) = delete;
    FBO& operator=(const FBO&) = delete;

    unsigned int fbo = 0;
    int width = 0;
    int height = 0;
    GLTexture color;
    GLTexture depth;
    int samples = 0;
    unsigned int mfbo = 0;
    unsigned int colorBuffer = 0;
    unsigned int depthBuffer = 0;
    bool saveViewport = false;  // Bind saves the caller's viewport, UnBind restores it
    int savedViewport[4] = {0, 0, 0, 0};  // kept here, not on the caller's attribute stack
    bool mipmap = false;
    unsigned int generation = 0;  // the GL context the names above belong to
    // What the owner counts of it against the memory budget (as a render
    // target's or a layer's); given back with the objects.
    MemoryCharge charge;

    // Releases what the record holds, then makes the framebuffers. False
    // (with nothing held) without a GL context, for a size outside
    // 1..FBOMaxSize() (refused before GL sees it), when the driver makes no
    // texture for it (out of memory) or the framebuffer is not complete: an
    // error box names the reason (the status) and the owner (what the
    // framebuffer is for: "render target 2", a layer's place), or, when
    // failure is given, the reason is stored there instead (the caller
    // reports). No GL error is left, and the host's pending one stays.
    bool Create(int width, int height, bool depth, int samples, bool mipmap, std::string* failure = nullptr,
                const std::string& owner = std::string());
    // Both do nothing unless the record holds a framebuffer of the live context.
    void Bind();
    // Resolves the multisample framebuffer and rebuilds mipmaps.
    void UnBind();
    // Clears colour and depth with the current clear values, in the
    // multisample buffers and the textures alike: what Bind, glClear and
    // UnBind leave, without resolving samples that are all the clear value.
    void Clear();
    void ReleaseMultisample();
    // Releases every GL object and leaves the record fresh for Create.
    void Release();
    // True when the record holds a framebuffer of the live context.
    bool Live() const;
    // What it holds in the live context (FBOBytes); 0 when it is not live.
    uint64_t Bytes() const;
};
