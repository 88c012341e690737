#include "Timer.h"

#include "Application.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace {
// How long before its time the timer wakes; enough for a late wake-up of the event loop.
constexpr std::chrono::milliseconds Lead{2};
} // namespace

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
    const auto Wait = std::chrono::duration_cast<std::chrono::milliseconds>(FDue - Clock::now() - Lead);
    // Intervals past Qt's range (beyond 24.8 days) are waited for in several steps.
    FWake.start(int(std::clamp<std::chrono::milliseconds::rep>(Wait.count(), 0, INT_MAX)));
}

void TTimer::Fire()
{
    if (Application::Terminated() || !Runs())
        return;
    if (FDue - Clock::now() > 2 * Lead) {
        Arm();
        return;
    }
    // A handler that overran the interval leaves this event due at once, and the event loop may deliver it before
    // a key press or close request that arrived meanwhile. Input comes first: it may stop this very timer.
    const unsigned Generation = FGeneration;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (Application::Terminated() || Generation != FGeneration || !Runs())
        return;
    while (Clock::now() < FDue) {
    }
    const auto Start = Clock::now();
    const auto Interval = std::chrono::milliseconds(FInterval);
    FDue = FDue + Interval < Start ? Start + Interval : FDue + Interval;
    FOnTimer();
    if (Generation == FGeneration && Runs())
        Arm();
}
