// The base of every persisted part, and the state of every editor window.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "jsonxx.h"

// Where a member of the document sits, as its lines name it: "render target
// 2", "parameter glow", "parameter glow, key 3". It points at its pieces and
// writes them out only for a line, so a load that drops nothing builds no
// text; it must not outlive them.
class DataPlace {
public:
    DataPlace(const char* text) : prefix(text) {}
    DataPlace(const std::string& text) : text(&text) {}
    // "<prefix><text>": "parameter " and the record's name.
    DataPlace(const char* prefix, const std::string& text) : prefix(prefix), text(&text) {}
    // "<owner>, <what> <index>", or "<what> <index>" without an owner.
    DataPlace(const DataPlace* owner, const char* what, size_t index) : owner(owner), what(what), index(index) {}
    std::string Text() const;

private:
    const DataPlace* owner = nullptr;
    const char* prefix = nullptr;
    const std::string* text = nullptr;
    const char* what = nullptr;
    size_t index = 0;
};

// One editor window: where it was, whether it is open. Stored under
// "gui" + suffix as {"open": 0|1, "data": [x, y, width, height]}.
class GUIWindow {
public:
    explicit GUIWindow(bool autoResize);
    ~GUIWindow();
    // The list of live windows holds addresses: a window never moves.
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // A state of another type than the document's own, or an "open" or a
    // place that is not one, is left as the window has it, with a line
    // naming place; without a place it is left so quietly (a part's own
    // window, which the part reads again).
    void Load(const jsonxx::Object& owner, const std::string& suffix, const DataPlace* place = nullptr);
    void Save(jsonxx::Object& owner, const std::string& suffix) const;

    // Wraps the GUI's Begin: first-use placement from the stored rect (or a
    // quarter into the display), one-shot recentring. Always pair with End.
    bool Begin(const char* name, int flags);
    // Records the window's place and closes it on Escape when focused.
    void End();
    // The one way a window is drawn: nothing while closed, else Begin, the
    // body while the window shows (not collapsed), and End in every case.
    template <class Body>
    void Draw(const std::string& name, int flags, Body&& body)
    {
        if (!open) return;
        if (Begin(name.c_str(), flags)) body();
        End();
    }

    std::string title;
    bool open = false;
    std::optional<std::array<float, 4>> rect;  // x, y, width, height
    bool autoResize;
    bool recenter = false;

private:
    friend class GUIWindowList;
    GUIWindow* previous = nullptr;  // neighbours in GUIWindows()
    GUIWindow* next = nullptr;
};

// A delete that asks first, as a file manager does. Ask, from a window's
// delete button, opens a modal with the question, the details under it and
// "Delete" and "Cancel"; Confirmed, called once per frame by that window
// (outside its columns), draws it and is true on the frame "Delete" is
// pressed: the caller then deletes `subject`. "Cancel", the close button and
// Escape close it and delete nothing. Any other edit that loses work at one
// click (a graph's Clear, say) asks the same way under its own verb: the
// modal is then titled "<action>?" and its red button is "<action>".
class GUIConfirmation {
public:
    void Ask(const std::string& what, const std::string& ask, const std::string& more = "",
             const std::string& verb = "Delete");
    bool Confirmed();

    std::string subject;
    std::string question;
    std::string details;
    std::string action = "Delete";

private:
    std::string title = "Delete?";
    bool requested = false;
};

// Every live window in the order they were made, for the Window menu. A
// window joins when it is made and leaves when it goes, in constant time
// either way (a project holds a window per animated parameter).
class GUIWindowList {
public:
    class iterator {
    public:
        explicit iterator(GUIWindow* at) : at(at) {}
        GUIWindow* operator*() const { return at; }
        iterator& operator++()
        {
            at = at->next;
            return *this;
        }
        bool operator!=(const iterator& o) const { return at != o.at; }

    private:
        GUIWindow* at;
    };
    iterator begin() const { return iterator(first); }
    iterator end() const { return iterator(nullptr); }
    size_t size() const { return count; }

private:
    friend class GUIWindow;
    void Add(GUIWindow* window);
    void Remove(GUIWindow* window);

    GUIWindow* first = nullptr;
    GUIWindow* last = nullptr;
    size_t count = 0;
};

GUIWindowList& GUIWindows();

// A part of the project stored in the document under GetName().
class Data {
public:
    explicit Data(bool autoResize) : window(autoResize) {}
    virtual ~Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    virtual std::string GetName() const = 0;
    virtual void Load(const jsonxx::Object& object) = 0;
    virtual void Save(jsonxx::Object& object) = 0;
    virtual void Clear() = 0;
    virtual void GUI() = 0;
    virtual void Render() {}

    // The part's own window, titled with the part's name.
    template <class Body>
    void DrawWindow(int flags, Body&& body)
    {
        window.Draw(GetName(), flags, body);
    }

    GUIWindow window;
};

// A load that drops or replaces anything the document holds (a member of the
// wrong type, a key given twice, an entry skipped) says so in one error line
// naming its place and what was taken instead, through LOG_LOAD_DROPPED. The
// engine counts those lines: a document whose load dropped anything is kept
// whole before the first save writes over it.
void DataNoteLoadDropped();
// The lines LOG_LOAD_DROPPED has written since the process started.
unsigned DataLoadDroppedCount();
#define LOG_LOAD_DROPPED(...) (DataNoteLoadDropped(), LOG_ERROR(__VA_ARGS__))

