// The root object of a running project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cameras/cameras.h"
#include "data/data.h"
#include "measurements/measurements.h"
#include "parameters/inputs.h"
#include "parameters/parameters.h"
#include "parameters/sync.h"
#include "postprocesses/postprocesses.h"
#include "rendertargets/rendertargets.h"

struct File;

class Engine {
public:
    Engine(int width, int height);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads a project document from memory. A text that is empty or does not
    // parse changes nothing but active; name is only for the log. False when
    // the text does not parse, or the memory runs out while it is read (when
    // it runs out later, the project holds what was loaded by then, and the
    // load says so in a counted line). What the load dropped or replaced, and
    // whatever else of the text the next save would not write back as read
    // (a member it leaves out or writes as another value, a comment, an
    // escape the reader replaced), is named in counted lines
    // (LOG_LOAD_DROPPED), loadDropped of them.
    bool Load(const char* text, int size, bool active, const char* name = "project document");
    // Loads a document in place of the project: a text that parses first
    // empties every part (Clear), so nothing of the project before stays; one
    // that does not (or an empty one) leaves the project as Load does. What
    // the host gave the engine stays: its textures, time source and inputs.
    bool Replace(const char* text, int size, bool active, const char* name = "project document");
    // Empties every part, back to an engine's start but for the host's
    // textures, time source and inputs; the records keep their addresses.
    void Clear();
    // Reads the named document through the file loader and loads it as the
    // active project, remembering the disk file it came from (documentPath).
    // A file that does not parse, or is there but cannot be read, leaves the
    // project as it was; such a file, and one whose load dropped or replaced
    // anything, is kept whole by the first save that would replace it
    // (unreadablePath). An empty one says so. False when there is no such file.
    bool Open(const std::string& name);
    // Writes the document (name "") or the file of that name beside it, and a
    // dated history copy; false when it could not be written. A file there
    // that is not what this engine last read or wrote there (onDisk) is kept
    // in the history folder first, with a line; without that copy the save is
    // refused.
    bool Save(const std::string& name);
    // The project document as Save writes it.
    jsonxx::Object Document();
    // Where Save writes a file of that name ("" for the document): the file
    // the document was read from and its folder, else the first search path
    // (the next start reads it there).
    std::string SavePath(const std::string& name) const;
    // The folder of the history copies, "history" beside the document.
    std::string HistoryFolder() const;

    int width;
    int height;
    // The disk file the document was read from; "" when it came from memory,
    // an archive or a resource module, or when there was none.
    std::string documentPath;
    // The document file when it did not parse or could not be read, or was
    // read only in part, until a save has kept it.
    std::string unreadablePath;
    // unreadablePath was read, but its load dropped or replaced something.
    bool readInPart = false;
    // The lines of things dropped or replaced that the last Load wrote.
    unsigned loadDropped = 0;
    // What this engine last read or wrote at each disk path (in its normal
    // form), by its bytes.
    struct DiskContent {
        uint64_t size = 0;
        size_t hash = 0;
        bool written = false;  // by a save, not read
        bool Holds(const char* data, uint64_t bytes) const;
    };
    std::map<std::string, DiskContent> onDisk;
    // Notes the bytes as what is at path now ("" is no path).
    void Remember(const std::string& path, const char* data, uint64_t size, bool written);
    bool historyRequest = false;
    bool configRequest = false;
    bool justLoaded = true;
    bool active = false;
    bool hideCursor = false;
    int guiMode = 0;  // 0 editor GUI, 1 camera view, 2 no GUI
    float mouse[2] = {0.5f, 0.5f};
    bool mouseDown = false;

    // The project's parts, constructed in this order and destroyed in
    // reverse: the measurements (with the deployed textures, which the other
    // parts tell when a texture goes) first, so they go last; then cameras,
    // parameters, inputs, renderTargets, postProcesses, sync.
    Measurements measurements;
    Cameras cameras;
    Parameters parameters{"Parameters"};
    Inputs inputs;
    RenderTargets renderTargets;
    PostProcesses postProcesses;
    Sync sync;

    // The parts in load order: inputs first, so parameters find their inputs.
    std::vector<Data*> parts;
    // What the last document held beyond the parts, saved back as it came.
    jsonxx::Object unknownParts;

private:
    // Load, and Replace when replace is set.
    bool Read(const char* text, int size, bool active, const char* name, bool replace);
    // Save, but for running out of memory.
    bool Write(const std::string& name);
    void KeepUnknownParts(const jsonxx::Object& document, const char* name);
    bool KeepBeforeWriting(const std::string& path, const std::string& name, const std::string& stamp);
    bool InHistory(const std::string& path, const std::string& name, const File& file) const;
};

extern Engine* gEngine;

// The stem of the default document and of the history copies.
extern const std::string gProjectName;
// The file enExit saves beside the document ("demo-autosave.json").
extern const std::string gAutosaveName;

// Where a file of that name is saved under the first search path (the
// document, for ""), and the folder of history copies there: the places of a
// document read from nowhere.
std::string EngineSavePath(const std::string& name);
std::string EngineHistoryFolder();
