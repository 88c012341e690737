#pragma once

// The picture as the reader's stages see it: floats of 0 to 1 a channel, white-balanced on its brightest, and
// sampled along segments.

#include "Geometry.h"
#include "Stage.h"

#include <opencv2/core.hpp>

#include <vector>

namespace Reading {

// Each channel's gain, that takes its brightest thousandth to 1 (a white balance that makes the white ticks white
// again); refused where the picture is too small or dark all over.
struct TWhiteBalance {
    float Gain[3] = {1, 1, 1};
    double Brightest = 0; // the brightest channel's brightest thousandth, 0 to 255
};
TStage<TWhiteBalance> WhiteBalance(const cv::Mat& Bgr);

// Part of the picture in floats at Balance's gains, written into Out (of the picture's size), on this thread.
void ConvertPart(const cv::Mat& Bgr, const TWhiteBalance& Balance, cv::Mat3f& Out, cv::Rect Part);

// The picture in floats of 0 to 1, each channel stretched so that its brightest thousandth reaches 1 (a white
// balance that makes the white ticks white again); refused where it is too small or dark all over. Into's buffer
// is written where it has the picture's size (one buffer for a video's frames), else a new one. Where Region is
// given, only its pixels are written (the white balance is still the whole picture's), the rest as Into held it.
TStage<cv::Mat3f> NormalisedPicture(const cv::Mat& Bgr, cv::Mat3f Into = {}, cv::Rect Region = {});

// A picture whose pixels are made when a stage first looks at them: a video's frame read on the geometry kept
// from the frame before, whose stages look at a small part of it. While a TLookingAt holds one on a thread, the
// stages on that thread call Looking before they read part of a picture, and where the picture is its, that
// part is made then. Sample does, and so does each stage that reads a followed frame's pixels itself (on the
// thread in the scope: a thread of a parallel loop has none). The search's own stages (the strips, the ticks'
// tints, the labels) read pixels without it: they only ever read a picture made whole.
class TMadeOnDemand {
public:
    virtual ~TMadeOnDemand() = default;
    virtual const cv::Mat3f& Picture() const = 0;
    virtual void Make(cv::Rect Box) = 0; // the pixels in Box, where they are not made yet
};
class TLookingAt {
public:
    explicit TLookingAt(TMadeOnDemand& Made);
    ~TLookingAt();
    TLookingAt(const TLookingAt&) = delete;
    TLookingAt& operator=(const TLookingAt&) = delete;

private:
    TMadeOnDemand* Before;
};
// Before Box of Picture is read; before Picture is sampled along A-B, at points between two pixels; and before it
// is sampled at the points of MapX and MapY (CV_32F, as cv::remap takes them).
void Looking(const cv::Mat3f& Picture, cv::Rect Box);
void Looking(const cv::Mat3f& Picture, Point2d A, Point2d B);
void Looking(const cv::Mat3f& Picture, const cv::Mat& MapX, const cv::Mat& MapY);

// Samples the picture along the segment A-B, Steps samples.
std::vector<cv::Vec3f> Sample(const cv::Mat3f& Picture, Point2d A, Point2d B, int Steps);

// The same into Out, with the maps kept in Buffers from call to call: a loop that samples step by step allocates
// nothing once its buffers have their size.
struct TSampleBuffers {
    cv::Mat MapX, MapY, Samples;
};
void Sample(const cv::Mat3f& Picture, Point2d A, Point2d B, int Steps, TSampleBuffers& Buffers,
            std::vector<cv::Vec3f>& Out);

inline double MaxOf(const cv::Vec3f& C) { return std::max({C[0], C[1], C[2]}); }
inline double MinOf(const cv::Vec3f& C) { return std::min({C[0], C[1], C[2]}); }
// The brightness that a JPEG keeps at full resolution (its colour it keeps at half).
inline double Luma(const cv::Vec3f& C) { return 0.114 * C[0] + 0.587 * C[1] + 0.299 * C[2]; }

} // namespace Reading
