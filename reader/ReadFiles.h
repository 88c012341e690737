#pragma once

// dadavidu3-read's work on its files: each photo or video read frame by frame, and what was read written as a
// table or as comma-separated values.

#include "Reader.h"

#include <cstdio>
#include <string>
#include <vector>

struct TReadCommand {
    TReadOptions Options;
    bool Csv = false;
    std::vector<std::string> Files;
};

// Keeps OpenCV's own log (its decoders' attempts on a file they do not take) off the standard error.
void QuietOpenCv();

// Parses the arguments after the program's name; false with Error set for a usage error.
bool ParseReadCommand(const std::vector<std::string>& Arguments, TReadCommand& Command, std::string& Error);

// Reads every file and writes the results to Out and each file's errors to Err. The number of frames that showed
// the pattern (a sweep, the flash or the black window).
int ReadFiles(const TReadCommand& Command, std::FILE* Out, std::FILE* Err);
