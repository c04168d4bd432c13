// Geometry of the drawing objects: angles, rotation and flips of the basic kinds, the pie's full
// turn, zoom conversions, arrowhead sizes and shortening, fill patterns and control polygons.
#include "drawing/drawobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drawing/drawbasic.h"
#include "drawing/drawhelpers.h"
#include "drawing/geomhelpers.h"
#include "framework/gdi/dc.h"

namespace {

// Gives tests that hold their points in a vector the pointer and count that BoxOfPoints wants.
TRect BoxOf(const std::vector<TPoint>& pts)
{
    return BoxOfPoints(pts.data(), pts.size());
}

} // namespace

TEST(DrawGeom, LineAnglesAndRotatedPoints)
{
    // Angles run counter-clockwise as seen on screen, where y grows downwards: a line to (0, -10)
    // points up and has 90 degrees, one to (0, 10) has 270. Two equal points have no direction and
    // count as 0.
    struct Case {
        TPoint a, b;
        double angle;
    };
    const Case cases[] = {
        {{5, 5}, {5, 5}, 0},     {{0, 0}, {10, 0}, 0},    {{0, 0}, {0, -10}, 90},
        {{0, 0}, {-10, 0}, 180}, {{0, 0}, {0, 10}, 270},  {{0, 0}, {10, 10}, 315},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GetLineAngle(c.a, c.b), c.angle, 1e-9) << c.b.x << "," << c.b.y;

    // The first point is the centre. Turns by 0 and 360 degrees must give back the exact point,
    // without a rounding error of one unit.
    EXPECT_EQ(RotatePoint({0, 0}, {10, 0}, 90), (TPoint{0, -10}));
    EXPECT_EQ(RotatePoint({3, 4}, {17, -9}, 0), (TPoint{17, -9}));
    EXPECT_EQ(RotatePoint({3, 4}, {17, -9}, 360), (TPoint{17, -9}));
    // A vertical and a horizontal line cross exactly.
    EXPECT_EQ(IntersectLines({7, -100}, {7, 300}, {-50, 13}, {90, 13}), (TPoint{7, 13}));
}

TEST(DrawGeom, RightAngleTurnsKeepARectangleUprightOthersMakeItPointDefined)
{
    // 89.6 rounds to a right angle but turns by itself: the box is nearly swapped.
    struct Turn {
        double angle;
        // Error allowed in the right and bottom edges. At 89.6 degrees a box of 1000 by 500
        // becomes about 507 wide (1000 cos + 500 sin) and 1003 high; true right angles allow no
        // error.
        int32_t slack;
    };
    for (const Turn& t : {Turn{90, 0}, Turn{270, 0}, Turn{89.6, 10}}) {
        TCDrawRectangle r;
        r.SetAsRectangle({100, 200}, {1100, 700});
        r.Rotate(t.angle, nullptr);
        EXPECT_FALSE(r.IsPointDefined()) << t.angle;
        // The turned box is expected at the origin, although the rectangle was set at (100, 200).
        const TRect f = r.GetFrameRect();
        EXPECT_EQ(f.left, 0);
        EXPECT_EQ(f.top, 0);
        EXPECT_NEAR(f.right, 500, t.slack) << t.angle;
        EXPECT_NEAR(f.bottom, 1000, t.slack) << t.angle;
        // Corners run clockwise from the top left. They are built from the measured frame, so the
        // check also holds where the box is not exactly 500 by 1000.
        const std::vector<TPoint> upright{{0, 0}, {f.right, 0}, {f.right, f.bottom}, {0, f.bottom}};
        EXPECT_EQ(r.GetCorners(), upright) << t.angle;
        EXPECT_EQ(r.GetPoints(), upright) << t.angle;
    }

    TCDrawRectangle square;
    square.SetAsRectangle({0, 0}, {1000, 1000});
    square.Rotate(45, nullptr);
    EXPECT_TRUE(square.IsPointDefined());
    // The diagonal of a square of 1000 is 1414.2, and half of it, 707, is where each tip touches
    // its side. The tolerance of 2 takes in rounding to whole units.
    const std::vector<TPoint> c = square.GetCorners();
    const TRect box = BoxOf(c);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_NEAR(box.right, 1414, 2);
    EXPECT_NEAR(box.bottom, 1414, 2);
    // A diamond: every corner lies in the middle of one side of the box.
    for (const TPoint& p : c) {
        const bool onVertical = (p.x == box.left || p.x == box.right) && std::abs(p.y - 707) <= 2;
        const bool onHorizontal = (p.y == box.top || p.y == box.bottom) && std::abs(p.x - 707) <= 2;
        EXPECT_TRUE(onVertical || onHorizontal) << p.x << "," << p.y;
    }
    // Counter-clockwise on screen: the top-left corner goes to the left tip.
    EXPECT_EQ(c[0].x, 0);
}

