#include "window/glstate.h"

#include <GL/glew.h>
#include <algorithm>
#include <type_traits>
#include <vector>

#include "log/log.h"
#include "window/glcontext.h"

static_assert(std::is_same<GLint, int>::value && std::is_same<GLboolean, unsigned char>::value &&
                  std::is_same<GLfloat, float>::value,
              "the saved state is read straight into its fields");

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

namespace {

struct Row;
using ReadRow = void (*)(const Row& row, double* values);
using WriteRow = void (*)(const Row& row, const double* values);

// One piece of GL state: how it is read and written, and what the engine's
// work needs of it.
struct Row {
    GLenum name = 0;           // the capability, or the query name of the value
    int unit = -1;             // the texture unit it belongs to; -1 for none
    int count = 0;             // its values; 0 for a capability
    WriteRow write = nullptr;  // null for a capability
    ReadRow read = nullptr;    // null: glGetDoublev(name)
    // False where the work sets it itself before it reads it.
    bool setForWork = true;
    // The work leaves it as it pleases: put back whatever it was.
    bool always = false;
    double wanted[16] = {};
};

void WriteCapability(const Row& row, const double* values)
{
    if (values[0] != 0) glEnable(row.name);
    else glDisable(row.name);
}

void WriteMatrix(const Row& row, const double* values)
{
    glMatrixMode(row.name == GL_PROJECTION_MATRIX ? GL_PROJECTION
                 : row.name == GL_TEXTURE_MATRIX  ? GL_TEXTURE
                                                  : GL_MODELVIEW);
    glLoadMatrixd(values);
    // What the passes draw with.
    glMatrixMode(GL_MODELVIEW);
}

void WritePixelStore(const Row& row, const double* values)
{
    glPixelStorei(row.name, GLint(values[0]));
}

void WritePixelTransfer(const Row& row, const double* values)
{
    glPixelTransferf(row.name, GLfloat(values[0]));
}

// Rows are added per list by these.
class RowList {
public:
    explicit RowList(std::vector<Row>& rows) : rows(rows) {}

    RowList& Switch(GLenum capability, bool on, int unit = -1, bool always = false)
    {
        Row row;
        row.name = capability;
        row.unit = unit;
        row.wanted[0] = on;
        row.always = always;
        rows.push_back(row);
        return *this;
    }
    RowList& Value(GLenum name, std::initializer_list<double> wanted, WriteRow write, ReadRow read = nullptr,
                   int unit = -1)
    {
        Row row;
        row.name = name;
        row.unit = unit;
        row.count = int(wanted.size());
        row.write = write;
        row.read = read;
        std::copy(wanted.begin(), wanted.end(), row.wanted);
        rows.push_back(row);
        return *this;
    }
    // The last row is set by the work itself before it reads it; always:
    // the work leaves it as it pleases.
    RowList& SetByWork(bool always)
    {
        rows.back().setForWork = false;
        rows.back().always = always;
        return *this;
    }
    RowList& Matrix(GLenum name, int unit = -1)
    {
        Value(name, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, WriteMatrix, nullptr, unit);
        return *this;
    }

private:
    std::vector<Row>& rows;
};

// What an upload of pixels reads.
void AddUploadRows(RowList& list)
{
    list.Value(GL_PIXEL_UNPACK_BUFFER_BINDING, {0},
               [](const Row&, const double* v) { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(v[0])); })
        .Value(GL_PIXEL_PACK_BUFFER_BINDING, {0},
               [](const Row&, const double* v) { glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(v[0])); });
    for (GLenum mode : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT,
                        GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES})
        list.Value(mode, {0}, WritePixelStore);
    list.Value(GL_UNPACK_ALIGNMENT, {4}, WritePixelStore);
    if (GLEW_VERSION_4_2 || GLEW_ARB_compressed_texture_pixel_storage)
        for (GLenum mode : {GL_UNPACK_COMPRESSED_BLOCK_WIDTH, GL_UNPACK_COMPRESSED_BLOCK_HEIGHT,
                            GL_UNPACK_COMPRESSED_BLOCK_DEPTH, GL_UNPACK_COMPRESSED_BLOCK_SIZE})
            list.Value(mode, {0}, WritePixelStore);
    list.Value(GL_MAP_COLOR, {0}, [](const Row& row, const double* v) { glPixelTransferi(row.name, GLint(v[0])); });
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_DEPTH_SCALE})
        list.Value(scale, {1}, WritePixelTransfer);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS, GL_DEPTH_BIAS})
        list.Value(bias, {0}, WritePixelTransfer);
}

