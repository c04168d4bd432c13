// Device points, outlines and typed paths of the drawing objects, and the device outlines and
// attribute copies every drawing pass works on.
#include "drawing/drawobj.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "drawing/dbrush.h"
#include "drawing/drawbasic.h"
#include "drawing/dpen.h"
#include "drawing/dshade.h"
#include "drawing/geomhelpers.h"
#include "drawing/metatagdc.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"

namespace {

// The subdivision depth for each SetOpenSpline and SetClosedSpline call below, kept in one place
// so that the curves of all kinds are built alike.
constexpr uint8_t kDepth = 3;

// The three points of a straight span from q to p in a Bezier chain.
void AppendSpan(std::vector<TPoint>& out, const TPoint& q, const TPoint& p)
{
    // q itself is not written, so the caller must already have it as the last point of the chain.
    // A span from x = 0 to x = 80 appends 20, 60 and 80: two control points at the quarters, which
    // keep the cubic straight, and then the end.
    const TPoint c = FloorMid(q, p);
    out.push_back(FloorMid(q, c));
    out.push_back(FloorMid(p, c));
    out.push_back(p);
}

// The device transform: (x + left) scaled by dpi x zoom / 144000, plus the origin.
TPoint ToDeviceOf(const TCDrawContext& ctx, const TPoint& p, int32_t left, int32_t top)
{
    // The divisor is 1440 units to the inch times 100 percent. At 96 dpi and zoom 100 the factor
    // is 9600 / 144000, so 1440 units become 96 pixels before the origin is added. The sums are
    // formed in double so that they cannot overflow int32_t on the way.
    return {TruncToInt(double(fw::MulDiv(TruncToInt(double(p.x) + left), ctx.dpiX * ctx.zoom, 144000)) + ctx.originX),
            TruncToInt(double(fw::MulDiv(TruncToInt(double(p.y) + top), ctx.dpiY * ctx.zoom, 144000)) + ctx.originY)};
}

// Subtracts in double, because the difference of two far apart int32_t values can overflow in
// integer arithmetic.
int32_t Sub(int32_t a, int32_t b) { return TruncToInt(double(a) - b); }

int32_t DeviceLength(const TCDrawContext& ctx, int32_t d)
{
    // A width or radius is one number for both axes, so the axis with the larger scale wins. With
    // 96 dpi across and 192 down at zoom 100, a length of 1440 gives 192.
    return std::max(fw::MulDiv(d, ctx.dpiX * ctx.zoom, 144000), fw::MulDiv(d, ctx.dpiY * ctx.zoom, 144000));
}

// The effective width of a pen's style: 0, 5 for the compound styles 6 to 8, 9 for style 9.
int32_t EffectiveOf(const TCDPen& pen)
{
    // Styles 6 to 9 ignore m_width, so they give the same 5 or 9 for the object's pen and for a
    // copy whose width is already in pixels. In the default case the width is narrowed to a signed
    // 16-bit value.
    switch (pen.m_style) {
    case 0: return 0;
    case 6: case 7: case 8: return 5;
    case 9: return 9;
    default: return int16_t(pen.m_width);
    }
}

} // namespace

// ---- the snapshot a query gives back ----------------------------------------------------------

TCDrawObj::GeometrySnapshot::GeometrySnapshot(TCDrawObj& obj)
    : o(obj), points(obj.m_points), frameRect(obj.m_frameRect), unrotatedBounds(obj.m_unrotatedBounds),
      rotation(obj.m_rotation), shearX(obj.m_shearX), shearY(obj.m_shearY), arcStart(obj.m_arcStart),
      arcEnd(obj.m_arcEnd), rotationCentre(obj.m_rotationCentre), deviceOffset(obj.m_deviceOffset),
      rounding(obj.m_rounding)
{
    // The corners are a plain array, which the initialiser list cannot copy from another array.
    std::copy(obj.m_corners, obj.m_corners + 4, corners);
}

// Leaving the scope puts the saved geometry back, on early returns too, so code under a snapshot
// may overwrite these fields freely. Results it wants to keep must go to locals, or into the
// snapshot itself as BuildRoundRectOutline does. Fields not listed here, such as m_devicePoints
// and the zoom, keep what the scope gave them. The object must outlive the snapshot.
TCDrawObj::GeometrySnapshot::~GeometrySnapshot()
{
    o.m_points = std::move(points);
    std::copy(corners, corners + 4, o.m_corners);
    o.m_frameRect = frameRect;
    o.m_unrotatedBounds = unrotatedBounds;
    o.m_rotation = rotation;
    o.m_shearX = shearX;
    o.m_shearY = shearY;
    o.m_arcStart = arcStart;
    o.m_arcEnd = arcEnd;
    o.m_rotationCentre = rotationCentre;
    o.m_deviceOffset = deviceOffset;
    o.m_rounding = rounding;
}

// ---- zoom ---------------------------------------------------------------------------------------

void TCDrawObj::GetZoom(int32_t& dpiX, int32_t& dpiY, int32_t& zoom) const
{
    dpiX = m_dpiX;
    dpiY = m_dpiY;
    zoom = m_zoom;
}

void TCDrawObj::SetZoom(int32_t dpiX, int32_t dpiY, int32_t zoom)
{
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_zoom = zoom;
    // Tells a zoom that was set from the 100 / 100 / 100 defaults of ResetZoom, which clears this
    // flag.
    m_zoomSet = 1;
}

int32_t TCDrawObj::ResetZoom()
{
    m_dpiX = m_dpiY = m_zoom = 100;
    m_zoomSet = 0;
    return 100;
}

void TCDrawObj::ZoomPointNoOffset(TPoint& p) const
{
    // dpi x zoom is multiplied in 64 bits and cut to whole dots per inch before scaling. At 96 dpi
    // and zoom 33 the scale is 31, not 31.68, so results can differ slightly from ToDeviceOf,
    // which keeps the product whole.
    p.x = fw::MulDiv(p.x, int32_t(int64_t(m_dpiX) * m_zoom / 100), 1440);
    p.y = fw::MulDiv(p.y, int32_t(int64_t(m_dpiY) * m_zoom / 100), 1440);
}

void TCDrawObj::ZoomPoint(TPoint& p) const
{
    // Scaling comes first because m_deviceOffset is added in device units and must not be zoomed
    // itself.
    ZoomPointNoOffset(p);
    p.x = TruncToInt(double(p.x) + m_deviceOffset.x);
    p.y = TruncToInt(double(p.y) + m_deviceOffset.y);
}

