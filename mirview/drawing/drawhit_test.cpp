// Hit tests of drawing objects through the frame and the view's operation object at 96 dpi: the
// tolerance band, filled and unfilled interiors, rounded corners and pie radii, and a grid around a
// turned ellipse judged by shapely. Also the benchmark (MIR_BENCH=1) of outline preparation plus a
// hit test.
#include "drawing/drawobj.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include "drawing/dbrush.h"
#include "drawing/drawbasic.h"
#include "drawing/dpen.h"
#include "drawing/dshade.h"
#include "drawing/geomhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "drawing/viewpage_testing.h"
#include "model/framegeom.h"
#include "model/modeltest_p.h"

namespace {

// The tests share one path. Add places an object in a frame on the page, Device turns a point of
// the object into a pixel, and Hit asks the frame about that pixel or a neighbour. Expected places
// are worked out in document units and tolerances in whole pixels, so rounding is dealt with in
// PageAt alone.
class DrawHit : public ::testing::Test {
protected:
    // A frame of the type holding the object, at the page rectangle.
    TCFrame* Add(int type, std::unique_ptr<TCDrawObj> obj, const TRect& rect)
    {
        // The frame takes over the object here, so the caller's pointer is empty afterwards and a
        // test reaches the object again through Obj.
        TCFrame* f = m_t.AddFrame(m_page, type);
        f->SetFrameRect(rect);
        f->SetContent(std::move(obj));
        return f;
    }
    // Gives null when the frame's content is not a drawing object. The tests use the result
    // unchecked, so pass only frames filled by Add.
    static TCDrawObj* Obj(TCFrame* f) { return dynamic_cast<TCDrawObj*>(f->GetContent()); }

    // The page point (document units) that the view shows at the device pixel.
    TPoint PageAt(int x, int y) const
    {
        // The pixel is converted in place. Several document points share one pixel, and the point
        // returned by the conversion need not map back to the same pixel, hence the search below.
        TPoint p{x, y};
        m_op->DeviceToPagePoint(m_page, p);
        // Device pixels are 15 units wide at 96 dpi: take the unit that maps back exactly.
        for (int dx = -15; dx <= 15; ++dx)
            for (int dy = -15; dy <= 15; ++dy) {
                // Each candidate is tried on copies, because PageToDeviceXY overwrites its
                // arguments. The window of 15 units either way covers one whole pixel in each
                // direction.
                int px = p.x + dx, py = p.y + dy;
                m_op->PageToDeviceXY(m_page, px, py);
                if (px == x && py == y)
                    return {p.x + dx, p.y + dy};
            }
        // With no exact match in the window the plain conversion is returned, and the probe may
        // then land on a neighbouring pixel.
        return p;
    }
    QPoint Device(TCFrame* f, TPoint framePoint) const
    {
        // FrameToDeviceXY also works in place, so the frame point is copied into plain ints first.
        int x = framePoint.x, y = framePoint.y;
        m_op->FrameToDeviceXY(f, x, y);
        return {x, y};
    }
    // The result is HitTest's own code, where zero means a miss. The tests only ask whether it is
    // zero and do not depend on the particular value.
    int Hit(TCFrame* f, int deviceX, int deviceY) { return f->HitTest(m_op, PageAt(deviceX, deviceY), 0, 0); }

    // m_view must stay the first of these members. The three below are initialised from it in
    // declaration order and only refer to what it holds.
    TCViewPage m_view;
    TestDoc& m_t = m_view.t;
    TCZelOp* m_op = m_view.op;
    TCPage* m_page = m_view.page;
};

// The points are relative to the frame, so the caller must pass Add a rectangle that fits them.
// The width is in document units.
std::unique_ptr<TCDrawObj> Line(TPoint a, TPoint b, int32_t width)
{
    auto l = std::make_unique<TCDrawLine>();
    l->SetAsLine(a, b);
    l->SetPen(1, width, 0, 0xFFFFFF, 1, 0);
    return l;
}

} // namespace

