#include "FrameOnDemand.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace Reading {

namespace {

// Tiles of Width by Height over a picture of Picture's size, none made. (The buffer's pixels are left as they
// are: each tile is written as it is made, black outside Within.)
template <class Tiles> void Reset(Tiles& T, cv::Mat3f& Buffer, cv::Size Picture, cv::Rect Within, int Width, int Height)
{
    Buffer.create(Picture);
    T.Within = Within & cv::Rect(cv::Point(0, 0), Picture);
    T.Across = (Picture.width + Width - 1) / Width;
    T.Down = (Picture.height + Height - 1) / Height;
    T.Made.assign(std::size_t(T.Across) * std::size_t(T.Down), 0);
}

} // namespace

bool TFrameOnDemand::Begin(const cv::Mat& Bgr, cv::Rect Taken, cv::Rect Around, const TLensMaps* Maps)
{
    const TStage<TWhiteBalance> Balanced = WhiteBalance(Bgr);
    if (!Balanced)
        return false;
    this->Bgr = &Bgr;
    Balance = *Balanced;
    this->Maps = Maps;
    Reset(FrameTiles, Frame, Bgr.size(), Taken, TileWidth, TileHeight);
    if (Maps)
        Reset(StraightTiles, Straight, Bgr.size(), Around, TileWidth, TileHeight);
    return true;
}

template <class F> void TFrameOnDemand::MakeTiles(TTiles& Tiles, cv::Mat3f& Buffer, cv::Rect Box, F&& Run)
{
    Box &= cv::Rect(0, 0, Buffer.cols, Buffer.rows);
    if (Box.empty())
        return;
    const int X0 = Box.x / TileWidth, X1 = (Box.br().x - 1) / TileWidth;
    const int Y0 = Box.y / TileHeight, Y1 = (Box.br().y - 1) / TileHeight;
    for (int Y = Y0; Y <= Y1; ++Y) {
        std::uint8_t* Made = Tiles.Made.data() + std::size_t(Y) * std::size_t(Tiles.Across);
        for (int X = X0; X <= X1;) {
            if (Made[X]) {
                ++X;
                continue;
            }
            const int From = X;
            while (X <= X1 && !Made[X])
                Made[X++] = 1;
            const cv::Rect Part = cv::Rect(From * TileWidth, Y * TileHeight, (X - From) * TileWidth, TileHeight) &
                                  cv::Rect(0, 0, Buffer.cols, Buffer.rows);
            const cv::Rect Inside = Part & Tiles.Within;
            if (Inside != Part)
                Buffer(Part).setTo(cv::Scalar::all(0));
            if (!Inside.empty())
                Run(Inside);
        }
    }
}

void TFrameOnDemand::Make(cv::Rect Box)
{
    auto MakeFrame = [&](cv::Rect Part) {
        MakeTiles(FrameTiles, Frame, Part, [&](cv::Rect Run) { ConvertPart(*Bgr, Balance, Frame, Run); });
    };
    if (!Maps) {
        MakeFrame(Box);
        return;
    }
    // Each part of the straightened picture is taken from the part of the frame that the lens put it at.
    MakeTiles(StraightTiles, Straight, Box, [&](cv::Rect Run) {
        MakeFrame(TakenFrom(*Maps, Run));
        cv::Mat3f Part = Straight(Run);
        cv::remap(Frame, Part, Maps->X(Run), Maps->Y(Run), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    });
}

} // namespace Reading
