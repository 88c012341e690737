#include "Lens.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Reading {

namespace {

// The distortions looked for: K from -LensReach to LensReach, first in LensSteps steps, then refined.
constexpr double LensReach = 0.45;
constexpr int LensSteps = 36;
// Yellow pixels belong to a strip within this fraction of the strips' spacing of its line; at most LensPoints of
// them are used, and at most FitPoints of a strip's for the line through them.
constexpr double LensBand = 0.3;
constexpr std::size_t LensPoints = 16000;
constexpr std::size_t FitPoints = 4000;
// A lens is taken where it brings LensGain more of the yellow pixels onto their lines.
constexpr double LensGain = 0.1;

// Each strip's yellow pixels.
using TGroups = std::vector<std::vector<Point2d>>;

// How many of the groups' points lie on the straight line through each, undistorted by Lens: each point weighs
// by its distance d from the line as exp(-d^2 / 2 Sigma^2). (Of a strip's yellow pixels many belong to its
// yellow-green ticks, which stand across the line: they weigh alike at any K, and the line's own pixels tell.)
double Straightness(const TGroups& Groups, const TLens& Lens, double Sigma)
{
    constexpr double Far = 40;
    double Sum = 0;
    std::vector<Point2d> U;
    std::vector<double> W;
    for (const auto& G : Groups) {
        if (G.size() < 20)
            continue;
        U.resize(G.size());
        for (std::size_t I = 0; I < G.size(); ++I)
            U[I] = Lens.Undistort(G[I]);
        W.assign(U.size(), 1.0);
        double Score = 0;
        // The line through them, as their principal direction, weighted by how near each lies to the last.
        for (int Round = 0; Round < 3; ++Round) {
            Point2d Mean(0, 0);
            double Total = 0;
            for (std::size_t I = 0; I < U.size(); ++I) {
                Mean += U[I] * W[I];
                Total += W[I];
            }
            if (Total <= 0)
                break;
            Mean *= 1.0 / Total;
            double XX = 0, XY = 0, YY = 0;
            for (std::size_t I = 0; I < U.size(); ++I) {
                const Point2d D = U[I] - Mean;
                XX += W[I] * D.x * D.x;
                XY += W[I] * D.x * D.y;
                YY += W[I] * D.y * D.y;
            }
            const double Angle = 0.5 * std::atan2(2 * XY, XX - YY);
            const Point2d Normal(-std::sin(Angle), std::cos(Angle));
            Score = 0;
            for (std::size_t I = 0; I < U.size(); ++I) {
                // (Beyond Far the weight is below 1e-17, and the exponential is not worth taking.)
                const double D = Dot(U[I] - Mean, Normal), E = D * D / (2 * Sigma * Sigma);
                W[I] = E < Far ? std::exp(-E) : 0;
                Score += W[I];
            }
        }
        Sum += Score;
    }
    return Sum;
}

// The yellow pixels near each strip's line, the line taken through the group's points undistorted by Lens.
TGroups Group(const std::vector<cv::Point>& Yellow, const TPattern& Pattern, const TLens& Lens,
              const TGroups* Before)
{
    // (Each strip's line on a thread of its own: a robust fit through thousands of points takes a while.)
    std::vector<TLine> Lines(Pattern.Strips.size());
    cv::parallel_for_(cv::Range(0, int(Lines.size())), [&](const cv::Range& Range) {
        for (std::size_t S = std::size_t(Range.start); S < std::size_t(Range.end); ++S) {
            const TStrip& Strip = Pattern.Strips[S];
            if (!Before || (*Before)[S].size() < 20) {
                Lines[S] = {Lens.Undistort(Strip.Yellow.Line.P),
                            Unit(Lens.Undistort(Strip.Yellow.Line.Point(10)) - Lens.Undistort(Strip.Yellow.Line.P))};
                continue;
            }
            std::vector<cv::Point2f> U;
            const std::vector<Point2d>& Own = (*Before)[S];
            const std::size_t Step = std::max<std::size_t>(1, Own.size() / FitPoints);
            for (std::size_t I = 0; I < Own.size(); I += Step)
                U.emplace_back(Lens.Undistort(Own[I]));
            cv::Vec4f F;
            cv::fitLine(U, F, cv::DIST_HUBER, 0, 0.01, 0.01);
            Point2d D(F[0], F[1]);
            Lines[S] = {Point2d(F[2], F[3]), Unit(D.x < 0 ? -D : D)};
        }
    });
    TGroups Groups(Pattern.Strips.size());
    const std::size_t Every = std::max<std::size_t>(1, Yellow.size() / LensPoints);
    for (std::size_t I = 0; I < Yellow.size(); I += Every) {
        const Point2d P(Yellow[I]), U = Lens.Undistort(P);
        for (std::size_t S = 0; S < Lines.size(); ++S)
            if (std::fabs(Lines[S].At(U)) < LensBand * Pattern.Strips[S].Spacing) {
                Groups[S].push_back(P);
                break;
            }
    }
    return Groups;
}

// The scale s with s (1 + Q s^2) = 1, by Newton's method from s = 1, which nears the root from one side; where a
// barrel lens folds the picture back (no root), the fold.
double UndistortedScale(double Q)
{
    double S = 1;
    for (int I = 0; I < 40; ++I) {
        const double F = S * (1 + Q * S * S) - 1;
        if (std::fabs(F) < 1e-14)
            break;
        const double Next = S - F / (1 + 3 * Q * S * S);
        if (1 + 3 * Q * Next * Next <= 0)
            return std::sqrt(-1 / (3 * Q));
        S = Next;
    }
    return S;
}

// The same looked up, between the two nearest of a table over -ScaleReach <= Q <= ScaleReach (the lens's search
// asks for it at every yellow pixel for every lens it tries).
constexpr double ScaleReach = 1;
constexpr int ScaleSteps = 8192;

double LookedUpScale(double Q)
{
    static const std::vector<double> Table = [] {
        std::vector<double> T(ScaleSteps + 1);
        for (int I = 0; I <= ScaleSteps; ++I)
            T[std::size_t(I)] = UndistortedScale(-ScaleReach + 2 * ScaleReach * I / ScaleSteps);
        return T;
    }();
    const double At = (Q + ScaleReach) / (2 * ScaleReach) * ScaleSteps;
    if (!(At >= 0 && At < ScaleSteps))
        return UndistortedScale(Q);
    const int I = int(At);
    const double F = At - I;
    return Table[std::size_t(I)] * (1 - F) + Table[std::size_t(I) + 1] * F;
}

} // namespace

