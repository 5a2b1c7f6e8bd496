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
#include "log/strings.h"
#include "gl_fixture.h"
#include "platform/files.h"
#include "postprocesses/postprocess.h"
#include "program/program.h"
#include "layers/layer.h"
#include "postprocesses/postprocess.h"
#include "test_support.h"

namespace {

// A vertex stage that only passes each vertex's position through. The shader cases pair it with a
// fragment file, so any error a case expects comes from that file or from what it includes.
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
    // Its only fault is the one it includes. The error has to be traced back through the splice to
    // common.glsl rather than given against this file.
    dir.Write("bad_include.frag",
              "#version 120\n#pragma include \"common.glsl\"\nvoid main() { gl_FragColor = vec4(f()); }\n");
    // A helper that compiles without error. Its three lines push everything after the include in
    // bad_after.frag down by three in the spliced text.
    dir.Write("good.glsl", "// three\n// lines\nfloat g() { return 1.0; }\n");
    dir.Write("bad_after.frag",
              "#version 120\n#pragma include \"good.glsl\"\nvoid main() {\n  gl_FragColor = vec4(w);\n}\n");
    dir.Write("effect.glsl", "#version 120\n// shared\nvertex:\nvoid main() { gl_Position = gl_Vertex; }\nfragment:\n"
                             "void main() {\n  gl_FragColor = vec4(z);\n}\n");
    // A file with an image's extension but plain text inside. Loading finds it but the decoder
    // rejects it, which is a different line from the one a missing file gives.
    dir.Write("notanimage.png", "plain text");
}

// Gives each test a temporary folder and an engine. dir is declared before engine, so the folder
// is made first and removed last, after the engine is gone.
class Errors : public GLTest {
protected:
    TempDir dir{true};
    // An engine of 64x64 that lives for the whole test. Most case loops still call enNew before
    // each case, so every case starts on a new project instead of the previous case's state.
    ScopedEngine engine{64, 64};
};

// Puts each line, followed by a newline, into one string so a failing expectation prints the whole
// captured log. An empty vector gives an empty string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The lines of the log that contain text.
int CountLines(const LogCapture& log, const std::string& text)
{
    // Counts lines, not occurrences: a line that holds the text twice adds one. An empty text
    // matches every line.
    int count = 0;
    // The comparison yields a bool, which adds 1 when the text is found anywhere in the line and 0
    // otherwise.
    for (const std::string& line : log.Lines()) count += line.find(text) != std::string::npos;
    return count;
}

// The error lines of a load, less those of the first frame's report of
// graphs that draw nothing.
int LoadErrors(const LogCapture& log)
{
    // Error lines are the ones that begin with "*** ". Lines mentioning "draws nothing" are left
    // out so a load's count is not raised by the first frame's report.
    int count = 0;
    for (const std::string& line : log.Lines())
        count += line.rfind("*** ", 0) == 0 && line.find("draws nothing") == std::string::npos;
    return count;
}

}  // namespace

