/*
 * Draws fills, lines and text with a Qt painter over the pixels of the bitmap selected into the
 * canvas's device context. Paint either wraps top-down rows in place or, for bottom-up rows,
 * copies them into a QImage, draws, and copies them back. A missing context, a monochrome bitmap
 * or an empty bitmap gets nothing drawn.
 */
#include "platform/lcl/canvas.h"

#include "platform/lcl/surface_image.h"
#include "platform/wince/gdi.h"
#include "platform/wince/gdi_surface.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// About the size of a handheld's system font.
constexpr int kFontPixelSize = 13;

QColor ToQColor(TColor color)
{
    // TColor keeps red in its low byte and blue in its third byte.
    return QColor(Red(color), Green(color), Blue(color));
}

// Runs draw on a painter over the context's bitmap. Bottom-up rows cannot be
// wrapped, so they are drawn in a copy and put back.
template <class Draw>
void Paint(HDC handle, Draw draw)
{
    GdiSurface surface;
    if (!handle || !GetGdiSurface(static_cast<HBITMAP>(GetCurrentObject(handle, OBJ_BITMAP)), surface) ||
        surface.BitsPerPixel == 1 || surface.Width == 0 || surface.Height == 0)
        return;
    // A positive stride means the rows run top-down in memory.
    if (surface.Stride > 0) {
        QImage image = ImageOnSurface(surface);
        QPainter painter(&image);
        draw(painter);
        return;
    }
    QImage image(surface.Width, surface.Height,
                 surface.BitsPerPixel == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int32_t y = 0; y < surface.Height; ++y)
        std::copy_n(surface.Row(y), surface.Width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
    {
        QPainter painter(&image);
        draw(painter);
    }
    for (int32_t y = 0; y < surface.Height; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(image.constScanLine(y)), surface.Width, surface.Row(y));
}

} // namespace

void TCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    const QColor color = ToQColor(Brush.Color);
    // QRect corners are inclusive, so the exclusive end steps back by one; FillRect(0, 0, 10, 5)
    // covers 10 by 5 pixels.
    Paint(handle_, [&](QPainter& painter) { painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), color); });
}

void TCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    QPen pen(ToQColor(Pen.Color));
    pen.setWidth(1);
    pen.setStyle(Pen.Style == psDash ? Qt::DashLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    Paint(handle_, [&](QPainter& painter) {
        painter.setPen(pen);
        painter.drawLine(x1, y1, x2, y2);
    });
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(kFontPixelSize);
    const QString string = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
    const QFontMetrics metrics(font);
    // The background box spans the string's advance and one line height, measured with the same
    // font that draws it.
    const QRect box(0, 0, metrics.horizontalAdvance(string), metrics.height());
    const QColor background = ToQColor(Brush.Color);
    const QColor foreground = ToQColor(Font.Color);
    // Orientation counts tenths of a degree counter-clockwise, while a positive Qt rotation on
    // y-down pixels turns clockwise, so 900 becomes a rotate of -90.
    const double degrees = Font.Orientation / 10.0;
    Paint(handle_, [&](QPainter& painter) {
        painter.translate(x, y);
        painter.rotate(-degrees);
        painter.fillRect(box, background);
        painter.setFont(font);
        painter.setPen(foreground);
        // Drawing at the baseline, ascent pixels down, puts the top of the text at the translated
        // corner.
        painter.drawText(0, metrics.ascent(), string);
    });
}
