// A GUI context without any renderer, for testing windows and widgets.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>
#include <vector>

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
