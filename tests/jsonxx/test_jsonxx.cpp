// Tests of the JSON document library: reading, writing, the value model and
// the rules for failed access.

#include "jsonxx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace jsonxx;

namespace {

// The document text for a one-member object {key: value}.
std::string One(const std::string& key, const std::string& valueText)
{
    // Builds the exact text json() gives for an object with one member: a tab before the quoted
    // key, ": ", the value, then " \n" and "} \n". For example, One("a", "1") gives "{\n\t\"a\": 1
    // \n} \n", and the expected texts in the tables below are built from it.
    return "{\n\t\"" + key + "\": " + valueText + " \n} \n";
}

// Deep structural equality, numbers compared bit for bit (so -0 differs from 0).
bool Same(const Value& a, const Value& b);

// Compares sizes first so that the index loop never reads past the end of b; the elements are then
// compared in order.
bool Same(const Array& a, const Array& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!Same(a.values()[i], b.values()[i])) return false;
    return true;
}

// Both objects list their members in key order, so equal objects line up member by member and one
// walk compares them. The size check keeps ib inside b.
bool Same(const Object& a, const Object& b)
{
    if (a.size() != b.size()) return false;
    // ib is only advanced alongside ia, which the equal sizes make valid.
    auto ia = a.members().begin();
    auto ib = b.members().begin();
    for (; ia != a.members().end(); ++ia, ++ib)
        if (ia->first != ib->first || !Same(ia->second, ib->second)) return false;
    return true;
}

// Compares types first, so the typed get calls below never fail and print a report.
bool Same(const Value& a, const Value& b)
{
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Type::Number: {
        double x = a.get<Number>(), y = b.get<Number>();
        // Compares bytes rather than using ==, so 0 and -0 count as different and a NaN equals a
        // NaN with the same bits.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Type::String:
        return a.get<String>() == b.get<String>();
    case Type::Boolean:
        return a.get<Boolean>() == b.get<Boolean>();
    case Type::Array:
        return Same(a.get<Array>(), b.get<Array>());
    case Type::Object:
        return Same(a.get<Object>(), b.get<Object>());
    // Null and Invalid values hold nothing, so equal types are enough.
    default:
        return true;
    }
}

// Gives the text the writer makes for one number. It writes a one-member object and cuts away the
// fixed head and tail. For example, 0.5 gives "{\n\t\"n\": 0.5 \n} \n", and the cut leaves "0.5".
std::string Written(double number)
{
    Object o;
    o << "n" << number;
    const std::string text = o.json();
    const std::string head = "{\n\t\"n\": ";
    const std::string tail = " \n} \n";
    // The length check keeps the substr count from wrapping below zero. A layout other than the
    // expected one gives a marker string, so the comparison fails visibly.
    if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + tail.size()) return "<bad layout>";
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// Captures stderr around a piece of code.
template <typename F>
std::string Stderr(F&& code)
{
    // Every byte written to stderr while code runs is collected and returned. Captures cannot
    // nest, so code must not call Stderr itself.
    testing::internal::CaptureStderr();
    code();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// How a document file's read (parse_document) goes where a plain read goes
// one way: the same way, or the other.
enum class AsDocument { Same, Fails, Reads };

// One row of the reading table: a name for the trace, the text to read, whether parse succeeds,
// and the expected json() afterwards.
struct ParseCase {
    const char* name;
    std::string input;
    bool ok;
    // This is also checked after a failed read. Members completed before the failure stay in the
    // object.
    std::string written;  // json() of the object afterwards (what was read before a failure stays)
    // Most rows read the same way as a document. The other two values mark rows where
    // parse_document gives the opposite result.
    AsDocument document = AsDocument::Same;
};

TEST(JsonRead, Table)
{
    // The written form of an object with no members.
    const std::string empty = "{\n} \n";
    const std::vector<ParseCase> cases = {
        {"empty", "{}", true, empty},
        {"empty with blank", "{ }", true, empty},
        {"leading white space", " \t\r\n{}", true, empty},
        {"every classic white space", "{\t\"a\"\r\n:\v1\f}", true, One("a", "1")},
        {"single quotes and trailing comma", "{'a':'x','b':2,}", true, "{\n\t\"a\": \"x\",\n\t\"b\": 2 \n} \n"},
        {"missing value before comma is null", "{\"a\":,\"b\":1}", true, "{\n\t\"a\": null,\n\t\"b\": 1 \n} \n"},
        {"missing value before brace drops key", "{\"a\":}", true, empty},
        {"missing last value after comma", "{\"a\":1,\"b\":}", true, One("a", "1")},
        {"unquoted key fails", "{a:1}", false, empty},
        {"duplicate key keeps last", "{\"a\":1,\"a\":2}", true, One("a", "2")},
        {"comment before member", "{// note\n\"a\":1}", true, One("a", "1")},
        {"comments between tokens", "{\"a\" // k\n : // c\r 1 // v\n , \"b\":2}", true,
         "{\n\t\"a\": 1,\n\t\"b\": 2 \n} \n"},
        {"comment inside a word", "{\"a\":tr// x\nue}", true, One("a", "true")},
        {"block comment fails", "{/* c */\"a\":1}", false, empty},
        {"comment eats closing brace", "{\"a\":1//}", false, One("a", "1")},
        {"bare commas in array", "{\"k\":[1,,2,]}", true, One("k", "[\n\t\t1,\n\t\tnull,\n\t\t2 \n\t]")},
        {"lone comma array", "{\"k\":[,]}", true, One("k", "[\n\t\tnull \n\t]")},
        {"empty array", "{\"k\":[ ]}", true, One("k", "[\n\t]")},
        {"words", "{\"t\":true,\"f\":false,\"n\":null}", true,
         "{\n\t\"f\": false,\n\t\"n\": null,\n\t\"t\": true \n} \n"},
        {"capitalised word fails", "{\"a\":True}", false, empty},
        {"short word fails", "{\"a\":nul}", false, empty},
        {"text after closing brace ignored", "{\"a\":1} garbage {", true, One("a", "1"), AsDocument::Fails},
        {"a letter after the closing brace", "{\"a\":1}x", true, One("a", "1"), AsDocument::Fails},
        {"a stray closing brace", "{\"a\":1}}", true, One("a", "1"), AsDocument::Fails},
        {"the rest of an object after a stray brace", "{\"C\":{\"gui\":{}}},\"map\":[]}\n", true,
         One("C", "{\n\t\t\"gui\": {\n\t\t} \n\t}"), AsDocument::Fails},
        {"a merge conflict's tail", "{\"a\":1}\n=======\n{\"a\":2}\n>>>>>>> theirs\n", true, One("a", "1"),
         AsDocument::Fails},
        {"a second object", "{\"a\":1} {\"b\":2}", true, One("a", "1"), AsDocument::Fails},
        {"a comment and then text", "{\"a\":1} // end\nx", true, One("a", "1"), AsDocument::Fails},
        {"white space and comments after the closing brace", "{\"a\":1} \r\n// end\n\t// more", true, One("a", "1")},
        {"a comment without a line end after the closing brace", "{\"a\":1}// end", true, One("a", "1")},
        {"nested", "{\"a\":{\"b\":{}}}", true, "{\n\t\"a\": {\n\t\t\"b\": {\n\t\t} \n\t} \n} \n"},
        {"unicode escape", "{\"k\":\"\\u0041\"}", true, One("k", "\"A\"")},
        {"unknown escape keeps backslash", "{\"k\":\"\\q\"}", true, One("k", "\"\\\\q\"")},
        {"escaped single quote in double quotes", "{\"k\":\"it\\'s\"}", true, One("k", "\"it\\\\'s\"")},
        {"escaped single quote in single quotes", "{'k':'it\\'s'}", true, One("k", "\"it's\"")},
        {"double quotes inside single quotes", "{'k':'say \"hi\"'}", true, One("k", "\"say \\\"hi\\\"\"")},
        {"escapes", "{\"k\":\"\\n\\t\\r\\b\\f\\/\\\\\\\"\"}", true, One("k", "\"\\n\\t\\r\\b\\f\\/\\\\\\\"\"")},
        {"raw control characters kept", "{\"k\":\"a\nb\tc\"}", true, One("k", "\"a\\nb\\tc\"")},
        {"empty key", "{\"\":1}", true, One("", "1")},
        {"number forms", "{\"a\":-1.5e3,\"b\":+5,\"c\":.5,\"d\":1.,\"e\":007,\"f\":2E+2,\"g\":-0}", true,
         "{\n\t\"a\": -1500,\n\t\"b\": 5,\n\t\"c\": 0.5,\n\t\"d\": 1,\n\t\"e\": 7,\n\t\"f\": 200,\n\t\"g\": -0 \n} \n"},
        {"exponent without digits fails", "{\"a\":1e}", false, empty},
        {"overflow fails", "{\"a\":1e400}", false, empty},
        {"underflow reads as zero", "{\"a\":1e-400}", true, One("a", "0")},
        {"hex stops after the zero", "{\"a\":0x10}", false, One("a", "0")},
        {"lone minus fails", "{\"a\":-}", false, empty},
        {"second point ends the number", "{\"a\":1.5.3}", false, One("a", "1.5")},
        {"missing colon", "{\"a\" 1}", false, empty},
        {"missing comma keeps first", "{\"a\":1 \"b\":2}", false, One("a", "1")},
        {"lone comma object fails", "{,}", false, empty},
        {"unterminated string", "{\"a\":\"abc", false, empty},
        {"unterminated object keeps members", "{\"a\":1,\"b\":[2", false, One("a", "1")},
        {"object after a broken array is read", "{\"a\":[1 {\"b\":2}]}", false, One("a", "{\n\t\t\"b\": 2 \n\t}")},
        // A container that is opened and then goes wrong fails the read: it
        // is never dropped as a missing value would be.
        {"array closed by a brace fails", "{\"a\":[1,2}", false, empty},
        {"object in an array closed by a bracket fails", "{\"p\":[{\"n\":\"t\",\"v\":[1]]}", false, empty},
        {"object closed by a bracket fails", "{\"a\":{\"b\":1]}", false, empty},
        {"top level array fails", "[1]", false, empty},
        {"nothing", "", false, empty},
        {"only a comment", "// {}", false, empty},
        {"byte order mark fails", "\xEF\xBB\xBF{}", false, empty, AsDocument::Reads},
        {"byte order mark before white space", "\xEF\xBB\xBF \n{}", false, empty, AsDocument::Reads},
        {"byte order mark after white space", " \xEF\xBB\xBF{}", false, empty},
        {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false, empty},
        {"half a byte order mark", "\xEF\xBB{}", false, empty},
        {"byte order mark alone", "\xEF\xBB\xBF", false, empty},
    };
    // Each row is read twice, once by parse and once by parse_document. Both reads go into an
    // object that already holds a member, so the expected text also shows that each read empties
    // the object first.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Object o;
        // If "stale" survived, every expected text would differ, empty ones included.
        o << "stale" << 1;  // parse starts from an empty object
        EXPECT_EQ(o.parse(c.input), c.ok);
        EXPECT_EQ(o.json(), c.written);
        // A document file is read the same way but for what is around its object.
        Object document;
        document << "stale" << 1;
        // Same takes the plain result, Fails forces false and Reads forces true. For example, the
        // byte-order-mark row has ok false and Reads, so parse fails while parse_document
        // succeeds, and both leave an empty object.
        const bool documentOk = c.document == AsDocument::Same ? c.ok : c.document == AsDocument::Reads;
        EXPECT_EQ(document.parse_document(c.input), documentOk);
        // The written text is the same for both reads. A document that fails for text after its
        // closing brace still keeps the object it read.
        EXPECT_EQ(document.json(), c.written);
    }
}

