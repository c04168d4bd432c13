/*
 * Restacks, groups, ungroups, flips and selects frames, and deletes those whose anchor can no
 * longer be found. A frame list runs from bottom to top, with the frames behind the text at its
 * start, so restacking changes both a frame's place in the list and its behind-text flag. The
 * stacking and grouping commands work on the selection of a TCZelOp; they build the undo record
 * before the frames change and push it afterwards. Grouping parks each member's wrap side in a
 * second set of flag bits, and dissolving the group reads it back from there.
 */
#include "editing/frameorder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "editing/framemove.h"
#include "editing/macrorecord.h"
#include "editing/viewinterface.h"
#include "framework/prompt.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "table/cellrange.h"
#include "view/selmarks.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"

namespace {

// Each of these numbers serves twice: it goes with the pushed undo record and it is the action
// added to the macro.
constexpr int kToFront = 8403, kToBack = 8404, kForward = 8405, kBackward = 8406;
constexpr int kGroup = 8401, kUngroup = 8402;
constexpr int32_t kAnchorSearch = 0x031F0300;

bool Behind(const TCFrame* f) { return (f->m_flags & TCFrame::kFlagBehindText) != 0; }
bool Locked(const TCFrame* f) { return (f->m_flags & TCFrame::kFlagLocked) != 0; }

// Edges that only meet count as touching.
bool Touches(const TRect& a, const TRect& b)
{
    // A rectangle ending at x 100 touches one that starts at 100 but not one that starts at 101,
    // provided their vertical ranges meet as well.
    return a.right >= b.left && a.bottom >= b.top && b.right >= a.left && b.bottom >= a.top;
}

// The order record, made before the order changes and pushed once it has.
std::unique_ptr<TCUndoRecord> OrderRecord(TCZelOp& op)
{
    return std::unique_ptr<TCUndoRecord>(TCUndoManager::CreateZOrderRecord(op.GetSelection()));
}

void MarkModified(CZelDoc* doc)
{
    if (doc)
        doc->SetModifiedMark(true);
}

// A frame that is in no list falls back to its page's anchored list. The result is null when it
// has no page either, and the callers then do nothing.
TCFrameList* AnchoredList(TCFrame* f)
{
    if (TCFrameList* owner = f->GetOwnerList())
        return owner;
    return f->GetPage() ? f->GetPage()->GetAnchoredFrameList() : nullptr;
}

// The order operations share their refusals: no selection, no first frame, a table cell first.
TCFrame* FirstOrderable(TCZelOp& op, bool refuseCell)
{
    TCSelectionSet* sel = op.GetSelection();
    if (!sel || sel->IsEmpty())
        return nullptr;
    TCFrame* first = sel->GetFirstFrame();
    if (!first || (refuseCell && first->m_type == TCFrame::kCellText))
        return nullptr;
    return first;
}

} // namespace

void BringToFront(TCZelOp& op)
{
    TCFrame* first = FirstOrderable(op, true);
    if (!first)
        return;
    TCFrameList* list = AnchoredList(first);
    if (!list)
        return;
    std::unique_ptr<TCUndoRecord> record = OrderRecord(op);
    // All frames are taken out before the first goes back in, so none of them is left between the
    // others while the new order is built. They all join the first frame's list, even one that
    // came from another list.
    const std::vector<TCFrame*> frames = op.GetSelection()->GetFrames();
    for (TCFrame* f : frames)
        if (f->GetOwnerList())
            f->GetOwnerList()->RemoveFrame(f);
    for (TCFrame* f : frames) {
        f->m_flags &= ~TCFrame::kFlagBehindText;
        list->AddFrame(f, TCFrame::kNoZOrder);
    }
    InvalidateSelectedFrames(op.GetDocument(), op.GetSelection());
    MarkModified(op.GetDocument());
    PushFrameRecord(op, kToFront, record.release());
    MacroAddAction(kToFront);
}

