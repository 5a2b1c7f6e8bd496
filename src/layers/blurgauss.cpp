// BlurGauss: the separable Gaussian, vertical then horizontal, repeated with
// each repetition blurring the last one's result.
#include <GL/glew.h>

#include "layers/layers.h"

using P = LayerParameter;

namespace {

constexpr float kMostRepetitions = 64;

// fbo and program make the vertical pass; the horizontal pass has its own,
// and its framebuffer holds the result.
class BlurGauss : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

    void Init() override
    {
        EffectLayer::Init();
        if (!fboH) fboH = CreateFBO();
        if (programH) return;
        programH = LoadFiles({"blurh.glsl"}, {"texture"}, [this](Program& shader) {
            SetSizeUniforms(shader, "width", nullptr);
            sizeH = shader.Location("size");
        });
    }

    void Render() override
    {
        outputs[0].texture = nullptr;
        if (!Live(fbo) || !Live(fboH) || !Live(program) || !Live(programH) || !InputsReady()) return;
        // A document or an animation may hold any count: a negative one
        // must not turn into billions of passes.
        const int repetitions = int(LayerClamp(Value("iteration")[0], 1, kMostRepetitions));
        GLTexture* source = inputs[0].texture;
        for (int i = 0; i < repetitions; i++) {
            BeginPass(*fbo, *program);
            SetTableUniforms();
            DrawFrom(*source);
            EndPass(*fbo);
            BeginPass(*fboH, *programH);
            glUniform1f(sizeH, Value("size")[0]);
            DrawFrom(fbo->color);
            EndPass(*fboH);
            source = &fboH->color;
        }
        outputs[0].texture = &fboH->color;
    }

protected:
    FBO* DeployedFBO() override { return fboH; }
    void InitUniforms() override { SetSizeUniforms(*program, nullptr, "height"); }

private:
    FBO* fboH = nullptr;
    Program* programH = nullptr;
    int sizeH = -1;
};

}  // namespace

const LayerDecl kLayerBlurGauss{"BlurGauss",
                                "blur",
                                {"in"},
                                {"out"},
                                {P::FloatRange("size", 1, 1, 16), P::Int("iteration", 8, 1, 64).ByHand()},
                                nullptr,
                                LayerNew<BlurGauss>,
                                {},
                                nullptr,
                                false,
                                {"blurv.glsl"}};