TEST(JsonRead, StreamIsLeftAfterClosingBrace)
{
    // The leading blanks are skipped. The read must stop right after the closing brace, leaving
    // the rest of the stream unread.
    std::istringstream in("  {\"a\":1} tail");
    Object o;
    ASSERT_TRUE(o.parse(in));
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, " tail");
    EXPECT_EQ(o.get<Number>("a"), 1);

    // Text that ends in the middle of an object makes the read fail and puts the stream into its
    // fail state.
    std::istringstream bad("{\"a\":");
    EXPECT_FALSE(o.parse(bad));
    EXPECT_TRUE(bad.fail());

    // A stream that has already failed gives nothing, however much it holds.
    std::istringstream failed("{\"a\":1}");
    // o still holds "a" from the first read here. An already failed stream makes parse return
    // false and still empty the object.
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(o.parse(failed));
    EXPECT_TRUE(o.empty());
}

TEST(JsonRead, TopLevelArray)
{
    Array a;
    // A top-level array accepts single-quoted strings as objects do, and its elements may be
    // objects, numbers or arrays.
    ASSERT_TRUE(a.parse("[{\"date\":\"2020-01-01 x\",\"title\":'t'}, 2, [3]]"));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a.get<Object>(0).get<String>("title"), "t");
    EXPECT_EQ(a.get<Number>(1), 2);
    EXPECT_TRUE(a.has<Array>(2));
    // The text ends without its closing bracket.
    std::istringstream in("[1,2");
    EXPECT_FALSE(a.parse(in));
    // The two elements read before the end was reached are kept.
    EXPECT_EQ(a.size(), 2u);  // what was read stays
}

// The text written between quotes after a key, and the bytes the string should hold once read.
struct UnicodeCase {
    const char* escaped;
    std::string bytes;
};

TEST(JsonRead, UnicodeEscapesDecodeToUtf8)
{
    // A high and a low surrogate escape combine into one four-byte sequence. A surrogate half
    // standing alone gives the same three bytes in each case, and the character after it is still
    // read.
    const std::vector<UnicodeCase> cases = {
        {"\\u0041", "A"},
        {"\\u00e9", "\xC3\xA9"},
        {"\\u00E9", "\xC3\xA9"},
        {"\\u4e2d", "\xE4\xB8\xAD"},
        {"\\u0000", std::string(1, '\0')},
        {"\\u001f", "\x1F"},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
        {"\\uD834\\uDD1E", "\xF0\x9D\x84\x9E"},
        {"\\ud800", "\xEF\xBF\xBD"},
        {"\\udc00", "\xEF\xBF\xBD"},
        {"\\ud800\\u0041", "\xEF\xBF\xBD"
                           "A"},
        {"\\ud800x", "\xEF\xBF\xBD"
                     "x"},
        {"\\u41zz", "A"},  // reading stops at the first non-digit; the rest of the four are gone
        {"\\u 41 ", "A"},  // leading blanks are skipped
        {"\\u0x41", "A"},  // a 0x prefix is taken
        {"\\uzzzz", ""},   // no number: nothing appended
        {"x\\u0041y", "xAy"},
    };
    // Each escape is wrapped as the string value of key "k" and read back through get<String>.
    for (const UnicodeCase& c : cases) {
        SCOPED_TRACE(c.escaped);
        Object o;
        ASSERT_TRUE(o.parse(std::string("{\"k\":\"") + c.escaped + "\"}"));
        EXPECT_EQ(o.get<String>("k"), c.bytes);
    }
    // The four characters are taken whatever they are, the closing quote too.
    Object o;
    EXPECT_FALSE(o.parse("{\"k\":\"\\u41\"}"));
    EXPECT_FALSE(o.parse("{\"k\":\"\\u4"));
}

