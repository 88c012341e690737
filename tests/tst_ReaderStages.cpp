// The reader's stages one by one, on small pictures made for each: what each finds, and what it refuses.

#include "DigitGlyphs.h"
#include "FrameOnDemand.h"
#include "Geometry.h"
#include "Lens.h"
#include "LineReading.h"
#include "Marks.h"
#include "PatternPicture.h"
#include "Peaks.h"
#include "Picture.h"
#include "Reader.h"
#include "Scales.h"
#include "Strips.h"
#include "Verify.h"

#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace Reading;

namespace {

const TTestParameters Params{60000, 20, 1000, 25};
const QSize WindowSize(1024, 600);

cv::Mat3f Normalise(const cv::Mat& Bgr)
{
    const TStage<cv::Mat3f> P = NormalisedPicture(Bgr);
    return P ? *P : cv::Mat3f();
}

// A gap's rows, 60 high and 400 wide: bars on its black (0.02) from x0 to x1 at a brightness each, a bump of 0.05
// more over Bump, every third column of the first bar dark where Striped (a monitor's subpixels), blurred by
// sigma 0.5.
cv::Mat3f BarsInAGap(const QList<QList<double>>& Bars, bool Striped, cv::Rect Bump = {})
{
    cv::Mat3f Picture(60, 400, cv::Vec3f::all(0.02f));
    for (const QList<double>& B : Bars)
        Picture(cv::Rect(int(B[0]), 0, int(B[1] - B[0]), 60)).setTo(cv::Vec3f::all(float(B[2])));
    if (!Bump.empty())
        Picture(Bump) += cv::Scalar::all(0.05);
    if (Striped)
        for (int X = int(Bars[0][0]) + 1; X < int(Bars[0][1]); X += 3)
            Picture.col(X).setTo(cv::Vec3f::all(0.02f));
    cv::GaussianBlur(Picture, Picture, cv::Size(0, 0), 0.5);
    return Picture;
}

// A mark found at x in that picture's middle row, Width pixels wide.
TGapMark MarkInAGap(double X, double Gap, double Width)
{
    TGapMark Mark;
    Mark.Where = Point2d(X, 30);
    Mark.Gap = Gap;
    Mark.Along = Point2d(1, 0);
    Mark.Reach = 10;
    Mark.Background = 0.02;
    Mark.Width = Width;
    return Mark;
}

} // namespace

class TestReaderStages : public QObject {
    Q_OBJECT
private slots:
    void ProjectiveFitRecoversTheMap();
    void VanishingPointOfConvergingLines();
    void SpacingsOutUnderPerspective();
    void PeaksAtTheirCentres();
    void BarWidthUnderBlur_data();
    void BarWidthUnderBlur();
    void PictureRefusals_data();
    void PictureRefusals();
    void WhiteBalanceSeesThinLines_data();
    void WhiteBalanceSeesThinLines();
    void EveryPixelAtItsChannelsGain_data();
    void EveryPixelAtItsChannelsGain();
    void FrameMadeWhereItIsLookedAt_data();
    void FrameMadeWhereItIsLookedAt();
    void StripsFoundOrRefused_data();
    void StripsFoundOrRefused();
    void StripsPartedWhereAllBreak_data();
    void StripsPartedWhereAllBreak();
    void StripsEndWhereTheirYellowRuns_data();
    void StripsEndWhereTheirYellowRuns();
    void StripsOnTheirLinesAmongYellowishTicks_data();
    void StripsOnTheirLinesAmongYellowishTicks();
    void LensUndistortsWhatItDistorts();
    void LensStraightensTheStrips_data();
    void LensStraightensTheStrips();
    void NoLensForLinesWithoutTicks_data();
    void NoLensForLinesWithoutTicks();
    void NumberingHeldByTheLabelledTicks();
    void ScalesSpanTheWindow_data();
    void ScalesSpanTheWindow();
    void NumberedFromTheWindowsOwnEdge_data();
    void NumberedFromTheWindowsOwnEdge();
    void NumberedWhereTheLensBendsTheScale();
    void WhiteTicksInSubpixelColours();
    void MarksInTheGaps_data();
    void MarksInTheGaps();
    void TickGlowTakenOffTheGap_data();
    void TickGlowTakenOffTheGap();
    void LineFollowedToItsEnds_data();
    void LineFollowedToItsEnds();
    void MarksSeenAcrossTheGap();
    void LineWidths_data();
    void LineWidths();
    void MarksOnOneBarAreOne_data();
    void MarksOnOneBarAreOne();
    void VerifyWantsTheLineInEveryGap_data();
    void VerifyWantsTheLineInEveryGap();
    void AMarkInOneGapIsNoReading();
    void FramesSideBySideReadAtTheFirst();
    void LabelsOverruleAWrongGrid_data();
    void LabelsOverruleAWrongGrid();
    void LabelsWholeConfirmTheNumbering_data();
    void LabelsWholeConfirmTheNumbering();
    void LabelsJudged_data();
    void LabelsJudged();
    void LabelsReadAPixelOffTheirCrossings_data();
    void LabelsReadAPixelOffTheirCrossings();
    void TotalAndGridMustAgree();
    void LabelsAgreeingOnAnotherNumbering_data();
    void LabelsAgreeingOnAnotherNumbering();
    void FollowerReadsAsTheFullSearch();
    void TwoPatternsInOnePicture_data();
    void TwoPatternsInOnePicture();
};

void TestReaderStages::ProjectiveFitRecoversTheMap()
{
    const TProjective Truth{12.5, 40, 0.004};
    std::vector<double> T, U;
    for (int K = 0; K < 30; ++K) {
        T.push_back(K);
        U.push_back(Truth.U(K));
    }
    const auto Fit = FitProjective(T, U, std::vector<bool>(T.size(), true));
    QVERIFY(Fit);
    for (double K : {0.0, 7.5, 29.0})
        QVERIFY2(std::fabs(Fit->U(K) - Truth.U(K)) < 1e-6, qPrintable(QString::number(Fit->U(K))));
    QVERIFY(std::fabs(Fit->T(Truth.U(11.25)) - 11.25) < 1e-6);
    // Three points do not fix a projective map with a scale.
    std::vector<bool> Three(T.size(), false);
    Three[0] = Three[5] = Three[9] = true;
    QVERIFY(!FitProjective(T, U, Three));
}

void TestReaderStages::VanishingPointOfConvergingLines()
{
    const Point2d Meet(400, -3000);
    std::vector<cv::Vec3d> Lines;
    for (double X : {0.0, 150.0, 600.0, 900.0})
        Lines.push_back(Through(Point2d(X, 500), Meet));
    const auto V = Vanishing(Lines);
    QVERIFY(V);
    QVERIFY(std::fabs((*V)[2]) > 1e-12);
    QVERIFY(std::fabs((*V)[0] / (*V)[2] - Meet.x) < 1e-6);
    QVERIFY(std::fabs((*V)[1] / (*V)[2] - Meet.y) < 1e-6);
    QVERIFY(!Vanishing({Lines[0]}));
}

void TestReaderStages::SpacingsOutUnderPerspective()
{
    // Rows of a screen seen at an angle: row r (in spacings) lands at picture pixel Y(r) of a projective map. Three
    // lines at rows 0, 1, 2 and a point 0.93 spacings beyond the first, on either side of it, whichever way the
    // screen leans.
    for (const TProjective& Map :
         {TProjective{200, 500, 0}, TProjective{200, 500, 0.12}, TProjective{200, 500, -0.1}}) {
        auto Y = [&](double R) { return Map.U(R); };
        for (const double Beyond : {0.93, 0.49, 0.0}) {
            const auto Up = SpacingsOut(Y(0) - Y(-Beyond), Y(1) - Y(0), Y(2) - Y(1));
            QVERIFY(Up);
            QVERIFY2(std::fabs(*Up - Beyond) < 1e-9, qPrintable(QString("%1 for %2").arg(*Up).arg(Beyond)));
            // Beyond the line at row 2, the other way: the spacings inwards from it.
            const auto Below = SpacingsOut(Y(2 + Beyond) - Y(2), Y(2) - Y(1), Y(1) - Y(0));
            QVERIFY(Below);
            QVERIFY2(std::fabs(*Below - Beyond) < 1e-9, qPrintable(QString("%1 for %2").arg(*Below).arg(Beyond)));
        }
    }
    // Spacings no screen shows (none, or one of them reversed), and a point out past where the map runs off.
    QVERIFY(!SpacingsOut(50, 0, 100));
    QVERIFY(!SpacingsOut(50, 100, -20));
    QVERIFY(!SpacingsOut(400, 100, 300));
}

void TestReaderStages::PeaksAtTheirCentres()
{
    // Gaussian marks of sigma 1.2 at known places, on a dark background with a gentle slope.
    const std::vector<double> Places{20.0, 41.3, 62.6, 83.9};
    std::vector<double> Profile(110);
    for (std::size_t K = 0; K < Profile.size(); ++K) {
        Profile[K] = 0.05 + 0.0005 * double(K);
        for (double P : Places)
            Profile[K] += 0.8 * std::exp(-0.5 * std::pow((double(K) - P) / 1.2, 2));
    }
    std::vector<TPeak> Found = Peaks(Profile, 0.2, 1.0, 0.3);
    PeakTops(Found, Profile);
    QCOMPARE(Found.size(), Places.size());
    for (std::size_t I = 0; I < Places.size(); ++I)
        QVERIFY2(std::fabs(Found[I].U - Places[I]) < 0.05, qPrintable(QString::number(Found[I].U)));
    // Too little contrast is no mark.
    const std::vector<double> Flat(110, 0.3);
    QVERIFY(Peaks(Flat, 0.2, 1.0, 0.3).empty());
    // Marks as wide as the window they are centred in (a line smeared a little), wherever they stand between
    // samples, are centred at their middles.
    for (const double Place : {30.0, 30.3, 30.5, 30.8}) {
        std::vector<double> Bar(110);
        for (std::size_t K = 0; K < Bar.size(); ++K)
            Bar[K] = 0.05 + 0.4 * (std::erf((double(K) - Place + 5) / 1.5) - std::erf((double(K) - Place - 5) / 1.5));
        std::vector<TPeak> Centred(1);
        Centred[0].U = std::round(Place);
        Centre(Centred, Bar);
        QVERIFY2(std::fabs(Centred[0].U - Place) < 0.02, qPrintable(QString("%1: %2").arg(Place).arg(Centred[0].U)));
    }
}

void TestReaderStages::BarWidthUnderBlur_data()
{
    QTest::addColumn<double>("Width");  // the bar's, in pixels (a tick is one)
    QTest::addColumn<double>("Radius"); // the blur's: a Gaussian's sigma, or a defocus disc's radius
    QTest::addColumn<bool>("Disc");
    QTest::addColumn<double>("Tolerance");
    QTest::newRow("the line, sharp") << 2.0 << 0.3 << false << 0.05;
    QTest::newRow("the line, blurred") << 2.0 << 2.0 << false << 0.05;
    QTest::newRow("smeared, blurred") << 12.0 << 1.5 << false << 0.05;
    QTest::newRow("smeared far") << 40.0 << 3.0 << false << 0.05;
    // A defocus disc is no Gaussian: the width comes out within a fraction of a pixel still, but where the disc is
    // wide against the line (the line no wider at half its height than a tick), the line is no wider than the blur
    // alone: never wider than it is.
    QTest::newRow("the line, defocused") << 2.0 << 1.2 << true << 0.5;
    QTest::newRow("the line, defocused far") << 2.0 << 2.5 << true << 2.0;
    QTest::newRow("smeared, defocused") << 15.0 << 3.0 << true << 0.5;
}

// A bar's width is told from its width at half its height and a tick's under the same blur.
void TestReaderStages::BarWidthUnderBlur()
{
    QFETCH(double, Width);
    QFETCH(double, Radius);
    QFETCH(bool, Disc);
    QFETCH(double, Tolerance);
    constexpr double Step = 0.02, Reach = 60;
    const int N = int(2 * Reach / Step) + 1;
    // The profile across a bar of W pixels blurred, a sample every Step.
    auto Blurred = [&](double W) {
        std::vector<double> P(std::size_t(N), 0.0);
        for (int I = 0; I < N; ++I) {
            const double X = -Reach + I * Step;
            double Sum = 0, Weight = 0;
            for (double U = -4 * Radius; U <= 4 * Radius; U += Step) {
                const double K = Disc ? (std::fabs(U) <= Radius ? std::sqrt(1 - U * U / (Radius * Radius)) : 0.0)
                                      : std::exp(-0.5 * U * U / (Radius * Radius));
                Weight += K;
                Sum += K * (std::fabs(X - U) <= W / 2 ? 1.0 : 0.0);
            }
            P[std::size_t(I)] = 0.1 + Sum / Weight; // on a background
        }
        return P;
    };
    const double Line = HalfMaximumWidth(Blurred(Width), 0.1) * Step;
    const double Tick = HalfMaximumWidth(Blurred(1), 0.1) * Step;
    QVERIFY(Line > 0 && Tick > 0);
    const double Found = BarWidth(Line, Tick, 1);
    QVERIFY2(std::fabs(Found - Width) <= Tolerance,
             qPrintable(QString("bar %1 px read as %2 (half heights %3, tick %4)").arg(Width).arg(Found).arg(Line).arg(Tick)));
    // Where the tick's own pixel is not known, its whole width taken for blur, a wide bar comes out nearly as wide.
    if (Width > 4 * Radius)
        QVERIFY2(std::fabs(BarWidth(Line, Tick, 0) - Width) <= 0.5, qPrintable(QString::number(BarWidth(Line, Tick, 0))));
}

