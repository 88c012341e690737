#pragma once

// The reader's time base: milliseconds a tick, from the options or from the labels, each read against the
// digits of the font the window labels its scale with; and, where the window's left edge is cut off, the ticks
// numbered by the labels.

#include "Scales.h"

#include <string>
#include <vector>

namespace Reading {

struct TTimeBase {
    double GridMs = 0;            // milliseconds a tick
    std::string Basis;            // what it rests on
    double LabelGridMs = 0;       // where the labels gave it
    std::vector<TAbsolute> Absolute; // the scales, numbered from the window's left edge
};

TStage<TTimeBase> FindTimeBase(const cv::Mat3f& Picture, const TNumbering& Numbering, const cv::Vec3d& V,
                               double WindowPixel, const TReadOptions& Options);

// The labels legible at the scales' numbering, counted by whether each shows its tick's number times GridMs.
struct TLabelCheck {
    int Agree = 0, Disagree = 0, InView = 0;
};

TLabelCheck CheckLabels(const cv::Mat3f& Picture, const std::vector<TAbsolute>& Absolute, const cv::Vec3d& V,
                        double WindowPixel, const TDigitGlyphs& Digits, double GridMs);

} // namespace Reading
