#pragma once
#include "platform/lcl/bitmap.h"
#include "platform/lcl/canvas.h"
#include "platform/lcl/picture.h"

#include <cstdint>

// An image control: a picture with bounds and visibility. The form it sits on
// paints it from PaintBitmap.
class TImage {
public:
    TImage() = default;
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    // Whether the picture is scaled to the bounds when painted.
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch) { stretch_ = stretch; }

    TPicture& Picture() { return picture_; }
    // The canvas of the picture's bitmap; a picture without a graphic first
    // gets a bitmap of the control's size.
    TCanvas& Canvas();
    // The pixels to paint, or nullptr while the picture holds no graphic.
    const TBitmap* PaintBitmap();

private:
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool visible_ = true;
    bool stretch_ = false;
    TPicture picture_;
};
