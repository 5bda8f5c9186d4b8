#pragma once
#include "platform/lcl/canvas.h"
#include "platform/lcl/image.h"

#include <cstdint>

// Draw all or part of an image control's picture onto a canvas, scaled, with
// an opacity 0..255 that multiplies the picture's own alpha. False for
// opacity 0, when nothing is drawn.
bool DrawImagePart(TImage& image, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight, TCanvas& canvas,
                   int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha);
bool DrawImageStretched(TImage& image, TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint8_t alpha);
// At the picture's own size with its top-left corner at X, Y.
bool DrawImageAt(TImage& image, TCanvas& canvas, int32_t x, int32_t y, uint8_t alpha);
