// What a host's call or a document gets wrong: each mistake gets one line that
// names it, however often the call is repeated in a frame loop; what the
// document holds is kept for the save; what is no mistake gets no line.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <engine.h>
#include "engine/engine.h"
#include "fbo/fbo.h"
#include "gl_fixture.h"
#include "platform/files.h"
#include "postprocesses/postprocess.h"
#include "program/program.h"
#include "test_support.h"

namespace {

const char* kPassVertex = "void main() { gl_Position = gl_Vertex; }\n";

// A graph "intro" that draws (a generator into the screen), one "lonely"
// without an output layer, one render target and one parameter.
const char* kProject = R"({
    "PostProcesses": {"map": [
        {"name": "intro", "layers": [{"type": "GradRot", "px": 0, "py": 0, "map": []},
                                     {"type": "Screen", "px": 200, "py": 0, "map": []}],
         "connects": [{"oL": 0, "oS": 0, "iL": 1, "iS": 0}]},
        {"name": "lonely", "layers": [{"type": "GradRot", "px": 0, "py": 0, "map": []}], "connects": []}]},
    "RenderTargets": {"vector": [{"width": 8, "height": 8, "depth": false, "samples": 0, "mipmap": false}]},
    "Parameters": {"map": [{"name": "glow", "type": 0, "size": 1, "values": [1], "input": ""}]}
})";

// Files the shader cases read, from the working folder. Each error sits on a
// line of its own file that splicing moves elsewhere in the compiled text.
void WriteShaders(const TempDir& dir)
{
    dir.Write("common.glsl", "// shared helpers\nfloat f() {\n  return y;\n}\n");
    dir.Write("bad_include.frag",
              "#version 120\n#pragma include \"common.glsl\"\nvoid main() { gl_FragColor = vec4(f()); }\n");
    dir.Write("good.glsl", "// three\n// lines\nfloat g() { return 1.0; }\n");
    dir.Write("bad_after.frag",
              "#version 120\n#pragma include \"good.glsl\"\nvoid main() {\n  gl_FragColor = vec4(w);\n}\n");
    dir.Write("effect.glsl", "#version 120\n// shared\nvertex:\nvoid main() { gl_Position = gl_Vertex; }\nfragment:\n"
                             "void main() {\n  gl_FragColor = vec4(z);\n}\n");
    dir.Write("notanimage.png", "plain text");
}

class Errors : public GLTest {
protected:
    TempDir dir{true};
    ScopedEngine engine{64, 64};
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The lines of the log that contain text.
int CountLines(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const std::string& line : log.Lines()) count += line.find(text) != std::string::npos;
    return count;
}

}  // namespace

