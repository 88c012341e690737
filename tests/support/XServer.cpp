#include "XServer.h"

#include <QRegularExpression>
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
    // No reset when the last client leaves: what the tools set up between clients stays.
    QStringList Arguments{"-displayfd", QString::number(Pipe[1]), "-screen", "0", Options.Screen, "-nolisten", "tcp",
                          "-noreset"};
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
    // RandR monitors over the server's one output, as a desktop with several displays shows them to its clients.
    for (int I = 0; I < Options.Monitors.size(); ++I) {
        const QRegularExpressionMatch M =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$")).match(Options.Monitors[I]);
        if (!M.hasMatch())
            return false;
        // Sizes in millimetres at 96 pixels per inch.
        const auto Mm = [](const QString& Pixels) { return QString::number(Pixels.toInt() * 254 / 960); };
        const QString Geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(M.captured(1), Mm(M.captured(1)), M.captured(2), Mm(M.captured(2)),
                                          M.captured(3), M.captured(4));
        QProcess RandR;
        RandR.start("xrandr", {"--setmonitor", QStringLiteral("monitor-%1").arg(I), Geometry,
                                I == 0 ? QStringLiteral("screen") : QStringLiteral("none")});
        if (!RandR.waitForFinished(5000) || RandR.exitCode() != 0)
            return false;
    }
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
