// Ripple: waves around a point.
#include "layers/layers.h"

using P = LayerParameter;

// One input and one output; every slider runs from 0 to 1 and starts at 0.5, and offset starts at
// the centre (0.5, 0.5) as a screen point.
const LayerDecl kLayerRipple{"Ripple",
                             "distort",
                             {"in"},
                             {"out"},
                             {P::FloatRange("amp", 0.5f, 0, 1), P::FloatRange("freq", 0.5f, 0, 1),
                              P::FloatRange("phase", 0.5f, 0, 1), P::FloatRange("shadow", 0.5f, 0, 1),
                              P::Screen("offset", 0.5f, 0.5f)},
                             layer_glsl::ripple};
