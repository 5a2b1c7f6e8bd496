// Reads any input as "config.ini", writes what was read and reads that back:
// the entries must be the same, and the written text must not change when
// written again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gui/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kIniFileLimit) return 0;
    IniFile first;
    first.Parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = first.Text();

    IniFile second;
    if (second.Parse(written) != 0) {
        fprintf(stderr, "a written file has lines the reader skips:\n%s\n", written.c_str());
        __builtin_trap();
    }
    if (second.list != first.list || second.Text() != written) {
        fprintf(stderr, "entries changed after a write and a read:\n--- written\n%s\n--- again\n%s\n", written.c_str(),
                second.Text().c_str());
        __builtin_trap();
    }
    return 0;
}
