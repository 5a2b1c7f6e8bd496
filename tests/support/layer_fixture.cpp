#include "layer_fixture.h"

#include <GL/glew.h>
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

std::vector<unsigned char> Run(Layer* layer, const LayerRun& run)
{
    if (!layer) return {};
    std::vector<std::unique_ptr<GLTexture>> textures;
    for (size_t i = 0; i < run.inputs.size() && i < layer->inputs.size(); i++) {
        std::vector<unsigned char> pixels = run.inputs[i];
        if (pixels.size() == 4)
            for (int p = 1; p < run.width * run.height; p++)
                pixels.insert(pixels.end(), run.inputs[i].begin(), run.inputs[i].end());
        EXPECT_EQ(pixels.size(), size_t(run.width * run.height * 4)) << "input " << i;
        if (pixels.size() != size_t(run.width * run.height * 4)) continue;
        textures.push_back(std::make_unique<GLTexture>());
        textures.back()->Create(run.width, run.height, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        layer->inputs[i].texture = textures.back().get();
    }
    for (const auto& [name, values] : run.parameters) {
        float* value = layer->Value(name.c_str());
        EXPECT_NE(value, gParameterDummy) << name << " is not declared";
        if (value == gParameterDummy) continue;
        for (size_t c = 0; c < values.size() && c < 4; c++) value[c] = values[c];
    }
    layer->Init();
    for (int frame = 0; frame < run.frames; frame++) layer->Render();
    std::vector<unsigned char> pixels;
    if (!layer->outputs.empty() && layer->outputs[0].texture)
        pixels = ReadTextureRGBA(layer->outputs[0].texture->id, run.width, run.height);
    delete layer;
    return pixels;
}

}  // namespace

std::vector<unsigned char> RunLayer(const std::string& type, const LayerRun& run)
{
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
    for (size_t i = 0; i < pixels.size(); i++) text += std::to_string(pixels[i]) + (i % 4 == 3 ? " " : ",");
    return text;
}
