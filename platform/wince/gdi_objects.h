#pragma once
#include "platform/wince/gdi_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The objects behind the graphics handles; private to the platform layer.

struct GdiBitmap {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 32; // 32 with alpha; 24 and 1 keep every alpha byte at $FF
    bool dibSection = false;
    bool stock = false;
    uint32_t* memory = nullptr; // the start of the pixel block
    uint32_t* top = nullptr;    // the first pixel of the top row
    ptrdiff_t stride = 0;       // pixels from one row to the next one down; negative bottom-up
    std::unique_ptr<uint32_t[]> owned;
    GdiDeviceContext* selectedInto = nullptr;

    uint32_t* Row(int32_t y) const { return top + stride * y; }
    bool Monochrome() const { return bitsPerPixel == 1; }
    bool HasAlpha() const { return bitsPerPixel == 32; }
};

struct GdiDeviceContext {
    GdiBitmap* bitmap = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    POINT brushOrigin{0, 0};
};

inline constexpr uint32_t kOpaqueAlpha = 0xFF000000;
inline constexpr uint32_t kMonoWhite = 0xFFFFFFFF;
inline constexpr uint32_t kMonoBlack = 0xFF000000;

// $00BBGGRR to the BGRA pixel with alpha 0.
constexpr uint32_t PixelFromColor(COLORREF color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// nullptr unless the handle names a live object of that kind.
GdiBitmap* LiveBitmap(HGDIOBJ handle);
GdiDeviceContext* LiveDeviceContext(HDC handle);

// Registers a bitmap made by the layer; nullptr when the size is out of range
// or memory runs out.
HBITMAP NewBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, bool dibSection);
HBITMAP RegisterBitmap(std::unique_ptr<GdiBitmap> bitmap);
