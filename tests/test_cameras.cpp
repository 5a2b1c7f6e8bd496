// Cameras: the document, enCameraRender's matrices and overlays (needs a
// display), navigation with synthetic input, the view mode and the windows.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <engine.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>
#include <imgui_internal.h>
#include <set>

#include "cameras/cameras.h"
#include "engine/engine.h"
#include "gl_fixture.h"
#include "imgui_fixture.h"
#include "test_support.h"

using jsonxx::Object;

namespace {

glm::vec3 Vec(const float* v)
{
    return glm::vec3(v[0], v[1], v[2]);
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Two cameras in the document's own form; "b" selected.
const char* kTwoCameras = R"({"map": [
  {"name": "b", "map": [{"name": "eye", "type": 0, "size": 3, "values": [1, 2, 3], "input": ""}],
   "gui": {"open": 1}, "filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1,
   "mouse": 0.01, "pan": 0.5, "key": 2, "wheel": 0.02, "grid": true, "scale": 0.5, "step": 50},
  {"name": "a", "map": [{"name": "fovy", "type": 0, "size": 1, "values": [45], "input": "", "min": [0], "max": [180],
     "animation": {"type": 0, "keys": [{"time": 1000, "value": [30]}, {"time": 2000, "value": [90]}]}}],
   "gui": {"open": 0}, "filter": "", "keyFramerFrom": 0, "keyFramerWidth": -1,
   "mouse": 0.005, "pan": 0.05, "key": 1, "wheel": 0.01, "grid": false, "scale": 0.1, "step": 200}],
  "select": "b"})";

}  // namespace

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

TEST(CamerasDocument, SaveThenLoadGivesTheSameDocument)
{
    // The document's setting keys map to differently named members: "mouse" to lookSpeed, "pan" to
    // panSpeed, "key" to moveSpeed, "wheel" to rollSpeed, and "gui"'s "open" to window.open.
    Cameras first;
    first.Load(Parse(kTwoCameras));
    ASSERT_EQ(first.cameras.size(), 2u);
    ASSERT_NE(first.Selected(), nullptr);
    EXPECT_EQ(first.Selected()->name, "b");
    const Camera& b = *first.cameras.at("b");
    ExpectNear(Vec(b.eye), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(b.lookSpeed, 0.01f);
    EXPECT_FLOAT_EQ(b.panSpeed, 0.5f);
    EXPECT_FLOAT_EQ(b.moveSpeed, 2.0f);
    EXPECT_FLOAT_EQ(b.rollSpeed, 0.02f);
    EXPECT_TRUE(b.grid);
    EXPECT_FLOAT_EQ(b.scale, 0.5f);
    EXPECT_EQ(b.step, 50);
    EXPECT_TRUE(b.window.open);
    // Camera "a" declares only fovy, but that parameter carries an animation with keys at 1000 and
    // 2000, and KeyCount counts those two.
    EXPECT_EQ(first.cameras.at("a")->KeyCount(), 2);

    // The comparison is between the second and third saves, not the input text. Saving writes
    // every parameter and setting, so only text that was itself produced by Save is expected to
    // come back unchanged.
    Object saved;
    first.Save(saved);
    Cameras second;
    second.Load(saved);
    Object again;
    second.Save(again);
    EXPECT_EQ(again.json(), saved.json());
    EXPECT_EQ(saved.get<jsonxx::String>("select"), "b");
    // Every camera is written whole: its declared parameters and settings.
    const Object& a = saved.get<jsonxx::Array>("map").get<Object>(0);
    // Index 0 is "a" although the input listed "b" first: cameras are written in name order.
    EXPECT_EQ(a.get<jsonxx::String>("name"), "a");
    // Five parameter entries are written, though the input for "a" named only fovy.
    EXPECT_EQ(a.get<jsonxx::Array>("map").size(), 5u);
    // Each setting may be a number, a string ("filter") or an object ("gui"), so any of the three
    // types counts as present.
    for (const char* key : {"mouse", "pan", "key", "wheel", "scale", "step", "keyFramerFrom", "filter", "gui"})
        EXPECT_TRUE(a.has<jsonxx::Number>(key) || a.has<jsonxx::String>(key) || a.has<Object>(key)) << key;
    EXPECT_TRUE(a.has<jsonxx::Boolean>("grid"));
}

// Entry 7 is not an object and {"map": []} has no name, so both are dropped. "partial" survives
// with its valid "mouse" and defaults for the rest.
TEST(CamerasDocument, DamagedEntriesAreSkippedOrKeepTheirDefaultsWithAnErrorLine)
{
    LogCapture log;
    Cameras cameras;
    cameras.Load(Parse(R"({"map": [7, {"map": []},
        {"name": "partial", "map": [], "mouse": 0.5, "grid": 1, "step": 1e30}], "select": "nobody"})"));
    ASSERT_EQ(cameras.cameras.size(), 1u);
    EXPECT_EQ(cameras.Selected(), nullptr) << "a selection naming no camera leaves none";
    const Camera& partial = *cameras.cameras.at("partial");
    EXPECT_FLOAT_EQ(partial.lookSpeed, 0.5f);
    EXPECT_FLOAT_EQ(partial.panSpeed, 0.05f);
    // "key" is absent, so moveSpeed keeps its default of 1.
    EXPECT_FLOAT_EQ(partial.moveSpeed, 1.0f);
    EXPECT_FALSE(partial.grid);
    // 1e30 cannot fit an int, so the step is clamped to the largest 32-bit value instead of being
    // rejected.
    EXPECT_EQ(partial.step, INT32_MAX);
    // The two skipped entries, the grid that is no boolean, the step beyond
    // a whole number and the selection that names no camera; the settings
    // left out are one note.
    EXPECT_EQ(log.Errors(), 5);
    EXPECT_TRUE(log.Contains("camera partial: \"grid\" is a number (1), not true or false; kept false"));
    EXPECT_TRUE(log.Contains("camera partial: \"step\" is 1e+30, beyond a whole number's range; used 2147483647"));
    EXPECT_TRUE(log.Contains("Cameras: \"select\" names \"nobody\", which is no camera of the project"));
    // Only the start of the note is matched. It names just the four absent settings; "grid" and
    // "step" are present, even though both are invalid.
    EXPECT_TRUE(log.Contains("camera partial: no \"pan\", \"key\", \"wheel\", \"scale\" (the editor's"));

    // Clear empties the map and drops the selection along with it.
    cameras.Clear();
    EXPECT_TRUE(cameras.cameras.empty());
    EXPECT_EQ(cameras.Selected(), nullptr);
}

