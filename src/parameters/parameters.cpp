// Parameter records and parameter sets.
//
//   Record        bounds, binding, document form
//   Keys          toggling, stepping and moving a record's keys
//   Set           adders, lookups, load, save, clear, the schema's changes
//   Frame         CalcAnimations
//   Exports       enOutput

#include "parameters/parameters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include <engine.h>

#include "engine/context.h"
#include "log/log.h"
#include "log/strings.h"
#include "parameters/inputs.h"
#include "parameters/sync.h"
#include "window/glcontext.h"

float gParameterDummy[4] = {0, 0, 0, 0};

const char* const ParameterTypeNames[kParameterTypeCount] = {"float",  "int",   "bool",  "color",
                                                             "normal", "combo", "screen"};

// ---------------------------------------------------------------------------
// Record
// ---------------------------------------------------------------------------

Parameter::~Parameter()
{
    // The track may live in the record: it goes while the record is whole.
    animation.reset();
}

void Parameter::MakeTrack()
{
    animation.reset();
    animation.reset(new (trackSpace) Animation(this));
    animation->inRecord = true;
}

void Parameter::Reset()
{
    animation.reset();
    Unbind();
    min.reset();
    max.reset();
    items.clear();
    for (float& v : value) v = 0;
    type = FLOAT;
    size = 0;
    clamp = false;
    declared = false;
    for (float& v : defaults) v = 0;
}

void Parameter::Clamp()
{
    const int n = Components();
    for (int i = 0; i < n; i++) {
        if (min && size_t(i) < min->size() && (*min)[size_t(i)] > value[i]) value[i] = (*min)[size_t(i)];
        if (max && size_t(i) < max->size() && value[i] > (*max)[size_t(i)]) value[i] = (*max)[size_t(i)];
    }
}

bool Parameter::Bind(const std::string& name)
{
    if (name.empty()) {
        Unbind();
        return true;
    }
    // The loading Engine's inputs: a document read into a fresh Engine keeps
    // its bindings.
    Inputs* inputs = EngineInputs();
    Input* found = inputs ? inputs->Bind(name) : nullptr;
    if (!found) {
        Unbind();
        return false;
    }
    inputName = name;
    input = found;
    inputOwner = inputs;
    inputGeneration = inputs->Generation();
    return true;
}

void Parameter::Unbind()
{
    inputName.clear();
    input = nullptr;
    inputOwner = nullptr;
    inputGeneration = 0;
}

const Input* Parameter::BoundInput(Inputs* inputs)
{
    if (inputName.empty() || !inputs) return nullptr;
    // Entries were removed since the cache was filled (ours may be one), or
    // ours is not there yet: the binding is the document's and stays, and the
    // record follows its input from the frame the host sends it.
    if (!input || inputOwner != inputs || inputGeneration != inputs->Generation()) {
        input = inputs->Bind(inputName);
        inputOwner = inputs;
        inputGeneration = inputs->Generation();
    }
    return input;
}

// "kept none", "kept [0, 1]": the bounds a record keeps, for a line.
static std::string BoundsKept(const std::optional<std::vector<float>>& bounds)
{
    if (!bounds) return "kept none";
    std::string list;
    for (float v : *bounds) StringAppendListed(list, StringFormat("%g", double(v)));
    return "kept [" + list + "]";
}

// Bounds of any length, as the document lists them; an entry that is no
// number reads 0, with a line, and a member that is no list keeps the
// bounds as they are, with a line.
static void ReadBounds(const jsonxx::Object& o, const char* key, const DataPlace& place,
                       std::optional<std::vector<float>>& bounds)
{
    const jsonxx::Value* member = DataMember(o, key);
    if (!member) return;
    if (!member->is<jsonxx::Array>()) {
        DataMistyped(place, key, *member, "an array of numbers", BoundsKept(bounds));
        return;
    }
    const jsonxx::Array& list = member->get<jsonxx::Array>();
    std::vector<float> read(list.size(), 0.0f);
    DataReadFloats(list, list.size(), key, place, read.data());
    bounds = std::move(read);
}

static jsonxx::Array WriteFloats(const float* values, size_t count)
{
    jsonxx::Array list;
    list.reserve(count);
    for (size_t i = 0; i < count; i++) list << jsonxx::Number(values[i]);
    return list;
}

