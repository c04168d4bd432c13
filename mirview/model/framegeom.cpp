// Frame geometry: rectangle and corner points, rotation, shear and mirroring, the painted extent,
// handles and hit tests for the mouse, and fitting a frame into its page or its host text.
// Everything is integer twips with truncating conversions; floating point only for factors and
// angles.
#include "model/framegeom.h"

#include <algorithm>
#include <cmath>

#include "app/dispoptions.h"
#include "drawing/drawobj.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"

// One table for the process, built on first use and returned by reference so that it can be filled
// or replaced. Its members may be empty, so the code here tests each before calling it.
TCFrameGeomServices& FrameGeomServices()
{
    static TCFrameGeomServices services;
    return services;
}

namespace {

int32_t Trunc(double v) { return int32_t(std::trunc(v)); }

TRect Inflate(TRect r, int32_t dx, int32_t dy) { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }
TRect Moved(TRect r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Empty rectangles are not skipped: {0,0,0,0} with {100,100,200,200} gives {0,0,200,200}. Start
// from a real rectangle or point, not from a default one.
TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// All four edges count as inside.
bool Contains(const TRect& r, TPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }
// Tests a square around the point, not a circle: both distances may reach the tolerance at once.
bool Near(TPoint a, TPoint b, int32_t tol) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }
// Zero and negative values ask for the default tolerance.
int32_t Tolerance(int32_t t) { return t > 0 ? t : kDefaultHitTolerance; }

// Shadow offsets widen one side each: negative to the left or top, positive to the right or bottom.
void WidenByShadow(TRect& r, int16_t dx, int16_t dy)
{
    if (dx < 0)
        r.left += dx;
    else
        r.right += dx;
    if (dy < 0)
        r.top += dy;
    else
        r.bottom += dy;
}

// Null for frames without content and for content that is not a drawing object; callers must test
// it.
TCDrawObj* DrawObject(TCFrame& f) { return dynamic_cast<TCDrawObj*>(f.GetContent()); }

// Frame rectangle against a page's paper.
bool InsidePaper(const TRect& r, const TCPage& page)
{
    return r.left >= 0 && r.top >= 0 && r.right <= page.m_paper.m_width && r.bottom <= page.m_paper.m_height;
}

// A shared edge already counts as outside, unlike in InsidePaper.
bool StrictlyInside(const TRect& r, const TRect& host)
{
    return r.left > host.left && r.top > host.top && r.right < host.right && r.bottom < host.bottom;
}

// Shrinks r, keeping its proportions, so that its right and bottom stay within (maxRight, maxBottom).
void ShrinkTo(TRect& r, int32_t maxRight, int32_t maxBottom)
{
    // The top-left corner stays put and is expected to lie within the limits. With {0,0,400,200}
    // and limits 200 and 50, the width step gives {0,0,200,100} and the height step {0,0,100,50}.
    // The second step only narrows further, so the first limit still holds.
    if (r.right > maxRight && r.right != r.left) {
        double f = double(maxRight - r.left) / double(r.right - r.left);
        r.bottom = r.top + Trunc(f * (r.bottom - r.top));
        r.right = maxRight;
    }
    if (r.bottom > maxBottom && r.bottom != r.top) {
        double f = double(maxBottom - r.top) / double(r.bottom - r.top);
        r.right = r.left + Trunc(f * (r.right - r.left));
        r.bottom = maxBottom;
    }
}

} // namespace

