// The collection of post-processing graphs.
//
//   Collection    graphs by name, selection, host textures
//   Document      "map" and "select"
//   Window        the list window: Create, Del (asked first), open by double click
//   Exports       enPostProcessRender, enPostProcessAddTexture

#include "postprocesses/postprocesses.h"

#include <cstring>
#include <imgui.h>
#include <map>
#include <set>
#include <utility>

#include <engine.h>

#include "data/widgets.h"
#include "engine/context.h"
#include "budget/budget.h"
#include "layers/layer.h"
#include "log/log.h"
#include "log/strings.h"
#include "postprocesses/postprocess.h"
#include "window/glcontext.h"
#include "window/glstate.h"

// ---------------------------------------------------------------------------
// Collection
// ---------------------------------------------------------------------------

PostProcesses::PostProcesses() : Data(false)
{
}

PostProcesses::~PostProcesses()
{
    Clear();
    // The GL textures are the host's: the records go, the names stay.
    for (auto& texture : textures) texture->id = 0;
}

PostProcess* PostProcesses::Find(const std::string& name) const
{
    auto found = graphs.find(name);
    return found == graphs.end() ? nullptr : found->second.get();
}

bool PostProcesses::Create(const std::string& name)
{
    if (name.empty() || graphs.count(name)) return false;
    graphs[name] = std::make_unique<PostProcess>(name);
    return true;
}

void PostProcesses::Delete(const std::string& name)
{
    auto found = graphs.find(name);
    if (found == graphs.end()) return;
    if (selected == found->second.get()) selected = nullptr;
    graphs.erase(found);
}

void PostProcesses::Select(const std::string& name)
{
    selected = Find(name);
}

void PostProcesses::AddTexture(const std::string& name, unsigned int texture)
{
    auto record = std::make_unique<GLTexture>();
    record->name = name;
    record->id = texture;
    // The host made it in the live context.
    record->generation = GLContextGeneration();
    textures.push_back(std::move(record));
    for (auto& graph : graphs)
        for (Layer* layer : graph.second->layers)
            if (layer->type == "Texture") layer->Init();
}

void PostProcesses::CalcAnimations()
{
    for (auto& graph : graphs) graph.second->CalcAnimations();
}

