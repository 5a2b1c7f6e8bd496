/*
 * Reads CLOCK_MONOTONIC as nanoseconds unless a test hook is installed, whose value is then
 * returned unchanged; PlatformCounterFrequency reports 1e9 ticks per second either way.
 */
#include "platform/counter.h"

#include <chrono>
#include <thread>
#include <time.h>

static CounterHook gCounterHook = nullptr;

void PlatformSetCounterHook(CounterHook hook)
{
    gCounterHook = hook;
}

int64_t PlatformCounter()
{
    if (gCounterHook) return gCounterHook();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double PlatformCounterFrequency()
{
    return 1e9;
}

void PlatformSleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
