// The file loader (sources in order, archives, resources), listings and the
// file dialogs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <engine.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include "file/file.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "test_support.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

struct ZipEntry {
    std::string name;
    std::string data;
};

// A zip written with minizip's own writer, entries deflated.
static void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    // APPEND_STATUS_CREATE starts a new archive file. Each call therefore writes an archive
    // holding only the given entries.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info = {};
        // This is the Zip64 call with its zip64 flag at 0, so plain headers are written, deflated
        // at the default level.
        ASSERT_EQ(zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, entry.data.data(), unsigned(entry.data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// One entry whose stored bytes, claimed size and CRC are given as they are,
// so the archive can lie about its content.
struct RawEntry {
    std::string name;
    int method;  // 0 stored, Z_DEFLATED
    std::string bytes;
    // This is written into the header as the uncompressed size, whatever the bytes really hold.
    unsigned long claimedSize;
    // This CRC is stored as given, so a wrong one can be written on purpose.
    unsigned long crc;
};

static void WriteRawZip(const std::string& path, const RawEntry& entry)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    zip_fileinfo info = {};
    // The final argument 1 opens the entry raw. minizip stores the bytes without compressing them,
    // so for Z_DEFLATED the bytes stand as the deflate stream itself, even when they are not a
    // valid one.
    ASSERT_EQ(zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, entry.method,
                                   Z_DEFAULT_COMPRESSION, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, entry.bytes.data(), unsigned(entry.bytes.size())), ZIP_OK);
    // The raw close writes the given size and CRC instead of ones computed from the bytes.
    ASSERT_EQ(zipCloseFileInZipRaw(zip, entry.claimedSize, entry.crc), ZIP_OK);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

static unsigned long Crc(const std::string& text)
{
    // This is zlib's crc32 seeded with 0, the same value a zip header records for this content.
    return crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
}

// The content of a file through enFileLoad, or nothing.
static std::optional<std::string> Load(const char* name, bool reportMissing = false)
{
    // The content is copied out and the handle closed before returning, so callers never hold a
    // File. The reportMissing argument decides whether a miss is logged.
    File* file = enFileLoad(name, reportMissing);
    if (!file) return std::nullopt;
    EXPECT_NE(enFileData(file), nullptr) << name;
    std::string content(enFileData(file), enFileSize(file));
    enFileClose(&file);
    return content;
}

// The index of the first line containing text, or -1.
static int LineIndex(const LogCapture& log, const std::string& text)
{
    // The result is an index rather than a bool, so tests can check both presence and position.
    for (size_t i = 0; i < log.Lines().size(); i++)
        if (log.Lines()[i].find(text) != std::string::npos) return int(i);
    return -1;
}

static std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Tests register their own resource tables under this module name.
static const char* kTestModule = "test.dll";

// Every test starts in an empty temporary working folder with no search
// paths and only the built-in module, and leaves things that way.
class FileLoader : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // This drops every search path and resource module, then lists only the engine's own module
    // again. Each test therefore starts from, and ends in, the same source list.
    static void Reset()
    {
        enFileClearPath();
        enFileClearRes();
        enFileAddRes("engine.dll");
    }
    TempDir dir_{true};
};

// ---------------------------------------------------------------------------
// Sources in order
// ---------------------------------------------------------------------------

struct SourceCase {
    const char* what;
    // These search paths are added in order before the load.
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> files;  // a name ending in "/" is a folder
    // Each pair is the archive file written with WriteZip and the entries inside it.
    std::vector<std::pair<std::string, std::vector<ZipEntry>>> archives;
    const char* name;
    std::optional<std::string> content;  // nothing: not found
    const char* line;                    // the line that tells where it came from
};

