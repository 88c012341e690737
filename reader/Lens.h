#pragma once

// The camera's lens: a wide or cheap lens bows straight lines (barrel distortion) or pinches them (pincushion),
// most towards the picture's corners, and a strip that bends leaves its ticks off any straight scale line. The
// strips' yellow centre lines are straight on the screen; the radial distortion about the picture's centre that
// makes them straight again is taken out of the picture before the pattern is read.

#include "Strips.h"

#include <opencv2/core.hpp>

namespace Reading {

// The lens takes a point u of the undistorted picture to Centre + (u - Centre) (1 + K r^2) in the picture, r being
// u's distance from Centre over Radius (half the picture's diagonal): the radial term of Brown's model.
struct TLens {
    double K = 0;
    Point2d Centre;
    double Radius = 1;
    Point2d Distort(Point2d U) const // (inline: the maps ask it of every pixel)
    {
        const Point2d D = U - Centre;
        return Centre + D * (1 + K * Dot(D, D) / (Radius * Radius));
    }
    // Where a point of the picture stands undistorted. (Beyond the radius where a barrel lens folds the picture
    // back, no point is taken to: those stand at the fold.)
    Point2d Undistort(Point2d P) const;
};

// The lens that straightens the pattern's yellow lines best; K is 0 where straightening moves no point of them by
// more than a pixel.
TLens FindLens(const cv::Mat3f& Picture, const TPattern& Pattern);

// Where each pixel of the undistorted picture comes from in the picture the lens took, for cv::remap.
struct TLensMaps {
    cv::Mat X, Y;
};

TLensMaps LensMaps(cv::Size Size, const TLens& Lens);

// The picture as an undistorted lens would have taken it, of the same size, written into Into's buffer where it
// has that size. Where Region is given, only its pixels are written, the rest as Into held it.
cv::Mat3f Undistorted(const cv::Mat3f& Picture, const TLensMaps& Maps, cv::Mat3f Into = {}, cv::Rect Region = {});

// The part of the picture the lens took that the undistorted picture's Region is made from.
cv::Rect TakenFrom(const TLensMaps& Maps, cv::Rect Region);

} // namespace Reading
