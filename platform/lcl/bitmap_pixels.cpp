/*
 * Copies a clipped rectangle of a bitmap's pixels into a new array, filling whatever lies outside
 * the bitmap with zeros.
 */
#include "platform/lcl/bitmap_pixels.h"

#include "platform/wince/gdi_surface.h"

#include <algorithm>
#include <new>

namespace {

// 2^26 pixels, which is 256 MiB of 32-bit values, is the largest rectangle accepted.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

} // namespace

std::unique_ptr<uint32_t[]> ReadBitmapPixels(HBITMAP bitmap, int32_t x, int32_t y, int32_t width, int32_t height)
{
    GdiSurface surface;
    if (!GetGdiSurface(bitmap, surface) || width < 0 || height < 0 || int64_t(width) * height > kMaxPixels)
        return nullptr;
    const size_t count = size_t(width) * size_t(height);
    // An empty rectangle still gets a one-element array, so the result is non-null.
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[count == 0 ? 1 : count]);
    if (!pixels)
        return nullptr;
    // left and right are the source columns inside both rectangles. For example, x = -2 and width
    // 5 on a 2-wide bitmap give left 0 and right 2, so each row is two zeros, two copied pixels
    // and one zero.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, surface.Width);
    for (int32_t row = 0; row < height; ++row) {
        uint32_t* out = pixels.get() + size_t(row) * size_t(width);
        const int64_t sourceRow = int64_t(y) + row;
        if (sourceRow < 0 || sourceRow >= surface.Height || left >= right) {
            std::fill_n(out, width, 0u);
            continue;
        }
        std::fill(out, out + (left - x), 0u);
        std::copy(surface.Row(int32_t(sourceRow)) + left, surface.Row(int32_t(sourceRow)) + right, out + (left - x));
        std::fill(out + (right - x), out + width, 0u);
    }
    return pixels;
}
