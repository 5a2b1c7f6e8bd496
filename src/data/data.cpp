#include "data/data.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>

#include "data/widgets.h"
#include "log/log.h"
#include "log/strings.h"

GUIWindowList& GUIWindows()
{
    // Never destroyed: windows of objects that outlive static destruction
    // still find the list when they go.
    static GUIWindowList* windows = new GUIWindowList;
    return *windows;
}

void GUIWindowList::Add(GUIWindow* window)
{
    window->previous = last;
    window->next = nullptr;
    (last ? last->next : first) = window;
    last = window;
    count++;
}

void GUIWindowList::Remove(GUIWindow* window)
{
    (window->previous ? window->previous->next : first) = window->next;
    (window->next ? window->next->previous : last) = window->previous;
    count--;
}

GUIWindow::GUIWindow(bool autoResize) : autoResize(autoResize)
{
    GUIWindows().Add(this);
}

GUIWindow::~GUIWindow()
{
    GUIWindows().Remove(this);
}

void GUIWindow::Load(const jsonxx::Object& owner, const std::string& suffix, const DataPlace* place)
{
    const std::string key = "gui" + suffix;
    const jsonxx::Value* member = DataMember(owner, key.c_str());
    if (!member) return;
    if (!member->is<jsonxx::Object>()) {
        if (place) DataMistyped(*place, key.c_str(), *member, "an object", "the window keeps its state");
        return;
    }
    const jsonxx::Object& state = member->get<jsonxx::Object>();
    if (const jsonxx::Value* shown = DataMember(state, "open")) {
        if (shown->is<jsonxx::Number>()) {
            const double flag = shown->get<jsonxx::Number>();
            open = flag != 0;
            if (place && open && flag != 1) {
                DataNoteNamed(*shown);
                LOG_LOAD_DROPPED("%s: \"open\" of \"%s\" is %g, not 0 or 1; kept open, which a save writes as 1",
                                 place->Text().c_str(), key.c_str(), flag);
            }
        } else if (place)
            DataMistyped(*place, ("open\" of \"" + key).c_str(), *shown, "0 or 1", open ? "kept open" : "kept closed");
    }
    const jsonxx::Value* data = DataMember(state, "data");
    if (!data) return;
    // A place is four numbers: no part of one is taken alone. One beyond a
    // float is pulled to the nearest, which saves and reads back as it is.
    const std::string name = "data\" of \"" + key;
    bool numbers = data->is<jsonxx::Array>() && data->get<jsonxx::Array>().size() == 4;
    for (size_t i = 0; numbers && i < 4; i++) numbers = data->get<jsonxx::Array>().values()[i].is<jsonxx::Number>();
    if (!numbers) {
        if (place)
            DataMistyped(*place, name.c_str(), *data, "four numbers (x, y, width, height)",
                         rect ? "the window keeps its place" : "the window takes its first place");
        return;
    }
    const jsonxx::Array& list = data->get<jsonxx::Array>();
    for (const jsonxx::Value& entry : list.values()) DataTake(entry);
    std::array<float, 4> loaded = {};
    if (place) DataReadFloats(list, 4, name.c_str(), *place, loaded.data());
    else
        for (size_t i = 0; i < 4; i++) loaded[i] = jsonxx::ToFloat(list.values()[i].get<jsonxx::Number>());
    rect = loaded;
}

void GUIWindow::Save(jsonxx::Object& owner, const std::string& suffix) const
{
    jsonxx::Object state;
    state << "open" << jsonxx::Number(open ? 1 : 0);
    if (rect) {
        jsonxx::Array data;
        for (float v : *rect) data << jsonxx::Number(v);
        state << "data" << std::move(data);
    }
    owner.set("gui" + suffix, std::move(state));
}

