// Text and frame hit testing and frame lookup: the text position under a device point, the text
// frame under a page point, and the finders that locate a frame by its document-wide id across
// master pages, body pages, their frame lists, the anchored-frame lists and, recursively, groups,
// tables and the text of other frames, reporting where its anchor sits.
#include "editing/zelop.h"

#include <algorithm>
#include <cstdlib>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "layout/scripttests.h"
#include "model/bulletquery.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/markedtext.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// These bits choose what a finder walks: which of a page's frame lists, and whether body pages,
// master pages or both are visited.
constexpr int32_t kFlagBodyList = 0x10000;
constexpr int32_t kFlagAnchoredList = 0x20000;
// Any one of the three bits is enough to have the page's layout frames searched.
constexpr int32_t kFlagLayoutLists = 0x40000 | 0x80000 | 0x100000;
// Matters in position searches only: a frame met directly in a list or group then counts as found,
// even without its anchor node being met.
constexpr int32_t kFlagDirectCounts = 0x800000;
constexpr int32_t kFlagBodyPages = 0x1000000;
constexpr int32_t kFlagMasterPages = 0x2000000;
// Nesting beyond this is a damaged document; the search gives up there.
constexpr int kMaxDepth = 32;
constexpr int32_t kAnchoredHitTolerance = 60;

// For such a node the value is the id of the anchored frame, not a character.
bool IsAnchorNode(const TCCharNode& n) { return n.kind == 3 || (n.kind == 4 && (n.flags & 0x20)); }

// A y of -1 marks a line that has no place yet, so its coordinates must not be used.
bool LaidOut(const TCLine* l) { return l && l->GetY() != -1; }
// Placed: laid out and not waiting for relayout.
bool Placed(const TCLine* l) { return (l->GetFlagByte(2) & 0x04) && !(l->GetFlagByte(2) & 0x01); }

// Only the last node is examined, and its value is read as a character only for the kinds that
// carry text; an anchor's id could otherwise happen to equal 10 or 11.
bool EndsWithBreak(const TCLine* line)
{
    const int n = line->GetCharCount();
    const TCCharNode* last = n > 0 ? line->GetCharNode(uint16_t(n - 1)) : nullptr;
    if (!last)
        return false;
    const uint16_t c = uint16_t(last->value);
    const bool textShowing = last->kind == 0 || last->kind == 7 || (last->kind == 4 && (last->flags & 0x04) && !(last->flags & 0x20));
    return textShowing && (c == 10 || c == 11);
}

// The caret index at the end of the line, in front of a closing break: "two\n" has four nodes and
// gives 3.
int LineEndIndex(const TCLine* line) { return line->GetCharCount() - (EndsWithBreak(line) ? 1 : 0); }

// An index past the stored boundaries gets the last one, and a line without any gets 0, so callers
// may ask for the index just after the last node.
int32_t Offset(const TCLine* line, int i)
{
    const std::vector<int32_t>& x = line->XPositions();
    return size_t(i) < x.size() ? x[size_t(i)] : (x.empty() ? 0 : x.back());
}

int32_t LineTop(const TCLine* line) { return line->GetY() - line->GetAscent(); }

// Removes a node that names a vanished frame; the line is laid out again.
void DropAnchorNode(TCLine* line, int i)
{
    TCCharNodeArray* nodes = line->GetNodes();
    nodes->RemoveAt(i);
    std::vector<int32_t>& xs = line->XPositions();
    // The offsets run parallel to the nodes, so the removed node's entry goes too; the ones behind
    // it keep their old values until the line is laid out again.
    if (size_t(i) < xs.size())
        xs.erase(xs.begin() + i);
    line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
    // Frames anchored further along the line moved down by one: with node 2 removed, the frame
    // anchored at 5 must now say 4. Frames that record another line as their anchor are left
    // alone.
    if (CZelDoc* doc = line->GetDocument())
        for (int k = i; k < nodes->GetSize(); ++k)
            if (IsAnchorNode((*nodes)[k]))
                if (TCFrame* f = doc->FindFrameById(int32_t((*nodes)[k].value), line); f && f->m_anchorLine == line)
                    f->m_anchorIndex = uint16_t(k);
}

