/*
 * Draws each frame of the player's craft from a small faceted 3D model. BuildCraft lists flat
 * coloured faces, and a View turns them by the frame's bank and yaw and projects them
 * orthographically. PaintHull then draws the faces far to near with flat lighting. PaintCraftFrame
 * paints the hull, its sheen, canopy and nozzles on one layer and the engine flames on another,
 * then stacks glows, flames, hull and lamps into the finished picture. CraftNose and CraftHeading
 * reuse the same FrameView, so the laser's origin and direction match what the frame shows.
 */
#include "tools/art/craft.h"

#include "tools/art/layer.h"
#include "tools/art/lights.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Unit(Vec3 a)
{
    const double l = std::sqrt(Dot(a, a));
    // A zero vector has no direction; it becomes (0, 0, 1), which Shade then treats as a face
    // turned straight at the viewer.
    return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{0, 0, 1};
}

// Model space: x to starboard, y towards the nose, z towards the viewer; one unit is one pixel.
struct Face {
    // Polygon corners in order. Shade takes the normal from the first three only; if they lie on
    // one line, the face is lit as if it faced the viewer.
    std::vector<Vec3> points;
    QColor colour;
    // Weight of the specular highlight; 0 gives a matte face.
    double shine;
};

const QColor kHull(214, 222, 234);
const QColor kWing(58, 96, 178);
const QColor kTrim(255, 138, 36);
const QColor kFin(44, 70, 140);
const QColor kDark(52, 58, 74);

// Forward tip of the fuselage, also the point CraftNose projects; the nose lamp sits one unit
// behind it.
constexpr double kNoseTip = 43;

// Half width and ridge height of the fuselage along its length.
struct Station {
    // A cross-section at length y along the nose axis. Its ridge peaks at z = ridge + 3, and its
    // edges sit at z = 3.
    double y, halfWidth, ridge;
};
// Listed nose to tail, and consecutive stations bound one fuselage segment. The first station has
// no width, so the foremost segment narrows to a point at the nose.
const Station kFuselage[] = {
    {kNoseTip, 0.0, 1.0}, {38, 2.4, 3.0}, {31, 4.4, 4.8},  {22, 6.0, 6.2},  {12, 7.2, 7.0},
    {2, 7.8, 7.2},        {-8, 8.0, 7.0}, {-18, 7.8, 6.6}, {-26, 7.2, 6.0}, {-31, 6.4, 5.0},
};

// Mirrored pair: the model is symmetric about x = 0.
void AddPair(std::vector<Face>& faces, std::vector<Vec3> points, const QColor& colour, double shine)
{
    faces.push_back({points, colour, shine});
    for (Vec3& p : points)
        p.x = -p.x;
    // Negating x reverses the corners' winding; reversing the list restores it, so both halves
    // turn the same way.
    std::reverse(points.begin(), points.end());
    faces.push_back({points, colour, shine});
}

