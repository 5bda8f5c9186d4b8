#include "platform/wince/gdi.h"
#include "platform/wince/gdi_objects.h"
#include "platform/wince/gdi_scaling.h"

#include <optional>

namespace {

// x / 255 rounded to the nearest integer, for x in 0 .. 255 * 255.
inline uint32_t DivideBy255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Premultiplied source over the destination, one channel at a time, saturating
// for sources whose colours exceed their alpha.
inline uint32_t SourceOver(uint32_t source, uint32_t dest)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 255)
        return source;
    if (source == 0)
        return dest;
    const uint32_t keep = 255 - alpha;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t value = Channel(source, shift) + DivideBy255(Channel(dest, shift) * keep);
        result |= (value > 255 ? 255 : value) << shift;
    }
    return result;
}

inline uint32_t Scale(uint32_t pixel, uint32_t factor)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= DivideBy255(Channel(pixel, shift) * factor) << shift;
    return result;
}

inline uint32_t Mix(uint32_t source, uint32_t dest, uint32_t factor)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= DivideBy255(Channel(source, shift) * factor + Channel(dest, shift) * (255 - factor)) << shift;
    return result;
}

} // namespace

BOOL AlphaBlend(HDC destDc, int32_t x, int32_t y, int32_t width, int32_t height, HDC sourceDc, int32_t xSource,
                int32_t ySource, int32_t widthSource, int32_t heightSource, BLENDFUNCTION blend)
{
    GdiDeviceContext* destContext = LiveDeviceContext(destDc);
    GdiDeviceContext* sourceContext = LiveDeviceContext(sourceDc);
    if (!destContext || !sourceContext)
        return 0;
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
        (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA))
        return 0;
    const GdiBitmap& dest = *destContext->bitmap;
    const GdiBitmap& original = *sourceContext->bitmap;
    if (dest.Monochrome() || original.Monochrome() || (blend.AlphaFormat == AC_SRC_ALPHA && !original.HasAlpha()))
        return 0;
    if (width < 0 || height < 0 || widthSource < 0 || heightSource < 0 || xSource < 0 || ySource < 0 ||
        int64_t(xSource) + widthSource > original.width || int64_t(ySource) + heightSource > original.height)
        return 0;
    if (width == 0 || height == 0 || widthSource == 0 || heightSource == 0)
        return 1;

    std::optional<PixelCopy> overlapping;
    if (&original == &dest)
        overlapping.emplace(original);
    const GdiBitmap& source = overlapping ? overlapping->bitmap : original;

    const AxisMap columns = MapAxis(x, width, dest.width, xSource, widthSource, source.width);
    const AxisMap rows = MapAxis(y, height, dest.height, ySource, heightSource, source.height);
    const uint32_t alphaFix = dest.HasAlpha() ? 0 : kOpaqueAlpha;
    const uint32_t constant = blend.SourceConstantAlpha;
    const bool perPixel = blend.AlphaFormat == AC_SRC_ALPHA;
    const size_t count = columns.source.size();
    for (size_t r = 0; r < rows.source.size(); ++r) {
        uint32_t* out = dest.Row(rows.first + int32_t(r)) + columns.first;
        const uint32_t* in = source.Row(rows.source[r]);
        for (size_t c = 0; c < count; ++c) {
            const uint32_t pixel = in[columns.source[c]];
            uint32_t result;
            if (!perPixel)
                result = Mix(pixel, out[c], constant);
            else
                result = SourceOver(constant == 255 ? pixel : Scale(pixel, constant), out[c]);
            out[c] = result | alphaFix;
        }
    }
    return 1;
}
