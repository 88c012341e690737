#include "TimeBase.h"

#include "Picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace Reading {

namespace {

// How alike two pictures of one size are: their correlation, -1 to 1; 0 where either is flat.
double Correlation(const cv::Mat1f& A, const cv::Mat1f& B)
{
    const double MA = cv::mean(A)[0], MB = cv::mean(B)[0];
    double AB = 0, AA = 0, BB = 0;
    for (int R = 0; R < A.rows; ++R) {
        const float *RowA = A[R], *RowB = B[R];
        for (int C = 0; C < A.cols; ++C) {
            const double X = RowA[C] - MA, Y = RowB[C] - MB;
            AB += X * Y;
            AA += X * X;
            BB += Y * Y;
        }
    }
    return AA > 1e-9 && BB > 1e-9 ? AB / std::sqrt(AA * BB) : 0;
}

// A label is legible where the picture around it correlates this well with what the window draws there for the
// digits read, and each digit beats the next best glyph by more than this.
constexpr double LabelLeast = 0.6;
constexpr double LabelMargin = 0;
// The most digits a label is looked for with (2^31, the largest, has ten; a sweep's rarely more than five).
constexpr int MaxLabelDigits = 6;

// Where a label stands: the point of the yellow line under its tick, the directions along the scale and down the
// screen's vertical there, and the picture's pixels a tick along the yellow line.
struct TLabelSpot {
    Point2d Centre, Along, Down;
    double PerTick = 0;
    long long Tick = 0; // its tick's number
};

std::optional<TLabelSpot> LabelSpot(const TAbsolute& A, long long N, const cv::Vec3d& V)
{
    const TScale& Sc = *A.Scale;
    const TYellowLine& Y = A.Strip->Yellow;
    const Point2d Y0 = Y.Line.Point(Y.Left), Y1 = Y.Line.Point(Y.Right);
    auto OnYellow = [&](double T) -> std::optional<Point2d> {
        const auto F = Cross(Through(Sc.At(Sc.Fit.U(T - A.Offset)), V), Y0, Y1);
        if (!F || *F < 0 || *F > 1)
            return std::nullopt;
        return Y0 + (Y1 - Y0) * *F;
    };
    // The label stands at its tick as found (within LocalOff of a tick of the fit): a lens too weak to be found
    // bends the scale a few window pixels off its fit near its ends, and a label sampled that far off its box
    // reads a digit more. Else where the fit puts it.
    auto Found = [&](double T) {
        for (std::size_t I = 0; I < Sc.Ticks.size(); ++I) {
            const double At = Sc.Fit.T(Sc.Ticks[I].U) + A.Offset;
            if (std::fabs(Sc.Index[I] + A.Offset - T) < 0.25 && std::fabs(At - T) < LocalOff)
                return At;
        }
        return T;
    };
    const auto C = OnYellow(Found(double(N))), L = OnYellow(N - 0.5), R = OnYellow(N + 0.5);
    if (!C || !L || !R)
        return std::nullopt;
    TLabelSpot S;
    S.Centre = *C;
    S.Along = Y.Line.D;
    const cv::Vec3d Vertical = Through(*C, V);
    S.Down = Unit(Point2d(Vertical[1], -Vertical[0]));
    if (Dot(S.Down, Down(S.Along)) < 0)
        S.Down = -S.Down;
    S.PerTick = Norm(*R - *L);
    S.Tick = N;
    return S;
}

// The digits' glyphs, sharp and as blurred as the picture is (Sigma window pixels).
struct TGlyphSet {
    const TDigitGlyphs* Sharp = nullptr;
    TDigitGlyphs Blurred;
    double Sigma = 0;
};

TGlyphSet BlurGlyphs(const TDigitGlyphs& Sharp, double Sigma)
{
    TGlyphSet G;
    G.Sharp = &Sharp;
    G.Sigma = Sigma;
    G.Blurred.Advance = Sharp.Advance;
    G.Blurred.Height = Sharp.Height;
    for (int D = 0; D < 10; ++D)
        if (Sigma > 0.2)
            cv::GaussianBlur(Sharp.Digit[D], G.Blurred.Digit[D], cv::Size(0, 0), Sigma, Sigma, cv::BORDER_CONSTANT);
        else
            G.Blurred.Digit[D] = Sharp.Digit[D];
    return G;
}

// A label read: its digits, each the glyph its pixels correlate with best; how well the picture around it
// correlates with what the window draws there for those digits; and the least of the margins by which each digit
// beats the next best glyph (-1 where the first digit is a 0 that starts a number).
struct TLabelRead {
    long long Value = 0;
    double Fit = -1, Margin = -1;
};

// Window pixels sampled beyond the widest label's box either side.
constexpr int LabelEnds = 3;

// The picture's luma at the window's pixels across the widest label's box, each window pixel Across picture
// pixels along the scale and WindowPixel down it. The label is centred on its tick's column, its black box as wide
// as its digits' advances; its middle row is the yellow line's.
cv::Mat1f LabelPixels(const cv::Mat3f& Picture, const TLabelSpot& S, double Across, double WindowPixel,
                      const TGlyphSet& Glyphs)
{
    const int Rows = Glyphs.Sharp->Height, Advance = Glyphs.Sharp->Advance;
    const int Left = -(MaxLabelDigits * Advance / 2) - LabelEnds, Width = MaxLabelDigits * Advance + 2 * LabelEnds;
    cv::Mat MapX(Rows, Width, CV_32F), MapY(Rows, Width, CV_32F);
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Width; ++C) {
            const Point2d Q = S.Centre + S.Along * ((Left + C) * Across) + S.Down * ((R - Rows / 2) * WindowPixel);
            MapX.at<float>(R, C) = float(Q.x);
            MapY.at<float>(R, C) = float(Q.y);
        }
    cv::Mat Samples;
    cv::remap(Picture, Samples, MapX, MapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    cv::Mat1f Gray(Rows, Width);
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Width; ++C)
            Gray(R, C) = float(Luma(Samples.at<cv::Vec3f>(R, C)));
    return Gray;
}

