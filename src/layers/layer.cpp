// Layers.
//
//   Layer         declaration into parameters and pins, document, deploy, debug, quad
//   EffectLayer   the common pass: framebuffer, program, uniforms, render, release
//   Registry      registration checks, lookup, creation

#include "layers/layer.h"

#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/context.h"
#include "measurements/measurements.h"
#include "log/log.h"
#include "log/strings.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Layer
// ---------------------------------------------------------------------------

// The typed adder of a row; its value array.
static float* DeclareParameter(Parameters& set, const LayerParameter& row)
{
    // Each kind maps to its adder. Only FLOAT_RANGE and INT pass the row's bounds, and INT
    // truncates its float-stored default and bounds, so Int("n", 3, 0, 9) becomes AddInt(3, 0, 9);
    // COMBO passes its index as a float, and BOOL reads no value.
    const float* v = row.values;
    switch (row.kind) {
    case LayerParameter::FLOAT:
        return set.AddFloat(row.name, v[0]);
    case LayerParameter::FLOAT2:
        return set.AddFloat2(row.name, v[0], v[1]);
    case LayerParameter::FLOAT_RANGE:
        return set.AddFloatRange(row.name, v[0], row.minimum, row.maximum);
    case LayerParameter::SCREEN:
        return set.AddScreen(row.name, v[0], v[1]);
    case LayerParameter::INT:
        return set.AddInt(row.name, int(v[0]), int(row.minimum), int(row.maximum));
    case LayerParameter::BOOL:
        return set.AddBool(row.name);
    case LayerParameter::COLOR3:
        return set.AddColor3(row.name, v[0], v[1], v[2]);
    case LayerParameter::COLOR4:
        return set.AddColor4(row.name, v[0], v[1], v[2], v[3]);
    case LayerParameter::COMBO:
        return set.AddCombo(row.name, row.items ? row.items : "", v[0]);
    }
    // Reached only for a kind outside the enumeration; the shared dummy still gives values one
    // entry per row.
    return gParameterDummy;
}

// values gets one pointer per declaration row, in declaration order. Value, PrepareProgram and
// SetTableUniforms pair row i with values[i], so no row may be skipped here.
Layer::Layer(const LayerDecl& decl) : Parameters(decl.type), decl(decl), type(decl.type)
{
    // Named apart from every other layer of its type: the name labels its
    // parameter window and its GPU timer.
    name = type + " " + StringPointer(this);
    ReserveRecords(decl.parameters.size());
    for (const LayerParameter& row : decl.parameters) values.push_back(DeclareParameter(*this, row));
    // Pins start with a null texture, which InputsReady treats as no picture, so an unlinked input
    // stops Render.
    for (const std::string& pin : decl.inputs) inputs.push_back({pin, nullptr});
    for (const std::string& pin : decl.outputs) outputs.push_back({pin, nullptr});
}

// The Engine's deployed-texture list, null without one.
static DeployTextures* DeployedList()
{
    Measurements* measurements = EngineMeasurements();
    return measurements ? measurements->deployTextures.get() : nullptr;
}

Layer::~Layer()
{
    // The naming dialog must not save a name onto a layer that is gone.
    if (DeployTextures* list = DeployedList()) list->SourceGone(this);
}

// Place() labels the lines DataRead writes; the parameter set loads after the two layer fields.
void Layer::Load(const jsonxx::Object& o)
{
    // A member of another type keeps the field, with a line.
    const std::string& at = Place();
    DataRead(o, "deployTexture", at, deployTexture);
    DataRead(o, "enable", at, enable);
    Parameters::Load(o);
}

void Layer::Save(jsonxx::Object& o)
{
    // Writes what Load reads, plus "type"; the node position goes separately, through
    // SavePosition.
    o << "type" << type;
    o << "deployTexture" << deployTexture;
    o << "enable" << jsonxx::Boolean(enable);
    Parameters::Save(o);
}

float LayerPosition(double v, float limit)
{
    // NaN fails the comparison and reads as 0, as does anything beyond the limit: with the default
    // 1e6, both 2e6 and -1e7 give 0, while -999999 stays. The double is compared before narrowing,
    // so a huge value is never converted to float.
    return std::fabs(v) <= double(limit) ? float(v) : 0.0f;
}

