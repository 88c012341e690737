#include "Ellipse.h"

#include <QTest>

class TestEllipse : public QObject {
    Q_OBJECT
private slots:
    void SmallDiscs_data();
    void SmallDiscs();
    void LargeDiscIsSymmetricAndTouchesEveryEdge();
};

void TestEllipse::SmallDiscs_data()
{
    QTest::addColumn<QRect>("Box");
    QTest::addColumn<QStringList>("Picture"); // # rim, o fill, . outside
    QTest::newRow("1 x 1") << QRect(0, 0, 1, 1) << QStringList{"#"};
    QTest::newRow("4 x 4") << QRect(0, 0, 4, 4) << QStringList{".##.", "#oo#", "#oo#", ".##."};
    QTest::newRow("5 x 3") << QRect(0, 0, 5, 3) << QStringList{".###.", "#ooo#", ".###."};
    QTest::newRow("6 x 6 at 10, 20") << QRect(10, 20, 6, 6)
                                     << QStringList{".####.", "#oooo#", "#oooo#", "#oooo#", "#oooo#", ".####."};
    QTest::newRow("empty") << QRect(0, 0, 0, 5) << QStringList{};
}

// Each picture states the rule by hand: a pixel is in the disc when its centre is, and rim when a neighbour
// above, below, left or right is not.
void TestEllipse::SmallDiscs()
{
    QFETCH(QRect, Box);
    QFETCH(QStringList, Picture);
    std::vector<TEllipseRow> Rows;
    EllipseRows({Box.left(), Box.top(), Box.left() + Box.width(), Box.top() + Box.height()}, Rows);
    QStringList Got;
    for (const TEllipseRow& R : Rows) {
        QString Line(Box.width(), '.');
        for (int X = R.Left; X < R.Right; ++X)
            Line[X - Box.left()] = X >= R.FillLeft && X < R.FillRight ? 'o' : '#';
        Got << Line;
        QCOMPARE(R.Y, Box.top() + int(Got.size()) - 1);
    }
    QCOMPARE(Got, Picture);
}

void TestEllipse::LargeDiscIsSymmetricAndTouchesEveryEdge()
{
    const TRect Box{0, 0, 1920, 1080};
    std::vector<TEllipseRow> Rows;
    EllipseRows(Box, Rows);
    QCOMPARE(int(Rows.size()), 1080);
    for (const TEllipseRow& R : Rows) {
        const TEllipseRow& Mirror = Rows[std::size_t(1079 - R.Y)];
        QCOMPARE(R.Left, Mirror.Left);
        QCOMPARE(R.Left, 1920 - R.Right);
        QVERIFY(R.FillLeft > R.Left || R.FillLeft == R.FillRight);
    }
    // The rim reaches the middle of the top and bottom edges and both side edges.
    QVERIFY(Rows.front().Left < 960 && Rows.front().Right > 960 && Rows.front().FillLeft == Rows.front().FillRight);
    QCOMPARE(Rows[540].Left, 0);
    QCOMPARE(Rows[540].Right, 1920);
    QCOMPARE(Rows[540].FillLeft, 1);
}

QTEST_APPLESS_MAIN(TestEllipse)
#include "tst_Ellipse.moc"
