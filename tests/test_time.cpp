// The demo clock on a hand-driven counter, alone and with music.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <engine.h>
#include <sndfile.h>
#include <string>
#include <vector>

#include "music/music.h"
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

    // A silent 3 s music loaded by absolute path.
    void LoadMusic()
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        std::string path = dir.File("three.wav");
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(file);
        std::vector<short> silence(3 * 44100 * 2);
        sf_writef_short(file, silence.data(), 3 * 44100);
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
    // Milliseconds to float seconds to frames may lose one.
    enTimeSetTime(1001);
    EXPECT_NEAR(enTimeGetTime(), 1001, 1);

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
