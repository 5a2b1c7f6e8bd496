// Bokeh: depth of field through a physical lens, from a colour image and its
// depth.
#include "layers/layers.h"

using P = LayerParameter;

namespace {

// Adds nothing to the effect layer's drawing. The only extra is that the render size goes to the
// shader once the program is built.
class Bokeh : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // The shader reads the size under these two names, so both width and height are set here.
    void InitUniforms() override { SetSizeUniforms(*program, "renderTexWidth", "renderTexHeight"); }
};

}  // namespace

// The colour and depth inputs go to the shader samplers renderTex and depthTex. The shader comes
// from the files fs.vert and bokeh.frag, not from embedded source.
const LayerDecl kLayerBokeh{"Bokeh",
                            "depth",
                            {"color", "depth"},
                            {"out"},
                            {P::FloatRange("focalDepth", 1.5f, 0, 3), P::FloatRange("focalLength", 12, 1, 1000),
                             P::FloatRange("fstop", 2, 1, 30)},
                            nullptr,
                            LayerNew<Bokeh>,
                            {"renderTex", "depthTex"},
                            nullptr,
                            false,
                            {"fs.vert", "bokeh.frag"}};
