/*
 * Builds rimmed, glowing lettering from Qt vector paths and paints it onto premultiplied layers.
 * TextOutline turns a string into a path fitted to a box. PaintLettering draws that path on a
 * fresh layer the size of the target, makes its glow, adds the glow to the target and then lays
 * the letters over it. PaintGameOver builds a glowing bordered plate and fits one word into each
 * half of it, in the face ArcadeFont picks.
 */
#include "tools/art/lettering.h"

#include "tools/art/layer.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>

// The text is laid out at the origin at whatever size the font has. It is then fitted by one
// transform. QTransform applies the last call first, so each point is moved by minus the bounds
// centre, scaled, and moved onto the box centre.
QPainterPath TextOutline(const QString& text, const QFont& font, const QRectF& box, bool keepShape)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    double sx = box.width() / bounds.width();
    double sy = box.height() / bounds.height();
    // For example, bounds of 300 x 100 in a box of 150 x 30 give sx 0.5 and sy 0.3. With keepShape
    // both become 0.3, so the text is 90 x 30 and is centred across the box.
    if (keepShape)
        sx = sy = std::min(sx, sy);
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(sx, sy);
    fit.translate(-bounds.center().x(), -bounds.center().y());
    return fit.map(path);
}

void PaintLettering(QImage& target, const QPainterPath& outline, const LetterStyle& style)
{
    const QRectF bounds = outline.boundingRect();
    QImage letters = NewLayer(target.width(), target.height());
    {
        QPainter painter(&letters);
        PrepareArtPainter(painter);
        // The pen is twice rimWidth because half of a stroke lies inside the path. The fill drawn
        // next covers that inner half, so rimWidth of rim shows outside the letters.
        painter.setPen(QPen(style.rim, style.rimWidth * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(style.rim);
        painter.drawPath(outline);
        // The gradient spans the bounds of the whole outline, not of each letter, so every letter
        // gets the same band of colour at the same height.
        QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
        fill.setStops(style.fill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(outline);
        // A thin gleam along the upper edge of every letter.
        painter.setClipPath(outline);
        painter.setPen(QPen(QColor(255, 255, 255, 150), std::max(0.6, style.rimWidth * 0.7)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline.translated(0, std::max(0.8, style.rimWidth)));
    }
    // The glow goes onto the target before the letters are drawn over it, so it only shows around
    // them.
    if (style.glowRadius > 0)
        AddLight(target, GlowOf(letters, style.glowRadius, style.glow, 0.9));
    DrawOver(target, letters);
}

QFont ArcadeFont()
{
    // The families are tried in order, with a bold default face as the last resort. The pixel size
    // of 100 only sets the layout size, because TextOutline rescales the path anyway.
    for (const QString family : {"URW Gothic", "DejaVu Sans"}) {
        if (QFontDatabase::families().contains(family)) {
            QFont font(family);
            font.setWeight(QFont::Black);
            font.setPixelSize(100);
            return font;
        }
    }
    QFont font;
    font.setBold(true);
    font.setPixelSize(100);
    return font;
}

QImage PaintGameOver(double scale)
{
    const int width = static_cast<int>(std::lround(kGameOverWidth * scale));
    const int height = static_cast<int>(std::lround(kGameOverHeight * scale));
    const QRectF plate(6 * scale, 6 * scale, width - 12 * scale, height - 12 * scale);
    const double corner = 9 * scale;

    QImage border = NewLayer(width, height);
    {
        QPainter painter(&border);
        PrepareArtPainter(painter);
        QLinearGradient metal(plate.topLeft(), plate.bottomLeft());
        metal.setColorAt(0.0, QColor(255, 200, 90));
        metal.setColorAt(0.5, QColor(255, 80, 30));
        metal.setColorAt(1.0, QColor(170, 20, 20));
        painter.setPen(QPen(QBrush(metal), 2.2 * scale));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(plate, corner, corner);
    }
    // The border's glow becomes the base picture. The dark plate is painted over it and then the
    // border itself, so the halo shows mostly outside the plate.
    QImage picture = GlowOf(border, static_cast<int>(std::lround(3 * scale)), QColor(255, 60, 30), 1.0);
    {
        QPainter painter(&picture);
        PrepareArtPainter(painter);
        QLinearGradient shade(plate.topLeft(), plate.bottomLeft());
        shade.setColorAt(0.0, QColor(46, 12, 34, 220));
        shade.setColorAt(1.0, QColor(8, 2, 14, 240));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(plate, corner, corner);
    }
    DrawOver(picture, border);

    // The game shows the picture stretched taller than it is, so the letters are drawn a little flat.
    const QFont font = ArcadeFont();
    const double left = plate.left() + 9 * scale;
    const double right = plate.right() - 9 * scale;
    const double top = plate.top() + 6 * scale;
    const double middle = plate.center().y();
    const double bottom = plate.bottom() - 6 * scale;
    const double gap = 2.5 * scale;
    // At scale 1 the plate spans y 6 to 58, so top is 12, middle 32 and bottom 52. Each box is
    // then 98 wide and 18.75 high. With keepShape false each word is stretched to fill its box.
    const QRectF upper(left, top, right - left, middle - gap / 2 - top);
    const QRectF lower(left, middle + gap / 2, right - left, bottom - middle - gap / 2);
    const LetterStyle style{
        {{0.0, QColor(255, 252, 200)},
         {0.45, QColor(255, 196, 60)},
         {0.5, QColor(255, 120, 20)},
         {0.56, QColor(255, 200, 90)},
         {1.0, QColor(190, 30, 20)}},
        QColor(40, 4, 4),
        1.1 * scale,
        QColor(255, 90, 30),
        static_cast<int>(std::lround(2 * scale)),
    };
    PaintLettering(picture, TextOutline("GAME", font, upper, false), style);
    PaintLettering(picture, TextOutline("OVER", font, lower, false), style);
    // The margin stays 3 whatever the scale.
    FadeEdges(picture, 3);
    return picture;
}
