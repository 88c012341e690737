// The reader against screenshots of the real test window on an X server with a window manager: every line it
// reads is a line the program drew, at the time of that frame to within half a window pixel.

#include "Desktop.h"
#include "DigitGlyphs.h"
#include "Reader.h"
#include "XServer.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

class TestReaderScreens : public QObject {
    Q_OBJECT
public:
    QString Binary;

private slots:
    void ScreenshotsReadAsTheFramesWereDrawn();
};

void TestReaderScreens::ScreenshotsReadAsTheFramesWereDrawn()
{
    QTemporaryDir Dir;
    const QString Log = Dir.filePath("frames.csv");
    QProcess Program;
    const TWindow Params = StartParameterWindow(Program, Binary, {"--frame-log", Log});
    // A flash every 2 s, a sweep of 1500 ms with a tick every 20 ms.
    const auto T = StartTestWindow(Params, {"2", "20", "1500", "20"});
    QVERIFY(T);
    std::vector<TFrameReading> Readings;
    const TDigitGlyphs Digits = DialogDigits();
    TReadOptions ByLabels;
    ByLabels.Digits = &Digits;
    int ReadByLabels = 0;
    int Sweeps = 0;
    // Forty screenshots, and more until ten of them caught the sweep (how many the X server gives in a sweep varies
    // with the build and the machine's load), at most 300.
    for (int Shot = 0; Shot < 40 || (Shot < 300 && (Sweeps < 10 || ReadByLabels < 10)); ++Shot) {
        const QImage Picture = Grab(T->Client).convertToFormat(QImage::Format_RGB888).rgbSwapped();
        const cv::Mat Bgr(Picture.height(), Picture.width(), CV_8UC3, const_cast<uchar*>(Picture.constBits()),
                          std::size_t(Picture.bytesPerLine()));
        Readings.push_back(ReadFrame(Bgr, {0, 20}));
        // Read again by the labels alone, the screenshot reads the same.
        const TFrameReading L = ReadFrame(Bgr, ByLabels);
        QCOMPARE(L.Lines.size(), Readings.back().Lines.size());
        for (std::size_t K = 0; K < L.Lines.size(); ++K)
            QCOMPARE(L.Lines[K].Ms, Readings.back().Lines[K].Ms);
        if (!L.Lines.empty()) {
            QCOMPARE(L.LabelGridMs, 20.0);
            ++ReadByLabels;
        }
        Sweeps += int(Readings.back().Lines.size());
        QTest::qWait(97);
    }
    Key("Escape");
    QVERIFY(WaitForNoWindow("Detection Test"));
    Run("wmctrl", {"-c", "Dadavidu3"});
    QVERIFY(Program.waitForFinished(5000));

    // The columns the program drew its line at, from its frame log.
    QFile File(Log);
    QVERIFY(File.open(QIODevice::ReadOnly));
    std::set<int> Drawn;
    while (!File.atEnd()) {
        const QStringList F = QString::fromUtf8(File.readLine()).split(',');
        if (F.size() > 3 && (F[1] == "sweep" || F[1] == "black-out") && !F[3].isEmpty())
            Drawn.insert(F[3].toInt());
    }
    QVERIFY(!Drawn.empty());
    const double PixelMs = 1500.0 / T->Client.width();
    for (const TFrameReading& R : Readings) {
        QVERIFY2(R.Seen != TSeen::None, R.Reason.c_str());
        for (const TLineReading& L : R.Lines) {
            // The reading is the line's left column at PixelMs a column.
            const int Column = int(std::lround(L.Ms / PixelMs));
            QVERIFY2(Drawn.count(Column) && std::fabs(L.Ms - Column * PixelMs) <= PixelMs / 2,
                     qPrintable(QStringLiteral("%1 ms").arg(L.Ms)));
        }
    }
    QVERIFY2(Sweeps >= 10, qPrintable(QString::number(Sweeps)));
    QVERIFY(ReadByLabels >= 10);
}

int main(int argc, char** argv)
{
    TXServer Server;
    if (!Server.Start(QStringLiteral("1920x1080x24"), true)) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QGuiApplication App(argc, argv);
    TestReaderScreens Test;
    Test.Binary = QStringLiteral(DADAVIDU3_BINARY);
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_ReaderScreens.moc"
