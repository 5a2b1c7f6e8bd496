// BlurRadial: a zoom blur towards a point.
#include "layers/layers.h"

using P = LayerParameter;

namespace {

constexpr float kMostSamples = 512;

class BlurRadial : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // Whole samples, truncated; below 2 the pixel itself is read once.
    void SetUniforms() override
    {
        program->SetUniform1i("samples", int(LayerClamp(Value("samples")[0], 1, kMostSamples)));
    }
};

}  // namespace

const LayerDecl kLayerBlurRadial{"BlurRadial",
                                 "blur",
                                 {"in"},
                                 {"out"},
                                 {P::Screen("offset", 0.5f, 0.5f), P::FloatRange("samples", 128, 1, 512).ByHand(),
                                  P::Color4("color", 1, 1, 1, 1), P::FloatRange("strength", 1, 0, 4)},
                                 layer_glsl::blurradial,
                                 LayerNew<BlurRadial>};
