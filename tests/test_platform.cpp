// The platform layer: counter hook, listings, folders, copies, boxes.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/counter.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/signals.h"
#include "test_support.h"

TEST(Platform, CounterIsMonotonicAndInjectable)
{
    int64_t a = PlatformCounter();
    PlatformSleepMs(2);
    int64_t b = PlatformCounter();
    EXPECT_GE(b - a, int64_t(2e-3 * PlatformCounterFrequency()));

    static int64_t fake = 1234;
    PlatformSetCounterHook([] { return fake; });
    EXPECT_EQ(PlatformCounter(), 1234);
    fake = 99;
    EXPECT_EQ(PlatformCounter(), 99);
    PlatformSetCounterHook(nullptr);
    EXPECT_GE(PlatformCounter(), b);
}

TEST(Platform, ExecutableFolderHoldsThisProgram)
{
    std::string folder = PlatformExecutableFolder();
    char path[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", path, sizeof(path) - 1), 0);
    EXPECT_EQ(folder + "/" + std::filesystem::path(path).filename().string(), path);
}

TEST(Platform, ListingMatchesCaseInsensitivelyAndSorts)
{
    TempDir dir;
    for (const char* name : {"b.JSON", "a.json", "c.txt", "Z.Json"}) dir.Write(name, "x");
    dir.Write("folder.json/inner", "x");  // a folder matching the pattern is not listed
    std::vector<std::string> expected = {"Z.Json", "a.json", "b.JSON"};
    EXPECT_EQ(PlatformListFiles(dir.Path(), "*.json"), expected);
    EXPECT_EQ(PlatformListFiles(dir.Path(), "?.TXT"), std::vector<std::string>{"c.txt"});
    EXPECT_TRUE(PlatformListFiles(dir.File("missing"), "*").empty());
}

TEST(Platform, CreateDirectoryAndCopy)
{
    TempDir dir;
    EXPECT_TRUE(PlatformCreateDirectory(dir.File("a/b")));
    EXPECT_TRUE(PlatformCreateDirectory(dir.File("a/b")));  // existing is fine
    dir.Write("blocker", "file");
    EXPECT_FALSE(PlatformCreateDirectory(dir.File("blocker")));

    dir.Write("src.txt", "new");
    dir.Write("a/b/dst.txt", "old");
    EXPECT_TRUE(PlatformCopyFile(dir.File("src.txt"), dir.File("a/b/dst.txt")));
    EXPECT_EQ(dir.Read("a/b/dst.txt"), "new");
    EXPECT_FALSE(PlatformCopyFile(dir.File("none.txt"), dir.File("x.txt")));
    EXPECT_FALSE(PlatformCopyFile(dir.File("a"), dir.File("x.txt")));
    EXPECT_FALSE(PlatformCopyFile(dir.File("src.txt"), dir.File("missing/x.txt")));
}

namespace fs = std::filesystem;

static int Mode(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A document reached through symbolic links is replaced where it lies: the
// links stay links, the file they name gets the new text and keeps its mode,
// and no temporary file is left in either folder.
TEST(PlatformWrite, SymbolicLinksAreWrittenThrough)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        const char* written;                                     // the path written to
        const char* replaced;                                    // the file that must hold the new text
        bool ok;
    } cases[] = {
        {"absolute link to another folder", {{"doc.json", "@/real/doc.json"}}, "doc.json", "real/doc.json", true},
        {"relative link", {{"doc.json", "real/doc.json"}}, "doc.json", "real/doc.json", true},
        {"link to a link",
         {{"doc.json", "mid.json"}, {"mid.json", "real/doc.json"}},
         "doc.json",
         "real/doc.json",
         true},
        {"link relative to its own folder",
         {{"sub/doc.json", "../real/doc.json"}},
         "sub/doc.json",
         "real/doc.json",
         true},
        {"dangling link makes its file", {{"doc.json", "real/new.json"}}, "doc.json", "real/new.json", true},
        {"links in a loop", {{"doc.json", "loop.json"}, {"loop.json", "doc.json"}}, "doc.json", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("real/doc.json", "old");
        ASSERT_EQ(chmod(dir.File("real/doc.json").c_str(), 0640), 0);
        fs::create_directories(dir.File("sub"));
        for (const auto& link : c.links) {
            std::string to = link.second[0] == '@' ? dir.Path() + link.second.substr(1) : link.second;
            fs::create_symlink(to, dir.File(link.first));
        }

        EXPECT_EQ(PlatformWriteFile(dir.File(c.written), "new"), c.ok);
        for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir.File(link.first))) << link.first;
        if (c.replaced) {
            EXPECT_EQ(dir.Read(c.replaced), "new");
            if (std::string(c.replaced) == "real/doc.json") {
                EXPECT_EQ(Mode(dir.File(c.replaced)), 0640);
            }
        } else {
            EXPECT_EQ(dir.Read("real/doc.json"), "old");
        }
        for (const char* folder : {"", "real", "sub"})
            EXPECT_TRUE(PlatformListFiles(dir.File(folder), "*tmp*").empty()) << folder;
    }
}

