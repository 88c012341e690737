#pragma once

// The reader's geometry: points and lines in the picture, lines and vanishing points in homogeneous form, and the
// projective map that places a scale's ticks along a line seen in perspective.

#include <opencv2/core.hpp>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace Reading {

using cv::Point2d;

inline double Dot(Point2d A, Point2d B) { return A.x * B.x + A.y * B.y; }
inline double Norm(Point2d A) { return std::sqrt(Dot(A, A)); }
inline Point2d Unit(Point2d A) { return A * (1.0 / std::max(Norm(A), 1e-12)); }
// The normal of a direction that points right, pointing down.
inline Point2d Down(Point2d D) { return {-D.y, D.x}; }

struct TLine {
    Point2d P; // a point on it
    Point2d D; // unit direction, pointing right
    double At(Point2d Q) const { return Dot(Q - P, Down(D)); }
    double Along(Point2d Q) const { return Dot(Q - P, D); }
    Point2d Point(double S) const { return P + D * S; }
};

inline cv::Vec3d Homogeneous(Point2d P) { return {P.x, P.y, 1.0}; }
inline cv::Vec3d Through(Point2d A, Point2d B) { return Homogeneous(A).cross(Homogeneous(B)); }
inline cv::Vec3d Through(Point2d A, const cv::Vec3d& Vanishing) { return Homogeneous(A).cross(Vanishing); }
// The direction of a homogeneous line, as a unit vector.
inline Point2d DirectionOf(const cv::Vec3d& L) { return Unit(Point2d(L[1], -L[0])); }

// Where the line L (homogeneous) crosses the segment's line, as its parameter from A towards B in units of |B - A|.
std::optional<double> Cross(const cv::Vec3d& L, Point2d A, Point2d B);

// The vanishing point (homogeneous) of a set of lines that are parallel on the screen.
std::optional<cv::Vec3d> Vanishing(const std::vector<cv::Vec3d>& Lines);

// u = (A t + B) / (C t + 1): where tick t stands along a line seen in perspective.
struct TProjective {
    double A = 1, B = 0, C = 0;
    double U(double T) const { return (A * T + B) / (C * T + 1); }
    double T(double U) const { return (U - B) / (A - C * U); }
    // Samples per tick near tick t.
    double Slope(double T) const { return (A - B * C) / ((C * T + 1) * (C * T + 1)); }
};

// The projective map through the points (T, U) that Use marks; none where fewer than four or degenerate.
std::optional<TProjective> FitProjective(const std::vector<double>& T, const std::vector<double>& U,
                                         const std::vector<bool>& Use);

// The straight line t = A + B s through the points (s, t) by least squares: about the points' middle s, the sum
// of their squared distances from it along s, and the farthest a point's t stands off the line. None where the
// points do not spread along s.
struct TStraightFit {
    double A = 0, B = 0;
    double Middle = 0, Squares = 0;
    double Worst = 0;
};
std::optional<TStraightFit> FitStraight(const std::vector<std::pair<double, double>>& Points);

// How many spacings out a point stands, Out picture pixels beyond the outer of three lines equally spaced on the
// screen, seen Near and then Far picture pixels apart from it inwards: perspective spaces them as a projective map
// does, and goes on so beyond them. None where the spacings are not those of three lines seen from in front.
std::optional<double> SpacingsOut(double Out, double Near, double Far);

// The Q quantile of V (0 to 1), the nearest sample; 0 for none.
double Percentile(std::vector<double> V, double Q);
// Percentile at Q1 and at Q2, from one copy.
std::pair<double, double> Percentiles(std::vector<double> V, double Q1, double Q2);
double Median(std::vector<double> V);

} // namespace Reading