// How well a label's pixels correlate with what the window draws there for the given digits, TickPixels window
// pixels between two ticks: the yellow line (its luma) up to the box, the coloured ticks (the ones before the
// label drawn first and covered by its box, the ones after it drawn over it), the digits; blurred as the picture.
double DigitsFit(const cv::Mat1f& Gray, const std::vector<int>& Digits, double TickPixels, const TGlyphSet& Glyphs)
{
    const int Rows = Gray.rows, Width = Gray.cols, Advance = Glyphs.Sharp->Advance;
    const int Left = -(MaxLabelDigits * Advance / 2) - LabelEnds;
    const int Count = int(Digits.size());
    const int Box0 = -(Count * Advance / 2) - Left, Box1 = Box0 + Count * Advance; // in columns
    cv::Mat1f Model = cv::Mat1f::zeros(Rows, Width);
    Model(cv::Rect(0, Rows / 2, Box0, 1)) = 0.886f;
    Model(cv::Rect(Box1, Rows / 2, Width - Box1, 1)) = 0.886f;
    for (int I = 0; I < Count; ++I)
        Glyphs.Sharp->Digit[Digits[std::size_t(I)]].copyTo(Model(cv::Rect(Box0 + I * Advance, 0, Advance, Rows)));
    for (int K = -3; K <= 3; ++K) {
        const double X = K * TickPixels - Left; // in columns
        const int X0 = int(std::floor(X));
        if (K == 0 || X0 < 0 || X0 + 1 >= Width || (K < 0 && X0 + 1 >= Box0))
            continue;
        const float F = float(X - X0);
        Model.col(X0) = cv::max(Model.col(X0), 0.6f * (1 - F));
        Model.col(X0 + 1) = cv::max(Model.col(X0 + 1), 0.6f * F);
    }
    if (Glyphs.Sigma > 0.2)
        cv::GaussianBlur(Model, Model, cv::Size(0, 0), Glyphs.Sigma, Glyphs.Sigma, cv::BORDER_REPLICATE);
    return Correlation(Gray, Model);
}