std::vector<Face> BuildCraft()
{
    std::vector<Face> faces;
    // Wings first: they sit below the fuselage.
    AddPair(faces, {{6, 10, 1.5}, {37, -17, 3.2}, {37, -21, 3.6}, {6, -6, 3.4}}, kWing.lighter(125), 0.5);
    AddPair(faces, {{6, -6, 3.4}, {37, -21, 3.6}, {37, -27, 3.0}, {6, -27, 2.4}}, kWing, 0.35);
    // Leading-edge stripe.
    AddPair(faces, {{7, 6.5, 2.0}, {30, -14.2, 3.2}, {30, -16.6, 3.4}, {7, 3.0, 2.6}}, kTrim, 0.6);
    // Wing-tip cannons.
    AddPair(faces, {{35.4, -7, 3.6}, {37.6, 1, 5.2}, {37.6, -27, 5.2}, {35.4, -27, 3.6}}, kHull.darker(112), 0.9);
    AddPair(faces, {{37.6, 1, 5.2}, {39.8, -7, 3.6}, {39.8, -27, 3.6}, {37.6, -27, 5.2}}, kHull.darker(135), 0.7);
    AddPair(faces, {{35.6, -24, 4.0}, {39.6, -24, 4.0}, {39.6, -27, 4.0}, {35.6, -27, 4.0}}, kTrim, 0.5);

    // Fuselage: each station gives a ridge, a shoulder and an edge on either side.
    for (size_t i = 0; i + 1 < std::size(kFuselage); ++i) {
        const Station& s = kFuselage[i];
        const Station& t = kFuselage[i + 1];
        const Vec3 ridgeS{0, s.y, s.ridge + 3};
        const Vec3 ridgeT{0, t.y, t.ridge + 3};
        const Vec3 shoulderS{s.halfWidth * 0.62, s.y, s.ridge * 0.85 + 3};
        const Vec3 shoulderT{t.halfWidth * 0.62, t.y, t.ridge * 0.85 + 3};
        const Vec3 edgeS{s.halfWidth, s.y, 3};
        const Vec3 edgeT{t.halfWidth, t.y, 3};
        AddPair(faces, {ridgeS, shoulderS, shoulderT, ridgeT}, kHull, 0.9);
        AddPair(faces, {shoulderS, edgeS, edgeT, shoulderT}, kHull.darker(108), 0.6);
    }
    // Nose stripe across the fuselage.
    AddPair(faces, {{0, 34.2, 7.4}, {2.7, 34.2, 6.7}, {3.4, 31.6, 7.4}, {0, 31.6, 8.3}}, kTrim, 0.7);
    AddPair(faces, {{2.7, 34.2, 6.7}, {3.5, 34.2, 3.6}, {4.3, 31.6, 3.6}, {3.4, 31.6, 7.4}}, kTrim.darker(110), 0.5);

    // Twin fins, canted outwards so that they show a little even in level flight.
    AddPair(faces, {{5.0, -12, 8.0}, {5.0, -31, 8.0}, {9.0, -35, 17.0}, {9.0, -26, 17.0}}, kFin.lighter(115), 0.5);
    AddPair(faces, {{9.0, -26, 17.0}, {9.0, -35, 17.0}, {8.4, -35, 17.6}, {8.4, -26, 17.6}}, kTrim, 0.6);
    return faces;
}

// An orthographic camera for one frame. Roll banks about the nose axis, then yaw turns about the
// viewing axis; both angles are in radians, and scale maps model units to pixels.
struct View {
    double roll;
    double yaw;
    QPointF centre;
    double scale;

    Vec3 Turn(Vec3 p) const
    {
        // Roll comes first, about y: x and z mix, so the raised fuselage and fins lean sideways as
        // the craft banks.
        const double x1 = p.x * std::cos(roll) + p.z * std::sin(roll);
        const double z1 = -p.x * std::sin(roll) + p.z * std::cos(roll);
        // Yaw comes second, about z: x and y mix. Yaw leaves depth z untouched, so only roll
        // changes what lies in front.
        const double x2 = x1 * std::cos(yaw) + p.y * std::sin(yaw);
        const double y2 = -x1 * std::sin(yaw) + p.y * std::cos(yaw);
        return {x2, y2, z1};
    }
    QPointF Project(Vec3 p) const
    {
        const Vec3 t = Turn(p);
        // Orthographic: depth is dropped, and y is negated because image rows grow downwards while
        // the nose axis points up.
        return {centre.x() + t.x * scale, centre.y() - t.y * scale};
    }
};

// Lamp direction: towards starboard, the nose and the viewer. PaintSheen's gradient brightens the
// same side.
const Vec3 kLight = Unit({0.45, 0.4, 0.8});

QColor Shade(const Face& face, const View& view)
{
    // Corners are turned before the cross product is taken, so lighting follows the frame's bank
    // and yaw.
    Vec3 normal = Unit(Cross(view.Turn(face.points[1]) - view.Turn(face.points[0]),
                             view.Turn(face.points[2]) - view.Turn(face.points[0])));
    // Winding is not relied on: the normal is flipped to face the viewer, so either side of a face
    // lights alike.
    if (normal.z < 0)
        normal = {-normal.x, -normal.y, -normal.z};
    const double diffuse = std::max(0.0, Dot(normal, kLight));
    // Half vector between the light and the view direction (0, 0, 1).
    const Vec3 half = Unit({kLight.x, kLight.y, kLight.z + 1});
    const double specular = face.shine * std::pow(std::max(0.0, Dot(normal, half)), 24) * 150;
    // Ambient 0.32 plus diffuse, with the highlight added on top. Worked example: a face turned
    // straight at the viewer has diffuse ≈ 0.80, so each channel is scaled by ≈ 0.96. With
    // (n·h)^24 ≈ 0.28 and a shine of 0.9, the highlight adds ≈ 38, so the hull's red of 214
    // becomes about 243.
    auto channel = [&](int c) { return std::clamp(static_cast<int>(c * (0.32 + 0.8 * diffuse) + specular), 0, 255); };
    return QColor(channel(face.colour.red()), channel(face.colour.green()), channel(face.colour.blue()));
}

