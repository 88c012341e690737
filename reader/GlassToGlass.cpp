/*
 * Picks the first two patterns that gave a sweep reading, decides which is the original by its
 * reading or its place in the picture, and takes the latency as the original's reading less the
 * copy's. A negative difference is carried over one trigger interval where that is given.
 */
#include "GlassToGlass.h"

#include <utility>

namespace {

// Compares the centres of the two rectangles, with y growing downwards. Equal centres give false,
// as does LargerReading, which names no side.
bool Stands(TOriginal Side, const cv::Rect2d& A, const cv::Rect2d& B)
{
    const double Ax = A.x + A.width / 2, Ay = A.y + A.height / 2;
    const double Bx = B.x + B.width / 2, By = B.y + B.height / 2;
    switch (Side) {
    case TOriginal::Left: return Ax < Bx;
    case TOriginal::Right: return Ax > Bx;
    case TOriginal::Top: return Ay < By;
    case TOriginal::Bottom: return Ay > By;
    case TOriginal::LargerReading: break;
    }
    return false;
}

} // namespace

// The match is exact, case included; on any other text Original keeps its value.
bool ParseOriginal(const std::string& Text, TOriginal& Original)
{
    static const std::pair<const char*, TOriginal> Names[] = {
        {"left", TOriginal::Left}, {"right", TOriginal::Right}, {"top", TOriginal::Top}, {"bottom", TOriginal::Bottom}};
    for (const auto& [Name, Side] : Names)
        if (Text == Name) {
            Original = Side;
            return true;
        }
    return false;
}

TGlassToGlass CompareWithCopy(const std::vector<TFrameReading>& Patterns, const TGlassOptions& Options)
{
    TGlassToGlass G;
    std::vector<std::size_t> Read;
    for (std::size_t I = 0; I < Patterns.size(); ++I)
        if (Patterns[I].Seen == TSeen::Sweep && !Patterns[I].Lines.empty())
            Read.push_back(I);
    // The result then keeps Copy and Known false.
    if (Read.size() < 2)
        return G;
    std::size_t First = Read[0], Second = Read[1];
    const TFrameReading* A = &Patterns[First];
    const TFrameReading* B = &Patterns[Second];
    // Within one cycle the copy, being late, shows the smaller reading; where the user says which is the
    // original, a copy with the larger reading shows the cycle before.
    const bool AIsOriginal = Options.Original == TOriginal::LargerReading ? A->Lines[0].Ms >= B->Lines[0].Ms
                                                                          : Stands(Options.Original, A->Where, B->Where);
    if (!AIsOriginal) {
        std::swap(A, B);
        // Swapped along with the pointers, so that OriginalPattern still indexes the pattern A
        // points to.
        std::swap(First, Second);
    }
    G.Copy = true;
    G.OriginalPattern = First;
    G.Original = A->Lines[0];
    G.Copied = B->Lines[0];
    // The two half-widths are added, not combined as squares, so the range covers both errors at
    // their worst.
    G.Uncertainty = G.Original.Uncertainty + G.Copied.Uncertainty;
    const double Difference = G.Original.Ms - G.Copied.Ms;
    if (Difference >= 0) {
        G.Known = true;
        G.LatencyMs = Difference;
    } else if (Options.IntervalMs > 0) {
        G.Known = true;
        // With an original at 20 ms, a copy at 480 and an interval of 500, the latency is -460 +
        // 500 = 40 ms. Only one interval is added.
        G.LatencyMs = Difference + Options.IntervalMs;
        G.Note = "the copy shows the cycle before";
    } else {
        // Known stays false here and LatencyMs stays 0, so the caller must test Known first.
        G.Note = "the copy shows an earlier cycle: give --interval";
    }
    return G;
}
