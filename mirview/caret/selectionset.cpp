/*
 * Keeps the set of selected frames as a ring of nodes closed by a sentinel, and runs the commands
 * that work on all of them. The set owns its nodes but not the frames they point to, so emptying
 * it never deletes a frame. Loops go from GetHead through GetNext, which turn the sentinel into
 * nullptr. On top of this list, frame properties are read from the first frame, written to every
 * frame and followed by a new text layout. Grouping moves the selected frames into a new group
 * frame, which then becomes the whole selection.
 */
#include "caret/selectionset.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "view/frameupkeep.h"

namespace {

using namespace frameflags;

bool HoldsText(int type) { return TCFrame::IsTextType(type); }

// Smallest rectangle around both. An all-zero rectangle is not ignored but counts as a point at
// the origin, so callers start from a real frame's rectangle.
TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Replaces the masked bits only. The value must already be shifted into place; bits of it outside
// the mask are dropped.
void SetBits(uint32_t& word, uint32_t mask, uint32_t value) { word = (word & ~mask) | (value & mask); }

// The default wrap side and wrap bits of new frames: bits 4-7 of the document's flags word.
constexpr uint32_t kDocWrapMask = 0xF0;

} // namespace

// Frees the nodes without touching the frames, so their selected flag stays as it is; RemoveAll is
// the one that clears it.
TCSelectionSet::~TCSelectionSet() { DeleteAllNodes(); }

// Needs no special case for an empty list or for either end, because the sentinel is a neighbour
// like any other. The new node must not be linked anywhere yet. With a null argument nothing is
// linked and the caller still has its node.
TCSelectionNode* TCSelectionSet::InsertAfter(TCSelectionNode* node, TCSelectionNode* newNode)
{
    if (!node || !newNode)
        return nullptr;
    newNode->m_prev = node;
    newNode->m_next = node->m_next;
    // Must come before the next line, since the old neighbour is still reached through
    // node->m_next.
    node->m_next->m_prev = newNode;
    node->m_next = newNode;
    return newNode;
}

TCSelectionNode* TCSelectionSet::InsertBefore(TCSelectionNode* node, TCSelectionNode* newNode)
{
    return node ? InsertAfter(node->m_prev, newNode) : nullptr;
}

// In the ring the place after the sentinel is the head and the place before it is the tail.
TCSelectionNode* TCSelectionSet::LinkHead(TCSelectionNode* node) { return InsertAfter(&m_sentinel, node); }
TCSelectionNode* TCSelectionSet::LinkTail(TCSelectionNode* node) { return InsertBefore(&m_sentinel, node); }

// A null frame is refused before a node is allocated. Nothing checks for duplicates, so a frame
// added twice has two nodes; FindNode tells whether it is already there.
TCSelectionNode* TCSelectionSet::AddHead(TCFrame* frame) { return frame ? LinkHead(new TCSelectionNode(frame)) : nullptr; }
TCSelectionNode* TCSelectionSet::AddTail(TCFrame* frame) { return frame ? LinkTail(new TCSelectionNode(frame)) : nullptr; }

// The sentinel is refused, as the ring cannot do without it. The node is not deleted and keeps its
// own links; freeing it is up to the caller.
void TCSelectionSet::Unlink(TCSelectionNode* node)
{
    if (!node || node == &m_sentinel)
        return;
    node->m_prev->m_next = node->m_next;
    node->m_next->m_prev = node->m_prev;
}

TCSelectionNode* TCSelectionSet::GetHead() const { return IsEmpty() ? nullptr : m_sentinel.m_next; }
TCSelectionNode* TCSelectionSet::GetLast() const { return IsEmpty() ? nullptr : m_sentinel.m_prev; }

// Reads the node's link, so a loop that deletes nodes must not call it on one already freed.
// RemoveAll and DeleteAllNodes take the head again each time instead.
TCSelectionNode* TCSelectionSet::GetNext(const TCSelectionNode* node) const
{
    return node && node->m_next != &m_sentinel ? node->m_next : nullptr;
}

TCSelectionNode* TCSelectionSet::GetPrev(const TCSelectionNode* node) const
{
    return node && node->m_prev != &m_sentinel ? node->m_prev : nullptr;
}

TCFrame* TCSelectionSet::GetFirstFrame() const { return IsEmpty() ? nullptr : m_sentinel.m_next->m_frame; }
TCFrame* TCSelectionSet::GetLastFrame() const { return IsEmpty() ? nullptr : m_sentinel.m_prev->m_frame; }

int TCSelectionSet::GetCount() const
{
    int n = 0;
    for (const TCSelectionNode* p = GetHead(); p; p = GetNext(p))
        ++n;
    return n;
}

