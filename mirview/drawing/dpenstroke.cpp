// Line strokers of the line attribute. Integer device points are pixel centres for the
// anti-aliased forms (as the float drawing of the context places them half a pixel in) and pixel
// corners for the GDI forms, so that a one-pixel GDI line and an anti-aliased one cover the same
// pixels.
#include "drawing/dpenstroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QImage>
#include <QPainterPathStroker>

#include "drawing/drawobj.h"
#include "drawing/drawrender_p.h"
#include "drawing/geomhelpers.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"

using drawrender::AddCardinal;
using drawrender::Argb;
using drawrender::Centre;

namespace {

// CompoundRowKind indexes its tables with style - 6, so this range and the four table entries have
// to change together.
bool IsCompoundStyle(int style) { return style >= 6 && style <= 9; }

// Whole-degree turn between the two directions out of a vertex, 0 to 359.
int32_t TurnValue(const TPoint& prev, const TPoint& cur, const TPoint& next)
{
    // Both angles look out of the vertex, so a line that runs straight on gives 180, one that
    // folds back on itself gives 0, and a right angle gives 90 or 270. The angles are cut to whole
    // degrees before they are subtracted.
    return std::abs(int32_t(GetLineAngle(cur, next)) - int32_t(GetLineAngle(cur, prev))) % 360;
}

// Turns close to straight (150 to 210) or close to a fold (up to 30, or from 330) are refused,
// because the offset edges are then nearly parallel and would meet far from the vertex or nowhere.
// The limits themselves count as refused.
bool MitredTurn(int32_t d) { return (d > 30 && d < 150) || (d > 210 && d < 330); }

QPainterPath LinesPath(const TPoint* points, int count, bool close)
{
    QPainterPath path;
    if (count <= 0)
        return path;
    path.moveTo(Centre(points[0]));
    for (int i = 1; i < count; ++i)
        path.lineTo(Centre(points[i]));
    if (close)
        path.closeSubpath();
    return path;
}

// Drops only neighbours that are equal: A, A, B, A becomes A, B, A. Joins and angles need this, as
// a segment of no length has no direction.
std::vector<TPoint> Distinct(const TPoint* points, int count)
{
    std::vector<TPoint> out;
    for (int i = 0; i < count; ++i)
        if (out.empty() || !(out.back() == points[i]))
            out.push_back(points[i]);
    return out;
}

// The closed ring of a polygon without consecutive duplicates and without the closing repeat.
std::vector<TPoint> Ring(const TPoint* points, int count)
{
    std::vector<TPoint> ring = Distinct(points, count);
    // A, B, C, A becomes A, B, C, so that code wrapping round by index does not meet an edge of no
    // length. The size test keeps one point when nothing else is left.
    while (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    return ring;
}

// Midpoint subdivision of a segment into one-pixel steps: step(P, Q) at each piece's start.
template <typename F> void Walk(TPoint p, const TPoint& q, F&& step)
{
    // The first half is handled by recursion and the second by the loop, so pieces come in order
    // from p to q and the depth grows only with the logarithm of the length. From (0,0) to (4,0)
    // the steps start at x = 0, 1, 2 and 3; the end point is not a start. Equal points still give
    // one step. The 64-bit differences cannot overflow.
    while (std::abs(int64_t(p.x) - q.x) >= 2 || std::abs(int64_t(p.y) - q.y) >= 2) {
        const TPoint m = TruncMid(p, q);
        Walk(p, m, step);
        p = m;
    }
    step(p, q);
}

// Bit 7 of a row is its leftmost pixel, and bits above the low eight are ignored. GDI paints the 0
// bits of a monochrome pattern brush in the text colour and the 1 bits in the background colour,
// which is why the pattern branch of SelectDrawingTools sets both.
QImage MonoTile(const std::array<uint16_t, 8>& bits)
{
    QImage tile(8, 8, QImage::Format_Mono);
    tile.setColorCount(2);
    tile.setColor(0, qRgb(0, 0, 0));
    tile.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (bits[size_t(y)] >> (7 - x)) & 1);
    return tile;
}

bool IsClassic(fw::DC& dc) { return GetDcObjectType(dc) == 4; }
// Type 4 passes both tests, type 12 only this one. Code that asks IsClassic alone therefore treats
// a type 12 context like a screen.
bool IsMetafileTarget(fw::DC& dc)
{
    const int t = GetDcObjectType(dc);
    return t == 4 || t == 12;
}

// A negative count would turn into a huge size_t, so it is raised to 0 first.
TRect PointBox(const TPoint* points, int count) { return BoxOfPoints(points, size_t(std::max(count, 0))); }

// The corner at b of a compound row at offset d: where its pieces on a->b and b->c meet at a
// clear turn, else the end of its piece on a->b.
TPoint RowCorner(int32_t d, const TPoint& a, const TPoint& b, const TPoint& c, double angleAB, double angleBC,
                 int32_t turn)
{
    // Each offset line is fixed by two points: the spot d below an end of the segment, turned
    // about that end by the segment's angle. A positive d lies below a segment of angle 0, a
    // negative one above it.
    const TPoint in1 = RotatePoint(a.x, a.y, a.x, a.y + d, angleAB);
    const TPoint in2 = RotatePoint(b.x, b.y, b.x, b.y + d, angleAB);
    if (!MitredTurn(turn))
        return in2;
    const TPoint out1 = RotatePoint(b.x, b.y, b.x, b.y + d, angleBC);
    const TPoint out2 = RotatePoint(c.x, c.y, c.x, c.y + d, angleBC);
    return IntersectLines(in1, in2, out1, out2);
}


} // namespace

// ---- tools --------------------------------------------------------------------------------------

