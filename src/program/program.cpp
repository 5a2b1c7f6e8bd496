// GLSL programs.
//
//   Sources      file-or-text reading, include splicing and its line map
//   Compiling    one stage, a sectioned source
//   Program      load, delete, uniform setters
//   Exports      enProgram*

#include "program/program.h"

#include <GL/glew.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <strings.h>
#include <utility>
#include <vector>

#include "log/log.h"
#include "log/strings.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------

std::string ProgramReadSource(const std::string& source, bool& fromFile)
{
    fromFile = false;
    // A text of more than one line is GLSL, never a file name: no lookup (and
    // none of its log lines). A line without GLSL's punctuation is a name,
    // and a name that is not found is named.
    if (source.find('\n') != std::string::npos) return source;
    const bool name = source.find_first_of(";{}()") == std::string::npos;
    File* file = enFileLoad(source.c_str(), name);
    if (!file) return source;
    // The file's bytes carry no terminating zero: take exactly size bytes.
    std::string text(static_cast<const char*>(static_cast<const void*>(enFileData(file))), enFileSize(file));
    enFileClose(&file);
    fromFile = true;
    return text;
}

void ProgramLineMap::Append(const std::string& text, size_t from, size_t to, const std::string& file, int& line,
                            std::string& out)
{
    if (to == std::string::npos) to = text.size();
    if (from >= to) return;
    int number = int(std::find(files.begin(), files.end(), file) - files.begin());
    if (size_t(number) == files.size()) files.push_back(file);
    // A line is the file's where it begins.
    if (out.empty() || out.back() == '\n') lines.push_back({number, line});
    for (size_t i = from; i < to; i++) {
        if (text[i] != '\n') continue;
        line++;
        if (i + 1 < to) lines.push_back({number, line});
    }
    out.append(text, from, to - from);
}

// "12(5): error" after a source number: the line, and where the rest begins.
static bool ReadLine(const std::string& log, size_t at, size_t end, bool mesa, int& line, size_t& rest)
{
    if (at >= end || log[at] != (mesa ? ':' : '(')) return false;
    char* stop = nullptr;
    const long read = strtol(log.c_str() + at + 1, &stop, 10);
    rest = size_t(stop - log.c_str());
    if (rest == at + 1 || rest >= end || log[rest] != (mesa ? '(' : ')') || read < 1 || read > INT_MAX) return false;
    line = int(read);
    return true;
}

std::string ProgramNameSources(const std::string& log, const ProgramLineMap& map)
{
    std::string named;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        size_t digits = start;
        while (digits < end && log[digits] >= '0' && log[digits] <= '9') digits++;
        // The source number is left aside (this driver gives 0 where it means
        // another): the line of the spliced text says where it was written.
        const bool mesa = digits < end && log[digits] == ':';
        // The end of the text (a missing brace) is the line after the last.
        int line = 0;
        size_t rest = 0;
        const bool placed = digits > start && ReadLine(log, digits, end, mesa, line, rest) && !map.lines.empty() &&
                            size_t(line) <= map.lines.size() + 1;
        ProgramLineMap::Origin origin = {0, 0};
        if (placed && size_t(line) <= map.lines.size()) origin = map.lines[size_t(line) - 1];
        else if (placed) origin = {map.lines.back().file, map.lines.back().line + 1};
        if (placed) {
            // Text that came from no file keeps the driver's source number.
            std::string source = map.files[size_t(origin.file)];
            if (source.empty()) source = log.substr(start, digits - start);
            named += StringFormat(mesa ? "%s:%d" : "%s(%d", source.c_str(), origin.line) + log.substr(rest, end - rest);
        } else {
            named += log.substr(start, end - start);
        }
        if (end < log.size()) named += '\n';
        start = end + 1;
    }
    return named;
}

static bool LoadIncludeFile(const std::string& name, std::string& text)
{
    File* file = enFileLoad(name.c_str(), true);
    if (!file) return false;
    text.assign(static_cast<const char*>(static_cast<const void*>(enFileData(file))), enFileSize(file));
    enFileClose(&file);
    return true;
}

