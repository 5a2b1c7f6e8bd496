// Render targets.
//
//   RenderTarget     create at the effective size, load, save
//   RenderTargets    the list: load, save, clear, the window's operations
//   Removal          a target out of the list, the R2T layers renumbered
//   Exports          enRenderTarget*

#include "rendertargets/rendertargets.h"

#include <GL/glew.h>
#include <algorithm>
#include <cstdint>

#include <engine.h>
#include "engine/context.h"
#include "layers/layer.h"
#include "log/log.h"
#include "log/strings.h"
#include "measurements/measurements.h"
#include "platform/memory.h"
#include "postprocesses/postprocess.h"
#include "postprocesses/postprocesses.h"
#include "window/glcontext.h"
#include "window/glstate.h"

// ---------------------------------------------------------------------------
// RenderTarget
// ---------------------------------------------------------------------------

int RenderTarget::EffectiveWidth() const
{
    return width ? width : EngineWidth();
}

int RenderTarget::EffectiveHeight() const
{
    return height ? height : EngineHeight();
}

bool RenderTarget::SizeInRange() const
{
    if (!GLContextLive()) return false;
    const int w = EffectiveWidth(), h = EffectiveHeight(), maximum = FBOMaxSize();
    return w >= 1 && h >= 1 && w <= maximum && h <= maximum;
}

uint64_t RenderTarget::Bytes() const
{
    GLint maximum = 0;
    if (samples > 0 && GLContextLive()) glGetIntegerv(GL_MAX_SAMPLES, &maximum);
    return FBOBytes(EffectiveWidth(), EffectiveHeight(), depth, std::min(samples, int(maximum)), mipmap);
}

