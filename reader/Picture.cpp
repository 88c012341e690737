#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Reading {

namespace {

// Which pixels of row Y the white balance counts: every Stride-th, from an offset that changes from row to row
// by a hash, so that no thin line, at any angle, falls between the pixels counted.
constexpr int Stride = 4;
int FirstCounted(int Y) { return int((std::uint32_t(Y) * 2654435761u) >> 30); }

// Samples (a row's bytes, three a pixel) in floats at each channel's gain, clipped at 1.5. The same arithmetic
// whichever way: one multiplication a sample, eight or four at a time where the processor has them; with Stream,
// written past the caches.
float Converted(std::uint8_t Level, float Gain) { return std::min(float(Level) * Gain, 1.5f); }

#if !defined(__SSE2__)
void ConvertRowPlain(const std::uint8_t* Row, float* To, int Samples, const float* Gain)
{
    for (int X = 0; X < Samples; ++X)
        To[X] = Converted(Row[X], Gain[X % 3]);
}
#else
// The gains laid out as the samples from X on are: 24 of them, eight pixels.
void GainsFrom(int X, const float* Gain, float (&Laid)[24])
{
    for (int K = 0; K < 24; ++K)
        Laid[K] = Gain[(X + K) % 3];
}

// Up to where To is aligned to Bytes, sample by sample.
int UntilAligned(const std::uint8_t* Row, float* To, int Samples, const float* Gain, std::uintptr_t Bytes)
{
    int X = 0;
    for (; X < Samples && reinterpret_cast<std::uintptr_t>(To + X) % Bytes != 0; ++X)
        To[X] = Converted(Row[X], Gain[X % 3]);
    return X;
}

__attribute__((target("avx2"))) void ConvertRowAvx2(const std::uint8_t* Row, float* To, int Samples,
                                                    const float* Gain, bool Stream)
{
    int X = Stream ? UntilAligned(Row, To, Samples, Gain, 32) : 0;
    alignas(32) float Laid[24];
    GainsFrom(X, Gain, Laid);
    const __m256 G[3] = {_mm256_load_ps(Laid), _mm256_load_ps(Laid + 8), _mm256_load_ps(Laid + 16)};
    const __m256 Top = _mm256_set1_ps(1.5f);
    for (; X + 24 <= Samples; X += 24)
        for (int B = 0; B < 3; ++B) {
            const __m128i Bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Row + X + 8 * B));
            const __m256 V = _mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(Bytes)), G[B]), Top);
            if (Stream)
                _mm256_stream_ps(To + X + 8 * B, V);
            else
                _mm256_storeu_ps(To + X + 8 * B, V);
        }
    for (; X < Samples; ++X)
        To[X] = Converted(Row[X], Gain[X % 3]);
}

void ConvertRowSse2(const std::uint8_t* Row, float* To, int Samples, const float* Gain, bool Stream)
{
    int X = Stream ? UntilAligned(Row, To, Samples, Gain, 16) : 0;
    alignas(16) float Laid[24];
    GainsFrom(X, Gain, Laid);
    __m128 G[6];
    for (int K = 0; K < 6; ++K)
        G[K] = _mm_load_ps(Laid + 4 * K);
    const __m128 Top = _mm_set1_ps(1.5f);
    const __m128i Zero = _mm_setzero_si128();
    for (; X + 24 <= Samples; X += 24)
        for (int B = 0; B < 3; ++B) {
            const __m128i Bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Row + X + 8 * B));
            const __m128i Words = _mm_unpacklo_epi8(Bytes, Zero);
            const __m128 Low = _mm_cvtepi32_ps(_mm_unpacklo_epi16(Words, Zero));
            const __m128 High = _mm_cvtepi32_ps(_mm_unpackhi_epi16(Words, Zero));
            const __m128 V0 = _mm_min_ps(_mm_mul_ps(Low, G[2 * B]), Top);
            const __m128 V1 = _mm_min_ps(_mm_mul_ps(High, G[2 * B + 1]), Top);
            if (Stream) {
                _mm_stream_ps(To + X + 8 * B, V0);
                _mm_stream_ps(To + X + 8 * B + 4, V1);
            } else {
                _mm_storeu_ps(To + X + 8 * B, V0);
                _mm_storeu_ps(To + X + 8 * B + 4, V1);
            }
        }
    for (; X < Samples; ++X)
        To[X] = Converted(Row[X], Gain[X % 3]);
}
#endif