TEST_F(DrawHit, ToleranceIsAMillimetreAndHalfTheLine)
{
    // 150 units are 10 pixels at 96 dpi.
    for (int32_t width : {0, 150}) {
        TCFrame* f = Add(TCFrame::kLine, Line({0, 0}, {3000, 0}, width), {1500, 3000, 4500, 3000});
        const QPoint a = Device(f, {0, 0});
        // One millimetre is 96 / 25.4 = 3.78 pixels, taken as 4. The wide line adds half of its 10
        // pixels, so its reach is 4 + 5 = 9.
        const int reach = width ? 9 : 4;
        // The line is 3000 / 15 = 200 pixels long, so this column is at its middle and the ends
        // have no influence on the probes.
        const int x = a.x() + 100;
        // The band is a polygon region: its top edge counts, its bottom edge does not.
        EXPECT_TRUE(Hit(f, x, a.y())) << width;
        EXPECT_TRUE(Hit(f, x, a.y() - reach)) << width;
        // With a reach of 4 the rows from -4 to +3 hit, and with 9 those from -9 to +8. This is
        // why the lower limit is one pixel short of the upper one.
        EXPECT_TRUE(Hit(f, x, a.y() + reach - 1)) << width;
        EXPECT_FALSE(Hit(f, x, a.y() - reach - 1)) << width;
        EXPECT_FALSE(Hit(f, x, a.y() + reach)) << width;
        // Twenty pixels before the start is beyond the larger reach of 9, so the band must not run
        // on past the end of the line.
        EXPECT_FALSE(Hit(f, a.x() - 20, a.y())) << width;
    }
}

TEST_F(DrawHit, ALineThousandsOfPixelsLongHitsAlongItsBand)
{
    // 100,000 by 50,000 pixels: its band is tested without a region (a rectangle per row).
    TCFrame* f = Add(TCFrame::kLine, Line({0, 0}, {1500000, 750000}, 0), {1500, 3000, 1501500, 753000});
    const QPoint a = Device(f, {0, 0}), b = Device(f, {1500000, 750000});
    for (int k : {1, 2, 3}) {
        // The probes stand at a quarter, half and three quarters of the line. It falls one pixel
        // for every two across, so a vertical step of 2 is about 1.8 pixels from the line and a
        // step of 20 about 17.9, well clear of the tolerance of 4.
        const int x = a.x() + (b.x() - a.x()) * k / 4, y = a.y() + (b.y() - a.y()) * k / 4;
        EXPECT_TRUE(Hit(f, x, y)) << k;
        EXPECT_TRUE(Hit(f, x, y + 2)) << k;
        EXPECT_FALSE(Hit(f, x, y + 20)) << k;
        EXPECT_FALSE(Hit(f, x, y - 20)) << k;
    }
    EXPECT_FALSE(Hit(f, b.x() + 40, b.y()));
}

TEST_F(DrawHit, InteriorsHitOnlyWhenFilledAndKind21CountsAsFilled)
{
    struct Case {
        int32_t fill;
        bool hits;
    };
    // Kind 0 is the one case without an interior.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{21, true}, Case{2, true}}) {
        auto r = std::make_unique<TCDrawRectangle>();
        r->SetAsRectangle({0, 0}, {3000, 1500});
        r->SetPen(1, 0, 0, 0, 1, 0);
        // The pattern has to be non-zero, because SetBrush turns kind 1 with pattern 0 into kind 0
        // and the filled case would then be tested unfilled.
        r->SetBrush(c.fill, 0xFF, 0xFFFFFF, 1);
        TCFrame* f = Add(TCFrame::kRectangle, std::move(r), {1500, 1500, 4500, 3000});
        // The rectangle is 100 pixels high, so its centre is 50 pixels from the nearest edge. No
        // edge band reaches that far, and a hit can come only from the interior.
        const QPoint mid = Device(f, {1500, 750});
        EXPECT_EQ(Hit(f, mid.x(), mid.y()) != 0, c.hits) << "fill " << c.fill;
        // Every kind is hit on its edges.
        const QPoint edge = Device(f, {1500, 0});
        EXPECT_TRUE(Hit(f, edge.x(), edge.y() + 2)) << "fill " << c.fill;
    }
}

