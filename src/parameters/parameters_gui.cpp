// The parameter editor.
//
//   Shared state   the filter, the input popup and the schema form
//   Value widget   Parameter::GUI
//   Table          Walk, the three walkers, GUIParameters
//   Popup          GUIInputPopup
//   Schema         GUIBounds, GUISchema
//   Window         Parameters::GUI

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <imgui.h>
#include <imgui_internal.h>
#include <set>
#include <unordered_map>

#include "log/log.h"
#include "log/strings.h"
#include "parameters/parameters.h"

// ---------------------------------------------------------------------------
// Shared state
// ---------------------------------------------------------------------------

namespace {

constexpr size_t kTextSize = 512;

// The schema window's selection and draft: `set` ties it to one Parameters, so another set's
// schema window shows no form for it; a fresh SchemaForm means nothing is selected.
struct SchemaForm {
    const Parameters* set = nullptr;  // whose lists the subject came from
    std::string subject;              // a missing name or a record's name
    // True when the subject is an existing record, whose type, size and bounds are edited in
    // place; false when it is a missing name whose draft waits for Add.
    bool record = false;
    int type = Parameter::FLOAT;
    int size = 1;
    std::optional<std::vector<float>> min;
    std::optional<std::vector<float>> max;
};

struct EditorState {
    // The filter box's text, shared by every set's window that draws; filterFilled records that it
    // was first filled from a set's filter, after which the buffer, not the set, is the source.
    char filter[kTextSize] = {};
    bool filterFilled = false;
    bool schemaOpen = false;

    // A right-click in the table only raises this request; GUIInputPopup opens the popup after the
    // table's child window has ended, so OpenPopup and BeginPopup run under the same window's ID
    // scope.
    bool popupRequest = false;
    const Parameters* popupSet = nullptr;
    Parameter* popupRecord = nullptr;
    char inputName[kTextSize] = {};
    // True when the popup's name field should be reloaded from the record's bound name; it is
    // cleared after loading and set again after a successful bind.
    bool refill = true;
    std::string message;

