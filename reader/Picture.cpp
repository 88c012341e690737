#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace Reading {

namespace {

// The picture in floats of 0 to 1, each channel stretched so that its brightest thousandth reaches 1: a white
// balance that makes the white ticks white again.
cv::Mat3f Normalised(const cv::Mat& Bgr, double& Brightest)
{
    int Histogram[3][256] = {};
    for (int Y = 0; Y < Bgr.rows; ++Y) {
        const std::uint8_t* Row = Bgr.ptr<std::uint8_t>(Y);
        for (int X = 0; X < Bgr.cols * 3; X += 3) {
            ++Histogram[0][Row[X]];
            ++Histogram[1][Row[X + 1]];
            ++Histogram[2][Row[X + 2]];
        }
    }
    const double Total = double(Bgr.total());
    Brightest = 0;
    cv::Scalar Gain;
    for (int C = 0; C < 3; ++C) {
        double Above = 0;
        int Level = 255;
        for (; Level > 0; --Level) {
            Above += Histogram[C][Level];
            if (Above >= Total * 0.001)
                break;
        }
        Brightest = std::max(Brightest, double(Level));
        Gain[C] = 1.0 / std::max(Level, 24);
    }
    cv::Mat3f Out;
    Bgr.convertTo(Out, CV_32FC3);
    cv::multiply(Out, Gain, Out);
    cv::min(Out, 1.5, Out);
    return Out;
}

} // namespace

TStage<cv::Mat3f> NormalisedPicture(const cv::Mat& Bgr)
{
    if (Bgr.empty() || Bgr.type() != CV_8UC3 || Bgr.cols < 32 || Bgr.rows < 32)
        return TRefusal{TSeen::None, "the picture is empty or too small"};
    double Brightest = 0;
    cv::Mat3f Picture = Normalised(Bgr, Brightest);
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
