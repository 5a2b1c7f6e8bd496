// Layers: the nodes of a post-processing graph, their declarations and the
// registry of layer types.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fbo/fbo.h"
#include "layer_glsl.h"
#include "layers/deploytextures.h"
#include "parameters/parameters.h"
#include "program/program.h"
#include "window/glstate.h"

class Layer;
struct LayerDecl;

// A type's name, its category and its pin names are copied into the node
// editor's fixed 32-byte fields, with room for the end of the pin list.
constexpr size_t kLayerNameSize = 32;
constexpr size_t kLayerMaxPins = 15;

// One row of a layer's parameter table: the record its typed adder makes.
// Unless set by hand, the value goes each frame to the program's uniform of
// the same name, with the uniform's own type (float, vecN, int or bool).
struct LayerParameter {
    enum Kind { FLOAT, FLOAT2, FLOAT_RANGE, SCREEN, INT, BOOL, COLOR3, COLOR4, COMBO };

    static LayerParameter Float(const char* name, float v) { return {name, FLOAT, {v}}; }
    static LayerParameter Float2(const char* name, float x, float y) { return {name, FLOAT2, {x, y}}; }
    static LayerParameter FloatRange(const char* name, float v, float minimum, float maximum)
    {
        return {name, FLOAT_RANGE, {v}, minimum, maximum};
    }
    static LayerParameter Screen(const char* name, float x, float y) { return {name, SCREEN, {x, y}}; }
    static LayerParameter Int(const char* name, int v, int minimum, int maximum)
    {
        return {name, INT, {float(v)}, float(minimum), float(maximum)};
    }
    static LayerParameter Bool(const char* name) { return {name, BOOL, {0}}; }
    static LayerParameter Color3(const char* name, float r, float g, float b) { return {name, COLOR3, {r, g, b}}; }
    static LayerParameter Color4(const char* name, float r, float g, float b, float a)
    {
        return {name, COLOR4, {r, g, b, a}};
    }
    // items: one comma-separated string.
    static LayerParameter Combo(const char* name, const char* items, int index)
    {
        return {name, COMBO, {float(index)}, 0, 0, items};
    }
    // The layer sets this one itself (or uses it outside the shader).
    LayerParameter ByHand() const
    {
        LayerParameter copy = *this;
        copy.uniform = false;
        return copy;
    }

    const char* name;
    Kind kind;
    float values[4];
    float minimum = 0;
    float maximum = 0;
    const char* items = "";
    bool uniform = true;
};

// A parameter value used as a count, a loop bound or a divisor, kept within
// minimum..maximum: documents and animation set values past the declared
// range, and NaN reads as minimum.
float LayerClamp(float value, float minimum, float maximum);
// For the output layers' fixed-function drawing: both matrices kept (on
// their stacks while they have room) and set to identity, model-view current
// afterwards; and put back.
struct LayerMatrices {
    GLKeptMatrix projection, modelview;
};
LayerMatrices LayerPushMatrices();
void LayerPopMatrices(const LayerMatrices& kept);
// Lines through points (mode GL_LINES or GL_LINE_LOOP, width 1) as a dashed
// white-on-black frame; the current colour is white afterwards.
void LayerDashedLines(unsigned int mode, const float (*points)[2], int count);

// How far a node stands from the canvas origin at most, on either axis: the
// node editor lays nodes out and draws them in floats, which still resolve a
// sixteenth of a unit there (at 1e7 only whole units, and pins and names would
// step by a pixel or three). A position beyond it, or one that is not a
// number, reads as 0, as a missing one does.
constexpr float kLayerPositionLimit = 1e6f;
// The position v as a layer keeps it (and as the editor keeps its view,
// within a limit of its own).
float LayerPosition(double v, float limit = kLayerPositionLimit);

// Makes a layer of a declared type (the declaration is the type).
using LayerCreator = Layer* (*)(const LayerDecl& decl);
template <class T>
Layer* LayerNew(const LayerDecl& decl)
{
    return new T(decl);
}

