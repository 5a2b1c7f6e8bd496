// Textures, the texture cache, the full-viewport draw and the small font
// (needs a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SOIL/SOIL.h>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <engine.h>
#include "fbo/fbo.h"
#include "gl_fixture.h"
#include "log/strings.h"
#include "test_support.h"
#include "texture/smallfont.h"
#include "texture/texture.h"
#include "window/glcontext.h"

namespace {

// A fixture with nothing added to GLTest: its tests run against a live GL context, unlike the
// plain TEST cases below, which need none.
class TextureTest : public GLTest {};

// A 6 x 5 image where every pixel differs; y counts from the top row.
void ImageColor(int x, int y, unsigned char rgb[3])
{
    // Each channel stays within a byte for the 6 x 5 image, so no value wraps: pixel (5, 4) gives
    // red 210, green 205 and blue 250 - 150 - 80 = 20, and (0, 0) gives 10, 5, 250.
    rgb[0] = static_cast<unsigned char>(40 * x + 10);
    rgb[1] = static_cast<unsigned char>(50 * y + 5);
    rgb[2] = static_cast<unsigned char>(250 - 30 * x - 20 * y);
}

void Put16(std::string& s, uint16_t v)
{
    // Little-endian, low byte first, the byte order the BMP header is read in.
    s += char(v & 0xff);
    s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v)
{
    // Low half first, so a 32-bit field is four bytes lowest first: 154 becomes 154, 0, 0, 0.
    Put16(s, uint16_t(v & 0xffff));
    Put16(s, uint16_t(v >> 16));
}

// An uncompressed 24-bit BMP: rows bottom-up, BGR, each padded to 4 bytes.
std::string MakeBMP(int width, int height)
{
    // Each row's bytes are rounded up to a multiple of 4: a 6-pixel row is 18 bytes, and (18 + 3)
    // / 4 * 4 = 20, so each row carries 2 bytes of padding.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string pixels;
    // The file's first row is the image's bottom one, so row height - 1 (row 4 of a 6 x 5 image)
    // is written first.
    for (int row = height - 1; row >= 0; row--) {
        for (int x = 0; x < width; x++) {
            unsigned char rgb[3];
            ImageColor(x, row, rgb);
            // BMP stores a pixel blue first, so the RGB from ImageColor goes in reversed.
            pixels += char(rgb[2]);
            pixels += char(rgb[1]);
            pixels += char(rgb[0]);
        }
        // Zero bytes up to the stride; for width 6 that is 20 - 18 = 2 per row, 100 pixel bytes in
        // all for 5 rows.
        pixels.append(size_t(stride - width * 3), '\0');
    }
    std::string bmp = "BM";
    // The whole file's size: the 54-byte header plus the pixels, 154 bytes for 6 x 5.
    Put32(bmp, uint32_t(54 + pixels.size()));
    // The two reserved 16-bit fields, both zero.
    Put32(bmp, 0);
    // Where the pixels start: after the 14-byte file header and the 40-byte info header.
    Put32(bmp, 54);
    // The info header's own size, 40, then the width and height; a positive height is what makes
    // the rows bottom-up.
    Put32(bmp, 40);
    Put32(bmp, uint32_t(width));
    Put32(bmp, uint32_t(height));
    // One plane and 24 bits per pixel.
    Put16(bmp, 1);
    Put16(bmp, 24);
    // No compression, then the pixel bytes' size including padding.
    Put32(bmp, 0);
    Put32(bmp, uint32_t(pixels.size()));
    // The horizontal and vertical resolution fields in pixels per metre, then two colour-table
    // counts of zero.
    Put32(bmp, 2835);
    Put32(bmp, 2835);
    Put32(bmp, 0);
    Put32(bmp, 0);
    return bmp + pixels;
}

// Reads one parameter of a 2D texture; leaves nothing bound to GL_TEXTURE_2D on the active unit
// afterwards, whatever was bound before.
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
    // Load here is called on a texture outside the cache; the log line checked below names the
    // file, its GL id and its size.
    GLTexture texture;
    ASSERT_TRUE(texture.Load("t.bmp", false));
    EXPECT_EQ(texture.name, "t.bmp");
    EXPECT_EQ(texture.width, 6);
    EXPECT_EQ(texture.height, 5);
    EXPECT_TRUE(log.Contains("load t.bmp:" + std::to_string(texture.id) + " 6x5"));

