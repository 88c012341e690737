#include "Unit2.h"

#include "BitmapText.h"
#include "Spectra.h"
#include "Sweep.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

// Vblanks in a row the clock is shown before the first flash, so that the first sweep is timed by a measured
// period; between cycles it is shown one vblank every SampleEvery, so that its history spans the whole test.
constexpr std::uint64_t LearningReports = 16;
constexpr double SampleEvery = 200000; // microseconds
// A display whose frames keep coming one vblank late (a compositor that lights a commit a vblank after the one
// that follows it) gets its frames drawn one vblank further ahead; after a long run on time the lead is tried
// one shorter again.
constexpr int LateRunToLead = 3;
constexpr int OnTimeRunToShorten = 120;
constexpr std::uint64_t MaxLead = 3;

// The tick counter's reading at a steady-clock time in microseconds.
std::uint32_t TickAt(std::int64_t Us)
{
    return std::uint32_t(std::uint64_t(Us / 1000));
}

std::int64_t NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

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
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    pbBox->OnPresented = [this](const TPresentation& P) { Presented(P); };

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
    for (int K = 1; K <= 4; ++K) {
        std::uint8_t R, G, B;
        WavelengthToRGB(450 + 50 * K, R, G, B);
        TickColors[K] = Color32(R, G, B);
    }
    const QSize Screen = QGuiApplication::primaryScreen()->size();
    SetOuterWidth(Screen.width());
    SetOuterHeight(Screen.height());
    SetMaximized();
}

void TForm2::FormDestroy()
{
    pbBox->OnPresented = nullptr;
    GridBitmap.reset();
}

void TForm2::FormShow()
{
    FormResize();
    ClearSweep();
    SetColor(clBlack32);
    PaintPending();
    // A negative interval, read as unsigned, is longer than any test runs.
    Timer1->SetInterval(std::uint32_t(TestParameters.TriggerInterval));
    Timer1->SetEnabled(true);
    // The vblank clock is learnt from the moment the window is on the screen.
    FSampleSerial = 0;
    FLead = 1;
    FLateRun = FOnTimeRun = 0;
    QTimer::singleShot(0, this, [this] { SampleClock(); });
}

void TForm2::SampleClock()
{
    if (!isVisible() || FSampleSerial != 0 || (FPhase != TPhase::Idle && FPhase != TPhase::Learning))
        return;
    if (!pbBox->HasVblankClock()) {
        // Not on the screen yet: the window manager may take a moment to map it.
        if (!pbBox->Presenter() && ++FSampleTries < 100)
            QTimer::singleShot(20, this, [this] { SampleClock(); });
        return;
    }
    FSampleTries = 0;
    std::uint64_t Target = 0;
    if (!FClock.Empty()) {
        const bool InARow = FClock.Reports() < LearningReports || FPhase == TPhase::Learning;
        Target = FClock.LastMsc() + (InARow ? 1 : std::uint64_t(std::max(1.0, std::round(SampleEvery / FClock.Period()))));
    }
    FSampleSerial = pbBox->WaitForVblank(Target);
}

void TForm2::FormKeyDown(int Key)
{
    if (Key == VK_ESCAPE)
        Close();
}

void TForm2::FormClose()
{
    Timer1->SetEnabled(false);
    // The running cycle ends here: reports of frames still on their way are not waited for.
    FPhase = TPhase::Idle;
    FCycleDue = false;
    FSerial = 0;
    FSampleSerial = 0;
    FKind = TKind::None;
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
    Buffer.VertLine(SweepX + 1, 0, H, clWhite32);
    pbBox->Flush();
}

void TForm2::Timer1Timer()
{
    // The trigger does not pile up: a cycle that overruns the interval is followed by one more, at once.
    if (Cycling()) {
        FCycleDue = FPhase != TPhase::Learning;
        return;
    }
    StartCycle();
}

void TForm2::StartCycle()
{
    FCycleDue = false;
    FClocked = pbBox->HasVblankClock();
    if (FClocked) {
        if (const double Nominal = pbBox->Presenter()->NominalPeriod(); Nominal > 0)
            FClock.SetNominalPeriod(Nominal);
        if (FClock.Reports() < LearningReports) {
            FPhase = TPhase::Learning;
            SampleClock();
            return;
        }
    }
    ++FCycle;
    FPhase = TPhase::Flash;
    FFlashThrough = 0;
    FFrameElapsed = 0;
    FFrameHasX = false;
    std::uint64_t Target = 0;
    std::int64_t Predicted = 0;
    if (FClocked) {
        // The first vblank still to come, by the clock.
        const std::int64_t Now = NowUs();
        const std::int64_t Last = FClock.TimeOf(FClock.LastMsc());
        const double Periods = std::floor(double(Now - Last) / FClock.Period()) + 1;
        Target = FClock.LastMsc() + std::uint64_t(std::max(1.0, Periods));
        Predicted = FClock.TimeOf(Target);
    } else {
        TriggerStart = FTicks->GetTickCount();
        Predicted = std::int64_t(TriggerStart) * 1000;
    }
    FlashOn();
    Submit(TKind::Flash, Target, Predicted);
}

