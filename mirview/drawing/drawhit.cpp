// Hit tests of the drawing objects in the view's device pixels: the filled interior of filled
// shapes and a band of tolerance (one millimetre plus half the line) along the outline. A test
// leaves the object exactly as it found it.
#include "drawing/drawobj.h"

#include <algorithm>

#include <QPoint>

#include "drawing/drawbasic.h"
#include "drawing/geomhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"

namespace {

// One millimetre (57 document units) in device pixels of the view; the zoom does not enter it.
int32_t HitToleranceOf(const TCZelOp& op)
{
    // 14400 / 254 is 56.7, rounded to 57 units; at 96 dpi, 57 * 96 / 1440 = 3.8 gives 4 pixels.
    return fw::MulDiv(fw::MulDiv(1, 14400, 254), op.m_resolutionX, 1440);
}

std::vector<QPoint> ToQPoints(const std::vector<TPoint>& pts)
{
    std::vector<QPoint> out;
    out.reserve(pts.size());
    for (const TPoint& p : pts)
        out.emplace_back(p.x, p.y);
    return out;
}

// The zoom state a hit test borrows and gives back.
struct ZoomKeeper {
    explicit ZoomKeeper(TCDrawObj& obj) : o(obj), dpiX(obj.m_dpiX), dpiY(obj.m_dpiY), zoom(obj.m_zoom), set(obj.m_zoomSet) {}
    // Runs on every way out of a test, early returns included, and writes the four fields back
    // directly.
    ~ZoomKeeper()
    {
        o.m_dpiX = dpiX;
        o.m_dpiY = dpiY;
        o.m_zoom = zoom;
        o.m_zoomSet = set;
    }
    TCDrawObj& o;
    int32_t dpiX, dpiY, zoom, set;
};

// The pen a test sets to device widths, given back whole.
struct PenKeeper {
    // Copies the whole pen, since SetDevicePenWidth changes more than one value through
    // UpdateWidthMetrics. Keepers may nest: the inner one gives back the state that the outer one
    // later replaces.
    explicit PenKeeper(TCDrawObj& obj) : o(obj), pen(obj.m_pen) {}
    ~PenKeeper() { o.m_pen = pen; }
    TCDrawObj& o;
    TCDPen pen;
};

// A region of a polygon thousands of units across costs a rectangle per row (damaged objects'
// lines and outlines hung the hit tests for seconds): such polygons take the plain even-odd
// crossing test instead.
constexpr int64_t kRegionLimit = 4096;

// Needs at least one point, as it reads pts[0]. The extents are 64-bit so that subtracting
// coordinates near the 32-bit limits cannot overflow. A span of exactly 4096 still counts as
// narrow.
bool Wide(const TPoint* pts, size_t n)
{
    int64_t left = pts[0].x, right = pts[0].x, top = pts[0].y, bottom = pts[0].y;
    for (size_t i = 1; i < n; ++i) {
        left = std::min<int64_t>(left, pts[i].x), right = std::max<int64_t>(right, pts[i].x);
        top = std::min<int64_t>(top, pts[i].y), bottom = std::max<int64_t>(bottom, pts[i].y);
    }
    return right - left > kRegionLimit || bottom - top > kRegionLimit;
}

bool CrossingContains(const TPoint* pts, size_t n, const TPoint& p)
{
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const int64_t xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
        // One end counts as above only when strictly greater, so a vertex shared by two edges is
        // not counted twice and horizontal edges are skipped.
        if ((yi > p.y) != (yj > p.y)) {
            // p.x < the edge's x at p.y, without division: compare across the edge's sign.
            const __int128 lhs = __int128(int64_t(p.x) - xi) * (yj - yi), rhs = __int128(xj - xi) * (int64_t(p.y) - yi);
            // For the edge (10,10)-(0,0) and p = (3,5), lhs = 3 * 10 = 30 and rhs = 10 * 5 = 50,
            // so the edge lies to the right and flips the state. Each factor may need 33 bits,
            // hence the 128-bit products.
            if (yj > yi ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

TPoint TCDrawObj::ToDevice(TCZelOp* op, TCFrame* frame, const TPoint& p)
{
    // FrameToDeviceXY converts in place, so it works on copies and the caller's point stays as it
    // was.
    int x = p.x, y = p.y;
    op->FrameToDeviceXY(frame, x, y);
    return {x, y};
}

// Styles 6 to 9 use fixed widths whatever the pen's width says. HitTestLine zooms the result
// itself, while HitTestCurve uses it unzoomed after SetDevicePenWidth has put a device width in
// the pen.
int32_t TCDrawObj::EffectiveWidth() const
{
    switch (m_pen.m_style) {
    case 0: return 0;
    case 6: case 7: case 8: return 5;
    case 9: return 9;
    default: return int16_t(m_pen.m_width);
    }
}

// Scales the line code along both axes and stores the larger result in the pen itself. Callers
// therefore hold a PenKeeper, and the zoom has to be set beforehand.
int32_t TCDrawObj::SetDevicePenWidth()
{
    int32_t x = m_pen.GetLineCode(false), y = x;
    ZoomLengths(x, y);
    m_pen.m_width = std::max(x, y);
    m_pen.UpdateWidthMetrics();
    return m_pen.m_width;
}

// Moves each end up and down by t, then turns those points about that end by the line's angle,
// giving a strip 2t wide that does not reach past the ends. With angle 0, a = (0,0), b = (100,0)
// and t = 4, the corners are (0,-4), (100,-4), (100,4) and (0,4).
bool TCDrawObj::HitBand(const TPoint& a, const TPoint& b, int32_t t, const TPoint& p) const
{
    const double angle = GetLineAngle(a, b);
    // Subtracting in double keeps a coordinate near the 32-bit limit from overflowing before the
    // conversion.
    const int32_t up = TruncToInt(double(a.y) - t), down = TruncToInt(double(a.y) + t);
    const int32_t upB = TruncToInt(double(b.y) - t), downB = TruncToInt(double(b.y) + t);
    // The corners run around the strip; another order would make its outline cross itself and
    // leave holes under the even-odd rule.
    const TPoint band[4] = {RotatePoint(a, {a.x, up}, angle), RotatePoint(b, {b.x, upB}, angle),
                            RotatePoint(b, {b.x, downB}, angle), RotatePoint(a, {a.x, down}, angle)};
    int64_t left = band[0].x, right = band[0].x, top = band[0].y, bottom = band[0].y;
    for (const TPoint& c : band) {
        left = std::min<int64_t>(left, c.x), right = std::max<int64_t>(right, c.x);
        top = std::min<int64_t>(top, c.y), bottom = std::max<int64_t>(bottom, c.y);
    }
    // The bounding box turns away most distant points before a region has to be built.
    if (p.x < left || p.x > right || p.y < top || p.y > bottom)
        return false;
    if (right - left > kRegionLimit || bottom - top > kRegionLimit)
        return CrossingContains(band, 4, p);
    const QPoint q[4] = {{band[0].x, band[0].y}, {band[1].x, band[1].y}, {band[2].x, band[2].y}, {band[3].x, band[3].y}};
    return fw::Region::Polygon(q, fw::ALTERNATE).Contains(p.x, p.y);
}

// Tests a square around each point, half open: t = 4 accepts offsets -4 to 3, and t = 0 accepts
// nothing. The count lets a caller leave out trailing points, such as the centre of an arc.
bool TCDrawObj::HitSquares(const std::vector<TPoint>& points, size_t count, int32_t t, const TPoint& p)
{
    count = std::min(count, points.size());
    for (size_t i = 0; i < count; ++i) {
        const int64_t dx = int64_t(p.x) - points[i].x, dy = int64_t(p.y) - points[i].y;
        if (dx >= -t && dx < t && dy >= -t && dy < t)
            return true;
    }
    return false;
}

// Both containment tests join the last point to the first, so a filled open polyline or curve is
// also hit in the area its missing side would close.
bool TCDrawObj::HitInterior(const std::vector<TPoint>& points, const TPoint& p) const
{
    // Every fill kind but 0 counts as filled here, "no fill" (21) too.
    if (m_brush.m_fillKind == 0 || points.size() < 3)
        return false;
    if (Wide(points.data(), points.size()))
        return CrossingContains(points.data(), points.size(), p);
    const std::vector<QPoint> q = ToQPoints(points);
    return fw::Region::Polygon(q, fw::ALTERNATE).Contains(p.x, p.y);
}

int TCDrawObj::HitTest(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame)
{
    if (!op)
        return 0;
    PenKeeper pen(*this);
    // Taken before UpdateFrameFromCorners and the per-kind tests, so that the geometry they alter
    // is covered by the snapshot.
    GeometrySnapshot keep(*this);
    ZoomKeeper zoom(*this);
    UpdateFrameFromCorners();
    SetZoom(op->m_resolutionX, op->m_resolutionY, op->m_zoom);
    // The per-kind tests only read this value, so it has to be set before any of them is called.
    m_hitTolerance = HitToleranceOf(*op);
    int hit = 0;
    if (PointCountFitsKind()) {
        switch (m_kind) {
        case kLine: hit = HitTestLine(op, dc, point, frame); break;
        case kArc: hit = HitTestArcOutline(op, dc, point, frame); break;
        case kPie: hit = HitTestPieOutline(op, dc, point, frame); break;
        case kEllipse: hit = HitTestEllipseOutline(op, dc, point, frame); break;
        case kPoly:
            if (m_closed)
                hit = m_curved ? HitTestClosedCurve(op, dc, point, frame) : HitTestClosedPolygon(op, dc, point, frame);
            else
                hit = m_curved ? HitTestOpenCurve(op, dc, point, frame) : HitTestOpenPolyline(op, dc, point, frame);
            break;
        case kRectangle:
        // Both kinds share one test because the outline points already carry the rounding.
        case kRoundRect: hit = HitTestRectangle(op, dc, point, frame); break;
        default: break;
        }
    }
    m_devicePoints.clear();
    return hit;
}

// Needs only the zoom kept: HitTestLine works on local copies and changes neither pen nor points.
// It also checks the point count itself.
int TCDrawLine::HitTest(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame)
{
    if (!op)
        return 0;
    m_hitTolerance = HitToleranceOf(*op);
    // The band's width follows the view's resolution and zoom, as the line is drawn.
    ZoomKeeper zoom(*this);
    SetZoom(op->m_resolutionX, op->m_resolutionY, op->m_zoom);
    return HitTestLine(op, dc, point, frame);
}

int TCDrawObj::HitTestLine(TCZelOp* op, fw::DC*, const TPoint& point, TCFrame* frame)
{
    if (!op || m_points.size() != 2)
        return 0;
    int32_t ex = EffectiveWidth(), ey = ex;
    ZoomLengths(ex, ey);
    // With a tolerance of 4 and a zoomed width of 6, the band reaches 4 + 3 = 7 pixels to each
    // side.
    const int32_t t = m_hitTolerance + (std::max(ex, ey) >> 1);
    return HitBand(ToDevice(op, frame, m_points[0]), ToDevice(op, frame, m_points[1]), t, ToDevice(op, frame, point));
}

int TCDrawObj::HitTestRectangle(TCZelOp* op, fw::DC*, const TPoint& point, TCFrame* frame)
{
    if (!op || m_points.size() != 4)
        return 0;
    PenKeeper pen(*this);
    GeometrySnapshot keep(*this);
    // The object's own points, corners and rounding are turned into device values so that
    // GetOutlinePoints yields a device outline. The snapshot above gives them back.
    for (TPoint& p : m_points)
        p = ToDevice(op, frame, p);
    for (TPoint& p : m_corners)
        p = ToDevice(op, frame, p);
    const TPoint at = ToDevice(op, frame, point);
    // Has to come before t is computed, which reads the line code from the pen in its device
    // state.
    SetDevicePenWidth();
    int32_t rx = m_rounding, ry = m_rounding;
    ZoomLengths(rx, ry);
    m_rounding = std::max(rx, ry);
    const std::vector<TPoint> outline = GetOutlinePoints();
    const int32_t t = m_hitTolerance + m_pen.GetLineCode(false) / 2;
    if (HitInterior(outline, at))
        return 1;
    // The outline is taken as four equal runs, one per corner, and each side joins the end of one
    // run to the start of the next. With 40 points q is 10 and the sides are 9-10, 19-20, 29-30
    // and 39-0; with 4 points they are the plain edges.
    const size_t q = outline.size() >> 2;
    if (q > 0) {
        for (size_t i = 0; i < 4; ++i) {
            const TPoint& a = outline[(i + 1) * q - 1];
            const TPoint& b = i == 3 ? outline[0] : outline[(i + 1) * q];
            if (HitBand(a, b, t, at))
                return 1;
        }
    }
    // Rounded corners have no bands, so only the squares around their points catch them.
    return HitSquares(outline, outline.size(), t, at) ? 1 : 0;
}

// Builds the spline in the context's device units, maps it back and compares it with the point.
// For arcs and pies the last entry of m_points is the centre, not a control point.
int TCDrawObj::HitTestCurve(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame, int shape)
{
    // Callers pass these as the bare numbers 0 to 3, so the order must not change.
    enum { kArcShape, kPieShape, kClosedShape, kOpenShape };
    if (!op || m_points.empty())
        return 0;
    PenKeeper pen(*this);
    std::vector<TPoint> device;
    device.reserve(m_points.size());
    for (const TPoint& p : m_points)
        device.push_back(ToDevice(op, frame, p));
    const TPoint at = ToDevice(op, frame, point);
    std::vector<QPoint> mapped = ToQPoints(device);
    if (dc)
        dc->LPtoDP(mapped);
    std::vector<TPoint> controls;
    controls.reserve(mapped.size());
    for (const QPoint& q : mapped)
        controls.push_back({q.x(), q.y()});
    const bool withCentre = shape == kArcShape || shape == kPieShape;
    if (withCentre && controls.size() < 3)
        return 0;
    std::vector<TPoint> spline;
    if (withCentre) {
        // The centre is kept out of the spline and appended afterwards, so the interior test sees
        // the wedge between curve and centre.
        spline = BuildOpenSplinePoints(controls.data(), controls.size() - 1);
        spline.push_back(controls.back());
    } else if (shape == kOpenShape) {
        spline = BuildOpenSplinePoints(controls);
    } else {
        spline = BuildClosedSplinePoints(controls);
    }
    std::vector<QPoint> back = ToQPoints(spline);
    // The point being tested never went through LPtoDP, so the spline has to return to the same
    // units before any comparison.
    if (dc)
        dc->DPtoLP(back);
    for (size_t i = 0; i < back.size(); ++i)
        spline[i] = {back[i].x(), back[i].y()};
    if (HitInterior(spline, at))
        return 1;
    SetDevicePenWidth();
    // Counts a line as at least 3 wide, so 3 / 2 = 1 pixel is added even for width 0.
    const int32_t t = m_hitTolerance + std::max(EffectiveWidth(), 3) / 2;
    // The spline covers only the curved part; the two straight sides run from the centre to the
    // first and last control points.
    if (shape == kPieShape) {
        const TPoint& centre = device.back();
        if (HitBand(centre, device.front(), t, at) || HitBand(device[device.size() - 2], centre, t, at))
            return 1;
    }
    // Skips the appended centre, so an unfilled arc is not hit there merely because of that point.
    return HitSquares(spline, withCentre ? spline.size() - 1 : spline.size(), t, at) ? 1 : 0;
}

int TCDrawObj::HitTestArcOutline(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame)
{
    return HitTestCurve(op, dc, point, frame, 0);
}

int TCDrawObj::HitTestPieOutline(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame)
{
    return HitTestCurve(op, dc, point, frame, 1);
}

int TCDrawObj::HitTestEllipseOutline(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame)
{
    return HitTestCurve(op, dc, point, frame, 2);
}

int TCDrawObj::HitTestClosedCurve(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame)
{
    return HitTestCurve(op, dc, point, frame, 2);
}

int TCDrawObj::HitTestOpenCurve(TCZelOp* op, fw::DC* dc, const TPoint& point, TCFrame* frame)
{
    // Two points make a straight line. A single point also goes this way and is never hit, since
    // HitTestLine wants exactly two.
    if (m_points.size() < 3)
        return HitTestLine(op, dc, point, frame);
    return HitTestCurve(op, dc, point, frame, 3);
}

// Works on local device points and widths, so it needs no keepers. The interior comes first, then
// a band along each edge.
int TCDrawObj::HitTestSegments(TCZelOp* op, const TPoint& point, TCFrame* frame, bool closed)
{
    if (!op || m_points.size() < 2)
        return 0;
    std::vector<TPoint> device;
    device.reserve(m_points.size());
    for (const TPoint& p : m_points)
        device.push_back(ToDevice(op, frame, p));
    const TPoint at = ToDevice(op, frame, point);
    if (HitInterior(device, at))
        return 1;
    int32_t lx = m_pen.GetLineCode(false), ly = lx;
    ZoomLengths(lx, ly);
    const int32_t t = m_hitTolerance + std::max(lx, ly) / 2;
    const size_t n = device.size();
    for (size_t i = 0; i + 1 < n; ++i)
        if (HitBand(device[i], device[i + 1], t, at))
            return 1;
    // The edge from the last point back to the first exists only for closed shapes.
    return closed && HitBand(device[n - 1], device[0], t, at) ? 1 : 0;
}

int TCDrawObj::HitTestOpenPolyline(TCZelOp* op, fw::DC*, const TPoint& point, TCFrame* frame)
{
    return HitTestSegments(op, point, frame, false);
}

int TCDrawObj::HitTestClosedPolygon(TCZelOp* op, fw::DC*, const TPoint& point, TCFrame* frame)
{
    return HitTestSegments(op, point, frame, true);
}
