// How an auto-shape draws itself: the shadow pass, the brush fill of the second path, the hatch
// of the third path and the pen stroke of the outline, on screens and printers (anti-aliased,
// curve runs as cardinal splines) and on metafiles (flattened polygons, GDI pattern brushes),
// and the flattened second path other parts of the system take as the shape's area.
#include "shapes/template.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPainterPath>

#include "drawing/dbrushfill.h"
#include "drawing/dpenstroke.h"
#include "drawing/geomhelpers.h"
#include "drawing/metatagdc.h"
#include "drawing/shapedesc.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"

namespace {

// How far a control point may lie off the chord before the cubic is split again, in the units of
// the points being flattened.
constexpr double kFlatness = 0.1;
// Ceiling on the estimated point count of one path's pieces, about a million; BezierPiecesOf gives
// up subdivision levels to stay under it.
constexpr int64_t kMaxPiecePoints = 1 << 20;
// Nested drawing (a shape drawn while one draws) returns at once.
bool g_drawing = false;

// Both values count as a metafile here, but FlattenSubPath and StrokeOutline still tell them
// apart: type 4 takes the own curve conversion for every pen, type 12 only for some pens and for
// shape code 129.
bool IsMetafileType(int type) { return type == 4 || type == 12; }

// Subdivides a cubic until it lies within the flatness of its chord.
void FlattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, int depth,
                  std::vector<TPoint>& out)
{
    const QPointF d = p3 - p0;
    const double len = std::hypot(d.x(), d.y());
    // Distance from the chord's line, as the cross product divided by the chord's length. A curve
    // that ends where it starts has no chord direction, so the plain distance from the start is
    // taken instead of dividing by zero.
    auto dist = [&](const QPointF& p) {
        if (len < 1e-9)
            return std::hypot(p.x() - p0.x(), p.y() - p0.y());
        return std::abs((p.x() - p0.x()) * d.y() - (p.y() - p0.y()) * d.x()) / len;
    };
    // Only the end point is written, so the start must already be in the list. The depth limit
    // ends the recursion for curves whose control points never come close enough to the chord.
    if (depth >= 16 || (dist(p1) <= kFlatness && dist(p2) <= kFlatness)) {
        out.push_back({TruncToInt(p3.x()), TruncToInt(p3.y())});
        return;
    }
    // Split at the middle by repeated halving. For (0,0), (0,4), (4,4), (4,0) the first halves are
    // (0,2), (2,4), (4,2), then (1,3) and (3,3), and the curve point m is (2,3). The first half
    // ends in m and the second starts there, so m is written once.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    const QPointF ab = (a + b) / 2, bc = (b + c) / 2, m = (ab + bc) / 2;
    FlattenCubic(p0, a, ab, m, depth + 1, out);
    FlattenCubic(m, bc, c, p3, depth + 1, out);
}

// The points of a path, its curves flattened, each coordinate truncated; without the line back
// to the start that closing the path added (a closed figure lists its points once).
void FlattenPainterPath(const QPainterPath& path, std::vector<TPoint>& out, bool closedByPath)
{
    QPointF last;
    // Closing adds its line as the last element, so leaving that element out is enough to avoid
    // listing the start twice.
    const int n = path.elementCount() - (closedByPath && path.elementCount() > 1 ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A cubic takes three elements, the first control point and then two data elements with
        // the second control point and the end. The test against n keeps a cubic from reading past
        // the elements that count.
        if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
            const QPointF c1(e.x, e.y), c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF end(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            FlattenCubic(last, c1, c2, end, 0, out);
            last = end;
            i += 2;
            continue;
        }
        // Moves and lines are written alike, so a path holding several figures would run together
        // in one list; FlattenSubPath therefore passes one sub-path at a time.
        last = QPointF(e.x, e.y);
        out.push_back({TruncToInt(e.x), TruncToInt(e.y)});
    }
}

// The description only borrows the arrays of the path, so the path has to outlive it and must not
// grow while it is in use.
tagSHAPEDESC PathDesc(const TCShapePath& path, int code)
{
    tagSHAPEDESC d;
    d.kind = 7;
    d.autoShapeCode = code;
    d.outlinePresent = 1;
    d.outlinePoints = path.points.data();
    d.outlineTypes = path.types.data();
    // The shorter of the two arrays limits the count, so that no point is read without its type.
    d.outlineCount = int32_t(std::min(path.points.size(), path.types.size()));
    return d;
}

// One sub-path from index as a painter path (lines, cardinal splines, closing); index moves on.
// addedLine tells that closing it added a line back to its start.
QPainterPath SubPathOf(const TCShapePath& path, size_t& index, int code, bool& closed, bool* addedLine = nullptr)
{
    const tagSHAPEDESC d = PathDesc(path, code);
    QPainterPath qp;
    int i = int(index);
    const int start = i;
    // AddCurvePath moves i past the points it used, so the point at i - 1 is the last one of this
    // sub-path and its type tells whether the figure was closed.
    TCDBrushFill::AddCurvePath(qp, i, d);
    closed = i > start && i - 1 < d.outlineCount && path.types[size_t(i - 1)] == 1;
    // A figure whose closing point already equals its first point has gained no extra line. Its
    // last element must then stay, or FlattenPainterPath would drop a real point.
    if (addedLine)
        *addedLine = closed && qp.elementCount() > 1
                     && qp.elementAt(qp.elementCount() - 1).type == QPainterPath::LineToElement
                     && !(path.points[size_t(i - 1)] == path.points[size_t(start)]);
    // Moves on by at least one point even if nothing was consumed, since the callers loop until
    // index reaches the end.
    index = size_t(std::max(i, start + 1));
    return qp;
}

// Where the sub-path from index ends, and whether a closing point ends it.
size_t SubPathEnd(const TCShapePath& path, size_t index, bool& closed)
{
    // With the types 6 2 2 1 6 2, a call from index 0 returns 4 and reports a closed figure, and a
    // call from 4 returns 6 and reports an open one.
    const size_t n = std::min(path.points.size(), path.types.size());
    closed = false;
    bool started = false;
    for (size_t i = index; i < n; ++i) {
        const uint8_t t = path.types[i];
        if (t == 6) {
            // A move-to after the start belongs to the next figure and is not consumed, while a
            // closing point is part of the figure it ends.
            if (started)
                return i;
            started = true;
        } else if (t == 1) {
            closed = true;
            return i + 1;
        } else {
            started = true;
        }
    }
    return n;
}

// A set bit becomes index 1 and a clear bit index 0. By GDI's rule for monochrome pattern brushes
// clear pixels take the text colour and set pixels the background colour, which is why
// FillHatchedPath sets both colours for its metafile polygons.
QImage MonoTile(int index, bool printing)
{
    const std::array<uint16_t, 8> bits = GetFillPatternBits(int8_t(index), printing);
    QImage tile(8, 8, QImage::Format_Mono);
    tile.setColorCount(2);
    tile.setColor(0, qRgb(0, 0, 0));
    tile.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, (bits[size_t(y)] >> (7 - x)) & 1);
    return tile;
}

