#pragma once

// A video's frames decoded on a thread of their own, a few ahead of the reading, so that decoding one frame and
// reading the one before it share the machine's cores instead of taking turns on one. The frames come out in the
// order the video holds them, each with the time stamp its decoder gave it.

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TDecodedFrame {
    cv::Mat Picture;
    double DecoderMs = 0; // the decoder's position after the frame (CAP_PROP_POS_MSEC): its time stamp
};

class TFrameSource {
public:
    // Decodes Video, which is open and may have given frames already, from where it stands; at most Ahead frames
    // are held decoded and not yet taken, so that a long video takes no more memory than a short one.
    explicit TFrameSource(std::unique_ptr<cv::VideoCapture> Video, std::size_t Ahead = 4);
    // Stops the decoder wherever it is and waits for its thread, taken frames or not.
    ~TFrameSource();
    TFrameSource(const TFrameSource&) = delete;
    TFrameSource& operator=(const TFrameSource&) = delete;

    // The next frame; false at the end of the video, or where it stops being decodable. What the decoder threw
    // is thrown here, after the frames decoded before it. The picture Frame held before is decoded into again
    // where nothing else holds it.
    bool Next(TDecodedFrame& Frame);

private:
    void Decode();

    std::unique_ptr<cv::VideoCapture> FVideo;
    std::size_t FAhead;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TDecodedFrame> FFrames;
    // Pictures the reading is done with, for the decoder to decode into: a frame of 1080p is 6 MB, and memory
    // taken afresh for each one costs the system as much time as decoding it.
    std::vector<cv::Mat> FSpare;
    bool FEnded = false;   // the decoder gave its last frame
    bool FStopped = false; // the reading wants no more frames
    std::exception_ptr FError;
    std::thread FThread; // last: it starts once everything it uses is there
};