TEST_F(FileLoader, SourcesAreTriedInOrder)
{
    // In every case the file's content or the archive entry's bytes are checked, along with a log
    // line naming the source (os, zip) and the byte count. For example, "cwd" is 3 bytes, so its
    // line is "load from os: a.txt 3", and "disk" gives 4. A case whose content is std::nullopt
    // must end with the not-found line instead.
    const std::vector<SourceCase> cases = {
        {"the name itself beats an archive",
         {"data"},
         {{"a.txt", "cwd"}},
         {{"data.dat", {{"data/a.txt", "zip"}}}},
         "a.txt",
         "cwd",
         "load from os: a.txt 3"},
        {"path + name on disk beats an archive",
         {"data/"},
         {{"data/a.txt", "disk"}},
         {{"data/.dat", {{"data//a.txt", "zip"}}}},
         "a.txt",
         "disk",
         "load from os: a.txt 4"},
        {"the archive of a path",
         {"data"},
         {},
         {{"data.dat", {{"data/a.txt", "zip"}}}},
         "a.txt",
         "zip",
         "load from zip: a.txt 3"},
        {"archive entries match in any letter case",
         {"data"},
         {},
         {{"data.dat", {{"DATA/A.TXT", "ZIP"}}}},
         "a.txt",
         "ZIP",
         "load from zip: a.txt 3"},
        {"an archive without the entry falls back to the disk",
         {"data"},
         {{"data/a.txt", "disk"}},
         {{"data.dat", {{"data/b.txt", "zip"}}}},
         "a.txt",
         "disk",
         "load from os: a.txt 4"},
        {"no archive: the disk under the path",
         {"data"},
         {{"data/a.txt", "disk"}},
         {},
         "a.txt",
         "disk",
         "load from os: a.txt 4"},
        {"a .dat that is not a zip hides the path",
         {"data"},
         {{"data.dat", "not a zip"}, {"data/a.txt", "disk"}},
         {},
         "a.txt",
         std::nullopt,
         "a.txt not found!"},
        {"... and only that path",
         {"data", "more"},
         {{"data.dat", "not a zip"}, {"data/a.txt", "disk"}, {"more/a.txt", "more"}},
         {},
         "a.txt",
         "more",
         "load from os: a.txt 4"},
        {"a folder named .dat is no archive",
         {"data"},
         {{"data.dat/", ""}, {"data/a.txt", "disk"}},
         {},
         "a.txt",
         "disk",
         "load from os: a.txt 4"},
        {"an earlier path's archive beats a later path's disk",
         {"one", "two"},
         {{"two/a.txt", "two"}},
         {{"one.dat", {{"one/a.txt", "one"}}}},
         "a.txt",
         "one",
         "load from zip: a.txt 3"},
        {"a backslash in the name is a folder separator on disk",
         {"data"},
         {{"data/sub/a.txt", "sub"}},
         {},
         "sub\\a.txt",
         "sub",
         "load from os: sub\\a.txt 3"},
        {"... and in archives",
         {"data"},
         {},
         {{"data.dat", {{"data/sub/a.txt", "zsub"}}}},
         "sub\\a.txt",
         "zsub",
         "load from zip: sub\\a.txt 4"},
        {"a backslash in a search path too",
         {"data\\sub"},
         {{"data/sub/a.txt", "sub"}},
         {},
         "a.txt",
         "sub",
         "load from os: a.txt 3"},
        {"a folder named like the file is a miss",
         {"data"},
         {{"a.txt/", ""}, {"data/a.txt", "disk"}},
         {},
         "a.txt",
         "disk",
         "load from os: a.txt 4"},
        {"an empty file loads with size 0", {"data"}, {{"data/a.txt", ""}}, {}, "a.txt", "", "load from os: a.txt 0"},
        {"an empty archive entry too",
         {"data"},
         {},
         {{"data.dat", {{"data/a.txt", ""}}}},
         "a.txt",
         "",
         "load from zip: a.txt 0"},
        {"nothing anywhere",
         {"data"},
         {},
         {{"data.dat", {{"data/b.txt", "zip"}}}},
         "a.txt",
         std::nullopt,
         "a.txt not found!"},
    };
    // Each case gets a fresh folder and a cleared path list, so the files and paths of one case
    // cannot answer for another.
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work(true);
        enFileClearPath();
        for (const std::string& path : c.paths) enFileAddPath(path.c_str());
        for (const auto& [name, content] : c.files) {
            // A name with a trailing "/" becomes a folder, standing where a file or archive would
            // otherwise be.
            if (name.back() == '/') fs::create_directories(work.File(name));
            else work.Write(name, content);
        }
        for (const auto& [name, entries] : c.archives) {
            // Archive names may contain folders, so their parents are created first.
            fs::create_directories(fs::path(work.File(name)).parent_path());
            WriteZip(work.File(name), entries);
        }

        LogCapture log;
        // The load runs with reporting on, so a miss must produce its not-found line.
        std::optional<std::string> got = Load(c.name, true);
        EXPECT_EQ(got, c.content);
        EXPECT_GE(LineIndex(log, c.line), 0) << Joined(log.Lines());
        // A found file logs no error. A miss with reporting on logs exactly one.
        EXPECT_EQ(log.Errors(), c.content ? 0 : 1) << Joined(log.Lines());
    }
}

