// Internals of the font layer shared by font.cpp and fontcache.cpp.
#pragma once

#include <QFont>

namespace fw {

struct LogFont;

// Builds the QFont of a font entry at pixelsPerUnitY device pixels per logical unit of height,
// widened by pixelsPerUnitX / pixelsPerUnitY when the two differ (0 for the same). Every call
// builds afresh: callers go through the font cache.
QFont MakeQFont(const LogFont& lf, double pixelsPerUnitY, double pixelsPerUnitX);

} // namespace fw
