#pragma once
#include "platform/lcl/canvas.h"
#include "platform/wince/gdi_types.h"

#include <cstdint>

// A canvas over pixel memory that its caller owns, such as a window's surface
// image: the memory becomes a bitmap selected into the canvas's own context.
// Attach again when the memory moves (after a resize); the pen, brush and font
// stay as they were.
class TSurfaceCanvas {
public:
    TSurfaceCanvas();
    ~TSurfaceCanvas();
    TSurfaceCanvas(const TSurfaceCanvas&) = delete;
    TSurfaceCanvas& operator=(const TSurfaceCanvas&) = delete;

    // Rows top-down bytesPerLine apart, 32 or 24 bits per pixel in BGRA
    // memory. False for a layout the layer cannot take; the canvas then draws
    // nothing until the next successful Attach.
    bool Attach(void* pixels, int32_t width, int32_t height, int32_t bytesPerLine, uint16_t bitsPerPixel);
    // Lets go of the memory; call it before the memory is freed.
    void Detach();

    TCanvas& Canvas() { return canvas_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ stock_ = nullptr;
    TCanvas canvas_;
};
