#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// One line of comma-separated values a frame of the test window, for checking what the screen showed and when:
//
//   cycle,kind,elapsed_ms,x,msc,predicted_us,reported_us,mode,missed
//
// kind is flash, black-out, sweep or clear; elapsed_ms the milliseconds since the flash that the frame shows and x
// its line's column (empty where the frame shows no line); msc the vblank the frame was lit at; predicted_us the
// time it was drawn for and reported_us the time the display reported, both in steady-clock microseconds;
// missed is 1 when the frame was lit later than the vblank it was drawn for. Lines starting with # say which way
// frames reach the display and the refresh period, at the start and whenever either changes.
class TFrameLog {
public:
    TFrameLog() = default;
    TFrameLog(const TFrameLog&) = delete;
    TFrameLog& operator=(const TFrameLog&) = delete;
    ~TFrameLog();

    // False when the file cannot be written.
    bool Open(const std::string& Path);
    bool IsOpen() const { return FFile != nullptr; }

    struct TLine {
        std::uint64_t Cycle;
        const char* Kind;
        std::int32_t Elapsed;
        bool HasX;
        std::int32_t X;
        std::uint64_t Msc;
        std::int64_t Predicted;
        std::int64_t Reported;
        const char* Mode;
        bool Missed;
    };
    void Display(const std::string& Path, double PeriodUs);
    void Frame(const TLine& L);

private:
    std::FILE* FFile = nullptr;
    std::string FPath;
    double FPeriod = -1;
};
