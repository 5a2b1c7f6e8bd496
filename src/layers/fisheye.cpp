// FishEye: a lens over a point of the image.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerFishEye{"FishEye",
                              "distort",
                              {"in"},
                              {"out"},
                              {P::FloatRange("effect", 0.4f, -1, 1), P::Screen("offset", 0.5f, 0.5f)},
                              layer_glsl::fisheye,
                              LayerNew<SizedEffectLayer>};
