/*
 * Checks TCFrame's hit tests, corner transforms, fitting, extent rectangles and the pass rules of
 * shape filling. Tests that need a page build one in a local TestDoc and place frames on it with
 * PlainFrame; the others use a bare TCFrame. The geometry hooks are shared through
 * FrameGeomServices(), so a test that needs them fills a TCFrameGeomServices and hands it to a
 * ScopedGeomServices, which acts until the test ends. Expected values can be worked out by hand
 * from the rectangles set just before.
 */
#include "model/framegeom.h"

#include <gtest/gtest.h>

#include "framework/gdi/testing.h"
#include "layout/glyphrun.h"
#include "layout/navigation_testdoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"

namespace {

// Installs geometry hooks for one test and puts the old ones back.
struct ScopedGeomServices {
    // The member initialiser copies the current hooks before the body overwrites them. The whole
    // set is replaced, so a hook the test leaves empty is unset even if it was installed before.
    explicit ScopedGeomServices(TCFrameGeomServices s) : saved(FrameGeomServices()) { FrameGeomServices() = std::move(s); }
    ~ScopedGeomServices() { FrameGeomServices() = saved; }
    TCFrameGeomServices saved;
};

TCFrame* PlainFrame(TestDoc& t, TCPage* page, int type, TRect r)
{
    TCFrame* f = t.AddFrame(page, type);
    f->m_rect = r;
    f->ResetCornersFromRect();
    return f;
}

TEST(FrameGeometry, HitTestsOfHandlesPointsAndColumns)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* box = PlainFrame(t, page, TCFrame::kOleItem, {1000, 1000, 3000, 2000});
    TCFrame* col1 = PlainFrame(t, page, TCFrame::kBodyText, {0, 0, 5000, 8000});
    TCFrame* col2 = PlainFrame(t, page, TCFrame::kBodyText, {6000, 0, 11000, 8000});

    struct Case {
        const char* name;
        TPoint pt;
        int32_t tol;
        int handle;
    } handles[] = {
        {"top-left exact", {1000, 1000}, 10, 1},
        {"top-right 60 beyond with default tolerance", {3060, 1000}, 0, 2},
        {"top-right 61 beyond", {3061, 1000}, 0, -1},
        {"bottom-right", {2990, 1995}, 10, 3},
        {"right middle", {3000, 1500}, 10, 6},
        {"left middle", {1005, 1502}, 10, 8},
        {"inside, no handle", {2000, 1300}, 10, -1},
        {"far away", {9000, 9000}, 10, -1},
    };
    // Tolerance 0 selects the default of 60, which is inclusive: x 3060 is 60 from the corner at
    // 3000 and hits, 3061 misses. Handle 8 sits at (1000, 1500), so (1005, 1502) is well within
    // 10.
    for (const Case& c : handles) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box->HitTestHandle(c.pt, c.tol), c.handle);
    }

    struct HitCase {
        const char* name;
        TCFrame* frame;
        TPoint pt;
        int exact;
        int hit;
    } hits[] = {
        {"inside", box, {2000, 1500}, 1, 1},
        {"on the border", box, {3000, 2000}, 1, 1},
        {"within tolerance", box, {3060, 2000}, 1, 1},
        {"outside", box, {3061, 2000}, 1, 0},
        {"last column takes everything right of it", col2, {20000, 20000}, 0, 1},
        {"last column exact is its rectangle", col2, {20000, 20000}, 1, 0},
        {"not the last column", col1, {5100, 500}, 0, 0},
    };
    // For columns the exact argument decides: with 0 the rightmost column also owns (20000,
    // 20000), with 1 only its own rectangle counts.
    for (const HitCase& c : hits) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.frame->HitTest(nullptr, c.pt, 60, c.exact), c.hit);
    }

    // A column followed by one beside it: points below it belong to the next column.
    EXPECT_EQ(col1->HitTestColumn(nullptr, {2000, 9000}, 60), 0);
    EXPECT_EQ(col2->HitTestColumn(nullptr, {7000, 9000}, 60), 1);
    // Left of the first column still belongs to col1 while the point is not too far down: 8050 is
    // 50 below the bottom at 8000, inside the tolerance of 60.
    EXPECT_EQ(col1->HitTestColumn(nullptr, {-500, 8050}, 60), 1);

    // The odd start value shows that an unknown handle number returns 0 and leaves the point
    // alone. Number 0 is the centre: ((1000 + 3000) / 2, (1000 + 2000) / 2).
    TPoint p{7, 7};
    EXPECT_EQ(box->GetHandlePoint(9, p), 0);
    EXPECT_EQ(p, (TPoint{7, 7}));
    EXPECT_EQ(box->GetHandlePoint(0, p), 1);
    EXPECT_EQ(p, (TPoint{2000, 1500}));
}

