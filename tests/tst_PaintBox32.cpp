/*
 * Takes a paint box through a series of square sizes, checking after each that its buffer has the
 * expected sides and, if reallocated, starts out zeroed.
 */
#include "PaintBox32.h"

#include <QTest>

class TestPaintBox32 : public QObject {
    Q_OBJECT
private slots:
    void BufferFollowsTheSurfaceWithAMargin_data();
    void BufferFollowsTheSurfaceWithAMargin();
};

void TestPaintBox32::BufferFollowsTheSurfaceWithAMargin_data()
{
    QTest::addColumn<QList<int>>("Widths");
    QTest::addColumn<QList<int>>("BufferWidths");
    // Growing adds 40: 141 no longer fits in 140, so the buffer becomes 181. Shrinking leaves no
    // margin: at 100 the 181 becomes exactly 100, which 99 then keeps.
    QTest::newRow("grows with a margin, keeps it, shrinks when 41 over")
        << QList<int>{100, 120, 140, 141, 145, 100, 99} << QList<int>{140, 140, 140, 181, 181, 100, 100};
    QTest::newRow("to nothing and back") << QList<int>{50, 0, 30} << QList<int>{90, 0, 70};
}

void TestPaintBox32::BufferFollowsTheSurfaceWithAMargin()
{
    QFETCH(QList<int>, Widths);
    QFETCH(QList<int>, BufferWidths);
    QWidget Window;
    TPaintBox32 Box(&Window);
    for (int I = 0; I < Widths.size(); ++I) {
        // White differs from the zero checked below, so a picture that outlived a reallocation
        // would show.
        Box.Buffer().Clear(clWhite32);
        const int Before = Box.Buffer().Width();
        Box.SetBounds(0, 0, Widths[I], Widths[I]);
        QCOMPARE(Box.Buffer().Width(), BufferWidths[I]);
        QCOMPARE(Box.Buffer().Height(), BufferWidths[I]);
        // A buffer that changes size loses its picture.
        if (Box.Buffer().Width() != Before && !Box.Buffer().Empty())
            QCOMPARE(Box.Buffer().Pixel(0, 0), TColor32(0));
    }
}

QTEST_MAIN(TestPaintBox32)
#include "tst_PaintBox32.moc"
