#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

// A periodic timer on the user-interface thread. It runs only while its interval is not zero, it is enabled and it
// has a handler; setting the interval or the enabled state to a different value starts the period again. Periods
// are counted from when each event was due, not from when its handler ended. A handler that runs longer than the
// interval is followed by one more event straight away, never by a queue of them.
//
// It never fires before its time, and a millisecond or so after it at most while the event loop is free.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* Owner);

    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    void SetOnTimer(std::function<void()> Handler);

private:
    using Clock = std::chrono::steady_clock;
    bool Runs() const { return FEnabled && FInterval != 0 && FOnTimer; }
    void UpdateTimer();
    void Arm();
    void Fire();

    QTimer FWake;
    Clock::time_point FDue;
    std::uint32_t FInterval = 1000;
    bool FEnabled = true;
    std::function<void()> FOnTimer;
    unsigned FGeneration = 0;
};