bool TCDPenStroke::ThinPlainLine() const
{
    // True for lines that are drawn with a pen alone. Patterned lines need a brush and compound
    // lines need their bands, so neither counts as thin, however small the width.
    if (!PlainPattern() || IsCompoundStyle(m_style))
        return false;
    return m_style == 0 || m_width < 2;
}

// Two bands that meet at an angle leave an open wedge on the outer side of the turn, which the
// join fills. Plain widths below 3 go without one.
bool TCDPenStroke::JoinsDrawn() const { return IsCompoundStyle(m_style) || (m_style != 0 && m_width >= 3); }

// Selects the tools for filled bands and discs and keeps the old ones in the m_saved fields.
// m_selection records which of them are valid, so each call needs its restore before the next
// selection; a second one in between would overwrite the saved tools.
void TCDPenStroke::SelectDrawingTools(fw::DC& dc)
{
    const bool printing = dc.IsPrinting();
    if (PlainPattern()) {
        const uint32_t c = PlainColour();
        // Style 0 has an effective width of 0, hence the lower limit of 1. Printers get the null
        // pen and rely on the brush; Hairline and the polygon code put in a pen of their own for
        // the time they draw.
        m_savedPen = dc.SelectPen(printing ? fw::LogPen::Null() : fw::LogPen::Solid(c, std::max(GetLineCode(false), 1)));
        m_savedText = dc.SetTextColor(c);
        m_savedBrush = dc.SelectBrush(fw::LogBrush::Solid(c));
        m_selection = 1;
        return;
    }
    // The lookup index is one less than the stored pattern byte, so a stored 3 asks for entry 2.
    const std::array<uint16_t, 8> bits = GetFillPatternBits(int8_t(m_pattern - 1), printing);
    m_savedPen = dc.SelectPen(fw::LogPen::Null());
    m_savedText = dc.SetTextColor(m_color);
    m_savedBack = dc.SetBkColor(m_backColor);
    m_savedBrush = dc.SelectBrush(fw::LogBrush::Pattern(MonoTile(bits)));
    m_selection = 2;
}

void TCDPenStroke::RestoreDrawingTools(fw::DC& dc)
{
    // Undoes just what the matching selection changed: 2 also set the background colour, while 3
    // selected no brush. Putting back m_savedBrush after 3 would select a leftover from an earlier
    // stroke.
    switch (m_selection) {
    case 2:
        dc.SetBkColor(m_savedBack);
        [[fallthrough]];
    case 1:
    case 4:
        dc.SelectPen(m_savedPen);
        dc.SelectBrush(m_savedBrush);
        dc.SetTextColor(m_savedText);
        break;
    case 3:
        dc.SelectPen(m_savedPen);
        dc.SetTextColor(m_savedText);
        break;
    default:
        break;
    }
    // Clearing the state makes a repeated restore do nothing and stops Hairline from acting on an
    // old selection.
    m_selection = 0;
}

void TCDPenStroke::SelectMetafileTools(fw::DC& dc)
{
    // Thin lines are recorded with a pen only and keep a solid one even on a printer, so under
    // selection 3 Hairline has nothing to swap. Wider plain lines are filled shapes and need the
    // brush of selection 4; patterned ones share the tools of the ordinary path, which sets
    // selection 2 itself.
    if (ThinPlainLine()) {
        m_savedPen = dc.SelectPen(fw::LogPen::Solid(PlainColour(), std::max(GetLineCode(false), 1)));
        m_savedText = dc.SetTextColor(PlainColour());
        m_selection = 3;
    } else if (PlainPattern()) {
        const uint32_t c = PlainColour();
        m_savedPen = dc.SelectPen(dc.IsPrinting() ? fw::LogPen::Null() : fw::LogPen::Solid(c, 1));
        m_savedText = dc.SetTextColor(m_color);
        m_savedBrush = dc.SelectBrush(fw::LogBrush::Solid(c));
        m_selection = 4;
    } else {
        SelectDrawingTools(dc);
    }
}

void TCDPenStroke::RestoreMetafileTools(fw::DC& dc) { RestoreDrawingTools(dc); }

// ---- primitives ---------------------------------------------------------------------------------

void TCDPenStroke::Hairline(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Printers select no drawing pen; a hairline there takes a one-pixel pen of the plain colour
    // rather than vanishing under the null pen.
    if (std::abs(int64_t(x2) - x1) <= 1 && std::abs(int64_t(y2) - y1) <= 1) {
        // A one-step hairline is its first pixel (the context's line drawing leaves out the last
        // pixel and would keep nothing).
        if (x1 != x2 || y1 != y2)
            dc.SetPixel(x1, y1, PlainColour());
        return;
    }
    // Selection 1 is the one plain selection that can leave a hairline under the null pen;
    // selection 3 already holds a solid pen.
    const bool nullPen = m_selection == 1 && dc.IsPrinting();
    fw::LogPen old;
    if (nullPen)
        old = dc.SelectPen(fw::LogPen::Solid(PlainColour(), 1));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    if (nullPen)
        dc.SelectPen(old);
}

// The box reaches one further to the right and below because GDI leaves those edges out. For width
// 7 (half 3, odd 1) it runs from p - 3 to p + 5. The metrics are read as they stand, so
// UpdateWidthMetrics must have run for the current width.
void TCDPenStroke::Disc(fw::DC& dc, const TPoint& p)
{
    const int32_t h = m_halfWidth, o = m_oddWidth;
    dc.Ellipse(p.x - h, p.y - h, p.x + h + o + 1, p.y + h + o + 1);
}

fw::GpPen TCDPenStroke::LinePen(bool printing) const
{
    fw::GpPen gp;
    gp.color = Argb(m_color, 255);
    gp.width = std::max(GetLineCode(printing), 1);
    // The holder points at gp, so the dash pattern for the style is written into the pen returned
    // below.
    TCGdiPlusPenHolder holder{&gp, 0};
    SetGdiPlusDashPattern(m_style, holder);
    return gp;
}

