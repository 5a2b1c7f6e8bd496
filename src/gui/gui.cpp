// The GUI glue.
//
//   State       the context, its window, font texture, frame time, input queue
//   Handlers    mouse buttons, wheel, keys (with the editor's time keys), characters
//   Input queue what the handlers queue, handed over a change per key or button a frame
//   Renderer    the draw data over the fixed-function pipeline, GL state kept
//   Exports     enImGui*
//
// The glue reads only the engine's window, and only while it lives: the
// window can go (the configuration window, the end of the frame loop) while
// the context stays, and the GLFW build here aborts on a stale or null window.

#include "gui/gui.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <algorithm>
#include <bitset>
#include <cfloat>
#include <cstdint>
#include <imgui.h>
#include <imgui_internal.h>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "engine/engine.h"
#include "platform/counter.h"
#include "window/glcontext.h"
#include "window/glstate.h"
#include "window/window.h"

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

static ImGuiContext* gImGuiContext = nullptr;
static GLFWwindow* gImGuiWindow = nullptr;
static unsigned int gImGuiGeneration = 0;  // of the window's GL context
static GLuint gImGuiFontTexture = 0;
static double gImGuiTime = 0.0;

// Keys, characters and the three mouse buttons the GUI takes, as the window
// gave them, until a frame takes them.
struct QueuedInput {
    enum Kind : uint8_t { Key, Character, Button } kind;
    bool down;
    unsigned int code;  // the key, character or button
    int64_t ticks;      // counter time of a button's press
};
static std::vector<QueuedInput> gImGuiInput;
static GUIPointerHook gPointerHook = nullptr;
static bool gImGuiDrawn = false;  // a frame started since GUIFoldIfNotDrawn
constexpr int kMouseButtons = 3;
constexpr int kKeys = int(sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]));
// A GUI its host draws no frames of does not collect a backlog: beyond this
// the queue becomes the state it leads to.
constexpr size_t kMaxQueuedInput = 128;
// Each button's last press handed over: its counter time, and the GUI's time
// of the frame that took it.
static struct {
    int64_t ticks;
    double guiTime;
    bool handed;
} gImGuiPress[kMouseButtons];

// The GUI library refuses a frame without time.
constexpr float kMinDeltaTime = 1e-6f;

static bool OwnContextCurrent()
{
    return gImGuiContext && ImGui::GetCurrentContext() == gImGuiContext;
}

// The glue's window while it is still the engine's live window: a window
// made later can take the address of the one the GUI was made for, but not
// its context's generation.
static GLFWwindow* GlueWindow()
{
    return gImGuiWindow && gImGuiWindow == gWindow && GLContextOwns(gImGuiGeneration) ? gImGuiWindow : nullptr;
}

bool GUIReady()
{
    return OwnContextCurrent() && GlueWindow();
}

// GL calls go only to the context of the glue's window.
static bool GlueContextCurrent()
{
    GLFWwindow* window = GlueWindow();
    return window && glfwGetCurrentContext() == window;
}

