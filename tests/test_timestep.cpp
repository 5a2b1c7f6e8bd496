// Stepping the demo time by rows and orders of the tempo, or to the next key.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <engine.h>

#include "engine/engine.h"
#include "test_support.h"

namespace {

using Step = int (*)(int);

TEST(TimeStepTest, RowsAndOrdersOfTheTempoWithinTheDemo)
{
    ScopedEngine engine;
    Sync& sync = engine->sync;
    sync.length = 20000;
    const struct {
        int bpm;
        Step step;
        int time;
        int want;
    } cases[] = {
        // bpm 125: rows of 120 ms, orders of 7680 ms; the time snaps to its row first.
        {125, enTimeNextRow, 1000, 1080},
        {125, enTimePrevRow, 1000, 840},
        {125, enTimeNextOrder, 1000, 8640},
        {125, enTimePrevOrder, 1000, 0},
        {125, enTimePrevRow, 0, 0},
        {125, enTimeNextOrder, 19000, 20000},
        {125, enTimeNextRow, 20000, 20000},
        {15000, enTimeNextRow, 5, 6},
        {1, enTimeNextRow, 0, 15000},
        // No tempo: the time as it came.
        {0, enTimeNextRow, 1000, 1000},
        {-1, enTimePrevOrder, 1000, 1000},
        {15001, enTimeNextOrder, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bpm " << c.bpm << " time " << c.time);
        sync.bpm = c.bpm;
        EXPECT_EQ(c.step(c.time), c.want);
    }

    // A host's end time wins over the length.
    static TimeControl control = {[] { return 5000; }, [] { return 0; }, [](int) {}, [] {}};
    sync.timeControl = &control;
    sync.bpm = 125;
    EXPECT_EQ(enTimeNextOrder(4000), 5000);
    sync.timeControl = nullptr;
}

TEST(TimeStepTest, ShiftGoesToTheNearestKeyOfAnyTrack)
{
    ScopedEngine engine;
    engine->sync.bpm = 125;
    Parameters set("keys");
    float* a = set.AddFloat("a", 0);
    float* b = set.AddFloat("b", 0);
    ASSERT_TRUE(a && b);
    for (const auto& [name, time] : {std::pair{"a", 500}, std::pair{"b", 3000}, std::pair{"a", 9000}}) {
        engine->sync.time = time;
        set.records.at(name)->ToggleKey();
    }
    enWindowSetKey(GLFW_KEY_LEFT_SHIFT, true);
    EXPECT_EQ(enTimeNextRow(1000), 3000);
    EXPECT_EQ(enTimeNextOrder(3000), 9000);
    EXPECT_EQ(enTimePrevRow(3000), 500);
    EXPECT_EQ(enTimeNextRow(9000), 9000) << "no key after: the time unchanged";
    EXPECT_EQ(enTimePrevOrder(500), 500);
    enWindowSetKey(GLFW_KEY_LEFT_SHIFT, false);
    EXPECT_EQ(enTimeNextRow(1000), 1080);
}

TEST(TimeStepTest, WithoutAnEngineTheTimeStays)
{
    DeleteEngine();
    for (Step step : {enTimeNextRow, enTimePrevRow, enTimeNextOrder, enTimePrevOrder}) EXPECT_EQ(step(1234), 1234);
}

}  // namespace
