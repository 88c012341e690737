#include "PaintBox32.h"

#include "Application.h"
#include "X11Window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace {

QColor ToQColor(TColor32 C) { return QColor(RedComponent(C), GreenComponent(C), BlueComponent(C)); }

QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

TRect ToTRect(const QRect& R) { return {R.left(), R.top(), R.right() + 1, R.bottom() + 1}; }

constexpr std::size_t PartsReserve = 256;

} // namespace

void TCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    FOwner.CanvasDraw(TPaintBox32::TCanvasOp::Ellipse, {Left, Top, Right, Bottom}, FBrushColor);
}

void TCanvas::FillRect(int Left, int Top, int Right, int Bottom)
{
    FOwner.CanvasDraw(TPaintBox32::TCanvasOp::Fill, {Left, Top, Right, Bottom}, FBrushColor);
}

TPaintBox32::TPaintBox32(QWidget* Parent) : TControl(Parent)
{
    // The surface paints every pixel itself: nothing is erased beneath it, and what Qt's backing store holds
    // stays there between paints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    for (auto* V : {&FAreas, &FParts, &FNext, &FWindowParts})
        V->reserve(PartsReserve);
}

TPaintBox32::~TPaintBox32() = default;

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

bool TPaintBox32::OnScreen() const
{
    const QWindow* Handle = window()->windowHandle();
    return isVisible() && Handle && Handle->isExposed();
}

TX11Window* TPaintBox32::Direct()
{
    // Qt may give the window a new native window when it is shown again.
    const WId Id = window()->internalWinId();
    if (Id != FX11Id) {
        FX11 = TX11Window::For(window());
        FX11Id = Id;
    }
    // With a scale factor Qt's pixels are not the display's, and only Qt knows how to map them.
    if (devicePixelRatioF() != 1.0)
        return nullptr;
    return FX11.get();
}

void TPaintBox32::VisibleParts(const std::vector<TRect>& Areas)
{
    FParts.clear();
    const TRect Surface{0, 0, width(), height()};
    for (const TRect& A : Areas) {
        const TRect Cut = Intersect(A, Surface);
        if (!Cut.IsEmpty())
            FParts.push_back(Cut);
    }
    QWidget* Parent = parentWidget();
    if (!Parent)
        return;
    bool InFront = false;
    for (QObject* Child : Parent->children()) {
        if (Child == this) {
            InFront = true;
            continue;
        }
        auto* Sibling = qobject_cast<QWidget*>(Child);
        if (!InFront || !Sibling || Sibling->isHidden())
            continue;
        const TRect Cover = ToTRect(Sibling->geometry().translated(-pos()));
        FNext.clear();
        for (const TRect& P : FParts)
            SubtractRect(P, Cover, FNext);
        FParts.swap(FNext);
    }
}

void TPaintBox32::QtCopyIsStale(const TRect& Area)
{
    FQtStale = Union(FQtStale, Area);
    if (FQtSyncPosted)
        return;
    FQtSyncPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FQtSyncPosted = false;
            const TRect Stale = FQtStale;
            FQtStale = {};
            update(ToQRect(Stale));
        },
        Qt::QueuedConnection);
}

void TPaintBox32::PaintThroughQt()
{
    QRegion Region;
    for (const TRect& P : FParts)
        Region += ToQRect(P);
    repaint(Region);
    Application::WaitForDisplay();
}

void TPaintBox32::CanvasDraw(TCanvasOp Op, const TRect& Box, TColor32 Color)
{
    const TRect Area = Intersect(Box, {0, 0, width(), height()});
    if (Op == TCanvasOp::Fill) {
        // Where the buffer already holds the fill colour, the window agrees with it again.
        FWindowDiffers.RemoveInside(Area);
        if (FBuffer.Background() == Color) {
            for (const TRect& E : FBuffer.Exceptions())
                FWindowDiffers.Add(Intersect(Area, E));
        } else {
            FWindowDiffers.Add(Area);
        }
    } else {
        FWindowDiffers.Add(Area);
    }
    if (Area.IsEmpty() || !OnScreen())
        return;
    FAreas.assign(1, Area);
    VisibleParts(FAreas);
    if (FParts.empty())
        return;

    if (TX11Window* X = Direct()) {
        const QPoint Offset = mapTo(window(), QPoint(0, 0));
        FWindowParts.clear();
        for (const TRect& P : FParts)
            FWindowParts.push_back({P.Left + Offset.x(), P.Top + Offset.y(), P.Right + Offset.x(),
                                    P.Bottom + Offset.y()});
        X->SetClip(FWindowParts);
        const TRect InWindow{Box.Left + Offset.x(), Box.Top + Offset.y(), Box.Right + Offset.x(),
                             Box.Bottom + Offset.y()};
        if (Op == TCanvasOp::Fill)
            X->FillRect(InWindow, Color);
        else
            X->Ellipse(InWindow, Color);
        X->Sync();
        QtCopyIsStale(Area);
        return;
    }
    FPendingOp = Op;
    FPendingBox = Box;
    FPendingColor = Color;
    PaintThroughQt();
    FPendingOp = TCanvasOp::None;
}