bool GUIWindow::Begin(const char* name, int flags)
{
    title = name ? name : "";
    if (autoResize) flags |= ImGuiWindowFlags_AlwaysAutoResize;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (rect) {
        const std::array<float, 4>& r = *rect;
        ImGui::SetNextWindowPos(ImVec2(r[0], r[1]), ImGuiCond_FirstUseEver);
        if (recenter) {
            ImGui::SetNextWindowPos(ImVec2(r[0], r[1]), ImGuiCond_Always);
            ImGui::SetNextWindowFocus();
            recenter = false;
        }
        if (!autoResize) ImGui::SetNextWindowSize(ImVec2(r[2], r[3]), ImGuiCond_FirstUseEver);
    } else {
        ImGui::SetNextWindowPos(ImVec2(display.x * 0.25f, display.y * 0.25f), ImGuiCond_FirstUseEver);
        if (!autoResize) ImGui::SetNextWindowSize(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_FirstUseEver);
    }
    return ImGui::Begin(title.c_str(), &open, flags);
}

void GUIWindow::End()
{
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    rect = std::array<float, 4>{pos.x, pos.y, size.x, size.y};
    if (ImGui::IsWindowFocused() && ImGui::IsKeyPressed(GLFW_KEY_ESCAPE)) open = false;
    ImGui::End();
}

void GUIConfirmation::Ask(const std::string& what, const std::string& ask, const std::string& more,
                          const std::string& verb)
{
    subject = what;
    question = ask;
    details = more;
    action = verb;
    title = verb + "?";
    requested = true;
}

bool GUIConfirmation::Confirmed()
{
    // Opened here rather than at the button: the modal must be opened and
    // drawn in one place (columns and rows have their own IDs).
    if (requested) ImGui::OpenPopup(title.c_str());
    requested = false;
    bool open = true;
    if (!ImGui::BeginPopupModal(title.c_str(), &open, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    ImGui::TextUnformatted(question.c_str());
    if (!details.empty()) ImGui::TextUnformatted(details.c_str());
    ImGui::Separator();
    const bool confirmed = GUIDeleteButton(action.c_str());
    ImGui::SameLine();
    const bool cancelled = ImGui::Button("Cancel") || ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false);
    if (confirmed || cancelled) {
        // Focus goes back to the window under the modal on the next frame,
        // so that its own Escape does not close it with the same press.
        ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size - 1, false);
    }
    ImGui::EndPopup();
    return confirmed;
}

void DataLoadAll(const std::vector<Data*>& list, const jsonxx::Object& root, const std::string& place)
{
    for (Data* data : list) {
        const std::string name = data->GetName();
        const jsonxx::Value* part = DataMember(root, name.c_str());
        if (!part) continue;
        if (!part->is<jsonxx::Object>()) {
            DataNoteNamed(*part);
            LOG_LOAD_DROPPED("%s: the part \"%s\" is not an object, left out: the part keeps what it holds",
                             place.c_str(), name.c_str());
            continue;
        }
        const jsonxx::Object& object = part->get<jsonxx::Object>();
        data->window.Load(object, "");
        data->Load(object);
    }
}

void DataSaveAll(const std::vector<Data*>& list, jsonxx::Object& root)
{
    for (Data* data : list) {
        jsonxx::Object object;
        data->window.Save(object, "");
        data->Save(object);
        root.set(data->GetName(), std::move(object));
    }
}

void DataReportDuplicates(const jsonxx::DocumentRead& read, const std::string& place)
{
    // A key given a great many times names its first few places and the last,
    // the one read: the line stays a line.
    constexpr size_t kShown = 3;
    for (const jsonxx::DuplicateKey& twice : read.duplicates) {
        const size_t count = twice.places.size();
        std::string places;
        for (size_t i = 0; i < count; i++) {
            if (i >= kShown && i + 1 < count) continue;
            if (i) places += i + 1 < count ? ", " : i > kShown ? ", ... and " : " and ";
            places += StringFormat("line %d, column %d", twice.places[i].line, twice.places[i].column);
        }
        const std::string times = twice.places.size() == 2 ? "twice" : StringFormat("%zu times", twice.places.size());
        const std::string in = twice.in.empty() ? "" : " in " + twice.in;
        LOG_LOAD_DROPPED("%s: \"%s\" is given %s%s (at %s), the last one is read", place.c_str(), twice.key.c_str(),
                         times.c_str(), in.c_str(), places.c_str());
    }
}

