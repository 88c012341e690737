// dadavidu3-read [--total MS] [--grid MS] [--csv] [--plot FILE] [--interval S] [--original SIDE] FILE...
//
// Reads the time from photos and videos of the test window.

#include "DigitGlyphs.h"
#include "LargePages.h"
#include "ReadFiles.h"

#include <QApplication>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char Usage[] = "usage: dadavidu3-read [--total MS] [--grid MS] [--csv] [--plot FILE] [--interval S] "
                     "[--original left|right|top|bottom] FILE...\n";

// The reader's own messages go to the standard error as it was given; what the decoders' libraries write there
// themselves (FFmpeg's "[png @ ...]" lines on a file it cannot take, which OpenCV's log level does not reach) goes
// nowhere.
std::FILE* OwnStandardError()
{
    const int Own = dup(STDERR_FILENO);
    const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::FILE* Err = Own >= 0 ? fdopen(Own, "w") : nullptr;
    if (!Err || Null < 0) {
        if (Null >= 0)
            close(Null);
        return stderr;
    }
    fcntl(Own, F_SETFD, FD_CLOEXEC);
    setvbuf(Err, nullptr, _IOLBF, 0);
    dup2(Null, STDERR_FILENO);
    close(Null);
    return Err;
}

std::FILE* Messages = stderr;

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> Arguments(argv + 1, argv + argc);
    for (const std::string& A : Arguments)
        if (A == "--help" || A == "-h") {
            std::printf("%s"
                        "Reads the milliseconds since the flash from photos and videos of the test window.\n"
                        "  --total MS     the total time, where no two labels of the scale can be read\n"
                        "  --grid MS      the time between two ticks, where no two labels can be read\n"
                        "  --csv          one line of comma-separated values a frame, the summary as # lines\n"
                        "  --plot FILE    a plot of the readings, PNG (or SVG where FILE ends in .svg)\n"
                        "  --interval S   the trigger interval, for a copy of the window that shows an earlier cycle\n"
                        "  --original SIDE  which of two windows in a picture is the test window itself\n",
                        Usage);
            return 0;
        }
    QuietOpenCv();
    UseLargePagesForPictures();
    TReadCommand Command;
    std::string Error;
    if (!ParseReadCommand(Arguments, Command, Error)) {
        std::fprintf(stderr, "dadavidu3-read: %s\n%s", Error.c_str(), Usage);
        return 2;
    }
    Messages = OwnStandardError();
    // A video's progress is shown where the user watches the messages on a terminal and the readings go elsewhere;
    // where the readings come to the terminal themselves, they show how far it has come, and a line rewritten in
    // place would break into them.
    Command.Progress = isatty(fileno(Messages)) && !isatty(STDOUT_FILENO);
    // The labels' font and the plots, without a display: the reader shows no window, and Qt's notes on its set-up
    // (a runtime folder not set) are not the reader's to print.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Message) {
        if (Type == QtFatalMsg || Type == QtCriticalMsg)
            std::fprintf(Messages, "dadavidu3-read: %s\n", qPrintable(Message));
    });
    int QtArgc = 1;
    QApplication App(QtArgc, argv);
    const TDigitGlyphs Digits = DialogDigits();
    if (Digits.Advance > 0)
        Command.Options.Digits = &Digits;
    return ReadFiles(Command, stdout, Messages) > 0 ? 0 : 1;
}
