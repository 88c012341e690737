#include "Reader.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <map>
#include <optional>
#include <set>

namespace {

using cv::Point2d;

// The window's proportions: the strips' centre lines stand equally far apart, and a strip is this fraction of
// that distance high (a sixth of the window's height against 60 of its 205 design rows).
constexpr double StripOfSpacing = 205.0 / 360.0;
// Where the ticks are read: bands a quarter of a strip's height above and below its centre line, clear of the
// labels; the band's lines lie this far apart, in strip heights.
constexpr double BandOffset = 0.25;
constexpr double BandStep = 0.035;
constexpr int BandLines = 5;

double Dot(Point2d A, Point2d B) { return A.x * B.x + A.y * B.y; }
double Norm(Point2d A) { return std::sqrt(Dot(A, A)); }
Point2d Unit(Point2d A) { return A * (1.0 / std::max(Norm(A), 1e-12)); }
// The normal of a direction that points right, pointing down.
Point2d Down(Point2d D) { return {-D.y, D.x}; }

struct TLine {
    Point2d P; // a point on it
    Point2d D; // unit direction, pointing right
    double At(Point2d Q) const { return Dot(Q - P, Down(D)); }
    double Along(Point2d Q) const { return Dot(Q - P, D); }
    Point2d Point(double S) const { return P + D * S; }
};

cv::Vec3d Homogeneous(Point2d P) { return {P.x, P.y, 1.0}; }

cv::Vec3d Through(Point2d A, Point2d B) { return Homogeneous(A).cross(Homogeneous(B)); }

cv::Vec3d Through(Point2d A, const cv::Vec3d& Vanishing) { return Homogeneous(A).cross(Vanishing); }

// Where the line L (homogeneous) crosses the segment's line, as its parameter from A towards B in units of |B - A|.
std::optional<double> Cross(const cv::Vec3d& L, Point2d A, Point2d B)
{
    const double FA = L.dot(Homogeneous(A)), FB = L.dot(Homogeneous(B));
    if (std::fabs(FA - FB) < 1e-12)
        return std::nullopt;
    return FA / (FA - FB);
}

double Percentile(std::vector<double> V, double Q)
{
    if (V.empty())
        return 0;
    const std::size_t K = std::min(V.size() - 1, std::size_t(Q * double(V.size() - 1) + 0.5));
    std::nth_element(V.begin(), V.begin() + std::ptrdiff_t(K), V.end());
    return V[K];
}

double Median(std::vector<double> V) { return Percentile(std::move(V), 0.5); }

// The picture in floats of 0 to 1, each channel stretched so that its brightest thousandth reaches 1: a white
// balance that makes the white ticks white again.
cv::Mat3f Normalised(const cv::Mat& Bgr, double& Brightest)
{
    int Histogram[3][256] = {};
    for (int Y = 0; Y < Bgr.rows; ++Y) {
        const std::uint8_t* Row = Bgr.ptr<std::uint8_t>(Y);
        for (int X = 0; X < Bgr.cols * 3; X += 3) {
            ++Histogram[0][Row[X]];
            ++Histogram[1][Row[X + 1]];
            ++Histogram[2][Row[X + 2]];
        }
    }
    const double Total = double(Bgr.total());
    Brightest = 0;
    cv::Scalar Gain;
    for (int C = 0; C < 3; ++C) {
        double Above = 0;
        int Level = 255;
        for (; Level > 0; --Level) {
            Above += Histogram[C][Level];
            if (Above >= Total * 0.001)
                break;
        }
        Brightest = std::max(Brightest, double(Level));
        Gain[C] = 1.0 / std::max(Level, 24);
    }
    cv::Mat3f Out;
    Bgr.convertTo(Out, CV_32FC3);
    cv::multiply(Out, Gain, Out);
    cv::min(Out, 1.5, Out);
    return Out;
}

// Samples the picture along the segment A-B, Steps samples.
std::vector<cv::Vec3f> Sample(const cv::Mat3f& Picture, Point2d A, Point2d B, int Steps)
{
    std::vector<cv::Vec3f> Out(std::size_t(std::max(Steps, 0)), cv::Vec3f(0, 0, 0));
    if (Steps <= 0)
        return Out;
    cv::Mat MapX(1, Steps, CV_32F), MapY(1, Steps, CV_32F);
    const Point2d D = (B - A) * (1.0 / std::max(Steps - 1, 1));
    for (int I = 0; I < Steps; ++I) {
        const Point2d Q = A + D * I;
        MapX.at<float>(0, I) = float(Q.x);
        MapY.at<float>(0, I) = float(Q.y);
    }
    cv::Mat Samples;
    cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    for (int I = 0; I < Steps; ++I)
        Out[std::size_t(I)] = Samples.at<cv::Vec3f>(0, I);
    return Out;
}

double MaxOf(const cv::Vec3f& C) { return std::max({C[0], C[1], C[2]}); }
double MinOf(const cv::Vec3f& C) { return std::min({C[0], C[1], C[2]}); }
// The brightness that a JPEG keeps at full resolution (its colour it keeps at half).
double Luma(const cv::Vec3f& C) { return 0.114 * C[0] + 0.587 * C[1] + 0.299 * C[2]; }

struct TPeak {
    double U = 0;      // position along the sampled segment, in samples
    double Height = 0; // above the background
    double Saturation = 0;
    double Width = 0;    // samples above the threshold
    int RunStart = 0, RunEnd = 0; // the samples above it, end exclusive
};

// Narrow bright marks along a profile: the ticks of a scale, or the line across a gap.
// Top is the quantile taken as the marks' brightness: below 1 where marks are many, 1 where there may be one.
// A mark rises above Level of the way from the background to that brightness.
std::vector<TPeak> Peaks(const std::vector<double>& Raw, const std::vector<cv::Vec3f>& Colours, double MinContrast,
                         double Top, double Level)
{
    std::vector<TPeak> Out;
    const int N = int(Raw.size());
    if (N < 8)
        return Out;
    std::vector<double> P(Raw.size());
    for (int I = 0; I < N; ++I) {
        // A light smoothing against noise; one-pixel ticks stay peaks.
        const double L = Raw[std::size_t(std::max(I - 1, 0))], R = Raw[std::size_t(std::min(I + 1, N - 1))];
        P[std::size_t(I)] = 0.25 * L + 0.5 * Raw[std::size_t(I)] + 0.25 * R;
    }
    const double Background = Percentile(P, 0.3);
    const double Bright = Percentile(P, Top);
    if (Bright - Background < MinContrast)
        return Out;
    const double Threshold = Background + Level * (Bright - Background);
    for (int I = 0; I < N;) {
        if (P[std::size_t(I)] <= Threshold) {
            ++I;
            continue;
        }
        int End = I;
        while (End < N && P[std::size_t(End)] > Threshold)
            ++End;
        // A peak: the centroid of what lies above the background, a sample beyond the run on both sides.
        const int From = std::max(I - 2, 0), To = std::min(End + 2, N);
        double Sum = 0, First = 0, Best = 0;
        int BestAt = I;
        for (int K = From; K < To; ++K) {
            const double W = std::max(Raw[std::size_t(K)] - Background, 0.0);
            Sum += W;
            First += W * K;
            if (P[std::size_t(K)] > Best) {
                Best = P[std::size_t(K)];
                BestAt = K;
            }
        }
        if (Sum > 0) {
            TPeak Peak;
            Peak.U = First / Sum;
            Peak.Height = Best - Background;
            Peak.Width = End - I;
            Peak.RunStart = I;
            Peak.RunEnd = End;
            const cv::Vec3f& C = Colours[std::size_t(BestAt)];
            Peak.Saturation = MaxOf(C) > 0 ? (MaxOf(C) - MinOf(C)) / MaxOf(C) : 0;
            Out.push_back(Peak);
        }
        I = End;
    }
    return Out;
}

// Moves each peak to the centre of its profile in Profile, symmetric about it within a window that reaches no
// neighbour.
void Centre(std::vector<TPeak>& Peaks, const std::vector<double>& Profile)
{
    const double Bg = Percentile(Profile, 0.3);
    for (std::size_t I = 0; I < Peaks.size(); ++I) {
        double Room = 6;
        if (I > 0)
            Room = std::min(Room, 0.45 * (Peaks[I].U - Peaks[I - 1].U));
        if (I + 1 < Peaks.size())
            Room = std::min(Room, 0.45 * (Peaks[I + 1].U - Peaks[I].U));
        Room = std::max(Room, 1.0);
        double C = Peaks[I].U;
        for (int Round = 0; Round < 3; ++Round) {
            double Sum = 0, First = 0;
            for (int K = std::max(0, int(std::ceil(C - Room))); K <= std::min(int(Profile.size()) - 1, int(C + Room)); ++K) {
                const double W = std::max(Profile[std::size_t(K)] - Bg, 0.0);
                Sum += W;
                First += W * K;
            }
            if (Sum <= 0)
                break;
            C = First / Sum;
        }
        Peaks[I].U = C;
    }
}

// Moves each tick to the top of its peak: a Gaussian fitted to the samples around its brightest, which the blur of
// the neighbouring ticks, brighter on one side than on the other, hardly moves (as it would a centroid).
void PeakTops(std::vector<TPeak>& Peaks, const std::vector<double>& Profile)
{
    const double Bg = Percentile(Profile, 0.3);
    const int N = int(Profile.size());
    for (TPeak& P : Peaks) {
        int M = int(std::lround(P.U));
        for (int K = std::max(0, int(P.U) - 2); K <= std::min(N - 1, int(P.U) + 2); ++K)
            if (M < 0 || M >= N || Profile[std::size_t(K)] > Profile[std::size_t(M)])
                M = K;
        if (M <= 0 || M >= N - 1)
            continue;
        const double Top = Profile[std::size_t(M)] - Bg;
        if (Top <= 0)
            continue;
        // Least squares of a parabola through the logarithms of the samples above a fifth of the top.
        double S0 = 0, S1 = 0, S2 = 0, S3 = 0, S4 = 0, T0 = 0, T1 = 0, T2 = 0;
        int Used = 0;
        for (int K = std::max(0, M - 3); K <= std::min(N - 1, M + 3); ++K) {
            const double V = Profile[std::size_t(K)] - Bg;
            if (V < 0.2 * Top)
                continue;
            const double X = K - M, Y = std::log(V);
            S0 += 1;
            S1 += X;
            S2 += X * X;
            S3 += X * X * X;
            S4 += X * X * X * X;
            T0 += Y;
            T1 += X * Y;
            T2 += X * X * Y;
            ++Used;
        }
        if (Used < 3) {
            // A tick sharper than the samples: its centroid with the two beside it.
            const double L = std::max(Profile[std::size_t(M - 1)] - Bg, 0.0), R = std::max(Profile[std::size_t(M + 1)] - Bg, 0.0);
            P.U = M + (R - L) / (L + Top + R);
            continue;
        }
        const cv::Matx33d A(S4, S3, S2, S3, S2, S1, S2, S1, S0);
        const cv::Vec3d B(T2, T1, T0);
        cv::Vec3d X;
        if (!cv::solve(A, B, X, cv::DECOMP_SVD) || X[0] >= 0)
            continue;
        const double Offset = -X[1] / (2 * X[0]);
        if (std::fabs(Offset) <= 1.5)
            P.U = M + Offset;
    }
}

// Profiles across a mark in ticks: ProfileBins samples from -ProfileReach to ProfileReach.
constexpr int ProfileBins = 73;
constexpr double ProfileReach = 0.45;
constexpr double CompareReach = 0.3;
double BinTicks(int B) { return -ProfileReach + 2 * ProfileReach * B / (ProfileBins - 1); }

// A profile between its samples; 0 beyond its ends.
double At(const std::vector<double>& P, double U)
{
    const int K = int(std::floor(U));
    if (K < 0 || K + 1 >= int(P.size()))
        return 0;
    const double F = U - K;
    return P[std::size_t(K)] * (1 - F) + P[std::size_t(K + 1)] * F;
}

// How far apart, in ticks, two copies of the tick's shape stand to make the line's shape: one window pixel for
// the sweep's line of two pixels, 0 for a line of one.
double PixelBetween(const std::vector<double>& Tick, const std::vector<double>& Line)
{
    const double Bin = 2 * ProfileReach / (ProfileBins - 1);
    auto TickAt = [&](double X) { return At(Tick, (X + ProfileReach) / Bin); };
    double Best = 0, BestError = 1e300;
    for (double S = 0; S <= 0.3; S += 0.0025) {
        double LM = 0, MM = 0, LL = 0;
        for (int B = 0; B < ProfileBins; ++B) {
            const double X = BinTicks(B);
            // Compared near the middle only, where the neighbouring ticks' blur adds little to the tick's shape.
            if (std::fabs(X) > std::min(ProfileReach - S / 2, CompareReach))
                continue;
            const double M = TickAt(X - S / 2) + TickAt(X + S / 2);
            LM += Line[std::size_t(B)] * M;
            MM += M * M;
            LL += Line[std::size_t(B)] * Line[std::size_t(B)];
        }
        if (MM <= 0)
            continue;
        // The least squares left once the model's brightness is fitted, for each sample compared.
        const double Error = (LL - LM * LM / MM);
        if (Error < BestError) {
            BestError = Error;
            Best = S;
        }
    }
    return Best;
}

// The width of a mark's shape across the scale (ProfileBins), as its brightness's standard deviation within
// CompareReach of its middle, in ticks: the blur and the camera's pixels together.
double RmsWidth(const std::vector<double>& Shape)
{
    double Sum = 0, Second = 0;
    for (int B = 0; B < ProfileBins; ++B) {
        const double X = BinTicks(B), W = std::max(Shape[std::size_t(B)], 0.0);
        if (std::fabs(X) > CompareReach)
            continue;
        Sum += W;
        Second += X * X * W;
    }
    return Sum > 0 ? std::sqrt(Second / Sum) : CompareReach;
}

double Background(const std::vector<double>& Profile) { return Percentile(Profile, 0.3); }

// u = (A t + B) / (C t + 1): where tick t stands along a line seen in perspective.
struct TProjective {
    double A = 1, B = 0, C = 0;
    double U(double T) const { return (A * T + B) / (C * T + 1); }
    double T(double U) const { return (U - B) / (A - C * U); }
    // Samples per tick near tick t.
    double Slope(double T) const { return (A - B * C) / ((C * T + 1) * (C * T + 1)); }
};

std::optional<TProjective> FitProjective(const std::vector<double>& T, const std::vector<double>& U,
                                         const std::vector<bool>& Use)
{
    cv::Mat M = cv::Mat::zeros(3, 3, CV_64F), V = cv::Mat::zeros(3, 1, CV_64F);
    int Count = 0;
    for (std::size_t I = 0; I < T.size(); ++I) {
        if (!Use[I])
            continue;
        const double Row[3] = {T[I], 1, -T[I] * U[I]};
        for (int R = 0; R < 3; ++R) {
            for (int C = 0; C < 3; ++C)
                M.at<double>(R, C) += Row[R] * Row[C];
            V.at<double>(R) += Row[R] * U[I];
        }
        ++Count;
    }
    if (Count < 4)
        return std::nullopt;
    cv::Mat X;
    if (!cv::solve(M, V, X, cv::DECOMP_SVD))
        return std::nullopt;
    TProjective F{X.at<double>(0), X.at<double>(1), X.at<double>(2)};
    if (!std::isfinite(F.A) || !std::isfinite(F.B) || !std::isfinite(F.C) || std::fabs(F.A) < 1e-9)
        return std::nullopt;
    return F;
}

// One line of a strip's band along which its ticks are read.
struct TScale {
    Point2d A, B;  // the sampled segment, left to right
    int Steps = 0; // samples along it
    std::vector<TPeak> Ticks;
    std::vector<double> Profile; // brightness along it
    std::vector<double> Index; // each tick's number, counted from the first seen, majors at multiples of 5
    bool MajorsKnown = false;
    TProjective Fit;
    bool Fitted = false;
    double Residual = 0; // of the fit, in ticks
    double Spacing = 0;  // median samples between ticks
    Point2d At(double U) const { return A + (B - A) * (U / std::max(Steps - 1, 1)); }
    double UOf(double Fraction) const { return Fraction * std::max(Steps - 1, 1); }
};

// Finds the labelled ticks among a numbered scale's: they are white, the four between them coloured. Numbers
// them at the multiples of five.
void FindMajors(TScale& S)
{
    double Sum[5] = {};
    int Count[5] = {};
    for (std::size_t I = 0; I < S.Ticks.size(); ++I) {
        const int R = int(((long long)(S.Index[I]) % 5 + 5) % 5);
        Sum[R] += S.Ticks[I].Saturation;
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
    if (Major < 0 || !(Next - Lowest > 0.15))
        return;
    // Numbered right, the white ticks are the multiples of five and no others, and few ticks between the first
    // and the last went unseen. A scale whose ticks ran together under blur is numbered by guesswork; so is one
    // of a few ticks, which may all be labelled ones.
    const double Between = (Lowest + Next) / 2;
    int Wrong = 0;
    for (std::size_t I = 0; I < S.Ticks.size(); ++I) {
        const int R = int(((long long)(S.Index[I]) % 5 + 5) % 5);
        Wrong += (S.Ticks[I].Saturation < Between) != (R == Major);
    }
    const double Ticks = double(S.Ticks.size()), Span = S.Index.back() - S.Index.front() + 1;
    if (Ticks < 10 || Wrong > 0.15 * Ticks || Ticks < 0.6 * Span)
        return;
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
    FindMajors(S);
    return true;
}

struct TYellowLine {
    TLine Line;
    double Left = 0, Right = 0; // extent along Line
    bool LeftCut = false, RightCut = false; // the end lies at the picture's border
    double Weight = 0;
};

// Yellow: red and green alike and well above blue. Loose, for a line that blur and a JPEG's halved colour
// resolution have left dim and pale.
std::vector<TYellowLine> YellowLines(const cv::Mat3f& Picture, bool Loose)
{
    const float Least = Loose ? 0.15f : 0.25f, Blue = Loose ? 0.8f : 0.6f, Alike = Loose ? 0.65f : 0.72f;
    cv::Mat Mask(Picture.size(), CV_8U);
    for (int Y = 0; Y < Picture.rows; ++Y) {
        const cv::Vec3f* Row = Picture.ptr<cv::Vec3f>(Y);
        std::uint8_t* M = Mask.ptr<std::uint8_t>(Y);
        for (int X = 0; X < Picture.cols; ++X) {
            const float B = Row[X][0], G = Row[X][1], R = Row[X][2];
            const float Low = std::min(R, G), High = std::max(R, G);
            M[X] = Low > Least && B < Blue * Low && Low > Alike * High ? 255 : 0;
        }
    }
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
        cv::Vec4f F;
        cv::fitLine(Own, F, cv::DIST_HUBER, 0, 0.01, 0.01);
        Point2d D(F[0], F[1]);
        if (D.x < 0)
            D = -D;
        L.Line = {Point2d(F[2], F[3]), Unit(D)};
        std::vector<double> Along;
        for (const cv::Point2f& P : Own)
            if (std::fabs(L.Line.At(Point2d(P))) < 2.5)
                Along.push_back(L.Line.Along(Point2d(P)));
        L.Left = Percentile(Along, 0.001) - 0.5;
        L.Right = Percentile(Along, 0.999) + 0.5;
        auto AtBorder = [&](Point2d Q) {
            return Q.x < 3 || Q.y < 3 || Q.x > Picture.cols - 4 || Q.y > Picture.rows - 4;
        };
        L.LeftCut = AtBorder(L.Line.Point(L.Left));
        L.RightCut = AtBorder(L.Line.Point(L.Right));
        return Own.size();
    };
    for (TYellowLine& L : Lines)
        Refit(L, Near);
    // One strip's line seen twice (blur can make it two rows thick) is one line; of the rest the three strongest
    // are the strips.
    std::vector<TYellowLine> Kept;
    for (const TYellowLine& L : Lines) {
        const Point2d Mid = L.Line.Point((L.Left + L.Right) / 2);
        bool Twice = false;
        for (const TYellowLine& K : Kept)
            Twice |= std::fabs(K.Line.At(Mid)) < std::max(8.0, 0.03 * Size);
        if (!Twice)
            Kept.push_back(L);
    }
    Lines.swap(Kept);
    if (Lines.size() > 3)
        Lines.resize(3);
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
    return Lines;
}

// The vanishing point (homogeneous) of a set of lines that are parallel on the screen.
std::optional<cv::Vec3d> Vanishing(const std::vector<cv::Vec3d>& Lines)
{
    if (Lines.size() < 2)
        return std::nullopt;
    cv::Mat M(int(Lines.size()), 3, CV_64F);
    for (int I = 0; I < M.rows; ++I) {
        cv::Vec3d L = Lines[std::size_t(I)];
        L *= 1.0 / std::max(std::hypot(L[0], L[1]), 1e-12);
        for (int C = 0; C < 3; ++C)
            M.at<double>(I, C) = L[C];
    }
    cv::Mat W, U, Vt;
    cv::SVD::compute(M, W, U, Vt, cv::SVD::FULL_UV);
    return cv::Vec3d(Vt.at<double>(2, 0), Vt.at<double>(2, 1), Vt.at<double>(2, 2));
}

struct TStrip {
    TYellowLine Yellow;
    bool LeftNearBorder = false; // its yellow line's left end
    double Spacing = 0; // to the neighbouring centre line, in picture pixels
    std::vector<TScale> Band[2]; // above and below the centre line, BandLines lines each
};

// How long a tick is, in picture pixels, along the screen's vertical Up through Where (a point of it on the
// strip's centre line); Height is the strip's height. Each end is where the tick falls to half its brightness
// beside the label, so that blur, which moves both ends out alike, leaves the length; NaN where no end is
// found.
double TickLength(const cv::Mat3f& Picture, Point2d Where, Point2d Up, double Height)
{
    const int Steps = int(std::ceil(1.6 * Height)) + 1;
    const Point2d A = Where - Up * (0.8 * Height), B = Where + Up * (0.8 * Height);
    const std::vector<cv::Vec3f> Colours = Sample(Picture, A, B, Steps);
    std::vector<double> P(Colours.size());
    for (std::size_t K = 0; K < Colours.size(); ++K)
        P[K] = MaxOf(Colours[K]);
    const double Pixel = 1.6 * Height / (Steps - 1);
    const int Middle = (Steps - 1) / 2;
    // The tick's own brightness, from 0.2 to 0.35 of the strip's height either side of the middle (clear of
    // the label and of the ends).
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
        return NAN;
    const double Half = (Bright + Dark) / 2;
    double Length = 0;
    for (int Dir = -1; Dir <= 1; Dir += 2) {
        int K = Middle + Dir * int(0.3 * Height / Pixel);
        while (K + Dir >= 0 && K + Dir < Steps && P[std::size_t(K + Dir)] >= Half)
            K += Dir;
        if (K + Dir < 0 || K + Dir >= Steps)
            return NAN;
        const double In = P[std::size_t(K)], Out = P[std::size_t(K + Dir)];
        const double F = In > Out ? (In - Half) / (In - Out) : 0.5;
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

struct TGapMark {
    Point2d Where;
    double Gap = 0;      // which gap: 0 above the first strip, counted down
    Point2d Along;       // the gap's direction, left to right
    double Reach = 0;    // how far the gap runs clear of the strips above and below the mark, in picture pixels
    double Background = 0;
};

// The line's brightness across the scale at a mark, in ticks (ProfileBins) at PixelsATick, averaged over the rows
// of the gap along Up (the line's direction): one row holds a few pixels of noise, a gap tens of rows. Centred
// on the line's middle, where it lies within a tenth of a tick of the mark.
std::vector<double> LineShape(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up, double PixelsATick)
{
    const int Rows = 2 * int(std::ceil(M.Reach)) + 1;
    std::vector<double> Shape(ProfileBins, 0.0);
    double Shift = 0; // ticks
    for (int Pass = 0; Pass < 2; ++Pass) {
        cv::Mat MapX(Rows, ProfileBins, CV_32F), MapY(Rows, ProfileBins, CV_32F);
        for (int R = 0; R < Rows; ++R) {
            const Point2d C = M.Where + Up * (Rows == 1 ? 0.0 : M.Reach * (2.0 * R / (Rows - 1) - 1));
            for (int B = 0; B < ProfileBins; ++B) {
                const Point2d Q = C + M.Along * ((BinTicks(B) + Shift) * PixelsATick);
                MapX.at<float>(R, B) = float(Q.x);
                MapY.at<float>(R, B) = float(Q.y);
            }
        }
        cv::Mat Samples;
        cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        std::fill(Shape.begin(), Shape.end(), 0.0);
        for (int R = 0; R < Rows; ++R)
            for (int B = 0; B < ProfileBins; ++B)
                Shape[std::size_t(B)] += Luma(Samples.at<cv::Vec3f>(R, B)) / Rows;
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

// A scale whose ticks are numbered from the window's left edge.
struct TAbsolute {
    const TScale* Scale;
    double Offset;    // added to the scale's numbers
    double RightEdge; // the window's right edge in ticks, or NaN where it is cut off
    double Width;     // the window's width in ticks, by this scale alone, or NaN
    const TStrip* Strip;
};

// How alike two pictures of one size are: their correlation, -1 to 1; 0 where either is flat.
double Correlation(const cv::Mat1f& A, const cv::Mat1f& B)
{
    const double MA = cv::mean(A)[0], MB = cv::mean(B)[0];
    double AB = 0, AA = 0, BB = 0;
    for (int R = 0; R < A.rows; ++R)
        for (int C = 0; C < A.cols; ++C) {
            const double X = A(R, C) - MA, Y = B(R, C) - MB;
            AB += X * Y;
            AA += X * X;
            BB += Y * Y;
        }
    return AA > 1e-9 && BB > 1e-9 ? AB / std::sqrt(AA * BB) : 0;
}

// A label is legible where the picture around it correlates this well with what the window draws there for the
// digits read, and each digit beats the next best glyph by more than this.
constexpr double LabelLeast = 0.6;
constexpr double LabelMargin = 0;
// The most digits a label is looked for with (2^31, the largest, has ten; a sweep's rarely more than five).
constexpr int MaxLabelDigits = 6;

// Where a label stands: the point of the yellow line under its tick, the directions along the scale and down the
// screen's vertical there, and the picture's pixels a tick along the yellow line.
struct TLabelSpot {
    Point2d Centre, Along, Down;
    double PerTick = 0;
    long long Tick = 0; // its tick's number
};

std::optional<TLabelSpot> LabelSpot(const TAbsolute& A, long long N, const cv::Vec3d& V)
{
    const TScale& Sc = *A.Scale;
    const TYellowLine& Y = A.Strip->Yellow;
    const Point2d Y0 = Y.Line.Point(Y.Left), Y1 = Y.Line.Point(Y.Right);
    auto OnYellow = [&](double T) -> std::optional<Point2d> {
        const auto F = Cross(Through(Sc.At(Sc.Fit.U(T - A.Offset)), V), Y0, Y1);
        if (!F || *F < 0 || *F > 1)
            return std::nullopt;
        return Y0 + (Y1 - Y0) * *F;
    };
    const auto C = OnYellow(double(N)), L = OnYellow(N - 0.5), R = OnYellow(N + 0.5);
    if (!C || !L || !R)
        return std::nullopt;
    TLabelSpot S;
    S.Centre = *C;
    S.Along = Y.Line.D;
    const cv::Vec3d Vertical = Through(*C, V);
    S.Down = Unit(Point2d(Vertical[1], -Vertical[0]));
    if (Dot(S.Down, Down(S.Along)) < 0)
        S.Down = -S.Down;
    S.PerTick = Norm(*R - *L);
    S.Tick = N;
    return S;
}

// The digits' glyphs, sharp and as blurred as the picture is (Sigma window pixels).
struct TGlyphSet {
    const TDigitGlyphs* Sharp = nullptr;
    TDigitGlyphs Blurred;
    double Sigma = 0;
};

TGlyphSet BlurGlyphs(const TDigitGlyphs& Sharp, double Sigma)
{
    TGlyphSet G;
    G.Sharp = &Sharp;
    G.Sigma = Sigma;
    G.Blurred.Advance = Sharp.Advance;
    G.Blurred.Height = Sharp.Height;
    for (int D = 0; D < 10; ++D)
        if (Sigma > 0.2)
            cv::GaussianBlur(Sharp.Digit[D], G.Blurred.Digit[D], cv::Size(0, 0), Sigma, Sigma, cv::BORDER_CONSTANT);
        else
            G.Blurred.Digit[D] = Sharp.Digit[D];
    return G;
}

// A label read: its digits, each the glyph its pixels correlate with best; how well the picture around it
// correlates with what the window draws there for those digits; and the least of the margins by which each digit
// beats the next best glyph (-1 where the first digit is a 0 that starts a number).
struct TLabelRead {
    long long Value = 0;
    double Fit = -1, Margin = -1;
};

// Window pixels sampled beyond the widest label's box either side.
constexpr int LabelEnds = 3;

// A label's best reading, of every number of digits that its box may hold, with each window pixel Across
// picture pixels along the scale and WindowPixel down it, and TickPixels window pixels between two ticks.
TLabelRead ReadLabel(const cv::Mat3f& Picture, const TLabelSpot& S, double Across, double WindowPixel,
                     double TickPixels, const TGlyphSet& Glyphs)
{
    // The label is centred on its tick's column, its black box as wide as its digits' advances; its middle row
    // is the yellow line's. The picture is sampled at the window's pixels across the widest box.
    const int Rows = Glyphs.Sharp->Height, Advance = Glyphs.Sharp->Advance;
    const int Left = -(MaxLabelDigits * Advance / 2) - LabelEnds, Width = MaxLabelDigits * Advance + 2 * LabelEnds;
    cv::Mat MapX(Rows, Width, CV_32F), MapY(Rows, Width, CV_32F);
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Width; ++C) {
            const Point2d Q = S.Centre + S.Along * ((Left + C) * Across) + S.Down * ((R - Rows / 2) * WindowPixel);
            MapX.at<float>(R, C) = float(Q.x);
            MapY.at<float>(R, C) = float(Q.y);
        }
    cv::Mat Samples;
    cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    cv::Mat1f Gray(Rows, Width);
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Width; ++C)
            Gray(R, C) = float(Luma(Samples.at<cv::Vec3f>(R, C)));

    TLabelRead Best;
    for (int Digits = 1; Digits <= MaxLabelDigits; ++Digits) {
        const int Box0 = -(Digits * Advance / 2) - Left, Box1 = Box0 + Digits * Advance; // in columns
        // What the window draws there: the yellow line (its luma) up to the box, the coloured ticks (the ones
        // before the label drawn first and covered by its box, the ones after it drawn over it), the digits.
        cv::Mat1f Model = cv::Mat1f::zeros(Rows, Width);
        Model(cv::Rect(0, Rows / 2, Box0, 1)) = 0.886f;
        Model(cv::Rect(Box1, Rows / 2, Width - Box1, 1)) = 0.886f;
        TLabelRead Out;
        double Margin = 1;
        for (int I = 0; I < Digits; ++I) {
            const cv::Rect Cell(Box0 + I * Advance, 0, Advance, Rows);
            double First = -2, Second = -2;
            int Which = 0;
            for (int G = 0; G < 10; ++G) {
                const double C = Correlation(Gray(Cell), Glyphs.Blurred.Digit[G]);
                if (C > First) {
                    Second = First;
                    First = C;
                    Which = G;
                } else if (C > Second)
                    Second = C;
            }
            Margin = std::min(Margin, First - Second);
            Out.Value = Out.Value * 10 + Which;
            if (I == 0 && Which == 0 && Digits > 1)
                Margin = -1;
            Glyphs.Sharp->Digit[Which].copyTo(Model(Cell));
        }
        for (int K = -3; K <= 3; ++K) {
            const double X = K * TickPixels - Left; // in columns
            const int X0 = int(std::floor(X));
            if (K == 0 || X0 < 0 || X0 + 1 >= Width || (K < 0 && X0 + 1 >= Box0))
                continue;
            const float F = float(X - X0);
            Model.col(X0) = cv::max(Model.col(X0), 0.6f * (1 - F));
            Model.col(X0 + 1) = cv::max(Model.col(X0 + 1), 0.6f * F);
        }
        if (Glyphs.Sigma > 0.2)
            cv::GaussianBlur(Model, Model, cv::Size(0, 0), Glyphs.Sigma, Glyphs.Sigma, cv::BORDER_REPLICATE);
        Out.Fit = Correlation(Gray, Model);
        Out.Margin = Margin;
        if (Out.Fit > Best.Fit)
            Best = Out;
    }
    return Best;
}

// A label read, where it stands, and its tick's number on the scale it was found by.
struct TLabelSeen {
    Point2d Centre;
    long long Tick = 0, Value = 0;
};

struct TLabels {
    std::vector<TLabelSeen> Legible;
    int InView = 0; // the ticks whose labels were looked at
    int Looked = 0; // the labels looked at, on every strip
};

// The labels of one scale a strip, at the ticks numbered 5, 10, ... (and 0 and below where the scales are not
// numbered from the window's left edge: Anchored false).
TLabels ReadLabels(const cv::Mat3f& Picture, const std::vector<TAbsolute>& Absolute, const cv::Vec3d& V,
                   double WindowPixel, const TDigitGlyphs& Sharp, bool Anchored)
{
    TLabels Out;
    // Digits less than two picture pixels wide cannot be told apart.
    if (!(WindowPixel * Sharp.Advance >= 2) || Sharp.Height <= 0)
        return Out;
    std::vector<TLabelSpot> Spots;
    std::vector<const TStrip*> Seen;
    for (const TAbsolute& A : Absolute) {
        // A strip's two bands show the same labels.
        if (std::find(Seen.begin(), Seen.end(), A.Strip) != Seen.end())
            continue;
        Seen.push_back(A.Strip);
        const TScale& Sc = *A.Scale;
        const double First = Sc.Fit.T(0) + A.Offset, Last = Sc.Fit.T(Sc.Steps - 1) + A.Offset;
        // (The label 0 stands half beyond the window's left edge.)
        const double From = Anchored ? std::max(std::min(First, Last), 1.0) : std::min(First, Last);
        for (long long N = 5 * (long long)std::ceil(From / 5); N <= std::max(First, Last); N += 5)
            if (const auto S = LabelSpot(A, N, V))
                Spots.push_back(*S);
    }
    if (Spots.size() < 2)
        return Out;
    // A tick's width in window pixels is the window's own, everywhere alike: the one that the labels read best
    // at.
    std::vector<double> PerTick;
    for (const TLabelSpot& S : Spots)
        PerTick.push_back(S.PerTick);
    const double Typical = Median(PerTick) / WindowPixel;
    // The blur, in window pixels, is the labels' best too. Both are sought on a dozen labels at most, spread over
    // those in view.
    std::vector<const TLabelSpot*> Some;
    const std::size_t Every = (Spots.size() + 11) / 12;
    for (std::size_t K = 0; K < Spots.size(); K += Every)
        Some.push_back(&Spots[K]);
    // The glyphs at each blur tried, blurred once.
    std::map<double, TGlyphSet> Blurred;
    auto GlyphsAt = [&](double Sigma) -> const TGlyphSet& {
        auto It = Blurred.find(Sigma);
        if (It == Blurred.end())
            It = Blurred.emplace(Sigma, BlurGlyphs(Sharp, Sigma)).first;
        return It->second;
    };
    auto Score = [&](double TickPixels, double Sigma) {
        const TGlyphSet& Glyphs = GlyphsAt(Sigma);
        double Sum = 0;
        for (const TLabelSpot* S : Some)
            Sum += ReadLabel(Picture, *S, S->PerTick / TickPixels, WindowPixel, TickPixels, Glyphs).Fit;
        return Sum;
    };
    // Each tick width from 0.75 to 1.3 times what the ticks' lengths give, at a few blurs; then the best of
    // them refined, the blur at it, and the width again.
    double TickPixels = Typical, Sigma = 1, Best = -1e9;
    for (double S : {0.5, 1.2, 2.2})
        for (double F = 0.75; F <= 1.3; F *= 1.04)
            if (const double V = Score(Typical * F, S); V > Best) {
                Best = V;
                TickPixels = Typical * F;
                Sigma = S;
            }
    auto BestTick = [&](double Reach) {
        const double From = TickPixels / Reach, To = TickPixels * Reach;
        for (double T = From; T <= To * 1.0001; T *= 1.01)
            if (const double V = Score(T, Sigma); V > Best) {
                Best = V;
                TickPixels = T;
            }
    };
    BestTick(1.04);
    for (double S : {0.3, 0.6, 0.9, 1.2, 1.6, 2.0, 2.5, 3.0})
        if (const double V = Score(TickPixels, S); V > Best) {
            Best = V;
            Sigma = S;
        }
    BestTick(1.03);
    const TGlyphSet& Glyphs = GlyphsAt(Sigma);
    std::set<long long> InView;
    for (const TLabelSpot& S : Spots) {
        InView.insert(S.Tick);
        const TLabelRead R = ReadLabel(Picture, S, S.PerTick / TickPixels, WindowPixel, TickPixels, Glyphs);
        if (R.Fit > LabelLeast && R.Margin > LabelMargin && R.Value > 0)
            Out.Legible.push_back({S.Centre, S.Tick, R.Value});
    }
    Out.InView = int(InView.size());
    Out.Looked = int(Spots.size());
    return Out;
}

// The value given most often, with how often, and how often the next.
struct TVote {
    long long Value = 0;
    int Most = 0, Next = 0;
};

TVote Vote(const std::map<long long, std::set<long long>>& Ballots)
{
    TVote V;
    for (const auto& [Value, Of] : Ballots) {
        const int Count = int(Of.size());
        if (Count > V.Most) {
            V.Next = V.Most;
            V.Most = Count;
            V.Value = Value;
        } else
            V.Next = std::max(V.Next, Count);
    }
    return V;
}

// Two labels, and two in five of those in view, at least twice as many as for any other value: a label read
// wrong gives some other value, now and then one that other labels read wrong give too (in the tests never a
// third of them).
bool Carried(const TVote& V, int InView) { return V.Most >= 2 && 5 * V.Most >= 2 * InView && V.Most >= 2 * V.Next; }

// Milliseconds a tick, from the labels of scales numbered from the window's left edge: the value each legible
// label shows over its tick's number, where carried. 0 where not.
double GridFromLabels(const TLabels& Labels, int& Agreeing)
{
    std::map<long long, std::set<long long>> Ballots; // each grid with the ticks whose labels give it
    for (const TLabelSeen& L : Labels.Legible)
        if (L.Value % L.Tick == 0)
            Ballots[L.Value / L.Tick].insert(L.Tick);
    const TVote V = Vote(Ballots);
    Agreeing = V.Most;
    return Carried(V, Labels.InView) ? double(V.Value) : 0;
}

// Numbers the scales whose start is not in view by their labels: two labels on a scale, m ticks apart on it,
// give the time of a tick (their values' difference over m) and the number of their ticks (each value over
// that time). The time of a tick is carried as above; each scale takes the numbering most of its labels give
// at it, where two do, and is dropped where not. 0 where no time is carried.
double AnchorByLabels(const TLabels& Labels, std::vector<TAbsolute>& Scales, const cv::Vec3d& V, int& Agreeing)
{
    Agreeing = 0;
    // Each label's tick on each scale.
    struct TOn {
        long long Tick, Value;
        std::size_t Label;
    };
    std::vector<std::vector<TOn>> On(Scales.size());
    for (std::size_t K = 0; K < Scales.size(); ++K) {
        const TScale& Sc = *Scales[K].Scale;
        for (std::size_t I = 0; I < Labels.Legible.size(); ++I) {
            const TLabelSeen& L = Labels.Legible[I];
            const auto F = Cross(Through(L.Centre, V), Sc.A, Sc.B);
            if (!F)
                continue;
            const double T = Sc.Fit.T(Sc.UOf(*F));
            const long long M = std::llround(T);
            if (std::fabs(T - double(M)) < 0.25 && M % 5 == 0)
                On[K].push_back({M, L.Value, I});
        }
    }
    // The time of a tick that pairs of labels give, with the labels that agree on it.
    std::map<long long, std::set<long long>> Ballots;
    for (std::size_t K = 0; K < Scales.size(); ++K)
        for (std::size_t I = 0; I < On[K].size(); ++I)
            for (std::size_t J = I + 1; J < On[K].size(); ++J) {
                const TOn &A = On[K][I], &B = On[K][J];
                if (A.Tick == B.Tick || (B.Value - A.Value) % (B.Tick - A.Tick) != 0)
                    continue;
                const long long G = (B.Value - A.Value) / (B.Tick - A.Tick);
                if (G <= 0 || A.Value % G != 0)
                    continue;
                Ballots[G].insert((long long)A.Label);
                Ballots[G].insert((long long)B.Label);
            }
    const TVote Best = Vote(Ballots);
    Agreeing = Best.Most;
    if (!Carried(Best, Labels.Looked))
        return 0;
    const long long G = Best.Value;
    // Each scale's numbering: the offset most of its labels give at that time of a tick.
    std::vector<TAbsolute> Kept;
    for (std::size_t K = 0; K < Scales.size(); ++K) {
        std::map<long long, int> Count;
        for (const TOn& L : On[K])
            if (L.Value % G == 0)
                ++Count[L.Value / G - L.Tick];
        long long Offset = 0;
        int Most = 0;
        for (const auto& [O, N] : Count)
            if (N > Most) {
                Most = N;
                Offset = O;
            }
        if (Most < 2)
            continue;
        TAbsolute A = Scales[K];
        A.RightEdge += double(Offset) - A.Offset;
        A.Offset = double(Offset);
        Kept.push_back(A);
    }
    Scales = Kept;
    return Scales.empty() ? 0 : double(G);
}

} // namespace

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

TFrameReading ReadFrame(const cv::Mat& Bgr, const TReadOptions& Options)
{
    TFrameReading Result;
    if (Bgr.empty() || Bgr.type() != CV_8UC3 || Bgr.cols < 32 || Bgr.rows < 32) {
        Result.Reason = "the picture is empty or too small";
        return Result;
    }
    double Brightest = 0;
    const cv::Mat3f Picture = Normalised(Bgr, Brightest);
    if (Brightest < 24) {
        Result.Reason = "the picture is dark all over";
        return Result;
    }
    std::vector<TYellowLine> Yellow = YellowLines(Picture, false);
    if (Yellow.size() < 2)
        Yellow = YellowLines(Picture, true);
    if (Yellow.size() < 2) {
        Result.Reason = Yellow.empty() ? "no strips found (no yellow centre lines)"
                                       : "only one strip found (two are needed for the scale's geometry)";
        return Result;
    }
    // Each line's distance to the next (the last one's to the one before) sets its strip's size.
    std::vector<TStrip> Strips;
    for (std::size_t K = 0; K < Yellow.size(); ++K) {
        TStrip S;
        S.Yellow = Yellow[K];
        const TYellowLine& Other = Yellow[K + 1 < Yellow.size() ? K + 1 : K - 1];
        const Point2d Mid = S.Yellow.Line.Point((S.Yellow.Left + S.Yellow.Right) / 2);
        S.Spacing = std::fabs(Other.Line.At(Mid));
        if (S.Spacing < 12) {
            Result.Reason = "the strips are too small to read";
            return Result;
        }
        // A line that stops a label's width or two short of the picture's border may stop at the window's left
        // edge or at a label that the border cuts.
        for (double D = 0; D <= 0.25 * S.Spacing && !S.LeftNearBorder; D += 1) {
            const Point2d Q = S.Yellow.Line.Point(S.Yellow.Left - D);
            S.LeftNearBorder = Q.x < 0 || Q.y < 0 || Q.x > Picture.cols - 1 || Q.y > Picture.rows - 1;
        }
        Strips.push_back(S);
    }

    {
        // The pattern spans its strips, and half their spacing above the first and below the last.
        std::vector<cv::Point2f> Corners;
        for (const TStrip& S : Strips)
            for (const double End : {S.Yellow.Left, S.Yellow.Right})
                for (const double Off : {-0.5, 0.5})
                    Corners.emplace_back(S.Yellow.Line.Point(End) + Down(S.Yellow.Line.D) * (Off * S.Spacing));
        Result.Where = cv::boundingRect(Corners);
    }

    // Each strip's two bands of scale lines.
    const double Size = std::max(Picture.cols, Picture.rows);
    for (TStrip& S : Strips) {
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
                const std::vector<cv::Vec3f> Colours = Sample(Picture, Scale.A, Scale.B, Steps);
                // Found by their brightest colour, placed by their luma.
                std::vector<double> Bright(Colours.size()), L(Colours.size());
                for (std::size_t K = 0; K < Colours.size(); ++K) {
                    Bright[K] = MaxOf(Colours[K]);
                    L[K] = Luma(Colours[K]);
                }
                // (The brightness is the labelled ticks'; a coloured tick that the camera saw thinner than
                // its pixels, or blur spread out, may reach but a third of it.)
                Scale.Ticks = Peaks(Bright, Colours, 0.2, 0.995, 0.3);
                PeakTops(Scale.Ticks, L);
                Scale.Profile = L;
                if (I == BandLines / 2)
                    NumberTicks(Scale);
                S.Band[Side].push_back(Scale);
            }
    }
    // The direction of the screen's verticals from the ticks.
    std::vector<cv::Vec3d> Verticals;
    for (TStrip& S : Strips)
        for (auto& Band : S.Band)
            if (Band.size() == BandLines)
                TickLines(Band, Verticals);
    const std::optional<cv::Vec3d> V = Vanishing(Verticals);
    if (!V || Verticals.size() < 6) {
        Result.Reason = "no ticks found on the strips";
        return Result;
    }
    // The gaps between the strips (and above and below them) hold the line, or the flash.
    std::vector<TGapMark> Marks;
    double BrightSamples = 0, AllSamples = 0;
    for (std::size_t G = 0; G <= Strips.size(); ++G) {
        // Half the strips' spacing above the first centre line, and below each centre line after it.
        constexpr double Beyond = 8; // picture pixels
        // It runs between the window's edges, which stand on the screen's verticals through the strip's ends.
        const TStrip& Ref = Strips[G == 0 ? 0 : G - 1];
        const TLine& Base = Ref.Yellow.Line;
        const double Off = G == 0 ? -0.5 : 0.5;
        Point2d Left = Base.Point(Ref.Yellow.Left) + Down(Base.D) * (Off * Ref.Spacing);
        Point2d Right = Base.Point(Ref.Yellow.Right) + Down(Base.D) * (Off * Ref.Spacing);
        {
            const Point2d A = Left, B = Right;
            const auto L = Cross(Through(Base.Point(Ref.Yellow.Left), *V), A, B);
            const auto R = Cross(Through(Base.Point(Ref.Yellow.Right), *V), A, B);
            // The yellow line stops short of the window's edges behind the first and last labels, which may
            // reach a tick or more; and the gap is sampled a little further, so that a line at an edge is seen
            // with what lies beyond.
            double Tick = 0;
            for (const auto& Band : Ref.Band)
                if (Band.size() == BandLines)
                    Tick = std::max(Tick, Band[BandLines / 2].Spacing);
            const double Inset = -(Beyond + 1.5 * Tick) / std::max(Norm(B - A), 1.0);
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
        std::vector<TPeak> Found = Peaks(White, Colours, 0.25, 1.0, 0.35);
        Centre(Found, L);
        const double GapBackground = Background(White);
        for (const TPeak& P : Found) {
            // A line is narrow and has the window's black on both sides.
            if (P.Width > 0.05 * Steps || P.U < Beyond || P.U > Steps - 1 - Beyond)
                continue;
            // (At the window's edge the next samples may already see what lies beyond it.)
            auto Darkest = [&](int From, int To) {
                double D = 1e9;
                for (int K = std::max(From, 0); K <= std::min(To, Steps - 1); ++K)
                    D = std::min(D, White[std::size_t(K)]);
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
            M.Reach = (G == 0 || G == Strips.size() ? 0.04 : 0.12) * Ref.Spacing;
            M.Background = Background(L);
            Marks.push_back(M);
        }
    }
    if (AllSamples > 0 && BrightSamples > 0.3 * AllSamples) {
        Result.Seen = TSeen::Flash;
        return Result;
    }
    if (Marks.empty()) {
        Result.Seen = TSeen::Black;
        return Result;
    }

    // A tick's numbers are made absolute by the window's left edge, where the scale starts at 0.
    std::vector<TAbsolute> Absolute, Unanchored;
    bool Doubt = false;
    for (const TStrip& S : Strips)
        for (const auto& Band : S.Band) {
            if (Band.size() != BandLines || !Band[BandLines / 2].MajorsKnown)
                continue;
            const TScale& Sc = Band[BandLines / 2];
            auto EdgeTick = [&](double Along, bool Cut) {
                const cv::Vec3d Edge = Through(S.Yellow.Line.Point(Along), *V);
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
            if (Options.Digits)
                Unanchored.push_back({&Sc, 0, Right, NAN, &S});
            Doubt = Doubt || (Options.Digits && S.LeftNearBorder);
            if (!(Left + Offset > -0.5))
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
            const double Typical = Median(Widths);
            Absolute.erase(std::remove_if(Absolute.begin(), Absolute.end(),
                                          [&](const TAbsolute& A) { return std::fabs(A.Width - Typical) > 1; }),
                           Absolute.end());
        }
    }
    const bool MustNumber = Absolute.empty() && !Unanchored.empty();
    if (MustNumber)
        Absolute = Unanchored;
    if (Absolute.empty()) {
        Result.Seen = TSeen::Sweep;
        Result.Reason = Anchored ? "the strips' scales disagree on the window's width in ticks (ticks run together "
                                   "under blur: come closer, or use a coarser grid)"
                                 : "the scale's start is not in view (the window's left edge is cut off, or its "
                                   "white ticks cannot be told from the coloured ones)";
        return Result;
    }
    // The labelled ticks run the strip's whole height, the coloured ones stop 10 window pixels short of each
    // end: half that difference gives the picture's pixels a window pixel (across the scale; along it they are
    // as many, but for the foreshortening of the tilt).
    double WindowPixel = NAN;
    {
        std::vector<double> White, Coloured;
        for (const TAbsolute& A : Absolute) {
            const TScale& Sc = *A.Scale;
            const TYellowLine& Y = A.Strip->Yellow;
            const Point2d C0 = Y.Line.Point(Y.Left), C1 = Y.Line.Point(Y.Right);
            // A dozen ticks a scale, labelled ones among them, are plenty for the medians.
            const std::size_t Every = std::max<std::size_t>(1, Sc.Ticks.size() / 12);
            for (std::size_t I = 0; I < Sc.Ticks.size(); ++I) {
                const bool Labelled = std::fmod(std::fabs(Sc.Index[I] + A.Offset), 5.0) < 0.5;
                if (!Labelled && I % Every != 0)
                    continue;
                const cv::Vec3d Vertical = Through(Sc.At(Sc.Ticks[I].U), *V);
                const auto F = Cross(Vertical, C0, C1);
                if (!F)
                    continue;
                const Point2d Up = Unit(Point2d(Vertical[1], -Vertical[0]));
                const double L = TickLength(Picture, C0 + (C1 - C0) * *F, Up, A.Strip->Spacing * StripOfSpacing);
                if (std::isnan(L))
                    continue;
                (Labelled ? White : Coloured).push_back(L);
            }
        }
        if (White.size() >= 3 && Coloured.size() >= 6)
            WindowPixel = (Median(White) - Median(Coloured)) / 20;
    }

    double LabelGrid = 0;
    int Agreeing = 0;
    bool ByLabels = false;
    if (MustNumber || Doubt) {
        std::vector<TAbsolute> Numbered = Unanchored;
        LabelGrid = AnchorByLabels(ReadLabels(Picture, Numbered, *V, WindowPixel, *Options.Digits, false), Numbered,
                                   *V, Agreeing);
        ByLabels = LabelGrid > 0;
        if (ByLabels)
            Absolute = Numbered;
        else if (MustNumber) {
            Result.Seen = TSeen::Sweep;
            Result.Reason = "the scale's start is not in view (the window's left edge is cut off), and no two of its "
                            "labels are legible";
            return Result;
        }
    }

    // The shape of a labelled (white) tick across the scale, in ticks, as the camera and its blur made it: the
    // line is two such columns side by side. Around it stand the coloured ticks, whose blur reaches into it.
    constexpr double WideReach = 2.5; // ticks
    constexpr int WideBins = 401;
    const double WideBin = 2 * WideReach / (WideBins - 1);
    std::vector<double> Wide(WideBins, 0.0);
    int Majors = 0;
    for (const TAbsolute& A : Absolute) {
        const TScale& Sc = *A.Scale;
        const double Bg = Background(Sc.Profile);
        for (std::size_t I = 0; I < Sc.Ticks.size(); ++I) {
            if (std::fmod(std::fabs(Sc.Index[I] + A.Offset), 5.0) > 0.5)
                continue;
            const double C = Sc.Ticks[I].U, Slope = Sc.Fit.Slope(Sc.Fit.T(C));
            for (int B = 0; B < WideBins; ++B)
                Wide[std::size_t(B)] += At(Sc.Profile, C + (-WideReach + B * WideBin) * Slope) - Bg;
            ++Majors;
        }
    }
    for (double& V : Wide)
        V /= std::max(Majors, 1);
    // The coloured ticks beside it are taken off, each as the same shape at its own brightness; at first the
    // labelled tick alone is taken to be all there is within half a tick of it.
    std::vector<double> Single = Wide;
    for (int B = 0; B < WideBins; ++B)
        if (std::fabs(-WideReach + B * WideBin) > 0.5)
            Single[std::size_t(B)] = 0;
    auto SingleAt = [&](double X) { return At(Single, (X + WideReach) / WideBin); };
    auto WideAt = [&](double X) { return At(Wide, (X + WideReach) / WideBin); };
    double Amplitude[5] = {0, 0, 1, 0, 0}; // of the ticks at -2 .. 2 against the labelled one
    for (int Round = 0; Round < 6; ++Round) {
        const double Peak = std::max(SingleAt(0), 1e-6);
        for (int K = -2; K <= 2; ++K) {
            if (K == 0)
                continue;
            double Others = 0;
            for (int J = -2; J <= 2; ++J)
                if (J != K)
                    Others += Amplitude[J + 2] * SingleAt(K - J);
            Amplitude[K + 2] = std::clamp((WideAt(K) - Others) / Peak, 0.0, 1.5);
        }
        std::vector<double> Next(WideBins);
        for (int B = 0; B < WideBins; ++B) {
            const double X = -WideReach + B * WideBin;
            double Neighbours = 0;
            for (int K = -2; K <= 2; ++K)
                if (K != 0)
                    Neighbours += Amplitude[K + 2] * SingleAt(X - K);
            Next[std::size_t(B)] = Wide[std::size_t(B)] - Neighbours;
        }
        Single.swap(Next);
    }
    std::vector<double> TickShape(ProfileBins);
    for (int B = 0; B < ProfileBins; ++B)
        TickShape[std::size_t(B)] = SingleAt(BinTicks(B));
    const double BlurWidth = RmsWidth(TickShape);

    // The window's right edge in ticks, where the strips show it.
    double RightEdge = INFINITY;
    {
        std::vector<double> Rights;
        for (const TAbsolute& A : Absolute)
            if (!std::isnan(A.RightEdge))
                Rights.push_back(A.RightEdge);
        if (!Rights.empty())
            RightEdge = Median(Rights);
    }
    // How far right the line may stand: to the window's right edge, which is where the yellow line ends or,
    // where the last labels' boxes hide its end, up to a tick past the last tick the scales see (which may be
    // the edge itself, seen as a tick: a mark there is taken only where no other is).
    double LineEnd = RightEdge + 0.5;
    {
        std::vector<double> Lasts;
        for (const TAbsolute& A : Absolute) {
            double Last = -INFINITY;
            for (const TPeak& P : A.Scale->Ticks) {
                const double T = A.Scale->Fit.T(P.U);
                if (std::fabs(T - std::round(T)) < 0.3)
                    Last = std::max(Last, std::round(T) + A.Offset);
            }
            if (std::isfinite(Last))
                Lasts.push_back(Last);
        }
        if (!Lasts.empty())
            LineEnd = std::max(LineEnd, Median(Lasts) + 1.1);
    }
    // Milliseconds a tick: given, or from the total time and the window's right edge.
    double Grid = Options.GridMs;
    std::string GridBasis = Options.GridBasis.empty() ? "--grid" : Options.GridBasis;
    if (Grid <= 0 && Options.Digits) {
        if (!ByLabels)
            LabelGrid = GridFromLabels(ReadLabels(Picture, Absolute, *V, WindowPixel, *Options.Digits, true), Agreeing);
        Grid = LabelGrid;
        GridBasis = std::to_string(Agreeing) + " labels";
        Result.LabelGridMs = Grid;
    } else if (ByLabels)
        GridBasis += ", numbered by " + std::to_string(Agreeing) + " labels";
    if (Grid <= 0 && Options.TotalMs != 0 && std::isfinite(RightEdge)) {
        Grid = Options.TotalMs / RightEdge;
        GridBasis = "--total over the window's width";
    }
    if (!(Grid > 0)) {
        Result.Seen = TSeen::Sweep;
        Result.Reason = "no time scale: no two labels legible; give --grid, or --total with both of the window's "
                        "edges in view";
        return Result;
    }

    // Each mark in a gap, followed along the screen's vertical through every scale.
    struct TMarkReading {
        double Ticks;
        double Spread;
        double Gap;
        Point2d Where;
        std::vector<double> Shape; // across the line, in ticks (ProfileBins)
        double Slope;              // picture pixels a tick there
        bool PastEdge;             // beyond where the yellow line ends
    };
    // Where a line on the picture crosses the scales, in ticks: what the scales agree on (one numbered wrongly is
    // left out), how far they spread, and the picture pixels a tick there.
    struct TAlong {
        double Ticks = 0, Spread = 0, Slope = 0;
    };
    auto ReadAlong = [&](const cv::Vec3d& Line) -> std::optional<TAlong> {
        std::vector<double> T;
        double Slope = 0;
        for (const TAbsolute& A : Absolute) {
            const auto F = Cross(Line, A.Scale->A, A.Scale->B);
            if (!F)
                continue;
            const double Ticks = A.Scale->Fit.T(A.Scale->UOf(*F)) + A.Offset;
            T.push_back(Ticks);
            Slope += std::fabs(A.Scale->Fit.Slope(Ticks - A.Offset)) *
                     (Norm(A.Scale->B - A.Scale->A) / std::max(A.Scale->Steps - 1, 1));
        }
        if (T.empty())
            return std::nullopt;
        // A scale whose start was taken a labelled tick off is put right by the others; two at least must agree,
        // for one alone may be numbered wrongly with nothing to tell.
        const double First = Median(T);
        std::vector<double> Agree;
        for (double X : T) {
            const double Shifted = X - 5 * std::round((X - First) / 5);
            if (std::fabs(Shifted - First) < 0.3)
                Agree.push_back(Shifted);
        }
        if (Agree.size() < 2 || Agree.size() * 2 <= T.size())
            return std::nullopt;
        TAlong Out;
        Out.Slope = Slope / double(T.size());
        Out.Ticks = Median(Agree);
        for (double X : Agree)
            Out.Spread = std::max(Out.Spread, std::fabs(X - Out.Ticks));
        return Out;
    };
    std::vector<TMarkReading> Readings;
    bool Disagree = false;
    for (const TGapMark& M : Marks) {
        // Each mark alone is followed along the screen's vertical through it.
        const cv::Vec3d Vertical = Through(M.Where, *V);
        const auto R = ReadAlong(Vertical);
        Disagree |= !R;
        // The line never stands beyond the window's edges: what does is something else in the picture.
        if (!R || R->Ticks < -0.5 || R->Ticks > LineEnd)
            continue;
        const Point2d Up = Unit(Point2d(Vertical[1], -Vertical[0]));
        Readings.push_back({R->Ticks, R->Spread, M.Gap, M.Where, LineShape(Picture, M, Up, R->Slope), R->Slope,
                            R->Ticks > RightEdge + 0.5});
    }
    if (std::any_of(Readings.begin(), Readings.end(), [](const TMarkReading& M) { return !M.PastEdge; }))
        Readings.erase(std::remove_if(Readings.begin(), Readings.end(), [](const TMarkReading& M) { return M.PastEdge; }),
                       Readings.end());
    if (Readings.empty()) {
        if (Disagree) {
            Result.Seen = TSeen::Sweep;
            Result.Reason = "the line is in view, but the strips' scales do not agree where it crosses them";
        } else {
            Result.Seen = TSeen::Black;
        }
        return Result;
    }
    // Marks on one straight line in the picture are one line: the line that passes through the most, taken
    // through two in different gaps, then the same among the rest. (Their readings alone may drift from gap to
    // gap as far as the screen's vertical, as the ticks give it, is askew.) A frame caught while the display
    // changed shows two lines, one above the other.
    std::vector<std::vector<TMarkReading>> Groups;
    {
        std::vector<TMarkReading> Rest = Readings;
        while (!Rest.empty()) {
            std::vector<std::size_t> Best{0};
            for (std::size_t I = 0; I < Rest.size(); ++I)
                for (std::size_t J = I + 1; J < Rest.size(); ++J) {
                    if (Rest[I].Gap == Rest[J].Gap || std::fabs(Rest[I].Ticks - Rest[J].Ticks) > 1.5)
                        continue;
                    const TLine Through{Rest[I].Where, Unit(Rest[J].Where - Rest[I].Where)};
                    std::vector<std::size_t> On;
                    for (std::size_t K = 0; K < Rest.size(); ++K)
                        if (std::fabs(Through.At(Rest[K].Where)) < 0.2 * Rest[K].Slope)
                            On.push_back(K);
                    if (On.size() > Best.size())
                        Best = On;
                }
            std::vector<TMarkReading> Group;
            for (std::size_t K : Best)
                Group.push_back(Rest[K]);
            for (auto K = Best.rbegin(); K != Best.rend(); ++K)
                Rest.erase(Rest.begin() + std::ptrdiff_t(*K));
            Groups.push_back(Group);
        }
    }
    // A mark seen in one gap only, where the line is seen in several, is something else in the picture; of the
    // rest the two lines seen most are kept, top one first.
    std::size_t Largest = 0;
    for (const auto& G : Groups)
        Largest = std::max(Largest, G.size());
    Groups.erase(std::remove_if(Groups.begin(), Groups.end(),
                                [&](const auto& G) { return Largest >= 3 && G.size() == 1; }),
                 Groups.end());
    std::stable_sort(Groups.begin(), Groups.end(), [](const auto& L, const auto& R) { return L.size() > R.size(); });
    if (Groups.size() > 2)
        Groups.resize(2);
    auto Top = [](const std::vector<TMarkReading>& G) {
        double T = G.front().Gap;
        for (const TMarkReading& R : G)
            T = std::min(T, R.Gap);
        return T;
    };
    std::sort(Groups.begin(), Groups.end(), [&](const auto& L, const auto& R) { return Top(L) < Top(R); });
    double Residual = 0;
    for (const TAbsolute& A : Absolute)
        Residual = std::max(Residual, A.Scale->Residual);
    for (const auto& G : Groups) {
        std::vector<double> T, Shape(ProfileBins, 0.0);
        std::vector<cv::Point2f> Points;
        double Spread = 0, Slope = 0;
        for (const TMarkReading& R : G) {
            T.push_back(R.Ticks);
            Slope += R.Slope / double(G.size());
            for (int B = 0; B < ProfileBins; ++B)
                Shape[std::size_t(B)] += R.Shape[std::size_t(B)];
            Points.emplace_back(R.Where);
            Spread = std::max(Spread, R.Spread);
        }
        double Centre = Median(T);
        // The marks, each followed along the screen's vertical as the ticks give it, read apart as far as that
        // vertical is off.
        const auto [Lowest, Highest] = std::minmax_element(T.begin(), T.end());
        Spread = std::max(Spread, (*Highest - *Lowest) / 2);
        // Seen in two gaps or more, the line itself is fitted through its marks and read where it crosses the
        // scales.
        if (Points.size() >= 2) {
            cv::Vec4f F;
            cv::fitLine(Points, F, cv::DIST_L2, 0, 0.01, 0.01);
            const Point2d P(F[2], F[3]), D(F[0], F[1]);
            if (const auto R = ReadAlong(Through(P, P + D)); R && R->Ticks > *Lowest - 0.3 && R->Ticks < *Highest + 0.3) {
                Centre = R->Ticks;
                Spread = R->Spread;
            }
        }
        // The line is two of the window's pixels wide, a tick one: the reading is the line's left edge, half a
        // window pixel left of its centre. That half pixel is known from the ticks' lengths; the line's shape
        // against a tick's tells it only roughly under blur, but enough to tell the black-out's line of one
        // pixel where the picture is sharp.
        const double Between = PixelBetween(TickShape, Shape);
        double Excess = Between / 2, HalfPixel = Excess;
        if (WindowPixel > 0 && Slope > 0) {
            HalfPixel = 0.5 * WindowPixel / Slope;
            const bool Thin = Between < 0.5 * HalfPixel && BlurWidth < 3 * HalfPixel;
            Excess = Thin ? 0.0 : HalfPixel;
        }
        const double Ticks = Centre - Excess;
        TLineReading L;
        L.Ms = Ticks * Grid;
        // The line stands at a whole window pixel (half a pixel either way); the scales read it as they agree
        // and as their ticks fit, and a mark's middle is found to within three quarters of the blurred tick's
        // width (half of it held for all but one reading in a thousand photos; the rest is margin).
        const double Blur = 0.75 * BlurWidth;
        // Within a tick of the window's edge, what lies beyond it (brighter than the window's black) pulls at
        // the line's marks.
        const double EdgePull = 0.5 * std::max(0.0, 1 - std::min(Ticks, RightEdge - Ticks));
        const double Uncertainty =
            HalfPixel + std::sqrt(Spread * Spread + Residual * Residual + Blur * Blur + EdgePull * EdgePull);
        L.Uncertainty = std::max(Uncertainty, 0.02) * std::fabs(Grid);
        L.Basis = "ticks, " + GridBasis;
        Result.Lines.push_back(L);
    }
    Result.Seen = TSeen::Sweep;
    return Result;
}

std::vector<TFrameReading> ReadPatterns(const cv::Mat& Bgr, const TReadOptions& Options)
{
    return {ReadFrame(Bgr, Options)};
}