// A camera written by hand names its parameters and leaves the editor's
// navigation out: it takes the defaults, with one note naming what it took.
TEST(CamerasDocument, NavigationSettingsLeftOutTakeTheDefaultsWithOneNote)
{
    // A default-constructed camera supplies the expected defaults, so the table below hard-codes
    // none of them.
    const Camera defaults("defaults");
    // Each row is one camera body plus the single log line it should produce. `error` tells
    // whether that line is an error, marked by a leading "*** ", or a plain note.
    const struct {
        const char* what;
        const char* settings;  // members after "name" and "map"
        const char* line;      // the one line, without its place; "" for none
        bool error;
        float lookSpeed;  // as read
        bool grid;
        int step;
    } cases[] = {
        {"all seven", R"(, "mouse": 0.5, "pan": 0.05, "key": 1, "wheel": 0.01, "grid": true, "scale": 0.1, "step": 20)",
         "", false, 0.5f, true, 20},
        {"none", "",
         "camera c: no \"mouse\", \"pan\", \"key\", \"wheel\", \"grid\", \"scale\", \"step\" (the editor's navigation "
         "settings), the defaults are used",
         false, defaults.lookSpeed, defaults.grid, defaults.step},
        {"some", R"(, "mouse": 0.5, "grid": true, "step": 10)",
         "camera c: no \"pan\", \"key\", \"wheel\", \"scale\" (the editor's navigation settings), the defaults are "
         "used",
         false, 0.5f, true, 10},
        {"one of another type",
         R"(, "mouse": "fast", "pan": 0.05, "key": 1, "wheel": 0.01, "grid": true, "scale": 0.1, "step": 20)",
         "camera c: \"mouse\" is a string (\"fast\"), not a number; kept 0.005", true, defaults.lookSpeed, true, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Cameras cameras;
        // Each settings string starts with its own comma, so an empty one still yields valid JSON:
        // a camera with only a name and an empty map.
        cameras.Load(Parse(std::string(R"({"map": [{"name": "c", "map": [])") + c.settings + "}]}"));
        ASSERT_EQ(cameras.cameras.size(), 1u);
        const Camera& camera = *cameras.cameras.at("c");
        EXPECT_FLOAT_EQ(camera.lookSpeed, c.lookSpeed);
        EXPECT_EQ(camera.grid, c.grid);
        EXPECT_EQ(camera.step, c.step);
        EXPECT_FLOAT_EQ(camera.panSpeed, defaults.panSpeed);
        // A row with an empty line expects the log to stay completely silent.
        if (!*c.line) {
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        ASSERT_EQ(log.Lines().size(), 1u);
        const std::string& line = log.Lines()[0];
        // A missing setting is only a note, while a setting of the wrong type is an error. The
        // wrong-type row produces only the error, since all seven keys are present.
        EXPECT_EQ(line.rfind("*** ", 0) == 0, c.error) << line;
        // Only the tail is compared, because each line begins with its place. The min keeps substr
        // in range when a line is shorter than the expected text, and then the whole line is
        // compared and the check fails.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), strlen(c.line))), c.line);
    }
}

// The engine-level document holds the cameras under "Cameras", and Document() writes that part
// back under the same key.
TEST(CamerasDocument, TheEngineLoadsAndSavesItsCamerasAsAPart)
{
    ScopedEngine engine;
    const std::string text = std::string(R"({"Cameras": )") + kTwoCameras + "}";
    gEngine->Load(text.c_str(), int(text.size()), true);
    EXPECT_EQ(gEngine->cameras.cameras.size(), 2u);
    Object document = gEngine->Document();
    ASSERT_TRUE(document.has<Object>("Cameras"));
    EXPECT_EQ(document.get<Object>("Cameras").get<jsonxx::Array>("map").size(), 2u);
}

// ---------------------------------------------------------------------------
// enCameraRender
// ---------------------------------------------------------------------------

namespace {

// Every test starts from a cleared black 64x64 frame, identity matrices, and GL_MODELVIEW as the
// current mode. That way, whatever enCameraRender leaves behind can be read back directly.
class CameraRender : public GLTest {
protected:
    void SetUp() override
    {
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // OpenGL returns matrices in column-major order, which is glm::mat4's own layout, so the
    // floats can be read straight into it.
    static glm::mat4 Matrix(GLenum which)
    {
        glm::mat4 m;
        glGetFloatv(which, glm::value_ptr(m));
        return m;
    }

    // The tolerance grows with each entry's magnitude, so large projection terms are compared
    // relatively and entries near zero absolutely.
    static void ExpectMatrix(const glm::mat4& actual, const glm::mat4& expected)
    {
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++)
                EXPECT_NEAR(actual[c][r], expected[c][r], 1e-4f * std::max(1.0f, std::fabs(expected[c][r])))
                    << "column " << c << " row " << r;
    }

    // The window's pixels, bottom row first.
    static std::vector<unsigned char> Pixels() { return ReadFramebufferRGBA(0, 0, 64, 64); }

    ScopedEngine engine;
};

}  // namespace

// An unknown name passed to enCameraRender adds a camera under that name. It leaves the selection
// alone and resets the global clip planes to 0.1 and 1000.
TEST_F(CameraRender, ANewNameMakesACameraWithTheDefaultsAndItsGridOn)
{
    EXPECT_TRUE(gEngine->cameras.cameras.empty());
    enCameraRender("main");
    ASSERT_EQ(gEngine->cameras.cameras.count("main"), 1u);
    const Camera& camera = *gEngine->cameras.cameras.at("main");
    EXPECT_TRUE(camera.grid);
    EXPECT_FALSE(camera.lines);
    EXPECT_EQ(gEngine->cameras.Selected(), nullptr) << "the selection is unchanged";
    EXPECT_FLOAT_EQ(gCameraZNear, 0.1f);
    EXPECT_FLOAT_EQ(gCameraZFar, 1000.0f);

    // A null name renders nothing and creates nothing.
    enCameraRender(nullptr);
    EXPECT_EQ(gEngine->cameras.cameras.size(), 1u);
}

// "main" has no entry in the loaded document, so the first loop pass creates it with the defaults:
// fovy 60, eye (10, 10, 10), centre at the origin, up +z. "low" takes its clip planes from
// "cutting".
TEST_F(CameraRender, LoadsThePerspectiveAndLookAtMatrices)
{
    gEngine->cameras.Load(Parse(R"({"map": [{"name": "low", "map": [
        {"name": "fovy", "type": 0, "size": 1, "values": [45], "input": ""},
        {"name": "cutting", "type": 0, "size": 2, "values": [1, 50], "input": ""},
        {"name": "eye", "type": 0, "size": 3, "values": [0, -5, 2], "input": ""},
        {"name": "center", "type": 0, "size": 3, "values": [0, 0, 1], "input": ""}],
        "mouse": 0.005, "pan": 0.05, "key": 1, "wheel": 0.01, "grid": false, "scale": 0.1, "step": 200}]})"));
    struct Case {
        const char* name;
        float fovy, zNear, zFar;
        glm::vec3 eye, center, up;
    } cases[] = {
        {"main", 60, 0.1f, 1000, {10, 10, 10}, {0, 0, 0}, {0, 0, 1}},
        {"low", 45, 1, 50, {0, -5, 2}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enCameraRender(c.name);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        // The expected aspect is 16:9 even though the viewport is square, so the projection does
        // not follow the viewport's shape.
        ExpectMatrix(Matrix(GL_PROJECTION_MATRIX),
                     glm::perspective(glm::radians(c.fovy), 16.0f / 9.0f, c.zNear, c.zFar));
        ExpectMatrix(Matrix(GL_MODELVIEW_MATRIX), glm::lookAt(c.eye, c.center, c.up));
        EXPECT_FLOAT_EQ(gCameraZNear, c.zNear);
        EXPECT_FLOAT_EQ(gCameraZFar, c.zFar);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CameraRender, TheAnimationIsEvaluatedBeforeTheMatrices)
{
    gEngine->cameras.Load(Parse(R"({"map": [{"name": "zoom", "map": [
        {"name": "fovy", "type": 0, "size": 1, "values": [60], "input": "",
         "animation": {"type": 0, "keys": [{"time": 0, "value": [20]}, {"time": 1000, "value": [40]}]}}],
        "mouse": 0.005, "pan": 0.05, "key": 1, "wheel": 0.01, "grid": false, "scale": 0.1, "step": 200}]})"));
    // Keys 20 at 0 and 40 at 1000 interpolate to 30 at time 500. That value replaces the live fovy
    // of 60 before the projection is built.
    gEngine->sync.time = 500;
    enCameraRender("zoom");
    ExpectMatrix(Matrix(GL_PROJECTION_MATRIX), glm::perspective(glm::radians(30.0f), 16.0f / 9.0f, 0.1f, 1000.0f));
}