// A writer killed before its rename leaves its temporary file; writers of the
// same target share one name, so kills never pile files up, and the next
// write takes the name over. The target is whole at every point.
TEST(PlatformWrite, KilledWritersLeaveOneTemporaryFileAtMost)
{
    TempDir dir;
    const std::string target = dir.File("demo-autosave.json");
    ASSERT_TRUE(PlatformWriteFile(target, "first"));
    for (int i = 0; i < 3; i++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Killed between the last write and the rename.
            PlatformSetWriteFailureHook([](const std::string&) -> bool { _exit(0); });
            PlatformWriteFile(target, std::string(1000, 'x'));
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(dir.Read("demo-autosave.json"), "first");
    }
    EXPECT_EQ(PlatformListFiles(dir.Path(), "*"),
              (std::vector<std::string>{"demo-autosave.json", "demo-autosave.json.tmp"}));
    // Files that writers named after their process left go too; other
    // targets' files stay.
    dir.Write("demo-autosave.json.tmp4242", "stale");
    dir.Write("demo-autosave.json.tmp17", "stale");
    dir.Write("demo.json.tmp99", "another target");
    dir.Write("demo-autosave.json.tmpx", "not a process number");
    ASSERT_TRUE(PlatformWriteFile(target, "second"));
    EXPECT_EQ(PlatformListFiles(dir.Path(), "*"),
              (std::vector<std::string>{"demo-autosave.json", "demo-autosave.json.tmpx", "demo.json.tmp99"}));
    EXPECT_EQ(dir.Read("demo-autosave.json"), "second");
}

TEST(Platform, MessageBoxNeverBlocksWithoutHook)
{
    // The test environment sets ENGINE_NO_DIALOGS, so this returns at once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlatformMessageBox("cap", "text"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cap: text\n");
}