// The same pattern with its colours already applied, for brushes that take no colours from the
// context. Set bits get back and clear bits fore, so it agrees with MonoTile drawn under those
// text and background colours.
QImage ColourTile(int index, uint32_t fore, uint32_t back, bool printing)
{
    const std::array<uint16_t, 8> bits = GetFillPatternBits(int8_t(index), printing);
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, fw::ToQColor(((bits[size_t(y)] >> (7 - x)) & 1) ? back : fore).rgb());
    return tile;
}

// Steps through the patterns 2 to 6 and wraps: 4, 5, 6, 2, 3, then 4 again.
int NextPattern(int index) { return ((index - 1) % 5) + 2; }

// Pen width of a stroke by pen kind (device units).
int32_t StrokeWidth(const TCDPen& pen)
{
    // Styles 6 to 9 have fixed widths whatever m_width holds, and style 0 has none. Callers that
    // need a visible line raise the result to at least 1.
    switch (pen.m_style) {
    case 0: return 0;
    case 6: case 7: case 8: return 5;
    case 9: return 9;
    default: return pen.m_width;
    }
}

// Shifts in place. Draw moves the paths by the shadow offset and later by its negative, which in
// whole numbers brings back exactly the same points.
void MovePoints(std::vector<TPoint>& pts, int32_t dx, int32_t dy)
{
    for (TPoint& p : pts)
        p = {p.x + dx, p.y + dy};
}

// A frame-relative point in device units of the context, the frame at (left, top). Device points
// are held to what any device can take (a damaged record's points would overflow the fill and
// stroke arithmetic far outside every page).
TPoint DevicePoint(const TCDrawContext& ctx, const TPoint& p, int32_t left, int32_t top)
{
    // About 4.19 million units each way. The sum with the frame's position is made in double, so
    // it cannot overflow before the clamp is reached.
    constexpr int32_t kDeviceLimit = 1 << 22;
    return {std::clamp(ctx.ToDeviceX(TruncToInt(double(p.x) + left)), -kDeviceLimit, kDeviceLimit),
            std::clamp(ctx.ToDeviceY(TruncToInt(double(p.y) + top)), -kDeviceLimit, kDeviceLimit)};
}

// Works on a copy, so the shape's own path keeps its frame units, and the point types carry over
// unchanged.
TCShapePath DevicePath(const TCDrawContext& ctx, const TCShapePath& path, int32_t left, int32_t top)
{
    TCShapePath out = path;
    for (TPoint& p : out.points)
        p = DevicePoint(ctx, p, left, top);
    return out;
}

// The largest second difference of the quadratic segments the own conversion makes of a run.
double RunBend(const std::vector<TPoint>& c)
{
    // The split into segments here must stay the same as in ConvertCurveRun, or PieceDepth would
    // choose its levels for a different curve.
    const size_t n = c.size();
    double bend = 0;
    // For (0,0), (100,0), (100,100) both axes give 100, so bend becomes at least 100. A straight
    // segment whose control point is the exact middle gives 0.
    auto segment = [&](const TPoint& a, const TPoint& b, const TPoint& d) {
        bend = std::max({bend, std::abs(double(a.x) - 2.0 * b.x + d.x), std::abs(double(a.y) - 2.0 * b.y + d.y)});
    };
    if (n < 3)
        return 0;
    if (n == 3) {
        segment(c[0], c[1], c[2]);
        return bend;
    }
    // The shift floors, also below zero, where a sum of -3 gives -2.
    auto mid = [&](size_t i, size_t j) { return TPoint{(c[i].x + c[j].x) >> 1, (c[i].y + c[j].y) >> 1}; };
    // A run of four points gives two segments, c0 c1 mid(1,2) and mid(1,2) c2 c3; each further
    // point adds one in between, from midpoint to midpoint. Neighbouring segments share a
    // midpoint, so the curve has no gaps.
    segment(c[0], c[1], mid(1, 2));
    for (size_t k = 2; k + 2 < n; ++k)
        segment(mid(k - 1, k), c[k], mid(k, k + 1));
    segment(mid(n - 3, n - 2), c[n - 2], c[n - 1]);
    return bend;
}

// The path in the form whose spline reading by the flattener makes the own conversion's curve:
// the flattener reads a run with the point before it as a quadratic B-spline (the own
// conversion's segments) but keeps repeated points, leaves runs of two points out and needs a
// move-to at every figure's start. So the runs are collected as the own conversion collects
// them, runs of two points or fewer become lines, every sub-path starts with a move-to and a
// closing point ends its figure. bend gets the largest second difference of the runs' segments.
TCShapePath SplineReadablePath(const TCShapePath& path, double& bend)
{
    TCShapePath out;
    bend = 0;
    const size_t n = std::min(path.points.size(), path.types.size());
    const std::vector<TPoint>& pts = path.points;
    bool started = false;
    size_t figureStart = 0;
    std::vector<TPoint> run;
    // Whatever type is asked for, the first point of a figure goes out as a move-to, and
    // figureStart remembers where that figure begins.
    auto put = [&](const TPoint& p, uint8_t t) {
        if (!started) {
            t = 6;
            started = true;
            figureStart = out.points.size();
        }
        out.points.push_back(p);
        out.types.push_back(t);
    };
    auto finishRun = [&]() {
        if (run.empty())
            return;
        const bool curve = run.size() >= 3;
        // The run normally begins with the point before it, which is already written. It is put
        // again only when it differs from the last point written or when no figure is open.
        if (!started || !(out.points.back() == run[0]))
            put(run[0], 2);
        for (size_t k = 1; k < run.size(); ++k)
            put(run[k], curve ? 4 : 2);
        if (curve)
            bend = std::max(bend, RunBend(run));
        run.clear();
    };
    uint8_t prev = 6;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t t = path.types[i];
        const TPoint& p = pts[i];
        if (t == 6) {
            finishRun();
            started = false;
            put(p, 6);
        } else if (t == 2) {
            finishRun();
            put(p, 2);
        } else if (t == 4) {
            // A new run takes the preceding point as its start, because a curve begins where the
            // last line or move ended.
            if (prev != 4) {
                run.clear();
                if (i > 0 && !(pts[i - 1] == p))
                    run.push_back(pts[i - 1]);
            }
            // A point equal to the one before it in the path is not collected, the same rule as in
            // FlattenSubPathOwn; both collectors have to change together.
            if (i == 0 || !(pts[i - 1] == p))
                run.push_back(p);
        } else if (t == 1) {
            // A closing point after curve points is the last point of the run, so it is curved up
            // to; after anything else it is reached by a line.
            if (prev == 4) {
                run.push_back(p);
                finishRun();
            } else {
                put(p, 2);
            }
            // A figure of one point has nothing to close.
            if (out.points.size() - figureStart >= 2)
                out.types.back() = 1;
            // The next point opens a new figure even if the path gives no move-to for it.
            started = false;
        } else {
            // Unknown types are passed over without touching prev, so they do not end a run of
            // curve points.
            continue;
        }
        prev = t;
    }
    finishRun();
    return out;
}

