// How an auto-shape follows changes of its frame: rebuilds and rescales, flips, turns and
// slants of its own paths, sites and corners, the text insets of a resized frame, the bounds
// to redraw and a one-colour preview.
#include "shapes/template.h"

#include <cmath>

#include "drawing/geomhelpers.h"
#include "framework/gdi/muldiv.h"

namespace {

// Every point the transforms move: the three paths, the sites and the corners.
template <typename F>
void ForEachShapePoint(TCTemplate& s, F&& f)
{
    // The adjust handles, text rectangle and frame are not in this set; ScaleToRect moves them
    // itself.
    for (TCShapePath* p : {&s.m_outline, &s.m_second, &s.m_third})
        for (TPoint& pt : p->points)
            f(pt);
    for (TPoint& pt : s.m_sitePoints)
        f(pt);
    for (TPoint& pt : s.m_corners)
        f(pt);
}

// The mirror sum of an extent from a to b.
int32_t MirrorSum(int32_t a, int32_t b)
{
    // An even extent adds 1 and an odd one takes 1 off: 0 to 100 gives 101, 0 to 101 gives 100.
    // The 64-bit sum cannot wrap before the clamp.
    const int64_t s = (int64_t(b) - a) % 2 == 0 ? int64_t(a) + b + 1 : int64_t(a) + b - 1;
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

TPoint Rotated(const TPoint& p, int32_t cx, int32_t cy, double a)
{
    const double dx = double(p.x) - cx, dy = double(p.y) - cy;
    return {TruncToInt(cx + std::trunc(dx * std::cos(a) - dy * std::sin(a))),
            TruncToInt(cy + std::trunc(dx * std::sin(a) + dy * std::cos(a)))};
}

} // namespace

// Both new coordinates come from the old offsets, so the x shear does not feed into the y shear.
// With kx 0.5 and ky 0, a point 100 below the centre moves 50 to the right.
void TCTemplate::ShearPoints(std::vector<TPoint>& points, int32_t cx, int32_t cy, double kx, double ky)
{
    for (TPoint& p : points) {
        const double dx = double(p.x) - cx, dy = double(p.y) - cy;
        p = {TruncToInt(cx + std::trunc(dx + dy * kx)), TruncToInt(cy + std::trunc(dy + dx * ky))};
    }
}

void TCTemplate::RotatePoints(std::vector<TPoint>& points, int32_t cx, int32_t cy, double radians)
{
    for (TPoint& p : points)
        p = Rotated(p, cx, cy, radians);
}

// Scales when both paths have points and force is 0, otherwise rebuilds in full. Only the size of
// rect counts, as the frame starts at 0, 0 either way.
void TCTemplate::OffsetPoints(const TRect& rect, int force)
{
    if (force == 0 && !m_outline.points.empty() && !m_second.points.empty()) {
        ScaleToRect(rect);
        return;
    }
    TCGrapAtt saved;
    GetGrapAtt(saved);
    // The frame is set before the handles and the handles before the paths, since a family may
    // derive each from the one before, as TCStar does.
    SetFrameRect({0, 0, WidthOf(rect), HeightOf(rect)});
    m_attachments.clear();
    ClearPaths();
    ClearHandles();
    ClearSites();
    InitAdjustHandles();
    BuildOutline();
    BuildSecondPath();
    BuildSites();
    SetGrapAtt(saved);
}

int TCTemplate::ScaleToRect(const TRect& rect)
{
    if (m_outline.points.empty() && m_second.points.empty())
        return 0;
    // The old size is read before m_frameRect changes. Going from width 200 to 300 takes an x of
    // 100 to 150, with points measured from 0, 0.
    const int32_t w = FrameWidth(), h = FrameHeight();
    const int32_t W = WidthOf(rect), H = HeightOf(rect);
    if (w != 0 && h != 0) {
        auto sx = [&](int32_t x) { return fw::MulDiv(x, W, w); };
        auto sy = [&](int32_t y) { return fw::MulDiv(y, H, h); };
        m_textRect = {sx(m_textRect.left), sy(m_textRect.top), sx(m_textRect.right), sy(m_textRect.bottom)};
        ForEachShapePoint(*this, [&](TPoint& p) { p = {sx(p.x), sy(p.y)}; });
        for (TPoint& p : m_handlePoints)
            p = {sx(p.x), sy(p.y)};
        m_frameRect = {0, 0, W, H};
        return 1;
    }
    // An old width or height of 0 gives no ratio to scale by, so the paths and sites are built
    // from the new frame.
    m_frameRect = {0, 0, W, H};
    BuildOutline();
    BuildSecondPath();
    BuildSites();
    return 1;
}

// A move without a change of size does nothing, unless force is set or one of the two paths is
// empty.
void TCTemplate::ResizeIfChanged(const TRect& rect, int force)
{
    if (WidthOf(rect) != FrameWidth() || HeightOf(rect) != FrameHeight() || force || m_outline.points.empty()
        || m_second.points.empty())
        OffsetPoints(rect, force);
}

// Scales the insets only while they still equal the shape's own; any others are left alone and the
// result is 0.
int TCTemplate::ScaleTextInsets(const TRect& n, TRect& insets) const
{
    const TRect c = GetTextInsets();
    if (!(insets == c))
        return 0;
    const TRect& m = m_textMargins;
    const double tw = std::abs(double(m_textRect.right) - m_textRect.left);
    const double th = std::abs(double(m_textRect.bottom) - m_textRect.top);
    // A text rectangle without width or height has nothing to scale by.
    const double sx = tw == 0 ? 1 : std::abs((double(n.right) + m.right) - (double(n.left) - m.left)) / tw;
    const double sy = th == 0 ? 1 : std::abs((double(n.bottom) + m.bottom) - (double(n.top) - m.top)) / th;
    // The margin is taken off before scaling and added back after, so it keeps its size: margin
    // 100, factor 2 and inset 300 give (300 - 100) * 2 + 100 = 500.
    insets = {TruncToInt((double(c.left) - m.left) * sx) + m.left, TruncToInt((double(c.top) - m.top) * sy) + m.top,
              TruncToInt((double(c.right) - m.right) * sx) + m.right,
              TruncToInt((double(c.bottom) - m.bottom) * sy) + m.bottom};
    return 1;
}

void TCTemplate::FlipHorizontal()
{
    const int32_t s = MirrorSum(m_frameRect.left, m_frameRect.right);
    ForEachShapePoint(*this, [&](TPoint& p) { p.x = TruncToInt(double(s) - p.x); });
}

void TCTemplate::FlipVertical()
{
    const int32_t s = MirrorSum(m_frameRect.top, m_frameRect.bottom);
    ForEachShapePoint(*this, [&](TPoint& p) { p.y = TruncToInt(double(s) - p.y); });
}

void TCTemplate::ApplyRotationFromCorners()
{
    m_rotationCentre = {(m_frameRect.left + m_frameRect.right) >> 1, (m_frameRect.top + m_frameRect.bottom) >> 1};
    // The angle is read before the loop because the corners are turned too. Angle and centre stay
    // in the members for RemoveRotation, and ApplySkew uses the same centre.
    m_rotation = GetLineAngle(m_corners[0], m_corners[1]);
    const double a = m_rotation / 180 * kPi;
    ForEachShapePoint(*this, [&](TPoint& p) { p = Rotated(p, m_rotationCentre.x, m_rotationCentre.y, a); });
}

// Completes the full turn, so 30 degrees is followed by 330. m_rotation is not cleared, so a
// second call would turn the points again.
void TCTemplate::RemoveRotation()
{
    const double a = (360 - m_rotation) / 180 * kPi;
    ForEachShapePoint(*this, [&](TPoint& p) { p = Rotated(p, m_rotationCentre.x, m_rotationCentre.y, a); });
}

void TCTemplate::ApplySkew()
{
    const int32_t cx = m_rotationCentre.x, cy = m_rotationCentre.y;
    for (TCShapePath* p : {&m_outline, &m_second, &m_third})
        ShearPoints(p->points, cx, cy, -m_shearX, m_shearY);
    // Here only the shift is cut to a whole number, while ShearPoints cuts the whole offset:
    // offset 10 less a shift of 0.5 gives 10 here and 9 there.
    auto skew = [&](TPoint& p) {
        const double dx = double(p.x) - cx, dy = double(p.y) - cy;
        p = {TruncToInt(p.x - std::trunc(dy * m_shearX)), TruncToInt(p.y + std::trunc(dx * m_shearY))};
    };
    for (TPoint& p : m_sitePoints)
        skew(p);
    for (TPoint& p : m_corners)
        skew(p);
}

void TCTemplate::ApplySkewFromCorners()
{
    ComputeShear(2, m_corners[0].x - m_corners[3].x);
    ApplySkew();
    // ApplySkew used the negated value, so this leaves in m_shearX the factor that was applied.
    m_shearX *= -1.0;
}

double TCTemplate::RotateByDrag(const TPoint& c, const TPoint& p1, const TPoint& p2)
{
    const double angle = GetLineAngle(c, p1) - GetLineAngle(c, p2);
    const double a = angle * kDegreesToRadians;
    ForEachShapePoint(*this, [&](TPoint& p) { p = Rotated(p, c.x, c.y, a); });
    // The turn is done in the coordinates of c; afterwards the points are made relative to the
    // frame's top left corner.
    const int32_t dx = m_frameRect.left, dy = m_frameRect.top;
    ForEachShapePoint(*this, [&](TPoint& p) { p = {p.x - dx, p.y - dy}; });
    m_moveState = 1;
    return angle;
}

void TCTemplate::ResizeByDelta(int edge, const TPoint& a, const TPoint& b)
{
    const int32_t d = GetHandleDelta(edge, a, b);
    const int32_t delta = d < 0 ? -d : d;
    TPoint anchor;
    // Each anchor is a corner made of sides its case leaves in place. The frame grows by the size
    // of d whatever its sign, while ComputeShear gets the signed value.
    switch (edge) {
    case 0: m_frameRect.bottom += delta; anchor = {m_frameRect.left, m_frameRect.top}; break;
    case 1: m_frameRect.bottom += delta; anchor = {m_frameRect.right, m_frameRect.top}; break;
    case 2: m_frameRect.right += delta; anchor = {m_frameRect.left, m_frameRect.bottom}; break;
    case 3: m_frameRect.right += delta; anchor = {m_frameRect.left, m_frameRect.top}; break;
    default: return;
    }
    ComputeShear(edge, d);
    const double kx = m_shearX, ky = m_shearY;
    for (TCShapePath* p : {&m_outline, &m_second, &m_third})
        ShearPoints(p->points, anchor.x, anchor.y, kx, ky);
    ShearPoints(m_sitePoints, anchor.x, anchor.y, kx, ky);
    std::vector<TPoint> corners(m_corners, m_corners + 4);
    ShearPoints(corners, anchor.x, anchor.y, kx, ky);
    std::copy(corners.begin(), corners.end(), m_corners);
    // The shear is now in the points, so it is cleared to keep a later ApplySkew from using it
    // again.
    m_shearX = m_shearY = 0;
    const int32_t dx = m_frameRect.left, dy = m_frameRect.top;
    ForEachShapePoint(*this, [&](TPoint& p) { p = {p.x - dx, p.y - dy}; });
    m_moveState = 1;
}

void TCTemplate::GetDrawBounds(TRect& out, int mode) const
{
    int32_t w;
    if (mode == 3) {
        switch (m_pen.m_style) {
        case 0: w = 0; break;
        case 6: case 7: case 8: w = 5; break;
        case 9: w = 9; break;
        default: w = m_pen.m_width; break;
        }
        // Style 6 has width 5 here, which gives 6 * 1440 / 100, about 86.
        if (m_pen.m_style >= 6)
            w = fw::MulDiv(w + 1, 1440, 100);
    } else {
        w = m_pen.m_width * 20;
    }
    TRect r = GetStrokeBounds(m_outline.points, w);
    if (m_outline.points.empty())
        r = m_textRect;
    else
        r = {std::min(r.left, m_textRect.left), std::min(r.top, m_textRect.top), std::max(r.right, m_textRect.right),
             std::max(r.bottom, m_textRect.bottom)};
    // The frame replaces the bounds only when all four sides are negative; a shape partly past the
    // origin keeps its own.
    if (r.left < 0 && r.top < 0 && r.right < 0 && r.bottom < 0)
        r = m_frameRect;
    out = r;
}

void TCTemplate::OnGeometryChanged(fw::DC& dc, const TRect& rect, uint32_t colour)
{
    ClosedFlagKeeper keepClosed(*this);
    // Scaling rounds, so scaling back could miss the exact points; the copies bring them back
    // unchanged.
    const TCShapePath outline = m_outline, second = m_second, third = m_third;
    const std::vector<TPoint> sites = m_sitePoints, handles = m_handlePoints;
    const TRect frame = m_frameRect, text = m_textRect;
    const TCDPen pen = m_pen;
    const TCDBrush brush = m_brush;
    ScaleToRect(rect);
    m_pen.m_style = 1;
    m_pen.m_color = colour;
    m_brush.m_fillKind = 1;
    m_brush.m_foreColor = m_brush.m_backColor = colour;
    FillSecondPath(dc, m_second, 0);
    StrokeOutline(dc, m_outline, nullptr);
    m_outline = outline;
    m_second = second;
    m_third = third;
    m_sitePoints = sites;
    m_handlePoints = handles;
    m_frameRect = frame;
    m_textRect = text;
    m_pen = pen;
    m_brush = brush;
}
