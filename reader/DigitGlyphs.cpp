/*
 * Draws each digit in white on black with the window's own text routine and turns it into a float
 * mask, in cells sized by the digit 0.
 */
#include "DigitGlyphs.h"

#include "BitmapText.h"

TDigitGlyphs DialogDigits()
{
    TDigitGlyphs Out;
    const TTextExtent Extent = TextExtent(QStringLiteral("0"));
    Out.Advance = Extent.cx;
    Out.Height = Extent.cy;
    if (Extent.cx <= 0 || Extent.cy <= 0)
        return {};
    for (int D = 0; D < 10; ++D) {
        TBitmap32 Bitmap;
        Bitmap.SetSize(Extent.cx, Extent.cy);
        Bitmap.FillRect(0, 0, Extent.cx, Extent.cy, clBlack32);
        RenderText(Bitmap, 0, 0, QString::number(D), clWhite32);
        Out.Digit[D] = cv::Mat1f(Extent.cy, Extent.cx);
        // Only full white counts as ink: a blended edge pixel becomes 0, and the top byte is left
        // out of the comparison.
        for (int Y = 0; Y < Extent.cy; ++Y)
            for (int X = 0; X < Extent.cx; ++X)
                Out.Digit[D](Y, X) = (Bitmap.Pixel(X, Y) & 0xFFFFFF) == (clWhite32 & 0xFFFFFF) ? 1.0f : 0.0f;
    }
    return Out;
}