static unsigned gLoadDropped = 0;

void DataNoteLoadDropped()
{
    gLoadDropped++;
}

unsigned DataLoadDroppedCount()
{
    return gLoadDropped;
}

// ---------------------------------------------------------------------------
// Reading members
// ---------------------------------------------------------------------------

std::string DataPlace::Text() const
{
    std::string out = owner ? owner->Text() + ", " : std::string();
    if (prefix) out += prefix;
    if (text) out += *text;
    if (what) out += StringFormat("%s %zu", what, index);
    return out;
}

std::string DataKind(const jsonxx::Value& value)
{
    switch (value.type()) {
    case jsonxx::Type::Number:
        return StringFormat("a number (%g)", value.get<jsonxx::Number>());
    case jsonxx::Type::String: {
        // A long text would hide the rest of the line.
        const std::string& text = value.get<jsonxx::String>();
        if (text.size() > 40) return "a string (\"" + text.substr(0, 37) + "...\")";
        return "a string (\"" + text + "\")";
    }
    case jsonxx::Type::Boolean:
        return value.get<jsonxx::Boolean>() ? "a boolean (true)" : "a boolean (false)";
    case jsonxx::Type::Null:
        return "null";
    case jsonxx::Type::Array:
        return "an array";
    case jsonxx::Type::Object:
        return "an object";
    case jsonxx::Type::Invalid:
        break;
    }
    return "nothing";
}

void DataMistyped(const DataPlace& place, const char* key, const jsonxx::Value& value, const char* wanted,
                  const std::string& taken)
{
    DataNoteNamed(value);
    LOG_LOAD_DROPPED("%s: \"%s\" is %s, not %s; %s", place.Text().c_str(), key, DataKind(value).c_str(), wanted,
                     taken.c_str());
}

const jsonxx::Value* DataMember(const jsonxx::Object& o, const char* key)
{
    auto it = o.members().find(key);
    if (it == o.members().end()) return nullptr;
    DataTake(it->second);
    return &it->second;
}

const std::string* DataString(const jsonxx::Object& o, const char* key)
{
    const jsonxx::Value* member = DataMember(o, key);
    return member && member->is<jsonxx::String>() ? &member->get<jsonxx::String>() : nullptr;
}

// The whole number a document's number stands for, or a line and the
// nearest one.
static int32_t WholeNumber(const jsonxx::Value& member, const DataPlace& place, const char* key)
{
    const double number = member.get<jsonxx::Number>();
    const int32_t whole = jsonxx::ToInt(number);
    if (double(whole) != number) {
        DataNoteNamed(member);
        LOG_LOAD_DROPPED("%s: \"%s\" is %.15g, %s; used %d", place.Text().c_str(), key, number,
                         std::trunc(number) == double(whole) ? "not a whole number" : "beyond a whole number's range",
                         whole);
    }
    return whole;
}

static float FloatNumber(const jsonxx::Value& member, const DataPlace& place, const char* key)
{
    const double number = member.get<jsonxx::Number>();
    const float nearest = jsonxx::ToFloat(number);
    if (std::fabs(number) > double(FLT_MAX)) {
        DataNoteNamed(member);
        LOG_LOAD_DROPPED("%s: \"%s\" is %g, beyond a float; used %g", place.Text().c_str(), key, number,
                         double(nearest));
    }
    return nearest;
}

// o[key] when it is of type Type; null when the document leaves it out, and
// null with a line naming what it holds and what was taken (kept(), made only
// then) when it is of another type.
template <class Type, class Kept>
static const jsonxx::Value* TypedMember(const jsonxx::Object& o, const char* key, const DataPlace& place,
                                        const char* wanted, Kept kept)
{
    const jsonxx::Value* member = DataMember(o, key);
    if (!member || member->is<Type>()) return member;
    DataMistyped(place, key, *member, wanted, kept());
    return nullptr;
}

bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, int32_t& value)
{
    const jsonxx::Value* member =
        TypedMember<jsonxx::Number>(o, key, place, "a number", [&] { return StringFormat("kept %d", value); });
    if (member) value = WholeNumber(*member, place, key);
    return member;
}

bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, double& value)
{
    const jsonxx::Value* member =
        TypedMember<jsonxx::Number>(o, key, place, "a number", [&] { return StringFormat("kept %.15g", value); });
    if (member) value = member->get<jsonxx::Number>();
    return member;
}

bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, float& value)
{
    const jsonxx::Value* member =
        TypedMember<jsonxx::Number>(o, key, place, "a number", [&] { return StringFormat("kept %g", double(value)); });
    if (member) value = FloatNumber(*member, place, key);
    return member;
}

bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, bool& value)
{
    const jsonxx::Value* member = TypedMember<jsonxx::Boolean>(
        o, key, place, "true or false", [&] { return std::string(value ? "kept true" : "kept false"); });
    if (member) value = member->get<jsonxx::Boolean>();
    return member;
}

bool DataRead(const jsonxx::Object& o, const char* key, const DataPlace& place, std::string& value)
{
    const jsonxx::Value* member =
        TypedMember<jsonxx::String>(o, key, place, "a string", [&] { return "kept \"" + value + "\""; });
    if (member) value = member->get<jsonxx::String>();
    return member;
}

const jsonxx::Array* DataArray(const jsonxx::Object& o, const char* key, const DataPlace& place, const char* taken)
{
    const jsonxx::Value* member =
        TypedMember<jsonxx::Array>(o, key, place, "an array", [taken] { return std::string(taken); });
    return member ? &member->get<jsonxx::Array>() : nullptr;
}

const jsonxx::Object* DataObject(const jsonxx::Object& o, const char* key, const DataPlace& place, const char* taken)
{
    const jsonxx::Value* member =
        TypedMember<jsonxx::Object>(o, key, place, "an object", [taken] { return std::string(taken); });
    return member ? &member->get<jsonxx::Object>() : nullptr;
}

void DataReadFloats(const jsonxx::Array& list, size_t count, const char* key, const DataPlace& place, float* out)
{
    std::vector<size_t> odd;
    const size_t n = std::min(count, list.size());
    const jsonxx::Array::container& values = list.values();
    for (size_t i = 0; i < n; i++) {
        const jsonxx::Value& entry = values[i];
        DataTake(entry);
        if (entry.is<jsonxx::Number>() && std::fabs(entry.get<jsonxx::Number>()) <= double(FLT_MAX))
            out[i] = float(entry.get<jsonxx::Number>());
        else odd.push_back(i);
    }
    if (odd.empty()) return;
    // One line for the member: what each odd entry was, and what it holds.
    std::string kinds, held;
    for (size_t i : odd) {
        const jsonxx::Value& entry = values[i];
        DataNoteNamed(entry);
        if (entry.is<jsonxx::Number>()) out[i] = jsonxx::ToFloat(entry.get<jsonxx::Number>());
        StringAppendListed(kinds, DataKind(entry));
        StringAppendListed(held, StringFormat("%g", double(out[i])));
    }
    const bool many = odd.size() > 1;
    LOG_LOAD_DROPPED("%s: %s %s of \"%s\" (%s) %s within a float's range; %s %s", place.Text().c_str(),
                     many ? "entries" : "entry", StringIndexRanges(odd).c_str(), key, kinds.c_str(),
                     many ? "are not numbers" : "is not a number", many ? "they hold" : "it holds", held.c_str());
}

