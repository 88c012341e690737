// Frames read a second from videos of the test window (1080p at 60 fps, 720p at 240 fps), against decoding alone,
// measured side by side in one run: each video is decoded once by OpenCV into pictures (the decoder's own rate as
// OpenCV gives it), once by FFmpeg's libraries alone with nothing turned into pictures (the rate no reading of
// pictures can pass), twice with its frames decoded on a thread of their own into pictures held for a reading but
// not read (what any reading must at least take, since decoding alone reuses one picture for every frame): by
// OpenCV, and by FFmpeg's libraries with the frames turned into pictures on threads of their own, as the command
// decodes them; once more with every
// frame read alone (ReadFrame), once with the pattern followed from frame to frame (TFollower), decoding and
// reading taking turns, once followed with the decoder on a thread of its own (TFrameSource), once so with the
// frames taken one a core at a time and read side by side (TFollower's batches), and once by the command's own
// path (ReadFiles, with that thread, the lines written to /dev/null); and the time a 12-megapixel photo takes to
// read, alone and with every pattern in it looked for as the command does, before a wall and on a cluttered desk.
//
//   bench_Reader [--frames N]

#include "CameraModel.h"
#include "FrameSource.h"
#include "LargePages.h"
#include "PatternPicture.h"
#include "ReadFiles.h"
#include "Reader.h"
#include "VideoFile.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point Since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

// Writes a video of Frames frames of the window at Size, Fps frames a second, filmed by Camera; its file name, or
// empty where no MP4 encoder is there.
std::string WriteVideo(const QTemporaryDir& Dir, const char* Name, QSize Size, const TTestParameters& P,
                       const TCamera& Camera, double Fps, int Frames)
{
    const std::string File = Dir.filePath(Name).toStdString();
    cv::VideoWriter Writer;
    for (const int FourCc : {cv::VideoWriter::fourcc('a', 'v', 'c', '1'), cv::VideoWriter::fourcc('m', 'p', '4', 'v')})
        if (Writer.open(File, cv::CAP_FFMPEG, FourCc, Fps, Photograph(WindowPicture(Size, P, 0), Camera).size()))
            break;
    if (!Writer.isOpened())
        return {};
    for (int F = 0; F < Frames; ++F)
        Writer.write(Photograph(WindowPicture(Size, P, int(F * 1000 / Fps) % P.TotalTime), Camera));
    return File;
}

// Decodes the video, reading each frame with Read (none: decoding alone): frames a second, and how many gave a
// reading.
template <class TRead> std::pair<double, int> Rate(const std::string& File, TRead Read)
{
    cv::Mat Frame;
    const auto Start = std::chrono::steady_clock::now();
    int Frames = 0, Readings = 0;
    cv::VideoCapture Video(File, cv::CAP_FFMPEG);
    while (Video.read(Frame)) {
        Readings += Read(Frame);
        ++Frames;
    }
    return {Frames / Seconds(Start), Readings};
}

// FFmpeg's libraries decoding alone, the frames as they come from the decoder and not turned into pictures.
double RateUnconverted(const std::string& File)
{
    const auto Start = std::chrono::steady_clock::now();
    int Frames = 0;
    double Ms = 0;
    for (auto Video = TVideoFile::Open(File); Video && Video->Decode(Ms);)
        ++Frames;
    return Frames / Seconds(Start);
}

// The video's frames decoded on threads of their own, at most Ahead held: by OpenCV, or as the command decodes them.
std::unique_ptr<TFrameSource> Source(const std::string& File, std::size_t Ahead, bool ByOpenCv = false)
{
    if (ByOpenCv)
        return std::make_unique<TFrameSource>(std::make_unique<cv::VideoCapture>(File, cv::CAP_FFMPEG), Ahead);
    const cv::VideoCapture Header(File, cv::CAP_FFMPEG);
    const cv::Size Size(int(Header.get(cv::CAP_PROP_FRAME_WIDTH)), int(Header.get(cv::CAP_PROP_FRAME_HEIGHT)));
    return std::make_unique<TFrameSource>(TVideoFile::Open(File), Ahead, TFrameSource::ConvertersFor(Size));
}

