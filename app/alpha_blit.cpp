/*
 * Draws a rectangle of the bitmap selected in a source context onto a destination, optionally
 * through a monochrome mask. When the source is 32-bit, CreatePremultipliedAlphaBitmap has
 * Premultiply scale each alpha by the caller's factor, premultiply the colours and report which
 * kinds of alpha it met, then copies the pixels into a new top-down section. AlphaStretchMaskBlt
 * blends that section or copies the source, combining either with the destination through raster
 * operations when a mask is given.
 */
#include "app/alpha_blit.h"

#include "platform/lcl/bitmap_pixels.h"
#include "platform/wince/gdi.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Constant alpha stays 255 because the caller's factor is already folded into the premultiplied
// pixels.
constexpr BLENDFUNCTION kPremultipliedOver{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

// The header of a 32-bit top-down section followed by its colour masks.
struct SectionInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

// The negative height puts row 0 at the top. At 32 bits each row is width * 4 bytes with no
// padding, and the masks give the 0x00RRGGBB layout; nullptr comes back when creation fails.
HBITMAP CreateTopDownSection(int32_t width, int32_t height, void** bits)
{
    SectionInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_BITFIELDS;
    info.header.biSizeImage = DWORD(width) * DWORD(height) * 4;
    info.masks[0] = 0x00FF0000;
    info.masks[1] = 0x0000FF00;
    info.masks[2] = 0x000000FF;
    return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

struct AlphaSeen {
    bool opaque = false;
    bool clear = false;
    bool partly = false;
};

// Scales every alpha by Alpha (truncating) and premultiplies the colours;
// four pixels at a time where the processor allows, with the same arithmetic.
AlphaSeen Premultiply(uint32_t* pixels, size_t count, uint32_t alpha)
{
    AlphaSeen seen;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i opacity = _mm_set1_epi32(int(alpha));
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
    const __m128i full = _mm_set1_epi32(255);
    // Truncating division by 255 per 16-bit lane: 255 gives (255 + 1 + 0) >> 8 = 1 and 254 gives
    // 0, matching the scalar / 255 for products up to 255 * 255.
    const auto divide = [&](__m128i product) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, one), _mm_srli_epi16(product, 8)), 8);
    };
    __m128i opaque = zero, clear = zero, any = zero;
    for (; i + 4 <= count; i += 4) {
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        // The shift leaves each alpha in its lane's low 16 bits, so the product lands there with
        // zero above; Alpha 128 and pixel alpha 200 give 25600 / 255 = 100.
        const __m128i a = divide(_mm_mullo_epi16(_mm_srli_epi32(pixel, 24), opacity));
        const __m128i isOpaque = _mm_cmpeq_epi32(a, full);
        const __m128i isClear = _mm_cmpeq_epi32(a, zero);
        opaque = _mm_or_si128(opaque, isOpaque);
        clear = _mm_or_si128(clear, isClear);
        // Comparing zero with itself gives all ones, so the andnot negates: lanes neither opaque
        // nor clear.
        any = _mm_or_si128(any, _mm_andnot_si128(_mm_or_si128(isOpaque, isClear), _mm_cmpeq_epi32(zero, zero)));
        // A mixed group is stored in full; its opaque lanes are multiplied by 255 / 255 and come
        // out unchanged.
        if (_mm_movemask_epi8(isOpaque) == 0xFFFF)
            continue; // opaque pixels stay as they are
        // Puts a in both 16-bit halves, so the 32-bit unpacks repeat each pixel's a over its four
        // byte channels.
        const __m128i spread = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const __m128i low = divide(_mm_mullo_epi16(_mm_unpacklo_epi8(pixel, zero), _mm_unpacklo_epi32(spread, spread)));
        const __m128i high =
            divide(_mm_mullo_epi16(_mm_unpackhi_epi8(pixel, zero), _mm_unpackhi_epi32(spread, spread)));
        // The alpha byte, scaled along with the colours, is masked off so that a replaces it; a
        // clear lane ends as 0, as in the scalar loop.
        const __m128i premultiplied = _mm_and_si128(_mm_packus_epi16(low, high), colours);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_or_si128(premultiplied, _mm_slli_epi32(a, 24)));
    }
    seen.opaque = _mm_movemask_epi8(opaque) != 0;
    seen.clear = _mm_movemask_epi8(clear) != 0;
    seen.partly = _mm_movemask_epi8(any) != 0;
#endif
    // Takes the last count % 4 pixels, or all of them without SSE2.
    for (; i < count; ++i) {
        const uint32_t pixel = pixels[i];
        const uint32_t a = alpha * (pixel >> 24) / 255;
        if (a == 255) {
            seen.opaque = true;
        } else if (a == 0) {
            pixels[i] = 0;
            seen.clear = true;
        } else {
            const uint32_t red = ((pixel >> 16) & 0xFF) * a / 255;
            const uint32_t green = ((pixel >> 8) & 0xFF) * a / 255;
            const uint32_t blue = (pixel & 0xFF) * a / 255;
            pixels[i] = (a << 24) | (red << 16) | (green << 8) | blue;
            seen.partly = true;
        }
    }
    return seen;
}

} // namespace

