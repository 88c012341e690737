#pragma once

// The reader's marks: what stands in the gaps between the strips (and above and below them), where the line
// shows, or the flash.

#include "Scales.h"

#include <vector>

namespace Reading {

struct TGapMark {
    Point2d Where;
    double Gap = 0;      // which gap: 0 above the first strip, counted down
    Point2d Along;       // the gap's direction, left to right
    double Reach = 0;    // how far the gap runs clear of the strips above and below the mark, in picture pixels
    double Background = 0;
};

// The marks in the gaps: narrow, bright, with the window's black on both sides. Refused as the flash where the
// gaps are bright, as the black window where they hold no mark.
TStage<std::vector<TGapMark>> FindMarks(const cv::Mat3f& Picture, const TScales& Scales);

// The line's brightness across the scale at a mark, in ticks (ProfileBins) at PixelsATick, averaged over the rows
// of the gap along Up (the line's direction): one row holds a few pixels of noise, a gap tens of rows. Centred
// on the line's middle, where it lies within a tenth of a tick of the mark.
std::vector<double> LineShape(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up, double PixelsATick);

} // namespace Reading
