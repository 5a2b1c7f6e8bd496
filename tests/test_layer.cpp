// Layers: the registry's checks and lookups, the layer base (name, document,
// debug lines, reset) and the effect pattern on the GPU: pixels, uniforms,
// hooks, failures, release and deployed names (GL tests need a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "layer_fixture.h"
#include "layers/layer.h"
#include "log/log.h"
#include "log/strings.h"
#include "test_glsl.h"
#include "test_support.h"

using P = LayerParameter;

namespace {

// ---------------------------------------------------------------------------
// Layers declared for the tests
// ---------------------------------------------------------------------------

const LayerDecl kMix{
    "TestMix",          "filter", {"in"}, {"out"}, {P::FloatRange("colorMix", 1, 0, 1), P::Color4("tint", 1, 1, 1, 1)},
    test_glsl::test_mix};

// Two inputs and a "mode" combo. The pixel test reads mode 0 as the first input and mode 1 as the
// second. The missing-input test uses this declaration as the layer that keeps its last output.
const LayerDecl kPick{"TestPick",           "blend", {"base", "blend"}, {"out"}, {P::Combo("mode", "base,blend", 0)},
                      test_glsl::test_pick, nullptr, {"base", "blend"}, nullptr, true};

// Size from the framebuffer once at Init; "level" set by hand, halved.
class HooksLayer : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

protected:
    // Runs at Init with the framebuffer's size, so the hooks case run at 3 by 2 expects 3 and 2 in
    // its first two channels.
    void InitUniforms() override { program->SetUniform2f("size", float(fbo->width), float(fbo->height)); }
    // Reads the hand-set level on every frame and halves it: level 1 gives 0.5, which reads back
    // as 128 in the hooks case's third channel.
    void SetUniforms() override { program->SetUniform1f("level", Value("level")[0] * 0.5f); }
};

// LayerNew<HooksLayer> makes the creator build the subclass, so its two hooks run. With no inputs,
// the release test can render it without supplying a texture.
const LayerDecl kHooks{
    "TestHooks",         "input", {}, {"out"}, {P::FloatRange("level", 1, 0, 1).ByHand()}, test_glsl::test_hooks,
    LayerNew<HooksLayer>};

// The failure test expects this shader not to build, giving an empty output and at least one box.
const LayerDecl kBroken{"TestBroken", "filter", {"in"}, {"out"}, {}, test_glsl::test_broken};

// A parameter the shader does not have.
const LayerDecl kMissing{"TestMissing",
                         "filter",
                         {"in"},
                         {"out"},
                         {P::FloatRange("colorMix", 0, 0, 1), P::Color4("tint", 1, 1, 1, 1), P::Float("absent", 2)},
                         test_glsl::test_mix};

// Same pixel everywhere: its value, or a failure naming what differs.
::testing::AssertionResult Uniform(const std::vector<unsigned char>& pixels, std::vector<int> rgba)
{
    // An empty read means the run produced no output, and that never counts as uniform.
    if (pixels.empty()) return ::testing::AssertionFailure() << "no output";
    // Each byte is checked against channel i % 4 of the expected colour, within 2 for rounding.
    // For example, byte 6 is the third channel of the second pixel and is checked against rgba[2].
    for (size_t i = 0; i < pixels.size(); i++)
        if (std::abs(int(pixels[i]) - rgba[i % 4]) > 2)
            return ::testing::AssertionFailure() << "pixels " << PixelsText(pixels);
    return ::testing::AssertionSuccess();
}

class LayerTest : public GLTest {};

}  // namespace

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

