/*
 * Paints explosion and star sprites. PaintExplosion computes a fireball pixel by pixel from two
 * noise fields and a heat-to-colour ramp, surrounds it with an orange glow, then strokes sparks
 * over the result. PaintStar uses QPainter alone: a halo, four lens-shaped rays and a white core.
 */
#include "tools/art/effects.h"

#include "tools/art/layer.h"
#include "tools/art/lights.h"
#include "tools/art/noise.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Stop {
    double heat;
    int r, g, b;
};

// From cold smoke to white-hot.
const Stop kFire[] = {
    {0.00, 70, 24, 24},   {0.18, 170, 40, 20},   {0.38, 250, 110, 20},
    {0.60, 255, 200, 60}, {0.80, 255, 245, 170}, {1.00, 255, 255, 250},
};

// Interpolates linearly along kFire. The loop stops at the first stop at least as hot as heat,
// never past the last. Worked example: heat 0.5 lies between 0.38 and 0.60, so t ≈ 0.55, giving
// about (253, 159, 42). The result is premultiplied with alpha, as the layer's format needs.
QRgb FireColour(double heat, int alpha)
{
    heat = std::clamp(heat, 0.0, 1.0);
    size_t i = 1;
    while (i + 1 < std::size(kFire) && kFire[i].heat < heat)
        ++i;
    const Stop& a = kFire[i - 1];
    const Stop& b = kFire[i];
    const double t = std::clamp((heat - a.heat) / (b.heat - a.heat), 0.0, 1.0);
    auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return qPremultiply(qRgba(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), alpha));
}

double SmoothStep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    // Hermite curve: 0 below edge0, 1 above edge1, and smooth in between.
    return t * t * (3 - 2 * t);
}

void PaintFireball(QImage& layer, unsigned seed)
{
    // Only the width is read, so the layer is taken to be square.
    const double size = layer.width();
    const double centre = size / 2;
    const double radius = size * 0.40;
    for (int y = 0; y < layer.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            // Coordinates in units of the fireball radius, 40% of the size, sampled at pixel
            // centres.
            const double dx = (x + 0.5 - centre) / radius;
            const double dy = (y + 0.5 - centre) / radius;
            const double d = std::hypot(dx, dy);
            const double angle = std::atan2(dy, dx);
            // Tongues of flame: noise around the rim, billows inside.
            const double tongues = FractalNoise(std::cos(angle) * 2.2 + 7, std::sin(angle) * 2.2 + 3, seed, 3);
            const double billows = FractalNoise(dx * 2.6 + 11, dy * 2.6 + 5, seed + 17, 4);
            // tongues depends only on the angle, so reach changes around the rim, pushing flame
            // out in some directions and pulling it in in others.
            const double reach = 0.62 + 0.42 * tongues;
            // Hottest at the centre and cooling to zero at reach; billows shift the heat by 0.45
            // times their distance from 0.5.
            const double heat = (1 - d / reach) * 1.15 + (billows - 0.5) * 0.45;
            // Alpha rises as heat passes from -0.05 to 0.22. Whatever the heat, it is cut off
            // between 0.9 and 1.0 radii, so nothing lands farther than 40% of the size from the
            // centre.
            const double alpha = SmoothStep(-0.05, 0.22, heat) * (1 - SmoothStep(0.9, 1.0, d));
            // Written straight into the scan line, which relies on NewLayer's premultiplied ARGB32
            // format.
            row[x] = FireColour(heat, static_cast<int>(std::lround(255 * alpha)));
        }
    }
}

void PaintSparks(QImage& layer, unsigned seed)
{
    QPainter painter(&layer);
    PrepareArtPainter(painter);
    const double size = layer.width();
    const QPointF centre(size / 2, size / 2);
    // Fourteen streaks, each in its own slot of the circle, shifted within it by a hashed fraction
    // times 0.7 of a slot. Different seed offsets give separate hashes for angle, start and end.
    for (unsigned i = 0; i < 14; ++i) {
        const double a = 2 * std::numbers::pi * (i + HashUnit(i, seed) * 0.7) / 14;
        const double from = size * (0.16 + 0.1 * HashUnit(i, seed + 1));
        const double to = size * (0.36 + 0.1 * HashUnit(i, seed + 2));
        const QPointF way(std::cos(a), std::sin(a));
        QLinearGradient streak(centre + way * from, centre + way * to);
        streak.setColorAt(0.0, QColor(255, 250, 200, 0));
        streak.setColorAt(0.3, QColor(255, 240, 160, 230));
        streak.setColorAt(1.0, QColor(255, 140, 40, 0));
        painter.setPen(QPen(QBrush(streak), size * 0.018, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + way * from, centre + way * to);
        // Every third streak (five of them) ends in a spark just beyond its tip.
        if (i % 3 == 0)
            PaintLamp(painter, centre + way * (to + size * 0.015), size * 0.014, QColor(255, 200, 80));
    }
}

} // namespace

QImage PaintExplosion(int size, unsigned seed)
{
    QImage fire = NewLayer(size, size);
    PaintFireball(fire, seed);
    // Glow radius is 1/24 of the size, at least one pixel. The sparks go on afterwards, so they
    // get no glow.
    QImage picture = GlowOf(fire, std::max(1, size / 24), QColor(255, 120, 30), 0.8);
    DrawOver(picture, fire);
    PaintSparks(picture, seed);
    FadeEdges(picture, 3);
    return picture;
}

QImage PaintStar(int size)
{
    QImage picture = NewLayer(size, size);
    QPainter painter(&picture);
    PrepareArtPainter(painter);
    const double half = size / 2.0;
    const QPointF centre(half, half);
    PaintHalo(painter, centre, half * 0.92, QColor(150, 190, 255, 150));

    // Each ray is a lens through the centre: two quadratic curves join its ends, with control
    // points width/2 to either side. A quadratic reaches half its control offset, so the lens is
    // width/2 thick at the middle.
    auto ray = [&](double angle, double length, double width, int alpha) {
        const QPointF way(std::cos(angle), std::sin(angle));
        const QPointF side(-way.y() * width / 2, way.x() * width / 2);
        QPainterPath path;
        path.moveTo(centre - way * length);
        path.quadTo(centre + side, centre + way * length);
        path.quadTo(centre - side, centre - way * length);
        QLinearGradient fade(centre - way * length, centre + way * length);
        fade.setColorAt(0.0, QColor(200, 225, 255, 0));
        fade.setColorAt(0.5, QColor(255, 255, 255, alpha));
        fade.setColorAt(1.0, QColor(200, 225, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fade);
        painter.drawPath(path);
    };
    // A ray spans both directions from the centre, so two long rays make the four long arms and
    // two short ones the four diagonal arms.
    ray(0, half * 0.9, size * 0.11, 255);
    ray(std::numbers::pi / 2, half * 0.9, size * 0.11, 255);
    ray(std::numbers::pi / 4, half * 0.45, size * 0.07, 170);
    ray(-std::numbers::pi / 4, half * 0.45, size * 0.07, 170);

    // The white-hot centre stays fully opaque: a faint star must still blend, not turn into a box.
    QRadialGradient core(centre, size * 0.16);
    core.setColorAt(0.0, Qt::white);
    // Solid white over the inner 45% of the core's radius, fading to clear at its rim.
    core.setColorAt(0.45, Qt::white);
    core.setColorAt(1.0, QColor(210, 230, 255, 0));
    painter.setBrush(core);
    painter.drawEllipse(centre, size * 0.16, size * 0.16);
    return picture;
}