void TestReaderStages::PictureRefusals_data()
{
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Height");
    QTest::addColumn<int>("Grey");
    QTest::addColumn<bool>("Taken");
    QTest::newRow("too small") << 20 << 200 << 128 << false;
    QTest::newRow("dark all over") << 200 << 200 << 10 << false;
    QTest::newRow("grey") << 200 << 200 << 128 << true;
}

void TestReaderStages::PictureRefusals()
{
    QFETCH(int, Width);
    QFETCH(int, Height);
    QFETCH(int, Grey);
    QFETCH(bool, Taken);
    const TStage<cv::Mat3f> P = NormalisedPicture(cv::Mat(Height, Width, CV_8UC3, cv::Scalar::all(Grey)));
    QCOMPARE(bool(P), Taken);
    if (Taken)
        QVERIFY(std::fabs((*P)(10, 10)[1] - 1.0f) < 0.01f); // stretched to its brightest
    else
        QVERIFY(!P.Refusal().Reason.empty());
}

void TestReaderStages::WhiteBalanceSeesThinLines_data()
{
    // A grey picture whose only white is one line a pixel wide (two thousandths of its pixels or so): the white
    // balance, which counts a quarter of the pixels, must see it however it runs.
    QTest::addColumn<cv::Point>("From");
    QTest::addColumn<cv::Point>("To");
    for (int C = 0; C < 4; ++C) {
        QTest::addRow("column %d", 100 + C) << cv::Point(100 + C, 0) << cv::Point(100 + C, 599);
        QTest::addRow("row %d", 100 + C) << cv::Point(0, 100 + C) << cv::Point(399, 100 + C);
    }
    QTest::newRow("rising") << cv::Point(0, 399) << cv::Point(399, 0);
    QTest::newRow("falling") << cv::Point(0, 1) << cv::Point(398, 399);
}

void TestReaderStages::WhiteBalanceSeesThinLines()
{
    QFETCH(cv::Point, From);
    QFETCH(cv::Point, To);
    cv::Mat Picture(600, 400, CV_8UC3, cv::Scalar::all(60));
    cv::line(Picture, From, To, cv::Scalar::all(240), 1, cv::LINE_8);
    const TStage<cv::Mat3f> P = NormalisedPicture(Picture);
    QVERIFY(P);
    // Stretched so that the line, not the grey, is white.
    const cv::Vec3f Grey = (*P)(300, 7);
    QVERIFY2(std::fabs(Grey[1] - 60.0f / 240) < 0.01f, qPrintable(QString::number(Grey[1])));
}

void TestReaderStages::EveryPixelAtItsChannelsGain_data()
{
    // Pictures small and large (the large converted past the caches), rows of any length (so that a row's floats
    // start anywhere against the vectors' width), the whole or a part.
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<QRect>("Region");
    QTest::newRow("small") << QSize(97, 61) << QRect();
    QTest::newRow("small, a part") << QSize(97, 61) << QRect(3, 5, 41, 17);
    QTest::newRow("large, odd rows") << QSize(1201, 1003) << QRect();
    QTest::newRow("large, a part") << QSize(1201, 1003) << QRect(7, 9, 1111, 900);
}

void TestReaderStages::EveryPixelAtItsChannelsGain()
{
    // Levels below 140 at random, and one pixel in fifty at the channels' brightest: 255, 200 and 150. Each
    // sample comes out at its level over its channel's brightest, where the region was converted; the rest of
    // the buffer as it was.
    QFETCH(QSize, Size);
    QFETCH(QRect, Region);
    cv::Mat Bgr(Size.height(), Size.width(), CV_8UC3);
    cv::RNG Random(7);
    Random.fill(Bgr, cv::RNG::UNIFORM, 0, 140);
    const cv::Vec3b Brightest(255, 200, 150);
    for (int I = 0; I < Bgr.rows * Bgr.cols / 50; ++I)
        Bgr.at<cv::Vec3b>(Random.uniform(0, Bgr.rows), Random.uniform(0, Bgr.cols)) = Brightest;
    const cv::Rect Part = Region.isNull() ? cv::Rect(0, 0, Bgr.cols, Bgr.rows)
                                          : cv::Rect(Region.x(), Region.y(), Region.width(), Region.height());
    const cv::Mat3f Before(Bgr.size(), cv::Vec3f(-1, -1, -1));
    const TStage<cv::Mat3f> P = NormalisedPicture(Bgr, Before.clone(), Region.isNull() ? cv::Rect() : Part);
    QVERIFY(P);
    int Wrong = 0;
    for (int Y = 0; Y < Bgr.rows; ++Y)
        for (int X = 0; X < Bgr.cols; ++X)
            for (int C = 0; C < 3; ++C) {
                const float Expected = Part.contains(cv::Point(X, Y))
                                           ? std::min(float(Bgr.at<cv::Vec3b>(Y, X)[C]) * float(1.0 / Brightest[C]), 1.5f)
                                           : -1.0f;
                Wrong += (*P)(Y, X)[C] != Expected;
            }
    QCOMPARE(Wrong, 0);
}

void TestReaderStages::FrameMadeWhereItIsLookedAt_data()
{
    QTest::addColumn<double>("K");
    QTest::newRow("as taken") << 0.0;
    QTest::newRow("through a barrel lens") << -0.12;
}

void TestReaderStages::FrameMadeWhereItIsLookedAt()
{
    // Frames of noise, each with its own brightest, read into one buffer made as it is looked at: every sample
    // along a segment, and every profile across a mark, is the one that the frame converted whole gives (black
    // outside the part kept, straightened where there is a lens), to the last bit; this frame's, not the one's
    // before, where both were looked at, and black where the frame before kept all of itself. The segments cross
    // the part's edges, tiles' edges, and run beyond the picture.
    QFETCH(double, K);
    const cv::Size Size(403, 301);
    const cv::Rect All(cv::Point(0, 0), Size), Part(37, 23, 301, 203), PartAround(45, 30, 280, 190);
    TLens Lens;
    Lens.K = K;
    Lens.Centre = Point2d(Size.width / 2.0, Size.height / 2.0);
    Lens.Radius = std::hypot(Size.width, Size.height) / 2;
    const TLensMaps Maps = LensMaps(Size, Lens);
    const std::vector<std::pair<Point2d, Point2d>> Segments{
        {{40, 30}, {300, 31}},        {{100, 20}, {140, 200}},          {{36.5, 50.25}, {36.5, 120.75}},
        {{320, 100}, {500, 150}},     {{-50, -20}, {60, 40}},           {{200, 90}, {200.4, 90.3}},
        {{63.9, 27.99}, {96.01, 28.01}}, {{10, 250}, {390, 10}}};
    TFrameOnDemand Frame;
    for (int Which = 0; Which < 3; ++Which) {
        const cv::Rect Taken = Which == 0 ? All : Part, Around = K == 0 ? Taken : Which == 0 ? All : PartAround;
        cv::Mat Bgr(Size, CV_8UC3);
        cv::RNG Random(11 + Which);
        Random.fill(Bgr, cv::RNG::UNIFORM, 0, 160);
        Bgr.at<cv::Vec3b>(150, 200) = cv::Vec3b(250, 220, 190 - 40 * Which);
        const TStage<cv::Mat3f> Whole = NormalisedPicture(Bgr);
        QVERIFY(Whole);
        cv::Mat3f Kept(Size, cv::Vec3f(0, 0, 0));
        (*Whole)(Taken).copyTo(Kept(Taken));
        const cv::Mat3f Expected = K != 0 ? Undistorted(Kept, Maps, cv::Mat3f(Size, cv::Vec3f(0, 0, 0)), Around) : Kept;
        QVERIFY(Frame.Begin(Bgr, Taken, Around, K != 0 ? &Maps : nullptr));
        const TLookingAt Looking(Frame);
        for (const auto& [A, B] : Segments) {
            const int Steps = int(Norm(B - A) * 2) + 2;
            const std::vector<cv::Vec3f> Made = Sample(Frame.Picture(), A, B, Steps), Truth = Sample(Expected, A, B, Steps);
            QVERIFY2(std::memcmp(Made.data(), Truth.data(), Made.size() * sizeof(cv::Vec3f)) == 0,
                     QByteArray::number(A.x) + "," + QByteArray::number(A.y));
            TGapMark Mark;
            Mark.Where = (A + B) * 0.5;
            Mark.Along = Unit(B - A);
            Mark.Reach = 9;
            Mark.Width = 3;
            const Point2d Up(-Mark.Along.y, Mark.Along.x);
            const TLineWidth Width = LineWidth(Frame.Picture(), Mark, Up), Whole = LineWidth(Expected, Mark, Up);
            QCOMPARE(Width.Half, Whole.Half);
            QCOMPARE(Width.Foot, Whole.Foot);
        }
    }
    // Refused as the whole frame is: dark all over.
    QVERIFY(!Frame.Begin(cv::Mat(Size, CV_8UC3, cv::Scalar::all(10)), Part, Part, nullptr));
}

void TestReaderStages::StripsFoundOrRefused_data()
{
    QTest::addColumn<int>("Lines");
    QTest::addColumn<int>("Strips");
    QTest::addColumn<QString>("Reason");
    QTest::newRow("three") << 3 << 3 << "";
    QTest::newRow("two") << 2 << 2 << "";
    QTest::newRow("one") << 1 << 0 << "only one strip";
    QTest::newRow("none") << 0 << 0 << "no strips";
}

void TestReaderStages::StripsFoundOrRefused()
{
    QFETCH(int, Lines);
    QFETCH(int, Strips);
    QFETCH(QString, Reason);
    // Yellow lines, two pixels thick, a little tilted, on a grey desk with a white sheet.
    cv::Mat Bgr(480, 640, CV_8UC3, cv::Scalar::all(30));
    cv::rectangle(Bgr, cv::Rect(20, 20, 60, 80), cv::Scalar::all(230), cv::FILLED);
    for (int I = 0; I < Lines; ++I)
        cv::line(Bgr, cv::Point(60, 100 + 130 * I), cv::Point(600, 112 + 130 * I), cv::Scalar(0, 255, 255), 2);
    const TStage<TPattern> P = FindStrips(Normalise(Bgr));
    QCOMPARE(bool(P), Strips > 0);
    if (!P) {
        QVERIFY2(QString::fromStdString(P.Refusal().Reason).contains(Reason), P.Refusal().Reason.c_str());
        return;
    }
    QCOMPARE(int(P->Strips.size()), Strips);
    for (int I = 0; I < Strips; ++I) {
        const TStrip& S = P->Strips[std::size_t(I)];
        // Top to bottom, each where it was drawn, from end to end.
        QVERIFY2(std::fabs(S.Yellow.Line.At(Point2d(330, 106 + 130 * I))) < 1.5, qPrintable(QString::number(I)));
        QVERIFY(std::fabs(S.Yellow.Line.Point(S.Yellow.Left).x - 60) < 4);
        QVERIFY(std::fabs(S.Yellow.Line.Point(S.Yellow.Right).x - 600) < 4);
        QVERIFY(std::fabs(S.Spacing - 130) < 2);
    }
    QVERIFY(P->Where.contains(cv::Point2d(330, 106)));
    QVERIFY(!P->Where.contains(cv::Point2d(330, 30)));
}

void TestReaderStages::StripsPartedWhereAllBreak_data()
{
    // Three yellow lines from x = 60 to 860, each broken from x = 480 for Break pixels (those in Broken, a bit a
    // line), or ending there (those in Ending): a copy of the window beside it whose strips run on in line with
    // the window's. The strips span the longer part where they all break there, and no label's digits stand in
    // the break (white on the window's black; a note on the wall between two monitors is light with grey writing,
    // Note); else the whole.
    QTest::addColumn<int>("Broken");
    QTest::addColumn<int>("Ending");
    QTest::addColumn<int>("Break");
    QTest::addColumn<bool>("Digits");
    QTest::addColumn<bool>("Note");
    QTest::addColumn<double>("Right"); // where every strip ends
    QTest::newRow("all three, a bezel's gap") << 7 << 0 << 40 << false << false << 480.0;
    QTest::newRow("two, the third ending there") << 3 << 4 << 40 << false << false << 480.0;
    QTest::newRow("one only: the camera's") << 2 << 0 << 40 << false << false << 860.0;
    QTest::newRow("a label's box") << 7 << 0 << 12 << false << false << 860.0;
    QTest::newRow("a label's digits in the break") << 7 << 0 << 40 << true << false << 860.0;
    QTest::newRow("a note on the wall in the break") << 7 << 0 << 100 << false << true << 480.0;
}