// Subdivision levels of the pieces: a piece of a quadratic segment lies within a sixteenth of the
// segment's second difference of the true curve, and each level quarters the second difference.
uint8_t PieceDepth(double bend)
{
    // Every level also floors its new points, so no more levels than the curve needs.
    uint8_t depth = 0;
    // A bend of 100 gives errors of 6.25, 1.56 and 0.39 units at the levels 0, 1 and 2, so the
    // depth is 2. The bend is measured before the points are scaled up, so the half unit allowed
    // here is half a device unit. Six levels are enough for a bend of up to 32768.
    while (depth < 6 && bend / (16.0 * std::pow(4.0, depth)) > 0.5)
        ++depth;
    return depth;
}

// The pieces of a flattener onto the context, moved by (dx, dy): MoveToEx to each piece's first
// point, then PolyBezierTo in groups of three (a polyline piece: PolylineTo).
void PutPieces(fw::DC& dc, const TCPathFlattener& f, int32_t dx, int32_t dy)
{
    for (int i = 0; i < f.m_figureCount; ++i) {
        const std::vector<TPoint> pts = f.Figure(i);
        // A single point has no line to draw, and a lone move would leave nothing on the context.
        if (pts.size() < 2)
            continue;
        dc.MoveTo(pts[0].x + dx, pts[0].y + dy);
        size_t rest = pts.size() - 1;
        // Bezier points after the start come in threes, two controls and an end, so an incomplete
        // last group is dropped. Of 9 points the first is the start, 6 are drawn and 2 are left
        // out.
        if (f.m_bezierForm)
            rest -= rest % 3;
        std::vector<QPoint> q;
        q.reserve(rest);
        for (size_t k = 1; k <= rest; ++k)
            q.emplace_back(pts[k].x + dx, pts[k].y + dy);
        if (q.empty())
            continue;
        if (f.m_bezierForm)
            dc.PolyBezierTo(q);
        else
            dc.PolylineTo(q);
    }
}

} // namespace

// ---- geometry backup -----------------------------------------------------------------------

void TCTemplate::BackupGeometry()
{
    // A second backup while one is held would overwrite the saved frame units with points that may
    // already be converted to device units.
    if (m_backupHeld)
        return;
    TCDrawObj::BackupGeometry();
    // Only the points are kept, not the types, because converting to device units changes
    // coordinates and nothing else.
    m_savedOutline = m_outline.points;
    m_savedSecond = m_second.points;
    m_savedThird = m_third.points;
    m_savedSites = m_sitePoints;
}

void TCTemplate::RestoreGeometry()
{
    // Without a backup the saved lists are not meaningful, so the current geometry is left alone.
    if (!m_backupHeld)
        return;
    TCDrawObj::RestoreGeometry();
    // A backup of other lengths (the paths were rebuilt meanwhile) is dropped, not half applied.
    if (m_savedOutline.size() == m_outline.points.size())
        m_outline.points = m_savedOutline;
    if (m_savedSecond.size() == m_second.points.size())
        m_second.points = m_savedSecond;
    if (m_savedThird.size() == m_third.points.size())
        m_third.points = m_savedThird;
    if (m_savedSites.size() == m_sitePoints.size())
        m_sitePoints = m_savedSites;
    m_savedOutline.clear();
    m_savedSecond.clear();
    m_savedThird.clear();
    m_savedSites.clear();
}

// ---- flattening ------------------------------------------------------------------------------

void TCTemplate::FlattenSubPath(const TCShapePath& path, size_t& index, const fw::DC* dc)
{
    // Without a context the type is 0, which leads to the painter path conversion, as on a screen.
    const int type = dc ? GetDcObjectType(*dc) : 0;
    const int kind = m_pen.m_style;
    // Type 12 uses the own conversion for the styles 6 to 9, for the styles 1 to 5 wider than 2,
    // and for code 129. A pen of style 3 and width 2 goes through the painter path, the same pen
    // with width 3 does not. StrokeOutline tests for the same cases and has to stay in step.
    bool own = type == 4;
    if (type == 12)
        own = (kind >= 6 && kind <= 9) || (kind >= 1 && kind <= 5 && m_pen.m_width > 2) || m_shapeCode == 129;
    if (own) {
        FlattenSubPathOwn(path, index);
        return;
    }
    bool closed = false, addedLine = false;
    const QPainterPath qp = SubPathOf(path, index, m_shapeCode, closed, &addedLine);
    // The flag is only ever set here, never cleared, so a caller that reads it afterwards has to
    // reset it before the call.
    if (closed)
        m_closed = 1;
    // The points are appended. GetFlatSecondPath relies on that to gather all sub-paths, while
    // callers that want one figure empty m_flatPoints first.
    FlattenPainterPath(qp, m_flatPoints, addedLine);
}

// Flattens one sub-path without a painter path: runs of curve points are collected in
// m_curvePoints and turned into points by ConvertCurveRun, everything else goes straight to
// m_flatPoints. Sets m_closed when a closing point ends the figure.
void TCTemplate::FlattenSubPathOwn(const TCShapePath& path, size_t& index)
{
    const size_t n = std::min(path.points.size(), path.types.size());
    const std::vector<TPoint>& pts = path.points;
    // The type before index decides whether a curve point found first continues a run or starts
    // one; at the very beginning of the path a move-to is assumed.
    uint8_t prev = index > 0 && index <= n ? path.types[index - 1] : 6;
    bool started = false;
    m_curvePoints.clear();
    auto finishRun = [&]() {
        if (!m_curvePoints.empty())
            ConvertCurveRun();
        m_curvePoints.clear();
    };
    size_t i = index;
    for (; i < n; ++i) {
        const uint8_t t = path.types[i];
        const TPoint& p = pts[i];
        if (t == 6) {
            finishRun();
            // The loop stops on the second move-to without consuming it, so the next call starts
            // there.
            if (started)
                break;
            started = true;
            m_flatPoints.push_back(p);
        } else if (t == 2) {
            finishRun();
            started = true;
            m_flatPoints.push_back(p);
        } else if (t == 4) {
            started = true;
            if (prev != 4) {
                m_curvePoints.clear();
                if (i > 0 && !(pts[i - 1] == p))
                    m_curvePoints.push_back(pts[i - 1]);
            }
            if (i == 0 || !(pts[i - 1] == p))
                m_curvePoints.push_back(p);
        } else if (t == 1) {
            m_closed = 1;
            // The closing point completes a running curve as its last point; otherwise it is an
            // ordinary corner.
            if (prev == 4) {
                m_curvePoints.push_back(p);
                finishRun();
            } else {
                m_flatPoints.push_back(p);
            }
            ++i;
            break;
        } else {
            continue;
        }
        prev = t;
    }
    finishRun();
    // Guarantees progress, as SubPathOf does, so loops over the sub-paths come to an end.
    index = std::max(i, index + 1);
}

