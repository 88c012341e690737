#include "VblankClock.h"

#include <algorithm>
#include <cmath>

namespace {

// Positive when A, B, C turn left: B lies below the line from A to C.
double Cross(double AX, double AY, double BX, double BY, double CX, double CY)
{
    return (BX - AX) * (CY - AY) - (BY - AY) * (CX - AX);
}

} // namespace

void TVblankClock::Reset()
{
    FHull.clear();
    FSumX = 0;
    FCount = 0;
    FRecent.clear();
    FRecentNext = 0;
    FLastMsc = 0;
}

double TVblankClock::Period() const
{
    return Measured() ? Fit().Slope : FNominalPeriod;
}

TVblankClock::TLine TVblankClock::Fit() const
{
    if (FHull.size() < 2)
        return {FHull.empty() ? 0.0 : FHull.front().Y - FNominalPeriod * FHull.front().X, FNominalPeriod};
    // The hull's edge over the mean counter: of all lines under every report, the one with the least mean gap.
    const double Mean = FSumX / FCount;
    std::size_t I = 0;
    while (I + 2 < FHull.size() && FHull[I + 1].X <= Mean)
        ++I;
    const TPoint& A = FHull[I];
    const TPoint& B = FHull[I + 1];
    const double Slope = (B.Y - A.Y) / (B.X - A.X);
    return {A.Y - Slope * A.X, Slope};
}

std::int64_t TVblankClock::TimeOf(std::uint64_t Msc) const
{
    const TLine L = Fit();
    // Counters are compared as signed, so that a vblank before the first report is told correctly too.
    const double X = double(std::int64_t(Msc - FFirstMsc));
    return FFirstUst + std::int64_t(std::llround(L.Y0 + L.Slope * X));
}

void TVblankClock::AddPoint(std::uint64_t Msc, std::int64_t Ust)
{
    if (FHull.empty()) {
        FFirstMsc = Msc;
        FFirstUst = Ust;
    }
    const TPoint P{double(Msc - FFirstMsc), double(Ust - FFirstUst)};
    FLastMsc = Msc;
    FSumX += P.X;
    FCount += 1;
    if (!FHull.empty() && FHull.back().X == P.X) {
        // A vblank reported twice: its earlier time is the truer.
        if (FHull.back().Y <= P.Y)
            return;
        FHull.pop_back();
    }
    while (FHull.size() >= 2 &&
           Cross(FHull[FHull.size() - 2].X, FHull[FHull.size() - 2].Y, FHull.back().X, FHull.back().Y, P.X, P.Y) <= 0)
        FHull.pop_back();
    FHull.push_back(P);
}

void TVblankClock::Restart()
{
    std::vector<TReport> Recent;
    Recent.reserve(FRecent.size());
    for (std::size_t I = 0; I < FRecent.size(); ++I)
        Recent.push_back(FRecent[(FRecentNext + I) % FRecent.size()]);
    std::sort(Recent.begin(), Recent.end(), [](const TReport& A, const TReport& B) { return A.Msc < B.Msc; });
    Reset();
    for (const TReport& R : Recent) {
        FRecent.push_back(R);
        AddPoint(R.Msc, R.Ust);
    }
    FRecentNext = FRecent.size() % RecentCount;
}

void TVblankClock::Add(std::uint64_t Msc, std::int64_t Ust)
{
    if (!FHull.empty() && Msc < FLastMsc) {
        // The counter went back: another display, or the server started again.
        Reset();
    } else if (Measured()) {
        const double Period = Fit().Slope;
        const double Tolerance = std::max(2000.0, Period / 2);
        if (double(Ust) < double(TimeOf(Msc)) - Tolerance) {
            // Far earlier than the clock allows: the refresh rate went up.
            Reset();
        }
    }
    if (FRecent.size() < RecentCount)
        FRecent.push_back({Msc, Ust});
    else
        FRecent[FRecentNext] = {Msc, Ust};
    FRecentNext = (FRecentNext + 1) % RecentCount;
    AddPoint(Msc, Ust);

    if (FHull.size() > HullLimit) {
        Restart();
        return;
    }
    // A full run of reports, all far later than the clock: the refresh rate went down or the phase moved.
    if (FRecent.size() == RecentCount && Measured()) {
        // A loaded server reports late for many vblanks in a row; only a lateness beyond that is a change.
        const double Tolerance = std::max(4000.0, 2 * Fit().Slope);
        bool AllLate = true;
        for (const TReport& R : FRecent)
            AllLate &= double(R.Ust) > double(TimeOf(R.Msc)) + Tolerance;
        if (AllLate)
            Restart();
    }
}
