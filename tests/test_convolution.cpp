// The 3x3 convolutions and the distortions of the image about a point, on
// small images whose expected pixels follow from the kernels and formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layer_fixture.h"

namespace {

using Pixels = std::vector<unsigned char>;

class ConvolutionTest : public GLTest {};

// A width x height image of one colour with another at (x, y).
Pixels Dot(int width, int height, int x, int y, const std::vector<unsigned char>& back,
           const std::vector<unsigned char>& dot)
{
    Pixels p;
    for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++) {
            const auto& c = column == x && row == y ? dot : back;
            p.insert(p.end(), c.begin(), c.end());
        }
    return p;
}

const char* const kKernelTypes[] = {"BoxBlur3x3", "Edge", "Embos", "GaussBlur3x3", "Sharpen"};

TEST_F(ConvolutionTest, AUniformImageThroughEachKernel)
{
    const Pixels grey{100, 150, 200, 255};
    const struct {
        const char* type;
        std::map<std::string, std::vector<float>> parameters;
        Pixels want;
    } cases[] = {
        // Kernels that sum to 1 keep the colour; the edge kernel sums to 0.
        {"BoxBlur3x3", {}, grey},
        {"GaussBlur3x3", {}, grey},
        {"Sharpen", {}, grey},
        {"Embos", {}, grey},
        {"Edge", {}, {0, 0, 0, 255}},
        // The untouched input added back on top of the edges.
        {"Edge", {{"add", {1}}}, grey},
        // Divided by sum: half the colour.
        {"BoxBlur3x3", {{"sum", {2}}}, {50, 75, 100, 255}},
        // A sum of 0 divides by 1, not by zero.
        {"BoxBlur3x3", {{"sum", {0}}}, grey},
        {"Sharpen", {{"sum", {0}}}, grey},
    };
    for (const auto& c : cases) {
        LayerRun run{{grey}, c.parameters};
        Pixels got = RunLayer(c.type, run);
        EXPECT_TRUE(PixelsNear(got, Dot(4, 4, -1, -1, c.want, c.want))) << c.type;
    }
}

