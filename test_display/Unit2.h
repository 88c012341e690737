#pragma once

// The test window. It is created hidden with the program, shown by the parameter window's Start button after the
// four settings have been written into TestParameters, and hidden again by Escape or its close box.
//
// While it is shown, Timer1 fires once every trigger interval and starts one trigger cycle: a white flash, then
// sweep frames that show a white line at the x that the milliseconds since the flash give, until TotalTime has
// passed. Every frame is drawn into pbBox (the flash on its canvas, the sweep in its back buffer) and handed to
// the display for a vertical blank; the report of when it was lit drives the next frame, and the event loop runs
// in between. Where the display has a vblank clock, the flash's time is the vblank it was lit at and each frame
// is drawn for the vblank it will be lit at, both from the clock (TVblankClock); elsewhere frames show the tick
// counter as read when they are drawn. The three strips Grid1..Grid3 stand in front of pbBox and carry the time
// scale that the line is read against; they are redrawn by FormResize from GridBitmap whenever the window is
// shown or changes size.

#include "Bitmap32.h"
#include "FrameLog.h"
#include "Forms.h"
#include "Image32.h"
#include "PaintBox32.h"
#include "TickCount.h"
#include "Timer.h"
#include "VblankClock.h"

#include <array>
#include <cstdint>
#include <memory>

struct TTestParameters {
    std::int32_t TriggerInterval = 0; // ms between the starts of two trigger cycles
    std::int32_t FlashTime = 0;       // ms the flash stays up
    std::int32_t TotalTime = 0;       // ms the sweep takes to cross the window, and the span of the time scale
    std::int32_t GridTick = 0;        // ms between two ticks of the time scale
};

class TForm2 : public TForm {
public:
    TForm2();
    ~TForm2() override;

    TTestParameters TestParameters;

    TPaintBox32* pbBox;
    TImage32* Grid1;
    TImage32* Grid2;
    TImage32* Grid3;
    TTimer* Timer1;

    std::unique_ptr<TBitmap32> GridBitmap;
    // Entry k colours the k-th minor tick after each labelled one; entry 0 is unused, major ticks are white.
    std::array<TColor32, 5> TickColors{};
    std::uint32_t TriggerStart = 0;
    std::int32_t SweepX = 0;

    // Starts a trigger cycle; one that comes while a cycle runs starts as soon as that one has ended.
    void Timer1Timer();
    // A cycle is under way: from its flash until its last frame has been lit.
    bool Cycling() const { return FPhase != TPhase::Idle; }
    std::uint64_t CyclesDone() const { return FCyclesDone; }
    // Where the trigger cycle reads the time when the display has no vblank clock; the system's tick counter
    // unless a test scripts it.
    void SetTickSource(TTickSource* Source) { FTicks = Source ? Source : &FSystemTicks; }
    // Where every frame is written down, or nullptr.
    void SetFrameLog(TFrameLog* Log) { FLog = Log; }
    const TVblankClock& VblankClock() const { return FClock; }

protected:
    void FormShow() override;
    void FormResize() override;
    void FormKeyDown(int Key) override;
    void FormClose() override;

private:
    enum class TPhase { Idle, Learning, Flash, Sweep, Ending };
    enum class TKind { None, Flash, BlackOut, Sweep, Clear };

    void FormCreate();
    void FormDestroy();
    void FlashOn();
    void FlashOff();
    void ClearSweep();
    void DrawSweep();

    void SampleClock();
    void StartCycle();
    void Presented(const TPresentation& P);
    // The cycle's next step once the frame before it was lit at vblank Msc.
    void GoOn(std::uint64_t Msc);
    void NextFrame(std::uint64_t LastMsc);
    void FollowLateness(bool Late);
    void Submit(TKind Kind, std::uint64_t TargetMsc, std::int64_t Predicted);
    void EndCycle();
    void LogFrame(const TPresentation& P);
    // The elapsed milliseconds a frame lit at vblank Msc shows: from the vblank clock, or from the tick counter
    // read now where there is none.
    std::int32_t ElapsedFor(std::uint64_t Msc, std::int64_t& Predicted);
    std::int32_t Elapsed() { return ElapsedMs(FTicks->GetTickCount(), TriggerStart); }

    TSystemTickSource FSystemTicks;
    TTickSource* FTicks = &FSystemTicks;
    TFrameLog* FLog = nullptr;

    TPhase FPhase = TPhase::Idle;
    bool FCycleDue = false;
    bool FClocked = false; // this cycle is timed by the vblank clock
    std::uint64_t FCycle = 0;
    std::uint64_t FCyclesDone = 0;
    TVblankClock FClock;
    std::uint64_t FFlashMsc = 0;
    // The last vblank judged to be still within the flash time: the judgement stands when a later report moves
    // the clock by a fraction of a millisecond across the flash time's edge.
    std::uint64_t FFlashThrough = 0;
    std::uint64_t FSampleSerial = 0; // a vblank asked for only to learn the clock
    // How many vblanks ahead of the last one lit a frame is drawn for, and the runs that change it.
    std::uint64_t FLead = 1;
    int FLateRun = 0;
    int FOnTimeRun = 0;
    int FSampleTries = 0;
    // The frame on its way to the display.
    std::uint64_t FSerial = 0;
    TKind FKind = TKind::None;
    std::uint64_t FTargetMsc = 0;
    std::int64_t FPredicted = 0;
    std::int32_t FFrameElapsed = 0;
    bool FFrameHasX = false;
};
