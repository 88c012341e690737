#pragma once

// The reader's second stage: each strip's scale, its ticks found along lines above and below its centre line,
// numbered and fitted in perspective; the screen's verticals, from the ticks; and the ticks numbered from the
// window's left edge, where the scale starts at 0.

#include "Peaks.h"
#include "Strips.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

namespace Reading {

// A labelled (white) tick stands every LabelStep ticks, from the window's left edge on; the coloured ones between
// come round in the same order after each.
constexpr int LabelStep = 5;

// Where the ticks are read: bands a quarter of a strip's height above and below its centre line, clear of the
// labels; the band's lines lie this far apart, in strip heights.
constexpr double BandOffset = 0.25;
constexpr double BandStep = 0.035;
constexpr int BandLines = 5;

// One line of a strip's band along which its ticks are read.
struct TScale {
    Point2d A, B;  // the sampled segment, left to right
    int Steps = 0; // samples along it
    std::vector<TPeak> Ticks;
    std::vector<double> Profile; // brightness along it
    std::vector<double> Index; // each tick's number, counted from the first seen, majors at multiples of 5
    bool MajorsKnown = false;
    std::vector<bool> White;   // where the majors are known: each tick's colour, a labelled tick's or not
    TProjective Fit;
    bool Fitted = false;
    double Residual = 0; // of the fit, in ticks
    double Spacing = 0;  // median samples between ticks
    Point2d At(double U) const { return A + (B - A) * (U / std::max(Steps - 1, 1)); }
    double UOf(double Fraction) const { return Fraction * std::max(Steps - 1, 1); }
};

// A strip's two bands of scale lines, above and below its centre line, BandLines lines each.
struct TStripScales {
    const TStrip* Strip = nullptr;
    std::vector<TScale> Band[2];
    // The spacing of the ticks on the middle lines of its bands, the larger; 0 where none.
    double TickSpacing() const;
};

struct TScales {
    std::vector<TStripScales> Strips;
    cv::Vec3d Vertical; // the vanishing point of the screen's verticals
};

// The scale's number at U (counted as its Index): its fit, put right by how far the fit stands off the ticks
// near U, a line through the offsets of up to LocalTicks of them within LocalReach ticks (LocalOff of a tick off
// the fit at most: any further is miscounted or not a tick), less LocalScatter times what their scatter about
// that line leaves uncertain of it at U. A lens too weak to be found bends a scale off its projective fit, the
// most near its ends.
constexpr int LocalTicks = 10;
constexpr double LocalReach = 5;
constexpr double LocalOff = 0.3;
constexpr double LocalScatter = 2;
double NumberAt(const TScale& S, double U);

// Whether the scale's numbering holds at U. A scale numbered right over all its ticks may still have counted two
// ticks as one where blur ran them together, and from there on numbers every tick one short; its white ticks then
// stand off the multiples of five: within MajorsReach ticks of U, two white ticks or more off them and none on them
// say it is Miscounted. Where half the ticks within LocalReach of U, four at least, stand further than LocalOff off
// the fit's numbers, it is Bent (a lens bends the scale half a tick off its fit near an end: which tick is which is
// not known there, on this scale).
constexpr double MajorsReach = 7;
enum class TNumberedAt { Right, Bent, Miscounted };
TNumberedAt NumberedAt(const TScale& S, double U);

// The scales of the pattern's strips, or why there are none.
TStage<TScales> FindScales(const cv::Mat3f& Picture, const TPattern& Pattern);

// Whether another picture (a video's next frame) shows the scales where they were: on every scale line a tick
// was numbered on, HoldShare of its ticks within HoldReach of a tick's spacing of where they stood.
constexpr double HoldShare = 0.8;
constexpr double HoldReach = 0.2;
bool ScalesHold(const cv::Mat3f& Picture, const TScales& Scales);

struct TAbsolute {
    const TScale* Scale;
    double Offset;    // added to the scale's numbers
    double RightEdge; // the window's right edge in ticks, or NaN where it is cut off
    double Width;     // the window's width in ticks, by this scale alone, or NaN
    const TStrip* Strip;
};

// Whether the scale's tick I, so numbered, is a labelled one.
inline bool Labelled(const TAbsolute& A, std::size_t I)
{
    return std::fmod(std::fabs(A.Scale->Index[I] + A.Offset), double(LabelStep)) < 0.5;
}


// The scales numbered from the window's left edge (Absolute), and every scale as numbered from its first tick
// seen, for the labels to number where the edge is cut off or may be (Unanchored; only where the labels can be
// read).
struct TNumbering {
    std::vector<TAbsolute> Absolute, Unanchored;
    bool Doubt = false;      // a yellow line ends near the picture's border: the edge seen may be a cut
    bool MustNumber = false; // no scale sees the window's left edge: the labels must number them
};

// A scale is numbered from the window's left edge where its ticks do not show the edge a label step later or
// more: not EdgeTicksLost or fewer of the EdgeTicks from the edge on against all but EdgeTicksLost of the next
// EdgeTicks, nor EdgeTicksLost or fewer of both together unless a white one (blur and a small picture lose ticks
// here and there, not a label step's worth at the edge alone, and the white ones last), each looked for within
// EdgeTickReach of where the ticks about the edge put it.
// Something yellow beside the window (a pencil, a cable) may carry a strip's yellow beyond the edge, which would
// number the scale a label step or more off.
constexpr int EdgeTicks = 5;
constexpr int EdgeTicksLost = 1;
constexpr double EdgeTickReach = 0.3;
// Scales that see both of the window's edges and make it a tick wider or narrower than most do are numbered
// wrongly. Where they split two ways alike, those whose ticks at their left edge are seen better by EdgeTiesBroken
// ticks a scale (of the 2 EdgeTicks from it) are taken, and where neither are, the wider.
constexpr double EdgeTiesBroken = 2;
TStage<TNumbering> NumberByEdges(const TScales& Scales, bool Labels);

// The window's right edge in ticks, where the strips show it; infinite where none does.
double WindowRightEdge(const std::vector<TAbsolute>& Absolute);

// Picture pixels a window pixel, across the scale, from the ticks' lengths; NaN where too few are measured.
double MeasureWindowPixel(const cv::Mat3f& Picture, const std::vector<TAbsolute>& Absolute, const cv::Vec3d& V);

} // namespace Reading
