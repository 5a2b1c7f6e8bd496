// Textures, the texture cache, the full-viewport draw and the small font
// (needs a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SOIL/SOIL.h>
#include <cstdint>
#include <string>
#include <vector>

#include <engine.h>
#include "fbo/fbo.h"
#include "gl_fixture.h"
#include "test_support.h"
#include "texture/smallfont.h"
#include "texture/texture.h"

namespace {

class TextureTest : public GLTest {};

// A 6 x 5 image where every pixel differs; y counts from the top row.
void ImageColor(int x, int y, unsigned char rgb[3])
{
    rgb[0] = static_cast<unsigned char>(40 * x + 10);
    rgb[1] = static_cast<unsigned char>(50 * y + 5);
    rgb[2] = static_cast<unsigned char>(250 - 30 * x - 20 * y);
}

void Put16(std::string& s, uint16_t v)
{
    s += char(v & 0xff);
    s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, uint16_t(v & 0xffff));
    Put16(s, uint16_t(v >> 16));
}

// An uncompressed 24-bit BMP: rows bottom-up, BGR, each padded to 4 bytes.
std::string MakeBMP(int width, int height)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string pixels;
    for (int row = height - 1; row >= 0; row--) {
        for (int x = 0; x < width; x++) {
            unsigned char rgb[3];
            ImageColor(x, row, rgb);
            pixels += char(rgb[2]);
            pixels += char(rgb[1]);
            pixels += char(rgb[0]);
        }
        pixels.append(size_t(stride - width * 3), '\0');
    }
    std::string bmp = "BM";
    Put32(bmp, uint32_t(54 + pixels.size()));
    Put32(bmp, 0);
    Put32(bmp, 54);
    Put32(bmp, 40);
    Put32(bmp, uint32_t(width));
    Put32(bmp, uint32_t(height));
    Put16(bmp, 1);
    Put16(bmp, 24);
    Put32(bmp, 0);
    Put32(bmp, uint32_t(pixels.size()));
    Put32(bmp, 2835);
    Put32(bmp, 2835);
    Put32(bmp, 0);
    Put32(bmp, 0);
    return bmp + pixels;
}

GLint TextureParameter(GLuint texture, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading and the cache
// ---------------------------------------------------------------------------

TEST_F(TextureTest, OddWidthImageLoadsFlippedWithEveryPixelRight)
{
    TempDir dir(true);
    dir.Write("t.bmp", MakeBMP(6, 5));
    LogCapture log;
    GLTexture texture;
    ASSERT_TRUE(texture.Load("t.bmp", false));
    EXPECT_EQ(texture.name, "t.bmp");
    EXPECT_EQ(texture.width, 6);
    EXPECT_EQ(texture.height, 5);
    EXPECT_TRUE(log.Contains("load t.bmp:" + std::to_string(texture.id) + " 6x5"));

    std::vector<unsigned char> pixels(6 * 5 * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int wrong = 0;
    for (int row = 0; row < 5; row++) {  // GL row 0 is the image's bottom row
        for (int x = 0; x < 6; x++) {
            unsigned char rgb[3];
            ImageColor(x, 4 - row, rgb);
            const unsigned char* got = &pixels[size_t(row * 6 + x) * 3];
            wrong += got[0] != rgb[0] || got[1] != rgb[1] || got[2] != rgb[2];
        }
    }
    EXPECT_EQ(wrong, 0);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the caller's unpack alignment is restored";
}

// The decoder is asked only for images whose header claims no more pixels
// than the budget: a small file claiming a huge image is refused with a line
// before anything is allocated for it. No GL is needed for this step.
TEST(TextureDecode, ClaimsOverThePixelBudgetAreRefused)
{
    auto claiming = [](uint32_t width, uint32_t height) {
        std::string bmp = MakeBMP(6, 5);
        std::string size;
        Put32(size, width);
        Put32(size, height);
        return bmp.replace(18, 8, size);
    };
    const struct {
        const char* what;
        std::string bytes;
        int width;  // 0: not decoded
        const char* line;
    } cases[] = {
        {"a real image", MakeBMP(6, 5), 6, nullptr},
        {"a claim of 100000 x 100000", claiming(100000, 100000), 0,
         "big.bmp: 100000x100000 is more than an image may hold (67108864 pixels)"},
        {"one row over 8192 x 8192", claiming(8192, 8193), 0,
         "big.bmp: 8192x8193 is more than an image may hold (67108864 pixels)"},
        {"not an image", "0123456789", 0, nullptr},
        // The decoder takes this header for an image of no pixels and hands
        // back a buffer for it.
        {"a header with no size", "P5", 0, "big.bmp: a 0x0 image with 1 channel(s) is not an image"},
    };
    TempDir dir(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("big.bmp", c.bytes);
        LogCapture log;
        int width = -1, height = -1, channels = -1;
        unsigned char* pixels = TextureDecodeFile("big.bmp", width, height, channels);
        EXPECT_EQ(pixels != nullptr, c.width != 0);
        if (pixels) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, 5);
            EXPECT_EQ(channels, 3);
            SOIL_free_image_data(pixels);
        }
        EXPECT_EQ(log.Errors(), c.line ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line));
        }
    }
}

