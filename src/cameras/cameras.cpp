// Cameras.
//
//   Camera        declaration, load and save, copying, key locks
//   Navigation    movement keys, the two mouse gestures, the wheel roll
//   Drawing       matrices, the ground grid, the thirds overlay
//   Collection    Cameras: load, save, clear, lookup
//   Exports       enCameraRender

#include "cameras/cameras.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <algorithm>
#include <cfloat>
#include <imgui.h>
#include <map>
#include <type_traits>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtx/rotate_vector.hpp>

#include <engine.h>
#include "engine/context.h"
#include "log/log.h"
#include "log/strings.h"
#include "window/glcontext.h"
#include "window/glstate.h"

// These stay at -1 until the first Render copies the cutting planes in.
float gCameraZNear = -1.0f;
float gCameraZFar = -1.0f;

static const char* const kCameraValues[5] = {"fovy", "cutting", "eye", "center", "up"};

// ---------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------

Camera::Camera(const std::string& name) : Parameters(name, false)
{
    where = "camera " + name;
    fovy = AddFloatRange("fovy", 60.0f, 0.0f, 180.0f);
    cutting = AddFloat2("cutting", 0.1f, 1000.0f);
    eye = AddFloat3("eye", 10.0f, 10.0f, 10.0f);
    center = AddFloat3("center", 0.0f, 0.0f, 0.0f);
    const float upValues[3] = {0.0f, 0.0f, 1.0f};
    up = Add("up", Parameter::NORMAL, 3, upValues)->value;
}

// A navigation setting of the document (DataRead: one of another type is
// named and keeps what the camera has). A missing one (a camera written by
// hand) is listed in missing for one note.
template <typename T>
static void ReadSetting(const jsonxx::Object& o, const char* key, const DataPlace& place, std::string& missing,
                        T& value)
{
    // An absent key is only listed, so the member keeps its default; a present one goes through
    // DataRead.
    if (!DataMember(o, key)) StringAppendListed(missing, StringFormat("\"%s\"", key));
    else DataRead(o, key, place, value);
}

void Camera::Load(const jsonxx::Object& o)
{
    Parameters::Load(o);
    std::string missing;
    const DataPlace place(where);
    ReadSetting(o, "mouse", place, missing, lookSpeed);
    ReadSetting(o, "pan", place, missing, panSpeed);
    ReadSetting(o, "key", place, missing, moveSpeed);
    ReadSetting(o, "wheel", place, missing, rollSpeed);
    ReadSetting(o, "grid", place, missing, grid);
    ReadSetting(o, "scale", place, missing, scale);
    ReadSetting(o, "step", place, missing, step);
    if (!missing.empty())
        LOG_INFO("camera %s: no %s (the editor's navigation settings), the defaults are used", name.c_str(),
                 missing.c_str());
}

void Camera::Save(jsonxx::Object& o)
{
    Parameters::Save(o);
    o << "mouse" << jsonxx::Number(lookSpeed);
    o << "pan" << jsonxx::Number(panSpeed);
    o << "key" << jsonxx::Number(moveSpeed);
    o << "wheel" << jsonxx::Number(rollSpeed);
    o << "grid" << jsonxx::Boolean(grid);
    o << "scale" << jsonxx::Number(scale);
    o << "step" << jsonxx::Number(step);
}

void Camera::CopyValues(const Parameters* other)
{
    if (!other) return;
    // Records are matched by name. A name this camera lacks is skipped, and four floats are copied
    // for each match.
    for (const auto& [recordName, record] : other->records) {
        auto mine = records.find(recordName);
        if (mine == records.end()) continue;
        std::copy(record->value, record->value + 4, mine->second->value);
    }
    // The navigation settings, and lines, are copied only when the source is itself a Camera.
    const Camera* camera = dynamic_cast<const Camera*>(other);
    if (!camera) return;
    lookSpeed = camera->lookSpeed;
    panSpeed = camera->panSpeed;
    moveSpeed = camera->moveSpeed;
    rollSpeed = camera->rollSpeed;
    grid = camera->grid;
    scale = camera->scale;
    step = camera->step;
    lines = camera->lines;
}

