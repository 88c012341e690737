/*
 * Integer rectangle arithmetic for clipping and merging areas. Intersect does not tidy its result,
 * so callers test IsEmpty before they use it.
 */
#pragma once

#include <algorithm>

// A rectangle with left and top inclusive, right and bottom exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(const TRect& Inner) const
    {
        return Inner.Left >= Left && Inner.Top >= Top && Inner.Right <= Right && Inner.Bottom <= Bottom;
    }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// Rectangles that lie apart give an inverted result: columns 0 to 10 and 20 to 30 give Left 20,
// Right 10, which IsEmpty reports.
constexpr TRect Intersect(const TRect& A, const TRect& B)
{
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

// The bounding box, gaps included; an empty side is ignored, so its coordinates cannot stretch the
// result.
constexpr TRect Union(const TRect& A, const TRect& B)
{
    if (A.IsEmpty())
        return B;
    if (B.IsEmpty())
        return A;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}
