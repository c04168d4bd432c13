// The caret's services for commands: stepping over protected nodes, what the selection holds, the
// selected lines and text, the smart-quote substitution, the status-bar position, offsets for the
// input method and a few placements.
#include "caret/caret.h"

#include <algorithm>
#include <vector>

#include "caret/posorder.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/invalidate.h"
#include "layout/measure.h"
#include "layout/navigation.h"
#include "layout/textpos.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "tableedit/tablemanager.h"

namespace {

// Ceiling on loop passes in the stepping and quote-scanning walks, so a line chain that ran in a
// circle would still let them end.
constexpr int kWalkGuard = 1000000;

int Count(const TCLine* line) { return line ? line->GetCharCount() : 0; }
// Gives null for a null line, a negative index or an index at or past the count. Callers rely on
// this because a caret index may equal the count, when it stands after the last node.
const TCCharNode* NodeAt(const TCLine* line, int i)
{
    return line && i >= 0 && i < Count(line) ? line->GetCharNode(uint16_t(i)) : nullptr;
}
// Follows the owning list, so it gives null at the list's last line even if the text carries on in
// another frame's list.
TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }

// Kind 4 nodes with bit 0x20 set are left out here and are picked up by IsNumberingOrAnchor
// instead.
bool IsFieldResult(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20); }
bool ShowsText(const TCCharNode* n) { return n && (n->kind == 0 || n->kind == 7 || IsFieldResult(n)); }
// Matches values 10 and 11, whereas IsParagraphMark takes 10 alone. Just the low 16 bits of the
// value are compared.
bool IsBreakNode(const TCCharNode* n)
{
    return ShowsText(n) && (uint16_t(n->value) == 10 || uint16_t(n->value) == 11);
}
bool IsParagraphMark(const TCCharNode* n) { return ShowsText(n) && uint16_t(n->value) == 10; }
bool IsNumberingOrAnchor(const TCCharNode* n)
{
    return n && ((n->kind == 0 && (n->flags & 0x08)) || n->kind == 3 || (n->kind == 4 && (n->flags & 0x20)));
}

// The selected part of a line of a block from (a, ai) to (c, ci) in document order.
void PartOf(const TCLine* l, const TCLine* a, int ai, const TCLine* c, int ci, int& from, int& to)
{
    // The result is half-open, and the positions must already be in document order. From index 3
    // of the first line to index 2 of the last, the first line gives 3..count, a line between
    // gives 0..count and the last gives 0..2. If a and c are the same line, it gives ai..ci.
    from = l == a ? ai : 0;
    to = l == c ? ci : Count(l);
}

} // namespace

// Tells whether the caret may not rest at its present index. Direction 0 is asked after a forward
// step and 1 after a backward step, and the answer can differ for the same node.
bool TCCaret::IsProtectedAt(int direction) const
{
    if (!m_line)
        return false;
    const TCCharNode* n = nullptr;
    // Past the last node there is nothing at the index itself, so direction 1 judges the node just
    // before it and direction 0 the first node of the next line.
    if (m_index < Count(m_line))
        n = NodeAt(m_line, m_index);
    else if (direction == 1)
        n = m_index > 0 ? NodeAt(m_line, m_index - 1) : nullptr;
    else
        n = NodeAt(NextLine(m_line), 0);
    if (!n)
        return false;
    if (n->kind == 1)
        return true;
    if (n->kind != 4)
        return false;
    // Order matters among these tests. Bit 0x01 protects going forward whatever the other bits
    // say; then bit 0x02 protects going backward alone; then a node with both 0xC0 bits is open.
    // Kind 4 nodes that match none of these are protected.
    if ((n->flags & 0x01) && direction == 0)
        return true;
    if (n->flags & 0x02)
        return direction == 1;
    if ((n->flags & 0xC0) == 0xC0)
        return false;
    return true;
}

