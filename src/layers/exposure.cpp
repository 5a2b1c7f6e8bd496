// Exposure: a bright, blocky grey picture.
#include <cfloat>

#include "engine/context.h"
#include "layers/layers.h"

using P = LayerParameter;

namespace {

class Exposure : public SizedEffectLayer {
public:
    // A block is at most the width the engine had when the layer was made;
    // without an engine there is no such bound.
    explicit Exposure(const LayerDecl& decl) : SizedEffectLayer(decl)
    {
        records.at("downSample")->max = std::vector<float>{EngineWidth() > 0 ? float(EngineWidth()) : FLT_MAX};
    }
};

}  // namespace

const LayerDecl kLayerExposure{"Exposure",
                               "filter",
                               {"in"},
                               {"out"},
                               {P::FloatRange("power", 3, 0, 100), P::FloatRange("exposure", 3, 0, 10),
                                P::FloatRange("downSample", 1, 1, FLT_MAX), P::FloatRange("colorMix", 0, 0, 1)},
                               layer_glsl::exposure,
                               LayerNew<Exposure>};