void SendToBack(TCZelOp& op)
{
    TCFrame* first = FirstOrderable(op, true);
    if (!first)
        return;
    TCFrameList* list = AnchoredList(first);
    if (!list)
        return;
    std::unique_ptr<TCUndoRecord> record = OrderRecord(op);
    const std::vector<TCFrame*> frames = op.GetSelection()->GetFrames();
    for (TCFrame* f : frames)
        if (f->GetOwnerList())
            f->GetOwnerList()->RemoveFrame(f);
    for (TCFrame* f : frames) {
        // The flag has to match the place: the head of the list belongs to the frames behind the
        // text, and the overlap searches below rely on the flag to find where that part ends.
        f->m_flags |= TCFrame::kFlagBehindText;
        list->AddHead(f);
    }
    InvalidateSelectedFrames(op.GetDocument(), op.GetSelection());
    MarkModified(op.GetDocument());
    PushFrameRecord(op, kToBack, record.release());
    MacroAddAction(kToBack);
}

// Returns the frame to insert after for one step up, or null if there is no step to take. Crossing
// from the behind-text frames to the others is a step of its own: the flag is cleared here, as a
// side effect, and the frame just below the border is returned. With A behind the text and B above
// it in front, asking for A clears its flag and returns A itself, so callers must allow for that
// result.
TCFrame* FindOverlapAbove(TCFrameList* list, TCFrame* frame)
{
    if (!list || !frame)
        return nullptr;
    for (TCFrame* cur = list->GetNext(frame); cur; cur = list->GetNext(cur)) {
        if (Behind(frame) && !Behind(cur)) {
            frame->m_flags &= ~TCFrame::kFlagBehindText;
            return list->GetPrev(cur);
        }
        if (Touches(cur->m_rect, frame->m_rect))
            return cur;
    }
    return nullptr;
}

// Mirror of FindOverlapAbove: the result is the frame to insert before, and reaching a behind-text
// frame sets the flag. Take A behind the text, then B and C in front, where C does not touch B:
// asking for C passes B, stops at A, flags C and returns B, so C ends up between A and B.
TCFrame* FindOverlapBelow(TCFrameList* list, TCFrame* frame)
{
    if (!list || !frame)
        return nullptr;
    for (TCFrame* cur = list->GetPrev(frame); cur; cur = list->GetPrev(cur)) {
        if (!Behind(frame) && Behind(cur)) {
            frame->m_flags |= TCFrame::kFlagBehindText;
            return list->GetNext(cur);
        }
        if (Touches(cur->m_rect, frame->m_rect))
            return cur;
    }
    return nullptr;
}

void BringForward(TCZelOp& op)
{
    TCFrame* first = FirstOrderable(op, false);
    if (!first)
        return;
    std::unique_ptr<TCUndoRecord> record = OrderRecord(op);
    TCSelectionSet* sel = op.GetSelection();
    bool changed = false;
    for (TCSelectionNode* n = sel->GetHead(); n; n = sel->GetNext(n)) {
        TCFrame* f = n->m_frame;
        TCFrameList* list = f ? f->GetOwnerList() : nullptr;
        if (!list)
            continue;
        // A frame directly below the next selected one stays where it is, or it would just trade
        // places with it. With the list A, B, C and A then B selected, A is skipped and B passes C
        // if they touch, which gives A, C, B.
        TCSelectionNode* nextNode = sel->GetNext(n);
        TCFrame* next = nextNode ? nextNode->m_frame : nullptr;
        if (list->GetLast() == f) {
            // The topmost frame has nothing to pass, but leaving the behind-text part is still a
            // change worth a record.
            if (Behind(f)) {
                f->m_flags &= ~TCFrame::kFlagBehindText;
                changed = true;
            }
        } else if (list->GetNext(f) != next || !next) {
            TCFrame* target = FindOverlapAbove(list, f);
            if (target) {
                // When the target is the frame itself only the flag changed; removing it first
                // would leave nothing to insert after.
                if (target != f) {
                    list->RemoveFrame(f);
                    list->InsertAfter(target, f);
                }
                changed = true;
            }
        }
    }
    // If nothing changed, the record is not released and the unique_ptr frees it on return.
    if (changed) {
        InvalidateSelectedFrames(op.GetDocument(), sel);
        PushFrameRecord(op, kForward, record.release());
        MarkModified(op.GetDocument());
    }
    MacroAddAction(kForward);
}