// The corners go round the band, upper edge first, so they can be drawn as a polygon directly. The
// odd pixel goes to the lower side: width 7 from (0,0) to (20,0) at angle 0 gives (0,-3), (20,-3),
// (20,4), (0,4), a height of 3 + 3 + 1. With metrics still at zero the band has no area.
std::array<TPoint, 4> TCDPenStroke::BandCorners(const TPoint& p1, const TPoint& p2, double angle) const
{
    const int32_t h = m_halfWidth, o = m_oddWidth;
    return {RotatePoint(p1.x, p1.y, p1.x, p1.y - h, angle), RotatePoint(p2.x, p2.y, p2.x, p2.y - h, angle),
            RotatePoint(p2.x, p2.y, p2.x, p2.y + h + o, angle), RotatePoint(p1.x, p1.y, p1.x, p1.y + h + o, angle)};
}

// The angle comes from the caller because a dash is only part of a segment. Its ends are rounded
// to whole pixels, so an angle taken from them would make short dashes tilt against each other.
void TCDPenStroke::DrawBand(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double angle)
{
    if (ThinPlainLine()) {
        Hairline(dc, x1, y1, x2, y2);
        return;
    }
    const std::array<TPoint, 4> c = BandCorners({x1, y1}, {x2, y2}, angle);
    const QPoint q[4] = {{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}};
    dc.Polygon(q);
}

void TCDPenStroke::DrawSegment(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!ThinPlainLine()) {
        DrawBand(dc, x1, y1, x2, y2, GetLineAngle(x1, y1, x2, y2));
        return;
    }
    // Horizontal and vertical lines fall exactly on pixel rows or columns and gain nothing from
    // anti-aliasing, so they take the GDI line along with printers and classic contexts.
    if (dc.IsPrinting() || IsClassic(dc) || x1 == x2 || y1 == y2) {
        Hairline(dc, x1, y1, x2, y2);
        return;
    }
    fw::GpPen gp;
    gp.color = Argb(m_color, 255);
    gp.width = 1;
    dc.GpDrawPath(LinesPath(std::array<TPoint, 2>{TPoint{x1, y1}, TPoint{x2, y2}}.data(), 2, false), gp);
}

// A pattern needs the brush, so patterned lines become filled bands. Plain lines of every width go
// out as one path stroke, except on classic contexts, which get the hairline.
void TCDPenStroke::DrawSegmentGdiPlus(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!PlainPattern()) {
        DrawBand(dc, x1, y1, x2, y2, GetLineAngle(x1, y1, x2, y2));
        return;
    }
    if (IsClassic(dc)) {
        Hairline(dc, x1, y1, x2, y2);
        return;
    }
    const TPoint pts[2] = {{x1, y1}, {x2, y2}};
    dc.GpDrawPath(LinesPath(pts, 2, false), LinePen(false));
}

void TCDPenStroke::DrawMetafileSegment(fw::DC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!ThinPlainLine()) {
        DrawBand(dc, x1, y1, x2, y2, GetLineAngle(x1, y1, x2, y2));
        return;
    }
    // Enhanced metafiles too keep GDI records only.
    Hairline(dc, x1, y1, x2, y2);
}

std::vector<TPoint> TCDPenStroke::JoinPolygon(const TPoint& a, const TPoint& b, const TPoint& c) const
{
    // A side of no length has no direction. The empty result tells DrawJoin to draw nothing.
    if (a == b || b == c)
        return {};
    const int32_t h = m_halfWidth, o = m_oddWidth;
    const double a1 = GetLineAngle(a, b), a2 = GetLineAngle(b, c);
    const TPoint t1 = RotatePoint(b.x, b.y, b.x, b.y - h, a1), u1 = RotatePoint(b.x, b.y, b.x, b.y + h + o, a1);
    const TPoint tA = RotatePoint(a.x, a.y, a.x, a.y - h, a1), uA = RotatePoint(a.x, a.y, a.x, a.y + h + o, a1);
    const TPoint t2 = RotatePoint(b.x, b.y, b.x, b.y - h, a2), u2 = RotatePoint(b.x, b.y, b.x, b.y + h + o, a2);
    const TPoint tC = RotatePoint(c.x, c.y, c.x, c.y - h, a2), uC = RotatePoint(c.x, c.y, c.x, c.y + h + o, a2);
    // t1 and u1 are the upper and lower edge ends of band a-b at b, t2 and u2 those of band b-c.
    // For a clear turn the edges are extended until they meet: one of x and y is the outer mitre
    // tip, the other the inner crossing, depending on which way the line turns.
    if (MitredTurn(TurnValue(a, b, c))) {
        const TPoint x = IntersectLines(t1, tA, t2, tC), y = IntersectLines(u1, uA, u2, uC);
        return {t1, x, t2, u2, y, u1};
    }
    return {t1, t2, u1, u2};
}

void TCDPenStroke::DrawJoin(fw::DC& dc, const TPoint& a, const TPoint& b, const TPoint& c)
{
    const std::vector<TPoint> poly = JoinPolygon(a, b, c);
    if (poly.empty())
        return;
    std::vector<QPoint> q;
    for (const TPoint& p : poly)
        q.emplace_back(p.x, p.y);
    dc.Polygon(q);
}

void TCDPenStroke::StampSegment(fw::DC& dc, const TPoint& p1, const TPoint& p2)
{
    // Discs sit at the start of each one-pixel step, so the last lies one step before p2, and the
    // next segment stamps p2 as its own start. Equal points still stamp one disc.
    Walk(p1, p2, [&](const TPoint& p, const TPoint&) { Disc(dc, p); });
}

