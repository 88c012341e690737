// The reader on photos of the camera model, set by set, and checks of the camera model itself. Where
// DADAVIDU3_CAMERA_SAMPLES names a folder, each photo read is written there as a JPEG.

#include "CameraModel.h"
#include "CameraScore.h"
#include "DigitGlyphs.h"
#include "PatternPicture.h"
#include "Picture.h"
#include "Scales.h"
#include "Sweep.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QtTest>

#include <cstdlib>

namespace {

// A camera with every effect off: straight on, the window filling the photo, no lens, no noise, no processing.
TCameraModel Ideal(QSize Window)
{
    TCameraModel C;
    C.PhotoWidth = Window.width();
    C.PhotoHeight = Window.height();
    C.Supersample = 1;
    C.Subpixels = false;
    C.PanelBlack = 0;
    C.Bezel = 0;
    C.Ambient = 0;
    C.Fill = 1;
    C.Gain = 1;
    C.FullWell = 0;
    C.Mosaic = false;
    return C;
}

const QSize FullHd(1920, 1080);
const TTestParameters Parameters{3000, 100, 1000, 20};

// The first row of the window from the top (or the bottom) that the strips leave black.
int GapRow(bool FromBottom)
{
    const cv::Mat Black = WindowPicture(FullHd, Parameters, -1);
    for (int I = 0; I < Black.rows; ++I) {
        const int Y = FromBottom ? Black.rows - 1 - I : I;
        if (cv::countNonZero(Black.row(Y).reshape(1)) == 0)
            return Y;
    }
    return -1;
}

// The photo's columns in Row brighter than Level, as the first and the last.
std::pair<int, int> LitColumns(const cv::Mat& Photo, int Row, int Level)
{
    int First = -1, Last = -1;
    for (int X = 0; X < Photo.cols; ++X) {
        const cv::Vec3b P = Photo.at<cv::Vec3b>(Row, X);
        if (P[1] > Level) {
            if (First < 0)
                First = X;
            Last = X;
        }
    }
    return {First, Last};
}

TWindowDrawer Drawer()
{
    return [](int Elapsed) { return WindowPicture(FullHd, Parameters, Elapsed); };
}

// The sweep Start ms in, photographed by C and read as dadavidu3-read reads it with --grid.
TFrameReading ShootAndRead(const TCameraModel& C, int Start, TCameraShot& Shot)
{
    static const TDigitGlyphs Digits = DialogDigits();
    TReadOptions Options(0, Parameters.GridTick);
    Options.Digits = &Digits;
    Shot = TakePhoto(Drawer(), FullHd, Parameters.TotalTime, TShown::Sweep, Start, C);
    return ReadFrame(Shot.Photo, Options);
}

// A reading and the truth, for a failure's message.
QString Described(const TFrameReading& R, const TCameraTruth& Truth)
{
    QString Read = QString::fromStdString(R.Reason);
    for (const TLineReading& L : R.Lines)
        Read += QString("%1 +- %2 ms ").arg(L.Ms).arg(L.Uncertainty);
    return Read + QString("(truth %1 at the top, %2 at the bottom)").arg(Truth.TopMs).arg(Truth.BottomMs);
}

void KeepSample(const TCameraCase& Case, const cv::Mat& Photo)
{
    const char* Folder = std::getenv("DADAVIDU3_CAMERA_SAMPLES");
    if (!Folder || !*Folder)
        return;
    std::string Name = Case.Set;
    for (char& Ch : Name)
        if (Ch == ' ')
            Ch = '_';
    cv::imwrite(std::string(Folder) + "/" + Name + "_" + std::to_string(Case.Seed) + ".jpg", Photo);
}

} // namespace

class TReaderCamerasTest : public QObject {
    Q_OBJECT
private slots:
    void IdealCamera();
    void RollingShutter();
    void Smear();
    void OneReadingStandsForEveryRow();
    void FrameSeenBrieflyAtTheStart_data();
    void FrameSeenBrieflyAtTheStart();
    void SmearedLineReadAtItsStart_data();
    void SmearedLineReadAtItsStart();
    void SlantedLineReadAtItsEnds_data();
    void SlantedLineReadAtItsEnds();
    void Sets_data();
    void Sets();
    void OnceReadWrong_data();
    void OnceReadWrong();
    void FrameSeenARowAtTheEdge();
    void SlantedReadOnOneStrip();
    void FrameSeenBeyondAnOuterStrip();
    void WindowPixelWhereThePixelsAreSeenApart_data();
    void WindowPixelWhereThePixelsAreSeenApart();
    void LabelsRead_data();
    void LabelsRead();
    void BlackAndFlash_data();
    void BlackAndFlash();
    void CopyBesideTheWindow_data();
    void CopyBesideTheWindow();
};

// With every effect off, the photo of the window is the window, but for the rounding through linear light.
void TReaderCamerasTest::IdealCamera()
{
    const cv::Mat Window = WindowPicture(FullHd, Parameters, 400);
    const TCameraShot Shot = TakePhoto(Drawer(), FullHd, Parameters.TotalTime, TShown::Sweep, 400, Ideal(FullHd));
    QCOMPARE(Shot.Photo.size(), Window.size());
    cv::Mat Difference;
    cv::absdiff(Shot.Photo, Window, Difference);
    double Largest = 0;
    cv::minMaxLoc(Difference.reshape(1), nullptr, &Largest);
    QVERIFY2(Largest <= 1, qPrintable(QString("largest difference %1").arg(Largest)));
    QCOMPARE(Shot.Truth.TopMs, 400.0);
    QCOMPARE(Shot.Truth.BottomMs, 400.0);
    QVERIFY(std::abs(Shot.Truth.Corners[2].x - 1920) < 1e-6 && std::abs(Shot.Truth.Corners[2].y - 1080) < 1e-6);
}

