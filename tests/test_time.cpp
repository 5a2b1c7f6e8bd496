// The demo clock on a hand-driven counter, alone and with music.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <engine.h>
#include <sndfile.h>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "music/music.h"
#include "parameters/parameters.h"
#include "platform/counter.h"
#include "test_support.h"
#include "time/time.h"

namespace {

int64_t gNow = 0;
int64_t FakeCounter()
{
    return gNow;
}

// Counter ticks are nanoseconds.
void AdvanceMs(double ms)
{
    gNow += int64_t(ms * 1e6);
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNow = 1000000000;
        PlatformSetCounterHook(FakeCounter);
        TimeReset();
    }
    void TearDown() override
    {
        PlatformSetCounterHook(nullptr);
        TimeReset();
    }
};

}  // namespace

TEST_F(Clock, RunsStopsHoldsAndResumes)
{
    enTimeStart();
    EXPECT_TRUE(enTimeGetPlay());
    AdvanceMs(1500);
    EXPECT_EQ(enTimeGetTime(), 1500);
    enTimeStop();
    AdvanceMs(3000);
    EXPECT_EQ(enTimeGetTime(), 1500);
    EXPECT_EQ(enTimeGetTime(), 1500);
    enTimePlay();
    AdvanceMs(250);
    EXPECT_EQ(enTimeGetTime(), 1750);
}

TEST_F(Clock, SetTimeWhileStoppedAndWhilePlaying)
{
    enTimeSetTime(5000);
    EXPECT_EQ(enTimeGetTime(), 5000);
    enTimeStart();
    AdvanceMs(10);
    enTimeGetTime();
    enTimeSetTime(200);
    AdvanceMs(30);
    EXPECT_EQ(enTimeGetTime(), 230);
}

TEST_F(Clock, PlayWithoutStartBeginsAtZero)
{
    enTimePlay();
    AdvanceMs(40);
    EXPECT_EQ(enTimeGetTime(), 40);
}

TEST_F(Clock, EndTime)
{
    EXPECT_EQ(enTimeGetEnd(), 0);
    enTimeSetEnd(90000);
    EXPECT_EQ(enTimeGetEnd(), 90000);
}

TEST_F(Clock, FramesPerSecondPublishedOncePerSecond)
{
    // 50 frames 20 ms apart: nothing published until the second is full; the
    // frame that completes it counts into it.
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(enTimeFPS(), 0);
        AdvanceMs(20);
    }
    EXPECT_EQ(enTimeFPS(), 51);
    for (int i = 0; i < 20; i++) {
        AdvanceMs(50);
        enTimeFPS();
    }
    EXPECT_EQ(enTimeFPS(), 20);

    // After a stall each call publishes until the window has caught up.
    AdvanceMs(3500);
    EXPECT_EQ(enTimeFPS(), 2);
    EXPECT_EQ(enTimeFPS(), 1);
    EXPECT_EQ(enTimeFPS(), 1);
    EXPECT_EQ(enTimeFPS(), 1);  // window caught up: holds
}

TEST_F(Clock, TimesBeyondAnIntStayAtItsEnd)
{
    // A host passing a negative int seeks to about 4.29e9 ms.
    enTimeSetTime(unsigned(-5));
    EXPECT_EQ(enTimeGetTime(), INT_MAX);
}

// ---------------------------------------------------------------------------
// The clock with music: the music's position is the time
// ---------------------------------------------------------------------------

namespace {

class ClockWithMusic : public Clock {
protected:
    void SetUp() override
    {
        Clock::SetUp();
        // The silent device, also on a machine with a sound card.
        setenv("SDL_AUDIODRIVER", "engine-test-no-such-driver", 1);
        MusicReset();
    }
    void TearDown() override
    {
        MusicReset();
        unsetenv("SDL_AUDIODRIVER");
        Clock::TearDown();
    }

    // A silent music, 3 s at 44.1 kHz unless told otherwise, loaded by
    // absolute path.
    void LoadMusic(int rate = 44100, int seconds = 3) { LoadFrames(rate, int64_t(seconds) * rate); }
    // A silent music of that many frames, in a file of its own.
    void LoadFrames(int rate, int64_t frames)
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        std::string path = dir.File("music" + std::to_string(rate) + "-" + std::to_string(frames) + ".wav");
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(file);
        std::vector<short> silence(size_t(frames) * 2);
        sf_writef_short(file, silence.data(), sf_count_t(frames));
        sf_close(file);
        ASSERT_TRUE(enMusicLoad(path.c_str()));
    }

    TempDir dir;
    BoxCapture boxes;
};

}  // namespace

TEST_F(ClockWithMusic, WithoutAStreamTheCounterRuns)
{
    ASSERT_TRUE(enMusicLoad(""));
    enTimeStart();
    AdvanceMs(700);
    EXPECT_EQ(enTimeGetTime(), 700);
    enTimeSetEnd(1234);
    EXPECT_EQ(enTimeGetEnd(), 1234);
}

