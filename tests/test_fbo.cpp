// Framebuffers: multisample step-down and resolve, failures, mipmaps,
// viewports, release (needs a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <string>
#include <vector>

#include "fbo/fbo.h"
#include "gl_fixture.h"
#include "log/strings.h"
#include "test_support.h"

namespace {

class FBOTest : public GLTest {};

// Compares the buffer four bytes at a time with one RGBA value. ASSERT_EQ returns from this helper
// at the first mismatch, so only the first bad pixel is reported. For example, bytes 8 to 11 are
// reported as pixel 2.
void ExpectEvery(const std::vector<unsigned char>& data, const std::vector<unsigned char>& rgba, const char* what)
{
    for (size_t i = 0; i < data.size(); i += 4)
        ASSERT_EQ(std::vector<unsigned char>(data.begin() + long(i), data.begin() + long(i) + 4), rgba)
            << what << " pixel " << i / 4;
}

// A quad at z = 0 over the whole framebuffer leaves depth 0.5.
void DrawQuadAtHalfDepth()
{
    // Depth testing must be on for the quad to write depth. It is switched off again afterwards,
    // which returns it to GL's default disabled state for the code that follows.
    glEnable(GL_DEPTH_TEST);
    // This is immediate mode with the default identity matrices, so corners at -1..1 cover the
    // whole viewport. Under the default depth range of 0..1, z = 0 maps to window depth (0 + 1) /
    // 2 = 0.5.
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glDisable(GL_DEPTH_TEST);
}

}  // namespace

// The 16-byte buffer is only written when a code has no name. Code 0 becomes "0x0000", which takes
// 7 bytes with its terminator.
TEST(FBOStatus, NamedOrInHex)
{
    char buffer[16];
    EXPECT_STREQ(FBOStatusName(0x8CD6, buffer, sizeof(buffer)), "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT");
    EXPECT_STREQ(FBOStatusName(0x8CDD, buffer, sizeof(buffer)), "GL_FRAMEBUFFER_UNSUPPORTED");
    EXPECT_STREQ(FBOStatusName(0, buffer, sizeof(buffer)), "0x0000");
}

TEST(FBOSamples, StepDownAlwaysEnds)
{
    // The table pins the chain: 16 to 8 to 4 to 2 to 0, and 32 to 16. The odd 3 drops to 2. The
    // values 1, 0 and -1 all give 0, and 0 maps to itself. From any start the chain therefore
    // reaches 0 and stays there, which is what bounds a retry that keeps stepping down.
    const int cases[][2] = {{16, 8}, {8, 4}, {4, 2}, {2, 0}, {0, 0}, {-1, 0}, {3, 2}, {32, 16}, {1, 0}};
    for (const auto& c : cases) EXPECT_EQ(FBOSampleStepDown(c[0]), c[1]) << c[0];
}

