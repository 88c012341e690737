#include "BitmapText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

const QFont& DialogFont()
{
    static const QFont Font = [] {
        QFont F(QStringLiteral("Tahoma"));
        F.setPixelSize(11);
        F.setStyleStrategy(QFont::NoAntialias);
        F.setHintingPreference(QFont::PreferFullHinting);
        return F;
    }();
    return Font;
}

const QFontMetrics& DialogMetrics()
{
    static const QFontMetrics Metrics(DialogFont());
    return Metrics;
}

} // namespace

TTextExtent TextExtent(const QString& Text)
{
    return {DialogMetrics().horizontalAdvance(Text), DialogMetrics().height()};
}

void RenderText(TBitmap32& Bitmap, int X, int Y, const QString& Text, TColor32 Color)
{
    if (Bitmap.Empty() || Text.isEmpty())
        return;
    QImage Target(reinterpret_cast<uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(), Bitmap.Width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
    {
        QPainter Painter(&Target);
        Painter.setRenderHint(QPainter::TextAntialiasing, false);
        Painter.setFont(DialogFont());
        Painter.setPen(QColor::fromRgba(Color));
        Painter.drawText(X, Y + DialogMetrics().ascent(), Text);
    }
    const TTextExtent Extent = TextExtent(Text);
    const QRect Ink = DialogMetrics().boundingRect(Text).translated(X, Y + DialogMetrics().ascent());
    Bitmap.Changed(Union({X, Y, X + Extent.cx, Y + Extent.cy},
                         {Ink.left(), Ink.top(), Ink.right() + 1, Ink.bottom() + 1}));
}
