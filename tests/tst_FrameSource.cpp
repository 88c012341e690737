// A video's frames decoded on a thread of their own: they come in the video's order with their time stamps, no
// more than a few are held ahead of the reading, a picture the reading still holds is not decoded into again, what
// the decoder throws reaches the reading after the frames before it, and the thread ends however the reading ends.
// A file decoded by FFmpeg's libraries, its frames turned into pictures on threads of their own, gives the pictures
// OpenCV's reader gives, in their order, with their time stamps, however many threads turn them and wherever the
// reading stops; a phone's video filmed turned comes out upright.

#include "FrameSource.h"

#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// How far a scripted video's decoder has come, seen from the test while the video is the source's.
struct TDecoded {
    std::atomic<int> Frames{0};
};

// A video of Count small frames, each filled with its number, whose time stamp after frame K is (K + 1) * 10 ms;
// its decoder throws instead of giving frame ThrowAt.
class TScriptedVideo : public cv::VideoCapture {
public:
    TScriptedVideo(int Count, int ThrowAt, std::shared_ptr<TDecoded> Decoded)
        : FCount(Count), FThrowAt(ThrowAt), FDecoded(std::move(Decoded))
    {
    }
    bool isOpened() const override { return true; }
    bool read(cv::OutputArray Image) override
    {
        const int K = FDecoded->Frames.load();
        if (K == FThrowAt)
            throw std::runtime_error("the decoder gave up");
        if (K >= FCount)
            return false;
        cv::Mat(4, 6, CV_8UC3, cv::Scalar::all(K % 256)).copyTo(Image);
        ++FDecoded->Frames;
        return true;
    }
    double get(int Property) const override
    {
        return Property == cv::CAP_PROP_POS_MSEC ? FDecoded->Frames.load() * 10.0 : 0;
    }

private:
    int FCount, FThrowAt;
    std::shared_ptr<TDecoded> FDecoded;
};

} // namespace

class TestFrameSource : public QObject {
    Q_OBJECT
private slots:
    void Frames_data();
    void Frames();
    void FramesOfAFile_data();
    void FramesOfAFile();
    void TurnedVideo();
    void NotAVideo();
};

void TestFrameSource::Frames_data()
{
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("ThrowAt"); // -1: the decoder never throws
    QTest::addColumn<int>("Take");    // frames the reading takes before it stops; -1: all there are
    QTest::addColumn<int>("Ahead");
    QTest::addColumn<int>("Expected"); // frames taken
    QTest::newRow("every frame, in order") << 300 << -1 << -1 << 4 << 300;
    QTest::newRow("every frame, one held ahead") << 100 << -1 << -1 << 1 << 100;
    QTest::newRow("a video without frames") << 0 << -1 << -1 << 4 << 0;
    QTest::newRow("the reading stops before the first frame") << 100 << -1 << 0 << 4 << 0;
    QTest::newRow("the reading stops after one frame") << 100 << -1 << 1 << 4 << 1;
    QTest::newRow("the reading stops part of the way") << 100 << -1 << 50 << 4 << 50;
    QTest::newRow("the decoder throws at frame 7") << 20 << 7 << -1 << 4 << 7;
    QTest::newRow("the decoder throws at the first frame") << 20 << 0 << -1 << 4 << 0;
}

