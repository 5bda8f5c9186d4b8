/*
 * Draws an image control's picture onto a canvas. DrawImageStretched and DrawImageAt pass the
 * whole picture as the source rectangle to DrawImagePart, which blits from the picture bitmap's
 * device context through the alpha stretch blit.
 */
#include "app/draw_image.h"

#include "app/alpha_blit.h"

bool DrawImagePart(TImage& image, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight, TCanvas& canvas,
                   int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha)
{
    HDC source = image.Picture().Bitmap().Canvas().Handle();
    return AlphaStretchMaskBlt(canvas.Handle(), x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, nullptr,
                               0, 0, alpha);
}

bool DrawImageStretched(TImage& image, TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint8_t alpha)
{
    TPicture& picture = image.Picture();
    return DrawImagePart(image, 0, 0, picture.Width(), picture.Height(), canvas, x, y, width, height, alpha);
}

bool DrawImageAt(TImage& image, TCanvas& canvas, int32_t x, int32_t y, uint8_t alpha)
{
    TPicture& picture = image.Picture();
    // The destination width and height equal the source's, so the blit copies without scaling.
    return DrawImagePart(image, 0, 0, picture.Width(), picture.Height(), canvas, x, y, picture.Width(),
                         picture.Height(), alpha);
}
