#include "Reader.h"

#include "FrameOnDemand.h"
#include "Lens.h"
#include "LineReading.h"
#include "Marks.h"
#include "Picture.h"
#include "Scales.h"
#include "Strips.h"
#include "TimeBase.h"
#include "Verify.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

using namespace Reading;

const char* SeenName(TSeen Seen)
{
    switch (Seen) {
    case TSeen::Sweep:
        return "sweep";
    case TSeen::Flash:
        return "flash";
    case TSeen::Black:
        return "black";
    case TSeen::None:
        return "none";
    }
    return "";
}

// The pattern's geometry as one frame showed it, kept for the next frames of a video. Its parts point into one
// another (the scales at their strips, the time base's at its scales), so it is built in place and never moved.
struct TFollower::TKept {
    TLens Lens;
    TLensMaps Maps; // where Lens.K is not 0
    TPattern Pattern;
    TScales Scales;
    double WindowPixel = 0;
    TTimeBase Base;
    TTickShape Tick;
    double Yellow = 0; // the share of the yellow lines the frame showed
    std::optional<TRefusal> Labels; // what the frame's labels said of its scale (LabelsAgainst)
    cv::Size Size;     // of the frame
    cv::Rect2d Where;  // the pattern's extent in the frame as the lens took it (AsTaken)
    // What the next frames' checks and reading look at: the pattern and its surroundings in the straightened
    // picture (Around), and the part of the frame that it comes from (Taken; the same where there is no lens).
    cv::Rect Around, Taken;
    bool Complete = false;
};

