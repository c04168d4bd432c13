// The creators of drawing objects as automation and the readers call them (page points, the
// document's default attributes), and the dispatcher of the creation modes over tracked points.
#include "editing/shapecreate.h"

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "editing/editstate.h"
#include "editing/imageview_testing.h"
#include "editing/mousehit.h"
#include "framework/gdi/testing.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "shapes/template.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "view/viewdoc_testing.h"

namespace {

// Runs the drawing-object creators directly on page points and then through the mode dispatcher.
// The fixture builds a test document and hands its operation object, first page and default
// attributes to each creator. Frames that come back without an owning list are gathered by Keep
// and deleted while the document still exists. The derived fixture adds a view and feeds tracked
// points to CreateShapeByMode, whose frames are not passed to Keep. Expected rectangles are in
// page twips, while the points inside a drawing are relative to its frame.
class ShapeCreate : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(m_doc);
        m_op = m_doc->GetZelOp();
        m_page = m_doc->GetBodyPages()->GetAt(0);
        ASSERT_TRUE(m_page);
        ASSERT_TRUE(m_doc->GetGrapAtt());
    }
    void TearDown() override
    {
        // The loose frames go first, while the page and document they were made on are still
        // alive.
        for (TCFrame* f : m_loose)
            delete f;
        m_doc.reset();
    }
    // A creator's frame is in no list: the test owns it.
    TCFrame* Keep(TCFrame* f)
    {
        // A frame that has a list is left to that list, so it is not deleted twice. Null passes
        // straight through, which lets the test's own assertion report the failed creation.
        if (f && !f->GetOwnerList())
            m_loose.push_back(f);
        return f;
    }
    const TCGrapAtt& Att() const { return *m_doc->GetGrapAtt(); }
    // Gives null both for a null frame and for content that is not a drawing object, so one
    // assertion on the result covers either failure.
    TCDrawObj* Drawing(TCFrame* f) const { return f ? dynamic_cast<TCDrawObj*>(f->GetContent()) : nullptr; }

    viewtest::ScopedOptions m_options;
    std::unique_ptr<CZelDoc> m_doc;
    TCZelOp* m_op = nullptr;
    TCPage* m_page = nullptr;
    std::vector<TCFrame*> m_loose;
};

using Creator = TCFrame* (*)(TCZelOp&, TCPage*, std::vector<TPoint>&, const TCGrapAtt&);

// Both points are the same, so width and height start at zero. Each side grows to 50 from the
// given corner: 1000 becomes 1050 and 1200 becomes 1250.
TEST_F(ShapeCreate, ZeroSizeClosedShapesBecomeFiftyTwipsSquare)
{
    const struct {
        const char* name;
        Creator create;
        uint8_t type;
    } cases[] = {{"rectangle", &CreateRectangleShape, TCFrame::kRectangle},
                 {"rounded rectangle", &CreateRoundRectShape, TCFrame::kRoundRect},
                 {"ellipse", &CreateEllipseShape, TCFrame::kEllipse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TPoint> points{{1000, 1200}, {1000, 1200}};
        TCFrame* f = Keep(c.create(*m_op, m_page, points, Att()));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->m_type, c.type);
        EXPECT_EQ(f->m_rect, (TRect{1000, 1200, 1050, 1250}));
        ASSERT_TRUE(Drawing(f));
        // The drawing's own rectangle starts at zero because it is measured from the frame's
        // corner, not from the page.
        EXPECT_EQ(Drawing(f)->GetFrameRect(), (TRect{0, 0, 50, 50}));
    }
    std::vector<TPoint> points{{1, 2}, {3, 4}};
    EXPECT_FALSE(CreateRectangleShape(*m_op, nullptr, points, Att())) << "no page";
}

