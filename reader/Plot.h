#pragma once

// The reader's plots, drawn with Qt Charts: for photos a histogram of the readings with their 5th percentile,
// median and 95th percentile, and each reading with its uncertainty; for a video the readings against the frames'
// time stamps with the flashes marked, and under them the camera's frame intervals by the display's clock. PNG, or
// SVG where the name ends in .svg. Needs a QApplication (the offscreen platform will do).

#include "CameraTiming.h"
#include "Statistics.h"

#include <string>
#include <vector>

struct TPhotoPlot {
    std::vector<TMeasured> Readings;
    TStatistics Statistics;
    std::vector<TMeasured> Latencies; // glass-to-glass, where the photos showed a copy
};

struct TVideoPlot {
    std::string File;
    std::vector<TTimedFrame> Frames;
    std::vector<double> LatencyMs; // per frame, NAN where there is no copy
};

// False, with a message, where no plot can be written to File (no plotting in this build, an unknown extension,
// a folder that does not exist); checked before the reading starts, so that the user learns it at once.
bool CanPlot(const std::string& File, std::string& Error);

bool PlotPhotos(const std::string& File, const TPhotoPlot& Plot, std::string& Error);
bool PlotVideo(const std::string& File, const TVideoPlot& Plot, std::string& Error);