// A label's best reading, of every number of digits that its box may hold.
TLabelRead ReadLabel(const cv::Mat1f& Gray, double TickPixels, const TGlyphSet& Glyphs)
{
    const int Rows = Glyphs.Sharp->Height, Advance = Glyphs.Sharp->Advance;
    const int Left = -(MaxLabelDigits * Advance / 2) - LabelEnds;
    // The glyph a digit's cell is most like, and by how much more than the next. The boxes of an odd and of an even
    // number of digits share their cells: digit I of Count stands 2 I - Count half advances from the middle, one of
    // 2 MaxLabelDigits - 1 places.
    struct TCellRead {
        double First = -2, Second = -2;
        int Which = 0;
    };
    std::array<std::optional<TCellRead>, 2 * MaxLabelDigits - 1> Cells;
    auto CellAt = [&](int Count, int I) {
        std::optional<TCellRead>& Out = Cells[std::size_t(2 * I - Count + MaxLabelDigits)];
        if (Out)
            return *Out;
        const int X = -(Count * Advance / 2) - Left + I * Advance; // in columns
        Out.emplace();
        for (int G = 0; G < 10; ++G) {
            const double C = Correlation(Gray(cv::Rect(X, 0, Advance, Rows)), Glyphs.Blurred.Digit[G]);
            if (C > Out->First) {
                Out->Second = Out->First;
                Out->First = C;
                Out->Which = G;
            } else if (C > Out->Second)
                Out->Second = C;
        }
        return *Out;
    };
    TLabelRead Best;
    for (int Count = 1; Count <= MaxLabelDigits; ++Count) {
        TLabelRead Out;
        std::vector<int> Digits;
        double Margin = 1;
        for (int I = 0; I < Count; ++I) {
            const auto [First, Second, Which] = CellAt(Count, I);
            Margin = std::min(Margin, First - Second);
            Out.Value = Out.Value * 10 + Which;
            if (I == 0 && Which == 0 && Count > 1)
                Margin = -1;
            Digits.push_back(Which);
        }
        Out.Fit = DigitsFit(Gray, Digits, TickPixels, Glyphs);
        Out.Margin = Margin;
        if (Out.Fit > Best.Fit)
            Best = Out;
    }
    return Best;
}

// A positive number's decimal digits, the first first.
std::vector<int> DigitsOf(long long Value)
{
    std::vector<int> Out;
    do {
        Out.insert(Out.begin(), int(Value % 10));
        Value /= 10;
    } while (Value > 0);
    return Out;
}

// A label's spot moved along the scale by Shift window pixels, a tick being Width of them.
TLabelSpot Shifted(TLabelSpot S, double Shift, double Width)
{
    S.Centre = S.Centre + S.Along * (Shift * S.PerTick / Width);
    return S;
}

// The labels stand off their ticks' crossings by up to MostShift window pixels, and each is read at their shift
// and up to LabelShift either side of it. (Half a digit's advance, 3.5 pixels, off, a box fits about as well with
// a digit more or less, and every label would be read so.)
constexpr double MostShift = 1.5, LabelShift = 0.5;

// A numbering a label step off, or a few, is what a scale numbered wrongly shows: the labels' digits are compared
// with those up to this many steps either way.
constexpr int NumberingSteps = 4;

// How well a label's pixels fit its tick's number at the scales' numbering and at those one to NumberingSteps
// label steps (five ticks each) before and after it: from NumberingSteps steps before to as many after, NaN where
// that number cannot be a label.
using TNumberingFits = std::array<double, 2 * NumberingSteps + 1>;

// A label read, where it stands, and its tick's number on the scale it was found by.
struct TLabels {
    std::vector<TLabelSeen> Legible;
    int InView = 0; // the ticks whose labels were looked at
    int Looked = 0; // the labels looked at, on every strip
    // Where a time of a tick is given: the fits of each label looked at that could be compared so.
    std::vector<TNumberingFits> Compared;
};

// The fits of a label's pixels at the numberings near the scales', each times GridMs; none where no number of
// those could be compared, or where the tick's own is below 1 ms.
std::optional<TNumberingFits> NumberingFits(const cv::Mat1f& Gray, long long Tick, double GridMs, double TickPixels,
                                            const TGlyphSet& Glyphs)
{
    if (!(double(Tick) * GridMs >= 1))
        return std::nullopt;
    TNumberingFits Out;
    Out.fill(std::numeric_limits<double>::quiet_NaN());
    bool Any = false;
    for (int Steps = -NumberingSteps; Steps <= NumberingSteps; ++Steps) {
        const double Value = double(Tick + 5 * Steps) * GridMs;
        if (!(Value >= 1) || Value >= std::pow(10.0, MaxLabelDigits) || Value != std::floor(Value))
            continue;
        const double Fit = DigitsFit(Gray, DigitsOf((long long)Value), TickPixels, Glyphs);
        Out[std::size_t(Steps + NumberingSteps)] = Fit;
        Any = Any || Fit > -2;
    }
    if (!Any)
        return std::nullopt;
    return Out;
}

