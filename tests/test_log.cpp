// Log lines, boxes, the log store, string helpers, string lists and versions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <engine.h>

#include "log/log.h"
#include "log/strings.h"
#include "test_support.h"

TEST(Log, RegisteringACallbackDeliversOneStartLine)
{
    // Static because a captureless lambda can convert to a function pointer only if it captures
    // nothing, so it cannot capture a local.
    static std::vector<std::string> lines;
    lines.clear();
    // Registering immediately delivers the START line to the new callback.
    enLogAddCallBack([](const char* line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 1u);
    // "log.cpp:<line> START"
    const std::string& line = lines[0];
    // Searches for the first non-digit from offset 8, the length of "log.cpp:". Being past 8
    // proves the line number has at least one digit.
    size_t digits = line.find_first_not_of("0123456789", 8);
    EXPECT_EQ(line.rfind("log.cpp:", 0), 0u) << line;
    ASSERT_NE(digits, std::string::npos) << line;
    EXPECT_GT(digits, 8u) << line;
    EXPECT_EQ(line.substr(digits), " START") << line;
    // Unregisters, so later tests' lines stop landing in this vector.
    enLogAddCallBack(nullptr);
}

TEST(Log, LinesCarryBaseNameLineAndErrorPrefix)
{
    LogCapture log;
    // Only the text after the last '/' is kept. The double space in the format stays as written.
    LogWrite(false, "/x/src/fbo.cpp", 132, "delete  fbo %d %dx%d", 3, 1280, 720);
    // The text after the last backslash is kept, so "b/c.cpp" keeps its '/'. Error lines start
    // with "*** ".
    LogWrite(true, "a\\b/c.cpp", 7, "m");
    // Passing the text through %s keeps "100%d" literal. A path with no separator has an empty
    // base, so the line starts with ":1".
    LogWrite(false, "c.cpp", 1, "%s", "100%d");
    // A null format logs an empty message, leaving only the place and its trailing space.
    LogWrite(false, "/x/y.cpp", 2, nullptr);
    std::vector<std::string> expected = {"fbo.cpp:132 delete  fbo 3 1280x720", "*** b/c.cpp:7 m", ":1 100%d",
                                         "y.cpp:2 "};
    EXPECT_EQ(log.Lines(), expected);
}

TEST(Log, LinesWithoutCallbackStillReachTheStore)
{
    enLogAddCallBack(nullptr);
    LogStoreClear();
    LogWrite(true, "/src/x.cpp", 5, "lost %d", 1);
    std::vector<std::string> store = LogStoreLines();
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0], "*** x.cpp:5 lost 1");
}

TEST(Log, WithoutACallbackErrorLinesGoToStderrOnce)
{
    // Only an error line with no callback reaches stderr. The store receives every line in all
    // four cases.
    const struct {
        bool callback;
        bool error;
        bool onStderr;
    } cases[] = {
        {false, true, true},
        {false, false, false},
        {true, true, false},
        {true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "callback " << c.callback << ", error " << c.error);
        std::unique_ptr<LogCapture> log;
        // With a callback, a LogCapture takes the lines; without one, the callback is removed so
        // nothing is registered.
        if (c.callback) log = std::make_unique<LogCapture>();
        else enLogAddCallBack(nullptr);
        testing::internal::CaptureStderr();
        LogWrite(c.error, "/src/x.cpp", 5, "seen %d", 1);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = std::string(c.error ? "*** " : "") + "x.cpp:5 seen 1";
        EXPECT_EQ(err, c.onStderr ? line + "\n" : "");
        if (log) {
            EXPECT_EQ(log->Lines(), std::vector<std::string>{line});
        }
        EXPECT_EQ(LogStoreLines().back(), line);
    }
}

TEST(Log, StoreKeepsTheNewestLines)
{
    LogStoreClear();
    for (size_t i = 0; i < kLogStoreLimit + 5; i++) LogWrite(false, "/a.cpp", 1, "%zu", i);
    std::vector<std::string> store = LogStoreLines();
    ASSERT_EQ(store.size(), kLogStoreLimit);
    EXPECT_EQ(store.front(), "a.cpp:1 5");
    EXPECT_EQ(store.back(), StringFormat("a.cpp:1 %zu", kLogStoreLimit + 4));
}