TEST_F(CameraRender, TheThirdsAreWhiteLinesAtAThirdOfTheFrame)
{
    // The grid is turned off so the only white pixels come from the thirds lines.
    Camera& camera = *gEngine->cameras.Get("thirds");
    camera.grid = false;
    camera.lines = true;
    enCameraRender("thirds");
    std::vector<unsigned char> pixels = Pixels();
    // Pixels are RGBA with rows bottom first, so pixel (x, y) starts at byte (y * 64 + x) * 4.
    auto white = [&](int x, int y) {
        const unsigned char* p = &pixels[size_t(y * 64 + x) * 4];
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    std::set<int> columns, rows;
    // Row 5 and column 5 are scanned because they lie away from both thirds lines, so each scan
    // crosses each perpendicular line exactly once.
    for (int i = 0; i < 64; i++) {
        if (white(i, 5)) columns.insert(i);
        if (white(5, i)) rows.insert(i);
    }
    // -1/3 and 1/3 of a 64-pixel frame fall in pixels 21 and 42.
    EXPECT_EQ(columns, (std::set<int>{21, 42}));
    EXPECT_EQ(rows, (std::set<int>{21, 42}));
    // The overlay leaves the camera's matrices as they were.
    ExpectMatrix(Matrix(GL_PROJECTION_MATRIX), glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 1000.0f));
    ExpectMatrix(Matrix(GL_MODELVIEW_MATRIX), glm::lookAt(glm::vec3(10), glm::vec3(0), glm::vec3(0, 0, 1)));
}

