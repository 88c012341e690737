#include "TriggerCycle.h"

#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

// The trigger cycle on a screen of the test's making, with no event loop: every report and wake-up is handed to
// the cycle in the order of its time on a scripted clock. Vblank n is lit at n * Period + Phase microseconds, so
// that every vblank falls half a millisecond past a whole one and the milliseconds a frame shows are exact.
class TScriptScreen final : public TCycleScreen, public TTickSource {
public:
    static constexpr std::int64_t Period = 16000;
    static constexpr std::int64_t Phase = 500;

    TTestParameters Parameters{8000, 20, 400, 20};
    TTriggerCycle Cycle{*this, Parameters};
    std::int64_t Now = 1000 * Period + 7000; // between two vblanks
    std::uint64_t Current = 1000;           // the vblank last lit
    bool Shown = true;
    bool Clock = true;
    std::int32_t Width = 400;
    // The script of the display: frames counted from each cycle's flash (0) that are lit a vblank late or skipped,
    // how late each report comes, and without a clock how long a frame takes to be painted.
    std::function<bool(int Frame)> LitLate = [](int) { return false; };
    int SkipFrame = -1;
    std::function<std::int64_t(int Report)> ReportLate = [](int) { return std::int64_t(0); };
    std::int64_t PaintTime = 4000;
    std::function<void(int Frame)> OnPresent;

    struct TSubmission {
        std::uint64_t Serial;
        bool Frame;
        std::uint64_t Target;
        std::int64_t At; // when it was handed over
        std::uint64_t Lit = 0;
        std::int64_t Due = 0; // when its report comes
        TPresentMode Mode = TPresentMode::Copy;
        bool Reported = false;
    };
    std::vector<TSubmission> Submissions;
    std::vector<TFrameLog::TLine> Frames; // as the cycle reported them lit
    std::vector<std::string> Drawn;      // what each frame drew, in order
    int FramesThisCycle = 0;

    TScriptScreen() { Cycle.SetTickSource(this); }

    static std::int64_t TimeOf(std::uint64_t Msc) { return std::int64_t(Msc) * Period + Phase; }
    std::uint32_t GetTickCount() override { return TickAt(Now); }

    // Hands the cycle the next report or wake-up; false when nothing is left.
    bool Step()
    {
        TSubmission* Report = nullptr;
        for (TSubmission& S : Submissions)
            if (!S.Reported && (!Report || S.Due < Report->Due))
                Report = &S;
        auto Wake = std::min_element(FWakes.begin(), FWakes.end(),
                                     [](const TWake& A, const TWake& B) { return A.Due < B.Due; });
        if (Wake != FWakes.end() && (!Report || Wake->Due < Report->Due)) {
            Now = std::max(Now, Wake->Due);
            const std::function<void()> Then = Wake->Then;
            FWakes.erase(Wake);
            Then();
            return true;
        }
        if (!Report)
            return false;
        Report->Reported = true;
        Now = std::max(Now, Report->Due);
        if (Report->Mode != TPresentMode::Skip && Report->Mode != TPresentMode::Direct)
            Current = std::max(Current, Report->Lit);
        const std::int64_t Ust = Report->Mode == TPresentMode::Skip ? 0 : Clock ? Report->Due : Now;
        Cycle.Presented({Report->Serial, Report->Mode == TPresentMode::Skip ? 0 : Report->Lit, Ust, Report->Mode});
        return true;
    }
    bool RunUntil(const std::function<bool()>& Done, int Steps = 20000)
    {
        while (!Done() && Steps-- > 0)
            if (!Step())
                break;
        return Done();
    }

    bool CycleShown() override { return Shown; }
    bool CycleTriggerEnabled() override { return Shown; }
    bool CycleOnScreen() override { return true; }
    bool CycleHasVblankClock() override { return Clock; }
    double CycleNominalPeriod() override { return Clock ? double(Period) : 0; }
    std::int32_t CycleWidth() override { return Width; }
    std::int64_t CycleNow() override { return Now; }
    void CycleTriggerStart(std::uint32_t) override {}
    void CycleFlash() override { FDrawing = "flash"; }
    void CycleBlackOut(std::optional<std::int32_t> X) override
    {
        FDrawing = X ? "black-out " + std::to_string(*X) : "black-out";
    }
    void CycleSweep(std::int32_t X) override { FDrawing = "sweep " + std::to_string(X); }
    void CycleClear() override { FDrawing += ", clear"; }
    std::uint64_t CyclePresent(std::uint64_t TargetMsc) override
    {
        if (FDrawing == "flash")
            FramesThisCycle = 0;
        const int Frame = FramesThisCycle++;
        Drawn.push_back(FDrawing);
        FDrawing.clear();
        const std::uint64_t Serial = Submit(true, TargetMsc, Frame);
        if (OnPresent)
            OnPresent(Frame);
        return Serial;
    }
    std::uint64_t CycleWaitForVblank(std::uint64_t TargetMsc) override { return Submit(false, TargetMsc, -1); }
    void CycleWakeIn(int Ms, std::function<void()> Then) override { FWakes.push_back({Now + Ms * 1000, Then}); }
    void CycleFrameLit(const TFrameLog::TLine& Frame, double) override { Frames.push_back(Frame); }