    std::vector<unsigned char> pixels(6 * 5 * 3, 0);
    // A pack alignment of 1 makes each 18-byte row arrive tight, so a pixel sits at (row * 6 + x)
    // * 3; the default 4 is put back after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int wrong = 0;
    for (int row = 0; row < 5; row++) {  // GL row 0 is the image's bottom row
        for (int x = 0; x < 6; x++) {
            unsigned char rgb[3];
            // GL row 0 holds the image's bottom row and ImageColor counts from the top, so GL row
            // r is image row 4 - r.
            ImageColor(x, 4 - row, rgb);
            const unsigned char* got = &pixels[size_t(row * 6 + x) * 3];
            // Counts wrong pixels rather than asserting each, so one failure reports the total.
            wrong += got[0] != rgb[0] || got[1] != rgb[1] || got[2] != rgb[2];
        }
    }
    EXPECT_EQ(wrong, 0);
    GLint alignment = 0;
    // Load must restore the unpack alignment it changes for the padded BMP rows; 4 is GL's
    // default.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the caller's unpack alignment is restored";
}

// The decoder is asked only for images whose header claims no more pixels
// than the budget: a small file claiming a huge image is refused with a line
// before anything is allocated for it. No GL is needed for this step.
TEST(TextureDecode, ClaimsOverThePixelBudgetAreRefused)
{
    // Copies a real 6 x 5 BMP and writes a new width and height over the 8 bytes at offset 18,
    // where the info header keeps them (after the 14-byte file header and the 4-byte size field).
    auto claiming = [](uint32_t width, uint32_t height) {
        std::string bmp = MakeBMP(6, 5);
        std::string size;
        Put32(size, width);
        Put32(size, height);
        return bmp.replace(18, 8, size);
    };
    // width is what the decoder should report; line is the one error line expected, or none.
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
        // The same file name each time, overwritten case by case.
        dir.Write("big.bmp", c.bytes);
        LogCapture log;
        int width = -1, height = -1, channels = -1;
        // width, height and channels start at -1 so a decoded case shows they were written.
        unsigned char* pixels = TextureDecodeFile("big.bmp", width, height, channels);
        // A buffer comes back exactly for the cases that expect one; only the real image is
        // decoded, so height 5 and 3 channels are checked just for it.
        EXPECT_EQ(pixels != nullptr, c.width != 0);
        if (pixels) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, 5);
            EXPECT_EQ(channels, 3);
            // The decoded pixels belong to the caller and are released through SOIL.
            SOIL_free_image_data(pixels);
        }
        // Refused claims give exactly one error line; "not an image" gives none.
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
    // The cache is shared with other tests, so only its growth is measured.
    const size_t before = TextureCache().size();

    LogCapture log;
    GLTexture* first = enTextureLoad("t.bmp");
    // The second load by the same name must come from the cache: the same record, and just one
    // "load from os" line.
    GLTexture* second = enTextureLoad("t.bmp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(enTextureID(first), 0u);
    int reads = 0;
    for (const std::string& line : log.Lines()) reads += line.find("load from os: t.bmp") != std::string::npos;
    EXPECT_EQ(reads, 1);

    // Each of these must fail without leaving a record, including the empty name and a null
    // pointer.
    for (const char* name : {"missing.png", "garbage.png", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(enTextureLoad(name), nullptr) << (name ? name : "null");
    // Only t.bmp was added: failed loads are not kept.
    EXPECT_EQ(TextureCache().size(), before + 1);
    // enTextureID of a null record is 0 rather than a fault.
    EXPECT_EQ(enTextureID(nullptr), 0u);

    // Created textures also enter the cache, each under its GL id written as a decimal string, so
    // two creations of the same size give two records.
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
    // The anisotropy cases need the extension; its maximum is read from the driver.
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

    // enTextureSetShadow is checked for a linear magnification filter, edge clamping on t and a
    // compare mode of R to texture.
    enTextureSetNearest(texture);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    enTextureSetShadow(texture);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TextureParameter(texture->id, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_R_TO_TEXTURE);

    // A null texture, or one without a GL name, must not change whatever the
    // caller has bound.
    GLTexture empty;
    // The texture is bound on unit 0 with a linear minification filter, so any call below that
    // bound, switched units or set a filter would show in the three reads after the loop.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // A null pointer and a default-constructed record with no GL name go through every setter and
    // binder.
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
    // None of those calls may have made a GL error either.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, CopyFromFramebufferTakesTheReadBufferWithoutAlpha)
{
    FBO source;
    // An 8 x 4 colour-only framebuffer made current, so the copy below reads from it.
    ASSERT_TRUE(source.Create(8, 4, false, 0, false));
    source.Bind();
    // Magenta with alpha 0.2; the copy must drop that alpha.
    glClearColor(1.0f, 0.0f, 1.0f, 0.2f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLTexture* copy = enTextureCreate(8, 4, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // The copy replaces the texture's storage with an RGB one, so GL_RGB is asserted as its
    // internal format.
    enTextureCopyFromFramebuffer(copy);
    source.UnBind();

    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, copy->id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // Read back as RGBA, an RGB texture gives alpha 255, so each pixel must be 255, 0, 255, 255
    // rather than carrying 51.
    std::vector<unsigned char> pixels = ReadTextureRGBA(copy->id, 8, 4);
    EXPECT_EQ(format, GL_RGB);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<unsigned char>(pixels.begin() + long(i), pixels.begin() + long(i) + 4),
                  (std::vector<unsigned char>{255, 0, 255, 255}));
}

TEST_F(TextureTest, DrawCoversTheViewportBottomRowFirst)
{
    // Rows are given bottom first, as GL stores them: red and green at y = 0, blue and white at y
    // = 1.
    const unsigned char texels[16] = {255, 0, 0,   255, 0,   255, 0,   255,   // bottom row: red, green
                                      0,   0, 255, 255, 255, 255, 255, 255};  // top row: blue, white
    GLTexture texture;
    // A stack record, made directly and kept out of the cache.
    texture.Create(2, 2, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    FBO target;
    ASSERT_TRUE(target.Create(2, 2, false, 0, false));
    target.Bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Captures any message box the draw shows; none is expected.
    BoxCapture boxes;
    texture.Draw();
    // A nearest-filtered 2 x 2 texture drawn over a 2 x 2 viewport puts one texel on each pixel,
    // so the bottom-up read must equal the texel array byte for byte.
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
    // A glyph quad's corners, for character c at index i, with x and y in cells or, when absolute,
    // in clip space; left, top, s0 and t0 are its top-left corner and texture corner.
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
    // Each case's worked values: a cell is 0.01 wide and 0.02 high on screen; relative placement
    // gives left = -1 + (x + i - 1) * 0.01 and top = 1 - 0.02 * y ('~' at x 3, i 2, y 4: -0.96,
    // 0.92); absolute gives left = x + (i - 1) * 0.01 and top = y.
    for (const auto& c : cases) {
        float p[8], t[8];
        // p and t each take four x, y pairs: top-left, top-right, bottom-right, bottom-left.
        SmallFontGlyphQuad(c.c, c.i, c.x, c.y, c.absolute, p, t);
        const float positions[8] = {c.left,         c.top,         c.left + 0.01f, c.top,
                                    c.left + 0.01f, c.top - 0.02f, c.left,         c.top - 0.02f};
        // A glyph takes 1/16 of the texture's width and 0.09375 of its height, 4 and 6 texels of a
        // 64-texel side; t grows downward, so the bottom corners get t0 + 0.09375. A newline and
        // code 200 fall back to glyph 0.
        const float texcoords[8] = {c.s0, c.t0,           c.s0 + 0.0625f, c.t0, c.s0 + 0.0625f, c.t0 + 0.09375f,
                                    c.s0, c.t0 + 0.09375f};
        for (int k = 0; k < 8; k++) {
            EXPECT_NEAR(p[k], positions[k], 1e-6f) << int(c.c) << " corner value " << k;
            EXPECT_NEAR(t[k], texcoords[k], 1e-6f) << int(c.c) << " corner value " << k;
        }
    }
}

namespace {

// Whether glyph pixel (x, y) is set in the packed bitmap: codes outside 32..127 use glyph 0;
// glyphs lie 16 to a row, 4 wide and 6 high; each bitmap row is 8 bytes, lowest bit first. 'A' is
// glyph 33, so its pixels start at bitmap column 4, row 12.
bool GlyphBit(unsigned char c, int x, int y)
{
    int glyph = (c >= 32 && c < 128) ? c - 32 : 0;
    int bx = glyph % 16 * 4 + x, by = glyph / 16 * 6 + y;
    return kSmallFontBitmap[by * 8 + bx / 8] & (1 << (bx % 8));
}

}  // namespace

TEST_F(TextureTest, SmallFontTextureExpandsTheBitmap)
{
    // Binding once makes the font texture; it is unbound again before it is read.
    enSmallFontBind(64, 64);
    enSmallFontUnBind();
    ASSERT_NE(SmallFontTexture(), 0u);
    std::vector<unsigned char> image = ReadTextureRGBA(SmallFontTexture(), 64, 64);
    int set = 0;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            // 96 glyphs in rows of 16 fill 6 glyph rows of 6 pixels, so only the top 36 texture
            // rows come from the bitmap and the rest must be empty.
            bool bit = y < 36 && (kSmallFontBitmap[y * 8 + x / 8] & (1 << (x % 8)));
            set += bit;
            // A set bit becomes 255 in all four channels, a clear one 0 in all four.
            for (int k = 0; k < 4; k++) ASSERT_EQ(image[size_t(y * 64 + x) * 4 + k], bit ? 255 : 0) << x << "," << y;
        }
    }
    // More than three lit pixels per glyph on average.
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
        // Unit 0 is restored after the unbind.
        glActiveTexture(GL_TEXTURE2);  // the font must not depend on the caller's unit
        enSmallFontBind(800, 600);
        enSmallFontPrint(c.text, c.x, c.y, c.absolute);
        enSmallFontUnBind();
        glActiveTexture(GL_TEXTURE0);
        int n = int(std::string(c.text).size());
        // One blank cell on each side as well.
        int width = (n + 2) * 4;
        // Reads one cell row high starting one cell left of the text; GL counts y from the bottom,
        // so the band's lowest row is 600 - top - 6, 582 for "Hi!", and it is (3 + 2) * 4 = 20
        // pixels wide.
        std::vector<unsigned char> pixels = ReadFramebufferRGBA(c.left - 4, 600 - c.top - 6, width, 6);
        target.UnBind();

        int lit = 0;
        for (int row = 0; row < 6; row++) {
            for (int x = 0; x < width; x++) {
                // The first 4 columns are the blank cell, hence the -1; cell n is the blank one
                // after the text.
                int cell = x / 4 - 1;
                bool expected = cell >= 0 && cell < n && GlyphBit(static_cast<unsigned char>(c.text[cell]), x % 4, row);
                // Rows come back bottom first: glyph row 0 is the top one.
                unsigned char red = pixels[size_t((5 - row) * width + x) * 4];
                // Only red is checked; a lit pixel must be full red and any other pixel black, the
                // clear colour.
                EXPECT_EQ(red, expected ? 255 : 0) << c.text << " pixel " << x << "," << row;
                lit += expected;
            }
        }
        EXPECT_GT(lit, 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------
// Textures and framebuffers that cannot be made
// ---------------------------------------------------------------------------

namespace {

// A GL error the host left unread before a call, made by a call that changes
// nothing else.
struct HostError {
    // The error the call leaves, and the call that makes it.
    GLenum error;
    void (*make)();
};

const HostError kHostErrors[] = {
    {GL_NO_ERROR, [] {}},
    {GL_INVALID_ENUM, [] { glBindTexture(0x1234, 0); }},
    {GL_INVALID_VALUE, [] { glViewport(0, 0, -1, -1); }},
    {GL_INVALID_OPERATION, [] { glEnd(); }},
    {GL_STACK_UNDERFLOW, [] { glPopMatrix(); }},  // the model-view stack holds one matrix
    {GL_STACK_OVERFLOW,
     [] {
         // The stack already holds one matrix, so the last of the pushes fails with the overflow;
         // popping one fewer than pushed brings it back to one.
         GLint most = 0;
         glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &most);
         for (GLint i = 0; i < most; i++) glPushMatrix();
         for (GLint i = 1; i < most; i++) glPopMatrix();
     }},
    {GL_INVALID_FRAMEBUFFER_OPERATION,
     [] {
         // A framebuffer with no attachments is incomplete, so clearing it fails; it is deleted
         // after, and the default framebuffer bound again.
         GLuint empty = 0;
         glGenFramebuffers(1, &empty);
         glBindFramebuffer(GL_FRAMEBUFFER, empty);
         glClear(GL_COLOR_BUFFER_BIT);
         glBindFramebuffer(GL_FRAMEBUFFER, 0);
         glDeleteFramebuffers(1, &empty);
     }},
};

// What a creator did with one size and format.
struct Made {
    // made says the creator reported success, width and height are read back from GL, lines counts
    // error lines and message boxes, and said holds the first of them.
    bool made = false;
    int width = 0, height = 0;  // of the storage made
    int lines = 0;              // error lines and boxes
    std::string said;           // the first of them
};

struct Size {
    const char* what;
    int width, height;
    // The defaults make an ordinary 8-bit RGBA texture, so size cases give only a name, width and
    // height.
    GLint filter = GL_LINEAR, internalFormat = GL_RGBA8;
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    // 1: made, 0: refused, -1: as the driver's memory allows.
    int made = 0;
    // false limits a case to the two texture creators.
    bool sizeOnly = true;  // a case of size alone: framebuffers and targets too
};

// Level 0's width or height as GL holds it, not as the record says; leaves GL_TEXTURE_2D unbound
// on the active unit.
GLint LevelSize(GLuint texture, GLenum which)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// Runs one creator with one size and format, capturing its log lines and boxes, and reports what
// was made and what was said.
Made Through(const char* creator, const Size& c)
{
    LogCapture log;
    BoxCapture boxes;
    Made result;
    const std::string name = creator;
    if (name == "enTextureCreate") {
        GLTexture* texture = enTextureCreate(c.width, c.height, c.filter, c.internalFormat, c.format, c.type);
        if ((result.made = texture != nullptr)) {
            result.width = LevelSize(enTextureID(texture), GL_TEXTURE_WIDTH);
            result.height = LevelSize(enTextureID(texture), GL_TEXTURE_HEIGHT);
        }
    } else if (name == "GLTexture::Create") {
        GLTexture texture;
        // Made is taken from whether the returned value is non-empty, and the record's GL name
        // must agree with it.
        result.made = !texture.Create(c.width, c.height, c.filter, c.internalFormat, c.format, c.type, nullptr).empty();
        if (result.made) {
            result.width = LevelSize(texture.id, GL_TEXTURE_WIDTH);
            result.height = LevelSize(texture.id, GL_TEXTURE_HEIGHT);
        }
        EXPECT_EQ(texture.id != 0, result.made);
    } else if (name == "FBO::Create") {
        FBO target;
        if ((result.made = target.Create(c.width, c.height, true, 4, true, nullptr, "preview"))) {
            // The width comes from the colour texture and the height from the depth texture, so
            // both attachments are checked at the asked size.
            result.width = LevelSize(target.color.id, GL_TEXTURE_WIDTH);
            result.height = LevelSize(target.depth.id, GL_TEXTURE_HEIGHT);
        }
        EXPECT_EQ(target.fbo != 0, result.made);
    } else if (name == "render target") {
        // A fresh engine per call, loading a document with a single render target of the asked
        // size; a colour texture of 0 means none was made.
        ScopedEngine engine;
        const std::string text = StringFormat(R"({"RenderTargets": {"vector": [
            {"width": %d, "height": %d, "depth": false, "samples": 0, "mipmap": false}]}})",
                                              c.width, c.height);
        enLoad(text.c_str(), int(text.size()), false, false);
        if ((result.made = enRenderTargetGetTextureColor(0) != 0)) {
            result.width = LevelSize(enRenderTargetGetTextureColor(0), GL_TEXTURE_WIDTH);
            result.height = LevelSize(enRenderTargetGetTextureColor(0), GL_TEXTURE_HEIGHT);
        }
    }
    for (const std::string& line : log.Lines())
        if (line.rfind("*** ", 0) == 0 && result.lines++ == 0) result.said = line;
    for (const CapturedBox& box : boxes.Boxes())
        if (result.lines++ == 0) result.said = box.text;
    return result;
}

}  // namespace