// Rate's count with the video decoded on threads of its own while the frames before are read.
template <class TRead> std::pair<double, int> RateDecodedAhead(const std::string& File, TRead Read)
{
    const auto Start = std::chrono::steady_clock::now();
    int Frames = 0, Readings = 0;
    const auto Decoded = Source(File, 4);
    TDecodedFrame Frame;
    while (Decoded->Next(Frame)) {
        Readings += Read(Frame.Picture);
        ++Frames;
    }
    return {Frames / Seconds(Start), Readings};
}

// The same, with the frames taken AtOnce at a time and read side by side (TFollower's batches), as the command
// reads a followed video; with no follower, the frames taken so and not read: the decoder's rate where each frame
// lands in a picture of its own that is held until the reading is done with it, as any reading must hold it
// (decoding alone writes every frame into one picture, which stays in the processor's cache).
std::pair<double, int> RateSideBySide(const std::string& File, TFollower* Follower, std::size_t AtOnce,
                                      bool ByOpenCv = false)
{
    const auto Start = std::chrono::steady_clock::now();
    int Frames = 0, Readings = 0;
    const auto Decoded = Source(File, AtOnce + 4, ByOpenCv);
    std::vector<TDecodedFrame> Batch(AtOnce);
    for (bool More = true; More;) {
        std::size_t Count = 0;
        while (Count < AtOnce && (More = Decoded->Next(Batch[Count])))
            ++Count;
        std::vector<cv::Mat> Pictures;
        for (std::size_t F = 0; F < Count; ++F)
            Pictures.push_back(Batch[F].Picture);
        if (Follower)
            for (const TFrameReading& R : Follower->Read(Pictures))
                Readings += int(!R.Lines.empty());
        Frames += int(Count);
    }
    return {Frames / Seconds(Start), Readings};
}

