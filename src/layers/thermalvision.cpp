// ThermalVision: a heat camera's colours.
#include "layers/layers.h"

using P = LayerParameter;

// The three colours start as blue, yellow and red, and add runs from 0 to 1 starting at 1.
const LayerDecl kLayerThermalVision{"ThermalVision",
                                    "filter",
                                    {"in"},
                                    {"out"},
                                    {P::Color4("color0", 0, 0, 1, 1), P::Color4("color1", 1, 1, 0, 1),
                                     P::Color4("color2", 1, 0, 0, 1), P::FloatRange("add", 1, 0, 1)},
                                    layer_glsl::thermalvision};
