// The Sync editor window and its part form.

#include "parameters/sync.h"

#include <cstring>
#include <imgui.h>

#include "log/strings.h"

namespace {

// The one part form, shared by every use and kept for the program's life.
struct PartForm {
    char name[128] = {};
    // Begin and end start at -1, so saving the form without entering them fails in AddPart with
    // "Invalid begin!"; negative entries are refused there as well.
    int begin[2] = {-1, -1};
    int end[2] = {-1, -1};
    float color[3] = {0, 0, 0};
    std::string message;
    bool open = false;

    // Assigning a fresh form also clears the previous attempt's name and its error message, so a
    // reopened form never shows an old failure.
    void Reset() { *this = PartForm(); }
} gPartForm;

}  // namespace

void Sync::GUI()
{
    DrawWindow(ImGuiWindowFlags_AlwaysAutoResize, [this] { Contents(); });
}

void Sync::Contents()
{
    ImGui::BeginChild("consts", ImVec2(200, 80), false);
    ImGui::Text("time   : %d\n", time);
    ImGui::Text("length : %d\n", length);
    ImGui::Text("fps    : %d\n", fps);
    if (ImGui::Button("Add part")) {
        gPartForm.Reset();
        // The default name counts the stored parts: with two parts it offers "part03". If a part
        // of that name already exists, Save fails with "Duplicate name!" until the name is
        // changed.
        snprintf(gPartForm.name, sizeof(gPartForm.name), "part%02d", int(parts.size()) + 1);
        // Passed to BeginPopupModal as its open flag, which gives the modal a close button that
        // clears it.
        gPartForm.open = true;
        ImGui::OpenPopup("Add part");
    }
    // Sized to its fields: without this a new modal shrinks its fields'
    // width and its own until they cannot be used.
    if (ImGui::BeginPopupModal("Add part", &gPartForm.open, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("name ");
        ImGui::SameLine();
        ImGui::InputText("##name", gPartForm.name, sizeof(gPartForm.name));
        ImGui::Text("begin");
        ImGui::SameLine();
        ImGui::InputInt2("##begin", gPartForm.begin);
        ImGui::Text("end  ");
        ImGui::SameLine();
        ImGui::InputInt2("##end", gPartForm.end);
        ImGui::Text("color");
        ImGui::SameLine();
        ImGui::ColorEdit3("##color", gPartForm.color, ImGuiColorEditFlags_NoAlpha);
        if (ImGui::Button("Save")) {
            SyncPart part;
            part.beginOrder = gPartForm.begin[0];
            part.beginRow = gPartForm.begin[1];
            part.endOrder = gPartForm.end[0];
            part.endRow = gPartForm.end[1];
            memcpy(part.color, gPartForm.color, sizeof(part.color));
            // The message is "" on success or AddPart's complaint; it is kept across frames, so
            // the red text below stays until the next Save or a Reset.
            gPartForm.message = AddPart(gPartForm.name, part);
            // On failure the popup stays open with its entries intact, so only the wrong field
            // needs editing.
            if (gPartForm.message.empty()) ImGui::CloseCurrentPopup();
        }
        if (!gPartForm.message.empty()) ImGui::TextColored(ImVec4(1, 0, 0, 1), "%s", gPartForm.message.c_str());
        ImGui::EndPopup();
    }
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::BeginChild("inputs", ImVec2(200, 80), false);
    // Edited in place: a value outside 1..15000 makes the Tempo invalid, and then rows and orders
    // read 0 and stepping leaves the time unchanged.
    ImGui::InputInt("bpm", &bpm, 1, 100);
    ImGui::Checkbox("order:row", &orderRow);
    ImGui::Checkbox("save time", &saveTime);
    ImGui::EndChild();

    if (!parts.empty()) {
        ImGui::BeginChild("parts", ImVec2(400, 400), false);
        // Five columns: name, begin, end, color and the delete button. Every cell ends with
        // NextColumn, so one missing call shifts every later cell.
        ImGui::Columns(5, nullptr, true);
        const ImVec4 header(0, 1, 1, 1);
        for (const char* title : {"name", "begin", "end", "color", ""}) {
            ImGui::TextColored(header, "%s", title);
            ImGui::NextColumn();
        }
        ImGui::Separator();
        for (auto& [name, part] : parts) {
            ImGui::Text("%s", name.c_str());
            ImGui::NextColumn();
            ImGui::Text("%d:%d", part.beginOrder, part.beginRow);
            ImGui::NextColumn();
            ImGui::Text("%d:%d", part.endOrder, part.endRow);
            ImGui::NextColumn();
            // The "##" label hides its text but gives each swatch its own ID from the part name,
            // which is unique as a map key; the color is edited on the stored part itself.
            ImGui::ColorEdit3(StringFormat("##%s_color", name.c_str()).c_str(), part.color,
                              ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoInputs);
            ImGui::NextColumn();
            // The button only asks; erasing here would invalidate the range-for's iterator over
            // parts.
            if (ImGui::Button(StringFormat("del##%s", name.c_str()).c_str()))
                deletion.Ask(name, "Delete part \"" + name + "\"?");
            ImGui::NextColumn();
        }
        ImGui::Columns(1);
        // The erase comes after the loop, so the map is never changed while it is being iterated.
        if (deletion.Confirmed()) parts.erase(deletion.subject);
        ImGui::EndChild();
    }
}
