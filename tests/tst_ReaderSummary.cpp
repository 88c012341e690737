// What dadavidu3-read adds up its readings to: the statistics over photos, the camera's timing from a video, the
// glass-to-glass latency where a picture shows the window's copy, the plots, and the bounds it keeps on any file;
// each through the real command on pictures the test window's own drawing code makes, or, where the reader cannot
// yet make such pictures itself, on readings constructed for the purpose.

#include "CameraTiming.h"
#include "GlassToGlass.h"
#include "PatternPicture.h"
#include "PictureFile.h"
#include "Plot.h"
#include "ReadFiles.h"
#include "ReadRun.h"
#include "Statistics.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <zlib.h>

namespace {

// The test window as a camera sees it at each moment of a simulated camera's frames: the flash for its first
// 20 ms, the line until a little before the window's right edge, then black, in cycles of Interval ms.
class TFilmedWindow {
public:
    TFilmedWindow(QSize Size, TTestParameters P, int SweepEnd) : FSize(Size), FP(P), FSweepEnd(SweepEnd) {}

    // The picture at T ms on the display's clock; flash and readings as the truth has them.
    const cv::Mat& At(double T, bool& Flash, double& Elapsed)
    {
        const double InCycle = T - std::floor(T / FP.TriggerInterval) * FP.TriggerInterval;
        Flash = InCycle < FP.FlashTime;
        const int E = Flash ? -2 : InCycle < FSweepEnd ? int(std::floor(InCycle)) : -1;
        Elapsed = E >= 0 ? E : NAN;
        auto Found = FPictures.find(E);
        if (Found == FPictures.end())
            Found = FPictures.emplace(E, E == -2 ? FlashPicture(FSize, FP) : WindowPicture(FSize, FP, E)).first;
        return Found->second;
    }

private:
    QSize FSize;
    TTestParameters FP;
    int FSweepEnd;
    std::map<int, cv::Mat> FPictures;
};

bool WriteVideo(const std::string& File, double Fps, const std::vector<cv::Mat>& Frames)
{
    cv::VideoWriter Writer(File, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), Fps,
                           Frames.front().size());
    if (!Writer.isOpened())
        return false;
    for (const cv::Mat& F : Frames)
        Writer.write(F);
    return true;
}

// The fields of a line of CSV, quoted ones taken whole.
int CsvFields(const QString& Line)
{
    int Fields = 1;
    bool Quoted = false;
    for (QChar C : Line) {
        if (C == '"')
            Quoted = !Quoted;
        else if (C == ',' && !Quoted)
            ++Fields;
    }
    return Fields;
}

long PeakKilobytes()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

// A PNG of Width by Height black grey pixels, written a row at a time so that the test never holds the picture.
bool WriteBlackPng(const std::string& File, std::uint32_t Width, std::uint32_t Height)
{
    std::FILE* F = std::fopen(File.c_str(), "wb");
    if (!F)
        return false;
    auto Chunk = [F](const char* Name, const std::vector<unsigned char>& Data) {
        const std::uint32_t Length = std::uint32_t(Data.size());
        const unsigned char L[4] = {std::uint8_t(Length >> 24), std::uint8_t(Length >> 16), std::uint8_t(Length >> 8),
                                    std::uint8_t(Length)};
        std::fwrite(L, 1, 4, F);
        std::fwrite(Name, 1, 4, F);
        std::fwrite(Data.data(), 1, Data.size(), F);
        uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Name), 4);
        Crc = crc32(Crc, Data.data(), uInt(Data.size()));
        const unsigned char C[4] = {std::uint8_t(Crc >> 24), std::uint8_t(Crc >> 16), std::uint8_t(Crc >> 8),
                                    std::uint8_t(Crc)};
        std::fwrite(C, 1, 4, F);
    };
    static const unsigned char Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::fwrite(Signature, 1, 8, F);
    std::vector<unsigned char> Header = {std::uint8_t(Width >> 24), std::uint8_t(Width >> 16), std::uint8_t(Width >> 8),
                                         std::uint8_t(Width), std::uint8_t(Height >> 24), std::uint8_t(Height >> 16),
                                         std::uint8_t(Height >> 8), std::uint8_t(Height), 8, 0, 0, 0, 0};
    Chunk("IHDR", Header);
    z_stream Z{};
    deflateInit(&Z, 9);
    const std::vector<unsigned char> Row(Width + 1, 0); // filter byte 0, then the row's grey values
    std::vector<unsigned char> Out(1 << 16);
    for (std::uint32_t Y = 0; Y <= Height; ++Y) {
        Z.next_in = const_cast<Bytef*>(Row.data());
        Z.avail_in = Y < Height ? uInt(Row.size()) : 0;
        const int Flush = Y < Height ? Z_NO_FLUSH : Z_FINISH;
        do {
            Z.next_out = Out.data();
            Z.avail_out = uInt(Out.size());
            deflate(&Z, Flush);
            const std::size_t Made = Out.size() - Z.avail_out;
            if (Made > 0)
                Chunk("IDAT", std::vector<unsigned char>(Out.begin(), Out.begin() + std::ptrdiff_t(Made)));
        } while (Z.avail_out == 0);
    }
    deflateEnd(&Z);
    Chunk("IEND", {});
    return std::fclose(F) == 0;
}

} // namespace

class TestReaderSummary : public QObject {
    Q_OBJECT
private slots:
    void Arguments_data();
    void Arguments();
    void FrameTimes_data();
    void FrameTimes();
    void DrainedFramesOfAnH264Video();
    void Statistics_data();
    void Statistics();
    void StatisticsOverPhotos();
    void CameraTiming_data();
    void CameraTiming();
    void ExposureFromTheSmear();
    void GlassToGlass_data();
    void GlassToGlass();
    void OnePatternNoDifference();
    void GlassToGlassThroughTheCommand();
    void Plots_data();
    void Plots();
    void PlotRefused_data();
    void PlotRefused();
    void PictureSizes_data();
    void PictureSizes();
    void HugePictureRefused();
    void LongVideoHoldsMemoryFlat();
    void VideoCutShort_data();
    void VideoCutShort();
    void ProgressText_data();
    void ProgressText();
    void ProgressLine();
    void DecodersKeptQuiet();
};

void TestReaderSummary::Arguments_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<bool>("Valid");
    QTest::addColumn<double>("IntervalMs");
    QTest::addColumn<int>("Original");
    QTest::addColumn<QString>("Plot");
    const int Larger = int(TOriginal::LargerReading);
    QTest::newRow("none of them") << QStringList{"a.png"} << true << 0.0 << Larger << "";
    QTest::newRow("--interval in seconds") << QStringList{"--interval", "0.5", "a.png"} << true << 500.0 << Larger << "";
    QTest::newRow("--original bottom") << QStringList{"--original", "bottom", "a.png"} << true << 0.0
                                       << int(TOriginal::Bottom) << "";
    QTest::newRow("--plot") << QStringList{"--plot", "out.svg", "a.png"} << true << 0.0 << Larger << "out.svg";
    QTest::newRow("--interval not positive") << QStringList{"--interval", "-1", "a.png"} << false << 0.0 << Larger << "";
    QTest::newRow("--original of no side") << QStringList{"--original", "middle", "a.png"} << false << 0.0 << Larger
                                           << "";
    QTest::newRow("--plot without a name") << QStringList{"a.png", "--plot"} << false << 0.0 << Larger << "";
}

