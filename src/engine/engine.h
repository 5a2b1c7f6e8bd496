// The root object of a running project.
#pragma once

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

class Engine {
public:
    Engine(int width, int height);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads a project document from memory. A text that is empty or does not
    // parse changes nothing but active; name is only for the log.
    void Load(const char* text, int size, bool active, const char* name = "project document");
    // Writes the document where the loader reads it (under the first search
    // path) and its history copy; false when it could not be written.
    bool Save(const std::string& name);
    // The project document as Save writes it.
    jsonxx::Object Document();

    int width;
    int height;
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
    void KeepUnknownParts(const jsonxx::Object& document, const char* name);
};

extern Engine* gEngine;

// The stem of the default document and of the history copies.
extern const std::string gProjectName;

// Where a document of that name is saved, and the folder of history copies.
std::string EngineSavePath(const std::string& name);
std::string EngineHistoryFolder();
