// Committing a filled line: its flags, metrics and baseline, the paragraph's alignment segment by
// segment, the form grid's cells, and pulling text back from the following frames when the
// frame's last line has room.
#include "layout/composer.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "print/forminfo.h"

namespace {

constexpr uint8_t kLineLaidOut = 0x04;  // flag byte 2
constexpr uint8_t kLinePending = 0x01;  // flag byte 2

bool IsLatinUpper(uint16_t c) { return c >= 'A' && c <= 'Z'; }
bool IsPairable(uint16_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\''; }

} // namespace

// Rebuilds what the line's nodes imply: flag bytes 0, 1 and 3, heights, the note range, and the
// lists of objects and stretchable spaces. CommitLine needs it first, because it derives the
// baseline from m_lineHeight and AlignSegment spreads slack over m_spaceIndexes.
int TCLineComposer::FinalizeLineMetrics()
{
    m_holdsTable = 0;
    m_smallestHeight = m_normalHeight = m_objectHeight = 0;
    m_objectIndexes.clear();
    m_spaceIndexes.clear();
    m_firstNote = m_lastNote = 0;
    m_refDepth = 0;
    m_objectNotes = 0;

    uint8_t f0 = 0;
    // Byte 0 is built from zero, but here just the two low bits are recomputed, so others such as
    // the 0x04 set by SplitLine survive.
    uint8_t f3 = uint8_t(m_line->GetFlagByte(3) & ~0x03);
    TCLine* prev = PrevLineInChain();
    // A line starts a paragraph when nothing precedes it or the line before ends one. If that line
    // still awaits relayout its flag may be stale, so its last node is looked at too.
    if (!prev || prev->IsParagraphLast() || (prev->IsRelayoutPending() && IsTextCode(prev->GetLastNode(), 10)))
        f0 |= kLineParaFirst;
    bool holdsMark = false;
    const int count = NodeCount();
    for (int i = 0; i < count; ++i) {
        const TCCharNode& n = *Node(i);
        const int32_t h = size_t(i) < m_height.size() ? m_height[size_t(i)] : 0;
        bool reachesBelow = false;
        if (n.IsObject()) {
            if (const TCFrame* f = m_doc->FindFrameById(int32_t(n.value), m_line)) {
                m_objectIndexes.push_back(uint16_t(i));
                f0 |= 0x01;
                if (f->m_type == TCFrame::kTable)
                    m_holdsTable = 1;
                // An object reaching below the line counts toward m_objectHeight instead of the
                // normal height, so it does not push the baseline down.
                reachesBelow = ObjectReachesBelowLine(f);
            }
        } else if (n.kind == 4 && n.flags) {
            f0 = uint8_t((f0 & ~0x30) | 0x10);
            if ((n.value & 0xFFFF) == 10 && !(n.flags & 0x03))
                holdsMark = true;
        } else if (n.kind == 1 && n.flags) {
            f0 |= 0x02;
        } else if (n.kind == 2) {
            if (n.flags == 1) {
                f0 |= 0x04;
                if (m_firstNote == 0)
                    m_firstNote = uint16_t(n.value);
                m_lastNote = uint16_t(n.value);
            } else if (n.flags == 4) {
                f0 |= 0x08;
            } else if (n.flags == 2) {
                f3 |= 0x01;
            } else if (n.flags == 8) {
                f3 |= 0x02;
            }
        }
        if (n.IsText() && n.TextCode() == 10)
            holdsMark = true;
        // Spaces with no advance are left out, so justification gives them no share.
        if (n.kind == 0 && n.flags == 0 && n.TextCode() == 32 && size_t(i) < m_advance.size() && m_advance[size_t(i)] != 0)
            m_spaceIndexes.push_back(uint16_t(i));
        if (h > 0 && !reachesBelow && (m_smallestHeight == 0 || h < m_smallestHeight))
            m_smallestHeight = h;
        if (reachesBelow)
            m_objectHeight = std::max(m_objectHeight, h);
        else
            m_normalHeight = std::max(m_normalHeight, h);
    }
    if (holdsMark || !NextLineInChain())
        f0 |= kLineParaLast;
    m_line->SetFlagByte(0, f0);
    m_line->SetFlagByte(3, f3);
    // With nothing but an object of height 300 reaching below, both heights fall back to 1 and the
    // part below becomes 299, unless m_minBelowPart is larger.
    if (m_smallestHeight == 0)
        m_smallestHeight = 1;
    if (m_normalHeight == 0)
        m_normalHeight = m_smallestHeight;
    m_lineHeight = m_normalHeight;
    m_belowPart = std::max({m_objectHeight - m_normalHeight, 0, m_minBelowPart});
    // Table flags: the line holds a table (bit 0), its first node continues the table of the
    // line before (bit 1), its last node's table goes on in the next line (bit 2).
    uint8_t f1 = uint8_t(m_line->GetFlagByte(1) & ~0x07);
    if (m_holdsTable) {
        f1 |= 0x01;
        const auto tableAt = [this](TCLine* l, int i) -> const TCFrame* {
            const TCCharNode* n = l && i >= 0 && i < l->GetCharCount() ? l->GetCharNode(uint16_t(i)) : nullptr;
            const TCFrame* f = n && n->IsObject() ? m_doc->FindFrameById(int32_t(n->value), l) : nullptr;
            return f && f->m_type == TCFrame::kTable && f->GetPlacementMode() != 0 ? f : nullptr;
        };
        const TCFrame* first = tableAt(m_line, 0);
        const TCFrame* before = prev ? tableAt(prev, prev->GetCharCount() - 1) : nullptr;
        // Two different frames with one table id are pieces of the same table; CommitLine uses
        // these bits to decide on a merge.
        if (first && before && first != before && first->GetTableId() == before->GetTableId())
            f1 |= 0x02;
        TCLine* next = NextLineInChain();
        const TCFrame* last = tableAt(m_line, count - 1);
        const TCFrame* after = next ? tableAt(next, 0) : nullptr;
        if (last && after && last != after && last->GetTableId() == after->GetTableId())
            f1 |= 0x04;
    }
    m_line->SetFlagByte(1, f1);
    return 1;
}

