// The monotonic counter behind every clock of the engine.
#pragma once

#include <cstdint>

// Ticks of the monotonic clock (nanoseconds unless a test installed its own).
int64_t PlatformCounter();
// Ticks per second.
double PlatformCounterFrequency();

// Tests drive time by hand: the hook replaces the counter (null restores it).
typedef int64_t (*CounterHook)();
void PlatformSetCounterHook(CounterHook hook);

void PlatformSleepMs(int ms);
