// Device outlines of the drawing objects: the two outlines a draw prepares, their form by pen
// width, the closed kinds' arrowheads, and the frame's outline polygons.
#include "drawing/drawobj.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "drawing/dbrush.h"
#include "drawing/drawbasic.h"
#include "drawing/dpen.h"
#include "drawing/dshade.h"
#include "drawing/geomhelpers.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "layout/glyphrun.h"
#include "model/frame.h"

namespace {

struct Prepared {
    TCPathFlattener first, second;
    TCDPen pen;
    TCDBrush fill;
    TCDShade shade;
    TCDArrow start, end;
};

// Prepares a draw of the object at 96 dpi, 100 %, with a solid pen of the given width (twips).
std::unique_ptr<Prepared> Prepare(TCDrawObj& obj, int32_t penWidth = 0)
{
    obj.SetPen(1, penWidth, 0, 0xFFFFFF, 1, 0);
    fw::DC dc;
    TCDrawContext ctx;
    auto p = std::make_unique<Prepared>();
    obj.PrepareDeviceOutline(dc, ctx, 0, 0, p->first, p->second, p->pen, p->fill, p->shade, p->start, p->end);
    return p;
}

int Count(const TCPathFlattener& f)
{
    return f.m_figureCount == 1 ? f.m_figureCounts.at(0) : -1;
}

} // namespace

TEST(DrawOutline, BezierFormCounts)
{
    TCDrawLine line;
    line.SetAsLine({0, 0}, {1440, 0});
    auto p = Prepare(line);
    EXPECT_TRUE(p->first.m_bezierForm);
    EXPECT_EQ(Count(p->first), 4);
    // Straight spans keep their control points at the quarter and three-quarter points.
    EXPECT_EQ(p->first.m_points[1], (TPoint{24, 0}));
    EXPECT_EQ(p->first.m_points[2], (TPoint{72, 0}));
    EXPECT_EQ(p->first.m_points[3], (TPoint{96, 0}));

    line.SetArrowStyles(1, 1);
    p = Prepare(line);
    EXPECT_EQ(Count(p->first), 4);
    EXPECT_EQ(Count(p->second), 10);
    // Tips at the ends of the second outline; the first runs between the shortened ends.
    EXPECT_EQ(p->second.m_points[0], (TPoint{0, 0}));
    EXPECT_EQ(p->second.m_points[9], (TPoint{96, 0}));
    EXPECT_EQ(p->first.m_points[0], (TPoint{9, 0}));
    EXPECT_EQ(p->first.m_points[3], (TPoint{87, 0}));

    TCDrawRectangle rect;
    rect.SetAsRectangle({0, 0}, {1440, 720});
    EXPECT_EQ(Count(Prepare(rect)->first), 13);

    const std::vector<TPoint> five{{0, 0}, {1000, 0}, {1500, 800}, {500, 1400}, {-300, 700}};
    TCDrawPoly closed;
    closed.SetAsPoly(five);
    closed.SetFlagA(1);
    EXPECT_EQ(Count(Prepare(closed)->first), 16);
    TCDrawPoly open;
    open.SetAsPoly(five);
    EXPECT_EQ(Count(Prepare(open)->first), 13);

    // A pie: the arc's chain, then the two radii as straight spans (6 points more).
    TCDrawPie pie;
    pie.SetAsPie({1440, 0}, {0, -1440}, {0, 0});
    p = Prepare(pie);
    const std::vector<TPoint>& pts = pie.GetPoints();
    std::vector<TPoint> dev(pts.begin(), pts.end() - 1);
    for (TPoint& q : dev)
        q = {fw::MulDiv(q.x, 96, 1440), fw::MulDiv(q.y, 96, 1440)};
    TCPathFlattener arc;
    arc.SetOpenSpline(dev.data(), int(dev.size()), 3);
    EXPECT_EQ(Count(p->first), arc.m_writeIndex + 6);
    EXPECT_EQ(p->first.m_points[size_t(arc.m_writeIndex) + 2], (TPoint{0, 0}));
    EXPECT_EQ(p->first.m_points[size_t(arc.m_writeIndex) + 5], p->first.m_points[0]);
}

TEST(DrawOutline, PenWidthChoosesTheForm)
{
    struct Case {
        int32_t kind;
        int32_t width;
        bool bezier;
        int count;
    };
    // 31 twips are 0.5 mm, 32 just above; lines then go polyline, ellipses stay curves.
    const Case cases[] = {{TCDrawObj::kLine, 31, true, 4},
                          {TCDrawObj::kLine, 32, false, 2},
                          {TCDrawObj::kPoly, 32, false, 3},
                          {TCDrawObj::kEllipse, 400, true, -2}};
    for (const Case& c : cases) {
        std::unique_ptr<TCDrawObj> obj;
        if (c.kind == TCDrawObj::kLine) {
            obj = std::make_unique<TCDrawLine>();
            obj->SetAsLine({0, 0}, {1440, 1440});
        } else if (c.kind == TCDrawObj::kPoly) {
            obj = std::make_unique<TCDrawPoly>();
            obj->SetAsPoly({{0, 0}, {1440, 0}, {0, 1440}});
        } else {
            obj = std::make_unique<TCDrawEllipse>();
            obj->SetAsEllipse({0, 0, 2880, 1440});
        }
        auto p = Prepare(*obj, c.width);
        EXPECT_EQ(p->first.m_bezierForm, c.bezier) << c.kind << " " << c.width;
        if (c.count > 0)
            EXPECT_EQ(Count(p->first), c.count) << c.kind << " " << c.width;
        else
            EXPECT_EQ(Count(p->first), 1 + 3 * 12 * 8) << c.kind << " " << c.width;
    }
}

