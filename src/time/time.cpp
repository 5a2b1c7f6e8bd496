// The demo clock.
//
// A pausable clock on the monotonic counter, an end time and a frames-per-
// second counter. Times are whole milliseconds. Once a music stream exists
// the music is the clock: its position is the time, seeking seeks it, and its
// length is the end.

#include "time/time.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <engine.h>
#include "music/music.h"
#include "platform/counter.h"
#include "window/glcontext.h"

static int64_t gStart = 0;
static int64_t gLast = 0;
static bool gClockRunning = false;
static int gEnd = 0;

static int gFrames = 0;
static int gFPS = 0;
static bool gFPSStarted = false;
static double gFPSWindow = 0.0;

void TimeReset()
{
    gStart = gLast = 0;
    gClockRunning = false;
    gEnd = 0;
    gFrames = gFPS = 0;
    gFPSStarted = false;
    gFPSWindow = 0.0;
}

// The nearest millisecond, so that a time set is the time read (a music
// position is a whole sample, a little before or after it). Times far beyond
// an int (weeks of run time, a wrapped seek) stay at its ends.
static int ClampMs(double ms)
{
    if (std::isnan(ms)) return 0;
    ms = std::round(ms);
    if (ms <= double(INT_MIN)) return INT_MIN;
    if (ms >= double(INT_MAX)) return INT_MAX;
    return int(ms);
}

static double CounterSeconds()
{
    return double(PlatformCounter()) / PlatformCounterFrequency();
}

EN_API void enTimeStart(void)
{
    if (!GLContextThread(__func__)) return;
    gStart = PlatformCounter();
    gLast = gStart;
    gClockRunning = true;
}

EN_API void enTimeStop(void)
{
    if (!GLContextThread(__func__)) return;
    gClockRunning = false;
}

EN_API void enTimePlay(void)
{
    if (!GLContextThread(__func__)) return;
    // Moving the start over the paused span keeps that span out of the time.
    gClockRunning = true;
    gStart += PlatformCounter() - gLast;
}

EN_API bool enTimeGetPlay(void)
{
    if (!GLContextThread(__func__)) return false;
    return gClockRunning;
}

EN_API void enTimeSetTime(unsigned int ms)
{
    if (!GLContextThread(__func__)) return;
    if (MusicStreamExists()) {
        if (MusicAudioFound()) MusicSeek(double(ms) / 1000.0);
        return;
    }
    int64_t ticks = int64_t(double(ms) * PlatformCounterFrequency()) / 1000;
    gStart = gLast - ticks;
}

EN_API int enTimeGetTime(void)
{
    if (!GLContextThread(__func__)) return 0;
    if (gClockRunning) gLast = PlatformCounter();
    // The nearest millisecond of the last frame can lie past the end, which is
    // rounded down: the time stops at the end, so a step from it never goes back.
    if (MusicStreamExists()) return std::min(ClampMs(MusicPosition() * 1000.0), MusicEndMs());
    return ClampMs(double(gLast - gStart) / PlatformCounterFrequency() * 1000.0);
}

EN_API void enTimeSetEnd(int ms)
{
    if (!GLContextThread(__func__)) return;
    gEnd = ms;
}

EN_API int enTimeGetEnd(void)
{
    if (!GLContextThread(__func__)) return 0;
    // Rounded down: the end never lies past the music's last sample.
    if (MusicStreamExists()) gEnd = MusicEndMs();
    return gEnd;
}

EN_API int enTimeFPS(void)
{
    if (!GLContextThread(__func__)) return 0;
    double now = CounterSeconds();
    if (!gFPSStarted) {
        gFPSStarted = true;
        gFPSWindow = now;
    }
    gFrames++;
    // The window moves by exactly one second, so after a stall the figure is
    // published once per call until it has caught up.
    if (now - gFPSWindow >= 1.0) {
        gFPS = gFrames;
        gFrames = 0;
        gFPSWindow += 1.0;
    }
    return gFPS;
}