// Gives the first node if the frame was added more than once.
TCSelectionNode* TCSelectionSet::FindNode(const TCFrame* frame) const
{
    for (TCSelectionNode* p = GetHead(); p; p = GetNext(p))
        if (p->m_frame == frame)
            return p;
    return nullptr;
}

// A copy of the pointers in list order, so the set may change while the caller walks it.
std::vector<TCFrame*> TCSelectionSet::GetFrames() const
{
    std::vector<TCFrame*> out;
    for (const TCSelectionNode* p = GetHead(); p; p = GetNext(p))
        out.push_back(p->m_frame);
    return out;
}

// Goes over the copy from GetFrames, so appending a set to itself ends: A, B becomes A, B, A, B.
// Walking the live list would chase its own growing tail.
void TCSelectionSet::AppendFrom(const TCSelectionSet& other)
{
    for (TCFrame* f : other.GetFrames())
        AddTail(f);
}

// Deselects: clears each frame's selected flag and, with detach, removes its anchor as well. The
// frames stay in their owner lists.
void TCSelectionSet::RemoveAll(bool detach)
{
    while (TCSelectionNode* p = GetHead()) {
        if (TCFrame* f = p->m_frame) {
            f->m_flags &= ~kSelected;
            if (detach)
                f->RemoveAnchor();
        }
        Unlink(p);
        delete p;
    }
}

void TCSelectionSet::DeleteAllNodes()
{
    while (TCSelectionNode* p = GetHead()) {
        Unlink(p);
        delete p;
    }
}

// Takes the frames out of their owner lists but leaves the nodes, so the set is still a way to
// reach them afterwards.
void TCSelectionSet::DetachFrames(bool detachAnchors)
{
    for (TCSelectionNode* p = GetHead(); p; p = GetNext(p)) {
        TCFrame* f = p->m_frame;
        if (!f)
            continue;
        if (detachAnchors)
            f->RemoveAnchor();
        if (TCFrameList* owner = f->GetOwnerList())
            owner->RemoveFrame(f);
    }
}

void TCSelectionSet::GetBoundingRect(TRect& out, int mode) const
{
    out = {};
    if (IsEmpty())
        return;
    // Starts from the first frame and not from the zero rectangle: a single frame spanning 100 to
    // 200 would otherwise give 0 to 200.
    out = GetFirstFrame()->m_rect;
    for (TCSelectionNode* p = GetHead(); p; p = GetNext(p)) {
        TRect r;
        p->m_frame->GetExtentRect(r, mode);
        out = Union(out, r);
    }
}

TCFrameContent* TCSelectionSet::GetSingleOleItem() const
{
    // The count is tested first, because GetFirstFrame gives nullptr for an empty set.
    if (GetCount() != 1 || GetFirstFrame()->m_type != TCFrame::kOleItem)
        return nullptr;
    return GetFirstFrame()->GetContent();
}

// Fills props with the document's defaults and, if anything is selected, overwrites them from the
// first frame; the other frames are not compared. False means no document, or a first frame that
// is on no page; in the second case the defaults have already been written.
bool TCSelectionSet::GetCommonFrameProperties(CZelDoc* doc, TCFrameProps& props) const
{
    if (!doc)
        return false;
    // Bits 4-5 hold the wrap side and bits 6-7 the wrap bits. With 0x90 in the low byte the side
    // is 1 and the bits are 2.
    props.wrapSide = uint8_t((doc->m_flags >> 4) & 3);
    props.wrapBits = uint8_t((doc->m_flags >> 6) & 3);
    props.wrapMargins = doc->m_defaultFrameMargins;
    if (!IsEmpty()) {
        TCFrame* f = GetFirstFrame();
        // The paper size below is read through the page.
        if (!f->GetPage())
            return false;
        props.firstFrame = f;
        props.width = f->m_rect.Width();
        props.height = f->m_rect.Height();
        props.pageWidth = f->GetPage()->m_paper.m_width;
        props.pageHeight = f->GetPage()->m_paper.m_height;
        props.fixedSize = (f->m_flags & kFixedSize) ? 1 : 0;
        props.layer = (f->m_flags & kBehindText) ? 1 : 0;
        props.basis = f->m_basis;
        props.offsetX = f->m_offsetX;
        props.offsetY = f->m_offsetY;
        if (HoldsText(f->m_type)) {
            props.textFrame = 1;
            props.innerMargins = f->m_insets;
            props.verticalAlign = uint8_t((f->m_flags & kVerticalAlignMask) >> 2);
        }
        props.wrapSide = uint8_t((f->m_flags & kWrapSideMask) >> 4);
        props.wrapBits = uint8_t((f->m_flags & kWrapBitsMask) >> 6);
        props.wrapMargins = f->m_margins;
    }
    props.besideTable = 0;
    // The float mode is reported for a single frame only; with several, the field keeps what the
    // caller had in it.
    if (GetCount() == 1) {
        TCFrame* f = GetFirstFrame();
        props.floatMode = int32_t((f->m_flags & kFloatModeMask) >> 8);
        props.besideTable = FrameGeomServices().anchorBesideTable && FrameGeomServices().anchorBesideTable(*f) ? 0 : 1;
    }
    return true;
}

