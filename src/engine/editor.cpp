// The editor shell.
//
//   Status       the status text
//   History      the copies' names and list, the reload, the popup
//   Config       the rows, defaults, the popup
//   About        the time stamp, the window
//   GitLog       parsing and banding, the window
//   Menus        the six menus of the main menu bar
//   Main menu    MainMenu: the bar, then every window

#include "engine/editor.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <filesystem>
#include <imgui.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>

#include <engine.h>
#include "data/widgets.h"
#include "engine/engine.h"
#include "file/file.h"
#include "gui/guiconfig.h"
#include "log/log.h"
#include "log/strings.h"
#include "platform/files.h"
#include "texture/texture.h"
#include "window/glcontext.h"
#include "window/window.h"

// One shell state for the whole process, made on the first call. The windows below keep their open
// flags, lists, selections and pending reloads in it from frame to frame.
EditorShell& Shell()
{
    static EditorShell shell;
    return shell;
}

static const ImVec4 kYellow(1, 1, 0, 1);
static const ImVec4 kGreen(0, 1, 0, 1);
static const ImVec4 kGrey(0.5f, 0.5f, 0.5f, 1);
static constexpr int kEscape = 256;

// Escape closes the focused window (key repeat counts).
static void CloseOnEscape(bool* open)
{
    if (ImGui::IsWindowFocused() && ImGui::IsKeyPressed(kEscape, true)) *open = false;
}

// ---------------------------------------------------------------------------
// Status
// ---------------------------------------------------------------------------

std::string StatusText(const Sync& sync)
{
    const int t = sync.CurrentTime();
    // The time is read once, so the order and row shown belong to the same moment as the time: the
    // line reads "TIME:<time> <order>:<row> FPS:<fps>".
    return StringFormat("TIME:%d %d:%d FPS:%d", t, sync.OrderOf(t), sync.GetRow(t), sync.fps);
}

// ---------------------------------------------------------------------------
// History
// ---------------------------------------------------------------------------

static const char* const kAutosaveLabel = " autosave";

// Accepts "<project>_<14 digits>.json" (a save's copy) and "<project>_autosave_<14 digits>.json",
// and turns the digits into a label that sorts as they do. For project "demo",
// "demo_12345678901234.json" gives "1234.56.78 90:12:34", and the autosave form adds " autosave".
bool HistoryKey(const std::string& name, std::string* key)
{
    const std::string suffix = ".json";
    const size_t digits = 14;
    // A save's copy, then an autosave's.
    for (const std::string kind : {"", "autosave_"}) {
        const std::string prefix = gProjectName + "_" + kind;
        // The length is checked first, so the compares and the substr below stay inside the name.
        if (name.size() != prefix.size() + digits + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(prefix.size() + digits, suffix.size(), suffix) != 0) continue;
        const std::string stamp = name.substr(prefix.size(), digits);
        // A non-digit stamp rejects the name at once. The other kind cannot match, because its
        // prefix is nine characters longer and so would need a different length.
        for (char c : stamp)
            if (!isdigit(static_cast<unsigned char>(c))) return false;
        // The label puts the largest unit first, so std::map keeps the copies in stamp order. An
        // autosave's label is a save's label plus a suffix, so at the same second the autosave
        // sorts right after the save.
        if (key)
            *key = stamp.substr(0, 4) + "." + stamp.substr(4, 2) + "." + stamp.substr(6, 2) + " " + stamp.substr(8, 2) +
                   ":" + stamp.substr(10, 2) + ":" + stamp.substr(12, 2) + (kind.empty() ? "" : kAutosaveLabel);
        return true;
    }
    return false;
}

std::map<std::string, std::string> HistoryScan(const std::string& folder)
{
    std::map<std::string, std::string> list;
    std::string key;
    // The wildcard only narrows the listing and HistoryKey decides. "demo_notes.json" matches the
    // pattern but is left out.
    for (const std::string& name : PlatformListFiles(folder, gProjectName + "_*.json"))
        if (HistoryKey(name, &key)) list[key] = folder + "/" + name;
    return list;
}

