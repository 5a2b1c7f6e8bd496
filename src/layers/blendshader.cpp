// BlendShader: two pictures combined by one of the usual blend modes.
#include "layers/layers.h"

using P = LayerParameter;

namespace {

class BlendShader : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // The combo's index is the shader's mode; the shader falls back to the
    // base for an index past its list.
    void SetUniforms() override { program->SetUniform1i("mode", int(Value("power")[0])); }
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
