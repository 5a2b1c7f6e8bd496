// Texture: one of the textures the host handed in (enPostProcessAddTexture)
// as the source of a graph.
#include <GL/glew.h>

#include "engine/context.h"
#include "layers/layers.h"
#include "log/strings.h"
#include "postprocesses/postprocesses.h"

using P = LayerParameter;

namespace {

class LayerTexture : public EffectLayer {
public:
    using EffectLayer::EffectLayer;

    // Runs again for every texture the host adds: the choice lists them all.
    void Init() override
    {
        Revive();
        if (!fbo) fbo = CreateFBO();
        if (!program) program = CreateProgram(layer_glsl::texture);
        auto record = records.find("texture");
        if (record == records.end()) return;
        record->second->items.clear();
        if (PostProcesses* processes = EnginePostProcesses())
            for (const auto& host : processes->textures) record->second->items.push_back(host->name);
    }

    void Render() override
    {
        outputs[0].texture = nullptr;
        GLTexture* host = HostTexture();
        if (!Live(fbo) || !Live(program) || !host) return;
        BeginPass(*fbo, *program);
        program->SetUniform1f("flipX", Value("flipX")[0] > 0.5f ? -1.0f : 1.0f);
        program->SetUniform1f("flipY", Value("flipY")[0] > 0.5f ? -1.0f : 1.0f);
        host->Bind(GL_TEXTURE0);
        DrawQuad();
        host->UnBind();
        EndPass(*fbo);
        outputs[0].texture = &fbo->color;
    }

    std::string Lacks() const override
    {
        PostProcesses* processes = EnginePostProcesses();
        if (!processes || HostTexture()) return {};
        return StringFormat("texture %g names none of the %zu textures the host handed over (enPostProcessAddTexture)",
                            double(Value("texture")[0]), processes->textures.size());
    }

protected:
    // Nothing to deploy: the host already holds the texture.
    FBO* DeployedFBO() override { return nullptr; }

private:
    // The chosen host texture; null for an index outside the list.
    GLTexture* HostTexture() const
    {
        PostProcesses* processes = EnginePostProcesses();
        float index = Value("texture")[0];
        if (!processes || !(index >= 0) || index >= float(processes->textures.size())) return nullptr;
        return processes->textures[size_t(index)].get();
    }
};

}  // namespace

// The combo is declared with the others, so a loaded choice is kept and
// shown; Init fills its names.
const LayerDecl kLayerTexture{
    "Texture",
    "input",
    {},
    {"out"},
    {P::Bool("flipX").ByHand(), P::Bool("flipY").ByHand(), P::Combo("texture", "", 0).ByHand()},
    nullptr,
    LayerNew<LayerTexture>,
    {"texture"}};
