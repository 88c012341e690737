#pragma once

// Marks along a profile sampled across the scale: the ticks, and the line in the gaps; their peaks, and their
// shapes across the scale, in ticks.

#include "Geometry.h"

#include <vector>

namespace Reading {

struct TPeak {
    double U = 0;      // position along the sampled segment, in samples
    double Height = 0; // above the background
    double Width = 0;    // samples above the threshold
    int RunStart = 0, RunEnd = 0; // the samples above it, end exclusive
};

// Narrow bright marks along a profile: the ticks of a scale, or the line across a gap.
// Top is the quantile taken as the marks' brightness: below 1 where marks are many, 1 where there may be one.
// A mark rises above Level of the way from the background to that brightness.
std::vector<TPeak> Peaks(const std::vector<double>& Raw, double MinContrast, double Top, double Level);
// Moves each peak to the centre of its profile in Profile, symmetric about it within a window that reaches no
// neighbour.
void Centre(std::vector<TPeak>& Peaks, const std::vector<double>& Profile);
// Moves each tick to the top of its peak: a Gaussian fitted to the samples around its brightest, which the blur of
// the neighbouring ticks, brighter on one side than on the other, hardly moves (as it would a centroid).
void PeakTops(std::vector<TPeak>& Peaks, const std::vector<double>& Profile);

// Profiles across a mark in ticks: ProfileBins samples from -ProfileReach to ProfileReach.
constexpr int ProfileBins = 73;
constexpr double ProfileReach = 0.45;
constexpr double CompareReach = 0.3;
inline double BinTicks(int B) { return -ProfileReach + 2 * ProfileReach * B / (ProfileBins - 1); }

// A profile between its samples; 0 beyond its ends.
double At(const std::vector<double>& P, double U);
// How far apart, in ticks, two copies of the tick's shape stand to make the line's shape: one window pixel for
// the sweep's line of two pixels, 0 for a line of one.
double PixelBetween(const std::vector<double>& Tick, const std::vector<double>& Line);
// The width of a mark's shape across the scale (ProfileBins), as its brightness's standard deviation within
// CompareReach of its middle, in ticks: the blur and the camera's pixels together.
double RmsWidth(const std::vector<double>& Shape);
// The width of a profile's peak at Level of its height above Base, in samples: from its highest sample (but for
// Outside samples at either end) out to where it first falls below that and stays there for Below samples,
// interpolated between samples; 0 where it is nowhere above Base.
double WidthAt(const std::vector<double>& Profile, double Base, double Level, int Below = 1,
               std::ptrdiff_t Outside = 0);
// The same peak's ends, in samples from the profile's start (both 0 where it is nowhere above Base).
struct TSpan {
    double From = 0, To = 0;
};
TSpan SpanAt(const std::vector<double>& Profile, double Base, double Level, int Below = 1, std::ptrdiff_t Outside = 0);
// Its width at half its height.
inline double HalfMaximumWidth(const std::vector<double>& Profile, double Base) { return WidthAt(Profile, Base, 0.5); }
// A profile's background: the brightness that most of it stays below.
inline double Background(const std::vector<double>& Profile) { return Percentile(Profile, 0.3); }

} // namespace Reading
