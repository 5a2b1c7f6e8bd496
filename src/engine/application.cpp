// The application shell.
//
//   Callbacks      the host's init, load and render functions
//   Start-up       enApplicationRun and its return codes
//   Frame          enPreProcess, enPostProcess
//   Editor hooks   the editor's log printer and key handler

#include "engine/application.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <cstdio>
#include <filesystem>

#include <engine.h>
#include "engine/editor.h"
#include "engine/engine.h"
#include "file/file.h"
#include "gui/gui.h"
#include "log/log.h"
#include "platform/counter.h"
#include "window/glcontext.h"
#include "window/window.h"

bool gPlayMusic = false;

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

static InitCallBack gInitCallBack = nullptr;
static LoadCallBack gLoadCallBack = nullptr;
static RenderCallBack gRenderCallBack = nullptr;

EN_API void enApplicationSetInit(InitCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    gInitCallBack = callback;
}

EN_API void enApplicationSetLoad(LoadCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    gLoadCallBack = callback;
}

EN_API void enApplicationSetRender(RenderCallBack callback)
{
    if (!GLContextThread(__func__)) return;
    gRenderCallBack = callback;
}

void ApplicationResetCallBacks()
{
    gInitCallBack = nullptr;
    gLoadCallBack = nullptr;
    gRenderCallBack = nullptr;
}

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

EN_API int enApplicationRun(bool editor)
{
    if (!GLContextThread(__func__)) return 3;
    if (!gInitCallBack || !gLoadCallBack || !gRenderCallBack) return 1;
    gPlayMusic = !editor;

    if (editor) {
        enLogAddCallBack(EditorLogCallBack);
        // The engine's own handler goes in once however often the host runs.
        static bool keyHandlerAdded = false;
        if (!keyHandlerAdded) {
            enWindowAddKey(EditorOnKey);
            keyHandlerAdded = true;
        }
    }

    if (!gInitCallBack()) return 2;
    if (!enWindowCreate(editor ? "editor" : "demo", 1280, 720, true, 0, 0, 60, false, true, !editor)) return 3;
    if (editor) enImGuiInit(gWindow);
    enFileAddPath("./data/");
    // A run that ends here ends as a finished one does: the window and the
    // window system go, and with them the close signals go back to the host.
    if (!enNew(1280, 720)) {
        enWindowTerminate();
        return 4;
    }

    // A missing document is no error: the project starts empty. The editor
    // starts it active, so that its GUI is there to make the first document.
    if (gEngine->Open("demo.json")) {
        gEngine->hideCursor = false;
    } else if (const std::string inTheWay = FileFolderOnDisk("demo.json"); !inTheWay.empty()) {
        // A folder where the document belongs is a mistake to show: no save
        // can write over it.
        std::string next;
        if (editor) {
            gEngine->active = true;
            const std::string save = gEngine->SavePath("");
            next = save == inTheWay ? ", and Save cannot write there until the folder is moved away"
                                    : ", and Save writes a new document, " + save;
        }
        LOG_ERROR("%s is a folder, not a document: the project starts empty%s", inTheWay.c_str(), next.c_str());
    } else {
        std::error_code error;
        const std::string folder = std::filesystem::current_path(error).string();
        if (editor) {
            gEngine->active = true;
            LOG_INFO("demo.json is neither in %s nor under ./data/ there: the project starts empty, and Save "
                     "writes a new document, %s",
                     folder.c_str(), gEngine->SavePath("").c_str());
        } else {
            LOG_INFO("demo.json is neither in %s nor under ./data/ there: the project starts empty", folder.c_str());
        }
    }
    if (editor) HistoryOfferAutosave(*gEngine);
    if (!gLoadCallBack()) {
        enWindowTerminate();
        return 5;
    }
    if (gPlayMusic) enMusicPlay();

    while (gWindow) {
        if (enWindowShouldClose()) {
            WindowDestroy();
            break;
        }
        enPreProcess(enTimeGetTime());
        if (editor) glClear(GL_COLOR_BUFFER_BIT);
        gRenderCallBack();
        enPostProcess();
    }
    enWindowTerminate();
    return 0;
}

EN_API bool enOpen(void)
{
    if (!GLContextThread(__func__)) return false;
    return !enWindowShouldClose();
}

EN_API int enDelete(void)
{
    if (!GLContextThread(__func__)) return 0;
    enWindowTerminate();
    return 0;
}

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

EN_API void enPreProcess(int timeMs)
{
    if (!GLContextThread(__func__)) return;
    if (!gEngine) return;
    Sync& sync = gEngine->sync;
    if (gEngine->justLoaded) {
        // Null entries of the host's table are skipped, not called.
        TimeControl* control = sync.timeControl;
        if (gEngine->active && control) {
            if (sync.pendingSeek > -1) {
                sync.time = sync.pendingSeek;
                sync.pendingSeek = -1;
            }
            if (control->OnLoad) control->OnLoad();
            if (control->SetTime) control->SetTime(sync.time);
            if (control->GetEnd) sync.length = control->GetEnd();
        }
        gEngine->justLoaded = false;
    }
    if (!gEngine->active) sync.time = timeMs;
    if (gEngine->guiMode == 0) gEngine->measurements.BeginCPU("CalcAnimations");
    gEngine->parameters.CalcAnimations();
    gEngine->postProcesses.CalcAnimations();
    enCPUMarkerEnd("CalcAnimations");
}

// Every press of a mode key since the last frame switches, in the order the
// presses came, so the last one wins (a tap as short as one poll included); a
// key the host set down with enWindowSetKey counts as a press before them,
// in the order F2, F3, F4.
static void SwitchGUIMode()
{
    static const int keys[3][2] = {{GLFW_KEY_F2, 2}, {GLFW_KEY_F3, 1}, {GLFW_KEY_F4, 0}};
    bool switched = false;
    uint64_t last = 0;
    for (const auto& key : keys) {
        const KeyPresses presses = WindowTakeKeyPresses(key[0]);
        if (!presses.count || (switched && presses.last < last)) continue;
        gEngine->guiMode = key[1];
        switched = true;
        last = presses.last;
    }
}

EN_API void enPostProcess(void)
{
    if (!GLContextThread(__func__)) return;
    bool active = gEngine && gEngine->active;
    if (active) {
        // A player runs without the GUI: modes 0 and 1 then draw nothing.
        const int mode = gEngine->guiMode;
        if (GUIReady() && (mode == 0 || mode == 1)) {
            enImGuiNewFrame();
            if (mode == 0) MainMenu(*gEngine);
            else gEngine->cameras.View();
            enImGuiRender();
        }
        SwitchGUIMode();
    }
    // What this frame did not take is no later frame's.
    WindowDropKeyPresses();
    GUIFoldIfNotDrawn();
    if (GLContextFor("enPostProcess")) {
        enWindowSwapBuffers();
        enWindowPollEvents();
    }
    PlatformSleepMs(1);
    if (active && gEngine->guiMode != 2) gEngine->sync.fps = enTimeFPS();
}

// ---------------------------------------------------------------------------
// Editor hooks
// ---------------------------------------------------------------------------

void EditorLogCallBack(const char* line)
{
    printf("%s\n", line ? line : "");
    fflush(stdout);
}

void EditorOnKey(int key, int, int action, int)
{
    if (action != GLFW_PRESS) return;
    if (key == GLFW_KEY_SPACE) {
        gPlayMusic = !gPlayMusic;
        if (gPlayMusic) enMusicPlay();
        else enMusicStop();
    }
    if (key == GLFW_KEY_M) enMusicSetMusic(!enMusicGetMusic());
}
