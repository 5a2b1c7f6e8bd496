// The demo clock: a pausable monotonic clock and the frame counter.
#pragma once

// Back to the state at load (stopped at 0, no end, no frames); for tests.
void TimeReset();
