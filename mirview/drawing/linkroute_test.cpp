// Connectors: elbow routes by side, copies of the routing, ends snapping to and following an
// auto-shape's sites, the record kept byte for byte, and the tracking outline erasing itself.
#include "drawing/linker.h"

#include <gtest/gtest.h>

#include <QImage>

#include "docfile/zeldoc.h"
#include "drawing/geomhelpers.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "drawing/viewpage_testing.h"
#include "model/modeltest_p.h"
#include "shapes/template.h"
#include "view/tracking.h"

namespace {

using Route = std::vector<TPoint>;

} // namespace

TEST(LinkRoute, RoutesBySideAndStubs)
{
    // small picks stubs of 20 units in place of 250. pointDefined sets state flag 1, which moves
    // the bend from the midpoint to the end of the start stub. Sides are numbered 1 top, 2 right,
    // 3 bottom, 4 left, with y growing downwards.
    struct Case {
        const char* what;
        TPoint s, e;
        bool small, pointDefined;
        Route route;
        int32_t startSide, endSide;
    };
    // Between x 2000 and x 0 the bend lies at (2000 + 0) / 2 = 1000, or with the flag at 2000 -
    // 250 = 1750. With both ends on one point the stubs reach x 1250 and x 750, and the route
    // joins them 250 higher up.
    const Case cases[] = {
        {"same point", {1000, 1000}, {1000, 1000}, false, false,
         {{1000, 1000}, {1250, 1000}, {1250, 750}, {750, 750}, {750, 1000}, {1000, 1000}}, 2, 4},
        {"level, to the right", {0, 0}, {1000, 0}, false, false, {{0, 0}, {1000, 0}}, 2, 4},
        {"359.6 degrees is right", {0, 0}, {1000, 7}, false, false, {{0, 0}, {500, 0}, {500, 7}, {1000, 7}}, 2, 4},
        {"left to right, midway", {2000, 0}, {0, 1000}, false, false,
         {{2000, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, 4, 2},
        {"left to right, edited: at the start stub", {2000, 0}, {0, 1000}, false, true,
         {{2000, 0}, {1750, 0}, {1750, 1000}, {0, 1000}}, 4, 2},
        {"preview stubs", {0, 0}, {0, 0}, true, false, {{0, 0}, {20, 0}, {20, -20}, {-20, -20}, {-20, 0}, {0, 0}}, 2, 4},
        {"upwards", {0, 1000}, {0, 0}, false, false, {{0, 1000}, {0, 0}}, 1, 3},
    };
    for (const Case& c : cases) {
        TCLinker l;
        l.SetStateFlag(c.pointDefined ? 1 : 0);
        l.RouteElbows(c.s.x, c.s.y, c.e.x, c.e.y, c.small);
        EXPECT_EQ(l.GetPoints(), c.route) << c.what;
        EXPECT_EQ(l.m_startSide, c.startSide) << c.what;
        EXPECT_EQ(l.m_endSide, c.endSide) << c.what;
        const int32_t d = c.small ? 20 : 250;
        EXPECT_EQ(l.m_middleOffset, (TPoint{d, d})) << c.what;
        // The box spans the whole route, not just its two ends: the same-point case gives 750 to
        // 1250 across and 750 to 1000 down. Corners run clockwise from the top left.
        const TRect box = BoxOfPoints(c.route.data(), c.route.size());
        EXPECT_EQ(l.GetCorners(), (Route{{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom},
                                         {box.left, box.bottom}}))
            << c.what;
    }

    // An attached end keeps its side; one out of range is routed as the bottom.
    TCLinker attached;
    // A nonzero frame id marks the start as attached, so its side comes from m_startSide and not
    // from the direction. The end is still free and gets its side from the direction.
    attached.m_startFrameId = 7;
    attached.m_startSide = 9;
    attached.RouteElbows(0, 0, 1000, 1000, false);
    EXPECT_EQ(attached.m_startSide, 3);
    EXPECT_EQ(attached.m_endSide, 4);
    EXPECT_EQ(attached.GetPoints(), (Route{{0, 0}, {0, 1000}, {1000, 1000}}));
    // Stubs are offsets from their own end, not positions: the end stub lies at (1000 - 250, 1000)
    // = (750, 1000).
    EXPECT_EQ(attached.m_startStub, (TPoint{0, 250}));
    EXPECT_EQ(attached.m_endStub, (TPoint{-250, 0}));
}

// The values are set by hand after routing, so that a copy which routed again would show: routing
// gives a middle offset of {250, 250}, not {40, 60}.
TEST(LinkRoute, CopyRoutingTakesTheObjectAndTheSevenValues)
{
    TCLinker src;
    src.RouteElbows(0, 0, 3000, 2000, false);
    src.m_startFrameId = 11;
    src.m_endFrameId = 12;
    src.m_startSide = 1;
    src.m_endSide = 4;
    src.m_startStub = {0, -250};
    src.m_endStub = {-250, 0};
    src.m_middleOffset = {40, 60};
    src.SetPen(3, 30, 0xFF, 0, 1, 0);
    TCLinker dst;
    dst.CopyRouting(src);
    EXPECT_EQ(dst.GetPoints(), src.GetPoints());
    EXPECT_EQ(dst.GetCorners(), src.GetCorners());
    EXPECT_EQ(dst.m_startFrameId, 11);
    EXPECT_EQ(dst.m_endFrameId, 12);
    EXPECT_EQ(dst.m_startSide, 1);
    EXPECT_EQ(dst.m_endSide, 4);
    EXPECT_EQ(dst.m_startStub, (TPoint{0, -250}));
    EXPECT_EQ(dst.m_endStub, (TPoint{-250, 0}));
    EXPECT_EQ(dst.m_middleOffset, (TPoint{40, 60}));
    EXPECT_EQ(dst.m_pen.m_width, 30);
    // Handles out of range change nothing.
    const Route before = dst.GetPoints();
    dst.MoveHandle({5, 5}, 99);
    dst.MoveHandle({5, 5}, -1);
    EXPECT_EQ(dst.GetPoints(), before);
}

TEST(LinkRoute, RecordKeepsTheRouteByteForByte)
{
    TCLinker l;
    l.RouteElbows(0, 0, 3000, 2000, false);
    // An edited middle and attached ends whose sites moved since: the stored route stays.
    l.MoveHandle({1234, 0}, 1);
    // Set directly, without AttachEnd: the test makes no frames with these ids, so loading has to
    // work from the record alone.
    l.m_startFrameId = 5;
    l.m_endFrameId = 6;
    l.m_startSide = 2;
    l.m_endSide = 1;
    l.m_middleOffset = {-30, 70};
    const std::vector<uint8_t> bytes = modeltest::Store([&](fw::Archive& ar) { l.Serialize(ar); });
    TCLinker back;
    modeltest::Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetPoints(), l.GetPoints());
    EXPECT_EQ(back.m_startFrameId, 5);
    EXPECT_EQ(back.m_middleOffset, (TPoint{-30, 70}));
    // Comparing the whole record covers stored fields that have no check of their own, such as the
    // sides and the end's frame id.
    EXPECT_EQ(modeltest::Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

namespace {

// A page with an auto-shape of four sites (left, top, right, bottom middles) and connectors.
class LinkShapes : public ::testing::Test {
protected:
    LinkShapes()
    {
        // The frame measures 1000 by 1000, so site coordinates read directly as offsets from its
        // top left corner: the left site {0, 500} is at (3000, 3500) on the page.
        m_shapeFrame = AddShape({3000, 3000, 4000, 4000}, 4);
        m_shape = ShapeOfFrame(m_shapeFrame);
    }

    TCFrame* AddShape(const TRect& r, int sites)
    {
        TCFrame* f = m_t.AddFrame(m_page, TCFrame::kTextBox, m_t.doc.GetBodyAnchoredFrames());
        f->SetFrameRect(r);
        auto shape = std::make_unique<TCTemplate>();
        const Route all{{0, 500}, {500, 0}, {1000, 500}, {500, 1000}, {250, 250}};
        const int32_t sides[4] = {TCLinker::kLeft, TCLinker::kTop, TCLinker::kRight, TCLinker::kBottom};
        shape->m_sitePoints.assign(all.begin(), all.begin() + sites);
        // Four sides are copied even for a shape with fewer points, so a filled side entry does
        // not show that the site exists.
        std::copy(sides, sides + 4, shape->m_siteSides);
        f->SetGrapAtt(std::move(shape));
        return f;
    }

    // A free connector from a to b (page units).
    TCFrame* AddConnector(TPoint a, TPoint b)
    {
        TCFrame* f = m_t.AddFrame(m_page, TCFrame::kConnector, m_t.doc.GetBodyAnchoredFrames());
        auto l = std::make_unique<TCLinker>();
        // The frame is the bounding box of the two ends and is set before routing, because the
        // route is stored relative to its top left corner. From (1000, 3500) to (2000, 3500) the
        // route runs from (0, 0) to (1000, 0).
        f->SetFrameRect({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
        l->RouteElbows(a.x - f->m_rect.left, a.y - f->m_rect.top, b.x - f->m_rect.left, b.y - f->m_rect.top, false);
        f->SetContent(std::move(l));
        return f;
    }
    static TCLinker* Link(TCFrame* f) { return dynamic_cast<TCLinker*>(f->GetContent()); }
    // Undoes the shift made in AddConnector, so ends can be compared on the page even after an
    // edit has changed the frame's rectangle.
    static TPoint PageEnd(TCFrame* f, bool start)
    {
        const Route& p = Link(f)->GetPoints();
        const TPoint q = start ? p.front() : p.back();
        return {q.x + f->m_rect.left, q.y + f->m_rect.top};
    }
    // Asks the shape, not the connector, as the two keep separate records of an attachment; 0
    // means not listed.
    int32_t ListedSide(int32_t connectorId) const { return m_shape->GetAttachedSide(connectorId); }

    // Declared first because the three members below are initialised from it, and members are
    // built in order of declaration.
    TCViewPage m_view;
    TestDoc& m_t = m_view.t;
    TCZelOp* m_op = m_view.op;
    TCPage* m_page = m_view.page;
    TCFrame* m_shapeFrame = nullptr;
    TCTemplate* m_shape = nullptr;
};

} // namespace

TEST_F(LinkShapes, SitesSnapWithinTheFrameDistanceOrThreeViewPixels)
{
    EXPECT_EQ(m_shape->FindSiteAt(1040, 500, 45), 2);
    EXPECT_EQ(m_shape->FindSiteAt(1046, 500, 45), -1);
    TPoint p{40, 500};
    // The 1 reports success and is no site index: the point moved to {0, 500}, which is site 0.
    EXPECT_EQ(m_shape->SnapToSite(p, 45), 1);
    EXPECT_EQ(p, (TPoint{0, 500}));
    TPoint site;
    EXPECT_TRUE(m_shape->GetSitePoint(site, 3));
    EXPECT_EQ(site, (TPoint{500, 1000}));

    // 40 units off the left site: the frame's 45 attach it.
    TCFrame* c = AddConnector({1000, 3500}, {2000, 3500});
    // The last handle is the end of the route. Attaching has to update both the connector and the
    // shape's list, while the start stays put on the page.
    Link(c)->MoveHandleInFrame(*c, {2960, 3500}, Link(c)->GetLastHandleIndex());
    EXPECT_EQ(Link(c)->m_endFrameId, m_shapeFrame->m_id);
    EXPECT_EQ(PageEnd(c, false), (TPoint{3000, 3500}));
    EXPECT_EQ(PageEnd(c, true), (TPoint{1000, 3500}));
    EXPECT_EQ(ListedSide(c->m_id), TCLinker::kLeft);
    EXPECT_EQ(Link(c)->m_endSide, TCLinker::kLeft);

    // At 200 % three pixels are 22 units: 40 off stays free.
    m_op->m_zoom = 200;
    TCFrame* d = AddConnector({1000, 5000}, {2000, 5000});
    Link(d)->MoveHandleInView(m_op, *d, {2960, 3500}, Link(d)->GetLastHandleIndex());
    EXPECT_EQ(Link(d)->m_endFrameId, 0);
    EXPECT_EQ(PageEnd(d, false), (TPoint{2960, 3500}));
    EXPECT_EQ(ListedSide(d->m_id), 0);
    Link(d)->MoveHandleInView(m_op, *d, {3010, 3490}, Link(d)->GetLastHandleIndex());
    EXPECT_EQ(Link(d)->m_endFrameId, m_shapeFrame->m_id);
    EXPECT_EQ(PageEnd(d, false), (TPoint{3000, 3500}));
}

TEST_F(LinkShapes, AttachedEndsFollowTheShapeAndAreFreedWhenItGoes)
{
    TCFrame* snapped = AddConnector({1000, 1000}, {2000, 1000});
    Link(snapped)->MoveHandleInFrame(*snapped, {3020, 3490}, Link(snapped)->GetLastHandleIndex());
    ASSERT_EQ(Link(snapped)->m_endFrameId, m_shapeFrame->m_id);

    // AttachEnd lists the site's side, not its index: site 0 is the left side (4).
    TCFrame* joined = AddConnector({1000, 6000}, {2000, 7000});
    // The last argument picks which end to attach; 1 is the end, so the start has to stay where it
    // was.
    ASSERT_TRUE(Link(joined)->AttachEnd(*m_shapeFrame, 0, *joined, 1));
    EXPECT_EQ(ListedSide(joined->m_id), TCLinker::kLeft);
    EXPECT_EQ(Link(joined)->m_endFrameId, m_shapeFrame->m_id);
    EXPECT_EQ(Link(joined)->m_endSide, TCLinker::kLeft);
    EXPECT_EQ(PageEnd(joined, false), (TPoint{3000, 3500}));
    EXPECT_EQ(PageEnd(joined, true), (TPoint{1000, 6000}));

    // While the document holds its connectors, nothing follows.
    m_shapeFrame->SetFrameRect({3500, 3200, 4500, 4200});
    m_t.doc.m_connectorHold = 1;
    m_shape->FollowConnectors(m_op, *m_shapeFrame, 0);
    EXPECT_EQ(PageEnd(snapped, false), (TPoint{3000, 3500}));
    m_t.doc.m_connectorHold = 0;
    m_shape->FollowConnectors(m_op, *m_shapeFrame, 0);
    // The shape moved by (500, 200) and its left site with it, from (3000, 3500) to (3500, 3700).
    EXPECT_EQ(PageEnd(snapped, false), (TPoint{3500, 3700}));
    EXPECT_EQ(PageEnd(joined, false), (TPoint{3500, 3700}));
    EXPECT_EQ(PageEnd(snapped, true), (TPoint{1000, 1000}));
    EXPECT_EQ(PageEnd(joined, true), (TPoint{1000, 6000}));
    EXPECT_EQ(Link(snapped)->m_endFrameId, m_shapeFrame->m_id);

    // The shape goes: both connectors forget it, and its list empties.
    EXPECT_EQ(m_shape->DetachAllConnectors(&m_t.doc, *m_shapeFrame), 1);
    // The 1 returned above is not a count, as two connectors were attached.
    EXPECT_EQ(Link(snapped)->m_endFrameId, 0);
    EXPECT_EQ(Link(joined)->m_endFrameId, 0);
    EXPECT_FALSE(m_shape->HasAttachments());
}

TEST_F(LinkShapes, SitesPastTheShapesOnesFailTheCall)
{
    TCFrame* two = AddShape({8000, 3000, 9000, 4000}, 2);
    TCFrame* c = AddConnector({1000, 1000}, {2000, 1000});
    const Route before = Link(c)->GetPoints();
    // Two sites have the indices 0 and 1, so 2 is the first to fail. A failed call must change
    // nothing: no frame id, no route, no entry in the shape's list.
    EXPECT_FALSE(Link(c)->AttachEnd(*two, 2, *c, 1));
    EXPECT_FALSE(Link(c)->AttachEnd(*two, 3, *c, 1));
    EXPECT_EQ(Link(c)->m_endFrameId, 0);
    EXPECT_EQ(Link(c)->GetPoints(), before);
    EXPECT_FALSE(ShapeOfFrame(two)->HasAttachments());
    TPoint p;
    EXPECT_FALSE(ShapeOfFrame(two)->GetSitePoint(p, 2));
    // A fifth site does not count.
    TCFrame* five = AddShape({8000, 6000, 9000, 7000}, 5);
    // The point is exactly on the fifth site, at distance 0, and still nothing is found.
    EXPECT_EQ(ShapeOfFrame(five)->FindSiteAt(250, 250, 45), -1);
    // A frame without an auto-shape has no sites.
    EXPECT_FALSE(Link(c)->AttachEnd(*c, 0, *c, 0));
}

TEST_F(LinkShapes, TrackingOutlineDrawnTwiceLeavesTheImageAsItWas)
{
    TCFrame* c = AddConnector({1000, 1000}, {2000, 1000});
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(0xFFFFFFFF);
    // Scattered coloured pixels check that the erasing also restores colours other than the white
    // ground.
    for (int i = 0; i < 600; i += 13)
        image.setPixel(i, (i * 7) % 600, 0xFF336699);
    const QImage before = image.copy();
    struct Case {
        bool newConnector;
        TCFrame* target;
        QPoint from, to;
    };
    for (const Case& k : {Case{true, nullptr, {80, 90}, {300, 260}}, Case{false, m_shapeFrame, {90, 70}, {250, 280}},
                          Case{false, nullptr, {90, 70}, {400, 120}}}) {
        TCTrackingLink link;
        link.page = m_page;
        link.connector = k.newConnector ? nullptr : c;
        link.endIndex = 1;
        link.target = k.target;
        // The mouse handlers draw the outline inverting, so that a second drawing erases it.
        {
            fw::PainterDC dc(&image);
            dc.SetROP2(fw::R2_NOT);
            DrawTrackingOutline(*m_op, dc, link, k.from, k.to, false, k.newConnector);
        }
        // Without this check an outline that drew nothing would pass the last one.
        EXPECT_NE(image, before) << k.newConnector;
        {
            // Inverting a pixel twice gives back its old value, so the second drawing needs the
            // same arguments and raster operation as the first.
            fw::PainterDC dc(&image);
            dc.SetROP2(fw::R2_NOT);
            DrawTrackingOutline(*m_op, dc, link, k.from, k.to, false, k.newConnector);
        }
        EXPECT_EQ(image, before) << k.newConnector;
    }
}
