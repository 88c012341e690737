#include "Scales.h"

#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace Reading {

namespace {

// A tick's colour along its length: its channels over this share of the strip's height either side of the scale
// line, along the screen's vertical, and across its width, a sample either side where ticks stand far enough
// apart (TintSpacing samples). A camera that resolves the monitor's subpixels sees a white tick in one subpixel's
// colour at one row and another's at the next, its red, green and blue side by side.
constexpr double TintReach = 0.1;
constexpr double TintSpacing = 6;

struct TTint {
    double Saturation = 0, Light = 0;
};

std::vector<TTint> TickTints(const cv::Mat3f& Picture, const TScale& S, const cv::Vec3d& V, double Height)
{
    const int Reach = std::max(1, int(std::lround(TintReach * Height)));
    const int Across = S.Spacing < TintSpacing ? 0 : 1;
    const int Columns = 2 * Reach + 1, Lines = 2 * Across + 1, Ticks = int(S.Ticks.size());
    std::vector<TTint> Out(S.Ticks.size());
    if (Ticks == 0)
        return Out;
    // Every tick's samples in one map: a row for each of its columns across, along the vertical through it.
    cv::Mat MapX(Ticks * Lines, Columns, CV_32F), MapY(Ticks * Lines, Columns, CV_32F);
    const Point2d Step = (S.B - S.A) * (1.0 / std::max(S.Steps - 1, 1));
    for (int T = 0; T < Ticks; ++T)
        for (int L = 0; L < Lines; ++L) {
            const Point2d P = S.At(S.Ticks[std::size_t(T)].U) + Step * double(L - Across);
            const Point2d Up = DirectionOf(Through(P, V));
            for (int C = 0; C < Columns; ++C) {
                const Point2d Q = P + Up * double(C - Reach);
                MapX.at<float>(T * Lines + L, C) = float(Q.x);
                MapY.at<float>(T * Lines + L, C) = float(Q.y);
            }
        }
    cv::Mat Samples;
    cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    for (int T = 0; T < Ticks; ++T) {
        cv::Vec3d Sum(0, 0, 0);
        for (int L = 0; L < Lines; ++L)
            for (int C = 0; C < Columns; ++C) {
                const cv::Vec3f& V3 = Samples.at<cv::Vec3f>(T * Lines + L, C);
                Sum += cv::Vec3d(V3[0], V3[1], V3[2]);
            }
        const double Max = std::max({Sum[0], Sum[1], Sum[2]}), Min = std::min({Sum[0], Sum[1], Sum[2]});
        Out[std::size_t(T)] = {Max > 0 ? (Max - Min) / Max : 0, Sum[0] + Sum[1] + Sum[2]};
    }
    return Out;
}

// The remainder of the ticks' numbers over five whose ticks stand apart from the others by Of, lowest: by Apart
// or more from the next remainder's on average, and tick by tick for all but a few. -1 where none does.
template <class F>
int ApartBy(const TScale& S, const std::vector<TTint>& Tints, F&& Of, double Apart, std::vector<bool>& White)
{
    double Sum[5] = {};
    int Count[5] = {};
    for (std::size_t I = 0; I < S.Ticks.size(); ++I) {
        const int R = int(((long long)(S.Index[I]) % 5 + 5) % 5);
        Sum[R] += Of(Tints[I]);
        ++Count[R];
    }
    int Major = -1;
    double Lowest = 1e9, Next = 1e9;
    for (int R = 0; R < 5; ++R) {
        if (!Count[R])
            continue;
        const double Mean = Sum[R] / Count[R];
        if (Mean < Lowest) {
            Next = Lowest;
            Lowest = Mean;
            Major = R;
        } else {
            Next = std::min(Next, Mean);
        }
    }
    // (Where blur has run the coloured ticks together, the labelled ones alone may be seen, and numbered as if
    // next to each other: they differ far less from one another.)
    if (Major < 0 || !(Next - Lowest > Apart))
        return -1;
    const double Between = (Lowest + Next) / 2;
    int Wrong = 0;
    White.assign(S.Ticks.size(), false);
    for (std::size_t I = 0; I < S.Ticks.size(); ++I) {
        const int R = int(((long long)(S.Index[I]) % 5 + 5) % 5);
        White[I] = Of(Tints[I]) < Between;
        Wrong += White[I] != (R == Major);
    }
    return Wrong > 0.15 * double(S.Ticks.size()) ? -1 : Major;
}

// A labelled tick is white, the four between coloured: its colour is the least saturated, by this much at least.
// Where the camera's mosaic still tints it, it is the brightest, its three subpixels lit where a coloured tick has
// one or two, by this factor at least.
constexpr double LessSaturated = 0.15;
constexpr double MoreLight = 1.3;

// Finds the labelled ticks among a numbered scale's, by their colour along their length (Tints), and numbers them
// at the multiples of five.
void FindMajors(TScale& S, const std::vector<TTint>& Tints)
{
    // Numbered right, the white ticks are the multiples of five and no others, and few ticks between the first
    // and the last went unseen. A scale whose ticks ran together under blur is numbered by guesswork; so is one
    // of a few ticks, which may all be labelled ones.
    const double Ticks = double(S.Ticks.size()), Span = S.Index.back() - S.Index.front() + 1;
    if (Ticks < 10 || Ticks < 0.6 * Span)
        return;
    int Major = ApartBy(S, Tints, [](const TTint& T) { return T.Saturation; }, LessSaturated, S.White);
    if (Major < 0)
        Major = ApartBy(S, Tints, [](const TTint& T) { return -std::log(std::max(T.Light, 1e-9)); },
                        std::log(MoreLight), S.White);
    if (Major < 0) {
        S.White.clear();
        return;
    }
    S.MajorsKnown = true;
    for (double& I : S.Index)
        I -= Major;
    // u = (A (t + m) + B) / (C (t + m) + 1), written again in the renumbered t.
    const double Den = 1 + S.Fit.C * Major;
    S.Fit = TProjective{S.Fit.A / Den, (S.Fit.B + S.Fit.A * Major) / Den, S.Fit.C / Den};
}

// Numbers the ticks at U (in order along the scale) from the longest run of evenly spaced ones outward: each
// next tick takes the number that the fit of those already numbered gives it, so that where the scale recedes
// and blur has lost ticks, a gap counts the ticks it hides. Ticks that fall between numbers are not Used. False
// where no run of six ticks is evenly spaced.
bool GrowNumbers(const std::vector<double>& U, std::vector<double>& Index, std::vector<bool>& Use)
{
    const std::size_t N = U.size();
    std::size_t From = 0, To = 0; // the run: ticks From..To
    for (std::size_t I = 0; I + 1 < N;) {
        std::size_t J = I + 1;
        while (J + 1 < N) {
            const double Ratio = (U[J + 1] - U[J]) / (U[J] - U[J - 1]);
            if (Ratio < 0.8 || Ratio > 1.25)
                break;
            ++J;
        }
        if (J - I > To - From) {
            From = I;
            To = J;
        }
        I = J;
    }
    if (To - From < 5)
        return false;
    Index.assign(N, 0);
    Use.assign(N, false);
    for (std::size_t I = From; I <= To; ++I) {
        Index[I] = double(I - From);
        Use[I] = true;
    }
    std::size_t Lo = From, Hi = To; // the numbered ticks' extent
    for (;;) {
        const auto F = FitProjective(Index, U, Use);
        if (!F)
            return false;
        bool Grown = false;
        // The next tick on either side within a few ticks' reach of the last one numbered.
        for (int Dir = -1; Dir <= 1; Dir += 2) {
            const std::size_t Last = Dir < 0 ? Lo : Hi;
            for (std::size_t K = Last; Dir < 0 ? K > 0 : K + 1 < N;) {
                K = Dir < 0 ? K - 1 : K + 1;
                const double T = F->T(U[K]), Near = std::round(T);
                if (std::fabs(T - Near) < 0.3 && Dir * (Near - Index[Last]) >= 1 && Dir * (Near - Index[Last]) <= 6) {
                    Index[K] = Near;
                    Use[K] = true;
                    (Dir < 0 ? Lo : Hi) = K;
                    Grown = true;
                    break;
                }
                if (Dir * (T - Index[Last]) > 6)
                    break;
            }
        }
        if (!Grown)
            break;
    }
    // The rest take the numbers the fit gives them, to be judged by it.
    if (const auto F = FitProjective(Index, U, Use))
        for (std::size_t I = 0; I < N; ++I)
            if (!Use[I])
                Index[I] = std::round(F->T(U[I]));
    return true;
}

// Numbers the ticks along a scale line, so that a tick lost to blur or a crop leaves the others their numbers,
// and fits the scale to them.
bool NumberTicks(TScale& S)
{
    std::vector<TPeak>& P = S.Ticks;
    if (P.size() < 6)
        return false;
    // Peaks far weaker than the ticks are noise.
    std::vector<double> Heights;
    for (const TPeak& T : P)
        Heights.push_back(T.Height);
    const double Typical = Median(Heights);
    P.erase(std::remove_if(P.begin(), P.end(), [&](const TPeak& T) { return T.Height < 0.3 * Typical; }), P.end());
    for (bool Changed = true; Changed && P.size() >= 6;) {
        Changed = false;
        std::vector<double> Gaps;
        for (std::size_t I = 1; I < P.size(); ++I)
            Gaps.push_back(P[I].U - P[I - 1].U);
        const double Typ = Median(Gaps);
        for (std::size_t I = 1; I < P.size(); ++I)
            if (P[I].U - P[I - 1].U < 0.45 * Typ) {
                // Two peaks closer than a tick spacing: the weaker is not a tick.
                P.erase(P.begin() + std::ptrdiff_t(P[I].Height < P[I - 1].Height ? I : I - 1));
                Changed = true;
                break;
            }
    }
    if (P.size() < 6)
        return false;
    std::vector<double> Gaps;
    for (std::size_t I = 1; I < P.size(); ++I)
        Gaps.push_back(P[I].U - P[I - 1].U);
    S.Spacing = Median(Gaps);
    std::vector<double> U;
    for (const TPeak& T : P)
        U.push_back(T.U);
    std::vector<bool> Use(P.size(), true);
    if (!GrowNumbers(U, S.Index, Use)) {
        // No run of evenly spaced ticks: a gap of about k local spacings is k ticks.
        S.Index.assign(P.size(), 0);
        for (std::size_t I = 1; I < P.size(); ++I) {
            std::vector<double> Near;
            for (std::size_t K = (I > 5 ? I - 5 : 1); K < std::min(P.size(), I + 5); ++K)
                Near.push_back(P[K].U - P[K - 1].U);
            const double Local = Median(Near);
            S.Index[I] = S.Index[I - 1] + std::max(1.0, std::round((P[I].U - P[I - 1].U) / Local));
        }
    }
    // The fit, again and again, leaving out ticks that do not lie on it.
    for (int Round = 0; Round < 4; ++Round) {
        const auto F = FitProjective(S.Index, U, Use);
        if (!F)
            return false;
        S.Fit = *F;
        // After the first fit every tick takes the number the fit gives it, which mends a step miscounted
        // where ticks ran together.
        if (Round >= 1)
            for (std::size_t I = 0; I < P.size(); ++I)
                S.Index[I] = std::round(F->T(U[I]));
        std::vector<double> Residuals;
        for (std::size_t I = 0; I < P.size(); ++I)
            Residuals.push_back(std::fabs(F->T(U[I]) - S.Index[I]));
        // Ticks off the fit by more than the others scatter are left out: the first and last, at the window's
        // edges, are pulled aside by what lies beyond.
        const double Scatter = 1.4826 * Median(Residuals);
        const double Limit = Round == 0 ? 0.3 : std::clamp(4 * Scatter, 0.03, 0.3);
        for (std::size_t I = 0; I < P.size(); ++I)
            Use[I] = Residuals[I] < Limit;
        double Sum = 0;
        int Count = 0;
        for (std::size_t I = 0; I < P.size(); ++I)
            if (Use[I]) {
                Sum += Residuals[I] * Residuals[I];
                ++Count;
            }
        if (Count < 6)
            return false;
        S.Residual = std::sqrt(Sum / Count);
    }
    S.Fitted = true;
    return true;
}

// A tick's brightness along the screen's vertical Up through Where (a point of it on the strip's centre line),
// from 0.8 of the strip's height (Height) above to as far below, sampled a picture pixel apart or closer: put
// between the black beyond the strip's ends (0) and the tick's own brightness from 0.2 to 0.35 of the strip's
// height either side of the middle, clear of the label and of the ends (1). Empty where the tick stands too
// little above that black.
std::vector<double> TickProfile(const cv::Mat3f& Picture, Point2d Where, Point2d Up, double Height)
{
    const int Steps = int(std::ceil(1.6 * Height)) + 1;
    const Point2d A = Where - Up * (0.8 * Height), B = Where + Up * (0.8 * Height);
    const std::vector<cv::Vec3f> Colours = Sample(Picture, A, B, Steps);
    std::vector<double> P(Colours.size());
    for (std::size_t K = 0; K < Colours.size(); ++K)
        P[K] = MaxOf(Colours[K]);
    const double Pixel = 1.6 * Height / (Steps - 1);
    const int Middle = (Steps - 1) / 2;
    std::vector<double> Level, Beyond;
    for (int K = 0; K < Steps; ++K) {
        const double Off = std::fabs(K - Middle) * Pixel / Height;
        if (Off >= 0.2 && Off <= 0.35)
            Level.push_back(P[std::size_t(K)]);
        if (Off >= 0.7)
            Beyond.push_back(P[std::size_t(K)]);
    }
    const double Bright = Median(Level), Dark = Percentile(Beyond, 0.2);
    if (!(Bright - Dark > 0.15))
        return {};
    for (double& V : P)
        V = (V - Dark) / (Bright - Dark);
    return P;
}

// How long the tick of a profile (TickProfile's, of a strip Height high) is, in picture pixels: each end where it
// falls to half its brightness, so that blur, which moves both ends out alike, leaves the length; NaN where an end
// is not found.
double ProfileLength(const std::vector<double>& P, double Height)
{
    const int Steps = int(P.size());
    if (Steps < 3)
        return NAN;
    const double Pixel = 1.6 * Height / (Steps - 1);
    const int Middle = (Steps - 1) / 2;
    double Length = 0;
    for (int Dir = -1; Dir <= 1; Dir += 2) {
        int K = Middle + Dir * int(0.3 * Height / Pixel);
        while (K + Dir >= 0 && K + Dir < Steps && P[std::size_t(K + Dir)] >= 0.5)
            K += Dir;
        if (K + Dir < 0 || K + Dir >= Steps)
            return NAN;
        const double In = P[std::size_t(K)], Out = P[std::size_t(K + Dir)];
        const double F = In > Out ? (In - 0.5) / (In - Out) : 0.5;
        Length += (std::fabs(K - Middle) + F) * Pixel;
    }
    return Length;
}

// The ticks of one band followed from line to line: each tick's line on the picture.
void TickLines(const std::vector<TScale>& Band, std::vector<cv::Vec3d>& Out)
{
    const TScale& Mid = Band[BandLines / 2];
    if (!Mid.Fitted)
        return;
    for (const TPeak& T : Mid.Ticks) {
        std::vector<cv::Point2f> Points{cv::Point2f(Mid.At(T.U))};
        for (int Dir : {-1, 1}) {
            double U = T.U;
            for (int L = BandLines / 2 + Dir; L >= 0 && L < BandLines; L += Dir) {
                const TScale& S = Band[std::size_t(L)];
                const TPeak* Best = nullptr;
                for (const TPeak& P : S.Ticks)
                    if (std::fabs(P.U - U) < 0.35 * Mid.Spacing && (!Best || std::fabs(P.U - U) < std::fabs(Best->U - U)))
                        Best = &P;
                if (!Best)
                    break;
                U = Best->U;
                Points.emplace_back(S.At(U));
            }
        }
        if (Points.size() < 4)
            continue;
        cv::Vec4f F;
        cv::fitLine(Points, F, cv::DIST_L2, 0, 0.01, 0.01);
        const Point2d P(F[2], F[3]), D(F[0], F[1]);
        Out.push_back(Through(P, P + D));
    }
}

// The ticks along the scale line A-B, and its profile.
void FindTicks(const cv::Mat3f& Picture, TScale& Scale)
{
    const std::vector<cv::Vec3f> Colours = Sample(Picture, Scale.A, Scale.B, Scale.Steps);
    // Found by their brightest colour, placed by their luma.
    std::vector<double> Bright(Colours.size()), L(Colours.size());
    for (std::size_t K = 0; K < Colours.size(); ++K) {
        Bright[K] = MaxOf(Colours[K]);
        L[K] = Luma(Colours[K]);
    }
    // (The brightness is the labelled ticks'; a coloured tick that the camera saw thinner than its pixels, or
    // blur spread out, may reach but a third of it.)
    Scale.Ticks = Peaks(Bright, 0.2, 0.995, 0.3);
    PeakTops(Scale.Ticks, L);
    Scale.Profile = L;
}

} // namespace

