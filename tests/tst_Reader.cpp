// dadavidu3-read against pictures that the test window's own drawing code makes, photographed by a simulated
// camera at an angle, out of focus, noisy, colour-shifted and JPEG-compressed; against a video of a cycle; and
// against files that hold no pattern or no picture.

#include "DigitGlyphs.h"
#include "PatternPicture.h"
#include "ReadFiles.h"
#include "ReadRun.h"
#include "Reader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>

namespace {

#ifdef DADAVIDU3_SANITIZED
constexpr int PhotoCases = 100; // the sanitizers make each case some twenty times slower
#else
constexpr int PhotoCases = 1000;
#endif

struct TCase {
    QSize Size;
    TTestParameters P;
    int Elapsed;
};

// Window sizes, total times and grid ticks of the kind a test uses, with ticks 12 to 40 window pixels apart.
TCase RandomCase(std::uint64_t Seed)
{
    std::mt19937_64 R(Seed * 7919 + 17);
    static const QSize Sizes[] = {{640, 480}, {1024, 600}, {1280, 720}, {1366, 768}};
    static const int Totals[] = {500, 1000, 2000, 3000};
    static const int Grids[] = {5, 10, 20, 25, 50, 100};
    for (;;) {
        const QSize Size = Sizes[R() % 4];
        const int Total = Totals[R() % 4];
        const int Grid = Grids[R() % 6];
        const double Spacing = double(Grid) / Total * Size.width();
        if (Spacing < 12 || Spacing > 40)
            continue;
        const int Elapsed = int(R() % std::uint64_t(Total - 40)) + 33;
        return {Size, {60000, 20, Total, Grid}, Elapsed};
    }
}

// The labels' digits, in the font this machine draws them in.
const TDigitGlyphs& Digits()
{
    static const TDigitGlyphs D = DialogDigits();
    return D;
}

// One window pixel's worth of time.
double PixelMs(const TTestParameters& P, QSize Size) { return double(P.TotalTime) / Size.width(); }

} // namespace

class TestReader : public QObject {
    Q_OBJECT
private slots:
    void PhotosAtAnAngleReadWithinAPixel();
    void PhotosReadByTheirLabels();
    void PhotosWithTheLeftEdgeCutOff();
    void PhotosOfAScreenTurnedAway();
    void QuarterSizePhotosStateTheirUncertainty();
    void FlashBlackAndATornFrame();
    void FilesWithoutThePattern();
    void VideoOfACycle_data();
    void VideoOfACycle();
    void Arguments_data();
    void Arguments();
};