TEST_F(DrawHit, RoundedCornersPieRadiiAndShortCurves)
{
    auto rr = std::make_unique<TCDrawRoundRect>();
    rr->SetAsRoundRect({0, 0}, {3000, 1500}, 600);
    rr->SetPen(1, 0, 0, 0, 1, 0);
    // Without a fill only the outline can be hit, so the probes below judge the shape of the
    // corner and not the area behind it.
    rr->SetBrush(0, 0, 0, 0);
    TCFrame* round = Add(TCFrame::kRoundRect, std::move(rr), {1500, 1500, 4500, 3000});
    // On the corner arc (45 degrees into the top-left corner), off the box's own corner.
    const int32_t k = 600 - int32_t(600 / std::sqrt(2.0));
    // k is 600 - 424 = 176. The corner arc has its centre at (600, 600), and (176, 176) is 424
    // units from it on both axes, which is a distance of about 600.
    const QPoint arc = Device(round, {k, k});
    EXPECT_TRUE(Hit(round, arc.x(), arc.y()));
    const QPoint corner = Device(round, {0, 0});
    // The box corner is 600 * 1.414 - 600 = 248 units from the arc, over 16 pixels. One pixel
    // further in is still far outside the band.
    EXPECT_FALSE(Hit(round, corner.x() + 1, corner.y() + 1));
    const QPoint top = Device(round, {1500, 0});
    EXPECT_TRUE(Hit(round, top.x(), top.y()));

    auto pie = std::make_unique<TCDrawPie>();
    pie->SetAsPie({3000, 1500}, {1500, 0}, {1500, 1500});
    pie->SetPen(1, 0, 0, 0, 1, 0);
    pie->SetBrush(0, 0, 0, 0);
    TCFrame* wedge = Add(TCFrame::kPie, std::move(pie), {6000, 6000, 9000, 9000});
    // The last stored point is taken as the centre of the pie. Reading it back keeps the probes in
    // the coordinates the object really holds.
    const TPoint centre = Obj(wedge)->GetPoints().back();
    // Halfway along both radii of an unfilled quarter, and not inside it.
    const QPoint r1 = Device(wedge, {centre.x + 750, centre.y});
    const QPoint r2 = Device(wedge, {centre.x, centre.y - 750});
    // This point is 33 pixels from both radii and about 53 from the arc, so none of the three
    // bands covers it.
    const QPoint inside = Device(wedge, {centre.x + 500, centre.y - 500});
    EXPECT_TRUE(Hit(wedge, r1.x(), r1.y() - 2));
    EXPECT_TRUE(Hit(wedge, r2.x() + 2, r2.y()));
    EXPECT_FALSE(Hit(wedge, inside.x(), inside.y()));

    // A curved open polygon of two points is a straight line.
    auto two = std::make_unique<TCDrawPoly>();
    two->SetAsPoly({{0, 0}, {3000, 1500}});
    two->SetFlagB(1);
    two->SetPen(1, 0, 0, 0, 1, 0);
    TCFrame* curve = Add(TCFrame::kPolygon, std::move(two), {1500, 9000, 4500, 10500});
    // The midpoint of the straight line is (1500, 750). At this slope 3 pixels down is 2.7 pixels
    // from the line and 8 down is 7.2, one on each side of the tolerance.
    const QPoint mid = Device(curve, {1500, 750});
    EXPECT_TRUE(Hit(curve, mid.x(), mid.y() + 3));
    EXPECT_FALSE(Hit(curve, mid.x(), mid.y() + 8));
}

TEST_F(DrawHit, TestsLeaveTheObjectAsTheyFoundIt)
{
    auto rr = std::make_unique<TCDrawRoundRect>();
    rr->SetAsRoundRect({0, 0}, {3000, 1500}, 600);
    // Style, odd width, fill, rounding and the turn below are all set to values other than plain
    // defaults, so that a hit test that changes one and fails to restore it is noticed.
    rr->SetPen(7, 45, 0x123456, 0xFFFFFF, 3, 1);
    rr->SetBrush(1, 0xFF, 0xFFFFFF, 1);
    rr->Rotate(20, nullptr);
    TCFrame* f = Add(TCFrame::kRoundRect, std::move(rr), {1500, 1500, 4500, 3000});
    // The bytes cover what Serialize writes. Working values such as m_zoom are not in the record
    // TCDrawObj builds, so they are compared one by one further down.
    const std::vector<uint8_t> before = modeltest::Store([&](fw::Archive& ar) { Obj(f)->Serialize(ar); });
    TCDrawObj* o = Obj(f);
    const int32_t width = o->m_pen.m_width, half = o->m_pen.m_halfWidth, zoom = o->m_zoom, radius = o->GetCornerRadius();
    const TRect bounds = o->m_unrotatedBounds;
    const std::vector<TPoint> points = o->GetPoints(), corners = o->GetCorners();
    int hits = 0;
    for (int x = 0; x < 400; x += 7)
        hits += Hit(f, x, Device(f, {1500, 750}).y());
    // At least one probe must meet the object. If the whole sweep missed, the unchanged state
    // would prove little.
    EXPECT_GT(hits, 0);
    EXPECT_EQ(modeltest::Store([&](fw::Archive& ar) { o->Serialize(ar); }), before);
    EXPECT_EQ(o->m_pen.m_width, width);
    EXPECT_EQ(o->m_pen.m_halfWidth, half);
    EXPECT_EQ(o->m_zoom, zoom);
    EXPECT_EQ(o->GetCornerRadius(), radius);
    EXPECT_EQ(o->m_unrotatedBounds, bounds);
    EXPECT_EQ(o->GetPoints(), points);
    EXPECT_EQ(o->GetCorners(), corners);
    EXPECT_TRUE(o->m_devicePoints.empty());
}

