// The small bitmap font.
//
//   Bitmap       the 96 glyphs
//   Glyphs       the quad of one character
//   Exports      enSmallFont*

#include "texture/smallfont.h"

#include <GL/glew.h>
#include <cstring>
#include <vector>

#include <engine.h>
#include "program/program.h"
#include "texture/texture.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Bitmap
// ---------------------------------------------------------------------------

// Three pixels wide and five high inside each 4 x 6 cell, so neighbouring
// glyphs keep a blank column and row between them; descenders use the sixth row.
// The table is laid out as the glyphs are drawn.
// clang-format off
const unsigned char kSmallFontBitmap[kSmallFontBitmapSize] = {
    0x20, 0x55, 0x16, 0x22, 0x14, 0x00, 0x00, 0x40,
    0x20, 0x75, 0x43, 0x25, 0x22, 0x25, 0x00, 0x40,
    0x20, 0x50, 0x22, 0x02, 0x22, 0x72, 0x70, 0x20,
    0x00, 0x70, 0x16, 0x05, 0x22, 0x25, 0x02, 0x10,
    0x20, 0x50, 0x43, 0x06, 0x14, 0x00, 0x01, 0x12,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x27, 0x33, 0x75, 0x76, 0x77, 0x00, 0x04, 0x31,
    0x35, 0x44, 0x15, 0x41, 0x55, 0x22, 0x72, 0x42,
    0x25, 0x22, 0x37, 0x27, 0x77, 0x00, 0x01, 0x24,
    0x25, 0x41, 0x44, 0x25, 0x45, 0x22, 0x72, 0x02,
    0x77, 0x37, 0x34, 0x27, 0x37, 0x10, 0x04, 0x21,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x27, 0x63, 0x73, 0x67, 0x75, 0x54, 0x51, 0x23,
    0x55, 0x15, 0x15, 0x11, 0x25, 0x54, 0x71, 0x55,
    0x75, 0x13, 0x75, 0x57, 0x27, 0x34, 0x71, 0x55,
    0x51, 0x15, 0x15, 0x51, 0x25, 0x55, 0x51, 0x55,
    0x56, 0x63, 0x73, 0x61, 0x75, 0x52, 0x57, 0x25,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x23, 0x63, 0x57, 0x55, 0x55, 0x37, 0x61, 0x02,
    0x55, 0x15, 0x52, 0x55, 0x55, 0x14, 0x41, 0x05,
    0x53, 0x23, 0x52, 0x75, 0x22, 0x12, 0x42, 0x00,
    0x31, 0x45, 0x52, 0x75, 0x25, 0x11, 0x44, 0x00,
    0x61, 0x35, 0x72, 0x52, 0x25, 0x37, 0x64, 0x70,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x01, 0x04, 0x04, 0x21, 0x14, 0x03, 0x00,
    0x62, 0x63, 0x26, 0x62, 0x03, 0x50, 0x52, 0x23,
    0x50, 0x15, 0x75, 0x57, 0x25, 0x34, 0x72, 0x55,
    0x50, 0x15, 0x15, 0x62, 0x25, 0x54, 0x52, 0x55,
    0x60, 0x63, 0x66, 0x42, 0x25, 0x55, 0x57, 0x25,
    0x00, 0x00, 0x00, 0x30, 0x00, 0x02, 0x00, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x60, 0x32, 0x00,
    0x63, 0x65, 0x57, 0x55, 0x55, 0x27, 0x22, 0x03,
    0x55, 0x13, 0x52, 0x55, 0x52, 0x36, 0x62, 0x06,
    0x55, 0x41, 0x52, 0x75, 0x62, 0x23, 0x22, 0x00,
    0x63, 0x31, 0x64, 0x72, 0x45, 0x67, 0x32, 0x00,
    0x41, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00,
};
// clang-format on

// ---------------------------------------------------------------------------
// Glyphs
// ---------------------------------------------------------------------------

static const float kCellWidth = 0.01f;  // clip-space size of one character
static const float kCellHeight = 0.02f;
static const float kGlyphS = 0.0625f;   // texture size of one glyph: 4 / 64
static const float kGlyphT = 0.09375f;  // 6 / 64

void SmallFontGlyphQuad(char c, int i, float x, float y, bool absolute, float* positions, float* texcoords)
{
    // Through unsigned char: codes above 127 must not turn negative.
    unsigned char code = static_cast<unsigned char>(c);
    int glyph = (code >= 32 && code < 128) ? code - 32 : 0;
    float s0 = float(glyph % 16) * kGlyphS;
    float t0 = float(glyph / 16) * kGlyphT;

    float left, top;
    if (absolute) {
        left = x + float(i - 1) * kCellWidth;
        top = y;
    } else {
        left = (x - 1.0f + float(i)) * kCellWidth - 1.0f;
        top = 1.0f - y * kCellHeight;
    }
    float right = left + kCellWidth;
    float bottom = top - kCellHeight;

    const float p[8] = {left, top, right, top, right, bottom, left, bottom};
    const float t[8] = {s0, t0, s0 + kGlyphS, t0, s0 + kGlyphS, t0 + kGlyphT, s0, t0 + kGlyphT};
    memcpy(positions, p, sizeof(p));
    memcpy(texcoords, t, sizeof(t));
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

// Made on first use in each GL context. The records are never destroyed: no
// static destructor may make GL calls.
static GLTexture& FontTexture()
{
    static GLTexture* texture = new GLTexture;
    return *texture;
}

static Program& FontProgram()
{
    static Program* program = new Program;
    return *program;
}

GLuint SmallFontTexture()
{
    return FontTexture().Live() ? FontTexture().id : 0;
}

static void SmallFontCreate()
{
    std::vector<unsigned char> image(64 * 64 * 4, 0);
    for (int y = 0; y < 36; y++)
        for (int x = 0; x < 64; x++)
            if (kSmallFontBitmap[y * 8 + x / 8] & (1 << (x % 8))) memset(&image[(y * 64 + x) * 4], 255, 4);

    GLTexture& texture = FontTexture();
    texture.Create(64, 64, GL_NEAREST, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    texture.SetClampToEdge();

    // Without the program the text is drawn by the fixed pipeline.
    Program& program = FontProgram();
    program.vertex = "font.vert";
    program.fragment = "font.frag";
    program.Load();
}

EN_API void enSmallFontBind(int width, int height)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor(__func__)) return;
    if (!FontTexture().Live()) SmallFontCreate();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    // The program samples unit 0, whatever unit the caller left active.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FontTexture().id);
    // The arrays below are client memory, not offsets into a bound buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glUseProgram(FontProgram().program);
}

EN_API void enSmallFontPrint(const char* text, float x, float y, bool absolute)
{
    if (!GLContextThread(__func__)) return;
    if (!text || !*text || !GLContextFor(__func__)) return;
    // Kept between calls so that printing every frame allocates nothing.
    static std::vector<float> positions, texcoords;
    size_t count = strlen(text);
    positions.resize(count * 8);
    texcoords.resize(count * 8);
    for (size_t i = 0; i < count; i++)
        SmallFontGlyphQuad(text[i], int(i), x, y, absolute, &positions[i * 8], &texcoords[i * 8]);
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords.data());
    glDrawArrays(GL_QUADS, 0, GLsizei(count * 4));
}

EN_API void enSmallFontUnBind(void)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor(__func__)) return;
    glUseProgram(0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
}