TEST_F(Errors, EachMistakeGetsOneLineThatNamesIt)
{
    WriteShaders(dir);
    const struct {
        const char* what;
        std::string document;         // loaded first; "" for none
        std::function<void()> call;   // a bad call; null for a bad document alone
        int times;                    // a frame loop calls it over and over
        const char* line;             // the line, in part
        bool error;                   // an error line ("*** ") or a note
        const char* never = nullptr;  // a line the mistake used to give instead
    } cases[] = {
        {"a misspelt graph name", kProject, [] { enPostProcessRender("intr"); }, 3,
         "graph \"intr\" is not in the project (intro, lonely), nothing drawn", true},
        {"a graph without an output layer", kProject, [] { enPostProcessRender("lonely"); }, 3,
         "graph \"lonely\" draws nothing: it needs a Screen or Split layer", true},
        {"no render targets", "",
         [] {
             enRenderTargetBind(0);
             enRenderTargetUnBind(0);
         },
         3, "render target 0 is not in the project, which has 0", true},
        {"a render target past the last", kProject, [] { enRenderTargetGetTextureColor(3); }, 3,
         "render target 3 is not in the project, which has 1", true},
        {"a misspelt parameter name", kProject, [] { enOutput("glwo"); }, 3,
         "\"glwo\" is not a parameter of the project, it reads 0", true},
        // As a host's init does: the engine is made after it.
        {"a parameter asked for before the project exists", "",
         [] {
             DeleteEngine();
             EXPECT_EQ(enOutput("glow"), gParameterDummy);
         },
         3, "enOutput(\"glow\") before the project exists (as in init): the shared dummy array, which stays the dummy",
         true},
        {"an input sent before the project exists", "",
         [] {
             DeleteEngine();
             enInput2("beat", 1, 2);
         },
         3, "enInput2(\"beat\") before the project exists (as in init): nothing is set", true},
        {"a texture file that is missing", "", [] { enTextureLoad("missing.png"); }, 3, "missing.png not found!", true},
        {"a texture file that is no image", "", [] { enTextureLoad("notanimage.png"); }, 3,
         "notanimage.png: not an image the decoder reads", true},
        {"a deployed texture no layer deploys", kProject, [] { enPostProcessGetTexture("nope"); }, 3,
         "no layer deploys a texture named \"nope\"", true},
        {"a camera the project does not have", "", [] { enCameraRender("mian"); }, 3,
         "camera \"mian\" is not in the project: a new one is made", false},
        {"a shader file that is missing", "", [] { enProgramLoadFromShaders(kPassVertex, nullptr, "missing.frag"); }, 1,
         "missing.frag not found!", true},
        {"an error in an included shader file", "",
         [] { enProgramLoadFromShaders(kPassVertex, nullptr, "bad_include.frag"); }, 1,
         "common.glsl:3(9): error: `y' undeclared", true},
        {"an error after an include", "", [] { enProgramLoadFromShaders(kPassVertex, nullptr, "bad_after.frag"); }, 1,
         "bad_after.frag:4(22): error: `w' undeclared", true},
        {"an error in a section", "", [] { enProgramLoadFromGLSL("effect.glsl"); }, 1,
         "effect.glsl:7(22): error: `z' undeclared", true},
        {"a misspelt marker name", "",
         [] {
             gEngine->measurements.cpuEnabled = true;
             enCPUMarkerBegin("scene");
             enCPUMarkerEnd("scnee");
         },
         3, "marker \"scnee\" ends with no begin of that name", true},
        {"a folder that is missing", "",
         [] {
             StringList* list = enFileGetFiles("nofolder", "*.json");
             enStringListFree(&list);
         },
         1, "nofolder: no such folder", true},
        {"an unknown resource module", "",
         [] {
             enFileAddRes("nope.dll");
             enFileClearRes();
             enFileAddRes("engine.dll");
         },
         1, "resource module nope.dll is not known", true},
        {"a syntax error in the document", "{\"Sync\": {\"bpm\": 120}\n  \"Inputs\": {}}", nullptr, 1,
         "project document could not be read: not a JSON object at line 2, column 3: expected ',' or '}'", true},
        {"a misspelt part of the document", R"({"PostProcess": {"map": []}})", nullptr, 1,
         "\"PostProcess\" is not a part of a project (Inputs, Cameras, Parameters, RenderTargets, PostProcesses, "
         "Sync), kept as it is",
         true},
        {"a misspelt layer parameter",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [
             {"type": "C64", "px": 0, "py": 0, "map": [{"name": "sise", "values": [2]}]}], "connects": []}]}})",
         nullptr, 1, "graph g, layer 0 (C64): \"sise\" is not one of its parameters (size), kept unused", true,
         "outside 1..4"},
        {"a layer parameter bound to an undeclared input",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "Noise"},
             {"type": "Ripple", "map": [{"name": "phase", "input": "beet"}]}], "connects": []}]}})",
         nullptr, 1, "parameter phase of graph g, layer 1 (Ripple): input \"beet\" is not declared in \"Inputs\"",
         true},
        {"a misspelt camera parameter",
         R"({"Cameras": {"map": [{"name": "main", "map": [{"name": "fov", "values": [40]}]}]}})", nullptr, 1,
         "camera main: \"fov\" is not one of its parameters (center, cutting, eye, fovy, up), kept unused", true},
        {"a link to a layer that is not there",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "GradRot"}, {"type": "Screen"}],
             "connects": [{"oL": 0, "oS": 0, "iL": 4, "iS": 0}]}]}})",
         nullptr, 1, "graph g: link 0 dropped, its \"iL\" is no position in \"layers\" (0..1)", true},
        {"a graph reading a render target the project lacks",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [
             {"type": "R2T", "map": [{"name": "texture", "values": [2]}]}, {"type": "Screen"}],
             "connects": [{"oL": 0, "oS": 0, "iL": 1, "iS": 0}]}]}})",
         [] { enPostProcessRender("g"); }, 3,
         "graph g, layer 0 (R2T): render target 2 is not in the project, which has 0", true},
        {"a link that is no object",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "GradRot"}], "connects": [3]}]}})", nullptr, 1,
         "graph g: link 0 is not an object, skipped", true},
        {"a link into a pin the layer does not have",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "GradRot"}, {"type": "Screen"}],
             "connects": [{"oL": 0, "oS": 0, "iL": 1, "iS": 2}]}]}})",
         nullptr, 1, "graph g: link GradRot 0:[0] -> Screen 1:[2] names a pin its layer type does not have", true},
        {"a link out of a pin the layer does not have",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "GradRot"}, {"type": "Screen"}],
             "connects": [{"oL": 0, "oS": 1, "iL": 1, "iS": 0}]}]}})",
         nullptr, 1, "graph g: link GradRot 0:[1] -> Screen 1:[0] names a pin its layer type does not have", true},
        {"two graphs of one name",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": []}, {"name": "g", "layers": []}]}})", nullptr, 1,
         "PostProcesses: graph 1 is named \"g\" as an earlier one is, and replaces it", true},
        {"two Sync parts of one name",
         R"({"Sync": {"sync": {"bpm": 120, "parts": [{"name": "intro", "end.x": 1}, {"name": "verse", "end.x": 2},
             {"name": "intro", "end.x": 3}]}}})",
         nullptr, 1, "Sync: part 2 is named \"intro\" as an earlier one is, and replaces it", true},
        {"a parameter without size or values", R"({"Parameters": {"map": [{"name": "glow", "type": 0}]}})", nullptr, 1,
         "parameter glow: no \"size\" and no \"values\", used size 1", true, "outside 1..4"},
        {"a binding to an undeclared input",
         R"({"Parameters": {"map": [{"name": "glow", "type": 0, "size": 1, "values": [1], "input": "beat"}]}})",
         nullptr, 1, "parameter glow: input \"beat\" is not declared in \"Inputs\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(enNew(64, 64));
        LogCapture log;
        BoxCapture boxes;
        if (!c.document.empty()) enLoad(c.document.data(), int(c.document.size()), true, false);
        for (int i = 0; c.call && i < c.times; i++) c.call();
        EXPECT_EQ(CountLines(log, c.line), 1) << Joined(log.Lines());
        for (const std::string& line : log.Lines()) {
            if (line.find(c.line) == std::string::npos) continue;
            EXPECT_EQ(line.rfind("*** ", 0) == 0, c.error) << line;
        }
        if (c.never) {
            EXPECT_EQ(CountLines(log, c.never), 0);
        }
    }
}