TEST(DrawGeom, StraightenGivesBackTheAngleAndAnUprightBox)
{
    TCDrawRectangle r;
    r.SetAsRectangle({0, 0}, {2000, 1000});
    r.Rotate(30, nullptr);
    ASSERT_TRUE(r.IsPointDefined());
    r.Straighten();
    // Corners are whole units, so an angle regained from them is not exact: half a unit over a
    // side of 1000 is already about 0.03 degrees.
    EXPECT_NEAR(r.GetRotation(), 30, 0.1);
    const std::vector<TPoint> c = r.GetCorners();
    EXPECT_EQ(r.GetRotationCentre(), c[3]);
    EXPECT_NEAR(c[0].y, c[1].y, 2);
    EXPECT_NEAR(c[2].y, c[3].y, 2);
    EXPECT_NEAR(c[0].x, c[3].x, 2);
    EXPECT_NEAR(c[1].x, c[2].x, 2);
    // The sides come back as set. The box around the turned shape would be larger, about 2232 by
    // 1866.
    EXPECT_NEAR(c[1].x - c[0].x, 2000, 3);
    EXPECT_NEAR(c[3].y - c[0].y, 1000, 3);
}

TEST(DrawGeom, FlipsMirrorAboutTheWidthRoundedUpToOdd)
{
    struct Case {
        int32_t width;
        // A point x goes to axis - x. Width 100 is rounded up to 101, so 0 goes to 101 and 100 to
        // 1; width 101 is odd already, and its ends just change places.
        int32_t axis;
    };
    for (const Case& c : {Case{100, 101}, Case{101, 101}}) {
        TCDrawLine line;
        line.SetAsLine({0, 0}, {c.width, 40});
        line.FlipHorizontal();
        EXPECT_EQ(line.GetPoints(), (std::vector<TPoint>{{c.axis, 0}, {c.axis - c.width, 40}})) << c.width;
        EXPECT_EQ(line.m_mirrored, 1);

        TCDrawLine tall;
        tall.SetAsLine({0, 0}, {40, c.width});
        tall.FlipVertical();
        EXPECT_EQ(tall.GetPoints(), (std::vector<TPoint>{{0, c.axis}, {40, c.axis - c.width}})) << c.width;
    }
}

TEST(DrawGeom, MirroringSwapsArcArrowsAndReversesPieArcs)
{
    TCDrawArc arc;
    arc.SetAsArc({0, 0}, {1000, 500});
    arc.SetArrowStyles(1, 7);
    // A length set on the start arrow alone shows that the swap moves the sizes along with the
    // style.
    arc.m_startArrow.m_length = 11;
    arc.MirrorX(1000);
    EXPECT_EQ(arc.GetStartArrow(), 7);
    EXPECT_EQ(arc.GetEndArrow(), 1);
    EXPECT_EQ(arc.m_endArrow.m_length, 11);
    int32_t s = 0, e = 0;
    arc.GetArrowStyles(s, e);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(e, 1);

    TCDrawPie pie;
    // The arguments are start, end and centre; the centre is stored last, after the control points
    // of the arc.
    pie.SetAsPie({1000, 0}, {0, -1000}, {0, 0});
    const std::vector<TPoint> before = pie.GetPoints();
    pie.MirrorX(0);
    const std::vector<TPoint>& after = pie.GetPoints();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back(), (TPoint{-before.back().x, before.back().y}));
    // Mirroring turns the direction of an arc round, so its control points are stored in reverse
    // to keep it. The last arc point is at size - 2, because the centre stays at size - 1.
    for (size_t i = 0; i + 1 < before.size(); ++i)
        EXPECT_EQ(after[i], (TPoint{-before[before.size() - 2 - i].x, before[before.size() - 2 - i].y}));
}

