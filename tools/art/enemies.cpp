/*
 * Paints the two enemy sprites in fixed design units, with the painter scaled to the requested
 * size. Each picture is built from separate layers (shell or hull, jets or lamps), so each layer
 * gets its own coloured glow before the layers are stacked. The details drawn last, the stinger's
 * eye and wing-tip spark, sit on top without a glow pass. The stinger's part paths are drawn as
 * right halves and mirrored about x = 20, so both sides stay identical.
 */
#include "tools/art/enemies.h"

#include "tools/art/layer.h"
#include "tools/art/lights.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

int Scaled(double size, double scale)
{
    // Image sizes round to the nearest pixel: 40 × 1.5 gives 60, and 68 × 1.3 gives 88.
    return static_cast<int>(std::lround(size * scale));
}

// The stinger is drawn a little inside its frame, leaving room for its halo.
void FitStinger(QPainter& painter, double scale)
{
    // Order matters: the outer scale maps design units to pixels, so the 0.92 shrink that follows
    // pivots on the design point (20, 36), near the middle of the 40 x 68 frame.
    painter.scale(scale, scale);
    painter.translate(20, 36);
    painter.scale(0.92, 0.92);
    painter.translate(-20, -36);
}

// Right halves of the stinger's parts around the axis x = 20, nose at the bottom.
QPainterPath StingerBody()
{
    QPainterPath half;
    half.moveTo(20, 9);
    half.cubicTo(24, 9, 27.5, 18, 27.5, 28);
    half.cubicTo(27.5, 40, 24, 50, 20, 60);
    half.closeSubpath();
    // The body runs from y = 9 down to its nose at y = 60, 7.5 units either side of the axis at
    // its widest.
    return MirroredPath(half, 20);
}

QPainterPath StingerWings()
{
    QPainterPath half;
    // Each wing sweeps from the body out to a tip near (38.5, 12), which the wing-tip spark in
    // PaintStinger matches.
    half.moveTo(24, 40);
    half.cubicTo(31, 36, 36, 26, 38.5, 12);
    half.cubicTo(34, 18, 30, 20, 25, 20);
    half.closeSubpath();
    return MirroredPath(half, 20);
}

QPainterPath StingerClaws()
{
    QPainterPath half;
    half.moveTo(24.5, 44);
    // The claws curve down past the nose, to y = 63.5.
    half.cubicTo(30, 49, 31, 56, 26.5, 63.5);
    half.cubicTo(27.5, 57, 26, 52, 22.5, 50);
    half.closeSubpath();
    return MirroredPath(half, 20);
}

QPainterPath StingerVeins()
{
    QPainterPath half;
    half.moveTo(26, 33);
    half.cubicTo(30, 30, 34, 24, 36.5, 15);
    half.moveTo(26, 28);
    half.cubicTo(29, 25, 31, 23, 33, 20);
    // The veins are open strokes; their mirrored copy about x = 20 uses the same transform as
    // MirroredPath.
    return half + QTransform().translate(20, 0).scale(-1, 1).translate(-20, 0).map(half);
}

