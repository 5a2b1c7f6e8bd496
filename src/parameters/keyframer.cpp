// The keyframe timeline.
//
//   View maths    time <-> x, fitting, zoom, pan and the scrub's snap
//   Document      the persisted view
//   Actions       toggle, delete, step, move, reset, clear, lock, release
//   Drawing       the dots, their tooltips, the grid, the cursor, the labels
//   Input         mouse, keys, the menu and the New Time dialog
//   View          one frame of the whole editor

#include "parameters/keyframer.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>

#include "engine/context.h"
#include "log/strings.h"
#include "parameters/parameters.h"
#include "parameters/sync.h"

// ---------------------------------------------------------------------------
// View maths
// ---------------------------------------------------------------------------

float KeyFramerViewEnd(int end)
{
    // A demo with end 0 or a very short one still gets a view kKeyFramerMinWidth wide.
    return std::max(float(end), kKeyFramerMinWidth);
}

KeyFramerSpan KeyFramerFit(KeyFramerSpan view, int end)
{
    // A width that is NaN, infinite or negative becomes the whole timeline. A finite one below the
    // minimum is raised to it on the next line.
    if (!std::isfinite(view.width) || view.width < 0) view.width = KeyFramerViewEnd(end);
    if (view.width < kKeyFramerMinWidth) view.width = kKeyFramerMinWidth;
    // Only the left edge is clamped; a view past the end stays and shows empty time.
    if (!std::isfinite(view.from) || view.from < 0) view.from = 0;
    return view;
}

float KeyFramerTimeToX(const KeyFramerSpan& view, float time, float x0, float x1)
{
    // The negated test also catches a NaN width. Example: view {1000, 2000}, x0 100, x1 500: time
    // 2000 maps to 100 + 400 * 1000 / 2000 = 300.
    if (!(view.width > 0)) return x0;
    return x0 + (x1 - x0) * (time - view.from) / view.width;
}

float KeyFramerXToTime(const KeyFramerSpan& view, float x, float x0, float x1)
{
    // The inverse of KeyFramerTimeToX: with the same numbers, x 300 gives 1000 + 200 / 400 * 2000
    // = 2000.
    if (!(x1 > x0)) return view.from;
    return view.from + (x - x0) / (x1 - x0) * view.width;
}

KeyFramerSpan KeyFramerZoom(const KeyFramerSpan& view, float wheel, float fraction, int end, bool hovered)
{
    // Each wheel step scales the width by 1/1.1 upward and by 1.1 downward, so width 1000 with
    // wheel 1 becomes about 909.
    const float factor = std::pow(1.1f, -wheel);
    const float width = view.width * factor;
    const float whole = KeyFramerViewEnd(end);
    // Both limits apply even when the mouse is off the view: too narrow keeps the left edge, and
    // too wide shows everything from 0.
    if (width < kKeyFramerMinWidth) return {view.from, kKeyFramerMinWidth};
    if (width > whole) return {0, whole};
    if (!hovered) return view;
    // The time under the mouse stays where it was.
    const float before = fraction * view.width + view.from;
    // Example: from 0, width 1000, fraction 0.5 gives before 500. The new width 909.1 gives from 0
    // - (454.5 - 500) = 45.5, and 45.5 + 454.5 is again 500. From can turn negative here; View
    // clamps it.
    return {view.from - ((fraction * width + view.from) - before), width};
}

float KeyFramerPan(float panFrom, float dx, float width, float innerWidth)
{
    if (!(innerWidth > 0)) return panFrom;
    // dx pixels become ms at the current scale, and dragging right moves the view earlier.
    // Example: width 2000 over 400 px with dx 40 starts the view 200 ms earlier.
    return panFrom - dx * width / innerWidth;
}