void TCDrawObj::ZoomPoints(TPoint* points, size_t count) const
{
    for (size_t i = 0; i < count; ++i)
        ZoomPoint(points[i]);
}

void TCDrawObj::ZoomPointsNoOffset(TPoint* points, size_t count) const
{
    for (size_t i = 0; i < count; ++i)
        ZoomPointNoOffset(points[i]);
}

// For extents rather than positions: each value is scaled by its own axis and no offset is added.
void TCDrawObj::ZoomLengths(int32_t& x, int32_t& y) const
{
    x = fw::MulDiv(x, fw::MulDiv(m_zoom, m_dpiX, 100), 1440);
    y = fw::MulDiv(y, fw::MulDiv(m_zoom, m_dpiY, 100), 1440);
}

int32_t TCDrawObj::ClampDeviceWidth(int32_t w) const
{
    // Converts a pixel width to hundredths of a millimetre, clamps it to 20 .. 300 (0.2 to 3 mm)
    // and converts it back. At 96 dpi and zoom 100, a width of 96 becomes 1440 units, then 2540,
    // is clamped to 300, and returns through 170 units as 11 pixels. The smaller dpi sets the
    // scale for both directions.
    const int32_t d = fw::MulDiv(m_zoom, std::min(m_dpiX, m_dpiY), 100);
    const int32_t v = std::clamp(fw::MulDiv(fw::MulDiv(w, 1440, d), 254, 144), 20, 300);
    return fw::MulDiv(fw::MulDiv(v, 144, 254), d, 1440);
}

// ---- device points and outlines -----------------------------------------------------------------

std::vector<TPoint> TCDrawObj::GetContextOutlinePoints(const TCDrawContext& ctx, int32_t left, int32_t top,
                                                       int32_t right, int32_t bottom)
{
    (void)right;
    (void)bottom;
    std::vector<TPoint> out;
    {
        // The object's own points are zoomed in place so that the ordinary outline code can run on
        // them, and the snapshot undoes this at the end of the block. The scale is the object's
        // stored zoom, not the one in ctx, so SetZoom must have been called with matching values
        // first, as TransformForOutput does.
        GeometrySnapshot keep(*this);
        SetOffset(ctx.ToDeviceX(left), ctx.ToDeviceY(top));
        int32_t rx = m_rounding, ry = m_rounding;
        ZoomLengths(rx, ry);
        // GetRectOutline reads the radius from m_rounding, so it has to be in device units too.
        // The larger of the two axis results is used.
        m_rounding = std::max(rx, ry);
        ZoomPoints(m_points.data(), m_points.size());
        // The corners must follow the points, since CornerArcs takes its box from them and not
        // from m_points.
        ZoomPoints(m_corners, 4);
        // Has to run inside the block, while the points are still the zoomed ones.
        out = TakeDevicePoints();
    }
    for (TPoint& p : out)
        p = {TruncToInt(double(p.x) + 1), TruncToInt(double(p.y) + 1)};
    // By now each point has moved one pixel right and down, so (10, 20) leaves as (11, 21). Only
    // the result is shifted, not the object.
    return out;
}

// The points come in whatever units m_points has at the time; they are device points only if the
// caller zoomed the geometry first. The reference is to a member that the next call overwrites and
// TakeDevicePoints empties.
const std::vector<TPoint>& TCDrawObj::BuildDevicePoints()
{
    m_devicePoints.clear();
    m_devicePoints = GetOutlinePoints();
    return m_devicePoints;
}

std::vector<TPoint> TCDrawObj::TakeDevicePoints()
{
    BuildDevicePoints();
    // Moves the list out and leaves the member empty, so nothing is copied and no stale points
    // stay behind.
    return std::exchange(m_devicePoints, {});
}

std::vector<TPoint> TCDrawObj::GetOutlinePoints()
{
    // Checked once for all kinds before the dispatch. A count that does not fit and a kind not
    // listed below both give an empty outline.
    if (!PointCountFitsKind())
        return {};
    switch (m_kind) {
    case kLine: return GetLineOutline();
    case kRectangle:
    case kRoundRect: return GetRectOutline();
    case kArc: return GetArcOutline();
    case kPie: return GetPieOutline();
    case kEllipse: return GetEllipseOutline();
    case kPoly: return GetPolyOutline();
    default: return {};
    }
}

std::vector<TPoint> TCDrawObj::GetLineOutline()
{
    // Only the first two points make the line; further ones are ignored.
    if (m_points.size() < 2)
        return {};
    return {m_points[0], m_points[1]};
}

std::vector<std::vector<TPoint>> TCDrawObj::CornerArcs(int32_t radius, bool deviceForm) const
{
    const TRect b = BoxOfPoints(m_corners, 4);
    // r is the divisor when the arcs are scaled below, so a radius of 0 is raised to 1.
    const int32_t r = radius == 0 ? 1 : radius;
    int32_t rx, ry, left, right, top, bottom;
    if (deviceForm) {
        // Centres measured from the middle of the box.
        const int32_t cx = FloorMid(b.left, b.right), cy = FloorMid(b.top, b.bottom);
        // hx and hy are the half sizes and dx and dy how far the arc centres lie from the middle,
        // never below 0. Left and right mirror each other exactly about cx. For a box of 100 by 40
        // at the origin and r = 30, rx is 30 with centres at x = 30 and 70, while ry is cut to 20
        // and both centres fall on y = 20.
        const int32_t hx = Sub(cx, b.left), hy = Sub(cy, b.top);
        rx = std::min(hx, r), ry = std::min(hy, r);
        const int32_t dx = std::max(Sub(hx, r), 0), dy = std::max(Sub(hy, r), 0);
        left = Sub(cx, dx), right = TruncToInt(double(cx) + dx), top = Sub(cy, dy), bottom = TruncToInt(double(cy) + dy);
    } else {
        // Centres measured in from the box's edges.
        rx = std::min(r, TruncToInt((double(b.right) - b.left) / 2));
        // Half the box is the limit on each axis, so opposite corners can meet but not overlap.
        ry = std::min(r, TruncToInt((double(b.bottom) - b.top) / 2));
        left = TruncToInt(double(b.left) + rx), right = Sub(b.right, rx);
        top = TruncToInt(double(b.top) + ry), bottom = Sub(b.bottom, ry);
    }
    struct Quarter {
        double from, to;
        int32_t cx, cy;
    };
    // The quarters go from top left to bottom left, bottom right and top right. Callers join them
    // in this order, and the counts of BuildRoundRectOutline follow it, so a change here changes
    // the direction of the whole outline.
    const Quarter quarters[4] = {
        {kHalfPi, kPi, left, top},
        {kPi, kThreeHalvesPi, left, bottom},
        {kThreeHalvesPi, kTwoPi, right, bottom},
        {0, kHalfPi, right, top},
    };
    std::vector<std::vector<TPoint>> arcs;
    for (const Quarter& q : quarters) {
        // Each quarter is built as a circle of radius r and then scaled by rx / r and ry / r. When
        // the box is too small on one axis the corner becomes elliptical instead of spilling over
        // the edge.
        std::vector<TPoint> arc = BuildArcPolygon(r, q.from, q.to);
        arc.pop_back();  // the centre
        for (TPoint& p : arc)
            p = {TruncToInt(double(fw::MulDiv(p.x, rx, r)) + q.cx), TruncToInt(double(fw::MulDiv(p.y, ry, r)) + q.cy)};
        arcs.push_back(std::move(arc));
    }
    return arcs;
}