void SendBackward(TCZelOp& op)
{
    TCFrame* first = FirstOrderable(op, false);
    if (!first)
        return;
    std::unique_ptr<TCUndoRecord> record = OrderRecord(op);
    TCSelectionSet* sel = op.GetSelection();
    bool changed = false;
    // Runs from the tail of the selection, the reverse of BringForward, so that the frame directly
    // above another selected one can be recognised and left alone.
    for (TCSelectionNode* n = sel->GetLast(); n; n = sel->GetPrev(n)) {
        TCFrame* f = n->m_frame;
        TCFrameList* list = f ? f->GetOwnerList() : nullptr;
        if (!list)
            continue;
        TCSelectionNode* prevNode = sel->GetPrev(n);
        TCFrame* prev = prevNode ? prevNode->m_frame : nullptr;
        if (TCFrame* before = list->GetPrev(f)) {
            if (before == prev)
                continue;
            if (TCFrame* target = FindOverlapBelow(list, f)) {
                if (target != f) {
                    list->RemoveFrame(f);
                    list->InsertBefore(target, f);
                }
                changed = true;
            }
        } else if (!Behind(f)) {
            // The frame is already lowest in its list, so the only step left is behind the text;
            // its place at the head does not change.
            list->RemoveFrame(f);
            f->m_flags |= TCFrame::kFlagBehindText;
            list->AddHead(f);
            changed = true;
        }
    }
    if (!changed)
        return;
    InvalidateSelectedFrames(op.GetDocument(), sel);
    PushFrameRecord(op, kBackward, record.release());
    MarkModified(op.GetDocument());
    MacroAddAction(kBackward);
}

void GetFrameListBounds(TCFrameList* list, TRect& out)
{
    out = TRect{0, 0, 0, 0};
    TCFrame* f = list ? list->GetFirst() : nullptr;
    if (!f)
        return;
    // Starting from the first frame rather than from zero keeps the origin out of the result:
    // frames spanning 50 to 80 and 70 to 120 give 50 to 120, not 0 to 120. An empty list leaves
    // the zero rectangle.
    out = f->m_rect;
    for (f = list->GetNext(f); f; f = list->GetNext(f)) {
        out.left = std::min(out.left, f->m_rect.left);
        out.top = std::min(out.top, f->m_rect.top);
        out.right = std::max(out.right, f->m_rect.right);
        out.bottom = std::max(out.bottom, f->m_rect.bottom);
    }
}

// The sides are listed behind-text frames first, then the rest, each in list order. MakeGroupFrame
// fills the group in the same order, so entry i belongs to member i. This has to run before
// MakeGroupFrame, which clears the wrap bits and moves the frames out of the list searched here.
bool CollectGroupWrapSides(TCZelOp& op, std::vector<uint16_t>& sides)
{
    sides.clear();
    TCSelectionSet* sel = op.GetSelection();
    TCFrame* last = sel ? sel->GetLastFrame() : nullptr;
    TCFrameList* list = last ? last->GetOwnerList() : nullptr;
    if (!list)
        return false;
    for (int pass = 0; pass < 2; ++pass)
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            if (sel->FindNode(f) && Behind(f) == (pass == 0))
                sides.push_back(uint16_t((f->m_flags & frameflags::kWrapSide) >> frameflags::kWrapShift));
    return true;
}

