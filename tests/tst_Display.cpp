// The program as a user meets it: the real binary on an X server of its own (Xvfb, 1920 x 1080, 24 bits) with a
// window manager that decorates and maximises (openbox).

#include "BitmapText.h"
#include "Desktop.h"
#include "XServer.h"
#ifdef DADAVIDU3_X11
#include "XProbe.h"
#endif

#include <QGuiApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr QRgb Black = 0xFF000000, White = 0xFFFFFFFF, Yellow = 0xFFFFFF00;

// The strips' tops and height, by the rule of the window's layout stated here on its own: each strip keeps its
// centre at the same fraction of the client height, c * h / h_ref rounded half away from zero, less half its
// current height; whenever the window sets a strip's height (a sixth of the client height, after every change of
// size), its top stays and c and h_ref are taken anew. Laid out at 205 pixels with tops 24, 84 and 144 and
// height 36.
struct TStrips {
    int Top[3];
    int Height;
};
TStrips StripsAfter(std::initializer_list<int> ClientHeights)
{
    TStrips S{{24, 84, 144}, 36};
    long long Centre[3] = {42, 102, 162}, Reference = 205;
    for (int H : ClientHeights) {
        for (int I = 0; I < 3; ++I) {
            const long long Product = Centre[I] * H;
            const long long Rounded = (2 * Product + Reference) / (2 * Reference); // half away from zero, all positive
            S.Top[I] = int(Rounded) - S.Height / 2;
        }
        S.Height = H / 6;
        for (int I = 0; I < 3; ++I)
            Centre[I] = S.Top[I] + S.Height / 2;
        Reference = H;
    }
    return S;
}

int CountWhite(const QImage& Image, int Y)
{
    int N = 0;
    for (int X = 0; X < Image.width(); ++X)
        N += Image.pixel(X, Y) == White;
    return N;
}

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT
public:
    QString Binary;

private slots:
    void init();
    void cleanup();
    void ParameterWindow();
    void TestWindowFlashSweepAndStrips();
    void EscapeWinsOverCyclesThatOverrun();
    void BadValueShowsTheErrorBox();
    void ClosingTheParameterWindowEndsTheProgram();
    void RequestsDuringASweepTakeEffectAtOnce_data();
    void RequestsDuringASweepTakeEffectAtOnce();
    void LongRunKeepsItsMemory();
    void StripsStayPutThroughRoundTrips();
    void ResizeDuringASweepRedrawsAtOnce();
#ifdef DADAVIDU3_X11
    void ScreenSaverWaitsWhileTheTestWindowIsShown();
#endif

private:
    TWindow StartProgram();
    TWindow StartTest(const TWindow& Params, const QStringList& Values);
    std::unique_ptr<QProcess> Program;
};

void TestDisplay::init()
{
    Program = std::make_unique<QProcess>();
}

void TestDisplay::cleanup()
{
    if (Program->state() != QProcess::NotRunning) {
        Program->kill();
        Program->waitForFinished();
    }
    WaitForNoWindow("Dadavidu3", 3000);
}

TWindow TestDisplay::StartProgram()
{
    return StartParameterWindow(*Program, Binary);
}

TWindow TestDisplay::StartTest(const TWindow& Params, const QStringList& Values)
{
    const auto W = StartTestWindow(Params, Values);
    if (!W)
        qFatal("the test window did not come up maximised");
    return *W;
}

void TestDisplay::ParameterWindow()
{
    TWindow W = StartProgram();
    QCOMPARE(W.Client.size(), QSize(240, 205));
    // Tab order from the first field: the second field, the Start button, then the total time. A 0 typed there
    // and Start pressed from one Tab back leaves the strips without a picture, where a 0 in any other field would
    // still show their yellow centre lines.
    Click(W, 156 + 20, 25 + 10);
    for (int I = 0; I < 3; ++I)
        Key("Tab");
    Run("xdotool", {"type", "0"});
    Key("shift+Tab");
    Key("space");
    const auto T = WaitForMaximised("Detection Test");
    QVERIFY(T);
    const QImage Shot = Grab(T->Client);
    int Yellow = 0;
    for (int Y = 0; Y < Shot.height(); ++Y)
        Yellow += Shot.pixel(Shot.width() / 3, Y) == 0xFFFFFF00;
    QCOMPARE(Yellow, 0);
}

