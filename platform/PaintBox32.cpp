#include "PaintBox32.h"

#include "Application.h"
#include "BackEnds.h"
#include "Ellipse.h"
#include "QtPresenter.h"
#include "SteadyClock.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

QColor ToQColor(TColor32 C) { return QColor(RedComponent(C), GreenComponent(C), BlueComponent(C)); }

QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

TRect ToTRect(const QRect& R) { return {R.left(), R.top(), R.right() + 1, R.bottom() + 1}; }

constexpr std::size_t OpsReserve = 256;

} // namespace

void TCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    FOwner.CanvasDraw(TFrameOp::TKind::Ellipse, {Left, Top, Right, Bottom}, FBrushColor);
}

void TCanvas::FillRect(int Left, int Top, int Right, int Bottom)
{
    FOwner.CanvasDraw(TFrameOp::TKind::Fill, {Left, Top, Right, Bottom}, FBrushColor);
}

TPaintBox32::TPaintBox32(QWidget* Parent) : TControl(Parent)
{
    // The surface paints every pixel itself: nothing is erased beneath it, and what Qt's backing store holds
    // stays there between paints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    FBuffer.SetWatcher(&FChanges);
    FFrame.Ops.reserve(OpsReserve);
    FFrame.Visible.reserve(16);
    for (auto* V : {&FParts, &FNext})
        V->reserve(OpsReserve);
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
    FBuffer.SetSize(Side(FBuffer.Width(), PixelWidth()), Side(FBuffer.Height(), PixelHeight()));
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

TPresenter* TPaintBox32::Presenter()
{
    if (!FOwnPresenter)
        return FPresenter.get();
    if (!OnScreen())
        return FPresenter.get();
    // Qt gives the window a new native window when it is shown again, and a frame for the old one shows nowhere;
    // a window moved to a monitor of another scale factor maps its pixels anew (its form has already sized the
    // buffer for them, as the window reached the screen).
    const WId Id = window()->internalWinId();
    const qreal Ratio = devicePixelRatioF();
    if (!FPresenter || Id != FPresenterWindow || Ratio != FPresenterRatio) {
        SetPresenter(DisplayPresenter());
        FOwnPresenter = true;
        FPresenterWindow = Id;
        FPresenterRatio = Ratio;
    }
    return FPresenter.get();
}

std::unique_ptr<TPresenter> TPaintBox32::DisplayPresenter()
{
    return CreatePresenter(
        this, [this](const TFrame& Frame) { PaintThroughQt(Frame); }, [this] { TouchThroughQt(); });
}

std::unique_ptr<TPresenter> TPaintBox32::QtPresenter()
{
    return std::make_unique<TQtPresenter>([this](const TFrame& Frame) { PaintThroughQt(Frame); });
}

void TPaintBox32::SetPresenter(std::unique_ptr<TPresenter> Presenter)
{
    // Frames on their way through the old presenter are reported now: each submission has its one report.
    std::vector<std::uint64_t> Lost;
    Lost.swap(FInFlight);
    for (std::uint64_t Serial : Lost)
        ReportLater(Serial, TPresentMode::Skip);
    FPresenter = std::move(Presenter);
    FOwnPresenter = !FPresenter;
    FPresenterWindow = 0;
    if (FPresenter)
        FPresenter->OnPresented = [this](const TPresentation& P) { Presented(P); };
}

void TPaintBox32::VisibleParts(std::vector<TRect>& Out)
{
    Out.clear();
    const TRect Own = PixelRect(this);
    if (!Own.IsEmpty())
        Out.push_back({0, 0, Own.Width(), Own.Height()});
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
        TRect Cover = PixelRect(Sibling);
        Cover = {Cover.Left - Own.Left, Cover.Top - Own.Top, Cover.Right - Own.Left, Cover.Bottom - Own.Top};
        FNext.clear();
        for (const TRect& P : Out)
            SubtractRect(P, Cover, FNext);
        Out.swap(FNext);
    }
}