void Layer::SavePosition(jsonxx::Object& o) const
{
    o << "px" << LayerPosition(x);
    o << "py" << LayerPosition(y);
}

void Layer::DeployColorTexture()
{
    // Nothing is handed over when the layer has no deployed framebuffer (the base class returns
    // null), when its colour texture has no GL name, or when there is no engine list.
    FBO* deployed = DeployedFBO();
    DeployTextures* list = DeployedList();
    if (deployed && deployed->color.id && list) list->Deploy(this, deployed->color.id);
}

void Layer::Debug() const
{
    LOG_INFO("*** %s ***", StringPointer(this).c_str());
    LOG_INFO("type : %s", type.c_str());
    LOG_INFO(" inputs %d:", int(inputs.size()));
    for (size_t i = 0; i < inputs.size(); i++)
        LOG_INFO("%d %s %s", int(i), inputs[i].name.c_str(), StringPointer(inputs[i].texture).c_str());
    LOG_INFO(" outputs %d:", int(outputs.size()));
    for (size_t i = 0; i < outputs.size(); i++)
        LOG_INFO("%d %s %s", int(i), outputs[i].name.c_str(), StringPointer(outputs[i].texture).c_str());
    LOG_INFO("%f, %f", x, y);
}

void Layer::DrawQuad()
{
    TextureDrawQuad();
}

LayerMatrices LayerPushMatrices()
{
    // Each glLoadIdentity acts on the matrix just kept; keeping model-view second leaves it
    // current for the caller's drawing.
    LayerMatrices kept;
    GLKeepMatrix(GL_PROJECTION, kept.projection);
    glLoadIdentity();
    GLKeepMatrix(GL_MODELVIEW, kept.modelview);
    glLoadIdentity();
    return kept;
}

void LayerPopMatrices(const LayerMatrices& kept)
{
    GLRestoreMatrix(kept.projection);
    GLRestoreMatrix(kept.modelview);
}

void LayerDashedLines(unsigned int mode, const float (*points)[2], int count)
{
    glLineWidth(1);
    // Two passes over the same points: solid black, then white dashes with pattern 0x00FF at
    // factor 1 (eight pixels on, eight off) drawn over it, so the frame shows on light and dark
    // pictures alike.
    for (float grey : {0.0f, 1.0f}) {
        if (grey > 0) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, 0x00FF);
        }
        glColor3f(grey, grey, grey);
        glBegin(mode);
        for (int i = 0; i < count; i++) glVertex2fv(points[i]);
        glEnd();
    }
    // Stipple and colour are reset after both passes, so later fixed-function drawing is solid and
    // untinted.
    glDisable(GL_LINE_STIPPLE);
    glColor4f(1, 1, 1, 1);
}

float* Layer::Value(const char* parameter) const
{
    // A linear scan by string comparison in which the first row with the name wins and its index
    // picks the entry of values; an undeclared name gets the shared dummy, never null.
    for (size_t i = 0; i < decl.parameters.size(); i++)
        if (std::string(decl.parameters[i].name) == parameter) return values[i];
    return gParameterDummy;
}

bool Layer::Refused() const
{
    // refusedIn is the context generation Afford recorded; once GLContextOwns no longer matches
    // it, the layer is no longer refused and may ask the budget again.
    return GLContextOwns(refusedIn);
}