TEST(JsonRead, NestingLimit)
{
    // The level count includes the top object. For example, arrays(3) is {"a":[[]]}, with two
    // brackets each way.
    auto arrays = [](int levels) {  // the top object plus nested arrays
        return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    // Nests the given number of objects, each under key "a", with 1 innermost. For example,
    // objects(2) is {"a":{"a":1}}.
    auto objects = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "{\"a\":";
        text += "1";
        text += std::string(levels, '}');
        return text;
    };
    Object o;
    EXPECT_TRUE(o.parse(arrays(kMaxDepth)));
    EXPECT_FALSE(o.parse(arrays(kMaxDepth + 1)));
    EXPECT_TRUE(o.parse(objects(kMaxDepth)));
    EXPECT_FALSE(o.parse(objects(kMaxDepth + 1)));
    Array a;
    // For a top-level array, the outer array is the first level, so kMaxDepth brackets is the
    // deepest text that reads.
    EXPECT_TRUE(a.parse(std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']')));
    EXPECT_FALSE(a.parse(std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']')));
    // Far deeper than any stack would take.
    EXPECT_FALSE(o.parse("{\"a\":" + std::string(1000000, '[')));
    EXPECT_FALSE(o.parse(objects(100000)));
    // A failed read tells why.
    ParseError error = ParseError::Syntax;
    EXPECT_TRUE(o.parse(objects(kMaxDepth), error));
    EXPECT_EQ(error, ParseError::None);
    EXPECT_FALSE(o.parse(objects(kMaxDepth + 1), error));
    EXPECT_EQ(error, ParseError::TooDeep);
    EXPECT_FALSE(o.parse(arrays(kMaxDepth + 1), error));
    EXPECT_EQ(error, ParseError::TooDeep);
    // A number beyond the double range gets its own error, not Syntax.
    EXPECT_FALSE(o.parse("{\"n\": 1e309}", error));
    EXPECT_EQ(error, ParseError::NumberOutOfRange);
    // Text that just ends counts as Syntax, not as one of the other errors.
    EXPECT_FALSE(o.parse("{\"n\": 1", error));
    EXPECT_EQ(error, ParseError::Syntax);
    EXPECT_STREQ(describe(ParseError::TooDeep), "nested deeper than 512 levels");
    // The deepest document that reads also writes and reads back.
    ASSERT_TRUE(o.parse(objects(kMaxDepth)));
    Object again;
    ASSERT_TRUE(again.parse(o.json()));
    EXPECT_EQ(again.json(), o.json());
}

// Numbers are read as a classic-locale stream extraction of a double would
// read them; compare with one over random text made of number characters.
// A failed read says where it went wrong and what would have gone on there:
// the farthest point the reader reached, an inner miss before the outer ones.
TEST(JsonRead, FailureNamesLineAndColumn)
{
    // Lines and columns start at 1, a tab counts as one column, and what is empty when the error
    // is a number out of range. For example, in row two the third line is tab, quote, b, quote,
    // space, 2, so the ':' was expected at column 6.
    const struct {
        const char* text;
        int line, column;
        const char* what;
    } cases[] = {
        {"{\"a\": 1 \"b\": 2}", 1, 9, "expected ',' or '}'"},
        {"{\n\t\"a\": 1,\n\t\"b\" 2\n}", 3, 6, "expected ':'"},
        {"{\"a\": {\"b\": 1 \"c\": 2}}", 1, 15, "expected ',' or '}'"},
        {"{\"x\": [1, 2 3]}", 1, 13, "expected ',' or ']'"},
        {"{\n  a: 1}", 2, 3, "expected a key in quotes or '}'"},
        {"{\"a\": \"open\n}", 1, 7, "a string that is never closed"},
        {"[1, 2]", 1, 1, "expected '{'"},
        {"  // a comment\n  {\"n\": 1e999}", 2, 9, ""},
        {"{\"a\": 1", 1, 8, "expected ',' or '}'"},
        {"{\"a\": [1, 2}", 1, 12, "expected ',' or ']'"},
        {"{\"p\": [{\"v\": [1]]}", 1, 17, "expected ',' or '}'"},
    };
    // A failed read sets place to the farthest point reached. For an unclosed string that is its
    // opening quote, at column 7 in row six. For text that just ends it is one past the last
    // character, at column 8 for {"a": 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Object o;
        ParseError error = ParseError::None;
        ParsePlace place;
        EXPECT_FALSE(o.parse(c.text, error, place));
        EXPECT_EQ(place.line, c.line);
        EXPECT_EQ(place.column, c.column);
        EXPECT_STREQ(place.what, c.what);
    }
    Object o;
    ParseError error = ParseError::None;
    ParsePlace place;
    EXPECT_FALSE(o.parse("{\"a\": 1\n\"b\": 2}", error, place));
    // describe joins the error's words, the line and column, and after a colon the what of the
    // place.
    EXPECT_EQ(describe(error, place), "not a JSON object at line 2, column 1: expected ',' or '}'");
    EXPECT_FALSE(o.parse("{\"n\": -1e999}", error, place));
    // A what that is empty leaves out the colon part, so only the place is given.
    EXPECT_EQ(describe(error, place), "a number out of range at line 1, column 7");
    // A read that succeeds has no place.
    EXPECT_TRUE(o.parse("{\"a\": [1, 2]}", error, place));
    EXPECT_EQ(place.line, 0);
    EXPECT_EQ(describe(error, place), "");
}

