#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace Reading {

namespace {

// Which pixels of row Y the white balance counts: every Stride-th, from an offset that changes from row to row
// by a hash, so that no thin line, at any angle, falls between the pixels counted.
constexpr int Stride = 4;
int FirstCounted(int Y) { return int((std::uint32_t(Y) * 2654435761u) >> 30); }

// The picture in floats of 0 to 1, each channel stretched so that its brightest thousandth reaches 1: a white
// balance that makes the white ticks white again. Written into Out, whose buffer is reused where it has the
// picture's size already (a video's frames, one after another).
void Normalised(const cv::Mat& Bgr, cv::Mat3f& Out, cv::Rect Region, double& Brightest)
{
    // The brightest thousandth, from a quarter of the pixels: two histograms for alternate ones, so that a run of
    // pixels of one value (a black window) counts into two places by turns rather than waiting on one.
    int Histogram[2][3][256] = {};
    double Total = 0;
    for (int Y = 0; Y < Bgr.rows; ++Y) {
        const std::uint8_t* Row = Bgr.ptr<std::uint8_t>(Y);
        const int End = Bgr.cols * 3;
        int X = 3 * FirstCounted(Y);
        const int First = X;
        for (; X + 3 * Stride + 3 <= End; X += 6 * Stride) {
            ++Histogram[0][0][Row[X]];
            ++Histogram[0][1][Row[X + 1]];
            ++Histogram[0][2][Row[X + 2]];
            ++Histogram[1][0][Row[X + 3 * Stride]];
            ++Histogram[1][1][Row[X + 3 * Stride + 1]];
            ++Histogram[1][2][Row[X + 3 * Stride + 2]];
        }
        for (; X < End; X += 3 * Stride) {
            ++Histogram[0][0][Row[X]];
            ++Histogram[0][1][Row[X + 1]];
            ++Histogram[0][2][Row[X + 2]];
        }
        Total += First < End ? (End - First - 1) / (3 * Stride) + 1 : 0;
    }
    Brightest = 0;
    // Each channel's levels at its gain, clipped at 1.5; the gains laid out as a row's samples are, so that a row
    // is converted by one multiplication a sample, many at a time.
    float Gain[3];
    for (int C = 0; C < 3; ++C) {
        double Above = 0;
        int Top = 255;
        for (; Top > 0; --Top) {
            Above += Histogram[0][C][Top] + Histogram[1][C][Top];
            if (Above >= Total * 0.001)
                break;
        }
        Brightest = std::max(Brightest, double(Top));
        Gain[C] = float(1.0 / std::max(Top, 24));
    }
    Out.create(Bgr.rows, Bgr.cols);
    Region = Region.empty() ? cv::Rect(0, 0, Bgr.cols, Bgr.rows) : Region & cv::Rect(0, 0, Bgr.cols, Bgr.rows);
    constexpr int Chunk = 3 * 64; // samples a row is converted by at a time
    float G[Chunk];
    for (int K = 0; K < Chunk; ++K)
        G[K] = Gain[K % 3];
    const int Samples = 3 * Region.width;
    for (int Y = Region.y; Y < Region.br().y; ++Y) {
        const std::uint8_t* Row = Bgr.ptr<std::uint8_t>(Y) + 3 * Region.x;
        float* To = Out.ptr<float>(Y) + 3 * Region.x;
        int X = 0;
        for (; X + Chunk <= Samples; X += Chunk)
            for (int K = 0; K < Chunk; ++K)
                To[X + K] = std::min(float(Row[X + K]) * G[K], 1.5f);
        for (int K = 0; X + K < Samples; ++K)
            To[X + K] = std::min(float(Row[X + K]) * G[K], 1.5f);
    }
}

} // namespace

TStage<cv::Mat3f> NormalisedPicture(const cv::Mat& Bgr, cv::Mat3f Into, cv::Rect Region)
{
    if (Bgr.empty() || Bgr.type() != CV_8UC3 || Bgr.cols < 32 || Bgr.rows < 32)
        return TRefusal{TSeen::None, "the picture is empty or too small"};
    double Brightest = 0;
    cv::Mat3f Picture = Into;
    Normalised(Bgr, Picture, Region, Brightest);
    if (Brightest < 24)
        return TRefusal{TSeen::None, "the picture is dark all over"};
    return Picture;
}

// Samples the picture along the segment A-B, Steps samples.
std::vector<cv::Vec3f> Sample(const cv::Mat3f& Picture, Point2d A, Point2d B, int Steps)
{
    TSampleBuffers Buffers;
    std::vector<cv::Vec3f> Out;
    Sample(Picture, A, B, Steps, Buffers, Out);
    return Out;
}

void Sample(const cv::Mat3f& Picture, Point2d A, Point2d B, int Steps, TSampleBuffers& Buffers,
            std::vector<cv::Vec3f>& Out)
{
    Out.assign(std::size_t(std::max(Steps, 0)), cv::Vec3f(0, 0, 0));
    if (Steps <= 0)
        return;
    Buffers.MapX.create(1, Steps, CV_32F);
    Buffers.MapY.create(1, Steps, CV_32F);
    const Point2d D = (B - A) * (1.0 / std::max(Steps - 1, 1));
    for (int I = 0; I < Steps; ++I) {
        const Point2d Q = A + D * I;
        Buffers.MapX.at<float>(0, I) = float(Q.x);
        Buffers.MapY.at<float>(0, I) = float(Q.y);
    }
    cv::remap(Picture, Buffers.Samples, Buffers.MapX, Buffers.MapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar(0, 0, 0));
    for (int I = 0; I < Steps; ++I)
        Out[std::size_t(I)] = Buffers.Samples.at<cv::Vec3f>(0, I);
}

} // namespace Reading
