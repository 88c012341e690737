// The program on a desktop with two monitors of different sizes (RandR monitors on Xvfb, with openbox): the test
// window comes up maximised on the monitor of the parameter window, wherever that is, and its strips and sweep are
// laid out for that monitor.

#include "Desktop.h"
#include "XServer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <memory>

class TestMonitors : public QObject {
    Q_OBJECT
public:
    QString Binary;

private slots:
    void TestWindowOnTheMonitorOfTheParameterWindow();
};

void TestMonitors::TestWindowOnTheMonitorOfTheParameterWindow()
{
    const QList<QScreen*> Screens = QGuiApplication::screens();
    QCOMPARE(Screens.size(), 2);
    QProcess Program;
    TWindow Params = StartParameterWindow(Program, Binary);
    // The parameter window moved from monitor to monitor, or left where it was; the test window moved by hand to
    // the other monitor each time before it is hidden.
    const int On[] = {0, 1, 1, 0, 0, 1};
    for (int Trip = 0; Trip < 6; ++Trip) {
        const QRect Monitor = Screens[On[Trip]]->geometry(), Other = Screens[1 - On[Trip]]->geometry();
        Run("xdotool", {"windowmove", "--sync", Params.Id, QString::number(Monitor.x() + 100),
                        QString::number(Monitor.y() + 100)});
        Run("xdotool", {"windowactivate", "--sync", Params.Id});
        const auto Moved = FindWindow("Dadavidu3");
        QVERIFY(Moved && Monitor.contains(Moved->Client));
        Params = *Moved;

        const auto T = StartTestWindow(Params, {"1000", "20", "2000", "100"}, Monitor.width());
        QVERIFY2(T, qPrintable(QStringLiteral("trip %1: not maximised on %2").arg(Trip).arg(Screens[On[Trip]]->name())));
        QVERIFY(Monitor.contains(T->Client));
        QVERIFY(T->Client.height() > Monitor.height() - 100);
        // The first strip, found by its tick at 0, and its first minor tick at 100 ms of the 2000 across this
        // monitor's width.
        const QImage Shot = Grab(T->Client);
        int Top = 0;
        while (Top < Shot.height() && Shot.pixel(0, Top) != 0xFFFFFFFF)
            ++Top;
        QVERIFY(Top < Shot.height() / 3);
        QCOMPARE(Shot.pixel(int(std::nearbyint(100.0 / 2000 * Monitor.width())), Top + 10), qRgb(0, 255, 146));
        QCOMPARE(Shot.pixel(int(std::nearbyint(100.0 / 2000 * Monitor.width())) + 3, Top + 10), qRgb(0, 0, 0));
        Run("wmctrl", {"-r", "Detection Test", "-b", "remove,maximized_vert,maximized_horz"});
        Run("xdotool", {"windowmove", "--sync", T->Id, QString::number(Other.x() + 50), QString::number(Other.y() + 50)});
        Run("wmctrl", {"-r", "Detection Test", "-b", "add,maximized_vert,maximized_horz"});
        QVERIFY(WaitForMaximised("Detection Test", 10000, Other.width()));
        Key("Escape");
        QVERIFY(WaitForNoWindow("Detection Test"));
    }
    Run("wmctrl", {"-c", "Dadavidu3"});
    QVERIFY(Program.waitForFinished(5000));
}

int main(int argc, char** argv)
{
    TXServer Server;
    TXServer::TOptions Options;
    Options.Screen = QStringLiteral("3200x1080x24");
    Options.WindowManager = true;
    Options.Monitors = {QStringLiteral("1920x1080+0+0"), QStringLiteral("1280x1024+1920+0")};
    if (!Server.Start(Options)) {
        fprintf(stderr, "Xvfb did not start with two monitors\n");
        return 1;
    }
    QGuiApplication App(argc, argv);
    TestMonitors Test;
    Test.Binary = QStringLiteral(DADAVIDU3_BINARY);
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Monitors.moc"