// A sensor read out over 30 ms sees the line 30 ms further at the bottom than at the top, and says so.
void TReaderCamerasTest::RollingShutter()
{
    TCameraModel C = Ideal(FullHd);
    C.ReadoutMs = 30;
    const int Start = 300;
    const TCameraShot Shot = TakePhoto(Drawer(), FullHd, Parameters.TotalTime, TShown::Sweep, Start, C);
    QCOMPARE(Shot.Truth.TopMs, double(Start));
    QCOMPARE(Shot.Truth.BottomMs, double(Start + 30));
    // Rows of the window near its top and bottom, in the gaps the strips leave, each seeing the frame of its own
    // start of exposure.
    const int Top = GapRow(false), Bottom = GapRow(true);
    QVERIFY(Top >= 0 && Bottom > Top);
    auto FrameOfRow = [&](int Y) { return int(std::floor(Start + 30.0 * Y / (FullHd.height() - 1) + 1e-9)); };
    const auto [TopFirst, TopLast] = LitColumns(Shot.Photo, Top, 128);
    const auto [BottomFirst, BottomLast] = LitColumns(Shot.Photo, Bottom, 128);
    QCOMPARE(TopFirst, int(SweepPosition(FrameOfRow(Top), Parameters.TotalTime, FullHd.width())));
    QCOMPARE(BottomFirst, int(SweepPosition(FrameOfRow(Bottom), Parameters.TotalTime, FullHd.width())));
    QCOMPARE(TopLast - TopFirst, 1);
    QCOMPARE(BottomLast - BottomFirst, 1);
}

// One reading of a photo whose rows the camera read over 30 ms says the line stood there for all of them: at the
// bottom row too, where a reading of the top row alone is 30 ms off.
void TReaderCamerasTest::OneReadingStandsForEveryRow()
{
    TCameraModel C = Ideal(FullHd);
    C.ReadoutMs = 30;
    const TCameraShot Shot = TakePhoto(Drawer(), FullHd, Parameters.TotalTime, TShown::Sweep, 300, C);
    auto Judged = [&](std::vector<std::pair<double, double>> Lines) {
        TFrameReading Reading;
        Reading.Seen = TSeen::Sweep;
        for (const auto& [Ms, Uncertainty] : Lines) {
            TLineReading Line;
            Line.Ms = Ms;
            Line.Uncertainty = Uncertainty;
            Reading.Lines.push_back(Line);
        }
        return Score(Reading, Shot.Truth);
    };
    QVERIFY(Judged({{300, 1}}).Wrong);
    QVERIFY(Judged({{330, 1}}).Wrong);
    QVERIFY(Judged({{315, 16}}).Honest);
    const TCameraScore Both = Judged({{300, 1}, {330, 1}});
    QVERIFY(Both.WithinPixel && !Both.Wrong);
    QVERIFY(Judged({{330, 1}, {300, 1}}).Wrong);
}

// A row that began exposing a moment before the next frame was lit saw the frame before too briefly to show it: a
// reading of the next frame is late by that moment only, and judged by it. Begun early in the frame, that reading is
// a frame late.
void TReaderCamerasTest::FrameSeenBrieflyAtTheStart_data()
{
    QTest::addColumn<double>("Start");
    QTest::addColumn<double>("Lead");     // how long before the next frame was lit the exposure began
    QTest::addColumn<double>("ReadMs");
    QTest::addColumn<bool>("Honest");
    QTest::addColumn<bool>("Wrong");
    // At 60 Hz frame 1 is lit at 16.67 ms and drawn for 17; frame 0 for 0.
    QTest::newRow("just before, the next frame read") << 16.0 << 2 / 3.0 << 17.0 << true << false;
    QTest::newRow("just before, its own frame read") << 16.0 << 2 / 3.0 << 0.0 << true << false;
    QTest::newRow("early, the next frame read") << 5.0 << 35 / 3.0 << 17.0 << false << true;
    QTest::newRow("early, its own frame read") << 5.0 << 35 / 3.0 << 0.0 << true << false;
}

void TReaderCamerasTest::FrameSeenBrieflyAtTheStart()
{
    QFETCH(double, Start);
    QFETCH(double, Lead);
    QFETCH(double, ReadMs);
    QFETCH(bool, Honest);
    QFETCH(bool, Wrong);
    TCameraModel C = Ideal(FullHd);
    C.RefreshHz = 60;
    C.ExposureMs = 8;
    const TCameraShot Shot = TakePhoto(Drawer(), FullHd, Parameters.TotalTime, TShown::Sweep, Start, C);
    QCOMPARE(Shot.Truth.TopMs, 0.0);
    QCOMPARE(Shot.Truth.TopNextMs, 17.0);
    QVERIFY(std::abs(Shot.Truth.TopLeadMs - Lead) < 1e-9);
    TFrameReading Reading;
    Reading.Seen = TSeen::Sweep;
    TLineReading Line;
    Line.Ms = ReadMs;
    Line.Uncertainty = 1;
    Reading.Lines.push_back(Line);
    const TCameraScore S = Score(Reading, Shot.Truth);
    QCOMPARE(S.Honest, Honest);
    QCOMPARE(S.Wrong, Wrong);
}

// An exposure of 20 ms spreads the line over the columns it crossed in those 20 frames, each a twentieth as bright.
void TReaderCamerasTest::Smear()
{
    TCameraModel C = Ideal(FullHd);
    C.ExposureMs = 20;
    const int Start = 500;
    const TCameraShot Shot = TakePhoto(Drawer(), FullHd, Parameters.TotalTime, TShown::Sweep, Start, C);
    QCOMPARE(Shot.Truth.TopMs, double(Start));
    QCOMPARE(Shot.Truth.TopEndMs, double(Start + 19));
    const int Row = GapRow(false);
    // A twentieth of white in linear light is about 63 of 255 in the photo; anything lit is above 40.
    const auto [First, Last] = LitColumns(Shot.Photo, Row, 40);
    QCOMPARE(First, int(SweepPosition(Start, Parameters.TotalTime, FullHd.width())));
    QCOMPARE(Last, int(SweepPosition(Start + 19, Parameters.TotalTime, FullHd.width())) + 1);
    // Not a line at its full white anywhere: each column is lit for a few of the frames only.
    int Brightest = 0;
    for (int X = First; X <= Last; ++X)
        Brightest = std::max<int>(Brightest, Shot.Photo.at<cv::Vec3b>(Row, X)[1]);
    QVERIFY2(Brightest < 200, qPrintable(QString("brightest %1").arg(Brightest)));
}

void TReaderCamerasTest::SmearedLineReadAtItsStart_data()
{
    QTest::addColumn<double>("ExposureMs");
    QTest::addColumn<double>("Defocus");
    QTest::newRow("no smear") << 0.0 << 1.0;
    QTest::newRow("1/160 s") << 6.25 << 1.0;
    QTest::newRow("1/60 s, blurred") << 16.7 << 1.8;
    QTest::newRow("1/30 s") << 33.3 << 1.0;
}

