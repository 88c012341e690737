// The trigger cycle on a real X server, through the Present extension: after every frame the window on the server
// must show what a copy of the whole surface would show. The vblank times come from a fake clock, so that both
// ways of flushing draw the same frames; the frames themselves go through the real presenter. The tests run at the
// scale factor QT_SCALE_FACTOR gives: at a whole factor s each of the window's pixels is an s x s square of the
// display's, at a fractional one the window is drawn in the display's own pixels.

#include "Unit2.h"

#include "CycleRunner.h"
#include "Sweep.h"
#include "FakeDisplay.h"
#include "FrameLog.h"
#include "X11Presenter.h"
#include "XServer.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

namespace {

double Ratio()
{
    return qApp->devicePixelRatio();
}

bool WholeRatio()
{
    return Ratio() == std::floor(Ratio());
}

// The display's pixels to a side of one of the window's bitmap pixels.
int Scale()
{
    return WholeRatio() ? int(Ratio()) : 1;
}

// A length of the window's logical pixels in its bitmap pixels.
int Pixels(int Logical)
{
    return WholeRatio() ? Logical : int(std::floor(Logical * Ratio() + 0.5));
}

// A pixel of the window's picture, in its bitmap pixels.
QRgb At(const QImage& Picture, int X, int Y)
{
    return Picture.pixel(X * Scale(), Y * Scale());
}

// What the server holds in the window: the picture on the screen.
QImage ServerPicture(QWidget& W)
{
    return W.screen()->grabWindow(W.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<QImage> RunCycle(TRepaintMode Mode, TTestParameters P, bool& Presented)
{
    TForm2 F;
    F.TestParameters = P;
    F.SetClientSize(640, 480);
    // Vblanks on whole milliseconds, so that every frame shows the same time in both runs; the fake display is in
    // place before the window is shown, so that it times everything the window learns.
    auto Owned = std::make_unique<TFakeDisplay>();
    TFakeDisplay* Fake = Owned.get();
    Fake->Period = 16000;
    Fake->Phase = 1e9;
    F.pbBox->SetPresenter(std::move(Owned));
    F.Show();
    if (!QTest::qWaitForWindowExposed(&F))
        return {};
    QTest::qWait(200);
    F.pbBox->SetRepaintMode(Mode);
    Fake->Inner = TX11Presenter::For(&F);
    Presented = Fake->Inner != nullptr;
    if (!Presented)
        return {};
    std::vector<QImage> Shots;
    Fake->AfterLit = [&] { Shots.push_back(ServerPicture(F)); };
    F.Timer1->SetEnabled(false);
    if (!RunCycle(F))
        return {};
    // Qt's own copy of the window is brought up to date afterwards and must agree with the screen.
    QTest::qWait(100);
    Shots.push_back(ServerPicture(F));
    F.update();
    QTest::qWait(100);
    Shots.push_back(ServerPicture(F));
    return Shots;
}

// The flash as the window shows it through the X server's Present, or through Qt's own painting.
QImage FlashPicture(QSize Size, bool ThroughQt)
{
    TForm2 F;
    F.TestParameters = {60000, 20, 100, 20};
    F.SetClientSize(Size.width(), Size.height());
    auto Owned = std::make_unique<TFakeDisplay>();
    TFakeDisplay* Fake = Owned.get();
    F.pbBox->SetPresenter(std::move(Owned));
    F.Show();
    if (!QTest::qWaitForWindowExposed(&F))
        return {};
    QTest::qWait(200);
    Fake->Inner = ThroughQt ? F.pbBox->QtPresenter() : TX11Presenter::For(&F);
    if (!Fake->Inner)
        return {};
    QImage Flash;
    Fake->AfterLit = [&] {
        if (Flash.isNull())
            Flash = ServerPicture(F);
    };
    F.Timer1->SetEnabled(false);
    if (!RunCycle(F))
        return {};
    return Flash;
}

// The columns of row Y that are not black, in bitmap pixels. Square turns false where one of them is not a single
// colour over its square of the display's pixels.
std::vector<int> LitColumns(const QImage& Picture, int Y, bool& Square)
{
    const int S = Scale();
    std::vector<int> Lit;
    for (int X = 0; (X + 1) * S <= Picture.width(); ++X) {
        const QRgb C = Picture.pixel(X * S, Y * S);
        for (int DY = 0; DY < S; ++DY)
            for (int DX = 0; DX < S; ++DX)
                Square &= Picture.pixel(X * S + DX, Y * S + DY) == C;
        if (C != 0xFF000000u)
            Lit.push_back(X);
    }
    return Lit;
}

struct TLoggedFrame {
    QString Kind;
    int Elapsed = 0;
    int X = 0;
};

std::vector<TLoggedFrame> ReadFrameLog(const QString& Path)
{
    QFile File(Path);
    std::vector<TLoggedFrame> Frames;
    if (!File.open(QIODevice::ReadOnly))
        return Frames;
    while (!File.atEnd()) {
        const QStringList F = QString::fromUtf8(File.readLine()).trimmed().split(',');
        // The header and the lines that say how frames reach the display are left out.
        if (F.size() >= 4 && !F[0].startsWith('#') && F[0] != "cycle")
            Frames.push_back({F[1], F[2].toInt(), F[3].toInt()});
    }
    return Frames;
}

} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void ChangedAreasOnlyShowTheSamePicture_data();
    void ChangedAreasOnlyShowTheSamePicture();
    void FlashIsTheSameDiscOnEveryPath_data();
    void FlashIsTheSameDiscOnEveryPath();
    void LineAndTicksKeepTheirWidthAlongASweep();
};

void TestFrames::FlashIsTheSameDiscOnEveryPath_data()
{
    QTest::addColumn<QSize>("Size");
    QTest::newRow("640 x 480") << QSize(640, 480);
    QTest::newRow("odd sides") << QSize(301, 199);
    QTest::newRow("wide and low") << QSize(1000, 41);
}

void TestFrames::FlashIsTheSameDiscOnEveryPath()
{
    QFETCH(QSize, Size);
    const QImage X11 = FlashPicture(Size, false);
    const QImage Qt = FlashPicture(Size, true);
    QVERIFY(!X11.isNull() && !Qt.isNull());
    // At a whole scale factor S the picture is the unscaled one with each pixel an S x S square; at any other it
    // has the display's pixels for the window's size.
    const int S = Scale();
    QCOMPARE(X11.size(), QSize(Pixels(Size.width()), Pixels(Size.height())) * S);
    int Differ = 0, Unsquare = 0;
    for (int Y = 0; Y < X11.height(); ++Y)
        for (int X = 0; X < X11.width(); ++X) {
            Differ += X11.pixel(X, Y) != Qt.pixel(X, Y);
            Unsquare += X11.pixel(X, Y) != X11.pixel(X / S * S, Y / S * S);
        }
    QCOMPARE(Differ, 0);
    QCOMPARE(Unsquare, 0);
    // Below the strips: a white disc whose black rim touches the middle of the bottom edge, black corners.
    const int W = Pixels(Size.width()), H = Pixels(Size.height());
    QCOMPARE(At(X11, W / 2, H - 2), 0xFFFFFFFFu);
    QCOMPARE(At(X11, W / 2, H - 1), 0xFF000000u);
    QCOMPARE(At(X11, 0, H - 1), 0xFF000000u);
    QCOMPARE(At(X11, W - 1, H - 1), 0xFF000000u);
}

void TestFrames::ChangedAreasOnlyShowTheSamePicture_data()
{
    QTest::addColumn<int>("TotalTime");
    // A frame moves the line by 5 pixels; backwards it starts off the window and ends at once.
    QTest::newRow("sweep") << 2000;
    QTest::newRow("sweep backwards") << -2000;
}

void TestFrames::ChangedAreasOnlyShowTheSamePicture()
{
    QFETCH(int, TotalTime);
    const TTestParameters P{60000, 20, TotalTime, 20};
    bool Presented = false;
    const std::vector<QImage> Full = RunCycle(TRepaintMode::rmFull, P, Presented);
    if (!Presented)
        QSKIP("the X server has no Present extension");
    const std::vector<QImage> Fast = RunCycle(TRepaintMode::rmOptimizer, P, Presented);
    QVERIFY(!Full.empty());
    QCOMPARE(Fast.size(), Full.size());
    for (std::size_t I = 0; I < Full.size(); ++I)
        QVERIFY2(Fast[I] == Full[I], qPrintable(QStringLiteral("picture %1 differs").arg(I)));

    // The pictures are those of a cycle: a flash, then black with a line at the sweep's places.
    const QImage& Flash = Full[0];
    QCOMPARE(At(Flash, Flash.width() / Scale() / 2, 2), 0xFFFFFFFFu);
    QCOMPARE(At(Flash, 0, 0), 0xFF000000u);
    if (TotalTime > 0) {
        // The black-out at 32 ms shows the first line, one pixel wide: x(32) = 10 on 640 pixels (15 on 960 at a
        // factor of 1.5); then 15 and 16 at 48 ms (23 and 24).
        const int X32 = SweepPosition(32, TotalTime, Pixels(640)), X48 = SweepPosition(48, TotalTime, Pixels(640));
        if (Ratio() == 1)
            QCOMPARE(std::make_pair(X32, X48), std::make_pair(10, 15));
        QCOMPARE(At(Full[1], X32, 2), 0xFFFFFFFFu);
        QCOMPARE(At(Full[1], X32 + 1, 2), 0xFF000000u);
        QCOMPARE(At(Full[2], X48, 2), 0xFFFFFFFFu);
        QCOMPARE(At(Full[2], X48 + 1, 2), 0xFFFFFFFFu);
        QCOMPARE(At(Full[2], X32, 2), 0xFF000000u);
    }
    QCOMPARE(At(Full.back(), Pixels(320), 2), 0xFF000000u);
}

void TestFrames::LineAndTicksKeepTheirWidthAlongASweep()
{
    // A sweep of 1.5 s across 640 x 480 logical pixels with a tick every 10 ms, its frames 16 ms apart; every
    // frame as the server shows it.
    const TTestParameters P{60000, 20, 1500, 10};
    QTemporaryDir Dir;
    const QString LogPath = Dir.filePath("frames.csv");
    std::vector<QImage> Shots;
    TForm2 F;
    {
        TFrameLog Log;
        QVERIFY(Log.Open(LogPath.toStdString()));
        F.TestParameters = P;
        F.SetClientSize(640, 480);
        F.SetFrameLog(&Log);
        auto Owned = std::make_unique<TFakeDisplay>();
        TFakeDisplay* Fake = Owned.get();
        Fake->Period = 16000;
        F.pbBox->SetPresenter(std::move(Owned));
        F.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QTest::qWait(200);
        // The display's clock serves every scale factor.
        Fake->Inner = TX11Presenter::For(&F);
        QVERIFY(Fake->Inner);
        Fake->AfterLit = [&] { Shots.push_back(ServerPicture(F)); };
        F.Timer1->SetEnabled(false);
        QVERIFY(RunCycle(F));
        F.SetFrameLog(nullptr);
    }
    const std::vector<TLoggedFrame> Frames = ReadFrameLog(LogPath);
    QCOMPARE(Frames.size(), Shots.size());
    QVERIFY(Frames.size() > 80);

    const int W = Pixels(640);
    const int Inset = int(std::lround(10 * (WholeRatio() ? 1 : Ratio())));
    struct TStrip {
        int Top, Bottom;
    };
    std::vector<TStrip> Strips;
    for (const TImage32* G : {F.Grid1, F.Grid2, F.Grid3})
        Strips.push_back({Pixels(G->y()), Pixels(G->y() + G->height())});
    // Rows clear of the strips: the top one, one between the first two strips, the bottom one.
    const std::vector<int> LineRows{0, (Strips[0].Bottom + Strips[1].Top) / 2, Pixels(480) - 1};
    // Each tick one pixel wide at its own place, k * 6.4 on 960 pixels at a factor of 1.5 (no place falls on a half);
    // a labelled one white, the others in their colours.
    const long double Spacing = 10.0L / 1500 * W;
    std::vector<int> Ticks;
    for (int K = 0; K * Spacing <= W; ++K)
        if (const int X = int(std::nearbyint(double(K * Spacing))); X < W)
            Ticks.push_back(X);
    const std::set<QRgb> Palette{0xFF000000u, 0xFFFFFFFFu, QRgb(clYellow32) | 0xFF000000u,
                                 QRgb(F.TickColors[1]) | 0xFF000000u, QRgb(F.TickColors[2]) | 0xFF000000u,
                                 QRgb(F.TickColors[3]) | 0xFF000000u, QRgb(F.TickColors[4]) | 0xFF000000u};

    int Lines = 0;
    for (std::size_t I = 0; I < Shots.size(); ++I) {
        const QImage& Shot = Shots[I];
        const TLoggedFrame& Frame = Frames[I];
        const QString Where = QStringLiteral("frame %1 (%2 at %3 ms)").arg(I).arg(Frame.Kind).arg(Frame.Elapsed);
        bool Square = true;
        for (const TStrip& Strip : Strips) {
            const std::vector<int> Lit = LitColumns(Shot, Strip.Top + Inset, Square);
            QVERIFY2(Lit == Ticks, qPrintable(Where + ": ticks"));
            for (std::size_t K = 0; K < Ticks.size(); ++K) {
                const QRgb Want = K % 5 == 0 ? 0xFFFFFFFFu : QRgb(F.TickColors[K % 5]) | 0xFF000000u;
                QVERIFY2(At(Shot, Ticks[K], Strip.Top + Inset) == Want, qPrintable(Where + ": tick colour"));
            }
            // Labels as crisp as the ticks: nothing but the scale's own colours.
            for (int Y = Strip.Top * Scale(); Y < Strip.Bottom * Scale(); ++Y)
                for (int X = 0; X < Shot.width(); ++X)
                    if (!Palette.count(Shot.pixel(X, Y)))
                        QFAIL(qPrintable(Where + QStringLiteral(": blended pixel at %1, %2").arg(X).arg(Y)));
        }
        if (Frame.Kind == "flash")
            continue;
        std::vector<int> Want;
        if (Frame.Kind == "black-out")
            Want = {Frame.X};
        else if (Frame.Kind == "sweep")
            Want = {Frame.X, Frame.X + 1};
        if (!Want.empty()) {
            ++Lines;
            // The line's place has the display's resolution: the elapsed time over the width in bitmap pixels.
            QVERIFY2(std::fabs(Frame.X - double(Frame.Elapsed) * W / P.TotalTime) <= 0.5, qPrintable(Where));
        }
        for (int Y : LineRows)
            QVERIFY2(LitColumns(Shot, Y, Square) == Want, qPrintable(Where + QStringLiteral(": line in row %1").arg(Y)));
        QVERIFY2(Square, qPrintable(Where + ": pixels not square"));
    }
    QVERIFY(Lines > 80);
}

int main(int argc, char** argv)
{
    TXServer Server;
    // Room for the largest window at a scale factor of 2.
    if (!Server.Start("2048x1536x24", false)) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QApplication App(argc, argv);
    TestFrames Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Frames.moc"