void TestFrameSource::Frames()
{
    QFETCH(int, Count);
    QFETCH(int, ThrowAt);
    QFETCH(int, Take);
    QFETCH(int, Ahead);
    QFETCH(int, Expected);
    const auto Decoded = std::make_shared<TDecoded>();
    int Taken = 0;
    bool Threw = false;
    std::vector<std::pair<cv::Mat, int>> Kept; // every tenth frame, held as a reader keeping a frame would
    {
        TFrameSource Source(std::make_unique<TScriptedVideo>(Count, ThrowAt, Decoded), std::size_t(Ahead));
        TDecodedFrame F;
        try {
            while (Take < 0 || Taken < Take) {
                if (!Source.Next(F))
                    break;
                QCOMPARE(F.Picture.at<cv::Vec3b>(3, 5)[2], std::uint8_t(Taken % 256));
                QCOMPARE(F.DecoderMs, (Taken + 1) * 10.0);
                if (Taken % 10 == 0)
                    Kept.push_back({F.Picture, Taken});
                ++Taken;
                // Memory stays flat: the decoder runs no more than Ahead frames ahead of the reading.
                QVERIFY2(Decoded->Frames.load() <= Taken + Ahead, qPrintable(QString::number(Decoded->Frames.load())));
            }
        } catch (const std::runtime_error& E) {
            QCOMPARE(QString(E.what()), QString("the decoder gave up"));
            Threw = true;
        }
        QCOMPARE(Taken, Expected);
        QCOMPARE(Threw, ThrowAt >= 0);
        // Once the video has ended, by its last frame or by what was thrown, it stays ended.
        if (Take < 0)
            QVERIFY(!Source.Next(F));
        // The source's end here stops the decoder where it stands and waits for it.
    }
    QVERIFY(Decoded->Frames.load() <= Taken + Ahead);
    // The pictures the source decodes into again are the ones nobody holds.
    for (const auto& [Picture, Number] : Kept)
        QCOMPARE(Picture.at<cv::Vec3b>(0, 0)[0], std::uint8_t(Number % 256));
}

