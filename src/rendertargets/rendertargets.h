// Render targets: the project's numbered off-screen framebuffers and their
// editor window with zoomable viewers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data.h"
#include "fbo/fbo.h"

// One target. A width or height of 0 follows the Engine's size each time the
// target is created.
struct RenderTarget {
    int width = 0;
    int height = 0;
    bool depth = true;
    int samples = 0;
    bool mipmap = false;
    FBO fbo;

    // (Re)creates the framebuffer at the effective size and clears it once;
    // false when the size is out of range or the framebuffer incomplete (the
    // old one is released either way).
    bool Create();
    void Load(const jsonxx::Object& object);
    void Save(jsonxx::Object& object) const;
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
    // Releases the targets' GL objects: the Engine goes while a context is current.
    ~RenderTargets() override;

    std::string GetName() const override { return "RenderTargets"; }
    // Appends the targets of "vector"; one that cannot be created is dropped
    // and the ones after it move down.
    void Load(const jsonxx::Object& object) override;
    void Save(jsonxx::Object& object) override;
    void Clear() override;
    void GUI() override;

    // Null when the index is out of range.
    RenderTarget* Get(unsigned int index) const;
    size_t Count() const { return targets.size(); }

    // What the window's widgets do.
    bool Append();  // a new target with the defaults, kept when it is created
    bool SetSize(unsigned int index, int width, int height);
    bool SetSamples(unsigned int index, int samples);
    bool SetMipmap(unsigned int index, bool mipmap);
    void OpenViewer(unsigned int index);

    std::vector<std::unique_ptr<RenderTarget>> targets;
    std::map<std::string, TextureViewer> viewers;  // by window title, never saved

private:
    void ViewerGUI(const std::string& key, TextureViewer& viewer);
};
