// The camera windows.
//
//   Settings   the navigation row under each camera's window
//   Windows    the camera windows, the list, the copy/paste popup, the view

#include "cameras/cameras.h"

#include <cfloat>
#include <imgui.h>

#include <engine.h>
#include "data/widgets.h"
#include "log/log.h"
#include "log/strings.h"
#include "window/window.h"

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

void Camera::GUIOptions()
{
    auto number = [](const char* text, const char* id, float* value) {
        ImGui::SameLine();
        ImGui::TextUnformatted(text);
        ImGui::SameLine();
        ImGui::PushItemWidth(64);
        ImGui::InputFloat(id, value, 0.0f, 0.0f, "%f");
        ImGui::PopItemWidth();
    };
    ImGui::TextUnformatted("mouse");
    ImGui::SameLine();
    ImGui::PushItemWidth(64);
    ImGui::InputFloat("##mouse", &lookSpeed, 0.0f, 0.0f, "%f");
    ImGui::PopItemWidth();
    number("pan", "##pan", &panSpeed);
    number("key", "##key", &moveSpeed);
    number("wheel", "##wheel", &rollSpeed);
    ImGui::SameLine();
    ImGui::TextUnformatted("grid");
    ImGui::SameLine();
    ImGui::Checkbox("##grid", &grid);
    number("scale", "##scale", &scale);
    ImGui::SameLine();
    ImGui::TextUnformatted("step");
    ImGui::SameLine();
    ImGui::PushItemWidth(92);
    ImGui::InputInt("##step", &step, 1, 100);
    ImGui::PopItemWidth();
    ImGui::SameLine();
    ImGui::TextUnformatted("lines");
    ImGui::SameLine();
    ImGui::Checkbox("##lines", &lines);
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

void Cameras::View()
{
    if (selected == cameras.end()) return;
    // Every press steps once, however short: up to the next camera, round to
    // the first, down to the previous, round to the last.
    for (int up = WindowTakeKeyPresses(265).count; up > 0; up--)
        if (++selected == cameras.end()) selected = cameras.begin();
    for (int down = WindowTakeKeyPresses(264).count; down > 0; down--) {
        if (selected == cameras.begin()) selected = cameras.end();
        --selected;
    }
    ImGui::PushStyleColor(ImGuiCol_MenuBarBg, ImVec4(1, 0, 0, 1));
    if (ImGui::BeginMainMenuBar()) {
        ImGui::TextUnformatted(selected->first.c_str());
        ImGui::EndMainMenuBar();
    }
    ImGui::PopStyleColor();
    selected->second->Update();
}

void Cameras::GUI()
{
    for (auto& [cameraName, camera] : cameras) {
        if (!camera->window.open) continue;
        ImGui::SetNextWindowSizeConstraints(ImVec2(445, 182), ImVec2(FLT_MAX, 182));
        const Parameter* fovy = camera->records.count("fovy") ? camera->records.at("fovy") : nullptr;
        const size_t keys = fovy && fovy->animation ? fovy->animation->Keys().size() : 0;
        const std::string title = keys ? StringFormat("%s key(%d)", cameraName.c_str(), int(keys)) : cameraName;
        // The table ends with the camera's navigation settings.
        Camera& shown = *camera;
        shown.window.Draw(title, ImGuiWindowFlags_NoScrollbar, [&shown] { shown.GUIParameters(true); });
    }
    DrawWindow(0, [this] { List(); });
}

void Cameras::List()
{
    ImGui::Columns(4, "cameraColumns", true);
    ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + 32);
    ImGui::SetColumnOffset(2, ImGui::GetColumnOffset(1) + 40);
    ImGui::SetColumnOffset(3, ImGui::GetColumnOffset(2) + 44);
    ImGui::TextColored(ImVec4(0.5f, 0.5f, 0.5f, 1), "seq");
    ImGui::NextColumn();
    ImGui::TextColored(ImVec4(0.25f, 0.75f, 0.25f, 1), "keys");
    ImGui::NextColumn();
    ImGui::NextColumn();
    ImGui::TextColored(ImVec4(0.5f, 0.5f, 0.5f, 1), "name");
    ImGui::NextColumn();
    ImGui::Separator();

    int seq = 0;
    for (auto camera = cameras.begin(); camera != cameras.end(); ++camera) {
        const std::string& cameraName = camera->first;
        const int keys = camera->second->KeyCount();
        ImGui::TextColored(ImVec4(1, 1, 0, 1), "%d", ++seq);
        ImGui::NextColumn();
        if (keys) ImGui::Text("%d", keys);
        ImGui::NextColumn();
        if (camera != selected && keys == 0 &&
            GUIDeleteButton(StringFormat("Del##del_button%s", cameraName.c_str()).c_str()))
            deletion.Ask(cameraName, "Delete camera \"" + cameraName + "\"?");
        ImGui::NextColumn();
        if (ImGui::Selectable(cameraName.c_str(), camera == selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            selected = camera;
            if (ImGui::IsMouseDoubleClicked(0)) camera->second->window.open = true;
        }
        if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(1)) {
            popupCamera = camera->second.get();
            ImGui::OpenPopup("popup");
        }
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    // Found again by name: the camera may have gone since the question.
    if (deletion.Confirmed()) Remove(cameras.find(deletion.subject));
    // Inside the window: the popup is found by the id it was opened with.
    CopyPastePopup();
}

void Cameras::CopyPastePopup()
{
    if (!ImGui::BeginPopup("popup")) return;
    if (ImGui::MenuItem("Copy")) copySource = popupCamera;
    if (copySource && ImGui::MenuItem("Paste") && popupCamera) {
        LOG_INFO("%s -> %s", copySource->name.c_str(), popupCamera->name.c_str());
        popupCamera->CopyValues(copySource);
    }
    ImGui::EndPopup();
}
