#pragma once

#include <cstdint>
#include <vector>

// The display's vblank clock, learnt from its reports. Each report gives a vblank's counter (MSC) and the time it
// was lit (UST, microseconds of std::chrono::steady_clock). Reports come late, by however long the display
// server took to notice, but never early, so the clock is the line under every report that keeps closest to them
// on average (the lower envelope): its slope is the refresh period, and it gives the time of any vblank, past or
// to come. A report that the line cannot explain (the counter going back, reports far earlier than the line, or
// a run of them all far later) means the display changed, and the clock starts again from the recent reports.
class TVblankClock {
public:
    // The period to assume while fewer than two vblanks have been reported, in microseconds.
    explicit TVblankClock(double NominalPeriod = 1e6 / 60) : FNominalPeriod(NominalPeriod) {}

    void Add(std::uint64_t Msc, std::int64_t Ust);
    void Reset();
    // The period the display claims: assumed until two vblanks are reported, and preferred to a young history's
    // measure that agrees with it to half a percent.
    void SetNominalPeriod(double Period)
    {
        FNominalPeriod = Period;
        FNominalKnown = true;
    }

    bool Empty() const { return FHull.empty(); }
    // At least two vblanks reported: the period is measured, not assumed.
    bool Measured() const { return FHull.size() >= 2; }
    std::uint64_t LastMsc() const { return FLastMsc; }
    // How many reports the clock stands on.
    std::uint64_t Reports() const { return std::uint64_t(FCount); }
    // The refresh period in microseconds.
    double Period() const;
    // When vblank Msc is lit, in steady_clock microseconds. Only meaningful once a vblank has been reported.
    std::int64_t TimeOf(std::uint64_t Msc) const;

private:
    struct TPoint {
        double X; // counter since the first report
        double Y; // microseconds since the first report
    };
    struct TLine {
        double Y0;
        double Slope;
    };
    struct TReport {
        std::uint64_t Msc;
        std::int64_t Ust;
    };
    TLine Fit() const;
    void AddPoint(std::uint64_t Msc, std::int64_t Ust);
    void Record(std::uint64_t Msc, std::int64_t Ust);
    void Restart(std::size_t Run, std::uint64_t Msc, std::int64_t Ust);
    void KeepPeriod();

    static constexpr std::size_t RecentCount = 32;
    static constexpr std::size_t EarlyRun = 8;
    static constexpr std::size_t LateRun = 8;
    static constexpr double YoungReports = 8;  // before these, every report is taken as it comes
    static constexpr double MatureReports = 64;
    static constexpr std::size_t HullLimit = 4096;

    double FNominalPeriod;
    bool FNominalKnown = false;
    std::uint64_t FFirstMsc = 0;
    std::int64_t FFirstUst = 0;
    std::uint64_t FLastMsc = 0;
    std::vector<TPoint> FHull; // the lower convex hull of every report since the start, left to right
    double FSumX = 0;
    double FCount = 0;
    // The latest reports as they came: they place the line, and the clock starts again from them when the
    // display changes.
    std::vector<TReport> FRecent;
    std::size_t FRecentNext = 0;
    std::size_t FEarly = 0; // reports in a row far earlier than the clock, the latest of them kept apart
    TReport FEarlyRun[EarlyRun] = {};
    std::size_t FLate = 0;  // and far later
};