// Draws the on steps of a segment one at a time. The caller owns step and passes the same counter
// for each segment, so the dash pattern runs on round corners instead of starting again.
void TCDPenStroke::DrawDottedSegment(fw::DC& dc, const TPoint& p1, const TPoint& p2, int32_t& step)
{
    // Walk would make one step even here and push the pattern forward for a repeated point.
    if (p1 == p2)
        return;
    // A dash unit of 0 means the width metrics have not been worked out; 1 avoids the division by
    // zero below.
    if (m_dashUnit == 0)
        m_dashUnit = 1;
    const bool thin = ThinPlainLine();
    Walk(p1, p2, [&](const TPoint& p, const TPoint& q) {
        ++step;
        // Width 6 gives a dash unit of 6. In style 2 steps 1 to 11 fall in units 0 and 1 and are
        // drawn, 12 to 23 are a gap, and 24 starts the next dash.
        if (!IsDashOn(step / m_dashUnit, true))
            return;
        if (thin)
            Hairline(dc, p.x, p.y, q.x, q.y);
        else
            Disc(dc, p);
    });
}

// Collects on steps into whole dashes and draws each as one band when it ends. A dash still open
// at p2 is left undrawn with dashOpen set; the caller must draw it up to the vertex.
// m_segmentAngle must hold this segment's angle before the call.
void TCDPenStroke::DrawDashedSegment(fw::DC& dc, const TPoint& p1, const TPoint& p2, bool& dashOpen,
                                     TPoint& dashStart, int32_t& step)
{
    if (m_dashUnit == 0)
        m_dashUnit = 1;
    Walk(p1, p2, [&](const TPoint& p, const TPoint&) {
        ++step;
        const bool on = IsDashOn(step / m_dashUnit, false);
        if (on && !dashOpen) {
            dashOpen = true;
            dashStart = p;
        } else if (!on && dashOpen) {
            dashOpen = false;
            // The band ends where the first off step starts. With style 2 and a dash unit of 6 the
            // dash opened at step 1 closes at step 12, 11 pieces on, since counting starts at 1;
            // later dashes are 12 long.
            DrawBand(dc, dashStart.x, dashStart.y, p.x, p.y, m_segmentAngle);
        }
    });
}

// ---- strokers of styles 1 to 5 ------------------------------------------------------------------

void TCDPenStroke::DrawPolyline(fw::DC& dc, const TPoint* points, int count)
{
    if (!points || count <= 0)
        return;
    // The answer picks the tools, the segment drawing and the restore, which have to agree.
    const bool metafile = IsMetafileTarget(dc);
    if (metafile)
        SelectMetafileTools(dc);
    else
        SelectDrawingTools(dc);
    auto segment = [&](const TPoint& a, const TPoint& b) {
        if (metafile)
            DrawMetafileSegment(dc, a.x, a.y, b.x, b.y);
        else
            DrawSegmentGdiPlus(dc, a.x, a.y, b.x, b.y);
    };
    if (count >= 2 && !(points[0] == points[1]))
        segment(points[0], points[1]);
    // Joins need neighbours that differ, so they work on the cleaned list, while the segment loops
    // skip repeated points themselves.
    const std::vector<TPoint> d = Distinct(points, count);
    if (JoinsDrawn())
        for (size_t i = 1; i + 1 < d.size(); ++i)
            DrawJoin(dc, d[i - 1], d[i], d[i + 1]);
    for (int i = 2; i < count; ++i)
        if (!(points[i - 1] == points[i]))
            segment(points[i - 1], points[i]);
    if (metafile)
        RestoreMetafileTools(dc);
    else
        RestoreDrawingTools(dc);
}

void TCDPenStroke::DrawDashedPolyline(fw::DC& dc, const TPoint* points, int count)
{
    if (!points || count <= 0)
        return;
    const bool metafile = IsMetafileTarget(dc);
    if (metafile)
        SelectMetafileTools(dc);
    else
        SelectDrawingTools(dc);
    const std::vector<TPoint> d = Distinct(points, count);
    // Counter and open dash live outside the loop so that the pattern carries over from segment to
    // segment.
    int32_t step = 0;
    bool open = false;
    TPoint start;
    for (size_t i = 1; i < d.size(); ++i) {
        m_segmentAngle = GetLineAngle(d[i - 1], d[i]);
        DrawDashedSegment(dc, d[i - 1], d[i], open, start, step);
        // The part up to the vertex is drawn at the old angle and the dash starts again at the
        // vertex, so the rest follows the new direction. open stays true, and only vertices inside
        // a dash get a join. At the last point this also draws the final, shortened dash.
        if (open) {
            // The dash runs on across the vertex.
            DrawBand(dc, start.x, start.y, d[i].x, d[i].y, m_segmentAngle);
            start = d[i];
            if (i + 1 < d.size() && JoinsDrawn())
                DrawJoin(dc, d[i - 1], d[i], d[i + 1]);
        }
    }
    if (metafile)
        RestoreMetafileTools(dc);
    else
        RestoreDrawingTools(dc);
}

// Selects no tools itself: the curve strokers call it between their own select and restore, and
// the null pen test below relies on the m_selection they set.
void TCDPenStroke::DrawStampedPolyline(fw::DC& dc, const TPoint* points, int count)
{
    if (!points || count <= 0)
        return;
    if (ThinPlainLine()) {
        std::vector<QPoint> q;
        for (int i = 0; i < count; ++i)
            q.emplace_back(points[i].x, points[i].y);
        const bool nullPen = m_selection == 1 && dc.IsPrinting();
        fw::LogPen old;
        if (nullPen)
            old = dc.SelectPen(fw::LogPen::Solid(PlainColour(), 1));
        dc.Polyline(q);
        if (nullPen)
            dc.SelectPen(old);
        return;
    }
    for (int i = 1; i < count; ++i)
        StampSegment(dc, points[i - 1], points[i]);
}

