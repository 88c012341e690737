/*
 * Finds the native Wayland handles under a Qt window and listens for the compositor's globals on a
 * separate event queue. A TWaylandQueue makes its registry through a wrapper of the display and
 * ends its constructor with a round trip, so OnGlobal runs before the constructor returns.
 */
#include "WaylandQueue.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

TWaylandTarget WaylandTargetOf(QWidget* TopLevel)
{
    if (!TopLevel || QGuiApplication::platformName() != QLatin1String("wayland"))
        return {};
    QPlatformNativeInterface* Native = QGuiApplication::platformNativeInterface();
    // Null until the widget has a native window; the caller then gets the empty target.
    QWindow* Window = TopLevel->windowHandle();
    if (!Native || !Window)
        return {};
    TWaylandTarget T{static_cast<wl_display*>(Native->nativeResourceForIntegration("wl_display")),
                     static_cast<wl_surface*>(Native->nativeResourceForWindow("surface", Window))};
    if (!T.Display || !T.Surface)
        return {};
    return T;
}

TWaylandQueue::TWaylandQueue(wl_display* Display, TOnGlobal OnGlobal)
    : FDisplay(Display), FQueue(wl_display_create_queue(Display)),
      FWrapper(static_cast<wl_display*>(wl_proxy_create_wrapper(Display))), FOnGlobal(std::move(OnGlobal))
{
    // Set on the wrapper, so Qt's display proxy keeps its own queue and the registry is born on
    // FQueue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(FWrapper), FQueue);
    FRegistry = wl_display_get_registry(FWrapper);
    static const wl_registry_listener Listener{
        [](void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface, std::uint32_t) {
            static_cast<TWaylandQueue*>(Data)->FOnGlobal(Registry, Name, Interface);
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(FRegistry, &Listener, this);
    Roundtrip();
}

TWaylandQueue::~TWaylandQueue()
{
    // Proxies go first, the queue they are assigned to last.
    wl_registry_destroy(FRegistry);
    wl_proxy_wrapper_destroy(FWrapper);
    wl_event_queue_destroy(FQueue);
}

void TWaylandQueue::Roundtrip()
{
    wl_display_roundtrip_queue(FDisplay, FQueue);
}
