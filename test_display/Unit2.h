#pragma once

// The test window. It is created hidden with the program, shown by the parameter window's Start button after the
// four settings have been written into TestParameters, and hidden again by Escape or its close box.
//
// While it is shown, Timer1 fires once every trigger interval and starts one trigger cycle (TTriggerCycle): a
// white flash, then sweep frames that show a white line at the x that the milliseconds since the flash give, until
// TotalTime has passed. The cycle decides what each frame shows and for which vblank; the form draws it into pbBox
// (the flash on its canvas, the sweep in its back buffer), hands it to the display and passes the display's
// reports back. The three strips Grid1..Grid3 stand in front of pbBox and carry the time scale that the line is
// read against; they are redrawn by FormResize from GridBitmap whenever the window is shown or changes size.

#include "Bitmap32.h"
#include "FrameLog.h"
#include "Forms.h"
#include "Image32.h"
#include "PaintBox32.h"
#include "Strips.h"
#include "TestParameters.h"
#include "TickCount.h"
#include "Timer.h"
#include "TriggerCycle.h"
#include "VblankClock.h"

#include <cstdint>
#include <memory>

class TForm2 : public TForm, private TCycleScreen {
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
    TTickColors TickColors{};
    std::uint32_t TriggerStart = 0;
    std::int32_t SweepX = 0;

    // Starts a trigger cycle; one that comes while a cycle runs starts as soon as that one has ended.
    void Timer1Timer();
    // A cycle is under way: from its flash until its last frame has been lit.
    bool Cycling() const { return FCycle.Cycling(); }
    std::uint64_t CyclesDone() const { return FCycle.CyclesDone(); }
    // Where the trigger cycle reads the time when the display has no vblank clock; the system's tick counter
    // unless a test scripts it.
    void SetTickSource(TTickSource* Source) { FCycle.SetTickSource(Source); }
    // Where every frame is written down, or nullptr.
    void SetFrameLog(TFrameLog* Log) { FLog = Log; }
    const TVblankClock& VblankClock() const { return FCycle.VblankClock(); }

protected:
    void FormShow() override;
    void FormResize() override;
    void FormKeyDown(int Key) override;
    void FormClose() override;

private:
    void FormCreate();
    void FormDestroy();
    void FlashOn();
    void FlashOff();
    void ClearSweep();
    void DrawSweep();

    bool CycleShown() override;
    bool CycleTriggerEnabled() override;
    bool CycleOnScreen() override;
    bool CycleHasVblankClock() override;
    double CycleNominalPeriod() override;
    std::int32_t CycleWidth() override;
    std::int64_t CycleNow() override;
    void CycleTriggerStart(std::uint32_t Value) override { TriggerStart = Value; }
    void CycleFlash() override { FlashOn(); }
    void CycleBlackOut(std::optional<std::int32_t> X) override;
    void CycleSweep(std::int32_t X) override;
    void CycleClear() override { ClearSweep(); }
    std::uint64_t CyclePresent(std::uint64_t TargetMsc) override;
    std::uint64_t CycleWaitForVblank(std::uint64_t TargetMsc) override;
    void CycleWakeIn(int Ms, std::function<void()> Then) override;
    void CycleFrameLit(const TFrameLog::TLine& Frame, double PeriodUs) override;

    TFrameLog* FLog = nullptr;
    TTriggerCycle FCycle{*this, TestParameters};
};