// ---------------------------------------------------------------------------
// The effect-layer pattern. A layer type is its declaration: name, category,
// pins, parameter table (declaration order is the order of the parameter
// window and of the node's pins) and fragment shader, a .glsl file beside the
// layer compiled in as text (layer_glsl::<file stem>). EffectLayer does the
// rest: Init makes a framebuffer at the engine's size and the program from
// the standard vertex stage and the fragment (both within the memory budget,
// which the render targets and every layer share), with input i's sampler on
// unit i and each parameter's uniform location cached; Render binds, sets the
// uniforms, draws the quad, releases and publishes the colour texture on
// output 0; the destructor releases what Init made, and Init makes again
// what a lost GL context took. A layer that needs more
// derives from EffectLayer, names itself in `create` and overrides a hook:
// InitUniforms (set once: sizes, kernels), SetUniforms (set by hand every
// frame), Draw (another quad or blend state), or Render itself for several
// passes, made of the same helpers (CreateFBO, CreateProgram or LoadFiles,
// BeginPass, BindInputs or DrawFrom, EndPass) and publishing the last pass
// through DeployedFBO. `keepsOutput` leaves the last output in place when a
// frame cannot render. Every type is registered once, in the table of
// layers/layers.cpp.
// ---------------------------------------------------------------------------
struct LayerDecl {
    const char* type;
    const char* category;
    std::vector<std::string> inputs = {};
    std::vector<std::string> outputs = {};
    std::vector<LayerParameter> parameters = {};
    const char* fragment = nullptr;
    LayerCreator create = nullptr;  // null: a plain EffectLayer
    // The sampler of input i, bound on unit i; one input defaults to "texture".
    std::vector<std::string> samplers = {};
    const char* vertex = nullptr;  // null: the standard vertex stage
    bool keepsOutput = false;
    // Built-in shader files, read through the file system, in place of the
    // texts above: one file with "vertex:" and "fragment:" sections, or a
    // vertex file and a fragment file.
    std::vector<std::string> files = {};
    // What the layer reference (docs/layers.md) says of the type beyond its
    // pins and parameters, in Markdown; null for nothing.
    const char* note = nullptr;
};

// A new layer of the declared type.
Layer* LayerCreate(const LayerDecl& decl);
// A layer for a document's element of a type the registry lacks (a file of a
// newer build, a type since renamed): it keeps the element as it was read and
// saves it back unchanged, has pins for the links that name it, makes no GL
// object and renders nothing.
Layer* LayerKeepUnknown(const std::string& type);
// What such a layer keeps in memory of the element it reads.
uint64_t LayerKeptBytes(const jsonxx::Object& element);
// The error box for a type the registry lacks: "%s layer creator not found!",
// followed by the places of its layers when they are known.
void LayerReportUnknown(const std::string& type, const std::vector<std::string>& places = {});

// The layers of types the registry lacks that one load meets: one box per type
// for the whole load, however many graphs and layers have it, naming where
// they are ("graph intro, layer 2").
class LayerUnknownTypes {
public:
    void Add(const std::string& type, const std::string& place);
    // The boxes, in the order the types were met; then none is left to show.
    void Report();

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> types;
};

// What flows through a pin this frame; the layer never owns it.
struct LayerPin {
    std::string name;
    GLTexture* texture = nullptr;
};

// ---------------------------------------------------------------------------
// Layer: one node of a graph. A set of animatable parameters that reads the
// textures on its inputs and publishes textures on its outputs. Every live
// layer is in DeploySources().
// ---------------------------------------------------------------------------
class Layer : public Parameters, public DeploySource {
public:
    explicit Layer(const LayerDecl& decl);
    ~Layer() override;

    // "deployTexture" and "enable" when present with their own types, then
    // the parameter set. A mistyped key keeps the field, with a line naming
    // the layer and the key.
    void Load(const jsonxx::Object& o) override;
    void Save(jsonxx::Object& o) override;