Point2d TLens::Undistort(Point2d P) const
{
    // The point stands at Centre + (P - Centre) s, where s (1 + Q s^2) = 1 for Q = K d^2, d being P's distance from
    // Centre over Radius.
    const Point2d D = P - Centre;
    const double Q = K * Dot(D, D) / (Radius * Radius);
    return Q == 0 ? P : Centre + D * LookedUpScale(Q);
}

TLens FindLens(const cv::Mat3f& Picture, const TPattern& Pattern)
{
    TLens Lens;
    Lens.Centre = Point2d((Picture.cols - 1) / 2.0, (Picture.rows - 1) / 2.0);
    Lens.Radius = 0.5 * std::hypot(Picture.cols, Picture.rows);
    std::vector<cv::Point> Yellow;
    cv::findNonZero(YellowMask(Picture, false), Yellow);
    if (Yellow.size() < 100)
        return Lens;
    double Spacing = 0;
    for (const TStrip& S : Pattern.Strips)
        Spacing = std::max(Spacing, S.Spacing);
    const double Sigma = std::max(1.0, 0.01 * Spacing);
    // The strips' pixels found along straight lines first, then again along the lines the lens found straightens.
    TGroups Groups = Group(Yellow, Pattern, Lens, nullptr);
    TLens Best = Lens;
    for (int Round = 0; Round < 3; ++Round) {
        double BestScore = Straightness(Groups, Best, Sigma);
        const TLens From = Best;
        std::vector<TLens> Tried(LensSteps + 1, From);
        std::vector<double> Scores(Tried.size());
        for (int I = 0; I <= LensSteps; ++I)
            Tried[std::size_t(I)].K = Round == 0 ? -LensReach + 2 * LensReach * I / LensSteps
                                                 : From.K + (2.0 * I / LensSteps - 1) * (2 * LensReach / LensSteps) /
                                                                (Round * 4);
        // (Each lens is scored on its own, on as many threads as there are; the first best is taken.)
        cv::parallel_for_(cv::Range(0, int(Tried.size())), [&](const cv::Range& Range) {
            for (int I = Range.start; I < Range.end; ++I)
                Scores[std::size_t(I)] = Straightness(Groups, Tried[std::size_t(I)], Sigma);
        });
        for (std::size_t I = 0; I < Tried.size(); ++I)
            if (Scores[I] > BestScore) {
                BestScore = Scores[I];
                Best = Tried[I];
            }
        Groups = Group(Yellow, Pattern, Best, &Groups);
    }
    // A lens that brings few more of the yellow pixels onto their lines is left out: the picture stays as it was
    // taken.
    const double Before = Straightness(Groups, Lens, Sigma), After = Straightness(Groups, Best, Sigma);
    if (After < (1 + LensGain) * Before)
        return Lens;
    return Best;
}

TLensMaps LensMaps(cv::Size Size, const TLens& Lens)
{
    // Each pixel of the undistorted picture is taken from the point that the lens put it at.
    cv::Mat MapX(Size, CV_32F), MapY(Size, CV_32F);
    for (int Y = 0; Y < Size.height; ++Y) {
        float* MX = MapX.ptr<float>(Y);
        float* MY = MapY.ptr<float>(Y);
        for (int X = 0; X < Size.width; ++X) {
            const Point2d P = Lens.Distort(Point2d(X, Y));
            MX[X] = float(P.x);
            MY[X] = float(P.y);
        }
    }
    return {MapX, MapY};
}

cv::Mat3f Undistorted(const cv::Mat3f& Picture, const TLensMaps& Maps, cv::Mat3f Out, cv::Rect Region)
{
    if (Region.empty()) {
        cv::remap(Picture, Out, Maps.X, Maps.Y, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
        return Out;
    }
    Out.create(Picture.size());
    Region &= cv::Rect(0, 0, Picture.cols, Picture.rows);
    cv::Mat3f Part = Out(Region);
    cv::remap(Picture, Part, Maps.X(Region), Maps.Y(Region), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar(0, 0, 0));
    return Out;
}

cv::Rect TakenFrom(const TLensMaps& Maps, cv::Rect Region)
{
    Region &= cv::Rect(0, 0, Maps.X.cols, Maps.X.rows);
    if (Region.empty())
        return {};
    double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    cv::minMaxLoc(Maps.X(Region), &X0, &X1);
    cv::minMaxLoc(Maps.Y(Region), &Y0, &Y1);
    // (Each pixel is taken between the four around its point.)
    return cv::Rect(cv::Point(int(std::floor(X0)) - 1, int(std::floor(Y0)) - 1),
                    cv::Point(int(std::ceil(X1)) + 2, int(std::ceil(Y1)) + 2));
}

} // namespace Reading
