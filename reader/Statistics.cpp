/*
 * Reduces a batch of readings to summary figures and formats these as two lines of text. Summarise
 * sorts its own copy of the readings, which gives Percentile the ascending order it relies on and
 * leaves the caller's order alone. StatisticsLines computes nothing: it prints the figures it is
 * handed.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TQuantile Percentile(const std::vector<TMeasured>& Sorted, double P)
{
    // With no values the size less one would wrap round, being unsigned.
    if (Sorted.empty())
        return {NAN, NAN};
    const double Place = P / 100 * double(Sorted.size() - 1);
    const std::size_t Below = std::size_t(std::floor(Place));
    // At P = 100 Below is already the last value, so Above is held there too.
    const std::size_t Above = std::min(Below + 1, Sorted.size() - 1);
    // Of four values the median has Place 1.5: halfway from the second to the third.
    const double Part = Place - double(Below);
    return {Sorted[Below].Ms + Part * (Sorted[Above].Ms - Sorted[Below].Ms),
            std::max(Sorted[Below].Uncertainty, Sorted[Above].Uncertainty)};
}

TStatistics Summarise(const std::vector<TMeasured>& Values)
{
    TStatistics S;
    S.Count = int(Values.size());
    if (Values.empty())
        return S;
    std::vector<TMeasured> Sorted = Values;
    std::sort(Sorted.begin(), Sorted.end(), [](const TMeasured& A, const TMeasured& B) { return A.Ms < B.Ms; });
    double Sum = 0, OwnVariance = 0;
    for (const TMeasured& V : Values) {
        Sum += V.Ms;
        OwnVariance += V.Uncertainty * V.Uncertainty / 3;
    }
    S.Mean = Sum / S.Count;
    OwnVariance /= S.Count;
    // One reading would make the divisor below 0.
    if (S.Count > 1) {
        double Squares = 0;
        for (const TMeasured& V : Values)
            Squares += (V.Ms - S.Mean) * (V.Ms - S.Mean);
        S.Sd = std::sqrt(Squares / (S.Count - 1));
        S.Sem = S.Sd / std::sqrt(double(S.Count));
    } else {
        // One reading has no scatter: its own uncertainty is all there is to say of the mean.
        S.Sem = Values.front().Uncertainty;
    }
    // Variances subtract, not deviations: readings all +-3 have an own variance of 3, so an Sd of
    // 2 leaves sqrt(4 - 3) = 1. Where the readings scatter less than their uncertainty accounts
    // for, the difference is negative and counts as 0.
    S.SetUpSd = std::sqrt(std::max(0.0, S.Sd * S.Sd - OwnVariance));
    S.Min = {Sorted.front().Ms, Sorted.front().Uncertainty};
    S.Max = {Sorted.back().Ms, Sorted.back().Uncertainty};
    S.P5 = Percentile(Sorted, 5);
    S.Median = Percentile(Sorted, 50);
    S.P95 = Percentile(Sorted, 95);
    return S;
}

std::vector<std::string> StatisticsLines(const std::string& Name, const TStatistics& S)
{
    // snprintf cuts a line that outgrows the buffer, as a very long Name would make it.
    char Buffer[512];
    std::vector<std::string> Lines;
    std::snprintf(Buffer, sizeof Buffer, "  %s over %d: mean %.2f +- %.2f (standard error), sd %.2f (less the readings' own: %.2f)",
                  Name.c_str(), S.Count, S.Mean, S.Sem, S.Sd, S.SetUpSd);
    Lines.push_back(Buffer);
    std::snprintf(Buffer, sizeof Buffer,
                  "  %s: min %.2f +- %.2f, 5 %% %.2f +- %.2f, median %.2f +- %.2f, 95 %% %.2f +- %.2f, max %.2f +- %.2f",
                  Name.c_str(), S.Min.Ms, S.Min.Uncertainty, S.P5.Ms, S.P5.Uncertainty, S.Median.Ms,
                  S.Median.Uncertainty, S.P95.Ms, S.P95.Uncertainty, S.Max.Ms, S.Max.Uncertainty);
    Lines.push_back(Buffer);
    return Lines;
}
