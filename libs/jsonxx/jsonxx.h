// jsonxx: the engine's JSON documents.
//
// Every file the engine persists goes through here: an owning value model, a
// forgiving reader (line comments, single quotes, stray commas, missing values)
// and a writer with one fixed, tab-indented layout that diffs well.
//
// Index
//   Type words and tags
//   Failed access
//   Value
//   Array
//   Object
//   Writer
//   Narrowing helpers
//   Typed access (template definitions)

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace jsonxx {

// ---------------------------------------------------------------------------
// Type words and tags
// ---------------------------------------------------------------------------

using Number = double;
using Boolean = bool;
using String = std::string;
struct Null {};
class Value;
class Array;
class Object;

enum class Type : std::int32_t {
    Number = 0,
    String = 1,
    Boolean = 2,
    Null = 3,
    Array = 4,
    Object = 5,
    Invalid = 6,  // allocated, not yet filled
};

// Documents nested deeper than this fail to read instead of exhausting the stack.
constexpr int kMaxDepth = 512;

// Why a read failed, for the line that tells the user.
enum class ParseError : std::int32_t {
    None = 0,
    Syntax,            // not a JSON object (or array)
    TooDeep,           // nested deeper than kMaxDepth
    NumberOutOfRange,  // a number beyond what a double holds
};
// "not a JSON object", "nested deeper than 512 levels", "a number out of range";
// "" for None.
const char* describe(ParseError error);

// Where a read failed: the line and column (from 1, in bytes) of the farthest
// point the reader reached, or of the number or bracket that was too much,
// and what it wanted there ("" when nothing in particular). 0 when it did
// not fail.
struct ParsePlace {
    int line = 0;
    int column = 0;
    const char* what = "";
};
// describe(error) with its place: "not a JSON object at line 12, column 5:
// expected ',' or '}'"; "" for None.
String describe(ParseError error, const ParsePlace& place);

// A key that one object of a document gives more than once; the object holds
// the last one.
struct DuplicateKey {
    // The object's place from the top: "" for the top-level object, else its
    // keys and indexes, as in "PostProcesses.map[0].layers[2]".
    String in;
    String key;
    // Where each one stands (its opening quote), in text order; `what` is "".
    std::vector<ParsePlace> places;
};

// Text of a document that its values do not hold, so that no writer gives
// it back: a comment, or an escape the reader replaced.
struct TextAside {
    // The way down from the top-level object, as DuplicateKey::in: for an
    // escape in a value, the value's own ("Sync.sync.parts[0].name"); for
    // one in a key or a comment, the object or array it stands in.
    String in;
    bool key = false;  // an escape in a key
    // The escape as written ("\uZZZZ"); "" for a comment.
    String text;
    ParsePlace place;  // where it starts; `what` is ""
};

// What reading a document file found besides its values.
struct DocumentRead {
    ParseError error = ParseError::None;
    ParsePlace place;  // where it failed
    // Every key given twice or more, in text order of their first one.
    std::vector<DuplicateKey> duplicates;
    // Every "//" comment, before, in or after the object, in text order.
    std::vector<TextAside> comments;
    // Every "\u" escape that is not four hex digits of a code point (a
    // surrogate pair counts as one), which the reader replaced: by what
    // digits it could take, by U+FFFD or by nothing. In text order.
    std::vector<TextAside> escapes;
    // How many values the object holds, at every depth: members and entries.
    std::size_t values = 0;
};

namespace detail {

template <typename T>
struct TypeWord;  // only the type words above are accepted by the typed accessors
template <>
struct TypeWord<Number> {
    static constexpr Type tag = Type::Number;
    static constexpr const char* is = "is<Number>()";
};
template <>
struct TypeWord<String> {
    static constexpr Type tag = Type::String;
    static constexpr const char* is = "is<String>()";
};
template <>
struct TypeWord<Boolean> {
    static constexpr Type tag = Type::Boolean;
    static constexpr const char* is = "is<Boolean>()";
};
template <>
struct TypeWord<Null> {
    static constexpr Type tag = Type::Null;
    static constexpr const char* is = "is<Null>()";
};
template <>
struct TypeWord<Array> {
    static constexpr Type tag = Type::Array;
    static constexpr const char* is = "is<Array>()";
};
template <>
struct TypeWord<Object> {
    static constexpr Type tag = Type::Object;
    static constexpr const char* is = "is<Object>()";
};

// ---------------------------------------------------------------------------
// Failed access
// ---------------------------------------------------------------------------
// Documents are files a user edits by hand, so a missing or mistyped member is
// an ordinary event: it is reported on stderr and the caller goes on with a
// default value.

// Writes "[JSONXX] expression '<expression>' failed at <file>:<line> -> " and the
// subject (the key or index, when there is one) as one line to stderr.
void ReportFailure(const char* expression, const char* file, int line, const String& subject);
String IndexSubject(std::size_t index);
String KeySubject(const String& key);
// For `Object::operator<<` when a key is due and something else arrives.
inline void ReportKeyExpected()
{
    ReportFailure("is<String>()", __FILE__, __LINE__, "a key was expected");
}

// The value handed out after a failed access. It is reset on every failure, so
// whatever a caller wrote into an earlier one never shows up in a later read.
template <typename T>
T& FreshDefault()
{
    static T value;
    value = T();
    return value;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Value
// ---------------------------------------------------------------------------
// A tag and a payload; strings, arrays and objects are owned through a
// pointer. Copies are deep; a moved-from value, array or object is left
// empty, so a document is built by moving each part into place once.

class Value {
public:
    Value() noexcept : type_(Type::Invalid) { payload_.number = 0; }
    // Any arithmetic type but bool is a Number, so `obj << "k" << 3` works.
    template <typename N, std::enable_if_t<std::is_arithmetic<N>::value && !std::is_same<N, bool>::value, int> = 0>
    Value(N number) noexcept : type_(Type::Number)
    {
        payload_.number = static_cast<Number>(number);
    }
    // Only a real bool is a Boolean: a stray pointer must not turn into `true`.
    template <typename B, std::enable_if_t<std::is_same<B, bool>::value, int> = 0>
    Value(B boolean) noexcept : type_(Type::Boolean)
    {
        payload_.number = 0;
        payload_.boolean = boolean;
    }
    Value(Null) noexcept : type_(Type::Null) { payload_.number = 0; }
    Value(const String& text);
    Value(String&& text);
    Value(const char* text);
    Value(const Array& array);
    Value(Array&& array);
    Value(const Object& object);
    Value(Object&& object);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    void set(Number number);
    void set(Boolean boolean);
    void set(Null);
    void set(const String& text);
    void set(String&& text);
    void set(const char* text);
    void set(const Array& array);
    void set(Array&& array);
    void set(const Object& object);
    void set(Object&& object);

    // Frees the payload; the value is Invalid afterwards.
    void clear();

    Type type() const { return type_; }
    template <typename T>
    bool is() const
    {
        return type_ == detail::TypeWord<T>::tag;
    }
    // A value of another type reports the failure and yields a fresh default.
    template <typename T>
    T& get();
    template <typename T>
    const T& get() const;

    void swap(Value& other) noexcept;

    // A mark a reader of a document may set on a value it took, so that a
    // walk afterwards finds what nothing took. A copy or a set value is not
    // marked.
    void take() const { taken_ = true; }
    bool taken() const { return taken_; }

private:
    friend struct Reader;
    template <typename T>
    T& payload() const;

    union Payload {
        Number number;
        Boolean boolean;
        String* string;
        Array* array;
        Object* object;
    };
    Type type_;
    mutable bool taken_ = false;
    Payload payload_;
};

// ---------------------------------------------------------------------------
// Array
// ---------------------------------------------------------------------------

class Array {
public:
    // The elements themselves, side by side: a walk over an array reads
    // them in order instead of following a pointer each.
    using container = std::vector<Value>;

    Array() = default;
    Array(const Array& other);
    Array(Array&& other) noexcept;
    Array& operator=(const Array& other);
    Array& operator=(Array&& other) noexcept;
    ~Array();

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const container& values() const { return values_; }

    template <typename T>
    bool has(std::size_t i) const;
    // An index past the end or an element of another type reports the
    // failure and yields a fresh default.
    template <typename T>
    T& get(std::size_t i);
    template <typename T>
    const T& get(std::size_t i) const;

    // Appends a deep copy, or takes the value over.
    Array& operator<<(const Value& value);
    Array& operator<<(Value&& value);
    // Appends deep copies of the other array's elements; an array appended to
    // itself ends up doubled.
    void append(const Array& other);
    void clear();
    // Room for n elements in all, so a list of known length is allocated once.
    void reserve(std::size_t n) { values_.reserve(n); }

    // Reads a bracketed array. On failure the elements read so far stay.
    bool parse(std::istream& input);
    bool parse(const String& text);

private:
    friend struct Reader;
    container values_;
};

// ---------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------
// Members are kept in unsigned byte order of their keys and written so.
// `operator<<` alternates keys and values: `obj << "width" << 1280`.

// An object's members side by side, in key order: one allocation per object
// instead of one per member, and a walk reads them in order. A lookup
// searches by halves. A key that sorts after all others is appended; any
// other moves the members after it up by one, so an object built out of
// order costs more than one built in order (a read sorts once instead). As
// in an array, a reference to a Number or Boolean member becomes invalid
// when a member is added; Objects, Arrays and Strings are held by pointer.
class Members {
public:
    using value_type = std::pair<String, Value>;
    using storage = std::vector<value_type>;
    using iterator = storage::iterator;
    using const_iterator = storage::const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    iterator find(const String& key)
    {
        auto it = lower_bound(key);
        return it != items_.end() && it->first == key ? it : items_.end();
    }
    const_iterator find(const String& key) const { return const_cast<Members*>(this)->find(key); }
    std::size_t count(const String& key) const { return find(key) != end() ? 1 : 0; }
    // As a map's: throws std::out_of_range for a missing key.
    const Value& at(const String& key) const;

private:
    friend class Object;
    friend struct Reader;

    iterator lower_bound(const String& key)
    {
        return std::lower_bound(items_.begin(), items_.end(), key,
                                [](const value_type& item, const String& k) { return item.first < k; });
    }
    // Stores the value under the key, replacing an earlier one.
    void assign(String&& key, Value&& value);
    // Sorts members appended out of order; of equal keys the last one stays.
    void settle();
    void clear() { items_.clear(); }

    storage items_;
};

class Object {
public:
    using container = Members;

    Object() = default;
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    const container& members() const { return members_; }

    template <typename T>
    bool has(const String& key) const;
    // A missing key or a member of another type reports the failure and
    // yields a fresh default.
    template <typename T>
    T& get(const String& key);
    template <typename T>
    const T& get(const String& key) const;

    // Stores a deep copy (or takes the value over) under the key, replacing
    // an earlier value.
    void set(const String& key, const Value& value);
    void set(const String& key, Value&& value);
    // Copies every member of the other object over this one's. The other
    // object may be a member of this one.
    void merge(const Object& other);

    Object& operator<<(const Value& value);
    Object& operator<<(Value&& value);
    Object& operator<<(const char* text);
    Object& operator<<(const String& text);
    Object& operator<<(String&& text);
    Object& operator<<(const Array& array);
    Object& operator<<(Array&& array);
    Object& operator<<(const Object& object);
    Object& operator<<(Object&& object);

    // Deletes every member; a pending key stays.
    void clear();

    // Reads a braced object; text after the closing brace is not read. On
    // failure the members read so far stay, so the caller must not take the
    // object for a complete document.
    bool parse(const String& text);
    bool parse(std::istream& input);
    // The same, telling why a read failed (None when it did not).
    bool parse(const String& text, ParseError& error);
    // The same, telling also where.
    bool parse(const String& text, ParseError& error, ParsePlace& place);
    // Reads a whole document file: as parse, but a UTF-8 byte-order mark at
    // the very start is skipped, and anything after the closing brace but
    // white space and comments fails the read at its place (a stray brace
    // would otherwise end the document early and drop all that follows).
    // Keys given twice anywhere in it are listed in read.duplicates, its
    // comments and replaced escapes in read.comments and read.escapes.
    bool parse_document(const String& text);
    bool parse_document(const String& text, DocumentRead& read);

    // The whole object in the document layout.
    String json() const;

private:
    friend struct Reader;
    void store(String key, Value&& value);
    // A key when none is pending: a string becomes the key, anything else is reported.
    Object& setKey(const Value& value);
    // The value under the pending key (the empty one when none is pending).
    Object& place(Value&& value);

    container members_;
    String pendingKey_;
    bool hasPendingKey_ = false;
};

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

// The text of one value at the given indent, with `"name": ` in front when the
// name is not empty; ends with ",\n" (the caller settles the last comma).
String write_value(int depth, const String& name, const Value& value);
// The text of a string's contents inside its quotes.
String escape_json(const String& text);

// ---------------------------------------------------------------------------
// Narrowing helpers
// ---------------------------------------------------------------------------
// Documents can hold any double; a plain cast of an out-of-range one to int or
// float is undefined. These clamp instead, and NaN gives 0.

// Truncates toward zero, clamped to [INT32_MIN, INT32_MAX].
std::int32_t ToInt(double number);
// Rounds to the nearest float, clamped to [-FLT_MAX, FLT_MAX].
float ToFloat(double number);

// ---------------------------------------------------------------------------
// Typed access (template definitions)
// ---------------------------------------------------------------------------

template <typename T>
T& Value::payload() const
{
    if constexpr (std::is_same<T, Number>::value) {
        return const_cast<Number&>(payload_.number);
    } else if constexpr (std::is_same<T, Boolean>::value) {
        return const_cast<Boolean&>(payload_.boolean);
    } else if constexpr (std::is_same<T, String>::value) {
        return *payload_.string;
    } else if constexpr (std::is_same<T, Array>::value) {
        return *payload_.array;
    } else if constexpr (std::is_same<T, Object>::value) {
        return *payload_.object;
    } else {
        static_assert(std::is_same<T, Null>::value, "not a jsonxx type word");
        return detail::FreshDefault<Null>();
    }
}

template <typename T>
T& Value::get()
{
    if (!is<T>()) {
        detail::ReportFailure(detail::TypeWord<T>::is, __FILE__, __LINE__, String());
        return detail::FreshDefault<T>();
    }
    return payload<T>();
}

template <typename T>
const T& Value::get() const
{
    if (!is<T>()) {
        detail::ReportFailure(detail::TypeWord<T>::is, __FILE__, __LINE__, String());
        return detail::FreshDefault<T>();
    }
    return payload<T>();
}

template <typename T>
bool Array::has(std::size_t i) const
{
    return i < values_.size() && values_[i].is<T>();
}

template <typename T>
T& Array::get(std::size_t i)
{
    if (!(i < size())) {
        detail::ReportFailure("i < size()", __FILE__, __LINE__, detail::IndexSubject(i));
        return detail::FreshDefault<T>();
    }
    if (!values_[i].is<T>()) {
        detail::ReportFailure(detail::TypeWord<T>::is, __FILE__, __LINE__, detail::IndexSubject(i));
        return detail::FreshDefault<T>();
    }
    return values_[i].get<T>();
}

template <typename T>
const T& Array::get(std::size_t i) const
{
    return const_cast<Array*>(this)->get<T>(i);
}

template <typename T>
bool Object::has(const String& key) const
{
    auto it = members_.find(key);
    return it != members_.end() && it->second.is<T>();
}

template <typename T>
T& Object::get(const String& key)
{
    auto it = members_.find(key);
    if (it == members_.end() || !it->second.is<T>()) {
        detail::ReportFailure("has<T>(key)", __FILE__, __LINE__, detail::KeySubject(key));
        return detail::FreshDefault<T>();
    }
    return it->second.get<T>();
}

template <typename T>
const T& Object::get(const String& key) const
{
    return const_cast<Object*>(this)->get<T>(key);
}

}  // namespace jsonxx
