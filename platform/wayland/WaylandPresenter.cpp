/*
 * Asks the compositor when each submitted frame or notification reached the screen, and turns the
 * answers into reports of serial, vblank counter, steady-clock time and mode. Submit and Notify
 * first register a feedback request in FPending, then paint or touch the surface so that a commit
 * carries it. Dispatch later reads the socket and runs this presenter's event queue, whose
 * listeners lead to Presented or Discarded. These match the answer to its pending entry, remove it
 * and pass the report to ReportLater.
 */
#include "WaylandPresenter.h"

#include "presentation-time-client-protocol.h"
#include "SteadyClock.h"

#include <QSocketNotifier>
#include <QWidget>

#include <wayland-client.h>

#include <poll.h>
#include <time.h>

#include <algorithm>

namespace {

void OnClockId(void* Data, wp_presentation*, std::uint32_t Clock)
{
    static_cast<TWaylandPresenter*>(Data)->ClockId(Clock);
}
const wp_presentation_listener PresentationListener{OnClockId};

void OnSyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
// The protocol sends the seconds and the counter as 32-bit halves, joined here into 64-bit values.
void OnPresented(void* Data, struct wp_presentation_feedback* Feedback, std::uint32_t SecHi, std::uint32_t SecLo,
                 std::uint32_t Nsec, std::uint32_t Refresh, std::uint32_t SeqHi, std::uint32_t SeqLo,
                 std::uint32_t Flags)
{
    static_cast<TWaylandPresenter*>(Data)->Presented(Feedback, (std::uint64_t(SecHi) << 32) | SecLo, Nsec, Refresh,
                                                     (std::uint64_t(SeqHi) << 32) | SeqLo, Flags);
}
void OnDiscarded(void* Data, struct wp_presentation_feedback* Feedback)
{
    static_cast<TWaylandPresenter*>(Data)->Discarded(Feedback);
}
const struct wp_presentation_feedback_listener FeedbackListener{OnSyncOutput, OnPresented, OnDiscarded};

} // namespace

std::unique_ptr<TWaylandPresenter> TWaylandPresenter::For(QWidget* TopLevel, std::function<void(const TFrame&)> Paint,
                                                          std::function<void()> Touch)
{
    const TWaylandTarget Target = WaylandTargetOf(TopLevel);
    if (!Target.Display)
        return nullptr;
    std::unique_ptr<TWaylandPresenter> P(new TWaylandPresenter);
    P->FPaint = std::move(Paint);
    P->FTouch = std::move(Touch);
    P->FDisplay = Target.Display;
    P->FSurface = Target.Surface;
    TWaylandPresenter* Globals = P.get();
    // The registry callback has to have run by the time this constructor returns, since
    // FPresentation is tested right after it. Without that global there is nothing to ask, and the
    // caller gets null.
    P->FQueue = std::make_unique<TWaylandQueue>(
        Target.Display, [Globals](wl_registry* Registry, std::uint32_t Name, const char* Interface) {
            Globals->Global(Registry, Name, Interface);
        });
    if (!P->FPresentation)
        return nullptr;
    // The presentation clock's id.
    P->FQueue->Roundtrip();

    TWaylandPresenter* Self = P.get();
    P->FNotifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(Target.Display), QSocketNotifier::Read);
    QObject::connect(P->FNotifier.get(), &QSocketNotifier::activated, &P->FReports, [Self] { Self->Dispatch(); });
    // The notifier stays silent when other code has already read the socket and left events in
    // this queue, so a 1 ms timer runs Dispatch as well. Ask starts it, and Dispatch stops it once
    // nothing is pending.
    P->FPoll.setTimerType(Qt::PreciseTimer);
    P->FPoll.setInterval(1);
    QObject::connect(&P->FPoll, &QTimer::timeout, &P->FReports, [Self] { Self->Dispatch(); });
    return P;
}

TWaylandPresenter::~TWaylandPresenter()
{
    // The notifier goes first, so that it cannot call Dispatch during the teardown. Requests still
    // in FPending have had no answer and are destroyed here; answered ones were destroyed by their
    // handler.
    FNotifier.reset();
    for (const TPending& P : FPending)
        wp_presentation_feedback_destroy(P.Feedback);
    if (FPresentation)
        wp_presentation_destroy(FPresentation);
}

std::string TWaylandPresenter::PathName() const
{
    // The compositor says whether its times come from the display's own vblank clock.
    if (FFlags & WP_PRESENTATION_FEEDBACK_KIND_HW_CLOCK)
        return "Wayland presentation-time (display's vblank clock)";
    return "Wayland presentation-time (compositor's clock)";
}

void TWaylandPresenter::Global(wl_registry* Registry, std::uint32_t Name, const char* Interface)
{
    if (std::string(Interface) != wp_presentation_interface.name)
        return;
    FPresentation = static_cast<wp_presentation*>(wl_registry_bind(Registry, Name, &wp_presentation_interface, 1));
    wp_presentation_add_listener(FPresentation, &PresentationListener, this);
}

