#pragma once
#include <QImage>
#include <QPointF>

// The player's craft seen from above, nose up, in a frame of 100 x 104 times scale.
// Frame 8 flies straight; lower frames turn and bank towards the right, higher ones towards the left.
constexpr int kCraftFrames = 19;
constexpr int kCraftLevelFrame = 8;
constexpr int kCraftFrameWidth = 100;
constexpr int kCraftFrameHeight = 104;

QImage PaintCraftFrame(int frame, double scale);

// Where the nose of a frame lies in it, and the way it points (a unit vector), for aiming its laser.
QPointF CraftNose(int frame, double scale);
QPointF CraftHeading(int frame);
