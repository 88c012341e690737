#pragma once

// The reader's last stage: before a reading is given, the picture must agree with what it claims. A reading that
// survives every local check but stands a whole label step off, or a highlight taken for the line, is the worst
// the reader can do: its user files it as their latency. So a reading is given only where
// - the line is seen in two gaps at least, and a line that is the only one in the frame in every gap between the
//   strips or in every gap but one (the sweep's line runs the window's whole height; a reflection or a lamp does
//   not); within a tick of the window's right edge, where the gaps' ends may lose it, in one gap between the
//   strips at least, and then not beyond the edge, where the bezel's highlight stands; a line smeared by the
//   exposure with its right end within the window too; the two ends of a line slanted by a rolling shutter are
//   one line;
// - two lines seen apart stand one above the other, as a frame caught while the display changed shows them;
// - the labels that can be read, where the time of a tick was not read from them, show their ticks' numbers times
//   the time of a tick, unless more of them agree on another numbering or time of a tick (a scale numbered a
//   label step off, or a --grid that is not the window's, shows here; labels too small to read are read wrong
//   each its own way, and tell nothing);
// - with both --grid and --total given, the window's width in ticks is their ratio.

#include "LineReading.h"

#include <optional>
#include <string>
#include <vector>

namespace Reading {

// What the labels that can be read say of the scale's numbering at the time of a tick, where that time was not
// read from them: a refusal where they show another numbering or time of a tick, else nothing. Looked at once for
// a pattern's geometry; every frame read on it gets this verdict (a video's later frames follow the pattern of
// the frame that was searched, and show the same labels).
// The verdict on what the labels read showed (CheckLabels) of the scale numbered at Basis.
std::optional<TRefusal> JudgeLabels(const TLabelCheck& Check, const std::string& Basis);

std::optional<TRefusal> LabelsAgainst(const cv::Mat3f& Picture, const TTimeBase& Base, const cv::Vec3d& Vertical,
                                      double WindowPixel, const TReadOptions& Options);

struct TVerifyInput {
    int Strips = 0; // the pattern's strips: the gaps between them are 1 to Strips - 1
    const TTimeBase* Base = nullptr;
    const TReadOptions* Options = nullptr;
    const TRefusal* Labels = nullptr; // LabelsAgainst for the pattern, where it refuses
};

TStage<std::vector<TLineReading>> Verify(const std::vector<TLineFound>& Lines, const TVerifyInput& In);

} // namespace Reading
