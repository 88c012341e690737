#include "Marks.h"

#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Reading {

std::vector<double> LessTickGlow(const std::vector<double>& Profile, Point2d A, Point2d B, const TScale& Scale,
                                 const cv::Vec3d& Vertical)
{
    if (Scale.Index.size() != Scale.Ticks.size() || Profile.size() < 2)
        return Profile;
    const double Last = double(Profile.size() - 1);
    // Each tick's number and where the screen's vertical through it crosses the gap, in samples; both rising.
    std::vector<std::pair<double, double>> Ticks;
    for (std::size_t K = 0; K < Scale.Ticks.size(); ++K)
        if (const auto F = Cross(Through(Scale.At(Scale.Ticks[K].U), Vertical), A, B);
            F && (Ticks.empty() || (Scale.Index[K] > Ticks.back().first && *F * Last > Ticks.back().second)))
            Ticks.emplace_back(Scale.Index[K], *F * Last);
    // (Where fewer than two steps' ticks are numbered, the steps are not known along the gap.)
    constexpr std::size_t Numbered = 2 * LabelStep;
    if (Ticks.size() < Numbered)
        return Profile;
    // One along the other, between the ticks; nothing beyond the first and last.
    auto Between = [&](double X, bool OfNumber) -> std::optional<double> {
        auto Key = [&](const std::pair<double, double>& T) { return OfNumber ? T.first : T.second; };
        auto Value = [&](const std::pair<double, double>& T) { return OfNumber ? T.second : T.first; };
        const auto Upper = std::lower_bound(Ticks.begin(), Ticks.end(), X,
                                            [&](const std::pair<double, double>& T, double V) { return Key(T) < V; });
        if (Upper == Ticks.end() || (Upper == Ticks.begin() && Key(*Upper) > X))
            return std::nullopt;
        if (Upper == Ticks.begin())
            return Value(*Upper);
        const auto Lower = Upper - 1;
        return Value(*Lower) + (Value(*Upper) - Value(*Lower)) * (X - Key(*Lower)) / (Key(*Upper) - Key(*Lower));
    };
    const double Black = Background(Profile);
    std::vector<double> Out(Profile.size());
    for (std::size_t K = 0; K < Profile.size(); ++K) {
        // The two darkest of the four (a line, or a smeared bar, may stand on one or two of them).
        double Darkest = HUGE_VAL, Next = HUGE_VAL;
        if (const auto T = Between(double(K), false))
            for (const double Shift : {-2.0, -1.0, 1.0, 2.0})
                if (const auto U = Between(*T + Shift * LabelStep, true)) {
                    const double V = At(Profile, *U);
                    Next = std::min(Next, std::max(Darkest, V));
                    Darkest = std::min(Darkest, V);
                }
        const double Under = Darkest == HUGE_VAL ? Black : Next == HUGE_VAL ? Darkest : (Darkest + Next) / 2;
        Out[K] = Profile[K] - Under + Black;
    }
    return Out;
}