// A document file that goes on after its object fails where it goes on, so
// that a stray brace halfway cannot end it early; the byte-order mark an
// editor writes does not count as a column.
TEST(JsonRead, DocumentTextAfterTheObjectFailsAtItsPlace)
{
    // The what given for any character other than white space or a comment that follows the
    // document's closing brace.
    const char* const after = "text after the closing brace of the document";
    const struct {
        const char* text;
        int line, column;
        const char* what;
    } cases[] = {
        {"{\"a\":1}x", 1, 8, after},
        {"{\"a\":1}}", 1, 8, after},
        {"{\n\t\"Cameras\": {\"gui\": {\"open\": 0}}},\n\t\"map\": []\n}\n", 2, 34, after},
        {"{\"a\":1}\n// the end\n  <<<<<<< ours\n", 3, 3, after},
        {"{\"a\":1}\r\n\r\n]", 3, 1, after},
        {"\xEF\xBB\xBF{\"a\":1}x", 1, 8, after},
        {"\xEF\xBB\xBF{\"a\" 1}", 1, 6, "expected ':'"},
        {"\xEF\xBB\xBF", 1, 1, "expected '{'"},
        {"", 1, 1, "expected '{'"},
        {"{\"a\":1", 1, 7, "expected ',' or '}'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Object o;
        DocumentRead read;
        // The list is not empty beforehand. It must be empty afterwards, which shows that
        // parse_document clears it when it starts.
        read.duplicates.push_back(DuplicateKey());  // a read starts afresh
        EXPECT_FALSE(o.parse_document(c.text, read));
        // Text after the object is reported as Syntax, like other malformed text.
        EXPECT_EQ(read.error, ParseError::Syntax);
        EXPECT_EQ(read.place.line, c.line);
        EXPECT_EQ(read.place.column, c.column);
        EXPECT_STREQ(read.place.what, c.what);
        EXPECT_TRUE(read.duplicates.empty());
    }
    // The other problems keep their own words.
    Object o;
    DocumentRead read;
    // The read stops at the number, which is out of range, before it reaches the text after the
    // object. So it reports the same error and place as a plain read.
    EXPECT_FALSE(o.parse_document("{\"n\": 1e999} x", read));
    EXPECT_EQ(describe(read.error, read.place), "a number out of range at line 1, column 7");
    // A byte-order mark at the start and a comment with no line end after the object are both
    // accepted. The read then clears the error and place from the failed read above.
    EXPECT_TRUE(o.parse_document("\xEF\xBB\xBF{\"a\": [1, 2]} // end", read));
    EXPECT_EQ(read.error, ParseError::None);
    EXPECT_EQ(read.place.line, 0);
    EXPECT_EQ(o.get<Array>("a").size(), 2u);
}

// Every key a document gives more than once, at any depth, is listed with the
// way down to its object and the place of each one; the object holds the last.
TEST(JsonRead, DocumentKeysGivenTwiceAreListedWithTheirPlaces)
{
    const struct {
        const char* name;
        std::string text;
        // in is the way down to the object holding the key: empty at the top, keys joined by dots,
        // and array indexes in brackets. Each place is that of the key's opening quote, for
        // example 1:2, 1:8 and 1:14 for the three "a" keys in {"a":1,"a":2,"a":3}.
        std::vector<std::string> found;  // "in|key|line:column ..." in text order of the first one
        std::string written;
    } cases[] = {
        {"none", "{\"b\":1,\"a\":2}", {}, "{\n\t\"a\": 2,\n\t\"b\": 1 \n} \n"},
        {"a part twice",
         "{\n\"Parameters\": {},\n\"Sync\": 1,\n\"Parameters\": 5\n}",
         {"|Parameters|2:1 4:1"},
         "{\n\t\"Parameters\": 5,\n\t\"Sync\": 1 \n} \n"},
        {"three times", "{\"a\":1,\"a\":2,\"a\":3}", {"|a|1:2 1:8 1:14"}, One("a", "3")},
        {"two keys crossed",
         "{\"b\":1,\"a\":2,\"b\":3,\"a\":4}",
         {"|b|1:2 1:14", "|a|1:8 1:20"},
         "{\n\t\"a\": 4,\n\t\"b\": 3 \n} \n"},
        {"in a nested object", "{\"P\": {\"x\": 1, 'x': 2}}", {"P|x|1:8 1:16"}, One("P", "{\n\t\t\"x\": 2 \n\t}")},
        {"in an entry of a list",
         "{\"G\": {\"map\": [{\"n\": 1}, {\"n\": 1, \"n\": 2}]}}",
         {"G.map[1]|n|1:27 1:35"},
         ""},
        {"in a list of lists", "{\"a\": [[], [{}, {\"k\": 0, \"k\": 0}]]}", {"a[1][1]|k|1:18 1:26"}, ""},
        {"inside a duplicate",
         "{\"P\": {\"x\": 1, \"x\": 2},\n \"P\": {}}",
         {"|P|1:2 2:2", "P|x|1:8 1:16"},
         One("P", "{\n\t}")},
        {"after comments and a byte-order mark",
         "\xEF\xBB\xBF{ // a\n  \"a\": 1, // b\r\n  \"a\": 2}",
         {"|a|2:3 3:3"},
         One("a", "2")},
        {"an empty key", "{\"\": 1, \"\": 2}", {"||1:2 1:9"}, One("", "2")},
    };
    // In "inside a duplicate", the first "P" is replaced by the second, but its own repeated "x"
    // is still listed. It comes after the entry for "P" because entries are ordered by their first
    // place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object o;
        DocumentRead read;
        ASSERT_TRUE(o.parse_document(c.text, read));
        std::vector<std::string> found;
        for (const DuplicateKey& twice : read.duplicates) {
            std::string text = twice.in + "|" + twice.key + "|";
            for (const ParsePlace& place : twice.places) {
                // Compares addresses to put a space between places, but not before the first one.
                if (&place != &twice.places.front()) text += ' ';
                text += std::to_string(place.line) + ":" + std::to_string(place.column);
                // The places in a duplicate entry carry no words.
                EXPECT_STREQ(place.what, "");
            }
            found.push_back(text);
        }
        EXPECT_EQ(found, c.found);
        // Rows with an empty written text skip the layout check; the plain read below still
        // compares the values.
        if (!c.written.empty()) {
            EXPECT_EQ(o.json(), c.written);
        }
        // The plain read keeps the same last one.
        Object plain;
        // The plain read fails on a byte-order mark, so three leading mark bytes are cut off
        // first. compare returns 0 only when all three match.
        ASSERT_TRUE(plain.parse(c.text.substr(c.text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0)));
        EXPECT_EQ(plain.json(), o.json());
    }
}

// Text a document's values do not hold (comments, escapes the reader
// replaced) is listed with where it stands and the way down to it, so that a
// load can say that no save writes it back.
TEST(JsonRead, DocumentCommentsAndReplacedEscapesAreListedWithTheirPlaces)
{
    const struct {
        const char* name;
        std::string text;
        // A comment is listed under the container it stands in, at its first slash. In "comments
        // everywhere", the one inside tr//ue is listed under the top object, not under "e".
        std::vector<std::string> comments;  // "in|line:column"
        std::vector<std::string> escapes;   // "in|key or value|escape|line:column"
    } cases[] = {
        {"none", "{\"a\": \"\\u00e9\\ud83d\\ude00\\n\\\\u\", \"b\": [1, 2]}", {}, {}},
        {"comments everywhere",
         "// head\n{\"a\": [1, // one\n 2], \"b\": {\"c\": 1 // c\n}, // d\n\"e\": tr// in a word\nue}\n// tail",
         {"|1:1", "a|2:11", "b|3:19", "|4:4", "|5:8", "|7:1"},
         {}},
        {"after a byte-order mark", "\xEF\xBB\xBF{\"a\": 1} // end", {"|1:10"}, {}},
        {"escapes replaced",
         "{\"k\\uZZZZ\": \"x\\ud800y\", \"l\": [\"\\u12G4\", \"\\uDC00\"],\n \"m\": {\"n\": \"\\ud800\\u0041\", "
         "\"o\": '\\u+041'}}",
         {},
         {"|key|\\uZZZZ|1:4", "k|value|\\ud800|1:15", "l[0]|value|\\u12G4|1:32", "l[1]|value|\\uDC00|1:42",
          "m.n|value|\\ud800|2:14", "m.o|value|\\u+041|2:35"}},
    };
    // The "none" row shows that complete surrogate pairs, ordinary escapes and an escaped
    // backslash before u list nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object o;
        DocumentRead read;
        ASSERT_TRUE(o.parse_document(c.text, read));
        std::vector<std::string> comments, escapes;
        const auto at = [](const ParsePlace& place) {
            return std::to_string(place.line) + ":" + std::to_string(place.column);
        };
        // Only the place of a comment is kept; its text is left empty.
        for (const TextAside& comment : read.comments) {
            EXPECT_TRUE(comment.text.empty());
            comments.push_back(comment.in + "|" + at(comment.place));
        }
        for (const TextAside& escape : read.escapes)
            escapes.push_back(escape.in + "|" + (escape.key ? "key" : "value") + "|" + escape.text + "|" +
                              at(escape.place));
        EXPECT_EQ(comments, c.comments);
        EXPECT_EQ(escapes, c.escapes);
        // A plain read lists nothing and reads the same values.
        Object plain;
        // parse_document without a DocumentRead returns no lists and must read the same values.
        ASSERT_TRUE(plain.parse_document(c.text));
        EXPECT_EQ(plain.json(), o.json());
    }
}