namespace {

// The environment of a desktop whose box program is the test's stand-in
// (tests/support/box/zenity): boxes and dialogs on, each noted in a log, and
// the close signals at their defaults, all as they were afterwards.
class DesktopBoxes {
public:
    explicit DesktopBoxes(const TempDir& dir) : log_(dir.File("box.log"))
    {
        for (const char* name : {"PATH", "DISPLAY", "ENGINE_NO_DIALOGS", "BOX_LOG", "BOX_ANSWER"}) {
            const char* value = getenv(name);
            saved_.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("PATH", (std::string(ENGINE_BOX_PROGRAM_DIR) + ":" + getenv("PATH")).c_str(), 1);
        // The stand-in needs no server; a display must only be named.
        if (!PlatformHasDisplay()) setenv("DISPLAY", ":99", 1);
        unsetenv("ENGINE_NO_DIALOGS");
        setenv("BOX_LOG", log_.c_str(), 1);
        for (int i = 0; i < 3; i++) {
            sigaction(kSignals[i], nullptr, &callers_[i]);
            signal(kSignals[i], SIG_DFL);
        }
    }
    ~DesktopBoxes()
    {
        for (const auto& variable : saved_) {
            if (variable.set) setenv(variable.name, variable.value.c_str(), 1);
            else unsetenv(variable.name);
        }
        for (int i = 0; i < 3; i++) sigaction(kSignals[i], &callers_[i], nullptr);
    }
    // The boxes shown so far: a line each, the process number first.
    std::vector<std::string> Shown() const
    {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

private:
    struct Variable {
        const char* name;
        std::string value;
        bool set;
    };
    std::string log_;
    std::vector<Variable> saved_;
    struct sigaction callers_[3];
};

}  // namespace

// A box or a file dialog that waits for a person ends when a close signal
// comes, whichever thread takes the signal: its program is killed, the box
// gives OK and the dialog a cancel, each with a line, and the signal is left
// for the window to take. After it no box or dialog waits; one answered
// before any signal is as it was.
TEST(PlatformCloseRequests, ABoxOrDialogWaitingEndsAtACloseSignal)
{
    const std::vector<std::string> filter = {"Documents", "*.json"};
    for (bool dialog : {false, true}) {
        for (int signal : DesktopBoxes::kSignals) {
            SCOPED_TRACE(std::string(dialog ? "file dialog, " : "box, ") + strsignal(signal));
            TempDir dir;
            DesktopBoxes desktop(dir);
            PlatformCatchCloseSignals();
            // Answered, it returns what the person chose.
            setenv("BOX_ANSWER", dir.File("chosen.json").c_str(), 1);
            if (dialog) {
                char* chosen = PlatformFileDialog("Open", filter, true);
                EXPECT_EQ(chosen ? std::string(chosen) : "", dir.File("chosen.json"));
                free(chosen);
            } else {
                EXPECT_EQ(PlatformMessageBox("caption", "answered"), 1);
            }
            ASSERT_EQ(desktop.Shown().size(), 1u);
            unsetenv("BOX_ANSWER");

            // Unanswered, the signal ends it; it comes from another thread.
            std::thread sender([&] {
                for (int tries = 0; tries < 6000 && desktop.Shown().size() < 2; tries++)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                kill(getpid(), signal);
            });
            LogCapture log;
            if (dialog) {
                EXPECT_EQ(PlatformFileDialog("Open", filter, true), nullptr);
                EXPECT_TRUE(log.Contains("file dialog \"Open\" cancelled: the run is asked to close"));
            } else {
                EXPECT_EQ(PlatformMessageBox("caption", "unanswered"), 1);
                EXPECT_TRUE(log.Contains("the box \"caption\" is closed: the run is asked to close"));
            }
            sender.join();
            const std::vector<std::string> shown = desktop.Shown();
            ASSERT_EQ(shown.size(), 2u);
            const pid_t program = pid_t(atoi(shown[1].c_str()));
            ASSERT_GT(program, 0);
            for (int tries = 0; tries < 6000 && !ProcessGone(program); tries++)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(ProcessGone(program)) << "the box's program is left running";
            EXPECT_TRUE(PlatformCloseRequested());

            // None waits after it: neither kind starts its program.
            EXPECT_EQ(PlatformMessageBox("caption", "after"), 1);
            EXPECT_EQ(PlatformFileDialog("Save", filter, false), nullptr);
            EXPECT_EQ(desktop.Shown().size(), 2u);
            EXPECT_EQ(PlatformTakeCloseSignal(), signal);
            PlatformReleaseCloseSignals();
        }
    }
    // The next window's signals start afresh: no request is left.
    PlatformCatchCloseSignals();
    EXPECT_FALSE(PlatformCloseRequested());
    PlatformReleaseCloseSignals();
}
