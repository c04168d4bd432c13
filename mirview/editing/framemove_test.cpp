// Frame operations on a new document shown in a real child window, with the services the start-up
// installs: moving and copying the selection (the drop at the end of a drag), limits at the page
// edge, stacking order, groups, flips, alignment, distribution, grid split and resizing.
#include "editing/framemove.h"

#include <gtest/gtest.h>

#include <array>

#include <QTemporaryDir>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/selectionset.h"
#include "docfile/olefile_testing.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/framealign.h"
#include "editing/frameoffset.h"
#include "editing/frameorder.h"
#include "editing/handleedit.h"
#include "editing/inputservices.h"
#include "editing/notes.h"
#include "editing/shapecreate.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/lineedit.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"
#include "view/rangeservices.h"
#include "framework/ui/command.h"
#include "view/zelview.h"

namespace {

// Each test gets its own new document, with op, the first body page and that page's anchored frame
// list looked up in SetUp. A test puts frames on the page with Add, picks them with Select, runs
// an operation through op or the view, and then reads rectangles, flags, the stacking order or the
// undo manager. The operations work on the selection, so Select has to come before them.
class FrameOps : public ::testing::Test {
protected:
    // A fatal failure here makes gtest leave out the test body, so the tests use doc, op, page and
    // list without checking them again.
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        ASSERT_NE(op, nullptr);
        page = doc->GetBodyPages()->GetAt(0);
        list = page->GetAnchoredFrameList();
        ASSERT_NE(list, nullptr);
    }
    // The flags are added to those the constructor set. The id is given before InsertAnchorAtCaret
    // because the anchor's node in the text carries the frame's id.
    TCFrame* Add(uint8_t type, TRect r, uint32_t flags = 0)
    {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = doc->NewFrameId();
        f->m_flags |= flags;
        f->SetFrameRect(r, true);
        f->SetContent(CreateDrawObjectForFrameType(type));
        // Points of a drawing are relative to the frame's corner: a frame at {1000, 1000, 2000,
        // 2000} gets a shape from (0, 0) to (1000, 1000). A line therefore starts out running from
        // top left to bottom right.
        if (auto* d = dynamic_cast<TCDrawObj*>(f->GetContent())) {
            if (type == TCFrame::kLine)
                d->SetAsLine({0, 0}, {r.Width(), r.Height()});
            else
                d->SetAsRectangle({0, 0}, {r.Width(), r.Height()});
        }
        list->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        f->InsertAnchorAtCaret(0);
        return f;
    }
    // Selection order is the order of the arguments; copying, bringing to front and sending to
    // back give results that depend on it.
    void Select(std::initializer_list<TCFrame*> frames)
    {
        op->GetSelection()->RemoveAll(false);
        for (TCFrame* f : frames)
            op->GetSelection()->AddTail(f);
    }
    // The list runs from the lowest frame to the topmost, so the last element is the one in front.
    std::vector<TCFrame*> Order() const
    {
        std::vector<TCFrame*> out;
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            out.push_back(f);
        return out;
    }
    // Typing one character leaves a step on the undo stack, so a test can tell that its own
    // operation adds a step of its own above it. The assertion leaves only this helper; the
    // calling test goes on.
    void MakeUndoable()
    {
        op->InsertChar('x', 0, 0);
        ASSERT_TRUE(doc->m_undoManager && doc->m_undoManager->CanUndo());
    }
    bool CanUndo() const { return doc->m_undoManager && doc->m_undoManager->CanUndo(); }

    automationtest::Host host;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
    TCPage* page = nullptr;
    TCFrameList* list = nullptr;
};

} // namespace

