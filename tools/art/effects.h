#pragma once
#include <QImage>

// A fireball with sparks, size x size.
QImage PaintExplosion(int size, unsigned seed);

// A twinkling star with four long rays and four short ones, size x size.
QImage PaintStar(int size);
