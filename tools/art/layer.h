#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

// Pictures are painted on premultiplied layers and stored unpremultiplied with 8-bit alpha.

QImage NewLayer(int width, int height);

// A painter with antialiasing and smooth scaling switched on.
void PrepareArtPainter(QPainter& painter);

// Three box passes: close to a Gaussian of the given radius, on all four channels.
void BlurLayer(QImage& layer, int radius);

// A soft halo in one colour, shaped by the alpha of a layer.
QImage GlowOf(const QImage& shape, int radius, const QColor& colour, double strength);

// Fades the outermost pixels to clear, so that no halo ends in a hard line at a frame's edge.
void FadeEdges(QImage& layer, int margin);

// Adds the light of one layer onto another (screen blend keeps it from clipping hard).
void AddLight(QImage& target, const QImage& light);

void DrawOver(QImage& target, const QImage& layer);

// The game is played with the handheld turned a quarter clockwise, so every sprite drawn as the
// player sees it is stored turned a quarter anticlockwise.
QImage TurnForScreen(const QImage& playerView);

// Puts frames below each other into one strip.
QImage StackFrames(const QList<QImage>& frames);

// False with a message on stderr when the file cannot be written.
bool SavePicture(const QImage& picture, const QString& path, int quality = -1);

// A filled path mirrored about the vertical line x = axis, joined to the original.
QPainterPath MirroredPath(const QPainterPath& half, double axis);