void TestReaderStages::StripsPartedWhereAllBreak()
{
    QFETCH(int, Broken);
    QFETCH(int, Ending);
    QFETCH(int, Break);
    QFETCH(bool, Digits);
    QFETCH(bool, Note);
    QFETCH(double, Right);
    cv::Mat Bgr(480, 920, CV_8UC3, cv::Scalar::all(30));
    auto Y = [](int I, int X) { return 100 + 130 * I + (X - 60) * 12 / 800; };
    for (int I = 0; I < 3; ++I) {
        const int End = Ending & (1 << I) ? 480 : 860;
        cv::line(Bgr, cv::Point(60, Y(I, 60)), cv::Point(End, Y(I, End)), cv::Scalar(0, 255, 255), 2);
        if (Broken & (1 << I)) {
            cv::line(Bgr, cv::Point(481, Y(I, 481)), cv::Point(480 + Break, Y(I, 480 + Break)), cv::Scalar::all(30), 6);
            if (Digits)
                cv::putText(Bgr, "8", cv::Point(480 + Break / 2 - 5, Y(I, 500) + 6), cv::FONT_HERSHEY_PLAIN, 1.0,
                            cv::Scalar::all(255), 1);
            if (Note) {
                // The wall between the monitors, lit, far lighter than the windows' black, and a note on it with
                // writing in grey ink.
                cv::rectangle(Bgr, cv::Rect(481, Y(I, 500) - 30, Break - 1, 60), cv::Scalar::all(100), cv::FILLED);
                const cv::Point Corner(480 + Break / 3, Y(I, 500) - 20);
                cv::rectangle(Bgr, cv::Rect(Corner, cv::Size(Break / 3, 40)), cv::Scalar::all(210), cv::FILLED);
                for (int Row = 4; Row < 40; Row += 8)
                    cv::line(Bgr, Corner + cv::Point(3, Row), Corner + cv::Point(Break / 3 - 3, Row),
                             cv::Scalar::all(120), 1);
            }
        }
    }
    const TStage<TPattern> P = FindStrips(Normalise(Bgr));
    QVERIFY(P);
    QCOMPARE(int(P->Strips.size()), 3);
    for (const TStrip& S : P->Strips) {
        QVERIFY2(std::fabs(S.Yellow.Line.Point(S.Yellow.Left).x - 60) < 4,
                 qPrintable(QString::number(S.Yellow.Line.Point(S.Yellow.Left).x)));
        QVERIFY2(std::fabs(S.Yellow.Line.Point(S.Yellow.Right).x - Right) < 4,
                 qPrintable(QString::number(S.Yellow.Line.Point(S.Yellow.Right).x)));
    }
}

void TestReaderStages::StripsEndWhereTheirYellowRuns_data()
{
    // Three yellow lines from x = 60 to 600, and something yellow crossing all three from top to bottom at x =
    // Crossing, Width pixels wide (a monitor's bezel beside the window, its edge coloured by the lens's chromatic
    // aberration, or a yellow tick), or none (0). Where Piece, each line's first 3 pixels stand apart from the
    // rest by a label's box of 12 pixels. The strips end where they were drawn. (A piece that short with a yellow
    // tick across it is taken for a crossing; the window's strips start a label's half box and four ticks before
    // their first box.)
    QTest::addColumn<int>("Crossing");
    QTest::addColumn<int>("Width");
    QTest::addColumn<bool>("Piece");
    QTest::newRow("a coloured bezel a tick before the left end") << 44 << 2 << false;
    QTest::newRow("a coloured bezel a tick past the right end") << 616 << 2 << false;
    QTest::newRow("a yellow tick at the left end") << 60 << 2 << false;
    QTest::newRow("a short piece before a label's box") << 0 << 0 << true;
}

void TestReaderStages::StripsEndWhereTheirYellowRuns()
{
    QFETCH(int, Crossing);
    QFETCH(int, Width);
    QFETCH(bool, Piece);
    cv::Mat Bgr(480, 680, CV_8UC3, cv::Scalar::all(30));
    for (int I = 0; I < 3; ++I) {
        const int Y = 100 + 130 * I;
        cv::rectangle(Bgr, cv::Rect(60, Y, 541, 2), cv::Scalar(0, 255, 255), cv::FILLED);
        if (Piece)
            cv::rectangle(Bgr, cv::Rect(63, Y - 3, 12, 8), cv::Scalar::all(30), cv::FILLED);
    }
    if (Width > 0)
        cv::rectangle(Bgr, cv::Rect(Crossing, 0, Width, Bgr.rows), cv::Scalar(0, 200, 200), cv::FILLED);
    const TStage<TPattern> P = FindStrips(Normalise(Bgr));
    QVERIFY(P);
    QCOMPARE(int(P->Strips.size()), 3);
    for (const TStrip& S : P->Strips) {
        QVERIFY2(std::fabs(S.Yellow.Line.Point(S.Yellow.Left).x - 60) < 2,
                 qPrintable(QString::number(S.Yellow.Line.Point(S.Yellow.Left).x)));
        QVERIFY2(std::fabs(S.Yellow.Line.Point(S.Yellow.Right).x - 600) < 2,
                 qPrintable(QString::number(S.Yellow.Line.Point(S.Yellow.Right).x)));
    }
}

void TestReaderStages::StripsOnTheirLinesAmongYellowishTicks_data()
{
    // Three yellow lines at rows 300, 540 and 780 of a 1920x1080 picture, Lean pixels lower at their right end
    // than at their left, crossed every 9 pixels by ticks 100 pixels tall, two of every four of them yellow-green
    // and orange pale enough to pass for yellow: shrunk, the ticks run together into a yellow band as wide as the
    // strip. The strips stand on their lines, not in the band.
    QTest::addColumn<int>("Lean");
    QTest::newRow("level") << 0;
    QTest::newRow("leaning 1 degree") << 30;
}

void TestReaderStages::StripsOnTheirLinesAmongYellowishTicks()
{
    QFETCH(int, Lean);
    cv::Mat Bgr(1080, 1920, CV_8UC3, cv::Scalar::all(12));
    const cv::Scalar Ticks[] = {{160, 230, 40}, {40, 200, 170}, {30, 150, 200}, {30, 30, 210}};
    auto Y = [&](int Row, int X) { return Row + (X - 100) * Lean / 1700; };
    for (const int Row : {300, 540, 780}) {
        for (int X = 100, I = 0; X <= 1800; X += 9, ++I)
            cv::line(Bgr, cv::Point(X, Y(Row, X) - 50), cv::Point(X, Y(Row, X) + 50), Ticks[I % 4], 2);
        cv::line(Bgr, cv::Point(100, Y(Row, 100)), cv::Point(1800, Y(Row, 1800)), cv::Scalar(20, 220, 230), 3);
    }
    const TStage<TPattern> P = FindStrips(Normalise(Bgr));
    QVERIFY(P);
    QCOMPARE(int(P->Strips.size()), 3);
    for (int I = 0; I < 3; ++I) {
        const TYellowLine& S = P->Strips[std::size_t(I)].Yellow;
        for (const int X : {200, 950, 1700})
            QVERIFY2(std::fabs(S.Line.At(Point2d(X, Y(300 + 240 * I, X)))) < 2,
                     qPrintable(QString("strip %1 at %2: %3 off").arg(I).arg(X).arg(S.Line.At(Point2d(X, Y(300 + 240 * I, X))))));
    }
}

namespace {

// The photo a lens with radial distortion K1 takes (Brown's model about the picture's centre, r in half-widths):
// the point u of a perfect lens's picture lands at u (1 + K1 r^2).
cv::Mat Distorted(const cv::Mat& Photo, double K1)
{
    cv::Mat MapX(Photo.size(), CV_32F), MapY(Photo.size(), CV_32F);
    const double CX = (Photo.cols - 1) / 2.0, CY = (Photo.rows - 1) / 2.0, Half = Photo.cols / 2.0;
    for (int Y = 0; Y < Photo.rows; ++Y)
        for (int X = 0; X < Photo.cols; ++X) {
            // The undistorted point that lands here, found by fixed-point iteration.
            const double DX = (X - CX) / Half, DY = (Y - CY) / Half;
            double UX = DX, UY = DY;
            for (int I = 0; I < 20; ++I) {
                const double F = 1 + K1 * (UX * UX + UY * UY);
                UX = DX / F;
                UY = DY / F;
            }
            MapX.at<float>(Y, X) = float(CX + UX * Half);
            MapY.at<float>(Y, X) = float(CY + UY * Half);
        }
    cv::Mat Out;
    cv::remap(Photo, Out, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(40));
    return Out;
}

} // namespace

void TestReaderStages::LensUndistortsWhatItDistorts()
{
    // Every point of a 4000x3000 picture, and a little beyond it, comes back within a hundredth of a pixel, for
    // lenses from a strong barrel to a strong pincushion; and where a barrel lens folds the picture back, a point
    // comes to the fold, not to nowhere.
    TLens Lens;
    Lens.Centre = Point2d(1999.5, 1499.5);
    Lens.Radius = 2500;
    for (const double K : {-0.14, -0.05, 0.02, 0.2, 0.45}) {
        Lens.K = K;
        for (double X = -200; X <= 4200; X += 110)
            for (double Y = -150; Y <= 3150; Y += 97) {
                const Point2d U(X, Y), Back = Lens.Undistort(Lens.Distort(U));
                QVERIFY2(Norm(Back - U) < 0.01, qPrintable(QString("K %1 at %2,%3: %4,%5").arg(K).arg(X).arg(Y)
                                                                .arg(Back.x).arg(Back.y)));
            }
    }
    Lens.K = -0.45;
    const Point2d Corner(0, 0), Folded = Lens.Undistort(Corner);
    QVERIFY(std::isfinite(Folded.x) && std::isfinite(Folded.y));
    // (The fold stands at s = sqrt(1 / (3 |K| d^2)) of the way out, d being the corner's distance over Radius.)
    const double D = Norm(Corner - Lens.Centre) / Lens.Radius;
    const double Scale = Norm(Folded - Lens.Centre) / Norm(Corner - Lens.Centre);
    QVERIFY2(std::fabs(Scale - std::sqrt(1 / (3 * 0.45 * D * D))) < 1e-3, qPrintable(QString::number(Scale)));
}

void TestReaderStages::LensStraightensTheStrips_data()
{
    QTest::addColumn<double>("K1");
    QTest::newRow("none") << 0.0;
    QTest::newRow("barrel") << -0.12;
    QTest::newRow("pincushion") << 0.08;
}

void TestReaderStages::LensStraightensTheStrips()
{
    QFETCH(double, K1);
    // The window filling the picture, so that its strips reach the corners where the lens bends most.
    auto Take = [&](int Ms) {
        return Distorted(Photograph(WindowPicture(WindowSize, Params, Ms), AtAnAngle(5, 0, 1.0, 0.6)), K1);
    };
    const cv::Mat Photo = Take(700);
    const cv::Mat3f Picture = Normalise(Photo);
    const TStage<TPattern> Pattern = FindStrips(Picture);
    QVERIFY(Pattern);
    const TLens Lens = FindLens(Picture, *Pattern);
    if (K1 == 0)
        QCOMPARE(Lens.K, 0.0);
    else
        QVERIFY2(Lens.K * K1 > 0, qPrintable(QString::number(Lens.K))); // the bending found
    // The line read within a window pixel, in the middle and near either edge, where the lens bends most.
    for (const int Ms : {25, 700, 975}) {
        const TFrameReading R = ReadFrame(Ms == 700 ? Photo : Take(Ms), {0, 25});
        QCOMPARE(R.Lines.size(), std::size_t(1));
        const QByteArray Seen = QByteArray::number(Ms) + ": " + QByteArray::number(R.Lines[0].Ms) + " +- " +
                                QByteArray::number(R.Lines[0].Uncertainty);
        QVERIFY2(std::fabs(R.Lines[0].Ms - Ms) <= 1000.0 / 1024 + 1e-9, Seen.constData());
        QVERIFY2(std::fabs(R.Lines[0].Ms - Ms) <= R.Lines[0].Uncertainty, Seen.constData());
        // Where the pattern stands is told in the photo as the lens took it (the rest of a photo is searched for
        // another pattern beyond it): the strips' yellow lines end where the reading says.
        if (Ms == 700) {
            // (In the rows it gives: where the barrel folds the picture back, its corners show bits of the strips.)
            const cv::Rect2d In = R.Where & cv::Rect2d(0, 0, Photo.cols, Photo.rows);
            cv::Mat Yellow;
            cv::inRange(Photo(cv::Rect(0, int(In.y), Photo.cols, int(In.height))), cv::Scalar(0, 120, 120),
                        cv::Scalar(110, 255, 255), Yellow);
            const cv::Rect Drawn = cv::boundingRect(Yellow);
            const QByteArray Ends = QByteArray::number(In.x) + " to " + QByteArray::number(In.br().x) + ", yellow " +
                                    QByteArray::number(Drawn.x) + " to " + QByteArray::number(Drawn.br().x);
            QVERIFY2(In.x > Drawn.x - 25 && In.x < Drawn.x + 12 && In.br().x < Drawn.br().x + 25, Ends.constData());
        }
    }
}

void TestReaderStages::NoLensForLinesWithoutTicks_data()
{
    QTest::addColumn<double>("K1");
    QTest::newRow("barrel") << -0.12;
    QTest::newRow("pincushion") << 0.08;
}