bool ScalesHold(const cv::Mat3f& Picture, const TScales& Scales)
{
    for (const TStripScales& S : Scales.Strips)
        for (const auto& Band : S.Band) {
            if (Band.size() != BandLines || !Band[BandLines / 2].Fitted)
                continue;
            const TScale& Kept = Band[BandLines / 2];
            TScale Now;
            Now.A = Kept.A;
            Now.B = Kept.B;
            Now.Steps = Kept.Steps;
            FindTicks(Picture, Now);
            std::size_t Found = 0;
            for (const TPeak& T : Kept.Ticks)
                Found += std::any_of(Now.Ticks.begin(), Now.Ticks.end(), [&](const TPeak& P) {
                    return std::fabs(P.U - T.U) < HoldReach * Kept.Spacing;
                });
            if (Found < HoldShare * double(Kept.Ticks.size()))
                return false;
        }
    return true;
}

double TStripScales::TickSpacing() const
{
    double Tick = 0;
    for (const auto& B : Band)
        if (B.size() == BandLines)
            Tick = std::max(Tick, B[BandLines / 2].Spacing);
    return Tick;
}

TStage<TScales> FindScales(const cv::Mat3f& Picture, const TPattern& Pattern)
{
    const double Size = std::max(Picture.cols, Picture.rows);
    TScales Out;
    for (const TStrip& S : Pattern.Strips) {
        TStripScales& Scales = Out.Strips.emplace_back();
        Scales.Strip = &S;
        const TLine& L = S.Yellow.Line;
        const double Margin = 0.01 * (S.Yellow.Right - S.Yellow.Left) + 3;
        const Point2d Left = L.Point(S.Yellow.Left - Margin), Right = L.Point(S.Yellow.Right + Margin);
        const double Height = S.Spacing * StripOfSpacing;
        const int Steps = int(std::ceil(Norm(Right - Left))) + 1;
        if (Steps > 4 * Size)
            continue;
        for (int Side = 0; Side < 2; ++Side)
            for (int I = 0; I < BandLines; ++I) {
                const double F = (Side == 0 ? -1 : 1) * (BandOffset + (I - BandLines / 2) * BandStep);
                TScale Scale;
                Scale.A = Left + Down(L.D) * (F * Height);
                Scale.B = Right + Down(L.D) * (F * Height);
                Scale.Steps = Steps;
                FindTicks(Picture, Scale);
                if (I == BandLines / 2)
                    NumberTicks(Scale);
                Scales.Band[Side].push_back(Scale);
            }
    }
    // The direction of the screen's verticals from the ticks.
    std::vector<cv::Vec3d> Verticals;
    for (const TStripScales& S : Out.Strips)
        for (const auto& Band : S.Band)
            if (Band.size() == BandLines)
                TickLines(Band, Verticals);
    const std::optional<cv::Vec3d> V = Vanishing(Verticals);
    if (!V || Verticals.size() < 6)
        return TRefusal{TSeen::None, "no ticks found on the strips"};
    Out.Vertical = *V;
    // The labelled ticks, by their colours along the verticals.
    for (TStripScales& S : Out.Strips)
        for (auto& Band : S.Band)
            if (Band.size() == BandLines && Band[BandLines / 2].Fitted) {
                TScale& Sc = Band[BandLines / 2];
                FindMajors(Sc, TickTints(Picture, Sc, Out.Vertical, S.Strip->Spacing * StripOfSpacing));
            }
    return Out;
}