// Moves one place, and with protect set keeps moving while IsProtectedAt(0) holds. At the end of
// the last line it returns without moving further.
void TCCaret::StepForwardProtected(bool protect)
{
    for (int guard = 0; m_line && guard < kWalkGuard; ++guard) {
        // Crossing to the next line uses up a whole step. On a line of 5 nodes the index goes 4,
        // 5, then 0 on the next line, so the place after the last node is a stop of its own.
        if (m_index >= Count(m_line)) {
            TCLine* next = NextLine(m_line);
            if (!next)
                return;
            m_line = next;
            m_index = 0;
            SetFrame(next->GetFrame());
        } else {
            ++m_index;
        }
        if (!protect)
            return;
        if (!IsProtectedAt(0))
            return;
        const TCCharNode* at = NodeAt(m_line, m_index);
        // On a line with flag 5 set, a protected node that is not a field result ends the walk
        // early, and its value is left in m_stopValue. At the line end there is no node, so the
        // walk goes on.
        if (m_line->GetLineFlag(5) != 0 && at && !IsFieldResult(at)) {
            m_stopValue = int32_t(at->value);
            return;
        }
    }
}

// Mirror of StepForwardProtected, except that crossing a line start does not use up the step.
void TCCaret::StepBackwardProtected(bool protect)
{
    for (int guard = 0; m_line && guard < kWalkGuard; ++guard) {
        if (m_index == 0) {
            TCLine* prev = PrevLine(m_line);
            TCFrame* frame = m_line->GetFrame();
            // The first line of a cell's frame has no previous line in its own list. The hook may
            // supply another piece of the same cell, and the walk then continues from that piece's
            // last line.
            if (!prev && frame && frame->m_type == TCFrame::kCellText && TableNavHooks().continuedCellFrame)
                if (TCFrame* piece = TableNavHooks().continuedCellFrame(frame, false))
                    prev = piece->GetLastLine();
            if (!prev)
                return;
            m_line = prev;
            m_index = uint16_t(Count(prev));
            SetFrame(prev->GetFrame());
        }
        // Runs right after a line change as well, so from index 0 the caret lands on index 4 of a
        // previous line of 5 nodes. The test keeps the unsigned index from wrapping when that line
        // is empty.
        if (m_index > 0)
            --m_index;
        if (!protect || !IsProtectedAt(1))
            return;
    }
}

bool TCCaret::SelectionContainsNode(int kind, int flags) const
{
    // With a plain caret the search covers the single node after it. The upper bound is capped at
    // the node count, which leaves an empty range when the caret stands at the line end.
    if (m_mode == kText) {
        const TCCharNodeArray* nodes = m_line ? m_line->GetNodes() : nullptr;
        return nodes && nodes->FindNode(m_index, std::min<int>(m_index + 1, nodes->GetSize()), uint8_t(kind), uint8_t(flags)) >= 0;
    }
    if (m_mode != kBlock || !m_line || !m_anchorLine)
        return false;
    TCLine* a = m_anchorLine;
    TCLine* c = m_line;
    int ai = m_anchorIndex, ci = m_index;
    // The anchor may lie after the caret. Without this ordering the forward walk from a would miss
    // c and run to the end of the list.
    OrderPositions(a, ai, c, ci);
    for (TCLine* l = a; l; l = NextLine(l)) {
        int from = 0, to = 0;
        PartOf(l, a, ai, c, ci, from, to);
        const TCCharNodeArray* nodes = l->GetNodes();
        if (nodes && to > from && nodes->FindNode(from, std::min(to, nodes->GetSize()), uint8_t(kind), uint8_t(flags)) >= 0)
            return true;
        if (l == c)
            break;
    }
    return false;
}

