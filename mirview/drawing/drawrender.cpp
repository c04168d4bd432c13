// Drawing of drawing objects: the draw pipeline (shadow, fill, outline, arrowheads by draw mode),
// the anti-aliased passes on screens, printers and images, the GDI fallbacks and the metafile
// passes. Anti-aliased drawing puts integer device points at pixel centres, as the float drawing
// of the device context expects them half a pixel in.
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPathStroker>

#include "drawing/dbrush.h"
#include "drawing/dbrushfill.h"
#include "drawing/drawbasic.h"
#include "drawing/drawobj.h"
#include "drawing/drawrender_p.h"
#include "drawing/dpen.h"
#include "drawing/dpenstroke.h"
#include "drawing/dshade.h"
#include "drawing/geomhelpers.h"
#include "drawing/linker.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "framework/gdi/dc.h"
#include "include/imgdraw.h"
#include "layout/glyphrun.h"

namespace drawrender {

// Paints drawing objects from their geometry, pen, fill and shadow. DrawOnDevice prepares device
// outlines and hands each pass to DrawOutputGdiPlus, whose return of 0 sends the caller on to
// FillShape or DrawSegments; metafile contexts take those two from the start. Draw works instead
// from the object's own points, cached in m_devicePoints, which must be cleared whenever the
// points change. Mode 1 leaves out the shadow and mode 2 everything but the shadow, which goes
// down first so that the body covers it. Lines and connectors have their own passes, which scale
// the object or copies of its attributes for one call and then put the state back.
QColor Argb(uint32_t c, int alpha)
{
    // The lowest byte is red: 0x112233 gives red 0x33, green 0x22 and blue 0x11. The alpha is
    // clamped because QColor takes only 0 to 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), std::clamp(alpha, 0, 255));
}

// FlattenOutline takes the half back with floor, which also holds below zero: -3 becomes -2.5 here
// and -3 again there.
QPointF Centre(const TPoint& p) { return QPointF(p.x + 0.5, p.y + 0.5); }

// Adds a cardinal spline that passes through every point, as one cubic per pair of neighbours.
// Without moveFirst the spline continues the current figure, joined to it by a straight line. A
// single point adds no curve.
void AddCardinal(QPainterPath& path, const std::vector<QPointF>& pts, bool moveFirst)
{
    if (pts.empty())
        return;
    if (moveFirst)
        path.moveTo(pts[0]);
    else
        path.lineTo(pts[0]);
    // The tangent at a point is half the way between its two neighbours, and a cubic's control
    // point lies a third of the tangent away, hence one sixth. For neighbours (0,0) and (120,60)
    // around (60,0), the control point after it is (80,10).
    const double t = 0.5 / 3.0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // The first and last points have no outer neighbour and stand in for it themselves, which
        // keeps the indices in range and flattens the curve's ends.
        const QPointF& p0 = pts[i == 0 ? 0 : i - 1];
        const QPointF& p1 = pts[i];
        const QPointF& p2 = pts[i + 1];
        const QPointF& p3 = pts[std::min(i + 2, pts.size() - 1)];
        path.cubicTo(p1 + (p2 - p0) * t, p2 - (p3 - p1) * t, p2);
    }
}

// Adds one figure, using at most as many points as there are. A count below pts.size() lets
// callers leave off the closing sides of an arc.
void AppendFigure(QPainterPath& path, const std::vector<TPoint>& pts, size_t count, bool bezier, bool close)
{
    count = std::min(count, pts.size());
    if (count == 0)
        return;
    path.moveTo(Centre(pts[0]));
    size_t i = 1;
    // After the start point each cubic takes three points. With 8 points the loop runs at 1 and 4
    // and stops at 7, and the loop below joins the point left over by a straight line, so no point
    // is dropped.
    if (bezier)
        for (; i + 2 < count; i += 3)
            path.cubicTo(Centre(pts[i]), Centre(pts[i + 1]), Centre(pts[i + 2]));
    for (; i < count; ++i)
        path.lineTo(Centre(pts[i]));
    if (close)
        path.closeSubpath();
}

// Puts all figures into one path. With the odd-even rule a figure inside another cuts a hole in
// it.
QPainterPath OutlinePath(const TCPathFlattener& outline, bool close)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (int f = 0; f < outline.m_figureCount; ++f) {
        const std::vector<TPoint> pts = outline.Figure(f);
        AppendFigure(path, pts, pts.size(), outline.m_bezierForm, close);
    }
    return path;
}

// Turns the outline into plain polygons: points holds all figures one after the other, and counts
// says how many points belong to each. Both are emptied first, so neither may be storage the
// outline itself refers to.
void FlattenOutline(const TCPathFlattener& outline, std::vector<TPoint>& points, std::vector<int32_t>& counts)
{
    points.clear();
    counts.clear();
    for (int f = 0; f < outline.m_figureCount; ++f) {
        const std::vector<TPoint> pts = outline.Figure(f);
        // An empty figure gets no entry, so no count is ever 0 and the counts add up to the number
        // of points.
        if (pts.empty())
            continue;
        if (!outline.m_bezierForm) {
            points.insert(points.end(), pts.begin(), pts.end());
            counts.push_back(int32_t(pts.size()));
            continue;
        }
        QPainterPath path;
        // The figure is left open here, since closing it would add a repeat of the first point.
        AppendFigure(path, pts, pts.size(), true, false);
        int32_t n = 0;
        for (const QPolygonF& poly : path.toSubpathPolygons())
            for (const QPointF& p : poly) {
                const TPoint q{int32_t(std::floor(p.x())), int32_t(std::floor(p.y()))};
                // Floor sends neighbouring points of a flattened curve to the same pixel, and
                // repeats would form sides of no length. The test on n keeps the first point of a
                // figure from being compared with the last point of the figure before it.
                if (n > 0 && points.back() == q)
                    continue;
                points.push_back(q);
                ++n;
            }
        if (n > 0)
            counts.push_back(n);
    }
}

// Builds the 8 by 8 tile that both the texture brushes and the patterned arrowheads use, so that a
// line and its head show the same pattern.
QImage PatternTile(int pattern, uint32_t fore, uint32_t back, bool printing)
{
    // The pattern number held by pens and fills is one above the index asked for here: pattern 3
    // takes index 2.
    const std::array<uint16_t, 8> bits = GetFillPatternBits(int8_t(pattern - 1), printing);
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Bit 7 is the leftmost pixel; a 0 bit takes the foreground colour.
            const bool set = (bits[size_t(y)] >> (7 - x)) & 1;
            tile.setPixel(x, y, Argb(set ? back : fore, 255).rgb());
        }
    return tile;
}

QBrush TextureBrush(fw::DC& dc, int pattern, uint32_t fore, uint32_t back)
{
    QBrush brush(PatternTile(pattern, fore, back, dc.IsPrinting()));
    if (dc.IsPrinting()) {
        // A pattern cell keeps its size on paper.
        const double s = dc.GetDeviceCaps(fw::LOGPIXELSX) / 150.0;
        // At 600 dpi the scale is 4 and the tile covers 32 device units, at 300 dpi it is 2 and
        // covers 16. Both are 8/150 of an inch.
        brush.setTransform(QTransform::fromScale(s, s));
    }
    return brush;
}

void FillWithTexture(fw::DC& dc, const QPainterPath& area, const QBrush& brush)
{
    // A PDF keeps the tile exactly: unasked, the writer stores it as a JPEG and the pattern's
    // colours drift.
    auto* target = dynamic_cast<fw::PainterDC*>(&dc);
    QPainter* painter = target ? target->painter() : nullptr;
    // The hint belongs to the painter and outlasts this fill, so its earlier value is kept and put
    // back below. A context without a painter is simply filled.
    const bool lossless = painter && painter->testRenderHint(QPainter::LosslessImageRendering);
    if (painter)
        painter->setRenderHint(QPainter::LosslessImageRendering, true);
    dc.GpFillPath(area, brush);
    if (painter)
        painter->setRenderHint(QPainter::LosslessImageRendering, lossless);
}

namespace {

// A figure without repeated points; a closed one without its closing repeat.
QPolygonF Cleaned(const QPolygonF& poly, bool closed)
{
    QPolygonF out;
    // A repeated point would make a side without length, which has no normal to move it along.
    for (const QPointF& p : poly)
        if (out.isEmpty() || out.back() != p)
            out.push_back(p);
    // For a closed figure the side from last to first is implied, so a repeat of the first point
    // at the end would again be a side without length. One point always stays.
    while (closed && out.size() > 1 && out.back() == out.front())
        out.pop_back();
    return out;
}

// The figure moved sideways by s (positive to the right of its direction on screen), corners
// mitred, very sharp ones bevelled.
QPolygonF OffsetFigure(const QPolygonF& pts, double s, bool closed)
{
    const qsizetype n = pts.size();
    QPolygonF out;
    auto normal = [&](qsizetype i, qsizetype j) {
        const QPointF d = pts[j] - pts[i];
        const double len = std::hypot(d.x(), d.y());
        // The direction turned by a quarter: a side running right, (1,0), gives (0,1), which is
        // down on screen and so to its right.
        return len > 0 ? QPointF(-d.y() / len, d.x() / len) : QPointF();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
        const QPointF before = hasPrev ? normal((i + n - 1) % n, i) : QPointF();
        const QPointF after = hasNext ? normal(i, (i + 1) % n) : QPointF();
        // The end of an open figure has one side, and moves straight along that side's normal.
        if (!hasPrev || !hasNext) {
            out.push_back(pts[i] + (hasPrev ? before : after) * s);
            continue;
        }
        const double c = QPointF::dotProduct(before, after);
        // c is the cosine of the turn. The mitre point lies s times the root of 2/(1+c) away,
        // which is 1.41 s for a right angle and 10 s at this limit. Sharper corners get two
        // points, one per side, instead of a long spike.
        if (1 + c < 0.02) {
            out.push_back(pts[i] + before * s);
            out.push_back(pts[i] + after * s);
        } else {
            out.push_back(pts[i] + (before + after) * (s / (1 + c)));
        }
    }
    return out;
}

// Bands across a pen of that width along every figure of the path, as one odd-even area.
// fractions holds pairs of band start and end across the pen, 0 on its first side: the left of
// an open figure's direction, the outside of a closed one.
QPainterPath OffsetBands(const QPainterPath& path, double width, const std::vector<double>& fractions, bool closed)
{
    // Each band adds its two edges to the same path, and the odd-even rule fills what lies between
    // them.
    QPainterPath out;
    out.setFillRule(Qt::OddEvenFill);
    for (const QPolygonF& raw : path.toSubpathPolygons()) {
        QPolygonF poly = Cleaned(raw, closed);
        // A closed figure needs three points to have an inside, an open one needs two to have a
        // direction.
        if (poly.size() < (closed ? 3 : 2))
            continue;
        if (closed) {
            // Clockwise on screen puts the right side inside.
            double area = 0;
            // Twice the signed area. The square (0,0), (10,0), (10,10), (0,10), clockwise on
            // screen, sums to 200. A negative sum means the other direction and the points are
            // turned round, because otherwise the first fraction would land on the inside.
            for (qsizetype i = 0; i < poly.size(); ++i) {
                const QPointF& p = poly[i];
                const QPointF& q = poly[(i + 1) % poly.size()];
                area += p.x() * q.y() - q.x() * p.y();
            }
            if (area < 0)
                std::reverse(poly.begin(), poly.end());
        }
        // Half is taken off because the path runs along the middle of the pen. At width 10 the
        // band from 0 to 0.2 lies between offsets -5 and -3.
        for (size_t k = 0; k + 1 < fractions.size(); k += 2) {
            const QPolygonF from = OffsetFigure(poly, (fractions[k] - 0.5) * width, closed);
            const QPolygonF to = OffsetFigure(poly, (fractions[k + 1] - 0.5) * width, closed);
            if (closed) {
                out.addPolygon(from);
                out.closeSubpath();
                out.addPolygon(to);
                out.closeSubpath();
            } else {
                // An open band is a single ring: along one edge, then back along the other.
                QPolygonF band = from;
                for (qsizetype i = to.size() - 1; i >= 0; --i)
                    band.push_back(to[i]);
                out.addPolygon(band);
                out.closeSubpath();
            }
        }
    }
    return out;
}

} // namespace