TEST(LayerRegistry, LooksUpByNameInByteOrderAndNeverThrows)
{
    const LayerDecl chromatik{"Chromatik", "filter", {"in"}, {"out"}, {}};
    const LayerDecl crt{"CRT", "filter", {"in"}, {"out"}, {}};
    const LayerDecl dummy{"Dummy", "", {"in"}, {"out"}, {}};
    LayerRegistry registry;
    for (const LayerDecl* decl : {&chromatik, &crt, &dummy}) ASSERT_TRUE(registry.Register(*decl));

    std::string order;
    // Types() iterates in byte order, so "CRT" comes before "Chromatik" because 'R' (0x52) is
    // below 'h' (0x68).
    for (const auto& entry : registry.Types()) order += entry.first + " ";
    EXPECT_EQ(order, "CRT Chromatik Dummy ");

    // Lookups match exactly: the lower-case name, the empty name and a trailing space each find
    // nothing.
    const struct {
        const char* name;
        const LayerDecl* found;
    } lookups[] = {{"CRT", &crt}, {"Chromatik", &chromatik}, {"Dummy", &dummy}, {"crt", nullptr},
                   {"", nullptr}, {"Dummy ", nullptr}};
    for (const auto& lookup : lookups) EXPECT_EQ(registry.Find(lookup.name), lookup.found) << lookup.name;

    // An unknown name returns null and raises a single box rather than throwing.
    BoxCapture boxes;
    EXPECT_EQ(registry.Create("Bogus"), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Bogus layer creator not found!");
}

TEST(LayerRegistry, RejectsNamesAndPinListsTheEditorCannotHold)
{
    // 31 characters and 15 pins are the largest accepted sizes. Each case below exceeds one limit
    // by one, and the final Register of longest confirms the bound.
    const std::string n31(31, 'a'), n32(32, 'b');
    const std::vector<std::string> pins15(15, "in"), pins16(16, "in");
    const LayerDecl longest{n31.c_str(), n31.c_str(), pins15, pins15, {}};
    const LayerDecl cases[] = {
        {n32.c_str(), "filter", {"in"}, {"out"}, {}},
        {"LongCategory", n32.c_str(), {"in"}, {"out"}, {}},
        {"LongPin", "filter", {n32}, {"out"}, {}},
        {"LongOutPin", "filter", {"in"}, {n32}, {}},
        {"ManyInputs", "filter", pins16, {"out"}, {}},
        {"ManyOutputs", "filter", {"in"}, pins16, {}},
        {nullptr, "filter", {}, {}, {}},
    };
    LayerRegistry registry;
    for (const LayerDecl& decl : cases) {
        // A fresh capture per case, so each rejection must log exactly one error line, including
        // the null type.
        LogCapture log;
        EXPECT_FALSE(registry.Register(decl)) << (decl.type ? decl.type : "(null)");
        EXPECT_EQ(log.Errors(), 1) << (decl.type ? decl.type : "(null)");
    }
    // No rejected declaration leaves an entry behind.
    EXPECT_TRUE(registry.Types().empty());
    EXPECT_TRUE(registry.Register(longest));
}

TEST(LayerRegistry, ADuplicateKeepsTheFirstWithOneBox)
{
    const LayerDecl first{"Glitch", "distort", {"in"}, {"out"}, {}};
    const LayerDecl second{"Glitch", "x", {"in"}, {"out"}, {}};
    LayerRegistry registry;
    BoxCapture boxes;
    EXPECT_TRUE(registry.Register(first));
    EXPECT_FALSE(registry.Register(second));
    // Find returns the first declaration's address, so the second one's category "x" was never
    // stored.
    EXPECT_EQ(registry.Find("Glitch"), &first);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "duplicate layer type : Glitch");
}

TEST(LayerRegistry, EveryRegisteredTypeMakesALayerOfItsOwnType)
{
    // Walks the global registry, so every type the program registers is checked for type name and
    // pin counts.
    for (const auto& [type, decl] : Layers().Types()) {
        std::unique_ptr<Layer> layer(Layers().Create(type));
        ASSERT_NE(layer, nullptr) << type;
        EXPECT_EQ(layer->type, type);
        EXPECT_EQ(layer->inputs.size(), decl->inputs.size()) << type;
        EXPECT_EQ(layer->outputs.size(), decl->outputs.size()) << type;
    }
}

// ---------------------------------------------------------------------------
// Layer base (no GL)
// ---------------------------------------------------------------------------

