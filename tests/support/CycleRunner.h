#pragma once

#include "Unit2.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

// Starts a cycle of the test window (unless Start is false) and runs the event loop until it has ended; false if
// it has not ended within the time given.
inline bool RunCycle(TForm2& Form, bool Start = true, int TimeoutMs = 60000)
{
    if (Start)
        Form.Timer1Timer();
    // Wakes the loop now and then, so that the time is checked even when nothing else happens.
    QTimer Heartbeat;
    Heartbeat.start(50);
    QElapsedTimer Timer;
    Timer.start();
    while (Form.Cycling() && Timer.elapsed() < TimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !Form.Cycling();
}
