// Every trigger cycle and every redraw of the strips returns, after a bounded number of readings, for every
// combination of extreme settings and for degenerate window sizes.

#include "Unit2.h"

#include "CycleRunner.h"

#include <QTest>

#include <climits>

namespace {

// A counter that leaps a quarter of a billion milliseconds at every reading, so that no real time passes.
class TLeapingTicks : public TTickSource {
public:
    std::uint32_t Now = 1000;
    int Reads = 0;
    std::uint32_t GetTickCount() override
    {
        // A cycle that reads on this long would never end.
        if (++Reads > 1000)
            qFatal("a trigger cycle does not end");
        const std::uint32_t Value = Now;
        Now += 1u << 28;
        return Value;
    }
};

class TExposedForm : public TForm2 {
public:
    using TForm2::FormResize;
};

} // namespace

class TestExtremes : public QObject {
    Q_OBJECT
private slots:
    void EverySettingReturns_data();
    void EverySettingReturns();
};

void TestExtremes::EverySettingReturns_data()
{
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<bool>("Shown");
    QTest::newRow("0 x 0") << QSize(0, 0) << false;
    QTest::newRow("1 x 1") << QSize(1, 1) << true;
    QTest::newRow("20 x 20") << QSize(20, 20) << true;
    QTest::newRow("21 x 7") << QSize(21, 7) << true;
    QTest::newRow("3840 x 2160") << QSize(3840, 2160) << false;
}

void TestExtremes::EverySettingReturns()
{
    QFETCH(QSize, Size);
    QFETCH(bool, Shown);
    const std::int32_t Values[] = {INT_MIN, -1, 0, 1, 20, INT_MAX};
    TExposedForm F;
    TLeapingTicks Ticks;
    F.SetTickSource(&Ticks);
    if (Shown) {
        // Shown at its own size rather than maximised, so that its drawing runs at this size.
        F.setWindowState(Qt::WindowNoState);
        F.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
    }
    F.SetClientSize(Size.width(), Size.height());
    QCOMPARE(F.size(), Size);
    int Cycles = 0;
    for (std::int32_t Interval : Values)
        for (std::int32_t Flash : Values)
            for (std::int32_t Total : Values)
                for (std::int32_t Tick : Values) {
                    F.TestParameters = {Interval, Flash, Total, Tick};
                    F.FormResize();
                    QCOMPARE(F.Grid1->height(), Size.height() / 6);
                    Ticks.Reads = 0;
                    QVERIFY(RunCycle(F));
                    // Counted from the flash, a cycle ends once half the counter's range has passed at the latest:
                    // eight leaps for the flash and eight for the sweep.
                    QVERIFY2(Ticks.Reads <= 20, qPrintable(QStringLiteral("%1 readings for %2, %3, %4, %5")
                                                               .arg(Ticks.Reads)
                                                               .arg(Interval)
                                                               .arg(Flash)
                                                               .arg(Total)
                                                               .arg(Tick)));
                    ++Cycles;
                }
    QCOMPARE(Cycles, 6 * 6 * 6 * 6);
    // The timer takes every interval, a negative one read as unsigned.
    for (std::int32_t Interval : Values) {
        F.Timer1->SetInterval(std::uint32_t(Interval));
        F.Timer1->SetEnabled(Interval > 0);
        F.Timer1->SetEnabled(false);
    }
}

QTEST_MAIN(TestExtremes)
#include "tst_Extremes.moc"