TEST_F(FBOTest, RefusedSampleCountsStepDownToWhatTheDriverTakes)
{
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maximum);
    // The expected sequence below holds only for a driver whose GL_MAX_SAMPLES is exactly 4. On
    // any other driver the test stops here instead of comparing a different sequence.
    ASSERT_EQ(maximum, 4) << "the expected lines are those of a driver with at most 4 samples";

    LogCapture log;
    FBO target;
    // Asking for 16 samples on a 4-sample driver goes like this: 16 is refused, then 8 is refused,
    // then 4 is accepted. The object ends up with samples == 4.
    ASSERT_TRUE(target.Create(64, 64, true, 16, false));
    EXPECT_EQ(target.samples, 4);
    // Each refused try is deleted before the next (its name is not the point).
    std::vector<std::string> steps;
    for (const std::string& line : log.Lines()) {
        // Each log line has a first word before its message, which is cut off at the first space.
        // The rfind(x, 0) == 0 calls below are prefix tests.
        std::string message = line.substr(line.find(' ') + 1);
        if (message.rfind("delete mfbo ", 0) == 0) steps.push_back("delete mfbo");
        else if (message.rfind("try samples=", 0) == 0 || message.rfind("create mfbo", 0) == 0)
            steps.push_back(message);
    }
    const std::vector<std::string> expected = {
        "try samples=16 mfbo", "delete mfbo",        "try samples=8 mfbo",
        "delete mfbo",         "try samples=4 mfbo", StringFormat("create mfbo %u 64x64 samples=4", target.mfbo),
    };
    EXPECT_EQ(steps, expected);
    // The refused tries must not leave a GL error pending.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FBOTest, MultisampleResolveKeepsColourAndDepth)
{
    for (bool depth : {true, false}) {
        FBO target;
        ASSERT_TRUE(target.Create(8, 8, depth, 4, false));
        ASSERT_EQ(target.samples, 4);
        target.Bind();
        glClearColor(0, 1, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Colour writes are masked so the quad changes only depth. The green from the clear must
        // then reach the resolved texture unchanged, while depth becomes 0.5.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        DrawQuadAtHalfDepth();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        target.UnBind();
        // The reads below rely on UnBind having resolved the samples into the colour and depth
        // textures.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        ExpectEvery(ReadTextureRGBA(target.color.id, 8, 8), {0, 255, 0, 255}, depth ? "with depth" : "without depth");
        // A depth texture exists only when one was asked for. Without it, depth.id stays 0.
        EXPECT_EQ(target.depth.id != 0, depth);
        if (depth) {
            // The buffer is filled with -1 so that a read which wrote nothing fails the 0.5 check.
            std::vector<float> values(64, -1.0f);
            glBindTexture(GL_TEXTURE_2D, target.depth.id);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            for (float value : values) ASSERT_NEAR(value, 0.5f, 0.01f);
        }
    }
}

// Clear must leave what Bind, glClear and UnBind leave: the textures, the
// samples (seen through a later resolve), the mipmaps, the viewport and the
// framebuffer binding.
TEST_F(FBOTest, ClearLeavesWhatAClearedAndResolvedFramebufferHolds)
{
    // The loops give 2 x 2 x 2 = 8 combinations: single-sampled or 4 samples, with or without
    // depth, and with or without a saved viewport. The last Create argument asks for mipmaps in
    // every case.
    for (int samples : {0, 4})
        for (bool depth : {true, false})
            for (bool save : {false, true}) {
                const std::string what = StringFormat("samples %d depth %d save %d", samples, depth, save);
                FBO target;
                ASSERT_TRUE(target.Create(16, 16, depth, samples, true)) << what;
                target.saveViewport = save;
                // Content to clear away: green, and depth 0.5 where a quad covers.
                target.Bind();
                glClearColor(0, 1, 0, 1);
                glClearDepth(1.0);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                DrawQuadAtHalfDepth();
                target.UnBind();

                // This viewport differs from the framebuffer's own 0,0,16,16, so the check below
                // can tell whether Clear put it back.
                glViewport(1, 2, 30, 40);
                // Clear takes the current clear colour and depth. Scaled by 255, the values 0.2,
                // 0.4, 0.6 and 0.8 become the 51, 102, 153 and 204 checked below.
                glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
                glClearDepth(0.25);
                target.Clear();
                // These reset GL's defaults so that this iteration's clear values do not leak into
                // later ones.
                glClearColor(0, 0, 0, 0);
                glClearDepth(1.0);
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
                GLint viewport[4] = {}, bound = -1;
                glGetIntegerv(GL_VIEWPORT, viewport);
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
                EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4),
                          save ? (std::vector<GLint>{1, 2, 30, 40}) : (std::vector<GLint>{0, 0, 16, 16}))
                    << what;
                // Clear must leave the default framebuffer bound, as UnBind does.
                EXPECT_EQ(bound, 0) << what;

                const std::vector<unsigned char> cleared = {51, 102, 153, 204};
                // A resolve after the clear shows the samples: they hold it too.
                for (bool resolved : {false, true}) {
                    // An empty Bind and UnBind pair forces a resolve. In the multisampled runs, if
                    // Clear had not cleared the samples as well, the old green would come back
                    // here.
                    if (resolved) {
                        target.Bind();
                        target.UnBind();
                    }
                    const std::string when = what + (resolved ? " after a resolve" : "");
                    ExpectEvery(ReadTextureRGBA(target.color.id, 16, 16), cleared, when.c_str());
                    // Level 1 of a 16x16 texture is 8x8, and it must hold the clear colour too.
                    ExpectEvery(ReadTextureLevelRGBA(target.color.id, 1, 8, 8), cleared, (when + " level 1").c_str());
                    if (!depth) continue;
                    std::vector<float> values(256, -1.0f);
                    glBindTexture(GL_TEXTURE_2D, target.depth.id);
                    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
                    glBindTexture(GL_TEXTURE_2D, 0);
                    // The depth of 0.25 set by Clear must have replaced the 0.5 that the quad
                    // wrote.
                    for (float value : values) ASSERT_NEAR(value, 0.25f, 0.01f) << when;
                }
            }
}

