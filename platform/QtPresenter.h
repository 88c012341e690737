#pragma once

#include "Presenter.h"

#include <QObject>

// Frames painted through Qt as soon as they are submitted, where the display gives no vblank clock (the offscreen
// platform, an X server without Present). Each report follows from the event loop, timed by the steady clock
// when Qt has painted the frame and the display server has taken it.
class TQtPresenter : public TPresenter {
public:
    explicit TQtPresenter(std::function<void(const TFrame&)> Paint) : FPaint(std::move(Paint)) {}

    bool HasClock() const override { return false; }
    std::string PathName() const override { return "Qt painting, no vblank clock"; }
    void Submit(const TFrame& Frame, std::uint64_t TargetMsc, std::uint64_t Serial) override;
    void Notify(std::uint64_t TargetMsc, std::uint64_t Serial) override;
    bool NeedsWholePicture() const override { return false; }

private:
    void Report(std::uint64_t Serial, TPresentMode Mode);

    std::function<void(const TFrame&)> FPaint;
    std::uint64_t FCount = 0;
    QObject FReports; // reports still queued when the presenter goes are dropped with it
};
