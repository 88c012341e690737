// How the test window's frames meet the display's vblanks, measured on a display of the benchmark's own (Xvfb with
// its Present vblank clock at a given rate, optionally under a compositing manager; or weston's headless backend)
// with the real window and the real presenter. For contrast the same window is then run in the same process
// without a vblank clock, its frames painted as fast as they come, as the program drew them before it was timed
// by the vblank clock.
//
//   bench_Frames [--fps N] [--size WxH] [--compositor NAME] [--weston] [--frames N] [--frame-log FILE]
//
// The frame log, if asked for, holds the frames of the run with the vblank clock.

#include "Unit2.h"

#include "CycleRunner.h"
#include "SteadyClock.h"
#include "Weston.h"
#include "XServer.h"

#include <QApplication>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

struct TStats {
    double Median = 0, P99 = 0;
};

TStats Summarise(std::vector<double> V)
{
    if (V.empty())
        return {};
    std::sort(V.begin(), V.end());
    auto At = [&](double Q) { return V[std::min(V.size() - 1, std::size_t(Q * double(V.size() - 1) + 0.5))]; };
    return {At(0.5), At(0.99)};
}

// Passes everything to the real presenter and notes when each frame was submitted and when its report came.
class TMeasuringPresenter : public TPresenter {
public:
    std::unique_ptr<TPresenter> Inner;
    struct TFrameTimes {
        std::uint64_t Serial, Target;
        std::int64_t Submitted;
        std::int64_t SinceReport; // from the report before it arriving to this submission, us
        std::int64_t SinceVblank; // from that report's vblank time
        std::uint64_t Lit = 0;
        bool Flash = false; // the disc: lit at the first vblank free, whichever that is
    };
    std::vector<TFrameTimes> Frames;

    explicit TMeasuringPresenter(std::unique_ptr<TPresenter> P) : Inner(std::move(P))
    {
        Inner->OnPresented = [this](const TPresentation& P) {
            FLastReport = SteadyMicroseconds();
            FLastUst = P.Ust;
            for (TFrameTimes& F : Frames)
                if (F.Serial == P.Serial)
                    F.Lit = P.Msc;
            if (OnPresented)
                OnPresented(P);
        };
    }
    bool HasClock() const override { return Inner->HasClock(); }
    std::string PathName() const override { return Inner->PathName(); }
    double NominalPeriod() const override { return Inner->NominalPeriod(); }
    bool NeedsWholePicture() const override { return Inner->NeedsWholePicture(); }
    void Submit(const TFrame& Frame, std::uint64_t TargetMsc, std::uint64_t Serial) override
    {
        const std::int64_t Now = SteadyMicroseconds();
        const bool Flash = std::any_of(Frame.Ops.begin(), Frame.Ops.end(),
                                       [](const TFrameOp& Op) { return Op.Kind == TFrameOp::TKind::Ellipse; });
        Frames.push_back({Serial, TargetMsc, Now, Now - FLastReport, Now - FLastUst, 0, Flash});
        Inner->Submit(Frame, TargetMsc, Serial);
    }
    void Notify(std::uint64_t TargetMsc, std::uint64_t Serial) override { Inner->Notify(TargetMsc, Serial); }

private:
    std::int64_t FLastReport = 0, FLastUst = 0;
};

struct TResult {
    int Frames = 0, Missed = 0;
    TStats SinceReport, SinceVblank;
    double CpuShare = 0, FramesPerSecond = 0;
};

