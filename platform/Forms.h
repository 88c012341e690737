#pragma once

#include "Anchors.h"
#include "Color32.h"
#include "Rect.h"
#include "ScreenAwake.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

constexpr int VK_ESCAPE = 27;

// How a window's pixels map to the display's. At a whole device pixel ratio s a pixel of the window's bitmaps is
// shown as an s x s square of the display's (WholePixelRatio s, BitmapScale 1). At a fractional ratio the bitmaps
// are made in the display's own pixels instead (WholePixelRatio 1, BitmapScale the ratio), so that every pixel
// drawn is one on the screen.
int WholePixelRatio(const QWidget* Widget);
double BitmapScale(const QWidget* Widget);
// Where a widget stands in its window, in bitmap pixels: each edge at the nearest bitmap pixel edge, halves
// rounded up, which is where Qt paints it.
TRect PixelRect(const QWidget* Widget);

// A child control. It learns of every change of its size at once, through BoundsChanged, whether its window is
// shown or not (Qt holds a hidden widget's resize event back until it is shown).
class TControl : public QWidget {
public:
    explicit TControl(QWidget* Parent);
    void SetBounds(int Left, int Top, int Width, int Height);
    // The control's size in the pixels of its bitmaps (see BitmapScale).
    int PixelWidth() const { return PixelRect(this).Width(); }
    int PixelHeight() const { return PixelRect(this).Height(); }

protected:
    // After every change of the control's size, and of its window's bitmap pixels.
    virtual void BoundsChanged() {}

private:
    friend class TForm;
};

// A top-level window with the events of a form. The resize handler runs after every change of the client size,
// hidden or not, once the children have been placed anew, and when the window reaches the screen with bitmap
// pixels of another size (moved to a monitor of another scale factor); the show handler runs when the window goes from hidden
// to visible, before it reaches the screen.
class TForm : public QWidget {
public:
    TForm();
    ~TForm() override;

    void Show();
    void Close() { close(); }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientSize(int Width, int Height);
    // The size the window is laid out for, taken before it is created: no resize handler runs for it.
    void SetDesignClientSize(int Width, int Height);
    void SetOuterWidth(int Width);
    void SetOuterHeight(int Height);
    void SetMaximized();
    void SetColor(TColor32 Color);
    // While shown, the window keeps the screen from blanking and the screensaver from starting.
    void SetKeepScreenAwake(bool Keep) { FKeepScreenAwake = Keep; }
    void SetFontTahoma8();
    // Paints at once whatever parts of the window are waiting to be painted.
    void PaintPending();

    // Child placement: filling the client area, or spanning its width with the vertical centre kept in proportion.
    void AlignClient(TControl* Control);
    void AnchorLeftRight(TControl* Control, int DesignLeft, int DesignTop, int DesignWidth, int DesignHeight,
                         int DesignClientWidth, int DesignClientHeight);
    // Sets the height of an anchored control. Until the window has first been on the screen its top stays and its
    // reference centre is taken anew; from then on the reference is held and the control is placed by it.
    void SetControlHeight(TControl* Control, int Height);

protected:
    virtual void FormShow() {}
    virtual void FormResize() {}
    virtual void FormKeyDown(int Key) { (void)Key; }
    virtual void FormClose() {}

    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TAnchored {
        TControl* Control;
        int Left;
        int RightMargin;
        TVerticalCentreAnchor Vertical;
    };
    TAnchored* FindAnchored(TControl* Control);
    void SizeChanged();
    void PlaceControls(bool HeightChanged);

    QSize FLastClientSize{-1, -1};
    double FLastScale = 0;
    bool FKeepScreenAwake = false;
    std::unique_ptr<TScreenAwake> FScreenAwake;
    std::vector<TControl*> FClientAligned;
    std::vector<TAnchored> FAnchored;
};