// The borders count as inside, so a point on an edge shared by two cells goes to the one that
// comes first in cell order. Between cells the result is null, as it is when the table hooks are
// not set.
TCFrame* CellUnder(TCFrame* table, TPoint p)
{
    const TCTableNavHooks& h = TableNavHooks();
    if (!h.firstCellFrame || !h.nextCellFrame)
        return nullptr;
    // The step limit ends the walk if the chain of cells ever loops back on itself.
    int guard = 0;
    for (TCFrame* c = h.firstCellFrame(table); c && guard < 1000000; c = h.nextCellFrame(c), ++guard) {
        const TRect& r = c->m_rect;
        if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom)
            return c;
    }
    return nullptr;
}

// The nearest cell of a table laid out in body text: the first whose rows span the point and whose
// right edge is at or right of it, else the last of that row, else the first cell met.
TCFrame* NearestCell(TCFrame* table, TPoint p)
{
    const TCTableNavHooks& h = TableNavHooks();
    if (!h.firstCellFrame || !h.nextCellFrame)
        return nullptr;
    TCFrame* first = h.firstCellFrame(table);
    TCFrame* lastInRow = nullptr;
    int guard = 0;
    for (TCFrame* c = first; c && guard < 1000000; c = h.nextCellFrame(c), ++guard) {
        const TRect& r = c->m_rect;
        if (p.y < r.top || p.y > r.bottom)
            continue;
        // With cells spanning 0 to 100 and 120 to 200, x = 110 passes the first and takes the
        // second, while x = 250 passes both and falls back to the last one of the row.
        if (r.right >= p.x)
            return c;
        lastInRow = c;
    }
    return lastInRow ? lastInRow : first;
}

bool Holds(TCFrame* f, TCZelOp* op, TPoint p) { return f->HitTest(op, p, 0, 0) != 0; }

// The innermost frame anchored in text frame t under p (skipping x and floating frames); null
// when none.
TCFrame* InnermostAnchored(TCZelOp* op, TCFrame* t, TCFrame* x, TPoint p, bool skipText, int depth)
{
    TCLineList* list = t ? t->GetLineList() : nullptr;
    CZelDoc* doc = t ? t->GetDocument() : nullptr;
    if (!list || !doc || depth > kMaxDepth)
        return nullptr;
    for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l)) {
        // Lines without a place or without flag 1 are passed over before their nodes are looked
        // at.
        if (!LaidOut(l) || !l->GetLineFlag(1))
            continue;
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode& n = *l->GetCharNode(uint16_t(i));
            if (!IsAnchorNode(n))
                continue;
            TCFrame* f = doc->FindFrameById(int32_t(n.value), l);
            // The excluded frame is not entered either, so nothing anchored inside it can be hit.
            // A node whose frame is gone is merely skipped here, not removed.
            if (!f || f == x || f->IsFloating())
                continue;
            if (f->IsTextBearing()) {
                if (skipText || !Holds(f, op, p))
                    continue;
                // The deepest hit wins; the frame itself is the answer only when nothing anchored
                // in its text lies under the point.
                TCFrame* inner = InnermostAnchored(op, f, x, p, skipText, depth + 1);
                return inner ? inner : f;
            }
            if (f->m_type == TCFrame::kTable && Holds(f, op, p)) {
                // In body text a point in a gap between cells still gets a nearby cell; in other
                // text frames it must lie within a cell, or the search goes on with the next
                // anchor. The cell's own text is not searched.
                TCFrame* cell = t->m_type == TCFrame::kBodyText ? NearestCell(f, p) : CellUnder(f, p);
                if (cell)
                    return cell;
            }
        }
    }
    return nullptr;
}

// One finder run over the document's frames.
class FrameFinder {
public:
    // A frame search accepts the frame wherever its id turns up. A position search wants the place
    // of its anchor, so a frame met without one does not count unless kFlagDirectCounts is set.
    FrameFinder(CZelDoc* doc, int32_t id, bool positionSearch, int32_t flags)
        : m_doc(doc), m_id(id), m_positionSearch(positionSearch), m_flags(flags)
    {
    }