bool CreatePremultipliedAlphaBitmap(HBITMAP bitmap, int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                                    uint8_t alpha, HBITMAP& newBitmap)
{
    // Cleared so that the early failures hand back no stale handle.
    newBitmap = nullptr;
    const auto pixels = ReadBitmapPixels(bitmap, xSrc, ySrc, srcWidth, srcHeight);
    if (!pixels)
        return false;
    const size_t count = size_t(srcWidth) * size_t(srcHeight);
    const AlphaSeen seen = Premultiply(pixels.get(), count, alpha);
    // False when nothing is partly transparent and clear and opaque are not mixed, that is, all
    // opaque, all clear or no pixels, where a plain copy draws the same.
    if (!seen.partly && !(seen.clear && seen.opaque))
        return false;
    void* bits = nullptr;
    newBitmap = CreateTopDownSection(srcWidth, srcHeight, &bits);
    if (!newBitmap || !bits)
        return false;
    // The section has no row padding, so one copy fills it.
    std::memcpy(bits, pixels.get(), count * sizeof(uint32_t));
    return true;
}

bool AlphaStretchMaskBlt(HDC destDc, int32_t x, int32_t y, int32_t width, int32_t height, HDC srcDc, int32_t xSrc,
                         int32_t ySrc, int32_t srcWidth, int32_t srcHeight, HBITMAP mask, int32_t, int32_t,
                         uint8_t alpha)
{
    if (alpha == 0)
        return false;

    HBITMAP source = static_cast<HBITMAP>(GetCurrentObject(srcDc, OBJ_BITMAP));
    BITMAP description{};
    HBITMAP premultiplied = nullptr;
    bool useAlpha = false;
    // Any other depth, or a handle GetObjectW cannot describe, falls back to a plain copy.
    if (GetObjectW(source, sizeof description, &description) != 0 && description.bmBitsPixel == 32)
        useAlpha = CreatePremultipliedAlphaBitmap(source, xSrc, ySrc, srcWidth, srcHeight, alpha, premultiplied);

    HDC alphaDc = nullptr;
    HGDIOBJ replacedByCopy = nullptr;
    if (useAlpha) {
        // The copy starts at the source rectangle's corner, which is why blend reads from 0, 0.
        alphaDc = CreateCompatibleDC(srcDc);
        replacedByCopy = SelectObject(alphaDc, premultiplied);
    }
    SetBrushOrgEx(destDc, 0, 0, nullptr);

    // For example, 32 x 32 drawn as 64 x 64 stretches; AlphaBlend stretches by itself.
    const bool scaled = srcWidth != width || srcHeight != height;
    const auto blend = [&] {
        AlphaBlend(destDc, x, y, width, height, alphaDc, 0, 0, srcWidth, srcHeight, kPremultipliedOver);
    };
    const auto blitFrom = [&](HDC target, int32_t targetX, int32_t targetY, HDC from, DWORD rop) {
        if (scaled)
            StretchBlt(target, targetX, targetY, width, height, from, xSrc, ySrc, srcWidth, srcHeight, rop);
        else
            BitBlt(target, targetX, targetY, width, height, from, xSrc, ySrc, rop);
    };

    if (!mask) {
        if (useAlpha)
            blend();
        else
            blitFrom(destDc, x, y, srcDc, SRCCOPY);
    } else {
        HDC maskDc = CreateCompatibleDC(destDc);
        HGDIOBJ replacedByMask = SelectObject(maskDc, mask);
        // A monochrome source takes the text colour for 0 bits and the background colour for 1
        // bits, so the mask lands as itself.
        const COLORREF oldText = SetTextColor(destDc, kBlack);
        const COLORREF oldBack = SetBkColor(destDc, kWhite);
        if (useAlpha) {
            // The scratch copy keeps the destination where the mask is white;
            // the blend lands where it is black.
            HDC scratchDc = CreateCompatibleDC(destDc);
            HBITMAP scratch = CreateCompatibleBitmap(destDc, width, height);
            HGDIOBJ replacedByScratch = SelectObject(scratchDc, scratch);
            BitBlt(scratchDc, 0, 0, width, height, destDc, x, y, SRCCOPY);
            // Swapped, so the mask lands inverted here.
            SetTextColor(scratchDc, kWhite);
            SetBkColor(scratchDc, kBlack);
            // Scratch turns white where the mask is black.
            blitFrom(scratchDc, 0, 0, maskDc, SRCPAINT);
            blend();
            blitFrom(destDc, x, y, maskDc, SRCPAINT);
            // Where the mask is white, white AND the saved destination restores it; where it is
            // black, the blend AND white keeps the blend.
            BitBlt(destDc, x, y, width, height, scratchDc, 0, 0, SRCAND);
            SelectObject(scratchDc, replacedByScratch);
            DeleteObject(scratch);
            DeleteDC(scratchDc);
        } else {
            // Where the mask is white the two XORs cancel; where it is black the AND clears the
            // pixel and the second XOR leaves the source.
            blitFrom(destDc, x, y, srcDc, SRCINVERT);
            blitFrom(destDc, x, y, maskDc, SRCAND);
            blitFrom(destDc, x, y, srcDc, SRCINVERT);
        }
        SetTextColor(destDc, oldText);
        SetBkColor(destDc, oldBack);
        SelectObject(maskDc, replacedByMask);
        DeleteDC(maskDc);
    }

    // Deselected first, because GDI does not delete a bitmap still selected into a context.
    if (useAlpha) {
        SelectObject(alphaDc, replacedByCopy);
        DeleteObject(premultiplied);
        DeleteDC(alphaDc);
    }
    return true;
}