bool ProgramSpliceIncludes(const std::string& source, const std::string& fileName, ProgramIncludeLoader loadFile,
                           std::string& out, ProgramLineMap* map)
{
    // The texts being scanned, outermost first: a spliced file is scanned
    // right after its directive, then the text around it goes on. A name
    // already on this stack would include itself for ever.
    struct Frame {
        const std::string* text;
        size_t position;
        std::string name;
        int line;  // the line of the text at position
    };
    std::vector<Frame> frames = {{&source, 0, fileName, 1}};
    ProgramLineMap scratch;
    if (!map) map = &scratch;
    *map = ProgramLineMap();
    // Each file is read once per splice, however often it is included.
    std::map<std::string, std::string> loaded;
    std::set<std::string> missing;
    size_t spliced = 0;

    out.clear();
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const std::string& text = *frame.text;
        size_t pragma = text.find("#pragma", frame.position);
        size_t include = pragma == std::string::npos ? pragma : text.find("include", pragma + 1);
        size_t open = include == std::string::npos ? include : text.find('"', include + 1);
        size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) {
            map->Append(text, frame.position, std::string::npos, frame.name, frame.line, out);
            frames.pop_back();
            continue;
        }
        std::string name = text.substr(open + 1, close - open - 1);
        map->Append(text, frame.position, close + 1, frame.name, frame.line, out);
        frame.position = close + 1;

        bool cycle = false;
        for (const Frame& outer : frames) cycle = cycle || strcasecmp(outer.name.c_str(), name.c_str()) == 0;
        if (cycle) {
            LOG_ERROR("%s includes itself, skipped", name.c_str());
            continue;
        }
        if (int(frames.size() - 1) >= kProgramIncludeDepth) {
            LOG_ERROR("%s nested more than %d includes deep, skipped", name.c_str(), kProgramIncludeDepth);
            continue;
        }

        if (missing.count(name)) continue;
        auto found = loaded.find(name);
        if (found == loaded.end()) {
            std::string content;
            if (!loadFile(name, content)) {
                missing.insert(name);
                continue;
            }
            found = loaded.emplace(name, std::move(content)).first;
        }
        const std::string& content = found->second;
        if (content.empty()) continue;
        spliced += content.size() + 1;
        if (spliced > kProgramIncludeBytes) {
            LOG_ERROR("%s: the included text passes %zu MiB, the shader is not loaded", name.c_str(),
                      kProgramIncludeBytes >> 20);
            out.clear();
            return false;
        }
        out += '\n';
        frames.push_back({&content, 0, name, 1});
    }
    return true;
}

bool ProgramStageText(const std::string& source, const std::string& baseFile, std::string& text, bool textOnly,
                      ProgramLineMap* map)
{
    if (source.empty()) return false;
    bool fromFile = false;
    std::string read = textOnly ? source : ProgramReadSource(source, fromFile);
    if (read.empty()) return false;
    return ProgramSpliceIncludes(read, fromFile ? source : baseFile, LoadIncludeFile, text, map);
}

bool ProgramSplitSections(const std::string& source, std::string& vertexText, std::string& fragmentText,
                          std::string& baseFile)
{
    static const std::string vertexMarker = "vertex:";
    static const std::string fragmentMarker = "fragment:";

    bool fromFile = false;
    std::string text = ProgramReadSource(source, fromFile);
    size_t vertex = text.find(vertexMarker);
    if (vertex == std::string::npos) {
        LOG_BOX("No %s!", vertexMarker.c_str());
        return false;
    }
    // The fragment section follows the vertex section; a "fragment:" in the
    // header would otherwise end the vertex section before it begins.
    size_t vertexStart = vertex + vertexMarker.size();
    size_t fragment = text.find(fragmentMarker, vertexStart);
    if (fragment == std::string::npos) {
        LOG_BOX("No %s!", fragmentMarker.c_str());
        return false;
    }

    // The vertex section goes on at its marker's line; the fragment section
    // gets empty lines up to its own, so each line of a stage is the line of
    // the source it was written on.
    const std::string header = text.substr(0, vertex);
    const size_t between = size_t(std::count(text.begin() + long(vertex), text.begin() + long(fragment), '\n'));
    vertexText = header + text.substr(vertexStart, fragment - vertexStart);
    fragmentText = header + std::string(between, '\n') + text.substr(fragment + fragmentMarker.size());
    baseFile = fromFile ? source : std::string();
    return true;
}

// ---------------------------------------------------------------------------
// Compiling
// ---------------------------------------------------------------------------