    TCFrame* SearchDocument()
    {
        if (!m_doc || m_id == 0)
            return nullptr;
        // Master pages are searched through their anchored list alone: the body and layout bits
        // are cleared and the anchored bit is added. Flags of 0x3010000 become 0x3020000 for them,
        // while the body pages still get 0x3010000.
        constexpr int32_t kMasterPass = ~(kFlagBodyList | kFlagLayoutLists);
        // With the sign bit set, the document's current mode decides between master pages and the
        // page array, and the two page bits are not consulted.
        if (m_flags < 0) {
            if (m_doc->IsMasterPageMode())
                return SearchPages(m_doc->GetMasterPages(), (m_flags & kMasterPass) | kFlagAnchoredList);
            return SearchPages(m_doc->GetPageArray(), m_flags);
        }
        // Otherwise the page bits decide, master pages first; with neither bit set nothing is
        // searched.
        if (m_flags & kFlagMasterPages)
            if (TCFrame* f = SearchPages(m_doc->GetMasterPages(), (m_flags & kMasterPass) | kFlagAnchoredList))
                return f;
        if (m_flags & kFlagBodyPages)
            return SearchPages(m_doc->GetPageArray(), m_flags);
        return nullptr;
    }

    TCFrame* SearchPages(TCPageArray* pages, int32_t flags)
    {
        for (int i = 0; pages && i < pages->GetSize(); ++i)
            if (TCFrame* f = SearchPage(pages->GetAt(i), flags))
                return f;
        return nullptr;
    }

    TCFrame* SearchPage(TCPage* page, int32_t flags)
    {
        if (!page)
            return nullptr;
        const int32_t saved = m_flags;
        // SearchFrame and SearchText read m_flags and not a parameter, so this page's flags are
        // put in place for the run and the earlier ones restored afterwards.
        m_flags = flags;
        TCFrame* found = nullptr;
        if (flags & kFlagAnchoredList)
            found = SearchAnchoredList(page->GetAnchoredFrameList(), page);
        if (!found && (flags & kFlagBodyList))
            found = SearchList(&page->GetBodyFrames(), 0);
        if (!found && (flags & kFlagLayoutLists))
            found = SearchList(&page->GetLayoutFrames(), 0);
        m_flags = saved;
        return found;
    }

    TCFrame* SearchList(TCFrameList* list, int depth)
    {
        if (!list || depth > kMaxDepth)
            return nullptr;
        // List entries are direct meetings with no anchor behind them, so a hit on the entry
        // itself gives a frame but stores no position.
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
            if (TCFrame* found = SearchFrame(f, depth, true, nullptr, -1))
                return found;
        return nullptr;
    }

    // Applied to every finder's outcome, null included. A lookup can therefore write to the
    // document: while web layout switching is on, a table that was found has its own page set on
    // it again.
    TCFrame* Result(TCFrame* f)
    {
        if (f && f->m_type == TCFrame::kTable && EditState().webLayoutSwitching && f->GetPage())
            f->SetPage(f->GetPage(), 7);
        return f;
    }

