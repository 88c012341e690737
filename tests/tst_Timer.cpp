#include "Application.h"
#include "Timer.h"

#include <QCoreApplication>
#include <QTest>

class TestTimer : public QObject {
    Q_OBJECT
private slots:
    void RunsOnlyWithIntervalEnabledAndHandler();
    void HandlerCanStopItself();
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
    const int Before = Count;
    QTest::qWait(30);
    QCOMPARE(Count, Before);
}

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_Timer.moc"
