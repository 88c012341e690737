#include "Strips.h"

#include "Picture.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace Reading {

namespace {

// Two yellow lines are strips of one window where their directions differ by less than SameDirection (radians),
// the shorter is SameLength of the longer at least, they overlap across SameStretch of the shorter, and (of three)
// the middle one's distances to the others differ by SameSpacing of their mean at most.
constexpr double SameDirection = 0.26;
constexpr double SameLength = 0.5;
constexpr double SameStretch = 0.7;
constexpr double SameSpacing = 0.35;

// Whether two yellow lines may be two strips of one window: alike in direction, spanning about the same stretch
// across the picture, and not too unlike in length (a window seen at an angle shows its strips shorter on its far
// side).
bool OneWindow(const TYellowLine& A, const TYellowLine& B)
{
    if (Dot(A.Line.D, B.Line.D) < std::cos(SameDirection))
        return false;
    const double AL = A.Right - A.Left, BL = B.Right - B.Left;
    if (std::min(AL, BL) < SameLength * std::max(AL, BL))
        return false;
    const double B0 = A.Line.Along(B.Line.Point(B.Left)), B1 = A.Line.Along(B.Line.Point(B.Right));
    const double Overlap = std::min(A.Right, std::max(B0, B1)) - std::max(A.Left, std::min(B0, B1));
    return Overlap >= SameStretch * std::min(AL, BL);
}

// The strips of one window among the yellow lines found, strongest first: the three that are strongest together
// and stand as a window's do (each pair of them as OneWindow says, the middle one about midway), else the strongest
// such pair, else the two strongest lines.
std::vector<TYellowLine> OnePattern(const std::vector<TYellowLine>& Lines)
{
    auto Midway = [](const TYellowLine& A, const TYellowLine& B, const TYellowLine& C) {
        // Ordered along the normal, the middle one's distances to the others alike.
        const Point2d Mid = B.Line.Point((B.Left + B.Right) / 2);
        const double DA = A.Line.At(Mid), DC = C.Line.At(Mid);
        if (DA * DC >= 0)
            return false;
        return std::fabs(std::fabs(DA) - std::fabs(DC)) <= SameSpacing * (std::fabs(DA) + std::fabs(DC)) / 2;
    };
    const std::size_t N = Lines.size();
    double Best = 0;
    std::vector<TYellowLine> Out;
    for (std::size_t I = 0; I < N; ++I)
        for (std::size_t J = I + 1; J < N; ++J) {
            if (!OneWindow(Lines[I], Lines[J]))
                continue;
            for (std::size_t K = J + 1; K < N; ++K) {
                const double W = Lines[I].Weight + Lines[J].Weight + Lines[K].Weight;
                if (W <= Best || !OneWindow(Lines[I], Lines[K]) || !OneWindow(Lines[J], Lines[K]))
                    continue;
                if (!Midway(Lines[I], Lines[J], Lines[K]) && !Midway(Lines[J], Lines[I], Lines[K]) &&
                    !Midway(Lines[I], Lines[K], Lines[J]))
                    continue;
                Best = W;
                Out = {Lines[I], Lines[J], Lines[K]};
            }
        }
    if (!Out.empty())
        return Out;
    for (std::size_t I = 0; I < N; ++I)
        for (std::size_t J = I + 1; J < N; ++J)
            if (const double W = Lines[I].Weight + Lines[J].Weight; W > Best && OneWindow(Lines[I], Lines[J])) {
                Best = W;
                Out = {Lines[I], Lines[J]};
            }
    if (!Out.empty())
        return Out;
    return std::vector<TYellowLine>(Lines.begin(), Lines.begin() + std::ptrdiff_t(std::min<std::size_t>(N, 2)));
}

// A copy of the window beside it (a pipeline's output, glass-to-glass) with its strips in line with the window's
// runs on along the same yellow lines. Where the strips' yellow stops for more than CopyBreak of their spacing
// with no label's digits in its middle (a label's box breaks a line for a tenth, its white digits on black), the
// strip runs on for CopyPart of the spacing on both sides, and every other strip breaks within CopyReach of it too
// or has ended there, the strips are parted there, and the pattern is the part that holds most of their yellow.
// A break in one strip only is the camera's (moire, a reflection), not a window's edge.
constexpr double CopyBreak = 0.15;
constexpr double CopyPart = 1.5;
constexpr double CopyReach = 0.5;
// A yellow line's pixels lie within LineHalf of it. Something yellow crossing it at one of its ends, no wider than
// CrossingWidth and EndGap or more from where it runs solid, is not the line (up to CrossingsAtAnEnd of them).
constexpr double LineHalf = 2.5;
constexpr double EndGap = 3;
constexpr double CrossingWidth = 4;
constexpr double SolidRun = 12;
constexpr double SolidShare = 0.75;
constexpr double CrossingShare = 0.5;
constexpr int CrossingsAtAnEnd = 2;
// The most pixels a yellow line is fitted to.
constexpr std::size_t FitPoints = 5000;
// Lines nearer each other than SameLine of the picture's size (TwiceAtLeast pixels at least) are one strip's.
constexpr double SameLine = 0.03;
constexpr double TwiceAtLeast = 8;
// A line is moved onto the one within that distance that holds CentreCrowd times its yellow pixels (of
// CentrePoints of the pixels about it), and PieceShare of its own or more in each of CentrePieces along it, and
// stands further from it somewhere than a line's pixels are fitted from it.
constexpr double CentreCrowd = 1.5;
constexpr std::size_t CentrePoints = 20000;
constexpr std::size_t CentrePieces = 4;
constexpr double PieceShare = 0.75;
constexpr double DigitContrast = 0.3;

void PartAtCopies(const cv::Mat3f& Picture, std::vector<TYellowLine>& Lines, bool Loose, double Near)
{
    if (Lines.size() < 2)
        return;
    const Point2d Axis = Lines.front().Line.D; // the strips' breaks compared along this
    struct TBreak {
        double From, To; // along the strip's own line
        double AxisFrom, AxisTo;
    };
    // The brightness within Near of the line between From and To, every Step along it.
    auto Around = [&](const TLine& Line, double From, double To, double Step) {
        std::vector<double> Luminance;
        for (double U = From; U < To; U += Step)
            for (double D = -Near; D <= Near; D += 1) {
                const Point2d Q = Line.Point(U) + Down(Line.D) * D;
                const int X = int(std::lround(Q.x)), Y = int(std::lround(Q.y));
                if (X >= 0 && Y >= 0 && X < Picture.cols && Y < Picture.rows)
                    Luminance.push_back(Luma(Picture(Y, X)));
            }
        return Luminance;
    };
    // Whether the middle half of the line between From and To shows a label's white digits on the window's black:
    // light and dark there, within Near of it, the dark as dark as the strip's black around the line (Black), not
    // a wall's or a desk's grey between two monitors with something light on it. (The copy's first label stands
    // at its left edge, cut by it.)
    auto Digits = [&](const TLine& Line, double From, double To, double Black) {
        const std::vector<double> Box = Around(Line, From + 0.25 * (To - From), To - 0.25 * (To - From), 0.5);
        if (Box.empty())
            return false;
        const auto [Dark, Light] = std::minmax_element(Box.begin(), Box.end());
        return *Light - *Dark > DigitContrast && *Dark <= Black + DigitContrast / 2;
    };
    std::vector<std::vector<TBreak>> Breaks(Lines.size());
    std::vector<double> Spacing(Lines.size());
    for (std::size_t K = 0; K < Lines.size(); ++K) {
        const TYellowLine& L = Lines[K];
        const TYellowLine& Other = Lines[K + 1 < Lines.size() ? K + 1 : K - 1];
        Spacing[K] = std::fabs(Other.Line.At(L.Line.Point((L.Left + L.Right) / 2)));
        const double Longest = CopyBreak * Spacing[K];
        // (The strip's black: its darkest quarter about the line.)
        const double Black = Percentile(Around(L.Line, L.Left, L.Right, 4), 0.25);
        // Yellow anywhere within Near across the line (a window and its copy in line with it stand a few pixels
        // apart, and the line fitted to both runs between them).
        double Last = L.Left; // the last yellow seen
        bool Seen = false;
        for (double U = L.Left; U <= L.Right + 1; U += 1) {
            bool Yellow = U > L.Right;
            for (double D = -Near; D <= Near && !Yellow; D += 1) {
                const Point2d Q = L.Line.Point(U) + Down(L.Line.D) * D;
                const int X = int(std::lround(Q.x)), Y = int(std::lround(Q.y));
                Yellow = X >= 0 && Y >= 0 && X < Picture.cols && Y < Picture.rows && IsYellow(Picture(Y, X), Loose);
            }
            if (!Yellow)
                continue;
            if (Seen && U - Last > Longest && U <= L.Right && Last - L.Left >= CopyPart * Spacing[K] &&
                L.Right - U >= CopyPart * Spacing[K] && !Digits(L.Line, Last, U, Black))
                Breaks[K].push_back({Last, U, Dot(L.Line.Point(Last), Axis), Dot(L.Line.Point(U), Axis)});
            Last = U;
            Seen = true;
        }
    }
    // A break is a window's edge where each other strip breaks within reach of it, or does not reach across it.
    std::vector<double> Cuts; // along the axis
    for (std::size_t K = 0; K < Lines.size(); ++K)
        for (const TBreak& B : Breaks[K]) {
            const double Reach = CopyReach * Spacing[K];
            bool Edge = true;
            for (std::size_t T = 0; T < Lines.size() && Edge; ++T) {
                if (T == K)
                    continue;
                const double A0 = Dot(Lines[T].Line.Point(Lines[T].Left), Axis);
                const double A1 = Dot(Lines[T].Line.Point(Lines[T].Right), Axis);
                const bool Across = A0 < B.AxisFrom - Reach && A1 > B.AxisTo + Reach;
                const bool AlsoBreaks = std::any_of(Breaks[T].begin(), Breaks[T].end(), [&](const TBreak& O) {
                    return O.AxisFrom < B.AxisTo + Reach && O.AxisTo > B.AxisFrom - Reach;
                });
                Edge = !Across || AlsoBreaks;
            }
            const double Mid = (B.AxisFrom + B.AxisTo) / 2;
            if (Edge && std::none_of(Cuts.begin(), Cuts.end(), [&](double C) { return std::fabs(C - Mid) < Reach; }))
                Cuts.push_back(Mid);
        }
    if (Cuts.empty())
        return;
    std::sort(Cuts.begin(), Cuts.end());
    // Each strip in parts, at its own breaks by a cut (or where it ends); each part in the stretch between two
    // cuts that holds its middle. The stretch with the most yellow length is the pattern's.
    struct TPart {
        std::size_t Line;
        double Left, Right;
        std::size_t Stretch;
    };
    std::vector<TPart> Parts;
    for (std::size_t K = 0; K < Lines.size(); ++K) {
        const TYellowLine& L = Lines[K];
        double From = L.Left;
        auto Add = [&](double To) {
            const double Mid = Dot(L.Line.Point((From + To) / 2), Axis);
            Parts.push_back({K, From, To, std::size_t(std::upper_bound(Cuts.begin(), Cuts.end(), Mid) - Cuts.begin())});
        };
        for (const TBreak& B : Breaks[K])
            if (std::any_of(Cuts.begin(), Cuts.end(), [&](double C) {
                    return C > B.AxisFrom - CopyReach * Spacing[K] && C < B.AxisTo + CopyReach * Spacing[K];
                })) {
                Add(B.From);
                From = B.To;
            }
        Add(L.Right);
    }
    std::vector<double> Length(Cuts.size() + 1, 0.0);
    for (const TPart& P : Parts)
        Length[P.Stretch] += P.Right - P.Left;
    const std::size_t Kept = std::size_t(std::max_element(Length.begin(), Length.end()) - Length.begin());
    std::vector<TYellowLine> Out;
    for (std::size_t K = 0; K < Lines.size(); ++K) {
        // (A strip seen in two parts of the stretch, a break between them that is not a cut: its whole.)
        double Left = 1e300, Right = -1e300;
        for (const TPart& P : Parts)
            if (P.Line == K && P.Stretch == Kept) {
                Left = std::min(Left, P.Left);
                Right = std::max(Right, P.Right);
            }
        if (Left >= Right)
            continue;
        TYellowLine L = Lines[K];
        L.LeftCut &= Left <= L.Left;
        L.RightCut &= Right >= L.Right;
        L.Left = Left;
        L.Right = Right;
        Out.push_back(L);
    }
    if (Out.size() >= 2)
        Lines = std::move(Out);
}

// A yellow line's pixels, within LineHalf of it, sorted along it, less those at its ends that belong to something
// crossing it: yellow no longer along the line than CrossingWidth, EndGap or more from where the line runs on
// solid (a pixel in most columns of SolidRun), with yellow off the line beside it (Across: the pixels within Reach
// of the line but not on it) at CrossingShare of the density on it or more. A monitor's bezel beside the
// window's edge, its bright edge coloured by the lens's chromatic aberration, crosses the strips so; left in, a
// strip's yellow would reach a tick beyond the window's edge.
void TrimCrossings(std::vector<double>& Along, std::vector<double>& Across, double Reach)
{
    std::sort(Along.begin(), Along.end());
    std::sort(Across.begin(), Across.end());
    auto Count = [](const std::vector<double>& Of, double From, double To) {
        return std::size_t(std::upper_bound(Of.begin(), Of.end(), To) - std::lower_bound(Of.begin(), Of.end(), From));
    };
    auto Solid = [&](double From, double To) {
        int Columns = 0;
        double Column = -1e300;
        for (auto It = std::lower_bound(Along.begin(), Along.end(), From); It != Along.end() && *It <= To; ++It)
            if (std::floor(*It) != Column) {
                Column = std::floor(*It);
                ++Columns;
            }
        return Columns >= SolidShare * (To - From);
    };
    // Whether the pixels [From, To), at the left end or the right, are a crossing.
    auto Crossing = [&](std::size_t From, std::size_t To, bool Left) {
        const double A = Along[From], B = Along[To - 1];
        const double On = double(To - From) / LineHalf, Off = double(Count(Across, A - 1, B + 1)) / (Reach - LineHalf);
        if (B - A > CrossingWidth || !(Reach > LineHalf) || Off < CrossingShare * On)
            return false;
        return Left ? To < Along.size() && Along[To] - B >= EndGap && Solid(Along[To], Along[To] + SolidRun)
                    : From > 0 && A - Along[From - 1] >= EndGap && Solid(Along[From - 1] - SolidRun, Along[From - 1]);
    };
    std::size_t First = 0, Last = Along.size(); // the pixels kept: [First, Last)
    for (int Round = 0; Round < CrossingsAtAnEnd && Last - First > 1; ++Round) {
        std::size_t I = First + 1;
        while (I < Last && Along[I] - Along[I - 1] < EndGap)
            ++I;
        if (I >= Last || !Crossing(First, I, true))
            break;
        First = I;
    }
    for (int Round = 0; Round < CrossingsAtAnEnd && Last - First > 1; ++Round) {
        std::size_t I = Last - 1;
        while (I > First && Along[I] - Along[I - 1] < EndGap)
            --I;
        if (I <= First || !Crossing(I, Last, false))
            break;
        Last = I;
    }
    Along.erase(Along.begin() + std::ptrdiff_t(Last), Along.end());
    Along.erase(Along.begin(), Along.begin() + std::ptrdiff_t(First));
}

// Ticks whose colours pass for yellow (a yellow-green, an orange) run together on the shrunk mask into a band as
// tall as the strip, and a line found there may stand anywhere in it, leaning across it. Across the band's rows
// its yellow lies as thinly as the ticks stand apart; the strip's centre line runs solid through it. Of the lines
// within Reach of L at its middle and both its ends, the one through the most of Yellow's pixels (three pixels
// wide), where it holds CentreCrowd times as many as L does, and not much fewer in any piece along it, and
// stands further than Near from L somewhere.
std::optional<TLine> CrowdedLine(const std::vector<cv::Point>& Yellow, const TYellowLine& L, double Reach, double Near)
{
    const double Mid = (L.Left + L.Right) / 2, Half = (L.Right - L.Left) / 2;
    const int Bins = int(Reach); // offsets at the middle and leans (offsets at the ends), in pixels, both ways
    if (!(Half > Reach) || Bins < 1)
        return std::nullopt;
    std::vector<Point2d> About; // along from the middle, and across
    for (const cv::Point& P : Yellow) {
        const double A = L.Line.Along(Point2d(P)) - Mid, O = L.Line.At(Point2d(P));
        if (std::fabs(A) <= Half && std::fabs(O) < Bins + 1.5)
            About.emplace_back(A, O);
    }
    const std::size_t Step = std::max<std::size_t>(1, (About.size() + CentrePoints - 1) / CentrePoints);
    const int Width = 2 * Bins + 3; // offsets -Bins - 1 .. Bins + 1
    std::vector<int> Count(std::size_t(2 * Bins + 1) * std::size_t(Width), 0);
    for (std::size_t I = 0; I < About.size(); I += Step)
        for (int J = -Bins; J <= Bins; ++J) {
            const int B = int(std::lround(About[I].y - About[I].x * J / Half));
            if (std::abs(B) <= Bins + 1)
                ++Count[std::size_t(J + Bins) * std::size_t(Width) + std::size_t(B + Bins + 1)];
        }
    auto Held = [&](int J, int B) {
        const int* Row = &Count[std::size_t(J + Bins) * std::size_t(Width) + std::size_t(B + Bins + 1)];
        return Row[-1] + Row[0] + Row[1];
    };
    int BestJ = 0, BestB = 0, Best = Held(0, 0);
    const int Own = Best;
    for (int J = -Bins; J <= Bins; ++J)
        for (int B = -Bins + std::abs(J); B <= Bins - std::abs(J); ++B)
            if (Held(J, B) > Best) {
                Best = Held(J, B);
                BestJ = J;
                BestB = B;
            }
    if (Best < CentreCrowd * Own || std::abs(BestB) + std::abs(BestJ) <= Near)
        return std::nullopt;
    // And so in each of CentrePieces along it, where the line runs through the band: one that runs through the
    // ticks of one strip and on along the centre line of another window's in line with it holds more there only.
    std::vector<int> Mine(CentrePieces, 0), Theirs(CentrePieces, 0);
    for (std::size_t I = 0; I < About.size(); I += Step) {
        const std::size_t Piece =
            std::min(CentrePieces - 1, std::size_t((About[I].x + Half) / (2 * Half) * double(CentrePieces)));
        Mine[Piece] += std::fabs(About[I].y) < 1.5;
        Theirs[Piece] += std::fabs(About[I].y - About[I].x * BestJ / Half - BestB) < 1.5;
    }
    for (std::size_t Piece = 0; Piece < CentrePieces; ++Piece)
        if (Theirs[Piece] < PieceShare * Mine[Piece])
            return std::nullopt;
    const Point2d Across = Down(L.Line.D);
    return TLine{L.Line.Point(Mid) + Across * double(BestB), Unit(L.Line.D * Half + Across * double(BestJ))};
}

std::vector<TYellowLine> YellowLines(const cv::Mat3f& Picture, bool Loose)
{
    const cv::Mat Mask = YellowMask(Picture, Loose);
    const double Size = std::max(Picture.cols, Picture.rows);
    // The lines are looked for at a few hundred pixels across, which is enough to tell them and far quicker on a
    // large picture; they are fitted at full size below.
    const int Shrink = std::max(1, int(Size / 500));
    cv::Mat Small = Mask;
    if (Shrink > 1) {
        cv::resize(Mask, Small, cv::Size(), 1.0 / Shrink, 1.0 / Shrink, cv::INTER_AREA);
        cv::threshold(Small, Small, 40, 255, cv::THRESH_BINARY);
    }
    std::vector<cv::Vec4i> Segments;
    cv::HoughLinesP(Small, Segments, 1, CV_PI / 360, 40, std::max(20.0, 0.04 * Size / Shrink),
                    std::max(6.0, 0.03 * Size / Shrink));
    struct TSeg {
        Point2d A, B;
        double Length;
    };
    std::vector<TSeg> Segs;
    for (const cv::Vec4i& S : Segments) {
        Point2d A = Point2d(S[0], S[1]) * Shrink, B = Point2d(S[2], S[3]) * Shrink;
        if (A.x > B.x)
            std::swap(A, B);
        const Point2d D = B - A;
        if (std::fabs(D.y) > std::fabs(D.x) * 0.85) // steeper than about 40 degrees: not a strip
            continue;
        Segs.push_back({A, B, Norm(D)});
    }
    std::sort(Segs.begin(), Segs.end(), [](const TSeg& L, const TSeg& R) { return L.Length > R.Length; });
    const double Near = std::max(3.0 + 1.5 * Shrink, 0.006 * Size);
    std::vector<TYellowLine> Lines;
    for (const TSeg& S : Segs) {
        bool Joined = false;
        for (TYellowLine& L : Lines)
            if (std::fabs(L.Line.At(S.A)) < Near && std::fabs(L.Line.At(S.B)) < Near) {
                L.Weight += S.Length;
                Joined = true;
                break;
            }
        if (!Joined)
            Lines.push_back({{S.A, Unit(S.B - S.A)}, 0, 0, false, false, S.Length});
    }
    if (Lines.empty())
        return Lines;
    std::sort(Lines.begin(), Lines.end(), [](const auto& L, const auto& R) { return L.Weight > R.Weight; });
    const double Strongest = Lines.front().Weight;
    Lines.erase(std::remove_if(Lines.begin(), Lines.end(), [&](const auto& L) { return L.Weight < 0.25 * Strongest; }),
                Lines.end());
    if (Lines.size() > 8)
        Lines.resize(8);
    // Each line fitted anew to the yellow pixels within Reach of it, and its ends found; the pixels' count, or 0
    // where too few.
    std::vector<cv::Point> Yellow;
    cv::findNonZero(Mask, Yellow);
    auto Refit = [&](TYellowLine& L, double Reach) -> std::size_t {
        std::vector<cv::Point2f> Own;
        for (const cv::Point& P : Yellow)
            if (std::fabs(L.Line.At(Point2d(P))) < Reach)
                Own.emplace_back(float(P.x), float(P.y));
        if (Own.size() < 10)
            return 0;
        // A robust fit passes over its points many times: on a picture with a large yellow area, evenly spaced ones
        // of them stand for all.
        std::vector<cv::Point2f> Fitted;
        const std::size_t Step = (Own.size() + FitPoints - 1) / FitPoints;
        for (std::size_t I = 0; I < Own.size(); I += Step)
            Fitted.push_back(Own[I]);
        cv::Vec4f F;
        cv::fitLine(Fitted, F, cv::DIST_HUBER, 0, 0.01, 0.01);
        Point2d D(F[0], F[1]);
        if (D.x < 0)
            D = -D;
        L.Line = {Point2d(F[2], F[3]), Unit(D)};
        std::vector<double> Along, Across;
        for (const cv::Point2f& P : Own)
            (std::fabs(L.Line.At(Point2d(P))) < LineHalf ? Along : Across).push_back(L.Line.Along(Point2d(P)));
        TrimCrossings(Along, Across, Reach);
        L.Left = Percentile(Along, 0.001) - 0.5;
        L.Right = Percentile(Along, 0.999) + 0.5;
        auto AtBorder = [&](Point2d Q) {
            return Q.x < 3 || Q.y < 3 || Q.x > Picture.cols - 4 || Q.y > Picture.rows - 4;
        };
        L.LeftCut = AtBorder(L.Line.Point(L.Left));
        L.RightCut = AtBorder(L.Line.Point(L.Right));
        return Own.size();
    };
    const double SameStrip = std::max(TwiceAtLeast, SameLine * Size);
    for (TYellowLine& L : Lines)
        if (Refit(L, Near))
            if (const std::optional<TLine> Centre = CrowdedLine(Yellow, L, SameStrip, Near)) {
                L.Line = *Centre;
                Refit(L, Near);
            }
    // One strip's line seen twice (blur can make it two rows thick) is one line; of the rest those of one window
    // are the strips.
    std::vector<TYellowLine> Kept;
    for (const TYellowLine& L : Lines) {
        const Point2d Mid = L.Line.Point((L.Left + L.Right) / 2);
        bool Twice = false;
        for (const TYellowLine& K : Kept)
            Twice |= std::fabs(K.Line.At(Mid)) < SameStrip && K.Line.Along(Mid) > K.Left &&
                     K.Line.Along(Mid) < K.Right;
        if (!Twice)
            Kept.push_back(L);
    }
    Lines = OnePattern(Kept);
    // Top to bottom, by where each line crosses the picture's middle column.
    auto Height = [&](const TYellowLine& L) {
        return L.Line.P.y + (Picture.cols / 2.0 - L.Line.P.x) * L.Line.D.y / std::max(L.Line.D.x, 1e-6);
    };
    std::sort(Lines.begin(), Lines.end(), [&](const auto& L, const auto& R) { return Height(L) < Height(R); });
    if (Lines.size() == 2) {
        // Two where there are three: the third, a line too thin or too broken for the search above, lies midway
        // between them or as far again beyond one of them. It is taken where it has yellow pixels along its
        // length, half as many as the weaker of the two at least.
        const TYellowLine &Top = Lines[0], &Bottom = Lines[1];
        const Point2d A = Top.Line.Point(Top.Left), B = Top.Line.Point(Top.Right);
        const Point2d A2 = Bottom.Line.Point(Bottom.Line.Along(A)), B2 = Bottom.Line.Point(Bottom.Line.Along(B));
        TYellowLine First = Top, Second = Bottom;
        const std::size_t Weaker = std::min(Refit(First, Near), Refit(Second, Near));
        const double Apart = std::fabs(Bottom.Line.At(Top.Line.Point((Top.Left + Top.Right) / 2)));
        std::optional<TYellowLine> Best;
        std::size_t BestCount = 0;
        for (const double F : {0.5, -1.0, 2.0}) {
            const Point2d P = A + (A2 - A) * F, Q = B + (B2 - B) * F;
            TYellowLine L{{P, Unit(Q - P)}, 0, 0, false, false, 0};
            // Fitted twice: to the pixels about where it should lie, then to those on it.
            if (!Refit(L, 0.25 * Apart))
                continue;
            const std::size_t Count = Refit(L, Near);
            if (Count > BestCount && 2 * Count >= Weaker) {
                Best = L;
                BestCount = Count;
            }
        }
        if (Best) {
            Lines.push_back(*Best);
            std::sort(Lines.begin(), Lines.end(), [&](const auto& L, const auto& R) { return Height(L) < Height(R); });
        }
    }
    PartAtCopies(Picture, Lines, Loose, Near);
    return Lines;
}

} // namespace

