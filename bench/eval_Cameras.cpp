// Reads the camera model's photos of the test window and prints, a set at a time, how many the reader read, how
// many within a window pixel, how many honestly (the truth within the stated uncertainty) and how many wrong, read
// once with the grid given and once by the labels alone.
//
//   eval_Cameras [--held-out] [--count N] [--first N] [--sets NAME,NAME] [--copies] [--verbose] [--samples DIR]
//
// --count photos a set (10), from seed --first (0) of the tuning seeds, or of the held-out ones with --held-out;
// --verbose prints each photo's truth and readings; --samples writes each photo there as a PNG (lossless: read
// back, it reads as it read here).
//
// --copies puts beside each sweep photo of the sets, on its right, a video pipeline's picture of the window: another
// photo of it, a little earlier in the sweep, at 25 to 66 % of the window's size; and prints how many of the copies
// and of the windows the reader read, by the copy's size, beside how many of the windows' photos it read alone.

#include "CameraModel.h"
#include "CameraScore.h"
#include "DigitGlyphs.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

std::string FileName(std::string Set)
{
    for (char& Ch : Set)
        if (Ch == ' ')
            Ch = '_';
    return Set;
}

int ReadCopies(const std::vector<std::string>& Sets, std::uint64_t Base, int First, int Count, bool Verbose,
               const std::string& Samples, const TDigitGlyphs& Digits)
{
    const double Scales[] = {0.25, 0.3, 0.35, 0.42, 0.5, 0.66};
    std::map<std::string, TCameraTally> Copies, Windows, Alone, CopiesAlone;
    // A reading as the verbose lines show it.
    auto Line = [](const TFrameReading& R, const TCameraTruth& T, const TCameraScore& S) {
        char B[200];
        if (R.Lines.empty())
            std::snprintf(B, sizeof B, "%.0f: %s (%s)", T.TopMs, SeenName(R.Seen), R.Reason.c_str());
        else
            std::snprintf(B, sizeof B, "%.0f: %.2f+-%.2f%s", T.TopMs, R.Lines[0].Ms,
                          R.Lines[0].Uncertainty,
                          S.Wrong ? " WRONG" : S.WithinPixel ? " pixel" : S.Honest ? " honest" : "");
        return std::string(B);
    };
    for (const std::string& Set : Sets)
        for (int I = 0; I < Count; ++I) {
            const TCameraCase Case = CameraCase(Set, Base + std::uint64_t(First + I));
            if (Case.Shown != TShown::Sweep)
                continue;
            const TShotsBeside Shots = ShootBeside(Case);
            const TCameraShot &A = Shots.Window, &B = Shots.Copy;
            TReadOptions WithGrid(0, Case.Parameters.GridTick);
            WithGrid.Digits = &Digits;
            const TFrameReading OnItsOwn = ReadFrame(A.Photo, WithGrid);
            const TCameraScore SA = Score(OnItsOwn, A.Truth);
            Alone[Set].Add(SA);
            if (Verbose)
                std::printf("%-16s %7llu alone | window %s\n", Set.c_str(), (unsigned long long)Case.Seed,
                            Line(OnItsOwn, A.Truth, SA).c_str());
            for (const double Scale : Scales) {
                TCameraTruth Truth;
                const cv::Mat Photo = PhotoBeside(Shots, Scale, Truth);
                if (!Samples.empty())
                    cv::imwrite(Samples + "/" + FileName(Set) + "_" + std::to_string(Case.Seed) + "_copy_" +
                                    std::to_string(int(std::lround(100 * Scale))) + ".png",
                                Photo);
                const std::vector<TFrameReading> Read = ReadPatterns(Photo, WithGrid);
                // The copy's picture on its own, at that size.
                cv::Mat Small;
                cv::resize(B.Photo, Small, cv::Size(), Scale, Scale, cv::INTER_AREA);
                TCameraTruth SmallTruth = B.Truth;
                for (cv::Point2d& C : SmallTruth.Corners)
                    C *= Scale;
                const TFrameReading CopyOnItsOwn = ReadFrame(Small, WithGrid);
                const TCameraScore SCA = Score(CopyOnItsOwn, SmallTruth);
                const TBesideScore S = ScoreBeside(Read, A.Truth, Truth);
                char Key[16];
                std::snprintf(Key, sizeof Key, "%.0f %%", 100 * Scale);
                Copies[Key].Add(S.Copy);
                Windows[Key].Add(S.Window);
                CopiesAlone[Key].Add(SCA);
                if (Verbose) {
                    std::printf("%-16s %7llu copy %s | window %s | copy %s | copy alone %s\n", Set.c_str(),
                                (unsigned long long)Case.Seed, Key, Line(S.OfWindow, A.Truth, S.Window).c_str(),
                                Line(S.OfCopy, Truth, S.Copy).c_str(), Line(CopyOnItsOwn, SmallTruth, SCA).c_str());
                    std::fflush(stdout);
                }
            }
        }
    std::printf("%s\n", TallyTable(Copies, "copies, by their size against the window's, --grid given").c_str());
    std::printf("%s\n", TallyTable(Windows, "the windows beside them").c_str());
    std::printf("%s\n", TallyTable(CopiesAlone, "the copies' pictures alone, at that size").c_str());
    std::printf("%s\n", TallyTable(Alone, "the windows' photos alone").c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    bool HeldOut = false, Verbose = false, Copies = false;
    int Count = 10, First = 0;
    std::vector<std::string> Sets = CameraCaseSets();
    std::string Samples;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--held-out")
            HeldOut = true;
        else if (A == "--copies")
            Copies = true;
        else if (A == "--verbose")
            Verbose = true;
        else if (A == "--count" && I + 1 < argc)
            Count = std::atoi(argv[++I]);
        else if (A == "--first" && I + 1 < argc)
            First = std::atoi(argv[++I]);
        else if (A == "--samples" && I + 1 < argc)
            Samples = argv[++I];
        else if (A == "--sets" && I + 1 < argc) {
            Sets.clear();
            std::stringstream List(argv[++I]);
            for (std::string Name; std::getline(List, Name, ',');)
                Sets.push_back(Name);
        } else {
            std::fprintf(stderr, "usage: eval_Cameras [--held-out] [--count N] [--first N] [--sets A,B] [--copies] "
                                 "[--verbose] [--samples DIR]\n");
            return 2;
        }
    }
    const TDigitGlyphs Digits = DialogDigits();
    // The labels' digits' height in window pixels: the rows a "0" inks.
    int DigitRows = 0;
    for (int Y = 0; Y < Digits.Digit[0].rows; ++Y)
        DigitRows += cv::countNonZero(Digits.Digit[0].row(Y) > 0.5f) > 0;
    std::map<std::string, TCameraTally> ByGrid, ByLabels;
    const std::uint64_t Base = HeldOut ? HeldOutSeeds : TuningSeeds;
    if (Copies)
        return ReadCopies(Sets, Base, First, Count, Verbose, Samples, Digits);
    for (const std::string& Set : Sets)
        for (int I = 0; I < Count; ++I) {
            const TCameraCase Case = CameraCase(Set, Base + std::uint64_t(First + I));
            const TCameraShot Shot = Shoot(Case);
            if (!Samples.empty())
                cv::imwrite(Samples + "/" + FileName(Set) + "_" + std::to_string(Case.Seed) + ".png", Shot.Photo);
            // As dadavidu3-read reads: the labels' digits known, with --grid and without.
            TReadOptions WithGrid(0, Case.Parameters.GridTick), WithLabels;
            WithGrid.Digits = WithLabels.Digits = &Digits;
            const TFrameReading G = ReadFrame(Shot.Photo, WithGrid), L = ReadFrame(Shot.Photo, WithLabels);
            const TCameraScore SG = Score(G, Shot.Truth), SL = Score(L, Shot.Truth);
            ByGrid[Set].Add(SG);
            ByLabels[Set].Add(SL);
            if (Verbose) {
                auto Lines = [](const TFrameReading& R) {
                    std::string S = SeenName(R.Seen);
                    for (const TLineReading& Line : R.Lines) {
                        char B[64];
                        std::snprintf(B, sizeof B, " %.2f+-%.2f", Line.Ms, Line.Uncertainty);
                        S += B;
                    }
                    if (R.Lines.empty() && !R.Reason.empty())
                        S += " (" + R.Reason + ")";
                    return S;
                };
                auto Verdict = [](const TCameraScore& S) {
                    return !S.Read ? "" : S.Wrong ? " WRONG" : S.WithinPixel ? " pixel" : S.Honest ? " honest" : " off";
                };
                std::printf("%-16s %7llu %4dx%-4d total %4d grid %3d photo %4dx%-4d %s %.0f..%.0f end %.0f..%.0f "
                            "lead %.1f..%.1f px %.2f digits %.1f off %.2f | grid: %s%s | labels: %s%s\n",
                            Set.c_str(), (unsigned long long)Case.Seed, Case.Window.width(), Case.Window.height(),
                            Case.Parameters.TotalTime, Case.Parameters.GridTick, Case.Camera.PhotoWidth,
                            Case.Camera.PhotoHeight, ShownName(Shot.Truth.Shown), Shot.Truth.TopMs,
                            Shot.Truth.BottomMs, Shot.Truth.TopEndMs, Shot.Truth.BottomEndMs, Shot.Truth.TopLeadMs,
                            Shot.Truth.BottomLeadMs, Shot.Truth.PixelMs,
                            DigitRows * Case.Camera.Fill * Case.Camera.PhotoWidth / Case.Window.width(), SG.ErrorMs,
                            Lines(G).c_str(), Verdict(SG), Lines(L).c_str(), Verdict(SL));
                std::fflush(stdout);
            }
        }
    const std::string Which = HeldOut ? "held-out" : "tuning";
    std::printf("%s\n", TallyTable(ByGrid, Which + " seeds, --grid given").c_str());
    std::printf("%s\n", TallyTable(ByLabels, Which + " seeds, labels only").c_str());
    return 0;
}
