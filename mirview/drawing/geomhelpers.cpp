/*
 * Computes angles, curves, bounds and outline changes in floating point and brings the results
 * back to integer coordinates through clamped conversions. The polygon builders produce control
 * points; the spline builders cut such a polygon into quadratic Bezier segments at edge midpoints
 * and have TCBezierEvaluator turn them into drawable points. Stroke bounds combine line angle,
 * rotation and line intersection to find the corners of a wide pen. Most functions keep no state,
 * but the evaluator appends to its own point list, and TCContourScaler holds a centre that one
 * scaling call uses up.
 */
#include "drawing/geomhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <QPainterPath>

#include "drawing/drawhelpers.h"
#include "framework/gdi/dc.h"

int32_t TruncToInt(double v)
{
    // NaN has to be caught first: clamp would pass it through, and converting it to an integer is
    // undefined. Infinities need no such test, since clamp brings them to the nearest limit.
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(std::trunc(v), lo, hi));
}

int32_t RoundToInt(double v)
{
    // The half takes the sign of the value, so 2.5 gives 3 and -2.5 gives -3. AddHalfTrunc below
    // differs for negative values: -2.7 becomes -2.2 and then -2, where this function gives -3.
    return TruncToInt(v >= 0 ? v + 0.5 : v - 0.5);
}

namespace {

// "Add 0.5 and truncate", whatever the sign.
int32_t AddHalfTrunc(double v) { return TruncToInt(v + 0.5); }

// Grows the box and does not shrink it, so the caller must start from a box that already means
// something; a zeroed one would pull in the origin.
void Include(TRect& r, const TPoint& p)
{
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
}

} // namespace

double GetLineAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Widened to 64 bits because the difference of two 32-bit coordinates can overflow. The y
    // difference is taken the other way round, which turns the downward axis up.
    const double dx = double(int64_t(x2) - x1);
    const double dy = double(int64_t(y1) - y2);
    if (dx == 0) {
        if (dy == 0)
            return 0;
        return dy > 0 ? 90 : 270;
    }
    if (dy == 0)
        return dx > 0 ? 0 : 180;
    // The arctangent covers just -90 to 90 degrees, so the sign of dx picks the half plane. From
    // (0, 0) to (-10, -10), dx is -10 and dy is 10: -45 + 180 gives 135. From (0, 0) to (10, 10)
    // the result is -45 + 360 = 315.
    double a = std::atan(dy / dx) * kRadiansToDegrees;
    if (dx > 0)
        return dy < 0 ? a + 360 : a;
    return a + 180;
}

TPoint RotatePoint(int32_t cx, int32_t cy, int32_t px, int32_t py, double angle)
{
    // Using 360 minus the angle makes the usual rotation formula turn counter-clockwise on a
    // downward y axis: (10, 0) about the origin by 90 uses 270 degrees and lands on (0, -10).
    const double theta = 360 - angle;
    // The whole part of theta decides, so an angle of 359.5 leaves 0.5, counts as no turn and
    // returns the point exactly, while 0.5 leaves 359.5 and does turn it. The clamp keeps the
    // conversion to 64 bits defined for huge angles.
    if (!std::isfinite(theta) || int64_t(std::clamp(theta, -1e15, 1e15)) % 360 == 0)
        return {px, py};
    const double r = theta * kDegreesToRadians;
    const double dx = double(int64_t(px) - cx), dy = double(int64_t(py) - cy);
    const double c = std::cos(r), s = std::sin(r);
    // The offset from the centre is rounded before the centre is added, so points on opposite
    // sides of the centre round alike. The sum is then clamped again, as it may leave the 32-bit
    // range.
    return {TruncToInt(cx + double(RoundToInt(dx * c - dy * s))), TruncToInt(cy + double(RoundToInt(dx * s + dy * c)))};
}