// A flood of information lines (a long save's trace) never pushes an error
// out of the store: the oldest line that is not an error goes first.
TEST(Log, StoreKeepsErrorsThroughAFloodOfOtherLines)
{
    LogCapture quiet;  // the errors stay off stderr
    const size_t flood = 3 * kLogStoreLimit;
    const struct {
        const char* what;
        size_t errorsBefore;  // errors logged before the flood
        size_t errorsAfter;   // and after it
    } cases[] = {
        {"one error, then the flood", 1, 0},
        {"errors on both sides of the flood", 3, 2},
        {"errors alone fill the store", kLogStoreLimit + 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogStoreClear();
        for (size_t i = 0; i < c.errorsBefore; i++) LogWrite(true, "/e.cpp", 1, "before %zu", i);
        enErrBox("box", "shown");
        for (size_t i = 0; i < flood; i++) LogWrite(false, "/t.cpp", 2, "trace %zu", i);
        for (size_t i = 0; i < c.errorsAfter; i++) LogWrite(true, "/e.cpp", 3, "after %zu", i);

        const std::vector<std::string> store = LogStoreLines();
        ASSERT_EQ(store.size(), kLogStoreLimit);
        // Errors (a box is one) first as they came, then the newest trace
        // lines, then the later errors: the order they were logged in.
        std::vector<std::string> expected;
        // The errors logged before the flood, plus the box, plus the errors logged after it.
        const size_t errors = c.errorsBefore + 1 + c.errorsAfter;
        // When errors alone overflow the store, only the newest before-errors fit. With
        // kLogStoreLimit + 2 before and none after, kLogStoreLimit - 1 are kept and the box takes
        // the last slot.
        const size_t keptBefore = std::min(c.errorsBefore, kLogStoreLimit - 1 - c.errorsAfter);
        for (size_t i = c.errorsBefore - keptBefore; i < c.errorsBefore; i++)
            expected.push_back(StringFormat("*** e.cpp:1 before %zu", i));
        expected.push_back("box: shown");
        // Trace lines fill what the errors leave. With 3 errors before and 2 after, that is the
        // newest kLogStoreLimit - 6 traces.
        const size_t traces = errors < kLogStoreLimit ? kLogStoreLimit - errors : 0;
        for (size_t i = flood - traces; i < flood; i++) expected.push_back(StringFormat("t.cpp:2 trace %zu", i));
        for (size_t i = 0; i < c.errorsAfter; i++) expected.push_back(StringFormat("*** e.cpp:3 after %zu", i));
        EXPECT_EQ(store, expected);
    }
    // Clears the store so later tests do not start with these lines in it.
    LogStoreClear();
}

// An object of static storage made before the first line was logged is
// destroyed after the log's own statics would be; its destructor may still
// log (a framebuffer released at exit does). The child process exits through
// its static destructors, which must run clean.
TEST(Log, ObjectsDestroyedAtExitMayStillLog)
{
    struct LogsAtExit {
        ~LogsAtExit()
        {
            LogWrite(false, "/x.cpp", 1, "released");
            LogWrite(true, "/x.cpp", 2, "released with an error");
            LogErrorOnce("/x.cpp", 3, "a box at exit");
        }
    };
    // Runs in a child process so that exiting and its static destructors cannot end the test run.
    // Exit code 0 is required, and the empty pattern accepts any stderr text.
    EXPECT_EXIT(
        {
            static LogsAtExit first;  // made before the log's statics, so destroyed after them
            LogCapture quiet;
            for (int i = 0; i < 100; i++) LogWrite(i % 2 == 0, "/x.cpp", 4, "line %d", i);
            LogErrorOnce("/x.cpp", 5, "a box");
            enLogAddCallBack(nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Log, FileNameTable)
{
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"dir1\\dir2/file.cpp", "dir2/file.cpp"},
        {"/usr/src/window.cpp", "window.cpp"},
        {"c:\\src\\music.cpp", "music.cpp"},
        {"bare.cpp", ""},
        {"", ""},
        {nullptr, ""},
    };
    // The base keeps what follows the last backslash if there is one, otherwise what follows the
    // last '/'. A path without either, an empty path and null all give "".
    for (const Case& c : cases) EXPECT_EQ(LogFileName(c.path), c.base) << (c.path ? c.path : "null");
}

TEST(Boxes, ErrorBoxIsCaptionedWithPlaceAndNeverReachesTheCallback)
{
    LogCapture log;
    BoxCapture boxes;
    // LogError shows a box captioned with base name and line, and sends no line to the callback.
    LogError("/src/music.cpp", 42, "BASS error %d", 7);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "music.cpp:42");
    EXPECT_EQ(boxes.Boxes()[0].text, "BASS error 7");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Boxes, ErrorOnceShowsOneBoxPerCaption)
{
    BoxCapture boxes;
    // The caption is base name and line, so p.cpp:10 from another folder matches the first call
    // and shows nothing. Only the new line number makes a second box.
    LogErrorOnce("/src/p.cpp", 10, "first");
    LogErrorOnce("/src/p.cpp", 10, "second, other text");
    LogErrorOnce("/other/p.cpp", 10, "same caption from another folder");
    LogErrorOnce("/src/p.cpp", 11, "another line");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "first");
    EXPECT_EQ(boxes.Boxes()[1].caption, "p.cpp:11");
}

