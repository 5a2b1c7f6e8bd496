// One layer run over small inputs, for table-driven layer tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "layers/layer.h"

struct LayerRun {
    // Input i: 4 bytes for one RGBA colour all over, or width x height x 4
    // bytes, rows from the bottom up.
    std::vector<std::vector<unsigned char>> inputs = {};
    // Values set on the layer's declared parameters before it renders.
    std::map<std::string, std::vector<float>> parameters = {};
    int width = 4;
    int height = 4;
    int frames = 1;
};

// Output 0's RGBA bytes (rows from the bottom up) after a new layer ran
// Init and then Render `frames` times at the engine size width x height;
// empty when it published no texture. The layer is made from the engine's
// table, or from decl. Needs the GL context (GLTest).
std::vector<unsigned char> RunLayer(const std::string& type, const LayerRun& run);
std::vector<unsigned char> RunLayer(const LayerDecl& decl, const LayerRun& run);

// The run as a test expects to see it, for the message of a failed check:
// "r,g,b,a r,g,b,a ...".
std::string PixelsText(const std::vector<unsigned char>& pixels);