// Mean turned depth of a face's corners; a larger z is nearer the viewer.
double Depth(const Face& face, const View& view)
{
    double z = 0;
    for (const Vec3& p : face.points)
        z += view.Turn(p).z;
    return z / face.points.size();
}

void PaintHull(QPainter& painter, const View& view)
{
    std::vector<Face> faces = BuildCraft();
    // Painter's algorithm: ascending depth draws the farthest faces first, so nearer ones cover
    // them. stable_sort keeps BuildCraft's order when depths tie, which is why the wings are
    // listed first.
    std::stable_sort(faces.begin(), faces.end(),
                     [&](const Face& a, const Face& b) { return Depth(a, view) < Depth(b, view); });
    for (const Face& face : faces) {
        QPolygonF polygon;
        for (const Vec3& p : face.points)
            polygon << view.Project(p);
        const QColor colour = Shade(face, view);
        // A hairline of the face's own colour closes the seams between neighbouring faces.
        painter.setPen(QPen(colour, 0.6 * view.scale));
        painter.setBrush(colour);
        painter.drawPolygon(polygon);
    }
}

// An elliptical bubble 3.3 across and 9.5 along, centred 17 units ahead of the origin. Its height
// rises by up to 1.6 at the front and rear points on the centre line and not at all at its widest.
void PaintCanopy(QPainter& painter, const View& view)
{
    QPolygonF glass;
    for (int i = 0; i < 32; ++i) {
        const double a = 2 * std::numbers::pi * i / 32;
        const double bulge = 1.6 * (1 - std::abs(std::cos(a)));
        glass << view.Project({3.3 * std::cos(a), 17 + 9.5 * std::sin(a), 10.3 + bulge});
    }
    const QPointF top = view.Project({0, 26, 11});
    const QPointF back = view.Project({0, 8, 11});
    // Bright at the front of the canopy, darkening towards its back.
    QLinearGradient tint(top, back);
    tint.setColorAt(0.0, QColor(150, 236, 255));
    tint.setColorAt(0.35, QColor(40, 120, 200));
    tint.setColorAt(1.0, QColor(10, 24, 70));
    painter.setPen(QPen(QColor(20, 30, 60, 220), 0.7 * view.scale));
    painter.setBrush(tint);
    painter.drawPolygon(glass);

    // A small white highlight set off to starboard, above the bubble.
    QPolygonF gleam;
    for (int i = 0; i < 16; ++i) {
        const double a = 2 * std::numbers::pi * i / 16;
        gleam << view.Project({0.9 + 0.9 * std::cos(a), 20 + 3.6 * std::sin(a), 12.2});
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawPolygon(gleam);
}

// Soft light across the whole hull, bright towards the lamp side.
void PaintSheen(QImage& hull, const View& view)
{
    // SourceAtop keeps the hull's alpha, so the gradient tints only pixels already painted and
    // leaves the transparent surround untouched. This runs only after PaintHull's painter has
    // ended, since an image takes one active painter at a time.
    QPainter painter(&hull);
    PrepareArtPainter(painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // Runs from starboard-front to port-rear across the ground plane: lighter near the start,
    // neutral at the middle, darkened with blue near the end.
    QLinearGradient sheen(view.Project({30, 30, 0}), view.Project({-30, -30, 0}));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 60));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.0, QColor(0, 0, 30, 70));
    painter.fillRect(hull.rect(), sheen);
}

void PaintEngines(QPainter& painter, const View& view)
{
    // The exhaust direction is measured on screen between two points on the tail axis and
    // normalised, so the flames trail straight back whatever the frame's bank and yaw.
    const QPointF tail = view.Project({0, -31, 4});
    const QPointF behind = view.Project({0, -45, 4});
    QPointF way = behind - tail;
    way /= std::hypot(way.x(), way.y());
    for (const double x : {-3.6, 3.6}) {
        const QPointF nozzle = view.Project({x, -31.5, 4});
        // Flames are 17 units long and 5.4 wide, scaled like the hull.
        PaintFlame(painter, nozzle, way, 17 * view.scale, 5.4 * view.scale, QColor(255, 150, 40));
    }
}

