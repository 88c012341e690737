// How fast the test window's frames reach the display, measured on a real X server with the real window and the
// real clock. Every figure comes with the comparison it is judged against, measured in the same run, and the table
// gives medians and 99th percentiles. It starts an X server of its own (Xvfb, 3840 x 2160, no window manager, so
// that the window takes exactly the sizes asked for) unless BENCH_DISPLAY names one.

#include "Unit2.h"

#include "Application.h"
#include "XServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

// Counts every allocation made through operator new, to see whether the frame path allocates.
static std::atomic<long> Allocations{0};
void* operator new(std::size_t Size)
{
    ++Allocations;
    if (void* P = std::malloc(Size ? Size : 1))
        return P;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

namespace {

using Clock = std::chrono::steady_clock;

double Micro(Clock::duration D) { return std::chrono::duration<double, std::micro>(D).count(); }

struct TStats {
    double Median = 0, P99 = 0, Max = 0;
};

TStats Summarise(std::vector<double> V)
{
    if (V.empty())
        return {};
    std::sort(V.begin(), V.end());
    auto At = [&](double Q) { return V[std::min(V.size() - 1, std::size_t(Q * double(V.size() - 1) + 0.5))]; };
    return {At(0.5), At(0.99), V.back()};
}

void Row(const char* What, const TStats& S, const char* Unit, const QString& Comparison = {})
{
    std::printf("| %-52s | %10.1f | %10.1f | %s %s\n", What, S.Median, S.P99, Unit, qPrintable(Comparison));
}

// The benchmark's clock: the trigger cycle reads the time through it, and it records when each reading was taken.
class TInstrumentedTicks : public TTickSource {
public:
    std::function<std::uint32_t(int Read)> Script;
    std::vector<Clock::time_point> Times;
    std::vector<long> AllocationsAt;
    int Reads = 0;

    void Reset()
    {
        Reads = 0;
        Times.clear();
        AllocationsAt.clear();
    }
    std::uint32_t GetTickCount() override
    {
        Times.push_back(Clock::now());
        AllocationsAt.push_back(Allocations.load());
        return Script(Reads++);
    }
};

class TBenchForm : public TForm2 {
public:
    using TForm2::FormResize;
};

void SizeTo(TBenchForm& F, int W, int H)
{
    F.SetClientSize(W, H);
    for (int I = 0; I < 200 && F.size() != QSize(W, H); ++I)
        QTest::qWait(10);
    QTest::qWait(100);
}

struct TFrameFigures {
    TStats Frame;
    double AllocationsPerFrame = 0;
};

// Sweep frames with the line moving one pixel a frame, each frame through to the display's confirmation.
TFrameFigures SweepFrames(TBenchForm& F, TInstrumentedTicks& Ticks, TRepaintMode Mode, int Frames)
{
    const int W = F.pbBox->width();
    F.pbBox->SetRepaintMode(Mode);
    F.TestParameters.FlashTime = -1;
    F.TestParameters.TotalTime = W; // one millisecond a pixel
    // Readings: start, flash wait, first frame, then a reading for each frame and one after it.
    Ticks.Reset();
    Ticks.Script = [Frames](int Read) -> std::uint32_t {
        if (Read < 3)
            return 0;
        const int Frame = (Read - 3) / 2;
        return Frame < Frames ? std::uint32_t(Frame + 1) : std::uint32_t(1u << 30);
    };
    F.Timer1Timer();
    std::vector<double> Times;
    long Allocs = 0;
    for (int Frame = 0; Frame + 1 < Frames; ++Frame) {
        const int Draw = 3 + 2 * Frame, After = Draw + 1;
        Times.push_back(Micro(Ticks.Times[After] - Ticks.Times[Draw]));
        Allocs += Ticks.AllocationsAt[After] - Ticks.AllocationsAt[Draw];
    }
    F.pbBox->SetRepaintMode(TRepaintMode::rmOptimizer);
    return {Summarise(Times), double(Allocs) / double(Times.size())};
}

// From the cycle's start reading to the flash confirmed on the display.
TStats Flashes(TBenchForm& F, TInstrumentedTicks& Ticks, int Count)
{
    F.TestParameters.FlashTime = -1;
    F.TestParameters.TotalTime = -1;
    Ticks.Script = [](int) { return 0u; };
    std::vector<double> Times;
    for (int I = 0; I < Count; ++I) {
        Ticks.Reset();
        F.Timer1Timer();
        Times.push_back(Micro(Ticks.Times[1] - Ticks.Times[0]));
    }
    return Summarise(Times);
}

// Plain xcb drawing on the test window's X11 window, for the figures that the program's frames are set against.
struct TRawClient {
    xcb_connection_t* C;
    xcb_window_t Win;
    xcb_gcontext_t Gc;

    explicit TRawClient(QWidget& Window)
        : C(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()),
          Win(xcb_window_t(Window.winId())), Gc(xcb_generate_id(C))
    {
        xcb_create_gc(C, Gc, Win, 0, nullptr);
    }
    ~TRawClient() { xcb_free_gc(C, Gc); }
};

// A plain client putting a whole window's worth of pixels on the server, confirmed by a round trip: the least a
// full-window picture can cost on this display.
TStats RawFullPuts(QWidget& Window, int Count)
{
    const TRawClient Raw(Window);
    xcb_connection_t* C = Raw.C;
    const xcb_window_t Win = Raw.Win;
    const xcb_gcontext_t Gc = Raw.Gc;
    const int W = Window.width(), H = Window.height();
    std::vector<std::uint32_t> Pixels(std::size_t(W) * std::size_t(H), 0xFF000000);
    // One request cannot carry every pixel of a large window; rows go in bands that fit.
    const int RowsPerPut = std::max(1, int((xcb_get_maximum_request_length(C) * 4 - 64) / (std::uint32_t(W) * 4)));
    std::vector<double> Times;
    for (int I = 0; I < Count; ++I) {
        const auto Start = Clock::now();
        for (int Y = 0; Y < H; Y += RowsPerPut) {
            const int Rows = std::min(RowsPerPut, H - Y);
            xcb_put_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Win, Gc, std::uint16_t(W), std::uint16_t(Rows), 0,
                          std::int16_t(Y), 0, 24, std::uint32_t(W) * std::uint32_t(Rows) * 4,
                          reinterpret_cast<const std::uint8_t*>(Pixels.data() + std::size_t(Y) * std::size_t(W)));
        }
        Application::WaitForDisplay();
        Times.push_back(Micro(Clock::now() - Start));
    }
    return Summarise(Times);
}

// The floor for any confirmed frame: one request with a reply.
TStats RoundTrips(int Count)
{
    std::vector<double> Times;
    for (int I = 0; I < Count; ++I) {
        const auto Start = Clock::now();
        Application::WaitForDisplay();
        Times.push_back(Micro(Clock::now() - Start));
    }
    return Summarise(Times);
}

// A plain client changing what a sweep frame changes, the old and the new two-pixel column, with server fills.
TStats RawColumnFills(QWidget& Window, int Count)
{
    const TRawClient Raw(Window);
    xcb_connection_t* C = Raw.C;
    const xcb_window_t Win = Raw.Win;
    const xcb_gcontext_t Gc = Raw.Gc;
    const std::uint16_t H = std::uint16_t(Window.height());
    std::vector<double> Times;
    for (int I = 0; I < Count; ++I) {
        const std::int16_t X = std::int16_t(I % (Window.width() - 4));
        const auto Start = Clock::now();
        const std::uint32_t Black = 0, White = 0xFFFFFF;
        const xcb_rectangle_t Old{X, 0, 2, H}, New{std::int16_t(X + 1), 0, 2, H};
        xcb_change_gc(C, Gc, XCB_GC_FOREGROUND, &Black);
        xcb_poly_fill_rectangle(C, Win, Gc, 1, &Old);
        xcb_change_gc(C, Gc, XCB_GC_FOREGROUND, &White);
        xcb_poly_fill_rectangle(C, Win, Gc, 1, &New);
        Application::WaitForDisplay();
        Times.push_back(Micro(Clock::now() - Start));
    }
    return Summarise(Times);
}

struct TPrecision {
    TStats Deviation; // |start-to-start - interval|, microseconds
    double FirstDelay = 0;
};

TPrecision Precision(const std::vector<Clock::time_point>& Starts, Clock::time_point Began, int IntervalMs)
{
    std::vector<double> Dev;
    for (std::size_t I = 1; I < Starts.size(); ++I)
        Dev.push_back(std::abs(Micro(Starts[I] - Starts[I - 1]) - IntervalMs * 1000.0));
    return {Summarise(Dev), Starts.empty() ? 0 : Micro(Starts[0] - Began) / 1000.0};
}

// The test window's own timer: cycles of five readings each, the first of which is the cycle's start.
TPrecision ProgramTimer(TBenchForm& F, TInstrumentedTicks& Ticks, int IntervalMs, int Cycles)
{
    F.Close();
    F.TestParameters = {IntervalMs, -1, -1, 20};
    Ticks.Reset();
    Ticks.Script = [](int) { return 0u; };
    const auto Began = Clock::now();
    F.Show();
    while (Ticks.Reads < 5 * Cycles)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    F.Close();
    std::vector<Clock::time_point> Starts;
    for (int I = 0; I < Cycles; ++I)
        Starts.push_back(Ticks.Times[std::size_t(5 * I)]);
    return Precision(Starts, Began, IntervalMs);
}

// A plain coarse QTimer running the same cycles, for contrast.
TPrecision CoarseTimer(TBenchForm& F, TInstrumentedTicks& Ticks, int IntervalMs, int Cycles)
{
    F.TestParameters = {IntervalMs, -1, -1, 20};
    Ticks.Script = [](int) { return 0u; };
    std::vector<Clock::time_point> Starts;
    QTimer Timer;
    Timer.setTimerType(Qt::CoarseTimer);
    Timer.setInterval(IntervalMs);
    QObject::connect(&Timer, &QTimer::timeout, [&] {
        Starts.push_back(Clock::now());
        Ticks.Reset();
        F.Timer1Timer();
        if (int(Starts.size()) == Cycles)
            Timer.stop();
    });
    const auto Began = Clock::now();
    Timer.start();
    while (int(Starts.size()) < Cycles)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return Precision(Starts, Began, IntervalMs);
}

double CpuMs()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_utime.tv_sec * 1e3 + U.ru_utime.tv_usec / 1e3 + U.ru_stime.tv_sec * 1e3 + U.ru_stime.tv_usec / 1e3;
}

