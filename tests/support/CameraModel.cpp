#include "CameraModel.h"

#include "PatternPicture.h"
#include "Sweep.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

const char* ShownName(TShown Shown)
{
    switch (Shown) {
    case TShown::Sweep: return "sweep";
    case TShown::Flash: return "flash";
    case TShown::Black: return "black";
    }
    return "?";
}

namespace {

constexpr double Pi = 3.14159265358979323846;

double SrgbToLinear(double V)
{
    return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double V)
{
    return V <= 0.0031308 ? 12.92 * V : 1.055 * std::pow(V, 1 / 2.4) - 0.055;
}

// The panel's light for an 8-bit window picture, each channel of white 1.
cv::Mat3f Linear(const cv::Mat& Bgr)
{
    static const std::array<float, 256> Table = [] {
        std::array<float, 256> T{};
        for (int I = 0; I < 256; ++I)
            T[I] = float(SrgbToLinear(I / 255.0));
        return T;
    }();
    cv::Mat3f Out(Bgr.size());
    for (int Y = 0; Y < Bgr.rows; ++Y) {
        const cv::Vec3b* In = Bgr.ptr<cv::Vec3b>(Y);
        cv::Vec3f* O = Out[Y];
        for (int X = 0; X < Bgr.cols; ++X)
            O[X] = {Table[In[X][0]], Table[In[X][1]], Table[In[X][2]]};
    }
    return Out;
}

// The camera's geometry: the screen's plane (window pixels, origin at the window's top left) to the ideal photo
// (pixels, undistorted), then the lens's radial distortion about the photo's centre.
struct TGeometry {
    cv::Matx33d H;    // plane to ideal photo
    cv::Matx33d Hinv; // ideal photo to plane
    double Cx = 0, Cy = 0, Norm = 1; // the photo's centre and corner radius
    double K1 = 0, K2 = 0;
    // The distorted radius over the ideal one, against the distorted radius (squared), for the inverse.
    std::vector<double> InverseTable;
    double InverseStep = 0;

    cv::Point2d Ideal(cv::Point2d Plane) const
    {
        const cv::Vec3d P = H * cv::Vec3d(Plane.x, Plane.y, 1);
        return {P[0] / P[2], P[1] / P[2]};
    }
    cv::Point2d Distort(cv::Point2d Ideal) const
    {
        const double X = (Ideal.x - Cx) / Norm, Y = (Ideal.y - Cy) / Norm, R2 = X * X + Y * Y;
        const double F = 1 + K1 * R2 + K2 * R2 * R2;
        return {Cx + X * F * Norm, Cy + Y * F * Norm};
    }
    cv::Point2d Photo(cv::Point2d Plane) const { return Distort(Ideal(Plane)); }