double NumberAt(const TScale& S, double U)
{
    const double T = S.Fit.T(U);
    struct TNear {
        double At, Off; // where, in ticks; how far off the fit
    };
    // The nearest ticks, found outward from U along the scale (its ticks stand in order along it, and the fit
    // numbers them in that order).
    std::array<TNear, LocalTicks> Near;
    std::size_t Count = 0;
    const std::size_t Ticks = std::min(S.Ticks.size(), S.Index.size());
    std::size_t Right = std::size_t(
        std::lower_bound(S.Ticks.begin(), S.Ticks.begin() + std::ptrdiff_t(Ticks), U,
                         [](const TPeak& P, double V) { return P.U < V; }) -
        S.Ticks.begin());
    std::size_t Left = Right; // the next ticks to look at are Left - 1 and Right
    auto Apart = [&](std::size_t I) { return std::fabs(S.Fit.T(S.Ticks[I].U) - T); };
    while (Count < Near.size()) {
        const bool LeftIn = Left > 0 && Apart(Left - 1) <= LocalReach;
        const bool RightIn = Right < Ticks && Apart(Right) <= LocalReach;
        if (!LeftIn && !RightIn)
            break;
        const std::size_t I = LeftIn && (!RightIn || Apart(Left - 1) < Apart(Right)) ? --Left : Right++;
        const double At = S.Fit.T(S.Ticks[I].U), Off = At - S.Index[I];
        if (std::fabs(Off) <= LocalOff)
            Near[Count++] = {At, Off};
    }
    if (Count < 4)
        return T;
    const double N = double(Count);
    double Am = 0, Om = 0, Aa = 0, Ao = 0;
    for (std::size_t K = 0; K < Count; ++K)
        Am += Near[K].At / N, Om += Near[K].Off / N;
    for (std::size_t K = 0; K < Count; ++K)
        Aa += (Near[K].At - Am) * (Near[K].At - Am), Ao += (Near[K].At - Am) * (Near[K].Off - Om);
    const double Slope = Aa > 0 ? Ao / Aa : 0, Off = Om + Slope * (T - Am);
    double Squares = 0;
    for (std::size_t K = 0; K < Count; ++K)
        Squares += std::pow(Near[K].Off - Om - Slope * (Near[K].At - Am), 2);
    const double Scatter = std::sqrt(Squares / (N - 2));
    const double Uncertain = Scatter * std::sqrt(1.0 / N + (Aa > 0 ? (T - Am) * (T - Am) / Aa : 0.0));
    return T - std::copysign(std::max(0.0, std::fabs(Off) - LocalScatter * Uncertain), Off);
}