    // Tells whether an anchor was recorded, which is separate from success: a frame met directly
    // in a list can be found with no position.
    bool Stored() const { return m_stored; }
    TCPosition& Position() { return m_position; }

private:
    // The anchored list serving a page: only frames on that page count.
    TCFrame* SearchAnchoredList(TCFrameList* list, TCPage* page)
    {
        if (!list)
            return nullptr;
        for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
            // A position search drops frames of other pages before looking inside them, because
            // the position taken below belongs to the list's own frame.
            if (m_positionSearch && f->GetPage() != page)
                continue;
            TCFrame* found = SearchFrame(f, 0, true, nullptr, -1);
            if (!found)
                continue;
            if (!m_positionSearch) {
                // A frame search tests the page of the frame it found, which may be nested in f,
                // and tries the next entry on a mismatch.
                if (found->GetPage() != page)
                    continue;
                return found;
            }
            // The hit was inside f but no anchor was met on the way, as for a member of a group in
            // this list, so the anchor of f stands in for it. If f has no anchor line, the frame
            // is reported without a position.
            if (!m_stored && f->m_anchorLine) {
                m_position.Set(f->m_anchorLine, f->m_anchorIndex);
                m_stored = true;
            }
            return found;
        }
        return nullptr;
    }

    // A frame met directly in a list, or through an anchor at (viaLine, viaIndex).
    TCFrame* SearchFrame(TCFrame* f, int depth, bool direct, TCLine* viaLine, int viaIndex)
    {
        if (depth > kMaxDepth)
            return nullptr;
        if (f->m_id == m_id) {
            if (!m_positionSearch)
                return f;
            // viaLine is set when the frame sits in a group anchored in text; the group's anchor
            // is then reported as the member's.
            if (direct && (m_flags & kFlagDirectCounts)) {
                if (!m_stored && viaLine) {
                    m_position.Set(viaLine, viaIndex);
                    m_stored = true;
                }
                return f;
            }
            // The frame was met away from its anchor, so the search carries on elsewhere. Its
            // contents are not entered, since its own anchor is not looked for inside it.
            return nullptr;
        }
        switch (f->m_type) {
        case TCFrame::kGroup:
            if (TCFrameList* members = f->GetGroupList())
                for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
                    if (TCFrame* found = SearchFrame(m, depth + 1, true, viaLine, viaIndex))
                        return found;
            return nullptr;
        case TCFrame::kTable: {
            const TCTableNavHooks& h = TableNavHooks();
            if (!h.firstCellFrame || !h.nextCellFrame)
                return nullptr;
            int guard = 0;
            for (TCFrame* c = h.firstCellFrame(f); c && guard < 1000000; c = h.nextCellFrame(c), ++guard)
                if (TCFrame* found = SearchFrame(c, depth + 1, false, nullptr, -1))
                    return found;
            return nullptr;
        }
        default:
            return f->IsTextBearing() ? SearchText(f, depth) : nullptr;
        }
    }

    TCFrame* SearchText(TCFrame* frame, int depth)
    {
        TCLineList* list = frame->GetLineList();
        for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l)) {
            if (!l->MayHoldObjects())
                continue;
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode& n = *l->GetCharNode(uint16_t(i));
                if (!IsAnchorNode(n))
                    continue;
                TCFrame* anchored = m_doc->FindFrameById(int32_t(n.value), l);
                // Only a position search repairs the text; a frame search leaves it untouched.
                if (!anchored) {
                    if (m_positionSearch)
                        DropAnchorNode(l, i--);
                    continue;
                }
                // This is the actual anchor, so it counts in both kinds of search, whatever the
                // flags.
                if (int32_t(n.value) == m_id) {
                    m_position.Set(l, i);
                    m_stored = true;
                    return anchored;
                }
                // With 0x800000 a member met directly in a group anchored here reports this anchor.
                const bool viaGroup = m_positionSearch && (m_flags & kFlagDirectCounts) && anchored->m_type == TCFrame::kGroup;
                if (TCFrame* found = SearchFrame(anchored, depth + 1, false, viaGroup ? l : nullptr, viaGroup ? i : -1))
                    return found;
            }
        }
        return nullptr;
    }

    CZelDoc* m_doc;
    int32_t m_id;
    bool m_positionSearch;
    int32_t m_flags;
    // Holds a result only while m_stored is true.
    TCPosition m_position;
    bool m_stored = false;
};

} // namespace

// ---- text hit test ----