// Gives the inked stripes of a compound pen, styles 6 to 9, as an area to fill. Other styles are
// clamped to the nearest of these, so the table index stays in range.
QPainterPath CompoundBands(const QPainterPath& path, double width, int style, bool closed, bool inverse)
{
    // Ink bands across the pen, as fractions from its first side to its second.
    static const std::vector<double> arrays[4] = {
        {0, 0.2, 0.8, 1.0}, {0, 0.4, 0.8, 1.0}, {0, 0.2, 0.6, 1.0}, {0, 0.1, 0.4, 0.6, 0.9, 1.0}};
    std::vector<double> a = arrays[std::clamp(style, 6, 9) - 6];
    if (inverse) {
        // Mirrors the stripes across the pen. Style 8 with 0, 0.2, 0.6, 1 becomes 1, 0.8, 0.4, 0,
        // and the reversal restores rising order: 0, 0.4, 0.8, 1, which is style 7. The number of
        // entries is even, so starts and ends still pair up.
        for (double& f : a)
            f = 1 - f;
        std::reverse(a.begin(), a.end());
    }
    return OffsetBands(path, width, a, closed);
}

// The full width of the pen as one band. It is painted below the ink bands, so its colour remains
// visible just between them.
QPainterPath CompoundGap(const QPainterPath& path, double width, bool closed)
{
    return OffsetBands(path, width, {0, 1}, closed);
}

// Strokes a path in one of three ways: as a textured area, as the bands of a compound line, or
// with an ordinary pen. The plainOnly flag is set for shadows and turns a compound style into a
// single line in the plain colour.
void GpStroke(fw::DC& dc, const QPainterPath& path, const TCDPen& pen, int32_t width, uint32_t plain, uint32_t gap,
              uint32_t ink, int alpha, bool closed, bool plainOnly)
{
    fw::GpPen gp;
    gp.width = std::max(width, 1);
    gp.color = Argb(plain, alpha);
    // The holder points at gp, so the dash pattern of the pen's style arrives in gp and is read
    // from there below.
    TCGdiPlusPenHolder holder{&gp, 0};
    SetGdiPlusDashPattern(pen.m_style, holder);
    const bool compound = pen.m_style >= 6 && pen.m_style <= 9;
    // Patterns 1 and 2 are plain colours. Any other one needs a texture, which is laid into the
    // outline of the stroke. This test comes first, so a compound pen with such a pattern is drawn
    // as one textured line.
    if (pen.m_pattern != 1 && pen.m_pattern != 2) {
        QPainterPathStroker s;
        s.setWidth(gp.width);
        s.setCapStyle(Qt::FlatCap);
        s.setJoinStyle(Qt::MiterJoin);
        s.setMiterLimit(10);
        if (gp.dash == Qt::CustomDashLine)
            s.setDashPattern(QList<qreal>(gp.dashPattern.begin(), gp.dashPattern.end()));
        FillWithTexture(dc, s.createStroke(path), TextureBrush(dc, pen.m_pattern, pen.m_color, pen.m_backColor));
    } else if (compound && !plainOnly) {
        // The gap goes down before the ink, since its band covers the whole width. With
        // transparent gaps it is left out and the background shows through.
        if (!pen.m_transparentGaps)
            dc.GpFillPath(CompoundGap(path, width, closed), QBrush(Argb(gap, alpha)));
        dc.GpFillPath(CompoundBands(path, width, pen.m_style, closed, false), QBrush(Argb(ink, alpha)));
    } else {
        dc.GpDrawPath(path, gp);
    }
}

// Strokes figures with a GDI pen, moved by dx and dy. The previous pen and brush are selected
// again at the end, so the context leaves as it came.
void GdiStroke(fw::DC& dc, const std::vector<std::vector<TPoint>>& figures, const TCDPen& pen, int32_t width,
               bool bezier, int dx, int dy)
{
    width = std::max(width, 1);
    fw::LogPen lp = fw::LogPen::Solid(pen.m_pattern == 1 ? pen.m_backColor : pen.m_color, width);
    // Dash entries are multiples of the pen width, while the user style wants lengths: an entry of
    // 3 at width 4 becomes 12. Entries are kept at 1 or more so that no dash or gap vanishes.
    if (pen.m_style >= 2 && pen.m_style <= 5) {
        fw::GpPen gp;
        TCGdiPlusPenHolder holder{&gp, 0};
        SetGdiPlusDashPattern(pen.m_style, holder);
        lp.style = fw::PS_USERSTYLE | fw::PS_GEOMETRIC | fw::PS_ENDCAP_FLAT;
        for (double v : gp.dashPattern)
            lp.userStyle.push_back(uint32_t(std::max(1.0, v * width)));
    }
    const fw::LogPen oldPen = dc.SelectPen(lp);
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Null());
    for (const std::vector<TPoint>& pts : figures) {
        if (pts.size() < 2)
            continue;
        std::vector<QPoint> q;
        for (const TPoint& p : pts)
            q.emplace_back(p.x + dx, p.y + dy);
        // A Bezier run needs a start point and three more per curve, so 7 points qualify and 8 do
        // not. Figures with another count are drawn as straight lines through their points.
        if (bezier && (q.size() - 1) % 3 == 0)
            dc.PolyBezier(q);
        else
            dc.Polyline(q);
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

} // namespace drawrender

using namespace drawrender;

namespace {

int32_t LineWidthOf(const TCDPen& pen, bool printing) { return pen.GetLineCode(printing); }

// Tells whether a pen leaves no mark: no style, no pattern, or no width. A compound pen counts as
// visible even when its width comes out as 0.
bool NothingToStroke(const TCDPen& pen, bool printing)
{
    if (pen.m_style == 0 || pen.m_pattern == 0)
        return true;
    const bool compound = pen.m_style >= 6 && pen.m_style <= 9;
    return !compound && LineWidthOf(pen, printing) == 0;
}

bool IsCompound(int style) { return style >= 6 && style <= 9; }

// How many of a figure's points belong to the line of an arc (the rest closes it to the centre).
size_t ArcLineCount(size_t n, bool bezier)
{
    // In Bezier form the way to the centre and back is two cubics, six points. Of 13 points 7
    // remain, the start and two curves. A polyline holds the centre as its last point, so one is
    // taken off.
    if (bezier)
        return n >= 7 ? n - 6 : n;
    return n >= 2 ? n - 1 : n;
}

TRect BoundsOf(const std::vector<TPoint>& pts) { return BoxOfPoints(pts.data(), pts.size()); }

// Start and sweep of a wedge in degrees clockwise on screen, from the centre towards its two end
// points: pies always sweep clockwise; an arc takes the shorter way round.
void WedgeAngles(const TPoint& c, const TPoint& start, const TPoint& end, bool arc, float& from, float& sweep)
{
    // Both angles are turned to the other direction by taking them from 360. With 90 to the start
    // and 0 to the end, s is 270 and w is 360 - 270 = 90. For an arc that stays 90; for a pie,
    // whose sweep may not be positive, it becomes -270.
    const int32_t s = std::abs(int32_t(360 - GetLineAngle(c, start)));
    int32_t w = std::abs(int32_t(360 - GetLineAngle(c, end))) - s;
    if (arc ? w > 180 : w > 0)
        w -= 360;
    from = float(s);
    sweep = float(w);
}

// Restores an object's pen and fill however the shadow pass ends.
struct PenFillGuard {
    // Copies the pen and fill on construction and writes them back on destruction, so early
    // returns are covered too. It keeps a reference, so the object has to outlive it.
    explicit PenFillGuard(TCDrawObj& o) : obj(o), pen(o.m_pen), brush(o.m_brush) {}
    ~PenFillGuard()
    {
        obj.m_pen = pen;
        obj.m_brush = brush;
    }
    // A copy would write the saved attributes back a second time, at some other moment.
    PenFillGuard(const PenFillGuard&) = delete;
    PenFillGuard& operator=(const PenFillGuard&) = delete;
    TCDrawObj& obj;
    TCDPen pen;
    TCDBrush brush;
};

} // namespace

// Copies the description into the structure the fill renderers' side uses. Validity flags become
// exactly 0 or 1.
tagDRAWSHAPE ToDrawShape(const tagSHAPEDESC& d)
{
    tagDRAWSHAPE s;
    s.nKind = d.kind;
    s.dAngle = d.rotation;
    s.bRotated = d.pointDefined;
    s.rcFrame = {d.boundsRect[0], d.boundsRect[1], d.boundsRect[2], d.boundsRect[3]};
    s.dShearX = d.shearX;
    s.dShearY = d.shearY;
    auto box = [](int32_t valid, const tagSHAPEDESC::Box& b) {
        return tagSHAPEBOX{valid ? 1 : 0, b.x, b.y, b.width, b.height};
    };
    // The boxes in the description's order: ellipse, pie, arc, rectangle, rounded rectangle.
    s.boxA = box(d.ellipseValid, d.ellipseBox);
    // The letters do not follow the order of the description: D is the pie, E the arc, B the
    // rectangle and C the rounded rectangle.
    s.boxD = box(d.pieValid, d.pieBox);
    s.boxE = box(d.arcValid, d.arcBox);
    s.boxB = box(d.rectValid, d.rectBox);
    s.boxC = box(d.roundRectValid, d.roundRectBox);
    s.fPieStart = d.pieStart;
    s.fPieSweep = d.pieSweep;
    s.fArcStart = d.arcStart;
    s.fArcSweep = d.arcSweep;
    s.nRadiusX = d.radiusX;
    s.nRadiusY = d.radiusY;
    s.nRight = d.roundRectRight;
    s.nBottom = d.roundRectBottom;
    s.nShapeCode = d.autoShapeCode;
    return s;
}

// Fills the part of the description that depends on the object alone. The boxes, their validity
// flags and the sweeps are added by the fill pass of DrawOutputGdiPlus, which knows the device
// points.
void TCDrawObj::DescribeShape(tagSHAPEDESC& d, int32_t cornerWidth, int32_t cornerHeight)
{
    // A rounded rectangle without rounding is described as a rectangle; the object keeps its kind,
    // so that a radius given later rounds it again.
    d.kind = (m_kind == kRoundRect && m_rounding == 0) ? kRectangle : m_kind;
    d.rotation = m_rotation;
    d.pointDefined = m_pointDefined;
    d.unrotatedRect[0] = m_unrotatedBounds.left;
    d.unrotatedRect[1] = m_unrotatedBounds.top;
    d.unrotatedRect[2] = m_unrotatedBounds.right;
    d.unrotatedRect[3] = m_unrotatedBounds.bottom;
    d.startAngle = m_arcStart;
    d.endAngle = m_arcEnd;
    d.closed = m_closed;
    d.shearX = m_shearX;
    d.shearY = m_shearY;
    d.cornerWidth = cornerWidth;
    d.cornerHeight = cornerHeight;
}

// Sets the draw mode for one call and puts the earlier one back, so a nested or later draw is not
// affected. Mode 1 draws without the shadow, mode 2 the shadow alone, other values both.
bool TCDrawObj::DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode, tagSHAPEDESC* desc)
{
    const int32_t saved = m_drawMode;
    m_drawMode = mode;
    const bool drawn = DrawOnDevice(dc, rect, ctx, desc);
    m_drawMode = saved;
    return drawn;
}