TStage<std::vector<TGapMark>> FindMarks(const cv::Mat3f& Picture, const TScales& Scales)
{
    // The gaps between the strips (and above and below them) hold the line, or the flash.
    const double Size = std::max(Picture.cols, Picture.rows);
    const cv::Vec3d& V = Scales.Vertical;
    const std::size_t Strips = Scales.Strips.size();
    std::vector<TGapMark> Marks;
    double BrightSamples = 0, AllSamples = 0;
    for (std::size_t G = 0; G <= Strips; ++G) {
        // Half the strips' spacing above the first centre line, and below each centre line after it but the
        // last: the window's bottom row stands nearly as far below that, and the gap beneath it is looked along
        // halfway from the strip's edge to that row, within the window.
        constexpr double Beyond = 8; // picture pixels
        // It runs between the window's edges, which stand on the screen's verticals through the strip's ends.
        const TStripScales& RefScales = Scales.Strips[G == 0 ? 0 : G - 1];
        const TStrip& Ref = *RefScales.Strip;
        const TLine& Base = Ref.Yellow.Line;
        const double Off = G == 0 ? -0.5 : G == Strips ? (StripOfSpacing / 2 + BottomMargin) / 2 : 0.5;
        Point2d Left = Base.Point(Ref.Yellow.Left) + Down(Base.D) * (Off * Ref.Spacing);
        Point2d Right = Base.Point(Ref.Yellow.Right) + Down(Base.D) * (Off * Ref.Spacing);
        {
            const Point2d A = Left, B = Right;
            const auto L = Cross(Through(Base.Point(Ref.Yellow.Left), V), A, B);
            const auto R = Cross(Through(Base.Point(Ref.Yellow.Right), V), A, B);
            // The yellow line stops short of the window's edges behind the first and last labels, which may
            // reach a tick or more; and the gap is sampled a little further, so that a line at an edge is seen
            // with what lies beyond.
            const double Inset = -(Beyond + 1.5 * RefScales.TickSpacing()) / std::max(Norm(B - A), 1.0);
            if (L && R && *L < *R) {
                Left = A + (B - A) * (*L + Inset);
                Right = A + (B - A) * (*R - Inset);
            }
        }
        const int Steps = int(std::ceil(Norm(Right - Left))) + 1;
        if (Steps > 4 * Size || Steps < 8)
            continue;
        const std::vector<cv::Vec3f> Colours = Sample(Picture, Left, Right, Steps);
        std::vector<double> White(Colours.size()), L(Colours.size());
        for (std::size_t K = 0; K < Colours.size(); ++K) {
            White[K] = MinOf(Colours[K]);
            L[K] = Luma(Colours[K]);
            AllSamples += 1;
            BrightSamples += White[K] > 0.5;
        }
        // (Centred on the brightness less the ticks' glow: the glow of a labelled tick beside the line pulls its
        // middle.)
        const std::vector<TScale>& Near = Scales.Strips[G == Strips ? Strips - 1 : G].Band[G == Strips ? 1 : 0];
        const std::vector<double> Centred =
            Near.size() == BandLines ? LessTickGlow(L, Left, Right, Near[BandLines / 2], V) : L;
        // The marks that Lit (each sample's white) shows in the gap, Widest samples wide at most: how many.
        auto Take = [&](const std::vector<double>& Lit, double Widest) {
            std::vector<TPeak> Found = Peaks(Lit, 0.25, 1.0, 0.35);
            Centre(Found, Centred);
            const double GapBackground = Background(Lit);
            int Taken = 0;
            for (const TPeak& P : Found) {
                // A line is narrow and has the window's black on both sides.
                if (P.Width > Widest || P.U < Beyond || P.U > Steps - 1 - Beyond)
                    continue;
                // (At the window's edge the next samples may already see what lies beyond it.)
                auto Darkest = [&](int From, int To) {
                    double D = 1e9;
                    for (int K = std::max(From, 0); K <= std::min(To, Steps - 1); ++K)
                        D = std::min(D, Lit[std::size_t(K)]);
                    return D;
                };
                const double Dark = GapBackground + 0.5 * P.Height;
                if (P.RunStart == 0 || P.RunEnd >= Steps || Darkest(P.RunStart - 4, P.RunStart - 1) > Dark ||
                    Darkest(P.RunEnd, P.RunEnd + 3) > Dark)
                    continue;
                TGapMark M;
                M.Where = Left + (Right - Left) * (P.U / std::max(Steps - 1, 1));
                M.Gap = double(G);
                M.Along = Unit(Right - Left);
                // Between two strips the gap is 0.43 of their spacing high; above the first and below the last
                // the window's edge may come sooner.
                M.Reach = (G == 0 || G == Strips ? 0.04 : 0.12) * Ref.Spacing;
                M.Background = Background(L);
                M.Width = P.Width;
                Marks.push_back(M);
                ++Taken;
            }
            return Taken;
        };
        // Where the gap shows no mark, a lens's chromatic aberration may have parted the line's red, green and
        // blue by more than its width (towards the picture's edges): each colour is then taken at its brightest
        // within ChromaticReach of the picture's size. The line's mark is then that reach twice over wider than
        // the line, and no more than three times the reach wide: a wider one is a smeared bar too faint to show
        // white, and is not taken.
        constexpr double ChromaticReach = 0.002;
        if (Take(White, 0.05 * Steps) == 0) {
            const std::size_t Reach = std::size_t(std::max(1L, std::lround(ChromaticReach * Size)));
            std::vector<double> Parted(Colours.size());
            for (std::size_t K = 0; K < Colours.size(); ++K) {
                cv::Vec3f Most(0, 0, 0);
                for (std::size_t J = K >= Reach ? K - Reach : 0; J <= std::min(K + Reach, Colours.size() - 1); ++J)
                    for (int C = 0; C < 3; ++C)
                        Most[C] = std::max(Most[C], Colours[J][C]);
                Parted[K] = MinOf(Most);
            }
            Take(Parted, 3.0 * double(Reach));
        }
    }
    if (AllSamples > 0 && BrightSamples > 0.3 * AllSamples)
        return TRefusal{TSeen::Flash, ""};
    if (Marks.empty())
        return TRefusal{TSeen::Black, ""};
    return Marks;
}

