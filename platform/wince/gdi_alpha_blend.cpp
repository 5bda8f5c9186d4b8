/*
 * Implements AlphaBlend over 32-bit bitmaps. After checking contexts, blend function, formats and
 * extents, it uses MapAxis to map each written destination row and column to its nearest source
 * pixel. It then blends row by row along one of three paths: per-pixel alpha at constant 255 uses
 * SourceOverRow, per-pixel alpha with a lower constant scales the source first, and without
 * per-pixel alpha Mix blends by the constant alone. Destinations without alpha get kOpaqueAlpha
 * ORed into each written pixel.
 */
#include "platform/wince/gdi.h"
#include "platform/wince/gdi_objects.h"
#include "platform/wince/gdi_scaling.h"

#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// x / 255 rounded to the nearest integer, for x in 0 .. 255 * 255.
inline uint32_t DivideBy255(uint32_t x)
{
    // Example: 65025 (255 * 255) becomes 65153, plus 254, shifted to 255; 128 becomes 256, plus 1,
    // shifted to 1.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

constexpr uint32_t kLanes = 0x00FF00FF;     // two channels in 16-bit lanes
constexpr uint32_t kLaneCarry = 0x00010001; // the bit above each lane's byte

// Adds two lanes of channel values (each up to 255) and saturates each at 255.
inline uint32_t AddSaturated(uint32_t a, uint32_t b)
{
    // Each lane's sum is at most 510, so no carry reaches the next lane; a ninth bit turns the
    // lane into 0xFF, so 200 + 100 = 0x12C yields 255.
    const uint32_t sum = a + b;
    const uint32_t over = (sum >> 8) & kLaneCarry;
    return (sum | over * 0xFF) & kLanes;
}

// Both lanes of channels times factor, divided by 255 and rounded.
inline uint32_t ScaleLanes(uint32_t lanes, uint32_t factor)
{
    // Each lane's product stays under 65536 (255 * 255 + 128), so the lanes never mix, and the
    // rounding matches DivideBy255.
    const uint32_t product = lanes * factor + 0x00800080;
    return ((product + ((product >> 8) & kLanes)) >> 8) & kLanes;
}

// Premultiplied source over the destination, two channels at a time,
// saturating for sources whose colours exceed their alpha.
inline uint32_t SourceOver(uint32_t source, uint32_t dest)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 255)
        return source;
    if (source == 0)
        return dest;
    // Each channel becomes source + dest * keep / 255. With alpha 128 the keep value is 127, so a
    // dest red of 200 contributes 200 * 127 / 255, which rounds to 100.
    const uint32_t keep = 255 - alpha;
    const uint32_t redBlue = AddSaturated(source & kLanes, ScaleLanes(dest & kLanes, keep));
    // Shifting down by 8 puts green in the low lane and alpha in the high one; the result is
    // shifted back up.
    const uint32_t alphaGreen = AddSaturated((source >> 8) & kLanes, ScaleLanes((dest >> 8) & kLanes, keep));
    return redBlue | (alphaGreen << 8);
}

// One row of premultiplied source-over; four pixels at a time where the
// processor allows, with the same rounding as SourceOver.
void SourceOverRow(uint32_t* out, const uint32_t* in, const int32_t* columns, size_t count, uint32_t alphaFix)
{
    size_t c = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i all255 = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i fix = _mm_set1_epi32(int(alphaFix));
    for (; c + 4 <= count; c += 4) {
        // Source pixels are gathered one at a time because the mapped columns need not be
        // adjacent.
        const __m128i source = _mm_set_epi32(int(in[columns[c + 3]]), int(in[columns[c + 2]]), int(in[columns[c + 1]]),
                                             int(in[columns[c]]));
        const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + c));
        // 255 - alpha in all four 16-bit lanes of each pixel.
        __m128i alpha = _mm_srli_epi32(source, 24);
        // Alpha is copied into both 16-bit halves, and pixels are then duplicated, so each pixel's
        // keep value fills the four lanes that match its widened channels.
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i keepLow = _mm_sub_epi16(all255, _mm_unpacklo_epi32(alpha, alpha));
        const __m128i keepHigh = _mm_sub_epi16(all255, _mm_unpackhi_epi32(alpha, alpha));
        const auto divide = [&](__m128i product) {
            product = _mm_add_epi16(product, half);
            return _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8);
        };
        const __m128i low = divide(_mm_mullo_epi16(_mm_unpacklo_epi8(dest, zero), keepLow));
        const __m128i high = divide(_mm_mullo_epi16(_mm_unpackhi_epi8(dest, zero), keepHigh));
        const __m128i result = _mm_adds_epu8(source, _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_or_si128(result, fix));
    }
#endif
    // Handles the last zero to three pixels, or the whole row without SSE2.
    for (; c < count; ++c)
        out[c] = SourceOver(in[columns[c]], out[c]) | alphaFix;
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
    // The source rectangle must lie within the source bitmap, and the sums are taken in 64 bits so
    // large offsets cannot overflow. The destination rectangle is not checked here.
    if (width < 0 || height < 0 || widthSource < 0 || heightSource < 0 || xSource < 0 || ySource < 0 ||
        int64_t(xSource) + widthSource > original.width || int64_t(ySource) + heightSource > original.height)
        return 0;
    if (width == 0 || height == 0 || widthSource == 0 || heightSource == 0)
        return 1;

    std::optional<PixelCopy> overlapping;
    // When source and destination are the same bitmap, the blend reads from a PixelCopy taken
    // before the loop, not from the pixels being written.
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
        // columns.first is the first destination column written, and columns.source holds one
        // source column per written column.
        uint32_t* out = dest.Row(rows.first + int32_t(r)) + columns.first;
        const uint32_t* in = source.Row(rows.source[r]);
        if (perPixel && constant == 255) {
            SourceOverRow(out, in, columns.source.data(), count, alphaFix);
            continue;
        }
        for (size_t c = 0; c < count; ++c) {
            const uint32_t pixel = in[columns.source[c]];
            uint32_t result;
            // Without per-pixel alpha, all four channels, alpha included, are mixed by the
            // constant.
            if (!perPixel)
                result = Mix(pixel, out[c], constant);
            else
                result = SourceOver(constant == 255 ? pixel : Scale(pixel, constant), out[c]);
            out[c] = result | alphaFix;
        }
    }
    return 1;
}