// Draws at the place given by rect, from outlines that PrepareDeviceOutline has scaled into
// locals; the object's own points are not changed here. It returns false just for a kind outside
// the line-to-polygon range.
bool TCDrawObj::DrawOnDevice(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, tagSHAPEDESC* desc)
{
    if (m_kind < kLine || m_kind > kPoly)
        return false;
    const int type = GetDcObjectType(dc);
    TCPathFlattener first, second;
    TCDPen pen;
    TCDBrush fill;
    TCDShade shade;
    TCDArrow startArrow, endArrow;
    PrepareDeviceOutline(dc, ctx, rect.left, rect.top, first, second, pen, fill, shade, startArrow, endArrow);
    TRect deviceRect;
    ZoomCorners(deviceRect, nullptr, ctx, rect.left, rect.top);
    // DrawVariant gets second by a reference it may write through. The fill below reads this copy
    // and so starts from the outline as prepared.
    const TCPathFlattener third = second;
    const int printing = dc.IsPrinting() ? 1 : 0;
    // The corner ellipse of the object's own radius at the zoom, as its outline is built with: a
    // fixed one would let a gradient spill past (or fall short of) the rounded corners.
    const int32_t cw = 2 * DeviceRadius(ctx), ch = cw;

    // These two context types are metafiles. They get GDI records in place of smoothed drawing:
    // shadow first, then fill, outline and heads, each painted over the one before.
    if (type == 4 || type == 12) {
        if (m_drawMode != 1)
            DrawMetafileShadow(dc, ctx, first, second, pen, fill, shade, startArrow, endArrow);
        if (m_drawMode != 2) {
            FillWithBrush(dc, third, fill, printing);
            StrokeMetafileOutline(dc, first, pen);
            DrawArrowheads(dc, second, startArrow, endArrow, pen, nullptr);
        }
        return true;
    }

    if (m_drawMode != 1)
        DrawVariant(dc, ctx, deviceRect, first, second, pen, fill, shade, startArrow, endArrow);
    if (m_drawMode != 2) {
        tagSHAPEDESC d;
        DescribeShape(d, cw, ch);
        // The fill pass returns 0 for fills it does not paint, but has by then entered the shape's
        // box and angles in d. FillShape needs those, so the call must come first and share the
        // same description.
        if (!DrawOutputGdiPlus(dc, ctx, deviceRect, first, pen, fill, 0, &d))
            FillShape(dc, third, fill, printing, &d);
        // A return of 0 here means there was nothing to stroke or the context does not take
        // smoothed drawing. DrawSegments tests the pen again itself, so an invisible pen stays
        // invisible.
        if (!DrawOutputGdiPlus(dc, ctx, deviceRect, first, pen, fill, 1, &d))
            DrawSegments(dc, first, pen, &d);
        DrawArrowheads(dc, second, startArrow, endArrow, pen, nullptr);
    } else if (desc) {
        DescribeShape(*desc, cw, ch);
        DrawOutputGdiPlus(dc, ctx, deviceRect, first, pen, fill, 0, desc);
    }
    return true;
}

// Draws the shadow of a shape on a screen, printer or image. It sets up a pen and a fill in the
// shadow's colour and pattern and runs the same passes as the body, with the offset carried in the
// description.
void TCDrawObj::DrawVariant(fw::DC& dc, const TCDrawContext& ctx, const TRect& deviceRect, TCPathFlattener& first,
                            TCPathFlattener& second, const TCDPen& pen, const TCDBrush& fill, const TCDShade& shade,
                            TCDArrow& startArrow, TCDArrow& endArrow)
{
    if (!shade.m_shown)
        return;
    const bool printing = dc.IsPrinting();
    TCDPen p;
    p.m_style = pen.m_style;
    p.m_width = pen.m_width;
    p.m_color = pen.m_color;
    p.m_backColor = pen.m_backColor;
    p.m_pattern = pen.m_pattern;
    p.m_endShape = pen.m_endShape;
    p.UpdateWidthMetrics();
    // From here on the pen holds the width it is really drawn with. UpdateWidthMetrics follows
    // each change of style or width so that the derived values agree with it.
    p.m_width = p.GetLineCode(printing);
    p.UpdateWidthMetrics();
    p.m_dashUnit = ClampDeviceWidth(p.m_width);
    // A compound line casts one solid shadow line of its whole width.
    if (IsCompound(p.m_style))
        p.m_style = 1;
    p.m_color = shade.m_color;
    p.m_backColor = 0xFFFFFF;
    p.m_pattern = shade.m_kind;

    TCDBrush f;
    // Fill kinds above 1 cast a plain shadow, so the kind is capped at 1. Kind 0 stays 0, and an
    // unfilled shape casts a shadow of its outline alone.
    f.m_fillKind = std::min(fill.m_fillKind, 1);
    f.m_foreColor = shade.m_color;
    f.m_pattern = shade.m_kind;
    if (f.m_fillKind == 1 && f.m_pattern == 0)
        f.m_fillKind = 0;
    f.m_opacity = fill.m_opacity;

    tagSHAPEDESC d;
    DescribeShape(d, 2 * DeviceRadius(ctx), 2 * DeviceRadius(ctx));
    // This flag makes the passes take their colours from the shadow's fill and move the path by
    // the two offsets below.
    d.shadowPass = 1;
    d.shadowDx = shade.m_offsetX;
    d.shadowDy = shade.m_offsetY;
    // A translucent fill casts no shadow outline.
    if (m_brush.m_opacity == 255 || m_kind == kLine)
        if (!DrawOutputGdiPlus(dc, ctx, deviceRect, first, p, f, 1, &d))
            DrawSegments(dc, first, p, &d);
    DrawArrowheads(dc, second, startArrow, endArrow, p, &d);
    if (!DrawOutputGdiPlus(dc, ctx, deviceRect, first, p, f, 0, &d)) {
        // FillShape is given points that are already moved, and therefore no description, which
        // would carry the offset a second time.
        TCPathFlattener moved = second;
        for (TPoint& q : moved.m_points) {
            q.x += d.shadowDx;
            q.y += d.shadowDy;
        }
        FillShape(dc, moved, f, printing ? 1 : 0, nullptr);
    }
}

// Draws the first figure of an outline with smoothing: pass 0 fills, pass 1 strokes. It returns 1
// when the pass is settled, even if nothing had to be painted, and 0 when the caller must draw it
// another way. On a fill it does not paint, it completes desc for the fill renderers.
int TCDrawObj::DrawOutputGdiPlus(fw::DC& dc, const TCDrawContext&, const TRect& deviceRect,
                                 const TCPathFlattener& outline, const TCDPen& pen, const TCDBrush& fill, int pass,
                                 tagSHAPEDESC* desc)
{
    const int type = GetDcObjectType(dc);
    if (type == 4 || type == 12 || m_kind < kLine || m_kind > kPoly || outline.m_figureCount < 1)
        return 0;
    const std::vector<TPoint> P = outline.Figure(0);
    if (P.empty())
        return 0;
    const bool printing = dc.IsPrinting();
    const bool shadow = desc && desc->shadowPass;
    const bool bezier = outline.m_bezierForm;

    // Pattern 2 stands for the pen's first colour, others for the second. This colour is used by
    // plain strokes; compound pens take ink and gap instead.
    uint32_t plain = pen.m_pattern == 2 ? pen.m_color : pen.m_backColor;
    uint32_t gap = pen.m_backColor, ink = pen.m_color;
    int alpha = 255;
    // A shadow is one flat colour in all parts. It is as translucent as the fill that casts it,
    // except for a line, which has no fill and stays opaque.
    if (shadow) {
        plain = gap = ink = fill.m_foreColor;
        alpha = m_kind == kLine ? 255 : fill.m_opacity;
    }
    const int32_t width = LineWidthOf(pen, printing);

    // The shape by kind.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    bool closed = true;
    TRect box = BoundsOf(P);
    switch (m_kind) {
    case kLine:
        // A line has no inside, so its fill pass is settled at once and the caller does not try
        // another renderer.
        if (pass == 0)
            return 1;
        path.moveTo(Centre(P.front()));
        path.lineTo(Centre(P.back()));
        closed = false;
        break;
    case kRectangle:
    case kRoundRect:
        // An upright box without rounding is built from its bounds. A turned or rounded one has to
        // follow its points.
        if (GetCornerRadius() == 0 && !m_pointDefined) {
            // A box flattened to a line still shows, two units across.
            if (box.Width() < 2)
                box.right = box.left + 2;
            if (box.Height() < 2)
                box.bottom = box.top + 2;
            path.addRect(QRectF(box.left + 0.5, box.top + 0.5, box.Width(), box.Height()));
        } else {
            AppendFigure(path, P, P.size(), bezier, true);
        }
        break;
    case kArc:
        // The fill covers the wedge down to the centre, so all points are used and the figure is
        // closed. The stroke follows the curve alone and stays open.
        AppendFigure(path, P, pass == 0 ? P.size() : ArcLineCount(P.size(), bezier), bezier, pass == 0);
        closed = pass == 0;
        break;
    case kPoly:
        // The fill of an open polygon is closed by a straight side. Afterwards the flag goes back
        // to the object's own state, since the stroke depends on it.
        closed = m_closed != 0 || pass == 0;
        AppendFigure(path, P, P.size(), bezier, closed);
        closed = m_closed != 0;
        break;
    default:
        AppendFigure(path, P, P.size(), bezier, true);
        break;
    }
    if (shadow) {
        QTransform t;
        t.translate(desc->shadowDx, desc->shadowDy);
        // The guard on width and height also keeps the divisions below from dividing by 0.
        if ((m_kind >= kRectangle && m_kind <= kEllipse) && !m_pointDefined && box.Width() > 0 && box.Height() > 0) {
            // Boxes grow by half the offset as well.
            const QRectF r = path.boundingRect();
            t.translate(r.left(), r.top());
            // The growth is anchored at the top left corner by the translations around it. A box
            // 100 wide with an offset of 10 is scaled by 105/100, so its right edge moves by 15 in
            // all and its left edge by 10.
            t.scale((r.width() + desc->shadowDx / 2) / r.width(), (r.height() + desc->shadowDy / 2) / r.height());
            t.translate(-r.left(), -r.top());
        }
        path = t.map(path);
    }

    // Returning 0 for an invisible pen is harmless to the caller, because the GDI strokers apply
    // the same test before drawing.
    if (pass == 1) {
        if (NothingToStroke(pen, printing) || !CanDrawOnDC(dc))
            return 0;
        GpStroke(dc, path, pen, width, plain, gap, ink, alpha, closed, shadow);
        return 1;
    }

    // Fill pass: plain colours and patterns here, everything else through the fill renderers.
    const bool simple = (m_brush.m_fillKind == 1 && fill.m_pattern != 0)
                        || (shadow && m_brush.m_fillKind != 0 && fill.m_pattern != 0 && m_kind != kLine);
    // The fill renderers for gradients and the like work from a box and angles, not from this
    // path, so they are written into the caller's description here. For a shadow everything is
    // moved by its offset first.
    if (desc && !simple) {
        const int dx = shadow ? desc->shadowDx : 0, dy = shadow ? desc->shadowDy : 0;
        auto Moved = [dx, dy](const TPoint& q) { return TPoint{q.x + dx, q.y + dy}; };
        const TRect b = shadow ? TRect{box.left + desc->shadowDx, box.top + desc->shadowDy,
                                       box.right + desc->shadowDx, box.bottom + desc->shadowDy}
                               : box;
        const tagSHAPEDESC::Box bx{b.left, b.top, b.Width(), b.Height()};
        desc->boundsRect[0] = b.left;
        desc->boundsRect[1] = b.top;
        desc->boundsRect[2] = b.right;
        desc->boundsRect[3] = b.bottom;
        if (m_pointDefined && m_kind >= kRectangle && m_kind <= kEllipse) {
            DescribeTurnedShape(*desc, P, deviceRect, bezier, dx, dy);
        } else switch (m_kind) {
        case kRectangle:
            // Without rounding a rectangle is described as such. With a radius it falls through
            // and is described as a rounded one.
            if (GetCornerRadius() == 0) {
                desc->rectValid = 1;
                desc->rectBox = bx;
                break;
            }
            [[fallthrough]];
        case kRoundRect:
            desc->roundRectValid = 1;
            desc->roundRectBox = bx;
            // The radius may not pass half the side. With corners of 40 by 40 on a box 30 wide and
            // 100 high, the radii are 15 across and 20 down.
            desc->radiusX = std::min(desc->cornerWidth / 2, bx.width / 2);
            desc->radiusY = std::min(desc->cornerHeight / 2, bx.height / 2);
            desc->roundRectRight = b.right;
            desc->roundRectBottom = b.bottom;
            break;
        case kEllipse:
            desc->ellipseValid = 1;
            desc->ellipseBox = {bx.x, bx.y, std::max(bx.width - 2, 0), std::max(bx.height - 2, 0)};
            break;
        case kPie: {
            desc->pieValid = 1;
            // The points of a pie cover just the wedge, while its angles are measured in the whole
            // ellipse. The box is therefore widened to the device rectangle, whose middle is the
            // centre.
            const TRect pb{std::min(b.left, deviceRect.left + dx), std::min(b.top, deviceRect.top + dy),
                           std::max(b.right, deviceRect.right + dx), std::max(b.bottom, deviceRect.bottom + dy)};
            desc->pieBox = {pb.left, pb.top, pb.Width(), pb.Height()};
            const TPoint c{pb.left + (pb.Width() >> 1), pb.top + (pb.Height() >> 1)};
            const size_t n = P.size();
            const TPoint start = Moved(P[0]);
            // The end of the curve, before the way through the centre: in Bezier form the seventh
            // point from the end, index 6 of 13, otherwise the last but one.
            const TPoint end = Moved(n >= 7 && bezier ? P[n - 7] : P[n >= 2 ? n - 2 : 0]);
            WedgeAngles(c, start, end, false, desc->pieStart, desc->pieSweep);
            break;
        }
        case kArc: {
            desc->arcValid = 1;
            const size_t n = P.size();
            // The centre ends the first closing cubic, the fourth point from the end, index 9 of
            // 13. A polyline has it last.
            const TPoint c = Moved(bezier && n >= 7 ? P[n - 4] : P.back());
            const TPoint start = Moved(P[0]);
            const TPoint end = Moved(bezier && n >= 7 ? P[n - 7] : P[n >= 2 ? n - 2 : 0]);
            // Centred on the centre, half as wide and high as the points span.
            desc->arcBox = {c.x - bx.width, c.y - bx.height, 2 * bx.width, 2 * bx.height};
            WedgeAngles(c, start, end, true, desc->arcStart, desc->arcSweep);
            break;
        }
        default:
            break;
        }
    }
    // The description is complete at this point, and the return of 0 asks the caller to run the
    // fill renderers with it.
    if (!simple)
        return 0;
    if (fill.m_pattern == 1 || fill.m_pattern == 2) {
        const uint32_t c = fill.m_pattern == 1 ? fill.m_backColor : fill.m_foreColor;
        // This value means no colour. The pass counts as done, so that the caller does not fill
        // the shape after all.
        if (c == 0xFFFFFFFF)
            return 1;
        dc.GpFillPath(path, QBrush(Argb(c, fill.m_opacity)));
    } else {
        FillWithTexture(dc, path, TextureBrush(dc, fill.m_pattern, fill.m_foreColor, fill.m_backColor));
    }
    return 1;
}

