#include "TriggerCycle.h"

#include "Sweep.h"

#include <algorithm>
#include <cmath>

namespace {

// Vblanks in a row the clock is shown before the first flash, so that the first sweep is timed by a measured
// period; between cycles it is shown one vblank every SampleEvery, so that its history spans the whole test.
constexpr std::uint64_t LearningReports = 16;
constexpr double SampleEvery = 200000; // microseconds

bool Timed(TPresentMode Mode)
{
    return Mode == TPresentMode::Copy || Mode == TPresentMode::Flip || Mode == TPresentMode::Notify;
}

} // namespace

void TTriggerCycle::Shown()
{
    // The vblank clock is learnt from the moment the window is on the screen.
    FSampleSerial = 0;
    FLead.Reset();
    FScreen.CycleWakeIn(0, [this] { SampleClock(); });
}

void TTriggerCycle::Closed()
{
    FPhase = TPhase::Idle;
    FCycleDue = false;
    FSerial = 0;
    FSampleSerial = 0;
    FKind = TKind::None;
}

void TTriggerCycle::SampleClock()
{
    if (!FScreen.CycleShown() || FSampleSerial != 0 || (FPhase != TPhase::Idle && FPhase != TPhase::Learning))
        return;
    if (!FScreen.CycleHasVblankClock()) {
        // Not on the screen yet: the window manager may take a moment to map it.
        if (!FScreen.CycleOnScreen() && ++FSampleTries < 100)
            FScreen.CycleWakeIn(20, [this] { SampleClock(); });
        return;
    }
    FSampleTries = 0;
    std::uint64_t Target = 0;
    if (!FClock.Empty()) {
        const bool InARow = FClock.Reports() < LearningReports || FPhase == TPhase::Learning;
        Target = FClock.LastMsc() + (InARow ? 1 : std::uint64_t(std::max(1.0, std::round(SampleEvery / FClock.Period()))));
    }
    FSampleSerial = FScreen.CycleWaitForVblank(Target);
}

void TTriggerCycle::Trigger()
{
    // The trigger does not pile up: a cycle that overruns the interval is followed by one more, at once.
    if (Cycling()) {
        FCycleDue = FPhase != TPhase::Learning;
        return;
    }
    StartCycle();
}

void TTriggerCycle::SetTriggerStart(std::uint32_t Value)
{
    FTriggerStart = Value;
    FScreen.CycleTriggerStart(Value);
}