std::vector<TPoint> TCDrawObj::GetRectOutline()
{
    // Without rounding the stored points already are the outline, returned as they stand and
    // without the reversal that mirrored rounded shapes get.
    if (m_rounding == 0)
        return m_points;
    std::vector<TPoint> joined;
    {
        // The object's own geometry comes back exactly through the snapshot.
        GeometrySnapshot keep(*this);
        if (m_pointDefined) {
            // CornerArcs works on an upright box, so the turn and the slant are taken off first
            // and put back on the finished points.
            Straighten();
            RemoveShear();
        }
        // Each quarter is curved on its own. The straight sides are not generated; they are the
        // steps from the end of one quarter to the start of the next.
        for (const std::vector<TPoint>& arc : CornerArcs(m_rounding, false))
            joined = JoinPointArrays(std::move(joined), BuildOpenSplinePoints(arc));
        // Slant first, then turn: the reverse of the order in which they were removed. This must
        // stay inside the block, because the snapshot resets the angle, the shear and the centre
        // it uses.
        if (m_pointDefined)
            for (TPoint& p : joined)
                p = RotatePoint(m_rotationCentre, ShearedAbout(p, m_rotationCentre, m_shearX, m_shearY), m_rotation);
    }
    if (m_mirrored)
        ReversePoints(joined);
    return joined;
}

std::vector<TPoint> TCDrawObj::GetArcOutline()
{
    const size_t n = m_points.size();
    if (n < 3)
        return {};
    TCPathFlattener chain;
    // The last stored point is the centre and not part of the curve, so the spline gets only n - 1
    // points.
    chain.SetOpenSpline(m_points.data(), int(n - 1), kDepth);
    std::vector<TPoint> out = chain.Figure(0);
    out.reserve(out.size() + 6);
    const TPoint last = m_points[n - 2], centre = m_points[n - 1], first = m_points[0];
    // Two straight spans, six points in all, run from the arc's end to the centre and back to its
    // start.
    AppendSpan(out, last, centre);
    AppendSpan(out, centre, first);
    return out;
}

std::vector<TPoint> TCDrawObj::GetPieOutline()
{
    return GetArcOutline();
}

std::vector<TPoint> TCDrawObj::GetEllipseOutline()
{
    return BuildClosedSplinePoints(m_points);
}

std::vector<TPoint> TCDrawObj::GetPolyOutline()
{
    return PolyCurve(m_points.data(), int(m_points.size()));
}

// ---- typed paths ----------------------------------------------------------------------------------

void TCDrawObj::PolylineToBezier(const TPoint* p, size_t n, bool closed, TCTypedPath& path)
{
    // Points and types are only ever added in pairs, so both lists keep the same length. The path
    // is cleared first, so null or fewer than two points leave it empty.
    path = {};
    auto add = [&](const TPoint& pt, uint8_t type) {
        path.points.push_back(pt);
        path.types.push_back(type);
    };
    if (!p || n < 2)
        return;
    if (closed) {
        // A closed curve has no natural start, so it begins in the middle of the edge from the
        // last point to the first. Each vertex then gives one cubic from edge middle to edge
        // middle with the vertex as second control point. For the square (0,0), (8,0), (8,8),
        // (0,8) it starts at (0,4), and the first cubic is (0,4), (0,0), (4,0).
        const TPoint m = FloorMid(p[n - 1], p[0]);
        add(m, fw::PT_MOVETO);
        for (size_t i = 0; i < n; ++i) {
            const TPoint& before = p[(i + n - 1) % n];
            const TPoint& after = p[(i + 1) % n];
            add(FloorMid(before, p[i]), fw::PT_BEZIERTO);
            add(p[i], fw::PT_BEZIERTO);
            add(FloorMid(p[i], after), fw::PT_BEZIERTO);
        }
        // The last cubic already ends at m, so this line has no length; it finishes the figure on
        // its start point. n points give 3n + 2 entries.
        add(m, fw::PT_LINETO);
        return;
    }
    add(p[0], fw::PT_MOVETO);
    if (n == 2)
        return;
    add(p[0], fw::PT_BEZIERTO);
    add(p[1], fw::PT_BEZIERTO);
    if (n == 3) {
        add(FloorMid(p[1], p[2]), fw::PT_BEZIERTO);
        return;
    }
    add(FloorMid(p[1], p[2]), fw::PT_BEZIERTO);
    // Each inner vertex adds one cubic between the middles of its two edges. The first and last
    // cubics stand outside the loop because they are tied to the real end points. Five points run
    // the loop once and give 1 + 3 x 3 = 10 entries; with four it does not run at all.
    for (size_t i = 2; i + 3 <= n; ++i) {
        add(FloorMid(p[i - 1], p[i]), fw::PT_BEZIERTO);
        add(p[i], fw::PT_BEZIERTO);
        add(FloorMid(p[i], p[i + 1]), fw::PT_BEZIERTO);
    }
    add(FloorMid(p[n - 3], p[n - 2]), fw::PT_BEZIERTO);
    add(p[n - 2], fw::PT_BEZIERTO);
    add(p[n - 1], fw::PT_BEZIERTO);
}

void TCDrawObj::GetPath(TCTypedPath& path)
{
    // The base version has no shape to describe and gives an empty path; TCDrawRoundRect has its
    // own.
    path = {};
}

