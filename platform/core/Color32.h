#pragma once

#include <cstdint>

// A packed colour, 0xAARRGGBB: alpha in the top byte, then red, green and blue.
using TColor32 = std::uint32_t;

constexpr TColor32 Color32(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A = 255)
{
    return (TColor32(A) << 24) | (TColor32(R) << 16) | (TColor32(G) << 8) | TColor32(B);
}

constexpr std::uint8_t RedComponent(TColor32 C) { return std::uint8_t(C >> 16); }
constexpr std::uint8_t GreenComponent(TColor32 C) { return std::uint8_t(C >> 8); }
constexpr std::uint8_t BlueComponent(TColor32 C) { return std::uint8_t(C); }

constexpr TColor32 clBlack32 = Color32(0, 0, 0);
constexpr TColor32 clWhite32 = Color32(255, 255, 255);
constexpr TColor32 clYellow32 = Color32(255, 255, 0);
