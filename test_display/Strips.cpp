#include "Strips.h"

#include "BitmapText.h"
#include "Spectra.h"

#include <cmath>

TTickColors StripTickColors()
{
    TTickColors Colors{};
    for (int K = 1; K <= 4; ++K) {
        std::uint8_t R, G, B;
        WavelengthToRGB(450 + 50 * K, R, G, B);
        Colors[std::size_t(K)] = Color32(R, G, B);
    }
    return Colors;
}

bool DrawStrip(TBitmap32& Bitmap, int W, int H, const TTestParameters& Parameters, const TTickColors& TickColors,
               double Scale)
{
    const int Inset = int(std::lround(10 * Scale));
    Bitmap.SetSize(W, H);
    Bitmap.FillRect(0, 0, W, H, clBlack32);
    Bitmap.HorzLine(0, H / 2, W, clYellow32);
    if (Parameters.TotalTime == 0)
        return false;

    const double Spacing = static_cast<long double>(Parameters.GridTick) / Parameters.TotalTime * W;
    // Ticks closer than an eighth of a pixel would pile up in every column and their labels into one smear:
    // such a scale cannot be read, and drawing it could take minutes. Zero or negative spacing would never reach
    // the right edge. In both cases only the tick at 0 is drawn.
    const bool DrawAll = Spacing >= 1.0 / 8;

    double P = 0.0;
    int K = 0;
    std::uint32_t V = 0;
    while (P <= W) {
        const int X = int(std::nearbyint(P));
        if (K == 0)
            Bitmap.VertLine(X, 0, H, clWhite32);
        else
            Bitmap.VertLine(X, Inset, H - Inset, TickColors[std::size_t(K)]);
        P = static_cast<long double>(P) + Spacing;
        if (K == 0) {
            const QString Label = QString::number(std::int32_t(V));
            const TTextExtent Extent = TextExtent(Label, Scale);
            const int L = X - Extent.cx / 2;
            const int T = H / 2 - Extent.cy / 2;
            Bitmap.FillRect(L, T, L + Extent.cx, T + Extent.cy, clBlack32);
            RenderText(Bitmap, L, T, Label, clWhite32, Scale);
        }
        K = (K + 1) % 5;
        V += std::uint32_t(Parameters.GridTick);
        if (!DrawAll)
            break;
    }
    return true;
}
