#pragma once
#include "platform/wince/gdi_types.h"

#include <cstddef>
#include <cstdint>

// The pixel memory behind a bitmap handle, for the parts of the platform layer
// that draw or show pixels themselves (canvases, windows). Pixels are 32-bit
// BGRA, the layout of QImage::Format_ARGB32; bitmaps of fewer bits keep every
// alpha byte at $FF.
struct GdiSurface {
    uint32_t* Top = nullptr; // first pixel of the top row
    ptrdiff_t Stride = 0;    // pixels from one row to the next one down; negative bottom-up
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitsPerPixel = 0; // 32, 24 or 1

    uint32_t* Row(int32_t y) const { return Top + Stride * y; }
};

// False for a handle that is not a live bitmap.
bool GetGdiSurface(HBITMAP bitmap, GdiSurface& surface);

// A bitmap over memory its caller owns (a window's surface image), rows
// top-down bytesPerLine apart; bitsPerPixel 32 or 24. The memory must outlive
// the bitmap. nullptr for a bad size or layout.
HBITMAP CreateBitmapOnMemory(void* pixels, int32_t width, int32_t height, int32_t bytesPerLine, uint16_t bitsPerPixel);

// A bitmap of the layer's own memory in any format the layer keeps: 32, 24 or
// 1 bits per pixel; 32-bit ones start clear, the others black. nullptr for a
// size out of range.
HBITMAP CreateGdiBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel);
