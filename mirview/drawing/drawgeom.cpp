// Geometry operations of the drawing objects: shaping from dragged points, rotation, shear,
// mirrors and flips, scaling, vertex and pie-handle drags, the drag backup and the unrotated form.
#include "drawing/drawobj.h"

#include <algorithm>
#include <cmath>

#include "drawing/drawbasic.h"
#include "drawing/geomhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/muldiv.h"
#include "model/frame.h"

namespace {

// The common rotation step: about c by theta radians, products truncated.
TPoint Turned(const TPoint& p, const TPoint& c, double theta)
{
    // The differences are taken in 64 bits, so points far apart do not overflow. With y growing
    // downwards, a positive theta turns clockwise on screen: (10, 0) about the origin goes to (0,
    // 10) at a quarter turn.
    const double dx = double(int64_t(p.x) - c.x), dy = double(int64_t(p.y) - c.y);
    const double cs = std::cos(theta), sn = std::sin(theta);
    return {TruncToInt(c.x + double(TruncToInt(dx * cs - dy * sn))), TruncToInt(c.y + double(TruncToInt(dx * sn + dy * cs)))};
}

TRect BoxOf(const TPoint& a, const TPoint& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

TRect BoxOf(const TPoint* pts, size_t n) { return BoxOfPoints(pts, n); }

// Corner order is top left, top right, bottom right, bottom left. Straighten and RemoveShear pick
// corners by these indices, so the order must not change.
void CornersOf(const TRect& r, TPoint corners[4])
{
    corners[0] = {r.left, r.top};
    corners[1] = {r.right, r.top};
    corners[2] = {r.right, r.bottom};
    corners[3] = {r.left, r.bottom};
}

// Subtracts in double, which holds the difference of two 32-bit values exactly, before narrowing
// the result.
int32_t Sub(int32_t a, int32_t b) { return TruncToInt(double(a) - b); }

} // namespace

// Both offsets come from the original p, so the y shift does not see the x shift. With kx 0.5 and
// ky 0, a point 10 below o moves 5 to the right and stays on its row.
TPoint TCDrawObj::ShearedAbout(const TPoint& p, const TPoint& o, double kx, double ky)
{
    const double dx = double(int64_t(p.x) - o.x), dy = double(int64_t(p.y) - o.y);
    return {TruncToInt(p.x + double(TruncToInt(dy * kx))), TruncToInt(p.y + double(TruncToInt(dx * ky)))};
}

// ---- SetAs ------------------------------------------------------------------------------------

void TCDrawObj::SetAsLine(const TPoint& p1, const TPoint& p2)
{
    m_kind = kLine;
    m_frameRect = BoxOf(p1, p2);
    CornersOf(m_frameRect, m_corners);
    // The points keep the order given, and with it the line's direction; only the frame rectangle
    // is normalised.
    m_points = {p1, p2};
    m_closed = m_curved = 0;
    m_pointDefined = 0;
}

void TCDrawObj::SetAsRectangle(const TPoint& p1, const TPoint& p2)
{
    m_kind = kRectangle;
    m_frameRect = BoxOf(p1, p2);
    CornersOf(m_frameRect, m_corners);
    m_points.assign(m_corners, m_corners + 4);
    m_rounding = 0;
    m_closed = 1;
    m_curved = 0;
    m_pointDefined = 0;
}

void TCDrawObj::SetAsRoundRect(const TPoint& p1, const TPoint& p2, int32_t radius)
{
    // SetAsRectangle sets the kind to rectangle and the rounding to 0, so the kind and radius must
    // be set after it.
    SetAsRectangle(p1, p2);
    m_kind = kRoundRect;
    SetCornerRadius(radius);
    m_closed = 1;
    m_curved = radius != 0 ? 1 : 0;
}

void TCDrawObj::SetAsArc(const TPoint& p1, const TPoint& p2)
{
    m_kind = kArc;
    m_frameRect = BoxOf(p1, p2);
    CornersOf(m_frameRect, m_corners);
    const int32_t w = m_frameRect.Width(), h = m_frameRect.Height();
    // The quarter is built on a circle of the larger side and squeezed to the box below. At 100 by
    // 50, r is 100, and a point (0, 100) becomes (0, 50).
    const int32_t r = std::max(w, h);
    // The direction from p1 to p2 selects which corner of the box is the arc's centre and which
    // quarter of the circle is built around it.
    const double a = GetLineAngle(p1, p2);
    int32_t ox, oy;
    double from, to;
    bool reversed = false;
    if (a < 90)
        ox = m_frameRect.left, oy = m_frameRect.top, from = kThreeHalvesPi, to = kTwoPi;
    else if (a < 180)
        ox = m_frameRect.right, oy = m_frameRect.top, from = kPi, to = kThreeHalvesPi;
    else if (a < 270)
        ox = m_frameRect.right, oy = m_frameRect.bottom, from = kHalfPi, to = kPi;
    else
        ox = m_frameRect.left, oy = m_frameRect.bottom, from = 0, to = kHalfPi, reversed = true;
    std::vector<TPoint> pts = BuildArcPolygon(r, from, to);
    if (reversed && !pts.empty()) {
        // The last point is the centre and stays last; only the points on the arc change their
        // order. Other methods find the arc's end at the last index but one.
        std::reverse(pts.begin(), pts.end() - 1);
        pts.back() = {0, 0};
    }
    m_points.clear();
    for (const TPoint& p : pts) {
        // A point-sized box has no quarter to draw: its points collapse onto the centre.
        const int32_t x = r ? fw::MulDiv(p.x, w, r) : 0, y = r ? fw::MulDiv(p.y, h, r) : 0;
        m_points.push_back({TruncToInt(double(x) + ox), TruncToInt(double(y) + oy)});
    }
    m_closed = m_curved = 1;
    m_pointDefined = 0;
}

void TCDrawObj::SetAsPie(const TPoint& p1, const TPoint& p2, const TPoint& c)
{
    m_kind = kPie;
    const double dx = double(int64_t(p1.x) - c.x), dy = double(int64_t(p1.y) - c.y);
    // The distance from c to p1 alone sets the radius; p2 contributes just its angle.
    const int32_t R = TruncToInt(std::sqrt(dx * dx + dy * dy));
    const double a1 = GetLineAngle(c, p1) * kDegreesToRadians;
    double a2 = GetLineAngle(c, p2) * kDegreesToRadians;
    // The end angle must not lie before the start. From 300 to 30 degrees the end becomes 390, a
    // sweep of 90 degrees across zero.
    if (a1 > a2)
        a2 += kTwoPi;
    // The frame covers the whole circle and not just the slice, so the centre of the box is the
    // pie's centre. MoveVertex relies on this.
    m_frameRect = {Sub(c.x, R), Sub(c.y, R), TruncToInt(double(c.x) + R), TruncToInt(double(c.y) + R)};
    CornersOf(m_frameRect, m_corners);
    m_points = BuildArcPolygon(R, a1, a2);
    for (TPoint& p : m_points)
        p = {TruncToInt(double(p.x) + c.x), TruncToInt(double(p.y) + c.y)};
    m_closed = m_curved = 1;
    m_pointDefined = 0;
}

void TCDrawObj::SetAsEllipse(const TRect& rect)
{
    m_kind = kEllipse;
    m_frameRect = BoxOf({rect.left, rect.top}, {rect.right, rect.bottom});
    CornersOf(m_frameRect, m_corners);
    m_pointDefined = 0;
    const int32_t a = m_frameRect.Width() / 2, b = m_frameRect.Height() / 2;
    const int32_t r = std::max(a, b);
    // A box under two units in both directions has no radius left after halving, so the ellipse
    // becomes the single top left point. PointCountFitsKind accepts one point for an ellipse.
    if (r < 1) {
        m_points = {{m_frameRect.left, m_frameRect.top}};
        return;
    }
    m_points.clear();
    for (const TPoint& p : BuildCirclePolygon(r))
        m_points.push_back({TruncToInt(double(fw::MulDiv(p.x, a, r)) + m_frameRect.left + a),
                            TruncToInt(double(fw::MulDiv(p.y, b, r)) + m_frameRect.top + b)});
    m_closed = m_curved = 1;
}

// The given points are the shape itself, hence m_pointDefined is 1. m_closed and m_curved are not
// touched, so an open or closed outline keeps its setting.
void TCDrawObj::SetAsPoly(const std::vector<TPoint>& points)
{
    m_kind = kPoly;
    m_points = points;
    m_frameRect = {GetMinX(points), GetMinY(points), GetMaxX(points), GetMaxY(points)};
    CornersOf(m_frameRect, m_corners);
    m_pointDefined = 1;
}

void TCDrawRectangle::CreateFromDrag(const std::vector<TPoint>& p)
{
    if (p.size() >= 2)
        SetAsRectangle(p[0], p[1]);
}

void TCDrawArc::CreateFromDrag(const std::vector<TPoint>& p)
{
    if (p.size() >= 2)
        SetAsArc(p[0], p[1]);
}

void TCDrawPie::CreateFromDrag(const std::vector<TPoint>& p)
{
    // The third point is the centre. With fewer than three points the object stays as it was.
    if (p.size() >= 3)
        SetAsPie(p[0], p[1], p[2]);
}

void TCDrawEllipse::CreateFromDrag(const std::vector<TPoint>& p)
{
    if (p.size() >= 2)
        SetAsEllipse({p[0].x, p[0].y, p[1].x, p[1].y});
}

// Tells whether the stored points can be read as the kind expects: an arc or pie needs two points
// on the curve plus the centre at the end.
bool TCDrawObj::PointCountFitsKind() const
{
    const size_t n = m_points.size();
    switch (m_kind) {
    case kLine: return n == 2;
    case kRectangle:
    case kRoundRect: return n == 4;
    case kArc:
    case kPie: return n >= 3;
    case kEllipse: return n >= 1;
    case kPoly: return n >= 2;
    default: return n >= 1;
    }
}

// ---- backup ---------------------------------------------------------------------------------

void TCDrawObj::BackupGeometry()
{
    // The first backup wins: further calls are ignored until RestoreGeometry, so repeated calls
    // during one drag keep the geometry from its start. Only the rectangle, corners and points are
    // saved, not the flags or angles.
    if (m_backupHeld)
        return;
    m_backupHeld = 1;
    m_backupRect = m_frameRect;
    m_backupCorners.assign(m_corners, m_corners + 4);
    m_backupPoints = m_points;
}

void TCDrawObj::RestoreGeometry()
{
    if (!m_backupHeld)
        return;
    m_backupHeld = 0;
    m_frameRect = m_backupRect;
    if (m_backupCorners.size() == 4)
        std::copy(m_backupCorners.begin(), m_backupCorners.end(), m_corners);
    // The list comes back whole: its count is the one backed up.
    m_points = std::move(m_backupPoints);
    m_backupPoints.clear();
    m_backupCorners.clear();
}

// ---- arcs ---------------------------------------------------------------------------------------

TPoint TCDrawObj::GetArcStartPoint() const
{
    if (m_points.empty())
        return {};
    if (m_kind != kArc || m_points.size() < 2)
        return m_points.front();
    const TPoint& f = m_points.front();
    const TPoint& l = m_points[m_points.size() - 2];
    if ((f.x < l.x && f.y < l.y) || (l.x < f.x && l.y < f.y))
        return l;
    return f;
}

TPoint TCDrawObj::GetArcEndPoint() const
{
    if (m_points.empty())
        return {};
    // For other kinds the last stored point is the end as it stands.
    if (m_kind != kArc || m_points.size() < 2)
        return m_points.back();
    const TPoint& f = m_points.front();
    const TPoint& l = m_points[m_points.size() - 2];
    if ((f.x < l.x && f.y < l.y) || (l.x < f.x && l.y < f.y))
        return f;
    return l;
}

// ---- rotation -----------------------------------------------------------------------------------

void TCDrawObj::UpdateFrameFromCorners()
{
    m_frameRect = BoxOf(m_corners, 4);
}

void TCDrawObj::Rotate(double degrees, const TPoint* centre)
{
    // Taking the angle from 360 makes positive degrees turn counter-clockwise on screen, because
    // Turned goes clockwise for a positive theta.
    const double theta = (360 - degrees) * kDegreesToRadians;
    TPoint c;
    if (centre) {
        c = *centre;
    } else {
        // Without a given centre, the shape turns about the middle of its corner box.
        UpdateFrameFromCorners();
        c = {FloorMid(m_frameRect.left, m_frameRect.right), FloorMid(m_frameRect.top, m_frameRect.bottom)};
    }
    m_rotationCentre = c;
    // Rounds the angle to whole degrees, so 89.6 counts as 90. The clamp keeps the value inside
    // the range of int64_t, where the conversion is defined.
    const int64_t whole = int64_t(std::clamp(degrees + 0.5, -1e15, 1e15));
    if (whole % 90 == 0 && !m_pointDefined && (m_kind == kRectangle || m_kind == kRoundRect)) {
        // A quarter turn keeps a rectangle upright: only its width and height change places.
        for (TPoint& p : m_corners)
            p = Turned(p, c, theta);
        UpdateFrameFromCorners();
        // The box is laid at (0, 0) with fresh corners in the standard order: 100 by 40 turned by
        // 90 degrees becomes 40 by 100. m_pointDefined stays 0, so a later quarter turn can take
        // this path again.
        m_frameRect = {0, 0, m_frameRect.Width(), m_frameRect.Height()};
        CornersOf(m_frameRect, m_corners);
        m_points.assign(m_corners, m_corners + 4);
        return;
    }
    for (TPoint& p : m_corners)
        p = Turned(p, c, theta);
    for (TPoint& p : m_points)
        p = Turned(p, c, theta);
    // Points and corners move by the same offset, the top left of the corner box. This makes them
    // relative to the frame again and keeps their position to each other; the frame rectangle then
    // starts at (0, 0).
    const TRect box = BoxOf(m_corners, 4);
    for (TPoint& p : m_corners)
        p = {Sub(p.x, box.left), Sub(p.y, box.top)};
    for (TPoint& p : m_points)
        p = {Sub(p.x, box.left), Sub(p.y, box.top)};
    UpdateFrameFromCorners();
    m_pointDefined = 1;
}

double TCDrawObj::RotateByDrag(const TPoint& centre, const TPoint& from, const TPoint& to)
{
    const double a1 = GetLineAngle(centre, from), a2 = GetLineAngle(centre, to);
    // The angles are subtracted in reverse because Turned runs clockwise for a positive theta.
    const double theta = (a1 - a2) * kDegreesToRadians;
    for (TPoint& p : m_points)
        p = Turned(p, centre, theta);
    for (TPoint& p : m_corners)
        p = Turned(p, centre, theta);
    UpdateFrameFromCorners();
    for (TPoint& p : m_points)
        p = {Sub(p.x, m_frameRect.left), Sub(p.y, m_frameRect.top)};
    for (TPoint& p : m_corners)
        p = {Sub(p.x, m_frameRect.left), Sub(p.y, m_frameRect.top)};
    m_pointDefined = 1;
    // The returned angle is signed and not normalised: a drag from 10 to 350 degrees gives 340,
    // not -20.
    return a2 - a1;
}

void TCDrawObj::RotatePoints(const TPoint& c, TPoint* points, size_t count, double degrees) const
{
    // The degrees are used directly, so a positive angle turns the opposite way from Rotate. The
    // sum is cut to an integer once, where Turned cuts the offset first.
    const double theta = degrees * kDegreesToRadians;
    const double cs = std::cos(theta), sn = std::sin(theta);
    for (size_t i = 0; i < count; ++i) {
        const double dx = double(int64_t(points[i].x) - c.x), dy = double(int64_t(points[i].y) - c.y);
        points[i] = {TruncToInt(c.x + dx * cs - dy * sn), TruncToInt(c.y + dx * sn + dy * cs)};
    }
}

// Turns the shape until its bottom edge, from corner 3 to corner 2, is level. The centre and angle
// stay in m_rotationCentre and m_rotation, which RemoveShear and ApplyStoredRotation read. To undo
// both steps, call ApplyShear first and ApplyStoredRotation second.
void TCDrawObj::Straighten()
{
    UpdateFrameFromCorners();
    m_rotationCentre = m_corners[3];
    m_rotation = GetLineAngle(m_corners[3], m_corners[2]);
    for (TPoint& p : m_points)
        p = RotatePoint(m_rotationCentre, p, -m_rotation);
    for (TPoint& p : m_corners)
        p = RotatePoint(m_rotationCentre, p, -m_rotation);
}

void TCDrawObj::ApplyStoredRotation()
{
    for (TPoint& p : m_points)
        p = RotatePoint(m_rotationCentre, p, m_rotation);
    for (TPoint& p : m_corners)
        p = RotatePoint(m_rotationCentre, p, m_rotation);
}

// ---- shear --------------------------------------------------------------------------------------

void TCDrawObj::ComputeShear(int side, int32_t amount)
{
    const TRect b = BoxOf(m_corners, 4);
    // A box without width or height divides by 1 instead of 0.
    auto span = [](int64_t d) { return d == 0 ? 1.0 : double(d); };
    switch (side) {
    case 0: m_shearX = 0, m_shearY = amount / span(int64_t(b.right) - b.left); break;
    case 1: m_shearX = 0, m_shearY = amount / span(int64_t(b.left) - b.right); break;
    case 2: m_shearY = 0, m_shearX = amount / span(int64_t(b.top) - b.bottom); break;
    case 3: m_shearY = 0, m_shearX = amount / span(int64_t(b.bottom) - b.top); break;
    default: break;
    }
}

// Only the movement along the dragged edge counts: vertical for the right and left edges,
// horizontal for the top and bottom.
int32_t TCDrawObj::GetHandleDelta(int side, const TPoint& p, const TPoint& q) const
{
    switch (side) {
    case 0: case 1: return Sub(q.y, p.y);
    case 2: case 3: return Sub(q.x, p.x);
    default: return 0;
    }
}

// Needs Straighten first: the fixed point is corner 3 and the bottom edge must be level. The lean
// is how far corner 0 stands sideways from corner 3. With corner 3 at (0, 100) and corner 0 at
// (20, 0), the factor is 20 / -100 = -0.2, and corner 0 moves back by 20 to x = 0.
void TCDrawObj::RemoveShear()
{
    ComputeShear(2, Sub(m_corners[0].x, m_corners[3].x));
    // ComputeShear assumes corner 0 is above corner 3. In a shape standing upside down the
    // vertical distance has the other sign, so the factor is reversed.
    if (m_corners[3].y < m_corners[0].y)
        m_shearX = -m_shearX;
    if (m_corners[1].x < m_corners[0].x)
        m_shearY = -m_shearY;
    const TPoint c = m_rotationCentre;
    auto unshear = [&](TPoint& p) {
        const double dx = double(int64_t(p.x) - c.x), dy = double(int64_t(p.y) - c.y);
        p = {TruncToInt(p.x - double(TruncToInt(dy * m_shearX))), TruncToInt(p.y + double(TruncToInt(dx * m_shearY)))};
    };
    for (TPoint& p : m_points)
        unshear(p);
    for (TPoint& p : m_corners)
        unshear(p);
}

// Puts back the lean that RemoveShear took out, about the same centre. A horizontal shear keeps
// every y, so the same shift is added that was subtracted.
void TCDrawObj::ApplyShear()
{
    for (TPoint& p : m_points)
        p = ShearedAbout(p, m_rotationCentre, m_shearX, m_shearY);
    for (TPoint& p : m_corners)
        p = ShearedAbout(p, m_rotationCentre, m_shearX, m_shearY);
}

void TCDrawObj::ShearByHandle(int side, int32_t a, int32_t b, const TPoint* anchor)
{
    if (side < 0 || side > 3)
        return;
    // Zero lengths count as 1 to keep the ratios finite. Unlike ShearByDrag, sides 0 and 1 shift
    // points sideways here and sides 2 and 3 shift them up or down. With a 20 and b 100, side 0
    // moves a point 0.2 sideways per unit of height from the origin.
    const double fa = a == 0 ? 1 : a, fb = b == 0 ? 1 : b;
    const double kx = side <= 1 ? fa / fb : 0;
    const double ky = side <= 1 ? 0 : fb / fa;
    TPoint o;
    if (anchor) {
        o = *anchor;
    } else {
        UpdateFrameFromCorners();
        const TRect& r = m_frameRect;
        o = side == 0 ? TPoint{r.left, r.bottom} : side == 2 ? TPoint{r.right, r.top} : TPoint{r.left, r.top};
    }
    m_rotationCentre = o;
    for (TPoint& p : m_corners)
        p = ShearedAbout(p, o, kx, ky);
    for (TPoint& p : m_points)
        p = ShearedAbout(p, o, kx, ky);
    // As after a rotation, everything is moved so that the corner box starts at (0, 0).
    const TRect box = BoxOf(m_corners, 4);
    for (TPoint& p : m_corners)
        p = {Sub(p.x, box.left), Sub(p.y, box.top)};
    for (TPoint& p : m_points)
        p = {Sub(p.x, box.left), Sub(p.y, box.top)};
    UpdateFrameFromCorners();
    m_pointDefined = 1;
}

void TCDrawObj::ShearByDrag(int side, const TPoint& p, const TPoint& q)
{
    // Only the four handle sides have an origin; stale shear factors must not be applied.
    if (side < 0 || side > 3)
        return;
    const int32_t d = GetHandleDelta(side, p, q);
    UpdateFrameFromCorners();
    const TRect& r = m_frameRect;
    // The origin lies on the edge opposite the dragged one, to match the divisors in ComputeShear;
    // the dragged edge then follows the pointer by d and the other edge stays.
    const TPoint o = side == 1 ? TPoint{r.right, r.top} : side == 2 ? TPoint{r.left, r.bottom} : TPoint{r.left, r.top};
    ComputeShear(side, d);
    for (TPoint& pt : m_points)
        pt = ShearedAbout(pt, o, m_shearX, m_shearY);
    for (TPoint& pt : m_corners)
        pt = ShearedAbout(pt, o, m_shearX, m_shearY);
    UpdateFrameFromCorners();
    // The factors belong to this drag alone and are cleared, so a later ApplyShear does not repeat
    // them.
    m_shearX = m_shearY = 0;
    for (TPoint& pt : m_points)
        pt = {Sub(pt.x, m_frameRect.left), Sub(pt.y, m_frameRect.top)};
    for (TPoint& pt : m_corners)
        pt = {Sub(pt.x, m_frameRect.left), Sub(pt.y, m_frameRect.top)};
    m_pointDefined = 1;
}

// Finds the box and arc angles the shape would have without its rotation and lean, then puts the
// geometry back. m_rotation, m_rotationCentre and the shear factors keep the values found on the
// way. A shape that is not point-defined returns at once, with m_unrotatedBounds unchanged.
void TCDrawObj::ComputeUnrotatedBounds()
{
    if (!m_pointDefined)
        return;
    // Every step cuts to integers, so undoing the transforms could leave points a unit off. These
    // copies restore the exact values at the end.
    const std::vector<TPoint> points = m_points;
    TPoint corners[4];
    std::copy(m_corners, m_corners + 4, corners);
    Straighten();
    RemoveShear();
    if ((m_kind == kArc || m_kind == kPie) && m_points.size() >= 3) {
        const TPoint& centre = m_points.back();
        m_arcStart = GetLineAngle(centre, m_points.front());
        m_arcEnd = GetLineAngle(centre, m_points[m_points.size() - 2]);
        // An arc's or pie's points cover only the drawn part, so the bounds come from the corners;
        // other kinds use the points themselves.
        m_unrotatedBounds = BoxOf(m_corners, 4);
    } else {
        m_unrotatedBounds = BoxOf(m_points.data(), m_points.size());
    }
    ApplyShear();
    ApplyStoredRotation();
    m_points = points;
    std::copy(corners, corners + 4, m_corners);
}

// ---- mirrors and flips --------------------------------------------------------------------------

namespace {

// Mirrors one coordinate of every point and corner about the axis: a pie's arc then runs the
// other way round its centre, an arc's arrowheads change ends.
void MirrorAbout(TCDrawObj& o, int32_t axis, int32_t TPoint::*coord)
{
    o.UpdateFrameFromCorners();
    // A coordinate v becomes axis - v, so the mirror line lies at half the axis value.
    for (TPoint& p : o.m_points)
        p.*coord = Sub(axis, p.*coord);
    for (TPoint& p : o.m_corners)
        p.*coord = Sub(axis, p.*coord);
    // Mirroring reverses the direction of the sweep. Reversing the curve points restores it, while
    // the centre must stay last.
    if (o.m_kind == TCDrawObj::kPie && o.m_points.size() >= 2)
        std::reverse(o.m_points.begin(), o.m_points.end() - 1);
    if (o.m_kind == TCDrawObj::kArc) {
        std::swap(o.m_startArrow, o.m_endArrow);
        std::swap(o.m_extra1, o.m_extra2);
    }
    o.m_mirrored ^= 1;
}

} // namespace

void TCDrawObj::MirrorX(int32_t axis)
{
    MirrorAbout(*this, axis, &TPoint::x);
}

void TCDrawObj::MirrorY(int32_t axis)
{
    MirrorAbout(*this, axis, &TPoint::y);
}

void TCDrawObj::FlipHorizontal()
{
    UpdateFrameFromCorners();
    int32_t w = m_frameRect.Width();
    // The axis is made odd. A width of 100 gives 101, so 0 goes to 101 and 100 to 1, and no whole
    // coordinate maps onto itself. The shape is expected to start at x = 0.
    if (w % 2 == 0)
        ++w;
    MirrorX(w);
}

void TCDrawObj::FlipVertical()
{
    UpdateFrameFromCorners();
    int32_t h = m_frameRect.Height();
    // The same rule as for the width in FlipHorizontal, along y.
    if (h % 2 == 0)
        ++h;
    MirrorY(h);
}

// ---- scaling --------------------------------------------------------------------------------------

void TCDrawObj::ScaleToRect(const TRect& rect, bool move)
{
    // The size is measured over points and corners together, since points may lie outside the
    // corner box.
    std::vector<TPoint> all = m_points;
    all.insert(all.end(), m_corners, m_corners + 4);
    const TRect box = BoxOf(all.data(), all.size());
    // A flat shape, such as a level line, has no height; 1 stands in for it in the division.
    const double w = box.Width() == 0 ? 1 : double(box.Width());
    const double h = box.Height() == 0 ? 1 : double(box.Height());
    const double sx = (double(rect.right) - rect.left) / w;
    const double sy = (double(rect.bottom) - rect.top) / h;
    // The coordinates themselves are multiplied, not their distance from the box, so the shape
    // should already be relative to (0, 0). From 200 wide into 100, x = 80 becomes 40.
    auto scaled = [&](const TPoint& p) { return TPoint{TruncToInt(p.x * sx), TruncToInt(p.y * sy)}; };
    m_frameRect = {0, 0, TruncToInt(w * sx), TruncToInt(h * sy)};
    // With move, the result is placed at the target's top left and returned without the correction
    // further down.
    if (move) {
        for (TPoint& p : m_points)
            p = {TruncToInt(double(scaled(p).x) + rect.left), TruncToInt(double(scaled(p).y) + rect.top)};
        for (TPoint& p : m_corners)
            p = {TruncToInt(double(scaled(p).x) + rect.left), TruncToInt(double(scaled(p).y) + rect.top)};
        m_frameRect = {rect.left, rect.top, TruncToInt(double(m_frameRect.right) + rect.left),
                       TruncToInt(double(m_frameRect.bottom) + rect.top)};
        return;
    }
    for (TPoint& p : m_points)
        p = scaled(p);
    // Points that left the frame rectangle are brought back by the largest excursion.
    int64_t ex = 0, ey = 0;
    for (const TPoint& p : m_points) {
        const int64_t dx = p.x < m_frameRect.left ? int64_t(p.x) - m_frameRect.left
                         : p.x > m_frameRect.right ? int64_t(p.x) - m_frameRect.right : 0;
        const int64_t dy = p.y < m_frameRect.top ? int64_t(p.y) - m_frameRect.top
                         : p.y > m_frameRect.bottom ? int64_t(p.y) - m_frameRect.bottom : 0;
        // The excursion keeps its sign and the larger one wins. In a frame from 0 to 100, a point
        // at 103 gives 3, and all points move left by 3. The corners are scaled but not shifted.
        if (std::llabs(dx) > std::llabs(ex))
            ex = dx;
        if (std::llabs(dy) > std::llabs(ey))
            ey = dy;
    }
    for (TPoint& p : m_points)
        p = {TruncToInt(double(p.x) - double(ex)), TruncToInt(double(p.y) - double(ey))};
    for (TPoint& p : m_corners)
        p = scaled(p);
}

// ---- vertex and pie-handle drags ------------------------------------------------------------------

void TCDrawObj::MoveVertex(void*, TCFrame* frame, const TPoint& pagePoint, int index)
{
    if (m_kind == kPie) {
        if (m_points.size() < 3)
            return;
        // The arc is edited in its upright form. m_pointDefined is tested again after the rebuild
        // to put lean and rotation back, so it must not change until then.
        if (m_pointDefined) {
            Straighten();
            RemoveShear();
        }
        const TRect b = BoxOf(m_corners, 4);
        const int32_t cx = FloorMid(b.left, b.right), cy = FloorMid(b.top, b.bottom);
        // Half axes of at least 1 keep the divisions in onCircle defined for a flat pie.
        const int32_t a = std::max<int32_t>(int32_t((int64_t(b.right) - b.left) >> 1), 1);
        const int32_t bb = std::max<int32_t>(int32_t((int64_t(b.bottom) - b.top) >> 1), 1);
        const int32_t r = std::max(a, bb);
        TPoint given = pagePoint;
        if (frame)
            PageToFramePoint(frame, given);
        given = RotatePoint(m_rotationCentre, given, -m_rotation);
        // Stretches the ellipse to a circle of radius r, because the arc is built from angles on a
        // circle. With half axes 100 and 50, an offset of (60, 30) becomes (60, 60), which is 45
        // degrees off level instead of about 27.
        auto onCircle = [&](const TPoint& p) {
            return TPoint{TruncToInt(double(r) * (double(p.x) - cx) / a + cx), TruncToInt(double(r) * (double(p.y) - cy) / bb + cy)};
        };
        const TPoint f = onCircle(m_points.front()), l = onCircle(m_points[m_points.size() - 2]), g = onCircle(given);
        const TPoint centre{cx, cy};
        double start, end;
        // Index 0 drags the start of the arc; any other index drags its end. The opposite end
        // keeps its angle.
        if (index != 0)
            start = GetLineAngle(centre, f) * kDegreesToRadians, end = GetLineAngle(centre, g) * kDegreesToRadians;
        else
            start = GetLineAngle(centre, g) * kDegreesToRadians, end = GetLineAngle(centre, l) * kDegreesToRadians;
        // As in SetAsPie, the end is taken a full turn further when it lies before the start.
        if (start > end)
            end += kTwoPi;
        m_points.clear();
        // The new points are squeezed back from the circle to the half axes and moved to the
        // centre.
        for (const TPoint& p : BuildArcPolygon(r, start, end))
            m_points.push_back({TruncToInt(double(p.x) * a / r + cx), TruncToInt(double(p.y) * bb / r + cy)});
        if (m_pointDefined) {
            ApplyShear();
            ApplyStoredRotation();
        }
        m_pointDefined = 1;
        return;
    }
    if (index < 0 || size_t(index) >= m_points.size())
        return;
    // With a frame, the points go to page coordinates first, so that the new vertex and the old
    // ones share one system. Without a frame, pagePoint is taken in the points' own coordinates.
    if (frame)
        for (TPoint& p : m_points)
            FrameToPagePoint(frame, p);
    m_points[size_t(index)] = pagePoint;
    const TRect box = BoxOf(m_points.data(), m_points.size());
    if (frame) {
        // The frame gets its new rectangle before the points are converted back, so they become
        // relative to its new place and not its old one.
        frame->SetFrameRect(box, true);
        frame->ResetCornersFromRect();
        for (TPoint& p : m_points)
            PageToFramePoint(frame, p);
    } else {
        // The new box starts at (0, 0) again. If (0, 0), (100, 0), (100, 50) has its first vertex
        // dragged to (-20, 10), the points become (0, 10), (120, 0), (120, 50) in a 120 by 50
        // frame.
        for (TPoint& p : m_points)
            p = {Sub(p.x, box.left), Sub(p.y, box.top)};
    }
    const int32_t w = box.Width(), h = box.Height();
    CornersOf({0, 0, w, h}, m_corners);
    m_frameRect = {0, 0, w, h};
    m_pointDefined = 1;
}