void TestReaderSummary::Arguments()
{
    QFETCH(QStringList, Arguments);
    QFETCH(bool, Valid);
    QFETCH(double, IntervalMs);
    QFETCH(int, Original);
    QFETCH(QString, Plot);
    std::vector<std::string> A;
    for (const QString& S : Arguments)
        A.push_back(S.toStdString());
    TReadCommand Command;
    std::string Error;
    QCOMPARE(ParseReadCommand(A, Command, Error), Valid);
    if (!Valid) {
        QVERIFY(!Error.empty());
        return;
    }
    QCOMPARE(Command.Glass.IntervalMs, IntervalMs);
    QCOMPARE(int(Command.Glass.Original), Original);
    QCOMPARE(QString::fromStdString(Command.Plot), Plot);
    QCOMPARE(Command.Files, std::vector<std::string>{"a.png"});
}

void TestReaderSummary::FrameTimes_data()
{
    QTest::addColumn<double>("Decoder");
    QTest::addColumn<int>("Number");
    QTest::addColumn<double>("Previous");
    QTest::addColumn<double>("BeforePrevious");
    QTest::addColumn<double>("Fps");
    QTest::addColumn<double>("Expected");
    QTest::newRow("its own time stamp") << 50.0 << 3 << 33.3 << 16.7 << 60.0 << 50.0;
    QTest::newRow("drained at the end: the stream's rate") << 0.0 << 38 << 616.7 << 600.0 << 60.0 << 616.7 + 1000.0 / 60;
    QTest::newRow("drained, no rate: the last interval") << 0.0 << 38 << 616.7 << 600.0 << 0.0 << 633.4;
    QTest::newRow("a time stamp that goes back") << 100.0 << 10 << 400.0 << 383.3 << 25.0 << 440.0;
    QTest::newRow("the same time stamp twice") << 400.0 << 10 << 400.0 << 383.3 << 25.0 << 440.0;
    QTest::newRow("no time stamp on the first frame") << double(NAN) << 0 << 0.0 << 0.0 << 60.0 << 0.0;
}

void TestReaderSummary::FrameTimes()
{
    QFETCH(double, Decoder);
    QFETCH(int, Number);
    QFETCH(double, Previous);
    QFETCH(double, BeforePrevious);
    QFETCH(double, Fps);
    QFETCH(double, Expected);
    QVERIFY(std::fabs(FrameTime(Decoder, Number, Previous, BeforePrevious, Fps) - Expected) < 1e-9);
}

void TestReaderSummary::DrainedFramesOfAnH264Video()
{
    // An H.264 encoder holds frames back to order them; the last ones the decoder gives up only at the end, and
    // they keep their times as the others do.
    QTemporaryDir Dir;
    const std::string File = Dir.filePath("drained.mp4").toStdString();
    const TTestParameters P{1000, 20, 640, 20};
    const QSize Size(640, 360);
    const int Count = 40;
    {
        cv::VideoWriter Writer(File, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('a', 'v', 'c', '1'), 60,
                               cv::Size(Size.width(), Size.height()));
        if (!Writer.isOpened())
            QSKIP("this OpenCV cannot write H.264");
        for (int I = 0; I < Count; ++I)
            Writer.write(WindowPicture(Size, P, 40 + 10 * I));
    }
    TReadCommand Command;
    Command.Csv = true;
    Command.Options.GridMs = 20;
    Command.Files = {File};
    const TRun R = Run(Command);
    QCOMPARE(R.Report.Videos.size(), std::size_t(1));
    const std::vector<double>& Times = R.Report.Videos[0].FrameTimesMs;
    QCOMPARE(int(Times.size()), Count);
    for (int I = 0; I < Count; ++I)
        QVERIFY2(std::fabs(Times[std::size_t(I)] - I * 1000.0 / 60) < 0.6,
                 qPrintable(QString("frame %1 at %2 ms").arg(I).arg(Times[std::size_t(I)])));
    // The camera's timing rests on the time stamps: a frame at 0 ms at the end would have been an interval of
    // minus 650 ms.
    QVERIFY2(R.Out.contains("by the video's time stamps (sd 0.0"), qPrintable(R.Out));
}

void TestReaderSummary::Statistics_data()
{
    QTest::addColumn<QList<double>>("Ms");
    QTest::addColumn<QList<double>>("Uncertainty");
    QTest::addColumn<double>("Mean");
    QTest::addColumn<double>("Sd");
    QTest::addColumn<double>("SetUpSd");
    QTest::addColumn<double>("Sem");
    QTest::addColumn<double>("P5");
    QTest::addColumn<double>("Median");
    QTest::addColumn<double>("P95");
    // Four readings 10, 20, 30, 40: sd sqrt(500 / 3); the 5th percentile 0.15 of the way from the first to the
    // second; the readings' own variance 3 * 3 / 3 taken out of the spread.
    QTest::newRow("four readings") << QList<double>{40, 10, 30, 20} << QList<double>{3, 3, 3, 3} << 25.0
                                   << std::sqrt(500.0 / 3) << std::sqrt(500.0 / 3 - 3) << std::sqrt(500.0 / 3) / 2
                                   << 11.5 << 25.0 << 38.5;
    // Readings that differ by less than their own uncertainty say nothing of the set-up's spread.
    QTest::newRow("scatter within the readings' own uncertainty")
        << QList<double>{100, 101, 100, 101} << QList<double>{2, 2, 2, 2} << 100.5 << std::sqrt(1.0 / 3) << 0.0
        << std::sqrt(1.0 / 3) / 2 << 100.0 << 100.5 << 101.0;
    // One reading: no scatter; its own uncertainty is the mean's.
    QTest::newRow("one reading") << QList<double>{250} << QList<double>{1.5} << 250.0 << 0.0 << 0.0 << 1.5 << 250.0
                                 << 250.0 << 250.0;
}

void TestReaderSummary::Statistics()
{
    QFETCH(QList<double>, Ms);
    QFETCH(QList<double>, Uncertainty);
    QFETCH(double, Mean);
    QFETCH(double, Sd);
    QFETCH(double, SetUpSd);
    QFETCH(double, Sem);
    QFETCH(double, P5);
    QFETCH(double, Median);
    QFETCH(double, P95);
    std::vector<TMeasured> Values;
    for (qsizetype I = 0; I < Ms.size(); ++I)
        Values.push_back({Ms[I], Uncertainty[I]});
    const TStatistics S = Summarise(Values);
    QCOMPARE(S.Count, int(Ms.size()));
    const std::pair<double, double> Pairs[] = {{S.Mean, Mean},     {S.Sd, Sd},         {S.SetUpSd, SetUpSd},
                                               {S.Sem, Sem},       {S.P5.Ms, P5},      {S.Median.Ms, Median},
                                               {S.P95.Ms, P95},
                                               {S.Min.Ms, *std::min_element(Ms.begin(), Ms.end())},
                                               {S.Max.Ms, *std::max_element(Ms.begin(), Ms.end())}};
    for (const auto& [Got, Want] : Pairs)
        QVERIFY2(std::fabs(Got - Want) < 1e-9, qPrintable(QString("%1, not %2").arg(Got).arg(Want)));
}

