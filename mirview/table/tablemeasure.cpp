// Heights a cell or row needs for its text and over its pieces, the text frame that holds a
// continued table's anchor, cells found by column position, the split of a piece's cells at a
// height, and the continuation pieces of a row's cells.
#include "table/table.h"

#include <algorithm>

#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "tableedit/tablechain.h"

namespace {

// The frame whose text holds the line; null for a free line.
TCFrame* OwnerFrameOfLine(const TCLine* line)
{
    TCLineList* list = line ? line->GetOwner() : nullptr;
    return list ? list->GetOwnerFrame() : nullptr;
}

// A container's rectangle; a body-text frame's is first held to its page's text area.
TRect ContainerRect(const TCFrame* container)
{
    // Works on a copy, so the frame keeps its own rectangle. Only top and bottom are held: a frame
    // from 1000 to 15000 on a text area from 1400 to 14000 gives 1400 to 14000.
    TRect r = container->m_rect;
    if (container->m_type == TCFrame::kBodyText && container->GetPage()) {
        TRect area;
        container->GetPage()->GetTextArea(&area);
        r.top = std::max(r.top, area.top);
        r.bottom = std::min(r.bottom, area.bottom);
    }
    return r;
}

const TCParaAtt& ParaOf(CZelDoc* doc, const TCLine* line)
{
    // Static because the function returns a reference, which has to outlive the call.
    static const TCParaAtt fallback;
    const TCParaAttArray* table = doc ? doc->GetParaAttArray() : nullptr;
    return table ? table->GetAt(line->GetParaAttIndex()) : fallback;
}

// The tables anchored in the text of a cell frame, in text order; anchors whose frame is gone are
// passed over (the position search removes them).
template <typename F>
void ForEachAnchoredTable(CZelDoc* doc, TCFrame* frame, F&& fn)
{
    // fn returns true to end the whole walk, not just the current line, and false to go on to the
    // next table.
    if (!doc || !frame || !frame->GetLineList())
        return;
    for (TCLine* line = frame->GetFirstLine(); line; line = frame->GetLineList()->GetNext(line))
        for (uint16_t i = 0; i < line->GetCharCount(); ++i) {
            const TCCharNode* n = line->GetCharNode(i);
            if (!n || !n->IsObject())
                continue;
            // An object node's value is the id of the frame anchored there; frames of other types
            // are skipped below.
            TCFrame* f = doc->FindFrameById(int32_t(n->value), line);
            if (CTable* t = f && f->m_type == TCFrame::kTable ? TableOfFrame(f) : nullptr)
                if (fn(t))
                    return;
        }
}

// A cell's left and right relative to its own table frame.
void SpanInFrame(const TCTableCell* cell, int32_t& left, int32_t& right)
{
    // Copied because the conversion changes the rectangle in place. The caller must have checked
    // that GetRect is not null; without a table frame the values stay in page coordinates.
    TRect r = *cell->GetRect();
    if (TCFrame* tf = cell->GetTableFrame())
        PageToFrameRect(tf, r);
    left = r.left;
    right = r.right;
}

} // namespace

// ---- heights ---------------------------------------------------------------------------------

