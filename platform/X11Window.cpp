/*
 * Draws on a top-level window through Qt's own xcb connection. For checks the pixel layout and
 * creates one graphics context, which all later calls share. SetClip and ClearClip change the clip
 * held in that context, and fills, ellipses and images all obey it; the fills and ellipses set the
 * foreground colour anew each time. Coordinates are narrowed to the protocol's 16 bits, so callers
 * must keep them in that range.
 */
#include "X11Window.h"

#include "Application.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Null when there is no application object or Qt runs on a platform other than X11.
xcb_connection_t* Connection()
{
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? X11->connection() : nullptr;
}

// The window's visual must be 24-bit true colour with red, green and blue in the usual bytes, and its pixels 32
// bits wide in images: then a TColor32 is the pixel as it stands.
bool PlainTrueColour(xcb_connection_t* C, xcb_window_t Window)
{
    // Each reply is allocated by xcb and owned by the caller, so both are freed below whatever the
    // outcome. A failed request gives a null reply, and the answer is then false.
    xcb_get_window_attributes_reply_t* Attr =
        xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, Window), nullptr);
    xcb_get_geometry_reply_t* Geometry = xcb_get_geometry_reply(C, xcb_get_geometry(C, Window), nullptr);
    bool Ok = false;
    if (Attr && Geometry && Geometry->depth == 24) {
        const xcb_setup_t* Setup = xcb_get_setup(C);
        bool Bits32 = false;
        for (auto F = xcb_setup_pixmap_formats_iterator(Setup); F.rem; xcb_format_next(&F))
            if (F.data->depth == 24)
                Bits32 = F.data->bits_per_pixel == 32;
        bool Masks = false;
        // The window's attributes give only the visual's id; its class and masks stand in the
        // connection setup, so the screens and depths are searched for that id.
        for (auto S = xcb_setup_roots_iterator(Setup); S.rem; xcb_screen_next(&S))
            for (auto D = xcb_screen_allowed_depths_iterator(S.data); D.rem; xcb_depth_next(&D))
                for (auto V = xcb_depth_visuals_iterator(D.data); V.rem; xcb_visualtype_next(&V))
                    if (V.data->visual_id == Attr->visual)
                        Masks = V.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && V.data->red_mask == 0xFF0000 &&
                                V.data->green_mask == 0xFF00 && V.data->blue_mask == 0xFF;
        Ok = Bits32 && Masks && Setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    }
    std::free(Attr);
    std::free(Geometry);
    return Ok;
}

} // namespace

std::unique_ptr<TX11Window> TX11Window::For(QWidget* TopLevel)
{
    xcb_connection_t* C = Connection();
    if (!C || !TopLevel)
        return nullptr;
    // Asking for winId creates the native window if the widget has none yet.
    const xcb_window_t Window = xcb_window_t(TopLevel->winId());
    if (!PlainTrueColour(C, Window))
        return nullptr;
    std::unique_ptr<TX11Window> W(new TX11Window);
    W->FConnection = C;
    W->FWindow = Window;
    W->FGc = xcb_generate_id(C);
    const std::uint32_t NoExposures = 0;
    xcb_create_gc(C, W->FGc, Window, XCB_GC_GRAPHICS_EXPOSURES, &NoExposures);
    // xcb gives the limit in units of four bytes: 65535 units are 262140 bytes.
    W->FMaxRequestBytes = xcb_get_maximum_request_length(C) * 4;
    return W;
}

TX11Window::~TX11Window()
{
    // Only the graphics context is owned here; the window and the connection are Qt's, and the
    // connection must still be open at this point.
    if (FConnection)
        xcb_free_gc(static_cast<xcb_connection_t*>(FConnection), FGc);
}

// An empty list is a clip as well: it lets nothing through. Only ClearClip lifts the limit.
void TX11Window::SetClip(const std::vector<TRect>& Rects)
{
    // FClip keeps its old rectangles after ClearClip, so equal lists alone do not show that the
    // server still has the clip; FClipped must be set too.
    if (FClipped && Rects == FClip)
        return;
    FClip = Rects;
    FClipped = true;
    FClipRects.resize(Rects.size() * sizeof(xcb_rectangle_t));
    auto* Out = reinterpret_cast<xcb_rectangle_t*>(FClipRects.data());
    for (std::size_t I = 0; I < Rects.size(); ++I)
        Out[I] = {std::int16_t(Rects[I].Left), std::int16_t(Rects[I].Top), std::uint16_t(Rects[I].Width()),
                  std::uint16_t(Rects[I].Height())};
    xcb_set_clip_rectangles(static_cast<xcb_connection_t*>(FConnection), XCB_CLIP_ORDERING_UNSORTED, FGc, 0, 0,
                            std::uint32_t(Rects.size()), Out);
}

