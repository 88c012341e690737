#pragma once

#include "Anchors.h"
#include "Color32.h"
#include "ScreenAwake.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

constexpr int VK_ESCAPE = 27;

// A child control. It learns of every change of its size at once, through BoundsChanged, whether its window is
// shown or not (Qt holds a hidden widget's resize event back until it is shown).
class TControl : public QWidget {
public:
    explicit TControl(QWidget* Parent);
    void SetBounds(int Left, int Top, int Width, int Height);

protected:
    virtual void BoundsChanged() {}
};

// A top-level window with the events of a form. The resize handler runs after every change of the client size,
// hidden or not, once the children have been placed anew; the show handler runs when the window goes from hidden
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
    bool FKeepScreenAwake = false;
    std::unique_ptr<TScreenAwake> FScreenAwake;
    std::vector<TControl*> FClientAligned;
    std::vector<TAnchored> FAnchored;
};
