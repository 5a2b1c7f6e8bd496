/*
 * Small string helpers used across the engine: printf formatting into a buffer that grows until
 * the text fits, splitting, trimming, joining, extension and index-range text, and a C-allocated
 * StringList for the host. StringFormat forwards to StringFormatV, and StringEnsureExtension
 * builds on StringSplit. A list made by StringListCreate is released by enStringListFree, which
 * also nulls the caller's pointer.
 */
#include "log/strings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

std::string StringFormatV(const char* format, va_list args)
{
    if (!format) return std::string();

    // vsnprintf returns the length without the NUL, so needed < size means the whole text and its
    // NUL fit.
    std::vector<char> buffer(4096, 0);
    for (;;) {
        // Each attempt consumes its own copy: a va_list is spent once read.
        va_list attempt;
        va_copy(attempt, args);
        int needed = vsnprintf(buffer.data(), buffer.size(), format, attempt);
        va_end(attempt);
        if (needed < 0) return std::string();
        if (size_t(needed) < buffer.size()) break;
        // The buffer grows to double its size, or to needed + 1 when that is larger: with 4096
        // bytes, needed 5000 gives 8192 and needed 10000 gives 10001.
        buffer.assign(buffer.size() * 2 > size_t(needed) ? buffer.size() * 2 : size_t(needed) + 1, 0);
    }
    // The string ends at the first NUL in the buffer.
    return std::string(buffer.data());
}

std::string StringFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    return text;
}

std::vector<std::string> StringSplit(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

void StringAppendListed(std::string& list, const std::string& item)
{
    if (!list.empty()) list += ", ";
    list += item;
}

std::string StringTrim(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return text;
    size_t last = text.find_last_not_of(' ');
    // For "  ab ", first is 2 and last is 3, so substr(2, 2) gives "ab".
    return text.substr(first, last - first + 1);
}

std::string StringFromData(const void* data, size_t size, bool addNul)
{
    std::string text;
    // Null data or a zero size gives empty text, and addNul still appends its NUL.
    if (data && size) text.assign(static_cast<const char*>(data), size);
    if (addNul) text.push_back('\0');
    return text;
}

std::string StringEnsureExtension(const std::string& name, const std::string& ext)
{
    std::vector<std::string> pieces = StringSplit(name, '.');
    if (!pieces.empty() && pieces.back() == ext) return name;
    // StringSplit drops a final empty piece, so "a." splits to just "a" and needs this case to
    // become "a.csv" rather than "a..csv".
    if (!name.empty() && name.back() == '.') return name + ext;
    return name + "." + ext;
}

std::string StringPointer(const void* pointer)
{
    // The width is two digits per pointer byte: on a 64-bit build, address 255 gives
    // "0x00000000000000FF".
    return StringFormat("0x%0*llX", int(2 * sizeof(void*)), (unsigned long long)(uintptr_t)pointer);
}

bool StringStartsWith(const std::string& text, const std::string& prefix)
{
    return text.find(prefix) == 0;
}

std::string StringIndexRanges(const std::vector<size_t>& indices)
{
    std::string list;
    for (size_t i = 0; i < indices.size(); i++) {
        size_t last = i;
        while (last + 1 < indices.size() && indices[last + 1] == indices[last] + 1) last++;
        if (i > 0) list += ", ";
        list += last > i ? StringFormat("%zu-%zu", indices[i], indices[last]) : StringFormat("%zu", indices[i]);
        i = last;
    }
    return list;
}

StringList* StringListCreate(const std::vector<std::string>& strings)
{
    // calloc zeroes the record, so maxLength starts at 0 and items at null.
    StringList* list = static_cast<StringList*>(calloc(1, sizeof(StringList)));
    if (!list) return nullptr;
    list->count = uint32_t(strings.size());
    if (!strings.empty()) {
        list->items = static_cast<char**>(calloc(strings.size(), sizeof(char*)));
        // When the items array cannot be allocated, a list of count 0 is still returned.
        if (!list->items) list->count = 0;
    }
    for (uint32_t i = 0; i < list->count; i++) {
        // The copy ends at the first NUL, like the C string the host reads.
        list->items[i] = strdup(strings[i].c_str());
        // A failed strdup leaves a null item that counts as length 0.
        uint32_t length = list->items[i] ? uint32_t(strlen(list->items[i])) : 0;
        if (length > list->maxLength) list->maxLength = length;
    }
    return list;
}

EN_API void enStringListFree(StringList** list)
{
    if (!list || !*list) return;
    StringList* record = *list;
    if (record->items) {
        for (uint32_t i = 0; i < record->count; i++) {
            free(record->items[i]);
            record->items[i] = nullptr;
        }
        free(record->items);
    }
    // The caller's pointer is then set to null, so a second call returns at once.
    free(record);
    *list = nullptr;
}
