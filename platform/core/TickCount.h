#pragma once

#include <cstdint>

// The millisecond tick counter: 32 bits, counting the milliseconds of the steady clock (SteadyClock.h), wrapping
// at 2^32.
std::uint32_t GetTickCount();

// The tick counter's reading at a steady-clock time in microseconds: a vblank's time from the display, turned into
// the counter's milliseconds.
constexpr std::uint32_t TickAt(std::int64_t SteadyUs)
{
    return std::uint32_t(std::uint64_t(SteadyUs / 1000));
}

// Milliseconds from Start to Now, correct across a wrap of the counter.
constexpr std::int32_t ElapsedMs(std::uint32_t Now, std::uint32_t Start)
{
    return std::int32_t(Now - Start);
}

// Where a timed routine reads the counter, so that a test can script the readings.
class TTickSource {
public:
    virtual ~TTickSource() = default;
    virtual std::uint32_t GetTickCount() = 0;
};

class TSystemTickSource final : public TTickSource {
public:
    std::uint32_t GetTickCount() override { return ::GetTickCount(); }
};