// No mouse is simulated: the test fills MoveDragRecord itself and calls the drop directly, so the
// record must be set again before each drop.
TEST_F(FrameOps, DropMovesWithinThePageAndCtrlCopiesOnTop)
{
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000});
    TCFrame* b = Add(TCFrame::kRectangle, {3000, 1000, 4000, 2000});
    TCFrame* other = Add(TCFrame::kRectangle, {6000, 6000, 7000, 7000});
    Select({a});
    // A drag from a's corner far to the right: the outline stops at the paper's right edge.
    TRect outline = a->m_rect;
    // The conversion works in place, so outline starts as a copy and the frame's own rectangle
    // stays in page units.
    op->PageToDeviceRect(page, &outline);
    // With the press point on the outline's corner, the displacement of the drop is simply the
    // drop point minus that corner.
    MoveDragRecord() = {QPoint(outline.left, outline.top), outline};
    TRect paper{0, 0, page->m_paper.m_width, page->m_paper.m_height};
    op->PageToDeviceRect(page, &paper);
    MakeUndoable();
    const TRect aBefore = a->m_rect;
    // Unlimited, this drop would put the frame's left edge 5 pixels before the paper's right edge
    // and leave nearly all of it outside.
    op->DropSelectedFrames(nullptr, paper.right - 5, outline.top + 1, 0, true, false);
    // The limit is found in device pixels and turned back into page units, so the edge may be off
    // by rounding. The width has to stay exact, since a move shifts both sides alike.
    EXPECT_NEAR(a->m_rect.right, page->m_paper.m_width, 30) << "stopped at the page edge";
    EXPECT_EQ(a->m_rect.Width(), 1000);
    // The move is one step on top of the typing, which stays.
    ASSERT_EQ(doc->m_undoManager->GetUndoCount(), 2);
    EXPECT_EQ(doc->m_undoManager->GetUndoTop()->m_action, 8293u);
    const TRect aMoved = a->m_rect;
    ASSERT_EQ(doc->m_undoManager->Undo(op), 1);
    EXPECT_EQ(a->m_rect, aBefore);
    ASSERT_EQ(doc->m_undoManager->Redo(op), 1);
    EXPECT_EQ(a->m_rect, aMoved);

    // Ctrl copies a and b; the copies lie above every frame, in their originals' order.
    Select({b, a});
    outline = b->m_rect;
    op->PageToDeviceRect(page, &outline);
    MoveDragRecord() = {QPoint(outline.left, outline.top), outline};
    // The x of the drop equals the press point, so the copies keep their left edges exactly and
    // only go down by 50 pixels.
    op->DropSelectedFrames(nullptr, outline.left, outline.top + 50, winmsg::MK_CONTROL, true, false);
    const std::vector<TCFrame*> order = Order();
    // Three originals and two copies; the originals keep positions 0 to 2.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[2], other);
    TCSelectionSet* sel = op->GetSelection();
    ASSERT_EQ(sel->GetCount(), 2);
    // The selection holds the copies in selection order (b, then a), while the list stacks them in
    // the originals' order (a, then b). That is why the last selected copy is found at position 3.
    TCFrame* copyB = sel->GetFirstFrame();
    TCFrame* copyA = sel->GetLastFrame();
    EXPECT_NE(copyB, b);
    EXPECT_EQ(order[3], copyA) << "a was below b";
    EXPECT_EQ(order[4], copyB);
    EXPECT_GT(copyB->m_rect.top, b->m_rect.top);
    EXPECT_EQ(copyB->m_rect.left, b->m_rect.left);
}

// The connector stands between its two frames in the selection, so one of its ends names a frame
// selected after it. The copied ends must name the copies whichever comes first.
TEST_F(FrameOps, CopiedConnectorJoinsTheCopies)
{
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000});
    TCFrame* b = Add(TCFrame::kRectangle, {4000, 1000, 5000, 2000});
    TCFrame* c = Add(TCFrame::kConnector, {2000, 1500, 4000, 1500});
    auto* link = dynamic_cast<TCLinker*>(c->GetContent());
    ASSERT_NE(link, nullptr);
    // The ends are written directly, without AttachEnd, because only the ids matter here and no
    // route is checked.
    link->m_startFrameId = a->m_id;
    link->m_endFrameId = b->m_id;
    Select({a, c, b});
    CopySelectedFrames(*op, page, 0, 100);
    // Copies come in selection order: 0 is the copy of a, 1 that of the connector, 2 that of b.
    const std::vector<TCFrame*> copies = op->GetSelection()->GetFrames();
    ASSERT_EQ(copies.size(), 3u);
    auto* copied = dynamic_cast<TCLinker*>(copies[1]->GetContent());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->m_startFrameId, copies[0]->m_id);
    EXPECT_EQ(copied->m_endFrameId, copies[2]->m_id);
    EXPECT_EQ(link->m_startFrameId, a->m_id) << "the original keeps its ends";
}