TEST(Boxes, BoxesGoToTheLogStoreAndAcceptNulls)
{
    BoxCapture boxes;
    LogStoreClear();
    // Null caption and text are accepted, and the caption comes back empty.
    enErrBox(nullptr, nullptr);
    enErrBox("caption", "text");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "");
    std::vector<std::string> store = LogStoreLines();
    ASSERT_EQ(store.size(), 2u);
    // The store writes a box as "caption: text".
    EXPECT_EQ(store[1], "caption: text");
}

TEST(Boxes, ErrorWritesEngineLogThenShowsTheBox)
{
    TempDir dir(true);
    // The capture answers 7, and enError passes that answer back.
    BoxCapture boxes(7);
    LogCapture log;
    LogStoreClear();
    LOG_INFO("first line");
    LOG_ERROR("second %s", "line");
    // Writes the store's lines to engine.log, then shows a box captioned with the argument and the
    // text "Create engine.log".
    EXPECT_EQ(enError("boom"), 7);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "boom");
    EXPECT_EQ(boxes.Boxes()[0].text, "Create engine.log");
    std::string content = dir.Read("engine.log");
    EXPECT_NE(content.find("first line\n"), std::string::npos);
    EXPECT_NE(content.find("*** test_log.cpp:"), std::string::npos);
    EXPECT_NE(content.find("second line\n"), std::string::npos);
}