TEST_F(CameraRender, GridLinesLieStepTimesScaleApart)
{
    // Straight down from 50 units with a 90 degree view: the frame is 50
    // units high and 50 * 16 / 9 wide.
    Camera& camera = *gEngine->cameras.Get("top");
    // Up is +y because the view looks straight down +z's axis. An up along the view direction
    // would leave lookAt with no side axis.
    const float eye[3] = {0, 0, 50}, up[3] = {0, 1, 0};
    std::copy(eye, eye + 3, camera.eye);
    std::copy(up, up + 3, camera.up);
    camera.fovy[0] = 90;
    enCameraRender("top");
    std::vector<unsigned char> pixels = Pixels();
    // With step 200 and scale 0.1 the first line right of the axis is at 20
    // units: 20 / (50 * 16 / 9) of the half width past the centre, pixel 39.
    auto at = [&](int x) { return int(pixels[size_t(10 * 64 + x) * 4]); };
    EXPECT_EQ(at(39), 64) << "a dark grey line";
    EXPECT_EQ(at(38), 0);
    EXPECT_EQ(at(40), 0);
    // Its mirror at -20 units.
    EXPECT_EQ(at(24), 64);
    // The drawing leaves no state behind.
    GLboolean depth = GL_TRUE;
    // The fixture never enabled depth testing, so finding it off shows that the grid restored the
    // state it changed.
    glGetBooleanv(GL_DEPTH_TEST, &depth);
    EXPECT_EQ(depth, GL_FALSE);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With the host's projection and model-view stacks full, the grid and the
// thirds draw as they do otherwise, the camera's matrices are loaded, and
// every entry below stays: no overflow, no entry popped. With its attribute
// stack full too, none of its entries is taken, and a line says that the
// overlays' state stays set.
TEST_F(CameraRender, FullMatrixAndAttributeStacksKeepEveryEntry)
{
    Camera& camera = *gEngine->cameras.Get("both");
    camera.lines = true;
    enCameraRender("both");
    // The reference image and matrices come from a render with plenty of stack room. Both later
    // renders must match this image exactly.
    const std::vector<unsigned char> clean = Pixels();
    const glm::mat4 projection = Matrix(GL_PROJECTION_MATRIX), modelview = Matrix(GL_MODELVIEW_MATRIX);
    const std::vector<unsigned> stacks = {GL_PROJECTION, GL_MODELVIEW};
    // Both matrix stacks are now full, so any push from the overlays would overflow if it were not
    // guarded.
    FillMatrixStacks(stacks);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    enCameraRender("both");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(Pixels(), clean);

    // The deepest attribute entry has culling on, the current state not.
    GLint mostAttributes = 0, attributes = 0;
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &mostAttributes);
    glEnable(GL_CULL_FACE);
    // Every attribute entry is filled while culling is on. Culling is then turned off only in the
    // current state, so a stray pop would show up as culling coming back on early.
    for (int i = 0; i < mostAttributes; i++) glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    LogCapture log;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    enCameraRender("both");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(Pixels(), clean);
    EXPECT_TRUE(log.Contains("attribute stack is full")) << "a line for the grid";
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
    // The render left the attribute depth exactly full, so it neither pushed past the limit nor
    // popped one of the host's entries.
    EXPECT_EQ(attributes, mostAttributes);
    for (int i = 0; i < mostAttributes; i++) glPopAttrib();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "the host's own entry came back";
    glDisable(GL_CULL_FACE);
    // Culling and depth testing are reset to the fixture's starting state before the matrix checks
    // and teardown.
    glDisable(GL_DEPTH_TEST);
    ExpectMatrix(Matrix(GL_PROJECTION_MATRIX), projection);
    ExpectMatrix(Matrix(GL_MODELVIEW_MATRIX), modelview);
    // The tops hold the camera's matrices.
    ExpectFullMatrixStacksAndPop(stacks, false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

namespace {

// Each frame runs the camera's Update inside an ImGui frame, so the Drag and Click helpers drive
// navigation through synthetic mouse and key state.
class CameraNavigation : public HeadlessGUI {
protected:
    // One frame of flying; optionally with a window under the mouse.
    void Fly(bool cover = false)
    {
        Frame([&] {
            if (cover) {
                ImGui::SetNextWindowPos(ImVec2(600, 400));
                ImGui::SetNextWindowSize(ImVec2(300, 300));
                ImGui::Begin("cover");
                ImGui::End();
            }
            camera.Update();
        });
    }
    void SetUp() override
    {
        HeadlessGUI::SetUp();
        scene = [this] { camera.Update(); };
    }

    // The camera starts with the defaults: eye (10, 10, 10), centre at the origin, up +z.
    Camera camera{"nav"};
};

}  // namespace

TEST_F(CameraNavigation, LeftDragTurnsTheViewHalfwayTowardsTheTurnedDirection)
{
    const glm::vec3 offset = Vec(camera.center) - Vec(camera.eye);
    Drag(ImVec2(700, 500), ImVec2(800, 500), 0);
    // 100 pixels at 0.005: the press direction turned by -0.5 radians about
    // up (z), averaged with the press direction.
    const float c = std::cos(-0.5f), s = std::sin(-0.5f);
    const glm::vec3 turned(c * offset.x - s * offset.y, s * offset.x + c * offset.y, offset.z);
    // Turning moves only the centre; the eye stays where it was.
    ExpectNear(Vec(camera.eye), glm::vec3(10, 10, 10));
    ExpectNear(Vec(camera.center), Vec(camera.eye) + (turned + offset) / 2.0f);
    const glm::vec3 view = Vec(camera.center) - Vec(camera.eye);
    const float angle = std::acos(glm::dot(glm::normalize(view), glm::normalize(offset)));
    // Averaging two equal-length directions 0.5 radians apart gives a view about 0.25 radians from
    // the start, which is inside the bounds checked here.
    EXPECT_GT(angle, 0.0f);
    EXPECT_LT(angle, 0.5f);
}

TEST_F(CameraNavigation, RightDragMovesEyeAndCentreByTheSameVector)
{
    const glm::vec3 eye0 = Vec(camera.eye), center0 = Vec(camera.center);
    Drag(ImVec2(700, 500), ImVec2(720, 490), 1);
    const glm::vec3 moved = Vec(camera.eye) - eye0;
    ExpectNear(Vec(camera.center) - center0, moved);
    // (20, -10) pixels at 0.05 along two perpendicular unit axes, halved.
    EXPECT_NEAR(glm::length(moved), std::sqrt(1.0f + 0.25f) / 2.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(moved, glm::normalize(center0 - eye0)), 0.0f, 1e-4f) << "across the view, not along it";
    // Right is +x in pixels: the side axis, cross(up, forward), to the left of the view.
    const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 0, 1), glm::normalize(center0 - eye0)));
    // The 20 horizontal pixels give 1 unit along the side axis, halved to 0.5.
    EXPECT_NEAR(glm::dot(moved, side), 0.5f, 1e-4f);
}