TEST(JsonRead, NumbersMatchStreamExtraction)
{
    // A fixed seed gives the same random inputs on every run.
    std::mt19937 random(20240611);
    const char alphabet[] = "0123456789+-.eE";
    std::vector<std::string> inputs = {"0",
                                       "-0",
                                       "1.",
                                       ".5",
                                       "-.5",
                                       "1e5",
                                       "1E-5",
                                       "1e+",
                                       "00.",
                                       ".",
                                       "+.e1",
                                       "1e-400",
                                       "1e400",
                                       "2e308",
                                       "1.7976931348623158e308",
                                       "4.9e-324",
                                       "2.2250738585072011e-308",
                                       "123456789012345678901234567890",
                                       "0.1000000000000000055511151231257827",
                                       "9007199254740993"};
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int length = 1 + static_cast<int>(random() % 12);
        // The - 1 leaves out the string's terminating zero, so only the fifteen number characters
        // are picked.
        for (int j = 0; j < length; ++j) s += alphabet[random() % (sizeof alphabet - 1)];
        inputs.push_back(s);
    }
    for (const std::string& s : inputs) {
        SCOPED_TRACE(s);
        std::istringstream stream(s);
        // The classic locale keeps the reference read from following a global locale that another
        // test may have set.
        stream.imbue(std::locale::classic());
        double expected = 0;
        stream >> expected;
        // A read counts as good only if the extraction succeeded and used up the whole text. For
        // example, "1.5.3" extracts 1.5 and leaves ".3", so the reader must fail too.
        const bool expectOk = !stream.fail() && stream.peek() == EOF;
        Object o;
        ASSERT_EQ(o.parse("{\"n\":" + s + "}"), expectOk);
        if (expectOk) {
            const double got = o.get<Number>("n");
            // Compares the bits, so a -0 that read as 0 would fail.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " vs " << expected;
        }
    }
}

// Whatever the reader makes of any input, the writer's text reads back to
// the same document.
TEST(JsonRead, AnyInputWritesTextThatReadsBack)
{
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"{",    "}",  "[",   "]",    ",", ":",      "\"k\"", "'v'",   "\"",
                                             "'",    "\\", "\\u", "d83d", "1", "-2.5e3", "1e400", "true",  "nul",
                                             "null", " ",  "\n",  "//",   "/", "\x01",   "\xff",  "\"\":", "0x"};
    // Each text starts with a brace followed by 0 to 23 random pieces. Most of these fail to read,
    // and the result is ignored.
    for (int i = 0; i < 20000; ++i) {
        std::string text = "{";
        const int count = static_cast<int>(random() % 24);
        for (int j = 0; j < count; ++j) text += pieces[random() % pieces.size()];
        Object first;
        first.parse(text);
        const std::string written = first.json();
        Object second;
        // Whatever the first read left must write text that reads without failing. Rewriting it
        // must give the same text, so one round trip reaches a fixed point.
        ASSERT_TRUE(second.parse(written)) << text;
        ASSERT_EQ(second.json(), written) << text;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

TEST(JsonWrite, GoldenLayout)
{
    Array b;
    b << 1 << "x";
    Object doc;
    // Members are inserted as b, a, c but written in key order. Every member but the last ends
    // with ",\n" and the last with " \n". A nested container's lines take one more tab, and it
    // closes at its parent's indent.
    doc << "b" << b << "a" << true << "c" << Object();
    EXPECT_EQ(doc.json(), "{\n"
                          "\t\"a\": true,\n"
                          "\t\"b\": [\n"
                          "\t\t1,\n"
                          "\t\t\"x\" \n"
                          "\t],\n"
                          "\t\"c\": {\n"
                          "\t} \n"
                          "} \n");
    EXPECT_EQ(Object().json(), "{\n} \n");
    // Invalid values write as null; write_value leaves the last comma to its caller.
    EXPECT_EQ(write_value(2, "k", Value()), "\t\t\"k\": null,\n");
    // With depth 0 and an empty key, neither tabs nor a key part are written.
    EXPECT_EQ(write_value(0, "", Value(Array())), "[\n],\n");
}

struct NumberCase {
    double number;
    const char* text;
    // Rows with false are those where the text reads back as a different double, or as no number
    // at all.
    bool readsBack;  // the text reads back to exactly the same double
};

TEST(JsonWrite, NumberFormat)
{
    // The switch between plain and exponent forms follows printf's %g with 16 digits. 1e-4 stays
    // plain but 1e-5 gets an exponent, 1e15 stays plain but 1e16 does not, and exponents have at
    // least two digits.
    const std::vector<NumberCase> cases = {
        {1280, "1280", true},
        {-1280, "-1280", true},
        {0.5, "0.5", true},
        {1e20, "1e+20", true},
        {1.5e-7, "1.5e-07", true},
        {1e-5, "1e-05", true},
        {1e-4, "0.0001", true},
        {1e15, "1000000000000000", true},
        {1e16, "1e+16", true},
        {9007199254740994.0, "9007199254740994", true},
        {123456789012345678.0, "1.234567890123457e+17", false},
        {1.0 / 3, "0.3333333333333333", true},
        {9.3, "9.300000000000001", true},  // 16 digits of the exact double, not its shortest form
        {0.1 + 0.2, "0.3", false},
        {0.0, "0", true},
        {-0.0, "-0", true},
        {4.9406564584124654e-324, "4.940656458412465e-324", true},
        {DBL_MAX, "1.7976931348623157e+308", true},  // 16 digits would round past the largest double
        {-DBL_MAX, "-1.7976931348623157e+308", true},
        {1.7976931348623e308, "1.7976931348623e+308", true},
        {std::nan(""), "null", false},
        {std::numeric_limits<double>::infinity(), "null", false},
        {-std::numeric_limits<double>::infinity(), "null", false},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Written(c.number), c.text);
        Object o;
        // Every written text must read, "null" included.
        ASSERT_TRUE(o.parse(std::string("{\"n\":") + c.text + "}"));
        if (c.readsBack) {
            const double back = o.get<Number>("n");
            EXPECT_EQ(std::memcmp(&back, &c.number, sizeof back), 0);
        }
        if (!std::isfinite(c.number)) {
            // NaN and both infinities are written as null, so they read back as Null, not as
            // numbers.
            EXPECT_TRUE(o.has<Null>("n"));
        }
    }
}

// Away from the largest doubles and the non-finite ones, numbers are written
// exactly as printf's "%.16g" writes them in the C locale.
TEST(JsonWrite, NumbersMatchPrintf)
{
    // snprintf is the reference below, so the numeric C locale must still be "C" here.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 random(99);
    std::vector<double> numbers;
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Keeps random bit patterns only when finite and below 1e308 in size, leaving out the
        // large and non-finite values the writer does not write as printf would.
        if (std::isfinite(d) && std::fabs(d) < 1e308) numbers.push_back(d);
        // Shifting by a random amount gives whole numbers of every bit width.
        numbers.push_back(static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64))));
        numbers.push_back(static_cast<double>(random() % 100000) / static_cast<double>(1 + random() % 1000));
        // ldexp scales by a power of two, so these are exact binary fractions with few significant
        // bits.
        numbers.push_back(std::ldexp(static_cast<double>(random() % 1000), -static_cast<int>(random() % 60)));
        // Floats widened to double, as the engine saves its values: most take
        // the writer's shortest-digits path, the rest its fallback.
        const std::uint32_t floatBits = static_cast<std::uint32_t>(random());
        float f;
        std::memcpy(&f, &floatBits, sizeof f);
        if (std::isfinite(f)) numbers.push_back(static_cast<double>(f));
        numbers.push_back(static_cast<double>(static_cast<float>(random() % 100000) / 997.0f));
        // Halves and quarters of 16-digit whole numbers: exact ties at the
        // last digit, which printf rounds to even.
        numbers.push_back(static_cast<double>(1000000000000000ull + random() % 9000000000000000ull) /
                          static_cast<double>(1 << (random() % 3)));
    }
    // Either side of each power of ten, where the digits carry into a new place.
    for (int place = -6; place <= 18; ++place) {
        const double power = std::pow(10.0, place);
        // nextafter toward 0 and toward 1e300 gives the doubles just below and just above each
        // power of ten.
        for (double d : {std::nextafter(power, 0.0), power, std::nextafter(power, 1e300)}) {
            numbers.push_back(d);
            numbers.push_back(-d);
        }
    }
    for (double d : numbers) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.16g", d);
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(Written(d), expected);
    }
}

