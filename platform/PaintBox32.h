#pragma once

#include "Bitmap32.h"
#include "Forms.h"

#include <QImage>

#include <memory>
#include <vector>

class TX11Window;

// rmFull puts the whole surface on the window at every flush; rmOptimizer only the areas whose pixels changed.
// Both show the same picture.
enum class TRepaintMode { rmFull, rmOptimizer };

class TPaintBox32;

// Drawing straight onto the surface's window: each call is on the screen when it returns.
class TCanvas {
public:
    explicit TCanvas(TPaintBox32& Owner) : FOwner(Owner) {}
    void SetBrushColor(TColor32 Color) { FBrushColor = Color; }
    TColor32 BrushColor() const { return FBrushColor; }
    // An ellipse in the bounding box (right and bottom exclusive), filled with the brush, with a solid black rim
    // one pixel wide; what lies outside it stays as it was.
    void Ellipse(int Left, int Top, int Right, int Bottom);
    void FillRect(int Left, int Top, int Right, int Bottom);

private:
    TPaintBox32& FOwner;
    TColor32 FBrushColor = clWhite32;
};

// A drawing surface with a back buffer at least as large as itself. The buffer reaches the window when it is
// flushed; a repaint asked for by the window system copies it again and never clears. Siblings in front of the
// surface are taken as opaque: nothing is drawn where they stand.
//
// On X11 the canvas and the flush draw straight on the window through the display server, which is what a frame
// that must be on the screen at once needs; Qt's own copy of the window is brought up to date from the buffer once
// the running event handler has returned. Elsewhere they paint through Qt.
class TPaintBox32 : public TControl {
public:
    explicit TPaintBox32(QWidget* Parent);
    ~TPaintBox32() override;

    TBitmap32& Buffer() { return FBuffer; }
    TCanvas& Canvas() { return FCanvas; }
    TRepaintMode RepaintMode() const { return FRepaintMode; }
    void SetRepaintMode(TRepaintMode Mode) { FRepaintMode = Mode; }

    // Puts the buffer's (0, 0)-(width, height) on the window, and returns when the display has it.
    void Flush();

protected:
    void BoundsChanged() override;
    void paintEvent(QPaintEvent* Event) override;

private:
    friend class TCanvas;
    enum class TCanvasOp { None, Ellipse, Fill };

    void CanvasDraw(TCanvasOp Op, const TRect& Box, TColor32 Color);
    bool OnScreen() const;
    TX11Window* Direct();
    // Replaces FParts with the parts of the areas that no sibling in front covers.
    void VisibleParts(const std::vector<TRect>& Areas);
    void PaintThroughQt();
    void QtCopyIsStale(const TRect& Area);

    TBitmap32 FBuffer;
    QImage FBufferImage;
    TCanvas FCanvas{*this};
    TRepaintMode FRepaintMode = TRepaintMode::rmFull;
    // Where the window shows something other than the buffer, because the canvas drew there.
    TRectList FWindowDiffers;
    TCanvasOp FPendingOp = TCanvasOp::None;
    TRect FPendingBox;
    TColor32 FPendingColor = 0;

    // Kept between frames so that a frame allocates nothing.
    std::vector<TRect> FAreas, FParts, FNext, FWindowParts;

    std::unique_ptr<TX11Window> FX11;
    WId FX11Id = 0;
    TRect FQtStale;
    bool FQtSyncPosted = false;
};