TRect NormalisedRect(TRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

TRect InflatedByMargins(const TCFrame& f)
{
    return {f.m_rect.left - f.m_margins.left, f.m_rect.top - f.m_margins.top, f.m_rect.right + f.m_margins.right,
            f.m_rect.bottom + f.m_margins.bottom};
}

// ---- rectangle and corners ----------------------------------------------------------------

void TCFrame::SetFrameRect(const TRect& r, bool updateCorners)
{
    TRect oldBounds;
    // The old bounds come from the corners and not from m_rect, because the corners of a turned or
    // sheared frame can span a different area. They must be read before anything changes.
    GetCornerBounds(oldBounds);
    m_rect = r;
    // The shape works in coordinates relative to the frame, starting at (0,0). The insets are what
    // its text area leaves on each side: with width 1000 and a text area ending at 950, the right
    // inset is 50. The corners are not touched on this path, even with updateCorners set.
    if (m_type == kTextBox && m_grapAtt) {
        // The shape decides the text area; keep the insets in step with it.
        m_grapAtt->SetupShape(m_grapAtt->GetShapeCode(), {0, 0, r.Width(), r.Height()});
        TRect text = m_grapAtt->GetTextRect({0, 0, r.Width(), r.Height()});
        TRect insets{text.left, text.top, r.Width() - text.right, r.Height() - text.bottom};
        if (!(insets == m_insets))
            m_insets = insets;
        return;
    }
    if (m_type == kTable || m_type == kCellText)
        return; // the table model keeps its border object with the rectangle
    if (updateCorners)
        TransformCorners(oldBounds, r);
}

void TCFrame::SetRectCoords(int32_t left, int32_t top, int32_t right, int32_t bottom, bool updateCorners)
{
    SetFrameRect(TRect{left, top, right, bottom}, updateCorners);
}

TRect TCFrame::GetOuterRect() const { return InflatedByMargins(*this); }

int32_t TCFrame::GetOuterWidth(bool withMargins) const
{
    return m_rect.Width() + (withMargins ? m_margins.left + m_margins.right : 0);
}

int32_t TCFrame::GetOuterHeight(bool withMargins) const
{
    return m_rect.Height() + (withMargins ? m_margins.top + m_margins.bottom : 0);
}

bool TCFrame::IsInsideRect(const TRect& r) const
{
    // These types report false for any rectangle, however large.
    if (m_type == kCellText || m_type == kHeader || m_type == kFooter)
        return false;
    return m_rect.left >= r.left && m_rect.top >= r.top && m_rect.right <= r.right && m_rect.bottom <= r.bottom;
}

void TCFrame::GetCorners(TPoint out[4]) const { std::copy(m_corners, m_corners + 4, out); }
void TCFrame::SetCorners(const TPoint in[4]) { std::copy(in, in + 4, m_corners); }

void TCFrame::GetCornerBounds(TRect& out) const
{
    // Starts from the first corner because Union would otherwise draw the origin into the result.
    out = {m_corners[0].x, m_corners[0].y, m_corners[0].x, m_corners[0].y};
    for (const TPoint& c : m_corners)
        out = Union(out, {c.x, c.y, c.x, c.y});
}

void TCFrame::UpdateBoundsFromCorners() { GetCornerBounds(m_rect); }

void TCFrame::ResetCornersFromRect()
{
    // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left. GetRotation depends on this order. Angle and reference point are kept, unlike in
    // SetCornersFromRect.
    m_corners[0] = {m_rect.left, m_rect.top};
    m_corners[1] = {m_rect.right, m_rect.top};
    m_corners[2] = {m_rect.right, m_rect.bottom};
    m_corners[3] = {m_rect.left, m_rect.bottom};
}

void TCFrame::SetCornersFromRect(const TRect& r)
{
    m_corners[0] = {r.left, r.top};
    m_corners[1] = {r.right, r.top};
    m_corners[2] = {r.right, r.bottom};
    m_corners[3] = {r.left, r.bottom};
    // Upright corners mean no rotation, so the angle is reset and the reference point goes to the
    // top-left corner.
    m_angle = 0;
    m_refPoint = {r.left, r.top};
}

void TCFrame::TransformCorners(const TRect& oldBounds, const TRect& newRect)
{
    if (oldBounds == newRect)
        return;
    // Bounds of all zeros mean the corners were not set yet; there is nothing to scale, so they
    // are built from the rectangle.
    if (oldBounds == TRect{}) {
        SetCornersFromRect(newRect);
        return;
    }
    // A zero old extent takes the new extent as the factor; the offsets are all 0 then, so the
    // points land on the new centre.
    double sx = oldBounds.Width() ? double(newRect.Width()) / oldBounds.Width() : newRect.Width();
    double sy = oldBounds.Height() ? double(newRect.Height()) / oldBounds.Height() : newRect.Height();
    int32_t cx0 = (oldBounds.left + oldBounds.right) >> 1, cy0 = (oldBounds.top + oldBounds.bottom) >> 1;
    int32_t cx1 = (newRect.left + newRect.right) >> 1, cy1 = (newRect.top + newRect.bottom) >> 1;
    // Scales each point's distance from the old centre and adds it to the new centre, which keeps
    // a turned outline turned. From {0,0,100,100} to {200,0,400,100}, sx is 2 and the centres are
    // 50 and 300, so x = 100 goes to 50 * 2 + 300 = 400.
    auto map = [&](TPoint& p) { p = {Trunc((p.x - cx0) * sx) + cx1, Trunc((p.y - cy0) * sy) + cy1}; };
    for (TPoint& c : m_corners)
        map(c);
    map(m_refPoint);
}

double TCFrame::AddRotation(double degrees)
{
    m_angle += degrees;
    // Wraps at the upper end only: 350 plus 20 gives 10, while a sum below zero stays negative.
    // The corners are not turned here; Rotate does that.
    while (m_angle >= 360)
        m_angle -= 360;
    return m_angle;
}

void TCFrame::Rotate(double degrees, const TPoint* centre)
{
    // With y growing downwards the usual formula turns clockwise, so the complement is used to
    // turn counter-clockwise on screen. At 90 degrees a point 100 to the right of the centre ends
    // up 100 above it.
    double theta = (360 - degrees) * kFramePi / 180;
    double c = std::cos(theta), s = std::sin(theta);
    TPoint o = centre ? *centre : TPoint{(m_rect.left + m_rect.right) >> 1, (m_rect.top + m_rect.bottom) >> 1};
    m_refPoint = o;
    // Only the corners and the reference point change; m_rect and m_angle keep their values until
    // the caller updates them. Results are truncated to whole twips, so many small turns add up
    // rounding.
    for (TPoint& p : m_corners) {
        double dx = p.x - o.x, dy = p.y - o.y;
        p = {o.x + Trunc(dx * c - dy * s), o.y + Trunc(dx * s + dy * c)};
    }
}

void TCFrame::Shear(int mode, int32_t a, int32_t b, const TPoint* anchor)
{
    // Modes 0 and 1 shift points sideways, 2 and 3 up or down. Without a given anchor, mode 0
    // holds the bottom left, mode 2 the top right and the others the top left.
    if (mode < 0 || mode > 3)
        return;
    TPoint o;
    if (anchor)
        o = *anchor;
    else if (mode == 0)
        o = {m_rect.left, m_rect.bottom};
    else if (mode == 2)
        o = {m_rect.right, m_rect.top};
    else
        o = {m_rect.left, m_rect.top};
    // Set before the divisor check, so the reference point moves even when no shear follows.
    m_refPoint = o;
    bool horizontal = mode <= 1;
    // A zero divisor has no shear to give.
    if ((horizontal && b == 0) || (!horizontal && a == 0))
        return;
    for (TPoint& p : m_corners) {
        // The shift grows with the distance from the anchor: with a = 50 and b = 100, a point 200
        // above it moves 100 to the left. The product is formed in 64 bits because two twip values
        // can overflow 32.
        if (horizontal)
            p.x += int32_t(int64_t(p.y - o.y) * a / b);
        else
            p.y += int32_t(int64_t(p.x - o.x) * b / a);
    }
}

void TCFrame::GetRotation(TPoint& origin, double& angle, double& ratio, TPoint& zero) const
{
    // The angle is that of the bottom edge, from corner 3 to corner 2, counter-clockwise from 0 up
    // to 360.
    origin = m_corners[3];
    int32_t dx = m_corners[2].x - origin.x, dy = origin.y - m_corners[2].y; // y pointing up
    // Level and upright edges are handled apart so that 0, 90, 180 and 270 come out exact. If both
    // corners coincide the angle is 0.
    if (dy == 0)
        angle = dx >= 0 ? 0 : 180;
    else if (dx == 0)
        angle = dy > 0 ? 90 : 270;
    else {
        angle = std::atan2(double(dy), double(dx)) * 180 / kFramePi;
        if (angle < 0)
            angle += 360;
    }
    // Turns the left edge, corner 3 to corner 0, back by the angle; what is left sideways is
    // shear. An unsheared frame gives rx = 0 and ratio 0. A top edge shifted 50 to the right over
    // a height of 100 gives 50 / -100 = -0.5.
    double a = angle * kFramePi / 180;
    double vx = m_corners[0].x - origin.x, vy = m_corners[0].y - origin.y;
    int32_t rx = Trunc(vx * std::cos(a) - vy * std::sin(a));
    int32_t ry = Trunc(vx * std::sin(a) + vy * std::cos(a));
    // A left edge without height after turning back has no ratio and reports 0.
    ratio = ry ? double(rx) / ry : 0.0;
    zero = {0, 0};
}

void TCFrame::MirrorCornersVertically(const TRect& r)
{
    // Reflects about the middle of r: with top 100 and bottom 300, y = 120 becomes 280. Points
    // keep their index, so corner 0 of an upright frame is at the bottom afterwards.
    int32_t cy = r.top + (r.bottom - r.top) / 2;
    for (TPoint& p : m_corners)
        p.y = 2 * cy - p.y;
}

void TCFrame::MirrorCornersHorizontally(const TRect& r)
{
    // Halving truncates, so an odd width moves the result by one twip: for r from 0 to 5 the
    // centre is 2, and the edges land on 4 and -1.
    int32_t cx = r.left + (r.right - r.left) / 2;
    for (TPoint& p : m_corners)
        p.x = 2 * cx - p.x;
}

void TCFrame::Scale(float sx, float sy)
{
    if (!IsDrawingType(m_type))
        return;
    TRect r = m_rect;
    // A factor of exactly 1 is skipped so that halving does not round an odd size. Otherwise the
    // centre stays: 100 to 300 at 1.5 has centre 200 and half width 150, giving 50 to 350.
    if (sx != 1.0f) {
        int32_t c = (r.left + r.right) >> 1, h = Trunc(((r.right - r.left) >> 1) * double(sx));
        r.left = c - h;
        r.right = c + h;
    }
    if (sy != 1.0f) {
        int32_t c = (r.top + r.bottom) >> 1, h = Trunc(((r.bottom - r.top) >> 1) * double(sy));
        r.top = c - h;
        r.bottom = c + h;
    }
    // The drawing object has geometry of its own and must get the same rectangle as the frame.
    if (TCDrawObj* obj = DrawObject(*this))
        obj->SetFrameRect(r);
    SetFrameRect(r, true);
}

// ---- extent ---------------------------------------------------------------------------------

void TCFrame::GetExtentRect(TRect& out, int mode)
{
    // Mode 0 gives the bare rectangle. Modes 2 and 3 give the painted extent, and the remaining
    // modes add margins and room for the selection handles to that.
    out = m_rect;
    if (mode == 0)
        return;
    const TCFrameGeomServices& svc = FrameGeomServices();
    switch (m_type) {
    case kGroup:
        if (TCFrameList* members = GetGroupList())
            for (TCFrame* f = members->GetFirst(); f; f = members->GetNext(f)) {
                TRect e;
                // Members are asked in mode 2, so their margins and handles do not widen the
                // group; nested groups are covered by the recursion.
                f->GetExtentRect(e, 2);
                out = Union(out, e);
            }
        break;
    case kBodyText: case kTextBox: case kOtherText: case kFootnoteArea: case kHeader: case kFooter:
        if (m_grapAtt) {
            TRect b;
            // The service answers relative to the frame's top left, so the result is moved to the
            // page position. The shadow is added even without an answer.
            if (svc.shapeBounds && svc.shapeBounds(*this, mode, b))
                out = Moved(b, m_rect.left, m_rect.top);
            WidenByShadow(out, m_grapAtt->m_shade.m_offsetX, m_grapAtt->m_shade.m_offsetY);
        }
        break;
    case kLine: case kRectangle: case kRoundRect: case kEllipse: case kPolygon: case kArc: case kPie:
    case kConnector: case kTextArt:
        if (TCDrawObj* obj = DrawObject(*this)) {
            TRect e;
            TRect arrows;
            // Arrow bounds take the place of the pen widening; without the service the pen width
            // is used for arrows as well.
            if ((obj->GetStartArrow() || obj->GetEndArrow()) && svc.arrowBounds && svc.arrowBounds(*this, arrows))
                e = Moved(arrows, m_rect.left, m_rect.top);
            else {
                // Every side grows by 20 twips per unit of pen width, so a width of 2 adds 40.
                int32_t grow = 20 * int16_t(obj->m_pen.m_width);
                e = Inflate(out, grow, grow);
            }
            WidenByShadow(e, obj->m_shade.m_offsetX, obj->m_shade.m_offsetY);
            out = mode == 1 ? Union(out, e) : e;
        }
        break;
    case kTable: {
        if (!GetContent()) {
            m_type = kRoundRect; // a table without its content is kept as a plain shape
            break;
        }
        TRect cells;
        // Mode 2 measures the cells when the service can. If not, a table without graphic
        // attributes grows by the line width the service gives, and one with them uses its border
        // shape and shadow.
        if (mode == 2 && svc.tableCellExtent && svc.tableCellExtent(*this, cells)) {
            out = Union(out, cells);
            out.right += 20;
            out.bottom += 20;
        } else if (!m_grapAtt) {
            int32_t half = svc.lineWidth5 ? svc.lineWidth5() : 0;
            out = Inflate(out, half, half);
        } else {
            TRect b{0, 0, m_rect.Width(), m_rect.Height()};
            if (svc.shapeBounds)
                svc.shapeBounds(*this, 0, b);
            TRect e = Moved(b, m_rect.left, m_rect.top);
            WidenByShadow(e, m_grapAtt->m_shade.m_offsetX, m_grapAtt->m_shade.m_offsetY);
            out = Union(out, e);
        }
        break;
    }
    case kCellText:
        if (m_grapAtt) {
            // The frame's own size is the fallback when no service fills in the bounds.
            TRect b{0, 0, m_rect.Width(), m_rect.Height()};
            if (svc.shapeBounds)
                svc.shapeBounds(*this, 0, b);
            out = Moved(b, m_rect.left, m_rect.top);
        }
        break;
    default:
        break;
    }
    // The extent never ends up smaller than the frame, whatever the services returned. The added
    // twip turns {0,0,100,50} into {0,0,101,51}.
    out = Union(out, m_rect);
    out.right += 1;
    out.bottom += 1;
    if (mode == 2 || mode == 3)
        return;
    out = {out.left - m_margins.left, out.top - m_margins.top, out.right + m_margins.right, out.bottom + m_margins.bottom};
    // Four handle sizes are left free on each side; without the service there is no extra room.
    int32_t handles = 4 * (svc.selectionHandleSize ? svc.selectionHandleSize() : 0);
    out = Inflate(out, handles, handles);
}

// ---- handles and hit tests ------------------------------------------------------------------

namespace {

TPoint HandleOf(const TRect& r, int handle)
{
    int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // 0 is the centre, 1 to 4 are the corners clockwise from the top left, 5 to 8 the edge middles
    // clockwise from the top. Any other number would land on the left edge, so callers check the
    // range.
    switch (handle) {
    case 0: return {cx, cy};
    case 1: return {r.left, r.top};
    case 2: return {r.right, r.top};
    case 3: return {r.right, r.bottom};
    case 4: return {r.left, r.bottom};
    case 5: return {cx, r.top};
    case 6: return {r.right, cy};
    case 7: return {cx, r.bottom};
    default: return {r.left, cy};
    }
}

} // namespace

int TCFrame::GetHandlePoint(int handle, TPoint& out) const
{
    if (handle < 0 || handle > 8)
        return 0;
    out = HandleOf(m_rect, handle);
    return 1;
}

int TCFrame::HitTestHandle(TPoint pt, int32_t tolerance)
{
    int32_t tol = Tolerance(tolerance);
    // Rejects points that cannot be near a handle before any further work, and gives cell frames
    // no handles at all.
    if (!Contains(Inflate(m_rect, tol, tol), pt) || m_type == kCellText)
        return -1;
    const TCFrameGeomServices& svc = FrameGeomServices();
    if (m_type == kTable && !IsFloating() && svc.anchorBesideTable && svc.anchorBesideTable(*this))
        return -1;
    TRect ref = m_rect;
    if (m_type == kLine)
        if (TCDrawObj* obj = DrawObject(*this); obj && !obj->GetPoints().empty()) {
            // A line's handles belong to the rectangle between its first and last point. The
            // points are relative to the frame, and a line may run in any direction, hence the
            // normalising.
            TPoint a = obj->GetPoints().front(), b = obj->GetPoints().back();
            ref = NormalisedRect({a.x + m_rect.left, a.y + m_rect.top, b.x + m_rect.left, b.y + m_rect.top});
        }
    // Corners are tried before edge middles, so they win in a frame small enough for both to be in
    // reach. The centre, 0, is not offered.
    for (int h = 1; h <= 8; ++h)
        if (Near(HandleOf(ref, h), pt, tol))
            return h;
    return -1;
}

int TCFrame::HitTestVertex(TPoint pt, int32_t tolerance)
{
    int32_t tol = Tolerance(tolerance);
    bool typeOk = (m_type >= kBodyText && m_type <= kPie) || m_type == kOtherText || m_type == kCellText
                  || (m_type >= kFootnoteArea && m_type <= kTextArt);
    if (!typeOk || !Contains(Inflate(m_rect, tol, tol), pt) || m_type == kRoundRect)
        return -1;
    std::vector<TPoint> points;
    if (IsTextType(m_type)) {
        // A text frame has vertices only through its shape, and only the service can supply that
        // outline.
        if (!m_grapAtt || !FrameGeomServices().shapeOutlinePoints)
            return -1;
        points = FrameGeomServices().shapeOutlinePoints(*this);
    } else if (TCDrawObj* obj = DrawObject(*this)) {
        points = obj->GetPoints();
    }
    // Points are relative to the frame's top left, while pt is in page coordinates.
    auto hit = [&](size_t i) { return Near({points[i].x + m_rect.left, points[i].y + m_rect.top}, pt, tol); };
    if (m_type == kPie) {
        // Only the first and the last but one point of a pie can be grabbed: with five points
        // those are 0 and 3.
        if (!points.empty() && hit(0))
            return 0;
        if (points.size() >= 2 && hit(points.size() - 2))
            return int(points.size() - 2);
        return -1;
    }
    // Where points lie close together, the lowest index wins.
    for (size_t i = 0; i < points.size(); ++i)
        if (hit(i))
            return int(i);
    return -1;
}

int TCFrame::GetEditPointKind(int index) const
{
    // No shape reports kinds of its own for its points: every edit point is a plain one.
    (void)index;
    return 10;
}

bool TCFrame::GetOutlinePolygons(std::vector<TPoint>& points, std::vector<int32_t>& counts, const TCDrawContext& ctx,
                                 bool metafile)
{
    TCDrawObj* obj = DrawObject(*this);
    // Frames whose content is no drawing object can still have an outline through their graphic
    // attributes.
    if (!obj)
        obj = dynamic_cast<TCDrawObj*>(m_grapAtt.get());
    if (!obj)
        return false;
    // New points are appended to what the caller already collected, so success is judged by growth
    // and not by the vector being non-empty.
    const size_t before = points.size();
    int figures = 0;
    // The picture drawing reads these figures as Bezier chains except on a classic metafile, so
    // ask for that form; the zoomed polyline form laid four rectangle corners out as one curve.
    const int32_t deviceOutline = metafile ? 0 : 1;
    obj->TransformForOutput(points, counts, figures, ctx, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom,
                            &deviceOutline);
    return figures > 0 && points.size() > before;
}

int TCFrame::HitTest(void* engine, TPoint pt, int32_t tolerance, int exact)
{
    int32_t tol = Tolerance(tolerance);
    if (!exact) {
        // Drawing frames are tested by their actual shape, in coordinates relative to the frame;
        // without an engine, object or service nothing is hit. A picture-filled one goes by its
        // rectangle instead.
        if (IsDrawingType(m_type) && !(m_flags & kFlagPicture)) {
            if (!engine || !DrawObject(*this) || !FrameGeomServices().drawObjectHitTest)
                return 0;
            return FrameGeomServices().drawObjectHitTest(*this, engine, {pt.x - m_rect.left, pt.y - m_rect.top});
        }
        // The last body column takes every point from its left edge onwards, at any height, so a
        // click in empty space to the right or below still reaches text.
        if (m_type == kBodyText && m_ownerList && m_ownerList->GetLast() == this)
            return pt.x >= m_rect.left - tol;
    }
    return Contains(Inflate(m_rect, tol, tol), pt);
}

int TCFrame::HitTestColumn(void* engine, TPoint pt, int32_t tolerance)
{
    if (m_type != kBodyText)
        return HitTest(engine, pt, tolerance, 0);
    int32_t tol = Tolerance(tolerance);
    if (Contains(Inflate(m_rect, tol, tol), pt))
        return 1;
    // Points before the column in reading order also count: above its top as far as its right
    // edge, or left of it down to its bottom.
    if ((pt.x <= m_rect.right + tol && pt.y <= m_rect.top) || (pt.x <= m_rect.left && pt.y <= m_rect.bottom + tol))
        return 1;
    TCFrame* next = m_ownerList ? m_ownerList->GetNext(this) : nullptr;
    // A point below the column, or one left over when the next column starts beside it, belongs to
    // a later column if there is one. Only the last column, or one in no list, accepts it.
    if (pt.y > m_rect.bottom + tol || (next && next->m_rect.top <= m_rect.bottom))
        return next ? 0 : 1;
    return 1;
}

int TCFrame::HitTestTableRow(TCLine* line, TCFrame* column, TPoint pt)
{
    if (m_type != kTable || !line || !column || column->m_type != kBodyText || !column->GetOwnerList())
        return 0;
    // Nothing follows the last column on its right, so a table row there extends without limit to
    // the right.
    bool lastColumn = column->GetOwnerList()->GetLast() == column;
    bool lastLine = !line->GetOwner() || !line->GetOwner()->GetNext(line);
    // A point above the table still counts when the line is the last of its list and has this
    // flag, in the last column only.
    if (lastLine && pt.y < m_rect.top && lastColumn && line->GetLineFlag(2))
        return 1;
    if (pt.y >= m_rect.top && pt.y <= m_rect.bottom)
        return pt.x <= m_rect.right || lastColumn;
    return 0;
}

// ---- fitting --------------------------------------------------------------------------------

int TCFrame::IsInsidePage() const { return m_pagePtr && InsidePaper(m_rect, *m_pagePtr); }

int TCFrame::MoveIntoPage()
{
    if (!m_pagePtr)
        return 0;
    if (IsInsidePage())
        return 1;
    const int32_t w = m_pagePtr->m_paper.m_width, h = m_pagePtr->m_paper.m_height;
    TRect r = m_rect;
    // Right before left and bottom before top decides what happens to an oversized frame. On paper
    // 12000 wide, a frame from 500 to 13500 first moves to -1000 and then to 0, so its left edge
    // shows and the overflow is on the right. The result is then 0.
    if (r.right > w)
        r = Moved(r, w - r.right, 0);
    if (r.left < 0)
        r = Moved(r, -r.left, 0);
    if (r.bottom > h)
        r = Moved(r, 0, h - r.bottom);
    if (r.top < 0)
        r = Moved(r, 0, -r.top);
    SetFrameRect(r, true);
    return IsInsidePage();
}

int TCFrame::ShrinkIntoPage()
{
    // Size changes only when moving was not enough. The move has also brought the top left onto
    // the paper, which ShrinkTo needs.
    if (int moved = MoveIntoPage())
        return moved;
    if (!m_pagePtr)
        return 0;
    TRect r = m_rect;
    ShrinkTo(r, m_pagePtr->m_paper.m_width, m_pagePtr->m_paper.m_height);
    SetFrameRect(r, true);
    return IsInsidePage();
}

int TCFrame::CentreOnPage()
{
    if (!m_pagePtr)
        return 0;
    // Shifts by the distance between the two centres, so the size is kept; only a frame larger
    // than the paper is then shrunk.
    int32_t dx = (m_pagePtr->m_paper.m_width >> 1) - ((m_rect.left + m_rect.right) >> 1);
    int32_t dy = (m_pagePtr->m_paper.m_height >> 1) - ((m_rect.top + m_rect.bottom) >> 1);
    SetFrameRect(Moved(m_rect, dx, dy), true);
    ShrinkIntoPage();
    return IsInsidePage();
}

int TCFrame::CentreInView(const TRect* v)
{
    if (!v || !m_pagePtr)
        return 0;
    int32_t left = v->left + (v->Width() - m_rect.Width()) / 2, top = v->top + (v->Height() - m_rect.Height()) / 2;
    SetFrameRect(TRect{left, top, left + m_rect.Width(), top + m_rect.Height()}, true);
    // Staying on the paper comes before being centred, so near a paper edge the frame can end up
    // off the middle of the view. The result is 1 even if it does not fit.
    MoveIntoPage();
    return 1;
}

void TCFrame::FitIntoBodyArea()
{
    // A floating frame is bound by the paper, an in-text one by the frame that holds its anchor
    // line. Without an anchor there is no host, and nothing changes.
    if (IsFloating()) {
        ShrinkIntoPage();
        return;
    }
    TCFrame* host = m_anchorLine ? m_anchorLine->GetFrame() : nullptr;
    if (!host)
        return;
    const TRect& h = host->m_rect;
    if (StrictlyInside(m_rect, h))
        return;
    TRect r = m_rect;
    // Same order as in MoveIntoPage: a frame larger than its host ends flush with the host's left
    // and top.
    if (r.right > h.right)
        r = Moved(r, h.right - r.right, 0);
    if (r.left < h.left)
        r = Moved(r, h.left - r.left, 0);
    if (r.bottom > h.bottom)
        r = Moved(r, 0, h.bottom - r.bottom);
    if (r.top < h.top)
        r = Moved(r, 0, h.top - r.top);
    // A frame just moved flush with an edge also gets here, but ShrinkTo leaves it alone since it
    // does not pass the limits; only an oversized one is scaled.
    if (!StrictlyInside(r, h))
        ShrinkTo(r, h.right, h.bottom);
    SetFrameRect(r, true);
}

// ---- shape fill -----------------------------------------------------------------------------

void TCFrame::DrawShape(fw::DC* dc, TCDrawContext* ctx)
{
    if (!dc || !ctx || !ctx->doc)
        return;
    // Frames with presentation settings are drawn in the second pass only.
    if ((ctx->pass == 1 && m_presentation) || (ctx->pass == 2 && !m_presentation))
        return;
    // Options 7 and 8 switch the shapes of headers and footers on.
    if ((m_type == kHeader && !ctx->options.Get(7)) || (m_type == kFooter && !ctx->options.Get(8)))
        return;
    const auto& draw = FrameGeomServices().drawShapeFill;
    TCGrapAtt* att = nullptr;
    if (IsTextType(m_type) && m_grapAtt) {
        att = m_grapAtt.get();
        // The shape is set up again for the current size, so the fill matches the frame even after
        // its rectangle was changed directly.
        att->SetupShape(att->GetShapeCode(), {0, 0, m_rect.Width(), m_rect.Height()});
    } else if (IsDrawingType(m_type)) {
        att = DrawObject(*this);
    }
    if (!att || !draw)
        return;
    // The outline is drawn elsewhere: the fill goes without a pen.
    const int32_t penKind = att->m_pen.m_style;
    att->m_pen.m_style = 0;
    draw(*this, *dc, *ctx);
    att->m_pen.m_style = penKind;
}