int TCZelOp::HitTestText(TCFrame* frame, QPoint device, TCPosition& position, int, int* side, bool allowTableEdge,
                         bool moveOffTableEdge, bool layoutPending, bool stopAbove)
{
    // Forgets the mark of an earlier hit; it is set again near the end only if this hit falls in
    // marked text.
    if (m_caret) {
        m_caret->m_markLine = nullptr;
        m_caret->m_markIndex = -1;
    }
    if (side)
        *side = 0;
    if (!frame)
        return 0;
    TCLine* first = frame->GetFirstLine();
    // A body frame without lines of its own borrows the page's last line. The frame is switched
    // along with it, so that the coordinates and the line list below belong to that line.
    if (!first && frame->m_type == TCFrame::kBodyText && frame->GetPage()) {
        first = frame->GetPage()->GetLastLine();
        frame = first ? first->GetFrame() : frame;
    }
    if (!first || !LaidOut(first))
        return 0;
    // From here on a return of 0 leaves the position at the start of this line, so callers must go
    // by the result and not by the position.
    position.Set(first, 0);
    int x = device.x(), y = device.y();
    DeviceToFrameXY(frame, x, y);
    const int32_t width = frame->m_rect.Width(), height = frame->m_rect.Height();
    int32_t usable = width;
    TCLine* line = nullptr;
    int index = 0;
    bool placedInFrame = false;
    if (frame->m_textDirection == 0) {
        // A point above the text goes to the start of the first line, without the line search.
        if (y < 0) {
            line = first;
            placedInFrame = true;
        }
    } else {
        if (x > width) {
            line = first;
            placedInFrame = true;
        } else {
            // Turned text is handled as if it ran horizontally, with lines stacked from the right
            // edge: in a frame 200 wide, the point (150, 30) becomes x = 30 along the line and y =
            // 50 down the stack. The room along a line is then the frame's height.
            const int oldX = x;
            x = y;
            y = width - oldX;
            usable = height;
        }
    }

    CZelDoc* doc = m_document ? m_document : frame->GetDocument();
    TCLineList* list = frame->GetLineList();
    TCLine* lastTested = nullptr;
    bool inLine = false;
    for (TCLine* l = placedInFrame ? nullptr : first; l && l->GetY() != -1; l = list->GetNext(l)) {
        // Offsets of a line waiting for layout are stale, so it is laid out first, or the test
        // gives up if the caller did not permit that. In a cell only the line is composed,
        // elsewhere the whole paragraph.
        if (l->IsRelayoutPending() && l->GetCharCount() > 0) {
            if (!layoutPending)
                return 0;
            if (frame->m_type == TCFrame::kCellText)
                ComposeFromLine(doc, l, l, 0, 0, nullptr, 0);
            else
                ReflowParagraph(doc, l);
            // Laying out may have taken the line's place away, in which case nothing below it can
            // be used either.
            if (l->GetY() == -1)
                break;
        }
        if (!Placed(l))
            continue;
        if (stopAbove && y < LineTop(l))
            break;
        lastTested = l;
        TCLine* next = list->GetNext(l);
        // A line reaches down to the top of the next one, so the gap between them belongs to the
        // upper line. With no usable next line, its own y plus the extra spacing is the limit.
        const int32_t end = next && next->GetY() != -1 && Placed(next) ? LineTop(next)
                                                                      : l->GetY() + GetLineSpacingExtra(doc, l, false);
        if (y <= end) {
            line = l;
            inLine = true;
            break;
        }
    }
    if (placedInFrame) {
        index = 0;
    } else if (!inLine) {
        // The point was below the tested lines, or the search stopped early: the last tested line
        // is used, at its end. Without one there is nothing to hit.
        if (!lastTested)
            return 0;
        line = lastTested;
        index = LineEndIndex(line);
    } else {
        const int n = line->GetCharCount();
        const bool endsWithBreak = EndsWithBreak(line);
        // Past the usable width the caret goes to the line's end but stays in front of a closing
        // break, so typing does not land behind it.
        if (x >= usable) {
            index = endsWithBreak ? n - 1 : n;
        } else if (!line->IsRightToLeft()) {
            const int limit = endsWithBreak ? n - 1 : n;
            int d = 0;
            for (; d < limit; ++d)
                if (Offset(line, d) > x)
                    break;
            // d is the first boundary right of x, and the nearer of it and the one before wins.
            // With boundaries 0, 100 and 200, x = 140 gives index 1, and x = 150, exactly halfway,
            // gives index 2.
            if (d < limit || Offset(line, d) > x) {
                if (d > 0 && x - Offset(line, d - 1) < Offset(line, d) - x)
                    --d;
            }
            index = std::clamp(d, 0, n);
        } else {
            // Right-to-left lines keep their own boundary offsets; the side says which edge of the
            // run the caret stands on.
            // Left of every boundary: the leftmost one. (Right-to-left runs store decreasing left
            // edges, so the leftmost boundary need not be index 0.)
            int s = 2;
            int leftmost = 0;
            for (int i = 1; i <= n; ++i)
                if (Offset(line, i) < Offset(line, leftmost))
                    leftmost = i;
            if (x < Offset(line, leftmost)) {
                index = leftmost;
            } else {
                // li is the closest boundary at or left of x, ri the closest one right of it, and
                // mi the first index with the greatest offset. Among equal offsets li and ri take
                // the highest index.
                int li = -1, ri = -1, mi = 0;
                for (int i = 0; i <= n; ++i) {
                    const int32_t o = Offset(line, i);
                    if (o <= x && (li < 0 || o >= Offset(line, li)))
                        li = i;
                    if (o > x && (ri < 0 || o <= Offset(line, ri)))
                        ri = i;
                    if (o > Offset(line, mi))
                        mi = i;
                }
                // An equal distance goes to the left boundary. With offsets 200, 100 and 0, x =
                // 130 gives index 1 with side 2, and x = 160 gives index 0 with side 1.
                if (ri < 0 || std::abs(x - Offset(line, li)) <= std::abs(x - Offset(line, ri))) {
                    index = li;
                } else {
                    index = ri;
                    s = 1;
                    // When the right boundary is the line's end, the lowest index with the same
                    // offset is taken in its place.
                    if (ri == n && x < Offset(line, n))
                        for (int i = 0; i <= n; ++i)
                            if (Offset(line, i) == Offset(line, n)) {
                                index = i;
                                break;
                            }
                }
                // The end index can share the rightmost boundary with an earlier one; on a line
                // closed by a break the earliest is used.
                if (index == n && Offset(line, n) == Offset(line, mi) && endsWithBreak) {
                    index = mi;
                    s = 2;
                }
            }
            index = std::min(index, n);
            if (side)
                *side = s;
        }
    }

    // Finish: table edges, generated numbering, marked text and Vietnamese clusters.
    if (line->GetLineFlag(7) && EditingServices().isAtTableBoundary && EditingServices().isAtTableBoundary(doc, line, index)) {
        if (!allowTableEdge)
            return 0;
        // With moveOffTableEdge the hit stays on this line at index 0. Otherwise it leaves the run
        // of flag 7 lines: forward to index 1 of the next other line if the hit was behind the
        // start, or backward to the previous other line at index 0.
        if (moveOffTableEdge) {
            index = 0;
        } else if (index != 0) {
            TCLine* l = list->GetNext(line);
            while (l && l->GetLineFlag(7))
                l = list->GetNext(l);
            if (!l)
                return 0;
            line = l;
            // An empty line has no index 1, so the count caps it.
            index = std::min<int>(1, l->GetCharCount());
        } else {
            TCLine* l = list->GetPrev(line);
            while (l && l->GetLineFlag(7))
                l = list->GetPrev(l);
            if (!l)
                return 0;
            line = l;
        }
        // This way out passes by the numbering, marked text and cluster steps below.
        position.Set(line, index);
        return 1;
    }
    position.Set(line, index);
    // At most one of these adjustments is made, numbering first, then marked text, then a cluster.
    if (IsInsideNumberingText(line, index)) {
        SkipBulletPrefix(position);
    } else if (IsInsideMarkedText(doc, line, index)) {
        if (m_caret) {
            // The caret keeps the index that was hit, before the position is moved out of the
            // marked text.
            m_caret->m_markLine = line;
            m_caret->m_markIndex = index;
        }
        SkipMarkedText(doc, position);
    } else if (IsInsideVietnameseCluster(line, index)) {
        position.Set(line, index + 1);
    }
    return 1;
}