void ConvertRow(const std::uint8_t* Row, float* To, int Samples, const float* Gain, bool Stream)
{
#if defined(__SSE2__)
    static const bool Avx2 = __builtin_cpu_supports("avx2");
    if (Avx2)
        ConvertRowAvx2(Row, To, Samples, Gain, Stream);
    else
        ConvertRowSse2(Row, To, Samples, Gain, Stream);
#else
    (void)Stream;
    ConvertRowPlain(Row, To, Samples, Gain);
#endif
}

// The brightest thousandth, from a quarter of the pixels: two histograms for alternate ones, so that a run of
// pixels of one value (a black window) counts into two places by turns rather than waiting on one. The rows are
// counted in bands, on the machine's cores, each band into histograms of its own, added up after.
TWhiteBalance Balanced(const cv::Mat& Bgr)
{
    struct TCount {
        int Histogram[2][3][256] = {};
        double Total = 0;
    };
    constexpr int Bands = 8;
    std::vector<TCount> Counts(Bands);
    cv::parallel_for_(cv::Range(0, Bands), [&](const cv::Range& Range) {
        for (int B = Range.start; B < Range.end; ++B) {
            TCount& Count = Counts[std::size_t(B)];
            auto& Histogram = Count.Histogram;
            for (int Y = Bgr.rows * B / Bands; Y < Bgr.rows * (B + 1) / Bands; ++Y) {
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
                Count.Total += First < End ? (End - First - 1) / (3 * Stride) + 1 : 0;
            }
        }
    });
    TCount All;
    for (const TCount& Count : Counts) {
        All.Total += Count.Total;
        for (int H = 0; H < 2; ++H)
            for (int C = 0; C < 3; ++C)
                for (int L = 0; L < 256; ++L)
                    All.Histogram[H][C][L] += Count.Histogram[H][C][L];
    }
    const auto& Histogram = All.Histogram;
    const double Total = All.Total;
    TWhiteBalance Balance;
    // Each channel's levels at its gain, clipped at 1.5.
    for (int C = 0; C < 3; ++C) {
        double Above = 0;
        int Top = 255;
        for (; Top > 0; --Top) {
            Above += Histogram[0][C][Top] + Histogram[1][C][Top];
            if (Above >= Total * 0.001)
                break;
        }
        Balance.Brightest = std::max(Balance.Brightest, double(Top));
        Balance.Gain[C] = float(1.0 / std::max(Top, 24));
    }
    return Balance;
}

// The picture in floats at the gains of Balance, written into Out, whose buffer is reused where it has the
// picture's size already (a video's frames, one after another).
void Normalised(const cv::Mat& Bgr, const TWhiteBalance& Balance, cv::Mat3f& Out, cv::Rect Region)
{
    Out.create(Bgr.rows, Bgr.cols);
    Region = Region.empty() ? cv::Rect(0, 0, Bgr.cols, Bgr.rows) : Region & cv::Rect(0, 0, Bgr.cols, Bgr.rows);
    // A region larger than the caches is written past them: read back into them first, each line of the buffer
    // would cost as much again.
    constexpr double CachedBytes = 4 << 20;
    const bool Stream = 12.0 * Region.area() > CachedBytes;
    // (In bands of rows on the machine's cores; each band's stores past the caches are fenced before it ends, so
    // that the thread that reads them next sees them.)
    constexpr int Bands = 8;
    cv::parallel_for_(cv::Range(Region.y, Region.br().y), [&](const cv::Range& Rows) {
        for (int Y = Rows.start; Y < Rows.end; ++Y)
            ConvertRow(Bgr.ptr<std::uint8_t>(Y) + 3 * Region.x, Out.ptr<float>(Y) + 3 * Region.x, 3 * Region.width,
                       Balance.Gain, Stream);
#if defined(__SSE2__)
        if (Stream)
            _mm_sfence();
#endif
    }, Bands);
}

// The picture made on demand that the stages on this thread read, where there is one.
thread_local TMadeOnDemand* OnDemand = nullptr;

} // namespace