TEST_F(FileLoader, DamagedArchiveEntryFailsTheWholeLoad)
{
    const std::string ten = "0123456789";
    struct Case {
        const char* what;
        RawEntry entry;
        std::optional<std::string> content;
    };
    // The numbers behind the claims are as follows. 512 MiB is 536870912, so the first claim is
    // one byte over. Ten stored bytes at deflate's best ratio of about 1032 to 1 make 10320 bytes,
    // so 10321 is one over. 0xFFFFFFFE is just under the 32-bit limit.
    const std::vector<Case> cases = {
        {"an intact stored entry reads", {"data/a.txt", 0, ten, 10, Crc(ten)}, ten},
        {"a broken deflate stream", {"data/a.txt", Z_DEFLATED, "\xff\xff\xff\xff\xff\xff", 10, Crc(ten)}, std::nullopt},
        {"fewer bytes than the entry claims", {"data/a.txt", 0, "01234", 10, Crc(ten)}, std::nullopt},
        {"a wrong CRC", {"data/a.txt", 0, ten, 10, Crc(ten) ^ 1}, std::nullopt},
        // Claims refused before anything is allocated for them.
        {"more than the 512 MiB ceiling", {"data/a.txt", 0, ten, (512ul << 20) + 1, Crc(ten)}, std::nullopt},
        {"more than deflate makes of the bytes", {"data/a.txt", 0, ten, 10 * 1032 + 1, Crc(ten)}, std::nullopt},
        {"a size of almost 4 GiB", {"data/a.txt", 0, ten, 0xFFFFFFFEul, Crc(ten)}, std::nullopt},
    };
    // Later paths and the resources would hold the file too.
    static const char kResource[] = "resource";
    // The resource is eight bytes, "resource" without its terminator. A table entry is a name with
    // begin and end pointers.
    static const ResourceEntry kTable[] = {{"a.txt", reinterpret_cast<const unsigned char*>(kResource),
                                            reinterpret_cast<const unsigned char*>(kResource) + 8}};
    PlatformRegisterResources(kTestModule, kTable, 1);
    // Clearing the modules drops engine.dll as well, so test.dll is the only module searched. The
    // fixture's TearDown puts engine.dll back.
    enFileClearRes();
    enFileAddRes(kTestModule);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work(true);
        enFileClearPath();
        enFileAddPath("data");
        enFileAddPath("more");
        work.Write("more/a.txt", "more");
        // The archive is the path "data" with ".dat" added, rewritten with one entry for each
        // case.
        WriteRawZip(work.File("data.dat"), c.entry);

        LogCapture log;
        EXPECT_EQ(Load("a.txt", true), c.content);
        if (c.content) {
            // An intact stored entry loads all ten bytes from the archive.
            EXPECT_GE(LineIndex(log, "load from zip: a.txt 10"), 0) << Joined(log.Lines());
            continue;
        }
        // One error line naming the entry; no later source was asked.
        ASSERT_EQ(log.Lines().size(), 1u) << Joined(log.Lines());
        // Lines that begin with "*** " are error lines.
        EXPECT_EQ(log.Lines()[0].rfind("*** ", 0), 0u);
        EXPECT_NE(log.Lines()[0].find("data.dat: damaged entry data/a.txt"), std::string::npos) << log.Lines()[0];
    }
}