bool GapsLit(const cv::Mat3f& Picture, const TPattern& Pattern)
{
    if (Pattern.Strips.empty())
        return false;
    // The gaps as FindMarks looks along them, with the screen's verticals square to the first strip.
    TScales Bare;
    for (const TStrip& S : Pattern.Strips)
        Bare.Strips.emplace_back().Strip = &S;
    const Point2d Up = Down(Pattern.Strips.front().Yellow.Line.D);
    Bare.Vertical = cv::Vec3d(Up.x, Up.y, 0);
    const TStage<std::vector<TGapMark>> Marks = FindMarks(Picture, Bare);
    return !Marks && Marks.Refusal().Seen == TSeen::Flash;
}

namespace {

// The picture's brightness at Offsets (picture pixels along the gap from the mark), each averaged over the rows
// of the gap along Up, less nothing: the caller takes off the black.
std::vector<double> RowAveragedProfile(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up,
                                       const std::vector<double>& Offsets)
{
    const int Rows = 2 * int(std::ceil(M.Reach)) + 1;
    const int Columns = int(Offsets.size());
    cv::Mat MapX(Rows, Columns, CV_32F), MapY(Rows, Columns, CV_32F);
    for (int R = 0; R < Rows; ++R) {
        const Point2d C = M.Where + Up * (Rows == 1 ? 0.0 : M.Reach * (2.0 * R / (Rows - 1) - 1));
        for (int K = 0; K < Columns; ++K) {
            const Point2d Q = C + M.Along * Offsets[std::size_t(K)];
            MapX.at<float>(R, K) = float(Q.x);
            MapY.at<float>(R, K) = float(Q.y);
        }
    }
    Looking(Picture, MapX, MapY);
    cv::Mat Samples;
    cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    std::vector<double> Profile(Offsets.size(), 0.0);
    for (int R = 0; R < Rows; ++R)
        for (int K = 0; K < Columns; ++K)
            Profile[std::size_t(K)] += Luma(Samples.at<cv::Vec3f>(R, K)) / Rows;
    return Profile;
}

} // namespace

std::vector<double> LineShape(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up, double PixelsATick)
{
    std::vector<double> Shape, Offsets(ProfileBins);
    double Shift = 0; // ticks
    for (int Pass = 0; Pass < 2; ++Pass) {
        for (int B = 0; B < ProfileBins; ++B)
            Offsets[std::size_t(B)] = (BinTicks(B) + Shift) * PixelsATick;
        Shape = RowAveragedProfile(Picture, M, Up, Offsets);
        for (double& V : Shape)
            V -= M.Background;
        if (Pass == 1)
            break;
        double Sum = 0, First = 0;
        for (int B = 0; B < ProfileBins; ++B)
            if (std::fabs(BinTicks(B)) <= CompareReach) {
                const double W = std::max(Shape[std::size_t(B)], 0.0);
                Sum += W;
                First += W * BinTicks(B);
            }
        if (Sum <= 0)
            break;
        Shift = std::clamp(First / Sum, -0.1, 0.1);
    }
    return Shape;
}