// Returns -1 when there is no block, 0 as soon as a floating anchored frame is found, and 1
// otherwise. A block with no anchored frames also gives 1, so 1 does not prove that an anchor
// exists.
int TCCaret::SelectionAnchorsAllInline(CZelDoc* doc) const
{
    if (m_mode != kBlock || !m_line || !m_anchorLine)
        return -1;
    TCLine* a = m_anchorLine;
    TCLine* c = m_line;
    int ai = m_anchorIndex, ci = m_index;
    OrderPositions(a, ai, c, ci);
    for (TCLine* l = a; l; l = NextLine(l)) {
        int from = 0, to = 0;
        PartOf(l, a, ai, c, ci, from, to);
        for (int i = from; i < to; ++i)
            if (TCFrame* f = TCCharNode::GetAnchoredFrame(NodeAt(l, i), doc); f && f->IsFloating())
                return 0;
        if (l == c)
            break;
    }
    return 1;
}

// Appends to target a new line for each selected line that has something to copy, in document
// order, leaving the document's own lines unchanged. Column blocks also yield lines for empty
// rows.
void TCCaret::CopySelectedLines(TCLineList& target) const
{
    if (m_mode != kBlock || !m_line || !m_anchorLine)
        return;
    TCLine* a = m_anchorLine;
    TCLine* c = m_line;
    int ai = m_anchorIndex, ci = m_index;
    OrderPositions(a, ai, c, ci);
    const bool column = m_column != 0;
    for (TCLine* l = a; l; l = NextLine(l)) {
        int from = 0, to = Count(l);
        if (column) {
            // The hook narrows from and to to this row's share of the column block; if it is not
            // set, the whole line is taken.
            if (EditingServices().columnBlockRange)
                EditingServices().columnBlockRange(*const_cast<TCCaret*>(this), l, from, to);
        } else {
            // A block ending at index 0 takes nothing from its last line, so no copy is made of
            // it.
            if (l == c && ci == 0 && l != a)
                break;
            PartOf(l, a, ai, c, ci, from, to);
            // On a right-to-left line both bounds move down by one, so 3..6 copies nodes 2 to 4. A
            // bound already at 0 stays there.
            if (l->IsRightToLeft()) {
                if (from > 0)
                    --from;
                if (to > 0)
                    --to;
            }
            if (l == c && to < from)
                std::swap(from, to);
        }
        // from is clamped first because it serves as the lower limit for to. In the other order,
        // std::clamp could be given a lower limit above its upper one.
        from = std::clamp(from, 0, Count(l));
        to = std::clamp(to, from, Count(l));
        // An empty row of a column block is still copied, so that the rows keep their vertical
        // order in the copy.
        if (to > from || column) {
            auto* copy = new TCLine(*l);
            auto nodes = std::make_unique<TCCharNodeArray>();
            nodes->CopyRange(l->GetNodes(), from, to, false);
            if (column) {
                const int n = nodes->GetSize();
                const TCCharNode* last = n > 0 ? &(*nodes)[n - 1] : nullptr;
                // A row cut out of the middle of a line has lost its break, so a paragraph mark is
                // added. It takes its attribute from the last copied node or, for an empty row,
                // from the first node of the source line.
                if (!IsBreakNode(last)) {
                    const TCCharNode* look = last ? last : NodeAt(l, 0);
                    nodes->Add(MakeCharNode(10, look ? look->attr : 0, 0, 0));
                }
            }
            copy->SetNodes(std::move(nodes));
            const int n = copy->GetCharCount();
            const bool endsParagraph = n > 0 && IsParagraphMark(copy->GetCharNode(uint16_t(n - 1)));
            // The copied line brings the source's flags with it, but its nodes may now end
            // differently. Bit 0x80 is therefore worked out again from the copy's last node, and
            // 0x40 is cleared.
            uint8_t b0 = copy->GetFlagByte(0);
            b0 = uint8_t(b0 & ~0x40);
            b0 = uint8_t(endsParagraph ? b0 | 0x80 : b0 & ~0x80);
            copy->SetFlagByte(0, b0);
            target.AddTail(copy);
        }
        if (l == c)
            break;
    }
}

