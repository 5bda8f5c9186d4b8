/*
 * Implements BitBlt and StretchBlt over the layer's in-memory bitmaps for four raster operations.
 * Blit looks up both device contexts and snapshots the source when it is also the destination. It
 * then asks MapAxis for the clipped source column and row of each destination pixel. Pixels are
 * converted between monochrome and colour through the contexts' text and background colours, then
 * combined into the destination by the operation's lambda. A SRCCOPY that keeps the format and
 * whose columns form one run copies whole rows instead.
 */
#include "platform/wince/gdi.h"
#include "platform/wince/gdi_objects.h"
#include "platform/wince/gdi_scaling.h"

#include <cstring>
#include <optional>

namespace {

enum class Conversion { None, MonoToColor, ColorToMono };

template <class Combine>
void BlitRows(const GdiBitmap& dest, const AxisMap& rows, const AxisMap& columns, const GdiBitmap& source,
              Conversion conversion, uint32_t foreground, uint32_t background, uint32_t sourceBackground,
              Combine combine)
{
    // Bitmaps without alpha keep every alpha byte opaque, whatever the operation made of it.
    const uint32_t alphaFix = dest.HasAlpha() ? 0 : kOpaqueAlpha;
    const size_t count = columns.source.size();
    for (size_t r = 0; r < rows.source.size(); ++r) {
        uint32_t* out = dest.Row(rows.first + int32_t(r)) + columns.first;
        const uint32_t* in = source.Row(rows.source[r]);
        for (size_t c = 0; c < count; ++c) {
            uint32_t pixel = in[columns.source[c]];
            // A monochrome source pixel is either black or white. White takes the destination's
            // background colour and black its text colour. A colour pixel becomes white only when
            // its RGB equals the source context's background colour; every other colour becomes
            // black.
            if (conversion == Conversion::MonoToColor)
                pixel = (pixel & 0xFFFFFF) ? background : foreground;
            else if (conversion == Conversion::ColorToMono)
                pixel = (pixel & 0xFFFFFF) == sourceBackground ? kMonoWhite : kMonoBlack;
            // On 24- and 1-bit destinations, OR-ing kOpaqueAlpha undoes whatever OR, AND or XOR
            // made of the alpha byte.
            out[c] = combine(pixel, out[c]) | alphaFix;
        }
    }
}

// Plain unscaled copies between colour bitmaps move whole rows.
bool CopyRowsDirectly(const GdiBitmap& dest, const AxisMap& rows, const AxisMap& columns, const GdiBitmap& source)
{
    if (columns.source.empty() || dest.Monochrome() != source.Monochrome())
        return false;
    const size_t count = columns.source.size();
    // The map never decreases, so its span equals its length only when each index is one more than
    // the last. A stretch from 2 to 4 gives 0, 0, 1, 1, and a shrink from 4 to 2 gives 1, 3; both
    // are refused.
    if (size_t(columns.source.back() - columns.source.front()) + 1 != count)
        return false;
    // Alpha bytes are copied as they are unless a 32-bit source goes into a bitmap without alpha,
    // whose alpha must stay opaque.
    const bool keepAlpha = dest.HasAlpha() || !source.HasAlpha();
    // Rows may still be scaled, because each source row is fetched through rows.source.
    for (size_t r = 0; r < rows.source.size(); ++r) {
        uint32_t* out = dest.Row(rows.first + int32_t(r)) + columns.first;
        const uint32_t* in = source.Row(rows.source[r]) + columns.source.front();
        if (keepAlpha) {
            std::memcpy(out, in, count * sizeof(uint32_t));
        } else {
            for (size_t c = 0; c < count; ++c)
                out[c] = in[c] | kOpaqueAlpha;
        }
    }
    return true;
}

BOOL Blit(HDC destDc, int32_t x, int32_t y, int32_t width, int32_t height, HDC sourceDc, int32_t xSource,
          int32_t ySource, int32_t widthSource, int32_t heightSource, DWORD rop)
{
    GdiDeviceContext* destContext = LiveDeviceContext(destDc);
    GdiDeviceContext* sourceContext = LiveDeviceContext(sourceDc);
    if (!destContext || !sourceContext)
        return 0;
    if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT)
        return 0;
    // Negative extents fail; zero extents succeed with nothing drawn.
    if (width < 0 || height < 0 || widthSource < 0 || heightSource < 0)
        return 0;
    if (width == 0 || height == 0 || widthSource == 0 || heightSource == 0)
        return 1;

    const GdiBitmap& dest = *destContext->bitmap;
    // When both contexts hold the same bitmap, reading from a private copy keeps already written
    // pixels from being read back as source, whatever the overlap.
    std::optional<PixelCopy> overlapping;
    if (sourceContext->bitmap == destContext->bitmap)
        overlapping.emplace(*sourceContext->bitmap);
    const GdiBitmap& source = overlapping ? overlapping->bitmap : *sourceContext->bitmap;

    const AxisMap columns = MapAxis(x, width, dest.width, xSource, widthSource, source.width);
    const AxisMap rows = MapAxis(y, height, dest.height, ySource, heightSource, source.height);
    // If one axis is clipped away entirely, there is nothing to draw, but the call still succeeds.
    if (columns.source.empty() || rows.source.empty())
        return 1;

    Conversion conversion = Conversion::None;
    if (source.Monochrome() && !dest.Monochrome())
        conversion = Conversion::MonoToColor;
    else if (!source.Monochrome() && dest.Monochrome())
        conversion = Conversion::ColorToMono;
    const uint32_t foreground = PixelFromColor(destContext->textColor);
    const uint32_t background = PixelFromColor(destContext->bkColor);
    const uint32_t sourceBackground = PixelFromColor(sourceContext->bkColor);

    switch (rop) {
    case SRCCOPY:
        // CopyRowsDirectly refuses scaled columns and mixed monochrome and colour, leaving the
        // copy to the per-pixel path.
        if (conversion == Conversion::None && CopyRowsDirectly(dest, rows, columns, source))
            break;
        BlitRows(dest, rows, columns, source, conversion, foreground, background, sourceBackground,
                 [](uint32_t s, uint32_t) { return s; });
        break;
    case SRCPAINT:
        BlitRows(dest, rows, columns, source, conversion, foreground, background, sourceBackground,
                 [](uint32_t s, uint32_t d) { return s | d; });
        break;
    case SRCAND:
        BlitRows(dest, rows, columns, source, conversion, foreground, background, sourceBackground,
                 [](uint32_t s, uint32_t d) { return s & d; });
        break;
    // Only SRCINVERT reaches here, since other operations were refused above.
    default:
        BlitRows(dest, rows, columns, source, conversion, foreground, background, sourceBackground,
                 [](uint32_t s, uint32_t d) { return s ^ d; });
        break;
    }
    return 1;
}

} // namespace

BOOL BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t xSource, int32_t ySource,
            DWORD rop)
{
    // With equal extents, MapAxis uses destination offsets directly as source offsets.
    return Blit(dest, x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL StretchBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t xSource,
                int32_t ySource, int32_t widthSource, int32_t heightSource, DWORD rop)
{
    return Blit(dest, x, y, width, height, source, xSource, ySource, widthSource, heightSource, rop);
}
