// Draws the about window's title picture, About.jpg, into resources/ (or into the folder given as
// the argument): the game's name over a scene of the craft shooting down a stinger.
#include "tools/art/art_tool.h"
#include "tools/art/craft.h"
#include "tools/art/effects.h"
#include "tools/art/enemies.h"
#include "tools/art/layer.h"
#include "tools/art/lettering.h"
#include "tools/art/lights.h"
#include "tools/art/noise.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>

namespace {

// Twice the about window's picture area, so that it stays sharp when stretched.
constexpr int kScale = 2;
// This gives 468 x 688 pixels. Every position drawn in this file is in these pixels.
constexpr int kWidth = 234 * kScale;
constexpr int kHeight = 344 * kScale;

// The pixel loop assumes the picture is exactly kWidth x kHeight. The painter is ended before the
// loop reads and writes the pixels directly.
void PaintSky(QImage& picture)
{
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(4, 6, 22));
    sky.setColorAt(0.55, QColor(22, 14, 62));
    sky.setColorAt(1.0, QColor(70, 20, 76));
    painter.fillRect(picture.rect(), sky);
    painter.end();

    // Nebula: two colours of cloud drifting through the middle.
    for (int y = 0; y < kHeight; ++y) {
        // The gradient is opaque, so premultiplied and plain channel values agree here, and
        // writing qRgb keeps full alpha.
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / double(kWidth);
            const double v = y / double(kHeight);
            // This is a Gaussian bump in height, centred near 0.42 and wavering with the sine of
            // u. At 0.22 from its centre it falls to about 0.37.
            const double band = std::exp(-std::pow((v - 0.42 - 0.12 * std::sin(u * 3.1)) / 0.22, 2));
            // Raising the noise to a power above 2 leaves it mostly dark with sparse bright
            // patches. The rose cloud's 0.4 floor lets it show outside the band as well.
            const double teal = std::pow(FractalNoise(u * 4, v * 5, 3, 5), 2.2) * band;
            const double rose = std::pow(FractalNoise(u * 3 + 9, v * 4 + 2, 11, 5), 2.5) * (0.4 + band);
            const int r = std::min(255, qRed(row[x]) + static_cast<int>(rose * 150 + teal * 20));
            const int g = std::min(255, qGreen(row[x]) + static_cast<int>(teal * 120 + rose * 20));
            const int b = std::min(255, qBlue(row[x]) + static_cast<int>(teal * 150 + rose * 110));
            row[x] = qRgb(r, g, b);
        }
    }
}

void PaintStarfield(QImage& picture)
{
    QPainter painter(&picture);
    PrepareArtPainter(painter);
    painter.setPen(Qt::NoPen);
    // Each star property uses its own HashUnit seed, so the field is the same on every run. Cubing
    // the brightness keeps most stars faint. A hash of 0.5 gives 0.125, which means alpha 101 and
    // radius about 0.66.
    for (unsigned i = 0; i < 260; ++i) {
        const QPointF at(HashUnit(i, 1) * kWidth, HashUnit(i, 2) * kHeight);
        const double bright = std::pow(HashUnit(i, 3), 3);
        const QColor colour = HashUnit(i, 4) < 0.3 ? QColor(255, 220, 190) : QColor(200, 220, 255);
        painter.setBrush(QColor(colour.red(), colour.green(), colour.blue(), 80 + static_cast<int>(175 * bright)));
        painter.drawEllipse(at, 0.5 + bright * 1.3, 0.5 + bright * 1.3);
    }
    // One 64-pixel star image is drawn scaled to each size, centred on its point.
    const QImage star = PaintStar(64);
    const QPointF flares[] = {{60, 250}, {400, 205}, {110, 610}, {430, 470}};
    const double sizes[] = {46, 30, 38, 24};
    for (size_t i = 0; i < std::size(flares); ++i) {
        const double s = sizes[i];
        painter.drawImage(QRectF(flares[i].x() - s / 2, flares[i].y() - s / 2, s, s), star);
    }
}