namespace {

// The pattern and what its stages look at around it: half a strip's spacing above and below its strips (in the
// pattern already), the line's black beyond the window's edges, the ticks' ends.
cv::Rect Surroundings(const TPattern& Pattern, const TScales& Scales, cv::Size Size)
{
    constexpr double Beyond = 16; // picture pixels
    double Grow = Beyond;
    for (const TStripScales& S : Scales.Strips)
        Grow = std::max(Grow, S.Strip->Spacing + 2 * S.TickSpacing() + Beyond);
    const cv::Rect2d& W = Pattern.Where;
    const cv::Rect Around(cv::Point(int(std::floor(W.x - Grow)), int(std::floor(W.y - Grow))),
                          cv::Point(int(std::ceil(W.br().x + Grow)) + 1, int(std::ceil(W.br().y + Grow)) + 1));
    return Around & cv::Rect(cv::Point(0, 0), Size);
}

// The pattern's extent in the picture as the lens took it, from its extent in the straightened picture: the
// edges of that taken back through the lens (which bows them), a few points an edge.
cv::Rect2d AsTaken(const cv::Rect2d& Where, const TLens& Lens)
{
    if (Lens.K == 0 || Where.empty())
        return Where;
    constexpr int Steps = 16;
    std::vector<cv::Point2f> Edges;
    for (int I = 0; I <= Steps; ++I) {
        const double X = Where.x + Where.width * I / Steps, Y = Where.y + Where.height * I / Steps;
        for (const Point2d P :
             {Point2d(X, Where.y), Point2d(X, Where.br().y), Point2d(Where.x, Y), Point2d(Where.br().x, Y)})
            Edges.emplace_back(Lens.Distort(P));
    }
    return cv::boundingRect(Edges);
}

// The line in the gaps read on the pattern's geometry, and checked against the picture and the labels' verdict.
TFrameReading ReadOn(const cv::Mat3f& Picture, const TFollower::TKept& G, const TReadOptions& Options)
{
    TFrameReading Result;
    Result.Where = G.Where;
    Result.LabelGridMs = G.Base.LabelGridMs;
    // 8. What stands in the gaps: the line, or the flash, or nothing (the black window).
    const TStage<std::vector<TGapMark>> Marks = FindMarks(Picture, G.Scales);
    if (Refused(Marks, Result))
        return Result;
    // 9. The line read where it crosses the scales.
    const TStage<std::vector<TLineFound>> Lines =
        ReadLines(Picture, G.Pattern, *Marks, G.Base, G.Scales.Vertical, G.WindowPixel, G.Tick);
    if (Refused(Lines, Result))
        return Result;
    // 10. The reading checked against the picture.
    const TStage<std::vector<TLineReading>> Checked =
        Verify(*Lines, {int(G.Pattern.Strips.size()), &G.Base, &Options, G.Labels ? &*G.Labels : nullptr});
    if (Refused(Checked, Result))
        return Result;
    Result.Seen = TSeen::Sweep;
    Result.Lines = *Checked;
    return Result;
}

// The full search: the pattern's geometry found in the picture (and kept in G), then the line read on it.
TFrameReading Search(cv::Mat3f Picture, const TReadOptions& Options, TFollower::TKept& G)
{
    TFrameReading Result;
    // 2. The strips, by their yellow centre lines, and 3. each strip's scale, and the screen's verticals.
    bool StripsFound = false;
    auto StripsAndScales = [&]() -> TStage<TScales> {
        StripsFound = false;
        TStage<TPattern> Pattern = FindStrips(Picture);
        if (!Pattern)
            return Pattern.Refusal();
        StripsFound = true;
        G.Pattern = std::move(*Pattern);
        Result.Where = AsTaken(G.Pattern.Where, G.Lens);
        return FindScales(Picture, G.Pattern);
    };
    // (Where the strips are found and their ticks are not, the gaps lit say the flash lost them in its light.)
    auto NoScales = [&]() {
        if (StripsFound && GapsLit(Picture, G.Pattern)) {
            Result.Seen = TSeen::Flash;
            Result.Reason.clear();
        }
        return Result;
    };
    TStage<TScales> Scales = StripsAndScales();
    if (Refused(Scales, Result))
        return NoScales();
    // 4. The lens: where the strips bend, the picture is straightened and its strips and scales are found again.
    // (Yellow lines without ticks, a desk's or a poster's, are not straightened: a lens fitted to them would be
    // no camera's, and the maps cost more than the rest of the search.)
    G.Lens = FindLens(Picture, G.Pattern);
    if (G.Lens.K != 0) {
        G.Maps = LensMaps(Picture.size(), G.Lens);
        Picture = Undistorted(Picture, G.Maps);
        Scales = StripsAndScales();
        if (Refused(Scales, Result))
            return NoScales();
    }
    G.Scales = std::move(*Scales);
    // 5. Whether the gaps show the flash or nothing: that is what the picture shows, whatever follows.
    TFrameReading Gaps;
    const TStage<std::vector<TGapMark>> Marks = FindMarks(Picture, G.Scales);
    Refused(Marks, Gaps);
    const bool Empty = Gaps.Seen == TSeen::Flash || Gaps.Seen == TSeen::Black;
    Gaps.Where = Result.Where;
    // 6. The ticks numbered from the window's left edge, and the size of a window pixel.
    const TStage<TNumbering> Numbering = NumberByEdges(G.Scales, Options.Digits != nullptr);
    if (Refused(Numbering, Result))
        return Empty ? Gaps : Result;
    G.WindowPixel = MeasureWindowPixel(Picture, Numbering->Absolute, G.Scales.Vertical);
    // 7. Milliseconds a tick, from the options or the labels.
    TStage<TTimeBase> Base = FindTimeBase(Picture, *Numbering, G.Scales.Vertical, G.WindowPixel, Options);
    if (Refused(Base, Result)) {
        if (Empty)
            return Gaps;
        // Without milliseconds, the marks' places in ticks still tell the black window (what the gaps show
        // stands beyond its edges) from a sweep, as they do where the time of a tick is known.
        if (Marks && !Numbering->Absolute.empty()) {
            TTimeBase Ticks;
            Ticks.GridMs = 1;
            Ticks.Absolute = Numbering->Absolute;
            TFrameReading Lines;
            if (Refused(ReadLines(Picture, G.Pattern, *Marks, Ticks, G.Scales.Vertical, G.WindowPixel,
                                  MeasureTickShape(Ticks.Absolute)),
                        Lines) &&
                Lines.Seen == TSeen::Black) {
                Lines.Where = Result.Where;
                return Lines;
            }
        }
        return Result;
    }
    G.Base = std::move(*Base);
    G.Tick = MeasureTickShape(G.Base.Absolute);
    G.Yellow = YellowShare(Picture, G.Pattern);
    G.Size = Picture.size();
    G.Where = Result.Where;
    G.Around = Surroundings(G.Pattern, G.Scales, G.Size);
    G.Taken = G.Lens.K != 0 ? TakenFrom(G.Maps, G.Around) & cv::Rect(cv::Point(0, 0), G.Size) : G.Around;
    // (The flash lights what lies around the strips, where the ticks' ends are measured: its frame's geometry is
    // not kept.)
    G.Complete = Gaps.Seen != TSeen::Flash;
    // The labels looked at once, for every frame read on this geometry.
    if (G.Complete)
        G.Labels = LabelsAgainst(Picture, G.Base, G.Scales.Vertical, G.WindowPixel, Options);
    return Empty ? Gaps : ReadOn(Picture, G, Options);
}

// ReadFrame, with the picture in floats written into Buffer where it has the picture's size (the passes over one
// photo share it: a fresh buffer of a 12-megapixel photo is 146 MB of pages for the kernel to clear).
TFrameReading ReadInto(const cv::Mat& Bgr, const TReadOptions& Options, cv::Mat3f& Buffer)
{
    TFrameReading Result;
    // 1. The picture, in floats and white-balanced.
    TStage<cv::Mat3f> Picture = NormalisedPicture(Bgr, Buffer);
    if (Refused(Picture, Result))
        return Result;
    Buffer = *Picture;
    TFollower::TKept Geometry;
    return Search(*Picture, Options, Geometry);
}

} // namespace

