// The engine's post-processing graphs by name, the host's textures that
// "Texture" layers show, and the list window.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data.h"
#include "log/log.h"
#include "texture/texture.h"

class PostProcess;

class PostProcesses : public Data {
public:
    PostProcesses();
    ~PostProcesses() override;

    std::string GetName() const override { return "PostProcesses"; }
    void Load(const jsonxx::Object& object) override;
    void Save(jsonxx::Object& object) override;
    void Clear() override;
    void GUI() override;

    // The graph of that name, null when there is none.
    PostProcess* Find(const std::string& name) const;
    // A new empty graph under name; false (nothing made) for an empty name or
    // one that is taken.
    bool Create(const std::string& name);
    // Destroys the graph of that name; the selection goes with it.
    void Delete(const std::string& name);
    // Selects the graph of that name (none for a name not in the map).
    void Select(const std::string& name);
    // A host texture under name; every "Texture" layer lists it.
    void AddTexture(const std::string& name, unsigned int texture);
    // Every layer of every graph at the current time, graphs in name order:
    // a graph not drawn this frame shows current values in its editor too.
    void CalcAnimations();

    std::map<std::string, std::unique_ptr<PostProcess>> graphs;
    // The host's textures: records that never delete the GL name.
    std::vector<std::unique_ptr<GLTexture>> textures;
    PostProcess* selected = nullptr;  // a graph of the map, or null
    // The list window's question before a graph goes.
    GUIConfirmation deletion;
    // What the host's calls got wrong, once per graph name and cause.
    LogOnce hostErrors;
};
