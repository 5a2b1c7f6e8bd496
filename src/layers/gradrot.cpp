// GradRot: a linear gradient at an angle, a source of the graph.
#include "layers/layers.h"

using P = LayerParameter;

const LayerDecl kLayerGradRot{"GradRot",
                              "input",
                              {},
                              {"out"},
                              {P::Color3("color1", 1, 0, 0), P::Color3("color2", 1, 1, 0),
                               P::FloatRange("angle", 0, 0, 360), P::Screen("offset", 0.5f, 0.5f)},
                              layer_glsl::gradrot};