static bool InFrame()
{
    return ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope;
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------

static void QueueInput(const QueuedInput& input);

void ImGuiOnMouseButton(int button, int action, int)
{
    if (!ImGui::GetCurrentContext() || button < 0 || button >= kMouseButtons) return;
    if (action == GLFW_PRESS || action == GLFW_RELEASE)
        QueueInput({QueuedInput::Button, action == GLFW_PRESS, unsigned(button), PlatformCounter()});
}

void ImGuiOnScroll(double x, double y)
{
    if (!ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    io.MouseWheelH += float(x);
    io.MouseWheel += float(y);
}

// The editor's time keys: Page Up and Down step orders, keypad minus and plus
// step rows (with Shift, to the next or previous key), seeking the host's time
// source when the project plays through it.
static void StepTime(int key)
{
    if (!gEngine || gEngine->guiMode != 0) return;
    static const struct {
        int key;
        int (*step)(int);
    } steps[] = {
        {GLFW_KEY_PAGE_UP, enTimeNextOrder},
        {GLFW_KEY_PAGE_DOWN, enTimePrevOrder},
        {GLFW_KEY_KP_SUBTRACT, enTimePrevRow},
        {GLFW_KEY_KP_ADD, enTimeNextRow},
    };
    const auto* step = std::find_if(std::begin(steps), std::end(steps), [key](const auto& s) { return s.key == key; });
    if (step == std::end(steps)) return;
    Sync& sync = gEngine->sync;
    const int time = step->step(sync.CurrentTime());
    if (gEngine->active && sync.timeControl && sync.timeControl->SetTime) sync.timeControl->SetTime(time);
    else sync.time = time;
}

void ImGuiOnKey(int key, int, int action, int)
{
    if (!ImGui::GetCurrentContext()) return;
    // Unknown keys arrive as -1. A held key repeats in the GUI by itself.
    if (key < 0 || key >= kKeys || action == GLFW_REPEAT) return;
    if (action == GLFW_PRESS) StepTime(key);
    QueueInput({QueuedInput::Key, action == GLFW_PRESS, unsigned(key), 0});
}

void ImGuiOnChar(unsigned int codepoint)
{
    if (!ImGui::GetCurrentContext()) return;
    if (codepoint > 0 && codepoint <= 0xFFFF) QueueInput({QueuedInput::Character, true, codepoint, 0});
}

// ---------------------------------------------------------------------------
// Input queue
// ---------------------------------------------------------------------------
//
// The GUI library of this build reads the state of each key and button once a
// frame and keeps no queue, so a tap between two frames would never be seen.
// Each frame takes from the queue at most one change per key or button, in
// the order they came: a tap is a press in one frame and its release in the
// next, however slow the frame.

// Shift, Control, Alt and Super, left and right.
static bool IsModifier(unsigned int key)
{
    return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER;
}

static void UpdateModifiers(ImGuiIO& io)
{
    io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
    io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
    io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
    io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}

// The queue at once, as the state it leads to: a GUI that draws no frame
// takes no taps.
static void FoldInput()
{
    if (gImGuiInput.empty() || !ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    for (const QueuedInput& queued : gImGuiInput) {
        if (queued.kind == QueuedInput::Character) io.AddInputCharacter(queued.code);
        else if (queued.kind == QueuedInput::Key) io.KeysDown[queued.code] = queued.down;
        else io.MouseDown[queued.code] = queued.down;
    }
    gImGuiInput.clear();
    UpdateModifiers(io);
}

void GUISetPointerHook(GUIPointerHook hook)
{
    gPointerHook = hook;
}

void GUIFoldIfNotDrawn()
{
    if (!gImGuiDrawn) FoldInput();
    gImGuiDrawn = false;
}

static void QueueInput(const QueuedInput& input)
{
    if (gImGuiInput.size() >= kMaxQueuedInput) FoldInput();
    gImGuiInput.push_back(input);
}

// The GUI measures a double click between the frames that take the presses;
// a press that waited in the queue is measured from its own time instead.
// now: the GUI's time in the frame about to start.
static void HandOverPress(ImGuiIO& io, const QueuedInput& press, double now)
{
    auto& last = gImGuiPress[press.code];
    // Only a click the GUI took from here (its time is the frame's).
    if (last.handed && io.MouseClickedTime[press.code] == last.guiTime)
        io.MouseClickedTime[press.code] = now - double(press.ticks - last.ticks) / PlatformCounterFrequency();
    last = {press.ticks, now, true};
}

// What waits for a later frame, besides a second change of a key or button:
// a character or a key that edits (one pressed without typing a character)
// waits behind a key that edits, and a key behind a character, as a field
// takes the characters of a frame before its keys, and one editing key a
// frame; a click waits behind a key press or character of its frame, and keys
// and characters behind a click, as the GUI would take them in its order and
// not theirs (a click away from a field in the frame of the last characters
// typed into it loses them). Nothing overtakes what it waits for.
static void HandOverInput(ImGuiIO& io)
{
    if (gImGuiInput.empty()) return;
    const double now = ImGui::GetTime() + double(io.DeltaTime);
    std::bitset<kKeys> keys;               // changed or waiting
    bool buttons[kMouseButtons] = {};      // changed or waiting
    bool mouse = false, keyboard = false;  // changed or waiting
    bool charactersWait = false, keysWait = false;
    size_t kept = 0;
    for (size_t i = 0; i < gImGuiInput.size(); i++) {
        const QueuedInput input = gImGuiInput[i];
        bool wait = false;
        if (input.kind == QueuedInput::Key) {
            const bool types = i + 1 < gImGuiInput.size() && gImGuiInput[i + 1].kind == QueuedInput::Character;
            const bool edits = input.down && !types && !IsModifier(input.code);
            // A field takes one editing key a frame.
            wait = keys[input.code] || keysWait || mouse || (edits && charactersWait);
            if (!wait && io.KeysDown[input.code] == input.down) continue;
            keys[input.code] = true;
            keyboard = keyboard || input.down;
            charactersWait = charactersWait || edits;
            if (!wait) io.KeysDown[input.code] = input.down;
        } else if (input.kind == QueuedInput::Character) {
            wait = charactersWait || mouse;
            keyboard = true;
            if (wait) charactersWait = keysWait = true;
            else io.AddInputCharacter(input.code);
        } else {
            wait = buttons[input.code] || keyboard;
            if (!wait && io.MouseDown[input.code] == input.down) continue;
            buttons[input.code] = mouse = true;
            if (!wait && input.down) HandOverPress(io, input, now);
            if (!wait) io.MouseDown[input.code] = input.down;
        }
        if (wait) gImGuiInput[kept++] = input;
    }
    gImGuiInput.resize(kept);
    UpdateModifiers(io);
}

static void ClearInput()
{
    gImGuiInput.clear();
    for (auto& press : gImGuiPress) press = {0, 0.0, false};
}

// The context goes and comes with the configuration window and the editor;
// handlers added each time would see every event twice.
static void AddHandlersOnce()
{
    static bool added = false;
    if (added) return;
    added = true;
    enWindowAddMouseButton(ImGuiOnMouseButton);
    enWindowAddScroll(ImGuiOnScroll);
    enWindowAddKey(ImGuiOnKey);
    enWindowAddChar(ImGuiOnChar);
}

const char* ImGuiGetClipboardText(void* userData)
{
    GLFWwindow* window = static_cast<GLFWwindow*>(userData);
    return window && window == GlueWindow() ? glfwGetClipboardString(window) : nullptr;
}

void ImGuiSetClipboardText(void* userData, const char* text)
{
    GLFWwindow* window = static_cast<GLFWwindow*>(userData);
    if (window && window == GlueWindow() && text) glfwSetClipboardString(window, text);
}

// ---------------------------------------------------------------------------
// Renderer
// ---------------------------------------------------------------------------

static_assert(sizeof(ImDrawIdx) == 2, "the renderer draws 16-bit indices");

// Everything the renderer changes that the attribute stacks do not keep.
struct SavedGLState {
    GLint program, activeTexture, clientActiveTexture, texture, sampler;
    GLint vertexArray, arrayBuffer, elementBuffer;
    GLint polygonMode[2], viewport[4], scissor[4], shadeModel, textureEnvMode;
    GLKeptMatrix matrices[3];
    bool attribs, clientAttribs;  // pushed
};

static SavedGLState SaveGLState()
{
    SavedGLState saved{};
    glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.activeTexture);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &saved.clientActiveTexture);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.texture);
    if (GLEW_VERSION_3_3) glGetIntegerv(GL_SAMPLER_BINDING, &saved.sampler);
    // The element buffer belongs to the vertex array: read it from the one
    // the GUI draws with.
    if (GLEW_VERSION_3_0) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved.vertexArray);
        glBindVertexArray(0);
    }
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved.arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &saved.elementBuffer);
    glGetIntegerv(GL_POLYGON_MODE, saved.polygonMode);
    glGetIntegerv(GL_VIEWPORT, saved.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, saved.scissor);
    glGetIntegerv(GL_SHADE_MODEL, &saved.shadeModel);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &saved.textureEnvMode);
    saved.attribs = GLPushAttribs(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT, false,
                                  "the GUI's render");
    saved.clientAttribs = GLPushAttribs(GL_CLIENT_VERTEX_ARRAY_BIT, true, "the GUI's render");
    const GLenum modes[3] = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
    for (int i = 0; i < 3; i++) GLKeepMatrix(modes[i], saved.matrices[i]);
    return saved;
}

