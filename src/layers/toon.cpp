// Toon: quantised colours with black edges.
#include "layers/layers.h"

using P = LayerParameter;

// There is no inline shader here: the program is built from the files fs.vert and toon.frag, and
// size runs from 0 to 1 starting at 0.3.
const LayerDecl kLayerToon{"Toon",
                           "filter",
                           {"in"},
                           {"out"},
                           {P::FloatRange("size", 0.3f, 0, 1)},
                           nullptr,
                           LayerNew<SizedEffectLayer>,
                           {},
                           nullptr,
                           false,
                           {"fs.vert", "toon.frag"}};