// The labels of one scale a strip, at the ticks numbered 5, 10, ... (and 0 and below where the scales are not
// numbered from the window's left edge: Anchored false), at the tick's width of Width; where GridMs is given, each
// compared with the numberings a few label steps off too.
TLabels ReadLabels(const cv::Mat3f& Picture, const std::vector<TAbsolute>& Absolute, const cv::Vec3d& V,
                   double WindowPixel, const TDigitGlyphs& Sharp, bool Anchored, TLabelWidth Width, double GridMs = 0)
{
    TLabels Out;
    // Digits less than two picture pixels wide cannot be told apart.
    if (!(WindowPixel * Sharp.Advance >= 2) || Sharp.Height <= 0)
        return Out;
    std::vector<TLabelSpot> Spots;
    std::vector<const TStrip*> Seen;
    for (const TAbsolute& A : Absolute) {
        // A strip's two bands show the same labels.
        if (std::find(Seen.begin(), Seen.end(), A.Strip) != Seen.end())
            continue;
        Seen.push_back(A.Strip);
        const TScale& Sc = *A.Scale;
        const double First = Sc.Fit.T(0) + A.Offset, Last = Sc.Fit.T(Sc.Steps - 1) + A.Offset;
        // (The label 0 stands half beyond the window's left edge.)
        const double From = Anchored ? std::max(std::min(First, Last), 1.0) : std::min(First, Last);
        for (long long N = 5 * (long long)std::ceil(From / 5); N <= std::max(First, Last); N += 5)
            if (const auto S = LabelSpot(A, N, V))
                Spots.push_back(*S);
    }
    if (Spots.size() < 2)
        return Out;
    // A tick's width in window pixels is the window's own, everywhere alike.
    std::vector<double> PerTick;
    for (const TLabelSpot& S : Spots)
        PerTick.push_back(S.PerTick);
    const double Typical = Median(PerTick) / WindowPixel;
    // The blur, in window pixels, is the labels' best too. Both are sought on a dozen labels at most, spread over
    // those in view.
    std::vector<const TLabelSpot*> Some;
    const std::size_t Every = (Spots.size() + 11) / 12;
    for (std::size_t K = 0; K < Spots.size(); K += Every)
        Some.push_back(&Spots[K]);
    // The glyphs at each blur tried, blurred once.
    std::map<double, TGlyphSet> Blurred;
    auto GlyphsAt = [&](double Sigma) -> const TGlyphSet& {
        auto It = Blurred.find(Sigma);
        if (It == Blurred.end())
            It = Blurred.emplace(Sigma, BlurGlyphs(Sharp, Sigma)).first;
        return It->second;
    };
    // Each (tick width, blur, shift) tried scored by the fits of the labels of Some, added up in their order. The
    // shift, in window pixels along the scale, is how far the labels stand off their ticks' crossings as found (a
    // vertical a little off crosses the yellow line a pixel or two aside, and digits read a pixel off their
    // cells are read wrong). All the labels of all those tried are read side by side, on the machine's cores.
    struct TTried {
        double Width, Blur, Shift;
    };
    auto Scores = [&](const std::vector<TTried>& Tried) {
        for (const TTried& T : Tried)
            GlyphsAt(T.Blur);
        const std::size_t Labels = Some.size();
        std::vector<double> Fits(Tried.size() * Labels);
        cv::parallel_for_(cv::Range(0, int(Fits.size())), [&](const cv::Range& Range) {
            for (int I = Range.start; I < Range.end; ++I) {
                const TTried& T = Tried[std::size_t(I) / Labels];
                const TGlyphSet& Glyphs = Blurred.at(T.Blur);
                const TLabelSpot S = Shifted(*Some[std::size_t(I) % Labels], T.Shift, T.Width);
                Fits[std::size_t(I)] =
                    ReadLabel(LabelPixels(Picture, S, S.PerTick / T.Width, WindowPixel, Glyphs), T.Width, Glyphs).Fit;
            }
        });
        std::vector<double> Sums(Tried.size(), 0.0);
        for (std::size_t T = 0; T < Tried.size(); ++T)
            for (std::size_t L = 0; L < Labels; ++L)
                Sums[T] += Fits[T * Labels + L];
        return Sums;
    };
    // Where the width is sought: each tick width from 0.75 to 1.3 times what the ticks' lengths give, at a few
    // blurs and shifts; then the best of them refined, the blur at it, the shift, and the width again. Where it is
    // given: the blur and then the shift, from a blur of 1 and no shift. (The first best of each round is taken.)
    TTried At{Typical, 1, 0};
    double Best = -1e9;
    auto Take = [&](const std::vector<TTried>& Tried) {
        const std::vector<double> Score = Scores(Tried);
        for (std::size_t I = 0; I < Tried.size(); ++I)
            if (Score[I] > Best) {
                Best = Score[I];
                At = Tried[I];
            }
    };
    const bool Sought = Width == TLabelWidth::Sought;
    if (Sought) {
        std::vector<TTried> Grid;
        for (double Shift : {0.0, -MostShift, MostShift})
            for (double S : {0.5, 1.2, 2.2})
                for (double F = 0.75; F <= 1.3; F *= 1.04)
                    Grid.push_back({Typical * F, S, Shift});
        Take(Grid);
    }
    auto BestTick = [&](double Reach) {
        if (!Sought)
            return;
        const double From = At.Width / Reach, To = At.Width * Reach;
        std::vector<TTried> Tried;
        for (double T = From; T <= To * 1.0001; T *= 1.01)
            Tried.push_back({T, At.Blur, At.Shift});
        Take(Tried);
    };
    BestTick(1.04);
    std::vector<TTried> Blurs;
    for (double S : {0.3, 0.6, 0.9, 1.2, 1.6, 2.0, 2.5, 3.0})
        Blurs.push_back({At.Width, S, At.Shift});
    Take(Blurs);
    std::vector<TTried> Shifts;
    for (double D = -MostShift; D <= MostShift; D += 0.5)
        Shifts.push_back({At.Width, At.Blur, D});
    Take(Shifts);
    BestTick(1.03);
    const double TickPixels = At.Width, Sigma = At.Blur;
    // Every label read at that width and blur, side by side, each at the shift about the labels' own that it
    // fits best at; counted in their order.
    const TGlyphSet& Glyphs = GlyphsAt(Sigma);
    struct TRead {
        TLabelRead Label;
        std::optional<TNumberingFits> Numbering;
    };
    std::vector<TRead> Read(Spots.size());
    cv::parallel_for_(cv::Range(0, int(Spots.size())), [&](const cv::Range& Range) {
        for (int I = Range.start; I < Range.end; ++I) {
            TRead& R = Read[std::size_t(I)];
            cv::Mat1f Gray;
            for (double D = -LabelShift; D <= LabelShift; D += 0.5) {
                const TLabelSpot S = Shifted(Spots[std::size_t(I)], At.Shift + D, TickPixels);
                cv::Mat1f Here = LabelPixels(Picture, S, S.PerTick / TickPixels, WindowPixel, Glyphs);
                const TLabelRead L = ReadLabel(Here, TickPixels, Glyphs);
                if (Gray.empty() || L.Fit > R.Label.Fit) {
                    R.Label = L;
                    Gray = Here;
                }
            }
            if (GridMs > 0)
                R.Numbering = NumberingFits(Gray, Spots[std::size_t(I)].Tick, GridMs, TickPixels, Glyphs);
        }
    });
    std::set<long long> InView;
    for (std::size_t I = 0; I < Spots.size(); ++I) {
        const TLabelSpot& S = Spots[I];
        const TLabelRead& R = Read[I].Label;
        InView.insert(S.Tick);
        if (Read[I].Numbering)
            Out.Compared.push_back(*Read[I].Numbering);
        if (R.Fit > LabelLeast && R.Margin > LabelMargin && R.Value > 0)
            Out.Legible.push_back({S.Centre, S.Tick, R.Value});
    }
    Out.InView = int(InView.size());
    Out.Looked = int(Spots.size());
    return Out;
}

