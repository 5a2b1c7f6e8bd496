// BlendShader: two pictures combined by one of the usual blend modes.
#include "layers/layers.h"

using P = LayerParameter;

namespace {

constexpr int kModes = 25;

class BlendShader : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // The combo's index is the shader's mode; the shader falls back to the
    // base for an index past its list. Documents and inputs are not held to
    // the list: anything beyond it (or no number) is kept just past it, so
    // it converts to an int.
    void SetUniforms() override { program->SetUniform1i("mode", int(LayerClamp(Value("power")[0], -1, kModes))); }
};

}  // namespace

const LayerDecl kLayerBlendShader{
    "BlendShader",
    "blend",
    {"base", "blend"},
    {"out"},
    {P::Combo("power",
              "None,Multiply,Average,Add,Subtract,Screen,Darken,Lighten,Difference,Negation,Exclusion,Overlay,"
              "HardLight,SoftLight,Dodge,Burn,LinearLight,VividLight,PinLight,HardMix,Reflect,Glow,Phoenix,"
              "LinearDodge,LinearBurn",
              1)
         .ByHand(),
     P::FloatRange("opacity", 1, 0, 1)},
    layer_glsl::blendshader,
    LayerNew<BlendShader>,
    {"baseTexture", "blendTexture"},
    nullptr,
    true};
