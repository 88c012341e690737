/*
 * Measures text and draws it with Qt directly into a TBitmap32's own pixels. Both public functions
 * take their font from one cached entry, so an extent measured at a scale fits the text drawn at
 * that scale.
 */
#include "BitmapText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

constexpr int DialogPixelSize = 11;

struct TDialogFont {
    QFont Font;
    QFontMetrics Metrics;
};

QFont MakeDialogFont(int PixelSize)
{
    QFont F(QStringLiteral("Tahoma"));
    F.setPixelSize(PixelSize);
    F.setStyleStrategy(QFont::NoAntialias);
    F.setHintingPreference(QFont::PreferFullHinting);
    return F;
}

// The font at the given scale; the last one made is kept, as a window's labels all have one scale.
const TDialogFont& DialogFont(double Scale)
{
    // A scale outside 0 to 64, or NaN, counts as 1. At 1.5, 11 * 1.5 = 16.5 rounds to 17 pixels.
    const int PixelSize = std::max(1, int(std::lround(DialogPixelSize * (Scale > 0 && Scale < 64 ? Scale : 1))));
    static std::unique_ptr<TDialogFont> Last;
    if (!Last || Last->Font.pixelSize() != PixelSize) {
        const QFont F = MakeDialogFont(PixelSize);
        Last = std::make_unique<TDialogFont>(TDialogFont{F, QFontMetrics(F)});
    }
    // The reference is good only until a call needs another pixel size and replaces the entry.
    return *Last;
}

} // namespace

TTextExtent TextExtent(const QString& Text, double Scale)
{
    const QFontMetrics& M = DialogFont(Scale).Metrics;
    return {M.horizontalAdvance(Text), M.height()};
}

void RenderText(TBitmap32& Bitmap, int X, int Y, const QString& Text, TColor32 Color, double Scale)
{
    if (Bitmap.Empty() || Text.isEmpty())
        return;
    const TDialogFont& D = DialogFont(Scale);
    QImage Target(reinterpret_cast<uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(), Bitmap.Width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
    {
        QPainter Painter(&Target);
        Painter.setRenderHint(QPainter::TextAntialiasing, false);
        Painter.setFont(D.Font);
        Painter.setPen(QColor::fromRgba(Color));
        // drawText expects the baseline, so adding the ascent makes Y the top.
        Painter.drawText(X, Y + D.Metrics.ascent(), Text);
    }
    const TTextExtent Extent{D.Metrics.horizontalAdvance(Text), D.Metrics.height()};
    const QRect Ink = D.Metrics.boundingRect(Text).translated(X, Y + D.Metrics.ascent());
    // Ink can reach past the advance box, so both are joined; QRect's right and bottom are
    // inclusive, hence the + 1.
    Bitmap.Changed(Union({X, Y, X + Extent.cx, Y + Extent.cy},
                         {Ink.left(), Ink.top(), Ink.right() + 1, Ink.bottom() + 1}));
}
