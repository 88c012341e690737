// A video's frames decoded on a thread of their own: they come in the video's order with their time stamps, no
// more than a few are held ahead of the reading, a picture the reading still holds is not decoded into again, what
// the decoder throws reaches the reading after the frames before it, and the thread ends however the reading ends.

#include "FrameSource.h"

#include <QTest>

#include <atomic>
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

QTEST_APPLESS_MAIN(TestFrameSource)
#include "tst_FrameSource.moc"
