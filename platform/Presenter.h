#pragma once

#include "Bitmap32.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

// One change to the picture of a drawing surface, in the surface's coordinates.
struct TFrameOp {
    enum class TKind : std::uint8_t {
        Fill,    // Rect filled with Color
        Ellipse, // the ellipse inscribed in Rect (right and bottom exclusive), filled with Color, black rim
        Copy,    // the pixels of the frame's buffer inside Rect
    };
    TKind Kind;
    TRect Rect;
    TColor32 Color = 0;
    // Drawn by the canvas on the window; otherwise the result equals the buffer's pixels inside Rect.
    bool Canvas = false;
};

// What a surface hands over for one vblank: its changes in order, and where on the window they may show.
struct TFrame {
    const TBitmap32* Buffer = nullptr; // the source of Copy operations
    std::vector<TFrameOp> Ops;
    // The parts of the surface that no sibling in front of it covers. Nothing is shown outside them.
    std::vector<TRect> Visible;
    int OffsetX = 0; // the surface's top-left corner in its window
    int OffsetY = 0;
    bool Empty() const { return Ops.empty(); }
};

enum class TPresentMode : std::uint8_t {
    Copy,   // copied into the window at the vblank
    Flip,   // shown by a flip at the vblank
    Skip,   // replaced by a later frame before it was shown
    Notify, // no frame: the vblank passed
    Direct, // drawn at once, without a vblank clock
};

const char* PresentModeName(TPresentMode Mode);

// When a frame was lit: the vblank's counter and its time in steady_clock microseconds, as the display reports it.
struct TPresentation {
    std::uint64_t Serial = 0; // of the submission it reports
    std::uint64_t Msc = 0;
    std::int64_t Ust = 0;
    TPresentMode Mode = TPresentMode::Direct;
};

// Puts a surface's frames on a window at the display's vertical blanks and reports when each was lit. Every
// submission is followed by exactly one report, on the user-interface thread, after the submitting call has
// returned; between the two the event loop runs.
class TPresenter {
public:
    virtual ~TPresenter() = default;

    // The display server gives a vblank clock: reports carry the vblank's counter and time.
    virtual bool HasClock() const = 0;
    // Which way frames reach the display, for logs and messages.
    virtual std::string PathName() const = 0;
    // The refresh period the display claims, in microseconds; 0 when unknown.
    virtual double NominalPeriod() const { return 0; }

    // Shows the frame at vblank TargetMsc, or at the next one if that has passed (0: the next one). The serial
    // comes back in the report.
    virtual void Submit(const TFrame& Frame, std::uint64_t TargetMsc, std::uint64_t Serial) = 0;
    // Shows nothing new, and reports when vblank TargetMsc has passed.
    virtual void Notify(std::uint64_t TargetMsc, std::uint64_t Serial) = 0;
    // The window's picture is no longer known (the window was exposed, resized or made anew): the next frame
    // must bring all of it.
    virtual bool NeedsWholePicture() const = 0;

    std::function<void(const TPresentation&)> OnPresented;

protected:
    // Hands the report to OnPresented from the event loop, unless Context is gone by then.
    void ReportLater(QObject& Context, const TPresentation& Report);
};