TEST(FrameMoveClamp, OutlineStaysOnThePage)
{
    automationtest::Host host;
    const int id = host.NewDocument();
    CZelDoc* doc = host.Document(id);
    ASSERT_TRUE(doc);
    TCZelOp* op = TC_IF::ZelOpFromDocId(id);
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TRect p{0, 0, page->m_paper.m_width, page->m_paper.m_height};
    op->PageToDeviceRect(page, &p);
    struct Case {
        const char* name;
        int dx, dy, left, top, right, bottom, wantDx, wantDy;
    };
    // The displacement is cut to the room left: an outline ending 10 pixels before the right edge
    // and pushed by 100 moves 10. An outline wider than the page cannot fit, and there the left
    // edge decides: it starts 5 pixels outside, so the result is 5, where the right edge alone
    // would ask for -5.
    const Case cases[] = {
        {"inside", 5, 5, p.left + 10, p.top + 10, p.left + 20, p.top + 20, 5, 5},
        {"past right", 100, 0, p.right - 30, p.top + 10, p.right - 10, p.top + 20, 10, 0},
        {"past left and top", -100, -100, p.left + 10, p.top + 10, p.left + 20, p.top + 20, -10, -10},
        {"past bottom", 0, 100, p.left, p.bottom - 5, p.left + 5, p.bottom - 1, 0, 1},
        {"wider than the page", 50, 0, p.left - 5, p.top, p.right + 5, p.top + 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ClampMoveToPage changes dx and dy in place, so each case works on copies.
        int dx = c.dx, dy = c.dy;
        op->ClampMoveToPage(page, dx, dy, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(dx, c.wantDx);
        EXPECT_EQ(dy, c.wantDy);
    }
}

TEST_F(FrameOps, ForwardAndBackwardOverTouchingAndAcrossLayers)
{
    TCFrame* back = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000}, TCFrame::kFlagBehindText);
    TCFrame* a = Add(TCFrame::kRectangle, {5000, 5000, 6000, 6000});
    TCFrame* touching = Add(TCFrame::kRectangle, {6000, 6000, 7000, 7000});
    TCFrame* far = Add(TCFrame::kRectangle, {9000, 9000, 9500, 9500});
    // A behind-text frame brought forward first becomes the lowest front frame.
    Select({back});
    // Leaving the layer behind the text is the whole step: the flag goes, and the frame does not
    // also pass a neighbour.
    BringForward(*op);
    EXPECT_FALSE(back->m_flags & TCFrame::kFlagBehindText);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{back, a, touching, far}));
    // Frames that only share a corner overlap.
    Select({a});
    // a ends at (6000, 6000), where touching begins. That single point counts as overlap, so a
    // passes touching but stops below far, which it does not meet.
    BringForward(*op);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{back, touching, a, far}));
    // A frame that nothing above overlaps keeps its place.
    Select({back});
    BringForward(*op);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{back, touching, a, far}));
    // Backward: a goes below the frame it touches; the head front frame goes behind the text.
    Select({a});
    SendBackward(*op);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{back, a, touching, far}));
    Select({back});
    // back is already the lowest front frame, so the only step left is the change of layer; its
    // place in the list need not change.
    SendBackward(*op);
    EXPECT_TRUE(back->m_flags & TCFrame::kFlagBehindText);
    // To front keeps selection order on top; to back reverses it at the bottom.
    Select({a, back});
    // From back, a, touching, far each selected frame goes to the top in turn: first a, then back
    // above it. back also loses its behind-text flag, since it now lies over front frames.
    BringToFront(*op);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{touching, far, a, back}));
    EXPECT_FALSE(back->m_flags & TCFrame::kFlagBehindText);
    Select({a, far});
    // Each frame goes to the bottom in turn, so far, sent last, ends below a.
    SendToBack(*op);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{far, a, touching, back}));
}

