// Pixel: the picture in big square pixels.
#include "layers/layers.h"

using P = LayerParameter;

namespace {

class Pixel : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

    // Without a block size there is nothing to do: the input goes on as it is.
    void Render() override
    {
        EffectLayer::Render();
        if (outputs[0].texture && Value("size")[0] <= 0) outputs[0].texture = inputs[0].texture;
    }
};

}  // namespace

const LayerDecl kLayerPixel{"Pixel",           "filter",       {"in"}, {"out"}, {P::FloatRange("size", 0.02f, 0, 1)},
                            layer_glsl::pixel, LayerNew<Pixel>};