// Every creator, every size a host or a document can give: made at that size
// with no line, or refused with one line that says why; either way no GL error
// of the engine's is left, and the one the host left unread is still there.
TEST_F(TextureTest, WhatCannotBeMadeIsRefusedInALineAndLeavesNoGLError)
{
    // Every size boundary below is taken from the driver's largest texture.
    const int most = TextureMaxSize();
    ASSERT_GE(most, 1024);
    // The framebuffer cases assume the same largest size as textures.
    ASSERT_EQ(FBOMaxSize(), most) << "the driver's renderbuffers are smaller: the cases below assume not";
    const Size sizes[] = {
        {"negative", -5, -5},
        {"zero", 0, 0},
        {"zero wide", 0, 16},
        {"zero high", 16, 0},
        {"width ok, height negative", 16, -1},
        {"a million square", 1 << 20, 1 << 20},
        {"one past the widest", most + 1, 1},
        {"one past the highest", 1, most + 1},
        {"width ok, height past", 16, most + 1},
        {"the smallest int", INT_MIN, 4},
        {"the largest int", INT_MAX, INT_MAX},
        {"one pixel", 1, 1, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1},
        {"the widest", most, 1, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1},
        {"the highest", 1, most, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1},
        {"float", 16, 8, GL_NEAREST, GL_RGBA32F, GL_RGBA, GL_FLOAT, 1, false},
        {"depth", 16, 8, GL_NEAREST, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_FLOAT, 1, false},
        {"a filter GL has not", 16, 8, 0x1234, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, false},
        {"an internal format GL has not", 16, 8, GL_LINEAR, 0x1234, GL_RGBA, GL_UNSIGNED_BYTE, 0, false},
        {"a format GL has not", 16, 8, GL_LINEAR, GL_RGBA8, 0x1234, GL_UNSIGNED_BYTE, 0, false},
        {"a type GL has not", 16, 8, GL_LINEAR, GL_RGBA8, GL_RGBA, 0x1234, 0, false},
        {"depth stored from colour", 16, 8, GL_LINEAR, GL_DEPTH_COMPONENT32, GL_RGBA, GL_UNSIGNED_BYTE, 0, false},
        // 4 GiB at the largest size: a driver without the memory says so.
        {"the largest, in floats", most, most, GL_NEAREST, GL_RGBA32F, GL_RGBA, GL_FLOAT, -1, false},
    };
    const char* creators[] = {"enTextureCreate", "GLTexture::Create", "FBO::Create", "render target"};
    const size_t cached = TextureCache().size();
    size_t made = 0;
    for (const Size& c : sizes) {
        for (const char* creator : creators) {
            const std::string through = creator;
            // Format cases run only through enTextureCreate and GLTexture::Create.
            if (!c.sizeOnly && through != "enTextureCreate" && through != "GLTexture::Create") continue;
            // A target's side of 0 is the engine's.
            if (through == "render target" && (c.width == 0 || c.height == 0)) continue;
            for (const HostError& host : kHostErrors) {
                SCOPED_TRACE(std::string(c.what) + " through " + through + ", the host's " + GLErrorName(host.error));
                // Each run must start with no pending error, so what is read afterwards belongs to
                // this run.
                ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                host.make();
                const Made result = Through(creator, c);
                // The first read must give back exactly the host's error, and a second read
                // nothing.
                EXPECT_EQ(glGetError(), host.error) << "the host's error, given back";
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "none of the engine's";
                // A -1 case depends on the driver's memory, so only its line and sizes are
                // checked.
                if (c.made != -1) {
                    EXPECT_EQ(result.made, c.made == 1);
                }
                if (result.made) {
                    made++;
                    // A made texture says nothing and has exactly the asked size.
                    EXPECT_EQ(result.lines, 0) << result.said;
                    EXPECT_EQ(result.width, c.width);
                    EXPECT_EQ(result.height, c.height);
                    continue;
                }
                EXPECT_EQ(result.lines, 1) << result.said;
                // Sizes outside 1..most must be named in the line, for example "size -5x-5 is
                // outside 1..N"; any other refusal must name a GL error, which the line gives in
                // brackets.
                const bool sizeRefused = c.width < 1 || c.height < 1 || c.width > most || c.height > most;
                const std::string why =
                    sizeRefused ? StringFormat("size %dx%d is outside 1..%d", c.width, c.height, most) : "(GL_";
                EXPECT_NE(result.said.find(why), std::string::npos) << result.said;
            }
        }
    }
    EXPECT_GT(made, 0u);
    // Only the textures made stay in the host's cache.
    size_t madeByHost = 0;
    // Five cases expect a texture and each runs once per host error, so the cache must hold at
    // least 5 * 7 new records; the upper bound allows one more per host error for the one case
    // left to the driver's memory.
    for (const Size& c : sizes) madeByHost += c.made == 1 ? std::size(kHostErrors) : 0;
    EXPECT_GE(TextureCache().size() - cached, madeByHost);
    EXPECT_LE(TextureCache().size() - cached, madeByHost + std::size(kHostErrors));
}

