#pragma once
#include "platform/lcl/bitmap.h"
#include "platform/lcl/canvas.h"
#include "platform/lcl/control.h"
#include "platform/lcl/picture.h"

#include <cstdint>

// An image control: a picture with bounds and visibility. On a form it paints
// its picture at its bounds, scaled to them when Stretch is set.
class TImage : public TControl {
public:
    TImage() = default;

    // Whether the picture is scaled to the bounds when painted.
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);

    // Asking for the picture or the canvas shows the control again at its
    // form's next paint.
    TPicture& Picture();
    // The canvas of the picture's bitmap; a picture without a graphic first
    // gets a bitmap of the control's size.
    TCanvas& Canvas();
    // The pixels to paint, or nullptr while the picture holds no graphic.
    const TBitmap* PaintBitmap();

private:
    void Paint(QPainter& painter) override;

    bool stretch_ = false;
    TPicture picture_;
};