namespace {

// How the reader fares on the random cases photographed by cameras at MinScale to MaxScale of the window's size.
struct TPhotoRun {
    int Read = 0;       // with one line read
    int Within = 0;     // of those, within a window pixel's time of the truth
    int Honest = 0;     // of those, with the truth within the stated uncertainty
    double Worst = 0;   // the largest error, in window pixels
    QString Dishonest;  // the first reading whose uncertainty leaves out the truth
};

void Count(TPhotoRun& Out, const TFrameReading& R, const TCase& C, int I)
{
    if (R.Seen != TSeen::Sweep || R.Lines.size() != 1)
        return;
    ++Out.Read;
    const double Error = std::fabs(R.Lines[0].Ms - C.Elapsed);
    Out.Worst = std::max(Out.Worst, Error / PixelMs(C.P, C.Size));
    Out.Within += Error <= PixelMs(C.P, C.Size);
    if (Error <= R.Lines[0].Uncertainty)
        ++Out.Honest;
    else if (Out.Dishonest.isEmpty())
        Out.Dishonest = QStringLiteral("case %1: read %2 +- %3 ms, the truth %4 ms (%5)")
                            .arg(I)
                            .arg(R.Lines[0].Ms)
                            .arg(R.Lines[0].Uncertainty)
                            .arg(C.Elapsed)
                            .arg(QString::fromStdString(R.Lines[0].Basis));
}

// Each photo read with the grid tick given, and with nothing given but the labels' font.
struct TPhotoRuns {
    TPhotoRun Given, Labels;
};

const TPhotoRuns& ReadPhotos(double MinScale, double MaxScale)
{
    static std::map<std::pair<double, double>, TPhotoRuns> Done;
    const auto Key = std::pair{MinScale, MaxScale};
    if (const auto It = Done.find(Key); It != Done.end())
        return It->second;
    TPhotoRuns Out;
    TReadOptions ByLabels;
    ByLabels.Digits = &Digits();
    // The photos are made here in order, a batch at a time, and each batch is read side by side on the machine's
    // cores.
    const int Batch = 4 * std::max(1, cv::getNumThreads());
    for (int From = 0; From < PhotoCases; From += Batch) {
        const int InBatch = std::min(Batch, PhotoCases - From);
        std::vector<TCase> Cases;
        std::vector<cv::Mat> Photos;
        for (int I = From; I < From + InBatch; ++I) {
            Cases.push_back(RandomCase(std::uint64_t(I)));
            Photos.push_back(Photograph(WindowPicture(Cases.back().Size, Cases.back().P, Cases.back().Elapsed),
                                        RandomCamera(std::uint64_t(I), 30, MinScale, MaxScale)));
        }
        std::vector<TFrameReading> Given(Photos.size()), Labels(Photos.size());
        cv::parallel_for_(cv::Range(0, InBatch), [&](const cv::Range& Range) {
            for (int K = Range.start; K < Range.end; ++K) {
                const std::size_t U = std::size_t(K);
                Given[U] = ReadFrame(Photos[U], {0, double(Cases[U].P.GridTick)});
                Labels[U] = ReadFrame(Photos[U], ByLabels);
            }
        });
        for (std::size_t K = 0; K < std::size_t(InBatch); ++K) {
            Count(Out.Given, Given[K], Cases[K], From + int(K));
            Count(Out.Labels, Labels[K], Cases[K], From + int(K));
        }
    }
    return Done[Key] = Out;
}

} // namespace

void TestReader::PhotosAtAnAngleReadWithinAPixel()
{
    // Tilted up to 30 degrees, at 50 to 100 % of the window's size, blurred up to sigma 2, noisy, colour-shifted,
    // JPEG quality 60; read with the grid tick given.
    const TPhotoRun& R = ReadPhotos(0.5, 1).Given;
    qInfo("%d of %d photos read, %d within a window pixel's time of the truth, the worst %.1f pixels off", R.Read,
          PhotoCases, R.Within, R.Worst);
    // Of all the photos, 98.8 % are read within a pixel. (One more was, before a reading had to be seen in a gap
    // between the strips: its line, at the window's right edge, shows in the gap above them alone, as a highlight
    // on the screen's bezel does. And one more before a strip's two bands could no longer outvote another strip
    // that disagrees with them, which let a camera's moire read a line a label late.)
    QVERIFY2(R.Within * 1000 >= PhotoCases * 988, qPrintable(QStringLiteral("%1 within a pixel").arg(R.Within)));
    QVERIFY2(R.Honest == R.Read, qPrintable(R.Dishonest));
}

void TestReader::PhotosReadByTheirLabels()
{
    // The same photos with nothing given: where the labels are legible they give the time of a tick. A label
    // read wrong would put the reading far off; none may.
    const TPhotoRun& R = ReadPhotos(0.5, 1).Labels;
    qInfo("%d of %d photos read by their labels, %d within a window pixel's time of the truth", R.Read,
          PhotoCases, R.Within);
    QVERIFY2(R.Honest == R.Read, qPrintable(R.Dishonest));
    QVERIFY2(R.Within * 100 >= R.Read * 99, qPrintable(QStringLiteral("%1 of %2 within a pixel").arg(R.Within).arg(R.Read)));
    // Blur and a small picture leave many labels illegible; more than two in three of the thousand photos are
    // read by them today (the sanitizer build's few cases are held to half).
    QVERIFY2(R.Read * 100 >= PhotoCases * (PhotoCases >= 1000 ? 65 : 50),
             qPrintable(QStringLiteral("%1 read").arg(R.Read)));
}

