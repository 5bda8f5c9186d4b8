/*
 * Owns one memory context for the canvas's life. Attach wraps the caller's pixels in a bitmap
 * selected into that context, and Detach undoes this before the memory goes.
 */
#include "platform/lcl/surface_canvas.h"

#include "platform/wince/gdi.h"
#include "platform/wince/gdi_surface.h"

TSurfaceCanvas::TSurfaceCanvas()
{
    dc_ = CreateCompatibleDC(nullptr);
    stock_ = GetCurrentObject(dc_, OBJ_BITMAP);
    canvas_.SetHandle(dc_);
}

TSurfaceCanvas::~TSurfaceCanvas()
{
    Detach();
    DeleteDC(dc_);
}

bool TSurfaceCanvas::Attach(void* pixels, int32_t width, int32_t height, int32_t bytesPerLine, uint16_t bitsPerPixel)
{
    Detach();
    bitmap_ = CreateBitmapOnMemory(pixels, width, height, bytesPerLine, bitsPerPixel);
    if (!bitmap_)
        return false;
    SelectObject(dc_, bitmap_);
    return true;
}

void TSurfaceCanvas::Detach()
{
    if (!bitmap_)
        return;
    // The stock bitmap goes back in first, since a bitmap that is still selected cannot be
    // deleted.
    SelectObject(dc_, stock_);
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
}
