/*
 * Sorts the arguments into one TCommandLine without touching Qt or changing Argv, so that
 * QApplication can still read its own options from it afterwards. The loop runs left to right and
 * the first help, version or wrong argument ends it: "--bogus --help" is reported as wrong, not
 * answered with help. Qt's options are only recognised by name and stepped over.
 */
#include "CommandLine.h"

#include <array>
#include <string_view>

namespace {

// Qt's command-line options that take a value, and those that take none, as QGuiApplication and QApplication read
// them (with one dash or two).
constexpr std::array<std::string_view, 14> QtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "style", "stylesheet", "session", "display", "geometry", "title", "name"};
// Names stand without dashes, as the parser strips them before the lookup. The table a name is in
// decides whether the argument after it is skipped too.
constexpr std::array<std::string_view, 5> QtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool Contains(const auto& List, std::string_view Name)
{
    for (std::string_view Item : List)
        if (Item == Name)
            return true;
    return false;
}

} // namespace

TCommandLine ParseCommandLine(int Argc, const char* const* Argv)
{
    TCommandLine Line;
    auto Wrong = [&Line](std::string Why) {
        Line.Action = TCommandLine::TAction::Wrong;
        Line.Error = std::move(Why);
        return Line;
    };
    for (int I = 1; I < Argc; ++I) {
        const std::string_view Arg = Argv[I];
        if (Arg == "-h" || Arg == "--help" || Arg == "--help-all") {
            Line.Action = TCommandLine::TAction::Help;
            return Line;
        }
        if (Arg == "-v" || Arg == "--version") {
            Line.Action = TCommandLine::TAction::Version;
            return Line;
        }
        if (Arg == "--frame-log") {
            if (I + 1 >= Argc)
                return Wrong("--frame-log needs a file");
            // The next argument is taken as it stands, even if it starts with a dash.
            Line.FrameLog = Argv[++I];
            continue;
        }
        if (Arg.starts_with("--frame-log=")) {
            Line.FrameLog = Arg.substr(std::string_view("--frame-log=").size());
            if (Line.FrameLog.empty())
                return Wrong("--frame-log needs a file");
            continue;
        }
        if (Arg.size() < 2 || Arg[0] != '-')
            continue; // a word that is no option is ignored, as it always was
        // Both "-style" and "--style" become "style".
        const std::string_view Name = Arg.substr(Arg[1] == '-' ? 2 : 1);
        if (Contains(QtFlags, Name))
            continue;
        if (Contains(QtOptionsWithValue, Name)) {
            if (I + 1 >= Argc)
                return Wrong(std::string(Arg) + " needs a value");
            // Steps over the value so that it is not read as an option: in "-title -v" the "-v" is
            // the title, not a request for the version.
            ++I;
            continue;
        }
        return Wrong("unknown option '" + std::string(Arg) + "'");
    }
    return Line;
}

// The text ends in a line break, so main prints it with none added, for help and after an error.
std::string UsageText(const std::string& Program)
{
    return "Usage: " + Program +
           " [options]\n"
           "Turns the screen into a timing pattern for testing a camera, photodiode or other detection set-up that "
           "watches it.\n"
           "\n"
           "Options:\n"
           "  -h, --help          Shows this help.\n"
           "  -v, --version       Shows the program's version.\n"
           "  --frame-log <file>  Writes one line of comma-separated values for every frame of the test window to\n"
           "                      <file>: what it showed and when the display lit it.\n"
           "\n"
           "Qt's own options (-platform, -display, -style and the like) are passed on to Qt.\n";
}