void TestReader::PhotosWithTheLeftEdgeCutOff()
{
    // The photos' left fifth cut off, where the line stands right of it: the labels number the ticks.
    int Cases = 0, Read = 0;
    for (int I = 0; I < PhotoCases / 10; ++I) {
        const TCase C = RandomCase(std::uint64_t(I));
        if (double(C.Elapsed) / C.P.TotalTime < 0.3)
            continue;
        const cv::Mat Whole = Photograph(WindowPicture(C.Size, C.P, C.Elapsed), RandomCamera(std::uint64_t(I), 30, 0.5, 1));
        const cv::Mat Photo = Whole.colRange(Whole.cols / 5, Whole.cols).clone();
        ++Cases;
        TReadOptions ByLabels;
        ByLabels.Digits = &Digits();
        const TFrameReading R = ReadFrame(Photo, ByLabels);
        if (R.Lines.empty()) {
            QVERIFY2(R.Reason.find("labels") != std::string::npos, R.Reason.c_str());
            continue;
        }
        ++Read;
        QCOMPARE(R.Lines.size(), std::size_t(1));
        QVERIFY2(std::fabs(R.Lines[0].Ms - C.Elapsed) <= PixelMs(C.P, C.Size),
                 qPrintable(QStringLiteral("case %1: read %2 ms, the truth %3 ms").arg(I).arg(R.Lines[0].Ms).arg(C.Elapsed)));
        // With the grid given, the labels still number the ticks.
        ByLabels.GridMs = C.P.GridTick;
        const TFrameReading G = ReadFrame(Photo, ByLabels);
        QCOMPARE(G.Lines.size(), std::size_t(1));
        QVERIFY2(G.Lines[0].Basis.find("--grid, numbered by") != std::string::npos, G.Lines[0].Basis.c_str());
        QCOMPARE(G.Lines[0].Ms, R.Lines[0].Ms);
    }
    qInfo("%d of %d photos with the left edge cut off read by their labels", Read, Cases);
    // Two in three today (the sanitizer build's ten cases may hold none that can be read).
    QVERIFY2(Read * 2 >= Cases || PhotoCases < 1000, qPrintable(QStringLiteral("%1 of %2").arg(Read).arg(Cases)));
}

void TestReader::PhotosOfAScreenTurnedAway()
{
    // The photos squeezed to 0.7 of their width, as a screen turned 45 degrees away is seen from afar: a window
    // pixel across the screen is 0.7 of one down it, and the labels, read at the tick's width that the ticks'
    // lengths give, are sampled far too wide. Every photo is read right by its labels, or refused by them; where
    // the labels read at that width give another time of a tick than those read at the width they read best at,
    // the photo is refused for it (case 2, among others), not read by either.
    bool TwoSizes = false;
    for (int I = 0; I < 20; ++I) {
        const TCase C = RandomCase(std::uint64_t(I));
        const cv::Mat Whole = Photograph(WindowPicture(C.Size, C.P, C.Elapsed), RandomCamera(std::uint64_t(I), 30, 0.5, 1));
        cv::Mat Photo;
        cv::resize(Whole, Photo, cv::Size(), 0.7, 1.0, cv::INTER_AREA);
        TReadOptions ByLabels;
        ByLabels.Digits = &Digits();
        const TFrameReading R = ReadFrame(Photo, ByLabels);
        if (R.Lines.empty()) {
            QVERIFY2(R.Reason.find("labels") != std::string::npos, R.Reason.c_str());
            TwoSizes = TwoSizes || (I == 2 && R.Reason.find("read at two sizes") != std::string::npos);
            continue;
        }
        QVERIFY2(std::fabs(R.Lines[0].Ms - C.Elapsed) <= PixelMs(C.P, C.Size),
                 qPrintable(QStringLiteral("case %1: read %2 ms, the truth %3 ms").arg(I).arg(R.Lines[0].Ms).arg(C.Elapsed)));
    }
    QVERIFY(TwoSizes);
}

