// Screen: a sink of the graph. Draws its input into the framebuffer that is
// current, placed on a 1920 x 1080 virtual screen (y downwards).
#include <GL/glew.h>

#include "layers/layers.h"

using P = LayerParameter;

namespace {

// Draws its input as a textured quad and publishes no outputs, so nothing downstream reads from
// it.
class Screen : public Layer {
public:
    using Layer::Layer;

    void Init() override {}

    void Render() override
    {
        GLTexture* texture = inputs[0].texture;
        // Without an input texture nothing is drawn and the matrices are left untouched.
        if (!texture) return;
        const float* position = Value("position");
        const float* size = Value("size");
        const float scale = Value("scale")[0];
        const LayerMatrices kept = LayerPushMatrices();
        glMatrixMode(GL_PROJECTION);
        // Top is 0 and bottom 1080, so y grows downwards in virtual-screen pixels.
        glOrtho(0, 1920, 1080, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        // Translating to the position, rotating, then translating back turns the quad about its
        // own centre by angle degrees.
        glTranslatef(position[0], position[1], 0);
        glRotatef(Value("angle")[0], 0, 0, 1);
        glTranslatef(-position[0], -position[1], 0);

        // Size holds half extents: the defaults 960 x 540 at (960, 540) with scale 1 cover all of
        // 0..1920 x 0..1080.
        const float hx = size[0] * scale, hy = size[1] * scale;
        // Texture coordinate (0,0) lands on the corner with the larger y, the bottom on screen, so
        // the image is not shown upside down.
        const float corners[4][2] = {{position[0] - hx, position[1] + hy},
                                     {position[0] + hx, position[1] + hy},
                                     {position[0] + hx, position[1] - hy},
                                     {position[0] - hx, position[1] - hy}};
        texture->Bind(GL_TEXTURE0);
        glColor4fv(Value("color"));
        const float texcoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; i++) {
            glTexCoord2fv(texcoords[i]);
            glVertex2fv(corners[i]);
        }
        glEnd();
        texture->UnBind();
        glDisable(GL_TEXTURE_2D);

        // The outline is drawn after texturing is switched off, so the dashed lines are not
        // textured.
        if (Value("debug")[0] > 0.5f) LayerDashedLines(GL_LINE_LOOP, corners, 4);
        // Resets the colour to white so that later drawing is not tinted by this layer's colour.
        glColor4f(1, 1, 1, 1);
        LayerPopMatrices(kept);
    }
};

}  // namespace

const LayerDecl kLayerScreen{"Screen",
                             "output",
                             {"in"},
                             {},
                             {P::Color4("color", 1, 1, 1, 1), P::Float2("position", 960, 540),
                              P::Float2("size", 960, 540), P::Float("scale", 1), P::Float("angle", 0),
                              P::Bool("debug")},
                             nullptr,
                             LayerNew<Screen>};
