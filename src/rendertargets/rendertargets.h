// Render targets: the project's numbered off-screen framebuffers and their
// editor window with zoomable viewers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "budget/budget.h"
#include "data/data.h"
#include "fbo/fbo.h"
#include "log/log.h"

// The target an R2T layer's value names among count targets: its whole
// part, or -1 when that is no target of the list (negative, NaN, past the
// last).
int RenderTargetIndex(float value, size_t count);

// One target: the record as the document holds it, and its framebuffer once a
// GL context has made it. A width or height of 0 follows the Engine's size
// each time the target is created.
struct RenderTarget {
    int width = 0;
    int height = 0;
    bool depth = true;
    int samples = 0;
    bool mipmap = false;
    FBO fbo;
    unsigned int generation = 0;  // the GL context Create last ran in, made or not
    // Why the last attempt in the live context made no framebuffer (the size,
    // the budget's limit and what holds the memory, the driver); empty when
    // it made one.
    std::string refusal;

    int EffectiveWidth() const;
    int EffectiveHeight() const;
    // The effective size is within what the driver takes (false without a context).
    bool SizeInRange() const;
    // What its framebuffer takes, with the samples the driver can give.
    uint64_t Bytes() const;
    // (Re)creates the framebuffer at the effective size and clears it once;
    // false without a context, when the size is out of range (a line) or the
    // framebuffer incomplete (a box, or the status in failure when given). The
    // old framebuffer is released either way.
    bool Create(std::string* failure = nullptr);
    // What the document leaves out keeps its default; a member of another
    // type too, with a line naming place.
    void Load(const jsonxx::Object& object, const DataPlace& place = "a render target");
    void Save(jsonxx::Object& object) const;

    // The numbers the document gave for width, height and samples. Where the
    // int holds another (1e10 is held as 2147483647, which the budget or the
    // driver refuses), the save writes the number as read while the int is
    // unchanged: a refused target stays in the document as it was read.
    double readWidth = 0;
    double readHeight = 0;
    double readSamples = 0;
};

// A window showing one target's colour texture, zoomable.
struct TextureViewer {
    TextureViewer() : window(false) {}

    GUIWindow window;
    // The target shown: its texture is read every frame, since every edit of
    // the target makes new GL names.
    unsigned int target = 0;
    float zoom = 1.0f;
    bool fitRequest = true;  // size the window to the image on the next frame
};

class RenderTargets : public Data {
public:
    RenderTargets() : Data(false) {}
    // Releases the targets' GL objects (those of a context that is gone are
    // only forgotten).
    ~RenderTargets() override;

    std::string GetName() const override { return "RenderTargets"; }
    // Appends the targets of "vector" as they are; their framebuffers are made
    // now when a GL context is live, else on first use in one.
    void Load(const jsonxx::Object& object) override;
    void Save(jsonxx::Object& object) override;
    void Clear() override;
    void GUI() override;
    // What the window shows while it is open and not collapsed.
    void Contents();

    // Makes the framebuffers of the targets not yet tried in the live context,
    // in order and within the budget. Targets over it get one line per limit
    // (the count, or the memory with what the targets and the layers hold)
    // naming them, framebuffers that fail one box; every record stays as
    // read, so a save loses nothing.
    void CreateAll();
    // Null when the index is out of range.
    RenderTarget* Get(unsigned int index) const;
    // The target with a framebuffer of the live context (made first when the
    // context is new to the list); null when out of range or there is none.
    RenderTarget* Ready(unsigned int index);
    size_t Count() const { return targets.size(); }

    // What the window's widgets do; each edit re-creates within the budget.
    bool Append();  // a new target with the defaults, kept when it is created
    bool SetSize(unsigned int index, int width, int height);
    bool SetSamples(unsigned int index, int samples);
    bool SetMipmap(unsigned int index, bool mipmap);
    void OpenViewer(unsigned int index);
    // Takes the target out of the list and releases its framebuffer; the
    // targets after it move down one. For the Engine's list so do the R2T
    // layers of its graphs that name them (values and keys), and those
    // naming it name none (-1) and say so when drawn. Its viewer closes,
    // the others follow their targets. False when out of range.
    bool Remove(unsigned int index);
    // The R2T layers of the Engine's graphs that name the target by value or
    // key ("graph main, layer 3"); none for another list.
    std::vector<std::string> Users(unsigned int index) const;
    // What the question before a removal says beyond "Delete render target
    // N?": which R2T layers lose it, which targets move down.
    std::string RemovalDetails(unsigned int index) const;

    std::vector<std::unique_ptr<RenderTarget>> targets;
    std::map<std::string, TextureViewer> viewers;  // by window title, never saved
    // The window's question before a target goes (subject: its index).
    GUIConfirmation deletion;
    // What the host's calls got wrong, once per index.
    LogOnce hostErrors;

private:
    void ViewerGUI(const std::string& key, TextureViewer& viewer);
    // The targets with a framebuffer, leaving out the one at skip.
    size_t Made(size_t skip) const;
    // Creates the target at index when it fits beside the others.
    bool CreateWithinBudget(unsigned int index);

    unsigned int generation = 0;  // the GL context CreateAll last ran in
};
