// The small bitmap font: 96 printable ASCII glyphs of 4 x 6 pixels.
#pragma once

// 36 rows of 64 one-bit pixels, 8 bytes a row, the lowest bit leftmost; 16
// glyphs a row, the glyph of code c at index c - 32.
constexpr int kSmallFontBitmapSize = 288;
extern const unsigned char kSmallFontBitmap[kSmallFontBitmapSize];

// The corners of the quad of character c at index i of a printed text, in the
// order top-left, top-right, bottom-right, bottom-left: eight clip-space
// coordinates and eight texture coordinates.
void SmallFontGlyphQuad(char c, int i, float x, float y, bool absolute, float* positions, float* texcoords);

// The font texture (0 before the first enSmallFontBind).
unsigned int SmallFontTexture();