void TestReader::QuarterSizePhotosStateTheirUncertainty()
{
    // At a quarter of the window's size the ticks stand 3 to 10 pixels apart and blur runs them together: most
    // such photos cannot be read, and what is read must say how far it may be off.
    const TPhotoRuns& Runs = ReadPhotos(0.25, 0.25);
    const TPhotoRun& R = Runs.Given;
    qInfo("%d of %d photos at a quarter of the size read, %d within a window pixel, the worst %.1f pixels off; %d "
          "by their labels", R.Read, PhotoCases, R.Within, R.Worst, Runs.Labels.Read);
    // (The sanitizer build's hundred cases may hold none that can be read.)
    QVERIFY(R.Read > 0 || PhotoCases < 1000);
    QVERIFY2(R.Honest == R.Read, qPrintable(R.Dishonest));
    QVERIFY2(Runs.Labels.Honest == Runs.Labels.Read, qPrintable(Runs.Labels.Dishonest));
}

void TestReader::FlashBlackAndATornFrame()
{
    const QSize Size(1024, 600);
    const TTestParameters P{60000, 20, 1000, 25};
    TCamera Camera = AtAnAngle(12, 70, 0.8, 0.8);
    Camera.JpegQuality = 80;

    QCOMPARE(ReadFrame(Photograph(FlashPicture(Size, P), Camera), {}).Seen, TSeen::Flash);
    const TFrameReading Black = ReadFrame(Photograph(WindowPicture(Size, P, -1), Camera), {0, 25});
    QCOMPARE(Black.Seen, TSeen::Black);
    QVERIFY(Black.Lines.empty());

    // The black-out's line is one pixel wide; it reads as well as the sweep's.
    const TFrameReading Thin = ReadFrame(Photograph(WindowPicture(Size, P, 40, true), Camera), {0, 25});
    QCOMPARE(Thin.Lines.size(), std::size_t(1));
    QVERIFY2(std::fabs(Thin.Lines[0].Ms - 40) <= PixelMs(P, Size), qPrintable(QString::number(Thin.Lines[0].Ms)));
    // And in a screenshot, the window's own pixels, it is read at its column (41, for 40.96): a line of one pixel
    // is not taken for one of two, half a pixel right of its left column, where the ticks' shape taken together
    // is wider than each.
    const TFrameReading Shot = ReadFrame(WindowPicture(Size, P, 40, true), {0, 25});
    QCOMPARE(Shot.Lines.size(), std::size_t(1));
    QVERIFY2(std::fabs(Shot.Lines[0].Ms - 41 * PixelMs(P, Size)) <= PixelMs(P, Size) / 4,
             qPrintable(QString::number(Shot.Lines[0].Ms)));

    // A frame caught while the display changed: above the middle strip the line of 300 ms, below it 317 ms.
    cv::Mat Torn = WindowPicture(Size, P, 300);
    WindowPicture(Size, P, 317).rowRange(Size.height() / 2, Size.height()).copyTo(Torn.rowRange(Size.height() / 2, Size.height()));
    const TFrameReading Two = ReadFrame(Photograph(Torn, Camera), {0, 25});
    QCOMPARE(Two.Seen, TSeen::Sweep);
    QCOMPARE(Two.Lines.size(), std::size_t(2));
    QVERIFY2(std::fabs(Two.Lines[0].Ms - 300) <= PixelMs(P, Size), qPrintable(QString::number(Two.Lines[0].Ms)));
    QVERIFY2(std::fabs(Two.Lines[1].Ms - 317) <= PixelMs(P, Size), qPrintable(QString::number(Two.Lines[1].Ms)));
    // And one exposed while the display changed, in the rows about the gap below the top strip: they show both
    // lines. The top row began to expose earlier still, maybe while the frame before was shown, its line too
    // faint to see: its reading may be a frame late, and says so.
    cv::Mat Both = Torn.clone();
    const cv::Mat Earlier = WindowPicture(Size, P, 300), Later = WindowPicture(Size, P, 317);
    const cv::Range Exposing(Size.height() / 3, Size.height() / 2);
    cv::Mat Rows = Both.rowRange(Exposing);
    cv::max(Earlier.rowRange(Exposing), Later.rowRange(Exposing), Rows);
    const TFrameReading Straddled = ReadFrame(Photograph(Both, Camera), {0, 25});
    QCOMPARE(Straddled.Lines.size(), std::size_t(2));
    const TLineReading &Top = Straddled.Lines[0], &Bottom = Straddled.Lines[1];
    QVERIFY2(std::fabs(Top.Ms - 300) <= PixelMs(P, Size) && Top.Uncertainty >= 17 &&
                 std::fabs(Bottom.Ms - 317) <= PixelMs(P, Size) && Bottom.Uncertainty < Two.Lines[1].Uncertainty + 1,
             qPrintable(QString("%1 +- %2, %3 +- %4").arg(Top.Ms).arg(Top.Uncertainty).arg(Bottom.Ms).arg(Bottom.Uncertainty)));

    // Without --grid the total time and the window's two edges give the scale.
    const TFrameReading ByTotal = ReadFrame(Photograph(WindowPicture(Size, P, 612), Camera), {1000, 0});
    QCOMPARE(ByTotal.Lines.size(), std::size_t(1));
    QVERIFY2(std::fabs(ByTotal.Lines[0].Ms - 612) <= 2 * PixelMs(P, Size), qPrintable(QString::number(ByTotal.Lines[0].Ms)));
    // Nor without either, where the labels can be read.
    TReadOptions ByLabels;
    ByLabels.Digits = &Digits();
    const TFrameReading Labelled = ReadFrame(Photograph(WindowPicture(Size, P, 612), Camera), ByLabels);
    QCOMPARE(Labelled.Lines.size(), std::size_t(1));
    QVERIFY2(std::fabs(Labelled.Lines[0].Ms - 612) <= PixelMs(P, Size), qPrintable(QString::number(Labelled.Lines[0].Ms)));
    QVERIFY2(Labelled.Lines[0].Basis.find("labels") != std::string::npos, Labelled.Lines[0].Basis.c_str());
    QCOMPARE(Labelled.LabelGridMs, 25.0);
    // With none of them, there is no time to give.
    const TFrameReading NoScale = ReadFrame(Photograph(WindowPicture(Size, P, 612), Camera), {});
    QCOMPARE(NoScale.Seen, TSeen::Sweep);
    QVERIFY(NoScale.Lines.empty());
    QVERIFY(!NoScale.Reason.empty());
}

