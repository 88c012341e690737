#pragma once

// The picture of a time-scale strip: a yellow centre line, a white tick at every fifth grid tick labelled with its
// time in milliseconds, and the four ticks between in spectral colours, on the scale of the sweep (the strip's
// width stands for the total time). The test window draws its three strips with it, and the tests and the
// pictures of the window that the reader is tested on draw theirs with it too.

#include "Bitmap32.h"
#include "TestParameters.h"

#include <array>

// Entry k colours the k-th minor tick after each labelled one; entry 0 is unused, labelled ticks are white.
using TTickColors = std::array<TColor32, 5>;

// The colours of the spectrum the window's minor ticks are drawn in: 500, 550, 600 and 650 nm.
TTickColors StripTickColors();

// Draws the strip of Width x Height bitmap pixels into Bitmap, which takes that size. Scale is the bitmap's pixels
// to one of the window's (BitmapScale): every length of a scale of 1 grows by it. Without a total time the strip
// has no scale: only the black and the yellow line are drawn, and the result is false.
bool DrawStrip(TBitmap32& Bitmap, int Width, int Height, const TTestParameters& P, const TTickColors& TickColors,
               double Scale);