cv::Mat YellowMask(const cv::Mat3f& Picture, bool Loose)
{
    cv::Mat Mask(Picture.size(), CV_8U);
    // (In bands of rows on the machine's cores.)
    cv::parallel_for_(cv::Range(0, Picture.rows), [&](const cv::Range& Rows) {
        for (int Y = Rows.start; Y < Rows.end; ++Y) {
            const cv::Vec3f* Row = Picture.ptr<cv::Vec3f>(Y);
            std::uint8_t* M = Mask.ptr<std::uint8_t>(Y);
            for (int X = 0; X < Picture.cols; ++X)
                M[X] = IsYellow(Row[X], Loose) ? 255 : 0;
        }
    }, 8);
    return Mask;
}

double YellowShare(const cv::Mat3f& Picture, const TPattern& Pattern)
{
    double Least = 1;
    for (const TStrip& S : Pattern.Strips) {
        const Point2d A = S.Yellow.Line.Point(S.Yellow.Left), B = S.Yellow.Line.Point(S.Yellow.Right);
        int Yellow = 0;
        for (int I = 0; I < HoldSamples; ++I) {
            const Point2d Q = A + (B - A) * ((I + 0.5) / HoldSamples);
            const int X = int(std::lround(Q.x)), Y = int(std::lround(Q.y));
            // The line may stand a pixel off the sample under blur: its brightest neighbour tells.
            bool Any = false;
            Looking(Picture, cv::Rect(X, Y - 1, 1, 3));
            for (int D = -1; D <= 1 && !Any; ++D)
                Any = X >= 0 && X < Picture.cols && Y + D >= 0 && Y + D < Picture.rows && IsYellow(Picture(Y + D, X), true);
            Yellow += Any;
        }
        Least = std::min(Least, double(Yellow) / HoldSamples);
    }
    return Least;
}

