#include "Image32.h"

#include <QPaintEvent>
#include <QPainter>

TImage32::TImage32(QWidget* Parent) : TControl(Parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage32::Assign(const TBitmap32& Source)
{
    FBitmap = Source;
    update();
}

void TImage32::paintEvent(QPaintEvent* Event)
{
    QPainter Painter(this);
    Painter.setClipRegion(Event->region());
    Painter.fillRect(rect(), palette().color(QPalette::Window));
    if (FBitmap.Empty())
        return;
    // The bitmap is in the window's bitmap pixels: at a fractional scale factor one of its pixels is one of the
    // display's. (A picture over writable memory takes the ratio without a copy; nothing writes to it.)
    QImage Picture(const_cast<uchar*>(reinterpret_cast<const uchar*>(FBitmap.Bits())), FBitmap.Width(),
                   FBitmap.Height(), FBitmap.Width() * 4, QImage::Format_RGB32);
    Picture.setDevicePixelRatio(BitmapScale(this));
    Painter.drawImage(0, 0, Picture);
}
