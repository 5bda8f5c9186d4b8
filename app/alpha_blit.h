#pragma once
#include "platform/wince/gdi_types.h"

#include <cstdint>

// Draws the source rectangle of the bitmap selected into srcDc into the
// destination rectangle: blended through a premultiplied copy when the source
// is a 32-bit bitmap whose scaled alpha is worth blending, copied otherwise.
// Mask, when given, is monochrome: black draws the source, white keeps the
// destination. Alpha multiplies the picture's own alpha; 0 draws nothing and
// gives false. The destination context keeps its colours and selected objects;
// its brush origin ends at 0, 0.
bool AlphaStretchMaskBlt(HDC destDc, int32_t x, int32_t y, int32_t width, int32_t height, HDC srcDc, int32_t xSrc,
                         int32_t ySrc, int32_t srcWidth, int32_t srcHeight, HBITMAP mask, int32_t xMask, int32_t yMask,
                         uint8_t alpha);

// True when the rectangle's pixels, their alpha scaled by Alpha, hold a partly
// transparent pixel or both clear and opaque ones; newBitmap is then a 32-bit
// top-down section of srcWidth x srcHeight with the premultiplied pixels, which
// the caller deletes. Pixels outside the bitmap count as clear.
bool CreatePremultipliedAlphaBitmap(HBITMAP bitmap, int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                                    uint8_t alpha, HBITMAP& newBitmap);