TEST(DrawOutline, ClosedKindsDrawNoArrowheads)
{
    TCDrawPoly closed;
    closed.SetAsPoly({{0, 0}, {1000, 0}, {500, 800}});
    closed.SetFlagA(1);
    closed.SetArrowStyles(1, 3);
    auto p = Prepare(closed);
    EXPECT_EQ(p->start.m_style, 0);
    EXPECT_EQ(p->end.m_style, 0);
    EXPECT_EQ(Count(p->second), Count(p->first));
    // The object keeps its own, so reopening the polygon brings them back.
    EXPECT_EQ(closed.GetStartArrow(), 1);
    EXPECT_EQ(closed.GetEndArrow(), 3);

    TCDrawPoly open;
    open.SetAsPoly({{0, 0}, {1000, 0}, {500, 800}});
    open.SetArrowStyles(1, 3);
    p = Prepare(open);
    EXPECT_EQ(p->start.m_style, 1);
    EXPECT_EQ(p->end.m_style, 3);
    EXPECT_EQ(Count(p->second), 3 * 5 - 2);
}

TEST(DrawOutline, PointCountsThatDoNotFitTheKindBuildNothing)
{
    TCDrawLine line;
    line.SetPoints({{0, 0}});
    TCDrawRectangle rect;
    rect.SetPoints({{0, 0}, {10, 0}, {10, 10}});
    TCDrawArc arc;
    arc.SetPoints({{0, 0}, {10, 0}});
    TCDrawPoly poly;
    poly.SetPoints({{0, 0}});
    for (TCDrawObj* obj : std::initializer_list<TCDrawObj*>{&line, &rect, &arc, &poly}) {
        EXPECT_FALSE(obj->PointCountFitsKind()) << obj->GetKind();
        const std::vector<TPoint> before = obj->GetPoints();
        auto p = Prepare(*obj);
        EXPECT_EQ(p->first.ValidPointCount(), 0) << obj->GetKind();
        EXPECT_EQ(p->second.ValidPointCount(), 0) << obj->GetKind();
        EXPECT_EQ(obj->GetPoints(), before);
        EXPECT_TRUE(obj->TakeDevicePoints().empty());
    }
}

TEST(DrawOutline, ExtentIsTheBoxOfTheTurnedCorners)
{
    TCDrawRectangle r;
    r.SetAsRectangle({0, 0}, {1440, 720});
    r.Rotate(30, nullptr);
    TCDrawContext ctx;
    TRect out;
    const TRect plain = r.ZoomCorners(out, nullptr, ctx, 1440, 0);
    r.SetPen(9, 400, 0, 0, 0, 0);
    r.SetArrowStyles(1, 1);
    r.SetShade(0, 1, 100, 100, 1);
    EXPECT_EQ(r.ZoomCorners(out, nullptr, ctx, 1440, 0), plain);
    std::vector<TPoint> c = r.GetCorners();
    for (TPoint& p : c)
        p = {fw::MulDiv(p.x + 1440, 96, 1440), fw::MulDiv(p.y, 96, 1440)};
    EXPECT_EQ(plain, BoxOfPoints(c.data(), c.size()));
}

TEST(DrawOutline, FrameOutlinePolygonsOfATurnedPie)
{
    TCFrame frame;
    frame.m_type = TCFrame::kPie;
    frame.m_rect = {1440, 2880, 4320, 5760};
    auto pie = std::make_unique<TCDrawPie>();
    pie->SetAsPie({2880, 1440}, {1440, 0}, {1440, 1440});
    pie->Rotate(30, nullptr);
    TCDrawPie* obj = pie.get();
    frame.SetContent(std::move(pie));

    TCDrawContext ctx;
    ctx.originX = 7;
    std::vector<TPoint> points{{-5, -5}};
    std::vector<int32_t> counts{1};
    ASSERT_TRUE(frame.GetOutlinePolygons(points, counts, ctx, false));
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(size_t(counts[1]) + 1, points.size());
    const std::vector<TPoint> outline(points.begin() + 1, points.end());

    // The pie's device outline as a Bezier chain (what the picture drawing reads it as): its
    // arc, then the legs through the centre back to the first point.
    const std::vector<TPoint>& p = obj->GetPoints();
    auto device = [&](TPoint q) {
        return TPoint{fw::MulDiv(q.x + 1440, 96, 1440) + 7, fw::MulDiv(q.y + 2880, 96, 1440)};
    };
    EXPECT_EQ(outline.front(), device(p.front()));
    EXPECT_EQ(outline.back(), outline.front());
    EXPECT_EQ(outline[outline.size() - 4], device(p.back()));
    // The object is as it was, zoom aside.
    EXPECT_EQ(obj->GetPoints(), p);
    // A classic metafile takes the zoomed point form, one pixel in.
    std::vector<TPoint> flat;
    std::vector<int32_t> flatCounts;
    ASSERT_TRUE(frame.GetOutlinePolygons(flat, flatCounts, ctx, true));
    ASSERT_EQ(flatCounts.size(), 1u);
    EXPECT_EQ(flat.front(), (TPoint{device(p.front()).x + 1, device(p.front()).y + 1}));

    TCFrame empty;
    empty.m_type = TCFrame::kTextBox;
    std::vector<TPoint> none;
    std::vector<int32_t> noCounts;
    EXPECT_FALSE(empty.GetOutlinePolygons(none, noCounts, ctx, false));
}
