// R2T: one of the engine's render targets as the source of a graph, its
// colour and its depth texture.
#include <algorithm>

#include <imgui.h>

#include "engine/context.h"
#include "layers/layers.h"
#include "log/log.h"
#include "log/strings.h"
#include "rendertargets/rendertargets.h"

using P = LayerParameter;

namespace {

int TargetCount()
{
    RenderTargets* targets = EngineRenderTargets();
    return targets ? int(targets->Count()) : 0;
}

class R2T : public Layer {
public:
    using Layer::Layer;

    // The slider's end follows the list of targets.
    void Init() override
    {
        auto record = records.find("texture");
        if (record != records.end()) record->second->max = std::vector<float>{float(TargetCount() - 1)};
    }

    void Render() override
    {
        outputs[0].texture = nullptr;
        outputs[1].texture = nullptr;
        RenderTarget* target = Target();
        if (!target) return;
        outputs[0].texture = &target->fbo.color;
        // A target without depth publishes none, so no reader samples
        // whatever happens to be bound.
        if (target->fbo.depth.id) outputs[1].texture = &target->fbo.depth;
    }

    void NodeGUI() override
    {
        const int last = TargetCount() - 1;
        float* index = Value("texture");
        if (ImGui::Button(StringFormat("-##%p-", static_cast<void*>(this)).c_str()))
            index[0] = float(std::max(Index() - 1, 0));
        ImGui::SameLine();
        ImGui::Text("%d", Index());
        ImGui::SameLine();
        if (ImGui::Button(StringFormat("+##%p+", static_cast<void*>(this)).c_str()))
            index[0] = float(std::min(Index() + 1, std::max(last, 0)));
    }

private:
    // The chosen index as a whole number: values from a document or a
    // track are not clamped, so a negative or NaN one reads as 0.
    int Index() const
    {
        float v = Value("texture")[0];
        if (!(v >= 0)) return 0;
        return v > 1e9f ? 1000000000 : int(v);
    }

    // A target the project does not have is named once per load of the
    // targets: the graph shows nothing of it.
    RenderTarget* Target() const
    {
        float v = Value("texture")[0];
        RenderTargets* targets = EngineRenderTargets();
        if (!targets) return nullptr;
        const int index = RenderTargetIndex(v, targets->Count());
        if (index < 0) {
            LOG_ERROR_ONCE(targets->hostErrors,
                           "%s: render target %g is not in the project, which has %zu (\"RenderTargets\"); "
                           "its outputs are empty",
                           Place().c_str(), double(v), targets->Count());
            return nullptr;
        }
        return targets->Get(unsigned(index));
    }
};

}  // namespace

const LayerDecl kLayerR2T{"R2T", "input", {}, {"color", "depth"}, {P::Int("texture", 0, 0, 0)}, nullptr, LayerNew<R2T>};