TEST_F(Errors, EachMistakeGetsOneLineThatNamesIt)
{
    // The shader and texture cases open these files by their bare names, so the files must be in
    // place before any case runs.
    WriteShaders(dir);
    // Each case is one mistake. Either a document is loaded and a call is repeated, or a document
    // is loaded alone, and then exactly one log line may contain the expected text.
    const struct {
        const char* what;
        std::string document;         // loaded first; "" for none
        std::function<void()> call;   // a bad call; null for a bad document alone
        // The call runs this many times in a row. The expectation of a single line checks that a
        // repeated mistake is reported only the first time.
        int times;                    // a frame loop calls it over and over
        const char* line;             // the line, in part
        bool error;                   // an error line ("*** ") or a note
        // A substring that must appear in no line of the case. For example, "outside 1..4" must
        // not show up for a misspelt C64 parameter or for a record with no size.
        const char* never = nullptr;  // a line the mistake used to give instead
    } cases[] = {
        {"a misspelt graph name", kProject, [] { enPostProcessRender("intr"); }, 3,
         "graph \"intr\" is not in the project (intro, lonely), nothing drawn", true},
        {"a graph without an output layer", kProject, [] { enPostProcessRender("lonely"); }, 3,
         "graph \"lonely\" draws nothing: it needs a Screen or Split layer", true},
        {"no render targets", "",
         [] {
             // With no document loaded the project has no targets. Binding and unbinding three
             // times must still produce only one line, which names the count 0.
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
             // The engine is deleted inside the call, the way a host's init runs before the engine
             // exists. The next case's enNew makes a new one.
             DeleteEngine();
             // Without a project, enOutput returns the shared dummy array, and it does so on every
             // one of the three calls.
             EXPECT_EQ(enOutput("glow"), gParameterDummy);
         },
         3, "enOutput(\"glow\") before the project exists (as in init): the shared dummy array, which stays the dummy",
         true},
        {"an input sent before the project exists", "",
         [] {
             // As above, the input is sent while there is no engine. The only effect expected is
             // the one line saying nothing is set.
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
             // CPU markers are only tracked once measuring is on, so the mismatched end must be
             // reached while tracking is enabled.
             gEngine->measurements.cpuEnabled = true;
             enCPUMarkerBegin("scene");
             // The end names "scnee" while the open marker is "scene". Over three runs this still
             // gives one line.
             enCPUMarkerEnd("scnee");
         },
         3, "marker \"scnee\" ends with no begin of that name", true},
        {"a folder that is missing", "",
         [] {
             // The list is freed whatever the result, so the case leaks nothing while it checks
             // that a missing folder is named once.
             StringList* list = enFileGetFiles("nofolder", "*.json");
             enStringListFree(&list);
         },
         1, "nofolder: no such folder", true},
        {"an unknown resource module", "",
         [] {
             // An unknown module is named once. The list is then cleared and engine.dll added
             // back, so later cases load resources from the same module as before this case.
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
        // Each case gets a new engine, so a line one case already reported cannot be held back in
        // the next case by the once-only rule.
        ASSERT_TRUE(enNew(64, 64));
        // The capture starts after enNew, so only the load and the calls are counted, not what
        // making the engine logs.
        LogCapture log;
        BoxCapture boxes;
        // Cases with an empty document skip the load and run the call on the engine exactly as
        // enNew left it.
        if (!c.document.empty()) enLoad(c.document.data(), int(c.document.size()), true, false);
        // A null call stops the loop before its first pass, which leaves a bad document alone to
        // produce the line.
        for (int i = 0; c.call && i < c.times; i++) c.call();
        // Exactly one line may match. Zero means the mistake went unnamed, and two means the
        // repeats were not suppressed.
        EXPECT_EQ(CountLines(log, c.line), 1) << Joined(log.Lines());
        // The matching line must start with "*** " when the case is an error and must not when it
        // is a note.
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
    // Each case is run twice: once with no log callback set and once with one. What shows on
    // stderr must differ between the two runs.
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
    // The run without a callback comes first, so the stderr check is made before any capture for
    // this case has installed a callback.
    for (bool callback : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (callback ? ", with a callback" : ", without a callback"));
            ASSERT_TRUE(enNew(64, 64));
            // With a callback, a LogCapture takes the lines. Without one, a null callback is set,
            // as in a host that never sets a callback.
            std::unique_ptr<LogCapture> log;
            if (callback) log = std::make_unique<LogCapture>();
            else enLogAddCallBack(nullptr);
            // Stderr is captured around the load and the three calls, and only there, so lines
            // from enNew are not counted.
            testing::internal::CaptureStderr();
            enLoad(c.document, int(strlen(c.document)), true, false);
            for (int i = 0; c.call && i < 3; i++) c.call();
            const std::string err = testing::internal::GetCapturedStderr();
            int onStderr = 0;
            // Counts occurrences across the whole captured text, moving one character past each
            // match so one line is not counted twice.
            for (size_t at = err.find(c.line); at != std::string::npos; at = err.find(c.line, at + 1)) onStderr++;
            // Only an error reaches stderr, and only without a callback, and only once for three
            // calls. A note never reaches stderr, and with a callback nothing does.
            EXPECT_EQ(onStderr, c.error && !callback ? 1 : 0) << err;
            if (log) {
                // With a callback, the same text arrives through it exactly once, notes included.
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
    // Keeps GLEW's pointer for glCheckFramebufferStatus and swaps in a lambda that reports every
    // framebuffer as unsupported. The lambda captures nothing, so it converts to the plain
    // function pointer GLEW holds.
    RefusedFramebuffers() : kept(__glewCheckFramebufferStatus)
    {
        __glewCheckFramebufferStatus = [](GLenum) -> GLenum { return GL_FRAMEBUFFER_UNSUPPORTED; };
    }
    // Puts the saved pointer back, so the refusal ends with the scope that made it.
    ~RefusedFramebuffers() { __glewCheckFramebufferStatus = kept; }
    // Copying is deleted because a copy would restore the pointer a second time, possibly after
    // another refusal had begun.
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
    // A NOTE is a log line without "*** " and an ERROR_LINE is one with it. A BOX is a message box
    // whose whole text must match while no log line carries that text.
    enum Kind { NOTE, ERROR_LINE, BOX };
    const struct {
        const char* what;
        std::function<void()> call;  // three times, as a frame loop or a user would
        std::string line;            // in part; a box's whole text
        Kind kind;
        // Three by default, one for each call. The "draws nothing" cases expect one line for three
        // renders.
        int lines = 3;                    // as many as calls, or once per load
        // kProject by default. Cases that need a graph kProject lacks supply their own document.
        const char* document = kProject;  // loaded before the calls
    } cases[] = {
        {"a document that cannot be read, at the start",
         [this] {
             // Writes a document with its closing braces missing and opens it. The note tells
             // where a whole copy will be kept before a save overwrites the file.
             dir.Write("demo.json", "{\"Sync\": {\"sync\": {\"bpm\": 90}");
             gEngine->Open("demo.json");
         },
         "demo.json will be kept whole in ./history before a save writes over it", NOTE},
        {"a history copy that cannot be written",
         [] {
             // The hook reports a failed write for any path inside a history folder. A save
             // therefore fails on its copy, and the hook is removed right after so later saves
             // write normally.
             PlatformSetWriteFailureHook(
                 [](const std::string& path) { return path.find("/history/") != std::string::npos; });
             gEngine->Save("");
             PlatformSetWriteFailureHook(nullptr);
         },
         ".json could not be written: Input/output error", ERROR_LINE},
        {"a history folder that cannot be made",
         [this] {
             // A plain file named history sits where the folder has to be made, so writing the
             // copy fails with "Not a directory".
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
             // The document is loaded while the refusal is in place, so the first layer's
             // framebuffer is refused during the load and the box names the graph, the layer and
             // the driver's status.
             const std::string document = R"({"PostProcesses": {"map": [{"name": "intro", "layers": [
                 {"type": "GradRot"}, {"type": "Screen"}], "connects": [{"oL": 0, "oS": 0, "iL": 1, "iS": 0}]}]}})";
             // The refusal lasts only until the end of this lambda. Each of the three runs sets it
             // up again.
             RefusedFramebuffers refused;
             enLoad(document.data(), int(document.size()), true, false);
         },
         "graph intro, layer 0 (GradRot): the driver made no 64x64 framebuffer (GL_FRAMEBUFFER_UNSUPPORTED)", BOX},
        {"a render target's framebuffer the driver refuses, at the load",
         [] {
             RefusedFramebuffers refused;
             // A new engine is made inside the refusal, so the render target of kProject is
             // refused while the load creates it.
             ASSERT_TRUE(enNew(64, 64));
             enLoad(kProject, int(strlen(kProject)), true, false);
         },
         "render target 0: the driver made no framebuffer (GL_FRAMEBUFFER_UNSUPPORTED)", BOX},
        {"a render target's framebuffer the driver refuses, at an edit",
         [] {
             RefusedFramebuffers refused;
             // Resizing target 0 of the already loaded kProject builds its framebuffer again, and
             // this time the driver refuses it.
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
        // Clears the file search paths so names resolve the same way in every case.
        enFileClearPath();
        // An earlier case's save is no file of this run's to write over.
        std::filesystem::remove_all(dir.File("history"));
        std::filesystem::remove(dir.File("demo.json"));
        // The document loads before the log capture starts, so only the three calls are counted
        // and not what the load itself reports.
        enLoad(c.document, int(strlen(c.document)), true, false);
        LogCapture log;
        BoxCapture boxes;
        for (int i = 0; i < 3; i++) c.call();
        // A box carries the whole message: its text must equal the expected one exactly, and the
        // same text must appear on no log line.
        if (c.kind == BOX) {
            ASSERT_FALSE(boxes.Boxes().empty());
            EXPECT_EQ(boxes.Boxes()[0].text, c.line);
            EXPECT_EQ(CountLines(log, c.line), 0);
            continue;
        }
        // Cases that are not boxes must raise none, so a message cannot appear both as a line and
        // as a box.
        EXPECT_TRUE(boxes.Boxes().empty());
        // The count is per call for notes and write errors, and one for the "draws nothing" report
        // however many renders follow.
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
    // Three mistakes in one document: a misspelt part name, a binding to an input never declared,
    // and a layer parameter its type does not have.
    const std::string document = R"({
        "PostProcess": {"map": [{"name": "kept"}]},
        "Parameters": {"map": [{"name": "glow", "type": 0, "size": 1, "values": [1], "input": "beat"}]},
        "PostProcesses": {"map": [{"name": "g", "layers": [
            {"type": "C64", "px": 0, "py": 0, "map": [{"name": "sise", "values": [2]}]}], "connects": []}]}
    })";
    enLoad(document.data(), int(document.size()), true, false);
    // Document() builds the form a save would write. It is read here without writing anything to a
    // file.
    const jsonxx::Object saved = gEngine->Document();

    ASSERT_TRUE(saved.has<jsonxx::Object>("PostProcess"));
    // The unknown part comes back exactly as it was read.
    EXPECT_EQ(saved.get<jsonxx::Object>("PostProcess").json(), Parse(R"({"map": [{"name": "kept"}]})").json());

    const jsonxx::Object& glow =
        saved.get<jsonxx::Object>("Parameters").get<jsonxx::Array>("map").get<jsonxx::Object>(0);
    // A binding to an undeclared input is reported but still kept, so the saved record names
    // "beat".
    EXPECT_EQ(glow.get<jsonxx::String>("input"), "beat");

    const jsonxx::Object& layer = saved.get<jsonxx::Object>("PostProcesses")
                                      .get<jsonxx::Array>("map")
                                      .get<jsonxx::Object>(0)
                                      .get<jsonxx::Array>("layers")
                                      .get<jsonxx::Object>(0);
    bool sise = false;
    const jsonxx::Array& records = layer.get<jsonxx::Array>("map");
    // Looks for the unused "sise" record among the layer's saved records and checks it still
    // carries the value it was read with.
    for (size_t i = 0; i < records.size(); i++) {
        const jsonxx::Object& record = records.get<jsonxx::Object>(i);
        if (record.get<jsonxx::String>("name") != "sise") continue;
        sise = true;
        // The record was read with one value and no size, and it is saved with size 1.
        EXPECT_EQ(record.get<jsonxx::Number>("size"), 1);
        EXPECT_EQ(record.get<jsonxx::Array>("values").get<jsonxx::Number>(0), 2);
    }
    EXPECT_TRUE(sise);

    // Loaded again, the saved form names the same mistakes and keeps them.
    const std::string again = saved.json();
    LogCapture log;
    // Loading the saved text again must report each mistake once more, so saving does not quietly
    // turn a mistake into accepted data.
    enLoad(again.data(), int(again.size()), true, false);
    EXPECT_EQ(CountLines(log, "\"PostProcess\" is not a part of a project"), 1);
    EXPECT_EQ(CountLines(log, "input \"beat\" is not declared"), 1);
    EXPECT_EQ(CountLines(log, "\"sise\" is not one of its parameters"), 1);
    // The second load saves exactly the text it was given, so repeated load and save cycles stay
    // the same.
    EXPECT_EQ(gEngine->Document().json(), again);
}