// Describes a turned or slanted shape by its unturned box around the origin. The device points
// cannot serve for that, because they are already turned.
void TCDrawObj::DescribeTurnedShape(tagSHAPEDESC& d, const std::vector<TPoint>& P, const TRect& deviceRect,
                                    bool bezier, int32_t dx, int32_t dy) const
{
    // The shape about the origin at its unturned size; the fill renderers turn and slant it into
    // place about the centre of its device box.
    const int32_t W = d.unrotatedRect[2] - d.unrotatedRect[0];
    const int32_t H = d.unrotatedRect[3] - d.unrotatedRect[1];
    const tagSHAPEDESC::Box o{-W / 2, -H / 2, W, H};
    // The same rule as in WedgeAngles, but from the stored angles of the object, since angles
    // measured on the device points would contain the rotation as well.
    auto angles = [&](bool arc, float& from, float& sweep) {
        const int32_t s0 = std::abs(int32_t(360 - d.startAngle));
        int32_t w = std::abs(int32_t(360 - d.endAngle)) - s0;
        if (arc ? w > 180 : w > 0)
            w -= 360;
        from = float(s0);
        sweep = float(w);
    };
    // The bounds give the renderers the centre to turn about. For boxes and ellipses those set by
    // the caller stay; a pie and an arc replace them, because the box of their points is not
    // centred on the ellipse's centre.
    auto bounds = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        d.boundsRect[0] = l;
        d.boundsRect[1] = t;
        d.boundsRect[2] = r;
        d.boundsRect[3] = b;
    };
    switch (m_kind) {
    case kRectangle:
    case kRoundRect:
        if (GetCornerRadius() == 0) {
            d.rectValid = 1;
            d.rectBox = o;
        } else {
            d.roundRectValid = 1;
            d.roundRectBox = o;
            d.radiusX = std::min(d.cornerWidth / 2, W / 2);
            d.radiusY = std::min(d.cornerHeight / 2, H / 2);
            d.roundRectRight = W / 2;
            d.roundRectBottom = H / 2;
        }
        break;
    case kEllipse:
        d.ellipseValid = 1;
        d.ellipseBox = o;
        break;
    case kPie:
        // The corners' box is the whole ellipse's: its centre is the pie's centre.
        d.pieValid = 1;
        d.pieBox = o;
        angles(false, d.pieStart, d.pieSweep);
        bounds(deviceRect.left + dx, deviceRect.top + dy, deviceRect.right + dx, deviceRect.bottom + dy);
        break;
    case kArc: {
        d.arcValid = 1;
        // An arc's box spans from the centre to the rim, so the whole ellipse is twice as wide and
        // high. For 50 by 30 it is {-50, -30, 100, 60}.
        d.arcBox = {-W, -H, 2 * W, 2 * H};
        angles(true, d.arcStart, d.arcSweep);
        const size_t n = P.size();
        const TPoint c = bezier && n >= 7 ? P[n - 4] : P.back();
        bounds(c.x + dx - W, c.y + dy - H, c.x + dx + W, c.y + dy + H);
        break;
    }
    default:
        break;
    }
}

// Runs one pass for points that are already in device units: 0 fills, 1 strokes and adds the
// arrowheads. It returns 1 if something took care of the pass, and 0 if there was nothing to do.
int TCDrawObj::DrawGdiPlus(fw::DC& dc, const std::vector<TPoint>& points, int pass, tagSHAPEDESC* desc)
{
    if (m_kind < kLine || m_kind > kPoly || points.empty())
        return 0;
    // Lines, arcs and open polylines stop short under their arrowheads, which stand at the ends.
    std::vector<TPoint> P = points;
    const size_t n = P.size();
    // Closed shapes have no ends and so no heads.
    const bool arrowKind = m_kind == kLine || m_kind == kArc || (m_kind == kPoly && !m_closed);
    const bool hasStart = pass == 1 && arrowKind && n >= 2 && GetStartArrow() != 0;
    const size_t endAt = m_kind == kArc ? n - 2 : n - 1;
    const bool hasEnd = pass == 1 && arrowKind && endAt >= 1 && n >= 2 && GetEndArrow() != 0;
    // Tips and directions are copied before the ends are shortened below. The heads must stand at
    // the true ends, and the direction must not depend on a point that has been moved.
    const TPoint startTip = P[0], startDir = n >= 2 ? P[1] : P[0];
    const TPoint endTip = P[endAt], endDir = endAt >= 1 ? P[endAt - 1] : P[0];
    if (hasStart || hasEnd) {
        // Device dots per inch at the zoom: 96 dpi at 150 percent gives 144. The head's size is
        // worked out from this and the line width.
        const int32_t width = m_pen.GetLineCode(false), perInch = fw::MulDiv(m_dpiY, m_zoom, 100);
        if (hasStart) {
            m_startArrow.SetSizeFromWidth(dc, width, perInch);
            m_startArrow.ShortenLineEnd(P[0], startDir);
        }
        if (hasEnd) {
            m_endArrow.SetSizeFromWidth(dc, width, perInch);
            m_endArrow.ShortenLineEnd(P[endAt], endDir);
        }
    }
    // Heads follow the line in the shadow pass too, by the same offset. In the fill pass both
    // flags are false and this does nothing.
    auto heads = [&]() {
        const int dx = desc && desc->shadowPass ? desc->shadowDx : 0, dy = desc && desc->shadowPass ? desc->shadowDy : 0;
        if (hasStart)
            m_startArrow.DrawAt(dc, startTip.x + dx, startTip.y + dy, startDir.x + dx, startDir.y + dy, m_pen, 0);
        if (hasEnd)
            m_endArrow.DrawAt(dc, endTip.x + dx, endTip.y + dy, endDir.x + dx, endDir.y + dy, m_pen, 0);
    };
    TCPathFlattener outline;
    outline.SetPolyline(P);
    TCDrawContext ctx;
    const TRect box = BoundsOf(P);
    const int drawn = DrawOutputGdiPlus(dc, ctx, box, outline, m_pen, m_brush, pass, desc);
    if (drawn) {
        heads();
        return 1;
    }
    if (pass != 0) {
        // Metafiles keep GDI records: their outline is stroked with the GDI strokers.
        const int type = GetDcObjectType(dc);
        // DrawOutputGdiPlus refuses metafiles, so their outline is drawn here as GDI records. For
        // other contexts a refusal ends the pass.
        if ((type != 4 && type != 12) || NothingToStroke(m_pen, dc.IsPrinting()))
            return 0;
        DrawSegments(dc, outline, m_pen, desc);
        heads();
        return 1;
    }
    TCDBrush fill = m_brush;
    // FillShape takes points as they are, so the shadow's offset is added to the outline
    // beforehand.
    if (desc && desc->shadowPass)
        for (TPoint& q : outline.m_points) {
            q.x += desc->shadowDx;
            q.y += desc->shadowDy;
        }
    FillShape(dc, outline, fill, dc.IsPrinting() ? 1 : 0, desc);
    return 1;
}

// Draws from the object's own points at its own zoom and offset, in contrast to DrawWithMode,
// which is given a rectangle and a context.
void TCDrawObj::Draw(fw::DC& dc, int, tagSHAPEDESC* desc)
{
    const bool printing = dc.IsPrinting();
    m_pen.m_dashUnit = ClampDeviceWidth(m_pen.GetLineCode(printing));
    m_shade.m_deviceLineWidth = m_pen.m_dashUnit;
    // The cache is emptied before and after, so the points are built from the present geometry and
    // none are left behind for a later call with another zoom.
    m_devicePoints.clear();
    const std::vector<TPoint> pts = BuildDevicePoints();
    if (m_drawMode != 1)
        DrawShadow(dc);
    if (m_drawMode != 2) {
        tagSHAPEDESC d;
        DescribeShape(d, 16, 16);
        DrawGdiPlus(dc, pts, 0, &d);
        DrawGdiPlus(dc, pts, 1, &d);
    } else if (desc) {
        DescribeShape(*desc, 16, 16);
        DrawGdiPlus(dc, pts, 0, desc);
    }
    m_devicePoints.clear();
}

// Draws the shadow with the object itself: pen and fill are replaced by those of the shadow, and
// the guard brings them back on return. The passes called below read m_pen and m_brush, which is
// why local copies would not do.
void TCDrawObj::DrawShadow(fw::DC& dc)
{
    if (!m_shade.m_shown)
        return;
    if (m_devicePoints.empty())
        BuildDevicePoints();
    // A copy, because the passes may rebuild or clear the cache while these points are in use.
    const std::vector<TPoint> pts = m_devicePoints;
    PenFillGuard guard(*this);
    const uint32_t colour = m_shade.m_color;
    const uint8_t kind = m_shade.m_kind;
    SetBrush(m_brush.m_fillKind != 0 ? 1 : 0, colour, 0xFFFFFF, kind);
    // A compound pen casts one solid line of its full width, without gaps.
    m_pen.m_style = IsCompound(m_pen.m_style) ? 1 : m_pen.m_style;
    m_pen.m_color = colour;
    m_pen.m_backColor = 0xFFFFFF;
    m_pen.m_pattern = kind;
    tagSHAPEDESC d;
    DescribeShape(d, 16, 16);
    d.shadowPass = 1;
    d.shadowDx = m_shade.m_offsetX;
    d.shadowDy = m_shade.m_offsetY;
    // The opacity is read from the saved fill, as m_brush is the shadow's by now. A translucent
    // shape casts no outline shadow, a line always does.
    if (guard.brush.m_opacity == 255 || m_kind == kLine)
        DrawGdiPlus(dc, pts, 1, &d);
    DrawGdiPlus(dc, pts, 0, &d);
}

// Fills the shape from its cached device points. The return is 1 just when the object has no fill;
// in all other cases it is 0, whether something was painted or not.
int TCDrawObj::FillByBrushKind(fw::DC& dc, tagSHAPEDESC* desc)
{
    if (IsNoFill())
        return 1;
    if (m_brush.m_fillKind == 0 || m_kind == kLine)
        return 0;
    // A plain colour of a simple upright shape without shadow goes straight to the smoothed fill.
    const bool openPoly = m_kind == kPoly && !m_closed;
    if (!m_shade.m_shown && !m_pointDefined && !dc.IsPrinting() && m_kind != kRoundRect && m_kind != kArc
        && m_kind != kPie && !openPoly && m_brush.m_fillKind == 1 && (m_brush.m_pattern == 1 || m_brush.m_pattern == 2))
        return FillSolidGdiPlus(dc, 0, 0);
    if (m_devicePoints.empty())
        BuildDevicePoints();
    TCDBrushFill fill(m_brush);
    fill.FillPolygon(dc, m_devicePoints.data(), int(m_devicePoints.size()), desc);
    return 0;
}