void TestReaderSummary::StatisticsOverPhotos()
{
    // Twelve photos of a set-up whose latency scatters about 250 ms, a black window, the flash, and a photo of
    // something else, read through the command as a user would, as a table and as CSV.
    const QSize Size(1280, 720);
    const TTestParameters P{2000, 20, 1280, 40};
    const std::vector<int> Elapsed = {201, 214, 222, 230, 238, 245, 250, 256, 263, 271, 284, 297};
    QTemporaryDir Dir;
    TReadCommand Command;
    Command.Options.GridMs = 40;
    const TCamera Camera = AtAnAngle(12, 30, 0.8, 0.7);
    for (std::size_t I = 0; I < Elapsed.size(); ++I) {
        const std::string File = Dir.filePath(QString("shot%1.png").arg(I)).toStdString();
        cv::imwrite(File, Photograph(WindowPicture(Size, P, Elapsed[I]), Camera));
        Command.Files.push_back(File);
    }
    for (const char* Name : {"black.png", "flash.png", "grey.png"}) {
        const std::string File = Dir.filePath(Name).toStdString();
        const std::string N = Name;
        cv::imwrite(File, N == "grey.png"   ? cv::Mat(cv::Mat(300, 400, CV_8UC3, cv::Scalar(128, 128, 128)))
                          : N == "black.png" ? Photograph(WindowPicture(Size, P, -1), Camera)
                                             : Photograph(FlashPicture(Size, P), Camera));
        Command.Files.push_back(File);
    }
    const TRun R = Run(Command);
    const TReadReport& Rep = R.Report;
    QCOMPARE(Rep.Photos, 15);
    QCOMPARE(Rep.Readings.Count, 12);

    // The truth: the line's time (one window pixel is a millisecond here, so each is a whole number).
    double Mean = 0, Squares = 0, Largest = 0;
    for (int E : Elapsed)
        Mean += E;
    Mean /= double(Elapsed.size());
    for (int E : Elapsed)
        Squares += (E - Mean) * (E - Mean);
    const double Sd = std::sqrt(Squares / double(Elapsed.size() - 1));
    const TStatistics& S = Rep.Readings;
    for (const TQuantile* Q : {&S.Min, &S.P5, &S.Median, &S.P95, &S.Max})
        Largest = std::max(Largest, Q->Uncertainty);
    QVERIFY2(Largest > 0 && Largest < 5, qPrintable(QString::number(Largest)));
    QVERIFY2(std::fabs(S.Mean - Mean) <= S.Sem + Largest / std::sqrt(12.0),
             qPrintable(QString("mean %1 against %2").arg(S.Mean).arg(Mean)));
    QVERIFY2(std::fabs(S.Sd - Sd) <= Largest, qPrintable(QString("sd %1 against %2").arg(S.Sd).arg(Sd)));
    QVERIFY2(S.SetUpSd <= S.Sd && S.SetUpSd > Sd - Largest, qPrintable(QString::number(S.SetUpSd)));
    const std::pair<const TQuantile*, double> Order[] = {
        {&S.Min, 201}, {&S.P5, 201 + 0.55 * 13}, {&S.Median, 247.5}, {&S.P95, 284 + 0.45 * 13}, {&S.Max, 297}};
    for (const auto& [Q, Truth] : Order)
        QVERIFY2(std::fabs(Q->Ms - Truth) <= Q->Uncertainty, qPrintable(QString("%1 +- %2 against %3")
                                                                         .arg(Q->Ms).arg(Q->Uncertainty).arg(Truth)));
    QVERIFY2(R.Out.contains("summary of 15 pictures: 12 gave a reading, 3 did not: "), qPrintable(R.Out));
    QVERIFY2(R.Out.contains(", 1 black") || R.Out.contains(": 1 black"), qPrintable(R.Out));
    QVERIFY2(R.Out.contains("1 flash"), qPrintable(R.Out));
    QVERIFY2(R.Out.contains("1 none ("), qPrintable(R.Out));
    QVERIFY2(R.Out.contains(QString("  reading_ms over 12: mean %1 +- %2").arg(S.Mean, 0, 'f', 2).arg(S.Sem, 0, 'f', 2)),
             qPrintable(R.Out));
    QVERIFY2(R.Out.contains(QString("median %1 +- ").arg(S.Median.Ms, 0, 'f', 2)), qPrintable(R.Out));

    // As CSV the summary is a block of # lines, so that every other line is one picture's.
    Command.Csv = true;
    const TRun Csv = Run(Command);
    const QStringList Lines = Csv.Out.split('\n', Qt::SkipEmptyParts);
    const int Fields = CsvFields(Lines.value(0));
    int Pictures = 0, Comments = 0;
    for (const QString& L : Lines.mid(1)) {
        if (L.startsWith("# ")) {
            ++Comments;
            continue;
        }
        QVERIFY2(Comments == 0, qPrintable(L)); // the summary comes after the pictures
        QCOMPARE(CsvFields(L), Fields);
        ++Pictures;
    }
    QCOMPARE(Pictures, 15);
    QCOMPARE(Comments, 3);
    QVERIFY2(Csv.Out.contains("# summary of 15 pictures: 12 gave a reading"), qPrintable(Csv.Out));
}

void TestReaderSummary::CameraTiming_data()
{
    // Each camera by its frames' true times on the display's clock; the video's time stamps are those of a steady
    // Fps, as a camera's own clock has them.
    QTest::addColumn<double>("Fps");
    QTest::addColumn<QList<double>>("Intervals"); // the true intervals, in turn, from frame 0 at -5 ms
    QTest::addColumn<int>("Frames");
    QTest::addColumn<QList<int>>("Dropped");  // frames of the steady camera it never wrote
    QTest::addColumn<QList<int>>("Repeated"); // frames it wrote twice
    QTest::addColumn<double>("FinestPpm");    // the clock's rate must be told at least as finely
    QTest::newRow("steady 60 fps") << 60.0 << QList<double>{1000.0 / 60} << 150 << QList<int>{} << QList<int>{} << 600.0;
    QTest::newRow("240 fps, alternating 3.3 and 5 ms")
        << 240.0 << QList<double>{3.3, 5.0} << 300 << QList<int>{} << QList<int>{} << 600.0;
    QTest::newRow("60 fps, two frames dropped and one repeated")
        << 60.0 << QList<double>{1000.0 / 60} << 150 << QList<int>{20, 100} << QList<int>{90} << 600.0;
    QTest::newRow("60 fps by a clock 500 ppm fast")
        << 60.0 << QList<double>{1000.0 / 60 / 1.0005} << 300 << QList<int>{} << QList<int>{} << 250.0;
}