void TestReaderStages::NoLensForLinesWithoutTicks()
{
    QFETCH(double, K1);
    // Three yellow stripes without ticks (a desk's, a poster's), bent by the lens as the window's strips would
    // be: refused for their missing ticks, where they stand in the picture. (A lens fitted to them and the picture
    // straightened by it would put them elsewhere: the rest of a photo is searched beyond the part refused.)
    cv::Mat Desk(768, 1024, CV_8UC3, cv::Scalar(50, 55, 60));
    for (int K = 0; K < 3; ++K)
        cv::line(Desk, cv::Point(40, 150 + 200 * K), cv::Point(984, 160 + 200 * K), cv::Scalar(0, 230, 240), 4);
    const cv::Mat Photo = Distorted(Desk, K1);
    const TFrameReading R = ReadFrame(Photo, {0, 25});
    QCOMPARE(R.Seen, TSeen::None);
    QVERIFY2(QString::fromStdString(R.Reason).contains("no ticks"), R.Reason.c_str());
    cv::Mat Yellow;
    cv::inRange(Photo, cv::Scalar(0, 150, 150), cv::Scalar(120, 255, 255), Yellow);
    // (The rows of the stripes only: where the barrel folds the picture back, its corners show bits of them.)
    const cv::Rect Drawn = cv::boundingRect(Yellow(cv::Rect(0, 100, Yellow.cols, 550)));
    const QByteArray Seen = QByteArray::number(R.Where.x) + " to " + QByteArray::number(R.Where.br().x) +
                            ", drawn " + QByteArray::number(Drawn.x) + " to " + QByteArray::number(Drawn.br().x);
    QVERIFY2(std::fabs(R.Where.x - Drawn.x) < 12 && std::fabs(R.Where.br().x - Drawn.br().x) < 12, Seen.constData());
}

void TestReaderStages::NumberedWhereTheLensBendsTheScale()
{
    // Sixty ticks seen through a lens that bends the scale off its projective fit (a tick's place moved by a
    // cubic in its distance from the middle, 0.4 of a tick at the ends), one tick miscounted by one: read between
    // two ticks, the number is the ticks' own to a fiftieth of a tick at either end and in the middle, where the
    // fit alone is off by up to a tenth of a tick and more.
    TScale S;
    std::vector<double> U;
    std::vector<bool> Use;
    auto Place = [](double T) {
        const double X = (T - 29.5) / 29.5;
        return 10 * T + 4 * X * X * X;
    };
    for (int I = 0; I < 60; ++I) {
        TPeak P;
        P.U = Place(I);
        S.Ticks.push_back(P);
        S.Index.push_back(I == 45 ? 46 : I);
        U.push_back(P.U);
        Use.push_back(I != 45);
    }
    const auto F = FitProjective(S.Index, U, Use);
    QVERIFY(F);
    S.Fit = *F;
    double FitOff = 0;
    for (const double T : {1.5, 29.5, 44.5, 58.5}) {
        FitOff = std::max(FitOff, std::fabs(S.Fit.T(Place(T)) - T));
        QVERIFY2(std::fabs(NumberAt(S, Place(T)) - T) < 0.02,
                 qPrintable(QStringLiteral("%1 for %2").arg(NumberAt(S, Place(T))).arg(T)));
    }
    QVERIFY2(FitOff > 0.1, qPrintable(QString::number(FitOff)));
}

void TestReaderStages::NumberingHeldByTheLabelledTicks()
{
    // Sixty ticks, the labelled ones white, where blur ran ticks 29 and 30 together: from there on every tick is
    // numbered one short, and the fit follows (its residual stays small). The numbering holds where the white ticks
    // stand at multiples of five, left of the slip, and not beyond it.
    TScale S;
    std::vector<double> U;
    std::vector<bool> Use;
    for (int I = 0; I < 60; ++I) {
        if (I == 30)
            continue;
        TPeak P;
        P.U = 10.0 * I;
        S.Ticks.push_back(P);
        S.Index.push_back(I > 30 ? I - 1 : I);
        S.White.push_back(I % 5 == 0);
        U.push_back(P.U);
        Use.push_back(true);
    }
    const auto F = FitProjective(S.Index, U, Use);
    QVERIFY(F);
    S.Fit = *F;
    S.MajorsKnown = true;
    for (const auto& [At, Holds] : {std::pair(5.0, true), std::pair(20.0, true), std::pair(45.0, false),
                                    std::pair(55.0, false)})
        QVERIFY2(NumberedAt(S, 10 * At) == (Holds ? TNumberedAt::Right : TNumberedAt::Miscounted),
                 qPrintable(QString::number(At)));
    S.MajorsKnown = false;
    QVERIFY(NumberedAt(S, 450) == TNumberedAt::Right);

    // Sixty ticks, the first ten bent off the fit (made without them) by a lens, up to 0.6 of a tick at the end:
    // near it which tick is which is not known, further on it is.
    TScale Bent;
    U.clear();
    Use.clear();
    for (int I = 0; I < 60; ++I) {
        TPeak P;
        P.U = 10.0 * I + (I < 10 ? 6.0 * (1 - I / 10.0) : 0.0);
        Bent.Ticks.push_back(P);
        Bent.Index.push_back(I);
        U.push_back(P.U);
        Use.push_back(I >= 10);
    }
    const auto G = FitProjective(Bent.Index, U, Use);
    QVERIFY(G);
    Bent.Fit = *G;
    for (const auto& [At, Holds] : {std::pair(1.0, false), std::pair(2.0, false), std::pair(30.0, true)})
        QVERIFY2(NumberedAt(Bent, 10 * At) == (Holds ? TNumberedAt::Right : TNumberedAt::Bent),
                 qPrintable(QString::number(At)));
}

void TestReaderStages::ScalesSpanTheWindow_data()
{
    QTest::addColumn<int>("Total"); // ms
    QTest::addColumn<int>("Grid");  // ms a tick
    QTest::newRow("40 ticks") << 1000 << 25;
    // Sixty to seventy ticks, or a multiple of that: every fifth tick, every tenth, ... is a labelled one.
    QTest::newRow("64 ticks") << 1280 << 20;
    QTest::newRow("125 ticks") << 1250 << 10;
}

void TestReaderStages::ScalesSpanTheWindow()
{
    // The window as its own drawing code draws it, photographed straight on: every scale numbered from the
    // window's left edge, its right edge at the total time in ticks, and a window pixel one picture pixel.
    QFETCH(int, Total);
    QFETCH(int, Grid);
    const TTestParameters P{Params.TriggerInterval, Params.FlashTime, Total, Grid};
    const cv::Mat3f Picture = Normalise(Photograph(WindowPicture(WindowSize, P, -1), AtAnAngle(0, 0, 1, 0.6)));
    const TStage<TPattern> Pattern = FindStrips(Picture);
    QVERIFY(Pattern);
    const TStage<TScales> Scales = FindScales(Picture, *Pattern);
    QVERIFY(Scales);
    QCOMPARE(Scales->Strips.size(), std::size_t(3));
    const TStage<TNumbering> N = NumberByEdges(*Scales, false);
    QVERIFY(N);
    QVERIFY(N->Absolute.size() >= 4);
    const double Ticks = double(Total) / Grid;
    QVERIFY2(std::fabs(WindowRightEdge(N->Absolute) - Ticks) < 0.5,
             qPrintable(QString::number(WindowRightEdge(N->Absolute))));
    // (To within a fiftieth: a coloured tick is 19 rows shorter than a labelled one, not 20.)
    const double Pixel = MeasureWindowPixel(Picture, N->Absolute, Scales->Vertical);
    QVERIFY2(std::fabs(Pixel - 1) < 0.02, qPrintable(QString::number(Pixel)));
}

void TestReaderStages::NumberedFromTheWindowsOwnEdge_data()
{
    // Where the pencil stands before the window's left edge, at the picture's top and bottom, in pixels (a tick is
    // 25.6).
    QTest::addColumn<int>("Top"); // the row it starts from
    QTest::addColumn<int>("AtTop");
    QTest::addColumn<int>("AtBottom");
    // The strips' yellow lines would reach it 1.5 to 4.5 ticks before the edge, where the labelled tick nearest
    // its end is a label step before the edge for two strips.
    QTest::newRow("a label step before the edge") << 40 << 7 << 140;
    // Below the first strip, 7 to 10 ticks before the edge: two label steps for the others, where only the pencil
    // crosses their ticks' lines in the first ten.
    QTest::newRow("two label steps before the edge") << 320 << 190 << 320;
    // Where it crosses them where a labelled tick would stand, and looks white there, it passes for that tick; the
    // strips then split on the window's width, two scales against two, and the two whose ticks start at their edge
    // number it.
    QTest::newRow("two label steps, the pencil at a labelled tick's place") << 320 << 220 << 330;
    QTest::newRow("two label steps, a steeper pencil") << 320 << 230 << 360;
}

void TestReaderStages::NumberedFromTheWindowsOwnEdge()
{
    // Beside the window's left edge lies a yellow pencil, slanted, that each strip's yellow line would reach if
    // it ran on. Every scale that is numbered from the window's edge puts the right edge at the total time in
    // ticks, none a label step further, and the first strip is numbered.
    QFETCH(int, Top);
    QFETCH(int, AtTop);
    QFETCH(int, AtBottom);
    const cv::Mat Window = WindowPicture(WindowSize, Params, -1);
    const int Edge = 400;
    cv::Mat Bgr(Window.rows + 80, Window.cols + Edge + 40, CV_8UC3, cv::Scalar::all(70));
    Window.copyTo(Bgr(cv::Rect(Edge, 40, Window.cols, Window.rows)));
    cv::line(Bgr, cv::Point(Edge - AtTop, Top), cv::Point(Edge - AtBottom, 647), cv::Scalar(0, 220, 230), 4);
    const cv::Mat3f Picture = Normalise(Bgr);
    const TStage<TPattern> Pattern = FindStrips(Picture);
    QVERIFY(Pattern);
    const TStage<TScales> Scales = FindScales(Picture, *Pattern);
    QVERIFY(Scales);
    const TStage<TNumbering> N = NumberByEdges(*Scales, false);
    QVERIFY2(N, N ? "" : N.Refusal().Reason.c_str());
    QVERIFY(!N->Absolute.empty());
    for (const TAbsolute& A : N->Absolute)
        QVERIFY2(std::fabs(A.RightEdge - 40) < 0.5, qPrintable(QString::number(A.RightEdge)));
}

void TestReaderStages::WhiteTicksInSubpixelColours()
{
    // A camera that resolves the monitor's subpixels sees a white tick in one subpixel's colour over a few rows
    // and another's over the next: at any one point it is as saturated as the coloured ticks. Along its length it
    // is white, and the scale is numbered by it.
    cv::Mat Window = WindowPicture(WindowSize, Params, -1);
    for (int Y = 0; Y < Window.rows; ++Y)
        for (int X = 0; X < Window.cols; ++X) {
            cv::Vec3b& P = Window.at<cv::Vec3b>(Y, X);
            if (P[0] > 200 && P[1] > 200 && P[2] > 200)
                P = cv::Vec3b(0, 0, 0), P[Y / 3 % 3] = 255;
        }
    const cv::Mat3f Picture = Normalise(Photograph(Window, AtAnAngle(0, 0, 1, 0.6)));
    const TStage<TPattern> Pattern = FindStrips(Picture);
    QVERIFY(Pattern);
    const TStage<TScales> Scales = FindScales(Picture, *Pattern);
    QVERIFY(Scales);
    const TStage<TNumbering> N = NumberByEdges(*Scales, false);
    QVERIFY2(N, N ? "" : N.Refusal().Reason.c_str());
    QVERIFY(N->Absolute.size() >= 4);
    QVERIFY2(std::fabs(WindowRightEdge(N->Absolute) - 40) < 0.5, qPrintable(QString::number(WindowRightEdge(N->Absolute))));
}

void TestReaderStages::MarksInTheGaps_data()
{
    QTest::addColumn<int>("Elapsed"); // -1: the black window, -2: the flash
    QTest::addColumn<int>("Seen");
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<int>("Surround"); // the grey around the window
    QTest::addColumn<int>("Parted");   // how far the lens moves the red left and the blue right, in pixels
    QTest::newRow("line") << 400 << int(TSeen::Sweep) << WindowSize << 40 << 0;
    // (1,080 rows high, the window's bottom row stands a hair short of half the strips' spacing below the bottom
    // strip's centre line.)
    QTest::newRow("line, 1080 rows, a light bezel about them")
        << 400 << int(TSeen::Sweep) << QSize(1920, 1080) << 160 << 0;
    // Chromatic aberration that parts the line's colours by more than its width: nothing white in the gaps.
    QTest::newRow("line, its colours parted") << 400 << int(TSeen::Sweep) << WindowSize << 40 << 3;
    QTest::newRow("black") << -1 << int(TSeen::Black) << WindowSize << 40 << 0;
    QTest::newRow("black, its colours parted") << -1 << int(TSeen::Black) << WindowSize << 40 << 3;
    QTest::newRow("flash") << -2 << int(TSeen::Flash) << WindowSize << 40 << 0;
}