// While one lives, a load marks each member of the document it takes
// (DataTake: DataMember and the helpers below take what they read) and notes
// each member one of its lines names (DataNoteNamed: the helpers below note
// theirs, a part's own checks theirs). DataReportUnread then names what
// nothing took, and leaves what a line named to that line. The document must
// outlive the scope; scopes nest.
class DataNamedScope {
public:
    DataNamedScope();
    ~DataNamedScope();
    DataNamedScope(const DataNamedScope&) = delete;
    DataNamedScope& operator=(const DataNamedScope&) = delete;

    // Each member noted (a value, or the object or array it holds).
    std::unordered_set<const void*> named;
    // How many members and entries were taken.
    size_t taken = 0;

private:
    DataNamedScope* previous;
};
void DataNoteNamed(const jsonxx::Value& member);
void DataNoteNamed(const jsonxx::Object& member);
void DataNoteNamed(const jsonxx::Array& member);
// Marks a member or entry as taken by the load.
void DataTake(const jsonxx::Value& member);
// The same for the value and everything in it: what the engine keeps as read.
void DataTakeAll(const jsonxx::Value& value);

// Names, in counted lines (LOG_LOAD_DROPPED) with its way down from the top
// ("Parameters.map[2].valeus"), every member or entry of the document (which
// holds `values` of them at every depth) that the load did not take and no
// line of it named: no part reads it, and a save would leave it out. The
// first lines name one member each, one more names how many follow.
void DataReportUnread(const jsonxx::Object& read, size_t values, const DataNamedScope& named, const std::string& place);
// One counted line for the comments of a document read
// (jsonxx::Object::parse_document) and one for the escapes it replaced,
// with their places: no save writes them back.
void DataReportTextAside(const jsonxx::DocumentRead& read, const std::string& place);

// The member o[key], or null when the document leaves it out. A member found
// is taken (DataTake).
const jsonxx::Value* DataMember(const jsonxx::Object& o, const char* key);
// The string o[key], or null when it is left out or no string (the caller
// says what that means).
const std::string* DataString(const jsonxx::Object& o, const char* key);
// What a value of the document is, for a line: "a string (\"640\")", "a
// boolean (true)", "null", "an array", "an object", "a number (1e+10)".
std::string DataKind(const jsonxx::Value& value);
// The line for a member of another type than the load reads:
// "<place>: "<key>" is <kind>, not <wanted>; <taken>".
void DataMistyped(const DataPlace& place, const char* key, const jsonxx::Value& value, const char* wanted,
                  const std::string& taken);

// Reads o[key] into value. A member the document leaves out keeps the value
// and says nothing: a document written by hand may leave any member out.
// One of another type keeps the value; a number the value cannot hold (a
// fraction or one beyond the range of a whole number, one beyond a float)
// takes the nearest it can. Either is one line through LOG_LOAD_DROPPED
// naming the place, the member and what was taken. True when the member
// was a value of the type read, narrowed or not.
bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, int32_t& value);
bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, float& value);
// The number as it is, for a reader that checks a range of its own.
bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, double& value);
bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, bool& value);
bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, std::string& value);
// The array or object o[key]; null when left out, and null with a line
// ending in `taken` when of another type.
const jsonxx::Array* DataArray(const jsonxx::Object& o, const char* key, const DataPlace& place, const char* taken);
const jsonxx::Object* DataObject(const jsonxx::Object& o, const char* key, const DataPlace& place, const char* taken);
// The first count entries of list (the member key) into out as floats. An
// entry that is no number keeps what out holds there, one beyond a float
// takes the nearest; one line names them all with what they hold after.
void DataReadFloats(const jsonxx::Array& list, size_t count, const char* key, const DataPlace& place, float* out);

// Each part loads from root[GetName()] when that is an object; parts missing
// from the document keep what they hold. A part that is there as something
// else is left out with a counted line naming the document (`place`).
void DataLoadAll(const std::vector<Data*>& list, const jsonxx::Object& root,
                 const std::string& place = "project document");

// One counted line for each key that a document read gives more than once
// (jsonxx::Object::parse_document), naming the document (`place`), the way
// down to the key and where each one stands: the last one is read.
void DataReportDuplicates(const jsonxx::DocumentRead& read, const std::string& place);
// Each part saves into a new root[GetName()].
void DataSaveAll(const std::vector<Data*>& list, jsonxx::Object& root);

// Calls each(text) for every string of list (the member key), in order; the
// other entries are skipped, all named in one line
// "<place>: entries 0, 2 of "<key>" (a number (1), null) are no name; skipped".
void DataForEachString(const jsonxx::Array& list, const char* key, const DataPlace& place,
                       const std::function<void(const std::string& text)>& each);

// Calls each(index, entry) for every object of the array o[key], in order; an
// entry of another kind is skipped with the error line
// "<owner>: entry <index> of "<key>" is not an object, skipped". Nothing when
// o[key] is left out; a line when it is no array.
void DataForEachObject(const jsonxx::Object& o, const std::string& key, const std::string& owner,
                       const std::function<void(size_t index, const jsonxx::Object& entry)>& each);
