// One layer run over small inputs, for table-driven layer tests.
#pragma once

#include <map>
#include <memory>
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
    // Inputs, by pin name, given as a render target's depth texture instead:
    // one depth all over, or width x height depths, rows from the bottom up.
    std::map<std::string, std::vector<float>> depths = {};
};

// A depth texture as a render target's (32-bit depth, sampled as intensity):
// one depth all over, or width x height depths, rows from the bottom up.
// Empty (no GL name) when the count is neither.
std::unique_ptr<GLTexture> MakeDepthTexture(const std::vector<float>& depths, int width, int height);

// Output 0's RGBA bytes (rows from the bottom up) after a new layer ran
// Init and then Render `frames` times at the engine size width x height;
// empty when it published no texture. The layer is made from the engine's
// table, or from decl. Needs the GL context (GLTest).
std::vector<unsigned char> RunLayer(const std::string& type, const LayerRun& run);
std::vector<unsigned char> RunLayer(const LayerDecl& decl, const LayerRun& run);

// The run as a test expects to see it, for the message of a failed check:
// "r,g,b,a r,g,b,a ...".
std::string PixelsText(const std::vector<unsigned char>& pixels);

// The RGBA bytes of pixel (x, y) of an image width pixels wide.
std::vector<unsigned char> PixelAt(const std::vector<unsigned char>& pixels, int width, int x, int y);
// Every byte of got within tolerance of want's; the failure shows both.
::testing::AssertionResult PixelsNear(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want,
                                      int tolerance = 2);
// A size x size image in four quadrants: bottom-left red, bottom-right green,
// top-left blue, top-right white.
std::vector<unsigned char> Quadrants(int size);