TEST(Layer, DeclarationBecomesParametersAndPinsAndANameOfItsOwn)
{
    EffectLayer layer(kMix);
    // The name is the type, a space, "0x" and 16 upper-case hex digits. The prefix is 10
    // characters, so the name is 26 in all.
    const std::string prefix = "TestMix 0x";
    ASSERT_EQ(layer.name.size(), prefix.size() + 16) << layer.name;
    EXPECT_EQ(layer.name.substr(0, prefix.size()), prefix);
    EXPECT_EQ(layer.name.find_first_not_of("0123456789ABCDEF", prefix.size()), std::string::npos) << layer.name;
    EXPECT_EQ(layer.type, "TestMix");
    ASSERT_EQ(layer.order.size(), 2u);
    EXPECT_EQ(layer.records.at("colorMix")->min, std::vector<float>{0});
    EXPECT_EQ(layer.Value("tint")[3], 1.0f);
    // An unknown parameter returns the shared dummy rather than null.
    EXPECT_EQ(layer.Value("nothing"), gParameterDummy);
    ASSERT_EQ(layer.inputs.size(), 1u);
    EXPECT_EQ(layer.inputs[0].name, "in");
    EXPECT_EQ(layer.outputs[0].name, "out");
    EXPECT_EQ(layer.outputs[0].texture, nullptr);
    EXPECT_TRUE(layer.enable);
    // Construction adds the layer to the deploy sources and destruction removes it, so after the
    // inner scope only the outer layer remains.
    EXPECT_EQ(DeploySources().count(&layer), 1u);
    {
        EffectLayer other(kMix);
        EXPECT_NE(other.name, layer.name);
        EXPECT_EQ(DeploySources().count(&other), 1u);
    }
    EXPECT_EQ(DeploySources().size(), 1u);
}

TEST(Layer, LoadTakesOnlyKeysOfTheirOwnTypeAndSaveRoundTrips)
{
    // The second case has two keys of the wrong type: each logs an error and each field keeps its
    // default. A null enable is one error.
    const struct {
        const char* text;
        bool enable;
        const char* deployTexture;
        int errors;
    } cases[] = {
        {R"({"enable": false, "deployTexture": "d"})", false, "d", 0},
        {R"({"enable": 0, "deployTexture": 7})", true, "", 2},
        {R"({"enable": null})", true, "", 1},
        {R"({})", true, "", 0},
    };
    for (const auto& c : cases) {
        EffectLayer layer(kMix);
        LogCapture log;
        layer.Load(Parse(c.text));
        EXPECT_EQ(layer.enable, c.enable) << c.text;
        EXPECT_EQ(layer.deployTexture, c.deployTexture) << c.text;
        EXPECT_EQ(log.Errors(), c.errors) << c.text;
        if (c.errors) {
            // The error line names the layer, so the message can be traced to it.
            EXPECT_TRUE(log.Contains(layer.name)) << "the line names the layer";
        }
    }

    EffectLayer saved(kMix);
    saved.enable = false;
    saved.deployTexture = "foo";
    saved.Value("colorMix")[0] = 0.25f;
    jsonxx::Object o;
    // Save writes the type and a gui object but no name key.
    saved.Save(o);
    EXPECT_EQ(o.get<jsonxx::String>("type"), "TestMix");
    EXPECT_TRUE(o.has<jsonxx::Object>("gui"));
    EXPECT_FALSE(o.has<jsonxx::String>("name"));

    EffectLayer loaded(kMix);
    // The round trip goes through JSON text, so the values must survive printing and parsing.
    loaded.Load(Parse(o.json()));
    EXPECT_FALSE(loaded.enable);
    EXPECT_EQ(loaded.deployTexture, "foo");
    EXPECT_EQ(loaded.Value("colorMix")[0], 0.25f);
}

TEST(Layer, ResetBringsBackTheDeclaredValuesOnly)
{
    EffectLayer layer(kMix);
    // The map array sets the declared colorMix and also creates an undeclared record, "extra".
    layer.Load(Parse(R"({"map": [{"name": "colorMix", "type": 0, "size": 1, "values": [0.5]},
                                 {"name": "extra", "type": 0, "size": 1, "values": [3]}]})"));
    layer.Value("tint")[1] = 0;
    ASSERT_EQ(layer.Value("colorMix")[0], 0.5f);
    // Reset restores declared parameters, including tint, which was changed by hand and not by the
    // document.
    layer.ResetToDefaults();
    EXPECT_EQ(layer.Value("colorMix")[0], 1.0f);
    EXPECT_EQ(layer.Value("tint")[1], 1.0f);
    EXPECT_EQ(layer.records.at("extra")->value[0], 3.0f) << "a record only the document made has no default";
}

TEST(Layer, DebugListsTypePinsAndPosition)
{
    EffectLayer layer(kMix);
    GLTexture texture;
    layer.inputs[0].texture = &texture;
    layer.x = 1.5f;
    LogCapture log;
    layer.Debug();
    std::vector<std::string> messages;
    // Drops everything up to the first space, which is the file:line prefix, leaving only the
    // message.
    for (const std::string& line : log.Lines()) messages.push_back(line.substr(line.find(' ') + 1));
    const std::vector<std::string> expected = {
        "*** " + StringPointer(&layer) + " ***",
        "type : TestMix",
        " inputs 1:",
        "0 in " + StringPointer(&texture),
        " outputs 1:",
        "0 out " + StringPointer(nullptr),
        "1.500000, 0.000000",
    };
    EXPECT_EQ(messages, expected);
}

