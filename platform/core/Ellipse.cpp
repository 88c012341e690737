#include "Ellipse.h"

#include <algorithm>
#include <cmath>

namespace {

// The row's pixels whose centres lie inside, as [Left, Right); empty when Left >= Right.
void InsideOf(const TRect& Box, int Y, int& Left, int& Right)
{
    Left = Right = 0;
    const double A = Box.Width() / 2.0, B = Box.Height() / 2.0;
    if (A <= 0 || B <= 0 || Y < Box.Top || Y >= Box.Bottom)
        return;
    const double CX = (Box.Left + Box.Right) / 2.0, CY = (Box.Top + Box.Bottom) / 2.0;
    const double DY = (Y + 0.5 - CY) / B;
    const double Q = 1 - DY * DY;
    if (Q < 0)
        return;
    const double HalfWidth = A * std::sqrt(Q);
    Left = std::max(Box.Left, int(std::ceil(CX - HalfWidth - 0.5)));
    Right = std::min(Box.Right, int(std::floor(CX + HalfWidth - 0.5)) + 1);
}

} // namespace

void EllipseRows(const TRect& Box, std::vector<TEllipseRow>& Out)
{
    Out.clear();
    int UpLeft = 0, UpRight = 0, Left = 0, Right = 0;
    InsideOf(Box, Box.Top, Left, Right);
    for (int Y = Box.Top; Y < Box.Bottom; ++Y) {
        int DownLeft, DownRight;
        InsideOf(Box, Y + 1, DownLeft, DownRight);
        if (Left < Right) {
            // Not rim: inside, with both horizontal neighbours inside and the pixels above and below inside too.
            int FillLeft = std::max({Left + 1, UpLeft, DownLeft});
            int FillRight = std::min({Right - 1, UpRight, DownRight});
            if (UpLeft >= UpRight || DownLeft >= DownRight || FillLeft >= FillRight)
                FillLeft = FillRight = Left;
            Out.push_back({Y, Left, Right, FillLeft, FillRight});
        }
        UpLeft = Left;
        UpRight = Right;
        Left = DownLeft;
        Right = DownRight;
    }
}
