#pragma once

// A camera that photographs the test window on a monitor, for judging the reader on photos that were not made by
// the code it was developed against. The window's pictures (the program's own drawing) are shown on a panel of RGB
// subpixel stripes inside a bezel on a desk; the camera sees them through a lens (perspective, radial distortion,
// vignetting, lateral chromatic aberration, defocus, a halo) onto a rolling-shutter sensor with a colour mosaic,
// noise and clipping, and writes a JPEG. The light is built at a finer resolution than the photo and integrated over
// its pixels, so that the stripes beat with the sensor's pixels as on a real photo. Every effect can be switched off
// (its strength set to 0); a seed makes each photo repeatable.
//
// TCameraCase names a photo: a window, its parameters, what it shows and the camera, drawn from a seed for one of
// the named sets (CameraCaseSets). Seeds below HeldOutSeeds are for tuning the reader; the held-out seeds, from
// HeldOutSeeds on, only judge it and are never used to choose a threshold.

#include "Unit2.h"

#include <opencv2/core.hpp>

#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the monitor shows while the camera exposes.
enum class TShown { Sweep, Flash, Black };

const char* ShownName(TShown Shown);

struct TCameraModel {
    // The photo.
    int PhotoWidth = 1920, PhotoHeight = 1080;
    int Supersample = 2; // samples of the light a photo pixel, each way
    int SensorScale = 1; // sensor pixels a photo pixel, each way (the photo the sensor's picture scaled down)

    // The monitor. The panel's pixels are the window's pixels.
    bool Subpixels = true;    // RGB stripes; off: each pixel a uniform square of its colour
    double PanelBlack = 0.002; // the light of a black pixel, of white's
    double Bezel = 24;         // the bezel's width, in window pixels; 0: none
    double Highlight = 0;      // the specular highlight on the bezel, of the panel's white (may exceed 1)
    double Clutter = 0;        // 0: a plain wall around the monitor; 1: a desk full of things, a lamp among them
    double Ambient = 0.08;     // the room's light on the wall and desk, of the panel's white

    // Where the camera stands.
    double TiltDegrees = 0;   // the screen turned away, about an axis in its plane
    double AxisDegrees = 0;   // that axis's direction, 0: vertical (the screen turned left or right)
    double RollDegrees = 0;   // the camera turned about its own axis
    double Fill = 0.8;        // the window's width in the photo, of the photo's
    double OffsetX = 0, OffsetY = 0; // where in the room left over it stands, -1 to 1
    double Focal = 0.8;       // the lens's focal length, in photo widths

    // The lens.
    double K1 = 0, K2 = 0;        // radial distortion at the photo's corner radius (barrel < 0 < pincushion)
    double Vignetting = 0;        // light lost at the corners, of the centre's
    double Chromatic[3] = {0, 0, 0}; // each channel's magnification less one (blue, green, red)
    double Defocus = 0;           // the blur disc's radius, in photo pixels
    double Bloom = 0;             // the share of the light scattered into a wide halo
    double BloomRadius = 0.03;    // the halo's sigma, in photo widths

    // The sensor and the camera's processing.
    double Gain = 0.85;         // the panel's white at the sensor, of its full scale (above 1 clips)
    double ExposureMs = 0;      // the shutter's time open for each row
    double ReadoutMs = 0;       // from the first row's start of exposure to the last's
    double FullWell = 8000;     // electrons at full scale (shot noise); 0: no shot noise
    double ReadNoise = 0;       // electrons
    bool Mosaic = true;         // a Bayer colour filter, demosaiced
    double WhiteBalance[3] = {1, 1, 1}; // the camera's gains against the right ones (blue, green, red)
    int JpegQuality = 0;        // 0: no compression

    // The monitor's refresh: each frame is drawn for its own time and held for one period.
    double RefreshHz = 1000;

    std::uint64_t Seed = 0; // of the noise and of the things on the desk
};

// The window as drawn for Elapsed ms into the sweep, 8-bit BGR at the window's size.
using TWindowDrawer = std::function<cv::Mat(int Elapsed)>;

// What the photo shows, to judge a reading by. Times are milliseconds since the flash, each the Elapsed of the frame
// that the monitor showed (a sweep's line at the window's top or bottom row, where the rows of the photo that see
// it began and ended their exposure).
struct TCameraTruth {
    TShown Shown = TShown::Black;
    double TopMs = 0, BottomMs = 0;       // at the start of the exposure
    // The frame after that one, and how long before it was lit the row began exposing: the moment the exposure
    // began lies that much before the next frame's time, and within a frame after its own.
    double TopNextMs = 0, BottomNextMs = 0;
    double TopLeadMs = 0, BottomLeadMs = 0;
    double TopEndMs = 0, BottomEndMs = 0; // at its end (the smear's right end)
    double PixelMs = 0;                   // one window pixel's time
    cv::Point2d Corners[4];               // the window's corners in the photo (top left, clockwise)
};

struct TCameraShot {
    cv::Mat Photo; // 8-bit BGR
    TCameraTruth Truth;
};

// The photo of the window (of Window's size, the sweep taking TotalMs) that Camera takes when its first row starts
// exposing StartMs after the flash. Draw is asked for each frame the exposure sees; for the flash and the black
// window it is asked once.
TCameraShot TakePhoto(const TWindowDrawer& Draw, QSize Window, double TotalMs, TShown Shown, double StartMs,
                      const TCameraModel& Camera);

// One photo of a named set.
struct TCameraCase {
    std::string Set;
    std::uint64_t Seed = 0;
    QSize Window;
    TTestParameters Parameters;
    TShown Shown = TShown::Sweep;
    double StartMs = 0;
    TCameraModel Camera;
};

// Seeds 1 up to HeldOutSeeds tune the reader; HeldOutSeeds and up are held out.
constexpr std::uint64_t TuningSeeds = 1;
constexpr std::uint64_t HeldOutSeeds = 1000000;

// "baseline" (a mild camera), one set a physical effect (that effect strong on the baseline camera), and "mixed"
// (every effect at random, as a phone held by hand takes them).
std::vector<std::string> CameraCaseSets();
// The case of Set for Seed. Seeds ending in 5 show the flash, those ending in 6 the black window.
TCameraCase CameraCase(const std::string& Set, std::uint64_t Seed);
// The photo of the case, the window drawn by WindowPicture and FlashPicture. Needs a QApplication.
TCameraShot Shoot(const TCameraCase& Case);

// The window and a video pipeline's picture of it beside it (glass-to-glass): the case's photo, and another of
// the same window a little earlier in the sweep (the pipeline's camera's, some frames behind).
struct TShotsBeside {
    TCameraShot Window, Copy;
    double Up = 0; // where the copy's picture stands, 0 (top) to 1 (bottom) of the height left over
};
TShotsBeside ShootBeside(const TCameraCase& Case);

// The picture of both: the window's photo, and on its right the pipeline's picture at Scale of its size; the room
// runs on beyond the copy's picture as its edges show it. CopyTruth is the copy's, where it stands there.
cv::Mat PhotoBeside(const TShotsBeside& Shots, double Scale, TCameraTruth& CopyTruth);
