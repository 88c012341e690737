#pragma once

#include <cstdint>

// The one clock of the program: microseconds of std::chrono::steady_clock (CLOCK_MONOTONIC on Linux), the clock
// that X11 Present and Wayland's presentation time report vblanks in. Every presentation time, the tick counter
// and the trigger cycle read it here, so that a time from the display and a time read by the program can be
// subtracted.
std::int64_t SteadyMicroseconds();