// ---- frame hit test ----

TCFrame* TCZelOp::HitTestFrames(TCPage* page, TCFrame* excluded, TPoint point, bool skipTables, bool skipAnchored)
{
    // The excluded frame is required, because its list and page decide below which anchored frames
    // qualify.
    if (!page || !excluded)
        return nullptr;
    auto underPoint = [&](TCFrame* f, bool textPointTest) -> TCFrame* {
        if (f->IsTextBearing()) {
            if (!f->GetFirstLine())
                return nullptr;
            // Layout and body frames use the column test, anchored ones the exact test.
            const bool near = textPointTest ? f->HitTestColumn(this, point, 0) != 0 : Holds(f, this, point);
            if (!near)
                return nullptr;
            TCFrame* inner = InnermostAnchored(this, f, excluded, point, false, 0);
            return inner ? inner : f;
        }
        // A table is never returned itself: the answer is the cell under the point, or nothing if
        // the point lies between cells.
        if (f->m_type == TCFrame::kTable && !skipTables && Holds(f, this, point))
            return CellUnder(f, point);
        return nullptr;
    };
    if (!skipAnchored) {
        // skipTables leaves out the whole anchored list, text frames included.
        if (!skipTables) {
            if (TCFrameList* anchored = page->GetAnchoredFrameList()) {
                // Going backwards, only frames that stand before the excluded one in the list
                // qualify: for A, B, C, D with C excluded, D is passed over and B is tried before
                // A. If the excluded frame is in another list, all of them qualify.
                bool pastExcluded = excluded->GetOwnerList() != anchored;
                for (TCFrame* f = anchored->GetLast(); f; f = anchored->GetPrev(f)) {
                    if (f == excluded) {
                        pastExcluded = true;
                        continue;
                    }
                    if (!pastExcluded || f->GetPage() != excluded->GetPage())
                        continue;
                    // A frame whose top left corner is exactly the point is not taken as a hit.
                    if (f->m_rect.left == point.x && f->m_rect.top == point.y)
                        continue;
                    if (TCFrame* hit = underPoint(f, false))
                        return hit;
                }
            }
        }
        TCFrameList& layout = page->GetLayoutFrames();
        for (TCFrame* f = layout.GetFirst(); f; f = layout.GetNext(f))
            if (f != excluded)
                if (TCFrame* hit = underPoint(f, true))
                    return hit;
    }
    TCFrameList& body = page->GetBodyFrames();
    for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
        if (f != excluded)
            if (TCFrame* hit = underPoint(f, true))
                return hit;
    // With no hit, the frame of the page's first line is the default, then the page's first frame,
    // so the result need not contain the point.
    if (TCLine* first = page->GetFirstLine())
        return first->GetFrame();
    return page->GetFirstFrame();
}

