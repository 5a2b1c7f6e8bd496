// Small string helpers used across the engine.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include <engine.h>
#include "log/log.h"

// printf into a string of any length; a null format gives "".
std::string StringFormatV(const char* format, va_list args);
std::string StringFormat(const char* format, ...) EN_PRINTF(1, 2);

// Pieces between delimiters, as a line reader would give them: "a,,b" gives
// a, "" and b; a final delimiter adds no empty piece; "" gives none.
std::vector<std::string> StringSplit(const std::string& text, char delimiter);

// Appends item to a list read by people: "a, b, c".
void StringAppendListed(std::string& list, const std::string& item);

// Without leading and trailing blanks (0x20 only); an all-blank text is
// returned unchanged.
std::string StringTrim(const std::string& text);

// size bytes at data; with addNul one more, a NUL, at the end.
std::string StringFromData(const void* data, size_t size, bool addNul);

// name with the extension ext unless its last dot-separated piece is ext.
std::string StringEnsureExtension(const std::string& name, const std::string& ext);

// "0x" and the address in upper-case hex digits, two per byte of a pointer.
std::string StringPointer(const void* pointer);
// True when prefix occurs first at position 0 (an empty prefix gives true).
bool StringStartsWith(const std::string& text, const std::string& prefix);

// Ascending indices as "0, 3-5, 9": a thousand of them in a row still make a
// short line.
std::string StringIndexRanges(const std::vector<size_t>& indices);

// The host's copy of strings (malloc'd; freed by enStringListFree).
StringList* StringListCreate(const std::vector<std::string>& strings);