static void RestoreGLState(const SavedGLState& saved)
{
    for (int i = 3; i-- > 0;) GLRestoreMatrix(saved.matrices[i]);
    if (saved.clientAttribs) glPopClientAttrib();
    if (saved.attribs) glPopAttrib();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, saved.textureEnvMode);
    glShadeModel(GLenum(saved.shadeModel));
    glScissor(saved.scissor[0], saved.scissor[1], saved.scissor[2], saved.scissor[3]);
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    glPolygonMode(GL_FRONT, GLenum(saved.polygonMode[0]));
    glPolygonMode(GL_BACK, GLenum(saved.polygonMode[1]));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(saved.elementBuffer));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(saved.arrayBuffer));
    if (GLEW_VERSION_3_0) glBindVertexArray(GLuint(saved.vertexArray));
    if (GLEW_VERSION_3_3) glBindSampler(0, GLuint(saved.sampler));
    glBindTexture(GL_TEXTURE_2D, GLuint(saved.texture));
    glClientActiveTexture(GLenum(saved.clientActiveTexture));
    glActiveTexture(GLenum(saved.activeTexture));
    glUseProgram(GLuint(saved.program));
}

// Also the state a draw command's reset callback asks for.
static void SetupRenderState(const ImDrawData* data, int fbWidth, int fbHeight)
{
    glUseProgram(0);
    for (GLenum cap : {GL_LIGHTING, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST}) glDisable(cap);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Host buffers left bound would turn the GUI's array pointers into offsets.
    if (GLEW_VERSION_3_3) glBindSampler(0, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    glViewport(0, 0, fbWidth, fbHeight);
    const ImVec2 min = data->DisplayPos;
    const ImVec2 max(min.x + data->DisplaySize.x, min.y + data->DisplaySize.y);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(min.x, max.x, max.y, min.y, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// From the command's first vertex: a list of more vertices than 16-bit
// indices reach is drawn in parts, each counting from its own offset.
static void PointArrays(const ImDrawList* list, unsigned int vertexOffset)
{
    const char* vertices = reinterpret_cast<const char*>(list->VtxBuffer.Data + vertexOffset);
    glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, pos));
    glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, uv));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, col));
}