void TestReaderStages::MarksInTheGaps()
{
    QFETCH(int, Elapsed);
    QFETCH(int, Seen);
    QFETCH(QSize, Size);
    QFETCH(int, Surround);
    QFETCH(int, Parted);
    const cv::Mat Window = Elapsed == -2 ? FlashPicture(Size, Params) : WindowPicture(Size, Params, Elapsed);
    TCamera Camera = AtAnAngle(10, 30, 0.9, 0.6);
    Camera.Surround = std::uint8_t(Surround);
    cv::Mat Photo = Photograph(Window, Camera);
    if (Parted > 0) {
        std::vector<cv::Mat> Colours;
        cv::split(Photo, Colours);
        for (const int C : {0, 2}) {
            const cv::Mat Move = (cv::Mat_<double>(2, 3) << 1, 0, C == 0 ? Parted : -Parted, 0, 1, 0);
            cv::warpAffine(Colours[std::size_t(C)], Colours[std::size_t(C)], Move, Photo.size(), cv::INTER_LINEAR,
                           cv::BORDER_REPLICATE);
        }
        cv::merge(Colours, Photo);
    }
    const cv::Mat3f Picture = Normalise(Photo);
    const TStage<TPattern> Pattern = FindStrips(Picture);
    QVERIFY(Pattern);
    const TStage<TScales> Scales = FindScales(Picture, *Pattern);
    QVERIFY(Scales);
    const TStage<std::vector<TGapMark>> Marks = FindMarks(Picture, *Scales);
    // The strips alone tell the flash, as where its light takes the ticks away.
    QCOMPARE(GapsLit(Picture, *Pattern), Seen == int(TSeen::Flash));
    if (Seen != int(TSeen::Sweep)) {
        QVERIFY(!Marks);
        QCOMPARE(int(Marks.Refusal().Seen), Seen);
        return;
    }
    QVERIFY2(Marks, Marks ? "" : Marks.Refusal().Reason.c_str());
    // The line in all four gaps (above, between and below the strips), and nothing else.
    QCOMPARE(Marks->size(), std::size_t(4));
    for (std::size_t I = 0; I < Marks->size(); ++I)
        QCOMPARE((*Marks)[I].Gap, double(I));
}

void TestReaderStages::TickGlowTakenOffTheGap_data()
{
    // A gap's row 40 pixels below a scale line, both 600 samples from x 0 to 599; the ticks' glow along the row
    // (a labelled tick's five times as bright as the others'), and a mark Beside pixels right of a labelled
    // tick, Wide pixels wide before the blur. Tick K stands at 4 + 8.3 K + Growth K^2.
    QTest::addColumn<double>("Growth");
    QTest::addColumn<double>("Beside");
    QTest::addColumn<double>("Wide");
    QTest::newRow("the line beside a labelled tick") << 0.0 << 3.0 << 0.0;
    QTest::newRow("the line on the other side, the ticks in perspective") << 0.004 << -3.5 << 0.0;
    QTest::newRow("a bar smeared over two ticks") << 0.0 << 5.0 << 16.0;
}

void TestReaderStages::TickGlowTakenOffTheGap()
{
    QFETCH(double, Growth);
    QFETCH(double, Beside);
    QFETCH(double, Wide);
    auto TickAt = [&](int K) { return 4 + 8.3 * K + Growth * K * K; };
    TScale Scale;
    Scale.A = {0, 0};
    Scale.B = {599, 0};
    Scale.Steps = 600;
    for (int K = 0; TickAt(K) < 596; ++K) {
        TPeak P;
        P.U = TickAt(K);
        Scale.Ticks.push_back(P);
        Scale.Index.push_back(K);
    }
    const double Line = TickAt(30) + Beside;
    std::vector<double> Row(600), Bare(600);
    for (std::size_t X = 0; X < Row.size(); ++X) {
        const double U = double(X);
        Bare[X] = 0.05 + 0.0001 * U;
        for (std::size_t K = 0; K < Scale.Ticks.size(); ++K)
            Bare[X] += (K % 5 == 0 ? 0.15 : 0.03) * std::exp(-std::pow(U - Scale.Ticks[K].U, 2) / (2 * 2.5 * 2.5));
        // The mark: a box Wide pixels wide, blurred by a Gaussian of 1.5 (a two-pixel line where Wide is 0).
        const double Half = std::max(Wide, 2.0) / 2, S = 1.5 * std::sqrt(2.0);
        Row[X] = Bare[X] + 0.6 * 0.5 * (std::erf((U - Line + Half) / S) - std::erf((U - Line - Half) / S));
    }
    const cv::Vec3d Vertical(0, 1, 0); // the screen's verticals, upright
    auto CentreOn = [&](const std::vector<double>& Profile) {
        std::vector<TPeak> Found(1);
        Found[0].U = std::round(Line);
        Centre(Found, Profile);
        return Found[0].U;
    };
    const double Taken = CentreOn(LessTickGlow(Row, {0, 40}, {599, 40}, Scale, Vertical));
    // Centred on the brightness as it is, the glow pulls the mark towards the labelled tick; less it, the mark
    // stands where it is.
    const double Pulled = CentreOn(Row);
    QVERIFY2(std::fabs(Pulled - Line) > 0.2, qPrintable(QString::number(Pulled - Line)));
    QVERIFY2(std::fabs(Taken - Line) < 0.05, qPrintable(QString::number(Taken - Line)));
    // Where the mark is not, the glow is gone: the row stands at the profile's background, the line's brightness
    // aside.
    const std::vector<double> Less = LessTickGlow(Bare, {0, 40}, {599, 40}, Scale, Vertical);
    const double Black = Background(Bare);
    for (std::size_t X = 100; X < 500; ++X)
        QVERIFY2(std::fabs(Less[X] - Black) < 0.01, qPrintable(QString("%1: %2").arg(X).arg(Less[X] - Black)));
    // Ticks not numbered leave the row as it is.
    Scale.Index.clear();
    QVERIFY(LessTickGlow(Row, {0, 40}, {599, 40}, Scale, Vertical) == Row);
}

void TestReaderStages::LineFollowedToItsEnds_data()
{
    // Upright lines of two window pixels on black, x from y0 to y1 each (y1 > y0), white or as bright as given;
    // the window's edge at row 30, the bezel's flat grey above it. Followed up from (100, 140).
    QTest::addColumn<QList<QList<int>>>("Lines"); // x, y0, y1
    QTest::addColumn<QList<QList<int>>>("Ends");  // x, y of each line seen in turn
    QTest::addColumn<bool>("Followed");
    QTest::addColumn<bool>("Broken");
    QTest::addColumn<int>("Brief"); // other lines seen at once where the line stops, too short a way to be taken
    QTest::addColumn<bool>("Border"); // followed to the picture's border
    QTest::newRow("one frame's line, to the edge")
        << QList<QList<int>>{{100, 30, 150}} << QList<QList<int>>{{100, 30}} << true << false << 0 << false;
    QTest::newRow("another frame's line above it")
        << QList<QList<int>>{{100, 80, 150}, {88, 30, 80}} << QList<QList<int>>{{100, 80}, {88, 30}} << true << false
        << 0 << false;
    QTest::newRow("two frames' lines above it")
        << QList<QList<int>>{{100, 90, 150}, {92, 60, 90}, {84, 30, 60}}
        << QList<QList<int>>{{100, 90}, {92, 60}, {84, 30}} << true << false << 0 << false;
    QTest::newRow("not seen beyond the strip, another frame's is")
        << QList<QList<int>>{{88, 30, 145}} << QList<QList<int>>{{88, 30}} << false << false << 0 << false;
    QTest::newRow("a speck beyond its end")
        << QList<QList<int>>{{100, 50, 150}, {92, 44, 45}} << QList<QList<int>>{{100, 50}}
        << true << false << 0 << false;
    // Another frame's line where the line stops, in the window's last rows only: too short to be taken, and
    // where the line ends is not clear.
    QTest::newRow("another frame's line, the edge cuts it short")
        << QList<QList<int>>{{100, 34, 150}, {92, 30, 34}} << QList<QList<int>>{{100, 34}}
        << true << true << 1 << false;
    // The same in the last two rows: seen a step, too short even to tell it from a speck.
    QTest::newRow("another frame's line in the last two rows")
        << QList<QList<int>>{{100, 32, 150}, {92, 30, 32}} << QList<QList<int>>{{100, 32}}
        << true << false << 1 << false;
    // The same, dimmed by the blur with the bezel beyond those rows: under half the line's brightness.
    QTest::newRow("another frame's line in the last rows, dim")
        << QList<QList<int>>{{100, 32, 150}, {92, 30, 33, 40}} << QList<QList<int>>{{100, 32}}
        << true << false << 1 << false;
    // As dim beside the line all the way, and on to the edge: the line's own smeared bar, its end brighter.
    QTest::newRow("dim beside the line all the way")
        << QList<QList<int>>{{100, 32, 150}, {92, 30, 150, 40}} << QList<QList<int>>{{100, 32}}
        << true << false << 0 << false;
    // Something as dim beside the line where the line dips for a row or two, and goes on.
    QTest::newRow("dim beside the line where it dips")
        << QList<QList<int>>{{100, 30, 70}, {100, 73, 150}, {92, 69, 74, 40}} << QList<QList<int>>{{100, 30}}
        << true << false << 0 << false;
    QTest::newRow("out of reach aside")
        << QList<QList<int>>{{100, 80, 150}, {60, 30, 80}} << QList<QList<int>>{{100, 80}}
        << true << false << 0 << false;
    QTest::newRow("to the picture's border") << QList<QList<int>>{{100, 0, 150}} << QList<QList<int>>{} << true
                                             << false << 0 << true;
    // Not seen beyond the strip, nor anything else: where the line ends is not known, though the picture goes on.
    QTest::newRow("not seen") << QList<QList<int>>{} << QList<QList<int>>{} << true << false << 0 << false;
}

void TestReaderStages::LineFollowedToItsEnds()
{
    QFETCH(QList<QList<int>>, Lines);
    QFETCH(QList<QList<int>>, Ends);
    QFETCH(bool, Followed);
    QFETCH(bool, Broken);
    QFETCH(int, Brief);
    QFETCH(bool, Border);
    cv::Mat3f Picture(200, 200, cv::Vec3f::all(0.02f));
    const bool Bezel = std::none_of(Lines.begin(), Lines.end(), [](const QList<int>& L) { return L[1] == 0; });
    if (Bezel)
        Picture(cv::Rect(0, 0, 200, 30)).setTo(cv::Vec3f::all(0.25f));
    for (const QList<int>& L : Lines)
        Picture(cv::Rect(L[0] - 1, L[1], 2, L[2] - L[1])).setTo(cv::Vec3f::all(L.size() > 3 ? L[3] / 100.0f : 0.9f));
    cv::GaussianBlur(Picture, Picture, cv::Size(0, 0), 0.8);
    const TLineEnds Got = LineEnds(Picture, Point2d(100, 140), Point2d(0, -1), Point2d(1, 0), 2.5, 0.85, 20);
    QString Seen;
    for (const Point2d& E : Got.Ends)
        Seen += QString("(%1, %2) ").arg(E.x, 0, 'f', 1).arg(E.y, 0, 'f', 1);
    QVERIFY2(int(Got.Ends.size()) == Ends.size(), qPrintable(Seen));
    for (int I = 0; I < Ends.size(); ++I)
        QVERIFY2(std::fabs(Got.Ends[std::size_t(I)].x - Ends[I][0]) < 1 &&
                     std::fabs(Got.Ends[std::size_t(I)].y - Ends[I][1]) < 2.5,
                 qPrintable(Seen));
    if (!Ends.isEmpty())
        QCOMPARE(Got.Followed, Followed);
    QCOMPARE(Got.Broken, Broken);
    QCOMPARE(int(Got.Brief.size()), Brief);
    QCOMPARE(Got.Border, Border);
    for (const Point2d& B : Got.Brief)
        QVERIFY2(std::fabs(B.x - 92) < 1, qPrintable(QString::number(B.x)));
}

void TestReaderStages::MarksSeenAcrossTheGap()
{
    // On black, a line through the gap's rows at x 50, a labelled tick's end at x 80 that reaches from above
    // just past the gap's middle row (100), and a speck at x 110; the gap reaches 10 rows either way.
    cv::Mat3f Picture(200, 160, cv::Vec3f::all(0.02f));
    Picture(cv::Rect(49, 0, 2, 200)).setTo(cv::Vec3f::all(0.9f));
    Picture(cv::Rect(79, 0, 2, 102)).setTo(cv::Vec3f::all(0.9f));
    Picture(cv::Rect(109, 99, 2, 2)).setTo(cv::Vec3f::all(0.9f));
    cv::GaussianBlur(Picture, Picture, cv::Size(0, 0), 0.8);
    auto Mark = [](double X) {
        TGapMark M;
        M.Where = Point2d(X, 100);
        M.Along = Point2d(1, 0);
        M.Reach = 10;
        M.Background = 0.02;
        return M;
    };
    QVERIFY(SeenAcrossTheGap(Picture, Mark(50), Point2d(0, -1)));
    QVERIFY(!SeenAcrossTheGap(Picture, Mark(80), Point2d(0, -1)));
    QVERIFY(!SeenAcrossTheGap(Picture, Mark(110), Point2d(0, -1)));
}

