// Dummy: hands its input on unchanged; no GL work.
#include "layers/layers.h"

namespace {

// Output 0 is input 0; other inputs are never read.
class PassThrough : public Layer {
public:
    using Layer::Layer;
    void Init() override {}
    void Render() override { outputs[0].texture = inputs[0].texture; }
    bool NeedsInput(size_t slot) const override { return slot == 0; }
};

}  // namespace

Layer* LayerNewPassThrough(const LayerDecl& decl)
{
    return new PassThrough(decl);
}

const LayerDecl kLayerDummy{"Dummy", "", {"in"}, {"out"}, {}, nullptr, LayerNewPassThrough};
