#pragma once

// A video frame read on the geometry kept from the frame before: its checks and reading look at a few lines along
// the strips and gaps and at the line's course, a small part of the frame. The frame is turned into floats (and
// straightened, where the lens bends it) part by part, as the stages first look at each part, rather than whole.

#include "Lens.h"
#include "Picture.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace Reading {

class TFrameOnDemand final : public TMadeOnDemand {
public:
    // The next frame, at its own white balance (that of the whole frame, as NormalisedPicture gives it); false
    // where NormalisedPicture refuses it. Only the pixels in Taken of the frame, and in Around of the picture
    // straightened by Maps (where given), are ever made; the rest is black. Bgr must outlive the reading.
    bool Begin(const cv::Mat& Bgr, cv::Rect Taken, cv::Rect Around, const TLensMaps* Maps);
    // The picture that the stages read: the frame, or the frame straightened.
    const cv::Mat3f& Picture() const override { return Maps ? Straight : Frame; }
    void Make(cv::Rect Box) override;

private:
    // Which tiles of a picture are made: TileWidth by TileHeight pixels each, row by row.
    struct TTiles {
        std::vector<std::uint8_t> Made;
        int Across = 0, Down = 0;
        cv::Rect Within; // where pixels are made at all
    };
    static constexpr int TileWidth = 32, TileHeight = 4;
    // The tiles of Box not made yet, in runs along each row of tiles: Run(Part) makes each run's pixels within
    // the tiles' Within, and the rest of Buffer's run is made black.
    template <class F> static void MakeTiles(TTiles& Tiles, cv::Mat3f& Buffer, cv::Rect Box, F&& Run);

    const cv::Mat* Bgr = nullptr;
    TWhiteBalance Balance;
    const TLensMaps* Maps = nullptr;
    cv::Mat3f Frame, Straight;
    TTiles FrameTiles, StraightTiles;
};

} // namespace Reading