// A small archive whose entry really inflates past the ceiling is refused
// as damaged, not inflated.
TEST_F(FileLoader, ArchiveEntryOverTheCeilingIsRefused)
{
    zipFile zip = zipOpen64(dir_.File("data.dat").c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info = {};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, "data/zeros.bin", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_BEST_SPEED, 0),
              ZIP_OK);
    // There are 512 writes of 1 MiB of zeros plus one byte, giving 512 MiB + 1, one byte over the
    // ceiling. Zeros deflate so well that the archive stays under 4 MiB.
    const std::string zeros(1 << 20, '\0');
    for (int mib = 0; mib < 512; mib++)
        ASSERT_EQ(zipWriteInFileInZip(zip, zeros.data(), unsigned(zeros.size())), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, "!", 1), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    EXPECT_LT(fs::file_size(dir_.File("data.dat")), uint64_t(4) << 20);

    enFileAddPath("data");
    LogCapture log;
    // This load is quiet, yet the damaged entry still logs its one line. Damage is reported
    // whatever reportMissing says.
    EXPECT_EQ(enFileLoad("zeros.bin", false), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u) << Joined(log.Lines());
    EXPECT_NE(log.Lines()[0].find("data.dat: damaged entry data/zeros.bin"), std::string::npos) << log.Lines()[0];
}

// A name that is there but cannot be opened (links in a loop) is a miss like
// any other: silent on a quiet load, a line naming the problem otherwise.
TEST_F(FileLoader, QuietLoadsSayNothingAboutNamesThatCannotBeOpened)
{
    // Each link points to itself. Opening loop.txt, or any name under folder, therefore fails with
    // ELOOP, whose system text is "Too many levels of symbolic links".
    fs::create_symlink("loop.txt", dir_.File("loop.txt"));
    fs::create_symlink("folder", dir_.File("folder"));
    for (const char* name : {"loop.txt", "folder/a.txt"}) {
        for (bool report : {false, true}) {
            SCOPED_TRACE(std::string(name) + (report ? " reported" : " quiet"));
            LogCapture log;
            EXPECT_EQ(enFileLoad(name, report), nullptr);
            if (!report) {
                // Only the resource lookup's own line.
                ASSERT_EQ(log.Lines().size(), 1u) << Joined(log.Lines());
                // On a quiet load, the single line is the one from the engine.dll resource lookup.
                EXPECT_EQ(LineIndex(log, " resource: engine.dll"), 0) << Joined(log.Lines());
                continue;
            }
            // With reporting on, the system error for the open is logged, followed by the
            // not-found line.
            EXPECT_GE(LineIndex(log, std::string(name) + ": Too many levels of symbolic links"), 0)
                << Joined(log.Lines());
            EXPECT_GE(LineIndex(log, std::string(name) + " not found!"), 0) << Joined(log.Lines());
        }
    }
}

TEST_F(FileLoader, NonRegularFilesAreMissesAndTooLargeFilesFail)
{
    enFileAddPath("data");
    dir_.Write("data/pipe.txt", "disk");
    // The FIFO in the working folder is not a regular file. The loader must pass over it and find
    // data/pipe.txt under the search path.
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);  // opening it for reading would block
    EXPECT_EQ(Load("pipe.txt"), "disk");

    // One byte more than a size can hold; sparse, so it costs no disk.
    dir_.Write("huge.bin", "");
    // 2^32 is 4294967296 bytes, one more than the 4294967295 a 32-bit size can hold.
    fs::resize_file(dir_.File("huge.bin"), (uint64_t(1) << 32));
    LogCapture log;
    EXPECT_EQ(enFileLoad("huge.bin", false), nullptr);
    // Even on a quiet load this counts as one error rather than a silent miss.
    EXPECT_EQ(log.Errors(), 1) << Joined(log.Lines());
    EXPECT_GE(LineIndex(log, "huge.bin: 4294967296 bytes"), 0) << Joined(log.Lines());

    // An empty directory name as the whole path is no file either.
    EXPECT_EQ(enFileLoad("", false), nullptr);
}