TPoint IntersectLines(const TPoint& p1, const TPoint& p2, const TPoint& p3, const TPoint& p4)
{
    // The fallback answer, summed in 64 bits. The shift rounds toward minus infinity, unlike a
    // division by 4.
    TPoint out{int32_t((int64_t(p1.x) + p2.x + p3.x + p4.x) >> 2), int32_t((int64_t(p1.y) + p2.y + p3.y + p4.y) >> 2)};
    if (p1 == p2 || p3 == p4)
        return out;
    struct Line {
        bool horizontal, vertical;
        double slope, intercept;
    };
    auto make = [](const TPoint& a, const TPoint& b) {
        Line l{};
        const double dx = double(int64_t(b.x) - a.x), dy = double(int64_t(b.y) - a.y);
        l.horizontal = std::trunc(dy) == 0;
        l.vertical = !l.horizontal && std::trunc(dx) == 0;
        l.slope = l.horizontal ? 0 : l.vertical ? 1 : dy / dx;
        l.intercept = a.y - l.slope * a.x;
        return l;
    };
    const Line l1 = make(p1, p2), l2 = make(p3, p4);
    bool xFixed = false, yFixed = false;
    const Line* xOther = nullptr;
    const Line* yOther = nullptr;
    double x = out.x, y = out.y;
    // A vertical line settles x and a horizontal one settles y; the line remembered beside it
    // supplies the missing coordinate. With one of each, both are known and no equation is needed.
    if (l1.vertical) {
        x = p1.x, xFixed = true, xOther = &l2;
    } else if (l2.vertical) {
        x = p3.x, xFixed = true, xOther = &l1;
    }
    if (l1.horizontal) {
        y = p1.y, yFixed = true, yOther = &l2;
    } else if (l2.horizontal) {
        y = p3.y, yFixed = true, yOther = &l1;
    }
    if (xFixed && yFixed)
        return {TruncToInt(x), TruncToInt(y)};
    if (xFixed)
        return {TruncToInt(x), TruncToInt(x * xOther->slope + xOther->intercept)};
    if (yFixed) {
        // Two horizontal lines never meet; the mean stands.
        if (yOther->slope == 0)
            return {out.x, TruncToInt(y)};
        return {TruncToInt((y - yOther->intercept) / yOther->slope), TruncToInt(y)};
    }
    double d = l2.slope - l1.slope;
    if (d == 0)
        d = 1;
    // Solves slope1 * x + intercept1 = slope2 * x + intercept2. Slopes 1 and -1 with intercepts 0
    // and 10 give d = -2, so x = -10 / -2 = 5 and y = -10 / -2 = 5.
    return {TruncToInt((l1.intercept - l2.intercept) / d + 0.5),
            TruncToInt((l2.slope * l1.intercept - l1.slope * l2.intercept) / d + 0.5)};
}

TPoint IntersectLines(const TPoint line1[2], const TPoint line2[2])
{
    return IntersectLines(line1[0], line1[1], line2[0], line2[1]);
}

// ---- control polygons ---------------------------------------------------------------------

namespace {

struct PolygonSteps {
    double h, step, m, R, ka, kb;
};

// Works on a circle of the larger semi-axis m and squeezes it by ka and kb, one of which is
// normally 1. Vertices sit at R, far enough out for the edge midpoints to touch the circle. For a
// = 100, b = 50 and 12 sides, h is 15 degrees, R = trunc(103.5) = 103, ka = 1 and kb = 0.5.
PolygonSteps StepsFor(int32_t a, int32_t b, int n)
{
    if (n <= 0)
        n = 12;
    PolygonSteps s;
    s.h = kPi / n;
    s.step = 2 * s.h;
    double m = std::max(a, b);
    // Avoids dividing by zero when both axes are 0; ka and kb then become 0 and the points
    // collapse onto the centre.
    if (m == 0)
        m = 1;
    s.m = m;
    s.R = std::trunc(m / std::cos(s.h));
    s.ka = a / m;
    s.kb = b / m;
    return s;
}

} // namespace