// A line smeared by the exposure is read at its left end, where the exposure began, and its length says how long
// the exposure lasted.
void TReaderCamerasTest::SmearedLineReadAtItsStart()
{
    QFETCH(double, ExposureMs);
    QFETCH(double, Defocus);
    TCameraModel C; // a camera of the usual kind: the window at 80 % of the photo, moire, noise, a Bayer mosaic
    C.ExposureMs = ExposureMs;
    C.Defocus = Defocus;
    C.Seed = 7;
    for (const int Start : {250, 640}) {
        TCameraShot Shot;
        const TFrameReading R = ShootAndRead(C, Start, Shot);
        QCOMPARE(SeenName(R.Seen), "sweep");
        QVERIFY2(R.Lines.size() == 1, R.Reason.c_str());
        const TLineReading& L = R.Lines[0];
        const double SmearTruth = Shot.Truth.TopEndMs - Shot.Truth.TopMs;
        const QString Read = QString("%1 +- %2 ms, smear %3 (truth %4, smear %5)")
                                 .arg(L.Ms).arg(L.Uncertainty).arg(L.SmearMs).arg(Shot.Truth.TopMs).arg(SmearTruth);
        QVERIFY2(std::abs(L.Ms - Shot.Truth.TopMs) <= L.Uncertainty, qPrintable(Read));
        if (ExposureMs == 0)
            QVERIFY2(L.SmearMs == 0, qPrintable(Read));
        else
            QVERIFY2(std::abs(L.SmearMs - SmearTruth) <= L.Uncertainty, qPrintable(Read));
    }
}

void TReaderCamerasTest::SlantedLineReadAtItsEnds_data()
{
    QTest::addColumn<double>("ReadoutMs");
    QTest::addColumn<double>("Fill");
    QTest::addColumn<double>("Roll");
    QTest::addColumn<double>("RefreshHz");
    QTest::newRow("all rows at once") << 0.0 << 0.8 << 0.0 << 1000.0;
    QTest::newRow("read out in 16 ms") << 16.0 << 0.8 << 0.0 << 1000.0;
    // (A slant of 7 or 8 ms from the top row to the bottom one, less than twice what the crossings leave
    // uncertain of it: read at both ends all the same, since the outer strips are crossed.)
    QTest::newRow("read out in 8 ms") << 8.0 << 0.8 << 0.0 << 1000.0;
    QTest::newRow("read out in 10 ms") << 10.0 << 0.8 << 0.0 << 1000.0;
    QTest::newRow("in 30 ms, the camera rolled") << 30.0 << 0.7 << 4.0 << 1000.0;
    QTest::newRow("a 60 Hz display, read out in 20 ms") << 20.0 << 0.8 << 0.0 << 60.0;
    QTest::newRow("a 60 Hz display, read out in 30 ms") << 30.0 << 0.7 << 0.0 << 60.0;
}

// A rolling shutter reads the photo's rows one after another while the line moves on: the line slants, and is
// read at the window's top row and at its bottom row. On a display that shows a frame for a sixtieth of a second,
// the rows beyond the strips may see another frame than the strips do: the line is followed there.
void TReaderCamerasTest::SlantedLineReadAtItsEnds()
{
    QFETCH(double, ReadoutMs);
    QFETCH(double, Fill);
    QFETCH(double, Roll);
    QFETCH(double, RefreshHz);
    TCameraModel C;
    C.ReadoutMs = ReadoutMs;
    C.RefreshHz = RefreshHz;
    C.Fill = Fill;
    C.RollDegrees = Roll;
    C.Defocus = 1;
    C.Seed = 7;
    int Photos = 0;
    for (const int Start : {180, 720}) {
        TCameraShot Shot;
        const TFrameReading R = ShootAndRead(C, Start, Shot);
        QCOMPARE(SeenName(R.Seen), "sweep");
        // Where the rows between the strips saw two frames' lines, one above the other in the same gap, the
        // photo may be refused for it, never read wrong; one of the two photos at least is read.
        if (R.Lines.empty() && RefreshHz < 1000 && QString::fromStdString(R.Reason).contains("display changed"))
            continue;
        QVERIFY2(!R.Lines.empty(), R.Reason.c_str());
        ++Photos;
        const QString Read = Described(R, Shot.Truth);
        // One reading where the rows saw the same moment, the top and the bottom one where they did not.
        QVERIFY2(int(R.Lines.size()) == (Shot.Truth.TopMs != Shot.Truth.BottomMs ? 2 : 1), qPrintable(Read));
        const TLineReading& Top = R.Lines.front();
        const TLineReading& Bottom = R.Lines.back();
        QVERIFY2(std::abs(Top.Ms - Shot.Truth.TopMs) <= Top.Uncertainty, qPrintable(Read));
        QVERIFY2(std::abs(Bottom.Ms - Shot.Truth.BottomMs) <= Bottom.Uncertainty, qPrintable(Read));
    }
    QVERIFY(Photos > 0);
}

namespace {

struct TFloors {
    int GridRead, GridPixel, GridWrong;       // of the set's sweeps, with the grid given
    int LabelsRead, LabelsPixel, LabelsWrong; // by the labels alone
};

// The reader on the first tuning seeds of each set, as it reads them today. The floors lie a little below what it
// gives; the wrong counts are what it gives, and they must only fall.
constexpr int SeedsASet = 2;

} // namespace

Q_DECLARE_METATYPE(TFloors)

