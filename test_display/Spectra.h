#pragma once

#include <cstdint>

// Colours of light: a wavelength in nanometres to 8-bit red, green and blue, dimmed towards both ends of the
// visible range (380 to 780 nm) and black outside it.
void WavelengthToRGB(double Wavelength, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue);

// One component of 0 to 1 at the intensity Factor, gamma-corrected to 0..255.
std::uint8_t AdjustComponent(double Component, double Factor);
