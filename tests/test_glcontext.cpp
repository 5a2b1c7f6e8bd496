// GL objects and the life of the window's context: nothing touches GL without
// one, objects of a context that is gone are forgotten and made again on
// demand, and an Engine goes without deleting what the host made since (needs
// a display; each test opens and closes its own windows).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <engine.h>
#include "engine/engine.h"
#include "fbo/fbo.h"
#include "file/file.h"
#include "gl_fixture.h"
#include "layer_fixture.h"
#include "layers/layer.h"
#include "measurements/measurements.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "program/program.h"
#include "test_support.h"
#include "texture/smallfont.h"
#include "texture/texture.h"
#include "window/glcontext.h"

using jsonxx::Object;

namespace {

// An uncompressed 24-bit TGA of 4 x 4 pixels of one colour.
std::string SolidTGA(unsigned char r, unsigned char g, unsigned char b)
{
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    for (int i = 0; i < 16; i++) tga += {char(b), char(g), char(r)};
    return tga;
}

const char* kRedGLSL = "#version 120\nvertex:\nvoid main(){ gl_Position = gl_Vertex; }\n"
                       "fragment:\nvoid main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

const char* kTwoTargets = R"({"RenderTargets": {"vector": [
    {"width": 256, "height": 128, "depth": true, "samples": 0, "mipmap": false},
    {"width": 0, "height": 0, "depth": false, "samples": 4, "mipmap": true}]}})";

void Load(const char* text)
{
    enLoad(text, int(strlen(text)), false, false);
}

// The render targets' "vector" of a document, as text.
std::string Targets(const Object& document)
{
    Object vector;
    vector << "vector" << document.get<Object>("RenderTargets").get<jsonxx::Array>("vector");
    return vector.json();
}

// Every test starts and ends without a window or an Engine.
class Context : public ::testing::Test {
protected:
    // Closing here as well as in TearDown means a window left open by an aborted test cannot leak
    // into the next one.
    void SetUp() override { Close(); }
    void TearDown() override
    {
        // The window goes before the Engine, so the Engine is always deleted while no context is
        // current.
        Close();
        DeleteEngine();
    }
    // An ASSERT inside a helper leaves only this helper when it fails, not the calling test. A
    // failed Open therefore lets the test go on without a window, and the test's next checks then
    // fail.
    void Open() { ASSERT_TRUE(enWindowCreate("t", 64, 64, false, 0, 0, 60, false, false, false)); }
    void Close()
    {
        // enWindowTerminate is called only when a window exists, so Close can run any number of
        // times, including before the first Open.
        if (enWindowGet()) enWindowTerminate();
    }
};

// The pixels of a framebuffer after draw; at 800 x 600 a glyph of the small
// font takes 4 x 6 pixels.
std::vector<unsigned char> Drawn(const std::function<void()>& draw, int width = 64, int height = 64)
{
    // The FBO is a local, so its objects exist only for the duration of one draw. At 64 x 64 the
    // buffer holds 64*64*4 = 16384 bytes; at 800 x 600 it holds 1920000. The product is computed
    // as an int before the cast.
    FBO target;
    std::vector<unsigned char> pixels(size_t(width * height) * 4, 0);
    // If the target cannot be made, the all-zero buffer is returned, so every colour count except
    // black comes out as zero.
    if (!target.Create(width, height, false, 0, false)) return pixels;
    target.Bind();
    // Clearing to opaque black gives untouched pixels a known (0, 0, 0) value that no count of
    // white or red can mistake for drawing.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    // The pixels are read while the target is still bound, so they come from it and not from the
    // window.
    pixels = ReadFramebufferRGBA(0, 0, width, height);
    target.UnBind();
    return pixels;
}