void TCDPenStroke::DrawPathPolyline(fw::DC& dc, const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    if (PlainPattern() && IsMetafileTarget(dc)) {
        // Metafiles keep GDI records only: one pen polyline of the width, dashed by style.
        drawrender::GdiStroke(dc, {std::vector<TPoint>(points, points + count)}, *this, GetLineCode(false), false, 0,
                              0);
        return;
    }
    const QPainterPath path = LinesPath(points, count, false);
    fw::GpPen gp = LinePen(false);
    if (PlainPattern()) {
        dc.GpDrawPath(path, gp);
        return;
    }
    // A pen cannot carry the pattern, so the stroke is turned into an area and filled with a
    // texture. Here the width follows the device, and the dash lengths, counted in pen widths by
    // the stroker, grow with it.
    gp.width = std::max(GetLineCode(dc.IsPrinting()), 1);
    QPainterPathStroker s;
    s.setWidth(gp.width);
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::MiterJoin);
    s.setMiterLimit(10);
    if (gp.dash == Qt::CustomDashLine)
        s.setDashPattern(QList<qreal>(gp.dashPattern.begin(), gp.dashPattern.end()));
    drawrender::FillWithTexture(dc, s.createStroke(path), drawrender::TextureBrush(dc, m_pattern, m_color, m_backColor));
}

void TCDPenStroke::DrawPolygon(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc)
{
    if (!points || count <= 0)
        return;
    SelectDrawingTools(dc);
    if (PlainPattern()) {
        // Without the null brush the polygon call would fill the inside of the ring. The tool
        // brush goes back before RestoreDrawingTools runs.
        const fw::LogBrush old = dc.SelectBrush(fw::LogBrush::Null());
        if (desc && desc->roundFlag == 0 && (desc->kind == 1 || desc->kind == 2) && !desc->pointDefined
            && !IsClassic(dc)) {
            dc.GpDrawPath(LinesPath(points, count, true), LinePen(false));
        } else {
            std::vector<QPoint> q;
            for (int i = 0; i < count; ++i)
                q.emplace_back(points[i].x, points[i].y);
            // Printers select no drawing pen; the ring takes a pen of its printed width instead
            // of vanishing under the null pen and brush.
            const bool nullPen = dc.IsPrinting();
            fw::LogPen oldPen;
            if (nullPen)
                oldPen = dc.SelectPen(fw::LogPen::Solid(PlainColour(), std::max(GetLineCode(true), 1)));
            dc.Polygon(q);
            if (nullPen)
                dc.SelectPen(oldPen);
        }
        dc.SelectBrush(old);
    } else {
        const std::vector<TPoint> ring = Ring(points, count);
        const size_t n = ring.size();
        // Every ring vertex gets a join, the first and last by wrapping round: with four points,
        // vertex 0 joins 3-0 and 0-1. Two points enclose no corner, so they are left out.
        if (JoinsDrawn() && n >= 3)
            for (size_t i = 0; i < n; ++i)
                DrawJoin(dc, ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]);
        for (int i = 0; i < count; ++i) {
            const TPoint& a = points[i];
            // The wrap draws the closing edge. If the caller already repeated the first point at
            // the end, that edge has no length and is skipped.
            const TPoint& b = points[(i + 1) % count];
            if (!(a == b))
                DrawSegment(dc, a.x, a.y, b.x, b.y);
        }
    }
    RestoreDrawingTools(dc);
}

void TCDPenStroke::DrawDashedPolygon(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC*)
{
    if (!points || count <= 0)
        return;
    SelectDrawingTools(dc);
    const std::vector<TPoint> ring = Ring(points, count);
    const size_t n = ring.size();
    int32_t step = 0;
    bool open = false;
    TPoint start;
    // From the last point round to the last point again.
    for (size_t k = 0; n >= 2 && k < n; ++k) {
        // k = 0 takes the closing edge from the last ring point to the first, so the pattern
        // starts there. A dash still open after the final edge stops at the last point and is not
        // merged with the one that began there.
        const TPoint& a = ring[(k + n - 1) % n];
        const TPoint& b = ring[k];
        m_segmentAngle = GetLineAngle(a, b);
        DrawDashedSegment(dc, a, b, open, start, step);
        if (open) {
            DrawBand(dc, start.x, start.y, b.x, b.y, m_segmentAngle);
            start = b;
            if (JoinsDrawn() && n >= 3)
                DrawJoin(dc, a, b, ring[(k + 1) % n]);
        }
    }
    RestoreDrawingTools(dc);
}

void TCDPenStroke::DrawCurve(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc)
{
    if (!points || count <= 0)
        return;
    SelectDrawingTools(dc);
    if (desc && !desc->pointDefined && PlainPattern() && !IsClassic(dc)) {
        const fw::LogBrush old = dc.SelectBrush(fw::LogBrush::Null());
        // The ellipse comes from the box of the points, moved by half a pixel like Centre. This
        // holds only while the points are not marked as pointDefined; such figures are drawn
        // through their points instead.
        if (desc->kind == 5) {
            const TRect b = PointBox(points, count);
            QPainterPath path;
            path.addEllipse(QRectF(b.left + 0.5, b.top + 0.5, b.Width(), b.Height()));
            dc.GpDrawPath(path, LinePen(false));
        } else {
            DrawStampedPolyline(dc, points, count);
        }
        dc.SelectBrush(old);
    } else {
        DrawStampedPolyline(dc, points, count);
    }
    RestoreDrawingTools(dc);
}

