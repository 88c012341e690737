#pragma once

#include <memory>

class QString;
class QWidget;

// Keeps the screen from blanking and the screensaver from starting while a window is on it: a timing test may run
// unattended for hours. Held from Hold to Release, or to the end of this object; both may be called again.
class TScreenAwake {
public:
    virtual ~TScreenAwake() = default;
    virtual void Hold() = 0;
    virtual void Release() = 0;
};

// Every way there is: the X server's screensaver suspension or the Wayland compositor's idle inhibitor for the
// window's surface, and the desktops' inhibitors on the session bus (the freedesktop screensaver's and GNOME's
// session manager's). Where there is none, holding does
// nothing. The window must have its native window.
std::unique_ptr<TScreenAwake> CreateScreenAwake(QWidget& Window);

#ifdef DADAVIDU3_X11
std::unique_ptr<TScreenAwake> CreateX11ScreenAwake();
#endif
#ifdef DADAVIDU3_WAYLAND
std::unique_ptr<TScreenAwake> CreateWaylandScreenAwake(QWidget& Window);
#endif
#ifdef DADAVIDU3_DBUS
// A desktop's inhibitor on the session bus: "freedesktop" (org.freedesktop.ScreenSaver) or "gnome"
// (org.gnome.SessionManager). Nothing where there is no session bus.
std::unique_ptr<TScreenAwake> CreateDBusScreenAwake(const QString& Desktop);
#endif