// Writes only the property groups marked in props, to every selected frame. With nothing selected,
// the wrap settings become the defaults of the document instead and no text is laid out again.
void TCSelectionSet::ApplyFrameProperties(CZelDoc* doc, const TCFrameProps& props)
{
    if (!doc)
        return;
    if (IsEmpty()) {
        // The reverse of the reading in GetCommonFrameProperties: side 2 and bits 1 give 0x20 |
        // 0x40 = 0x60.
        if (props.groups & TCFrameProps::kWrap)
            SetBits(doc->m_flags, kDocWrapMask, (uint32_t(props.wrapSide & 3) << 4) | (uint32_t(props.wrapBits & 3) << 6));
        if (props.groups & TCFrameProps::kWrapMargins)
            doc->m_defaultFrameMargins = props.wrapMargins;
        doc->SetModifiedMark(true);
        return;
    }
    bool moved = false;
    for (TCSelectionNode* p = GetHead(); p; p = GetNext(p)) {
        TCFrame* f = p->m_frame;
        if (props.groups & TCFrameProps::kWrap) {
            SetBits(f->m_flags, kWrapSideMask, uint32_t(props.wrapSide & 3) << 4);
            SetBits(f->m_flags, kBehindText, props.layer ? kBehindText : 0);
            SetBits(f->m_flags, kWrapBitsMask, uint32_t(props.wrapBits & 3) << 6);
        }
        if (props.groups & TCFrameProps::kWrapMargins)
            f->m_margins = props.wrapMargins;
        if (props.groups & TCFrameProps::kSize) {
            int32_t w = props.width, h = props.height;
            const TCFrame* cell = f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr;
            // A frame that sits in the text of a table cell may not outgrow the cell. With a cell
            // 200 wide, insets of 5 and margins of 3 on each side, the width is held to 200 - 10 -
            // 6 = 184.
            if (!f->IsFloating() && cell && cell->m_type == TCFrame::kCellText) {
                w = std::min(w, cell->m_rect.Width() - cell->m_insets.left - cell->m_insets.right - f->m_margins.left
                                    - f->m_margins.right);
                h = std::min(h, cell->m_rect.Height() - cell->m_insets.top - cell->m_insets.bottom - f->m_margins.top
                                    - f->m_margins.bottom);
            }
            f->SetFrameRect({f->m_rect.left, f->m_rect.top, f->m_rect.left + w, f->m_rect.top + h}, true);
        }
        // The two flags are opposites and are switched together: a frame of fixed size must not
        // grow with its text.
        if (props.groups & TCFrameProps::kFixedSize) {
            SetBits(f->m_flags, kFixedSize, props.fixedSize ? kFixedSize : 0);
            SetBits(f->m_flags, kGrowsWithText, props.fixedSize ? 0 : kGrowsWithText);
        }
        // A locked frame does not take the new basis or offsets, though the other groups still
        // reach it.
        if (!(f->m_flags & kLocked)) {
            if (props.groups & TCFrameProps::kBasis) {
                f->m_basis = props.basis;
                moved = true;
            }
            if (props.groups2 & TCFrameProps::kOffsets) {
                f->m_offsetX = props.offsetX;
                f->m_offsetY = props.offsetY;
                moved = true;
            }
        }
        if (moved)
            f->ApplyOffset();
        // Inner margins and vertical alignment go only to frames that hold text, and only if props
        // was marked as describing a text frame. Both move the lines inside, so the frame's own
        // text is laid out again.
        if (props.textFrame && HoldsText(f->m_type)) {
            bool relayout = false;
            if (props.groups & TCFrameProps::kInnerMargins) {
                f->m_insets = props.innerMargins;
                relayout = true;
            }
            if (props.groups & TCFrameProps::kVerticalAlign) {
                SetBits(f->m_flags, kVerticalAlignMask, uint32_t(props.verticalAlign & 3) << 2);
                relayout = true;
            }
            if (relayout)
                if (TCLine* first = f->GetFirstLine()) {
                    // The earlier value is put back afterwards, so a bulk operation that was
                    // already running does not end here.
                    const bool wasFull = LayoutState().bulkOperation;
                    LayoutState().bulkOperation = true;
                    ReflowLines(doc, first, nullptr, 0);
                    LayoutState().bulkOperation = wasFull;
                }
        }
    }
    // The text around the frames is laid out once, after all of them have changed. The last frame
    // decides how: if it floats, around the whole selection; if not, around that frame alone,
    // unless props forbids it. In master page mode this and the view update are skipped.
    if (!(doc->m_flags & CZelDoc::kMasterPageMode)) {
        TCFrame* last = GetLastFrame();
        if (last->IsFloating())
            ReflowAroundSelectedFrames(doc, this);
        else if (!(props.groups & TCFrameProps::kNoRelayoutAroundAnchored))
            ReflowAroundFrame(doc, last, false);
        doc->UpdateAllViews(nullptr);
    }
    doc->SetModifiedMark(true);
}