TEST(FrameGeometry, CellsHaveNoHandlesAndTablesBesideTablesNone)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    // The point tested is exactly the top-left corner, so the -1 comes from the cell type and not
    // from the distance.
    TCFrame* cell = PlainFrame(t, page, TCFrame::kCellText, {0, 0, 100, 100});
    EXPECT_EQ(cell->HitTestHandle({0, 0}, 5), -1);

    TCFrame* table = PlainFrame(t, page, TCFrame::kTable, {0, 0, 100, 100});
    table->m_flags |= 0x100; // in the text
    TCFrameGeomServices s;
    s.anchorBesideTable = [](TCFrame&) { return true; };
    ScopedGeomServices scope(s);
    EXPECT_EQ(table->HitTestHandle({0, 0}, 5), -1);
}

TEST(FrameGeometry, VerticesOfTextBoxOutline)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* box = PlainFrame(t, page, TCFrame::kTextBox, {100, 100, 1100, 600});
    box->SetGrapAtt(std::make_unique<TCGrapAtt>());
    TCFrameGeomServices s;
    // The result is the zero-based index of the outline point. With the frame at (100, 100), point
    // 2 lies at (600, 600), and (600, 605) is 5 away from it.
    s.shapeOutlinePoints = [](TCFrame&) { return std::vector<TPoint>{{0, 0}, {1000, 0}, {500, 500}}; };
    ScopedGeomServices scope(s);
    EXPECT_EQ(box->HitTestVertex({1100, 100}, 10), 1);
    EXPECT_EQ(box->HitTestVertex({600, 605}, 10), 2);
    EXPECT_EQ(box->HitTestVertex({300, 300}, 10), -1);
    TCFrame* round = PlainFrame(t, page, TCFrame::kRoundRect, {100, 100, 1100, 600});
    EXPECT_EQ(round->HitTestVertex({100, 100}, 10), -1);
}

TEST(FrameGeometry, RotationShearAndMirror)
{
    TCFrame f;
    f.m_rect = {0, 0, 1000, 1000};
    f.ResetCornersFromRect();
    // Turns counter-clockwise on screen, where y grows downwards, about the centre (500, 500): the
    // top-left corner goes to the bottom left, the top-right one to the top left.
    f.Rotate(90, nullptr);
    // pi is taken short of its value, so the products truncate one twip inside.
    EXPECT_EQ(f.m_corners[0], (TPoint{1, 1000}));
    EXPECT_EQ(f.m_corners[1], (TPoint{0, 1}));
    EXPECT_EQ(f.m_refPoint, (TPoint{500, 500}));

    // 350 + 370 = 720 comes back as 0, while 10 - 30 stays -20: a negative angle is not lifted to
    // 340.
    f.m_angle = 350;
    EXPECT_DOUBLE_EQ(f.AddRotation(370), 0);
    f.m_angle = 10;
    EXPECT_DOUBLE_EQ(f.AddRotation(-30), -20);

    TCFrame s;
    s.m_rect = {0, 0, 1000, 1000};
    s.ResetCornersFromRect();
    // The slope is 100 / 1000, so the bottom-left corner, 1000 below the anchor, moves 100 to the
    // right.
    s.Shear(1, 100, 1000, nullptr); // anchor (left, top)
    EXPECT_EQ(s.m_corners[3], (TPoint{100, 1000}));
    EXPECT_EQ(s.m_corners[0], (TPoint{0, 0}));
    s.Shear(2, 0, 1000, nullptr); // a zero divisor leaves the points alone
    EXPECT_EQ(s.m_corners[3], (TPoint{100, 1000}));

    TCFrame m;
    m.m_rect = {0, 0, 1000, 500};
    m.ResetCornersFromRect();
    // Mirroring maps x to left + right - x, and y likewise: 100 becomes 900 within 0..1000, and 50
    // becomes 450 within 0..500.
    m.m_corners[0] = {100, 50};
    m.MirrorCornersHorizontally(m.m_rect);
    m.MirrorCornersVertically(m.m_rect);
    EXPECT_EQ(m.m_corners[0], (TPoint{900, 450}));
}