void TReaderCamerasTest::Sets_data()
{
    QTest::addColumn<QString>("Set");
    QTest::addColumn<TFloors>("Floors");
    // clang-format off
    const std::pair<const char*, TFloors> Rows[] = {
        {"baseline",         {0, 0, 0, 0, 0, 0}},
        {"moire",            {1, 0, 0, 1, 1, 0}},
        {"highlight",        {0, 0, 0, 1, 1, 0}},
        {"desk",             {0, 0, 0, 0, 0, 0}},
        {"perspective",      {1, 1, 0, 1, 1, 0}},
        {"roll",             {1, 0, 0, 1, 1, 0}},
        {"far",              {0, 0, 0, 0, 0, 0}},
        {"near",             {0, 0, 0, 1, 1, 0}},
        {"small photo",      {1, 1, 0, 0, 0, 0}},
        {"large photo",      {1, 1, 0, 0, 0, 0}},
        {"barrel",           {1, 1, 0, 0, 0, 0}},
        {"pincushion",       {1, 1, 0, 1, 1, 0}},
        {"vignetting",       {0, 0, 0, 0, 0, 0}},
        {"chromatic",        {0, 0, 0, 1, 1, 0}},
        {"defocus",          {0, 0, 0, 0, 0, 0}},
        {"bloom",            {1, 1, 0, 1, 1, 0}},
        {"exposure",         {0, 0, 0, 0, 0, 0}},
        {"smear",            {2, 1, 0, 1, 1, 0}},
        {"rolling shutter",  {1, 0, 0, 0, 0, 0}},
        {"refresh",          {1, 1, 0, 1, 1, 0}},
        {"noise",            {0, 0, 0, 0, 0, 0}},
        {"white balance",    {0, 0, 0, 0, 0, 0}},
        {"jpeg",             {1, 1, 0, 0, 0, 0}},
        {"mixed",            {0, 0, 0, 0, 0, 0}},
    };
    // clang-format on
    for (const auto& [Set, Floors] : Rows)
        QTest::newRow(Set) << QString(Set) << Floors;
    // Every set the cases know is in the table.
    QCOMPARE(int(std::size(Rows)), int(CameraCaseSets().size()));
}

void TReaderCamerasTest::Sets()
{
    QFETCH(QString, Set);
    QFETCH(TFloors, Floors);
    static const TDigitGlyphs Digits = DialogDigits();
#ifdef DADAVIDU3_SANITIZED
    // About a tenth of the work under the sanitizers: one photo of every fourth set, and no floors to hold.
    static int Row = 0;
    const int Seeds = Row++ % 4 == 0 ? 1 : 0;
#else
    const int Seeds = SeedsASet;
#endif
    TCameraTally Grid, Labels;
    std::vector<TCameraCase> Cases;
    std::vector<TCameraShot> Shots;
    for (int I = 0; I < Seeds; ++I) {
        Cases.push_back(CameraCase(Set.toStdString(), TuningSeeds + std::uint64_t(I)));
        QCOMPARE(Cases.back().Shown, TShown::Sweep);
        Shots.push_back(Shoot(Cases.back()));
        KeepSample(Cases.back(), Shots.back().Photo);
    }
    // As dadavidu3-read reads: the labels' digits known, with --grid and without; the photos read side by side.
    std::vector<TFrameReading> Readings(2 * Shots.size());
    cv::parallel_for_(cv::Range(0, int(Readings.size())), [&](const cv::Range& Range) {
        for (int K = Range.start; K < Range.end; ++K) {
            const TCameraCase& Case = Cases[std::size_t(K / 2)];
            TReadOptions Options = K % 2 == 0 ? TReadOptions(0, Case.Parameters.GridTick) : TReadOptions();
            Options.Digits = &Digits;
            Readings[std::size_t(K)] = ReadFrame(Shots[std::size_t(K / 2)].Photo, Options);
        }
    });
    for (std::size_t I = 0; I < Shots.size(); ++I) {
        Grid.Add(Score(Readings[2 * I], Shots[I].Truth));
        Labels.Add(Score(Readings[2 * I + 1], Shots[I].Truth));
    }
    qInfo("%s: %d photos; with the grid %d read, %d within a pixel, %d wrong; by the labels %d read, %d within a "
          "pixel, %d wrong",
          qPrintable(Set), Grid.Sweeps, Grid.Read, Grid.WithinPixel, Grid.Wrong, Labels.Read, Labels.WithinPixel,
          Labels.Wrong);
    // Wrong readings must only become fewer.
    QVERIFY(Grid.Wrong <= Floors.GridWrong);
    QVERIFY(Labels.Wrong <= Floors.LabelsWrong);
#ifndef DADAVIDU3_SANITIZED
    QVERIFY(Grid.Read >= Floors.GridRead);
    QVERIFY(Grid.WithinPixel >= Floors.GridPixel);
    QVERIFY(Labels.Read >= Floors.LabelsRead);
    QVERIFY(Labels.WithinPixel >= Floors.LabelsPixel);
#endif
}

