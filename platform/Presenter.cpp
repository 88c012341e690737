/*
 * Turns present modes into fixed lowercase words and delivers presenters' reports through Qt's
 * event queue.
 */
#include "Presenter.h"

#include <QObject>

const char* PresentModeName(TPresentMode Mode)
{
    switch (Mode) {
    case TPresentMode::Copy:
        return "copy";
    case TPresentMode::Flip:
        return "flip";
    case TPresentMode::Skip:
        return "skip";
    case TPresentMode::Notify:
        return "notify";
    case TPresentMode::Direct:
        return "direct";
    }
    return "";
}

void TPresenter::ReportLater(QObject& Context, const TPresentation& Report)
{
    // The lambda holds its own copy of the report, since the caller's may be gone when the queued
    // call runs.
    QMetaObject::invokeMethod(
        &Context,
        [this, Report] {
            // Tested at delivery, so the handler set by then gets the report.
            if (OnPresented)
                OnPresented(Report);
        },
        Qt::QueuedConnection);
}