// Needs at least two frames, all in the same owner list; otherwise it returns null before anything
// has been created or moved.
TCFrame* MakeGroupFrame(CZelDoc* doc, const std::vector<TCFrame*>& frames)
{
    if (!doc || frames.size() < 2)
        return nullptr;
    TCFrame* last = frames.back();
    TCFrameList* owner = last->GetOwnerList();
    TCPage* page = last->GetPage();
    if (!owner)
        return nullptr;
    for (TCFrame* f : frames)
        if (!f || f->GetOwnerList() != owner)
            return nullptr;
    TCFrame* group = doc->NewFrame(TCFrame::kGroup);
    if (!group)
        return nullptr;
    group->SetPage(page, 0);
    auto members = std::make_unique<TCFrameList>();
    members->SetPage(page, group, 0);
    group->SetContent(std::move(members));
    // The last frame is still in the owner list at this point and can mark the spot, so the group
    // takes over its place in the stacking order.
    owner->InsertBefore(last, group);
    TCFrameList* list = group->GetGroupList();
    // Behind-text members first, each in its stacking order.
    for (int pass = 0; pass < 2; ++pass) {
        // Members are gathered first and moved afterwards, because removing a frame while walking
        // the list would cut the walk off from its next frame.
        std::vector<TCFrame*> taken;
        for (TCFrame* f = owner->GetFirst(); f; f = owner->GetNext(f))
            if (f != group && Behind(f) == (pass == 0) && std::find(frames.begin(), frames.end(), f) != frames.end())
                taken.push_back(f);
        for (TCFrame* f : taken) {
            // The wrap side moves to the saved bits and its own bits are cleared, so a member has
            // no wrap side of its own while it is in the group. DissolveGroups reverses this.
            const uint32_t wrap = (f->m_flags & frameflags::kWrapSide) >> frameflags::kWrapShift;
            f->m_flags = (f->m_flags & ~(frameflags::kSavedWrap | frameflags::kWrapSide)) |
                         (wrap << frameflags::kSavedWrapShift);
            owner->RemoveFrame(f);
            list->AddFrame(f, TCFrame::kNoZOrder);
        }
    }
    // Only now does the list hold all members, so the group's rectangle is their union.
    TRect bounds;
    GetFrameListBounds(list, bounds);
    group->SetFrameRect(bounds, true);
    return group;
}

TCFrame* MakeGroupFrame(TCZelOp& op)
{
    TCSelectionSet* sel = op.GetSelection();
    if (!sel || sel->GetCount() < 2)
        return nullptr;
    return MakeGroupFrame(op.GetDocument(), sel->GetFrames());
}

// Returns 1 when there is too little to group as well as after success; 0 means that the first
// frame is missing or a table cell, or that no group could be made.
int GroupFrames(TCZelOp& op)
{
    TCSelectionSet* sel = op.GetSelection();
    CZelDoc* doc = op.GetDocument();
    // An embedded server's own grouping is not reached (no embedded server runs here).
    if (!sel || !doc || sel->GetCount() < 2)
        return 1;
    TCFrame* first = sel->GetFirstFrame();
    if (!first || first->m_type == TCFrame::kCellText)
        return 0;
    // The basis, the wrap sides and the member states must all be read before MakeGroupFrame,
    // which changes the flags and the owner list of the frames. The basis of the first frame is
    // later given to the group.
    const uint8_t basis = first->m_basis;
    std::vector<uint16_t> sides;
    CollectGroupWrapSides(op, sides);
    std::vector<TCUndoGroupMember> members = CaptureGroupMembers(doc, sel);
    TCFrame* group = MakeGroupFrame(op);
    if (!group)
        return 0;
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateGroupRecord(group, sides));
    if (auto* grouping = dynamic_cast<TCUndoGroupRecord*>(record.get())) {
        grouping->m_members = std::move(members);
        grouping->m_basis = basis;
    }
    sel->RemoveAll(false);
    InvalidateSelectedFrames(doc, sel);
    sel->AddTail(group);
    group->m_basis = basis;
    group->InsertAnchorAtCaret(0);
    group->UpdateRelativeOffset();
    PushFrameRecord(op, kGroup, record.release());
    InvalidateFrameArea(doc, group);
    MarkModified(doc);
    MacroAddAction(kGroup);
    return 1;
}