// baseFile names the file a section came from, so that it heads the include
// chain; textOnly takes source as the text itself.
static GLuint CompileShader(GLuint program, const std::string& source, GLenum stage, const std::string& baseFile,
                            bool textOnly = false)
{
    std::string text;
    ProgramLineMap map;
    if (!ProgramStageText(source, baseFile, text, textOnly, &map)) return 0;
    GLuint shader = glCreateShader(stage);
    if (!shader) return 0;

    const GLchar* string = text.c_str();
    GLint length = GLint(text.size());
    glShaderSource(shader, 1, &string, &length);
    glCompileShader(shader);

    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) {
        glAttachShader(program, shader);
        return shader;
    }

    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    std::string info(logLength > 0 ? size_t(logLength) : 0, '\0');
    if (logLength > 0) glGetShaderInfoLog(shader, logLength, nullptr, &info[0]);
    info.resize(info.find('\0') == std::string::npos ? info.size() : info.find('\0'));
    // The messages name the file and line they were written at, in the box
    // and, one line each, in the log.
    info = ProgramNameSources(info, map);
    for (const std::string& line : StringSplit(info, '\n'))
        if (line.find_first_not_of(" \t\r") != std::string::npos) LOG_ERROR("%s", line.c_str());
    LOG_BOX("SAHDER COMPILE ERROR : %s\n\n%s\n%s", source.c_str(), info.c_str(), text.c_str());
    glDeleteShader(shader);
    return 0;
}

GLuint ProgramCompileShader(GLuint program, const std::string& source, GLenum stage)
{
    return CompileShader(program, source, stage, std::string());
}

bool ProgramCompileGLSL(GLuint program, const std::string& source, GLuint& vertexShader, GLuint& fragmentShader)
{
    std::string vertexText, fragmentText, baseFile;
    if (!ProgramSplitSections(source, vertexText, fragmentText, baseFile)) return false;
    vertexShader = CompileShader(program, vertexText, GL_VERTEX_SHADER, baseFile);
    fragmentShader = CompileShader(program, fragmentText, GL_FRAGMENT_SHADER, baseFile);
    // This driver links a program whose fragment stage is missing, so a failed
    // section has to fail here.
    return vertexShader != 0 && fragmentShader != 0;
}

// ---------------------------------------------------------------------------
// Program
// ---------------------------------------------------------------------------

Program::~Program()
{
    Release();
}

bool Program::Load()
{
    if (program) Release();
    if (!GLContextLive()) return false;
    program = glCreateProgram();
    if (!program) return false;
    generation = GLContextGeneration();

    if (glsl.empty()) {
        if (vertex.empty() && geometry.empty() && fragment.empty()) {
            LOG_ERROR("program %u has no shader", program);
            Release();
            return false;
        }
        vertexShader = CompileShader(program, vertex, GL_VERTEX_SHADER, std::string(), textOnly);
        geometryShader = CompileShader(program, geometry, GL_GEOMETRY_SHADER, std::string(), textOnly);
        fragmentShader = CompileShader(program, fragment, GL_FRAGMENT_SHADER, std::string(), textOnly);
        if ((!vertex.empty() && !vertexShader) || (!geometry.empty() && !geometryShader) ||
            (!fragment.empty() && !fragmentShader)) {
            Release();
            return false;
        }
    } else if (!ProgramCompileGLSL(program, glsl, vertexShader, fragmentShader)) {
        Release();
        return false;
    }

    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) {
        LOG_INFO("load %u (%u,%u,%u)", program, vertexShader, geometryShader, fragmentShader);
        return true;
    }

    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    std::string info(logLength > 0 ? size_t(logLength) : 0, '\0');
    if (logLength > 0) glGetProgramInfoLog(program, logLength, nullptr, &info[0]);
    info.resize(info.find('\0') == std::string::npos ? info.size() : info.find('\0'));
    LOG_BOX("%s", info.c_str());
    Release();
    return false;
}

void Program::Release()
{
    // Names of a context that is gone are only forgotten: the live context
    // may have given them to other objects.
    const bool owned = GLContextOwns(generation);
    if (owned && program) LOG_INFO("delete %u (%u,%u,%u)", program, vertexShader, geometryShader, fragmentShader);
    for (GLuint* shader : {&vertexShader, &geometryShader, &fragmentShader}) {
        if (*shader && owned) {
            glDetachShader(program, *shader);
            glDeleteShader(*shader);
        }
        *shader = 0;
    }
    if (program && owned) glDeleteProgram(program);
    program = 0;
    generation = 0;
    missingUniforms.clear();
    charge.Give();
}