// The smallest host engine.h shows sets no log callback: it still sees each
// error on stderr, once however often the frame loop repeats the call, and
// no note there; a host with a callback gets them through it alone.
TEST_F(Errors, WithoutALogCallbackErrorsReachStderrOnce)
{
    const struct {
        const char* what;
        const char* document;
        std::function<void()> call;  // repeated as a frame loop would; null for none
        const char* line;
        bool error;
    } cases[] = {
        {"a syntax error in the document", "{\"Sync\": {\"bpm\": 120}\n  \"Inputs\": {}}", nullptr,
         "project document could not be read: not a JSON object at line 2, column 3", true},
        {"a misspelt graph name", kProject, [] { enPostProcessRender("intr"); },
         "graph \"intr\" is not in the project (intro, lonely), nothing drawn", true},
        {"a misspelt layer parameter",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [
             {"type": "C64", "map": [{"name": "sise", "values": [2]}]}], "connects": []}]}})",
         nullptr, "graph g, layer 0 (C64): \"sise\" is not one of its parameters", true},
        {"a graph without an output layer", kProject, [] { enPostProcessRender("lonely"); },
         "graph \"lonely\" draws nothing", true},
        {"a camera the project does not have (a note)", kProject, [] { enCameraRender("mian"); },
         "camera \"mian\" is not in the project: a new one is made", false},
    };
    for (bool callback : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (callback ? ", with a callback" : ", without a callback"));
            ASSERT_TRUE(enNew(64, 64));
            std::unique_ptr<LogCapture> log;
            if (callback) log = std::make_unique<LogCapture>();
            else enLogAddCallBack(nullptr);
            testing::internal::CaptureStderr();
            enLoad(c.document, int(strlen(c.document)), true, false);
            for (int i = 0; c.call && i < 3; i++) c.call();
            const std::string err = testing::internal::GetCapturedStderr();
            int onStderr = 0;
            for (size_t at = err.find(c.line); at != std::string::npos; at = err.find(c.line, at + 1)) onStderr++;
            EXPECT_EQ(onStderr, c.error && !callback ? 1 : 0) << err;
            if (log) {
                EXPECT_EQ(CountLines(*log, c.line), 1);
            }
        }
    }
}

