#pragma once

// The program's command line, read before Qt is started, so that --help, --version and a wrong option are answered
// on a terminal that has no display. Qt's own options (-platform, -display, -style and the like) are left for Qt.

#include <string>

struct TCommandLine {
    enum class TAction { Run, Help, Version, Wrong };
    TAction Action = TAction::Run;
    std::string FrameLog; // empty: no frame log
    std::string Error;    // why the command line is wrong
};

TCommandLine ParseCommandLine(int Argc, const char* const* Argv);
// What --help prints, with Program as the program's name.
std::string UsageText(const std::string& Program);
