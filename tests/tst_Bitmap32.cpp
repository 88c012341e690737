/*
 * Checks the drawing of TBitmap32 on small black bitmaps, compared as rows of characters, and then
 * the record of changed areas that a TBitmapChanges keeps while it watches a bitmap. The tables
 * pin the edge rules: FillRect leaves out its right and bottom edges, while lines include both
 * ends. Two of the later tests attach the watcher after the first drawing, so that only what
 * follows is recorded. The last test draws at random and compares every pixel with a plain array
 * painted by the same rules.
 */
#include "Bitmap32.h"

#include <QTest>

#include <random>

// Lets QTest hold a TRect in a table column and fetch it by type.
Q_DECLARE_METATYPE(TRect)

namespace {

// The pixels of a 6 x 4 bitmap as a picture: '.' for black, '#' for white.
QStringList Picture(const TBitmap32& B)
{
    QStringList Rows;
    for (int Y = 0; Y < B.Height(); ++Y) {
        QString Row;
        // Any third colour shows as '?', which no expected picture contains, so a wrong colour
        // fails the comparison.
        for (int X = 0; X < B.Width(); ++X)
            Row += B.Pixel(X, Y) == clWhite32 ? u'#' : B.Pixel(X, Y) == clBlack32 ? u'.' : u'?';
        Rows << Row;
    }
    return Rows;
}

// SetSize alone leaves the pixels zero, so the black is painted explicitly.
TBitmap32 BlackBitmap(int W, int H)
{
    TBitmap32 B;
    B.SetSize(W, H);
    B.Clear(clBlack32);
    return B;
}

} // namespace

// QTest runs the slots in the order declared; a slot ending in _data fills the table for its
// namesake, which then runs once a row.
class TestBitmap32 : public QObject {
    Q_OBJECT
private slots:
    void SetSize();
    void FillRect_data();
    void FillRect();
    void VertLine_data();
    void VertLine();
    void HorzLine_data();
    void HorzLine();
    void ClipRectCutsDrawing();
    void RefillWithSameColourChangesNothing();
    void SweepFrameChangesOnlyOldAndNewLine();
    void BookkeepingNeverHidesAPixel();
};

void TestBitmap32::SetSize()
{
    TBitmap32 B;
    // A negative width counts as 0 while the height is kept, and a bitmap without width is empty.
    B.SetSize(-3, 5);
    QCOMPARE(B.Width(), 0);
    QCOMPARE(B.Height(), 5);
    QVERIFY(B.Empty());

    B.SetSize(4, 3);
    B.Clear(clWhite32);
    // A clip rectangle smaller than the bitmap shows whether SetSize touched it: the same size
    // keeps it, a new size opens it to the whole bitmap.
    B.SetClipRect({1, 1, 2, 2});
    B.SetSize(4, 3);
    QCOMPARE(B.Pixel(3, 2), clWhite32); // the same size changes nothing
    QCOMPARE(B.ClipRect(), (TRect{1, 1, 2, 2}));
    B.SetSize(4, 4);
    QCOMPARE(B.Pixel(3, 2), TColor32(0)); // a new size zeroes every pixel
    QCOMPARE(B.ClipRect(), (TRect{0, 0, 4, 4}));
}

void TestBitmap32::FillRect_data()
{
    QTest::addColumn<TRect>("Rect");
    QTest::addColumn<QStringList>("Expected");
    // Left 1 to right 3 fills columns 1 and 2; top 1 to bottom 2 fills row 1 only.
    QTest::newRow("right and bottom exclusive") << TRect{1, 1, 3, 2} << QStringList{"......", ".##...", "......", "......"};
    QTest::newRow("last column") << TRect{5, 0, 6, 4} << QStringList{".....#", ".....#", ".....#", ".....#"};
    QTest::newRow("from the width") << TRect{6, 0, 9, 4} << QStringList{"......", "......", "......", "......"};
    // Cut at the edges, -2 to 1 leaves column 0 and row 0: one pixel.
    QTest::newRow("negative corner") << TRect{-2, -2, 1, 1} << QStringList{"#.....", "......", "......", "......"};
    QTest::newRow("past every edge") << TRect{-5, -5, 50, 50} << QStringList{"######", "######", "######", "######"};
    QTest::newRow("empty") << TRect{2, 1, 2, 3} << QStringList{"......", "......", "......", "......"};
    // Reversed corners are not swapped and draw nothing, unlike the reversed ends of a line.
    QTest::newRow("reversed") << TRect{4, 3, 1, 1} << QStringList{"......", "......", "......", "......"};
}

void TestBitmap32::FillRect()
{
    QFETCH(TRect, Rect);
    QFETCH(QStringList, Expected);
    TBitmap32 B = BlackBitmap(6, 4);
    B.FillRect(Rect, clWhite32);
    QCOMPARE(Picture(B), Expected);
}

