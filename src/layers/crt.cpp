// CRT: the look of a picture tube.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerCRT{"CRT",   "filter", {"in"},  {"out"}, {P::Float("time", 0)}, nullptr,
                          nullptr, {},       nullptr, false,   {"crt.glsl"}};
