#include "XServer.h"

#include <QThread>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

void StartChild(QProcess& Process, const QString& Program, const QStringList& Arguments)
{
    Process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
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

void StartQuiet(QProcess& Process, const QString& Program, const QStringList& Arguments)
{
    Process.setStandardOutputFile(QProcess::nullDevice());
    Process.setStandardErrorFile(QProcess::nullDevice());
    StartChild(Process, Program, Arguments);
}

} // namespace

bool TXServer::Start(const TOptions& Options)
{
    // The server writes the display number it chose to the pipe once it is ready for clients.
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return false;
    QStringList Arguments{"-displayfd", QString::number(Pipe[1]), "-screen", "0", Options.Screen, "-nolisten", "tcp"};
    if (Options.Fps > 0)
        Arguments << "-fakescreenfps" << QString::number(Options.Fps);
    FXvfb.setStandardOutputFile(QProcess::nullDevice());
    FXvfb.setStandardErrorFile(QProcess::nullDevice());
    // The pipe's write end is inherited by the server, which Qt's process leaves open.
    FXvfb.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    FXvfb.start("Xvfb", Arguments);
    const bool Started = FXvfb.waitForStarted();
    close(Pipe[1]);
    QByteArray Number;
    char C;
    while (Started && read(Pipe[0], &C, 1) == 1 && C != '\n')
        Number += C;
    close(Pipe[0]);
    if (Number.isEmpty())
        return false;
    FDisplay = ":" + QString::fromLatin1(Number);
    if (!Answers(FDisplay))
        return false;
    qputenv("DISPLAY", FDisplay.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (Options.WindowManager) {
        StartQuiet(FWindowManager, "openbox", {});
        QThread::msleep(500);
    }
    if (!Options.Compositor.isEmpty()) {
        StartQuiet(FCompositor, Options.Compositor, {});
        QThread::msleep(300);
    }
    return true;
}

TXServer::~TXServer()
{
    // The clients first, then the server, each asked to end and waited for.
    for (QProcess* P : {&FCompositor, &FWindowManager, &FXvfb}) {
        if (P->state() == QProcess::NotRunning)
            continue;
        P->terminate();
        if (!P->waitForFinished(5000)) {
            P->kill();
            P->waitForFinished();
        }
    }
}
