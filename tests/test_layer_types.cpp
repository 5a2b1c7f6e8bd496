// Every registered layer type, whatever it does: it initialises once, renders
// without an error line in a project of one render target (R2T's source), keeps its parameters through a document and leaves
// no GL object behind (GL tests need a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <memory>
#include <string>
#include <vector>

#include <engine.h>
#include "layers/layer.h"
#include "log/log.h"
#include "gl_fixture.h"
#include "test_support.h"

namespace {

class LayerTypesTest : public GLTest {
protected:
    ScopedEngine engine{8, 8};
};

// "create" lines of GL objects in the log store.
int CreatedObjects()
{
    int n = 0;
    for (const std::string& line : LogStoreLines())
        if (line.find(" create fbo ") != std::string::npos || line.find(" load ") != std::string::npos) n++;
    return n;
}

TEST_F(LayerTypesTest, EveryTypeInitialisesOnceRendersRoundTripsAndReleases)
{
    ASSERT_FALSE(Layers().Types().empty());
    const std::string project =
        R"({"RenderTargets": {"vector": [{"width": 8, "height": 8, "depth": true, "samples": 0, "mipmap": false}]}})";
    enLoad(project.data(), int(project.size()), true, false);
    ASSERT_NE(enRenderTargetGetTextureColor(0), 0u);
    std::vector<unsigned char> grey(8 * 8 * 4, 128);
    GLTexture input;
    input.Create(8, 8, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());

    for (const auto& [type, decl] : Layers().Types()) {
        SCOPED_TRACE(type);
        LogCapture log;
        BoxCapture boxes;
        std::unique_ptr<Layer> layer(Layers().Create(type));
        ASSERT_NE(layer, nullptr);
        for (LayerPin& pin : layer->inputs) pin.texture = &input;

        layer->Init();
        int made = CreatedObjects();
        layer->Init();
        EXPECT_EQ(CreatedObjects(), made) << "a second Init makes nothing new";

        layer->Render();
        layer->Render();
        EXPECT_EQ(log.Errors(), 0);
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        GLuint output = 0;
        const bool shaded = decl->fragment || !decl->files.empty();
        if (shaded) {
            ASSERT_FALSE(layer->outputs.empty());
            ASSERT_NE(layer->outputs[0].texture, nullptr) << "an effect with its input renders";
            output = layer->outputs[0].texture->id;
            EXPECT_TRUE(glIsTexture(output));
        }

        // Values off their defaults survive a document.
        for (size_t i = 0; i < decl->parameters.size(); i++) {
            float* value = layer->Value(decl->parameters[i].name);
            for (int c = 0; c < 4; c++) value[c] = value[c] * 0.5f + 0.25f;
        }
        layer->enable = false;
        jsonxx::Object saved;
        layer->Save(saved);
        std::unique_ptr<Layer> again(Layers().Create(type));
        again->Load(saved);
        jsonxx::Object resaved;
        again->Save(resaved);
        EXPECT_EQ(resaved.json(), saved.json());
        EXPECT_FALSE(again->enable);

        layer.reset();
        if (shaded) {
            EXPECT_FALSE(glIsTexture(output)) << "the output goes with its layer";
        }
        EXPECT_EQ(log.Errors(), 0);
    }
}

}  // namespace