// Grouping clears the wrap side in the members' flags, so ungrouping has to bring back values the
// flags no longer show. Different values, 0x20 and 0x10, reveal a mix-up between members.
TEST_F(FrameOps, GroupPutsBehindTextFirstAndUngroupGivesWrapSidesBack)
{
    TCFrame* front = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000}, 0x20);
    TCFrame* behind = Add(TCFrame::kRectangle, {3000, 500, 4000, 1500}, TCFrame::kFlagBehindText | 0x10);
    Select({front, behind});
    MakeUndoable();
    ASSERT_EQ(GroupFrames(*op), 1);
    TCFrame* group = op->GetSelection()->GetFirstFrame();
    ASSERT_EQ(group->m_type, TCFrame::kGroup);
    // The group's rectangle is the union of its members: left and bottom come from front, top and
    // right from behind.
    EXPECT_EQ(group->m_rect, (TRect{1000, 500, 4000, 2000}));
    TCFrameList* members = group->GetGroupList();
    ASSERT_EQ(members->GetCount(), 2);
    // behind was added last but lies behind the text, so it must be the lowest member, or the
    // group would draw it over front.
    EXPECT_EQ(members->GetFirst(), behind);
    EXPECT_EQ(front->m_flags & frameflags::kWrapSide, 0u) << "members have no wrap side of their own";
    EXPECT_EQ(doc->m_undoManager->GetUndoTop()->m_action, 8401u);

    ASSERT_EQ(UngroupFrames(*op), 1);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{behind, front}));
    EXPECT_EQ(front->m_flags & frameflags::kWrapSide, 0x20u);
    EXPECT_EQ(behind->m_flags & frameflags::kWrapSide, 0x10u);
    EXPECT_EQ(op->GetSelection()->GetCount(), 2);
}

TEST_F(FrameOps, UngroupedHundredsKeepAnchorsAndSurviveOrphanUpkeep)
{
    std::vector<TCFrame*> frames;
    for (int i = 0; i < 120; ++i)
        frames.push_back(Add(TCFrame::kRectangle, {1000 + 50 * i, 1000, 1040 + 50 * i, 1040}));
    // Members of a group have no anchors of their own; the group has one.
    for (TCFrame* f : frames)
        f->RemoveAnchor();
    // The members' anchors are removed beforehand, and the group gets its own by hand below;
    // GroupFrames does both by itself, as the next test shows.
    TCFrame* group = MakeGroupFrame(doc, frames);
    ASSERT_NE(group, nullptr);
    group->InsertAnchorAtCaret(0);
    Select({group});
    ASSERT_EQ(UngroupFrames(*op), 1);
    // The upkeep removes frames that have no anchor, so a count of 120 proves that ungrouping gave
    // every member an anchor again.
    DeleteOrphanFrames(doc, page);
    EXPECT_EQ(list->GetCount(), 120) << "every member kept an anchor";
    // A frame without an anchor is an orphan.
    TCFrame* loose = Add(TCFrame::kRectangle, {500, 500, 600, 600});
    // The counter-check: if the upkeep removed nothing at all, the count above would prove
    // nothing. loose must not be used after the next call.
    loose->RemoveAnchor();
    DeleteOrphanFrames(doc, page);
    EXPECT_EQ(list->GetCount(), 120);
}

// Grouping and ungrouping through the commands leave each member with one anchor in the text.
TEST_F(FrameOps, GroupedAndUngroupedMembersHaveOneAnchorEach)
{
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000});
    TCFrame* b = Add(TCFrame::kRectangle, {3000, 1000, 4000, 2000});
    // Counts the object nodes in the body text whose value is the frame's id, walking the whole
    // line chain. A count of 0 would mean a lost anchor, 2 a doubled one.
    const auto anchors = [&](const TCFrame* f) {
        int n = 0;
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = NextChainLine(l))
            for (int i = 0; i < l->GetNodes()->GetSize(); ++i)
                if ((*l->GetNodes())[i].IsObject() && int32_t((*l->GetNodes())[i].value) == f->m_id)
                    ++n;
        return n;
    };
    // Ids are kept rather than pointers, so the check after ungrouping does not depend on the same
    // frame objects coming back.
    const int aId = a->m_id, bId = b->m_id;
    Select({a, b});
    ASSERT_EQ(GroupFrames(*op), 1);
    TCFrame* group = op->GetSelection()->GetFirstFrame();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->m_type, TCFrame::kGroup);
    EXPECT_EQ(anchors(group), 1);
    ASSERT_EQ(UngroupFrames(*op), 1);
    ASSERT_EQ(list->GetCount(), 2);
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        EXPECT_TRUE(f->m_id == aId || f->m_id == bId);
        EXPECT_EQ(anchors(f), 1) << "frame " << f->m_id;
    }
}

