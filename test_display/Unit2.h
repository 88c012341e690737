#pragma once

// The test window. It is created hidden with the program, shown by the parameter window's Start button after the
// four settings have been written into TestParameters, and hidden again by Escape or its close box.
//
// While it is shown, Timer1 fires once every trigger interval and runs one trigger cycle in Timer1Timer: a white
// flash drawn straight onto the window, then sweep frames drawn into pbBox's back buffer and flushed, each
// showing a white line at the x that the milliseconds since the flash give, until TotalTime has passed. The
// three strips Grid1..Grid3 stand in front of pbBox and carry the time scale that the line is read against; they
// are redrawn by FormResize from GridBitmap whenever the window is shown or changes size.

#include "Bitmap32.h"
#include "Forms.h"
#include "Image32.h"
#include "PaintBox32.h"
#include "TickCount.h"
#include "Timer.h"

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

    void Timer1Timer();
    // Where the trigger cycle reads the time; the system's tick counter unless a test scripts it.
    void SetTickSource(TTickSource* Source) { FTicks = Source ? Source : &FSystemTicks; }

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
    std::int32_t Elapsed() { return ElapsedMs(FTicks->GetTickCount(), TriggerStart); }

    TSystemTickSource FSystemTicks;
    TTickSource* FTicks = &FSystemTicks;
};
