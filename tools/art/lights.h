#pragma once
#include <QColor>
#include <QPainter>
#include <QPointF>

// A jet of burning gas leaving a nozzle at base along the unit vector way: white at the nozzle,
// the given colour in its body, fading out at the tip.
void PaintFlame(QPainter& painter, QPointF base, QPointF way, double length, double width, const QColor& body);

// A small lamp: a white-hot centre inside a halo of its colour.
void PaintLamp(QPainter& painter, QPointF centre, double radius, const QColor& colour);

// A radial halo that fades to nothing at the radius.
void PaintHalo(QPainter& painter, QPointF centre, double radius, const QColor& colour);
