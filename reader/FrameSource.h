#pragma once

// A video's frames decoded on a thread of their own, a few ahead of the reading, so that decoding one frame and
// reading the one before it share the machine's cores instead of taking turns on one. A video decoded by FFmpeg's
// own libraries has its frames turned into BGR pictures on threads of their own as well, several at once. The
// frames come out in the order the video holds them, each with the time stamp its decoder gave it.

#include "VideoFile.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TDecodedFrame {
    cv::Mat Picture;
    double DecoderMs = 0; // the frame's time stamp, in ms from the video's start
};

class TFrameSource {
public:
    // Decodes Video, which is open and may have given frames already, from where it stands, its time stamps its
    // position after each frame (CAP_PROP_POS_MSEC); at most Ahead frames are held decoded and not yet taken, so
    // that a long video takes no more memory than a short one.
    explicit TFrameSource(std::unique_ptr<cv::VideoCapture> Video, std::size_t Ahead = 4);
    // Decodes File from its start, its frames turned into pictures on Converters threads; Ahead as above.
    TFrameSource(std::unique_ptr<TVideoFile> File, std::size_t Ahead, unsigned Converters);
    // Stops the decoder wherever it is and waits for its threads, taken frames or not.
    ~TFrameSource();
    TFrameSource(const TFrameSource&) = delete;
    TFrameSource& operator=(const TFrameSource&) = delete;

    // The next frame; false at the end of the video, or where it stops being decodable. What the decoder threw
    // is thrown here, after the frames decoded before it. The picture Frame held before is decoded into again
    // where nothing else holds it.
    bool Next(TDecodedFrame& Frame);

    // Threads that turn a decoded frame into a picture, for a video of Size on this machine: enough to keep up
    // with FFmpeg's decoder, leaving the other cores to the reading.
    static unsigned ConvertersFor(cv::Size Size);

private:
    void Decode();
    void Convert();
    cv::Mat Spare(); // under the lock: a picture nobody holds, or none

    std::unique_ptr<cv::VideoCapture> FVideo;
    std::unique_ptr<TVideoFile> FFile;
    std::size_t FAhead;
    std::mutex FLock;
    std::condition_variable FChanged;
    // Frames decoded and not yet pictures, in their order, by their number in the video.
    struct TCoded {
        long Number;
        std::shared_ptr<const TVideoFile::TFrame> Frame;
        double Ms;
    };
    std::deque<TCoded> FCoded;
    std::map<long, TDecodedFrame> FReady; // pictures not yet taken, by their number
    long FDecoded = 0;                    // frames the decoder gave
    long FTaken = 0;                      // frames the reading took
    long FEnd = -1;                       // where the frames end (-1: not known yet)
    // Pictures the reading is done with, to decode into: a frame of 1080p is 6 MB, and memory taken afresh for
    // each one costs the system as much time as decoding it.
    std::vector<cv::Mat> FSpare;
    bool FStopped = false; // the reading wants no more frames
    std::exception_ptr FError;
    std::vector<std::thread> FConverters;
    std::thread FThread;
};
