#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

// A periodic timer on the user-interface thread. It runs only while its interval is not zero, it is enabled and it
// has a handler; setting the interval or the enabled state to a different value starts the period again. A handler
// that runs longer than the interval is followed by one more event straight away, never by a queue of them.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* Owner);

    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    void SetOnTimer(std::function<void()> Handler);

private:
    void UpdateTimer();
    void Fire();

    QTimer FTimer;
    std::uint32_t FInterval = 1000;
    bool FEnabled = true;
    std::function<void()> FOnTimer;
};