// Makes the same choices as FillByBrushKind but hands the renderer no description, so it has
// nothing but the points to go by.
int TCDrawObj::FillDevicePoints(fw::DC& dc)
{
    if (IsNoFill())
        return 1;
    if (m_brush.m_fillKind == 0 || m_kind == kLine)
        return 0;
    const bool openPoly = m_kind == kPoly && !m_closed;
    if (!m_shade.m_shown && !m_pointDefined && !dc.IsPrinting() && m_kind != kRoundRect && m_kind != kArc
        && m_kind != kPie && !openPoly && m_brush.m_fillKind == 1 && (m_brush.m_pattern == 1 || m_brush.m_pattern == 2))
        return FillSolidGdiPlus(dc, 0, 0);
    if (m_devicePoints.empty())
        BuildDevicePoints();
    TCDBrushFill fill(m_brush);
    fill.FillPolygon(dc, m_devicePoints.data(), int(m_devicePoints.size()), nullptr);
    return 0;
}

// Fills with a single smoothed colour, built from the corners for ellipses and pies and from the
// device points for the rest. It returns 0 on every path.
int TCDrawObj::FillSolidGdiPlus(fw::DC& dc, int32_t dx, int32_t dy)
{
    const uint32_t c = m_brush.m_pattern == 1 ? m_brush.m_backColor : m_brush.m_foreColor;
    const QBrush brush(Argb(c, m_brush.m_opacity));
    QPainterPath path;
    // With the winding rule, parts that a figure passes twice in the same direction are filled,
    // where the odd-even rule used by the other paths here would leave a hole.
    path.setFillRule(Qt::WindingFill);
    // Corners 0 and 2 lie opposite each other. Smaller value and absolute difference are taken, so
    // a shape drawn from right to left or bottom to top still gives a proper box.
    auto cornerBox = [&]() {
        const TPoint& a = m_corners[0];
        const TPoint& b = m_corners[2];
        return QRectF(std::min(a.x, b.x) + dx + 0.5, std::min(a.y, b.y) + dy + 0.5, std::abs(b.x - a.x),
                      std::abs(b.y - a.y));
    };
    switch (m_kind) {
    case kArc:
        // An arc's box is known but a plain fill of it is not drawn.
        return 0;
    case kPie: {
        const size_t n = m_points.size();
        if (n < 3)
            return 0;
        const QRectF box = cornerBox();
        // The half pixel added by cornerBox is taken off again and the centre worked out in whole
        // units: left 10.5 and width 101 give 10 + 50 = 60.
        const TPoint c0{int32_t(box.left() - 0.5) + (int32_t(box.width()) >> 1),
                        int32_t(box.top() - 0.5) + (int32_t(box.height()) >> 1)};
        float from = 0, sweep = 0;
        WedgeAngles(c0, {m_points[0].x + dx, m_points[0].y + dy}, {m_points[n - 2].x + dx, m_points[n - 2].y + dy},
                    false, from, sweep);
        path.moveTo(box.center());
        // Clockwise on screen is negative in the path's angles.
        path.arcTo(box, -from, -sweep);
        path.closeSubpath();
        break;
    }
    case kEllipse:
        path.addEllipse(cornerBox());
        break;
    default: {
        // Rectangles and polygons need the device points, which are built here if no earlier step
        // has done so.
        if (m_devicePoints.empty())
            BuildDevicePoints();
        AppendFigure(path, m_devicePoints, m_devicePoints.size(), false, true);
        break;
    }
    }
    dc.GpFillPath(path, brush);
    return 0;
}

// ---- stroking of the object's own device points by kind -----------------------------------------

namespace {

// Sorts pen styles into solid (0), dashed (1) and compound (2). Anything else yields -1, for which
// the strokers draw nothing.
int StyleGroup(int style)
{
    if (style == 1)
        return 0;
    if (style >= 2 && style <= 5)
        return 1;
    return IsCompound(style) ? 2 : -1;
}

} // namespace

// Hands dashed styles to DrawPolyline as well, unlike StrokeOpenPolylineGdi, which has a separate
// call for them.
void TCDrawObj::StrokeLineGdi(fw::DC& dc, TPoint* points, int count)
{
    TCDPenStroke s(m_pen);
    if (m_pen.m_style >= 1 && m_pen.m_style <= 5)
        s.DrawPolyline(dc, points, count);
    else if (IsCompound(m_pen.m_style))
        s.DrawCompoundPolyline(dc, points, count, nullptr, nullptr, nullptr, 0);
}

void TCDrawObj::StrokeRectGdi(fw::DC& dc, TPoint* points, int count, int roundFlag)
{
    tagSHAPEDESC d;
    DescribeShape(d, 16, 16);
    d.roundFlag = roundFlag;
    TCDPenStroke s(m_pen);
    switch (StyleGroup(m_pen.m_style)) {
    case 0:
        s.DrawPolygon(dc, points, count, &d);
        break;
    case 1:
        // More than four device points mean that the corners are rounded, and the dashes then have
        // to run on along the curve from one point to the next.
        if (m_devicePoints.size() > 4) {
            s.DrawDottedCurve(dc, points, count, &d);
            // The curve ends at the last point, so the side back to the first one is drawn
            // separately.
            if (m_pointDefined && count >= 2) {
                const TPoint closing[2] = {points[count - 1], points[0]};
                s.DrawDottedCurve(dc, closing, 2, &d);
            }
        } else {
            s.DrawDashedPolygon(dc, points, count, &d);
        }
        break;
    case 2:
        if (GetCornerRadius() == 0) {
            s.DrawCompoundPolygon(dc, points, count, nullptr, nullptr, nullptr);
        } else {
            // The array belongs to the caller and is reversed in place, so it is turned back after
            // the stroke.
            ReversePoints(points, size_t(count));
            s.DrawCompoundPolygon(dc, points, count, nullptr, nullptr, nullptr);
            ReversePoints(points, size_t(count));
        }
        break;
    default:
        break;
    }
}

// Strokes the curve of an arc. Its last point is the centre, which is left out of every call here.
void TCDrawObj::StrokeArcGdi(fw::DC& dc, TPoint* points, int count)
{
    const int n = count - 1; // without the centre
    if (n < 1)
        return;
    if (m_pen.m_style >= 0 && m_pen.m_style <= 5) {
        if (m_pen.m_pattern == 1)
            StrokeCurveGdi(dc, points, n);
        else
            StrokeCurveWithDescGdi(dc, points, n);
    } else if (IsCompound(m_pen.m_style)) {
        TCDPenStroke s(m_pen);
        // Reversed for the compound strokers and restored below, because StrokePieGdi goes on to
        // use the same array for the radii.
        ReversePoints(points, size_t(n));
        if (dc.IsPrinting())
            s.DrawCompoundRowsCurve(dc, points, n);
        else
            s.DrawCompoundCurve(dc, points, n, nullptr);
        ReversePoints(points, size_t(n));
    }
}

// A pie is an arc plus its two straight sides. With fewer than three points there are no sides to
// draw.
void TCDrawObj::StrokePieGdi(fw::DC& dc, TPoint* points, int count)
{
    StrokeArcGdi(dc, points, count);
    if (count < 3)
        return;
    TCDPenStroke s(m_pen);
    // Curve start, centre, curve end: one line with a corner at the centre, so the two sides join
    // there.
    const TPoint radii[3] = {points[0], points[count - 1], points[count - 2]};
    // The stamped polyline draws with the tools selected here, so the selection must surround it
    // and be undone afterwards.
    s.SelectDrawingTools(dc);
    s.DrawStampedPolyline(dc, radii, 3);
    s.RestoreDrawingTools(dc);
}

// Follows StrokeArcGdi but uses every point, since an ellipse has no centre stored at its end.
void TCDrawObj::StrokeEllipseGdi(fw::DC& dc, TPoint* points, int count)
{
    if (m_pen.m_style >= 0 && m_pen.m_style <= 5) {
        if (m_pen.m_pattern == 1)
            StrokeCurveGdi(dc, points, count);
        else
            StrokeCurveWithDescGdi(dc, points, count);
    } else if (IsCompound(m_pen.m_style)) {
        TCDPenStroke s(m_pen);
        ReversePoints(points, size_t(count));
        if (dc.IsPrinting())
            s.DrawCompoundRowsPolygon(dc, points, count);
        else
            s.DrawCompoundPolygon(dc, points, count, nullptr, nullptr, nullptr);
        ReversePoints(points, size_t(count));
    }
}

// Two points make a plain line even if the polygon is marked as closed or curved. Otherwise the
// two flags choose among four strokers.
void TCDrawObj::StrokePolyGdi(fw::DC& dc, TPoint* points, int count)
{
    if (m_points.size() == 2)
        StrokeOpenPolylineGdi(dc, points, count);
    else if (m_closed)
        m_curved ? StrokeClosedCurveGdi(dc, points, count) : StrokeClosedPolygonGdi(dc, points, count);
    else
        m_curved ? StrokeOpenCurveGdi(dc, points, count) : StrokeOpenPolylineGdi(dc, points, count);
}

void TCDrawObj::StrokeCurveGdi(fw::DC& dc, TPoint* points, int count)
{
    TCDPenStroke s(m_pen);
    if (m_pen.m_style == 1)
        s.DrawCurve(dc, points, count, nullptr);
    else
        s.DrawDottedCurve(dc, points, count, nullptr);
}

// Differs from StrokeCurveGdi in giving the stroker a description of the shape. Arcs and ellipses
// use it for patterns other than 1.
void TCDrawObj::StrokeCurveWithDescGdi(fw::DC& dc, TPoint* points, int count)
{
    tagSHAPEDESC d;
    DescribeShape(d, 16, 16);
    TCDPenStroke s(m_pen);
    if (m_pen.m_style == 1)
        s.DrawCurve(dc, points, count, &d);
    else
        s.DrawDottedCurve(dc, points, count, &d);
}

void TCDrawObj::StrokeOpenPolylineGdi(fw::DC& dc, TPoint* points, int count)
{
    TCDPenStroke s(m_pen);
    switch (StyleGroup(m_pen.m_style)) {
    case 0: s.DrawPolyline(dc, points, count); break;
    case 1: s.DrawDashedPolyline(dc, points, count); break;
    case 2: s.DrawCompoundPolyline(dc, points, count, nullptr, nullptr, nullptr, 0); break;
    default: break;
    }
}

void TCDrawObj::StrokeClosedPolygonGdi(fw::DC& dc, TPoint* points, int count)
{
    TCDPenStroke s(m_pen);
    switch (StyleGroup(m_pen.m_style)) {
    case 0: s.DrawPolygon(dc, points, count, nullptr); break;
    case 1: s.DrawDashedPolygon(dc, points, count, nullptr); break;
    case 2: s.DrawCompoundPolygon(dc, points, count, nullptr, nullptr, nullptr); break;
    default: break;
    }
}

// The device points of a curve are already flattened, so a compound pen can follow them as a
// polyline, with no curve variant needed.
void TCDrawObj::StrokeOpenCurveGdi(fw::DC& dc, TPoint* points, int count)
{
    TCDPenStroke s(m_pen);
    switch (StyleGroup(m_pen.m_style)) {
    case 0: s.DrawCurve(dc, points, count, nullptr); break;
    case 1: s.DrawDottedCurve(dc, points, count, nullptr); break;
    case 2: s.DrawCompoundPolyline(dc, points, count, nullptr, nullptr, nullptr, 0); break;
    default: break;
    }
}

void TCDrawObj::StrokeClosedCurveGdi(fw::DC& dc, TPoint* points, int count)
{
    TCDPenStroke s(m_pen);
    switch (StyleGroup(m_pen.m_style)) {
    case 0: s.DrawCurve(dc, points, count, nullptr); break;
    case 1: s.DrawDottedCurve(dc, points, count, nullptr); break;
    case 2: s.DrawCompoundPolygon(dc, points, count, nullptr, nullptr, nullptr); break;
    default: break;
    }
}

