// FXAA: fast approximate anti-aliasing.
#include "layers/layers.h"

// The input binds to sampler tex0; the shader is read from fxaa.glsl.
const LayerDecl kLayerFXAA{"FXAA",   "filter", {"in"}, {"out"},      {}, nullptr, LayerNew<SizedEffectLayer>,
                           {"tex0"}, nullptr,  false,  {"fxaa.glsl"}};