void BuildEllipsePolygon(std::vector<TPoint>& list, int32_t a, int32_t b, int n)
{
    list.clear();
    const PolygonSteps s = StepsFor(a, b, n);
    // Starting half a step in puts edge midpoints, not vertices, on the axes: radius 100 with 12
    // sides begins at (99, -27). The first vertex is not repeated at the end, which suits the
    // closed spline builder.
    for (double phi = s.h; phi < kTwoPi; phi += s.step) {
        const float x = float(s.R * std::cos(phi) * s.ka);
        const float y = float(-s.R * std::sin(phi) * s.kb);
        const TPoint p{RoundToInt(x), RoundToInt(y)};
        // Small shapes round neighbouring vertices to the same point, and such repeats are
        // dropped. The last vertex is not compared with the first.
        if (list.empty() || !(list.back() == p))
            list.push_back(p);
    }
}

std::vector<TPoint> BuildCirclePolygon(int32_t radius)
{
    std::vector<TPoint> list;
    BuildEllipsePolygon(list, radius, radius, 0);
    return list;
}

void BuildPiePolygon(std::vector<TPoint>& list, int32_t a, int32_t b, double start, double end, int n)
{
    list.clear();
    const PolygonSteps s = StepsFor(a, b, n);
    auto at = [&](double r, double phi) {
        return TPoint{AddHalfTrunc(r * std::cos(phi) * s.ka), AddHalfTrunc(-r * std::sin(phi) * s.kb)};
    };
    // The wedge's ends lie at m, on the ellipse itself, while the control points between them lie
    // at R. A quarter turn of radius 100 from 0 gives (100, 0), control points at 15, 45 and 75
    // degrees, the end point and the centre.
    list.push_back(at(s.m, start));
    // A span of one step or less gets a single control point at its middle angle. An end at or
    // before the start also comes here, so the loop below can count on a positive span.
    if (start + s.step >= end) {
        list.push_back(at(s.R, (start + end) * 0.5));
    } else {
        // A wedge needs no more vertices than a few full turns hold, whatever angles it is given.
        const double limit = std::min(end, start + 64 * kTwoPi);
        // The first control point is kept even if it rounds onto the start point, so a tiny wedge
        // still has one between its two ends.
        bool first = true;
        for (double phi = start + s.h; phi < limit; phi += s.step) {
            const TPoint p = at(s.R, phi);
            if (first || !(list.back() == p))
                list.push_back(p);
            first = false;
        }
    }
    list.push_back(at(s.m, end));
    list.push_back({0, 0});
}

std::vector<TPoint> BuildArcPolygon(int32_t radius, double start, double end)
{
    std::vector<TPoint> list;
    BuildPiePolygon(list, radius, radius, start, end, 0);
    return list;
}

void BuildArcPoints(std::vector<TPoint>& list, int32_t a, int32_t b, double start, double end)
{
    list.clear();
    // The absolute value of the smallest 32-bit integer does not fit in 32 bits, so it is replaced
    // by the largest.
    a = a == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(a);
    b = b == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(b);
    const double m = std::max(a, b);
    // With both axes 0 the list stays empty, without even the closing centre point, and the
    // divisions below are avoided.
    if (m < 1)
        return;
    const double ka = a / m, kb = b / m;
    // A quarter turn takes m steps, so neighbouring samples are about 1.57 units apart on the
    // larger axis. Samples that round to the previous point are skipped below.
    const double step = kPi / (2 * m);
    TPoint previous{};
    bool first = true;
    for (double phi = start; phi <= end; phi += step) {
        const TPoint p{AddHalfTrunc(m * std::cos(phi) * ka), AddHalfTrunc(-m * std::sin(phi) * kb)};
        if (first || !(p == previous))
            list.push_back(p);
        previous = p;
        first = false;
    }
    list.push_back({0, 0});
}

std::vector<TPoint> BuildDenseArcPoints(int32_t a, int32_t b, double* start, double* end)
{
    // The caller's end angle is changed as well. One turn is added at most: start 3 and end 1
    // become 3 and about 7.28, but an end still below the start leaves just the centre in the
    // list.
    if (*end <= *start)
        *end += kTwoPi;
    std::vector<TPoint> list;
    BuildArcPoints(list, a, b, *start, *end);
    return list;
}

// ---- curve evaluation ---------------------------------------------------------------------

