/*
 * Checks that TTimer fires repeatedly only while it has a nonzero interval, is enabled and has a
 * handler, that it never fires early, and that Application::Terminate stops it. The handlers run
 * from the event loop, which qWait and the QTRY macros keep going. Qt Test calls the slots in the
 * order of their declaration.
 */
#include "Application.h"
#include "Timer.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <vector>

class TestTimer : public QObject {
    Q_OBJECT
private slots:
    void RunsOnlyWithIntervalEnabledAndHandler();
    void HandlerCanStopItself();
    void NeverFiresEarly();
    // Last: it ends the program's timers for good.
    void StopsWhenTheProgramEnds();
};

void TestTimer::RunsOnlyWithIntervalEnabledAndHandler()
{
    TTimer Timer(nullptr);
    int Count = 0;
    Timer.SetInterval(0);
    Timer.SetOnTimer([&] { ++Count; });
    QTest::qWait(30);
    QCOMPARE(Count, 0); // no interval

    Timer.SetEnabled(false);
    Timer.SetInterval(1);
    QTest::qWait(30);
    QCOMPARE(Count, 0); // disabled

    Timer.SetOnTimer(nullptr);
    Timer.SetEnabled(true);
    QTest::qWait(30);
    QCOMPARE(Count, 0); // no handler

    // The interval and the enabled state are still set, so the handler alone starts the timer.
    Timer.SetOnTimer([&] { ++Count; });
    QTRY_VERIFY(Count >= 2);
}

void TestTimer::HandlerCanStopItself()
{
    TTimer Timer(nullptr);
    int Count = 0;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&] {
        ++Count;
        Timer.SetEnabled(false);
    });
    QTRY_COMPARE(Count, 1);
    // Time enough for many more 1 ms intervals if the timer were still running.
    QTest::qWait(30);
    QCOMPARE(Count, 1);
}

void TestTimer::StopsWhenTheProgramEnds()
{
    TTimer Timer(nullptr);
    int Count = 0;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&] { ++Count; });
    QTRY_VERIFY(Count >= 1);
    Application::Terminate();
    // No events are processed between Terminate and this line, so no tick can slip in.
    const int Before = Count;
    QTest::qWait(30);
    QCOMPARE(Count, Before);
}

// Each event comes no earlier than one interval after the one before was due, counted from the start; how much
// later depends on the machine and is not asserted.
void TestTimer::NeverFiresEarly()
{
    using Clock = std::chrono::steady_clock;
    TTimer Timer(nullptr);
    std::vector<Clock::time_point> Fired;
    Timer.SetEnabled(false);
    Timer.SetInterval(7);
    Timer.SetOnTimer([&] { Fired.push_back(Clock::now()); });
    // Read before the timer is enabled, so the bounds below cannot lie later than the timer's own.
    const Clock::time_point Start = Clock::now();
    Timer.SetEnabled(true);
    QTRY_VERIFY(Fired.size() >= 10);
    Timer.SetEnabled(false);
    // Event 0 is due at 7 ms and event 9 at 70 ms; a late event does not move the bounds of those
    // after it.
    for (std::size_t I = 0; I < Fired.size(); ++I)
        QVERIFY2(Fired[I] - Start >= std::chrono::milliseconds(7 * (I + 1)),
                 qPrintable(QStringLiteral("event %1 came %2 us early")
                                .arg(I)
                                .arg(std::chrono::duration_cast<std::chrono::microseconds>(
                                         Start + std::chrono::milliseconds(7 * (I + 1)) - Fired[I])
                                         .count())));
}

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_Timer.moc"
