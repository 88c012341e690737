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
    const QImage Picture(reinterpret_cast<const uchar*>(FBitmap.Bits()), FBitmap.Width(), FBitmap.Height(),
                         FBitmap.Width() * 4, QImage::Format_RGB32);
    Painter.drawImage(0, 0, Picture);
}
