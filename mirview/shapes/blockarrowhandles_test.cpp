// Block-arrow handles: defaults per code, dependent handles, bounds, cursors, the limits of a
// dragged handle, the adjust values a drag gives, the turn to a sibling code, the rescale with
// the frame through the flow slot, copies and a saved and reopened document.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "drawing/drawtest_p.h"
#include "drawing/viewpage_testing.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "shapes/blockarrow.h"

using namespace drawtest;

namespace {

using Points = std::vector<TPoint>;

std::vector<int32_t> Values(const TCBlockArrow& a, int from, int to)
{
    return std::vector<int32_t>(a.m_adjust + from, a.m_adjust + to);
}

std::unique_ptr<TCBlockArrow> Made(int code, const TRect& frame)
{
    auto a = std::make_unique<TCBlockArrow>();
    a->CreateShape(frame, code);
    return a;
}

// The end of a drag as the view ends it: the constrained point, then the move.
TPoint Drag(TCBlockArrow& a, int index, TPoint p)
{
    a.ConstrainHandlePoint(p, index);
    TPoint shift;
    a.DragHandle(p, index, shift);
    return shift;
}

} // namespace

TEST(BlockArrowHandles, DefaultsAndDependentHandles)
{
    auto aOwned = Made(500, {0, 0, 1000, 1000});
    TCBlockArrow& a = *aOwned;
    EXPECT_EQ(Values(a, 0, 14), (std::vector<int32_t>{250, 250, 500, 500, 250, 250, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(a.m_handlePoints, (Points{{1000, 500}, {0, 500}, {750, 250}, {750, 1000}}));

    auto boxOwned = Made(601, {0, 0, 1000, 800});
    TCBlockArrow& box = *boxOwned;
    EXPECT_EQ(Values(box, 4, 10), (std::vector<int32_t>{100, 80, 600, 480, 1000, 800}));
    EXPECT_EQ(box.m_handlePoints[4], (TPoint{200, 0}));

    // W div 7 truncates.
    auto uOwned = Made(513, {0, 0, 1000, 1000});
    TCBlockArrow& u = *uOwned;
    EXPECT_EQ(u.m_adjust[4], 142);
    EXPECT_EQ(u.m_adjust[2], 284);
    EXPECT_EQ(u.m_adjust[0], 142);

    // A frame of no width: zero values, handles on the left edge, nothing fails.
    auto thinOwned = Made(500, {0, 0, 0, 1000});
    TCBlockArrow& thin = *thinOwned;
    EXPECT_EQ(Values(thin, 0, 6), (std::vector<int32_t>{0, 250, 0, 500, 0, 250}));
    for (const TPoint& h : thin.m_handlePoints)
        EXPECT_EQ(h.x, 0);

    // A change of code recomputes A0 to A5 (A6 to A9 for the boxes); the rest keep their values.
    a.m_adjust[6] = 7;
    a.m_adjust[12] = 9;
    a.SetShapeCode(606, 0);
    EXPECT_EQ(Values(a, 0, 6), (std::vector<int32_t>{200, 111, 400, 222, 200, 111}));
    EXPECT_EQ(a.m_adjust[6], 7);
    EXPECT_EQ(a.m_adjust[12], 9);

    // A tail off the tip's line is brought back to it.
    auto tOwned = Made(500, {0, 0, 1000, 1000});
    TCBlockArrow& t = *tOwned;
    t.m_handlePoints[1].y = 900;
    t.PlaceHandlePoints();
    EXPECT_EQ(t.m_handlePoints, (Points{{1000, 500}, {0, 500}, {750, 250}, {750, 1000}}));
}

TEST(BlockArrowHandles, BoundsCursorsAndTheEndOfADrag)
{
    // 532: the box's half height against the head's half width.
    auto cOwned = Made(532, {0, 0, 1000, 600});
    TCBlockArrow& c = *cOwned;
    TRect r;
    c.m_adjust[9] = 1000;  // 500 > A3 = 240
    c.GetShapeBounds(r);
    EXPECT_EQ(r, (TRect{0, 300 - 500, 1000, 300 + 500}));
    c.m_adjust[9] = 480;  // 240 = A3: the head
    c.GetShapeBounds(r);
    EXPECT_EQ(r, (TRect{0, 60, 1000, 540}));

    // 564 takes the smaller tip or tail x as its left edge.
    auto uOwned = Made(564, {0, 0, 1000, 1400});
    TCBlockArrow& u = *uOwned;
    u.m_handlePoints[0].x = 50;
    u.m_handlePoints[2].x = 80;
    u.GetShapeBounds(r);
    EXPECT_EQ(r.left, 50);

    auto aOwned = Made(500, {0, 0, 1000, 1000});
    const TCBlockArrow& a = *aOwned;
    const int cursors[] = {30, 30, 29, 31, 29, 29, 29, 29};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.GetHandleCursor(i), cursors[i]) << i;
    EXPECT_EQ(Made(618, {0, 0, 700, 700})->GetHandleCursor(3), 30);
    EXPECT_EQ(Made(537, {0, 0, 800, 800})->GetHandleCursor(0), 31);

    // A drag that pulls the tip outwards: the frame starts at (0, 0) again, every handle moves
    // by the shift, and the shift is minus the new bounds' corner.
    auto mOwned = Made(501, {0, 0, 1000, 1000});
    TCBlockArrow& m = *mOwned;
    const TPoint shift = Drag(m, 0, {500, -300});
    EXPECT_EQ(shift, (TPoint{0, 300}));
    EXPECT_EQ(m.GetFrameRect(), (TRect{0, 0, 1000, 1300}));
    EXPECT_EQ(m.m_handlePoints[0], (TPoint{500, 0}));
    EXPECT_EQ(m.m_handlePoints[1], (TPoint{500, 1300}));
    EXPECT_EQ(m.m_outline.points[2], (TPoint{500, 0}));
}

TEST(BlockArrowHandles, Constraints)
{
    EXPECT_EQ(TCBlockArrow::SnapToRangeEnds(0, 100, 50, 300, 60), 0);
    EXPECT_EQ(TCBlockArrow::SnapToRangeEnds(0, 100, 200, 300, 250), 300);
    EXPECT_EQ(TCBlockArrow::SnapToRangeEnds(0, 100, 200, 300, 150), 150);

    // 500 with the tip at (1000, 500), the tail at (0, 500), A0 = 250.
    auto aOwned = Made(500, {0, 0, 1000, 1000});
    TCBlockArrow& a = *aOwned;
    struct Row {
        int index;
        TPoint in, out;
    };
    const Row rows[] = {
        {0, {900, 300}, {900, 500}},  // y follows the tail
        {0, {100, 480}, {250, 500}},  // out of the band 0 +/- 250, to its upper edge
        {0, {250, 480}, {250, 500}},  // on the band's edge: stays
        {0, {-100, 480}, {-250, 500}},
        {2, {1200, 100}, {1000, 100}},  // the shaft handle stops at the tip's x
        {2, {800, -100}, {800, 0}},     // and at the head's half width above its line
        {2, {700, 700}, {700, 500}},    // and on the tip's line
        {3, {10, 900}, {750, 900}},     // the head handle keeps its x, no upper limit
        {3, {10, 600}, {750, 750}},     // and stays beyond the shaft's edge (500 + A5)
    };
    for (const Row& r : rows) {
        TPoint p = r.in;
        a.ConstrainHandlePoint(p, r.index);
        EXPECT_EQ(p, r.out) << r.index << " " << r.in.x << "," << r.in.y;
    }
    // 540 and 560 to 563 hold their head handle (3) like 533 and 528.
    for (int code : {540, 560, 561, 562, 563}) {
        auto bOwned = Made(code, {0, 0, 1000, 1000});
        TCBlockArrow& b = *bOwned;
        TPoint p{5000, 5000};
        b.ConstrainHandlePoint(p, 3);
        EXPECT_EQ(p.y, b.m_handlePoints[3].y) << code;
        EXPECT_EQ(p.x, b.m_handlePoints[0].x - b.m_adjust[4]) << code;
    }
    // A zero shaft value leaves its ratio term out (0 x infinity would limit the head handle to
    // the tip's line): 506 with the tip (1000, 400) and the tail (200, 1000) is held by the bend's
    // height 600 alone.
    auto zOwned = Made(506, {0, 0, 1000, 1000});
    TCBlockArrow& z = *zOwned;
    z.m_adjust[4] = 0;
    z.m_adjust[0] = 800;
    TPoint p{0, 100000};
    z.ConstrainHandlePoint(p, 3);
    EXPECT_EQ(p, (TPoint{z.m_handlePoints[3].x, 1000}));
}

TEST(BlockArrowHandles, AdjustUpdates)
{
    auto aOwned = Made(500, {0, 0, 1000, 1000});
    TCBlockArrow& a = *aOwned;
    a.SetShaftFromPoint(700, 620, 3);
    EXPECT_EQ(Values(a, 0, 6), (std::vector<int32_t>{300, 300, 500, 500, 120, 120}));

    // A3 = 0: s is 0, so the head width along y stays 0; with A2 = 0 and o = 1 r is 0.
    a.m_adjust[3] = 0;
    a.SetHeadWidthFromPoint(1400, 500, 0);
    EXPECT_EQ(a.m_adjust[2], 400);
    EXPECT_EQ(a.m_adjust[3], 0);
    a.m_adjust[2] = 0;
    a.m_adjust[3] = 0;
    a.SetHeadWidthFromPoint(1000, 800, 1);
    EXPECT_EQ(a.m_adjust[3], 300);
    EXPECT_EQ(a.m_adjust[2], 0);

    // A box from its handle (532, box at the left end) and about its centre (601).
    auto bOwned = Made(532, {0, 0, 1000, 600});
    TCBlockArrow& b = *bOwned;
    b.SetBoxFromPoint(400, 100, 3);
    EXPECT_EQ(b.m_adjust[6], 400);
    EXPECT_EQ(b.m_adjust[9], 400);
    auto cOwned = Made(601, {0, 0, 1000, 800});
    TCBlockArrow& c = *cOwned;
    c.SetBoxFromCorners(300, 100, 500, 400, 1);
    EXPECT_EQ(c.m_adjust[6], 400);
    EXPECT_EQ(c.m_adjust[9], 600);
    EXPECT_EQ(c.m_adjust[7], 320);   // 400 * 800/1000 (the ratios of the values on entry)
    EXPECT_EQ(c.m_adjust[8], 750);   // 600 * 1000/800
}

TEST(BlockArrowHandles, DragsTurnTheArrowIntoItsSiblings)
{
    // 500: the tip past the tail makes a left arrow with the tip at the new point; onto the
    // tail's x nothing changes.
    auto aOwned = Made(500, {0, 0, 1000, 1000});
    TCBlockArrow& a = *aOwned;
    const Points same = a.m_handlePoints;
    TPoint level{0, 500};
    a.MoveAdjustHandle(level, 0);
    EXPECT_EQ(a.m_shapeCode, 500);
    EXPECT_EQ(a.m_handlePoints, same);
    TPoint p{-400, 500};
    a.MoveAdjustHandle(p, 0);
    EXPECT_EQ(a.m_shapeCode, 507);
    EXPECT_EQ(a.m_handlePoints[0], (TPoint{-400, 500}));
    // A left arrow's tail dragged left of its tip turns it back; the tip stays.
    TPoint t{-600, 500};
    a.MoveAdjustHandle(t, 1);
    EXPECT_EQ(a.m_shapeCode, 500);
    EXPECT_EQ(a.m_handlePoints[0], (TPoint{-400, 500}));

    // 506: the tip below and left of the tail gives 544, above and left 543.
    for (auto [to, code] : {std::pair{TPoint{-100, 1200}, 544}, std::pair{TPoint{-100, 100}, 543}}) {
        auto bOwned = Made(506, {0, 0, 1000, 1000});
        TCBlockArrow& b = *bOwned;
        b.MoveAdjustHandle(to, 0);
        EXPECT_EQ(b.m_shapeCode, code);
    }

    // 502: the bend moves in x only; its y stays the middle of the ends.
    auto sOwned = Made(502, {0, 0, 1200, 1400});
    TCBlockArrow& s = *sOwned;
    const TPoint end0 = s.m_handlePoints[0], end2 = s.m_handlePoints[2];
    TPoint bend{700, 50};
    s.MoveAdjustHandle(bend, 1);
    EXPECT_EQ(s.m_handlePoints[1], (TPoint{700, (end0.y + end2.y) >> 1}));

    // 530: the crest below both ends gives 531 and still moves; elsewhere it moves and stays.
    auto rOwned = Made(530, {0, 0, 1000, 800});
    TCBlockArrow& r = *rOwned;
    TPoint crest{480, 100};
    r.MoveAdjustHandle(crest, 1);
    EXPECT_EQ(r.m_shapeCode, 530);
    EXPECT_EQ(r.m_handlePoints[1].y, 100);
    crest = {480, 1200};
    r.MoveAdjustHandle(crest, 1);
    EXPECT_EQ(r.m_shapeCode, 531);
    EXPECT_EQ(r.m_handlePoints[1].y, 1200);

    // 600: the left end dragged past the right one keeps the code and exchanges the ends.
    auto dOwned = Made(600, {0, 0, 1000, 600});
    TCBlockArrow& d = *dOwned;
    TPoint past{1300, 300};
    d.MoveAdjustHandle(past, 0);
    EXPECT_EQ(d.m_shapeCode, 600);
    EXPECT_EQ(d.m_handlePoints[0], (TPoint{1000, 300}));
    EXPECT_EQ(d.m_handlePoints[1], (TPoint{1300, 300}));

    // 608: its horizontal tip carried round the vertical tip (400, 1200) takes the code of each
    // quadrant; within its own quadrant, or level with the other tip, the code stays.
    auto kOwned = Made(608, {0, 0, 1200, 1200});
    TCBlockArrow& k = *kOwned;
    std::vector<int> codes;
    for (TPoint q : {TPoint{1300, 300}, TPoint{1300, 1500}, TPoint{-300, 1500}, TPoint{-300, 100},
                     TPoint{400, 100}, TPoint{1000, 900}}) {
        k.MoveAdjustHandle(q, 0);
        codes.push_back(k.m_shapeCode);
    }
    EXPECT_EQ(codes, (std::vector<int>{608, 609, 613, 612, 612, 608}));
    EXPECT_EQ(k.m_handlePoints[0], (TPoint{1000, 900}));

    // 532: the box end dragged keeps the box corner A6 to its right; the tip past the box end
    // makes 539 with the corner A6 to the left of the box end.
    auto boxOwned = Made(532, {0, 0, 1000, 600});
    TCBlockArrow& box = *boxOwned;
    const int a6 = box.m_adjust[6];
    TPoint end{-200, 300};
    box.MoveAdjustHandle(end, 1);
    EXPECT_EQ(box.m_shapeCode, 532);
    EXPECT_EQ(box.m_handlePoints[4].x, -200 + a6);
    TPoint tip{-500, 300};
    box.MoveAdjustHandle(tip, 0);
    EXPECT_EQ(box.m_shapeCode, 539);
    EXPECT_EQ(box.m_handlePoints[4].x, -200 - a6);

    // Handles a code does not have change nothing; a turn keeps all adjust values.
    auto nOwned = Made(500, {0, 0, 1000, 1000});
    TCBlockArrow& n = *nOwned;
    const Points handlesBefore = n.m_handlePoints;
    const std::vector<int32_t> valuesBefore = Values(n, 0, 14);
    TPoint far{5, 5};
    n.MoveAdjustHandle(far, 4);
    n.MoveAdjustHandle(far, -1);
    EXPECT_EQ(n.m_handlePoints, handlesBefore);
    EXPECT_EQ(Values(n, 0, 14), valuesBefore);
}

TEST(BlockArrowHandles, DragFeedbackIsXorAndIndexesBeyondTheHandlesDrawNothing)
{
    fw::gditest::EnsureGuiApp();
    auto aOwned = Made(502, {0, 0, 1200, 1400});
    TCBlockArrow& a = *aOwned;
    a.SetZoom(96, 96, 100);
    fw::ImageDC dc(200, 200);
    dc.FillRect(QRect(0, 0, 200, 200), fw::LogBrush::Solid(0x40A0C0));
    const QImage blank = dc.image().copy();
    dc.SetROP2(fw::R2_XORPEN);
    dc.SelectPen(fw::LogPen::Solid(0xFFFFFF));
    for (int index = 0; index < 5; ++index) {
        a.DrawHandleDragFeedback(dc, {10, 10, 100, 100}, {60, 70}, index);
        EXPECT_NE(dc.image(), blank) << index;
        a.DrawHandleDragFeedback(dc, {10, 10, 100, 100}, {60, 70}, index);
        EXPECT_EQ(dc.image(), blank) << index;
    }
    a.DrawHandleDragFeedback(dc, {33, 44, 100, 100}, {60, 70}, 7);
    EXPECT_EQ(dc.image(), blank);
    EXPECT_EQ(a.m_deviceOffset, (TPoint{33, 44}));
}

TEST(BlockArrowHandles, CopiesAndRescaleKeepTheValues)
{
    // Through the flow slot the start-up installs: 1000 x 600 to 2000 x 300 doubles the x values
    // and halves the y values (the box values too for 532).
    ASSERT_TRUE(FlowServices().resizeShapeToRect);
    TCFrame frame;
    frame.SetFrameRect({0, 0, 1000, 600});
    frame.SetGrapAtt(std::make_unique<TCBlockArrow>());
    auto* a = dynamic_cast<TCBlockArrow*>(frame.GetGrapAtt());
    ASSERT_NE(a, nullptr);
    a->CreateShape({0, 0, 1000, 600}, 500);
    FlowServices().resizeShapeToRect(&frame, {0, 0, 2000, 300});
    EXPECT_EQ(Values(*a, 0, 10), (std::vector<int32_t>{500, 75, 1000, 150, 500, 75, -1, -1, -1, -1}));
    EXPECT_EQ(a->GetFrameRect(), (TRect{0, 0, 2000, 300}));
    EXPECT_EQ(a->m_outline.points[2], (TPoint{2000, 150}));
    frame.SetFrameRect({0, 0, 1000, 600});
    a->CreateShape({0, 0, 1000, 600}, 532);
    ASSERT_EQ(Values(*a, 0, 10), (std::vector<int32_t>{200, 120, 400, 240, 200, 120, 600, 360, 1000, 600}));
    FlowServices().resizeShapeToRect(&frame, {0, 0, 2000, 300});
    EXPECT_EQ(Values(*a, 0, 10), (std::vector<int32_t>{400, 60, 800, 120, 400, 60, 1200, 180, 2000, 300}));
    // From a frame of no width the x values are multiplied by the new width.
    a->SetFrameRect({0, 0, 0, 300});
    a->m_adjust[0] = 3;
    FlowServices().resizeShapeToRect(&frame, {0, 0, 50, 300});
    EXPECT_EQ(a->m_adjust[0], 150);

    // A clone and a stored and loaded copy keep all fourteen values and the same points.
    auto cOwned = Made(601, {0, 0, 1000, 800});
    TCBlockArrow& c = *cOwned;
    c.m_adjust[12] = 44;
    auto clone = c.Clone();
    auto* cc = dynamic_cast<TCBlockArrow*>(clone.get());
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(Values(*cc, 0, 14), Values(c, 0, 14));
    cc->BuildOutline();
    EXPECT_EQ(cc->m_outline, c.m_outline);
    auto back = RoundTrip<TCBlockArrow>(c);
    EXPECT_EQ(Values(*back, 0, 14), Values(c, 0, 14));
    EXPECT_EQ(back->m_outline, c.m_outline);
    EXPECT_EQ(back->m_handlePoints, c.m_handlePoints);
}

TEST(BlockArrowHandles, TextSitsInTheShaftThroughTheInsetsSlot)
{
    // 500 at its defaults in 1000 x 600: the text runs from the tail to nx = 125 behind the tip,
    // between the shaft's edges at 300 -/+ 150.
    ASSERT_TRUE(FlowServices().computeTextInsets);
    TCFrame frame;
    frame.SetFrameRect({4000, 3000, 5000, 3600});
    auto shape = std::make_unique<TCBlockArrow>();
    shape->CreateShape({0, 0, 1000, 600}, 500);
    frame.SetGrapAtt(std::move(shape));
    TRect insets;
    ASSERT_TRUE(FlowServices().computeTextInsets(&frame, {}, insets));
    EXPECT_EQ(insets, (TRect{0, 150, 125, 150}));
    // Twice as wide: the head grows with the frame and so does the gap before the tip.
    frame.SetFrameRect({4000, 3000, 6000, 3600});
    ASSERT_TRUE(FlowServices().computeTextInsets(&frame, {}, insets));
    EXPECT_EQ(insets, (TRect{0, 150, 250, 150}));
}

TEST(BlockArrowHandles, ADraggedArrowSurvivesSavingTheDocument)
{
    TCViewPage view;
    TCFrame* f = view.t.AddFrame(view.page, TCFrame::kTextBox, view.t.doc.GetBodyAnchoredFrames());
    f->SetFrameRect({2000, 2000, 3000, 2600});
    auto shape = std::make_unique<TCBlockArrow>();
    shape->CreateShape({0, 0, 1000, 600}, 532);
    TCBlockArrow* a = shape.get();
    f->SetGrapAtt(std::move(shape));
    Drag(*a, 0, {-700, 300});  // past the box end: 539
    ASSERT_EQ(a->m_shapeCode, 539);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("arrows.mrt"));
    ASSERT_TRUE(view.t.doc.SaveToCompoundFile(path));
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(path));
    TCFrame* f2 = FindDocumentFrame(&reopened, f->m_id);
    ASSERT_NE(f2, nullptr);
    auto* b = dynamic_cast<TCBlockArrow*>(f2->GetGrapAtt());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_shapeCode, 539);
    EXPECT_EQ(Values(*b, 0, 14), Values(*a, 0, 14));
    EXPECT_EQ(b->m_outline, a->m_outline);
    EXPECT_EQ(b->m_handlePoints, a->m_handlePoints);
    // Rebuilt after the reload it is the same arrow.
    b->BuildOutline();
    EXPECT_EQ(b->m_outline, a->m_outline);
}
