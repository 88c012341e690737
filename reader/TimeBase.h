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

// The tick's width in window pixels that the labels are read at: the one they read best at (Sought), or the one
// that the picture's pixels a tick over those a window pixel give (Given). Each misreads some pictures' labels:
// sought, small blurred labels come out wide by up to a quarter and read a digit more; given, the labels of a
// screen turned away are sampled too wide or too narrow (a window pixel across it is not one down it), and may
// all misread one digit alike.
enum class TLabelWidth { Sought, Given };

TStage<TTimeBase> FindTimeBase(const cv::Mat3f& Picture, const TNumbering& Numbering, const cv::Vec3d& V,
                               double WindowPixel, const TReadOptions& Options);

// A label read: the tick it stands at, as the scales number it, and the number its digits show.
struct TLabelSeen {
    Point2d Centre;
    long long Tick = 0, Value = 0;
};

// The labels legible at the scales' numbering, counted by whether each shows its tick's number times GridMs. Of
// those that do not, Consistent counts the most that one other numbering or time of a tick explains (each shows
// (its tick + K) times G, for one whole K and one whole G, at two ticks at least): a scale numbered a label step off
// or a --grid that is not the window's shows so, where labels misread by their blur disagree each its own way.
//
// Each label looked at is also compared whole with what the window draws for its tick's number at the scales'
// numbering and at numberings a label step or a few off: Compared counts those compared, AsScale those that read
// best at the scales' numbering, AsOther the most that read best at one other. Labels too blurred for their
// digits to be read one by one still tell a numbering from its neighbours so.
struct TLabelCheck {
    int Agree = 0, Disagree = 0, InView = 0, Consistent = 0;
    int AgreeTicks = 0; // the ticks whose labels agree
    int Compared = 0, AsScale = 0, AsOther = 0;
    // How far the labels' pixels fit the scales' numbering better than the next best of those others: the mean
    // of the differences over its standard error (0 where none could be compared).
    double Apart = 0;
};

TLabelCheck CompareLabels(const std::vector<TLabelSeen>& Labels, double GridMs);

TLabelCheck CheckLabels(const cv::Mat3f& Picture, const std::vector<TAbsolute>& Absolute, const cv::Vec3d& V,
                        double WindowPixel, const TDigitGlyphs& Digits, double GridMs,
                        TLabelWidth Width = TLabelWidth::Sought);

} // namespace Reading