void Parameter::Load(const jsonxx::Object& o, const std::string& name)
{
    const DataPlace place("parameter ", name);
    double code = type;
    if (DataRead(o, "type", place, code)) {
        if (code >= 0 && code < kParameterTypeCount && code == std::floor(code)) {
            type = int32_t(code);
        } else {
            DataNoteNamed(*DataMember(o, "type"));
            LOG_LOAD_DROPPED("parameter %s: type %g is unknown, kept %s", name.c_str(), code, ParameterTypeNames[type]);
        }
    }
    double count = size;
    const bool sized = DataRead(o, "size", place, count);
    if (sized) size = std::clamp<int32_t>(jsonxx::ToInt(count), 1, 4);
    // A size replaced says what the values lose.
    const bool resized = sized && double(size) != count;
    if (resized) {
        DataNoteNamed(*DataMember(o, "size"));
        LOG_LOAD_DROPPED("parameter %s: size %g is %s, used %d", name.c_str(), count,
                         count == std::floor(count) ? "outside 1..4" : "not a whole number", size);
    } else if (size < 1 || size > 4) {
        const int32_t used = size < 1 ? 1 : 4;
        LOG_ERROR("parameter %s: no \"size\" and no \"values\", used size %d", name.c_str(), used);
        size = used;
    }
    if (const jsonxx::Array* list = DataArray(o, "values", place, "its values kept")) {
        // What the record does not use would be gone with the next save.
        const size_t used = size_t(Components());
        DataReadFloats(*list, used, "values", place, value);
        if (list->size() > used) {
            // A size replaced named what they lose.
            DataNoteNamed(*list);
            if (!resized)
                LOG_LOAD_DROPPED("parameter %s: \"values\" lists %zu numbers for size %zu; the last %zu dropped",
                                 name.c_str(), list->size(), used, list->size() - used);
        }
    }
    std::string bound = inputName;
    if (DataRead(o, "input", place, bound)) {
        // An input the document's Inputs part does not hold is named, and the
        // binding kept for the save: the record acts unbound until it comes.
        if (!Bind(bound)) {
            inputName = bound;
            LOG_ERROR("parameter %s: input \"%s\" is not declared in \"Inputs\", unbound until the host sends it",
                      name.c_str(), bound.c_str());
        }
    }
    ReadBounds(o, "min", place, min);
    ReadBounds(o, "max", place, max);
    if (const jsonxx::Object* track =
            DataObject(o, "animation", place, animation ? "its keys kept" : "it stays without keys")) {
        // The document's keys replace the track's: loading twice must not
        // double them.
        if (animation) animation->ClearKeys();
        else MakeTrack();
        if (!animation->Load(*track, place))
            LOG_ERROR("parameter %s: keys are not in time order, sorted by time", name.c_str());
    }
}

void Parameter::Save(jsonxx::Object& o) const
{
    o << "type" << type;
    o << "size" << size;
    o << "values" << WriteFloats(value, size_t(Components()));
    o << "input" << inputName;
    if (min) o << "min" << WriteFloats(min->data(), min->size());
    if (max) o << "max" << WriteFloats(max->data(), max->size());
    if (animation) {
        jsonxx::Object track;
        animation->Save(track);
        o << "animation" << std::move(track);
    }
}