TFrameReading ReadFrame(const cv::Mat& Bgr, const TReadOptions& Options)
{
    cv::Mat3f Buffer;
    return ReadInto(Bgr, Options, Buffer);
}

TFollower::TFollower(TReadOptions Options) : Options(std::move(Options)) {}

TFollower::~TFollower() = default;

std::optional<TFrameReading> TFollower::ReadKept(const cv::Mat& Bgr, TFrameOnDemand& Frame) const
{
    if (!Kept || Bgr.size() != Kept->Size)
        return std::nullopt;
    // Only the part of the frame that the checks and reading look at is turned into floats (and straightened),
    // as they look at it; the rest of the buffers is black.
    if (!Frame.Begin(Bgr, Kept->Taken, Kept->Around, Kept->Lens.K != 0 ? &Kept->Maps : nullptr))
        return std::nullopt;
    const TLookingAt Looking(Frame);
    const cv::Mat3f& Picture = Frame.Picture();
    if (!(YellowShare(Picture, Kept->Pattern) >= HoldYellow * Kept->Yellow && ScalesHold(Picture, Kept->Scales)))
        return std::nullopt;
    return ReadOn(Picture, *Kept, Options);
}

TFrameReading TFollower::SearchAnew(const cv::Mat& Bgr)
{
    TFrameReading Result;
    const TStage<cv::Mat3f> Picture = NormalisedPicture(Bgr, Whole);
    if (Refused(Picture, Result)) {
        Kept.reset();
        return Result;
    }
    Whole = *Picture;
    ++SearchCount;
    auto Found = std::make_unique<TKept>();
    Result = Search(*Picture, Options, *Found);
    if (Found->Complete)
        Kept = std::move(Found);
    else
        Kept.reset();
    return Result;
}

TFrameReading TFollower::Read(const cv::Mat& Bgr)
{
    // The frame shows the kept pattern where it was: read on its geometry. Else it shows the pattern elsewhere,
    // or none was kept: searched for anew.
    if (!Own)
        Own = std::make_unique<TFrameOnDemand>();
    std::optional<TFrameReading> On = ReadKept(Bgr, *Own);
    return On ? std::move(*On) : SearchAnew(Bgr);
}

