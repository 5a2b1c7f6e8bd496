// The editor shell.

#include "engine/editor.h"

#include <imgui.h>
#include <initializer_list>

void MainMenu()
{
    if (!ImGui::BeginMainMenuBar()) return;
    for (const char* title : {"File", "Data", "View", "Tools", "Window", "Help"})
        if (ImGui::BeginMenu(title)) ImGui::EndMenu();
    ImGui::EndMainMenuBar();
}
