#pragma once

#include "Bitmap32.h"

#include <QString>

// Text on a TBitmap32, in the system's default dialog font (Tahoma 8 points where the system has it, else the
// face it substitutes), never antialiased. Scale is the bitmap's pixels to one of the window's (BitmapScale): the
// font is made that much larger, so that the text has the size it has at a scale of 1 with all the display's
// detail.
struct TTextExtent {
    int cx = 0;
    int cy = 0;
};

TTextExtent TextExtent(const QString& Text, double Scale = 1);

// Every pixel a glyph covers becomes exactly Color; every other pixel keeps its value. The text's top-left corner
// is at (X, Y); the result is cut to the bitmap.
void RenderText(TBitmap32& Bitmap, int X, int Y, const QString& Text, TColor32 Color, double Scale = 1);