// Builds plain text from the block and leaves it empty in other modes. Paragraph marks become CR
// LF, tabs become spaces, and nodes that are neither text, numbering nor anchors are dropped.
void TCCaret::GetSelectionText(QString& out) const
{
    out.clear();
    if (m_mode != kBlock || !m_line || !m_anchorLine)
        return;
    TCLine* a = m_anchorLine;
    TCLine* c = m_line;
    int ai = m_anchorIndex, ci = m_index;
    OrderPositions(a, ai, c, ci);
    const bool column = m_column != 0;
    for (TCLine* l = a; l; l = NextLine(l)) {
        int from = 0, to = Count(l);
        if (column) {
            if (EditingServices().columnBlockRange)
                EditingServices().columnBlockRange(*const_cast<TCCaret*>(this), l, from, to);
        } else {
            PartOf(l, a, ai, c, ci, from, to);
        }
        bool inArchaic = false;
        bool endedParagraph = false;
        // The bounds are limited again because the column hook may have set them; this keeps
        // NodeAt from returning null inside the loop.
        for (int i = std::max(from, 0); i < std::min(to, Count(l)); ++i) {
            const TCCharNode* n = NodeAt(l, i);
            const bool archaic = n->kind == 7 && (n->flags == 1 || n->flags == 2);
            // U+FFFF is written on entering and on leaving a run of these nodes, so the expanded
            // text sits between two markers. A run of two nodes gets one pair, not two.
            if (archaic != inArchaic) {
                out.append(QChar(0xFFFF));
                inArchaic = archaic;
            }
            if (archaic) {
                if (EditingServices().expandArchaicHangul)
                    out.append(EditingServices().expandArchaicHangul(n->value, n->flags));
                continue;
            }
            endedParagraph = false;
            // Tested before ShowsText because a kind 0 node with bit 0x08 satisfies both, and it
            // must come out as one space rather than its code.
            if (IsNumberingOrAnchor(n)) {
                out.append(QChar(' '));
            } else if (ShowsText(n)) {
                const uint16_t code = n->TextCode();
                if (code == 10) {
                    out.append(QStringLiteral("\r\n"));
                    endedParagraph = true;
                } else {
                    out.append(QChar(code == 9 ? char16_t(' ') : char16_t(code)));
                }
            }
        }
        // The run is closed at the line end, so one that continues on the next line gets a second
        // pair of markers there.
        if (inArchaic)
            out.append(QChar(0xFFFF));
        // Rows of a column block must end in a line break, but a row that already ended in a
        // paragraph mark has written one.
        if (column && !endedParagraph)
            out.append(QStringLiteral("\r\n"));
        if (l == c)
            break;
    }
}

