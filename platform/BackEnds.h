#pragma once

// The one place that knows the display paths: which presenter a drawing surface's window gets and which ways keep
// the screen awake, from the back ends built in (X11, Wayland, the session bus) and the platform Qt runs on. Each
// back end's factory gives nothing where it cannot serve; the choice and its order are made here alone, so that no
// base header or source includes a back end's.

#include "Presenter.h"
#include "ScreenAwake.h"

#include <functional>
#include <memory>

class QWidget;

// The presenter for a surface's window: X11 Present or Wayland's presentation time where the display server has
// it, Qt's own painting otherwise. Paint is how the Qt and Wayland paths put a frame on the window (the surface
// repaints itself through Qt); Touch has Qt commit the window again with its picture unchanged.
std::unique_ptr<TPresenter> CreatePresenter(QWidget* Surface, std::function<void(const TFrame&)> Paint,
                                            std::function<void()> Touch);

// Every way there is: the X server's screensaver suspension or the Wayland compositor's idle inhibitor for the
// window's surface, and the desktops' inhibitors on the session bus (the freedesktop screensaver's and GNOME's
// session manager's). Where there is none, holding does nothing. The window must have its native window.
std::unique_ptr<TScreenAwake> CreateScreenAwake(QWidget& Window);
