#pragma once

// The trigger cycle of the test window, apart from the window: a white flash, then sweep frames that show a white
// line at the x the milliseconds since the flash give, until the total time has passed.
//
// It is driven by events (the trigger timer, the window shown or closed, a display's report that a frame was lit,
// a wake-up it asked for) and acts only through TCycleScreen, which the test window implements: it draws the
// frames there, hands them to the display for a vblank, waits for vblanks and asks to be woken. Where the display
// has a vblank clock, the flash's time is the vblank it was lit at and each frame is drawn for the vblank it will
// be lit at, both from the clock (TVblankClock) learnt from every report; elsewhere frames show the tick counter
// as read when they are drawn.

#include "FrameLead.h"
#include "FrameLog.h"
#include "Presenter.h"
#include "TestParameters.h"
#include "TickCount.h"
#include "VblankClock.h"

#include <cstdint>
#include <functional>
#include <optional>

// What the trigger cycle needs of the window it runs on.
class TCycleScreen {
public:
    virtual ~TCycleScreen() = default;

    virtual bool CycleShown() = 0;          // the window is shown
    virtual bool CycleTriggerEnabled() = 0; // its trigger timer runs
    virtual bool CycleOnScreen() = 0;       // frames have a way to the display
    virtual bool CycleHasVblankClock() = 0;
    virtual double CycleNominalPeriod() = 0; // microseconds; 0 when the display does not say
    virtual std::int32_t CycleWidth() = 0;   // the drawing surface's width in pixels
    virtual std::int64_t CycleNow() = 0;     // steady-clock microseconds

    virtual void CycleTriggerStart(std::uint32_t TriggerStart) = 0;
    virtual void CycleFlash() = 0;
    // The flash taken away, with the first, one-pixel line at X (none where the sweep has no total time).
    virtual void CycleBlackOut(std::optional<std::int32_t> X) = 0;
    virtual void CycleSweep(std::int32_t X) = 0; // the two-pixel line at X
    virtual void CycleClear() = 0;

    // Hand what was drawn to the display for vblank TargetMsc (0: the next one), or ask for a report once vblank
    // TargetMsc has passed; both return the serial the report carries.
    virtual std::uint64_t CyclePresent(std::uint64_t TargetMsc) = 0;
    virtual std::uint64_t CycleWaitForVblank(std::uint64_t TargetMsc) = 0;
    virtual void CycleWakeIn(int Ms, std::function<void()> Then) = 0;
    // A frame of the cycle was lit; PeriodUs is the vblank clock's period, 0 without one.
    virtual void CycleFrameLit(const TFrameLog::TLine& Frame, double PeriodUs) = 0;
};

class TTriggerCycle {
public:
    TTriggerCycle(TCycleScreen& Screen, const TTestParameters& Parameters) : FScreen(Screen), FParameters(Parameters) {}

    // The trigger timer fired: a cycle starts, or, while one runs, starts as soon as that one has ended.
    void Trigger();
    void Shown();
    // The window was closed: the running cycle ends here, and reports of frames on their way are not waited for.
    void Closed();
    void Presented(const TPresentation& P);

    // From the flash until its last frame has been lit.
    bool Cycling() const { return FPhase != TPhase::Idle; }
    std::uint64_t CyclesDone() const { return FCyclesDone; }
    const TVblankClock& VblankClock() const { return FClock; }
    void SetTickSource(TTickSource* Source) { FTicks = Source ? Source : &FSystemTicks; }

private:
    enum class TPhase { Idle, Learning, Flash, Sweep, Ending };
    enum class TKind { None, Flash, BlackOut, Sweep, Clear };

    void SampleClock();
    void StartCycle();
    std::uint64_t FlashTarget(std::int64_t& Predicted);
    void Submit(TKind Kind, std::uint64_t TargetMsc, std::int64_t Predicted);
    // The cycle's next step once the frame before it was lit at vblank Msc.
    void GoOn(std::uint64_t Msc);
    void NextFrame(std::uint64_t LastMsc);
    void NextFlashFrame(std::uint64_t Msc, std::int32_t E, std::int64_t Predicted);
    void EndCycle();
    void LogFrame(const TPresentation& P, std::uint64_t Msc);
    // The elapsed milliseconds a frame lit at vblank Msc shows: from the vblank clock, or from the tick counter
    // read now where there is none.
    std::int32_t ElapsedFor(std::uint64_t Msc, std::int64_t& Predicted);
    void SetTriggerStart(std::uint32_t Value);

    TCycleScreen& FScreen;
    const TTestParameters& FParameters;
    TSystemTickSource FSystemTicks;
    TTickSource* FTicks = &FSystemTicks;

    TPhase FPhase = TPhase::Idle;
    bool FCycleDue = false;
    bool FClocked = false; // this cycle is timed by the vblank clock
    std::uint64_t FCycle = 0;
    std::uint64_t FCyclesDone = 0;
    TVblankClock FClock;
    TFrameLead FLead;
    std::uint32_t FTriggerStart = 0;
    std::int32_t FSweepX = 0;
    std::uint64_t FFlashMsc = 0;
    // The last vblank judged to be still within the flash time: the judgement stands when a later report moves
    // the clock by a fraction of a millisecond across the flash time's edge.
    std::uint64_t FFlashThrough = 0;
    std::uint64_t FSampleSerial = 0; // a vblank asked for only to learn the clock
    int FSampleTries = 0;
    // The frame on its way to the display.
    std::uint64_t FSerial = 0;
    TKind FKind = TKind::None;
    std::uint64_t FTargetMsc = 0;
    std::int64_t FPredicted = 0;
    std::int32_t FFrameElapsed = 0;
    bool FFrameHasX = false;
};
