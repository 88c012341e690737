#pragma once

#include "TickCount.h"

#include <algorithm>
#include <functional>
#include <vector>

// Hands out the readings of a script, one a call (the last one again once the script is used up), and lets the
// test look at the screen at each reading.
class TScriptedTicks : public TTickSource {
public:
    std::vector<std::uint32_t> Readings;
    std::function<void(int Read)> OnRead;
    int Reads = 0;

    std::uint32_t GetTickCount() override
    {
        if (OnRead)
            OnRead(Reads);
        const std::uint32_t Value =
            Readings.empty() ? 0 : Readings[std::min<std::size_t>(std::size_t(Reads), Readings.size() - 1)];
        ++Reads;
        return Value;
    }
};