void TestReader::FilesWithoutThePattern()
{
    QTemporaryDir Dir;
    auto Path = [&](const char* Name) { return Dir.filePath(Name).toStdString(); };
    QFile(QString::fromStdString(Path("empty.png"))).open(QIODevice::WriteOnly);
    std::vector<std::uint8_t> Jpeg;
    const cv::Mat Photo = Photograph(WindowPicture({640, 480}, {60000, 20, 1000, 25}, 500), TCamera());
    cv::imencode(".jpg", Photo, Jpeg);
    {
        QFile Cut(QString::fromStdString(Path("cut.jpg")));
        QVERIFY(Cut.open(QIODevice::WriteOnly));
        Cut.write(reinterpret_cast<const char*>(Jpeg.data()), qint64(Jpeg.size() / 3));
    }
    cv::Mat Other(480, 640, CV_8UC3);
    cv::randu(Other, 0, 255);
    cv::GaussianBlur(Other, Other, cv::Size(0, 0), 6);
    QVERIFY(cv::imwrite(Path("something else.png"), Other));
    QVERIFY(cv::imwrite(Path("white.png"), cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(255))));
    QVERIFY(cv::imwrite(Path("black.png"), cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(0))));
    {
        QFile Text(QString::fromStdString(Path("notes.avi")));
        QVERIFY(Text.open(QIODevice::WriteOnly));
        Text.write("not a video at all\n");
    }

    TReadCommand Command;
    Command.Options.GridMs = 25;
    for (const char* Name : {"empty.png", "cut.jpg", "something else.png", "white.png", "black.png", "notes.avi",
                             "missing.png"})
        Command.Files.push_back(Path(Name));
    const TRun R = Run(Command);
    QCOMPARE(R.Read, 0);
    QVERIFY2(R.Err.contains("empty.png: the file is empty"), qPrintable(R.Err));
    QVERIFY2(R.Err.contains("cut.jpg: the JPEG file is cut short"), qPrintable(R.Err));
    QVERIFY2(R.Err.contains("notes.avi: not an image or video that can be decoded"), qPrintable(R.Err));
    QVERIFY2(R.Err.contains("missing.png: cannot be read"), qPrintable(R.Err));
    // The pictures are each reported with what was not found.
    for (const char* Name : {"cut.jpg", "something else.png", "white.png", "black.png"}) {
        const QString Line = R.Out.section('\n', 0, -1).split('\n').filter(QString::fromUtf8(Name)).value(0);
        QVERIFY2(Line.contains(" none "), qPrintable(R.Out));
    }
    QVERIFY2(R.Out.contains("the picture is dark all over"), qPrintable(R.Out));

    // The program's exit status is not 0 only when nothing at all could be read.
    Command.Files.push_back(Path("good.png"));
    QVERIFY(cv::imwrite(Command.Files.back(), Photo));
    QCOMPARE(Run(Command).Read, 1);
}

