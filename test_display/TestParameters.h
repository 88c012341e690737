#pragma once

#include <cstdint>

// The four settings of a test, written by the parameter window into the test window.
struct TTestParameters {
    std::int32_t TriggerInterval = 0; // ms between the starts of two trigger cycles
    std::int32_t FlashTime = 0;       // ms the flash stays up
    std::int32_t TotalTime = 0;       // ms the sweep takes to cross the window, and the span of the time scale
    std::int32_t GridTick = 0;        // ms between two ticks of the time scale
};
