// Shared pieces of the drawing passes and the fill renderers (drawing/ only).
#pragma once

#include <cstdint>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>

#include "drawing/pathflattener.h"
#include "model/modeltypes.h"

namespace fw {
class DC;
}
class TCDPen;

namespace drawrender {
// A COLORREF with alpha.
QColor Argb(uint32_t colour, int alpha);
// An integer device point as the anti-aliased drawing places it (at the pixel's centre).
QPointF Centre(const TPoint& p);
// A cardinal spline through the points (tension 0.5) as cubic segments: the control points
// beside each point are P -/+ (next - previous) / 6. Begins a figure (moveFirst) or joins the
// current one with a line to the first point.
void AddCardinal(QPainterPath& path, const std::vector<QPointF>& pts, bool moveFirst);
// The first count points of a figure, as lines or (bezier) a chain of cubic segments.
void AppendFigure(QPainterPath& path, const std::vector<TPoint>& pts, size_t count, bool bezier, bool close);
// Every figure of a prepared outline.
QPainterPath OutlinePath(const TCPathFlattener& outline, bool close);
// The outline's figures as polygons (Bezier chains flattened).
void FlattenOutline(const TCPathFlattener& outline, std::vector<TPoint>& points, std::vector<int32_t>& counts);
// The 8x8 colour tile of a fill pattern byte (3 and above): 0 bits take the foreground colour.
QImage PatternTile(int pattern, uint32_t fore, uint32_t back, bool printing);
// The tile as a tiled brush, scaled by dpi/150 on printers so that a cell keeps its size on paper.
QBrush TextureBrush(fw::DC& dc, int pattern, uint32_t fore, uint32_t back);
// Fills the area with a tile brush, the tile kept lossless where the target would compress it.
void FillWithTexture(fw::DC& dc, const QPainterPath& area, const QBrush& brush);
// Strokes a device path anti-aliased: dashes by style, compound bands (gap colour first unless
// the gaps are transparent), a pattern texture for pattern bytes above 2; plainOnly draws a
// compound style as one plain line (shadows).
void GpStroke(fw::DC& dc, const QPainterPath& path, const TCDPen& pen, int32_t width, uint32_t plain, uint32_t gap,
              uint32_t ink, int alpha, bool closed, bool plainOnly);
// GDI strokes of device figures (metafiles and fallbacks): solid or dashed, moved by (dx, dy).
void GdiStroke(fw::DC& dc, const std::vector<std::vector<TPoint>>& figures, const TCDPen& pen, int32_t width,
               bool bezier, int dx, int dy);
// The ink bands of a compound pen (styles 6 to 9) of that width along the path, as an area.
QPainterPath CompoundBands(const QPainterPath& path, double width, int style, bool closed, bool inverse);
// The whole band of that width along the path (the gap colour's area), as the bands build it.
QPainterPath CompoundGap(const QPainterPath& path, double width, bool closed);
}