// Replaces each selected group by its members, in the owner list and in the selection alike;
// selected frames that are not groups stay as they are. Returns -1 for an empty selection and 1
// otherwise, even if no group was found. hadWrap tells the caller whether a dissolved group had a
// wrap side, so that the text has to flow anew.
int DissolveGroups(TCZelOp& op, bool& hadWrap)
{
    hadWrap = false;
    TCSelectionSet* sel = op.GetSelection();
    if (!sel || sel->IsEmpty())
        return -1;
    for (TCSelectionNode* n = sel->GetHead(); n;) {
        // Read before the node is deleted below.
        TCSelectionNode* next = sel->GetNext(n);
        TCFrame* g = n->m_frame;
        TCFrameList* owner = g ? g->GetOwnerList() : nullptr;
        TCFrameList* members = g && g->m_type == TCFrame::kGroup ? g->GetGroupList() : nullptr;
        if (!owner || !members) {
            n = next;
            continue;
        }
        if (g->m_flags & frameflags::kWrapSide)
            hadWrap = true;
        // Each round takes the first member out, so the loop ends when the group is empty.
        // Inserting every one just before the group keeps their order: members X and Y of group G
        // give X, Y, G, and G is removed last.
        while (TCFrame* x = members->GetFirst()) {
            members->RemoveFrame(x);
            owner->InsertBefore(g, x);
            const uint32_t saved = (x->m_flags & frameflags::kSavedWrap) >> frameflags::kSavedWrapShift;
            x->m_flags = (x->m_flags & ~(frameflags::kSavedWrap | frameflags::kWrapSide)) |
                         (saved << frameflags::kWrapShift);
            x->m_flags &= ~TCFrame::kFlagPlacementMask;
            x->SetPage(g->GetPage(), 0);
            // The new node goes in front of the current one, where the walk does not return. A
            // group that was nested in this one therefore comes out selected but still grouped.
            sel->InsertBefore(n, new TCSelectionNode(x));
            x->m_flags |= TCFrame::kFlagSelected;
            // Every member keeps an anchor of its own, however many there are: a floating frame
            // without one is taken for an orphan and deleted with the page's upkeep. One kept from
            // before the grouping goes first, so that no member ends with two.
            x->RemoveAnchor();
            x->InsertAnchorAtCaret(0);
            x->UpdateRelativeOffset();
        }
        // The group goes only after its members have used it as insertion point and page source.
        // It leaves the owner list and the selection before it is deleted, so neither keeps a
        // pointer to it.
        g->RemoveAnchor();
        owner->RemoveFrame(g);
        sel->Unlink(n);
        delete n;
        g->Delete();
        n = next;
    }
    return 1;
}

int UngroupFrames(TCZelOp& op)
{
    TCSelectionSet* sel = op.GetSelection();
    CZelDoc* doc = op.GetDocument();
    if (!sel || sel->IsEmpty() || !doc)
        return 0;
    TCFrame* first = sel->GetFirstFrame();
    if (!first || !first->IsFloating()) {
        fw::Beep();
        return 0;
    }
    // Page and record are taken while the groups still exist: first may itself be a group, which
    // DissolveGroups deletes.
    TCPage* page = first->GetPage();
    std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateUngroupRecord(sel));
    bool hadWrap = false;
    DissolveGroups(op, hadWrap);
    InvalidateSelectedFrames(doc, sel);
    if (hadWrap && page) {
        RebuildRunAroundArray(page);
        ReflowPageText(doc, page);
    }
    MarkModified(doc);
    PushFrameRecord(op, kUngroup, record.release());
    MacroAddAction(kUngroup);
    return 1;
}

