// Frame anchoring: a frame is tied to the text by an object node (kind 3) whose value is the
// frame's id; the frame keeps the line and the node index. The operations here place, move and
// drop that node, keep the anchor indexes of the line's other frames right, and convert between
// a floating frame's rectangle and its offset from its positioning basis.
#include "model/frame.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "layout/invalidate.h"
#include "layout/measure.h"
#include "model/framegeom.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/textatt.h"

namespace {

// Shifts the anchor index of every frame named by an object node after index by delta.
void ShiftLaterAnchors(TCLine* line, int index, int delta)
{
    // Frames are looked up by id through the document, so a line without one is left alone.
    CZelDoc* doc = line->GetDocument();
    TCCharNodeArray* nodes = line->GetNodes();
    if (!doc || !nodes)
        return;
    // Expects the node array to be changed already. After an insertion at 2, objects that were at
    // 2 and 5 sit at 3 and 6, and their frames go from 2 and 5 to 3 and 6.
    for (int i = index + 1; i < nodes->GetSize(); ++i) {
        const TCCharNode& n = (*nodes)[i];
        if (!n.IsObject())
            continue;
        // The stored index is moved by delta, not set to i, so one that was wrong before stays
        // wrong by the same amount.
        if (TCFrame* f = doc->FindFrameById(int32_t(n.value), line))
            f->m_anchorIndex = uint16_t(f->m_anchorIndex + delta);
    }
}

// The attribute an anchor node takes: the line's first node's, without marked-run bits.
uint16_t AnchorAttribute(TCLine* line)
{
    TCCharNode* first = line->GetFirstNode();
    uint16_t index = first ? first->attr : 0;
    CZelDoc* doc = line->GetDocument();
    TCTextAttArray* atts = doc ? doc->GetTextAttArray() : nullptr;
    if (!atts)
        return index;
    TCTextAtt att = atts->GetAtOrDefault(index);
    if (!(att.GetMarkFlags() & 0x03))
        return index;
    // att is a local copy, so text that uses the original attribute keeps its marks; the changed
    // copy gets its own index.
    att.SetMarkFlags(uint8_t(att.GetMarkFlags() & ~0x03));
    att.data()[11] &= uint8_t(~0x70); // marked-run placement and option
    return atts->FindOrAdd(att);
}

// Inserts the frame's anchor node at index of line and records it.
void InsertAnchorNode(TCFrame& frame, TCLine* line, int index)
{
    TCCharNodeArray* nodes = line->EnsureNodes();
    // An index past the end becomes an append, and the clamped value is what the frame records.
    index = std::clamp(index, 0, nodes->GetSize());
    // AnchorAttribute runs before the insertion, so even at index 0 it reads the old first node.
    nodes->InsertAt(index, MakeCharNode(uint32_t(frame.m_id), AnchorAttribute(line), 3));
    std::vector<int32_t>& xs = line->XPositions();
    // The x positions run in step with the nodes, so a slot opens at the same index. If there are
    // fewer positions than that, it goes at the end, because inserting beyond the end is
    // undefined.
    xs.insert(xs.begin() + std::min<size_t>(size_t(index), xs.size()), 0);
    line->SetLineFlag(1, 1);
    frame.m_anchorLine = line;
    frame.m_anchorIndex = uint16_t(index);
    // Runs after the insertion and starts behind the new node, so the frame's own index is not
    // shifted.
    ShiftLaterAnchors(line, index, 1);
}

// Q, the first line of the anchor's paragraph in its frame; P, the line before it; H, Q's frame.
struct AnchorParagraph {
    TCLine* q = nullptr;
    TCLine* p = nullptr;
    TCFrame* h = nullptr;
};

// False means there is no anchor, paragraph head or frame, and out may then be partly filled. A
// null p with a true result is normal: the paragraph has no line before it.
bool FindAnchorParagraph(TCLine* anchor, AnchorParagraph& out)
{
    if (!anchor)
        return false;
    out.q = anchor->GetParagraphHeadInFrame();
    if (!out.q)
        return false;
    out.h = out.q->GetFrame();
    out.p = out.q->GetOwner() ? out.q->GetOwner()->GetPrev(out.q) : nullptr;
    return out.h != nullptr;
}

int32_t PrevLineDrop(CZelDoc* doc, TCLine* p) { return p->GetY() + GetLineSpacingExtra(doc, p, false); }

} // namespace

