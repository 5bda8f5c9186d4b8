/*
 * Layer helpers for the art tools. NewLayer gives transparent premultiplied ARGB32 images, and
 * pictures are built by painting shapes on such layers. Coloured glows are derived from a layer's
 * alpha with a separable box blur, and layers are stacked with additive or source-over compositing
 * before their borders are faded. The remaining functions stack frames into a strip, save files
 * and mirror paths.
 */
#include "tools/art/layer.h"

#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <vector>

QImage NewLayer(int width, int height)
{
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

void PrepareArtPainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

namespace {

// One box pass along rows (step 1) or columns (step = width), edges treated as transparent.
void BoxPass(std::vector<int>& channel, int width, int height, int radius, bool rows)
{
    // The same code walks rows or columns; only how lines and samples are addressed differs.
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int stride = rows ? 1 : width;
    const int window = 2 * radius + 1;
    // Each line is copied first, because results are written back into channel while the sum still
    // needs the original samples.
    std::vector<int> line(length);
    for (int l = 0; l < lines; ++l) {
        const int base = rows ? l * width : l;
        for (int i = 0; i < length; ++i)
            line[i] = channel[base + i * stride];
        // Sum of the window around sample 0; positions off the line add nothing.
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length)
                sum += line[i];
        for (int i = 0; i < length; ++i) {
            // The divisor stays the full window even at the ends, so values fade near the borders
            // as if the outside were transparent. Worked example: radius 1 on [0, 255, 0] gives
            // (255 + 1) / 3 = 85 at every sample.
            channel[base + i * stride] = (sum + window / 2) / window;
            // Slides the window one step: drops the sample leaving on the left and adds the one
            // entering on the right.
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= line[leaving];
            if (entering < length)
                sum += line[entering];
        }
    }
}

} // namespace

void BlurLayer(QImage& layer, int radius)
{
    // A radius of 0 or less leaves the layer untouched.
    if (radius < 1)
        return;
    layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = layer.width();
    const int h = layer.height();
    // Three passes of a box of half the radius approximate a Gaussian. Radius 5 uses a window of
    // 5; radius 1 still uses a window of 3.
    const int box = std::max(1, radius / 2);
    // Each of the four 8-bit channels, alpha included, is blurred on its own with the same
    // weights. Because the channels are premultiplied, no colour value can exceed its alpha
    // afterwards.
    for (int shift = 0; shift < 32; shift += 8) {
        std::vector<int> channel(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            for (int x = 0; x < w; ++x)
                channel[static_cast<size_t>(y) * w + x] = (row[x] >> shift) & 0xFF;
        }
        for (int pass = 0; pass < 3; ++pass) {
            BoxPass(channel, w, h, box, true);
            BoxPass(channel, w, h, box, false);
        }
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Clears only this channel's byte before the blurred value is written back.
                const QRgb keep = row[x] & ~(0xFFu << shift);
                row[x] = keep | (static_cast<QRgb>(channel[static_cast<size_t>(y) * w + x]) << shift);
            }
        }
    }
}

QImage GlowOf(const QImage& shape, int radius, const QColor& colour, double strength)
{
    // Only the source's alpha matters: the glow is blurred as black with that alpha, then
    // recoloured.
    const QImage source = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage glow = NewLayer(shape.width(), shape.height());
    for (int y = 0; y < shape.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < shape.width(); ++x)
            to[x] = qRgba(0, 0, 0, qAlpha(from[x]));
    }
    BlurLayer(glow, radius);
    // Strength above 1 widens the halo into a solid rim before it fades.
    for (int y = 0; y < glow.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < glow.width(); ++x) {
            // Blurred alpha times strength and the colour's own alpha, clamped to 255. With
            // strength 4, every alpha from about 64 up becomes opaque.
            const int a = std::clamp(static_cast<int>(qAlpha(row[x]) * strength * colour.alphaF()), 0, 255);
            // Premultiplied again, because the layer stores premultiplied pixels.
            row[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), a));
        }
    }
    return glow;
}

void FadeEdges(QImage& layer, int margin)
{
    layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            // Distance to the nearest border. Pixels at least margin away are left alone, so a
            // margin of 0 or less changes nothing.
            const int edge = std::min({x, y, layer.width() - 1 - x, layer.height() - 1 - y});
            if (edge >= margin)
                continue;
            // Linear ramp; with margin 3 the outermost pixel keeps 0, the next 85 and the third
            // 170. All four channels are scaled, so the pixel stays premultiplied.
            const int keep = 255 * edge / margin;
            row[x] = qRgba(qRed(row[x]) * keep / 255, qGreen(row[x]) * keep / 255, qBlue(row[x]) * keep / 255,
                           qAlpha(row[x]) * keep / 255);
        }
    }
}

void AddLight(QImage& target, const QImage& light)
{
    QPainter painter(&target);
    // Plus adds the light's channels to the target, saturating at full.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.drawImage(0, 0, light);
}

void DrawOver(QImage& target, const QImage& layer)
{
    QPainter painter(&target);
    // Default source-over: the layer covers the target where opaque and blends where partly
    // transparent.
    painter.drawImage(0, 0, layer);
}

QImage TurnForScreen(const QImage& playerView)
{
    // transformed() returns a new image, with width and height swapped by the quarter turn.
    return playerView.transformed(QTransform().rotate(-90));
}

QImage StackFrames(const QList<QImage>& frames)
{
    int width = 0;
    int height = 0;
    for (const QImage& frame : frames) {
        width = std::max(width, frame.width());
        height += frame.height();
    }
    QImage strip = NewLayer(width, height);
    QPainter painter(&strip);
    // Source copies each frame's pixels, transparency included, instead of blending. Frames
    // narrower than the widest are left-aligned, and the rest of their band stays transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    int top = 0;
    for (const QImage& frame : frames) {
        painter.drawImage(0, top, frame);
        top += frame.height();
    }
    return strip;
}

bool SavePicture(const QImage& picture, const QString& path, int quality)
{
    // JPEG holds no alpha, so those files are flattened to RGB32; other formats keep straight,
    // non-premultiplied alpha. With no format given, the file type follows the suffix.
    const bool opaque = path.endsWith(".jpg", Qt::CaseInsensitive);
    const QImage stored = picture.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (stored.save(path, nullptr, quality))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

QPainterPath MirroredPath(const QPainterPath& half, double axis)
{
    const QTransform mirror = QTransform().translate(axis, 0).scale(-1, 1).translate(-axis, 0);
    // Simplifying merges the two halves into one outline where they meet along the axis.
    QPainterPath whole = half.united(mirror.map(half));
    return whole.simplified();
}
