// Deployed textures: names the host can fetch graph textures by
// (enPostProcessGetTexture), the naming dialog and the list window.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "data/data.h"
#include "log/log.h"

// Something that can deploy a texture under a name: an effect layer. Every
// live source is in DeploySources(), which is how the list checks that a
// source it remembers still exists before it writes to it.
class DeploySource {
public:
    DeploySource();
    virtual ~DeploySource();
    DeploySource(const DeploySource&) = delete;
    DeploySource& operator=(const DeploySource&) = delete;

    // Hands the current colour texture to the Engine's list (DeployTextures::Deploy);
    // does nothing while there is none.
    virtual void DeployColorTexture() = 0;

    // The name this source is deployed under ("" when none); saved with it.
    std::string deployTexture;
    // Tells a source from a later one made at the same address.
    const uint64_t serial;
};

// Every live source, by address.
const std::set<DeploySource*>& DeploySources();

class DeployTextures {
public:
    DeployTextures();

    // A source hands over its texture; outside a load this asks for the
    // naming dialog.
    void Deploy(DeploySource* source, unsigned int texture);

    // Gives every live source whose name is listed a fresh texture: what the
    // Engine runs after loading a project. A source that deploys nothing
    // leaves its entry at 0.
    void Redeploy();

    // The naming dialog's "Save": the last deployed texture under name (the
    // texture's old name goes), and the name on its source. False, and
    // nothing changed, when the source is gone or the name is empty.
    bool SaveName(const std::string& name);
    // The list's "del": the entry goes and every source under it loses the name.
    void DeleteEntry(const std::string& name);
    // A texture that was released: entries holding it go back to 0.
    void TextureGone(unsigned int texture);
    // A source that is going: the naming dialog forgets it.
    void SourceGone(const DeploySource* source);

    // The texture under name, 0 when there is none.
    unsigned int Lookup(const std::string& name) const;

    // "guiguiDeployTextureList" and "deployTextureList" on the document.
    void Load(const jsonxx::Object& document);
    void Save(jsonxx::Object& document) const;

    // The naming dialog, then the list window.
    void GUI();

    // The source of the last deploy while it lives, else null.
    DeploySource* LastSource() const;

    unsigned int lastTexture = 0;
    bool request = false;
    bool loading = false;
    GUIWindow window;
    // The list's del asks here first.
    GUIConfirmation deletion;
    std::map<std::string, unsigned int> textures;
    // Names the host asked for that no layer deploys, once each.
    LogOnce hostErrors;

    static constexpr size_t kNameSize = 512;
    static constexpr const char* kListTitle = "DeployTextureList";

private:
    void NamingDialog();
    void ListWindow();
    void List();

    // A weak reference: the address and serial of the last source.
    DeploySource* lastLayer = nullptr;
    uint64_t lastSerial = 0;
    char nameBuffer[kNameSize] = {};
};
