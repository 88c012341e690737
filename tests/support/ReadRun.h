#pragma once

// dadavidu3-read's work on its files run as the command runs it, with what it writes caught, for the reader's
// tests.

#include "ReadFiles.h"

#include <QString>

// What the reader printed for the files, the number of frames that showed the pattern, and what the readings
// added up to.
struct TRun {
    QString Out, Err;
    int Read = 0;
    TReadReport Report;
};

TRun Run(const TReadCommand& Command);
