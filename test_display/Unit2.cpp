/*
 * Builds the full-screen test window and does the drawing that the trigger cycle asks for. Timer1
 * ticks go into FCycle, which calls back through the Cycle functions to draw a frame, present it
 * for a vblank or wait; pbBox's reports return to FCycle through OnPresented and prompt the next
 * step. SweepX carries the line's position from those calls to the drawing. Showing the window
 * starts the timer and the clock sampling, and closing it stops both.
 */
#include "Unit2.h"

#include "SteadyClock.h"
#include "Strips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TForm2::TForm2()
{
    setWindowTitle(QStringLiteral("Detection Test"));
    SetKeepScreenAwake(true);
    SetFontTahoma8();
    SetDesignClientSize(347, 205);

    // Back to front: the strips stand in front of the drawing surface.
    pbBox = new TPaintBox32(this);
    AlignClient(pbBox);
    Grid1 = new TImage32(this);
    AnchorLeftRight(Grid1, 0, 24, 347, 36, 347, 205);
    Grid2 = new TImage32(this);
    AnchorLeftRight(Grid2, 0, 84, 347, 36, 347, 205);
    Grid3 = new TImage32(this);
    AnchorLeftRight(Grid3, 0, 144, 347, 36, 347, 205);
    Timer1 = new TTimer(this);
    // Off until FormShow has read the interval from TestParameters.
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    pbBox->OnPresented = [this](const TPresentation& P) { FCycle.Presented(P); };

    FormCreate();
}

TForm2::~TForm2()
{
    FormDestroy();
}

void TForm2::FormCreate()
{
    GridBitmap = std::make_unique<TBitmap32>();
    pbBox->SetRepaintMode(TRepaintMode::rmOptimizer);
    TickColors = StripTickColors();
    const QSize Screen = QGuiApplication::primaryScreen()->size();
    SetOuterWidth(Screen.width());
    SetOuterHeight(Screen.height());
    SetMaximized();
}

void TForm2::FormDestroy()
{
    // A report arriving during teardown must not reach FCycle, a member that is destroyed once the
    // destructor's body ends.
    pbBox->OnPresented = nullptr;
    GridBitmap.reset();
}

void TForm2::FormShow()
{
    // The parameters may have changed while the window was hidden, so the strips are redrawn
    // before the first trigger.
    FormResize();
    ClearSweep();
    SetColor(clBlack32);
    PaintPending();
    // A negative interval, read as unsigned, is longer than any test runs.
    Timer1->SetInterval(std::uint32_t(TestParameters.TriggerInterval));
    Timer1->SetEnabled(true);
    FCycle.Shown();
}

void TForm2::FormKeyDown(int Key)
{
    if (Key == VK_ESCAPE)
        Close();
}

void TForm2::FormClose()
{
    // The timer stops first, so that no trigger can start a new cycle after Closed has reset the
    // state.
    Timer1->SetEnabled(false);
    FCycle.Closed();
}

void TForm2::FlashOn()
{
    pbBox->Canvas().SetBrushColor(clWhite32);
    pbBox->Canvas().Ellipse(0, 0, pbBox->PixelWidth(), pbBox->PixelHeight());
}

void TForm2::FlashOff()
{
    pbBox->Canvas().SetBrushColor(clBlack32);
    pbBox->Canvas().FillRect(0, 0, pbBox->PixelWidth(), pbBox->PixelHeight());
}

void TForm2::ClearSweep()
{
    pbBox->Buffer().Clear(clBlack32);
    pbBox->Flush();
}

void TForm2::DrawSweep()
{
    TBitmap32& Buffer = pbBox->Buffer();
    const int H = pbBox->PixelHeight();
    Buffer.Clear(clBlack32);
    Buffer.VertLine(SweepX, 0, H, clWhite32);
    // SweepPosition stops one below the 32-bit maximum, so this sum cannot overflow. With 1920
    // pixels and a total time of 1000 ms, a reading of 500 ms lights columns 960 and 961.
    Buffer.VertLine(SweepX + 1, 0, H, clWhite32);
    pbBox->Flush();
}

void TForm2::Timer1Timer()
{
    FCycle.Trigger();
}

bool TForm2::CycleShown()
{
    return isVisible();
}

bool TForm2::CycleTriggerEnabled()
{
    return Timer1->Enabled();
}

bool TForm2::CycleOnScreen()
{
    return pbBox->Presenter() != nullptr;
}

bool TForm2::CycleHasVblankClock()
{
    return pbBox->HasVblankClock();
}

double TForm2::CycleNominalPeriod()
{
    // With 0, StartCycle leaves the clock's nominal period as it is.
    return pbBox->Presenter() ? pbBox->Presenter()->NominalPeriod() : 0;
}

std::int32_t TForm2::CycleWidth()
{
    return pbBox->PixelWidth();
}

std::int64_t TForm2::CycleNow()
{
    return SteadyMicroseconds();
}

void TForm2::CycleBlackOut(std::optional<std::int32_t> X)
{
    // The flash was drawn on the canvas and the sweep uses the buffer, so both are blackened.
    FlashOff();
    pbBox->Buffer().Clear(clBlack32);
    if (!X) {
        ClearSweep();
        return;
    }
    // The first frame of the sweep shows its line one pixel wide.
    SweepX = *X;
    pbBox->Buffer().VertLine(SweepX, 0, pbBox->PixelHeight(), clWhite32);
    pbBox->Flush();
}

void TForm2::CycleSweep(std::int32_t X)
{
    SweepX = X;
    DrawSweep();
}

std::uint64_t TForm2::CyclePresent(std::uint64_t TargetMsc)
{
    return pbBox->Present(TargetMsc);
}

std::uint64_t TForm2::CycleWaitForVblank(std::uint64_t TargetMsc)
{
    return pbBox->WaitForVblank(TargetMsc);
}

void TForm2::CycleWakeIn(int Ms, std::function<void()> Then)
{
    // With this form as the timer's context, a pending wake-up is dropped when the form is
    // destroyed, so its callback cannot touch a dead cycle.
    QTimer::singleShot(Ms, Qt::PreciseTimer, this, std::move(Then));
}

void TForm2::CycleFrameLit(const TFrameLog::TLine& Frame, double PeriodUs)
{
    if (!FLog)
        return;
    FLog->Display(pbBox->Presenter() ? pbBox->Presenter()->PathName() : "not on the screen", PeriodUs);
    FLog->Frame(Frame);
}

void TForm2::FormResize()
{
    // Integer division: a client height of 1080 gives strips of 180. The heights are set before
    // Grid1 is measured below, since its size fixes the bitmap shared by all three.
    const int StripHeight = ClientHeight() / 6;
    for (TImage32* Grid : {Grid1, Grid2, Grid3})
        SetControlHeight(Grid, StripHeight);

    // The scale is drawn in the window's bitmap pixels: at a fractional scale factor in the display's own, with
    // every length of a scale of 1 grown by it. Without a total time the strips keep the picture they had.
    TBitmap32& Bitmap = *GridBitmap;
    if (!DrawStrip(Bitmap, Grid1->PixelWidth(), Grid1->PixelHeight(), TestParameters, TickColors, BitmapScale(this)))
        return;
    for (TImage32* Grid : {Grid1, Grid2, Grid3})
        Grid->Assign(Bitmap);
}
