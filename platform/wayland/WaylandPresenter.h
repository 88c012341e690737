#pragma once

#include "Presenter.h"
#include "WaylandQueue.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QSocketNotifier;
class QWidget;
struct wp_presentation;
struct wp_presentation_feedback;

// Frames on a native Wayland session, timed by the compositor's presentation-time protocol. Qt paints and
// commits each frame through its own surface; just before, the presenter asks wp_presentation for feedback on
// that commit, on an event queue of its own, and the feedback's presented event gives the vblank's counter and
// the time the frame turned into light. A wait for a vblank with nothing new commits the surface unchanged (one
// pixel repainted), so that it too is timed by the compositor. For() gives nothing where the session is not
// Wayland or the compositor lacks the protocol.
class TWaylandPresenter : public TPresenter {
public:
    // Paint puts a frame on the window through Qt; Touch commits the window with no change to its picture.
    static std::unique_ptr<TWaylandPresenter> For(QWidget* TopLevel, std::function<void(const TFrame&)> Paint,
                                                  std::function<void()> Touch);
    ~TWaylandPresenter() override;

    bool HasClock() const override { return true; }
    std::string PathName() const override;
    double NominalPeriod() const override { return FRefreshNs / 1000.0; }
    void Submit(const TFrame& Frame, std::uint64_t TargetMsc, std::uint64_t Serial) override;
    void Notify(std::uint64_t TargetMsc, std::uint64_t Serial) override;
    bool NeedsWholePicture() const override { return false; }

    // Protocol callbacks.
    void Global(wl_registry* Registry, std::uint32_t Name, const char* Interface);
    void ClockId(std::uint32_t Clock) { FClockId = Clock; }
    void Presented(wp_presentation_feedback* Feedback, std::uint64_t Seconds, std::uint32_t Nanoseconds,
                   std::uint32_t Refresh, std::uint64_t Seq, std::uint32_t Flags);
    void Discarded(wp_presentation_feedback* Feedback);

private:
    TWaylandPresenter() = default;
    void Ask(std::uint64_t Serial, bool Frame);
    void Dispatch();

    std::function<void(const TFrame&)> FPaint;
    std::function<void()> FTouch;
    wl_display* FDisplay = nullptr;
    wl_surface* FSurface = nullptr;
    std::unique_ptr<TWaylandQueue> FQueue;
    wp_presentation* FPresentation = nullptr;
    std::uint32_t FClockId = 1; // CLOCK_MONOTONIC until the compositor says otherwise
    std::uint32_t FRefreshNs = 0;
    std::uint32_t FFlags = 0;
    struct TPending {
        wp_presentation_feedback* Feedback;
        std::uint64_t Serial;
        bool Frame;
    };
    std::vector<TPending> FPending;
    std::unique_ptr<QSocketNotifier> FNotifier;
    // Qt reads the same socket; what it read for this queue is picked up while feedback is awaited.
    QTimer FPoll;
    QObject FReports;
};