uint64_t Program::Bytes() const
{
    if (!program || !GLContextOwns(generation)) return 0;
    // The driver counts each stage's text with its terminating zero.
    size_t text = 0;
    for (GLuint shader : {vertexShader, geometryShader, fragmentShader}) {
        GLint length = 0;
        if (shader) glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
        if (length > 1) text += size_t(length - 1);
    }
    return MemoryProgramBytes(text);
}

uint64_t Program::EstimatedBytes() const
{
    // Text has more than one line; a file's name has one.
    const auto size = [this](const std::string& source) {
        if (source.empty()) return size_t(0);
        return textOnly || source.find('\n') != std::string::npos ? source.size() : kProgramFileTextBytes;
    };
    if (!glsl.empty()) return MemoryProgramBytes(size(glsl));
    return MemoryProgramBytes(size(vertex) + size(geometry) + size(fragment));
}

GLint Program::Location(const char* name)
{
    if (!GLContextLive() || (program && !GLContextOwns(generation))) return -1;
    if (!name) name = "";
    GLint location = glGetUniformLocation(program, name);
    if (location != -1) return location;
    // Setters run every frame and the driver drops unused uniforms: one
    // report per name is enough.
    if (missingUniforms.insert(name).second) {
        LOG_ERROR("%s name shader texture location not found!", name);
        LOG_BOX("%s name shader texture location not found!", name);
    }
    return -1;
}

bool Program::SetUniform1f(const char* name, float x)
{
    GLint location = Location(name);
    if (location == -1) return false;
    glUniform1f(location, x);
    return true;
}

bool Program::SetUniform2f(const char* name, float x, float y)
{
    GLint location = Location(name);
    if (location == -1) return false;
    glUniform2f(location, x, y);
    return true;
}

bool Program::SetUniform2fv(const char* name, const float* values, int count)
{
    GLint location = Location(name);
    if (location == -1) return false;
    glUniform2fv(location, count, values);
    return true;
}

bool Program::SetUniform3fv(const char* name, const float* xyz)
{
    GLint location = Location(name);
    if (location == -1) return false;
    glUniform3fv(location, 1, xyz);
    return true;
}

bool Program::SetUniform4f(const char* name, float x, float y, float z, float w)
{
    GLint location = Location(name);
    if (location == -1) return false;
    glUniform4f(location, x, y, z, w);
    return true;
}

bool Program::SetUniform4fv(const char* name, const float* xyzw)
{
    GLint location = Location(name);
    if (location == -1) return false;
    glUniform4fv(location, 1, xyzw);
    return true;
}

bool Program::SetUniform1i(const char* name, int x)
{
    GLint location = Location(name);
    if (location == -1) return false;
    glUniform1i(location, x);
    return true;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

// The host keeps these pointers for the life of the process: never freed, and
// never destroyed from a static destructor (no context there).
static std::vector<Program*>& ProgramList()
{
    static std::vector<Program*>* list = new std::vector<Program*>;
    return *list;
}

static Program* ProgramLoadExported(Program* program)
{
    if (!program->Load()) {
        delete program;
        return nullptr;
    }
    ProgramList().push_back(program);
    return program;
}

EN_API Program* enProgramLoadFromShaders(const char* vertex, const char* geometry, const char* fragment)
{
    if (!GLContextThread(__func__)) return nullptr;
    if (!GLContextFor(__func__)) return nullptr;
    Program* program = new Program;
    program->vertex = vertex ? vertex : "";
    program->geometry = geometry ? geometry : "";
    program->fragment = fragment ? fragment : "";
    return ProgramLoadExported(program);
}

EN_API Program* enProgramLoadFromGLSL(const char* glsl)
{
    if (!GLContextThread(__func__)) return nullptr;
    if (!GLContextFor(__func__)) return nullptr;
    Program* program = new Program;
    program->glsl = glsl ? glsl : "";
    return ProgramLoadExported(program);
}

EN_API unsigned int enProgramGetId(Program* program)
{
    if (!GLContextThread(__func__)) return 0;
    return program && GLContextOwns(program->generation) ? program->program : 0;
}
