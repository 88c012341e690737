#include "Geometry.h"

#include <algorithm>

namespace Reading {

std::optional<double> Cross(const cv::Vec3d& L, Point2d A, Point2d B)
{
    // L's value changes linearly from A to B: with 2 at A and -6 at B it is zero at 2 / 8 = 0.25.
    // Equal values mean no single crossing.
    const double FA = L.dot(Homogeneous(A)), FB = L.dot(Homogeneous(B));
    if (std::fabs(FA - FB) < 1e-12)
        return std::nullopt;
    return FA / (FA - FB);
}

std::optional<cv::Vec3d> Vanishing(const std::vector<cv::Vec3d>& Lines)
{
    if (Lines.size() < 2)
        return std::nullopt;
    cv::Mat M(int(Lines.size()), 3, CV_64F);
    for (int I = 0; I < M.rows; ++I) {
        cv::Vec3d L = Lines[std::size_t(I)];
        // With unit normals no line outweighs another because its points lay farther apart.
        L *= 1.0 / std::max(std::hypot(L[0], L[1]), 1e-12);
        for (int C = 0; C < 3; ++C)
            M.at<double>(I, C) = L[C];
    }
    cv::Mat W, U, Vt;
    // The answer is the right singular vector of the smallest singular value. FULL_UV keeps that
    // third row of Vt when there are only two lines.
    cv::SVD::compute(M, W, U, Vt, cv::SVD::FULL_UV);
    return cv::Vec3d(Vt.at<double>(2, 0), Vt.at<double>(2, 1), Vt.at<double>(2, 2));
}

std::optional<TProjective> FitProjective(const std::vector<double>& T, const std::vector<double>& U,
                                         const std::vector<bool>& Use)
{
    cv::Mat M = cv::Mat::zeros(3, 3, CV_64F), V = cv::Mat::zeros(3, 1, CV_64F);
    int Count = 0;
    for (std::size_t I = 0; I < T.size(); ++I) {
        if (!Use[I])
            continue;
        // u (C t + 1) = A t + B rearranged to A t + B - C t u = u, linear in A, B and C; M and V
        // gather its normal equations.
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


double Percentile(std::vector<double> V, double Q)
{
    if (V.empty())
        return 0;
    // For 4 values and Q = 0.5 the index is int(1.5 + 0.5) = 2, the upper of the middle two.
    const std::size_t K = std::min(V.size() - 1, std::size_t(Q * double(V.size() - 1) + 0.5));
    std::nth_element(V.begin(), V.begin() + std::ptrdiff_t(K), V.end());
    return V[K];
}

std::pair<double, double> Percentiles(std::vector<double> V, double Q1, double Q2)
{
    if (V.empty())
        return {0, 0};
    // (The second is picked from the samples above the first, where it stands above: the same sample as
    // Percentile picks, with the first's work not done again.)
    auto At = [&](double Q) { return std::min(V.size() - 1, std::size_t(Q * double(V.size() - 1) + 0.5)); };
    const std::size_t K1 = At(Q1), K2 = At(Q2);
    std::nth_element(V.begin(), V.begin() + std::ptrdiff_t(K1), V.end());
    const double First = V[K1];
    if (K2 > K1)
        std::nth_element(V.begin() + std::ptrdiff_t(K1) + 1, V.begin() + std::ptrdiff_t(K2), V.end());
    else if (K2 < K1)
        std::nth_element(V.begin(), V.begin() + std::ptrdiff_t(K2), V.begin() + std::ptrdiff_t(K1));
    return {First, V[K2]};
}

double Median(std::vector<double> V) { return Percentile(std::move(V), 0.5); }

std::optional<double> SpacingsOut(double Out, double Near, double Far)
{
    // Inwards from the outer line, s picture pixels stand u(s) = a s / (1 + c s) spacings in, with u(Near) = 1 and
    // u(Near + Far) = 2; a point out beyond it stands at s = -Out.
    if (!(Near > 0 && Far > 0))
        return std::nullopt;
    const double S2 = Near + Far;
    const double C = (S2 / Near - 2) / S2, A = C + 1 / Near;
    const double Denominator = 1 - C * Out;
    // (Beyond where the screen's plane runs to the horizon, or so near it that the map is no longer known.)
    if (!(Denominator > 0.25) || !(A > 0))
        return std::nullopt;
    return A * Out / Denominator;
}

std::optional<TStraightFit> FitStraight(const std::vector<std::pair<double, double>>& Points)
{
    double Sm = 0, Tm = 0, St = 0, Ss = 0;
    for (const auto& [S, T] : Points)
        Sm += S / double(Points.size()), Tm += T / double(Points.size());
    for (const auto& [S, T] : Points)
        St += (S - Sm) * (T - Tm), Ss += (S - Sm) * (S - Sm);
    if (!(Ss > 0))
        return std::nullopt;
    TStraightFit Out;
    Out.B = St / Ss;
    Out.A = Tm - Out.B * Sm;
    Out.Middle = Sm;
    Out.Squares = Ss;
    for (const auto& [S, T] : Points)
        Out.Worst = std::max(Out.Worst, std::fabs(Out.A + Out.B * S - T));
    return Out;
}

} // namespace Reading
