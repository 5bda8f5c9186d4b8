/*
 * Gives other platform code a bitmap's pixel geometry and creates bitmaps, either over caller
 * memory or in the layer's own memory.
 */
#include "platform/wince/gdi_surface.h"
#include "platform/wince/gdi_objects.h"

bool GetGdiSurface(HBITMAP handle, GdiSurface& surface)
{
    const GdiBitmap* bitmap = LiveBitmap(handle);
    if (!bitmap)
        return false;
    surface.Top = bitmap->top;
    surface.Stride = bitmap->stride;
    surface.Width = bitmap->width;
    surface.Height = bitmap->height;
    surface.BitsPerPixel = bitmap->bitsPerPixel;
    return true;
}

HBITMAP CreateBitmapOnMemory(void* pixels, int32_t width, int32_t height, int32_t bytesPerLine, uint16_t bitsPerPixel)
{
    // Rows must hold width 32-bit pixels, lie a whole number of uint32_t apart and start aligned,
    // since the stride is kept in pixels. For width 100, bytesPerLine 416 gives stride 104.
    if (!pixels || width < 0 || height < 0 || (bitsPerPixel != 32 && bitsPerPixel != 24) || bytesPerLine % 4 != 0 ||
        int64_t(bytesPerLine) < int64_t(width) * 4 || reinterpret_cast<uintptr_t>(pixels) % alignof(uint32_t) != 0)
        return nullptr;
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    // owned stays empty, so deleting the bitmap frees only its record, never the caller's memory.
    bitmap->memory = static_cast<uint32_t*>(pixels);
    bitmap->top = bitmap->memory;
    bitmap->stride = bytesPerLine / 4;
    return RegisterBitmap(std::move(bitmap));
}

HBITMAP CreateGdiBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel)
{
    if (bitsPerPixel != 32 && bitsPerPixel != 24 && bitsPerPixel != 1)
        return nullptr;
    return NewBitmap(width, height, bitsPerPixel, false);
}