// Labels the autosave file itself by its modification time in local time, in a copy's format and
// with the autosave suffix. Missing or unreadable input gives false and leaves key untouched.
bool HistoryAutosaveKey(const std::string& path, std::string* key)
{
    struct stat info;
    // Only a regular file counts: a folder under the autosave's name gives no entry.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    struct tm local;
    if (!localtime_r(&info.st_mtime, &local)) return false;
    char text[32];
    strftime(text, sizeof(text), "%Y.%m.%d %H:%M:%S", &local);
    if (key) *key = text + std::string(kAutosaveLabel);
    return true;
}

// The autosave itself is listed too (its copy of the same second stands for
// it), so an autosave whose copy is missing can still be loaded.
std::map<std::string, std::string> HistoryList(const Engine& engine)
{
    std::map<std::string, std::string> list = HistoryScan(engine.HistoryFolder());
    const std::string autosave = engine.SavePath(gAutosaveName);
    std::string key;
    // emplace keeps an entry already under that label, which is how a copy of the same second
    // stands for the autosave.
    if (HistoryAutosaveKey(autosave, &key)) list.emplace(key, autosave);
    return list;
}

static std::string ReadText(const std::string& path)
{
    File file;
    // A file that cannot be read gives the empty string.
    return file.LoadFromOS(path, false) ? std::string(file.data, file.size) : std::string();
}

// Two documents hold the same work when they differ at most in what the
// frame or the editor sets rather than the user: the playing position (the
// top level's "time" and the music timeline's), the values of parameter
// records bound to an input or keyed, and view state: where each window is
// and whether it is open ("gui..." at any depth), the parameter sets' filters
// and keyframe views (the top set's, each camera's, each layer's), each
// graph's scroll, zoom and selected node, and which graph and camera are
// selected. A member of view state may be in one and not the other. One walk
// over both, in step (members are in key order).
namespace {
// Where the walk stands: the top level, the timeline part, that part's "sync" member, the graphs
// part, a graph entry of its "map", the cameras part, or anywhere else. Once a level is Other,
// every deeper level stays Other.
enum class Within { Document, SyncPart, Timeline, Graphs, Graph, Cameras, Other };

struct WorkComparison {
    // These names come from the engine in SameWork, so the walk finds the parts under whatever
    // names they save as.
    std::string syncPart;     // the timeline's part name at the top level
    std::string graphsPart;   // the graphs'
    std::string camerasPart;  // the cameras'

    // "gui..." keys are view state at every depth, the top level included. The other view keys
    // count only below the top. "select" counts only in the graphs part, a graph or the cameras
    // part, so a "select" inside a layer is still compared.
    static bool ViewState(const std::string& key, Within within)
    {
        if (key.compare(0, 3, "gui") == 0) return true;
        if (within == Within::Document) return false;
        if (key == "filter" || key == "keyFramerFrom" || key == "keyFramerWidth") return true;
        if (key == "select") return within == Within::Graphs || within == Within::Graph || within == Within::Cameras;
        return within == Within::Graph && (key == "scrollx" || key == "scrolly" || key == "scale");
    }

    // Where a member's value (or each entry of it) stands.
    Within Inside(const std::string& key, Within within) const
    {
        // Only members of the top level can open a part. A member named like a part at a deeper
        // level stays Other.
        if (within == Within::Document && key == syncPart) return Within::SyncPart;
        if (within == Within::Document && key == graphsPart) return Within::Graphs;
        if (within == Within::Document && key == camerasPart) return Within::Cameras;
        if (within == Within::SyncPart && key == "sync") return Within::Timeline;
        // The array's Same passes this context to each entry, so every graph in "map" is compared
        // as Within::Graph.
        if (within == Within::Graphs && key == "map") return Within::Graph;
        return Within::Other;
    }

