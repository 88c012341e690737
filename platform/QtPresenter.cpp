/*
 * Painting finishes before the report is numbered, timed and queued, so a report's time is never
 * earlier than its frame's painting.
 */
#include "QtPresenter.h"

#include "SteadyClock.h"

void TQtPresenter::Submit(const TFrame& Frame, std::uint64_t, std::uint64_t Serial)
{
    FPaint(Frame);
    Report(Serial, TPresentMode::Direct);
}

void TQtPresenter::Notify(std::uint64_t, std::uint64_t Serial)
{
    Report(Serial, TPresentMode::Notify);
}

void TQtPresenter::Report(std::uint64_t Serial, TPresentMode Mode)
{
    ReportLater(FReports, {Serial, ++FCount, SteadyMicroseconds(), Mode});
}