// The first point is the lower right one, so a creator that sorted the points would fail here.
// Relative to the frame corner (1000, 1000) the start is (3000 - 1000, 2500 - 1000) = (2000, 1500)
// and the end is (0, 0).
TEST_F(ShapeCreate, ALineKeepsItsDirectionAndItsArrowheads)
{
    const struct {
        Creator create;
        int32_t start, end;
    } cases[] = {{&CreateLineShape, 0, 0}, {&CreateArrowLineShape, 0, 1}, {&CreateDoubleArrowLineShape, 1, 1}};
    for (const auto& c : cases) {
        // Numbers the cases 0, 1 and 3 from their two arrowhead values.
        SCOPED_TRACE(c.start * 2 + c.end);
        std::vector<TPoint> points{{3000, 2500}, {1000, 1000}};
        TCFrame* f = Keep(c.create(*m_op, m_page, points, Att()));
        ASSERT_TRUE(f && Drawing(f));
        EXPECT_EQ(f->m_type, TCFrame::kLine);
        EXPECT_EQ(f->m_rect, (TRect{1000, 1000, 3000, 2500}));
        EXPECT_EQ(Drawing(f)->GetPoints(), (std::vector<TPoint>{{2000, 1500}, {0, 0}}));
        // Starting at -1, which no case expects, shows that both values were really written.
        int32_t start = -1, end = -1;
        Drawing(f)->GetArrowStyles(start, end);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

// The same ellipse is made twice from a left edge at -500: as an interactive shape it is cut to 0,
// and with programEdit set it stays at -500.
TEST_F(ShapeCreate, InteractiveShapesAreCutToThePaperButImportedOnesKeepTheirPlace)
{
    std::vector<TPoint> points{{-500, 1000}, {2000, 3000}};
    TCFrame* cut = Keep(CreateEllipseShape(*m_op, m_page, points, Att()));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->m_rect.left, 0);
    {
        // The flag is shared editing state, so it is held only for this block and does not leak
        // into later tests.
        TCScopedEditFlag importing(EditState().programEdit, true);
        // A fresh list is needed because the creators take the points by non-const reference and
        // may change them.
        std::vector<TPoint> again{{-500, 1000}, {2000, 3000}};
        TCFrame* kept = Keep(CreateEllipseShape(*m_op, m_page, again, Att()));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->m_rect.left, -500);
    }
}

// The radius is |3000 - 2000| = 1000, so the frame spans 2000 - 1000 to 2000 + 1000 each way. Had
// the last point set it, the radius would be 300 and the frame would run from 1700 to 2300.
TEST_F(ShapeCreate, APieTakesItsRadiusFromTheFirstPointOnly)
{
    // Centre (2000, 2000); the first point 1000 away, the last only 300 away.
    std::vector<TPoint> points{{3000, 2000}, {2000, 2000}, {2000, 2300}};
    TCFrame* f = Keep(CreatePieShape(*m_op, m_page, points, Att()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_type, TCFrame::kPie);
    EXPECT_EQ(f->m_rect, (TRect{1000, 1000, 3000, 3000}));
    std::vector<TPoint> two{{3000, 2000}, {2000, 2000}};
    EXPECT_FALSE(CreatePieShape(*m_op, m_page, two, Att())) << "a pie needs exactly three points";
}

// Bit 0 of kind asks for a closed shape and bit 1 for a curve, so 0 to 3 covers all four
// combinations.
TEST_F(ShapeCreate, PolygonKindsSetTheClosedAndCurveFlagsAndThePointsBecomeRelative)
{
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<TPoint> points{{1000, 2000}, {3000, 1500}, {2000, 4000}};
        TCFrame* f = Keep(CreatePolygonShape(*m_op, m_page, points, kind & 1, kind & 2, Att()));
        ASSERT_TRUE(f && Drawing(f));
        EXPECT_EQ(f->m_rect, (TRect{1000, 1500, 3000, 4000}));
        EXPECT_EQ(Drawing(f)->GetFlagA(), kind & 1);
        // kind & 2 yields 2 but reaches the creator as a bool, so the stored flag is compared with
        // 1.
        EXPECT_EQ(Drawing(f)->GetFlagB(), (kind & 2) ? 1 : 0);
        // The frame's corner is (1000, 1500), the smallest x and y of the three points, so (1000,
        // 2000) turns into (0, 500).
        EXPECT_EQ(points.front(), (TPoint{0, 500})) << "the caller's list is made relative";
    }
}