void TestDisplay::TestWindowFlashSweepAndStrips()
{
    const TWindow Params = StartProgram();
    // A long flash and sweep so that both can be caught on the screen.
    TWindow T = StartTest(Params, {"1", "300", "600", "20"});
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(T.Client.width(), Screen.width()); // maximised
    QVERIFY(T.Client.height() > Screen.height() - 100);
    const int W = T.Client.width(), H = T.Client.height();

    // The rule, pinned by the layout's worked example: 205, then 1049 and 1017 pixels give tops 184, 482 and 780.
    const TStrips Example = StripsAfter({205, 1049, 1017});
    QCOMPARE((QList<int>{Example.Top[0], Example.Top[1], Example.Top[2], Example.Height}),
             (QList<int>{184, 482, 780, 169}));
    // The window was laid out at 205 pixels, sized to the screen while its frame was not yet known, then
    // maximised.
    const TStrips S = StripsAfter({205, Screen.height(), H});
    auto Gap = [&](int I) { return I == 0 ? S.Top[0] / 2 : (S.Top[I - 1] + S.Height + S.Top[I]) / 2; };

    // Between cycles: black behind the strips, each strip with its yellow centre line and scale.
    QImage Rest;
    QElapsedTimer Timer;
    Timer.start();
    do {
        Rest = Grab(T.Client);
    } while (CountWhite(Rest, Gap(1)) != 0 && Timer.elapsed() < 5000);
    QCOMPARE(CountWhite(Rest, Gap(1)), 0);
    const double Spacing = 20.0 / 600 * W;
    for (int I = 0; I < 3; ++I) {
        const int Top = S.Top[I], Mid = Top + S.Height / 2;
        QCOMPARE(Rest.pixel(W / 3, Top - 1), Black);
        QCOMPARE(Rest.pixel(int(std::nearbyint(2.5 * Spacing)), Mid), Yellow);
        QCOMPARE(Rest.pixel(0, Top), White);
        QCOMPARE(Rest.pixel(int(std::nearbyint(5 * Spacing)), Top), White);
        QCOMPARE(Rest.pixel(int(std::nearbyint(5 * Spacing)), Top + S.Height - 1), White);
        const QRgb Minor[] = {qRgb(0, 255, 146), qRgb(163, 255, 0), qRgb(255, 190, 0), qRgb(255, 0, 0)};
        for (int K = 1; K <= 4; ++K) {
            const int X = int(std::nearbyint(K * Spacing));
            QCOMPARE(Rest.pixel(X, Top + 10), Minor[K - 1]);
            QCOMPARE(Rest.pixel(X, Top + 9), Black);
        }
        QCOMPARE(Rest.pixel(W / 2, Top + S.Height), Black);
        // The label of the tick for 100 ms: a black box as wide as the text in the program's font, centred on
        // its tick over the yellow line, with white text in it.
        const int X100 = int(std::nearbyint(5 * Spacing));
        const TTextExtent E = TextExtent(QStringLiteral("100"));
        const int L = X100 - E.cx / 2;
        QCOMPARE(Rest.pixel(L - 1, Mid), Yellow);
        QVERIFY(Rest.pixel(L, Mid) != Yellow);
        QVERIFY(Rest.pixel(L + E.cx - 1, Mid) != Yellow);
        QCOMPARE(Rest.pixel(L + E.cx, Mid), Yellow);
        int Text = 0;
        const int BoxTop = Top + S.Height / 2 - E.cy / 2;
        for (int Y = BoxTop; Y < BoxTop + E.cy; ++Y)
            for (int X = L; X < L + E.cx; ++X)
                Text += Rest.pixel(X, Y) == White && X != X100;
        QVERIFY(Text > 10);
    }
    auto StripsAsAtRest = [&](const QImage& Shot) {
        for (int I = 0; I < 3; ++I)
            for (int Y = S.Top[I]; Y < S.Top[I] + S.Height; ++Y)
                for (int X = 0; X < W; ++X)
                    if (Shot.pixel(X, Y) != Rest.pixel(X, Y))
                        return false;
        return true;
    };

    // The flash: a white disc with black corners.
    QImage Flash;
    Timer.restart();
    do {
        Flash = Grab(T.Client);
    } while (Flash.pixel(W / 2, Gap(1)) != White && Timer.elapsed() < 5000);
    QCOMPARE(Flash.pixel(W / 2, Gap(1)), White);
    QCOMPARE(Flash.pixel(W / 2, H - 2), White);
    QCOMPARE(Flash.pixel(2, 2), Black);
    QCOMPARE(Flash.pixel(W - 3, H - 3), Black);
    QVERIFY(StripsAsAtRest(Flash));

    // A sweep frame: a two-pixel white line over the full height, but never over the strips.
    QImage Sweep;
    Timer.restart();
    do {
        Sweep = Grab(T.Client);
    } while (CountWhite(Sweep, Gap(1)) != 2 && Timer.elapsed() < 5000);
    QCOMPARE(CountWhite(Sweep, Gap(1)), 2);
    int LineX = 0;
    while (Sweep.pixel(LineX, Gap(1)) != White)
        ++LineX;
    QCOMPARE(Sweep.pixel(LineX + 1, Gap(1)), White);
    for (int Y : {0, Gap(0), Gap(2), S.Top[2] + S.Height + 1, H - 1})
        QCOMPARE(Sweep.pixel(LineX, Y), White);
    QVERIFY(StripsAsAtRest(Sweep));

    // Escape hides the window; Start again with another scale redraws the strips for it.
    Key("Escape");
    QVERIFY(WaitForNoWindow("Detection Test"));
    T = StartTest(Params, {"1", "20", "2000", "100"});
    const QImage Again = Grab(T.Client);
    QCOMPARE(Again.pixel(int(std::nearbyint(Spacing)), S.Top[0] + 10), Black);
    QCOMPARE(Again.pixel(int(std::nearbyint(100.0 / 2000 * W)), S.Top[0] + 10), qRgb(0, 255, 146));
}