void TCDPenStroke::DrawDottedCurve(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc)
{
    if (!points || count <= 0)
        return;
    SelectDrawingTools(dc);
    // Ellipses and kind 2 outlines leave the dashes to the pen from LinePen. Other curves are
    // stamped step by step, with one counter for the whole curve.
    if (desc && !desc->pointDefined && PlainPattern() && !IsClassic(dc) && (desc->kind == 5 || desc->kind == 2)) {
        const fw::LogBrush old = dc.SelectBrush(fw::LogBrush::Null());
        QPainterPath path;
        if (desc->kind == 5) {
            const TRect b = PointBox(points, count);
            path.addEllipse(QRectF(b.left + 0.5, b.top + 0.5, b.Width(), b.Height()));
        } else {
            path = LinesPath(points, count, true);
        }
        dc.GpDrawPath(path, LinePen(false));
        dc.SelectBrush(old);
    } else {
        int32_t step = 0;
        for (int i = 1; i < count; ++i)
            DrawDottedSegment(dc, points[i - 1], points[i], step);
    }
    RestoreDrawingTools(dc);
}

// ---- compound strokers --------------------------------------------------------------------------

char TCDPenStroke::CompoundRowKind(int style, int row, bool printing)
{
    static const char* const screen[4] = {"IGGIG", "IIGGI", "IGGII", "IGGIIGGIG"};
    static const char* const paper[4] = {"I-GGGGGGGGGGGG-I", "IIII-GGGGGGGGGG-I", "I-GGGGGGGGGG-IIII",
                                         "I-GGGG-III-G-GGGGI"};
    if (!IsCompoundStyle(style) || row < 0)
        return '-';
    const char* rows = (printing ? paper : screen)[style - 6];
    const int n = int(std::char_traits<char>::length(rows));
    return row < n ? rows[row] : 'G';
}

void TCDPenStroke::CompoundBandsStroke(fw::DC& dc, const QPainterPath& path, bool closed, int32_t width)
{
    if (IsMetafileTarget(dc)) {
        // Metafiles keep GDI records only: the same bands as polygons.
        auto fill = [&](const QPainterPath& area, uint32_t colour) {
            std::vector<QPoint> pts;
            std::vector<int> counts;
            for (const QPolygonF& poly : area.toSubpathPolygons()) {
                // Path points lie on pixel centres, so rounding down takes the half pixel off
                // again: 10.5 becomes 10.
                for (const QPointF& q : poly)
                    pts.emplace_back(int(std::floor(q.x())), int(std::floor(q.y())));
                counts.push_back(int(poly.size()));
            }
            if (counts.empty())
                return;
            const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Null());
            const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Solid(colour));
            // With the alternate rule the inner outline of a closed band stays a hole whichever
            // way it runs.
            const int oldMode = dc.SetPolyFillMode(fw::ALTERNATE);
            dc.PolyPolygon(pts, counts);
            dc.SetPolyFillMode(oldMode);
            dc.SelectBrush(oldBrush);
            dc.SelectPen(oldPen);
        };
        // The gap goes down first so that the ink bands lie over it.
        if (!m_transparentGaps)
            fill(drawrender::CompoundGap(path, width, closed), m_backColor);
        fill(drawrender::CompoundBands(path, width, m_style, closed, false), m_color);
        return;
    }
    // Ink and gap bands; the pattern byte does not change a banded compound line.
    TCDPen plain = *this;
    // The pattern is changed on a copy, so this pen keeps its stored value.
    plain.m_pattern = 2;
    drawrender::GpStroke(dc, path, plain, width, m_color, m_backColor, m_color, 255, closed, false);
}

// Builds a compound line from one-pixel lines, one per row across its width, each following the
// points at its own offset. Used where exact rows matter or the context keeps only GDI records.
void TCDPenStroke::CompoundRows(fw::DC& dc, const TPoint* points, int count, bool closed, bool printing,
                                bool transparentGaps, bool inkAsPolyline)
{
    std::vector<TPoint> p = closed ? Ring(points, count) : Distinct(points, count);
    const size_t n = p.size();
    if (n < 2)
        return;
    // Offsets run from -m to e - m - 1: -2 to 2 for five rows, -8 to 7 for sixteen.
    const int32_t e = GetLineCode(printing), m = e / 2;
    const size_t segments = closed ? n : n - 1;
    auto at = [&](size_t i) -> const TPoint& { return p[i % n]; };
    for (int32_t r = 0; r < e; ++r) {
        const char kind = CompoundRowKind(m_style, r, printing);
        if (kind == '-' || (kind == 'G' && transparentGaps))
            continue;
        const int32_t d = r - m;
        const uint32_t colour = kind == 'I' ? m_color : m_backColor;
        // The row's point at each vertex: its corner at inner vertices, its free end elsewhere.
        auto rowPoint = [&](size_t seg, bool end) {
            const size_t v = end ? seg + 1 : seg;
            const TPoint& a = at(seg);
            const TPoint& b = at(seg + 1);
            // The ends of an open line have no neighbour to meet, so the row stops square to its
            // segment. This also keeps the wrapping index below from joining the last point to the
            // first.
            if (!closed && (v == 0 || v == n - 1)) {
                const TPoint& base = end ? b : a;
                return RotatePoint(base.x, base.y, base.x, base.y + d, GetLineAngle(a, b));
            }
            // Adding n before taking 1 away keeps the unsigned index from dropping below zero at
            // vertex 0. Two pieces that share a vertex compute the same corner, so the row has no
            // break there.
            const TPoint& prev = at(v + n - 1);
            const TPoint& cur = at(v);
            const TPoint& next = at(v + 1);
            return RowCorner(d, prev, cur, next, GetLineAngle(prev, cur), GetLineAngle(cur, next),
                             TurnValue(prev, cur, next));
        };
        for (size_t s = 0; s < segments; ++s) {
            const TPoint piece[2] = {rowPoint(s, false), rowPoint(s, true)};
            if (kind == 'I' && inkAsPolyline) {
                const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Solid(colour, 1));
                const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Null());
                const QPoint q[2] = {{piece[0].x, piece[0].y}, {piece[1].x, piece[1].y}};
                dc.Polyline(q);
                dc.SelectBrush(oldBrush);
                dc.SelectPen(oldPen);
            } else {
                TCDrawObj::DrawPlainPolyline(dc, 1, colour, piece, 2);
            }
        }
    }
}