// Reads the collected run as a quadratic B-spline: the curve passes through the first and last
// point and through the midpoints between inner points, while the inner points themselves only
// pull on it.
void TCTemplate::ConvertCurveRun()
{
    const std::vector<TPoint>& c = m_curvePoints;
    const size_t n = c.size();
    // Two points or fewer make no curve and are taken over as line points.
    if (n <= 2) {
        m_flatPoints.insert(m_flatPoints.end(), c.begin(), c.end());
        return;
    }
    if (n == 3) {
        AppendQuadratic(c[0], c[1], c[2]);
        return;
    }
    // With five points the segments are c0 c1 mid(1,2), then mid(1,2) c2 mid(2,3), then mid(2,3)
    // c3 c4. RunBend measures these same segments.
    auto mid = [&](size_t i, size_t j) { return TPoint{(c[i].x + c[j].x) >> 1, (c[i].y + c[j].y) >> 1}; };
    AppendQuadratic(c[0], c[1], mid(1, 2));
    for (size_t k = 2; k + 2 < n; ++k)
        AppendQuadratic(mid(k - 1, k), c[k], mid(k, k + 1));
    AppendQuadratic(mid(n - 3, n - 2), c[n - 2], c[n - 1]);
}

// Adds to m_flatPoints only, so the run in m_curvePoints that ConvertCurveRun is still reading
// stays untouched.
void TCTemplate::AppendQuadratic(const TPoint& a, const TPoint& b, const TPoint& c)
{
    const TPoint controls[3] = {a, b, c};
    const std::vector<TPoint> pts = EvaluateQuadraticBezier(controls);
    m_flatPoints.insert(m_flatPoints.end(), pts.begin(), pts.end());
}

// Uses m_flatPoints as scratch space and loses whatever it held. The sub-paths follow one another
// in the result with no mark between them; a caller that must tell them apart needs the counted
// variant.
std::vector<TPoint> TCTemplate::GetFlatSecondPath()
{
    ClosedFlagKeeper keep(*this);
    m_flatPoints.clear();
    for (size_t i = 0; i < m_second.points.size();)
        FlattenSubPath(m_second, i, nullptr);
    std::vector<TPoint> out = std::move(m_flatPoints);
    // A moved-from vector has no promised contents, so it is emptied before the next user appends
    // to it.
    m_flatPoints.clear();
    return out;
}

// Adds one entry to counts for every sub-path, also 0 for one without points, and does not clear
// what counts held before. It always uses the own conversion, so its points can differ from those
// of GetFlatSecondPath on curves.
std::vector<TPoint> TCTemplate::GetFlatSecondPathCounted(std::vector<int32_t>& counts)
{
    ClosedFlagKeeper keep(*this);
    m_flatPoints.clear();
    for (size_t i = 0; i < m_second.points.size();) {
        const size_t before = m_flatPoints.size();
        FlattenSubPathOwn(m_second, i);
        counts.push_back(int32_t(m_flatPoints.size() - before));
    }
    std::vector<TPoint> out = std::move(m_flatPoints);
    m_flatPoints.clear();
    return out;
}

// ---- the passes ------------------------------------------------------------------------------

void TCTemplate::DescribeShapePath(tagSHAPEDESC& d, const TCShapePath& path) const
{
    // At zoom 100 and 96 dpi MulDiv gives 13 for 13.33, doubled to 26. The doubling comes after
    // the rounding, so the result is always even.
    const int32_t cw = 2 * fw::MulDiv(200, m_zoom * m_dpiX, 144000);
    const int32_t ch = 2 * fw::MulDiv(200, m_zoom * m_dpiY, 144000);
    const_cast<TCTemplate*>(this)->DescribeShape(d, cw, ch);
    // These fields are set after DescribeShape so that they win over what it filled in. The path
    // pointers are borrowed, so path has to stay alive as long as the description is used.
    d.kind = kAutoShape;
    d.autoShapeCode = m_shapeCode;
    d.outlinePresent = 1;
    d.outlinePoints = path.points.data();
    d.outlineTypes = path.types.data();
    d.outlineCount = int32_t(std::min(path.points.size(), path.types.size()));
}

// Strokes one sub-path as real curves and moves index past it. No flattening takes place, so
// m_flatPoints and m_closed are not touched.
void TCTemplate::DrawPathGdiPlus(fw::DC& dc, const TCShapePath& path, size_t& index)
{
    const bool metafile = IsMetafileType(GetDcObjectType(dc));
    fw::GpPen gp;
    gp.color = fw::ToQColor(m_pen.m_color);
    // At least one unit wide, so that a pen of width 0 still shows.
    gp.width = std::max(StrokeWidth(m_pen), 1);
    // On metafiles the dash pattern and the round joins are left out; StrokeOutline sends only
    // pens of style 1 here for them.
    if (!metafile) {
        TCGdiPlusPenHolder holder{&gp, 0};
        SetGdiPlusDashPattern(m_pen.m_style, holder);
        if (UsesRoundLineJoin(m_shapeCode))
            gp.join = Qt::RoundJoin;
    }
    bool closed = false;
    QPainterPath qp = SubPathOf(path, index, m_shapeCode, closed);
    // Integer device points are drawn at their pixels' centres.
    qp.translate(0.5, 0.5);
    dc.GpDrawPath(qp, gp);
}

// Strokes the path one sub-path at a time and picks for each the curve, compound or flattened
// route by context type and pen. The points must already be in device units. A description is
// optional; the shadow pass gives none.
void TCTemplate::StrokeOutline(fw::DC& dc, const TCShapePath& path, const tagSHAPEDESC* desc)
{
    const int type = GetDcObjectType(dc);
    const bool metafile = IsMetafileType(type);
    const int kind = m_pen.m_style;
    const bool smooth = m_pen.m_pattern == 1 || m_pen.m_pattern == 2;
    const bool compound = kind >= 6 && kind <= 9;
    TCDPenStroke s(m_pen);
    const size_t n = std::min(path.points.size(), path.types.size());
    // Style 1 is drawn solid, 2 to 5 dashed and 6 to 9 compound; style 0 draws nothing. Closed
    // figures go to the polygon variants, open ones to the polylines.
    auto strokeFlat = [&](bool closed) {
        const int count = int(m_flatPoints.size());
        TPoint* pts = m_flatPoints.data();
        if (kind == 1)
            closed ? s.DrawPolygon(dc, pts, count, nullptr) : s.DrawPolyline(dc, pts, count);
        else if (kind >= 2 && kind <= 5)
            closed ? s.DrawDashedPolygon(dc, pts, count, nullptr) : s.DrawDashedPolyline(dc, pts, count);
        else if (compound)
            closed ? s.DrawCompoundPolygon(dc, pts, count, nullptr, nullptr, nullptr)
                   : s.DrawCompoundPolyline(dc, pts, count, nullptr, nullptr, nullptr, 0);
    };
    for (size_t index = 0; index < n;) {
        bool closed = false;
        const size_t end = SubPathEnd(path, index, closed);
        // FlattenSubPath appends points and only sets the closed flag, so both are reset here;
        // otherwise this figure would include the last one or be closed because the last one was.
        m_flatPoints.clear();
        m_closed = 0;
        if (!metafile) {
            if (kind >= 1 && kind <= 5 && smooth) {
                DrawPathGdiPlus(dc, path, index);
            } else if (compound && smooth) {
                // The compound stroke gets the whole path and the index at which its figure
                // starts. Draw passes a description of the third path, so a copy is pointed at
                // this path's arrays and count before use.
                int32_t figure = int32_t(index);
                tagSHAPEDESC d = desc ? *desc : PathDesc(path, m_shapeCode);
                d.outlinePoints = path.points.data();
                d.outlineTypes = path.types.data();
                d.outlineCount = int32_t(n);
                if (closed)
                    s.DrawCompoundPolygon(dc, path.points.data(), int(n), &figure, path.types.data(), &d);
                else
                    s.DrawCompoundPolyline(dc, path.points.data(), int(n), &figure, path.types.data(), &d,
                                           m_shapeCode);
                index = end;
            } else {
                FlattenSubPath(path, index, &dc);
                strokeFlat(m_closed != 0);
            }
        } else {
            // These are the cases in which FlattenSubPath uses its own conversion on a metafile.
            // For the others a null context is passed, which selects the painter path.
            const bool deviceConverter =
                type == 4 || compound || m_pen.m_width > 2 || m_shapeCode == 129;
            if (!deviceConverter && kind == 1 && smooth) {
                DrawPathGdiPlus(dc, path, index);
            } else {
                FlattenSubPath(path, index, deviceConverter ? &dc : nullptr);
                strokeFlat(m_closed != 0);
            }
        }
        // Steps at least to the end found by SubPathEnd, so a route that consumed less cannot draw
        // part of the figure again.
        index = std::max(index, end);
    }
    // Gives the memory back as well, since a curved outline can flatten into a long list.
    m_flatPoints.clear();
    m_flatPoints.shrink_to_fit();
}

