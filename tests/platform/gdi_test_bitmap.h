#pragma once
#include "platform/wince/gdi.h"
#include "platform/wince/gdi_surface.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

// A bitmap selected into its own memory context, with direct access to its
// pixels (BGRA as 0xAARRGGBB values).
class TestBitmap {
public:
    TestBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel = 32)
    {
        dc_ = CreateCompatibleDC(nullptr);
        if (bitsPerPixel == 32) {
            struct {
                BITMAPINFOHEADER header;
                uint32_t masks[3];
            } info{{40, width, -height, 1, 32, BI_BITFIELDS, uint32_t(width * height * 4), 0, 0, 0, 0},
                   {0xFF0000, 0xFF00, 0xFF}};
            void* bits = nullptr;
            bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                       nullptr, 0);
        } else if (bitsPerPixel == 24) {
            bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
        } else {
            bitmap_ = CreateCompatibleBitmap(dc_, width, height); // a fresh context is monochrome
        }
        if (!dc_ || !bitmap_ || !GetGdiSurface(bitmap_, surface_))
            throw std::runtime_error("test bitmap not created");
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~TestBitmap()
    {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;

    // Takes the bitmap out of its context, as a mask must be before it is used.
    void Unselect() { SelectObject(dc_, previous_); }

    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    int32_t Width() const { return surface_.Width; }
    int32_t Height() const { return surface_.Height; }
    uint32_t& At(int32_t x, int32_t y) { return surface_.Row(y)[x]; }
    void Fill(uint32_t pixel)
    {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                At(x, y) = pixel;
    }
    void SetRow(int32_t y, const std::vector<uint32_t>& pixels)
    {
        for (size_t x = 0; x < pixels.size(); ++x)
            At(int32_t(x), y) = pixels[x];
    }
    std::vector<uint32_t> Row(int32_t y) { return std::vector<uint32_t>(surface_.Row(y), surface_.Row(y) + Width()); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    GdiSurface surface_;
};

// 0xAARRGGBB from channels, the way the pixels read in memory order B, G, R, A.
constexpr uint32_t Bgra(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}