TLineWidth LineWidth(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up, double Dip)
{
    // Sampled a quarter of a picture pixel apart, as far out as the mark is wide and the blur may reach beyond;
    // and twice as far, up to Widest times, while either end is still brighter than half the mark above the
    // gap's black: a bar the exposure smeared wide is a noisy plateau, and the mark found on it may be one of its
    // bumps, far narrower than the bar.
    constexpr double Step = 0.25, Beyond = 12; // picture pixels
    constexpr double Widest = 16;
    const int Below = Dip > Step ? int(std::min(Dip, 1e4) / Step) : 1;
    // (From the mark's own peak, within its width: beside it, something brighter may stand beyond the
    // window's edge.)
    std::vector<double> Profile;
    double Left = 0, Right = 0;
    std::ptrdiff_t Outside = 0; // samples either end beyond the mark's width
    const double First = M.Width + Beyond, Own = M.Width / 2 + 1;
    for (double Reach = First;; Reach *= 2) {
        const int Columns = 2 * int(std::ceil(Reach / Step)) + 1;
        std::vector<double> Offsets(static_cast<std::size_t>(Columns));
        for (int K = 0; K < Columns; ++K)
            Offsets[std::size_t(K)] = (K - Columns / 2) * Step;
        Profile = RowAveragedProfile(Picture, M, Up, Offsets);
        // The black on either side: the darker of the two ends.
        const std::size_t End = std::max<std::size_t>(1, Profile.size() / 10);
        Left = Median(std::vector<double>(Profile.begin(), Profile.begin() + std::ptrdiff_t(End)));
        Right = Median(std::vector<double>(Profile.end() - std::ptrdiff_t(End), Profile.end()));
        Outside = (Columns - 1) / 2 - std::ptrdiff_t(std::ceil(Own / Step));
        const double Top = *std::max_element(Profile.begin() + Outside, Profile.end() - Outside);
        if (std::max(Left, Right) < M.Background + (Top - M.Background) / 2 || 2 * Reach > Widest * First)
            break;
    }
    const double Black = std::min(Left, Right);
    const TSpan Half = SpanAt(Profile, Black, 0.5, Below, Outside);
    const double Middle = Half.To > Half.From ? ((Half.From + Half.To) / 2 - double(Profile.size() / 2)) * Step : 0.0;
    return {(Half.To - Half.From) * Step, WidthAt(Profile, Black, FootLevel, Below, Outside) * Step, Middle};
}

std::vector<TGapMark> OneMarkABar(const cv::Mat3f& Picture, const std::vector<TGapMark>& Marks,
                                  const cv::Vec3d& Vertical, double Dip)
{
    // Of the bar's width at half its height, its pieces span this much together at least.
    constexpr double Spanned = 0.5;
    struct TOnBar {
        TGapMark Mark;
        double At, Middle, Half; // along the gap, picture pixels
    };
    std::vector<TOnBar> Found;
    for (const TGapMark& M : Marks) {
        const double At = Dot(M.Where, M.Along);
        // (Measured only where another mark shares the gap.)
        if (std::count_if(Marks.begin(), Marks.end(), [&](const TGapMark& O) { return O.Gap == M.Gap; }) < 2) {
            Found.push_back({M, At, At, 0});
            continue;
        }
        const cv::Vec3d Line = Through(M.Where, Vertical);
        const TLineWidth W = LineWidth(Picture, M, Unit(Point2d(Line[1], -Line[0])), Dip);
        Found.push_back({M, At, At + W.Middle, W.Half / 2});
    }
    std::stable_sort(Found.begin(), Found.end(), [](const TOnBar& L, const TOnBar& R) {
        return L.Mark.Gap != R.Mark.Gap ? L.Mark.Gap < R.Mark.Gap : L.At < R.At;
    });
    auto Within = [](const TOnBar& M, const TOnBar& Bar) { return std::fabs(M.At - Bar.Middle) < Bar.Half; };
    std::vector<TGapMark> Out;
    for (std::size_t K = 0; K < Found.size();) {
        std::size_t End = K + 1;
        while (End < Found.size() && Found[End].Mark.Gap == Found[K].Mark.Gap && Within(Found[End], Found[End - 1]) &&
               Within(Found[End - 1], Found[End]))
            ++End;
        // The bar's pieces span half of it or more together; bumps on a wide glow (the bezel's, beyond the window's
        // edge) do not.
        double Middle = 0, From = INFINITY, To = -INFINITY, Bar = 0;
        for (std::size_t J = K; J < End; ++J) {
            Middle += Found[J].Middle / double(End - K);
            From = std::min(From, Found[J].At - Found[J].Mark.Width / 2);
            To = std::max(To, Found[J].At + Found[J].Mark.Width / 2);
            Bar = std::max(Bar, 2 * Found[J].Half);
        }
        if (End > K + 1 && To - From >= Spanned * Bar) {
            TGapMark M = Found[K].Mark;
            M.Where += M.Along * (Middle - Found[K].At);
            M.Width = To - From;
            Out.push_back(M);
        } else
            for (std::size_t J = K; J < End; ++J)
                Out.push_back(Found[J].Mark);
        K = End;
    }
    return Out;
}