void TPaintBox32::Flush()
{
    if (FBuffer.Empty())
        return;
    const bool Full = FRepaintMode == TRepaintMode::rmFull;
    FAreas.clear();
    if (Full) {
        FAreas.push_back({0, 0, width(), height()});
    } else {
        FAreas.insert(FAreas.end(), FWindowDiffers.Items().begin(), FWindowDiffers.Items().end());
        // Solid fills are sent as fills below; only other changes need their pixels copied.
        if (!FBuffer.FillsKnown())
            FAreas.insert(FAreas.end(), FBuffer.ChangedRects().begin(), FBuffer.ChangedRects().end());
    }
    const bool Replay = !Full && FBuffer.FillsKnown() && !FBuffer.Fills().empty();
    FWindowDiffers.Clear();
    if (!OnScreen()) {
        FBuffer.ResetChanges();
        return;
    }

    TX11Window* X = Direct();
    if (!X) {
        if (!Full)
            FAreas.insert(FAreas.end(), FBuffer.ChangedRects().begin(), FBuffer.ChangedRects().end());
        FBuffer.ResetChanges();
        VisibleParts(FAreas);
        if (!FParts.empty())
            PaintThroughQt();
        return;
    }

    const QPoint Offset = mapTo(window(), QPoint(0, 0));
    TRect Stale;
    VisibleParts(FAreas);
    // The parts already leave out what stands in front; the clip kept for the fills must not cut them.
    if (!FParts.empty())
        X->ClearClip();
    for (const TRect& P : FParts) {
        X->PutImage(FBuffer, P, Offset.x(), Offset.y());
        Stale = Union(Stale, P);
    }
    if (Replay) {
        // The window held the buffer as it stood at the last flush; the same fills bring it to the buffer now.
        FAreas.assign(1, TRect{0, 0, width(), height()});
        VisibleParts(FAreas);
        FWindowParts.clear();
        for (const TRect& P : FParts)
            FWindowParts.push_back({P.Left + Offset.x(), P.Top + Offset.y(), P.Right + Offset.x(),
                                    P.Bottom + Offset.y()});
        X->SetClip(FWindowParts);
        for (const TFill& F : FBuffer.Fills()) {
            X->FillRect({F.Rect.Left + Offset.x(), F.Rect.Top + Offset.y(), F.Rect.Right + Offset.x(),
                         F.Rect.Bottom + Offset.y()},
                        F.Color);
            Stale = Union(Stale, Intersect(F.Rect, {0, 0, width(), height()}));
        }
    }
    FBuffer.ResetChanges();
    if (Stale.IsEmpty())
        return;
    X->Sync();
    QtCopyIsStale(Stale);
}

void TPaintBox32::paintEvent(QPaintEvent* Event)
{
    QPainter Painter(this);
    Painter.setClipRegion(Event->region());
    switch (FPendingOp) {
    case TCanvasOp::Ellipse:
        Painter.setPen(QPen(Qt::black, 0));
        Painter.setBrush(ToQColor(FPendingColor));
        Painter.drawEllipse(ToQRect(FPendingBox).adjusted(0, 0, -1, -1));
        return;
    case TCanvasOp::Fill:
        Painter.fillRect(ToQRect(FPendingBox), ToQColor(FPendingColor));
        return;
    case TCanvasOp::None:
        break;
    }
    if (FBufferImage.isNull())
        return;
    for (const QRect& R : Event->region()) {
        Painter.drawImage(R.topLeft(), FBufferImage, R);
        FWindowDiffers.RemoveInside(ToTRect(R));
    }
}