TEST_F(FBOTest, ASizeOutOfRangeIsRefusedBeforeGLWithItsOwner)
{
    BoxCapture boxes;
    LogCapture log;
    FBO target;
    // A size of 0x0 is below the minimum of 1. The check happens before any GL call, so no "create
    // fbo" line is logged and no GL error is left.
    const std::string range = StringFormat("size 0x0 is outside 1..%d", FBOMaxSize());
    EXPECT_FALSE(target.Create(0, 0, true, 0, false));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, range + "; no framebuffer made");
    // This empties the captured boxes so the second call's count starts at zero.
    boxes.Clear();
    // When an owner is given, its name and ": " are put in front of the message.
    EXPECT_FALSE(target.Create(0, 0, true, 0, false, nullptr, "render target 3"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "render target 3: " + range + "; no framebuffer made");
    EXPECT_FALSE(log.Contains("create fbo"));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FBOTest, AFailedCreateHoldsNothingAndCanLeaveTheReportToItsCaller)
{
    BoxCapture boxes;
    FBO target;
    ASSERT_TRUE(target.Create(16, 16, true, 0, false));
    // The names are kept so the test can later check that the failed Create deleted them.
    const GLuint fbo = target.fbo, color = target.color.id, depth = target.depth.id;
    std::string failure;
    // Passing a string pointer sends the failure text there instead of into a message box.
    EXPECT_FALSE(target.Create(0, 0, true, 0, false, &failure));
    EXPECT_EQ(failure, StringFormat("size 0x0 is outside 1..%d", FBOMaxSize()));
    EXPECT_TRUE(boxes.Boxes().empty());
    // Neither the first framebuffer nor the failed one is left behind.
    EXPECT_EQ(target.fbo, 0u);
    EXPECT_EQ(target.color.id, 0u);
    EXPECT_EQ(target.depth.id, 0u);
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_FALSE(glIsTexture(color));
    EXPECT_FALSE(glIsTexture(depth));
}

TEST_F(FBOTest, MipmapsFollowEveryUnbind)
{
    FBO target;
    ASSERT_TRUE(target.Create(64, 64, false, 0, true));
    // Two different colours make the second UnBind rebuild level 1 rather than keep the first
    // colour.
    for (const std::vector<unsigned char>& rgba :
         {std::vector<unsigned char>{255, 0, 0, 255}, std::vector<unsigned char>{0, 0, 255, 255}}) {
        target.Bind();
        glClearColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        target.UnBind();
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, target.color.id);
        // Level 1 of a 64-wide texture is 32 wide.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 32);
        ExpectEvery(ReadTextureLevelRGBA(target.color.id, 1, 32, 32), rgba, "level 1");
    }
}

TEST_F(FBOTest, ViewportIsRestoredOnlyWhenSaved)
{
    for (int samples : {0, 4}) {
        for (bool save : {false, true}) {
            FBO target;
            ASSERT_TRUE(target.Create(16, 8, true, samples, false));
            target.saveViewport = save;
            glViewport(1, 2, 30, 40);
            target.Bind();
            GLint inside[4] = {};
            glGetIntegerv(GL_VIEWPORT, inside);
            target.UnBind();
            GLint after[4] = {};
            glGetIntegerv(GL_VIEWPORT, after);
            // Inside the framebuffer the viewport is its full 16x8, whatever was set before Bind.
            EXPECT_EQ(std::vector<GLint>(inside, inside + 4), (std::vector<GLint>{0, 0, 16, 8}));
            EXPECT_EQ(std::vector<GLint>(after, after + 4),
                      save ? (std::vector<GLint>{1, 2, 30, 40}) : (std::vector<GLint>{0, 0, 16, 8}))
                << "samples " << samples << " save " << save;
        }
    }
}

TEST_F(FBOTest, ReleaseFreesEveryName)
{
    // The names are copied out of the object so they can still be checked after its destructor has
    // run at the end of the inner block.
    GLuint fbo, mfbo, colorBuffer, depthBuffer, color, depth;
    LogCapture log;
    {
        FBO target;
        ASSERT_TRUE(target.Create(32, 16, true, 4, false));
        fbo = target.fbo;
        mfbo = target.mfbo;
        colorBuffer = target.colorBuffer;
        depthBuffer = target.depthBuffer;
        color = target.color.id;
        depth = target.depth.id;
        // With depth and 4 samples, all six names are in use. The checks below therefore show that
        // they were deleted, not that they were never made.
        for (GLuint name : {fbo, mfbo, colorBuffer, depthBuffer, color, depth}) ASSERT_NE(name, 0u);
    }
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_FALSE(glIsFramebuffer(mfbo));
    EXPECT_FALSE(glIsRenderbuffer(colorBuffer));
    EXPECT_FALSE(glIsRenderbuffer(depthBuffer));
    EXPECT_FALSE(glIsTexture(color));
    EXPECT_FALSE(glIsTexture(depth));
    // The single framebuffer's line has two spaces after "delete", where the multisample line has
    // "mfbo". Texture lines show the name twice, separated by a colon, followed by the size.
    EXPECT_TRUE(log.Contains(StringFormat("delete  fbo %u 32x16", fbo)));
    EXPECT_TRUE(log.Contains(StringFormat("delete mfbo %u 32x16", mfbo)));
    EXPECT_TRUE(log.Contains(StringFormat("delete %u:%u 32x16", color, color)));
    EXPECT_TRUE(log.Contains(StringFormat("delete %u:%u 32x16", depth, depth)));
}
