#pragma once

// dadavidu3-read's work on its files: each photo or video read frame by frame, what was read written as a table or
// as comma-separated values, and under it what the readings add up to: over photos their statistics, for a video
// the camera's timing, and where a picture shows the window's copy beside it, the glass-to-glass latency.

#include "CameraTiming.h"
#include "GlassToGlass.h"
#include "Reader.h"
#include "Statistics.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct TReadCommand {
    TReadOptions Options;
    TGlassOptions Glass;
    bool Csv = false;
    std::string Plot; // the plot's file, where one is asked for
    std::vector<std::string> Files;
    // A line on the message stream that says how far a video's reading has come, rewritten in place; for a user
    // who watches a terminal while the readings go to a file. It shows once a video has taken ProgressAfterSeconds.
    bool Progress = false;
    double ProgressAfterSeconds = 2;
};

// What the readings of one run added up to, as printed under them.
struct TReadReport {
    int Photos = 0;
    TStatistics Readings;  // over the photos that gave a reading
    TStatistics Latencies; // over the photos that showed a copy
    std::vector<std::pair<std::string, int>> NotRead; // why photos gave no reading, and how many for each reason
    struct TVideo {
        std::string File;
        TCameraTiming Timing;
        TStatistics Latencies;
        std::vector<double> FrameTimesMs;
    };
    std::vector<TVideo> Videos;
};

// Keeps OpenCV's own log (its decoders' attempts on a file they do not take) off the standard error.
void QuietOpenCv();

// Parses the arguments after the program's name; false with Error set for a usage error.
bool ParseReadCommand(const std::vector<std::string>& Arguments, TReadCommand& Command, std::string& Error);

// Reads every file and writes the results to Out and each file's errors to Err; where Report is given, fills it in
// too. The number of frames that showed the pattern (a sweep, the flash or the black window).
int ReadFiles(const TReadCommand& Command, std::FILE* Out, std::FILE* Err, TReadReport* Report = nullptr);

// The time stamp of a video's frame where the decoder gave none (it gives 0 then: a file without time stamps, or
// OpenCV's own reader on the frames drained from the decoder at the end) or one that goes back: the one before plus a frame at the stream's rate, else at the last interval seen.
double FrameTime(double DecoderMs, long Number, double PreviousMs, double BeforePreviousMs, double Fps);

// The progress line of a video: its file, the frames read, of how many where the container says (Total; 0 or less
// where it does not, or where more have been read than it said), and frames a second. At most Width characters:
// the file's name loses its beginning where the line would be longer, so that the line never wraps.
std::string ProgressText(const std::string& File, long Frames, double Total, double FramesASecond,
                         std::size_t Width = 79);