TResult Measure(TForm2& F, bool Clocked, int Wanted)
{
    auto Inner = Clocked ? F.pbBox->DisplayPresenter() : F.pbBox->QtPresenter();
    if (!Inner || Inner->HasClock() != Clocked)
        return {};
    auto Owned = std::make_unique<TMeasuringPresenter>(std::move(Inner));
    TMeasuringPresenter* M = Owned.get();
    F.pbBox->SetPresenter(std::move(Owned));
    // A first cycle lets the window and the clock settle; it is not counted.
    RunCycle(F);
    M->Frames.clear();
    const double Cpu0 = CpuSeconds();
    const auto Wall0 = Clock::now();
    while (int(M->Frames.size()) < Wanted)
        if (!RunCycle(F))
            break;
    const double Wall = std::chrono::duration<double>(Clock::now() - Wall0).count();
    TResult R;
    R.CpuShare = (CpuSeconds() - Cpu0) / Wall;
    R.FramesPerSecond = double(M->Frames.size()) / Wall;
    std::vector<double> SinceReport, SinceVblank;
    for (std::size_t I = 0; I < M->Frames.size(); ++I) {
        const auto& T = M->Frames[I];
        ++R.Frames;
        // A frame drawn for a vblank (not the flash, which takes the next one free) and lit later than it.
        R.Missed += Clocked && !T.Flash && T.Target != 0 && T.Lit > T.Target;
        SinceReport.push_back(double(T.SinceReport));
        SinceVblank.push_back(double(T.SinceVblank));
    }
    R.SinceReport = Summarise(SinceReport);
    R.SinceVblank = Summarise(SinceVblank);
    F.pbBox->SetPresenter(nullptr);
    return R;
}

} // namespace

int main(int argc, char** argv)
{
    int Fps = 240, Wanted = 1000;
    QString Size = QStringLiteral("3840x2160"), Compositor, LogPath;
    bool Weston = false;
    for (int I = 1; I < argc; ++I) {
        const bool Value = I + 1 < argc;
        if (!std::strcmp(argv[I], "--weston"))
            Weston = true;
        else if (Value && !std::strcmp(argv[I], "--fps"))
            Fps = std::atoi(argv[++I]);
        else if (Value && !std::strcmp(argv[I], "--size"))
            Size = QString::fromLatin1(argv[++I]);
        else if (Value && !std::strcmp(argv[I], "--compositor"))
            Compositor = QString::fromLatin1(argv[++I]);
        else if (Value && !std::strcmp(argv[I], "--frames"))
            Wanted = std::atoi(argv[++I]);
        else if (Value && !std::strcmp(argv[I], "--frame-log"))
            LogPath = QString::fromLocal8Bit(argv[++I]);
    }
    const QStringList Sides = Size.split('x');
    TXServer Server;
    TWeston Compositing;
    if (Weston ? !Compositing.Start(Sides.value(0).toInt(), Sides.value(1).toInt())
               : !Server.Start({Size + "x24", false, Fps, Compositor, {}})) {
        std::fprintf(stderr, "the display server did not start\n");
        return 1;
    }
    int Argc = 1;
    QApplication App(Argc, argv);
    TForm2 F;
    F.TestParameters = {60000, 20, 1000, 20};
    F.SetClientSize(Sides.value(0).toInt(), Sides.value(1).toInt());
    F.Show();
    if (!QTest::qWaitForWindowExposed(&F))
        return 1;
    QTest::qWait(500);
    F.Timer1->SetEnabled(false);

    const QString Path = Weston ? QStringLiteral("weston headless, %1").arg(Size)
                                : QStringLiteral("Xvfb %1 Hz, %2%3")
                                      .arg(Fps)
                                      .arg(Size)
                                      .arg(Compositor.isEmpty() ? "" : ", " + Compositor);
    TFrameLog Log;
    if (!LogPath.isEmpty()) {
        if (!Log.Open(LogPath.toStdString())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(LogPath));
            return 1;
        }
        F.SetFrameLog(&Log);
    }
    const TResult Timed = Measure(F, true, Wanted);
    F.SetFrameLog(nullptr);
    const TResult Untimed = Measure(F, false, Wanted);
    if (!Timed.Frames) {
        std::fprintf(stderr, "no vblank clock on this display\n");
        return 1;
    }
    std::printf("| %-40s | %7d | %6d | %9.0f | %9.0f | %9.0f | %9.0f | %5.1f %% | %8.0f |\n",
                qPrintable(Path + ", vblank clock"), Timed.Frames, Timed.Missed, Timed.SinceReport.Median,
                Timed.SinceReport.P99, Timed.SinceVblank.Median, Timed.SinceVblank.P99, 100 * Timed.CpuShare,
                Timed.FramesPerSecond);
    std::printf("| %-40s | %7d | %6s | %9.0f | %9.0f | %9s | %9s | %5.1f %% | %8.0f |\n",
                qPrintable(Path + ", no clock"), Untimed.Frames, "-", Untimed.SinceReport.Median,
                Untimed.SinceReport.P99, "-", "-", 100 * Untimed.CpuShare, Untimed.FramesPerSecond);
    return 0;
}
