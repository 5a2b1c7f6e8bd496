// Bitmap: the picture in two colours.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerBitmap{
    "Bitmap",
    "filter",
    {"in"},
    {"out"},
    {P::Color4("nearColor", 0, 0, 0, 1), P::Color4("farColor", 1, 1, 1, 1), P::FloatRange("error", 0.75f, 0, 1)},
    layer_glsl::bitmap};