TEST_F(ConvolutionTest, OneBrightTexelSpreadsTheKernelWeightsAroundIt)
{
    // out(p) = sum of in(p + offset) * weight, so a texel of brightness B at
    // (2, 2) shows weight w of offset (dx, dy) at (2 - dx, 2 - dy). Negative
    // results clip to 0; the brightness keeps the largest in range.
    const struct {
        const char* type;
        int bright;
        float weights[9];  // offsets (-1, -1), (0, -1), (1, -1), (-1, 0), ..., (1, 1)
    } cases[] = {
        {"BoxBlur3x3", 255, {1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f}},
        {"GaussBlur3x3",
         255,
         {1 / 16.f, 2 / 16.f, 1 / 16.f, 2 / 16.f, 4 / 16.f, 2 / 16.f, 1 / 16.f, 2 / 16.f, 1 / 16.f}},
        {"Sharpen", 40, {0, -1, 0, -1, 5, -1, 0, -1, 0}},
        {"Edge", 30, {-1, -1, -1, -1, 8, -1, -1, -1, -1}},
        {"Embos", 100, {-2, -1, 0, -1, 1, 1, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        const unsigned char b = static_cast<unsigned char>(c.bright);
        LayerRun run{{Dot(5, 5, 2, 2, {0, 0, 0, 255}, {b, b, b, 255})}};
        run.width = run.height = 5;
        Pixels got = RunLayer(c.type, run);
        ASSERT_EQ(got.size(), size_t(5 * 5 * 4)) << c.type;
        for (int i = 0; i < 9; i++) {
            int dx = i % 3 - 1, dy = i / 3 - 1;
            float value = std::fmin(255.f, std::fmax(0.f, c.bright * c.weights[i]));
            unsigned char v = static_cast<unsigned char>(std::lround(value));
            EXPECT_TRUE(PixelsNear(PixelAt(got, 5, 2 - dx, 2 - dy), {v, v, v, 255}))
                << c.type << " offset (" << dx << ", " << dy << ")";
        }
        // Beyond the kernel's reach nothing moves.
        EXPECT_TRUE(PixelsNear(PixelAt(got, 5, 0, 4), {0, 0, 0, 255})) << c.type;
    }
}

TEST_F(ConvolutionTest, InterpolateZeroCopiesTheInputWhateverTheKernel)
{
    for (const char* type : kKernelTypes) {
        LayerRun run{{Quadrants(8)}, {{"interpolate", {0}}, {"radius", {7}}, {"sum", {-3}}}};
        run.width = run.height = 8;
        EXPECT_TRUE(PixelsNear(RunLayer(type, run), Quadrants(8))) << type;
    }
}

TEST_F(ConvolutionTest, ARadiusOfZeroWeighsTheCentreNineTimes)
{
    // Every tap reads the centre: the colour times the kernel's sum over sum.
    LayerRun run{{Quadrants(8)}, {{"radius", {0}}, {"sum", {2}}}};
    run.width = run.height = 8;
    Pixels got = RunLayer("Sharpen", run);
    Pixels want = Quadrants(8);
    for (size_t i = 0; i < want.size(); i++)
        if (i % 4 != 3) want[i] = static_cast<unsigned char>(std::lround(want[i] / 2.0));
    EXPECT_TRUE(PixelsNear(got, want));
}

// ---------------------------------------------------------------------------
// Distortions
// ---------------------------------------------------------------------------

TEST_F(ConvolutionTest, DistortionsAtZeroStrengthCopyTheInput)
{
    const struct {
        const char* type;
        std::map<std::string, std::vector<float>> parameters;
    } cases[] = {
        {"Drain", {{"strength", {0}}}},
        {"FishEye", {{"effect", {0}}}},
        {"Ripple", {{"amp", {0}}}},
        {"Swirl", {{"progress", {0}}}},
        {"Swirl", {{"progress", {1}}}},
        // Off centre, the same holds.
        {"Drain", {{"strength", {0}}, {"offset", {0.2f, 0.7f}}}},
        {"Ripple", {{"amp", {0}}, {"offset", {0.9f, 0.1f}}}},
    };
    for (const auto& c : cases) {
        LayerRun run{{Quadrants(8)}, c.parameters};
        run.width = run.height = 8;
        EXPECT_TRUE(PixelsNear(RunLayer(c.type, run), Quadrants(8), 1)) << c.type;
    }
}

TEST_F(ConvolutionTest, TheExactCentreKeepsItsTexel)
{
    // On a 5x5 image the centre pixel lies exactly on the offset: no
    // direction, so no NaN: the input texel itself.
    const Pixels centre{10, 200, 30, 255};
    const struct {
        const char* type;
        std::map<std::string, std::vector<float>> parameters;
    } cases[] = {
        {"Drain", {{"strength", {1}}}},  {"Ripple", {{"amp", {1}}, {"shadow", {1}}}}, {"FishEye", {{"effect", {1}}}},
        {"FishEye", {{"effect", {-1}}}}, {"Swirl", {{"progress", {0.5f}}}},
    };
    for (const auto& c : cases) {
        LayerRun run{{Dot(5, 5, 2, 2, {90, 90, 90, 255}, centre)}, c.parameters};
        run.width = run.height = 5;
        Pixels got = RunLayer(c.type, run);
        ASSERT_EQ(got.size(), size_t(5 * 5 * 4)) << c.type;
        EXPECT_TRUE(PixelsNear(PixelAt(got, 5, 2, 2), centre)) << c.type;
    }
    // A lens centred on the corner has no radius: the image is copied.
    LayerRun corner{{Quadrants(8)}, {{"offset", {0, 0}}, {"effect", {0.4f}}}};
    corner.width = corner.height = 8;
    EXPECT_TRUE(PixelsNear(RunLayer("FishEye", corner), Quadrants(8), 1));
}

TEST_F(ConvolutionTest, KaleidoscopeMirrorsTheDoubledCoordinates)
{
    LayerRun run{{Quadrants(8)}, {{"size", {1}}}};
    run.width = run.height = 8;
    Pixels got = RunLayer("Kaleidoscope", run);
    ASSERT_EQ(got.size(), size_t(8 * 8 * 4));
    // Next to the centre the fold reads the far top-right corner, and the
    // top-right corner reads the bottom left.
    EXPECT_TRUE(PixelsNear(PixelAt(got, 8, 4, 4), {255, 255, 255, 255}));
    EXPECT_TRUE(PixelsNear(PixelAt(got, 8, 3, 3), {255, 255, 255, 255}));
    EXPECT_TRUE(PixelsNear(PixelAt(got, 8, 7, 7), {255, 0, 0, 255}));
    // A size far past its range folds as often as the largest size does.
    run.parameters = {{"size", {1e9f}}, {"angle", {30}}};
    Pixels huge = RunLayer("Kaleidoscope", run);
    run.parameters = {{"size", {10}}, {"angle", {30}}};
    EXPECT_TRUE(PixelsNear(huge, RunLayer("Kaleidoscope", run), 0));
}

TEST_F(ConvolutionTest, SwirlTwistsInsideItsRadiusOnly)
{
    LayerRun run{{Quadrants(16)}, {{"progress", {0.5f}}, {"radius", {0.3f}}}};
    run.width = run.height = 16;
    Pixels got = RunLayer("Swirl", run);
    Pixels input = Quadrants(16);
    ASSERT_EQ(got.size(), input.size());
    int changedInside = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            double dx = (x + 0.5) / 16 - 0.5, dy = (y + 0.5) / 16 - 0.5;
            bool inside = std::sqrt(dx * dx + dy * dy) < 0.3;
            bool same = PixelsNear(PixelAt(got, 16, x, y), PixelAt(input, 16, x, y), 1);
            if (!inside) {
                EXPECT_TRUE(same) << x << ", " << y;
            }
            if (inside && !same) changedInside++;
        }
    EXPECT_GT(changedInside, 10);
}

TEST_F(ConvolutionTest, FishEyeMagnifiesTheCentre)
{
    // A white 4x4 square in the middle of 16x16 black covers more pixels
    // through a positive lens and fewer through a negative one.
    Pixels square;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            unsigned char v = x >= 6 && x < 10 && y >= 6 && y < 10 ? 255 : 0;
            square.insert(square.end(), {v, v, v, 255});
        }
    auto whites = [](const Pixels& p) {
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4) n += p[i] > 128;
        return n;
    };
    LayerRun run{{square}, {{"effect", {0.4f}}}};
    run.width = run.height = 16;
    EXPECT_GT(whites(RunLayer("FishEye", run)), 16);
    run.parameters = {{"effect", {-0.8f}}};
    EXPECT_LT(whites(RunLayer("FishEye", run)), 16);
}

