// GLSL programs: sections, includes, compile failures, uniforms (needs a display).

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <engine.h>
#include "fbo/fbo.h"
#include "gl_fixture.h"
#include "program/program.h"
#include "test_support.h"

namespace {

// One text holds both stages: a `#version` header, then a `vertex:` and a `fragment:` marker. The
// fragment stage writes (b[0], b[1], 0, 1) = (1, 0, 0, 1), which reads back as 255, 0, 0.
const char* kRedGLSL = "#version 120\n"
                       "vertex:\n"
                       "void main() { float a[2] = float[2](0.0, 0.0); gl_Position = gl_Vertex + vec4(a[0]); }\n"
                       "fragment:\n"
                       "void main() { float b[2] = float[2](1.0, 0.0); gl_FragColor = vec4(b[0], b[1], 0.0, 1.0); }\n";

// Passes each vertex through unchanged, so the quad drawn in RenderWith, with corners at -1 and 1,
// covers the whole target. It carries no section markers because it is given as a separate vertex
// stage.
const char* kPassVertex = "void main() { gl_Position = gl_Vertex; }\n";

// Draws a full-viewport quad with the program into a 4 x 4 target and
// returns the pixels as RGBA bytes.
std::vector<unsigned char> RenderWith(GLuint program)
{
    FBO target;
    // A 4 x 4 target gives 16 pixels, so the RGBA read returns 64 bytes.
    EXPECT_TRUE(target.Create(4, 4, false, 0, false));
    target.Bind();
    // Clearing to zero means any pixel the program does not draw reads 0, 0, 0 and fails every
    // colour check, since each expected colour has a channel at 255.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glUseProgram(0);
    // Read while the target is still bound, so the bytes come from the target and not from
    // whatever framebuffer UnBind restores.
    std::vector<unsigned char> pixels = ReadFramebufferRGBA(0, 0, 4, 4);
    target.UnBind();
    return pixels;
}

// Walks the bytes four at a time and checks only red, green and blue; alpha is not compared.
// ASSERT stops at the first wrong channel and leaves only this helper; the message names the
// pixel, so byte 12 is reported as pixel 3.
void ExpectEveryPixel(const std::vector<unsigned char>& pixels, unsigned char r, unsigned char g, unsigned char b)
{
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], r) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 1], g) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 2], b) << "pixel " << i / 4;
    }
}

class ProgramTest : public GLTest {};

}  // namespace

TEST_F(ProgramTest, SectionedSourceSharesItsHeaderAndRendersRed)
{
    LogCapture log;
    // The sectioned source must be split at its markers and the header before `vertex:` given to
    // both stages.
    Program* program = enProgramLoadFromGLSL(kRedGLSL);
    ASSERT_NE(program, nullptr);
    GLuint id = enProgramGetId(program);
    EXPECT_NE(id, 0u);
    // Array constructors need GLSL 1.20: both stages got the #version line.
    EXPECT_TRUE(log.Contains(" load " + std::to_string(id) + " (" + std::to_string(program->vertexShader) + ",0," +
                             std::to_string(program->fragmentShader) + ")"));
    ExpectEveryPixel(RenderWith(id), 255, 0, 0);
    // A null program yields id 0 rather than failing.
    EXPECT_EQ(enProgramGetId(nullptr), 0u);
}

