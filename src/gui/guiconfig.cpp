// The start-up configuration window.
//
//   Defaults    the twelve keys of "config.ini"
//   Settings    the file into the host's variables
//   Modes       the display modes offered
//   Window      enGUIConfig's own small window with the host's preview

#include "gui/guiconfig.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <cstdint>
#include <imgui.h>
#include <initializer_list>
#include <memory>

#include <engine.h>
#include "fbo/fbo.h"
#include "gui/inifile.h"
#include "log/log.h"
#include "log/strings.h"
#include "platform/counter.h"
#include "window/window.h"
#include "window/glcontext.h"

// A relative path, so both reading and writing resolve it against the process's current working
// directory.
static const char* const kConfigFile = "config.ini";

// ---------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------

IniFile ConfigDefaults()
{
    // Write emits these in the map's key order, not in the order they are set here.
    IniFile ini;
    ini.SetInt("width", 1280);
    ini.SetInt("height", 720);
    ini.SetInt("hz", 60);
    ini.SetBool("fullscreen", false);
    ini.SetBool("music", false);
    ini.SetBool("vsync", true);
    ini.SetBool("render", true);
    ini.SetInt("x", 0);
    ini.SetInt("y", 0);
    ini.SetBool("center", true);
    ini.SetBool("enable", false);
    ini.SetBool("dev", false);
    return ini;
}

