// Finding and driving widgets of a headless GUI by their labels: the mouse is
// moved along a line until the GUI reports the item of that label hovered.
#pragma once

#include <cstring>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>

#include "imgui_fixture.h"

class GUIProbe : public HeadlessGUI {
protected:
    void SetUp() override
    {
        HeadlessGUI::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Delete] = 261;
        io.KeyMap[ImGuiKey_Backspace] = 259;
        io.KeyMap[ImGuiKey_Enter] = 257;
        io.KeyMap[ImGuiKey_LeftArrow] = 263;
        io.KeyMap[ImGuiKey_RightArrow] = 262;
        io.KeyMap[ImGuiKey_Home] = 268;
        io.KeyMap[ImGuiKey_End] = 269;
        io.KeyMap[ImGuiKey_A] = 'A';
        scene = [this] { Draw(); };
    }

    static ImGuiIO& io() { return ImGui::GetIO(); }

    // What every frame of the test draws.
    virtual void Draw() = 0;

    void Step() { Frame(scene); }

    // The first window whose name contains part (children are named
    // "parent/child_id").
    static ImGuiWindow* Window(const std::string& part)
    {
        ImGuiContext& g = *GImGui;
        for (ImGuiWindow* window : g.Windows)
            if (window->Active && std::string(window->Name).find(part) != std::string::npos) return window;
        return nullptr;
    }

    // The id an item of that label gets directly inside the window.
    static ImGuiID ItemId(ImGuiWindow* window, const char* label)
    {
        return ImHashStr(label, 0, window->IDStack.back());
    }

    // Moves the mouse to the first point of the window where the item of
    // that label is hovered: rows every 3 pixels from the top, each from the
    // left every 8 pixels, or only at x when it is given. False when the item
    // is nowhere.
    bool Find(const std::string& windowPart, const char* label, ImVec2* at = nullptr, float x = -1)
    {
        Step();  // a window that has just appeared takes its size in its second frame
        ImGuiWindow* window = Window(windowPart);
        if (!window) return false;
        const ImGuiID id = ItemId(window, label);
        const ImRect r = window->Rect();  // the title bar too
        for (float y = r.Min.y + 1; y < r.Max.y; y += 3) {
            for (float px = x >= 0 ? x : r.Min.x + 2; px < r.Max.x; px += 8) {
                Hover(ImVec2(px, y));
                if (GImGui->HoveredId == id) {
                    if (at) *at = ImVec2(px, y);
                    return true;
                }
                if (x >= 0) break;
            }
        }
        return false;
    }

    // Finds the item and clicks it; false when it is not there.
    bool ClickItem(const std::string& windowPart, const char* label, int button = 0)
    {
        ImVec2 at;
        if (!Find(windowPart, label, &at)) return false;
        Click(at, button);
        return true;
    }

    void Type(const char* text)
    {
        for (const char* c = text; *c; c++) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
        Step();
    }

    // Ctrl+A in the active text field.
    void SelectAll()
    {
        io().KeyCtrl = true;
        Press('A');
        io().KeyCtrl = false;
    }

    // A popup is open and drawn.
    static bool PopupShown()
    {
        ImGuiContext& g = *GImGui;
        return g.OpenPopupStack.Size > 0 && g.OpenPopupStack[0].Window && g.OpenPopupStack[0].Window->Active;
    }

    void Press(int key)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        Step();
        io.KeysDown[key] = false;
        Step();
    }
};