void TCDrawObj::GetRectPath(TCTypedPath& path)
{
    path = {};
    // The square case below copies four points without a further check, so a short list must stop
    // here.
    if (!PointCountFitsKind())
        return;
    if (m_rounding == 0) {
        path.points.assign(m_points.begin(), m_points.begin() + 4);
        // One move and three lines: the edge back to the first point is not in the path, and no
        // type carries the close flag.
        path.types = {fw::PT_MOVETO, fw::PT_LINETO, fw::PT_LINETO, fw::PT_LINETO};
        return;
    }
    // Lives to the end of the function, so the loop that turns the path back still sees the
    // straightened object's angle and centre.
    GeometrySnapshot keep(*this);
    if (m_pointDefined) {
        Straighten();
        RemoveShear();
    }
    bool firstPoint = true;
    for (const std::vector<TPoint>& arc : CornerArcs(m_rounding, false)) {
        TCTypedPath piece;
        PolylineToBezier(arc.data(), arc.size(), false, piece);
        if (piece.points.empty())
            continue;
        if (firstPoint) {
            path.points.push_back(piece.points.front());
            path.types.push_back(fw::PT_MOVETO);
            firstPoint = false;
        }
        path.points.insert(path.points.end(), piece.points.begin(), piece.points.end());
        path.types.insert(path.types.end(), piece.points.size(), fw::PT_BEZIERTO);
    }
    if (m_pointDefined)
        for (TPoint& p : path.points)
            p = RotatePoint(m_rotationCentre, ShearedAbout(p, m_rotationCentre, m_shearX, m_shearY), m_rotation);
}

void TCDrawRoundRect::GetPath(TCTypedPath& path)
{
    GetRectPath(path);
    if (!m_mirrored || path.points.empty())
        return;
    // Points and types are reversed together so that each point keeps its type. The move then sits
    // at the end, and since a path has to begin with one, it is set at the front again below.
    std::reverse(path.points.begin(), path.points.end());
    std::reverse(path.types.begin(), path.types.end());
    uint8_t& first = path.types.front();
    uint8_t& last = path.types.back();
    if (first & fw::PT_CLOSEFIGURE) {
        last |= fw::PT_CLOSEFIGURE;
        first = 0;
    }
    if ((last & ~fw::PT_CLOSEFIGURE) == fw::PT_MOVETO) {
        first = fw::PT_MOVETO;
        last = 0;
    }
}

void TCDrawObj::GetArcPath(TCTypedPath& path) const
{
    path = {};
    if (m_points.size() < 3)
        return;
    // The curve leaves out the last point, the centre, which is added as the end of a straight
    // line. Unlike GetArcOutline, the path stops there and does not run back to the start.
    PolylineToBezier(m_points.data(), m_points.size() - 1, false, path);
    path.points.push_back(m_points.back());
    path.types.push_back(fw::PT_LINETO);
}

void TCDrawObj::GetEllipsePath(TCTypedPath& path) const
{
    PolylineToBezier(m_points.data(), m_points.size(), true, path);
}

void TCDrawObj::GetPolyPath(TCTypedPath& path) const
{
    path = {};
    if (m_curved) {
        PolylineToBezier(m_points.data(), m_points.size(), m_closed != 0, path);
        return;
    }
    if (m_points.empty())
        return;
    path.points = m_points;
    // A closed straight poly repeats its first point instead of using the close flag: three points
    // give four entries, a move and three lines.
    if (m_closed)
        path.points.push_back(m_points.front());
    path.types.assign(path.points.size(), fw::PT_LINETO);
    path.types.front() = fw::PT_MOVETO;
}

// ---- offset lines -------------------------------------------------------------------------------

namespace {

// The segment a -> b moved d to its side.
void OffsetSegment(const TPoint& a, const TPoint& b, int32_t d, TPoint out[2])
{
    // Each end is shifted by d in y and then rotated about itself by the segment's angle, so the
    // copy lies parallel at distance d. At angle 0 with d = 3, (0,0) to (10,0) becomes (0,-3) to
    // (10,-3). A negative d gives the other side.
    const double angle = GetLineAngle(a, b);
    out[0] = RotatePoint(a, {a.x, TruncToInt(double(a.y) - d)}, angle);
    out[1] = RotatePoint(b, {b.x, TruncToInt(double(b.y) - d)}, angle);
}

std::vector<TPoint> OffsetPoints(const std::vector<TPoint>& pts, int32_t d, bool closed)
{
    const size_t n = pts.size();
    std::vector<TPoint> out(n);
    if (n < 2)
        return pts;
    // An open line has one segment fewer than points; a closed one also has the segment from the
    // last point to the first.
    const size_t segments = closed ? n : n - 1;
    std::vector<std::array<TPoint, 2>> off(segments);
    std::vector<bool> real(segments);
    for (size_t i = 0; i < segments; ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = pts[(i + 1) % n];
        // A segment between two equal points has no direction to offset along, so it is marked and
        // passed over when the vertices are worked out.
        real[i] = !(a == b);
        if (real[i])
            OffsetSegment(a, b, d, off[i].data());
    }
    // The offset lines meet at each vertex; a repeated point takes the last offset point found.
    TPoint last{};
    bool any = false;
    // Each vertex gives exactly one point, so the result has as many points as the input. For an
    // open A, B, B, C the two Bs get the end of the offset AB and the start of the offset BC. A
    // third B between them would repeat the previous result. Only the first vertex can fall back
    // to its own unmoved point.
    for (size_t k = 0; k < n; ++k) {
        const bool hasIn = closed || k > 0;
        const bool hasOut = closed || k + 1 < n;
        // For an open line both indices wrap at the ends, but hasIn and hasOut are false there, so
        // the wrapped segment is never used.
        const size_t in = (k + segments - 1) % segments, outSeg = k % segments;
        if (hasIn && hasOut && real[in] && real[outSeg])
            last = IntersectLines(off[in][0], off[in][1], off[outSeg][0], off[outSeg][1]);
        else if (hasOut && real[outSeg])
            last = off[outSeg][0];
        else if (hasIn && real[in])
            last = off[in][1];
        else if (!any)
            last = pts[k];
        any = true;
        out[k] = last;
    }
    return out;
}

} // namespace

std::vector<TPoint> TCDrawObj::OffsetPolyline(const std::vector<TPoint>& points, int32_t first, int32_t second) const
{
    // The shift is the difference of the two distances, so equal values move nothing and the sign
    // picks the side. OffsetPolygon differs only in also joining the last point to the first.
    return OffsetPoints(points, Sub(first, second), false);
}

std::vector<TPoint> TCDrawObj::OffsetPolygon(const std::vector<TPoint>& points, int32_t first, int32_t second) const
{
    return OffsetPoints(points, Sub(first, second), true);
}