// Finds the text frame under the rectangle's corner, then the line and node at that point. It
// returns 0 if there is no page, a service is not set or nothing is hit; line and index count only
// when it returns 1.
int TCFrame::FindAnchorPosition(TCLine*& line, int& index, bool floating, int flagA, int flagB, int frameSearch)
{
    const TCFrameGeomServices& svc = FrameGeomServices();
    if (!m_pagePtr || !svc.textFrameAt || !svc.hitTestText)
        return 0;
    // The corner includes the margins and lies one unit lower. With left 100, top 200 and margins
    // of 20 and 10, the point is (80, 191).
    TPoint pt{m_rect.left - m_margins.left, m_rect.top - m_margins.top + 1};
    TCFrame* text = svc.textFrameAt(m_pagePtr, this, pt, floating, frameSearch);
    if (!text)
        return 0;
    if (text->m_textDirection != 0)
        pt.x = m_rect.right; // vertical text starts at the right
    // Cleared so that a line passed in by the caller cannot pass for a hit.
    line = nullptr;
    return svc.hitTestText(text, pt, flagA, flagB, line, index) && line ? 1 : 0;
}

// Takes the position under the frame, lets the paste caret override it, then adjusts it for inline
// or floating frames. An existing anchor node is not removed, so the caller must call RemoveAnchor
// first, as ApplyOffset does.
int TCFrame::InsertAnchorAtCaret(int skipFloatingAnchors)
{
    const TCFrameGeomServices& svc = FrameGeomServices();
    TCLine* line = nullptr;
    int index = 0;
    bool found = FindAnchorPosition(line, index, IsFloating(), 1, 1, skipFloatingAnchors) != 0;
    if (found && skipFloatingAnchors && line->GetLayoutValue() != 0 && line->GetOwner()) {
        // Walks back to the nearest line whose layout value is 0. If there is none on the same
        // page, nothing is inserted.
        TCLine* l = line;
        while (l && l->GetLayoutValue() != 0)
            l = l->GetOwner()->GetPrev(l);
        if (!l || l->GetPage() != line->GetPage())
            return 0;
        line = l;
    }
    TCLine* caretLine = nullptr;
    TCFrame* caretFrame = nullptr;
    if (svc.pasteCaret && svc.pasteCaret(*this, caretLine, caretFrame) && caretLine) {
        // The caret wins only if the hit test failed or landed in another frame. Testing found
        // first matters, as line may be null otherwise.
        if (!found || line->GetFrame() != caretFrame) {
            line = caretLine;
            index = 0;
            found = true;
        }
    }
    if (!found) {
        m_anchorLine = nullptr;
        return 0;
    }
    if (!IsFloating()) {
        // When the table is anchored at or after the chosen index, the node goes behind the anchor
        // of the table's last piece: with that anchor at 4, the new node lands at 5.
        if (line->GetLineFlag(7) && svc.lastTablePiece)
            if (TCFrame* table = line->FindTableFrame(line->GetDocument(), true, false);
                table && table->m_anchorIndex >= index)
                if (TCFrame* last = svc.lastTablePiece(*table); last && last->m_anchorLine) {
                    line = last->m_anchorLine;
                    index = last->m_anchorIndex + 1;
                }
    } else {
        // A floating frame is anchored at the head of its paragraph, either at the very start or
        // behind the object nodes already there.
        if (TCLine* head = line->GetParagraphHeadInFrame())
            line = head;
        index = 0;
        if (skipFloatingAnchors)
            index = line->CountLeadingObjectNodes();
    }
    InsertAnchorNode(*this, line, index);
    return 1;
}

int TCFrame::SetAnchor(TCLine* line, int index)
{
    if (!line)
        return 0;
    if (m_anchorLine == line && m_anchorIndex == index)
        return 1;
    // index counts in the line as it is after this removal. Moving from 2 to 5 in the same line
    // puts the node between those formerly at 5 and 6. The result is ignored because a frame
    // without an anchor can still be given one.
    RemoveAnchor();
    InsertAnchorNode(*this, line, index);
    line->SetLineFlag(8, 1);
    return 1;
}