// Finds the text to use, makes it the block selection and returns it with its font and colours.
// Failures before trimming leave the selection alone, while most later ones deselect. font, colour
// and shade may already be filled in when it returns false.
bool TCCaret::GetTextArtSource(QString& text, TCLogFont& font, uint32_t& colour, uint32_t& shade)
{
    CZelDoc* doc = GetDocument();
    TCFontArray* fonts = doc ? doc->GetFontArray() : nullptr;
    if (!m_owner || !doc || !fonts)
        return false;
    // Held as a copy, so the ClearMode and selection changes further down cannot alter the
    // attributes used for the second font.
    const TCTextAtt att = m_mode == kText || m_mode == kBlock ? *m_inputAttr : *doc->GetDefaultTextAtt();
    colour = att.GetTextColor();
    shade = att.GetBackShown() ? att.GetBackColor() : 0xFFFFFFFFu;
    fonts->MakeLogFont(&font, att.GetHangulFace(), att.GetHangulSize(), uint16_t(att.GetStyle() & ~0x3F),
                       att.GetHangulRatio(), 0);
    TCPosition start, end;
    if (m_mode == kBlock) {
        TCLine* a = m_anchorLine;
        TCLine* c = m_line;
        int ai = m_anchorIndex, ci = m_index;
        OrderPositions(a, ai, c, ci);
        start.Set(a, ai);
        end.Set(c, ci);
    } else if (m_mode == kText && m_line) {
        TCLine* first = m_line->GetParagraphFirstLine();
        TCLine* last = m_line->GetParagraphLastLine();
        if (!first || !last) {
            ModelShowErrorCode(kMissingLineError);
            return false;
        }
        // Count(last) - 1 is used as the end index below, so an empty last line has to be refused
        // first.
        if (Count(last) == 0) {
            ModelShowErrorCode(kEmptyLineError);
            return false;
        }
        start.Set(first, 0);
        // The end is exclusive, which leaves out the paragraph's last node. A one-line paragraph
        // of 6 nodes gives 0..5, and one of a single node gives 0..0 and is refused.
        end.Set(last, Count(last) - 1);
        if (start.IsSame(end))
            return false;
    } else {
        return false;
    }
    if (m_mode == kText) {
        // The run of text characters around the caret.
        TCPosition s(m_line, m_index);
        // The walk back stays on the caret's line and stops after a break or a node that shows no
        // text. The end remains at the paragraph's end until the trimming below.
        while (s.GetIndex() > 0 && ShowsText(NodeAt(s.GetLine(), s.GetIndex() - 1)) && !IsBreakNode(NodeAt(s.GetLine(), s.GetIndex() - 1)))
            s.Set(s.GetLine(), s.GetIndex() - 1);
        start = s;
    }
    if (!TrimRangeStartToText(start, end) || !TrimRangeEndToText(start, end)) {
        m_owner->DeselectAll();
        return false;
    }
    // An end beyond the last node of the chain's last line is pulled back by one, so the block
    // does not take in that closing node.
    TCLine* chainLast = end.GetLine() ? end.GetLine()->GetChainLastLine() : nullptr;
    if (end.GetLine() == chainLast && end.GetIndex() >= Count(chainLast) && Count(chainLast) > 0)
        end.Set(chainLast, Count(chainLast) - 1);
    // A block is kept within one frame: if the ends lie in different frames, it is cut at the end
    // of the starting frame's last line.
    if (start.GetLine() && end.GetLine() && start.GetLine()->GetFrame() != end.GetLine()->GetFrame()) {
        TCLine* last = start.GetLine()->GetFrame()->GetLastLine();
        if (!last) {
            ModelShowErrorCode(kRangeEndError);
            return false;
        }
        end.Set(last, Count(last));
    }
    if (start.IsSame(end)) {
        m_owner->DeselectAll();
        return false;
    }
    // The mode is cleared before the new ends are stored, and kBlock is set before the text is
    // read, because GetSelectionText returns nothing in any other mode.
    ClearMode();
    m_anchorLine = start.GetLine();
    m_anchorIndex = uint16_t(start.GetIndex());
    m_line = end.GetLine();
    m_index = uint16_t(end.GetIndex());
    SetFrame(m_line->GetFrame());
    m_mode = kBlock;
    m_column = 0;
    ToggleSelectionHighlight();
    GetSelectionText(text);
    if (text == QStringLiteral("\t") || text == QStringLiteral(" "))
        text.clear();
    // The font was first made with the Hangul face. Text starting with a code below 256, such as A
    // (65), gets the Latin face instead, while a Hangul syllable such as U+AC00 keeps the first
    // one.
    if (!text.isEmpty() && text.at(0).unicode() < 256)
        fonts->MakeLogFont(&font, att.GetLatinFace(), att.GetLatinSize(), uint16_t(att.GetStyle() & ~0x3F),
                           att.GetLatinRatio(), 0);
    if (text.isEmpty()) {
        m_owner->DeselectAll();
        return false;
    }
    return true;
}

