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

void TVblankClock::KeepPeriod()
{
    // The period measured so far stands by for the history that follows, for as long as that agrees with it.
    if (FCount >= MatureReports) {
        FNominalPeriod = Fit().Slope;
        FNominalKnown = true;
    }
}

void TVblankClock::Reset()
{
    FHull.clear();
    FSumX = 0;
    FCount = 0;
    FRecent.clear();
    FRecentNext = 0;
    FLastMsc = 0;
    FEarly = FLate = 0;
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
    double Slope = (B.Y - A.Y) / (B.X - A.X);
    double Y0 = A.Y - Slope * A.X;
    // A young history measures the period only roughly; a period known beforehand (the display's own claim, or
    // the clock's before it started again) that agrees with it to half a percent is the better one.
    if (FCount < MatureReports && FNominalKnown && std::fabs(Slope - FNominalPeriod) < 0.005 * FNominalPeriod) {
        Slope = FNominalPeriod;
        Y0 = FHull.front().Y - Slope * FHull.front().X;
        for (const TPoint& P : FHull)
            Y0 = std::min(Y0, P.Y - Slope * P.X);
    }
    // The slope comes from the whole history; the line is then raised to touch the latest reports from below,
    // so that an error in the slope does not grow over the distance from the middle of the history to now.
    double Lift = -1;
    for (const TReport& R : FRecent) {
        const double Gap = double(R.Ust - FFirstUst) - (Y0 + Slope * double(R.Msc - FFirstMsc));
        if (Lift < 0 || Gap < Lift)
            Lift = Gap;
    }
    if (Lift > 0)
        Y0 += Lift;
    return {Y0, Slope};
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

void TVblankClock::Restart(std::size_t Run, std::uint64_t Msc, std::int64_t Ust)
{
    KeepPeriod();
    // The clock starts again from the run of reports that the old one could not explain, this one included.
    std::vector<TReport> Recent;
    const std::size_t Keep = Run - 1;
    for (std::size_t I = 0; I < FRecent.size(); ++I)
        Recent.push_back(FRecent[(FRecentNext + I) % FRecent.size()]);
    std::sort(Recent.begin(), Recent.end(), [](const TReport& A, const TReport& B) { return A.Msc < B.Msc; });
    if (Recent.size() > Keep)
        Recent.erase(Recent.begin(), Recent.end() - std::ptrdiff_t(Keep));
    Reset();
    for (const TReport& R : Recent)
        Record(R.Msc, R.Ust);
    Record(Msc, Ust);
}

void TVblankClock::Record(std::uint64_t Msc, std::int64_t Ust)
{
    if (FRecent.size() < RecentCount)
        FRecent.push_back({Msc, Ust});
    else
        FRecent[FRecentNext] = {Msc, Ust};
    FRecentNext = (FRecentNext + 1) % RecentCount;
    AddPoint(Msc, Ust);
}

void TVblankClock::Add(std::uint64_t Msc, std::int64_t Ust)
{
    if (!FHull.empty() && Msc < FLastMsc) {
        // The counter went back: another display, or the server started again.
        Reset();
    } else if (FCount >= YoungReports) {
        // A report far from the clock once is a clock not yet well measured, a server that was busy, or (Xvfb)
        // a vblank counted from a late time and so numbered one too high; a run of them is a display that
        // changed its refresh rate or phase.
        const double Error = double(Ust) - double(TimeOf(Msc));
        const double Period = Fit().Slope;
        // Once the clock stands on enough reports, one too early to be true would pull it all down: it is left
        // out unless a run of them shows that the display changed. Before that, early reports are what the
        // clock learns from.
        const double TooEarly = FCount >= MatureReports ? std::max(1000.0, Period / 8) : std::max(2000.0, Period / 2);
        if (Error < -TooEarly) {
            FLate = 0;
            FEarlyRun[FEarly % EarlyRun] = {Msc, Ust};
            if (++FEarly >= EarlyRun) {
                KeepPeriod();
                Reset();
                for (const TReport& R : FEarlyRun)
                    Record(R.Msc, R.Ust);
            }
            return;
        }
        if (Error > std::max(4000.0, 2 * Period)) {
            // A loaded server reports late for many vblanks in a row; only a long run of it is a change.
            FEarly = 0;
            if (++FLate >= LateRun) {
                Restart(FLate, Msc, Ust);
                return;
            }
        } else {
            FEarly = FLate = 0;
        }
    }
    Record(Msc, Ust);
    if (FHull.size() > HullLimit)
        Restart(RecentCount, Msc, Ust);
}
