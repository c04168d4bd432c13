// Ellipse, arc and pie flattening through quadratic B-splines.
#include "flatten.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "framework/gdi/muldiv.h"
#include "imgdraw.h"

namespace pic {

namespace {

// The constants the shapes were always flattened with; kept so points come out as before.
constexpr double kPi = 3.1415926535;
// 15 degrees, half the 30-degree step (kPi6) between an arc's control points.
constexpr double kPi12 = 0.26179938779166667;
constexpr double kPi6 = 0.5235987755833333;
constexpr double kTurn = 6.283185307;
constexpr double kDegToRad = 0.017453292519444445;
constexpr double kRadToDeg = 57.29577951308;

// Shapes come from files: sums and far points are kept within 32 bits.
int Sat(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int Sat(double v)
{
    // NaN is caught first because std::clamp would pass it through, and casting it to int is
    // undefined.
    return std::isnan(v) ? 0 : int(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

QPoint Mid(const QPoint& a, const QPoint& b)
{
    // Summed in 64 bits so far points cannot overflow; the halving cuts toward zero, so -3 and 0
    // give -1.
    return QPoint(int((int64_t(a.x()) + b.x()) / 2), int((int64_t(a.y()) + b.y()) / 2));
}

void Append(PointList& out, const PointList& part)
{
    out.insert(out.end(), part.begin(), part.end());
}

int RoundAway(double v)
{
    // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
    return Sat(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Rounded by adding one half and cutting toward zero, as the arc builder always did.
int RoundHalfUp(float v)
{
    // Differs from RoundAway below zero: -2.5 gives -2, and so does -2.7.
    return Sat(double(std::trunc(v + 0.5f)));
}

int LegSteps(const QPoint& a, const QPoint& b)
{
    // Half the longer axis distance, held to 1..64: a leg of 100 by 30 gets 50 steps. The minimum
    // of 1 keeps the divisions by n in QuadraticSegmentPoints valid.
    int64_t m = std::max(std::abs(int64_t(b.x()) - a.x()), std::abs(int64_t(b.y()) - a.y()));
    if (m < 2)
        m = 1;
    return int(std::clamp<int64_t>(m / 2, 1, 64));
}

} // namespace

// Evaluates the curve by interpolating along a-b and b-c, then between those two results. It
// starts at a and ends exactly on c, dropping consecutive repeats. For (0,0), (4,0), (4,4), n is 2
// and the points are (0,0), (3,1), (4,4).
PointList QuadraticSegmentPoints(const QPoint& a, const QPoint& b, const QPoint& c)
{
    const int n = std::min(LegSteps(a, b), LegSteps(b, c));
    PointList out{a};
    for (int k = 0; k <= n; ++k) {
        const double u = double(n - k), t = double(k);
        const double abx = (u * a.x() + t * b.x()) / n, aby = (u * a.y() + t * b.y()) / n;
        const double bcx = (u * b.x() + t * c.x()) / n, bcy = (u * b.y() + t * c.y()) / n;
        const QPoint p(Sat(std::trunc((u * abx + t * bcx) / n)), Sat(std::trunc((u * aby + t * bcy) / n)));
        if (p != out.back())
            out.push_back(p);
    }
    return out;
}

// The curve touches the first and last points; inner ones only pull it. Pieces meet at midpoints
// of the control legs, which keeps the direction continuous there, and each such joint appears
// twice in the list.
PointList OpenBSplinePoints(const PointList& p)
{
    const size_t m = p.size();
    if (m < 3)
        return p;
    if (m == 3)
        return QuadraticSegmentPoints(p[0], p[1], p[2]);
    PointList out;
    Append(out, QuadraticSegmentPoints(p[0], p[1], Mid(p[1], p[2])));
    // Written as k + 4 <= m because m is unsigned; four points skip this loop and give just the
    // two end pieces.
    for (size_t k = 1; k + 4 <= m; ++k)
        Append(out, QuadraticSegmentPoints(Mid(p[k], p[k + 1]), p[k + 1], Mid(p[k + 1], p[k + 2])));
    Append(out, QuadraticSegmentPoints(Mid(p[m - 3], p[m - 2]), p[m - 2], p[m - 1]));
    return out;
}

// One piece per control point, p[0] last, so the outline returns to its start at the midpoint of
// p[0] and p[1].
PointList ClosedBSplinePoints(const PointList& p)
{
    const size_t m = p.size();
    if (m < 3)
        return p;
    PointList out;
    for (size_t k = 1; k < m; ++k)
        Append(out, QuadraticSegmentPoints(Mid(p[k - 1], p[k]), p[k], Mid(p[k], p[(k + 1) % m])));
    Append(out, QuadraticSegmentPoints(Mid(p[m - 1], p[0]), p[0], Mid(p[0], p[1])));
    return out;
}

void ClosedControlPolygon(PointList& list, int rx, int ry, int n)
{
    if (n <= 0)
        n = 12;
    const double s = kPi / n;
    double r = std::max(rx, ry);
    // With both radii zero this avoids dividing by zero, and the list gains a single (0,0).
    if (r == 0)
        r = 1;
    // Corners lie outside the circle so that the edge midpoints, where the spline pieces join,
    // fall about on it: radius 100 with n = 12 gives 103.
    const double rc = std::trunc(r / std::cos(s));
    const double sx = rx / r, sy = ry / r;
    bool first = true;
    QPoint last;
    for (double t = s; t < kTurn; t += 2 * s) {
        const QPoint p(RoundAway(rc * sx * std::cos(t)), RoundAway(-rc * sy * std::sin(t)));
        if (!first && p == last)
            continue;
        list.push_back(p);
        last = p;
        first = false;
    }
}

// Angles are in radians, counterclockwise on screen since y is negated, and a2 should not be below
// a1. The end points lie on the arc, the ones between on the larger radius rc: 0 to 90 degrees
// puts them at 15, 45 and 75.
void ArcControlPolygon(PointList& list, int rx, int ry, double a1, double a2, bool pie)
{
    const float r = float(std::max(rx, ry));
    if (r == 0)
        return;
    const float rc = std::trunc(r / float(std::cos(kPi12)));
    const float sx = float(rx) / r, sy = float(ry) / r;
    auto at = [&](float radius, double a) {
        return QPointF(radius * sx * float(std::cos(a)), -radius * sy * float(std::sin(a)));
    };
    auto put = [&](const QPointF& p) { list.push_back(QPoint(RoundHalfUp(float(p.x())), RoundHalfUp(float(p.y())))); };
    put(at(r, a1));
    if (a2 <= a1 + kPi6) {
        put(at(rc, (a1 + a2) / 2));
    } else {
        double t = a1 + kPi12;
        QPointF prev = at(rc, t);
        put(prev);
        for (t += kPi6; t < a2; t += kPi6) {
            const QPointF c = at(rc, t);
            const bool same = std::trunc(c.x()) == std::trunc(prev.x()) && std::trunc(c.y()) == std::trunc(prev.y());
            prev = c;
            if (!same)
                put(c);
        }
    }
    put(at(r, a2));
    if (pie)
        list.push_back(QPoint(0, 0));
}

PointList CirclePolygon(int radius)
{
    PointList control;
    ClosedControlPolygon(control, radius, radius, 12);
    return ClosedBSplinePoints(control);
}

// Flattens a circle of the larger half-size, then scales each axis and moves it to the box centre.
// A 100 by 40 box uses radius 50, with y scaled by 20/50. Swapped edges are accepted.
PointList EllipsePolygon(const tagRECT32& box)
{
    const int left = std::min(box.left, box.right), right = std::max(box.left, box.right);
    const int top = std::min(box.top, box.bottom), bottom = std::max(box.top, box.bottom);
    const int hw = int((int64_t(right) - left) / 2), hh = int((int64_t(bottom) - top) / 2);
    const int r = std::max(hw, hh);
    if (r < 1)
        return {};
    PointList out = CirclePolygon(r);
    for (QPoint& p : out)
        p = QPoint(Sat(int64_t(fw::MulDiv(p.x(), hw, r)) + left + hw), Sat(int64_t(fw::MulDiv(p.y(), hh, r)) + top + hh));
    return out;
}

PointList ArcPoints(int radius, double start, double end, bool pie)
{
    PointList control;
    ArcControlPolygon(control, radius, radius, start, end, pie);
    return OpenBSplinePoints(control);
}

// Degrees counterclockwise from the positive x axis, from 0 to below 360, with y pointing down;
// equal points give 0. From (0,0) to (10,10), atan gives -45 and the result is 315.
double DirectionAngle(int x0, int y0, int x1, int y1)
{
    const double dx = double(x1) - x0, dy = double(y0) - y1;
    if (dx == 0)
        return dy == 0 ? 0 : dy < 1 ? 270 : 90;
    if (dy == 0)
        return dx < 1 ? 180 : 0;
    const double t = std::atan(dy / dx) * kRadToDeg;
    if (dx < 1)
        return t + 180;
    return dy < 0 ? t + 360 : t;
}

double DirectionAngleRadians(int x0, int y0, int x1, int y1)
{
    return DirectionAngle(x0, y0, x1, y1) * kDegToRad;
}

// The direction from p to q picks the box corner used as centre. The sweep is counterclockwise, so
// the list starts at p or at q depending on direction: (0,0) to (10,10) is centred on (0,10) and
// starts at q.
PointList QuarterArcPolyline(const QPoint& p, const QPoint& q)
{
    const int minX = std::min(p.x(), q.x()), maxX = std::max(p.x(), q.x());
    const int minY = std::min(p.y(), q.y()), maxY = std::max(p.y(), q.y());
    const int w = Sat(int64_t(maxX) - minX), h = Sat(int64_t(maxY) - minY), r = std::max(w, h);
    if (r <= 0)
        return {};
    const double dir = DirectionAngle(p.x(), p.y(), q.x(), q.y());
    QPoint centre;
    double from, to;
    if (dir < 90) {
        centre = QPoint(minX, minY), from = 3 * M_PI / 2, to = 2 * M_PI;
    } else if (dir < 180) {
        centre = QPoint(maxX, minY), from = M_PI, to = 3 * M_PI / 2;
    } else if (dir < 270) {
        centre = QPoint(maxX, maxY), from = M_PI / 2, to = M_PI;
    } else {
        centre = QPoint(minX, maxY), from = 0, to = M_PI / 2;
    }
    PointList out = ArcPoints(r, from, to, false);
    for (QPoint& pt : out)
        pt = QPoint(Sat(int64_t(fw::MulDiv(pt.x(), w, r)) + centre.x()), Sat(int64_t(fw::MulDiv(pt.y(), h, r)) + centre.y()));
    return out;
}

// The radius comes from s alone; e supplies only a direction.
PointList PiePolygon(const QPoint& s, const QPoint& e, const QPoint& c)
{
    const double dx = double(c.x()) - s.x(), dy = double(c.y()) - s.y();
    const double rr = std::trunc(std::sqrt(dx * dx + dy * dy));
    if (rr < 1 || rr > 1e9)
        return {};
    const double a1 = DirectionAngleRadians(c.x(), c.y(), s.x(), s.y());
    double a2 = DirectionAngleRadians(c.x(), c.y(), e.x(), e.y());
    // Keeps the sweep counterclockwise across zero: 270 to 45 degrees becomes 270 to 405.
    if (a1 > a2)
        a2 += kTurn;
    PointList out = ArcPoints(int(rr), a1, a2, true);
    for (QPoint& p : out)
        p = QPoint(Sat(int64_t(p.x()) + c.x()), Sat(int64_t(p.y()) + c.y()));
    return out;
}

} // namespace pic
