// Reads any input as a document, writes what was read (complete or not),
// reads that text back and writes it again, twice: the last two texts must be
// equal, and nothing may crash, leak or trip a sanitizer on the way. Numbers
// are written with 16 significant digits, which do not read back to every
// double (1.0000000000000001e+33 is written "1e+33", which reads as
// 9.9999999999999995e+32), so the first text may differ from the second; from
// the second on, a text reads back to a number that writes the same digits.

#include "jsonxx.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Rewritten(const std::string& written)
{
    jsonxx::Object again;
    if (!again.parse(written)) __builtin_trap();
    return again.json();
}

void CheckWritesStable(const jsonxx::Object& first)
{
    const std::string second = Rewritten(first.json());
    if (Rewritten(second) != second) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    jsonxx::Object object;
    object.parse(text);
    CheckWritesStable(object);

    // The same text as a top-level array, wrapped so the writer takes it.
    jsonxx::Array array;
    array.parse(text);
    jsonxx::Object wrapper;
    wrapper << "a" << array;
    CheckWritesStable(wrapper);
    return 0;
}
