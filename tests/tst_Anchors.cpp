#include "Anchors.h"

#include <QTest>

class TestAnchors : public QObject {
    Q_OBJECT
private slots:
    void MulDivRounding_data();
    void MulDivRounding();
    void StripsFollowTheWindowHeight();
};

void TestAnchors::MulDivRounding_data()
{
    QTest::addColumn<int>("A");
    QTest::addColumn<int>("B");
    QTest::addColumn<int>("C");
    QTest::addColumn<int>("Expected");
    QTest::newRow("exact") << 42 << 205 << 205 << 42;
    QTest::newRow("rounds down") << 41 << 1049 << 205 << 210;
    QTest::newRow("half away from zero") << 5 << 1 << 2 << 3;
    QTest::newRow("negative half away from zero") << -5 << 1 << 2 << -3;
    QTest::newRow("negative divisor") << 5 << 1 << -2 << -3;
    QTest::newRow("64-bit product") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("result beyond 32 bits") << 2000000000 << 3 << 1 << -1;
    QTest::newRow("division by zero") << 7 << 7 << 0 << -1;
}

void TestAnchors::MulDivRounding()
{
    QFETCH(int, A);
    QFETCH(int, B);
    QFETCH(int, C);
    QFETCH(int, Expected);
    QCOMPARE(MulDiv(A, B, C), Expected);
}

// A window laid out at 205 pixels high is widened (height unchanged), sized to a 1080-pixel screen (client 1049)
// and maximised (client 1017); after each change the strips are set to a sixth of the client height.
void TestAnchors::StripsFollowTheWindowHeight()
{
    struct TStrip {
        int Top;
        int Height;
        TVerticalCentreAnchor Anchor;
    };
    TStrip Strips[3] = {{24, 36, {}}, {84, 36, {}}, {144, 36, {}}};
    for (TStrip& S : Strips)
        S.Anchor.Retake(S.Top, S.Height, 205);
    QCOMPARE(Strips[0].Anchor.Centre, 42);

    for (int ClientHeight : {205, 205, 1049, 1017}) {
        for (TStrip& S : Strips) {
            S.Top = S.Anchor.TopFor(ClientHeight, S.Top, S.Height);
            S.Height = ClientHeight / 6;
            S.Anchor.Retake(S.Top, S.Height, ClientHeight);
        }
    }
    QCOMPARE(Strips[0].Top, 184);
    QCOMPARE(Strips[1].Top, 482);
    QCOMPARE(Strips[2].Top, 780);
    QCOMPARE(Strips[0].Height, 169);

    // A window with no height keeps the strips where they are, and they find their places again afterwards.
    TVerticalCentreAnchor A{268, 1017};
    const int Top = A.TopFor(0, 184, 169);
    A.Retake(Top, 0, 0);
    QCOMPARE(A.TopFor(1017, Top, 169), 184);
}

QTEST_APPLESS_MAIN(TestAnchors)
#include "tst_Anchors.moc"
