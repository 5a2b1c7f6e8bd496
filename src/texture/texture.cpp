// Textures.
//
//   GLTexture    load, create, release, bind, parameters
//   Draw         the full-viewport quad through "texture.glsl"
//   Cache        the host's textures by name
//   Exports      enTexture*

#include "texture/texture.h"

#include <GL/glew.h>
#include <SOIL/SOIL.h>
#include <stb/stb_image.h>
#include <algorithm>
#include <climits>
#include <set>

#include "log/log.h"
#include "log/strings.h"
#include "program/program.h"
#include "window/glcontext.h"
#include "window/glstate.h"

// ---------------------------------------------------------------------------
// GLTexture
// ---------------------------------------------------------------------------

namespace {

// Making a texture binds it on the caller's active unit; the caller's own
// texture is bound there again afterwards, and no unit's texturing is
// switched on or off.
class KeptBinding {
public:
    KeptBinding() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound); }
    ~KeptBinding() { glBindTexture(GL_TEXTURE_2D, GLuint(bound)); }
    KeptBinding(const KeptBinding&) = delete;
    KeptBinding& operator=(const KeptBinding&) = delete;

private:
    GLint bound = 0;
};

}  // namespace

GLTexture::~GLTexture()
{
    Release();
}

void GLTexture::Release()
{
    // The name of a context that is gone may be another object's now.
    const bool owned = GLContextOwns(generation);
    if (owned && id) LOG_INFO("delete %s:%u %dx%d", name.c_str(), id, width, height);
    if (id && owned) glDeleteTextures(1, &id);
    id = 0;
    width = 0;
    height = 0;
    unit = 0;
    generation = 0;
}

bool GLTexture::Live() const
{
    return id && GLContextOwns(generation);
}

unsigned char* TextureDecodeFile(const std::string& file, int& width, int& height, int& channels, bool report)
{
    width = height = channels = 0;
    File* data = enFileLoad(file.c_str(), report);
    if (!data) return nullptr;
    unsigned int size = enFileSize(data);
    const unsigned char* bytes = static_cast<const unsigned char*>(static_cast<const void*>(enFileData(data)));
    unsigned char* pixels = nullptr;
    // The decoder takes an int length, and allocates what the header claims
    // before it reads a pixel: the claim is checked first.
    int claimedWidth = 0, claimedHeight = 0, claimedChannels = 0;
    if (size > unsigned(INT_MAX)) {
        LOG_ERROR("%s: %u bytes is more than an image file may hold", file.c_str(), size);
    } else if (stbi_info_from_memory(bytes, int(size), &claimedWidth, &claimedHeight, &claimedChannels) &&
               int64_t(claimedWidth) * claimedHeight > kTextureMaxPixels) {
        LOG_ERROR("%s: %dx%d is more than an image may hold (%lld pixels)", file.c_str(), claimedWidth, claimedHeight,
                  (long long)kTextureMaxPixels);
    } else {
        pixels = SOIL_load_image_from_memory(bytes, int(size), &width, &height, &channels, SOIL_LOAD_AUTO);
        if (!pixels && report) LOG_ERROR("%s: not an image the decoder reads (%s)", file.c_str(), SOIL_last_result());
        // Some headers decode to a buffer for an image of no pixels.
        if (pixels && (width <= 0 || height <= 0 || channels < 1 || channels > 4)) {
            LOG_ERROR("%s: a %dx%d image with %d channel(s) is not an image", file.c_str(), width, height, channels);
            SOIL_free_image_data(pixels);
            pixels = nullptr;
            width = height = channels = 0;
        }
    }
    enFileClose(&data);
    return pixels;
}