// Strokes the object from desc where one is given, and otherwise with the GDI strokers from its
// device points. The arrowheads shorten m_points for the duration of the call, so the copy in
// original must be written back before returning.
void TCDrawObj::DrawGdiPlusPath(fw::DC& dc, int roundFlag, tagSHAPEDESC* desc)
{
    if (m_pen.m_style == 0 || m_pen.GetLineCode(false) == 0 || m_pen.m_pattern == 0 || m_points.empty())
        return;
    const size_t n = m_points.size();
    const bool arrowKind = m_kind == kLine || m_kind == kArc || (m_kind == kPoly && !m_closed);
    const bool hasStart = arrowKind && GetStartArrow() != 0, hasEnd = arrowKind && GetEndArrow() != 0;
    // Which points carry the heads, and the neighbours they point along.
    size_t startAt = 0, endAt = n - 1;
    if (m_kind == kArc && n >= 2)
        endAt = n - 2;
    // Directions are read from this copy as well: on a line with two heads, the second end must
    // not be aimed at the first one after it has been moved.
    const std::vector<TPoint> original = m_points;
    const int32_t width = m_pen.GetLineCode(false);
    const int32_t perInch = fw::MulDiv(m_dpiY, m_zoom, 100);
    if ((hasStart || hasEnd) && n >= 2) {
        if (hasStart) {
            m_startArrow.SetSizeFromWidth(dc, width, perInch);
            m_startArrow.ShortenLineEnd(m_points[startAt], original[startAt + 1]);
        }
        if (hasEnd && endAt >= 1) {
            m_endArrow.SetSizeFromWidth(dc, width, perInch);
            m_endArrow.ShortenLineEnd(m_points[endAt], original[endAt - 1]);
        }
        // The cached points still have the full length, and must be rebuilt from the shortened
        // ends.
        m_devicePoints.clear();
    }
    if (m_devicePoints.empty())
        BuildDevicePoints();
    std::vector<TPoint> P = m_devicePoints;
    const bool printing = dc.IsPrinting();
    if (desc && !P.empty()) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        bool closed = true;
        // The box comes from whichever validity flag is set, so the description has to have been
        // through a fill pass first. Lines and polygons have no box and use the points.
        const tagSHAPEDESC::Box* box = desc->ellipseValid ? &desc->ellipseBox
                                       : desc->rectValid ? &desc->rectBox
                                       : desc->roundRectValid ? &desc->roundRectBox
                                       : desc->pieValid ? &desc->pieBox
                                       : desc->arcValid ? &desc->arcBox : nullptr;
        QRectF r = box ? QRectF(box->x + 0.5, box->y + 0.5, box->width, box->height) : QRectF();
        QTransform world;
        if (desc->pointDefined && m_kind >= kRectangle && m_kind <= kEllipse) {
            // Built about the origin at the unturned size, then turned and slanted into place.
            const double w = desc->unrotatedRect[2] - desc->unrotatedRect[0];
            const double h = desc->unrotatedRect[3] - desc->unrotatedRect[1];
            const double cx = (desc->boundsRect[0] + desc->boundsRect[2]) / 2.0 + 0.5;
            const double cy = (desc->boundsRect[1] + desc->boundsRect[3]) / 2.0 + 0.5;
            world.translate(cx, cy);
            // Qt applies the step added last first: the shape is slanted, then turned, then moved
            // to its centre. Its rotation runs clockwise on screen, so an angle of 30 the other
            // way is passed as 330.
            world.rotate(360 - desc->rotation);
            world.shear(desc->shearX, desc->shearY);
            // The ellipse of an arc is twice the size of the arc's own box, the same rule as in
            // DescribeTurnedShape.
            r = m_kind == kArc ? QRectF(-w, -h, 2 * w, 2 * h) : QRectF(-w / 2, -h / 2, w, h);
        }
        switch (m_kind) {
        case kLine: {
            const TPoint& a = P.size() <= 2 ? P.back() : P.front();
            const TPoint& b = P.size() <= 2 ? P.front() : P.back();
            path.moveTo(Centre(a));
            path.lineTo(Centre(b));
            closed = false;
            break;
        }
        case kRectangle:
            path.addRect(r);
            break;
        case kRoundRect: {
            // Radii beyond half a side are cut back, which keeps the corners from overlapping.
            const double rx = std::min<double>(desc->radiusX, r.width() / 2), ry = std::min<double>(desc->radiusY, r.height() / 2);
            path.addRoundedRect(r, rx, ry);
            break;
        }
        case kEllipse:
            path.addEllipse(r);
            break;
        case kArc:
            // Path angles run counterclockwise, those of the description clockwise, hence the
            // signs. The move comes first so that no line is drawn from the origin to the start of
            // the arc.
            path.arcMoveTo(r, -desc->arcStart);
            path.arcTo(r, -desc->arcStart, -desc->arcSweep);
            closed = false;
            break;
        case kPie:
            path.moveTo(r.center());
            path.arcTo(r, -desc->pieStart, -desc->pieSweep);
            path.closeSubpath();
            break;
        default:
            closed = desc->closed != 0;
            AppendFigure(path, P, P.size(), false, closed);
            break;
        }
        if (!world.isIdentity())
            path = world.map(path);
        GpStroke(dc, path, m_pen, m_pen.GetLineCode(printing), m_pen.m_pattern == 2 ? m_pen.m_color : m_pen.m_backColor,
                 m_pen.m_backColor, m_pen.m_color, 255, closed, false);
    } else if (!P.empty()) {
        TPoint* p = P.data();
        const int count = int(P.size());
        switch (m_kind) {
        case kLine: StrokeLineGdi(dc, p, count); break;
        case kRectangle:
        case kRoundRect: StrokeRectGdi(dc, p, count, roundFlag); break;
        case kArc: StrokeArcGdi(dc, p, count); break;
        case kPie: StrokePieGdi(dc, p, count); break;
        case kEllipse: StrokeEllipseGdi(dc, p, count); break;
        case kPoly: StrokePolyGdi(dc, p, count); break;
        default: break;
        }
    }
    m_points = original;
    // The cache was built from shortened ends, so it no longer fits the points just restored.
    if (hasStart || hasEnd)
        m_devicePoints.clear();
    if (hasStart && n >= 2)
        m_startArrow.DrawAt(dc, original[startAt].x, original[startAt].y, original[startAt + 1].x,
                            original[startAt + 1].y, m_pen, 0);
    if (hasEnd && endAt >= 1)
        m_endArrow.DrawAt(dc, original[endAt].x, original[endAt].y, original[endAt - 1].x, original[endAt - 1].y,
                          m_pen, 0);
}

// Fills all figures of an outline through the fill renderers. Curves are flattened first, since
// the renderers take polygons with a count for each. Kinds 0 and 21 are not painted.
void TCDrawObj::FillShape(fw::DC& dc, const TCPathFlattener& outline, const TCDBrush& fill, int passValue,
                          tagSHAPEDESC* desc)
{
    if (outline.m_figureCount < 1 || fill.m_fillKind == 0 || fill.m_fillKind == 21)
        return;
    std::vector<TPoint> pts;
    std::vector<int32_t> counts;
    FlattenOutline(outline, pts, counts);
    if (pts.empty())
        return;
    TCDBrushFill f(fill);
    f.FillPolyPolygon(dc, pts.data(), counts.data(), int(counts.size()), 1, passValue, desc);
}

// Draws a solid line of the given width and colour and ignores the object's own pen. Fewer than
// two points or a null pointer draw nothing.
void TCDrawObj::DrawPlainPolyline(fw::DC& dc, int32_t width, uint32_t colour, const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Solid(colour, width));
    const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Null());
    std::vector<QPoint> q;
    q.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        q.emplace_back(points[i].x, points[i].y);
    dc.Polyline(q);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Strokes an outline with GDI. Curves with a plain pen go out as Bezier records. Everything else
// becomes a polyline of the first figure, stroked by kind and pen style, with the shadow's offset
// added if desc asks for it.
void TCDrawObj::DrawSegments(fw::DC& dc, TCPathFlattener& outline, const TCDPen& pen, tagSHAPEDESC* desc)
{
    const bool printing = dc.IsPrinting();
    if (NothingToStroke(pen, printing) || outline.m_figureCount < 1 || m_kind < kLine || m_kind > kPoly)
        return;
    const int dx = desc && desc->shadowPass ? desc->shadowDx : 0;
    const int dy = desc && desc->shadowPass ? desc->shadowDy : 0;
    const bool bezier = outline.m_bezierForm;
    if (bezier && (pen.m_pattern == 1 || pen.m_pattern == 2)) {
        // Curves of a plain pen go to GDI as they are.
        std::vector<std::vector<TPoint>> figures;
        for (int f = 0; f < outline.m_figureCount; ++f) {
            std::vector<TPoint> pts = outline.Figure(f);
            // The first figure of an arc loses the two cubics that close it to the centre,
            // otherwise its radii would be stroked too.
            if (m_kind == kArc && f == 0)
                pts.resize(ArcLineCount(pts.size(), true));
            figures.push_back(std::move(pts));
        }
        TCDPen solid = pen;
        solid.m_style = 1;
        solid.m_pattern = 2;
        GdiStroke(dc, figures, solid, std::max(pen.GetLineCode(false), 1), true, dx, dy);
        return;
    }
    std::vector<TPoint> P = outline.Figure(0);
    TPoint centre{};
    const bool wedge = m_kind == kArc || m_kind == kPie;
    if (bezier) {
        // A patterned curve is stroked along its flattened line; arcs and pies keep their centre last.
        if (wedge && P.size() >= 7)
            centre = P[P.size() - 4];
        // The centre was saved just above, because this cuts it off together with the closing
        // cubics. Flattened as well, those would appear as part of the curve.
        if (wedge)
            P.resize(ArcLineCount(P.size(), true));
        TCPathFlattener curve;
        curve.SetPolyline(P);
        // SetPolyline is given the control points, and this flag tells FlattenOutline to read them
        // as cubics.
        curve.m_bezierForm = 1;
        std::vector<int32_t> counts;
        FlattenOutline(curve, P, counts);
        // Puts the centre back as the last point, the layout a polyline outline has anyway. The
        // cases below can then leave out one point for both forms.
        if (wedge)
            P.push_back(centre);
    }
    // Moved after flattening, so that the centre gets the offset together with the curve.
    for (TPoint& p : P)
        p = {p.x + dx, p.y + dy};
    int n = int(P.size());
    if (n < 1)
        return;
    TCDPenStroke s(pen);
    const int style = pen.m_style;
    const int group = style == 1 ? 0 : (style >= 2 && style <= 5) ? 1 : IsCompound(style) ? 2 : -1;
    if (group < 0)
        return;
    TPoint* p = P.data();
    auto open = [&](int count) {
        if (group == 0)
            s.DrawPolyline(dc, p, count);
        else if (group == 1)
            s.DrawDashedPolyline(dc, p, count);
        else
            s.DrawCompoundPolyline(dc, p, count, nullptr, nullptr, nullptr, 0);
    };
    switch (m_kind) {
    case kLine:
        open(n);
        break;
    case kRectangle:
    case kRoundRect:
        if (group == 0) {
            s.DrawPolygon(dc, p, n, desc);
        } else if (group == 1) {
            // A plain rectangle has four points, or five when the first is repeated at the end.
            // More than that means rounded corners, which need dashes running along the curve and
            // a separate closing side.
            if (n > 4 + (P.front() == P.back() ? 1 : 0)) {
                s.DrawDottedCurve(dc, p, n, nullptr);
                const TPoint closing[2] = {P.back(), P.front()};
                s.DrawDottedCurve(dc, closing, 2, nullptr);
            } else {
                s.DrawDashedPolygon(dc, p, n, desc);
            }
        } else {
            if (GetCornerRadius() != 0)
                ReversePoints(P);
            s.DrawCompoundPolygon(dc, p, n, nullptr, nullptr, desc);
        }
        break;
    case kArc:
    case kPie:
    case kEllipse: {
        // Arcs and pies keep the centre in the last place and an ellipse does not, so one point
        // less is stroked for the first two.
        const int count = wedge ? n - 1 : n;
        if (group == 0) {
            s.DrawCurve(dc, p, count, nullptr);
        } else if (group == 1) {
            s.DrawDottedCurve(dc, p, count, nullptr);
        } else {
            if (m_kind == kArc)
                ReversePoints(p, size_t(std::max(count, 0)));
            if (printing)
                s.DrawCompoundRowsCurve(dc, p, count);
            else
                s.DrawCompoundCurve(dc, p, count, m_kind == kArc ? nullptr : desc);
        }
        if (m_kind == kPie && n >= 3) {
            // The two radii: from the curve's start through the centre to its end.
            const TPoint radii[3] = {P[0], P[size_t(n - 1)], P[size_t(n - 2)]};
            s.SelectDrawingTools(dc);
            s.DrawStampedPolyline(dc, radii, 3);
            s.RestoreDrawingTools(dc);
        }
        break;
    }
    case kPoly: {
        // Two points cannot enclose anything, so such a polygon is stroked as an open line even if
        // it is marked as closed.
        const bool closed = m_closed != 0 && n > 2;
        // Curved open polygons go to the curve strokers. Compound pens are excluded, as they are
        // handled by the polyline branch below.
        if (!closed && m_curved && n > 2 && group != 2) {
            if (group == 0)
                s.DrawCurve(dc, p, n, nullptr);
            else
                s.DrawDottedCurve(dc, p, n, nullptr);
        } else if (!closed) {
            open(n);
        } else if (group == 0) {
            if (m_curved)
                s.DrawCurve(dc, p, n, nullptr);
            else
                s.DrawPolygon(dc, p, n, nullptr);
        } else if (group == 1) {
            if (m_curved)
                s.DrawDottedCurve(dc, p, n, nullptr);
            else
                s.DrawDashedPolygon(dc, p, n, nullptr);
        } else {
            s.DrawCompoundPolygon(dc, p, n, nullptr, nullptr, nullptr);
        }
        break;
    }
    default:
        break;
    }
}

