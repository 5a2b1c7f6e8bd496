// The editor shell: the main menu bar with its status line, every editor
// window, and the shell's own windows (History, Config, About, GitLog).
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "gui/inifile.h"

class Engine;
class Sync;

struct GitLogEntry {
    bool band = false;
    std::string date;
    std::string title;
};

// What the shell keeps for the whole process (it survives enNew).
struct EditorShell {
    bool aboutOpen = false;
    bool gitLogOpen = false;
    std::string gitLogName;  // the file's stem
    bool gitLogReload = true;
    std::vector<std::string> gitLogFiles;
    bool gitLogRescan = true;
    std::vector<GitLogEntry> gitLogEntries;
    bool demoWindowOpen = false;
    std::map<std::string, std::string> historyList;  // "YYYY.MM.DD hh:mm:ss" -> path
    std::string historySelected;                     // a key of historyList, "" for none
    float historyLabelWidth = 0;                     // of the widest key, in pixels
    IniFile configIni;
    std::string statusText;
};

EditorShell& Shell();

// The whole editor GUI of one frame, inside the GUI frame (GUI mode 0).
void MainMenu(Engine& engine);

// "TIME:t order:row FPS:fps" at the Sync's current time; order and row are
// 0 while the Sync has no tempo.
std::string StatusText(const Sync& sync);

// The display key of a history copy's file name ("demo_" + 14 digits +
// ".json" gives "YYYY.MM.DD hh:mm:ss", "demo_autosave_" + 14 digits + ".json"
// the same + " autosave"); false for any other name.
bool HistoryKey(const std::string& name, std::string* key);
// The history copies in folder: display key -> path.
std::map<std::string, std::string> HistoryScan(const std::string& folder);
// The display key of the autosave file at path, by its last write (local
// time, " autosave" after it); false when it is not there.
bool HistoryAutosaveKey(const std::string& path, std::string* key);
// What the History window lists for the engine: the copies in its history
// folder and its autosave file itself.
std::map<std::string, std::string> HistoryList(const Engine& engine);
// At the editor's start: an autosave beside the document that is newer than
// it and holds other work is named in a line, with its entry in History.
void HistoryOfferAutosave(const Engine& engine);
// Replaces the project with the copy at path. A copy that cannot be read or
// does not parse changes nothing (logged) and gives false.
bool HistoryLoad(Engine& engine, const std::string& path);

// The Config popup's rows; a row the file lacks offers ConfigDefaults' value.
extern const char* const kConfigKeys[12];

// A git log (a JSON array of {"date", "title"}), each entry banded: the band
// flips whenever the day (the date up to its first space) changes.
std::vector<GitLogEntry> GitLogParse(const std::string& text);

// "YYYY.MM.DD hh:mm:ssZ" in UTC.
std::string FileTimeToText(std::time_t time);

// The shell's windows, each a no-op when it has nothing to show.
void HistoryWindow(Engine& engine);
void ConfigWindow(Engine& engine);
void AboutWindow();
void GitLogWindow();
