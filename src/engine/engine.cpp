// The root engine object and the project document.
//
//   Engine        construction and the parts list
//   Context       what the parts reach of the Engine (context.h)
//   Document      Load, Open, Save with its history copy
//   Exports       enNew, enLoad, enEmpty, enExit, enTimeControl, enError

#include "engine/engine.h"
#include "engine/context.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <set>
#include <string_view>
#include <sys/stat.h>

#include <engine.h>

#include "file/file.h"
#include "log/log.h"
#include "log/strings.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "window/glcontext.h"
#include "window/glstate.h"
#include "window/window.h"

Engine* gEngine = nullptr;
const std::string gProjectName = "demo";
const std::string gAutosaveName = gProjectName + "-autosave.json";

// ---------------------------------------------------------------------------
// Engine
// ---------------------------------------------------------------------------

Engine::Engine(int width, int height) : width(width), height(height)
{
    // Load order: inputs, cameras, parameters, renderTargets, postProcesses, sync.
    parts = {&inputs, &cameras, &parameters, &renderTargets, &postProcesses, &sync};
}

Engine::~Engine()
{
    parts.clear();
    // The graphs' layers tell the deployed list and the render targets'
    // readers that they go: both must still be there.
    postProcesses.Clear();
}

// ---------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------

// The Engine whose Load is running (the inner one, should loads nest).
static Engine* gLoadingEngine = nullptr;

Engine* EngineCurrent()
{
    return gLoadingEngine ? gLoadingEngine : gEngine;
}

bool EngineLoading()
{
    return gLoadingEngine != nullptr;
}

// A member of the current Engine, or null without one.
template <typename T>
static T* CurrentPart(T Engine::*member)
{
    Engine* engine = EngineCurrent();
    return engine ? &(engine->*member) : nullptr;
}

int EngineWidth()
{
    const int* width = CurrentPart(&Engine::width);
    return width ? *width : 0;
}

int EngineHeight()
{
    const int* height = CurrentPart(&Engine::height);
    return height ? *height : 0;
}

int EngineGUIMode()
{
    const int* mode = CurrentPart(&Engine::guiMode);
    return mode ? *mode : -1;
}

bool EngineActive()
{
    const bool* active = CurrentPart(&Engine::active);
    return active && *active;
}

const float* EngineMouse()
{
    Engine* engine = EngineCurrent();
    return engine ? engine->mouse : nullptr;
}

Cameras* EngineCameras()
{
    return CurrentPart(&Engine::cameras);
}

Inputs* EngineInputs()
{
    return CurrentPart(&Engine::inputs);
}

Measurements* EngineMeasurements()
{
    return CurrentPart(&Engine::measurements);
}

Parameters* EngineParameters()
{
    return CurrentPart(&Engine::parameters);
}

PostProcesses* EnginePostProcesses()
{
    return CurrentPart(&Engine::postProcesses);
}

RenderTargets* EngineRenderTargets()
{
    return CurrentPart(&Engine::renderTargets);
}

Sync* EngineSync()
{
    return CurrentPart(&Engine::sync);
}