    bool Same(const jsonxx::Value& a, const jsonxx::Value& b, Within within) const
    {
        // A change of type is always other work, even for view state that is compared, for example
        // a number that became a string.
        if (a.type() != b.type()) return false;
        switch (a.type()) {
        case jsonxx::Type::Number:
            // Numbers must match exactly, with no tolerance.
            return a.get<jsonxx::Number>() == b.get<jsonxx::Number>();
        case jsonxx::Type::String:
            return a.get<jsonxx::String>() == b.get<jsonxx::String>();
        case jsonxx::Type::Boolean:
            return a.get<jsonxx::Boolean>() == b.get<jsonxx::Boolean>();
        case jsonxx::Type::Array: {
            const jsonxx::Array::container& one = a.get<jsonxx::Array>().values();
            const jsonxx::Array::container& other = b.get<jsonxx::Array>().values();
            if (one.size() != other.size()) return false;
            for (size_t i = 0; i < one.size(); i++)
                if (!Same(one[i], other[i], within)) return false;
            return true;
        }
        case jsonxx::Type::Object:
            return Same(a.get<jsonxx::Object>(), b.get<jsonxx::Object>(), within);
        default:
            // Null, and any type not listed, matches a value of the same type.
            return true;
        }
    }

    bool Same(const jsonxx::Object& a, const jsonxx::Object& b, Within within) const
    {
        // "time" is skipped only at the top level and in the timeline's "sync" object. A "time"
        // anywhere else is compared.
        const bool position = within == Within::Document || within == Within::Timeline;
        // A binding or track that differs differs in its own member.
        const bool followed = Parameter::SavedValuesFollowTheFrame(a) || Parameter::SavedValuesFollowTheFrame(b);
        auto one = a.members().begin(), other = b.members().begin();
        // Steps past view-state members on each side before every comparison. A window state
        // present in only one document therefore does not throw the two walks out of step.
        const auto skip = [within](auto& at, const jsonxx::Object& object) {
            while (at != object.members().end() && ViewState(at->first, within)) ++at;
        };
        for (;; ++one, ++other) {
            skip(one, a);
            skip(other, b);
            // Same work only when both run out together. If one side still has a member that is
            // not view state, that member is extra work.
            if (one == a.members().end() || other == b.members().end())
                return one == a.members().end() && other == b.members().end();
            const std::string& key = one->first;
            // Both object's members come in key order, so a different key at the same step means
            // one side holds a member the other lacks.
            if (key != other->first) return false;
            if ((position && key == "time") || (followed && key == "values")) continue;
            if (!Same(one->second, other->second, Inside(key, within))) return false;
        }
    }
};
}  // namespace

static bool SameWork(const Engine& engine, const std::string& one, const std::string& other)
{
    // Identical text is the same work without parsing either document.
    if (one == other) return true;
    jsonxx::Object a, b;
    // A document that does not parse counts as other work, so the autosave is still offered.
    if (!a.parse_document(one) || !b.parse_document(other)) return false;
    return WorkComparison{engine.sync.GetName(), engine.postProcesses.GetName(), engine.cameras.GetName()}.Same(
        a, b, Within::Document);
}