TEST_F(FrameOps, FlipsThroughTheViewEntry)
{
    ASSERT_TRUE(RangeCommandServices().flipSelection) << "installed by the start-up";
    TCFrame* line = Add(TCFrame::kLine, {1000, 1000, 2001, 2000});
    TCFrame* box = CreateTextBoxFrame(doc, page, TRect{4000, 1000, 6000, 3000});
    list->AddFrame(box, TCFrame::kNoZOrder);
    Select({line, box});
    MakeUndoable();
    TPoint before[4];
    line->GetCorners(before);
    // The view's horizontal flip command, as the menu sends it.
    CZelView* view = TC_IF::ViewFromDocId(id);
    ASSERT_NE(view, nullptr);
    view->OnCommand(5049);
    TPoint after[4];
    // A corner at x 1000 goes to 2000 and one at 2001 to 999, so an odd width shifts the frame by
    // one unit.
    line->GetCorners(after);
    // Width 1001 (odd): x maps to (1000 + 2001 rounded down to even) - x.
    EXPECT_EQ(after[0].x, 3000 - before[0].x);
    const auto* d = dynamic_cast<TCDrawObj*>(line->GetContent());
    ASSERT_NE(d, nullptr);
    // Points are relative to the frame, so the start that was at 0 is now at the full width, 1001.
    EXPECT_EQ(d->GetPoints().front().x, 1001) << "the line now runs from the right";
    // Each frame mirrors about its own middle, not that of the selection: the box maps 4000 to
    // 6000 and back onto itself, and the line stays near its old place.
    EXPECT_EQ(box->m_rect, (TRect{4000, 1000, 6000, 3000}));
    // One step on top of the older ones, whose undo mirrors the frames back.
    ASSERT_TRUE(CanUndo());
    EXPECT_EQ(doc->m_undoManager->GetUndoTop()->m_action, 8492u);
    ASSERT_EQ(doc->m_undoManager->Undo(op), 1);
    line->GetCorners(after);
    EXPECT_EQ(after[0].x, before[0].x);
}

TEST_F(FrameOps, AlignAndDistribute)
{
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 1100, 1100});
    TCFrame* b = Add(TCFrame::kRectangle, {1500, 1200, 1700, 1300});
    TCFrame* c = Add(TCFrame::kRectangle, {1700, 1500, 2000, 2000});
    // Widths 100, 200, 300 across 1000 (1000..2000): gaps of 200.
    Select({c, a, b});
    // The selection order c, a, b differs from the order on the page, so distribution has to go by
    // position. The outer frames stay, and b starts at 1000 + 100 + 200 = 1300. The top comes from
    // the highest frame, a, not from the first selected.
    ASSERT_EQ(AlignFramePositions(*op, op->GetSelection(), framealign::kDistributeH | framealign::kTop), 1);
    EXPECT_EQ(a->m_rect.left, 1000);
    EXPECT_EQ(b->m_rect.left, 1300);
    EXPECT_EQ(c->m_rect.left, 1700);
    for (TCFrame* f : {a, b, c})
        EXPECT_EQ(f->m_rect.top, 1000);

    // One frame aligns to the page: left to the margin, centred on the paper.
    Select({b});
    ASSERT_EQ(AlignFramePositions(*op, op->GetSelection(), framealign::kLeft), 1);
    EXPECT_EQ(b->m_rect.left, page->m_layout.m_left);
    ASSERT_EQ(AlignFramePositions(*op, op->GetSelection(), framealign::kCentre | framealign::kBottom), 1);
    // b is 200 wide, so its left edge is 100 before the middle of the paper. Centring uses the
    // paper, while the left and bottom codes use the margins.
    EXPECT_EQ(b->m_rect.left, page->m_paper.m_width / 2 - 100);
    EXPECT_EQ(b->m_rect.bottom, page->m_paper.m_height - page->m_layout.m_bottom);
    EXPECT_EQ(AlignFramePositions(*op, op->GetSelection(), 0x10000), 0) << "no code in the low 16 bits";

    // Sizes: the smallest of each axis.
    Select({a, b, c});
    TCFrameSizeParams p{1, 1, 0, 0};
    // Widths of 100, 200 and 300 become 100; heights of 100, 100 and 500 become 100.
    ASSERT_EQ(AlignFrameSizes(*op, op->GetSelection(), &p), 1);
    for (TCFrame* f : {a, b, c}) {
        EXPECT_EQ(f->m_rect.Width(), 100);
        EXPECT_EQ(f->m_rect.Height(), 100);
    }
}