// While it lives, the parts resolve names (input bindings, sizes) against the
// Engine that loads, whether or not it is the current one yet.
class LoadingScope {
public:
    explicit LoadingScope(Engine* engine) : previous(gLoadingEngine) { gLoadingEngine = engine; }
    ~LoadingScope() { gLoadingEngine = previous; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    Engine* previous;
};

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

// A key of the document that no part reads is most often a part's name
// misspelt: it is named, and kept for the next save.
void Engine::KeepUnknownParts(const jsonxx::Object& document, const char* name)
{
    jsonxx::Object measured;
    measurements.Save(measured);
    std::set<std::string> known = {"time"};
    for (const auto& member : measured.members()) known.insert(member.first);
    std::string names;
    for (Data* part : parts) {
        known.insert(part->GetName());
        StringAppendListed(names, part->GetName());
    }
    unknownParts.clear();
    for (const auto& member : document.members()) {
        if (known.count(member.first)) continue;
        LOG_ERROR("%s: \"%s\" is not a part of a project (%s), kept as it is", name, member.first.c_str(),
                  names.c_str());
        unknownParts.set(member.first, member.second);
        DataTakeAll(member.second);
    }
}

bool Engine::Load(const char* text, int size, bool active, const char* name)
{
    return Read(text, size, active, name, false);
}

bool Engine::Read(const char* text, int size, bool active, const char* name, bool replace)
{
    this->active = active;
    loadDropped = 0;
    if (!text || size <= 0) return true;

    jsonxx::Object document;
    jsonxx::DocumentRead read;
    // Memory that runs out on the document's account is a refusal: while it
    // is read, the project is unchanged; while it is loaded, the project holds
    // what was loaded by then, and the document is kept before a save.
    try {
        if (!document.parse_document(std::string(text, size_t(size)), read)) {
            LOG_ERROR("%s could not be read: %s (%d bytes); the project is unchanged", name,
                      jsonxx::describe(read.error, read.place).c_str(), size);
            return false;
        }
    } catch (const std::bad_alloc&) {
        LOG_ERROR("%s could not be read: the memory ran out (%d bytes); the project is unchanged", name, size);
        return false;
    }
    if (replace) Clear();
    const unsigned droppedBefore = DataLoadDroppedCount();
    LoadingScope scope(this);
    try {
        DataReportDuplicates(read, name);
        DataReportTextAside(read, name);
        // What no part reads, a save would leave out: it is named, as what
        // the parts dropped is. The time a save writes anew is no loss.
        DataNamedScope named;
        KeepUnknownParts(document, name);
        if (const jsonxx::Value* time = DataMember(document, "time")) DataTake(*time);
        DataLoadAll(parts, document, name);
        measurements.Load(document);
        DataReportUnread(document, read.values, named, name);
        // The layers deploy their textures again, under the names just loaded.
        if (measurements.deployTextures) measurements.deployTextures->Redeploy();
    } catch (const std::bad_alloc&) {
        LOG_LOAD_DROPPED("%s: the memory ran out while it was loaded (%d bytes): the project holds what was loaded by "
                         "then",
                         name, size);
    }
    loadDropped = DataLoadDroppedCount() - droppedBefore;

    // One frame of every graph makes its layers' objects and gives every
    // deployed texture content. It needs a context; without a window the
    // document is loaded and the warm-up is left to the first real frame.
    if (gWindow && GLContextLive()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (auto& graph : postProcesses.graphs) enPostProcessRender(graph.first.c_str());
        glfwSwapBuffers(gWindow);
    }
    justLoaded = true;
    return true;
}

// A window as an engine starts with it: closed, at no place.
static void Forget(GUIWindow& window)
{
    window.open = false;
    window.rect.reset();
    window.recenter = false;
}

void Engine::Clear()
{
    // The graphs go before the render targets and the deployed list their
    // layers tell as they go.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        (*part)->Clear();
        Forget((*part)->window);
    }
    Forget(measurements.cpuWindow);
    Forget(measurements.gpuWindow);
    if (DeployTextures* deployed = measurements.deployTextures.get()) {
        deployed->textures.clear();
        Forget(deployed->window);
    }
    unknownParts.clear();
}

bool Engine::Replace(const char* text, int size, bool active, const char* name)
{
    return Read(text, size, active, name, true);
}

// Only white space: a file with nothing in it to lose.
static bool Blank(const char* text, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        if (!memchr(" \t\n\v\f\r", text[i], 6)) return false;
    return true;
}

bool Engine::Open(const std::string& name)
{
    unreadablePath.clear();
    readInPart = false;
    File file;
    if (file.Load(name, false)) {
        documentPath = file.foundAt;
        Remember(documentPath, file.data, file.size, false);
        const std::string shown = documentPath.empty() ? name : documentPath;
        bool read = true;
        if (file.size > uint32_t(INT_MAX)) {
            LOG_ERROR("%s is too large to load (%u bytes); the project is unchanged", shown.c_str(), file.size);
            active = true;
            read = false;
        } else if (Blank(file.data, file.size)) {
            LOG_ERROR("%s is empty (%u bytes%s): the project starts empty", shown.c_str(), file.size,
                      file.size ? " of white space" : "");
            active = true;
            return true;
        } else {
            read = Load(file.data, int(file.size), true, shown.c_str());
        }
        if ((read && !loadDropped) || documentPath.empty()) return true;
        readInPart = read;
    } else {
        documentPath = FileUnreadableOnDisk(name);
        if (documentPath.empty()) return false;
        active = true;
    }
    unreadablePath = documentPath;
    if (readInPart) {
        LOG_INFO("%s was read in part: it will be kept whole in %s before a save writes over it", documentPath.c_str(),
                 HistoryFolder().c_str());
        return true;
    }
    LOG_INFO("%s will be kept whole in %s before a save writes over it", documentPath.c_str(), HistoryFolder().c_str());
    return true;
}