struct EscapeCase {
    std::string raw;
    std::string escaped;
};

TEST(JsonWrite, EscapeTable)
{
    const std::vector<EscapeCase> cases = {
        {"data/x.png", "data\\/x.png"},
        {"\x01", "\\u0001"},
        {"\x0b", "\\u000b"},
        {"\x1f", "\\u001f"},
        {std::string(1, '\0'), "\\u0000"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"'", "'"},
        {" ~\x7f", " ~\x7f"},
        {"\x80\xff", "\x80\xff"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"", ""},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(escape_json(c.raw), c.escaped);
    }
    // Every byte survives a write and a read, in strings and in keys.
    std::string all;
    // All 256 byte values, zero included, are used as both the key and the value.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    Object o;
    o << all << all;
    Object back;
    ASSERT_TRUE(back.parse(o.json()));
    ASSERT_TRUE(back.has<String>(all));
    EXPECT_EQ(back.get<String>(all), all);
}

TEST(JsonWrite, KeysInByteOrder)
{
    Object o;
    o << "time" << 1 << "gui" << 2 << "Inputs" << 3 << "Cameras" << 4 << "ab" << 5 << "a" << 6 << "\xC3\xA9" << 7 << "z"
      << 8 << "" << 9;
    std::vector<std::string> keys;
    for (const auto& member : o.members()) keys.push_back(member.first);
    // Keys compare byte by byte as unsigned values. So "" comes first, capitals come before small
    // letters, "a" comes before "ab", and a key starting with a byte from 0x80 up comes after "z".
    const std::vector<std::string> expected = {"", "Cameras", "Inputs", "a", "ab", "gui", "time", "z", "\xC3\xA9"};
    EXPECT_EQ(keys, expected);
    const std::string text = o.json();
    EXPECT_LT(text.find("\"Cameras\""), text.find("\"Inputs\""));
    EXPECT_LT(text.find("\"Inputs\""), text.find("\"gui\""));
    EXPECT_LT(text.find("\"gui\""), text.find("\"time\""));

    // Read in any order, with a key twice: the same order, and the later value.
    Object read;
    // "a" and "gui" both appear twice; the later value stays and the key keeps its sorted place.
    ASSERT_TRUE(read.parse("{\"time\":1,\"gui\":2,\"a\":0,\"Inputs\":3,\"a\":6,\"\":9,\"gui\":{}}"));
    keys.clear();
    for (const auto& member : read.members()) keys.push_back(member.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "Inputs", "a", "gui", "time"}));
    EXPECT_EQ(read.get<Number>("a"), 6);
    EXPECT_TRUE(read.has<Object>("gui"));
    // Merged, the other object's values win and the order holds.
    Object other;
    other << "b" << 1 << "a" << 2 << "zz" << 3;
    // The other object's value replaces the existing one for the same key, and its new keys are
    // put in their sorted places.
    read.merge(other);
    keys.clear();
    for (const auto& member : read.members()) keys.push_back(member.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "Inputs", "a", "b", "gui", "time", "zz"}));
    EXPECT_EQ(read.get<Number>("a"), 2);
}

TEST(JsonWrite, NumbersIgnoreTheProcessLocale)
{
    // A C++ global locale with a decimal comma: every stream made afterwards
    // would format and read "0,5".
    struct Comma : std::numpunct<char> {
        // With this facet, a writer that follows the global locale would write 1234.5 as "1.234,5"
        // and read [1,5] as one number.
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the facet allocated with new. The returned locale is kept so
    // it can be put back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    Object o;
    o << "n" << 1234.5 << "a" << Array();
    const std::string text = o.json();
    Object back;
    const bool ok = back.parse("{\"n\": 0.25, \"a\": [1,5]}");
    // The locale is put back before any check, so a failing ASSERT cannot leave it in force for
    // later tests.
    std::locale::global(previous);
    EXPECT_EQ(text, "{\n\t\"a\": [\n\t],\n\t\"n\": 1234.5 \n} \n");
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.get<Number>("n"), 0.25);
    // Two elements means the comma was taken as a separator, not a decimal point.
    EXPECT_EQ(back.get<Array>("a").size(), 2u);
}

namespace {

// Sets a C locale whose decimal point is a comma. Tries the usual names, then
// one compiled into a temporary folder when the system has the sources.
std::string SetCommaLocale(std::string& tempDir)
{
    // Locale names that commonly use a decimal comma. A name is used only if setlocale accepts it
    // and localeconv then reports a comma.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",       "fr_FR.UTF-8", "fr_FR.utf8",
                           "nl_NL.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8"};
    auto comma = [] { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; };
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name) && comma()) return name;
    // mkdtemp replaces the X characters in the array itself, so folder holds the real path
    // afterwards.
    char folder[] = "/tmp/jsonxx-locale-XXXXXX";
    if (!mkdtemp(folder)) return "";
    // tempDir is set as soon as the folder exists, so the caller removes it even if the later
    // steps fail.
    tempDir = folder;
    const std::string command = "localedef -i de_DE -f UTF-8 " + tempDir + "/de_DE.UTF-8 >/dev/null 2>&1";
    // A non-zero status from localedef is accepted as long as the compiled locale exists in the
    // folder.
    if (std::system(command.c_str()) != 0 && access((tempDir + "/de_DE.UTF-8").c_str(), F_OK) != 0) return "";
    // LOCPATH makes the C library look for locale data in the temporary folder first.
    setenv("LOCPATH", folder, 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") && comma()) return "de_DE.UTF-8 (compiled)";
    // An empty name tells the caller that no comma locale could be set.
    return "";
}

}  // namespace

TEST(JsonWrite, NumbersIgnoreTheCLocale)
{
    std::string tempDir;
    const std::string name = SetCommaLocale(tempDir);
    // Puts back the C locale, drops LOCPATH and removes any compiled locale. It runs on both the
    // skip path and the normal path.
    auto restore = [&] {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        if (!tempDir.empty()) std::filesystem::remove_all(tempDir);
    };
    if (name.empty()) {
        restore();
        GTEST_SKIP() << "no locale with a decimal comma can be set here";
    }
    char probe[32];
    // Printed while the comma locale is in force, but checked only after restore.
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    Object o;
    o << "n" << 0.5 << "big" << 1.5e-7;
    const std::string text = o.json();
    Object back;
    const bool ok = back.parse("{\"n\":0.25,\"a\":[1,5]}");
    restore();
    EXPECT_STREQ(probe, "0,5") << name;  // the locale really is in force
    // 1.5e-07 checks that the exponent form is also unaffected by the locale.
    EXPECT_EQ(text, "{\n\t\"big\": 1.5e-07,\n\t\"n\": 0.5 \n} \n") << name;
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.get<Number>("n"), 0.25);
    EXPECT_EQ(back.get<Array>("a").size(), 2u);
}

// ---------------------------------------------------------------------------
// Round trip over generated documents
// ---------------------------------------------------------------------------

namespace {

struct Generator {
    std::mt19937 random;

    // Gives 0 to 11 characters. A quarter are any byte, a quarter are a quote, backslash, slash or
    // single quote, and half are small letters.
    std::string text()
    {
        std::string s;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            const int kind = static_cast<int>(random() % 4);
            if (kind == 0) s += static_cast<char>(random() % 256);  // any byte
            else if (kind == 1) s += "\"\\/'"[random() % 4];
            else s += static_cast<char>('a' + random() % 26);
        }
        return s;
    }

