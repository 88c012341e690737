#include "BitmapText.h"
#include "Strips.h"

#include <QtTest>

#include <cmath>

// The strip's picture drawn on its own, at the scale factors a window can have: the ticks in the bitmap's pixels,
// the coloured ones stopping short of each end by 10 pixels of a scale of 1, the labels at the factor's size.
class TestStrips : public QObject {
    Q_OBJECT

private slots:
    void Picture_data();
    void Picture();
    void NoScaleWithoutTotalTime();
};

void TestStrips::Picture_data()
{
    QTest::addColumn<double>("Scale");
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Height");
    QTest::addColumn<int>("Inset");
    // Always 11 ticks from edge to edge, labelled at 0, 50 and 100 ms.
    QTest::newRow("scale 1") << 1.0 << 60 << 36 << 10;
    QTest::newRow("scale 1.25") << 1.25 << 75 << 45 << 13; // 12.5 rounds away from zero
    QTest::newRow("scale 1.5") << 1.5 << 90 << 54 << 15;
    QTest::newRow("scale 2") << 2.0 << 120 << 72 << 20;
}

void TestStrips::Picture()
{
    QFETCH(double, Scale);
    QFETCH(int, Width);
    QFETCH(int, Height);
    QFETCH(int, Inset);
    const TTestParameters P{8000, 20, 100, 10};
    const TTickColors Colors = StripTickColors();
    TBitmap32 Got;
    QVERIFY(DrawStrip(Got, Width, Height, P, Colors, Scale));
    QCOMPARE(Got.Width(), Width);
    QCOMPARE(Got.Height(), Height);

    // Every tick, then each label box with its text, then the minor ticks that follow that label drawn over it.
    const double Spacing = Width / 10.0;
    auto Column = [&](int N) { return int(std::nearbyint(N * Spacing)); };
    TBitmap32 Expected;
    Expected.SetSize(Width, Height);
    Expected.Clear(clBlack32);
    Expected.HorzLine(0, Height / 2, Width - 1, clYellow32);
    auto MinorTick = [&](int N) { Expected.VertLine(Column(N), Inset, Height - Inset, Colors[std::size_t(N % 5)]); };
    for (int N = 0; N <= 10; ++N) {
        if (N % 5 == 0)
            Expected.VertLine(Column(N), 0, Height - 1, clWhite32);
        else
            MinorTick(N);
    }
    for (int N : {0, 5, 10}) {
        const QString Label = QString::number(10 * N);
        const TTextExtent E = TextExtent(Label, Scale);
        const int L = Column(N) - E.cx / 2, T = Height / 2 - E.cy / 2;
        Expected.FillRect(L, T, L + E.cx, T + E.cy, clBlack32);
        RenderText(Expected, L, T, Label, clWhite32, Scale);
        for (int M = N + 1; M <= 10; ++M)
            if (M % 5 != 0)
                MinorTick(M);
    }
    QVERIFY(Got == Expected);
    // The gaps at the ends of a minor tick are the inset's.
    QCOMPARE(Got.Pixel(Column(1), Inset - 1), clBlack32);
    QCOMPARE(Got.Pixel(Column(1), Inset), Colors[1]);
    QCOMPARE(Got.Pixel(Column(4), Height - Inset), Colors[4]);
    QCOMPARE(Got.Pixel(Column(4), Height - Inset + 1), clBlack32);
    // The labels grow with the factor: a digit's box is as many display pixels larger.
    QVERIFY(TextExtent(QStringLiteral("50"), Scale).cy >= int(TextExtent(QStringLiteral("50")).cy * Scale) - 1);
}

void TestStrips::NoScaleWithoutTotalTime()
{
    TBitmap32 Got;
    QVERIFY(!DrawStrip(Got, 50, 20, {8000, 20, 0, 20}, StripTickColors(), 1));
    TBitmap32 Expected;
    Expected.SetSize(50, 20);
    Expected.Clear(clBlack32);
    Expected.HorzLine(0, 10, 49, clYellow32);
    QVERIFY(Got == Expected);
}

QTEST_MAIN(TestStrips)
#include "tst_Strips.moc"