// An image file wider or higher than GL takes is scaled down to the largest
// texture as it loads: made, with no line and no GL error of the engine's.
TEST_F(TextureTest, ImagesPastTheLargestTextureLoadScaledToItAndLeaveNoGLError)
{
    const int most = TextureMaxSize();
    const struct {
        int width, height;
    } images[] = {{most + 1, 2}, {2, most + 1}, {2 * most + 3, 1}};
    TempDir dir;
    int n = 0;
    for (const auto& image : images) {
        for (const HostError& host : kHostErrors) {
            SCOPED_TRACE(
                StringFormat("%dx%d, the host's %s", image.width, image.height, GLErrorName(host.error).c_str()));
            // A name of its own each time: the cache would give the first record back.
            const std::string file = dir.File(StringFormat("wide%d.bmp", n++));
            dir.Write(file.substr(dir.Path().size() + 1), MakeBMP(image.width, image.height));
            LogCapture log;
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            host.make();
            GLTexture* texture = enTextureLoad(file.c_str());
            EXPECT_EQ(glGetError(), host.error);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // The load succeeds with no error line even with the host's error pending.
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(log.Errors(), 0);
            const GLint width = LevelSize(enTextureID(texture), GL_TEXTURE_WIDTH);
            const GLint height = LevelSize(enTextureID(texture), GL_TEXTURE_HEIGHT);
            EXPECT_GE(width, 1);
            EXPECT_GE(height, 1);
            EXPECT_LE(width, most);
            EXPECT_LE(height, most);
            // The record's size is what GL actually holds, after the scaling.
            EXPECT_EQ(texture->width, width);
            EXPECT_EQ(texture->height, height);
        }
    }
}