void DataForEachString(const jsonxx::Array& list, const char* key, const DataPlace& place,
                       const std::function<void(const std::string& text)>& each)
{
    std::vector<size_t> skipped;
    std::string kinds;
    for (size_t i = 0; i < list.size(); i++) {
        const jsonxx::Value& entry = list.values()[i];
        if (entry.is<jsonxx::String>()) {
            DataTake(entry);
            each(entry.get<jsonxx::String>());
            continue;
        }
        skipped.push_back(i);
        DataNoteNamed(entry);
        StringAppendListed(kinds, DataKind(entry));
    }
    if (skipped.empty()) return;
    const bool many = skipped.size() > 1;
    LOG_LOAD_DROPPED("%s: %s %s of \"%s\" (%s) %s no name; skipped", place.Text().c_str(), many ? "entries" : "entry",
                     StringIndexRanges(skipped).c_str(), key, kinds.c_str(), many ? "are" : "is");
}

void DataForEachObject(const jsonxx::Object& o, const std::string& key, const std::string& owner,
                       const std::function<void(size_t index, const jsonxx::Object& entry)>& each)
{
    const jsonxx::Value* member = DataMember(o, key.c_str());
    if (!member) return;
    if (!member->is<jsonxx::Array>()) {
        DataMistyped(owner, key.c_str(), *member, "an array", "nothing of it read");
        return;
    }
    const jsonxx::Array& list = member->get<jsonxx::Array>();
    for (size_t i = 0; i < list.size(); i++) {
        const jsonxx::Value& entry = list.values()[i];
        if (entry.is<jsonxx::Object>()) {
            DataTake(entry);
            each(i, entry.get<jsonxx::Object>());
            continue;
        }
        DataNoteNamed(entry);
        LOG_LOAD_DROPPED("%s: entry %zu of \"%s\" is not an object, skipped", owner.c_str(), i, key.c_str());
    }
}

// ---------------------------------------------------------------------------
// What a save would not write back
// ---------------------------------------------------------------------------

static DataNamedScope* gNamedScope = nullptr;

DataNamedScope::DataNamedScope() : previous(gNamedScope)
{
    gNamedScope = this;
}

DataNamedScope::~DataNamedScope()
{
    gNamedScope = previous;
}

static void NoteNamed(const void* member)
{
    if (gNamedScope) gNamedScope->named.insert(member);
}

void DataNoteNamed(const jsonxx::Value& member)
{
    NoteNamed(&member);
}

void DataNoteNamed(const jsonxx::Object& member)
{
    NoteNamed(&member);
}

void DataNoteNamed(const jsonxx::Array& member)
{
    NoteNamed(&member);
}

// "line 3, column 5", with " in <in>" when that is not the top.
static std::string TextPlace(const jsonxx::ParsePlace& at, const std::string& in)
{
    std::string text = StringFormat("line %d, column %d", at.line, at.column);
    return in.empty() ? text : text + " in " + in;
}

// The first few items of a long list and its last, so that its line stays a line.
static std::string Listed(const std::vector<std::string>& items)
{
    constexpr size_t kShown = 3;
    std::string text;
    for (size_t i = 0; i < items.size(); i++) {
        if (i >= kShown && i + 1 < items.size()) continue;
        if (i) text += i + 1 < items.size() ? "; " : i > kShown ? "; ... and " : " and ";
        text += items[i];
    }
    return text;
}

