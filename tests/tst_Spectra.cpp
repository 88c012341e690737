#include "Spectra.h"

#include <QTest>

#include <cmath>

class TestSpectra : public QObject {
    Q_OBJECT
private slots:
    void Colours_data();
    void Colours();
    void ZeroComponentSkipsThePower();
};

void TestSpectra::Colours_data()
{
    QTest::addColumn<double>("Wavelength");
    QTest::addColumn<int>("Red");
    QTest::addColumn<int>("Green");
    QTest::addColumn<int>("Blue");
    // The four minor-tick colours.
    QTest::newRow("500 nm") << 500.0 << 0 << 255 << 146;
    QTest::newRow("550 nm") << 550.0 << 163 << 255 << 0;
    QTest::newRow("600 nm") << 600.0 << 255 << 190 << 0;
    QTest::newRow("650 nm") << 650.0 << 255 << 0 << 0;
    // The edges of the bands and of the dimming.
    QTest::newRow("380 nm") << 380.0 << 97 << 0 << 97;
    QTest::newRow("419 nm") << 419.0 << 109 << 0 << 251;
    QTest::newRow("420 nm") << 420.0 << 106 << 0 << 255;
    QTest::newRow("700 nm") << 700.0 << 255 << 0 << 0;
    QTest::newRow("701 nm") << 701.0 << 253 << 0 << 0;
    QTest::newRow("780 nm") << 780.0 << 97 << 0 << 0;
    QTest::newRow("379 nm") << 379.0 << 0 << 0 << 0;
    QTest::newRow("781 nm") << 781.0 << 0 << 0 << 0;
    // The band is taken from the whole nanometres, the formula from the exact value: 439.9 stays in the violet
    // band with red = 0.1/60, where the blue-green band would give red 0 and some green.
    QTest::newRow("439.9 nm") << 439.9 << 2 << 0 << 255;
    QTest::newRow("not a number") << double(NAN) << 0 << 0 << 0;
}

void TestSpectra::Colours()
{
    QFETCH(double, Wavelength);
    QFETCH(int, Red);
    QFETCH(int, Green);
    QFETCH(int, Blue);
    std::uint8_t R = 1, G = 1, B = 1;
    WavelengthToRGB(Wavelength, R, G, B);
    QCOMPARE(int(R), Red);
    QCOMPARE(int(G), Green);
    QCOMPARE(int(B), Blue);
}

void TestSpectra::ZeroComponentSkipsThePower()
{
    // A power would turn a factor of NaN into NaN; an exact 0 must not get that far.
    QCOMPARE(int(AdjustComponent(0.0, NAN)), 0);
    QCOMPARE(int(AdjustComponent(1.0, 1.0)), 255);
    QCOMPARE(int(AdjustComponent(0.5, 1.0)), 146); // 255 * 0.5^0.8 = 146.47
}

QTEST_APPLESS_MAIN(TestSpectra)
#include "tst_Spectra.moc"