int TCBezierEvaluator::Evaluate(const TPoint* controls, bool fixedSteps)
{
    // The degree and count members must be set before this call. Fixed steps ignore the size of
    // the curve; otherwise the shortest control edge sets the step count.
    if (fixedSteps) {
        m_steps = 32;
    } else {
        m_steps = 64;
        for (int i = 0; i + 1 < m_count; ++i) {
            const int64_t dx = std::max<int64_t>(std::llabs(int64_t(controls[i + 1].x) - controls[i].x), 1);
            const int64_t dy = std::max<int64_t>(std::llabs(int64_t(controls[i + 1].y) - controls[i].y), 1);
            // Half the longer side of the edge, held between 1 and 64. Edges of (100, 0) and (10,
            // 4) give 50 and 5, so the curve is taken in 5 steps. The lower bound keeps Blend from
            // dividing by zero.
            const int64_t s = std::clamp<int64_t>(std::max(dx, dy) / 2, 1, 64);
            m_steps = int32_t(std::min<int64_t>(m_steps, s));
        }
    }
    return EvaluateSegments(controls, m_count, m_degree);
}

// Replaces the member count and degree with its arguments, uses the current m_steps, and appends
// to m_points without clearing it, so a reused evaluator collects several curves.
int TCBezierEvaluator::EvaluateSegments(const TPoint* controls, int count, int degree)
{
    m_count = count;
    m_degree = degree;
    // The blend buffer has eight rows and degree + 1 of them are filled, hence the limit of 7.
    if (degree < 1 || degree > 7 || count < 1)
        return 0;
    // Neighbouring segments share an end point, so two quadratic ones take 5 controls, not 6; the
    // added 1 makes up for that, and 6 divides by 3. A single one has 3 and is tested as it is.
    const int t = count > degree + 2 ? count + 1 : count;
    if (t % (degree + 1) != 0)
        return 0;
    m_points.push_back(controls[0]);
    for (int l = 0; l < count / degree; ++l) {
        // A segment whose last control point lies past the count is not there to evaluate.
        if (degree * l + degree >= count)
            break;
        for (int i = 0; i <= m_steps; ++i) {
            // Reloaded for each step because Blend overwrites the controls in place.
            for (int j = 0; j <= degree; ++j) {
                m_blend[j][0] = float(controls[degree * l + j].x);
                m_blend[j][1] = float(controls[degree * l + j].y);
            }
            // The weights add up to m_steps. At i = 0 the result is the segment's first control
            // point, and at i = m_steps its last.
            Blend(float(m_steps - i), float(i), degree);
            const TPoint p{RoundToInt(m_blend[0][0]), RoundToInt(m_blend[0][1])};
            if (!(p == m_points.back()))
                m_points.push_back(p);
        }
    }
    return 1;
}

void TCBezierEvaluator::Blend(float a, float b, int n)
{
    const float steps = float(m_steps);
    // Each round leaves one entry fewer. Going upwards in j matters, as entry j + 1 must still
    // hold the previous round's value. Controls 0, 10, 20 with weights 16 and 16 of 32 become 5,
    // 15 and then 10.
    for (int round = n; round >= 1; --round)
        for (int j = 0; j < round; ++j)
            for (int k = 0; k < 2; ++k)
                m_blend[j][k] = (a * m_blend[j][k] + b * m_blend[j + 1][k]) / steps;
}

std::vector<TPoint> EvaluateQuadraticBezier(const TPoint controls[3])
{
    TCBezierEvaluator e;
    e.m_degree = 2;
    e.m_count = 3;
    e.Evaluate(controls, false);
    // The evaluator is local, so its list can be moved out; without the explicit move a member
    // would be copied.
    return std::move(e.m_points);
}

namespace {

// An evaluated segment begins with its own first point, so the point where two segments meet is in
// the result twice.
void AppendSegment(std::vector<TPoint>& out, const TPoint& a, const TPoint& b, const TPoint& c)
{
    const TPoint seg[3] = {a, b, c};
    const std::vector<TPoint> pts = EvaluateQuadraticBezier(seg);
    out.insert(out.end(), pts.begin(), pts.end());
}

} // namespace

