// Interlace: tinted scan lines.
#include <cfloat>

#include "engine/context.h"
#include "layers/layers.h"

using P = LayerParameter;

namespace {

class Interlace : public EffectLayer {
public:
    // Bands are at most the height the engine had when the layer was made;
    // without an engine there is no such bound.
    explicit Interlace(const LayerDecl& decl) : EffectLayer(decl)
    {
        const float height = EngineHeight() > 0 ? float(EngineHeight()) : FLT_MAX;
        records.at("mody")->max = std::vector<float>{height};
        records.at("size")->max = std::vector<float>{height};
    }
};

}  // namespace

const LayerDecl kLayerInterlace{
    "Interlace",
    "filter",
    {"in"},
    {"out"},
    {P::FloatRange("mody", 2, 2, FLT_MAX), P::Color4("color", 0, 0, 0, 1), P::FloatRange("size", 1, 1, FLT_MAX)},
    layer_glsl::interlace,
    LayerNew<Interlace>};
