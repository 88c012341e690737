#pragma once

// Judges the reader's readings of camera photos against what the camera recorded, and adds them up a set at a time.

#include "CameraModel.h"
#include "Reader.h"

#include <map>
#include <string>

struct TCameraScore {
    bool Sweep = false;        // the photo shows the line
    bool Read = false;         // a reading in milliseconds was given
    bool WithinPixel = false;  // each line within one window pixel's time of the truth
    bool Honest = false;       // the truth within each line's stated uncertainty
    bool Wrong = false;        // neither: off by more than a pixel and outside the uncertainty
    double ErrorMs = 0;        // the largest line's error
};

// A single line is judged against the start of the exposure of the window's top row and of its bottom row, for it
// stands for every row; two, the first against the top and the second against the bottom: against the frame the
// row began exposing in, or against the moment it began, whichever is nearer (a reading of the next frame is late
// by how long before that frame was lit the row began). For the flash and the black window, any reading at all
// counts (Read), and it is Wrong.
TCameraScore Score(const TFrameReading& Reading, const TCameraTruth& Truth);

// The readings of a picture of the window beside a video pipeline's picture of it (PhotoBeside), each taken for
// the window's or the copy's, whichever its pattern's extent covers more of, and judged against that one's truth.
struct TBesideScore {
    TFrameReading OfWindow, OfCopy; // nothing found (TSeen::None) where no reading is the window's or the copy's
    TCameraScore Window, Copy;
};
TBesideScore ScoreBeside(const std::vector<TFrameReading>& Readings, const TCameraTruth& Window,
                         const TCameraTruth& Copy);

struct TCameraTally {
    int Sweeps = 0, Read = 0, WithinPixel = 0, Honest = 0, Wrong = 0;
    int Others = 0, OthersRead = 0; // flash and black photos, and those given a number
    void Add(const TCameraScore& S);
};

// One line a set: cases, read %, within-a-pixel %, wrong, black/flash given a number.
std::string TallyTable(const std::map<std::string, TCameraTally>& Tallies, const std::string& Title);