void TReaderCamerasTest::OnceReadWrong_data()
{
    QTest::addColumn<QString>("Set");
    QTest::addColumn<quint64>("Seed");
    // A noisy photo whose two strips' crossings of the line stood half a tick apart, each within its blur: taken
    // for a rolling shutter's slant, it was read at the window's top row 6 ms off, outside its uncertainty.
    QTest::newRow("noise 10") << "noise" << quint64(10);
    // A 60 Hz display that changed while the rows were read: the line of the frame the top rows saw stands in the
    // two upper gaps only, and its course through them, drawn on down across the lower strips, read it 2 ms late.
    QTest::newRow("refresh 8") << "refresh" << quint64(8);
    // Colour moire on ticks 5 ms apart: the top strip's two bands numbered five ticks off, the bottom strip's a
    // tick off, the middle one's not numbered. The top strip's bands were counted as two scales that agree, and
    // the strips' difference as a slant: the line was read 36 ms late at the window's top row.
    QTest::newRow("moire 4") << "moire" << quint64(4);
    // A rolling shutter's slant of 14 to 20 ms from the window's top row to its bottom one, where the top strip's
    // scales alone were numbered: with no second strip's crossing the slant went unseen, and the line was read
    // where it crosses the top strip, with the scales' agreement for its uncertainty (2 ms): 5 to 11 ms off at the
    // top row.
    QTest::newRow("rolling shutter 14") << "rolling shutter" << quint64(14);
    QTest::newRow("rolling shutter 84") << "rolling shutter" << quint64(84);
    // Colour moire: the line found in the two upper gaps, and in the two lower ones marks 27 ticks to its left,
    // taken for the line of another frame of the display: the window's bottom row was read 314 ms early.
    QTest::newRow("moire 38") << "moire" << quint64(38);
    // A display that changed while the camera read the rows above the top gap's marks (16 ms, a 60 Hz frame),
    // where only the lower strips' scales were numbered: the line was not followed up to the window's top row,
    // and was read there as the lower gaps show it.
    QTest::newRow("mixed 20") << "mixed" << quint64(20);
    // The same in the top gap itself, where the earlier frame's line, seen in that gap alone, was left out as
    // something else in the picture: the line of the three lower gaps was read for the top row, 17 ms late.
    QTest::newRow("refresh 53") << "refresh" << quint64(53);
    // The same in the second gap, whose row saw the later frame: the earlier frame's line in the top gap alone was
    // left out, and the line, not seen above the top strip where it crosses it, was read for the top row 17 ms
    // late.
    QTest::newRow("refresh 128") << "refresh" << quint64(128);
    // Three frames: the last, in the window's bottom four rows only, followed for too few rows to be taken, and
    // the line above them read for the bottom row 16 ms early.
    QTest::newRow("refresh 229") << "refresh" << quint64(229);
    // Exposed while the display changed: the top gap shows two frames' lines side by side, the earlier one
    // fainter and left out, and the later one was read for the top row 8 ms late.
    QTest::newRow("mixed 64") << "mixed" << quint64(64);
    // Two frames' lines, one in each of the upper gaps, taken for one slanted line above a third frame's: the
    // top row was read 14 ms late.
    QTest::newRow("mixed 120") << "mixed" << quint64(120);
    // Two frames' lines, a step apart between the top gap and the next, taken for a slant and read out beyond
    // the strips along it: the bottom row 11 ms late, outside its uncertainty.
    QTest::newRow("refresh 119") << "refresh" << quint64(119);
    // The later frame's line at the window's bottom row, a few rows long, read 3.4 ms off against 3.2.
    QTest::newRow("refresh 211") << "refresh" << quint64(211);
    // Only the two lower strips' scales numbered: the crossings' slant, from one strip to the next, was taken for
    // the slant from the top strip to the bottom one, and the one reading's uncertainty left out half the window:
    // the top row was read 8.6 ms late against 6.8.
    QTest::newRow("rolling shutter 258") << "rolling shutter" << quint64(258);
    // The same, where the top gap alone shows the earlier frame's line: not followed above the top strip, whose
    // scales were not numbered, the line of the lower gaps was read for the top row 17 ms late.
    QTest::newRow("refresh 73") << "refresh" << quint64(73);
    // The line ends a little past where the window's top row was taken to be, and the earlier frame's line,
    // beyond it, at the top row itself: it was left out as the bezel's, and the top row was read 17 ms late.
    QTest::newRow("refresh 133") << "refresh" << quint64(133);
    // The later frame's line in a gap beside the line (those rows exposed while the display changed), and alone
    // at the bottom row: it was read for the bottom row, which began exposing while the earlier frame was shown.
    QTest::newRow("mixed 248") << "mixed" << quint64(248);
    // The earlier frame's line at the top row, read from its last few rows' points, 2.9 ms early against 2.8;
    // the top gap shows it over all its rows.
    QTest::newRow("refresh 82") << "refresh" << quint64(82);
    // Yellow-green and orange ticks, their colours passing for yellow, ran together into a band that the bottom
    // strip was found in, 27 pixels above its centre line: the window's bottom row was looked for short of where
    // it stands, and the later frame's line in its last rows left out; one reading was given for every row, the
    // bottom one a frame early.
    QTest::newRow("refresh 234") << "refresh" << quint64(234);
    QTest::newRow("mixed 137") << "mixed" << quint64(137);
    // A 12-megapixel photo through a lens, a rolling shutter and an exposure of a frame: the top gap shows two
    // frames' lines, the next gaps the later one, wide. The line followed out from the strips to the window's top
    // and bottom rows stood there half a tick earlier than its marks (at the bottom, where the rows saw no earlier
    // frame than the gaps' did), and the marks' reading, its smear taken off, was given for every row, the start
    // 2 ms past the top row's end of exposure.
    QTest::newRow("mixed 132") << "mixed" << quint64(132);
    // A display that changed twice while a rolling shutter read the window's rows: the rows about the top strip
    // saw one frame's line, those about the lower two the next one's, and the bottom rows the one after, its line
    // at the bezel, not found in the gap below the bottom strip. The lower line, seen no further down than the gap
    // above the bottom strip, was read for the bottom row, 9 ms early against its 1 ms.
    QTest::newRow("mixed 1547") << "mixed" << quint64(1547);
    // A rolling shutter's slant of 12 ms over the window: the marks, each read along the screen's vertical, ran
    // apart by 6 ms from the top gap to the bottom one, as the slant does, but the line's crossings with the
    // strips' scales all read within a millisecond of one another, and the one reading took in the crossings'
    // slant alone: 9.6 ms late for the top row against its 2.6 ms.
    QTest::newRow("rolling shutter 2187") << "rolling shutter" << quint64(2187);
    // A line smeared over 17 ms at the top row and 33 at the bottom one (a rolling shutter), its bar bright in one
    // place and faint on beyond: no wider at half its height than a tick, it was not taken for a smear, and was
    // read at its bright part, 14 ms late against 9.3; its foot stood three times as wide as its half height.
    QTest::newRow("mixed 1658") << "mixed" << quint64(1658);
    // Such a foot, taken into what the line's middle is known to, by which its ends are judged: the later frame's
    // line in the window's bottom rows stood within it of the line's course, and one reading was given for every
    // row, the bottom one a frame early. (A faint foot tells where the exposure may have begun, not where the
    // line's brightest stands.)
    QTest::newRow("mixed 150") << "mixed" << quint64(150);
    // The black window: a faint highlight on the bezel just past its right edge (half a tick), seen in one gap
    // between the strips and followed up past the window's top row into something white behind the monitor, was
    // taken for the line at the edge (the edge taken for found short), 1340.80 +- 32.88 ms.
    QTest::newRow("refresh 1096") << "refresh" << quint64(1096);
    // A 60 Hz display that changed twice while the rows were read, the bottom strip's scales not numbered: the
    // line of the lower three gaps, followed down, stops a few rows short of where the window's bottom row was
    // taken to be (within what that is known to), and the next frame's line runs on from there to the bottom
    // row. Left out, the bottom row was read a frame early, 17 ms.
    QTest::newRow("refresh 288") << "refresh" << quint64(288);
    // A line smeared over 26 ms into a dim bar 90 pixels wide, striped by the monitor's subpixels: its width
    // was taken across one stripe, 10 pixels, and the line read at the middle of the bar, 11 ms late.
    QTest::newRow("smear 238") << "smear" << quint64(238);
    // The earlier frame's line in the window's top four rows, under the bezel's highlight, seen for a step as
    // the line stopped and dropped as a speck: the top row was read 16 ms late (with the labels' digits not
    // known; otherwise its labels, too small to read, refuse it: FrameSeenARowAtTheEdge).
    QTest::newRow("refresh 164") << "refresh" << quint64(164);
    // Only the lower strips' scales numbered, and the earlier frame's line in the window's top rows a few pixels
    // left of the line (five in the first): followed up as one line, bent, and the top row read as the gaps show
    // it, a frame late (16 and 8 ms).
    QTest::newRow("refresh 478") << "refresh" << quint64(478);
    QTest::newRow("mixed 461") << "mixed" << quint64(461);
    // The line 35 window pixels from the left edge, where every scale's ticks stood half a tick off its fit (too
    // far off to be put right by them): the top row was read 2.3 ms late against 0.9.
    QTest::newRow("refresh 443") << "refresh" << quint64(443);
    // The line read on one strip's scales only, and the top gap's row running along the labelled ticks' ends, one
    // of them on the line's course: taken for the line there, while the rows above showed the earlier frame's
    // line (17 ms) and the line itself was not seen above the strip. The top row was read a frame late.
    QTest::newRow("refresh 291") << "refresh" << quint64(291);
    // A line smeared over 31 ms into a dim bar striped by the monitor's subpixels, found in one gap only, and
    // there parted by a stripe into two marks side by side: taken for two frames' lines, one to the window's top
    // row and one to its bottom row, the bottom row read at the later half's, 6 ms late.
    QTest::newRow("smear 632") << "smear" << quint64(632);
    // The bottom strip's scales not numbered, and the later frame's line in the window's bottom rows beside the
    // line's course: the line, not seen beyond the strip, was read for the bottom row, 17 ms early.
    QTest::newRow("refresh 544") << "refresh" << quint64(544);
    // The line, hidden behind the bottom strip, followed out from a coloured tick beside its course to a labelled
    // tick's end and on to its own course below: the labelled tick, at the edge's row as far as perspective lets
    // it be known, was taken for the later frame's line, and the bottom row read 28 ms late.
    QTest::newRow("rolling shutter 650") << "rolling shutter" << quint64(650);
    // A line smeared and slanted, seen at one mark only (one gap between the strips): no slant was taken into
    // its +-ms, and the window's top row, two strips' spacings above the mark, was read 13.5 ms late against 7.5.
    QTest::newRow("mixed 481") << "mixed" << quint64(481);
    // The top strip's scales alone numbered, and the display changed between the upper gaps and the lower ones:
    // the later frame's marks, read along a vertical found from that strip 400 to 600 pixels away, ran apart by
    // a third of a tick, and the bottom row was read 2.5 ms late against 1.4.
    QTest::newRow("refresh 899") << "refresh" << quint64(899);
    // Perspective spacing the window's rows wider towards its top: the top row stood a quarter of the strips'
    // spacing above where it was looked for, the line's own end (a frame later) was taken for the window's edge,
    // and the earlier frame's line in the top rows beyond it left out: the top row read 8 ms late.
    QTest::newRow("mixed 718") << "mixed" << quint64(718);
    // The rows above the top gap saw the earlier frame's line a few pixels aside, and those between both: the
    // line was followed on from its own course to the other frame's up to the top row, and the top row read at
    // the line's, 7 ms late.
    QTest::newRow("mixed 924") << "mixed" << quint64(924);
    // The earlier frame's line not seen going out from the top strip, only beyond it, up to the window's top row:
    // where the edge was looked for as perspective alone, taken on from the strips' spacings, puts it (further out
    // than the strip's spacing does), that line was short of it, and the top row was read a frame late.
    QTest::newRow("refresh 177") << "refresh" << quint64(177);
    // A line smeared over 9 ms, its bar 3.4 and 3.8 picture pixels wider than the line's two window pixels, short
    // of what is taken for a smear: read at the bar's middle with the uncertainty of a line, 4.6 ms late against
    // 3.7 and 2.5.
    QTest::newRow("smear 1211") << "smear" << quint64(1211);
    QTest::newRow("smear 1202") << "smear" << quint64(1202);
    // Two frames' lines 17 ms apart, run together under a blur as wide as their distance, in every gap: read at
    // the middle of the two, the bottom row 9.6 ms late against 7.7.
    QTest::newRow("mixed 1288") << "mixed" << quint64(1288);
    // Two frames' lines run together in the bottom gap alone, the mark there twice as wide as the line's others:
    // read between them, the bottom row 4 ms late against 3.3.
    QTest::newRow("mixed 1187") << "mixed" << quint64(1187);
    // The later frame's line in the window's bottom rows, 6 pixels beside the line's course (two of its widths),
    // near enough to be followed on from the line as one: the bottom row read a frame early.
    QTest::newRow("refresh 1389") << "refresh" << quint64(1389);
    // The later frame's line in the window's last three or four rows, beside the line's end, as the line fades
    // into the bezel: brightest in the row where the line is lost, and looked for only a step later, when it
    // too had faded under half the line's brightness. One reading was given for every row, the bottom one a
    // frame early (17 ms).
    QTest::newRow("refresh 1844") << "refresh" << quint64(1844);
    QTest::newRow("refresh 1472") << "refresh" << quint64(1472);
    QTest::newRow("refresh 861") << "refresh" << quint64(861);
}