    // Makes what is missing of the GL objects; repeated calls are harmless.
    virtual void Init() = 0;
    // One frame: leaves on every output the texture it made, or null.
    void Render() override = 0;
    // Controls drawn under the layer's node in the graph editor.
    virtual void NodeGUI() {}
    // "px" and "py", where its node is.
    virtual void SavePosition(jsonxx::Object& o) const;
    // Of a type the registry lacks (LayerKeepUnknown).
    virtual bool Unknown() const { return false; }
    // What it keeps of its element as read, in memory (LayerKeptBytes).
    virtual uint64_t KeptBytes() const { return 0; }
    // A document's link names pin slot of this layer (an input or an
    // output): a layer of an unknown type grows its pins to show the link;
    // the others have theirs declared.
    virtual void PinLinked(bool /*input*/, int /*slot*/) {}
    // The layer draws nothing while input slot carries no picture (the
    // pass-through layers read only their first input, a Split shows the
    // other half).
    virtual bool NeedsInput(size_t /*slot*/) const { return true; }
    // What the layer lacks of the host's to draw (a Texture layer's index past
    // the textures handed over), for a line; empty when nothing.
    virtual std::string Lacks() const { return {}; }
    // Hands DeployedFBO()'s colour texture to the engine's deployed list.
    void DeployColorTexture() override;
    // Parameters back to their declared values.
    void ResetParameters();
    // Type, pins with their textures and position, to the log.
    void Debug() const;

    // The full-viewport quad, (-1, 1) to (1, -1), no texture coordinates.
    static void DrawQuad();

    // The value array of a declared parameter; gParameterDummy for a name
    // that is not declared.
    float* Value(const char* parameter) const;

    // The texture is one of the layer's own (what it publishes of itself).
    virtual bool Holds(const GLTexture* /*texture*/) const { return false; }
    // What its framebuffers hold in the live context.
    virtual uint64_t FramebufferBytes() const { return 0; }
    // The memory budget refused the layer in the live context: it holds no
    // framebuffer and no program there and renders nothing.
    bool Refused() const;
    // A line has said so (LayersReportRefused).
    bool refusalReported = false;
    // Which of the budget's limits refused it.
    MemoryOver refusedBy = MemoryOver::NONE;

    const LayerDecl& decl;
    std::string type;
    std::vector<LayerPin> inputs;
    std::vector<LayerPin> outputs;
    // Where its node stands (LayerPosition).
    float x = 0;
    float y = 0;
    bool enable = true;

protected:
    // The framebuffer whose colour texture the layer deploys, or null.
    virtual FBO* DeployedFBO() { return nullptr; }

    // One value array per row of decl.parameters.
    std::vector<float*> values;
    unsigned int refusedIn = 0;  // the GL context the budget refused the layer in
};

// One line per limit naming the layers of a graph (by their index in layers)
// that the memory budget refused and that no line has named yet.
void LayersReportRefused(const std::string& graph, const std::vector<Layer*>& layers);

// The common single-pass effect; see the pattern above.
class EffectLayer : public Layer {
public:
    explicit EffectLayer(const LayerDecl& decl);
    ~EffectLayer() override;

    void Init() override;
    void Render() override;
    bool Holds(const GLTexture* texture) const override;
    uint64_t FramebufferBytes() const override;

protected:
    FBO* DeployedFBO() override { return fbo; }

    // With the program in use, right after it was built.
    virtual void InitUniforms() {}
    // With the program in use, every frame after the table's uniforms.
    virtual void SetUniforms() {}
    // Between binding the inputs and releasing them.
    virtual void Draw() { DrawQuad(); }

