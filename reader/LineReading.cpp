#include "LineReading.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>


namespace Reading {

TTickShape MeasureTickShape(const std::vector<TAbsolute>& Absolute)
{
    // The shape of a labelled (white) tick across the scale, in ticks, as the camera and its blur made it: the
    // line is two such columns side by side. Around it stand the coloured ticks, whose blur reaches into it.
    constexpr double WideReach = 2.5; // ticks
    constexpr int WideBins = 401;
    const double WideBin = 2 * WideReach / (WideBins - 1);
    std::vector<double> Wide(WideBins, 0.0);
    int Majors = 0;
    for (const TAbsolute& A : Absolute) {
        const TScale& Sc = *A.Scale;
        const double Bg = Background(Sc.Profile);
        for (std::size_t I = 0; I < Sc.Ticks.size(); ++I) {
            if (!Labelled(A, I))
                continue;
            const double C = Sc.Ticks[I].U, Slope = Sc.Fit.Slope(Sc.Fit.T(C));
            for (int B = 0; B < WideBins; ++B)
                Wide[std::size_t(B)] += At(Sc.Profile, C + (-WideReach + B * WideBin) * Slope) - Bg;
            ++Majors;
        }
    }
    for (double& V : Wide)
        V /= std::max(Majors, 1);
    // The coloured ticks beside it are taken off, each as the same shape at its own brightness; at first the
    // labelled tick alone is taken to be all there is within half a tick of it.
    std::vector<double> Single = Wide;
    for (int B = 0; B < WideBins; ++B)
        if (std::fabs(-WideReach + B * WideBin) > 0.5)
            Single[std::size_t(B)] = 0;
    auto SingleAt = [&](double X) { return At(Single, (X + WideReach) / WideBin); };
    auto WideAt = [&](double X) { return At(Wide, (X + WideReach) / WideBin); };
    double Amplitude[5] = {0, 0, 1, 0, 0}; // of the ticks at -2 .. 2 against the labelled one
    for (int Round = 0; Round < 6; ++Round) {
        const double Peak = std::max(SingleAt(0), 1e-6);
        for (int K = -2; K <= 2; ++K) {
            if (K == 0)
                continue;
            double Others = 0;
            for (int J = -2; J <= 2; ++J)
                if (J != K)
                    Others += Amplitude[J + 2] * SingleAt(K - J);
            Amplitude[K + 2] = std::clamp((WideAt(K) - Others) / Peak, 0.0, 1.5);
        }
        std::vector<double> Next(WideBins);
        for (int B = 0; B < WideBins; ++B) {
            const double X = -WideReach + B * WideBin;
            double Neighbours = 0;
            for (int K = -2; K <= 2; ++K)
                if (K != 0)
                    Neighbours += Amplitude[K + 2] * SingleAt(X - K);
            Next[std::size_t(B)] = Wide[std::size_t(B)] - Neighbours;
        }
        Single.swap(Next);
    }
    std::vector<double> TickShape(ProfileBins);
    for (int B = 0; B < ProfileBins; ++B)
        TickShape[std::size_t(B)] = SingleAt(BinTicks(B));
    const double BlurWidth = RmsWidth(TickShape);
    return {TickShape, BlurWidth};
}

namespace {

// A bar of Width (window pixels) under a Gaussian blur of Sigma: its full width at half its height.
double HalfHeightWidth(double Width, double Sigma)
{
    const double Root2 = std::sqrt(2.0) * Sigma;
    auto Profile = [&](double X) { return 0.5 * (std::erf((X + Width / 2) / Root2) - std::erf((X - Width / 2) / Root2)); };
    const double Half = Profile(0) / 2;
    double Lo = 0, Hi = Width / 2 + 8 * Sigma;
    for (int I = 0; I < 60; ++I) {
        const double Mid = (Lo + Hi) / 2;
        (Profile(Mid) > Half ? Lo : Hi) = Mid;
    }
    return Lo + Hi;
}

// The X in [Lo, Hi] where the increasing F reaches Want.
template <class F> double Solve(F&& Of, double Want, double Lo, double Hi)
{
    for (int I = 0; I < 60; ++I) {
        const double Mid = (Lo + Hi) / 2;
        (Of(Mid) < Want ? Lo : Hi) = Mid;
    }
    return (Lo + Hi) / 2;
}

} // namespace

double BarWidth(double LineWidth, double TickWidth, double Pixel)
{
    if (!(LineWidth > 0) || !(TickWidth > 0))
        return 0;
    // (A tick of no width, where its pixel is not known: all of its width is then blur. And a tick no wider
    // than its pixel: no blur worth the name.)
    Pixel = std::clamp(Pixel, 1e-3 * TickWidth, TickWidth);
    const double Sharp = 1e-3 * Pixel;
    const double Sigma =
        TickWidth <= Pixel ? Sharp : Solve([&](double S) { return HalfHeightWidth(Pixel, S); }, TickWidth, Sharp, TickWidth);
    if (LineWidth <= HalfHeightWidth(0, Sigma))
        return 0;
    return Solve([&](double W) { return HalfHeightWidth(W, Sigma); }, LineWidth, 0, LineWidth + Pixel);
}

TStage<std::vector<TLineFound>> ReadLines(const cv::Mat3f& Picture, const TPattern& Pattern,
                                          const std::vector<TGapMark>& Marks, const TTimeBase& Base,
                                          const cv::Vec3d& V, double WindowPixel, const TTickShape& Tick)
{
    // A line is taken to be smeared where it is at least SmearPixels window pixels (and SmearPicturePixels of the
    // picture's) wider than its two, and its smear is known to SmearShare of its length (and its ends to half of
    // SmearBlur of a tick's width).
    constexpr double SmearPixels = 1.5;
    constexpr double SmearShare = 0.1;
    constexpr double SmearBlur = 0.6;
    constexpr double SmearPicturePixels = 4;
    // A line narrower than this many window pixels at half its height is the black-out's line of one.
    constexpr double ThinPixels = 1.5;
    // A smeared bar is measured across dips narrower than DipPixels window pixels: the monitor's subpixels
    // stripe it once a window pixel, and the lines of the display's frames an exposure saw, each a bar of its
    // own, stand further apart.
    constexpr double DipPixels = 2;
    // A line slanted across the strips by more than SlantPixels window pixels (and half the smear, and SlantCertain
    // times what the strips' crossings, each within the blur and its scale's fit, leave uncertain of it, added to
    // twice the scales' scatter) is read at its two ends, which it is followed to from OuterMargin of the
    // strips' spacing beyond the outer strips; a display that changed while a rolling shutter read the rows moves
    // it by up to JumpTicks, and by no more than JumpMs. A slant by more than SlantLikely times what the crossings
    // leave uncertain, though less than SlantCertain times, is read at its ends where the pattern's outer strips
    // are the ones crossed, so that both ends are read (else the one reading is widened for it, as below). The
    // slant is known to SlantShare of what it adds out to an end; a slant below that widens the one reading by
    // UnseenSlant times itself.
    constexpr double SlantPixels = 1.0;
    constexpr double SlantCertain = 2, SlantLikely = 1;
    constexpr double OuterMargin = 0.04;
    constexpr double JumpTicks = 6, JumpMs = RowsReadMs;
    constexpr double SlantShare = 0.75;
    constexpr double UnseenSlant = 2;
    constexpr double BendShare = 2;
    // The window's top and bottom rows stand where the strips' layout puts them (TopMargin, BottomMargin) within
    // EdgeSlack of the strips' spacing as far as perspective and a lens change the spacing (and half of how far
    // the strips' spacing and perspective going on beyond them put the row apart: below).
    constexpr double EdgeSlack = 0.15;
    // A line that does not slant, followed out from the strip to where it ends, stands there on its course
    // through the gaps to within a little of its width (blur and noise move its points, a lens too weak to be
    // found bends it); further on than OffCourseWidths of its width, on the side another frame's line would, it
    // is that line, followed on from it where the two stand too near to be told apart. (A slanted line's ends
    // stand as far off the course as its slant, read out beyond the strips, is uncertain.)
    constexpr double OffCourseWidths = 2;
    // Nor does the line followed out stand, on the side no other frame's line would (later at the top, earlier
    // at the bottom: the rows are read from the top down), further off the gaps' reading than half its smear and
    // BackwardsWidths times what the blur, the pixel and the scales' spread there leave uncertain: what was
    // followed is not the line whose marks were read.
    constexpr double BackwardsWidths = 2;
    // A Gaussian's width at a tenth of its height against its width at half.
    const double FootOfHalf = std::sqrt(std::log(1 / FootLevel) / std::log(2.0));
    const std::vector<TAbsolute>& Absolute = Base.Absolute;
    const double Grid = Base.GridMs;
    const std::vector<double>& TickShape = Tick.Shape;
    const double BlurWidth = Tick.BlurWidth;
    const double RightEdge = WindowRightEdge(Absolute);
    // How far right the line may stand: to the window's right edge, which is where the yellow line ends or,
    // where the last labels' boxes hide its end, up to a tick past the last tick the scales see (which may be
    // the edge itself, seen as a tick: a mark there is taken only where no other is).
    double LineEnd = RightEdge + 0.5;
    {
        std::vector<double> Lasts;
        for (const TAbsolute& A : Absolute) {
            double Last = -INFINITY;
            for (const TPeak& P : A.Scale->Ticks) {
                const double T = A.Scale->Fit.T(P.U);
                if (std::fabs(T - std::round(T)) < 0.3)
                    Last = std::max(Last, std::round(T) + A.Offset);
            }
            if (std::isfinite(Last))
                Lasts.push_back(Last);
        }
        if (!Lasts.empty())
            LineEnd = std::max(LineEnd, Median(Lasts) + 1.1);
    }

    // Each mark in a gap, followed along the screen's vertical through every scale.
    struct TMarkReading {
        double Ticks;
        double Spread;
        double Gap;
        Point2d Where;
        std::vector<double> Shape; // across the line, in ticks (ProfileBins)
        double Slope;              // picture pixels a tick there
        bool PastEdge;             // beyond where the yellow line ends
        TLineWidth Width;          // the line's width at half its height and at its foot, in picture pixels
        const TGapMark* Mark;
        Point2d Up;                // the screen's vertical through it
    };
    // Where a line on the picture crosses the scales, in ticks: what the scales agree on (one numbered wrongly is
    // left out), how far they spread, and the picture pixels a tick there.
    struct TAlong {
        double Ticks = 0, Spread = 0, Slope = 0;
    };
    // (On the strips From to To, counted from the top, where the line is known only between them.)
    auto ReadAlong = [&](const cv::Vec3d& Line, int From = 0, int To = INT_MAX) -> std::optional<TAlong> {
        std::vector<double> T;
        std::vector<const TStrip*> On;
        double Slope = 0;
        for (const TAbsolute& A : Absolute) {
            const std::ptrdiff_t Strip = A.Strip - Pattern.Strips.data();
            if (Strip < From || Strip > To)
                continue;
            const auto F = Cross(Line, A.Scale->A, A.Scale->B);
            if (!F)
                continue;
            // (A scale whose labelled ticks show it numbered wrongly here leaves the crossing unread: the others
            // may be numbered wrongly too, where blur ran their ticks together alike. One bent off its fit here
            // says nothing of the crossing, and the others decide.)
            const TNumberedAt Numbered = NumberedAt(*A.Scale, A.Scale->UOf(*F));
            if (Numbered == TNumberedAt::Miscounted)
                return std::nullopt;
            if (Numbered == TNumberedAt::Bent)
                continue;
            const double Ticks = NumberAt(*A.Scale, A.Scale->UOf(*F)) + A.Offset;
            T.push_back(Ticks);
            On.push_back(A.Strip);
            Slope += std::fabs(A.Scale->Fit.Slope(Ticks - A.Offset)) *
                     (Norm(A.Scale->B - A.Scale->A) / std::max(A.Scale->Steps - 1, 1));
        }
        if (T.empty())
            return std::nullopt;
        // A scale whose start was taken a labelled tick off is put right by the others; two at least must agree,
        // for one alone may be numbered wrongly with nothing to tell. A strip's two bands are numbered from the
        // same edge: where another strip disagrees with them, they alone do not outvote it.
        const double First = Median(T);
        std::vector<double> Agree;
        const TStrip* Agreeing = nullptr; // the one strip of all that agree, or null where they stand on several
        bool Several = false;
        for (std::size_t K = 0; K < T.size(); ++K) {
            const double Shifted = T[K] - 5 * std::round((T[K] - First) / 5);
            if (std::fabs(Shifted - First) < 0.3) {
                Agree.push_back(Shifted);
                Several = Several || (Agreeing && On[K] != Agreeing);
                Agreeing = On[K];
            }
        }
        const bool Outvoted = Agreeing && !Several &&
                              std::any_of(On.begin(), On.end(), [&](const TStrip* S) { return S != Agreeing; });
        if (Agree.size() < 2 || Agree.size() * 2 <= T.size() || Outvoted)
            return std::nullopt;
        TAlong Out;
        Out.Slope = Slope / double(T.size());
        Out.Ticks = Median(Agree);
        for (double X : Agree)
            Out.Spread = std::max(Out.Spread, std::fabs(X - Out.Ticks));
        return Out;
    };
    // (A bar the exposure smeared wide, parted by its dips into marks side by side, is one mark.)
    const std::vector<TGapMark> OnBars = OneMarkABar(Picture, Marks, V, DipPixels * WindowPixel);
    std::vector<TMarkReading> Readings;
    bool Disagree = false;
    for (const TGapMark& M : OnBars) {
        // Each mark alone is followed along the screen's vertical through it.
        const cv::Vec3d Vertical = Through(M.Where, V);
        const auto R = ReadAlong(Vertical);
        Disagree |= !R;
        // The line never stands beyond the window's edges: what does is something else in the picture.
        if (!R || R->Ticks < -0.5 || R->Ticks > LineEnd)
            continue;
        const Point2d Up = Unit(Point2d(Vertical[1], -Vertical[0]));
        Readings.push_back({R->Ticks, R->Spread, M.Gap, M.Where, LineShape(Picture, M, Up, R->Slope), R->Slope,
                            R->Ticks > RightEdge + 0.5, LineWidth(Picture, M, Up, DipPixels * WindowPixel), &M, Up});
    }
    if (std::any_of(Readings.begin(), Readings.end(), [](const TMarkReading& M) { return !M.PastEdge; }))
        Readings.erase(std::remove_if(Readings.begin(), Readings.end(), [](const TMarkReading& M) { return M.PastEdge; }),
                       Readings.end());
    if (Readings.empty()) {
        if (Disagree)
            return TRefusal{TSeen::Sweep, "the line is in view, but the strips' scales do not agree where it crosses "
                                          "them"};
        return TRefusal{TSeen::Black, ""};
    }
    // Marks on one straight line in the picture are one line: the line that passes through the most, taken
    // through two in different gaps, then the same among the rest. (Their readings alone may drift from gap to
    // gap as far as the screen's vertical, as the ticks give it, is askew.) A frame caught while the display
    // changed shows two lines, one above the other. Of lines through two marks only, the one whose marks read
    // closest together is taken: any two marks make a line, and two frames' lines, each seen in some of the
    // gaps, stand apart.
    std::vector<std::vector<TMarkReading>> Groups;
    {
        std::vector<TMarkReading> Rest = Readings;
        auto Apart = [&](const std::vector<std::size_t>& On) {
            const auto [Lowest, Highest] = std::minmax_element(
                On.begin(), On.end(), [&](std::size_t L, std::size_t R) { return Rest[L].Ticks < Rest[R].Ticks; });
            return Rest[*Highest].Ticks - Rest[*Lowest].Ticks;
        };
        while (!Rest.empty()) {
            std::vector<std::size_t> Best{0};
            for (std::size_t I = 0; I < Rest.size(); ++I)
                for (std::size_t J = I + 1; J < Rest.size(); ++J) {
                    if (Rest[I].Gap == Rest[J].Gap || std::fabs(Rest[I].Ticks - Rest[J].Ticks) > 1.5)
                        continue;
                    const TLine Through{Rest[I].Where, Unit(Rest[J].Where - Rest[I].Where)};
                    std::vector<std::size_t> On;
                    for (std::size_t K = 0; K < Rest.size(); ++K)
                        if (std::fabs(Through.At(Rest[K].Where)) < 0.2 * Rest[K].Slope)
                            On.push_back(K);
                    if (On.size() > Best.size() || (On.size() == 2 && Best.size() == 2 && Apart(On) < Apart(Best)))
                        Best = On;
                }
            std::vector<TMarkReading> Group;
            for (std::size_t K : Best)
                Group.push_back(Rest[K]);
            for (auto K = Best.rbegin(); K != Best.rend(); ++K)
                Rest.erase(Rest.begin() + std::ptrdiff_t(*K));
            Groups.push_back(Group);
        }
    }
    // A mark seen in one gap only, where the line is seen in several, is something else in the picture; of the
    // rest the two lines seen most are kept, top one first.
    std::size_t Largest = 0;
    for (const auto& G : Groups)
        Largest = std::max(Largest, G.size());
    auto IsAlone = [&](const auto& G) { return Largest >= 3 && G.size() == 1; };
    std::vector<TMarkReading> Alone;
    for (const auto& G : Groups)
        if (IsAlone(G))
            Alone.push_back(G.front());
    // Of those, another frame's line may be one seen the gap's height through, in a gap with no more than
    // AloneInAGap of them: where the gap's row runs along a strip's ticks, they are its ticks.
    constexpr int AloneInAGap = 2;
    std::vector<TMarkReading> OtherLines;
    for (const TMarkReading& A : Alone)
        if (std::count_if(Alone.begin(), Alone.end(), [&](const TMarkReading& B) { return B.Gap == A.Gap; }) <=
                AloneInAGap &&
            SeenAcrossTheGap(Picture, *A.Mark, A.Up))
            OtherLines.push_back(A);
    Groups.erase(std::remove_if(Groups.begin(), Groups.end(), IsAlone), Groups.end());
    std::stable_sort(Groups.begin(), Groups.end(), [](const auto& L, const auto& R) { return L.size() > R.size(); });
    if (Groups.size() > 2)
        Groups.resize(2);
    auto Top = [](const std::vector<TMarkReading>& G) {
        double T = G.front().Gap;
        for (const TMarkReading& R : G)
            T = std::min(T, R.Gap);
        return T;
    };
    std::sort(Groups.begin(), Groups.end(), [&](const auto& L, const auto& R) { return Top(L) < Top(R); });
    // Marks side by side in a gap, on one line's course, are the lines of the display's frames that the exposure
    // saw one after another (a display that changed more often than the exposure lasted, the picture sharp enough
    // to part them): the exposure began at the earliest, which is the line, and ended at the latest (ticks past
    // it, each gap's latest less its earliest, the median of the gaps).
    std::vector<double> FramesSeen(Groups.size(), 0.0);
    for (std::size_t K = 0; K < Groups.size(); ++K) {
        std::map<double, std::pair<const TMarkReading*, double>> ByGap; // the earliest mark, the latest's ticks
        for (const TMarkReading& R : Groups[K]) {
            auto [It, New] = ByGap.try_emplace(R.Gap, &R, R.Ticks);
            if (!New) {
                if (R.Ticks < It->second.first->Ticks)
                    It->second.first = &R;
                It->second.second = std::max(It->second.second, R.Ticks);
            }
        }
        if (ByGap.size() == Groups[K].size())
            continue;
        std::vector<TMarkReading> Earliest;
        std::vector<double> Past;
        for (const auto& [Gap, Marks] : ByGap) {
            Earliest.push_back(*Marks.first);
            Past.push_back(Marks.second - Marks.first->Ticks);
        }
        Groups[K] = std::move(Earliest);
        FramesSeen[K] = Median(Past);
    }
    // A mark alone in the top gap above the lines kept, earlier than they by as much as another frame's line may
    // stand, or in the bottom gap below them and later, may be that frame's line: the display changed while the
    // camera read that gap's rows. (End 0 looks above the lines, 1 below them.)
    double Above = INFINITY, Below = -INFINITY, Earliest = INFINITY, Latest = -INFINITY;
    for (const auto& G : Groups)
        for (const TMarkReading& R : G) {
            Above = std::min(Above, R.Gap), Below = std::max(Below, R.Gap);
            Earliest = std::min(Earliest, R.Ticks), Latest = std::max(Latest, R.Ticks);
        }
    const double Jump = JumpMs / std::fabs(Grid) + 1;
    auto OtherFrameBeyond = [&](int End) {
        return std::any_of(OtherLines.begin(), OtherLines.end(), [&](const TMarkReading& A) {
            return End == 0 ? A.Gap < Above && A.Gap == 0 && A.Ticks < Earliest && A.Ticks >= Earliest - Jump
                            : A.Gap > Below && A.Gap == double(Pattern.Strips.size()) && A.Ticks > Latest &&
                                  A.Ticks <= Latest + Jump;
        });
    };
    const char* const OtherFrame = "the line changes where the display changed while the camera read its rows, in "
                                   "a gap where the line itself is not seen";
    // Where one strip's scales alone are numbered, the line is not followed beyond the outer strips (its slant
    // is not known): the lines kept are then not what the window's top or bottom row saw.
    const bool OneNumbered = std::all_of(Absolute.begin(), Absolute.end(),
                                         [&](const TAbsolute& A) { return A.Strip == Absolute.front().Strip; });
    if (OneNumbered && !Groups.empty() && (OtherFrameBeyond(0) || OtherFrameBeyond(1)))
        return TRefusal{TSeen::Sweep, OtherFrame};
    // A mark alone beside the line in a gap, earlier than it by as much, is the frame's line those rows saw when
    // they began to expose: the display changed while they did, and the line there is the later frame's.
    for (const TMarkReading& A : OtherLines)
        for (const auto& G : Groups)
            for (const TMarkReading& R : G)
                if (R.Gap == A.Gap && A.Ticks < R.Ticks && A.Ticks >= R.Ticks - Jump)
                    return TRefusal{TSeen::Sweep, "the line shows twice in a gap: the display changed while the "
                                                  "camera exposed its rows, and which frame they saw first is not "
                                                  "clear"};
    // And one later than the line beside it in a gap of its own: those rows saw the display change while they
    // exposed, the line first.
    auto LaterBeside = [&](const std::vector<TMarkReading>& G) {
        return std::any_of(OtherLines.begin(), OtherLines.end(), [&](const TMarkReading& A) {
            return std::any_of(G.begin(), G.end(), [&](const TMarkReading& R) {
                return R.Gap == A.Gap && A.Ticks > R.Ticks && A.Ticks <= R.Ticks + Jump;
            });
        });
    };
    double Residual = 0;
    for (const TAbsolute& A : Absolute)
        Residual = std::max(Residual, A.Scale->Residual);
    // Where the line, straight in the picture, crosses the strips' scales: a strip's crossings agree, and from
    // strip to strip they run on as far as a rolling shutter slants the line, as its distance along the line
    // (from its point P, downwards): ticks A + B s, within Scatter.
    struct TSlant {
        double A = 0, B = 0, Scatter = 0;
        double Ticks = 0;  // from the top strip to the bottom one
        double Middle = 0; // the strips' middle along the line
        const TStrip *Top = nullptr, *Bottom = nullptr;
        Point2d Down; // along the line, from the top strip to the bottom one
        int Count = 0;         // the strips crossed
        double Squares = 0;    // their crossings' squared distances from the middle, along the line, summed
        double Span = 0;       // from the top strip's crossing to the bottom one's
        // For crossings each off by one: how far the slant moves the line at S along the line, how far the line
        // through the crossings is off there, and how far the slant from the top strip to the bottom one is.
        double SlantOff(double S) const { return std::fabs(S - Middle) / std::sqrt(Squares); }
        double OffAt(double S) const { return std::hypot(1.0 / std::sqrt(double(Count)), SlantOff(S)); }
        double TicksOff() const { return Span / std::sqrt(Squares); }
    };
    auto SlantOf = [&](const TLine& Line) -> std::optional<TSlant> {
        struct TCrossings {
            std::vector<double> T, S;
        };
        if (Absolute.empty())
            return std::nullopt;
        std::map<const TStrip*, TCrossings> Strips;
        TSlant Out;
        Out.Down = Dot(Line.D, Down(Absolute.front().Strip->Yellow.Line.D)) < 0 ? -Line.D : Line.D;
        for (const TAbsolute& A : Absolute)
            if (const auto F = Cross(Through(Line.P, Line.P + Line.D), A.Scale->A, A.Scale->B)) {
                Strips[A.Strip].T.push_back(NumberAt(*A.Scale, A.Scale->UOf(*F)) + A.Offset);
                Strips[A.Strip].S.push_back(Dot(A.Scale->A + (A.Scale->B - A.Scale->A) * *F - Line.P, Out.Down));
            }
        if (Strips.size() < 2)
            return std::nullopt;
        // Each strip's median crossing, where along the line it stands, and how far its scales spread about it.
        std::vector<std::pair<double, double>> Points; // (s, ticks)
        double TopAt = INFINITY, BottomAt = -INFINITY;
        for (const auto& [Strip, C] : Strips) {
            const double T = Median(C.T), S = Median(C.S);
            for (double X : C.T)
                Out.Scatter = std::max(Out.Scatter, std::fabs(X - T));
            Points.emplace_back(S, T);
            if (S < TopAt)
                TopAt = S, Out.Top = Strip;
            if (S > BottomAt)
                BottomAt = S, Out.Bottom = Strip;
        }
        const auto Fit = FitStraight(Points);
        if (!Fit)
            return std::nullopt;
        Out.A = Fit->A, Out.B = Fit->B;
        Out.Middle = Fit->Middle;
        Out.Scatter = std::max(Out.Scatter, Fit->Worst);
        Out.Ticks = Out.B * (BottomAt - TopAt);
        Out.Count = int(Points.size());
        Out.Squares = Fit->Squares;
        Out.Span = BottomAt - TopAt;
        return Out;
    };
    std::vector<TLineFound> Lines;
    // How far a group's line may have begun before its bar's faint foot shows (ticks): taken into its readings
    // once the line has been followed to its ends, which are judged by where its brightest stands.
    std::vector<double> Faint(Groups.size(), 0.0);
    for (const auto& G : Groups) {
        const std::size_t Index = std::size_t(&G - Groups.data());
        std::vector<double> T, Shape(ProfileBins, 0.0), HalfWidths, FootWidths;
        std::vector<cv::Point2f> Points;
        double Spread = 0, Slope = 0;
        for (const TMarkReading& R : G) {
            T.push_back(R.Ticks);
            Slope += R.Slope / double(G.size());
            for (int B = 0; B < ProfileBins; ++B)
                Shape[std::size_t(B)] += R.Shape[std::size_t(B)];
            Points.emplace_back(R.Where);
            Spread = std::max(Spread, R.Spread);
            HalfWidths.push_back(R.Width.Half);
            FootWidths.push_back(R.Width.Foot);
        }
        double Centre = Median(T);
        // The marks, each followed along the screen's vertical as the ticks give it, read apart as far as that
        // vertical is off.
        const auto [Lowest, Highest] = std::minmax_element(T.begin(), T.end());
        const double ScalesSpread = Spread;
        Spread = std::max(Spread, (*Highest - *Lowest) / 2);
        // Seen in two gaps or more, the line itself is fitted through its marks and read where it crosses the
        // scales. Where the display changed while the camera read its rows, each frame's line stands in some of
        // the gaps only: it is read on the strips between its marks, for beyond them its course is but drawn on.
        std::optional<TLine> Fitted;
        if (Points.size() >= 2) {
            cv::Vec4f F;
            cv::fitLine(Points, F, cv::DIST_L2, 0, 0.01, 0.01);
            const Point2d P(F[2], F[3]), D(F[0], F[1]);
            Fitted = TLine{P, D};
            int From = 0, To = INT_MAX;
            if (Groups.size() > 1) {
                const auto [Upper, Lower] = std::minmax_element(
                    G.begin(), G.end(), [](const TMarkReading& L, const TMarkReading& R) { return L.Gap < R.Gap; });
                From = int(Upper->Gap);
                To = int(Lower->Gap) - 1;
            }
            if (const auto R = ReadAlong(Through(P, P + D), From, To);
                R && R->Ticks > *Lowest - 0.3 && R->Ticks < *Highest + 0.3) {
                Centre = R->Ticks;
                Spread = R->Spread;
            }
        }
        // The line is two of the window's pixels wide, a tick one: the reading is the line's left edge, half a
        // window pixel left of its centre. That half pixel is known from the ticks' lengths; the line's shape
        // against a tick's tells it only roughly under blur, but enough to tell the black-out's line of one
        // pixel where the picture is sharp. So does its width at half its height where that is under
        // ThinPixels window pixels, which no line of two is: in a screenshot, where the ticks, each drawn at a
        // whole pixel, stand up to half a pixel off the scale's fit and their shape taken together is wider than
        // each.
        const double Between = PixelBetween(TickShape, Shape);
        // (The line's width at half its height, in ticks.)
        const double LineWidth = Slope > 0 ? Median(HalfWidths) / Slope : NAN;
        double Excess = Between / 2, HalfPixel = Excess;
        if (WindowPixel > 0 && Slope > 0) {
            HalfPixel = 0.5 * WindowPixel / Slope;
            const bool Thin = (Between < 0.5 * HalfPixel && BlurWidth < 3 * HalfPixel) ||
                              LineWidth < ThinPixels * 2 * HalfPixel;
            Excess = Thin ? 0.0 : HalfPixel;
        }
        // A line the exposure smeared across the screen is a bar wider than its two pixels: its left column is
        // where the exposure began, and its right end where it ended. (Where the size of a window pixel is not
        // known, the bar must be wider than the blur makes a tick, three times over.)
        double Smear = 0, SmearError = 0; // ticks
        // (A tick is no narrower than its pixel.)
        const bool PixelKnown = WindowPixel > 0 && Slope > 0;
        const double TickWidth = HalfMaximumWidth(TickShape, 0) * (2 * ProfileReach / (ProfileBins - 1));
        const double Pixel = PixelKnown ? WindowPixel / Slope : std::min(2 * HalfPixel, TickWidth);
        if (Slope > 0) {
            // Under a blur wide against the line, a line measured a little too wide at half its height would be
            // a smear of pixels, and a tick's shape comes out narrower than the camera made it where its
            // neighbours' blur is taken off: the line must be wider than a tick by a pixel and SmearBlur of the
            // tick's width.
            // And a tick from the window's edges, where what lies beyond them widens it.
            const bool Inside = Centre - LineWidth / 2 > 1 && Centre + LineWidth / 2 < RightEdge - 1;
            if (Inside) {
                const double Bar = BarWidth(LineWidth, TickWidth, PixelKnown ? Pixel : 0);
                const double Wider = Bar - 2 * Pixel;
                if (LineWidth > (1 + SmearBlur) * TickWidth + Pixel && Bar > (2 + SmearPixels) * Pixel &&
                    Wider * Slope >= SmearPicturePixels && (PixelKnown || Bar > 3 * TickWidth)) {
                    Excess = (Bar - Pixel) / 2;
                    Smear = Wider;
                    // (And the frames the exposure saw in part stand fainter at its ends: out to its foot, at
                    // either end.)
                    const double Foot = std::max(0.0, Median(FootWidths) / Slope - LineWidth);
                    SmearError = std::hypot(std::hypot(SmearShare * Smear, SmearBlur / 2 * TickWidth), Foot);
                } else {
                    // A line wider than its two pixels by too little to be taken for a smear may be one all the
                    // same (a short exposure, two frames' lines run together under the blur, in one gap or in
                    // all): where the exposure began is then anywhere on its left half, at its widest.
                    const double Widest = *std::max_element(HalfWidths.begin(), HalfWidths.end()) / Slope;
                    SmearError = std::max(0.0, BarWidth(Widest, TickWidth, PixelKnown ? Pixel : 0) - 2 * Pixel) / 2;
                    // And a bar whose frames the exposure saw for longer or shorter stands brighter in places,
                    // its fainter frames below half its height: where its foot is wider than a blurred line's of
                    // its width at half its height (FootOfHalf times that), the exposure began anywhere on that
                    // much of it.
                    for (std::size_t K = 0; K < HalfWidths.size(); ++K)
                        Faint[Index] = std::max(Faint[Index], (FootWidths[K] - FootOfHalf * HalfWidths[K]) / Slope);
                }
            }
        }
        if (const double Frames = FramesSeen[Index]; Frames > Smear) {
            Excess = HalfPixel;
            Smear = Frames;
            Faint[Index] = 0;
            SmearError = std::hypot(SmearShare * Smear, SmearBlur / 2 * TickWidth);
        }
        const double Start = Centre - Excess;
        // The line stands at a whole window pixel (half a pixel either way); the scales read it as they agree
        // and as their ticks fit, and a mark's middle is found to within three quarters of the blurred tick's
        // width (half of it held for all but one reading in a thousand photos; the rest is margin).
        const double Blur = 0.75 * BlurWidth;
        auto Reading = [&](double Ticks, double Scatter) {
            // Within a tick of the window's edge, what lies beyond it (brighter than the window's black) pulls
            // at the line's marks.
            const double EdgePull = 0.5 * std::max(0.0, 1 - std::min(Ticks, RightEdge - Ticks));
            const double Uncertainty =
                HalfPixel + std::sqrt(Scatter * Scatter + Residual * Residual + Blur * Blur + EdgePull * EdgePull +
                                      SmearError * SmearError);
            TLineFound Found;
            Found.Reading.Ms = Ticks * Grid;
            Found.Reading.Uncertainty = std::max(Uncertainty, 0.02) * std::fabs(Grid);
            Found.Reading.Basis = "ticks, " + Base.Basis;
            Found.Reading.SmearMs = Smear * std::fabs(Grid);
            Found.Ticks = Ticks;
            Found.EndTicks = Ticks + Smear;
            Found.Group = int(&G - Groups.data());
            for (const TMarkReading& R : G)
                if (std::find(Found.Gaps.begin(), Found.Gaps.end(), int(R.Gap)) == Found.Gaps.end())
                    Found.Gaps.push_back(int(R.Gap));
            std::sort(Found.Gaps.begin(), Found.Gaps.end());
            return Found;
        };
        // A rolling shutter reads the rows one after another while the line moves: the line stands slanted
        // against the screen's verticals, further on at the bottom, and crosses each strip's scale at its own
        // time. Its top and bottom ends, the window's first and last rows, are then read apart.
        // (A mark's middle is known to within the blur, and a smeared line's less well: the line must slant by
        // more than both.)
        // The line's own course through the strips: fitted through its marks, or the screen's vertical through
        // the one mark.
        const cv::Vec3d Vertical = Through(G.front().Where, V);
        const TLine Course = Fitted ? *Fitted : TLine{G.front().Where, Unit(Point2d(Vertical[1], -Vertical[0]))};
        const auto Slant = SlantOf(Course);
        // (Each strip's crossing is known as one reading is: a mark's middle within the blur, on a scale within
        // its fit.)
        const double Crossing = std::hypot(Blur, Residual);
        // Where the display changed while the rows were read, each frame's line stands still on the screen: marks
        // that run apart by more than twice what each is known to are not one frame's line (two frames' lines,
        // one in each gap, taken for one).
        if (Groups.size() > 1 && *Highest - *Lowest > 2 * (Crossing + ScalesSpread))
            return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read its "
                                          "rows, and the marks taken for one frame's line move from gap to gap"};
        auto SlantsBy = [&](double Certain) {
            return std::fabs(Slant->Ticks) > SlantPixels * Pixel + Smear / 2 +
                                                 std::hypot(Certain * Crossing * Slant->TicksOff(), 2 * Slant->Scatter);
        };
        const bool BothEnds = Slant && Slant->Top == &Pattern.Strips.front() && Slant->Bottom == &Pattern.Strips.back();
        const bool Slanted = Fitted && Groups.size() == 1 && Slant &&
                             (SlantsBy(SlantCertain) || (BothEnds && SlantsBy(SlantLikely)));
        // Read out at an end, the line through the crossings is off by more than one crossing.
        auto OutTo = [&](double S) {
            return Crossing * std::sqrt(std::max(0.0, Slant->OffAt(S) * Slant->OffAt(S) - 1));
        };
        const bool First = &G == &Groups.front(), Last = &G == &Groups.back();
        // A slant too small to tell from the marks' blur may still be there, and a lens too weak to be found
        // halves it: the window's top and bottom rows may stand twice as far from the middle as the strips'
        // crossings run apart.
        // Where the line crosses the scales of one strip only (the others not numbered, or not crossed), the
        // crossings tell no slant; the marks do, each read along the screen's vertical: they run apart from gap
        // to gap as far as the line slants against the screen (or the vertical is off, which they cannot tell
        // apart), and the window's row furthest from the strip read stands as far again from it as the slant
        // they show runs out to there (from an outer strip, nearly the window's height), and no less than they
        // run apart.
        // (Crossings on two strips side by side run apart half as far as on the outer two: the slant from the
        // top strip to the bottom one is twice theirs.)
        const bool Unseen = Slant && Fitted && Groups.size() == 1;
        const bool OneStrip = !Slant && Fitted && Groups.size() == 1;
        // (So does each frame's line where the display changed: the vertical read from one strip is off alike for
        // both.)
        const bool OneStripRun = !Slant && Fitted;
        auto OneStripSlant = [&](double Run) {
            // The strip read, and the marks' gaps, in the strips' spacings from the top strip (gap G half a
            // spacing above strip G).
            std::optional<std::ptrdiff_t> Read;
            for (const TAbsolute& A : Absolute)
                if (Cross(Through(Course.P, Course.P + Course.D), A.Scale->A, A.Scale->B))
                    Read = A.Strip - Pattern.Strips.data();
            const auto [Upper, Lower] = std::minmax_element(
                G.begin(), G.end(), [](const TMarkReading& L, const TMarkReading& R) { return L.Gap < R.Gap; });
            const double Span = std::max(Lower->Gap - Upper->Gap, 1.0);
            const double K = Read ? double(*Read) : (Upper->Gap + Lower->Gap - 1) / 2;
            const double Furthest = std::max(K + TopMargin, double(Pattern.Strips.size() - 1) + BottomMargin - K);
            return Run * std::max(1.0, Furthest / Span);
        };
        // (The marks, each read along the screen's vertical, run apart from gap to gap as far as the line slants
        // against it: where they run apart further than the crossings do, by more than a slant must to be seen,
        // the crossings or the vertical are off by as much, and the one reading takes in the larger.)
        auto MarksSlant = [&](double Run) {
            if (Run <= SlantPixels * Pixel + Smear / 2 + SlantCertain * Crossing)
                return 0.0;
            const auto [Upper, Lower] = std::minmax_element(
                G.begin(), G.end(), [](const TMarkReading& L, const TMarkReading& R) { return L.Gap < R.Gap; });
            return Run * double(Pattern.Strips.size() - 1) / std::max(Lower->Gap - Upper->Gap, 1.0);
        };
        const double UnseenTicks =
            Unseen ? std::max(std::fabs(Slant->Ticks) * double(Pattern.Strips.size() - 1) /
                                  double(std::max<std::ptrdiff_t>(Slant->Bottom - Slant->Top, 1)),
                              MarksSlant(*Highest - *Lowest))
            : OneStripRun ? OneStripSlant(*Highest - *Lowest)
                       : 0.0;
        const TLineFound Middle = Reading(Start, std::hypot(Spread, UnseenSlant * UnseenTicks));
        const double HalfWidth = Median(HalfWidths);
        const double Contrast = *std::max_element(Shape.begin(), Shape.end()) / double(G.size());
        // The top line is followed up to the window's top row, the bottom one down to its bottom row: where a
        // rolling shutter read the rows while the display changed, those rows show another frame's line.
        std::optional<TLineFound> Ends[2];
        bool Edges[2] = {false, false}; // followed to that edge
        // A line seen at one mark only shows no slant between the strips; followed out to an end, it shows there
        // how far the window's edge row stands from it, along the screen's vertical: the one reading takes that
        // in, as it takes in a slant too small to be seen (with what the vertical is off, and anywhere on a
        // smeared line's bar, where it was followed along its brightest).
        double FollowedOff = 0; // ticks
        bool Jumped = false;
        // What the reading is known to, in ticks; and whether where the line ends, read along the screen's
        // vertical and along the line's course, stands further off the gaps' reading than that, by each that the
        // scales agree on.
        const double Known = Middle.Reading.Uncertainty / std::fabs(Grid) + Smear / 2;
        auto StandsElsewhere = [&](Point2d Tip, int End) {
            const auto ByVertical = ReadAlong(Through(Tip, V));
            const auto ByCourse = ReadAlong(Through(Tip, Tip + Course.D));
            auto Moved = [&](const std::optional<TAlong>& R) {
                return !R || (End == 0 ? -1 : 1) * (R->Ticks - Centre) > Known + R->Spread;
            };
            return (ByVertical || ByCourse) && Moved(ByVertical) && Moved(ByCourse);
        };
        for (int End = 0; End < 2; ++End) {
            // (Where one strip's scales alone are numbered the slant is not known, but the line is followed all
            // the same, along its course through the gaps: the rows beyond the strips may have seen another
            // frame.)
            if ((!Slant && !OneStrip) || (End == 0 ? !First : !Last))
                continue;
            // (Read only from the pattern's first or last strip: beyond another lie the strips whose scales were
            // not read. It is followed from there all the same, to see whether the display changed there.)
            const TStrip* Outermost = End == 0 ? &Pattern.Strips.front() : &Pattern.Strips.back();
            const double OuterGap = End == 0 ? 0.0 : double(Pattern.Strips.size()); // the gap beyond it
            const bool Unread = !Slant || (End == 0 ? Slant->Top : Slant->Bottom) != Outermost;
            if (Unread && Slanted)
                return TRefusal{TSeen::Sweep, "the line is slanted (a rolling shutter), and its top or bottom end, "
                                              "the window's edge, is not in view"};
            const TStrip& Outer = *Outermost;
            const TLine& Yellow = Outer.Yellow.Line;
            // From the strip's outer edge, out along the line.
            const double Edge = (End == 0 ? -1 : 1) * (StripOfSpacing / 2 + OuterMargin) * Outer.Spacing;
            const Point2d D = Slant ? Slant->Down : Dot(Course.D, Down(Yellow.D)) < 0 ? -Course.D : Course.D;
            const double Along = (Edge - Yellow.At(Course.P)) / Dot(D, Down(Yellow.D));
            const TLineEnds Traced =
                Reading::LineEnds(Picture, Course.P + D * Along, End == 0 ? -D : D, Yellow.D, HalfWidth, Contrast,
                                  std::min(JumpTicks, JumpMs / std::fabs(Grid)) * Slope);
            const std::vector<Point2d>& Seen = Traced.Ends;
            if (Traced.Broken)
                return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read its "
                                              "rows, and where it ends is not clear"};
            if (Seen.empty()) {
                // (Nor is it seen beyond the strip where it crosses it: there the other frame's line may be.)
                if (OtherFrameBeyond(End))
                    return TRefusal{TSeen::Sweep, OtherFrame};
                // Nor where it was seen in the gap beyond the strip, and is not seen going out there from the
                // strip nor from that gap's mark, though the picture goes on: what was seen in that gap stands on
                // its course but is not the line (a labelled tick's end, where the gap's row runs along them), and
                // those rows may have seen another frame's line elsewhere. (From the mark too: the strip's black
                // about its ticks hides the line at its edge, which lens and perspective move. Lines of frames
                // side by side are too near one another to be followed one by one.)
                auto NotTheLine = [&](const TMarkReading& R) {
                    if (R.Gap != OuterGap)
                        return false;
                    const TLineEnds FromMark = Reading::LineEnds(Picture, R.Where, End == 0 ? -D : D, Yellow.D,
                                                                 HalfWidth, Contrast, 0);
                    return !FromMark.Border && FromMark.Ends.empty();
                };
                if (!Traced.Border && FramesSeen[Index] == 0 &&
                    std::any_of(G.begin(), G.end(), NotTheLine))
                    return TRefusal{TSeen::Sweep, OtherFrame};
                if (Slanted)
                    return TRefusal{TSeen::Sweep, "the line is slanted (a rolling shutter), and its top or bottom end, "
                                                  "the window's edge, is not in view"};
                continue;
            }
            if (!Fitted && Traced.Followed)
                if (const auto R = ReadAlong(Through(Seen.front(), V)))
                    FollowedOff = std::max(FollowedOff, std::fabs(R->Ticks - Centre));
            // How far out each line seen ends, against where the window's edge stands. The line itself may go on
            // past the edge (bloom into the bezel) and meet something there: another frame's line is taken only
            // where the line stops inside the window or at its edge, or is not seen beyond the strip at all, and
            // then the last line seen that ends at the edge.
            const double Margin = End == 0 ? TopMargin : BottomMargin;
            // The spacings out beyond the outer strip: at the outer strip's spacing, and as perspective goes on
            // spacing them there, where three strips or more show it (the strips' spacing seen where the point
            // stands, and how it changes from strip to strip; a lens too weak to be found changes it too). The
            // edge is taken halfway, known to EdgeSlack and to half of how far the two stand apart.
            auto Out = [&](Point2d Q) {
                const double Outward = (End == 0 ? -1 : 1) * Yellow.At(Q);
                const double Even = Outward / Outer.Spacing;
                const std::size_t N = Pattern.Strips.size();
                if (N >= 3) {
                    const TLine& Next = Pattern.Strips[End == 0 ? 1 : N - 2].Yellow.Line;
                    const TLine& Then = Pattern.Strips[End == 0 ? 2 : N - 3].Yellow.Line;
                    const double Sign = End == 0 ? 1 : -1;
                    if (const auto S = SpacingsOut(Outward, Sign * (Yellow.At(Q) - Next.At(Q)),
                                                   Sign * (Next.At(Q) - Then.At(Q))))
                        return std::pair((Even + *S) / 2, std::fabs(*S - Even) / 2);
                }
                return std::pair(Even, 0.0);
            };
            auto Beyond = [&](Point2d Q) { return Out(Q).first - Margin; };
            auto Slack = [&](Point2d Q) { return EdgeSlack + Out(Q).second; };
            auto AtEdge = [&](Point2d Q) {
                const auto [Spacings, Apart] = Out(Q);
                return std::fabs(Spacings - Margin) <= EdgeSlack + Apart;
            };
            // Whether the line's own course is seen again at one of the lines seen from First on, further out:
            // the rows beyond another frame's line saw no frame before it, and what was seen before stood beside
            // the course (a tick's end, where the strip hides the line).
            auto OwnCourseAgain = [&](std::vector<Point2d>::const_iterator First) {
                return std::any_of(First, Seen.end(), [&](Point2d Q) {
                    const double S = Dot(Q - Course.P, D);
                    const auto Back = ReadAlong(Through(Q, Q + Course.D));
                    return Back && std::fabs(Back->Ticks + (Slanted ? Slant->B * (S - Slant->Middle) : 0.0) -
                                             (Slanted ? Slant->A + Slant->B * S : Centre)) <= Known + Back->Spread;
                });
            };
            const bool Short = Traced.Followed && Beyond(Seen.front()) < -Slack(Seen.front());
            // Where the line stops inside the window and another frame's line goes on, or another frame's line
            // stands in the outer gap beyond the strip, where the line itself is not seen (a line followed out
            // through that gap may be the other frame's), the line read between the strips is not what the
            // window's top or bottom row saw.
            if (Unread) {
                if ((Short && Seen.size() > 1) || OtherFrameBeyond(End))
                    return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read "
                                                  "its rows, beyond the strips whose scales are read"};
                // Nor where the line followed out to its end stands elsewhere there, as the window's edge rows
                // are read on the strips whose scales are: another frame's line a few pixels aside, where the
                // display changed, is followed on as one line, bent. Nor where the line stops at the strip, and
                // the first line seen beyond it runs to the window's edge and stands elsewhere, the line's own
                // course not seen again: the rows beyond saw another frame. Nor where the line followed out stops
                // short of where the edge is taken to be (within what that is known to), and a line seen beyond
                // it runs on to the edge and stands elsewhere there.
                const bool Instead = !Traced.Followed && AtEdge(Seen.front()) && !OwnCourseAgain(Seen.begin() + 1);
                const bool OnBeyond = Traced.Followed && std::any_of(Seen.begin() + 1, Seen.end(), [&](Point2d Q) {
                    return AtEdge(Q) && StandsElsewhere(Q, End);
                });
                if ((((Traced.Followed && Seen.size() == 1) || Instead) && StandsElsewhere(Seen.front(), End)) ||
                    OnBeyond)
                    return TRefusal{TSeen::Sweep, "the line at the window's top or bottom row stands elsewhere than "
                                                  "in the gaps (the display changed while the camera read its rows)"};
                continue;
            }
            Edges[End] = Traced.Followed && AtEdge(Seen.front());
            // Where the line ends past where the window's edge is taken to be, and another frame's line is seen
            // beyond it that ends at the edge too as far as it is known, which frame the edge row saw is not
            // clear.
            if (Edges[End] && Beyond(Seen.front()) > 0 && std::any_of(Seen.begin() + 1, Seen.end(), AtEdge))
                return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read its "
                                              "rows, and where it ends is not clear"};
            // (Of the lines that end within the window, and the first beyond its edge: what comes after that is
            // the bezel's.)
            auto Reached = Seen.end();
            if (Short || Edges[End] || !Traced.Followed)
                for (auto Q = Seen.begin(); Q != Seen.end(); ++Q) {
                    if (AtEdge(*Q) && (Q != Seen.begin() || !Traced.Followed))
                        Reached = Q;
                    if (Beyond(*Q) > 0)
                        break;
                }
            if (Short && Seen.size() > 1 && Reached == Seen.end())
                return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read its "
                                              "rows, and where it ends is not clear"};
            const Point2d EndsAt = Reached != Seen.end() ? *Reached : Seen.front();
            const double At = Dot(EndsAt - Course.P, D);
            const double EndError = 2 * std::fabs(Slant->B);
            const double SlantError =
                Slanted ? std::hypot(SlantShare * std::fabs(Slant->B * (At - Slant->Middle)),
                                     Crossing * Slant->SlantOff(At))
                        : 0.0;
            // Where the line would stand at that end without a change of frame; and a reading along the course
            // through where the line ends, as far on as the slant runs there.
            const double Expected = Slanted ? Slant->A + Slant->B * At : Centre;
            auto AtTheEnd = [&](const TAlong& R) {
                return R.Ticks + (Slanted ? Slant->B * (At - Slant->Middle) : 0.0);
            };
            // The line followed out to its end stands there where it does between the strips: another frame's
            // line beside it, where the rows saw both while the display changed, is followed on from it unseen.
            // (And where the line is not seen going out, what is seen there instead stands no further on the side
            // another frame's line would: short of the window's edge, it does not tell what the edge row saw. A
            // line followed a few pixels only, short of the edge, ends off its course.)
            if (Reached == Seen.end() && !Short)
                if (const auto R = ReadAlong(Through(EndsAt, EndsAt + Course.D))) {
                    const double Off = (End == 0 ? -1 : 1) * (AtTheEnd(*R) - Expected);
                    if (Off > Known + R->Spread || (!Slanted && Traced.Followed &&
                                                       Off * R->Slope > OffCourseWidths * HalfWidth))
                        return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera "
                                                      "read its rows, and where it ends is not clear"};
                    if (-Off - Smear / 2 > BackwardsWidths * (Blur + HalfPixel + R->Spread))
                        return TRefusal{TSeen::Sweep, "the line followed out to the window's top or bottom row does "
                                                      "not stand where its marks in the gaps do"};
                }
            // Another frame's line seen a few rows only where the line stops, on the side the rows beyond it
            // saw (an earlier frame above, a later one below): the edge rows may have begun while that frame was
            // shown, the rest of its rows lost in the bezel's light. (It stands apart from the line by more than
            // the line's width: read along the course through it, as far on as the slant runs, any step to that
            // side beyond what the scales leave uncertain there tells.)
            for (const Point2d& B : Traced.Brief)
                if (const auto R = ReadAlong(Through(B, B + Course.D));
                    R && (End == 0 ? -1 : 1) * (AtTheEnd(*R) - Expected) > R->Spread)
                    return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read "
                                                  "its rows, and where it ends is not clear"};
            bool Again = false; // the line that ends at the edge is the line itself, seen again
            if (Reached != Seen.end()) {
                // The line that ends at the edge, read along the course through where it ends, as far on as the
                // slant runs. The rows are read from the top down: the top rows saw an earlier frame, the bottom
                // ones a later one. The same line seen again, or one on the wrong side, is no other frame's.
                const auto R = ReadAlong(Through(EndsAt, EndsAt + Course.D));
                if (!R)
                    return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read "
                                                  "its rows, and the scales do not agree where it ends"};
                const double Ticks = AtTheEnd(*R);
                const double Ahead = (End == 0 ? -1 : 1) * (Ticks - Expected);
                if (Ahead > Known + R->Spread) {
                    // The rows below a gap that shows the later frame's line beside the line began exposing
                    // later still: the bottom row too may have begun while the earlier frame was shown.
                    if (End == 1 && LaterBeside(G))
                        return TRefusal{TSeen::Sweep, "the line shows twice in a gap: the display changed while the "
                                                      "camera exposed its rows, and which frame the bottom rows saw "
                                                      "first is not clear"};
                    // Nor is it where the line's own course is seen again further out.
                    if (OwnCourseAgain(Reached + 1))
                        return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera "
                                                      "read its rows, and where it ends is not clear"};
                    Jumped = true;
                    Edges[End] = false;
                    // Where that line stands is found from its mark in the outer gap, where it shows there (on
                    // that line: nearer it than the line itself), as a mark is over a gap's rows, on the outer
                    // strip beside it (the course, fitted to the other frame's line, is off a little, and more so
                    // the further it is followed); else from its last few points, each a row's: to the blur once
                    // more.
                    const int OuterStrip = End == 0 ? 0 : int(Pattern.Strips.size()) - 1;
                    std::optional<TAlong> ByMark;
                    for (const TMarkReading& A : OtherLines)
                        if (A.Gap == OuterGap)
                            if (const auto M = ReadAlong(Through(A.Where, A.Where + Course.D), OuterStrip, OuterStrip);
                                M && std::fabs(M->Ticks - R->Ticks) < Ahead / 2)
                                ByMark = M;
                    const TAlong& Other = ByMark ? *ByMark : *R;
                    Ends[End] = Reading(Other.Ticks + (Ticks - R->Ticks) - Excess,
                                        std::sqrt(Other.Spread * Other.Spread + EndError * EndError +
                                                  SlantError * SlantError + (ByMark ? 0.0 : Blur * Blur)));
                    continue;
                }
                Again = std::fabs(Ahead) <= Known + R->Spread;
                if (Again)
                    Edges[End] = true;
                else if (Short)
                    return TRefusal{TSeen::Sweep, "the line changes where the display changed while the camera read "
                                                  "its rows, and where it ends is not clear"};
            }
            // Where the line itself ends: at the edge where it was seen again there.
            const Point2d Tip = Again ? EndsAt : Seen.front();
            if (Slanted) {
                // Read where it ends along the line: the scales' crossings run on as far as the line does. Where
                // the end stands is known to two picture pixels along the line; how far the line slants, to
                // SlantShare of what it adds from the strips' middle out to the end (a lens that bends the scales
                // a little, too little to be found, moves the strips' readings by as much as a moderate slant),
                // and the line through the crossings, out beyond them, is off by more than they are.
                const double Own = Dot(Tip - Course.P, D);
                const double OwnError = SlantShare * std::fabs(Slant->B * (Own - Slant->Middle));
                const double Out = OutTo(Own);
                // How far the marks stand off a steady slant, each read along the screen's vertical, against
                // where they stand along the line: a display that changed while the rows were read moves the line
                // in steps, and the slant read out to an end beyond the marks is off by BendShare times as much.
                double Bend = 0;
                if (G.size() >= 3) {
                    std::vector<std::pair<double, double>> Placed; // (s, ticks)
                    for (const TMarkReading& R : G)
                        Placed.emplace_back(Dot(R.Where - Course.P, Course.D), R.Ticks);
                    if (const auto Steady = FitStraight(Placed))
                        Bend = Steady->Worst;
                }
                const double BendError = BendShare * Bend;
                Ends[End] = Reading(Slant->A + Slant->B * Own - Excess,
                                    std::sqrt(Slant->Scatter * Slant->Scatter + EndError * EndError +
                                              OwnError * OwnError + Out * Out + BendError * BendError));
            } else if (Edges[End]) {
                // The line followed to the window's edge stands there where the reading puts it: marks of two
                // frames' lines, one above the other, may have been taken for one line, and then the top row
                // shows the earlier frame, the bottom row the later. It is read there along the screen's vertical
                // and along the line's course, and taken as moved only where each that the scales agree on says
                // so: far from the strips a steep perspective turns the vertical, a lens too weak to be found
                // bends the line a little either way. (It was followed along its brightest, anywhere on a
                // smeared line's bar.)
                if (StandsElsewhere(Tip, End))
                    return TRefusal{TSeen::Sweep, "the line at the window's top or bottom row stands elsewhere than "
                                                  "in the gaps (the display changed while the camera read its rows)"};
            }
        }
        if (Slanted && (!Ends[0] || !Ends[1]))
            return TRefusal{TSeen::Sweep, "the line is slanted (a rolling shutter), and its top or bottom end, the "
                                          "window's edge, is not in view"};
        if (!Slanted && !Jumped) {
            Lines.push_back(FollowedOff > 0 ? Reading(Start, std::hypot(Spread, UnseenSlant * FollowedOff)) : Middle);
            Lines.back().ToTop = Edges[0];
            Lines.back().ToBottom = Edges[1];
            continue;
        }
        if (First) {
            Lines.push_back(Ends[0] ? *Ends[0] : Middle);
            Lines.back().ToTop = Edges[0];
        }
        if (Last) {
            Lines.push_back(Ends[1] ? *Ends[1] : Middle);
            Lines.back().ToBottom = Edges[1];
        }
    }
    for (TLineFound& L : Lines)
        L.Reading.Uncertainty = std::hypot(L.Reading.Uncertainty, Faint[std::size_t(L.Group)] * std::fabs(Grid));
    // Two frames' lines in one gap, each seen the gap's height through: those rows were exposing while the
    // display changed from one frame to the next (not read while it did, which shows the one line above the
    // other), and the rows above them began to expose earlier still. The top row may have begun while the frame
    // before the earlier one was shown, its line too faint to be seen for the little of the exposure it had: its
    // reading may be a frame late.
    if (Groups.size() == 2 && Lines.size() >= 2) {
        auto Across = [&](const TMarkReading& M) { return SeenAcrossTheGap(Picture, *M.Mark, M.Up); };
        const bool Share = std::any_of(Groups[0].begin(), Groups[0].end(), [&](const TMarkReading& A) {
            return std::any_of(Groups[1].begin(), Groups[1].end(),
                               [&](const TMarkReading& B) { return A.Gap == B.Gap && Across(A) && Across(B); });
        });
        // The display changes once a frame, and did between the two lines' rows: where the later line is not
        // seen in the gap below the bottom strip nor followed to the window's bottom row, the rows below those
        // that show it may have seen it change again, and the bottom row the frame after; so the earlier line,
        // above the top strip, for the top row. (A frame is as long as the one line stands from the other, to
        // what both are known to.)
        TLineFound &Top = Lines.front(), &Bottom = Lines.back();
        const double Frame = std::fabs(Bottom.Ticks - Top.Ticks) * std::fabs(Grid) + Top.Reading.Uncertainty +
                             Bottom.Reading.Uncertainty;
        if (Share || (!Top.ToTop && Top.Gaps.front() > 0))
            Top.Reading.Uncertainty += Frame;
        if (!Bottom.ToBottom && Bottom.Gaps.back() < int(Pattern.Strips.size()))
            Bottom.Reading.Uncertainty += Frame;
    }
    return Lines;
}

} // namespace Reading