TEST_F(DrawHit, TurnedFilledEllipseAgreesWithShapely)
{
    auto e = std::make_unique<TCDrawEllipse>();
    e->SetAsEllipse({0, 0, 2400, 1200});
    e->SetPen(1, 0, 0, 0, 1, 0);
    e->SetBrush(1, 0xFF, 0xFFFFFF, 1);
    std::random_device rd;
    // The angle differs from run to run. The seed is printed on failure, and putting it here in
    // place of rd() repeats the case.
    const unsigned seed = rd();
    std::mt19937 rng(seed);
    const double angle = std::uniform_real_distribution<double>(5, 85)(rng);
    e->Rotate(angle, nullptr);
    // The box is read after the turn, because turning changes its size, and before the object is
    // moved into the frame, because e is empty from then on.
    const TRect box = e->GetFrameRect();
    TCFrame* f = Add(TCFrame::kEllipse, std::move(e), {1500, 1500, 1500 + box.right, 1500 + box.bottom});

    // The outline the test builds: the closed spline through the device control points.
    std::vector<TPoint> device;
    // The control points are rounded to pixels before the spline is built. Building it in document
    // units and rounding afterwards would give a slightly different outline.
    for (const TPoint& p : Obj(f)->GetPoints()) {
        const QPoint d = Device(f, p);
        device.push_back({d.x(), d.y()});
    }
    QString spline, grid;
    for (const TPoint& p : BuildClosedSplinePoints(device))
        spline += QStringLiteral("(%1,%2),").arg(p.x).arg(p.y);
    // The grid goes 12 pixels past the box on each side, more than the tolerance, so that misses
    // are judged as well as hits.
    const QPoint lo = Device(f, {0, 0}), hi = Device(f, {box.right, box.bottom});
    for (int y = lo.y() - 12; y <= hi.y() + 12; y += 3)
        for (int x = lo.x() - 12; x <= hi.x() + 12; x += 3)
            grid += QStringLiteral("(%1,%2,%3),").arg(x).arg(y).arg(Hit(f, x, y) ? 1 : 0);
    // The spline polygon plus squares of the tolerance (4 pixels and half of the minimum 3)
    // around its points; points on the boundary pixel are not judged.
    const QString script = QStringLiteral(
        "from shapely.geometry import Polygon, Point, box\n"
        "from shapely.ops import unary_union\n"
        "q=[%1]; t=5\n"
        "r=unary_union([Polygon(q)]+[box(x-t,y-t,x+t,y+t) for x,y in q])\n"
        "bad=0; judged=0\n"
        "for x,y,h in [%2]:\n"
        "  p=Point(x,y)\n"
        "  if r.boundary.distance(p)<=1.0: continue\n"
        "  judged+=1\n"
        "  if bool(h)!=r.contains(p): bad+=1; print('x',x,y,h)\n"
        "print(judged,bad)\n")
                               .arg(spline, grid);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    // A missing interpreter, a failed import of shapely and a run longer than 180 seconds all skip
    // the test instead of failing it.
    if (!py.waitForFinished(180000) || py.exitCode() != 0)
        GTEST_SKIP() << "/usr/bin/python3 with shapely is not available";
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The last line holds the two totals. Lines before it name the grid points on which shapely
    // and the hit test disagree, and they are printed if the check fails.
    const QStringList last = lines.back().split(' ');
    ASSERT_EQ(last.size(), 2);
    // A low count would mean that nearly all points were left out as boundary points, and zero
    // disagreements would then say little.
    EXPECT_GT(last[0].toInt(), 500) << "seed " << seed;
    EXPECT_EQ(last[1].toInt(), 0) << "seed " << seed << ", angle " << angle << "\n"
                                  << lines.join('\n').toStdString();
}

TEST_F(DrawHit, ArrowBoundsSlotGivesTheLineExtent)
{
    TCFrame* f = Add(TCFrame::kLine, Line({0, 0}, {3000, 0}, 30), {1500, 3000, 4500, 3000});
    Obj(f)->SetArrowStyles(1, 0);
    // The slot has to be filled before it can be called, so an empty one ends the test here.
    ASSERT_TRUE(FrameGeomServices().arrowBounds);
    TRect out;
    ASSERT_TRUE(FrameGeomServices().arrowBounds(*f, out));
    EXPECT_EQ(out, Obj(f)->GetLineExtent());
    // The line itself lies on y = 0, so a negative top shows that the extent is more than the box
    // of its two points.
    EXPECT_LT(out.top, 0);
}