void TestDisplay::EscapeWinsOverCyclesThatOverrun()
{
    const TWindow Params = StartProgram();
    // Each cycle lasts a second against an interval of a tenth: cycles follow each other at once.
    StartTest(Params, {"0.1", "20", "1000", "20"});
    QThread::msleep(1500);
    Key("Escape");
    QVERIFY(WaitForNoWindow("Detection Test", 3000));
    QThread::msleep(500);
    QVERIFY(!FindWindow("Detection Test"));
}

void TestDisplay::BadValueShowsTheErrorBox()
{
    const TWindow Params = StartProgram();
    SetField(Params, 156, 61, "abc");
    Click(Params, 83 + 37, 172 + 12);
    // The error box carries the application's title, made from the executable's name.
    const auto Box = WaitForWindow("dadavidu3");
    QVERIFY(Box);
    QVERIFY(!FindWindow("Detection Test"));
    Run("xdotool", {"windowactivate", "--sync", Box->Id});
    Key("Return");
    QVERIFY(WaitForNoWindow("dadavidu3"));
    QVERIFY(FindWindow("Dadavidu3"));
}

void TestDisplay::ClosingTheParameterWindowEndsTheProgram()
{
    const TWindow Params = StartProgram();
    StartTest(Params, {"0.5", "20", "300", "20"});
    QThread::msleep(700);
    Run("wmctrl", {"-c", "Dadavidu3"});
    QVERIFY(Program->waitForFinished(5000));
    QCOMPARE(Program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program->exitCode(), 0);
}

// Waits until the sweep line stands in the first fifth of the window: most of the sweep is then still to come.
bool WaitForEarlySweep(const TWindow& T)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < 10000) {
        const QImage Row = Grab(QRect(T.Client.x(), T.Client.y() + 2, T.Client.width(), 1));
        if (CountWhite(Row, 0) != 2)
            continue;
        int X = 0;
        while (Row.pixel(X, 0) != White)
            ++X;
        if (X > 10 && X < T.Client.width() / 5)
            return true;
    }
    return false;
}

void TestDisplay::RequestsDuringASweepTakeEffectAtOnce_data()
{
    QTest::addColumn<QString>("Request");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close test window";
    QTest::newRow("closing the parameter window") << "close parameter window";
}