void TX11Window::ClearClip()
{
    if (!FClipped)
        return;
    FClipped = false;
    const std::uint32_t None = XCB_NONE;
    xcb_change_gc(static_cast<xcb_connection_t*>(FConnection), FGc, XCB_GC_CLIP_MASK, &None);
}

void TX11Window::FillRect(const TRect& R, TColor32 Color)
{
    if (R.IsEmpty())
        return;
    auto* C = static_cast<xcb_connection_t*>(FConnection);
    const std::uint32_t Foreground = Pixel(Color);
    xcb_change_gc(C, FGc, XCB_GC_FOREGROUND, &Foreground);
    const xcb_rectangle_t Rect{std::int16_t(R.Left), std::int16_t(R.Top), std::uint16_t(R.Width()),
                               std::uint16_t(R.Height())};
    xcb_poly_fill_rectangle(C, FWindow, FGc, 1, &Rect);
}

// Arc angles are in 64ths of a degree, so 360 * 64 is a full turn. A box 10 wide gives an arc 9
// wide, whose rim covers columns 0 to 9. The rim is drawn after the fill so that it lies on top.
void TX11Window::Ellipse(const TRect& Box, TColor32 Fill)
{
    if (Box.IsEmpty())
        return;
    auto* C = static_cast<xcb_connection_t*>(FConnection);
    // X inscribes an arc in a box whose right and bottom edges are included.
    const xcb_arc_t Arc{std::int16_t(Box.Left), std::int16_t(Box.Top), std::uint16_t(Box.Width() - 1),
                        std::uint16_t(Box.Height() - 1), 0, 360 * 64};
    const std::uint32_t FillPixel = Pixel(Fill), Rim = Pixel(clBlack32);
    xcb_change_gc(C, FGc, XCB_GC_FOREGROUND, &FillPixel);
    xcb_poly_fill_arc(C, FWindow, FGc, 1, &Arc);
    xcb_change_gc(C, FGc, XCB_GC_FOREGROUND, &Rim);
    xcb_poly_arc(C, FWindow, FGc, 1, &Arc);
}

void TX11Window::PutImage(const TBitmap32& Source, const TRect& From, int DX, int DY)
{
    // Cutting to the source keeps the row reads inside the bitmap. The place in the window is not
    // cut here; the server drops what falls outside.
    const TRect R = Intersect(From, Source.BoundsRect());
    if (R.IsEmpty())
        return;
    auto* C = static_cast<xcb_connection_t*>(FConnection);
    const std::size_t RowBytes = std::size_t(R.Width()) * 4;
    // An image larger than one request is sent in bands. The 64 bytes held back leave room for the
    // request's header: with a limit of 262140 bytes and rows of 1000 pixels, (262140 - 64) / 4000
    // gives 65 rows a band. At least one row is taken so that the loop advances.
    const int RowsPerPut = int(std::max<std::size_t>(1, (FMaxRequestBytes - 64) / RowBytes));
    for (int Y = R.Top; Y < R.Bottom; Y += RowsPerPut) {
        const int Rows = std::min(RowsPerPut, R.Bottom - Y);
        const std::size_t Count = std::size_t(R.Width()) * std::size_t(Rows);
        // Each row of the band goes next to the one before it, as the request wants them.
        if (FStaging.size() < Count)
            FStaging.resize(Count);
        for (int Row = 0; Row < Rows; ++Row) {
            const TColor32* Line = Source.ScanLine(Y + Row) + R.Left;
            std::copy(Line, Line + R.Width(), FStaging.data() + std::size_t(Row) * std::size_t(R.Width()));
        }
        // Depth 24 with four bytes a pixel is the layout that For has checked, so the pixels go
        // out unconverted.
        xcb_put_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGc, std::uint16_t(R.Width()), std::uint16_t(Rows),
                      std::int16_t(R.Left + DX), std::int16_t(Y + DY), 0, 24, std::uint32_t(Count * 4),
                      reinterpret_cast<const std::uint8_t*>(FStaging.data()));
    }
}

void TX11Window::Sync()
{
    Application::WaitForDisplay();
}
