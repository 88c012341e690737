// The real program on X servers whose Present extension gives a vblank clock at 60, 144 and 240 Hz, bare and
// under a compositing manager: every frame it shows is timed by that clock. The program writes its frame log,
// and the test reads what it drew and when the server lit it.

#include "XServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

QString Run(const QString& Program, const QStringList& Args)
{
    QProcess P;
    P.start(Program, Args);
    P.waitForFinished(10000);
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

struct TLine {
    int Cycle;
    QString Kind;
    int Elapsed;
    int X;
    qint64 Msc, Predicted, Reported;
    QString Mode;
    bool Missed;
    double Period; // the refresh period the log gave last before this frame
};

std::vector<TLine> ReadLog(const QString& Path, QStringList& Comments)
{
    std::vector<TLine> Lines;
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return Lines;
    const QStringList Rows = QString::fromUtf8(File.readAll()).split('\n', Qt::SkipEmptyParts);
    double Period = 0;
    for (const QString& Row : Rows.mid(1)) {
        if (Row.startsWith('#')) {
            Comments << Row;
            const QRegularExpressionMatch M = QRegularExpression("refresh period ([0-9.]+) us").match(Row);
            if (M.hasMatch())
                Period = M.captured(1).toDouble();
            continue;
        }
        const QStringList C = Row.split(',');
        if (C.size() == 9)
            Lines.push_back({C[0].toInt(), C[1], C[2].toInt(), C[3].toInt(), C[4].toLongLong(), C[5].toLongLong(),
                             C[6].toLongLong(), C[7], C[8] == "1", Period});
    }
    return Lines;
}

// Clicks into the parameter window's fields by their places and presses Start.
void StartTest(const QStringList& Values)
{
    QString Info;
    for (const QString& Id : Run("xdotool", {"search", "--name", "^Dadavidu3$"}).split('\n', Qt::SkipEmptyParts)) {
        Info = Run("xwininfo", {"-id", Id});
        if (Info.contains("IsViewable")) {
            Run("xdotool", {"windowactivate", "--sync", Id});
            break;
        }
    }
    auto Field = [&](const char* Name) {
        return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(Name))).match(Info).captured(1).toInt();
    };
    const int X = Field("Absolute upper-left X"), Y = Field("Absolute upper-left Y");
    const int Tops[] = {25, 61, 96, 133};
    for (int I = 0; I < 4; ++I) {
        Run("xdotool", {"mousemove", "--sync", QString::number(X + 176), QString::number(Y + Tops[I] + 10), "click", "1"});
        Run("xdotool", {"key", "ctrl+a"});
        Run("xdotool", {"type", "--delay", "5", Values[I]});
    }
    Run("xdotool", {"mousemove", "--sync", QString::number(X + 120), QString::number(Y + 184), "click", "1"});
}

