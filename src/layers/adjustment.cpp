// Adjustment: the usual colour corrections in one pass.
#include "layers/layers.h"

using P = LayerParameter;

// One port named "in" and one named "out"; all eight colour parameters take the same three
// numbers, 1, 0 and 10, and the pass's shader source is layer_glsl::adjustment.
const LayerDecl kLayerAdjustment{"Adjustment",
                                 "filter",
                                 {"in"},
                                 {"out"},
                                 {P::FloatRange("gamma", 1, 0, 10), P::FloatRange("contrast", 1, 0, 10),
                                  P::FloatRange("saturation", 1, 0, 10), P::FloatRange("brightness", 1, 0, 10),
                                  P::FloatRange("red", 1, 0, 10), P::FloatRange("green", 1, 0, 10),
                                  P::FloatRange("blue", 1, 0, 10), P::FloatRange("alpha", 1, 0, 10)},
                                 layer_glsl::adjustment};
