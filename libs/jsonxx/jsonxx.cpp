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
#include <new>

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

// The key is taken by value: it may be a string inside the member it replaces.
void Object::store(String key, Value&& value)
{
    members_.insert_or_assign(std::move(key), std::move(value));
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
    // inside a member that a store replaces.
    container copy(other.members_);
    for (auto& member : copy) store(member.first, std::move(member.second));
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
    Reader(const char* begin, const char* stop) : p(begin), end(stop) {}

    const char* p;
    const char* end;
    int depth = 0;
    // The first problem that is not plain syntax; a failed read with none is
    // a syntax error.
    ParseError problem = ParseError::None;

    void note(ParseError found)
    {
        if (problem == ParseError::None) problem = found;
    }
    // Elements of the arrays being read, so each array is allocated once at
    // its final size.
    std::vector<Value> elements;

    void skip_space()
    {
        while (p < end && IsSpace(*p)) ++p;
    }

    bool at_comment() const { return p + 1 < end && p[0] == '/' && p[1] == '/'; }

    void skip_comment()
    {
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
        long code = 0;
        const bool read = ReadHex4(p, code);
        p += 4;
        if (!read) return true;
        if (code >= 0xD800 && code <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            long low = 0;
            if (ReadHex4(p + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                p += 6;
            }
        }
        AppendUtf8(out, code);
        return true;
    }

    bool read_string(String& out)
    {
        const char quote = open_quote();
        if (!quote) return false;
        out.clear();
        return read_string_body(quote, out);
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
            if (outOfRange) note(ParseError::NumberOutOfRange);
            p = start;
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
            String* text = new String;
            if (!read_string_body(quote, *text)) {
                delete text;
                return false;  // only the end of input stops a string, and nothing else reads there
            }
            value.type_ = Type::String;
            value.payload_.string = text;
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
        if (peek('[')) {
            Array* array = new Array;
            if (read_array(*array)) {
                value.type_ = Type::Array;
                value.payload_.array = array;
                return true;
            }
            delete array;
            // What the array reader left may still start an object.
        }
        Object* object = new Object;
        if (read_object(*object)) {
            value.type_ = Type::Object;
            value.payload_.object = object;
            return true;
        }
        delete object;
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
            if (!read_value(value)) break;
            elements.push_back(std::move(value));
            if (!read_token(',')) break;
        }
        const auto first = elements.begin() + static_cast<std::ptrdiff_t>(mark);
        array.values_.assign(std::make_move_iterator(first), std::make_move_iterator(elements.end()));
        elements.erase(first, elements.end());
        --depth;
        return read_token(']');
    }

    bool read_object(Object& object)
    {
        object.clear();
        if (depth >= kMaxDepth) {
            skip_space();
            if (peek('{')) note(ParseError::TooDeep);
            return false;
        }
        if (!read_token('{')) return false;
        if (read_token('}')) return true;
        ++depth;
        for (;;) {
            String key;
            if (!read_string(key)) {
                if (peek('}')) break;  // a trailing comma
                --depth;
                return false;
            }
            if (!read_token(':')) {
                --depth;
                return false;
            }
            // The member's node is made before its value is read, so a walk
            // over the document meets them side by side in memory. Written
            // documents list their keys in order, so the end is the likely place.
            const std::size_t before = object.members_.size();
            auto it = object.members_.emplace_hint(object.members_.end(), std::move(key), Value());
            if (object.members_.size() != before) {
                if (!read_value(it->second)) {
                    object.members_.erase(it);  // the key goes with its value
                    break;
                }
            } else {
                Value value;  // the key was there: the last one wins, if it reads
                if (!read_value(value)) break;
                it->second = std::move(value);
            }
            if (!read_token(',')) break;
        }
        --depth;
        return read_token('}');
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
    Reader reader(text.data(), text.data() + text.size());
    const bool ok = reader.read_object(*this);
    error = ok ? ParseError::None : reader.problem != ParseError::None ? reader.problem : ParseError::Syntax;
    return ok;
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

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------
// Every line ends with ",\n"; once a container's elements are written, the
// comma of its last one becomes a blank. Numbers carry 16 significant digits
// in the classic locale whatever the process locale is.

namespace {

struct EscapeTable {
    String entries[256];
    bool plain[256];  // the byte stands for itself

    EscapeTable()
    {
        static const char hex[] = "0123456789abcdef";
        for (int byte = 0; byte < 256; ++byte) {
            String& entry = entries[byte];
            switch (byte) {
            case 0x08:
                entry = "\\b";
                break;
            case 0x09:
                entry = "\\t";
                break;
            case 0x0A:
                entry = "\\n";
                break;
            case 0x0C:
                entry = "\\f";
                break;
            case 0x0D:
                entry = "\\r";
                break;
            case '"':
                entry = "\\\"";
                break;
            case '\\':
                entry = "\\\\";
                break;
            case '/':
                entry = "\\/";
                break;
            default:
                if (byte < 0x20) {
                    entry = "\\u00";
                    entry += hex[byte >> 4];
                    entry += hex[byte & 15];
                } else {
                    entry = String(1, static_cast<char>(byte));
                }
                break;
            }
            plain[byte] = entry.size() == 1;
        }
    }
};

const EscapeTable& Escapes()
{
    static const EscapeTable table;
    return table;
}

constexpr std::size_t kLongestEscape = 6;  // \u00XX

// Printing a given number of digits is several times slower than printing the
// shortest digits that read back, and a document is mostly numbers. The two
// agree when the shortest form has at most 16 digits and half a unit in the
// last place of the double is below half a unit of the 16th digit: the value
// is then closer to the shortest form than to any other 16-digit decimal, so
// rounding it to 16 digits gives those same digits. Writes them as "%.16g"
// would for decimal exponents -4..14 (fixed notation) and returns the end;
// null when that cannot be shown, and the caller prints the slow way.
char* ShortestAs16Digits(double value, char* to)
{
    // Per decimal exponent -5..14 of the first digit: the largest binary
    // exponent (as frexp counts it) whose half unit in the last place,
    // 2^(binary - 54), is below half a unit of the 16th digit.
    struct Limits {
        int binary[20];
        Limits()
        {
            static const double kPowers[] = {1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
                                             1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1};
            for (int place = -5; place <= 14; ++place) {
                int b = -1000;
                while (std::ldexp(1.0, b + 1 - 54) < 0.5 * kPowers[place - 15 + 20]) ++b;
                binary[place + 5] = b;
            }
        }
    };
    static const Limits limits;
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e15)) return nullptr;
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
    const char* e = std::find(static_cast<const char*>(text), end, 'e');
    char digits[16];
    int count = 0;
    for (const char* p = text; p < e; ++p) {
        if (*p == '.') continue;
        if (count == 16) return nullptr;
        digits[count++] = *p;
    }
    int exponent = 0;
    if (e + 2 > end || std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent).ptr != end) return nullptr;
    if (exponent < -4 || exponent > 14) return nullptr;
    // A bare power of ten may stand for a value just below it, whose digits
    // are a tenth as wide.
    const int place = count == 1 && digits[0] == '1' ? exponent - 1 : exponent;
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binary = static_cast<int>((bits >> 52) & 0x7ff) - 1022;  // a normal number: frexp's exponent
    if (binary > limits.binary[place + 5]) return nullptr;

    char* out = to;
    if (std::signbit(value)) *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = exponent + 1; i < 0; ++i) *out++ = '0';
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        return out + count;
    }
    const int whole = exponent + 1;
    for (int i = 0; i < whole; ++i) *out++ = i < count ? digits[i] : '0';
    if (count > whole) {
        *out++ = '.';
        std::memcpy(out, digits + whole, static_cast<std::size_t>(count - whole));
        out += count - whole;
    }
    return out;
}

// The text being written, appended to the output string when done. Appends
// go straight into a buffer that grows in large steps, instead of one checked
// string append per token; the buffer is not cleared as it grows (a string
// would fill each step with zeros first).
class Sink {
public:
    explicit Sink(String& out) : out_(out) {}
    ~Sink()
    {
        out_.append(buffer_, used_);
        std::free(buffer_);
    }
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
        const std::size_t n = static_cast<std::size_t>(depth);
        std::memset(room(n), '\t', n);
        used_ += n;
    }

    void escaped(const String& text)
    {
        const EscapeTable& table = Escapes();
        char* to = room(text.size() * kLongestEscape);
        for (unsigned char byte : text) {
            if (table.plain[byte]) {
                *to++ = static_cast<char>(byte);
            } else {
                const String& entry = table.entries[byte];
                std::memcpy(to, entry.data(), entry.size());
                to += entry.size();
            }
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
        } else if (char* shortest = ShortestAs16Digits(value, to)) {
            stop = shortest;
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
    }
    return out;
}

String write_value(int depth, const String& name, const Value& value)
{
    String out;
    {
        Sink sink(out);
        WriteValue(sink, depth, name.empty() ? nullptr : &name, value);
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