bool WaitFor(const std::function<bool()>& Condition, int Ms)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Condition()) {
        if (Timer.elapsed() > Ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

class TestPresent : public QObject {
    Q_OBJECT
private slots:
    void FramesFollowTheVblankClock_data();
    void FramesFollowTheVblankClock();
};

void TestPresent::FramesFollowTheVblankClock_data()
{
    QTest::addColumn<int>("Fps");
    QTest::addColumn<QString>("Compositor");
    QTest::newRow("60 Hz") << 60 << QString();
    QTest::newRow("144 Hz") << 144 << QString();
    QTest::newRow("240 Hz") << 240 << QString();
    QTest::newRow("60 Hz, composited") << 60 << QStringLiteral("xcompmgr");
}

void TestPresent::FramesFollowTheVblankClock()
{
    QFETCH(int, Fps);
    QFETCH(QString, Compositor);
    TXServer Server;
    QVERIFY(Server.Start({QStringLiteral("1920x1080x24"), true, Fps, Compositor, {}}));
    QTemporaryDir Dir;
    const QString Log = Dir.filePath("frames.csv");
    QProcess Program;
    Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartChild(Program, QStringLiteral(DADAVIDU3_BINARY), {"--frame-log", Log});
    QVERIFY(WaitFor([] { return !Run("xdotool", {"search", "--name", "^Dadavidu3$"}).isEmpty(); }, 10000));
    QThread::msleep(300);
    // Cycles of a second every tenth of a second: one follows the other at once, a frame at every vblank.
    StartTest({"0.1", "20", "1000", "20"});
    QStringList Comments;
    // The frames counted are those of cycles that start once the clock has five seconds of history, a thousand
    // of them at least, however many vblanks a loaded machine leaves without a new frame.
    const qint64 Young = 5 * Fps;
    auto Counted = [Young](const std::vector<TLine>& L) {
        int Count = 0;
        qint64 Flash = -1;
        for (const TLine& Line : L)
            if (Line.Kind == "flash")
                Flash = Line.Msc;
            else
                Count += Flash >= 0 && Flash - L.front().Msc >= Young;
        return Count;
    };
    QVERIFY(WaitFor(
        [&] {
            Comments.clear();
            return Counted(ReadLog(Log, Comments)) >= 1000;
        },
        90000));
    Program.terminate();
    QVERIFY(Program.waitForFinished(5000));
    Comments.clear();
    const std::vector<TLine> Lines = ReadLog(Log, Comments);

    QVERIFY(!Comments.isEmpty());
    QVERIFY2(Comments.first().contains("X11 Present"), qPrintable(Comments.first()));
    const QRegularExpressionMatch Period = QRegularExpression("refresh period ([0-9.]+) us").match(Comments.last());
    QVERIFY(Period.hasMatch());
    QVERIFY2(std::fabs(Period.captured(1).toDouble() - 1e6 / Fps) < 20, qPrintable(Comments.last()));

    int Missed = 0, Frames = 0, Cycles = 0, Skipped = 0;
    std::vector<double> Deviation;
    qint64 FlashMsc = 0, FlashReported = 0, Previous = 0;
    QString Kind;
    for (const TLine& L : Lines) {
        const QString Where = QStringLiteral("cycle %1 vblank %2").arg(L.Cycle).arg(L.Msc);
        if (L.Kind == "flash") {
            FlashMsc = L.Msc;
            FlashReported = L.Reported;
            Previous = L.Msc;
            Kind = L.Kind;
            ++Cycles;
            continue;
        }
        // One frame a vblank from the black-out to the clear, which follows the last sweep frame. A frame lit
        // later than the vblank it was drawn for (a loaded machine) says so; after a run of those the window
        // draws a vblank further ahead for a while, and a vblank goes without a new frame.
        QVERIFY2(L.Kind == "sweep" || L.Kind == "black-out" || L.Kind == "clear", qPrintable(Where));
        QVERIFY2(L.Msc > Previous, qPrintable(Where));
        if (L.Kind != "black-out")
            Skipped += int(L.Msc - Previous - 1);
        QVERIFY2(L.Kind == "black-out" ? Kind == "flash" : Kind == "black-out" || Kind == "sweep", qPrintable(Where));
        Previous = L.Msc;
        Kind = L.Kind;
        // Cycles drawn back to back right after the window came up are timed by a clock a few seconds old at
        // most, whose period is not yet known to the microsecond; they are checked for order, not counted.
        if (FlashMsc - Lines.front().Msc < Young)
            continue;
        // A frame that missed its vblank shows the time of the vblank it was drawn for; it is counted, not checked.
        Missed += L.Missed;
        ++Frames;
        if (L.Missed)
            continue;
        // What the frame shows is the time from the flash's vblank to its own by the vblank clock: so many
        // vblanks of the refresh period the clock had then, to the tick counter's millisecond (both ends are
        // whole ticks), and the microsecond a vblank by which the period logged may differ from the clock's. How
        // true that clock is to the server's reports is checked below.
        const double Vblanks = double(L.Msc - FlashMsc);
        QVERIFY2(std::fabs(L.Elapsed - Vblanks * L.Period / 1000) <= 1.0 + Vblanks / 1000, qPrintable(Where + QStringLiteral(": shows %1 ms, %2 vblanks after the flash").arg(L.Elapsed).arg(L.Msc - FlashMsc)));
        Deviation.push_back(std::fabs(L.Elapsed - (L.Reported - FlashReported) / 1000.0));
    }
    std::sort(Deviation.begin(), Deviation.end());
    const double Median = Deviation[Deviation.size() / 2];
    qInfo("%d frames in %d cycles: %d missed their vblank, %d vblanks without a new frame; reading minus reported "
          "time since the flash: median %.2f ms, 99th percentile %.2f ms, largest %.2f ms",
          Frames, Cycles, Missed, Skipped, Median, Deviation[Deviation.size() * 99 / 100], Deviation.back());
    // How many frames miss is the machine's to say (scripts/bench measures it); enough must be lit on time for
    // the checks above to mean something.
    QVERIFY(Frames >= 1000);
    QVERIFY(int(Deviation.size()) >= 100);
    // The server's reports scatter by its timer's lateness; the reading agrees with them to its millisecond.
    QVERIFY2(Median <= 1.0, qPrintable(QString::number(Median)));
}

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    TestPresent Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Present.moc"
