#include "platform/lcl/image.h"

void TImage::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    left_ = left;
    top_ = top;
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
}

TCanvas& TImage::Canvas()
{
    if (!picture_.HasGraphic())
        picture_.Bitmap().SetSize(width_, height_);
    return picture_.Bitmap().Canvas();
}

const TBitmap* TImage::PaintBitmap()
{
    return picture_.HasGraphic() ? &picture_.Bitmap() : nullptr;
}
