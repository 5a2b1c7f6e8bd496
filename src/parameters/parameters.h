// Named parameters: what an artist tunes or animates. A set owns its records
// by name, saves them in the project document and drives them once per frame
// from host inputs, keyframe tracks or the mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/data.h"
#include "jsonxx.h"
#include "parameters/animation.h"
#include "parameters/keyframer.h"

struct Input;
class Inputs;
class Parameters;

// The editor's state shared by all sets forgets a set that is cleared or
// goes: its popup record and its schema subject.
void ParametersEditorForget(const Parameters* set);

// Shared by everyone who asked for a value that does not exist; never reset.
extern float gParameterDummy[4];

constexpr int kParameterTypeCount = 7;
extern const char* const ParameterTypeNames[kParameterTypeCount];

// One parameter: up to four floats of one kind. Its address, and so its value
// array, never changes while its set lives. What the frame loop reads of the
// record (below) is one cache line, and the record's track lives in the next
// one: the two come from memory as one pair.
class alignas(128) Parameter {
public:
    enum Type : int32_t { FLOAT = 0, INT = 1, BOOL = 2, COLOR = 3, NORMAL = 4, COMBO = 5, SCREEN = 6 };

    Parameter() = default;
    ~Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    // size brought into 0..4: how many entries of value (and of a key) are used.
    int Components() const { return size < 0 ? 0 : size > 4 ? 4 : size; }

    // Pulls each used component into its bounds; a bounds list shorter than
    // the size leaves the components it lacks alone.
    void Clamp();

    // Reads the record object; name is only for the log. Sizes outside 1..4
    // and unknown type codes are brought into range with an error line.
    void Load(const jsonxx::Object& o, const std::string& name = std::string());
    void Save(jsonxx::Object& o) const;
    // Whether a saved record's "values" are the frame's rather than the
    // user's: a record bound to an input takes the host's values, a keyed
    // one its track's at the playing position, so two saves of the same work
    // differ there.
    static bool SavedValuesFollowTheFrame(const jsonxx::Object& record);

    // Binds to the engine's input of that name; an empty name unbinds. False
    // (and unbound) when there is no such input.
    bool Bind(const std::string& name);
    void Unbind();
    bool IsBound() const { return !inputName.empty(); }
    // The bound input, looked up again by name whenever inputs were removed;
    // a name that is gone unbinds. Null when unbound.
    const Input* BoundInput(Inputs* inputs);

    // A key at the current time: removed when there is one, else added.
    // The track goes when it is left without keys.
    void ToggleKey();
    // The time `rows` rows after the key at `time` (snapped to its row), or -1:
    // no such key, no tempo, or a key is already there.
    int StepKeyTime(int time, int rows) const;
    // Moves the key at oldTime strictly between its neighbours (the first key
    // after 0, the last before the end); false when none qualifies.
    bool MoveKey(int oldTime, int newTime);

    // The value widget, labelled "##name": it edits the key at exactly `time`
    // when the track has one, else the live value. With `shown`, it shows
    // those values instead, greyed, and edits nothing.
    void GUI(const char* name, int time, const float* shown = nullptr);

    // What the frame loop reads comes first.
    float value[4] = {0, 0, 0, 0};
    int32_t type = FLOAT;
    int32_t size = 0;
    std::unique_ptr<Animation, AnimationDelete> animation;
    std::string inputName;  // the persisted form of the binding

private:
    // Where MakeTrack puts the record's own track.
    alignas(64) unsigned char trackSpace[sizeof(Animation)];

public:
    bool clamp = false;
    // Bounds keep their own length: a document may hold fewer (or more)
    // entries than the size, and they are saved back as they came.
    std::optional<std::vector<float>> min;
    std::optional<std::vector<float>> max;
    std::vector<std::string> items;  // combo names; declared, never saved
    // What the typed adder declared, for a reset; a record that only a
    // document made has none.
    bool declared = false;
    float defaults[4] = {0, 0, 0, 0};

private:
    friend class Parameters;
    // Back to a fresh record: no track, bounds, items or binding; values 0.
    void Reset();
    // A new empty track for the record, in the record; the old one goes.
    void MakeTrack();

    // The binding is the name; the entry is cached for the frame loop and
    // trusted only while the inputs it came from had no removal since.
    Input* input = nullptr;
    const Inputs* inputOwner = nullptr;
    uint64_t inputGeneration = 0;
};

using ParameterMap = std::map<std::string, Parameter*, std::less<>>;

// Visits the records a filter lets through (Parameters::Walk).
class ParameterWalk {
public:
    virtual ~ParameterWalk() = default;
    // The record's entry in the set's map, and its index in `order`.
    virtual void Visit(ParameterMap::iterator record, size_t index, ParameterMap& records) = 0;
};

class Parameters : public Data {
public:
    explicit Parameters(const std::string& name, bool autoResize = false);
    ~Parameters() override;

    // Every set answers the same, cameras and layers included.
    std::string GetName() const override { return "Parameters"; }
    void Load(const jsonxx::Object& o) override;
    void Save(jsonxx::Object& o) override;
    // Empties the set, its filter and its keyframe view. Records are kept
    // aside, not freed: a pointer handed out earlier stays readable, and a
    // later load of the same name brings the same record back, so the
    // pointer sees the new values.
    void Clear() override;
    // The set's window: the filter, the schema button, the table and the
    // schema window.
    void GUI() override;