    // A framebuffer at the engine's size, colour only, owned by the layer;
    // null (logged) when it cannot be made, and null when it does not fit the
    // memory budget: the layer is then refused (Afford).
    FBO* CreateFBO();
    // A program from the standard vertex stage (or vertex) and fragment, both
    // text, with the declared samplers on their units; owned by the layer;
    // null when it does not build, and null, not compiled, for a refused
    // layer or one the program's estimated cost refuses (Afford).
    Program* CreateProgram(const char* fragment, const char* vertex = nullptr);
    // What a further program needs set beyond its samplers (sizes, cached
    // uniform locations), run with it in use after it is built, and again
    // whenever it is built anew in a new context.
    using ProgramSetup = std::function<void(Program&)>;
    // As CreateProgram for a program set up by the caller (files, sections),
    // with samplers[i] on unit i.
    Program* LoadProgram(std::unique_ptr<Program> made, const std::vector<std::string>& samplers,
                         ProgramSetup setup = nullptr);
    // As LoadProgram, from built-in shader files: one file with sections, or a
    // vertex file and a fragment file.
    Program* LoadFiles(const std::vector<std::string>& files, const std::vector<std::string>& samplers,
                       ProgramSetup setup = nullptr);
    // The size the layer renders at (its framebuffer's, else the engine's), as
    // floats under the names given (null: left out), on shader, which is in use.
    void SetSizeUniforms(Program& shader, const char* width = "width", const char* height = "height");
    // Objects made in a context that is gone are made again, at their own
    // size, in the live one (the records, and so every pointer, stay), the
    // programs only while the budget does not refuse the layer. A layer with
    // an Init of its own calls it first.
    void Revive();
    // Every input has a texture with a GL name: a pin that carries no image
    // must not let the pass sample whatever is bound on its unit.
    bool InputsReady() const;
    // The object belongs to the live GL context.
    static bool Live(const FBO* target);
    static bool Live(const Program* shader);
    // Binds fbo, clears it to (0, 0, 0, 0) and uses program.
    static void BeginPass(FBO& fbo, Program& program);
    static void EndPass(FBO& fbo);
    void BindInputs();
    void UnbindInputs();
    // The quad with source bound on unit 0, for a pass that reads another pass.
    static void DrawFrom(GLTexture& source);
    // The table's uniforms of the main program from their cached locations.
    void SetTableUniforms();

    FBO* fbo = nullptr;
    Program* program = nullptr;

private:
    struct Uniform {
        int location;
        unsigned int type;
    };
    struct OwnedProgram {
        std::unique_ptr<Program> program;
        std::vector<std::string> samplers;
        ProgramSetup setup;
    };
    // Samplers on their units, then the program's own setup, with it in use.
    static void SetUp(const OwnedProgram& owned);
    // An object of bytes fits the memory budget beside everything made
    // (MemoryCheckNow). When it does not, the layer is refused in the live
    // context: its framebuffers and programs are released (the records
    // stay), and it asks for none until a new context.
    bool Afford(uint64_t bytes);
    // The deployed list must not keep the names of the layer's textures.
    void TexturesGone() const;
    // The main program's parameter uniforms, then InitUniforms.
    void PrepareProgram();

    std::vector<Uniform> uniforms;  // one per parameter row, location -1 when none
    std::vector<std::unique_ptr<FBO>> fbos;
    std::vector<OwnedProgram> programs;
};

// An effect whose shader is told once the size it renders at, as the floats
// "width" and "height".
class SizedEffectLayer : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    void InitUniforms() override { SetSizeUniforms(*program); }
};

// ---------------------------------------------------------------------------
// Registry: the layer types by name, in byte order of their names.
// ---------------------------------------------------------------------------
class LayerRegistry {
public:
    // False, with a line, for a duplicate name (the first stays), a name,
    // category or pin name of kLayerNameSize bytes or more, or more than
    // kLayerMaxPins pins on a side.
    bool Register(const LayerDecl& decl);
    // The declaration of a type, null when there is none.
    const LayerDecl* Find(const std::string& type) const;
    // A new layer of the type; null and LayerReportUnknown when there is
    // none.
    Layer* Create(const std::string& type) const;
    const std::map<std::string, const LayerDecl*>& Types() const { return types; }

private:
    std::map<std::string, const LayerDecl*> types;
};

// The engine's layer types, registered from the table on first use.
const LayerRegistry& Layers();
