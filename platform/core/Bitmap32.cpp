/*
 * Draws into a pixel array while remembering which areas may differ from one background colour, so
 * that a fill in that colour touches only those. Drawing adds to this list of exceptions and tells
 * the watcher, if there is one, what was painted. TBitmapChanges gathers such reports as a changed
 * area and a list of fills, which it gives up once a plain write or too many fills arrive.
 */
#include "Bitmap32.h"

#include <algorithm>

namespace {
// Two rectangles side by side over the same rows, such as the two columns of a line, make one.
bool SideBySide(const TRect& A, const TRect& B)
{
    return A.Top == B.Top && A.Bottom == B.Bottom && (A.Right == B.Left || B.Right == A.Left);
}
} // namespace

// The list covers at least every area added, and may cover more.
void TRectList::Add(const TRect& R)
{
    if (R.IsEmpty())
        return;
    for (TRect& Existing : Rects) {
        if (Existing.Contains(R))
            return;
        if (SideBySide(Existing, R)) {
            const TRect Merged = Union(Existing, R);
            // The erase invalidates the loop, so it ends here. The merged rectangle is added
            // afresh because it may now contain or adjoin others; each round starts with a shorter
            // list, so this ends.
            Rects.erase(Rects.begin() + (&Existing - Rects.data()));
            Add(Merged);
            return;
        }
    }
    RemoveInside(R);
    // A full list collapses into one bounding box, which may cover too much but misses nothing.
    if (Rects.size() == Capacity) {
        TRect Bounds = R;
        for (const TRect& Existing : Rects)
            Bounds = Union(Bounds, Existing);
        Rects.clear();
        Rects.push_back(Bounds);
        return;
    }
    Rects.push_back(R);
}

void TRectList::RemoveInside(const TRect& Outer)
{
    std::erase_if(Rects, [&](const TRect& R) { return Outer.Contains(R); });
}

// The other bitmap's watcher is not copied, so drawing on the copy is not reported to it.
TBitmap32::TBitmap32(const TBitmap32& Other)
    : FWidth(Other.FWidth), FHeight(Other.FHeight), Pixels(Other.Pixels), FClipRect(Other.FClipRect),
      FBackground(Other.FBackground), FExceptions(Other.FExceptions)
{
}

TBitmap32& TBitmap32::operator=(const TBitmap32& Other)
{
    if (this == &Other)
        return *this;
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
    Pixels = Other.Pixels;
    FClipRect = Other.FClipRect;
    FBackground = Other.FBackground;
    FExceptions = Other.FExceptions;
    // This bitmap keeps its own watcher, which is told that everything changed, at the new size.
    if (FWatcher)
        FWatcher->Written(BoundsRect());
    return *this;
}

// Negative sizes count as 0. An unchanged size keeps pixels and clip; otherwise both start anew,
// with background 0 matching the zeroed pixels.
void TBitmap32::SetSize(int NewWidth, int NewHeight)
{
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == FWidth && NewHeight == FHeight)
        return;
    FWidth = NewWidth;
    FHeight = NewHeight;
    Pixels.assign(std::size_t(FWidth) * std::size_t(FHeight), 0);
    FClipRect = BoundsRect();
    FBackground = 0;
    FExceptions.Clear();
    if (FWatcher)
        FWatcher->Written(BoundsRect());
}

// Does no clipping: R must lie within the bitmap.
void TBitmap32::Fill(const TRect& R, TColor32 Color)
{
    for (int Y = R.Top; Y < R.Bottom; ++Y) {
        TColor32* Row = Pixels.data() + std::size_t(Y) * std::size_t(FWidth);
        std::fill(Row + R.Left, Row + R.Right, Color);
    }
}

void TBitmap32::Drawn(const TRect& R, TColor32 Color)
{
    if (FWatcher)
        FWatcher->Filled(R, Color);
    // Drawing in the background colour needs no new exception; older ones stay, as they only say
    // that pixels may differ.
    if (Color != FBackground)
        FExceptions.Add(R);
}