long ResidentKb()
{
    QFile Status("/proc/self/status");
    Status.open(QIODevice::ReadOnly);
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

QString Ratio(double Slow, double Fast, const char* Against)
{
    return QStringLiteral("%1x faster than %2").arg(Slow / Fast, 0, 'f', 1).arg(QLatin1String(Against));
}

} // namespace

int main(int argc, char** argv)
{
    TXServer Server;
    const QByteArray Display = qgetenv("BENCH_DISPLAY");
    if (!Display.isEmpty()) {
        qputenv("DISPLAY", Display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (!Server.Start("3840x2160x24", false)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QApplication App(argc, argv);
    const int Frames = argc > 1 ? std::atoi(argv[1]) : 2000;

    TBenchForm F;
    TInstrumentedTicks Ticks;
    F.SetTickSource(&Ticks);
    F.TestParameters = {100000, -1, -1, 20};
    F.Show();
    if (!QTest::qWaitForWindowExposed(&F))
        return 1;

    std::printf("Dadavidu3 frame benchmark, display %s, %d frames a figure\n\n", qgetenv("DISPLAY").constData(), Frames);
    std::printf("| %-52s | %10s | %10s | unit, comparison\n", "figure", "median", "p99");
    std::printf("|%s|%s|%s|---\n", QByteArray(54, '-').constData(), QByteArray(12, '-').constData(),
                QByteArray(12, '-').constData());

    for (QSize Size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        SizeTo(F, Size.width(), Size.height());
        const TFrameFigures Fast = SweepFrames(F, Ticks, TRepaintMode::rmOptimizer, Frames);
        const TFrameFigures Full = SweepFrames(F, Ticks, TRepaintMode::rmFull, std::max(50, Frames / 20));
        const TStats Raw = RawFullPuts(F, 50);
        const QByteArray Tag = QByteArray::number(Size.width()) + "x" + QByteArray::number(Size.height());
        Row(("sweep frame, changed columns only, " + Tag).constData(), Fast.Frame, "us",
            Ratio(Full.Frame.Median, Fast.Frame.Median, "the full flush") + "; " +
                QStringLiteral("%1 allocations a frame").arg(Fast.AllocationsPerFrame, 0, 'f', 1));
        Row(("sweep frame, full-window flush, " + Tag).constData(), Full.Frame, "us");
        Row("bare round trip to the X server", RoundTrips(Frames), "us");
        Row(("raw client: old and new columns filled, " + Tag).constData(), RawColumnFills(F, Frames), "us");
        Row(("raw full-window put (plain xcb client), " + Tag).constData(), Raw, "us");
        if (Size.width() == 1920) {
            const TStats Flash = Flashes(F, Ticks, 50);
            Row("flash, start reading to disc on the display, 1920x1080", Flash, "us",
                QStringLiteral("%1x the raw full-window put").arg(Flash.Median / Raw.Median, 0, 'f', 2));

            // Between cycles the window waits for its timer and should cost nothing.
            F.TestParameters = {100000, -1, -1, 20};
            QTest::qWait(200); // let the window settle after the last cycle
            const double CpuBefore = CpuMs();
            QEventLoop Idle;
            QTimer::singleShot(2000, &Idle, &QEventLoop::quit);
            Idle.exec();
            std::printf("| %-52s | %10.1f | %10s | ms of CPU in 2 s\n", "idle between cycles, 1920x1080",
                        CpuMs() - CpuBefore, "");
            std::printf("| %-52s | %10.1f | %10s | MB\n", "resident memory of this benchmark (screen 3840x2160)",
                        ResidentKb() / 1024.0, "");
        }
    }

    // FormResize at 3840 x 2160.
    for (int Tick : {20, 1}) {
        F.TestParameters = {100000, 20, 2000, Tick};
        std::vector<double> Times;
        for (int I = 0; I < 30; ++I) {
            const auto Start = Clock::now();
            F.FormResize();
            Times.push_back(Micro(Clock::now() - Start) / 1000.0);
        }
        Row(qPrintable(QStringLiteral("strips redrawn (FormResize), 3840x2160, tick %1 ms").arg(Tick)),
            Summarise(Times), "ms");
    }

    // Trigger precision: short cycles every 100 ms, the program's timer against a coarse one.
    SizeTo(F, 1920, 1080);
    const TPrecision Precise = ProgramTimer(F, Ticks, 100, 101);
    const TPrecision Coarse = CoarseTimer(F, Ticks, 100, 101);
    Row("trigger start-to-start error, program's timer, 100 ms", Precise.Deviation, "us",
        QStringLiteral("max %1 us; first start %2 ms after showing").arg(Precise.Deviation.Max, 0, 'f', 0).arg(
            Precise.FirstDelay, 0, 'f', 2));
    Row("trigger start-to-start error, coarse QTimer, 100 ms", Coarse.Deviation, "us",
        QStringLiteral("max %1 us").arg(Coarse.Deviation.Max, 0, 'f', 0));

    F.Close();
    return 0;
}