bool Parameter::SavedValuesFollowTheFrame(const jsonxx::Object& record)
{
    if (record.has<jsonxx::String>("input") && !record.get<jsonxx::String>("input").empty()) return true;
    if (!record.has<jsonxx::Object>("animation")) return false;
    const jsonxx::Object& track = record.get<jsonxx::Object>("animation");
    if (!track.has<jsonxx::Array>("keys")) return false;
    // Only an object makes a key (Animation::Load).
    for (const jsonxx::Value& key : track.get<jsonxx::Array>("keys").values())
        if (key.is<jsonxx::Object>()) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

void Parameter::ToggleKey()
{
    if (!animation) MakeTrack();
    const int t = AnimationCurrentTime();
    if (t != -1 && !animation->RemoveKey(t)) animation->AddKey();
    if (animation->Keys().empty()) animation.reset();
}

static bool HasKeyAt(const Animation& track, int64_t time)
{
    for (const AnimationKey& key : track.Keys())
        if (key.time == time) return true;
    return false;
}

int Parameter::StepKeyTime(int time, int rows) const
{
    const Sync* engineSync = EngineSync();
    if (!animation || time == -1 || !HasKeyAt(*animation, time) || !engineSync) return -1;
    const Sync& sync = *engineSync;
    if (!sync.GetTempo().valid) return -1;
    const int64_t row = std::clamp<int64_t>(int64_t(sync.GetRow(time)) + rows, INT_MIN, INT_MAX);
    const int newTime = sync.TimeAt(sync.OrderOf(time), int(row));
    return HasKeyAt(*animation, newTime) ? -1 : newTime;
}

bool Parameter::MoveKey(int oldTime, int newTime)
{
    if (!animation) return false;
    const Sync* sync = EngineSync();
    const AnimationKeyList& keys = animation->Keys();
    for (size_t i = 0; i < keys.size(); i++) {
        if (keys[i].time != oldTime) continue;
        const int64_t lower = i > 0 ? keys[i - 1].time : 0;
        const int64_t upper = i + 1 < keys.size() ? keys[i + 1].time : (sync ? sync->EndTime() : 0);
        if (lower < newTime && newTime < upper) {
            animation->SetKeyTime(i, newTime);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Set
// ---------------------------------------------------------------------------

Parameters::Parameters(const std::string& name, bool autoResize)
    : Data(autoResize), name(name), keyFramer(std::make_unique<KeyFramer>(this))
{
}

Parameters::~Parameters()
{
    ParametersEditorForget(this);
}

// Blocks of records: 8 (or first, when given), 16, ... 1024 records, then
// 1024 each.
static size_t RecordBlockSize(size_t first, size_t block)
{
    if (block == 0 && first) return first;
    return block >= 7 ? 1024 : size_t(8) << block;
}

size_t Parameters::BlockSize(size_t block) const
{
    return RecordBlockSize(firstBlock, block);
}

void Parameters::ReserveRecords(size_t count)
{
    if (blocks.empty()) firstBlock = count;
}

// A record's name and its entries in the map and the order, as the heap
// holds them beside the record itself.
constexpr uint64_t kRecordEntryBytes = 192;

// What a record holds on the heap beside itself: its combo names, bounds and
// binding (a block each, with its header; short strings are held inside).
static uint64_t RecordHeapBytes(const Parameter& record)
{
    constexpr uint64_t header = 16;
    constexpr size_t inside = 15;
    uint64_t bytes = 0;
    if (record.items.capacity()) bytes += header + record.items.capacity() * sizeof(std::string);
    for (const std::string& item : record.items)
        if (item.capacity() > inside) bytes += header + item.capacity() + 1;
    for (const std::optional<std::vector<float>>* bounds : {&record.min, &record.max})
        if (*bounds && (*bounds)->capacity()) bytes += header + (*bounds)->capacity() * sizeof(float);
    if (record.inputName.capacity() > inside) bytes += header + record.inputName.capacity() + 1;
    return bytes;
}

uint64_t Parameters::RecordBytes() const
{
    uint64_t bytes = (records.size() + retired.size()) * kRecordEntryBytes;
    for (size_t b = 0; b < blocks.size(); b++) {
        bytes += BlockSize(b) * sizeof(Parameter);
        const size_t used = b + 1 == blocks.size() ? lastBlockUsed : BlockSize(b);
        for (size_t i = 0; i < used; i++) bytes += RecordHeapBytes(blocks[b][i]);
    }
    return bytes;
}

uint64_t Parameters::RecordBytesFor(size_t declared, size_t count)
{
    uint64_t capacity = 0;
    for (size_t b = 0; b < 7 && capacity < count; b++) capacity += RecordBlockSize(declared, b);
    // The blocks of 1024 after the growing ones.
    if (capacity < count) capacity += (count - capacity + 1023) / 1024 * 1024;
    return capacity * sizeof(Parameter) + count * kRecordEntryBytes;
}

Parameter* Parameters::NewRecord(const std::string& recordName)
{
    auto it = retired.find(recordName);
    if (it != retired.end()) {
        Parameter* record = it->second;
        retired.erase(it);
        record->Reset();
        return record;
    }
    if (blocks.empty() || lastBlockUsed == BlockSize(blocks.size() - 1)) {
        blocks.push_back(std::make_unique<Parameter[]>(BlockSize(blocks.size())));
        lastBlockUsed = 0;
    }
    return &blocks.back()[lastBlockUsed++];
}

Parameter* Parameters::Add(const std::string& recordName, int type, int size, const float* values)
{
    if (recordName.empty()) return nullptr;
    Parameter* record = NewRecord(recordName);
    record->type = type;
    record->size = std::clamp(size, 1, 4);
    for (int i = 0; i < record->size && values; i++) record->value[i] = values[i];
    record->declared = true;
    declares = true;
    for (int i = 0; i < 4; i++) record->defaults[i] = record->value[i];
    records[recordName] = record;
    order.push_back(record);
    return record;
}

// The value pointer the adders hand out: the dummy when the record could not be made.
static float* LiveValue(Parameter* p)
{
    return p ? p->value : gParameterDummy;
}

float* Parameters::AddBool(const std::string& name)
{
    const float v[] = {0};
    return LiveValue(Add(name, Parameter::BOOL, 1, v));
}

float* Parameters::AddFloat(const std::string& name, float v)
{
    const float values[] = {v};
    return LiveValue(Add(name, Parameter::FLOAT, 1, values));
}

float* Parameters::AddFloat2(const std::string& name, float x, float y)
{
    const float values[] = {x, y};
    return LiveValue(Add(name, Parameter::FLOAT, 2, values));
}

float* Parameters::AddFloat3(const std::string& name, float x, float y, float z)
{
    const float values[] = {x, y, z};
    return LiveValue(Add(name, Parameter::FLOAT, 3, values));
}

float* Parameters::AddScreen(const std::string& name, float x, float y)
{
    const float values[] = {x, y};
    return LiveValue(Add(name, Parameter::SCREEN, 2, values));
}

float* Parameters::AddFloatRange(const std::string& name, float v, float minimum, float maximum)
{
    const float values[] = {v};
    Parameter* p = Add(name, Parameter::FLOAT, 1, values);
    if (!p) return gParameterDummy;
    p->min = std::vector<float>{minimum};
    p->max = std::vector<float>{maximum};
    p->clamp = true;
    return p->value;
}

float* Parameters::AddInt(const std::string& name, int v, int minimum, int maximum)
{
    const float values[] = {float(v)};
    Parameter* p = Add(name, Parameter::INT, 1, values);
    if (!p) return gParameterDummy;
    p->min = std::vector<float>{float(minimum)};
    p->max = std::vector<float>{float(maximum)};
    return p->value;
}

float* Parameters::AddColor3(const std::string& name, float r, float g, float b)
{
    const float values[] = {r, g, b};
    return LiveValue(Add(name, Parameter::COLOR, 3, values));
}

float* Parameters::AddColor4(const std::string& name, float r, float g, float b, float a)
{
    const float values[] = {r, g, b, a};
    return LiveValue(Add(name, Parameter::COLOR, 4, values));
}

float* Parameters::AddCombo(const std::string& name, const std::string& items, float index)
{
    const float values[] = {index};
    Parameter* p = Add(name, Parameter::COMBO, 1, values);
    if (!p) return gParameterDummy;
    p->items = StringSplit(items, ',');
    return p->value;
}

void Parameters::ResetToDefaults()
{
    for (auto& entry : records) {
        Parameter* record = entry.second;
        if (!record->declared) continue;
        for (int i = 0; i < 4; i++) record->value[i] = record->defaults[i];
    }
}

float* Parameters::Find(const std::string& recordName)
{
    auto it = records.find(recordName);
    if (it != records.end()) return it->second->value;
    LOG_BOX("%s not found!", recordName.c_str());
    return nullptr;
}

float* Parameters::FindAt(const std::string& recordName, int time)
{
    auto it = records.find(recordName);
    if (it == records.end()) {
        LOG_BOX("%s not found!", recordName.c_str());
        return nullptr;
    }
    Parameter* record = it->second;
    if (record->animation)
        if (AnimationKey* key = record->animation->FindKey(time)) return key->value;
    return record->value;
}

float* Parameters::Output(const char* recordName)
{
    if (!recordName) return gParameterDummy;
    auto it = records.find(std::string_view(recordName));
    if (it != records.end()) return it->second->value;
    if (std::find(missing.begin(), missing.end(), std::string_view(recordName)) == missing.end()) {
        missing.emplace_back(recordName);
        LOG_ERROR("%s: \"%s\" is not a parameter of the project, it reads 0 (the editor's schema window can make it)",
                  name.c_str(), recordName);
    }
    return gParameterDummy;
}

void Parameters::Load(const jsonxx::Object& o)
{
    const std::string& place = Place();
    // A set without its list keeps its records; its window and view are
    // read all the same.
    const DataPlace set(place);
    window.Load(o, "", &set);
    DataRead(o, "filter", place, filter);
    if (keyFramer) keyFramer->Load(o, place);
    const jsonxx::Array* map = DataArray(o, "map", place, "no record read");
    if (!map) return;
    // The tracks read here keep their keys in the order the frame loop reads them.
    AnimationPoolScope pool;
    // The names this load has read, with the entry of each: a second record
    // of one name would be merged into the first, and saved as one.
    std::unordered_map<std::string_view, const jsonxx::Object*> read;
    read.reserve(map->size());
    DataForEachObject(o, "map", place, [this, &place, &read](size_t i, const jsonxx::Object& entry) {
        const std::string* given = DataString(entry, "name");
        if (!given || given->empty()) {
            DataNoteNamed(entry);
            LOG_LOAD_DROPPED("%s: entry %zu of \"map\" has no name, skipped", place.c_str(), i);
            return;
        }
        const std::string& recordName = *given;
        // A record's own lines name its set when the set says where it is.
        const std::string named = where.empty() ? recordName : recordName + " of " + where;
        const auto [first, once] = read.try_emplace(recordName, &entry);
        if (!once) {
            DataNoteNamed(*first->second);
            first->second = &entry;
            LOG_LOAD_DROPPED("%s: entry %zu of \"map\" is named \"%s\" as an earlier one is; its members go over "
                             "that one's, and the two are saved as one",
                             place.c_str(), i, recordName.c_str());
        }
        auto it = records.find(recordName);
        if (it != records.end()) {
            it->second->Load(entry, named);
            return;
        }
        Parameter* record = records[recordName] = NewRecord(recordName);
        if (declares) {
            // A set declared in code (a layer's, a camera's) reads only its
            // own names; another is most often one misspelt. It is kept for
            // the save.
            std::string known;
            for (const auto& [declaredName, declared] : records)
                if (declared->declared) StringAppendListed(known, declaredName);
            LOG_ERROR("%s: \"%s\" is not one of its parameters (%s), kept unused", place.c_str(), recordName.c_str(),
                      known.c_str());
        }
        // A new record that says nothing of its size is sized by its values.
        if (!entry.has<jsonxx::Number>("size") && entry.has<jsonxx::Array>("values"))
            record->size = int32_t(std::clamp<size_t>(entry.get<jsonxx::Array>("values").size(), 1, 4));
        record->Load(entry, named);
    });
}

void Parameters::Save(jsonxx::Object& o)
{
    jsonxx::Array map;
    map.reserve(records.size());
    for (const auto& [recordName, record] : records) {
        jsonxx::Object entry;
        entry << "name" << recordName;
        record->Save(entry);
        map << std::move(entry);
    }
    o << "map" << std::move(map);
    window.Save(o, "");
    o << "filter" << filter;
    if (keyFramer) keyFramer->Save(o);
}

void Parameters::Clear()
{
    // Records replaced by an adder or taken out of the map are reset too, so
    // no track of theirs stays in the list of live tracks.
    for (size_t b = 0; b < blocks.size(); b++) {
        const size_t used = b + 1 == blocks.size() ? lastBlockUsed : BlockSize(b);
        for (size_t i = 0; i < used; i++) blocks[b][i].Reset();
    }
    // The map's nodes move over as they are: no allocation per record, and
    // into an empty map no search either. A name retired already takes the
    // record that was live under it.
    if (retired.empty()) retired.swap(records);
    retired.merge(records);
    for (const auto& [recordName, record] : records) retired[recordName] = record;
    records.clear();
    order.clear();
    missing.clear();
    selected.clear();
    visible.clear();
    filter.clear();
    if (keyFramer) {
        keyFramer->Release();
        keyFramer->viewFrom = 0;
        keyFramer->viewWidth = -1;
    }
    ParametersEditorForget(this);
}

void Parameters::RebuildOrder()
{
    // Other names than the table was measured for, most often.
    nameWidth = -1;
    order.clear();
    for (const auto& entry : records) order.push_back(entry.second);
    selected.assign(order.size(), false);
}

void Parameters::Select(size_t i, bool on)
{
    if (i >= order.size()) return;
    if (selected.size() < order.size()) selected.resize(order.size(), false);
    selected[i] = on;
}

// Bounds as many as the record's size: what a shorter list lacks reads 0.
static std::optional<std::vector<float>> SizedBounds(const std::optional<std::vector<float>>& bounds, int size)
{
    if (!bounds) return std::nullopt;
    std::vector<float> sized(*bounds);
    sized.resize(size_t(size), 0.0f);
    return sized;
}

Parameter* Parameters::AddRecord(const std::string& recordName, int type, int size,
                                 const std::optional<std::vector<float>>& minimum,
                                 const std::optional<std::vector<float>>& maximum)
{
    if (recordName.empty() || records.count(recordName)) return nullptr;
    Parameter* record = NewRecord(recordName);
    record->type = std::clamp(type, 0, kParameterTypeCount - 1);
    record->size = std::clamp(size, 1, 4);
    if (record->type == Parameter::COLOR && record->size == 4) record->value[3] = 1.0f;
    record->min = SizedBounds(minimum, record->size);
    record->max = SizedBounds(maximum, record->size);
    records[recordName] = record;
    missing.erase(std::remove(missing.begin(), missing.end(), recordName), missing.end());
    // The table rebuilds both in name order on its next frame.
    order.clear();
    selected.clear();
    visible.clear();
    nameWidth = -1;
    return record;
}

bool Parameters::RemoveRecord(const std::string& recordName)
{
    auto it = records.find(recordName);
    if (it == records.end()) return false;
    Parameter* record = it->second;
    records.erase(it);
    for (size_t i = order.size(); i-- > 0;) {
        if (order[i] != record) continue;
        order.erase(order.begin() + std::ptrdiff_t(i));
        if (i < selected.size()) selected.erase(selected.begin() + std::ptrdiff_t(i));
    }
    // The list of the frame may hold the erased entry.
    visible.clear();
    nameWidth = -1;
    record->Reset();
    retired[recordName] = record;
    ParametersEditorForget(this);
    return true;
}

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

static constexpr size_t kAhead = 8;

void Parameters::CalcAnimations()
{
    if (order.empty() && !records.empty()) RebuildOrder();
    if (order.empty()) return;

    const float t = float(AnimationCurrentTime());
    Inputs* inputs = EngineInputs();
    const float* mouse = EngineMouse();
    const size_t count = order.size();
    for (size_t i = 0; i < count; i++) {
        // A large set does not fit the cache. Ask for the record and its
        // track (one pair of lines) some records ahead, and for the keys the
        // track read last once that has come; a step takes some tens of
        // nanoseconds, a trip to memory some hundreds.
        if (i + 2 * kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(order[i + 2 * kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        if (i + kAhead < count)
            if (const Animation* ahead = order[i + kAhead]->animation.get()) ahead->PrefetchKeys();
        Parameter* record = order[i];
        if (record->IsBound()) {
            if (const Input* input = record->BoundInput(inputs)) {
                std::memcpy(record->value, input->values, sizeof(record->value));
                continue;
            }
        }
        if (record->animation) {
            record->animation->Evaluate(t);
        } else if (record->type == Parameter::SCREEN && record->value[2] > 0.5f && mouse) {
            record->value[0] = mouse[0];
            record->value[1] = mouse[1];
        }
    }
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

EN_API float* enOutput(const char* name)
{
    if (!GLContextThread(__func__)) return gParameterDummy;
    Parameters* parameters = EngineParameters();
    if (!name) return gParameterDummy;
    if (!parameters) {
        // A pointer kept from init would read the dummy for the whole run.
        static LogOnce told;
        LOG_ERROR_ONCE(told,
                       "enOutput(\"%s\") before the project exists (as in init): the shared dummy array, which stays "
                       "the dummy; ask in load",
                       name);
        return gParameterDummy;
    }
    return parameters->Output(name);
}
