#include "window/glstate.h"

#include <GL/glew.h>
#include <type_traits>

#include "log/log.h"
#include "window/glcontext.h"

static_assert(std::is_same<GLint, int>::value && std::is_same<GLboolean, unsigned char>::value &&
                  std::is_same<GLfloat, float>::value,
              "the saved state is read straight into its fields");

// One query each: a render call pays these once, never per layer.
GLCallerState::GLCallerState(bool framebuffer) : live(GLContextLive()), withFramebuffer(framebuffer)
{
    if (!live) return;
    if (withFramebuffer) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &this->framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
}

static void Switch(GLenum capability, bool on)
{
    if (on) glEnable(capability);
    else glDisable(capability);
}

GLCallerState::~GLCallerState()
{
    // Nothing to put back into a context that is gone.
    if (!live || !GLContextLive()) return;
    // The framebuffer's draw buffers come back with the colour state: the
    // caller's framebuffer is bound first.
    if (withFramebuffer) BindCallers();
    if (drawingState) {
        glActiveTexture(GL_TEXTURE0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureEnvMode);
        glPopAttrib();
    }
    Switch(GL_SCISSOR_TEST, scissorTest);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    Switch(GL_DEPTH_TEST, depthTest);
    glActiveTexture(GLenum(activeTexture));
}

void GLCallerState::OwnPasses() const
{
    if (live && scissorTest) glDisable(GL_SCISSOR_TEST);
}

void GLCallerState::CallersPasses() const
{
    if (live && scissorTest) glEnable(GL_SCISSOR_TEST);
}

void GLCallerState::BindCallers() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// The attribute groups of what SetDrawingState sets and of what the passes
// change (texturing enables, the current colour, the matrix mode, line width
// and stipple): one push keeps them all, with no query for each.
constexpr GLbitfield kDrawingBits =
    GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT | GL_LINE_BIT;

void GLCallerState::SetDrawingState()
{
    if (!live || !withFramebuffer || drawingState) return;
    // A push onto a full stack would keep nothing, and the pop on return
    // would take the caller's own entry.
    GLint depth = 0, most = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
    glActiveTexture(GL_TEXTURE0);
    if (depth < most) {
        glPushAttrib(kDrawingBits);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &textureEnvMode);
        drawingState = true;
    } else {
        static LogOnce* full = new LogOnce;
        LOG_ERROR_ONCE(*full,
                       "the caller's GL attribute stack is full (%d entries): a graph's render leaves the "
                       "blending, culling, colour mask and the rest of the state its passes set as they set it",
                       int(depth));
    }
    for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_LIGHTING,
                              GL_FOG, GL_POLYGON_STIPPLE, GL_LINE_SMOOTH})
        glDisable(capability);
    // A layer that blends sets its own factors.
    glBlendEquation(GL_FUNC_ADD);
    glBlendColor(0, 0, 0, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
