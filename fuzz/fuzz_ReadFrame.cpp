// Feeds the photo reader small pictures made from the input: sizes, colours, noise, and parts of the test
// window's pattern (yellow centre lines, ticks white and coloured, a line in the gaps, label boxes), drawn at
// sizes and angles the input chooses. Whatever the picture, the reader must return, and a reading it gives must be
// a finite number with a finite, non-negative uncertainty, whether it searched the picture whole or read it on the
// geometry kept from the frame before.

#include "Reader.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The input, read a byte at a time; 0 once it is used up.
class TBytes {
public:
    TBytes(const std::uint8_t* Data, std::size_t Size) : Data(Data), Size(Size) {}
    int Next() { return At < Size ? Data[At++] : 0; }
    bool Left() const { return At < Size; }

private:
    const std::uint8_t* Data;
    std::size_t Size, At = 0;
};

// Digits of three by five cells, so that the labels' reading runs too.
const TDigitGlyphs& Glyphs()
{
    static const TDigitGlyphs G = [] {
        static const char* Shapes[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                         "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                         "111101111101111", "111101111001111"};
        TDigitGlyphs D;
        D.Advance = 4;
        D.Height = 7;
        for (int N = 0; N < 10; ++N) {
            D.Digit[N] = cv::Mat1f::zeros(D.Height, D.Advance);
            for (int K = 0; K < 15; ++K)
                D.Digit[N](1 + K / 3, K % 3) = Shapes[N][K] == '1' ? 1.0f : 0.0f;
        }
        return D;
    }();
    return G;
}

// A crude test window: three yellow lines with ticks every Spacing pixels (white every fifth, coloured between),
// label boxes over the white ones, and the line at LineX, the whole turned by Angle about the middle.
void DrawPattern(cv::Mat& Picture, TBytes& In)
{
    const int W = Picture.cols, H = Picture.rows;
    const int Spacing = 3 + In.Next() % 20, LineX = In.Next() * W / 256;
    const double Angle = (In.Next() - 128) / 256.0;
    const cv::Scalar Colours[4] = {{200, 220, 0}, {0, 255, 160}, {0, 140, 255}, {0, 0, 255}};
    cv::Mat Layer(Picture.size(), CV_8UC3, cv::Scalar::all(0));
    for (int S = 0; S < 3; ++S) {
        const int Y = H * (2 * S + 1) / 6, Half = std::max(2, H / 12);
        cv::line(Layer, {0, Y}, {W - 1, Y}, {0, 255, 255}, 1 + In.Next() % 3);
        for (int X = 0, K = 0; X < W; X += Spacing, ++K) {
            const bool White = K % 5 == 0;
            cv::line(Layer, {X, Y - Half}, {X, Y + Half}, White ? cv::Scalar::all(255) : Colours[K % 5 - 1], 1);
            if (White && In.Next() % 2)
                cv::rectangle(Layer, cv::Rect(X - 6, Y - 3, 12, 7), cv::Scalar::all(0), cv::FILLED);
        }
    }
    cv::line(Layer, {LineX, 0}, {LineX, H - 1}, cv::Scalar::all(255), 1 + In.Next() % 3);
    const cv::Mat Turn = cv::getRotationMatrix2D(cv::Point2f(W / 2.0f, H / 2.0f), Angle * 57.3, 1.0);
    cv::warpAffine(Layer, Layer, Turn, Layer.size());
    cv::max(Picture, Layer, Picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TBytes In(Data, Size);
    const int W = 32 + In.Next() + (In.Next() & 31), H = 32 + In.Next() + (In.Next() & 31);
    cv::Mat Picture(H, W, CV_8UC3, cv::Scalar(In.Next(), In.Next(), In.Next()));
    TReadOptions Options(In.Next() % 4 ? 0 : 100 * (In.Next() + 1), In.Next() % 3 ? In.Next() % 50 : 0);
    if (In.Next() % 2)
        Options.Digits = &Glyphs();
    while (In.Left()) {
        switch (In.Next() % 6) {
        case 0:
            DrawPattern(Picture, In);
            break;
        case 1: { // a line of any colour and thickness
            const cv::Point A(In.Next() * W / 256, In.Next() * H / 256), B(In.Next() * W / 256, In.Next() * H / 256);
            cv::line(Picture, A, B, cv::Scalar(In.Next(), In.Next(), In.Next()), 1 + In.Next() % 4);
            break;
        }
        case 2: { // a filled rectangle
            const cv::Rect R(In.Next() * W / 256, In.Next() * H / 256, In.Next() * W / 256 + 1, In.Next() * H / 256 + 1);
            cv::rectangle(Picture, R, cv::Scalar(In.Next(), In.Next(), In.Next()), cv::FILLED);
            break;
        }
        case 3: { // noise
            cv::Mat Noise(Picture.size(), CV_8UC3);
            cv::setRNGSeed(In.Next());
            cv::randu(Noise, cv::Scalar::all(0), cv::Scalar::all(In.Next() + 1));
            cv::add(Picture, Noise, Picture);
            break;
        }
        case 4: { // blur
            const int K = 1 + 2 * (In.Next() % 4);
            cv::GaussianBlur(Picture, Picture, cv::Size(K, K), 0);
            break;
        }
        default: { // a perspective
            const cv::Point2f From[4] = {{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}};
            cv::Point2f To[4];
            for (int K = 0; K < 4; ++K)
                To[K] = From[K] + cv::Point2f(float(In.Next() - 128) * W / 1024, float(In.Next() - 128) * H / 1024);
            cv::warpPerspective(Picture, Picture, cv::getPerspectiveTransform(From, To), Picture.size());
            break;
        }
        }
    }
    auto Check = [](const TFrameReading& R) {
        for (const TLineReading& L : R.Lines)
            if (!std::isfinite(L.Ms) || !std::isfinite(L.Uncertainty) || L.Uncertainty < 0)
                std::abort();
        if (R.Seen != TSeen::Sweep && !R.Lines.empty())
            std::abort();
    };
    // As a video's frames are: the picture searched whole (as ReadFrame reads it), then read again on the geometry
    // the search kept, turned into floats only where that reading looks.
    TFollower Follower(Options);
    Check(Follower.Read(Picture));
    Check(Follower.Read(Picture));
    return 0;
}