TEST_F(FrameOps, GridSplitMakesLinesAndBoxesAsOneStep)
{
    TCFrame* r = Add(TCFrame::kRectangle, {1000, 1000, 4000, 3000});
    Select({r});
    MakeUndoable();
    // Three columns and two rows need two vertical lines and one horizontal line inside the
    // rectangle, three in all, and 3 x 2 = 6 boxes.
    std::vector<TCFrame*> made = SplitShapesIntoGrid(*op, 3, 2, true);
    int lines = 0, boxes = 0;
    for (TCFrame* f : made)
        (f->m_type == TCFrame::kLine ? lines : boxes) += 1;
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(boxes, 6);
    EXPECT_EQ(r->m_rect, (TRect{1000, 1000, 4000, 3000}));
    EXPECT_EQ(op->GetSelection()->GetCount(), 1);
    ASSERT_TRUE(CanUndo());
    // A single undo must take away all nine new frames, leaving only r.
    ASSERT_TRUE(doc->m_undoManager->Undo(op));
    EXPECT_EQ(list->GetCount(), 1) << "undone as one step";

    // No columns: nothing on that axis, and no boxes (the step would divide by zero).
    Select({r});
    made = SplitShapesIntoGrid(*op, 0, 2, true);
    ASSERT_EQ(made.size(), 1u);
    // Two rows put one line at half the height, 1000 + 2000 / 2 = 2000, as a frame with no height.
    EXPECT_EQ(made[0]->m_rect, (TRect{1000, 2000, 4000, 2000}));
}

TEST_F(FrameOps, ResizeKeepsLineDirectionAndScalesGroups)
{
    TCFrame* line = Add(TCFrame::kLine, {1000, 1000, 2000, 2000});
    auto* d = dynamic_cast<TCDrawObj*>(line->GetContent());
    d->SetAsLine({1000, 0}, {0, 1000}); // from the top-right corner
    // The frame goes from 1000 x 1000 to 2000 x 500, so the points scale by 2 and by one half:
    // (1000, 0) becomes (2000, 0) and (0, 1000) becomes (0, 500). Rebuilding the line from the
    // rectangle's corners would turn its direction around.
    ResizeFrame(doc, page, line, {1000, 1000, 3000, 1500});
    EXPECT_EQ(d->GetPoints().front(), (TPoint{2000, 0}));
    EXPECT_EQ(d->GetPoints().back(), (TPoint{0, 500}));

    // A group of no height: the width scales, the height stays.
    TCFrame* a = Add(TCFrame::kLine, {1000, 4000, 2000, 4000});
    TCFrame* b = Add(TCFrame::kLine, {2000, 4000, 3000, 4000});
    TCFrame* group = MakeGroupFrame(doc, {a, b});
    ASSERT_NE(group, nullptr);
    // The old rectangle is read from the group, so the call must come before the group takes the
    // new one. The width doubles from 2000 to 4000: x 2000 becomes 1000 + 1000 * 2 = 3000. The old
    // height is 0, which gives no scale, so y stays at 4000 although the new rectangle is 100
    // high.
    ScaleGroupMembers(doc, page, group, {1000, 4000, 5000, 4100});
    EXPECT_EQ(a->m_rect, (TRect{1000, 4000, 3000, 4000}));
    EXPECT_EQ(b->m_rect, (TRect{3000, 4000, 5000, 4000}));
}

TEST_F(FrameOps, LayoutPlacesFramesThroughTheInstalledSlot)
{
    ASSERT_TRUE(ComposerServices().moveFrameTo);
    TCFrame* g1 = Add(TCFrame::kRectangle, {1000, 1000, 1500, 1500});
    TCFrame* g2 = Add(TCFrame::kRectangle, {2000, 1000, 2500, 1500});
    TCFrame* group = MakeGroupFrame(doc, {g1, g2});
    ASSERT_NE(group, nullptr);
    // The target is a corner, not a displacement: from (1000, 1000) to (3000, 4000) the group
    // shifts by (2000, 3000), and g2 goes from (2000, 1000) to (4000, 4000).
    ComposerServices().moveFrameTo(doc, group, 3000, 4000);
    EXPECT_EQ(group->m_rect, (TRect{3000, 4000, 4500, 4500}));
    EXPECT_EQ(g2->m_rect, (TRect{4000, 4000, 4500, 4500})) << "members go with the group";
    // Mail merge's offset of a list.
    OffsetFrames(doc, page, group->GetGroupList(), -100, 0);
    EXPECT_EQ(g1->m_rect.left, 2900);

    // While the document anchors its frames anew a floating frame keeps its place; its offset
    // from the basis takes the way back instead.
    TCFrame* floating = Add(TCFrame::kRectangle, {6000, 6000, 6500, 6500});
    floating->m_offsetX = 300;
    floating->m_offsetY = 400;
    doc->m_reanchorGuard = 1;
    // The refused way is (+100, -200) and is subtracted from the offset: 300 - 100 = 200 and 400 +
    // 200 = 600.
    ComposerServices().moveFrameTo(doc, floating, 6100, 5800);
    doc->m_reanchorGuard = 0;
    EXPECT_EQ(floating->m_rect, (TRect{6000, 6000, 6500, 6500}));
    EXPECT_EQ(floating->m_offsetX, 200);
    EXPECT_EQ(floating->m_offsetY, 600);
    // The same call with the guard back at 0 moves the frame, so it was the guard alone that held
    // it.
    ComposerServices().moveFrameTo(doc, floating, 6100, 5800);
    EXPECT_EQ(floating->m_rect, (TRect{6100, 5800, 6600, 6300}));
}

