#pragma once
#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// The outline of a text in the given font, scaled to fill the box (keeping its proportions when
// keepShape is set) and centred in it.
QPainterPath TextOutline(const QString& text, const QFont& font, const QRectF& box, bool keepShape);

// Lettering with a vertical colour gradient, a dark rim and a coloured glow around it.
struct LetterStyle {
    QGradientStops fill;
    QColor rim;
    double rimWidth;
    QColor glow;
    int glowRadius;
};
void PaintLettering(QImage& target, const QPainterPath& outline, const LetterStyle& style);

// The bold face that the game's lettering uses.
QFont ArcadeFont();

// "GAME" over "OVER" on a dark plate with a glowing border, 128 x 64 times scale, as the player sees it.
constexpr int kGameOverWidth = 128;
constexpr int kGameOverHeight = 64;
QImage PaintGameOver(double scale);