void Camera::Point()
{
    // These are the addresses of the five members, in the order of kCameraValues, so the loop can
    // repoint each one at a record's values.
    float** pointers[5] = {&fovy, &cutting, &eye, &center, &up};
    for (int i = 0; i < 5; i++) {
        auto record = records.find(kCameraValues[i]);
        // A record taken out of the set keeps the pointer it had.
        if (record == records.end()) continue;
        float* values = record->second->value;
        // When the keys are locked and there is a key at lockTime, the member points at the key's
        // values, so flying the camera edits the key. Otherwise, or once that key is gone, it
        // points at the live value.
        if (locked && record->second->animation)
            if (AnimationKey* k = record->second->animation->FindKey(lockTime)) values = k->value;
        *pointers[i] = values;
    }
    // Remembering the revision lets Validate repoint only after keys have changed.
    lockRevision = AnimationKeysRevision();
}

void Camera::LockKeys(int time)
{
    locked = true;
    lockTime = time;
    Point();
}

void Camera::ReleaseKeys()
{
    locked = false;
    Point();
}

void Camera::Validate()
{
    if (locked && lockRevision != AnimationKeysRevision()) Point();
}

int Camera::KeyCount() const
{
    size_t keys = 0;
    for (const Parameter* record : order)
        if (record->animation) keys += record->animation->Keys().size();
    // The sum is clamped so that a huge key count cannot overflow the int result.
    return int(std::min<size_t>(keys, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

static glm::vec3 Vec(const float* v)
{
    return glm::vec3(v[0], v[1], v[2]);
}

static void Store(float* to, const glm::vec3& v)
{
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

// The unit vector along v, when v is long enough to have a direction.
static bool Direction(const glm::vec3& v, glm::vec3* unit)
{
    const float length = glm::length(v);
    // The comparison is negated so that a NaN length is rejected too.
    if (!(length > FLT_EPSILON)) return false;
    *unit = v / length;
    return true;
}

// Look around: the eye stays put and the centre moves. The eye-to-centre offset is turned about up
// for a horizontal drag and about the side axis for a vertical drag.
class Camera::LeftMouseButtonHandler : public MouseButtonHandler {
public:
    void Press(const ImGuiIO& io) override
    {
        // Offset and axes are captured once at the press. Each Drag recomputes from them and the
        // press position, so turns do not accumulate from frame to frame.
        offset = Vec(camera->center) - Vec(camera->eye);
        glm::vec3 forward;
        // Eye on the centre, or looking along up: no plane to turn in.
        if (!Direction(Vec(camera->up), &upAxis) || !Direction(offset, &forward) ||
            !Direction(glm::cross(upAxis, forward), &side)) {
            // Clearing active stops Gesture from calling Drag or Release for this press.
            active = false;
            return;
        }
        pressPos = glm::vec2(io.MouseClickedPos[0].x, io.MouseClickedPos[0].y);
    }
    void Drag(const ImGuiIO& io) override
    {
        // This is the pixels moved since the press times lookSpeed: 100 px at 0.005 gives 0.5
        // radians.
        delta = (glm::vec2(io.MousePos.x, io.MousePos.y) - pressPos) * camera->lookSpeed;
        const glm::vec3 a = glm::rotate(offset, -delta.x, upAxis);
        const glm::vec3 b = glm::rotate(offset, delta.y, side);
        // The two single-axis turns are averaged. With a purely horizontal drag b equals offset,
        // so the new centre lies midway between the old one and the fully turned one.
        Store(camera->center, Vec(camera->eye) + (a + b) / 2.0f);
    }

    glm::vec3 offset, side, upAxis;
    glm::vec2 delta, pressPos;
};

// Pan: eye and centre move together in the view plane, so the direction of view is kept.
class Camera::RightMouseButtonHandler : public MouseButtonHandler {
public:
    void Press(const ImGuiIO& io) override
    {
        center0 = Vec(camera->center);
        eye0 = Vec(camera->eye);
        offset = center0 - eye0;
        glm::vec3 upUnit, forward;
        if (!Direction(Vec(camera->up), &upUnit) || !Direction(offset, &forward) ||
            !Direction(glm::cross(upUnit, forward), &side) || !Direction(glm::cross(forward, side), &upAxis)) {
            active = false;
            return;
        }
        pressPos = glm::vec2(io.MouseClickedPos[1].x, io.MouseClickedPos[1].y);
    }
    void Drag(const ImGuiIO& io) override
    {
        delta = (glm::vec2(io.MousePos.x, io.MousePos.y) - pressPos) * camera->panSpeed;
        // The move is halved, as in the look gesture: 40 px to the right at 0.05 gives 2, so both
        // points move 1 unit along side.
        const glm::vec3 m = (side * delta.x + upAxis * delta.y) / 2.0f;
        Store(camera->center, center0 + m);
        Store(camera->eye, eye0 + m);
    }

    glm::vec3 offset, side, upAxis, center0, eye0;
    glm::vec2 delta, pressPos;
};

// One handler is made on first use and shared by every camera; Update points it at the camera
// being flown.
static Camera::LeftMouseButtonHandler& LeftHandler()
{
    static Camera::LeftMouseButtonHandler* handler = new Camera::LeftMouseButtonHandler;
    return *handler;
}

static Camera::RightMouseButtonHandler& RightHandler()
{
    static Camera::RightMouseButtonHandler* handler = new Camera::RightMouseButtonHandler;
    return *handler;
}

// Press on the frame the button goes down, drag while active, release on the
// frame it comes up.
static void Gesture(MouseButtonHandler& handler, const ImGuiIO& io, int button)
{
    // Press comes before Drag in the same frame, so the first Drag sees zero delta; Release comes
    // after that frame's Drag.
    if (io.MouseClicked[button]) {
        handler.active = true;
        handler.Press(io);
    }
    if (handler.active) handler.Drag(io);
    if (io.MouseReleased[button] && handler.active) {
        handler.active = false;
        handler.Release(io);
    }
}

void Camera::Update()
{
    Validate();
    MouseButtonHandler& left = LeftHandler();
    MouseButtonHandler& right = RightHandler();
    left.camera = this;
    right.camera = this;
    // While the pointer is over any ImGui window, both gestures are cancelled and nothing moves
    // the camera this frame.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow)) {
        left.active = false;
        right.active = false;
        return;
    }

    const ImGuiIO& io = ImGui::GetIO();
    glm::vec3 forward(0), upward(0);
    // These are computed once, before the moves. The moves translate eye and centre alike, so
    // forward stays valid across them.
    const bool hasForward = Direction(Vec(center) - Vec(eye), &forward);
    const bool hasUp = Direction(Vec(up), &upward);
    // A degenerate direction is skipped; otherwise eye and centre shift by moveSpeed along the
    // unit direction.
    auto move = [this](bool valid, const glm::vec3& along) {
        glm::vec3 unit;
        if (!valid || !Direction(along, &unit)) return;
        Store(eye, Vec(eye) + unit * moveSpeed);
        Store(center, Vec(center) + unit * moveSpeed);
    };
    if (io.KeysDown['W']) move(hasForward, forward);
    if (io.KeysDown['S']) move(hasForward, -forward);
    // For A, sideways is up × forward: with up (0,0,1) and forward (1,0,0) that is (0,1,0), and D
    // uses the reverse product. The raw up is used here, and move normalises the result.
    if (io.KeysDown['A']) move(hasForward, glm::cross(Vec(up), forward));
    if (io.KeysDown['D']) move(hasForward, glm::cross(forward, Vec(up)));
    if (io.KeysDown['E']) move(hasUp, upward);
    if (io.KeysDown['C']) move(hasUp, -upward);

    Gesture(left, io, 0);
    Gesture(right, io, 1);

    // The wheel rolls up about the view direction by rollSpeed per step: a wheel of 1 at 0.01
    // turns up by -0.01 radians.
    if (io.MouseWheel != 0.0f) {
        glm::vec3 f, u;
        if (Direction(Vec(center) - Vec(eye), &f) && Direction(Vec(up), &u))
            Store(up, glm::rotate(u, -(rollSpeed * io.MouseWheel), f));
    }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// Large enough for any real grid; beyond it the line count and the extent
// (step * step / 2) would overflow or stall the frame.
static constexpr int kMaxGridStep = 10000;

void Camera::Render()
{
    Validate();
    // The planes are published before the context check, so the depth effects see this camera's
    // planes even when nothing is drawn.
    gCameraZNear = cutting[0];
    gCameraZFar = cutting[1];
    if (!GLContextLive()) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy[0], 16.0f / 9.0f, cutting[0], cutting[1]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], center[0], center[1], center[2], up[0], up[1], up[2]);
    if (grid) DrawGrid();
    if (lines) DrawThirds();
}

void Camera::DrawGrid() const
{
    const bool pushed = GLPushAttribs(GL_ALL_ATTRIB_BITS, false, "a camera's grid");
    GLKeptMatrix modelview;
    // The model-view matrix is kept and restored so that the grid's scale does not reach later
    // draws.
    GLKeepMatrix(GL_MODELVIEW, modelview);
    glScalef(scale, scale, scale);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glUseProgram(0);

    // With the default step of 200, half is 100 and extent is 20000. Lines run every 200 units out
    // to ±20000, and the scale of 0.1 shrinks them to ±2000. A negative step clamps to 0, which
    // leaves only zero-length axes.
    const int cell = std::clamp<int>(step, 0, kMaxGridStep);
    const int half = int(cell * 0.5);
    const float extent = float(cell * half);
    glBegin(GL_LINES);
    for (int i = -half; i <= half; i++) {
        // The centre lines are left to the coloured axes drawn after the loop; every tenth line is
        // brighter.
        if (i == 0) continue;
        if (i % 10 == 0) glColor3f(0.5f, 0.5f, 0.5f);
        else glColor3f(0.25f, 0.25f, 0.25f);
        const float at = float(cell * i);
        glVertex3f(at, -extent, 0);
        glVertex3f(at, extent, 0);
        glVertex3f(-extent, at, 0);
        glVertex3f(extent, at, 0);
    }
    // Each axis is drawn as two segments from the origin, coloured differently on its negative and
    // positive halves.
    const struct {
        float r, g, b, x, y, z;
    } axes[6] = {
        {1, 0, 1, 0, -extent, 0}, {0, 1, 0, 0, extent, 0},  {0, 1, 1, -extent, 0, 0},
        {1, 0, 0, extent, 0, 0},  {1, 1, 0, 0, 0, -extent}, {0, 0, 1, 0, 0, extent},
    };
    for (const auto& axis : axes) {
        glColor3f(axis.r, axis.g, axis.b);
        glVertex3f(0, 0, 0);
        glVertex3f(axis.x, axis.y, axis.z);
    }
    glEnd();

    GLRestoreMatrix(modelview);
    if (pushed) glPopAttrib();
}

void Camera::DrawThirds() const
{
    GLKeptMatrix projection, modelview;
    // Identity matrices make the line coordinates clip-space, so ±1/3 divides the view into thirds
    // in each direction.
    GLKeepMatrix(GL_PROJECTION, projection);
    glLoadIdentity();
    GLKeepMatrix(GL_MODELVIEW, modelview);
    glLoadIdentity();
    const bool pushed = GLPushAttribs(GL_ALL_ATTRIB_BITS, false, "a camera's thirds");
    glLineWidth(1.0f);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);

    const float third = 1.0f / 3.0f;
    glColor3f(1, 1, 1);
    glBegin(GL_LINES);
    glVertex2f(-1, -third);
    glVertex2f(1, -third);
    glVertex2f(-1, third);
    glVertex2f(1, third);
    glVertex2f(-third, -1);
    glVertex2f(-third, 1);
    glVertex2f(third, -1);
    glVertex2f(third, 1);
    glEnd();

    if (pushed) glPopAttrib();
    GLRestoreMatrix(projection);
    GLRestoreMatrix(modelview);
}

// ---------------------------------------------------------------------------
// Collection
// ---------------------------------------------------------------------------

void Cameras::Load(const jsonxx::Object& o)
{
    const std::string part = GetName();
    const DataPlace place(part);
    window.Load(o, "", &place);
    // Without a "map" array nothing more is read, neither cameras nor "select".
    if (!DataArray(o, "map", place, "no camera read")) return;
    // This maps each name seen so far to its element, so that a repeat can be noted against the
    // earlier one.
    std::map<std::string, const jsonxx::Object*> read;
    DataForEachObject(o, "map", part, [this, &read](size_t i, const jsonxx::Object& element) {
        const std::string* given = DataString(element, "name");
        if (!given) {
            DataNoteNamed(element);
            LOG_LOAD_DROPPED("Cameras: entry %zu of \"map\" has no name, skipped", i);
            return;
        }
        const std::string& cameraName = *given;
        // This is a reference into the map, so the assignment below records this element under the
        // name.
        const jsonxx::Object*& earlier = read[cameraName];
        if (earlier) {
            DataNoteNamed(*earlier);
            LOG_LOAD_DROPPED("Cameras: camera %zu is named \"%s\" as an earlier one is, and replaces it", i,
                             cameraName.c_str());
        }
        earlier = &element;
        auto camera = std::make_unique<Camera>(cameraName);
        camera->Load(element);
        auto slot = cameras.find(cameraName);
        if (slot != cameras.end()) {
            // The same name twice: the later one wins, and nothing may keep
            // pointing at the one it replaces.
            Camera* old = slot->second.get();
            // The old camera is destroyed by the assignment below, so pointers to it are dropped
            // first; the slot and any iterator to it stay valid.
            if (copySource == old) copySource = nullptr;
            if (popupCamera == old) popupCamera = nullptr;
            slot->second = std::move(camera);
        } else {
            slot = cameras.emplace(cameraName, std::move(camera)).first;
        }
        // When nothing is selected, the first camera loaded becomes the selection.
        if (selected == cameras.end()) selected = slot;
    });
    std::string select;
    if (!DataRead(o, "select", place, select)) return;
    selected = cameras.find(select);
    if (selected != cameras.end()) return;
    // Reaching here means the named camera is absent, and selected stays at end, so no camera is
    // selected.
    DataNoteNamed(*DataMember(o, "select"));
    LOG_LOAD_DROPPED("Cameras: \"select\" names \"%s\", which is no camera of the project; none selected",
                     select.c_str());
}

void Cameras::Save(jsonxx::Object& o)
{
    jsonxx::Array map;
    // The map is ordered by name, so cameras are saved sorted by name, not in load order.
    for (const auto& [cameraName, camera] : cameras) {
        jsonxx::Object element;
        element << "name" << cameraName;
        camera->Save(element);
        map << std::move(element);
    }
    o << "map" << std::move(map);
    if (selected != cameras.end()) o << "select" << selected->first;
}

void Cameras::Clear()
{
    cameras.clear();
    selected = cameras.end();
    copySource = nullptr;
    popupCamera = nullptr;
}

Camera* Cameras::Get(const std::string& cameraName)
{
    auto slot = cameras.find(cameraName);
    if (slot != cameras.end()) return slot->second.get();
    auto camera = std::make_unique<Camera>(cameraName);
    // A camera made here starts with its grid on, unlike the constructor's default.
    camera->grid = true;
    return cameras.emplace(cameraName, std::move(camera)).first->second.get();
}

void Cameras::Remove(Map::iterator camera)
{
    // end is ignored, and references are dropped before the erase destroys the camera.
    if (camera == cameras.end()) return;
    if (copySource == camera->second.get()) copySource = nullptr;
    if (popupCamera == camera->second.get()) popupCamera = nullptr;
    if (selected == camera) selected = cameras.end();
    cameras.erase(camera);
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

EN_API void enCameraRender(const char* name)
{
    // The thread is checked first; a missing collection, a null name or no context then ends the
    // call.
    if (!GLContextThread(__func__)) return;
    Cameras* cameras = EngineCameras();
    if (!cameras || !name || !GLContextFor(__func__)) return;
    if (!cameras->cameras.count(name))
        LOG_INFO("camera \"%s\" is not in the project: a new one is made, with its grid on", name);
    Camera* camera = cameras->Get(name);
    // Animations are evaluated before Render so that the matrices use this frame's values.
    camera->CalcAnimations();
    camera->Render();
}