void ImGuiRenderDrawLists(ImDrawData* data)
{
    if (!data) return;
    const ImVec2 scale = data->FramebufferScale;
    const int fbWidth = int(data->DisplaySize.x * scale.x);
    const int fbHeight = int(data->DisplaySize.y * scale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;

    const SavedGLState saved = SaveGLState();
    SetupRenderState(data, fbWidth, fbHeight);
    for (int n = 0; n < data->CmdListsCount; n++) {
        const ImDrawList* list = data->CmdLists[n];
        unsigned int pointed = 0;
        PointArrays(list, pointed);
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback) {
                if (command.UserCallback == ImDrawCallback_ResetRenderState) SetupRenderState(data, fbWidth, fbHeight);
                else command.UserCallback(list, &command);
                PointArrays(list, pointed);
                continue;
            }
            if (command.VtxOffset != pointed) PointArrays(list, pointed = command.VtxOffset);
            const ImVec2 clipMin((command.ClipRect.x - data->DisplayPos.x) * scale.x,
                                 (command.ClipRect.y - data->DisplayPos.y) * scale.y);
            const ImVec2 clipMax((command.ClipRect.z - data->DisplayPos.x) * scale.x,
                                 (command.ClipRect.w - data->DisplayPos.y) * scale.y);
            // An empty clip would be a negative scissor size: nothing to draw.
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) continue;
            glBindTexture(GL_TEXTURE_2D, GLuint(intptr_t(command.GetTexID())));
            glScissor(int(clipMin.x), int(float(fbHeight) - clipMax.y), int(clipMax.x - clipMin.x),
                      int(clipMax.y - clipMin.y));
            glDrawElements(GL_TRIANGLES, GLsizei(command.ElemCount), GL_UNSIGNED_SHORT,
                           list->IdxBuffer.Data + command.IdxOffset);
        }
    }
    RestoreGLState(saved);
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