int32_t TCTableCell::GetMinContentHeight(CZelDoc* doc, int fromFirstLine, int oneLineMeasure)
{
    // Measures a single line, the first or the last, and not the whole text. One-line mode works
    // from the character size; the other mode uses the line's ascent and descent, so the line must
    // be laid out by then.
    if (!m_frame)
        return 0;
    TCLine* line = fromFirstLine ? m_frame->GetFirstLine() : m_frame->GetLastLine();
    // With kHeightMode set, the height value sets no minimum for this one piece.
    int32_t minimum = (m_flags & kHeightMode) ? 0 : m_height;

    // A continued table cannot ask for more than the text frame holding its anchor offers.
    TCFrame* tableFrame = GetTableFrame();
    CTable* table = GetTable();
    if (table && table->IsInChain() && tableFrame && tableFrame->m_anchorLine)
        if (TCFrame* container = OwnerFrameOfLine(tableFrame->m_anchorLine)) {
            const TRect r = ContainerRect(container);
            // With a body text from 1000 to 5000, insets of 100 each and table margins of 50 each,
            // 4000 - 300 = 3700 remain, so a height value of 6000 is cut to 3700.
            int32_t available = r.bottom - r.top;
            if (container->m_type == TCFrame::kBodyText)
                available -= container->m_insets.top + container->m_insets.bottom + tableFrame->m_margins.top
                             + tableFrame->m_margins.bottom;
            minimum = std::min(minimum, available);
        }
    if (!line)
        return 0;

    const TCParaAtt& para = ParaOf(doc, line);
    const int32_t spacing = para.GetSpaceBefore() + para.GetSpaceAfter();
    int32_t height = 0;
    if (oneLineMeasure) {
        const TCCharNode* first = line->GetFirstNode();
        const TCTextAttArray* atts = doc ? doc->GetTextAttArray() : nullptr;
        // Used when the line has no first character to ask and the document has no default text
        // attribute.
        uint16_t size = 200;
        if (first && atts)
            size = atts->GetAtOrDefault(first->attr).GetHangulSize();
        else if (doc && doc->GetDefaultTextAtt())
            size = doc->GetDefaultTextAtt()->GetHangulSize();
        height = size + m_frame->m_insets.top;
        // This option bit, like line spacing mode 1, leaves the extra line spacing out of the
        // one-line measure.
        const bool fixedSpacing = doc && (doc->GetTypesetOption() & 0x40);
        if (!fixedSpacing && para.GetLineSpacingMode() != 1)
            height += GetLineSpacingExtra(doc, line, true);
    } else {
        height = m_frame->m_insets.top + line->GetAscent() + line->GetDescent();
        // A line holding only a table adds no line spacing.
        height += para.GetLineSpacing(line, true, doc ? doc->GetParaAttArray() : nullptr);
    }
    height += m_frame->m_insets.bottom + spacing;
    // Size 200, insets 100 and 120 and spacing 30 + 50 make 500 without extra line spacing; a
    // height value of 900 then wins.
    return std::max(height, minimum);
}

// Answers -1 without a document, which keeps that apart from 0, the result when no cell has a line
// to measure.
int32_t TCTableRow::GetMaxFirstLineHeight(CZelDoc* doc) const
{
    if (!doc)
        return -1;
    int32_t most = 0;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next) {
        int32_t h = 0;
        if (c->IsContinued()) {
            // A piece may hold no line and measure 0, so the first piece with a positive height
            // speaks for the whole cell.
            for (TCTableCell* p = TCTableCell::GetFirstPiece(doc, c); p && h <= 0; p = TCTableCell::GetNextPiece(doc, p))
                h = p->GetMinContentHeight(doc, 1, 1);
        } else {
            h = c->GetMinContentHeight(doc, 1, 1);
        }
        most = std::max(most, h);
    }
    return most;
}

// Height of the row including the rows that continue it in later pieces. A row made up only of
// middle and last pieces gives 0, because the row it continues already counts it.
int32_t TCTableRow::GetSpanHeight(int acrossLinked) const
{
    auto next = [acrossLinked](const TCTableRow* r) {
        return acrossLinked ? r->GetNextRowAcrossLinked() : r->GetNextRowInChain();
    };
    if (!m_firstCell)
        return 0;
    // One cell that starts here is enough for the row to have a height of its own.
    bool anyStart = false;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next)
        anyStart |= c->GetPieceState() == TCTableCell::kWhole || c->GetPieceState() == TCTableCell::kFirstPiece;
    if (!anyStart)
        return 0;
    const TCTableRow* n = next(this);
    if (!n)
        return m_firstCell->GetHeight();
    // Within one piece the distance between the tops is used, since the first cell may span
    // several rows and be taller than the row: tops at 1000 and 1400 give 400.
    if (n->GetRowList() == m_rowList)
        return n->m_firstCell ? n->m_firstCell->GetTop() - m_firstCell->GetTop() : m_firstCell->GetHeight();

    // Tops in different pieces cannot be compared, so heights are added: 600 here, 400 in the next
    // piece and 250 in a third make 1250.
    int32_t height = m_firstCell->GetHeight();
    // Rows of later pieces that continue this one: only middle and last pieces of cells.
    for (const TCTableRow* r = n; r && r->m_firstCell;) {
        // A row in which any cell starts is a new row, so the sum ends before it.
        for (TCTableCell* c = r->m_firstCell; c; c = c->m_next)
            if (c->GetPieceState() == TCTableCell::kWhole || c->GetPieceState() == TCTableCell::kFirstPiece)
                return height;
        const TCTableRow* after = next(r);
        if (!after)
            return height + r->m_firstCell->GetHeight();
        // The continuation fills its piece to the end and may go on in the next one, so its height
        // is added and the walk continues.
        if (after->GetRowList() != r->GetRowList()) {
            height += r->m_firstCell->GetHeight();
            r = after;
            continue;
        }
        // Another row follows in the same piece, so the continuation ends here and is measured
        // from top to top.
        return height
               + (after->m_firstCell ? after->m_firstCell->GetTop() - r->m_firstCell->GetTop()
                                     : r->m_firstCell->GetHeight());
    }
    return height;
}