// Mirrors a frame in place, top to bottom if vertical and left to right otherwise. Returns false
// if the frame's type cannot be flipped, or if it is a group in which no member could be.
bool FlipFrame(TCFrame* frame, bool vertical)
{
    if (!frame)
        return false;
    const TRect& r = frame->m_rect;
    switch (frame->m_type) {
    case TCFrame::kGroup: {
        TCFrameList* members = frame->GetGroupList();
        // Sum of the group's two edges, which is twice its axis. Keeping the sum avoids halving an
        // odd value.
        const int32_t s = vertical ? r.top + r.bottom : r.left + r.right;
        bool any = false;
        for (TCFrame* m = members ? members->GetFirst() : nullptr; m; m = members->GetNext(m)) {
            const int32_t lo = vertical ? m->m_rect.top : m->m_rect.left;
            const int32_t hi = vertical ? m->m_rect.bottom : m->m_rect.right;
            // The sum is formed in double, so it cannot overflow, and floor rounds negative sums
            // down as well. In a group from 0 to 100, a member from 10 to 30 gets centre 21 and
            // shift 58 and lands at 68 to 88. A second flip computes centre 79 and shift -58,
            // which brings it back to 10 to 30.
            const int32_t centre = int32_t(std::floor((double(lo) + hi) / 2.0)) + ((hi - lo) % 2 == 0 ? 1 : 0);
            const int32_t shift = s - 2 * centre;
            TRect moved = m->m_rect;
            if (vertical) {
                moved.top += shift;
                moved.bottom += shift;
            } else {
                moved.left += shift;
                moved.right += shift;
            }
            const TRect before = m->m_rect;
            m->SetFrameRect(moved, true);
            // A nested group's members must follow its new rectangle before the recursive call,
            // which mirrors them about that rectangle's axis.
            if (m->m_type == TCFrame::kGroup)
                MoveGroupMembers(m->GetPage(), m, moved.left - before.left, moved.top - before.top);
            // The call stands first so that it runs for every member; with any in front, the first
            // success would skip the rest.
            any = FlipFrame(m, vertical) || any;
        }
        if (!any)
            return false;
        break;
    }
    case TCFrame::kBodyText:
    case TCFrame::kTextBox:
    case TCFrame::kTable:
        // Without the picture flag these types are refused. With it, only the corner points below
        // are turned.
        if (!(frame->m_flags & TCFrame::kFlagPicture))
            return false;
        break;
    case TCFrame::kLine: case TCFrame::kRectangle: case TCFrame::kRoundRect: case TCFrame::kEllipse:
    case TCFrame::kPolygon: case TCFrame::kArc: case TCFrame::kPie: case TCFrame::kTextArt: {
        // The value passed on is always odd: a width of 20 gives 21, and a width of 21 stays 21.
        const int32_t w = vertical ? r.Height() : r.Width();
        if (auto* d = dynamic_cast<TCDrawObj*>(frame->GetContent())) {
            if (vertical)
                d->MirrorY(w % 2 ? w : w + 1);
            else
                d->MirrorX(w % 2 ? w : w + 1);
        }
        break;
    }
    default:
        return false;
    }
    // The corner points turn about the same axis.
    const int32_t lo = vertical ? r.top : r.left, hi = vertical ? r.bottom : r.right;
    // c is what a coordinate and its mirror image add up to. For edges 10 and 30 it is 41, so a
    // point at 10 goes to 31; for edges 10 and 31 it is 40, and the point goes to 30. Subtracting
    // from the same c again restores the point.
    const int32_t sum = (lo + hi) & ~1;
    const int32_t c = (hi - lo) % 2 == 0 ? sum + 1 : sum;
    TPoint corners[4];
    frame->GetCorners(corners);
    for (TPoint& p : corners) {
        if (vertical)
            p.y = c - p.y;
        else
            p.x = c - p.x;
    }
    frame->SetCorners(corners);
    return true;
}

void FlipSelected(TCZelOp& op, bool vertical)
{
    CZelDoc* doc = op.GetDocument();
    TCSelectionSet* sel = op.GetSelection();
    if (!doc || !sel || sel->IsEmpty())
        return;
    TCViewInterface* view = op.GetView();
    fw::DC* dc = view ? view->GetViewDC() : nullptr;
    const std::vector<TCFrame*> frames = sel->GetFrames();
    // The marks come off while the frames still have their old corners. If nothing is flipped they
    // are drawn again below.
    if (dc)
        DrawSelectionMarks(op, dc, &frames, false);
    bool any = false;
    // Locked frames are passed over, and the flip is called before any is tested so that one
    // success does not end the work.
    for (TCFrame* f : frames)
        if (!Locked(f))
            any = FlipFrame(f, vertical) || any;
    if (any) {
        InvalidateSelectedFrames(doc, sel);
        TCFrame* first = sel->GetFirstFrame();
        // Text is flowed again only when the first frame floats and a wrapped frame is in the
        // selection.
        if (first && first->IsFloating() && SelectionHasWrappedFrame(doc, frames, false) && first->GetPage()) {
            RebuildRunAroundArray(first->GetPage());
            ReflowPageText(doc, first->GetPage());
        }
        MarkModified(doc);
    } else if (dc) {
        DrawSelectionMarks(op, dc, &frames, true);
    }
    if (dc)
        view->ReleaseViewDC(dc);
}