bool RenderTarget::Create(std::string* failure)
{
    fbo.Release();
    generation = GLContextGeneration();
    refusal.clear();
    if (!GLContextLive()) return false;
    // Sizes come from documents and typed fields; GL must never see a
    // negative or oversized one.
    if (!SizeInRange()) {
        refusal = StringFormat("size %dx%d is outside 1..%d", EffectiveWidth(), EffectiveHeight(), FBOMaxSize());
        LOG_ERROR("render target %s", refusal.c_str());
        return false;
    }
    std::string status;
    if (!fbo.Create(EffectiveWidth(), EffectiveHeight(), depth, samples, mipmap, &status)) {
        refusal = "the driver made no framebuffer" + (status.empty() ? std::string() : " (" + status + ")");
        if (failure) *failure = status;
        else if (!status.empty()) LOG_BOX("%s", status.c_str());
        return false;
    }
    fbo.charge.Take(MemoryUse::TARGETS, fbo.Bytes());

    // A document's targets are made in the middle of a frame: the first
    // clear covers the whole target whatever the caller's scissor, and the
    // caller's framebuffer, viewport and clear values come back as they were.
    fbo.saveViewport = true;
    const GLCallerState caller(true);
    caller.OwnPasses();
    GLdouble clearDepth = 1.0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glClearDepth(1.0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    fbo.Clear();
    glClearDepth(clearDepth);
    return true;
}

// A whole number of the target: the number as read goes to read, its int
// (clamped, truncated) to value. A member of another type keeps both, with
// a line saying what value means.
static void ReadWhole(const jsonxx::Object& object, const char* key, const DataPlace& place, const char* meaning,
                      int& value, double& read)
{
    const jsonxx::Value* member = DataMember(object, key);
    if (!member) return;
    if (!member->is<jsonxx::Number>()) {
        DataMistyped(place, key, *member, "a number", StringFormat("used %d%s", value, meaning));
        return;
    }
    read = member->get<jsonxx::Number>();
    value = jsonxx::ToInt(read);
}

// The number as read while the int still holds what was read from it.
static jsonxx::Number AsRead(int value, double read)
{
    return jsonxx::ToInt(read) == value ? read : jsonxx::Number(value);
}

void RenderTarget::Load(const jsonxx::Object& object, const DataPlace& place)
{
    readWidth = width;
    readHeight = height;
    readSamples = samples;
    ReadWhole(object, "width", place, width ? "" : " (the window's width)", width, readWidth);
    ReadWhole(object, "height", place, height ? "" : " (the window's height)", height, readHeight);
    DataRead(object, "depth", place, depth);
    ReadWhole(object, "samples", place, samples ? "" : " (no multisampling)", samples, readSamples);
    DataRead(object, "mipmap", place, mipmap);
}

void RenderTarget::Save(jsonxx::Object& object) const
{
    object << "width" << AsRead(width, readWidth);
    object << "height" << AsRead(height, readHeight);
    object << "depth" << jsonxx::Boolean(depth);
    object << "samples" << AsRead(samples, readSamples);
    object << "mipmap" << jsonxx::Boolean(mipmap);
}

// ---------------------------------------------------------------------------
// RenderTargets
// ---------------------------------------------------------------------------

RenderTargets::~RenderTargets()
{
    Clear();
}

void RenderTargets::Load(const jsonxx::Object& object)
{
    const std::string name = GetName();
    const DataPlace part(name);
    window.Load(object, "", &part);
    DataForEachObject(object, "vector", name, [this](size_t, const jsonxx::Object& entry) {
        auto target = std::make_unique<RenderTarget>();
        target->Load(entry, DataPlace(nullptr, "render target", targets.size()));
        targets.push_back(std::move(target));
    });
    hostErrors.Clear();
    CreateAll();
}

void RenderTargets::Save(jsonxx::Object& object)
{
    jsonxx::Array vector;
    for (const auto& target : targets) {
        jsonxx::Object entry;
        target->Save(entry);
        vector << std::move(entry);
    }
    object.set("vector", std::move(vector));
}

void RenderTargets::Clear()
{
    targets.clear();
    viewers.clear();
    hostErrors.Clear();
}

RenderTarget* RenderTargets::Get(unsigned int index) const
{
    return index < targets.size() ? targets[index].get() : nullptr;
}

RenderTarget* RenderTargets::Ready(unsigned int index)
{
    if (generation != GLContextGeneration()) CreateAll();
    RenderTarget* target = Get(index);
    return target && target->fbo.Live() ? target : nullptr;
}

size_t RenderTargets::Made(size_t skip) const
{
    size_t made = 0;
    for (size_t i = 0; i < targets.size(); i++)
        if (i != skip && targets[i]->fbo.Live()) made++;
    return made;
}

// Which limit refused a target: the count of targets, or a memory limit.
struct Over {
    bool count = false;
    MemoryOver memory = MemoryOver::NONE;
    bool Any() const { return count || memory != MemoryOver::NONE; }
};

// "render target 2", "render targets 0, 3-5, 9".
static std::string TargetList(const std::vector<size_t>& indices)
{
    return (indices.size() > 1 ? "render targets " : "render target ") + StringIndexRanges(indices);
}

// One box for the targets the driver made no framebuffer for, with the
// status of the first.
static void ReportNotMade(const std::vector<size_t>& indices, const std::string& status)
{
    if (indices.empty() || status.empty()) return;
    LOG_BOX("%s: the driver made no framebuffer (%s)", TargetList(indices).c_str(), status.c_str());
}

// The limit a target of bytes meets beside made targets and what the budget
// holds (without the target's own framebuffer, freed before it is made).
static Over OverBudget(const RenderTarget& target, size_t made, const MemoryBudget& budget, uint64_t own)
{
    Over over;
    if (!target.SizeInRange()) return over;
    if (made >= budget.count) {
        over.count = true;
        return over;
    }
    MemoryHeld held = MemoryHeldNow();
    held.targets -= std::min(held.targets, own);
    const uint64_t inUse = budget.addressSpace ? PlatformAddressSpaceInUse() : 0;
    over.memory = MemoryCheck(budget, held, target.Bytes(), inUse > own ? inUse - own : 0);
    return over;
}

// One line for the targets one limit refused; each keeps why for the window.
static void ReportOverBudget(std::vector<std::unique_ptr<RenderTarget>>& targets, const std::vector<size_t>& indices,
                             const Over& over, const MemoryBudget& budget)
{
    if (indices.empty()) return;
    const std::string why = over.count ? StringFormat("over the budget of %zu render targets", budget.count)
                                       : MemoryOverText(over.memory, budget, MemoryHeldNow(),
                                                        budget.addressSpace ? PlatformAddressSpaceInUse() : 0);
    std::string list = TargetList(indices);
    if (indices.size() == 1 && !over.count) {
        const RenderTarget& target = *targets[indices[0]];
        list += StringFormat(" (%dx%d, %s)", target.EffectiveWidth(), target.EffectiveHeight(),
                             MemoryAmount(target.Bytes()).c_str());
    }
    for (size_t i : indices) {
        RenderTarget& target = *targets[i];
        target.refusal = over.count ? "" : StringFormat("it needs %s, ", MemoryAmount(target.Bytes()).c_str());
        target.refusal += why;
    }
    LOG_ERROR("%s %s %s: kept in the document, not made", list.c_str(), indices.size() > 1 ? "are" : "is", why.c_str());
}

void RenderTargets::CreateAll()
{
    generation = GLContextGeneration();
    if (!GLContextLive()) return;
    const MemoryBudget budget = MemoryBudgetNow();
    size_t made = Made(targets.size());
    // One line per limit: the count, the budget, the address space.
    std::vector<size_t> overCount, overBudget, overSpace, failed;
    std::string status;
    for (size_t i = 0; i < targets.size(); i++) {
        RenderTarget& target = *targets[i];
        if (target.generation == generation) continue;
        const Over over = OverBudget(target, made, budget, 0);
        if (over.Any()) {
            target.fbo.Release();
            target.generation = generation;
            (over.count ? overCount : over.memory == MemoryOver::BUDGET ? overBudget : overSpace).push_back(i);
            continue;
        }
        std::string failure;
        if (target.Create(&failure)) {
            made++;
        } else if (!failure.empty()) {
            if (failed.empty()) status = failure;
            failed.push_back(i);
        }
    }
    ReportOverBudget(targets, overCount, {true, MemoryOver::NONE}, budget);
    ReportOverBudget(targets, overBudget, {false, MemoryOver::BUDGET}, budget);
    ReportOverBudget(targets, overSpace, {false, MemoryOver::ADDRESS_SPACE}, budget);
    // One box for a whole document, however many of its targets fail.
    ReportNotMade(failed, status);
}

bool RenderTargets::CreateWithinBudget(unsigned int index)
{
    RenderTarget& target = *targets[index];
    const MemoryBudget budget = MemoryBudgetNow();
    const Over over = OverBudget(target, Made(index), budget, target.fbo.charge.Bytes());
    if (over.Any()) {
        target.fbo.Release();
        target.generation = GLContextGeneration();
        ReportOverBudget(targets, {index}, over, budget);
        return false;
    }
    std::string failure;
    if (target.Create(&failure)) return true;
    ReportNotMade({index}, failure);
    return false;
}

bool RenderTargets::Append()
{
    targets.push_back(std::make_unique<RenderTarget>());
    if (CreateWithinBudget(unsigned(targets.size() - 1))) return true;
    targets.pop_back();
    return false;
}

// An edited target stays in the list even when it cannot be created, so that
// the next edit can repair it.
bool RenderTargets::SetSize(unsigned int index, int width, int height)
{
    RenderTarget* target = Get(index);
    if (!target) return false;
    target->width = width;
    target->height = height;
    return CreateWithinBudget(index);
}

bool RenderTargets::SetSamples(unsigned int index, int samples)
{
    RenderTarget* target = Get(index);
    if (!target) return false;
    target->samples = samples;
    return CreateWithinBudget(index);
}

bool RenderTargets::SetMipmap(unsigned int index, bool mipmap)
{
    RenderTarget* target = Get(index);
    if (!target) return false;
    target->mipmap = mipmap;
    return CreateWithinBudget(index);
}

// A viewer's window title, by which viewers are kept.
static std::string ViewerKey(unsigned int index)
{
    return StringFormat("RenderTargert[%u].color", index);
}

void RenderTargets::OpenViewer(unsigned int index)
{
    std::string key = ViewerKey(index);
    auto found = viewers.find(key);
    if (found != viewers.end()) {
        found->second.window.open = true;
        return;
    }
    TextureViewer& viewer = viewers[key];
    viewer.window.open = true;
    viewer.target = index;
    viewer.zoom = 0.5f;
}

// ---------------------------------------------------------------------------
// Removal
// ---------------------------------------------------------------------------

int RenderTargetIndex(float value, size_t count)
{
    if (!(value >= 0) || value >= float(count)) return -1;
    return int(value);
}

// Calls each(where, layer, texture record) for every R2T layer of the
// Engine's graphs, when targets is the Engine's list: the one they read.
template <class Each>
static void ForEachR2T(const RenderTargets* targets, Each&& each)
{
    PostProcesses* processes = EnginePostProcesses();
    if (!processes || targets != EngineRenderTargets()) return;
    for (auto& [name, graph] : processes->graphs) {
        for (size_t i = 0; i < graph->layers.size(); i++) {
            Layer& layer = *graph->layers[i];
            auto record = layer.records.find("texture");
            if (layer.type != "R2T" || record == layer.records.end()) continue;
            each(StringFormat("graph %s, layer %zu", name.c_str(), i), layer, *record->second);
        }
    }
}

// The value and every key value of an R2T layer's record, to read or change.
template <class Each>
static void ForEachIndexValue(Parameter& record, Each&& each)
{
    each(record.value[0]);
    if (!record.animation) return;
    for (size_t k = 0; k < record.animation->Keys().size(); k++) each(record.animation->KeyValues(k)[0]);
}

std::vector<std::string> RenderTargets::Users(unsigned int index) const
{
    std::vector<std::string> users;
    ForEachR2T(this, [&](const std::string& where, Layer&, Parameter& record) {
        bool uses = false;
        ForEachIndexValue(record, [&](float& v) { uses = uses || RenderTargetIndex(v, targets.size()) == int(index); });
        if (uses) users.push_back(where);
    });
    return users;
}

std::string RenderTargets::RemovalDetails(unsigned int index) const
{
    std::string text;
    const std::vector<std::string> users = Users(index);
    if (!users.empty()) text = "The R2T layers that read it will show nothing:";
    for (const std::string& where : users) text += "\n    " + where;
    if (index + 1 < targets.size()) {
        const size_t last = targets.size() - 1;
        text += text.empty() ? "" : "\n";
        text += index + 2 == targets.size()
                    ? StringFormat("Render target %zu becomes %u", last, index)
                    : StringFormat("Render targets %u-%zu become %u-%zu", index + 1, last, index, last - 1);
        text += ", and the R2T layers that name them follow;\na host's enRenderTargetBind(index) does not.";
    }
    return text;
}

bool RenderTargets::Remove(unsigned int index)
{
    if (index >= targets.size()) return false;
    const size_t count = targets.size();
    const std::unique_ptr<RenderTarget> removed = std::move(targets[index]);
    targets.erase(targets.begin() + index);

    std::string renumbered, orphaned;
    ForEachR2T(this, [&](const std::string& where, Layer& layer, Parameter& record) {
        bool moved = false, lost = false;
        ForEachIndexValue(record, [&](float& v) {
            const int named = RenderTargetIndex(v, count);
            if (named < int(index)) return;
            if (named == int(index)) {
                v = -1;
                lost = true;
            } else {
                v -= 1;
                moved = true;
            }
        });
        if (moved) renumbered += (renumbered.empty() ? "" : "; ") + where;
        if (lost) orphaned += (orphaned.empty() ? "" : "; ") + where;
        layer.Init();  // the slider's end
    });
    // A pin keeps the last frame's texture until its graph draws again.
    if (PostProcesses* processes = EnginePostProcesses(); processes && this == EngineRenderTargets()) {
        const GLTexture* gone[] = {&removed->fbo.color, &removed->fbo.depth};
        for (auto& entry : processes->graphs)
            for (Layer* layer : entry.second->layers)
                for (auto* pins : {&layer->inputs, &layer->outputs})
                    for (LayerPin& pin : *pins)
                        if (pin.texture == gone[0] || pin.texture == gone[1]) pin.texture = nullptr;
    }

    // Viewers move whole (their windows are listed by address).
    std::map<std::string, TextureViewer> kept;
    while (!viewers.empty()) {
        auto node = viewers.extract(viewers.begin());
        TextureViewer& viewer = node.mapped();
        if (viewer.target == index) continue;
        if (viewer.target > index) node.key() = ViewerKey(--viewer.target);
        kept.insert(std::move(node));
    }
    viewers.swap(kept);
    hostErrors.Clear();
    LOG_INFO("render target %u removed, %zu left%s%s%s%s", index, targets.size(),
             renumbered.empty() ? "" : "; R2T layers renumbered: ", renumbered.c_str(),
             orphaned.empty() ? "" : "; R2T layers that named it and name none now: ", orphaned.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

static RenderTarget* TargetAt(unsigned int index)
{
    RenderTargets* targets = EngineRenderTargets();
    if (!targets) return nullptr;
    if (index >= targets->Count())
        LOG_ERROR_ONCE(
            targets->hostErrors,
            "render target %u is not in the project, which has %zu (\"RenderTargets\"); the call does nothing", index,
            targets->Count());
    return targets->Ready(index);
}

// Each target is timed as "RenderTarget<index>": its CPU time nested inside
// its GPU time (the markers do nothing outside the editor's mode or while
// their timing is off).
EN_API void enRenderTargetBind(unsigned int index)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor(__func__)) return;
    RenderTarget* target = TargetAt(index);
    if (!target) return;
    target->fbo.Bind();
    const char* marker = MarkerName("RenderTarget", int(index));
    enGPUMarkerBegin(marker);
    enCPUMarkerBegin(marker);
}

EN_API void enRenderTargetUnBind(unsigned int index)
{
    if (!GLContextThread(__func__)) return;
    if (!GLContextFor(__func__)) return;
    RenderTarget* target = TargetAt(index);
    if (!target) return;
    const char* marker = MarkerName("RenderTarget", int(index));
    enCPUMarkerEnd(marker);
    enGPUMarkerEnd(marker);
    // The resolve covers the whole target, whatever the caller's scissor;
    // the mipmaps leave the caller's active unit as it was.
    const GLCallerState caller(false);
    caller.OwnPasses();
    target->fbo.UnBind();
}

EN_API unsigned int enRenderTargetGetTextureColor(unsigned int index)
{
    if (!GLContextThread(__func__)) return 0;
    RenderTarget* target = TargetAt(index);
    return target ? target->fbo.color.id : 0;
}

EN_API unsigned int enRenderTargetGetTextureDepth(unsigned int index)
{
    if (!GLContextThread(__func__)) return 0;
    RenderTarget* target = TargetAt(index);
    return target ? target->fbo.depth.id : 0;
}
