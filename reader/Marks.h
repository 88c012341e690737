#pragma once

// The reader's marks: what stands in the gaps between the strips (and above and below them), where the line
// shows, or the flash.

#include "Scales.h"

#include <optional>
#include <vector>

namespace Reading {

struct TGapMark {
    Point2d Where;
    double Gap = 0;      // which gap: 0 above the first strip, counted down
    Point2d Along;       // the gap's direction, left to right
    double Reach = 0;    // how far the gap runs clear of the strips above and below the mark, in picture pixels
    double Background = 0;
    double Width = 0;    // how far the mark stands above its threshold along the gap, in picture pixels
};

// The brightness along a gap (Profile, sampled from A to B) less the glow of the strips' ticks beside it: the
// labelled ticks reach to their strip's edges, the others stop short, and their blur and bloom go on into the
// gap, the same every LabelStep ticks (a labelled tick's colours and length come round again). At each sample
// the darker two of the four samples one and two such steps either way, along the Scale's numbered ticks
// crossed on the screen's vertical (Vertical), are taken off, and the profile's background put back: the line,
// or a bar the exposure smeared, stands on one or two of them at most. Unchanged where the scale's ticks are not
// numbered.
std::vector<double> LessTickGlow(const std::vector<double>& Profile, Point2d A, Point2d B, const TScale& Scale,
                                 const cv::Vec3d& Vertical);

// The marks in the gaps: narrow, bright, with the window's black on both sides. Refused as the flash where the
// gaps are bright, as the black window where they hold no mark.
TStage<std::vector<TGapMark>> FindMarks(const cv::Mat3f& Picture, const TScales& Scales);

// Whether the gaps are lit as the flash lights them, looked along as FindMarks looks, with the strips alone:
// the flash's light may take the ticks' contrast away, where the strips' yellow is still found.
bool GapsLit(const cv::Mat3f& Picture, const TPattern& Pattern);

// The line's brightness across the scale at a mark, in ticks (ProfileBins) at PixelsATick, averaged over the rows
// of the gap along Up (the line's direction): one row holds a few pixels of noise, a gap tens of rows. Centred
// on the line's middle, where it lies within a tenth of a tick of the mark.
std::vector<double> LineShape(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up, double PixelsATick);

// The line's full width at half its brightness across the scale at a mark (Half), and at FootLevel of it (Foot),
// in picture pixels, averaged over the rows of the gap along Up as LineShape is: wider than the line's two
// window pixels and the blur where the exposure smeared it across the screen. A smeared bar's width runs across
// dips narrower than Dip picture pixels (the monitor's columns of subpixels stripe it): 0 takes the first. (Its
// foot holds what the half width leaves out: the frames an exposure saw only in part, fainter at the bar's ends.)
// Middle is where the middle of its width at half its height stands along the gap from the mark, in picture
// pixels: a mark found on a bar may be one of its bumps.
constexpr double FootLevel = 0.1;
struct TLineWidth {
    double Half = 0, Foot = 0;
    double Middle = 0;
};
TLineWidth LineWidth(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up, double Dip = 0);

// A bar the exposure smeared wide may show dips (the monitor's columns of subpixels, the frames it saw) deep
// enough in the gap's row to part it into marks side by side. Measured across dips narrower than Dip, as LineWidth
// does, along the screen's vertical (Vertical, the point the verticals meet at), each such mark lies within the
// other's bar, and together they span half of it or more: they are one mark, at the bar's middle. Lines apart,
// with the black between them, stay apart, and so do bumps on a wide glow.
std::vector<TGapMark> OneMarkABar(const cv::Mat3f& Picture, const std::vector<TGapMark>& Marks,
                                  const cv::Vec3d& Vertical, double Dip);

// Whether the mark is seen the gap's height through: half the gap's reach either way along Up (the line's
// direction) it stands as bright as half of it, within a picture pixel or two. A labelled tick's end that reaches
// into the gap, or a speck, does not.
bool SeenAcrossTheGap(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up);

// The line followed from From, a point of it at a strip's outer edge, along Out (away from the strips) through the
// black between the strips and the window's edge, to where it ends: the window's top or bottom row, where a
// rolling shutter shows the time its first or last row saw. Across is the screen's horizontal there; HalfWidth the
// line's width at half its height, Contrast its brightness above the black; where it stops, it is looked for
// within Jump either way: a display that changed while the rows were read shows the rows beyond a frame's line
// elsewhere. Where each line seen in turn ends; none where it runs to the picture's border (Border) or is seen
// nowhere.
struct TLineEnds {
    std::vector<Point2d> Ends;
    bool Followed = true; // the first is the line at From; not where it stops at the strip and another is seen
    bool Broken = false;  // where the last line stops, another begins that is seen too short a way to be taken
    bool Border = false;  // followed to the picture's border: where it ends is not known
    // Where the last line stops, another seen at once for too short a way to be taken, or too dim to be
    // followed: a speck, or another frame's line in the few rows at the window's edge that saw it (the rest of
    // its rows lost in the bezel's light).
    std::vector<Point2d> Brief;
};
TLineEnds LineEnds(const cv::Mat3f& Picture, Point2d From, Point2d Out, Point2d Across, double HalfWidth,
                   double Contrast, double Jump);

} // namespace Reading