// A member a part's load drops or replaces is one error line naming its
// place and what was taken instead, counted for the keep-before-save; no raw
// line of the reader comes; the part holds what the line says it took.
TEST_F(Errors, WhatALoadDropsOrReplacesIsNamedAndCounted)
{
    // Both lambdas look things up at call time, after each case's load. at() throws if the name is
    // missing, which fails the case.
    auto record = [] { return gEngine->parameters.records.at("glow"); };
    auto graph = [] { return gEngine->postProcesses.graphs.at("g").get(); };
    const struct {
        const char* what;
        std::string document;
        std::vector<const char*> lines;  // each once, in part; nothing else is an error
        std::function<void()> holds;     // checks what the parts hold after
    } cases[] = {
        {"two records of one name",
         R"({"Parameters": {"map": [{"name": "glow", "size": 1, "values": [1]},
             {"name": "glow", "values": [2], "min": [0]}]}})",
         {"Parameters: entry 1 of \"map\" is named \"glow\" as an earlier one is; its members go over that one's"},
         [&] {
             // The second "glow" merges into the first: its value 2 replaces 1, and its min is
             // added to the record.
             EXPECT_EQ(record()->value[0], 2.0f);
             EXPECT_EQ(*record()->min, std::vector<float>{0});
         }},
        {"a record without a name",
         R"({"Parameters": {"map": [{"values": [1]}]}})",
         {"Parameters: entry 0 of \"map\" has no name, skipped"},
         [] { EXPECT_TRUE(gEngine->parameters.records.empty()); }},
        {"values that are no numbers",
         R"({"Parameters": {"map": [{"name": "glow", "size": 1, "values": [true]}]}})",
         {"parameter glow: entry 0 of \"values\" (a boolean (true)) is not a number within a float's range; it holds "
          "0"},
         [&] { EXPECT_EQ(record()->value[0], 0.0f); }},
        {"values of three other kinds",
         R"({"Parameters": {"map": [{"name": "glow", "size": 3, "values": [[1], {"r": 2}, null]}]}})",
         {"parameter glow: entries 0-2 of \"values\" (an array, an object, null) are not numbers within a float's "
          "range; they hold 0, 0, 0"},
         [&] { EXPECT_EQ(std::vector<float>(record()->value, record()->value + 3), std::vector<float>(3, 0.0f)); }},
        {"values past the size",
         R"({"Parameters": {"map": [{"name": "glow", "size": 2, "values": [1, 2, 3]}]}})",
         {"parameter glow: \"values\" lists 3 numbers for size 2; the last 1 dropped"},
         [&] { EXPECT_EQ(record()->size, 2); }},
        {"bounds that are no list",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1], "min": "lo"}]}})",
         {"parameter glow: \"min\" is a string (\"lo\"), not an array of numbers; kept none"},
         [&] { EXPECT_FALSE(record()->min); }},
        {"a bound that is no number",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1], "max": [1, "x"]}]}})",
         {"parameter glow: entry 1 of \"max\" (a string (\"x\")) is not a number within a float's range; it holds 0"},
         [&] {
             // The bad second entry becomes 0 while the good first one stays, giving {1, 0}.
             EXPECT_EQ(*record()->max, (std::vector<float>{1, 0}));
         }},
        {"a type, a binding and a track of another type",
         R"({"Parameters": {"map": [{"name": "glow", "type": "color", "values": [1], "input": 5,
             "animation": []}]}})",
         {"parameter glow: \"type\" is a string (\"color\"), not a number; kept 0",
          "parameter glow: \"input\" is a number (5), not a string; kept \"\"",
          "parameter glow: \"animation\" is an array, not an object; it stays without keys"},
         [&] {
             // A type, binding or track of the wrong kind falls back to defaults: a float, no
             // binding and no animation.
             EXPECT_EQ(record()->type, Parameter::FLOAT);
             EXPECT_FALSE(record()->IsBound());
             EXPECT_FALSE(record()->animation);
         }},
        {"keys given as an object",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1], "animation": {"keys": {"time": 0}}}]}})",
         {"parameter glow: \"keys\" is an object, not an array; the track has no keys"},
         [&] {
             ASSERT_TRUE(record()->animation);
             EXPECT_TRUE(record()->animation->Keys().empty());
         }},
        {"keys of other kinds",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1],
             "animation": {"keys": [{"time": "0", "value": "1"}, 7, null]}}]}})",
         {"parameter glow, key 0: \"time\" is a string (\"0\"), not a number; kept 0",
          "parameter glow, key 0: \"value\" is a string (\"1\"), not an array of numbers; kept 0",
          "parameter glow, key 1: a number (7), not an object; skipped",
          "parameter glow, key 2: null, not an object; skipped"},
         [&] {
             // Of the three keys, only the first is an object, so it is the one key kept. Its
             // string time and value are both read as 0.
             ASSERT_TRUE(record()->animation);
             ASSERT_EQ(record()->animation->Keys().size(), 1u);
             EXPECT_EQ(record()->animation->Keys()[0].time, 0);
             EXPECT_EQ(record()->animation->Keys()[0].value[0], 0.0f);
         }},
        {"a key time beyond a whole number",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1], "animation": {"keys": [{"time": 1e10}]}}]}})",
         {"parameter glow, key 0: \"time\" is 10000000000, beyond a whole number's range; used 2147483647"},
         [&] { EXPECT_EQ(record()->animation->Keys()[0].time, INT32_MAX); }},
        {"the set's view of another type",
         R"({"Parameters": {"map": [], "keyFramerFrom": "x", "gui": 3}})",
         {"Parameters: \"keyFramerFrom\" is a string (\"x\"), not a number; kept 0",
          "Parameters: \"gui\" is a number (3), not an object; the window keeps its state"},
         [] { EXPECT_EQ(gEngine->parameters.keyFramer->viewFrom, 0.0f); }},
        {"a render target's width as text",
         R"({"RenderTargets": {"vector": [{"width": "640", "height": 8}]}})",
         {"render target 0: \"width\" is a string (\"640\"), not a number; used 0 (the window's width)"},
         [] {
             // A width given as text is read as 0, which the message calls the window's width,
             // while the valid height 8 is kept.
             ASSERT_EQ(gEngine->renderTargets.Count(), 1u);
             EXPECT_EQ(gEngine->renderTargets.targets[0]->width, 0);
             EXPECT_EQ(gEngine->renderTargets.targets[0]->height, 8);
         }},
        {"a render target's flags of another type",
         R"({"RenderTargets": {"vector": [{"width": 8, "height": 8}, {"depth": "yes", "mipmap": 1}]}})",
         {"render target 1: \"depth\" is a string (\"yes\"), not true or false; kept true",
          "render target 1: \"mipmap\" is a number (1), not true or false; kept false"},
         [] {
             // The target keeps its defaults when the flags are of the wrong type: depth on and
             // mipmap off.
             EXPECT_TRUE(gEngine->renderTargets.targets[1]->depth);
             EXPECT_FALSE(gEngine->renderTargets.targets[1]->mipmap);
         }},
        {"render targets that are no list",
         R"({"RenderTargets": {"vector": {"width": 8}}})",
         {"RenderTargets: \"vector\" is an object, not an array; nothing of it read"},
         [] { EXPECT_EQ(gEngine->renderTargets.Count(), 0u); }},
        {"a tempo of another type",
         R"({"Sync": {"sync": {"bpm": "fast", "orderRow": 0}}})",
         {"Sync: \"bpm\" is a string (\"fast\"), not a number; kept -1",
          "Sync: \"orderRow\" is a number (0), not true or false; kept true"},
         [] {
             // A tempo given as text leaves bpm at its default of -1, and orderRow stays true.
             EXPECT_EQ(gEngine->sync.bpm, -1);
             EXPECT_TRUE(gEngine->sync.orderRow);
         }},
        {"a tempo with a fraction",
         R"({"Sync": {"sync": {"bpm": 120.5}}})",
         {"Sync: \"bpm\" is 120.5, not a whole number; used 120"},
         [] { EXPECT_EQ(gEngine->sync.bpm, 120); }},
        {"a timeline of another type",
         R"({"Sync": {"sync": 5, "gui": []}})",
         {"Sync: \"sync\" is a number (5), not an object; the timeline is left as it was",
          "Sync: \"gui\" is an array, not an object; the window keeps its state"},
         [] { EXPECT_EQ(gEngine->sync.bpm, -1); }},
        {"a part's members of another type",
         R"({"Sync": {"sync": {"bpm": 120, "parts": [{"name": "intro", "begin.x": "1", "color.g": null}, {"end.x": 2},
             5]}}})",
         {"Sync part intro: \"begin.x\" is a string (\"1\"), not a number; kept 0",
          "Sync part intro: \"color.g\" is null, not a number; kept 0",
          "Sync: entry 1 of \"parts\" has no name, skipped", "Sync: entry 2 of \"parts\" is not an object, skipped"},
         [] {
             // Of the three entries, only the named object becomes a part. Its bad begin.x is read
             // as 0.
             ASSERT_EQ(gEngine->sync.parts.size(), 1u);
             EXPECT_EQ(gEngine->sync.parts.at("intro").beginOrder, 0);
         }},
        {"parts that are no list",
         R"({"Sync": {"sync": {"bpm": 120, "parts": {"name": "intro"}}}})",
         {"Sync: \"parts\" is an object, not an array; nothing of it read"},
         [] { EXPECT_TRUE(gEngine->sync.parts.empty()); }},
        {"inputs of another type",
         R"({"Inputs": {"values": [1, "beat", null]}})",
         {"Inputs: entries 0, 2 of \"values\" (a number (1), null) are no name; skipped"},
         [] { EXPECT_EQ(gEngine->inputs.Names(), std::vector<std::string>{"beat"}); }},
        {"inputs that are no list",
         R"({"Inputs": {"values": "beat"}})",
         {"Inputs: \"values\" is a string (\"beat\"), not an array; no input declared"},
         [] { EXPECT_TRUE(gEngine->inputs.Names().empty()); }},
        {"graphs that are no list",
         R"({"PostProcesses": {"map": "main"}})",
         {"PostProcesses: \"map\" is a string (\"main\"), not an array; no graph read"},
         [] { EXPECT_TRUE(gEngine->postProcesses.graphs.empty()); }},
        {"a graph's name and selection of another type",
         R"({"PostProcesses": {"map": [{"name": 5, "layers": []}, 7], "select": "nope"}})",
         {"PostProcesses: graph 0: \"name\" is a number (5), not a string; kept \"\"",
          "PostProcesses: entry 1 of \"map\" is not an object, skipped",
          "PostProcesses: \"select\" names \"nope\", which is no graph of the project; none selected"},
         [] {
             // The graph whose name is a number is still kept, stored under the empty name. The
             // select names no graph, so nothing is selected.
             EXPECT_EQ(gEngine->postProcesses.graphs.count(""), 1u);
             EXPECT_EQ(gEngine->postProcesses.selected, nullptr);
         }},
        {"layers that are no list",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": {"type": "Noise"}}]}})",
         {"graph g: \"layers\" is an object, not an array; the graph has no layers"},
         [&] { EXPECT_TRUE(graph()->layers.empty()); }},
        {"a layer's members of another type",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "Noise", "px": "left", "py": 2e6,
             "enable": "no", "deployTexture": 3}, 4], "scale": 10, "select": 9, "scrollx": []}]}})",
         {"graph g, layer 0 (Noise): \"px\" is a string (\"left\"), not a number; used 0",
          "graph g, layer 0 (Noise): \"py\" is 2e+06, beyond 1e+06 either way; used 0",
          "graph g, layer 0 (Noise): \"enable\" is a string (\"no\"), not true or false; kept true",
          "graph g, layer 0 (Noise): \"deployTexture\" is a number (3), not a string; kept \"\"",
          "graph g: layer 1 is not an object, skipped", "graph g: \"scrollx\" is an array, not a number; used 0",
          "graph g: \"scale\" is 10, outside 0.3..3; used 3",
          "graph g: \"select\" is a number (9), no position in \"layers\" (0..1); none selected"},
         [&] {
             // Layer 1 is skipped, leaving one layer. px becomes 0, enable stays true, and the
             // scale of 10 is clamped to the top of 0.3..3.
             ASSERT_EQ(graph()->layers.size(), 1u);
             EXPECT_TRUE(graph()->layers[0]->enable);
             EXPECT_EQ(graph()->layers[0]->x, 0.0f);
             EXPECT_EQ(graph()->nodes.scale, 3.0f);
         }},
        {"links that are no list or are replaced",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "GradRot"}, {"type": "Screen"}],
             "connects": [{"oL": 0, "oS": 0, "iL": 1, "iS": 0}, {"oL": 0, "oS": 0, "iL": 1, "iS": 0}, 3,
                          {"oL": 0, "oS": 0, "iL": 1, "iS": "x"}]},
             {"name": "h", "layers": [], "connects": 1}]}})",
         {"graph g: link GradRot 0:[0] -> Screen 1:[0] dropped, a later link feeds the same input",
          "graph g: link 2 is not an object, skipped",
          "graph g: link GradRot 0:[0] -> Screen 1:[-1] names a pin its layer type does not have, kept unwired",
          "graph h: \"connects\" is a number (1), not an array; the graph has no links"},
         [&] { EXPECT_EQ(graph()->connects.size(), 2u); }},
        {"cameras of one name, without a name, of another kind",
         R"({"Cameras": {"map": [{"name": "c", "map": [], "grid": 1}, {"name": "c", "map": [], "key": "q"},
             {"map": []}], "select": "d"}})",
         {"camera c: \"grid\" is a number (1), not true or false; kept false",
          "camera c: \"key\" is a string (\"q\"), not a number; kept 1",
          "Cameras: camera 1 is named \"c\" as an earlier one is, and replaces it",
          "Cameras: entry 2 of \"map\" has no name, skipped",
          "Cameras: \"select\" names \"d\", which is no camera of the project; none selected"},
         [] {
             // The second "c" replaces the first and the nameless entry is skipped, leaving one
             // camera. The select names a missing camera, so none is selected.
             ASSERT_EQ(gEngine->cameras.cameras.size(), 1u);
             EXPECT_EQ(gEngine->cameras.Selected(), nullptr);
         }},
        {"the measurement windows and deployed names of another type",
         R"({"guiCPU": {"open": "yes"}, "guiGPU": {"open": 1, "data": [1, 2, 3]}, "deployTextureList": [7, "a"]})",
         {"the project: \"open\" of \"guiCPU\" is a string (\"yes\"), not 0 or 1; kept closed",
          "the project: \"data\" of \"guiGPU\" is an array, not four numbers (x, y, width, height); the window takes "
          "its first place",
          "the project: entry 0 of \"deployTextureList\" (a number (7)) is no name; skipped"},
         [] {
             // "yes" leaves the CPU window closed. A 1 opens the GPU window, but the three-number
             // place is dropped and the window has no rect.
             EXPECT_FALSE(gEngine->measurements.cpuWindow.open);
             EXPECT_TRUE(gEngine->measurements.gpuWindow.open);
             EXPECT_FALSE(gEngine->measurements.gpuWindow.rect);
             EXPECT_EQ(gEngine->measurements.deployTextures->textures.count("a"), 1u);
         }},
        {"members the engine does not know, at every depth",
         R"({"Parameters": {"notes": 1, "map": [{"name": "glow", "values": [1], "valeus": [2],
             "animation": {"kind": 4, "keys": [{"time": 0, "vlaue": [1]}]}}]},
             "PostProcesses": {"map": [{"name": "g", "comment": "c", "layers": [{"type": "Noise", "enabled": false}]}]},
             "Sync": {"sync": {"bpm": 120, "parts": [{"name": "intro", "colour": 1}]}}})",
         {"project document: Parameters.notes (a number (1)) is not read; a save would leave it out",
          "project document: Parameters.map[0].valeus (an array) is not read; a save would leave it out",
          "project document: Parameters.map[0].animation.kind (a number (4)) is not read; a save would leave it out",
          "project document: Parameters.map[0].animation.keys[0].vlaue (an array) is not read; a save would leave it "
          "out",
          "project document: PostProcesses.map[0].comment (a string (\"c\")) is not read; a save would leave it out",
          "project document: PostProcesses.map[0].layers[0].enabled (a boolean (false)) is not read; a save would "
          "leave it out",
          "project document: Sync.sync.parts[0].colour (a number (1)) is not read; a save would leave it out"},
         [&] {
             // Unknown members around known ones do not disturb the reading: glow keeps its value
             // and the layer stays enabled.
             EXPECT_EQ(record()->value[0], 1.0f);
             EXPECT_TRUE(graph()->layers.at(0)->enable);
         }},
        {"members the engine does not know in cameras, targets and the measurement windows",
         R"({"Cameras": {"map": [{"name": "c", "lens": 2}]}, "RenderTargets": {"vector": [{"width": 8, "height": 8,
             "format": "rgba"}]}, "guiCPU": {"open": 1, "pinned": true}})",
         {"project document: Cameras.map[0].lens (a number (2)) is not read; a save would leave it out",
          "project document: RenderTargets.vector[0].format (a string (\"rgba\")) is not read; a save would leave it "
          "out",
          "project document: guiCPU.pinned (a boolean (true)) is not read; a save would leave it out"},
         [] {
             // Unknown members in a camera, a target and a window state do not stop those parts
             // from being made and opened.
             EXPECT_NE(gEngine->cameras.Get("c"), nullptr);
             EXPECT_TRUE(gEngine->measurements.cpuWindow.open);
         }},
        {"escapes of code points, a pair among them, which a save writes as the characters they stand for",
         "{\"Parameters\": {\"map\": [{\"name\": \"caf\\u00e9 \\ud83d\\ude00\", \"values\": [1]}]}}",
         {},
         [] { EXPECT_EQ(gEngine->parameters.records.count("caf\xc3\xa9 \xf0\x9f\x98\x80"), 1u); }},
        {"a set's records under a key not read, beside its filter",
         R"({"Parameters": {"maps": [{"name": "glow", "values": [1]}], "filter": "glo"}})",
         {"project document: Parameters.maps (an array) is not read; a save would leave it out"},
         [] {
             // Records under "maps" are not read, so the set stays empty, while the filter next to
             // them is still taken.
             EXPECT_TRUE(gEngine->parameters.records.empty());
             EXPECT_EQ(gEngine->parameters.filter, "glo");
         }},
        {"declared inputs neither sent nor bound",
         R"({"Inputs": {"values": ["pointer", "beat"]}})",
         {},
         [] {
             // The save lists declared inputs in name order, not declaration order: "beat" comes
             // before "pointer" even though it was declared second.
             const jsonxx::Object document = gEngine->Document();
             const jsonxx::Array& saved = document.get<jsonxx::Object>("Inputs").get<jsonxx::Array>("values");
             ASSERT_EQ(saved.size(), 2u);
             EXPECT_EQ(saved.get<jsonxx::String>(0), "beat");
             EXPECT_EQ(saved.get<jsonxx::String>(1), "pointer");
         }},
        {"a window flag a save writes as 1",
         R"({"Sync": {"gui": {"open": 2}}})",
         {"Sync: \"open\" of \"gui\" is 2, not 0 or 1; kept open, which a save writes as 1"},
         [] { EXPECT_TRUE(gEngine->sync.window.open); }},
        {"a comment and an escape the reader replaces",
         "{\"Sync\": {\"sync\": {\"bpm\": 120}}, // x\n \"Parameters\": {\"map\": [{\"name\": \"a\\uZZZZ\", "
         "\"values\": [1]}]}}",
         {"project document: a comment (at line 1, column 34) is text no save writes back",
          "project document: the escape \"\\uZZZZ\" at line 2, column 36 in Parameters.map[0].name is no code point: a "
          "save writes what was read in its place"},
         [] { EXPECT_EQ(gEngine->parameters.records.count("a"), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(enNew(64, 64));
        LogCapture log;
        BoxCapture boxes;
        // The counter accumulates across loads, so each case compares against the value it had
        // before its own load.
        const unsigned dropped = DataLoadDroppedCount();
        // Stderr is captured so the check can confirm the JSON reader printed none of its own
        // "[JSONXX]" lines, only the engine's named ones.
        testing::internal::CaptureStderr();
        enLoad(c.document.data(), int(c.document.size()), true, false);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("[JSONXX]"), std::string::npos);
        // Each expected line appears exactly once, and the total count below allows no other error
        // line besides them.
        for (const char* line : c.lines) EXPECT_EQ(CountLines(log, line), 1) << line << "\n" << Joined(log.Lines());
        EXPECT_EQ(LoadErrors(log), int(c.lines.size())) << Joined(log.Lines());
        // Every named drop or replacement adds exactly one to the dropped count, which the
        // keep-before-save relies on.
        EXPECT_EQ(DataLoadDroppedCount() - dropped, c.lines.size());
        c.holds();
    }
}

