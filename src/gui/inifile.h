// "config.ini": a flat list of key=value lines, the start-up settings shared
// by the configuration window and the editor's Config window.
#pragma once

#include <map>
#include <string>

// A settings file is a dozen short lines; anything much larger is not one.
constexpr size_t kIniFileLimit = 1 << 20;

class IniFile {
public:
    // Adds the file's entries to list; false (with one log line naming the
    // file) when it is missing, unreadable or larger than kIniFileLimit.
    // Lines that hold no key=value are skipped and counted in one line.
    bool Read(const std::string& path);
    // Adds the entries of a file's text; returns the number of lines skipped.
    int Parse(const std::string& text);
    // Replaces the file with every entry in key order; false (with one log
    // line) when it could not be written, the old file then stays as it was.
    bool Write(const std::string& path) const;
    // The file's text as Write writes it.
    std::string Text() const;

    // default when the key is absent; else true for "1", "true" or "yes".
    bool GetBool(const std::string& key, bool defaultValue) const;
    // The key's leading whole number (clamped to the int range) into value;
    // value stays when the key is absent or does not start with a number.
    // False when the key is present but not exactly a number in range.
    bool GetInt(const std::string& key, int& value) const;
    void SetBool(const std::string& key, bool value);
    void SetInt(const std::string& key, int value);

    std::map<std::string, std::string> list;
};