// Puts the heads on the ends of an outline that is already in device units. Each head needs a tip
// and a second point to point away from, and the work here lies in finding the latter for each
// kind of outline. Closed shapes get none.
void TCDrawObj::DrawArrowheads(fw::DC& dc, const TCPathFlattener& outline, TCDArrow& startArrow, TCDArrow& endArrow,
                               const TCDPen& pen, const tagSHAPEDESC* desc)
{
    if (outline.m_figureCount < 1)
        return;
    std::vector<TPoint> P = outline.Figure(0);
    const int n = int(P.size());
    if (n < 2)
        return;
    if (desc && desc->shadowPass)
        for (TPoint& p : P) {
            p.x += desc->shadowDx;
            p.y += desc->shadowDy;
        }
    const bool b = outline.m_bezierForm;
    // i counts from the start and e from the end. In a polyline the neighbours are at 1 and n - 2;
    // in Bezier form points further along are taken, as control points lie between.
    int i = b ? 4 : 1, e = b ? 3 : 2;
    int startTip = 0, startDir = 0, endTip = n - 1, endDir = 0;
    switch (m_kind) {
    case kLine:
        startDir = i;
        endDir = n - e;
        break;
    case kArc:
        // The last six points close the arc to its centre, so the tip is the seventh from the end:
        // index 6 of 13, with its direction taken from index 1.
        if (b) {
            startDir = 4;
            endTip = n - 7;
            endDir = n - 12;
        } else {
            startDir = 1;
            endTip = n - 2;
            endDir = n - 3;
        }
        break;
    case kPoly:
        if (m_closed)
            return;
        if (m_curved) {
            i = 7;
            e = 6;
        } else if (b && n > 5) {
            i = 4;
            e = 5;
        } else if (!b && n > 3) {
            i = 2;
            e = 3;
        }
        startDir = i;
        endDir = n - e;
        break;
    default:
        return;
    }
    // The chosen indices suit longer outlines and may lie outside a short one. For a line of four
    // Bezier points index 4 becomes 3, the other end.
    auto clampIndex = [n](int k) { return std::clamp(k, 0, n - 1); };
    // Whether a head is drawn depends on the object, but its size and shape come from the arrows
    // passed in, which are scaled for the device.
    if (GetStartArrow() != 0) {
        const TPoint& t = P[size_t(clampIndex(startTip))];
        const TPoint& d = P[size_t(clampIndex(startDir))];
        startArrow.DrawAt(dc, t.x, t.y, d.x, d.y, pen, 0);
    }
    if (GetEndArrow() != 0) {
        const TPoint& t = P[size_t(clampIndex(endTip))];
        const TPoint& d = P[size_t(clampIndex(endDir))];
        endArrow.DrawAt(dc, t.x, t.y, d.x, d.y, pen, 0);
    }
}

// ---- metafile passes ----------------------------------------------------------------------------

void TCDrawObj::DrawMetafileShadow(fw::DC& dc, const TCDrawContext&, const TCPathFlattener& first,
                                   const TCPathFlattener& second, const TCDPen& pen, const TCDBrush& fill,
                                   const TCDShade& shade, TCDArrow& startArrow, TCDArrow& endArrow)
{
    if (!shade.m_shown)
        return;
    TCDPen p = pen;
    if (IsCompound(p.m_style))
        p.m_style = 1;
    // The width is raised to at least 1, so a hairline casts a shadow as well.
    p.m_width = std::max(p.GetLineCode(dc.IsPrinting()), 1);
    p.m_color = shade.m_color;
    p.m_backColor = 0xFFFFFF;
    p.m_pattern = shade.m_kind;
    TCDBrush f;
    f.m_fillKind = std::min(fill.m_fillKind, 1);
    f.m_foreColor = shade.m_color;
    f.m_pattern = shade.m_kind;
    f.m_opacity = fill.m_opacity;
    if (f.m_fillKind == 1 && f.m_pattern == 0)
        f.m_fillKind = 0;
    // The metafile strokers and fills are called without a description, so copies of the outlines
    // are moved here. The arrowheads get the offset through d instead and are given the outline as
    // it stands.
    auto moved = [&](const TCPathFlattener& o) {
        TCPathFlattener m = o;
        for (TPoint& q : m.m_points) {
            q.x += shade.m_offsetX;
            q.y += shade.m_offsetY;
        }
        return m;
    };
    // A translucent shape casts no outline shadow. Arcs are exempt here together with lines.
    if (m_brush.m_opacity == 255 || m_kind == kLine || m_kind == kArc)
        StrokeMetafileOutline(dc, moved(first), p);
    tagSHAPEDESC d;
    d.shadowPass = 1;
    d.shadowDx = shade.m_offsetX;
    d.shadowDy = shade.m_offsetY;
    DrawArrowheads(dc, second, startArrow, endArrow, p, &d);
    FillWithBrush(dc, moved(second), f, dc.IsPrinting() ? 1 : 0);
}

void TCDrawObj::StrokeMetafileOutline(fw::DC& dc, const TCPathFlattener& outline, const TCDPen& pen)
{
    // DrawSegments takes an outline it may change, hence the copy.
    TCPathFlattener copy = outline;
    DrawSegments(dc, copy, pen, nullptr);
}

void TCDrawObj::FillWithBrush(fw::DC& dc, const TCPathFlattener& outline, const TCDBrush& fill, int printing)
{
    if (m_kind == kLine)
        return;
    FillShape(dc, outline, fill, printing, nullptr);
}

// ---- arrowheads ---------------------------------------------------------------------------------

void TCDArrow::DrawAt(fw::DC& dc, int32_t tipX, int32_t tipY, int32_t dirX, int32_t dirY, const TCDPen& pen,
                      int32_t outlineWidth)
{
    // Style 0 is no head, and the stored tip is then left as it was.
    if (m_style == 0)
        return;
    m_tipX = tipX;
    m_tipY = tipY;
    m_dirX = dirX;
    m_dirY = dirY;
    int headCount = 0;
    TPoint shaftEnd;
    // BuildGeometry reads the tip and direction just stored. The first headCount points form the
    // head, and any after them belong to the shaft.
    const std::vector<TPoint> pts = BuildGeometry(headCount, shaftEnd);
    Draw(dc, pts, headCount, pen.m_color, pen.m_backColor, pen.m_pattern, outlineWidth);
    // After drawing, the tip fields hold the point where the shaft ends and no longer the tip. A
    // new call has to pass the position again, as all callers here do.
    m_tipX = shaftEnd.x;
    m_tipY = shaftEnd.y;
}

void TCDArrow::Draw(fw::DC& dc, const std::vector<TPoint>& points, int headCount, uint32_t colour,
                    uint32_t secondColour, uint8_t pattern, int32_t outlineWidth)
{
    // All pens and brushes selected below are undone by the matching RestoreDC, so none is put
    // back singly.
    const int saved = dc.SaveDC();
    const int w = outlineWidth < 600 ? 1 : 2;
    const bool ellipse = m_style == 5 || m_style == 6 || m_style == 14 || m_style == 15;
    headCount = std::min(headCount, int(points.size()));
    std::vector<QPoint> head;
    for (int i = 0; i < headCount; ++i)
        head.emplace_back(points[size_t(i)].x, points[size_t(i)].y);
    auto shape = [&]() {
        if (head.empty())
            return;
        // For these styles the head consists of two opposite corners of the ellipse's box. They
        // are put in order first, because a head may point in any direction.
        if (ellipse && head.size() >= 2) {
            const QRect r = QRect(head[0], head[1]).normalized();
            dc.Ellipse(r.left(), r.top(), r.right(), r.bottom());
        } else {
            dc.Polygon(head);
        }
    };
    // Hollow heads are filled with the second colour and outlined in the first, so the line behind
    // does not show through them.
    if (IsHollowStyle(m_style) || m_style == 9) {
        dc.SelectBrush(fw::LogBrush::Solid(secondColour));
        dc.SelectPen(fw::LogPen::Solid(colour, 1));
        shape();
    } else {
        if (!head.empty() && pattern > 2)
            dc.SelectBrush(fw::LogBrush::Pattern(PatternTile(pattern, colour, secondColour, dc.IsPrinting())));
        else
            dc.SelectBrush(fw::LogBrush::Solid(colour));
        dc.SelectPen(fw::LogPen::Null());
        shape();
        // The fill was made without a pen, and a plain head now gets its outline in the same
        // colour. A patterned head stays without, as a solid rim would stand out.
        if (!head.empty() && pattern <= 2) {
            dc.SelectPen(fw::LogPen::Solid(colour, w));
            dc.SelectBrush(fw::LogBrush::Null());
            shape();
        }
    }
    // Styles from 9 up may bring two points more than the head, which are joined by a line.
    if (m_style >= 9 && int(points.size()) >= headCount + 2) {
        dc.SelectPen(fw::LogPen::Solid(colour, w));
        const TPoint& a = points[size_t(headCount)];
        const TPoint& b = points[size_t(headCount + 1)];
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    }
    dc.RestoreDC(saved);
}

// ---- lines --------------------------------------------------------------------------------------

void TCDrawLine::Draw(fw::DC& dc, int, tagSHAPEDESC*)
{
    // The drawing moves the points for the shadow and shortens the ends, so it is given a copy.
    std::vector<TPoint> pts = m_points;
    DrawLineWithAttributes(dc, pts, m_pen, m_brush, m_shade);
}