// Replaces any existing file with the defaults; a failed write is only logged by Write, since
// nothing is returned.
EN_API void enGUIConfigCreateINI(void)
{
    ConfigDefaults().Write(kConfigFile);
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

// The host's variables in the order of their keys; the window's own two
// switches come last.
static const char* const kSwitchKeys[7] = {"fullscreen", "music", "vsync", "center", "dev", "render", "enable"};
// Same order as the numbers array built in enGUIConfig: width, height, hz, x, y.
static const char* const kNumberKeys[5] = {"width", "height", "hz", "x", "y"};

// Exact comparison is enough because Parse lowercases every value, so "TRUE" in the file arrives
// here as "true".
static bool IsSwitch(const std::string& value)
{
    for (const char* word : {"1", "0", "true", "false", "yes", "no"})
        if (value == word) return true;
    return false;
}

// A number key that holds no whole number in range keeps the host's value
// (or the part before the junk, clamped); a switch other than 1/0, true/false
// or yes/no reads as off. Such keys are named in one line.
static void ReadSettings(const IniFile& ini, bool* const switches[5], int* const numbers[5])
{
    // Collects the offending keys comma-separated, e.g. "width, vsync", for the single log line
    // below.
    std::string unexpected;
    auto name = [&unexpected](const char* key) { unexpected += std::string(unexpected.empty() ? "" : ", ") + key; };
    // GetInt may still write a clamped or partial number while returning false, so the host's
    // value can change even for a named key.
    for (int i = 0; i < 5; i++)
        if (!ini.GetInt(kNumberKeys[i], *numbers[i])) name(kNumberKeys[i]);
    // All seven switches are validated, but only the first five are stored into the host; render
    // and enable are read by enGUIConfig itself. An absent key is never named.
    for (int i = 0; i < 7; i++) {
        auto entry = ini.list.find(kSwitchKeys[i]);
        if (entry != ini.list.end() && !IsSwitch(entry->second)) name(kSwitchKeys[i]);
        if (i < 5) *switches[i] = ini.GetBool(kSwitchKeys[i], *switches[i]);
    }
    if (!unexpected.empty()) LOG_ERROR("%s: unexpected values for %s", kConfigFile, unexpected.c_str());
}

// ---------------------------------------------------------------------------
// Modes
// ---------------------------------------------------------------------------

std::vector<ConfigMode> ConfigModeList(const std::vector<ConfigMode>& listed)
{
    // Walking from the end puts an ascending list highest first; for a duplicate the copy nearest
    // the end wins. For example, {640x480@60, 1920x1080@60, 1920x1080@60} gives {1920x1080@60,
    // 640x480@60}.
    std::vector<ConfigMode> modes;
    for (auto mode = listed.rbegin(); mode != listed.rend(); ++mode) {
        bool seen = false;
        for (const ConfigMode& kept : modes)
            seen = seen ||
                   (kept.width == mode->width && kept.height == mode->height && kept.refreshRate == mode->refreshRate);
        if (seen) continue;
        modes.push_back(*mode);
        modes.back().label = StringFormat("%d X %d %dHz", mode->width, mode->height, mode->refreshRate);
    }
    return modes;
}

int ConfigModeSelect(const std::vector<ConfigMode>& modes, int height)
{
    // Only the height is compared, so the first mode in this reversed order wins whatever its
    // refresh rate or width.
    for (size_t i = 0; i < modes.size(); i++)
        if (modes[i].height == height) return int(i);
    return modes.empty() ? -1 : 0;
}

// The primary monitor's modes; none when there is no monitor.
static std::vector<ConfigMode> MonitorModes()
{
    std::vector<ConfigMode> listed;
    // With no monitor, or when glfwGetVideoModes returns null, count is ignored and the list stays
    // empty.
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    int count = 0;
    const GLFWvidmode* modes = monitor ? glfwGetVideoModes(monitor, &count) : nullptr;
    for (int i = 0; modes && i < count; i++)
        listed.push_back({modes[i].width, modes[i].height, modes[i].refreshRate, ""});
    return ConfigModeList(listed);
}

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

static std::string GLText(GLenum name)
{
    // glGetString gives null without a current context or on error; the empty string keeps the
    // info line buildable.
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// name is the ImGui window's id, info the grey text line, and selected an index into modes, or -1
// when modes is empty.
struct ConfigWindow {
    const char* name;
    std::string info;
    std::vector<ConfigMode> modes;
    int selected;
};

// One frame of the window; true when RUN was pressed.
static bool DrawConfigWindow(ConfigWindow& window, const FBO& preview, bool* music, bool* vsync, bool* fullscreen)
{
    // Position and size match the 414 by 276 GLFW window that enGUIConfig creates, so the ImGui
    // window fills it.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(414, 276));
    // Three style vars and one colour are pushed here and popped after End; the counts must stay
    // equal.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 1));
    bool run = false;
    if (ImGui::Begin(window.name, nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) {
        // 406 by 228 is 414 by 276 less the 4-pixel padding on each side horizontally, and it is
        // the size the preview FBO is created with.
        ImGui::Image(ImTextureID(intptr_t(preview.color.id)), ImVec2(406, 228), ImVec2(0, 0), ImVec2(1, 1),
                     ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
        ImGui::TextColored(ImVec4(0.5f, 0.5f, 0.5f, 1), "%s", window.info.c_str());
        ImGui::PushItemWidth(140);
        // Guards the index: with no modes the combo shows an empty label.
        const char* current = window.selected >= 0 ? window.modes[size_t(window.selected)].label.c_str() : "";
        if (ImGui::BeginCombo("##mode", current)) {
            for (size_t i = 0; i < window.modes.size(); i++) {
                const bool isSelected = int(i) == window.selected;
                if (ImGui::Selectable(window.modes[i].label.c_str(), isSelected)) window.selected = int(i);
                // When the combo opens, this focuses the current mode.
                if (isSelected) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
        ImGui::PopItemWidth();
        ImGui::SameLine();
        ImGui::Checkbox("music", music);
        ImGui::SameLine();
        ImGui::Checkbox("vsync", vsync);
        ImGui::SameLine();
        ImGui::Checkbox("fullscreen", fullscreen);
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0.25f, 0, 1));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0, 0.5f, 0, 1));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0, 0.75f, 0, 1));
        run = ImGui::Button("RUN");
        ImGui::PopStyleColor(3);
    }
    // End is called whatever Begin returned, as ImGui requires.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return run;
}