    virtual void Update() {}
    virtual void GUIOptions() {}
    virtual void CopyValues(const Parameters* /*other*/) {}
    virtual void LockKeys(int /*time*/) {}
    virtual void ReleaseKeys() {}
    // The value the set draws with in place of the record's own into value,
    // while something else decides it (a BlendFixed preset's factors): the
    // parameter window shows it, not to be edited, and the record keeps
    // what it holds. False when the record's own value is drawn.
    virtual bool DrawnInstead(const Parameter& /*record*/, float* /*value*/) const { return false; }

    // Typed adders: the new record's value array (valid while the set lives),
    // or gParameterDummy for an empty name. A record already stored under the
    // name is replaced in `records` but kept, with its place in `order`.
    float* AddBool(const std::string& name);
    float* AddFloat(const std::string& name, float v);
    float* AddFloat2(const std::string& name, float x, float y);
    float* AddFloat3(const std::string& name, float x, float y, float z);
    float* AddScreen(const std::string& name, float x, float y);
    float* AddFloatRange(const std::string& name, float v, float minimum, float maximum);
    float* AddInt(const std::string& name, int v, int minimum, int maximum);
    float* AddColor3(const std::string& name, float r, float g, float b);
    float* AddColor4(const std::string& name, float r, float g, float b, float a);
    float* AddCombo(const std::string& name, const std::string& items, float index);
    // The first block of records holds count: a set that knows how many it
    // declares (a layer) takes no more memory than they need. Before the
    // first record only.
    void ReserveRecords(size_t count);
    // What the records take in memory: their blocks, each one's name and
    // entries, combo names and bounds. RecordBytesFor is the blocks, names
    // and entries of a set that declares `declared` (ReserveRecords) and
    // holds `count`, before it is made.
    uint64_t RecordBytes() const;
    static uint64_t RecordBytesFor(size_t declared, size_t count);
    // What the adders share, for kinds without an adder (a camera's normal):
    // a record of that type and size (1..4) with `size` values; null for an
    // empty name.
    Parameter* Add(const std::string& name, int type, int size, const float* values);

    // The value array of a record; an error box and null when there is none.
    float* Find(const std::string& name);
    // As Find, but the key's values when the record's track has a key at
    // exactly `time` (valid until the key list changes).
    float* FindAt(const std::string& name, int time);
    // The host's lookup: the value array, or gParameterDummy with the name
    // noted once in `missing`.
    float* Output(const char* name);

    // Drives every record of `order` for the current time: a bound input
    // wins over a track, a track over mouse following.
    void CalcAnimations();
    // Every declared record back to its declared values; the others keep theirs.
    void ResetToDefaults();
    // `order` from `records` in name order, one cleared selection bit each;
    // the names' column is measured again.
    void RebuildOrder();
    // The selection bit of order[i]; a bit never set reads false.
    bool IsSelected(size_t i) const { return i < selected.size() && selected[i]; }
    void Select(size_t i, bool on);

    // What the schema editor does. A record named like a missing name, of a
    // type and size (1..4), with copies of the bounds; the name leaves
    // `missing` and the table is rebuilt. Null for an empty or taken name.
    Parameter* AddRecord(const std::string& name, int type, int size, const std::optional<std::vector<float>>& min,
                         const std::optional<std::vector<float>>& max);
    // Takes a record out of the table, the frame's work and the document; its
    // track goes. The record itself stays with the set, reset, so a value
    // pointer the host kept is never left dangling. False when there is none.
    bool RemoveRecord(const std::string& name);

    // The parameter table: one row per record passing the filter, the
    // keyframe view beside it, the owner's options and the input popup.
    // Collective: the name selects nothing and the key button keys every
    // record (a camera's or a layer's window).
    void GUIParameters(bool collective, int = 0);
    // Calls the walker for each record of `order` still in `records` whose
    // name begins with the filter (case-sensitive).
    void Walk(const std::string& prefix, ParameterWalk& walker);
    // Edits optional bounds of `size` entries: set, unset and the values.
    static void GUIBounds(int size, std::optional<std::vector<float>>& min, std::optional<std::vector<float>>& max,
                          bool integers);
    void GUIInputPopup();
    void GUISchema();

    std::string name;
    ParameterMap records;
    std::vector<Parameter*> order;
    std::vector<std::string> missing;
    std::vector<ParameterMap::iterator> visible;
    float nameWidth = -1;
    std::unique_ptr<KeyFramer> keyFramer;
    std::vector<bool> selected;
    std::string filter;
    // Records are declared in code (the typed adders): a document's other
    // names are unknown to the set.
    bool declares = false;
    // How the document's mistakes are placed in log lines ("graph intro,
    // layer 2 (Ripple)"); the name when empty.
    std::string where;
    // What a line about the set names: where, else the name.
    const std::string& Place() const { return where.empty() ? name : where; }

private:
    // A record for the name: the one a Clear set aside, else a new one.
    Parameter* NewRecord(const std::string& name);

    // Every record the set ever made, in blocks of growing size: records
    // made one after another lie side by side (the frame loop walks them in
    // that order), whatever the heap looked like before, and never move.
    std::vector<std::unique_ptr<Parameter[]>> blocks;
    size_t lastBlockUsed = 0;  // how many records of blocks.back() are handed out
    size_t firstBlock = 0;     // ReserveRecords' size of blocks[0]; 0: the usual
    size_t BlockSize(size_t block) const;
    std::map<std::string, Parameter*, std::less<>> retired;
};