void TCTemplate::FillHatchedPath(fw::DC& dc, int firstPattern, uint32_t fore, uint32_t back, int cycle,
                                 const tagSHAPEDESC* desc)
{
    // A shape without a third path has a count of 0 and ends here, so Draw can call this for every
    // shape.
    if (!desc || !desc->outlinePoints || !desc->outlineTypes || desc->outlineCount < 1)
        return;
    TCShapePath third;
    const auto* pts = static_cast<const TPoint*>(desc->outlinePoints);
    third.points.assign(pts, pts + desc->outlineCount);
    third.types.assign(desc->outlineTypes, desc->outlineTypes + desc->outlineCount);
    const bool printing = dc.IsPrinting();
    if (!IsMetafileType(GetDcObjectType(dc))) {
        // All figures go into one path with the odd-even rule, so a figure inside another leaves a
        // hole. This route uses the first pattern throughout; the cycling applies to metafiles.
        QPainterPath area;
        area.setFillRule(Qt::OddEvenFill);
        int i = 0;
        tagSHAPEDESC d = PathDesc(third, m_shapeCode);
        while (i < d.outlineCount) {
            const int before = i;
            TCDBrushFill::AddCurvePath(area, i, d);
            // Stops if a call consumed no point, which would otherwise loop forever.
            if (i <= before)
                break;
        }
        area.translate(0.5, 0.5);
        QBrush brush(ColourTile(firstPattern, fore, back, printing));
        // The factor is one 150th, so the tile grows with the printer's resolution: at 600 dpi it
        // is scaled by 4 and its 8 pixels cover 32 dots.
        if (printing) {
            const double k = dc.GetDeviceCaps(fw::LOGPIXELSX) * 0.006666667;
            brush.setTransform(QTransform::fromScale(k, k));
        }
        dc.GpFillPath(area, brush);
        return;
    }
    // The null pen keeps Polygon from drawing a border around the hatch. The pen, brush and
    // colours replaced here are put back at the end, as the caller goes on with the same context.
    const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Null());
    const fw::COLORREF oldText = dc.SetTextColor(fore);
    const fw::COLORREF oldBack = dc.SetBkColor(back);
    int pattern = firstPattern;
    fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Pattern(MonoTile(pattern, printing)));
    for (size_t i = 0; i < third.points.size();) {
        m_flatPoints.clear();
        FlattenSubPath(third, i, &dc);
        std::vector<QPoint> q;
        for (const TPoint& p : m_flatPoints)
            q.emplace_back(p.x, p.y);
        if (!q.empty())
            dc.Polygon(q);
        // With cycling, each figure takes the next pattern: from a first pattern of 4 the figures
        // get 4, 5, 6, 2, 3 and so on.
        if (cycle) {
            pattern = NextPattern(pattern);
            dc.SelectBrush(fw::LogBrush::Pattern(MonoTile(pattern, printing)));
        }
    }
    m_flatPoints.clear();
    dc.SelectBrush(oldBrush);
    dc.SetBkColor(oldBack);
    dc.SetTextColor(oldText);
    dc.SelectPen(oldPen);
}

// Flattens the path into one polygon per sub-path and fills them in a single call. The path is
// expected in device units; Draw passes the second path for both the shape and its shadow.
void TCTemplate::FillSecondPath(fw::DC& dc, const TCShapePath& path, int value)
{
    if (m_brush.m_fillKind == 0 || IsNoFill() || path.points.empty())
        return;
    const bool metafile = IsMetafileType(GetDcObjectType(dc));
    std::vector<TPoint> pts;
    std::vector<int32_t> counts;
    for (size_t i = 0; i < path.points.size();) {
        m_flatPoints.clear();
        FlattenSubPath(path, i, metafile ? &dc : nullptr);
        // Figures without points get no count, so that counts and pts stay in step.
        if (m_flatPoints.empty())
            continue;
        counts.push_back(int32_t(m_flatPoints.size()));
        pts.insert(pts.end(), m_flatPoints.begin(), m_flatPoints.end());
    }
    m_flatPoints.clear();
    if (counts.empty())
        return;
    TCDBrushFill fill(m_brush);
    if (metafile) {
        fill.FillPolyPolygon(dc, pts.data(), counts.data(), int(counts.size()), 1, value, nullptr);
        return;
    }
    // Outside metafiles the fill also receives the unflattened path with its types, next to the
    // flattened polygons.
    tagSHAPEDESC d;
    DescribeShapePath(d, path);
    fill.FillPolyPolygon(dc, pts.data(), counts.data(), int(counts.size()), 1, value, &d);
}

