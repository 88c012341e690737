// Frames read a second from a 1080p video of the test window, against decoding alone, measured side by side in
// one run: the video is decoded once for the decoder's own rate and once more with every frame read.
//
//   bench_Reader [--frames N]

#include "PatternPicture.h"
#include "ReadFiles.h"
#include "Reader.h"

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    QuietOpenCv();
    int Frames = 120;
    for (int I = 1; I + 1 < argc; ++I)
        if (std::strcmp(argv[I], "--frames") == 0)
            Frames = std::max(1, std::atoi(argv[I + 1]));

    // The window maximised on a 1920x1080 monitor, filmed a little from the side; a sweep of 2 s at 60 frames a
    // second, each frame drawn for its time.
    const QSize Size(1920, 1080);
    const TTestParameters P{3000, 20, 2000, 20};
    TCamera Camera = AtAnAngle(10, 80, 0.95, 0.7);
    Camera.Noise = 2;
    QTemporaryDir Dir;
    const std::string File = Dir.filePath("sweep.mp4").toStdString();
    {
        cv::VideoWriter Writer;
        for (const int FourCc : {cv::VideoWriter::fourcc('a', 'v', 'c', '1'), cv::VideoWriter::fourcc('m', 'p', '4', 'v')})
            if (Writer.open(File, cv::CAP_FFMPEG, FourCc, 60, Photograph(WindowPicture(Size, P, 0), Camera).size()))
                break;
        if (!Writer.isOpened()) {
            std::fprintf(stderr, "bench_Reader: no MP4 encoder\n");
            return 1;
        }
        for (int F = 0; F < Frames; ++F)
            Writer.write(Photograph(WindowPicture(Size, P, int(F * 1000 / 60) % 2000), Camera));
    }

    cv::Mat Frame;
    auto Start = std::chrono::steady_clock::now();
    int Decoded = 0, Width = 0, Height = 0;
    {
        cv::VideoCapture Video(File, cv::CAP_FFMPEG);
        while (Video.read(Frame)) {
            Width = Frame.cols;
            Height = Frame.rows;
            ++Decoded;
        }
    }
    const double DecodeSeconds = Seconds(Start);

    Start = std::chrono::steady_clock::now();
    int Read = 0, Readings = 0;
    {
        cv::VideoCapture Video(File, cv::CAP_FFMPEG);
        while (Video.read(Frame)) {
            const TFrameReading R = ReadFrame(Frame, {0, double(P.GridTick)});
            Readings += !R.Lines.empty();
            ++Read;
        }
    }
    const double ReadSeconds = Seconds(Start);
    std::printf("| %dx%d video, %d frames | decode alone %6.1f frames/s | decode and read %6.1f frames/s | "
                "ratio %.2f | %d of %d frames with a reading |\n",
                Width, Height, Decoded, Decoded / DecodeSeconds, Read / ReadSeconds,
                (Read / ReadSeconds) / (Decoded / DecodeSeconds), Readings, Read);
    return 0;
}
