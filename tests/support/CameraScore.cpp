#include "CameraScore.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

TCameraScore Score(const TFrameReading& Reading, const TCameraTruth& Truth)
{
    TCameraScore S;
    S.Sweep = Truth.Shown == TShown::Sweep;
    S.Read = !Reading.Lines.empty();
    if (!S.Read)
        return S;
    if (!S.Sweep) {
        S.Wrong = true;
        return S;
    }
    S.WithinPixel = S.Honest = true;
    // (One reading stands for every row of the window, the top and the bottom one alike.)
    for (const bool Top : {true, false}) {
        const TLineReading& L = Top ? Reading.Lines.front() : Reading.Lines.back();
        // Off the frame the row's exposure began in, or off the moment it began: a row that began exposing a
        // moment before the next frame was lit saw the frame before too briefly to show it, and a reading of the
        // next frame is then only that moment late.
        const double Error = std::min(std::abs(L.Ms - (Top ? Truth.TopMs : Truth.BottomMs)),
                                      std::abs(L.Ms - (Top ? Truth.TopNextMs : Truth.BottomNextMs)) +
                                          (Top ? Truth.TopLeadMs : Truth.BottomLeadMs));
        S.ErrorMs = std::max(S.ErrorMs, Error);
        // A hair of slack for the rounding of a reading printed to hundredths.
        S.WithinPixel = S.WithinPixel && Error <= Truth.PixelMs + 1e-6;
        S.Honest = S.Honest && Error <= L.Uncertainty + 1e-6;
        S.Wrong = S.Wrong || (Error > L.Uncertainty + 1e-6 && Error > Truth.PixelMs + 1e-6);
    }
    return S;
}

void TCameraTally::Add(const TCameraScore& S)
{
    if (S.Sweep) {
        ++Sweeps;
        Read += S.Read;
        WithinPixel += S.WithinPixel;
        Honest += S.Honest;
        Wrong += S.Wrong;
    } else {
        ++Others;
        OthersRead += S.Read;
    }
}

std::string TallyTable(const std::map<std::string, TCameraTally>& Tallies, const std::string& Title)
{
    std::string Out = Title + "\n";
    char Line[256];
    std::snprintf(Line, sizeof Line, "%-16s %6s %7s %9s %8s %6s %12s\n", "set", "sweeps", "read%", "pixel%",
                  "honest%", "wrong", "black/flash");
    Out += Line;
    TCameraTally All;
    auto Row = [&](const std::string& Name, const TCameraTally& T) {
        // The share is of all sweeps, not of those read: 8 honest readings in 10 sweeps give 80.0
        // even if 2 were unread.
        auto Percent = [&](int N) { return T.Sweeps ? 100.0 * N / T.Sweeps : 0.0; };
        char Others[32];
        std::snprintf(Others, sizeof Others, "%d of %d", T.OthersRead, T.Others);
        std::snprintf(Line, sizeof Line, "%-16s %6d %7.1f %9.1f %8.1f %6d %12s\n", Name.c_str(), T.Sweeps,
                      Percent(T.Read), Percent(T.WithinPixel), Percent(T.Honest), T.Wrong, Others);
        Out += Line;
    };
    for (const auto& [Name, T] : Tallies) {
        Row(Name, T);
        All.Sweeps += T.Sweeps;
        All.Read += T.Read;
        All.WithinPixel += T.WithinPixel;
        All.Honest += T.Honest;
        All.Wrong += T.Wrong;
        All.Others += T.Others;
        All.OthersRead += T.OthersRead;
    }
    Row("all", All);
    return Out;
}

TBesideScore ScoreBeside(const std::vector<TFrameReading>& Readings, const TCameraTruth& Window,
                         const TCameraTruth& Copy)
{
    // How much of a window's extent in the picture a pattern's extent covers, in square pixels.
    auto Overlap = [](const cv::Rect2d& Where, const TCameraTruth& Truth) {
        std::vector<cv::Point2f> Quad;
        for (const cv::Point2d& P : Truth.Corners)
            Quad.emplace_back(P);
        return (Where & cv::Rect2d(cv::boundingRect(Quad))).area();
    };
    TBesideScore Out;
    for (const TFrameReading& R : Readings)
        (Overlap(R.Where, Window) > Overlap(R.Where, Copy) ? Out.OfWindow : Out.OfCopy) = R;
    Out.Window = Score(Out.OfWindow, Window);
    Out.Copy = Score(Out.OfCopy, Copy);
    return Out;
}
