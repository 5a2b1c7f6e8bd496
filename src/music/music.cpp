// The demo's music.
//
//   State     the output, the one stream and the file it plays from
//   Errors    MusicErrorText
//   Exports   enMusic*
//
// The stream decodes straight from the loaded file, so the file is released
// only after its stream is gone.

#include "music/music.h"

#include <climits>
#include <cstdint>

#include <engine.h>
#include "log/log.h"
#include "platform/audio.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

static bool gAudioFound = false;  // the audio layer was found (until enMusicDelete)
static bool gReady = false;       // ... and its output opened and started
static AudioHandle gStream = 0;
static bool gStreamMade = false;
static File* gMusicFile = nullptr;
static float gLength = -1.0f;  // seconds, as enMusicEnd gives them
static int gEndMs = -1000;     // the same length in whole ms, rounded down

bool MusicStreamExists()
{
    return gStreamMade;
}

bool MusicAudioFound()
{
    return gAudioFound;
}

// The old stream goes before the memory it decodes.
static void ReleaseMusic()
{
    if (gStream) AudioStreamFree(gStream);
    gStream = 0;
    enFileClose(&gMusicFile);
}

void MusicReset()
{
    ReleaseMusic();
    AudioFree();
    AudioSetMissing(false);
    gAudioFound = gReady = gStreamMade = false;
    gLength = -1.0f;
    gEndMs = -1000;
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

std::string MusicErrorText()
{
    if (!gAudioFound) return "bass.dll not found!";
    static const struct {
        int code;
        const char* text;
    } kTexts[] = {
        {1, "memory error"},
        {2, "can't open the file"},
        {3, "can't find a free/valid driver"},
        {4, "the sample buffer was lost"},
        {5, "invalid handle"},
        {6, "unsupported sample format"},
        {7, "invalid position"},
        {8, "BASS_Init has not been successfully called"},
        {9, "BASS_Start has not been successfully called"},
        {14, "already initialized/paused/whatever"},
        {18, "can't get a free channel"},
        {19, "an illegal type was specified"},
        {20, "an illegal parameter was specified"},
        {21, "no 3D support"},
        {22, "no EAX support"},
        {23, "illegal device number"},
        {24, "not playing"},
        {25, "illegal sample rate"},
        {27, "the stream is not a file stream"},
        {29, "no hardware voices available"},
        {31, "the MOD music has no sequence data"},
        {32, "no internet connection could be opened"},
        {33, "couldn't create the file"},
        {34, "effects are not available"},
        {37, "requested data is not available"},
        {38, "the channel is a \"decoding channel\""},
        {39, "a sufficient DirectX version is not installed"},
        {40, "connection timedout"},
        {41, "unsupported file format"},
        {42, "unavailable speaker"},
        {43, "invalid BASS version (used by add-ons)"},
        {44, "codec is not available/supported"},
        {45, "the channel/file has ended"},
        {-1, "some other mystery problem"},
    };
    int code = AudioErrorGetCode();
    for (const auto& entry : kTexts)
        if (entry.code == code) return entry.text;
    return "";
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

// The output is opened once; a later load reuses it, so a second music never
// lands on the silent device because the real one is already taken.
static bool OpenOutput()
{
    if (gReady) return true;
    if (!AudioAvailable()) {
        gAudioFound = false;
        LOG_BOX("Bass Load Error");
        return false;
    }
    gAudioFound = true;
    if ((AudioGetVersion() >> 16) != 0x0204) {
        LOG_BOX("BASS_GetVersion error!");
        return false;
    }
    // The default output, else the silent device that still keeps time.
    if (!AudioInit(-1, 44100) && !AudioInit(0, 44100)) {
        LOG_BOX("BASS_Init error!");
        return false;
    }
    if (!AudioStart()) {
        // Leave nothing half-open, so the next load starts over.
        AudioFree();
        LOG_BOX("BASS_Start error!");
        return false;
    }
    gReady = true;
    return true;
}

EN_API bool enMusicLoad(const char* file)
{
    if (!GLContextThread(__func__)) return false;
    if (!OpenOutput()) return false;
    if (!file || !file[0]) return true;

    // A new music replaces the old one, whatever becomes of the new one.
    ReleaseMusic();
    gMusicFile = enFileLoad(file, true);
    if (!gMusicFile) {
        LOG_BOX("Music %s not found!", file);
        return false;
    }
    if (enFileSize(gMusicFile) == 0) {
        LOG_BOX("Music %s 0 byte!", file);
        enFileClose(&gMusicFile);
        return false;
    }
    if (!enFileData(gMusicFile)) {
        LOG_BOX("Music %s 0 data!", file);
        enFileClose(&gMusicFile);
        return false;
    }

    gStream = AudioStreamCreate(enFileData(gMusicFile), enFileSize(gMusicFile));
    if (!gStream) {
        std::string error = MusicErrorText();
        if (!error.empty()) LOG_BOX("%s", error.c_str());
        enFileClose(&gMusicFile);
        return false;
    }
    gStreamMade = true;

    const uint64_t bytes = AudioGetLength(gStream);
    gLength = float(AudioBytes2Seconds(gStream, bytes));
    // From the frames, not the float: a float of seconds holds no whole
    // millisecond exactly, and its product with 1000 falls a millisecond short.
    const uint64_t ms = AudioBytes2Milliseconds(gStream, bytes);
    gEndMs = ms > uint64_t(INT_MAX) ? INT_MAX : int(ms);
    std::string error = MusicErrorText();
    if (!error.empty()) {
        LOG_BOX("%s", error.c_str());
        return false;
    }
    return true;
}

EN_API void enMusicPlay(void)
{
    if (!GLContextThread(__func__)) return;
    if (gAudioFound) AudioPlay(gStream);
}

EN_API void enMusicStop(void)
{
    if (!GLContextThread(__func__)) return;
    if (gAudioFound) AudioStop(gStream);
}

EN_API void enMusicSetMusic(bool on)
{
    if (!GLContextThread(__func__)) return;
    if (gAudioFound) AudioSetAttribute(gStream, kAudioAttributeVolume, on ? 1.0f : 0.0f);
}

EN_API bool enMusicGetMusic(void)
{
    if (!GLContextThread(__func__)) return false;
    if (!gAudioFound) return false;
    // A failed query (no stream) leaves -1 and reads as on.
    float volume = -1.0f;
    AudioGetAttribute(gStream, kAudioAttributeVolume, &volume);
    return volume != 0.0f;
}

double MusicPosition()
{
    if (!gAudioFound || !gStream) return 0.0;
    return AudioBytes2Seconds(gStream, AudioGetPosition(gStream));
}

void MusicSeek(double seconds)
{
    if (gAudioFound) AudioSetPosition(gStream, AudioSeconds2Bytes(gStream, seconds));
}

EN_API float enMusicGetTime(void)
{
    if (!GLContextThread(__func__)) return 0.0f;
    return float(MusicPosition());
}

EN_API void enMusicSetTime(float seconds)
{
    if (!GLContextThread(__func__)) return;
    MusicSeek(seconds);
}

EN_API float enMusicEnd(void)
{
    if (!GLContextThread(__func__)) return -1.0f;
    return gLength;
}

int MusicEndMs()
{
    return gEndMs;
}

EN_API void enMusicDelete(void)
{
    if (!GLContextThread(__func__)) return;
    if (!gAudioFound) return;
    // The stream goes with the output, so its handle goes too: a later load
    // without a name must not leave the clock asking a dead stream. The
    // clock still counts the music as there and reads 0.
    ReleaseMusic();
    AudioFree();
    gAudioFound = gReady = false;
}