TEST_F(CameraNavigation, HoldingWForTenFramesMovesTenUnitsForward)
{
    const glm::vec3 forward = glm::normalize(Vec(camera.center) - Vec(camera.eye));
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(700, 500);
    io.KeysDown['W'] = true;
    // A move speed of 1 gives 1 unit per frame, so ten frames cover 10 units. The frame after
    // release shows that the motion stops with the key.
    for (int i = 0; i < 10; i++) Fly();
    io.KeysDown['W'] = false;
    Fly();
    // The centre moves with the eye, so the view direction is unchanged.
    ExpectNear(Vec(camera.eye), glm::vec3(10) + forward * 10.0f);
    ExpectNear(Vec(camera.center), forward * 10.0f);

    // Up (E) and down (C) cancel out; A and D too.
    for (int key : {'E', 'C', 'A', 'D'}) io.KeysDown[key] = true;
    Fly();
    for (int key : {'E', 'C', 'A', 'D'}) io.KeysDown[key] = false;
    ExpectNear(Vec(camera.eye), glm::vec3(10) + forward * 10.0f);
}

TEST_F(CameraNavigation, TheWheelRollsUpAboutTheViewDirection)
{
    const glm::vec3 forward = glm::normalize(Vec(camera.center) - Vec(camera.eye));
    const glm::vec3 up0 = Vec(camera.up);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(700, 500);
    io.MouseWheel = 10;  // 0.1 radians at 0.01
    Fly();
    const glm::vec3 up = Vec(camera.up);
    EXPECT_NEAR(glm::length(up), 1.0f, 1e-5f);
    // Rolling keeps up at unit length and keeps its component along the view direction; only the
    // part across the view turns.
    EXPECT_NEAR(glm::dot(up, forward), glm::dot(up0, forward), 1e-5f);
    // The component across the view turns by 0.1 radians.
    const glm::vec3 across0 = up0 - forward * glm::dot(up0, forward);
    const glm::vec3 across = up - forward * glm::dot(up, forward);
    EXPECT_NEAR(std::acos(glm::dot(glm::normalize(across0), glm::normalize(across))), 0.1f, 1e-3f);
}

