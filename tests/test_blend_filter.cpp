// Blends, transforms, the glitch and the colour filters, on small images
// whose expected pixels follow from each layer's formula.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "layer_fixture.h"
#include "test_support.h"

namespace {

using Pixels = std::vector<unsigned char>;

class BlendFilterTest : public GLTest {};

Pixels Fill(int count, const Pixels& colour)
{
    Pixels p;
    for (int i = 0; i < count; i++) p.insert(p.end(), colour.begin(), colour.end());
    return p;
}

// A uniform 4x4 run: its first pixel.
Pixels First(const std::string& type, const LayerRun& run)
{
    Pixels p = RunLayer(type, run);
    return p.size() >= 4 ? Pixels(p.begin(), p.begin() + 4) : p;
}

TEST_F(BlendFilterTest, BlendShaderModesInBothOrders)
{
    // The red channel of each of the 25 modes with base 51 and blend 179,
    // then with the two swapped.
    const int forward[25] = {51, 36,  115, 230, 0,  194, 51, 179, 128, 230, 158, 72, 133,
                             76, 171, 0,   154, 86, 103, 0,  34,  157, 127, 230, 0};
    const int backward[25] = {179, 36,  115, 230, 0,  194, 51, 179, 128, 230, 158, 133, 72,
                              147, 224, 0,   26,  65, 102, 0,  157, 34,  127, 230, 0};
    const Pixels dark{51, 51, 51, 200}, light{179, 179, 179, 90};
    for (int mode = 0; mode < 25; mode++) {
        for (int order = 0; order < 2; order++) {
            const Pixels& base = order ? light : dark;
            const Pixels& blend = order ? dark : light;
            unsigned char want = static_cast<unsigned char>(order ? backward[mode] : forward[mode]);
            Pixels got = First("BlendShader", {{base, blend}, {{"power", {float(mode)}}}});
            // The base's alpha, whatever the mode.
            EXPECT_TRUE(PixelsNear(got, {want, want, want, base[3]})) << "mode " << mode << " order " << order;
            // Opacity 0 shows the base.
            got = First("BlendShader", {{base, blend}, {{"power", {float(mode)}}, {"opacity", {0}}}});
            EXPECT_TRUE(PixelsNear(got, base)) << "mode " << mode << " order " << order << " opacity 0";
        }
    }
    // A mode past the list, as a document or an animation may give, shows
    // the base; so does one past any int, or no number at all.
    for (float mode : {25.f, 400.f, -3.f, 3e9f, -3e9f, 1e30f, -1e30f, FLT_MAX, HUGE_VALF, NAN})
        EXPECT_TRUE(PixelsNear(First("BlendShader", {{dark, light}, {{"power", {mode}}}}), dark)) << mode;
    // A fraction within the list is its whole mode: 3.7 adds.
    EXPECT_TRUE(PixelsNear(First("BlendShader", {{dark, light}, {{"power", {3.7f}}}}), {230, 230, 230, 200}));
}

TEST_F(BlendFilterTest, BlendFixedFactorsAndPresets)
{
    const Pixels src{51, 51, 51, 255}, dst{179, 179, 179, 255};
    const struct {
        std::map<std::string, std::vector<float>> parameters;
        Pixels want;
    } cases[] = {
        // GL_ONE, GL_ZERO: the incoming "dst" replaces "src".
        {{}, dst},
        // GL_ZERO, GL_ONE: "src" stays.
        {{{"sFactor", {1}}, {"dFactor", {1}}}, src},
        // "GL_ONE | GL_ONE" adds them.
        {{{"preset", {4}}}, {230, 230, 230, 255}},
        // A preset draws with its own factors, whatever the records hold.
        {{{"preset", {4}}, {"sFactor", {1}}, {"dFactor", {1}}}, {230, 230, 230, 255}},
        // Indexes outside the tables read as their first items.
        {{{"sFactor", {99}}, {"dFactor", {-4}}}, dst},
        {{{"preset", {17}}, {"sFactor", {1}}, {"dFactor", {1}}}, src},
    };
    for (const auto& c : cases) EXPECT_TRUE(PixelsNear(First("BlendFixed", {{src, dst}, c.parameters}), c.want));

    // A preset's factors are shown in the parameter window in place of the
    // records', which keep what the user set: the engine writes nothing.
    ScopedEngine engine(4, 4);
    std::unique_ptr<Layer> layer(Layers().Create("BlendFixed"));
    std::vector<Pixels> inputs{Fill(16, src), Fill(16, dst)};
    GLTexture textures[2];
    for (int i = 0; i < 2; i++) {
        textures[i].Create(4, 4, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, inputs[i].data());
        layer->inputs[i].texture = &textures[i];
    }
    layer->Value("sFactor")[0] = 2;
    layer->Value("dFactor")[0] = 3;
    const Parameter& sFactor = *layer->records.at("sFactor");
    const Parameter& dFactor = *layer->records.at("dFactor");
    const Parameter& preset = *layer->records.at("preset");
    layer->Init();
    for (float chosen : {1.0f, 5.0f, 0.0f, 17.0f}) {
        SCOPED_TRACE(chosen);
        const bool drawn = chosen == 1 || chosen == 5;
        layer->Value("preset")[0] = chosen;
        layer->Render();
        EXPECT_EQ(layer->Value("sFactor")[0], 2);
        EXPECT_EQ(layer->Value("dFactor")[0], 3);
        float shown[4] = {-1, -1, -1, -1};
        EXPECT_EQ(layer->DrawnInstead(sFactor, shown), drawn);
        EXPECT_EQ(shown[0], chosen == 1 ? 6 : chosen == 5 ? 7 : -1);
        shown[0] = -1;
        EXPECT_EQ(layer->DrawnInstead(dFactor, shown), drawn);
        EXPECT_EQ(shown[0], chosen == 1 ? 7 : chosen == 5 ? 6 : -1);
        EXPECT_FALSE(layer->DrawnInstead(preset, shown));
    }
    // Without its second input it publishes nothing.
    layer->inputs[1].texture = nullptr;
    layer->Render();
    EXPECT_EQ(layer->outputs[0].texture, nullptr);
}

TEST_F(BlendFilterTest, BlendShaderKeepsItsLastOutputWhenAnInputGoes)
{
    ScopedEngine engine(4, 4);
    std::unique_ptr<Layer> layer(Layers().Create("BlendShader"));
    Pixels grey = Fill(16, {90, 90, 90, 255});
    GLTexture texture;
    texture.Create(4, 4, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    layer->inputs[0].texture = layer->inputs[1].texture = &texture;
    layer->Init();
    layer->Render();
    GLTexture* last = layer->outputs[0].texture;
    ASSERT_NE(last, nullptr);
    layer->inputs[1].texture = nullptr;
    layer->Render();
    EXPECT_EQ(layer->outputs[0].texture, last);
}

TEST_F(BlendFilterTest, OnePixelFormulas)
{
    const struct {
        const char* type;
        Pixels input;
        std::map<std::string, std::vector<float>> parameters;
        Pixels want;
    } cases[] = {
        {"Inverse", {51, 179, 0, 128}, {}, {204, 76, 255, 128}},
        {"Inverse", {51, 179, 0, 128}, {{"colorMix", {0}}}, {51, 179, 0, 128}},
        // All at 1, a premultiplied colour stays as it is.
        {"Adjustment", {102, 51, 26, 128}, {}, {102, 51, 26, 128}},
        // Without alpha only "alpha" scales the colour.
        {"Adjustment", {100, 50, 20, 0}, {{"alpha", {0.5f}}}, {50, 25, 10, 0}},
        {"Adjustment", {102, 51, 26, 255}, {{"red", {2}}, {"blue", {0}}}, {204, 51, 0, 255}},
        // Gamma 0, the bottom of its range, is the limit of a gamma going
        // to 0: white (premultiplied too) stays white, anything darker goes
        // black.
        {"Adjustment", {255, 255, 255, 255}, {{"gamma", {0}}}, {255, 255, 255, 255}},
        {"Adjustment", {128, 128, 128, 128}, {{"gamma", {0}}}, {128, 128, 128, 128}},
        {"Adjustment", {254, 128, 0, 255}, {{"gamma", {0}}}, {0, 0, 0, 255}},
        {"Adjustment", {255, 128, 0, 255}, {{"gamma", {1e-30f}}}, {255, 0, 0, 255}},
        {"Bitmap", {10, 20, 30, 200}, {}, {0, 0, 0, 200}},
        {"Bitmap", {10, 20, 30, 200}, {{"error", {0}}}, {255, 255, 255, 200}},
        {"Bitmap", {250, 20, 30, 200}, {}, {255, 255, 255, 200}},
        {"Color", {100, 200, 50, 255}, {{"color", {0.5f, 1, 0}}}, {50, 200, 0, 255}},
        {"Chromatik", {100, 100, 100, 255}, {{"vignetteStrength", {0}}}, {120, 120, 120, 255}},
        // The grey of (30, 60, 90) is 60.
        {"Exposure", {30, 60, 90, 255}, {{"power", {1}}, {"exposure", {1}}}, {60, 60, 60, 255}},
        {"Exposure", {30, 60, 90, 255}, {{"colorMix", {1}}}, {30, 60, 90, 255}},
        // A block size of 0 from a document is a block of one pixel.
        {"Exposure", {30, 60, 90, 255}, {{"colorMix", {1}}, {"downSample", {0}}}, {30, 60, 90, 255}},
        // Grey 128 is just past the middle: color1.
        {"ThermalVision", {128, 128, 128, 255}, {}, {255, 254, 0, 255}},
        {"ThermalVision", {0, 0, 0, 255}, {}, {0, 0, 255, 255}},
        {"ThermalVision", {40, 90, 130, 77}, {{"add", {0}}}, {40, 90, 130, 77}},
        {"Pixel", {40, 90, 130, 77}, {}, {40, 90, 130, 77}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(PixelsNear(RunLayer(c.type, {{c.input}, c.parameters}), Fill(16, c.want))) << c.type;
}

TEST_F(BlendFilterTest, PicturesThatMoveOrStay)
{
    // At rest these copy the picture exactly.
    const struct {
        const char* type;
        std::map<std::string, std::vector<float>> parameters;
    } copies[] = {
        {"Glitch", {{"amp", {0}}, {"offset", {0}}, {"coloring", {0}}}},
        {"Zoom", {}},
        {"Adjustment", {}},
        {"Pixel", {{"size", {0}}}},
    };
    for (const auto& c : copies) {
        LayerRun run{{Quadrants(8)}, c.parameters};
        run.width = run.height = 8;
        EXPECT_TRUE(PixelsNear(RunLayer(c.type, run), Quadrants(8), 0)) << c.type;
    }

    // The middle quarter zoomed over everything.
    Pixels framed;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            bool middle = x >= 2 && x < 6 && y >= 2 && y < 6;
            framed.insert(framed.end(), {static_cast<unsigned char>(middle ? 255 : 0), 0, 0, 255});
        }
    LayerRun zoom{{framed}, {{"posx", {0.25f}}, {"posy", {0.25f}}, {"sizex", {0.5f}}, {"sizey", {0.5f}}}};
    zoom.width = zoom.height = 8;
    EXPECT_TRUE(PixelsNear(RunLayer("Zoom", zoom), Fill(64, {255, 0, 0, 255})));
}

TEST_F(BlendFilterTest, InterlaceTintsBandsOfRowsFromTheBottom)
{
    const Pixels grey{100, 150, 200, 255};
    const struct {
        std::map<std::string, std::vector<float>> parameters;
        bool tinted[4];  // rows 0..3, bottom up
    } cases[] = {
        {{}, {true, false, true, false}},
        {{{"mody", {4}}, {"size", {2}}}, {true, true, false, false}},
        {{{"mody", {2}}, {"size", {2}}}, {true, true, true, true}},
        // A period of 0 from a document tints every row.
        {{{"mody", {0}}}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        Pixels got = RunLayer("Interlace", {{grey}, c.parameters});
        ASSERT_EQ(got.size(), size_t(64));
        for (int row = 0; row < 4; row++) {
            Pixels want = c.tinted[row] ? Pixels{0, 0, 0, 255} : grey;
            EXPECT_TRUE(PixelsNear(Pixels(got.begin() + row * 16, got.begin() + row * 16 + 4), want)) << "row " << row;
        }
    }
}

TEST_F(BlendFilterTest, PixelAtSizeZeroPublishesItsInput)
{
    ScopedEngine engine(4, 4);
    std::unique_ptr<Layer> layer(Layers().Create("Pixel"));
    Pixels grey = Fill(16, {90, 90, 90, 255});
    GLTexture texture;
    texture.Create(4, 4, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    layer->inputs[0].texture = &texture;
    layer->Value("size")[0] = 0;
    layer->Init();
    layer->Render();
    EXPECT_EQ(layer->outputs[0].texture, &texture);
    layer->Value("size")[0] = 0.5f;
    layer->Render();
    EXPECT_NE(layer->outputs[0].texture, &texture);
    EXPECT_NE(layer->outputs[0].texture, nullptr);
}

TEST_F(BlendFilterTest, BoundsFollowTheEngineSizeWhenTheLayerIsMade)
{
    {
        ScopedEngine engine(64, 36);
        std::unique_ptr<Layer> exposure(Layers().Create("Exposure"));
        std::unique_ptr<Layer> interlace(Layers().Create("Interlace"));
        EXPECT_EQ(exposure->records.at("downSample")->max->at(0), 64);
        EXPECT_EQ(interlace->records.at("mody")->max->at(0), 36);
        EXPECT_EQ(interlace->records.at("size")->max->at(0), 36);
    }
    // Without an engine there is no size to bound them by, and no crash.
    std::unique_ptr<Layer> exposure(Layers().Create("Exposure"));
    std::unique_ptr<Layer> interlace(Layers().Create("Interlace"));
    EXPECT_EQ(exposure->records.at("downSample")->max->at(0), FLT_MAX);
    EXPECT_EQ(interlace->records.at("mody")->max->at(0), FLT_MAX);
}

}  // namespace
