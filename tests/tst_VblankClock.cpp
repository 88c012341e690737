#include "VblankClock.h"

#include <QTest>

#include <cmath>
#include <functional>

namespace {

// A display whose vblank n is lit at Start + n * Period, reported Lateness(n) later.
struct TDisplay {
    double Period;
    double Start = 5e9;
    std::int64_t TimeOf(std::uint64_t Msc) const { return std::llround(Start + double(Msc) * Period); }
};

std::uint32_t Seed = 1;
double Random() // 0 to 1
{
    Seed = Seed * 1664525u + 1013904223u;
    return double(Seed >> 8) / double(1u << 24);
}

} // namespace

class TestVblankClock : public QObject {
    Q_OBJECT
private slots:
    void FollowsTheDisplayUnderLateReports_data();
    void FollowsTheDisplayUnderLateReports();
    void AssumesTheNominalPeriodUntilMeasured();
    void StartsAgainWhenTheDisplayChanges_data();
    void StartsAgainWhenTheDisplayChanges();
};

void TestVblankClock::FollowsTheDisplayUnderLateReports_data()
{
    QTest::addColumn<double>("Hz");
    QTest::addColumn<int>("Lateness"); // 0: none, 1: up to 3 ms, 2: mostly 0.2 ms with 12 ms spikes
    QTest::addColumn<int>("Gap");      // vblanks between two reports while the window waits for a cycle
    QTest::newRow("60 Hz, on time") << 60.0 << 0 << 12;
    QTest::newRow("60 Hz, up to 3 ms late") << 60.0 << 1 << 12;
    QTest::newRow("60 Hz, late spikes, cycles back to back") << 60.0 << 2 << 1;
    QTest::newRow("144 Hz, up to 3 ms late") << 144.0 << 1 << 29;
    QTest::newRow("240 Hz, late spikes") << 240.0 << 2 << 48;
    QTest::newRow("59.94 Hz, up to 3 ms late") << 60000.0 / 1001 << 1 << 12;
}

void TestVblankClock::FollowsTheDisplayUnderLateReports()
{
    QFETCH(double, Hz);
    QFETCH(int, Lateness);
    QFETCH(int, Gap);
    const TDisplay D{1e6 / Hz};
    TVblankClock Clock(1e6 / 60);
    Seed = 7;
    auto Late = [&] {
        if (Lateness == 1)
            return 3000 * Random();
        if (Lateness == 2)
            return Random() < 0.1 ? 12000.0 : 200 * Random();
        return 0.0;
    };
    std::uint64_t Msc = 123456;
    int Reports = 0;
    auto Report = [&] {
        Clock.Add(Msc, D.TimeOf(Msc) + std::llround(Late()));
        ++Reports;
    };
    // As the test window learns it: eight vblanks in a row, then one now and then while it waits for a cycle.
    for (int I = 0; I < 8; ++I, ++Msc)
        Report();
    double WorstPrediction = 0, WorstSpan = 0;
    for (int Run = 0; Run < 10; ++Run) {
        for (int I = 0; I < 10; ++I, Msc += std::uint64_t(Gap))
            Report();
        // A cycle: its first vblank stands for the flash, the time since then for a reading.
        const std::uint64_t Flash = Msc;
        for (int I = 0; I < 40; ++I, ++Msc) {
            Report();
            const double Next = double(Clock.TimeOf(Msc + 1) - D.TimeOf(Msc + 1));
            const double Span = double(Clock.TimeOf(Msc + 1) - Clock.TimeOf(Flash)) -
                                double(D.TimeOf(Msc + 1) - D.TimeOf(Flash));
            WorstPrediction = std::max(WorstPrediction, std::fabs(Next));
            WorstSpan = std::max(WorstSpan, std::fabs(Span));
        }
    }
    qInfo("worst prediction %.0f us, worst time since a flash %.0f us", WorstPrediction, WorstSpan);
    // The next vblank is predicted within the reports' own scatter (3 ms at most here), and the time since a
    // flash, which is what the screen shows, to a fraction of a millisecond.
    QVERIFY2(WorstPrediction <= 3000, qPrintable(QStringLiteral("off by %1 us").arg(WorstPrediction)));
    QVERIFY2(WorstSpan <= 300, qPrintable(QStringLiteral("off by %1 us").arg(WorstSpan)));
    QVERIFY(std::fabs(Clock.Period() - D.Period) < 2);
    // Every report stays on the clock: none was taken for a change of display.
    QCOMPARE(Clock.Reports(), std::uint64_t(Reports));
}

void TestVblankClock::AssumesTheNominalPeriodUntilMeasured()
{
    TVblankClock Clock(10000);
    QVERIFY(Clock.Empty());
    QCOMPARE(Clock.Period(), 10000.0);
    Clock.Add(50, 1'000'000);
    QVERIFY(!Clock.Measured());
    QCOMPARE(Clock.TimeOf(51), 1'010'000);
    QCOMPARE(Clock.TimeOf(49), 990'000);
    Clock.Add(52, 1'016'000);
    QVERIFY(Clock.Measured());
    QCOMPARE(Clock.Period(), 8000.0);
    QCOMPARE(Clock.TimeOf(53), 1'024'000);
    // The same vblank reported again, later: the earlier report stands.
    Clock.Add(52, 1'016'900);
    QCOMPARE(Clock.TimeOf(53), 1'024'000);
}

void TestVblankClock::StartsAgainWhenTheDisplayChanges_data()
{
    QTest::addColumn<double>("FromHz");
    QTest::addColumn<double>("ToHz");
    QTest::addColumn<int>("MscStep"); // how the counter goes on after the change
    QTest::newRow("60 to 144 Hz") << 60.0 << 144.0 << 1;
    QTest::newRow("144 to 60 Hz") << 144.0 << 60.0 << 1;
    QTest::newRow("counter goes back") << 60.0 << 60.0 << -5000;
}

void TestVblankClock::StartsAgainWhenTheDisplayChanges()
{
    QFETCH(double, FromHz);
    QFETCH(double, ToHz);
    QFETCH(int, MscStep);
    TVblankClock Clock;
    std::uint64_t Msc = 10000;
    std::int64_t T = 2'000'000'000;
    for (int I = 0; I < 100; ++I, ++Msc)
        Clock.Add(Msc, T + std::llround(I * 1e6 / FromHz));
    T += std::llround(100 * 1e6 / FromHz);
    Msc = std::uint64_t(std::int64_t(Msc) + MscStep - 1);
    for (int I = 0; I < 40; ++I, ++Msc)
        Clock.Add(Msc, T + std::llround(I * 1e6 / ToHz));
    const std::int64_t Next = T + std::llround(40 * 1e6 / ToHz);
    QVERIFY2(std::llabs(Clock.TimeOf(Msc) - Next) < 100,
             qPrintable(QStringLiteral("off by %1 us").arg(Clock.TimeOf(Msc) - Next)));
    QVERIFY(std::fabs(Clock.Period() - 1e6 / ToHz) < 1);
}

QTEST_APPLESS_MAIN(TestVblankClock)
#include "tst_VblankClock.moc"