void TCDPenStroke::DrawCompoundPolyline(fw::DC& dc, const TPoint* points, int count, int32_t* figureStart,
                                        const uint8_t* types, const tagSHAPEDESC* desc, int32_t autoShapeCode)
{
    // Metafile targets are sent off before the description, types or figure start are looked at.
    if (IsMetafileTarget(dc)) {
        DrawMetafileCompoundPolyline(dc, points, count);
        return;
    }
    if (!points || count < 2)
        return;
    const int32_t e = std::max(GetLineCode(dc.IsPrinting()), 1);
    fw::GpPen gap, ink;
    gap.width = ink.width = e;
    gap.color = Argb(m_backColor, 255);
    ink.color = Argb(m_color, 255);
    if (UsesRoundLineJoin(autoShapeCode))
        gap.join = ink.join = Qt::RoundJoin;
    // These two kinds are rebuilt as a true ellipse or rounded rectangle from box and description;
    // the points only supply the box.
    if (desc && (desc->kind == 5 || desc->kind == 2)) {
        const TRect b = PointBox(points, count);
        QPainterPath path;
        QTransform t;
        QRectF box(b.left + 0.5, b.top + 0.5, b.Width(), b.Height());
        if (desc->pointDefined) {
            const double fw = desc->unrotatedRect[2] - desc->unrotatedRect[0];
            const double fh = desc->unrotatedRect[3] - desc->unrotatedRect[1];
            box = QRectF(-fw / 2, -fh / 2, fw, fh);
            // Qt applies the last added operation first: the box, centred on the origin, is
            // sheared, then rotated, then moved to the middle of the points' box. Another order
            // would shear along the wrong axes or swing the figure away from its place.
            t.translate(b.left + b.Width() / 2.0 + 0.5, b.top + b.Height() / 2.0 + 0.5);
            // Screen angles turn counter-clockwise: 360 - rotation in y-down terms.
            t.rotate(-(desc->rotation));
            t.shear(desc->shearX, desc->shearY);
        }
        if (desc->kind == 5) {
            if (!desc->pointDefined)
                box = QRectF(box.left(), box.top(), std::max(box.width() - 2, 0.0), std::max(box.height() - 2, 0.0));
            path.addEllipse(box);
        } else {
            // The whole figure is drawn at once, so all points are reported as used.
            if (figureStart)
                *figureStart = count;
            // The corner sizes are full widths and heights, so they are halved, and then limited
            // to half the box: a corner width of 30 in a box 20 wide gives 10, not 15.
            const double rx = std::min(desc->cornerWidth / 2.0, box.width() / 2);
            const double ry = std::min(desc->cornerHeight / 2.0, box.height() / 2);
            path.addRoundedRect(box, rx, ry);
        }
        path = t.map(path);
        CompoundBandsStroke(dc, path, true, e);
        return;
    }
    if (desc && types) {
        // A null gap pen tells DrawTypedPath to leave the gaps unpainted.
        DrawTypedPath(dc, points, types, count, figureStart, m_transparentGaps ? nullptr : &gap, ink);
        return;
    }
    if (desc || PlainPattern()) {
        CompoundBandsStroke(dc, LinesPath(points, count, false), false, e);
        return;
    }
    // A patterned compound line is one band of the pattern, with no gaps.
    QPainterPathStroker s;
    s.setWidth(e);
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::MiterJoin);
    drawrender::FillWithTexture(dc, s.createStroke(LinesPath(points, count, false)),
                                drawrender::TextureBrush(dc, m_pattern, m_color, m_backColor));
}

void TCDPenStroke::DrawCompoundPolygon(fw::DC& dc, const TPoint* points, int count, int32_t* figureStart,
                                       const uint8_t* types, const tagSHAPEDESC* desc)
{
    if (!points || count < 2)
        return;
    if (IsClassic(dc)) {
        // Classic contexts get the screen rows as a closed ring.
        CompoundRows(dc, points, count, true, false, m_transparentGaps != 0, false);
        return;
    }
    const int32_t e = std::max(GetLineCode(dc.IsPrinting()), 1);
    if (desc && (desc->kind == 5 || desc->kind == 2)) {
        DrawCompoundPolyline(dc, points, count, figureStart, nullptr, desc, 0);
        return;
    }
    if (desc && types) {
        fw::GpPen gap, ink;
        gap.width = ink.width = e;
        gap.color = Argb(m_backColor, 255);
        ink.color = Argb(m_color, 255);
        // One call draws one figure; figureStart tells the caller where the next begins.
        DrawTypedPath(dc, points, types, count, figureStart, m_transparentGaps ? nullptr : &gap, ink);
        return;
    }
    // The pattern byte is not consulted: a closed compound outline is always banded.
    CompoundBandsStroke(dc, LinesPath(points, count, true), true, e);
}

void TCDPenStroke::DrawCompoundCurve(fw::DC& dc, const TPoint* points, int count, const tagSHAPEDESC* desc)
{
    if (!points || count <= 0)
        return;
    // Without types the typed path is out of reach: the curve is either rebuilt from its box or
    // drawn as straight pieces.
    DrawCompoundPolyline(dc, points, count, nullptr, nullptr, desc, 0);
}

void TCDPenStroke::DrawCompoundRowsCurve(fw::DC& dc, const TPoint* points, int count)
{
    DrawCompoundRowsPolyline(dc, points, count);
}

