// dadavidu3-read [--total MS] [--grid MS] [--csv] FILE...
//
// Reads the time from photos and videos of the test window.

#include "DigitGlyphs.h"
#include "ReadFiles.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    std::vector<std::string> Arguments(argv + 1, argv + argc);
    for (const std::string& A : Arguments)
        if (A == "--help" || A == "-h") {
            std::printf("usage: dadavidu3-read [--total MS] [--grid MS] [--csv] FILE...\n"
                        "Reads the milliseconds since the flash from photos and videos of the test window.\n"
                        "  --total MS  the total time, where no two labels of the scale can be read\n"
                        "  --grid MS   the time between two ticks, where no two labels can be read\n"
                        "  --csv       one line of comma-separated values a frame\n");
            return 0;
        }
    QuietOpenCv();
    TReadCommand Command;
    std::string Error;
    if (!ParseReadCommand(Arguments, Command, Error)) {
        std::fprintf(stderr, "dadavidu3-read: %s\nusage: dadavidu3-read [--total MS] [--grid MS] [--csv] FILE...\n",
                     Error.c_str());
        return 2;
    }
    // The labels' font, without a display: the reader shows no window, and Qt's notes on its set-up (a runtime
    // folder not set) are not the reader's to print.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Message) {
        if (Type == QtFatalMsg || Type == QtCriticalMsg)
            std::fprintf(stderr, "dadavidu3-read: %s\n", qPrintable(Message));
    });
    int QtArgc = 1;
    QGuiApplication App(QtArgc, argv);
    const TDigitGlyphs Digits = DialogDigits();
    if (Digits.Advance > 0)
        Command.Options.Digits = &Digits;
    return ReadFiles(Command, stdout, stderr) > 0 ? 0 : 1;
}
