// A small host: registers the three callbacks and runs the engine.
//
//   sample_host [--editor] [--frames N]
//
// --editor starts the editor instead of the player; --frames N closes the
// window after N frames (used by the tests).

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <engine.h>

static int gFrameLimit = 0;
static int gFrame = 0;

static void PrintLog(const char* line)
{
    printf("%s\n", line);
    fflush(stdout);
}

static bool Init()
{
    return true;
}

// The demo follows the engine's clock (the music once one plays).
static int TimeEnd() { return enTimeGetEnd(); }
static int TimeGet() { return enTimeGetTime(); }
static void TimeSet(int ms) { enTimeSetTime(ms < 0 ? 0u : unsigned(ms)); }
static void TimeOnLoad() {}
static TimeControl gTimeControl = {TimeEnd, TimeGet, TimeSet, TimeOnLoad};

static bool Load()
{
    enTimeControl(&gTimeControl);
    // The player starts it once this returns; without it the demo runs silent.
    enMusicLoad("music.ogg");
    return true;
}

static void Render()
{
    float t = float(enTimeGetTime()) / 1000.0f;
    glClearColor(0.5f + 0.5f * sinf(t), 0.2f, 0.5f + 0.5f * cosf(t), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    if (gFrameLimit > 0 && ++gFrame >= gFrameLimit) enWindowClose();
}

int main(int argc, char** argv)
{
    bool editor = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--editor") == 0) editor = true;
        else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) gFrameLimit = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [--editor] [--frames N]\n", argv[0]);
            return 64;
        }
    }

    enLogAddCallBack(PrintLog);
    enApplicationSetInit(Init);
    enApplicationSetLoad(Load);
    enApplicationSetRender(Render);
    enTimeSetEnd(60000);  // the music's length replaces it once music plays
    enTimeStart();
    int code = enApplicationRun(editor);
    printf("enApplicationRun returned %d after %d frames\n", code, gFrame);
    return code;
}
