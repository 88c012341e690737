#pragma once

// Glass-to-glass latency from one picture: the test window and, beside it, its copy through a video pipeline (a
// camera, an encoder, a network, a player), both read; the original's reading less the copy's is how late the
// pipeline shows the window. Above the frame reader: it takes the patterns ReadPatterns found.

#include "Reader.h"

#include <string>
#include <vector>

// Which of two patterns is the test window itself.
enum class TOriginal { LargerReading, Left, Right, Top, Bottom };

struct TGlassOptions {
    TOriginal Original = TOriginal::LargerReading;
    double IntervalMs = 0; // the trigger interval, for a copy that shows an earlier cycle; 0: not given
};

struct TGlassToGlass {
    bool Copy = false;       // the picture shows a second pattern that gave a reading
    std::size_t OriginalPattern = 0; // which of the patterns is the original
    TLineReading Original, Copied;
    bool Known = false;      // the latency could be given
    double LatencyMs = 0, Uncertainty = 0;
    std::string Note;        // where the latency could not be given, or rests on the interval
};

// Compares the first two patterns (largest first, as ReadPatterns gives them) that gave a reading.
TGlassToGlass CompareWithCopy(const std::vector<TFrameReading>& Patterns, const TGlassOptions& Options);

// Parses "left", "right", "top" or "bottom".
bool ParseOriginal(const std::string& Text, TOriginal& Original);
