#include "FrameLog.h"

#include <cinttypes>
#include <cmath>

TFrameLog::~TFrameLog()
{
    if (FFile)
        std::fclose(FFile);
}

bool TFrameLog::Open(const std::string& Path)
{
    FFile = std::fopen(Path.c_str(), "w");
    if (!FFile)
        return false;
    std::fputs("cycle,kind,elapsed_ms,x,msc,predicted_us,reported_us,mode,missed\n", FFile);
    std::fflush(FFile);
    return true;
}

void TFrameLog::Display(const std::string& Path, double PeriodUs)
{
    if (!FFile)
        return;
    // A period that moved by less than a microsecond is the same display, measured a little better.
    if (Path == FPath && std::fabs(PeriodUs - FPeriod) < 1.0)
        return;
    FPath = Path;
    FPeriod = PeriodUs;
    std::fprintf(FFile, "# display: %s; refresh period %.3f us\n", Path.c_str(), PeriodUs);
}

void TFrameLog::Frame(const TLine& L)
{
    if (!FFile)
        return;
    char X[16] = "";
    if (L.HasX)
        std::snprintf(X, sizeof X, "%" PRId32, L.X);
    std::fprintf(FFile, "%" PRIu64 ",%s,%" PRId32 ",%s,%" PRIu64 ",%" PRId64 ",%" PRId64 ",%s,%d\n", L.Cycle, L.Kind, L.Elapsed, X,
                 L.Msc, L.Predicted, L.Reported, L.Mode, L.Missed ? 1 : 0);
    // A line for every frame, on the disk as it happens: a run ended by a crash or a kill keeps its log.
    std::fflush(FFile);
}
