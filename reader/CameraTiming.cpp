#include "CameraTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct TPair {
    std::size_t First = 0; // index into the frames; the pair is First and First's next frame read
    std::size_t Second = 0;
    double Ms = 0;         // the interval by the display's clock
    enum { Regular, Repeat, Drop } Kind = Regular;
};

double Median(std::vector<double> V)
{
    if (V.empty())
        return NAN;
    std::sort(V.begin(), V.end());
    const std::size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

void MeanAndSd(const std::vector<double>& V, double& Mean, double& Sd)
{
    Mean = Sd = 0;
    if (V.empty())
        return;
    for (double X : V)
        Mean += X;
    Mean /= double(V.size());
    if (V.size() < 2)
        return;
    for (double X : V)
        Sd += (X - Mean) * (X - Mean);
    Sd = std::sqrt(Sd / double(V.size() - 1));
}

std::string Format(const char* Pattern, auto... Values)
{
    char Buffer[512];
    std::snprintf(Buffer, sizeof Buffer, Pattern, Values...);
    return Buffer;
}

} // namespace

TCameraTiming MeasureCameraTiming(const std::vector<TTimedFrame>& Frames)
{
    TCameraTiming T;
    // The cycles, each from the first frame of its flash; a reading well below the one before starts a cycle
    // whose flash went unseen.
    std::vector<int> CycleOf(Frames.size(), -1);
    std::vector<TPair> Pairs;
    bool InFlash = false;
    long LastRead = -1; // the frame read last in the cycle
    for (std::size_t I = 0; I < Frames.size(); ++I) {
        const TTimedFrame& F = Frames[I];
        if (F.Flash && !InFlash) {
            T.Cycles.push_back({F.Frame, F.TimeMs, 0, {}, {}});
            LastRead = -1;
        }
        InFlash = F.Flash;
        if (!F.Read)
            continue;
        const TTimedFrame* Before = LastRead >= 0 ? &Frames[std::size_t(LastRead)] : nullptr;
        if (T.Cycles.empty() || (Before && F.Ms < Before->Ms - 2 * (F.Uncertainty + Before->Uncertainty))) {
            T.Cycles.push_back({});
            Before = nullptr;
        }
        CycleOf[I] = int(T.Cycles.size()) - 1;
        ++T.Cycles.back().Readings;
        if (Before && Before->Frame + 1 == F.Frame)
            Pairs.push_back({std::size_t(LastRead), I, F.Ms - Before->Ms});
        LastRead = long(I);
    }

    // The camera's usual interval: the mean of those near the median, so that drops and repeats do not pull it
    // and a camera alternating two intervals gets their mean.
    std::vector<double> Positive;
    for (const TPair& P : Pairs)
        if (P.Ms > 0)
            Positive.push_back(P.Ms);
    const double Middle = Median(Positive);
    double Usual = 0;
    int UsualCount = 0;
    for (double D : Positive)
        if (D > 0.5 * Middle && D < 1.6 * Middle) {
            Usual += D;
            ++UsualCount;
        }
    if (UsualCount == 0)
        return T;
    Usual /= UsualCount;

    std::vector<double> Display, Stamps;
    double OwnUncertainty = 0;
    for (TPair& P : Pairs) {
        const TTimedFrame& A = Frames[P.First];
        const TTimedFrame& B = Frames[P.Second];
        if (!(T.LargestFrame >= 0 && P.Ms <= T.LargestMs.Value)) {
            T.LargestMs = {P.Ms, A.Uncertainty + B.Uncertainty, true};
            T.LargestFrame = B.Frame;
        }
        T.StampLargestMs = std::max(T.StampLargestMs, B.TimeMs - A.TimeMs);
        if (P.Ms < 0.5 * Usual) {
            P.Kind = TPair::Repeat;
            T.Repeated.push_back(B.Frame);
        } else if (P.Ms > 1.5 * Usual) {
            P.Kind = TPair::Drop;
            T.Dropped.push_back({B.Frame, std::max(1, int(std::lround(P.Ms / Usual)) - 1)});
        } else {
            Display.push_back(P.Ms);
            Stamps.push_back(B.TimeMs - A.TimeMs);
            OwnUncertainty += A.Uncertainty + B.Uncertainty;
        }
    }
    T.Intervals = int(Display.size());
    if (Display.empty())
        return T;
    OwnUncertainty /= 2 * double(Display.size());

    // Runs of regular intervals: within each the frames' readings against their time stamps lie on one line, whose
    // slope (one for all the runs) is the display's clock against the camera's.
    std::vector<std::vector<std::size_t>> Runs;
    for (std::size_t K = 0; K < Pairs.size(); ++K) {
        if (Pairs[K].Kind != TPair::Regular)
            continue;
        if (Runs.empty() || Runs.back().back() != Pairs[K].First)
            Runs.push_back({Pairs[K].First});
        Runs.back().push_back(Pairs[K].Second);
    }
    double Sum = 0, Ends = 0;
    double Sxx = 0, Sxy = 0;
    std::size_t Points = 0;
    std::vector<std::pair<double, double>> RunMeans; // time stamp, reading
    for (const auto& Run : Runs) {
        const TTimedFrame& First = Frames[Run.front()];
        const TTimedFrame& Last = Frames[Run.back()];
        Sum += Last.Ms - First.Ms;
        Ends += First.Uncertainty + Last.Uncertainty;
        double X = 0, Y = 0;
        for (std::size_t I : Run) {
            X += Frames[I].TimeMs;
            Y += Frames[I].Ms;
        }
        X /= double(Run.size());
        Y /= double(Run.size());
        RunMeans.push_back({X, Y});
        for (std::size_t I : Run) {
            Sxx += (Frames[I].TimeMs - X) * (Frames[I].TimeMs - X);
            Sxy += (Frames[I].TimeMs - X) * (Frames[I].Ms - Y);
        }
        Points += Run.size();
    }
    // The sum of a run's intervals is its last reading less its first, so the readings' own errors count once a
    // run, not once an interval.
    T.MeanMs = {Sum / double(Display.size()), Ends / double(Display.size()), true};
    double Mean = 0, Sd = 0;
    MeanAndSd(Display, Mean, Sd);
    T.SdMs = {Sd, OwnUncertainty + (Display.size() > 1 ? 2 * Sd / std::sqrt(2.0 * double(Display.size() - 1)) : Sd),
              true};
    MeanAndSd(Stamps, T.StampMeanMs, T.StampSdMs);

    const std::size_t Freedom = Points > Runs.size() + 1 ? Points - Runs.size() - 1 : 0;
    if (Sxx > 0 && Freedom > 0) {
        const double Slope = Sxy / Sxx;
        double Residuals = 0;
        for (std::size_t R = 0; R < Runs.size(); ++R)
            for (std::size_t I : Runs[R]) {
                const double E = Frames[I].Ms - RunMeans[R].second - Slope * (Frames[I].TimeMs - RunMeans[R].first);
                Residuals += E * E;
            }
        // A reading's error lies anywhere within its +-ms (the line stands at a whole window pixel, and the camera
        // caught it at some moment of that pixel's time), so the scatter taken is never less than that of an error
        // spread evenly over it: the errors of a camera whose interval is a whole number of pixels and a fraction
        // repeat from frame to frame, and their scatter about the fit says less than they do.
        double Own = 0;
        for (const auto& Run : Runs)
            for (std::size_t I : Run)
                Own += Frames[I].Uncertainty * Frames[I].Uncertainty / 3;
        const double S2 = std::max(Residuals / double(Freedom), Own / double(Points));
        const double SlopeError = std::sqrt(S2 / Sxx);
        // Two standard errors of the fit either side.
        T.RatePpm = {(1 / Slope - 1) * 1e6, 2 * SlopeError / (Slope * Slope) * 1e6, true};
        // Where each cycle's flash was, by the first run of readings after it.
        for (std::size_t R = 0; R < Runs.size(); ++R) {
            const int C = CycleOf[Runs[R].front()];
            if (C < 0 || T.Cycles[std::size_t(C)].FlashAtMs.Known || Runs[R].size() < 3)
                continue;
            TCameraCycle& Cycle = T.Cycles[std::size_t(C)];
            const auto [X, Y] = RunMeans[R];
            const double At = X - Y / Slope;
            const double Variance = S2 / (double(Runs[R].size()) * Slope * Slope) +
                                    Y * Y * SlopeError * SlopeError / std::pow(Slope, 4);
            // The fit's two standard errors, and the readings' own uncertainty, which a cycle's readings share.
            double RunOwn = 0;
            for (std::size_t I : Runs[R])
                RunOwn += Frames[I].Uncertainty;
            RunOwn /= double(Runs[R].size());
            Cycle.FlashAtMs = {At, 2 * std::sqrt(Variance) + RunOwn / Slope, true};
            if (Cycle.FlashFrame >= 0)
                Cycle.PhaseMs = {Cycle.FlashTimeMs - At, Cycle.FlashAtMs.Uncertainty, true};
        }
    }

    std::vector<double> Smears;
    double SmearOwn = 0;
    for (const TTimedFrame& F : Frames)
        if (F.Read && F.SmearMs > 0) {
            Smears.push_back(F.SmearMs);
            SmearOwn += F.Uncertainty;
        }
    if (!Smears.empty()) {
        double M = 0, S = 0;
        MeanAndSd(Smears, M, S);
        T.ExposureMs = {M, SmearOwn / double(Smears.size()) + 2 * S / std::sqrt(double(Smears.size())), true};
    }
    return T;
}

