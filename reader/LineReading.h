#pragma once

// The reader's reading: each mark followed along the screen's vertical through the scales, the marks grouped into
// lines, and each line read at its left column, with its uncertainty.

#include "Marks.h"
#include "TimeBase.h"

#include <vector>

namespace Reading {

// The shape of a labelled (white) tick across the scale, in ticks (ProfileBins), as the camera and its blur made
// it, with its width (RmsWidth).
struct TTickShape {
    std::vector<double> Shape;
    double BlurWidth = 0;
};

TTickShape MeasureTickShape(const std::vector<TAbsolute>& Absolute);

// The width of a bright bar whose full width at half its height is LineWidth, under the blur that widens a bar of
// Pixel (a tick) to TickWidth at half its height, the blur taken as Gaussian; 0 where LineWidth is no wider than
// the blur alone makes a bar of no width. Pixel 0: a tick of no width (all its width blur).
double BarWidth(double LineWidth, double TickWidth, double Pixel);

// A camera reads its rows in a 25th of a second at the slowest: while it does, the display moves the line on by
// no more than this (a rolling shutter's slant, a frame caught while the display changed).
constexpr double RowsReadMs = 40;

// A line the marks show: its reading, where it stands on the scale in ticks (its left column), and the gaps it was
// seen in (0 above the first strip, counted down).
struct TLineFound {
    TLineReading Reading;
    double Ticks = 0;
    double EndTicks = 0; // where a smeared line's right end stands (its last column); Ticks where not smeared
    std::vector<int> Gaps;
    bool ToTop = false, ToBottom = false; // followed from the outer strip to the window's top or bottom row
    int Group = 0; // the marks it was read from
};

// The lines the marks show: one, or two (top, then bottom) for a frame caught while the display changed. Each is
// followed beyond the pattern's first and last strips to the window's top and bottom rows. Refused as the black
// window where every mark lies beyond the window, as a sweep that cannot be read where the scales disagree where
// it crosses them.
TStage<std::vector<TLineFound>> ReadLines(const cv::Mat3f& Picture, const TPattern& Pattern,
                                          const std::vector<TGapMark>& Marks, const TTimeBase& Base,
                                          const cv::Vec3d& V, double WindowPixel, const TTickShape& Tick);

} // namespace Reading