std::vector<TPoint> BuildOpenSplinePoints(const TPoint* p, size_t k)
{
    if (!p || k == 0)
        return {};
    if (k < 3)
        return std::vector<TPoint>(p, p + k);
    std::vector<TPoint> out;
    // Three points are exactly one Bezier segment. The general form below would cut them into two
    // overlapping pieces.
    if (k == 3) {
        AppendSegment(out, p[0], p[1], p[2]);
        return out;
    }
    // Inner segments run from edge midpoint to edge midpoint with the vertex as control, which
    // makes them join smoothly; the first and last reach out to the end points instead. Four
    // points give two segments: p0, p1, mid(p1, p2) and mid(p1, p2), p2, p3.
    AppendSegment(out, p[0], p[1], TruncMid(p[1], p[2]));
    for (size_t j = 2; j + 3 <= k; ++j)
        AppendSegment(out, TruncMid(p[j - 1], p[j]), p[j], TruncMid(p[j], p[j + 1]));
    AppendSegment(out, TruncMid(p[k - 3], p[k - 2]), p[k - 2], p[k - 1]);
    return out;
}

std::vector<TPoint> BuildOpenSplinePoints(const std::vector<TPoint>& controls)
{
    return BuildOpenSplinePoints(controls.data(), controls.size());
}

std::vector<TPoint> BuildClosedSplinePoints(const TPoint* p, size_t k)
{
    if (!p || k == 0)
        return {};
    if (k < 3)
        return std::vector<TPoint>(p, p + k);
    std::vector<TPoint> out;
    // One segment per control point, beginning with p[1] and coming round to p[0] last. The curve
    // starts and ends at the midpoint of p[0] and p[1], which closes it.
    AppendSegment(out, TruncMid(p[0], p[1]), p[1], TruncMid(p[1], p[2]));
    for (size_t j = 2; j + 2 <= k; ++j)
        AppendSegment(out, TruncMid(p[j - 1], p[j]), p[j], TruncMid(p[j], p[j + 1]));
    AppendSegment(out, TruncMid(p[k - 2], p[k - 1]), p[k - 1], TruncMid(p[k - 1], p[0]));
    AppendSegment(out, TruncMid(p[k - 1], p[0]), p[0], TruncMid(p[0], p[1]));
    return out;
}

std::vector<TPoint> BuildClosedSplinePoints(const std::vector<TPoint>& controls)
{
    return BuildClosedSplinePoints(controls.data(), controls.size());
}

std::vector<TPoint> JoinPointArrays(std::vector<TPoint> first, const std::vector<TPoint>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void ReversePoints(TPoint* points, size_t count)
{
    if (points)
        std::reverse(points, points + count);
}

void ReversePoints(std::vector<TPoint>& points)
{
    std::reverse(points.begin(), points.end());
}

// ---- bounds -------------------------------------------------------------------------------

TRect BoxOfPoints(const TPoint* points, size_t count)
{
    if (!points || count == 0)
        return {};
    // Starts from the first point rather than an empty box, which would draw the origin into the
    // result.
    TRect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i)
        Include(r, points[i]);
    return r;
}

TRect GetPointsBounds(const TPoint* points, size_t count)
{
    return count < 2 ? TRect{} : BoxOfPoints(points, count);
}

namespace {

// The two offset points (at -h and +h across the edge) at an end of the edge, turned to it.
void OffsetPair(const TPoint& end, double angle, int32_t h, TPoint out[2])
{
    // The pair is set above and below the end as for a level edge, then turned with the edge. For
    // the end (100, 50), h = 3 and 90 degrees, (100, 47) goes to (97, 50) and (100, 53) to (103,
    // 50).
    out[0] = RotatePoint(end, {end.x, TruncToInt(double(end.y) - h)}, angle);
    out[1] = RotatePoint(end, {end.x, TruncToInt(double(end.y) + h)}, angle);
}

} // namespace

