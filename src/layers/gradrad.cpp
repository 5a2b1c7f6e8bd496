// GradRad: a radial gradient, a source of the graph.
#include "layers/layers.h"

using P = LayerParameter;

// A source type: no input pins and one output; no creator is named, so LayerCreate makes a plain
// EffectLayer running layer_glsl::gradrad, with "size" starting at 1 within 0 to 50.
const LayerDecl kLayerGradRad{"GradRad",
                              "input",
                              {},
                              {"out"},
                              {P::Color3("color1", 1.0f, 0.55f, 0.0f), P::Color3("color2", 0.226f, 0.0f, 0.615f),
                               P::FloatRange("size", 1, 0, 50), P::Screen("offset", 0.5f, 0.5f)},
                              layer_glsl::gradrad};
