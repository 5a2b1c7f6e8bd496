// SSAO: ambient occlusion from the depth buffer, blurred with depth-aware
// weights and laid over the colour.
#include <GL/glew.h>
#include <cstdlib>
#include <vector>

#include "cameras/cameras.h"
#include "layers/layers.h"

using P = LayerParameter;

namespace {

constexpr int kNoiseSize = 64;

// The camera planes' uniforms of one program.
struct Planes {
    int znear = -1;
    int zfar = -1;

    void Find(Program& shader)
    {
        znear = shader.Location("znear");
        zfar = shader.Location("zfar");
    }
    void Set() const
    {
        glUniform1f(znear, gCameraZNear);
        glUniform1f(zfar, gCameraZFar);
    }
};

// program and fbo make the occlusion pass; programBlur lays it over the
// colour into fbo2, the result. Both read the inputs on units 0 (colour)
// and 1 (depth) and their third texture on unit 2.
class SSAO : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

    void Init() override
    {
        EffectLayer::Init();
        if (!fbo2) fbo2 = CreateFBO();
        if (!programBlur) {
            programBlur = LoadFiles({"fs.vert", "SSAOBlur.frag"}, {"colorTexture", "depthTexture", "ssaoTexture"},
                                    [this](Program& shader) {
                                        SetSizeUniforms(shader);
                                        blurPlanes.Find(shader);
                                        blurDepth = shader.Location("blurDepth");
                                    });
        }
        if (!noise.Live()) {
            // Directions to turn the kernel by, tiled over the image.
            std::vector<unsigned char> bytes(kNoiseSize * kNoiseSize * 3);
            for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(std::rand() % 255);
            noise.Create(kNoiseSize, kNoiseSize, GL_NEAREST, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
        }
    }

    void Render() override
    {
        outputs[0].texture = nullptr;
        if (!Live(fbo) || !Live(fbo2) || !Live(program) || !Live(programBlur) || !noise.Live() || !InputsReady())
            return;
        BeginPass(*fbo, *program);
        SetTableUniforms();
        planes.Set();
        DrawWith(noise);
        EndPass(*fbo);

        BeginPass(*fbo2, *programBlur);
        blurPlanes.Set();
        glUniform1f(blurDepth, Value("blurDepth")[0]);
        DrawWith(fbo->color);
        EndPass(*fbo2);
        outputs[0].texture = &fbo2->color;
    }

protected:
    FBO* DeployedFBO() override { return fbo2; }

    void InitUniforms() override
    {
        program->SetUniform1i("noiseTexture", 2);
        SetSizeUniforms(*program);
        planes.Find(*program);
    }

private:
    // The quad with the inputs on their units and third on unit 2.
    void DrawWith(GLTexture& third)
    {
        BindInputs();
        third.Bind(GL_TEXTURE2);
        DrawQuad();
        third.UnBind();
        UnbindInputs();
    }

    FBO* fbo2 = nullptr;
    Program* programBlur = nullptr;
    GLTexture noise;
    Planes planes;
    Planes blurPlanes;
    int blurDepth = -1;
};

}  // namespace

const LayerDecl kLayerSSAO{"SSAO",
                           "depth",
                           {"color", "depth"},
                           {"out"},
                           {P::FloatRange("kernelSize", 0.01f, 0, 0.1f), P::FloatRange("scale", 20, 0, 100),
                            P::FloatRange("deltaSize", 20000, 0, 100000), P::FloatRange("blurDepth", 0, 0, 1).ByHand()},
                           nullptr,
                           LayerNew<SSAO>,
                           {"colorTexture", "depthTexture"},
                           nullptr,
                           false,
                           {"fs.vert", "SSAO.frag"}};
