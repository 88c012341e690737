/*
 * Draws a set of photo readings, or a video's readings frame by frame, as two charts stacked in
 * one image file. CanPlot looks at the file name and its folder, so a caller can refuse a bad
 * target before any reading is done. PlotPhotos and PlotVideo each build their charts through
 * NewChart, NewAxis and Attach and hand them to Render, which writes the file and disposes of the
 * charts. Failures come back as false, mostly with a message in Error. Without DADAVIDU3_PLOT the
 * three public functions just report that the build has no charts.
 */
#include "Plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#ifdef DADAVIDU3_PLOT
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#ifdef DADAVIDU3_PLOT_SVG
#include <QSvgGenerator>
#endif
#endif

namespace {

// The extension with its dot, in lower case, so that CanPlot and Render judge "A.SVG" and "a.svg"
// alike.
std::string Extension(const std::string& File)
{
    std::string E = std::filesystem::path(File).extension().string();
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(E.begin(), E.end(), E.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return E;
}

#ifdef DADAVIDU3_PLOT

// Big enough to read on a printed page at the width of a column of text.
constexpr int PlotWidth = 1600, ChartHeight = 600;

// The chart has no owner until Render puts it into a scene, so a return between the two would leak
// it. One font object is altered step by step: 16 point bold for the title, then 13 point regular
// for the legend.
QChart* NewChart(const QString& Title)
{
    auto* Chart = new QChart;
    Chart->setTitle(Title);
    QFont F = Chart->titleFont();
    F.setPointSize(16);
    F.setBold(true);
    Chart->setTitleFont(F);
    F.setBold(false);
    F.setPointSize(13);
    Chart->legend()->setFont(F);
    Chart->legend()->setAlignment(Qt::AlignBottom);
    Chart->setBackgroundRoundness(0);
    return Chart;
}

// The chart takes ownership of the axis in addAxis. Low and High are the least range wanted:
// applyNiceNumbers may widen it to round tick values.
QValueAxis* NewAxis(QChart* Chart, const QString& Title, Qt::Alignment Side, double Low, double High)
{
    auto* Axis = new QValueAxis;
    Axis->setTitleText(Title);
    QFont F = Axis->titleFont();
    F.setPointSize(14);
    Axis->setTitleFont(F);
    F.setPointSize(12);
    Axis->setLabelsFont(F);
    Axis->setRange(Low, High);
    Axis->applyNiceNumbers();
    // Judged by the range asked for, before it is rounded: a span of 20 or more gets whole
    // numbers, a shorter one two decimals. Axes that count pictures replace this format
    // afterwards.
    Axis->setLabelFormat(High - Low >= 20 ? "%.0f" : "%.2f");
    Chart->addAxis(Axis, Side);
    return Axis;
}

// The series must join the chart before it is tied to the axes, and both axes must already be on
// that chart, as NewAxis leaves them. The chart owns the series from here on.
void Attach(QChart* Chart, QAbstractSeries* Series, QValueAxis* X, QValueAxis* Y, bool InLegend = true)
{
    Chart->addSeries(Series);
    Series->attachAxis(X);
    Series->attachAxis(Y);
    // The legend's markers for a series exist once the series has been added, so they can be
    // hidden only after addSeries.
    if (!InLegend)
        for (QLegendMarker* M : Chart->legend()->markers(Series))
            M->setVisible(false);
}

// A straight line as a series of two points, without an owner until Attach gives it to a chart.
QLineSeries* Segment(double X0, double Y0, double X1, double Y1, const QPen& Pen, const QString& Name = {})
{
    auto* S = new QLineSeries;
    S->append(X0, Y0);
    S->append(X1, Y1);
    S->setPen(Pen);
    S->setName(Name);
    return S;
}

// The charts one above the other, as a PNG or an SVG.
bool Render(const std::string& File, const std::vector<QChart*>& Charts, std::string& Error)
{
    // The scene owns the charts added to it and deletes them when this function returns, whether
    // it succeeds or not, so callers must not touch them afterwards.
    QGraphicsScene Scene;
    const int Height = ChartHeight * int(Charts.size());
    for (std::size_t I = 0; I < Charts.size(); ++I) {
        Scene.addItem(Charts[I]);
        Charts[I]->setGeometry(0, double(I) * ChartHeight, PlotWidth, ChartHeight);
    }
    const QRectF Area(0, 0, PlotWidth, Height);
    Scene.setSceneRect(Area);
    const QString Name = QString::fromStdString(File);
    // Any other extension falls through to the PNG below. In a build without SVG, CanPlot is what
    // turns ".svg" away.
    if (Extension(File) == ".svg") {
#ifdef DADAVIDU3_PLOT_SVG
        QSvgGenerator Svg;
        Svg.setFileName(Name);
        Svg.setSize(QSize(PlotWidth, Height));
        Svg.setViewBox(Area);
        Svg.setTitle("dadavidu3-read");
        QPainter Painter;
        if (!Painter.begin(&Svg)) {
            Error = File + " cannot be written";
            return false;
        }
        Scene.render(&Painter, Area, Area);
        Painter.end();
        return std::filesystem::exists(File);
#endif
    }
    QImage Image(PlotWidth, Height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before anything is painted.
    Image.fill(Qt::white);
    {
        // The enclosing block ends the painter before the image is saved.
        QPainter Painter(&Image);
        Painter.setRenderHint(QPainter::Antialiasing);
        Scene.render(&Painter, Area, Area);
    }
    if (!Image.save(Name, "PNG")) {
        Error = File + " cannot be written";
        return false;
    }
    return true;
}

#endif

} // namespace

bool CanPlot(const std::string& File, std::string& Error)
{
#ifndef DADAVIDU3_PLOT
    (void)File;
    Error = "this dadavidu3-read was built without Qt Charts (qt6-charts-dev)";
    return false;
#else
    const std::string E = Extension(File);
#ifdef DADAVIDU3_PLOT_SVG
    const bool Known = E == ".png" || E == ".svg";
    const char* Kinds = "PNG (.png) or SVG (.svg)";
#else
    const bool Known = E == ".png";
    const char* Kinds = "PNG (.png; this build has no SVG)";
#endif
    if (!Known) {
        Error = File + ": a plot is written as " + std::string(Kinds);
        return false;
    }
    const std::filesystem::path Folder = std::filesystem::path(File).parent_path();
    std::error_code Code;
    // An empty folder means a bare file name, written to the current directory. With the error
    // code passed in, a failed lookup gives false instead of throwing and is reported as a missing
    // folder.
    if (!Folder.empty() && !std::filesystem::is_directory(Folder, Code)) {
        Error = File + ": the folder " + Folder.string() + " does not exist";
        return false;
    }
    return true;
#endif
}

// Plots the latencies if there are any, else the readings: a histogram with its percentiles
// marked, and below it each value with its uncertainty, both over the same horizontal range.
bool PlotPhotos(const std::string& File, const TPhotoPlot& Plot, std::string& Error)
{
#ifndef DADAVIDU3_PLOT
    (void)File, (void)Plot;
    Error = "this dadavidu3-read was built without Qt Charts (qt6-charts-dev)";
    return false;
#else
    // Where the photos show the window's copy, what the user came for is the pipeline's latency.
    const bool Latency = !Plot.Latencies.empty();
    std::vector<TMeasured> Values = Latency ? Plot.Latencies : Plot.Readings;
    if (Values.empty()) {
        Error = "no picture gave a reading";
        return false;
    }
    // The order matters below: front and back serve as the smallest and largest value, and the
    // second chart uses the position as the height.
    std::sort(Values.begin(), Values.end(), [](const TMeasured& A, const TMeasured& B) { return A.Ms < B.Ms; });
    const TStatistics S = Summarise(Values);
    const QString What = Latency ? "glass-to-glass latency (ms)" : "reading (ms since the flash)";
    double Low = Values.front().Ms, High = Values.back().Ms;
    // Every value is checked, since one inside the range can reach furthest: 58 +-5 ends at 63,
    // beyond 60 +-1.
    for (const TMeasured& V : Values) {
        Low = std::min(Low, V.Ms - V.Uncertainty);
        High = std::max(High, V.Ms + V.Uncertainty);
    }
    // A twentieth of the span on each side, but at least 1 ms, so that a single exact value still
    // gets an axis with some width.
    const double Margin = std::max(1.0, (High - Low) * 0.05);
    Low -= Margin;
    High += Margin;

    // The histogram's bins: about the square root of the count, none narrower than the readings' own uncertainty.
    const int Bins = std::clamp(int(std::ceil(std::sqrt(double(Values.size())))), 5, 40);
    // For 100 values from 40 to 60 ms, Bins is 10 and the width 2 ms; with a median uncertainty of
    // 3 ms the width becomes 3 and fewer bins are filled.
    const double Width = std::max((Values.back().Ms - Values.front().Ms) / Bins, S.Median.Uncertainty);
    const double Start = Values.front().Ms;
    // The index of the last bin: a span of 20 ms at a width of 3 gives 7 bins, so 6. The minimum
    // of 1 keeps the unsigned subtraction from wrapping where all values are equal.
    const std::size_t Last = std::size_t(std::max(1.0, std::ceil((Values.back().Ms - Start) / Width))) - 1;
    std::vector<int> Counts;
    for (const TMeasured& V : Values) {
        // The largest reading closes the last bin rather than opening one of its own.
        const std::size_t B = std::min(Last, std::size_t(std::floor((V.Ms - Start) / Width)));
        // Bins skipped between two values are added here with a count of zero, so gaps show as
        // gaps.
        if (Counts.size() <= B)
            Counts.resize(B + 1);
        ++Counts[B];
    }
    const int Most = *std::max_element(Counts.begin(), Counts.end());
    // The bins lie within the axis (an SVG does not clip the chart to its plot area).
    Low = std::min(Low, Start);
    // Whole bins can end past the largest value: seven bins of 3 ms from 40 end at 61, though the
    // values stop at 60.
    High = std::max(High, Start + double(Counts.size()) * Width);
    QChart* Histogram = NewChart(QString("%1 of %2 pictures: median %3 ms, 5th to 95th percentile %4 to %5 ms")
                                     .arg(Latency ? "Latency" : "Readings")
                                     .arg(Values.size())
                                     .arg(S.Median.Ms, 0, 'f', 2)
                                     .arg(S.P5.Ms, 0, 'f', 2)
                                     .arg(S.P95.Ms, 0, 'f', 2));
    QValueAxis* X = NewAxis(Histogram, What, Qt::AlignBottom, Low, High);
    // The room above the tallest bin holds the percentile lines, which rise to 1.1 times its
    // count.
    QValueAxis* Y = NewAxis(Histogram, "pictures", Qt::AlignLeft, 0, Most * 1.15 + 0.5);
    Y->setLabelFormat("%d");
    // The bars are one staircase line: up from zero, two points a bin, back to zero. Counts of 2
    // and 5 from 40 at a width of 2 give (40,0), (40,2), (42,2), (42,5), (44,5), (44,0).
    auto* Outline = new QLineSeries;
    Outline->append(Start, 0);
    for (std::size_t B = 0; B < Counts.size(); ++B) {
        Outline->append(Start + double(B) * Width, Counts[B]);
        Outline->append(Start + double(B + 1) * Width, Counts[B]);
    }
    Outline->append(Start + double(Counts.size()) * Width, 0);
    auto* Bars = new QAreaSeries(Outline);
    Outline->setParent(Bars); // an area series does not own the line that bounds it
    Bars->setName(QString("pictures a bin of %1 ms").arg(Width, 0, 'f', 2));
    Bars->setColor(QColor(120, 150, 200));
    Bars->setBorderColor(QColor(40, 60, 110));
    Attach(Histogram, Bars, X, Y);
    const std::pair<const char*, TQuantile> Marks[] = {{"5th percentile", S.P5}, {"median", S.Median},
                                                       {"95th percentile", S.P95}};
    const QColor MarkColours[] = {QColor(200, 120, 0), QColor(200, 0, 0), QColor(200, 120, 0)};
    for (int I = 0; I < 3; ++I) {
        QPen Pen(MarkColours[I], 3, I == 1 ? Qt::SolidLine : Qt::DashLine);
        Attach(Histogram,
               Segment(Marks[I].second.Ms, 0, Marks[I].second.Ms, Most * 1.1, Pen,
                       QString("%1 %2 ms").arg(Marks[I].first).arg(Marks[I].second.Ms, 0, 'f', 2)),
               X, Y);
    }

    // Each reading with its uncertainty, in order.
    QChart* Each = NewChart("Each picture's " + QString(Latency ? "latency" : "reading") + " with its uncertainty");
    QValueAxis* EachX = NewAxis(Each, What, Qt::AlignBottom, Low, High);
    QValueAxis* EachY = NewAxis(Each, "picture, in order of its value", Qt::AlignLeft, 0, double(Values.size()) + 1);
    EachY->setLabelFormat("%d");
    auto* Points = new QScatterSeries;
    Points->setName(Latency ? "latency" : "reading");
    Points->setMarkerSize(8);
    Points->setColor(QColor(40, 60, 110));
    const QPen Bar(QColor(40, 60, 110), 2);
    // Each uncertainty bar is a series of its own, since one line series would join them all up.
    // Only the first is named and kept in the legend.
    for (std::size_t I = 0; I < Values.size(); ++I) {
        Points->append(Values[I].Ms, double(I + 1));
        Attach(Each, Segment(Values[I].Ms - Values[I].Uncertainty, double(I + 1), Values[I].Ms + Values[I].Uncertainty,
                             double(I + 1), Bar, I == 0 ? QString("its +-ms") : QString()),
               EachX, EachY, I == 0);
    }
    Attach(Each, Points, EachX, EachY);
    return Render(File, {Histogram, Each}, Error);
#endif
}

// Plots the readings, flashes and latencies against the frames' time stamps, and below them the
// intervals between frames. The frames are taken to be in time order, as the first and last set
// the axis.
bool PlotVideo(const std::string& File, const TVideoPlot& Plot, std::string& Error)
{
#ifndef DADAVIDU3_PLOT
    (void)File, (void)Plot;
    Error = "this dadavidu3-read was built without Qt Charts (qt6-charts-dev)";
    return false;
#else
    const std::vector<TTimedFrame>& F = Plot.Frames;
    if (F.empty()) {
        Error = "the video has no frames";
        return false;
    }
    // At least 1 ms long, so that a video of one frame still has a range to draw.
    const double Start = F.front().TimeMs, End = std::max(F.back().TimeMs, Start + 1);
    double Top = 1, IntervalTop = 1;
    for (const TTimedFrame& T : F)
        if (T.Read)
            Top = std::max(Top, T.Ms + T.Uncertainty);
    // Values that are not finite are left out here as they are below where the points are drawn;
    // an infinity would ruin the axis.
    for (double L : Plot.LatencyMs)
        if (std::isfinite(L))
            Top = std::max(Top, L);

    QChart* Readings = NewChart(QString::fromStdString(std::filesystem::path(Plot.File).filename().string()) +
                                ": the reading of each frame, cycle by cycle");
    QValueAxis* X = NewAxis(Readings, "frame time stamp (ms)", Qt::AlignBottom, Start, End);
    QValueAxis* Y = NewAxis(Readings, "reading (ms since the flash)", Qt::AlignLeft, 0, Top * 1.05);
    // A line through each cycle's readings: a new one wherever the reading falls back or a frame goes unread.
    const QPen Line(QColor(40, 60, 110), 2);
    // The line of the cycle being drawn, or null when the next reading must start another. The
    // chart owns each line, so setting this to null loses nothing.
    QLineSeries* Run = nullptr;
    bool Named = false, FlashNamed = false;
    auto* Points = new QScatterSeries;
    Points->setName("reading");
    Points->setMarkerSize(6);
    Points->setColor(QColor(40, 60, 110));
    for (std::size_t I = 0; I < F.size(); ++I) {
        // Marks only the frame where a flash begins: flags 0, 1, 1, 0, 1 give lines at the second
        // and fifth frames.
        if (F[I].Flash && (I == 0 || !F[I - 1].Flash)) {
            Attach(Readings, Segment(F[I].TimeMs, 0, F[I].TimeMs, Top * 1.05, QPen(QColor(220, 150, 0), 3, Qt::DashLine),
                                     FlashNamed ? QString() : QString("first frame of a flash")),
                   X, Y, !FlashNamed);
            FlashNamed = true;
        }
        if (!F[I].Read) {
            Run = nullptr;
            continue;
        }
        Points->append(F[I].TimeMs, F[I].Ms);
        // Readings of 10, 27, 43, 5 break before the 5, while an equal reading continues the line.
        if (Run && Run->count() > 0 && F[I].Ms < Run->at(Run->count() - 1).y())
            Run = nullptr;
        if (!Run) {
            Run = new QLineSeries;
            Run->setPen(Line);
            Run->setName(Named ? QString() : QString("a cycle's readings"));
            Attach(Readings, Run, X, Y, !Named);
            Named = true;
        }
        Run->append(F[I].TimeMs, F[I].Ms);
    }
    Attach(Readings, Points, X, Y, false);
    auto* Latency = new QScatterSeries;
    Latency->setName("glass-to-glass latency (ms)");
    Latency->setMarkerSize(7);
    Latency->setColor(QColor(200, 0, 0));
    // Latencies match frames by index, and the list may be shorter than the frames.
    for (std::size_t I = 0; I < F.size() && I < Plot.LatencyMs.size(); ++I)
        if (std::isfinite(Plot.LatencyMs[I]))
            Latency->append(F[I].TimeMs, Plot.LatencyMs[I]);
    // An empty series would still take a place in the legend. Not yet given to a chart, it has to
    // be deleted here.
    if (Latency->count() > 0)
        Attach(Readings, Latency, X, Y);
    else
        delete Latency;

    // The camera's intervals: by the display's clock, between frames read one after the other within a cycle, and by
    // the video's own time stamps.
    auto* ByDisplay = new QScatterSeries;
    ByDisplay->setName("frame interval by the display's clock (from the readings)");
    ByDisplay->setMarkerSize(7);
    ByDisplay->setColor(QColor(40, 60, 110));
    auto* ByStamps = new QLineSeries;
    ByStamps->setName("frame interval by the video's time stamps");
    ByStamps->setPen(QPen(QColor(0, 150, 80), 2));
    for (std::size_t I = 1; I < F.size(); ++I) {
        const double Stamp = F[I].TimeMs - F[I - 1].TimeMs;
        ByStamps->append(F[I].TimeMs, Stamp);
        IntervalTop = std::max(IntervalTop, Stamp);
        // The difference of two readings is one frame interval only if both were read, the clock
        // did not start again between them (43 then 5 would give -38), and their frame numbers are
        // consecutive; a skipped frame would make the interval look longer.
        if (F[I].Read && F[I - 1].Read && F[I].Ms >= F[I - 1].Ms && F[I].Frame == F[I - 1].Frame + 1) {
            ByDisplay->append(F[I].TimeMs, F[I].Ms - F[I - 1].Ms);
            IntervalTop = std::max(IntervalTop, F[I].Ms - F[I - 1].Ms);
        }
    }
    QChart* Intervals = NewChart("The camera's frame intervals");
    QValueAxis* IX = NewAxis(Intervals, "frame time stamp (ms)", Qt::AlignBottom, Start, End);
    QValueAxis* IY = NewAxis(Intervals, "interval before the frame (ms)", Qt::AlignLeft, 0, IntervalTop * 1.15);
    Attach(Intervals, ByStamps, IX, IY);
    Attach(Intervals, ByDisplay, IX, IY);
    return Render(File, {Readings, Intervals}, Error);
#endif
}
