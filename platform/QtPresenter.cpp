#include "QtPresenter.h"

#include <chrono>

void TQtPresenter::Submit(const TFrame& Frame, std::uint64_t, std::uint64_t Serial)
{
    FPaint(Frame);
    ReportLater(Serial, TPresentMode::Direct);
}

void TQtPresenter::Notify(std::uint64_t, std::uint64_t Serial)
{
    ReportLater(Serial, TPresentMode::Notify);
}

void TQtPresenter::ReportLater(std::uint64_t Serial, TPresentMode Mode)
{
    using namespace std::chrono;
    const std::int64_t Now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    const std::uint64_t Msc = ++FCount;
    QMetaObject::invokeMethod(
        &FReports,
        [this, Serial, Msc, Now, Mode] {
            if (OnPresented)
                OnPresented({Serial, Msc, Now, Mode});
        },
        Qt::QueuedConnection);
}