void TestReaderStages::LineWidths_data()
{
    // Bars on the gap's black (0.02) from x0 to x1 at a brightness each, blurred by sigma 0.5, striped by the
    // monitor's subpixels (every third column dark, a window pixel of three picture pixels) where Striped; a mark
    // found at x 100 on a bump 4 pixels wide. Measured across dips narrower than Dip; the widths each within a
    // range.
    QTest::addColumn<QList<QList<double>>>("Bars"); // x0, x1, brightness
    QTest::addColumn<bool>("Striped");
    QTest::addColumn<double>("Dip");
    QTest::addColumn<QList<double>>("Half");
    QTest::addColumn<QList<double>>("Foot");
    QTest::newRow("the line") << QList<QList<double>>{{99, 101, 0.9}} << false << 6.0 << QList<double>{1.8, 2.6}
                              << QList<double>{2.2, 4.2};
    // A bar the exposure smeared wide: the bump is no measure of it, nor are the stripes' dips.
    QTest::newRow("a smeared bar, striped") << QList<QList<double>>{{70, 130, 0.3}} << true << 6.0
                                            << QList<double>{59, 61} << QList<double>{59.5, 62};
    // At the window's edge, with something brighter beyond it.
    QTest::newRow("the line beside something brighter") << QList<QList<double>>{{99, 101, 0.9}, {106, 300, 0.95}}
                                                        << false << 2.0 << QList<double>{1.8, 2.6}
                                                        << QList<double>{2.2, 4.2};
    QTest::newRow("the stripes' dips taken") << QList<QList<double>>{{70, 130, 0.3}} << true << 0.0
                                             << QList<double>{0, 6} << QList<double>{0, 6};
    // The frames an exposure saw side by side: each its own bar, the dips between them wider than two window
    // pixels; at the foot, the earlier frame seen for a little of the exposure only.
    QTest::newRow("two frames' lines") << QList<QList<double>>{{99, 101, 0.9}, {111, 113, 0.9}} << false << 6.0
                                       << QList<double>{1.8, 2.6} << QList<double>{2.2, 4.2};
    QTest::newRow("three frames' lines, run together")
        << QList<QList<double>>{{91, 97, 0.2}, {97, 103, 0.9}, {103, 109, 0.9}} << false << 6.0
        << QList<double>{11, 13} << QList<double>{17, 19};
}

void TestReaderStages::LineWidths()
{
    QFETCH(QList<QList<double>>, Bars);
    QFETCH(bool, Striped);
    QFETCH(double, Dip);
    QFETCH(QList<double>, Half);
    QFETCH(QList<double>, Foot);
    const cv::Mat3f Picture = BarsInAGap(Bars, Striped, cv::Rect(98, 0, 4, 60));
    const TLineWidth Got = LineWidth(Picture, MarkInAGap(100, 0, 4), Point2d(0, -1), Dip);
    QVERIFY2(Got.Half >= Half[0] && Got.Half <= Half[1] && Got.Foot >= Foot[0] && Got.Foot <= Foot[1],
             qPrintable(QString("half %1, foot %2").arg(Got.Half).arg(Got.Foot)));
}

void TestReaderStages::MarksOnOneBarAreOne_data()
{
    // Bars as for the widths above; marks found at x in a gap each, so many pixels wide. What is kept: a mark at x
    // each (to a pixel), left to right.
    QTest::addColumn<QList<QList<double>>>("Bars"); // x0, x1, brightness
    QTest::addColumn<bool>("Striped");
    QTest::addColumn<double>("Dip");
    QTest::addColumn<QList<QList<double>>>("Marks"); // x, gap, width
    QTest::addColumn<QList<double>>("Kept");
    // A smeared bar that its dips parted into two marks in the gap's row: one mark, at the bar's middle, not at
    // the marks'.
    QTest::newRow("a smeared bar, parted") << QList<QList<double>>{{70, 130, 0.3}} << true << 6.0
                                           << QList<QList<double>>{{82, 1, 24}, {112, 1, 36}} << QList<double>{100};
    QTest::newRow("a smeared bar, parted thrice")
        << QList<QList<double>>{{70, 130, 0.3}} << true << 6.0
        << QList<QList<double>>{{75, 1, 10}, {100, 1, 10}, {122, 1, 10}} << QList<double>{100};
    QTest::newRow("one bar in two gaps") << QList<QList<double>>{{70, 130, 0.3}} << true << 6.0
                                         << QList<QList<double>>{{82, 1, 24}, {112, 2, 36}} << QList<double>{82, 112};
    // Measured down to its dips, the bar is many marks.
    QTest::newRow("the stripes' dips taken") << QList<QList<double>>{{70, 130, 0.3}} << true << 0.0
                                             << QList<QList<double>>{{82, 1, 24}, {112, 1, 36}}
                                             << QList<double>{82, 112};
    // The frames an exposure saw side by side stay apart: the lines' own, and the black between them.
    QTest::newRow("two frames' lines") << QList<QList<double>>{{99, 101, 0.9}, {111, 113, 0.9}} << false << 6.0
                                       << QList<QList<double>>{{100, 1, 4}, {112, 1, 4}} << QList<double>{100, 112};
    // Bumps on a wide glow (a bezel's light in the gap's row) span little of it: they are no bar's pieces.
    QTest::newRow("bumps on a glow") << QList<QList<double>>{{70, 270, 0.3}, {150, 153, 0.45}, {165, 168, 0.45}}
                                     << false << 6.0 << QList<QList<double>>{{151.5, 1, 4}, {166.5, 1, 4}}
                                     << QList<double>{151.5, 166.5};
}

void TestReaderStages::MarksOnOneBarAreOne()
{
    QFETCH(QList<QList<double>>, Bars);
    QFETCH(bool, Striped);
    QFETCH(double, Dip);
    QFETCH(QList<QList<double>>, Marks);
    QFETCH(QList<double>, Kept);
    std::vector<TGapMark> Found;
    for (const QList<double>& M : Marks)
        Found.push_back(MarkInAGap(M[0], M[1], M[2]));
    const std::vector<TGapMark> Out = OneMarkABar(BarsInAGap(Bars, Striped), Found, cv::Vec3d(0, 1, 0), Dip);
    QString Got;
    for (const TGapMark& M : Out)
        Got += QString(" %1").arg(M.Where.x);
    QCOMPARE(qsizetype(Out.size()), Kept.size());
    for (qsizetype K = 0; K < Kept.size(); ++K)
        QVERIFY2(std::fabs(Out[std::size_t(K)].Where.x - Kept[K]) <= 1 && Out[std::size_t(K)].Where.y == 30,
                 qPrintable(Got));
}

void TestReaderStages::VerifyWantsTheLineInEveryGap_data()
{
    QTest::addColumn<QList<QList<int>>>("Gaps"); // of each line found
    QTest::addColumn<double>("Ticks");           // where the lines stand, the window's right edge at 40
    QTest::addColumn<bool>("Given");
    QTest::addColumn<QList<int>>("Followed"); // of each line: 1 to the window's top row, 2 to its bottom row
    QTest::addColumn<double>("Later");        // ms each line reads later than the one above it
    QTest::newRow("every gap") << QList<QList<int>>{{0, 1, 2, 3}} << 4.0 << true << QList<int>{} << 17.0;
    QTest::newRow("between the strips only") << QList<QList<int>>{{1, 2}} << 4.0 << true << QList<int>{} << 17.0;
    QTest::newRow("one gap") << QList<QList<int>>{{1}} << 4.0 << false << QList<int>{} << 17.0;
    QTest::newRow("above the strips only") << QList<QList<int>>{{0, 1}} << 4.0 << false << QList<int>{} << 17.0;
    QTest::newRow("every gap but one") << QList<QList<int>>{{0, 1, 3}} << 4.0 << true << QList<int>{} << 17.0;
    QTest::newRow("two lines, a frame torn") << QList<QList<int>>{{0, 1}, {2, 3}} << 4.0 << true << QList<int>{} << 17.0;
    QTest::newRow("two lines, one of them in one gap")
        << QList<QList<int>>{{0, 1, 2}, {3}} << 4.0 << false << QList<int>{} << 17.0;
    QTest::newRow("two lines side by side")
        << QList<QList<int>>{{0, 1, 2}, {1, 2, 3}} << 4.0 << false << QList<int>{} << 17.0;
    // At the right edge the gaps' ends may lose the line, but beyond it stands the bezel, and its highlight.
    QTest::newRow("one gap at the right edge") << QList<QList<int>>{{1}} << 39.9 << true << QList<int>{} << 17.0;
    QTest::newRow("one gap past the right edge") << QList<QList<int>>{{1}} << 40.5 << false << QList<int>{} << 17.0;
    QTest::newRow("above the strips alone at the right edge")
        << QList<QList<int>>{{0}} << 39.9 << false << QList<int>{} << 17.0;
    QTest::newRow("two gaps at the right edge") << QList<QList<int>>{{1, 2}} << 40.2 << true << QList<int>{} << 17.0;
    QTest::newRow("two gaps past the right edge") << QList<QList<int>>{{1, 2}} << 40.5 << false << QList<int>{} << 17.0;
    // (Unless it is followed to the window's top row and the edge was found just short of a labelled tick,
    // whose box may hide the yellow line's end: the edge was then found short.)
    QTest::newRow("two gaps past the right edge, followed to the top")
        << QList<QList<int>>{{1, 2}} << 40.5 << true << QList<int>{1} << 17.0;
    QTest::newRow("two gaps past the right edge, followed to the top, a tick and a half past a label")
        << QList<QList<int>>{{1, 2}} << 42.06 << false << QList<int>{1} << 17.0;
    // A line followed beyond the outer strip to the window's edge is seen in the gap there.
    QTest::newRow("two lines, the lower one followed to the bottom")
        << QList<QList<int>>{{0, 1}, {2}} << 4.0 << true << QList<int>{1, 2} << 17.0;
    QTest::newRow("two lines, the lower one in one gap, not followed")
        << QList<QList<int>>{{0, 1}, {2}} << 4.0 << false << QList<int>{1, 0} << 17.0;
    QTest::newRow("followed to the bottom, not seen between the first strips")
        << QList<QList<int>>{{2}} << 4.0 << false << QList<int>{2} << 17.0;
    // The display changed while the camera read the rows about an outer strip: the rows beyond it saw the other
    // frame, in the outer gap alone.
    QTest::newRow("two lines, the upper one above the strips alone, followed to the top")
        << QList<QList<int>>{{0}, {1, 2, 3}} << 4.0 << true << QList<int>{1, 0} << 17.0;
    QTest::newRow("two lines, the lower one below the strips alone, followed to the bottom")
        << QList<QList<int>>{{0, 1, 2}, {3}} << 4.0 << true << QList<int>{0, 2} << 17.0;
    QTest::newRow("two lines, the upper one above the strips alone, not followed")
        << QList<QList<int>>{{0}, {1, 2, 3}} << 4.0 << false << QList<int>{} << 17.0;
    QTest::newRow("two lines, the upper one above the strips alone, the other not in every gap")
        << QList<QList<int>>{{0}, {1, 3}} << 4.0 << false << QList<int>{1, 0} << 17.0;
    QTest::newRow("two lines side by side in one gap, followed up and down")
        << QList<QList<int>>{{2}, {2}} << 4.0 << false << QList<int>{1, 2} << 17.0;
    QTest::newRow("two lines, the upper one above the strips alone and later")
        << QList<QList<int>>{{0}, {1, 2, 3}} << 4.0 << false << QList<int>{1, 0} << -17.0;
}

void TestReaderStages::VerifyWantsTheLineInEveryGap()
{
    QFETCH(QList<QList<int>>, Gaps);
    QFETCH(double, Ticks);
    QFETCH(bool, Given);
    QFETCH(QList<int>, Followed);
    QFETCH(double, Later);
    std::vector<TLineFound> Lines;
    for (const QList<int>& G : Gaps) {
        TLineFound L;
        const qsizetype I = qsizetype(Lines.size());
        const int Edges = I < Followed.size() ? Followed[I] : 0;
        L.ToTop = Edges & 1;
        L.ToBottom = Edges & 2;
        L.Reading.Ms = Ticks * 25 + Later * double(I);
        L.Ticks = Ticks;
        L.Gaps.assign(G.begin(), G.end());
        L.Group = int(Lines.size());
        Lines.push_back(L);
    }
    // (The window's right edge at 40 ticks, or a tick and a half past that label where a line stands past 41.)
    const double RightEdge = Ticks > 41 ? 41.5 : 40;
    TTimeBase Base{25, "--grid", 0, {}};
    for (int Strip = 0; Strip < 3; ++Strip)
        Base.Absolute.push_back({nullptr, 0, RightEdge, NAN, nullptr});
    const TReadOptions Options(0, 25);
    const TStage<std::vector<TLineReading>> Out = Verify(Lines, {3, &Base, &Options});
    QCOMPARE(bool(Out), Given);
    if (!Given)
        QCOMPARE(Out.Refusal().Seen, TSeen::Sweep);
}

