/*
 * Starts weston as a child process and takes the appearance of its socket file as the sign that it
 * is up. Only then are WAYLAND_DISPLAY and the Qt platform set, so a test creates its QApplication
 * after Start.
 */
#include "Weston.h"

#include <QFile>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>

bool TWeston::Start(int Width, int Height, int Scale)
{
    if (!FRuntime.isValid())
        return false;
    // Weston inherits this and puts its socket there, so it has to be set before the start.
    qputenv("XDG_RUNTIME_DIR", FRuntime.path().toUtf8());
    FWeston.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    FWeston.setProcessChannelMode(QProcess::MergedChannels);
    FWeston.setStandardOutputFile(FRuntime.filePath("weston.log"));
    FWeston.start("weston", {"--backend=headless-backend.so", "--socket=dadavidu3-test", "--idle-time=0",
                             QStringLiteral("--width=%1").arg(Width), QStringLiteral("--height=%1").arg(Height),
                             QStringLiteral("--scale=%1").arg(Scale)});
    if (!FWeston.waitForStarted())
        return false;
    // Up to 100 waits of 50 ms, about five seconds in all.
    for (int I = 0; I < 100 && !QFile::exists(FRuntime.filePath("dadavidu3-test")); ++I)
        QThread::msleep(50);
    if (!QFile::exists(FRuntime.filePath("dadavidu3-test")))
        return false;
    qputenv("WAYLAND_DISPLAY", "dadavidu3-test");
    qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
}

TWeston::~TWeston()
{
    if (FWeston.state() == QProcess::NotRunning)
        return;
    FWeston.terminate();
    // SIGTERM gets five seconds; SIGKILL cannot be ignored, so the last wait ends.
    if (!FWeston.waitForFinished(5000)) {
        FWeston.kill();
        FWeston.waitForFinished();
    }
}