void TForm2::Submit(TKind Kind, std::uint64_t TargetMsc, std::int64_t Predicted)
{
    FKind = Kind;
    FTargetMsc = TargetMsc;
    FPredicted = Predicted;
    FSerial = pbBox->Present(FClocked ? TargetMsc : 0);
}

std::int32_t TForm2::ElapsedFor(std::uint64_t Msc, std::int64_t& Predicted)
{
    if (!FClocked) {
        const std::int32_t E = Elapsed();
        Predicted = (std::int64_t(TriggerStart) + E) * 1000;
        return E;
    }
    // Both times from the clock as it stands now, so that a better fit moves them together.
    TriggerStart = TickAt(FClock.TimeOf(FFlashMsc));
    Predicted = FClock.TimeOf(Msc);
    return ElapsedMs(TickAt(Predicted), TriggerStart);
}

void TForm2::Presented(const TPresentation& P)
{
    // Every vblank reported while the window is shown tells the clock, whatever asked for it.
    const bool Timed = P.Mode == TPresentMode::Copy || P.Mode == TPresentMode::Flip || P.Mode == TPresentMode::Notify;
    if (Timed && isVisible() && pbBox->HasVblankClock())
        FClock.Add(P.Msc, P.Ust);
    if (P.Serial == FSampleSerial) {
        FSampleSerial = 0;
        if (!Timed) {
            // Off the screen (minimised, covered, not yet mapped): the display says nothing; ask again later.
            QTimer::singleShot(int(SampleEvery / 1000), this, [this] { SampleClock(); });
            return;
        }
        if (FPhase == TPhase::Learning && FClock.Reports() >= LearningReports)
            StartCycle();
        else
            SampleClock();
        return;
    }
    if (P.Serial != FSerial || FPhase == TPhase::Idle || FPhase == TPhase::Learning)
        return;
    // A frame reported without its vblank (skipped, or lost with its window) counts as lit at the vblank it was
    // drawn for, or the next one known.
    std::uint64_t Msc = P.Msc;
    if (FClocked && !Timed)
        Msc = std::max(FTargetMsc, FClock.LastMsc() + 1);
    // The flash shows no time: what it is logged with is the time of the vblank it was lit at, the start of the
    // cycle's readings.
    if (FClocked && FKind == TKind::Flash)
        FPredicted = FClock.TimeOf(Msc);
    if (FLog && FKind != TKind::None) {
        static const char* const Names[] = {"", "flash", "black-out", "sweep", "clear"};
        FLog->Display(pbBox->Presenter() ? pbBox->Presenter()->PathName() : "not on the screen",
                      FClocked ? FClock.Period() : 0.0);
        FLog->Frame({FCycle, Names[int(FKind)], FFrameElapsed, FFrameHasX, SweepX, Msc, FPredicted, P.Ust,
                     PresentModeName(P.Mode), FClocked && FTargetMsc != 0 && Msc > FTargetMsc});
    }
    if (FClocked && FTargetMsc != 0 && FKind != TKind::None && FKind != TKind::Flash)
        FollowLateness(Msc > FTargetMsc);

    if (FClocked && !Timed) {
        // A frame that did not reach the screen is reported at once: the cycle goes on when its vblank comes by
        // the clock, never faster than the display would have let it.
        const std::int64_t Wait = FClock.TimeOf(Msc) - NowUs();
        if (Wait > 0) {
            const std::uint64_t Serial = FSerial;
            QTimer::singleShot(int((Wait + 999) / 1000), Qt::PreciseTimer, this, [this, Serial, Msc] {
                if (FSerial == Serial)
                    GoOn(Msc);
            });
            return;
        }
    }
    GoOn(Msc);
}

void TForm2::GoOn(std::uint64_t Msc)
{
    switch (FPhase) {
    case TPhase::Idle:
    case TPhase::Learning:
        return;
    case TPhase::Flash:
        if (FKind == TKind::Flash)
            FFlashMsc = Msc;
        NextFrame(Msc);
        return;
    case TPhase::Sweep:
        NextFrame(Msc);
        return;
    case TPhase::Ending:
        EndCycle();
        return;
    }
}

void TForm2::FollowLateness(bool Late)
{
    if (Late) {
        FOnTimeRun = 0;
        if (++FLateRun >= LateRunToLead && FLead < MaxLead) {
            ++FLead;
            FLateRun = 0;
        }
        return;
    }
    FLateRun = 0;
    if (++FOnTimeRun >= OnTimeRunToShorten && FLead > 1) {
        --FLead;
        FOnTimeRun = 0;
    }
}