// ---- outlines for output --------------------------------------------------------------------------

TRect TCDrawObj::ZoomCorners(TRect& out, const void*, const TCDrawContext& ctx, int32_t left, int32_t top) const
{
    // Every corner is transformed before the box is taken, so a turned shape gets the upright box
    // around its device corners. The result goes both to out and to the return value.
    TPoint dev[4];
    for (int i = 0; i < 4; ++i)
        dev[i] = ToDeviceOf(ctx, m_corners[i], left, top);
    out = BoxOfPoints(dev, 4);
    return out;
}

// Scales with the values in ctx and not with the object's stored zoom, and leaves the object
// unchanged. The list is resized to fit; corners must have room for four.
void TCDrawObj::DevicePointsOf(const TCDrawContext& ctx, int32_t left, int32_t top, std::vector<TPoint>& points,
                               TPoint corners[4]) const
{
    points.resize(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i)
        points[i] = ToDeviceOf(ctx, m_points[i], left, top);
    for (int i = 0; i < 4; ++i)
        corners[i] = ToDeviceOf(ctx, m_corners[i], left, top);
}

int32_t TCDrawObj::DeviceRadius(const TCDrawContext& ctx) const
{
    // 0 means square corners and stays 0. A very small radius can reach 0 by scaling as well: 1
    // unit at 96 dpi and zoom 100 is 0.07 pixels, and the shape is then drawn square.
    return m_rounding == 0 ? 0 : DeviceLength(ctx, m_rounding);
}

bool TCDrawObj::UseBezierOutline(fw::DC& dc, const TCDPen& pen, bool checkPen) const
{
    const int type = GetDcObjectType(dc);
    if (type == 4)
        return false;
    if (type == 12) {
        if (!checkPen)
            return true;
        // On this type of DC only pens of style 1 with pattern 1 or 2 take the curve form; on the
        // others below, every pen style but 0 and 10 goes on to the width test.
        if (pen.m_style != 1 || (pen.m_pattern != 1 && pen.m_pattern != 2))
            return false;
    } else {
        if (m_kind == kAutoShape)
            return false;
        if (!checkPen)
            return true;
        if (pen.m_style == 0 || pen.m_style == 10)
            return false;
    }
    // Pens up to half a millimetre keep the curve form; wider ones are stroked from polylines.
    if (fw::MulDiv(TruncToInt(10.0 * EffectiveOf(m_pen)), 254, 14400) <= 5)
        return true;
    // The width test above reads the object's own pen in document units, while the style tests
    // read the pen passed in. A width of 20 gives 3 or 4 and passes; 40 gives 7 and comes here. A
    // wide pen then keeps the curve form only for shapes that really curve, so a plain line or
    // square rectangle does not.
    switch (m_kind) {
    case kRectangle:
    case kRoundRect: return GetCornerRadius() > 0;
    case kArc:
    case kPie:
    case kEllipse: return true;
    case kPoly: return m_curved != 0;
    default: return false;
    }
}

void TCDrawObj::ComputeDeviceBounds(const TPoint corners[4], const TPoint* points, int n, bool withAngles)
{
    if (!m_pointDefined)
        return;
    TRect bounds;
    double start = m_arcStart, end = m_arcEnd, turn = 0, shearX = 0, shearY = 0;
    {
        // The device geometry is only borrowed: it is loaded into the object, straightened and
        // measured, and then the object's own comes back. The results therefore travel in the
        // locals declared outside the block. n is not clamped, so callers must pass a checked
        // count.
        GeometrySnapshot keep(*this);
        m_points.assign(points, points + n);
        std::copy(corners, corners + 4, m_corners);
        Straighten();
        RemoveShear();
        turn = m_rotation;
        shearX = m_shearX;
        shearY = m_shearY;
        if (withAngles) {
            // With angles, the bounds are the box of the straightened corners, so they cover the
            // whole ellipse and not just the arc's part of it. The last point is taken as the
            // centre, and the angles run from it to the first point and to the last but one.
            bounds = BoxOfPoints(m_corners, 4);
            if (m_points.size() >= 2) {
                const TPoint& centre = m_points.back();
                start = GetLineAngle(centre, m_points.front());
                end = GetLineAngle(centre, m_points[m_points.size() - 2]);
            }
        } else {
            bounds = BoxOfPoints(m_points.data(), m_points.size());
        }
    }
    // The bounds (and an arc's angles) stay, in device units, for the renderers, with the turn
    // and slant read from the corners (a loaded shape keeps only its turned corners).
    m_unrotatedBounds = bounds;
    // Without withAngles these are the values the object had on entry, so a later call for the
    // bounds alone keeps angles that an earlier call worked out.
    m_arcStart = start;
    m_arcEnd = end;
    m_rotation = turn;
    m_shearX = shearX;
    m_shearY = shearY;
}

std::vector<TPoint> TCDrawObj::BuildRoundRectOutline(const TPoint corners[4], const TPoint* points, int n,
                                                     int32_t counts[4], int32_t radius, bool evaluate)
{
    // This exit leaves counts untouched, so the caller has to initialise it.
    if (radius == 0)
        return std::vector<TPoint>(points, points + std::max(n, 0));
    std::vector<TPoint> joined;
    {
        GeometrySnapshot keep(*this);
        m_points.assign(points, points + std::max(n, 0));
        std::copy(corners, corners + 4, m_corners);
        if (m_pointDefined) {
            Straighten();
            RemoveShear();
        }
        const std::vector<std::vector<TPoint>> arcs = CornerArcs(radius, true);
        for (size_t i = 0; i < arcs.size(); ++i) {
            // With evaluate the quarters come back as finished curve points; without it they stay
            // control points, for a caller that passes them to SetClosedSpline, which would
            // otherwise curve them twice.
            std::vector<TPoint> quarter = evaluate ? BuildOpenSplinePoints(arcs[i]) : arcs[i];
            counts[i] = int32_t(quarter.size());
            joined = JoinPointArrays(std::move(joined), quarter);
        }
        // Written into the snapshot and not the object, because the destructor copies it back: the
        // new upright bounds survive while the rest of the geometry is restored. It has to happen
        // before the points are turned.
        keep.unrotatedBounds = BoxOfPoints(joined.data(), joined.size());
        if (m_pointDefined)
            for (TPoint& p : joined)
                p = RotatePoint(m_rotationCentre, ShearedAbout(p, m_rotationCentre, m_shearX, m_shearY), m_rotation);
    }
    if (m_mirrored)
        ReversePoints(joined);
    return joined;
}

