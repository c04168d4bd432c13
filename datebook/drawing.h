// Drawing helpers the date controls share (and profilebook's list): the 3-D edges of buttons and
// cells, the sunken two-pixel border of the dialog forms, and glyphs whose top-left pixel's colour
// is transparent.
#pragma once

#include <QPalette>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace datebook {

// A one-pixel edge: sunken (shadow along the top and left, highlight along the bottom and right)
// or raised (the other way round). darkShadow: the raised bottom and right in the dark-shadow colour.
void DrawEdge(QPainter& p, const QRect& r, const QPalette& pal, bool sunken, bool darkShadow = false);
// The sunken two-pixel border of the date controls' dialog forms.
void BorderPaint(QPainter& p, const QRect& rect, const QPalette& pal);
QPixmap TransparentGlyph(const QImage& image);

} // namespace datebook