void TestBitmap32::VertLine_data()
{
    QTest::addColumn<int>("X");
    QTest::addColumn<int>("Y1");
    QTest::addColumn<int>("Y2");
    QTest::addColumn<QStringList>("Expected");
    // Rows 1 to 2 are two pixels, since both ends belong to the line.
    QTest::newRow("both ends drawn") << 1 << 1 << 2 << QStringList{"......", ".#....", ".#....", "......"};
    QTest::newRow("reversed ends") << 1 << 2 << 1 << QStringList{"......", ".#....", ".#....", "......"};
    // Row 4 is one past the last, so the line stops at row 3.
    QTest::newRow("end beyond the bottom") << 0 << 2 << 4 << QStringList{"......", "......", "#.....", "#....."};
    QTest::newRow("both ends outside") << 5 << -9 << 99 << QStringList{".....#", ".....#", ".....#", ".....#"};
    // A column outside draws nothing; it is not moved to the nearest edge.
    QTest::newRow("column at the width") << 6 << 0 << 3 << QStringList{"......", "......", "......", "......"};
    QTest::newRow("negative column") << -1 << 0 << 3 << QStringList{"......", "......", "......", "......"};
    QTest::newRow("wholly below") << 2 << 4 << 9 << QStringList{"......", "......", "......", "......"};
}

void TestBitmap32::VertLine()
{
    QFETCH(int, X);
    QFETCH(int, Y1);
    QFETCH(int, Y2);
    QFETCH(QStringList, Expected);
    TBitmap32 B = BlackBitmap(6, 4);
    B.VertLine(X, Y1, Y2, clWhite32);
    QCOMPARE(Picture(B), Expected);
}

void TestBitmap32::HorzLine_data()
{
    QTest::addColumn<int>("X1");
    QTest::addColumn<int>("Y");
    QTest::addColumn<int>("X2");
    QTest::addColumn<QStringList>("Expected");
    QTest::newRow("both ends drawn") << 1 << 0 << 3 << QStringList{".###..", "......", "......", "......"};
    QTest::newRow("reversed ends") << 3 << 0 << 1 << QStringList{".###..", "......", "......", "......"};
    // Column 6 is one past the last, so the line is cut to columns 0 to 5.
    QTest::newRow("to the width") << 0 << 3 << 6 << QStringList{"......", "......", "......", "######"};
    QTest::newRow("row at the height") << 0 << 4 << 5 << QStringList{"......", "......", "......", "......"};
    QTest::newRow("negative row") << 0 << -1 << 5 << QStringList{"......", "......", "......", "......"};
}

void TestBitmap32::HorzLine()
{
    QFETCH(int, X1);
    QFETCH(int, Y);
    QFETCH(int, X2);
    QFETCH(QStringList, Expected);
    TBitmap32 B = BlackBitmap(6, 4);
    B.HorzLine(X1, Y, X2, clWhite32);
    QCOMPARE(Picture(B), Expected);
}

void TestBitmap32::ClipRectCutsDrawing()
{
    TBitmap32 B = BlackBitmap(6, 4);
    // Leaves columns 1 to 3 of rows 1 and 2. The fill of row 0 and the line in column 0 miss it;
    // the line in column 2 is cut to rows 1 and 2, and the one in row 2 to columns 1 to 3.
    B.SetClipRect({1, 1, 4, 3});
    B.FillRect(0, 0, 6, 1, clWhite32);
    B.VertLine(0, 0, 3, clWhite32);
    B.VertLine(2, 0, 3, clWhite32);
    B.HorzLine(0, 2, 9, clWhite32);
    QCOMPARE(Picture(B), (QStringList{"......", "..#...", ".###..", "......"}));
}

void TestBitmap32::RefillWithSameColourChangesNothing()
{
    TBitmap32 B = BlackBitmap(64, 48);
    TBitmapChanges Changes;
    B.SetWatcher(&Changes);
    // Black over black is reported as no change, even though both calls cover pixels.
    B.Clear(clBlack32);
    B.FillRect(3, 3, 20, 20, clBlack32);
    QVERIFY(Changes.ChangedRects().empty());
    QVERIFY(Changes.FillsKnown());
    // Assigning another picture changes everything; the copy itself watches nothing.
    TBitmap32 Copy = B;
    Copy.FillRect(0, 0, 5, 5, clWhite32);
    QVERIFY(Changes.ChangedRects().empty());
    // Only 25 pixels differ, yet assignment reports the whole bitmap as one rectangle and the
    // fills are no longer known.
    B = Copy;
    QCOMPARE(Changes.ChangedRects(), std::vector<TRect>{B.BoundsRect()});
    QVERIFY(!Changes.FillsKnown());
}