TEST_F(ProgramTest, MissingSectionMarkersFailWithOneBox)
{
    const struct {
        const char* text;
        const char* box;
    } cases[] = {
        {"void main() {}\n", "No vertex:!"},
        {"vertex:\nvoid main() { gl_Position = gl_Vertex; }\n", "No fragment:!"},
        // A "fragment:" before the vertex section does not count.
        {"// fragment: below\nvertex:\nvoid main() { gl_Position = gl_Vertex; }\n", "No fragment:!"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the count of one box belongs to that case alone.
        BoxCapture boxes;
        EXPECT_EQ(enProgramLoadFromGLSL(c.text), nullptr) << c.text;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.text;
        EXPECT_EQ(boxes.Boxes()[0].text, c.box);
    }
}

TEST_F(ProgramTest, IncludeChainIsSplicedAndRendersGreen)
{
    TempDir dir(true);
    // Builds a three-file include chain: green.frag includes a, a includes b, b includes c. col()
    // is defined only in c.glsl, so green pixels prove every level was spliced.
    dir.Write("a.glsl", "#pragma include \"b.glsl\"\n");
    dir.Write("b.glsl", "#pragma include \"c.glsl\"\n");
    dir.Write("c.glsl", "vec4 col() { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    dir.Write("green.frag", "#pragma include \"a.glsl\"\nvoid main() { gl_FragColor = col(); }\n");

    LogCapture log;
    // The vertex stage is given as source while the fragment stage is given by file name. The null
    // geometry stage must leave geometryShader at 0.
    Program* program = enProgramLoadFromShaders(kPassVertex, nullptr, "green.frag");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->geometryShader, 0u);
    // No error lines: a plain chain does not trip the cycle or depth checks.
    EXPECT_EQ(log.Errors(), 0);
    ExpectEveryPixel(RenderWith(program->program), 0, 255, 0);
}

TEST_F(ProgramTest, IncludeCyclesEndWithAnErrorLine)
{
    TempDir dir(true);
    // self.glsl includes itself, and x and y include each other. col() sits in self.glsl and
    // x.glsl, so after the cycle is cut the shader still compiles and renders green.
    dir.Write("self.glsl", "#pragma include \"self.glsl\"\nvec4 col() { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    dir.Write("x.glsl", "#pragma include \"y.glsl\"\nvec4 col() { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    dir.Write("y.glsl", "#pragma include \"x.glsl\"\n");
    for (const char* file : {"self.glsl", "x.glsl"}) {
        LogCapture log;
        std::string fragment = std::string("#pragma include \"") + file + "\"\nvoid main() { gl_FragColor = col(); }\n";
        Program* program = enProgramLoadFromShaders(kPassVertex, nullptr, fragment.c_str());
        ASSERT_NE(program, nullptr) << file;
        // The cut is reported as an error line (`*** `) and not as a failed load.
        EXPECT_TRUE(log.Contains(std::string("*** ")) && log.Contains("includes itself, skipped")) << file;
        ExpectEveryPixel(RenderWith(program->program), 0, 255, 0);
    }
}

TEST_F(ProgramTest, CompileErrorShowsTheBoxAndReleasesEveryName)
{
    const char* badFragment = "void main() { gl_FragColor = vec4(1.0) }\n";
    const std::string sectioned = std::string("vertex:\n") + kPassVertex + "fragment:\n" + badFragment;
    const struct {
        const char* name;
        const char* glsl;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"separate", nullptr, kPassVertex, badFragment},
        // The driver would link the vertex stage alone; the load must fail anyway.
        {"sectioned", sectioned.c_str(), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // GL names grow from here, so every name the load made is above it.
        GLuint probe = glCreateShader(GL_VERTEX_SHADER);
        glDeleteShader(probe);

        BoxCapture boxes;
        LogCapture log;
        Program* program =
            c.glsl ? enProgramLoadFromGLSL(c.glsl) : enProgramLoadFromShaders(c.vertex, nullptr, c.fragment);
        EXPECT_EQ(program, nullptr) << c.name;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
        const std::string& text = boxes.Boxes()[0].text;
        // rfind with position 0 is a prefix test: the box must start with this text.
        EXPECT_EQ(text.rfind("SAHDER COMPILE ERROR : ", 0), 0u) << c.name;
        // The compile info log must be part of the box, seen here by the word "error".
        EXPECT_NE(text.find("error"), std::string::npos) << "no info log: " << text;

        unsigned created = 0, vertex = 0, geometry = 0, fragment = 0;
        bool logged = false;
        for (const std::string& line : log.Lines()) {
            // Looks for the load's ` delete id (vertex,geometry,fragment)` log line. A match needs
            // all four numbers read and a nonzero program id.
            size_t at = line.find(" delete ");
            if (at != std::string::npos &&
                sscanf(line.c_str() + at, " delete %u (%u,%u,%u)", &created, &vertex, &geometry, &fragment) == 4 &&
                created != 0) {
                logged = true;
                break;
            }
        }
        ASSERT_TRUE(logged) << c.name;
        EXPECT_GT(created, probe);
        EXPECT_GT(vertex, probe);
        // None of the nine names from the probe up may still be a shader or a program once the
        // failed load returns.
        for (GLuint name = probe; name <= probe + 8; name++) {
            EXPECT_FALSE(glIsShader(name)) << c.name << " shader " << name;
            EXPECT_FALSE(glIsProgram(name)) << c.name << " program " << name;
        }
    }
}

TEST_F(ProgramTest, ProgramWithoutStagesFails)
{
    LogCapture log;
    // Null sources to both loaders fail with one error line each, two in all.
    EXPECT_EQ(enProgramLoadFromShaders(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(enProgramLoadFromGLSL(nullptr), nullptr);
    EXPECT_EQ(log.Errors(), 2);
}

TEST_F(ProgramTest, MissingUniformIsReportedOncePerProgramAndName)
{
    const char* fragment = "uniform float used;\nvoid main() { gl_FragColor = vec4(used); }\n";
    // Two programs from the same source, so the once-per-name rule can be seen to hold per
    // program.
    Program first, second;
    first.vertex = second.vertex = kPassVertex;
    first.fragment = second.fragment = fragment;
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());

    BoxCapture boxes;
    LogCapture log;
    // The setters are called with their program in use; `used` exists and must succeed.
    glUseProgram(first.program);
    EXPECT_TRUE(first.SetUniform1f("used", 0.5f));
    // Three frames of the same two misses give only one box per name on `first`.
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_FALSE(first.SetUniform1f("nope", 1.0f));
        EXPECT_FALSE(first.SetUniform4f("other", 1, 2, 3, 4));
    }
    glUseProgram(second.program);
    // The same missing name on another program is reported again. That makes three boxes: nope,
    // other, nope.
    EXPECT_FALSE(second.SetUniform1i("nope", 1));
    glUseProgram(0);

    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "nope name shader texture location not found!");
    EXPECT_EQ(boxes.Boxes()[1].text, "other name shader texture location not found!");
    EXPECT_EQ(boxes.Boxes()[2].text, "nope name shader texture location not found!");
    EXPECT_EQ(log.Errors(), 3);

    GLfloat value = 0;
    // Reads the uniform back to confirm 0.5 was stored, not just that the call returned true.
    glGetUniformfv(first.program, glGetUniformLocation(first.program, "used"), &value);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

// ---------------------------------------------------------------------------
// Include splicing without GL
// ---------------------------------------------------------------------------

namespace {

// An in-memory file table for ProgramSpliceIncludes; gRequested logs every name asked for, found
// or not, in order.
std::map<std::string, std::string> gFiles;
std::vector<std::string> gRequested;

bool LoadFromTable(const std::string& name, std::string& text)
{
    gRequested.push_back(name);
    auto found = gFiles.find(name);
    // An unknown name returns false and leaves `text` as it was.
    if (found == gFiles.end()) return false;
    text = found->second;
    return true;
}

}  // namespace

TEST(ProgramIncludes, SplicesAfterTheDirectiveAndStopsCycles)
{
    gFiles = {
        {"common.glsl", "C1 #pragma include \"inner.glsl\" C2"},
        {"inner.glsl", "I"},
        {"self.glsl", "S #pragma include \"self.glsl\""},
        {"x.glsl", "X #pragma include \"y.glsl\""},
        {"y.glsl", "Y #pragma include \"x.glsl\""},
        {"empty.glsl", ""},
    };
    const struct {
        const char* text;
        const char* file;
        const char* expected;
        int errors;
    } cases[] = {
        {"A #pragma include \"common.glsl\" B", "",
         "A #pragma include \"common.glsl\"\nC1 #pragma include \"inner.glsl\"\nI C2 B", 0},
        {"#pragma once\n", "", "#pragma once\n", 0},
        {"#pragma include \"open", "", "#pragma include \"open", 0},
        {"#pragma include \"missing.glsl\"", "", "#pragma include \"missing.glsl\"", 0},
        {"#pragma include \"empty.glsl\"", "", "#pragma include \"empty.glsl\"", 0},
        {"#pragma include \"self.glsl\"", "", "#pragma include \"self.glsl\"\nS #pragma include \"self.glsl\"", 1},
        {"#pragma include \"x.glsl\"", "",
         "#pragma include \"x.glsl\"\nX #pragma include \"y.glsl\"\nY #pragma include \"x.glsl\"", 1},
        // The file the text came from heads the chain.
        {"X #pragma include \"y.glsl\"", "x.glsl", "X #pragma include \"y.glsl\"\nY #pragma include \"x.glsl\"", 1},
        // The same file twice side by side is no cycle.
        {"#pragma include \"inner.glsl\" #pragma include \"inner.glsl\"", "",
         "#pragma include \"inner.glsl\"\nI #pragma include \"inner.glsl\"\nI", 0},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::string text;
        // An empty file name means the text came from no file, so no file heads the include chain.
        EXPECT_TRUE(ProgramSpliceIncludes(c.text, c.file, LoadFromTable, text)) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
        EXPECT_EQ(log.Errors(), c.errors) << c.text;
    }
}

TEST(ProgramIncludes, DepthIsBounded)
{
    // d0 includes d1 includes d2 ... each distinct, deeper than the limit.
    gFiles.clear();
    // d0 to d39 each include the next; d39 includes d40, which is absent. The chain is far deeper
    // than the limit.
    for (int i = 0; i < 40; i++) gFiles["d" + std::to_string(i)] = "#pragma include \"d" + std::to_string(i + 1) + "\"";
    gRequested.clear();
    LogCapture log;
    std::string text;
    EXPECT_TRUE(ProgramSpliceIncludes("#pragma include \"d0\"", "", LoadFromTable, text));
    // Only as many files as the depth limit are read; the file past it is refused with one error
    // line and not requested.
    EXPECT_EQ(int(gRequested.size()), kProgramIncludeDepth);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("d16 nested more than 16 includes deep, skipped"));
}

// Includes that multiply (each file including the next four times) stop at
// the total the splice may add: the load fails with one line naming the file
// that would pass it. Each file is read once, however often it is included.
TEST(ProgramIncludes, TotalSplicedTextIsBounded)
{
    const struct {
        const char* what;
        int files;
        int times;
        size_t padding;
        bool ok;
    } cases[] = {
        {"four times eleven deep", 11, 4, 0, false},
        {"twice ten deep with large files", 10, 2, 8000, false},
        {"twice eight deep stays under", 8, 2, 8000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gFiles.clear();
        // File i includes f(i+1) `times` times unless it is the last, after `padding` spaces and
        // before a final `x\n`. Twice eight deep makes 1+2+...+128 = 255 copies of about 8000
        // bytes, roughly 2 MB. Twice ten deep makes 1023 copies, roughly 8 MB, past the limit.
        for (int i = 0; i < c.files; i++) {
            std::string text = std::string(c.padding, ' ');
            for (int k = 0; k < c.times; k++)
                if (i + 1 < c.files) text += "#pragma include \"f" + std::to_string(i + 1) + "\"\n";
            gFiles["f" + std::to_string(i)] = text + "x\n";
        }
        gRequested.clear();
        LogCapture log;
        std::string text;
        // Four times eleven deep makes over a million copies of the last file, each with at least
        // its `x\n`.
        EXPECT_EQ(ProgramSpliceIncludes("#pragma include \"f0\"", "", LoadFromTable, text), c.ok);
        EXPECT_EQ(int(gRequested.size()), c.files);
        if (c.ok) {
            EXPECT_EQ(log.Errors(), 0);
            EXPECT_LE(text.size(), kProgramIncludeBytes);
            continue;
        }
        // A refused splice hands back no text at all, not a partial result.
        EXPECT_TRUE(text.empty());
        ASSERT_EQ(log.Errors(), 1);
        EXPECT_TRUE(log.Contains(": the included text passes 4 MiB, the shader is not loaded"));
    }
}
