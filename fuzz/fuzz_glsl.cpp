// GLSL sources as the program loader prepares them for the compiler, without
// GL: a sectioned source split into its stages, each read (a file name or the
// text) and its #pragma include directives spliced from an in-memory file
// table (see fuzz_support.h for the input layout). Cycles, depth and the
// total spliced text are bounded; nothing may crash, leak or grow past them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "program/program.h"

static void CheckStage(const std::string& source, const std::string& baseFile, size_t inputSize)
{
    std::string text;
    // Whatever is read comes from the input; the splice adds at most its limit.
    if (ProgramStageText(source, baseFile, text) && text.size() > inputSize + kProgramIncludeBytes) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::SetUp();
    (void)ready;
    if (size > (1u << 20)) return 0;

    const std::string main = fuzz::SetFiles(std::string(reinterpret_cast<const char*>(data), size));
    std::string vertex, fragment, baseFile;
    if (ProgramSplitSections(main, vertex, fragment, baseFile)) {
        CheckStage(vertex, baseFile, size);
        CheckStage(fragment, baseFile, size);
    }
    CheckStage(main, std::string(), size);
    fuzz::Reset();
    return 0;
}