TEST_F(ClockWithMusic, TimeSeekAndEndAreTheMusics)
{
    enTimeStart();
    AdvanceMs(400);
    LoadMusic();
    // The music is paused at 0, whatever the counter and its playing flag say.
    EXPECT_EQ(enTimeGetTime(), 0);
    enTimeSetEnd(10);
    EXPECT_EQ(enTimeGetEnd(), 3000);
    enTimeSetEnd(10);
    EXPECT_EQ(enTimeGetEnd(), 3000);

    enTimeSetTime(1200);
    EXPECT_EQ(enTimeGetTime(), 1200);
    EXPECT_NEAR(enMusicGetTime(), 1.2f, 1.0f / 44100.0f);
    // 1001 ms lies between two frames: the nearest one reads back as 1001.
    enTimeSetTime(1001);
    EXPECT_EQ(enTimeGetTime(), 1001);

    enTimeStop();
    enMusicPlay();
    AdvanceMs(500);
    EXPECT_NEAR(enTimeGetTime(), 1501, 1);
    // Past the end the music refuses the seek.
    enTimeSetTime(5000);
    EXPECT_NEAR(enTimeGetTime(), 1501, 1);
}

TEST_F(ClockWithMusic, AfterDeleteTheClockReadsZero)
{
    LoadMusic();
    enTimeSetTime(2000);
    enMusicDelete();
    EXPECT_EQ(enTimeGetTime(), 0);
    enTimeSetTime(1000);
    EXPECT_EQ(enTimeGetTime(), 0);
    EXPECT_EQ(enTimeGetEnd(), 3000);
}

// A row start set through the host's time source reads back as that row, and
// the row key steps exactly one row each time, whatever the music's rate and
// the tempo: a position between two samples is rounded to the nearer one and
// read back to the nearer millisecond.
TEST_F(ClockWithMusic, EveryRowStartReadsBackAsItsRow)
{
    ScopedEngine engine(64, 64);
    TimeControl control = {enTimeGetEnd, enTimeGetTime, [](int ms) { enTimeSetTime(unsigned(ms)); }, [] {}};
    engine->sync.timeControl = &control;
    constexpr int kSeconds = 12;
    for (int rate : {22050, 44100, 48000}) {
        MusicReset();
        LoadMusic(rate, kSeconds);
        ASSERT_EQ(enTimeGetEnd(), kSeconds * 1000);
        for (int bpm : {120, 125, 140}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(bpm) + " bpm");
            engine->sync.bpm = bpm;
            const int rowMs = 15000 / bpm, rows = kSeconds * 1000 / rowMs;
            std::vector<int> wrong;  // rows that did not read back
            for (int row = 0; row <= rows; row++) {
                enTimeSetTime(unsigned(row * rowMs));
                const int time = enTimeGetTime();
                const int read = engine->sync.OrderOf(time) * Sync::kRowsPerOrder + engine->sync.GetRow(time);
                if (time != row * rowMs || read != row) wrong.push_back(row);
            }
            EXPECT_EQ(wrong, std::vector<int>{});

            wrong.clear();
            enTimeSetTime(0);
            for (int row = 1; row <= rows; row++) {
                control.SetTime(enTimeNextRow(control.GetTime()));
                if (control.GetTime() != row * rowMs) wrong.push_back(row);
            }
            EXPECT_EQ(wrong, std::vector<int>{});
        }
    }
}

// The end is the music's length in whole milliseconds, rounded down from its
// frames, whatever the rate; played to its last frame the time reads the end,
// and the row key walks every row start up to it and never steps back.
TEST_F(ClockWithMusic, TheEndIsTheExactMillisecondsOfTheMusic)
{
    ScopedEngine engine(64, 64);
    TimeControl control = {enTimeGetEnd, enTimeGetTime, [](int ms) { enTimeSetTime(unsigned(ms)); }, [] {}};
    engine->sync.timeControl = &control;
    const struct {
        int rate;
        int64_t frames;
        int end;
    } cases[] = {
        {48000, 12048, 251},     // whole ms
        {44100, 354123, 8030},   // whole ms
        {48000, 385200, 8025},   // whole ms, a row start at 140 bpm
        {96000, 770400, 8025},   // whole ms
        {96000, 24096, 251},     // whole ms
        {22050, 264600, 12000},  // whole seconds
        {44100, 441, 10},        // whole ms
        {22050, 177061, 8029},   // 8029.98 ms
        {96000, 770399, 8024},   // 8024.99 ms
        {44100, 353902, 8024},   // 8024.99 ms
        {44100, 353903, 8025},   // 8025.01 ms
        {44100, 11069, 250},     // 250.998 ms
        {22050, 5535, 251},      // 251.02 ms
        {48000, 47, 0},          // under 1 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rate) + " Hz");
        MusicReset();
        LoadFrames(c.rate, c.frames);
        EXPECT_EQ(enTimeGetEnd(), c.end);
        // The length in seconds stays the float it was.
        EXPECT_FLOAT_EQ(enMusicEnd(), float(double(c.frames) / c.rate));

        // Played to the last frame: the time is the end, never past it.
        enTimeSetTime(0);
        enMusicPlay();
        AdvanceMs(20000);
        const int atEnd = enTimeGetTime();
        EXPECT_EQ(atEnd, c.end);
        enMusicStop();

        for (int bpm : {120, 125, 140, 150}) {
            SCOPED_TRACE(std::to_string(bpm) + " bpm");
            engine->sync.bpm = bpm;
            const int rowMs = 15000 / bpm;
            EXPECT_GE(enTimeNextRow(atEnd), atEnd);
            enTimeSetTime(0);
            std::vector<int> walked = {0};
            for (int step = 0; step <= c.end / rowMs + 1; step++) {
                control.SetTime(enTimeNextRow(control.GetTime()));
                walked.push_back(control.GetTime());
            }
            std::vector<int> expected;  // each row start, then the end held
            for (int t = 0; t <= c.end; t += rowMs) expected.push_back(t);
            while (expected.size() < walked.size()) expected.push_back(c.end);
            EXPECT_EQ(walked, expected);
        }
    }
}

