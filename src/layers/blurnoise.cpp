// BlurNoise: a horizontal then a vertical blur with triangle weights and
// jittered samples.
#include "layers/layers.h"

using P = LayerParameter;

namespace {

constexpr float kMostIterations = 128;

// One program for both passes; fbo holds the first, fbo2 the result.
class BlurNoise : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

    void Init() override
    {
        EffectLayer::Init();
        if (!fbo2) fbo2 = CreateFBO();
    }

    void Render() override
    {
        outputs[0].texture = nullptr;
        if (!Live(fbo) || !Live(fbo2) || !Live(program) || !InputsReady()) return;
        // The shader divides by the count and loops over twice it.
        const float iteration = LayerClamp(Value("iteration")[0], 1, kMostIterations);
        const float radius = Value("radius")[0];
        BeginPass(*fbo, *program);
        program->SetUniform1f("iteration", iteration);
        program->SetUniform2f("delta", radius / float(fbo->width), 0);
        DrawFrom(*inputs[0].texture);
        EndPass(*fbo);
        BeginPass(*fbo2, *program);
        program->SetUniform2f("delta", 0, radius / float(fbo->height));
        DrawFrom(fbo->color);
        EndPass(*fbo2);
        outputs[0].texture = &fbo2->color;
    }

protected:
    FBO* DeployedFBO() override { return fbo2; }

private:
    FBO* fbo2 = nullptr;
};

}  // namespace

const LayerDecl kLayerBlurNoise{
    "BlurNoise",
    "blur",
    {"in"},
    {"out"},
    {P::FloatRange("iteration", 30, 2, 128).ByHand(), P::FloatRange("radius", 10, 0, 1000).ByHand()},
    layer_glsl::blurnoise,
    LayerNew<BlurNoise>};