void TCDPenStroke::DrawCompoundRowsPolyline(fw::DC& dc, const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    // The rows follow the device's own table, and gap rows are painted even when m_transparentGaps
    // is set.
    CompoundRows(dc, points, count, false, dc.IsPrinting(), false, false);
}

void TCDPenStroke::DrawCompoundRowsPolygon(fw::DC& dc, const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    CompoundRows(dc, points, count, true, dc.IsPrinting(), false, false);
}

void TCDPenStroke::DrawMetafileCompoundPolyline(fw::DC& dc, const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    if (dc.IsPrinting()) {
        DrawCompoundRowsPolyline(dc, points, count);
        return;
    }
    const std::vector<TPoint> d = Distinct(points, count);
    // On a single horizontal or vertical segment the rows run along the pixel grid, so plain lines
    // reproduce them exactly. Slanted or longer lines on other contexts use filled bands.
    const bool axisSegment = d.size() == 2 && (d[0].x == d[1].x || d[0].y == d[1].y);
    if (IsClassic(dc) || axisSegment) {
        CompoundRows(dc, points, count, false, false, m_transparentGaps != 0, true);
        return;
    }
    CompoundBandsStroke(dc, LinesPath(points, count, false), false, std::max(GetLineCode(false), 1));
}

// Strokes one figure of a typed outline, from *figureStart on, and moves *figureStart past it.
// Type 6 starts a figure, 2 is a line point, 4 a curve point and 1 the closing point. False means
// a figure was ended by a close or by the next start, so call again; true means the points are
// used up.
bool TCDPenStroke::DrawTypedPath(fw::DC& dc, const TPoint* points, const uint8_t* types, int count,
                                 int32_t* figureStart, const fw::GpPen* gapPen, const fw::GpPen& inkPen)
{
    QPainterPath path;
    std::vector<QPointF> run;
    bool begun = false;
    int start = figureStart ? std::clamp(*figureStart, 0, count) : 0;
    uint8_t prevType = (start == 0 || !types) ? 6 : types[start - 1];
    const int32_t e = int32_t(inkPen.width);
    // Curve points are gathered until another type appears, because the spline needs the whole run
    // at once. A run of fewer than two points is dropped.
    auto flushRun = [&]() {
        if (run.size() >= 2) {
            const bool empty = path.elementCount() == 0;
            AddCardinal(path, run, empty);
        }
        run.clear();
    };
    auto stroke = [&](bool closed) {
        if (gapPen)
            dc.GpFillPath(drawrender::CompoundGap(path, e, closed), QBrush(gapPen->color));
        // Packs the channels with red in the low byte, the order Argb takes: red 0x33, green 0x22,
        // blue 0x11 become 0x112233.
        const uint32_t c = uint32_t(inkPen.color.red()) | (uint32_t(inkPen.color.green()) << 8)
                           | (uint32_t(inkPen.color.blue()) << 16);
        dc.GpFillPath(drawrender::CompoundBands(path, e, m_style, closed, false), QBrush(Argb(c, inkPen.color.alpha())));
    };
    for (int i = start; i < count; ++i) {
        const QPointF p = Centre(points[i]);
        // A second start ends the open figure. The index is left on this point so that the next
        // call begins with it.
        if (types[i] == 6) {
            flushRun();
            if (begun) {
                stroke(false);
                if (figureStart)
                    *figureStart = i;
                return false;
            }
            begun = true;
            path.moveTo(p);
        } else if (types[i] == 2) {
            flushRun();
            path.lineTo(p);
        } else if (types[i] == 4) {
            // The run starts with the point before it, so the spline begins where the last line
            // ended: a start A followed by curve points B and C gives the run A, B, C. Repeated
            // points are left out.
            if (prevType != 4 && i > 0 && !(points[i - 1] == points[i]))
                run.push_back(Centre(points[i - 1]));
            if (i == 0 || !(points[i - 1] == points[i]))
                run.push_back(p);
        } else if (types[i] == 1) {
            // After a curve the closing point is the spline's last point and has to enter the run
            // before the flush; otherwise it is reached by a line.
            if (prevType == 4) {
                run.push_back(p);
                flushRun();
            } else {
                path.lineTo(p);
            }
            path.closeSubpath();
            stroke(true);
            // Even when the close was the last point the result is false; the next call then
            // starts at count, draws nothing and returns true.
            if (figureStart)
                *figureStart = i + 1;
            return false;
        }
        prevType = types[i];
    }
    flushRun();
    if (path.elementCount() > 0)
        stroke(false);
    if (figureStart)
        *figureStart = count;
    return true;
}

// ---- row geometry -------------------------------------------------------------------------------


void GetRowCorners(int32_t offset, const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d,
                   double angleAB, double angleBC, double angleCD, int32_t turnB, int32_t turnC, TPoint& cornerB,
                   TPoint& cornerC)
{
    // Gives both corners of the middle segment b-c, each worked out from the two segments that
    // meet there.
    cornerB = RowCorner(offset, a, b, c, angleAB, angleBC, turnB);
    cornerC = RowCorner(offset, b, c, d, angleBC, angleCD, turnC);
}

void GetRowStart(int32_t offset, const TPoint& a, const TPoint& b, const TPoint& c, double angleAB, double angleBC,
                 int32_t turnB, bool atStart, TPoint& first, TPoint& second)
{
    const TPoint corner = RowCorner(offset, a, b, c, angleAB, angleBC, turnB);
    // At the start the piece lies on a-b and runs from the free end to the corner; otherwise it
    // lies on b-c and runs from the corner to the free end. Either way, first to second follows
    // the direction of the line.
    if (atStart) {
        first = RotatePoint(a.x, a.y, a.x, a.y + offset, angleAB);
        second = corner;
    } else {
        first = corner;
        second = RotatePoint(c.x, c.y, c.x, c.y + offset, angleBC);
    }
}
