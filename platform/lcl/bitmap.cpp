/*
 * A TBitmap keeps a memory device context with its GDI bitmap selected into it, and its canvas
 * draws there. Resizing or changing the format swaps in a new bitmap.
 */
#include "platform/lcl/bitmap.h"

#include "platform/wince/gdi.h"

namespace {

uint16_t BitsPerPixel(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf32bit: return 32;
    // pfDevice and pf24bit both give 24 bits.
    default: return 24;
    }
}

} // namespace

TBitmap::TBitmap()
{
    dc_ = CreateCompatibleDC(nullptr);
    handle_ = CreateGdiBitmap(0, 0, BitsPerPixel(pixelFormat_));
    // The context's original object is kept so it can be selected back before the bitmap is
    // deleted.
    stock_ = SelectObject(dc_, handle_);
    canvas_.SetHandle(dc_);
}

TBitmap::~TBitmap()
{
    SelectObject(dc_, stock_);
    DeleteObject(handle_);
    DeleteDC(dc_);
}

bool TBitmap::SetSize(int32_t width, int32_t height)
{
    return Recreate(width, height, pixelFormat_);
}

bool TBitmap::SetPixelFormat(TPixelFormat format)
{
    return format == pixelFormat_ || Recreate(width_, height_, format);
}

bool TBitmap::Recreate(int32_t width, int32_t height, TPixelFormat format)
{
    HBITMAP replacement = CreateGdiBitmap(width, height, BitsPerPixel(format));
    if (!replacement)
        return false;
    SelectObject(dc_, replacement);
    // The old bitmap is deleted only after the replacement is selected, so the context never holds
    // a deleted object.
    DeleteObject(handle_);
    handle_ = replacement;
    width_ = width;
    height_ = height;
    pixelFormat_ = format;
    return true;
}

GdiSurface TBitmap::Surface() const
{
    GdiSurface surface;
    GetGdiSurface(handle_, surface);
    return surface;
}
