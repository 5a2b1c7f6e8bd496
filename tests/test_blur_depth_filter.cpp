// The blurs, the depth layers and the filters read from built-in shader
// files: their pixels on small images, the counts they keep in bounds, their
// GL objects, their shader files on their own and what a broken file leaves
// (GL tests need a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cameras/cameras.h"
#include "engine/engine.h"
#include "layer_fixture.h"
#include "layers/layer.h"
#include "log/log.h"
#include "platform/resources.h"
#include "program/program.h"
#include "test_support.h"

namespace {

using Pixels = std::vector<unsigned char>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The camera planes the depth layers read, set for one scope.
class CameraPlanes {
public:
    CameraPlanes(float znear, float zfar)
    {
        gCameraZNear = znear;
        gCameraZFar = zfar;
    }
    ~CameraPlanes()
    {
        gCameraZNear = -1;
        gCameraZFar = -1;
    }
};

// An image of one colour.
Pixels Fill(int width, int height, const Pixels& rgba)
{
    Pixels p;
    for (int i = 0; i < width * height; i++) p.insert(p.end(), rgba.begin(), rgba.end());
    return p;
}

// The GL names a log names after "create fbo", "load" (programs) and
// "create <name>:" (textures) of the noise's 64 x 64, in order. The tests'
// engines are smaller, so no framebuffer or input texture counts as noise.
struct Created {
    std::vector<unsigned> fbos, programs, noise;
};
Created CreatedIn(const std::vector<std::string>& lines)
{
    Created made;
    for (const std::string& line : lines) {
        unsigned id = 0, other = 0;
        int width = 0, height = 0;
        size_t at = line.find(" create fbo ");
        if (at != std::string::npos && sscanf(line.c_str() + at, " create fbo %u", &id) == 1) made.fbos.push_back(id);
        at = line.find(" load ");
        if (at != std::string::npos && sscanf(line.c_str() + at, " load %u (", &id) == 1) made.programs.push_back(id);
        at = line.find(" create ");
        if (at != std::string::npos &&
            sscanf(line.c_str() + at, " create %u:%u %dx%d", &id, &other, &width, &height) == 4 && width == 64 &&
            height == 64)
            made.noise.push_back(other);
    }
    return made;
}

class BlurDepthFilterTest : public GLTest {};

// A layer of a registered type rendered by hand at an engine of width x
// height, each colour input on a texture of its own.
class LiveLayer {
public:
    LiveLayer(const char* type, int width, int height, const std::vector<Pixels>& colours = {})
        : engine(width, height), width(width), height(height)
    {
        layer.reset(Layers().Create(type));
        for (size_t i = 0; i < colours.size() && layer && i < layer->inputs.size(); i++) {
            inputs.push_back(std::make_unique<GLTexture>());
            Pixels all = colours[i].size() == 4 ? Fill(width, height, colours[i]) : colours[i];
            inputs.back()->Create(width, height, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
            layer->inputs[i].texture = inputs.back().get();
        }
    }
    ~LiveLayer() { layer.reset(); }
    Pixels Output() const
    {
        GLTexture* out = layer->outputs[0].texture;
        return out ? ReadTextureRGBA(out->id, width, height) : Pixels();
    }

    ScopedEngine engine;
    int width, height;
    std::vector<std::unique_ptr<GLTexture>> inputs;
    std::unique_ptr<Layer> layer;
};

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

TEST_F(BlurDepthFilterTest, EachTypeOnImagesWhoseResultIsKnown)
{
    const Pixels grey{128, 128, 128, 255};
    const Pixels colour{200, 100, 50, 128};
    const Pixels blurred{0, 0, 200, 255};
    const float l05 = 97.f / 99;  // linear depth 0.5 between planes 1 and 100
    const struct {
        const char* type;
        LayerRun run;
        Pixels want;  // one colour all over, or the whole image
        float planes[2];
        int tolerance;
    } cases[] = {
        // The blur weights sum to one: uniform images stay as they are.
        {"BlurGauss", {{grey}}, grey, {-1, -1}, 1},
        {"BlurGauss", {{{10, 200, 30, 77}}, {{"size", {16}}, {"iteration", {64}}}}, {10, 200, 30, 77}, {-1, -1}, 1},
        {"BlurNoise", {{grey}}, grey, {-1, -1}, 1},
        {"BlurNoise",
         {{{10, 200, 30, 77}}, {{"radius", {1000}}, {"iteration", {128}}}},
         {10, 200, 30, 77},
         {-1, -1},
         1},
        // Every sample of a radius of 0 lands on the pixel itself.
        {"BlurNoise", {{Quadrants(8)}, {{"radius", {0}}}, 8, 8}, Quadrants(8), {-1, -1}, 1},
        // The average tinted by color and strength; alpha is the pixel's.
        {"BlurRadial", {{{100, 150, 200, 80}}, {{"strength", {0.5f}}}}, {50, 75, 100, 80}, {-1, -1}, 1},
        {"BlurRadial", {{{100, 150, 200, 80}}, {{"color", {1, 0, 0.5f, 0.1f}}}}, {100, 0, 100, 80}, {-1, -1}, 1},
        // Below two samples the pixel itself is read once, wherever the offset.
        {"BlurRadial", {{Quadrants(8)}, {{"samples", {1}}, {"offset", {0.1f, 0.9f}}}, 8, 8}, Quadrants(8), {-1, -1}, 0},
        {"BlurRadial", {{Quadrants(8)}, {{"samples", {-40}}}, 8, 8}, Quadrants(8), {-1, -1}, 0},
        {"BlurRadial", {{Quadrants(8)}, {{"samples", {kNaN}}}, 8, 8}, Quadrants(8), {-1, -1}, 0},
        // In focus (1.5 m is depth 0.934268 between the lens's 0.1 and
        // 100 m) the colour passes; out of focus a uniform dark image stays.
        {"Bokeh", {{Quadrants(16)}, {}, 16, 16, 1, {{"depth", {0.934268f}}}}, Quadrants(16), {-1, -1}, 2},
        {"Bokeh", {{{40, 60, 80, 200}}, {}, 4, 4, 1, {{"depth", {1}}}}, {40, 60, 80, 200}, {-1, -1}, 2},
        // Before any camera every linear depth is 1: fully blurred at the
        // defaults, sharp at range 0; alpha is always the sharp image's.
        {"DOF", {{blurred, colour}, {}, 4, 4, 1, {{"depth", {0.3f}}}}, {0, 0, 200, 128}, {-1, -1}, 1},
        {"DOF", {{blurred, colour}, {{"range", {0}}}, 4, 4, 1, {{"depth", {0.3f}}}}, colour, {-1, -1}, 1},
        {"DOF",
         {{blurred, colour}, {{"range", {0}}, {"colorSharp", {0.5f, 1, 1, 0.5f}}}, 4, 4, 1, {{"depth", {0.3f}}}},
         {100, 100, 50, 64},
         {-1, -1},
         1},
        // At the focus distance sharp, half a range away half blurred.
        {"DOF", {{blurred, colour}, {{"focus", {0.5f}}}, 4, 4, 1, {{"depth", {l05}}}}, colour, {1, 100}, 1},
        {"DOF",
         {{blurred, colour}, {{"focus", {0}}, {"range", {1}}}, 4, 4, 1, {{"depth", {l05}}}},
         {100, 50, 125, 128},
         {1, 100},
         2},
        // Nothing occludes at scale 0, nor on a flat depth.
        {"SSAO", {{Quadrants(8)}, {{"scale", {0}}}, 8, 8, 1, {{"depth", {0.9f}}}}, Quadrants(8), {0.1f, 100}, 1},
        {"SSAO", {{Quadrants(8)}, {}, 8, 8, 1, {{"depth", {0.9f}}}}, Quadrants(8), {0.1f, 100}, 1},
        // Palette colours stay; others take the nearest, a tie the lower one.
        {"C64", {{{116, 67, 53, 255}}}, {116, 67, 53, 255}, {-1, -1}, 0},
        {"C64", {{{159, 159, 150, 30}}}, {159, 159, 150, 30}, {-1, -1}, 0},
        {"C64", {{{128, 128, 128, 200}}}, {120, 120, 120, 200}, {-1, -1}, 0},
        {"C64", {{{100, 100, 100, 255}}}, {80, 80, 80, 255}, {-1, -1}, 0},
        {"C64", {{{100, 100, 100, 255}}, {{"size", {0}}}}, {80, 80, 80, 255}, {-1, -1}, 0},
        {"FXAA", {{{30, 90, 200, 100}}}, {30, 90, 200, 100}, {-1, -1}, 1},
        // Hue 0 is quantised to 80, 240 stays; greys and black take hue 0
        // and the lowest saturation step.
        {"Toon", {{{255, 0, 0, 255}}}, {170, 255, 0, 255}, {-1, -1}, 1},
        {"Toon", {{{0, 0, 255, 255}}}, {0, 0, 255, 255}, {-1, -1}, 1},
        {"Toon", {{{0, 255, 0, 255}}}, {0, 255, 170, 255}, {-1, -1}, 1},
        {"Toon", {{{0, 0, 0, 255}}}, {77, 65, 65, 255}, {-1, -1}, 1},
        {"Toon", {{{128, 128, 128, 255}}}, {153, 130, 130, 255}, {-1, -1}, 1},
        {"Toon", {{{255, 255, 255, 40}}}, {255, 217, 217, 40}, {-1, -1}, 1},
        // On a level boundary a component stays on that level: hue 80 is
        // 80 (not 160), saturation 0.3 is 0.3 (not 0.45).
        {"Toon", {{{188, 228, 108, 255}}}, {204, 255, 102, 255}, {-1, -1}, 1},
        {"Toon", {{{200, 140, 140, 255}}}, {230, 255, 179, 255}, {-1, -1}, 1},
        // Every edge strength reaches a size of 0.
        {"Toon", {{{255, 0, 0, 90}}, {{"size", {0}}}}, {0, 0, 0, 90}, {-1, -1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LogCapture log;
        CameraPlanes planes(c.planes[0], c.planes[1]);
        Pixels got = RunLayer(c.type, c.run);
        Pixels want = c.want.size() == 4 ? Fill(c.run.width, c.run.height, c.want) : c.want;
        EXPECT_TRUE(PixelsNear(got, want, c.tolerance)) << PixelsText(c.want);
        EXPECT_EQ(log.Errors(), 0);
    }
}

TEST_F(BlurDepthFilterTest, BlursSpreadAcrossAnEdge)
{
    // Red and green meet between x 7 and 8 at the bottom. The separable blurs
    // mix both sides; the zoom blur from the bottom-left corner carries red
    // along its rays into the green.
    for (const char* type : {"BlurGauss", "BlurNoise", "BlurRadial"}) {
        SCOPED_TRACE(type);
        const bool radial = std::string(type) == "BlurRadial";
        LayerRun run{{Quadrants(16)}, {}, 16, 16};
        if (radial) run.parameters = {{"offset", {0, 0}}};
        Pixels got = RunLayer(type, run);
        ASSERT_EQ(got.size(), size_t(16 * 16 * 4));
        Pixels left = PixelAt(got, 16, 7, 2), right = PixelAt(got, 16, 8, 2);
        EXPECT_GT(right[0], 10) << PixelsText(right);
        if (!radial) {
            EXPECT_GT(left[1], 10) << PixelsText(left);
        }
        EXPECT_EQ(right[3], 255);
    }
    // With the offset on a pixel's centre every sample of that pixel reads it.
    LayerRun onPixel{{Quadrants(8)}, {{"offset", {2.5f / 8, 5.5f / 8}}, {"strength", {0.5f}}}, 8, 8};
    Pixels got = RunLayer("BlurRadial", onPixel);
    EXPECT_TRUE(PixelsNear(PixelAt(got, 8, 2, 5), {0, 0, 128, 255}, 1)) << PixelsText(PixelAt(got, 8, 2, 5));
}

TEST_F(BlurDepthFilterTest, BlurGaussRepeatsOnItsOwnResultWithinItsBounds)
{
    // Three repetitions are three one-repetition layers in a row.
    const Pixels image = Quadrants(16);
    auto repeated = [&](float iteration) {
        LiveLayer live("BlurGauss", 16, 16, {image});
        live.layer->Value("iteration")[0] = iteration;
        live.layer->Init();
        live.layer->Render();
        return live.Output();
    };
    Pixels chained;
    {
        LiveLayer first("BlurGauss", 16, 16, {image});
        std::vector<std::unique_ptr<Layer>> layers;
        GLTexture* source = first.inputs[0].get();
        for (int i = 0; i < 3; i++) {
            layers.emplace_back(Layers().Create("BlurGauss"));
            layers.back()->Value("iteration")[0] = 1;
            layers.back()->inputs[0].texture = source;
            layers.back()->Init();
            layers.back()->Render();
            ASSERT_NE(layers.back()->outputs[0].texture, nullptr);
            source = layers.back()->outputs[0].texture;
        }
        chained = ReadTextureRGBA(source->id, 16, 16);
    }
    const Pixels once = repeated(1), three = repeated(3);
    EXPECT_TRUE(PixelsNear(three, chained, 0));
    EXPECT_FALSE(PixelsNear(three, once, 2)) << "three repetitions blur further than one";

    // Counts from documents or animation past the range: 1 and 64 at most.
    EXPECT_TRUE(PixelsNear(repeated(0), once, 0));
    EXPECT_TRUE(PixelsNear(repeated(-1), once, 0));
    EXPECT_TRUE(PixelsNear(repeated(kNaN), once, 0));
    EXPECT_TRUE(PixelsNear(repeated(1e9f), repeated(64), 0));
}

// The value of a uniform of the program a live layer loaded first.
float UniformOf(const LogCapture& log, const char* name)
{
    Created made = CreatedIn(log.Lines());
    if (made.programs.empty()) return kNaN;
    GLuint program = made.programs.front();
    GLint location = glGetUniformLocation(program, name);
    GLint type = 0, size = 0;
    char found[64];
    for (GLint i = 0, count = (glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count), count); i < count; i++) {
        GLenum t = 0;
        glGetActiveUniform(program, GLuint(i), sizeof(found), nullptr, &size, &t, found);
        if (glGetUniformLocation(program, found) == location) type = GLint(t);
    }
    if (type == GL_INT) {
        GLint value = 0;
        glGetUniformiv(program, location, &value);
        return float(value);
    }
    GLfloat value[4] = {};
    glGetUniformfv(program, location, value);
    return value[0];
}

TEST_F(BlurDepthFilterTest, SampleAndIterationCountsReachTheShaderWithinBounds)
{
    const struct {
        const char* type;
        const char* parameter;
        float value;
        float uniform;
    } cases[] = {
        {"BlurRadial", "samples", 12.9f, 12},  {"BlurRadial", "samples", 0.5f, 1},
        {"BlurRadial", "samples", -3, 1},      {"BlurRadial", "samples", 1e9f, 512},
        {"BlurRadial", "samples", kNaN, 1},    {"BlurNoise", "iteration", 30.5f, 30.5f},
        {"BlurNoise", "iteration", 0, 1},      {"BlurNoise", "iteration", -7, 1},
        {"BlurNoise", "iteration", 1e9f, 128}, {"BlurNoise", "iteration", kNaN, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
        LogCapture log;
        LiveLayer live(c.type, 4, 4, {{9, 9, 9, 255}});
        live.layer->Value(c.parameter)[0] = c.value;
        live.layer->Init();
        live.layer->Render();
        EXPECT_FALSE(live.Output().empty());
        EXPECT_FLOAT_EQ(UniformOf(log, c.parameter), c.uniform);
        EXPECT_EQ(log.Errors(), 0);
    }
}

TEST_F(BlurDepthFilterTest, BokehBlursWhatIsOutOfFocus)
{
    LayerRun run{{Quadrants(16)}, {}, 16, 16, 1, {{"depth", {1}}}};
    Pixels got = RunLayer("Bokeh", run);
    ASSERT_EQ(got.size(), size_t(16 * 16 * 4));
    // Three rings of at most three texels reach across the red-green border
    // from x 7, not from x 3.
    EXPECT_TRUE(PixelsNear(PixelAt(got, 16, 3, 3), {255, 0, 0, 255}));
    EXPECT_GT(PixelAt(got, 16, 7, 3)[1], 20) << PixelsText(PixelAt(got, 16, 7, 3));
}

TEST_F(BlurDepthFilterTest, SSAODarkensFarSurfacesBesideNearOnes)
{
    // Left half near, right half far: samples from the far side that land on
    // the near side occlude. The image wraps, so both borders are edges.
    const int width = 32, height = 8;
    std::vector<float> depth;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) depth.push_back(x < width / 2 ? 0.2f : 0.95f);
    CameraPlanes planes(0.1f, 100);
    LogCapture log;
    LayerRun run{{{200, 200, 200, 255}}, {{"kernelSize", {0.1f}}, {"deltaSize", {0}}}, width, height, 1,
                 {{"depth", depth}}};
    Pixels got = RunLayer("SSAO", run);
    ASSERT_EQ(got.size(), size_t(width * height * 4));
    for (size_t i = 0; i < got.size(); i++) ASSERT_LE(got[i], i % 4 == 3 ? 255 : 201) << "byte " << i;
    EXPECT_TRUE(PixelsNear(PixelAt(got, width, 8, 4), {200, 200, 200, 255}, 1)) << "near, far from the edges";
    EXPECT_TRUE(PixelsNear(PixelAt(got, width, 24, 4), {200, 200, 200, 255}, 1)) << "far, far from the edges";
    EXPECT_LT(PixelAt(got, width, 16, 4)[0], 180) << "far, beside the near side";
    EXPECT_EQ(PixelAt(got, width, 16, 4)[3], 255);
    EXPECT_EQ(log.Errors(), 0);
}

TEST_F(BlurDepthFilterTest, CRTBlacksOutTheCornersAndRollsWithTime)
{
    LayerRun run{{{255, 255, 255, 255}}, {}, 64, 64};
    Pixels got = RunLayer("CRT", run);
    ASSERT_EQ(got.size(), size_t(64 * 64 * 4));
    for (int corner = 0; corner < 4; corner++) {
        int x = corner % 2 ? 63 : 0, y = corner / 2 ? 63 : 0;
        EXPECT_TRUE(PixelsNear(PixelAt(got, 64, x, y), {0, 0, 0, 255}, 0)) << x << ", " << y;
    }
    Pixels centre = PixelAt(got, 64, 32, 32);
    EXPECT_GT(centre[0] + centre[1] + centre[2], 3 * 128) << PixelsText(centre);
    run.parameters = {{"time", {40}}};
    EXPECT_FALSE(PixelsNear(RunLayer("CRT", run), got, 1)) << "the scan lines roll";
}

TEST_F(BlurDepthFilterTest, ToonDrawsEdgesUpToItsSize)
{
    LayerRun run{{Quadrants(16)}, {}, 16, 16};
    Pixels got = RunLayer("Toon", run);
    ASSERT_EQ(got.size(), size_t(16 * 16 * 4));
    EXPECT_TRUE(PixelsNear(PixelAt(got, 16, 3, 3), {170, 255, 0, 255}, 1));
    // Red, green and blue are equally bright: the edge is where green meets white.
    EXPECT_TRUE(PixelsNear(PixelAt(got, 16, 12, 7), {0, 0, 0, 255}, 0)) << "the green-white border";
    run.parameters = {{"size", {1.1f}}};
    got = RunLayer("Toon", run);
    ASSERT_EQ(got.size(), size_t(16 * 16 * 4));
    for (int i = 0; i < 16 * 16; i++) {
        Pixels p = PixelAt(got, 16, i % 16, i / 16);
        EXPECT_GT(p[0] + p[1] + p[2], 0) << "no edge above size 1, pixel " << i;
    }
}

TEST_F(BlurDepthFilterTest, FXAAKeepsFlatAreas)
{
    LayerRun run{{Quadrants(16)}, {}, 16, 16};
    Pixels got = RunLayer("FXAA", run);
    ASSERT_EQ(got.size(), size_t(16 * 16 * 4));
    for (int x : {3, 12})
        for (int y : {3, 12}) EXPECT_TRUE(PixelsNear(PixelAt(got, 16, x, y), PixelAt(Quadrants(16), 16, x, y), 1));
}

// ---------------------------------------------------------------------------
// Depth inputs
// ---------------------------------------------------------------------------

TEST_F(BlurDepthFilterTest, DepthLayersWithoutADepthImageRenderNothing)
{
    for (const char* type : {"Bokeh", "DOF", "SSAO"}) {
        SCOPED_TRACE(type);
        LogCapture log;
        LiveLayer live(type, 4, 4, {{10, 20, 30, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}});
        LayerPin& depth = live.layer->inputs.back();
        ASSERT_EQ(depth.name, "depth");
        std::unique_ptr<GLTexture> image = MakeDepthTexture({0.5f}, 4, 4);
        GLTexture none;  // a render target without depth: no GL name
        live.layer->Init();
        for (GLTexture* given : {static_cast<GLTexture*>(nullptr), &none, image.get()}) {
            depth.texture = given;
            live.layer->Render();
            EXPECT_EQ(live.layer->outputs[0].texture != nullptr, given == image.get());
        }
        EXPECT_EQ(log.Errors(), 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// ---------------------------------------------------------------------------
// GL objects
// ---------------------------------------------------------------------------

TEST_F(BlurDepthFilterTest, EachTypeMakesItsObjectsOnceDeploysItsResultAndReleasesAll)
{
    const struct {
        const char* type;
        size_t fbos, programs, noise;
    } cases[] = {
        {"BlurGauss", 2, 2, 0}, {"BlurNoise", 2, 1, 0}, {"BlurRadial", 1, 1, 0}, {"Bokeh", 1, 1, 0}, {"DOF", 1, 1, 0},
        {"SSAO", 2, 2, 1},      {"C64", 1, 1, 0},       {"CRT", 1, 1, 0},        {"FXAA", 1, 1, 0},  {"Toon", 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LogCapture log;
        Created made;
        {
            LiveLayer live(c.type, 4, 4, {{1, 2, 3, 255}, {1, 2, 3, 255}});
            for (LayerPin& pin : live.layer->inputs)
                if (!pin.texture) pin.texture = live.inputs[0].get();
            live.layer->Init();
            made = CreatedIn(log.Lines());
            live.layer->Init();
            Created again = CreatedIn(log.Lines());
            EXPECT_EQ(made.fbos.size(), c.fbos);
            EXPECT_EQ(made.programs.size(), c.programs);
            EXPECT_EQ(made.noise.size(), c.noise);
            EXPECT_EQ(again.fbos.size(), made.fbos.size()) << "a second Init makes nothing";
            EXPECT_EQ(again.programs.size(), made.programs.size());
            EXPECT_EQ(again.noise.size(), made.noise.size());

            // What is deployed is what is published: the last pass.
            live.layer->Render();
            ASSERT_NE(live.layer->outputs[0].texture, nullptr);
            live.layer->DeployColorTexture();
            EXPECT_EQ(live.engine->measurements.deployTextures->lastTexture, live.layer->outputs[0].texture->id);
            EXPECT_EQ(log.Errors(), 0);
        }
        for (unsigned fbo : made.fbos) EXPECT_FALSE(glIsFramebuffer(fbo));
        for (unsigned program : made.programs) EXPECT_FALSE(glIsProgram(program));
        for (unsigned texture : made.noise) EXPECT_FALSE(glIsTexture(texture));
    }
}

TEST_F(BlurDepthFilterTest, SSAONoiseTilesSixtyFourTexelsUnfiltered)
{
    LogCapture log;
    LiveLayer live("SSAO", 4, 4);
    live.layer->Init();
    Created made = CreatedIn(log.Lines());
    ASSERT_EQ(made.noise.size(), 1u);
    glBindTexture(GL_TEXTURE_2D, made.noise[0]);
    GLint width = 0, height = 0, format = 0, filter = 0, wrap = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(format, GL_RGB);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(TextureCache().count(std::to_string(made.noise[0])), 0u);
}

// ---------------------------------------------------------------------------
// Shader files
// ---------------------------------------------------------------------------

// One file with sections, or a vertex file and a fragment file ("": none).
bool LoadFiles(Program& program, const std::vector<std::string>& files)
{
    if (files.size() == 1) {
        program.glsl = files[0];
    } else {
        program.vertex = files.at(0);
        program.fragment = files.at(1);
    }
    return program.Load();
}

TEST_F(BlurDepthFilterTest, EveryShaderFileCompilesOnItsOwnWithTheUniformsTheLayersSet)
{
    const struct {
        std::vector<std::string> files;  // one sectioned file, or vertex and fragment
        std::vector<const char*> uniforms;
    } cases[] = {
        {{"blurv.glsl"}, {"texture", "height", "size"}},
        {{"blurh.glsl"}, {"texture", "width", "size"}},
        {{"fs.vert", ""}, {}},
        {{"fs.vert", "bokeh.frag"},
         {"renderTex", "depthTex", "renderTexWidth", "renderTexHeight", "focalDepth", "focalLength", "fstop"}},
        {{"fs.vert", "dof.frag"},
         {"textureSharp", "textureDepth", "textureBlur", "znear", "zfar", "range", "focus", "colorSharp", "colorBlur"}},
        {{"fs.vert", "SSAO.frag"},
         {"depthTexture", "noiseTexture", "colorTexture", "width", "height", "znear", "zfar", "kernelSize", "scale",
          "deltaSize"}},
        {{"fs.vert", "SSAOBlur.frag"},
         {"colorTexture", "depthTexture", "ssaoTexture", "width", "height", "znear", "zfar", "blurDepth"}},
        {{"c64.glsl"}, {"texture", "size"}},
        {{"crt.glsl"}, {"texture", "time"}},
        {{"fxaa.glsl"}, {"tex0", "width", "height"}},
        {{"fs.vert", "toon.frag"}, {"texture", "width", "height", "size"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.back().empty() ? c.files.front() : c.files.back());
        BoxCapture boxes;
        LogCapture log;
        Program program;
        ASSERT_TRUE(LoadFiles(program, c.files));
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
        EXPECT_TRUE(log.Contains("load from res: " + c.files.back())) << "built in, not found elsewhere";
        for (const char* name : c.uniforms)
            EXPECT_NE(glGetUniformLocation(program.program, name), -1) << name << " must reach the output";
    }
}

TEST_F(BlurDepthFilterTest, ShaderConstantsStartAtTheirValues)
{
    const struct {
        std::vector<std::string> files;
        const char* uniform;
        float value;
    } cases[] = {
        {{"fs.vert", "toon.frag"}, "size", 0.3f},      {{"fxaa.glsl"}, "FXAA_SPAN_MAX", 8},
        {{"fxaa.glsl"}, "FXAA_REDUCE_MUL", 1.f / 8},   {{"fxaa.glsl"}, "FXAA_REDUCE_MIN", 1.f / 128},
        {{"fxaa.glsl"}, "FXAA_SUBPIX_SHIFT", 1.f / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uniform);
        Program program;
        ASSERT_TRUE(LoadFiles(program, c.files));
        GLint location = glGetUniformLocation(program.program, c.uniform);
        ASSERT_NE(location, -1);
        GLfloat value = 0;
        glGetUniformfv(program.program, location, &value);
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

TEST_F(BlurDepthFilterTest, ABrokenOrMissingShaderFileLeavesTheLayerWithoutOutputUntilItBuilds)
{
    const struct {
        const char* type;
        const char* file;
        size_t programsBuilt;  // the layer's other programs still build
    } cases[] = {
        {"CRT", "crt.glsl", 0},         {"FXAA", "fxaa.glsl", 0}, {"Toon", "toon.frag", 0},
        {"Bokeh", "bokeh.frag", 0},     {"DOF", "fs.vert", 0},    {"BlurGauss", "blurv.glsl", 1},
        {"BlurGauss", "blurh.glsl", 1}, {"SSAO", "SSAO.frag", 1}, {"SSAO", "SSAOBlur.frag", 1},
    };
    // The library's table without one file.
    size_t count = 0;
    const ResourceEntry* table = EngineResources(&count);
    for (const auto& c : cases) {
        for (bool missing : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (missing ? " without " : " with a broken ") + c.file);
            BoxCapture boxes;
            LogCapture log;
            LiveLayer live(c.type, 4, 4, {{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}});
            std::vector<ResourceEntry> without;
            {
                TempDir folder(true);  // a file on disk wins over the built-in one
                if (missing) {
                    for (size_t i = 0; i < count; i++)
                        if (!ResourceNameEqual(table[i].name, c.file)) without.push_back(table[i]);
                    PlatformRegisterResources(kEngineModuleName, without.data(), without.size());
                } else {
                    folder.Write(c.file, "#version 120\nvertex:\nvoid main() { gl_Position = gl_Vertex; }\n"
                                         "fragment:\nvoid main() { gl_FragColor = undeclared; }\n");
                }
                live.layer->Init();
                PlatformRegisterResources(kEngineModuleName, table, count);
            }
            EXPECT_EQ(CreatedIn(log.Lines()).programs.size(), c.programsBuilt);
            EXPECT_FALSE(boxes.Boxes().empty()) << "the failure is shown";
            live.layer->Render();
            EXPECT_EQ(live.layer->outputs[0].texture, nullptr);

            // With the file back, the next Init builds what is missing.
            live.layer->Init();
            live.layer->Render();
            EXPECT_NE(live.layer->outputs[0].texture, nullptr);
        }
    }
}

}  // namespace
