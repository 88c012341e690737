#include "Timer.h"

#include "Application.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

TTimer::TTimer(QObject* Owner) : QObject(Owner)
{
    // A coarse timer may fire up to 5% late: 400 ms at an 8 s interval.
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TTimer::Fire);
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
    FTimer.stop();
    // Intervals past Qt's range (beyond 24.8 days) are cut to its largest.
    if (FEnabled && FInterval != 0 && FOnTimer)
        FTimer.start(int(std::min<std::uint32_t>(FInterval, INT_MAX)));
}

void TTimer::Fire()
{
    if (Application::Terminated())
        return;
    // A handler that overran the interval leaves this event overdue, and the event loop may deliver it before
    // a key press or close request that arrived meanwhile. Input comes first: it may stop this very timer.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (Application::Terminated() || !FEnabled || !FOnTimer)
        return;
    FOnTimer();
}