void LayersReportRefused(const std::string& graph, const std::vector<Layer*>& layers)
{
    // The bool comparison picks the bucket: 0 for the budget, 1 for the address space.
    // refusalReported limits each refusal to one line however often this runs; Afford clears it on
    // a new refusal, so a layer refused again is named again.
    std::vector<size_t> refused[2];  // over the budget, over the address space
    for (size_t i = 0; i < layers.size(); i++) {
        if (!layers[i]->Refused() || layers[i]->refusalReported) continue;
        layers[i]->refusalReported = true;
        refused[layers[i]->refusedBy == MemoryOver::ADDRESS_SPACE].push_back(i);
    }
    for (MemoryOver over : {MemoryOver::BUDGET, MemoryOver::ADDRESS_SPACE}) {
        const std::vector<size_t>& named = refused[over == MemoryOver::ADDRESS_SPACE];
        if (named.empty()) continue;
        const std::string why = MemoryOverTextNow(over);
        // Indices 0, 1 and 2 refused by the budget give a single "layers ... are" line; a lone
        // index reads "layer ... is".
        LOG_ERROR("graph %s: %s %s %s %s: kept in the document, not rendered", graph.c_str(),
                  named.size() > 1 ? "layers" : "layer", StringIndexRanges(named).c_str(),
                  named.size() > 1 ? "are" : "is", why.c_str());
    }
}

float LayerClamp(float value, float minimum, float maximum)
{
    // The negated test sends NaN to minimum, because every comparison with NaN is false: (NaN, 1,
    // 8) gives 1, (12, 1, 8) gives 8 and (5, 1, 8) gives 5.
    if (!(value >= minimum)) return minimum;
    return value > maximum ? maximum : value;
}

// ---------------------------------------------------------------------------
// EffectLayer
// ---------------------------------------------------------------------------

EffectLayer::EffectLayer(const LayerDecl& decl) : Layer(decl)
{
}

EffectLayer::~EffectLayer()
{
    // The objects themselves go with their records.
    TexturesGone();
}

void EffectLayer::TexturesGone() const
{
    // Names the host or the deployed list still hold must not outlive the
    // textures.
    DeployTextures* list = DeployedList();
    if (!list) return;
    for (const auto& owned : fbos) list->TextureGone(owned->color.id);
}

bool EffectLayer::Afford(uint64_t bytes)
{
    // Order matters. A refused layer asks for nothing until a new context. With no live context
    // nothing is charged, so anything fits. Only after both checks does MemoryCheckNow judge bytes
    // against what is already made.
    if (Refused()) return false;
    if (!GLContextLive()) return true;
    const MemoryOver over = MemoryCheckNow(bytes);
    if (over == MemoryOver::NONE) return true;
    // Half a layer renders nothing either: what it made goes back too, its
    // programs with it.
    refusedIn = GLContextGeneration();
    refusedBy = over;
    refusalReported = false;
    // The list drops the texture names before Release frees the textures. The FBO and Program
    // records stay, so the fbo and program pointers remain valid for Revive.
    TexturesGone();
    for (const auto& owned : fbos) owned->Release();
    for (const OwnedProgram& owned : programs) owned.program->Release();
    return false;
}

bool EffectLayer::Holds(const GLTexture* texture) const
{
    for (const auto& owned : fbos)
        if (texture == &owned->color || texture == &owned->depth) return true;
    return false;
}

uint64_t EffectLayer::FramebufferBytes() const
{
    uint64_t bytes = 0;
    for (const auto& owned : fbos) bytes += owned->Bytes();
    return bytes;
}

FBO* EffectLayer::CreateFBO()
{
    // The size comes from the engine, so no framebuffer can be made before one exists. The budget
    // is checked with the same size and flags that Create gets.
    if (!EngineCurrent()) {
        LOG_ERROR("%s: no engine to size a framebuffer by", name.c_str());
        return nullptr;
    }
    if (!Afford(FBOBytes(EngineWidth(), EngineHeight(), false, 0, false))) return nullptr;
    auto made = std::make_unique<FBO>();
    if (!made->Create(EngineWidth(), EngineHeight(), false, 0, false, nullptr, Place())) return nullptr;
    // Charged only after Create succeeded; a failed Create drops the object before it is kept.
    made->charge.Take(MemoryUse::LAYERS, made->Bytes());
    fbos.push_back(std::move(made));
    return fbos.back().get();
}

// The sampler names of the inputs, unit by unit.
static std::vector<std::string> SamplerNames(const LayerDecl& decl)
{
    // Declared samplers always win; otherwise only a single-input layer gets "texture". A layer
    // with zero or two inputs and no declaration gets an empty list, so no sampler unit is set by
    // name.
    if (!decl.samplers.empty() || decl.inputs.size() != 1) return decl.samplers;
    return {"texture"};
}

