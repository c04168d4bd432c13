// Frame operations on a new document shown in a real child window, with the services the start-up
// installs: moving and copying the selection (the drop at the end of a drag), limits at the page
// edge, stacking order, groups, flips, alignment, distribution, grid split and resizing.
#include "editing/framemove.h"

#include <gtest/gtest.h>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawfactory.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/framealign.h"
#include "editing/frameoffset.h"
#include "editing/frameorder.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "undo/undomanager.h"
#include "view/rangeservices.h"
#include "framework/ui/command.h"
#include "view/zelview.h"

namespace {

class FrameOps : public ::testing::Test {
protected:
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
    TCFrame* Add(uint8_t type, TRect r, uint32_t flags = 0)
    {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = doc->NewFrameId();
        f->m_flags |= flags;
        f->SetFrameRect(r, true);
        f->SetContent(CreateDrawObjectForFrameType(type));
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
    void Select(std::initializer_list<TCFrame*> frames)
    {
        op->GetSelection()->RemoveAll(false);
        for (TCFrame* f : frames)
            op->GetSelection()->AddTail(f);
    }
    std::vector<TCFrame*> Order() const
    {
        std::vector<TCFrame*> out;
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            out.push_back(f);
        return out;
    }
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

TEST_F(FrameOps, DropMovesWithinThePageAndCtrlCopiesOnTop)
{
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000});
    TCFrame* b = Add(TCFrame::kRectangle, {3000, 1000, 4000, 2000});
    TCFrame* other = Add(TCFrame::kRectangle, {6000, 6000, 7000, 7000});
    Select({a});
    // A drag from a's corner far to the right: the outline stops at the paper's right edge.
    TRect outline = a->m_rect;
    op->PageToDeviceRect(page, &outline);
    MoveDragRecord() = {QPoint(outline.left, outline.top), outline};
    TRect paper{0, 0, page->m_paper.m_width, page->m_paper.m_height};
    op->PageToDeviceRect(page, &paper);
    MakeUndoable();
    const TRect aBefore = a->m_rect;
    op->DropSelectedFrames(nullptr, paper.right - 5, outline.top + 1, 0, true, false);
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
    op->DropSelectedFrames(nullptr, outline.left, outline.top + 50, winmsg::MK_CONTROL, true, false);
    const std::vector<TCFrame*> order = Order();
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[2], other);
    TCSelectionSet* sel = op->GetSelection();
    ASSERT_EQ(sel->GetCount(), 2);
    TCFrame* copyB = sel->GetFirstFrame();
    TCFrame* copyA = sel->GetLastFrame();
    EXPECT_NE(copyB, b);
    EXPECT_EQ(order[3], copyA) << "a was below b";
    EXPECT_EQ(order[4], copyB);
    EXPECT_GT(copyB->m_rect.top, b->m_rect.top);
    EXPECT_EQ(copyB->m_rect.left, b->m_rect.left);
}

TEST_F(FrameOps, CopiedConnectorJoinsTheCopies)
{
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000});
    TCFrame* b = Add(TCFrame::kRectangle, {4000, 1000, 5000, 2000});
    TCFrame* c = Add(TCFrame::kConnector, {2000, 1500, 4000, 1500});
    auto* link = dynamic_cast<TCLinker*>(c->GetContent());
    ASSERT_NE(link, nullptr);
    link->m_startFrameId = a->m_id;
    link->m_endFrameId = b->m_id;
    Select({a, c, b});
    CopySelectedFrames(*op, page, 0, 100);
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
    const Case cases[] = {
        {"inside", 5, 5, p.left + 10, p.top + 10, p.left + 20, p.top + 20, 5, 5},
        {"past right", 100, 0, p.right - 30, p.top + 10, p.right - 10, p.top + 20, 10, 0},
        {"past left and top", -100, -100, p.left + 10, p.top + 10, p.left + 20, p.top + 20, -10, -10},
        {"past bottom", 0, 100, p.left, p.bottom - 5, p.left + 5, p.bottom - 1, 0, 1},
        {"wider than the page", 50, 0, p.left - 5, p.top, p.right + 5, p.top + 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    BringForward(*op);
    EXPECT_FALSE(back->m_flags & TCFrame::kFlagBehindText);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{back, a, touching, far}));
    // Frames that only share a corner overlap.
    Select({a});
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
    SendBackward(*op);
    EXPECT_TRUE(back->m_flags & TCFrame::kFlagBehindText);
    // To front keeps selection order on top; to back reverses it at the bottom.
    Select({a, back});
    BringToFront(*op);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{touching, far, a, back}));
    EXPECT_FALSE(back->m_flags & TCFrame::kFlagBehindText);
    Select({a, far});
    SendToBack(*op);
    EXPECT_EQ(Order(), (std::vector<TCFrame*>{far, a, touching, back}));
}

