#pragma once

// The figures a set of readings adds up to: what a user of the reader came for when they took many photos of the
// test window, each on its own trigger (their set-up's latency), or filmed a copy of it beside it (a pipeline's).
// Pure arithmetic on the readings, above the frame reader.

#include <string>
#include <vector>

// A value read, with the half-width of the range its truth lies in (the reader's +-ms).
struct TMeasured {
    double Ms = 0;
    double Uncertainty = 0;
};

// An order statistic (minimum, a percentile, the maximum) with the uncertainty of the readings it rests on.
struct TQuantile {
    double Ms = 0;
    double Uncertainty = 0;
};

struct TStatistics {
    int Count = 0;
    double Mean = 0;
    double Sem = 0;      // the standard error of the mean, from the readings' scatter (their own errors are in it)
    double Sd = 0;       // the readings' standard deviation
    double SetUpSd = 0;  // the same, less the part the readings' own uncertainty accounts for
    TQuantile Min, P5, Median, P95, Max;
};

// The figures of Values; Count 0 where there are none. Each reading's error is taken to lie anywhere within its
// +-ms alike (a variance of u * u / 3), which SetUpSd takes out of the spread.
TStatistics Summarise(const std::vector<TMeasured>& Values);

// The percentile P (0 to 100) of sorted values, linearly between the two nearest, with the larger uncertainty of
// those two.
TQuantile Percentile(const std::vector<TMeasured>& Sorted, double P);

// The block of lines Summarise's figures are printed as, each line without its end, under the name of what was
// measured ("reading_ms", "latency_ms").
std::vector<std::string> StatisticsLines(const std::string& Name, const TStatistics& S);
