/*
 * Keeps the session from going idle by holding an inhibitor object on the window's surface. The
 * manager is bound while the queue is being constructed, and the factory hands out an object only
 * if that succeeded, so Hold uses FManager unchecked.
 */
#include "WaylandScreenAwake.h"

#include "WaylandQueue.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <memory>
#include <string>

namespace {

// The compositor's idle inhibitor for the window's surface: no blanking, dimming or locking while the surface is
// visible.
class TWaylandScreenAwake : public TScreenAwake {
public:
    explicit TWaylandScreenAwake(const TWaylandTarget& Target)
        : FDisplay(Target.Display), FSurface(Target.Surface),
          FQueue(std::make_unique<TWaylandQueue>(
              Target.Display, [this](wl_registry* Registry, std::uint32_t Name, const char* Interface) {
                  // Only the first matching global is bound, which leaves one manager to destroy.
                  if (!FManager && std::string(Interface) == zwp_idle_inhibit_manager_v1_interface.name)
                      FManager = static_cast<zwp_idle_inhibit_manager_v1*>(
                          wl_registry_bind(Registry, Name, &zwp_idle_inhibit_manager_v1_interface, 1));
              }))
    {
    }
    ~TWaylandScreenAwake() override
    {
        // The inhibitor goes before its manager, and both before FQueue, which is destroyed after
        // this body.
        Release();
        if (FManager)
            zwp_idle_inhibit_manager_v1_destroy(FManager);
    }

    // False where the compositor has no inhibit manager.
    bool Bound() const { return FManager != nullptr; }

    void Hold() override
    {
        // Holds are not counted: after two calls, one Release ends the inhibition.
        if (FInhibitor)
            return;
        FInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(FManager, FSurface);
        // The request would otherwise wait in the client's buffer until something else flushed the
        // connection.
        wl_display_flush(FDisplay);
    }

    void Release() override
    {
        if (!FInhibitor)
            return;
        zwp_idle_inhibitor_v1_destroy(FInhibitor);
        // Makes a second Release do nothing and lets a later Hold create a fresh inhibitor.
        FInhibitor = nullptr;
        wl_display_flush(FDisplay);
    }

private:
    wl_display* FDisplay;
    wl_surface* FSurface;
    zwp_idle_inhibit_manager_v1* FManager = nullptr;
    zwp_idle_inhibitor_v1* FInhibitor = nullptr;
    std::unique_ptr<TWaylandQueue> FQueue; // last: the globals it lists are bound into the members above
};

} // namespace

std::unique_ptr<TScreenAwake> CreateWaylandScreenAwake(QWidget& Window)
{
    const TWaylandTarget Target = WaylandTargetOf(&Window);
    if (!Target.Display)
        return nullptr;
    auto Awake = std::make_unique<TWaylandScreenAwake>(Target);
    if (!Awake->Bound())
        return nullptr;
    return Awake;
}
