#pragma once

// The camera's own timing, from a video of the sweep: within a sweep each frame's reading is the moment, on the
// display's clock, that the camera caught it, so two frames' readings give the true interval between them, which
// the video's own time stamps may misstate. Pure arithmetic on the readings, above the frame reader.

#include <string>
#include <vector>

// One video frame as the reader saw it.
struct TTimedFrame {
    long Frame = 0;
    double TimeMs = 0;    // the video's time stamp
    bool Flash = false;   // the frame shows the flash
    bool Read = false;    // the frame gave a reading of the line
    double Ms = 0;        // the reading, milliseconds since the flash
    double Uncertainty = 0;
    double SmearMs = 0;   // how far the exposure smeared the line past Ms
};

// A figure with the half-width of the range its truth lies in.
struct TFigure {
    double Value = 0;
    double Uncertainty = 0;
    bool Known = false;
};

struct TDroppedFrames {
    long Frame = 0; // the frame that came after them
    int Count = 0;
};

struct TCameraCycle {
    long FlashFrame = -1;   // the first frame that shows the flash; -1 where none does
    double FlashTimeMs = 0; // its time stamp
    int Readings = 0;
    TFigure FlashAtMs;      // the time stamp at which the readings put the flash
    TFigure PhaseMs;        // the first flash frame's time stamp after that moment
};

struct TCameraTiming {
    int Intervals = 0;       // pairs of consecutive frames read within one sweep, repeats and drops left out
    TFigure MeanMs, SdMs;    // the frame interval by the display's clock
    TFigure LargestMs;       // the largest interval between two consecutive frames read, drops included
    long LargestFrame = -1;  // the frame that ends it
    double StampMeanMs = 0, StampSdMs = 0, StampLargestMs = 0; // the same by the video's time stamps
    TFigure RatePpm;         // how much faster the camera's clock runs than the display's
    std::vector<TDroppedFrames> Dropped;
    std::vector<long> Repeated; // frames whose reading is the frame before's
    TFigure ExposureMs;         // from the line's smear, where it was smeared
    std::vector<TCameraCycle> Cycles;
};

TCameraTiming MeasureCameraTiming(const std::vector<TTimedFrame>& Frames);

// The lines of a video's summary that say the camera's timing, without their ends.
std::vector<std::string> CameraTimingLines(const TCameraTiming& T);