TEST(DrawGeom, PieWhoseEndLiesBeforeItsStartTurnsTheLongWay)
{
    // Start straight up (90 degrees), end to the right (0): the wedge runs on through 2 pi.
    TCDrawPie pie;
    pie.SetAsPie({0, -1000}, {1000, 0}, {0, 0});
    const std::vector<TPoint>& p = pie.GetPoints();
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p.back(), (TPoint{0, 0}));
    // Drops the centre, since the spline is to follow the arc alone.
    const std::vector<TPoint> arc(p.begin(), p.end() - 1);
    const std::vector<TPoint> spline = BuildOpenSplinePoints(arc);
    const TRect box = BoxOf(spline);
    // Three quarters of the circle: through the left and the bottom, not past the right.
    EXPECT_LT(box.left, -990);
    EXPECT_GT(box.bottom, 990);
    EXPECT_LT(box.top, -990);
    // The arc ends at x = 1000; the other 10 units allow for the spline's deviation from a true
    // circle.
    EXPECT_LE(box.right, 1010);
    EXPECT_EQ(pie.GetFrameRect(), (TRect{-1000, -1000, 1000, 1000}));
}

TEST(DrawGeom, SmallEllipseIsASinglePointAndZeroHeightScalesSafely)
{
    TCDrawEllipse dot;
    dot.SetAsEllipse({10, 20, 11, 21});
    EXPECT_EQ(dot.GetPoints(), (std::vector<TPoint>{{10, 20}}));

    TCDrawLine flat;
    flat.SetAsLine({0, 0}, {500, 0});
    // A height of 0 gives no vertical scale, as 300 / 0 has no value: y stays 0 while x doubles
    // from 500 to 1000.
    flat.ScaleToRect({0, 0, 1000, 300}, true);
    EXPECT_EQ(flat.GetPoints(), (std::vector<TPoint>{{0, 0}, {1000, 0}}));

    TCDrawPoly poly;
    poly.SetAsPoly({{0, 0}, {100, 0}, {100, 100}});
    const std::vector<TPoint> before = poly.GetPoints();
    // Three vertices have the indices 0 to 2, so 3 and -1 must leave the points alone.
    poly.MoveVertex(nullptr, nullptr, {5, 5}, 3);
    poly.MoveVertex(nullptr, nullptr, {5, 5}, -1);
    EXPECT_EQ(poly.GetPoints(), before);
}

TEST(DrawGeom, BackupAndRestoreGiveBackTheGeometry)
{
    TCDrawPoly poly;
    poly.SetAsPoly({{0, 0}, {100, 0}, {100, 100}, {0, 50}});
    const std::vector<TPoint> points = poly.GetPoints();
    const std::vector<TPoint> corners = poly.GetCorners();
    const TRect rect = poly.GetFrameRect();
    poly.BackupGeometry();
    // The turn between the two backups tells them apart: if the second replaced the first,
    // restoring would give the turned polygon.
    poly.Rotate(33, nullptr);
    poly.BackupGeometry(); // a second backup while one is held changes nothing
    poly.ScaleToRect({0, 0, 7, 9}, true);
    poly.RestoreGeometry();
    EXPECT_EQ(poly.GetPoints(), points);
    EXPECT_EQ(poly.GetCorners(), corners);
    EXPECT_EQ(poly.GetFrameRect(), rect);
    poly.RestoreGeometry(); // nothing held: nothing changes
    EXPECT_EQ(poly.GetPoints(), points);
}

