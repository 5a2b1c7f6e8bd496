// Inverse: a negative of the picture.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerInverse{"Inverse",          "transform", {"in"}, {"out"}, {P::FloatRange("colorMix", 1, 0, 1)},
                              layer_glsl::inverse};
