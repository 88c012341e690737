#include "X11Presenter.h"

#include "Ellipse.h"
#include "Forms.h"
#include "SteadyClock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/present.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>

static_assert(sizeof(xcb_rectangle_t) == 8 && offsetof(xcb_rectangle_t, width) == 4);

namespace {

xcb_connection_t* Conn(void* C) { return static_cast<xcb_connection_t*>(C); }

template <typename T> struct TFree {
    void operator()(T* P) const { std::free(P); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree<T>>;

// The window's visual must be 24-bit true colour with red, green and blue in the usual bytes, and its pixels 32
// bits wide in images: then a TColor32 is the pixel as it stands.
bool PlainTrueColour(xcb_connection_t* C, xcb_window_t Window, std::uint8_t& Depth)
{
    TReply<xcb_get_window_attributes_reply_t> Attr(
        xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, Window), nullptr));
    TReply<xcb_get_geometry_reply_t> Geometry(xcb_get_geometry_reply(C, xcb_get_geometry(C, Window), nullptr));
    if (!Attr || !Geometry || Geometry->depth != 24)
        return false;
    Depth = Geometry->depth;
    const xcb_setup_t* Setup = xcb_get_setup(C);
    bool Bits32 = false;
    for (auto F = xcb_setup_pixmap_formats_iterator(Setup); F.rem; xcb_format_next(&F))
        if (F.data->depth == 24)
            Bits32 = F.data->bits_per_pixel == 32;
    bool Masks = false;
    for (auto S = xcb_setup_roots_iterator(Setup); S.rem; xcb_screen_next(&S))
        for (auto D = xcb_screen_allowed_depths_iterator(S.data); D.rem; xcb_depth_next(&D))
            for (auto V = xcb_depth_visuals_iterator(D.data); V.rem; xcb_visualtype_next(&V))
                if (V.data->visual_id == Attr->visual)
                    Masks = V.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && V.data->red_mask == 0xFF0000 &&
                            V.data->green_mask == 0xFF00 && V.data->blue_mask == 0xFF;
    return Bits32 && Masks && Setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

std::uint32_t Pixel(TColor32 Color) { return Color & 0xFFFFFFu; }

// A rectangle of the surface, moved by the surface's place in the window and scaled to the display's pixels.
xcb_rectangle_t XRect(const TRect& R, int DX, int DY, int Scale)
{
    return {std::int16_t((R.Left + DX) * Scale), std::int16_t((R.Top + DY) * Scale), std::uint16_t(R.Width() * Scale),
            std::uint16_t(R.Height() * Scale)};
}

} // namespace

std::unique_ptr<TX11Presenter> TX11Presenter::For(QWidget* TopLevel)
{
    if (!TopLevel || !qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return nullptr;
    const QByteArray Display = qgetenv("DISPLAY");
    xcb_connection_t* C = xcb_connect(Display.isEmpty() ? nullptr : Display.constData(), nullptr);
    if (xcb_connection_has_error(C)) {
        xcb_disconnect(C);
        return nullptr;
    }
    std::unique_ptr<TX11Presenter> P(new TX11Presenter);
    P->FConnection = C;
    const xcb_query_extension_reply_t* Present = xcb_get_extension_data(C, &xcb_present_id);
    const xcb_query_extension_reply_t* XFixes = xcb_get_extension_data(C, &xcb_xfixes_id);
    if (!Present || !Present->present || !XFixes || !XFixes->present)
        return nullptr;
    TReply<xcb_present_query_version_reply_t> PresentVersion(
        xcb_present_query_version_reply(C, xcb_present_query_version(C, 1, 0), nullptr));
    TReply<xcb_xfixes_query_version_reply_t> XFixesVersion(
        xcb_xfixes_query_version_reply(C, xcb_xfixes_query_version(C, 2, 0), nullptr));
    if (!PresentVersion || !XFixesVersion || XFixesVersion->major_version < 2)
        return nullptr;
    P->FPresentOpcode = Present->major_opcode;

    P->FTopLevel = TopLevel;
    // At a whole scale factor each of the window's bitmap pixels is a square of the display's; at any other the
    // window's bitmaps are in the display's pixels already.
    P->FScale = WholePixelRatio(TopLevel);
    P->FWindow = xcb_window_t(TopLevel->winId());
    if (!PlainTrueColour(C, P->FWindow, P->FDepth))
        return nullptr;
    P->FGc = xcb_generate_id(C);
    const std::uint32_t NoExposures = 0;
    xcb_create_gc(C, P->FGc, P->FWindow, XCB_GC_GRAPHICS_EXPOSURES, &NoExposures);
    P->FRegion = xcb_generate_id(C);
    xcb_xfixes_create_region(C, P->FRegion, 0, nullptr);
    P->FEventId = xcb_generate_id(C);
    // Exposures tell that the window lost what was presented to it; this connection's own mask for the window,
    // beside Qt's.
    const std::uint32_t Events = XCB_EVENT_MASK_EXPOSURE;
    const xcb_void_cookie_t Mask = xcb_change_window_attributes_checked(C, P->FWindow, XCB_CW_EVENT_MASK, &Events);
    const xcb_void_cookie_t Select = xcb_present_select_input_checked(C, P->FEventId, P->FWindow,
                                                                      XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    TReply<xcb_generic_error_t> MaskError(xcb_request_check(C, Mask));
    TReply<xcb_generic_error_t> SelectError(xcb_request_check(C, Select));
    if (MaskError || SelectError)
        return nullptr;
    P->FMaxRequestBytes = xcb_get_maximum_request_length(C) * 4;
    const xcb_setup_t* Setup = xcb_get_setup(C);
    P->FServer.assign(xcb_setup_vendor(Setup), std::size_t(xcb_setup_vendor_length(Setup)));
    if (const QScreen* Screen = TopLevel->screen(); Screen && Screen->refreshRate() > 0)
        P->FNominalPeriod = 1e6 / Screen->refreshRate();

    P->FNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(C), QSocketNotifier::Read);
    TX11Presenter* Self = P.get();
    QObject::connect(P->FNotifier.get(), &QSocketNotifier::activated, &P->FReports, [Self] { Self->Read(); });
    // Events that arrived with the replies above are already queued and would raise no notification.
    QMetaObject::invokeMethod(&P->FReports, [Self] { Self->Read(); }, Qt::QueuedConnection);
    return P;
}

TX11Presenter::~TX11Presenter()
{
    if (!FConnection)
        return;
    xcb_connection_t* C = Conn(FConnection);
    FNotifier.reset();
    // Closing the connection frees everything made on it.
    xcb_disconnect(C);
}

std::string TX11Presenter::PathName() const
{
    return "X11 Present (" + FServer + ")";
}

bool TX11Presenter::NeedsWholePicture() const
{
    const TRect Window = PixelRect(FTopLevel);
    return FWhole || Window.Width() * FScale != FPixmapWidth || Window.Height() * FScale != FPixmapHeight;
}

void TX11Presenter::PutImage(const TBitmap32& Source, const TRect& From, int DX, int DY)
{
    const TRect R = Intersect(From, Source.BoundsRect());
    if (R.IsEmpty())
        return;
    xcb_connection_t* C = Conn(FConnection);
    const int S = FScale;
    const std::size_t Width = std::size_t(R.Width()) * std::size_t(S);
    const std::size_t RowBytes = Width * 4;
    // Whole source rows a request, each as S rows of the display.
    const int RowsPerPut = int(std::max<std::size_t>(1, (FMaxRequestBytes - 64) / (RowBytes * std::size_t(S))));
    for (int Y = R.Top; Y < R.Bottom; Y += RowsPerPut) {
        const int Rows = std::min(RowsPerPut, R.Bottom - Y);
        const std::size_t Count = Width * std::size_t(Rows) * std::size_t(S);
        // Each row of the band goes next to the one before it, as the request wants them.
        if (FStaging.size() < Count)
            FStaging.resize(Count);
        for (int Row = 0; Row < Rows; ++Row) {
            const TColor32* Line = Source.ScanLine(Y + Row) + R.Left;
            std::uint32_t* To = FStaging.data() + std::size_t(Row) * std::size_t(S) * Width;
            if (S == 1) {
                std::copy(Line, Line + R.Width(), To);
                continue;
            }
            for (int X = 0; X < R.Width(); ++X)
                std::fill_n(To + std::size_t(X) * std::size_t(S), S, Line[X]);
            for (int Copy = 1; Copy < S; ++Copy)
                std::copy(To, To + Width, To + std::size_t(Copy) * Width);
        }
        xcb_put_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, FPixmap, FGc, std::uint16_t(Width), std::uint16_t(Rows * S),
                      std::int16_t((R.Left + DX) * S), std::int16_t((Y + DY) * S), 0, FDepth,
                      std::uint32_t(Count * 4), reinterpret_cast<const std::uint8_t*>(FStaging.data()));
    }
}

void TX11Presenter::Draw(const TFrame& Frame)
{
    xcb_connection_t* C = Conn(FConnection);
    const TRect Window = PixelRect(FTopLevel);
    const int W = Window.Width() * FScale, H = Window.Height() * FScale;
    if (W != FPixmapWidth || H != FPixmapHeight || !FPixmap) {
        if (FPixmap)
            xcb_free_pixmap(C, FPixmap);
        FPixmap = xcb_generate_id(C);
        xcb_create_pixmap(C, FDepth, FPixmap, FWindow, std::uint16_t(std::max(W, 1)), std::uint16_t(std::max(H, 1)));
        FPixmapWidth = W;
        FPixmapHeight = H;
    }
    FWhole = false;
    // The pixmap mirrors the window, strips' places included; only the update region below reaches the window,
    // so nothing needs clipping here.
    const int DX = Frame.OffsetX, DY = Frame.OffsetY;
    std::uint32_t Foreground = 0xFFFFFFFFu;
    auto SetForeground = [&](TColor32 Color) {
        if (Pixel(Color) == Foreground)
            return;
        Foreground = Pixel(Color);
        xcb_change_gc(C, FGc, XCB_GC_FOREGROUND, &Foreground);
    };
    for (const TFrameOp& Op : Frame.Ops) {
        if (Op.Rect.IsEmpty())
            continue;
        switch (Op.Kind) {
        case TFrameOp::TKind::Fill: {
            SetForeground(Op.Color);
            const xcb_rectangle_t R = XRect(Op.Rect, DX, DY, FScale);
            xcb_poly_fill_rectangle(C, FPixmap, FGc, 1, &R);
            break;
        }
        case TFrameOp::TKind::Ellipse: {
            // The disc as rows of solid spans, the fill and the rim each in one request: the same pixels as on
            // every other path, and far cheaper for the server than an arc.
            EllipseRows(Op.Rect, FRows);
            FFill.clear();
            FRim.clear();
            auto Span = [&](std::vector<TXRect>& To, int Y, int Left, int Right) {
                if (Left < Right)
                    To.push_back({std::int16_t((Left + DX) * FScale), std::int16_t((Y + DY) * FScale),
                                  std::uint16_t((Right - Left) * FScale), std::uint16_t(FScale)});
            };
            for (const TEllipseRow& R : FRows) {
                Span(FFill, R.Y, R.FillLeft, R.FillRight);
                Span(FRim, R.Y, R.Left, R.FillLeft < R.FillRight ? R.FillLeft : R.Right);
                Span(FRim, R.Y, R.FillLeft < R.FillRight ? R.FillRight : R.Right, R.Right);
            }
            SetForeground(Op.Color);
            xcb_poly_fill_rectangle(C, FPixmap, FGc, std::uint32_t(FFill.size()),
                                    reinterpret_cast<const xcb_rectangle_t*>(FFill.data()));
            SetForeground(clBlack32);
            xcb_poly_fill_rectangle(C, FPixmap, FGc, std::uint32_t(FRim.size()),
                                    reinterpret_cast<const xcb_rectangle_t*>(FRim.data()));
            break;
        }
        case TFrameOp::TKind::Copy:
            if (Frame.Buffer)
                PutImage(*Frame.Buffer, Op.Rect, DX, DY);
            break;
        }
    }
}

void TX11Presenter::Submit(const TFrame& Frame, std::uint64_t TargetMsc, std::uint64_t Serial)
{
    if (FFailed) {
        ReportLater(FReports, {Serial, 0, SteadyMicroseconds(), TPresentMode::Skip});
        return;
    }
    xcb_connection_t* C = Conn(FConnection);
    Draw(Frame);
    // The update region: the changed areas where the surface shows, in window coordinates.
    FRects.clear();
    for (const TFrameOp& Op : Frame.Ops)
        for (const TRect& V : Frame.Visible) {
            const TRect Cut = Intersect(Op.Rect, V);
            if (Cut.IsEmpty())
                continue;
            const xcb_rectangle_t R = XRect(Cut, Frame.OffsetX, Frame.OffsetY, FScale);
            const auto* Bytes = reinterpret_cast<const std::uint8_t*>(&R);
            FRects.insert(FRects.end(), Bytes, Bytes + sizeof R);
        }
    xcb_xfixes_set_region(C, FRegion, std::uint32_t(FRects.size() / sizeof(xcb_rectangle_t)),
                          reinterpret_cast<const xcb_rectangle_t*>(FRects.data()));
    const std::uint32_t XSerial = ++FNextXSerial;
    // Always copied, never flipped: the pixmap is drawn into again for the next frame as soon as this one is lit.
    xcb_present_pixmap(C, FWindow, FPixmap, XSerial, XCB_NONE, FRegion, 0, 0, XCB_NONE, XCB_NONE, XCB_NONE,
                       XCB_PRESENT_OPTION_COPY, TargetMsc, 0, 0, 0, nullptr);
    Pending(XSerial, Serial);
    xcb_flush(C);
}

void TX11Presenter::Notify(std::uint64_t TargetMsc, std::uint64_t Serial)
{
    if (FFailed) {
        Submit({}, TargetMsc, Serial);
        return;
    }
    xcb_connection_t* C = Conn(FConnection);
    const std::uint32_t XSerial = ++FNextXSerial;
    xcb_present_notify_msc(C, FWindow, XSerial, TargetMsc, 0, 0);
    Pending(XSerial, Serial);
    xcb_flush(C);
}

void TX11Presenter::Pending(std::uint32_t XSerial, std::uint64_t Serial)
{
    FPending.push_back({XSerial, Serial});
}

void TX11Presenter::Failed()
{
    FFailed = true;
    FNotifier->setEnabled(false);
    std::vector<TPending> Lost;
    Lost.swap(FPending);
    for (const TPending& P : Lost)
        Submit({}, 0, P.Serial);
}

void TX11Presenter::Read()
{
    xcb_connection_t* C = Conn(FConnection);
    // Reports go out from the event loop, one by one: a report may lead the surface to replace this presenter.
    while (xcb_generic_event_t* E = xcb_poll_for_event(C)) {
        const std::uint8_t Type = E->response_type & 0x7F;
        if (Type == XCB_GE_GENERIC) {
            const auto* G = reinterpret_cast<const xcb_ge_generic_event_t*>(E);
            if (G->extension == FPresentOpcode && G->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
                const auto* N = reinterpret_cast<const xcb_present_complete_notify_event_t*>(E);
                const auto It = std::find_if(FPending.begin(), FPending.end(),
                                             [&](const TPending& P) { return P.XSerial == N->serial; });
                if (It != FPending.end()) {
                    TPresentMode Mode = TPresentMode::Copy;
                    if (N->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC)
                        Mode = TPresentMode::Notify;
                    else if (N->mode == XCB_PRESENT_COMPLETE_MODE_FLIP)
                        Mode = TPresentMode::Flip;
                    else if (N->mode == XCB_PRESENT_COMPLETE_MODE_SKIP)
                        Mode = TPresentMode::Skip;
                    ReportLater(FReports, {It->Serial, N->msc, std::int64_t(N->ust), Mode});
                    FPending.erase(It);
                }
            }
        } else if (Type == XCB_EXPOSE) {
            FWhole = true;
        } else if (Type == 0) {
            // A request of ours failed (the window went away, say): the window's picture is no longer known, and
            // a frame it concerned will never be reported by the server.
            FWhole = true;
            std::vector<TPending> Lost;
            Lost.swap(FPending);
            for (const TPending& P : Lost)
                ReportLater(FReports, {P.Serial, 0, SteadyMicroseconds(), TPresentMode::Skip});
        }
        std::free(E);
    }
    if (xcb_connection_has_error(C) && !FFailed)
        Failed();
}