std::vector<TPoint> TCDrawObj::CurveWithEndPoint(const TPoint* points, int n) const
{
    if (!points || n <= 0)
        return {};
    // The last point stays off the curve and is added unchanged, which is what an arc needs for
    // its centre.
    std::vector<TPoint> out = BuildOpenSplinePoints(points, size_t(n - 1));
    out.push_back(points[n - 1]);
    return out;
}

std::vector<TPoint> TCDrawObj::ClosedCurve(const TPoint* points, int n) const
{
    // The count is raised to 0 before the cast, since a negative int would turn into a huge
    // size_t.
    return BuildClosedSplinePoints(points, size_t(std::max(n, 0)));
}

std::vector<TPoint> TCDrawObj::PolyCurve(const TPoint* points, int n) const
{
    if (!points || n <= 0)
        return {};
    // m_closed matters only for curved polys. A straight closed one comes back as it is, without
    // its first point repeated at the end.
    if (m_curved)
        return m_closed ? BuildClosedSplinePoints(points, size_t(n)) : BuildOpenSplinePoints(points, size_t(n));
    return std::vector<TPoint>(points, points + n);
}

namespace {

// Whether n points can be outlined as the kind.
bool CountFits(int kind, int n)
{
    // The minimums cover what BuildDeviceOutline reads by index: four corners of a rectangle, or
    // the last two points of an arc. The count is checked apart from the object's own because the
    // list passed in may hold arrow tips as well.
    switch (kind) {
    case TCDrawObj::kLine: return n >= 2;
    case TCDrawObj::kRectangle:
    case TCDrawObj::kRoundRect: return n >= 4;
    case TCDrawObj::kArc:
    case TCDrawObj::kPie: return n >= 3;
    case TCDrawObj::kEllipse: return n >= 1;
    case TCDrawObj::kPoly: return n >= 2;
    default: return false;
    }
}

// P[0] followed by the straight spans of the edges (and the closing one).
std::vector<TPoint> StraightChain(const TPoint* p, int n, bool closed)
{
    // Gives one point plus three for each edge, the layout of a Bezier chain, so a closed triangle
    // comes to 10 points. p[0] is read unchecked and n must be at least 1.
    std::vector<TPoint> out{p[0]};
    for (int k = 1; k < n; ++k)
        AppendSpan(out, p[k - 1], p[k]);
    if (closed)
        AppendSpan(out, p[n - 1], p[0]);
    return out;
}

} // namespace

void TCDrawObj::BuildDeviceOutline(const TPoint corners[4], const TPoint* P, int n, int32_t r, TCPathFlattener& L)
{
    // L is left as it was when the points are missing or too few.
    if (!P || !CountFits(m_kind, n))
        return;
    // The caller chooses the form by setting m_bezierForm before the call. In Bezier form even
    // straight edges become three-point spans; otherwise L gets plain polylines.
    const bool bezier = L.m_bezierForm;
    int32_t counts[4] = {0, 0, 0, 0};
    switch (m_kind) {
    case kLine:
        if (bezier)
            L.SetPolyline(StraightChain(P, n, false));
        else
            L.SetPolyline(P, n);
        return;
    case kRectangle:
    case kRoundRect:
        if (bezier && r != 0) {
            // ComputeDeviceBounds is not called on this path, since BuildRoundRectOutline stores
            // the bounds itself. It is asked for control points because SetClosedSpline does the
            // curving.
            const std::vector<TPoint> pts = BuildRoundRectOutline(corners, P, n, counts, r, false);
            L.SetClosedSpline(pts.data(), int(pts.size()), kDepth);
            return;
        }
        ComputeDeviceBounds(corners, P, n, false);
        if (bezier) {
            // The four corners, each edge a straight span.
            std::vector<TPoint> out{P[0]};
            for (int k = 0; k < 4; ++k)
                AppendSpan(out, P[k], P[(k + 1) % 4]);
            L.SetPolyline(out);
        } else {
            L.SetPolyline(BuildRoundRectOutline(corners, P, n, counts, r, true));
        }
        return;
    case kArc:
    case kPie:
        // A pie takes its bounds and angles from the corners (its whole ellipse, which the fill
        // renderers turn about its centre); an arc's polyline takes them from its points.
        if (!bezier || m_kind == kPie)
            ComputeDeviceBounds(corners, P, n, bezier || m_kind == kPie);
        if (bezier) {
            TCPathFlattener chain;
            chain.SetOpenSpline(P, n - 1, kDepth);
            // The same layout as GetArcOutline: the curve, then two spans through the centre.
            // PrepareDeviceOutline relies on those being exactly the last six points.
            std::vector<TPoint> out = chain.Figure(0);
            AppendSpan(out, P[n - 2], P[n - 1]);
            AppendSpan(out, P[n - 1], P[0]);
            L.SetPolyline(out);
        } else {
            // In polyline form the outline stops at the centre, with no edge back to the start.
            L.SetPolyline(CurveWithEndPoint(P, n));
        }
        return;
    case kEllipse:
        ComputeDeviceBounds(corners, P, n, false);
        if (bezier)
            L.SetClosedSpline(P, n, kDepth);
        else
            L.SetPolyline(ClosedCurve(P, n));
        return;
    case kPoly:
        if (!bezier)
            L.SetPolyline(PolyCurve(P, n));
        else if (m_curved && m_closed)
            L.SetClosedSpline(P, n, kDepth);
        else if (m_curved)
            L.SetOpenSpline(P, n, kDepth);
        else
            L.SetPolyline(StraightChain(P, n, m_closed != 0));
        return;
    default:
        return;
    }
}

