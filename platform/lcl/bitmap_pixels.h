#pragma once
#include "platform/wince/gdi_types.h"

#include <cstdint>
#include <memory>

// The pixels of a rectangle of a bitmap as 32-bit values, bytes blue, green,
// red, alpha, rows top-down; parts of the rectangle outside the bitmap read as
// clear (all zero). nullptr for a bad handle or a negative or oversized rectangle.
std::unique_ptr<uint32_t[]> ReadBitmapPixels(HBITMAP bitmap, int32_t x, int32_t y, int32_t width, int32_t height);