TEST_F(FrameOps, ViewCommandsGroupAndOrder)
{
    CZelView* view = TC_IF::ViewFromDocId(id);
    ASSERT_NE(view, nullptr);
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000});
    TCFrame* b = Add(TCFrame::kRectangle, {1500, 1500, 2500, 2500});
    // Asks the view's update handler, the one that decides whether a menu item is grey, without
    // running the command.
    auto enabled = [&](int cmd) {
        fw::ui::CmdUI ui(cmd);
        view->OnUpdateCommand(ui);
        return ui.IsEnabled();
    };
    Select({a});
    EXPECT_FALSE(enabled(4507)) << "one frame does not group";
    EXPECT_FALSE(enabled(4508));
    EXPECT_TRUE(enabled(4513));
    view->OnCommand(4513);
    EXPECT_EQ(list->GetLast(), a);
    Select({a, b});
    ASSERT_TRUE(enabled(4507));
    view->OnCommand(4507);
    // Grouping leaves the group selected, which is what the ungroup command below works on.
    TCFrame* group = op->GetSelection()->GetFirstFrame();
    ASSERT_EQ(group->m_type, TCFrame::kGroup);
    ASSERT_TRUE(enabled(4508));
    view->OnCommand(4508);
    EXPECT_EQ(op->GetSelection()->GetCount(), 2);
    EXPECT_EQ(list->GetCount(), 2);
}

// Turned corners, a changed order and wrap sides survive a save and a reopen, and the reopened
// document saves the same streams again, as a reader that did not write them sees them.
TEST_F(FrameOps, SaveAndReopenKeepCornersOrderAndWrapSides)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 3000, 2000});
    Add(TCFrame::kRectangle, {4000, 1000, 5000, 2000}, 0x20);
    TCFrame* c = Add(TCFrame::kEllipse, {6000, 3000, 7000, 4500}, 0x10);
    // The turn is about a's own centre. The two order commands then give c, the middle frame, a,
    // so an order lost in the file cannot pass for the order of creation.
    ApplyRotation(*op, a, {2000, 1500}, 30);
    Select({a});
    BringToFront(*op);
    Select({c});
    SendToBack(*op);
    // Values are copied out of the frames, so the two documents can be compared without matching
    // their frame objects.
    struct Kept {
        uint8_t type;
        TPoint corners[4];
        int wrap;
    };
    auto read = [](TCFrameList* frames) {
        std::vector<Kept> out;
        for (TCFrame* f = frames->GetFirst(); f; f = frames->GetNext(f)) {
            Kept k{f->m_type, {}, GetFrameWrapSide(f)};
            f->GetCorners(k.corners);
            out.push_back(k);
        }
        return out;
    };
    const std::vector<Kept> before = read(list);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(before[0].type, TCFrame::kEllipse);
    // On an unturned rectangle these two corners share one y; without this check a rotation that
    // did nothing would pass the comparison.
    ASSERT_NE(before[2].corners[0].y, before[2].corners[1].y) << "a is turned";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("frames1.mrt"));
    const QString second = dir.filePath(QStringLiteral("frames2.mrt"));
    ASSERT_TRUE(doc->SaveToCompoundFile(first));
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(first));
    const std::vector<Kept> after = read(reopened.GetBodyPages()->GetAt(0)->GetAnchoredFrameList());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].type, before[i].type);
        EXPECT_EQ(after[i].wrap, before[i].wrap);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(after[i].corners[k], before[i].corners[k]);
    }
    ASSERT_TRUE(reopened.SaveToCompoundFile(second));
    const QString digests = olefiletest::StreamDigests(first);
    // Two empty digests would also be equal, so a known stream has to be present before the
    // comparison means anything.
    EXPECT_TRUE(digests.contains(QStringLiteral("PAGE0"))) << digests.toStdString();
    EXPECT_EQ(digests, olefiletest::StreamDigests(second));
}

