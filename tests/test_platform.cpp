// The platform layer: counter hook, listings, folders, copies, boxes.

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(Platform, MessageBoxNeverBlocksWithoutHook)
{
    // The test environment sets ENGINE_NO_DIALOGS, so this returns at once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlatformMessageBox("cap", "text"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cap: text\n");
}
