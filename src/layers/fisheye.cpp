// FishEye: a lens over a point of the image.
#include "layers/layers.h"

using P = LayerParameter;

namespace {

class FishEye : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // The size the program was built at stays its size.
    void InitUniforms() override
    {
        program->SetUniform1f("width", float(fbo ? fbo->width : 1));
        program->SetUniform1f("height", float(fbo ? fbo->height : 1));
    }
};

}  // namespace

const LayerDecl kLayerFishEye{"FishEye", "distort", {"in"}, {"out"},
                              {P::FloatRange("effect", 0.4f, -1, 1), P::Screen("offset", 0.5f, 0.5f)},
                              layer_glsl::fisheye, LayerNew<FishEye>};
