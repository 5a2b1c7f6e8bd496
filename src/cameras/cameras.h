// Named cameras: animatable parameter sets flown with the mouse and keys, and
// the project's collection of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "data/data.h"
#include "parameters/parameters.h"

// The planes of the last enCameraRender (-1 before the first); the depth
// effects read them.
extern float gCameraZNear;
extern float gCameraZFar;

class Camera;
struct ImGuiIO;

// A mouse gesture on one camera: press, drag every frame while held, release.
class MouseButtonHandler {
public:
    virtual ~MouseButtonHandler() = default;
    virtual void Press(const ImGuiIO& io) = 0;
    virtual void Drag(const ImGuiIO& io) = 0;
    virtual void Release(const ImGuiIO&) {}

    Camera* camera = nullptr;
    bool active = false;
};

class Camera : public Parameters {
public:
    explicit Camera(const std::string& name);

    // The parameters, then the seven navigation settings. A setting of the
    // wrong type keeps its value, with an error line; the settings a
    // document leaves out keep theirs, named in one information line.
    void Load(const jsonxx::Object& o) override;
    void Save(jsonxx::Object& o) override;
    // Mouse and key navigation for this frame (GUI mode 1).
    void Update() override;
    void GUIOptions() override;
    void CopyValues(const Parameters* other) override;
    // Points the five values at the keys at `time` where there are keys, so
    // that flying the camera edits them.
    void LockKeys(int time) override;
    void ReleaseKeys() override;

    // Brings locked pointers up to date after keys were added or removed:
    // a key that went leaves its parameter on the live value.
    void Validate();
    // Loads the projection and model-view matrices, then draws the grid and
    // the thirds when they are on.
    void Render() override;
    // The total number of keys over the declared parameters.
    int KeyCount() const;

    // Look around (left button) and pan (right button); one of each serves
    // every camera.
    class LeftMouseButtonHandler;
    class RightMouseButtonHandler;

    float* fovy;
    float* cutting;
    float* eye;
    float* center;
    float* up;
    // Flying speeds, stored under "mouse", "pan", "key" and "wheel".
    float lookSpeed = 0.005f;  // turn per pixel of a left drag, radians
    float panSpeed = 0.05f;    // move per pixel of a right drag
    float moveSpeed = 1.0f;    // move per frame a movement key is held
    float rollSpeed = 0.01f;   // roll per wheel step, radians
    bool grid = false;
    float scale = 0.1f;
    int32_t step = 200;
    bool lines = false;

private:
    void Point();
    void DrawGrid() const;
    void DrawThirds() const;

    bool locked = false;
    int lockTime = 0;
    uint64_t lockRevision = 0;
};

class Cameras : public Data {
public:
    using Map = std::map<std::string, std::unique_ptr<Camera>>;

    Cameras() : Data(false) {}

    std::string GetName() const override { return "Cameras"; }
    // Adds the cameras of "map" (an element without a name is skipped with
    // an error line), then "select".
    void Load(const jsonxx::Object& o) override;
    void Save(jsonxx::Object& o) override;
    void Clear() override;
    // One window per open camera, then the list window.
    void GUI() override;
    // GUI mode 1: arrow keys pick the camera, a red bar names it, and it flies.
    void View();
    void CopyPastePopup();
    // The list window's contents: one row per camera.
    void List();

    // The camera of that name, made (with its grid on) when absent.
    Camera* Get(const std::string& name);
    Camera* Selected() const { return selected == cameras.end() ? nullptr : selected->second.get(); }
    // Destroys one camera and forgets every reference to it.
    void Remove(Map::iterator camera);

    Map cameras;
    Map::iterator selected = cameras.end();
    // The list's Del asks here first.
    GUIConfirmation deletion;

private:
    Camera* copySource = nullptr;
    Camera* popupCamera = nullptr;
};
