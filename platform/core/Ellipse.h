#pragma once

#include "Rect.h"

#include <vector>

// One row of a filled ellipse with a rim one pixel wide: Inside is the row's pixels whose centres lie in the
// ellipse, Fill the part of it that is not rim. A pixel is rim when its neighbour above, below, left or right lies
// outside the ellipse. Fill is empty on the rows where the whole row is rim.
struct TEllipseRow {
    int Y;
    int Left, Right;         // Inside, right exclusive
    int FillLeft, FillRight; // Fill, right exclusive
};

// The rows of the ellipse inscribed in Box (right and bottom exclusive), top to bottom, rows with no pixel left
// out. Every display path draws the flash from these rows, so that it is the same disc, pixel for pixel, on all.
void EllipseRows(const TRect& Box, std::vector<TEllipseRow>& Out);