std::vector<TFrameReading> TFollower::Read(const std::vector<cv::Mat>& Frames)
{
    const std::size_t Count = Frames.size();
    std::vector<TFrameReading> Out;
    Out.reserve(Count);
    std::vector<std::optional<TFrameReading>> On(Count);
    while (Out.size() < Count) {
        const std::size_t From = Out.size();
        std::fill(On.begin() + std::ptrdiff_t(From), On.end(), std::nullopt);
        if (Kept) {
            while (Side.size() < Count - From)
                Side.push_back(std::make_unique<TFrameOnDemand>());
            cv::parallel_for_(cv::Range(int(From), int(Count)), [&](const cv::Range& Range) {
                for (int F = Range.start; F < Range.end; ++F)
                    On[std::size_t(F)] = ReadKept(Frames[std::size_t(F)], *Side[std::size_t(F) - From]);
            }, double(Count - From));
        }
        for (std::size_t F = From; F < Count && On[F]; ++F)
            Out.push_back(std::move(*On[F]));
        if (Out.size() < Count)
            Out.push_back(SearchAnew(Frames[Out.size()]));
    }
    return Out;
}

std::vector<TFrameReading> ReadPatterns(const cv::Mat& Bgr, const TReadOptions& Options, TFollower* Follower)
{
    // Each pattern read is blanked out of the picture, a little beyond its strips, and the rest read again.
    constexpr int MostPatterns = 4;
    constexpr double Beyond = 0.03;
    // A pattern found in the rest that spans at most a quarter of the picture with Around of its size on each side
    // is read again from that part alone: the rest's white balance is that of whatever is brightest in it, a desk
    // or a wall where the copy is small, and at that gain the copy's black and the bezel around it are as light as
    // a flash.
    constexpr double Around = 0.25;
    cv::Mat3f Buffer;
    TFrameReading Last = Follower ? Follower->Read(Bgr) : ReadInto(Bgr, Options, Buffer);
    std::vector<TFrameReading> Out{Last};
    cv::Rect2d Blank = Last.Where;
    cv::Mat Rest;
    for (int Read = 1; Read < MostPatterns && !Blank.empty(); ++Read) {
        if (Rest.empty())
            Rest = Bgr.clone();
        const double Grow = Beyond * std::max(Blank.width, Blank.height);
        cv::rectangle(Rest, cv::Rect(cv::Point(int(Blank.x - Grow), int(Blank.y - Grow)),
                                     cv::Point(int(Blank.br().x + Grow) + 1, int(Blank.br().y + Grow) + 1)),
                      cv::Scalar::all(0), cv::FILLED);
        Last = ReadInto(Rest, Options, Buffer);
        Blank = Last.Where;
        if (Blank.empty())
            break;
        const double Margin = Around * std::max(Blank.width, Blank.height);
        const cv::Rect Part = cv::Rect(cv::Point(int(Blank.x - Margin), int(Blank.y - Margin)),
                                       cv::Point(int(Blank.br().x + Margin) + 1, int(Blank.br().y + Margin) + 1)) &
                              cv::Rect(0, 0, Rest.cols, Rest.rows);
        if (4.0 * Part.area() <= double(Rest.total())) {
            TFrameReading Alone = ReadFrame(Rest(Part), Options);
            if (!Alone.Where.empty()) {
                Alone.Where += cv::Point2d(Part.tl());
                Blank |= Alone.Where;
                Last = std::move(Alone);
            }
        }
        Out.push_back(Last);
    }
    // Yellow lines that are not the window's (a poster, a cable: no ticks on them) are no pattern where anything
    // else in the picture shows one.
    if (std::any_of(Out.begin(), Out.end(), [](const TFrameReading& R) { return R.Seen != TSeen::None; }))
        Out.erase(std::remove_if(Out.begin(), Out.end(), [](const TFrameReading& R) { return R.Seen == TSeen::None; }),
                  Out.end());
    std::stable_sort(Out.begin(), Out.end(),
                     [](const TFrameReading& A, const TFrameReading& B) { return A.Where.area() > B.Where.area(); });
    return Out;
}
