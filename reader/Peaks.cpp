#include "Peaks.h"

#include <opencv2/core.hpp>

#include <algorithm>

namespace Reading {

// Narrow bright marks along a profile: the ticks of a scale, or the line across a gap.
// Top is the quantile taken as the marks' brightness: below 1 where marks are many, 1 where there may be one.
// A mark rises above Level of the way from the background to that brightness.
std::vector<TPeak> Peaks(const std::vector<double>& Raw, double MinContrast, double Top, double Level)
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
    const auto [Background, Bright] = Percentiles(P, 0.3, Top);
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
        for (int K = From; K < To; ++K) {
            const double W = std::max(Raw[std::size_t(K)] - Background, 0.0);
            Sum += W;
            First += W * K;
            Best = std::max(Best, P[std::size_t(K)]);
        }
        if (Sum > 0) {
            TPeak Peak;
            Peak.U = First / Sum;
            Peak.Height = Best - Background;
            Peak.Width = End - I;
            Peak.RunStart = I;
            Peak.RunEnd = End;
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
            // (Each sample weighed by how much of it the window covers: cut off at whole samples, a window
            // reaching into a wide mark's flank on one side only moves its middle by up to half a sample.)
            const int From = std::max(0, int(std::floor(C - Room)));
            const int To = std::min(int(Profile.size()) - 1, int(std::ceil(C + Room)));
            for (int K = From; K <= To; ++K) {
                const double Covered = std::clamp(Room + 0.5 - std::fabs(K - C), 0.0, 1.0);
                const double W = Covered * std::max(Profile[std::size_t(K)] - Bg, 0.0);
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

double WidthAt(const std::vector<double>& Profile, double Base, double Level, int Below, std::ptrdiff_t Outside)
{
    const TSpan S = SpanAt(Profile, Base, Level, Below, Outside);
    return S.To - S.From;
}

TSpan SpanAt(const std::vector<double>& Profile, double Base, double Level, int Below, std::ptrdiff_t Outside)
{
    if (Profile.empty())
        return {};
    const std::ptrdiff_t From = std::clamp<std::ptrdiff_t>(Outside, 0, std::ptrdiff_t(Profile.size() - 1) / 2);
    const auto Top = std::max_element(Profile.begin() + From, Profile.end() - From);
    const double Cut = Base + (*Top - Base) * Level;
    if (*Top <= Base)
        return {};
    const std::ptrdiff_t Peak = Top - Profile.begin(), N = std::ptrdiff_t(Profile.size());
    // Where the profile falls below that on one side (and stays there for Below samples, or to its end), in
    // samples from the peak; its end where it never does.
    auto Stays = [&](std::ptrdiff_t K, int Step) {
        for (std::ptrdiff_t J = K; J >= 0 && J < N && std::abs(J - K) < Below; J += Step)
            if (Profile[std::size_t(J)] >= Cut)
                return false;
        return true;
    };
    auto Reach = [&](int Step) {
        for (std::ptrdiff_t K = Peak + Step; K >= 0 && K < N; K += Step) {
            const double Inside = Profile[std::size_t(K - Step)], Here = Profile[std::size_t(K)];
            if (Here < Cut && Stays(K, Step))
                return double(std::abs(K - Peak)) - (Cut - Here) / std::max(Inside - Here, 1e-12);
        }
        return double(Step > 0 ? N - 1 - Peak : Peak);
    };
    return {double(Peak) - Reach(-1), double(Peak) + Reach(1)};
}

} // namespace Reading
