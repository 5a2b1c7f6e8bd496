// Reads any input as a document, writes what was read (complete or not),
// reads that text back and writes it again: the two texts must be equal, and
// nothing may crash, leak or trip a sanitizer on the way.

#include "jsonxx.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void CheckWritesStable(const jsonxx::Object& first) {
    const std::string written = first.json();
    jsonxx::Object second;
    if (!second.parse(written)) __builtin_trap();
    if (second.json() != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
