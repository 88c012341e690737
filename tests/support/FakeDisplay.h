#pragma once

#include "Presenter.h"
#include "SteadyClock.h"

#include <QObject>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// A display with a vblank clock of the test's making: vblank n is lit at Phase + n * Period microseconds, and each
// report comes Lateness(report number) microseconds after that, as a display server's reports come late. A
// frame is lit at the vblank it was submitted for, or at the next one still to come if that has passed; one frame
// can be made to miss its vblank by one. With an inner presenter (the real display's) every frame is also
// put on the screen through it, and AfterLit runs once the inner presenter has lit it, before the report.
class TFakeDisplay : public TPresenter {
public:
    double Period = 1e6 / 60;
    double Phase = NAN; // steady-clock microseconds of vblank 0; at first use, so that vblank Current is now
    std::function<double(int Report)> Lateness = [](int) { return 0.0; };
    std::uint64_t Current = 1000; // the vblank last lit
    int MissFrame = -1; // the frame, counted from 0, that misses its vblank by one
    int LateBy = 0;     // every frame is lit this many vblanks after the one it could first be lit at
    bool Shown = true;  // false: nothing reaches the screen, and every report says so (as off the screen)
    std::unique_ptr<TPresenter> Inner;
    std::function<void()> AfterLit;

    struct TSubmission {
        std::uint64_t Serial;
        bool Frame; // a frame, not a wait for a vblank
        std::uint64_t Target;
        std::uint64_t Lit;
        std::vector<TFrameOp> Ops;
        bool Reported = false;
        bool ViaInner = false; // reported once the inner presenter has lit it
    };
    std::vector<TSubmission> Submissions;

    std::int64_t TimeOf(std::uint64_t Msc)
    {
        if (std::isnan(Phase))
            Phase = double(SteadyMicroseconds()) - double(Current) * Period;
        return std::int64_t(std::llround(Phase + double(Msc) * Period));
    }

    bool HasClock() const override { return true; }
    std::string PathName() const override { return "fake display"; }
    double NominalPeriod() const override { return 0; }
    bool NeedsWholePicture() const override { return Inner && Inner->NeedsWholePicture(); }

    void Submit(const TFrame& Frame, std::uint64_t TargetMsc, std::uint64_t Serial) override
    {
        Submissions.push_back({Serial, true, TargetMsc, LitFor(TargetMsc, true), Frame.Ops, false, Inner != nullptr});
        if (Inner) {
            // The inner presenter's own report tells when the frame is on the screen.
            Inner->OnPresented = [this, Serial](const TPresentation&) {
                if (AfterLit)
                    AfterLit();
                Report(Serial);
                QMetaObject::invokeMethod(&FReports, [this] { ReportFirst(); }, Qt::QueuedConnection);
            };
            Inner->Submit(Frame, 0, Serial);
            return;
        }
        QMetaObject::invokeMethod(&FReports, [this] { ReportFirst(); }, Qt::QueuedConnection);
    }
    void Notify(std::uint64_t TargetMsc, std::uint64_t Serial) override
    {
        Submissions.push_back({Serial, false, TargetMsc, LitFor(TargetMsc, false), {}});
        QMetaObject::invokeMethod(&FReports, [this] { ReportFirst(); }, Qt::QueuedConnection);
    }

private:
    std::uint64_t LitFor(std::uint64_t Target, bool Frame)
    {
        std::uint64_t Lit = std::max(Target, Current + 1 + std::uint64_t(Frame ? LateBy : 0));
        if (Frame && FFrames++ == MissFrame)
            ++Lit;
        return Lit;
    }
    // Reports come in the order of their vblanks.
    void ReportFirst()
    {
        const TSubmission* First = nullptr;
        for (const TSubmission& S : Submissions)
            if (!S.Reported && !S.ViaInner && (!First || S.Lit < First->Lit))
                First = &S;
        if (!First)
            return;
        // A frame on the real screen that comes before it is reported first; this one follows after it.
        for (const TSubmission& S : Submissions)
            if (!S.Reported && S.ViaInner && S.Lit < First->Lit)
                return;
        Report(First->Serial);
    }
    void Report(std::uint64_t Serial)
    {
        for (TSubmission& S : Submissions) {
            if (S.Serial != Serial || S.Reported)
                continue;
            S.Reported = true;
            Current = std::max(Current, S.Lit);
            const double Late = Lateness(FReportCount++);
            const TPresentMode Mode = !Shown ? TPresentMode::Direct : S.Frame ? TPresentMode::Copy : TPresentMode::Notify;
            if (OnPresented)
                OnPresented({Serial, S.Lit, TimeOf(S.Lit) + std::int64_t(std::llround(Late)), Mode});
            return;
        }
    }

    int FReportCount = 0;
    int FFrames = 0;
    QObject FReports;
};
