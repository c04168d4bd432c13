/*
 * Builds regular stars on an 800 unit grid and scales them to the frame. The height of the one
 * adjust handle gives the ratio of inner to outer radius. The outline and the second path both
 * derive from it, so a moved handle needs both rebuilt. The handle must exist before the paths are
 * built, or the inner radius is 0. Drag feedback computes a star of its own and leaves the stored
 * paths alone.
 */
#include "shapes/star.h"

#include <algorithm>
#include <cmath>

#include "drawing/geomhelpers.h"
#include "framework/gdi/dc.h"

TCStar::TCStar()
{
    m_familyTag = kStarTag;
}

void TCStar::Serialize(fw::Archive& ar)
{
    // The four values are the 16 bytes of kFamilyFixedSize that GetRecordSize adds, so count and
    // size must change together.
    TCTemplate::Serialize(ar);
    // Stars have always written their element under the placard tag.
    SerializeFamilyValues(ar, kPlacardTag, m_adjustValues, 4, kFamilyReadFailedMessage);
}

std::unique_ptr<TCDrawObj> TCStar::Clone() const
{
    auto copy = std::make_unique<TCStar>();
    copy->CopyFrom(*this);
    return copy;
}

// A frame from 0 to 800 in both directions puts the handle at (400, 200).
void TCStar::InitAdjustHandles()
{
    // Half way down the upper half: inner radius half the outer one.
    m_handlePoints = {{Bounded((int64_t(m_frameRect.left) + FrameWidth()) >> 1),
                        Bounded((int64_t(m_frameRect.top) + FrameHeight()) >> 2)}};
}

void TCStar::ResetAdjustValues()
{
    std::fill(m_adjustValues, m_adjustValues + 4, -1);
}

namespace {

// The inner radius as a fraction of the outer one: (c - y) / (c - top), in single precision; a
// degenerate box (under 2 units high) gives 0.
double InnerFraction(int32_t c, int32_t y, int32_t top)
{
    const double d = double(c) - top;
    if (d == 0)
        return 0;
    // A handle at the top gives 1 and one at the centre gives 0; c 400, y 100 and top 0 give 0.75.
    return double(float((double(c) - y) / d));
}

} // namespace

int TCStar::PointCount(int code)
{
    switch (code) {
    case 303: return 4;
    case 308: return 5;
    case 317: return 6;
    case 304: return 8;
    case 309: return 16;
    case 314: return 24;
    case 319: return 32;
    default: return 0;
    }
}

void TCStar::AppendStarPoints(TCShapePath& path, int cx, int cy, double outer, double inner, double sx, double sy,
                              int n)
{
    if (n <= 0)
        return;
    // Outer and inner points alternate, so a step is half of one point's share of the circle: 4
    // points take 8 steps of 45 degrees.
    const double step = 3.1415926535 / n;
    double a = 1.57079632675;
    for (int i = 0; i < n; ++i) {
        for (double r : {outer, inner}) {
            path.points.push_back({TruncToInt(cx + std::trunc(std::cos(a) * r * sx)),
                                   TruncToInt(cy - std::trunc(std::sin(a) * r * sy))});
            path.types.push_back(2);
            a += step;
        }
    }
    // These address the first and last entry of the whole path, so the path must come in empty.
    path.types.front() = 6;
    path.types.back() = 1;
}

void TCStar::BuildOutline()
{
    if (m_shapeCode == 0)
        return;
    const int32_t m = m_frameRect.bottom >> 1;
    const double f = m_handlePoints.empty() ? 0 : InnerFraction(m, m_handlePoints[0].y, 0);
    m_outline = {};
    AppendStarPoints(m_outline, 400, 400, 400.0, f * 400.0, 1.0, 1.0, PointCount(m_shapeCode));
    // The factor 0.00125 is 1/800, the grid size. The text area runs from 40 to 760 on that grid,
    // 5 percent in from each side.
    const double sx = FrameWidth() * 0.00125, sy = FrameHeight() * 0.00125;
    m_textRect = {TruncToInt(std::trunc(40 * sx) + m_frameRect.left), TruncToInt(std::trunc(40 * sy) + m_frameRect.top),
                  TruncToInt(std::trunc(760 * sx) + m_frameRect.left),
                  TruncToInt(std::trunc(760 * sy) + m_frameRect.top)};
    ScaleGridPath(m_outline, sx, sy);
}

void TCStar::BuildSecondPath()
{
    if (m_shapeCode == 0)
        return;
    const int32_t m = m_frameRect.bottom >> 1;
    const double f = m_handlePoints.empty() ? 0 : InnerFraction(m, m_handlePoints[0].y, 0);
    m_second = {};
    AppendStarPoints(m_second, 400, 400, 400.0, f * 400.0, 1.0, 1.0, PointCount(m_shapeCode));
    ScaleGridPath(m_second, FrameWidth() * 0.00125, FrameHeight() * 0.00125);
}

// For a frame that starts at 0, these limits keep the inner fraction between 0 and 1.
void TCStar::ConstrainHandlePoint(TPoint& p, int)
{
    p.x = m_frameRect.right >> 1;
    const int32_t mid = m_frameRect.bottom >> 1;
    if (p.y < m_frameRect.top)
        p.y = m_frameRect.top;
    else if (p.y > mid)
        p.y = mid;
}

// The point is stored as given, so ConstrainHandlePoint has to be applied beforehand.
void TCStar::MoveAdjustHandle(TPoint& p, int index)
{
    if (index < 0 || size_t(index) >= m_handlePoints.size())
        return;
    m_handlePoints[size_t(index)] = p;
    BuildOutline();
    BuildSecondPath();
}

void TCStar::DrawHandleDragFeedback(fw::DC& dc, const TRect& r, const TPoint& p, int)
{
    const int32_t c = int32_t((int64_t(r.top) + r.bottom) >> 1);
    const double f = InnerFraction(c, p.y, r.top);
    TCShapePath star;
    AppendStarPoints(star, 400, 400, 400.0, f * 400.0, 1.0, 1.0, PointCount(m_shapeCode));
    if (star.points.empty())
        return;
    const double sx = (double(r.right) - r.left) * 0.00125, sy = (double(r.bottom) - r.top) * 0.00125;
    for (TPoint& q : star.points)
        q = {TruncToInt(std::trunc(q.x * sx) + r.left), TruncToInt(std::trunc(q.y * sy) + r.top)};
    dc.MoveTo(star.points[0].x, star.points[0].y);
    for (size_t i = 1; i < star.points.size(); ++i)
        dc.LineTo(star.points[i].x, star.points[i].y);
    // The lines do not close by themselves, so the last one returns to the first point.
    dc.LineTo(star.points[0].x, star.points[0].y);
}
