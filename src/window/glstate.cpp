#include "window/glstate.h"

#include <GL/glew.h>
#include <type_traits>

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
    if (withFramebuffer) BindCallers();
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