int32_t CTable::GetMinFirstRowCellHeight(CZelDoc* doc) const
{
    TCTableRow* row = GetFirstRow();
    // 0 stands for nothing found yet; cells that measure 0 are left out, or they would become the
    // minimum.
    int32_t least = 0;
    for (TCTableCell* c = row ? row->GetFirstCell() : nullptr; c; c = c->m_next) {
        const int32_t h = c->GetMinContentHeight(doc, 1, 0);
        if (h > 0 && (least == 0 || h < least))
            least = h;
    }
    return least;
}

int32_t CTable::GetFirstRowFixedHeight()
{
    TCTableRow* row = GetFirstRow();
    int32_t least = 0;
    for (TCTableCell* c = row ? row->GetFirstCell() : nullptr; c; c = c->m_next)
        if (c->m_height > 0 && !(c->m_flags & TCTableCell::kHeightMode) && (least == 0 || c->m_height < least))
            least = c->m_height;
    // Only a continued table is held to its container; any other returns the plain minimum.
    if (least == 0 || !m_frame || !IsInChain())
        return least;
    int32_t accumulated = 0;
    TCFrame* container = FindContainerFrame(this, accumulated);
    if (!container)
        return least;
    const TRect r = ContainerRect(container);
    const int32_t available = r.bottom - m_frame->m_margins.bottom - m_frame->m_margins.top - r.top - accumulated;
    // Keeps the result below the room left. From 1000 to 5000 with margins of 50 each and 200
    // accumulated, 3700 is available; 4000, and 3700 itself, become 3699.
    return least >= available ? available - 1 : least;
}

// Adds the top and bottom insets of the frames passed on the way to accumulator without resetting
// it, so the caller starts it at 0. What was added stays there even when the result is null.
TCFrame* CTable::FindContainerFrame(CTable* table, int32_t& accumulator)
{
    TCFrame* frame = table ? table->GetFrame() : nullptr;
    if (!frame || !table->IsInChain())
        return nullptr;
    CZelDoc* doc = frame->GetDocument();
    TCFrame* owner = OwnerFrameOfLine(frame->m_anchorLine);
    if (!owner) {
        // Find the anchor again in the page's text and keep it.
        TCPosition position;
        if (!doc || !FindFramePositionOnPage(doc, frame->GetPage(), frame->m_id, position, 0) || !position.GetLine())
            return nullptr;
        // Writes the anchor back to the frame, so the page search is not repeated while that line
        // still has an owner.
        frame->m_anchorLine = position.GetLine();
        frame->m_anchorIndex = uint16_t(position.GetIndex());
        TCFrame* found = OwnerFrameOfLine(position.GetLine());
        if (found)
            accumulator += found->m_insets.top + found->m_insets.bottom;
        return found;
    }
    switch (owner->m_type) {
    case TCFrame::kBodyText:
    case TCFrame::kFootnoteArea:
        accumulator += owner->m_insets.top + owner->m_insets.bottom;
        return owner;
    case TCFrame::kCellText: {
        // A table nested in a cell: the search goes on with the table holding that cell.
        accumulator += owner->m_insets.top + owner->m_insets.bottom;
        // Insets add up over the levels: a cell with 100 + 120 inside a body text with 300 + 300
        // gives 820. The outer table must be in a chain too, or the recursion returns null.
        TCTableCell* cell = CellOfFrame(owner);
        CTable* outer = cell ? cell->GetTable() : nullptr;
        TCFrame* found = outer ? FindContainerFrame(outer, accumulator) : nullptr;
        return found == (outer ? outer->GetFrame() : nullptr) ? nullptr : found;
    }
    default:
        return nullptr;
    }
}

// ---- positions -------------------------------------------------------------------------------