void TestReaderSummary::CameraTiming()
{
    QFETCH(double, Fps);
    QFETCH(QList<double>, Intervals);
    QFETCH(int, Frames);
    QFETCH(QList<int>, Dropped);
    QFETCH(QList<int>, Repeated);
    QFETCH(double, FinestPpm);
#ifdef DADAVIDU3_SANITIZED
    // Each of these films takes the sanitizers' build some ten minutes; the steady camera stands for them there.
    if (Intervals.size() > 1 || !Dropped.isEmpty() || Frames > 150 || Intervals[0] != 1000.0 / 60)
        QSKIP("left to the build without sanitizers");
#endif
    // A window of 1280 pixels sweeping in 1280 ms, so that a window pixel is a millisecond; cycles of 1250 ms.
    const QSize Size(1280, 384);
    const TTestParameters P{1250, 20, 1280, 40};
    TFilmedWindow Window(Size, P, 1220);
    struct TTruth {
        double T;
        double Elapsed;
        bool Flash;
        int Camera; // the camera's own frame number
    };
    std::vector<TTruth> Truth;
    std::vector<cv::Mat> Pictures;
    double T = -5;
    for (int K = 0; K < Frames; ++K) {
        if (!Dropped.contains(K)) {
            for (int Copy = 0; Copy < (Repeated.contains(K) ? 2 : 1); ++Copy) {
                TTruth Tr{T, 0, false, K};
                Pictures.push_back(Window.At(T, Tr.Flash, Tr.Elapsed));
                Truth.push_back(Tr);
            }
        }
        T += Intervals[K % Intervals.size()];
    }
    QTemporaryDir Dir;
    const std::string File = Dir.filePath("camera.avi").toStdString();
    QVERIFY(WriteVideo(File, Fps, Pictures));
    TReadCommand Command;
    Command.Options.GridMs = 40;
    Command.Files = {File};
    const TRun R = Run(Command);
    QCOMPARE(R.Report.Videos.size(), std::size_t(1));
    const TCameraTiming& C = R.Report.Videos[0].Timing;

    // The truth over the same intervals: frames one after the other on the camera's count, both within a sweep.
    std::vector<double> True;
    double TrueLargest = 0;
    for (std::size_t V = 1; V < Truth.size(); ++V) {
        if (std::isnan(Truth[V].Elapsed) || std::isnan(Truth[V - 1].Elapsed) ||
            Truth[V].Elapsed < Truth[V - 1].Elapsed)
            continue;
        TrueLargest = std::max(TrueLargest, Truth[V].T - Truth[V - 1].T);
        if (Truth[V].Camera == Truth[V - 1].Camera + 1)
            True.push_back(Truth[V].T - Truth[V - 1].T);
    }
    double Mean = 0, Squares = 0;
    for (double D : True)
        Mean += D;
    Mean /= double(True.size());
    for (double D : True)
        Squares += (D - Mean) * (D - Mean);
    const double Sd = std::sqrt(Squares / double(True.size() - 1));
    const double Ppm = (1000 / Fps / Mean - 1) * 1e6;
    auto Within = [](const TFigure& F, double Truth) { return F.Known && std::fabs(F.Value - Truth) <= F.Uncertainty; };
    const QString Said = R.Out.mid(R.Out.indexOf("\n" + QString::fromStdString(File) + ": ") + 1);
    QVERIFY2(C.Intervals > int(True.size()) * 9 / 10, qPrintable(Said));
    QVERIFY2(Within(C.MeanMs, Mean), qPrintable(QString("mean %1, truth %2\n").arg(Mean) + Said));
    QVERIFY2(Within(C.SdMs, Sd), qPrintable(QString("sd %1, truth %2\n").arg(Sd) + Said));
    QVERIFY2(Within(C.LargestMs, TrueLargest), qPrintable(QString("largest %1\n").arg(TrueLargest) + Said));
    QVERIFY2(Within(C.RatePpm, Ppm), qPrintable(QString("rate %1 ppm\n").arg(Ppm) + Said));
    // Four cycles tell a clock 500 ppm fast from a true one.
    QVERIFY2(C.RatePpm.Uncertainty < FinestPpm, qPrintable(Said));
    QVERIFY2(std::fabs(C.StampMeanMs - 1000 / Fps) < 0.01, qPrintable(Said));

    // The dropped and repeated frames, named by the video's frame numbers.
    QList<long> WantDropped, WantRepeated;
    for (std::size_t V = 1; V < Truth.size(); ++V) {
        if (std::isnan(Truth[V].Elapsed) || std::isnan(Truth[V - 1].Elapsed))
            continue;
        if (Truth[V].Camera == Truth[V - 1].Camera + 2)
            WantDropped.append(long(V));
        if (Truth[V].Camera == Truth[V - 1].Camera)
            WantRepeated.append(long(V));
    }
    QCOMPARE(WantDropped.size(), Dropped.size()); // each where the sweep shows it
    QList<long> GotDropped, GotRepeated(C.Repeated.begin(), C.Repeated.end());
    for (const TDroppedFrames& D : C.Dropped) {
        QCOMPARE(D.Count, 1);
        GotDropped.append(D.Frame);
    }
    QCOMPARE(GotDropped, WantDropped);
    QCOMPARE(GotRepeated, WantRepeated);
    for (long F : WantDropped)
        QVERIFY2(Said.contains(QString(" 1 before frame %1").arg(F)), qPrintable(Said));

    // The camera's phase: its first frame of each flash after the flash began, on the camera's own clock.
    if (Intervals.size() == 1 && Dropped.isEmpty()) {
        const double Rate = 1000 / Fps / Intervals[0];
        int Cycles = 0;
        for (const TCameraCycle& Cy : C.Cycles) {
            if (Cy.FlashFrame < 0)
                continue;
            ++Cycles;
            const double Truth0 = Truth[std::size_t(Cy.FlashFrame)].T;
            const double Start = std::floor(Truth0 / P.TriggerInterval) * P.TriggerInterval;
            QVERIFY2(Within(Cy.PhaseMs, (Truth0 - Start) * Rate),
                     qPrintable(QString("phase, truth %1\n").arg((Truth0 - Start) * Rate) + Said));
        }
        QVERIFY2(Cycles >= 1, qPrintable(Said));
    }
}