void PaintStingerShell(QPainter& painter)
{
    // One dark outline pen is shared by wings, claws and body.
    const QPen rim(QColor(30, 4, 18), 1.1);

    QLinearGradient wing(0, 12, 0, 40);
    wing.setColorAt(0.0, QColor(120, 40, 160));
    wing.setColorAt(1.0, QColor(60, 14, 90));
    painter.setPen(rim);
    painter.setBrush(wing);
    // Draw order is back to front: wings, their veins, claws, then the body over their inner ends.
    painter.drawPath(StingerWings());
    painter.setPen(QPen(QColor(255, 110, 220, 200), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(StingerVeins());

    QLinearGradient claw(0, 44, 0, 64);
    claw.setColorAt(0.0, QColor(180, 30, 70));
    claw.setColorAt(1.0, QColor(255, 200, 220));
    painter.setPen(rim);
    painter.setBrush(claw);
    painter.drawPath(StingerClaws());

    // A focal point up and right of the centre puts the shell's highlight off-centre, matching the
    // white glint drawn at the end.
    QRadialGradient shell(QPointF(23, 24), 30, QPointF(24, 22));
    shell.setColorAt(0.0, QColor(255, 150, 180));
    shell.setColorAt(0.3, QColor(220, 40, 90));
    shell.setColorAt(0.75, QColor(120, 10, 50));
    shell.setColorAt(1.0, QColor(60, 0, 30));
    painter.setPen(rim);
    painter.setBrush(shell);
    painter.drawPath(StingerBody());

    // Armour plates across the back.
    painter.setPen(QPen(QColor(70, 0, 30, 170), 0.9));
    painter.setBrush(Qt::NoBrush);
    for (const double y : {18.0, 25.0, 32.0}) {
        QPainterPath seam;
        seam.moveTo(14.5, y - 1.5);
        seam.quadTo(20, y + 2.5, 25.5, y - 1.5);
        painter.drawPath(seam);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 110));
    // Glint: a narrow white ellipse on the shell's right side.
    painter.drawEllipse(QPointF(23.2, 20), 1.4, 5);
}

void PaintStingerEye(QPainter& painter, double glow)
{
    // The halo's radius follows the frame's glow factor, so the eye pulses from frame to frame
    // while the eye itself keeps its size.
    PaintHalo(painter, QPointF(20, 43), 9 * glow, QColor(140, 255, 80, 150));
    QRadialGradient eye(QPointF(20, 43), 4.2, QPointF(19, 42));
    eye.setColorAt(0.0, QColor(250, 255, 220));
    eye.setColorAt(0.4, QColor(150, 255, 70));
    eye.setColorAt(1.0, QColor(20, 110, 20));
    painter.setPen(QPen(QColor(20, 30, 10), 0.8));
    painter.setBrush(eye);
    painter.drawEllipse(QPointF(20, 43), 3.6, 4.2);
}

} // namespace

QImage PaintStinger(int frame, double scale)
{
    // Jet lengths, eye glow and which wing tip sparks, frame by frame.
    const double jets[kStingerFrames][2] = {{6, 8}, {10, 7}, {5, 6}, {8, 10}, {7, 5}};
    const double glows[kStingerFrames] = {0.85, 1.0, 0.75, 0.95, 0.8};
    // Wraps any frame number, negatives included, into 0..4: frame -1 gives 4, and frame 7 gives
    // 2.
    const int k = ((frame % kStingerFrames) + kStingerFrames) % kStingerFrames;

    const int width = Scaled(kStingerWidth, scale);
    const int height = Scaled(kStingerHeight, scale);
    QImage jetsLayer = NewLayer(width, height);
    {
        QPainter painter(&jetsLayer);
        PrepareArtPainter(painter);
        FitStinger(painter, scale);
        // The jets start at y = 11 and point up, away from the nose at the bottom; each takes the
        // frame's own length.
        PaintFlame(painter, QPointF(17, 11), QPointF(0, -1), jets[k][0], 4.2, QColor(255, 70, 230));
        PaintFlame(painter, QPointF(23, 11), QPointF(0, -1), jets[k][1], 4.2, QColor(255, 70, 230));
    }
    QImage shell = NewLayer(width, height);
    {
        QPainter painter(&shell);
        PrepareArtPainter(painter);
        FitStinger(painter, scale);
        PaintStingerShell(painter);
    }
    // Stacked: the pink shell glow, then the magenta jet glow added as light, then the jets, then
    // the shell over their roots.
    QImage picture = GlowOf(shell, Scaled(3, scale), QColor(255, 60, 140), 0.5);
    AddLight(picture, GlowOf(jetsLayer, Scaled(3, scale), QColor(255, 80, 240), 0.8));
    DrawOver(picture, jetsLayer);
    DrawOver(picture, shell);
    QPainter painter(&picture);
    PrepareArtPainter(painter);
    FitStinger(painter, scale);
    PaintStingerEye(painter, glows[k]);
    // Even frames spark the right wing tip and odd ones the left; 1.8 is 38.2 mirrored about x =
    // 20.
    const QPointF tip = k % 2 == 0 ? QPointF(38.2, 12.6) : QPointF(1.8, 12.6);
    PaintLamp(painter, tip, 1.3, QColor(255, 120, 255));
    painter.end();
    FadeEdges(picture, 3);
    return picture;
}

