// The GUI glue: one Dear ImGui context over the engine's window, fed through
// the window's input lists and drawn with the fixed-function pipeline.
#pragma once

#include <engine.h>

struct ImDrawData;

// True while the glue's context is the current one and its window is the
// engine's live window: the editor draws then.
bool GUIReady();

// Draws the draw data over the current framebuffer; every GL state it
// touches is as before afterwards. Needs a current GL context.
void ImGuiRenderDrawLists(ImDrawData* data);

// The handlers in the window's lists (registered once per process). They do
// nothing without a current GUI context. Keys, characters and mouse buttons
// reach the GUI at the next frame, at most one change per key or button a
// frame: a press and release between two frames is a press in one frame and
// its release in the next.
void ImGuiOnMouseButton(int button, int action, int mods);
void ImGuiOnScroll(double x, double y);
void ImGuiOnKey(int key, int scancode, int action, int mods);
void ImGuiOnChar(unsigned int codepoint);

// Once a frame of the engine: when no GUI frame started since the last call
// (the editor's GUI hidden, the project inactive), the keys and buttons
// waiting for one take their last state at once, so no tap made meanwhile
// reaches the GUI when it is drawn again.
void GUIFoldIfNotDrawn();

// Tests place the pointer by hand, whichever window of the display has the
// focus: the hook writes the position in the window's coordinates. Null
// restores the window's own pointer, read while the window has the focus.
typedef void (*GUIPointerHook)(double* x, double* y);
void GUISetPointerHook(GUIPointerHook hook);

// The window system's clipboard of the window given as user data; nothing
// when that is not the engine's live window.
const char* ImGuiGetClipboardText(void* userData);
void ImGuiSetClipboardText(void* userData, const char* text);
