// Auto-shapes in a document: a connector attached to a border's site follows the shape through
// a resize and keeps shape, sites and attachment through save and reopen; a text box shaped as
// a box takes its text insets from the shape and its outline follows the frame as it grows,
// through the slots the start-up installs.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "drawing/linker.h"
#include "drawing/viewpage_testing.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "layout/framefit.h"
#include "model/framegeom.h"
#include "shapes/border.h"

namespace {

class ShapeLinks : public ::testing::Test {
protected:
    TCFrame* AddBox(const TRect& r)
    {
        TCFrame* f = m_t.AddFrame(m_page, TCFrame::kTextBox, m_t.doc.GetBodyAnchoredFrames());
        f->SetFrameRect(r);
        auto shape = std::make_unique<TCBorder>();
        shape->CreateShape({0, 0, r.Width(), r.Height()}, 200);
        f->SetGrapAtt(std::move(shape));
        return f;
    }
    TCFrame* AddConnector(TPoint a, TPoint b)
    {
        TCFrame* f = m_t.AddFrame(m_page, TCFrame::kConnector, m_t.doc.GetBodyAnchoredFrames());
        auto l = std::make_unique<TCLinker>();
        f->SetFrameRect({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
        l->RouteElbows(a.x - f->m_rect.left, a.y - f->m_rect.top, b.x - f->m_rect.left, b.y - f->m_rect.top, false);
        f->SetContent(std::move(l));
        return f;
    }
    static TCLinker* Link(TCFrame* f) { return dynamic_cast<TCLinker*>(f->GetContent()); }
    static TPoint PageEnd(TCFrame* f)
    {
        const TPoint q = Link(f)->GetPoints().back();
        return {q.x + f->m_rect.left, q.y + f->m_rect.top};
    }

    TCViewPage m_view;
    TestDoc& m_t = m_view.t;
    TCPage* m_page = m_view.page;
};

} // namespace

TEST_F(ShapeLinks, ConnectorFollowsTheBorderAndAllOfItSurvivesSaving)
{
    TCFrame* box = AddBox({3000, 3000, 5000, 4000});
    auto* shape = dynamic_cast<TCBorder*>(box->GetGrapAtt());
    ASSERT_NE(shape, nullptr);
    TCFrame* c = AddConnector({1000, 1000}, {2000, 1500});
    // Site 2 is the right middle, side 2.
    ASSERT_TRUE(Link(c)->AttachEnd(*box, 2, *c, 1));
    EXPECT_EQ(shape->GetAttachedSide(c->m_id), 2);
    EXPECT_EQ(PageEnd(c), (TPoint{5000, 3500}));

    // Twice as wide and high: the right site moves to (7000, 4000) and the end with it.
    box->SetFrameRect({3000, 3000, 7000, 5000});
    shape->ResizeAndFollow(*box, {0, 0, 4000, 2000}, 0);
    EXPECT_EQ(shape->m_sitePoints, (std::vector<TPoint>{{0, 1000}, {2000, 0}, {4000, 1000}, {2000, 2000}}));
    EXPECT_EQ(PageEnd(c), (TPoint{7000, 4000}));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shapes.mrt"));
    ASSERT_TRUE(m_t.doc.SaveToCompoundFile(path));
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(path));
    TCFrame* box2 = FindDocumentFrame(&reopened, box->m_id);
    TCFrame* c2 = FindDocumentFrame(&reopened, c->m_id);
    ASSERT_NE(box2, nullptr);
    ASSERT_NE(c2, nullptr);
    auto* shape2 = dynamic_cast<TCBorder*>(box2->GetGrapAtt());
    ASSERT_NE(shape2, nullptr);
    EXPECT_EQ(shape2->GetShapeCode(), 200);
    EXPECT_EQ(shape2->m_outline, shape->m_outline);
    EXPECT_EQ(shape2->m_second, shape->m_second);
    EXPECT_EQ(shape2->m_sitePoints, shape->m_sitePoints);
    EXPECT_EQ(shape2->GetAttachedSide(c->m_id), 2);
    EXPECT_EQ(Link(c2)->m_endFrameId, box->m_id);
    EXPECT_EQ(PageEnd(c2), (TPoint{7000, 4000}));
}

TEST_F(ShapeLinks, TextBoxTakesItsInsetsFromTheShapeAndItsOutlineFollows)
{
    TCFrame* box = AddBox({2000, 2000, 4000, 3000});
    auto* shape = dynamic_cast<TCBorder*>(box->GetGrapAtt());
    shape->SetTextMargins(120, 60, 120, 60);
    box->m_insets = {};
    // The shape asks for its margins around the text: the frame grows by them.
    ASSERT_EQ(FitShapeToTextBox(&m_t.doc, m_page, box), 1);
    EXPECT_EQ(box->m_insets, (TRect{120, 60, 120, 60}));
    EXPECT_EQ(box->m_rect, (TRect{2000, 2000, 4240, 3120}));

    // The text filled the box until it grew: the outline is laid out to the new size.
    box->SetFrameRect({2000, 2000, 4240, 4120});
    ASSERT_EQ(FitShapeToTextBox(&m_t.doc, m_page, box), 1);
    EXPECT_EQ(box->m_insets, (TRect{120, 60, 120, 60}));
    EXPECT_EQ(shape->GetFrameRect(), (TRect{0, 0, 2240, 2120}));
    EXPECT_EQ(shape->m_outline.points, (std::vector<TPoint>{{2240, 0}, {2240, 2120}, {0, 2120}, {0, 0}}));
    // Its bounds and outline points reach the frame through the geometry slots.
    TRect extent;
    box->GetExtentRect(extent, 1);
    EXPECT_LE(extent.left, 2000);
    EXPECT_GE(extent.bottom, 4120);
    ASSERT_TRUE(FrameGeomServices().shapeOutlinePoints);
    EXPECT_EQ(FrameGeomServices().shapeOutlinePoints(*box), shape->m_outline.points);
}

TEST_F(ShapeLinks, MarksAndHighlightsDrawnTwiceLeaveTheImage)
{
    fw::gditest::EnsureGuiApp();
    TCFrame* box = AddBox({1440, 1440, 2880, 2880});
    auto* shape = dynamic_cast<TCBorder*>(box->GetGrapAtt());
    TCZelOp* op = m_view.op;
    fw::ImageDC dc(400, 400, 0x306090);
    const QImage before = dc.image().copy();
    // Marks: shown once, a second show changes nothing, hiding gives the image back.
    EXPECT_EQ(shape->ShowSiteMarks(dc, *op, *box), 1);
    const QImage marked = dc.image().copy();
    EXPECT_NE(marked, before);
    shape->ShowSiteMarks(dc, *op, *box);
    EXPECT_EQ(dc.image(), marked);
    EXPECT_EQ(shape->HideSiteMarks(dc, *op, *box), 1);
    EXPECT_EQ(dc.image(), before);
    EXPECT_EQ(shape->HideSiteMarks(dc, *op, *box), 0);
    // The highlight of the right site (1440, 720): found twice, drawn once; leaving erases it.
    EXPECT_EQ(shape->HighlightSiteAt(dc, *op, *box, 1450, 700, 45), 1);
    const QImage lit = dc.image().copy();
    EXPECT_NE(lit, before);
    EXPECT_EQ(shape->HighlightSiteAt(dc, *op, *box, 1440, 720, 45), 1);
    EXPECT_EQ(dc.image(), lit);
    EXPECT_EQ(shape->m_hoverSite, 2);
    EXPECT_EQ(shape->HighlightSiteAt(dc, *op, *box, 700, 700, 45), 0);
    EXPECT_EQ(shape->m_hoverSite, -1);
    EXPECT_EQ(dc.image(), before);
}