    // The submission of each frame the cycle drew, in order.
    std::vector<const TSubmission*> FrameSubmissions() const
    {
        std::vector<const TSubmission*> List;
        for (const TSubmission& S : Submissions)
            if (S.Frame)
                List.push_back(&S);
        return List;
    }

private:
    struct TWake {
        std::int64_t Due;
        std::function<void()> Then;
    };

    std::uint64_t Submit(bool Frame, std::uint64_t Target, int FrameNumber)
    {
        TSubmission S{++FSerial, Frame, Target, Now};
        if (!Clock) {
            S.Mode = TPresentMode::Direct;
            S.Due = Now + PaintTime;
        } else if (Frame && FrameNumber == SkipFrame) {
            // The display says at once that the frame will not be shown.
            S.Mode = TPresentMode::Skip;
            S.Lit = std::max(Target, Current + 1);
            S.Due = Now + 100;
        } else {
            S.Lit = std::max(Target, Current + 1) + (Frame && LitLate(FrameNumber) ? 1 : 0);
            S.Mode = Frame ? TPresentMode::Copy : TPresentMode::Notify;
            S.Due = TimeOf(S.Lit) + ReportLate(FReports++);
        }
        Submissions.push_back(S);
        return S.Serial;
    }

    std::uint64_t FSerial = 0;
    int FReports = 0;
    std::string FDrawing;
    std::vector<TWake> FWakes;
};

// What one frame of a cycle must be: its kind, the milliseconds it shows, its line's column (-1: none), and the
// vblank it was drawn for and the one it was lit at, counted from the flash's (0 for both without a clock).
struct TExpectedFrame {
    std::string Kind;
    std::int32_t Elapsed;
    std::int32_t X;
    std::uint64_t Target;
    std::uint64_t Lit;
};
using TExpectedFrames = std::vector<TExpectedFrame>;
Q_DECLARE_METATYPE(TExpectedFrames)

class TestTriggerCycle : public QObject {
    Q_OBJECT

private slots:
    void Frames_data();
    void Frames();
    void SkippedFrameWaitsForItsVblank();
    void HiddenMidCycle();
    void TriggerDuringACycle();
};

namespace {

// A clocked cycle of 62.5 Hz: vblank k after the flash shows 16 k ms; with the window as wide as the total time,
// the line's column is the milliseconds it shows. Frames listed in Late are lit a vblank after their target, and
// the lead follows them.
TExpectedFrames ClockedFrames(std::int32_t TotalTime, const std::vector<int>& Late = {})
{
    TExpectedFrames List{{"flash", 0, -1, 0, 0}};
    std::uint64_t Lead = 1;
    int LateRun = 0;
    int OnTimeRun = 0;
    std::uint64_t Target = 2; // the black-out, drawn a vblank early for the vblank past the flash time of 20 ms
    for (int Frame = 1;; ++Frame) {
        const std::int32_t E = std::int32_t(16 * Target);
        const bool IsLate = std::find(Late.begin(), Late.end(), Frame) != Late.end();
        const std::uint64_t Lit = Target + (IsLate ? 1 : 0);
        const char* Kind = Frame == 1 ? "black-out" : E > TotalTime ? "clear" : "sweep";
        List.push_back({Kind, E, E, Target, Lit});
        if (E > TotalTime)
            return List;
        // The lead as the program's users are promised it: three late frames in a row draw one vblank further
        // ahead, 120 on time one nearer again.
        if (IsLate) {
            OnTimeRun = 0;
            if (++LateRun == 3) {
                ++Lead;
                LateRun = 0;
            }
        } else {
            LateRun = 0;
            if (++OnTimeRun == 120 && Lead > 1) {
                --Lead;
                OnTimeRun = 0;
            }
        }
        Target = Lit + Lead;
    }
}

} // namespace