void TForm2::NextFrame(std::uint64_t LastMsc)
{
    const TTestParameters& P = TestParameters;
    const std::uint64_t Msc = LastMsc + (FClocked ? FLead : 1);
    std::int64_t Predicted = 0;
    const std::int32_t E = ElapsedFor(Msc, Predicted);
    // A reading that has gone negative has passed half the counter's range: no flash or sweep lasts that long,
    // and without this a setting of 2147483647 could never be exceeded.
    const bool Past = E < 0;

    if (FPhase == TPhase::Flash) {
        const bool WithinFlash = !(E > P.FlashTime || Past) || (FClocked && Msc <= FFlashThrough);
        std::uint64_t Target = Msc;
        std::int32_t TargetE = E;
        bool Wait = WithinFlash;
        if (WithinFlash && FClocked) {
            // The black-out changes the whole window: when it is due at the vblank after, it is drawn now, so that
            // the display has two periods to take it in.
            std::int64_t After = 0;
            const std::int32_t EAfter = ElapsedFor(Msc + 1, After);
            if (EAfter > P.FlashTime || EAfter < 0) {
                Target = Msc + 1;
                TargetE = EAfter;
                Predicted = After;
                Wait = false;
            } else {
                FFlashThrough = Msc + 1;
            }
        }
        if (Wait) {
            FKind = TKind::None;
            FSerial = pbBox->WaitForVblank(FClocked ? Msc : 0);
            return;
        }
        FlashOff();
        pbBox->Buffer().Clear(clBlack32);
        FFrameElapsed = TargetE;
        // Without a total time the sweep has no speed: the cycle ends with the black window.
        if (P.TotalTime != 0) {
            SweepX = SweepPosition(TargetE, P.TotalTime, pbBox->PixelWidth());
            pbBox->Buffer().VertLine(SweepX, 0, pbBox->PixelHeight(), clWhite32);
            pbBox->Flush();
            FFrameHasX = true;
            FPhase = TPhase::Sweep;
        } else {
            ClearSweep();
            FFrameHasX = false;
            FPhase = TPhase::Ending;
        }
        Submit(TKind::BlackOut, Target, Predicted);
        return;
    }

    SweepX = SweepPosition(E, P.TotalTime, pbBox->PixelWidth());
    DrawSweep();
    FFrameElapsed = E;
    FFrameHasX = true;
    if (E > P.TotalTime || Past) {
        // The first vblank past the total time: the line stands just past the edge, and the window turns black.
        ClearSweep();
        FPhase = TPhase::Ending;
        Submit(TKind::Clear, Msc, Predicted);
        return;
    }
    Submit(TKind::Sweep, Msc, Predicted);
}

void TForm2::EndCycle()
{
    FPhase = TPhase::Idle;
    FKind = TKind::None;
    ++FCyclesDone;
    if (FCycleDue && Timer1->Enabled() && isVisible())
        StartCycle();
    else
        SampleClock();
}

void TForm2::FormResize()
{
    const int StripHeight = ClientHeight() / 6;
    for (TImage32* Grid : {Grid1, Grid2, Grid3})
        SetControlHeight(Grid, StripHeight);

    // The scale is drawn in the window's bitmap pixels: at a fractional scale factor in the display's own, with
    // every length of a scale of 1 grown by it.
    TBitmap32& Bitmap = *GridBitmap;
    const double S = BitmapScale(this);
    const int W = Grid1->PixelWidth();
    const int H = Grid1->PixelHeight();
    const int Inset = int(std::lround(10 * S));
    Bitmap.SetSize(W, H);
    Bitmap.FillRect(0, 0, W, H, clBlack32);
    Bitmap.HorzLine(0, H / 2, W, clYellow32);
    if (TestParameters.TotalTime == 0)
        return;

    const double Spacing = static_cast<long double>(TestParameters.GridTick) / TestParameters.TotalTime * W;
    // Ticks closer than an eighth of a pixel would pile up in every column and their labels into one smear:
    // such a scale cannot be read, and drawing it could take minutes. Zero or negative spacing would never reach
    // the right edge. In both cases only the tick at 0 is drawn.
    const bool DrawAll = Spacing >= 1.0 / 8;

    double P = 0.0;
    int K = 0;
    std::uint32_t V = 0;
    while (P <= W) {
        const int X = int(std::nearbyint(P));
        if (K == 0)
            Bitmap.VertLine(X, 0, H, clWhite32);
        else
            Bitmap.VertLine(X, Inset, H - Inset, TickColors[K]);
        P = static_cast<long double>(P) + Spacing;
        if (K == 0) {
            const QString Label = QString::number(std::int32_t(V));
            const TTextExtent Extent = TextExtent(Label, S);
            const int L = X - Extent.cx / 2;
            const int T = H / 2 - Extent.cy / 2;
            Bitmap.FillRect(L, T, L + Extent.cx, T + Extent.cy, clBlack32);
            RenderText(Bitmap, L, T, Label, clWhite32, S);
        }
        K = (K + 1) % 5;
        V += std::uint32_t(TestParameters.GridTick);
        if (!DrawAll)
            break;
    }

    for (TImage32* Grid : {Grid1, Grid2, Grid3})
        Grid->Assign(Bitmap);
}