    void PrepareInverse(double MaxRadius)
    {
        const int N = 4096;
        InverseStep = MaxRadius / (N - 1);
        InverseTable.assign(N, 1);
        for (int I = 1; I < N; ++I) {
            const double Rd = I * InverseStep;
            double R = Rd;
            for (int Step = 0; Step < 20; ++Step) {
                const double R2 = R * R;
                const double G = R * (1 + K1 * R2 + K2 * R2 * R2) - Rd;
                const double D = 1 + 3 * K1 * R2 + 5 * K2 * R2 * R2;
                if (D < 0.05)
                    break; // the lens folds back beyond here; no photo pixel sees that far out
                R -= G / D;
            }
            InverseTable[I] = R / Rd;
        }
    }
    // The ideal point seen at a photo point (in units of Norm, from the centre).
    void Undistort(double& X, double& Y) const
    {
        const double Rd = std::sqrt(X * X + Y * Y);
        const double T = std::min(Rd / InverseStep, double(InverseTable.size() - 1) - 1e-9);
        const int I = int(T);
        const double F = InverseTable[I] + (InverseTable[I + 1] - InverseTable[I]) * (T - I);
        X *= F;
        Y *= F;
    }
};

cv::Matx33d Rotation(cv::Vec3d Axis, double Angle)
{
    // Rodrigues' formula about the unit axis.
    Axis = Axis / cv::norm(Axis);
    const cv::Matx33d Cross(0, -Axis[2], Axis[1], Axis[2], 0, -Axis[0], -Axis[1], Axis[0], 0);
    return cv::Matx33d::eye() + Cross * std::sin(Angle) + Cross * Cross * (1 - std::cos(Angle));
}

// The projection of the screen's plane for the camera's pose, scaled and moved so that the window fills Fill of the
// photo's width (or all the height it can have) after the lens's distortion, at the offset within the room left.
TGeometry Geometry(QSize Window, const TCameraModel& C)
{
    const double Ww = Window.width(), Wh = Window.height(), Pw = C.PhotoWidth, Ph = C.PhotoHeight;
    const double Tilt = C.TiltDegrees * Pi / 180, Axis = C.AxisDegrees * Pi / 180, Roll = C.RollDegrees * Pi / 180;
    // The axis at 0 degrees runs down the screen, so the screen turns left or right.
    const cv::Matx33d R = Rotation({0, 0, 1}, Roll) * Rotation({std::sin(Axis), std::cos(Axis), 0}, Tilt);
    const double F = C.Focal * Pw;
    const double Distance = F * Ww / (C.Fill * Pw);
    // Plane point (u, v) to camera: R * (u - Ww/2, v - Wh/2, 0) + (0, 0, Distance).
    const cv::Matx33d Extrinsic(R(0, 0), R(0, 1), 0, R(1, 0), R(1, 1), 0, R(2, 0), R(2, 1), Distance);
    const cv::Matx33d Centre(1, 0, -Ww / 2, 0, 1, -Wh / 2, 0, 0, 1);
    const cv::Matx33d K(F, 0, 0, 0, F, 0, 0, 0, 1);
    const cv::Matx33d Projection = K * Extrinsic * Centre;

    TGeometry G;
    G.Cx = Pw / 2;
    G.Cy = Ph / 2;
    G.Norm = std::hypot(Pw, Ph) / 2;
    G.K1 = C.K1;
    G.K2 = C.K2;
    std::vector<cv::Point2d> Edge;
    for (int I = 0; I <= 32; ++I) {
        const double T = I / 32.0;
        Edge.push_back({T * Ww, 0});
        Edge.push_back({T * Ww, Wh});
        Edge.push_back({0, T * Wh});
        Edge.push_back({Ww, T * Wh});
    }
    // Scale and shift in the ideal photo (a longer or shorter focal length, a turn of the camera), then correct
    // for what the distortion did to the window's extent.
    double Scale = 1, ShiftX = G.Cx, ShiftY = G.Cy;
    for (int Pass = 0; Pass < 6; ++Pass) {
        G.H = cv::Matx33d(Scale, 0, ShiftX, 0, Scale, ShiftY, 0, 0, 1) * Projection;
        double X0 = 1e300, X1 = -1e300, Y0 = 1e300, Y1 = -1e300;
        for (const cv::Point2d& P : Edge) {
            const cv::Point2d Q = G.Photo(P);
            X0 = std::min(X0, Q.x);
            X1 = std::max(X1, Q.x);
            Y0 = std::min(Y0, Q.y);
            Y1 = std::max(Y1, Q.y);
        }
        const double Want = std::min(C.Fill, 1.0) * Pw / (X1 - X0);
        const double WantHeight = Ph / (Y1 - Y0);
        Scale *= std::min(Want, WantHeight);
        const double W = (X1 - X0) * std::min(Want, WantHeight), Hh = (Y1 - Y0) * std::min(Want, WantHeight);
        const double RoomX = std::max(0.0, (Pw - W) / 2 - 2), RoomY = std::max(0.0, (Ph - Hh) / 2 - 2);
        const double MidX = (X0 + X1) / 2, MidY = (Y0 + Y1) / 2;
        // Move the ideal picture so that the distorted window's middle comes where it should.
        ShiftX += (G.Cx + C.OffsetX * RoomX - MidX) / std::max(0.5, 1 + G.K1);
        ShiftY += (G.Cy + C.OffsetY * RoomY - MidY) / std::max(0.5, 1 + G.K1);
    }
    G.H = cv::Matx33d(Scale, 0, ShiftX, 0, Scale, ShiftY, 0, 0, 1) * Projection;
    G.Hinv = G.H.inv();
    G.PrepareInverse(1.2);
    return G;
}

// The window's time-averaged light over each pixel's exposure: the frames that the photo's rows see, each weighted
// by the time it was lit while the row that sees the pixel was exposing.
struct TExposure {
    cv::Mat3f Light;
    TCameraTruth Truth;
};

TExposure Expose(const TWindowDrawer& Draw, QSize Window, double TotalMs, TShown Shown, double StartMs,
                 const TCameraModel& C, const TGeometry& G)
{
    TExposure Out;
    Out.Truth.Shown = Shown;
    Out.Truth.PixelMs = TotalMs / Window.width();
    const cv::Point2d Corner[4] = {{0, 0}, {double(Window.width()), 0},
                                   {double(Window.width()), double(Window.height())}, {0, double(Window.height())}};
    for (int I = 0; I < 4; ++I)
        Out.Truth.Corners[I] = G.Photo(Corner[I]);
    if (Shown != TShown::Sweep) {
        Out.Light = Linear(Draw(-1));
        return Out;
    }
    const int Ww = Window.width(), Wh = Window.height();
    const double Period = 1000.0 / C.RefreshHz, Readout = C.ReadoutMs, Exposure = C.ExposureMs;
    const double Ph = C.PhotoHeight;
    // The first row's centre starts exposing at StartMs, the last row's at StartMs + Readout.
    auto RowStart = [&](double PhotoY) { return StartMs + Readout * std::clamp((PhotoY - 0.5) / (Ph - 1), 0.0, 1.0); };
    auto FrameAt = [&](double T) { return int(std::floor(T / Period + 1e-9)); };
    auto FrameMs = [&](int K) { return int(std::lround(K * Period)); };

    // Each window pixel's start of exposure, from the photo row its centre lands on.
    cv::Mat1d Start(Wh, Ww);
    for (int Y = 0; Y < Wh; ++Y)
        for (int X = 0; X < Ww; ++X)
            Start(Y, X) = RowStart(G.Photo({X + 0.5, Y + 0.5}).y);

    double T0 = 1e300, T1 = -1e300;
    for (int Y = 0; Y < Wh; ++Y)
        for (int X = 0; X < Ww; ++X) {
            T0 = std::min(T0, double(Start(Y, X)));
            T1 = std::max(T1, double(Start(Y, X)));
        }
    const int KFirst = FrameAt(T0), KLast = Exposure > 0 ? FrameAt(T1 + Exposure - 1e-6) : FrameAt(T1);

    // The line at the window's top and bottom rows, where it stood when those rows began exposing.
    const int XLine = std::clamp(SweepPosition(FrameMs(FrameAt(StartMs)), std::int32_t(TotalMs), Ww), 0, Ww - 1);
    const double TopT = Start(0, XLine), BottomT = Start(Wh - 1, XLine);
    auto LastFrame = [&](double T) { return Exposure > 0 ? FrameAt(T + Exposure - 1e-6) : FrameAt(T); };
    Out.Truth.TopMs = FrameMs(FrameAt(TopT));
    Out.Truth.BottomMs = FrameMs(FrameAt(BottomT));
    Out.Truth.TopEndMs = FrameMs(LastFrame(TopT));
    Out.Truth.BottomEndMs = FrameMs(LastFrame(BottomT));
    Out.Truth.TopNextMs = FrameMs(FrameAt(TopT) + 1);
    Out.Truth.BottomNextMs = FrameMs(FrameAt(BottomT) + 1);
    Out.Truth.TopLeadMs = (FrameAt(TopT) + 1) * Period - TopT;
    Out.Truth.BottomLeadMs = (FrameAt(BottomT) + 1) * Period - BottomT;

    const cv::Mat3f Background = Linear(Draw(-1));
    Out.Light = Background.clone();
    for (int K = KFirst; K <= KLast; ++K) {
        const cv::Mat3f Frame = Linear(Draw(FrameMs(K)));
        // Only the columns where the frame differs from the black window carry its line.
        cv::Mat Differs;
        const cv::Mat Unequal = Frame != Background;
        cv::reduce(Unequal.reshape(1, Wh), Differs, 0, cv::REDUCE_MAX, CV_8U);
        int C0 = Ww, C1 = -1;
        for (int X = 0; X < Ww * 3; ++X)
            if (Differs.at<std::uint8_t>(0, X)) {
                C0 = std::min(C0, X / 3);
                C1 = std::max(C1, X / 3);
            }
        const double Lit0 = K * Period, Lit1 = (K + 1) * Period;
        for (int Y = 0; Y < Wh; ++Y)
            for (int X = C0; X <= C1; ++X) {
                const double S = Start(Y, X);
                double W;
                if (Exposure > 0)
                    W = std::max(0.0, std::min(Lit1, S + Exposure) - std::max(Lit0, S)) / Exposure;
                else
                    W = FrameAt(S) == K ? 1 : 0;
                if (W > 0)
                    Out.Light(Y, X) += (Frame(Y, X) - Background(Y, X)) * float(W);
            }
    }
    return Out;
}

// The panel's light at Density texels a window pixel (at most 3 across, for the stripes), one image a channel.
std::array<cv::Mat1f, 3> PanelTexture(const cv::Mat3f& Light, const TCameraModel& C, double DensityX,
                                      double DensityY)
{
    std::array<cv::Mat1f, 3> Out;
    cv::Mat1f Channel[3];
    cv::split(Light, Channel);
    const int Ww = Light.cols, Wh = Light.rows;
    for (int Ch = 0; Ch < 3; ++Ch) {
        cv::Mat1f Panel = Channel[Ch] * (1 - C.PanelBlack) + C.PanelBlack;
        if (C.Subpixels && DensityX > 1) {
            // Red, green, blue from left to right; each stripe carries its pixel's light in a third of its width.
            const int Column = 2 - Ch;
            cv::Mat1f Stripes = cv::Mat1f::zeros(Wh, Ww * 3);
            for (int Y = 0; Y < Wh; ++Y) {
                const float* In = Panel[Y];
                float* O = Stripes[Y];
                for (int X = 0; X < Ww; ++X)
                    O[X * 3 + Column] = 3 * In[X];
            }
            Panel = Stripes;
        }
        const int Tw = std::max(1, int(std::lround(Ww * std::min(DensityX, C.Subpixels ? 3.0 : 1.0))));
        const int Th = std::max(1, int(std::lround(Wh * std::min(DensityY, 1.0))));
        if (Tw < Panel.cols)
            cv::resize(Panel, Panel, cv::Size(Tw, Panel.rows), 0, 0, cv::INTER_AREA);
        if (Th < Panel.rows)
            cv::resize(Panel, Panel, cv::Size(Panel.cols, Th), 0, 0, cv::INTER_AREA);
        Out[Ch] = Panel;
    }
    return Out;
}

// The monitor's bezel and stand, and the wall and desk around it, in the screen's plane over Area (window pixels),
// at Density texels a window pixel.
std::array<cv::Mat1f, 3> Surroundings(QSize Window, const TCameraModel& C, cv::Rect2d Area, double Density)
{
    const int Tw = std::max(8, int(Area.width * Density)), Th = std::max(8, int(Area.height * Density));
    cv::Mat3f Scene(Th, Tw);
    auto At = [&](double U, double V) {
        return cv::Point(int(std::lround((U - Area.x) * Density)), int(std::lround((V - Area.y) * Density)));
    };
    auto Px = [&](double Length) { return std::max(1, int(std::lround(Length * Density))); };
    const double Ww = Window.width(), Wh = Window.height(), A = C.Ambient;
    std::mt19937_64 Random(C.Seed * 7919 + 17);
    auto Uniform = [&](double Lo, double Hi) { return std::uniform_real_distribution<double>(Lo, Hi)(Random); };

    // A wall above the desk's edge, lit from above; the desk below.
    const double DeskTop = Wh + C.Bezel * 2.5 + Wh * 0.15;
    for (int Y = 0; Y < Th; ++Y) {
        const double V = Area.y + (Y + 0.5) / Density;
        const cv::Vec3f Wall = cv::Vec3f(0.55f, 0.6f, 0.62f) * float(A * (1.2 - 0.4 * std::clamp(V / (3 * Wh), -1.0, 1.0)));
        const cv::Vec3f Desk = cv::Vec3f(0.22f, 0.35f, 0.5f) * float(A * 1.3);
        Scene.row(Y).setTo(V < DeskTop ? Wall : Desk);
    }
    if (C.Clutter > 0) {
        const int Things = int(std::lround(C.Clutter * 24));
        const double Left = Area.x, Right = Area.x + Area.width, Top = Area.y, Bottom = Area.y + Area.height;
        for (int I = 0; I < Things; ++I) {
            const int Kind = int(Uniform(0, 6));
            const double U = Uniform(Left, Right), V = Uniform(Top, Bottom);
            const cv::Scalar Colour(Uniform(0.05, 1) * A * 4, Uniform(0.05, 1) * A * 4, Uniform(0.05, 1) * A * 4);
            switch (Kind) {
            case 0: // a book or a box
                cv::rectangle(Scene, At(U, V), At(U + Uniform(40, 300), V + Uniform(30, 200)), Colour, cv::FILLED);
                break;
            case 1: // a mug, a plate
                cv::circle(Scene, At(U, V), Px(Uniform(15, 90)), Colour, cv::FILLED, cv::LINE_AA);
                break;
            case 2: { // a sheet of printed paper: numbers and words
                const double Width = Uniform(150, 400), Height = Width * 1.4;
                cv::rectangle(Scene, At(U, V), At(U + Width, V + Height), cv::Scalar::all(A * 6), cv::FILLED);
                const double Size = Uniform(0.4, 1.2) * Density;
                for (double Line = 30; Line < Height - 10; Line += 28)
                    cv::putText(Scene, std::to_string(int(Uniform(0, 3000))) + " ms  " + std::to_string(int(Uniform(0, 100))),
                                At(U + 10, V + Line), cv::FONT_HERSHEY_SIMPLEX, Size, cv::Scalar::all(A * 0.3),
                                std::max(1, int(Size * 2)), cv::LINE_AA);
                break;
            }
            case 3: { // a cable, a ruler, a coloured pen: a long line, sometimes yellow or white
                const double Angle = Uniform(0, Pi);
                const double Length = Uniform(100, 800);
                cv::Scalar Line = Colour;
                if (I % 3 == 0)
                    Line = cv::Scalar(0.02, 0.7, 0.8) * Uniform(0.3, 1.2);
                if (I % 3 == 1)
                    Line = cv::Scalar::all(Uniform(0.3, 1.2));
                cv::line(Scene, At(U, V), At(U + Length * std::cos(Angle), V + Length * std::sin(Angle)), Line,
                         Px(Uniform(2, 8)), cv::LINE_AA);
                break;
            }
            case 4: // a bright object: a phone's screen, a window's reflection
                cv::rectangle(Scene, At(U, V), At(U + Uniform(40, 140), V + Uniform(70, 250)),
                              cv::Scalar::all(Uniform(0.5, 1.5)), cv::FILLED);
                break;
            default: // a lamp: a bright bulb in its own glow, far brighter than the screen
                for (int Ring = 6; Ring >= 1; --Ring)
                    cv::circle(Scene, At(U, V), Px(20.0 * Ring), cv::Scalar(0.5, 0.8, 1.0) * (6.0 / (Ring * Ring)),
                               cv::FILLED, cv::LINE_AA);
                break;
            }
        }
    }
    // The stand and the bezel, dark plastic, with highlights along its top and right edges where the room's
    // window and a lamp reflect in it.
    const double B = C.Bezel;
    if (B > 0) {
        const cv::Scalar Plastic = cv::Scalar::all(A * 0.15);
        cv::rectangle(Scene, At(Ww * 0.42, Wh + B), At(Ww * 0.58, DeskTop + 40), Plastic * 1.5, cv::FILLED);
        cv::rectangle(Scene, At(-B, -B), At(Ww + B, Wh + B * 2.2), Plastic, cv::FILLED);
        if (C.Highlight > 0) {
            cv::Mat3f Glow = cv::Mat3f::zeros(Scene.size());
            const double U0 = Uniform(-B, Ww * 0.6), U1 = U0 + Uniform(Ww * 0.15, Ww * 0.4);
            cv::line(Glow, At(U0, -B * 0.5), At(U1, -B * 0.5), cv::Scalar::all(C.Highlight), Px(B * 0.5), cv::LINE_AA);
            const double V0 = Uniform(0, Wh * 0.5);
            cv::line(Glow, At(Ww + B * 0.5, V0), At(Ww + B * 0.5, V0 + Wh * 0.3), cv::Scalar::all(C.Highlight * 0.6),
                     Px(B * 0.4), cv::LINE_AA);
            cv::GaussianBlur(Glow, Glow, cv::Size(), std::max(0.5, B * 0.15 * Density));
            // The highlight is on the bezel only.
            cv::Mat1b OnBezel = cv::Mat1b::zeros(Scene.size());
            cv::rectangle(OnBezel, At(-B, -B), At(Ww + B, Wh + B * 2.2), cv::Scalar(255), cv::FILLED);
            cv::rectangle(OnBezel, At(0, 0), At(Ww, Wh), cv::Scalar(0), cv::FILLED);
            cv::add(Scene, Glow, Scene, OnBezel);
        }
    }
    std::array<cv::Mat1f, 3> Out;
    cv::Mat1f Channel[3];
    cv::split(Scene, Channel);
    for (int Ch = 0; Ch < 3; ++Ch)
        Out[Ch] = Channel[Ch];
    return Out;
}

// The Bayer layout of the mosaic and the conversion that demosaics it: red on even rows' even columns.
int DemosaicCode()
{
    // The names of OpenCV's Bayer conversions are easy to read the wrong way round; find the one that gives a red
    // picture back red.
    static const int Code = [] {
        cv::Mat1w Raw(8, 8);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                Raw(Y, X) = (Y % 2 == 0 && X % 2 == 0) ? 60000 : 0;
        // Each layout's plain conversion, to tell the layout, and its edge-aware one, which a camera's processing
        // is closer to (bilinear demosaicing leaves zips along every thin line).
        const int Candidates[4][2] = {{cv::COLOR_BayerBG2BGR, cv::COLOR_BayerBG2BGR_EA},
                                      {cv::COLOR_BayerGB2BGR, cv::COLOR_BayerGB2BGR_EA},
                                      {cv::COLOR_BayerRG2BGR, cv::COLOR_BayerRG2BGR_EA},
                                      {cv::COLOR_BayerGR2BGR, cv::COLOR_BayerGR2BGR_EA}};
        for (const auto& Candidate : Candidates) {
            cv::Mat Bgr;
            cv::cvtColor(Raw, Bgr, Candidate[0]);
            const cv::Vec3w P = Bgr.at<cv::Vec3w>(4, 4);
            if (P[2] > 50000 && P[0] < 1000 && P[1] < 1000)
                return Candidate[1];
        }
        return int(cv::COLOR_BayerBG2BGR_EA);
    }();
    return Code;
}

} // namespace