namespace {

// The ticks the scale shows from the window's left edge on, at its tick Edge: of the first EdgeTicks and of the
// next, and whether a white one stands where the edge's labelled ticks do, or the next label's. Near the strips'
// ends a lens may bend the ticks off the scale's fit by up to half a tick, the same for neighbouring ticks: they are
// looked for where those near the edge stand.
struct TEdgeTicks {
    int First = 0, Next = 0;
    bool Labelled = false;
    // Whether they show the edge there. (Where the two show one tick at most, and not a labelled one, the ticks
    // start two label steps on or more, and what was seen may be the yellow thing that crosses the strip there. A
    // small or blurred picture may show only the white ticks near the edge.)
    bool Show() const
    {
        return !(First <= EdgeTicksLost && Next >= EdgeTicks - EdgeTicksLost) &&
               (First + Next > EdgeTicksLost || Labelled);
    }
};

TEdgeTicks EdgeTicksAt(const TScale& S, double Edge)
{
    TEdgeTicks Out;
    std::vector<double> Near;
    const bool Colours = S.MajorsKnown && S.White.size() == S.Ticks.size();
    for (std::size_t I = 0; I < S.Ticks.size(); ++I)
        if (const double T = S.Fit.T(S.Ticks[I].U); T > Edge - 0.5 && T < Edge + 2 * EdgeTicks - 0.5) {
            Near.push_back(T);
            Out.Labelled = Out.Labelled || (Colours && S.White[I] &&
                                            std::fabs(T - Edge - EdgeTicks * std::round((T - Edge) / EdgeTicks)) < 0.5);
        }
    double C = 0, D = 0;
    for (double T : Near)
        C += std::cos(2 * CV_PI * T), D += std::sin(2 * CV_PI * T);
    const double Phase = std::atan2(D, C) / (2 * CV_PI);
    auto Seen = [&](double N) {
        return std::any_of(Near.begin(), Near.end(), [&](double T) { return std::fabs(T - N - Phase) < EdgeTickReach; });
    };
    for (int K = 0; K < EdgeTicks; ++K) {
        Out.First += Seen(Edge + K);
        Out.Next += Seen(Edge + EdgeTicks + K);
    }
    return Out;
}

} // namespace

