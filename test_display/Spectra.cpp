/*
 * Picks red, green and blue by the wavelength's band, then a dimming factor, and passes each
 * component through AdjustComponent for the gamma.
 */
#include "Spectra.h"

#include <cmath>

namespace {
constexpr double Gamma = 0.8;
constexpr double IntensityMax = 255;
} // namespace

std::uint8_t AdjustComponent(double Component, double Factor)
{
    if (Component == 0.0)
        return 0;
    return std::uint8_t(std::nearbyint(IntensityMax * std::pow(Component * Factor, Gamma)));
}

void WavelengthToRGB(double Wavelength, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue)
{
    // The band is chosen by the whole nanometres; the formulas use the exact wavelength.
    const double W = Wavelength;
    // Casting NaN or a value beyond long long is undefined, so such wavelengths become 0, which no
    // band takes: black.
    const long long T = std::isfinite(W) && std::fabs(W) < 1e18 ? static_cast<long long>(W) : 0;

    double R = 0, G = 0, B = 0;
    if (T >= 380 && T <= 439) {
        // 439.5 counts as 439, so R is 0.5 / 60 here.
        R = -(W - 440) / 60;
        B = 1;
    } else if (T >= 440 && T <= 489) {
        G = (W - 440) / 50;
        B = 1;
    } else if (T >= 490 && T <= 509) {
        G = 1;
        B = -(W - 510) / 20;
    } else if (T >= 510 && T <= 579) {
        R = (W - 510) / 70;
        G = 1;
    } else if (T >= 580 && T <= 644) {
        R = 1;
        G = -(W - 645) / 65;
    } else if (T >= 645 && T <= 780) {
        R = 1;
    }

    double Factor = 0;
    // At 400 nm this gives 0.65, and blue, at 1, comes out as 255 * 0.65^0.8, rounded to 181.
    if (T >= 380 && T <= 419)
        Factor = 0.3 + 0.7 * (W - 380) / 40;
    else if (T >= 420 && T <= 700)
        Factor = 1.0;
    else if (T >= 701 && T <= 780)
        Factor = 0.3 + 0.7 * (780 - W) / 80;

    Red = AdjustComponent(R, Factor);
    Green = AdjustComponent(G, Factor);
    Blue = AdjustComponent(B, Factor);
}