TStage<TWhiteBalance> WhiteBalance(const cv::Mat& Bgr)
{
    if (Bgr.empty() || Bgr.type() != CV_8UC3 || Bgr.cols < 32 || Bgr.rows < 32)
        return TRefusal{TSeen::None, "the picture is empty or too small"};
    const TWhiteBalance Balance = Balanced(Bgr);
    if (Balance.Brightest < 24)
        return TRefusal{TSeen::None, "the picture is dark all over"};
    return Balance;
}

TStage<cv::Mat3f> NormalisedPicture(const cv::Mat& Bgr, cv::Mat3f Into, cv::Rect Region)
{
    const TStage<TWhiteBalance> Balance = WhiteBalance(Bgr);
    if (!Balance)
        return Balance.Refusal();
    cv::Mat3f Picture = Into;
    Normalised(Bgr, *Balance, Picture, Region);
    return Picture;
}

void ConvertPart(const cv::Mat& Bgr, const TWhiteBalance& Balance, cv::Mat3f& Out, cv::Rect Part)
{
    for (int Y = Part.y; Y < Part.br().y; ++Y)
        ConvertRow(Bgr.ptr<std::uint8_t>(Y) + 3 * Part.x, Out.ptr<float>(Y) + 3 * Part.x, 3 * Part.width,
                   Balance.Gain, false);
}

TLookingAt::TLookingAt(TMadeOnDemand& Made) : Before(OnDemand) { OnDemand = &Made; }

TLookingAt::~TLookingAt() { OnDemand = Before; }

namespace {

// Whether Picture is the one made on demand on this thread.
bool OnDemandIs(const cv::Mat3f& Picture) { return OnDemand && OnDemand->Picture().data == Picture.data; }

// The pixels that samples between X0 and X1, Y0 and Y1 are interpolated from, with a margin; far outside the
// picture, only what the box spans of it.
void MakeAround(double X0, double X1, double Y0, double Y1)
{
    constexpr double Around = 2; // picture pixels
    auto Clamped = [](double V) { return std::clamp(V, -1e6, 1e6); };
    OnDemand->Make(cv::Rect(cv::Point(int(std::floor(Clamped(X0) - Around)), int(std::floor(Clamped(Y0) - Around))),
                            cv::Point(int(std::floor(Clamped(X1) + Around)) + 2,
                                      int(std::floor(Clamped(Y1) + Around)) + 2)));
}

} // namespace

void Looking(const cv::Mat3f& Picture, cv::Rect Box)
{
    if (OnDemandIs(Picture))
        OnDemand->Make(Box);
}

void Looking(const cv::Mat3f& Picture, Point2d A, Point2d B)
{
    if (!OnDemandIs(Picture))
        return;
    // In pieces, each with the pixels around it: a slanting segment's box would take in far more than it passes.
    constexpr double Piece = 16; // picture pixels
    const double Length = Norm(B - A);
    if (!std::isfinite(Length) || Length > 1e6) {
        OnDemand->Make(cv::Rect(0, 0, Picture.cols, Picture.rows));
        return;
    }
    const int Pieces = std::max(1, int(std::ceil(Length / Piece)));
    for (int I = 0; I < Pieces; ++I) {
        const Point2d P = A + (B - A) * (double(I) / Pieces), Q = A + (B - A) * (double(I + 1) / Pieces);
        MakeAround(std::min(P.x, Q.x), std::max(P.x, Q.x), std::min(P.y, Q.y), std::max(P.y, Q.y));
    }
}

void Looking(const cv::Mat3f& Picture, const cv::Mat& MapX, const cv::Mat& MapY)
{
    if (!OnDemandIs(Picture))
        return;
    double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    cv::minMaxLoc(MapX, &X0, &X1);
    cv::minMaxLoc(MapY, &Y0, &Y1);
    // (Beyond the border the border's pixels stand for the rest: the box is drawn in to them.)
    MakeAround(std::clamp(X0, -1.0, double(Picture.cols)), std::clamp(X1, -1.0, double(Picture.cols)),
               std::clamp(Y0, -1.0, double(Picture.rows)), std::clamp(Y1, -1.0, double(Picture.rows)));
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
    Looking(Picture, A, B);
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
