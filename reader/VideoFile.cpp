#include "VideoFile.h"

#include "PictureFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <opencv2/core.hpp>

#include <cmath>
#include <thread>

struct TVideoFile::TFrame {
    AVFrame* Frame = av_frame_alloc();
    int Rotation = 0; // clockwise quarter turns that show the frame upright
    TFrame() = default;
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;
    ~TFrame() { av_frame_free(&Frame); }
};

struct TVideoFile::TState {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVPacket* Packet = av_packet_alloc();
    int Stream = -1;
    int Rotation = 0;
    bool Flushed = false; // the file is read to its end and the decoder told so
    bool Ended = false;
    ~TState()
    {
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }
};

namespace {

// The clockwise quarter turns that the stream's display matrix asks for (a phone held upright films its frames
// turned), 0 where it asks for none or for something other than quarter turns.
int QuarterTurns(const AVStream& Stream)
{
    const auto* Matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(&Stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!Matrix)
        return 0;
    const double Degrees = av_display_rotation_get(Matrix); // counter-clockwise
    if (!std::isfinite(Degrees))
        return 0;
    const long Turns = std::lround(-Degrees / 90);
    if (std::abs(-Degrees - 90.0 * double(Turns)) > 1)
        return 0;
    return int(((Turns % 4) + 4) % 4);
}

} // namespace

TVideoFile::TVideoFile(std::unique_ptr<TState> S) : State(std::move(S)) {}

TVideoFile::~TVideoFile() = default;

std::unique_ptr<TVideoFile> TVideoFile::Open(const std::string& Path)
{
    auto S = std::make_unique<TState>();
    if (!S->Packet || avformat_open_input(&S->Format, Path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(S->Format, nullptr) < 0)
        return nullptr;
    const AVCodec* Codec = nullptr;
    S->Stream = av_find_best_stream(S->Format, AVMEDIA_TYPE_VIDEO, -1, -1, &Codec, 0);
    if (S->Stream < 0 || !Codec)
        return nullptr;
    S->Codec = avcodec_alloc_context3(Codec);
    if (!S->Codec || avcodec_parameters_to_context(S->Codec, S->Format->streams[S->Stream]->codecpar) < 0)
        return nullptr;
    // As many decoding threads as the machine has cores, up to FFmpeg's own limit for frame threads.
    S->Codec->thread_count = int(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
    S->Codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(S->Codec, Codec, nullptr) < 0)
        return nullptr;
    // Only the video's packets are read on.
    for (unsigned I = 0; I < S->Format->nb_streams; ++I)
        if (int(I) != S->Stream)
            S->Format->streams[I]->discard = AVDISCARD_ALL;
    S->Rotation = QuarterTurns(*S->Format->streams[S->Stream]);
    return std::unique_ptr<TVideoFile>(new TVideoFile(std::move(S)));
}

std::shared_ptr<const TVideoFile::TFrame> TVideoFile::Decode(double& Ms)
{
    TState& S = *State;
    auto Out = std::make_shared<TFrame>();
    if (!Out->Frame)
        return nullptr;
    while (!S.Ended) {
        const int Received = avcodec_receive_frame(S.Codec, Out->Frame);
        if (Received == 0) {
            // The header's size is checked before the file is read; a stream whose frames grow past the reader's
            // limit later ends there.
            if (double(Out->Frame->width) * double(Out->Frame->height) > PictureLimitPixels) {
                S.Ended = true;
                break;
            }
            const AVStream& Stream = *S.Format->streams[S.Stream];
            std::int64_t Pts = Out->Frame->best_effort_timestamp;
            if (Pts == AV_NOPTS_VALUE)
                Pts = Out->Frame->pts;
            Ms = 0;
            if (Pts != AV_NOPTS_VALUE) {
                if (Stream.start_time != AV_NOPTS_VALUE)
                    Pts -= Stream.start_time;
                Ms = double(Pts) * av_q2d(Stream.time_base) * 1000;
            }
            Out->Rotation = S.Rotation;
            return Out;
        }
        // (At the end, or a decoder that gives up.)
        if (Received != AVERROR(EAGAIN) || S.Flushed) {
            S.Ended = true;
            break;
        }
        // The decoder wants more: the next packet of the video, or at the end of the file the word that there is
        // none, after which it gives the frames it holds back.
        for (;;) {
            const int Read = av_read_frame(S.Format, S.Packet);
            if (Read < 0) {
                avcodec_send_packet(S.Codec, nullptr);
                S.Flushed = true;
                break;
            }
            const bool Ours = S.Packet->stream_index == S.Stream;
            // A packet the decoder cannot take (damaged) is passed over, as players do.
            if (Ours)
                avcodec_send_packet(S.Codec, S.Packet);
            av_packet_unref(S.Packet);
            if (Ours)
                break;
        }
    }
    return nullptr;
}

struct TVideoFile::TConverter::TState {
    SwsContext* Context = nullptr;
    cv::Mat Turned; // the frame before it is turned upright
    ~TState() { sws_freeContext(Context); }
};

TVideoFile::TConverter::TConverter() : State(std::make_unique<TState>()) {}

TVideoFile::TConverter::~TConverter() = default;

bool TVideoFile::TConverter::Convert(const TFrame& Frame, cv::Mat& Bgr)
{
    const AVFrame& F = *Frame.Frame;
    if (F.width <= 0 || F.height <= 0)
        return false;
    State->Context = sws_getCachedContext(State->Context, F.width, F.height, AVPixelFormat(F.format), F.width,
                                          F.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!State->Context)
        return false;
    cv::Mat& Into = Frame.Rotation == 0 ? Bgr : State->Turned;
    // Each row is given room up to a multiple of 64 pixels, and the picture is that buffer's first columns: so
    // the pictures come out byte for byte as OpenCV's own reader gives them. In rows without that room, swscale
    // ends a row whose width is no multiple of 8 on another path (at a width of 2004 its last 4 pixels came out up
    // to 43 levels off).
    const int Room = (F.width + 63) / 64 * 64;
    if (Into.rows != F.height || Into.cols != F.width || Into.step[0] != std::size_t(Room) * 3 || !Into.u ||
        Into.u->refcount != 1)
        Into = cv::Mat(F.height, Room, CV_8UC3).colRange(0, F.width);
    std::uint8_t* const Planes[4] = {Into.data, nullptr, nullptr, nullptr};
    const int Steps[4] = {int(Into.step[0]), 0, 0, 0};
    if (sws_scale(State->Context, F.data, F.linesize, 0, F.height, Planes, Steps) != F.height)
        return false;
    if (Frame.Rotation != 0)
        cv::rotate(Into, Bgr,
                   Frame.Rotation == 1 ? cv::ROTATE_90_CLOCKWISE
                                       : Frame.Rotation == 2 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE);
    return true;
}