// A document of many members no part reads names the first ones one a line
// and the rest in one more, with the last of them: the log stays readable.
TEST_F(Errors, ManyMembersNoPartReadsTakeAFewLines)
{
    // Builds a Parameters part with an empty map followed by 30 unknown members, x00 to x29,
    // holding the values 0 to 29.
    std::string document = R"({"Parameters": {"map": [])";
    for (int i = 0; i < 30; i++) document += StringFormat(", \"x%02d\": %d", i, i);
    document += "}}";
    ASSERT_TRUE(enNew(64, 64));
    LogCapture log;
    const unsigned dropped = DataLoadDroppedCount();
    enLoad(document.data(), int(document.size()), true, false);
    // 21 lines in total: x00 to x19 get one line each, and one more line covers the other 10,
    // naming x29 as the last.
    EXPECT_EQ(DataLoadDroppedCount() - dropped, 21u);
    EXPECT_EQ(LoadErrors(log), 21);
    EXPECT_EQ(CountLines(log, "project document: Parameters.x19 (a number (19)) is not read"), 1);
    // x20 is the first member past the single-line limit, so it appears on no line. Only the
    // summary names x29.
    EXPECT_EQ(CountLines(log, "Parameters.x20"), 0);
    EXPECT_EQ(CountLines(log, "project document: and 10 more members no part reads, which a save would leave out, "
                              "the last Parameters.x29"),
              1);
}

