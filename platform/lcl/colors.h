/*
 * Packs colours with red in the low byte and blue in the third, and unpacks each channel by
 * shifting and masking; RGBToColor(1, 2, 3) gives 0x030201.
 */
#pragma once
#include <cstdint>

// A colour as $00BBGGRR.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

constexpr uint8_t Red(TColor color)
{
    return uint8_t(color & 0xFF);
}
constexpr uint8_t Green(TColor color)
{
    return uint8_t((color >> 8) & 0xFF);
}
constexpr uint8_t Blue(TColor color)
{
    return uint8_t((color >> 16) & 0xFF);
}
constexpr TColor RGBToColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return red + green * 256 + blue * 65536;
}
