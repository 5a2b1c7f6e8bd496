// Glitch: a torn, wobbling, colour-split picture.
#include "layers/layers.h"

using P = LayerParameter;

// No factory and no C++ uniform code: eight float ranges and the embedded glitch shader make up
// the layer. "offset" here is a single float, not a screen point as in Drain or FishEye.
const LayerDecl kLayerGlitch{"Glitch",
                             "distort",
                             {"in"},
                             {"out"},
                             {P::FloatRange("fill", 0.45f, 0, 1), P::FloatRange("pmul", 8.27f, 0, 16),
                              P::FloatRange("offset", 0, 0, 1), P::FloatRange("amp", 0.01f, 0, 1),
                              P::FloatRange("freq", 30, 0, 60), P::FloatRange("sinOffset", 0, 0, 1),
                              P::FloatRange("vertOffset", 0, 0, 1), P::FloatRange("coloring", 0.2f, 0, 1)},
                             layer_glsl::glitch};