// What the format lets a document leave out takes its default: no line, no
// raw line of the reader, nothing counted; the save writes the default.
TEST_F(Errors, WhatADocumentLeavesOutTakesItsDefaultQuietly)
{
    const struct {
        const char* what;
        std::string document;
        // Each check receives the document a save would write, so it can test the defaults there
        // as well as in the engine.
        std::function<void(const jsonxx::Object& saved)> holds;  // the engine, and the document it saves
    } cases[] = {
        {"a timeline without a tempo", R"({"Sync": {"sync": {}}})",
         [](const jsonxx::Object& saved) {
             // A timeline with no tempo takes -1, and the save writes -1 back.
             EXPECT_EQ(gEngine->sync.bpm, -1);
             EXPECT_EQ(saved.get<jsonxx::Object>("Sync").get<jsonxx::Object>("sync").get<jsonxx::Number>("bpm"), -1);
         }},
        {"a part with a name alone", R"({"Sync": {"sync": {"bpm": 120, "parts": [{"name": "intro"}]}}})",
         [](const jsonxx::Object& saved) {
             // A part given only a name takes zeros for its order and colour, and the save writes
             // color.b as 0.
             const SyncPart& part = gEngine->sync.parts.at("intro");
             EXPECT_EQ(part.endOrder, 0);
             EXPECT_EQ(std::vector<float>(part.color, part.color + 3), std::vector<float>(3, 0.0f));
             const jsonxx::Object& written = saved.get<jsonxx::Object>("Sync")
                                                 .get<jsonxx::Object>("sync")
                                                 .get<jsonxx::Array>("parts")
                                                 .get<jsonxx::Object>(0);
             EXPECT_EQ(written.get<jsonxx::Number>("color.b"), 0);
         }},
        {"inputs without names", R"({"Inputs": {}})",
         [](const jsonxx::Object&) { EXPECT_TRUE(gEngine->inputs.Names().empty()); }},
        {"a render target of defaults", R"({"RenderTargets": {"vector": [{}]}})",
         [](const jsonxx::Object&) {
             // An empty target object takes width 0, depth on and no samples.
             const RenderTarget& target = *gEngine->renderTargets.targets.at(0);
             EXPECT_EQ(target.width, 0);
             EXPECT_TRUE(target.depth);
             EXPECT_EQ(target.samples, 0);
         }},
        {"a record of a name and values",
         R"({"Parameters": {"map": [{"name": "glow", "values": [1, 2],
             "animation": {"keys": [{"time": 5}, {"time": 9, "value": [1]}]}}]}})",
         [](const jsonxx::Object&) {
             // The size, 2, comes from the number of values. A key without a value is still one of
             // the two keys.
             const Parameter& glow = *gEngine->parameters.records.at("glow");
             EXPECT_EQ(glow.size, 2);
             EXPECT_FALSE(glow.min);
             ASSERT_TRUE(glow.animation);
             EXPECT_EQ(glow.animation->Keys().size(), 2u);
         }},
        {"a graph of types and links",
         R"({"PostProcesses": {"map": [{"name": "g", "layers": [{"type": "GradRot"}, {"type": "Screen"}],
             "connects": [{"oL": 0, "oS": 0, "iL": 1, "iS": 0}]}]}})",
         [](const jsonxx::Object&) {
             // Layers given only a type start enabled, and the graph starts at scale 1.
             const PostProcess& g = *gEngine->postProcesses.graphs.at("g");
             ASSERT_EQ(g.layers.size(), 2u);
             EXPECT_TRUE(g.layers[0]->enable);
             EXPECT_EQ(g.nodes.scale, 1.0f);
         }},
        {"window states without places",
         R"({"guiCPU": {"open": 1}, "Sync": {"gui": {}}, "Parameters": {"map": [], "gui": {"open": 1}}})",
         [](const jsonxx::Object&) {
             // open: 1 opens a window. A gui object without open leaves the Sync window closed.
             EXPECT_TRUE(gEngine->measurements.cpuWindow.open);
             EXPECT_TRUE(gEngine->parameters.window.open);
             EXPECT_FALSE(gEngine->sync.window.open);
         }},
        {"a camera of a name", R"({"Cameras": {"map": [{"name": "c"}]}})",
         [](const jsonxx::Object&) { EXPECT_EQ(gEngine->cameras.cameras.count("c"), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(enNew(64, 64));
        LogCapture log;
        const unsigned dropped = DataLoadDroppedCount();
        testing::internal::CaptureStderr();
        enLoad(c.document.data(), int(c.document.size()), true, false);
        // The document is built before stderr is read, so anything the reader prints while saving
        // is caught too.
        const jsonxx::Object saved = gEngine->Document();
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("[JSONXX]"), std::string::npos);
        EXPECT_EQ(LoadErrors(log), 0) << Joined(log.Lines());
        // No drop was counted, so leaving a member out is not treated as losing it.
        EXPECT_EQ(DataLoadDroppedCount(), dropped);
        c.holds(saved);
    }
}