// The event loop runs between frames: the window manager's pings are answered all through a sweep of a minute,
// and a request made early in it takes effect at the next frame, not when the sweep ends, and once.
void TestDisplay::RequestsDuringASweepTakeEffectAtOnce()
{
    QFETCH(QString, Request);
    const TWindow Params = StartProgram();
    const TWindow T = StartTest(Params, {"0.2", "20", "60000", "20"});
    QVERIFY(WaitForEarlySweep(T));
#ifdef DADAVIDU3_X11
    for (int Ping = 0; Ping < 5; ++Ping) {
        QVERIFY2(PingAnswered(T.Id.toUInt(), 2000), qPrintable(QStringLiteral("ping %1 not answered").arg(Ping)));
        QThread::msleep(200);
    }
#endif
    if (Request == "escape")
        Key("Escape");
    else if (Request == "close test window")
        Run("wmctrl", {"-c", "Detection Test"});
    else
        Run("wmctrl", {"-c", "Dadavidu3"});
    if (Request == "close parameter window") {
        QVERIFY(Program->waitForFinished(5000));
        QCOMPARE(Program->exitCode(), 0);
        return;
    }
    QVERIFY(WaitForNoWindow("Detection Test", 5000));
    QThread::msleep(500);
    QVERIFY(!FindWindow("Detection Test"));
    QVERIFY(FindWindow("Dadavidu3"));
}