// ---------------------------------------------------------------------------
// The effect pattern on the GPU
// ---------------------------------------------------------------------------

TEST_F(LayerTest, DeclaredLayersRenderTheirPixels)
{
    // Normalised, grey is 0.2, 0.4 and 0.6. The inverse case expects 255 minus each channel (204,
    // 153, 102) with alpha kept.
    const std::vector<unsigned char> grey = {51, 102, 153, 255}, red = {255, 0, 0, 255}, green = {0, 255, 0, 128};
    const struct {
        const char* what;
        const LayerDecl& decl;
        LayerRun run;
        std::vector<int> expected;
    } cases[] = {
        {"inverse", kMix, {{grey}}, {204, 153, 102, 255}},
        {"no mix", kMix, {{grey}, {{"colorMix", {0}}}}, {51, 102, 153, 255}},
        {"half tint", kMix, {{grey}, {{"colorMix", {0}}, {"tint", {1, 0.5f, 0, 1}}}}, {51, 51, 0, 255}},
        {"int uniform 0: unit 0", kPick, {{red, green}}, {255, 0, 0, 255}},
        {"int uniform 1: unit 1", kPick, {{red, green}, {{"mode", {1}}}}, {0, 255, 0, 128}},
        {"hooks", kHooks, {{}, {{"level", {1}}}, 3, 2}, {3, 2, 128, 255}},
        {"uniform not in the shader", kMissing, {{grey}}, {51, 102, 153, 255}},
    };
    // One capture spans all seven runs, so boxes from every case are counted together.
    BoxCapture boxes;
    for (const auto& c : cases) EXPECT_TRUE(Uniform(RunLayer(c.decl, c.run), c.expected)) << c.what;
    // The missing uniform was reported once, by name.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Only kMissing's "absent" has no uniform in the shader, so this is the single box all the
    // cases raised.
    EXPECT_EQ(boxes.Boxes()[0].text, "absent name shader texture location not found!");
}

TEST_F(LayerTest, UniformsFollowTheParametersFrameByFrame)
{
    ScopedEngine engine(2, 2);
    {
        EffectLayer layer(kMix);
        GLTexture input;
        // Four identical RGBA pixels for the 2 by 2 input.
        const unsigned char grey[16] = {51, 102, 153, 255, 51, 102, 153, 255, 51, 102, 153, 255, 51, 102, 153, 255};
        input.Create(2, 2, GL_NEAREST, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, grey);
        layer.inputs[0].texture = &input;
        layer.Init();
        // The same layer renders three frames, so each Render must upload the current colorMix
        // rather than the value it had at Init.
        for (float mix : {1.0f, 0.0f, 0.5f}) {
            layer.Value("colorMix")[0] = mix;
            layer.Render();
            ASSERT_NE(layer.outputs[0].texture, nullptr);
            // Each channel c goes from c to 255 - c.
            std::vector<int> expected;
            // At mix 0.5, 51 gives 51 + 153 * 0.5 + 0.5 = 128 after truncation. Mix 1 gives 204,
            // and mix 0 leaves 51.
            for (int c : {51, 102, 153}) expected.push_back(int(c + (255 - 2 * c) * mix + 0.5f));
            expected.push_back(255);
            EXPECT_TRUE(Uniform(ReadTextureRGBA(layer.outputs[0].texture->id, 2, 2), expected)) << mix;
        }
    }
}

TEST_F(LayerTest, InitMakesEachObjectOnceAndAMissingInputPublishesNull)
{
    ScopedEngine engine(4, 4);
    {
        LogCapture log;
        EffectLayer layer(kMix);
        layer.Init();
        std::string fboLine, programLine;
        int fbos = 0, programs = 0;
        // Counts framebuffer-creation and program-load lines from the first Init.
        for (const std::string& line : log.Lines()) {
            fbos += line.find("create fbo") != std::string::npos;
            programs += line.find(" load ") != std::string::npos;
        }
        // The capture still holds the first Init's lines, so a count that stays at 1 means the
        // second Init made nothing new.
        layer.Init();
        int fbosAgain = 0;
        for (const std::string& line : log.Lines()) fbosAgain += line.find("create fbo") != std::string::npos;
        EXPECT_EQ(fbos, 1);
        EXPECT_EQ(fbosAgain, 1);
        EXPECT_EQ(programs, 1);

        // Without its input the layer renders nothing and publishes null,
        // unless it keeps its last output.
        GLTexture stale;
        // A stale pointer is planted in the output; a Render with no input must clear it.
        layer.outputs[0].texture = &stale;
        layer.Render();
        EXPECT_EQ(layer.outputs[0].texture, nullptr);

        // kPick is never given inputs either, yet it keeps the planted texture.
        EffectLayer keeper(kPick);
        keeper.Init();
        keeper.outputs[0].texture = &stale;
        keeper.Render();
        EXPECT_EQ(keeper.outputs[0].texture, &stale);
        // Neither missing input counts as an error.
        EXPECT_EQ(log.Errors(), 0);
    }
}

