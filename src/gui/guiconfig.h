// The start-up configuration window and its "config.ini".
#pragma once

#include <string>
#include <vector>

#include "gui/inifile.h"

// The twelve settings enGUIConfigCreateINI writes.
IniFile ConfigDefaults();

struct ConfigMode {
    int width;
    int height;
    int refreshRate;
    std::string label;  // "%d X %d %dHz"
};

// The window system's modes (ascending; labels unset) from the last to the
// first, each distinct width, height and refresh rate once, labelled.
std::vector<ConfigMode> ConfigModeList(const std::vector<ConfigMode>& listed);
// The first mode of that height; 0 when none has it, -1 for an empty list.
int ConfigModeSelect(const std::vector<ConfigMode>& modes, int height);