// The value given most often, with how often, and how often the next.
struct TVote {
    long long Value = 0;
    int Most = 0, Next = 0;
};

TVote Vote(const std::map<long long, std::set<long long>>& Ballots)
{
    TVote V;
    for (const auto& [Value, Of] : Ballots) {
        const int Count = int(Of.size());
        if (Count > V.Most) {
            V.Next = V.Most;
            V.Most = Count;
            V.Value = Value;
        } else
            V.Next = std::max(V.Next, Count);
    }
    return V;
}

// Two labels, and two in five of those in view, at least twice as many as for any other value: a label read
// wrong gives some other value, now and then one that other labels read wrong give too (in the tests never a
// third of them).
bool Carried(const TVote& V, int InView) { return V.Most >= 2 && 5 * V.Most >= 2 * InView && V.Most >= 2 * V.Next; }

// Milliseconds a tick, from the labels of scales numbered from the window's left edge: the value each legible
// label shows over its tick's number, where carried. 0 where not.
double GridFromLabels(const TLabels& Labels, int& Agreeing)
{
    std::map<long long, std::set<long long>> Ballots; // each grid with the ticks whose labels give it
    for (const TLabelSeen& L : Labels.Legible)
        if (L.Value % L.Tick == 0)
            Ballots[L.Value / L.Tick].insert(L.Tick);
    const TVote V = Vote(Ballots);
    Agreeing = V.Most;
    return Carried(V, Labels.InView) ? double(V.Value) : 0;
}

