/*
 * Checks SweepPosition against a table of elapsed time, total time, width and expected column. The
 * rows follow Elapsed * Width / TotalTime, rounded to the nearest whole number with halves going
 * to the even one, and do not stop at the window's edge: 2001 * 1920 / 2000 = 1920.96 gives 1921.
 */
#include "Sweep.h"

#include <QTest>

#include <climits>

class TestSweep : public QObject {
    Q_OBJECT
private slots:
    void Position_data();
    void Position();
};

void TestSweep::Position_data()
{
    QTest::addColumn<int>("Elapsed");
    QTest::addColumn<int>("TotalTime");
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Expected");
    QTest::newRow("first frame after a 20 ms flash") << 21 << 2000 << 1920 << 20; // 20.16
    QTest::newRow("start") << 0 << 2000 << 1920 << 0;
    QTest::newRow("end") << 2000 << 2000 << 1920 << 1920;
    QTest::newRow("just past the end") << 2001 << 2000 << 1920 << 1921;
    QTest::newRow("half rounds down to even") << 1 << 2000 << 1000 << 0;   // 0.5
    QTest::newRow("half rounds up to even") << 3 << 2000 << 1000 << 2;     // 1.5
    QTest::newRow("half at 1000.5 to even") << 2001 << 2000 << 1000 << 1000;
    QTest::newRow("no rounding error in 1/3") << 1 << 3 << 3 << 1;
    // 5 * 1920 / -2000 = -4.8, which rounds to -5.
    QTest::newRow("negative total time") << 5 << -2000 << 1920 << -5;
    // The quotient is far outside int. The upper limit is INT_MAX - 1, the lower one INT_MIN
    // itself.
    QTest::newRow("huge elapsed, tiny total") << INT_MAX << 1 << 3840 << INT_MAX - 1;
    QTest::newRow("huge negative") << INT_MIN << 1 << 3840 << INT_MIN;
    QTest::newRow("empty window") << 1000 << 2000 << 0 << 0;
}

void TestSweep::Position()
{
    QFETCH(int, Elapsed);
    QFETCH(int, TotalTime);
    QFETCH(int, Width);
    QFETCH(int, Expected);
    QCOMPARE(SweepPosition(Elapsed, TotalTime, Width), Expected);
}

QTEST_APPLESS_MAIN(TestSweep)
#include "tst_Sweep.moc"