// A target the budget or the driver refuses keeps the numbers it was read
// with; one the editor resized saves its new size.
TEST_F(Errors, ARefusedRenderTargetIsSavedAsItWasRead)
{
    // Three targets: one with a width beyond an int, one with a fractional width, a negative
    // height and a huge sample count, and one that is valid.
    const std::string document = R"({"RenderTargets": {"vector": [{"width": 1e10, "height": 8}, {"width": 8.5,
        "height": -5, "samples": 1e12}, {"width": 8, "height": 8}]}})";
    LogCapture log;
    const unsigned dropped = DataLoadDroppedCount();
    enLoad(document.data(), int(document.size()), true, false);
    EXPECT_EQ(DataLoadDroppedCount(), dropped) << "nothing is lost";
    // 1e10 is clamped to INT32_MAX, as the message reports with 2147483647x8. A size that large
    // gets no live framebuffer.
    EXPECT_EQ(gEngine->renderTargets.targets.at(0)->width, INT32_MAX);
    EXPECT_FALSE(gEngine->renderTargets.targets.at(0)->fbo.Live());
    EXPECT_TRUE(log.Contains("render target size 2147483647x8 is outside"));

    const jsonxx::Object saved = gEngine->Document();
    const jsonxx::Array& targets = saved.get<jsonxx::Object>("RenderTargets").get<jsonxx::Array>("vector");
    const jsonxx::Object original = Parse(document);
    const jsonxx::Array& read = original.get<jsonxx::Object>("RenderTargets").get<jsonxx::Array>("vector");
    ASSERT_EQ(targets.size(), 3u);
    // The save writes back the numbers that were read, 1e10, 8.5 and -5 included, not the clamped
    // value used.
    for (size_t i = 0; i < 3; i++)
        for (const char* key : {"width", "height"})
            EXPECT_EQ(targets.get<jsonxx::Object>(i).get<jsonxx::Number>(key),
                      read.get<jsonxx::Object>(i).get<jsonxx::Number>(key))
                << i << " " << key;
    EXPECT_EQ(targets.get<jsonxx::Object>(1).get<jsonxx::Number>("samples"), 1e12);

    // Read again, the same text; resized, the new size.
    const std::string text = saved.json();
    // Reloading the saved text on a new engine saves the same text again.
    ASSERT_TRUE(enNew(64, 64));
    enLoad(text.data(), int(text.size()), true, false);
    EXPECT_EQ(gEngine->Document().json(), text);
    // A resize done by the editor is what the save writes from then on, here a width of 16.
    ASSERT_TRUE(gEngine->renderTargets.SetSize(0, 16, 8));
    const jsonxx::Object after = gEngine->Document();
    const jsonxx::Object& resized =
        after.get<jsonxx::Object>("RenderTargets").get<jsonxx::Array>("vector").get<jsonxx::Object>(0);
    EXPECT_EQ(resized.get<jsonxx::Number>("width"), 16);
}

