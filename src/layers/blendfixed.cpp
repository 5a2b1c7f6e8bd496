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

GLenum SourceFactor(int item)
{
    return kFactors[item];
}

GLenum DestinationFactor(int item)
{
    return kFactors[item < 2 ? 1 - item : item];
}

class BlendFixed : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

    // A preset's factors are shown in place of the records', which keep what
    // the user set.
    bool DrawnInstead(const Parameter& record, float* value) const override
    {
        const float* factors[2] = {Value("sFactor"), Value("dFactor")};
        int drawn[2];
        if (!Factors(drawn)) return false;
        for (int i = 0; i < 2; i++) {
            if (record.value != factors[i]) continue;
            value[0] = float(drawn[i]);
            return true;
        }
        return false;
    }

protected:
    // "src" becomes the framebuffer, "dst" the incoming colour. A graph's
    // passes draw without blending; this one blends only its second quad.
    void Draw() override
    {
        int factors[2] = {Item(Value("sFactor")[0], kSourceItems), Item(Value("dFactor")[0], kDestinationItems)};
        Factors(factors);
        DrawQuad();
        glEnable(GL_BLEND);
        glBlendFunc(SourceFactor(factors[0]), DestinationFactor(factors[1]));
        inputs[1].texture->UnBind();
        inputs[1].texture->Bind(GL_TEXTURE0);
        DrawQuad();
        glDisable(GL_BLEND);
        inputs[1].texture->UnBind();
        inputs[0].texture->Bind(GL_TEXTURE0);
    }

private:
    // The items of a preset other than "None" into factors (sFactor,
    // dFactor); false, and factors as they were, without one. Worked out at
    // each use, so the engine never writes over the user's factors.
    bool Factors(int (&factors)[2]) const
    {
        const int preset = Item(Value("preset")[0], 6);
        if (preset == 0) return false;
        factors[0] = kPresets[preset - 1][0];
        factors[1] = kPresets[preset - 1][1];
        return true;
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
    "by the alpha of `dst`; any `preset` but `None` draws with its own factors in place of both, shown in their "
    "rows, and leaves the factors the document holds as they are."};