TNumberedAt NumberedAt(const TScale& S, double U)
{
    const double T = S.Fit.T(U);
    int Near = 0, Astray = 0;
    for (std::size_t I = 0; I < std::min(S.Ticks.size(), S.Index.size()); ++I)
        if (const double At = S.Fit.T(S.Ticks[I].U); std::fabs(At - T) <= LocalReach) {
            ++Near;
            Astray += std::fabs(At - S.Index[I]) > LocalOff;
        }
    const TNumberedAt Fitted = Near >= 4 && 2 * Astray >= Near ? TNumberedAt::Bent : TNumberedAt::Right;
    if (!S.MajorsKnown || S.White.size() != S.Ticks.size())
        return Fitted;
    int On = 0, Off = 0;
    for (std::size_t I = 0; I < S.Ticks.size(); ++I)
        if (S.White[I] && std::fabs(S.Fit.T(S.Ticks[I].U) - T) <= MajorsReach)
            ++(std::fmod(std::fabs(S.Index[I]), 5) == 0 ? On : Off);
    return Off >= 2 && On == 0 ? TNumberedAt::Miscounted : Fitted;
}

TStage<TNumbering> NumberByEdges(const TScales& Scales, bool Labels)
{
    // A tick's numbers are made absolute by the window's left edge, where the scale starts at 0.
    TNumbering Out;
    std::vector<TAbsolute>& Absolute = Out.Absolute;
    std::vector<TAbsolute>& Unanchored = Out.Unanchored;
    const cv::Vec3d& V = Scales.Vertical;
    for (const TStripScales& Ss : Scales.Strips)
        for (const auto& Band : Ss.Band) {
            const TStrip& S = *Ss.Strip;
            if (Band.size() != BandLines || !Band[BandLines / 2].MajorsKnown)
                continue;
            const TScale& Sc = Band[BandLines / 2];
            auto EdgeTick = [&](double Along, bool Cut) {
                const cv::Vec3d Edge = Through(S.Yellow.Line.Point(Along), V);
                const auto F = Cut ? std::nullopt : Cross(Edge, Sc.A, Sc.B);
                return F ? Sc.Fit.T(Sc.UOf(*F)) : NAN;
            };
            // The left edge is the labelled tick nearest the yellow line's end, which stops past it, beside the
            // label 0 (or later, where the picture's yellow fades). A scale that puts the end half a tick or
            // more before that tick has taken the wrong ticks for labelled ones.
            const double Left = EdgeTick(S.Yellow.Left, S.Yellow.LeftCut);
            const double Offset = -5 * std::round(Left / 5);
            const double Right = EdgeTick(S.Yellow.Right, S.Yellow.RightCut);
            // The labels may number the ticks too: where the left edge is cut off, or may be.
            if (Labels)
                Unanchored.push_back({&Sc, 0, Right, NAN, &S});
            Out.Doubt = Out.Doubt || (Labels && S.LeftNearBorder);
            if (!(Left + Offset > -0.5) || !EdgeTicksAt(Sc, -Offset).Show())
                continue;
            Absolute.push_back({&Sc, Offset, Right + Offset, Right - Left, &S});
        }
    // Every strip spans the window: scales that see both of its edges and make it a tick wider or narrower than
    // the others do are numbered wrongly (ticks lost to blur, the rest counted as if next to each other).
    const bool Anchored = !Absolute.empty();
    {
        std::vector<double> Widths;
        for (const TAbsolute& A : Absolute)
            if (!std::isnan(A.Width))
                Widths.push_back(A.Width);
        if (!Widths.empty()) {
            // (The median of an even count is the upper of the two middle ones.)
            double Typical = Median(Widths);
            // Where the widths split in two alike, and the scales of the narrower see the ticks at their left edge
            // better than the others see theirs by EdgeTiesBroken ticks a scale or more, those number the window
            // (a pencil beside it runs two strips' yellow on past its edge, and their ticks start a label step or
            // more after where they put it).
            std::sort(Widths.begin(), Widths.end());
            const double Lower = Widths[(Widths.size() - 1) / 2], Upper = Widths[Widths.size() / 2];
            auto Near = [&](double W) {
                return std::count_if(Widths.begin(), Widths.end(), [&](double X) { return std::fabs(X - W) <= 1; });
            };
            auto EdgeSeen = [&](double W) {
                double Sum = 0;
                int Count = 0;
                for (const TAbsolute& A : Absolute)
                    if (!std::isnan(A.Width) && std::fabs(A.Width - W) <= 1) {
                        const TEdgeTicks E = EdgeTicksAt(*A.Scale, -A.Offset);
                        Sum += E.First + E.Next;
                        ++Count;
                    }
                return Sum / std::max(Count, 1);
            };
            if (Upper - Lower > 2 && Near(Lower) == Near(Upper) && 2 * Near(Lower) == std::ptrdiff_t(Widths.size()) &&
                EdgeSeen(Lower) >= EdgeSeen(Upper) + EdgeTiesBroken)
                Typical = Lower;
            Absolute.erase(std::remove_if(Absolute.begin(), Absolute.end(),
                                          [&](const TAbsolute& A) { return std::fabs(A.Width - Typical) > 1; }),
                           Absolute.end());
        }
    }
    Out.MustNumber = Absolute.empty() && !Unanchored.empty();
    if (Out.MustNumber)
        Absolute = Unanchored;
    if (Absolute.empty())
        return TRefusal{TSeen::Sweep, Anchored ? "the strips' scales disagree on the window's width in ticks (ticks "
                                                 "run together under blur: come closer, or use a coarser grid)"
                                               : "the scale's start is not in view (the window's left edge is cut "
                                                 "off, or its white ticks cannot be told from the coloured ones)"};
    return Out;
}