namespace {

// The driver refuses every framebuffer while it lives, as one may refuse a
// format.
class RefusedFramebuffers {
public:
    RefusedFramebuffers() : kept(__glewCheckFramebufferStatus)
    {
        __glewCheckFramebufferStatus = [](GLenum) -> GLenum { return GL_FRAMEBUFFER_UNSUPPORTED; };
    }
    ~RefusedFramebuffers() { __glewCheckFramebufferStatus = kept; }
    RefusedFramebuffers(const RefusedFramebuffers&) = delete;
    RefusedFramebuffers& operator=(const RefusedFramebuffers&) = delete;

private:
    PFNGLCHECKFRAMEBUFFERSTATUSPROC kept;
};

}  // namespace

// What went wrong, or what will happen, is said as it is: where a copy will
// be kept, the reason a write failed, whose framebuffer the driver refused,
// and a graph that draws nothing for want of an output is an error.
TEST_F(Errors, EachLineSaysWhatHappened)
{
    enum Kind { NOTE, ERROR_LINE, BOX };
    const struct {
        const char* what;
        std::function<void()> call;  // three times, as a frame loop or a user would
        std::string line;            // in part; a box's whole text
        Kind kind;
        int lines = 3;                    // as many as calls, or once per load
        const char* document = kProject;  // loaded before the calls
    } cases[] = {
        {"a document that cannot be read, at the start",
         [this] {
             dir.Write("demo.json", "{\"Sync\": {\"sync\": {\"bpm\": 90}");
             gEngine->Open("demo.json");
         },
         "demo.json will be kept whole in ./history before a save writes over it", NOTE},
        {"a history copy that cannot be written",
         [] {
             PlatformSetWriteFailureHook(
                 [](const std::string& path) { return path.find("/history/") != std::string::npos; });
             gEngine->Save("");
             PlatformSetWriteFailureHook(nullptr);
         },
         ".json could not be written: Input/output error", ERROR_LINE},
        {"a history folder that cannot be made",
         [this] {
             dir.Write("history", "a file where the folder goes");
             gEngine->Save("");
         },
         ".json could not be written: Not a directory", ERROR_LINE},
        {"a graph exported into a folder that is not there",
         [this] { gEngine->postProcesses.Find("intro")->Export(dir.File("nofolder/intro.json")); },
         "graph intro: " + dir.File("nofolder/intro.json") + " could not be written: No such file or directory",
         ERROR_LINE},
        {"a layer's framebuffer the driver refuses",
         [] {
             const std::string document = R"({"PostProcesses": {"map": [{"name": "intro", "layers": [
                 {"type": "GradRot"}, {"type": "Screen"}], "connects": [{"oL": 0, "oS": 0, "iL": 1, "iS": 0}]}]}})";
             RefusedFramebuffers refused;
             enLoad(document.data(), int(document.size()), true, false);
         },
         "graph intro, layer 0 (GradRot): the driver made no 64x64 framebuffer (GL_FRAMEBUFFER_UNSUPPORTED)", BOX},
        {"a render target's framebuffer the driver refuses, at the load",
         [] {
             RefusedFramebuffers refused;
             ASSERT_TRUE(enNew(64, 64));
             enLoad(kProject, int(strlen(kProject)), true, false);
         },
         "render target 0: the driver made no framebuffer (GL_FRAMEBUFFER_UNSUPPORTED)", BOX},
        {"a render target's framebuffer the driver refuses, at an edit",
         [] {
             RefusedFramebuffers refused;
             gEngine->renderTargets.SetSize(0, 16, 16);
         },
         "render target 0: the driver made no framebuffer (GL_FRAMEBUFFER_UNSUPPORTED)", BOX},
        {"a graph without a Screen or Split layer", [] { enPostProcessRender("lonely"); },
         "graph \"lonely\" draws nothing: it needs a Screen or Split layer with its input linked", ERROR_LINE, 1},
        {"a graph whose Screen layer has no input", [] { enPostProcessRender("open"); },
         "graph \"open\" draws nothing: it needs a Screen or Split layer with its input linked", ERROR_LINE, 1,
         R"({"PostProcesses": {"map": [{"name": "open", "layers": [{"type": "Screen"}], "connects": []}]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(enNew(64, 64));
        enFileClearPath();
        std::filesystem::remove_all(dir.File("history"));
        enLoad(c.document, int(strlen(c.document)), true, false);
        LogCapture log;
        BoxCapture boxes;
        for (int i = 0; i < 3; i++) c.call();
        if (c.kind == BOX) {
            ASSERT_FALSE(boxes.Boxes().empty());
            EXPECT_EQ(boxes.Boxes()[0].text, c.line);
            EXPECT_EQ(CountLines(log, c.line), 0);
            continue;
        }
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(CountLines(log, c.line), c.lines) << Joined(log.Lines());
        for (const std::string& line : log.Lines()) {
            if (line.find(c.line) == std::string::npos) continue;
            EXPECT_EQ(line.rfind("*** ", 0) == 0, c.kind == ERROR_LINE) << line;
        }
    }
}