int KeyFramerScrubTime(const Sync& sync, float t, int end)
{
    int time = jsonxx::ToInt(t);
    // Without a tempo there are no rows to snap to: the mouse's own time.
    if (sync.GetTempo().valid) time = sync.TimeAt(sync.OrderOf(time), sync.GetRow(time));
    // A negative end clamps to 0, which keeps std::clamp's low bound at or below its high bound.
    return std::clamp(time, 0, std::max(end, 0));
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

void KeyFramer::Load(const jsonxx::Object& o, const DataPlace& place)
{
    // Whatever these leave NaN, negative or too narrow, View refits through KeyFramerFit on its
    // next frame.
    DataRead(o, "keyFramerFrom", place, viewFrom);
    DataRead(o, "keyFramerWidth", place, viewWidth);
}

void KeyFramer::Save(jsonxx::Object& o) const
{
    o << "keyFramerFrom" << viewFrom;
    o << "keyFramerWidth" << viewWidth;
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

namespace {

int EndTime()
{
    const Sync* sync = EngineSync();
    // Without a sync the end is 0, and the view falls back to the minimum width.
    return sync ? sync->EndTime() : 0;
}

// "order:row" when the timeline shows them and has a tempo, else ms.
std::string TimeLabel(int time)
{
    const Sync* sync = EngineSync();
    if (sync && sync->orderRow && sync->GetTempo().valid)
        return StringFormat("%d:%d", sync->OrderOf(time), sync->GetRow(time));
    return StringFormat("%d", time);
}

// The one New Time dialog: which keyframer asked for it, and its fields.
struct NewTime {
    // Only one dialog exists across all keyframers. owner ties it to the one that opened it, and
    // the others skip it in NewTimeDialog.
    KeyFramer* owner = nullptr;
    bool request = false;
    int order = 0;
    int row = 0;
} gNewTime;

}  // namespace

KeyFramer::~KeyFramer()
{
    // Resetting here keeps owner from ever pointing at a destroyed keyframer.
    if (gNewTime.owner == this) gNewTime = NewTime();
}

void KeyFramer::ToggleSelected()
{
    // Records reported bound are skipped.
    for (size_t i = 0; i < owner->order.size(); i++)
        if (owner->IsSelected(i) && !owner->order[i]->IsBound()) owner->order[i]->ToggleKey();
}

void KeyFramer::DeleteSelected()
{
    // -1 means no key is selected.
    if (selectedTime == -1) return;
    for (size_t i = 0; i < owner->order.size(); i++) {
        Parameter* record = owner->order[i];
        if (!owner->IsSelected(i) || !record->animation) continue;
        record->animation->RemoveKey(selectedTime);
        // A track left without keys is destroyed, so the record has no animation afterwards.
        if (record->animation->Keys().empty()) record->animation.reset();
    }
}

void KeyFramer::StepSelected(int rows)
{
    for (size_t i = 0; i < owner->order.size(); i++) {
        if (!owner->IsSelected(i)) continue;
        Parameter* record = owner->order[i];
        const int time = record->StepKeyTime(selectedTime, rows);
        // A -1 from StepKeyTime leaves that record's key where it was.
        if (time != -1) record->MoveKey(selectedTime, time);
        selectedTime = time;
    }
}

bool KeyFramer::MoveSelectedTo(int order, int row)
{
    const Sync* sync = EngineSync();
    // Moving by order and row needs a valid tempo. Without one, or without a selection, the
    // dialog's fields stay as they were.
    if (selectedTime == -1 || !sync || !sync->GetTempo().valid) return false;
    const int time = sync->TimeAt(order, row);
    bool moved = false;
    // Every record, selected or not, moves its key at selectedTime if it has one. The selection
    // follows only when at least one key moved.
    for (const auto& entry : owner->records)
        if (entry.second->MoveKey(selectedTime, time)) moved = true;
    if (moved) selectedTime = time;
    return moved;
}

void KeyFramer::Reset()
{
    viewFrom = 0;
    // The whole timeline from 0.
    viewWidth = KeyFramerViewEnd(EndTime());
}

void KeyFramer::ClearKeys()
{
    // Tracks stay with empty key lists, unlike DeleteSelected, which drops emptied tracks.
    for (const auto& entry : owner->records)
        if (entry.second->animation) entry.second->animation->ClearKeys();
}

void KeyFramer::Lock()
{
    // Here locked only changes the selected dot's colour to magenta. What locking does to the keys
    // is up to the parameters.
    locked = true;
    owner->LockKeys(selectedTime);
}

void KeyFramer::Release()
{
    // Selection and hover are cleared, so the next frame starts with nothing picked.
    selectedTime = -1;
    hoveredRecord = nullptr;
    hoveredTime = -1;
    locked = false;
    owner->ReleaseKeys();
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

static constexpr float kRowTop = 16;
// Row i of the visible records lies at top + 16 + 23 * i, so row 2 sits at top + 62.
static constexpr float kRowHeight = 23;

void KeyFramer::DrawKeys(float top)
{
    // Reset each frame; set again only if a dot is hovered while drawing.
    hoveredRecord = nullptr;
    hoveredTime = -1;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const KeyFramerSpan view{viewFrom, viewWidth};
    const ImU32 line = ImGui::GetColorU32(ImVec4(0.25f, 0.25f, 0.25f, 1));
    // i is the visible row, so a record without a track still takes its row height and only its
    // line and dots are skipped.
    for (size_t i = 0; i < owner->visible.size(); i++) {
        Parameter* record = owner->visible[i]->second;
        if (!record->animation) continue;
        const float y = top + kRowTop + kRowHeight * float(i);
        draw->AddLine(ImVec2(x0, y), ImVec2(x1, y), line, 1.0f);
        // Rows keep their dots apart when two records have a key at one time.
        ImGui::PushID(int(i));
        const AnimationKeyList& keys = record->animation->Keys();
        for (size_t k = 0; k < keys.size(); k++) {
            const int time = keys[k].time;
            const float x = KeyFramerTimeToX(view, float(time), x0, x1);
            // A dot out of sight costs no item.
            if (x < x0 - 4 || x > x1 + 4) continue;
            ImGui::SetCursorScreenPos(ImVec2(x - 4, y - 4));
            // Row ID plus key time keeps a dot's button ID the same while the view pans or zooms.
            ImGui::PushID(time);
            // An 8 by 8 invisible button centred on the key takes hover and clicks. The circle is
            // drawn on its own.
            ImGui::InvisibleButton("##key", ImVec2(8, 8));
            ImGui::PopID();
            const bool hovered = ImGui::IsItemHovered();
            const bool active = ImGui::IsItemActive();
            ImU32 colour;
            // Hover wins over selection. Selection is matched by time, so a key at the selected
            // time is yellow, or magenta when locked, in every row.
            if (hovered || active) colour = ImGui::GetColorU32(ImGuiCol_PlotLinesHovered);
            else if (time == selectedTime)
                colour = ImGui::GetColorU32(locked ? ImVec4(1, 0, 1, 1) : ImVec4(1, 1, 0, 1));
            else colour = ImGui::GetColorU32(ImGuiCol_PlotLines);
            draw->AddCircleFilled(ImVec2(x, y), 4, colour, 12);
            // keyClicked tells Mouse that this press belongs to a dot.
            if (active && ImGui::IsMouseClicked(0)) {
                selectedTime = time;
                keyClicked = true;
            }
            if (hovered) {
                hoveredRecord = record;
                hoveredTime = time;
            }
            if (hovered || active) KeyTooltip(*record, keys[k]);
        }
        ImGui::PopID();
    }
}

std::string KeyFramerTooltip(const char* name, const Parameter& record, const AnimationKey& key)
{
    const int type = record.animation ? record.animation->type : -1;
    // No track, or a type outside 0 to 8, gives an empty interpolation name.
    const char* ip = type >= 0 && type < kAnimationTypeCount ? AnimationTypeNames[type] : "";
    const std::string time = TimeLabel(key.time);
    const float* v = key.value;
    // Labels are padded so the colons line up. Sizes other than 1 to 4 give empty text, and
    // KeyTooltip then shows nothing.
    switch (record.size) {
    case 1:
        return StringFormat("  name: %s \n    ip: %s\n  time: %s\n value: %f ", name, ip, time.c_str(), v[0]);
    case 2:
        return StringFormat("   name: %s \n     ip: %s\n   time: %s\n values: %f %f ", name, ip, time.c_str(), v[0],
                            v[1]);
    case 3:
        return StringFormat("   name: %s \n     ip: %s\n   time: %s\n values: %f %f %f ", name, ip, time.c_str(), v[0],
                            v[1], v[2]);
    case 4:
        return StringFormat("   name: %s \n     ip: %s\n   time: %s\n values: %f %f %f %f ", name, ip, time.c_str(),
                            v[0], v[1], v[2], v[3]);
    default:
        return "";
    }
}

void KeyFramer::KeyTooltip(const Parameter& record, const AnimationKey& key)
{
    const char* name = "";
    // A linear scan finds the name that holds this record; without a match the name stays empty.
    for (const auto& entry : owner->records)
        if (entry.second == &record) name = entry.first.c_str();
    const std::string text = KeyFramerTooltip(name, record, key);
    if (text.empty()) return;
    ImGui::SetTooltip("%s", text.c_str());
    // Stops View from replacing this tooltip with the time tooltip.
    keyTooltip = true;
}

// The order a view time falls in, for any time a document can hold.
static int64_t OrderIndex(float time, int orderMs)
{
    // Worked in double and clamped before the cast: a negative time gives order 0. Example: time
    // 2500 with orderMs 1000 gives 2.
    return int64_t(std::clamp(std::floor(double(time) / orderMs), 0.0, 1e15));
}

void KeyFramer::DrawTimeline(float top, float bottom, float firstLine, float childHeight)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const KeyFramerSpan view{viewFrom, viewWidth};
    const int end = EndTime();
    const Sync* sync = EngineSync();
    const Tempo tempo = sync ? sync->GetTempo() : Tempo(-1);
    if (tempo.valid) {
        // Whole orders from 0 to end: end 9999 with orderMs 1000 gives 10, numbered 0 to 9.
        const int64_t orders = (int64_t(end) + 1) / tempo.orderMs;
        const float pixels = x1 - x0;
        // Only the orders in sight, and only a level whose lines stand at
        // least a pixel apart: a long demo at a fast tempo must not cost
        // millions of lines a frame.
        const int64_t first = OrderIndex(viewFrom, tempo.orderMs);
        // first may exceed last, and then no line is drawn.
        const int64_t last = std::min(orders - 1, OrderIndex(viewFrom + viewWidth, tempo.orderMs));
        auto lineAt = [&](int64_t time, ImU32 colour) {
            const float x = KeyFramerTimeToX(view, float(time), x0, x1);
            // Lines outside the inner rect are skipped.
            if (x >= x0 && x <= x1) draw->AddLine(ImVec2(x, top), ImVec2(x, bottom), colour);
        };
        // Row lines need the view to show under a sixteenth of the demo, and a row at least a
        // pixel wide. Example: end 60000, width 3000, 400 px, rowMs 125: 20 > 16 and 125 * 400 /
        // 3000 is about 16.7. Row 0 is left to the brighter order line.
        if (float(end) / viewWidth > 16 && float(tempo.rowMs) * pixels / viewWidth >= 1) {
            const ImU32 colour = ImGui::GetColorU32(ImVec4(0.125f, 0.125f, 0.125f, 1));
            for (int64_t o = first; o <= last; o++)
                for (int r = 1; r < Sync::kRowsPerOrder; r++)
                    lineAt((o * Sync::kRowsPerOrder + r) * tempo.rowMs, colour);
        }
        // Order lines pass the same pixel test, at the order's width.
        if (float(tempo.orderMs) * pixels / viewWidth >= 1) {
            const ImU32 colour = ImGui::GetColorU32(ImVec4(0.25f, 0.25f, 0.25f, 1));
            for (int64_t o = first; o <= last; o++) lineAt(o * tempo.orderMs, colour);
        }
    }

    // The current time: a dashed line, white then black.
    const int now = AnimationCurrentTime();
    const float cursor = KeyFramerTimeToX(view, float(now), x0, x1);
    const ImU32 white = ImGui::GetColorU32(ImVec4(1, 1, 1, 1));
    const ImU32 black = ImGui::GetColorU32(ImVec4(0, 0, 0, 1));
    int piece = 0;
    // Pieces of 4 pixels; the last is cut at bottom.
    for (float y = top; y < bottom; y += 4, piece++)
        draw->AddLine(ImVec2(cursor, y), ImVec2(cursor, std::min(y + 4, bottom)), piece % 2 ? black : white);

    const std::string label = TimeLabel(now);
    // The label sits 22 px above the child's bottom, just right of the cursor.
    draw->AddText(ImVec2(cursor + 3, firstLine + childHeight - 22), ImGui::GetColorU32(ImVec4(0.5f, 0.5f, 0.5f, 1)),
                  label.c_str());
    const ImU32 edge = ImGui::GetColorU32(ImVec4(0.75f, 0.75f, 0, 1));
    const std::string left = TimeLabel(jsonxx::ToInt(viewFrom));
    draw->AddText(ImVec2(x0 + 3, firstLine - 8), edge, left.c_str());
    const std::string right = TimeLabel(jsonxx::ToInt(viewFrom + viewWidth));
    // The right edge's label is moved left by its measured width so it ends inside the view.
    draw->AddText(ImVec2(x1 - 2 - ImGui::CalcTextSize(right.c_str()).x, firstLine - 8), edge, right.c_str());
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

void KeyFramer::Mouse(bool hovered)
{
    const ImGuiIO& io = ImGui::GetIO();
    const bool doubleClick = ImGui::IsMouseDoubleClicked(0);
    // A press on a dot selects it; it never starts a scrub.
    if (hovered && ImGui::IsMouseClicked(0) && !doubleClick && !keyClicked) scrubbing = true;
    if (ImGui::IsMouseReleased(0)) {
        scrubbing = false;
        // A double click toggles once: here when press and release fall in one frame, otherwise in
        // the last branch on the press frame.
        if (doubleClick) ToggleSelected();
    } else if (scrubbing && !keyClicked && !io.KeyShift && !doubleClick) {
        Sync* sync = EngineSync();
        if (!sync) return;
        const int end = sync->EndTime();
        const int time = KeyFramerScrubTime(*sync, KeyFramerXToTime({viewFrom, viewWidth}, io.MousePos.x, x0, x1), end);
        // While the engine runs and has a SetTime, the host moves the time. Otherwise the sync's
        // own time is written.
        if (EngineActive() && sync->timeControl && sync->timeControl->SetTime) sync->timeControl->SetTime(time);
        else sync->time = time;
    } else if (doubleClick) {
        ToggleSelected();
    }
}

void KeyFramer::HandleKeys()
{
    // Keys typed into a text field are the field's: Delete there must not
    // take keyframes with it.
    if (ImGui::GetIO().WantTextInput) return;
    if (ImGui::IsKeyPressed(261)) DeleteSelected();  // Delete
    if (ImGui::IsKeyPressed(334)) StepSelected(1);   // keypad +
    if (ImGui::IsKeyPressed(333)) StepSelected(-1);  // keypad -
}

void KeyFramer::Menu(bool open)
{
    // View asks for this on a right click over the child; the popup then stays until dismissed.
    if (open) ImGui::OpenPopup("popup_menu");
    if (ImGui::BeginPopup("popup_menu")) {
        if (ImGui::MenuItem("Reset")) Reset();
        if (ImGui::MenuItem("Clear")) ClearKeys();
        if (ImGui::MenuItem("Lockeys")) Lock();
        if (ImGui::MenuItem("ReleaseKeys")) Release();
        // The Time item needs a selection, since the dialog edits the selected key's time.
        if (selectedTime != -1) {
            ImGui::Separator();
            if (ImGui::MenuItem("Time")) {
                gNewTime.owner = this;
                gNewTime.request = true;
            }
        }
        ImGui::EndPopup();
    }
    // Called every frame outside BeginPopup, so the modal stays after the menu closes.
    NewTimeDialog();
}

void KeyFramer::NewTimeDialog()
{
    if (gNewTime.owner != this) return;
    // The fields are seeded from the selected time once, on the frame of the request. Later frames
    // edit the copies in gNewTime.
    if (gNewTime.request) {
        ImGui::OpenPopup("New Time");
        const Sync* sync = EngineSync();
        gNewTime.order = sync ? sync->OrderOf(selectedTime) : 0;
        gNewTime.row = sync ? sync->GetRow(selectedTime) : 0;
        gNewTime.request = false;
    }
    if (!ImGui::BeginPopupModal("New Time", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // Edits reach gNewTime only through a successful move, read back from the new selected time.
    int order = gNewTime.order;
    int row = gNewTime.row;
    ImGui::TextUnformatted("order");
    ImGui::SameLine();
    bool changed = ImGui::InputInt("##order", &order, 1, 100);
    ImGui::TextUnformatted("row  ");
    ImGui::SameLine();
    changed |= ImGui::InputInt("##row", &row, 1, 100);
    // A move no key can make leaves the fields as they were.
    if (changed && MoveSelectedTo(order, row)) {
        // EngineSync is not null here, because MoveSelectedTo returns true only with a sync.
        gNewTime.order = EngineSync()->OrderOf(selectedTime);
        gNewTime.row = EngineSync()->GetRow(selectedTime);
    }
    if (ImGui::Button("Close")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// ---------------------------------------------------------------------------
// View
// ---------------------------------------------------------------------------

void KeyFramer::View(const char* name, float height)
{
    const int end = EndTime();
    // Fitting every frame repairs a view that loading or zooming left NaN, negative or too narrow.
    const KeyFramerSpan fitted = KeyFramerFit({viewFrom, viewWidth}, end);
    viewFrom = fitted.from;
    viewWidth = fitted.width;

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 8));
    // The name in the ID keeps two keyframers in one window from sharing child state.
    const std::string id = std::string(name ? name : "") + " childKeyFrames";
    ImGui::BeginChild(id.c_str(), ImVec2(0, height), true, ImGuiWindowFlags_NoMove);
    const ImRect inner = ImGui::GetCurrentWindow()->InnerRect;
    // Every time-to-x conversion this frame uses these inner edges.
    x0 = inner.Min.x;
    x1 = inner.Max.x;
    const float firstLine = ImGui::GetCursorScreenPos().y;
    // Reset before DrawKeys sets them; Mouse and the tooltip below read them.
    keyClicked = false;
    keyTooltip = false;
    DrawKeys(inner.Min.y);

    const ImGuiIO& io = ImGui::GetIO();
    // These flags keep hovered true while a popup or a dot's active button blocks the window, so
    // scrubbing and the menu still see the mouse.
    const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup |
                                                ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (hovered && !keyTooltip) {
        const float t = KeyFramerXToTime({viewFrom, viewWidth}, io.MousePos.x, x0, x1);
        // The time tooltip shows only within 0 to end.
        if (t >= 0 && t <= float(end)) {
            const int time = jsonxx::ToInt(t);
            const Sync* sync = EngineSync();
            ImGui::SetTooltip(" %d \n %d:%d", time, sync ? sync->OrderOf(time) : 0, sync ? sync->GetRow(time) : 0);
        }
    }
    // Drawn after the dots, so the grid and cursor lie over them.
    DrawTimeline(inner.Min.y, inner.Max.y, firstLine, height);
    Mouse(hovered);

    // Wheel zoom only when ImGui wants the mouse and has a position for it. fraction is the
    // mouse's share of the width: 0.25 at a quarter across.
    if (io.WantCaptureMouse && io.MousePos.x >= 0 && io.MousePos.y >= 0) {
        const float fraction = x1 > x0 ? (io.MousePos.x - x0) / (x1 - x0) : 0;
        const KeyFramerSpan zoomed = KeyFramerZoom({viewFrom, viewWidth}, io.MouseWheel, fraction, end, hovered);
        viewFrom = zoomed.from;
        viewWidth = zoomed.width;
    }

    if (ImGui::IsMouseReleased(0)) panning = false;
    // The total drag since the press is applied to panFrom, so steps do not add up.
    if (panning) viewFrom = KeyFramerPan(panFrom, ImGui::GetMouseDragDelta(0).x, viewWidth, x1 - x0);
    // Shift-drag starts panning; Mouse skips scrubbing while Shift is held.
    if (!panning && hovered && ImGui::IsMouseDragging(0) && io.KeyShift) {
        panning = true;
        panFrom = viewFrom;
    }

    HandleKeys();
    ImGui::EndChild();
    ImGui::PopStyleVar();

    // Scoped by this keyframer, so each one has its own popup_menu.
    ImGui::PushID(this);
    Menu(hovered && ImGui::IsMouseClicked(1));
    ImGui::PopID();
    // A zoom can leave from negative; the view must not start before 0.
    if (viewFrom < 0) viewFrom = 0;
}
