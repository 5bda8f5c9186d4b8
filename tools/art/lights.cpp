/*
 * Paints light effects straight onto a caller's painter: gas flames, radial halos and lamps built
 * from a halo and a hot centre. Each public function saves the painter before it changes pen and
 * brush, and restores it afterwards. Colours are given their alpha through a copy, so the caller's
 * colour never changes.
 */
#include "tools/art/lights.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

QColor WithAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// side is way turned a quarter and scaled to half the width. The path runs from one side of the
// base out to the tip and back, bulging wider a third of the way out. It closes with a curve that
// dips 0.3 width behind the base. A way that is not unit length scales the shape with it.
QPainterPath FlameShape(QPointF base, QPointF way, double length, double width)
{
    const QPointF side(-way.y() * width / 2, way.x() * width / 2);
    const QPointF tip = base + way * length;
    QPainterPath path;
    path.moveTo(base + side);
    path.cubicTo(base + side * 1.15 + way * length * 0.35, tip + side * 0.25 - way * length * 0.2, tip);
    path.cubicTo(tip - side * 0.25 - way * length * 0.2, base - side * 1.15 + way * length * 0.35, base - side);
    path.quadTo(base - way * width * 0.3, base + side);
    return path;
}

} // namespace

void PaintFlame(QPainter& painter, QPointF base, QPointF way, double length, double width, const QColor& body)
{
    painter.save();
    painter.setPen(Qt::NoPen);

    // The body gradient runs from nozzle to tip and reaches full transparency at the tip.
    QLinearGradient outer(base, base + way * length);
    outer.setColorAt(0.0, WithAlpha(body.lighter(130), 0.95));
    outer.setColorAt(0.45, WithAlpha(body, 0.75));
    outer.setColorAt(1.0, WithAlpha(body.darker(160), 0.0));
    painter.setBrush(outer);
    painter.drawPath(FlameShape(base, way, length, width));

    // The core is a second flame, 0.6 as long and half as wide, drawn over the body. Its gradient
    // ends at its own shorter tip.
    QLinearGradient core(base, base + way * length * 0.6);
    core.setColorAt(0.0, QColor(255, 255, 255, 250));
    core.setColorAt(0.5, QColor(255, 250, 215, 190));
    core.setColorAt(1.0, QColor(255, 240, 180, 0));
    painter.setBrush(core);
    painter.drawPath(FlameShape(base, way, length * 0.6, width * 0.5));
    painter.restore();
}

void PaintHalo(QPainter& painter, QPointF centre, double radius, const QColor& colour)
{
    painter.save();
    QRadialGradient halo(centre, radius);
    halo.setColorAt(0.0, colour);
    // The middle stop scales the colour's own alpha. The 0.55 alpha that PaintLamp passes thus
    // becomes about 0.25 at 40% of the radius.
    halo.setColorAt(0.4, WithAlpha(colour, colour.alphaF() * 0.45));
    halo.setColorAt(1.0, WithAlpha(colour, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void PaintLamp(QPainter& painter, QPointF centre, double radius, const QColor& colour)
{
    // The halo is drawn first and 2.6 times wider, so the lamp body lies on top of it.
    PaintHalo(painter, centre, radius * 2.6, WithAlpha(colour, 0.55));
    painter.save();
    QRadialGradient lamp(centre, radius);
    lamp.setColorAt(0.0, Qt::white);
    lamp.setColorAt(0.45, colour.lighter(150));
    lamp.setColorAt(1.0, WithAlpha(colour, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(lamp);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