// Draws the line at the zoom of the context. Points, pen and shadow are scaled into locals, while
// the fields that the arrowheads read are set on the object and put back at the end. With fewer
// than two points it returns false before changing anything.
bool TCDrawLine::DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode, tagSHAPEDESC*)
{
    if (m_points.size() < 2)
        return false;
    TCGrapAtt saved;
    GetGrapAtt(saved);
    m_startArrow.m_style = m_extra1;
    m_endArrow.m_style = m_extra2;
    // The divisor 144000 is 1440 units per inch times 100 percent. At 96 dpi and zoom 100 the
    // factor is 9600, and 1440 units become 96 pixels.
    const int32_t mx = ctx.dpiX * ctx.zoom, my = ctx.dpiY * ctx.zoom;
    const TPoint offsetWas = m_deviceOffset;
    const int32_t x0 = fw::MulDiv(rect.left, mx, 144000) + ctx.originX;
    const int32_t y0 = ctx.ToDeviceY(rect.top, true);
    SetOffset(x0, y0);
    // The arrowheads and the width clamp read the object's zoom: the context's for this call.
    const int32_t zoomWas = m_zoom, dpiXWas = m_dpiX, dpiYWas = m_dpiY, zoomSetWas = m_zoomSet;
    SetZoom(ctx.dpiX, ctx.dpiY, ctx.zoom);

    TCDPen pen;
    pen.m_style = m_pen.m_style;
    pen.m_width = m_pen.m_width;
    pen.m_color = m_pen.m_color;
    pen.m_backColor = m_pen.m_backColor;
    pen.m_pattern = m_pen.m_pattern;
    pen.m_endShape = m_pen.m_endShape;
    pen.UpdateWidthMetrics();
    const int32_t w = pen.GetLineCode(false);
    // A visible line keeps at least one pixel at small zooms, while a width of 0 stays 0 and
    // remains invisible. The larger of the two directions counts when their resolutions differ.
    if (pen.m_style != 0 && w != 0) {
        pen.m_width = std::max({fw::MulDiv(w, mx, 144000), fw::MulDiv(w, my, 144000), 1});
        pen.UpdateWidthMetrics();
    }
    TCDShade shade;
    shade.m_color = m_shade.m_color;
    shade.m_kind = m_shade.m_kind;
    shade.m_shown = m_shade.m_shown;
    // Scaled to device units like the points, otherwise the shadow would keep its distance in
    // pixels while the line grows with the zoom.
    shade.m_offsetX = m_shade.m_offsetX ? int16_t(fw::MulDiv(m_shade.m_offsetX, mx, 144000)) : int16_t(0);
    shade.m_offsetY = m_shade.m_offsetY ? int16_t(fw::MulDiv(m_shade.m_offsetY, my, 144000)) : int16_t(0);
    std::vector<TPoint> pts;
    pts.reserve(m_points.size());
    for (const TPoint& p : m_points)
        pts.push_back({fw::MulDiv(p.x, mx, 144000) + x0, fw::MulDiv(p.y, my, 144000) + y0});
    // The frame drawing asks for the shadow alone in its graphic pass and for the line without
    // its shadow in picture frames: a line honours the mode like every other shape, so that it is
    // not drawn twice over (which darkens its smoothed edges and its shadow).
    const int32_t modeWas = m_drawMode;
    m_drawMode = mode;
    DrawLineWithAttributes(dc, pts, pen, m_brush, shade);
    m_drawMode = modeWas;

    m_zoom = zoomWas;
    m_dpiX = dpiXWas;
    m_dpiY = dpiYWas;
    m_zoomSet = zoomSetWas;
    m_deviceOffset = offsetWas;
    SetGrapAtt(saved);
    return true;
}

// Enters the width in use in the caller's pen and shade, then draws the shadow and the line as the
// mode allows. Mode 1 skips the shadow, mode 2 the line.
void TCDrawLine::DrawLineWithAttributes(fw::DC& dc, std::vector<TPoint>& points, TCDPen& pen, const TCDBrush&,
                                        TCDShade& shade)
{
    pen.m_dashUnit = ClampDeviceWidth(pen.GetLineCode(dc.IsPrinting()));
    shade.m_deviceLineWidth = pen.m_dashUnit;
    if (m_drawMode != 1)
        DrawLineShadow(dc, points, pen, shade);
    if (m_drawMode != 2)
        DrawLineBody(dc, points, pen);
}

void TCDrawLine::DrawLineShadow(fw::DC& dc, std::vector<TPoint>& points, const TCDPen& pen, const TCDShade& shade)
{
    if (!shade.m_shown || pen.m_style == 0 || shade.m_kind == 0)
        return;
    // A compound pen goes on even with width 0, the same exception as in NothingToStroke.
    if (!IsCompound(pen.m_style) && pen.m_width == 0)
        return;
    TCDPen sp;
    sp.m_style = IsCompound(pen.m_style) ? 1 : pen.m_style;
    sp.m_width = pen.GetLineCode(dc.IsPrinting());
    sp.UpdateWidthMetrics();
    sp.m_dashUnit = pen.m_dashUnit;
    sp.m_color = shade.m_color;
    sp.m_backColor = 0xFFFFFF;
    sp.m_pattern = shade.m_kind;
    sp.m_endShape = pen.m_endShape;
    // Moves the caller's points for the shadow and moves them back below. This works out because
    // DrawLineBody returns them with their ends restored, so the offset taken off is exactly the
    // one added.
    for (TPoint& p : points)
        p = {p.x + shade.m_offsetX, p.y + shade.m_offsetY};
    DrawLineBody(dc, points, sp);
    for (TPoint& p : points)
        p = {p.x - shade.m_offsetX, p.y - shade.m_offsetY};
}

// Draws the line and its heads with the pen given, which is the shadow's pen in the shadow pass.
// The first two points are changed on the way and restored before the return.
void TCDrawLine::DrawLineBody(fw::DC& dc, std::vector<TPoint>& points, const TCDPen& pen)
{
    const bool printing = dc.IsPrinting();
    const int32_t width = pen.GetLineCode(printing);
    if (pen.m_style == 0 || width == 0 || pen.m_pattern == 0 || points.size() < 2)
        return;
    // Each end is shortened towards the other's true position, and the heads are placed by these
    // copies. Without the shortening a thick line would show beyond the tip of its head.
    const TPoint first = points[0], second = points[1];
    const bool hasStart = GetStartArrow() != 0, hasEnd = GetEndArrow() != 0;
    const int32_t perInch = fw::MulDiv(m_dpiY, m_zoom, 100);
    if (hasStart) {
        m_startArrow.SetSizeFromWidth(dc, width, perInch);
        m_startArrow.ShortenLineEnd(points[0], second);
    }
    if (hasEnd) {
        m_endArrow.SetSizeFromWidth(dc, width, perInch);
        m_endArrow.ShortenLineEnd(points[1], first);
    }
    TCDPenStroke s(pen);
    TPoint* p = points.data();
    const int n = int(points.size());
    const int type = GetDcObjectType(dc);
    if (IsCompound(pen.m_style)) {
        // Passes the line's own setting for the gaps to the stroker, for this one call.
        s.m_transparentGaps = m_lineValue;
        s.DrawCompoundPolyline(dc, p, n, nullptr, nullptr, nullptr, 0);
        s.m_transparentGaps = 0;
    } else if (type == 4 || type == 12) {
        s.DrawPathPolyline(dc, p, n);
    } else if (pen.m_style == 1) {
        s.DrawPolyline(dc, p, n);
    } else if (pen.m_style >= 2 && pen.m_style <= 5) {
        s.DrawDashedPolyline(dc, p, n);
    }
    if (hasStart)
        m_startArrow.DrawAt(dc, first.x, first.y, second.x, second.y, pen, 0);
    if (hasEnd)
        m_endArrow.DrawAt(dc, second.x, second.y, first.x, first.y, pen, 0);
    points[0] = first;
    points[1] = second;
}

// ---- connectors ---------------------------------------------------------------------------------

bool TCLinker::DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int, tagSHAPEDESC*)
{
    // While a backup is held nothing is drawn, but the caller is told that the object has been
    // dealt with.
    if (m_backupHeld)
        return true;
    TCGrapAtt saved;
    GetGrapAtt(saved);
    m_startArrow.m_style = m_extra1;
    m_endArrow.m_style = m_extra2;
    // Taken before m_points is overwritten with device coordinates further down.
    GeometrySnapshot snap(*this);
    const int32_t zoomWas = m_zoom, dpiXWas = m_dpiX, dpiYWas = m_dpiY;
    const int32_t mx = ctx.dpiX * ctx.zoom, my = ctx.dpiY * ctx.zoom;
    const int32_t w = m_pen.GetLineCode(dc.IsPrinting());
    // Scales the object's own pen here, unlike TCDrawLine, which scales a local one. The
    // attributes saved above bring the page width back after drawing.
    if (w != 0) {
        m_pen.m_width = std::max({fw::MulDiv(w, mx, 144000), fw::MulDiv(w, my, 144000), 1});
        m_pen.UpdateWidthMetrics();
    }
    m_shade.m_offsetX = int16_t(fw::MulDiv(m_shade.m_offsetX, mx, 144000));
    m_shade.m_offsetY = int16_t(fw::MulDiv(m_shade.m_offsetY, my, 144000));
    // Frame position and point are added before scaling. Two connectors that meet at one place on
    // the page therefore land on the same pixel, whatever frames they belong to.
    for (TPoint& p : m_points)
        p = {fw::MulDiv(rect.left + p.x, mx, 144000) + ctx.originX, fw::MulDiv(rect.top + p.y, my, 144000) + ctx.originY};
    m_zoom = ctx.zoom;
    m_dpiX = ctx.dpiX;
    m_dpiY = ctx.dpiY;
    // The connector finds its scale in the three fields set above, since it is passed no context.
    DrawConnector(dc);
    m_zoom = zoomWas;
    m_dpiX = dpiXWas;
    m_dpiY = dpiYWas;
    SetGrapAtt(saved);
    return true;
}

// Draws the route of a connector from points already in device units: first the shadow if there is
// one, then the line, each followed by its heads.
void TCLinker::DrawConnector(fw::DC& dc)
{
    const int type = GetDcObjectType(dc);
    const bool metafile = type == 4 || type == 12;
    const bool printing = dc.IsPrinting();
    std::vector<TPoint> pts = CopyPoints();
    const int32_t width = m_pen.GetLineCode(printing);
    if (pts.size() < 2 || width == 0 || m_pen.m_pattern == 0 || m_pen.m_style == 0)
        return;
    m_pen.m_dashUnit = ClampDeviceWidth(width);
    m_shade.m_deviceLineWidth = m_pen.m_dashUnit;
    const size_t n = pts.size();
    const int32_t perInch = fw::MulDiv(m_dpiY, m_zoom, 100);
    // Kept before the ends are shortened, because the heads are drawn at the true ends of the
    // route.
    TPoint startTip = pts[0], endTip = pts[n - 1];
    const bool hasStart = m_startArrow.m_style != 0, hasEnd = m_endArrow.m_style != 0;
    if (hasStart) {
        m_startArrow.SetSizeFromWidth(dc, width, perInch);
        m_startArrow.ShortenLineEnd(pts[0], pts[1]);
    }
    if (hasEnd) {
        m_endArrow.SetSizeFromWidth(dc, width, perInch);
        m_endArrow.ShortenLineEnd(pts[n - 1], pts[n - 2]);
    }
    // The route is taken by value: the strokers get a pointer they can write through, and the
    // heads still need the points afterwards.
    auto stroke = [&](std::vector<TPoint> route, const TCDPen& pen) {
        TCDPenStroke s(pen);
        TPoint* p = route.data();
        const int count = int(route.size());
        if (IsCompound(pen.m_style))
            s.DrawCompoundPolyline(dc, p, count, nullptr, nullptr, nullptr, 0);
        else if (!metafile)
            s.DrawPathPolyline(dc, p, count);
        else if (pen.m_style == 1)
            s.DrawPolyline(dc, p, count);
        else if (pen.m_style >= 2 && pen.m_style <= 5)
            s.DrawDashedPolyline(dc, p, count);
    };
    // Each head points away from its neighbour on the route, the second point or the last but one.
    // Both exist, as routes with fewer than two points have been turned away above.
    auto heads = [&](const std::vector<TPoint>& route, const TPoint& s, const TPoint& e, const TCDPen& pen) {
        if (hasStart)
            m_startArrow.DrawAt(dc, s.x, s.y, route[1].x, route[1].y, pen, 0);
        if (hasEnd)
            m_endArrow.DrawAt(dc, e.x, e.y, route[n - 2].x, route[n - 2].y, pen, 0);
    };
    const bool compound = m_pen.m_style >= 6 && m_pen.m_style <= 9;
    if (m_shade.m_shown && m_shade.m_kind != 0 && (compound || m_pen.m_width != 0)) {
        TCDPen sp = m_pen;
        if (compound)
            sp.m_style = 1;
        sp.m_color = m_shade.m_color;
        sp.m_backColor = metafile ? m_shade.m_color : 0xFFFFFF;
        sp.m_pattern = m_shade.m_kind;
        const TPoint d{m_shade.m_offsetX, m_shade.m_offsetY};
        // The shadow follows the shortened route, so its line ends below its own heads just as the
        // real one does.
        std::vector<TPoint> moved = pts;
        for (TPoint& p : moved)
            p = {p.x + d.x, p.y + d.y};
        stroke(moved, sp);
        heads(moved, {startTip.x + d.x, startTip.y + d.y}, {endTip.x + d.x, endTip.y + d.y}, sp);
    }
    stroke(pts, m_pen);
    heads(pts, startTip, endTip, m_pen);
}
