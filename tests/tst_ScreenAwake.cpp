// The test window and the desktop's screensaver inhibitor on a session bus of the test's own (a private
// dbus-daemon), with the desktop's service played by the test: inhibited while the window is shown, lifted when it
// hides, each time, also when the window hides before the desktop has answered.

#include "Unit2.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

// The desktop's org.freedesktop.ScreenSaver, answering Inhibit after a delay. (D-Bus knows the cookie as uint.)
class TFakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<std::uint32_t> Held;
    int Inhibits = 0, UnInhibits = 0, UnknownCookies = 0;
    int DelayMs = 0;

public slots:
    uint Inhibit(const QString& Application, const QString& Reason)
    {
        ++Inhibits;
        const std::uint32_t Cookie = FNext++;
        if (Application.isEmpty() || Reason.isEmpty())
            return 0;
        setDelayedReply(true);
        const QDBusMessage Call = message();
        QDBusConnection Bus = connection();
        QTimer::singleShot(DelayMs, this, [this, Call, Bus, Cookie]() mutable {
            Held << Cookie;
            Bus.send(Call.createReply(QVariant::fromValue(Cookie)));
        });
        return 0;
    }
    void UnInhibit(uint Cookie)
    {
        ++UnInhibits;
        if (!Held.removeOne(Cookie))
            ++UnknownCookies;
    }

private:
    std::uint32_t FNext = 7;
};

class TestScreenAwake : public QObject {
    Q_OBJECT
public:
    TFakeScreenSaver* Saver = nullptr;
private slots:
    void InhibitedWhileShown_data();
    void InhibitedWhileShown();
};

void TestScreenAwake::InhibitedWhileShown_data()
{
    QTest::addColumn<int>("DelayMs");
    QTest::addColumn<bool>("HideAtOnce");
    QTest::newRow("answered at once") << 0 << false;
    QTest::newRow("hidden before the answer") << 300 << true;
}

void TestScreenAwake::InhibitedWhileShown()
{
    QFETCH(int, DelayMs);
    QFETCH(bool, HideAtOnce);
    Saver->DelayMs = DelayMs;
    Saver->Inhibits = Saver->UnInhibits = Saver->UnknownCookies = 0;
    TForm2 F;
    F.TestParameters = {60000, 20, 500, 20};
    for (int Showing = 0; Showing < 3; ++Showing) {
        F.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QTRY_COMPARE(Saver->Inhibits, Showing + 1);
        if (!HideAtOnce)
            QTRY_COMPARE(Saver->Held.size(), 1);
        QTest::keyClick(&F, Qt::Key_Escape);
        QVERIFY(!F.isVisible());
        QTRY_COMPARE(Saver->UnInhibits, Showing + 1);
        QCOMPARE(Saver->Held.size(), 0);
    }
    QCOMPARE(Saver->UnknownCookies, 0);
}

int main(int argc, char** argv)
{
    QProcess Daemon;
    Daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address"});
    if (!Daemon.waitForStarted() || !Daemon.waitForReadyRead(5000))
        return std::fprintf(stderr, "dbus-daemon did not start\n"), 1;
    const QByteArray Address = Daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", Address);
    int Result;
    {
        QApplication App(argc, argv);
        TFakeScreenSaver Saver;
        QDBusConnection Desktop = QDBusConnection::connectToBus(QString::fromUtf8(Address), "desktop");
        if (!Desktop.registerService("org.freedesktop.ScreenSaver") ||
            !Desktop.registerObject("/org/freedesktop/ScreenSaver", &Saver, QDBusConnection::ExportAllSlots))
            return std::fprintf(stderr, "the fake screensaver could not take its name\n"), 1;
        TestScreenAwake Test;
        Test.Saver = &Saver;
        Result = QTest::qExec(&Test, argc, argv);
        QDBusConnection::disconnectFromBus("desktop");
    }
    Daemon.terminate();
    Daemon.waitForFinished(5000);
    return Result;
}

#include "tst_ScreenAwake.moc"
