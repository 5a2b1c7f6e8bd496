// Textures: the GL texture record, the cache by name and the full-screen draw.
#pragma once

#include <map>
#include <string>

#include <engine.h>

// One GL 2D texture. It owns its id: never copied, and released (with a
// "delete" line) by its owner while its context is current; once that context
// is gone the record acts as empty and its id is only forgotten.
struct GLTexture {
    GLTexture() = default;
    ~GLTexture();
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    std::string name;  // the file name, or the id in decimal for created textures
    unsigned int id = 0;
    int width = 0;
    int height = 0;
    unsigned int unit = 0;        // the unit it is bound on, 0 when not bound
    unsigned int generation = 0;  // the GL context id belongs to

    // Both makers release what the record holds first, and make nothing
    // without a GL context.
    // Decodes an image file (flipped so row 0 is the bottom), DXT-compressed
    // when dxt. False when the file is missing or undecodable (with report,
    // with a line that says which).
    bool Load(const std::string& file, bool dxt, bool report = false);
    // An empty (or filled, with pixels) texture; returns its name ("" when
    // none was made). A size outside 1..TextureMaxSize() is refused before GL
    // sees it, and a texture the driver does not make (out of memory, a
    // filter or format it does not take) is deleted: either way nothing is
    // held, no GL error is left and the host's pending one stays, and the
    // reason goes to failure when given (the caller reports), else to an
    // error line.
    std::string Create(int width, int height, int filter, int internalFormat, unsigned int format, unsigned int type,
                       const void* pixels, std::string* failure = nullptr);
    // Deletes the GL texture with a "delete" line (when there is one) and
    // zeroes the record; the destructor does the same. A texture of a context
    // that is gone is only forgotten.
    void Release();
    // True when the record holds a texture of the live context.
    bool Live() const;

    void Bind(unsigned int unit);
    void UnBind();
    void SetClampToEdge();
    void GenerateMipmap();
    // Draws the texture over the whole viewport.
    void Draw();
};

// The largest side of a texture the live context takes (GL_MAX_TEXTURE_SIZE);
// 0 without one.
int TextureMaxSize();

// The full-viewport quad, (-1, 1) to (1, -1), without texture coordinates.
void TextureDrawQuad();

// The most pixels an image file may hold (8192 x 8192, 256 MiB as RGBA).
constexpr long long kTextureMaxPixels = 1ll << 26;

// The pixels of an image file as the texture loader decodes them (row 0 at
// the top, channels as stored), or null when the file is missing, cannot be
// decoded, or claims more than kTextureMaxPixels (with a line; with report
// also for the other two). Made without GL; free them with
// SOIL_free_image_data.
unsigned char* TextureDecodeFile(const std::string& file, int& width, int& height, int& channels,
                                 bool report = false);

// The host's textures by name; entries live until the process ends (the host
// keeps the pointers), and one whose context is gone is loaded again when its
// name is asked for.
std::map<std::string, GLTexture*>& TextureCache();
