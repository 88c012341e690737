#pragma once

// Reads the time from a photo or video frame of the test window: the milliseconds since the flash that its white
// line stands at, on the scale of the three strips.
//
// The pattern is found by its own features: the strips' yellow centre lines, the white labelled ticks and the
// coloured ones between them, and the window's left and right edges where the yellow lines end. Each strip gives
// its scale by its ticks (a projective fit, so that a photo taken at an angle reads right); the line, seen
// between the strips, is followed through the strips along the direction of the ticks and read on each scale.

#include <opencv2/core.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Reading {
class TFrameOnDemand;
}

// The labels' digits as the window draws them, in window pixels: each a mask of Advance by Height (1 where the
// glyph covers), row 0 at the top of the label's black box, which is Height high and as wide as the digits'
// advances together.
struct TDigitGlyphs {
    int Advance = 0, Height = 0;
    cv::Mat1f Digit[10];
};

struct TReadOptions {
    TReadOptions(double Total = 0, double Grid = 0) : TotalMs(Total), GridMs(Grid) {}
    double TotalMs = 0; // the sweep's total time, where no two labels can be read; 0: not given
    double GridMs = 0;  // the time between two ticks; 0: not given
    const TDigitGlyphs* Digits = nullptr; // where given, the time of a tick is read from the labels
    std::string GridBasis; // what GridMs rests on, where not the command line's --grid
};

enum class TSeen { Sweep, Flash, Black, None };

const char* SeenName(TSeen Seen);

struct TLineReading {
    double Ms = 0;          // milliseconds since the flash
    double Uncertainty = 0; // milliseconds either side
    std::string Basis;      // what the reading and its uncertainty rest on
    // Where the exposure smeared the line wider than its two pixels: how many milliseconds past Ms its right end
    // stands (the time at the end of the exposure is Ms + SmearMs); 0 where it is not wider.
    double SmearMs = 0;
};

struct TFrameReading {
    TSeen Seen = TSeen::None;
    // One reading, or two (top and bottom) for a frame caught while the display changed.
    std::vector<TLineReading> Lines;
    std::string Reason; // for None, and for a sweep that could not be given in milliseconds
    double LabelGridMs = 0; // the time of a tick, where the labels gave it
    cv::Rect2d Where;       // the pattern's extent in the picture (its strips), empty where none was found
};

// Reads one picture (8-bit BGR, as OpenCV decodes it).
TFrameReading ReadFrame(const cv::Mat& Bgr, const TReadOptions& Options);

// Reads a video's frames one after another. The pattern's geometry found in one frame (its strips, scales, lens,
// time base) is kept and checked on the next one, cheaply, at its yellow lines and ticks; only where it no longer
// holds (the camera moved, a cut) is it searched for anew. A frame gets the reading that ReadFrame gives it.
class TFollower {
public:
    explicit TFollower(TReadOptions Options);
    ~TFollower();
    TFollower(const TFollower&) = delete;
    TFollower& operator=(const TFollower&) = delete;
    TFrameReading Read(const cv::Mat& Bgr);
    // Reads Frames, the next ones of the video in its order, each as Read would one after another: those that the
    // kept geometry holds for are read on it side by side, on the machine's cores; from the first one that it does
    // not hold for, which is searched, the frames after it are read again on what that search kept.
    std::vector<TFrameReading> Read(const std::vector<cv::Mat>& Frames);
    long Searches() const { return SearchCount; } // frames that needed the full search

    struct TKept;

private:
    // The frame read on the kept geometry, turned into floats (and straightened) in Frame's buffers part by part as
    // it is looked at; none where there is no geometry, or the frame does not show it as it was.
    std::optional<TFrameReading> ReadKept(const cv::Mat& Bgr, Reading::TFrameOnDemand& Frame) const;
    // The frame searched whole, and its geometry kept where it was found whole.
    TFrameReading SearchAnew(const cv::Mat& Bgr);

    TReadOptions Options;
    std::unique_ptr<TKept> Kept;
    long SearchCount = 0;
    cv::Mat3f Whole;                                            // a frame searched whole, in floats
    std::unique_ptr<Reading::TFrameOnDemand> Own;               // one frame's buffers
    std::vector<std::unique_ptr<Reading::TFrameOnDemand>> Side; // each of the frames read side by side
};

// Reads every pattern the picture shows (the test window, and a copy of it through a video pipeline beside it),
// largest first; one element, as ReadFrame gives it, where the picture shows one pattern or none. Where Follower
// is given, the first pattern is read by it (and its geometry kept for a video's next frame).
std::vector<TFrameReading> ReadPatterns(const cv::Mat& Bgr, const TReadOptions& Options, TFollower* Follower = nullptr);
