// The GPU and CPU measurement windows.

#include "measurements/measurements.h"

#include <imgui.h>

#include "layers/deploytextures.h"

// Draws the buttons, then a six-column table with one row per timer in name order.
void Measurements::Table(MeasurementMap& map)
{
    if (ImGui::Button("Reset")) ResetAll(map);
    ImGui::SameLine();
    if (ImGui::Button("Clear")) ClearAll(map);
    ImGui::SameLine();
    if (ImGui::Button("Export")) Export(map);
    ImGui::SameLine();
    if (ImGui::Button("Snapsot")) SnapshotAll(map);  // the name users know, spelling and all

    ImGui::Columns(6, "measurementColumns", true);
    static const float widths[5] = {50, 100, 100, 100, 100};
    // Each column starts at the previous column's offset plus its width. The sixth column, the
    // name, gets the remaining space.
    for (int i = 0; i < 5; i++) ImGui::SetColumnOffset(i + 1, ImGui::GetColumnOffset(i) + widths[i]);

    const ImVec4 green(0, 1, 0, 1), red(1, 0, 0, 1), yellow(1, 1, 0, 1), grey(0.5f, 0.5f, 0.5f, 1);
    ImGui::Text("ID");
    ImGui::NextColumn();
    ImGui::TextColored(green, "minimum");
    ImGui::NextColumn();
    ImGui::Text("result");
    ImGui::NextColumn();
    ImGui::TextColored(red, "maximum");
    ImGui::NextColumn();
    ImGui::TextColored(yellow, "snapsot");
    ImGui::NextColumn();
    ImGui::TextColored(yellow, "name");
    ImGui::NextColumn();
    ImGui::Separator();

    // GetMinimum and GetMaximum fold in the current result, so the extremes only change on frames
    // where this table is drawn.
    for (auto& timer : map) {
        Measurement& m = *timer.second;
        ImGui::Text("%s", m.GetId().c_str());
        ImGui::NextColumn();
        ImGui::Text("%s ms", m.GetMinimum().c_str());
        ImGui::NextColumn();
        ImGui::Text("%s ms", m.GetResult().c_str());
        ImGui::NextColumn();
        ImGui::Text("%s ms", m.GetMaximum().c_str());
        ImGui::NextColumn();
        ImGui::Text("%s ms", m.GetSnapshot().c_str());
        ImGui::NextColumn();
        ImGui::TextColored(grey, "%s", timer.first.c_str());
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
}

void Measurements::Window(GUIWindow& window, const char* title, const char* enable, bool* enabled, MeasurementMap& map,
                          bool available)
{
    window.Draw(title, 0, [&] {
        // Without timer queries GPU timing cannot be switched on.
        ImGui::BeginDisabled(!available);
        // Switching timing on resets every minimum and maximum, so extremes from an earlier run
        // are discarded. Switching it off keeps the timers.
        if (ImGui::Checkbox(enable, enabled) && *enabled) ResetAll(map);
        ImGui::EndDisabled();
        // While timing is off, the timers stay in the map but are not shown.
        if (*enabled) Table(map);
    });
}

void Measurements::GUI()
{
    // Timer-query support is checked every frame, so the checkbox is greyed out while no context
    // has timer queries.
    Window(gpuWindow, kGPUTitle, "enable##GPU", &gpuEnabled, gpu, MeasurementGPU::Available());
    Window(cpuWindow, kCPUTitle, "enable##CPU", &cpuEnabled, cpu, true);
    deployTextures->GUI();
}
