#include "Sweep.h"

#include <cmath>
#include <limits>

std::int32_t SweepPosition(std::int32_t Elapsed, std::int32_t TotalTime, std::int32_t Width)
{
    const long double X = std::nearbyintl(static_cast<long double>(Elapsed) / TotalTime * Width);
    // One below the largest, so that the line's second column at x + 1 is still a 32-bit position.
    constexpr long double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr long double Highest = std::numeric_limits<std::int32_t>::max() - 1;
    if (X < Lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (X > Highest)
        return std::numeric_limits<std::int32_t>::max() - 1;
    return std::int32_t(X);
}
