#pragma once
#include <QImage>

// Both enemies are seen from above coming down towards the player.

// Enemy 1: an alien stinger, 40 x 68 times scale; its five frames flicker its jets and its eye.
constexpr int kStingerFrames = 5;
constexpr int kStingerWidth = 40;
constexpr int kStingerHeight = 68;
QImage PaintStinger(int frame, double scale);

// Enemy 2: a saucer, 64 x 59 times scale.
constexpr int kSaucerWidth = 64;
constexpr int kSaucerHeight = 59;
QImage PaintSaucer(double scale);
