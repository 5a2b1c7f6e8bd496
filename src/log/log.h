// Log lines, error boxes and the log store.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#define EN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// The part of a path after its last backslash, else after its last slash,
// else the empty string.
std::string LogFileName(const char* path);

// One line "file:line message" ("*** " in front for errors) to the host's log
// callback, and always into the log store. Without a callback an error line
// goes to stderr as well: a host that set none still sees what went wrong.
// Any thread may log: the store and the callback take one line at a time.
void LogWrite(bool error, const char* file, int line, const char* format, ...) EN_PRINTF(4, 5);
// A modal error box captioned "file:line"; nothing goes to the callback.
void LogError(const char* file, int line, const char* format, ...) EN_PRINTF(3, 4);
// As LogError, once per caption for the life of the process.
void LogErrorOnce(const char* file, int line, const char* format, ...) EN_PRINTF(3, 4);

// The lines of one owner that fails from a frame loop: each distinct message
// is logged once until Clear (the owner's next load).
class LogOnce {
public:
    void Write(bool error, const char* file, int line, const char* format, ...) EN_PRINTF(5, 6);
    void Clear() { logged.clear(); }

private:
    std::set<std::string> logged;
};

// The store behind engine.log: the newest lines, at most kLogStoreLimit, in
// the order they came. A full store lets go of its oldest line that is not an
// error (errors and boxes), so a flood of information lines never pushes an
// error out; only a store of errors alone loses its oldest error.
constexpr size_t kLogStoreLimit = 10000;
void LogStoreAppend(const std::string& line, bool error);
std::vector<std::string> LogStoreLines();
void LogStoreClear();

#define LOG_INFO(...) LogWrite(false, __FILE__, __LINE__, __VA_ARGS__)
#define LOG_ERROR(...) LogWrite(true, __FILE__, __LINE__, __VA_ARGS__)
#define LOG_BOX(...) LogError(__FILE__, __LINE__, __VA_ARGS__)
#define LOG_BOX_ONCE(...) LogErrorOnce(__FILE__, __LINE__, __VA_ARGS__)
#define LOG_INFO_ONCE(once, ...) (once).Write(false, __FILE__, __LINE__, __VA_ARGS__)
#define LOG_ERROR_ONCE(once, ...) (once).Write(true, __FILE__, __LINE__, __VA_ARGS__)
