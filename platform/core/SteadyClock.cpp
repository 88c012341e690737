/*
 * Reads the steady clock as whole microseconds since its epoch.
 */
#include "SteadyClock.h"

#include <chrono>

std::int64_t SteadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