// The texture units the passes bind: a layer's inputs (at most 15, with
// one more for a layer's own texture) and every unit of fixed-function
// texturing.
constexpr int kPassUnits = 16;

// What the passes read and change, from the state tables of the
// compatibility profile: program, rasterization, per-fragment operations,
// current values, transformation, texturing per unit, pixel unpacking. Left
// out: what only draws the passes do not make read (points, arrays, element
// draws, evaluators, feedback and selection), what depends on a disabled
// stage (stencil, depth and alpha functions, fog and lighting parameters),
// and what a framebuffer holds itself (draw and read buffers).
void AddDrawingRows(RowList& list)
{
    // A host's transform feedback is paused for the passes (their programs
    // could not be made current under it), and the host's program comes
    // back before it resumes.
    if (GLEW_VERSION_4_0 || GLEW_ARB_transform_feedback2)
        list.Value(
            GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, {0},
            [](const Row&, const double* v) {
                if (v[0] != 0) glResumeTransformFeedback();
                else glPauseTransformFeedback();
            },
            [](const Row&, double* v) {
                GLboolean active = GL_FALSE, paused = GL_FALSE;
                glGetBooleanv(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, &active);
                glGetBooleanv(GL_TRANSFORM_FEEDBACK_BUFFER_PAUSED, &paused);
                v[0] = active && !paused;
            });
    list.Value(GL_CURRENT_PROGRAM, {0}, [](const Row&, const double* v) { glUseProgram(GLuint(v[0])); });
    if (GLEW_VERSION_4_1 || GLEW_ARB_separate_shader_objects)
        list.Value(GL_PROGRAM_PIPELINE_BINDING, {0},
                   [](const Row&, const double* v) { glBindProgramPipeline(GLuint(v[0])); });
    if (GLEW_ARB_vertex_program) list.Switch(GL_VERTEX_PROGRAM_ARB, false);
    if (GLEW_ARB_fragment_program) list.Switch(GL_FRAGMENT_PROGRAM_ARB, false);
    if (GLEW_ATI_fragment_shader) list.Switch(GL_FRAGMENT_SHADER_ATI, false);
    // Framebuffers are made in the middle of the passes.
    list.Value(GL_RENDERBUFFER_BINDING, {0},
               [](const Row&, const double* v) { glBindRenderbuffer(GL_RENDERBUFFER, GLuint(v[0])); })
        .SetByWork(false);

    // Rasterization and per-fragment operations.
    for (GLenum capability :
         {GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_SAMPLE_ALPHA_TO_COVERAGE,
          GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE, GL_POLYGON_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_STIPPLE,
          GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_LIGHTING, GL_COLOR_MATERIAL,
          GL_FOG, GL_COLOR_SUM})
        list.Switch(capability, false);
    // The dashed lines switch it on and off again.
    list.Switch(GL_LINE_STIPPLE, false);
    for (GLenum capability : {GL_DITHER, GL_MULTISAMPLE}) list.Switch(capability, true);
    if (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_sRGB) list.Switch(GL_FRAMEBUFFER_SRGB, false);
    if (GLEW_VERSION_3_0) list.Switch(GL_RASTERIZER_DISCARD, false);
    if (GLEW_VERSION_3_1) list.Switch(GL_PRIMITIVE_RESTART, false);
    if (GLEW_VERSION_4_3) list.Switch(GL_PRIMITIVE_RESTART_FIXED_INDEX, false);
    if (GLEW_VERSION_3_2) list.Switch(GL_SAMPLE_MASK, false).Switch(GL_DEPTH_CLAMP, false);
    if (GLEW_VERSION_4_0) list.Switch(GL_SAMPLE_SHADING, false);
    GLint clipDistances = 6;
    glGetIntegerv(GL_MAX_CLIP_DISTANCES, &clipDistances);
    for (GLint i = 0; i < clipDistances; i++) list.Switch(GLenum(GL_CLIP_DISTANCE0 + i), false);
    list.Value(
            GL_BLEND_EQUATION_RGB, {GL_FUNC_ADD, GL_FUNC_ADD},
            [](const Row&, const double* v) { glBlendEquationSeparate(GLenum(v[0]), GLenum(v[1])); },
            [](const Row&, double* v) {
                glGetDoublev(GL_BLEND_EQUATION_RGB, &v[0]);
                glGetDoublev(GL_BLEND_EQUATION_ALPHA, &v[1]);
            })
        // A layer that blends sets its own factors.
        .Value(
            GL_BLEND_SRC_RGB, {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
            [](const Row&, const double* v) {
                glBlendFuncSeparate(GLenum(v[0]), GLenum(v[1]), GLenum(v[2]), GLenum(v[3]));
            },
            [](const Row&, double* v) {
                glGetDoublev(GL_BLEND_SRC_RGB, &v[0]);
                glGetDoublev(GL_BLEND_DST_RGB, &v[1]);
                glGetDoublev(GL_BLEND_SRC_ALPHA, &v[2]);
                glGetDoublev(GL_BLEND_DST_ALPHA, &v[3]);
            })
        .SetByWork(true)
        .Value(GL_BLEND_COLOR, {0, 0, 0, 0},
               [](const Row&, const double* v) {
                   glBlendColor(GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3]));
               })
        .Value(GL_COLOR_WRITEMASK, {1, 1, 1, 1},
               [](const Row&, const double* v) { glColorMask(v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0); })
        // A render target's first clear covers its depth too.
        .Value(GL_DEPTH_WRITEMASK, {1}, [](const Row&, const double* v) { glDepthMask(v[0] != 0); })
        .Value(GL_POLYGON_MODE, {GL_FILL, GL_FILL},
               [](const Row&, const double* v) {
                   glPolygonMode(GL_FRONT, GLenum(v[0]));
                   glPolygonMode(GL_BACK, GLenum(v[1]));
               })
        .Value(GL_SHADE_MODEL, {GL_SMOOTH}, [](const Row&, const double* v) { glShadeModel(GLenum(v[0])); })
        .Value(GL_LINE_WIDTH, {1}, [](const Row&, const double* v) { glLineWidth(GLfloat(v[0])); })
        .SetByWork(false)
        .Value(
            GL_LINE_STIPPLE_PATTERN, {1, 0xFFFF},
            [](const Row&, const double* v) { glLineStipple(GLint(v[0]), GLushort(v[1])); },
            [](const Row&, double* v) {
                glGetDoublev(GL_LINE_STIPPLE_REPEAT, &v[0]);
                glGetDoublev(GL_LINE_STIPPLE_PATTERN, &v[1]);
            })
        .SetByWork(true);
    if (GLEW_VERSION_3_0)
        list.Value(GL_CLAMP_VERTEX_COLOR, {GL_TRUE},
                   [](const Row& row, const double* v) { glClampColor(row.name, GLenum(v[0])); })
            .Value(GL_CLAMP_FRAGMENT_COLOR, {GL_FIXED_ONLY},
                   [](const Row& row, const double* v) { glClampColor(row.name, GLenum(v[0])); });
    if (GLEW_VERSION_3_2)
        list.Value(GL_PROVOKING_VERTEX, {GL_LAST_VERTEX_CONVENTION},
                   [](const Row&, const double* v) { glProvokingVertex(GLenum(v[0])); });

    // Current values: the passes give their own colour and leave white.
    list.Value(GL_CURRENT_COLOR, {1, 1, 1, 1}, [](const Row&, const double* v) { glColor4dv(v); }).SetByWork(false);

    // Transformation: matrices the matrix rows below leave the model-view
    // current; the mode comes back after them.
    list.Value(GL_MATRIX_MODE, {GL_MODELVIEW}, [](const Row&, const double* v) { glMatrixMode(GLenum(v[0])); })
        .Matrix(GL_PROJECTION_MATRIX)
        .Matrix(GL_MODELVIEW_MATRIX);

    AddUploadRows(list);

    // Texturing, unit by unit: a layer's programs read units from 0, and
    // the Screen's fixed-function texturing reads every unit that is on.
    GLint fixedUnits = 4, units = 16;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (int unit = 0; unit < std::min(std::max(int(units), int(fixedUnits)), kPassUnits); unit++) {
        if (GLEW_VERSION_3_3 || GLEW_ARB_sampler_objects)
            list.Value(
                GL_SAMPLER_BINDING, {0},
                [](const Row& row, const double* v) { glBindSampler(GLuint(row.unit), GLuint(v[0])); }, nullptr, unit);
        // The passes bind their own and leave none.
        list.Value(
                GL_TEXTURE_BINDING_2D, {0},
                [](const Row&, const double* v) { glBindTexture(GL_TEXTURE_2D, GLuint(v[0])); }, nullptr, unit)
            .SetByWork(false)
            .Value(
                GL_TEXTURE_LOD_BIAS, {0},
                [](const Row&, const double* v) {
                    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, GLfloat(v[0]));
                },
                [](const Row&, double* v) {
                    GLfloat bias = 0;
                    glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
                    v[0] = bias;
                },
                unit);
        if (unit >= fixedUnits) continue;
        // Binding a texture switches 2D texturing on, on its unit.
        list.Switch(GL_TEXTURE_2D, false, unit, true);
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE})
            list.Switch(target, false, unit);
        if (unit > 0) continue;
        for (GLenum coordinate : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            list.Switch(coordinate, false, unit);
        list.Value(
                GL_TEXTURE_ENV_MODE, {GL_MODULATE},
                [](const Row&, const double* v) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(v[0])); },
                [](const Row&, double* v) {
                    GLint mode = 0;
                    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
                    v[0] = mode;
                },
                unit)
            .Matrix(GL_TEXTURE_MATRIX, unit)
            // glTexCoord gives unit 0's whatever unit is active.
            .Value(
                GL_CURRENT_TEXTURE_COORDS, {0, 0, 0, 1}, [](const Row&, const double* v) { glTexCoord4dv(v); }, nullptr,
                unit)
            .SetByWork(true);
    }
}