// Draws in the order shadow, second path, hatch, outline, so that later parts cover earlier ones.
// The paths and the pen must already be in device units, which DrawWithMode sees to. Mode 1 leaves
// the shadow out and mode 2 leaves out the shape itself.
void TCTemplate::Draw(fw::DC& dc, int value, tagSHAPEDESC* desc)
{
    ClosedFlagKeeper keep(*this);
    const bool printing = dc.IsPrinting();
    const int32_t lineCode = m_pen.GetLineCode(printing);
    m_pen.m_dashUnit = ClampDeviceWidth(lineCode);
    m_shade.m_deviceLineWidth = m_pen.m_dashUnit;

    // Mode 2 draws the shadow alone, or with a description only describes the shape.
    if (m_shade.m_shown && m_drawMode != 1 && !(m_drawMode == 2 && desc)) {
        // The shadow borrows the shape's own pen and brush members, because the fill and stroke
        // methods read them; the copies are put back before the shape is drawn.
        const TCDPen pen = m_pen;
        const TCDBrush brush = m_brush;
        const uint8_t flags = m_brush.m_flags;
        const uint32_t colour = m_shade.m_color;
        m_pen.m_color = colour;
        // A compound line casts a plain solid shadow.
        if (m_pen.m_style >= 6 && m_pen.m_style <= 9)
            m_pen.m_style = 1;
        SetBrush(1, colour, 0xFFFFFF, 2);
        int32_t dx = m_shade.m_offsetX, dy = m_shade.m_offsetY;
        bool grown = false;
        // For these pen patterns with an undashed style the shadow moves further by the pen's
        // width and gets no stroke: an offset of 30 with a width of 10 becomes 40.
        if ((pen.m_pattern == 12 || pen.m_pattern == 13) && !(pen.m_style >= 2 && pen.m_style <= 5)) {
            dx += pen.m_width;
            dy += pen.m_width;
            grown = true;
        }
        // Tests the saved brush, since m_brush is the shadow's brush by now. A shape without a
        // fill casts no filled shadow.
        if (!m_second.points.empty() && brush.m_fillKind != 0) {
            MovePoints(m_second.points, dx, dy);
            FillSecondPath(dc, m_second, value);
            MovePoints(m_second.points, -dx, -dy);
        }
        if (!m_outline.points.empty() && pen.m_style != 0) {
            MovePoints(m_outline.points, dx, dy);
            MovePoints(m_third.points, dx, dy);
            if (lineCode != 0 && pen.m_pattern != 0 && !grown)
                StrokeOutline(dc, m_outline, nullptr);
            MovePoints(m_outline.points, -dx, -dy);
            MovePoints(m_third.points, -dx, -dy);
        }
        m_pen = pen;
        m_brush = brush;
        m_brush.m_flags = flags;
    }

    if (m_drawMode != 2) {
        // The description points into m_third, for the hatch; StrokeOutline swaps in the outline's
        // arrays where it needs them.
        tagSHAPEDESC d;
        DescribeShapePath(d, m_third);
        if (!m_second.points.empty() && m_brush.m_fillKind != 0 && !IsNoFill())
            FillSecondPath(dc, m_second, value);
        FillHatchedPath(dc, 4, m_pen.m_color, m_brush.m_fillKind != 0 ? m_brush.m_foreColor : 0xFFFFFF,
                        m_cyclePatterns, &d);
        const int kind = m_pen.m_style;
        // Styles 1 to 5 need a width to be drawn. For the styles 6 to 9 m_width is not asked, as
        // StrokeWidth gives them fixed widths.
        const bool stroke = ((kind >= 1 && kind <= 5) && m_pen.m_width != 0 && m_pen.m_pattern != 0)
                            || ((kind >= 6 && kind <= 9) && m_pen.m_pattern != 0);
        if (!m_outline.points.empty() && stroke)
            StrokeOutline(dc, m_outline, &d);
    } else if (desc) {
        // The caller keeps pointers from this description after the call, when RestoreGeometry has
        // already put m_second back into frame units. The copy in a member holds the device points
        // until the next description replaces it.
        m_describedSecond = m_second;
        DescribeShapePath(*desc, m_describedSecond);
    }
}

// Brings the shape to the size of rect if needed, then either draws through DrawGdiTemplate or
// converts the members to device units, calls Draw and puts everything back. The return value is
// true on every route, also when nothing was drawn.
bool TCTemplate::DrawWithMode(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx, int mode, tagSHAPEDESC* desc)
{
    if (g_drawing)
        return true;
    ClosedFlagKeeper keepClosed(*this);
    const int32_t W = WidthOf(rect), H = HeightOf(rect);
    // Borders but the folded note are laid out for the rectangle at every drawing.
    const bool border = m_shapeCode >= 1 && m_shapeCode <= 241 && m_shapeCode != 129;
    if (std::abs(FrameWidth() - W) > 10 || std::abs(FrameHeight() - H) > 10 || border
        || m_outline.points.empty() || m_second.points.empty()) {
        // Worked out before SetFrameRect, which changes the size being compared. Differences of up
        // to 10 units do not count as a new size.
        const bool keep = std::abs(FrameWidth() - W) > 10 || std::abs(FrameHeight() - H) > 10 || border;
        TCGrapAtt saved;
        // The attributes are kept aside and set again after SetShapeCode, so that laying the shape
        // out anew does not cost it its own pen, brush and other settings.
        GetGrapAtt(saved);
        SetFrameRect({0, 0, W, H});
        const int code = m_shapeCode;
        // Any other code makes the cycle run (the one below the code, as a stored file may hold).
        m_shapeCode = code == INT32_MIN ? 0 : code - 1;
        SetShapeCode(code, keep ? 0 : 1);
        SetGrapAtt(saved);
    }

    const int32_t savedMode = m_drawMode;
    m_drawMode = mode;
    // This route works on copies of the paths, so it needs no backup and leaves before one is
    // made.
    if (UseBezierOutline(dc, m_pen, true)) {
        DrawGdiTemplate(dc, rect, ctx);
        m_drawMode = savedMode;
        return true;
    }
    // With a backup held the points may already be in device units, and converting them a second
    // time would scale them twice. Nothing is drawn then.
    if (m_backupHeld) {
        m_drawMode = savedMode;
        return true;
    }

    // Has to come before the first change to the geometry. The pen, brush, shade, rounding and
    // frame are saved separately below.
    BackupGeometry();
    const TRect frame = m_frameRect;
    const TCDPen pen = m_pen;
    const TCDBrush brush = m_brush;
    const TCDShade shade = m_shade;
    const int32_t rounding = m_rounding;
    SetZoom(ctx.dpiX, ctx.dpiY, ctx.zoom);
    SetOffset(rect.left, rect.top);
    int32_t sx = m_shade.m_offsetX, sy = m_shade.m_offsetY;
    ZoomLengths(sx, sy);
    // The shadow offsets are 16-bit fields, so a large zoom is held at their limits instead of
    // wrapping to the other side.
    m_shade.m_offsetX = int16_t(std::clamp(sx, -32768, 32767));
    m_shade.m_offsetY = int16_t(std::clamp(sy, -32768, 32767));
    const int32_t lineCode = m_pen.GetLineCode(false);
    if (lineCode != 0) {
        // The width is scaled along both axes and the larger result wins, but at least 1, so a
        // thin line does not vanish at a small zoom.
        int32_t zx = lineCode, zy = lineCode;
        ZoomLengths(zx, zy);
        m_pen.m_width = std::max({zx, zy, 1});
        m_pen.UpdateWidthMetrics();
    }
    int32_t rx = m_rounding, ry = m_rounding;
    ZoomLengths(rx, ry);
    m_rounding = std::max(rx, ry);

    auto toDevice = [&](TPoint& p) { p = DevicePoint(ctx, p, rect.left, rect.top); };
    for (TCShapePath* path : {&m_outline, &m_second, &m_third})
        for (TPoint& p : path->points)
            toDevice(p);
    for (TPoint& p : m_sitePoints)
        toDevice(p);
    for (TPoint& p : m_corners)
        toDevice(p);
    m_frameRect = ctx.ToDevice(TRect{rect.left, rect.top, Bounded(int64_t(rect.left) + W), Bounded(int64_t(rect.top) + H)});

    // Set only around Draw, so that a shape drawn from within it returns at the top of this
    // method.
    g_drawing = true;
    Draw(dc, 0, desc);
    g_drawing = false;

    // From here on everything changed for the device is undone; left out, the next drawing would
    // scale values that are already scaled.
    m_frameRect = frame;
    ResetZoom();
    m_pen = pen;
    m_brush = brush;
    m_shade = shade;
    m_rounding = rounding;
    RestoreGeometry();
    m_drawMode = savedMode;
    return true;
}

