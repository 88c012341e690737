#include "Presenter.h"

#include "QtPresenter.h"
#ifdef DADAVIDU3_X11
#include "X11Presenter.h"
#endif
#ifdef DADAVIDU3_WAYLAND
#include "WaylandPresenter.h"
#endif

#include <QWidget>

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
    QMetaObject::invokeMethod(
        &Context,
        [this, Report] {
            if (OnPresented)
                OnPresented(Report);
        },
        Qt::QueuedConnection);
}

std::unique_ptr<TPresenter> CreatePresenter(QWidget* Surface, std::function<void(const TFrame&)> Paint,
                                            std::function<void()> Touch)
{
#ifdef DADAVIDU3_WAYLAND
    // Qt paints and scales the window itself on Wayland: every factor is served.
    if (auto Wayland = TWaylandPresenter::For(Surface->window(), Paint, Touch))
        return Wayland;
#endif
    (void)Touch;
#ifdef DADAVIDU3_X11
    if (auto X11 = TX11Presenter::For(Surface->window()))
        return X11;
#endif
    return std::make_unique<TQtPresenter>(std::move(Paint));
}
