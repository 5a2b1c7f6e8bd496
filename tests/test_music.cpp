// The music and the audio layer under it: formats, the play/stop/seek rules,
// errors, the silent device on a hand-driven counter, and SDL's dummy device.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <engine.h>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/engine.h"
#include "music/music.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/counter.h"
#include "test_support.h"
#include "time/time.h"

namespace {

int64_t gNow = 0;
int64_t FakeCounter()
{
    return gNow;
}
void AdvanceSeconds(double seconds)
{
    gNow += int64_t(std::llround(seconds * 1e9));
}

constexpr double kToneHz = 440.0;
constexpr float kToneAmplitude = 0.5f;

// A sine tone written by libsndfile; false when this build cannot write the format.
bool WriteTone(const std::string& path, int format, double seconds, int rate = 44100, int channels = 2)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    int64_t frames = int64_t(std::llround(seconds * rate));
    std::vector<float> samples(size_t(frames) * channels);
    for (int64_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            samples[size_t(i) * channels + c] =
                kToneAmplitude * float(std::sin(2.0 * M_PI * kToneHz * double(i) / rate));
    bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// One frame of 44.1 kHz in seconds: positions are whole frames.
constexpr float kFrame = 1.0f / 44100.0f;

// Every test starts from a closed output on the silent device with a frozen
// counter; the default output is made unreachable so a machine with a sound
// card runs the same path as CI.
class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "engine-test-no-such-driver", 1);
        gNow = 5000000000;
        PlatformSetCounterHook(FakeCounter);
        MusicReset();
        TimeReset();
    }
    void TearDown() override
    {
        MusicReset();
        TimeReset();
        PlatformSetCounterHook(nullptr);
        unsetenv("SDL_AUDIODRIVER");
    }

    // A tone in the temporary folder (which is the working folder).
    std::string Tone(const std::string& name, double seconds, int rate = 44100, int channels = 2)
    {
        EXPECT_TRUE(WriteTone(dir.File(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, seconds, rate, channels));
        return name;
    }

    TempDir dir{true};
    BoxCapture boxes;
    LogCapture log;
};

// ---------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    int format;
    double lengthTolerance;  // seconds
    double levelTolerance;   // of the tone's RMS
};

class MusicFormat : public Music, public ::testing::WithParamInterface<FormatCase> {};

// Each format loads with its length, and its decoder gives every frame of the
// tone, also after a seek.
TEST_P(MusicFormat, LoadsWithItsLengthAndDecodes)
{
    const FormatCase& format = GetParam();
    std::string name = std::string("tone.") + format.name;
    if (!WriteTone(dir.File(name), format.format, 1.0))
        GTEST_SKIP() << "this libsndfile cannot write " << format.name
                     << "; its reader is exercised by files from elsewhere only";

    ASSERT_TRUE(enMusicLoad(name.c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NEAR(enMusicEnd(), 1.0, format.lengthTolerance);
    EXPECT_EQ(enMusicGetTime(), 0.0f);
    enMusicSetTime(0.25f);
    EXPECT_NEAR(enMusicGetTime(), 0.25, 0.001);

    std::string bytes = dir.Read(name);
    int error = -2;
    auto source = AudioSource::Open(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->Rate(), 44100);
    EXPECT_EQ(source->Channels(), 2);

    std::vector<float> samples(size_t(source->Frames()) * 2 + 4096);
    int64_t got = 0, step;
    while ((step = source->Read(samples.data() + got * 2, 1024)) > 0) got += step;
    EXPECT_EQ(got, source->Frames());
    double sum = 0.0;
    for (int64_t i = 0; i < got * 2; i++) sum += double(samples[i]) * samples[i];
    double rms = std::sqrt(sum / double(got * 2));
    EXPECT_NEAR(rms, kToneAmplitude / std::sqrt(2.0), kToneAmplitude / std::sqrt(2.0) * format.levelTolerance);

    int64_t half = source->Frames() / 2;
    source->Seek(half);
    got = 0;
    while ((step = source->Read(samples.data() + got * 2, 1024)) > 0) got += step;
    EXPECT_EQ(got, source->Frames() - half);
}

// An MPEG frame is 1152 samples; lossy coders may round the level a little.
INSTANTIATE_TEST_SUITE_P(All, MusicFormat,
                         ::testing::Values(FormatCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1e-6, 0.01},
                                           FormatCase{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1e-6, 0.01},
                                           FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1e-6, 0.01},
                                           FormatCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1e-6, 0.1},
                                           FormatCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                                      1152.0 / 44100.0, 0.1}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Load results and messages