TEST(Boxes, ErrorStillShowsTheBoxWhenTheLogCannotBeWritten)
{
    TempDir dir(true);
    // A folder named engine.log stops the file from being created, yet the box still shows and its
    // answer is still returned.
    dir.Write("engine.log/blocker", "");  // a folder where the file would go
    BoxCapture boxes(3);
    EXPECT_EQ(enError(nullptr), 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Create engine.log");
}

TEST(Strings, FormatReturnsLongTextsWhole)
{
    // Sizes just under, at and over 4096 and far past it, each of which must come back whole.
    for (size_t size : {4095u, 4096u, 4097u, 9000u, 70000u}) {
        std::string big(size, 'x');
        std::string text = StringFormat("%s|%d|%s", big.c_str(), 42, "end");
        EXPECT_EQ(text, big + "|42|end") << size;
    }
    // A null format gives an empty string.
    EXPECT_EQ(StringFormat(nullptr), "");
}

TEST(Strings, SplitTrimEnsureExtensionStartsWith)
{
    using V = std::vector<std::string>;
    // Empty fields between separators are kept, but a trailing empty field is dropped. So "a,"
    // gives one item, "," gives one empty item and "" gives none.
    EXPECT_EQ(StringSplit("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(StringSplit("a,", ','), (V{"a"}));
    EXPECT_EQ(StringSplit(",", ','), (V{""}));
    EXPECT_EQ(StringSplit("", ','), V{});
    EXPECT_EQ(StringSplit("a.b.c", '.'), (V{"a", "b", "c"}));

    struct {
        const char* in;
        const char* out;
    } trims[] = {{"  a b  ", "a b"}, {"   ", "   "}, {"", ""}, {"\ta", "\ta"}, {" a\n ", "a\n"}};
    for (auto& c : trims) EXPECT_EQ(StringTrim(c.in), c.out) << '"' << c.in << '"';

    struct {
        const char* name;
        const char* out;
    } names[] = {{"graph", "graph.json"},
                 {"graph.", "graph.json"},
                 {"graph.json", "graph.json"},
                 {"graph.JSON", "graph.JSON.json"},
                 {"json", "json"},
                 {"dir.v2/graph", "dir.v2/graph.json"},
                 {"", ".json"}};
    // "graph." reuses its dot, "graph.JSON" gets another extension because case counts, and the
    // dot in the folder "dir.v2" is ignored.
    for (auto& c : names) EXPECT_EQ(StringEnsureExtension(c.name, "json"), c.out) << c.name;

    EXPECT_TRUE(StringStartsWith("vertex: x", "vertex:"));
    EXPECT_TRUE(StringStartsWith("abc", ""));
    EXPECT_FALSE(StringStartsWith("xvertex:", "vertex:"));
    EXPECT_FALSE(StringStartsWith("ab", "abc"));
}

TEST(Strings, FromData)
{
    const char bytes[] = {'a', 0, 'b'};
    // Without termination the three bytes, embedded zero included, are copied as they are. With
    // termination a zero is appended, making four.
    std::string plain = StringFromData(bytes, 3, false);
    EXPECT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[2], 'b');
    std::string terminated = StringFromData(bytes, 3, true);
    ASSERT_EQ(terminated.size(), 4u);
    EXPECT_EQ(terminated[3], '\0');
    // Null data gives an empty string despite the size of 5.
    EXPECT_EQ(StringFromData(nullptr, 5, false), "");
}

TEST(StringLists, CreateAndFree)
{
    // maxLength is the length of the longest item, 3 for "xyz", and the empty item is kept in
    // place.
    StringList* list = StringListCreate({"ab", "", "xyz"});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 3u);
    EXPECT_EQ(list->maxLength, 3u);
    EXPECT_STREQ(list->items[0], "ab");
    EXPECT_STREQ(list->items[1], "");
    EXPECT_STREQ(list->items[2], "xyz");
    // Freeing sets the caller's pointer to null.
    enStringListFree(&list);
    EXPECT_EQ(list, nullptr);

    StringList* empty = StringListCreate({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0u);
    EXPECT_EQ(empty->maxLength, 0u);
    enStringListFree(&empty);
    EXPECT_EQ(empty, nullptr);

    StringList* none = nullptr;
    enStringListFree(&none);
    // Both a null list and a null pointer to a list are accepted.
    enStringListFree(nullptr);
    EXPECT_EQ(none, nullptr);
}

TEST(Version, StringsAndTheirJoin)
{
    EXPECT_STREQ(enGetVersionName(), "Tolvask engine.dll");
    EXPECT_GT(strlen(enGetVersionCompiler()), 0u);
    EXPECT_GT(strlen(enGetVersionConfiguration()), 0u);
    // The version string is the name, compiler and configuration joined by single spaces.
    std::string joined =
        std::string(enGetVersionName()) + " " + enGetVersionCompiler() + " " + enGetVersionConfiguration();
    const char* first = enGetVersionString();
    EXPECT_EQ(joined, first);
    // A second call returns the same pointer as the first.
    EXPECT_EQ(enGetVersionString(), first);
}