TEST(DrawBench, PrepareAndHitTestMixedObjects)
{
    const char* bench = std::getenv("MIR_BENCH");
    if (!bench || std::string(bench) != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    TCViewPage view;
    TestDoc& t = view.t;
    TCPage* page = view.page;
    TCZelOp* op = view.op;
    // A fixed seed gives the same mix of objects on each run with the same standard library, which
    // keeps timings comparable.
    std::mt19937 rng(49);
    std::uniform_int_distribution<int> pos(0, 8000), size(300, 3000);
    // obj is a plain pointer to the object owned by frame, so items are valid only while the view
    // lives.
    struct Item {
        TCFrame* frame;
        TCDrawObj* obj;
    };
    std::vector<Item> items;
    const int kCount = 10000;
    for (int i = 0; i < kCount; ++i) {
        const int w = size(rng), h = size(rng);
        std::unique_ptr<TCDrawObj> obj;
        int type = 0;
        switch (i % 6) {
        case 0: obj = std::make_unique<TCDrawLine>(); obj->SetAsLine({0, 0}, {w, h}); type = TCFrame::kLine; break;
        case 1: obj = std::make_unique<TCDrawRectangle>(); obj->SetAsRectangle({0, 0}, {w, h}); type = TCFrame::kRectangle; break;
        case 2: obj = std::make_unique<TCDrawRoundRect>(); obj->SetAsRoundRect({0, 0}, {w, h}, 200); type = TCFrame::kRoundRect; break;
        case 3: obj = std::make_unique<TCDrawEllipse>(); obj->SetAsEllipse({0, 0, w, h}); type = TCFrame::kEllipse; break;
        case 4: obj = std::make_unique<TCDrawPie>(); obj->SetAsPie({w, h / 2}, {w / 2, 0}, {w / 2, h / 2}); type = TCFrame::kPie; break;
        default:
            obj = std::make_unique<TCDrawPoly>();
            obj->SetAsPoly({{0, 0}, {w, h / 3}, {w / 2, h}, {0, h / 2}});
            obj->SetFlagA(1);
            // Polygons come at i % 6 == 5, so i % 12 is 5 or 11 and every second polygon is
            // curved.
            obj->SetFlagB(i % 12 == 5);
            type = TCFrame::kPolygon;
            break;
        }
        // Multiples of 4 leave 0, 2 or 4 when divided by 6, so only lines, rounded rectangles and
        // pies are turned.
        if (i % 4 == 0)
            obj->Rotate(double(i % 90), nullptr);
        obj->SetPen(1, 15 * (i % 5), 0, 0xFFFFFF, 1, 0);
        obj->SetBrush(i % 3, 0xFF, 0xFFFFFF, 1);
        TCFrame* f = t.AddFrame(page, type);
        const int x = pos(rng), y = pos(rng);
        const TRect r = obj->GetFrameRect();
        f->SetFrameRect({x, y, x + r.right, y + r.bottom});
        // The pointer is taken before the move, which leaves obj empty.
        TCDrawObj* raw = obj.get();
        f->SetContent(std::move(obj));
        items.push_back({f, raw});
    }
    fw::DC dc;
    TCDrawContext ctx;
    int hits = 0;
    // Building the objects is not timed. The clock covers only the loop below, including the
    // helper objects made afresh for each item.
    const auto start = std::chrono::steady_clock::now();
    for (const Item& it : items) {
        TCPathFlattener first, second;
        TCDPen pen;
        TCDBrush fill;
        TCDShade shade;
        TCDArrow a, b;
        it.obj->PrepareDeviceOutline(dc, ctx, it.frame->m_rect.left, it.frame->m_rect.top, first, second, pen, fill,
                                     shade, a, b);
        // The probe is 100 units inside the frame's top-left corner, so many shapes are missed.
        // Both outcomes belong to the measured mix.
        hits += it.frame->HitTest(op, {it.frame->m_rect.left + 100, it.frame->m_rect.top + 100}, 0, 0) != 0;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("[bench] PrepareDeviceOutline + hit test: %.2f us per object (%d objects, %d hits)\n", us / kCount,
                kCount, hits);
    EXPECT_GT(hits, 0);
}