TEST(DrawGeom, ZoomConversions)
{
    TCDrawLine line;
    // Coordinates are 1440 to the inch, so at 96 dpi and 100 % 1440 becomes 96 and 720 becomes 48.
    line.SetZoom(96, 96, 100);
    TPoint p{1440, 720};
    line.ZoomPointNoOffset(p);
    EXPECT_EQ(p, (TPoint{96, 48}));
    line.SetOffset(10, -5);
    p = {1440, 720};
    // The offset is added after scaling, in device units: 96 + 10 and 48 - 5.
    line.ZoomPoint(p);
    EXPECT_EQ(p, (TPoint{106, 43}));
    int32_t x = 2880, y = 1440;
    line.SetZoom(96, 120, 50);
    // Lengths ignore the offset still set above, and each axis uses its own dpi: 2880 / 1440 * 96
    // * 50 % is 96, and 1440 / 1440 * 120 * 50 % is 60.
    line.ZoomLengths(x, y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(line.ResetZoom(), 100);
    int32_t dx = 0, dy = 0, z = 0;
    line.GetZoom(dx, dy, z);
    EXPECT_EQ(dx, 100);
    EXPECT_EQ(z, 100);
    EXPECT_EQ(line.m_zoomSet, 0);

    // 0.2 mm and 3 mm at 96 dpi, 100 %.
    line.SetZoom(96, 96, 100);
    // The bounds come to 0.76 and 11.3 pixels, so 0 is raised to 1 and 1000 is cut to 11.
    EXPECT_EQ(line.ClampDeviceWidth(0), 1);
    EXPECT_EQ(line.ClampDeviceWidth(1000), 11);
}

TEST(DrawGeom, ArrowheadSizesAndWhereTheyEndTheLine)
{
    const fw::DC screen;
    struct Size {
        int32_t width, headWidth, headLength;
    };
    // Widths 4, 5 and 8 give heads of 2 * width + 1 across, while width 1 gets 6 and not 3.
    for (const Size& s : {Size{1, 6, 9}, Size{4, 9, 14}, Size{5, 11, 17}, Size{8, 17, 27}}) {
        TCDArrow a;
        a.SetSizeFromWidth(screen, s.width, 96);
        EXPECT_EQ(a.m_width, s.headWidth) << s.width;
        EXPECT_EQ(a.m_length, s.headLength) << s.width;
    }

    // A horizontal line ending at (1000, 0), coming from the left; head 20 long and 10 wide.
    struct Shortening {
        int32_t style;
        int32_t endX;
    };
    // The end moves back by 20, 10, 5 or 0 units, depending on the style. Styles 11, 13, 15 and 17
    // shorten by as much as 1, 3, 5 and 7.
    const Shortening cases[] = {{0, 1000}, {1, 980}, {11, 980}, {3, 990}, {13, 990},
                                {7, 995},  {17, 995}, {5, 1000}, {9, 1000}, {15, 1000}};
    for (const Shortening& c : cases) {
        TCDArrow a;
        a.m_style = c.style;
        a.m_length = 20;
        a.m_width = 10;
        TPoint end{1000, 0};
        a.ShortenLineEnd(end, {0, 0});
        EXPECT_EQ(end, (TPoint{c.endX, 0})) << "style " << c.style;
    }
}

TEST(DrawGeom, ArrowheadGeometryFollowsTheLine)
{
    TCDArrow a;
    a.m_style = 1;
    a.m_length = 20;
    a.m_width = 10;
    a.m_tipX = 100;
    a.m_tipY = 100;
    // The direction is a second point on the line and not a vector: (100, 0) lies 100 above the
    // tip.
    a.m_dirX = 100;
    a.m_dirY = 0; // the line goes up from the tip
    int head = 0;
    TPoint shaft;
    const std::vector<TPoint> pts = a.BuildGeometry(head, shaft);
    ASSERT_EQ(head, 4);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0], (TPoint{100, 100}));
    EXPECT_EQ(shaft, (TPoint{100, 80}));
    // The point where the shaft stops is also a point of the head, 20 back from the tip, so the
    // two meet without a gap.
    EXPECT_EQ(pts[2], (TPoint{100, 80}));

    // The bar alone: two points across the tip, no head.
    a.m_style = 9;
    const std::vector<TPoint> bar = a.BuildGeometry(head, shaft);
    // The variable still held 4 from the call before, so the count is written even when there is
    // no head.
    EXPECT_EQ(head, 0);
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(std::abs(bar[0].x - bar[1].x), 10);
    EXPECT_EQ(bar[0].y, 100);

    // A line with both heads reaches beyond its own stroke: heads of effective width 5.
    TCDrawLine line;
    line.SetAsLine({1000, 1000}, {3000, 1000});
    // Style 6 with a width of 0; the heads are still expected as for a line of width 5.
    line.SetPen(6, 0, 0, 0, 0, 0);
    const TRect plain = line.GetLineExtent();
    line.SetArrowStyles(1, 1);
    const TRect withHeads = line.GetLineExtent();
    TCDArrow start, end;
    start.m_style = end.m_style = 1;
    // GetBounds takes the tip first and then the other end of the line. It also sizes the arrow,
    // which is why start.m_width can be read at the end.
    const TRect s = start.GetBounds(1000, 1000, 3000, 1000, 5);
    const TRect e = end.GetBounds(3000, 1000, 1000, 1000, 5);
    EXPECT_EQ(withHeads.left, std::min({plain.left, s.left, e.left}));
    EXPECT_EQ(withHeads.right, std::max({plain.right, s.right, e.right}));
    EXPECT_EQ(withHeads.top, std::min({plain.top, s.top, e.top}));
    EXPECT_EQ(withHeads.bottom, std::max({plain.bottom, s.bottom, e.bottom}));
    EXPECT_LT(withHeads.top, plain.top);
    EXPECT_GT(withHeads.bottom, plain.bottom);
    // Heads of effective width 5: 101 units wide.
    EXPECT_EQ(start.m_width, 101);
}