bool GLTexture::Load(const std::string& file, bool dxt, bool report)
{
    if (id) Release();
    if (!GLContextLive()) return false;
    int imageWidth = 0, imageHeight = 0, channels = 0;
    unsigned char* pixels = TextureDecodeFile(file, imageWidth, imageHeight, channels, report);

    const KeptBinding binding;
    if (pixels) {
        // SOIL uploads tightly packed rows but leaves the unpack alignment as it
        // is; with the default of 4 an odd-width RGB image comes out skewed.
        const GLUploadState upload;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        unsigned int flags = SOIL_FLAG_INVERT_Y | (dxt ? SOIL_FLAG_COMPRESS_TO_DXT : 0);
        id = SOIL_create_OGL_texture(pixels, imageWidth, imageHeight, channels, SOIL_CREATE_NEW_ID, flags);
        // The default the upload state found or set; the caller's comes back with it.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        SOIL_free_image_data(pixels);
    }
    if (!id) return false;

    generation = GLContextGeneration();
    name = file;
    glBindTexture(GL_TEXTURE_2D, id);
    GLint w = -1, h = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    width = w;
    height = h;
    LOG_INFO("load %s:%u %dx%d", name.c_str(), id, width, height);
    return true;
}

int TextureMaxSize()
{
    GLint maximum = 0;
    if (GLContextLive()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    return maximum;
}

std::string GLTexture::Create(int w, int h, GLint filter, GLint internalFormat, GLenum format, GLenum type,
                              const void* pixels, std::string* failure)
{
    if (id) Release();
    if (!GLContextLive()) return std::string();
    // Sizes come from hosts and documents: GL never sees one it must refuse,
    // and what it refuses still (memory, a format) is told by its errors, which
    // the host never gets.
    std::string refusal;
    const int maximum = TextureMaxSize();
    if (w < 1 || h < 1 || w > maximum || h > maximum) {
        refusal = StringFormat("size %dx%d is outside 1..%d", w, h, maximum);
    } else {
        GLErrorScope errors;
        const KeptBinding binding;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        {
            // A host's unpack buffer would take pixels, null included, as an
            // offset into it; its unpack modes would read them otherwise.
            const GLUploadState upload;
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, type, pixels);
        }
        if (const GLenum error = errors.Take()) {
            refusal = StringFormat("the driver made no %dx%d texture of filter 0x%X, internal format 0x%X, format "
                                   "0x%X and type 0x%X (%s)",
                                   w, h, unsigned(filter), unsigned(internalFormat), format, type,
                                   GLErrorName(error).c_str());
            glDeleteTextures(1, &id);
            id = 0;
        }
    }
    if (!refusal.empty()) {
        if (failure) *failure = refusal;
        else LOG_ERROR("no texture made: %s", refusal.c_str());
        return std::string();
    }
    generation = GLContextGeneration();
    name = StringFormat("%u", id);
    width = w;
    height = h;
    LOG_INFO("create %s:%u %dx%d", name.c_str(), id, width, height);
    return name;
}