void TestReaderSummary::ExposureFromTheSmear()
{
    // A camera exposing for 4 ms smears the line over 4 ms of the scale; each frame's smear read to within its
    // reading's uncertainty.
    std::vector<TTimedFrame> Frames;
    for (int K = 0; K < 60; ++K) {
        TTimedFrame F;
        F.Frame = K;
        F.TimeMs = K * 1000.0 / 60;
        F.Read = true;
        F.Ms = 30 + K * 1000.0 / 60;
        F.Uncertainty = 0.5;
        F.SmearMs = 4 + ((K * 7) % 5 - 2) * 0.2;
        Frames.push_back(F);
    }
    const TCameraTiming T = MeasureCameraTiming(Frames);
    QVERIFY(T.ExposureMs.Known);
    QVERIFY2(std::fabs(T.ExposureMs.Value - 4) <= T.ExposureMs.Uncertainty, qPrintable(QString::number(T.ExposureMs.Value)));
    QVERIFY(T.ExposureMs.Uncertainty < 1);
    // Where the line is not smeared, no exposure is claimed.
    for (TTimedFrame& F : Frames)
        F.SmearMs = 0;
    QVERIFY(!MeasureCameraTiming(Frames).ExposureMs.Known);
}

namespace {

TFrameReading Pattern(double Ms, double Uncertainty, cv::Rect2d Where)
{
    TFrameReading R;
    R.Seen = TSeen::Sweep;
    R.Lines.push_back({Ms, Uncertainty, "ticks, --grid", 0});
    R.Where = Where;
    return R;
}

// The window the glass-to-glass commands read, and the command: CSV, its grid, a trigger interval of 2 s.
const QSize GlassSize(1280, 720);
const TTestParameters GlassParameters{2000, 20, 1280, 40};

TReadCommand GlassCommand()
{
    TReadCommand Command;
    Command.Csv = true;
    Command.Options.GridMs = GlassParameters.GridTick;
    Command.Glass.IntervalMs = 2000;
    return Command;
}

} // namespace

void TestReaderSummary::GlassToGlass_data()
{
    // Two patterns as ReadPatterns gives them, the larger first: the test window on the left, its copy through the
    // pipeline on the right at two thirds of its size, or the other way round.
    QTest::addColumn<double>("First");  // the larger pattern's reading
    QTest::addColumn<bool>("FirstLeft"); // it stands on the left
    QTest::addColumn<double>("Second");
    QTest::addColumn<int>("Original");
    QTest::addColumn<double>("IntervalMs");
    QTest::addColumn<bool>("Known");
    QTest::addColumn<double>("Latency");
    QTest::addColumn<double>("OriginalMs");
    const int Larger = int(TOriginal::LargerReading), Left = int(TOriginal::Left), Right = int(TOriginal::Right);
    QTest::newRow("the original by its larger reading") << 500.0 << true << 380.0 << Larger << 0.0 << true << 120.0 << 500.0;
    QTest::newRow("the copy larger on the screen, the original by its reading")
        << 380.0 << true << 500.0 << Larger << 0.0 << true << 120.0 << 500.0;
    QTest::newRow("--original left") << 500.0 << true << 380.0 << Left << 0.0 << true << 120.0 << 500.0;
    QTest::newRow("--original right: the copy shows the cycle before")
        << 500.0 << true << 380.0 << Right << 1000.0 << true << 880.0 << 380.0;
    QTest::newRow("the copy a cycle behind, no --interval") << 500.0 << true << 380.0 << Right << 0.0 << false << 0.0
                                                             << 380.0;
    QTest::newRow("no latency: the same reading") << 250.0 << false << 250.0 << Left << 0.0 << true << 0.0 << 250.0;
}

void TestReaderSummary::GlassToGlass()
{
    QFETCH(double, First);
    QFETCH(bool, FirstLeft);
    QFETCH(double, Second);
    QFETCH(int, Original);
    QFETCH(double, IntervalMs);
    QFETCH(bool, Known);
    QFETCH(double, Latency);
    QFETCH(double, OriginalMs);
    const cv::Rect2d LeftSide(0, 100, 900, 500), RightSide(1000, 150, 600, 330);
    const std::vector<TFrameReading> Patterns = {Pattern(First, 0.9, FirstLeft ? LeftSide : RightSide),
                                                 Pattern(Second, 2.4, FirstLeft ? RightSide : LeftSide)};
    const TGlassToGlass G = CompareWithCopy(Patterns, {TOriginal(Original), IntervalMs});
    QVERIFY(G.Copy);
    QCOMPARE(G.Known, Known);
    QCOMPARE(G.Original.Ms, OriginalMs);
    QCOMPARE(Patterns[G.OriginalPattern].Lines[0].Ms, OriginalMs);
    QCOMPARE(G.Uncertainty, 0.9 + 2.4);
    if (Known)
        QCOMPARE(G.LatencyMs, Latency);
    else
        QVERIFY2(G.Note.find("--interval") != std::string::npos, G.Note.c_str());
}

void TestReaderSummary::OnePatternNoDifference()
{
    // One pattern, or a second that gives no reading: no copy, no latency, in the command's output as well.
    std::vector<TFrameReading> Patterns = {Pattern(300, 1, {0, 0, 900, 500})};
    QVERIFY(!CompareWithCopy(Patterns, {}).Copy);
    TFrameReading Black;
    Black.Seen = TSeen::Black;
    Patterns.push_back(Black);
    QVERIFY(!CompareWithCopy(Patterns, {TOriginal::Left, 1000}).Copy);

    QTemporaryDir Dir;
    TReadCommand Command = GlassCommand();
    for (int E : {300, 700}) {
        const std::string File = Dir.filePath(QString("one%1.png").arg(E)).toStdString();
        cv::imwrite(File, WindowPicture(GlassSize, GlassParameters, E));
        Command.Files.push_back(File);
    }
    const TRun R = Run(Command);
    const QStringList Lines = R.Out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(Lines.value(0).endsWith(",copy_reading_ms,copy_uncertainty_ms,latency_ms,latency_uncertainty_ms"));
    for (int I = 1; I <= 2; ++I) {
        QVERIFY2(Lines.value(I).endsWith(",,,,"), qPrintable(Lines.value(I)));
        QCOMPARE(Lines.value(I).section(',', 3, 3), QStringLiteral("sweep"));
    }
    QCOMPARE(R.Report.Latencies.Count, 0);
    QVERIFY2(!R.Out.contains("latency_ms over"), qPrintable(R.Out));
}

