// Framebuffers.
//
//   Sample counts    the step-down list, what a framebuffer takes
//   Create           plain framebuffer, then multisampling as far as it goes
//   Bind             bind, unbind with resolve and mipmaps, clear
//   Release          ids logged and freed

#include "fbo/fbo.h"

#include <GL/glew.h>
#include <algorithm>
#include <cstdio>

#include "log/log.h"
#include "log/strings.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Sample counts
// ---------------------------------------------------------------------------

int FBOSampleStepDown(int samples)
{
    int below = 0;
    for (int count : kFBOSampleCounts)
        if (count < samples && count > below) below = count;
    return below;
}

const char* FBOStatusName(GLenum status, char* buffer, int size)
{
    static const struct {
        GLenum status;
        const char* name;
    } names[] = {
        {0x8CD6, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
        {0x8CD7, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
        {0x8CD9, "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT"},
        {0x8CDA, "GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT"},
        {0x8CDB, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
        {0x8CDC, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
        {0x8CDD, "GL_FRAMEBUFFER_UNSUPPORTED"},
        {0x8D56, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
        {0x8DA8, "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS"},
    };
    for (const auto& entry : names)
        if (entry.status == status) return entry.name;
    snprintf(buffer, size_t(size), "0x%04X", status);
    return buffer;
}

uint64_t FBOBytes(int width, int height, bool depth, int samples, bool mipmap)
{
    if (width < 1 || height < 1) return 0;
    double perPixel = mipmap ? 4.0 * 4.0 / 3.0 : 4.0;  // RGBA8, a third more for the mipmaps
    if (depth) perPixel += 4.0;
    if (samples > 0) perPixel += 8.0 * samples;  // the colour and depth renderbuffers
    const double bytes = double(width) * double(height) * perPixel;
    return bytes >= 1.8e19 ? UINT64_MAX : uint64_t(bytes);
}

int FBOMaxSize()
{
    GLint renderbuffer = 0;
    if (GLContextLive()) glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    return std::min(TextureMaxSize(), int(renderbuffer));
}

// ---------------------------------------------------------------------------
// Create
// ---------------------------------------------------------------------------

bool FBO::Create(int w, int h, bool withDepth, int requestedSamples, bool withMipmap, std::string* failure,
                 const std::string& owner)
{
    if (fbo || mfbo || color.id || depth.id) Release();
    if (!GLContextLive()) return false;
    // What went wrong, for the caller or the box: the reason, and the line
    // the box gives for it.
    auto refuse = [&](const std::string& reason, const std::string& text) {
        if (failure) *failure = reason;
        else LOG_BOX("%s%s%s", owner.c_str(), owner.empty() ? "" : ": ", text.c_str());
        // A record that failed is as fresh as one never made.
        Release();
        return false;
    };
    const int maximum = FBOMaxSize();
    if (w < 1 || h < 1 || w > maximum || h > maximum) {
        const std::string reason = StringFormat("size %dx%d is outside 1..%d", w, h, maximum);
        return refuse(reason, reason + "; no framebuffer made");
    }
    // The driver's refusals are told by its errors; the host's stay its own.
    GLErrorScope errors;
    width = w;
    height = h;
    mipmap = withMipmap;
    glGenFramebuffers(1, &fbo);
    if (!fbo) return false;
    generation = GLContextGeneration();
    std::string textureFailure;
    bool made =
        !color.Create(width, height, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, &textureFailure).empty();
    if (made && withDepth) {
        const GLenum format = GL_DEPTH_COMPONENT;
        made = !depth.Create(width, height, GL_LINEAR, GL_DEPTH_COMPONENT32, format, GL_FLOAT, nullptr, &textureFailure)
                    .empty();
    }
    if (!made) return refuse(textureFailure, textureFailure + "; no framebuffer made");
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (mipmap) color.GenerateMipmap();
    color.SetClampToEdge();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.id, 0);

    if (withDepth) {
        depth.Bind(GL_TEXTURE0);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth.id, 0);
        depth.UnBind();
    }

    // Bound afresh before the check: a no-op for the status on conforming
    // drivers, kept so the check always sees a framebuffer bound after its
    // last attachment.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Only a complete framebuffer works; an unknown status (or 0 after an
    // error) is a failure too.
    const GLenum error = errors.Take();
    if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR) {
        char buffer[16];
        const std::string name =
            status != GL_FRAMEBUFFER_COMPLETE ? FBOStatusName(status, buffer, sizeof(buffer)) : GLErrorName(error);
        return refuse(name, StringFormat("the driver made no %dx%d framebuffer (%s)", w, h, name.c_str()));
    }
    LOG_INFO("create fbo %u %dx%d", fbo, width, height);

    samples = requestedSamples;
    if (samples <= 0) {
        samples = 0;
        return true;
    }
    if (!glRenderbufferStorageMultisample || !glBlitFramebuffer) {
        LOG_INFO("no multisampling on this driver");
        samples = 0;
        return true;
    }

    for (;;) {
        LOG_INFO("try samples=%d mfbo", samples);
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        // The same format as the depth texture: a resolve blit between
        // different depth formats fails, and takes the colour with it.
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT32, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);

        glGenFramebuffers(1, &mfbo);
        glBindFramebuffer(GL_FRAMEBUFFER, mfbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, mfbo);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        // Storage the driver could not give (memory) fails with an error
        // even where the status passes.
        if (errors.Take() == GL_NO_ERROR && status == GL_FRAMEBUFFER_COMPLETE) {
            LOG_INFO("create mfbo %u %dx%d samples=%d", mfbo, width, height, samples);
            return true;
        }
        samples = FBOSampleStepDown(samples);
        ReleaseMultisample();
        if (samples == 0) return true;
    }
}

// ---------------------------------------------------------------------------
// Bind
// ---------------------------------------------------------------------------

bool FBO::Live() const
{
    return fbo && GLContextOwns(generation);
}

uint64_t FBO::Bytes() const
{
    return Live() ? FBOBytes(width, height, depth.id != 0, samples, mipmap) : 0;
}

void FBO::Bind()
{
    if (!Live()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? mfbo : fbo);
    if (saveViewport) glGetIntegerv(GL_VIEWPORT, savedViewport);
    glViewport(0, 0, width, height);
}

void FBO::UnBind()
{
    if (!Live()) return;
    if (saveViewport) glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    if (samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mfbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // Separate blits: a depth resolve the driver refuses must not cost
        // the colour.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (depth.id) glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (mipmap) color.GenerateMipmap();
}

// A resolve costs as much as a frame's worth of blits (on a software
// rasteriser, tens of milliseconds for the first), and clearing the textures
// gives the same content.
void FBO::Clear()
{
    if (!Live()) return;
    Bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (samples > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (saveViewport) glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (mipmap) color.GenerateMipmap();
}

// ---------------------------------------------------------------------------
// Release
// ---------------------------------------------------------------------------

// Names of a context that is gone are only forgotten, here and in Release:
// the live context may have given them to other objects.
void FBO::ReleaseMultisample()
{
    const bool owned = GLContextOwns(generation);
    // Only what was made is named: a line for nothing is noise.
    if (owned && mfbo) LOG_INFO("delete mfbo %u %dx%d", mfbo, width, height);
    if (owned) {
        if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
        if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
        if (mfbo) glDeleteFramebuffers(1, &mfbo);
    }
    colorBuffer = 0;
    depthBuffer = 0;
    mfbo = 0;
}

void FBO::Release()
{
    const bool owned = GLContextOwns(generation);
    if (owned && fbo) LOG_INFO("delete  fbo %u %dx%d", fbo, width, height);
    depth.Release();
    color.Release();
    if (fbo && owned) glDeleteFramebuffers(1, &fbo);
    fbo = 0;
    ReleaseMultisample();
    samples = 0;
    generation = 0;
    charge.Give();
}

FBO::~FBO()
{
    Release();
}