TEST_F(TextureTest, CacheHoldsOneRecordPerNameAndNoFailures)
{
    TempDir dir(true);
    dir.Write("t.bmp", MakeBMP(6, 5));
    dir.Write("garbage.png", "0123456789");
    const size_t before = TextureCache().size();

    LogCapture log;
    GLTexture* first = enTextureLoad("t.bmp");
    GLTexture* second = enTextureLoad("t.bmp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(enTextureID(first), 0u);
    int reads = 0;
    for (const std::string& line : log.Lines()) reads += line.find("load from os: t.bmp") != std::string::npos;
    EXPECT_EQ(reads, 1);

    for (const char* name : {"missing.png", "garbage.png", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(enTextureLoad(name), nullptr) << (name ? name : "null");
    EXPECT_EQ(TextureCache().size(), before + 1);
    EXPECT_EQ(enTextureID(nullptr), 0u);

    GLTexture* a = enTextureCreate(4, 4, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    GLTexture* b = enTextureCreate(4, 4, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->name, std::to_string(a->id));
    EXPECT_EQ(TextureCache()[a->name], a);
    EXPECT_EQ(TextureCache()[b->name], b);
}

// ---------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------

TEST_F(TextureTest, SettersChangeOnlyRealTextures)
{
    GLTexture* texture = enTextureCreate(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    ASSERT_TRUE(GLEW_EXT_texture_filter_anisotropic);
    GLfloat maximum = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);

    const struct {
        int level;
        GLfloat expected;
    } anisotropy[] = {{32, maximum}, {4, 4.0f}, {0, 1.0f}, {-3, 1.0f}};
    for (const auto& c : anisotropy) {
        enTextureSetAnsio(texture, c.level);
        GLfloat value = 0;
        glBindTexture(GL_TEXTURE_2D, texture->id);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(value, c.expected) << c.level;
    }

    enTextureSetNearest(texture);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    enTextureSetShadow(texture);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_R_TO_TEXTURE);

    // A null texture, or one without a GL name, must not change whatever the
    // caller has bound.
    GLTexture empty;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    for (GLTexture* nothing : {static_cast<GLTexture*>(nullptr), &empty}) {
        enTextureSetNearest(nothing);
        enTextureSetShadow(nothing);
        enTextureSetAnsio(nothing, 8);
        enTextureSetClampToEdge(nothing);
        enTextureGenerateMipmap(nothing);
        enTextureCopyFromFramebuffer(nothing);
        enTextureBind(nothing, GL_TEXTURE3);
        enTextureUnBind(nothing);
    }
    GLint bound = 0, active = 0, filter = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(GLuint(bound), texture->id);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(filter, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, CopyFromFramebufferTakesTheReadBufferWithoutAlpha)
{
    FBO source;
    ASSERT_TRUE(source.Create(8, 4, false, 0, false));
    source.Bind();
    glClearColor(1.0f, 0.0f, 1.0f, 0.2f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLTexture* copy = enTextureCreate(8, 4, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    enTextureCopyFromFramebuffer(copy);
    source.UnBind();

    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, copy->id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    std::vector<unsigned char> pixels = ReadTextureRGBA(copy->id, 8, 4);
    EXPECT_EQ(format, GL_RGB);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<unsigned char>(pixels.begin() + long(i), pixels.begin() + long(i) + 4),
                  (std::vector<unsigned char>{255, 0, 255, 255}));
}

TEST_F(TextureTest, DrawCoversTheViewportBottomRowFirst)
{
    const unsigned char texels[16] = {255, 0, 0,   255, 0,   255, 0,   255,   // bottom row: red, green
                                      0,   0, 255, 255, 255, 255, 255, 255};  // top row: blue, white
    GLTexture texture;
    texture.Create(2, 2, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    FBO target;
    ASSERT_TRUE(target.Create(2, 2, false, 0, false));
    target.Bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    BoxCapture boxes;
    texture.Draw();
    std::vector<unsigned char> pixels = ReadFramebufferRGBA(0, 0, 2, 2);
    target.UnBind();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(pixels, std::vector<unsigned char>(texels, texels + 16));
}

// ---------------------------------------------------------------------------
// Small font
// ---------------------------------------------------------------------------

TEST(SmallFontGlyphs, QuadsSitOnTheGridWithTheirGlyph)
{
    const struct {
        char c;
        int i;
        float x, y;
        bool absolute;
        float left, top, s0, t0;
    } cases[] = {
        {'A', 0, 1, 1, false, -1.0f, 0.98f, 0.0625f, 0.1875f},  // glyph 33: column 1, row 2
        {'\n', 0, 1, 1, false, -1.0f, 0.98f, 0.0f, 0.0f},
        {char(200), 0, 1, 1, false, -1.0f, 0.98f, 0.0f, 0.0f},
        {'~', 2, 3, 4, false, -0.96f, 0.92f, 0.875f, 0.46875f},  // glyph 94: column 14, row 5
        {' ', 0, 0.5f, 0.5f, true, 0.49f, 0.5f, 0.0f, 0.0f},
        {'!', 3, -0.5f, 0.25f, true, -0.48f, 0.25f, 0.0625f, 0.0f},
    };
    for (const auto& c : cases) {
        float p[8], t[8];
        SmallFontGlyphQuad(c.c, c.i, c.x, c.y, c.absolute, p, t);
        const float positions[8] = {c.left,         c.top,         c.left + 0.01f, c.top,
                                    c.left + 0.01f, c.top - 0.02f, c.left,         c.top - 0.02f};
        const float texcoords[8] = {c.s0, c.t0,           c.s0 + 0.0625f, c.t0, c.s0 + 0.0625f, c.t0 + 0.09375f,
                                    c.s0, c.t0 + 0.09375f};
        for (int k = 0; k < 8; k++) {
            EXPECT_NEAR(p[k], positions[k], 1e-6f) << int(c.c) << " corner value " << k;
            EXPECT_NEAR(t[k], texcoords[k], 1e-6f) << int(c.c) << " corner value " << k;
        }
    }
}

namespace {

bool GlyphBit(unsigned char c, int x, int y)
{
    int glyph = (c >= 32 && c < 128) ? c - 32 : 0;
    int bx = glyph % 16 * 4 + x, by = glyph / 16 * 6 + y;
    return kSmallFontBitmap[by * 8 + bx / 8] & (1 << (bx % 8));
}

}  // namespace

TEST_F(TextureTest, SmallFontTextureExpandsTheBitmap)
{
    enSmallFontBind(64, 64);
    enSmallFontUnBind();
    ASSERT_NE(SmallFontTexture(), 0u);
    std::vector<unsigned char> image = ReadTextureRGBA(SmallFontTexture(), 64, 64);
    int set = 0;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            bool bit = y < 36 && (kSmallFontBitmap[y * 8 + x / 8] & (1 << (x % 8)));
            set += bit;
            for (int k = 0; k < 4; k++) ASSERT_EQ(image[size_t(y * 64 + x) * 4 + k], bit ? 255 : 0) << x << "," << y;
        }
    }
    EXPECT_GT(set, 96 * 3);  // a real font, not an empty bitmap
}

TEST_F(TextureTest, SmallFontDrawsEachGlyphInItsCell)
{
    // At 800 x 600 one 0.01 x 0.02 cell is exactly 4 x 6 pixels.
    const struct {
        const char* text;
        float x, y;
        bool absolute;
        int left, top;  // pixels of the first glyph's cell, top counted from the top
    } cases[] = {
        {"Hi!", 3, 2, false, 8, 12},
        {"g#", 0.5f, 0.5f, true, 596, 150},
    };
    FBO target;
    ASSERT_TRUE(target.Create(800, 600, false, 0, false));
    for (const auto& c : cases) {
        target.Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE2);  // the font must not depend on the caller's unit
        enSmallFontBind(800, 600);
        enSmallFontPrint(c.text, c.x, c.y, c.absolute);
        enSmallFontUnBind();
        glActiveTexture(GL_TEXTURE0);
        int n = int(std::string(c.text).size());
        // One blank cell on each side as well.
        int width = (n + 2) * 4;
        std::vector<unsigned char> pixels = ReadFramebufferRGBA(c.left - 4, 600 - c.top - 6, width, 6);
        target.UnBind();

        int lit = 0;
        for (int row = 0; row < 6; row++) {
            for (int x = 0; x < width; x++) {
                int cell = x / 4 - 1;
                bool expected = cell >= 0 && cell < n && GlyphBit(static_cast<unsigned char>(c.text[cell]), x % 4, row);
                // Rows come back bottom first: glyph row 0 is the top one.
                unsigned char red = pixels[size_t((5 - row) * width + x) * 4];
                EXPECT_EQ(red, expected ? 255 : 0) << c.text << " pixel " << x << "," << row;
                lit += expected;
            }
        }
        EXPECT_GT(lit, 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