void TestReaderSummary::GlassToGlassThroughTheCommand()
{
    // Photos of the window beside its copy through a pipeline, smaller, at an angle and blurred: the copy 120 ms
    // behind in the same cycle, and 1,020 ms behind across the flash (the copy showing the cycle before, which only
    // --original tells from a copy ahead). Read by the command with the trigger interval given, each photo's line
    // gives both readings and the latency, and the summary adds the latencies up.
    QTemporaryDir Dir;
    TReadCommand Command = GlassCommand();
    Command.Glass.Original = TOriginal::Left;
    const struct {
        int Shown, Copied;
        double Latency;
    } Photos[] = {{700, 580, 120}, {100, 1080, 2000 + 100 - 1080}};
    for (const auto& Ph : Photos) {
        const cv::Mat Window =
            Photograph(WindowPicture(GlassSize, GlassParameters, Ph.Shown), AtAnAngle(6, 20, 0.8, 0.6));
        TCamera Pipeline = AtAnAngle(12, 70, 0.5, 1.0);
        Pipeline.JpegQuality = 70;
        const cv::Mat Copy = Photograph(WindowPicture(GlassSize, GlassParameters, Ph.Copied), Pipeline);
        cv::Mat Picture(Window.rows + Copy.rows, Window.cols + Copy.cols + 40, CV_8UC3, cv::Scalar(50, 55, 60));
        Window.copyTo(Picture(cv::Rect(0, 0, Window.cols, Window.rows)));
        Copy.copyTo(Picture(cv::Rect(Window.cols + 40, Window.rows * 2 / 3, Copy.cols, Copy.rows)));
        const std::string File = Dir.filePath(QString("pair%1.png").arg(Ph.Shown)).toStdString();
        QVERIFY(cv::imwrite(File, Picture));
        Command.Files.push_back(File);
    }
    const TRun R = Run(Command);
    QVERIFY2(R.Err.isEmpty(), qPrintable(R.Err));
    const QStringList Lines = R.Out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(Lines.value(0).startsWith("file,frame,frame_time_ms,seen,reading_ms,"));
    QVERIFY(Lines.value(0).endsWith(",copy_reading_ms,copy_uncertainty_ms,latency_ms,latency_uncertainty_ms"));
    for (std::size_t I = 0; I < std::size(Photos); ++I) {
        // (The copy's columns are the last four, after the note.)
        const QString& Line = Lines.value(qsizetype(I) + 1);
        const QStringList Cells = Line.split(',');
        auto FromEnd = [&](qsizetype K) { return Cells.value(Cells.size() - K).toDouble(); };
        QVERIFY2(std::fabs(Cells.value(4).toDouble() - Photos[I].Shown) < 2, qPrintable(Line));
        QVERIFY2(std::fabs(FromEnd(4) - Photos[I].Copied) <= std::max(2.0, FromEnd(3)), qPrintable(Line));
        QVERIFY2(FromEnd(1) > 0 && std::fabs(FromEnd(2) - Photos[I].Latency) <= FromEnd(1), qPrintable(Line));
    }
    QCOMPARE(R.Report.Latencies.Count, 2);
    QVERIFY2(std::fabs(R.Report.Latencies.Mean - (120 + 1020) / 2.0) < 4,
             qPrintable(QString::number(R.Report.Latencies.Mean)));
    QVERIFY2(R.Out.contains("latency_ms over"), qPrintable(R.Out));
}

void TestReaderSummary::Plots_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<bool>("Video");
    QTest::newRow("photos, PNG") << "photos.png" << false;
    QTest::newRow("photos, SVG") << "photos.svg" << false;
    QTest::newRow("a video, PNG") << "video.png" << true;
}

void TestReaderSummary::Plots()
{
    QFETCH(QString, Name);
    QFETCH(bool, Video);
    std::string Error;
    if (!CanPlot(Name.toStdString(), Error))
        QSKIP(Error.c_str());
    const QSize Size(1280, 384);
    const TTestParameters P{700, 20, 1280, 40};
    QTemporaryDir Dir;
    TReadCommand Command;
    Command.Options.GridMs = 40;
    Command.Plot = Dir.filePath(Name).toStdString();
    if (Video) {
        TFilmedWindow Window(Size, P, 1220);
        std::vector<cv::Mat> Frames;
        for (int K = 0; K < 60; ++K) {
            bool Flash;
            double Elapsed;
            Frames.push_back(Window.At(K * 25.0 - 3, Flash, Elapsed));
        }
        const std::string File = Dir.filePath("film.avi").toStdString();
        QVERIFY(WriteVideo(File, 40, Frames));
        Command.Files = {File};
    } else {
        for (int E : {240, 251, 255, 262, 270, 244, 258, 266}) {
            const std::string File = Dir.filePath(QString("p%1.png").arg(E)).toStdString();
            cv::imwrite(File, WindowPicture(Size, P, E));
            Command.Files.push_back(File);
        }
    }
    const TRun R = Run(Command);
    QVERIFY2(R.Err.isEmpty(), qPrintable(R.Err));
    QImage Plot;
    if (Name.endsWith(".svg")) {
        QFile F(QString::fromStdString(Command.Plot));
        QVERIFY(F.open(QIODevice::ReadOnly));
        const QByteArray Svg = F.readAll();
        QVERIFY2(Svg.contains("<svg") && Svg.contains("median"), Svg.left(400).constData());
        return;
    }
    QVERIFY(Plot.load(QString::fromStdString(Command.Plot)));
    QCOMPARE(Plot.size(), QSize(1600, 1200));
    // Not blank: the bars or the readings' points in dark blue, and more than a few per cent of the picture drawn.
    int Drawn = 0, Blue = 0;
    for (int Y = 0; Y < Plot.height(); Y += 2)
        for (int X = 0; X < Plot.width(); X += 2) {
            const QRgb C = Plot.pixel(X, Y);
            Drawn += C != qRgb(255, 255, 255);
            Blue += qAbs(qRed(C) - 40) < 20 && qAbs(qGreen(C) - 60) < 20 && qAbs(qBlue(C) - 110) < 20;
        }
    QVERIFY2(Drawn > Plot.width() * Plot.height() / 4 / 50, qPrintable(QString::number(Drawn)));
    QVERIFY2(Blue > 200, qPrintable(QString::number(Blue)));
}

void TestReaderSummary::PlotRefused_data()
{
    QTest::addColumn<QString>("Plot");
    QTest::addColumn<QString>("Says");
    QTest::newRow("a folder that does not exist") << "no/such/folder/plot.png" << "does not exist";
    QTest::newRow("an unknown extension") << "plot.bmp" << "a plot is written as PNG";
}

void TestReaderSummary::PlotRefused()
{
    QFETCH(QString, Plot);
    QFETCH(QString, Says);
    std::string Error;
    if (!CanPlot("plot.png", Error))
        QSKIP(Error.c_str());
    QTemporaryDir Dir;
    const TTestParameters P{700, 20, 1280, 40};
    const std::string File = Dir.filePath("one.png").toStdString();
    cv::imwrite(File, WindowPicture({1280, 384}, P, 500));
    TReadCommand Command;
    Command.Options.GridMs = 40;
    Command.Plot = Dir.filePath(Plot).toStdString();
    Command.Files = {File, File};
    const TRun R = Run(Command);
    QVERIFY2(R.Err.startsWith("dadavidu3-read: no plot: ") && R.Err.contains(Says), qPrintable(R.Err));
    QCOMPARE(R.Err.count('\n'), 1); // said once, before the reading
    QCOMPARE(R.Read, 2);
    QCOMPARE(R.Out.count(" sweep "), 2);
    QVERIFY(!QFile::exists(QString::fromStdString(Command.Plot)));
}