// Brackets and braces map directly to corner brackets. Straight quotes become opening or closing
// according to what precedes the caret in the paragraph. Other characters, and all of them when
// the option is off, come back unchanged.
uint16_t TCCaret::MapTypedQuote(uint16_t ch) const
{
    auto& on = EditingServices().typographicQuotes;
    if (!on || !on())
        return ch;
    switch (ch) {
    case 0x5B: return 0x300C;
    case 0x5D: return 0x300D;
    case 0x7B: return 0x300E;
    case 0x7D: return 0x300F;
    case 0x22: case 0x27: break;
    default: return ch;
    }
    const uint16_t opening = ch == 0x22 ? 0x201C : 0x2018;
    const uint16_t closing = ch == 0x22 ? 0x201D : 0x2019;
    if (!m_line)
        return ch;
    bool open = false;
    TCLine* l = m_line->GetParagraphFirstLine();
    for (int guard = 0; l && guard < kWalkGuard; l = NextLine(l), ++guard) {
        if (Count(l) == 0)
            return ch;
        // On the caret's own line just the nodes before the caret count, so quotes further on do
        // not affect the choice.
        const int to = l == m_line ? std::min<int>(m_index, Count(l)) : Count(l);
        for (int i = 0; i < to; ++i) {
            const TCCharNode* n = NodeAt(l, i);
            if (!ShowsText(n))
                continue;
            // The last matching quote decides. After an opening U+201C, a typed 0x22 becomes
            // U+201D; if that quote is closed already, it becomes U+201C. Single and double quotes
            // do not influence each other.
            if (n->TextCode() == opening)
                open = true;
            else if (n->TextCode() == closing)
                open = false;
        }
        if (l == m_line)
            break;
    }
    return open ? closing : opening;
}

// Besides reporting, this refreshes the caret's frame and m_lineNumber. Modes other than text and
// block report 0, 0 and succeed; a line that its list cannot find gives false.
bool TCCaret::GetStatusPosition(int& lineNumber, int& column)
{
    lineNumber = column = 0;
    if ((m_mode != kText && m_mode != kBlock) || !m_line)
        return true;
    // Columns count from 1, so index 0 shows as 1 unless the right-to-left branch changes it.
    column = m_index + 1;
    const TCCharNode* at = NodeAt(m_line, m_index);
    const bool digit = at && ShowsText(at) && at->TextCode() >= 0x30 && at->TextCode() <= 0x39;
    // Digits keep the plain column even when the caret runs right to left.
    if (m_rightToLeft && !digit) {
        CZelDoc* doc = GetDocument();
        const TCComposerTextAtts atts(doc, doc ? doc->GetTextAttArray() : nullptr);
        if (m_index == 0) {
            column = 0;
        } else if (IsBreakNode(at)) {
            column = m_index + 1;
        } else {
            const TCCharNode* before = NodeAt(m_line, m_index - 1);
            // Where left-to-right text meets a right-to-left run, the column is taken from the far
            // end of that run. With index 3 and nodes 3 and 4 right-to-left, i stops at 5 and the
            // column is 6.
            if (before && !before->IsRightToLeft(&atts)) {
                int i = m_index;
                while (i < Count(m_line) && NodeAt(m_line, i)->IsRightToLeft(&atts))
                    ++i;
                column = i + 1;
            } else {
                column = m_index;
            }
        }
    }
    TCLineList* list = m_line->GetOwner();
    int n = 0;
    if (!list || !list->FindLineIndex(m_line, &n))
        return false;
    lineNumber = n;
    SetFrame(m_line->GetFrame());
    m_lineNumber = uint32_t(n);
    return true;
}

// Counts nodes from the start of the given line to the caret, or to the anchor when there is a
// block.
int TCCaret::GetCaretOffset(TCLine* line) const
{
    if (!line)
        return 0;
    const TCLine* target = m_mode == kBlock ? m_anchorLine : m_line;
    const int index = m_mode == kBlock ? m_anchorIndex : m_index;
    const int counted = line->CountNodesTo(target, index);
    if (counted >= 0)
        return counted;
    // A negative count means the position was not reached from this line. The result is then the
    // total to the end of the list: lines of 5 and 3 nodes give 8.
    int total = 0;
    for (const TCLine* l = line; l; l = NextLine(l))
        total += Count(l);
    return total;
}