    SchemaForm form;
    // Records whose kind has no widget, reported once each.
    std::set<std::pair<const Parameter*, int>> reported;
} gEditor;

// A bounded copy into one of the editor's text buffers.
void CopyText(char (&to)[kTextSize], const std::string& from)
{
    // Keeps at most kTextSize - 1 bytes and always terminates: a 600-byte name keeps its first 511
    // bytes, with the terminator at index 511.
    const size_t n = std::min(from.size(), kTextSize - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

const ImVec4 kGrey(0.5f, 0.5f, 0.5f, 1);
const ImVec4 kYellow(1, 1, 0, 1);
const ImVec4 kRed(1, 0, 0, 1);

}  // namespace

void ParametersEditorForget(const Parameters* set)
{
    // Only a popup that targets this set is dropped; a popup open for another set stays.
    if (gEditor.popupSet == set) {
        gEditor.popupSet = nullptr;
        gEditor.popupRecord = nullptr;
        gEditor.popupRequest = false;
    }
    // A form taken from this set's lists would name records that are gone.
    if (gEditor.form.set == set) gEditor.form = SchemaForm();
    // A record's address may serve another record later.
    gEditor.reported.clear();
}

// ---------------------------------------------------------------------------
// Value widget
// ---------------------------------------------------------------------------

// The wheel turned over the last item this frame: +1 up, -1 down, else 0.
static int WheelOverItem()
{
    // MouseWheel is positive when the wheel turns up; any turn counts as one step, however large.
    const float wheel = ImGui::GetIO().MouseWheel;
    if (wheel == 0 || !ImGui::IsItemHovered()) return 0;
    return wheel > 0 ? 1 : -1;
}

// Chooses the ImGui field for one to four components; any other count draws nothing and reports no
// change. "%f" shows six decimals.
static bool InputFloats(const char* label, float* v, int n)
{
    switch (n) {
    case 1:
        return ImGui::InputFloat(label, v, 0, 0, "%f");
    case 2:
        return ImGui::InputFloat2(label, v, "%f");
    case 3:
        return ImGui::InputFloat3(label, v, "%f");
    case 4:
        return ImGui::InputFloat4(label, v, "%f");
    default:
        return false;
    }
}

// The single field steps by 1, and by 100 with the fast step; the wider fields have no step
// buttons.
static bool InputInts(const char* label, int* v, int n)
{
    switch (n) {
    case 1:
        return ImGui::InputInt(label, v, 1, 100);
    case 2:
        return ImGui::InputInt2(label, v);
    case 3:
        return ImGui::InputInt3(label, v);
    case 4:
        return ImGui::InputInt4(label, v);
    default:
        return false;
    }
}

// Edits go to whatever v points at: the key at exactly `time` when the track has one, else the
// live value. With `shown`, v is a local copy, so whatever the disabled widgets write is thrown
// away.
void Parameter::GUI(const char* name, int time, const float* shown)
{
    const std::string label = std::string("##") + name;
    float* v = value;
    if (animation)
        if (AnimationKey* key = animation->FindKey(time)) v = key->value;
    float copy[4];
    if (shown) {
        // Reads all four entries of `shown`, whatever the size.
        std::copy(shown, shown + 4, copy);
        v = copy;
        ImGui::BeginDisabled();
    }
    // Bounds from a document may be anything; a slider takes only finite
    // ones, and only half the range of its type.
    const bool bounded =
        min && max && !min->empty() && !max->empty() && std::isfinite((*min)[0]) && std::isfinite((*max)[0]);
    // Only the first bound entry is used. Halving keeps hi - lo finite: bounds of -FLT_MAX and
    // FLT_MAX become ±FLT_MAX/2, and their difference, FLT_MAX, still fits in a float.
    const float lo = bounded ? std::clamp((*min)[0], -FLT_MAX / 2, FLT_MAX / 2) : 0;
    const float hi = bounded ? std::clamp((*max)[0], -FLT_MAX / 2, FLT_MAX / 2) : 0;

    // The widgets fill the rest of the row; popped at the end of the method.
    ImGui::PushItemWidth(-1);
    switch (type) {
    case FLOAT:
    case NORMAL:
        // Only a single bounded component gets a slider. Each wheel notch moves it by one
        // hundredth of the range: bounds 0 and 10 give 0.1 a notch. The result is kept in bounds
        // only when clamp is on.
        if (size == 1 && bounded) {
            ImGui::SliderFloat(label.c_str(), v, lo, hi, "%.3f");
            v[0] += float(WheelOverItem()) * (hi - lo) / 100.0f;
        } else if (size >= 1 && size <= 4) {
            InputFloats(label.c_str(), v, size);
        }
        // With clamp on, Clamp runs every frame this widget is drawn, whether or not it was
        // edited.
        if (clamp) Clamp();
        break;
    case INT: {
        if (size != 1) break;
        int i = jsonxx::ToInt(v[0]);
        if (bounded) {
            const int half = INT32_MAX / 2;
            // The slider's ends are cut to half of INT32_MAX for the same reason the float bounds
            // are halved.
            if (ImGui::SliderInt(label.c_str(), &i, std::clamp(jsonxx::ToInt(lo), -half, half),
                                 std::clamp(jsonxx::ToInt(hi), -half, half), "%d"))
                v[0] = float(i);
        } else if (ImGui::InputInt(label.c_str(), &i, 0, 0)) {
            v[0] = float(i);
            Clamp();
        }
        break;
    }
    case BOOL: {
        // The set's key is the pair (record, size), so a record whose size changes is reported
        // once more.
        if (size != 1) {
            // Every frame would repeat it: once per record and size.
            if (gEditor.reported.insert({this, size}).second) LOG_ERROR("NotFound Parameter::BOOL %d!", size);
            break;
        }
        // Anything above 0.5 shows as checked: 0.7 reads on. A click writes exactly 1 or 0.
        bool on = v[0] > 0.5f;
        if (ImGui::Checkbox(label.c_str(), &on)) v[0] = on ? 1.0f : 0.0f;
        break;
    }
    case COLOR:
        // Colours take three or four components; any other size draws nothing.
        if (size == 3) ImGui::ColorEdit3(label.c_str(), v);
        else if (size == 4) ImGui::ColorEdit4(label.c_str(), v);
        break;
    case COMBO: {
        if (size != 1 || items.empty()) break;
        const int count = int(items.size());
        // An index from a document or a track may be anything: out of range
        // it shows no item and stays until the user picks one.
        const bool valid = v[0] >= 0 && v[0] < float(count);
        // With three items, 2.7 selects item 2, and 3 or -1 selects none, so the combo shows an
        // empty label.
        const int index = valid ? int(v[0]) : -1;
        if (ImGui::BeginCombo(label.c_str(), valid ? items[size_t(index)].c_str() : "")) {
            for (int k = 0; k < count; k++)
                if (ImGui::Selectable(items[size_t(k)].c_str(), k == index)) v[0] = float(k);
            ImGui::EndCombo();
        }
        const int wheel = WheelOverItem();
        // The wheel turned up (+1) moves to the item above: index 2 becomes 1. The result is held
        // within 0..count-1, and an index out of range ignores the wheel.
        if (valid && wheel) v[0] = float(std::clamp(index - wheel, 0, count - 1));
        break;
    }
    case SCREEN: {
        // The two coordinates are v[0] and v[1]; the follow switch is kept in v[2], outside the
        // record's two components.
        if (size != 2) break;
        // The switch must stay in sight beside the key button in a narrow
        // column: the fields give up width for it.
        const float room = ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - ImGui::GetStyle().ItemSpacing.x;
        ImGui::PushItemWidth(std::max(1.0f, std::min(252.0f, room)));
        if (ImGui::InputFloat2(label.c_str(), v, "%f")) Clamp();
        ImGui::PopItemWidth();
        ImGui::SameLine();
        bool follow = v[2] > 0.5f;
        // The suffix gives the checkbox an ID of its own, while "##" still keeps its label hidden.
        if (ImGui::Checkbox((label + "_bool").c_str(), &follow)) v[2] = follow ? 1.0f : 0.0f;
        break;
    }
    default:
        break;
    }
    ImGui::PopItemWidth();
    if (shown) ImGui::EndDisabled();
}

// ---------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------

void Parameters::Walk(const std::string& prefix, ParameterWalk& walker)
{
    // One pass over the map instead of a search per entry of the order.
    std::unordered_map<const Parameter*, ParameterMap::iterator> entries;
    entries.reserve(records.size());
    // Maps each record pointer to its map entry, so an entry of `order` that is no longer in
    // `records` finds nothing and is skipped below.
    for (auto it = records.begin(); it != records.end(); ++it) entries.emplace(it->second, it);
    for (size_t i = 0; i < order.size(); i++) {
        auto entry = entries.find(order[i]);
        if (entry == entries.end()) continue;
        // An empty prefix lets every record through.
        if (!prefix.empty() && !StringStartsWith(entry->second->first, prefix)) continue;
        walker.Visit(entry->second, i, records);
    }
}

namespace {

// Collects the filtered entries into the set's `visible`; GUIParameters clears the list first, and
// its length sets the table's height.
class VisibleWalk : public ParameterWalk {
public:
    explicit VisibleWalk(std::vector<ParameterMap::iterator>& visible) : visible(visible) {}
    void Visit(ParameterMap::iterator record, size_t, ParameterMap&) override { visible.push_back(record); }
    std::vector<ParameterMap::iterator>& visible;
};

// The width of a label's shown part (up to "##") as the GUI measured it when
// the tables were laid out: without the spacing baked into the last glyph.
float LabelWidth(const char* text)
{
    // The measured text stops where "##" begins, matching what a Selectable shows.
    const char* end = ImGui::FindRenderedTextEnd(text);
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    float w = font->CalcTextSizeA(size, FLT_MAX, 0, text, end).x;
    // size / FontSize is the font's current scale, so one scaled pixel is taken off. floor(w +
    // 0.95) rounds up any fraction above 0.05: 40.1 becomes 41, but 40.03 becomes 40.
    if (w > 0) w -= size / font->FontSize;
    return std::floor(w + 0.95f);
}

class NameWidthWalk : public ParameterWalk {
public:
    explicit NameWidthWalk(float& nameWidth) : nameWidth(nameWidth) {}
    void Visit(ParameterMap::iterator record, size_t, ParameterMap&) override
    {
        // The widest name among those the filter lets through, plus one item spacing on each side.
        const float w = LabelWidth(record->first.c_str()) + 2 * ImGui::GetStyle().ItemSpacing.x;
        nameWidth = std::max(nameWidth, w);
    }
    float& nameWidth;
};

// Draws one table row: the name in the first column, then the key button and the value widget in
// the second.
class RowWalk : public ParameterWalk {
public:
    RowWalk(Parameters& set, bool collective) : set(set), collective(collective) {}
    void Visit(ParameterMap::iterator entry, size_t i, ParameterMap& records) override
    {
        const std::string& name = entry->first;
        Parameter* record = entry->second;
        const bool bound = record->IsBound();

        // A name in yellow marks a record that is bound to an input.
        if (bound) ImGui::PushStyleColor(ImGuiCol_Text, kYellow);
        // In a collective table the name highlights nothing and a click changes nothing; otherwise
        // a click flips the selection bit of order[i].
        if (collective) ImGui::Selectable(name.c_str(), false);
        else if (ImGui::Selectable(name.c_str(), set.IsSelected(i))) set.Select(i, !set.IsSelected(i));
        if (bound) ImGui::PopStyleColor();
        // A right-click only records the target; the popup is opened later by GUIInputPopup.
        if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(1)) {
            gEditor.popupRequest = true;
            gEditor.popupSet = &set;
            gEditor.popupRecord = record;
        }
        ImGui::NextColumn();

        // A bound record has no key button, since the host's input decides its value.
        if (!bound) {
            // The count is capped at INT32_MAX so that it fits the %d below.
            const int keys = record->animation ? int(std::min<size_t>(record->animation->Keys().size(), INT32_MAX)) : 0;
            if (keys) {
                ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.5f, 0, 0.5f, 1));
                ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.75f, 0, 0.75f, 1));
                ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(1, 0, 1, 1));
            }
            // The label shows the number of keys; "##name" keeps each row's button ID distinct. A
            // collective click toggles a key on every record in the map, including ones the filter
            // hides.
            if (ImGui::Button(StringFormat("%d##%s", keys, name.c_str()).c_str())) {
                if (collective)
                    for (const auto& other : records) other.second->ToggleKey();
                else record->ToggleKey();
            }
            if (keys) ImGui::PopStyleColor(3);
            ImGui::SameLine();
        }
        ImGui::PushItemWidth(300);
        float drawn[4] = {0, 0, 0, 0};
        // When DrawnInstead fills `drawn`, the widget shows those values greyed out and edits
        // nothing. The key edited is the one at the keyframe view's selected time.
        record->GUI(name.c_str(), set.keyFramer->selectedTime, set.DrawnInstead(*record, drawn) ? drawn : nullptr);
        ImGui::PopItemWidth();
        ImGui::NextColumn();
    }
    Parameters& set;
    bool collective;
};

}  // namespace