void TestReaderSummary::PictureSizes_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("Kind"); // 0 PNG, 1 JPEG, 2 progressive JPEG, 3 a text file, 4 a PNG cut in its header
    QTest::addColumn<bool>("Known");
    QTest::newRow("PNG") << "a.png" << 0 << true;
    QTest::newRow("JPEG") << "a.jpg" << 1 << true;
    QTest::newRow("progressive JPEG") << "b.jpg" << 2 << true;
    QTest::newRow("not a picture") << "a.txt" << 3 << false;
    QTest::newRow("a PNG cut in its header") << "c.png" << 4 << false;
}

void TestReaderSummary::PictureSizes()
{
    QFETCH(QString, Name);
    QFETCH(int, Kind);
    QFETCH(bool, Known);
    QTemporaryDir Dir;
    const std::string File = Dir.filePath(Name).toStdString();
    const cv::Mat Picture(237, 411, CV_8UC3, cv::Scalar(20, 90, 200));
    if (Kind == 0 || Kind == 4)
        cv::imwrite(File, Picture);
    else if (Kind == 1)
        cv::imwrite(File, Picture, {cv::IMWRITE_JPEG_QUALITY, 80});
    else if (Kind == 2)
        cv::imwrite(File, Picture, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    else {
        QFile F(QString::fromStdString(File));
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("411 by 237\n");
    }
    if (Kind == 4)
        QFile::resize(QString::fromStdString(File), 20);
    long Width = 0, Height = 0;
    QCOMPARE(PictureSize(File, Width, Height), Known);
    if (Known) {
        QCOMPARE(Width, 411L);
        QCOMPARE(Height, 237L);
    }
}

void TestReaderSummary::HugePictureRefused()
{
    // 20000 by 20000 black pixels in a PNG of about a megabyte: decoded it would take 1.2 GB, and the reader's work
    // on it several times that.
    QTemporaryDir Dir;
    const std::string File = Dir.filePath("huge.png").toStdString();
    QVERIFY(WriteBlackPng(File, 20000, 20000));
    QVERIFY(QFileInfo(QString::fromStdString(File)).size() < 4'000'000);
    const std::string Small = Dir.filePath("small.png").toStdString();
    cv::imwrite(Small, WindowPicture({640, 360}, {700, 20, 640, 20}, 300));
    TReadCommand Command;
    Command.Options.GridMs = 20;
    Command.Files = {File, Small};
    const long Before = PeakKilobytes();
    const TRun R = Run(Command);
    const long Grown = PeakKilobytes() - Before;
#ifdef DADAVIDU3_SANITIZED
    const long Allowed = 1'000'000; // AddressSanitizer's shadow and quarantine
#else
    const long Allowed = 200'000;
#endif
    QVERIFY2(R.Err.contains("huge.png: a picture of 20000 x 20000 pixels, more than the 100 megapixels the reader "
                            "decodes"),
             qPrintable(R.Err));
    QVERIFY2(Grown < Allowed, qPrintable(QString("the peak grew by %1 kB").arg(Grown)));
    // The files after it are read as ever.
    QCOMPARE(R.Read, 1);
}

void TestReaderSummary::LongVideoHoldsMemoryFlat()
{
    // A video is decoded a frame at a time and what is kept of a frame is its reading: five times the frames, the
    // same peak of memory, but for those few bytes a frame.
#ifdef DADAVIDU3_SANITIZED
    QSKIP("AddressSanitizer's quarantine holds freed memory back: the peak says nothing there");
#endif
    const QSize Size(640, 368);
    const TTestParameters P{700, 20, 640, 20};
    TFilmedWindow Window(Size, P, 610);
    QTemporaryDir Dir;
    auto Film = [&](int Count) {
        std::vector<cv::Mat> Frames;
        for (int K = 0; K < Count; ++K) {
            bool Flash;
            double Elapsed;
            Frames.push_back(Window.At(K * 10.0, Flash, Elapsed));
        }
        const std::string File = Dir.filePath(QString("long%1.avi").arg(Count)).toStdString();
        return WriteVideo(File, 100, Frames) ? File : std::string();
    };
    const std::string Short = Film(300), Long = Film(1500);
    QVERIFY(!Short.empty() && !Long.empty());
    TReadCommand Command;
    Command.Csv = true;
    Command.Options.GridMs = 20;
    Command.Files = {Short};
    QCOMPARE(Run(Command).Report.Videos.at(0).FrameTimesMs.size(), std::size_t(300));
    const long AfterShort = PeakKilobytes();
    Command.Files = {Long};
    QCOMPARE(Run(Command).Report.Videos.at(0).FrameTimesMs.size(), std::size_t(1500));
    const long Grown = PeakKilobytes() - AfterShort;
    QVERIFY2(Grown < 10'000, qPrintable(QString("the peak grew by %1 kB over 1200 more frames").arg(Grown)));
}

namespace {

// A film of the window at 100 frames a second, Count frames from its flash on, as an MJPEG AVI.
std::string FilmedWindow(const QTemporaryDir& Dir, const QString& Name, int Count)
{
    TFilmedWindow Window(QSize(640, 368), {700, 20, 640, 20}, 610);
    std::vector<cv::Mat> Frames;
    for (int K = 0; K < Count; ++K) {
        bool Flash;
        double Elapsed;
        Frames.push_back(Window.At(K * 10.0, Flash, Elapsed));
    }
    const std::string File = Dir.filePath(Name).toStdString();
    return WriteVideo(File, 100, Frames) ? File : std::string();
}

// The lines of a CSV run that stand for frames: neither the head nor the summary.
QStringList FrameLines(const QString& Out)
{
    QStringList Lines;
    for (const QString& L : Out.split('\n', Qt::SkipEmptyParts).mid(1))
        if (!L.startsWith('#'))
            Lines << L;
    return Lines;
}

} // namespace

void TestReaderSummary::VideoCutShort_data()
{
    // A copy of a video that stops part of the way through, as a download or a recording broken off leaves one:
    // what it holds is read, and its frames read as the same frames of the whole video do.
    QTest::addColumn<double>("Kept"); // of the file's bytes
    QTest::newRow("two thirds") << 2.0 / 3;
    QTest::newRow("a tenth") << 0.1;
    QTest::newRow("into the second frame") << -1.0;
}

void TestReaderSummary::VideoCutShort()
{
    QFETCH(double, Kept);
    QTemporaryDir Dir;
    const int Count = 90;
    const std::string Whole = FilmedWindow(Dir, "whole.avi", Count);
    QVERIFY(!Whole.empty());
    const std::string Cut = Dir.filePath("cut.avi").toStdString();
    QVERIFY(QFile::copy(QString::fromStdString(Whole), QString::fromStdString(Cut)));
    const qint64 Size = QFileInfo(QString::fromStdString(Whole)).size();
    // The frames are of much the same size: a frame and a half's worth of bytes ends inside the second one.
    QFile::resize(QString::fromStdString(Cut), Kept > 0 ? qint64(Size * Kept) : Size * 3 / (2 * Count));
    TReadCommand Command;
    Command.Csv = true;
    Command.Options.GridMs = 20;
    Command.Files = {Whole};
    const TRun All = Run(Command);
    Command.Files = {Cut};
    const TRun Part = Run(Command);
    QVERIFY2(All.Err.isEmpty(), qPrintable(All.Err));
    QVERIFY2(Part.Err.isEmpty(), qPrintable(Part.Err));
    const QStringList AllLines = FrameLines(All.Out), PartLines = FrameLines(Part.Out);
    QCOMPARE(AllLines.size(), Count);
    QVERIFY2(!PartLines.isEmpty() && PartLines.size() < Count, qPrintable(Part.Out));
    if (Kept > 0)
        QVERIFY2(std::abs(PartLines.size() - Kept * Count) < 0.1 * Count, qPrintable(QString::number(PartLines.size())));
    // The last frame is what the decoder made of the part of it that is there.
    for (qsizetype I = 0; I + 1 < PartLines.size(); ++I)
        QCOMPARE(PartLines[I].section(',', 1), AllLines[I].section(',', 1));
    QCOMPARE(PartLines.last().section(',', 1, 2), AllLines[PartLines.size() - 1].section(',', 1, 2));
    QVERIFY2(Part.Out.contains(QString("cut.avi: %1 frames, ").arg(PartLines.size())), qPrintable(Part.Out));
}

void TestReaderSummary::ProgressText_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<int>("Frames");
    QTest::addColumn<double>("Total");
    QTest::addColumn<double>("Rate");
    QTest::addColumn<QString>("Expected");
    const QString Long = "/home/user/Videos/" + QString(40, 'a') + "/slow-motion-240fps-of-the-window.mp4";
    QTest::newRow("the container's count") << "clip.mp4" << 1234 << 5000.0 << 87.26
                                           << "clip.mp4: 1234 of 5000 frames, 87.3 a second";
    QTest::newRow("the last frame of the count") << "clip.mp4" << 5000 << 5000.0 << 90.0
                                                 << "clip.mp4: 5000 of 5000 frames, 90.0 a second";
    QTest::newRow("no count in the container") << "clip.mp4" << 1234 << 0.0 << 87.26
                                               << "clip.mp4: 1234 frames, 87.3 a second";
    QTest::newRow("a count that is not a number") << "clip.mp4" << 12 << double(NAN) << 6.0
                                                  << "clip.mp4: 12 frames, 6.0 a second";
    QTest::newRow("more frames than the container said") << "clip.mp4" << 5001 << 5000.0 << 87.26
                                                         << "clip.mp4: 5001 frames, 87.3 a second";
    QTest::newRow("no rate yet") << "clip.mp4" << 0 << 5000.0 << 0.0 << "clip.mp4: 0 of 5000 frames";
    QTest::newRow("a long path loses its folders")
        << Long << 123456 << 200000.0 << 240.0
        << "...low-motion-240fps-of-the-window.mp4: 123456 of 200000 frames, 240.0 a second";
    // "é" is two bytes, and 79 characters would cut the name between them, leaving half a character on the
    // terminal.
    QTest::newRow("a name cut beside a character, not in it")
        << QString("/films/") + QString(60, 'b') + QString::fromUtf8("é") + QString(61, 'c') + ".avi" << 7 << 0.0 << 0.0
        << QString("...") + QString(61, 'c') + ".avi: 7 frames";
}

void TestReaderSummary::ProgressText()
{
    QFETCH(QString, File);
    QFETCH(int, Frames);
    QFETCH(double, Total);
    QFETCH(double, Rate);
    QFETCH(QString, Expected);
    const std::string Text = ::ProgressText(File.toStdString(), Frames, Total, Rate, 79);
    QCOMPARE(QString::fromStdString(Text), Expected);
    QVERIFY(Text.size() <= 79);
}

void TestReaderSummary::ProgressLine()
{
    // Where the command asks for it, a video's progress is shown on the message stream and cleared at the end of
    // the file, before the message about the next one; the readings are the same as without it.
    QTemporaryDir Dir;
    const int Count = 60;
    const std::string Video = FilmedWindow(Dir, "film.avi", Count);
    QVERIFY(!Video.empty());
    const std::string NotAVideo = Dir.filePath("notes.txt").toStdString();
    {
        QFile F(QString::fromStdString(NotAVideo));
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("not a film\n");
    }
    const QString Message = QString::fromStdString(NotAVideo) + ": not an image or video that can be decoded\n";
    TReadCommand Command;
    Command.Options.GridMs = 20;
    Command.Files = {Video, NotAVideo};
    const TRun Plain = Run(Command);
    QCOMPARE(Plain.Err, Message);
    Command.Progress = true;
    Command.ProgressAfterSeconds = 0; // shown from the first frame on
    const TRun Shown = Run(Command);
    QCOMPARE(Shown.Out, Plain.Out);
    QVERIFY2(Shown.Err.startsWith('\r') && Shown.Err.endsWith(Message), qPrintable(Shown.Err));
    const QString Progress = Shown.Err.chopped(Message.size());
    // Each update rewrites the line from its start; the last one, all blanks, leaves the cursor at the start of an
    // empty line.
    const QStringList Updates = Progress.mid(1).split('\r');
    QVERIFY2(Updates.size() >= 3, qPrintable(Progress));
    QCOMPARE(Updates.last(), QString());
    QVERIFY(!Updates[Updates.size() - 2].isEmpty());
    QCOMPARE(Updates[Updates.size() - 2].trimmed(), QString());
    const QString First = Updates.first();
    QVERIFY2(First.startsWith(QString::fromStdString(Video) + ": 1 of " + QString::number(Count) + " frames"),
             qPrintable(First));
    // The blanks cover the longest line shown.
    qsizetype Longest = 0;
    for (const QString& U : Updates.mid(0, Updates.size() - 2))
        Longest = std::max(Longest, U.size());
    QCOMPARE(Updates[Updates.size() - 2].size(), Longest);
}

void TestReaderSummary::DecodersKeptQuiet()
{
    // A PNG cut in half: libpng and FFmpeg, each tried on it, would say so in words of their own ("libpng error",
    // "[png @ 0x...] chunk too big"); the user hears the reader alone.
    QTemporaryDir Dir;
    const QString File = Dir.filePath("half.png");
    cv::Mat Noise(360, 640, CV_8UC3);
    cv::randu(Noise, 0, 255);
    QVERIFY(cv::imwrite(File.toStdString(), Noise));
    QFile::resize(File, QFileInfo(File).size() / 2);
    QProcess Reader;
    Reader.start(QStringLiteral(DADAVIDU3_READ_BINARY), {File});
    QVERIFY(Reader.waitForFinished(60000));
    const QString Err = QString::fromUtf8(Reader.readAllStandardError());
    QCOMPARE(Err, File + ": not an image or video that can be decoded\n");
    QCOMPARE(Reader.exitCode(), 1);
}

QTEST_MAIN(TestReaderSummary)
#include "tst_ReaderSummary.moc"
