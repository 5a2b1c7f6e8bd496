// Chromatik: chromatic aberration and vignette.
#include "layers/layers.h"

using P = LayerParameter;

// With no factory given, the declaration alone makes up the layer: one input, one output, three
// float ranges and the embedded chromatik shader.
const LayerDecl kLayerChromatik{"Chromatik",
                                "filter",
                                {"in"},
                                {"out"},
                                {P::FloatRange("centerBuffer", 0.2f, 0, 1), P::FloatRange("vignetteStrength", 1, 0, 2),
                                 P::FloatRange("aberrationStrength", 0.4f, 0, 1)},
                                layer_glsl::chromatik};