Program* EffectLayer::CreateProgram(const char* fragment, const char* vertex)
{
    auto made = std::make_unique<Program>();
    // textOnly marks vertex and fragment as shader text; LoadFiles puts file names in the same
    // fields and leaves textOnly unset.
    made->textOnly = true;
    made->vertex = vertex ? vertex : layer_glsl::standard_vertex;
    made->fragment = fragment ? fragment : "";
    return LoadProgram(std::move(made), SamplerNames(decl));
}

Program* EffectLayer::LoadProgram(std::unique_ptr<Program> made, const std::vector<std::string>& samplers,
                                  ProgramSetup setup)
{
    // A refused layer renders nothing: a program would only cost its compile
    // (thousands of them in a document far over the budget).
    if (Refused() || !made || !Afford(made->EstimatedBytes()) || !made->Load()) return nullptr;
    // The estimate only gated the build; the charge is the size the loaded program reports.
    made->charge.Take(MemoryUse::PROGRAMS, made->Bytes());
    // The record keeps samplers and setup so that Revive can rebuild the program in a new context
    // and run SetUp again.
    programs.push_back({std::move(made), samplers, std::move(setup)});
    SetUp(programs.back());
    return programs.back().program.get();
}

void EffectLayer::SetUp(const OwnedProgram& owned)
{
    Program& shader = *owned.program;
    glUseProgram(shader.program);
    // Sampler i goes on unit i; a sampler the compiler dropped has location -1 and is skipped.
    for (size_t unit = 0; unit < owned.samplers.size(); unit++) {
        int location = shader.Location(owned.samplers[unit].c_str());
        if (location != -1) glUniform1i(location, int(unit));
    }
    if (owned.setup) owned.setup(shader);
    glUseProgram(0);
}

bool EffectLayer::Live(const FBO* target)
{
    return target && target->Live();
}

bool EffectLayer::Live(const Program* shader)
{
    // A nonzero name from a lost context still looks valid, so the generation check is what tells
    // a stale program from a live one.
    return shader && shader->program && GLContextOwns(shader->generation);
}

Program* EffectLayer::LoadFiles(const std::vector<std::string>& files, const std::vector<std::string>& samplers,
                                ProgramSetup setup)
{
    if (files.empty()) return nullptr;
    auto made = std::make_unique<Program>();
    // One file goes to glsl as a sectioned file; with two or more, the first two become vertex and
    // fragment and any further files are ignored.
    if (files.size() == 1) {
        made->glsl = files[0];
    } else {
        made->vertex = files[0];
        made->fragment = files[1];
    }
    return LoadProgram(std::move(made), samplers, std::move(setup));
}

void EffectLayer::SetSizeUniforms(Program& shader, const char* width, const char* height)
{
    // Without a framebuffer the engine's size is the one it would have had.
    if (width) shader.SetUniform1f(width, float(fbo ? fbo->width : EngineWidth()));
    if (height) shader.SetUniform1f(height, float(fbo ? fbo->height : EngineHeight()));
}

// The GL type of the active uniform at location (GL_FLOAT when not found).
static GLenum UniformType(GLuint program, GLint location)
{
    // GL reports a uniform's type by active index, not by location, so each active uniform's name
    // is looked up until its location matches. With no match, GL_FLOAT makes SetTableUniforms send
    // a single float.
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    char uniformName[256];
    for (GLint i = 0; i < count; i++) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof(uniformName), nullptr, &size, &type, uniformName);
        if (glGetUniformLocation(program, uniformName) == location) return type;
    }
    return GL_FLOAT;
}

