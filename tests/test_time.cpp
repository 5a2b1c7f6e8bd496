// The demo clock on a hand-driven counter.

#include <gtest/gtest.h>

#include <engine.h>

#include "platform/counter.h"
#include "time/time.h"

namespace {

int64_t gNow = 0;
int64_t FakeCounter() { return gNow; }

// Counter ticks are nanoseconds.
void AdvanceMs(double ms) { gNow += int64_t(ms * 1e6); }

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
