// Kaleidoscope: the image folded about a point.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerKaleidoscope{
    "Kaleidoscope",
    "distort",
    {"in"},
    {"out"},
    {P::Float("angle", 0), P::FloatRange("size", 10, 1, 10), P::Screen("offset", 0.5f, 0.5f)},
    layer_glsl::kaleidoscope};
