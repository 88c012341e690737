#pragma once

// A video file decoded by FFmpeg's own libraries, its frames handed on as the decoder gives them (in YUV, most of
// them) and turned into BGR pictures apart from the decoding: the conversion of a 1080p frame takes about as long
// as decoding it, and done apart it can run on other cores, several frames at once.

#include <opencv2/core.hpp>

#include <memory>
#include <string>

class TVideoFile {
public:
    // The file's video opened with its decoder; none where FFmpeg cannot open it or it holds no video.
    static std::unique_ptr<TVideoFile> Open(const std::string& Path);
    ~TVideoFile();
    TVideoFile(const TVideoFile&) = delete;
    TVideoFile& operator=(const TVideoFile&) = delete;

    // One frame as the decoder gave it, held until it is converted.
    struct TFrame;
    // The next frame in the video's order and its time stamp in ms from the video's start (0 where it has none);
    // none at the end, or where the rest of the file cannot be decoded.
    std::shared_ptr<const TFrame> Decode(double& Ms);

    // Turns frames into BGR pictures, as OpenCV's own FFmpeg reader gives them. One converter a thread: each holds
    // its own conversion state, and several convert different frames at once.
    class TConverter {
    public:
        TConverter();
        ~TConverter();
        TConverter(const TConverter&) = delete;
        TConverter& operator=(const TConverter&) = delete;
        // Frame into Bgr, whose memory is reused where it is of the size; false where the frame's format cannot be
        // converted.
        bool Convert(const TFrame& Frame, cv::Mat& Bgr);

    private:
        struct TState;
        std::unique_ptr<TState> State;
    };

private:
    struct TState;
    explicit TVideoFile(std::unique_ptr<TState> State);
    std::unique_ptr<TState> State;
};