TCTableCell* TCTableRow::FindCellAtX(const TCTableCell* cell) const
{
    // Both cells are taken relative to their own table frames, so a cell can be matched with its
    // column in a piece placed elsewhere.
    if (!cell || !cell->GetRect())
        return nullptr;
    int32_t x = 0, unused = 0;
    SpanInFrame(cell, x, unused);
    for (TCTableCell* c = m_firstCell; c; c = c->m_next) {
        if (!c->GetRect())
            continue;
        int32_t left = 0, right = 0;
        SpanInFrame(c, left, right);
        // The right edge is excluded, so an edge shared by two cells belongs to the right one:
        // with columns 0 to 1000 and 1000 to 2000, x = 1000 finds the second.
        if (left <= x && x < right)
            return c;
    }
    return nullptr;
}

TCTableCell* TCTableRow::FindCellWithSameSpan(const TCTableCell* cell) const
{
    if (!cell || !cell->GetRect())
        return nullptr;
    int32_t left = 0, right = 0;
    SpanInFrame(cell, left, right);
    for (TCTableCell* c = m_firstCell; c; c = c->m_next) {
        if (!c->GetRect())
            continue;
        int32_t l = 0, r = 0;
        SpanInFrame(c, l, r);
        // Both edges must match exactly; there is no tolerance.
        if (l == left && r == right)
            return c;
    }
    return nullptr;
}

// Finds the first cell starting at or after x, which is relative to the table frame, and not the
// cell containing x. With columns starting at 0, 1000 and 2000, x = 1001 gives the third.
TCTableCell* TCTableRow::FindCellAtPosition(int32_t x) const
{
    for (TCTableCell* c = m_firstCell; c; c = c->m_next) {
        if (!c->GetRect())
            continue;
        int32_t left = 0, right = 0;
        SpanInFrame(c, left, right);
        if (left >= x)
            return c;
    }
    return nullptr;
}

int CTable::PartitionCellsAtY(TCSelectionSet* crossing, TCSelectionSet* below, int32_t y) const
{
    // 0 means that a set is missing; 1 is returned even when no cell qualifies. The sets are added
    // to, not emptied first.
    if (!crossing || !below)
        return 0;
    ForEachCell([&](TCTableCell* c) {
        TCFrame* f = c->GetFrame();
        if (!f)
            return;
        const TRect& r = f->m_rect;
        // At y = 1500 a cell from 1000 to 1500 is crossing, one from 1500 to 2000 is below, and
        // one ending at 1400 goes into neither set. The first test puts a cell of zero height
        // lying on y with the crossing ones.
        if ((r.top == y && r.bottom == y) || (r.top < y && r.bottom >= y))
            crossing->AddTail(f);
        else if (r.top >= y)
            below->AddTail(f);
    });
    return 1;
}

// ---- continued cells -------------------------------------------------------------------------

void TCTableRow::CollectContinuationPieces(std::vector<TCTableCell*>& out) const
{
    CZelDoc* doc = nullptr;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next) {
        if (c->GetPieceState() == TCTableCell::kMiddlePiece || c->GetPieceState() == TCTableCell::kLastPiece)
            out.push_back(c);
        // Taken from the first cell that has a frame and kept for the rest of the row; the nested
        // search needs it.
        if (!doc && c->GetFrame())
            doc = c->GetFrame()->GetDocument();
        // Returns false so that each nested table is visited; their rows add to the same list.
        ForEachAnchoredTable(doc, c->GetFrame(), [&](CTable* nested) {
            for (TCTableRow* r = nested->GetFirstRow(); r; r = r->GetNextRow())
                r->CollectContinuationPieces(out);
            return false;
        });
    }
}

TCTableCell* TCTableRow::FindContinuedCellBySplitId(int32_t splitId, CZelDoc* doc, CTable* table) const
{
    (void)table;
    // Searches from this row downwards, not the rows above, and looks inside a cell's nested
    // tables before moving to the next cell.
    for (const TCTableRow* r = this; r; r = r->GetNextRow())
        for (TCTableCell* c = r->m_firstCell; c; c = c->m_next) {
            // The id alone is not enough: a cell that is not continued may carry the same number
            // and must be passed over.
            if (c->IsContinued() && c->GetSplitId() == splitId)
                return c;
            TCTableCell* found = nullptr;
            ForEachAnchoredTable(doc, c->GetFrame(), [&](CTable* nested) {
                TCTableRow* first = nested->GetFirstRow();
                found = first ? first->FindContinuedCellBySplitId(splitId, doc, nested) : nullptr;
                // True ends the walk at the first hit, so a later nested table cannot overwrite
                // found.
                return found != nullptr;
            });
            if (found)
                return found;
        }
    return nullptr;
}
