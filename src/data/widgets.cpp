/*
 * Small drawing helpers that several windows share: a GL texture name turned into a GUI image
 * handle, a delete button in dark reds, and an upright texture preview in a tooltip while the last
 * item is hovered.
 */
#include "data/widgets.h"

#include <cstdint>

ImTextureID GUITexture(unsigned int texture)
{
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture));
}

bool GUIDeleteButton(const char* label)
{
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.25f, 0, 0, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.5f, 0, 0, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.75f, 0, 0, 1));
    const bool pressed = ImGui::Button(label);
    // Pops exactly the three button colours pushed above, so later buttons keep the normal style.
    ImGui::PopStyleColor(3);
    return pressed;
}

void GUITextureTooltip(unsigned int texture, ImVec2 size)
{
    if (!texture || !ImGui::IsItemHovered()) return;
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0, 0, 0, 1));
    ImGui::BeginTooltip();
    ImGui::Image(GUITexture(texture), size, ImVec2(0, 1), ImVec2(1, 0));
    ImGui::EndTooltip();
    ImGui::PopStyleColor();
}