EN_API bool enGUIConfig(const char* title, bool* fullscreen, bool* music, bool* vsync, int* width, int* height, int* hz,
                        bool* center, int* x, int* y, bool* dev, GUIConfigCallBacks* callbacks)
{
    // Refuses to run off the GL context thread; no output is touched then.
    if (!GLContextThread(__func__)) return false;
    // A null out-argument is read and written as a local.
    bool localSwitches[5] = {};
    int localNumbers[5] = {};
    bool* switches[5] = {fullscreen, music, vsync, center, dev};
    int* numbers[5] = {width, height, hz, x, y};
    for (int i = 0; i < 5; i++) {
        if (!switches[i]) switches[i] = &localSwitches[i];
        if (!numbers[i]) numbers[i] = &localNumbers[i];
    }
    // Rebinding the parameters lets the rest of the function write through them without null
    // checks.
    fullscreen = switches[0], music = switches[1], vsync = switches[2], center = switches[3], dev = switches[4];
    width = numbers[0], height = numbers[1], hz = numbers[2], x = numbers[3], y = numbers[4];

    *center = true;
    *x = 0;
    *y = 0;
    *dev = false;
    // A zero size or rate is never usable: the defaults stand in, also when
    // there is no file to read.
    if (*width == 0) *width = 1280;
    if (*height == 0) *height = 720;
    if (*hz == 0) *hz = 60;
    // Used when there is no readable file: the host renders its preview.
    bool render = true;

    IniFile ini;
    // A missing or unreadable file still opens the window, using the defaults set above.
    if (ini.Read(kConfigFile)) {
        ReadSettings(ini, switches, numbers);
        render = ini.GetBool("render", true);
        // With enable off or absent, the host's values as read are final and no window appears.
        if (!ini.GetBool("enable", false)) return true;
    }

    if (!enWindowCreate(title, 414, 276, true, 0, 0, 60, false, true, true)) return false;
    // The preview is drawn only when the file allows it and callbacks were given.
    const bool hostRenders = render && callbacks;
    // A failed init closes the window and returns false; ImGui has not been initialised yet, so
    // nothing else needs undoing.
    if (hostRenders && callbacks->init && !callbacks->init()) {
        enWindowTerminate();
        return false;
    }
    enImGuiInit(gWindow);
    glClearColor(0, 0, 0, 0);

    // An empty or null title falls back to "##config", whose label ImGui hides. The info text is
    // read after the window exists, so a context is current.
    ConfigWindow window{title && *title ? title : "##config", GLText(GL_RENDERER) + " " + GLText(GL_VERSION),
                        MonitorModes(), 0};
    window.selected = ConfigModeSelect(window.modes, *height);

    bool result = false;
    auto preview = std::make_unique<FBO>();
    // If the FBO cannot be created, the loop is skipped and false is returned, but the cleanup
    // below still runs.
    if (preview->Create(406, 228, true, 4, false, nullptr, "the configuration window's preview")) {
        enTimeStart();
        // The loop ends on RUN, Enter, or the window's own close request; only the first two set
        // result.
        while (!enWindowShouldClose()) {
            if (hostRenders && callbacks->render) {
                // The host draws into the FBO before the GUI frame, so the image shows this
                // frame's render.
                preview->Bind();
                callbacks->render(float(enTimeGetTime()));
                preview->UnBind();
            }
            enWindowPollEvents();
            enImGuiNewFrame();
            // Holding Enter confirms just as RUN does.
            if (ImGui::IsKeyDown(GLFW_KEY_ENTER)) {
                result = true;
                enWindowClose();
            }
            if (DrawConfigWindow(window, *preview, music, vsync, fullscreen)) {
                result = true;
                enWindowClose();
            }
            glClear(GL_COLOR_BUFFER_BIT);
            enImGuiRender();
            glFlush();
            // glFinish blocks until the GPU is done; with the 1 ms sleep, this keeps the loop from
            // spinning.
            glFinish();
            enWindowSwapBuffers();
            PlatformSleepMs(1);
        }
        // Without any mode the size stays as read.
        if (window.selected >= 0) {
            const ConfigMode& mode = window.modes[size_t(window.selected)];
            *width = mode.width;
            *height = mode.height;
            *hz = mode.refreshRate;
        }
    }
    // The preview's GL objects go while the window's context is current.
    preview.reset();
    // ImGui is destroyed before the window that owns its context is terminated.
    enImGuiDestroy();
    enWindowTerminate();
    return result;
}