int Count(const std::vector<unsigned char>& pixels, unsigned char r, unsigned char g, unsigned char b)
{
    int count = 0;
    // The loop steps 4 bytes per RGBA pixel and compares only the three colour bytes, so alpha
    // never affects a count.
    for (size_t i = 0; i < pixels.size(); i += 4) count += pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b;
    return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// Without a window
// ---------------------------------------------------------------------------

// Before any window no GL entry point is even loaded: a call that reached GL
// would crash here.
TEST_F(Context, WithoutAWindowEveryGLCallDoesNothingAndReturnsItsNeutralValue)
{
    // If a context were already live here, the claim that no GL entry point is loaded would not
    // hold and the test would prove nothing.
    ASSERT_FALSE(GLContextLive());
    TempDir dir;
    dir.Write("red.tga", SolidTGA(255, 0, 0));
    const std::string image = dir.File("red.tga");
    ASSERT_TRUE(enNew(1280, 720));
    Load(kTwoTargets);
    // GPU measuring is turned on so that enGPUMarkerBegin would record an entry if it went
    // through; the table's row checks that the list stays empty.
    gEngine->measurements.gpuEnabled = true;
    // A graph as a document or the editor leaves it: a target on the screen,
    // with a layer that reads a host's texture.
    ASSERT_TRUE(gEngine->postProcesses.Create("graph"));
    PostProcess* graph = gEngine->postProcesses.Find("graph");
    graph->Reset();
    graph->AddNode("Texture", 0, 64);
    // The graph is built before the calls run, so enPostProcessRender has a real pipeline it could
    // draw.
    graph->BuildPipeLine();

    // Records as a host or a document could leave them, with names a context
    // would have given.
    GLTexture texture;
    // Non-zero names make each record look made. A call that did not check for a context would
    // pass them on to GL.
    texture.id = 1;
    texture.width = texture.height = 4;
    Program program;
    program.program = 3;
    FBO framebuffer;
    framebuffer.fbo = 2;

    // This captures any message box for the whole test; the final check expects none, even from
    // the calls that log an error.
    BoxCapture boxes;
    // Each call is harmless; a call that asks for drawing or for GL objects
    // says, once, that it did nothing.
    const struct {
        const char* name;
        // When true, the call must log exactly one "there is no window" line carrying its own
        // name.
        bool says;
        std::function<bool()> call;  // true when the result is the neutral one
        int otherErrors = 0;         // lines the call gives with or without a window
    } calls[] = {
        {"enTextureLoad", true, [&] { return enTextureLoad(image.c_str()) == nullptr; }},
        {"enTextureCreate", true,
         [] { return enTextureCreate(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE) == nullptr; }},
        {"enTextureBind", true, [&] { return enTextureBind(&texture, GL_TEXTURE1), texture.unit == 0; }},
        {"enTextureUnBind", true, [&] { return enTextureUnBind(&texture), true; }},
        {"enTextureSetNearest", true, [&] { return enTextureSetNearest(&texture), true; }},
        {"enTextureSetLinear", true, [&] { return enTextureSetLinear(&texture), true; }},
        {"enTextureSetClampToEdge", true, [&] { return enTextureSetClampToEdge(&texture), true; }},
        {"enTextureSetShadow", true, [&] { return enTextureSetShadow(&texture), true; }},
        {"enTextureSetAnsio", true, [&] { return enTextureSetAnsio(&texture, 4), true; }},
        {"enTextureGenerateMipmap", true, [&] { return enTextureGenerateMipmap(&texture), true; }},
        {"enTextureCopyFromFramebuffer", true, [&] { return enTextureCopyFromFramebuffer(&texture), true; }},
        {"enTextureID", false, [&] { return enTextureID(&texture) == 0; }},
        {"GLTexture::Draw", false, [&] { return texture.Draw(), true; }},
        {"GLTexture::Create", false,
         [] { return GLTexture().Create(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr).empty(); }},
        {"enProgramLoadFromGLSL", true, [] { return enProgramLoadFromGLSL(kRedGLSL) == nullptr; }},
        {"enProgramLoadFromShaders", true,
         [] { return enProgramLoadFromShaders("font.vert", nullptr, "font.frag") == nullptr; }},
        {"enProgramGetId", false, [&] { return enProgramGetId(&program) == 0; }},
        {"Program::SetUniform1f", false, [&] { return !program.SetUniform1f("x", 1.0f); }},
        {"enSmallFontBind", true, [] { return enSmallFontBind(64, 64), SmallFontTexture() == 0; }},
        {"enSmallFontPrint", true, [] { return enSmallFontPrint("text", 1, 1, false), true; }},
        {"enSmallFontUnBind", true, [] { return enSmallFontUnBind(), true; }},
        {"enCameraRender", true, [] { return enCameraRender("camera"), true; }},
        {"enRenderTargetBind", true, [] { return enRenderTargetBind(0), true; }},
        {"enRenderTargetUnBind", true, [] { return enRenderTargetUnBind(0), true; }},
        {"enRenderTargetGetTextureColor", false, [] { return enRenderTargetGetTextureColor(0) == 0; }},
        {"enRenderTargetGetTextureDepth", false, [] { return enRenderTargetGetTextureDepth(0) == 0; }},
        {"FBO::Create", false, [] { return !FBO().Create(8, 8, true, 4, true); }},
        {"FBO::Bind", false, [&] { return framebuffer.Bind(), framebuffer.UnBind(), true; }},
        {"enGPUMarkerBegin", true, [] { return enGPUMarkerBegin("gpu"), gEngine->measurements.gpu.empty(); }},
        // Its begin did nothing for want of a window, not for want of a begin.
        {"enGPUMarkerEnd", true, [] { return enGPUMarkerEnd("gpu"), true; }},
        {"enPostProcessAddTexture", false, [] { return enPostProcessAddTexture("title", 5), true; }},
        {"enPostProcessRender", true, [] { return enPostProcessRender("graph"), true; }},
        // No graph deploys it: named as missing, as with a window.
        {"enPostProcessGetTexture", false, [] { return enPostProcessGetTexture("deployed") == 0; }, 1},
        {"enPostProcess", true, [] { return enPostProcess(), true; }},
        {"enWindowProcess", true, [] { return enWindowProcess(), true; }},
        {"enWindowPollEvents", true, [] { return enWindowPollEvents(), true; }},
        {"enImGuiInit", false, [] { return enImGuiInit(nullptr), true; }},
        {"enImGuiNewFrame", false, [] { return enImGuiNewFrame(), true; }},
        {"enImGuiDemo", false, [] { return enImGuiDemo(), true; }},
        {"enImGuiRender", false, [] { return enImGuiRender(), true; }},
        {"enImGuiDestroy", false, [] { return enImGuiDestroy(), true; }},
        {"enLoad", false, [] { return Load(kTwoTargets), enRenderTargetGetTextureColor(1) == 0; }},
        {"enNew", false, [] { return enNew(640, 480); }},
    };
    // Each call gets its own LogCapture, so its error count covers that call alone.
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_TRUE(c.call());
        // The expected line is the row's name followed by a fixed text, so each name must match
        // the prefix the engine logs.
        const std::string line = std::string(c.name) + ": there is no window (no GL context); nothing done";
        EXPECT_EQ(log.Contains(line), c.says);
        // For example, enPostProcessGetTexture has says false and one other error, so exactly one
        // line is expected: the one for the missing name. enTextureLoad expects 1 + 0 = 1.
        EXPECT_EQ(log.Errors(), (c.says ? 1 : 0) + c.otherErrors);
    }
    // Once: a host's loop that draws without a window is not a flood.
    LogCapture again;
    // This second render of "graph" is a repeat of a call already refused above, so it must add no
    // line at all.
    enPostProcessRender("graph");
    EXPECT_EQ(again.Errors(), 0);
    // Logged refusals never open a box; the capture started before the first call.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Context, AProjectLoadedWithoutAWindowKeepsItsTargetsForTheNextContext)
{
    LogCapture log;
    ASSERT_TRUE(enNew(1280, 720));
    Load(kTwoTargets);
    // The targets are parsed straight from the loaded text, giving the exact text the engine's
    // document must give back.
    const std::string read = Targets(Parse(kTwoTargets));
    EXPECT_EQ(gEngine->renderTargets.Count(), 2u);
    // The document must keep both records, even though no GL object could be made for either.
    EXPECT_EQ(Targets(gEngine->Document()), read);
    EXPECT_EQ(log.Errors(), 0);

    Open();
    // Made on first use in the new context, at the sizes the records ask for.
    const GLuint color = enRenderTargetGetTextureColor(0);
    ASSERT_NE(color, 0u);
    EXPECT_TRUE(glIsTexture(color));
    EXPECT_NE(enRenderTargetGetTextureDepth(0), 0u);
    EXPECT_EQ(gEngine->renderTargets.Get(0)->fbo.width, 256);
    // The second record has width 0. After enNew(1280, 720) its framebuffer comes out 1280 wide,
    // the engine's width.
    EXPECT_EQ(gEngine->renderTargets.Get(1)->fbo.width, 1280);
    EXPECT_EQ(gEngine->renderTargets.Get(1)->fbo.samples, 4);
    // Making the objects must not rewrite the records. The document still gives width 0 for the
    // second target.
    EXPECT_EQ(Targets(gEngine->Document()), read);
    EXPECT_EQ(log.Errors(), 0);
}

// ---------------------------------------------------------------------------
// A window closed and another opened
// ---------------------------------------------------------------------------

TEST_F(Context, TheFontTheDrawProgramAndTheCacheAreMadeAgainInANewContext)
{
    TempDir dir;
    dir.Write("red.tga", SolidTGA(255, 0, 0));
    const std::string image = dir.File("red.tga");
    // This draws five '#' glyphs at the top left, with the font sized for an 800 x 600 frame.
    auto print = [] {
        enSmallFontBind(800, 600);
        enSmallFontPrint("#####", 1, 1, false);
        enSmallFontUnBind();
    };

    Open();
    GLTexture* cached = enTextureLoad(image.c_str());
    ASSERT_NE(cached, nullptr);
    // The number of white pixels becomes the reference that the second context's font must match
    // exactly.
    const int lit = Count(Drawn(print, 800, 600), 255, 255, 255);
    ASSERT_GT(lit, 0);
    // The image is clamped to a black border: its edges blend.
    const int red = Count(Drawn([&] { cached->Draw(); }), 255, 0, 0);
    // 48 * 48 = 2304 of the 4096 pixels must be pure red. The blended edges keep the count below
    // the full frame.
    ASSERT_GE(red, 48 * 48);
    Close();

    Open();
    // The host's own texture, bound where the font would find a stale name.
    GLuint host = 0;
    // A fresh context hands out small names again, so this texture is likely to share a name with
    // the lost font texture.
    glGenTextures(1, &host);
    glBindTexture(GL_TEXTURE_2D, host);
    const unsigned char blue[4] = {0, 0, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Draining the errors here means the glGetError checks after this point see only what the
    // engine's draws leave.
    while (glGetError() != GL_NO_ERROR) {
    }

    // If the font reused its stale name, it would sample the host's blue texture and the white
    // count would differ.
    EXPECT_EQ(Count(Drawn(print, 800, 600), 255, 255, 255), lit);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The host's pointer stays the record for the name, with a live texture.
    EXPECT_EQ(enTextureLoad(image.c_str()), cached);
    EXPECT_TRUE(glIsTexture(enTextureID(cached)));
    EXPECT_EQ(cached->width, 4);
    // The red count must equal the first context's, so the remade texture has the same size,
    // filter and clamping.
    EXPECT_EQ(Count(Drawn([&] { cached->Draw(); }), 255, 0, 0), red);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Remaking the font and the cached texture must leave the host's texture alive.
    EXPECT_TRUE(glIsTexture(host));
}

TEST_F(Context, ANewEngineNeverDeletesWhatTheHostMadeInALaterContext)
{
    Open();
    // The Engine made here gets a render target, GPU timer queries, a program and a framebuffer,
    // all in the first context.
    ASSERT_TRUE(enNew(64, 64));
    Load(kTwoTargets);
    ASSERT_NE(enRenderTargetGetTextureColor(1), 0u);
    gEngine->measurements.gpuEnabled = true;
    enGPUMarkerBegin("frame");
    enGPUMarkerEnd("frame");
    Program* program = enProgramLoadFromGLSL(kRedGLSL);
    ASSERT_NE(program, nullptr);
    FBO framebuffer;
    // This FBO belongs to the test, not to the Engine. It outlives the first context and is
    // released only in the second.
    ASSERT_TRUE(framebuffer.Create(8, 8, true, 0, false));
    Close();

    // A new context hands out the same small names again, to the host.
    Open();
    GLuint textures[8], framebuffers[4], renderbuffers[4], queries[4];
    // Each texture is given storage, which keeps its name taken in the new context.
    glGenTextures(8, textures);
    for (GLuint texture : textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(4, framebuffers);
    glGenRenderbuffers(4, renderbuffers);
    // glGen only reserves framebuffer and renderbuffer names; glIsFramebuffer and glIsRenderbuffer
    // report true only after a first bind, which is why each name is bound once.
    for (int i = 0; i < 4; i++) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[i]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenQueries(4, queries);
    // glQueryCounter turns each reserved name into a query object, so glIsQuery can report it.
    for (GLuint query : queries) glQueryCounter(query, GL_TIMESTAMP);
    const GLuint hostProgram = glCreateProgram();

    // The program's old name belonged to the first context, so the engine must report 0 rather
    // than a name the host may now own.
    EXPECT_EQ(enProgramGetId(program), 0u);  // a name of the old context
    // Replacing the Engine is the teardown under test: nothing it deletes may be a name that the
    // host took in this context.
    ASSERT_TRUE(enNew(64, 64));
    // Releasing a record from the lost context must not delete the host's objects that now carry
    // the same names.
    framebuffer.Release();
    for (GLuint texture : textures) EXPECT_TRUE(glIsTexture(texture)) << texture;
    for (GLuint name : framebuffers) EXPECT_TRUE(glIsFramebuffer(name)) << name;
    for (GLuint name : renderbuffers) EXPECT_TRUE(glIsRenderbuffer(name)) << name;
    for (GLuint query : queries) EXPECT_TRUE(glIsQuery(query)) << query;
    EXPECT_TRUE(glIsProgram(hostProgram));
    // Only the program is deleted by hand; the other host objects go with the window in TearDown.
    glDeleteProgram(hostProgram);
}

// ---------------------------------------------------------------------------
// Making twice, and the Engine's teardown
// ---------------------------------------------------------------------------

TEST_F(Context, MakingAgainReleasesWhatTheRecordHeld)
{
    Open();
    TempDir dir;
    dir.Write("red.tga", SolidTGA(255, 0, 0));
    const std::string image = dir.File("red.tga");
    Program program;
    // The program gets its text before the owners run, so Program::Load has something to compile.
    program.glsl = kRedGLSL;
    GLTexture texture;
    FBO framebuffer;
    // Each makes its objects twice and gives the names of the first time,
    // then of the second, and whether a name is alive.
    const struct {
        const char* name;
        std::function<std::vector<GLuint>()> make;
        std::function<bool(GLuint)> alive;
    } owners[] = {
        {"Program::Load",
         [&] {
             // The elements of a braced list are evaluated left to right, so the first entry is
             // always the first Load's name.
             return std::vector<GLuint>{program.Load() ? program.program : 0, program.Load() ? program.program : 0};
         },
         [](GLuint name) { return glIsProgram(name) == GL_TRUE; }},
        {"GLTexture::Create",
         [&] {
             std::vector<GLuint> names;
             for (int i = 0; i < 2; i++) {
                 // The texture is made twice without a release in between; the second Create must
                 // free the first texture itself.
                 texture.Create(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                 names.push_back(texture.id);
             }
             return names;
         },
         [](GLuint name) { return glIsTexture(name) == GL_TRUE; }},
        {"GLTexture::Load",
         [&] {
             std::vector<GLuint> names;
             // Loading the same file twice into one record must likewise leave only the second
             // texture alive.
             for (int i = 0; i < 2; i++) names.push_back(texture.Load(image, false) ? texture.id : 0);
             return names;
         },
         [](GLuint name) { return glIsTexture(name) == GL_TRUE; }},
        {"FBO::Create",
         [&] {
             std::vector<GLuint> names;
             for (int i = 0; i < 2; i++) {
                 // With 4 samples each Create gives two framebuffers. The list is then [fbo1,
                 // mfbo1, fbo2, mfbo2] with half = 2, so fbo1 is paired with fbo2 and mfbo1 with
                 // mfbo2.
                 framebuffer.Create(8, 8, true, 4, false);
                 names.insert(names.end(), {framebuffer.fbo, framebuffer.mfbo});
             }
             return names;
         },
         [](GLuint name) { return glIsFramebuffer(name) == GL_TRUE; }},
    };
    for (const auto& owner : owners) {
        const std::vector<GLuint> names = owner.make();
        // Every owner gives the same number of names per round, so halving the list splits it into
        // the two rounds.
        const size_t half = names.size() / 2;
        for (size_t i = 0; i < half; i++) {
            ASSERT_NE(names[i], 0u) << owner.name;
            ASSERT_NE(names[half + i], 0u) << owner.name;
            EXPECT_TRUE(owner.alive(names[half + i])) << owner.name;
            // A name given out again was deleted first.
            if (names[i] != names[half + i]) {
                EXPECT_FALSE(owner.alive(names[i])) << owner.name << " " << names[i];
            }
        }
    }
}

namespace {

// This points to the Engine being taken apart while WatchTeardown listens, and is null the rest of
// the time, so stray log lines are ignored.
Engine* gGoing = nullptr;
// Each flag is set by any single teardown line and never cleared until the test resets the struct.
struct Seen {
    int lines = 0;
    bool engineFound = false;
    bool deployListGone = false;
} gSeen;

void WatchTeardown(const char* line)
{
    // Only lines containing the framebuffer-deletion text, with its two spaces as written, are
    // counted.
    if (!gGoing || !strstr(line, "delete  fbo")) return;
    gSeen.lines++;
    // If gEngine still points to the old Engine at any of those lines, the flag stays set.
    gSeen.engineFound = gSeen.engineFound || gEngine == gGoing;
    // This records whether the old Engine's deployed-texture list was already gone when a
    // framebuffer went.
    gSeen.deployListGone = gSeen.deployListGone || !gGoing->measurements.deployTextures;
}

}  // namespace

TEST_F(Context, ANewEngineTakesTheOldOneApartUnseenAndLastPartFirst)
{
    Open();
    ASSERT_TRUE(enNew(64, 64));
    Load(kTwoTargets);
    // The old Engine is kept here before the next enNew replaces gEngine.
    gGoing = gEngine;
    gSeen = Seen();
    // The callback listens only across the one enNew that tears the old Engine down. It is
    // removed, and gGoing cleared, right after.
    enLogAddCallBack(WatchTeardown);
    ASSERT_TRUE(enNew(64, 64));
    enLogAddCallBack(nullptr);
    gGoing = nullptr;
    // While its render targets go, nothing finds the old Engine as the
    // current one, and the deployed list they may tell is still there.
    EXPECT_GE(gSeen.lines, 2);
    EXPECT_FALSE(gSeen.engineFound);
    EXPECT_FALSE(gSeen.deployListGone);
}

// ---------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------

TEST_F(Context, ALayerMakesItsObjectsAgainInANewContextAndNeverUsesStaleOnes)
{
    // The fragment writes the texture coordinate to red and green and the "blue" uniform to blue,
    // so a pixel's blue byte shows whether the parameter reached the shader.
    static const char* kGradient = "#version 120\nvarying vec2 tc;\nuniform float blue;\n"
                                   "void main() { gl_FragColor = vec4(tc, blue, 1.0); }\n";
    // The "blue" parameter defaults to 0.5 within the range 0 to 1.
    const LayerDecl decl{"Gradient", "input", {}, {"out"}, {LayerParameter::FloatRange("blue", 0.5f, 0, 1)}, kGradient};
    Open();
    ASSERT_TRUE(enNew(4, 4));
    EffectLayer layer(decl);
    layer.Init();
    // Init must come before Render; the second context below shows that a Render without a fresh
    // Init draws nothing.
    layer.Render();
    ASSERT_NE(layer.outputs[0].texture, nullptr);
    const std::vector<unsigned char> first = ReadTextureRGBA(layer.outputs[0].texture->id, 4, 4);
    // 0.5 * 255 = 127.5, which gives 128 in the first pixel's blue byte.
    EXPECT_EQ(first[2], 128);
    Close();

    // Without a context, and in a new one before Init, nothing is drawn.
    layer.Render();
    EXPECT_EQ(layer.outputs[0].texture, nullptr);
    Open();
    // In the new context, before Init, the layer must still refuse to draw, and must raise no GL
    // error.
    layer.Render();
    EXPECT_EQ(layer.outputs[0].texture, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    layer.Init();
    layer.Render();
    ASSERT_NE(layer.outputs[0].texture, nullptr);
    // After a fresh Init the output must match the first context byte for byte.
    EXPECT_EQ(ReadTextureRGBA(layer.outputs[0].texture->id, 4, 4), first);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Context, MultiPassLayersMakeEveryPassAgainInANewContext)
{
    // The second pass's sizes and uniform locations must be set again too,
    // or the new context blurs with none.
    const std::vector<unsigned char> image = Quadrants(8);
    // Each layer type gets its own window and Engine, and both are torn down at the end of the
    // loop body.
    for (const char* type : {"BlurGauss", "BlurNoise", "SSAO"}) {
        SCOPED_TRACE(type);
        Open();
        ASSERT_TRUE(enNew(8, 8));
        std::unique_ptr<Layer> layer(Layers().Create(type));
        ASSERT_NE(layer, nullptr);
        // The inputs of one context: the image on "in" or "color", a flat depth.
        auto wire = [&](std::vector<std::unique_ptr<GLTexture>>& inputs) {
            inputs.clear();
            inputs.push_back(std::make_unique<GLTexture>());
            inputs.back()->Create(8, 8, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
            inputs.push_back(MakeDepthTexture({0.5f}, 8, 8));
            // Only as many inputs are wired as the layer has: a one-input layer gets just the
            // image, a two-input layer the image and the depth.
            for (size_t i = 0; i < layer->inputs.size(); i++) layer->inputs[i].texture = inputs[i].get();
        };
        std::vector<std::unique_ptr<GLTexture>> inputs;
        wire(inputs);
        layer->Init();
        layer->Render();
        ASSERT_NE(layer->outputs[0].texture, nullptr);
        const std::vector<unsigned char> first = ReadTextureRGBA(layer->outputs[0].texture->id, 8, 8);
        // The inputs are freed while their context is still current, before the window closes.
        inputs.clear();
        Close();

        Open();
        wire(inputs);
        // Render before Init must leave no output; reusing the old pass objects would draw with
        // dead names.
        layer->Render();
        EXPECT_EQ(layer->outputs[0].texture, nullptr) << "nothing drawn with the lost context's names";
        layer->Init();
        layer->Render();
        ASSERT_NE(layer->outputs[0].texture, nullptr);
        // Equal pixels show that every pass was remade, with its sizes and uniforms, not only the
        // first.
        EXPECT_EQ(ReadTextureRGBA(layer->outputs[0].texture->id, 8, 8), first);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // The layer and its inputs go before the window and the Engine, so they are released in a
        // live context.
        layer.reset();
        inputs.clear();
        Close();
        DeleteEngine();
    }
}

// ---------------------------------------------------------------------------
// Calls from another thread
// ---------------------------------------------------------------------------

namespace {

// A call made from a thread that is not the window's: true when it gave the
// value a refused call gives (a call without a result: true).
struct ThreadCall {
    // The name must match the export as spelled in engine.h; the coverage test compares the two
    // lists.
    const char* name;
    // call returns true when the result is what a refused call gives; for a call without a result
    // it simply returns true.
    std::function<bool()> call;
};

// These empty callbacks are only arguments: if a refused call stored one, nothing would happen
// when it ran.
void NoKey(int, int, int, int)
{
}
void NoMove(double, double)
{
}
void NoButton(int, int, int)
{
}
void NoChar(unsigned int)
{
}
bool NoInit()
{
    return true;
}
void NoRender()
{
}
// The list box's item getter gives every index the same text and reports success.
bool ItemText(void*, int, const char** text)
{
    *text = "item";
    return true;
}

// The exports engine.h declares, in its order.
std::vector<std::string> DeclaredExports()
{
    std::vector<std::string> names;
    // The header is found through the ENGINE_INCLUDE_DIR macro. If it cannot be opened the list is
    // empty, and the coverage test's size check fails.
    FILE* file = fopen(ENGINE_INCLUDE_DIR "/engine.h", "r");
    if (!file) return names;
    // A line longer than 511 characters is read in pieces; later pieces do not start with the
    // marker, so they are skipped.
    char line[512];
    while (fgets(line, sizeof(line), file)) {
        // Only lines that begin with exactly "EN_API " count; indented or wrapped declarations are
        // not picked up.
        if (strncmp(line, "EN_API ", 7) != 0) continue;
        const char* open = strchr(line, '(');
        const char* start = open;
        while (start > line && (isalnum(static_cast<unsigned char>(start[-1])) || start[-1] == '_')) start--;
        // A marked line without '(' adds nothing: start stays null and the walk-back loop never
        // runs.
        if (open) names.emplace_back(start, size_t(open - start));
    }
    fclose(file);
    return names;
}

// Every export that touches GL or the engine's state, each with arguments
// that would change something were the call to go through.
std::vector<ThreadCall> GuardedCalls(GLTexture* texture, Program* program)
{
    // These statics start at -7 as a sentinel: a refused enWindowGetPosition must leave both
    // untouched. Being static, they need no capture in the lambdas.
    static int x = -7, y = -7;
    // The list box gets a selection it could change if the call went through.
    static int current = 0;
    return {
        {"enApplicationSetInit", [] { return enApplicationSetInit(NoInit), true; }},
        {"enApplicationSetLoad", [] { return enApplicationSetLoad(NoInit), true; }},
        {"enApplicationSetRender", [] { return enApplicationSetRender(NoRender), true; }},
        {"enApplicationRun", [] { return enApplicationRun(false) == 3; }},
        {"enPreProcess", [] { return enPreProcess(5000), true; }},
        {"enPostProcess", [] { return enPostProcess(), true; }},
        {"enOpen", [] { return !enOpen(); }},
        {"enDelete", [] { return enDelete() == 0; }},
        {"enNew", [] { return !enNew(32, 32); }},
        {"enLoad", [] { return enLoad("{}", 2, true, true), true; }},
        {"enEmpty", [] { return enEmpty(true), true; }},
        {"enExit", [] { return enExit(), true; }},
        {"enTimeControl", [] { return enTimeControl(nullptr), true; }},
        {"enInput1", [] { return enInput1("fromThread", 1), true; }},
        {"enInput2", [] { return enInput2("fromThread", 1, 2), true; }},
        {"enInput3", [] { return enInput3("fromThread", 1, 2, 3), true; }},
        {"enInput4", [] { return enInput4("fromThread", 1, 2, 3, 4), true; }},
        {"enOutput", [] { return enOutput("glow") == enOutput(nullptr); }},
        {"enWindowCreate", [] { return !enWindowCreate("t", 32, 32, false, 0, 0, 60, false, false, false); }},
        {"enWindowShouldClose", [] { return enWindowShouldClose(); }},
        {"enWindowTitle", [] { return enWindowTitle("from a thread"), true; }},
        {"enWindowTitleInfo", [] { return enWindowTitleInfo(), true; }},
        {"enWindowProcess", [] { return enWindowProcess(), true; }},
        {"enWindowPollEvents", [] { return enWindowPollEvents(), true; }},
        {"enWindowSwapBuffers", [] { return enWindowSwapBuffers(), true; }},
        {"enWindowTerminate", [] { return enWindowTerminate(), true; }},
        {"enWindowKeyPress", [] { return !enWindowKeyPress(GLFW_KEY_A); }},
        {"enWindowGetKey", [] { return !enWindowGetKey(GLFW_KEY_B); }},
        {"enWindowSetKey", [] { return enWindowSetKey(GLFW_KEY_C, true), true; }},
        {"enWindowAddKey", [] { return enWindowAddKey(NoKey), true; }},
        {"enWindowAddMouseMove", [] { return enWindowAddMouseMove(NoMove), true; }},
        {"enWindowAddMouseButton", [] { return enWindowAddMouseButton(NoButton), true; }},
        {"enWindowAddScroll", [] { return enWindowAddScroll(NoMove), true; }},
        {"enWindowAddChar", [] { return enWindowAddChar(NoChar), true; }},
        {"enWindowGetPosition", [] { return enWindowGetPosition(&x, &y), x == -7 && y == -7; }},
        {"enWindowGet", [] { return enWindowGet() == nullptr; }},
        {"enWindowClose", [] { return enWindowClose(), true; }},
        {"enWindowDisableMouse", [] { return enWindowDisableMouse(), true; }},
        {"enTimeStart", [] { return enTimeStart(), true; }},
        {"enTimeStop", [] { return enTimeStop(), true; }},
        {"enTimePlay", [] { return enTimePlay(), true; }},
        {"enTimeGetPlay", [] { return !enTimeGetPlay(); }},
        {"enTimeSetTime", [] { return enTimeSetTime(90000), true; }},
        {"enTimeGetTime", [] { return enTimeGetTime() == 0; }},
        {"enTimeSetEnd", [] { return enTimeSetEnd(1), true; }},
        {"enTimeGetEnd", [] { return enTimeGetEnd() == 0; }},
        {"enTimeFPS", [] { return enTimeFPS() == 0; }},
        {"enTimeNextRow", [] { return enTimeNextRow(1234) == 1234; }},
        {"enTimePrevRow", [] { return enTimePrevRow(1234) == 1234; }},
        {"enTimeNextOrder", [] { return enTimeNextOrder(1234) == 1234; }},
        {"enTimePrevOrder", [] { return enTimePrevOrder(1234) == 1234; }},
        {"enMusicLoad", [] { return !enMusicLoad(""); }},
        {"enMusicPlay", [] { return enMusicPlay(), true; }},
        {"enMusicStop", [] { return enMusicStop(), true; }},
        {"enMusicSetMusic", [] { return enMusicSetMusic(false), true; }},
        {"enMusicGetMusic", [] { return !enMusicGetMusic(); }},
        {"enMusicGetTime", [] { return enMusicGetTime() == 0.0f; }},
        {"enMusicSetTime", [] { return enMusicSetTime(1.0f), true; }},
        {"enMusicEnd", [] { return enMusicEnd() == -1.0f; }},
        {"enMusicDelete", [] { return enMusicDelete(), true; }},
        {"enFileAddPath", [] { return enFileAddPath("/from/a/thread/"), true; }},
        {"enFileClearPath", [] { return enFileClearPath(), true; }},
        {"enFileAddRes", [] { return enFileAddRes("engine.dll"), true; }},
        {"enFileClearRes", [] { return enFileClearRes(), true; }},
        {"enFileLoad", [] { return enFileLoad("texture.glsl", true) == nullptr; }},
        {"enTextureLoad", [] { return enTextureLoad("red.tga") == nullptr; }},
        {"enTextureCreate",
         [] { return enTextureCreate(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE) == nullptr; }},
        {"enTextureBind", [=] { return enTextureBind(texture, GL_TEXTURE3), texture->unit == 0; }},
        {"enTextureUnBind", [=] { return enTextureUnBind(texture), true; }},
        {"enTextureSetNearest", [=] { return enTextureSetNearest(texture), true; }},
        {"enTextureSetLinear", [=] { return enTextureSetLinear(texture), true; }},
        {"enTextureSetClampToEdge", [=] { return enTextureSetClampToEdge(texture), true; }},
        {"enTextureSetShadow", [=] { return enTextureSetShadow(texture), true; }},
        {"enTextureSetAnsio", [=] { return enTextureSetAnsio(texture, 4), true; }},
        {"enTextureGenerateMipmap", [=] { return enTextureGenerateMipmap(texture), true; }},
        {"enTextureCopyFromFramebuffer", [=] { return enTextureCopyFromFramebuffer(texture), true; }},
        {"enTextureID", [=] { return enTextureID(texture) == 0; }},
        {"enProgramLoadFromShaders",
         [] { return enProgramLoadFromShaders(nullptr, nullptr, "void main(){}") == nullptr; }},
        {"enProgramLoadFromGLSL", [] { return enProgramLoadFromGLSL(kRedGLSL) == nullptr; }},
        {"enProgramGetId", [=] { return enProgramGetId(program) == 0; }},
        {"enRenderTargetBind", [] { return enRenderTargetBind(0), true; }},
        {"enRenderTargetUnBind", [] { return enRenderTargetUnBind(0), true; }},
        {"enRenderTargetGetTextureColor", [] { return enRenderTargetGetTextureColor(0) == 0; }},
        {"enRenderTargetGetTextureDepth", [] { return enRenderTargetGetTextureDepth(0) == 0; }},
        {"enPostProcessRender", [] { return enPostProcessRender("graph"), true; }},
        {"enPostProcessAddTexture", [] { return enPostProcessAddTexture("title", 5), true; }},
        {"enPostProcessGetTexture", [] { return enPostProcessGetTexture("deployed") == 0; }},
        {"enSmallFontBind", [] { return enSmallFontBind(64, 64), true; }},
        {"enSmallFontPrint", [] { return enSmallFontPrint("text", 1, 1, false), true; }},
        {"enSmallFontUnBind", [] { return enSmallFontUnBind(), true; }},
        {"enCameraRender", [] { return enCameraRender("fromThread"), true; }},
        {"enGPUMarkerBegin", [] { return enGPUMarkerBegin("gpu"), true; }},
        {"enGPUMarkerEnd", [] { return enGPUMarkerEnd("gpu"), true; }},
        {"enCPUMarkerBegin", [] { return enCPUMarkerBegin("cpu"), true; }},
        {"enCPUMarkerEnd", [] { return enCPUMarkerEnd("cpu"), true; }},
        {"enMarkerNameFromInt", [] { return enMarkerNameFromInt("Layer", 3) == nullptr; }},
        {"enGUIConfig",
         [] {
             // A refused enGUIConfig returns false, and every pointer argument is null.
             return !enGUIConfig("t", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
         }},
        {"enImGuiInit", [] { return enImGuiInit(nullptr), true; }},
        {"enImGuiNewFrame", [] { return enImGuiNewFrame(), true; }},
        {"enImGuiRender", [] { return enImGuiRender(), true; }},
        {"enImGuiDemo", [] { return enImGuiDemo(), true; }},
        {"enImGuiDestroy", [] { return enImGuiDestroy(), true; }},
        {"enImGuiTestListBox", [] { return !enImGuiTestListBox(64, 64, &current, nullptr, 3, ItemText); }},
    };
}

// Counts the lines delivered to CountLine since the enLogAddCallBack row last reset it.
int gCounted = 0;
void CountLine(const char*)
{
    // The enLogAddCallBack row passes only if exactly one line reaches this callback by the time
    // it is installed.
    gCounted++;
}

// The exports that touch neither GL nor the engine's state, callable from any
// thread (the log is made for it), each with what it gives there; files go to
// the working folder, dir. The log callback goes last: it takes the lines
// from a LogCapture.
std::vector<ThreadCall> AnyThreadCalls(const TempDir& dir)
{
    return {
        {"enFileSize", [] { return enFileSize(nullptr) == 0; }},
        {"enFileData", [] { return enFileData(nullptr) == nullptr; }},
        {"enFileClose", [] { return enFileClose(nullptr), true; }},
        // Dialogs are off under the tests: a logged cancel.
        {"enFileOpen", [] { return enFileOpen("t", "*.png") == nullptr; }},
        {"enFileSave", [] { return enFileSave("t", "*.png") == nullptr; }},
        {"enFileGetFiles", [] { return enFileGetFiles("/nonexistent-folder", "*") == nullptr; }},
        {"enStringListFree", [] { return enStringListFree(nullptr), true; }},
        {"enErrBox", [] { return enErrBox("caption", "text"), true; }},
        {"enError", [&dir] { return enError("message") == 1 && !dir.Read("engine.log").empty(); }},
        {"enGUIConfigCreateINI",
         [&dir] { return enGUIConfigCreateINI(), dir.Read("config.ini").find("width=1280") != std::string::npos; }},
        {"enGetVersionName", [] { return enGetVersionName() != nullptr; }},
        {"enGetVersionCompiler", [] { return enGetVersionCompiler() != nullptr; }},
        {"enGetVersionConfiguration", [] { return enGetVersionConfiguration() != nullptr; }},
        {"enGetVersionString", [] { return enGetVersionString() != nullptr; }},
        {"enLogAddCallBack", [] { return gCounted = 0, enLogAddCallBack(CountLine), gCounted == 1; }},
    };
}

// Runs each call on a thread of its own (none holds a GL context); the results
// in the calls' order.
std::vector<bool> OnAnotherThread(const std::vector<ThreadCall>& calls)
{
    // All the calls run in order on one new thread, not one thread each. The join makes the
    // thread's pushes visible before the vector is returned.
    std::vector<bool> results;
    std::thread([&] {
        for (const ThreadCall& c : calls) results.push_back(c.call());
    }).join();
    return results;
}

// A single 32 x 32 target with no depth, so a graph has one screen-sized target to draw.
const char* kThreadGraph = R"({"RenderTargets": {"vector": [
    {"width": 32, "height": 32, "depth": false, "samples": 0, "mipmap": false}]}})";

}  // namespace

TEST_F(Context, EveryExportIsRefusedFromAnotherThreadOrTouchesNothingShared)
{
    std::set<std::string> listed;
    // The calls are only listed here, never run, so null texture and program pointers are enough.
    // A failed insert means a name appears twice.
    for (const ThreadCall& c : GuardedCalls(nullptr, nullptr)) EXPECT_TRUE(listed.insert(c.name).second) << c.name;
    const TempDir dir;
    for (const ThreadCall& c : AnyThreadCalls(dir)) EXPECT_TRUE(listed.insert(c.name).second) << c.name;
    const std::vector<std::string> declared = DeclaredExports();
    // More than 100 names shows the header was actually read and parsed.
    ASSERT_GT(declared.size(), 100u);
    for (const std::string& name : declared) EXPECT_TRUE(listed.count(name)) << name << " has no row";
    // With no duplicates and every declared name present, equal sizes also rule out any row that
    // engine.h does not declare.
    EXPECT_EQ(listed.size(), declared.size());
}

TEST_F(Context, CallsFromAnotherThreadAreRefusedOnceEachAndChangeNothing)
{
    Open();
    GLFWwindow* window = enWindowGet();
    ASSERT_TRUE(enNew(64, 64));
    Load(kThreadGraph);
    ASSERT_TRUE(gEngine->postProcesses.Create("graph"));
    gEngine->postProcesses.Find("graph")->Reset();
    Engine* engine = gEngine;
    GLTexture* texture = enTextureCreate(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    ASSERT_NE(texture, nullptr);
    Program* program = enProgramLoadFromGLSL(kRedGLSL);
    ASSERT_NE(program, nullptr);
    const GLuint color = enRenderTargetGetTextureColor(0);
    ASSERT_NE(color, 0u);
    // The search paths, time, play state and viewport are recorded here so that any change made by
    // the refused calls can be found afterwards.
    const std::vector<std::string> paths = FileSearchPaths();
    enTimeSetTime(0);
    enTimeStop();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A graph shows its result from its second frame on.
    Drawn([] { enPostProcessRender("graph"); });
    const std::vector<unsigned char> picture = Drawn([] { enPostProcessRender("graph"); });

    // Real texture and program records are passed, so a refused call that went through anyway
    // would change something visible.
    const std::vector<ThreadCall> calls = GuardedCalls(texture, program);
    BoxCapture boxes;
    LogCapture log;
    // The log counts every line from the other thread; each refused call must give exactly one
    // line naming itself.
    const std::vector<bool> results = OnAnotherThread(calls);
    ASSERT_EQ(results.size(), calls.size());
    for (size_t i = 0; i < calls.size(); i++) {
        SCOPED_TRACE(calls[i].name);
        EXPECT_TRUE(results[i]) << "not the refused call's value";
        int lines = 0;
        for (const std::string& line : log.Lines())
            lines += line.find(std::string(calls[i].name) + ": called from another thread") != std::string::npos;
        EXPECT_EQ(lines, 1);
    }
    // The total must equal the number of calls, so no call added any other error line.
    EXPECT_EQ(log.Errors(), int(calls.size())) << "one line each, and nothing else";
    EXPECT_TRUE(boxes.Boxes().empty());

    // A thread that calls every frame is told once per call.
    log.Clear();
    // The second run repeats every call, and each one has already been reported, so nothing new is
    // logged.
    OnAnotherThread(calls);
    EXPECT_EQ(log.Errors(), 0);

    // The window's thread finds everything as it left it.
    EXPECT_EQ(gEngine, engine);
    EXPECT_EQ(enWindowGet(), window);
    EXPECT_TRUE(GLContextLive());
    EXPECT_TRUE(enOpen());
    // This checks that enFileAddPath and enFileClearPath, run from the thread, left the search
    // paths as they were.
    EXPECT_EQ(FileSearchPaths(), paths);
    EXPECT_EQ(enTimeGetTime(), 0);
    EXPECT_FALSE(enTimeGetPlay());
    // The refused enWindowSetKey must not have pressed C.
    EXPECT_FALSE(enWindowGetKey(GLFW_KEY_C));
    EXPECT_NE(gEngine->postProcesses.Find("graph"), nullptr);
    EXPECT_EQ(enRenderTargetGetTextureColor(0), color);
    EXPECT_TRUE(glIsTexture(enTextureID(texture)));
    EXPECT_EQ(texture->unit, 0u);
    EXPECT_NE(enProgramGetId(program), 0u);
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    // The viewport is compared, as a side effect a refused render would have left behind.
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewport, viewport + 4));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The same calls work on the window's thread.
    log.Clear();
    // The same picture as before the thread's calls means the graph and its target are unchanged.
    EXPECT_EQ(Drawn([] { enPostProcessRender("graph"); }), picture);
    GLTexture* made = enTextureCreate(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    EXPECT_NE(made, nullptr);
    EXPECT_NE(enProgramLoadFromGLSL(kRedGLSL), nullptr);
    enFileAddPath("/from/main/");
    EXPECT_EQ(FileSearchPaths().size(), paths.size() + 1);
    enFileClearPath();
    // The paths are put back as recorded so that later tests find the same search order.
    for (const std::string& path : paths) enFileAddPath(path.c_str());
    enTimeSetTime(2000);
    EXPECT_EQ(enTimeGetTime(), 2000);
    enWindowSetKey(GLFW_KEY_C, true);
    EXPECT_TRUE(enWindowGetKey(GLFW_KEY_C));
    // The key is released again so that the global key state does not carry over to another test.
    enWindowSetKey(GLFW_KEY_C, false);
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("another thread"), std::string::npos) << line;
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(Context, TheRestCanBeCalledFromAnyThread)
{
    Open();
    // Files go to this folder, which the enError and config rows read back.
    const TempDir dir(true);
    BoxCapture boxes;
    LogCapture log;
    const std::vector<ThreadCall> calls = AnyThreadCalls(dir);
    const std::vector<bool> results = OnAnotherThread(calls);
    ASSERT_EQ(results.size(), calls.size());
    for (size_t i = 0; i < calls.size(); i++) EXPECT_TRUE(results[i]) << calls[i].name;
    // Some of these calls log, such as a cancelled dialog or enError, but none may say "another
    // thread".
    EXPECT_FALSE(log.Lines().empty());
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("another thread"), std::string::npos) << line;
    // Exactly two boxes are expected, one from enErrBox and one from enError.
    EXPECT_EQ(boxes.Boxes().size(), 2u) << "enErrBox's and enError's own";
}

// A host thread that renders while the window's thread does: refused with a
// line, every frame of the window's thread the picture it draws alone.
TEST_F(Context, AThreadRenderingBesideTheWindowsThreadIsRefusedAndChangesNoFrame)
{
    Open();
    ASSERT_TRUE(enNew(64, 64));
    Load(kThreadGraph);
    ASSERT_TRUE(gEngine->postProcesses.Create("graph"));
    gEngine->postProcesses.Find("graph")->Reset();
    // A frame paints target 0 red, then renders the graph that shows it.
    auto frame = [] {
        enRenderTargetBind(0);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        enRenderTargetUnBind(0);
        enPostProcessRender("graph");
    };
    // The first frame is dropped, because the graph shows its result only from the second.
    Drawn(frame);
    const std::vector<unsigned char> alone = Drawn(frame);
    // The first byte is the red channel of the first pixel.
    EXPECT_NE(alone[0], 0) << "the target's red";
    LogCapture log;
    std::atomic<bool> done{false};
    std::atomic<int> tries{0};
    // The host thread repeats three calls until told to stop, counting its tries as it goes.
    std::thread host([&] {
        while (!done) {
            enPostProcessRender("graph");
            enPostProcessAddTexture("title", 1);
            enInput1("beat", float(tries++));
        }
    });
    int same = 0;
    const int frames = 60;
    // Each of the 60 frames must equal the lone frame byte for byte, however the host thread's
    // calls interleave with it.
    for (int i = 0; i < frames; i++) same += Drawn(frame) == alone;
    // done is atomic, so the thread sees the stop and the join can return.
    done = true;
    host.join();
    EXPECT_EQ(same, frames);
    EXPECT_GT(tries.load(), 0);
    // Three distinct calls give three lines in all, not one per try.
    EXPECT_EQ(log.Errors(), 3) << "one line per call, however many tries";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