void PaintNozzles(QPainter& painter, const View& view)
{
    for (const double x : {-3.6, 3.6}) {
        // Glowing nozzle discs on the hull layer, one unit higher and half a unit further forward
        // than where the flames start.
        const QPointF nozzle = view.Project({x, -31.0, 5});
        QRadialGradient heat(nozzle, 2.6 * view.scale);
        heat.setColorAt(0.0, QColor(255, 250, 220));
        heat.setColorAt(0.6, QColor(255, 160, 50));
        heat.setColorAt(1.0, QColor(90, 40, 30));
        painter.setPen(Qt::NoPen);
        painter.setBrush(heat);
        painter.drawEllipse(nozzle, 2.5 * view.scale, 2.0 * view.scale);
    }
}

void PaintNavigationLamps(QPainter& painter, const View& view)
{
    // Port red and starboard green at the wing tips; cyan at the nose.
    PaintLamp(painter, view.Project({-37.6, -29, 4.5}), 1.5 * view.scale, QColor(255, 50, 40));
    PaintLamp(painter, view.Project({37.6, -29, 4.5}), 1.5 * view.scale, QColor(60, 255, 90));
    PaintLamp(painter, view.Project({0, kNoseTip - 1, 4}), 1.2 * view.scale, QColor(120, 220, 255));
}

// Frame 8 is level. Each frame away from it adds 4.2 degrees of bank and 2.4 of yaw, with the
// opposite sign to the frame offset. Frame 0 gives turn = -8, roll ≈ 33.6° and yaw ≈ 19.2°; a
// positive yaw carries the nose to the right on screen. Frame 18 gives roll -42° and yaw -24°.
View FrameView(int frame, double scale)
{
    const double turn = frame - kCraftLevelFrame;
    const double degree = std::numbers::pi / 180;
    // The centre is half the rounded image width, so it stays on the image's middle. Vertically it
    // lies 49 units down a 104-unit frame.
    const QPointF centre(std::lround(kCraftFrameWidth * scale) / 2.0, 49.0 * scale);
    return {-turn * 4.2 * degree, -turn * 2.4 * degree, centre, scale};
}

} // namespace

QPointF CraftNose(int frame, double scale)
{
    // Projects the nose tip at height 4 with the frame's own view, in the same pixels
    // PaintCraftFrame uses.
    return FrameView(frame, scale).Project({0, kNoseTip, 4});
}

QPointF CraftHeading(int frame)
{
    // Scale 1 suffices: Project is linear, the centre cancels in the difference, and the result is
    // normalised anyway.
    const View view = FrameView(frame, 1.0);
    // The image of one unit step along the nose axis, turned by bank and yaw; its y is negative
    // when the nose points up.
    const QPointF way = view.Project({0, 1, 0}) - view.Project({0, 0, 0});
    return way / std::hypot(way.x(), way.y());
}

QImage PaintCraftFrame(int frame, double scale)
{
    // Same rounding as FrameView's centre, so the centre stays in the middle of this width.
    const int width = static_cast<int>(std::lround(kCraftFrameWidth * scale));
    const int height = static_cast<int>(std::lround(kCraftFrameHeight * scale));
    const View view = FrameView(frame, scale);

    // Each painter lives in its own block, so it finishes before another painter or a glow touches
    // the same image.
    QImage hull = NewLayer(width, height);
    {
        QPainter painter(&hull);
        PrepareArtPainter(painter);
        PaintHull(painter, view);
    }
    PaintSheen(hull, view);
    {
        QPainter painter(&hull);
        PrepareArtPainter(painter);
        PaintCanopy(painter, view);
        PaintNozzles(painter, view);
    }

    QImage flames = NewLayer(width, height);
    {
        QPainter painter(&flames);
        PrepareArtPainter(painter);
        PaintEngines(painter, view);
    }

    // Stacked bottom up: a soft blue halo of the hull, then the flames' orange glow added as
    // light. Next comes a tight dark rim, where strength 4 makes a solid outline. Flames, hull and
    // lamps follow, so the lamps stay unglowed and on top.
    QImage picture = GlowOf(hull, static_cast<int>(5 * scale), QColor(110, 200, 255), 0.45);
    AddLight(picture, GlowOf(flames, static_cast<int>(5 * scale), QColor(255, 140, 40), 0.9));
    DrawOver(picture, GlowOf(hull, std::max(1, static_cast<int>(2 * scale)), QColor(6, 10, 28), 4.0));
    DrawOver(picture, flames);
    DrawOver(picture, hull);
    QPainter painter(&picture);
    PrepareArtPainter(painter);
    PaintNavigationLamps(painter, view);
    // The painter must end before FadeEdges rewrites the image.
    painter.end();
    // Fades the outermost 3 pixels to transparent, so glows end before the frame's border.
    FadeEdges(picture, 3);
    return picture;
}
