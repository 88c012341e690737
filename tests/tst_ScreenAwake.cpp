// The test window and the desktops' inhibitors on a session bus of the test's own (a private dbus-daemon), the
// freedesktop screensaver and GNOME's session manager played by the test: inhibited while the window is shown,
// lifted when it hides, each time, also when the window hides before the desktop has answered.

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

// A desktop's inhibitor, answering each inhibition after a delay. (D-Bus knows the cookie as uint.)
class TFakeInhibitor : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // Cookies that were sent out and not yet lifted. A cookie enters when its answer goes out, so
    // Inhibits runs ahead of Held while an answer is pending.
    QList<uint> Held;
    int Inhibits = 0, Lifts = 0, UnknownCookies = 0;
    int DelayMs = 0;

protected:
    // Counts the call at once but answers it from a timer. setDelayedReply keeps QtDBus from
    // replying with the slot's own return value, so the 0 returned here never reaches the caller.
    uint Take()
    {
        ++Inhibits;
        const uint Cookie = FNext++;
        setDelayedReply(true);
        // message() and connection() are only valid while the slot runs, so the timer's lambda
        // takes copies.
        const QDBusMessage Call = message();
        QDBusConnection Bus = connection();
        QTimer::singleShot(DelayMs, this, [this, Call, Bus, Cookie]() mutable {
            Held << Cookie;
            Bus.send(Call.createReply(QVariant::fromValue(Cookie)));
        });
        return 0;
    }
    void Lift(uint Cookie)
    {
        ++Lifts;
        // False for a cookie that is not held: never issued, lifted twice, or lifted before its
        // answer went out.
        if (!Held.removeOne(Cookie))
            ++UnknownCookies;
    }

private:
    // Not reset between rows, so no cookie comes twice, and never 0, which the Inhibit slots
    // return for a refused call.
    uint FNext = 7;
};

// org.freedesktop.ScreenSaver, as KDE and others offer it.
class TFakeScreenSaver : public TFakeInhibitor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString& Application, const QString& Reason)
    {
        return Application.isEmpty() || Reason.isEmpty() ? 0 : Take();
    }
    void UnInhibit(uint Cookie) { Lift(Cookie); }
};

// GNOME's session manager; only an inhibition of idleness (flag 8) is taken.
class TFakeSessionManager : public TFakeInhibitor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public slots:
    uint Inhibit(const QString& Application, uint, const QString& Reason, uint Flags)
    {
        return Application.isEmpty() || Reason.isEmpty() || !(Flags & 8) ? 0 : Take();
    }
    void Uninhibit(uint Cookie) { Lift(Cookie); }
};

class TestScreenAwake : public QObject {
    Q_OBJECT
public:
    QList<TFakeInhibitor*> Desktops;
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
    // Held is left as it is: an inhibition that an earlier row failed to lift would show up in the
    // size checks below.
    for (TFakeInhibitor* D : Desktops) {
        D->DelayMs = DelayMs;
        D->Inhibits = D->Lifts = D->UnknownCookies = 0;
    }
    TForm2 F;
    F.TestParameters = {60000, 20, 500, 20};
    for (int Showing = 0; Showing < 3; ++Showing) {
        F.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        for (TFakeInhibitor* D : Desktops) {
            // The fakes live on this thread, so their slots and timers run only while the QTRY
            // macros process events.
            QTRY_COMPARE(D->Inhibits, Showing + 1);
            // With HideAtOnce only the arrival of the call is awaited, so that Escape is pressed
            // while the 300 ms answer is still pending.
            if (!HideAtOnce)
                QTRY_COMPARE(D->Held.size(), 1);
        }
        QTest::keyClick(&F, Qt::Key_Escape);
        QVERIFY(!F.isVisible());
        for (TFakeInhibitor* D : Desktops) {
            // A lift needs the cookie, so in the delayed row it can come only after the answer.
            // Lift() counts and removes in one call, so Held can be checked without waiting.
            QTRY_COMPARE(D->Lifts, Showing + 1);
            QCOMPARE(D->Held.size(), 0);
        }
    }
    for (TFakeInhibitor* D : Desktops)
        QCOMPARE(D->UnknownCookies, 0);
}

int main(int argc, char** argv)
{
    QProcess Daemon;
    // Runs in the child before the daemon is executed: the kernel then ends the daemon if the test
    // dies without reaching terminate().
    Daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address"});
    if (!Daemon.waitForStarted() || !Daemon.waitForReadyRead(5000))
        return std::fprintf(stderr, "dbus-daemon did not start\n"), 1;
    const QByteArray Address = Daemon.readLine().trimmed();
    // Must come before anything opens the session bus, since QtDBus takes the address from the
    // environment when it connects.
    qputenv("DBUS_SESSION_BUS_ADDRESS", Address);
    int Result;
    {
        // The scope destroys the application and the fakes while the daemon is still running.
        QApplication App(argc, argv);
        TFakeScreenSaver Saver;
        TFakeSessionManager Session;
        QDBusConnection Desktop = QDBusConnection::connectToBus(QString::fromUtf8(Address), "desktop");
        if (!Desktop.registerService("org.freedesktop.ScreenSaver") ||
            !Desktop.registerObject("/org/freedesktop/ScreenSaver", &Saver, QDBusConnection::ExportAllSlots) ||
            !Desktop.registerService("org.gnome.SessionManager") ||
            !Desktop.registerObject("/org/gnome/SessionManager", &Session, QDBusConnection::ExportAllSlots))
            return std::fprintf(stderr, "the fake desktop could not take its names\n"), 1;
        TestScreenAwake Test;
        Test.Desktops = {&Saver, &Session};
        Result = QTest::qExec(&Test, argc, argv);
        QDBusConnection::disconnectFromBus("desktop");
    }
    Daemon.terminate();
    Daemon.waitForFinished(5000);
    return Result;
}

#include "tst_ScreenAwake.moc"