// The atlas is built in any case (a frame needs it); the texture only where
// the glue's GL context is current.
static void CreateFontTexture()
{
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!GlueContextCurrent()) return;

    GLint previous = 0, unpackBuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    glGenTextures(1, &gImGuiFontTexture);
    glBindTexture(GL_TEXTURE_2D, gImGuiFontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    io.Fonts->SetTexID(ImTextureID(intptr_t(gImGuiFontTexture)));

    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

// The font texture lives in the window's GL context: deleted while that is
// current, else it went with the context.
static void ReleaseFontTexture()
{
    if (gImGuiFontTexture && GlueContextCurrent()) glDeleteTextures(1, &gImGuiFontTexture);
    gImGuiFontTexture = 0;
}

EN_API void enImGuiInit(GLFWwindow* window)
{
    if (!GLContextThread(__func__)) return;
    // One context for the glue: a second call starts afresh. An earlier
    // context that is no longer current may have been destroyed by its host
    // already, so only the current one is taken down.
    if (gImGuiContext && ImGui::GetCurrentContext() == gImGuiContext) enImGuiDestroy();
    gImGuiContext = nullptr;
    gImGuiTime = 0.0;
    gImGuiFontTexture = 0;
    ClearInput();

    gImGuiContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(gImGuiContext);
    ImGui::StyleColorsDark();
    gImGuiWindow = window;
    gImGuiGeneration = GLContextGeneration();

    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // Large lists (a graph of thousands of nodes) come in parts of 64K vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    static const struct {
        ImGuiKey key;
        int glfw;
    } keyMap[] = {
        {ImGuiKey_Tab, GLFW_KEY_TAB},
        {ImGuiKey_LeftArrow, GLFW_KEY_LEFT},
        {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},
        {ImGuiKey_UpArrow, GLFW_KEY_UP},
        {ImGuiKey_DownArrow, GLFW_KEY_DOWN},
        {ImGuiKey_PageUp, GLFW_KEY_PAGE_UP},
        {ImGuiKey_PageDown, GLFW_KEY_PAGE_DOWN},
        {ImGuiKey_Home, GLFW_KEY_HOME},
        {ImGuiKey_End, GLFW_KEY_END},
        {ImGuiKey_Insert, GLFW_KEY_INSERT},
        {ImGuiKey_Delete, GLFW_KEY_DELETE},
        {ImGuiKey_Backspace, GLFW_KEY_BACKSPACE},
        {ImGuiKey_Space, GLFW_KEY_SPACE},
        {ImGuiKey_Enter, GLFW_KEY_ENTER},
        {ImGuiKey_Escape, GLFW_KEY_ESCAPE},
        {ImGuiKey_A, GLFW_KEY_A},
        {ImGuiKey_C, GLFW_KEY_C},
        {ImGuiKey_V, GLFW_KEY_V},
        {ImGuiKey_X, GLFW_KEY_X},
        {ImGuiKey_Y, GLFW_KEY_Y},
        {ImGuiKey_Z, GLFW_KEY_Z},
    };
    for (const auto& entry : keyMap) io.KeyMap[entry.key] = entry.glfw;
    io.GetClipboardTextFn = ImGuiGetClipboardText;
    io.SetClipboardTextFn = ImGuiSetClipboardText;
    io.ClipboardUserData = window;

    AddHandlersOnce();
}