// ---- finders ----

TCFrame* FindDocumentFrame(CZelDoc* doc, int32_t id)
{
    TCPosition scratch;
    return FindDocumentFrameEx(doc, id, scratch, TCZelOp::kFullSearch);
}

TCFrame* FindDocumentFrameEx(CZelDoc* doc, int32_t id, TCPosition& position, int32_t flags)
{
    FrameFinder finder(doc, id, false, flags);
    TCFrame* found = finder.Result(finder.SearchDocument());
    // The caller's position is written only if an anchor was recorded; otherwise it keeps its old
    // value.
    if (found && finder.Stored())
        position = finder.Position();
    return found;
}

bool FindFramePosition(CZelDoc* doc, int32_t id, TCPosition& position, int32_t flags)
{
    FrameFinder finder(doc, id, true, flags);
    TCFrame* found = finder.Result(finder.SearchDocument());
    if (found && finder.Stored())
        position = finder.Position();
    // True does not promise a position: a frame that counted directly may have had no anchor line.
    return found != nullptr;
}

bool FindFramePositionOnPage(CZelDoc* doc, TCPage* page, int32_t id, TCPosition& position, int32_t flags)
{
    if (!doc || !page || id == 0)
        return false;
    FrameFinder finder(doc, id, true, flags);
    // The page is searched with the flags as given, without the narrowing that SearchDocument
    // applies to master pages.
    TCFrame* found = finder.Result(finder.SearchPage(page, flags));
    if (found && finder.Stored())
        position = finder.Position();
    return found != nullptr;
}

TCFrame* FindFrameOnPage(CZelDoc* doc, TCPage* page, int32_t id, TCPosition& position, int32_t flags)
{
    if (!doc || !page || id == 0)
        return nullptr;
    FrameFinder finder(doc, id, false, flags);
    TCFrame* found = finder.Result(finder.SearchPage(page, flags));
    if (found && finder.Stored())
        position = finder.Position();
    return found;
}

TCFrame* FindFrameInList(CZelDoc* doc, TCFrameList* list, int32_t id, TCPosition& position, int32_t flags)
{
    if (!doc || !list || id == 0)
        return nullptr;
    FrameFinder finder(doc, id, false, flags);
    // The list is walked whatever the flags say, and no page is compared, so a hit may be nested
    // deep inside one of its frames.
    TCFrame* found = finder.Result(finder.SearchList(list, 0));
    if (found && finder.Stored())
        position = finder.Position();
    return found;
}

TCFrame* FindAnchoredFrameAt(CZelDoc* doc, TCZelOp* op, TCFrame* frame, TPoint point)
{
    if (!doc || !frame)
        return nullptr;
    // The lambda receives itself as an argument so that it can recurse into the text of a frame it
    // has hit.
    auto searchText = [&](TCFrame* text, auto& self, int depth) -> TCFrame* {
        TCLineList* list = text->GetLineList();
        if (!list || depth > kMaxDepth)
            return nullptr;
        for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l)) {
            if (!l->MayHoldObjects())
                continue;
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode& n = *l->GetCharNode(uint16_t(i));
                if (!IsAnchorNode(n))
                    continue;
                TCFrame* f = doc->FindFrameById(int32_t(n.value), l);
                if (!f) {
                    // The next node has moved into slot i, so i steps back to have the loop look
                    // at that slot again. This lookup can therefore change the text.
                    DropAnchorNode(l, i--);
                    continue;
                }
                // The tolerance lets a point slightly outside an anchored frame still pick it. The
                // first hit in text order is taken, or a frame anchored within it.
                if (f->HitTest(op, point, kAnchoredHitTolerance, 0)) {
                    if (f->IsTextBearing())
                        if (TCFrame* inner = self(f, self, depth + 1))
                            return inner;
                    return f;
                }
            }
        }
        return nullptr;
    };
    if (frame->m_type == TCFrame::kTable) {
        const TCTableNavHooks& h = TableNavHooks();
        int guard = 0;
        for (TCFrame* c = h.firstCellFrame ? h.firstCellFrame(frame) : nullptr; c && h.nextCellFrame && guard < 1000000;
             c = h.nextCellFrame(c), ++guard)
            if (TCFrame* inner = searchText(c, searchText, 1))
                return inner;
        // Reached also when the table hooks are not set; the table is returned without being
        // tested against the point.
        return frame;
    }
    if (!frame->IsTextBearing())
        return nullptr;
    TCFrame* inner = searchText(frame, searchText, 0);
    return inner ? inner : frame;
}