long ResidentKb(qint64 Pid)
{
    QFile Status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!Status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// About a thousand short cycles, with Escape and Start in between: the program's memory stays where it was, and
// under the sanitizers the leak check at its end finds nothing.
void TestDisplay::LongRunKeepsItsMemory()
{
    const TWindow Params = StartProgram();
    StartTest(Params, {"0.01", "1", "5", "20"});
    QThread::msleep(2000);
    const long Before = ResidentKb(Program->processId());
    for (int Round = 0; Round < 4; ++Round) {
        Key("Escape");
        QVERIFY(WaitForNoWindow("Detection Test"));
        StartTest(Params, {"0.01", "1", "5", "20"});
        QThread::msleep(2000);
    }
    const long After = ResidentKb(Program->processId());
    qInfo("resident memory %ld kB after the first 2 s, %ld kB after 10 s", Before, After);
#ifndef DADAVIDU3_SANITIZED // the address sanitizer holds freed memory back, and its use grows
    QVERIFY2(After - Before < 4096, qPrintable(QStringLiteral("grew by %1 kB").arg(After - Before)));
#endif
    Run("wmctrl", {"-c", "Dadavidu3"});
    QVERIFY(Program->waitForFinished(10000));
    QCOMPARE(Program->exitCode(), 0);
}

// The strips as the screen shows them: the runs of white in the window's first column, where the tick at 0 stands
// the strip's full height, broken only by its label.
QList<QPair<int, int>> StripRuns(const TWindow& W)
{
    const QImage Column = Grab(QRect(W.Client.x(), W.Client.y(), 1, W.Client.height()));
    QList<QPair<int, int>> Runs;
    for (int Y = 0; Y < Column.height(); ++Y) {
        if (Column.pixel(0, Y) != White)
            continue;
        if (!Runs.isEmpty() && Y - (Runs.back().first + Runs.back().second) < 20)
            Runs.back().second = Y + 1 - Runs.back().first;
        else
            Runs.append({Y, 1});
    }
    return Runs;
}

// Eight times un-maximised, sized by hand and maximised again: the strips come back where the first showing put
// them.
void TestDisplay::StripsStayPutThroughRoundTrips()
{
    const TWindow Params = StartProgram();
    const TWindow T = StartTest(Params, {"1000", "20", "2000", "100"});
    const auto First = StripRuns(T);
    QCOMPARE(First.size(), 3);
    for (int Trip = 0; Trip < 8; ++Trip) {
        Run("wmctrl", {"-r", "Detection Test", "-b", "remove,maximized_vert,maximized_horz"});
        Run("xdotool", {"windowsize", "--sync", T.Id, "900", QString::number(500 + 37 * Trip)});
        const auto Small = WaitForWidth("Detection Test", 900);
        QVERIFY(Small && Small->Client.width() == 900);
        Run("wmctrl", {"-r", "Detection Test", "-b", "add,maximized_vert,maximized_horz"});
        const auto Again = WaitForMaximised("Detection Test");
        QVERIFY(Again);
        QCOMPARE(Again->Client, T.Client);
        QElapsedTimer Timer;
        Timer.start();
        auto Runs = StripRuns(*Again);
        while (Runs != First && Timer.elapsed() < 2000)
            Runs = StripRuns(*Again);
        QCOMPARE(Runs, First);
    }
}

// Restored to a smaller size and maximised again in the middle of a minute's sweep: each time, before the sweep
// ends, the strips stand at their places for the new size with its scale, and the rest of the window is black but
// for the line.
void TestDisplay::ResizeDuringASweepRedrawsAtOnce()
{
    const TWindow Params = StartProgram();
    const TWindow T = StartTest(Params, {"0.2", "20", "60000", "1000"});
    const auto Maximised = StripRuns(T);
    QVERIFY(WaitForEarlySweep(T));
    for (const bool Restore : {true, false}) {
        if (Restore) {
            Run("wmctrl", {"-r", "Detection Test", "-b", "remove,maximized_vert,maximized_horz"});
            Run("xdotool", {"windowsize", "--sync", T.Id, "900", "600"});
        } else {
            Run("wmctrl", {"-r", "Detection Test", "-b", "add,maximized_vert,maximized_horz"});
        }
        const auto W = WaitForWidth("Detection Test", Restore ? 900 : T.Client.width());
        QVERIFY(W);
        QCOMPARE(W->Client.width(), Restore ? 900 : T.Client.width());
        QThread::msleep(300);
        const int Width = W->Client.width(), Height = W->Client.height();
        const auto Runs = StripRuns(*W);
        QCOMPARE(Runs.size(), 3);
        for (const auto& Run : Runs)
            QCOMPARE(Run.second, Height / 6);
        if (!Restore)
            QCOMPARE(Runs, Maximised);
        const QImage Shot = Grab(W->Client);
        // The scale for the new width: the first labelled tick after 0, at 5000 ms of the 60000.
        QCOMPARE(Shot.pixel(int(std::nearbyint(5000.0 / 60000 * Width)), Runs[0].first + 1), White);
        QCOMPARE(Shot.pixel(int(std::nearbyint(1000.0 / 60000 * Width)), Runs[0].first + 10), qRgb(0, 255, 146));
        // Outside the strips: black, and the line of at most two columns, in the first part of the sweep.
        int Stale = 0;
        QList<int> Columns;
        for (int Y = 0; Y < Height; ++Y) {
            const bool InStrip = std::any_of(Runs.begin(), Runs.end(), [&](const auto& R) {
                return Y >= R.first && Y < R.first + R.second;
            });
            if (InStrip)
                continue;
            for (int X = 0; X < Width; ++X) {
                const QRgb P = Shot.pixel(X, Y);
                if (P == White && X < Width / 2) {
                    if (!Columns.contains(X))
                        Columns << X;
                } else if (P != Black) {
                    ++Stale;
                }
            }
        }
        QCOMPARE(Stale, 0);
        QVERIFY2(Columns.size() >= 1 && Columns.size() <= 2, qPrintable(QString::number(Columns.size())));
    }
    Key("Escape");
    QVERIFY(WaitForNoWindow("Detection Test"));
}

#ifdef DADAVIDU3_X11
// With the screensaver set to start after a second without input, it never starts while the test window is shown,
// and does once it is hidden.
void TestDisplay::ScreenSaverWaitsWhileTheTestWindowIsShown()
{
    const TWindow Params = StartProgram();
    StartTest(Params, {"1000", "20", "2000", "100"});
    Run("xset", {"s", "1", "1"});
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < 3000) {
        const auto Active = ScreenSaverActive();
        QVERIFY(Active);
        QVERIFY2(!*Active, qPrintable(QStringLiteral("the screensaver started after %1 ms").arg(Timer.elapsed())));
        QThread::msleep(100);
    }
    Key("Escape");
    QVERIFY(WaitForNoWindow("Detection Test"));
    Timer.restart();
    while (!ScreenSaverActive().value_or(false) && Timer.elapsed() < 5000)
        QThread::msleep(100);
    const bool Started = ScreenSaverActive().value_or(false);
    Run("xset", {"s", "default"});
    QVERIFY(Started);
}
#endif

int main(int argc, char** argv)
{
    TXServer Server;
    if (!Server.Start("1920x1080x24", true)) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QGuiApplication App(argc, argv);
    TestDisplay Test;
    Test.Binary = QStringLiteral(DADAVIDU3_BINARY);
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Display.moc"