// Numbers the scales whose start is not in view by their labels: two labels on a scale, m ticks apart on it,
// give the time of a tick (their values' difference over m) and the number of their ticks (each value over
// that time). The time of a tick is carried as above; each scale takes the numbering most of its labels give
// at it, where two do, and is dropped where not. 0 where no time is carried.
double AnchorByLabels(const TLabels& Labels, std::vector<TAbsolute>& Scales, const cv::Vec3d& V, int& Agreeing)
{
    Agreeing = 0;
    // Each label's tick on each scale.
    struct TOn {
        long long Tick, Value;
        std::size_t Label;
    };
    std::vector<std::vector<TOn>> On(Scales.size());
    for (std::size_t K = 0; K < Scales.size(); ++K) {
        const TScale& Sc = *Scales[K].Scale;
        for (std::size_t I = 0; I < Labels.Legible.size(); ++I) {
            const TLabelSeen& L = Labels.Legible[I];
            const auto F = Cross(Through(L.Centre, V), Sc.A, Sc.B);
            if (!F)
                continue;
            const double T = Sc.Fit.T(Sc.UOf(*F));
            const long long M = std::llround(T);
            if (std::fabs(T - double(M)) < 0.25 && M % 5 == 0)
                On[K].push_back({M, L.Value, I});
        }
    }
    // The time of a tick that pairs of labels give, with the labels that agree on it.
    std::map<long long, std::set<long long>> Ballots;
    for (std::size_t K = 0; K < Scales.size(); ++K)
        for (std::size_t I = 0; I < On[K].size(); ++I)
            for (std::size_t J = I + 1; J < On[K].size(); ++J) {
                const TOn &A = On[K][I], &B = On[K][J];
                if (A.Tick == B.Tick || (B.Value - A.Value) % (B.Tick - A.Tick) != 0)
                    continue;
                const long long G = (B.Value - A.Value) / (B.Tick - A.Tick);
                if (G <= 0 || A.Value % G != 0)
                    continue;
                Ballots[G].insert((long long)A.Label);
                Ballots[G].insert((long long)B.Label);
            }
    const TVote Best = Vote(Ballots);
    Agreeing = Best.Most;
    if (!Carried(Best, Labels.Looked))
        return 0;
    const long long G = Best.Value;
    // Each scale's numbering: the offset most of its labels give at that time of a tick.
    std::vector<TAbsolute> Kept;
    for (std::size_t K = 0; K < Scales.size(); ++K) {
        std::map<long long, int> Count;
        for (const TOn& L : On[K])
            if (L.Value % G == 0)
                ++Count[L.Value / G - L.Tick];
        long long Offset = 0;
        int Most = 0;
        for (const auto& [O, N] : Count)
            if (N > Most) {
                Most = N;
                Offset = O;
            }
        if (Most < 2)
            continue;
        TAbsolute A = Scales[K];
        A.RightEdge += double(Offset) - A.Offset;
        A.Offset = double(Offset);
        Kept.push_back(A);
    }
    Scales = Kept;
    return Scales.empty() ? 0 : double(G);
}