void TCDrawObj::PrepareDeviceOutline(fw::DC& dc, const TCDrawContext& ctx, int32_t left, int32_t top,
                                     TCPathFlattener& first, TCPathFlattener& second, TCDPen& pen, TCDBrush& fill,
                                     TCDShade& shade, TCDArrow& startArrow, TCDArrow& endArrow)
{
    std::vector<TPoint> dev;
    TPoint devCorners[4];
    DevicePointsOf(ctx, left, top, dev, devCorners);
    const bool printing = dc.IsPrinting();

    // The pen in device pixels.
    pen.m_style = m_pen.m_style;
    pen.m_width = m_pen.m_width;
    pen.UpdateWidthMetrics();
    pen.m_color = m_pen.m_color;
    pen.m_backColor = m_pen.m_backColor;
    pen.m_pattern = m_pen.m_pattern;
    pen.m_endShape = m_pen.m_endShape;
    const int32_t w0 = EffectiveOf(m_pen);
    // A visible pen never falls below one pixel: width 5 at 96 dpi and zoom 100 scales to 0 and is
    // raised to 1. Width 0 stays 0, so a pen that draws nothing is not made visible.
    pen.m_width = w0 == 0 ? 0 : std::max(DeviceLength(ctx, w0), 1);
    pen.UpdateWidthMetrics();

    // The base size: the device width clamped to 0.2 .. 3 mm.
    const int32_t w1 = printing ? pen.GetLineCode(true) : EffectiveOf(pen);
    // The same steps as in ClampDeviceWidth, but with the zoom of ctx and not the object's. Even a
    // width of 0 gets a usable base: at 144 dpi and zoom 100 it is raised to 20, becomes 11 units
    // and then 1 pixel.
    const int32_t z = fw::MulDiv(ctx.zoom, std::min(ctx.dpiX, ctx.dpiY), 100);
    const int32_t u = std::clamp(fw::MulDiv(fw::MulDiv(w1, 1440, z), 254, 144), 20, 300);
    const int32_t base = fw::MulDiv(fw::MulDiv(u, 144, 254), z, 1440);
    pen.m_dashUnit = base;
    shade.m_deviceLineWidth = base;

    // The fill as it is.
    fill.m_fillKind = m_brush.m_fillKind;
    fill.m_pattern = m_brush.m_pattern;
    fill.m_foreColor = m_brush.m_foreColor;
    fill.m_backColor = m_brush.m_backColor;
    fill.m_opacity = m_brush.m_opacity;
    fill.m_angle = m_brush.m_angle;
    fill.m_centreX = m_brush.m_centreX;
    fill.m_centreY = m_brush.m_centreY;
    fill.m_steps = m_brush.m_steps;
    fill.m_flags = m_brush.m_flags;
    fill.m_reserved = m_brush.m_reserved;
    fill.m_lastStepCount = m_brush.m_lastStepCount;
    fill.m_colors = m_brush.m_colors;
    // UseBezierOutline tests the pen's style and pattern, so the pen copy must be filled in before
    // this.
    fill.m_bezierOutline = UseBezierOutline(dc, pen, true) ? 1 : 0;
    fill.m_dpiX = ctx.dpiX;
    fill.m_dpiY = ctx.dpiY;

    // The shadow: compound pens push it 20 units further out.
    shade.m_color = m_shade.m_color;
    shade.m_kind = m_shade.m_kind;
    shade.m_shown = m_shade.m_shown;
    const bool compound = m_pen.m_style >= 6 && m_pen.m_style <= 9;
    // With a compound pen an offset of 40 counts as 60, which is 4 pixels at 96 dpi and zoom 100;
    // -40 gives -4 and is then brought one pixel nearer to zero, to -3. An offset of 0 stays 0, so
    // a shadow is not pushed along an axis it does not use.
    auto deviceOffset = [&](int32_t o, int32_t dpi) {
        if (compound && o != 0)
            o += o > 0 ? 20 : -20;
        int32_t d = fw::MulDiv(o, dpi * ctx.zoom, 144000);
        if (compound && d < 0)
            ++d;
        return int16_t(d);
    };
    shade.m_offsetX = deviceOffset(m_shade.m_offsetX, ctx.dpiX);
    shade.m_offsetY = deviceOffset(m_shade.m_offsetY, ctx.dpiY);

    const int32_t r = DeviceRadius(ctx);

    // Closed kinds carry no arrowheads; their copies say so while the object keeps its styles.
    const bool closedKind = m_kind == kRectangle || m_kind == kRoundRect || m_kind == kPie || m_kind == kEllipse
                            || (m_kind == kPoly && m_closed);
    const int32_t startStyle = closedKind ? 0 : m_extra1;
    const int32_t endStyle = closedKind ? 0 : m_extra2;
    const TCDArrow* own[2] = {&m_startArrow, &m_endArrow};
    TCDArrow* copies[2] = {&startArrow, &endArrow};
    for (int i = 0; i < 2; ++i) {
        copies[i]->m_tipX = own[i]->m_tipX;
        copies[i]->m_tipY = own[i]->m_tipY;
        copies[i]->m_dirX = own[i]->m_dirX;
        copies[i]->m_dirY = own[i]->m_dirY;
        copies[i]->m_length = own[i]->m_length;
        copies[i]->m_width = own[i]->m_width;
        copies[i]->m_sizeSet = own[i]->m_sizeSet;
    }
    startArrow.m_style = startStyle;
    endArrow.m_style = endStyle;

    // Everything but the outlines is filled in by now. Kinds past kPoly and shapes with too few
    // points return with both outlines untouched.
    const int n = int(dev.size());
    if (m_kind > kPoly || !PointCountFitsKind())
        return;

    // K: the arrow tips at its ends, the line shortened under the heads between them.
    const int s = startStyle != 0 ? 1 : 0;
    const int e = endStyle != 0 ? 1 : 0;
    const bool startPresent = !closedKind && GetStartArrow() != 0;
    const bool endPresent = !closedKind && GetEndArrow() != 0;
    const int32_t w2 = EffectiveOf(pen);
    const int32_t z2 = fw::MulDiv(ctx.dpiX, ctx.zoom, 100);
    if (startPresent)
        startArrow.SetSizeFromWidth(dc, w2, z2);
    if (endPresent)
        endArrow.SetSizeFromWidth(dc, w2, z2);
    std::vector<TPoint> K;
    if (m_kind == kLine || m_kind == kArc || (m_kind == kPoly && !m_closed)) {
        // An open poly of three points with two heads gives five entries: start tip, the three
        // points of the shortened line, end tip.
        const int count = n + s + e;
        K.assign(size_t(count), TPoint{});
        if (m_kind == kArc) {
            // An arc keeps its centre last, so the end tip goes just before it. Four points with
            // two heads give six entries: start tip, three curve points, end tip, centre.
            K[0] = dev[0];
            K[size_t(count - 1)] = dev[size_t(n - 1)];
            K[size_t(count - 2)] = dev[size_t(n - 2)];
            // Runs before the arrowheads draw in the ends, so the angles belong to the full arc.
            // The later builds of an arc do not ask for angles and so leave these in place.
            ComputeDeviceBounds(devCorners, dev.data(), n, true);
            if (startPresent)
                startArrow.ShortenLineEnd(dev[0], dev[1]);
            if (endPresent && n >= 3)
                endArrow.ShortenLineEnd(dev[size_t(n - 2)], n >= 4 ? dev[size_t(n - 3)] : dev[0]);
            std::copy(dev.begin(), dev.end() - 1, K.begin() + s);
        } else {
            const size_t lastIndex = m_kind == kLine ? 1 : size_t(n - 1);
            // The tips are saved from dev before ShortenLineEnd works on its end points.
            K[0] = dev[0];
            K[size_t(count - 1)] = dev[lastIndex];
            if (startPresent)
                startArrow.ShortenLineEnd(dev[0], dev[1]);
            if (endPresent)
                endArrow.ShortenLineEnd(dev[lastIndex], dev[lastIndex - 1]);
            std::copy(dev.begin(), dev.end(), K.begin() + s);
        }
    } else {
        K = dev;
    }

    first.m_bezierForm = UseBezierOutline(dc, pen, true);
    // first is built from dev, whose ends stop under the arrowheads; second is built from K, which
    // reaches the tips. Both use the same form.
    BuildDeviceOutline(devCorners, dev.data(), n, r, first);
    second.m_bezierForm = first.m_bezierForm;
    if (m_kind == kArc && fill.m_fillKind != 0 && (startStyle != 0 || endStyle != 0)) {
        // A filled arc with arrowheads: its fill runs out to the tips, round the arc and back.
        const int count = int(K.size());
        // S and E are the ends of the curve itself and O is the centre. With six entries and two
        // heads they are K[1], K[3] and K[5], and the tips are K[0] and K[4].
        const TPoint S = K[size_t(s)];
        const TPoint E = K[size_t(count - 2 - e)];
        const TPoint O = K[size_t(count - 1)];
        const bool formWas = second.m_bezierForm;
        // The Bezier form is forced for this build so that the chain has its known layout; the
        // form actually wanted is put back straight afterwards. Only dev goes through the spline,
        // as the tips would otherwise bend the curve.
        second.m_bezierForm = true;
        BuildDeviceOutline(devCorners, dev.data(), n, r, second);
        second.m_bezierForm = formWas;
        std::vector<TPoint> chain = second.Figure(0);
        // Drops the two spans through the centre, leaving the bare curve from S to E.
        if (chain.size() >= 6)
            chain.resize(chain.size() - 6);
        std::vector<TPoint> out;
        if (s) {
            out.push_back(K[0]);
            AppendSpan(out, K[0], S);
            // The span before it already ended on S, so the chain's own first point is skipped.
            out.insert(out.end(), chain.begin() + (chain.empty() ? 0 : 1), chain.end());
        } else {
            out = chain;
        }
        const TPoint tail = e ? K[size_t(count - 2)] : E;
        if (e)
            AppendSpan(out, E, tail);
        const TPoint head = s ? K[0] : S;
        if (formWas) {
            AppendSpan(out, tail, O);
            AppendSpan(out, O, head);
            second.SetPolyline(out);
        } else {
            // O goes last because CurveWithEndPoint leaves its last point off the curve.
            out.push_back(O);
            second.SetPolyline(CurveWithEndPoint(out.data(), int(out.size())));
        }
        return;
    }
    BuildDeviceOutline(devCorners, K.data(), int(K.size()), r, second);
}