int TCFrame::RemoveAnchor()
{
    TCLine* line = m_anchorLine;
    if (!line || !line->IsValid())
        return 0;
    TCCharNodeArray* nodes = line->GetNodes();
    int index = m_anchorIndex;
    if (index >= nodes->GetSize())
        return 0;
    const TCCharNode& n = (*nodes)[index];
    // A stale index must not take another frame's anchor with it.
    if (!n.IsObject() || int32_t(n.value) != m_id)
        return 0;
    // n refers into the array, so it must not be read after this call.
    nodes->RemoveAt(index);
    std::vector<int32_t>& xs = line->XPositions();
    // The last position is never erased: with 5 positions, an index of 0 to 3 removes its entry
    // and 4 does not.
    if (size_t(index) + 1 < xs.size())
        xs.erase(xs.begin() + index);
    line->SetLineFlag(8, 1);
    InvalidateLineSpan(line->GetDocument(), line, line, 0, nullptr);
    // The nodes have moved up by one, so the next one now sits at index. Passing index - 1 makes
    // the loop start there, even for index 0.
    ShiftLaterAnchors(line, index - 1, -1);
    m_anchorLine = nullptr;
    return 1;
}

int TCFrame::IsAnchorStale()
{
    TCLine* line = nullptr;
    int index = 0;
    if (!FindAnchorPosition(line, index, IsFloating(), 1, 1, 0))
        return 1;
    if (IsFloating())
        line = line->GetParagraphHeadInFrame();
    // Only the line is compared, so a frame whose node index alone would differ is not stale.
    return line == m_anchorLine ? 0 : 1;
}

void TCFrame::ClipAgainstHeader(TRect& r) const
{
    if (!m_pagePtr)
        return;
    const TCFrameList& list = m_pagePtr->GetLayoutFrames();
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        if (f->m_type != kHeader)
            continue;
        TRect o = InflatedByMargins(*f);
        // Strict comparisons, so rectangles that merely touch do not count as meeting.
        bool meets = std::max(o.left, r.left) < std::min(o.right, r.right) && std::max(o.top, r.top) < std::min(o.bottom, r.bottom);
        if (!meets)
            continue;
        // Horizontal text starts below the header: a top of 100 and a header bottom of 250 give
        // 250. Vertical text starts at the right, so that edge is pulled in instead.
        if (m_textDirection == 0)
            r.top = std::max(r.top, o.bottom);
        else
            r.right = std::min(r.right, o.left);
    }
}

// Derives the offset from the rectangle according to the basis: 0 is the page origin, 1 the page
// margins, 2 the anchor's paragraph. With basis 1, a left of 1500 and a margin of 1000 give 500.
// Without an anchor paragraph, basis 2 keeps the old offset.
void TCFrame::UpdateRelativeOffset()
{
    if (!IsFloating())
        return;
    if (m_basis == 0) {
        m_offsetX = m_rect.left;
        m_offsetY = m_rect.top;
    } else if (m_basis == 1) {
        int32_t ml = m_pagePtr ? m_pagePtr->m_layout.m_left : 0, mt = m_pagePtr ? m_pagePtr->m_layout.m_top : 0;
        m_offsetX = m_rect.left - ml;
        m_offsetY = m_rect.top - mt;
    } else if (m_basis == 2) {
        AnchorParagraph a;
        if (!FindAnchorParagraph(m_anchorLine, a))
            return;
        CZelDoc* doc = a.q->GetDocument();
        const TRect& h = a.h->m_rect;
        int32_t alignTerm = 0;
        // The term is the top of the host's first line. With y 500, descent 40 and ascent 160 it
        // is 300.
        if (a.h->m_flags & 0x0C)
            if (TCLine* first = a.h->GetFirstLine())
                alignTerm = first->GetY() - first->GetDescent() - first->GetAscent();
        if (a.h->m_textDirection == 0) {
            m_offsetX = m_rect.left - h.left;
            // Works on a copy, so moving the top below a header does not change the host frame.
            TRect top = h;
            if (!a.p && a.h->m_type == kBodyText)
                a.h->ClipAgainstHeader(top);
            int32_t y = m_rect.top - top.top;
            if (a.p)
                y -= PrevLineDrop(doc, a.p);
            y += alignTerm;
            if (doc && (doc->m_flags & CZelDoc::kWebLayout) && a.p && a.p->EndsWithFlaggedParagraphEnd())
                y -= a.p->GetSpaceBelowForAnchors(doc) + a.q->GetOverhangAboveForAnchors(doc);
            m_offsetY = y;
        } else {
            // In vertical text the axes swap: x runs down from the host's top and y runs left from
            // its right edge, so edges at 9000 and 7000 give 2000.
            m_offsetX = m_rect.top - h.top;
            int32_t y = h.right - m_rect.right;
            if (a.p)
                y -= PrevLineDrop(doc, a.p);
            m_offsetY = y + alignTerm;
        }
    }
}

