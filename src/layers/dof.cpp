// DOF: a sharp and a blurred image mixed by each pixel's distance from the
// focus.
#include "cameras/cameras.h"
#include "layers/layers.h"

using P = LayerParameter;

namespace {

class DOF : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // Distances are those of the camera rendered last.
    void SetUniforms() override
    {
        program->SetUniform1f("znear", gCameraZNear);
        program->SetUniform1f("zfar", gCameraZFar);
    }
};

}  // namespace

const LayerDecl kLayerDOF{"DOF",
                          "depth",
                          {"blur", "color", "depth"},
                          {"out"},
                          {P::FloatRange("range", 6, 0, 100), P::FloatRange("focus", 0.31f, 0, 1),
                           P::Color4("colorSharp", 1, 1, 1, 1), P::Color4("colorBlur", 1, 1, 1, 1)},
                          nullptr,
                          LayerNew<DOF>,
                          {"textureBlur", "textureSharp", "textureDepth"},
                          nullptr,
                          false,
                          {"fs.vert", "dof.frag"}};
