#pragma once

#include "Bitmap32.h"

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

// Drawing straight on a top-level window's X11 window, the way a canvas draws on a window: each call goes to the
// display server at once, below Qt's backing store. Only for the common 24-bit true-colour windows; For() gives
// nothing elsewhere (the offscreen platform, Wayland, other visuals), and the caller paints through Qt instead.
class TX11Window {
public:
    static std::unique_ptr<TX11Window> For(QWidget* TopLevel);
    ~TX11Window();

    // Limits every drawing call to these rectangles, in window coordinates.
    void SetClip(const std::vector<TRect>& Rects);
    void ClearClip();
    void FillRect(const TRect& R, TColor32 Color);
    // An ellipse inscribed in the box (right and bottom exclusive), filled, with a one-pixel black rim.
    void Ellipse(const TRect& Box, TColor32 Fill);
    // Puts the pixels of Source inside From at the same place in the window, shifted by (DX, DY).
    void PutImage(const TBitmap32& Source, const TRect& From, int DX, int DY);
    // Returns when the server has carried out everything sent so far.
    void Sync();

private:
    TX11Window() = default;
    std::uint32_t Pixel(TColor32 Color) const { return Color & 0xFFFFFFu; }

    void* FConnection = nullptr; // xcb_connection_t
    std::uint32_t FWindow = 0;
    std::uint32_t FGc = 0;
    std::uint32_t FMaxRequestBytes = 0;
    std::vector<std::uint32_t> FStaging;
    std::vector<TRect> FClip; // as last sent, so that an unchanged clip is not sent again
    bool FClipped = false;
    std::vector<std::uint8_t> FClipRects; // xcb_rectangle_t, kept to avoid an allocation a call
};