EN_API void enImGuiNewFrame(void)
{
    if (!GLContextThread(__func__)) return;
    // A frame already open goes on: the GUI library aborts on a second start.
    if (!ImGui::GetCurrentContext() || InFrame()) return;
    ImGuiIO& io = ImGui::GetIO();
    if (OwnContextCurrent() && !gImGuiFontTexture) CreateFontTexture();
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    GLFWwindow* window = OwnContextCurrent() ? GlueWindow() : nullptr;
    if (window) {
        int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
        glfwGetWindowSize(window, &width, &height);
        glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
        io.DisplaySize = ImVec2(float(width), float(height));
        io.DisplayFramebufferScale = ImVec2(width > 0 ? float(fbWidth) / float(width) : 0.0f,
                                            height > 0 ? float(fbHeight) / float(height) : 0.0f);
    } else if (io.DisplaySize.x < 0 || io.DisplaySize.y < 0) {
        // A new context's size is unset (negative), which a frame refuses.
        io.DisplaySize = ImVec2(0, 0);
    }

    const double now = double(PlatformCounter()) / PlatformCounterFrequency();
    io.DeltaTime = gImGuiTime > 0.0 ? float(now - gImGuiTime) : 1.0f / 60.0f;
    if (!(io.DeltaTime >= kMinDeltaTime)) io.DeltaTime = kMinDeltaTime;
    gImGuiTime = now;

    if (window && gPointerHook) {
        double x = 0, y = 0;
        gPointerHook(&x, &y);
        io.MousePos = ImVec2(float(x), float(y));
    } else if (window && glfwGetWindowAttrib(window, GLFW_FOCUSED)) {
        if (io.WantSetMousePos) {
            glfwSetCursorPos(window, double(io.MousePos.x), double(io.MousePos.y));
        } else {
            double x = 0, y = 0;
            glfwGetCursorPos(window, &x, &y);
            io.MousePos = ImVec2(float(x), float(y));
        }
    } else {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    HandOverInput(io);
    gImGuiDrawn = true;
    if (window) glfwSetInputMode(window, GLFW_CURSOR, io.MouseDrawCursor ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);

    ImGui::NewFrame();
}

EN_API void enImGuiRender(void)
{
    if (!GLContextThread(__func__)) return;
    if (!InFrame()) return;
    ImGui::Render();
    if (OwnContextCurrent() && GlueContextCurrent()) ImGuiRenderDrawLists(ImGui::GetDrawData());
}

EN_API void enImGuiDemo(void)
{
    if (!GLContextThread(__func__)) return;
    if (InFrame()) ImGui::ShowDemoWindow();
}

EN_API void enImGuiDestroy(void)
{
    if (!GLContextThread(__func__)) return;
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return;
    if (context == gImGuiContext) {
        ReleaseFontTexture();
        ClearInput();
        gImGuiContext = nullptr;
        gImGuiWindow = nullptr;
    }
    ImGui::DestroyContext(context);
}

EN_API bool enImGuiTestListBox(unsigned int width, unsigned int height, int* current, void* data, int count,
                               ListBoxItemGetter getter)
{
    if (!GLContextThread(__func__)) return false;
    if (!InFrame() || !getter) return false;
    int unused = 0;
    if (!current) current = &unused;
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_Always);
    bool changed = false;
    if (ImGui::Begin("TestListBox", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) {
        ImGui::PushItemWidth(-1);
        changed = ImGui::ListBox("##TestListBox", current, getter, data, count < 0 ? 0 : count, 13);
        ImGui::PopItemWidth();
    }
    ImGui::End();
    return changed;
}
