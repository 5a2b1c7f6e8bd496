// Log lines, error boxes, the log store and the version strings.
//
//   Log lines       LogWrite, LogOnce, enLogAddCallBack
//   Error boxes     LogError, LogErrorOnce, enErrBox
//   Log store       the lines engine.log is written from
//   Version         enGetVersion*

#include "log/log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include <engine.h>
#include "log/strings.h"
#include "platform/messagebox.h"

// ---------------------------------------------------------------------------
// Log lines
// ---------------------------------------------------------------------------

static LogCallBack gLogCallBack = nullptr;

// Lines may come from any thread (a call refused for its thread says so on
// that thread): the store and the callback take one line at a time. Recursive,
// as a callback may log. Never destroyed: objects with static storage may log
// as they go at exit.
static std::recursive_mutex& LogLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

std::string LogFileName(const char* path)
{
    if (!path) return std::string();
    std::string text(path);
    size_t cut = text.rfind('\\');
    if (cut == std::string::npos) cut = text.rfind('/');
    if (cut == std::string::npos) return std::string();
    return text.substr(cut + 1);
}

static std::string LogLine(bool error, const char* file, int line, const std::string& message)
{
    // The message goes in as an argument so a '%' in it stays literal.
    return StringFormat(error ? "*** %s:%d %s" : "%s:%d %s", LogFileName(file).c_str(), line, message.c_str());
}

void LogWrite(bool error, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = StringFormatV(format, args);
    va_end(args);

    std::string text = LogLine(error, file, line, message);
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    LogStoreAppend(text, error);
    if (gLogCallBack) {
        gLogCallBack(text.c_str());
    } else if (error) {
        fprintf(stderr, "%s\n", text.c_str());
        fflush(stderr);
    }
}

void LogOnce::Write(bool error, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = StringFormatV(format, args);
    va_end(args);
    if (!logged.insert(message).second) return;
    LogWrite(error, file, line, "%s", message.c_str());
}

EN_API void enLogAddCallBack(LogCallBack callback)
{
    {
        std::lock_guard<std::recursive_mutex> lock(LogLock());
        gLogCallBack = callback;
    }
    LOG_INFO("START");
}

// ---------------------------------------------------------------------------
// Error boxes
// ---------------------------------------------------------------------------

static std::map<std::string, bool>& ShownErrorPlaces()
{
    static auto* places = new std::map<std::string, bool>;  // never destroyed, as the store
    return *places;
}

void LogError(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    std::string caption = StringFormat("%s:%d", LogFileName(file).c_str(), line);
    PlatformMessageBox(caption.c_str(), text.c_str());
}

void LogErrorOnce(const char* file, int line, const char* format, ...)
{
    std::string caption = StringFormat("%s:%d", LogFileName(file).c_str(), line);
    bool& shown = ShownErrorPlaces()[caption];
    if (shown) return;
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    PlatformMessageBox(caption.c_str(), text.c_str());
    shown = true;
}

EN_API void enErrBox(const char* caption, const char* text)
{
    PlatformMessageBox(caption, text);
}

// ---------------------------------------------------------------------------
// Log store
// ---------------------------------------------------------------------------

// Errors and the other lines wait in two queues, each in the order it came;
// the numbers put them back in one.
struct StoredLine {
    uint64_t number;
    std::string text;
};

struct LogStoreQueues {
    std::deque<StoredLine> errors;
    std::deque<StoredLine> others;
    uint64_t next = 0;
};

// Never destroyed: objects with static storage may still log as they go at
// exit, after this file's statics would have been.
static LogStoreQueues& LogStore()
{
    static LogStoreQueues* store = new LogStoreQueues;
    return *store;
}

void LogStoreAppend(const std::string& line, bool error)
{
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    LogStoreQueues& store = LogStore();
    (error ? store.errors : store.others).push_back({store.next++, line});
    if (store.errors.size() + store.others.size() <= kLogStoreLimit) return;
    (store.others.empty() ? store.errors : store.others).pop_front();
}

std::vector<std::string> LogStoreLines()
{
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    const LogStoreQueues& store = LogStore();
    std::vector<std::string> lines;
    lines.reserve(store.errors.size() + store.others.size());
    auto error = store.errors.begin();
    auto other = store.others.begin();
    while (error != store.errors.end() || other != store.others.end()) {
        const bool takeError =
            other == store.others.end() || (error != store.errors.end() && error->number < other->number);
        lines.push_back(takeError ? (error++)->text : (other++)->text);
    }
    return lines;
}

void LogStoreClear()
{
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    LogStore().errors.clear();
    LogStore().others.clear();
}

// ---------------------------------------------------------------------------
// Version
// ---------------------------------------------------------------------------

#define EN_STRINGIFY2(x) #x
#define EN_STRINGIFY(x) EN_STRINGIFY2(x)

EN_API const char* enGetVersionName(void)
{
    return "Tolvask engine.dll";
}

EN_API const char* enGetVersionCompiler(void)
{
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "g++ " EN_STRINGIFY(__GNUC__) "." EN_STRINGIFY(__GNUC_MINOR__) "." EN_STRINGIFY(__GNUC_PATCHLEVEL__);
#else
    return "C++";
#endif
}

EN_API const char* enGetVersionConfiguration(void)
{
#ifdef ENGINE_BUILD_TYPE
    return ENGINE_BUILD_TYPE;
#else
    return "Release";
#endif
}

EN_API const char* enGetVersionString(void)
{
    static const std::string version =
        std::string(enGetVersionName()) + " " + enGetVersionCompiler() + " " + enGetVersionConfiguration();
    return version.c_str();
}
