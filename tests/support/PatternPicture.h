#pragma once

// Pictures of the test window as its own drawing code makes them, and photos of them as a camera might take them,
// for the reader's tests and benchmark. Needs a QApplication (the offscreen platform will do).

#include "TestParameters.h"

#include <opencv2/core.hpp>

#include <QSize>

#include <cstdint>

// The window at Size with the strips for P and the line at Elapsed ms into the sweep (no line where Elapsed is
// negative; one pixel wide, as the black-out frame draws it, where Thin), as 8-bit BGR.
cv::Mat WindowPicture(QSize Size, const TTestParameters& P, int Elapsed, bool Thin = false);
// The window showing the flash: the white disc behind the strips.
cv::Mat FlashPicture(QSize Size, const TTestParameters& P);

struct TCamera {
    double TiltDegrees = 0; // the screen turned away from the camera, about an axis in its plane
    double AxisDegrees = 0; // the direction of that axis
    double RollDegrees = 0; // the camera turned about its own axis
    double Scale = 1;       // the picture's size against the window's
    double Blur = 0;        // Gaussian sigma, in the photo's pixels
    double Noise = 0;       // standard deviation, of 255
    double Gain[3] = {1, 1, 1}; // white balance, blue green red
    double Offset = 0;          // black level
    int JpegQuality = 0;        // 0: no compression
    std::uint8_t Surround = 40; // the grey around the screen
    std::uint64_t Seed = 0;     // of the noise
};

// A camera in focus but for Blur, the screen turned Tilt degrees about an axis at Axis degrees, the picture at
// Scale of the window's size; no noise, no compression.
TCamera AtAnAngle(double Tilt, double Axis, double Scale, double Blur);

// A random camera of the kind the reader must cope with, from the seed: tilted up to MaxTilt degrees, scaled to
// between MinScale and MaxScale, blurred up to sigma 2, noisy, colour-shifted, JPEG quality 60.
TCamera RandomCamera(std::uint64_t Seed, double MaxTilt, double MinScale, double MaxScale);

// The photo the camera takes of the picture.
cv::Mat Photograph(const cv::Mat& Window, const TCamera& Camera);