bool TCSelectionSet::HasWrapSideSet() const
{
    for (const TCSelectionNode* p = GetHead(); p; p = GetNext(p))
        if (p->m_frame->m_flags & kWrapSideMask)
            return true;
    return false;
}

// Frames that do not float keep their anchors. The old anchor goes first, and the relative offset
// is worked out last because it depends on the new anchor.
void TCSelectionSet::ReanchorFrames()
{
    for (TCSelectionNode* p = GetHead(); p; p = GetNext(p)) {
        TCFrame* f = p->m_frame;
        if (!f->IsFloating())
            continue;
        f->RemoveAnchor();
        f->InsertAnchorAtCaret(0);
        f->UpdateRelativeOffset();
    }
}

// Moves the selected frames of one owner list, that of the last selected frame, into a new group
// frame. Selected frames in other lists are left where they are. Gives nullptr for fewer than two
// nodes, for a last frame without an owner list, or if no frame could be made.
TCFrame* TCSelectionSet::GroupSelection(CZelDoc* doc, int32_t zOrder)
{
    if (!doc || GetCount() < 2)
        return nullptr;
    TCFrame* last = GetLastFrame();
    TCFrameList* owner = last->GetOwnerList();
    TCFrame* group = owner ? doc->NewFrame(TCFrame::kGroup) : nullptr;
    if (!group)
        return nullptr;
    TCPage* page = last->GetPage();
    group->SetPage(page, 0);
    TCFrameList* members = group->GetGroupList();
    // A new group frame may come without a member list, so one is created before it is used.
    if (!members) {
        group->SetContent(std::make_unique<TCFrameList>());
        members = group->GetGroupList();
    }
    members->SetPage(page, group, 0);
    // -1 leaves the z-order the new frame came with.
    if (zOrder != -1)
        group->m_zOrder = zOrder;
    // Must happen while the last frame is still in the owner list, since it marks the place and is
    // itself moved into the group below.
    owner->InsertBefore(last, group);
    // Collected first and moved afterwards, because removing a frame during the walk would break
    // GetNext. The members are taken in the owner's order, not in the order of selection.
    std::vector<TCFrame*> picked;
    for (TCFrame* f = owner->GetFirst(); f; f = owner->GetNext(f))
        if (f != group && FindNode(f))
            picked.push_back(f);
    for (TCFrame* f : picked) {
        owner->RemoveFrame(f);
        members->AddFrame(f, f->m_zOrder);
    }
    TRect r;
    if (TCFrame* first = members->GetFirst()) {
        r = first->m_rect;
        for (TCFrame* f = first; f; f = members->GetNext(f))
            r = Union(r, f->m_rect);
    }
    // Set once the members are in, as the group's rectangle is the union of theirs.
    group->SetFrameRect(r, true);
    return group;
}

// Text cells cannot be grouped, which is judged by the first frame. If grouping fails, the
// selection stays as it was.
bool TCSelectionSet::GroupAndSelect(CZelDoc* doc, int32_t zOrder)
{
    if (IsEmpty() || GetFirstFrame()->m_type == TCFrame::kCellText)
        return false;
    TCFrame* group = GroupSelection(doc, zOrder);
    if (!group)
        return false;
    // Has to follow GroupSelection, which reads the set. The members lose their own anchors here,
    // and the group gets a single one at the caret below.
    RemoveAll(true);
    AddTail(group);
    group->m_basis = 2;
    group->InsertAnchorAtCaret(0);
    // Comes after the anchor is inserted, as the offset is relative to it; ReanchorFrames keeps
    // the same order.
    group->UpdateRelativeOffset();
    return true;
}
