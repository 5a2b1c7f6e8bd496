// jsonxx: value model, reader and writer.
//
// Index
//   Failed access
//   Value
//   Array
//   Object
//   Reader
//   Writer
//   Narrowing helpers
//
// The reader works on the whole text in memory. It accepts exactly what a
// character-by-character reader over a classic-locale stream would: numbers
// follow the stream's double extraction, and a failed token gives back what it
// took.

#include "jsonxx.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <locale.h>
#include <memory>
#include <new>
#include <stdexcept>

namespace jsonxx {

// ---------------------------------------------------------------------------
// Failed access
// ---------------------------------------------------------------------------

namespace detail {

void ReportFailure(const char* expression, const char* file, int line, const String& subject)
{
    // One write per line, so lines from different places never interleave.
    String text = "[JSONXX] expression '";
    text += expression;
    text += "' failed at ";
    text += file;
    text += ':';
    text += std::to_string(line);
    text += " -> ";
    text += subject;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

String IndexSubject(std::size_t index)
{
    return "index " + std::to_string(index);
}

String KeySubject(const String& key)
{
    return "key \"" + key + "\"";
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Value
// ---------------------------------------------------------------------------

Value::Value(const String& text) : type_(Type::String)
{
    payload_.string = new String(text);
}

Value::Value(String&& text) : type_(Type::String)
{
    payload_.string = new String(std::move(text));
}

Value::Value(const char* text) : type_(Type::String)
{
    payload_.string = new String(text ? text : "");
}

Value::Value(const Array& array) : type_(Type::Array)
{
    payload_.array = new Array(array);
}

Value::Value(Array&& array) : type_(Type::Array)
{
    payload_.array = new Array(std::move(array));
}

Value::Value(const Object& object) : type_(Type::Object)
{
    payload_.object = new Object(object);
}

Value::Value(Object&& object) : type_(Type::Object)
{
    payload_.object = new Object(std::move(object));
}

Value::Value(const Value& other) : type_(other.type_), payload_(other.payload_)
{
    switch (other.type_) {
    case Type::String:
        payload_.string = new String(*other.payload_.string);
        break;
    case Type::Array:
        payload_.array = new Array(*other.payload_.array);
        break;
    case Type::Object:
        payload_.object = new Object(*other.payload_.object);
        break;
    default:
        break;
    }
}

Value::Value(Value&& other) noexcept : type_(other.type_), payload_(other.payload_)
{
    other.type_ = Type::Invalid;
    other.payload_.number = 0;
}

Value& Value::operator=(const Value& other)
{
    if (this != &other) {
        Value copy(other);
        swap(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        // Taken before the old payload goes: the other value may live inside it.
        Value taken(std::move(other));
        swap(taken);
    }
    return *this;
}

Value::~Value()
{
    clear();
}

void Value::swap(Value& other) noexcept
{
    std::swap(type_, other.type_);
    std::swap(payload_, other.payload_);
}

void Value::clear()
{
    switch (type_) {
    case Type::String:
        delete payload_.string;
        break;
    case Type::Array:
        delete payload_.array;
        break;
    case Type::Object:
        delete payload_.object;
        break;
    default:
        break;
    }
    // A tag left behind over a freed payload would make the next copy or read
    // follow a dangling pointer.
    type_ = Type::Invalid;
    payload_.number = 0;
}

// Each set builds the new value before dropping the old one, so setting a
// value from a part of itself is safe.
void Value::set(Number number)
{
    clear();
    type_ = Type::Number;
    payload_.number = number;
}

void Value::set(Boolean boolean)
{
    clear();
    type_ = Type::Boolean;
    payload_.boolean = boolean;
}

void Value::set(Null)
{
    clear();
    type_ = Type::Null;
}

void Value::set(const String& text)
{
    Value fresh(text);
    swap(fresh);
}

void Value::set(String&& text)
{
    Value fresh(std::move(text));
    swap(fresh);
}

void Value::set(const char* text)
{
    Value fresh(text);
    swap(fresh);
}

void Value::set(const Array& array)
{
    Value fresh(array);
    swap(fresh);
}

void Value::set(Array&& array)
{
    Value fresh(std::move(array));
    swap(fresh);
}

void Value::set(const Object& object)
{
    Value fresh(object);
    swap(fresh);
}

void Value::set(Object&& object)
{
    Value fresh(std::move(object));
    swap(fresh);
}

// ---------------------------------------------------------------------------
// Array
// ---------------------------------------------------------------------------

Array::Array(const Array& other) : values_(other.values_)
{
}

Array::Array(Array&& other) noexcept : values_(std::move(other.values_))
{
    other.values_.clear();
}

Array& Array::operator=(const Array& other)
{
    if (this != &other) {
        Array copy(other);
        std::swap(values_, copy.values_);
    }
    return *this;
}

Array& Array::operator=(Array&& other) noexcept
{
    if (this != &other) {
        // The old elements go last: the other array may be one of them.
        container taken(std::move(other.values_));
        other.values_.clear();
        std::swap(values_, taken);
    }
    return *this;
}

Array::~Array() = default;

Array& Array::operator<<(const Value& value)
{
    values_.push_back(value);
    return *this;
}

Array& Array::operator<<(Value&& value)
{
    values_.push_back(std::move(value));
    return *this;
}

void Array::append(const Array& other)
{
    if (&other == this) {
        const Array copy(other);
        append(copy);
        return;
    }
    values_.insert(values_.end(), other.values_.begin(), other.values_.end());
}

void Array::clear()
{
    values_.clear();
}

// ---------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------

Object::Object(const Object& other) : members_(other.members_)
{
}

Object::Object(Object&& other) noexcept : members_(std::move(other.members_))
{
    other.members_.clear();
}

Object& Object::operator=(const Object& other)
{
    if (this != &other) {
        Object copy(other);
        std::swap(members_, copy.members_);
    }
    pendingKey_.clear();
    hasPendingKey_ = false;
    return *this;
}

Object& Object::operator=(Object&& other) noexcept
{
    if (this != &other) {
        // The old members go last: the other object may be one of them.
        container taken(std::move(other.members_));
        other.members_.clear();
        std::swap(members_, taken);
    }
    pendingKey_.clear();
    hasPendingKey_ = false;
    return *this;
}

Object::~Object()
{
    clear();
}

const Value& Members::at(const String& key) const
{
    const auto it = find(key);
    if (it == end()) throw std::out_of_range("jsonxx::Members::at");
    return it->second;
}

void Members::assign(String&& key, Value&& value)
{
    if (items_.empty() || items_.back().first < key) {
        items_.emplace_back(std::move(key), std::move(value));
        return;
    }
    const auto it = lower_bound(key);
    if (it != items_.end() && it->first == key) it->second = std::move(value);
    else items_.emplace(it, std::move(key), std::move(value));
}

void Members::settle()
{
    std::stable_sort(items_.begin(), items_.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    auto kept = items_.begin();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        const auto next = it + 1;
        if (next != items_.end() && next->first == it->first) continue;  // a later one wins
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    items_.erase(kept, items_.end());
}

// The key is taken by value: it may be a string inside the member it replaces.
void Object::store(String key, Value&& value)
{
    members_.assign(std::move(key), std::move(value));
}

void Object::set(const String& key, const Value& value)
{
    set(key, Value(value));  // copied first: the value may live inside the member it replaces
}

void Object::set(const String& key, Value&& value)
{
    pendingKey_.clear();
    hasPendingKey_ = false;
    Value taken(std::move(value));  // out of the member it may live in before that one is replaced
    store(key, std::move(taken));
}

void Object::merge(const Object& other)
{
    pendingKey_.clear();
    hasPendingKey_ = false;
    if (&other == this) return;  // every member would replace itself with an equal copy
    // Copied whole before anything is stored: the other object may live
    // inside a member that a store replaces. Both lists are in key order, so
    // one pass merges them; the old members go last, with `merged`.
    Members::storage copy(other.members_.items_);
    Members::storage merged;
    Members::storage& mine = members_.items_;
    merged.reserve(mine.size() + copy.size());
    auto a = mine.begin();
    auto b = copy.begin();
    while (a != mine.end() || b != copy.end()) {
        if (b == copy.end() || (a != mine.end() && a->first < b->first)) {
            merged.push_back(std::move(*a++));
            continue;
        }
        if (a != mine.end() && a->first == b->first) ++a;  // the other's value wins
        merged.push_back(std::move(*b++));
    }
    mine.swap(merged);
}

Object& Object::setKey(const Value& value)
{
    if (!value.is<String>()) {
        detail::ReportKeyExpected();
        return *this;
    }
    pendingKey_ = value.get<String>();
    hasPendingKey_ = true;
    return *this;
}

Object& Object::place(Value&& value)
{
    Value taken(std::move(value));  // out of the member it may live in before that one is replaced
    String key = std::move(pendingKey_);
    pendingKey_.clear();
    hasPendingKey_ = false;
    store(std::move(key), std::move(taken));
    return *this;
}

Object& Object::operator<<(const Value& value)
{
    // Copied before storing: the value may live inside the member it replaces.
    return hasPendingKey_ ? place(Value(value)) : setKey(value);
}

Object& Object::operator<<(Value&& value)
{
    return hasPendingKey_ ? place(std::move(value)) : setKey(value);
}

// A key goes straight to the pending key, without a value made for it first.
Object& Object::operator<<(const char* text)
{
    if (hasPendingKey_) return place(Value(text));
    pendingKey_ = text ? text : "";
    hasPendingKey_ = true;
    return *this;
}

Object& Object::operator<<(const String& text)
{
    if (hasPendingKey_) return place(Value(text));
    pendingKey_ = text;
    hasPendingKey_ = true;
    return *this;
}

Object& Object::operator<<(String&& text)
{
    if (hasPendingKey_) return place(Value(std::move(text)));
    pendingKey_ = std::move(text);
    hasPendingKey_ = true;
    return *this;
}

Object& Object::operator<<(const Array& array)
{
    return *this << Value(array);
}

Object& Object::operator<<(Array&& array)
{
    return *this << Value(std::move(array));
}

// Without a pending key the object still lands under the empty key, so
// nothing is lost, but the caller has its keys and values out of step.
Object& Object::operator<<(const Object& object)
{
    if (!hasPendingKey_) detail::ReportKeyExpected();
    return place(Value(object));
}

Object& Object::operator<<(Object&& object)
{
    if (!hasPendingKey_) detail::ReportKeyExpected();
    return place(Value(std::move(object)));
}

void Object::clear()
{
    members_.clear();
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------
// White space is the classic locale's: blank, \t, \n, \v, \f, \r. A "//"
// comment runs to the end of its line and may stand wherever a token is
// expected, even between the letters of true, false and null. Strings and
// numbers are never interrupted by one.

namespace {

constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits, and nothing else.
bool Hex4(const char* text)
{
    for (int i = 0; i < 4; ++i)
        if (HexDigit(text[i]) < 0) return false;
    return true;
}

// The four characters after "\u", read the way a hex integer extraction from
// a stream of just those characters would: leading white space, a sign and a
// "0x" are allowed, reading stops at the first non-digit. False when no
// number could be read.
bool ReadHex4(const char* text, long& code)
{
    const char* p = text;
    const char* end = text + 4;
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    bool foundZero = false;
    if (p < end && *p == '0') {
        foundZero = true;
        ++p;
        if (p < end && (*p == 'x' || *p == 'X')) {
            foundZero = false;
            ++p;
        }
    }
    long result = 0;
    int digits = 0;
    for (; p < end; ++p) {
        int digit = HexDigit(*p);
        if (digit < 0) break;
        result = result * 16 + digit;
        ++digits;
    }
    if (digits == 0 && !foundZero) return false;
    code = negative ? -result : result;
    return true;
}

void AppendUtf8(String& out, long code)
{
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

struct Reader {
    Reader(const char* begin, const char* stop) : origin(begin), p(begin), end(stop) {}

    const char* origin;
    const char* p;
    const char* end;
    int depth = 0;
    // The first problem that is not plain syntax; a failed read with none is
    // a syntax error.
    ParseError problem = ParseError::None;
    const char* problemAt = nullptr;
    // Where the syntax went wrong: the farthest miss and what would have gone
    // on there (an inner miss speaks before the outer ones at the same
    // place), or the string that ran to the end of the text.
    const char* missAt = nullptr;
    const char* missing = "";
    const char* unclosed = nullptr;
    // An array or object whose opening bracket was read and that then went
    // wrong. Its container fails too: a missing value is read as none, but a
    // broken one must not drop the member or element it belongs to.
    bool broken = false;

    void note(ParseError found)
    {
        if (problem != ParseError::None) return;
        problem = found;
        problemAt = p;
    }

    void miss(const char* wanted)
    {
        if (missAt && p <= missAt) return;
        missAt = p;
        missing = wanted;
    }

    ParsePlace place() const
    {
        const char* at = problem != ParseError::None ? problemAt : unclosed ? unclosed : missAt;
        ParsePlace found;
        if (!at) return found;
        found.what = problem != ParseError::None ? "" : unclosed ? "a string that is never closed" : missing;
        std::vector<Spot> spots = {{at, &found}};
        locate(spots);
        return found;
    }

    // A point of the text and the place to fill in for it.
    struct Spot {
        const char* at;
        ParsePlace* place;
    };
    // Fills in the line and column of every spot in one walk over the text.
    void locate(std::vector<Spot>& spots) const
    {
        std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.at < b.at; });
        int line = 1;
        const char* lineStart = origin;
        const char* c = origin;
        for (const Spot& spot : spots) {
            for (; c < spot.at; ++c)
                if (*c == '\n') {
                    line++;
                    lineStart = c + 1;
                }
            spot.place->line = line;
            spot.place->column = static_cast<int>(spot.at - lineStart) + 1;
        }
    }

    // While a document is read (`found` is set), where each key stands and
    // the way down to the value being read, so that a key given twice can be
    // named with its places. A plain read keeps none of it.
    struct Found {
        DuplicateKey key;
        std::vector<const char*> at;
    };
    std::vector<Found>* found = nullptr;
    std::vector<const char*> keyAt;  // beside `members`
    const char* stringAt = nullptr;  // the opening quote of the last string read
    struct Step {
        const String* key;  // null in an array
        std::size_t index;
    };
    std::vector<Step> path;  // path[level]: what the container at that depth is reading

    void step(const String* key, std::size_t index)
    {
        const std::size_t level = static_cast<std::size_t>(depth) - 1;
        if (path.size() <= level) path.resize(level + 1);
        path[level] = Step{key, index};
    }

    // The way down through the first `levels` steps (all of them: the value
    // being read). A step of the container being read may name a key that is
    // gone by the time its next member is read: a caller between members
    // takes one level less.
    String path_text() const { return path_text(depth); }
    String path_text(int levels) const
    {
        String text;
        for (int level = 0; level < levels; ++level) {
            const Step& at = path[static_cast<std::size_t>(level)];
            if (at.key) {
                if (!text.empty()) text += '.';
                text += *at.key;
            } else {
                text += '[' + std::to_string(at.index) + ']';
            }
        }
        return text;
    }

    // The keys of the object whose members start at `mark` that stand more
    // than once, in text order within each key. `depth` is the object's own.
    void note_duplicates(std::size_t mark)
    {
        std::vector<std::size_t> order(members.size() - mark);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = mark + i;
        std::stable_sort(order.begin(), order.end(),
                         [this](std::size_t a, std::size_t b) { return members[a].first < members[b].first; });
        for (std::size_t first = 0; first < order.size();) {
            std::size_t last = first + 1;
            while (last < order.size() && members[order[last]].first == members[order[first]].first) ++last;
            if (last - first > 1) {
                Found twice;
                twice.key.in = path_text();
                twice.key.key = members[order[first]].first;
                for (std::size_t i = first; i < last; ++i) twice.at.push_back(keyAt[order[i]]);
                found->push_back(std::move(twice));
            }
            first = last;
        }
    }
    // While a document is read, its comments and replaced escapes, each with
    // where it starts.
    struct Aside {
        TextAside what;
        const char* at;
    };
    std::vector<Aside> comments;
    std::vector<Aside> escapes;
    bool readingKey = false;
    std::size_t values = 0;  // members and entries read

    void note_comment()
    {
        // A word read in part goes back to its first letter: a comment inside
        // it is read again.
        if (!found || (!comments.empty() && comments.back().at >= p)) return;
        comments.push_back(Aside{TextAside{path_text(depth > 0 ? depth - 1 : 0), false, String(), ParsePlace()}, p});
    }

    // The escape from `start` (its backslash) up to `stop`.
    void note_escape(const char* start, const char* stop)
    {
        if (!found) return;
        const int levels = readingKey ? std::max(depth - 1, 0) : depth;
        escapes.push_back(Aside{TextAside{path_text(levels), readingKey, String(start, stop), ParsePlace()}, start});
    }

    // Elements of the arrays and members of the objects being read, so each
    // is allocated once at its final size.
    std::vector<Value> elements;
    Members::storage members;

    void skip_space()
    {
        while (p < end && IsSpace(*p)) ++p;
    }

    bool at_comment() const { return p + 1 < end && p[0] == '/' && p[1] == '/'; }

    void skip_comment()
    {
        note_comment();
        p += 2;
        while (p < end && *p != '\r' && *p != '\n') ++p;
        skip_space();
    }

    // One structural character, after white space and comments. On a miss the
    // position is left at the character that did not match.
    bool read_token(char token)
    {
        skip_space();
        for (;;) {
            if (p == end) return false;
            if (*p == token) {
                ++p;
                return true;
            }
            if (!at_comment()) return false;
            skip_comment();
        }
    }

    // A word (true, false, null). On a miss the position goes back to the
    // word's first matched letter, except at the end of input, where nothing
    // can match any more anyway.
    bool read_token(const char* token)
    {
        skip_space();
        const char* first = nullptr;
        while (*token) {
            if (p == end) return false;
            if (*p == *token) {
                if (!first) first = p;
                ++p;
                ++token;
                continue;
            }
            if (at_comment()) {
                skip_comment();
                continue;
            }
            if (first) p = first;
            return false;
        }
        return true;
    }

    bool peek(char c) const { return p < end && *p == c; }

    // The opening quote of a string: a double quote as a token, or a single
    // quote right here. Returns the quote, or 0 when there is none.
    char open_quote()
    {
        if (read_token('"')) return '"';
        if (peek('\'')) {
            ++p;
            return '\'';
        }
        return 0;
    }

    // The rest of a string after its opening quote. Fails only at the end of
    // input.
    bool read_string_body(char quote, String& out)
    {
        for (;;) {
            const char* run = p;
            while (p < end && *p != quote && *p != '\\') ++p;
            out.append(run, p);
            if (p == end) return false;
            if (*p++ == quote) return true;
            if (p == end) return false;
            const char escaped = *p++;
            switch (escaped) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case '/':
                out += '/';
                break;
            case '\\':
                out += '\\';
                break;
            case 'u':
                if (!read_unicode_escape(out)) return false;
                break;
            default:
                if (escaped != quote) out += '\\';
                out += escaped;
                break;
            }
        }
    }

    // After "\u": four characters, whatever they are. Decoded to UTF-8; a
    // high surrogate directly followed by an escaped low one makes one code
    // point, a surrogate on its own becomes U+FFFD.
    bool read_unicode_escape(String& out)
    {
        if (end - p < 4) {
            p = end;
            return false;
        }
        const char* start = p - 2;
        long code = 0;
        const bool read = ReadHex4(p, code);
        bool exact = read && Hex4(p);
        p += 4;
        if (!read) {
            note_escape(start, p);
            return true;
        }
        if (code >= 0xD800 && code <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            long low = 0;
            if (ReadHex4(p + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                exact = exact && Hex4(p + 2);
                p += 6;
            }
        }
        if (!exact || (code >= 0xD800 && code <= 0xDFFF)) note_escape(start, p);
        AppendUtf8(out, code);
        return true;
    }

    bool read_string(String& out)
    {
        const char quote = open_quote();
        if (!quote) return false;
        out.clear();
        const char* opened = p - 1;
        stringAt = opened;
        if (read_string_body(quote, out)) return true;
        if (!unclosed) unclosed = opened;
        return false;
    }

    // The characters a classic-locale double extraction takes: a sign, digits
    // with one point, then 'e' or 'E' with an optional sign and digits (only
    // after a digit). The taken text must then convert in full and stay
    // finite, or the read fails and the position goes back.
    bool read_number(Number& out)
    {
        skip_space();
        const char* start = p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        bool mantissa = false;
        bool point = false;
        bool exponent = false;
        while (p < end) {
            const char c = *p;
            if (IsDigit(c)) {
                mantissa = true;
            } else if (c == '.' && !point && !exponent) {
                point = true;
            } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
                exponent = true;
                if (++p == end) break;
                if (*p != '+' && *p != '-') continue;
            } else {
                break;
            }
            ++p;
        }
        bool outOfRange = false;
        if (!convert(start, p, out, outOfRange)) {
            p = start;
            if (outOfRange) note(ParseError::NumberOutOfRange);
            return false;
        }
        return true;
    }

    static bool convert(const char* text, const char* textEnd, Number& out, bool& outOfRange)
    {
        if (text == textEnd) return false;
        // from_chars takes no '+'; extra leading zeros, which the stream would
        // drop, change nothing.
        const char* digits = *text == '+' ? text + 1 : text;
        double value = 0;
        auto result = std::from_chars(digits, textEnd, value);
        if (result.ec == std::errc() && result.ptr == textEnd) {
            out = value;
            return true;
        }
        // The rest (underflow, overflow, malformed) goes through strtod for its
        // exact rules: an underflow reads as the nearest small value, an
        // overflow fails.
        const String copy(text, textEnd);
        char* stop = nullptr;
        value = strtod_l(copy.c_str(), &stop, ClassicLocale());
        if (stop != copy.c_str() + copy.size()) return false;
        if (std::isinf(value)) {
            outOfRange = true;
            return false;
        }
        out = value;
        return true;
    }

    bool read_value(Value& value)
    {
        value.clear();
        if (const char quote = open_quote()) {
            // Owned here until read whole, as arrays and objects below are.
            std::unique_ptr<String> text(new String);
            const char* opened = p - 1;
            if (!read_string_body(quote, *text)) {
                if (!unclosed) unclosed = opened;
                return false;  // only the end of input stops a string, and nothing else reads there
            }
            value.type_ = Type::String;
            value.payload_.string = text.release();
            return true;
        }
        Number number = 0;
        if (read_number(number)) {
            value.set(number);
            return true;
        }
        if (read_token("true")) {
            value.set(true);
            return true;
        }
        if (read_token("false")) {
            value.set(false);
            return true;
        }
        if (read_token("null") || peek(',')) {
            value.set(Null());
            return true;
        }
        // Owned here until read whole: memory that runs out on the way
        // leaves nothing behind.
        if (peek('[')) {
            std::unique_ptr<Array> array(new Array);
            if (read_array(*array)) {
                value.type_ = Type::Array;
                value.payload_.array = array.release();
                return true;
            }
            // What the array reader left may still start an object; the
            // read fails all the same.
        }
        const bool wasBroken = broken;
        broken = false;
        std::unique_ptr<Object> object(new Object);
        const bool read = read_object(*object);
        broken = broken || wasBroken;
        if (read) {
            value.type_ = Type::Object;
            value.payload_.object = object.release();
            return true;
        }
        return false;
    }

    bool read_array(Array& array)
    {
        array.clear();
        if (depth >= kMaxDepth) {
            if (peek('[')) note(ParseError::TooDeep);
            return false;
        }
        if (!read_token('[')) return false;
        if (read_token(']')) return true;
        ++depth;
        const std::size_t mark = elements.size();
        for (;;) {
            Value value;
            if (found) step(nullptr, elements.size() - mark);
            if (!read_value(value)) break;
            elements.push_back(std::move(value));
            ++values;
            if (!read_token(',')) break;
        }
        const auto first = elements.begin() + static_cast<std::ptrdiff_t>(mark);
        array.values_.assign(std::make_move_iterator(first), std::make_move_iterator(elements.end()));
        elements.erase(first, elements.end());
        --depth;
        if (!broken && read_token(']')) return true;
        miss("expected ',' or ']'");
        broken = true;
        return false;
    }

    bool read_object(Object& object)
    {
        object.clear();
        if (depth >= kMaxDepth) {
            skip_space();
            if (peek('{')) note(ParseError::TooDeep);
            return false;
        }
        if (!read_token('{')) {
            // Inside a value, what else it could have been is the caller's to say.
            if (depth == 0) miss("expected '{'");
            return false;
        }
        if (read_token('}')) return true;
        ++depth;
        const std::size_t mark = members.size();
        bool ordered = true;
        const auto finish = [&](bool ok) {
            --depth;
            if (found) {
                if (!ordered) note_duplicates(mark);
                keyAt.resize(mark);
            }
            const auto first = members.begin() + static_cast<std::ptrdiff_t>(mark);
            object.members_.items_.assign(std::make_move_iterator(first), std::make_move_iterator(members.end()));
            members.erase(first, members.end());
            if (!ordered) object.members_.settle();
            if (ok && !broken && read_token('}')) return true;
            if (ok) miss("expected ',' or '}'");
            broken = true;
            return false;
        };
        for (;;) {
            String key;
            readingKey = true;
            const bool keyRead = read_string(key);
            readingKey = false;
            if (!keyRead) {
                if (peek('}')) break;  // a trailing comma
                miss("expected a key in quotes or '}'");
                return finish(false);
            }
            const char* keyStart = stringAt;
            if (!read_token(':')) {
                miss("expected ':'");
                return finish(false);
            }
            Value value;
            if (found) step(&key, 0);
            if (!read_value(value)) break;  // the key goes with its value
            // Written documents list their keys in order, so nearly always
            // this is an append; any other order is sorted once at the end.
            if (members.size() > mark && !(members.back().first < key)) ordered = false;
            members.emplace_back(std::move(key), std::move(value));
            ++values;
            if (found) keyAt.push_back(keyStart);
            if (!read_token(',')) break;
        }
        return finish(true);
    }
};

namespace {

String ReadRest(std::istream& input, std::streampos& start)
{
    start = input.tellg();
    return String(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// Leaves the stream just after what the reader took, failed when the read failed.
void Settle(std::istream& input, std::streampos start, std::size_t taken, std::size_t size, bool ok)
{
    if (start != std::streampos(-1)) {
        input.clear();
        input.seekg(start + static_cast<std::streamoff>(taken));
        if (taken == size) input.setstate(std::ios::eofbit);
    }
    if (!ok) input.setstate(std::ios::failbit);
}

// Reads an array or object from what is left of a stream and leaves the
// stream just after it, as the character-by-character reader would.
template <typename Target, typename Read>
bool ParseStream(std::istream& input, Target& target, Read read)
{
    if (!input) {
        target.clear();
        return false;
    }
    std::streampos start;
    const String text = ReadRest(input, start);
    Reader reader(text.data(), text.data() + text.size());
    const bool ok = (reader.*read)(target);
    Settle(input, start, static_cast<std::size_t>(reader.p - text.data()), text.size(), ok);
    return ok;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool ReadDocument(Object& object, const String& text, DocumentRead& read, bool findDuplicates)
{
    read = DocumentRead();
    const char* begin = text.data();
    if (text.compare(0, 3, kByteOrderMark) == 0) begin += 3;
    Reader reader(begin, text.data() + text.size());
    std::vector<Reader::Found> found;
    if (findDuplicates) reader.found = &found;
    bool ok = reader.read_object(object);
    if (ok) {
        for (;;) {
            reader.skip_space();
            if (!reader.at_comment()) break;
            reader.skip_comment();
        }
        if (reader.p != reader.end) {
            reader.problem = ParseError::None;
            reader.unclosed = nullptr;
            reader.missAt = reader.p;
            reader.missing = "text after the closing brace of the document";
            ok = false;
        }
    }
    if (!ok) {
        read.error = reader.problem != ParseError::None ? reader.problem : ParseError::Syntax;
        read.place = reader.place();
        return false;
    }
    std::sort(found.begin(), found.end(),
              [](const Reader::Found& a, const Reader::Found& b) { return a.at.front() < b.at.front(); });
    read.duplicates.reserve(found.size());
    std::vector<Reader::Spot> spots;
    for (Reader::Found& twice : found) {
        read.duplicates.push_back(std::move(twice.key));
        read.duplicates.back().places.resize(twice.at.size());
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = 0; j < found[i].at.size(); ++j)
            spots.push_back(Reader::Spot{found[i].at[j], &read.duplicates[i].places[j]});
    const auto aside = [&spots](std::vector<Reader::Aside>& from, std::vector<TextAside>& into) {
        into.reserve(from.size());
        for (Reader::Aside& each : from) into.push_back(std::move(each.what));
        for (std::size_t i = 0; i < from.size(); ++i) spots.push_back(Reader::Spot{from[i].at, &into[i].place});
    };
    aside(reader.comments, read.comments);
    aside(reader.escapes, read.escapes);
    reader.locate(spots);
    read.values = reader.values;
    return true;
}

}  // namespace

bool Array::parse(const String& text)
{
    Reader reader(text.data(), text.data() + text.size());
    return reader.read_array(*this);
}

bool Array::parse(std::istream& input)
{
    return ParseStream(input, *this, &Reader::read_array);
}

bool Object::parse(const String& text)
{
    Reader reader(text.data(), text.data() + text.size());
    return reader.read_object(*this);
}

bool Object::parse(std::istream& input)
{
    return ParseStream(input, *this, &Reader::read_object);
}

bool Object::parse(const String& text, ParseError& error)
{
    ParsePlace place;
    return parse(text, error, place);
}

bool Object::parse(const String& text, ParseError& error, ParsePlace& place)
{
    Reader reader(text.data(), text.data() + text.size());
    const bool ok = reader.read_object(*this);
    error = ok ? ParseError::None : reader.problem != ParseError::None ? reader.problem : ParseError::Syntax;
    place = ok ? ParsePlace() : reader.place();
    return ok;
}

bool Object::parse_document(const String& text)
{
    DocumentRead read;
    return ReadDocument(*this, text, read, false);
}

bool Object::parse_document(const String& text, DocumentRead& read)
{
    return ReadDocument(*this, text, read, true);
}

const char* describe(ParseError error)
{
    static_assert(kMaxDepth == 512, "the text below names the depth");
    switch (error) {
    case ParseError::None:
        return "";
    case ParseError::Syntax:
        return "not a JSON object";
    case ParseError::TooDeep:
        return "nested deeper than 512 levels";
    case ParseError::NumberOutOfRange:
        return "a number out of range";
    }
    return "";
}

String describe(ParseError error, const ParsePlace& place)
{
    String text = describe(error);
    if (error == ParseError::None || place.line <= 0) return text;
    text += " at line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
    if (*place.what) text += String(": ") + place.what;
    return text;
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------
// Every line ends with ",\n"; once a container's elements are written, the
// comma of its last one becomes a blank. Numbers carry 16 significant digits
// in the classic locale whatever the process locale is.

namespace {

constexpr std::size_t kLongestEscape = 6;  // \u00XX

// What each byte is written as inside quotes; `size` 1 is the byte itself.
struct EscapeTable {
    char text[256][kLongestEscape] = {};
    unsigned char size[256] = {};

    constexpr EscapeTable()
    {
        constexpr char hex[] = "0123456789abcdef";
        for (int byte = 0; byte < 256; ++byte) {
            char* entry = text[byte];
            char escape = 0;
            switch (byte) {
            case 0x08:
                escape = 'b';
                break;
            case 0x09:
                escape = 't';
                break;
            case 0x0A:
                escape = 'n';
                break;
            case 0x0C:
                escape = 'f';
                break;
            case 0x0D:
                escape = 'r';
                break;
            case '"':
            case '\\':
            case '/':
                escape = static_cast<char>(byte);
                break;
            default:
                break;
            }
            if (escape) {
                entry[0] = '\\';
                entry[1] = escape;
                size[byte] = 2;
            } else if (byte < 0x20) {
                entry[0] = '\\';
                entry[1] = 'u';
                entry[2] = '0';
                entry[3] = '0';
                entry[4] = hex[byte >> 4];
                entry[5] = hex[byte & 15];
                size[byte] = 6;
            } else {
                entry[0] = static_cast<char>(byte);
                size[byte] = 1;
            }
        }
    }
};

constexpr EscapeTable kEscapes;

// True when one of the eight bytes needs an escape: below 0x20, a quote, a
// backslash or a slash. Each test is exact about whether any byte matches.
constexpr bool AnyEscaped(std::uint64_t eight)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const auto zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below = (eight - 0x20 * ones) & ~eight & highs;
    return (below | zero(eight ^ ('"' * ones)) | zero(eight ^ ('\\' * ones)) | zero(eight ^ ('/' * ones))) != 0;
}

// Two decimal digits per step of the digit loop below.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// 5^0 .. 5^19.
struct Fives {
    std::uint64_t power[20];
    constexpr Fives() : power()
    {
        std::uint64_t p = 1;
        for (std::uint64_t& each : power) {
            each = p;
            p *= 5;
        }
    }
};
constexpr Fives kFives;

// A document is mostly numbers, and a general "%.16g" works through more
// digits than 16 to round them. For magnitudes 1e-4..1e16 the value's exact
// binary fraction, scaled so that 16 digits stand before the point, fits in
// 128 bits: m * 5^k * 2^(e + k) for the value m * 2^e (m below 2^53, k at
// most 19, so below 2^98). The digits and the rest below them are then exact
// integers, and rounding is the same half-even one printf does. Writes the digits as "%.16g" would
// (fixed notation there, trailing zeros dropped) and returns the end; null
// outside that range, and the caller prints the slow way.
char* SixteenDigits(double value, char* to)
{
    using Wide = unsigned __int128;
    constexpr std::uint64_t kLow = 1000000000000000ull;  // 10^15: the 16 digits stand between
    constexpr std::uint64_t kHigh = 10 * kLow;           // these two
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e16)) return nullptr;
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);  // a normal number here
    const std::uint64_t mantissa = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    const int binary = biased - 1075;  // magnitude = mantissa * 2^binary
    // The decimal exponent of the first digit: magnitude lies in
    // [2^(binary + 52), 2^(binary + 53)), so it is one of two; 78913 / 2^18
    // is log10(2) to within what these exponents need.
    int exponent = ((binary + 52) * 78913) >> 18;
    if (exponent < -4) exponent = -4;
    std::uint64_t digits = 0;
    bool up = false;
    for (;;) {
        const int k = 15 - exponent;  // 0..19
        const Wide scaled = static_cast<Wide>(mantissa) * kFives.power[k];
        const int shift = binary + k;
        Wide whole;
        Wide rest = 0;
        Wide half = 0;
        if (shift >= 0) {
            whole = scaled << shift;
        } else {
            whole = scaled >> -shift;
            rest = scaled & ((static_cast<Wide>(1) << -shift) - 1);
            half = static_cast<Wide>(1) << (-shift - 1);
        }
        if (whole >= kHigh) {
            if (exponent == 15) return nullptr;
            ++exponent;
            continue;
        }
        if (whole < kLow) return nullptr;  // the estimate is never two too high
        digits = static_cast<std::uint64_t>(whole);
        up = shift < 0 && (rest > half || (rest == half && (digits & 1)));
        break;
    }
    if (up && ++digits == kHigh) {
        digits = kLow;
        if (++exponent > 15) return nullptr;  // "%.16g" switches to an exponent there
    }
    // Two halves of eight digits, each worked in 32 bits.
    char text[32] = {};
    std::uint32_t halves[2] = {static_cast<std::uint32_t>(digits / 100000000),
                               static_cast<std::uint32_t>(digits % 100000000)};
    for (int i = 6; i >= 0; i -= 2) {
        std::memcpy(text + i, kDigitPairs + 2 * (halves[0] % 100), 2);
        std::memcpy(text + 8 + i, kDigitPairs + 2 * (halves[1] % 100), 2);
        halves[0] /= 100;
        halves[1] /= 100;
    }
    int count = 16;
    while (text[count - 1] == '0') --count;

    // The caller gives room for 64 bytes, so the digits go in one fixed-size
    // copy of all sixteen and the end is set after them.
    char* out = to;
    if (std::signbit(value)) *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = exponent + 1; i < 0; ++i) *out++ = '0';
        std::memcpy(out, text, 16);
        return out + count;
    }
    const int whole = exponent + 1;
    if (count <= whole) {
        std::memcpy(out, text, 16);  // the zeros it dropped stand before the point
        return out + whole;
    }
    std::memcpy(out, text, 16);
    out[whole] = '.';
    std::memcpy(out + whole + 1, text + whole, 16);  // reads into the spare half of `text`
    return out + 1 + count;
}

// The text being written, appended to the output string by finish. Appends
// go straight into a buffer that grows in large steps, instead of one checked
// string append per token; the buffer is not cleared as it grows (a string
// would fill each step with zeros first). The append may run out of memory,
// so it is no destructor's work.
class Sink {
public:
    explicit Sink(String& out) : out_(out) {}
    ~Sink() { std::free(buffer_); }
    void finish() { out_.append(buffer_, used_); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    std::size_t size() const { return used_; }
    char& at(std::size_t i) { return buffer_[i]; }

    // Room for n more bytes; returns where they go. `commit` takes them.
    char* room(std::size_t n)
    {
        if (!buffer_ || capacity_ - used_ < n) grow(n);  // never null, even for nothing
        return buffer_ + used_;
    }
    void commit(char* stop) { used_ = static_cast<std::size_t>(stop - buffer_); }

    void put(const char* text, std::size_t n)
    {
        char* to = room(n);
        std::memcpy(to, text, n);
        used_ += n;
    }
    template <std::size_t N>
    void put(const char (&text)[N])
    {
        put(text, N - 1);
    }
    void tabs(int depth)
    {
        static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        const std::size_t n = static_cast<std::size_t>(depth);
        char* to = room(n + 16);
        // Sixteen in one fixed-size copy, which compiles to a store, not a call.
        if (n <= 16) std::memcpy(to, kTabs, 16);
        else std::memset(to, '\t', n);
        used_ += n;
    }

    void escaped(const String& text)
    {
        const char* from = text.data();
        const std::size_t n = text.size();
        char* to = room(n * kLongestEscape);
        std::size_t i = 0;
        // Eight plain bytes at a time, which is nearly every key and name.
        for (; i + 8 <= n; i += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, from + i, 8);
            if (AnyEscaped(eight)) break;
            std::memcpy(to, &eight, 8);
            to += 8;
        }
        for (; i < n; ++i) {
            const unsigned char byte = static_cast<unsigned char>(from[i]);
            const std::size_t size = kEscapes.size[byte];
            std::memcpy(to, kEscapes.text[byte], kLongestEscape);  // the room was taken for the longest
            to += size;
        }
        commit(to);
    }

    void number(Number value)
    {
        if (!std::isfinite(value)) {
            // nan and inf have no spelling the reader takes; one of them would
            // make the whole document unreadable.
            put("null");
            return;
        }
        char* to = room(64);
        char* stop;
        if (value == std::trunc(value) && std::fabs(value) < 1e16 && !(value == 0 && std::signbit(value))) {
            // Whole numbers below 1e16 print all their digits and no exponent.
            stop = std::to_chars(to, to + 64, static_cast<std::int64_t>(value)).ptr;
        } else if (char* written = SixteenDigits(value, to)) {
            stop = written;
        } else {
            stop = std::to_chars(to, to + 64, value, std::chars_format::general, 16).ptr;
            if (std::fabs(value) > 1.79769313486231e308) {
                // Near the largest double, 16 digits can round past it and
                // would read back as an overflow; 17 digits always read back.
                const String text(to, stop);
                if (std::isinf(strtod_l(text.c_str(), nullptr, ClassicLocale())))
                    stop = std::to_chars(to, to + 64, value, std::chars_format::general, 17).ptr;
            }
        }
        commit(stop);
    }

private:
    void grow(std::size_t n)
    {
        const std::size_t capacity = std::max(capacity_ * 2, used_ + n + 4096);
        char* grown = static_cast<char*>(std::realloc(buffer_, capacity));
        if (!grown) throw std::bad_alloc();  // as the string it stands in for would
        buffer_ = grown;
        capacity_ = capacity;
    }

    String& out_;
    char* buffer_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

void SettleLastComma(Sink& out, std::size_t start)
{
    if (out.size() - start > 2 && out.at(out.size() - 2) == ',') out.at(out.size() - 2) = ' ';
}

void WriteValue(Sink& out, int depth, const String* name, const Value& value);

void WriteHead(Sink& out, int depth, const String* name)
{
    out.tabs(depth);
    if (name) {
        out.put("\"");
        out.escaped(*name);
        out.put("\": ");
    }
}

void WriteArray(Sink& out, int depth, const String* name, const Array& array)
{
    const std::size_t start = out.size();
    WriteHead(out, depth, name);
    out.put("[\n");
    for (const Value& element : array.values()) WriteValue(out, depth + 1, nullptr, element);
    SettleLastComma(out, start);
    out.tabs(depth);
    out.put("],\n");
}

void WriteObject(Sink& out, int depth, const String* name, const Object& object)
{
    const std::size_t start = out.size();
    WriteHead(out, depth, name);
    out.put("{\n");
    // Every member is written with its key, the empty one too: without it the
    // text would not read back.
    for (const auto& member : object.members()) WriteValue(out, depth + 1, &member.first, member.second);
    SettleLastComma(out, start);
    out.tabs(depth);
    out.put("},\n");
}

void WriteValue(Sink& out, int depth, const String* name, const Value& value)
{
    switch (value.type()) {
    case Type::Array:
        WriteArray(out, depth, name, value.get<Array>());
        return;
    case Type::Object:
        WriteObject(out, depth, name, value.get<Object>());
        return;
    default:
        break;
    }
    WriteHead(out, depth, name);
    switch (value.type()) {
    case Type::Number:
        out.number(value.get<Number>());
        break;
    case Type::String:
        out.put("\"");
        out.escaped(value.get<String>());
        out.put("\"");
        break;
    case Type::Boolean:
        if (value.get<Boolean>()) out.put("true");
        else out.put("false");
        break;
    default:
        out.put("null");
        break;
    }
    out.put(",\n");
}

}  // namespace

String escape_json(const String& text)
{
    String out;
    out.reserve(text.size() * 2 + 2);
    {
        Sink sink(out);
        sink.escaped(text);
        sink.finish();
    }
    return out;
}

String write_value(int depth, const String& name, const Value& value)
{
    String out;
    {
        Sink sink(out);
        WriteValue(sink, depth, name.empty() ? nullptr : &name, value);
        sink.finish();
    }
    return out;
}

String Object::json() const
{
    String out;
    {
        Sink sink(out);
        WriteObject(sink, 0, nullptr, *this);
        SettleLastComma(sink, 0);
        sink.finish();
    }
    return out;
}

// ---------------------------------------------------------------------------
// Narrowing helpers
// ---------------------------------------------------------------------------

std::int32_t ToInt(double number)
{
    if (std::isnan(number)) return 0;
    if (number <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (number >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(number);
}

float ToFloat(double number)
{
    if (std::isnan(number)) return 0.0f;
    if (number <= -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    if (number >= static_cast<double>(FLT_MAX)) return FLT_MAX;
    return static_cast<float>(number);
}

}  // namespace jsonxx