    // Numbers that 16 significant digits represent exactly: whole numbers,
    // and doubles nearest to a decimal of at most 15 digits.
    double number()
    {
        // Cases 0 and 1 each have a one-in-four chance, and the default takes the other half.
        switch (random() % 4) {
        case 0:
            // mt19937 gives 32 bits, so this yields whole numbers across the whole int32 range.
            return static_cast<double>(static_cast<std::int32_t>(random()));
        case 1:
            return random() % 2 ? -0.0 : 1e300;
        default: {
            char buffer[40];
            // Scales a 32-bit whole number by a power of two from 2^-316 to 2^283. Printing it
            // with 15 digits and reading it back gives a double that 16 digits write exactly.
            const double raw = std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 600) - 316);
            std::snprintf(buffer, sizeof buffer, "%.15g", random() % 2 ? raw : -raw);
            return std::strtod(buffer, nullptr);
        }
        }
    }

    Value value(int depth)
    {
        // Once depth passes 4, only the first five kinds can be picked, so containers stop
        // nesting. Below that, two of the seven kinds are containers. Number appears twice, so
        // numbers are drawn twice as often.
        switch (random() % (depth > 4 ? 5 : 7)) {
        case 0:
            return number();
        case 1:
            return text();
        case 2:
            return random() % 2 == 0;
        case 3:
            return Null();
        case 4:
            return number();
        case 5:
            return array(depth + 1);
        default:
            return object(depth + 1);
        }
    }

    Array array(int depth)
    {
        Array a;
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) a << value(depth);
        return a;
    }

    Object object(int depth)
    {
        Object o;
        const int count = static_cast<int>(random() % 6);
        // A repeated random key just replaces the earlier value, so generated objects may have
        // fewer members than count.
        for (int i = 0; i < count; ++i) o << text() << value(depth);
        return o;
    }
};

}  // namespace

TEST(JsonRoundTrip, GeneratedDocuments)
{
    // The fixed seed makes the 2000 documents the same on every run.
    Generator generate{std::mt19937(12345)};
    for (int i = 0; i < 2000; ++i) {
        const Object doc = generate.object(0);
        const std::string text = doc.json();
        Object back;
        ASSERT_TRUE(back.parse(text)) << text;
        // Same checks the values, including bit-exact numbers. The text check then shows that the
        // reread object writes unchanged.
        ASSERT_TRUE(Same(Value(doc), Value(back))) << text;
        ASSERT_EQ(back.json(), text);
    }
}

// ---------------------------------------------------------------------------
// Value model
// ---------------------------------------------------------------------------

TEST(JsonModel, CopiesAreDeep)
{
    Object inner;
    inner << "x" << 1;
    Object doc;
    doc << "inner" << inner;
    inner << "x" << 2;  // the stored copy does not follow
    EXPECT_EQ(doc.get<Object>("inner").get<Number>("x"), 1);

    // The copy owns its own nested objects, so a change through the copy leaves doc as it was.
    Object copy(doc);
    copy.get<Object>("inner") << "x" << 3;
    EXPECT_EQ(doc.get<Object>("inner").get<Number>("x"), 1);
    EXPECT_EQ(copy.get<Object>("inner").get<Number>("x"), 3);

    Object assigned;
    assigned = doc;
    // Assigning an object to itself must keep its contents.
    assigned = assigned;
    // Clearing doc after the copy leaves assigned untouched.
    doc.clear();
    EXPECT_EQ(assigned.get<Object>("inner").get<Number>("x"), 1);

    Array strings;
    strings << "s";
    Value v(strings);
    Value w = v;
    // get<Array>() and get<String>(0) return references, so this writes into w's own element.
    w.get<Array>().get<String>(0) = "changed";
    EXPECT_EQ(v.get<Array>().get<String>(0), "s");
}

TEST(JsonModel, SelfAppendAndSelfMerge)
{
    Array a;
    a << 1 << "two";
    // Appending an array to itself gives four elements: the two old ones, then their copies in
    // order.
    a.append(a);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a.get<Number>(2), 1);
    EXPECT_EQ(a.get<String>(3), "two");

    Object o;
    o << "k" << 1 << "j" << a;
    const std::string before = o.json();
    // Merging an object into itself writes each value over itself and must leave the text
    // unchanged.
    o.merge(o);
    EXPECT_EQ(o.json(), before);

    Object other;
    other << "k" << 2 << "new" << true;
    o.merge(other);
    EXPECT_EQ(o.get<Number>("k"), 2);
    EXPECT_TRUE(o.get<Boolean>("new"));
    EXPECT_EQ(o.size(), 3u);

    // From a member of the same object: the first store replaces the very
    // object the merge is reading.
    Object inner;
    inner << "inner" << 5 << "x"
          << "text";
    Object holder;
    holder << "inner" << inner << "y" << 1;
    // Afterwards "inner" holds the number 5, "x" has still arrived, and "y" is untouched, for
    // three members.
    holder.merge(holder.get<Object>("inner"));
    EXPECT_EQ(holder.get<Number>("inner"), 5);
    EXPECT_EQ(holder.get<String>("x"), "text");
    EXPECT_EQ(holder.get<Number>("y"), 1);
    EXPECT_EQ(holder.size(), 3u);
}

// Moving leaves the source empty and takes its contents whole, also when the
// source lives inside the target.
TEST(JsonModel, MovesTakeOverFromOwnParts)
{
    Array numbers;
    numbers << 1 << 2;
    Array nested;
    nested << numbers << "tail";
    // The element is moved out of the array that holds it and replaces that array, keeping both of
    // its numbers.
    nested = std::move(nested.get<Array>(0));
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested.get<Number>(1), 2);

    Object leaf;
    leaf << "leaf"
         << "kept";
    Object tree;
    tree << "branch" << leaf << "other" << 1;
    // The moved-to object ends up equal to leaf, with "other" gone.
    tree = std::move(tree.get<Object>("branch"));
    EXPECT_EQ(tree.json(), leaf.json());

    Object doc;
    doc << "k" << numbers;
    // Moving a member's own array back under the same key keeps its two elements.
    doc << "k" << std::move(doc.get<Array>("k"));
    EXPECT_EQ(doc.get<Array>("k").size(), 2u);
    doc.set("k", std::move(doc.get<Array>("k")));
    EXPECT_EQ(doc.get<Array>("k").get<Number>(0), 1);

    Object moved;
    moved << "list" << std::move(numbers) << "map" << std::move(leaf);
    // Each source is left empty after its contents are moved into moved.
    EXPECT_TRUE(numbers.empty());
    EXPECT_TRUE(leaf.empty());
    EXPECT_EQ(moved.get<Array>("list").size(), 2u);
    EXPECT_EQ(moved.get<Object>("map").get<String>("leaf"), "kept");
}

TEST(JsonModel, SettingFromOwnPartIsSafe)
{
    Array a;
    a << "x";
    Value v(a);
    v.set(v.get<Array>());  // the argument is freed by the set; must be copied first
    EXPECT_EQ(v.get<Array>().get<String>(0), "x");
    Value s("text");
    s.set(s.get<String>());
    EXPECT_EQ(s.get<String>(), "text");

    Array one;
    one << 1;
    Object o;
    o << "k" << one;
    o << "k" << o.get<Array>("k");  // replaces the member its value lives in
    EXPECT_EQ(o.get<Array>("k").size(), 1u);
    // members().at gives the Value stored under "k", which set then writes over.
    o.set("k", o.members().at("k"));
    EXPECT_EQ(o.get<Array>("k").size(), 1u);

    // A value from inside the member it replaces.
    Object inner;
    inner << "leaf"
          << "kept";
    Object outer;
    outer << "x" << 1 << "inner" << inner;
    o << "k" << outer;
    // The new value comes from inside the very member it replaces. Afterwards "k" holds the inner
    // object.
    o << "k" << o.get<Object>("k").members().at("inner");
    EXPECT_EQ(o.get<Object>("k").get<String>("leaf"), "kept");
    // Goes one level deeper: "k" becomes the string found inside its current object.
    o.set("k", o.get<Object>("k").members().at("leaf"));
    EXPECT_EQ(o.get<String>("k"), "kept");
}