// A search path names a folder: one without a trailing separator gets one.
// Search paths are stored with "/" only (enFileAddPath).
static std::string AsFolder(const std::string& path)
{
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

// The first search path as the loader takes it (relative to the working
// folder, like the start's "./data/"): the next start reads what was saved,
// wherever the program was started from.
std::string EngineSavePath(const std::string& name)
{
    const std::string file = name.empty() ? gProjectName + ".json" : name;
    const std::vector<std::string>& paths = FileSearchPaths();
    if (paths.empty()) return file;
    return AsFolder(paths.front()) + file;
}

// The history folder inside a folder ("" is the working folder).
static std::string HistoryIn(const std::string& folder)
{
    return (folder.empty() ? std::string("./") : folder) + "history";
}

std::string EngineHistoryFolder()
{
    const std::vector<std::string>& paths = FileSearchPaths();
    return HistoryIn(paths.empty() ? std::string() : AsFolder(paths.front()));
}

// The folder part of a path with its separator; "" for a bare name.
static std::string FolderOf(const std::string& path)
{
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The next start reads the file the document came from again (the loader
// takes the working folder before the search paths): saves go there, and the
// autosave and history copies beside it.
std::string Engine::SavePath(const std::string& name) const
{
    if (documentPath.empty()) return EngineSavePath(name);
    return name.empty() ? documentPath : FolderOf(documentPath) + name;
}

std::string Engine::HistoryFolder() const
{
    return documentPath.empty() ? EngineHistoryFolder() : HistoryIn(FolderOf(documentPath));
}

// A local time as history copies are named: YYYYmmddHHMMSS.
static std::string Stamp(time_t when = ::time(nullptr))
{
    char stamp[32];
    struct tm local;
    localtime_r(&when, &local);
    strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
    return stamp;
}

// The history copy of a save of that name: demo_<stamp>.json, and for the
// autosave demo_autosave_<stamp>.json; `kind` goes before the stamp.
static std::string HistoryCopyName(const std::string& name, const std::string& kind, const std::string& stamp)
{
    return gProjectName + "_" + (name == gAutosaveName ? "autosave_" : "") + kind + stamp + ".json";
}

static size_t Hash(const char* data, uint64_t size)
{
    return std::hash<std::string_view>()(std::string_view(data, size_t(size)));
}

bool Engine::DiskContent::Holds(const char* data, uint64_t bytes) const
{
    return size == bytes && hash == Hash(data, bytes);
}

// One key for each spelling of a path ("./demo.json" and "demo.json").
static std::string DiskKey(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

void Engine::Remember(const std::string& path, const char* data, uint64_t size, bool written)
{
    if (!path.empty()) onDisk[DiskKey(path)] = {size, Hash(data, size), written};
}

// How far a save's history copy may be named before its file was written:
// the stamp is taken before the file and the copy are written.
static constexpr int kSaveSeconds = 5;

// The file at path is the one an earlier save (of another run, mostly the
// last autosave) wrote there, and its history copy holds it.
bool Engine::InHistory(const std::string& path, const std::string& name, const File& file) const
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    for (int back = 0; back <= kSaveSeconds; back++) {
        File copy;
        const std::string copyPath = HistoryFolder() + "/" + HistoryCopyName(name, "", Stamp(info.st_mtime - back));
        if (copy.LoadFromOS(copyPath, false) && copy.size == file.size &&
            std::memcmp(copy.data, file.data, file.size) == 0)
            return true;
    }
    return false;
}

// Nothing a user made is lost to a save: before a save replaces the file at
// path, that file is copied whole into the history folder, under a name that
// says why (never over a copy already there), when it is
//   - the document this run could not read, or read only in part (once);
//   - not what this engine last read or wrote there (another program
//     rewrote it, or it was there before and no save of ours wrote it, as
//     the autosave of an earlier run is unless history holds its copy).
// A path with nothing there, or a folder, has nothing to keep. Without the
// copy the save is refused.
bool Engine::KeepBeforeWriting(const std::string& path, const std::string& name, const std::string& stamp)
{
    const bool unreadable = !unreadablePath.empty() && path == unreadablePath;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (unreadable) unreadablePath.clear();  // gone since: nothing to lose
        return true;
    }
    // The write fails on a folder and says so.
    if (!unreadable && std::filesystem::is_directory(status)) return true;
    File file;
    const bool read = file.LoadFromOS(path, true);
    auto known = onDisk.find(DiskKey(path));
    std::string why, kind;
    if (unreadable) {
        why = readInPart ? "which was read only in part, " : "which could not be read, ";
        kind = readInPart ? "partly_read_" : "unreadable_";
    } else {
        if (read && known != onDisk.end() && known->second.Holds(file.data, file.size)) return true;
        if (read && known == onDisk.end() && InHistory(path, name, file)) return true;
        why = known == onDisk.end()
                  ? "which this run did not read or write, "
                  : StringFormat("which changed on disk since it was %s, ", known->second.written ? "written" : "read");
        kind = "changed_";
    }
    const std::string folder = HistoryFolder();
    if (!read) {
        LOG_BOX("%s is not saved: the file there, %scannot be kept in %s first", path.c_str(), why.c_str(),
                folder.c_str());
        return false;
    }
    std::string copy = folder + "/" + HistoryCopyName(name, kind, stamp);
    for (int n = 2; std::filesystem::exists(copy, error); n++)
        copy = folder + "/" + HistoryCopyName(name, kind, stamp + "_" + std::to_string(n));
    if (!PlatformCreateDirectory(folder) || !PlatformWriteFile(copy, std::string(file.data, file.size))) {
        LOG_BOX("%s is not saved: the file there, %scannot be kept as %s first (%s)", path.c_str(), why.c_str(),
                copy.c_str(), strerror(errno));
        return false;
    }
    LOG_INFO("%s, %sis kept whole as %s; the save writes over it", path.c_str(), why.c_str(), copy.c_str());
    if (unreadable) unreadablePath.clear();
    // Kept: a save that fails after it does not keep it again.
    Remember(path, file.data, file.size, known != onDisk.end() && known->second.written);
    return true;
}

jsonxx::Object Engine::Document()
{
    jsonxx::Object document;
    document.merge(unknownParts);
    document << "time" << sync.CurrentTime();
    DataSaveAll(parts, document);
    measurements.Save(document);
    return document;
}

bool Engine::Save(const std::string& name)
{
    // The file there stays whole whenever the memory runs out: the document
    // is written beside it and renamed over it.
    try {
        return Write(name);
    } catch (const std::bad_alloc&) {
        LOG_BOX("%s is not saved: the memory ran out while it was written",
                name.empty() ? "the document" : name.c_str());
        return false;
    }
}

bool Engine::Write(const std::string& name)
{
    const std::string path = SavePath(name);
    const std::string stamp = Stamp();
    if (!KeepBeforeWriting(path, name, stamp)) return false;

    // Written whole beside the target and renamed over it: a failed save
    // leaves the previous document as it was, and makes no history copy. A
    // folder the path lacks is made first.
    const std::string text = Document().json();
    const std::string into = FolderOf(path);
    if ((!into.empty() && !PlatformCreateDirectory(into)) || !PlatformWriteFile(path, text)) {
        LOG_BOX("%s write error! %s", path.c_str(), strerror(errno));
        return false;
    }
    LOG_INFO("saved %s", path.c_str());
    Remember(path, text.data(), text.size(), true);

    // The autosave's copies say what they are: demo_autosave_<stamp>.json.
    const std::string historyName = HistoryCopyName(name, "", stamp);
    LOG_INFO("%s", historyName.c_str());

    const std::string folder = HistoryFolder();
    // The copy is written the same way: a copy of the same second is replaced
    // whole or not at all.
    if (!PlatformCreateDirectory(folder) || !PlatformWriteFile(folder + "/" + historyName, text))
        LOG_ERROR("history copy %s/%s could not be written: %s", folder.c_str(), historyName.c_str(), strerror(errno));
    return true;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

EN_API bool enNew(int width, int height)
{
    if (!GLContextThread(__func__)) return false;
    // Nothing that goes with the old engine may find it through gEngine.
    Engine* old = gEngine;
    gEngine = nullptr;
    delete old;
    gEngine = new (std::nothrow) Engine(width, height);
    return gEngine != nullptr;
}

EN_API void enLoad(const char* text, int size, bool active, bool hideCursor)
{
    if (!GLContextThread(__func__)) return;
    if (!gEngine) return;
    {
        // Loading makes the document's framebuffers and renders its graphs once.
        GLCallerState caller(true);
        caller.SetDrawingState();
        gEngine->Replace(text, size, active);
    }
    gEngine->hideCursor = hideCursor;
    if (!active && hideCursor && gWindow) glfwSetInputMode(gWindow, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
}

EN_API void enEmpty(bool active)
{
    if (!GLContextThread(__func__)) return;
    if (!gEngine) return;
    gEngine->active = active;
    gEngine->justLoaded = true;
}

EN_API void enExit(void)
{
    if (!GLContextThread(__func__)) return;
    if (gEngine && gEngine->active) gEngine->Save(gAutosaveName);
}

EN_API void enTimeControl(TimeControl* table)
{
    if (!GLContextThread(__func__)) return;
    if (!table || !gEngine) return;
    gEngine->sync.timeControl = table;
    if (table->GetEnd) gEngine->sync.length = table->GetEnd();
}

EN_API int enError(const char* message)
{
    if (!message) message = "";
    if (FILE* file = fopen("engine.log", "w")) {
        for (const std::string& line : LogStoreLines()) fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
    return PlatformMessageBox(message, "Create engine.log");
}