void TPaintBox32::CanvasDraw(TFrameOp::TKind Kind, const TRect& Box, TColor32 Color)
{
    const TRect Area = Intersect(Box, Bounds());
    if (Kind == TFrameOp::TKind::Fill) {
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
    FFrame.Ops.push_back({Kind, Box, Color, true});
    FLastCanvasOp = FFrame.Ops.back();
}

void TPaintBox32::Flush()
{
    if (FBuffer.Empty())
        return;
    if (!OnScreen()) {
        // Qt paints the whole window from the buffer when it is next exposed.
        FWindowDiffers.Clear();
        FChanges.Reset();
        return;
    }
    const TRect Surface = Bounds();
    auto CopyOf = [&](const TRect& R) {
        const TRect Cut = Intersect(R, Surface);
        if (!Cut.IsEmpty())
            FFrame.Ops.push_back({TFrameOp::TKind::Copy, Cut});
    };
    if (FRepaintMode == TRepaintMode::rmFull) {
        CopyOf(Surface);
    } else {
        for (const TRect& R : FWindowDiffers.Items())
            CopyOf(R);
        if (FChanges.FillsKnown()) {
            // The window held the buffer as it stood at the last flush; the same fills bring it to the buffer now.
            for (const TFill& F : FChanges.Fills()) {
                const TRect Cut = Intersect(F.Rect, Surface);
                if (!Cut.IsEmpty())
                    FFrame.Ops.push_back({TFrameOp::TKind::Fill, Cut, F.Color});
            }
        } else {
            for (const TRect& R : FChanges.ChangedRects())
                CopyOf(R);
        }
    }
    FWindowDiffers.Clear();
    FChanges.Reset();
}

std::uint64_t TPaintBox32::Present(std::uint64_t TargetMsc)
{
    const std::uint64_t Serial = ++FLocalSerial;
    TPresenter* P = Presenter();
    if (!P || !OnScreen()) {
        FFrame.Ops.clear();
        ReportLater(Serial, TPresentMode::Direct);
        return Serial;
    }
    if (P->NeedsWholePicture()) {
        // Everything the buffer holds goes first, as one fill and the pixels that differ from it.
        const TRect Surface = Bounds();
        FParts.clear();
        for (const TRect& E : FBuffer.Exceptions())
            if (!Intersect(E, Surface).IsEmpty())
                FParts.push_back(Intersect(E, Surface));
        std::vector<TFrameOp> Whole;
        Whole.push_back({TFrameOp::TKind::Fill, Surface, FBuffer.Background()});
        for (const TRect& E : FParts)
            Whole.push_back({TFrameOp::TKind::Copy, E});
        FFrame.Ops.insert(FFrame.Ops.begin(), Whole.begin(), Whole.end());
    }
    FFrame.Buffer = &FBuffer;
    VisibleParts(FFrame.Visible);
    const TRect Own = PixelRect(this);
    FFrame.OffsetX = Own.Left;
    FFrame.OffsetY = Own.Top;
    if (P->HasClock())
        for (const TFrameOp& Op : FFrame.Ops)
            QtCopyIsStale(Intersect(Op.Rect, Bounds()));
    FInFlight.push_back(Serial);
    P->Submit(FFrame, TargetMsc, Serial);
    FFrame.Ops.clear();
    return Serial;
}

std::uint64_t TPaintBox32::WaitForVblank(std::uint64_t TargetMsc)
{
    const std::uint64_t Serial = ++FLocalSerial;
    TPresenter* P = Presenter();
    if (!P || !OnScreen()) {
        ReportLater(Serial, TPresentMode::Direct);
        return Serial;
    }
    FInFlight.push_back(Serial);
    P->Notify(TargetMsc, Serial);
    return Serial;
}

void TPaintBox32::ReportLater(std::uint64_t Serial, TPresentMode Mode)
{
    FInFlight.push_back(Serial);
    QMetaObject::invokeMethod(
        this, [this, Serial, Mode] { Presented({Serial, FLocalSerial, SteadyMicroseconds(), Mode}); }, Qt::QueuedConnection);
}

void TPaintBox32::Presented(const TPresentation& P)
{
    // A report for a submission this surface no longer waits for (made for an earlier presenter) is not passed on.
    const auto It = std::find(FInFlight.begin(), FInFlight.end(), P.Serial);
    if (It == FInFlight.end())
        return;
    FInFlight.erase(It);
    if (OnPresented)
        OnPresented(P);
    if (FInFlight.empty() && !FQtStale.IsEmpty() && !FQtSyncPosted) {
        FQtSyncPosted = true;
        QMetaObject::invokeMethod(this, [this] { SyncQtCopy(); }, Qt::QueuedConnection);
    }
}

void TPaintBox32::QtCopyIsStale(const TRect& Area)
{
    FQtStale = Union(FQtStale, Area);
}

void TPaintBox32::SyncQtCopy()
{
    FQtSyncPosted = false;
    // Only while the window shows the buffer and nothing else is on its way: Qt shows what it paints at once.
    if (!FInFlight.empty() || !FWindowDiffers.IsEmpty() || !FFrame.Ops.empty())
        return;
    const TRect Stale = FQtStale;
    FQtStale = {};
    update(ToLogical(Stale, true));
}

void TPaintBox32::PaintThroughQt(const TFrame& Frame)
{
    // The whole frame in one paint, so that it reaches the window system as one picture (on Wayland one commit).
    QRegion Region;
    for (const TFrameOp& Op : Frame.Ops)
        for (const TRect& V : Frame.Visible) {
            const TRect Cut = Intersect(Op.Rect, V);
            if (!Cut.IsEmpty())
                Region += ToLogical(Cut, true);
        }
    if (Region.isEmpty())
        return;
    FPaintingFrame = &Frame;
    repaint(Region);
    FPaintingFrame = nullptr;
    Application::WaitForDisplay();
}

void TPaintBox32::TouchThroughQt()
{
    // One visible pixel painted again as the window shows it: from the buffer, or with the canvas's last
    // operation where that is what the window shows there.
    VisibleParts(FParts);
    if (FParts.empty())
        return;
    const TRect Pixel{FParts.front().Left, FParts.front().Top, FParts.front().Left + 1, FParts.front().Top + 1};
    bool Canvas = false;
    for (const TRect& R : FWindowDiffers.Items())
        Canvas |= R.Contains(Pixel);
    TFrame Touch;
    Touch.Ops.push_back(Canvas ? FLastCanvasOp : TFrameOp{TFrameOp::TKind::Copy, Pixel});
    FPaintingFrame = &Touch;
    repaint(ToLogical(Pixel, true));
    FPaintingFrame = nullptr;
    Application::WaitForDisplay();
}

void TPaintBox32::PaintOp(QPainter& Painter, const TFrameOp& Op)
{
    switch (Op.Kind) {
    case TFrameOp::TKind::Copy:
        if (!FBufferImage.isNull())
            Painter.drawImage(ToQRect(Op.Rect).topLeft(), FBufferImage, ToQRect(Op.Rect));
        return;
    case TFrameOp::TKind::Fill:
        Painter.fillRect(ToQRect(Op.Rect), ToQColor(Op.Color));
        return;
    case TFrameOp::TKind::Ellipse: {
        // The same rows of spans as every other path draws.
        EllipseRows(Op.Rect, FRows);
        const QColor Fill = ToQColor(Op.Color);
        for (const TEllipseRow& R : FRows) {
            if (R.FillLeft >= R.FillRight) {
                Painter.fillRect(R.Left, R.Y, R.Right - R.Left, 1, Qt::black);
                continue;
            }
            Painter.fillRect(R.Left, R.Y, R.FillLeft - R.Left, 1, Qt::black);
            Painter.fillRect(R.FillLeft, R.Y, R.FillRight - R.FillLeft, 1, Fill);
            Painter.fillRect(R.FillRight, R.Y, R.Right - R.FillRight, 1, Qt::black);
        }
        return;
    }
    }
}

TRect TPaintBox32::Bounds() const
{
    return {0, 0, PixelWidth(), PixelHeight()};
}

QRect TPaintBox32::ToLogical(const TRect& R, bool Outward) const
{
    const double S = BitmapScale(this);
    if (S == 1)
        return ToQRect(R);
    auto Edge = [&](int V, bool Up) { return int(Up ? std::ceil(V / S - 1e-9) : std::floor(V / S + 1e-9)); };
    const int L = Edge(R.Left, !Outward), T = Edge(R.Top, !Outward);
    return QRect(L, T, Edge(R.Right, Outward) - L, Edge(R.Bottom, Outward) - T);
}

TRect TPaintBox32::ToPixels(const QRect& R, bool Outward) const
{
    const double S = BitmapScale(this);
    const TRect Logical = ToTRect(R);
    if (S == 1)
        return Logical;
    auto Edge = [&](int V, bool Up) { return int(Up ? std::ceil(V * S - 1e-9) : std::floor(V * S + 1e-9)); };
    return {Edge(Logical.Left, !Outward), Edge(Logical.Top, !Outward), Edge(Logical.Right, Outward),
            Edge(Logical.Bottom, Outward)};
}

void TPaintBox32::paintEvent(QPaintEvent* Event)
{
    QPainter Painter(this);
    Painter.setClipRegion(Event->region());
    // Everything below is in bitmap pixels: at a fractional scale factor those of the display.
    const double S = BitmapScale(this);
    if (S != 1)
        Painter.scale(1 / S, 1 / S);
    if (FPaintingFrame) {
        // A frame's operations in their order: a fill or copy from the buffer shows what the buffer holds, the
        // canvas's own draw on top of what came before.
        for (const TFrameOp& Op : FPaintingFrame->Ops) {
            if (Op.Canvas)
                PaintOp(Painter, Op);
            else
                PaintOp(Painter, {TFrameOp::TKind::Copy, Op.Rect});
        }
        return;
    }
    if (FBufferImage.isNull())
        return;
    for (const QRect& R : Event->region()) {
        const QRect Pixels = ToQRect(ToPixels(R, true));
        Painter.drawImage(Pixels.topLeft(), FBufferImage, Pixels);
        FWindowDiffers.RemoveInside(ToPixels(R, false));
    }
}