void PostProcesses::Clear()
{
    selected = nullptr;
    graphs.clear();
    hostErrors.Clear();
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

void PostProcesses::Load(const jsonxx::Object& object)
{
    const std::string part = GetName();
    const DataPlace place(part);
    window.Load(object, "", &place);
    if (!DataArray(object, "map", place, "no graph read")) return;
    hostErrors.Clear();
    std::map<std::string, const jsonxx::Object*> read;
    // One box per unknown layer type for the whole document.
    LayerUnknownTypes unknown;
    // The graphs over the budget's bytes, then over the address space: their
    // positions in "map" and names.
    std::vector<size_t> refused[2];
    std::vector<std::string> refusedNames[2];
    DataForEachObject(object, "map", part, [&](size_t i, const jsonxx::Object& element) {
        // A graph the document leaves unnamed is kept under "".
        std::string name;
        DataRead(element, "name", DataPlace(nullptr, "PostProcesses: graph", i), name);
        // A graph loaded under a name already taken replaces that graph
        // whole: nothing of the old one stays alive. Twice in one document,
        // the earlier one is lost with the next save: that is said.
        const jsonxx::Object*& earlier = read[name];
        if (earlier) {
            DataNoteNamed(*earlier);
            LOG_LOAD_DROPPED("%s: graph %zu is named \"%s\" as an earlier one is, and replaces it", GetName().c_str(),
                             i, name.c_str());
        }
        earlier = &element;
        // A graph that does not fit is kept as read, before it takes any of
        // the memory it would hold.
        const MemoryOver over = MemoryCheckNow(PostProcessBytes(element, name));
        auto graph = std::make_unique<PostProcess>(name);
        if (over == MemoryOver::NONE) {
            graph->Load(element, &unknown);
        } else {
            graph->Keep(element, over);
            refused[over == MemoryOver::ADDRESS_SPACE].push_back(i);
            refusedNames[over == MemoryOver::ADDRESS_SPACE].push_back(name);
        }
        std::unique_ptr<PostProcess>& slot = graphs[name];
        // A new name's slot is empty: null is no selection to carry over.
        if (selected && selected == slot.get()) selected = graph.get();
        slot = std::move(graph);
    });
    unknown.Report();
    for (MemoryOver over : {MemoryOver::BUDGET, MemoryOver::ADDRESS_SPACE}) {
        const std::vector<size_t>& named = refused[over == MemoryOver::ADDRESS_SPACE];
        if (named.empty()) continue;
        const std::vector<std::string>& names = refusedNames[over == MemoryOver::ADDRESS_SPACE];
        // A line stays readable: the first few names, then how many more.
        constexpr size_t kNamed = 3;
        std::string listed;
        for (size_t k = 0; k < names.size() && k < kNamed; k++) StringAppendListed(listed, "\"" + names[k] + "\"");
        if (names.size() > kNamed) listed += StringFormat(" and %zu more", names.size() - kNamed);
        LOG_ERROR("%s: %s %s of \"map\" (%s) %s %s: kept in the document, not loaded", part.c_str(),
                  named.size() > 1 ? "graphs" : "graph", StringIndexRanges(named).c_str(), listed.c_str(),
                  named.size() > 1 ? "are" : "is", MemoryOverTextNow(over).c_str());
    }
    std::string select;
    if (!DataRead(object, "select", place, select)) return;
    Select(select);
    if (selected) return;
    DataNoteNamed(*DataMember(object, "select"));
    LOG_LOAD_DROPPED("%s: \"select\" names \"%s\", which is no graph of the project; none selected", part.c_str(),
                     select.c_str());
}

void PostProcesses::Save(jsonxx::Object& object)
{
    jsonxx::Array list;
    for (auto& graph : graphs) {
        jsonxx::Object element;
        element << "name" << graph.first;
        graph.second->Save(element);
        list << std::move(element);
    }
    // Moved, not copied: a save of many graphs holds one tree of them.
    object << "map" << std::move(list);
    if (selected) object << "select" << selected->name;
}

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

void PostProcesses::GUI()
{
    if (selected) {
        selected->GUI(selected->name);
        if (!selected->window.open) selected = nullptr;
    }
    if (!window.open) return;
    if (window.Begin("PostProcesses", 0)) {
        static char input[256] = {};
        ImGui::InputText("##_input", input, sizeof(input));
        ImGui::SameLine();
        if (ImGui::Button("Create")) {
            const std::string name = input;
            if (name.empty()) {
                ImGui::CloseCurrentPopup();
                input[0] = 0;
            } else if (Create(name)) {
                selected = Find(name);
                selected->window.open = true;
                window.open = false;
                ImGui::CloseCurrentPopup();
                input[0] = 0;
            }
        }

        static int clicked = -1;
        ImGui::Columns(3, "##graphs", true);
        ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + 32);
        ImGui::SetColumnOffset(2, ImGui::GetColumnOffset(1) + 40);
        ImGui::Text("seq");
        ImGui::NextColumn();
        ImGui::NextColumn();
        ImGui::Text("name");
        ImGui::NextColumn();
        ImGui::Separator();
        int row = 0;
        for (auto& graph : graphs) {
            const std::string& name = graph.first;
            ImGui::Text("%d", row);
            ImGui::NextColumn();
            // A whole graph goes at one click otherwise, with no undo.
            if (GUIDeleteButton(("Del##del_button" + name).c_str()))
                deletion.Ask(name, "Delete graph \"" + name + "\"?");
            ImGui::NextColumn();
            if (ImGui::Selectable(name.c_str(), clicked == row, ImGuiSelectableFlags_AllowDoubleClick)) {
                clicked = row;
                if (ImGui::IsMouseDoubleClicked(0)) {
                    selected = graph.second.get();
                    selected->window.open = true;
                    window.open = false;
                }
            }
            ImGui::NextColumn();
            row++;
        }
        ImGui::Columns(1);
        if (deletion.Confirmed()) Delete(deletion.subject);
    }
    window.End();
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

EN_API void enPostProcessRender(const char* name)
{
    if (!GLContextThread(__func__)) return;
    PostProcesses* processes = EnginePostProcesses();
    if (!processes || !name || !GLContextFor(__func__)) return;
    PostProcess* graph = processes->Find(name);
    if (!graph) {
        std::string names;
        for (const auto& entry : processes->graphs) StringAppendListed(names, entry.first);
        LOG_ERROR_ONCE(processes->hostErrors, "graph \"%s\" is not in the project (%s), nothing drawn", name,
                       names.empty() ? "it has no graphs" : names.c_str());
        return;
    }
    graph->Render();
}

EN_API void enPostProcessAddTexture(const char* name, unsigned int texture)
{
    if (!GLContextThread(__func__)) return;
    PostProcesses* processes = EnginePostProcesses();
    if (!processes || !name) return;
    // The Texture layers may make their framebuffers and programs now.
    GLCallerState caller(true);
    caller.SetDrawingState();
    processes->AddTexture(name, texture);
}