// Stores the filled line's metrics and positions, then, if it is the frame's last line, may pull
// text back from the next frame. Returns kComposeFailed when the line has no nodes or the
// following line has no frame, kComposeRepeat when table pieces were merged, and kComposeDone
// otherwise. mayCross matters for cell text alone.
int TCLineComposer::CommitLine(int mayCross)
{
    if (NodeCount() == 0 || !FinalizeLineMetrics())
        return kComposeFailed;
    m_line->SetFlagByte(2, uint8_t(m_line->GetFlagByte(2) & ~kLinePending));
    // The line's y is its baseline: top 1000 and height 200 give 1200 before the grid offset, and
    // m_belowPart hangs under it.
    m_line->SetY(m_gridOffset + m_lineTop + m_lineHeight);
    m_line->SetAscent(m_lineHeight);
    m_line->SetDescent(m_belowPart);

    if (m_frame->m_type == TCFrame::kTextBox)
        EnsureBoxFitsFirstChar();
    if (m_autoWidthBox)
        ShrinkAutoWidthBox();
    if (m_gridActive && m_formInfo && m_formInfo->m_columnCount > 1)
        AlignToGrid();
    else if (m_paraAtt->GetAlignment() != 0)
        AlignLine();
    if (m_line->GetFlagByte(0) & 0x01)
        PlaceLineObjects();

    // One entry more than nodes, for the x where the line ends. The copy comes after alignment and
    // object placement so that the line gets the final positions.
    m_position.resize(size_t(NodeCount()) + 1);
    m_line->XPositions() = m_position;
    m_line->SetFlagByte(2, uint8_t(m_line->GetFlagByte(2) | kLineLaidOut));
    if (TCLine* next = NextLineInChain(); next && next->GetCharCount() == 0)
        RemoveEmptyLines(next, m_caret, false);

    if (m_lineList->GetLast() != m_line)
        return kComposeDone;
    const int type = m_frame->m_type;
    if (type != TCFrame::kBodyText && type != TCFrame::kCellText && type != TCFrame::kFootnoteArea)
        return kComposeDone;
    TCLine* next = NextLineInChain();
    if (!next)
        return kComposeDone;
    // Note areas take text back only during a note pass, and only the notes it lays out.
    if (type == TCFrame::kFootnoteArea &&
        !(LayoutState().notePass && next->GetNoteNumber() <= m_doc->GetTypesetOption()))
        return kComposeDone;
    TCFrame* nextFrame = next->GetFrame();
    if (!nextFrame)
        return kComposeFailed;
    const TCCharNode* last = m_line->GetLastNode();
    // Flag 1 marks a column break and flag 2 a page break; after either, pulling would bring text
    // back over the break.
    if (type == TCFrame::kBodyText && IsTextCode(last, 10) && (last->flags & 0x03)) {
        // A column break sends what follows to the page's next column, wherever it was before.
        if (last->flags & 0x01) {
            TCFrame* column = m_page->GetBodyFrames().GetNext(m_frame);
            if (column && column != m_frame && nextFrame != column)
                MoveLinesToFrame(next, column, 0);
        }
        return kComposeDone;
    }
    if (mayCross || type != TCFrame::kCellText) {
        if (m_skipContinuationOnce) {
            m_skipContinuationOnce = 0;
        } else if (PullLinesFromNextFrame(m_frame, next->GetFrame()) && type == TCFrame::kCellText) {
            // Text pulled back from the cell's next piece may bring the next piece of a table
            // nested here right behind its earlier piece: they become one and the line is
            // composed again.
            TCLine* after = m_lineList->GetNext(m_line);
            const TCComposerServices& svc = ComposerServices();
            if (after && (m_line->GetFlagByte(1) & 0x04) && (after->GetFlagByte(1) & 0x02) && svc.mergePiecesInFrame
                && svc.mergePiecesInFrame(m_doc, m_frame))
                return kComposeRepeat;
        }
    }
    return kComposeDone;
}

