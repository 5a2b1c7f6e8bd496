// Widgets that several windows draw the same way.
#pragma once

#include <imgui.h>

// The GUI's handle for a GL texture name.
ImTextureID GUITexture(unsigned int texture);

// A button in the dark reds that mark a delete; true when pressed.
bool GUIDeleteButton(const char* label);

// While the last item is hovered: the texture in a tooltip on black, upright
// (GL rows run bottom to top). Nothing for texture 0.
void GUITextureTooltip(unsigned int texture, ImVec2 size);