void TestTriggerCycle::Frames_data()
{
    QTest::addColumn<bool>("Clock");
    QTest::addColumn<std::int32_t>("TotalTime");
    QTest::addColumn<std::vector<int>>("LateFrames");
    QTest::addColumn<bool>("LateReports");
    QTest::addColumn<TExpectedFrames>("Expected");

    QTest::newRow("on time") << true << 400 << std::vector<int>{} << false << ClockedFrames(400);
    QTest::newRow("reports late by up to 3 ms") << true << 400 << std::vector<int>{} << true << ClockedFrames(400);
    QTest::newRow("one frame lit late") << true << 400 << std::vector<int>{5} << false << ClockedFrames(400, {5});
    // Three in a row draw frames two vblanks ahead; after 120 on time, one again.
    QTest::newRow("lit late three times, the lead grows and shrinks")
        << true << 5000 << std::vector<int>{1, 2, 3} << false << ClockedFrames(5000, {1, 2, 3});

    // Without a clock every frame shows the tick counter as read when it was drawn: 4 ms a frame here.
    TExpectedFrames Unclocked{{"flash", 0, -1, 0, 0}, {"black-out", 24, 24, 0, 0}};
    for (std::int32_t E = 28; E <= 200; E += 4)
        Unclocked.push_back({"sweep", E, E, 0, 0});
    Unclocked.push_back({"clear", 204, 204, 0, 0});
    QTest::newRow("no clock") << false << 200 << std::vector<int>{} << false << Unclocked;
}

void TestTriggerCycle::Frames()
{
    QFETCH(bool, Clock);
    QFETCH(std::int32_t, TotalTime);
    QFETCH(std::vector<int>, LateFrames);
    QFETCH(bool, LateReports);
    QFETCH(TExpectedFrames, Expected);

    TScriptScreen S;
    S.Clock = Clock;
    S.Parameters.TotalTime = TotalTime;
    S.Width = TotalTime;
    S.LitLate = [&](int Frame) { return std::find(LateFrames.begin(), LateFrames.end(), Frame) != LateFrames.end(); };
    if (LateReports)
        S.ReportLate = [](int Report) { return Report % 2 ? std::int64_t(3000) : std::int64_t(0); };
    S.Cycle.Shown();
    S.Cycle.Trigger();
    QVERIFY(S.RunUntil([&] { return S.Cycle.CyclesDone() == 1; }));
    QVERIFY(!S.Cycle.Cycling());

    const std::vector<const TScriptScreen::TSubmission*> Submitted = S.FrameSubmissions();
    QCOMPARE(S.Frames.size(), Expected.size());
    QCOMPARE(Submitted.size(), Expected.size());
    // The flash takes the first vblank still to come when the cycle starts.
    const std::uint64_t Flash = Clock ? S.Frames[0].Msc : 0;
    if (Clock)
        QCOMPARE(std::int64_t(Submitted[0]->Target), (Submitted[0]->At - TScriptScreen::Phase) / TScriptScreen::Period + 1);
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        const TFrameLog::TLine& F = S.Frames[I];
        const TExpectedFrame& E = Expected[I];
        const QByteArray Where = "frame " + QByteArray::number(qulonglong(I)) + " (" + F.Kind + ")";
        QVERIFY2(F.Kind == E.Kind, Where.constData());
        QVERIFY2(F.Elapsed == E.Elapsed, (Where + ": elapsed " + QByteArray::number(F.Elapsed)).constData());
        QVERIFY2(F.HasX == (E.X >= 0) && (!F.HasX || F.X == E.X), (Where + ": x " + QByteArray::number(F.X)).constData());
        const std::uint64_t Target = Clock ? Submitted[I]->Target - Flash : Submitted[I]->Target;
        QVERIFY2(Target == (I == 0 ? 0 : E.Target), (Where + ": drawn for vblank +" + QByteArray::number(qulonglong(Target))).constData());
        QVERIFY2(F.Msc - Flash == E.Lit, (Where + ": lit at vblank +" + QByteArray::number(qulonglong(F.Msc - Flash))).constData());
        QCOMPARE(F.Missed, E.Lit > E.Target);
        if (Clock)
            QCOMPARE(F.Predicted, TScriptScreen::TimeOf(Flash + E.Target));
    }
    // What was drawn is what was reported: the black-out's line one pixel wide, then the sweep's, then black.
    QCOMPARE(S.Drawn.front(), std::string("flash"));
    QCOMPARE(S.Drawn[1], "black-out " + std::to_string(Expected[1].X));
    QCOMPARE(S.Drawn.back(), "sweep " + std::to_string(Expected.back().X) + ", clear");
}

