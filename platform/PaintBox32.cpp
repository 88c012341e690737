#include "PaintBox32.h"

#include "Application.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

QColor ToQColor(TColor32 C) { return QColor(RedComponent(C), GreenComponent(C), BlueComponent(C)); }

QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

} // namespace

void TCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    FOwner.CanvasDraw(TPaintBox32::TCanvasOp::Ellipse, QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)),
                      FBrushColor);
}

void TCanvas::FillRect(int Left, int Top, int Right, int Bottom)
{
    FOwner.CanvasDraw(TPaintBox32::TCanvasOp::Fill, QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)),
                      FBrushColor);
}

TPaintBox32::TPaintBox32(QWidget* Parent) : TControl(Parent)
{
    // The surface paints every pixel itself: nothing is erased beneath it, and what Qt's backing store holds
    // stays there between paints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TPaintBox32::BoundsChanged()
{
    // The buffer grows with a margin of 40 pixels, so that a window dragged a little larger keeps it, and
    // shrinks once it is more than 40 pixels too large.
    auto Side = [](int Buffer, int Surface) {
        if (Buffer < Surface)
            return Surface + 40;
        if (Buffer > Surface + 40)
            return Surface;
        return Buffer;
    };
    FBuffer.SetSize(Side(FBuffer.Width(), width()), Side(FBuffer.Height(), height()));
    if (FBufferImage.width() != FBuffer.Width() || FBufferImage.height() != FBuffer.Height()) {
        FBufferImage = FBuffer.Empty() ? QImage()
                                       : QImage(reinterpret_cast<const uchar*>(FBuffer.Bits()), FBuffer.Width(),
                                                FBuffer.Height(), FBuffer.Width() * 4, QImage::Format_RGB32);
    }
}

QRegion TPaintBox32::UncoveredPart(const QRegion& Region) const
{
    QRegion Result = Region & rect();
    QWidget* Parent = parentWidget();
    if (!Parent)
        return Result;
    bool InFront = false;
    for (QObject* Child : Parent->children()) {
        if (Child == this) {
            InFront = true;
            continue;
        }
        auto* Sibling = qobject_cast<QWidget*>(Child);
        if (InFront && Sibling && !Sibling->isHidden())
            Result -= Sibling->geometry().translated(-pos());
    }
    return Result;
}

void TPaintBox32::PaintNow(const QRegion& Region)
{
    const QRegion Visible = UncoveredPart(Region);
    if (Visible.isEmpty() || !isVisible())
        return;
    repaint(Visible);
    Application::WaitForDisplay();
}

void TPaintBox32::CanvasDraw(TCanvasOp Op, const QRect& Box, TColor32 Color)
{
    const QRegion Area = QRegion(Box) & rect();
    if (Op == TCanvasOp::Fill) {
        // Where the buffer already holds the fill colour, the window agrees with it again.
        FWindowDiffers -= Area;
        if (FBuffer.Background() == Color) {
            for (const TRect& E : FBuffer.Exceptions())
                FWindowDiffers += Area & ToQRect(E);
        } else {
            FWindowDiffers += Area;
        }
    } else {
        FWindowDiffers += Area;
    }
    FPendingOp = Op;
    FPendingBox = Box;
    FPendingColor = Color;
    PaintNow(Area);
    FPendingOp = TCanvasOp::None;
}

void TPaintBox32::Flush()
{
    if (FBuffer.Empty())
        return;
    QRegion Area;
    if (FRepaintMode == TRepaintMode::rmFull) {
        Area = rect();
    } else {
        Area = FWindowDiffers;
        for (const TRect& R : FBuffer.ChangedRects())
            Area += ToQRect(R);
    }
    FBuffer.ResetChanges();
    FWindowDiffers = QRegion();
    PaintNow(Area);
}

void TPaintBox32::paintEvent(QPaintEvent* Event)
{
    QPainter Painter(this);
    Painter.setClipRegion(Event->region());
    switch (FPendingOp) {
    case TCanvasOp::Ellipse:
        Painter.setPen(QPen(Qt::black, 0));
        Painter.setBrush(ToQColor(FPendingColor));
        Painter.drawEllipse(FPendingBox.adjusted(0, 0, -1, -1));
        return;
    case TCanvasOp::Fill:
        Painter.fillRect(FPendingBox, ToQColor(FPendingColor));
        return;
    case TCanvasOp::None:
        break;
    }
    if (FBufferImage.isNull())
        return;
    for (const QRect& R : Event->region())
        Painter.drawImage(R.topLeft(), FBufferImage, R);
    FWindowDiffers -= Event->region();
}