// One step of a sweep: the two-pixel line moves from columns 100 and 101 to 140 and 141, with a
// full Clear in between that must not be recorded as a full change.
void TestBitmap32::SweepFrameChangesOnlyOldAndNewLine()
{
    TBitmap32 B = BlackBitmap(1960, 1120);
    B.VertLine(100, 0, 1080, clWhite32);
    B.VertLine(101, 0, 1080, clWhite32);
    TBitmapChanges Changes;
    B.SetWatcher(&Changes);

    B.Clear(clBlack32);
    B.VertLine(140, 0, 1080, clWhite32);
    B.VertLine(141, 0, 1080, clWhite32);

    TRect Covered;
    long long Area = 0;
    for (const TRect& R : Changes.ChangedRects()) {
        Covered = Union(Covered, R);
        Area += 1LL * R.Width() * R.Height();
    }
    // Both ends of the line are drawn, so rows 0 to 1080 make 1081; the right and bottom of a
    // TRect are exclusive.
    QCOMPARE(Covered, (TRect{100, 0, 142, 1081}));
    // Four columns of 1081 pixels. One rectangle around both lines would be 42 columns wide, so
    // this shows that the gap between them is left out.
    QCOMPARE(Area, 4LL * 1081);
    // Looks at each line's columns and their neighbours: the old line is gone and the new one is
    // no wider than two pixels.
    for (int X : {99, 100, 101, 102, 139, 140, 141, 142})
        QCOMPARE(B.Pixel(X, 500), (X == 140 || X == 141) ? clWhite32 : clBlack32);
}

// Drawing through the shortcut must give exactly the picture of plain drawing, and the changed areas must cover
// every pixel that differs from the last reset.
void TestBitmap32::BookkeepingNeverHidesAPixel()
{
    // The fixed seed gives the same drawing on every run, so a step number from a failure can be
    // found again.
    std::mt19937 Random(7);
    const TColor32 Colours[] = {clBlack32, clWhite32, clYellow32};
    TBitmap32 B;
    TBitmapChanges Changes;
    B.SetWatcher(&Changes);
    B.SetSize(23, 17);
    // SetSize zeroes the bitmap, so the plain picture starts at 0 as well.
    std::vector<TColor32> Plain(23 * 17, 0);
    std::vector<TColor32> AtReset = Plain;
    for (int Step = 0; Step < 4000; ++Step) {
        // Reaches past both edges: for 23 columns the values run from -4 to 26, for 17 rows from
        // -4 to 20.
        auto Coord = [&](int Max) { return int(Random() % unsigned(Max + 8)) - 4; };
        const TColor32 C = Colours[Random() % 3];
        const int Kind = int(Random() % 4);
        const int X1 = Coord(23), Y1 = Coord(17), X2 = Coord(23), Y2 = Coord(17);
        if (Kind == 0) {
            B.Clear(C);
            std::fill(Plain.begin(), Plain.end(), C);
        } else if (Kind == 1) {
            B.FillRect(X1, Y1, X2, Y2, C);
            // Exclusive ends, cut to the bitmap; reversed corners give an empty loop.
            for (int Y = std::max(Y1, 0); Y < std::min(Y2, 17); ++Y)
                for (int X = std::max(X1, 0); X < std::min(X2, 23); ++X)
                    Plain[Y * 23 + X] = C;
        } else if (Kind == 2) {
            // Here the ends are put in order and both are included, hence <= and the last row, 16.
            B.VertLine(X1, Y1, Y2, C);
            if (X1 >= 0 && X1 < 23)
                for (int Y = std::max(std::min(Y1, Y2), 0); Y <= std::min(std::max(Y1, Y2), 16); ++Y)
                    Plain[Y * 23 + X1] = C;
        } else {
            B.HorzLine(X1, Y1, X2, C);
            if (Y1 >= 0 && Y1 < 17)
                for (int X = std::max(std::min(X1, X2), 0); X <= std::min(std::max(X1, X2), 22); ++X)
                    Plain[Y1 * 23 + X] = C;
        }
        for (int Y = 0; Y < 17; ++Y)
            for (int X = 0; X < 23; ++X) {
                QCOMPARE(B.Pixel(X, Y), Plain[Y * 23 + X]);
                // The areas may be larger than needed, but a pixel that differs from the last
                // reset must lie in one of them. A pixel painted over and back again is not asked
                // for.
                if (Plain[Y * 23 + X] != AtReset[Y * 23 + X]) {
                    bool InChanged = false;
                    for (const TRect& R : Changes.ChangedRects())
                        InChanged |= R.Contains({X, Y, X + 1, Y + 1});
                    QVERIFY2(InChanged, qPrintable(QStringLiteral("step %1 pixel %2,%3").arg(Step).arg(X).arg(Y)));
                }
            }
        // After the first step, five steps pass between resets, so changes have to add up over
        // several drawings. The reference picture is taken together with the reset, or the two
        // would describe different moments.
        if (Step % 5 == 0) {
            Changes.Reset();
            AtReset = Plain;
        }
    }
}

QTEST_APPLESS_MAIN(TestBitmap32)
#include "tst_Bitmap32.moc"
