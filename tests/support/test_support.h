// Helpers shared by the engine's test programs.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "budget/budget.h"
#include "jsonxx.h"

class Engine;

// Collects every log line while it lives (it owns the one log callback).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Lines() const;
    // True when some line contains text.
    bool Contains(const std::string& text) const;
    // Number of error lines ("*** ").
    int Errors() const;
    void Clear();
};

struct CapturedBox {
    std::string caption;
    std::string text;
};

// Records every message box while it lives; boxes return `result`.
class BoxCapture {
public:
    explicit BoxCapture(int result = 1);
    ~BoxCapture();
    const std::vector<CapturedBox>& Boxes() const;
    void Clear();
};

// A temporary folder, removed with everything in it; optionally the working
// folder while the object lives.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};

// A file's bytes; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The object a JSON text holds; a text that does not parse fails the test.
jsonxx::Object Parse(const std::string& text);

// The current Engine (gEngine) while it lives: made by enNew, and on the way
// out cleared before it is deleted. A fixture holds one as a member.
class ScopedEngine {
public:
    explicit ScopedEngine(int width = 1280, int height = 720);
    ~ScopedEngine();
    ScopedEngine(const ScopedEngine&) = delete;
    ScopedEngine& operator=(const ScopedEngine&) = delete;
    Engine* operator->() const;
    Engine& operator*() const;
};

// The memory budget set while it lives (MemoryBudgetSet), the driver's
// afterwards.
class ScopedMemoryBudget {
public:
    explicit ScopedMemoryBudget(const MemoryBudget& budget) { MemoryBudgetSet(budget); }
    ~ScopedMemoryBudget() { MemoryBudgetSet({}); }
    ScopedMemoryBudget(const ScopedMemoryBudget&) = delete;
    ScopedMemoryBudget& operator=(const ScopedMemoryBudget&) = delete;
};

// Deletes whatever Engine is current and leaves none; for tests whose code
// under test made one.
void DeleteEngine();

// True when the process has ended (a zombie no one reaps included).
bool ProcessGone(pid_t pid);
