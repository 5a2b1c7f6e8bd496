/*
 * Shared test helpers: capture of log lines and message boxes through hooks and file-level
 * vectors, a temporary folder, file and JSON reading, an engine owned for a scope, and a check on
 * whether a process has ended. LogCapture and BoxCapture keep their records in statics, so two of
 * either that are live at once share one list. Their destructors unhook by passing null.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <engine.h>
#include "engine/engine.h"
#include "platform/messagebox.h"
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Tests never wait on a box, even when run by hand with a display.
static const bool gNoDialogs = [] {
    // This runs during static initialisation, before main, so any test finds ENGINE_NO_DIALOGS
    // already set.
    setenv("ENGINE_NO_DIALOGS", "1", 1);
    return true;
}();

static std::vector<std::string> gLogLines;
static void CaptureLine(const char* line)
{
    gLogLines.push_back(line);
}

LogCapture::LogCapture()
{
    gLogLines.clear();
    enLogAddCallBack(CaptureLine);
    gLogLines.clear();  // the "START" line of the registration
}

LogCapture::~LogCapture()
{
    enLogAddCallBack(nullptr);
}

const std::vector<std::string>& LogCapture::Lines() const
{
    return gLogLines;
}

bool LogCapture::Contains(const std::string& text) const
{
    for (const std::string& line : gLogLines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Errors() const
{
    int count = 0;
    // A line counts as an error only when it starts with "*** ": rfind at position 0 tests the
    // prefix.
    for (const std::string& line : gLogLines) count += line.rfind("*** ", 0) == 0;
    return count;
}

void LogCapture::Clear()
{
    gLogLines.clear();
}

static std::vector<CapturedBox> gBoxes;
static int gBoxResult = 1;
// Every box answers with gBoxResult, which the BoxCapture constructor sets.
static int CaptureBox(const char* caption, const char* text)
{
    gBoxes.push_back({caption, text});
    return gBoxResult;
}

BoxCapture::BoxCapture(int result)
{
    gBoxes.clear();
    gBoxResult = result;
    PlatformSetMessageBoxHook(CaptureBox);
}

BoxCapture::~BoxCapture()
{
    PlatformSetMessageBoxHook(nullptr);
}

const std::vector<CapturedBox>& BoxCapture::Boxes() const
{
    return gBoxes;
}

void BoxCapture::Clear()
{
    gBoxes.clear();
}

TempDir::TempDir(bool enter)
{
    std::string pattern = (fs::temp_directory_path() / "engine-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and returns null on failure; path_ is then left empty,
    // so the folder is neither entered nor removed.
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
    if (enter && !path_.empty()) {
        previous_ = fs::current_path().string();
        fs::current_path(path_);
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The previous working folder is restored before the removal, and the error_code overloads
    // keep the destructor from throwing.
    if (!previous_.empty()) fs::current_path(previous_, ec);
    if (!path_.empty()) fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const
{
    fs::path file = fs::path(path_) / name;
    // Parent folders are created so that names with subfolders can be written.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string TempDir::Read(const std::string& name) const
{
    return ReadFile((fs::path(path_) / name).string());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

jsonxx::Object Parse(const std::string& text)
{
    jsonxx::Object object;
    EXPECT_TRUE(object.parse(text)) << text;
    return object;
}

ScopedEngine::ScopedEngine(int width, int height)
{
    if (!enNew(width, height)) ADD_FAILURE() << "enNew(" << width << ", " << height << ") failed";
}

ScopedEngine::~ScopedEngine()
{
    DeleteEngine();
}

Engine* ScopedEngine::operator->() const
{
    return gEngine;
}

Engine& ScopedEngine::operator*() const
{
    return *gEngine;
}

void DeleteEngine()
{
    // gEngine is cleared before the delete, so nothing reached during the deletion finds the
    // engine still current.
    Engine* engine = gEngine;
    gEngine = nullptr;
    delete engine;
}

bool ProcessGone(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream read;
    read << in.rdbuf();
    // The state follows the name, which is in parentheses.
    const std::string stat = read.str();
    const size_t close = stat.rfind(')');
    // An empty read (no such process) counts as gone. Otherwise the state letter two characters
    // after the last ')' is checked for Z; the last ')' is used because the name may itself
    // contain one. In "42 (a) b) Z 1" the last ')' is at index 8 and the state at index 10.
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}
