// A GUI context without any renderer, for testing windows and widgets.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>
#include <vector>

// The filled rectangles of one colour in a window, in drawing order: how
// tests find buttons and fields of a given colour.
inline std::vector<ImRect> DrawnRects(ImGuiWindow* window, const ImVec4& colour)
{
    std::vector<ImRect> rects;
    if (!window) return rects;
    const ImU32 col = ImGui::ColorConvertFloat4ToU32(colour);
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    for (int i = 0; i + 3 < vertices.Size; i++) {
        if (vertices[i].col != col || vertices[i + 1].col != col || vertices[i + 2].col != col ||
            vertices[i + 3].col != col)
            continue;
        rects.push_back(ImRect(vertices[i].pos, vertices[i + 2].pos));
        i += 3;
    }
    return rects;
}

// The close button in the title bar of a window or modal popup; off screen
// when there is no window of that title.
inline ImVec2 CloseButtonOf(const char* title)
{
    ImGuiWindow* window = ImGui::FindWindowByName(title);
    if (!window) return ImVec2(-1000, -1000);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect bar = window->TitleBarRect();
    return ImVec2(bar.Max.x - style.FramePadding.x - ImGui::GetFontSize() * 0.5f,
                  bar.Min.y + style.FramePadding.y + ImGui::GetFontSize() * 0.5f);
}

// The answers to the question an edit that loses work asks (Del's "Delete?",
// a graph's "Clear?"): its red button, its Cancel, Escape, its close button.
enum class Reply { Confirm, Cancel, Escape, Close };
inline const char* ReplyName(Reply reply)
{
    const char* const names[] = {"confirm", "Cancel", "Escape", "close"};
    return names[int(reply)];
}

// Gives reply to the question titled title, shown in the last frame: click
// presses and releases over a point, frame draws one frame. False when the
// question or its button is not there.
inline bool Answer(const char* title, Reply reply, const std::function<void(ImVec2)>& click,
                   const std::function<void()>& frame)
{
    ImGuiWindow* window = ImGui::FindWindowByName(title);
    if (!window || !window->Active) return false;
    if (reply == Reply::Escape) {
        ImGui::GetIO().KeysDown[256] = true;
        frame();
        ImGui::GetIO().KeysDown[256] = false;
        frame();
        return true;
    }
    if (reply == Reply::Close) {
        click(CloseButtonOf(title));
        return true;
    }
    const ImVec4 colour = reply == Reply::Confirm ? ImVec4(0.25f, 0, 0, 1) : ImGui::GetStyle().Colors[ImGuiCol_Button];
    const std::vector<ImRect> buttons = DrawnRects(window, colour);
    if (buttons.size() != 1) return false;
    click(buttons[0].GetCenter());
    return true;
}

class HeadlessGUI : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Escape] = 256;
        unsigned char* pixels;
        int width, height;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One whole GUI frame around draw.
    void Frame(const std::function<void()>& draw)
    {
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }

    // What Hover, Click and Drag draw in each frame they run.
    std::function<void()> scene = [] {};

    // The mouse to a point: one frame.
    void Hover(ImVec2 at)
    {
        ImGui::GetIO().MousePos = at;
        Frame(scene);
    }
    // Press and release a button over a point: three frames. The mouse stays.
    void Click(ImVec2 at, int button = 0)
    {
        ImGuiIO& io = ImGui::GetIO();
        Hover(at);
        io.MouseDown[button] = true;
        Frame(scene);
        io.MouseDown[button] = false;
        Frame(scene);
    }
    // Press at from, move to to, release: four frames.
    void Drag(ImVec2 from, ImVec2 to, int button = 0)
    {
        ImGuiIO& io = ImGui::GetIO();
        Hover(from);
        io.MouseDown[button] = true;
        Frame(scene);
        io.MousePos = to;
        Frame(scene);
        io.MouseDown[button] = false;
        Frame(scene);
    }

    // The filled rectangles of one colour in a window, in drawing order: how
    // tests find buttons and fields of a given colour.
    static std::vector<ImRect> Rects(const char* windowName, const ImVec4& colour)
    {
        return ColourRects(ImGui::FindWindowByName(windowName), colour);
    }
    static std::vector<ImRect> ColourRects(ImGuiWindow* window, const ImVec4& colour)
    {
        return DrawnRects(window, colour);
    }
    // Answers the question titled title through this fixture's clicks.
    bool Answer(const char* title, Reply reply)
    {
        return ::Answer(
            title, reply, [this](ImVec2 at) { Click(at); }, [this] { Frame(scene); });
    }

    // The window whose name starts with prefix (child windows are named
    // "Parent/Child_<id>"), or null.
    static ImGuiWindow* WindowStartingWith(const std::string& prefix)
    {
        for (ImGuiWindow* window : GImGui->Windows)
            if (std::string(window->Name).rfind(prefix, 0) == 0) return window;
        return nullptr;
    }

    // The centre of line `row` of a window laid out one text line per row
    // (menus, lists), indented by x.
    static ImVec2 LineCentre(ImGuiWindow* window, int row, float x = 8)
    {
        const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(window->DC.CursorStartPos.x + x,
                      window->DC.CursorStartPos.y + line * float(row) + ImGui::GetFontSize() * 0.5f);
    }
};
