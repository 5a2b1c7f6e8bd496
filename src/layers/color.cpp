// Color: a tint.
#include "layers/layers.h"

using P = LayerParameter;

// A colour without alpha, drawn through the embedded color shader.
const LayerDecl kLayerColor{"Color", "filter", {"in"}, {"out"}, {P::Color3("color", 1, 1, 1)}, layer_glsl::color};
