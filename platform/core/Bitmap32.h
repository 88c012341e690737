#pragma once

#include "Color32.h"
#include "Rect.h"

#include <cstddef>
#include <vector>

// A short list of rectangles that together cover a set of pixels. It never allocates after construction: once
// it is full, everything it holds is merged into one bounding rectangle, which still covers every pixel.
class TRectList {
public:
    static constexpr std::size_t Capacity = 8;

    TRectList() { Rects.reserve(Capacity); }
    TRectList(const TRectList& Other) : TRectList() { Rects = Other.Rects; }
    TRectList& operator=(const TRectList& Other) = default;
    void Add(const TRect& R);
    void RemoveInside(const TRect& Outer);
    void Clear() { Rects.clear(); }
    bool IsEmpty() const { return Rects.empty(); }
    const std::vector<TRect>& Items() const { return Rects; }

private:
    std::vector<TRect> Rects;
};

// A rectangle filled with one colour.
struct TFill {
    TRect Rect;
    TColor32 Color;
};

// Told of every change to a bitmap's pixels as it is made: by a screen that shows the bitmap, say, to send only
// what changed.
class TBitmapWatcher {
public:
    // A solid fill or line in one colour.
    virtual void Filled(const TRect& R, TColor32 Color) = 0;
    // Pixels written some other way, or all of them at a change of size.
    virtual void Written(const TRect& R) = 0;

protected:
    ~TBitmapWatcher() = default;
};

// 32-bit pixels, rows top-down, with a clip rectangle that every drawing call is cut to.
//
// The bitmap knows this of its content: every pixel outside Exceptions() holds Background(), so filling the whole
// bitmap with the colour it already holds touches only the exceptions. A watcher, if one is set, learns of every
// change; a copy of the bitmap has none of its own.
class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(const TBitmap32& Other);
    // The pixels, size and clip rectangle of the other; this bitmap's watcher stays and learns of the change.
    TBitmap32& operator=(const TBitmap32& Other);

    void SetWatcher(TBitmapWatcher* Watcher) { FWatcher = Watcher; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }

    // A negative side counts as 0. Any change of size zeroes every pixel and resets the clip rectangle.
    void SetSize(int NewWidth, int NewHeight);

    TRect ClipRect() const { return FClipRect; }
    void SetClipRect(const TRect& R) { FClipRect = Intersect(R, BoundsRect()); }

    void FillRect(int Left, int Top, int Right, int Bottom, TColor32 Color);
    void FillRect(const TRect& R, TColor32 Color) { FillRect(R.Left, R.Top, R.Right, R.Bottom, Color); }
    // Fills the clip rectangle.
    void Clear(TColor32 Color) { FillRect(FClipRect, Color); }
    void HorzLine(int X1, int Y, int X2, TColor32 Color);
    void VertLine(int X, int Y1, int Y2, TColor32 Color);

    TColor32 Pixel(int X, int Y) const { return Pixels[std::size_t(Y) * std::size_t(FWidth) + std::size_t(X)]; }
    const TColor32* ScanLine(int Y) const { return Pixels.data() + std::size_t(Y) * std::size_t(FWidth); }
    TColor32* Bits() { return Pixels.data(); }
    const TColor32* Bits() const { return Pixels.data(); }
    // Callers that write through Bits() report the area they wrote.
    void Changed(const TRect& R);

    TColor32 Background() const { return FBackground; }
    const std::vector<TRect>& Exceptions() const { return FExceptions.Items(); }

    bool operator==(const TBitmap32& Other) const
    {
        return FWidth == Other.FWidth && FHeight == Other.FHeight && Pixels == Other.Pixels;
    }

private:
    void Fill(const TRect& R, TColor32 Color);
    void Drawn(const TRect& R, TColor32 Color);

    int FWidth = 0;
    int FHeight = 0;
    std::vector<TColor32> Pixels;
    TRect FClipRect;
    TColor32 FBackground = 0;
    TRectList FExceptions;
    TBitmapWatcher* FWatcher = nullptr;
};

// What changed in a bitmap since the last Reset, as the bitmap tells its watcher: the areas, so that only those
// reach the screen again; and while every change was a solid fill or line, those fills in order, which replayed
// on a copy of the bitmap as it stood at the reset give the bitmap as it stands now.
class TBitmapChanges : public TBitmapWatcher {
public:
    TBitmapChanges() { FFills.reserve(FillsCapacity); }

    void Filled(const TRect& R, TColor32 Color) override;
    void Written(const TRect& R) override;

    const std::vector<TRect>& ChangedRects() const { return FChanged.Items(); }
    bool FillsKnown() const { return FFillsKnown; }
    const std::vector<TFill>& Fills() const { return FFills; }
    void Reset();

private:
    static constexpr std::size_t FillsCapacity = 32;

    TRectList FChanged;
    std::vector<TFill> FFills;
    bool FFillsKnown = true;
};
