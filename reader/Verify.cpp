#include "Verify.h"

#include <algorithm>
#include <cmath>

namespace Reading {

namespace {

// The window's width in ticks may differ from --total over --grid by this much: the edges are found to within
// a tick's fraction, and the last tick may stand a pixel short of the edge.
constexpr double WidthTolerance = 1.0; // ticks
// Within this many ticks of the window's right edge a line seen in fewer gaps is taken, but not one that stands
// more than BeyondEdge past the edge: the line's left column stands two window pixels inside it.
constexpr double EdgeTicks = 1.0;
constexpr double BeyondEdge = 0.25;
// The fewest labels compared whole with the numberings near the scales' that confirm the scales' own.
constexpr int ConfirmingLabels = 10;
// Labels misread each its own way agree on another numbering fewer than one in this many.
constexpr int MisreadOnOne = 5;
// Standard errors by which the labels' fits at the scales' numbering, added up, stand above those at any other
// that confirm it; IllegibleApart where none of the labels' digits agree and the misread agree on no other.
constexpr double FitsApart = 3;
constexpr double IllegibleApart = 1;

bool SeenInEveryGap(TLineFound Line, int Strips, bool Alone, double RightEdge)
{
    auto Inner = [&](int G) { return G >= 1 && G < Strips; };
    // A line followed beyond the outer strip to the window's edge is seen there, whether or not that gap's row
    // (half the strips' spacing out) lies within the window.
    for (const auto& [Followed, G] : {std::pair(Line.ToTop, 0), std::pair(Line.ToBottom, Strips)})
        if (Followed && std::find(Line.Gaps.begin(), Line.Gaps.end(), G) == Line.Gaps.end())
            Line.Gaps.push_back(G);
    std::sort(Line.Gaps.begin(), Line.Gaps.end());
    // A line smeared by the exposure lies within the window, its right end too: a highlight beyond the window's
    // edge is as wide as a smear.
    if (Line.EndTicks > Line.Ticks && Line.EndTicks > RightEdge + BeyondEdge)
        return false;
    // Within a tick of the window's right edge the gaps' ends may see what lies beyond and lose the line: there it
    // is taken in one gap between the strips (never above or below them alone, where the screen's bezel may be),
    // and within the window: just beyond it stands the bezel, whose highlight is as narrow and bright as the line.
    // Its left column stands no further than BeyondEdge past the edge, as the yellow line's end gives it, however
    // many gaps show it, but where it is followed to the window's top or bottom row and the edge may have been
    // found short: the last label's box may hide the yellow line's end, and the edge is then found a tick short of
    // a labelled tick at most. (Where the edge stands further from the next one, the yellow ran on past the last
    // label's box, and what stands beyond it, followed out of the window, is the bezel's.)
    const bool ShortOfALabel = LabelStep * std::ceil(RightEdge / LabelStep) - RightEdge <= EdgeTicks;
    if (Line.Ticks > RightEdge - EdgeTicks)
        return (Line.Ticks <= RightEdge + BeyondEdge || ((Line.ToTop || Line.ToBottom) && ShortOfALabel)) &&
               (Line.Gaps.size() >= 2 || (Line.Gaps.size() == 1 && Inner(Line.Gaps[0])));
    if (Line.Gaps.size() < 2)
        return false;
    if (!Alone)
        return true;
    // Every gap but one (a label's box or a highlight may hide it in one), or every gap between the strips (those
    // above and below them may lie beyond the picture or the window).
    if (int(Line.Gaps.size()) >= Strips)
        return true;
    for (int G = 1; G < Strips; ++G)
        if (std::find(Line.Gaps.begin(), Line.Gaps.end(), G) == Line.Gaps.end())
            return false;
    return true;
}

// What the labels read show of the scale: nothing against it, another numbering, or too few agreeing with it
// where many disagree.
enum class TLabelVerdict { Stands, Another, Unconfirmed };

TLabelVerdict Verdict(const TLabelCheck& C)
{
    // A label read wrong now and then is no disagreement. A scale numbered wrong or a time of a tick that is not
    // the window's leaves few that agree, and the rest agreeing on another numbering (three at least: two misread
    // may agree on one by chance). Labels small and blurred are read wrong each its own way; then only those that
    // agree at two ticks or more (a misread seldom shows just the number its tick should have) confirm the scale.
    // But where half the labels or more, ten at least, read best whole as their ticks' numbers at the scales'
    // numbering, twice as many as at any numbering a label step or a few off, the labels confirm the scale however
    // their digits were read one by one. So do fewer, more than twice as many as at any other, where the digits
    // were misread each its own way: fewer than a fifth of the misread agree on one other numbering. (A --grid
    // that is not the window's may read best whole at the scales' numbering, its digits being alike; but then the
    // labels' digits, read right, agree on the window's own.)
    const bool Whole = C.Compared >= ConfirmingLabels && C.AsScale >= 2 * C.AsOther;
    const bool MisreadApart = MisreadOnOne * C.Consistent < C.Disagree;
    // And so do labels whose pixels, added up, fit the scales' numbering better than every other by more than
    // their scatter could make by chance, their digits misread each its own way. Where their digits say nothing
    // at all (none agree at two ticks, and the misread agree on no other numbering), a standard error is enough:
    // a scale numbered a label step off leaves such labels fitting its numbering no better than the next.
    const bool Illegible = MisreadApart && C.AgreeTicks < 2;
    const bool Confirmed = (Whole && (2 * C.AsScale >= C.Compared || (C.AsScale > 2 * C.AsOther && MisreadApart))) ||
                           (C.Compared >= ConfirmingLabels && MisreadApart &&
                            C.Apart >= (Illegible ? IllegibleApart : FitsApart));
    if (!Confirmed && C.Consistent >= 3 && 2 * C.Agree < C.Consistent)
        return TLabelVerdict::Another;
    if (!Confirmed && C.Disagree >= 2 && 2 * C.Agree < C.Disagree && C.AgreeTicks < 2)
        return TLabelVerdict::Unconfirmed;
    return TLabelVerdict::Stands;
}

} // namespace

std::optional<TRefusal> JudgeLabels(const TLabelCheck& C, const std::string& Basis)
{
    switch (Verdict(C)) {
    case TLabelVerdict::Another:
        return TRefusal{TSeen::Sweep, std::to_string(C.Consistent) + " of the labels read show another numbering "
                                      "than the scale's at " + Basis + " (is it the window's grid?)"};
    case TLabelVerdict::Unconfirmed:
        return TRefusal{TSeen::Sweep, std::to_string(C.Disagree) + " of the labels read disagree with the scale at " +
                                      Basis + ", and too few agree to confirm it"};
    case TLabelVerdict::Stands:
        break;
    }
    return std::nullopt;
}

std::optional<TRefusal> LabelsAgainst(const cv::Mat3f& Picture, const TTimeBase& Base, const cv::Vec3d& Vertical,
                                      double WindowPixel, const TReadOptions& Options)
{
    // (A time of a tick read from the labels agrees with them already.)
    if (Base.LabelGridMs > 0 || !Options.Digits)
        return std::nullopt;
    const TLabelCheck Sought = CheckLabels(Picture, Base.Absolute, Vertical, WindowPixel, *Options.Digits, Base.GridMs);
    // Labels too small and blurred to confirm the scale at the tick's width they read best at (read with a digit
    // more) may confirm it at the width the ticks give: read so, they must show no other numbering and agree with
    // the scale at two ticks or more. (Labels that show another numbering at the first width refuse it as they
    // did.)
    if (Verdict(Sought) == TLabelVerdict::Unconfirmed) {
        const TLabelCheck Given = CheckLabels(Picture, Base.Absolute, Vertical, WindowPixel, *Options.Digits,
                                              Base.GridMs, TLabelWidth::Given);
        if (Verdict(Given) == TLabelVerdict::Stands && Given.AgreeTicks >= 2)
            return std::nullopt;
    }
    return JudgeLabels(Sought, Base.Basis);
}

TStage<std::vector<TLineReading>> Verify(const std::vector<TLineFound>& Lines, const TVerifyInput& In)
{
    const TReadOptions& Options = *In.Options;
    const double RightEdge = WindowRightEdge(In.Base->Absolute);
    // Two lines seen apart are a frame caught while the display changed: the one above, the other below, their
    // gaps meeting at most in the one where the picture changed.
    // (Nor are two marks side by side in one gap, each seen there alone.)
    if (Lines.size() == 2 && Lines[0].Group != Lines[1].Group &&
        (Lines[0].Gaps.back() > Lines[1].Gaps.front() || (Lines[0].Gaps.size() == 1 && Lines[0].Gaps == Lines[1].Gaps)))
        return TRefusal{TSeen::Sweep, "two marks that are not one line above the other, as a frame caught while the "
                                      "display changed shows"};
    // (The top and bottom ends of one slanted line are one line.)
    const bool Alone = Lines.size() == 1 || Lines[0].Group == Lines[1].Group;
    // Where the display changed while the camera read the rows about an outer strip, the frame that the rows
    // beyond it saw shows in the gap beyond it alone: its line is that frame's where it is followed from the strip
    // to the window's top (bottom) row, reads earlier (later) than the other line, and the other is seen in every
    // other gap.
    auto OuterFrame = [&](std::size_t K) {
        if (Alone || Lines.size() != 2)
            return false;
        const TLineFound &L = Lines[K], &Other = Lines[1 - K];
        const bool Top = K == 0;
        const int Outer = Top ? 0 : In.Strips;
        if (L.Gaps != std::vector<int>{Outer} || !(Top ? L.ToTop : L.ToBottom) ||
            !(Top ? L.Reading.Ms < Other.Reading.Ms : L.Reading.Ms > Other.Reading.Ms))
            return false;
        for (int G = 0; G <= In.Strips; ++G) {
            const bool Followed = (G == 0 && Other.ToTop) || (G == In.Strips && Other.ToBottom);
            if (G != Outer && !Followed && std::find(Other.Gaps.begin(), Other.Gaps.end(), G) == Other.Gaps.end())
                return false;
        }
        return true;
    };
    for (std::size_t K = 0; K < Lines.size(); ++K)
        if (!SeenInEveryGap(Lines[K], In.Strips, Alone, RightEdge) && !OuterFrame(K))
            return TRefusal{TSeen::Sweep, "a mark that is not the sweep's line: it is not seen in every gap between "
                                          "the strips"};
    // Two frames' lines stand at most as far apart as the display moves the line while the camera reads its
    // rows, and a tick for where each is read: lines further apart are something else in the gaps.
    if (Lines.size() == 2 && Lines[0].Group != Lines[1].Group &&
        std::fabs(Lines[1].Reading.Ms - Lines[0].Reading.Ms) > RowsReadMs + std::fabs(In.Base->GridMs))
        return TRefusal{TSeen::Sweep, "marks in the gaps stand too far apart to be one line, or two frames' lines "
                                      "(something else in the gaps)"};
    if (In.Labels)
        return *In.Labels;
    if (Options.GridMs > 0 && Options.TotalMs > 0) {
        const double Right = WindowRightEdge(In.Base->Absolute);
        if (std::isfinite(Right) && std::fabs(Right - Options.TotalMs / Options.GridMs) > WidthTolerance)
            return TRefusal{TSeen::Sweep, "the window is " + std::to_string(int(std::lround(Right))) +
                                              " ticks wide, not --total over --grid"};
    }
    std::vector<TLineReading> Out;
    for (const TLineFound& L : Lines)
        Out.push_back(L.Reading);
    return Out;
}

} // namespace Reading