// GL has no call that fails for want of memory and changes nothing: an
// out-of-memory error the host left unread cannot be given back, and a line
// says it was taken.
TEST_F(TextureTest, AnOutOfMemoryErrorTheHostLeftIsNamedWhenItCannotBeGivenBack)
{
    const int most = TextureMaxSize();
    GLuint huge = 0;
    glGenTextures(1, &huge);
    glBindTexture(GL_TEXTURE_2D, huge);
    // An RGBA32F texture at the largest size: 16 bytes per texel, 4 GiB at a side of 16384.
    auto allocate = [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, most, most, 0, GL_RGBA, GL_FLOAT, nullptr); };
    allocate();
    // Reading the error here also clears it; when the driver has the memory, the test is skipped
    // and the texture released.
    const GLenum error = glGetError();
    if (error != GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &huge);
        GTEST_SKIP() << "the driver has the memory for a 4 GiB texture";
    }
    // The same allocation again leaves a fresh, unread out-of-memory error for the call below.
    allocate();
    glBindTexture(GL_TEXTURE_2D, 0);
    LogCapture log;
    GLTexture* texture = enTextureCreate(4, 4, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // The texture is still made and the pending error is gone, named in exactly one error line.
    EXPECT_NE(texture, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("a GL_OUT_OF_MEMORY the caller left unread was taken"));
    glDeleteTextures(1, &huge);
}

