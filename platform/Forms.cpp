#include "Forms.h"

#include "BackEnds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <cmath>

namespace {

bool Whole(double Ratio)
{
    return Ratio >= 1 && Ratio <= 64 && Ratio == std::floor(Ratio);
}

int ToPixel(int Logical, double Scale)
{
    return int(std::floor(Logical * Scale + 0.5));
}

} // namespace

int WholePixelRatio(const QWidget* Widget)
{
    const double Ratio = Widget->devicePixelRatioF();
    return Whole(Ratio) ? int(Ratio) : 1;
}

double BitmapScale(const QWidget* Widget)
{
    const double Ratio = Widget->devicePixelRatioF();
    return Whole(Ratio) || !(Ratio > 0) ? 1.0 : Ratio;
}

TRect PixelRect(const QWidget* Widget)
{
    const QPoint At = Widget->isWindow() ? QPoint(0, 0) : Widget->mapTo(Widget->window(), QPoint(0, 0));
    const double S = BitmapScale(Widget);
    return {ToPixel(At.x(), S), ToPixel(At.y(), S), ToPixel(At.x() + Widget->width(), S),
            ToPixel(At.y() + Widget->height(), S)};
}

TControl::TControl(QWidget* Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height)
{
    const QSize Old = size();
    setGeometry(Left, Top, std::max(Width, 0), std::max(Height, 0));
    if (size() != Old)
        BoundsChanged();
}

TForm::TForm() : QWidget(nullptr, Qt::Window), FLastScale(BitmapScale(this)) {}

TForm::~TForm() = default;

void TForm::Show()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // A window comes up on the monitor of the window the user is working in, maximised there if it is to be. Its
    // position is given to the window manager even where it stays, or the manager would choose the monitor.
    const QWidget* Active = QApplication::activeWindow();
    QScreen* Monitor = Active && Active != this ? Active->screen() : nullptr;
    if (Monitor) {
        const Qt::WindowStates State = windowState();
        const QRect From = screen()->availableGeometry(), To = Monitor->availableGeometry();
        setScreen(Monitor);
        const QPoint Offset = pos() - From.topLeft();
        move(To.left() + std::clamp(Offset.x(), 0, std::max(To.width() - width(), 0)),
             To.top() + std::clamp(Offset.y(), 0, std::max(To.height() - height(), 0)));
        setWindowState(State);
    }
    show();
}

void TForm::SetClientSize(int Width, int Height)
{
    resize(std::max(Width, 0), std::max(Height, 0));
    SizeChanged();
}

void TForm::SetDesignClientSize(int Width, int Height)
{
    resize(Width, Height);
    FLastClientSize = size();
}

void TForm::SetOuterWidth(int Width)
{
    // Before the window has been on the screen its frame is unknown and counts as nothing.
    SetClientSize(Width - (frameGeometry().width() - width()), height());
}

void TForm::SetOuterHeight(int Height)
{
    SetClientSize(width(), Height - (frameGeometry().height() - height()));
}

void TForm::SetMaximized()
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm::SetColor(TColor32 Color)
{
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, QColor(RedComponent(Color), GreenComponent(Color), BlueComponent(Color)));
    setPalette(Palette);
}

void TForm::SetFontTahoma8()
{
    // 8 points at the 96 pixels per inch the windows are laid out for; the system substitutes a face when Tahoma
    // is missing.
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPixelSize(11);
    setFont(Font);
}

void TForm::PaintPending()
{
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

void TForm::AlignClient(TControl* Control)
{
    FClientAligned.push_back(Control);
    Control->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TForm::AnchorLeftRight(TControl* Control, int DesignLeft, int DesignTop, int DesignWidth, int DesignHeight,
                            int DesignClientWidth, int DesignClientHeight)
{
    TAnchored A{Control, DesignLeft, DesignClientWidth - DesignLeft - DesignWidth, {}};
    A.Vertical.Retake(DesignTop, DesignHeight, DesignClientHeight);
    FAnchored.push_back(A);
    Control->SetBounds(DesignLeft, DesignTop, DesignWidth, DesignHeight);
}

TForm::TAnchored* TForm::FindAnchored(TControl* Control)
{
    for (TAnchored& A : FAnchored)
        if (A.Control == Control)
            return &A;
    return nullptr;
}

void TForm::SetControlHeight(TControl* Control, int Height)
{
    TAnchored* A = FindAnchored(Control);
    // A held anchor places the control for its new height; otherwise its top stays.
    const int Top = A && A->Vertical.Held ? A->Vertical.TopFor(ClientHeight(), Control->y(), std::max(Height, 0))
                                          : Control->y();
    Control->SetBounds(Control->x(), Top, Control->width(), Height);
    if (A)
        A->Vertical.Retake(Control->y(), Control->height(), ClientHeight());
}

bool TForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == windowHandle() && Event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // The anchors follow the window's sizes until it is first on the screen, maximised or not as the window
        // system gave it; after that they are held.
        for (TAnchored& A : FAnchored)
            A.Vertical.Held = true;
        if (BitmapScale(this) != FLastScale) {
            FLastScale = BitmapScale(this);
            for (TControl* Control : findChildren<TControl*>())
                Control->BoundsChanged();
            FormResize();
        }
        if (FKeepScreenAwake && !FScreenAwake) {
            FScreenAwake = CreateScreenAwake(*this);
            FScreenAwake->Hold();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TForm::PlaceControls(bool HeightChanged)
{
    for (TControl* Control : FClientAligned)
        Control->SetBounds(0, 0, ClientWidth(), ClientHeight());
    for (TAnchored& A : FAnchored) {
        TControl* C = A.Control;
        const int Top = HeightChanged ? A.Vertical.TopFor(ClientHeight(), C->y(), C->height()) : C->y();
        C->SetBounds(A.Left, Top, ClientWidth() - A.Left - A.RightMargin, C->height());
    }
}

void TForm::SizeChanged()
{
    const QSize Now = size();
    if (Now == FLastClientSize)
        return;
    const bool HeightChanged = Now.height() != FLastClientSize.height();
    FLastClientSize = Now;
    FLastScale = BitmapScale(this);
    PlaceControls(HeightChanged);
    FormResize();
}

void TForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The native window may be new at each showing.
    if (windowHandle())
        windowHandle()->installEventFilter(this);
    // A window restored from its minimised state is shown again by the window system; that is no new showing.
    if (!Event->spontaneous())
        FormShow();
}

void TForm::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    if (!Event->spontaneous())
        FScreenAwake.reset();
}

void TForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    SizeChanged();
}

void TForm::keyPressEvent(QKeyEvent* Event)
{
    FormKeyDown(Event->key() == Qt::Key_Escape ? VK_ESCAPE : Event->key());
}

void TForm::closeEvent(QCloseEvent* Event)
{
    FormClose();
    Event->accept();
}
