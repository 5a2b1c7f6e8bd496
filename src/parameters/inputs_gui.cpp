// The "Inputs" window.

#include "parameters/inputs.h"

#include <imgui.h>

void Inputs::GUI()
{
    DrawWindow(0, [this] { Contents(); });
}

void Inputs::Contents()
{
    if (ImGui::Button("Clear not used inputs")) ClearNotUsed();

    // Seven columns: sequence number, name, the four values and used. The first is fixed at 32
    // pixels.
    ImGui::Columns(7, nullptr, true);
    ImGui::SetColumnWidth(0, 32);
    const ImVec4 grey(0.5f, 0.5f, 0.5f, 1);
    for (const char* title : {"seq", "name", "v1", "v2", "v3", "v4", "used"}) {
        ImGui::TextColored(grey, "%s", title);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    // seq only numbers rows in name order and is not stored, so a row's number shifts when entries
    // come or go.
    int seq = 1;
    for (const auto& [name, input] : inputs) {
        ImGui::TextColored(ImVec4(1, 1, 0, 1), "%d", seq++);
        ImGui::NextColumn();
        ImGui::Text("%s", name.c_str());
        ImGui::NextColumn();
        // Always four cells, whatever count the host sent; unsent components show 0.
        for (float v : input.values) {
            ImGui::TextColored(grey, "%f", v);
            ImGui::NextColumn();
        }
        if (input.used) ImGui::TextColored(ImVec4(0.5f, 1, 0.5f, 1), "TRUE");
        else ImGui::TextColored(ImVec4(1, 0.5f, 0.5f, 1), "FALSE");
        ImGui::NextColumn();
    }
    // Back to one column so later widgets are not laid out in the table.
    ImGui::Columns(1);
}
