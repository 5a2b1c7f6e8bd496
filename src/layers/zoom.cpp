// Zoom: a rectangle of the input stretched over the whole output.
#include <GL/glew.h>

#include "layers/layers.h"

using P = LayerParameter;

namespace {

class Zoom : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // Replaces the plain quad with one whose texture coordinates cover only the chosen rectangle.
    // For example, posx = posy = 0.25 and sizex = sizey = 0.5 spread the middle half of the input
    // over the whole output, a zoom of two.
    void Draw() override
    {
        const float x = Value("posx")[0], y = Value("posy")[0];
        const float w = Value("sizex")[0], h = Value("sizey")[0];
        glBegin(GL_QUADS);
        // The top vertices take the larger v, so the picture keeps its orientation.
        glTexCoord2f(x, y + h);
        glVertex2f(-1, 1);
        glTexCoord2f(x + w, y + h);
        glVertex2f(1, 1);
        glTexCoord2f(x + w, y);
        glVertex2f(1, -1);
        glTexCoord2f(x, y);
        glVertex2f(-1, -1);
        glEnd();
    }
};

}  // namespace

// The defaults 0, 0, 1, 1 show the whole input unchanged.
const LayerDecl kLayerZoom{"Zoom",
                           "transform",
                           {"in"},
                           {"out"},
                           {P::FloatRange("posx", 0, 0, 1).ByHand(), P::FloatRange("posy", 0, 0, 1).ByHand(),
                            P::FloatRange("sizex", 1, 0, 1).ByHand(), P::FloatRange("sizey", 1, 0, 1).ByHand()},
                           layer_glsl::copy,
                           LayerNew<Zoom>,
                           {},
                           layer_glsl::zoom_vertex};