// Whether two numberings by the labels are one: the same time of a tick, and each scale that both keep numbered
// alike.
bool SameNumbering(double GridA, const std::vector<TAbsolute>& A, double GridB, const std::vector<TAbsolute>& B)
{
    if (GridA != GridB)
        return false;
    for (const TAbsolute& X : A)
        for (const TAbsolute& Y : B)
            if (X.Scale == Y.Scale && X.Offset != Y.Offset)
                return false;
    return true;
}

} // namespace

TStage<TTimeBase> FindTimeBase(const cv::Mat3f& Picture, const TNumbering& Numbering, const cv::Vec3d& V,
                               double WindowPixel, const TReadOptions& Options)
{
    TTimeBase Out;
    std::vector<TAbsolute>& Absolute = Out.Absolute;
    Absolute = Numbering.Absolute;
    double LabelGrid = 0;
    int Agreeing = 0;
    bool ByLabels = false, TwoWays = false;
    // The labels are read at both tick widths (TLabelWidth): a picture whose labels one width misreads alike is
    // read otherwise at the other. Where both carry a time of a tick or a numbering, it must be the same; where one
    // does, it is taken.
    auto Read = [&](const std::vector<TAbsolute>& Scales, bool Anchored, TLabelWidth Width) {
        return ReadLabels(Picture, Scales, V, WindowPixel, *Options.Digits, Anchored, Width);
    };
    if (Numbering.MustNumber || Numbering.Doubt) {
        std::vector<TAbsolute> Numbered = Numbering.Unanchored, Given = Numbering.Unanchored;
        int GivenAgreeing = 0;
        LabelGrid = AnchorByLabels(Read(Numbered, false, TLabelWidth::Sought), Numbered, V, Agreeing);
        const double GivenGrid = AnchorByLabels(Read(Given, false, TLabelWidth::Given), Given, V, GivenAgreeing);
        if (LabelGrid > 0 && GivenGrid > 0) {
            if (!SameNumbering(LabelGrid, Numbered, GivenGrid, Given)) {
                LabelGrid = 0;
                TwoWays = true;
            }
        } else if (GivenGrid > 0) {
            LabelGrid = GivenGrid;
            Numbered = Given;
            Agreeing = GivenAgreeing;
        }
        ByLabels = LabelGrid > 0;
        if (ByLabels)
            Absolute = Numbered;
        else if (Numbering.MustNumber)
            return TRefusal{TSeen::Sweep, TwoWays ? "the scale's start is not in view (the window's left edge is cut "
                                                    "off), and its labels, read at two sizes, number it two ways"
                                                  : "the scale's start is not in view (the window's left edge is cut "
                                                    "off), and no two of its labels are legible"};
    }
    // Milliseconds a tick: given, or from the total time and the window's right edge.
    double Grid = Options.GridMs;
    std::string GridBasis = Options.GridBasis.empty() ? "--grid" : Options.GridBasis;
    if (Grid <= 0 && Options.Digits) {
        if (!ByLabels) {
            int GivenAgreeing = 0;
            LabelGrid = GridFromLabels(Read(Absolute, true, TLabelWidth::Sought), Agreeing);
            const double GivenGrid = GridFromLabels(Read(Absolute, true, TLabelWidth::Given), GivenAgreeing);
            TwoWays = LabelGrid > 0 && GivenGrid > 0 && GivenGrid != LabelGrid;
            if (TwoWays)
                LabelGrid = 0;
            else if (GivenGrid > 0 && LabelGrid <= 0) {
                LabelGrid = GivenGrid;
                Agreeing = GivenAgreeing;
            }
        }
        Grid = LabelGrid;
        GridBasis = std::to_string(Agreeing) + " labels";
        Out.LabelGridMs = Grid;
    } else if (ByLabels)
        GridBasis += ", numbered by " + std::to_string(Agreeing) + " labels";
    const double RightEdge = WindowRightEdge(Absolute);
    if (Grid <= 0 && Options.TotalMs != 0 && std::isfinite(RightEdge)) {
        Grid = Options.TotalMs / RightEdge;
        GridBasis = "--total over the window's width";
    }
    if (!(Grid > 0))
        return TRefusal{TSeen::Sweep, TwoWays ? "no time scale: the labels, read at two sizes, give two times of a "
                                                "tick; give --grid, or --total with both of the window's edges in view"
                                              : "no time scale: no two labels legible; give --grid, or --total with "
                                                "both of the window's edges in view"};
    Out.GridMs = Grid;
    Out.Basis = GridBasis;
    return Out;
}