std::vector<std::string> CameraTimingLines(const TCameraTiming& T)
{
    std::vector<std::string> Lines;
    if (T.Intervals == 0) {
        Lines.push_back("  camera: no two consecutive frames read within a sweep; no frame interval");
        return Lines;
    }
    Lines.push_back(Format("  camera: frame interval %.3f +- %.3f ms by the display's clock over %d intervals "
                           "(sd %.3f +- %.3f, largest %.2f +- %.2f before frame %ld)",
                           T.MeanMs.Value, T.MeanMs.Uncertainty, T.Intervals, T.SdMs.Value, T.SdMs.Uncertainty,
                           T.LargestMs.Value, T.LargestMs.Uncertainty, T.LargestFrame));
    Lines.push_back(Format("  camera: frame interval %.3f ms by the video's time stamps (sd %.3f, largest %.2f)",
                           T.StampMeanMs, T.StampSdMs, T.StampLargestMs));
    if (T.RatePpm.Known)
        Lines.push_back(Format("  camera: its clock runs %+.0f +- %.0f ppm against the display's", T.RatePpm.Value,
                               T.RatePpm.Uncertainty));
    std::string Dropped = "  camera: dropped frames:";
    for (const TDroppedFrames& D : T.Dropped)
        Dropped += Format(" %d before frame %ld%s", D.Count, D.Frame, &D == &T.Dropped.back() ? "" : ",");
    Lines.push_back(T.Dropped.empty() ? Dropped + " none" : Dropped);
    std::string Repeated = "  camera: repeated frames:";
    for (long F : T.Repeated)
        Repeated += Format(" %ld%s", F, F == T.Repeated.back() ? "" : ",");
    Lines.push_back(T.Repeated.empty() ? Repeated + " none" : Repeated);
    if (T.ExposureMs.Known)
        Lines.push_back(Format("  camera: exposure %.2f +- %.2f ms (the line's smear)", T.ExposureMs.Value,
                               T.ExposureMs.Uncertainty));
    return Lines;
}
