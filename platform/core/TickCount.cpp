/*
 * Turns the steady clock's current time into a millisecond tick.
 */
#include "TickCount.h"

#include "SteadyClock.h"

std::uint32_t GetTickCount()
{
    return TickAt(SteadyMicroseconds());
}
