// Framebuffers: an RGBA8 colour texture, an optional depth texture and an
// optional multisample framebuffer resolved into them.
#pragma once


#include "texture/texture.h"

// The sample counts tried, from the requested one downwards.
constexpr int kFBOSampleCounts[] = {0, 2, 4, 8, 16};
// The largest listed count below samples; 0 at the bottom, so the retry ends
// whatever was asked for.
int FBOSampleStepDown(int samples);
// The name of a framebuffer status, or its number in hex.
const char* FBOStatusName(unsigned int status, char* buffer, int size);

// Owns its GL objects: never copied, released by its owner while a context
// is current.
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
    bool mipmap = false;

    // Once on a fresh (or released) record. False when the framebuffer is not
    // complete (an error box names the status).
    bool Create(int width, int height, bool depth, int samples, bool mipmap);
    void Bind();
    // Resolves the multisample framebuffer and rebuilds mipmaps.
    void UnBind();
    void DeleteMultisample();
    // Releases every GL object and leaves the record fresh for Create.
    void Release();
};