bool SeenAcrossTheGap(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up)
{
    constexpr double Step = 0.5, Near = 2; // picture pixels
    // The brightest within Near of the mark's column, Offset along Up from it.
    auto Brightest = [&](double Offset) {
        const Point2d C = M.Where + Up * Offset;
        const int N = 2 * int(std::ceil(Near / Step)) + 1;
        double Most = -INFINITY;
        for (const cv::Vec3f& V : Sample(Picture, C - M.Along * Near, C + M.Along * Near, N))
            Most = std::max(Most, Luma(V));
        return Most - M.Background;
    };
    const double Height = Brightest(0);
    return Height > 0 && Brightest(-0.5 * M.Reach) >= 0.5 * Height && Brightest(0.5 * M.Reach) >= 0.5 * Height;
}

TLineEnds LineEnds(const cv::Mat3f& Picture, Point2d From, Point2d Out, Point2d Across, double HalfWidth,
                   double Contrast, double Jump)
{
    // A step of a picture pixel along the line; it is lost where LostSteps steps in a row do not show it.
    constexpr double Step = 0.5; // across, picture pixels
    constexpr int LostSteps = 4;
    constexpr int Kept = 12; // the last points found give the line's direction
    constexpr double Border = 2;
    const double Side = std::max(HalfWidth, 1.5) + 3; // where the black beside the line is looked at
    auto Inside = [&](Point2d Q) {
        return Q.x >= Border && Q.y >= Border && Q.x <= Picture.cols - 1 - Border && Q.y <= Picture.rows - 1 - Border;
    };
    // A line stands Shown of Contrast above the black on both sides of it.
    constexpr double Shown = 0.5;
    // The line across Q within Reach either way (and Apart at least): where it stands, or none. (The samples'
    // buffers are kept from step to step.)
    TSampleBuffers Buffers;
    std::vector<cv::Vec3f> C;
    std::vector<double> L;
    auto Find = [&](Point2d Q, double Reach, double Share, double Apart) -> std::optional<Point2d> {
        Reach = std::min(Reach, double(std::max(Picture.cols, Picture.rows)));
        const int N = 2 * int(std::ceil((Reach + Side) / Step)) + 1;
        const Point2d A = Q - Across * ((N / 2) * Step), B = Q + Across * ((N / 2) * Step);
        Sample(Picture, A, B, N, Buffers, C);
        L.resize(C.size());
        for (std::size_t K = 0; K < C.size(); ++K)
            L[K] = Luma(C[K]);
        const int SideSamples = int(std::lround(Side / Step));
        std::optional<Point2d> Best;
        double BestDistance = 1e300;
        for (int K = SideSamples; K < N - SideSamples; ++K) {
            const double V = L[std::size_t(K)];
            if (V < L[std::size_t(K - 1)] || V < L[std::size_t(K + 1)])
                continue;
            // Black on both sides of it.
            const double Beside = std::max(L[std::size_t(K - SideSamples)], L[std::size_t(K + SideSamples)]);
            if (V - Beside < Share * Contrast)
                continue;
            const double Distance = std::fabs((K - N / 2) * Step);
            if (Distance > Reach || Distance < Apart || Distance >= BestDistance)
                continue;
            // (The top of the peak between its samples.)
            const double Left = L[std::size_t(K - 1)], Right = L[std::size_t(K + 1)];
            const double Curve = Left - 2 * V + Right;
            const double Shift = Curve < 0 ? std::clamp(0.5 * (Left - Right) / Curve, -0.5, 0.5) : 0.0;
            BestDistance = Distance;
            Best = A + Across * ((K + Shift) * Step);
        }
        return Best;
    };
    // A line found again further across than JumpPixels (and three times its own half width) is another frame's;
    // it must be followed for AfterJump steps (picture pixels) to be taken.
    constexpr double JumpPixels = 4;
    constexpr std::size_t AfterJump = 6;
    // Shorter, but BrokenSteps long and begun as the line stopped, it may be another frame's line that the
    // window's edge cuts short: where the line ends is then not clear. Such a line, in the window's last rows
    // only, is dimmed by the blur with the bezel beyond them: at the step the line is lost it is looked for at
    // BriefShown of the contrast, beyond the line's own width (twice its half width, and JumpPixels), where it
    // was not seen as far back beside the line: seen where the line was last lost, it was seen briefly.
    constexpr std::size_t BrokenSteps = 3;
    constexpr double BriefShown = 0.25;
    const double Near = std::max(HalfWidth, 1.5), Jumped = std::max(JumpPixels, 3 * Near),
                 Aside = std::max(JumpPixels, 2 * Near);
    std::vector<Point2d> Found;
    std::vector<std::size_t> Jumps; // where in Found each other frame's line begins
    std::vector<bool> JumpedAtOnce;  // and whether it begins a step after the line before it stops
    const Point2d Onwards = Unit(Out);
    Point2d Here = From, Direction = Onwards;
    int Lost = 0;
    std::optional<Point2d> Dim; // a dim line seen beside the line at the step it was last lost
    // (A bound whatever the picture: the line goes on outwards, and the picture's border ends it long before.)
    const int MostSteps = 2 * (Picture.cols + Picture.rows);
    auto Unknown = [] {
        TLineEnds Out;
        Out.Border = true;
        return Out;
    };
    for (int Steps = 0; Lost < LostSteps; ++Steps) {
        if (Steps > MostSteps)
            return Unknown();
        const Point2d Q = Here + Direction;
        if (!Inside(Q))
            return Unknown();
        auto F = Find(Q, Near, Shown, 0);
        if (!F && Lost == 0 && !Found.empty()) {
            Dim = Find(Q, Jump, BriefShown, Aside);
            // (Seen beside the line before, it is the line's own: its smeared bar's end, brighter in places.)
            if (Dim && Find(*Dim - Direction * Aside, Near, BriefShown, 0))
                Dim.reset();
        }
        if (!F && Lost > 0) {
            F = Find(Q, Jump, Shown, 0);
            if (F && Norm(*F - Q) > Jumped) {
                Jumps.push_back(Found.size());
                JumpedAtOnce.push_back(Lost == 1);
            }
        }
        if (!F) {
            ++Lost;
            Here = Q;
            continue;
        }
        Lost = 0;
        Found.push_back(*F);
        Here = *F;
        // The line's own direction, from its last points (of one frame's line), as long as it goes on outwards.
        const std::size_t Since = Jumps.empty() ? 0 : Jumps.back();
        if (Found.size() - Since > Kept) {
            const Point2d D = Unit(Found.back() - Found[Found.size() - 1 - Kept]);
            if (Dot(D, Onwards) > 0.8)
                Direction = D;
        }
    }
    // Each line's end, from its last few points (each a little noisy across). A jump to something followed for a
    // step or two only was to a speck.
    TLineEnds Result;
    if (Dim)
        Result.Brief.push_back(*Dim);
    while (!Jumps.empty() && Found.size() - Jumps.back() < AfterJump) {
        Result.Broken = Result.Broken || (JumpedAtOnce.back() && Found.size() - Jumps.back() >= BrokenSteps);
        if (JumpedAtOnce.back())
            Result.Brief.push_back(Found[Jumps.back()]);
        Found.resize(Jumps.back());
        Jumps.pop_back();
        JumpedAtOnce.pop_back();
    }
    Result.Followed = Jumps.empty() || Jumps.front() > 0;
    Jumps.push_back(Found.size());
    std::size_t Begin = 0;
    for (const std::size_t Stop : Jumps) {
        if (Stop <= Begin)
            continue;
        const std::size_t Last = std::min<std::size_t>(Stop - Begin, 3);
        Point2d End(0, 0);
        for (std::size_t K = Stop - Last; K < Stop; ++K)
            End += Found[K] * (1.0 / double(Last));
        Result.Ends.push_back(End);
        Begin = Stop;
    }
    return Result;
}

} // namespace Reading