TCFrame* FindAnchorHostInPage(TCFrame* frame)
{
    TCPage* page = frame ? frame->GetPage() : nullptr;
    if (!page)
        return nullptr;
    int32_t id = frame->m_id;
    // Anchor nodes carry the id of the table, not of its cells, so a cell is looked up through its
    // table.
    if (frame->m_type == TCFrame::kCellText) {
        TCFrame* table = TableNavHooks().tableFrameOfCell ? TableNavHooks().tableFrameOfCell(frame) : nullptr;
        if (!table)
            return nullptr;
        id = table->m_id;
    }
    TCFrameList& body = page->GetBodyFrames();
    // Only text directly in the page's body frames is read; an anchor inside a nested frame or
    // cell gives null. The ids are compared in the nodes themselves, with no frame lookup.
    for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f)) {
        TCLineList* list = f->IsTextBearing() ? f->GetLineList() : nullptr;
        for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode& n = *l->GetCharNode(uint16_t(i));
                if (IsAnchorNode(n) && int32_t(n.value) == id)
                    return f;
            }
    }
    return nullptr;
}

TCFrame* GetAnchorHostFrame(CZelDoc* doc, TCFrame* frame)
{
    if (!doc || !frame || !frame->GetPage())
        return nullptr;
    TCPosition position;
    // 0x1F0300 turns on the anchored, body and layout lists but not kFlagDirectCounts, so the
    // anchor itself has to be met. The line is checked as well, because a find alone does not
    // guarantee a position.
    if (!FindFramePositionOnPage(doc, frame->GetPage(), frame->m_id, position, 0x1F0300) || !position.GetLine())
        return nullptr;
    return position.GetLine()->GetFrame();
}

int ReinsertFrameOnPage(CZelDoc* doc, int pageNumber, int32_t neighbourId, TCFrame* frame, bool reanchor)
{
    if (pageNumber <= 0)
        return pageNumber;
    // Page numbers start at 1 and the array at 0. A number of zero or less was already handed back
    // unchanged above.
    TCPage* page = doc && frame ? doc->GetBodyPages()->GetAt(pageNumber - 1) : nullptr;
    if (!page)
        return 0;
    frame->SetPage(page, 7);
    const int type = frame->m_type;
    // Types from kFootnoteArea to kFooter live in the page's layout list and have no anchor; all
    // others go to the anchored list.
    const bool layoutKind = type >= TCFrame::kFootnoteArea && type <= TCFrame::kFooter;
    TCFrameList* list = layoutKind ? &page->GetLayoutFrames() : page->GetAnchoredFrameList();
    if (!list)
        return 0;
    if (neighbourId) {
        TCPosition scratch;
        TCFrame* neighbour = FindFrameInList(doc, list, neighbourId, scratch, TCZelOp::kFullSearch);
        // The search also looks inside the list's frames, so the neighbour may belong to another
        // list, and inserting after it would be wrong here. The frame is then added without a
        // z-order.
        if (neighbour && neighbour->GetOwnerList() == list)
            list->InsertAfter(neighbour, frame);
        else
            list->AddFrame(frame, TCFrame::kNoZOrder);
    } else {
        // A neighbour id of 0 means the frame comes first in the list.
        list->AddHead(frame);
    }
    if (layoutKind)
        return type;
    // Zero is also the normal result when no new anchor is asked for, so it does not by itself
    // mean failure.
    return reanchor ? frame->InsertAnchorAtCaret(0) : 0;
}
