// Swirl: the image twisted around a point.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerSwirl{
    "Swirl",
    "distort",
    {"in"},
    {"out"},
    {P::FloatRange("radius", 0.5f, 0, 1), P::Screen("offset", 0.5f, 0.5f), P::FloatRange("progress", 0.05f, 0, 1)},
    layer_glsl::swirl};
