// GLSL programs: three stage sources or one sectioned source, with includes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <engine.h>
#include "budget/budget.h"

// Each source string is a file name or the GLSL text itself; a file of that
// name wins. An empty string leaves the stage out.
struct Program {
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string vertex;
    std::string geometry;
    std::string fragment;
    std::string glsl;  // when set, the three strings above are ignored
    // The sources are GLSL text and never file names: a file on disk cannot
    // stand in for a shader compiled into the library.
    bool textOnly = false;

    unsigned int program = 0;
    unsigned int vertexShader = 0;
    unsigned int geometryShader = 0;
    unsigned int fragmentShader = 0;
    unsigned int generation = 0;  // the GL context the names above belong to
    // What the owner counts of it against the memory budget (a layer's
    // program, at Bytes); given back with the objects.
    MemoryCharge charge;

    // Releases what the record holds, then compiles, attaches and links;
    // false (with everything released) on failure or without a GL context.
    bool Load();
    // What the loaded program costs the driver: MemoryProgramBytes of its
    // stages' text; 0 when it holds none of the live context.
    uint64_t Bytes() const;
    // What the program will cost the driver once loaded, before its files
    // are read: its text sources' size, or kProgramFileTextBytes for a
    // source that names a file.
    uint64_t EstimatedBytes() const;
    // Deletes the program and its shaders (with a "delete" line), or only
    // forgets them when their context is gone.
    void Release();

    // Set a uniform of the current program by name; false when the program
    // has no such uniform (reported once per name), or its context is gone.
    bool SetUniform1f(const char* name, float x);
    bool SetUniform2f(const char* name, float x, float y);
    bool SetUniform2fv(const char* name, const float* values, int count);
    bool SetUniform3fv(const char* name, const float* xyz);
    bool SetUniform4f(const char* name, float x, float y, float z, float w);
    bool SetUniform4fv(const char* name, const float* xyzw);
    bool SetUniform1i(const char* name, int x);

    // The location of a uniform of this program; -1, reported once per name,
    // when it has none.
    int Location(const char* name);

private:
    std::set<std::string> missingUniforms;
};

// The text a built-in shader file holds at most, for the estimate before it
// is read (the largest, toon.frag, has 3.2 KB).
constexpr size_t kProgramFileTextBytes = 4096;

// Includes nest at most this deep, and splice at most this much text into
// one source.
constexpr int kProgramIncludeDepth = 16;
constexpr size_t kProgramIncludeBytes = size_t(4) << 20;

// One stage from a file name or text, attached to program; 0 on failure.
unsigned int ProgramCompileShader(unsigned int program, const std::string& source, unsigned int stage);
// A source with a shared header, then "vertex:" and "fragment:" sections. The
// ids of the stages made are stored even when the other one fails; false when
// a marker is missing or a stage did not compile.
bool ProgramCompileGLSL(unsigned int program, const std::string& source, unsigned int& vertexShader,
                        unsigned int& fragmentShader);

// What the compiler gets, made without GL.

// The text of a source string: the file's bytes when such a file exists, else
// the string itself. fromFile tells which.
std::string ProgramReadSource(const std::string& source, bool& fromFile);

// Where each line of a stage's spliced text was written: its file ("" for
// inline text) and its line there.
struct ProgramLineMap {
    struct Origin {
        int file;  // index in files
        int line;
    };
    std::vector<std::string> files;
    std::vector<Origin> lines;  // line n of the text is lines[n - 1]

    // Appends text[from, to) of file to out, its first character at `line`
    // of the file (counted on over the newlines).
    void Append(const std::string& text, size_t from, size_t to, const std::string& file, int& line, std::string& out);
};

// Splices every #pragma include "file" of text right after its directive
// (a directive lies within one file). fileName names the file text came from
// ("" for inline text), so that it counts as the first link of the include
// chain. loadFile returns false for a missing file. False, with a line naming
// the file, when the spliced text would pass kProgramIncludeBytes. map, when
// given, gets where each line of out was written.
typedef bool (*ProgramIncludeLoader)(const std::string& name, std::string& text);
bool ProgramSpliceIncludes(const std::string& text, const std::string& fileName, ProgramIncludeLoader loadFile,
                           std::string& out, ProgramLineMap* map = nullptr);

// The text a stage compiles: the source string read (or taken as the text
// itself when textOnly) and its includes spliced (through the file loader),
// with its line map when map is given. baseFile heads the include chain when
// the source is text. False when there is nothing to compile or the splice
// failed.
bool ProgramStageText(const std::string& source, const std::string& baseFile, std::string& text, bool textOnly = false,
                      ProgramLineMap* map = nullptr);

// A driver's info log with the place that opens each message ("0:12(5):
// error" as Mesa writes it, "0(12) : error" as others do) made the file and
// line the map gives that line of the text; the number stays for inline
// text, and a message with no place or one past the text stays as it is.
std::string ProgramNameSources(const std::string& log, const ProgramLineMap& map);

// A sectioned source (a file name or the text) split into its two stages,
// each the shared header and its section, the section on the lines it has
// in the source (empty lines between); baseFile gets the file's name when it
// came from one. False, with a box, when a marker is missing.
bool ProgramSplitSections(const std::string& source, std::string& vertexText, std::string& fragmentText,
                          std::string& baseFile);