void ExtendBoundsBySegment(const TPoint& start, const TPoint& end, int32_t penWidth, TRect& rect)
{
    // Such a thin pen has no half width to add, so the end points are enough. Wider pens use half
    // the width rounded down: 5 gives 2.
    if (penWidth < 2) {
        Include(rect, start);
        Include(rect, end);
        return;
    }
    const int32_t h = penWidth >> 1;
    const double a = GetLineAngle(start, end);
    TPoint s[2], e[2];
    OffsetPair(start, a, h, s);
    OffsetPair(end, a, h, e);
    for (const TPoint& p : {s[0], s[1], e[0], e[1]})
        Include(rect, p);
}

void ExtendBoundsByJoin(const TPoint& prev, const TPoint& cur, const TPoint& next, int32_t penWidth, TRect& rect)
{
    // An edge without length has no direction, so there is no join to work out.
    if (prev == cur || cur == next)
        return;
    const int32_t h = penWidth >> 1;
    const double a1 = GetLineAngle(prev, cur), a2 = GetLineAngle(cur, next);
    TPoint in0[2], in1[2], out0[2], out1[2];
    OffsetPair(prev, a1, h, in0);
    OffsetPair(cur, a1, h, in1);
    OffsetPair(cur, a2, h, out0);
    OffsetPair(next, a2, h, out1);
    for (const TPoint& p : {in0[0], in0[1], in1[0], in1[1], out0[0], out0[1], out1[0], out1[1]})
        Include(rect, p);
    const int toPrev = int(GetLineAngle(cur, prev)), toNext = int(GetLineAngle(cur, next));
    // Both directions are seen from the shared vertex, so a straight run gives 180 and a sharp
    // reversal a value near 0 or 360. Directions 10 and 350 differ by 340, really 20 degrees
    // apart, which is why both ends of the range are tested.
    const int t = std::abs(toPrev - toNext) % 360;
    if (t <= 30 || t >= 330)
        return;  // a hairpin: its mitre would reach far beyond the stroke
    // The mitre corners are where the offset lines on the same side of the two edges cross. Index
    // 0 and 1 name the same side for both edges, since both pairs are built with the same offsets.
    for (int side = 0; side < 2; ++side)
        Include(rect, IntersectLines(in0[side], in1[side], out0[side], out1[side]));
}

TRect GetStrokeBounds(const TPoint* points, size_t count, int32_t penWidth)
{
    if (!points || count == 0)
        return {-1, -1, -1, -1};
    TRect r = GetPointsBounds(points, count);
    if (penWidth <= 1)
        return r;
    const TPoint& last = points[count - 1];
    size_t start = 0;
    // The ring is entered with the last point as predecessor, so leading points equal to it are
    // passed over. If the points all coincide, start reaches count and no joins are examined.
    while (start < count && points[start] == last)
        ++start;
    if (start < count) {
        TPoint prev = last;
        size_t i = start;
        while (i < count) {
            const TPoint& cur = points[i];
            // The next point that differs, around the ring; a run of equal points is one vertex.
            size_t j = i + 1;
            while (j < count && points[j] == cur)
                ++j;
            const TPoint& next = j < count ? points[j] : points[0];
            ExtendBoundsByJoin(prev, cur, next, penWidth, r);
            prev = cur;
            i = j;
        }
    }
    // Also covers edges whose joins were skipped; the remainder brings the last edge back to the
    // first point.
    for (size_t i = 0; i < count; ++i)
        ExtendBoundsBySegment(points[i], points[(i + 1) % count], penWidth, r);
    return r;
}

// ---- text-art outlines --------------------------------------------------------------------

void TransformOutlinePoints(std::vector<TPoint>& points, double angle, bool flipVertical, bool flipHorizontal)
{
    // The whole degrees decide whether to turn, so 0.9 is ignored, yet the turn itself uses the
    // full angle, fraction included.
    const int32_t whole = TruncToInt(angle);
    if (whole == 0 && !flipVertical && !flipHorizontal)
        return;
    const TRect b = GetPointsBounds(points.data(), points.size());
    // Taken once, before the points move, so the turn and both flips refer to the same centre.
    const int32_t cx = FloorMid(b.left, b.right), cy = FloorMid(b.top, b.bottom);
    if (whole != 0)
        for (TPoint& p : points)
            p = RotatePoint(cx, cy, p.x, p.y, angle);
    if (flipVertical)
        for (TPoint& p : points)
            p.y = TruncToInt(double(cy) - p.y);
    if (flipHorizontal)
        for (TPoint& p : points)
            p.x = TruncToInt(double(cx) - p.x);
}