TEST(FrameGeometry, RotationReadBack)
{
    TCFrame f;
    f.m_rect = {0, 0, 1000, 1000};
    f.ResetCornersFromRect();
    TPoint origin, zero{5, 5};
    // Junk start values show that the outputs are written for an unrotated frame too. The origin
    // returned is corner 3, the bottom left.
    double angle = -1, ratio = -1;
    f.GetRotation(origin, angle, ratio, zero);
    EXPECT_EQ(origin, (TPoint{0, 1000}));
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(ratio, 0);
    EXPECT_EQ(zero, (TPoint{0, 0}));
    // Turned a quarter counter-clockwise on screen: P3 -> P2 points up.
    f.m_corners[3] = {0, 1000};
    f.m_corners[2] = {0, 0};
    f.m_corners[0] = {-1000, 1000};
    f.GetRotation(origin, angle, ratio, zero);
    EXPECT_EQ(angle, 90);
}

TEST(FrameGeometry, RectangleChangesCarryTheCorners)
{
    TCFrame f;
    f.m_type = TCFrame::kRectangle;
    f.m_rect = {0, 0, 1000, 1000};
    f.ResetCornersFromRect();
    // The corners scale with the rectangle: (1000, 1000) times 2 and 0.5 gives (2000, 500).
    f.SetRect({0, 0, 2000, 500});
    EXPECT_EQ(f.m_corners[2], (TPoint{2000, 500}));
    EXPECT_EQ(f.m_corners[0], (TPoint{0, 0}));

    // A horizontal line has no height: its points stay on the new centre line.
    TCFrame line;
    line.m_type = TCFrame::kLine;
    line.m_rect = {0, 100, 1000, 100};
    line.ResetCornersFromRect();
    // x scales from 1000 to 500, but a height of 0 gives no scale for y, so y becomes (0 + 200) /
    // 2 = 100.
    line.SetRect({0, 0, 500, 200});
    EXPECT_EQ(line.m_corners[0], (TPoint{0, 100}));
    EXPECT_EQ(line.m_corners[2], (TPoint{500, 100}));

    // Tables keep their corners: the table model places its borders itself.
    TCFrame table;
    table.m_type = TCFrame::kTable;
    // Nothing here sets the corners, so the (1000, 1000) expected below is what a new TCFrame
    // starts with.
    table.SetRect({10, 10, 20, 20});
    EXPECT_EQ(table.m_rect, (TRect{10, 10, 20, 20}));
    EXPECT_EQ(table.m_corners[2], (TPoint{1000, 1000}));
}

TEST(FrameGeometry, FittingIntoThePage)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    page->m_paper.m_width = 10000;
    page->m_paper.m_height = 15000;
    // Overhangs the right edge by 1000 and the top by 200, so the move is (-1000, 200) with the
    // size kept.
    TCFrame* f = PlainFrame(t, page, TCFrame::kRectangle, {9000, -200, 11000, 800});
    EXPECT_EQ(f->IsInsidePage(), 0);
    EXPECT_EQ(f->MoveIntoPage(), 1);
    EXPECT_EQ(f->m_rect, (TRect{8000, 0, 10000, 1000}));

    // Wider than the paper: right edge at the paper, height in the same proportion.
    f->m_rect = {0, 0, 20000, 4000};
    EXPECT_EQ(f->ShrinkIntoPage(), 1);
    EXPECT_EQ(f->m_rect, (TRect{0, 0, 10000, 2000}));

    f->m_rect = {0, 0, 1000, 1000};
    EXPECT_EQ(f->CentreOnPage(), 1);
    EXPECT_EQ(f->m_rect, (TRect{4500, 7000, 5500, 8000}));

    // Centred in the visible area, then kept on the paper.
    TRect view{6000, 100, 16000, 2100};
    // The view's centre (11000, 1100) puts the frame at x 10500..11500. That is 1500 past the
    // paper, so it slides back to 9000..10000 while y stays at 600.
    EXPECT_EQ(f->CentreInView(&view), 1);
    EXPECT_EQ(f->m_rect, (TRect{9000, 600, 10000, 1600}));
    EXPECT_EQ(f->CentreInView(nullptr), 0);

    TCFrame orphan;
    EXPECT_EQ(orphan.MoveIntoPage(), 0);
    EXPECT_EQ(orphan.CentreOnPage(), 0);
}

