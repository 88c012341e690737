#include "Unit2.h"

#include "CycleRunner.h"
#include "FakeDisplay.h"
#include "ScriptedTicks.h"

#include "BitmapText.h"
#include "Sweep.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

QImage ScreenOf(QWidget& W)
{
    return W.screen()->grabWindow(W.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A row of the window where the drawing surface shows between two strips.
int GapRow(const TForm2& F)
{
    return (F.Grid1->geometry().bottom() + F.Grid2->y()) / 2;
}

// The columns of a row that are white.
QList<int> WhiteColumns(const QImage& Image, int Y)
{
    QList<int> Columns;
    for (int X = 0; X < Image.width(); ++X)
        if (Image.pixel(X, Y) == 0xFFFFFFFF)
            Columns << X;
    return Columns;
}

bool StripsUntouched(const TForm2& F, const QImage& Screen)
{
    for (const TImage32* Grid : {F.Grid1, F.Grid2, F.Grid3}) {
        const TBitmap32& B = Grid->Bitmap();
        for (int Y = 0; Y < B.Height(); ++Y)
            for (int X = 0; X < B.Width(); ++X)
                if ((Screen.pixel(X, Grid->y() + Y) & 0xFFFFFF) != (B.Pixel(X, Y) & 0xFFFFFF))
                    return false;
    }
    return true;
}

struct TShownForm {
    TForm2 Form;
    TScriptedTicks Ticks;

    explicit TShownForm(TTestParameters P)
    {
        Form.TestParameters = P;
        Form.SetTickSource(&Ticks);
        Form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
    }
};

} // namespace

class TestUnit2 : public QObject {
    Q_OBJECT
private slots:
    void CreatedHiddenAtScreenSize();
    void ShowingBlacksTheWindowAndStartsTheTimer();
    void StripsTakeASixthOfTheHeight();
    void StripsStayPutOnceShown();
    void CycleFrames();
    void FlashLastsPastItsTime();
    void CycleAcrossCounterWrap();
    void CycleEnds_data();
    void CycleEnds();
    void EscapeDuringSweepTakesEffectAtTheNextFrame();
    void OverrunIsFollowedByOneCycleAtOnce();
    void FlushOnlyChangedAreasShowsTheSamePicture();
    void ClockedCycle_data();
    void ClockedCycle();
    void MissedVblankIsLoggedAndCaughtUp();
    void FramesDrawnAheadForALateDisplay();
    void EscapeDuringClockedSweep();
    void OffTheScreenTheClockSetsThePace();
    void TickColours();
    void LastLabel_data();
    void LastLabel();
    void StripPicture();
    void HalfPixelTicksRoundToEven();
    void DegenerateScales_data();
    void DegenerateScales();
    void NoScaleWithoutTotalTime();
};

void TestUnit2::CreatedHiddenAtScreenSize()
{
    TForm2 F;
    QVERIFY(!F.isVisible());
    QCOMPARE(F.windowTitle(), QStringLiteral("Detection Test"));
    QCOMPARE(F.size(), QGuiApplication::primaryScreen()->size());
    QVERIFY(F.windowState() & Qt::WindowMaximized);
    QVERIFY(!F.Timer1->Enabled());
    QCOMPARE(F.TestParameters.TriggerInterval, 0);
    QCOMPARE(F.pbBox->RepaintMode(), TRepaintMode::rmOptimizer);
    // Created with no settings: the strips are sized but have no picture yet.
    QCOMPARE(F.Grid1->height(), F.ClientHeight() / 6);
    QVERIFY(F.Grid1->Bitmap().Empty());
}

void TestUnit2::ShowingBlacksTheWindowAndStartsTheTimer()
{
    TShownForm S({8000, 20, 2000, 20});
    TForm2& F = S.Form;
    QCOMPARE(F.Timer1->Interval(), 8000u);
    QVERIFY(F.Timer1->Enabled());
    QCOMPARE(F.palette().color(QPalette::Window), QColor(Qt::black));
    const QImage Screen = ScreenOf(F);
    QCOMPARE(WhiteColumns(Screen, GapRow(F)), QList<int>{});
    QCOMPARE(Screen.pixel(F.width() / 2, F.height() - 1), 0xFF000000);
    QVERIFY(StripsUntouched(F, Screen));

    QTest::keyClick(&F, Qt::Key_Escape);
    QVERIFY(!F.isVisible());
    QVERIFY(!F.Timer1->Enabled());
}

void TestUnit2::StripsTakeASixthOfTheHeight()
{
    TForm2 F;
    F.SetClientSize(500, 605);
    for (const TImage32* Grid : {F.Grid1, F.Grid2, F.Grid3}) {
        QCOMPARE(Grid->height(), 100);
        QCOMPARE(Grid->width(), 500);
        QCOMPARE(Grid->x(), 0);
    }
    QVERIFY(F.Grid1->geometry().bottom() < F.Grid2->y());
    QVERIFY(F.Grid2->geometry().bottom() < F.Grid3->y());
    QCOMPARE(F.pbBox->geometry(), QRect(0, 0, 500, 605));
}

// Before the window is first on the screen each change of height carries the strips from where they were; once it
// has been shown, a height gives the same strips whatever sizes came before it, through any number of round trips.
void TestUnit2::StripsStayPutOnceShown()
{
    TShownForm S({8000, 20, 2000, 20});
    TForm2& F = S.Form;
    auto Strips = [&] {
        QList<QRect> R;
        for (const TImage32* Grid : {F.Grid1, F.Grid2, F.Grid3})
            R << Grid->geometry();
        return R;
    };
    const QSize Shown = F.size();
    const QList<QRect> First = Strips();
    QList<QRect> AtHalf;
    for (int Trip = 0; Trip < 8; ++Trip) {
        for (int H : {Shown.height() - 31, Shown.height() / 2, 307})
            F.SetClientSize(Shown.width() - 100, H);
        F.SetClientSize(Shown.width() - 100, Shown.height() / 2 + 1);
        F.SetClientSize(Shown.width() - 100, Shown.height() / 2);
        if (Trip == 0)
            AtHalf = Strips();
        QCOMPARE(Strips(), AtHalf);
        F.SetClientSize(Shown.width(), Shown.height());
        QCOMPARE(Strips(), First);
    }
    for (const QRect& R : AtHalf)
        QCOMPARE(R.height(), Shown.height() / 2 / 6);
    QVERIFY(AtHalf[0].bottom() < AtHalf[1].top() && AtHalf[1].bottom() < AtHalf[2].top());
}

void TestUnit2::CycleFrames()
{
    TShownForm S({8000, 20, 2000, 20});
    TForm2& F = S.Form;
    const int W = F.pbBox->width();
    auto X = [W](int Elapsed) { return int(std::nearbyint(Elapsed / 2000.0 * W)); };
    QVERIFY(X(1998) == W - 1 && X(2001) == W); // the script below is made for a surface of this width
    // Each reading times one frame: the flash's start, a vblank still in the flash, the black-out with the first
    // line, two sweep frames and the first vblank past the total time.
    std::vector<QImage> Shots;
    S.Ticks.Readings = {1000, 1005, 1021, 1500, 2998, 3001};
    S.Ticks.OnRead = [&](int) { Shots.push_back(ScreenOf(F)); };
    QVERIFY(RunCycle(F));
    Shots.push_back(ScreenOf(F));
    QCOMPARE(S.Ticks.Reads, 6);
    const int Y = GapRow(F);

    // During the flash: a white disc with a black rim touching the middle of each edge, black corners.
    for (int Read : {1, 2}) {
        const QImage& Flash = Shots[Read];
        QCOMPARE(Flash.pixel(W / 2, Y), 0xFFFFFFFF);
        QCOMPARE(Flash.pixel(W / 2, 0), 0xFF000000);
        QCOMPARE(Flash.pixel(W / 2, 1), 0xFFFFFFFF);
        QCOMPARE(Flash.pixel(W / 2, F.height() - 1), 0xFF000000);
        QCOMPARE(Flash.pixel(W / 2, F.height() - 2), 0xFFFFFFFF);
        QCOMPARE(Flash.pixel(0, 0), 0xFF000000);
        QCOMPARE(Flash.pixel(W - 1, F.height() - 1), 0xFF000000);
    }
    // The black-out shows the first line, one pixel wide, and nothing of the disc.
    QCOMPARE(WhiteColumns(Shots[3], Y), QList<int>{X(21)});
    QCOMPARE(Shots[3].pixel(W / 2, 1), 0xFF000000);
    // Later frames are two pixels wide; at 1998 ms the second column is off the window.
    QCOMPARE(WhiteColumns(Shots[4], Y), (QList<int>{X(500), X(500) + 1}));
    QCOMPARE(WhiteColumns(Shots[5], Y), QList<int>{W - 1});
    // At 2001 ms the line lies just past the edge, and the window is black again.
    QCOMPARE(F.SweepX, W);
    QCOMPARE(WhiteColumns(Shots[6], Y), QList<int>{});
    for (const QImage& Shot : Shots)
        QVERIFY(StripsUntouched(F, Shot));
    // The line runs the full height of the surface, above, between and below the strips.
    QCOMPARE(Shots[4].pixel(X(500), 0), 0xFFFFFFFF);
    QCOMPARE(Shots[4].pixel(X(500) + 1, F.height() - 1), 0xFFFFFFFF);
}

// A frame whose reading equals the flash time still shows the flash; the black-out comes with the first reading
// past it.
void TestUnit2::FlashLastsPastItsTime()
{
    TShownForm S({8000, 20, 2000, 20});
    TForm2& F = S.Form;
    std::vector<QImage> Shots;
    S.Ticks.Readings = {1000, 1020, 1021, 3001};
    S.Ticks.OnRead = [&](int) { Shots.push_back(ScreenOf(F)); };
    QVERIFY(RunCycle(F));
    const int Y = GapRow(F), W = F.pbBox->width();
    QCOMPARE(Shots.size(), std::size_t(4));
    QCOMPARE(Shots[2].pixel(W / 2, Y), 0xFFFFFFFF); // after the frame read at 1020 ms: the flash
    QCOMPARE(WhiteColumns(Shots[3], Y), QList<int>{int(std::nearbyint(21 / 2000.0 * W))});
}

void TestUnit2::CycleAcrossCounterWrap()
{
    TShownForm S({8000, 20, 2000, 20});
    TForm2& F = S.Form;
    const std::uint32_t Start = 0xFFFFFFF0u;
    std::vector<QList<int>> Lines;
    S.Ticks.Readings = {Start, Start + 21, Start + 500, Start + 2001};
    S.Ticks.OnRead = [&](int) { Lines.push_back(WhiteColumns(ScreenOf(F), GapRow(F))); };
    QVERIFY(RunCycle(F));
    QCOMPARE(S.Ticks.Reads, 4);
    const int W = F.pbBox->width();
    const int X500 = int(std::nearbyint(500 / 2000.0 * W));
    QCOMPARE(Lines[2], QList<int>{int(std::nearbyint(21 / 2000.0 * W))});
    QCOMPARE(Lines[3], (QList<int>{X500, X500 + 1}));
}

void TestUnit2::CycleEnds_data()
{
    QTest::addColumn<int>("FlashTime");
    QTest::addColumn<int>("TotalTime");
    QTest::addColumn<QList<quint32>>("Readings");
    QTest::addColumn<int>("Reads");
    QTest::newRow("zero flash ends when the counter moves")
        << 0 << 2000 << QList<quint32>{1000, 1000, 1000, 1001, 1001, 1001, 3001} << 7;
    QTest::newRow("negative flash ends at its first reading")
        << -5 << 2000 << QList<quint32>{1000, 1000, 1000, 1000, 3001} << 5;
    QTest::newRow("sweep ends past its time, not at it")
        << 20 << 2000 << QList<quint32>{1000, 1021, 3000, 3000, 3001} << 5;
    QTest::newRow("negative total time gives one frame") << 20 << -1 << QList<quint32>{1000, 1021, 1021} << 3;
    QTest::newRow("zero total time: flash only") << 20 << 0 << QList<quint32>{1000, 1021} << 2;
    QTest::newRow("flash of 2147483647 ms ends past half the counter")
        << INT_MAX << 2000 << QList<quint32>{1000, 1000 + 0x80000000u, 1000 + 0x80000000u} << 3;
    QTest::newRow("sweep of 2147483647 ms ends past half the counter")
        << 20 << INT_MAX << QList<quint32>{1000, 1021, 1021, 1000 + 0x40000000u, 1000 + 0x80000000u} << 5;
}

void TestUnit2::CycleEnds()
{
    QFETCH(int, FlashTime);
    QFETCH(int, TotalTime);
    QFETCH(QList<quint32>, Readings);
    QFETCH(int, Reads);
    TShownForm S({8000, FlashTime, TotalTime, 20});
    TForm2& F = S.Form;
    S.Ticks.Readings.assign(Readings.begin(), Readings.end());
    // Past the script the counter stands still: a cycle that read on would never end.
    bool ReadOn = false;
    S.Ticks.OnRead = [&](int Read) { ReadOn |= Read >= Reads; };
    QVERIFY(RunCycle(F));
    QVERIFY(!ReadOn);
    QCOMPARE(S.Ticks.Reads, Reads);
    QCOMPARE(WhiteColumns(ScreenOf(F), GapRow(F)), QList<int>{});
    QVERIFY(!QApplication::activeModalWidget());
}

void TestUnit2::EscapeDuringSweepTakesEffectAtTheNextFrame()
{
    // A sweep of a minute, with the counter moving 10 ms a frame.
    TShownForm S({8000, 20, 60000, 20});
    TForm2& F = S.Form;
    for (std::uint32_t T = 1000; T < 1000 + 60000; T += 10)
        S.Ticks.Readings.push_back(T);
    int EscapeAt = -1;
    S.Ticks.OnRead = [&](int Read) {
        if (Read == 50) {
            EscapeAt = Read;
            QApplication::postEvent(&F, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    };
    F.Timer1Timer();
    QTRY_VERIFY(!F.isVisible());
    QTest::qWait(50);
    // The frame drawn at that reading was the last: nothing more is read, no cycle runs, the timer is off.
    QCOMPARE(EscapeAt, 50);
    QCOMPARE(S.Ticks.Reads, 51);
    QVERIFY(!F.Cycling());
    QVERIFY(!F.Timer1->Enabled());
    QCOMPARE(F.CyclesDone(), 0u);
}

void TestUnit2::OverrunIsFollowedByOneCycleAtOnce()
{
    TShownForm S({60000, 20, 2000, 20});
    TForm2& F = S.Form;
    S.Ticks.Readings = {1000, 1021, 3001, 5000, 5021, 7001};
    // Three timer events while the first cycle runs: one more cycle follows it at once, no burst of them.
    S.Ticks.OnRead = [&](int Read) {
        if (Read == 1)
            for (int I = 0; I < 3; ++I)
                F.Timer1Timer();
    };
    QVERIFY(RunCycle(F));
    QCOMPARE(F.CyclesDone(), 2u);
    QCOMPARE(S.Ticks.Reads, 6);
    QTest::qWait(50);
    QCOMPARE(F.CyclesDone(), 2u);
    QVERIFY(!F.Cycling());
}

// The same cycle drawn with a full flush of the surface at every frame and with a flush of the changed areas
// only must leave the same picture on the window after every frame.
void TestUnit2::FlushOnlyChangedAreasShowsTheSamePicture()
{
    const std::vector<std::uint32_t> Readings = {5000, 5021, 5100, 5100, 5101, 5900, 5950, 6000, 6990, 7001};
    std::vector<QImage> Pictures[2];
    for (TRepaintMode Mode : {TRepaintMode::rmFull, TRepaintMode::rmOptimizer}) {
        TShownForm S({8000, 20, 2000, 20});
        S.Form.pbBox->SetRepaintMode(Mode);
        S.Ticks.Readings = Readings;
        auto& Shots = Pictures[Mode == TRepaintMode::rmOptimizer];
        S.Ticks.OnRead = [&](int) { Shots.push_back(ScreenOf(S.Form)); };
        QVERIFY(RunCycle(S.Form));
        Shots.push_back(ScreenOf(S.Form));
    }
    QCOMPARE(Pictures[1].size(), Pictures[0].size());
    for (std::size_t I = 0; I < Pictures[0].size(); ++I)
        QVERIFY2(Pictures[0][I] == Pictures[1][I], qPrintable(QStringLiteral("reading %1").arg(I)));
}

namespace {

struct TLogLine {
    int Cycle;
    QString Kind;
    int Elapsed;
    QString X;
    quint64 Msc;
    qint64 Predicted;
    qint64 Reported;
    QString Mode;
    bool Missed;
};

std::vector<TLogLine> ReadLog(const QString& Path, QStringList* Comments = nullptr)
{
    std::vector<TLogLine> Lines;
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return Lines;
    const QStringList Rows = QString::fromUtf8(File.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString& Row : Rows.mid(1)) {
        if (Row.startsWith('#')) {
            if (Comments)
                *Comments << Row;
            continue;
        }
        const QStringList C = Row.split(',');
        if (C.size() != 9)
            return {};
        Lines.push_back({C[0].toInt(), C[1], C[2].toInt(), C[3], C[4].toULongLong(), C[5].toLongLong(),
                         C[6].toLongLong(), C[7], C[8] == "1"});
    }
    return Lines;
}

// A shown test window whose frames go to a fake display.
struct TFakeShownForm {
    TForm2 Form;
    TFakeDisplay* Display;
    QTemporaryDir Dir;
    TFrameLog Log;

    explicit TFakeShownForm(TTestParameters P)
    {
        Form.TestParameters = P;
        Form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        auto D = std::make_unique<TFakeDisplay>();
        Display = D.get();
        Form.pbBox->SetPresenter(std::move(D));
        QVERIFY(Log.Open(Dir.filePath("frames.csv").toStdString()));
        Form.SetFrameLog(&Log);
    }
    std::vector<TLogLine> Lines(QStringList* Comments = nullptr) { return ReadLog(Dir.filePath("frames.csv"), Comments); }
};

std::int64_t Tick(std::int64_t Us) { return Us / 1000; }

} // namespace

void TestUnit2::ClockedCycle_data()
{
    QTest::addColumn<double>("Hz");
    QTest::addColumn<double>("MaxLateness");
    QTest::addColumn<int>("FlashTime");
    QTest::addColumn<int>("TotalTime");
    QTest::newRow("60 Hz, reports on time") << 60.0 << 0.0 << 20 << 300;
    QTest::newRow("60 Hz, reports up to 4 ms late") << 60.0 << 4000.0 << 20 << 300;
    QTest::newRow("144 Hz, reports up to 3 ms late") << 144.0 << 3000.0 << 20 << 300;
    QTest::newRow("240 Hz, reports up to 2 ms late") << 240.0 << 2000.0 << 50 << 200;
    QTest::newRow("flash of exactly two periods at 50 Hz") << 50.0 << 1000.0 << 40 << 100;
}

// Frames timed by a vblank clock: the flash's time is the vblank it was lit at, every later frame is drawn for the
// vblank it is lit at, and what a frame shows is the time between the two by the display's own clock, whatever
// the lateness of the reports.
void TestUnit2::ClockedCycle()
{
    QFETCH(double, Hz);
    QFETCH(double, MaxLateness);
    QFETCH(int, FlashTime);
    QFETCH(int, TotalTime);
    TFakeShownForm S({8000, FlashTime, TotalTime, 20});
    TFakeDisplay& D = *S.Display;
    D.Period = 1e6 / Hz;
    std::uint32_t Seed = 12345;
    D.Lateness = [&](int) {
        Seed = Seed * 1664525u + 1013904223u;
        return MaxLateness * double(Seed >> 8) / double(1u << 24);
    };
    for (int Cycle = 0; Cycle < 3; ++Cycle)
        QVERIFY(RunCycle(S.Form));
    QCOMPARE(S.Form.CyclesDone(), 3u);

    QStringList Comments;
    const std::vector<TLogLine> Lines = S.Lines(&Comments);
    QVERIFY(!Lines.empty());
    QVERIFY(Comments.first().contains("fake display"));
    const int W = S.Form.pbBox->width();
    quint64 FlashMsc = 0, Previous = 0;
    for (const TLogLine& L : Lines) {
        const QString Where = QStringLiteral("cycle %1, vblank %2").arg(L.Cycle).arg(L.Msc);
        QVERIFY2(!L.Missed, qPrintable(Where));
        QCOMPARE(L.Reported >= D.TimeOf(L.Msc), true);
        if (L.Kind == "flash") {
            FlashMsc = L.Msc;
            Previous = L.Msc;
            continue;
        }
        // The time the frame shows, by the display's own clock: to its millisecond once the clock has a history,
        // within a few in the first cycle after the window came up, timed by a clock a few vblanks old.
        const std::int64_t True = Tick(D.TimeOf(L.Msc)) - Tick(D.TimeOf(FlashMsc));
        QVERIFY2(std::abs(L.Elapsed - True) <= (L.Cycle == 1 ? 3 : 1),
                 qPrintable(QStringLiteral("%1: shows %2 ms, lit at %3 ms").arg(Where).arg(L.Elapsed).arg(True)));
        QVERIFY2(std::llabs(L.Predicted - D.TimeOf(L.Msc)) <= 1000 + std::llround(MaxLateness), qPrintable(Where));
        QCOMPARE(L.X.toInt(), SweepPosition(L.Elapsed, TotalTime, W));
        if (L.Kind == "black-out") {
            // At the first vblank past the flash time, and none is waited for after it.
            QVERIFY(L.Elapsed > FlashTime);
            QVERIFY(Tick(D.TimeOf(L.Msc - 1)) - Tick(D.TimeOf(FlashMsc)) <= FlashTime + 1);
        } else {
            QCOMPARE(L.Msc, Previous + 1);
        }
        if (L.Kind == "sweep")
            QVERIFY(L.Elapsed <= TotalTime);
        if (L.Kind == "clear")
            QVERIFY(L.Elapsed > TotalTime);
        Previous = L.Msc;
    }
    int Clears = 0;
    for (const TLogLine& L : Lines)
        Clears += L.Kind == "clear";
    QCOMPARE(Clears, 3);
    // The black-out, which changes the whole window, is handed over while its vblank is still two away (where the
    // flash lasts that long), so that the display has two periods for it.
    int BlackOuts = 0;
    for (const TLogLine& L : Lines) {
        if (L.Kind == "flash")
            FlashMsc = L.Msc;
        if (L.Kind != "black-out")
            continue;
        const auto Sub = std::find_if(D.Submissions.begin(), D.Submissions.end(),
                                      [&](const auto& X) { return X.Frame && X.Lit == L.Msc; });
        QVERIFY(Sub != D.Submissions.end() && Sub != D.Submissions.begin());
        QCOMPARE(Sub->Target, std::prev(Sub)->Lit + std::min<quint64>(2, L.Msc - FlashMsc));
        ++BlackOuts;
    }
    QCOMPARE(BlackOuts, 3);
}

void TestUnit2::MissedVblankIsLoggedAndCaughtUp()
{
    TFakeShownForm S({8000, 20, 300, 20});
    TFakeDisplay& D = *S.Display;
    QVERIFY(RunCycle(S.Form));
    // The fifth frame of the next cycle comes too late for its vblank.
    D.MissFrame = int(std::count_if(D.Submissions.begin(), D.Submissions.end(), [](const auto& X) { return X.Frame; })) + 4;
    QVERIFY(RunCycle(S.Form));
    const std::vector<TLogLine> Lines = S.Lines();
    std::vector<TLogLine> Second;
    for (const TLogLine& L : Lines)
        if (L.Cycle == 2)
            Second.push_back(L);
    QVERIFY(Second.size() > 6);
    for (std::size_t I = 0; I < Second.size(); ++I)
        QCOMPARE(Second[I].Missed, I == 4);
    // The frame after the miss is drawn for the vblank after the one the late frame was lit at.
    QCOMPARE(Second[5].Msc, Second[4].Msc + 1);
    QVERIFY(Second[5].Elapsed > Second[4].Elapsed);
}

// A compositor that lights every frame a vblank after the one that follows its commit: after a few late frames
// the window draws each frame for the vblank it will really be lit at, and every reading is true again.
void TestUnit2::FramesDrawnAheadForALateDisplay()
{
    TFakeShownForm S({8000, 20, 1000, 20});
    TFakeDisplay& D = *S.Display;
    D.LateBy = 1;
    QVERIFY(RunCycle(S.Form));
    const std::vector<TLogLine> Lines = S.Lines();
    int Missed = 0, LateAtTheEnd = 0;
    quint64 FlashMsc = 0;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        const TLogLine& L = Lines[I];
        if (L.Kind == "flash") {
            FlashMsc = L.Msc;
            continue;
        }
        Missed += L.Missed;
        LateAtTheEnd += L.Missed && I + 20 > Lines.size();
        if (!L.Missed)
            QVERIFY(std::abs(L.Elapsed - (Tick(D.TimeOf(L.Msc)) - Tick(D.TimeOf(FlashMsc)))) <= 1);
    }
    QVERIFY2(Missed > 0 && Missed <= 4, qPrintable(QString::number(Missed)));
    QCOMPARE(LateAtTheEnd, 0);
}

void TestUnit2::EscapeDuringClockedSweep()
{
    TFakeShownForm S({8000, 20, 60000, 20});
    TFakeDisplay& D = *S.Display;
    S.Form.Timer1Timer();
    QTRY_VERIFY(D.Submissions.size() > 40);
    QTest::keyClick(&S.Form, Qt::Key_Escape);
    QVERIFY(!S.Form.isVisible());
    const std::size_t After = D.Submissions.size();
    QTest::qWait(50);
    QVERIFY(D.Submissions.size() <= After + 1);
    QVERIFY(!S.Form.Cycling());
    QVERIFY(!S.Form.Timer1->Enabled());
}

// A window whose frames do not reach the screen (minimised, or not exposed) gets each report at once and without
// a vblank: the cycle still takes its time by the clock, and the clock is asked again only now and then, instead
// of both spinning as fast as the reports come.
void TestUnit2::OffTheScreenTheClockSetsThePace()
{
    TFakeShownForm S({8000, 20, 300, 20});
    TFakeDisplay& D = *S.Display;
    QVERIFY(RunCycle(S.Form));
    D.Shown = false;
    QElapsedTimer Timer;
    Timer.start();
    QVERIFY(RunCycle(S.Form));
    QVERIFY2(Timer.elapsed() >= 300, qPrintable(QStringLiteral("a 300 ms sweep took %1 ms").arg(Timer.elapsed())));
    const std::size_t Before = D.Submissions.size();
    QTest::qWait(600);
    QVERIFY2(D.Submissions.size() - Before <= 5,
             qPrintable(QStringLiteral("%1 requests in 600 ms").arg(D.Submissions.size() - Before)));
}

void TestUnit2::TickColours()
{
    TForm2 F;
    QCOMPARE(F.TickColors[1], Color32(0, 255, 146));
    QCOMPARE(F.TickColors[2], Color32(163, 255, 0));
    QCOMPARE(F.TickColors[3], Color32(255, 190, 0));
    QCOMPARE(F.TickColors[4], Color32(255, 0, 0));
}

void TestUnit2::LastLabel_data()
{
    QTest::addColumn<int>("Width");
    QTest::addColumn<bool>("Reaches2000");
    for (int W : {800, 1280, 1600, 1680, 2560})
        QTest::newRow(qPrintable(QString::number(W))) << W << true;
    for (int W : {1024, 1366, 1440, 1920, 2048, 3840})
        QTest::newRow(qPrintable(QString::number(W))) << W << false;
}

// With the default scale the ticks are W / 100 apart, and the rounding accumulated over 100 steps decides whether
// the tick for 2000 ms still lands on the right edge, its label half visible there.
void TestUnit2::LastLabel()
{
    QFETCH(int, Width);
    QFETCH(bool, Reaches2000);
    TForm2 F;
    F.TestParameters = {8000, 20, 2000, 20};
    F.SetClientSize(Width, 205);
    const TBitmap32& B = F.Grid1->Bitmap();
    QCOMPARE(B.Width(), Width);
    const int H = B.Height();
    const TTextExtent Extent = TextExtent(QStringLiteral("2000"));
    const int Top = H / 2 - Extent.cy / 2;
    // The label box's black at the right edge stands over the yellow centre line.
    QCOMPARE(B.Pixel(Width - 1, H / 2) == clYellow32, !Reaches2000);
    bool TextAtEdge = false;
    for (int Y = Top; Y < Top + Extent.cy; ++Y)
        for (int X = Width - Extent.cx / 2; X < Width; ++X)
            TextAtEdge |= B.Pixel(X, Y) == clWhite32;
    QCOMPARE(TextAtEdge, Reaches2000);
    // The 1900 label is always there, centred on its tick.
    const int X1900 = int(std::nearbyint(0.95 * Width));
    QCOMPARE(B.Pixel(X1900, 0), clWhite32);
    // Its box hides the yellow line over the text's width and holds white text.
    const TTextExtent E1900 = TextExtent(QStringLiteral("1900"));
    const int L1900 = X1900 - E1900.cx / 2, T1900 = H / 2 - E1900.cy / 2;
    int Text = 0;
    for (int X = L1900; X < L1900 + E1900.cx; ++X) {
        QVERIFY(B.Pixel(X, H / 2) != clYellow32);
        for (int Y = T1900; Y < T1900 + E1900.cy; ++Y)
            Text += X != X1900 && B.Pixel(X, Y) == clWhite32;
    }
    QVERIFY(Text > 10);
    QCOMPARE(B.Pixel(L1900 - 1, H / 2), clYellow32);
}

void TestUnit2::StripPicture()
{
    TForm2 F;
    F.TestParameters = {8000, 20, 100, 10};
    F.SetClientSize(60, 216); // strips of 36 pixels, ticks every 6 pixels
    const TBitmap32& Got = F.Grid2->Bitmap();
    QCOMPARE(Got.Width(), 60);
    QCOMPARE(Got.Height(), 36);

    // Every tick, then each label box with its text, then the minor ticks that follow that label drawn over it.
    TBitmap32 Expected;
    Expected.SetSize(60, 36);
    Expected.Clear(clBlack32);
    Expected.HorzLine(0, 18, 59, clYellow32);
    auto MinorTick = [&](int N) { Expected.VertLine(6 * N, 10, 26, F.TickColors[N % 5]); };
    for (int N = 0; N <= 10; ++N) {
        if (N % 5 == 0)
            Expected.VertLine(6 * N, 0, 35, clWhite32);
        else
            MinorTick(N);
    }
    for (int N : {0, 5, 10}) {
        const QString Label = QString::number(10 * N);
        const TTextExtent E = TextExtent(Label);
        const int L = 6 * N - E.cx / 2, T = 18 - E.cy / 2;
        Expected.FillRect(L, T, L + E.cx, T + E.cy, clBlack32);
        RenderText(Expected, L, T, Label, clWhite32);
        for (int M = N + 1; M <= 10; ++M)
            if (M % 5 != 0)
                MinorTick(M);
    }
    QVERIFY(Got == Expected);
    QVERIFY(F.Grid1->Bitmap() == Expected);
    QVERIFY(F.Grid3->Bitmap() == Expected);

    // The gaps of a minor tick, and the label for 0 cut at the left edge.
    QCOMPARE(Got.Pixel(6, 9), clBlack32);
    QCOMPARE(Got.Pixel(6, 10), F.TickColors[1]);
    QCOMPARE(Got.Pixel(24, 26), F.TickColors[4]);
    QCOMPARE(Got.Pixel(24, 27), clBlack32);
    QCOMPARE(Got.Pixel(30, 0), clWhite32);
    QCOMPARE(Got.Pixel(0, 35), clWhite32);
}

// Ticks 2.5 pixels apart land on whole and half pixels in turn; a half goes to the even pixel.
void TestUnit2::HalfPixelTicksRoundToEven()
{
    TForm2 F;
    F.TestParameters = {8000, 20, 400, 10};
    F.SetClientSize(100, 216); // strips of 36 pixels, ticks every 2.5 pixels
    const TBitmap32& B = F.Grid1->Bitmap();
    // Tick n at n * 2.5: 2.5 goes to 2, 7.5 to 8, 12.5 to 12, 17.5 to 18; the labelled ones (every fifth) are
    // white from the top row.
    const int Column[] = {0, 2, 5, 8, 10, 12, 15, 18, 20};
    for (int N = 1; N < 9; ++N) {
        const TColor32 Colour = N % 5 == 0 ? clWhite32 : F.TickColors[N % 5];
        QCOMPARE(B.Pixel(Column[N], 10), Colour);
        QVERIFY(B.Pixel(Column[N] + 1, 10) != Colour);
    }
    QCOMPARE(B.Pixel(12, 0), clWhite32);
}

void TestUnit2::DegenerateScales_data()
{
    QTest::addColumn<int>("GridTick");
    QTest::addColumn<int>("TotalTime");
    QTest::addColumn<int>("Width");
    QTest::addColumn<bool>("OnlyTheFirstTick");
    QTest::newRow("zero tick") << 0 << 2000 << 1920 << true;
    QTest::newRow("negative tick") << -20 << 2000 << 1920 << true;
    QTest::newRow("negative total time") << 20 << -2000 << 1920 << true;
    QTest::newRow("both negative") << -20 << -2000 << 1920 << false;
    QTest::newRow("far too dense") << 1 << INT_MAX << 3840 << true;
    QTest::newRow("dense but readable") << 1 << 15360 << 1920 << false; // an eighth of a pixel
    QTest::newRow("wider than the window") << INT_MAX << 1 << 1920 << true;
    QTest::newRow("smallest over largest") << INT_MIN << INT_MAX << 1920 << true;
    QTest::newRow("no width") << 20 << 2000 << 0 << true;
}

void TestUnit2::DegenerateScales()
{
    QFETCH(int, GridTick);
    QFETCH(int, TotalTime);
    QFETCH(int, Width);
    QFETCH(bool, OnlyTheFirstTick);
    TForm2 F;
    F.TestParameters = {8000, 20, TotalTime, GridTick};
    F.SetClientSize(Width, 205);
    const TBitmap32& B = F.Grid1->Bitmap();
    QCOMPARE(B.Width(), Width);
    if (Width == 0)
        return;
    QCOMPARE(B.Pixel(0, 0), clWhite32);
    int WhiteInTopRow = 0;
    for (int X = 1; X < Width; ++X)
        WhiteInTopRow += B.Pixel(X, 0) == clWhite32;
    QCOMPARE(WhiteInTopRow == 0, OnlyTheFirstTick);
}

void TestUnit2::NoScaleWithoutTotalTime()
{
    TForm2 F;
    F.TestParameters = {8000, 20, 300, 20};
    F.SetClientSize(600, 205);
    const TBitmap32 Before = F.Grid1->Bitmap();
    QVERIFY(!Before.Empty());
    F.TestParameters.TotalTime = 0;
    F.SetClientSize(700, 300);
    QCOMPARE(F.Grid1->height(), 50);
    QVERIFY(F.Grid1->Bitmap() == Before); // the strips keep their last picture
}

QTEST_MAIN(TestUnit2)
#include "tst_Unit2.moc"