// A pixel-unpack buffer the host left bound takes no part: the texture is made
// empty (or from the engine's own pixels), and the binding stays the host's.
TEST_F(TextureTest, AnUnpackBufferTheHostLeftBoundIsNoPartOfAMadeTexture)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // A 16-byte unpack buffer: while bound, GL would take a creator's pixel pointer as an offset
    // into it, and a 64 x 64 RGBA upload needs 16384 bytes.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);
    LogCapture log;
    // Made at full size, so the creator did not upload through the host's buffer.
    GLTexture* texture = enTextureCreate(64, 64, GL_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(LevelSize(enTextureID(texture), GL_TEXTURE_WIDTH), 64);
    const unsigned char white[4] = {255, 255, 255, 255};
    GLTexture filled;
    // Given its own pixels, the 1 x 1 texture must read back white, not the buffer's contents.
    EXPECT_FALSE(filled.Create(1, 1, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, white).empty());
    FBO target;
    // The framebuffer's textures are created with the buffer still bound as well.
    EXPECT_TRUE(target.Create(32, 32, true, 0, false));
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    // The host's binding is still the same buffer after all three creators.
    EXPECT_EQ(GLuint(bound), buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    // Read after the buffer is deleted, the white pixel must still be there.
    EXPECT_EQ(ReadTextureRGBA(filled.id, 1, 1), std::vector<unsigned char>(white, white + 4));
    EXPECT_EQ(log.Errors(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
