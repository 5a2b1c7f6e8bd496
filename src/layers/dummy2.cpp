// Dummy2: hands its first input on unchanged and never reads the second; a
// place where two branches meet in the editor.
#include "layers/layers.h"

Layer* LayerNewPassThrough(const LayerDecl& decl);  // layers/dummy.cpp

const LayerDecl kLayerDummy2{"Dummy2", "", {"in1", "in2"}, {"out"}, {}, nullptr, LayerNewPassThrough};
