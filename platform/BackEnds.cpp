/*
 * Tries the compiled-in back ends at run time and gives the caller sole ownership of the result.
 * For a presenter the first factory to return one wins, Wayland before X11, with Qt's painting as
 * the fallback; the ways to keep the screen awake are gathered in one object instead.
 */
#include "BackEnds.h"

#include "QtPresenter.h"
#ifdef DADAVIDU3_X11
#include "X11Presenter.h"
#include "X11ScreenAwake.h"
#endif
#ifdef DADAVIDU3_WAYLAND
#include "WaylandPresenter.h"
#include "WaylandScreenAwake.h"
#endif
#ifdef DADAVIDU3_DBUS
#include "DBusScreenAwake.h"
#endif

#include <QGuiApplication>
#include <QWidget>

std::unique_ptr<TPresenter> CreatePresenter(QWidget* Surface, std::function<void(const TFrame&)> Paint,
                                            std::function<void()> Touch)
{
#ifdef DADAVIDU3_WAYLAND
    // Qt paints and scales the window itself on Wayland: every factor is served.
    if (auto Wayland = TWaylandPresenter::For(Surface->window(), Paint, Touch))
        return Wayland;
#endif
    (void)Surface;
    (void)Touch;
#ifdef DADAVIDU3_X11
    if (auto X11 = TX11Presenter::For(Surface->window()))
        return X11;
#endif
    // Paint is moved only at this last use; the Wayland attempt gets it unmoved, so a null result
    // there leaves it intact.
    return std::make_unique<TQtPresenter>(std::move(Paint));
}

std::unique_ptr<TScreenAwake> CreateScreenAwake(QWidget& Window)
{
    (void)Window;
    auto All = std::make_unique<TScreenAwakeAll>();
    const QString Platform = QGuiApplication::platformName();
    (void)Platform;
#ifdef DADAVIDU3_X11
    if (Platform == QLatin1String("xcb"))
        All->Add(CreateX11ScreenAwake());
#endif
#ifdef DADAVIDU3_WAYLAND
    if (Platform == QLatin1String("wayland"))
        All->Add(CreateWaylandScreenAwake(Window));
#endif
#ifdef DADAVIDU3_DBUS
    // Without a session bus this factory returns null, so Add has to accept null.
    All->Add(CreateDBusScreenAwake(QStringLiteral("freedesktop")));
    All->Add(CreateDBusScreenAwake(QStringLiteral("gnome")));
#endif
    return All;
}
