/*
 * Runs one layer over small inputs and reads back its first output. RunLayer holds an EngineSize
 * for the call and makes the layer. Run then turns each input into a texture, fills depth pins by
 * name and sets parameters, calls Init once and Render once per frame, reads output 0 and deletes
 * the layer. The textures Run makes live only in its local vector, so they go when it returns,
 * after the read. The remaining functions build test images and compare or print RGBA bytes for
 * failure messages.
 */
#include "layer_fixture.h"

#include <GL/glew.h>
#include <cstdlib>
#include <memory>

#include <engine.h>
#include "engine/context.h"
#include "engine/engine.h"
#include "test_support.h"

namespace {

// The engine's size for the run: an engine of that size when there is none,
// else the current one resized, and both undone afterwards.
class EngineSize {
public:
    // When no engine is current, one of the run's size is made and marked so the destructor
    // deletes it; otherwise only the current engine's width and height are swapped, and the old
    // ones are kept for restoring.
    EngineSize(int width, int height)
    {
        engine = EngineCurrent();
        if (!engine) {
            made = enNew(width, height);
            EXPECT_TRUE(made) << "no engine";
            return;
        }
        oldWidth = engine->width;
        oldHeight = engine->height;
        engine->width = width;
        engine->height = height;
    }
    ~EngineSize()
    {
        if (made) {
            DeleteEngine();
            return;
        }
        // A failed enNew leaves engine null and made false, so there is nothing to undo.
        if (!engine) return;
        engine->width = oldWidth;
        engine->height = oldHeight;
    }

private:
    Engine* engine = nullptr;
    bool made = false;
    int oldWidth = 0;
    int oldHeight = 0;
};

// A null layer (a type that could not be made) yields no pixels; any other layer is deleted here
// after the read, so callers never hold it.
std::vector<unsigned char> Run(Layer* layer, const LayerRun& run)
{
    if (!layer) return {};
    std::vector<std::unique_ptr<GLTexture>> textures;
    // Inputs beyond the layer's own count of inputs are ignored.
    for (size_t i = 0; i < run.inputs.size() && i < layer->inputs.size(); i++) {
        std::vector<unsigned char> pixels = run.inputs[i];
        // A single colour is repeated to fill the image: for 4 x 4, fifteen more copies give 64
        // bytes.
        if (pixels.size() == 4)
            for (int p = 1; p < run.width * run.height; p++)
                pixels.insert(pixels.end(), run.inputs[i].begin(), run.inputs[i].end());
        EXPECT_EQ(pixels.size(), size_t(run.width * run.height * 4)) << "input " << i;
        // An input of the wrong size fails the test and leaves that pin without a texture.
        if (pixels.size() != size_t(run.width * run.height * 4)) continue;
        textures.push_back(std::make_unique<GLTexture>());
        textures.back()->Create(run.width, run.height, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        layer->inputs[i].texture = textures.back().get();
    }
    // Depth inputs are matched to pins by name after the colour inputs, so a depth texture
    // replaces a colour one given for the same pin.
    for (const auto& [pin, depths] : run.depths) {
        size_t i = 0;
        while (i < layer->inputs.size() && layer->inputs[i].name != pin) i++;
        EXPECT_LT(i, layer->inputs.size()) << pin << " is not an input";
        if (i == layer->inputs.size()) continue;
        textures.push_back(MakeDepthTexture(depths, run.width, run.height));
        // A wrong depth count gives a texture with no GL name; the pin is still given that
        // texture.
        EXPECT_NE(textures.back()->id, 0u) << pin << ": " << depths.size() << " depths";
        layer->inputs[i].texture = textures.back().get();
    }
    // At most four components are copied; a name for which Value returns gParameterDummy is
    // reported as undeclared and skipped.
    for (const auto& [name, values] : run.parameters) {
        float* value = layer->Value(name.c_str());
        EXPECT_NE(value, gParameterDummy) << name << " is not declared";
        if (value == gParameterDummy) continue;
        for (size_t c = 0; c < values.size() && c < 4; c++) value[c] = values[c];
    }
    layer->Init();
    for (int frame = 0; frame < run.frames; frame++) layer->Render();
    std::vector<unsigned char> pixels;
    // The read happens before the delete below, while the layer and its output still exist.
    if (!layer->outputs.empty() && layer->outputs[0].texture)
        pixels = ReadTextureRGBA(layer->outputs[0].texture->id, run.width, run.height);
    delete layer;
    return pixels;
}

}  // namespace

std::unique_ptr<GLTexture> MakeDepthTexture(const std::vector<float>& depths, int width, int height)
{
    auto texture = std::make_unique<GLTexture>();
    std::vector<float> all = depths;
    // One depth is spread over width x height; any other count that does not match returns the
    // texture uncreated.
    if (all.size() == 1) all.assign(size_t(width * height), depths[0]);
    if (all.size() != size_t(width * height)) return texture;
    texture->Create(width, height, GL_LINEAR, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_FLOAT, all.data());
    glBindTexture(GL_TEXTURE_2D, texture->id);
    // GL_INTENSITY makes sampling return the depth in every channel; the 2D binding is put back to
    // 0 afterwards.
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

std::vector<unsigned char> RunLayer(const std::string& type, const LayerRun& run)
{
    // EngineSize lives to the end of the call, so the engine is restored or deleted only after Run
    // has read the output and deleted the layer.
    EngineSize size(run.width, run.height);
    Layer* layer = Layers().Create(type);
    EXPECT_NE(layer, nullptr) << type << " is not registered";
    return Run(layer, run);
}

std::vector<unsigned char> RunLayer(const LayerDecl& decl, const LayerRun& run)
{
    EngineSize size(run.width, run.height);
    return Run(LayerCreate(decl), run);
}

std::string PixelsText(const std::vector<unsigned char>& pixels)
{
    std::string text;
    // Commas separate the bytes of a pixel and spaces separate pixels: {1,2,3,4,5,6,7,8} gives
    // "1,2,3,4 5,6,7,8 ".
    for (size_t i = 0; i < pixels.size(); i++) text += std::to_string(pixels[i]) + (i % 4 == 3 ? " " : ",");
    return text;
}

std::vector<unsigned char> PixelAt(const std::vector<unsigned char>& pixels, int width, int x, int y)
{
    size_t i = size_t(y * width + x) * 4;
    // A pixel past the end gives an empty vector instead of a read out of range. For width 4,
    // pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    if (i + 4 > pixels.size()) return {};
    return std::vector<unsigned char>(pixels.begin() + long(i), pixels.begin() + long(i) + 4);
}

::testing::AssertionResult PixelsNear(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want,
                                      int tolerance)
{
    // The sizes must match first; after that, the first byte off by more than tolerance fails, and
    // both images are shown in full.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size();
    for (size_t i = 0; i < got.size(); i++)
        if (std::abs(int(got[i]) - int(want[i])) > tolerance)
            return ::testing::AssertionFailure()
                   << "byte " << i << ": got " << PixelsText(got) << "\nwant " << PixelsText(want);
    return ::testing::AssertionSuccess();
}

std::vector<unsigned char> Quadrants(int size)
{
    std::vector<unsigned char> p;
    for (int row = 0; row < size; row++)
        for (int column = 0; column < size; column++) {
            // Row 0 is written first, which matches the bottom-up order of GL textures; with size
            // 4, rows 2 and 3 are the top half and columns 2 and 3 the right half.
            bool right = column >= size / 2, top = row >= size / 2;
            unsigned char r = !top ? (right ? 0 : 255) : (right ? 255 : 0);
            unsigned char g = right ? 255 : 0;
            unsigned char b = top ? 255 : 0;
            p.insert(p.end(), {r, g, b, 255});
        }
    return p;
}
