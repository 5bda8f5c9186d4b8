#pragma once
#include "platform/wince/gdi_surface.h"

#include <QImage>

// A QImage over a surface's pixels, without a copy, for painting them with Qt
// (Format_ARGB32 for 32 bits, Format_RGB32 for 24). A null image for
// bottom-up, monochrome or empty surfaces. Only the platform layer includes this.
QImage ImageOnSurface(const GdiSurface& surface);