void TestReaderStages::AMarkInOneGapIsNoReading()
{
    // The black window, with a reflection on the screen's glass: a narrow bright streak from the top down to the
    // gap below the first strip, over the strip. It is seen in two gaps, as a line is, but not in the gap below
    // the second strip, where the sweep's line would be too.
    cv::Mat Window = WindowPicture(WindowSize, Params, -1);
    const TStage<TPattern> Drawn = FindStrips(Normalise(Window));
    QVERIFY(Drawn);
    const int Gap1 = int((Drawn->Strips[0].Yellow.Line.P.y + Drawn->Strips[1].Yellow.Line.P.y) / 2);
    cv::rectangle(Window, cv::Rect(500, 0, 3, Gap1 + 20), cv::Scalar::all(255), cv::FILLED);
    const cv::Mat Photo = Photograph(Window, AtAnAngle(10, 30, 0.9, 0.6));
    for (const TReadOptions& Options : {TReadOptions(0, 25), TReadOptions(1000, 0)}) {
        const TFrameReading R = ReadFrame(Photo, Options);
        QVERIFY2(R.Lines.empty(), qPrintable(QString::number(R.Lines.empty() ? 0 : R.Lines[0].Ms)));
    }
}

// An exposure of 12 ms on a display that changes every 6 ms, the picture sharp: three lines side by side, each a
// third as bright, far enough apart for black between them. The exposure began at the first, and ended at the last.
void TestReaderStages::FramesSideBySideReadAtTheFirst()
{
    const TTestParameters Coarse{60000, 20, 1000, 50};
    cv::Mat3f Sum(WindowSize.height(), WindowSize.width(), cv::Vec3f(0, 0, 0));
    for (const int Ms : {800, 806, 812}) {
        cv::Mat3f Frame;
        WindowPicture(WindowSize, Coarse, Ms).convertTo(Frame, CV_32FC3, 1.0 / 3);
        Sum += Frame;
    }
    cv::Mat Window;
    Sum.convertTo(Window, CV_8UC3);
    for (const TCamera& Camera : {AtAnAngle(0, 0, 1, 0.6), AtAnAngle(10, 30, 0.9, 0.6)}) {
        const TFrameReading R = ReadFrame(Photograph(Window, Camera), TReadOptions(0, Coarse.GridTick));
        QCOMPARE(R.Seen, TSeen::Sweep);
        QCOMPARE(int(R.Lines.size()), 1);
        const TLineReading& L = R.Lines[0];
        const QString Read = QString("%1 +- %2, smear %3").arg(L.Ms).arg(L.Uncertainty).arg(L.SmearMs);
        QVERIFY2(std::fabs(L.Ms - 800) <= L.Uncertainty && L.Uncertainty < 4, qPrintable(Read));
        QVERIFY2(std::fabs(L.SmearMs - 12) <= 2, qPrintable(Read));
    }
}

using TLabelList = QList<QPair<int, int>>;

void TestReaderStages::LabelsAgreeingOnAnotherNumbering_data()
{
    // Labels read at ticks 5, 10, ..., as tick, value; the scale's time of a tick 40 ms.
    QTest::addColumn<TLabelList>("Labels");
    QTest::addColumn<int>("Agree");
    QTest::addColumn<int>("Consistent");
    QTest::newRow("all right") << TLabelList{{5, 200}, {10, 400}, {15, 600}} << 3 << 0;
    QTest::newRow("numbered a label step off")
        << TLabelList{{5, 400}, {10, 600}, {15, 800}, {20, 1000}} << 0 << 4;
    QTest::newRow("another time of a tick") << TLabelList{{5, 125}, {10, 250}, {15, 375}} << 0 << 3;
    QTest::newRow("both, and one right") << TLabelList{{5, 250}, {10, 375}, {20, 625}, {25, 1000}}
                                         << 1 << 3;
    // Small blurred labels, each read wrong its own way (as a photo at 4 pixels a digit gave them).
    QTest::newRow("misread each its own way")
        << TLabelList{{20, 300}, {25, 2300}, {55, 3330}, {55, 2224}, {50, 2466}, {5, 395}, {45, 2305},
                                  {40, 1406}, {30, 5290}, {15, 430}, {10, 400}, {50, 2000}}
        << 2 << 0;
    QTest::newRow("one label read twice alike") << TLabelList{{20, 300}, {20, 300}, {20, 300}} << 0 << 0;
}

void TestReaderStages::LabelsAgreeingOnAnotherNumbering()
{
    QFETCH(TLabelList, Labels);
    QFETCH(int, Agree);
    QFETCH(int, Consistent);
    std::vector<TLabelSeen> Seen;
    for (const auto& [Tick, Value] : Labels)
        Seen.push_back({Point2d(0, 0), Tick, Value});
    const TLabelCheck C = CompareLabels(Seen, 40);
    QCOMPARE(C.Agree, Agree);
    QCOMPARE(C.Disagree, int(Labels.size()) - Agree);
    QVERIFY2(Consistent == 0 ? C.Consistent < 3 : C.Consistent == Consistent, qPrintable(QString::number(C.Consistent)));
    QCOMPARE(C.AgreeTicks, Agree);
}

void TestReaderStages::LabelsOverruleAWrongGrid_data()
{
    QTest::addColumn<double>("Blur"); // the camera's defocus, in picture pixels
    QTest::newRow("sharp") << 0.0;
    QTest::newRow("blurred") << 2.5;
}

void TestReaderStages::LabelsOverruleAWrongGrid()
{
    QFETCH(double, Blur);
    static const TDigitGlyphs Digits = DialogDigits();
    cv::Mat Photo = Photograph(WindowPicture(WindowSize, Params, 612), AtAnAngle(10, 30, 0.9, 0.6));
    if (Blur > 0)
        cv::GaussianBlur(Photo, Photo, cv::Size(0, 0), Blur);
    TReadOptions Options(0, 25);
    Options.Digits = &Digits;
    const TFrameReading Right = ReadFrame(Photo, Options);
    QCOMPARE(Right.Lines.size(), std::size_t(1));
    QVERIFY2(std::fabs(Right.Lines[0].Ms - 612) < 1, qPrintable(QString::number(Right.Lines[0].Ms)));
    // A --grid that is not the window's would scale every reading wrong; the labels say so, whether it is a
    // divisor of the window's, a multiple, or neither.
    for (const int Grid : {10, 20, 30, 40, 50}) {
        Options.GridMs = Grid;
        const TFrameReading Wrong = ReadFrame(Photo, Options);
        QVERIFY2(Wrong.Lines.empty(), qPrintable(QStringLiteral("--grid %1: %2").arg(Grid).arg(
                                          Wrong.Lines.empty() ? 0 : Wrong.Lines[0].Ms)));
        QCOMPARE(Wrong.Seen, TSeen::Sweep);
        QVERIFY2(QString::fromStdString(Wrong.Reason).contains("labels"), Wrong.Reason.c_str());
    }
}

void TestReaderStages::LabelsWholeConfirmTheNumbering_data()
{
    QTest::addColumn<double>("Blur"); // the camera's defocus, in picture pixels
    QTest::newRow("sharp") << 0.0;
    QTest::newRow("blurred") << 2.5;
}

void TestReaderStages::LabelsWholeConfirmTheNumbering()
{
    // Each label compared whole with its tick's number at the scales' numbering and at those a label step or a
    // few off: the scales' own wins where it is right, and loses to the one the labels show where the scales are
    // numbered a label step off.
    QFETCH(double, Blur);
    static const TDigitGlyphs Digits = DialogDigits();
    cv::Mat Photo = Photograph(WindowPicture(WindowSize, Params, 612), AtAnAngle(10, 30, 0.9, 0.6));
    if (Blur > 0)
        cv::GaussianBlur(Photo, Photo, cv::Size(0, 0), Blur);
    const cv::Mat3f Picture = Normalise(Photo);
    const TStage<TPattern> Pattern = FindStrips(Picture);
    QVERIFY(Pattern);
    const TStage<TScales> Scales = FindScales(Picture, *Pattern);
    QVERIFY(Scales);
    const TStage<TNumbering> N = NumberByEdges(*Scales, true);
    QVERIFY(N);
    const double Pixel = MeasureWindowPixel(Picture, N->Absolute, Scales->Vertical);
    const TLabelCheck Right = CheckLabels(Picture, N->Absolute, Scales->Vertical, Pixel, Digits, 25);
    QVERIFY2(Right.Compared >= 10, qPrintable(QString::number(Right.Compared)));
    QVERIFY2(2 * Right.AsScale >= Right.Compared && Right.AsScale >= 2 * Right.AsOther,
             qPrintable(QStringLiteral("%1 of %2, other %3").arg(Right.AsScale).arg(Right.Compared).arg(Right.AsOther)));
    // Their pixels added up, the scales' numbering stands out of every other by more than chance could make.
    QVERIFY2(Right.Apart >= 3, qPrintable(QString::number(Right.Apart)));
    std::vector<TAbsolute> Off = N->Absolute;
    for (TAbsolute& A : Off)
        A.Offset += 5, A.RightEdge += 5;
    const TLabelCheck Wrong = CheckLabels(Picture, Off, Scales->Vertical, Pixel, Digits, 25);
    QVERIFY2(Wrong.Compared >= 10, qPrintable(QString::number(Wrong.Compared)));
    QVERIFY2(4 * Wrong.AsScale < Wrong.Compared && 2 * Wrong.AsOther >= Wrong.Compared,
             qPrintable(QStringLiteral("%1 of %2, other %3").arg(Wrong.AsScale).arg(Wrong.Compared).arg(Wrong.AsOther)));
    QVERIFY2(Wrong.Apart < 0, qPrintable(QString::number(Wrong.Apart)));
    // The labels judged: the scales' numbering stands, the one a label step off does not.
    const std::optional<TRefusal> OnRight = JudgeLabels(Right, "--grid");
    QVERIFY2(!OnRight, OnRight ? OnRight->Reason.c_str() : "");
    QVERIFY(JudgeLabels(Wrong, "--grid"));
}

void TestReaderStages::LabelsJudged_data()
{
    // What the labels of a photo showed (the figures are those of camera-model photos), and whether the scale
    // stands.
    QTest::addColumn<int>("Agree");
    QTest::addColumn<int>("Disagree");
    QTest::addColumn<int>("Consistent"); // the most misread agreeing on one other numbering
    QTest::addColumn<int>("Compared");   // labels compared whole with the numberings near the scale's
    QTest::addColumn<int>("AsScale");    // ... that read best at the scale's own
    QTest::addColumn<int>("AsOther");    // ... at the one other numbering read best most often
    QTest::addColumn<double>("Apart");   // standard errors by which their fits, added up, favour the scale's
    QTest::addColumn<bool>("Stands");
    QTest::newRow("read right") << 20 << 1 << 0 << 24 << 22 << 1 << 12.0 << true;
    QTest::newRow("blurred, half read whole as the scale's") << 0 << 30 << 3 << 30 << 16 << 5 << 0.0 << true;
    QTest::newRow("blurred, a third read whole as the scale's, misread apart")
        << 0 << 43 << 6 << 48 << 18 << 8 << 0.0 << true;
    QTest::newRow("blurred, misread agreeing on another grid") << 0 << 41 << 30 << 42 << 14 << 6 << 0.0 << false;
    QTest::newRow("blurred, whole reads not twice any other's") << 0 << 87 << 2 << 87 << 21 << 14 << 0.0 << false;
    QTest::newRow("blurred, whole reads just twice another's") << 0 << 8 << 0 << 37 << 10 << 5 << 0.0 << false;
    QTest::newRow("blurred, fits added up well apart") << 0 << 87 << 2 << 87 << 21 << 14 << 3.5 << true;
    QTest::newRow("blurred, digits illegible, fits added up a standard error apart")
        << 0 << 87 << 2 << 87 << 21 << 14 << 1.2 << true;
    QTest::newRow("blurred, digits illegible, fits added up less apart") << 0 << 87 << 2 << 87 << 21 << 14 << 0.6 << false;
    QTest::newRow("blurred, two agree, a few misread on another, fits a little apart")
        << 2 << 40 << 6 << 42 << 14 << 10 << 2.3 << false;
    QTest::newRow("blurred, fits apart, misread agreeing on another grid")
        << 0 << 41 << 30 << 42 << 14 << 6 << 3.5 << false;
    QTest::newRow("blurred, too few compared whole") << 0 << 8 << 0 << 8 << 6 << 1 << 5.0 << false;
    QTest::newRow("a label step off, read right") << 0 << 20 << 20 << 24 << 2 << 20 << -9.0 << false;
}

void TestReaderStages::LabelsJudged()
{
    QFETCH(int, Agree);
    QFETCH(int, Disagree);
    QFETCH(int, Consistent);
    QFETCH(int, Compared);
    QFETCH(int, AsScale);
    QFETCH(int, AsOther);
    QFETCH(double, Apart);
    QFETCH(bool, Stands);
    TLabelCheck C;
    C.Agree = Agree;
    C.AgreeTicks = Agree;
    C.Disagree = Disagree;
    C.Consistent = Consistent;
    C.Compared = Compared;
    C.AsScale = AsScale;
    C.AsOther = AsOther;
    C.Apart = Apart;
    const std::optional<TRefusal> Verdict = JudgeLabels(C, "--grid");
    QVERIFY2(Verdict.has_value() != Stands, Verdict ? Verdict->Reason.c_str() : "no refusal");
    if (Verdict)
        QVERIFY2(QString::fromStdString(Verdict->Reason).contains("labels read"), Verdict->Reason.c_str());
}

