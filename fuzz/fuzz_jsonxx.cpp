// Reads any input as a document, writes what was read (complete or not),
// reads that text back and writes it again, twice: the last two texts must be
// equal, and nothing may crash, leak or trip a sanitizer on the way. Numbers
// are written with 16 significant digits, which do not read back to every
// double (1.0000000000000001e+33 is written "1e+33", which reads as
// 9.9999999999999995e+32), so the first text may differ from the second; from
// the second on, a text reads back to a number that writes the same digits.
// Read as a document file, the text must agree with the plain read.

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

    // Read as a document file, the text gives the same object when it reads
    // at all (past a byte-order mark), and every key it names as given twice
    // stands at two places or more, in text order.
    jsonxx::Object document;
    jsonxx::DocumentRead read;
    if (document.parse_document(text, read)) {
        const bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
        jsonxx::Object plain;
        if (!plain.parse(marked ? text.substr(3) : text) || plain.json() != document.json()) __builtin_trap();
        for (const jsonxx::DuplicateKey& twice : read.duplicates) {
            if (twice.places.size() < 2) __builtin_trap();
            for (std::size_t i = 0; i < twice.places.size(); ++i) {
                const jsonxx::ParsePlace& at = twice.places[i];
                if (at.line < 1 || at.column < 1) __builtin_trap();
                if (i && (at.line < twice.places[i - 1].line ||
                          (at.line == twice.places[i - 1].line && at.column <= twice.places[i - 1].column)))
                    __builtin_trap();
            }
        }
    } else if (read.place.line < 1) {
        __builtin_trap();  // a failed read says where
    }

    // The same text as a top-level array, wrapped so the writer takes it.
    jsonxx::Array array;
    array.parse(text);
    jsonxx::Object wrapper;
    wrapper << "a" << array;
    CheckWritesStable(wrapper);
    return 0;
}