// ---- device geometry for other parts of the system ------------------------------------------

std::vector<TPoint> TCTemplate::TakeDevicePoints()
{
    // A path that exists is used as it stands. Otherwise it is built for this call and dropped
    // again, so that m_second stays empty for shapes that do not keep one.
    if (!m_second.points.empty())
        return GetFlatSecondPath();
    BuildSecondPath();
    std::vector<TPoint> out = GetFlatSecondPath();
    m_second = {};
    return out;
}

// Gives the flattened second path placed at (left, top). The points are scaled with the zoom in
// force, so the caller sets it first, as TransformForOutput does; the last two arguments are not
// used.
std::vector<TPoint> TCTemplate::FitIntoRect(const TCDrawContext& ctx, int32_t left, int32_t top, int32_t, int32_t)
{
    const TCShapePath saved = m_second;
    const bool built = m_second.points.empty();
    if (built)
        BuildSecondPath();
    // At 96 dpi and zoom 100 a left of 1440 becomes 96, plus the origin of the context.
    const int32_t dl = fw::MulDiv(left, ctx.dpiX * ctx.zoom, 144000) + ctx.originX;
    const int32_t dt = ctx.ToDeviceY(top);
    SetOffset(dl, dt);
    for (TPoint& p : m_second.points)
        ZoomPoint(p);
    std::vector<TPoint> out = GetFlatSecondPath();
    // Puts back the frame units, or the empty path if it was built only for this call.
    m_second = saved;
    return out;
}

void TCTemplate::TransformForOutput(std::vector<TPoint>& points, std::vector<int32_t>& counts, int& figureCount,
                                    const TCDrawContext& ctx, int32_t left, int32_t top, int32_t right,
                                    int32_t bottom, const int32_t* formFlag)
{
    ClosedFlagKeeper keep(*this);
    // Only the low byte of the flag counts; without a flag the flattened form is given.
    if (formFlag && (*formFlag & 0xFF) != 0) {
        // The second path in device units as poly-Bezier pieces, one polygon per sub-path.
        TCShapePath second = m_second;
        if (second.points.empty()) {
            BuildSecondPath();
            second = m_second;
            m_second = {};
        }
        TCPathFlattener f;
        BezierPiecesOf(DevicePath(ctx, second, left, top), f);
        int figures = 0;
        for (int i = 0; i < f.m_figureCount; ++i) {
            const std::vector<TPoint> piece = f.Figure(i);
            if (piece.empty())
                continue;
            // Points and counts are added to what the caller's lists already hold, while
            // figureCount covers only the figures added here.
            points.insert(points.end(), piece.begin(), piece.end());
            counts.push_back(int32_t(piece.size()));
            ++figures;
        }
        figureCount = figures;
        return;
    }
    SetZoom(ctx.dpiX, ctx.dpiY, ctx.zoom);
    const std::vector<TPoint> poly = FitIntoRect(ctx, left, top, right, bottom);
    ResetZoom();
    // In this form all sub-paths go out as a single polygon, so there is always exactly one count
    // and one figure.
    points.insert(points.end(), poly.begin(), poly.end());
    counts.push_back(int32_t(poly.size()));
    figureCount = 1;
}

void TCTemplate::BezierPiecesOf(const TCShapePath& path, TCPathFlattener& out)
{
    double bend = 0;
    TCShapePath readable = SplineReadablePath(path, bend);
    // The flattener halves in whole units, flooring; in sixteenths of a unit its points keep to
    // the curve instead of drifting up and left by a unit, and are rounded back afterwards.
    constexpr int kShift = 4;
    // Points that come from DevicePath are at most 1 << 22 in size, so sixteen times that is 1 <<
    // 26 and still fits in 32 bits.
    for (TPoint& p : readable.points)
        p = {int32_t(int64_t(p.x) * (1 << kShift)), int32_t(int64_t(p.y) * (1 << kShift))};
    // A piece of a segment takes three points a level-doubling; a damaged record's thousands of
    // curve points get fewer levels rather than millions of points.
    const int64_t segments = std::count(readable.types.begin(), readable.types.end(), uint8_t(4)) + 1;
    uint8_t depth = PieceDepth(bend);
    // With 100000 segments, level 2 would need 1.2 million points and level 1 needs 600000, so the
    // depth falls to 1.
    while (depth > 0 && segments * 3 * (int64_t(1) << depth) > kMaxPiecePoints)
        --depth;
    out.SetSplinePath(readable.points.data(), readable.types.data(), int(readable.points.size()), depth);
    const size_t valid = size_t(out.ValidPointCount());
    for (size_t i = 0; i < valid; ++i) {
        TPoint& p = out.m_points[i];
        // Adding 8 before the shift rounds to the nearest unit: 24 sixteenths become 2, and 23
        // become 1.
        p = {(p.x + (1 << (kShift - 1))) >> kShift, (p.y + (1 << (kShift - 1))) >> kShift};
    }
    // Tells PutPieces to draw the points as Bezier groups of three instead of as polylines.
    out.m_bezierForm = true;
}

