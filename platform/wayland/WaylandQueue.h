#pragma once

#include <cstdint>
#include <functional>

class QWidget;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_surface;

// The Wayland display and surface under a window of Qt's wayland platform; both null where there are none.
struct TWaylandTarget {
    wl_display* Display = nullptr;
    wl_surface* Surface = nullptr;
};
TWaylandTarget WaylandTargetOf(QWidget* TopLevel);

// An event queue of its own on Qt's connection to the compositor, with a registry on it: the globals bound
// through it, and their events, are handled apart from Qt's.
class TWaylandQueue {
public:
    using TOnGlobal = std::function<void(wl_registry* Registry, std::uint32_t Name, const char* Interface)>;

    // Tells OnGlobal of each of the compositor's globals, all of them before it returns.
    TWaylandQueue(wl_display* Display, TOnGlobal OnGlobal);
    TWaylandQueue(const TWaylandQueue&) = delete;
    TWaylandQueue& operator=(const TWaylandQueue&) = delete;
    // The queue's own objects must be gone before it.
    ~TWaylandQueue();

    // Waits until the compositor has answered everything asked on this queue.
    void Roundtrip();
    wl_event_queue* Queue() const { return FQueue; }

private:
    wl_display* FDisplay;
    wl_event_queue* FQueue;
    wl_display* FWrapper;
    wl_registry* FRegistry;
    TOnGlobal FOnGlobal;
};