void EffectLayer::Revive()
{
    if (!GLContextLive()) return;
    // Framebuffers come back at their recorded size, not the engine's current one. A refusal
    // breaks the loop; Afford has then released everything, so the Refused check below skips the
    // programs as well.
    for (const auto& owned : fbos) {
        if (owned->Live()) continue;
        const int width = owned->width, height = owned->height;
        if (!Afford(FBOBytes(width, height, false, 0, false))) break;
        if (owned->Create(width, height, false, 0, false, nullptr, Place()))
            owned->charge.Take(MemoryUse::LAYERS, owned->Bytes());
    }
    if (Refused()) return;
    for (OwnedProgram& owned : programs) {
        if (Live(owned.program.get())) continue;
        if (!Afford(owned.program->EstimatedBytes())) return;
        // A program that fails to build stays dead and is tried again on the next Revive, while
        // the remaining programs still get their turn.
        if (!owned.program->Load()) continue;
        owned.program->charge.Take(MemoryUse::PROGRAMS, owned.program->Bytes());
        SetUp(owned);
        // The main program's parameter locations are cached again, because a rebuilt program gets
        // its own locations.
        if (owned.program.get() == program) PrepareProgram();
    }
}

void EffectLayer::PrepareProgram()
{
    // uniforms is rebuilt with one entry per row, in row order, matching values by index; ByHand
    // rows and names the program lacks get -1, which SetTableUniforms skips.
    glUseProgram(program->program);
    uniforms.clear();
    for (const LayerParameter& row : decl.parameters) {
        int location = row.uniform ? program->Location(row.name) : -1;
        uniforms.push_back({location, location == -1 ? GL_FLOAT : UniformType(program->program, location)});
    }
    InitUniforms();
    glUseProgram(0);
}

void EffectLayer::Init()
{
    // Revive first remakes, in place, what a lost context took, so the null checks below create
    // only what never existed and repeated calls make nothing twice; declared files win over
    // fragment text.
    Revive();
    if (!fbo) fbo = CreateFBO();
    if (program) return;
    if (!decl.files.empty()) program = LoadFiles(decl.files, SamplerNames(decl));
    else if (decl.fragment) program = CreateProgram(decl.fragment, decl.vertex);
    else LOG_ERROR("%s: the layer type declares no shader", name.c_str());
    if (program) PrepareProgram();
}

bool EffectLayer::InputsReady() const
{
    for (const LayerPin& pin : inputs)
        if (!pin.texture || !pin.texture->id) return false;
    return true;
}

void EffectLayer::BeginPass(FBO& target, Program& shader)
{
    // Clearing to transparent black keeps pixels the draw leaves untouched from showing the
    // previous frame.
    target.Bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(shader.program);
}

void EffectLayer::EndPass(FBO& target)
{
    glUseProgram(0);
    target.UnBind();
}

void EffectLayer::BindInputs()
{
    // Input i goes on unit i, the unit SetUp gave sampler i; Render calls this only after
    // InputsReady, so no texture here is null.
    for (size_t i = 0; i < inputs.size(); i++) inputs[i].texture->Bind(GL_TEXTURE0 + unsigned(i));
}

void EffectLayer::UnbindInputs()
{
    for (size_t i = inputs.size(); i-- > 0;) inputs[i].texture->UnBind();
    glActiveTexture(GL_TEXTURE0);
}

void EffectLayer::DrawFrom(GLTexture& source)
{
    source.Bind(GL_TEXTURE0);
    DrawQuad();
    source.UnBind();
}

void EffectLayer::SetTableUniforms()
{
    for (size_t i = 0; i < uniforms.size(); i++) {
        const Uniform& u = uniforms[i];
        if (u.location == -1) continue;
        const float* v = values[i];
        // The call follows the uniform's GL type, not the row's kind. A COLOR3 row on a vec3 sends
        // three floats, an INT or BOOL row on an int or bool sends int(v[0]), and any other type
        // gets v[0] through glUniform1f.
        switch (u.type) {
        case GL_FLOAT_VEC2:
            glUniform2fv(u.location, 1, v);
            break;
        case GL_FLOAT_VEC3:
            glUniform3fv(u.location, 1, v);
            break;
        case GL_FLOAT_VEC4:
            glUniform4fv(u.location, 1, v);
            break;
        case GL_INT:
        case GL_BOOL:
            glUniform1i(u.location, int(v[0]));
            break;
        default:
            glUniform1f(u.location, v[0]);
            break;
        }
    }
}