TEST_F(FileLoader, EmptyFileHasSizeZeroAndValidData)
{
    dir_.Write("empty.txt", "");
    File* file = enFileLoad("empty.txt", true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(enFileSize(file), 0u);
    // Data is non-null even at size 0, which tells an empty file apart from a failed load.
    EXPECT_NE(enFileData(file), nullptr);
    enFileClose(&file);
}

TEST_F(FileLoader, RecordKeepsTheAskedNameAndCloseClearsTheHandle)
{
    enFileAddPath("data/");
    dir_.Write("data/a.txt", "abc");
    File* file = enFileLoad("a.txt", false);
    ASSERT_NE(file, nullptr);
    // The record keeps the name as it was asked for, not "data/a.txt" where the file was found.
    EXPECT_EQ(file->name, "a.txt");
    EXPECT_EQ(enFileSize(file), 3u);
    enFileClose(&file);
    // enFileClose takes the handle's address and sets the handle to null.
    EXPECT_EQ(file, nullptr);

    File* none = nullptr;
    enFileClose(&none);
    EXPECT_EQ(none, nullptr);
    // Closing a null handle or a null address does nothing. For null, size and data read as 0 and
    // null.
    enFileClose(nullptr);
    EXPECT_EQ(enFileSize(nullptr), 0u);
    EXPECT_EQ(enFileData(nullptr), nullptr);

    LogCapture log;
    EXPECT_EQ(enFileLoad(nullptr, true), nullptr);
    // A null name returns null without logging, even with reporting on.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FileLoader, NullPathsAndModulesAreIgnored)
{
    enFileAddPath(nullptr);
    enFileAddRes(nullptr);
    EXPECT_TRUE(FileSearchPaths().empty());
    // Null paths and modules are dropped, so the list still holds only engine.dll.
    EXPECT_EQ(FileResourceModules(), std::vector<std::string>{"engine.dll"});

    enFileAddPath("a");
    enFileAddPath("a");  // duplicates are kept
    EXPECT_EQ(FileSearchPaths(), (std::vector<std::string>{"a", "a"}));
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

TEST(FileResources, LibraryRegistersItsOwnModuleAtStartUp)
{
    // This runs without the FileLoader fixture, so it sees the module list the library set up
    // itself. PlatformFindModule ignores letter case.
    EXPECT_EQ(FileResourceModules(), std::vector<std::string>{"engine.dll"});
    EXPECT_NE(PlatformFindModule("engine.dll"), nullptr);
    EXPECT_NE(PlatformFindModule("ENGINE.DLL"), nullptr);
    EXPECT_EQ(PlatformFindModule("never-registered.dll"), nullptr);

    LogCapture log;
    EXPECT_EQ(enFileLoad("no such file", false), nullptr);
    // With no search paths, a quiet miss logs only the resource lookup line.
    EXPECT_EQ(log.Lines().size(), 1u) << Joined(log.Lines());
    EXPECT_GE(LineIndex(log, "resource: engine.dll"), 0);
}

// The built-in table is exactly the files under resources/, byte for byte.
TEST(FileResources, BuiltInTableHoldsEveryResourceFile)
{
    fs::path folder = ENGINE_RESOURCES_DIR;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form ends the walk at the first error instead of throwing.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string relative = fs::relative(it->path(), folder).generic_string();
        // A path counts as hidden when it starts with '.' or any component does, for example
        // ".git/x" or "a/.keep".
        bool hidden = relative[0] == '.' || relative.find("/.") != std::string::npos;
        if (it->is_regular_file() && !hidden) names.push_back(relative);
    }

    size_t count = 0;
    const ResourceEntry* table = EngineResources(&count);
    ASSERT_EQ(count, names.size());
    if (count) {
        // When resources exist, the table pointer must not be null.
        ASSERT_NE(table, nullptr);
    }

    enFileClearPath();
    TempDir empty(true);  // nothing on disk may answer instead
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string upper = name;
        // Names are upper-cased to show that resource lookup ignores letter case. The expected
        // bytes are read in binary so they compare byte for byte.
        for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
        std::ifstream in(folder / name, std::ios::binary);
        std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Load(upper.c_str(), true), expected);
    }
}

