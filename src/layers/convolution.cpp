// The 3x3 convolutions: one layer class over "convolution.glsl", the kernel
// chosen by the type.

#include <cstring>

#include <GL/glew.h>

#include "layers/layers.h"

using P = LayerParameter;

namespace {

// A kernel is found by the layer type it serves: the constructor compares this string with the
// declaration's type.
struct Kernel {
    const char* type;
    // Weight i goes with the i-th (x, y) pair of kOffsets.
    float weights[9];  // offsets (-1, -1), (0, -1), (1, -1), (-1, 0), ... (1, 1)
};

constexpr float kNinth = 1.0f / 9, kSixteenth = 1.0f / 16;
// Each blur sums to 1 (nine ninths; 1+2+1+2+4+2+1+2+1 = 16 sixteenths), so brightness is kept.
// Sharpen and Embos also sum to 1; Edge sums to 0.
const Kernel kKernels[] = {
    {"BoxBlur3x3", {kNinth, kNinth, kNinth, kNinth, kNinth, kNinth, kNinth, kNinth, kNinth}},
    {"Edge", {-1, -1, -1, -1, 8, -1, -1, -1, -1}},
    {"Embos", {-2, -1, 0, -1, 1, 1, 0, 1, 2}},
    {"GaussBlur3x3",
     {kSixteenth, 2 * kSixteenth, kSixteenth, 2 * kSixteenth, 4 * kSixteenth, 2 * kSixteenth, kSixteenth,
      2 * kSixteenth, kSixteenth}},
    {"Sharpen", {0, -1, 0, -1, 5, -1, 0, -1, 0}},
};

// Nine (x, y) pairs in the same order as a kernel's weights, sent as nine vec2 values.
const float kOffsets[18] = {-1, -1, 0, -1, 1, -1, -1, 0, 0, 0, 1, 0, -1, 1, 0, 1, 1, 1};

class Convolution : public EffectLayer {
public:
    explicit Convolution(const LayerDecl& decl) : EffectLayer(decl)
    {
        // A type with no entry here leaves kernel null, and then no kernel uniform is set.
        for (const Kernel& k : kKernels)
            if (strcmp(k.type, decl.type) == 0) kernel = k.weights;
    }

protected:
    // Set once: the size and the kernel stay those of the program's build.
    void InitUniforms() override
    {
        SetSizeUniforms(*program);
        program->SetUniform2fv("offset", kOffsets, 9);
        int location = program->Location("kernel");
        // Skipped when the shader has no "kernel" uniform (location -1) or the type matched no
        // kernel.
        if (kernel && location != -1) glUniform1fv(location, 9, kernel);
    }

private:
    const float* kernel = nullptr;
};

// Every convolution type shares these parameters and convolution.glsl; only the type string
// differs.
LayerDecl Declare(const char* type)
{
    return {type,
            "convolution",
            {"in"},
            {"out"},
            {P::FloatRange("sum", 1, -10, 10), P::FloatRange("radius", 1, 0, 32), P::FloatRange("interpolate", 1, 0, 1),
             P::FloatRange("add", 0, 0, 1)},
            nullptr,
            LayerNew<Convolution>,
            {},
            nullptr,
            false,
            {"convolution.glsl"}};
}

}  // namespace

// Each name must match a type in kKernels exactly, or its layer draws without a kernel.
const LayerDecl kLayerBoxBlur3x3 = Declare("BoxBlur3x3");
const LayerDecl kLayerEdge = Declare("Edge");
const LayerDecl kLayerEmbos = Declare("Embos");
const LayerDecl kLayerGaussBlur3x3 = Declare("GaussBlur3x3");
const LayerDecl kLayerSharpen = Declare("Sharpen");