// Fills the caller's copies with device values and leaves the shape's paths, pen, shade and brush
// alone; only the scratch list and the closed flag are used. ZoomLengths depends on the zoom, so
// SetZoom has to be called before.
void TCTemplate::PrepareGdiDrawing(fw::DC& dc, const TCDrawContext& ctx, int32_t left, int32_t top,
                                   TCGdiPathHolder& outline, TCGdiPathHolder& second, TCGdiPathHolder& third,
                                   TPoint corners[4], TCDPen& pen, TCDShade& shade, TCDBrush& brush,
                                   TCDArrow& startArrow, TCDArrow& endArrow)
{
    for (int i = 0; i < 4; ++i)
        corners[i] = DevicePoint(ctx, m_corners[i], left, top);
    pen = m_pen;
    const int32_t lineCode = pen.GetLineCode(false);
    if (lineCode != 0) {
        int32_t zx = lineCode, zy = lineCode;
        ZoomLengths(zx, zy);
        pen.m_width = std::max({zx, zy, 1});
        pen.UpdateWidthMetrics();
    }
    shade = m_shade;
    int32_t sx = m_shade.m_offsetX, sy = m_shade.m_offsetY;
    ZoomLengths(sx, sy);
    shade.m_offsetX = int16_t(std::clamp(sx, -32768, 32767));
    shade.m_offsetY = int16_t(std::clamp(sy, -32768, 32767));
    brush = m_brush;
    startArrow = m_startArrow;
    endArrow = m_endArrow;

    const bool curves = UseBezierOutline(dc, m_pen, true);
    const TCShapePath* own[3] = {&m_outline, &m_second, &m_third};
    TCGdiPathHolder* holders[3] = {&outline, &second, &third};
    for (int k = 0; k < 3; ++k) {
        TCGdiPathHolder& h = *holders[k];
        h.device = DevicePath(ctx, *own[k], left, top);
        h.prepared = curves;
        h.pieces = TCPathFlattener();
        if (curves) {
            BezierPiecesOf(h.device, h.pieces);
            continue;
        }
        // A device that takes no curves gets the own conversion's polylines.
        for (size_t i = 0; i < h.device.points.size();) {
            m_flatPoints.clear();
            // FlattenSubPathOwn only sets the flag, so it is cleared for each figure before it is
            // read below.
            m_closed = 0;
            FlattenSubPathOwn(h.device, i);
            if (m_flatPoints.empty())
                continue;
            // The pieces are drawn as open polylines, so a closed figure needs its first point
            // again at the end to get its last side.
            if (m_closed && m_flatPoints.size() > 1)
                m_flatPoints.push_back(m_flatPoints.front());
            h.pieces.m_points.insert(h.pieces.m_points.end(), m_flatPoints.begin(), m_flatPoints.end());
            h.pieces.m_figureCounts.push_back(int32_t(m_flatPoints.size()));
            ++h.pieces.m_figureCount;
        }
        // All polyline figures form a single group.
        h.pieces.m_groupEnds = {h.pieces.m_figureCount};
        m_flatPoints.clear();
    }
}

// Strokes the prepared pieces with a plain solid pen in the pen's colour, whatever its dash style;
// a compound style shows only through its fixed width.
void TCTemplate::StrokeOutlineGdi(fw::DC& dc, const TCGdiPathHolder& outline, const TCDPen& pen)
{
    if (pen.m_style == 0 || pen.GetLineCode(false) == 0 || pen.m_pattern == 0 || outline.pieces.m_figureCount < 1)
        return;
    const fw::LogPen old = dc.SelectPen(fw::LogPen::Solid(pen.m_color, StrokeWidth(pen)));
    PutPieces(dc, outline.pieces, 0, 0);
    dc.SelectPen(old);
}

void TCTemplate::DrawSegments(fw::DC& dc, TCPathFlattener& outline, const TCDPen& pen, tagSHAPEDESC* desc)
{
    // As on screen, the shadow has no outline when the shape's own pen strokes none.
    if (m_pen.m_style == 0 || m_pen.GetLineCode(false) == 0 || m_pen.m_pattern == 0 || pen.m_style == 0)
        return;
    // The pieces are moved only when the description marks a shadow pass; in any other case they
    // are drawn in place.
    const int32_t dx = desc && desc->shadowPass ? desc->shadowDx : 0;
    const int32_t dy = desc && desc->shadowPass ? desc->shadowDy : 0;
    const fw::LogPen old = dc.SelectPen(fw::LogPen::Solid(pen.m_color, std::max(StrokeWidth(pen), 1)));
    PutPieces(dc, outline, dx, dy);
    dc.SelectPen(old);
}

// Draws from prepared copies in the order shadow, fill, hatch, outline. DrawWithMode sets
// m_drawMode before the call: 1 skips the shadow and 2 draws nothing else.
void TCTemplate::DrawGdiTemplate(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx)
{
    ClosedFlagKeeper keep(*this);
    // The zoom found on entry is kept and put back at the end, rather than reset, so a caller's
    // own zoom survives the drawing.
    const int32_t dpiX = m_dpiX, dpiY = m_dpiY, zoom = m_zoom, zoomSet = m_zoomSet;
    SetZoom(ctx.dpiX, ctx.dpiY, ctx.zoom);
    TCGdiPathHolder outline, second, third;
    TPoint corners[4];
    TCDPen pen;
    TCDShade shade;
    TCDBrush brush;
    TCDArrow startArrow, endArrow;
    PrepareGdiDrawing(dc, ctx, rect.left, rect.top, outline, second, third, corners, pen, shade, brush, startArrow,
                      endArrow);
    TRect deviceRect;
    ZoomCorners(deviceRect, nullptr, ctx, rect.left, rect.top);
    const bool metafile = IsMetafileType(GetDcObjectType(dc));
    const bool printing = dc.IsPrinting();

    if (m_drawMode != 1) {
        if (metafile)
            DrawMetafileShadow(dc, ctx, outline.pieces, second.pieces, pen, brush, shade, startArrow, endArrow);
        else
            DrawVariant(dc, ctx, deviceRect, outline.pieces, second.pieces, pen, brush, shade, startArrow, endArrow);
    }
    if (m_drawMode != 2) {
        if (metafile) {
            FillWithBrush(dc, second.pieces, brush, printing ? 1 : 0);
        } else {
            tagSHAPEDESC d;
            // The description borrows the arrays of second.device, a local that lives until the
            // end of the method and so outlasts the fill.
            DescribeShapePath(d, second.device);
            FillShape(dc, second.pieces, brush, 0, &d);
        }
        if (third.pieces.m_figureCount > 0) {
            // The hatch: a pattern brush over the clip of the third path's pieces.
            const int saved = dc.SaveDC();
            dc.BeginPath();
            PutPieces(dc, third.pieces, 0, 0);
            dc.EndPath();
            dc.SelectClipPath(fw::RGN_AND);
            const fw::LogBrush oldBrush = dc.SelectBrush(fw::LogBrush::Pattern(MonoTile(4, printing)));
            const fw::LogPen oldPen = dc.SelectPen(fw::LogPen::Null());
            // Each channel is lowered by 100 and held at 0, so 200 becomes 100 and 60 becomes 0.
            auto darker = [](int v) { return std::max(v - 100, 0); };
            const uint32_t c = pen.m_color;
            const fw::COLORREF oldText =
                dc.SetTextColor(fw::RGB(darker(fw::GetRValue(c)), darker(fw::GetGValue(c)), darker(fw::GetBValue(c))));
            QRect box;
            dc.GetClipBox(&box);
            // QRect's right and bottom are the last pixels inside, GDI's Rectangle leaves out its
            // far edges, and with a null pen it comes out one pixel smaller again. A box from 0 to
            // 9 therefore needs 11 to be covered.
            dc.Rectangle(box.left(), box.top(), box.right() + 2, box.bottom() + 2);
            dc.SetTextColor(oldText);
            dc.SelectPen(oldPen);
            dc.SelectBrush(oldBrush);
            dc.AbortPath();
            dc.RestoreDC(saved);
        }
        // Comes after RestoreDC, so the outline is not cut off by the hatch's clip and lies on top
        // of the fill.
        StrokeOutlineGdi(dc, outline, pen);
    }
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_zoom = zoom;
    m_zoomSet = zoomSet;
}