// Clears the selection, then looks for the id among the page's own frames and after that in its
// anchored list. Returns 0 only without a selection set or document; an id that is not found still
// gives 1, with the selection left empty.
int SelectFrameById(TCZelOp& op, int pageNumber, int32_t id)
{
    TCSelectionSet* sel = op.GetSelection();
    CZelDoc* doc = op.GetDocument();
    if (!sel || !doc)
        return 0;
    TCViewInterface* view = op.GetView();
    fw::DC* dc = view ? view->GetViewDC() : nullptr;
    if (!sel->IsEmpty()) {
        if (dc) {
            const std::vector<TCFrame*> frames = sel->GetFrames();
            DrawSelectionMarks(op, dc, &frames, false);
        }
        sel->RemoveAll(false);
    }
    op.m_mouseMode = 0;
    TCPage* page = GetBodyPage(doc, pageNumber);
    TCFrame* found = page ? page->FindFrameById(id) : nullptr;
    TCCaret* caret = op.GetCaret();
    if (found) {
        if (caret)
            caret->m_mode = TCCaret::kNone;
        sel->AddTail(found);
    } else if (page && page->GetAnchoredFrameList() && (found = page->GetAnchoredFrameList()->FindFrameById(id))) {
        // An anchored frame also takes the caret to its place in the text, if that can be found,
        // whereas a frame found on the page itself turns the caret off.
        sel->AddTail(found);
        TCPosition position;
        if (caret && FindFramePositionOnPage(doc, page, id, position, kAnchorSearch) && position.GetLine())
            caret->SetPosition(position.GetLine(), position.GetIndex(), TCCaret::kObjects);
    }
    if (found && dc) {
        const std::vector<TCFrame*> frames{found};
        DrawSelectionMarks(op, dc, &frames, true);
    }
    if (dc)
        view->ReleaseViewDC(dc);
    return 1;
}

// An orphan is a frame in the page's anchored list for which no anchor position is found on that
// page. Frames in the list that belong to another page are left alone, since the search covers
// this page only.
void DeleteOrphanFrames(CZelDoc* doc, TCPage* page)
{
    TCFrameList* list = page ? page->GetAnchoredFrameList() : nullptr;
    if (!doc || !list)
        return;
    // Collected first, because deleting a frame during the walk would invalidate the step to the
    // next one.
    std::vector<TCFrame*> orphans;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (f->GetPage() != page)
            continue;
        TCPosition position;
        if (!FindFramePositionOnPage(doc, page, f->m_id, position, kAnchorSearch))
            orphans.push_back(f);
    }
    for (TCFrame* f : orphans) {
        if (f->GetOwnerList())
            f->GetOwnerList()->RemoveFrame(f);
        f->Delete();
    }
}

// Looks at the frames the selected connectors are attached to, not at the lock of the connectors
// themselves.
bool SelectionHasLockedLinkEnd(CZelDoc* doc, TCSelectionSet* selection)
{
    if (!doc || !selection)
        return false;
    for (TCFrame* f : selection->GetFrames()) {
        if (f->m_type != TCFrame::kConnector)
            continue;
        auto* link = dynamic_cast<TCLinker*>(f->GetContent());
        if (!link)
            continue;
        for (int32_t id : {link->m_startFrameId, link->m_endFrameId}) {
            // An id of 0 stands for an end with no frame attached, and an end whose frame is not
            // found does not count as locked.
            TCFrame* end = id ? FindDocumentFrame(doc, id) : nullptr;
            if (end && Locked(end))
                return true;
        }
    }
    return false;
}
