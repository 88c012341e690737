#pragma once

// Reads the time from a photo or video frame of the test window: the milliseconds since the flash that its white
// line stands at, on the scale of the three strips.
//
// The pattern is found by its own features: the strips' yellow centre lines, the white labelled ticks and the
// coloured ones between them, and the window's left and right edges where the yellow lines end. Each strip gives
// its scale by its ticks (a projective fit, so that a photo taken at an angle reads right); the line, seen
// between the strips, is followed through the strips along the direction of the ticks and read on each scale.

#include <opencv2/core.hpp>

#include <string>
#include <vector>

struct TReadOptions {
    double TotalMs = 0; // the sweep's total time, where no two labels can be read; 0: not given
    double GridMs = 0;  // the time between two ticks; 0: not given
};

enum class TSeen { Sweep, Flash, Black, None };

const char* SeenName(TSeen Seen);

struct TLineReading {
    double Ms = 0;          // milliseconds since the flash
    double Uncertainty = 0; // milliseconds either side
    std::string Basis;      // what the reading and its uncertainty rest on
};

struct TFrameReading {
    TSeen Seen = TSeen::None;
    // One reading, or two (top and bottom) for a frame caught while the display changed.
    std::vector<TLineReading> Lines;
    std::string Reason; // for None, and for a sweep that could not be given in milliseconds
};

// Reads one picture (8-bit BGR, as OpenCV decodes it).
TFrameReading ReadFrame(const cv::Mat& Bgr, const TReadOptions& Options);
