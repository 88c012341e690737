/*
 * Half-open integer rectangles and the set operations on them: intersection, bounding union and
 * subtraction. An empty result is an ordinary value, to be tested with IsEmpty before its sides
 * are used.
 */
#pragma once

#include <algorithm>
#include <vector>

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

constexpr TRect Intersect(const TRect& A, const TRect& B)
{
    // Rectangles that do not meet give inverted sides: spans [0, 2) and [5, 8) give Left 5 and
    // Right 2, which IsEmpty reports.
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

constexpr TRect Union(const TRect& A, const TRect& B)
{
    // An empty operand is passed over, or its coordinates would stretch the box.
    if (A.IsEmpty())
        return B;
    if (B.IsEmpty())
        return A;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// Appends to Out the parts of R that Cut does not cover: up to four rectangles.
inline void SubtractRect(const TRect& R, const TRect& Cut, std::vector<TRect>& Out)
{
    const TRect C = Intersect(R, Cut);
    if (C.IsEmpty()) {
        if (!R.IsEmpty())
            Out.push_back(R);
        return;
    }
    // The bands above and below take R's full width and the side pieces only C's height, so the
    // pieces do not overlap.
    if (C.Top > R.Top)
        Out.push_back({R.Left, R.Top, R.Right, C.Top});
    if (C.Bottom < R.Bottom)
        Out.push_back({R.Left, C.Bottom, R.Right, R.Bottom});
    if (C.Left > R.Left)
        Out.push_back({R.Left, C.Top, C.Left, C.Bottom});
    if (C.Right < R.Right)
        Out.push_back({C.Right, C.Top, R.Right, C.Bottom});
}