TEST_F(ShapeCreate, AConnectorIsRoutedBetweenItsEndsAndAttachedToNothing)
{
    std::vector<TPoint> points{{1000, 1000}, {4000, 3000}};
    TCFrame* f = Keep(CreateLinkerShape(*m_op, m_page, points, Att()));
    ASSERT_TRUE(f && Drawing(f));
    EXPECT_EQ(f->m_type, TCFrame::kConnector);
    const std::vector<TPoint>& route = Drawing(f)->GetPoints();
    // Guards front() and back() below. The number of bends is left open; only the two ends are
    // pinned down.
    ASSERT_GE(route.size(), 2u);
    // Route points are relative to the frame, so its corner is added back before comparing with
    // page points.
    EXPECT_EQ((TPoint{route.front().x + f->m_rect.left, route.front().y + f->m_rect.top}), (TPoint{1000, 1000}));
    EXPECT_EQ((TPoint{route.back().x + f->m_rect.left, route.back().y + f->m_rect.top}), (TPoint{4000, 3000}));
}

TEST_F(ShapeCreate, AutoShapesTakeTheirFamilyAndSomeBordersAreWhite)
{
    TCGrapAtt att;
    // Works on a copy, so the changed fill colour does not reach the document's default
    // attributes.
    att.CopyFrom(Att());
    att.SetFillForeColor(0x123456);
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    const struct {
        int code;
        // Codes 201 and 100 share the border tag, yet only 201 swaps the requested fill for white.
        // The family alone therefore does not decide the fill.
        uint32_t tag;
        uint32_t fill;
    } cases[] = {{201, TCTemplate::kBorderTag, 0xFFFFFF}, {100, TCTemplate::kBorderTag, 0x123456},
                 {300, TCTemplate::kPlacardTag, 0x123456}, {303, TCTemplate::kStarTag, 0x123456},
                 {400, TCTemplate::kTagTag, 0x123456}, {500, TCTemplate::kBlockArrowTag, 0x123456}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<TPoint> points{{1000, 1000}, {3000, 2000}};
        TCFrame* f = Keep(CreateAutoShape(*m_op, m_page, points, att, c.code, defaults));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->m_type, TCFrame::kTextBox);
        auto* shape = dynamic_cast<TCTemplate*>(f->GetGrapAtt());
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->GetShapeTag(), c.tag);
        EXPECT_EQ(shape->GetShapeCode(), c.code);
        EXPECT_EQ(shape->GetFillForeColor(), c.fill);
        // Of the two bits in 0x0C, 0x04 must be set and 0x08 clear.
        EXPECT_EQ(f->m_flags & 0x0C, 0x04u) << "text centred upright";
    }
}

TEST_F(ShapeCreate, AnUnknownShapeCodeGivesAPlainCentredTextBox)
{
    // Read before the call, so the last check can prove that the default paragraph alignment is
    // the same afterwards.
    const int alignment = m_doc->GetDefaultParaAtt()->GetAlignment();
    std::vector<TPoint> points{{1000, 1000}, {3000, 2000}};
    TCFrame* f = Keep(CreateAutoShape(*m_op, m_page, points, Att(), 999, {-1, -1, -1, -1, -1, -1, -1, -1}));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_type, TCFrame::kTextBox);
    EXPECT_FALSE(f->GetGrapAtt()) << "no outline";
    EXPECT_EQ(f->m_insets, (TRect{0, 0, 0, 0}));
    ASSERT_TRUE(f->GetFirstLine());
    // The box's alignment is looked up through its first line's index into the paragraph attribute
    // array, separately from the default checked next.
    EXPECT_EQ(m_doc->GetParaAttArray()->GetAt(f->GetFirstLine()->GetParaAttIndex()).GetAlignment(), 2) << "centred";
    EXPECT_EQ(m_doc->GetDefaultParaAtt()->GetAlignment(), alignment) << "the default is given back";
}