// The table's height for n rows.
static float TableHeight(size_t n)
{
    // For 0 rows 16, for 1 row 35, for 3 rows 81.
    return n < 2 ? 19.0f * float(n) + 16 : 23.0f * float(n) + 12;
}

void Parameters::GUIParameters(bool collective, int)
{
    // An empty order with records present means the order was never built.
    if (order.empty() && !records.empty()) RebuildOrder();
    visible.clear();
    VisibleWalk listed(visible);
    Walk(filter, listed);
    // A negative width means the width has to be measured again. It is measured over the names
    // that pass the filter at that moment and then kept, so a later filter change does not measure
    // it again.
    if (nameWidth < 0) {
        nameWidth = 0;
        NameWidthWalk measure(nameWidth);
        Walk(filter, measure);
    }

    const float height = TableHeight(visible.size());
    ImGui::BeginChild("childParameters", ImVec2(nameWidth + 300, height), true, ImGuiWindowFlags_NoScrollbar);
    ImGui::Columns(2, nullptr, false);
    // The second column starts right after the widest name.
    ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + nameWidth);
    RowWalk rows(*this, collective);
    Walk(filter, rows);
    ImGui::Columns(1);
    ImGui::EndChild();

    ImGui::SameLine();
    // The keyframe view sits beside the table at the same height.
    keyFramer->View(name.c_str(), height);
    GUIOptions();
    GUIInputPopup();
}