TStage<TPattern> FindStrips(const cv::Mat3f& Picture)
{
    std::vector<TYellowLine> Yellow = YellowLines(Picture, false);
    if (Yellow.size() < 2)
        Yellow = YellowLines(Picture, true);
    if (Yellow.size() < 2)
        return TRefusal{TSeen::None, Yellow.empty() ? "no strips found (no yellow centre lines)"
                                                    : "only one strip found (two are needed for the scale's geometry)"};
    // Each line's distance to the next (the last one's to the one before) sets its strip's size.
    TPattern Pattern;
    for (std::size_t K = 0; K < Yellow.size(); ++K) {
        TStrip S;
        S.Yellow = Yellow[K];
        const TYellowLine& Other = Yellow[K + 1 < Yellow.size() ? K + 1 : K - 1];
        const Point2d Mid = S.Yellow.Line.Point((S.Yellow.Left + S.Yellow.Right) / 2);
        S.Spacing = std::fabs(Other.Line.At(Mid));
        if (S.Spacing < 12)
            return TRefusal{TSeen::None, "the strips are too small to read"};
        // A line that stops a label's width or two short of the picture's border may stop at the window's left
        // edge or at a label that the border cuts.
        for (double D = 0; D <= 0.25 * S.Spacing && !S.LeftNearBorder; D += 1) {
            const Point2d Q = S.Yellow.Line.Point(S.Yellow.Left - D);
            S.LeftNearBorder = Q.x < 0 || Q.y < 0 || Q.x > Picture.cols - 1 || Q.y > Picture.rows - 1;
        }
        Pattern.Strips.push_back(S);
    }
    // The pattern spans its strips, and half their spacing above the first and below the last.
    std::vector<cv::Point2f> Corners;
    for (const TStrip& S : Pattern.Strips)
        for (const double End : {S.Yellow.Left, S.Yellow.Right})
            for (const double Off : {-0.5, 0.5})
                Corners.emplace_back(S.Yellow.Line.Point(End) + Down(S.Yellow.Line.D) * (Off * S.Spacing));
    Pattern.Where = cv::boundingRect(Corners);
    return Pattern;
}

} // namespace Reading
