// The flattener's figures and capacities, and the spline helpers against the quadratic B-splines
// scipy evaluates.
#include "drawing/pathflattener.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <string>
#include <random>

#include "drawing/geomhelpers.h"

namespace {

// The largest distance of our points from scipy's quadratic B-spline through the control points
// (clamped for open curves, periodic for closed ones), and of the curve's ends from ours for open
// curves; -1 when python3 with scipy cannot answer. Each point is measured against the curve
// between the samples either side of its nearest one, finely resampled.
double DistanceFromScipy(const std::vector<TPoint>& controls, const std::vector<TPoint>& ours, bool closed)
{
    QString c, o;
    for (const TPoint& p : controls)
        c += QStringLiteral("(%1,%2),").arg(p.x).arg(p.y);
    for (const TPoint& p : ours)
        o += QStringLiteral("(%1,%2),").arg(p.x).arg(p.y);
    const QString script = QStringLiteral(
        "import numpy as np\n"
        "from scipy.interpolate import BSpline\n"
        "c=np.array([%1],float); o=np.array([%2],float); n=len(c)\n"
        "if %3:\n"
        "  cc=np.vstack([c,c[:2]]); t=np.arange(n+5,dtype=float); s=BSpline(t,cc,2)\n"
        "  u=np.linspace(2,n+2,40001)\n"
        "else:\n"
        "  t=np.concatenate([[0,0],np.arange(n-1,dtype=float),[n-2,n-2]]); s=BSpline(t,c,2)\n"
        "  u=np.linspace(0,n-2,40001)\n"
        "from scipy.spatial import cKDTree\n"
        // Where the curve crosses itself, the sample nearest a point can lie on the other
        // branch, so the closest point is sought around each of the nearest samples.
        "q=s(u); near=cKDTree(q).query(o,k=16)[1]\n"
        "lo=u[np.maximum(near-1,0)]; hi=u[np.minimum(near+1,len(u)-1)]\n"
        "w=lo[:,:,None]+(hi-lo)[:,:,None]*np.linspace(0,1,201)[None,None,:]\n"
        "r=s(w.ravel()).reshape(len(o),16*201,2)\n"
        "worst=np.sqrt(((r-o[:,None,:])**2).sum(2)).min(1).max()\n"
        "if not %3:\n"
        "  worst=max(worst,np.abs(q[0]-o[0]).max(),np.abs(q[-1]-o[-1]).max())\n"
        "print(worst)\n")
                               .arg(c, o, closed ? QStringLiteral("True") : QStringLiteral("False"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!py.waitForFinished(120000) || py.exitCode() != 0)
        return -1;
    bool ok = false;
    const double d = QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? d : -1;
}

std::vector<int32_t> Counts(const TCPathFlattener& f)
{
    return f.m_figureCounts;
}

} // namespace

TEST(PathFlattener, SplineCapacitiesAreExact)
{
    const std::vector<TPoint> c{{0, 0}, {100, 0}, {200, 150}, {50, 300}, {-70, 120}};
    struct Case {
        int n;
        uint8_t depth;
        bool closed;
        int capacity;
    };
    const Case cases[] = {
        {0, 3, false, 1}, {1, 3, false, 1}, {2, 3, false, 4}, {3, 3, false, 25}, {5, 3, false, 73},
        {5, 0, false, 10}, {3, 3, true, 73},  {5, 3, true, 121}, {5, 0, true, 16}, {5, 2, true, 61},
    };
    for (const Case& k : cases) {
        TCPathFlattener f;
        if (k.closed)
            f.SetClosedSpline(c.data(), k.n, k.depth);
        else
            f.SetOpenSpline(c.data(), k.n, k.depth);
        EXPECT_EQ(f.m_capacity, k.capacity) << k.n << " " << int(k.depth) << " " << k.closed;
        if (k.n >= 3) {
            EXPECT_EQ(f.m_writeIndex, k.capacity) << k.n << " " << int(k.depth) << " " << k.closed;
            EXPECT_EQ(Counts(f), std::vector<int32_t>{k.capacity});
            EXPECT_EQ(f.m_points.front(), k.closed ? FloorMid(c[size_t(k.n) - 1], c[0]) : c[0]);
            EXPECT_EQ(f.m_points[size_t(k.capacity) - 1], k.closed ? f.m_points.front() : c[size_t(k.n) - 1]);
        }
        EXPECT_EQ(f.m_groupEnds, std::vector<int32_t>{1});
        EXPECT_EQ(f.m_figureCount, 1);
    }
}

TEST(PathFlattener, ShortSplinesAndFloorMidpoints)
{
    EXPECT_EQ(FloorMid(-3, 0), -2);
    EXPECT_EQ(TruncMid(-3, 0), -1);

    const TPoint two[] = {{0, 0}, {-3, 5}};
    TCPathFlattener open;
    open.SetOpenSpline(two, 2, 3);
    EXPECT_EQ(std::vector<TPoint>(open.m_points.begin(), open.m_points.begin() + open.m_writeIndex),
              (std::vector<TPoint>{{0, 0}, {0, 0}, {-2, 2}, {-3, 5}}));

    const TPoint three[] = {{0, 0}, {10, 20}, {-3, 40}};
    TCPathFlattener flat;
    flat.SetOpenSpline(three, 3, 0);
    EXPECT_EQ(Counts(flat), std::vector<int32_t>{4});
    EXPECT_EQ(std::vector<TPoint>(flat.m_points.begin(), flat.m_points.begin() + 4),
              (std::vector<TPoint>{{0, 0}, {5, 10}, {3, 30}, {-3, 40}}));

    TCPathFlattener closed;
    closed.SetClosedSpline(two, 2, 3);
    EXPECT_EQ(Counts(closed), std::vector<int32_t>{0});
    EXPECT_EQ(closed.m_groupEnds, std::vector<int32_t>{1});
    EXPECT_EQ(closed.m_figureCount, 1);
    EXPECT_EQ(closed.ValidPointCount(), 0);
}

TEST(PathFlattener, TypedPathsSplitIntoFigures)
{
    const TPoint a{0, 0}, b{100, 0}, c{100, 100}, d{0, 100}, e{50, 50};
    {
        const TPoint p[] = {a, b, c};
        const uint8_t t[] = {6, 2, 3};
        TCPathFlattener f;
        f.SetPath(p, t, 3);
        EXPECT_EQ(Counts(f), std::vector<int32_t>{3});
        EXPECT_EQ(f.m_groupEnds, std::vector<int32_t>{1});
        EXPECT_EQ(f.m_figureCount, 1);
    }
    {
        // Two move-tos in a row, no closing point anywhere.
        const TPoint p[] = {a, b, c, d};
        const uint8_t t[] = {6, 6, 2, 2};
        TCPathFlattener f;
        f.SetPath(p, t, 4);
        EXPECT_EQ(Counts(f), (std::vector<int32_t>{1, 3}));
        EXPECT_EQ(f.Figure(1).front(), b);
        EXPECT_EQ(f.m_groupEnds, std::vector<int32_t>{2});
    }
    {
        // A curve point with the close bit ends the figure with a straight line; the pending
        // control point is dropped.
        const TPoint p[] = {a, b, c, e, d};
        const uint8_t t[] = {6, 2, 4, 5, 6};
        TCPathFlattener f;
        f.SetPath(p, t, 5);
        ASSERT_EQ(f.m_figureCount, 2);
        EXPECT_EQ(f.Figure(0), (std::vector<TPoint>{a, b, e}));
        EXPECT_EQ(f.m_groupEnds, std::vector<int32_t>{1});
    }
    {
        // A first point with a coordinate of -1 gets no closing line.
        const TPoint p[] = {{-1, 5}, b, c};
        const uint8_t t[] = {6, 2, 1};
        TCPathFlattener f;
        f.SetSplinePath(p, t, 3, 2);
        EXPECT_EQ(Counts(f), std::vector<int32_t>{7});
        const TPoint q[] = {{1, 5}, b, c};
        f.SetSplinePath(q, t, 3, 2);
        EXPECT_EQ(Counts(f), std::vector<int32_t>{10});
        EXPECT_EQ(f.Figure(0).back(), (TPoint{1, 5}));
    }
    {
        // A path without a leading move-to gets one at its first point (the first line-to then
        // runs from it to itself): nothing is read before the path.
        const TPoint p[] = {a, b, c};
        const uint8_t t[] = {2, 2, 2};
        TCPathFlattener f;
        f.SetBezierPath(p, t, 3, 2);
        EXPECT_EQ(f.m_figureCount, 1);
        ASSERT_EQ(f.ValidPointCount(), 10);
        EXPECT_EQ(f.m_points[0], a);
        EXPECT_EQ(f.m_points[3], a);
        EXPECT_EQ(f.m_points[6], b);
        EXPECT_EQ(f.m_points[9], c);
    }
}

TEST(PathFlattener, SplinePointsFollowScipysQuadraticBSplines)
{
    // Fresh polygons every run; MIR_FLATTEN_SEED repeats a printed seed.
    const char* fixed = std::getenv("MIR_FLATTEN_SEED");
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (MIR_FLATTEN_SEED repeats it)");
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coord(-20000, 20000);
    std::uniform_int_distribution<int> count(3, 14);
    std::vector<std::vector<TPoint>> polygons{
        {{0, 0}, {1000, 0}, {1000, 1000}},
        BuildCirclePolygon(5000),
    };
    for (int i = 0; i < 4; ++i) {
        std::vector<TPoint> p(size_t(count(rng)));
        for (TPoint& q : p)
            q = {coord(rng), coord(rng)};
        polygons.push_back(p);
    }
    for (const std::vector<TPoint>& c : polygons) {
        const double open = DistanceFromScipy(c, BuildOpenSplinePoints(c), false);
        const double closed = DistanceFromScipy(c, BuildClosedSplinePoints(c), true);
        if (open < 0 || closed < 0)
            GTEST_SKIP() << "/usr/bin/python3 with scipy is not available";
        // Midpoints and curve points are truncated to whole units on each axis as they are
        // computed: a midpoint's error (under a unit an axis) reaches the curve with weights
        // summing to at most 1, and the curve point's own truncation adds under a unit, so a
        // point stands under 2 units off on each axis, under 2*sqrt(2) away.
        const double bound = 2 * std::sqrt(2.0);
        EXPECT_LE(open, bound) << "seed " << seed << ", " << c.size() << " points";
        EXPECT_LE(closed, bound) << "seed " << seed << ", " << c.size() << " points";
    }
}