QImage PaintSaucer(double scale)
{
    const int width = Scaled(kSaucerWidth, scale);
    const int height = Scaled(kSaucerHeight, scale);
    // Design centre of the 64 x 59 frame. The disc's radii of 27 and 23 leave room around it for
    // the glow.
    const QPointF centre(32, 27.5);
    QImage hull = NewLayer(width, height);
    {
        QPainter painter(&hull);
        PrepareArtPainter(painter);
        painter.scale(scale, scale);
        // The rim's underside shows below the disc.
        QLinearGradient under(0, 30, 0, 56);
        under.setColorAt(0.0, QColor(40, 60, 70));
        under.setColorAt(1.0, QColor(10, 16, 24));
        painter.setPen(QPen(QColor(6, 10, 16), 1.0));
        painter.setBrush(under);
        // Same size as the disc but 3 units lower, so only a crescent shows below it.
        painter.drawEllipse(centre + QPointF(0, 3), 27, 23);

        // A focal point up and to the right gives the metal its highlight.
        QRadialGradient metal(centre, 28, centre + QPointF(6, -8));
        metal.setColorAt(0.0, QColor(236, 246, 244));
        metal.setColorAt(0.5, QColor(140, 170, 176));
        metal.setColorAt(0.9, QColor(70, 96, 108));
        metal.setColorAt(1.0, QColor(40, 56, 66));
        painter.setBrush(metal);
        painter.drawEllipse(centre, 27, 23);

        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(30, 50, 60, 150), 0.9));
        painter.drawEllipse(centre, 20.5, 17.5);
        // Twelve spokes at half-step angles, running from radii (13, 11) out to the ring at (20.5,
        // 17.5).
        for (int i = 0; i < 12; ++i) {
            const double a = 2 * std::numbers::pi * (i + 0.5) / 12;
            painter.drawLine(centre + QPointF(std::cos(a) * 13, std::sin(a) * 11),
                             centre + QPointF(std::cos(a) * 20.5, std::sin(a) * 17.5));
        }

        QRadialGradient dome(centre, 11.5, centre + QPointF(3, -4));
        dome.setColorAt(0.0, QColor(255, 220, 255));
        dome.setColorAt(0.35, QColor(190, 90, 255));
        dome.setColorAt(0.85, QColor(70, 20, 140));
        dome.setColorAt(1.0, QColor(30, 10, 60));
        painter.setPen(QPen(QColor(20, 8, 40), 1.0));
        painter.setBrush(dome);
        painter.drawEllipse(centre, 11.5, 10.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 190));
        painter.drawEllipse(centre + QPointF(3.5, -4.5), 3.2, 2.2);
    }
    QImage lamps = NewLayer(width, height);
    {
        QPainter painter(&lamps);
        PrepareArtPainter(painter);
        painter.scale(scale, scale);
        // Ten lamps round the rim, alternating amber and cyan, on their own layer so they glow in
        // their own colour.
        for (int i = 0; i < 10; ++i) {
            const double a = 2 * std::numbers::pi * i / 10;
            const QColor colour = i % 2 == 0 ? QColor(255, 200, 60) : QColor(80, 240, 255);
            PaintLamp(painter, centre + QPointF(std::cos(a) * 24.5, std::sin(a) * 21), 1.7, colour);
        }
    }
    QImage picture = GlowOf(hull, Scaled(3, scale), QColor(80, 255, 200), 0.55);
    DrawOver(picture, hull);
    // Unlike the stinger's jet glow, the lamps' glow is added after the hull, so it brightens the
    // disc as well as the space around it.
    AddLight(picture, GlowOf(lamps, Scaled(2, scale), QColor(255, 230, 160), 0.6));
    DrawOver(picture, lamps);
    FadeEdges(picture, 3);
    return picture;
}