TLabelCheck CheckLabels(const cv::Mat3f& Picture, const std::vector<TAbsolute>& Absolute, const cv::Vec3d& V,
                        double WindowPixel, const TDigitGlyphs& Digits, double GridMs, TLabelWidth Width)
{
    const TLabels Labels = ReadLabels(Picture, Absolute, V, WindowPixel, Digits, true, Width, GridMs);
    TLabelCheck Out = CompareLabels(Labels.Legible, GridMs);
    Out.InView = Labels.InView;
    // Which numbering each label read best as (the first of equals), counted.
    std::array<int, 2 * NumberingSteps + 1> ReadAs{};
    for (const TNumberingFits& Fits : Labels.Compared) {
        std::size_t Best = 0;
        double Most = -2;
        for (std::size_t S = 0; S < Fits.size(); ++S)
            if (Fits[S] > Most) {
                Most = Fits[S];
                Best = S;
            }
        ++ReadAs[Best];
    }
    Out.Compared = int(Labels.Compared.size());
    for (std::size_t S = 0; S < ReadAs.size(); ++S)
        if (S == NumberingSteps)
            Out.AsScale = ReadAs[S];
        else
            Out.AsOther = std::max(Out.AsOther, ReadAs[S]);
    // Each other numbering against the scales', over the labels compared at both.
    double Least = std::numeric_limits<double>::infinity();
    for (std::size_t S = 0; S < 2 * NumberingSteps + 1; ++S) {
        if (S == NumberingSteps)
            continue;
        std::vector<double> Better;
        for (const TNumberingFits& Fits : Labels.Compared)
            if (const double D = Fits[NumberingSteps] - Fits[S]; std::isfinite(D))
                Better.push_back(D);
        if (Better.size() < 2)
            continue;
        const double N = double(Better.size());
        const double Mean = std::accumulate(Better.begin(), Better.end(), 0.0) / N;
        double Squares = 0;
        for (const double D : Better)
            Squares += (D - Mean) * (D - Mean);
        // (Differences all alike bound nothing where they favour the scales' numbering, and confirm nothing
        // where they do not.)
        const double Error = std::sqrt(Squares / (N - 1) / N);
        Least = std::min(Least, Error > 0 ? Mean / Error : (Mean > 0 ? Least : 0.0));
    }
    Out.Apart = std::isfinite(Least) ? Least : 0;
    return Out;
}

TLabelCheck CompareLabels(const std::vector<TLabelSeen>& Labels, double GridMs)
{
    // A label's number is whole milliseconds, read exactly where it is read right.
    constexpr double Exact = 0.5; // ms
    auto Shows = [&](const TLabelSeen& L, double K, double G) {
        return std::fabs(double(L.Value) - (double(L.Tick) + K) * G) < Exact;
    };
    TLabelCheck Out;
    std::vector<TLabelSeen> Others;
    std::vector<long long> AgreeingTicks;
    for (const TLabelSeen& L : Labels) {
        const bool Agrees = Shows(L, 0, GridMs);
        ++(Agrees ? Out.Agree : Out.Disagree);
        if (!Agrees)
            Others.push_back(L);
        else if (std::find(AgreeingTicks.begin(), AgreeingTicks.end(), L.Tick) == AgreeingTicks.end())
            AgreeingTicks.push_back(L.Tick);
    }
    Out.AgreeTicks = int(AgreeingTicks.size());
    // Each pair at two ticks gives one numbering and time of a tick (both whole: the window's grid is whole
    // milliseconds), which the others may share.
    for (std::size_t I = 0; I < Others.size(); ++I)
        for (std::size_t J = I + 1; J < Others.size(); ++J) {
            const TLabelSeen &A = Others[I], &B = Others[J];
            if (A.Tick == B.Tick)
                continue;
            if ((A.Value - B.Value) % (A.Tick - B.Tick) != 0)
                continue;
            const double G = double((A.Value - B.Value) / (A.Tick - B.Tick));
            if (!(G > 0))
                continue;
            const double K = std::round(double(A.Value) / G - double(A.Tick));
            if (!Shows(A, K, G) || !Shows(B, K, G))
                continue;
            int Count = 0;
            for (const TLabelSeen& L : Others)
                Count += Shows(L, K, G);
            Out.Consistent = std::max(Out.Consistent, Count);
        }
    return Out;
}

} // namespace Reading