void EffectLayer::Render()
{
    // The output is cleared first unless keepsOutput is set, so a frame that cannot render
    // publishes null rather than last frame's texture. SetUniforms runs after the table, so its
    // values overwrite those of the same uniform.
    if (!decl.keepsOutput && !outputs.empty()) outputs[0].texture = nullptr;
    if (!Live(fbo) || !Live(program) || !InputsReady()) return;
    BeginPass(*fbo, *program);
    SetTableUniforms();
    SetUniforms();
    BindInputs();
    Draw();
    UnbindInputs();
    EndPass(*fbo);
    if (!outputs.empty()) outputs[0].texture = &fbo->color;
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

Layer* LayerCreate(const LayerDecl& decl)
{
    return decl.create ? decl.create(decl) : new EffectLayer(decl);
}

void LayerReportUnknown(const std::string& type, const std::vector<std::string>& places)
{
    // A box stays readable: the first few places, then how many more.
    constexpr size_t kNamed = 5;
    std::string named;
    // With seven places, the text lists the first five joined by "; " and then "; and 2 more";
    // with no places, the parentheses are left out.
    for (size_t i = 0; i < places.size() && i < kNamed; i++) named += (i ? "; " : "") + places[i];
    if (places.size() > kNamed) named += StringFormat("; and %zu more", places.size() - kNamed);
    std::string text = type + " layer creator not found!";
    if (!named.empty()) text += " (" + named + ")";
    LOG_BOX("%s", text.c_str());
}

void LayerUnknownTypes::Add(const std::string& type, const std::string& place)
{
    // A linear search keeps types in the order first met, which is the order Report shows; each
    // type has one entry, and its places collect in call order.
    auto entry = std::find_if(types.begin(), types.end(), [&type](const auto& t) { return t.first == type; });
    if (entry == types.end()) entry = types.insert(types.end(), {type, {}});
    entry->second.push_back(place);
}

void LayerUnknownTypes::Report()
{
    for (const auto& [type, places] : types) LayerReportUnknown(type, places);
    types.clear();
}

static bool NameFits(const char* text)
{
    // Strictly shorter leaves room for the terminating byte in a 32-byte field: 31 characters fit
    // and 32 fail; a null name fails too.
    return text && strlen(text) < kLayerNameSize;
}

static bool PinsFit(const LayerDecl& decl, const std::vector<std::string>& pins, const char* side)
{
    if (pins.size() > kLayerMaxPins) {
        LOG_ERROR("layer type %s has %zu %s, more than %zu", decl.type, pins.size(), side, kLayerMaxPins);
        return false;
    }
    for (const std::string& pin : pins) {
        if (pin.size() < kLayerNameSize) continue;
        LOG_ERROR("layer type %s: %s pin name \"%s\" is %zu bytes or longer", decl.type, side, pin.c_str(),
                  kLayerNameSize);
        return false;
    }
    return true;
}

bool LayerRegistry::Register(const LayerDecl& decl)
{
    // Checks run in order (names, then pins, then duplicates) and the first failure returns, so
    // each rejected declaration logs one line. The map keeps a pointer to decl, which must outlive
    // the registry.
    if (!NameFits(decl.type) || !NameFits(decl.category)) {
        LOG_ERROR("layer type \"%s\" (category \"%s\"): a name must be shorter than %zu bytes, not registered",
                  decl.type ? decl.type : "", decl.category ? decl.category : "", kLayerNameSize);
        return false;
    }
    if (!PinsFit(decl, decl.inputs, "inputs") || !PinsFit(decl, decl.outputs, "outputs")) return false;
    if (types.count(decl.type)) {
        LOG_BOX("duplicate layer type : %s", decl.type);
        return false;
    }
    types[decl.type] = &decl;
    return true;
}

const LayerDecl* LayerRegistry::Find(const std::string& type) const
{
    auto entry = types.find(type);
    return entry == types.end() ? nullptr : entry->second;
}

Layer* LayerRegistry::Create(const std::string& type) const
{
    const LayerDecl* decl = Find(type);
    if (!decl) {
        LayerReportUnknown(type);
        return nullptr;
    }
    return LayerCreate(*decl);
}