// Splits the nodes among the line's free segments by their x and lets AlignSegment shift each
// group. With segments 0 to 1000 and 1500 to 2500 and nodes at 0, 400 and 1500, the first two
// nodes go with the first segment and the third with the second.
void TCLineComposer::AlignLine()
{
    const int count = NodeCount();
    if (count == 0 || m_segmentCount == 0)
        return;
    auto segLeft = [this](int s) {
        // Segment starts and the frame rectangle share coordinates, while m_position counts from
        // the frame's edge: left, or top for vertical text.
        return m_segments[size_t(s)].start - (m_vertical ? m_frameRect.top : m_frameRect.left);
    };
    int cur = 0;
    while (cur < m_segmentCount && SegWidth(cur) <= 0)
        ++cur;
    if (cur >= m_segmentCount)
        return;
    auto setEnd = [&](int s) {
        // The extra last entry is where the last node ends; for a code 12 node it is capped at the
        // segment's end.
        m_position[size_t(count)] = m_position[size_t(count - 1)] + m_advance[size_t(count - 1)];
        if (IsTextCode(Node(count - 1), 12))
            m_position[size_t(count)] = std::min(m_position[size_t(count)], segLeft(s) + SegWidth(s));
    };
    if (m_segmentCount == 1 || cur == m_segmentCount - 1) {
        AlignSegment(0, count, segLeft(cur), SegWidth(cur));
        setEnd(cur);
        return;
    }
    int a = 0;
    for (int s = cur; s < m_segmentCount && a < count; ++s) {
        const int32_t L = segLeft(s);
        const int32_t e = L + SegWidth(s);
        if (SegWidth(s) <= 0 || m_position[size_t(a)] >= e)
            continue;
        int end = a;
        while (end < count && m_position[size_t(end)] < e)
            ++end;
        AlignSegment(a, end, L, SegWidth(s));
        if (end >= count) {
            setEnd(s);
            return;
        }
        if (s == m_segmentCount - 1) {
            // Nodes that lie past the last segment collapse onto the end of the last node that
            // fits, the line's end entry included.
            const int32_t stop = m_position[size_t(end - 1)] + m_advance[size_t(end - 1)];
            for (int j = end; j <= count; ++j)
                m_position[size_t(j)] = stop;
            return;
        }
        a = end;
    }
}

