// The platform layer: counter hook, listings, folders, copies, boxes.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/counter.h"
#include "platform/files.h"
#include "platform/messagebox.h"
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