void DataReportTextAside(const jsonxx::DocumentRead& read, const std::string& place)
{
    if (!read.comments.empty()) {
        std::vector<std::string> places;
        for (const jsonxx::TextAside& comment : read.comments) places.push_back(TextPlace(comment.place, comment.in));
        const size_t count = places.size();
        if (count == 1)
            LOG_LOAD_DROPPED("%s: a comment (at %s) is text no save writes back", place.c_str(), places[0].c_str());
        else
            LOG_LOAD_DROPPED("%s: %zu comments (at %s) are text no save writes back", place.c_str(), count,
                             Listed(places).c_str());
    }
    if (!read.escapes.empty()) {
        std::vector<std::string> escapes;
        for (const jsonxx::TextAside& escape : read.escapes) {
            const std::string in = escape.key ? (escape.in.empty() ? "a key" : "a key of " + escape.in) : escape.in;
            escapes.push_back("\"" + escape.text + "\" at " + TextPlace(escape.place, in));
        }
        const size_t count = escapes.size();
        if (count == 1)
            LOG_LOAD_DROPPED("%s: the escape %s is no code point: a save writes what was read in its place",
                             place.c_str(), escapes[0].c_str());
        else
            LOG_LOAD_DROPPED("%s: %zu escapes (%s) are no code point: a save writes what was read in their place",
                             place.c_str(), count, Listed(escapes).c_str());
    }
}

namespace {

// One walk of the document for what the load did not take.
class Unread {
public:
    Unread(const DataNamedScope& named, const std::string& place) : named(named.named), place(place) {}

    void Value(const jsonxx::Value& value)
    {
        // What a line named is that line's.
        if (!named.empty() &&
            (named.count(&value) || (value.is<jsonxx::Object>() && named.count(&value.get<jsonxx::Object>())) ||
             (value.is<jsonxx::Array>() && named.count(&value.get<jsonxx::Array>()))))
            return;
        if (!value.taken()) {
            Report(value);
            return;
        }
        if (value.is<jsonxx::Object>()) {
            Members(value.get<jsonxx::Object>());
        } else if (value.is<jsonxx::Array>()) {
            const jsonxx::Array::container& entries = value.get<jsonxx::Array>().values();
            for (size_t i = 0; i < entries.size(); i++) {
                steps.push_back({nullptr, i});
                Value(entries[i]);
                steps.pop_back();
            }
        }
    }

    void Members(const jsonxx::Object& object)
    {
        for (const auto& [key, member] : object.members()) {
            steps.push_back({&key, 0});
            Value(member);
            steps.pop_back();
        }
    }

    // The last line, for what the first lines left out.
    void Finish()
    {
        if (count <= kShown) return;
        LOG_LOAD_DROPPED("%s: and %zu more members no part reads, which a save would leave out, the last %s",
                         place.c_str(), count - kShown, last.c_str());
    }

private:
    static constexpr size_t kShown = 20;

    struct Step {
        const std::string* key;  // null in a list
        size_t index;
    };

    const std::unordered_set<const void*>& named;
    const std::string& place;
    std::vector<Step> steps;
    size_t count = 0;
    std::string last;

    std::string Path() const
    {
        std::string text;
        for (const Step& step : steps) {
            if (step.key) {
                if (!text.empty()) text += '.';
                text += *step.key;
            } else {
                text += StringFormat("[%zu]", step.index);
            }
        }
        return text;
    }

    void Report(const jsonxx::Value& value)
    {
        const std::string path = Path();
        if (++count > kShown) {
            last = path;
            return;
        }
        LOG_LOAD_DROPPED("%s: %s (%s) is not read; a save would leave it out", place.c_str(), path.c_str(),
                         DataKind(value).c_str());
    }
};

}  // namespace

void DataTake(const jsonxx::Value& member)
{
    if (!gNamedScope || member.taken()) return;
    member.take();
    gNamedScope->taken++;
}

void DataTakeAll(const jsonxx::Value& value)
{
    if (!gNamedScope) return;
    DataTake(value);
    if (value.is<jsonxx::Object>())
        for (const auto& member : value.get<jsonxx::Object>().members()) DataTakeAll(member.second);
    else if (value.is<jsonxx::Array>())
        for (const jsonxx::Value& entry : value.get<jsonxx::Array>().values()) DataTakeAll(entry);
}

void DataReportUnread(const jsonxx::Object& read, size_t values, const DataNamedScope& named, const std::string& place)
{
    // Most often everything was taken: then there is nothing to look for.
    if (named.taken >= values) return;
    Unread walk(named, place);
    walk.Members(read);
    walk.Finish();
}