// The dispatcher with tracked points as the trackers leave them.
class ShapeByMode : public ShapeCreate {
protected:
    void SetUp() override
    {
        ShapeCreate::SetUp();
        m_view = std::make_unique<TCImageView>(*m_op, 800, 600);
        // Taken before anything is created, so that a test can count just the frames it added.
        m_before = m_page->GetAnchoredFrameList()->GetCount();
    }
    void TearDown() override
    {
        // The view was built on the document's operation object, so it must go before the base
        // class releases the document.
        m_view.reset();
        ShapeCreate::TearDown();
    }
    // Sets the mouse mode first, because the dispatcher reads the mode from the operation object
    // and only the page and points from the hit.
    TCFrame* ByMode(int mode, std::vector<TPoint> points)
    {
        m_op->m_mouseMode = int16_t(mode);
        TCMouseHit hit;
        hit.page = m_page;
        hit.tracked = std::move(points);
        return m_op->CreateShapeByMode(hit);
    }
    std::unique_ptr<TCImageView> m_view;
    int m_before = 0;
};

TEST_F(ShapeByMode, TextBoxesOfTheToolsAndTheirSizes)
{
    // These flags are shared between calls and a drawn box uses one up, so they are reset to keep
    // earlier tests from affecting the sizes.
    NewTextBoxSizeFlags() = {0, 0};
    TCFrame* small = ByMode(2, {{1000, 1000}, {1300, 1300}});
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->m_flags & 0x2000) << "narrower and lower than 400: grows in width";
    TCFrame* large = ByMode(2, {{1000, 2000}, {3000, 4000}});
    ASSERT_TRUE(large);
    EXPECT_FALSE(large->m_flags & 0x2000);
    // Asks for only 100 by 50, and mode 150 must widen that to at least 400 by 200.
    TCFrame* plain = ByMode(150, {{1000, 5000}, {1100, 5050}});
    ASSERT_TRUE(plain);
    EXPECT_GE(plain->m_rect.Width(), 400);
    EXPECT_GE(plain->m_rect.Height(), 200);
    // Exactly one command was posted over all three boxes.
    EXPECT_EQ(m_view->posted, std::vector<int>{5211});
    EXPECT_EQ(m_page->GetAnchoredFrameList()->GetCount(), m_before + 3);
}

TEST_F(ShapeByMode, ShapesArePlacedOnTopWithTheDocumentsWrapSideButConnectorsAreNot)
{
    // Clears both bits of the 0x30 field before setting 0x20, so the value expected on the frame
    // does not depend on the document's initial flags.
    m_doc->m_flags = (m_doc->m_flags & ~0x30u) | 0x20u;
    TCFrame* rect = ByMode(6, {{1000, 1000}, {2000, 2000}});
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->GetOwnerList(), m_page->GetAnchoredFrameList());
    // The last place in the anchored list is what puts the shape on top.
    EXPECT_EQ(m_page->GetAnchoredFrameList()->GetLast(), rect);
    EXPECT_EQ(rect->m_flags & 0x30, 0x20u);
    EXPECT_TRUE(rect->IsFloating());
    TCFrame* link = ByMode(15, {{1000, 3000}, {3000, 4000}});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->m_flags & 0x30, 0u);
    // With a nonzero object state the dispatcher must give null even for points that worked above.
    // The state is put back to 0 afterwards.
    m_op->m_objectState = 5;
    EXPECT_FALSE(ByMode(6, {{1000, 1000}, {2000, 2000}})) << "not while a tool state is on";
    m_op->m_objectState = 0;
}

TEST_F(ShapeByMode, TheTableToolMakesAFloatingTableOfTheRequestedCells)
{
    TCTableManager* m = m_op->GetTableManager();
    ASSERT_TRUE(m);
    // The row and column counts come from the table manager; the tracked points give only the
    // rectangle.
    m->m_newTableRows = 3;
    m->m_newTableColumns = 2;
    TCFrame* f = ByMode(112, {{1000, 1000}, {5000, 4000}});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_type, TCFrame::kTable);
    EXPECT_TRUE(f->IsFloating());
    CTable* table = TableOfFrame(f);
    ASSERT_TRUE(table);
    int rows = 0;
    for (TCTableRow* r = table->GetFirstRow(); r; r = r->GetNextRow())
        ++rows;
    EXPECT_EQ(rows, 3);
    // The new table must also become the manager's current one.
    EXPECT_EQ(m->m_currentTable, table);
    ASSERT_TRUE(m_doc->m_caret->m_line);
    EXPECT_EQ(m_doc->m_caret->m_line->GetFrame(), table->GetFirstCell()->GetFrame()) << "the caret waits in the first cell";
}

} // namespace