TEST(JsonModel, ClearLeavesNoDanglingTag)
{
    Value v(Object{});
    v.clear();
    // After clear, the value is Invalid, not an empty Object.
    EXPECT_EQ(v.type(), Type::Invalid);
    Value copy(v);  // would follow a freed pointer if the tag stayed Object
    EXPECT_EQ(copy.type(), Type::Invalid);
    // An Invalid value is written as null.
    EXPECT_EQ(write_value(0, "", copy), "null,\n");
}

TEST(JsonModel, StreamingOperator)
{
    Object o;
    // Values alternate key then value. A std::string works as a key like a literal does, and the
    // empty string is a valid key.
    o << "n" << 1.5 << std::string("s") << "text"
      << "b" << false << "arr" << Array() << "obj" << Object() << "null" << Null() << ""
      << "empty key";
    EXPECT_EQ(o.get<Number>("n"), 1.5);
    EXPECT_EQ(o.get<String>("s"), "text");
    EXPECT_FALSE(o.get<Boolean>("b"));
    EXPECT_TRUE(o.has<Array>("arr"));
    EXPECT_TRUE(o.has<Object>("obj"));
    EXPECT_TRUE(o.has<Null>("null"));
    EXPECT_EQ(o.get<String>(""), "empty key");
    EXPECT_FALSE(o.has<Number>("s"));
    EXPECT_FALSE(o.has<Number>("absent"));

    // A later value under the same key replaces the earlier one; set drops a pending key.
    o << "n"
      << "now text";
    EXPECT_EQ(o.get<String>("n"), "now text");
    // A key has been streamed with no value yet.
    o << "dangling";
    o.set("x", 1);
    // set dropped "dangling", so "y" is taken as a new key and 2 as its value.
    o << "y" << 2;
    EXPECT_FALSE(o.has<Number>("dangling"));
    EXPECT_EQ(o.get<Number>("y"), 2);
    // A copy does not take the pending key.
    o << "pending";
    // The copy starts with no pending key, so "key" is taken as a key, not as the value for
    // "pending".
    Object copy(o);
    copy << "key" << 3;
    EXPECT_EQ(copy.get<Number>("key"), 3);
}

// ---------------------------------------------------------------------------
// Failed access
// ---------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    // The checked expression expected in the report.
    const char* expression;
    std::function<void()> access;
};

TEST(JsonFailure, ReportsAndGoesOn)
{
    Object doc;
    ASSERT_TRUE(doc.parse("{\"n\":1,\"s\":'x',\"a\":[1,'y'],\"o\":{}}"));
    const Object& constDoc = doc;
    // Each failed access must return the type's default: 0, an empty string, false or an empty
    // container.
    const std::vector<FailureCase> cases = {
        {"missing number", "has<T>(key)", [&] { EXPECT_EQ(doc.get<Number>("missing"), 0); }},
        {"missing in const", "has<T>(key)", [&] { EXPECT_EQ(constDoc.get<String>("missing"), ""); }},
        {"number as string", "has<T>(key)", [&] { EXPECT_EQ(doc.get<String>("n"), ""); }},
        {"string as boolean", "has<T>(key)", [&] { EXPECT_FALSE(doc.get<Boolean>("s")); }},
        {"object as array", "has<T>(key)", [&] { EXPECT_EQ(doc.get<Array>("o").size(), 0u); }},
        {"array as object", "has<T>(key)", [&] { EXPECT_EQ(doc.get<Object>("a").size(), 0u); }},
        {"index past end", "i < size()", [&] { EXPECT_EQ(doc.get<Array>("a").get<Number>(2), 0); }},
        {"element of other type", "is<Number>()", [&] { EXPECT_EQ(doc.get<Array>("a").get<Number>(1), 0); }},
        {"const element", "is<Object>()", [&] { EXPECT_TRUE(constDoc.get<Array>("a").get<Object>(0).empty()); }},
        {"value of other type", "is<Boolean>()", [&] { EXPECT_FALSE(Value(1).get<Boolean>()); }},
        {"invalid value", "is<String>()", [&] { EXPECT_EQ(Value().get<String>(), ""); }},
        {"non-string key", "is<String>()",
         [&] {
             // A number where a key is due is reported and stored nowhere.
             Object o;
             o << 5;
             EXPECT_TRUE(o.empty());
         }},
        {"object without key", "is<String>()",
         [&] {
             // An object where a key is due is reported, then stored under the empty key.
             Object o;
             o << Object();
             EXPECT_TRUE(o.has<Object>(""));
         }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string err = Stderr(c.access);
        // The report names the expression that failed and a place in jsonxx.h, in exactly one
        // line.
        EXPECT_NE(err.find(std::string("[JSONXX] expression '") + c.expression + "' failed at "), std::string::npos)
            << err;
        EXPECT_NE(err.find("jsonxx.h:"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // Nothing was added to the document by the failed reads.
    EXPECT_EQ(doc.size(), 4u);
    // Reads that succeed print nothing.
    EXPECT_EQ(Stderr([&] {
                  (void)doc.get<Number>("n");
                  (void)doc.get<Array>("a").get<String>(1);
              }),
              "");
}

TEST(JsonFailure, WritesIntoADefaultDoNotLeak)
{
    Object doc;
    // Stderr is used only to keep the reports of the failed gets below out of the output.
    Stderr([&] {
        // A failed get hands out a default that can be written through. A later failed get, under
        // another key, must see none of those writes.
        doc.get<Number>("a") = 5;
        EXPECT_EQ(doc.get<Number>("b"), 0);
        doc.get<Object>("a") << "x" << 1;
        EXPECT_TRUE(doc.get<Object>("b").empty());
        doc.get<String>("a") = "written";
        EXPECT_EQ(doc.get<String>("b"), "");
        doc.get<Array>("a") << 1;
        EXPECT_EQ(doc.get<Array>("b").size(), 0u);
        doc.get<Boolean>("a") = true;
        EXPECT_FALSE(doc.get<Boolean>("b"));
        // A failed read on a default hands out the same default, reset.
        Object& fallback = doc.get<Object>("c");
        fallback << "k" << 1;
        EXPECT_TRUE(fallback.get<Object>("missing").empty());
    });
    // None of the writes reached doc itself.
    EXPECT_TRUE(doc.empty());
}

// ---------------------------------------------------------------------------
// Narrowing helpers
// ---------------------------------------------------------------------------

TEST(JsonNarrowing, IntAndFloatSaturate)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        std::int32_t out;
    } ints[] = {{0, 0},
                {2.9, 2},
                {-2.9, -2},
                {2147483647.0, INT32_MAX},
                {2147483647.9, INT32_MAX},
                {1e10, INT32_MAX},
                {-2147483648.0, INT32_MIN},
                {-1e10, INT32_MIN},
                {inf, INT32_MAX},
                {-inf, INT32_MIN},
                {std::nan(""), 0}};
    // ToInt drops the fraction toward zero, caps values beyond the int32 range at INT32_MAX or
    // INT32_MIN, and maps NaN to 0. For example, 2147483647.9 gives INT32_MAX and -2.9 gives -2.
    for (const auto& c : ints) EXPECT_EQ(ToInt(c.in), c.out) << c.in;

    const struct {
        double in;
        float out;
    } floats[] = {{0.1, 0.1f},    {-3.5, -3.5f},    {1e300, FLT_MAX},     {-1e300, -FLT_MAX},
                  {inf, FLT_MAX}, {-inf, -FLT_MAX}, {std::nan(""), 0.0f}, {1e-300, 0.0f}};
    // ToFloat caps values beyond float range and both infinities at plus or minus FLT_MAX, not
    // infinity. NaN gives 0, and 1e-300 rounds to 0.
    for (const auto& c : floats) EXPECT_EQ(ToFloat(c.in), c.out) << c.in;
}