TEST(DrawGeom, PrintersTakeLighterPatternsBelowSixteen)
{
    const std::array<uint16_t, 8> print4{0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF};
    // On printers pattern 4 takes the rows that the table holds for pattern 2: 8 of 64 bits are
    // zero and show the colour, against 32 in the table's own pattern 4.
    EXPECT_EQ(GetFillPatternBits(4, true), print4);
    EXPECT_NE(GetFillPatternBits(4, false), print4);
    EXPECT_EQ(GetFillPatternBits(20, true), GetFillPatternBits(20, false));
    EXPECT_EQ(GetFillPatternBits(0, true), GetFillPatternBits(0, false));
    // The general table is the one the fills tile with.
    for (int i : {0, 4, 20, 62}) {
        const uint8_t* rows = PatternRows(i);
        ASSERT_NE(rows, nullptr);
        const std::array<uint16_t, 8> bits = GetFillPatternBits(int8_t(i), false);
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(bits[r], rows[r]) << i << " row " << r;
    }
    // Outside the table: solid.
    EXPECT_EQ(GetFillPatternBits(63, false), GetFillPatternBits(-1, true));
    EXPECT_EQ(PatternRows(63), nullptr);
}

TEST(DrawGeom, EllipsePolygonEdgeMidpointsLieOnTheEllipse)
{
    struct Axes {
        int32_t a, b, n;
    };
    // A count of 0 asks for the default of 12 points.
    for (const Axes& ax : {Axes{1000, 1000, 0}, Axes{3000, 700, 0}, Axes{400, 2500, 0}, Axes{999, 333, 20}}) {
        std::vector<TPoint> list;
        BuildEllipsePolygon(list, ax.a, ax.b, ax.n);
        ASSERT_EQ(list.size(), size_t(ax.n ? ax.n : 12));
        for (size_t i = 0; i < list.size(); ++i) {
            const TPoint& p = list[i];
            const TPoint& q = list[(i + 1) % list.size()];
            const double mx = (p.x + q.x) / 2.0, my = (p.y + q.y) / 2.0;
            // t is 1 on the ellipse and above 1 outside it. Dividing the midpoint by t moves it
            // along its ray from the centre onto the ellipse, so dist is the error along that ray.
            const double t = std::sqrt((mx / ax.a) * (mx / ax.a) + (my / ax.b) * (my / ax.b));
            const double dist = std::hypot(mx - mx / t, my - my / t);
            EXPECT_LE(dist, 1.0) << ax.a << "x" << ax.b << " edge " << i;
        }
    }
    std::vector<TPoint> none;
    // Zero axes give one point at the centre and not twelve equal ones.
    BuildEllipsePolygon(none, 0, 0, 0);
    EXPECT_EQ(none, (std::vector<TPoint>{{0, 0}}));
}
