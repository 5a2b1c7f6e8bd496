// Noise: film grain, a source of the graph.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerNoise{
    "Noise",          "input", {}, {"out"}, {P::FloatRange("time", 0, 0, 100), P::FloatRange("strength", 8, 0, 1024)},
    layer_glsl::noise};
