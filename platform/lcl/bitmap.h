#pragma once
#include "platform/lcl/canvas.h"
#include "platform/wince/gdi_surface.h"
#include "platform/wince/gdi_types.h"

#include <cstdint>

// pfDevice is the display's format: 24 bits, no alpha.
enum TPixelFormat : int32_t { pfDevice, pf1bit, pf24bit, pf32bit };

// A bitmap with its own device context and a canvas over it.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // Both make a new bitmap whose pixels start clear (32 bits) or black. A
    // size the layer cannot hold leaves the bitmap as it was and returns false.
    bool SetSize(int32_t width, int32_t height);
    bool SetPixelFormat(TPixelFormat format);

    HBITMAP Handle() const { return handle_; }
    TCanvas& Canvas() { return canvas_; }
    // The pixels, for the layer's own readers and writers.
    GdiSurface Surface() const;

private:
    bool Recreate(int32_t width, int32_t height, TPixelFormat format);

    int32_t width_ = 0;
    int32_t height_ = 0;
    TPixelFormat pixelFormat_ = pfDevice;
    HBITMAP handle_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ stock_ = nullptr;
    TCanvas canvas_;
};