TEST_F(LayerTest, AProgramThatDoesNotBuildLeavesTheOutputNull)
{
    BoxCapture boxes;
    // One RGBA pixel of input. The empty result means no output texture was read.
    EXPECT_TRUE(RunLayer(kBroken, {{{1, 2, 3, 4}}}).empty());
    EXPECT_FALSE(boxes.Boxes().empty());
    // The failed build must leave no pending GL error behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LayerTest, DestroyedLayersReleaseTheirObjectsAndDeployedNames)
{
    ScopedEngine engine(4, 4);
    DeployTextures& list = *engine->measurements.deployTextures;
    GLuint fbo = 0, texture = 0, program = 0;
    {
        auto layer = std::make_unique<EffectLayer>(kHooks);
        layer->Init();
        layer->Render();
        ASSERT_NE(layer->outputs[0].texture, nullptr);
        texture = layer->outputs[0].texture->id;
        // What the layer owns, found through the names it published.
        GLint bound = 0;
        // Deploying records the layer's output as the last texture, which SaveName then binds to
        // "d".
        layer->DeployColorTexture();
        EXPECT_EQ(list.lastTexture, texture);
        ASSERT_TRUE(list.SaveName("d"));
        EXPECT_EQ(enPostProcessGetTexture("d"), texture);
        layer->DeployColorTexture();  // the naming dialog now waits on this layer
        glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
        EXPECT_EQ(bound, 0) << "the program is released after the pass";
        // Object ids are parsed from the log store's "create fbo" and "load" lines, and the last
        // match of each wins.
        for (const std::string& line : LogStoreLines()) {
            unsigned id = 0, w = 0, h = 0;
            if (sscanf(line.c_str(), "%*s create fbo %u %ux%u", &id, &w, &h) == 3) fbo = id;
            if (sscanf(line.c_str(), "%*s load %u", &id) == 1) program = id;
        }
        ASSERT_TRUE(glIsFramebuffer(fbo));
        ASSERT_TRUE(glIsProgram(program));
    }
    // Leaving the scope destroys the layer. It must delete its framebuffer, texture and program,
    // and drop every deployed name and last-texture entry that points at it.
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(list.Lookup("d"), 0u);
    EXPECT_EQ(enPostProcessGetTexture("d"), 0u);
    EXPECT_EQ(list.lastTexture, 0u);
    EXPECT_EQ(list.LastSource(), nullptr);
    EXPECT_FALSE(list.SaveName("e")) << "nothing left to name";
}

TEST_F(LayerTest, ALayerWithoutAFramebufferDeploysNothing)
{
    ScopedEngine engine(4, 4);
    {
        // The layer is never initialised, so it has no framebuffer, no request is raised and the
        // last texture stays 0.
        EffectLayer layer(kMix);
        layer.DeployColorTexture();
        EXPECT_FALSE(engine->measurements.deployTextures->request);
        EXPECT_EQ(engine->measurements.deployTextures->lastTexture, 0u);
    }
}

TEST_F(LayerTest, ALayersShaderTextIsNeverTakenForAFileName)
{
    TempDir dir(true);
    // The file holds a complete shader, so the plain program loads it by name.
    dir.Write("shader.frag", "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    BoxCapture boxes;
    for (bool textOnly : {false, true}) {
        Program program;
        program.textOnly = textOnly;
        program.vertex = layer_glsl::standard_vertex;
        program.fragment = "shader.frag";
        // As text, a file name does not compile; only a plain program reads the file.
        EXPECT_EQ(program.Load(), !textOnly) << textOnly;
    }
    // Only the text-only pass fails, and its one box is the only one raised.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}