TCameraShot TakePhoto(const TWindowDrawer& Draw, QSize Window, double TotalMs, TShown Shown, double StartMs,
                      const TCameraModel& Camera)
{
    // Everything up to the demosaicing happens on the sensor's pixels, which may be finer than the photo's.
    const int SensorScale = std::max(1, Camera.SensorScale);
    TCameraModel C = Camera;
    C.PhotoWidth *= SensorScale;
    C.PhotoHeight *= SensorScale;
    C.Defocus *= SensorScale;
    C.Supersample = std::max(1, Camera.Supersample / SensorScale);
    const TGeometry G = Geometry(Window, C);
    TExposure Light = Expose(Draw, Window, TotalMs, Shown, StartMs, C, G);
    const int Pw = C.PhotoWidth, Ph = C.PhotoHeight, S = std::max(1, C.Supersample);
    const double Ww = Window.width(), Wh = Window.height();

    // The finest the window comes in the photo, in photo pixels a window pixel, decides the panel's texture.
    double Finest = 0, Coarsest = 1e300;
    for (double U : {0.0, Ww / 2, Ww - 1})
        for (double V : {0.0, Wh / 2, Wh - 1}) {
            const cv::Point2d P = G.Photo({U, V}), Px = G.Photo({U + 1, V}), Py = G.Photo({U, V + 1});
            const double M = std::max(cv::norm(Px - P), cv::norm(Py - P));
            Finest = std::max(Finest, M);
            Coarsest = std::min(Coarsest, M);
        }
    const double Density = Finest * S * 1.5;
    const std::array<cv::Mat1f, 3> Panel = PanelTexture(Light.Light, C, Density, Density);
    Light.Light.release();

    // What of the screen's plane the photo sees, for the surroundings' texture (limited: at a steep angle the far
    // wall matters little).
    double U0 = 1e300, U1 = -1e300, V0 = 1e300, V1 = -1e300;
    for (int I = 0; I <= 40; ++I) {
        const double T = I / 40.0;
        for (cv::Point2d P : {cv::Point2d(T * Pw, 0), cv::Point2d(T * Pw, Ph), cv::Point2d(0, T * Ph), cv::Point2d(Pw, T * Ph)}) {
            double X = (P.x - G.Cx) / G.Norm * 1.02, Y = (P.y - G.Cy) / G.Norm * 1.02;
            G.Undistort(X, Y);
            const cv::Vec3d Q = G.Hinv * cv::Vec3d(G.Cx + X * G.Norm, G.Cy + Y * G.Norm, 1);
            if (Q[2] <= 0)
                continue;
            U0 = std::min(U0, Q[0] / Q[2]);
            U1 = std::max(U1, Q[0] / Q[2]);
            V0 = std::min(V0, Q[1] / Q[2]);
            V1 = std::max(V1, Q[1] / Q[2]);
        }
    }
    U0 = std::max(U0, -3 * Ww) - 10;
    U1 = std::min(U1, 4 * Ww) + 10;
    V0 = std::max(V0, -3 * Wh) - 10;
    V1 = std::min(V1, 4 * Wh) + 10;
    const cv::Rect2d Area(U0, V0, U1 - U0, V1 - V0);
    const double SurroundDensity = std::min(Coarsest * S, 2000.0 / std::max(Area.width, Area.height));
    const std::array<cv::Mat1f, 3> Around = Surroundings(Window, C, Area, SurroundDensity);

    // The light at each of the photo's samples, a band of rows at a time, averaged over each photo pixel.
    cv::Mat3f Optical(Ph, Pw);
    const int BandRows = 32; // photo rows
    const double PanelX = Panel[0].cols / Ww, PanelY = Panel[0].rows / Wh;
    // The band's buffers are made once: large allocations made again and again cost more than the sampling.
    cv::Mat1f MapPanelXAll(BandRows * S, Pw * S), MapPanelYAll(BandRows * S, Pw * S),
        MapAroundXAll(BandRows * S, Pw * S), MapAroundYAll(BandRows * S, Pw * S), FromPanelAll(BandRows * S, Pw * S),
        FromAroundAll(BandRows * S, Pw * S);
    cv::Mat1b InsideAll(BandRows * S, Pw * S);
    cv::Mat1f Channels[3];
    for (cv::Mat1f& Ch : Channels)
        Ch.create(BandRows, Pw);
    cv::Mat3f Merged(BandRows, Pw);
    const int NodeStep = 8, Nodes = Pw * S / NodeStep + 2;
    std::vector<double> NodeU(std::size_t(Nodes) + 1), NodeV(std::size_t(Nodes) + 1);
    for (int Band = 0; Band < Ph; Band += BandRows) {
        const int Rows = std::min(BandRows, Ph - Band);
        const cv::Range Samples(0, Rows * S);
        for (int Ch = 0; Ch < 3; ++Ch) {
            cv::Mat1f MapPanelX = MapPanelXAll.rowRange(Samples), MapPanelY = MapPanelYAll.rowRange(Samples),
                      MapAroundX = MapAroundXAll.rowRange(Samples), MapAroundY = MapAroundYAll.rowRange(Samples);
            cv::Mat1b Inside = InsideAll.rowRange(Samples);
            const double Magnify = 1 + C.Chromatic[Ch];
            for (int J = 0; J < Rows * S; ++J) {
                const double Yp = Band + (J + 0.5) / S;
                // The lens and the perspective change smoothly: mapped exactly every few samples along the row,
                // and linearly between.
                for (int N = 0; N < Nodes; ++N) {
                    const double Xp = (N * NodeStep + 0.5) / S;
                    double X = (Xp - G.Cx) / G.Norm / Magnify, Y = (Yp - G.Cy) / G.Norm / Magnify;
                    G.Undistort(X, Y);
                    const cv::Vec3d Q = G.Hinv * cv::Vec3d(G.Cx + X * G.Norm, G.Cy + Y * G.Norm, 1);
                    // Behind the camera (never for the angles taken) is far off the plane.
                    NodeU[N] = Q[2] > 0 ? Q[0] / Q[2] : -1e7;
                    NodeV[N] = Q[2] > 0 ? Q[1] / Q[2] : -1e7;
                }
                std::uint8_t* InsideRow = Inside[J];
                float *PanelXRow = MapPanelX[J], *PanelYRow = MapPanelY[J];
                float *AroundXRow = MapAroundX[J], *AroundYRow = MapAroundY[J];
                for (int I = 0; I < Pw * S; ++I) {
                    const int N = I / NodeStep;
                    const double F = double(I - N * NodeStep) / NodeStep;
                    const double U = NodeU[N] + (NodeU[N + 1] - NodeU[N]) * F;
                    const double V = NodeV[N] + (NodeV[N + 1] - NodeV[N]) * F;
                    const bool In = U >= 0 && U < Ww && V >= 0 && V < Wh;
                    InsideRow[I] = In ? 255 : 0;
                    PanelXRow[I] = float(U * PanelX - 0.5);
                    PanelYRow[I] = float(V * PanelY - 0.5);
                    AroundXRow[I] = float(std::max(-1e6, (U - Area.x) * SurroundDensity - 0.5));
                    AroundYRow[I] = float(std::max(-1e6, (V - Area.y) * SurroundDensity - 0.5));
                }
            }
            cv::Mat1f FromPanel = FromPanelAll.rowRange(Samples), FromAround = FromAroundAll.rowRange(Samples);
            cv::remap(Panel[Ch], FromPanel, MapPanelX, MapPanelY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            cv::remap(Around[Ch], FromAround, MapAroundX, MapAroundY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            FromPanel.copyTo(FromAround, Inside);
            cv::Mat1f Out = Channels[Ch].rowRange(0, Rows);
            cv::resize(FromAround, Out, cv::Size(Pw, Rows), 0, 0, cv::INTER_AREA);
        }
        cv::Mat3f Band3 = Merged.rowRange(0, Rows);
        const cv::Mat Parts[3] = {Channels[0].rowRange(0, Rows), Channels[1].rowRange(0, Rows), Channels[2].rowRange(0, Rows)};
        cv::merge(Parts, 3, Band3);
        Band3.copyTo(Optical.rowRange(Band, Band + Rows));
    }

    // A sensor pixel sampled once takes in its neighbourhood, not a point.
    if (C.Supersample == 1 && SensorScale > 1)
        cv::sepFilter2D(Optical, Optical, -1, cv::Matx13f(0.25f, 0.5f, 0.25f), cv::Matx13f(0.25f, 0.5f, 0.25f));

    // The lens: a wide halo of scattered light, the defocus disc, the light falling off towards the corners.
    if (C.Bloom > 0) {
        cv::Mat3f Halo;
        const double Sigma = C.BloomRadius * Pw;
        cv::Mat3f Small;
        cv::resize(Optical, Small, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
        cv::GaussianBlur(Small, Small, cv::Size(), std::max(0.5, Sigma / 4));
        cv::resize(Small, Halo, Optical.size(), 0, 0, cv::INTER_LINEAR);
        Optical = Optical * (1 - C.Bloom) + Halo * C.Bloom;
    }
    if (C.Defocus > 0.05) {
        const int R = int(std::ceil(C.Defocus)) + 1;
        cv::Mat1f Disc(2 * R + 1, 2 * R + 1);
        // The disc's edge antialiased by its coverage of each kernel cell.
        for (int Y = -R; Y <= R; ++Y)
            for (int X = -R; X <= R; ++X) {
                int Covered = 0;
                for (int Sy = 0; Sy < 4; ++Sy)
                    for (int Sx = 0; Sx < 4; ++Sx) {
                        const double Dx = X + (Sx + 0.5) / 4 - 0.5, Dy = Y + (Sy + 0.5) / 4 - 0.5;
                        Covered += Dx * Dx + Dy * Dy <= C.Defocus * C.Defocus;
                    }
                Disc(Y + R, X + R) = Covered / 16.0f;
            }
        Disc /= cv::sum(Disc)[0];
        cv::filter2D(Optical, Optical, -1, Disc, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    }
    if (C.Vignetting > 0)
        for (int Y = 0; Y < Ph; ++Y)
            for (int X = 0; X < Pw; ++X) {
                const double Dx = (X + 0.5 - G.Cx) / G.Norm, Dy = (Y + 0.5 - G.Cy) / G.Norm;
                Optical(Y, X) *= float(1 - C.Vignetting * (Dx * Dx + Dy * Dy));
            }

    // The sensor: the colour filter over each photosite, charge with its shot noise, read noise, clipping at full
    // well with the charge beyond spilling into the neighbours.
    cv::RNG Rng(C.Seed * 2654435761ULL + 1);
    const double Scale = C.FullWell > 0 ? C.FullWell : 10000;
    cv::Mat1f Charge(Ph, Pw);
    for (int Y = 0; Y < Ph; ++Y)
        for (int X = 0; X < Pw; ++X) {
            // Red on even rows' even columns, blue on odd rows' odd columns, green between.
            const int Ch = !C.Mosaic ? 1 : (Y % 2 == 0 ? (X % 2 == 0 ? 2 : 1) : (X % 2 == 0 ? 1 : 0));
            Charge(Y, X) = float(Optical(Y, X)[Ch] * C.Gain * Scale);
        }
    cv::Mat1f Noise;
    auto AddNoise = [&](cv::Mat1f& Plane) {
        if (C.FullWell > 0 || C.ReadNoise > 0) {
            Noise.create(Plane.size());
            Rng.fill(Noise, cv::RNG::NORMAL, 0, 1);
            for (int Y = 0; Y < Plane.rows; ++Y)
                for (int X = 0; X < Plane.cols; ++X) {
                    const double E = std::max(0.0f, Plane(Y, X));
                    const double Sd = std::sqrt((C.FullWell > 0 ? E : 0) + C.ReadNoise * C.ReadNoise);
                    Plane(Y, X) = float(E + Sd * Noise(Y, X));
                }
        }
    };
    auto Spill = [&](cv::Mat1f& Plane) {
        cv::Mat1f Excess = cv::max(Plane - Scale, 0.0f);
        if (cv::countNonZero(Excess) == 0)
            return;
        cv::GaussianBlur(Excess, Excess, cv::Size(), 1.5);
        Plane = cv::min(Plane, Scale) + Excess * 0.5;
    };
    cv::Mat3f Rgb;
    if (C.Mosaic) {
        Spill(Charge);
        AddNoise(Charge);
        cv::Mat1w Raw;
        Charge.convertTo(Raw, CV_16U, 65535.0 / Scale);
        cv::Mat Demosaiced;
        cv::cvtColor(Raw, Demosaiced, DemosaicCode());
        Demosaiced.convertTo(Rgb, CV_32FC3, 1.0 / 65535);
    } else {
        cv::Mat1f Planes[3];
        cv::split(Optical, Planes);
        for (cv::Mat1f& P : Planes) {
            P = P * (C.Gain * Scale);
            Spill(P);
            AddNoise(P);
            P = cv::min(cv::max(P, 0.0f), Scale) / Scale;
        }
        cv::merge(Planes, 3, Rgb);
    }
    Optical.release();
    if (SensorScale > 1)
        cv::resize(Rgb, Rgb, cv::Size(Camera.PhotoWidth, Camera.PhotoHeight), 0, 0, cv::INTER_AREA);

    // The camera's processing: its white balance, the sRGB tone curve, 8 bits, JPEG.
    static const std::array<std::uint8_t, 4097> Encode = [] {
        std::array<std::uint8_t, 4097> T{};
        for (int I = 0; I <= 4096; ++I)
            T[I] = std::uint8_t(std::lround(255 * LinearToSrgb(I / 4096.0)));
        return T;
    }();
    cv::Mat3b Photo(Rgb.size());
    for (int Y = 0; Y < Photo.rows; ++Y)
        for (int X = 0; X < Photo.cols; ++X)
            for (int Ch = 0; Ch < 3; ++Ch) {
                const double V = std::clamp(Rgb(Y, X)[Ch] * C.WhiteBalance[Ch], 0.0, 1.0);
                Photo(Y, X)[Ch] = Encode[std::size_t(std::lround(V * 4096))];
            }
    TCameraShot Shot;
    Shot.Truth = Light.Truth;
    for (cv::Point2d& P : Shot.Truth.Corners)
        P *= 1.0 / SensorScale;
    if (C.JpegQuality > 0) {
        std::vector<std::uint8_t> Bytes;
        cv::imencode(".jpg", Photo, Bytes, {cv::IMWRITE_JPEG_QUALITY, C.JpegQuality});
        Shot.Photo = cv::imdecode(Bytes, cv::IMREAD_COLOR);
    } else {
        Shot.Photo = Photo;
    }
    return Shot;
}

namespace {

struct TDraw {
    std::mt19937_64 Random;
    double Uniform(double Lo, double Hi) { return std::uniform_real_distribution<double>(Lo, Hi)(Random); }
    int Pick(int N) { return int(std::uniform_int_distribution<int>(0, N - 1)(Random)); }
    double Signed(double Lo, double Hi) { return (Pick(2) ? 1 : -1) * Uniform(Lo, Hi); }
};

struct TPhotoSize {
    int Width, Height;
};
constexpr TPhotoSize PhotoSizes[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {3264, 2448}, {4032, 3024}};

// A mild camera: a steady hand a little off straight, a good lens, a short exposure, a high JPEG quality.
TCameraModel Baseline(TDraw& D)
{
    TCameraModel C;
    C.PhotoWidth = 1920;
    C.PhotoHeight = 1080;
    C.Fill = D.Uniform(0.6, 0.85);
    C.TiltDegrees = D.Uniform(0, 8);
    C.AxisDegrees = D.Uniform(0, 180);
    C.RollDegrees = D.Uniform(-2, 2);
    C.OffsetX = D.Uniform(-0.5, 0.5);
    C.OffsetY = D.Uniform(-0.5, 0.5);
    C.K1 = D.Uniform(-0.03, 0.03);
    C.Vignetting = 0.15;
    for (double& A : C.Chromatic)
        A = D.Uniform(-0.0004, 0.0004);
    C.Defocus = 0.6;
    C.Bloom = 0.03;
    C.Gain = 0.85;
    C.FullWell = 8000;
    C.ReadNoise = 2;
    for (double& W : C.WhiteBalance)
        W = D.Uniform(0.97, 1.03);
    C.JpegQuality = 90;
    C.Highlight = 0.2;
    C.Clutter = 0.2;
    return C;
}

// Every effect at random, as phones take photos of a screen.
TCameraModel Mixed(TDraw& D)
{
    TCameraModel C;
    const TPhotoSize Size = PhotoSizes[D.Pick(5)];
    C.PhotoWidth = Size.Width;
    C.PhotoHeight = Size.Height;
    C.Fill = D.Uniform(0.3, 0.98);
    C.TiltDegrees = D.Uniform(0, 35);
    C.AxisDegrees = D.Uniform(0, 180);
    C.RollDegrees = D.Uniform(-10, 10);
    C.OffsetX = D.Uniform(-1, 1);
    C.OffsetY = D.Uniform(-1, 1);
    C.Focal = D.Uniform(0.6, 1.2);
    C.K1 = D.Uniform(-0.2, 0.15);
    C.K2 = D.Uniform(-0.05, 0.05);
    C.Vignetting = D.Uniform(0, 0.6);
    for (double& A : C.Chromatic)
        A = D.Uniform(-0.003, 0.003);
    C.Defocus = D.Uniform(0, 3);
    C.Bloom = D.Uniform(0, 0.25);
    C.Gain = std::exp(D.Uniform(std::log(0.3), std::log(2.5)));
    C.ExposureMs = D.Pick(2) ? D.Uniform(0.5, 8) : D.Uniform(8, 33);
    C.ReadoutMs = D.Uniform(10, 33);
    C.FullWell = D.Uniform(3000, 20000);
    C.ReadNoise = D.Uniform(1, 8);
    for (double& W : C.WhiteBalance)
        W = D.Uniform(0.75, 1.3);
    C.JpegQuality = 50 + D.Pick(41);
    const double Refresh[] = {60, 120, 144, 240};
    C.RefreshHz = Refresh[D.Pick(4)];
    C.Highlight = D.Uniform(0, 2);
    C.Clutter = D.Uniform(0, 1);
    return C;
}

using TEffect = void (*)(TDraw&, TCameraModel&, QSize Window);

struct TNamedEffect {
    const char* Name;
    TEffect Apply;
};

// Each effect strong, alone on the baseline camera.
const TNamedEffect Effects[] = {
    {"baseline", [](TDraw&, TCameraModel&, QSize) {}},
    {"moire", // the panel's pixels near the photo's, in focus: the stripes beat with the sensor's pixels
     [](TDraw& D, TCameraModel& C, QSize W) {
         const double Magnification = D.Uniform(0.8, 1.25);
         for (const TPhotoSize& S : PhotoSizes)
             if (Magnification * W.width() <= 0.98 * S.Width) {
                 C.PhotoWidth = S.Width;
                 C.PhotoHeight = S.Height;
                 break;
             }
         C.Fill = std::min(0.98, Magnification * W.width() / C.PhotoWidth);
         C.Defocus = 0;
         C.JpegQuality = 0;
     }},
    {"highlight", [](TDraw& D, TCameraModel& C, QSize) { C.Highlight = D.Uniform(1.5, 4); }},
    {"desk", [](TDraw& D, TCameraModel& C, QSize) { C.Clutter = 1; C.Fill = D.Uniform(0.35, 0.55); C.Ambient = 0.15; }},
    {"perspective", [](TDraw& D, TCameraModel& C, QSize) { C.TiltDegrees = D.Uniform(25, 35); }},
    {"roll", [](TDraw& D, TCameraModel& C, QSize) { C.RollDegrees = D.Signed(6, 10); }},
    {"far", [](TDraw& D, TCameraModel& C, QSize) { C.Fill = D.Uniform(0.3, 0.4); }},
    {"near", [](TDraw& D, TCameraModel& C, QSize) { C.Fill = D.Uniform(0.93, 0.99); }},
    {"small photo", [](TDraw&, TCameraModel& C, QSize) { C.PhotoWidth = 1280; C.PhotoHeight = 720; }},
    {"large photo", [](TDraw&, TCameraModel& C, QSize) { C.PhotoWidth = 4032; C.PhotoHeight = 3024; }},
    {"barrel", [](TDraw& D, TCameraModel& C, QSize) { C.K1 = D.Uniform(-0.25, -0.15); C.K2 = D.Uniform(0, 0.05); }},
    {"pincushion", [](TDraw& D, TCameraModel& C, QSize) { C.K1 = D.Uniform(0.1, 0.2); C.K2 = D.Uniform(-0.03, 0.03); }},
    {"vignetting", [](TDraw& D, TCameraModel& C, QSize) { C.Vignetting = D.Uniform(0.5, 0.75); }},
    {"chromatic",
     [](TDraw& D, TCameraModel& C, QSize) {
         C.Chromatic[0] = D.Signed(0.003, 0.006);
         C.Chromatic[1] = 0;
         C.Chromatic[2] = -C.Chromatic[0] * D.Uniform(0.5, 1);
     }},
    {"defocus", [](TDraw& D, TCameraModel& C, QSize) { C.Defocus = D.Uniform(2, 4); }},
    {"bloom", [](TDraw& D, TCameraModel& C, QSize) { C.Bloom = D.Uniform(0.15, 0.3); C.Gain = D.Uniform(1.5, 2.5); }},
    {"exposure",
     [](TDraw& D, TCameraModel& C, QSize) { C.Gain = D.Pick(2) ? D.Uniform(0.12, 0.25) : D.Uniform(2.5, 4); }},
    {"smear", [](TDraw& D, TCameraModel& C, QSize) { C.ExposureMs = D.Uniform(8, 33); }},
    {"rolling shutter", [](TDraw& D, TCameraModel& C, QSize) { C.ReadoutMs = D.Uniform(15, 33); }},
    {"refresh", // a 60 Hz monitor under a rolling shutter: the photo's rows see two or three frames
     [](TDraw& D, TCameraModel& C, QSize) { C.RefreshHz = 60; C.ReadoutMs = D.Uniform(15, 33); }},
    {"noise", [](TDraw& D, TCameraModel& C, QSize) { C.FullWell = 1200; C.ReadNoise = D.Uniform(8, 15); C.Gain = 0.5; }},
    {"white balance",
     [](TDraw& D, TCameraModel& C, QSize) {
         for (double& W : C.WhiteBalance)
             W = D.Uniform(0.6, 1.5);
     }},
    {"jpeg", [](TDraw& D, TCameraModel& C, QSize) { C.JpegQuality = 50 + D.Pick(11); }},
};

} // namespace

std::vector<std::string> CameraCaseSets()
{
    std::vector<std::string> Out;
    for (const TNamedEffect& E : Effects)
        Out.push_back(E.Name);
    Out.push_back("mixed");
    return Out;
}

TCameraCase CameraCase(const std::string& Set, std::uint64_t Seed)
{
    TCameraCase Case;
    Case.Set = Set;
    Case.Seed = Seed;
    std::uint64_t SetHash = 1469598103934665603ULL;
    for (char Ch : Set)
        SetHash = (SetHash ^ std::uint8_t(Ch)) * 1099511628211ULL;
    TDraw D{std::mt19937_64(Seed * 0x9E3779B97F4A7C15ULL ^ SetHash)};

    const QSize Windows[] = {{1366, 768}, {1920, 1080}, {2560, 1440}};
    Case.Window = Windows[D.Pick(3)];
    // A total time and a grid whose ticks stand 8 to 40 window pixels apart.
    const int Grids[] = {5, 10, 20, 25, 40, 50, 100};
    for (;;) {
        const int Total = 10 * int(std::lround(D.Uniform(50, 300)));
        std::vector<int> Fit;
        for (int G : Grids) {
            const double Apart = double(G) * Case.Window.width() / Total;
            if (Apart >= 8 && Apart <= 40)
                Fit.push_back(G);
        }
        if (Fit.empty())
            continue;
        Case.Parameters.TotalTime = Total;
        Case.Parameters.GridTick = Fit[std::size_t(D.Pick(int(Fit.size())))];
        Case.Parameters.TriggerInterval = Total + 1000;
        Case.Parameters.FlashTime = 100;
        break;
    }
    Case.Shown = Seed % 10 == 5 ? TShown::Flash : Seed % 10 == 6 ? TShown::Black : TShown::Sweep;

    if (Set == "mixed") {
        Case.Camera = Mixed(D);
    } else {
        Case.Camera = Baseline(D);
        const TNamedEffect* Found = nullptr;
        for (const TNamedEffect& E : Effects)
            if (Set == E.Name)
                Found = &E;
        if (Found)
            Found->Apply(D, Case.Camera, Case.Window);
    }
    // Photos up to 2560 wide are the picture of a finer sensor scaled down, as phones make them.
    Case.Camera.SensorScale = Case.Camera.PhotoWidth <= 2560 ? 2 : 1;
    Case.Camera.Seed = Seed;
    // The line stays in the window for the whole exposure of every row.
    const double Total = Case.Parameters.TotalTime;
    const double Last = std::max(0.05 * Total, 0.97 * Total - Case.Camera.ReadoutMs - Case.Camera.ExposureMs - 20);
    Case.StartMs = std::floor(D.Uniform(0.03 * Total, Last));
    return Case;
}

TCameraShot Shoot(const TCameraCase& Case)
{
    const QSize Window = Case.Window;
    const TTestParameters P = Case.Parameters;
    TWindowDrawer Draw;
    if (Case.Shown == TShown::Flash)
        Draw = [=](int) { return FlashPicture(Window, P); };
    else if (Case.Shown == TShown::Black)
        Draw = [=](int) { return WindowPicture(Window, P, -1); };
    else
        Draw = [=](int Elapsed) { return WindowPicture(Window, P, Elapsed); };
    return TakePhoto(Draw, Window, P.TotalTime, Case.Shown, Case.StartMs, Case.Camera);
}

TShotsBeside ShootBeside(const TCameraCase& Case)
{
    TCameraCase Later = Case;
    Later.StartMs = std::max(0.0, Case.StartMs - double(40 + (Case.Seed * 37) % 360));
    return {Shoot(Case), Shoot(Later), double((Case.Seed * 7919) % 101) / 100};
}

cv::Mat PhotoBeside(const TShotsBeside& Shots, double Scale, TCameraTruth& CopyTruth)
{
    const cv::Mat& Window = Shots.Window.Photo;
    cv::Mat Small;
    cv::resize(Shots.Copy.Photo, Small, cv::Size(), Scale, Scale, cv::INTER_AREA);
    const int Top = int(Shots.Up * (Window.rows - Small.rows));
    cv::Mat Right;
    cv::copyMakeBorder(Small, Right, Top, Window.rows - Small.rows - Top, 0, 0, cv::BORDER_REPLICATE);
    cv::Mat Photo;
    cv::hconcat(Window, Right, Photo);
    CopyTruth = Shots.Copy.Truth;
    for (cv::Point2d& C : CopyTruth.Corners)
        C = C * Scale + cv::Point2d(Window.cols, Top);
    return Photo;
}