void TBitmap32::Changed(const TRect& R)
{
    const TRect Cut = Intersect(R, BoundsRect());
    FExceptions.Add(Cut);
    if (FWatcher)
        FWatcher->Written(Cut);
}

void TBitmap32::FillRect(int Left, int Top, int Right, int Bottom, TColor32 Color)
{
    const TRect R = Intersect({Left, Top, Right, Bottom}, FClipRect);
    if (R.IsEmpty())
        return;
    if (Color == FBackground) {
        // Outside the exceptions the pixels already hold this colour.
        for (const TRect& E : FExceptions.Items()) {
            const TRect Part = Intersect(E, R);
            if (!Part.IsEmpty()) {
                Fill(Part, Color);
                if (FWatcher)
                    FWatcher->Filled(Part, Color);
            }
        }
        // Done after the loop, which walks the same list. Exceptions only partly covered stay
        // whole: with {10, 10, 20, 20} and a fill of {0, 0, 15, 30}, just {10, 10, 15, 20} is
        // painted and the entry remains.
        FExceptions.RemoveInside(R);
        return;
    }
    Fill(R, Color);
    if (FWatcher)
        FWatcher->Filled(R, Color);
    // Only a fill of the whole bitmap can change the background, since just then do all pixels
    // share the colour.
    if (R == BoundsRect()) {
        FBackground = Color;
        FExceptions.Clear();
    } else {
        FExceptions.Add(R);
    }
}

void TBitmap32::HorzLine(int X1, int Y, int X2, TColor32 Color)
{
    // Both ends are drawn; a line on a row outside the clip rectangle draws nothing.
    if (X2 < X1)
        std::swap(X1, X2);
    if (Y < FClipRect.Top || Y >= FClipRect.Bottom)
        return;
    X1 = std::max(X1, FClipRect.Left);
    // The clip's right edge is exclusive but the line's end is included, hence -1 here and +1
    // below.
    X2 = std::min(X2, FClipRect.Right - 1);
    if (X1 > X2)
        return;
    TColor32* Row = Pixels.data() + std::size_t(Y) * std::size_t(FWidth);
    std::fill(Row + X1, Row + X2 + 1, Color);
    Drawn({X1, Y, X2 + 1, Y + 1}, Color);
}

void TBitmap32::VertLine(int X, int Y1, int Y2, TColor32 Color)
{
    // Both ends are drawn; a line in a column outside the clip rectangle draws nothing.
    if (Y2 < Y1)
        std::swap(Y1, Y2);
    if (X < FClipRect.Left || X >= FClipRect.Right)
        return;
    Y1 = std::max(Y1, FClipRect.Top);
    Y2 = std::min(Y2, FClipRect.Bottom - 1);
    if (Y1 > Y2)
        return;
    TColor32* P = Pixels.data() + std::size_t(Y1) * std::size_t(FWidth) + std::size_t(X);
    for (int Y = Y1; Y <= Y2; ++Y, P += FWidth)
        *P = Color;
    Drawn({X, Y1, X + 1, Y2 + 1}, Color);
}

void TBitmapChanges::Filled(const TRect& R, TColor32 Color)
{
    FChanged.Add(R);
    if (!FFillsKnown)
        return;
    // Only the latest fill is merged, which keeps the painting order: {0, 5, 10, 6} then {10, 5,
    // 20, 6} in one colour become {0, 5, 20, 6}.
    if (!FFills.empty() && FFills.back().Color == Color && SideBySide(FFills.back().Rect, R)) {
        FFills.back().Rect = Union(FFills.back().Rect, R);
        return;
    }
    // A partial list would mislead, so it is dropped whole; the changed area is still kept.
    if (FFills.size() == FillsCapacity) {
        FFills.clear();
        FFillsKnown = false;
        return;
    }
    FFills.push_back({R, Color});
}

// Written pixels have no single colour, so fills can no longer describe the change until Reset.
void TBitmapChanges::Written(const TRect& R)
{
    FChanged.Add(R);
    FFills.clear();
    FFillsKnown = false;
}

void TBitmapChanges::Reset()
{
    FChanged.Clear();
    FFills.clear();
    FFillsKnown = true;
}
