/*
 * Paints a TImage's bitmap onto its form, and marks the control for repainting whenever its
 * picture or canvas is handed out, since the caller may change it.
 */
#include "platform/lcl/image.h"

#include "platform/lcl/surface_image.h"

#include <QPainter>

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    Invalidate();
}

TPicture& TImage::Picture()
{
    Invalidate();
    return picture_;
}

TCanvas& TImage::Canvas()
{
    Invalidate();
    // A canvas always has a bitmap behind it: an empty picture gets one of the control's size.
    if (!picture_.HasGraphic())
        picture_.Bitmap().SetSize(Width(), Height());
    return picture_.Bitmap().Canvas();
}

const TBitmap* TImage::PaintBitmap()
{
    return picture_.HasGraphic() ? &picture_.Bitmap() : nullptr;
}

void TImage::Paint(QPainter& painter)
{
    const TBitmap* bitmap = PaintBitmap();
    if (!bitmap)
        return;
    const QImage image = ImageOnSurface(bitmap->Surface());
    if (image.isNull())
        return;
    if (stretch_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(Left(), Top(), Width(), Height()), image);
    } else {
        painter.drawImage(QPoint(Left(), Top()), image);
    }
}