// A width x height image whose every texel tells where it is: red 2x + 1,
// green 2y + 1 (so at most 128 texels a side).
Pixels Coordinates(int width, int height)
{
    Pixels p;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            p.insert(p.end(), {static_cast<unsigned char>(2 * x + 1), static_cast<unsigned char>(2 * y + 1), 0, 255});
    return p;
}

struct Texel {
    int x, y;
};

// The texel the FishEye formula reads for pixel (x, y), worked out on the
// CPU as written; the test's textures repeat beyond their edges.
Texel FishEyeReads(int x, int y, int width, int height, float effect, float cx, float cy)
{
    const double pi = 3.141592;
    const double px = (x + 0.5) / width, py = (y + 0.5) / height * height / width;
    const double prop = double(width) / height;
    const double mx = cx, my = cy / prop;
    const double dx = px - mx, dy = py - my;
    const double r = std::hypot(dx, dy), lm = std::hypot(mx, my);
    const double power = (2 * pi / (2 * lm)) * effect;
    const double bind = power > 0 ? lm : (prop < 1 ? mx : my);
    double ux = px, uy = py;
    if (power != 0 && r > 0) {
        const double s = power > 0 ? std::tan(r * power) * bind / std::tan(bind * power)
                                   : std::atan(r * -power * 10) * bind / std::atan(-power * bind * 10);
        ux = mx + dx / r * s;
        uy = my + dy / r * s;
    }
    auto texel = [](double t, int size) { return (int(std::floor(t * size)) % size + size) % size; };
    return {texel(ux, width), texel(uy * prop, height)};
}