TEST_F(FrameOps, GroupPutsBehindTextFirstAndUngroupGivesWrapSidesBack)
{
    TCFrame* front = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000}, 0x20);
    TCFrame* behind = Add(TCFrame::kRectangle, {3000, 500, 4000, 1500}, TCFrame::kFlagBehindText | 0x10);
    Select({front, behind});
    MakeUndoable();
    ASSERT_EQ(GroupFrames(*op), 1);
    TCFrame* group = op->GetSelection()->GetFirstFrame();
    ASSERT_EQ(group->m_type, TCFrame::kGroup);
    EXPECT_EQ(group->m_rect, (TRect{1000, 500, 4000, 2000}));
    TCFrameList* members = group->GetGroupList();
    ASSERT_EQ(members->GetCount(), 2);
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
    TCFrame* group = MakeGroupFrame(doc, frames);
    ASSERT_NE(group, nullptr);
    group->InsertAnchorAtCaret(0);
    Select({group});
    ASSERT_EQ(UngroupFrames(*op), 1);
    DeleteOrphanFrames(doc, page);
    EXPECT_EQ(list->GetCount(), 120) << "every member kept an anchor";
    // A frame without an anchor is an orphan.
    TCFrame* loose = Add(TCFrame::kRectangle, {500, 500, 600, 600});
    loose->RemoveAnchor();
    DeleteOrphanFrames(doc, page);
    EXPECT_EQ(list->GetCount(), 120);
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
    line->GetCorners(after);
    // Width 1001 (odd): x maps to (1000 + 2001 rounded down to even) - x.
    EXPECT_EQ(after[0].x, 3000 - before[0].x);
    const auto* d = dynamic_cast<TCDrawObj*>(line->GetContent());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPoints().front().x, 1001) << "the line now runs from the right";
    EXPECT_EQ(box->m_rect, (TRect{4000, 1000, 6000, 3000}));
    EXPECT_FALSE(CanUndo()) << "older records would replay over the mirrored frames";
}

TEST_F(FrameOps, AlignAndDistribute)
{
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 1100, 1100});
    TCFrame* b = Add(TCFrame::kRectangle, {1500, 1200, 1700, 1300});
    TCFrame* c = Add(TCFrame::kRectangle, {1700, 1500, 2000, 2000});
    // Widths 100, 200, 300 across 1000 (1000..2000): gaps of 200.
    Select({c, a, b});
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
    EXPECT_EQ(b->m_rect.left, page->m_paper.m_width / 2 - 100);
    EXPECT_EQ(b->m_rect.bottom, page->m_paper.m_height - page->m_layout.m_bottom);
    EXPECT_EQ(AlignFramePositions(*op, op->GetSelection(), 0x10000), 0) << "no code in the low 16 bits";

    // Sizes: the smallest of each axis.
    Select({a, b, c});
    TCFrameSizeParams p{1, 1, 0, 0};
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
    std::vector<TCFrame*> made = SplitShapesIntoGrid(*op, 3, 2, true);
    int lines = 0, boxes = 0;
    for (TCFrame* f : made)
        (f->m_type == TCFrame::kLine ? lines : boxes) += 1;
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(boxes, 6);
    EXPECT_EQ(r->m_rect, (TRect{1000, 1000, 4000, 3000}));
    EXPECT_EQ(op->GetSelection()->GetCount(), 1);
    ASSERT_TRUE(CanUndo());
    ASSERT_TRUE(doc->m_undoManager->Undo(op));
    EXPECT_EQ(list->GetCount(), 1) << "undone as one step";

    // No columns: nothing on that axis, and no boxes (the step would divide by zero).
    Select({r});
    made = SplitShapesIntoGrid(*op, 0, 2, true);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->m_rect, (TRect{1000, 2000, 4000, 2000}));
}

TEST_F(FrameOps, ResizeKeepsLineDirectionAndScalesGroups)
{
    TCFrame* line = Add(TCFrame::kLine, {1000, 1000, 2000, 2000});
    auto* d = dynamic_cast<TCDrawObj*>(line->GetContent());
    d->SetAsLine({1000, 0}, {0, 1000}); // from the top-right corner
    ResizeFrame(doc, page, line, {1000, 1000, 3000, 1500});
    EXPECT_EQ(d->GetPoints().front(), (TPoint{2000, 0}));
    EXPECT_EQ(d->GetPoints().back(), (TPoint{0, 500}));

    // A group of no height: the width scales, the height stays.
    TCFrame* a = Add(TCFrame::kLine, {1000, 4000, 2000, 4000});
    TCFrame* b = Add(TCFrame::kLine, {2000, 4000, 3000, 4000});
    TCFrame* group = MakeGroupFrame(doc, {a, b});
    ASSERT_NE(group, nullptr);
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
    ComposerServices().moveFrameTo(doc, group, 3000, 4000);
    EXPECT_EQ(group->m_rect, (TRect{3000, 4000, 4500, 4500}));
    EXPECT_EQ(g2->m_rect, (TRect{4000, 4000, 4500, 4500})) << "members go with the group";
    // Mail merge's offset of a list.
    OffsetFrames(doc, page, group->GetGroupList(), -100, 0);
    EXPECT_EQ(g1->m_rect.left, 2900);
}

TEST_F(FrameOps, ViewCommandsGroupAndOrder)
{
    CZelView* view = TC_IF::ViewFromDocId(id);
    ASSERT_NE(view, nullptr);
    TCFrame* a = Add(TCFrame::kRectangle, {1000, 1000, 2000, 2000});
    TCFrame* b = Add(TCFrame::kRectangle, {1500, 1500, 2500, 2500});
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
    TCFrame* group = op->GetSelection()->GetFirstFrame();
    ASSERT_EQ(group->m_type, TCFrame::kGroup);
    ASSERT_TRUE(enabled(4508));
    view->OnCommand(4508);
    EXPECT_EQ(op->GetSelection()->GetCount(), 2);
    EXPECT_EQ(list->GetCount(), 2);
}
