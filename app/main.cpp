#include "Unit1.h"

#include "FrameLog.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    QApplication App(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(DADAVIDU3_VERSION));
    // The main window's closing ends the program, even while the test window is still shown.
    App.setQuitOnLastWindowClosed(false);

    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Turns the screen into a timing pattern for testing a camera, photodiode or other detection "
                       "set-up that watches it."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    const QCommandLineOption FrameLogOption(
        QStringLiteral("frame-log"),
        QStringLiteral("Writes one line of comma-separated values for every frame of the test window to <file>: "
                       "what it showed and when the display lit it."),
        QStringLiteral("file"));
    Parser.addOption(FrameLogOption);
    Parser.process(App);

    TFrameLog FrameLog;
    if (Parser.isSet(FrameLogOption)) {
        const QByteArray Path = Parser.value(FrameLogOption).toLocal8Bit();
        if (!FrameLog.Open(Path.toStdString())) {
            std::fprintf(stderr, "%s: cannot write the frame log '%s': %s\n", qPrintable(QApplication::applicationName()),
                         Path.constData(), std::strerror(errno));
            return 1;
        }
    }

    TForm1 Form1;
    if (FrameLog.IsOpen())
        Form1.Form2->SetFrameLog(&FrameLog);
    Form1.show();
    return App.exec();
}