double WindowRightEdge(const std::vector<TAbsolute>& Absolute)
{
    std::vector<double> Rights;
    for (const TAbsolute& A : Absolute)
        if (!std::isnan(A.RightEdge))
            Rights.push_back(A.RightEdge);
    return Rights.empty() ? INFINITY : Median(Rights);
}

double MeasureWindowPixel(const cv::Mat3f& Picture, const std::vector<TAbsolute>& Absolute, const cv::Vec3d& V)
{
    // The labelled ticks run the strip's whole height, the coloured ones leave out its first ten rows and its
    // last nine (both their ends are drawn, from row 10 to the tenth row from the bottom): 19 window pixels
    // shorter (ShorterRows), which gives the picture's pixels a window pixel across the scale (along it they are
    // as many, but for the foreshortening of the tilt). The lengths are those of the ticks' profiles averaged,
    // the labelled and the coloured apart, in strips' heights (Bins samples from 0.8 of one above the centre
    // line to as far below): a camera that sees the monitor's pixels apart sees each tick dotted, the dark between
    // the pixels' rows across it where its columns fall, and one tick's ends may be found pixels short; averaged
    // over ticks at every place among the camera's pixels, the dots even out.
    constexpr int Bins = 401;
    std::vector<double> Whites(Bins, 0.0), Coloureds(Bins, 0.0), Heights;
    int WhiteCount = 0, ColouredCount = 0;
    for (const TAbsolute& A : Absolute) {
        const TScale& Sc = *A.Scale;
        const TYellowLine& Y = A.Strip->Yellow;
        const Point2d C0 = Y.Line.Point(Y.Left), C1 = Y.Line.Point(Y.Right);
        const double Height = A.Strip->Spacing * StripOfSpacing;
        // Every labelled tick and about ten coloured ones a scale are plenty. (The coloured are counted on their
        // own: every fifth tick of a scale is a labelled one.)
        const std::size_t Every = std::max<std::size_t>(1, Sc.Ticks.size() / 12);
        std::size_t ColouredSeen = 0;
        for (std::size_t I = 0; I < Sc.Ticks.size(); ++I) {
            const bool White = Labelled(A, I);
            if (!White && ColouredSeen++ % Every != 0)
                continue;
            const cv::Vec3d Vertical = Through(Sc.At(Sc.Ticks[I].U), V);
            const auto F = Cross(Vertical, C0, C1);
            if (!F)
                continue;
            const Point2d Up = Unit(Point2d(Vertical[1], -Vertical[0]));
            // (Only ticks whose own ends are found: beyond an end a flash may light the gap.)
            const std::vector<double> P = TickProfile(Picture, C0 + (C1 - C0) * *F, Up, Height);
            if (!std::isfinite(ProfileLength(P, Height)))
                continue;
            std::vector<double>& Sum = White ? Whites : Coloureds;
            for (int K = 0; K < Bins; ++K)
                Sum[std::size_t(K)] += At(P, double(K) * double(P.size() - 1) / (Bins - 1));
            ++(White ? WhiteCount : ColouredCount);
            Heights.push_back(Height);
        }
    }
    if (WhiteCount < 3 || ColouredCount < 6)
        return NAN;
    for (double& W : Whites)
        W /= WhiteCount;
    for (double& C : Coloureds)
        C /= ColouredCount;
    // (In heights: the profiles' Bins samples span 1.6 of them, as a profile of a strip one pixel high would.)
    constexpr double ShorterRows = 2 * 10 - 1;
    return (ProfileLength(Whites, 1.0) - ProfileLength(Coloureds, 1.0)) * Median(Heights) / ShorterRows;
}

} // namespace Reading
