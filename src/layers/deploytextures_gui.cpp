// The deployed-texture naming dialog and list window.

#include "layers/deploytextures.h"

#include <cstdio>
#include <imgui.h>

#include "data/widgets.h"
#include "log/strings.h"

// ---------------------------------------------------------------------------
// GUI
// ---------------------------------------------------------------------------

void DeployTextures::NamingDialog()
{
    // Nothing was deployed with a source yet, or SourceGone cleared it.
    if (!lastLayer) return;
    // A fresh request opens the modal and prefills the name this texture already has, so Save
    // renames it. Clearing request keeps later frames from reopening it.
    if (request) {
        ImGui::OpenPopup("DeployTextureWindow");
        nameBuffer[0] = 0;
        if (lastTexture != 0) {
            for (const auto& entry : textures) {
                if (entry.second != lastTexture) continue;
                snprintf(nameBuffer, sizeof(nameBuffer), "%s", entry.first.c_str());
                break;
            }
        }
        request = false;
    }
    bool open = true;
    // Called each frame; it returns while the popup is closed.
    if (!ImGui::BeginPopupModal("DeployTextureWindow", &open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // The layer may have gone since it deployed: then there is nothing to name.
    if (!LastSource()) {
        lastLayer = nullptr;
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    ImGui::Text("ID : %d", int(lastTexture));
    ImGui::InputText("##name_text", nameBuffer, sizeof(nameBuffer));
    // Save only shows for a non-empty name, which SaveName would refuse.
    if (nameBuffer[0] && ImGui::Button("Save")) {
        SaveName(nameBuffer);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void DeployTextures::ListWindow()
{
    window.Draw(kListTitle, 0, [this] { List(); });
}

void DeployTextures::List()
{
    ImGui::Columns(3, "deployTextureColumns", true);
    for (const auto& entry : textures) {
        const unsigned int texture = entry.second;
        // Entries share texture numbers (every one is 0 after a load):
        // the name keeps each row's buttons apart.
        ImGui::PushID(entry.first.c_str());
        ImGui::TextUnformatted(entry.first.c_str());
        ImGui::NextColumn();
        // "##" keeps the suffix out of the label, so the button shows only the texture number.
        ImGui::Button(StringFormat("%d##dt_button", int(texture)).c_str());
        GUITextureTooltip(texture, ImVec2(320, 180));
        ImGui::NextColumn();
        // The entry is not erased here: deletion only asks, and the answer comes in a later frame.
        if (GUIDeleteButton(StringFormat("del##%ddel_button", int(texture)).c_str()))
            deletion.Ask(entry.first, "Delete deployed texture \"" + entry.first + "\"?",
                         "The layers that deploy under it lose the name; the host finds no texture under it.");
        ImGui::NextColumn();
        ImGui::PopID();
    }
    ImGui::Columns(1);
    // Acting after the loop keeps the map unchanged while the loop walks it.
    if (deletion.Confirmed()) DeleteEntry(deletion.subject);
}

void DeployTextures::GUI()
{
    // The dialog comes first, then the list window.
    NamingDialog();
    ListWindow();
}