std::vector<uint8_t> FrameOutlinePath(std::vector<TPoint>& out, const TPoint* points, const uint8_t* types,
                                      size_t count, bool frameFlag)
{
    out.assign(points, points + count);
    std::vector<uint8_t> outTypes(types, types + count);
    if (!frameFlag)
        return outTypes;
    // The path as an anti-aliased path holds it: start, line and Bezier points, the close mark
    // only on the way in.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t base = types[i] & uint8_t(~fw::PT_CLOSEFIGURE);
        const QPointF p(points[i].x, points[i].y);
        // The first point opens a figure whatever its type says, as a path cannot begin with a
        // line or a curve.
        if (base == fw::PT_MOVETO || path.elementCount() == 0) {
            // The path is built to measure the outline: its bounding box follows the curves
            // themselves, not their control points. The returned points stay the caller's.
            path.moveTo(p);
        } else if (base == fw::PT_BEZIERTO && i + 2 < count) {
            path.cubicTo(p, QPointF(points[i + 1].x, points[i + 1].y), QPointF(points[i + 2].x, points[i + 2].y));
            outTypes[i] = outTypes[i + 1] = outTypes[i + 2] = fw::PT_BEZIERTO;
            // Together with the loop's own increment this passes the three points of the curve.
            // The close mark is therefore read from the third point, where a Bezier carries it.
            i += 2;
            if (types[i] & fw::PT_CLOSEFIGURE)
                path.closeSubpath();
            continue;
        } else {
            path.lineTo(p);
        }
        // The type is written back without its close mark. A Bezier point with fewer than two
        // points after it has been taken as a line and is recorded as one.
        outTypes[i] = base == fw::PT_MOVETO || i == 0 ? fw::PT_MOVETO : fw::PT_LINETO;
        if (types[i] & fw::PT_CLOSEFIGURE)
            path.closeSubpath();
    }
    const QRectF box = path.boundingRect();
    // Rounding outward keeps fractional edges inside before the margin is added. For 3.4 to 20.2,
    // x is 3 - 10 = -7 and w is 21 - 3 + 20 = 38, so the right side is at 31. An empty outline
    // gives a frame from -10 to 10.
    const int32_t x = TruncToInt(std::floor(box.left())) - 10;
    const int32_t y = TruncToInt(std::floor(box.top())) - 10;
    const int32_t w = TruncToInt(std::ceil(box.right()) - std::floor(box.left())) + 20;
    const int32_t h = TruncToInt(std::ceil(box.bottom()) - std::floor(box.top())) + 20;
    const TPoint frame[5] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
    const uint8_t frameTypes[5] = {fw::PT_MOVETO, fw::PT_LINETO, fw::PT_LINETO, fw::PT_LINETO,
                                   fw::PT_LINETO | fw::PT_CLOSEFIGURE};
    out.insert(out.end(), frame, frame + 5);
    outTypes.insert(outTypes.end(), frameTypes, frameTypes + 5);
    return outTypes;
}

// ---- patterns, ellipses, pens -------------------------------------------------------------

