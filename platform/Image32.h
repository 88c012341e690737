#pragma once

#include "Bitmap32.h"
#include "Forms.h"

#include <QImage>

// Shows a bitmap unscaled at its top-left corner, pixel for pixel, in the window's bitmap pixels (BitmapScale). Where the bitmap does not reach, the control
// shows its window's colour.
class TImage32 : public TControl {
public:
    explicit TImage32(QWidget* Parent);

    const TBitmap32& Bitmap() const { return FBitmap; }
    // Takes a copy of the picture; the control shows it at its next repaint.
    void Assign(const TBitmap32& Source);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TBitmap32 FBitmap;
};
