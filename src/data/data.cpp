#include "data/data.h"

#include <GLFW/glfw3.h>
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

void GUIWindow::Load(const jsonxx::Object& owner, const std::string& suffix)
{
    const std::string key = "gui" + suffix;
    if (!owner.has<jsonxx::Object>(key)) return;
    const jsonxx::Object& state = owner.get<jsonxx::Object>(key);
    open = state.get<jsonxx::Number>("open") != 0;
    if (!state.has<jsonxx::Array>("data")) return;

    const jsonxx::Array& data = state.get<jsonxx::Array>("data");
    std::array<float, 4> loaded = {};
    for (size_t i = 0; i < 4; i++) loaded[i] = jsonxx::ToFloat(data.get<jsonxx::Number>(i));
    // A place that is not a number would travel to the GUI and back into
    // the next save, where it could not be read again.
    for (float v : loaded)
        if (!std::isfinite(v)) return;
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
        if (!root.has<jsonxx::Object>(name)) {
            if (root.members().count(name))
                LOG_LOAD_DROPPED("%s: the part \"%s\" is not an object, left out: the part keeps what it holds",
                                 place.c_str(), name.c_str());
            continue;
        }
        const jsonxx::Object& object = root.get<jsonxx::Object>(name);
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

void DataForEachObject(const jsonxx::Object& o, const std::string& key, const std::string& owner,
                       const std::function<void(size_t index, const jsonxx::Object& entry)>& each)
{
    if (!o.has<jsonxx::Array>(key)) return;
    const jsonxx::Array& list = o.get<jsonxx::Array>(key);
    for (size_t i = 0; i < list.size(); i++) {
        if (list.has<jsonxx::Object>(i)) each(i, list.get<jsonxx::Object>(i));
        else LOG_LOAD_DROPPED("%s: entry %zu of \"%s\" is not an object, skipped", owner.c_str(), i, key.c_str());
    }
}