namespace {

// A video of Count frames of noise (each its own, so that no two decode alike) and a bar that moves, at Size and
// 25 frames a second; its file name, or empty where the encoder is not there.
std::string WriteVideo(const QTemporaryDir& Dir, const char* Name, int FourCc, cv::Size Size, int Count)
{
    const std::string File = Dir.filePath(Name).toStdString();
    cv::VideoWriter Writer(File, cv::CAP_FFMPEG, FourCc, 25, Size);
    if (!Writer.isOpened())
        return {};
    cv::RNG Random(7);
    for (int K = 0; K < Count; ++K) {
        cv::Mat Frame(Size, CV_8UC3);
        Random.fill(Frame, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(Frame, Frame, cv::Size(5, 5), 1.5);
        cv::rectangle(Frame, cv::Rect(K * 3 % Size.width, 0, 5, Size.height), cv::Scalar(255, 255, 255), cv::FILLED);
        Writer.write(Frame);
    }
    return File;
}

} // namespace

void TestFrameSource::FramesOfAFile_data()
{
    QTest::addColumn<int>("FourCc");
    QTest::addColumn<int>("Width"); // (rows of a width no multiple of 8 end in a part block of the converter's)
    QTest::addColumn<int>("Converters");
    QTest::addColumn<int>("Ahead");
    QTest::addColumn<int>("Take"); // -1: all there are
    const int H264 = cv::VideoWriter::fourcc('a', 'v', 'c', '1'), Mpeg4 = cv::VideoWriter::fourcc('m', 'p', '4', 'v');
    QTest::newRow("H.264, one converter") << H264 << 2004 << 1 << 4 << -1;
    QTest::newRow("H.264, three converters, one frame ahead") << H264 << 202 << 3 << 1 << -1;
    QTest::newRow("H.264, three converters, many ahead") << H264 << 208 << 3 << 12 << -1;
    QTest::newRow("MPEG-4, two converters") << Mpeg4 << 202 << 2 << 4 << -1;
    QTest::newRow("the reading stops part of the way") << H264 << 202 << 3 << 8 << 9;
    QTest::newRow("the reading stops before the first frame") << H264 << 202 << 3 << 8 << 0;
}

void TestFrameSource::FramesOfAFile()
{
    QFETCH(int, FourCc);
    QFETCH(int, Width);
    QFETCH(int, Converters);
    QFETCH(int, Ahead);
    QFETCH(int, Take);
    constexpr int Count = 40;
    QTemporaryDir Dir;
    const std::string File = WriteVideo(Dir, "noise.mp4", FourCc, cv::Size(Width, 120), Count);
    if (File.empty())
        QSKIP("no encoder for this codec");
    std::vector<cv::Mat> Expected;
    cv::VideoCapture ByOpenCv(File, cv::CAP_FFMPEG);
    for (cv::Mat F; ByOpenCv.read(F);)
        Expected.push_back(F.clone());
    QCOMPARE(int(Expected.size()), Count);
    std::vector<TDecodedFrame> Taken;
    {
        TFrameSource Source(TVideoFile::Open(File), std::size_t(Ahead), unsigned(Converters));
        TDecodedFrame F;
        while ((Take < 0 || int(Taken.size()) < Take) && Source.Next(F))
            Taken.push_back({F.Picture.clone(), F.DecoderMs});
        if (Take < 0)
            QVERIFY(!Source.Next(F));
        // The source's end stops its threads wherever they are.
    }
    QCOMPARE(int(Taken.size()), Take < 0 ? Count : Take);
    for (std::size_t K = 0; K < Taken.size(); ++K) {
        QCOMPARE(Taken[K].Picture.size(), Expected[K].size());
        QVERIFY2(cv::norm(Taken[K].Picture, Expected[K], cv::NORM_INF) == 0, qPrintable(QString::number(K)));
        // Every frame has its own time stamp, drained from the decoder at the end or not.
        QVERIFY2(std::abs(Taken[K].DecoderMs - double(K) * 40) < 1e-6, qPrintable(QString::number(Taken[K].DecoderMs)));
    }
}

void TestFrameSource::TurnedVideo()
{
    const QString Ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (Ffmpeg.isEmpty())
        QSKIP("no ffmpeg to mark a video as filmed turned");
    QTemporaryDir Dir;
    const std::string File =
        WriteVideo(Dir, "plain.mp4", cv::VideoWriter::fourcc('a', 'v', 'c', '1'), cv::Size(160, 96), 5);
    if (File.empty())
        QSKIP("no H.264 encoder");
    // A phone held upright films its frames on their side and says in the file how they are to be shown.
    const QString Turned = Dir.filePath("turned.mp4"), Shown = Dir.filePath("shown.bgr");
    QCOMPARE(QProcess::execute(Ffmpeg, {"-v", "error", "-i", QString::fromStdString(File), "-c", "copy",
                                        "-metadata:s:v:0", "rotate=90", Turned}),
             0);
    // The first frame as FFmpeg's own player shows it, turned as the file says.
    QCOMPARE(QProcess::execute(Ffmpeg, {"-v", "error", "-i", Turned, "-frames:v", "1", "-pix_fmt", "bgr24", "-f",
                                        "rawvideo", Shown}),
             0);
    QFile Raw(Shown);
    QVERIFY(Raw.open(QIODevice::ReadOnly));
    QByteArray Bytes = Raw.readAll();
    QCOMPARE(Bytes.size(), 96 * 160 * 3);
    const cv::Mat AsShown(160, 96, CV_8UC3, Bytes.data());
    TFrameSource Plain(TVideoFile::Open(File), 4, 2), Upright(TVideoFile::Open(Turned.toStdString()), 4, 2);
    TDecodedFrame P, U;
    int Frames = 0;
    while (Plain.Next(P)) {
        QVERIFY(Upright.Next(U));
        QCOMPARE(U.Picture.size(), cv::Size(96, 160));
        // The same frame, turned: the plain one a quarter turn counterclockwise, pixel for pixel.
        cv::Mat Expected;
        cv::rotate(P.Picture, Expected, cv::ROTATE_90_COUNTERCLOCKWISE);
        QVERIFY(cv::norm(U.Picture, Expected, cv::NORM_INF) == 0);
        // And as the player shows it (its own conversion to BGR may differ by a level or two).
        if (Frames == 0) {
            const double MeanLevels = cv::norm(U.Picture, AsShown, cv::NORM_L1) / double(AsShown.total() * 3);
            QVERIFY2(MeanLevels < 2, qPrintable(QString::number(MeanLevels)));
        }
        ++Frames;
    }
    QCOMPARE(Frames, 5);
    QVERIFY(!Upright.Next(U));
}

void TestFrameSource::NotAVideo()
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("notes.mp4");
    QFile Notes(File);
    QVERIFY(Notes.open(QIODevice::WriteOnly));
    Notes.write("not a video at all, only words in a file named as one\n");
    Notes.close();
    QVERIFY(!TVideoFile::Open(File.toStdString()));
    QVERIFY(!TVideoFile::Open(Dir.filePath("missing.mp4").toStdString()));
}

QTEST_APPLESS_MAIN(TestFrameSource)
#include "tst_FrameSource.moc"
