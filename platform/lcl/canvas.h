#pragma once
#include "platform/lcl/colors.h"
#include "platform/wince/gdi_types.h"

#include <cstdint>
#include <string>

enum TPenStyle : int32_t { psSolid = 0, psDash = 1 };

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
};

struct TFont {
    TColor Color = clBlack;
    // Tenths of a degree, counter-clockwise: 900 writes upwards.
    int32_t Orientation = 0;
};

// Draws with its pen, brush and font into the bitmap selected into its device
// context: a bitmap's memory or a window's surface. One-pixel lines leave out
// their last point. Without a context, or on a monochrome bitmap, it draws
// nothing.
class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(HDC handle) : handle_(handle) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The context stays its owner's.
    HDC Handle() const { return handle_; }
    void SetHandle(HDC handle) { handle_ = handle; }

    // The rectangle from (X1, Y1) up to but not including (X2, Y2), in the brush colour.
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Text with its top-left corner at X, Y, turned by the font's orientation
    // about that corner, on a background of the brush colour.
    void TextOut(int32_t x, int32_t y, const std::string& text);

    TPen Pen;
    TBrush Brush;
    TFont Font;

private:
    HDC handle_ = nullptr;
};
