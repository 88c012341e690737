#include "CommandLine.h"
#include "Unit1.h"

#include "FrameLog.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const ProgramName = "dadavidu3";

// What Qt says while it connects to the display: kept back, so that a display that cannot be had is told in one
// line instead of Qt's several (and its abort, which leaves a core dump behind).
std::vector<std::pair<QtMsgType, QString>> StartMessages;

void HoldStartMessage(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
    if (Type != QtFatalMsg) {
        StartMessages.emplace_back(Type, Message);
        return;
    }
    // Qt's first warning names the cause ("could not connect to display"); its fatal message only that no
    // platform plugin could be started.
    const QString Why = StartMessages.empty() ? Message.section(QLatin1Char('\n'), 0, 0) : StartMessages.front().second.trimmed();
    std::fprintf(stderr, "%s: cannot open the display: %s\n", ProgramName, qPrintable(Why));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    const TCommandLine Line = ParseCommandLine(argc, argv);
    switch (Line.Action) {
    case TCommandLine::TAction::Help:
        std::fputs(UsageText(ProgramName).c_str(), stdout);
        return 0;
    case TCommandLine::TAction::Version:
        std::printf("%s %s\n", ProgramName, DADAVIDU3_VERSION);
        return 0;
    case TCommandLine::TAction::Wrong:
        std::fprintf(stderr, "%s: %s\n\n%s", ProgramName, Line.Error.c_str(), UsageText(ProgramName).c_str());
        return 2;
    case TCommandLine::TAction::Run:
        break;
    }

    const QtMessageHandler Previous = qInstallMessageHandler(HoldStartMessage);
    QApplication App(argc, argv);
    qInstallMessageHandler(Previous);
    for (const auto& [Type, Message] : StartMessages)
        qt_message_output(Type, QMessageLogContext(), Message);
    StartMessages.clear();
    QApplication::setApplicationVersion(QStringLiteral(DADAVIDU3_VERSION));
    // The main window's closing ends the program, even while the test window is still shown.
    App.setQuitOnLastWindowClosed(false);

    TFrameLog FrameLog;
    if (!Line.FrameLog.empty() && !FrameLog.Open(Line.FrameLog)) {
        std::fprintf(stderr, "%s: cannot write the frame log '%s': %s\n", ProgramName, Line.FrameLog.c_str(),
                     std::strerror(errno));
        return 1;
    }

    TForm1 Form1;
    if (FrameLog.IsOpen())
        Form1.Form2->SetFrameLog(&FrameLog);
    Form1.show();
    return App.exec();
}