// A document's mistakes are named, not lost: the next save writes them back.
TEST_F(Errors, WhatADocumentGetsWrongIsSavedBack)
{
    const std::string document = R"({
        "PostProcess": {"map": [{"name": "kept"}]},
        "Parameters": {"map": [{"name": "glow", "type": 0, "size": 1, "values": [1], "input": "beat"}]},
        "PostProcesses": {"map": [{"name": "g", "layers": [
            {"type": "C64", "px": 0, "py": 0, "map": [{"name": "sise", "values": [2]}]}], "connects": []}]}
    })";
    enLoad(document.data(), int(document.size()), true, false);
    const jsonxx::Object saved = gEngine->Document();

    ASSERT_TRUE(saved.has<jsonxx::Object>("PostProcess"));
    EXPECT_EQ(saved.get<jsonxx::Object>("PostProcess").json(), Parse(R"({"map": [{"name": "kept"}]})").json());

    const jsonxx::Object& glow =
        saved.get<jsonxx::Object>("Parameters").get<jsonxx::Array>("map").get<jsonxx::Object>(0);
    EXPECT_EQ(glow.get<jsonxx::String>("input"), "beat");

    const jsonxx::Object& layer = saved.get<jsonxx::Object>("PostProcesses")
                                      .get<jsonxx::Array>("map")
                                      .get<jsonxx::Object>(0)
                                      .get<jsonxx::Array>("layers")
                                      .get<jsonxx::Object>(0);
    bool sise = false;
    const jsonxx::Array& records = layer.get<jsonxx::Array>("map");
    for (size_t i = 0; i < records.size(); i++) {
        const jsonxx::Object& record = records.get<jsonxx::Object>(i);
        if (record.get<jsonxx::String>("name") != "sise") continue;
        sise = true;
        EXPECT_EQ(record.get<jsonxx::Number>("size"), 1);
        EXPECT_EQ(record.get<jsonxx::Array>("values").get<jsonxx::Number>(0), 2);
    }
    EXPECT_TRUE(sise);

    // Loaded again, the saved form names the same mistakes and keeps them.
    const std::string again = saved.json();
    LogCapture log;
    enLoad(again.data(), int(again.size()), true, false);
    EXPECT_EQ(CountLines(log, "\"PostProcess\" is not a part of a project"), 1);
    EXPECT_EQ(CountLines(log, "input \"beat\" is not declared"), 1);
    EXPECT_EQ(CountLines(log, "\"sise\" is not one of its parameters"), 1);
    EXPECT_EQ(gEngine->Document().json(), again);
}