// The rows of a list for the live context, built at its first use there.
const std::vector<Row>& RowsOf(GLStateKeep::Rows which)
{
    static std::vector<Row>* lists = new std::vector<Row>[2];
    static unsigned int builtFor = 0;
    if (builtFor != GLContextGeneration()) {
        builtFor = GLContextGeneration();
        for (int i = 0; i < 2; i++) lists[i].clear();
        RowList drawing(lists[GLStateKeep::DRAWING]), upload(lists[GLStateKeep::UPLOAD]);
        AddDrawingRows(drawing);
        AddUploadRows(upload);
        for (int i = 0; i < 2; i++) {
            size_t values = 0;
            for (const Row& row : lists[i]) values += size_t(std::max(row.count, 1));
            if (lists[i].size() > size_t(GLStateKeep::kRows) || values > size_t(GLStateKeep::kValues)) {
                LOG_ERROR("%zu GL state rows of %zu values: more than the %d and %d kept; none kept", lists[i].size(),
                          values, GLStateKeep::kRows, GLStateKeep::kValues);
                lists[i].clear();
            }
        }
    }
    return lists[which];
}

void Read(const Row& row, double* values)
{
    if (row.read) row.read(row, values);
    else if (row.count == 0) values[0] = glIsEnabled(row.name);
    else glGetDoublev(row.name, values);
}