// Photos once read wrong: they are read within the stated uncertainty, or refused.
// The photo of refresh 164 read with --grid alone, its labels' digits not known, so that no label check refuses
// it: the frame its top rows saw, seen a step at the window's edge, refuses it.
void TReaderCamerasTest::FrameSeenARowAtTheEdge()
{
    const TCameraCase Case = CameraCase("refresh", 164);
    const TCameraShot Shot = Shoot(Case);
    const TFrameReading R = ReadFrame(Shot.Photo, TReadOptions(0, Case.Parameters.GridTick));
    QVERIFY2(R.Lines.empty(), qPrintable(Described(R, Shot.Truth)));
    QCOMPARE(R.Seen, TSeen::Sweep);
    QVERIFY2(QString::fromStdString(R.Reason).contains("where it ends is not clear"), R.Reason.c_str());
}

// A rolling shutter's slant of 13 ms from the window's top row to its bottom one, where the bottom strip's scales
// alone were numbered: the one reading, read on that strip, took in twice how far the marks run apart as though it
// stood amid them, and the top row, nearly the window's height away, was read 12 ms late against 9.5. (Read with
// --grid alone, its labels' digits not known: otherwise its labels, too small to read, refuse it.)
void TReaderCamerasTest::SlantedReadOnOneStrip()
{
    const TCameraCase Case = CameraCase("rolling shutter", 340);
    const TCameraShot Shot = Shoot(Case);
    const TFrameReading R = ReadFrame(Shot.Photo, TReadOptions(0, Case.Parameters.GridTick));
    QVERIFY2(!Score(R, Shot.Truth).Wrong, qPrintable(Described(R, Shot.Truth)));
}

