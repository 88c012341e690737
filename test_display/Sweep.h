#pragma once

#include <cstdint>

// The x of the sweep line Elapsed milliseconds into a sweep that crosses Width pixels in TotalTime milliseconds,
// rounded to the nearest pixel with halves to the even one. TotalTime must not be 0. Positions too far off the
// window for 32 bits are held at the ends of that range, where they are just as far off the window.
std::int32_t SweepPosition(std::int32_t Elapsed, std::int32_t TotalTime, std::int32_t Width);
