// Drain: the image sucked into (or pushed out of) a point.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerDrain{"Drain",
                            "distort",
                            {"in"},
                            {"out"},
                            {P::FloatRange("strength", 0.025f, 0, 1), P::Screen("offset", 0.5f, 0.5f)},
                            layer_glsl::drain};