// Turns the offset back into a position for bases 0 and 1, undoing UpdateRelativeOffset; other
// bases are left as they are.
void TCFrame::ApplyOffset()
{
    if (m_basis != 0 && m_basis != 1)
        return;
    // Kept because the move overwrites m_rect, while the member shift and the anchor test need the
    // old place.
    TRect old = m_rect;
    int32_t x = m_offsetX, y = m_offsetY;
    if (m_basis == 1 && m_pagePtr) {
        x += m_pagePtr->m_layout.m_left;
        y += m_pagePtr->m_layout.m_top;
    }
    int32_t dx = x - m_rect.left, dy = y - m_rect.top;
    if (m_type == kTable) {
        if (FrameGeomServices().offsetTableFrame)
            FrameGeomServices().offsetTableFrame(*this, dx, dy);
    } else {
        SetFrameRect(TRect{x, y, x + m_rect.Width(), y + m_rect.Height()}, true);
    }
    if (TCFrameList* members = GetGroupList(); members && m_type == kGroup)
        members->ShiftFrames({-(m_rect.left - old.left), -(m_rect.top - old.top)});
    // Moving up can put the frame beside earlier text, so it is anchored anew. The old node goes
    // first, or the text would hold two for one frame.
    if (m_rect.top < old.top) {
        RemoveAnchor();
        InsertAnchorAtCaret(0);
    }
}

int TCFrame::GetAnchorOffset(int32_t& x, int32_t& y)
{
    AnchorParagraph a;
    if (!IsFloating() || !FindAnchorParagraph(m_anchorLine, a))
        return 0;
    CZelDoc* doc = a.q->GetDocument();
    const TRect& h = a.h->m_rect;
    if (a.h->m_textDirection == 0) {
        x = m_rect.left - h.left;
        y = m_rect.top - h.top;
        // Without a previous line, y is measured from the top of the paragraph's first line. With
        // y 300, descent 40 and ascent 160 that top is 100, so y drops by 100.
        if (a.p)
            y -= PrevLineDrop(doc, a.p);
        else
            y += a.q->GetDescent() + a.q->GetAscent() - a.q->GetY();
    } else {
        x = m_rect.top - h.top;
        y = h.right - m_rect.right;
        if (a.p)
            y -= PrevLineDrop(doc, a.p);
    }
    return 1;
}

int TCFrame::StoreAnchorOffset()
{
    int32_t x = 0, y = 0;
    // The stored offsets keep their old values if the frame is not floating or has no anchor
    // paragraph.
    if (!GetAnchorOffset(x, y))
        return 0;
    m_anchorOffsetX = x;
    m_anchorOffsetY = y;
    return 1;
}

int32_t TCFrame::GetAnchorLineOffsetY()
{
    if (!m_anchorLine)
        return m_offsetY;
    TCFrame* host = m_anchorLine->GetFrame();
    if (!host || host->m_type == kBodyText)
        return m_offsetY;
    TCLine* first = m_anchorLine->GetChainFirstLine();
    if (!first)
        return m_offsetY;
    // Subtracts the top of the chain's first line: an offset of 500 with y 300, descent 40 and
    // ascent 160 gives 400.
    return m_offsetY + first->GetDescent() + first->GetAscent() - first->GetY();
}
