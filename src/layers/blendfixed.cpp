// BlendFixed: "dst" drawn over "src" with the fixed-function blend factors.
#include <GL/glew.h>

#include "layers/layers.h"

using P = LayerParameter;

namespace {

// The blend factors in the order of the "sFactor" items; the "dFactor"
// items name the first two the other way round and leave out the last.
const GLenum kFactors[] = {GL_ONE,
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
constexpr int kSourceItems = 15, kDestinationItems = 14;
// (sFactor, dFactor) of presets 1..5.
const int kPresets[][2] = {{6, 7}, {1, 7}, {4, 0}, {0, 1}, {7, 6}};

// An item index from a combo value; documents and animation are not held to
// the list, so anything outside it reads as item 0.
int Item(float value, int items)
{
    return value >= 0 && value < float(items) ? int(value) : 0;
}

GLenum SourceFactor(float value)
{
    return kFactors[Item(value, kSourceItems)];
}

GLenum DestinationFactor(float value)
{
    int item = Item(value, kDestinationItems);
    return kFactors[item < 2 ? 1 - item : item];
}

class BlendFixed : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // A preset shows its factors in the parameter window.
    void SetUniforms() override
    {
        int preset = Item(Value("preset")[0], 6);
        if (preset == 0) return;
        const int(&factors)[2] = kPresets[preset - 1];
        Value("sFactor")[0] = float(factors[0]);
        Value("dFactor")[0] = float(factors[1]);
    }

    // "src" becomes the framebuffer, "dst" the incoming colour. A graph's
    // passes draw without blending; this one blends only its second quad.
    void Draw() override
    {
        DrawQuad();
        glEnable(GL_BLEND);
        glBlendFunc(SourceFactor(Value("sFactor")[0]), DestinationFactor(Value("dFactor")[0]));
        inputs[1].texture->UnBind();
        inputs[1].texture->Bind(GL_TEXTURE0);
        DrawQuad();
        glDisable(GL_BLEND);
        inputs[1].texture->UnBind();
        inputs[0].texture->Bind(GL_TEXTURE0);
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
    {"texture"},
    nullptr,
    false,
    {},
    "`dst` is blended over `src` as `glBlendFunc(sFactor, dFactor)` blends an incoming colour (`dst`) over a "
    "framebuffer (`src`). The defaults, `GL_ONE` and `GL_ZERO`, show `dst` alone; `preset` 1 shows `dst` over `src` "
    "by the alpha of `dst`; any `preset` but `None` replaces both factors with its own."};
