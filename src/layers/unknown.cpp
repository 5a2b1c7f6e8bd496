// A layer of a type this build does not have: kept as the document holds it,
// so that opening and saving a file of a newer build (or one naming a type
// since renamed) loses nothing of it.
#include <algorithm>
#include <cmath>
#include <imgui.h>

#include "layers/layer.h"
#include "log/strings.h"

namespace {

// Not registered: the type a kept layer shows is the one its element names.
const LayerDecl kLayerUnknown{"", ""};

class UnknownLayer : public Layer {
public:
    explicit UnknownLayer(const std::string& typeRead) : Layer(kLayerUnknown)
    {
        type = typeRead;
        name = type + " " + StringPointer(this);
    }

    // Nothing of the element is interpreted: no parameter records, no
    // tracks, no deployed name. The graph has set the position already.
    void Load(const jsonxx::Object& o) override
    {
        kept = o;
        keptBytes = LayerKeptBytes(o);
        for (const auto& member : o.members()) DataTakeAll(member.second);
        readX = x;
        readY = y;
        readable = Readable(o, "px") && Readable(o, "py");
    }

    void Save(jsonxx::Object& o) override { o.merge(kept); }

    // The position as read while the node stays where it was put (laying
    // out a node may move it by a rounding step), unless the graph could not
    // read it (null, beyond the limit): then the graph's goes over it.
    void SavePosition(jsonxx::Object& o) const override
    {
        if (readable && Near(x, readX) && Near(y, readY)) return;
        Layer::SavePosition(o);
    }

    bool Unknown() const override { return true; }
    uint64_t KeptBytes() const override { return keptBytes; }

    void PinLinked(bool input, int slot) override
    {
        std::vector<LayerPin>& pins = input ? inputs : outputs;
        // The node holds so many; a link beyond is kept all the same.
        if (slot < 0 || size_t(slot) >= kLayerMaxPins) return;
        while (pins.size() <= size_t(slot)) pins.push_back({StringFormat(input ? "in %zu" : "out %zu", pins.size())});
    }

    void Init() override {}

    void Render() override
    {
        for (LayerPin& pin : outputs) pin.texture = nullptr;
    }

    void NodeGUI() override { ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.4f, 1.0f), "unknown type"); }

private:
    static bool Near(float a, float b) { return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(b)); }
    // Missing, a position within the limit, or no number at all (kept as it is).
    static bool Readable(const jsonxx::Object& o, const char* key)
    {
        if (o.has<jsonxx::Null>(key)) return false;
        return !o.has<jsonxx::Number>(key) || std::fabs(o.get<jsonxx::Number>(key)) <= kLayerPositionLimit;
    }

    jsonxx::Object kept;
    uint64_t keptBytes = 0;
    float readX = 0;
    float readY = 0;
    bool readable = true;
};

}  // namespace

Layer* LayerKeepUnknown(const std::string& type)
{
    return new UnknownLayer(type);
}

uint64_t LayerKeptBytes(const jsonxx::Object& element)
{
    // A tree holds about three and a half times the text it writes (with
    // its indentation), measured for layers of every type.
    return element.json().size() * 4;
}