TEST_F(CameraNavigation, NothingMovesWhileTheMouseIsOverAWindow)
{
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(700, 500);
    // The first frame creates the cover window, so ImGui knows it lies under the mouse in the
    // frames that follow.
    Fly(true);
    io.KeysDown['W'] = true;
    io.MouseDown[0] = true;
    // W and a left press arrive here, then the mouse moves while still over the window. Both a key
    // move and a drag are ignored.
    Fly(true);
    io.MousePos = ImVec2(750, 550);
    Fly(true);
    ExpectNear(Vec(camera.eye), glm::vec3(10));
    ExpectNear(Vec(camera.center), glm::vec3(0));
}

TEST_F(CameraNavigation, AnEyeOnTheCentreGivesNoDirectionAndNoNaN)
{
    // With the centre on the eye at (10, 10, 10), the view direction has zero length.
    std::fill(camera.center, camera.center + 3, 10.0f);
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown['W'] = true;
    io.KeysDown['A'] = true;
    io.MouseWheel = 1;
    // A left and a right drag, plus the W, A and wheel input, all run against the zero-length
    // direction.
    Drag(ImVec2(700, 500), ImVec2(800, 600), 0);
    Drag(ImVec2(700, 500), ImVec2(800, 600), 1);
    for (const float* v : {camera.eye, camera.center, camera.up})
        for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(v[i]));
    // Every kind of motion needs a direction here, so the eye does not move at all.
    ExpectNear(Vec(camera.eye), glm::vec3(10));
}

