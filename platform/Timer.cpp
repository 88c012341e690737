#include "Timer.h"

#include "Application.h"


#include <algorithm>
#include <climits>

TTimer::TTimer(QObject* Owner) : QObject(Owner)
{
    FWake.setSingleShot(true);
    FWake.setTimerType(Qt::PreciseTimer);
    connect(&FWake, &QTimer::timeout, this, &TTimer::Fire);
}

void TTimer::SetInterval(std::uint32_t Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(std::function<void()> Handler)
{
    FOnTimer = std::move(Handler);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    ++FGeneration;
    FWake.stop();
    if (!Runs())
        return;
    FDue = Clock::now() + std::chrono::milliseconds(FInterval);
    Arm();
}

void TTimer::Arm()
{
    // Rounded up, so that the timer never wakes before its time.
    const auto Wait = std::chrono::ceil<std::chrono::milliseconds>(FDue - Clock::now());
    // Intervals past Qt's range (beyond 24.8 days) are waited for in several steps.
    FWake.start(int(std::clamp<std::chrono::milliseconds::rep>(Wait.count(), 0, INT_MAX)));
}

void TTimer::Fire()
{
    if (Application::Terminated() || !Runs())
        return;
    // Long intervals are waited out in steps.
    if (Clock::now() < FDue) {
        Arm();
        return;
    }
    const unsigned Generation = FGeneration;
    const auto Start = Clock::now();
    const auto Interval = std::chrono::milliseconds(FInterval);
    FDue = FDue + Interval < Start ? Start + Interval : FDue + Interval;
    FOnTimer();
    if (Generation == FGeneration && Runs())
        Arm();
}
