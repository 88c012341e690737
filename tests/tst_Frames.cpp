// The trigger cycle on a real X server, where frames go straight to the display: after every frame the window
// on the server must show what a copy of the whole surface would show.

#include "Unit2.h"

#include "ScriptedTicks.h"
#include "XServer.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

// What the server holds in the window: the picture on the screen.
QImage ServerPicture(QWidget& W)
{
    return W.screen()->grabWindow(W.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<QImage> RunCycle(TRepaintMode Mode, const std::vector<std::uint32_t>& Readings, TTestParameters P)
{
    TForm2 F;
    TScriptedTicks Ticks;
    F.TestParameters = P;
    F.SetTickSource(&Ticks);
    F.SetClientSize(640, 480);
    F.Show();
    if (!QTest::qWaitForWindowExposed(&F))
        return {};
    QTest::qWait(200);
    F.pbBox->SetRepaintMode(Mode);
    std::vector<QImage> Shots;
    Ticks.Readings = Readings;
    Ticks.OnRead = [&](int) { Shots.push_back(ServerPicture(F)); };
    F.Timer1Timer();
    Shots.push_back(ServerPicture(F));
    // Qt's own copy of the window is brought up to date afterwards and must agree with the screen.
    QTest::qWait(100);
    Shots.push_back(ServerPicture(F));
    F.update();
    QTest::qWait(100);
    Shots.push_back(ServerPicture(F));
    return Shots;
}

} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void ChangedAreasOnlyShowTheSamePicture_data();
    void ChangedAreasOnlyShowTheSamePicture();
};

void TestFrames::ChangedAreasOnlyShowTheSamePicture_data()
{
    QTest::addColumn<QList<quint32>>("Readings");
    QTest::addColumn<int>("TotalTime");
    // Flash, black-out, a first frame, frames that stand still, move by a pixel, jump, reach the edge and pass it.
    QTest::newRow("sweep") << QList<quint32>{5000, 5010, 5021, 5021, 5100, 5100, 5100, 5101, 5101, 5102, 5102, 5900,
                                             5901, 6990, 6990, 7001, 7001}
                           << 2000;
    QTest::newRow("sweep backwards") << QList<quint32>{5000, 5021, 5021, 5100, 5100, 5900, 5900, 6990, 8000} << -2000;
}

void TestFrames::ChangedAreasOnlyShowTheSamePicture()
{
    QFETCH(QList<quint32>, Readings);
    QFETCH(int, TotalTime);
    const std::vector<std::uint32_t> Script(Readings.begin(), Readings.end());
    const TTestParameters P{60000, 20, TotalTime, 20};
    const std::vector<QImage> Full = RunCycle(TRepaintMode::rmFull, Script, P);
    const std::vector<QImage> Fast = RunCycle(TRepaintMode::rmOptimizer, Script, P);
    QVERIFY(!Full.empty());
    QCOMPARE(Fast.size(), Full.size());
    for (std::size_t I = 0; I < Full.size(); ++I)
        QVERIFY2(Fast[I] == Full[I], qPrintable(QStringLiteral("picture %1 differs").arg(I)));

    // The pictures are those of a cycle: a flash, then black with a line at the sweep's places.
    const QImage& Flash = Full[1];
    QCOMPARE(Flash.pixel(Flash.width() / 2, 2), 0xFFFFFFFFu);
    QCOMPARE(Flash.pixel(0, 0), 0xFF000000u);
    if (TotalTime > 0) {
        const QImage& Frame = Full[5]; // x(100 ms) = 32 on 640 pixels
        QCOMPARE(Frame.pixel(32, 2), 0xFFFFFFFFu);
        QCOMPARE(Frame.pixel(33, 2), 0xFFFFFFFFu);
        QCOMPARE(Frame.pixel(34, 2), 0xFF000000u);
    }
    QCOMPARE(Full.back().pixel(320, 2), 0xFF000000u);
}

int main(int argc, char** argv)
{
    TXServer Server;
    if (!Server.Start("1024x768x24", false)) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QApplication App(argc, argv);
    TestFrames Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Frames.moc"