void TCDrawObj::TransformForOutput(std::vector<TPoint>& points, std::vector<int32_t>& counts, int& figureCount,
                                   const TCDrawContext& ctx, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   const int32_t* formFlag)
{
    // A missing flag counts as 0 and takes the simple route at the end. Any other value builds the
    // outline through BuildDeviceOutline, and its low byte picks the form: 1 gives Beziers, 0x100
    // gives polylines.
    const int32_t form = formFlag ? *formFlag : 0;
    if (form != 0) {
        std::vector<TPoint> dev;
        TPoint devCorners[4];
        DevicePointsOf(ctx, left, top, dev, devCorners);
        TCPathFlattener outline;
        outline.m_bezierForm = (form & 0xFF) != 0;
        if (PointCountFitsKind())
            BuildDeviceOutline(devCorners, dev.data(), int(dev.size()), DeviceRadius(ctx), outline);
        figureCount = outline.m_figureCount;
        for (int i = 0; i < outline.m_figureCount; ++i) {
            const std::vector<TPoint> figure = outline.Figure(i);
            // Counts and points are appended to what the caller's lists already hold, while
            // figureCount is overwritten with the number from this call alone.
            counts.push_back(int32_t(figure.size()));
            points.insert(points.end(), figure.begin(), figure.end());
        }
        return;
    }
    // GetContextOutlinePoints scales with the object's stored zoom, so it has to match ctx first.
    // The new zoom stays on the object after the call.
    SetZoom(ctx.dpiX, ctx.dpiY, ctx.zoom);
    const std::vector<TPoint> outline = GetContextOutlinePoints(ctx, left, top, right, bottom);
    // This route reports one figure even when the outline is empty; its count is then 0.
    counts.push_back(int32_t(outline.size()));
    points.insert(points.end(), outline.begin(), outline.end());
    figureCount = 1;
}

TRect TCDrawObj::GetLineExtent() const
{
    const int32_t e = EffectiveWidth();
    // From style 6 up the width is widened by one and scaled by 1440 / 100, so an effective width
    // of 5 gives 86. Other pens use their width as it is.
    const int32_t s = m_pen.m_style >= 6 ? fw::MulDiv(e + 1, 1440, 100) : e;
    TRect r = GetStrokeBounds(m_points, s);
    // An arrowhead takes its direction from the point next to its tip, so the code below needs at
    // least two points.
    if (m_points.size() < 2)
        return r;
    // Boxes are only merged in, so an arrowhead can enlarge the extent but never shrink it. Heads
    // with a style outside 1 to 17 add nothing.
    auto unite = [&](const TRect& b) {
        r = {std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right), std::max(r.bottom, b.bottom)};
    };
    // Measured on copies: an extent never changes what the arrowheads store.
    if (m_extra1 != 0 && m_startArrow.m_style >= 1 && m_startArrow.m_style <= 17) {
        TCDArrow head = m_startArrow;
        const TPoint& tip = m_points[0];
        const TPoint& dir = m_points[1];
        unite(head.GetBounds(tip.x, tip.y, dir.x, dir.y, e));
    }
    if (m_extra2 != 0 && m_endArrow.m_style >= 1 && m_endArrow.m_style <= 17) {
        TCDArrow head = m_endArrow;
        const TPoint& tip = m_points.back();
        const TPoint& dir = m_points[m_points.size() - 2];
        unite(head.GetBounds(tip.x, tip.y, dir.x, dir.y, e));
    }
    return r;
}
