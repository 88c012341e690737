#pragma once

#include "Bitmap32.h"
#include "Ellipse.h"
#include "Forms.h"
#include "Presenter.h"

#include <QImage>

class QPainter;

#include <functional>
#include <memory>
#include <vector>

// rmFull puts the whole surface on the window at every flush; rmOptimizer only the areas whose pixels changed.
// Both show the same picture.
enum class TRepaintMode { rmFull, rmOptimizer };

class TPaintBox32;

// Drawing straight onto the surface's window: each call goes into the frame being built and shows with it.
class TCanvas {
public:
    explicit TCanvas(TPaintBox32& Owner) : FOwner(Owner) {}
    void SetBrushColor(TColor32 Color) { FBrushColor = Color; }
    // An ellipse in the bounding box (right and bottom exclusive), filled with the brush, with a solid black rim
    // one pixel wide; what lies outside it stays as it was.
    void Ellipse(int Left, int Top, int Right, int Bottom);
    void FillRect(int Left, int Top, int Right, int Bottom);

private:
    TPaintBox32& FOwner;
    TColor32 FBrushColor = clWhite32;
};

// A drawing surface with a back buffer at least as large as itself, both in the window's bitmap pixels
// (PixelWidth x PixelHeight; see BitmapScale), as are the canvas's coordinates. What the canvas draws and what a flush takes
// from the buffer make up a frame; Present hands the frame to the display for a vertical blank, and OnPresented
// tells when it was lit. A repaint asked for by the window system copies the buffer again and never clears.
// Siblings in front of the surface are taken as opaque: nothing is drawn where they stand.
//
// The surface is the one place that knows what changed: a frame carries only the changed areas, as solid fills
// where the buffer's changes were fills and as pixels otherwise.
class TPaintBox32 : public TControl {
public:
    explicit TPaintBox32(QWidget* Parent);
    ~TPaintBox32() override;

    TBitmap32& Buffer() { return FBuffer; }
    TCanvas& Canvas() { return FCanvas; }
    TRepaintMode RepaintMode() const { return FRepaintMode; }
    void SetRepaintMode(TRepaintMode Mode) { FRepaintMode = Mode; }

    // Adds the buffer's (0, 0)-(width, height) to the frame being built, as far as it changed since the last
    // flush.
    void Flush();
    // Hands the frame built so far to the display, to be lit at vblank TargetMsc (0: the next vblank). Exactly
    // one OnPresented follows, after this call has returned.
    std::uint64_t Present(std::uint64_t TargetMsc = 0);
    // Shows nothing new; OnPresented follows once vblank TargetMsc has passed. Both return the serial that the
    // report carries.
    std::uint64_t WaitForVblank(std::uint64_t TargetMsc);
    std::function<void(const TPresentation&)> OnPresented;

    // The way to the display, made when the window is first on the screen and anew when its window is.
    TPresenter* Presenter();
    bool HasVblankClock() { return Presenter() && Presenter()->HasClock(); }
    // Takes the place of the display's presenter, for tests; nullptr returns to the display's own.
    void SetPresenter(std::unique_ptr<TPresenter> Presenter);
    // A presenter that paints this surface through Qt, with no vblank clock, whatever the display offers.
    std::unique_ptr<TPresenter> QtPresenter();
    // The presenter the display offers for this surface now, as the surface would make it for itself.
    std::unique_ptr<TPresenter> DisplayPresenter();

protected:
    void BoundsChanged() override;
    void paintEvent(QPaintEvent* Event) override;

private:
    friend class TCanvas;

    void CanvasDraw(TFrameOp::TKind Kind, const TRect& Box, TColor32 Color);
    // The surface in its bitmap pixels, and areas of it between those and Qt's logical pixels: outward, every
    // pixel the area touches; inward, only those it covers whole.
    TRect Bounds() const;
    QRect ToLogical(const TRect& R, bool Outward) const;
    TRect ToPixels(const QRect& R, bool Outward) const;
    bool OnScreen() const;
    // The parts of the surface that no sibling in front covers.
    void VisibleParts(std::vector<TRect>& Out);
    void PaintThroughQt(const TFrame& Frame);
    void TouchThroughQt();
    void Presented(const TPresentation& P);
    void ReportLater(std::uint64_t Serial, TPresentMode Mode);
    void QtCopyIsStale(const TRect& Area);
    void SyncQtCopy();

    TBitmap32 FBuffer;
    // What changed in the buffer since the last flush.
    TBitmapChanges FChanges;
    QImage FBufferImage;
    TCanvas FCanvas{*this};
    TRepaintMode FRepaintMode = TRepaintMode::rmFull;
    // Where the window shows something other than the buffer, because the canvas drew there.
    TRectList FWindowDiffers;
    void PaintOp(QPainter& Painter, const TFrameOp& Op);
    // A frame being painted through Qt, and the canvas's last operation.
    const TFrame* FPaintingFrame = nullptr;
    TFrameOp FLastCanvasOp{TFrameOp::TKind::Copy, {}};
    std::vector<TEllipseRow> FRows;

    TFrame FFrame; // the frame being built; kept between frames so that a frame allocates nothing
    std::vector<TRect> FParts, FNext;

    std::unique_ptr<TPresenter> FPresenter;
    bool FOwnPresenter = true; // made for the window, not set by a test
    WId FPresenterWindow = 0;
    qreal FPresenterRatio = 0;
    std::vector<std::uint64_t> FInFlight; // serials submitted and not yet reported
    std::uint64_t FLocalSerial = 0;
    // Qt's own copy of the surface, which it shows when the window is exposed, lags behind frames presented past
    // it; it is brought up to date once no frame is on its way.
    TRect FQtStale;
    bool FQtSyncPosted = false;
};
