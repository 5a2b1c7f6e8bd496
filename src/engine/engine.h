// The root object of a running project.
#pragma once

#include <vector>

#include "parameters/sync.h"

struct Engine {
    Engine(int width, int height);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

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

    Sync sync;
};

extern Engine* gEngine;