void TestReader::VideoOfACycle_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("Api");
    QTest::addColumn<int>("FourCc");
    QTest::addColumn<bool>("ByLabels");
    QTest::newRow("MJPEG in AVI") << "cycle.avi" << int(cv::CAP_OPENCV_MJPEG) << cv::VideoWriter::fourcc('M', 'J', 'P', 'G') << false;
    QTest::newRow("MPEG-4 in MP4") << "cycle.mp4" << int(cv::CAP_FFMPEG) << cv::VideoWriter::fourcc('m', 'p', '4', 'v') << false;
    QTest::newRow("MPEG-4 in MP4, read by its labels") << "cycle.mp4" << int(cv::CAP_FFMPEG) << cv::VideoWriter::fourcc('m', 'p', '4', 'v') << true;
}

void TestReader::VideoOfACycle()
{
    QFETCH(QString, Name);
    QFETCH(int, Api);
    QFETCH(int, FourCc);
    QFETCH(bool, ByLabels);
    // Two cycles filmed at 25 frames a second: the flash for a frame, the sweep of 400 ms, then black.
    const QSize Size(960, 540);
    const TTestParameters P{600, 20, 400, 10};
    const TCamera Camera = AtAnAngle(8, 20, 0.9, 0.6);
    QTemporaryDir Dir;
    const std::string File = Dir.filePath(Name).toStdString();
    std::vector<int> Truth; // per frame: -2 flash, -1 black, else the elapsed ms
    for (int Cycle = 0; Cycle < 2; ++Cycle)
        for (int T = 0; T < 600; T += 40)
            Truth.push_back(T == 0 ? -2 : T < 400 ? T : -1); // at 400 ms the line stands just past the edge
    std::vector<cv::Mat> Frames;
    for (int T : Truth)
        Frames.push_back(Photograph(T == -2 ? FlashPicture(Size, P) : WindowPicture(Size, P, T), Camera));
    {
        cv::VideoWriter Writer(File, Api, FourCc, 25, Frames.front().size());
        if (!Writer.isOpened())
            QSKIP("this OpenCV cannot write that format");
        for (const cv::Mat& F : Frames)
            Writer.write(F);
    }
    TReadCommand Command;
    Command.Csv = true;
    if (ByLabels)
        Command.Options.Digits = &Digits();
    else
        Command.Options.GridMs = 10;
    Command.Files = {File};
    const TRun R = Run(Command);
    QCOMPARE(R.Read, int(Truth.size()));
    const QStringList Lines = R.Out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(Lines.value(0).section(',', 0, 5), QStringLiteral("file,frame,frame_time_ms,seen,reading_ms,uncertainty_ms"));
    int Frame = 0;
    for (const QString& L : Lines.mid(1)) {
        if (L.startsWith('#'))
            continue;
        const QStringList F = L.split(',');
        QCOMPARE(F.value(1).toInt(), Frame);
        QVERIFY2(std::fabs(F.value(2).toDouble() - Frame * 40.0) < 1, qPrintable(L));
        const int T = Truth[std::size_t(Frame)];
        const QString Seen = T == -2 ? "flash" : T == -1 ? "black" : "sweep";
        QVERIFY2(F.value(3) == Seen, qPrintable(L));
        if (T >= 0)
            QVERIFY2(std::fabs(F.value(4).toDouble() - T) <= PixelMs(P, Size), qPrintable(L));
        // The first sweep's labels give the time of a tick; the later frames read by it.
        if (ByLabels && T > 40)
            QVERIFY2(L.contains("the labels of frame 1"), qPrintable(L));
        ++Frame;
    }
    QCOMPARE(Frame, int(Truth.size()));
    // The summary: the cycles with the frame time of each flash and the readings in it.
    QVERIFY2(R.Out.contains("# " + QString::fromStdString(File) + ": 30 frames, 30 showing the pattern, 2 cycles"), qPrintable(R.Out));
    QVERIFY2(R.Out.contains("#   cycle 1: flash at 0.0 ms (frame 0), 9 readings"), qPrintable(R.Out));
    QVERIFY2(R.Out.contains("#   cycle 2: flash at 600.0 ms (frame 15), 9 readings"), qPrintable(R.Out));
}

