#pragma once
#include "platform/wince/gdi_objects.h"

#include <cstdint>
#include <vector>

// Which source pixels a scaled or unscaled blit reads, clipped to both bitmaps.
// Destination indices first .. first + source.size() - 1 read source[i]; the
// mapping never decreases, so the indices that land inside both bitmaps form
// one run.
struct AxisMap {
    int32_t first = 0;
    std::vector<int32_t> source;
};

// The source index whose pixel centre is nearest to that of destination index i.
inline int64_t NearestSource(int64_t i, int64_t destExtent, int64_t sourceExtent)
{
    return (2 * i + 1) * sourceExtent / (2 * destExtent);
}

AxisMap MapAxis(int32_t dest, int32_t destExtent, int32_t destLimit, int32_t source, int32_t sourceExtent,
                int32_t sourceLimit);

// A private copy of a bitmap's pixels, for blits whose source and destination
// are the same bitmap.
struct PixelCopy {
    GdiBitmap bitmap;
    explicit PixelCopy(const GdiBitmap& original);
};
