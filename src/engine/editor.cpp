// The editor shell.

#include "engine/editor.h"
#include "engine/engine.h"

#include <cstring>
#include <imgui.h>
#include <initializer_list>

void MainMenu()
{
    if (ImGui::BeginMainMenuBar()) {
        for (const char* title : {"File", "Data", "View", "Tools", "Window", "Help"}) {
            if (!ImGui::BeginMenu(title)) continue;
            if (strcmp(title, "Data") == 0 && gEngine)
                ImGui::MenuItem("PostProcesses", nullptr, &gEngine->postProcesses.window.open);
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    // The graphs: their list and the graph being edited.
    if (gEngine) gEngine->postProcesses.GUI();
}