// ---------------------------------------------------------------------------
// Popup
// ---------------------------------------------------------------------------

void Parameters::GUIInputPopup()
{
    // Only the set that took the right-click draws the popup.
    if (gEditor.popupSet != this || !gEditor.popupRecord) return;
    if (gEditor.popupRequest) {
        ImGui::OpenPopup("popup");
        gEditor.popupRequest = false;
    }
    if (!ImGui::BeginPopup("popup")) return;
    Parameter* record = gEditor.popupRecord;
    // The track's type can only be chosen for a record that has a track and is not bound.
    if (record->animation && !record->IsBound() && ImGui::BeginMenu("Type")) {
        for (int k = 0; k < kAnimationTypeCount; k++)
            if (ImGui::MenuItem(AnimationTypeNames[k], nullptr, record->animation->type == k))
                record->animation->type = k;
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Input")) {
        if (gEditor.refill) {
            CopyText(gEditor.inputName, record->inputName);
            gEditor.refill = false;
        }
        ImGui::InputText("##input_name", gEditor.inputName, kTextSize);
        if (!gEditor.message.empty()) ImGui::TextColored(kRed, "%s", gEditor.message.c_str());
        // Bind looks the name up among the engine's inputs. On success, the field and the message
        // are cleared and the popup closes; otherwise the popup stays open and shows the message.
        if (ImGui::Button("Input")) {
            const std::string inputName = gEditor.inputName;
            // A name no input has leaves the record unbound, its old name
            // included, so no save brings the stale binding back.
            if (record->Bind(inputName)) {
                gEditor.message.clear();
                gEditor.inputName[0] = '\0';
                gEditor.refill = true;
                ImGui::CloseCurrentPopup();
            } else {
                gEditor.message = inputName + " not found!";
            }
        }
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
}

// ---------------------------------------------------------------------------
// Schema
// ---------------------------------------------------------------------------

// Zeros of the new size in place of bounds that exist.
static void ResizeBounds(std::optional<std::vector<float>>& bounds, int size)
{
    // Existing bounds become zeros of the new length, so [0, 1] resized to 3 gives [0, 0, 0];
    // bounds that are absent stay absent.
    if (bounds) bounds = std::vector<float>(size_t(size), 0.0f);
}

// With no bounds, the row shows a "set" button that makes zeros of the size. With bounds, it shows
// the fields and an "unset" button. Both buttons share one ID, which works because only one of
// them is drawn in a frame.
static void BoundsRow(const char* text, const char* setId, const char* valueId, const char* unsetId, int size,
                      std::optional<std::vector<float>>& bounds, bool integers)
{
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
    if (!bounds) {
        if (ImGui::Button(setId)) bounds = std::vector<float>(size_t(size), 0.0f);
        return;
    }
    // A list shorter than the size (a hand-edited document) shows zeros for
    // what it lacks and takes the size once edited.
    float floats[4] = {0, 0, 0, 0};
    std::copy_n(bounds->begin(), std::min<size_t>(bounds->size(), size_t(size)), floats);
    bool changed;
    if (integers) {
        int ints[4];
        // Integer bounds are edited as ints and stored back as floats.
        for (int i = 0; i < 4; i++) ints[i] = jsonxx::ToInt(floats[i]);
        changed = InputInts(valueId, ints, size);
        for (int i = 0; i < 4; i++) floats[i] = float(ints[i]);
    } else {
        changed = InputFloats(valueId, floats, size);
    }
    // Only an edit rewrites the list, and the new list has exactly `size` entries.
    if (changed) bounds = std::vector<float>(floats, floats + size);
    ImGui::SameLine();
    if (ImGui::Button(unsetId)) bounds.reset();
}

void Parameters::GUIBounds(int size, std::optional<std::vector<float>>& min, std::optional<std::vector<float>>& max,
                           bool integers)
{
    // The size is held within 1..4 so the four-entry arrays in BoundsRow are never overrun.
    size = std::clamp(size, 1, 4);
    BoundsRow("min ", "set##set_min", "##min_value", "unset##set_min", size, min, integers);
    BoundsRow("max ", "set##set_max", "##max_value", "unset##set_max", size, max, integers);
}

// The left column lists the document's missing names and the set's records; selecting one loads
// the form, which the right column edits.
void Parameters::GUISchema()
{
    if (!gEditor.schemaOpen) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.25f, display.y * 0.25f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Schema", &gEditor.schemaOpen)) {
        ImGui::End();
        return;
    }
    SchemaForm& form = gEditor.form;
    // Highlights in the lists apply only when the form belongs to this set.
    const bool ours = form.set == this;
    ImGui::Columns(2, "schemaColumns", true);

    ImGui::BeginChild("childParameters", ImVec2(0, 0), false);
    if (!missing.empty()) {
        ImGui::Columns(2, "missingColumns", true);
        ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + 32);
        ImGui::TextColored(kGrey, "seq");
        ImGui::NextColumn();
        ImGui::TextColored(kGrey, "not used");
        ImGui::NextColumn();
        ImGui::Separator();
        for (size_t i = 0; i < missing.size(); i++) {
            ImGui::TextColored(kYellow, "%d", int(i + 1));
            ImGui::NextColumn();
            if (ImGui::Selectable(missing[i].c_str(), ours && !form.record && form.subject == missing[i])) {
                form = SchemaForm();
                form.set = this;
                form.subject = missing[i];
            }
            ImGui::NextColumn();
        }
        ImGui::Columns(1);
        ImGui::Separator();
    }
    if (!records.empty()) {
        ImGui::TextColored(kGrey, "name");
        ImGui::Separator();
        for (const auto& [recordName, record] : records) {
            // Selecting a record copies its type and size into the form; its bounds are edited on
            // the record itself.
            if (ImGui::Selectable(recordName.c_str(), ours && form.record && form.subject == recordName)) {
                form = SchemaForm();
                form.set = this;
                form.subject = recordName;
                form.record = true;
                form.type = record->type;
                form.size = std::clamp<int>(record->size, 1, 4);
            }
        }
    }
    ImGui::EndChild();
    ImGui::NextColumn();

    ImGui::BeginChild("childParameter", ImVec2(0, 0), false);
    Parameter* record = nullptr;
    // The record is looked up again by name each frame, because it may have been removed since it
    // was selected.
    if (form.set == this && form.record) {
        auto it = records.find(form.subject);
        if (it != records.end()) record = it->second;
        else form = SchemaForm();  // deleted behind the form's back
    }
    if (form.set == this) {
        ImGui::TextUnformatted("type");
        ImGui::SameLine();
        // The type is held within range only for the combo's label.
        if (ImGui::BeginCombo("##type_combo", ParameterTypeNames[std::clamp(form.type, 0, kParameterTypeCount - 1)])) {
            for (int k = 0; k < kParameterTypeCount; k++) {
                if (!ImGui::Selectable(ParameterTypeNames[k], k == form.type)) continue;
                form.type = k;
                // A colour needs at least three components, matching the size slider's lower end
                // for colours.
                if (k == Parameter::COLOR && form.size < 3) {
                    // The form's bounds follow its size, as the slider makes them.
                    form.size = 3;
                    ResizeBounds(form.min, form.size);
                    ResizeBounds(form.max, form.size);
                }
                // A selected record's type changes at once, with no Add step.
                if (record) record->type = k;
            }
            ImGui::EndCombo();
        }
        ImGui::TextUnformatted("size");
        ImGui::SameLine();
        int size = form.size;
        if (ImGui::SliderInt("##type_size", &size, form.type == Parameter::COLOR ? 3 : 1, 4, "%d")) {
            form.size = std::clamp(size, 1, 4);
            ResizeBounds(form.min, form.size);
            ResizeBounds(form.max, form.size);
            // Resizing a record replaces its existing bounds with zeros of the new size.
            if (record) {
                record->size = form.size;
                ResizeBounds(record->min, form.size);
                ResizeBounds(record->max, form.size);
            }
        }
        // Bounds are offered only for FLOAT and INT.
        if (form.type == Parameter::FLOAT || form.type == Parameter::INT) {
            const bool integers = form.type == Parameter::INT;
            if (record) GUIBounds(form.size, record->min, record->max, integers);
            else GUIBounds(form.size, form.min, form.max, integers);
        }
        if (!form.record) {
            if (ImGui::Button("Add")) {
                // The form resets whether or not AddRecord made a record.
                AddRecord(form.subject, form.type, form.size, form.min, form.max);
                form = SchemaForm();
            }
        } else if (ImGui::Button("Del")) {
            RemoveRecord(form.subject);
            form = SchemaForm();
        }
    }
    ImGui::EndChild();
    ImGui::Columns(1);
    ImGui::End();
}

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

void Parameters::GUI()
{
    // A closed window draws nothing, not even its schema window.
    if (!window.open) return;
    if (window.Begin(GetName().c_str(), 0)) {
        ImGui::BeginChild("childFilter", ImVec2(nameWidth + 300, 36), true);
        ImGui::PushItemWidth(-1);
        if (!gEditor.filterFilled) {
            CopyText(gEditor.filter, filter);
            gEditor.filterFilled = true;
        }
        ImGui::InputText("##filter_text", gEditor.filter, kTextSize);
        // The shared buffer is copied into this set's filter every frame it draws.
        filter = gEditor.filter;
        ImGui::PopItemWidth();
        ImGui::EndChild();
        ImGui::SameLine();
        const std::string schema =
            missing.empty() ? std::string("Schema") : StringFormat("Schema not found: %d", int(missing.size()));
        if (ImGui::Button(schema.c_str())) gEditor.schemaOpen = true;
        GUIParameters(false);
        GUISchema();
    }
    window.End();
}
