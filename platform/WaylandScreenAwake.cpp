/*
 * Keeps the screen on under Wayland through the idle-inhibit protocol. The factory borrows Qt's
 * display connection and the window's surface, and hands out an object only once Bind has found
 * the compositor's manager. Hold then creates an inhibitor on the surface and Release destroys it.
 * The display and surface stay Qt's; everything else is freed by the destructor.
 */
#include "ScreenAwake.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <string>

namespace {

// The compositor's idle inhibitor for the window's surface: no blanking, dimming or locking while the surface is
// visible.
class TWaylandScreenAwake : public TScreenAwake {
public:
    TWaylandScreenAwake(wl_display* Display, wl_surface* Surface) : FDisplay(Display), FSurface(Surface) {}
    ~TWaylandScreenAwake() override
    {
        // The inhibitor goes first and the queue last, because the proxies made here are attached
        // to that queue and must be gone before it is.
        Release();
        if (FManager)
            zwp_idle_inhibit_manager_v1_destroy(FManager);
        if (FRegistry)
            wl_registry_destroy(FRegistry);
        if (FWrapper)
            wl_proxy_wrapper_destroy(FWrapper);
        if (FQueue)
            wl_event_queue_destroy(FQueue);
    }

    // Finds the compositor's inhibit manager on a queue of this object's own. False if it has none.
    bool Bind()
    {
        FQueue = wl_display_create_queue(FDisplay);
        // The registry is created through a wrapper so that it belongs to the private queue from
        // the start. Setting the queue on the display itself would change where Qt's own objects
        // deliver their events.
        FWrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(FDisplay));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(FWrapper), FQueue);
        FRegistry = wl_display_get_registry(FWrapper);
        static const wl_registry_listener Listener{
            [](void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface, std::uint32_t) {
                auto* Self = static_cast<TWaylandScreenAwake*>(Data);
                if (!Self->FManager && std::string(Interface) == zwp_idle_inhibit_manager_v1_interface.name)
                    Self->FManager = static_cast<zwp_idle_inhibit_manager_v1*>(
                        wl_registry_bind(Registry, Name, &zwp_idle_inhibit_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(FRegistry, &Listener, this);
        // One round trip is enough: the compositor announces its globals in answer to the registry
        // request, before it answers the sync that ends the wait.
        wl_display_roundtrip_queue(FDisplay, FQueue);
        return FManager != nullptr;
    }

    void Hold() override
    {
        if (FInhibitor)
            return;
        // FManager must be set, which the factory ensures by dropping an object whose Bind failed.
        FInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(FManager, FSurface);
        // Requests wait in the client's buffer until flushed; without this the inhibitor would
        // start only at some later flush.
        wl_display_flush(FDisplay);
    }

    void Release() override
    {
        if (!FInhibitor)
            return;
        zwp_idle_inhibitor_v1_destroy(FInhibitor);
        FInhibitor = nullptr;
        wl_display_flush(FDisplay);
    }

private:
    wl_display* FDisplay;
    wl_surface* FSurface;
    wl_event_queue* FQueue = nullptr;
    wl_display* FWrapper = nullptr;
    wl_registry* FRegistry = nullptr;
    zwp_idle_inhibit_manager_v1* FManager = nullptr;
    zwp_idle_inhibitor_v1* FInhibitor = nullptr;
};

} // namespace

std::unique_ptr<TScreenAwake> CreateWaylandScreenAwake(QWidget& Window)
{
    QPlatformNativeInterface* Native = QGuiApplication::platformNativeInterface();
    // Null until the widget has a native window, so this must be called after that window is
    // created.
    QWindow* Handle = Window.windowHandle();
    if (!Native || !Handle)
        return nullptr;
    auto* Display = static_cast<wl_display*>(Native->nativeResourceForIntegration("wl_display"));
    auto* Surface = static_cast<wl_surface*>(Native->nativeResourceForWindow("surface", Handle));
    if (!Display || !Surface)
        return nullptr;
    auto Awake = std::make_unique<TWaylandScreenAwake>(Display, Surface);
    if (!Awake->Bind())
        return nullptr;
    return Awake;
}