std::array<uint16_t, 8> GetFillPatternBits(int8_t index, bool printing)
{
    // Lighter greys for printers in place of patterns 2 to 6; the others are the general table's.
    static constexpr uint8_t kPrintGreys[5][8] = {
        {0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF}, {0x77, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF, 0xFF},
        {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}, {0xED, 0x6F, 0x7B, 0xDB, 0xDE, 0xF6, 0xB7, 0xBD},
        {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    };
    const uint8_t* rows = PatternRows(index);
    // The range test also guards the subtraction: the five print rows are reached by index 2 to 6
    // alone.
    if (printing && index >= 2 && index <= 6)
        rows = kPrintGreys[index - 2];
    if (!rows)
        rows = PatternRows(1);  // outside the table: solid
    std::array<uint16_t, 8> out{};
    for (int i = 0; i < 8; ++i)
        out[size_t(i)] = rows[i];
    return out;
}

double EllipseXAtY(double a, double b, double y)
{
    if (b == 0)
        return 0;
    // Solves the ellipse equation for x and gives the non-negative root: a = 10, b = 5, y = 3
    // gives sqrt(64) = 8. The absolute value keeps a y beyond b from producing NaN, though the
    // result is then no point of the ellipse.
    return std::sqrt(std::fabs((b * b - y * y) * a * a / (b * b)));
}

double EllipseYAtX(double a, double b, double x)
{
    if (a == 0)
        return 0;
    return std::sqrt(std::fabs((a * a - x * x) * b * b / (a * a)));
}

void SetGdiPlusDashPattern(int style, TCGdiPlusPenHolder& holder)
{
    if (!holder.pen) {
        holder.status = 2;  // invalid parameter
        return;
    }
    fw::GpPen& pen = *holder.pen;
    auto dashes = [&](std::vector<double> pattern) {
        pen.dash = Qt::CustomDashLine;
        pen.dashPattern = std::move(pattern);
    };
    switch (style) {
    // The old pattern is cleared too, so a pen that was dashed before keeps no trace of it.
    case 1:
        pen.dash = Qt::SolidLine;
        pen.dashPattern.clear();
        break;
    // Lengths alternate between dash and gap, so a pattern needs an even number of entries.
    case 2: dashes({4, 3}); break;
    case 3: dashes({6, 3}); break;
    case 4: dashes({4, 3, 12, 3}); break;
    case 5: dashes({4, 3, 4, 3, 12, 3}); break;
    // Leaves the status alone as well, so the holder still reports the result of the call before.
    default: return;
    }
    holder.status = 0;
}

int UsesRoundLineJoin(int code)
{
    static constexpr int kCodes[] = {112, 126, 223, 225, 226, 230, 231, 233, 236, 237, 239, 300, 301,
                                     302, 305, 306, 310, 311, 315, 316, 506, 514, 531, 532, 538, 539};
    // A linear search, so new codes may be added anywhere in the list.
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes) ? 1 : 0;
}

int TCContourScaler::FixCentre(int keep)
{
    // With no points held, or a non-zero keep, the centre from before stays in force and is still
    // marked as fixed.
    if (keep == 0 && !m_points.empty()) {
        int32_t minX = m_points[0].x, maxX = minX, minY = m_points[0].y, maxY = minY;
        for (const TPoint& p : m_points) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        m_centreX = FloorMid(minX, maxX);
        m_centreY = FloorMid(minY, maxY);
    }
    m_centreFixed = 1;
    return 1;
}

void TCContourScaler::ScalePoints(TPoint* points, size_t count, float factor)
{
    // An empty contour uses up the fixed centre too, so the next call works out its own unless
    // FixCentre runs again.
    if (!points || count == 0) {
        m_centreFixed = 0;
        return;
    }
    int32_t cx = m_centreX, cy = m_centreY;
    // A centre taken from the contour itself stays local; m_centreX and m_centreY keep their
    // values.
    if (!m_centreFixed) {
        int32_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (size_t i = 0; i < count; ++i) {
            minX = std::min(minX, points[i].x), maxX = std::max(maxX, points[i].x);
            minY = std::min(minY, points[i].y), maxY = std::max(maxY, points[i].y);
        }
        cx = FloorMid(minX, maxX);
        cy = FloorMid(minY, maxY);
    }
    for (size_t i = 0; i < count; ++i) {
        // The scaled offset is cut toward zero, which treats both sides of the centre alike: with
        // centre 10 and factor 1.5, 15 goes to 17 and 5 to 3.
        points[i].x = TruncToInt(cx + TruncToInt((double(points[i].x) - cx) * factor));
        points[i].y = TruncToInt(cy + TruncToInt((double(points[i].y) - cy) * factor));
    }
    // A fixed centre serves one call, so FixCentre has to come before each contour that is to
    // share it.
    m_centreFixed = 0;
}
