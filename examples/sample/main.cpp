// The sample demo's host: registers the three callbacks and runs the engine.
// It draws a small scene through two cameras into render targets and plays
// the graph of the current part of the music over it (data/demo.json).
//
//   sample_host [--editor] [--frames N]
//
// --editor starts the editor instead of the player, which saves the project
// to data/demo-autosave.json when its window closes; --frames N closes the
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

// ---------------------------------------------------------------------------
// The title: "ENGINE" in blocky letters, made once on the CPU and handed to
// the graphs' "Texture" layers as "title".
// ---------------------------------------------------------------------------

// Made in the window's context, it goes with that context when the window
// closes.
static GLuint gTitle = 0;

static void MakeTitle()
{
    // Five columns by seven rows per letter, the top row first.
    static const char* const kLetters[4][7] = {
        {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
        {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"},  // N
        {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."},  // G
        {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
    };
    static const int kWord[6] = {0, 1, 2, 3, 1, 0};
    // A 16:9 picture with the word across the middle half of it.
    constexpr int kWidth = 512, kHeight = 288, kCell = 8;
    static unsigned char pixels[kHeight][kWidth][4];
    memset(pixels, 0, sizeof(pixels));
    const int left = (kWidth - (6 * 6 - 1) * kCell) / 2, top = (kHeight - 7 * kCell) / 2;
    for (int letter = 0; letter < 6; letter++)
        for (int row = 0; row < 7; row++)
            for (int column = 0; column < 5; column++) {
                if (kLetters[kWord[letter]][row][column] != '#') continue;
                for (int y = 0; y < kCell; y++)
                    for (int x = 0; x < kCell; x++) {
                        // Rows go bottom first in GL; each block lit from its top left.
                        const int px = left + (letter * 6 + column) * kCell + x;
                        const int py = kHeight - 1 - (top + row * kCell + y);
                        const unsigned char shade = (unsigned char)(255 - 12 * (x + y));
                        unsigned char* p = pixels[py][px];
                        p[0] = shade;
                        p[1] = (unsigned char)(shade * 0.9f);
                        p[2] = (unsigned char)(shade * 0.7f);
                        p[3] = 255;
                    }
            }
    glGenTextures(1, &gTitle);
    glBindTexture(GL_TEXTURE_2D, gTitle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    enPostProcessAddTexture("title", gTitle);
}

// ---------------------------------------------------------------------------
// Host inputs: the mouse position over the window ("pointer", 0..1 from the
// bottom left) and a pulse on every beat of the music ("beat"). The document
// binds layer parameters to both.
// ---------------------------------------------------------------------------

static int gWidth = 1280, gHeight = 720;
static float gPointer[2] = {0.5f, 0.5f};

static void OnMouseMove(double x, double y)
{
    gPointer[0] = float(x) / float(gWidth > 0 ? gWidth : 1);
    gPointer[1] = 1.0f - float(y) / float(gHeight > 0 ? gHeight : 1);
}

// 120 bpm: a beat every 500 ms, fading in a tenth of a second or so.
static float Beat(int ms)
{
    return expf(-float(ms % 500) / 120.0f);
}

static bool Load()
{
    enTimeControl(&gTimeControl);
    MakeTitle();
    enWindowAddMouseMove(OnMouseMove);
    // The player starts it once this returns; without it the demo runs silent.
    enMusicLoad("music.ogg");
    return true;
}

// ---------------------------------------------------------------------------
// The scene: a field of columns rising in waves around a turning ring of
// blocks, lit by one light, z up.
// ---------------------------------------------------------------------------

static void Box(float x, float y, float z, float sx, float sy, float sz)
{
    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glBegin(GL_QUADS);
    for (const float* n : kFaces) {
        // Two axes across the face, so its corners go round in order.
        const float u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0};
        const float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        glNormal3fv(n);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const float* c : corners)
            glVertex3f(x + sx * (n[0] + c[0] * u[0] + c[1] * v[0]), y + sy * (n[1] + c[0] * u[1] + c[1] * v[1]),
                       z + sz * (n[2] + c[0] * u[2] + c[1] * v[2]));
    }
    glEnd();
}

static void DrawScene(float t, float beat)
{
    // The background colour is keyed in demo.json ("background"), the
    // height of the waves too ("wave").
    const float* background = enOutput("background");
    const float wave = enOutput("wave")[0];
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    const float light[4] = {0.4f, -0.6f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    const float ambient[4] = {0.45f, 0.45f, 0.5f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    // The floor.
    glColor3f(0.35f, 0.35f, 0.4f);
    Box(0, 0, -0.05f, 6, 6, 0.05f);

    // The columns, taller on the beat.
    for (int i = -4; i <= 4; i++)
        for (int j = -4; j <= 4; j++) {
            if (abs(i) < 2 && abs(j) < 2) continue;
            const float d = sqrtf(float(i * i + j * j));
            const float h = 0.1f + 0.4f * wave * (0.5f + 0.5f * sinf(2.0f * t - 0.8f * d)) + 0.1f * beat / d;
            glColor3f(0.35f + 0.08f * float(i + 4), 0.5f, 1.0f - 0.08f * float(j + 4));
            Box(float(i), float(j), h, 0.3f, 0.3f, h);
        }

    // The ring.
    glPushMatrix();
    glTranslatef(0, 0, 1.2f);
    glRotatef(20.0f * sinf(0.5f * t), 1, 0, 0);
    glRotatef(40.0f * t, 0, 0, 1);
    for (int k = 0; k < 12; k++) {
        const float a = float(k) * 0.5235988f;
        glColor3f(0.6f + 0.4f * cosf(a), 0.6f + 0.4f * cosf(a + 2.0943951f), 0.6f + 0.4f * cosf(a + 4.1887902f));
        Box(1.1f * cosf(a), 1.1f * sinf(a), 0, 0.18f, 0.18f, 0.18f + 0.1f * beat);
    }
    glPopMatrix();

    glDisable(GL_NORMALIZE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
}

// The scene through one of demo.json's cameras ("main" or "top"); the flat
// drawing after it gets its own matrices back.
static void DrawSceneThroughCamera(const char* camera, float t, float beat)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    enCameraRender(camera);
    DrawScene(t, beat);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// The graphs of demo.json, one per part of the music, in the order of the
// parts; the keyed parameter "part" says which one plays.
static const char* const kParts[] = {"intro", "depth", "distort", "filters", "edges"};
constexpr int kPartCount = int(sizeof(kParts) / sizeof(kParts[0]));

static void Render()
{
    int ms = enTimeGetTime();
    float t = float(ms) / 1000.0f;

    GLint viewport[4] = {0, 0, 1280, 720};
    glGetIntegerv(GL_VIEWPORT, viewport);
    gWidth = viewport[2];
    gHeight = viewport[3];
    const float beat = Beat(ms);
    enInput1("beat", beat);
    enInput2("pointer", gPointer[0], gPointer[1]);
    const float chosen = enOutput("part")[0];
    const int part = chosen >= 0 && chosen < float(kPartCount) ? int(chosen + 0.5f) % kPartCount : 0;

    // Target 0 holds the main camera's view, target 1 the top camera's; the
    // part's graph puts them on the screen.
    if (enRenderTargetGetTextureColor(0)) {
        enRenderTargetBind(0);
        DrawSceneThroughCamera("main", t, beat);
        enRenderTargetUnBind(0);
        enRenderTargetBind(1);
        DrawSceneThroughCamera("top", t, beat);
        enRenderTargetUnBind(1);
        enPostProcessRender(kParts[part]);
    } else {
        DrawSceneThroughCamera("main", t, beat);
    }

    char line[64];
    snprintf(line, sizeof(line), "time %d.%03d  fps %d  %s", ms / 1000, ms % 1000, FramesPerSecond(), kParts[part]);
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
    enTimeSetEnd(41000);  // the music's length replaces it once music plays
    enTimeStart();
    int code = enApplicationRun(editor);
    printf("enApplicationRun returned %d after %d frames\n", code, gFrame);
    // The editor's work is kept, however the window was closed (File > Exit,
    // the window's close button, Ctrl+C): data/demo-autosave.json.
    if (editor) enExit();
    return code;
}