void GLTexture::Bind(GLenum textureUnit)
{
    if (!Live()) return;
    unit = textureUnit;
    glActiveTexture(unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
}

void GLTexture::UnBind()
{
    if (!unit) return;
    if (!Live()) {
        unit = 0;
        return;
    }
    glActiveTexture(unit);
    unit = 0;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLTexture::SetClampToEdge()
{
    if (!Live()) return;
    Bind(GL_TEXTURE0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    UnBind();
}

void GLTexture::GenerateMipmap()
{
    if (!Live() || !glGenerateMipmapEXT) return;
    Bind(GL_TEXTURE0);
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    UnBind();
}

// ---------------------------------------------------------------------------
// Draw
// ---------------------------------------------------------------------------

// Built once per GL context, on first use. The record is never destroyed: no
// static destructor may touch GL.
static GLuint TextureDrawProgram()
{
    static Program* program = new Program;
    static unsigned int tried = 0;  // the context it was last built for
    if (tried != GLContextGeneration()) {
        tried = GLContextGeneration();
        program->glsl = "texture.glsl";
        if (program->Load()) {
            glUseProgram(program->program);
            program->SetUniform1i("texture", 0);
            glUseProgram(0);
        } else {
            LOG_BOX_ONCE("texture.glsl load error");
        }
    }
    return program->program;
}

void TextureDrawQuad()
{
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(-1.0f, -1.0f);
    glEnd();
}

void GLTexture::Draw()
{
    if (!Live()) return;
    glUseProgram(TextureDrawProgram());
    Bind(GL_TEXTURE0);
    TextureDrawQuad();
    UnBind();
    glUseProgram(0);
}

// ---------------------------------------------------------------------------
// Cache
// ---------------------------------------------------------------------------

std::map<std::string, GLTexture*>& TextureCache()
{
    // Never destroyed: its textures would need a context at exit.
    static std::map<std::string, GLTexture*>* cache = new std::map<std::string, GLTexture*>;
    return *cache;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

EN_API GLTexture* enTextureLoad(const char* file)
{
    if (!GLContextThread(__func__)) return nullptr;
    if (!file || !*file || !GLContextFor(__func__)) return nullptr;
    // A host may ask every frame: a file that fails is named once, until it
    // has loaded.
    static std::set<std::string>* failed = new std::set<std::string>;
    const bool report = !failed->count(file);
    std::map<std::string, GLTexture*>& cache = TextureCache();
    auto found = cache.find(file);
    GLTexture* texture = found != cache.end() ? found->second : nullptr;
    // The host may still hold the record: it is loaded again in place.
    if (texture && texture->Live()) return texture;
    GLTexture* loading = texture ? texture : new GLTexture;
    if (!loading->Load(file, true, report)) {
        if (!texture) delete loading;
        failed->insert(file);
        return nullptr;
    }
    failed->erase(file);
    cache[file] = loading;
    return loading;
}

EN_API GLTexture* enTextureCreate(int width, int height, int filter, int internalFormat, unsigned int format,
                                  unsigned int type)
{
    if (!GLContextThread(__func__)) return nullptr;
    if (!GLContextFor(__func__)) return nullptr;
    GLTexture* texture = new GLTexture;
    std::string failure;
    std::string name = texture->Create(width, height, filter, internalFormat, format, type, nullptr, &failure);
    if (name.empty()) {
        LOG_ERROR("%s: %s; no texture made", __func__, failure.c_str());
        delete texture;
        return nullptr;
    }
    TextureCache()[name] = texture;
    return texture;
}

EN_API void enTextureBind(GLTexture* texture, unsigned int unit)
{
    if (!GLContextThread(__func__)) return;
    if (texture && GLContextFor(__func__)) texture->Bind(unit);
}

EN_API void enTextureUnBind(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return;
    if (texture && GLContextFor(__func__)) texture->UnBind();
}

static bool Usable(GLTexture* texture)
{
    return texture && texture->Live();
}

static void SetFilter(GLTexture* texture, GLint filter)
{
    if (!Usable(texture)) return;
    texture->Bind(GL_TEXTURE0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    texture->UnBind();
}

EN_API void enTextureSetNearest(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return;
    if (GLContextFor(__func__)) SetFilter(texture, GL_NEAREST);
}

EN_API void enTextureSetLinear(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return;
    if (GLContextFor(__func__)) SetFilter(texture, GL_LINEAR);
}

EN_API void enTextureSetClampToEdge(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return;
    if (texture && GLContextFor(__func__)) texture->SetClampToEdge();
}

EN_API void enTextureSetShadow(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor(__func__) || !Usable(texture)) return;
    texture->Bind(GL_TEXTURE0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    texture->UnBind();
}

EN_API void enTextureSetAnsio(GLTexture* texture, int level)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor(__func__) || !Usable(texture) || !GLEW_EXT_texture_filter_anisotropic) return;
    GLfloat maximum = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    // Below 1 is an error for GL.
    GLfloat value = std::max(1.0f, std::min(GLfloat(level), maximum));
    texture->Bind(GL_TEXTURE0);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
    texture->UnBind();
}

EN_API void enTextureGenerateMipmap(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return;
    if (texture && GLContextFor(__func__)) texture->GenerateMipmap();
}

EN_API void enTextureCopyFromFramebuffer(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor(__func__) || !Usable(texture)) return;
    texture->Bind(GL_TEXTURE0);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, texture->width, texture->height, 0);
    texture->UnBind();
}

EN_API unsigned int enTextureID(GLTexture* texture)
{
    if (!GLContextThread(__func__)) return 0;
    return texture && texture->Live() ? texture->id : 0;
}