void TTriggerCycle::StartCycle()
{
    FCycleDue = false;
    FClocked = FScreen.CycleHasVblankClock();
    if (FClocked) {
        if (const double Nominal = FScreen.CycleNominalPeriod(); Nominal > 0)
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
    std::int64_t Predicted = 0;
    const std::uint64_t Target = FlashTarget(Predicted);
    FScreen.CycleFlash();
    Submit(TKind::Flash, Target, Predicted);
}

std::uint64_t TTriggerCycle::FlashTarget(std::int64_t& Predicted)
{
    if (!FClocked) {
        SetTriggerStart(FTicks->GetTickCount());
        Predicted = std::int64_t(FTriggerStart) * 1000;
        return 0;
    }
    // The first vblank still to come, by the clock.
    const std::int64_t Last = FClock.TimeOf(FClock.LastMsc());
    const double Periods = std::floor(double(FScreen.CycleNow() - Last) / FClock.Period()) + 1;
    const std::uint64_t Target = FClock.LastMsc() + std::uint64_t(std::max(1.0, Periods));
    Predicted = FClock.TimeOf(Target);
    return Target;
}

void TTriggerCycle::Submit(TKind Kind, std::uint64_t TargetMsc, std::int64_t Predicted)
{
    FKind = Kind;
    FTargetMsc = TargetMsc;
    FPredicted = Predicted;
    FSerial = FScreen.CyclePresent(FClocked ? TargetMsc : 0);
}

std::int32_t TTriggerCycle::ElapsedFor(std::uint64_t Msc, std::int64_t& Predicted)
{
    if (!FClocked) {
        const std::int32_t E = ElapsedMs(FTicks->GetTickCount(), FTriggerStart);
        Predicted = (std::int64_t(FTriggerStart) + E) * 1000;
        return E;
    }
    // Both times from the clock as it stands now, so that a better fit moves them together.
    SetTriggerStart(TickAt(FClock.TimeOf(FFlashMsc)));
    Predicted = FClock.TimeOf(Msc);
    return ElapsedMs(TickAt(Predicted), FTriggerStart);
}

void TTriggerCycle::Presented(const TPresentation& P)
{
    // Every vblank reported while the window is shown tells the clock, whatever asked for it.
    const bool Lit = Timed(P.Mode);
    if (Lit && FScreen.CycleShown() && FScreen.CycleHasVblankClock())
        FClock.Add(P.Msc, P.Ust);
    if (P.Serial == FSampleSerial) {
        FSampleSerial = 0;
        if (!Lit) {
            // Off the screen (minimised, covered, not yet mapped): the display says nothing; ask again later.
            FScreen.CycleWakeIn(int(SampleEvery / 1000), [this] { SampleClock(); });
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
    if (FClocked && !Lit)
        Msc = std::max(FTargetMsc, FClock.LastMsc() + 1);
    LogFrame(P, Msc);
    if (FClocked && FTargetMsc != 0 && FKind != TKind::None && FKind != TKind::Flash)
        FLead.Follow(Msc > FTargetMsc);

    if (FClocked && !Lit) {
        // A frame that did not reach the screen is reported at once: the cycle goes on when its vblank comes by
        // the clock, never faster than the display would have let it.
        const std::int64_t Wait = FClock.TimeOf(Msc) - FScreen.CycleNow();
        if (Wait > 0) {
            const std::uint64_t Serial = FSerial;
            FScreen.CycleWakeIn(int((Wait + 999) / 1000), [this, Serial, Msc] {
                if (FSerial == Serial)
                    GoOn(Msc);
            });
            return;
        }
    }
    GoOn(Msc);
}

void TTriggerCycle::LogFrame(const TPresentation& P, std::uint64_t Msc)
{
    if (FKind == TKind::None)
        return;
    // The flash shows no time: what it is logged with is the time of the vblank it was lit at, the start of the
    // cycle's readings.
    if (FClocked && FKind == TKind::Flash)
        FPredicted = FClock.TimeOf(Msc);
    static const char* const Names[] = {"", "flash", "black-out", "sweep", "clear"};
    FScreen.CycleFrameLit({FCycle, Names[int(FKind)], FFrameElapsed, FFrameHasX, FSweepX, Msc, FPredicted, P.Ust,
                           PresentModeName(P.Mode), FClocked && FTargetMsc != 0 && Msc > FTargetMsc},
                          FClocked ? FClock.Period() : 0.0);
}

void TTriggerCycle::GoOn(std::uint64_t Msc)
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

void TTriggerCycle::NextFrame(std::uint64_t LastMsc)
{
    const std::uint64_t Msc = LastMsc + (FClocked ? FLead.Vblanks() : 1);
    std::int64_t Predicted = 0;
    const std::int32_t E = ElapsedFor(Msc, Predicted);
    if (FPhase == TPhase::Flash) {
        NextFlashFrame(Msc, E, Predicted);
        return;
    }
    FSweepX = SweepPosition(E, FParameters.TotalTime, FScreen.CycleWidth());
    FScreen.CycleSweep(FSweepX);
    FFrameElapsed = E;
    FFrameHasX = true;
    // A reading that has gone negative has passed half the counter's range: no sweep lasts that long, and without
    // this a setting of 2147483647 could never be exceeded.
    if (E > FParameters.TotalTime || E < 0) {
        // The first vblank past the total time: the line stands just past the edge, and the window turns black.
        FScreen.CycleClear();
        FPhase = TPhase::Ending;
        Submit(TKind::Clear, Msc, Predicted);
        return;
    }
    Submit(TKind::Sweep, Msc, Predicted);
}

void TTriggerCycle::NextFlashFrame(std::uint64_t Msc, std::int32_t E, std::int64_t Predicted)
{
    const std::int32_t FlashTime = FParameters.FlashTime;
    // As in the sweep, a negative reading is one long past the flash time.
    const bool WithinFlash = !(E > FlashTime || E < 0) || (FClocked && Msc <= FFlashThrough);
    std::uint64_t Target = Msc;
    std::int32_t TargetE = E;
    bool Wait = WithinFlash;
    if (WithinFlash && FClocked) {
        // The black-out changes the whole window: when it is due at the vblank after, it is drawn now, so that
        // the display has two periods to take it in.
        std::int64_t After = 0;
        const std::int32_t EAfter = ElapsedFor(Msc + 1, After);
        if (EAfter > FlashTime || EAfter < 0) {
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
        FSerial = FScreen.CycleWaitForVblank(FClocked ? Msc : 0);
        return;
    }
    FFrameElapsed = TargetE;
    // Without a total time the sweep has no speed: the cycle ends with the black window.
    if (FParameters.TotalTime != 0) {
        FSweepX = SweepPosition(TargetE, FParameters.TotalTime, FScreen.CycleWidth());
        FScreen.CycleBlackOut(FSweepX);
        FFrameHasX = true;
        FPhase = TPhase::Sweep;
    } else {
        FScreen.CycleBlackOut(std::nullopt);
        FFrameHasX = false;
        FPhase = TPhase::Ending;
    }
    Submit(TKind::BlackOut, Target, Predicted);
}

void TTriggerCycle::EndCycle()
{
    FPhase = TPhase::Idle;
    FKind = TKind::None;
    ++FCyclesDone;
    if (FCycleDue && FScreen.CycleTriggerEnabled() && FScreen.CycleShown())
        StartCycle();
    else
        SampleClock();
}