void PaintPlanet(QImage& picture)
{
    // The centre lies right of and below the picture, at about (445, 771) with a radius of about
    // 290. Only an upper-left arc of the planet shows.
    const QPointF centre(kWidth * 0.95, kHeight * 1.12);
    const double radius = kWidth * 0.62;
    QPainter painter(&picture);
    PrepareArtPainter(painter);
    PaintHalo(painter, centre, radius * 1.18, QColor(90, 180, 255, 120));

    // The surface goes on its own layer so that pixels outside the disc stay clear. Drawing the
    // layer through the painter then lays it over the halo and sky.
    QImage surface = NewLayer(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(surface.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x - centre.x()) / radius;
            const double dy = (y - centre.y()) / radius;
            if (dx * dx + dy * dy > 1)
                continue;
            const double bands = FractalNoise(dx * 1.5, dy * 9 + dx * 2, 29, 4);
            // Light comes from the upper left, because negative dx and dy raise it. The 0.05 floor
            // keeps the night side faintly visible.
            const double light = std::clamp(0.35 - dx * 0.7 - dy * 0.5, 0.05, 1.0);
            const int r = static_cast<int>((60 + 120 * bands) * light);
            const int g = static_cast<int>((70 + 90 * bands) * light);
            const int b = static_cast<int>((140 + 100 * bands) * light);
            row[x] = qRgb(std::min(255, r), std::min(255, g), std::min(255, b));
        }
    }
    painter.drawImage(0, 0, surface);

    // Sunlit rim of the atmosphere.
    QRadialGradient rim(centre, radius);
    rim.setColorAt(0.9, QColor(120, 220, 255, 0));
    rim.setColorAt(0.985, QColor(160, 235, 255, 170));
    rim.setColorAt(1.0, QColor(200, 245, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    painter.drawEllipse(centre, radius, radius);
}

void PaintSprite(QPainter& painter, const QImage& sprite, QPointF centre)
{
    painter.drawImage(QPointF(centre.x() - sprite.width() / 2.0, centre.y() - sprite.height() / 2.0), sprite);
}

void PaintBattle(QImage& picture)
{
    QPainter painter(&picture);
    PrepareArtPainter(painter);
    PaintSprite(painter, PaintSaucer(0.7), QPointF(96, 330));
    PaintSprite(painter, PaintSaucer(0.45), QPointF(360, 300));
    PaintSprite(painter, PaintSaucer(1.05), QPointF(392, 392));
    PaintSprite(painter, PaintStinger(1, 1.5), QPointF(110, 430));

    // The laser, dashed yellow and red as in the game, from the craft's nose along its heading.
    constexpr int kFrame = 5;
    constexpr double kCraftScale = 2.3;
    const QImage craft = PaintCraftFrame(kFrame, kCraftScale);
    // The craft is centred across the picture, 4 pixels above its bottom. CraftNose is an offset
    // within the craft image, so craftAt is added to it.
    const QPointF craftAt((kWidth - craft.width()) / 2.0, kHeight - craft.height() - 4.0);
    const QPointF nose = craftAt + CraftNose(kFrame, kCraftScale);
    const QPointF target = nose + CraftHeading(kFrame) * 170;
    // The beam goes on its own layer so its glow can be made from its alpha.
    QImage beam = NewLayer(kWidth, kHeight);
    {
        QPainter beamPainter(&beam);
        PrepareArtPainter(beamPainter);
        QPen red(QColor(255, 40, 30), 5, Qt::SolidLine, Qt::RoundCap);
        beamPainter.setPen(red);
        beamPainter.drawLine(nose, target);
        QPen yellow(QColor(255, 250, 120), 2.6, Qt::CustomDashLine, Qt::RoundCap);
        yellow.setDashPattern({4, 2.5});
        beamPainter.setPen(yellow);
        beamPainter.drawLine(nose, target);
    }
    // Plus adds the glow's light to what lies below. The mode is set back to source-over before
    // the beam itself is drawn.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.drawImage(0, 0, GlowOf(beam, 10, QColor(255, 80, 40), 1.0));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, beam);

    // The explosion sits at the beam's end. The craft is drawn last, over everything else in the
    // battle.
    PaintSprite(painter, PaintExplosion(150, 5), target);
    painter.drawImage(craftAt, craft);
}

void PaintTitle(QImage& picture)
{
    QFont font = ArcadeFont();
    font.setWeight(QFont::DemiBold);
    QPainterPath name = TextOutline("zandrovel", font, QRectF(26, 52, kWidth - 52, 96), true);
    // The shear is taken about the line y = 100, the middle of the name's box, so the word leans
    // right without drifting up or down.
    name = QTransform().translate(kWidth / 2.0, 100).shear(-0.18, 0).translate(-kWidth / 2.0, -100).map(name);
    const LetterStyle chrome{
        {{0.0, QColor(255, 255, 255)},
         {0.42, QColor(150, 230, 255)},
         {0.5, QColor(20, 60, 150)},
         {0.56, QColor(90, 170, 255)},
         {1.0, QColor(230, 250, 255)}},
        QColor(4, 10, 40),
        3.0,
        QColor(60, 170, 255),
        12,
    };
    PaintLettering(picture, name, chrome);

    // These bounds include the shear. They place the star on the name's upper right corner and the
    // motto 20 pixels below it.
    const QRectF bounds = name.boundingRect();
    {
        QPainter painter(&picture);
        PrepareArtPainter(painter);
        painter.drawImage(QRectF(bounds.right() - 58, bounds.top() - 26, 56, 56), PaintStar(64));
    }

    QFont small = ArcadeFont();
    small.setWeight(QFont::DemiBold);
    // The letter spacing widens the layout before fitting. Keeping its shape in a 15-pixel-high
    // box shrinks the spacing along with the letters.
    small.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    const QPainterPath motto = TextOutline("STEER WITH THE PEN  \u00B7  SHOUT TO FIRE", small,
                                           QRectF(40, bounds.bottom() + 20, kWidth - 80, 15), true);
    const LetterStyle plain{
        {{0.0, QColor(230, 245, 255)}, {1.0, QColor(150, 200, 255)}}, QColor(4, 10, 40), 1.2, QColor(80, 160, 255), 4};
    PaintLettering(picture, motto, plain);
}

} // namespace

int main(int argc, char** argv)
{
    return RunArtTool(argc, argv, [](const QDir& folder) {
        QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        // The order matters. PaintSky overwrites every pixel and must run first, and each later
        // step paints over the ones before.
        PaintSky(picture);
        PaintStarfield(picture);
        PaintPlanet(picture);
        PaintBattle(picture);
        PaintTitle(picture);
        // JPEG has no alpha. It is saved at quality 92.
        return SavePicture(picture, folder.filePath("About.jpg"), 92);
    });
}
