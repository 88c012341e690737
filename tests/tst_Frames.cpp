// The trigger cycle on a real X server, through the Present extension: after every frame the window on the server
// must show what a copy of the whole surface would show. The vblank times come from a fake clock, so that both
// ways of flushing draw the same frames; the frames themselves go through the real presenter.

#include "Unit2.h"

#include "CycleRunner.h"
#include "FakeDisplay.h"
#include "X11Presenter.h"
#include "XServer.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace {

// The scale factor the tests run at (QT_SCALE_FACTOR): a whole number.
int Scale()
{
    return int(qApp->devicePixelRatio());
}

// A pixel of the window's picture, in the window's own coordinates.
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

} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void ChangedAreasOnlyShowTheSamePicture_data();
    void ChangedAreasOnlyShowTheSamePicture();
    void FlashIsTheSameDiscOnEveryPath_data();
    void FlashIsTheSameDiscOnEveryPath();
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
    // At a whole scale factor S the picture is the unscaled one with each pixel an S x S square.
    const int S = Scale();
    QCOMPARE(X11.size(), Size * S);
    int Differ = 0, Unsquare = 0;
    for (int Y = 0; Y < X11.height(); ++Y)
        for (int X = 0; X < X11.width(); ++X) {
            Differ += X11.pixel(X, Y) != Qt.pixel(X, Y);
            Unsquare += X11.pixel(X, Y) != X11.pixel(X / S * S, Y / S * S);
        }
    QCOMPARE(Differ, 0);
    QCOMPARE(Unsquare, 0);
    // Below the strips: a white disc whose black rim touches the middle of the bottom edge, black corners.
    const int W = Size.width(), H = Size.height();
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
        // The black-out at 32 ms shows the first line, one pixel wide: x(32) = 10 on 640 pixels; then 15 and 16
        // at 48 ms.
        QCOMPARE(At(Full[1], 10, 2), 0xFFFFFFFFu);
        QCOMPARE(At(Full[1], 11, 2), 0xFF000000u);
        QCOMPARE(At(Full[2], 15, 2), 0xFFFFFFFFu);
        QCOMPARE(At(Full[2], 16, 2), 0xFFFFFFFFu);
        QCOMPARE(At(Full[2], 10, 2), 0xFF000000u);
    }
    QCOMPARE(At(Full.back(), 320, 2), 0xFF000000u);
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
