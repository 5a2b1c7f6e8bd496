// The bare program bench_startup measures the sample host against: a GLFW
// window made as the player makes its own, the render targets of a plan, the
// programs of the plan compiled and linked, one frame drawn and presented,
// then a clean exit.
//
//   startup_peer PLAN
//
// The plan is a text file bench_startup writes from the sample's project:
//   target WIDTH HEIGHT DEPTH SAMPLES MIPMAP
//   program STAGES DRAWN    (DRAWN 0: the sample only compiles it)
//   stage TYPE BYTES        followed by a newline and BYTES of GLSL text
// The frame: each target cleared with a triangle drawn into it (and resolved
// when multisampled); each program once over the whole window into a
// framebuffer of its own, reading the first target's colour (those the
// sample draws with); the last
// picture on the screen; the buffers swapped; glFinish.

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quad.h"

namespace {

// The window and every drawn program's framebuffer use this size, whatever size each target has.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// One render target of the plan: fbo holds the single-sampled colour texture (plus a depth texture
// when depth is nonzero); when samples > 0 the frame draws into mfbo's multisampled renderbuffers
// and resolves them into fbo.
struct Target {
    int width = 0, height = 0, depth = 0, samples = 0, mipmap = 0;
    GLuint fbo = 0, color = 0, depthTexture = 0;
    GLuint mfbo = 0, colorBuffer = 0, depthBuffer = 0;
};

struct Stage {
    GLenum type = 0;
    std::string text;
};

// One program of the plan; fbo and color are made only when drawn is nonzero.
struct Pass {
    std::vector<Stage> stages;
    int drawn = 0;
    GLuint program = 0;
    GLuint fbo = 0, color = 0;
};

// Reads "target" and "program" records until the stream stops; any other word fails at once.
bool ReadPlan(const char* path, std::vector<Target>& targets, std::vector<Pass>& passes)
{
    std::ifstream in(path, std::ios::binary);
    std::string word;
    while (in >> word) {
        if (word == "target") {
            Target t;
            in >> t.width >> t.height >> t.depth >> t.samples >> t.mipmap;
            targets.push_back(t);
        } else if (word == "program") {
            size_t stages = 0;
            Pass pass;
            in >> stages >> pass.drawn;
            for (size_t i = 0; i < stages && in; i++) {
                Stage stage;
                size_t bytes = 0;
                in >> word >> stage.type >> bytes;
                // Skips the single newline after BYTES, so the read starts exactly at the GLSL
                // text.
                in.get();
                stage.text.resize(bytes);
                in.read(&stage.text[0], std::streamsize(bytes));
                pass.stages.push_back(stage);
            }
            passes.push_back(pass);
        } else {
            return false;
        }
    }
    // True only when reading ended at end of file, so a record whose numbers do not parse before
    // the end makes the whole plan fail.
    return in.eof();
}

// Allocates storage without pixel data, with linear filtering and clamped edges, and leaves
// texture 0 bound.
GLuint MakeTexture(int width, int height, GLenum internal, GLenum format, GLenum type)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, type, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Returns the completeness of the last framebuffer checked and always leaves framebuffer 0 bound;
// the multisampled pair is built only when the single-sampled one is complete.
bool MakeTarget(Target& t)
{
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    t.color = MakeTexture(t.width, t.height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Allocates the mip chain up front; DrawFrame regenerates it after each draw into the target.
    if (t.mipmap) {
        glBindTexture(GL_TEXTURE_2D, t.color);
        glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (t.depth) {
        t.depthTexture = MakeTexture(t.width, t.height, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_FLOAT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depthTexture, 0);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && t.samples > 0) {
        glGenRenderbuffers(1, &t.colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, t.colorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA8, t.width, t.height);
        glGenRenderbuffers(1, &t.depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depthBuffer);
        // The multisampled depth renderbuffer is made even when depth is 0.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH_COMPONENT32, t.width, t.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &t.mfbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.mfbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthBuffer);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

// Stops at the first stage that fails to compile and returns false, before linking.
bool MakeProgram(Pass& pass)
{
    pass.program = glCreateProgram();
    for (const Stage& stage : pass.stages) {
        GLuint shader = glCreateShader(stage.type);
        const char* text = stage.text.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) return false;
        glAttachShader(pass.program, shader);
    }
    glLinkProgram(pass.program);
    GLint linked = 0;
    glGetProgramiv(pass.program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    // Programs the sample only compiles get no framebuffer and are skipped by DrawFrame.
    if (!pass.drawn) return true;
    glGenFramebuffers(1, &pass.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, pass.fbo);
    pass.color = MakeTexture(kWidth, kHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pass.color, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void DrawFrame(std::vector<Target>& targets, std::vector<Pass>& passes)
{
    for (Target& t : targets) {
        // A multisampled target is drawn through mfbo and resolved into fbo below, so fbo's colour
        // texture always holds the picture.
        glBindFramebuffer(GL_FRAMEBUFFER, t.samples > 0 ? t.mfbo : t.fbo);
        glViewport(0, 0, t.width, t.height);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Drawn with fixed-function state, since no program is in use yet.
        glBegin(GL_TRIANGLES);
        glColor3f(1, 0, 0);
        glVertex2f(0.5f, 0.0f);
        glColor3f(0, 1, 0);
        glVertex2f(-0.25f, 0.43f);
        glColor3f(0, 0, 1);
        glVertex2f(-0.25f, -0.43f);
        glEnd();
        // Resets the current colour to white so the textured quads drawn later are not tinted by
        // the last vertex colour.
        glColor3f(1, 1, 1);
        if (t.samples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, t.mfbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
            // The blit resolves the samples into the texture; depth is blitted only when the
            // target has a depth texture, and a depth blit needs GL_NEAREST.
            glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            if (t.depth)
                glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_DEPTH_BUFFER_BIT,
                                  GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (t.mipmap) {
            glBindTexture(GL_TEXTURE_2D, t.color);
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    }

    // With no drawn pass the screen shows the first target's colour; each drawn pass replaces it,
    // so the last drawn pass is what appears. With no targets this is texture 0.
    GLuint shown = targets.empty() ? 0 : targets.front().color;
    glActiveTexture(GL_TEXTURE0);
    // Fixed-function texturing is what the final quad uses, as it is drawn with program 0.
    glEnable(GL_TEXTURE_2D);
    // Set once: every pass and the final quad cover the full kWidth by kHeight window.
    glViewport(0, 0, kWidth, kHeight);
    for (Pass& pass : passes) {
        if (!pass.drawn) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, pass.fbo);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(pass.program);
        // Every pass reads the first target's colour, never the previous pass's output.
        glBindTexture(GL_TEXTURE_2D, targets.empty() ? 0 : targets.front().color);
        DrawViewportQuad();
        shown = pass.color;
    }
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, shown);
    DrawViewportQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

// Exit codes: 64 for bad arguments or plan, 1 when the window or GLEW fails, 2 for an incomplete
// target, 3 for a program that fails to compile, link or get a complete framebuffer, 4 for a GL
// error after the frame. A later failure overwrites an earlier status.
int main(int argc, char** argv)
{
    std::vector<Target> targets;
    std::vector<Pass> passes;
    if (argc != 2 || !ReadPlan(argv[1], targets, passes)) {
        std::fprintf(stderr, "usage: %s PLAN (a plan bench_startup wrote)\n", argv[0]);
        return 64;
    }

    // The player's window: same size, hints, position and swap interval.
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_REFRESH_RATE, 60);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "demo", nullptr, nullptr);
    if (!window) return 1;
    // Centres the window on the primary monitor when one and its video mode are available;
    // otherwise the window keeps the system's position.
    if (GLFWmonitor* primary = glfwGetPrimaryMonitor())
        if (const GLFWvidmode* mode = glfwGetVideoMode(primary))
            glfwSetWindowPos(window, mode->width / 2 - kWidth / 2, mode->height / 2 - kHeight / 2);
    glfwMakeContextCurrent(window);
    // Must be set before glewInit so GLEW fetches the entry points it would otherwise skip.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return 1;
    // The swap interval applies to the current context, so it follows glfwMakeContextCurrent.
    glfwSwapInterval(1);

    int status = 0;
    for (Target& t : targets)
        if (!MakeTarget(t)) status = 2;
    for (Pass& pass : passes)
        if (!MakeProgram(pass)) status = 3;
    // The frame is drawn only when every target and program was built.
    if (status == 0) {
        DrawFrame(targets, passes);
        glfwSwapBuffers(window);
        // Blocks until the GL has finished all queued work, so the frame is complete before the
        // program exits.
        glFinish();
        glfwPollEvents();
        // Only checked when the frame was drawn; an error left from setup or the frame turns
        // success into status 4.
        if (glGetError() != GL_NO_ERROR) status = 4;
    }

    glfwDestroyWindow(window);
    glfwTerminate();
    std::printf("startup_peer: %zu targets, %zu programs, status %d\n", targets.size(), passes.size(), status);
    return status;
}