bool TCCaret::InsertFormFeed()
{
    TCFrame* frame = GetCurrentFrame();
    if (m_mode != kText || !m_owner || !m_line || !frame)
        return false;
    // Repainting is requested from the caret's line to the frame's last line, since the insertion
    // can shift what follows. It is done first, while these line pointers still describe the old
    // layout.
    InvalidateLineSpan(GetDocument(), m_line, frame->GetLastLine(), 0, nullptr);
    if (EditingServices().insertTypedChar)
        EditingServices().insertTypedChar(*this, 12, 0, 1);
    // The insertion may have moved the caret to a line in another frame, so the frame is taken
    // again from the line.
    if (m_line)
        SetFrame(m_line->GetFrame());
    return true;
}

// Line numbers start at 0. A number that is negative or past the last line returns false with the
// anchor untouched, while an index out of range is clamped to the line.
bool TCCaret::SetAnchorToLine(TCFrame* frame, int lineNumber, int index)
{
    TCLineList* list = frame ? frame->GetLineList() : nullptr;
    TCLine* l = list ? list->GetFirst() : nullptr;
    for (int i = 0; l && i < lineNumber; ++i)
        l = list->GetNext(l);
    if (!l || lineNumber < 0)
        return false;
    m_anchorLine = l;
    m_anchorIndex = uint16_t(std::clamp(index, 0, Count(l)));
    return true;
}

void TCCaret::SnapIndexToLineStart()
{
    if (m_mode != kText || m_index == 0 || !m_line)
        return;
    // An offset of 0 at a non-zero index means the nodes before the caret take no room, so index 0
    // is the same place on screen.
    if (m_line->GetLineFlag(10) && GetCharOffsetInLine(GetDocument(), m_line, m_index) == 0)
        m_index = 0;
}

void TCCaret::SelectByOffsets(const TCOffsetRange& range)
{
    if (!range.startLine || !range.endLine)
        return;
    int si = 0, ei = 0;
    TCLine* s = range.startLine->FindLineAtNodeCount(range.startOffset, false, si);
    TCLine* e = range.endLine->FindLineAtNodeCount(range.endOffset, false, ei);
    // Both ends are resolved before anything changes, so a failed lookup leaves the current
    // selection as it was.
    if (!s || !e)
        return;
    SetSelection(s, si, e, ei);
    if (CZelDoc* doc = GetDocument())
        doc->UpdateAllViews(nullptr);
}

// Returns true if the window is clear of the text or has been moved, and false if there is no
// usable block or no room. Just the anchor line's part of the block is considered.
bool TCCaret::MoveWindowOutOfSelection(TCMovableWindow& window)
{
    CZelDoc* doc = GetDocument();
    if (m_mode != kBlock || !m_anchorLine || !m_owner || !doc)
        return false;
    TCFrame* frame = m_anchorLine->GetFrame();
    const int to = m_anchorLine == m_line ? m_index : Count(m_anchorLine);
    TRect r;
    // When both ends are on one line the anchor may come after the caret, hence the min and max.
    if (!frame || !GetCharRangeRect(doc, frame, m_anchorLine, std::min<int>(m_anchorIndex, to), std::max<int>(m_anchorIndex, to), r))
        return false;
    m_owner->PageToDeviceRect(frame->GetPage(), &r);
    TCViewInterface* view = m_owner->GetView();
    QPoint topLeft(r.left, r.top), bottomRight(r.right, r.bottom);
    if (view) {
        // The window's rectangle is in screen coordinates, so the text corners must be converted
        // before the two are compared.
        topLeft = view->ClientToScreen(view->DocToClientPoint(topLeft));
        bottomRight = view->ClientToScreen(view->DocToClientPoint(bottomRight));
    }
    const QRect text(topLeft, bottomRight);
    const QRect win = window.GetScreenRect();
    if (!text.intersects(win))
        return true;
    const QSize screen = window.GetScreenSize();
    const int w = win.width(), h = win.height();
    QPoint target;
    // Tries above, then below, then left, keeping a gap of 5. With a screen height of 1000, text
    // top at 700 and window height 200, the window's top goes to 495.
    if (text.top() > screen.height() / 2 && text.top() - (h + 5) >= 0) {
        target = {win.left(), text.top() - 5 - h};
    } else if (text.bottom() < screen.height() / 2 && text.bottom() + h + 5 <= screen.height()) {
        target = {win.left(), text.bottom() + 5};
    } else if (text.left() > screen.width() / 2 && text.left() - (w + 5) >= 0) {
        target = {text.left() - 5 - w, win.top()};
    } else if (text.bottom() + 5 > screen.height() - h / 2) {
        // Reached when less than half the window's height would fit below the text, so the right
        // side is the last place tried.
        if (text.right() < screen.width() / 2 && text.right() + w + 5 <= screen.width())
            target = {text.right() + 5, win.top()};
        else
            return false;
    } else {
        target = {win.left(), text.bottom() + 5};
    }
    const QPoint shift = target - win.topLeft();
    window.MoveTo(target);
    // The cursor moves by the same amount, so it stays over the same point of the window.
    window.SetCursorPos(window.GetCursorPos() + shift);
    return true;
}