TEST_F(FileLoader, ResourcesAnswerAfterThePathsAreCleared)
{
    static const char kBlur[] = "blur";
    static const char kInner[] = "inner";
    static const ResourceEntry kTable[] = {{"BLURH.GLSL", reinterpret_cast<const unsigned char*>(kBlur),
                                            reinterpret_cast<const unsigned char*>(kBlur) + 4},
                                           {"sub/x.glsl", reinterpret_cast<const unsigned char*>(kInner),
                                            reinterpret_cast<const unsigned char*>(kInner) + 5}};
    // Begin equals end, so this entry is an empty resource.
    static const ResourceEntry kOther[] = {
        {"other.glsl", reinterpret_cast<const unsigned char*>(kBlur), reinterpret_cast<const unsigned char*>(kBlur)}};
    PlatformRegisterResources(kTestModule, kTable, 2);
    PlatformRegisterResources("other.dll", kOther, 1);

    enFileAddPath("data");
    dir_.Write("data/blurh.glsl", "disk");
    // The modules are tried in listed order: one never registered, one without the file, and
    // "TEST.DLL", which matches test.dll only when case is ignored.
    enFileClearRes();
    enFileAddRes("missing.dll");
    enFileAddRes("other.dll");
    enFileAddRes("TEST.DLL");
    // While a search path is set, the file on disk answers before any resource.
    EXPECT_EQ(Load("blurh.glsl"), "disk");

    enFileClearPath();
    LogCapture log;
    EXPECT_EQ(Load("blurh.glsl"), "blur");
    // Every module tried is logged in turn. An unregistered one also logs a "module == NULL"
    // error, and the search goes on to the next module.
    std::vector<std::string> expected = {"resource: missing.dll", "module == NULL", "resource: other.dll",
                                         "resource: TEST.DLL", "load from res: blurh.glsl 4"};
    ASSERT_EQ(log.Lines().size(), expected.size()) << Joined(log.Lines());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NE(log.Lines()[i].find(expected[i]), std::string::npos) << log.Lines()[i];
    EXPECT_EQ(log.Lines()[1].rfind("*** ", 0), 0u);
    EXPECT_EQ(log.Errors(), 1);

    // The backslash and the upper case both still match the entry "sub/x.glsl".
    EXPECT_EQ(Load("sub\\X.GLSL"), "inner");

    // An empty resource is a file of size 0, and the first module wins.
    enFileClearRes();
    enFileAddRes("other.dll");
    EXPECT_EQ(Load("OTHER.glsl"), "");
    enFileClearRes();
    // With no modules and no paths, nothing answers.
    EXPECT_EQ(Load("blurh.glsl"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Listings
// ---------------------------------------------------------------------------

TEST_F(FileLoader, ListingsHoldMatchingRegularFilesSorted)
{
    // "sub.json/inner" makes a folder whose name matches *.json, which must not be listed.
    // "folders" holds only a sub-folder.
    for (const char* name : {"b.JSON", "a.json", "c.txt", "sub/x.json", "sub.json/inner", "folders/one/x"})
        dir_.Write(name, "x");
    struct Case {
        const char* folder;
        const char* pattern;
        std::vector<std::string> names;  // empty: null
    };
    // Matching ignores letter case, and names come back sorted: a.json before b.JSON. A backslash
    // in the pattern names a sub-folder, but only the bare file name is returned. A missing
    // folder, no match or a null argument gives null, not an empty list.
    const std::vector<Case> cases = {
        {".", "*.json", {"a.json", "b.JSON"}},
        {dir_.Path().c_str(), "*.JSON", {"a.json", "b.JSON"}},
        {".", "sub\\*.json", {"x.json"}},
        {"folders", "*", {}},  // only sub-folders
        {".", "*.none", {}},
        {"missing", "*", {}},
        {nullptr, "*", {}},
        {".", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder ? c.folder : "(null)") + " " + (c.pattern ? c.pattern : "(null)"));
        StringList* list = enFileGetFiles(c.folder, c.pattern);
        if (c.names.empty()) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        // The list holds count C strings in items and is released with enStringListFree.
        std::vector<std::string> got(list->items, list->items + list->count);
        EXPECT_EQ(got, c.names);
        enStringListFree(&list);
    }
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

TEST(FileDialog, FilterListsAllExtensionsThenEachOne)
{
    // The first pair is a summary label with the extensions joined by commas, paired with the
    // whole pattern list. One label and pattern pair follows for each extension.
    EXPECT_EQ(FileDialogFilter("*.png;*.jpg"), (std::vector<std::string>{"Supported Files(*.png,*.jpg)", "*.png;*.jpg",
                                                                         "*.png", "*.png", "*.jpg", "*.jpg"}));
    EXPECT_EQ(FileDialogFilter("*.json"),
              (std::vector<std::string>{"Supported Files(*.json)", "*.json", "*.json", "*.json"}));
}

struct DialogCall {
    std::string title;
    std::vector<std::string> filter;
    bool open;
};
// The hook is a plain function, so its record of calls and its answers live in globals that the
// test sets.
static std::vector<DialogCall> gDialogCalls;
static std::string gDialogAnswer;
static bool gDialogConfirms = true;

static bool AnswerDialog(const char* title, const std::vector<std::string>& filter, bool open, std::string* path)
{
    // The hook records the call, hands back gDialogAnswer as the chosen path and reports
    // confirmation as gDialogConfirms.
    gDialogCalls.push_back({title, filter, open});
    *path = gDialogAnswer;
    return gDialogConfirms;
}

TEST(FileDialog, HookAnswersOpenAndSave)
{
    gDialogCalls.clear();
    // Once set, the hook receives every enFileOpen and enFileSave call. It is removed at the end
    // so later tests see dialogs without it.
    PlatformSetFileDialogHook(AnswerDialog);

    gDialogAnswer = "/tmp/graph.json";
    gDialogConfirms = true;
    char* opened = enFileOpen("Import", "*.json");
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened, "/tmp/graph.json");
    // Returned paths are released with free.
    free(opened);

    gDialogAnswer = "/tmp/out.csv";
    char* saved = enFileSave("Export", "*.csv");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved, "/tmp/out.csv");
    free(saved);

    ASSERT_EQ(gDialogCalls.size(), 2u);
    EXPECT_EQ(gDialogCalls[0].title, "Import");
    EXPECT_TRUE(gDialogCalls[0].open);
    EXPECT_EQ(gDialogCalls[0].filter, FileDialogFilter("*.json"));
    EXPECT_EQ(gDialogCalls[1].title, "Export");
    EXPECT_FALSE(gDialogCalls[1].open);

    // Cancel, a confirmed empty path and a null extension list give null; the
    // last never reaches the dialog.
    gDialogConfirms = false;
    EXPECT_EQ(enFileOpen("Import", "*.json"), nullptr);
    gDialogConfirms = true;
    gDialogAnswer = "";
    EXPECT_EQ(enFileSave("Export", "*.csv"), nullptr);
    gDialogCalls.clear();
    // A null extension list returns null before the hook is called, so no call is recorded.
    EXPECT_EQ(enFileOpen("Import", nullptr), nullptr);
    EXPECT_TRUE(gDialogCalls.empty());

    PlatformSetFileDialogHook(nullptr);
}

// Sets or removes environment variables while it lives.
class Environment {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        // The previous value is saved, or its absence is noted as nullopt, before it is changed.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~Environment()
    {
        // Values are restored in reverse order, so a name set twice ends with the value it had
        // before the first Set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A stand-in zenity: records its arguments, one a line, and answers with
// $FAKE_ANSWER, or ends with $FAKE_EXIT when that is set (1 is a cancel).
static void WriteFakeZenity(const TempDir& dir)
{
    // The script prints each argument on its own line, so an argument with spaces or quotes still
    // shows as one line in the args file.
    dir.Write("bin/zenity", "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > \"$FAKE_ARGS\"\n"
                            "[ -n \"$FAKE_EXIT\" ] && exit \"$FAKE_EXIT\"\n"
                            "printf '%s\\n' \"$FAKE_ANSWER\"\n");
    // owner_all makes the script executable for the owner.
    fs::permissions(dir.File("bin/zenity"), fs::perms::owner_all);
}

TEST(FileDialog, WithoutDialogToolOrDisplayItLogsAndCancels)
{
    TempDir dir;
    WriteFakeZenity(dir);
    dir.Write("empty/.keep", "");
    struct Case {
        const char* noDialogs;
        const char* display;
        std::string path;
        const char* reason;
    };
    // Each case blocks the dialog in one way: the opt-out variable, no DISPLAY with
    // WAYLAND_DISPLAY also unset, or a PATH holding no zenity.
    const std::vector<Case> cases = {
        {"1", ":0", dir.File("bin"), "ENGINE_NO_DIALOGS is set"},
        {nullptr, nullptr, dir.File("bin"), "no display"},
        {nullptr, ":0", dir.File("empty"), "zenity not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The environment is set per case, so every variable changed here is restored at the end
        // of the iteration.
        Environment env;
        env.Set("ENGINE_NO_DIALOGS", c.noDialogs);
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", nullptr);
        env.Set("PATH", c.path.c_str());
        env.Set("FAKE_ARGS", dir.File("args").c_str());
        env.Set("FAKE_ANSWER", "/chosen");

        LogCapture log;
        EXPECT_EQ(enFileOpen("Import", "*.json"), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u) << Joined(log.Lines());
        EXPECT_NE(log.Lines()[0].find(std::string("file dialog \"Import\" cancelled: ") + c.reason), std::string::npos)
            << log.Lines()[0];
        // The args file would exist only if the fake zenity had run.
        EXPECT_FALSE(fs::exists(dir.File("args")));
    }
}

TEST(FileDialog, ZenityGetsItsArgumentsWithoutAShell)
{
    // Constructed with true, the folder serves as the working folder, which is where the touch in
    // the title would create "injected".
    TempDir dir(true);
    WriteFakeZenity(dir);
    Environment env;
    env.Set("ENGINE_NO_DIALOGS", nullptr);
    env.Set("DISPLAY", ":0");
    env.Set("PATH", (dir.File("bin") + ":/usr/bin:/bin").c_str());
    env.Set("FAKE_ARGS", dir.File("args").c_str());
    // The spaces inside the answer and at its end must come back unchanged.
    env.Set("FAKE_ANSWER", "/tmp/my graph.json ");

    const char* title = "Import $(touch injected) `touch injected` 'q\"";
    char* opened = enFileOpen(title, "*.png;*.jpg");
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened, "/tmp/my graph.json ");
    free(opened);
    // Each filter becomes "label | patterns", with spaces in place of the semicolons. The open
    // dialog passes no --save.
    EXPECT_EQ(dir.Read("args"), std::string("--file-selection\n--title=") + title +
                                    "\n"
                                    "--file-filter=Supported Files(*.png,*.jpg) | *.png *.jpg\n"
                                    "--file-filter=*.png | *.png\n"
                                    "--file-filter=*.jpg | *.jpg\n");
    EXPECT_FALSE(fs::exists(dir.File("injected")));

    char* saved = enFileSave("Export", "*.csv");
    ASSERT_NE(saved, nullptr);
    free(saved);
    // The save dialog adds --save and --confirm-overwrite after the title.
    EXPECT_EQ(dir.Read("args"), "--file-selection\n--title=Export\n--save\n--confirm-overwrite\n"
                                "--file-filter=Supported Files(*.csv) | *.csv\n"
                                "--file-filter=*.csv | *.csv\n");

    // A cancel is silent; a dialog that could not be shown says so.
    struct Ending {
        const char* code;
        int errors;
    };
    // Exit code 1 is a cancel and logs nothing. Exit code 5 logs one error line.
    for (Ending ending : {Ending{"1", 0}, Ending{"5", 1}}) {
        SCOPED_TRACE(ending.code);
        env.Set("FAKE_EXIT", ending.code);
        LogCapture log;
        EXPECT_EQ(enFileOpen("Import", "*.json"), nullptr);
        EXPECT_EQ(log.Errors(), ending.errors) << Joined(log.Lines());
        EXPECT_EQ(log.Lines().size(), size_t(ending.errors));
    }
}
