// Reads the camera model's photos of the test window and prints, a set at a time, how many the reader read, how
// many within a window pixel, how many honestly (the truth within the stated uncertainty) and how many wrong, read
// once with the grid given and once by the labels alone.
//
//   eval_Cameras [--held-out] [--count N] [--first N] [--sets NAME,NAME] [--verbose] [--samples DIR]
//
// --count photos a set (10), from seed --first (0) of the tuning seeds, or of the held-out ones with --held-out;
// --verbose prints each photo's truth and readings; --samples writes each photo there as a PNG (lossless: read
// back, it reads as it read here).

#include "CameraModel.h"
#include "CameraScore.h"
#include "DigitGlyphs.h"

#include <opencv2/imgcodecs.hpp>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    bool HeldOut = false, Verbose = false;
    int Count = 10, First = 0;
    std::vector<std::string> Sets = CameraCaseSets();
    std::string Samples;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--held-out")
            HeldOut = true;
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
            std::fprintf(stderr, "usage: eval_Cameras [--held-out] [--count N] [--first N] [--sets A,B] [--verbose] "
                                 "[--samples DIR]\n");
            return 2;
        }
    }
    const TDigitGlyphs Digits = DialogDigits();
    std::map<std::string, TCameraTally> ByGrid, ByLabels;
    const std::uint64_t Base = HeldOut ? HeldOutSeeds : TuningSeeds;
    for (const std::string& Set : Sets)
        for (int I = 0; I < Count; ++I) {
            const TCameraCase Case = CameraCase(Set, Base + std::uint64_t(First + I));
            const TCameraShot Shot = Shoot(Case);
            if (!Samples.empty()) {
                std::string Name = Set;
                for (char& Ch : Name)
                    if (Ch == ' ')
                        Ch = '_';
                cv::imwrite(Samples + "/" + Name + "_" + std::to_string(Case.Seed) + ".png", Shot.Photo);
            }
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
                            "px %.2f | grid: %s%s | labels: %s%s\n",
                            Set.c_str(), (unsigned long long)Case.Seed, Case.Window.width(), Case.Window.height(),
                            Case.Parameters.TotalTime, Case.Parameters.GridTick, Case.Camera.PhotoWidth,
                            Case.Camera.PhotoHeight, ShownName(Shot.Truth.Shown), Shot.Truth.TopMs,
                            Shot.Truth.BottomMs, Shot.Truth.TopEndMs, Shot.Truth.BottomEndMs, Shot.Truth.PixelMs,
                            Lines(G).c_str(), Verdict(SG), Lines(L).c_str(), Verdict(SL));
                std::fflush(stdout);
            }
        }
    const std::string Which = HeldOut ? "held-out" : "tuning";
    std::printf("%s\n", TallyTable(ByGrid, Which + " seeds, --grid given").c_str());
    std::printf("%s\n", TallyTable(ByLabels, Which + " seeds, labels only").c_str());
    return 0;
}
