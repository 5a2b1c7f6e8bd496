// "config.ini".
//
//   Reading   the file, its lines, the values' text
//   Writing   key order, one safe replace
//   Values    booleans and whole numbers

#include "gui/inifile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "log/log.h"
#include "log/strings.h"
#include "platform/files.h"

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool IniFile::Read(const std::string& path)
{
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) {
        LOG_ERROR("%s: %s", path.c_str(), error.message().c_str());
        return false;
    }
    if (bytes > kIniFileLimit) {
        LOG_ERROR("%s: %llu bytes is more than a settings file holds (%zu)", path.c_str(), (unsigned long long)bytes,
                  kIniFileLimit);
        return false;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        LOG_ERROR("%s: %s", path.c_str(), strerror(errno));
        return false;
    }
    std::string text(size_t(bytes), '\0');
    text.resize(fread(text.data(), 1, text.size(), file));
    const bool failed = ferror(file);
    fclose(file);
    if (failed) {
        LOG_ERROR("%s: cannot be read", path.c_str());
        return false;
    }
    const int skipped = Parse(text);
    if (skipped > 0) LOG_ERROR("%s: %d lines without key=value skipped", path.c_str(), skipped);
    return true;
}

// Only ASCII letters: bytes from 0x80 up are parts of UTF-8 sequences and
// stay as they are, whatever the locale.
static std::string LowerASCII(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

static bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

int IniFile::Parse(const std::string& text)
{
    int skipped = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Files written on Windows end their lines in "\r\n".
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsBlank(line)) continue;

        // A value cannot hold '=': pieces after the second are dropped.
        std::vector<std::string> pieces = StringSplit(line, '=');
        std::string key = pieces.empty() ? "" : StringTrim(pieces[0]);
        std::string value = pieces.size() < 2 ? "" : StringTrim(LowerASCII(pieces[1]));
        // A value that ended in blanks after a carriage return would come
        // back without it from the file Write makes: it goes here already.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        if (IsBlank(key) || value.empty()) {
            skipped++;
            continue;
        }
        list[key] = value;
    }
    return skipped;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

std::string IniFile::Text() const
{
    std::string text;
    for (const auto& [key, value] : list) text += key + "=" + value + "\n";
    return text;
}

bool IniFile::Write(const std::string& path) const
{
    if (PlatformWriteFile(path, Text())) return true;
    LOG_ERROR("%s: cannot be written", path.c_str());
    return false;
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

bool IniFile::GetBool(const std::string& key, bool defaultValue) const
{
    auto entry = list.find(key);
    if (entry == list.end()) return defaultValue;
    return entry->second == "1" || entry->second == "true" || entry->second == "yes";
}

bool IniFile::GetInt(const std::string& key, int& value) const
{
    auto entry = list.find(key);
    if (entry == list.end()) return true;
    const char* text = entry->second.c_str();
    char* end = nullptr;
    errno = 0;
    long number = strtol(text, &end, 10);
    if (end == text) return false;
    const bool inRange = errno != ERANGE && number >= INT_MIN && number <= INT_MAX;
    value = int(number < INT_MIN ? INT_MIN : number > INT_MAX ? INT_MAX : number);
    return inRange && end == text + entry->second.size();
}

void IniFile::SetBool(const std::string& key, bool value)
{
    list[key] = value ? "1" : "0";
}

void IniFile::SetInt(const std::string& key, int value)
{
    list[key] = StringFormat("%d", value);
}