// Every step lands within 0..the end, for an active project and an inactive
// one: the end is the host's (a TimeControl's GetEnd, whatever the music's),
// else the clock's (the music's length, or the end the host set), else the
// five minutes of a fresh timeline. At 120 bpm a row is 125 ms, an order
// 8000 ms.
TEST_F(ClockWithMusic, EveryStepLandsWithinTheEnd)
{
    ScopedEngine engine(64, 64);
    engine->sync.bpm = 120;
    static int hostEnd = 0;
    TimeControl control = {[] { return hostEnd; }, enTimeGetTime, [](int ms) { enTimeSetTime(unsigned(ms)); }, nullptr};
    TimeControl noEnd = {nullptr, enTimeGetTime, [](int ms) { enTimeSetTime(unsigned(ms)); }, nullptr};
    const struct {
        const char* name;
        bool music;    // a 4000 ms music loaded
        int clockEnd;  // enTimeSetEnd, when above 0
        TimeControl* table;
        int hostEnd;
        int end;  // the end the steps keep to
    } cases[] = {
        {"a 4000 ms music", true, 0, nullptr, 0, 4000},
        {"a 4000 ms music, the host's end of 6000 ms", true, 0, &control, 6000, 6000},
        {"a 4000 ms music, a TimeControl without an end", true, 0, &noEnd, 0, 4000},
        {"the host's end of 6000 ms", false, 0, &control, 6000, 6000},
        {"the host's end read before its music exists", false, 0, &control, -1000, 0},
        {"an end of 5000 ms set", false, 5000, nullptr, 0, 5000},
        {"no music and no end", false, 0, nullptr, 0, 300000},
    };
    for (const auto& c : cases)
        for (bool active : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (active ? ", active" : ", inactive"));
            MusicReset();
            TimeReset();
            if (c.music) LoadMusic(44100, 4);
            if (c.clockEnd > 0) enTimeSetEnd(c.clockEnd);
            engine->sync.timeControl = c.table;
            hostEnd = c.hostEnd;
            engine->active = active;
            const int end = c.end;
            const struct {
                const char* step;
                int (*run)(int);
                int from, to;
            } steps[] = {
                {"next row", enTimeNextRow, end - 125, end},
                {"next row", enTimeNextRow, end, end},
                {"next row", enTimeNextRow, end + 5000, end},
                {"next order", enTimeNextOrder, 0, std::min(8000, end)},
                {"next order", enTimeNextOrder, end, end},
                {"previous row", enTimePrevRow, end, std::max(end - 125, 0)},
                {"previous row", enTimePrevRow, end + 5000, end},
                {"previous order", enTimePrevOrder, 0, 0},
                {"previous order", enTimePrevOrder, end, std::max(end - 8000, 0)},
            };
            for (const auto& s : steps) EXPECT_EQ(s.run(s.from), s.to) << s.step << " from " << s.from;
            // The row key walks from 0 to the end and stays there.
            int t = 0, furthest = 0;
            for (int i = 0; i < end / 125 + 3; i++) {
                t = enTimeNextRow(t);
                furthest = std::max(furthest, t);
            }
            EXPECT_EQ(t, end);
            EXPECT_EQ(furthest, end);
        }
    engine->sync.timeControl = nullptr;
}

// With Shift the keys go to the nearest key of any track, held within the
// end as the rows are: a key set before the music was shortened lies past it.
TEST_F(ClockWithMusic, AKeyPastTheEndIsSteppedToTheEnd)
{
    ScopedEngine engine(64, 64);
    engine->sync.bpm = 120;
    Parameters set("keys");
    set.AddFloat("a", 0);
    for (int time : {1000, 6000}) {
        engine->sync.time = time;
        set.records.at("a")->ToggleKey();
    }
    LoadMusic(44100, 4);
    enWindowSetKey(GLFW_KEY_LEFT_SHIFT, true);
    EXPECT_EQ(enTimeNextRow(2000), 4000);
    EXPECT_EQ(enTimeNextOrder(2000), 4000);
    EXPECT_EQ(enTimePrevRow(2000), 1000);
    enWindowSetKey(GLFW_KEY_LEFT_SHIFT, false);
}
