#include "XServer.h"

#include <QFile>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>

void StartChild(QProcess& Process, const QString& Program, const QStringList& Arguments)
{
    Process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Process.start(Program, Arguments);
    Process.waitForStarted();
}

namespace {

bool Answers(const QString& Display)
{
    QProcess Probe;
    Probe.setStandardOutputFile(QProcess::nullDevice());
    Probe.setStandardErrorFile(QProcess::nullDevice());
    Probe.start("xdpyinfo", {"-display", Display});
    return Probe.waitForFinished(5000) && Probe.exitStatus() == QProcess::NormalExit && Probe.exitCode() == 0;
}

} // namespace

bool TXServer::Start(const QString& Screen, bool WindowManager)
{
    int Number = 90;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(Number)))
        ++Number;
    FDisplay = QStringLiteral(":%1").arg(Number);
    FXvfb.setStandardOutputFile(QProcess::nullDevice());
    FXvfb.setStandardErrorFile(QProcess::nullDevice());
    StartChild(FXvfb, "Xvfb", {FDisplay, "-screen", "0", Screen, "-nolisten", "tcp"});
    bool Ready = false;
    for (int Try = 0; Try < 100 && !Ready && FXvfb.state() == QProcess::Running; ++Try) {
        QThread::msleep(100);
        Ready = Answers(FDisplay);
    }
    if (!Ready)
        return false;
    qputenv("DISPLAY", FDisplay.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (WindowManager) {
        FWindowManager.setStandardOutputFile(QProcess::nullDevice());
        FWindowManager.setStandardErrorFile(QProcess::nullDevice());
        StartChild(FWindowManager, "openbox", {});
        QThread::msleep(500);
    }
    return true;
}

TXServer::~TXServer()
{
    for (QProcess* P : {&FWindowManager, &FXvfb}) {
        if (P->state() != QProcess::NotRunning) {
            P->kill();
            P->waitForFinished();
        }
    }
}
