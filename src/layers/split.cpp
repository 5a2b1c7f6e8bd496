// Split: a sink of the graph. Its two inputs side by side in the framebuffer
// that is current, divided at perc.x; either side may show depth.
#include <GL/glew.h>

#include "cameras/cameras.h"
#include "layers/layers.h"

using P = LayerParameter;

namespace {

// Draws straight into the current framebuffer with its own two programs and publishes no outputs.
class Split : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

    // Two programs, no framebuffer.
    void Init() override
    {
        Revive();
        // Each program is made only when missing, so calling Init again keeps the programs it
        // already has.
        if (!copy) copy = CreateProgram(layer_glsl::split_copy);
        if (!depth) depth = CreateProgram(layer_glsl::split_depth);
    }

    // Either half shows without the other.
    bool NeedsInput(size_t /*slot*/) const override { return false; }

    void Render() override
    {
        // Both programs must be live, because either half may ask for the depth view.
        if (!Live(copy) || !Live(depth)) return;
        // Clearing first leaves a half with no input blank rather than showing the previous frame.
        glClear(GL_COLOR_BUFFER_BIT);
        // Maps perc from 0..1 to clip space -1..1: perc 0.25 gives x = -0.5, so the left half
        // spans a quarter of the width.
        const float x = 2 * Value("perc")[0] - 1;
        Half(inputs[0].texture, Value("leftDepth")[0] > 0.5f, -1, x);
        Half(inputs[1].texture, Value("rightDepth")[0] > 0.5f, x, 1);

        const LayerMatrices kept = LayerPushMatrices();
        // A vertical line at the split, from top to bottom, drawn in clip coordinates between the
        // pushed and popped matrices.
        const float divider[2][2] = {{x, 1}, {x, -1}};
        LayerDashedLines(GL_LINES, divider, 2);
        LayerPopMatrices(kept);
    }

private:
    void Half(GLTexture* texture, bool showDepth, float left, float right)
    {
        if (!texture) return;
        // The depth program is given the camera's near and far planes, which the copy program does
        // not use.
        Program* shader = showDepth ? depth : copy;
        glUseProgram(shader->program);
        if (showDepth) {
            shader->SetUniform1f("zNear", gCameraZNear);
            shader->SetUniform1f("zFar", gCameraZFar);
        }
        texture->Bind(GL_TEXTURE0);
        glBegin(GL_QUADS);
        glVertex2f(left, 1);
        glVertex2f(right, 1);
        glVertex2f(right, -1);
        glVertex2f(left, -1);
        glEnd();
        // Resets the program and texture state so that the divider and later drawing start from
        // defaults.
        glUseProgram(0);
        texture->UnBind();
        glDisable(GL_TEXTURE_2D);
    }

    Program* copy = nullptr;
    Program* depth = nullptr;
};

}  // namespace

const LayerDecl kLayerSplit{"Split",
                            "output",
                            {"left", "right"},
                            {},
                            {P::Screen("perc", 0.5f, 0.5f), P::Bool("leftDepth"), P::Bool("rightDepth")},
                            nullptr,
                            LayerNew<Split>,
                            {"texture"}};