void Write(const Row& row, const double* values)
{
    if (row.write) row.write(row, values);
    else WriteCapability(row, values);
}

bool Wanted(const Row& row, const double* values)
{
    return std::equal(values, values + std::max(row.count, 1), row.wanted);
}

// Makes unit active when the row belongs to one other than the active.
void Unit(const Row& row, int& active)
{
    if (row.unit < 0 || row.unit == active) return;
    active = row.unit;
    glActiveTexture(GLenum(GL_TEXTURE0 + active));
}

}  // namespace

// ---------------------------------------------------------------------------
// GLStateKeep
// ---------------------------------------------------------------------------

GLStateKeep::GLStateKeep(Rows rows) : rows(rows)
{
}

GLStateKeep::~GLStateKeep()
{
    Restore();
}

// One query each: a render call pays these once, never per layer.
void GLStateKeep::Set()
{
    if (kept || !GLContextLive()) return;
    kept = true;
    generation = GLContextGeneration();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    int unit = active - GL_TEXTURE0;
    double* values = saved;
    for (const Row& row : RowsOf(rows)) {
        Unit(row, unit);
        Read(row, values);
        if (row.setForWork && !Wanted(row, values)) Write(row, row.wanted);
        values += std::max(row.count, 1);
    }
    if (unit != active - int(GL_TEXTURE0)) glActiveTexture(GLenum(active));
}