// ---------------------------------------------------------------------------

TEST_F(Music, LoadFailuresShowTheirMessage)
{
    dir.Write("z.ogg", "");
    std::string junk;
    for (int i = 0; i < 100; i++) junk += char((i * 37 + 11) & 255);
    dir.Write("junk.mp3", junk);

    struct Case {
        const char* name;
        const char* box;  // null: loads without a box
        bool result;
    } cases[] = {
        {"", nullptr, true},
        {nullptr, nullptr, true},
        {"nope.ogg", "Music nope.ogg not found!", false},
        {"z.ogg", "Music z.ogg 0 byte!", false},
        {"junk.mp3", "unsupported file format", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        boxes.Clear();
        EXPECT_EQ(enMusicLoad(c.name), c.result);
        if (c.box) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        // None of these made a stream: the clock keeps its counter.
        EXPECT_FALSE(MusicStreamExists());
        EXPECT_EQ(enMusicEnd(), -1.0f);
    }
}

TEST_F(Music, WithoutTheAudioLayerEveryCallIsNeutral)
{
    AudioSetMissing(true);
    EXPECT_FALSE(enMusicLoad(Tone("a.wav", 1.0).c_str()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Bass Load Error");
    EXPECT_EQ(MusicErrorText(), "bass.dll not found!");
    enMusicPlay();
    enMusicSetMusic(true);
    enMusicSetTime(0.5f);
    EXPECT_FALSE(enMusicGetMusic());
    EXPECT_EQ(enMusicGetTime(), 0.0f);
    EXPECT_EQ(enMusicEnd(), -1.0f);

    AudioSetMissing(false);
    EXPECT_TRUE(enMusicLoad("a.wav"));
    EXPECT_EQ(enMusicEnd(), 1.0f);
}

// ---------------------------------------------------------------------------
// Play, stop, seek and mute on the silent device
// ---------------------------------------------------------------------------

TEST_F(Music, PlayStopSeekFollowTheCounter)
{
    ASSERT_TRUE(enMusicLoad(Tone("three.wav", 3.0).c_str()));
    EXPECT_EQ(enMusicEnd(), 3.0f);
    EXPECT_EQ(enMusicGetTime(), 0.0f);

    AdvanceSeconds(2.0);  // not playing yet
    EXPECT_EQ(enMusicGetTime(), 0.0f);

    enMusicPlay();
    AdvanceSeconds(1.5);
    EXPECT_NEAR(enMusicGetTime(), 1.5f, kFrame);

    enMusicStop();
    AdvanceSeconds(1.0);
    EXPECT_NEAR(enMusicGetTime(), 1.5f, kFrame);

    enMusicPlay();
    enMusicPlay();  // already playing: no change
    AdvanceSeconds(0.25);
    EXPECT_NEAR(enMusicGetTime(), 1.75f, kFrame);

    enMusicSetTime(2.0f);
    EXPECT_NEAR(enMusicGetTime(), 2.0f, kFrame);

    // Past the end is refused and the position stays.
    enMusicSetTime(10.0f);
    EXPECT_EQ(AudioErrorGetCode(), kAudioErrorPosition);
    EXPECT_NEAR(enMusicGetTime(), 2.0f, kFrame);
    enMusicSetTime(-1.0f);
    EXPECT_NEAR(enMusicGetTime(), 2.0f, kFrame);

    // At the end it stays there, stopped...
    AdvanceSeconds(5.0);
    EXPECT_EQ(enMusicGetTime(), 3.0f);
    AdvanceSeconds(5.0);
    EXPECT_EQ(enMusicGetTime(), 3.0f);

    // ...and playing again starts over.
    enMusicPlay();
    EXPECT_EQ(enMusicGetTime(), 0.0f);
    AdvanceSeconds(0.5);
    EXPECT_NEAR(enMusicGetTime(), 0.5f, kFrame);
}

TEST_F(Music, MuteSwitch)
{
    // Without an output the music reads as off; with one but no stream the
    // failed query reads as on.
    EXPECT_FALSE(enMusicGetMusic());
    ASSERT_TRUE(enMusicLoad(""));
    EXPECT_TRUE(enMusicGetMusic());

    ASSERT_TRUE(enMusicLoad(Tone("a.wav", 1.0).c_str()));
    EXPECT_TRUE(enMusicGetMusic());
    enMusicSetMusic(false);
    EXPECT_FALSE(enMusicGetMusic());
    enMusicSetMusic(!enMusicGetMusic());
    EXPECT_TRUE(enMusicGetMusic());
}

TEST_F(Music, SecondLoadReplacesTheMusicOnTheSameOutput)
{
    ASSERT_TRUE(enMusicLoad(Tone("long.wav", 3.0).c_str()));
    enMusicPlay();
    AdvanceSeconds(1.0);
    ASSERT_TRUE(enMusicLoad(Tone("short.wav", 1.0, 22050, 1).c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(enMusicEnd(), 1.0f);
    EXPECT_EQ(enMusicGetTime(), 0.0f);
    enMusicPlay();
    AdvanceSeconds(0.5);
    EXPECT_NEAR(enMusicGetTime(), 0.5f, 1.0f / 22050.0f);

    // A failed load drops the old music too; the clock then reads 0.
    EXPECT_FALSE(enMusicLoad("nope.wav"));
    EXPECT_EQ(enMusicGetTime(), 0.0f);
    EXPECT_TRUE(MusicStreamExists());
}

TEST_F(Music, DeleteClosesTheOutputAndKeepsTheLength)
{
    ASSERT_TRUE(enMusicLoad(Tone("a.wav", 2.0).c_str()));
    enMusicPlay();
    AdvanceSeconds(0.5);
    enMusicDelete();
    EXPECT_FALSE(MusicAudioFound());
    EXPECT_EQ(enMusicGetTime(), 0.0f);
    EXPECT_EQ(enMusicEnd(), 2.0f);
    EXPECT_FALSE(enMusicGetMusic());
    enMusicDelete();  // twice is harmless

    // Loading again opens the output anew.
    ASSERT_TRUE(enMusicLoad("a.wav"));
    enMusicPlay();
    AdvanceSeconds(0.5);
    EXPECT_NEAR(enMusicGetTime(), 0.5f, kFrame);
}

// After a delete nothing may reach the freed stream: whatever comes next, the
// music and the clock read 0 (not the -1 of a dead handle).
TEST_F(Music, AfterDeleteTheTimeIsZeroWhateverFollows)
{
    struct Case {
        const char* what;
        std::function<void()> next;
    } cases[] = {
        {"nothing", [] {}},
        {"a load without a name", [] { EXPECT_TRUE(enMusicLoad("")); }},
        {"a load of a missing file", [] { EXPECT_FALSE(enMusicLoad("nope.wav")); }},
        {"a load without a name, then play and seek",
         [] {
             EXPECT_TRUE(enMusicLoad(""));
             enMusicPlay();
             enMusicSetTime(0.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicReset();
        TimeReset();
        ASSERT_TRUE(enMusicLoad(Tone("a.wav", 2.0).c_str()));
        enMusicPlay();
        enTimeStart();
        AdvanceSeconds(0.5);
        enMusicDelete();
        c.next();
        AdvanceSeconds(0.5);
        EXPECT_EQ(enMusicGetTime(), 0.0f);
        EXPECT_EQ(enTimeGetTime(), 0);
    }
}

// ---------------------------------------------------------------------------
// The application: the player starts the music, the editor's keys drive it
// ---------------------------------------------------------------------------

TEST_F(Music, EditorSpacePlaysAndStopsAndMMutes)
{
    // Without music the keys only flip the flag.
    gPlayMusic = false;
    EditorOnKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EditorOnKey(GLFW_KEY_M, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(gPlayMusic);

    ASSERT_TRUE(enMusicLoad(Tone("a.wav", 3.0).c_str()));
    gPlayMusic = false;
    EditorOnKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(gPlayMusic);
    AdvanceSeconds(1.0);
    EXPECT_NEAR(enMusicGetTime(), 1.0f, kFrame);
    EditorOnKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_FALSE(gPlayMusic);
    AdvanceSeconds(1.0);
    EXPECT_NEAR(enMusicGetTime(), 1.0f, kFrame);

    EditorOnKey(GLFW_KEY_M, 0, GLFW_RELEASE, 0);
    EXPECT_TRUE(enMusicGetMusic());
    EditorOnKey(GLFW_KEY_M, 0, GLFW_PRESS, 0);
    EXPECT_FALSE(enMusicGetMusic());
    EditorOnKey(GLFW_KEY_M, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(enMusicGetMusic());
}

namespace {
int gFrames = 0;
bool LoadMusicCallBack()
{
    return enMusicLoad("run.wav");
}
void RenderAndStepTime()
{
    AdvanceSeconds(0.5);
    if (++gFrames == 2) enWindowClose();
}
}  // namespace

// The player plays the music the host loaded; the editor leaves it paused.
TEST_F(Music, ThePlayerStartsTheMusicAfterTheLoadCallBack)
{
    Tone("run.wav", 3.0);
    for (bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "editor" : "player");
        gFrames = 0;
        enApplicationSetInit([] { return true; });
        enApplicationSetLoad(LoadMusicCallBack);
        enApplicationSetRender(RenderAndStepTime);
        ASSERT_EQ(enApplicationRun(editor), 0);
        EXPECT_EQ(gFrames, 2);
        EXPECT_NEAR(enMusicGetTime(), editor ? 0.0f : 1.0f, kFrame);
        ApplicationResetCallBacks();
        DeleteEngine();
        MusicReset();
    }
}

// ---------------------------------------------------------------------------
// The audio layer's rules
// ---------------------------------------------------------------------------

class AudioLayer : public Music {
protected:
    // A stream of a tone on a started silent device.
    AudioHandle Open(const std::string& name, double seconds, int rate, int channels)
    {
        Tone(name, seconds, rate, channels);
        bytes_.push_back(dir.Read(name));
        return AudioStreamCreate(bytes_.back().data(), bytes_.back().size());
    }
    std::vector<std::string> bytes_;  // outlive the streams (TearDown frees them)
};

TEST_F(AudioLayer, EachCallSetsItsOwnErrorCode)
{
    EXPECT_EQ(AudioGetVersion() >> 16, 0x0204u);
    char junk[64] = {1, 2, 3};
    struct Step {
        const char* what;
        std::function<bool()> call;
        int code;
    } steps[] = {
        {"start before init", [] { return AudioStart(); }, kAudioErrorInit},
        {"stream before init", [&] { return AudioStreamCreate(junk, sizeof junk) != 0; }, kAudioErrorInit},
        {"free before init", [] { return AudioFree(); }, kAudioErrorInit},
        {"unknown device", [] { return AudioInit(7, 44100); }, kAudioErrorDevice},
        {"silent device", [] { return AudioInit(0, 44100); }, kAudioOk},
        {"twice", [] { return AudioInit(0, 44100); }, kAudioErrorAlready},
        {"null memory", [] { return AudioStreamCreate(nullptr, 10) != 0; }, kAudioErrorParameter},
        {"no bytes", [&] { return AudioStreamCreate(junk, 0) != 0; }, kAudioErrorParameter},
        {"junk", [&] { return AudioStreamCreate(junk, sizeof junk) != 0; }, kAudioErrorFileFormat},
        {"play unknown handle", [] { return AudioPlay(12345); }, kAudioErrorHandle},
        {"stop unknown handle", [] { return AudioStop(12345); }, kAudioErrorHandle},
        {"seek unknown handle", [] { return AudioSetPosition(12345, 0); }, kAudioErrorHandle},
        {"length of unknown handle", [] { return AudioGetLength(12345) != UINT64_MAX; }, kAudioErrorHandle},
        {"seconds of unknown handle", [] { return AudioBytes2Seconds(12345, 0) >= 0.0; }, kAudioErrorHandle},
        {"start", [] { return AudioStart(); }, kAudioOk},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(), step.code == kAudioOk);
        EXPECT_EQ(AudioErrorGetCode(), step.code);
    }

    // Play needs a started output.
    AudioFree();
    ASSERT_TRUE(AudioInit(0, 44100));
    AudioHandle stream = Open("a.wav", 0.5, 44100, 2);
    ASSERT_NE(stream, 0u);
    EXPECT_FALSE(AudioPlay(stream));
    EXPECT_EQ(AudioErrorGetCode(), kAudioErrorStart);
    ASSERT_TRUE(AudioStart());
    EXPECT_TRUE(AudioPlay(stream));
    EXPECT_EQ(AudioErrorGetCode(), kAudioOk);
}

TEST_F(AudioLayer, LastErrorIsPerThread)
{
    ASSERT_TRUE(AudioInit(0, 44100));
    EXPECT_FALSE(AudioPlay(999));
    int other = -2;
    std::thread([&] {
        AudioStart();
        other = AudioErrorGetCode();
    }).join();
    EXPECT_EQ(other, kAudioOk);
    EXPECT_EQ(AudioErrorGetCode(), kAudioErrorHandle);
}

TEST_F(AudioLayer, PositionsAreBytesOfSixteenBitFrames)
{
    ASSERT_TRUE(AudioInit(0, 44100));
    ASSERT_TRUE(AudioStart());
    struct Case {
        int rate, channels;
    } cases[] = {{44100, 2}, {22050, 1}, {48000, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        AudioHandle stream = Open("t.wav", 2.0, c.rate, c.channels);
        ASSERT_NE(stream, 0u);
        uint64_t frameBytes = uint64_t(c.channels) * 2;
        EXPECT_EQ(AudioGetLength(stream), uint64_t(2 * c.rate) * frameBytes);
        EXPECT_DOUBLE_EQ(AudioBytes2Seconds(stream, AudioGetLength(stream)), 2.0);
        EXPECT_EQ(AudioSeconds2Bytes(stream, 0.5), uint64_t(c.rate / 2) * frameBytes);
        // Seconds between two frames go to the nearer one.
        EXPECT_EQ(AudioSeconds2Bytes(stream, 10.4 / c.rate), 10 * frameBytes);
        EXPECT_EQ(AudioSeconds2Bytes(stream, 10.6 / c.rate), 11 * frameBytes);
        EXPECT_EQ(AudioSeconds2Bytes(stream, -0.5), UINT64_MAX);
        EXPECT_EQ(AudioErrorGetCode(), kAudioErrorParameter);
        EXPECT_EQ(AudioSeconds2Bytes(stream, 1e30) % frameBytes, 0u);

        // A seek is rounded down to a frame; the end itself is allowed, past it not.
        EXPECT_TRUE(AudioSetPosition(stream, 10 * frameBytes + 1));
        EXPECT_EQ(AudioGetPosition(stream), 10 * frameBytes);
        EXPECT_TRUE(AudioSetPosition(stream, AudioGetLength(stream)));
        EXPECT_FALSE(AudioSetPosition(stream, AudioGetLength(stream) + frameBytes));
        EXPECT_EQ(AudioErrorGetCode(), kAudioErrorPosition);
        EXPECT_EQ(AudioGetPosition(stream), AudioGetLength(stream));

        float volume = -1.0f;
        EXPECT_FALSE(AudioGetAttribute(stream, 3, &volume));
        EXPECT_EQ(AudioErrorGetCode(), kAudioErrorType);
        EXPECT_EQ(volume, -1.0f);
        EXPECT_TRUE(AudioGetAttribute(stream, kAudioAttributeVolume, &volume));
        EXPECT_EQ(volume, 1.0f);
        EXPECT_TRUE(AudioSetAttribute(stream, kAudioAttributeVolume, 0.25f));
        EXPECT_TRUE(AudioGetAttribute(stream, kAudioAttributeVolume, &volume));
        EXPECT_EQ(volume, 0.25f);
    }
}

TEST_F(AudioLayer, FreedHandlesAreInvalidAndNeverReused)
{
    ASSERT_TRUE(AudioInit(0, 44100));
    AudioHandle first = Open("a.wav", 0.5, 44100, 2);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(AudioStreamFree(first));
    EXPECT_FALSE(AudioStreamFree(first));
    EXPECT_EQ(AudioErrorGetCode(), kAudioErrorHandle);
    AudioHandle second = Open("b.wav", 0.5, 44100, 2);
    EXPECT_NE(second, first);

    // Closing the output frees every stream.
    EXPECT_TRUE(AudioFree());
    EXPECT_EQ(AudioGetPosition(second), UINT64_MAX);
    EXPECT_EQ(AudioErrorGetCode(), kAudioErrorHandle);
    EXPECT_FALSE(AudioFree());
    EXPECT_EQ(AudioErrorGetCode(), kAudioErrorInit);
}

// ---------------------------------------------------------------------------
// SDL's dummy device: a real output on its own thread
// ---------------------------------------------------------------------------

class MusicOnSDL : public Music {
protected:
    void SetUp() override
    {
        Music::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // The counter stays frozen, so only frames the device pulled move the
    // position. Polls until the position passes after; a generous deadline
    // only guards against a hang.
    float WaitPast(float after)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        float time = enMusicGetTime();
        while (time <= after && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            time = enMusicGetTime();
        }
        return time;
    }
};

// SDL left to itself takes Ctrl+C and SIGTERM when its audio starts, and
// turns them into an event nobody reads: the program could not be stopped.
TEST_F(MusicOnSDL, StartingTheOutputLeavesCtrlCAndSIGTERMAlone)
{
    struct sigaction before[2] {}, after[2] {};
    const int signals[2] = {SIGINT, SIGTERM};
    for (int i = 0; i < 2; i++) {
        signal(signals[i], SIG_DFL);
        sigaction(signals[i], nullptr, &before[i]);
    }
    ASSERT_TRUE(enMusicLoad(Tone("three.wav", 1.0).c_str()));
    enMusicPlay();
    for (int i = 0; i < 2; i++) {
        sigaction(signals[i], nullptr, &after[i]);
        EXPECT_EQ(after[i].sa_handler, SIG_DFL) << strsignal(signals[i]);
    }
}

TEST_F(MusicOnSDL, TheDevicePullsFramesAndThePositionMovesOn)
{
    ASSERT_TRUE(enMusicLoad(Tone("three.wav", 3.0).c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    enMusicPlay();
    float previous = 0.0f;
    for (int i = 0; i < 5; i++) {
        float now = WaitPast(previous);
        ASSERT_GT(now, previous) << "the position did not move: no frames were pulled";
        previous = now;
    }

    // Stopped, it holds where it was heard; playing resumes from there.
    enMusicStop();
    float stopped = enMusicGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(enMusicGetTime(), stopped);
    enMusicPlay();
    EXPECT_GE(enMusicGetTime(), stopped);
    EXPECT_GT(WaitPast(stopped), stopped);

    // Seeks take effect at once; muting keeps it playing.
    enMusicStop();
    enMusicSetTime(2.0f);
    EXPECT_NEAR(enMusicGetTime(), 2.0f, kFrame);
    enMusicSetMusic(false);
    EXPECT_FALSE(enMusicGetMusic());
    enMusicPlay();
    EXPECT_GT(WaitPast(2.0f), 2.0f);

    // It ends at the length and stays there.
    EXPECT_EQ(WaitPast(std::nextafter(3.0f, 0.0f)), 3.0f);
    EXPECT_EQ(enMusicGetTime(), 3.0f);
}

// The output resamples only rates within a factor of 32 of its own: a file
// of 1 Hz would make every block of it a third of a GiB on the way out.
TEST_F(MusicOnSDL, RatesTheOutputCannotResampleAreUnsupported)
{
    const struct {
        int rate;
        bool plays;
    } cases[] = {{1, false},         {1000, false},           {1379, true},     {8000, true}, {192000, true},
                 {44100 * 32, true}, {44100 * 32 + 1, false}, {10000000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        boxes.Clear();
        std::string name = "rate" + std::to_string(c.rate) + ".wav";
        // A thousand frames, whatever the rate.
        EXPECT_EQ(enMusicLoad(Tone(name, 1000.0 / c.rate, c.rate, 1).c_str()), c.plays);
        if (c.plays) {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_NEAR(enMusicEnd(), 1000.0 / c.rate, 1e-6);
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, "unsupported sample format");
        }
    }
}

// The second music stays on the real device (no silent fallback because the
// device is taken), and the first one's stream is gone before its memory: the
// device thread was decoding it when the new one came (ASan checks the rest).
TEST_F(MusicOnSDL, SecondLoadKeepsTheRealDevice)
{
    ASSERT_TRUE(enMusicLoad(Tone("first.wav", 3.0).c_str()));
    enMusicPlay();
    ASSERT_GT(WaitPast(0.0f), 0.0f);
    ASSERT_TRUE(enMusicLoad(Tone("second.wav", 1.0, 22050, 1).c_str()));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(enMusicEnd(), 1.0f);
    EXPECT_EQ(enMusicGetTime(), 0.0f);
    enMusicPlay();
    EXPECT_GT(WaitPast(0.0f), 0.0f) << "the new music does not play on the device";
}

}  // namespace
