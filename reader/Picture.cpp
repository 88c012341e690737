#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace Reading {

namespace {

// The picture in floats of 0 to 1, each channel stretched so that its brightest thousandth reaches 1: a white
// balance that makes the white ticks white again. Written into Out, whose buffer is reused where it has the
// picture's size already (a video's frames, one after another).
void Normalised(const cv::Mat& Bgr, cv::Mat3f& Out, double& Brightest)
{
    // Two histograms for alternate pixels: a run of pixels of one value (a black window) then counts into two
    // places by turns rather than waiting on one.
    int Histogram[2][3][256] = {};
    for (int Y = 0; Y < Bgr.rows; ++Y) {
        const std::uint8_t* Row = Bgr.ptr<std::uint8_t>(Y);
        const int End = Bgr.cols * 3;
        int X = 0;
        for (; X + 6 <= End; X += 6) {
            ++Histogram[0][0][Row[X]];
            ++Histogram[0][1][Row[X + 1]];
            ++Histogram[0][2][Row[X + 2]];
            ++Histogram[1][0][Row[X + 3]];
            ++Histogram[1][1][Row[X + 4]];
            ++Histogram[1][2][Row[X + 5]];
        }
        for (; X < End; X += 3) {
            ++Histogram[0][0][Row[X]];
            ++Histogram[0][1][Row[X + 1]];
            ++Histogram[0][2][Row[X + 2]];
        }
    }
    const double Total = double(Bgr.total());
    Brightest = 0;
    // Each channel's levels in floats at its gain, clipped at 1.5: one look-up a sample.
    float Level[3][256];
    for (int C = 0; C < 3; ++C) {
        double Above = 0;
        int Top = 255;
        for (; Top > 0; --Top) {
            Above += Histogram[0][C][Top] + Histogram[1][C][Top];
            if (Above >= Total * 0.001)
                break;
        }
        Brightest = std::max(Brightest, double(Top));
        const float Gain = float(1.0 / std::max(Top, 24));
        for (int V = 0; V < 256; ++V)
            Level[C][V] = std::min(float(V) * Gain, 1.5f);
    }
    Out.create(Bgr.rows, Bgr.cols);
    for (int Y = 0; Y < Bgr.rows; ++Y) {
        const std::uint8_t* Row = Bgr.ptr<std::uint8_t>(Y);
        float* To = Out.ptr<float>(Y);
        for (int X = 0; X < Bgr.cols * 3; X += 3) {
            To[X] = Level[0][Row[X]];
            To[X + 1] = Level[1][Row[X + 1]];
            To[X + 2] = Level[2][Row[X + 2]];
        }
    }
}

} // namespace

TStage<cv::Mat3f> NormalisedPicture(const cv::Mat& Bgr, cv::Mat3f Into)
{
    if (Bgr.empty() || Bgr.type() != CV_8UC3 || Bgr.cols < 32 || Bgr.rows < 32)
        return TRefusal{TSeen::None, "the picture is empty or too small"};
    double Brightest = 0;
    cv::Mat3f Picture = Into;
    Normalised(Bgr, Picture, Brightest);
    if (Brightest < 24)
        return TRefusal{TSeen::None, "the picture is dark all over"};
    return Picture;
}

// Samples the picture along the segment A-B, Steps samples.
std::vector<cv::Vec3f> Sample(const cv::Mat3f& Picture, Point2d A, Point2d B, int Steps)
{
    std::vector<cv::Vec3f> Out(std::size_t(std::max(Steps, 0)), cv::Vec3f(0, 0, 0));
    if (Steps <= 0)
        return Out;
    cv::Mat MapX(1, Steps, CV_32F), MapY(1, Steps, CV_32F);
    const Point2d D = (B - A) * (1.0 / std::max(Steps - 1, 1));
    for (int I = 0; I < Steps; ++I) {
        const Point2d Q = A + D * I;
        MapX.at<float>(0, I) = float(Q.x);
        MapY.at<float>(0, I) = float(Q.y);
    }
    cv::Mat Samples;
    cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    for (int I = 0; I < Steps; ++I)
        Out[std::size_t(I)] = Samples.at<cv::Vec3f>(0, I);
    return Out;
}

} // namespace Reading