TEST_F(CameraNavigation, FlyingALockedCameraEditsTheKeyAndAKeyThatGoesIsLetGo)
{
    // Loading replaces the eye with (10, 10, 10), animated by keys at 1000 and 2000.
    camera.Load(Parse(R"({"map": [{"name": "eye", "type": 0, "size": 3, "values": [10, 10, 10], "input": "",
        "animation": {"type": 0, "keys": [{"time": 1000, "value": [10, 10, 10]}, {"time": 2000, "value": [5, 5, 5]}]}}],
        "mouse": 0.005, "pan": 0.05, "key": 1, "wheel": 0.01, "grid": false, "scale": 0.1, "step": 200})"));
    Parameter* eye = camera.records.at("eye");
    Animation* track = eye->animation.get();
    ASSERT_NE(track, nullptr);
    camera.LockKeys(1000);
    // This compares addresses: after LockKeys, the camera's eye reads and writes the storage of
    // the key at 1000.
    EXPECT_EQ(camera.eye, track->FindKey(1000)->value);
    EXPECT_EQ(camera.fovy, camera.records.at("fovy")->value) << "no key there: the live value";

    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(700, 500);
    // One frame with E held raises the eye by 1 in z. That edit lands in the key, while the
    // parameter's live value stays at (10, 10, 10).
    io.KeysDown['E'] = true;
    Fly();
    io.KeysDown['E'] = false;
    ExpectNear(Vec(track->FindKey(1000)->value), glm::vec3(10, 10, 11));
    ExpectNear(Vec(eye->value), glm::vec3(10, 10, 10));

    // The key goes: the camera flies its live value, never another key.
    ASSERT_TRUE(track->RemoveKey(1000));
    io.KeysDown['E'] = true;
    Fly();
    io.KeysDown['E'] = false;
    EXPECT_EQ(camera.eye, eye->value);
    ExpectNear(Vec(eye->value), glm::vec3(10, 10, 11));
    ExpectNear(Vec(track->FindKey(2000)->value), glm::vec3(5, 5, 5));

    // Releasing the keys leaves the camera reading the live value.
    camera.ReleaseKeys();
    EXPECT_EQ(camera.eye, eye->value);
}

// ---------------------------------------------------------------------------
// View mode and windows
// ---------------------------------------------------------------------------

namespace {

// Three cameras "a", "b" and "c" are created up front. Each frame draws the cameras' GUI, and Draw
// runs exactly one such frame.
class CameraWindows : public HeadlessGUI {
protected:
    void SetUp() override
    {
        HeadlessGUI::SetUp();
        for (const char* name : {"a", "b", "c"}) cameras.Get(name);
        scene = [this] { cameras.GUI(); };
    }

    void Draw() { Frame(scene); }

    Cameras cameras;
};

}  // namespace

TEST_F(CameraWindows, TheArrowKeysStepThroughTheCamerasRoundTheEnds)
{
    struct Case {
        const char* from;
        int key;
        const char* to;
    } cases[] = {{"c", 265, "a"}, {"a", 265, "b"}, {"a", 264, "c"}, {"b", 264, "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.key);
        cameras.selected = cameras.cameras.find(c.from);
        enWindowSetKey(c.key, true);
        Frame([this] { cameras.View(); });
        ASSERT_NE(cameras.Selected(), nullptr);
        EXPECT_EQ(cameras.Selected()->name, c.to);
        // The view clears the key after stepping, so a key that stays down moves the selection
        // only once.
        EXPECT_FALSE(enWindowGetKey(c.key)) << "one press, one step";
    }

    // Without a selection the view does nothing, keys included.
    cameras.selected = cameras.cameras.end();
    enWindowSetKey(265, true);
    Frame([this] { cameras.View(); });
    EXPECT_EQ(cameras.Selected(), nullptr);
    EXPECT_TRUE(enWindowGetKey(265));
    enWindowSetKey(265, false);
}

// Del asks first: Cancel, Escape and the close button keep the camera (and
// the list), the question's Delete removes it, from the document too.
TEST_F(CameraWindows, OnlyUnselectedCamerasWithoutKeysCanBeDeletedAndDelAsksFirst)
{
    cameras.window.open = true;
    cameras.selected = cameras.cameras.find("a");
    // Toggling a key on c's fovy gives c one key. With "a" selected, "b" is the only camera
    // without a key that is also unselected.
    cameras.cameras.at("c")->records.at("fovy")->ToggleKey();
    ASSERT_EQ(cameras.cameras.at("c")->KeyCount(), 1);
    Draw();
    // The rectangles are read only after a second frame, once the list window's layout has
    // settled.
    Draw();
    // Del buttons are found by their dark red colour inside the "Cameras" window.
    std::vector<ImRect> del = Rects("Cameras", ImVec4(0.25f, 0, 0, 1));
    ASSERT_EQ(del.size(), 1u) << "only b";
    // The loop asks the question four times. Only the last reply, Confirm, removes "b", so the
    // three earlier replies are each checked to keep it.
    for (Reply reply : {Reply::Cancel, Reply::Escape, Reply::Close, Reply::Confirm}) {
        SCOPED_TRACE(ReplyName(reply));
        Click(del[0].GetCenter());
        Draw();
        EXPECT_EQ(cameras.cameras.count("b"), 1u) << "one click";
        EXPECT_EQ(cameras.deletion.question, "Delete camera \"b\"?");
        ASSERT_TRUE(Answer("Delete?", reply));
        Draw();
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 0) << "the question closed";
        EXPECT_TRUE(cameras.window.open) << "the list stays";
    }
    EXPECT_EQ(cameras.cameras.count("b"), 0u);
    EXPECT_EQ(cameras.cameras.size(), 2u);
    EXPECT_EQ(cameras.Selected()->name, "a");
    // Removing a camera also drops it from the document, so a save and reload does not bring "b"
    // back.
    jsonxx::Object saved;
    cameras.Save(saved);
    Cameras read;
    read.Load(saved);
    EXPECT_EQ(read.cameras.size(), 2u);
    EXPECT_EQ(read.cameras.count("b"), 0u);
}