// Connectors attached to moved shapes: a shape moved alone pulls the attached end along (the free
// end stays); moved together with its connector, the route goes with them unchanged; the
// connector moved alone goes back to the site of the shape that stayed.
TEST_F(FrameOps, AttachedConnectorsFollowMovedShapes)
{
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    auto place = [&](TCFrame* f) {
        list->AddFrame(f, TCFrame::kNoZOrder);
        f->InsertAnchorAtCaret(0);
        return f;
    };
    std::vector<TPoint> shapePoints{{1000, 1000}, {3000, 2000}};
    TCFrame* shape = place(CreateAutoShape(*op, page, shapePoints, *doc->GetGrapAtt(), 200, defaults));
    std::vector<TPoint> linkPoints{{5000, 5000}, {8000, 6000}};
    TCFrame* conn = place(CreateLinkerShape(*op, page, linkPoints, *doc->GetGrapAtt()));
    auto* link = dynamic_cast<TCLinker*>(conn->GetContent());
    ASSERT_TRUE(shape && link);
    // The last argument, 0, picks the start of the connector: m_startFrameId and the first point
    // follow the shape in the checks below.
    ASSERT_TRUE(link->AttachEnd(*shape, 2, *conn, 0));
    // The connector's points are relative to its frame, and a new route changes that frame as
    // well, so the ends are compared in page coordinates.
    auto ends = [&] {
        const std::vector<TPoint>& p = link->GetPoints();
        return std::pair{TPoint{p.front().x + conn->m_rect.left, p.front().y + conn->m_rect.top},
                         TPoint{p.back().x + conn->m_rect.left, p.back().y + conn->m_rect.top}};
    };
    // Read after AttachEnd, which may already have moved the start onto the shape.
    const auto [start, end] = ends();

    Select({shape});
    MoveSelectedFramesBy(*op, page, op->GetSelection(), 700, 300);
    EXPECT_EQ(ends().first, (TPoint{start.x + 700, start.y + 300})) << "the attached end follows";
    EXPECT_EQ(ends().second, end) << "the free end stays";

    Select({shape, conn});
    const auto [s2, e2] = ends();
    const std::vector<TPoint> route = link->GetPoints();
    MoveSelectedFramesBy(*op, page, op->GetSelection(), -200, 1000);
    // The points are relative to the connector's frame, so an unchanged route means that only the
    // frame moved, with no new routing.
    EXPECT_EQ(link->GetPoints(), route);
    EXPECT_EQ(ends().first, (TPoint{s2.x - 200, s2.y + 1000}));
    EXPECT_EQ(ends().second, (TPoint{e2.x - 200, e2.y + 1000}));
    EXPECT_EQ(link->m_startFrameId, shape->m_id);

    Select({conn});
    const auto [s3, e3] = ends();
    // The attachment outlasts the move: the start returns to the shape, and only the free end goes
    // down by 2000.
    MoveSelectedFramesBy(*op, page, op->GetSelection(), 0, 2000);
    EXPECT_EQ(ends().first, s3) << "back on the site of the shape that stayed";
    EXPECT_EQ(ends().second, (TPoint{e3.x, e3.y + 2000}));
    EXPECT_EQ(link->m_startFrameId, shape->m_id);
}

// A floating frame turned far down the page takes its anchor to the text now under its corner.
TEST_F(FrameOps, ATurnedFrameIsAnchoredWhereItNowStands)
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("paragraph %1\n").arg(i);
    ASSERT_EQ(op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 0, 1, 0, 0, 0,
                               nullptr),
              1);
    TCFrame* a = Add(TCFrame::kRectangle, {1500, 1500, 2500, 2000});
    TCLine* before = a->m_anchorLine;
    ASSERT_NE(before, nullptr);
    // Half a turn about a point far below: the frame lands about 6000 twips further down.
    ApplyRotation(*op, a, {2000, 4800}, 180);
    EXPECT_GT(a->m_rect.top, 7000);
    ASSERT_NE(a->m_anchorLine, nullptr);
    EXPECT_NE(a->m_anchorLine, before);
    EXPECT_GT(a->m_anchorLine->GetY(), before->GetY());
}
