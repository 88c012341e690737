#include "Marks.h"

#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace Reading {

TStage<std::vector<TGapMark>> FindMarks(const cv::Mat3f& Picture, const TScales& Scales)
{
    // The gaps between the strips (and above and below them) hold the line, or the flash.
    const double Size = std::max(Picture.cols, Picture.rows);
    const cv::Vec3d& V = Scales.Vertical;
    const std::size_t Strips = Scales.Strips.size();
    std::vector<TGapMark> Marks;
    double BrightSamples = 0, AllSamples = 0;
    for (std::size_t G = 0; G <= Strips; ++G) {
        // Half the strips' spacing above the first centre line, and below each centre line after it.
        constexpr double Beyond = 8; // picture pixels
        // It runs between the window's edges, which stand on the screen's verticals through the strip's ends.
        const TStripScales& RefScales = Scales.Strips[G == 0 ? 0 : G - 1];
        const TStrip& Ref = *RefScales.Strip;
        const TLine& Base = Ref.Yellow.Line;
        const double Off = G == 0 ? -0.5 : 0.5;
        Point2d Left = Base.Point(Ref.Yellow.Left) + Down(Base.D) * (Off * Ref.Spacing);
        Point2d Right = Base.Point(Ref.Yellow.Right) + Down(Base.D) * (Off * Ref.Spacing);
        {
            const Point2d A = Left, B = Right;
            const auto L = Cross(Through(Base.Point(Ref.Yellow.Left), V), A, B);
            const auto R = Cross(Through(Base.Point(Ref.Yellow.Right), V), A, B);
            // The yellow line stops short of the window's edges behind the first and last labels, which may
            // reach a tick or more; and the gap is sampled a little further, so that a line at an edge is seen
            // with what lies beyond.
            const double Inset = -(Beyond + 1.5 * RefScales.TickSpacing()) / std::max(Norm(B - A), 1.0);
            if (L && R && *L < *R) {
                Left = A + (B - A) * (*L + Inset);
                Right = A + (B - A) * (*R - Inset);
            }
        }
        const int Steps = int(std::ceil(Norm(Right - Left))) + 1;
        if (Steps > 4 * Size || Steps < 8)
            continue;
        const std::vector<cv::Vec3f> Colours = Sample(Picture, Left, Right, Steps);
        std::vector<double> White(Colours.size()), L(Colours.size());
        for (std::size_t K = 0; K < Colours.size(); ++K) {
            White[K] = MinOf(Colours[K]);
            L[K] = Luma(Colours[K]);
            AllSamples += 1;
            BrightSamples += White[K] > 0.5;
        }
        std::vector<TPeak> Found = Peaks(White, Colours, 0.25, 1.0, 0.35);
        Centre(Found, L);
        const double GapBackground = Background(White);
        for (const TPeak& P : Found) {
            // A line is narrow and has the window's black on both sides.
            if (P.Width > 0.05 * Steps || P.U < Beyond || P.U > Steps - 1 - Beyond)
                continue;
            // (At the window's edge the next samples may already see what lies beyond it.)
            auto Darkest = [&](int From, int To) {
                double D = 1e9;
                for (int K = std::max(From, 0); K <= std::min(To, Steps - 1); ++K)
                    D = std::min(D, White[std::size_t(K)]);
                return D;
            };
            const double Dark = GapBackground + 0.5 * P.Height;
            if (P.RunStart == 0 || P.RunEnd >= Steps || Darkest(P.RunStart - 4, P.RunStart - 1) > Dark ||
                Darkest(P.RunEnd, P.RunEnd + 3) > Dark)
                continue;
            TGapMark M;
            M.Where = Left + (Right - Left) * (P.U / std::max(Steps - 1, 1));
            M.Gap = double(G);
            M.Along = Unit(Right - Left);
            // Between two strips the gap is 0.43 of their spacing high; above the first and below the last
            // the window's edge may come sooner.
            M.Reach = (G == 0 || G == Strips ? 0.04 : 0.12) * Ref.Spacing;
            M.Background = Background(L);
            Marks.push_back(M);
        }
    }
    if (AllSamples > 0 && BrightSamples > 0.3 * AllSamples)
        return TRefusal{TSeen::Flash, ""};
    if (Marks.empty())
        return TRefusal{TSeen::Black, ""};
    return Marks;
}

std::vector<double> LineShape(const cv::Mat3f& Picture, const TGapMark& M, Point2d Up, double PixelsATick)
{
    const int Rows = 2 * int(std::ceil(M.Reach)) + 1;
    std::vector<double> Shape(ProfileBins, 0.0);
    double Shift = 0; // ticks
    for (int Pass = 0; Pass < 2; ++Pass) {
        cv::Mat MapX(Rows, ProfileBins, CV_32F), MapY(Rows, ProfileBins, CV_32F);
        for (int R = 0; R < Rows; ++R) {
            const Point2d C = M.Where + Up * (Rows == 1 ? 0.0 : M.Reach * (2.0 * R / (Rows - 1) - 1));
            for (int B = 0; B < ProfileBins; ++B) {
                const Point2d Q = C + M.Along * ((BinTicks(B) + Shift) * PixelsATick);
                MapX.at<float>(R, B) = float(Q.x);
                MapY.at<float>(R, B) = float(Q.y);
            }
        }
        cv::Mat Samples;
        cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        std::fill(Shape.begin(), Shape.end(), 0.0);
        for (int R = 0; R < Rows; ++R)
            for (int B = 0; B < ProfileBins; ++B)
                Shape[std::size_t(B)] += Luma(Samples.at<cv::Vec3f>(R, B)) / Rows;
        for (double& V : Shape)
            V -= M.Background;
        if (Pass == 1)
            break;
        double Sum = 0, First = 0;
        for (int B = 0; B < ProfileBins; ++B)
            if (std::fabs(BinTicks(B)) <= CompareReach) {
                const double W = std::max(Shape[std::size_t(B)], 0.0);
                Sum += W;
                First += W * BinTicks(B);
            }
        if (Sum <= 0)
            break;
        Shift = std::clamp(First / Sum, -0.1, 0.1);
    }
    return Shape;
}

} // namespace Reading