void TestReader::Arguments_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Error");
    QTest::newRow("files and options") << QStringList{"--total", "2000", "a.png", "--csv", "--grid", "12.5", "b.mp4"} << "";
    QTest::newRow("a file named like an option") << QStringList{"--", "--csv"} << "";
    QTest::newRow("no files") << QStringList{"--csv"} << "no files given";
    QTest::newRow("a value missing") << QStringList{"a.png", "--grid"} << "--grid needs a positive number of milliseconds";
    QTest::newRow("a value not positive") << QStringList{"--total", "-5", "a.png"} << "--total needs a positive number of milliseconds";
    QTest::newRow("a value not a number") << QStringList{"--grid", "20ms", "a.png"} << "--grid needs a positive number of milliseconds";
    QTest::newRow("an unknown option") << QStringList{"--fast", "a.png"} << "unknown option --fast";
}

void TestReader::Arguments()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Error);
    std::vector<std::string> A;
    for (const QString& S : Arguments)
        A.push_back(S.toStdString());
    TReadCommand Command;
    std::string Message;
    QCOMPARE(ParseReadCommand(A, Command, Message), Error.isEmpty());
    QCOMPARE(QString::fromStdString(Message), Error);
    if (QTest::currentDataTag() == QLatin1String("files and options")) {
        QCOMPARE(Command.Files, (std::vector<std::string>{"a.png", "b.mp4"}));
        QCOMPARE(Command.Options.TotalMs, 2000.0);
        QCOMPARE(Command.Options.GridMs, 12.5);
        QVERIFY(Command.Csv);
    }
}

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    QuietOpenCv();
    TestReader Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Reader.moc"