TEST(FrameGeometry, InTextFrameFitsIntoItsHost)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* host = PlainFrame(t, page, TCFrame::kBodyText, {1000, 1000, 5000, 9000});
    TCLine* line = TestDoc::AddLine(host, "x\n", true, true);
    TCFrame* f = PlainFrame(t, page, TCFrame::kRectangle, {4000, 500, 6000, 1500});
    f->m_flags |= 0x100;
    // The anchor line ties the frame to its host. It overhangs the host's right edge by 1000 and
    // starts 500 above its top, so it moves by (-1000, 500) and keeps its size.
    f->m_anchorLine = line;
    f->FitIntoBodyArea();
    EXPECT_EQ(f->m_rect, (TRect{3000, 1000, 5000, 2000}));
}

TEST(FrameGeometry, ExtentModes)
{
    TCFrame f;
    f.m_type = TCFrame::kOleItem;
    f.m_rect = {100, 100, 200, 300};
    f.m_margins = {10, 20, 30, 40};
    TRect r;
    f.GetExtentRect(r, 0);
    EXPECT_EQ(r, f.m_rect);
    f.GetExtentRect(r, 2);
    EXPECT_EQ(r, (TRect{100, 100, 201, 301}));
    TCFrameGeomServices s;
    // A handle size of 5 is expected to widen mode 1 by 20 on each side, on top of the margins and
    // the extra unit at the right and bottom.
    s.selectionHandleSize = [] { return int32_t(5); };
    ScopedGeomServices scope(s);
    f.GetExtentRect(r, 1);
    EXPECT_EQ(r, (TRect{100 - 10 - 20, 100 - 20 - 20, 201 + 30 + 20, 301 + 40 + 20}));
}

TEST(FrameGeometry, ShapeFillByPassAndDisplayOptions)
{
    TestDoc t;
    TCPage* page = t.AddPage();
    TCFrame* box = PlainFrame(t, page, TCFrame::kTextBox, {0, 0, 100, 100});
    box->SetGrapAtt(std::make_unique<TCGrapAtt>());
    box->GetGrapAtt()->m_pen.m_style = 3;
    TCFrame* header = PlainFrame(t, page, TCFrame::kHeader, {0, 0, 100, 100});
    header->SetGrapAtt(std::make_unique<TCGrapAtt>());
    std::vector<std::pair<TCFrame*, int>> drawn;
    TCFrameGeomServices s;
    // Records the pen style during the call, when it must be 0. The vector is declared before the
    // scope object, so it outlives the hook that refers to it.
    s.drawShapeFill = [&](TCFrame& f, fw::DC&, TCDrawContext&) { drawn.emplace_back(&f, f.GetGrapAtt()->m_pen.m_style); };
    ScopedGeomServices scope(s);
    fw::gditest::RecordingDC dc;
    TCDrawContext ctx;
    ctx.doc = &t.doc;
    ctx.pass = 1;
    box->DrawShape(&dc, &ctx);
    header->DrawShape(&dc, &ctx); // header display option off
    ctx.pass = 2;
    box->DrawShape(&dc, &ctx); // no presentation settings: first pass only
    ctx.pass = 1;
    // Without a document nothing is drawn, so of the four calls just the first reaches the hook.
    ctx.doc = nullptr;
    box->DrawShape(&dc, &ctx);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], std::make_pair(box, 0)); // without a pen while filling
    EXPECT_EQ(box->GetGrapAtt()->m_pen.m_style, 3);
}

} // namespace