// Measures the slack between the last visible node and the segment's end, turns it into one shift
// per node and adds the shifts. 1 aligns right, 2 centres, 3 and 5 widen the spaces, 4 widens the
// gap after each visible node but the last; other values leave the nodes alone.
void TCLineComposer::AlignSegment(int a, int end, int L, int W)
{
    const int align = m_paraAtt->GetAlignment();
    if (m_line->IsRightToLeft() || W == 0 || m_noAlignment || align == 0 || align > 5 || end <= a)
        return;
    const int32_t e = L + W;
    // Trailing spaces never push a right-aligned or centred line, also when the paragraph mark
    // or a line break comes after them: the marks at the end count as trailing too.
    auto trailing = [&](int j) {
        const TCCharNode* n = Node(j);
        if (IsTextCode(n, 32) || IsTextCode(n, 10) || IsTextCode(n, 11))
            return true;
        return align > 2 && n && n->IsMarkContinuation(&m_attSource);
    };
    int v = end;
    while (v > a && trailing(v - 1))
        --v;
    if (v <= a)
        return;
    const int32_t s = e - (m_position[size_t(v - 1)] + m_advance[size_t(v - 1)]);
    std::vector<int32_t> shift(size_t(end - a), 0);
    switch (align) {
    case 1:
        if (s < 1)
            return;
        std::fill(shift.begin(), shift.end(), s);
        break;
    case 2:
        if (s <= 1)
            return;
        std::fill(shift.begin(), shift.end(), s / 2);
        break;
    case 4: {
        // Four visible nodes with slack 10 have three gaps of 4, 3 and 3, so the shifts are 0, 4,
        // 7 and 10; trailing nodes keep the full 10.
        const int gaps = v - a - 1;
        if (s < 1 || gaps == 0)
            return;
        int32_t total = 0;
        for (int j = a + 1; j < end; ++j) {
            const int g = j - a - 1;
            if (g < gaps)
                total += s / gaps + (g < s % gaps ? 1 : 0);
            shift[size_t(j - a)] = total;
        }
        break;
    }
    case 3:
    case 5: {
        const bool holdsEnd = end == NodeCount();
        // Mode 3 leaves a paragraph's last line and a line ending in a break ragged; mode 5
        // stretches them as well.
        if (align == 3 && holdsEnd && (m_line->IsParagraphLast() || EndsWithBreakMark(m_line)))
            return;
        std::vector<int> spaces;
        for (uint16_t idx : m_spaceIndexes)
            if (idx >= a && idx < v - 1)
                spaces.push_back(idx);
        const int k = int(spaces.size());
        if (k == 0 || v - a == 1 || v - a - k <= 1 || s < 1)
            return;
        int32_t total = 0;
        size_t next = 0;
        for (int j = a; j < end; ++j) {
            // A space's share moves the nodes after it.
            while (next < spaces.size() && spaces[next] < j) {
                // The remainder goes to the first spaces: slack 7 over three spaces gives 3, 2 and
                // 2, so nodes after the third space move by 7.
                total += s / k + (int(next) < s % k ? 1 : 0);
                ++next;
            }
            shift[size_t(j - a)] = total;
        }
        break;
    }
    default:
        return;
    }
    bool clamped = false;
    int32_t clampAt = 0;
    // Nodes after the clamped one share its x, which is where trailing spaces of a right-aligned
    // line end up. The segment's first node is exempt, as it has no predecessor to stop at.
    for (int j = a; j < end; ++j) {
        int32_t x = m_position[size_t(j)] + shift[size_t(j - a)];
        if (clamped) {
            x = clampAt;
        } else if (x >= e && j > a) {
            // Nothing is placed past the segment's end.
            clamped = true;
            clampAt = x = m_position[size_t(j - 1)] + m_advance[size_t(j - 1)];
        }
        m_position[size_t(j)] = x;
    }
}

