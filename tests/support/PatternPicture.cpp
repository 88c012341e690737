#include "PatternPicture.h"

#include "Anchors.h"
#include "Ellipse.h"
#include "Strips.h"
#include "Sweep.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

enum class TShows { Line, ThinLine, Flash };

// The strips' rows as the test window has them at Size: it is made at the design size, given the screen's width
// and then its height, and then Size; until it is first shown its anchors follow every change of height, each
// strip's height set to a sixth of the client height after each (Unit2's FormResize).
int StripTop(int DesignTop, QSize Screen, QSize Size)
{
    constexpr int DesignHeight = 36, DesignClientHeight = 205;
    TVerticalCentreAnchor Anchor;
    Anchor.Retake(DesignTop, DesignHeight, DesignClientHeight);
    int Top = DesignTop;
    int Height = DesignHeight;
    int ClientHeight = DesignClientHeight;
    for (const int NewHeight : {DesignClientHeight, Screen.height(), Size.height()}) {
        if (NewHeight != ClientHeight)
            Top = Anchor.TopFor(NewHeight, Top, Height);
        ClientHeight = NewHeight;
        Height = ClientHeight / 6;
        Anchor.Retake(Top, Height, ClientHeight);
    }
    return Top;
}

cv::Mat Picture(QSize Size, const TTestParameters& P, int Elapsed, TShows Shows)
{
    const int W = Size.width(), H = Size.height();
    TBitmap32 Window;
    Window.SetSize(W, H);
    Window.Clear(clBlack32);
    if (Shows == TShows::Flash) {
        // The same rows of the disc as the flash is drawn from on every display path.
        std::vector<TEllipseRow> Rows;
        EllipseRows({0, 0, W, H}, Rows);
        for (const TEllipseRow& R : Rows)
            Window.FillRect(R.FillLeft, R.Y, R.FillRight, R.Y + 1, clWhite32);
    } else if (Elapsed >= 0 && P.TotalTime != 0) {
        const int X = SweepPosition(Elapsed, P.TotalTime, W);
        Window.VertLine(X, 0, H, clWhite32);
        if (Shows == TShows::Line)
            Window.VertLine(X + 1, 0, H, clWhite32);
    }
    // The three strips stand in front; without a total time they show nothing but the black window.
    TBitmap32 Strip;
    if (DrawStrip(Strip, W, H / 6, P, StripTickColors(), 1)) {
        const QSize Screen = QGuiApplication::primaryScreen()->size();
        for (const int DesignTop : {24, 84, 144}) {
            const int Top = StripTop(DesignTop, Screen, Size);
            for (int Y = std::max(Top, 0); Y < std::min(Top + Strip.Height(), H); ++Y)
                std::copy_n(Strip.ScanLine(Y - Top), W, Window.Bits() + std::size_t(Y) * std::size_t(W));
        }
    }
    // TColor32 is 0xAARRGGBB: blue, green, red and alpha in memory.
    const cv::Mat Bgra(H, W, CV_8UC4, Window.Bits());
    cv::Mat Bgr;
    cv::cvtColor(Bgra, Bgr, cv::COLOR_BGRA2BGR);
    return Bgr;
}

} // namespace

cv::Mat WindowPicture(QSize Size, const TTestParameters& P, int Elapsed, bool Thin)
{
    return Picture(Size, P, Elapsed, Thin ? TShows::ThinLine : TShows::Line);
}

cv::Mat FlashPicture(QSize Size, const TTestParameters& P)
{
    return Picture(Size, P, -1, TShows::Flash);
}

TCamera AtAnAngle(double Tilt, double Axis, double Scale, double Blur)
{
    TCamera C;
    C.TiltDegrees = Tilt;
    C.AxisDegrees = Axis;
    C.Scale = Scale;
    C.Blur = Blur;
    return C;
}

TCamera RandomCamera(std::uint64_t Seed, double MaxTilt, double MinScale, double MaxScale)
{
    std::mt19937_64 R(Seed);
    auto U = [&](double A, double B) { return std::uniform_real_distribution<double>(A, B)(R); };
    TCamera C;
    C.TiltDegrees = U(0, MaxTilt);
    C.AxisDegrees = U(0, 360);
    C.RollDegrees = U(-5, 5);
    C.Scale = U(MinScale, MaxScale);
    C.Blur = U(0, 2);
    C.Noise = U(0, 6);
    for (double& G : C.Gain)
        G = U(0.7, 1.1);
    C.Offset = U(0, 20);
    C.JpegQuality = 60;
    C.Surround = std::uint8_t(U(10, 70));
    C.Seed = Seed;
    return C;
}

