// The test window on a native Wayland session: weston's headless backend, Qt's wayland platform. Every frame is
// timed by the compositor's presentation-time feedback.

#include "Unit2.h"

#include "CycleRunner.h"
#include "Weston.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

struct TLine {
    int Cycle;
    QString Kind;
    int Elapsed;
    qint64 Msc;
    QString Mode;
    bool Missed;
};

std::vector<TLine> ReadLog(const QString& Path, QStringList& Comments)
{
    std::vector<TLine> Lines;
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return Lines;
    for (const QString& Row : QString::fromUtf8(File.readAll()).split('\n', Qt::SkipEmptyParts).mid(1)) {
        if (Row.startsWith('#')) {
            Comments << Row;
            continue;
        }
        const QStringList C = Row.split(',');
        if (C.size() == 9)
            Lines.push_back({C[0].toInt(), C[1], C[2].toInt(), C[4].toLongLong(), C[7], C[8] == "1"});
    }
    return Lines;
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT
public:
    QString LogPath;
private slots:
    void CyclesTimedByPresentationFeedback();
};

void TestWayland::CyclesTimedByPresentationFeedback()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        QSKIP("no Wayland session");
    TFrameLog Log;
    QVERIFY(Log.Open(LogPath.toStdString()));
    TForm2 F;
    F.SetFrameLog(&Log);
    F.TestParameters = {60000, 20, 500, 20};
    F.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    // Maximised on the compositor's output, Qt's decorations included: its whole width, and its height less the
    // shell's panel once that is up.
    const QSize Output = F.screen()->size();
    QTRY_VERIFY(F.windowState() & Qt::WindowMaximized);
    QTRY_COMPARE(F.frameGeometry().width(), Output.width());
    QVERIFY2(F.frameGeometry().height() >= Output.height() - 64 && F.frameGeometry().height() <= Output.height(),
             qPrintable(QString::number(F.frameGeometry().height())));
    QVERIFY(F.pbBox->HasVblankClock());
    for (int Cycle = 0; Cycle < 3; ++Cycle)
        QVERIFY(RunCycle(F));
    QTest::keyClick(&F, Qt::Key_Escape);
    QVERIFY(!F.isVisible());

    QStringList Comments;
    const std::vector<TLine> Lines = ReadLog(LogPath, Comments);
    QVERIFY(!Comments.isEmpty());
    QVERIFY2(Comments.first().contains("Wayland presentation-time"), qPrintable(Comments.first()));
    int Flashes = 0, Clears = 0;
    qint64 Previous = 0;
    for (const TLine& L : Lines) {
        const QString Where = QStringLiteral("cycle %1 vblank %2").arg(L.Cycle).arg(L.Msc);
        // Every frame was presented and reported with its vblank, each at a later one than the frame before.
        QVERIFY2(L.Mode == "copy" || L.Mode == "flip", qPrintable(Where));
        QVERIFY2(L.Msc > Previous, qPrintable(Where));
        if (L.Kind == "flash")
            ++Flashes;
        Clears += L.Kind == "clear";
        Previous = L.Msc;
    }
    QCOMPARE(Flashes, 3);
    QCOMPARE(Clears, 3);
    // Several sweep frames a cycle, however slowly the compositor takes them.
    for (int Cycle = 1; Cycle <= 3; ++Cycle)
        QVERIFY(std::count_if(Lines.begin(), Lines.end(), [&](const TLine& L) {
                    return L.Cycle == Cycle && L.Kind == "sweep";
                }) >= 5);
    int Missed = 0;
    for (const TLine& L : Lines)
        Missed += L.Missed;
    qInfo("%d frames, %d lit later than the vblank they were drawn for", int(Lines.size()), Missed);
}

int main(int argc, char** argv)
{
    // The output's scale factor, 1 unless the environment asks for another; its size is the same to clients.
    const int Scale = std::max(1, qEnvironmentVariableIntValue("DADAVIDU3_TEST_OUTPUT_SCALE"));
    TWeston Weston;
    if (!Weston.Start(1280, 720, Scale))
        return std::fprintf(stderr, "weston did not start\n"), 1;
    QApplication App(argc, argv);
    TestWayland Test;
    Test.LogPath = Weston.FilePath("frames.csv");
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Wayland.moc"