// What works gives none of these lines, and none for what was never made.
TEST_F(Errors, WhatWorksGetsNoLine)
{
    WriteShaders(dir);
    const struct {
        const char* what;
        std::function<void()> call;
        const char* line;  // a line that must not come
    } cases[] = {
        {"a graph that draws", [] { enPostProcessRender("intro"); }, "graph \"intro\""},
        {"a document read again (its graphs, links and records)",
         [] { enLoad(kProject, int(strlen(kProject)), true, false); }, "*** "},
        {"a render target of the project", [] { enRenderTargetBind(0), enRenderTargetUnBind(0); }, "render target 0"},
        {"a parameter of the project", [] { enOutput("glow"); }, "\"glow\""},
        {"a framebuffer made and deleted",
         [] {
             FBO target;
             target.Create(4, 4, false, 0, false);
         },
         "delete  fbo 0 0x0"},
        {"a framebuffer made and deleted", [] { FBO target; }, "delete"},
        {"a program from a sectioned text",
         [] {
             enProgramLoadFromGLSL("#version 120\nvertex:\nvoid main() { gl_Position = gl_Vertex; }\n"
                                   "fragment:\nvoid main() { gl_FragColor = vec4(1.0); }\n");
         },
         "resource: engine.dll"},
        {"a program that includes a file",
         [] {
             enProgramLoadFromShaders(kPassVertex, nullptr,
                                      "#version 120\n"
                                      "#pragma include \"good.glsl\"\nvoid main() { gl_FragColor = vec4(g()); }\n");
         },
         "*** "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(enNew(64, 64));
        enLoad(kProject, int(strlen(kProject)), true, false);
        LogCapture log;
        for (int i = 0; i < 3; i++) c.call();
        EXPECT_EQ(CountLines(log, c.line), 0) << Joined(log.Lines());
    }
}

// The driver's messages name the file and line each line of the spliced text
// was written at.
bool LoadInclude(const std::string& name, std::string& text)
{
    if (name != "inc.glsl") return false;
    text = "i1\ni2\n";
    return true;
}

TEST(ProgramSources, DriverMessagesNameTheFileAndLineOfTheirText)
{
    const struct {
        const char* file;  // of the including text; "" for inline text
        const char* log;
        const char* named;
    } cases[] = {
        // Lines 3 and 4 of the text are the included file's, 5 the rest of
        // the directive's line, 6 the line after it.
        {"main.frag", "0:3(5): error: a\n", "inc.glsl:1(5): error: a\n"},
        {"main.frag", "0:4(1): error: a\n0:6(2): warning: b", "inc.glsl:2(1): error: a\nmain.frag:3(2): warning: b"},
        {"main.frag", "0:1(1): error: c", "main.frag:1(1): error: c"},
        {"main.frag", "0(6) : error C0000: syntax error", "main.frag(3) : error C0000: syntax error"},
        {"", "0:6(2): error: d", "0:3(2): error: d"},
        {"", "0:4(2): error: d", "inc.glsl:2(2): error: d"},
        // The end of the text, after its last line.
        {"main.frag", "0:7(1): error: unexpected end\n", "main.frag:4(1): error: unexpected end\n"},
        // No place, or one the text does not have: as it came.
        {"main.frag", "0:8(1): error: past the end\n", "0:8(1): error: past the end\n"},
        {"main.frag", "0:0(1): error: line 0", "0:0(1): error: line 0"},
        {"main.frag", "error: no place\n12 lines\n3:x", "error: no place\n12 lines\n3:x"},
        {"main.frag", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        std::string out;
        ProgramLineMap map;
        ASSERT_TRUE(
            ProgramSpliceIncludes("line1\n#pragma include \"inc.glsl\"\nline3\n", c.file, LoadInclude, out, &map));
        ASSERT_EQ(out, "line1\n#pragma include \"inc.glsl\"\ni1\ni2\n\nline3\n");
        EXPECT_EQ(ProgramNameSources(c.log, map), c.named);
    }
}