TEST_F(ConvolutionTest, FishEyeReadsWhereItsFormulaSaysWithinItsTameRange)
{
    const int width = 128, height = 96;
    const struct {
        float effect;
        float offset[2];
    } cases[] = {
        {0.2f, {0.5f, 0.5f}}, {0.45f, {0.5f, 0.5f}},  {-0.45f, {0.5f, 0.5f}},
        {-1, {0.5f, 0.5f}},   {0.45f, {0.6f, 0.45f}}, {-1, {0.3f, 0.7f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        LayerRun run{{Coordinates(width, height)},
                     {{"effect", {c.effect}}, {"offset", {c.offset[0], c.offset[1]}}},
                     width,
                     height};
        Pixels got = RunLayer("FishEye", run);
        ASSERT_EQ(got.size(), size_t(width * height * 4));
        int wrong = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const Texel want = FishEyeReads(x, y, width, height, c.effect, c.offset[0], c.offset[1]);
                const Pixels read = PixelAt(got, width, x, y);
                // One texel either way (round the edge): the GPU rounds near
                // texel edges.
                auto off = [](int a, int b, int size) { return std::min(std::abs(a - b), size - std::abs(a - b)); };
                if (off(read[0] / 2, want.x, width) > 1 || off(read[1] / 2, want.y, height) > 1) {
                    if (wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " read " << read[0] / 2 << ", " << read[1] / 2
                                      << ", want " << want.x << ", " << want.y;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ConvolutionTest, FishEyeBeyondItsTameRangeKeepsMagnifyingTheCentre)
{
    // Past an effect of about 0.45 the formula's tan runs away: one flat
    // colour at 0.5, a mirrored centre above, patches at 1. There the lens
    // keeps reading from the same side of the centre as the pixel, in
    // order along each row and column, from fewer texels as the effect grows.
    const int width = 128, height = 96;
    int lastSpan = width;
    for (float effect : {0.45f, 0.5f, 0.75f, 0.9f, 1.0f}) {
        SCOPED_TRACE(effect);
        LayerRun run{{Coordinates(width, height)}, {{"effect", {effect}}}, width, height};
        Pixels got = RunLayer("FishEye", run);
        ASSERT_EQ(got.size(), size_t(width * height * 4));
        auto read = [&](int x, int y) {
            const Pixels p = PixelAt(got, width, x, y);
            return Texel{p[0] / 2, p[1] / 2};
        };
        int mirrored = 0, backwards = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const Texel t = read(x, y);
                // The centre lies between texels width / 2 - 1 and width / 2.
                mirrored += (2 * t.x + 1 - width) * (2 * x + 1 - width) < 0;
                mirrored += (2 * t.y + 1 - height) * (2 * y + 1 - height) < 0;
                if (x > 0) backwards += t.x < read(x - 1, y).x;
                if (y > 0) backwards += t.y < read(x, y - 1).y;
            }
        EXPECT_EQ(mirrored, 0);
        EXPECT_EQ(backwards, 0);
        // The middle row reads a span of texels: more than a flat colour,
        // fewer than through a weaker lens.
        const int span = read(width - 1, height / 2).x - read(0, height / 2).x;
        EXPECT_GE(span, 4);
        EXPECT_LT(span, lastSpan);
        lastSpan = span;
    }
    // An effect past the range, as an animation may give, looks as 1.
    LayerRun one{{Coordinates(width, height)}, {{"effect", {1}}}, width, height};
    LayerRun past{{Coordinates(width, height)}, {{"effect", {3}}}, width, height};
    EXPECT_TRUE(PixelsNear(RunLayer("FishEye", past), RunLayer("FishEye", one), 0));
}

}  // namespace
