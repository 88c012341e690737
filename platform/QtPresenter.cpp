#include "QtPresenter.h"

#include <chrono>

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
    using namespace std::chrono;
    const std::int64_t Now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    ReportLater(FReports, {Serial, ++FCount, Now, Mode});
}
