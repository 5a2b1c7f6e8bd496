// C64: square blocks in the nearest colours of a sixteen-colour palette.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerC64{"C64",       "filter", {"in"}, {"out"}, {P::FloatRange("size", 0.02f, 0.0001f, 0.1f)},
                          nullptr,     nullptr,  {},     nullptr, false,
                          {"c64.glsl"}};