void TestReaderStages::LabelsReadAPixelOffTheirCrossings_data()
{
    QTest::addColumn<double>("Degrees"); // how far the screen's vertical is taken off its true direction
    QTest::newRow("true") << 0.0;
    for (double D : {-6.0, -3.0, 3.0, 6.0})
        QTest::newRow(qPrintable(QStringLiteral("%1 degrees").arg(D))) << D;
}

void TestReaderStages::LabelsReadAPixelOffTheirCrossings()
{
    // A vertical found a little off crosses the yellow line a pixel or two beside the labelled tick (3 to 6
    // degrees off, through the band a quarter of a strip above it): the labels, centred on their ticks, are
    // still read, each strip's nearly all as their ticks' numbers.
    QFETCH(double, Degrees);
    static const TDigitGlyphs Digits = DialogDigits();
    const cv::Mat3f Picture =
        Normalise(Photograph(WindowPicture(WindowSize, Params, 612), AtAnAngle(0, 0, 0.8, 0.6)));
    const TStage<TPattern> Pattern = FindStrips(Picture);
    QVERIFY(Pattern);
    const TStage<TScales> Scales = FindScales(Picture, *Pattern);
    QVERIFY(Scales);
    const TStage<TNumbering> N = NumberByEdges(*Scales, true);
    QVERIFY(N);
    const double Pixel = MeasureWindowPixel(Picture, N->Absolute, Scales->Vertical);
    const double A = Degrees * CV_PI / 180;
    const cv::Vec3d Off(std::sin(A), std::cos(A), 0);
    const TLabelCheck C = CheckLabels(Picture, N->Absolute, Off, Pixel, Digits, 25);
    QVERIFY2(C.InView >= 6 && C.Agree >= 2 * C.InView && C.Disagree <= C.Agree / 10,
             qPrintable(QStringLiteral("%1 agree, %2 disagree, of %3 in view").arg(C.Agree).arg(C.Disagree).arg(C.InView)));
}

void TestReaderStages::TotalAndGridMustAgree()
{
    const cv::Mat Photo = Photograph(WindowPicture(WindowSize, Params, 612), AtAnAngle(10, 30, 0.9, 0.6));
    QCOMPARE(ReadFrame(Photo, {1000, 25}).Lines.size(), std::size_t(1));
    const TFrameReading Wrong = ReadFrame(Photo, {2000, 25});
    QVERIFY(Wrong.Lines.empty());
    QVERIFY2(QString::fromStdString(Wrong.Reason).contains("--total"), Wrong.Reason.c_str());
}

void TestReaderStages::FollowerReadsAsTheFullSearch()
{
    // A video's frames: a cycle filmed from one place, the camera moved, a cut to something else and back, and a
    // cycle through a lens that bends the strips; every frame read as ReadFrame reads it alone, and the pattern
    // searched for only where it moved (and once more after a flash, whose light around the strips makes it a poor
    // frame to keep the pattern's geometry from).
    static const TDigitGlyphs Digits = DialogDigits();
    const TCamera Still = AtAnAngle(10, 30, 0.9, 0.6), Moved = AtAnAngle(14, 40, 0.85, 0.6);
    std::vector<cv::Mat> Frames;
    long Searched = 0;
    auto Cycle = [&](const TCamera& C, int From, double K1 = 0) {
        auto Take = [&](const cv::Mat& Window) {
            const cv::Mat Photo = Photograph(Window, C);
            return K1 != 0 ? Distorted(Photo, K1) : Photo;
        };
        Frames.push_back(Take(FlashPicture(WindowSize, Params)));
        for (int T = From; T < 1000; T += 150)
            Frames.push_back(Take(WindowPicture(WindowSize, Params, T)));
        Frames.push_back(Take(WindowPicture(WindowSize, Params, -1)));
        Searched += 2; // the flash, and the frame after it
    };
    Cycle(Still, 33);
    Cycle(Moved, 90);
    Frames.push_back(cv::Mat(Frames[0].size(), CV_8UC3, cv::Scalar(90, 120, 60))); // the cut
    ++Searched;
    Cycle(Moved, 60);
    Cycle(AtAnAngle(5, 0, 0.9, 0.6), 50, -0.12);
    // (With a --grid that is not the window's, its labels refuse every frame that shows the line, followed or not.)
    for (const TReadOptions& Base : {TReadOptions(0, 25), TReadOptions(), TReadOptions(0, 20)}) {
        TReadOptions Options = Base;
        Options.Digits = &Digits;
        TFollower Follower(Options), Batched(Options);
        // The same frames five at a time, read side by side where the geometry holds: every frame as the
        // follower reads it alone, to the last digit, though the searches fall in the middle of a batch.
        std::vector<TFrameReading> InBatches;
#ifdef DADAVIDU3_SANITIZED
        const bool Batches = Base.GridMs == 25; // (a third of the work: the batches with the window's grid only)
#else
        const bool Batches = true;
#endif
        for (std::size_t F = 0; Batches && F < Frames.size(); F += 5) {
            const std::vector<cv::Mat> Batch(Frames.begin() + std::ptrdiff_t(F),
                                             Frames.begin() + std::ptrdiff_t(std::min(F + 5, Frames.size())));
            for (TFrameReading& R : Batched.Read(Batch))
                InBatches.push_back(std::move(R));
        }
        if (Batches)
            QCOMPARE(InBatches.size(), Frames.size());
        auto Said = [](const TFrameReading& R) {
            QByteArray Lines;
            for (const TLineReading& L : R.Lines)
                Lines += QByteArray::number(L.Ms, 'f', 6) + " +- " + QByteArray::number(L.Uncertainty, 'f', 6) + " ";
            return Lines + R.Reason.c_str();
        };
        // (Each frame read alone, side by side on the machine's cores: those are the full searches.)
        std::vector<TFrameReading> AloneReadings(Frames.size());
        cv::parallel_for_(cv::Range(0, int(Frames.size())), [&](const cv::Range& Range) {
            for (int F = Range.start; F < Range.end; ++F)
                AloneReadings[std::size_t(F)] = ReadFrame(Frames[std::size_t(F)], Options);
        });
        for (std::size_t F = 0; F < Frames.size(); ++F) {
            const TFrameReading& Alone = AloneReadings[F];
            const TFrameReading Followed = Follower.Read(Frames[F]);
            const QByteArray Where = QByteArray::number(qulonglong(F)) + ": alone " + Said(Alone) + " / followed " +
                                     Said(Followed) + (Batches ? " / in a batch " + Said(InBatches[F]) : "");
            if (Batches) {
                QVERIFY2(InBatches[F].Seen == Followed.Seen && Said(InBatches[F]) == Said(Followed),
                         Where.constData());
                for (std::size_t L = 0; L < Followed.Lines.size(); ++L)
                    QVERIFY2(InBatches[F].Lines[L].Ms == Followed.Lines[L].Ms &&
                                 InBatches[F].Lines[L].Uncertainty == Followed.Lines[L].Uncertainty,
                             Where.constData());
            }
            QVERIFY2(Followed.Seen == Alone.Seen, Where.constData());
            QVERIFY2(Followed.Lines.size() == Alone.Lines.size(), Where.constData());
            // (Alone, each frame finds the geometry afresh from pixels that its line's light changes a little, and
            // the lens's bending with it: the two readings may differ by a small part of their uncertainty.)
            for (std::size_t L = 0; L < Alone.Lines.size(); ++L) {
                const double Tolerance = 0.1 * Alone.Lines[L].Uncertainty;
                QVERIFY2(std::fabs(Followed.Lines[L].Ms - Alone.Lines[L].Ms) < Tolerance, Where.constData());
                QVERIFY2(std::fabs(Followed.Lines[L].Uncertainty - Alone.Lines[L].Uncertainty) < Tolerance,
                         Where.constData());
            }
        }
        QCOMPARE(Follower.Searches(), Searched);
        if (Batches)
            QCOMPARE(Batched.Searches(), Searched);
    }
}

void TestReaderStages::TwoPatternsInOnePicture_data()
{
    QTest::addColumn<double>("Scale"); // the copy's size against the window's
    QTest::addColumn<int>("Copied");   // the milliseconds the copy shows
    QTest::addColumn<int>("Quality");  // of the JPEG the pipeline made of it; 0: none
    QTest::addColumn<int>("InLine");   // -1: the copy lower, at an angle; else both seen straight on, their tops
                                       // level (their strips in line) and this many pixels between them
    QTest::newRow("none") << 0.0 << 0 << 0 << -1;
    QTest::newRow("half size, 120 ms behind") << 0.5 << 580 << 0 << -1;
    QTest::newRow("two thirds, 400 ms behind") << 0.66 << 300 << 0 << -1;
    QTest::newRow("two fifths, JPEG 70") << 0.42 << 650 << 70 << -1;
    QTest::newRow("two fifths, JPEG 50") << 0.42 << 650 << 50 << -1;
    // So small in the photo that the rest's brightest thousandth is the desk around it: read at its own white
    // balance, not taken for a flash.
    QTest::newRow("three tenths, JPEG 70") << 0.3 << 580 << 70 << -1;
    QTest::newRow("an earlier cycle's") << 0.5 << 900 << 70 << -1;
    // Two monitors side by side, the player full screen on the second: every strip runs on into the copy's,
    // across the bezels.
    QTest::newRow("the same size, in line, 10 px apart") << 1.0 << 580 << 0 << 10;
    // A smaller player's window level with the test window: its last strip runs on from the window's middle one.
    QTest::newRow("seven tenths, in line, 40 px apart") << 0.7 << 300 << 0 << 40;
    // Three yellow stripes beside the window, longer than its strips and with no ticks on them (a poster).
    QTest::newRow("yellow stripes, no copy") << -1.0 << 0 << 0 << -1;
}

void TestReaderStages::TwoPatternsInOnePicture()
{
    // The test window beside a copy of it through a video pipeline (another monitor, a player's window), photographed
    // together: each pattern read, the larger first.
    QFETCH(double, Scale);
    QFETCH(int, Copied);
    QFETCH(int, Quality);
    QFETCH(int, InLine);
    const int Shown = 700;
    const double Tilt = InLine < 0 ? 8 : 0;
    const cv::Mat Window = Photograph(WindowPicture(WindowSize, Params, Shown), AtAnAngle(Tilt, 20, 0.8, 0.6));
    cv::Mat Picture(Window.rows * 2 + 40, Window.cols * 2 + 60, CV_8UC3, cv::Scalar(50, 55, 60));
    Window.copyTo(Picture(cv::Rect(10, 20, Window.cols, Window.rows)));
    if (Scale > 0) {
        TCamera Pipeline = InLine < 0 ? AtAnAngle(12, 70, 0.8 * Scale, 1.0) : AtAnAngle(0, 20, 0.8 * Scale, 0.8);
        Pipeline.JpegQuality = Quality;
        const cv::Mat Copy = Photograph(WindowPicture(WindowSize, Params, Copied), Pipeline);
        const cv::Point At = InLine < 0 ? cv::Point(Window.cols + 40, Window.rows - Copy.rows / 3)
                                        : cv::Point(10 + Window.cols + InLine, 20);
        Copy.copyTo(Picture(cv::Rect(At.x, At.y, Copy.cols, Copy.rows)));
    } else if (Scale < 0)
        for (int K = 0; K < 3; ++K) {
            const int Y = Window.rows + 80 + K * 110;
            cv::line(Picture, cv::Point(20, Y), cv::Point(Picture.cols - 20, Y + 10), cv::Scalar(0, 230, 240), 4);
        }
    const std::vector<TFrameReading> R = ReadPatterns(Picture, {0, 25});
    QCOMPARE(R.size(), std::size_t(Scale > 0 ? 2 : 1));
    const double Pixel = 1000.0 / WindowSize.width();
    // Each pattern on its own side, the window's on the left, read as it shows; the larger first where the copy
    // is smaller (the same size in line may come out a pixel larger).
    int OnTheLeft = 0;
    for (std::size_t I = 0; I < R.size(); ++I) {
        QCOMPARE(R[I].Lines.size(), std::size_t(1));
        const bool Left = R[I].Where.br().x < 10 + Window.cols + 20;
        QVERIFY2(Left || R[I].Where.x > 10 + Window.cols - 20, qPrintable(QString::number(R[I].Where.x)));
        OnTheLeft += Left;
        const double Truth = Left ? Shown : Copied;
        QVERIFY2(std::fabs(R[I].Lines[0].Ms - Truth) <= std::max(Pixel, R[I].Lines[0].Uncertainty),
                 qPrintable(QString::number(R[I].Lines[0].Ms)));
    }
    QCOMPARE(OnTheLeft, 1);
    if (Scale > 0 && Scale < 1)
        QVERIFY(R[0].Where.x < R[1].Where.x);
}

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    TestReaderStages Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_ReaderStages.moc"