bool TCCaret::IsSingleWordSelection() const
{
    if (m_mode != kBlock)
        return false;
    TCLine* a = m_anchorLine;
    TCLine* c = m_line;
    int ai = m_anchorIndex, ci = m_index;
    OrderPositions(a, ai, c, ci);
    TCRange range(c, ci, a, ai); // end first, then the start
    char16_t buffer[131] = {};
    const int n = range.CopyText(buffer, 131, 0, false, false, false, false, false);
    // A count of 130 or more may mean that the text was cut off by the buffer, so it is not
    // treated as a word. The longest accepted text is 129 characters.
    if (n <= 0 || n >= 130)
        return false;
    return std::find(buffer, buffer + n, u' ') == buffer + n;
}

bool TCCaret::JumpFromNoteReference()
{
    if (m_mode != kText || !m_line || !m_owner)
        return false;
    // With the caret after the last node, the last node is tested. An empty line gives -1, for
    // which NodeAt returns null.
    int index = m_index;
    if (index >= Count(m_line))
        index = Count(m_line) - 1;
    const TCCharNode* n = NodeAt(m_line, index);
    // The flags are compared as whole values, not as bits, so 3 does not qualify.
    if (!n || n->kind != 2 || !(n->flags == 1 || n->flags == 2 || n->flags == 4 || n->flags == 8))
        return false;
    if (EditingServices().jumpFromNoteNode)
        EditingServices().jumpFromNoteNode(*m_owner, m_line, index);
    return true;
}

// IsProtectedAt does not protect a node with 0x02 going forward unless 0x01 is set too, so the
// caret can come to rest just before it. This moves it one place past.
void TCCaret::StepOverFieldEnd()
{
    const TCCharNode* n = m_mode == kText ? NodeAt(m_line, m_index) : nullptr;
    if (n && n->kind == 4 && (n->flags & 0x02) && !(n->flags & 0x20))
        SetPosition(m_line, m_index + 1, kKeepMode, true, true);
}

void TCCaret::NotifyTableChange(CZelDoc* doc)
{
    // view can be non-null only if m_owner is, so the early return also covers the use of m_owner
    // below.
    TCViewInterface* view = m_owner ? m_owner->GetView() : nullptr;
    TCFrame* frame = GetCurrentFrame();
    if (!doc || !view || !frame || frame->m_type != TCFrame::kCellText)
        return;
    TRect table;
    TCTableManager* manager = m_owner->GetTableManager();
    // The table's extent is passed bottom first, then right. Without a manager, a hook or a
    // rectangle, the change is reported with no extent.
    if (manager && EditingServices().currentTableRect && EditingServices().currentTableRect(*manager, table))
        view->NoteDocumentChange(table.bottom, table.right, 65);
    else
        view->NoteDocumentChange(0, 0, 129);
}
