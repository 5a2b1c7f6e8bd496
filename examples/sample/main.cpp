// A small host: registers the three callbacks and runs the engine.
//
//   sample_host [--editor] [--frames N]
//
// --editor starts the editor instead of the player; --frames N closes the
// window after N frames (used by the tests).

#include <GL/gl.h>
#include <chrono>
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
static int TimeEnd()
{
    return enTimeGetEnd();
}
static int TimeGet()
{
    return enTimeGetTime();
}
static void TimeSet(int ms)
{
    enTimeSetTime(ms < 0 ? 0u : unsigned(ms));
}
static void TimeOnLoad()
{
}
static TimeControl gTimeControl = {TimeEnd, TimeGet, TimeSet, TimeOnLoad};

static bool Load()
{
    enTimeControl(&gTimeControl);
    // The player starts it once this returns; without it the demo runs silent.
    enMusicLoad("music.ogg");
    return true;
}

// Frames drawn in the last whole second of wall time.
static int FramesPerSecond()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point start = Clock::now();
    static int frames = 0, fps = 0;
    frames++;
    if (Clock::now() - start >= std::chrono::seconds(1)) {
        fps = frames;
        frames = 0;
        start = Clock::now();
    }
    return fps;
}

// A spinning triangle over a slowly changing background.
static void DrawScene(float t)
{
    // The background colour is keyed in demo.json ("background").
    const float* background = enOutput("background");
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; i++) {
        float angle = t + float(i) * 2.0943951f;
        glColor3f(i == 0, i == 1, i == 2);
        glVertex2f(0.5f * cosf(angle), 0.5f * sinf(angle));
    }
    glEnd();
    glColor3f(1, 1, 1);
}

// The scene through demo.json's camera "main"; the flat drawing after it
// gets its own matrices back.
static void DrawSceneThroughCamera(float t)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    enCameraRender("main");
    DrawScene(t);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

static void Render()
{
    int ms = enTimeGetTime();
    float t = float(ms) / 1000.0f;

    // The scene goes into render target 0 of demo.json; the graph "main"
    // (the scene swirled beside a turning gradient, divided where its keys
    // say) puts it on the screen.
    if (enRenderTargetGetTextureColor(0)) {
        enRenderTargetBind(0);
        DrawSceneThroughCamera(t);
        enRenderTargetUnBind(0);
        enPostProcessRender("main");
    } else {
        DrawSceneThroughCamera(t);
    }

    GLint viewport[4] = {0, 0, 1280, 720};
    glGetIntegerv(GL_VIEWPORT, viewport);
    char line[64];
    snprintf(line, sizeof(line), "time %d.%03d  fps %d", ms / 1000, ms % 1000, FramesPerSecond());
    // The font's blank pixels are transparent: blend them away.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    enSmallFontBind(viewport[2], viewport[3]);
    enSmallFontPrint(line, 2, 2, false);
    enSmallFontUnBind();
    glDisable(GL_BLEND);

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
