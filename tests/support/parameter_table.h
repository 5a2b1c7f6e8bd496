// A project and one parameter set's table in a window of its own (the way a
// camera's or a layer's window shows it), driven by label.
#pragma once

#include <functional>
#include <imgui.h>
#include <memory>

#include "engine/engine.h"
#include "gui_probe.h"
#include "parameters/parameters.h"
#include "test_support.h"

class ParameterTable : public GUIProbe {
protected:
    void SetUp() override
    {
        GUIProbe::SetUp();
        ASSERT_TRUE(enNew(1280, 720));
    }
    void TearDown() override
    {
        set.reset();
        DeleteEngine();
        GUIProbe::TearDown();
    }

    // The table of `owner` (else `set`), unless the test draws.
    void Draw() override
    {
        if (draw) {
            draw();
            return;
        }
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 300));
        ImGui::Begin("editor");
        Owner().GUIParameters(collective);
        ImGui::End();
    }
    Parameters& Owner() { return owner ? *owner : *set; }
    Parameter* Record(const std::string& name)
    {
        auto it = Owner().records.find(name);
        return it == Owner().records.end() ? nullptr : it->second;
    }

    static constexpr const char* kTable = "editor/childParameters";

    std::unique_ptr<Parameters> set = std::make_unique<Parameters>("fx");
    Parameters* owner = nullptr;
    bool collective = false;
    std::function<void()> draw;
};
