/*
 * Wraps a surface's pixels in a QImage without copying; QImage takes bytes per line, here Stride *
 * 4, and a non-positive stride gives a null image.
 */
#include "platform/lcl/surface_image.h"

QImage ImageOnSurface(const GdiSurface& surface)
{
    if (!surface.Top || surface.Stride <= 0 || surface.BitsPerPixel == 1 || surface.Width == 0 || surface.Height == 0)
        return QImage();
    return QImage(reinterpret_cast<uchar*>(surface.Top), surface.Width, surface.Height, qsizetype(surface.Stride) * 4,
                  surface.BitsPerPixel == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
