// BlendFixed: "dst" drawn over "src" with the fixed-function blend factors.
#include <GL/glew.h>

#include "layers/layers.h"

using P = LayerParameter;

namespace {

const GLenum kSourceFactors[] = {GL_ONE,
                                 GL_ZERO,
                                 GL_SRC_COLOR,
                                 GL_ONE_MINUS_SRC_COLOR,
                                 GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR,
                                 GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA,
                                 GL_CONSTANT_COLOR,
                                 GL_ONE_MINUS_CONSTANT_COLOR,
                                 GL_CONSTANT_ALPHA,
                                 GL_ONE_MINUS_CONSTANT_ALPHA,
                                 GL_SRC_ALPHA_SATURATE};
const GLenum kDestinationFactors[] = {GL_ZERO,
                                      GL_ONE,
                                      GL_SRC_COLOR,
                                      GL_ONE_MINUS_SRC_COLOR,
                                      GL_DST_COLOR,
                                      GL_ONE_MINUS_DST_COLOR,
                                      GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA,
                                      GL_CONSTANT_COLOR,
                                      GL_ONE_MINUS_CONSTANT_COLOR,
                                      GL_CONSTANT_ALPHA,
                                      GL_ONE_MINUS_CONSTANT_ALPHA};
// (sFactor, dFactor) of presets 1..5.
const int kPresets[][2] = {{6, 7}, {1, 7}, {4, 0}, {0, 1}, {7, 6}};

// An index read from a combo value; documents and animation are not held to
// the list, so anything outside it reads as item 0.
template <size_t N, class T>
const T& Item(const T (&table)[N], float value)
{
    int index = int(value);
    return value >= 0 && index < int(N) ? table[index] : table[0];
}

class BlendFixed : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // A preset shows its factors in the parameter window.
    void SetUniforms() override
    {
        float preset = Value("preset")[0];
        if (preset < 1 || preset >= 6) return;
        const int(&factors)[2] = kPresets[int(preset) - 1];
        Value("sFactor")[0] = float(factors[0]);
        Value("dFactor")[0] = float(factors[1]);
    }

    // "src" becomes the framebuffer, "dst" the incoming colour.
    void Draw() override
    {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        DrawQuad();
        glEnable(GL_BLEND);
        glBlendFunc(Item(kSourceFactors, Value("sFactor")[0]), Item(kDestinationFactors, Value("dFactor")[0]));
        inputs[1].texture->UnBind();
        inputs[1].texture->Bind(GL_TEXTURE0);
        DrawQuad();
        inputs[1].texture->UnBind();
        inputs[0].texture->Bind(GL_TEXTURE0);
        glPopAttrib();
    }
};

}  // namespace

const LayerDecl kLayerBlendFixed{
    "BlendFixed",
    "blend",
    {"src", "dst"},
    {"out"},
    {P::Combo("sFactor",
              "GL_ONE,GL_ZERO,GL_SRC_COLOR,GL_ONE_MINUS_SRC_COLOR,GL_DST_COLOR,GL_ONE_MINUS_DST_COLOR,GL_SRC_ALPHA,"
              "GL_ONE_MINUS_SRC_ALPHA,GL_DST_ALPHA,GL_ONE_MINUS_DST_ALPHA,GL_CONSTANT_COLOR,"
              "GL_ONE_MINUS_CONSTANT_COLOR,GL_CONSTANT_ALPHA,GL_ONE_MINUS_CONSTANT_ALPHA,GL_SRC_ALPHA_SATURATE",
              0)
         .ByHand(),
     P::Combo("dFactor",
              "GL_ZERO,GL_ONE,GL_SRC_COLOR,GL_ONE_MINUS_SRC_COLOR,GL_DST_COLOR,GL_ONE_MINUS_DST_COLOR,GL_SRC_ALPHA,"
              "GL_ONE_MINUS_SRC_ALPHA,GL_DST_ALPHA,GL_ONE_MINUS_DST_ALPHA,GL_CONSTANT_COLOR,"
              "GL_ONE_MINUS_CONSTANT_COLOR,GL_CONSTANT_ALPHA,GL_ONE_MINUS_CONSTANT_ALPHA",
              0)
         .ByHand(),
     P::Combo("preset",
              "None,GL_SRC_ALPHA | GL_ONE_MINUS_SRC_ALPHA,GL_ZERO | GL_ONE_MINUS_SRC_ALPHA,GL_DST_COLOR | GL_ZERO,"
              "GL_ONE | GL_ONE,GL_ONE_MINUS_SRC_ALPHA | GL_SRC_ALPHA",
              0)
         .ByHand()},
    layer_glsl::copy,
    LayerNew<BlendFixed>,
    {"texture"}};