cv::Mat Photograph(const cv::Mat& Window, const TCamera& Camera)
{
    // The screen's corners turned in space and seen by a camera as far away as the screen is wide and a half.
    const double W = Window.cols, H = Window.rows;
    const double Distance = 1.5 * std::max(W, H);
    const double Tilt = Camera.TiltDegrees * CV_PI / 180, Axis = Camera.AxisDegrees * CV_PI / 180;
    // A turn by Tilt about the unit axis K in the screen's plane (Rodrigues' formula).
    const double KX = std::cos(Axis), KY = std::sin(Axis), C = std::cos(Tilt), S = std::sin(Tilt);
    const cv::Matx33d Rotation(C + KX * KX * (1 - C), KX * KY * (1 - C), KY * S,
                               KX * KY * (1 - C), C + KY * KY * (1 - C), -KX * S,
                               -KY * S, KX * S, C);
    const double Roll = Camera.RollDegrees * CV_PI / 180;
    std::vector<cv::Point2f> From, To;
    for (const cv::Point2d Corner : {cv::Point2d(0, 0), cv::Point2d(W, 0), cv::Point2d(W, H), cv::Point2d(0, H)}) {
        const cv::Vec3d Q = Rotation * cv::Vec3d(Corner.x - W / 2, Corner.y - H / 2, 0);
        const double X = Q[0], Y = Q[1], Z = Q[2];
        const double PX = Distance * X / (Z + Distance), PY = Distance * Y / (Z + Distance);
        const double RX = std::cos(Roll) * PX - std::sin(Roll) * PY, RY = std::sin(Roll) * PX + std::cos(Roll) * PY;
        From.emplace_back(float(Corner.x), float(Corner.y));
        To.emplace_back(float(RX * Camera.Scale), float(RY * Camera.Scale));
    }
    const cv::Rect2f Box = cv::boundingRect(To);
    const float Margin = float(0.05 * std::max(Box.width, Box.height)) + 4;
    for (cv::Point2f& P : To)
        P += cv::Point2f(Margin - Box.x, Margin - Box.y);
    const cv::Size Out(int(std::ceil(Box.width + 2 * Margin)), int(std::ceil(Box.height + 2 * Margin)));
    // A camera's pixel takes in all the light that falls on it: the warp is made at a multiple of the photo's
    // size, no smaller than the window, and then averaged down.
    const int K = int(std::ceil(1 / std::max(Camera.Scale, 0.05))) + 1;
    std::vector<cv::Point2f> Fine = To;
    for (cv::Point2f& P : Fine)
        P = P * float(K) + cv::Point2f(float(K - 1) / 2, float(K - 1) / 2);
    cv::Mat Large, Photo;
    cv::warpPerspective(Window, Large, cv::getPerspectiveTransform(From, Fine), Out * K, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar::all(Camera.Surround));
    cv::resize(Large, Photo, Out, 0, 0, cv::INTER_AREA);
    cv::Mat F;
    Photo.convertTo(F, CV_32FC3);
    if (Camera.Blur > 0.05)
        cv::GaussianBlur(F, F, cv::Size(0, 0), Camera.Blur);
    std::vector<cv::Mat> Channels;
    cv::split(F, Channels);
    for (int C = 0; C < 3; ++C)
        Channels[std::size_t(C)] = Channels[std::size_t(C)] * Camera.Gain[C] + Camera.Offset;
    cv::merge(Channels, F);
    if (Camera.Noise > 0) {
        cv::Mat Noise(F.size(), F.type());
        cv::RNG Rng(Camera.Seed);
        Rng.fill(Noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(Camera.Noise));
        F += Noise;
    }
    F.convertTo(Photo, CV_8UC3);
    if (Camera.JpegQuality > 0) {
        std::vector<std::uint8_t> Jpeg;
        cv::imencode(".jpg", Photo, Jpeg, {cv::IMWRITE_JPEG_QUALITY, Camera.JpegQuality});
        Photo = cv::imdecode(Jpeg, cv::IMREAD_COLOR);
    }
    return Photo;
}