// Moves characters inside their grid cells, starting from the x the composer gave them. The
// default is centred: a 200 wide character in a 400 wide cell moves by 100. Brackets, stops,
// capitals and paired half-cell characters override that.
void TCLineComposer::AlignToGrid()
{
    if (!m_formInfo)
        return;
    const int count = NodeCount();
    const int32_t cell = m_cellWidth, half = m_halfCell;
    const int32_t m = m_formInfo->m_cellHeight / 8;
    bool pairOpen = false;
    bool pairByStop = false;
    for (int j = 0; j < count; ++j) {
        const TCCharNode& n = *Node(j);
        const int32_t x = m_position[size_t(j)];
        if (IsTextCode(&n, 10) || (n.kind == 2 && n.flags)) {
            m_position[size_t(j)] = x + m;
            pairOpen = false;
            continue;
        }
        if (!n.IsText()) {
            pairOpen = false;
            continue;
        }
        const uint16_t c = n.TextCode();
        const TCTextAtt& att = AttOf(n);
        const int32_t g = MeasureCharsWithAttr(m_doc, att, c, &n, m_nodes, j);
        const uint16_t after = j + 1 < count && Node(j + 1)->IsText() ? Node(j + 1)->TextCode() : 0;
        const uint16_t before = j > 0 && Node(j - 1)->IsText() ? Node(j - 1)->TextCode() : 0;
        int32_t pos = x + (cell - g) / 2;
        // A character with no advance of its own shares the previous cell. before is 0 at j = 0,
        // so the j - 1 lookups below run only when a character precedes.
        if (m_advance[size_t(j)] == 0) {
            if ((att.GetStyle() & 0x03) && IsLatinUpper(before))
                pos = m_position[size_t(j - 1)] + MeasureCharsWithAttr(m_doc, AttOf(*Node(j - 1)), before, Node(j - 1), m_nodes, j - 1);
            else
                pos = x + m;
        } else if (c >= 256) {
            pairOpen = false;
        } else if (c == '(' || c == '<' || c == '[' || c == '{') {
            pos = x + cell - g - m;
            pairOpen = false;
        } else if (c == ')' || c == '>' || c == ']' || c == '}') {
            pos = x + m;
        } else if (c == ',' || c == '.') {
            pos = x + m;
            // Remembers a stop after a digit, as in "3.5" or "3. ", so that a following space is
            // placed at the margin instead of the centre.
            pairByStop = c == '.' && (before >= '0' && before <= '9') && ((after >= '0' && after <= '9') || after == ' ');
        } else if (IsLatinUpper(c)) {
            if (after >= 'a' && after <= 'z')
                pos = x + cell - g - m;
        } else if (c == ' ') {
            if (pairByStop)
                pos = x + m;
            pairByStop = false;
        } else if (IsPairable(c)) {
            if (!pairOpen) {
                // A first half with a suitable neighbour is centred in half a cell, a lone one in
                // the whole cell: with cell 400, half 200 and width 100 the offsets are 50 and
                // 150.
                const bool paired = IsPairable(after) || IsPairable(before) || after == 10 || after == '\'' || after == ','
                    || after == '.';
                const int32_t u = paired ? half : cell;
                pos = x + (u - g) / 2;
                pairOpen = paired;
            } else {
                pos = x + (half - g) / 2;
                pairOpen = false;
            }
        }
        m_position[size_t(j)] = pos;
    }
}

void TCLineComposer::ShrinkAutoWidthBox()
{
    // The box was only widened by the frame geometry service; nothing to give back otherwise.
    m_autoWidthBox = 0;
}

// Must run before alignment, since it takes the first character's width from unshifted positions.
// Widening clears m_autoWidthBox, so CommitLine then skips the shrinking step. A line with one
// node is left alone.
void TCLineComposer::EnsureBoxFitsFirstChar()
{
    if (NodeCount() < 2 || m_position.size() < 2)
        return;
    const int32_t first = m_position[1] - m_position[0];
    const TCCharNode* n = Node(0);
    if (!n || n->kind != 0 || n->flags != 0 || first <= m_availWidth)
        return;
    // A box narrower than its first character is widened to hold it.
    TRect r = m_frame->m_rect;
    r.right = r.left + first + 1 + m_frame->m_insets.left + m_frame->m_insets.right;
    m_frame->SetFrameRect(r);
    // AlignLine measures segment starts from this copy, so it must follow the new rectangle.
    m_frameRect = m_frame->m_rect;
    m_autoWidthBox = 0;
}
