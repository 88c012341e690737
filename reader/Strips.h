#pragma once

// The reader's first stage: the test window's strips, found by their yellow centre lines.

#include "Geometry.h"
#include "Stage.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

namespace Reading {

// The window's proportions: the strips' centre lines stand equally far apart, and a strip is this fraction of
// that distance high (a sixth of the window's height against 60 of its 205 design rows).
constexpr double StripOfSpacing = 205.0 / 360.0;
// The window's top row stands TopMargin of that distance above the top strip's centre line, its bottom row
// BottomMargin below the bottom one's: so the strips' layout keeps them at a window height of 600 rows and more.
constexpr double TopMargin = 0.93, BottomMargin = 0.49;

struct TYellowLine {
    TLine Line;
    double Left = 0, Right = 0; // extent along Line
    bool LeftCut = false, RightCut = false; // the end lies at the picture's border
    double Weight = 0;
};

struct TStrip {
    TYellowLine Yellow;
    bool LeftNearBorder = false; // its yellow line's left end
    double Spacing = 0; // to the neighbouring centre line, in picture pixels
};

// The strips of one pattern, top to bottom, and the part of the picture they span.
struct TPattern {
    std::vector<TStrip> Strips;
    cv::Rect2d Where;
};

// The picture's yellow pixels (255), as the strips' centre lines show: red and green alike and well above blue.
// Loose, for a line that blur and a JPEG's halved colour resolution have left dim and pale.
// (Inline: the mask asks it of every pixel of the picture.)
inline bool IsYellow(const cv::Vec3f& C, bool Loose)
{
    const float Least = Loose ? 0.15f : 0.25f, Blue = Loose ? 0.8f : 0.6f, Alike = Loose ? 0.65f : 0.72f;
    const float B = C[0], G = C[1], R = C[2];
    const float Low = std::min(R, G), High = std::max(R, G);
    return Low > Least && B < Blue * Low && Low > Alike * High;
}
cv::Mat YellowMask(const cv::Mat3f& Picture, bool Loose);

// How much of the strips' yellow lines a picture shows where they were found: of HoldSamples points along each,
// the share that is yellow, the least of the strips' (the labels' boxes break the lines). A video's next frame
// that shows less than HoldYellow of what its pattern's frame showed has moved.
constexpr int HoldSamples = 48;
constexpr double HoldYellow = 0.8;
double YellowShare(const cv::Mat3f& Picture, const TPattern& Pattern);

// Two strips at least, or why not.
TStage<TPattern> FindStrips(const cv::Mat3f& Picture);

} // namespace Reading