// What works gives none of these lines, and none for what was never made.
TEST_F(Errors, WhatWorksGetsNoLine)
{
    // The files are written so that the include case below finds good.glsl, which produces no
    // error.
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
             // Created and then destroyed at the end of the scope. The delete line must not show
             // the empty "fbo 0 0x0" form for a framebuffer that was actually made.
             FBO target;
             target.Create(4, 4, false, 0, false);
         },
         "delete  fbo 0 0x0"},
        {"a framebuffer made and deleted", [] { FBO target; }, "delete"},
        {"a program from a sectioned text",
         [] {
             // An inline sectioned text. No line naming the resource module may appear for it.
             enProgramLoadFromGLSL("#version 120\nvertex:\nvoid main() { gl_Position = gl_Vertex; }\n"
                                   "fragment:\nvoid main() { gl_FragColor = vec4(1.0); }\n");
         },
         "resource: engine.dll"},
        {"a program that includes a file",
         [] {
             // Inline text that includes good.glsl from the folder must compile with no error
             // line.
             enProgramLoadFromShaders(kPassVertex, nullptr,
                                      "#version 120\n"
                                      "#pragma include \"good.glsl\"\nvoid main() { gl_FragColor = vec4(g()); }\n");
         },
         "*** "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(enNew(64, 64));
        // kProject is loaded before each case so the graph, target 0 and glow the calls use all
        // exist.
        enLoad(kProject, int(strlen(kProject)), true, false);
        LogCapture log;
        // Three calls, so a line that comes only on a repeat would also fail the case.
        for (int i = 0; i < 3; i++) c.call();
        EXPECT_EQ(CountLines(log, c.line), 0) << Joined(log.Lines());
    }
}

// The driver's messages name the file and line each line of the spliced text
// was written at.
bool LoadInclude(const std::string& name, std::string& text)
{
    // Resolves only inc.glsl, to two lines. Any other name fails.
    if (name != "inc.glsl") return false;
    text = "i1\ni2\n";
    return true;
}

// A plain test without the GL fixture, since splicing and renaming the driver's messages work on
// text alone.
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
        // Filled by the splice to record where each line of the spliced text came from, then used
        // to rename the driver's places.
        ProgramLineMap map;
        ASSERT_TRUE(
            ProgramSpliceIncludes("line1\n#pragma include \"inc.glsl\"\nline3\n", c.file, LoadInclude, out, &map));
        // Spliced lines: 1 line1, 2 the directive, 3 i1, 4 i2, 5 the empty rest of the directive's
        // line, 6 line3. So 0:6(2) becomes main.frag:3(2).
        ASSERT_EQ(out, "line1\n#pragma include \"inc.glsl\"\ni1\ni2\n\nline3\n");
        // Places outside the text are kept as they came. With no file, the text's own lines stay
        // numbered 0:n, so 0:6 becomes 0:3.
        EXPECT_EQ(ProgramNameSources(c.log, map), c.named);
    }
}
