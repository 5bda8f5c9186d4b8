/*
 * Computes, for one axis, which source pixel each clipped destination pixel reads. It also makes
 * private pixel copies for blits within one bitmap.
 */
#include "platform/wince/gdi_scaling.h"

#include <algorithm>

AxisMap MapAxis(int32_t dest, int32_t destExtent, int32_t destLimit, int32_t source, int32_t sourceExtent,
                int32_t sourceLimit)
{
    AxisMap map;
    // Destination indices before 0 or at destLimit and beyond are cut first. For dest -3, extent
    // 10 and limit 5, i runs from 3 to 7.
    const int64_t begin = std::max<int64_t>(0, -int64_t(dest));
    const int64_t end = std::min<int64_t>(destExtent, int64_t(destLimit) - dest);
    for (int64_t i = begin; i < end; ++i) {
        const int64_t offset = destExtent == sourceExtent ? i : NearestSource(i, destExtent, sourceExtent);
        const int64_t s = source + offset;
        // Out-of-range source indices are skipped until one is kept; after that, the first one
        // ends the run.
        if (s < 0 || s >= sourceLimit) {
            if (!map.source.empty())
                break;
            continue;
        }
        if (map.source.empty())
            map.first = int32_t(dest + i);
        map.source.push_back(int32_t(s));
    }
    return map;
}

PixelCopy::PixelCopy(const GdiBitmap& original)
{
    bitmap.width = original.width;
    bitmap.height = original.height;
    bitmap.bitsPerPixel = original.bitsPerPixel;
    const size_t pixels = size_t(original.width) * size_t(original.height);
    bitmap.owned = std::make_unique<uint32_t[]>(pixels == 0 ? 1 : pixels);
    bitmap.memory = bitmap.owned.get();
    bitmap.top = bitmap.memory;
    bitmap.stride = original.width;
    // Copying row by row through Row turns a bottom-up or padded original into a packed top-down
    // copy.
    for (int32_t y = 0; y < original.height; ++y)
        std::copy_n(original.Row(y), original.width, bitmap.Row(y));
}
