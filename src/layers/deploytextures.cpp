// Deployed textures.
//
//   Sources     the live-source set and its serials
//   List        deploy, redeploy, naming, deleting, lookup
//   Document    load and save
//   Exports     enPostProcessGetTexture

#include "layers/deploytextures.h"

#include <cstdint>
#include <cstring>

#include <engine.h>
#include "engine/context.h"
#include "measurements/measurements.h"
#include "log/strings.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------

static std::set<DeploySource*>& LiveSources()
{
    // Never destroyed: sources that outlive static destruction still find it.
    static std::set<DeploySource*>* sources = new std::set<DeploySource*>;
    return *sources;
}

// The same set, read-only, for callers outside this file.
const std::set<DeploySource*>& DeploySources()
{
    return LiveSources();
}

// Serials start at 1, so lastSerial 0 never matches a live source.
static uint64_t NextSourceSerial()
{
    static uint64_t serial = 0;
    // Never reset, so a source made at a freed address still gets a new serial, which LastSource
    // compares.
    return ++serial;
}

// The only constructor registers the source, and the destructor removes it, so the set follows the
// live sources.
DeploySource::DeploySource() : serial(NextSourceSerial())
{
    LiveSources().insert(this);
}

DeploySource::~DeploySource()
{
    LiveSources().erase(this);
}

// ---------------------------------------------------------------------------
// List
// ---------------------------------------------------------------------------

DeployTextures::DeployTextures() : window(false)
{
}

// Under loading only the texture is recorded, for Redeploy to store; the remembered source and the
// dialog request stay. A null source records its texture but asks for no dialog.
void DeployTextures::Deploy(DeploySource* source, unsigned int texture)
{
    lastTexture = texture;
    if (loading) return;
    lastLayer = source;
    lastSerial = source ? source->serial : 0;
    request = source != nullptr;
}

DeploySource* DeployTextures::LastSource() const
{
    // The address alone could match a later source at the same place, so the serial must match
    // too.
    if (!lastLayer || !LiveSources().count(lastLayer) || lastLayer->serial != lastSerial) return nullptr;
    return lastLayer;
}

// Only sources whose name already has an entry are asked. Their DeployColorTexture reaches Deploy,
// which under loading writes lastTexture only.
void DeployTextures::Redeploy()
{
    loading = true;
    // A copy: a source may make or drop other sources while it deploys.
    const std::set<DeploySource*> sources = LiveSources();
    for (DeploySource* source : sources) {
        // Skips a source that an earlier source's deploy destroyed.
        if (!LiveSources().count(source)) continue;
        auto entry = textures.find(source->deployTexture);
        if (entry == textures.end()) continue;
        // A source without a texture must not inherit the one before it.
        lastTexture = 0;
        source->DeployColorTexture();
        // For example, a source named "glow" that deploys texture 7 sets textures["glow"] to 7.
        entry->second = lastTexture;
    }
    loading = false;
}

bool DeployTextures::SaveName(const std::string& name)
{
    DeploySource* source = LastSource();
    if (!source || name.empty()) return false;
    // The texture keeps one name. Entries at 0 are names waiting for their
    // redeploy, not this texture's.
    if (lastTexture != 0) {
        // Searches from the back and erases the first entry holding this texture, so it then
        // stands under the new name.
        for (auto entry = textures.rbegin(); entry != textures.rend(); ++entry) {
            if (entry->second != lastTexture) continue;
            // std::next(entry).base() is the forward iterator of the same element.
            textures.erase(std::next(entry).base());
            break;
        }
    }
    // Replaces any entry already under name. With lastTexture 0 the name waits at 0 for a
    // redeploy.
    textures[name] = lastTexture;
    source->deployTexture = name;
    return true;
}

void DeployTextures::DeleteEntry(const std::string& name)
{
    for (DeploySource* source : LiveSources())
        if (source->deployTexture == name) source->deployTexture.clear();
    textures.erase(name);
}

void DeployTextures::TextureGone(unsigned int texture)
{
    // Entries waiting at 0 would match, but setting them to 0 changes nothing.
    if (texture == 0) return;
    for (auto& entry : textures)
        if (entry.second == texture) entry.second = 0;
    if (lastTexture == texture) lastTexture = 0;
}

void DeployTextures::SourceGone(const DeploySource* source)
{
    // Clearing both makes LastSource null, so NamingDialog returns early.
    if (source != lastLayer) return;
    lastLayer = nullptr;
    lastSerial = 0;
}

unsigned int DeployTextures::Lookup(const std::string& name) const
{
    auto entry = textures.find(name);
    // A listed name not yet redeployed also reads 0.
    return entry == textures.end() ? 0 : entry->second;
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

void DeployTextures::Load(const jsonxx::Object& document)
{
    const DataPlace place("the project");
    window.Load(document, "guiDeployTextureList", &place);
    // Without the array, the list and the errors already logged stay as they are.
    const jsonxx::Array* names = DataArray(document, "deployTextureList", place, "the list is left as it was");
    if (!names) return;
    // A read list replaces the whole map, and the host may be warned about names again.
    textures.clear();
    hostErrors.Clear();
    // Anything but a string would become an entry named "".
    DataForEachString(*names, "deployTextureList", place, [this](const std::string& name) { textures[name] = 0; });
}

void DeployTextures::Save(jsonxx::Object& document) const
{
    window.Save(document, "guiDeployTextureList");
    jsonxx::Array names;
    // Only names are saved; Load sets every texture to 0 until Redeploy.
    for (const auto& entry : textures) names << entry.first;
    document.set("deployTextureList", std::move(names));
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

EN_API unsigned int enPostProcessGetTexture(const char* name)
{
    // 0 off the GL context thread, without measurements, or for a null name.
    if (!GLContextThread(__func__)) return 0;
    Measurements* measurements = EngineMeasurements();
    if (!measurements || !name) return 0;
    DeployTextures& list = *measurements->deployTextures;
    // A missing name is logged once per name. An entry still at 0 reads 0 without a log.
    if (!list.textures.count(name))
        LOG_ERROR_ONCE(list.hostErrors,
                       "no layer deploys a texture named \"%s\" (\"deployTexture\" of a layer), it reads 0", name);
    return list.Lookup(name);
}