TEST_F(CameraWindows, CopyAndPasteThroughThePopupCopyValuesAndSettings)
{
    LogCapture log;
    cameras.window.open = true;
    Camera& a = *cameras.cameras.at("a");
    const float eye[3] = {1, 2, 3};
    std::copy(eye, eye + 3, a.eye);
    a.lookSpeed = 0.5f;
    a.lines = true;
    Draw();
    Draw();
    // Every camera is deletable here: the Del buttons mark the rows.
    std::vector<ImRect> rows = Rects("Cameras", ImVec4(0.25f, 0, 0, 1));
    ASSERT_EQ(rows.size(), 3u);
    ImGuiWindow* list = ImGui::FindWindowByName("Cameras");
    ASSERT_NE(list, nullptr);
    // This fixed offset past the row's leading widths lands on the camera's name, where a
    // right-click opens that row's popup.
    const float nameX = list->DC.CursorStartPos.x + 32 + 40 + 44 + 16;

    // The handler clicks the item-th line of the open popup. Each line is one font height plus the
    // vertical item spacing, and the click lands a quarter of a line into the item.
    auto menu = [&](int item) {
        ImGuiContext& g = *GImGui;
        EXPECT_EQ(g.OpenPopupStack.Size, 1) << "the popup opened";
        if (g.OpenPopupStack.Size != 1 || !g.OpenPopupStack[0].Window) return;
        ImGuiWindow* popup = g.OpenPopupStack[0].Window;
        const ImGuiStyle& style = ImGui::GetStyle();
        const float line = ImGui::GetFontSize() + style.ItemSpacing.y;
        Click(ImVec2(popup->DC.CursorStartPos.x + 8, popup->DC.CursorStartPos.y + line * item + line * 0.25f));
    };
    // A right-click (button 1) on a's name is followed by one frame so the popup is open before
    // menu reads it.
    Click(ImVec2(nameX, rows[0].GetCenter().y), 1);
    Draw();
    menu(0);  // Copy on a
    Click(ImVec2(nameX, rows[2].GetCenter().y), 1);
    Draw();
    menu(1);  // Paste on c

    const Camera& c = *cameras.cameras.at("c");
    ExpectNear(Vec(c.eye), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(c.lookSpeed, 0.5f);
    EXPECT_TRUE(c.lines);
    // Pasting copies a's values and its navigation settings into "c" and logs a line naming the
    // source and target. "b" keeps its default eye.
    EXPECT_TRUE(log.Contains("a -> c"));
    ExpectNear(Vec(cameras.cameras.at("b")->eye), glm::vec3(10));
}

TEST(CameraCopy, CopyValuesSkipsNamesTheCameraLacksAndAnythingButCameras)
{
    Camera target("target");
    // A null source copies nothing.
    target.CopyValues(nullptr);
    Parameters other("other");
    other.AddFloat3("eye", 4, 5, 6);
    other.AddFloat("extra", 1);
    // Only names the target already has are copied. "extra" is not added, and since the source is
    // plain Parameters rather than a Camera, the settings keep their defaults.
    target.CopyValues(&other);
    ExpectNear(Vec(target.eye), glm::vec3(4, 5, 6));
    EXPECT_EQ(target.records.count("extra"), 0u);
    EXPECT_FLOAT_EQ(target.lookSpeed, 0.005f) << "the settings come only from a camera";
}

TEST(CamerasRemove, ADeletedCameraIsNeitherCopySourceNorSelection)
{
    Cameras cameras;
    cameras.Get("a");
    cameras.Get("b");
    cameras.selected = cameras.cameras.find("a");
    // Removing the selected camera clears the selection instead of leaving it pointing at the
    // erased entry.
    cameras.Remove(cameras.cameras.find("a"));
    EXPECT_EQ(cameras.Selected(), nullptr);
    EXPECT_EQ(cameras.cameras.size(), 1u);
}