void TWaylandPresenter::Ask(std::uint64_t Serial, bool Frame)
{
    // The feedback is for the surface's next commit, which the painting below makes.
    struct wp_presentation_feedback* Feedback = wp_presentation_feedback(FPresentation, FSurface);
    wp_presentation_feedback_add_listener(Feedback, &FeedbackListener, this);
    // The proxy pointer is the key by which the answer finds its entry, so answers may come in any
    // order. Frame is kept for Presented to choose the mode.
    FPending.push_back({Feedback, Serial, Frame});
    if (!FPoll.isActive())
        FPoll.start();
}

void TWaylandPresenter::Submit(const TFrame& Frame, std::uint64_t, std::uint64_t Serial)
{
    Ask(Serial, true);
    // Painting is worth doing only if some operation meets a visible rectangle. Otherwise the
    // surface is just touched, as the feedback still needs a commit to belong to.
    bool Shows = false;
    for (const TFrameOp& Op : Frame.Ops)
        for (const TRect& V : Frame.Visible)
            Shows |= !Intersect(Op.Rect, V).IsEmpty();
    if (Shows)
        FPaint(Frame);
    else
        FTouch();
    // Sends the buffered requests now instead of leaving them until something else flushes the
    // connection.
    wl_display_flush(FDisplay);
}

void TWaylandPresenter::Notify(std::uint64_t, std::uint64_t Serial)
{
    Ask(Serial, false);
    FTouch();
    wl_display_flush(FDisplay);
}

void TWaylandPresenter::Presented(struct wp_presentation_feedback* Feedback, std::uint64_t Seconds, std::uint32_t Nanoseconds,
                                  std::uint32_t Refresh, std::uint64_t Seq, std::uint32_t Flags)
{
    const auto It = std::find_if(FPending.begin(), FPending.end(), [&](const TPending& P) { return P.Feedback == Feedback; });
    wp_presentation_feedback_destroy(Feedback);
    if (It == FPending.end())
        return;
    // Copied out because the erase below invalidates the iterator.
    const TPending P = *It;
    FPending.erase(It);
    FRefreshNs = Refresh;
    FFlags = Flags;
    // The compositor's clock, in steady-clock microseconds: the same clock when it is CLOCK_MONOTONIC.
    std::int64_t Ust = std::int64_t(Seconds) * 1000000 + Nanoseconds / 1000;
    // For another clock, both clocks are read now and their difference is added. If that clock
    // reads 5,010,000 while the steady clock reads 9,010,000, a time of 5,000,000 becomes
    // 9,000,000.
    if (FClockId != CLOCK_MONOTONIC) {
        timespec Now{};
        clock_gettime(clockid_t(FClockId), &Now);
        Ust += SteadyMicroseconds() - (std::int64_t(Now.tv_sec) * 1000000 + Now.tv_nsec / 1000);
    }
    // Without a vblank counter (seq 0 where the compositor has none) the clock's own count is made from the time.
    std::uint64_t Msc = Seq;
    // At a refresh of 10,000,000 ns, a time of 1,234,567 µs gives the count 123. The test on
    // Refresh also guards the division.
    if (!(Flags & WP_PRESENTATION_FEEDBACK_KIND_HW_COMPLETION) && Seq == 0 && Refresh > 0)
        Msc = std::uint64_t(Ust * 1000 / std::int64_t(Refresh));
    // A request from Notify is reported as Notify whatever the flags say; for a frame, zero copy
    // means Flip and anything else Copy.
    const TPresentation R{P.Serial, Msc, Ust,
                          P.Frame ? ((Flags & WP_PRESENTATION_FEEDBACK_KIND_ZERO_COPY) ? TPresentMode::Flip
                                                                                        : TPresentMode::Copy)
                                  : TPresentMode::Notify};
    ReportLater(FReports, R);
}

void TWaylandPresenter::Discarded(struct wp_presentation_feedback* Feedback)
{
    const auto It = std::find_if(FPending.begin(), FPending.end(), [&](const TPending& P) { return P.Feedback == Feedback; });
    wp_presentation_feedback_destroy(Feedback);
    if (It == FPending.end())
        return;
    // A discarded commit has no vblank, so the counter is 0 and the time is that of handling the
    // event. The serial is read before the entry is erased.
    const TPresentation R{It->Serial, 0, SteadyMicroseconds(), TPresentMode::Skip};
    FPending.erase(It);
    ReportLater(FReports, R);
}

void TWaylandPresenter::Dispatch()
{
    // Read what has arrived, if Qt has not already, then handle what is queued for this presenter.
    if (wl_display_prepare_read_queue(FDisplay, FQueue->Queue()) == 0) {
        // The zero timeout keeps this from blocking. Once prepared, a read has to be either
        // carried out or cancelled, or other threads reading the display could wait on it. When
        // events are already queued, the preparation fails and they are dispatched directly.
        pollfd Fd{wl_display_get_fd(FDisplay), POLLIN, 0};
        if (poll(&Fd, 1, 0) > 0)
            wl_display_read_events(FDisplay);
        else
            wl_display_cancel_read(FDisplay);
    }
    wl_display_dispatch_queue_pending(FDisplay, FQueue->Queue());
    // Tested after the dispatch, whose handlers may just have removed the last entries.
    if (FPending.empty())
        FPoll.stop();
}