void TReaderCamerasTest::LabelsRead_data()
{
    QTest::addColumn<QString>("Set");
    QTest::addColumn<quint64>("Seed");
    QTest::addColumn<bool>("Grid"); // read with --grid, or by the labels alone
    // Labels whose digits are 4 to 6 camera pixels tall, blurred: sampled at the tick's width that they read best
    // at, they came out up to a quarter too wide and were read with a digit more (3404 for 50, 13905 for 1000):
    // "no two labels legible". Read at the width the ticks give as well, they give the time of a tick.
    QTest::newRow("barrel 1") << "barrel" << quint64(1) << false;
    QTest::newRow("jpeg 2") << "jpeg" << quint64(2) << false;
    QTest::newRow("highlight 3") << "highlight" << quint64(3) << false;
    // The window filling the photo, its labels 7 to 11 camera pixels tall and plain to the eye: sampled where the
    // scale's fit put their ticks, 4 window pixels beside the ticks seen towards the photo's edge (a lens too weak
    // to be found), they were read with a digit more ("41000" for 1000, "4750" for 750): "no two labels legible".
    // Sampled at their ticks as found, they are read.
    QTest::newRow("near 13") << "near" << quint64(13) << false;
    QTest::newRow("near 37") << "near" << quint64(37) << false;
    // Labels 4 to 5 camera pixels tall, read with --grid: at the tick's width they read best at, 46 to 87 of them
    // disagreed with the scale and too few agreed to confirm it, and the photo was refused; at the width the
    // ticks give they agree with it at two ticks or more.
    QTest::newRow("bloom 24, --grid") << "bloom" << quint64(24) << true;
    QTest::newRow("noise 1, --grid") << "noise" << quint64(1) << true;
}

void TReaderCamerasTest::LabelsRead()
{
    QFETCH(QString, Set);
    QFETCH(quint64, Seed);
    QFETCH(bool, Grid);
    static const TDigitGlyphs Digits = DialogDigits();
    const TCameraCase Case = CameraCase(Set.toStdString(), Seed);
    const TCameraShot Shot = Shoot(Case);
    KeepSample(Case, Shot.Photo);
    TReadOptions Options(0, Grid ? Case.Parameters.GridTick : 0);
    Options.Digits = &Digits;
    const TFrameReading R = ReadFrame(Shot.Photo, Options);
    QVERIFY2(Score(R, Shot.Truth).WithinPixel, qPrintable(Described(R, Shot.Truth)));
}

void TReaderCamerasTest::WindowPixelWhereThePixelsAreSeenApart_data()
{
    QTest::addColumn<quint64>("Seed");
    // 12-megapixel photos of a 2,560-pixel window, about a picture pixel a window pixel, the monitor's subpixels
    // and the dark between its pixels' rows seen apart: each tick dotted. Its ends, measured tick by tick, gave
    // 1.90, 0.37 and 1.00 picture pixels a window pixel, and the labels, read at that size, were read wrong.
    for (const quint64 Seed : {3, 4, 8})
        QTest::newRow(qPrintable(QString("large photo %1").arg(Seed))) << Seed;
}

void TReaderCamerasTest::WindowPixelWhereThePixelsAreSeenApart()
{
    QFETCH(quint64, Seed);
    const TCameraCase Case = CameraCase("large photo", Seed);
    const TCameraShot Shot = Shoot(Case);
    KeepSample(Case, Shot.Photo);
    const Reading::TStage<cv::Mat3f> Picture = Reading::NormalisedPicture(Shot.Photo);
    QVERIFY(Picture);
    const Reading::TStage<Reading::TPattern> Pattern = Reading::FindStrips(*Picture);
    QVERIFY(Pattern);
    const Reading::TStage<Reading::TScales> Scales = Reading::FindScales(*Picture, *Pattern);
    QVERIFY(Scales);
    const Reading::TStage<Reading::TNumbering> N = Reading::NumberByEdges(*Scales, false);
    QVERIFY(N);
    const double Pixel = Reading::MeasureWindowPixel(*Picture, N->Absolute, Scales->Vertical);
    // The truth across the scale: the window's left and right edges in the photo, over its rows.
    const cv::Point2d* C = Shot.Truth.Corners;
    const double Truth = (cv::norm(C[3] - C[0]) + cv::norm(C[2] - C[1])) / 2 / Case.Window.height();
    QVERIFY2(std::fabs(Pixel - Truth) < 0.15 * Truth, qPrintable(QString("%1 against %2").arg(Pixel).arg(Truth)));
}

// The display changed while the camera read the rows about the top strip: the rows above it saw the earlier frame,
// its line in the gap above the strips alone. (Taken once with the later frame's mark below the strip for one line
// through two marks, as any two marks make one: refused.) Both the window's top row and its bottom row are read,
// each at its own frame, within a window pixel.
void TReaderCamerasTest::FrameSeenBeyondAnOuterStrip()
{
    const TCameraCase Case = CameraCase("refresh", 284);
    const TCameraShot Shot = Shoot(Case);
    QVERIFY(Shot.Truth.TopMs != Shot.Truth.BottomMs);
    const TFrameReading R = ReadFrame(Shot.Photo, TReadOptions(0, Case.Parameters.GridTick));
    QCOMPARE(int(R.Lines.size()), 2);
    QVERIFY2(Score(R, Shot.Truth).WithinPixel, qPrintable(Described(R, Shot.Truth)));
}