void BenchVideo(const char* What, const std::string& File, const TTestParameters& P)
{
    const TReadOptions Options(0, double(P.GridTick));
    const auto [Decode, Frames] = Rate(File, [](const cv::Mat&) { return 1; });
    const std::size_t AtOnce = std::size_t(std::max(1, cv::getNumThreads()));
    const double Unconverted = RateUnconverted(File);
    const double HeldByOpenCv = RateSideBySide(File, nullptr, AtOnce, true).first;
    const double Held = RateSideBySide(File, nullptr, AtOnce).first;
    const auto [Alone, AloneRead] = Rate(File, [&](const cv::Mat& F) { return int(!ReadFrame(F, Options).Lines.empty()); });
    TFollower Follower(Options);
    const auto [Followed, FollowedRead] =
        Rate(File, [&](const cv::Mat& F) { return int(!Follower.Read(F).Lines.empty()); });
    TFollower Ahead(Options);
    const auto [FollowedAhead, AheadRead] =
        RateDecodedAhead(File, [&](const cv::Mat& F) { return int(!Ahead.Read(F).Lines.empty()); });
    TFollower SideBySide(Options);
    const auto [Parallel, ParallelRead] = RateSideBySide(File, &SideBySide, AtOnce);
    // The command's path, with the grid given as --grid gives it.
    TReadCommand Command;
    Command.Options = Options;
    Command.Files = {File};
    std::FILE* Null = std::fopen("/dev/null", "w");
    const auto Start = std::chrono::steady_clock::now();
    const int CommandRead = ReadFiles(Command, Null, Null);
    const double Whole = Frames / Seconds(Start);
    std::fclose(Null);
    std::printf("| %-14s | %5d | %7.1f | %7.1f | %7.1f | %7.1f | %5.1f | %5.2f | %6.1f | %5.2f | %4ld | %6.1f | %5.2f "
                "| %6.1f | %5.2f (%zu) | %6.1f | %5.2f | %5.2f | %5.2f | %d, %d, %d, %d; %d |\n",
                What, Frames, Decode, Unconverted, HeldByOpenCv, Held, Alone, Alone / Decode, Followed,
                Followed / Decode, Follower.Searches(), FollowedAhead, FollowedAhead / Decode, Parallel,
                Parallel / Decode, AtOnce, Whole, Whole / Decode, Whole / Unconverted, Whole / Held, AloneRead,
                FollowedRead, AheadRead, ParallelRead, CommandRead);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    QuietOpenCv();
    UseLargePagesForPictures();
    int Frames = 120;
    for (int I = 1; I + 1 < argc; ++I)
        if (std::strcmp(argv[I], "--frames") == 0)
            Frames = std::max(1, std::atoi(argv[I + 1]));

    QTemporaryDir Dir;
    // The window maximised on a 1920x1080 monitor, filmed a little from the side; a sweep of 2 s, each frame drawn
    // for its time.
    const TTestParameters P{3000, 20, 2000, 20};
    TCamera Camera = AtAnAngle(10, 80, 0.95, 0.7);
    Camera.Noise = 2;
    const std::string Hd = WriteVideo(Dir, "sweep1080.mp4", QSize(1920, 1080), P, Camera, 60, Frames);
    // A phone's slow-motion mode: 720p at 240 frames a second, of a 1366x768 window.
    TCamera Phone = AtAnAngle(15, 60, 1280.0 / 1366 * 0.9, 0.8);
    Phone.Noise = 3;
    const std::string Slow = WriteVideo(Dir, "sweep240.mp4", QSize(1366, 768), P, Phone, 240, 2 * Frames);
    if (Hd.empty() || Slow.empty()) {
        std::fprintf(stderr, "bench_Reader: no MP4 encoder\n");
        return 1;
    }
    std::printf("| video | frames | decode/s (OpenCV) | FFmpeg, not converted/s | decoded and held/s (OpenCV) | "
                "decoded and held/s | read/s | ratio | followed/s | ratio | searches | decoded ahead, followed/s | "
                "ratio | side by side/s | ratio (frames at once) | ReadFiles/s | ratio | to not converted | to held | "
                "frames read (alone, followed, decoded ahead, side by side; ReadFiles: showing the pattern) "
                "|\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    BenchVideo("1080p, 60 fps", Hd, P);
    BenchVideo("720p, 240 fps", Slow, P);

    // A 12-megapixel photo (4032x3024) of a 2560x1440 window, as a phone takes it: decoded from its JPEG, then read.
    const TTestParameters Q{3000, 20, 2000, 20};
    TCamera Big = AtAnAngle(12, 70, 4032.0 / 2560 * 0.85, 1.2);
    Big.Noise = 2;
    Big.JpegQuality = 90;
    const cv::Mat Photo = Photograph(WindowPicture(QSize(2560, 1440), Q, 777), Big);
    std::vector<std::uint8_t> Jpeg;
    cv::imencode(".jpg", Photo, Jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    auto Start = std::chrono::steady_clock::now();
    const cv::Mat Decoded = cv::imdecode(Jpeg, cv::IMREAD_COLOR);
    const double DecodeSeconds = Seconds(Start);
    std::printf("\n| photo | decode | read | every pattern read (as the command) | reading |\n|---|---|---|---|---|\n");
    auto BenchPhoto = [](const char* What, const cv::Mat& Decoded, double DecodeSeconds, double GridMs) {
        auto Start = std::chrono::steady_clock::now();
        const TFrameReading R = ReadFrame(Decoded, {0, GridMs});
        const double ReadSeconds = Seconds(Start);
        Start = std::chrono::steady_clock::now();
        ReadPatterns(Decoded, {0, GridMs});
        const double AllSeconds = Seconds(Start);
        std::printf("| %s, %dx%d | %.3f s | %.3f s | %.3f s | %s |\n", What, Decoded.cols, Decoded.rows, DecodeSeconds,
                    ReadSeconds, AllSeconds, R.Lines.empty() ? R.Reason.c_str() : std::to_string(R.Lines[0].Ms).c_str());
    };
    BenchPhoto("before a wall", Decoded, DecodeSeconds, Q.GridTick);
    // The same size of photo on a desk whose things show large yellow areas around the monitor.
    const TCameraCase Case = CameraCase("large photo", 3);
    const TCameraShot Desk = Shoot(Case);
    Jpeg.clear();
    cv::imencode(".jpg", Desk.Photo, Jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    Start = std::chrono::steady_clock::now();
    const cv::Mat DeskDecoded = cv::imdecode(Jpeg, cv::IMREAD_COLOR);
    BenchPhoto("on a desk", DeskDecoded, Seconds(Start), Case.Parameters.GridTick);
    return 0;
}
