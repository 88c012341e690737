/*
 * Steady clock milliseconds cut to 32 bits, wrapping about every 49.7 days.
 */
#include "TickCount.h"

#include <chrono>

std::uint32_t GetTickCount()
{
    using namespace std::chrono;
    const auto Ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return std::uint32_t(std::uint64_t(Ms));
}