void TestTriggerCycle::SkippedFrameWaitsForItsVblank()
{
    // The display says at once that a sweep frame will not be shown: it counts as lit at the vblank it was drawn
    // for, and the next frame is drawn no sooner than that vblank, as if the display had shown it.
    TScriptScreen S;
    S.SkipFrame = 6;
    S.Cycle.Shown();
    S.Cycle.Trigger();
    QVERIFY(S.RunUntil([&] { return S.Cycle.CyclesDone() == 1; }));
    const auto Submitted = S.FrameSubmissions();
    const TExpectedFrames Expected = ClockedFrames(400);
    QCOMPARE(S.Frames.size(), Expected.size());
    const std::uint64_t Flash = S.Frames[0].Msc;
    for (std::size_t I = 1; I < Expected.size(); ++I) {
        QCOMPARE(Submitted[I]->Target - Flash, Expected[I].Target);
        QCOMPARE(S.Frames[I].Elapsed, Expected[I].Elapsed);
    }
    QCOMPARE(std::string(S.Frames[6].Mode), std::string("skip"));
    QCOMPARE(S.Frames[6].Msc, Submitted[6]->Target);
    QVERIFY(Submitted[7]->At >= TScriptScreen::TimeOf(Submitted[6]->Target));
}

void TestTriggerCycle::HiddenMidCycle()
{
    TScriptScreen S;
    S.Cycle.Shown();
    S.OnPresent = [&](int Frame) {
        if (Frame == 5) {
            S.Shown = false;
            S.Cycle.Closed();
        }
    };
    S.Cycle.Trigger();
    QVERIFY(S.RunUntil([&] { return S.FrameSubmissions().size() == 6; }));
    QVERIFY(!S.Cycle.Cycling());
    // The frames on their way are reported, and nothing more is drawn or waited for.
    const std::size_t Submissions = S.Submissions.size();
    while (S.Step()) {
    }
    QCOMPARE(S.Submissions.size(), Submissions);
    QCOMPARE(S.Cycle.CyclesDone(), std::uint64_t(0));
    QVERIFY(S.Frames.size() <= 5);

    // Shown again, the next cycle starts from its flash.
    S.OnPresent = nullptr;
    S.Shown = true;
    S.Frames.clear();
    S.Cycle.Shown();
    S.Cycle.Trigger();
    QVERIFY(S.RunUntil([&] { return S.Cycle.CyclesDone() == 1; }));
    QCOMPARE(S.Frames.size(), ClockedFrames(400).size());
    QCOMPARE(std::string(S.Frames[0].Kind), std::string("flash"));
    QCOMPARE(S.Frames[0].Cycle, std::uint64_t(2));
}

void TestTriggerCycle::TriggerDuringACycle()
{
    // Triggers that come during a cycle are not piled up: one more cycle follows at once, its flash at the first
    // vblank after the last frame.
    TScriptScreen S;
    S.Cycle.Shown();
    S.OnPresent = [&](int Frame) {
        if (Frame == 3 || Frame == 4)
            S.Cycle.Trigger();
    };
    S.Cycle.Trigger();
    QVERIFY(S.RunUntil([&] { return S.Cycle.CyclesDone() == 1; }));
    S.OnPresent = nullptr;
    QVERIFY(S.Cycle.Cycling());
    const std::uint64_t LastLit = S.Frames.back().Msc;
    QVERIFY(S.RunUntil([&] { return S.Cycle.CyclesDone() == 2; }));
    const std::size_t Length = ClockedFrames(400).size();
    QCOMPARE(S.Frames.size(), 2 * Length);
    QCOMPARE(S.Frames[Length].Msc, LastLit + 1);
    // And none after that until the next trigger.
    const std::size_t Submitted = S.FrameSubmissions().size();
    for (int I = 0; I < 200 && S.Step(); ++I) {
    }
    QCOMPARE(S.FrameSubmissions().size(), Submitted);
}

QTEST_APPLESS_MAIN(TestTriggerCycle)
#include "tst_TriggerCycle.moc"