static bool Later(const struct timespec& a, const struct timespec& b)
{
    // Compares seconds, then nanoseconds. Equal times are not later, so an autosave written in the
    // same instant stays quiet.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Only writes a hint and loads nothing. It is silent when there is no autosave. It is also silent
// when the autosave is not newer than the document read, or holds the same work. With no document
// read (an empty path, or one that stat cannot reach), any autosave is mentioned.
void HistoryOfferAutosave(const Engine& engine)
{
    const std::string autosave = engine.SavePath(gAutosaveName);
    std::string key;
    if (!HistoryAutosaveKey(autosave, &key)) return;
    const std::string& document = engine.documentPath;
    struct stat saved, read;
    if (!document.empty() && stat(document.c_str(), &read) == 0) {
        // The second stat gives the full timestamp. If that stat fails, nothing is said.
        if (stat(autosave.c_str(), &saved) != 0 || !Later(saved.st_mtim, read.st_mtim)) return;
        if (SameWork(engine, ReadText(autosave), ReadText(document))) return;
        LOG_INFO("%s is newer than %s and holds other work: File > History loads it (\"%s\")", autosave.c_str(),
                 document.c_str(), key.c_str());
    } else {
        LOG_INFO("%s is there, but no document was read beside it: File > History loads it (\"%s\")", autosave.c_str(),
                 key.c_str());
    }
}

bool HistoryLoad(Engine& engine, const std::string& path)
{
    File* file = enFileLoad(path.c_str(), false);
    if (!file) {
        LOG_ERROR("%s could not be read", path.c_str());
        return false;
    }
    // The text is copied out before the file is closed, because the file's buffer goes with it.
    const std::string text(enFileData(file), enFileSize(file));
    enFileClose(&file);
    // Replace takes an int size, so a text past INT_MAX is refused before the size is narrowed.
    if (text.size() > size_t(INT_MAX)) {
        LOG_ERROR("%s is too large to load; the project is unchanged", path.c_str());
        return false;
    }
    // The autosave loaded here is what a later autosave writes over.
    engine.Remember(path, text.data(), text.size(), false);
    // The live project goes only once the copy is known to be whole.
    if (!engine.Replace(text.data(), int(text.size()), engine.active, path.c_str())) return false;
    // A project left inactive with hideCursor set gets its cursor hidden, but only while a window
    // exists.
    if (!engine.active && engine.hideCursor && gWindow) glfwSetInputMode(gWindow, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    return true;
}

void HistoryWindow(Engine& engine)
{
    EditorShell& shell = Shell();
    // The File menu sets historyRequest for one frame. The list is rebuilt only then, so rows and
    // selection stay fixed while the popup is open.
    if (engine.historyRequest) {
        ImGui::OpenPopup("History");
        // With neither a document path nor a search path, the list is not rebuilt and keeps what
        // it last held.
        if (!engine.documentPath.empty() || !FileSearchPaths().empty()) {
            shell.historyList = HistoryList(engine);
            shell.historySelected.clear();
            // The list is as wide as its widest label: an autosave's is
            // longer than a save's.
            shell.historyLabelWidth = 0;
            for (const auto& entry : shell.historyList)
                shell.historyLabelWidth = std::max(shell.historyLabelWidth, ImGui::CalcTextSize(entry.first.c_str()).x);
        }
        engine.historyRequest = false;
    }

    bool open = true;
    // Nothing is drawn while the popup is closed. Clicking its close button clears open, which
    // ends it.
    if (!ImGui::BeginPopupModal("History", &open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // The label column starts and ends a spacing inside its borders, beside
    // the scroll bar.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float numbers = 25;
    // Labels 130 wide, with an item spacing of 8 and a scroll bar of 14, give 25 + 130 + 16 + 14 =
    // 185. Anything under 175 is widened to 175.
    const float width = numbers + shell.historyLabelWidth + 2 * style.ItemSpacing.x + style.ScrollbarSize;
    ImGui::BeginChild("HistoryList", ImVec2(std::max(175.0f, width), 300), false);
    ImGui::Columns(2, nullptr, true);
    ImGui::SetColumnWidth(0, numbers);
    // Every save adds a copy: a long history costs only the rows in view.
    ImGuiListClipper clipper;
    clipper.Begin(int(shell.historyList.size()));
    // A map has no index, so the iterator moves forward in step with position. Rows before each
    // visible range are passed over one by one.
    auto entry = shell.historyList.begin();
    int position = 0;
    while (clipper.Step()) {
        for (; position < clipper.DisplayStart; position++) ++entry;
        for (; position < clipper.DisplayEnd; position++, ++entry) {
            ImGui::TextColored(kYellow, "%d", position + 1);
            ImGui::NextColumn();
            // The selection is held by label and cleared whenever the list is rebuilt, so a stale
            // label selects nothing.
            const bool selected = entry->first == shell.historySelected;
            if (ImGui::Selectable(entry->first.c_str(), selected)) shell.historySelected = entry->first;
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::NextColumn();
        }
    }
    ImGui::Columns(1);
    ImGui::EndChild();

    auto chosen = shell.historyList.find(shell.historySelected);
    // The Load button appears only once a listed row is selected.
    if (chosen != shell.historyList.end() && ImGui::Button("Load")) {
        // The camera selection is set to none before the load replaces the project.
        engine.cameras.selected = engine.cameras.cameras.end();
        HistoryLoad(engine, chosen->second);
        // The popup closes whether or not the load succeeded. HistoryLoad has already logged a
        // failure.
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// ---------------------------------------------------------------------------
// Config
// ---------------------------------------------------------------------------

const char* const kConfigKeys[12] = {"enable", "width",  "height", "fullscreen", "hz", "music",
                                     "vsync",  "center", "dev",    "render",     "x",  "y"};

namespace {
// A key edited with a slider, with its bounds. Every key of kConfigKeys not listed here is drawn
// as a checkbox.
struct IntRange {
    const char* key;
    int min;
    int max;
};
// For example, "width" slides from 16 to 1920 and "hz" from 1 to 144.
const IntRange kConfigRanges[] = {
    {"width", 16, 1920}, {"height", 9, 1080}, {"hz", 1, 144}, {"x", 0, 1920}, {"y", 0, 1080}};
}  // namespace

static const char* const kConfigFile = "config.ini";

void ConfigWindow(Engine& engine)
{
    EditorShell& shell = Shell();
    if (engine.configRequest) {
        ImGui::OpenPopup("Config");
        // Starts from an empty file on each opening, so the rows show the file as it is now.
        shell.configIni = IniFile();
        // No file yet is the first use: the defaults below, without a line.
        // A file that is there and cannot be read is reported by Read.
        std::error_code error;
        const bool exists = std::filesystem::exists(kConfigFile, error);
        // Checked before the defaults fill in, so the size compared is only what the file held.
        if (exists && shell.configIni.Read(kConfigFile) && shell.configIni.list.size() != std::size(kConfigKeys))
            LOG_BOX_ONCE("kvp.list.size() != order.size()");
        // A row the file lacks offers its default, so that saving never
        // writes a value the reader would drop.
        for (const auto& entry : ConfigDefaults().list) shell.configIni.list.insert(entry);
        engine.configRequest = false;
    }

    bool open = true;
    ImGui::SetNextWindowContentSize(ImVec2(180, 0));
    if (ImGui::BeginPopupModal("Config", &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Columns(2, nullptr, true);
        ImGui::SetColumnWidth(0, 85);
        ImGui::SetColumnWidth(1, 95);
        // Rows are drawn in kConfigKeys order, not the file's. A key outside that list is not
        // shown.
        for (const char* key : kConfigKeys) {
            auto value = shell.configIni.list.find(key);
            if (value == shell.configIni.list.end()) continue;
            ImGui::TextUnformatted(key);
            ImGui::NextColumn();
            const std::string id = StringFormat("##%s_value", key);
            const IntRange* range = nullptr;
            for (const IntRange& r : kConfigRanges)
                if (std::string(r.key) == key) range = &r;
            if (range) {
                int number = 0;
                shell.configIni.GetInt(key, number);
                // The slider edits a float and shows it with no decimals. int() truncates, so a
                // drag that ends at 1279.7 stores 1279.
                float slider = float(number);
                ImGui::PushItemWidth(-FLT_MIN);
                if (ImGui::SliderFloat(id.c_str(), &slider, float(range->min), float(range->max), "%.0f"))
                    shell.configIni.SetInt(key, int(slider));
                ImGui::PopItemWidth();
            } else {
                // false is the fallback passed to GetBool for a value that does not read as a
                // boolean.
                bool on = shell.configIni.GetBool(key, false);
                if (ImGui::Checkbox(id.c_str(), &on)) shell.configIni.SetBool(key, on);
            }
            ImGui::NextColumn();
        }
        ImGui::Columns(1);
        ImGui::EndPopup();
    }
    // Closing is saving: the popup has no cancel.
    if (!open) {
        shell.configIni.Write(kConfigFile);
        // The copy is dropped once written. The next opening reads the file again.
        shell.configIni = IniFile();
    }
}

// ---------------------------------------------------------------------------
// About
// ---------------------------------------------------------------------------

std::string FileTimeToText(std::time_t time)
{
    struct tm utc;
    // The time is given in UTC, with the trailing Z. A time gmtime_r cannot convert gives the
    // empty string.
    if (!gmtime_r(&time, &utc)) return "";
    return StringFormat("%04d.%02d.%02d %02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                        utc.tm_min, utc.tm_sec);
}

// A GL string, "" where the driver has none (or there is no context).
static std::string GLText(GLenum name)
{
    // glGetString is never called without a live context, so a missing context gives empty facts,
    // not a GL call.
    if (!GLContextLive()) return "";
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

namespace {
// What the About window shows, gathered the first time it opens in a context.
struct AboutFacts {
    // Runs before the constructor body, recording which context the facts and the logo texture
    // belong to.
    unsigned int generation = GLContextGeneration();
    std::string version;
    std::string stamp;
    std::string vendor;
    std::string renderer;
    std::string glVersion;
    std::vector<std::string> extensions;
    std::unique_ptr<GLTexture> logo;

    AboutFacts()
    {
        version = enGetVersionString();
        std::time_t written;
        if (PlatformModuleWriteTime(&written)) stamp = FileTimeToText(written);
        vendor = GLText(GL_VENDOR);
        renderer = GLText(GL_RENDERER);
        glVersion = GLText(GL_VERSION);
        // GL_EXTENSIONS is split on spaces, and empty pieces from doubled or trailing spaces are
        // dropped.
        for (const std::string& name : StringSplit(GLText(GL_EXTENSIONS), ' '))
            if (!name.empty()) extensions.push_back(name);
        if (GLContextLive()) {
            logo = std::make_unique<GLTexture>();
            // A logo that fails to load is dropped, and the window then draws without it.
            if (!logo->Load("morvak.png", false)) logo.reset();
        }
    }
};
}  // namespace

void AboutWindow()
{
    EditorShell& shell = Shell();
    if (!shell.aboutOpen) return;
    // A texture name means nothing in another context: a window opened in a
    // new one gathers its facts again. Kept for the process (never destroyed
    // at exit, when the log may be gone).
    static const AboutFacts* gathered = nullptr;
    // Facts are gathered again when there are none yet or the context has changed since they were
    // gathered.
    if (!gathered || gathered->generation != GLContextGeneration()) {
        delete gathered;
        gathered = new AboutFacts;
    }
    const AboutFacts& facts = *gathered;

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f - 180, display.y * 0.5f - 195), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(360, 390), ImGuiCond_Always);
    if (ImGui::Begin("About", &shell.aboutOpen, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        // The width check also keeps the division below safe. A 200 by 150 logo is drawn 100 by
        // 75.
        if (facts.logo && facts.logo->Live() && facts.logo->width > 0) {
            const float height = 100.0f * float(facts.logo->height) / float(facts.logo->width);
            // The UVs are flipped because GL rows run bottom to top.
            ImGui::Image(GUITexture(facts.logo->id), ImVec2(100, height), ImVec2(0, 1), ImVec2(1, 0));
            ImGui::SameLine();
        }
        ImGui::BeginChild("Text", ImVec2(0, 100));
        ImGui::TextWrapped("%s", facts.version.c_str());
        // A fact that is empty still takes its line, so the others keep their places.
        for (const std::string* line : {&facts.stamp, &facts.vendor, &facts.renderer, &facts.glVersion})
            ImGui::TextUnformatted(line->c_str());
        ImGui::EndChild();
        if (!facts.extensions.empty()) {
            ImGui::BeginChild("GL_EXTENSIONS");
            ImGui::Columns(2, nullptr, true);
            ImGui::SetColumnWidth(0, 36);
            int position = 0;
            for (const std::string& name : facts.extensions) {
                ImGui::TextColored(kYellow, "%d", ++position);
                ImGui::NextColumn();
                ImGui::TextColored(kGrey, "%s", name.c_str());
                ImGui::NextColumn();
            }
            ImGui::Columns(1);
            ImGui::EndChild();
        }
        CloseOnEscape(&shell.aboutOpen);
    }
    ImGui::End();
}

// ---------------------------------------------------------------------------
// GitLog
// ---------------------------------------------------------------------------

std::vector<GitLogEntry> GitLogParse(const std::string& text)
{
    std::vector<GitLogEntry> entries;
    jsonxx::Array list;
    // Empty or unparsable text gives an empty list, and the window then shows no rows.
    if (text.empty() || !list.parse(text)) return entries;
    for (size_t i = 0; i < list.size(); i++) {
        const jsonxx::Object& item = list.get<jsonxx::Object>(i);
        GitLogEntry entry;
        entry.date = item.get<jsonxx::String>("date");
        entry.title = item.get<jsonxx::String>("title");
        entries.push_back(entry);
    }
    // Entries swap band each time the day, meaning the date's text up to its first space, differs
    // from the entry before. Days "A", "A", "B", "A" give bands true, true, false, true.
    bool band = true;
    std::string previous;
    for (GitLogEntry& entry : entries) {
        const std::string day = entry.date.substr(0, entry.date.find(' '));
        // The first entry's day seeds previous, so the first band is always true. A date with no
        // space counts as a whole day.
        if (previous.empty()) previous = day;
        if (day != previous) {
            previous = day;
            band = !band;
        }
        entry.band = band;
    }
    return entries;
}

void GitLogWindow()
{
    EditorShell& shell = Shell();
    // While the window is closed, a reload stays pending, so the next opening reads the file
    // fresh.
    if (!shell.gitLogOpen) {
        shell.gitLogReload = true;
        return;
    }
    if (shell.gitLogReload) {
        std::string text;
        // A missing file leaves the text empty, and so the list too.
        if (File* file = enFileLoad((shell.gitLogName + ".gitjson").c_str(), false)) {
            text.assign(enFileData(file), enFileSize(file));
            enFileClose(&file);
        }
        shell.gitLogEntries = GitLogParse(text);
        shell.gitLogReload = false;
    }

    const std::string title = "GitLog - " + shell.gitLogName;
    if (ImGui::Begin(title.c_str(), &shell.gitLogOpen, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::BeginChild("gitloglist", ImVec2(800, 600), true, ImGuiWindowFlags_NoMove);
        const int count = int(shell.gitLogEntries.size());
        // A long log costs only the rows in view.
        ImGuiListClipper clipper;
        clipper.Begin(count);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++) {
                const GitLogEntry& entry = shell.gitLogEntries[size_t(i)];
                // Rows count down from the top: with 3 entries they read 3, 2, 1.
                ImGui::TextColored(kYellow, "%4d", count - i);
                ImGui::SameLine();
                ImGui::TextColored(entry.band ? kGreen : kGrey, "%s", entry.date.c_str());
                ImGui::SameLine();
                ImGui::TextUnformatted(entry.title.c_str());
            }
        }
        ImGui::EndChild();
        CloseOnEscape(&shell.gitLogOpen);
    }
    ImGui::End();
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

static void FileMenu(Engine& engine)
{
    if (!ImGui::BeginMenu("File")) return;
    if (ImGui::MenuItem("Save")) engine.Save("");
    // Set on every frame the menu is open, so a click is a request of one frame. HistoryWindow
    // also clears it once handled.
    engine.historyRequest = ImGui::MenuItem("History");
    engine.configRequest = ImGui::MenuItem("Config");
    if (ImGui::MenuItem("Exit")) enWindowClose();
    ImGui::EndMenu();
}

static void DataMenu(Engine& engine)
{
    if (!ImGui::BeginMenu("Data")) return;
    // Each item toggles its part's window flag directly, so a check mark shows the window's state.
    for (Data* part : engine.parts) ImGui::MenuItem(part->GetName().c_str(), nullptr, &part->window.open);
    ImGui::EndMenu();
}

static void ViewMenu(Engine& engine)
{
    if (!ImGui::BeginMenu("View")) return;
    if (ImGui::MenuItem("Demo", "F2")) engine.guiMode = 2;
    if (ImGui::MenuItem("Camera", "F3")) engine.guiMode = 1;
    // Always checked: this menu is drawn only in editor mode.
    if (ImGui::MenuItem("Editor", "F4", true)) engine.guiMode = 0;
    ImGui::EndMenu();
}

static void ToolsMenu(Engine& engine)
{
    if (!ImGui::BeginMenu("Tools")) return;
    Measurements& measurements = engine.measurements;
    if (ImGui::BeginMenu("Measurements")) {
        ImGui::MenuItem("CPU", nullptr, &measurements.cpuWindow.open);
        ImGui::MenuItem("GPU", nullptr, &measurements.gpuWindow.open);
        ImGui::EndMenu();
    }
    ImGui::MenuItem("DeployTextures", nullptr, &measurements.deployTextures->window.open);
    ImGui::Separator();
    if (ImGui::BeginMenu("Executes")) {
        // An error line only when the script cannot be started.
        if (ImGui::MenuItem("Deploy PI") && !PlatformRunScript("./s.sh")) LOG_ERROR("./s.sh could not be run");
        ImGui::EndMenu();
    }
    ImGui::EndMenu();
}

static void WindowMenu()
{
    if (!ImGui::BeginMenu("Window")) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    bool anyOpen = false;
    // Only open windows get a submenu.
    for (GUIWindow* window : GUIWindows()) {
        if (!window->open) continue;
        anyOpen = true;
        // Titles repeat (and a window never drawn has none): the window's
        // own address keeps each submenu apart.
        ImGui::PushID(window);
        if (ImGui::BeginMenu(window->title.empty() ? "(untitled)" : window->title.c_str())) {
            if (ImGui::MenuItem("Center")) {
                // A window with no stored rect gets a zeroed one, so its corner goes to the
                // display centre. A 400 by 300 window on a 1280 by 720 display moves to 440, 210.
                std::array<float, 4>& rect = window->rect ? *window->rect : window->rect.emplace();
                rect[0] = display.x * 0.5f - rect[2] * 0.5f;
                rect[1] = display.y * 0.5f - rect[3] * 0.5f;
                // Makes the window's next Begin apply the rect once.
                window->recenter = true;
            }
            if (ImGui::MenuItem("Close")) window->open = false;
            ImGui::EndMenu();
        }
        ImGui::PopID();
    }
    // Close All appears only when at least one window is open.
    if (anyOpen && ImGui::MenuItem("Close All"))
        for (GUIWindow* window : GUIWindows()) window->open = false;
    ImGui::EndMenu();
}

static void HelpMenu()
{
    EditorShell& shell = Shell();
    if (!ImGui::BeginMenu("Help")) {
        // While Help is closed, the scanned names are dropped, so the next opening lists the
        // folder again.
        shell.gitLogFiles.clear();
        shell.gitLogRescan = true;
        return;
    }
    ImGui::MenuItem("About", nullptr, &shell.aboutOpen);
    if (ImGui::BeginMenu("GitLog")) {
        if (shell.gitLogRescan) {
            shell.gitLogFiles.clear();
            for (const std::string& name : PlatformListFiles(".", "*.gitjson"))
                shell.gitLogFiles.push_back(name.substr(0, name.size() - std::string(".gitjson").size()));
            shell.gitLogRescan = false;
        }
        for (const std::string& stem : shell.gitLogFiles) {
            if (!ImGui::MenuItem(stem.c_str())) continue;
            shell.gitLogOpen = true;
            shell.gitLogName = stem;
            // Also when the window is already open, on another file.
            shell.gitLogReload = true;
        }
        ImGui::EndMenu();
    } else {
        shell.gitLogFiles.clear();
        shell.gitLogRescan = true;
    }
    ImGui::MenuItem("ImGUI::Demo", nullptr, &shell.demoWindowOpen);
    ImGui::EndMenu();
}

// ---------------------------------------------------------------------------
// Main menu
// ---------------------------------------------------------------------------

void MainMenu(Engine& engine)
{
    EditorShell& shell = Shell();
    if (ImGui::BeginMainMenuBar()) {
        FileMenu(engine);
        DataMenu(engine);
        ViewMenu(engine);
        ToolsMenu(engine);
        WindowMenu();
        HelpMenu();
        // Recomputed every frame the bar shows, so the figures follow playback.
        shell.statusText = StatusText(engine.sync);
        const float width = ImGui::CalcTextSize(shell.statusText.c_str()).x;
        // Clear of the bar's right edge, which clips.
        ImGui::SameLine(ImGui::GetWindowWidth() - width - ImGui::GetStyle().ItemSpacing.x * 2);
        ImGui::TextColored(kYellow, "%s", shell.statusText.c_str());
        ImGui::EndMainMenuBar();
    }

    // The part windows draw after the bar. HistoryWindow and ConfigWindow come after the menus, so
    // a request the File menu set this frame opens its popup in the same frame.
    for (Data* part : engine.parts) part->GUI();
    AboutWindow();
    GitLogWindow();
    if (shell.demoWindowOpen) ImGui::ShowDemoWindow(&shell.demoWindowOpen);
    engine.measurements.GUI();
    HistoryWindow(engine);
    ConfigWindow(engine);
}