void GLStateKeep::Restore()
{
    if (!kept) return;
    kept = false;
    // Nothing to put back into a context that is gone.
    if (!GLContextLive() || !GLContextOwns(generation)) return;
    const std::vector<Row>& list = RowsOf(rows);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    int unit = active - GL_TEXTURE0;
    const double* values = saved;
    for (const Row& row : list) values += std::max(row.count, 1);
    // Backwards: what was set first comes back last.
    for (auto row = list.rbegin(); row != list.rend(); ++row) {
        values -= std::max(row->count, 1);
        if (!row->always && Wanted(*row, values)) continue;
        Unit(*row, unit);
        Write(*row, values);
    }
    if (unit != active - int(GL_TEXTURE0)) glActiveTexture(GLenum(active));
}

GLUploadState::GLUploadState()
{
    keep.Set();
}

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------

// The depth, limit and top of mode's stack.
static void MatrixQueries(GLenum mode, GLenum& depth, GLenum& most, GLenum& top)
{
    depth = mode == GL_PROJECTION ? GL_PROJECTION_STACK_DEPTH
            : mode == GL_TEXTURE  ? GL_TEXTURE_STACK_DEPTH
                                  : GL_MODELVIEW_STACK_DEPTH;
    most = mode == GL_PROJECTION ? GL_MAX_PROJECTION_STACK_DEPTH
           : mode == GL_TEXTURE  ? GL_MAX_TEXTURE_STACK_DEPTH
                                 : GL_MAX_MODELVIEW_STACK_DEPTH;
    top = mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : mode == GL_TEXTURE ? GL_TEXTURE_MATRIX : GL_MODELVIEW_MATRIX;
}

void GLKeepMatrix(unsigned int mode, GLKeptMatrix& kept)
{
    kept.mode = mode;
    GLenum depthName = 0, mostName = 0, topName = 0;
    MatrixQueries(mode, depthName, mostName, topName);
    glMatrixMode(mode);
    GLint depth = 0, most = 0;
    glGetIntegerv(depthName, &depth);
    glGetIntegerv(mostName, &most);
    kept.pushed = depth < most;
    if (kept.pushed) glPushMatrix();
    else glGetFloatv(topName, kept.top);
}

void GLRestoreMatrix(const GLKeptMatrix& kept)
{
    glMatrixMode(kept.mode);
    if (kept.pushed) glPopMatrix();
    else glLoadMatrixf(kept.top);
}

bool GLPushAttribs(unsigned int mask, bool client, const char* what)
{
    GLint depth = 0, most = 0;
    glGetIntegerv(client ? GL_CLIENT_ATTRIB_STACK_DEPTH : GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(client ? GL_MAX_CLIENT_ATTRIB_STACK_DEPTH : GL_MAX_ATTRIB_STACK_DEPTH, &most);
    if (depth < most) {
        if (client) glPushClientAttrib(mask);
        else glPushAttrib(mask);
        return true;
    }
    static LogOnce* full = new LogOnce;
    LOG_ERROR_ONCE(*full,
                   "the caller's GL %sattribute stack is full (%d entries): %s leaves the state it sets as it set it",
                   client ? "client " : "", int(depth), what);
    return false;
}

// ---------------------------------------------------------------------------
// GLCallerState
// ---------------------------------------------------------------------------

// One query each: a render call pays these once, never per layer.
GLCallerState::GLCallerState(bool framebuffer) : live(GLContextLive()), withFramebuffer(framebuffer)
{
    if (!live) return;
    if (withFramebuffer) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
}

static void Switch(GLenum capability, bool on)
{
    if (on) glEnable(capability);
    else glDisable(capability);
}

GLCallerState::~GLCallerState()
{
    // Nothing to put back into a context that is gone.
    if (!live || !GLContextLive()) {
        drawing.Restore();
        return;
    }
    if (withFramebuffer) {
        BindCallers();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    }
    drawing.Restore();
    Switch(GL_SCISSOR_TEST, scissorTest);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    Switch(GL_DEPTH_TEST, depthTest);
    glActiveTexture(GLenum(activeTexture));
}

void GLCallerState::OwnPasses() const
{
    if (live && scissorTest) glDisable(GL_SCISSOR_TEST);
}

void GLCallerState::CallersPasses() const
{
    if (live && scissorTest) glEnable(GL_SCISSOR_TEST);
}

void GLCallerState::BindCallers() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(drawFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void GLCallerState::SetDrawingState()
{
    if (live && withFramebuffer) drawing.Set();
}