void TReaderCamerasTest::OnceReadWrong()
{
    QFETCH(QString, Set);
    QFETCH(quint64, Seed);
    static const TDigitGlyphs Digits = DialogDigits();
    const TCameraCase Case = CameraCase(Set.toStdString(), Seed);
    const TCameraShot Shot = Shoot(Case);
    KeepSample(Case, Shot.Photo);
    TReadOptions WithGrid(0, Case.Parameters.GridTick), WithLabels;
    WithGrid.Digits = WithLabels.Digits = &Digits;
    for (const TReadOptions& Options : {WithGrid, WithLabels}) {
        const TFrameReading R = ReadFrame(Shot.Photo, Options);
        QVERIFY2(!Score(R, Shot.Truth).Wrong, qPrintable(Described(R, Shot.Truth)));
    }
}

void TReaderCamerasTest::BlackAndFlash_data()
{
    QTest::addColumn<QString>("Set");
    QTest::addColumn<quint64>("Seed");
    // The flash (seeds ending in 5) and the black window (ending in 6) under the cameras most likely to invent a
    // line: a bright halo, things on the desk, a highlight on the bezel, noise, a lens that bends the strips, and
    // everything at once.
    QTest::addColumn<bool>("Told"); // what the window shows must be said
    for (const QString Set : {"baseline", "bloom", "desk", "highlight", "noise", "barrel", "mixed"})
        for (quint64 Seed : {5, 6})
            QTest::newRow(qPrintable(QString("%1 %2").arg(Set).arg(Seed))) << Set << Seed << false;
    // The flash in a small photo and in a defocused one, of a 2,560-pixel window: its light took the ticks'
    // contrast away, and the photos were answered `none` ("no ticks found on the strips").
    QTest::newRow("small photo 15") << "small photo" << quint64(15) << true;
    QTest::newRow("defocus 35") << "defocus" << quint64(35) << true;
}

// Neither the black window nor the flash is given a reading.
void TReaderCamerasTest::BlackAndFlash()
{
    QFETCH(QString, Set);
    QFETCH(quint64, Seed);
    QFETCH(bool, Told);
#ifdef DADAVIDU3_SANITIZED
    if (Seed != 6 || (Set != "baseline" && Set != "mixed"))
        QSKIP("a tenth of the work under the sanitizers");
#endif
    static const TDigitGlyphs Digits = DialogDigits();
    const TCameraCase Case = CameraCase(Set.toStdString(), Seed);
    QVERIFY(Case.Shown != TShown::Sweep);
    const TCameraShot Shot = Shoot(Case);
    KeepSample(Case, Shot.Photo);
    TReadOptions WithGrid(0, Case.Parameters.GridTick), WithLabels;
    WithGrid.Digits = WithLabels.Digits = &Digits;
    const TFrameReading Grid = ReadFrame(Shot.Photo, WithGrid);
    const TFrameReading Labels = ReadFrame(Shot.Photo, WithLabels);
    qInfo("%s seed %llu (%s): seen %s with the grid, %s by the labels", qPrintable(Set), (unsigned long long)Seed,
          ShownName(Case.Shown), SeenName(Grid.Seen), SeenName(Labels.Seen));
    QVERIFY2(Grid.Lines.empty(), qPrintable(QString("read %1 ms").arg(Grid.Lines.empty() ? 0 : Grid.Lines[0].Ms)));
    QVERIFY2(Labels.Lines.empty(), qPrintable(QString("read %1 ms").arg(Labels.Lines.empty() ? 0 : Labels.Lines[0].Ms)));
    // What the window shows does not hang on the time of a tick being given.
    QCOMPARE(SeenName(Labels.Seen), SeenName(Grid.Seen));
    if (Told)
        QCOMPARE(SeenName(Grid.Seen), Case.Shown == TShown::Flash ? "flash" : "black");
}

void TReaderCamerasTest::CopyBesideTheWindow_data()
{
    QTest::addColumn<QString>("Set");
    QTest::addColumn<quint64>("Seed");
    QTest::addColumn<double>("Scale");
    QTest::addColumn<bool>("WindowRead"); // the window must be read
    QTest::addColumn<bool>("CopyRead");   // and the copy
    // Strips of the copy that run on in line with the window's across a wall with something light on it (a note,
    // a lamp): taken for a label's digits in the break, the strips were not parted there, and the window's were
    // fitted to both, or the copy's not found.
    QTest::newRow("baseline 8, three tenths") << "baseline" << quint64(8) << 0.3 << true << false;
    QTest::newRow("baseline 14, two thirds") << "baseline" << quint64(14) << 0.66 << true << true;
    QTest::newRow("jpeg 13, half") << "jpeg" << quint64(13) << 0.5 << true << true;
    // Yellow lines drawn across the window's ticks (blurred to yellow) and on into the copy's strips, with a wall
    // and something light between: parted there in a way tried once, their parts were read as the window's
    // strips, 1,185 ms off.
    QTest::newRow("defocus 14, 35 %") << "defocus" << quint64(14) << 0.35 << false << false;
}

// A photo of the window beside a video pipeline's picture of it: neither is read wrong, and each that must be
// read is.
void TReaderCamerasTest::CopyBesideTheWindow()
{
    QFETCH(QString, Set);
    QFETCH(quint64, Seed);
    QFETCH(double, Scale);
    QFETCH(bool, WindowRead);
    QFETCH(bool, CopyRead);
    static const TDigitGlyphs Digits = DialogDigits();
    const TCameraCase Case = CameraCase(Set.toStdString(), Seed);
    const TShotsBeside Shots = ShootBeside(Case);
    TCameraTruth CopyTruth;
    const cv::Mat Picture = PhotoBeside(Shots, Scale, CopyTruth);
    TReadOptions WithGrid(0, Case.Parameters.GridTick);
    WithGrid.Digits = &Digits;
    const TBesideScore S = ScoreBeside(ReadPatterns(Picture, WithGrid), Shots.Window.Truth, CopyTruth);
    const QString Said =
        "window " + Described(S.OfWindow, Shots.Window.Truth) + ", copy " + Described(S.OfCopy, CopyTruth);
    QVERIFY2(!S.Window.Wrong && !S.Copy.Wrong, qPrintable(Said));
    QVERIFY2(!WindowRead || S.Window.Read, qPrintable(Said));
    QVERIFY2(!CopyRead || S.Copy.Read, qPrintable(Said));
}

QTEST_MAIN(TReaderCamerasTest)
#include "tst_ReaderCameras.moc"
