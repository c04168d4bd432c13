/*
 * Works out how far the bottom edge of one table cell can move, and carries out the move on the
 * frames around it. SetCell derives the cell's frame, document, table and table frame, which the
 * other methods read as shared state. FitCellHeight measures growth and GetShrinkLimit measures
 * room to rise. Resize makes the change in a fixed order: it collects the cells on both sides of
 * the edge, moves the edge with the cells below, then pulls the collected edge up.
 */
#include "table/celledgesizer.h"

#include <algorithm>

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/frameoffset.h"
#include "editing/pagesetup.h"
#include "layout/framefit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "table/table.h"
#include "tableedit/tableservices.h"

namespace {

// Bit 4 of the frame flags (bits 2-3 are the text alignment).
constexpr uint32_t kFrameMarked = 0x10;

bool IsVerticalText(const TCFrame* frame) { return frame->m_textDirection != 0; }


} // namespace

// Each pointer comes from one set before it, so a null cell or a missing link leaves the dependent
// ones null. The row and cell indexes and the collected lists are not reset here; they keep their
// old contents until FindCellPosition or CollectEdgeCells runs.
void TCCellEdgeSizer::SetCell(TCTableCell* cell)
{
    m_cell = cell;
    m_cellFrame = cell ? cell->GetFrame() : nullptr;
    m_doc = m_cellFrame ? m_cellFrame->GetDocument() : nullptr;
    m_table = cell ? cell->GetTable() : nullptr;
    m_tableFrame = m_table ? m_table->GetFrame() : nullptr;
}

// Compares cell pointers row by row. When the cell is not found, the stored indexes keep their
// earlier values.
int TCCellEdgeSizer::FindCellPosition()
{
    if (!m_table || !m_cell)
        return 0;
    int row = 0;
    for (TCTableRow* r = m_table->GetFirstRow(); r; r = r->GetNextRow(), ++row) {
        int index = 0;
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next, ++index)
            if (c == m_cell) {
                m_rowIndex = row;
                m_cellIndex = index;
                return 1;
            }
    }
    return 0;
}

// A needed height of 900 in a frame 700 high gives 200. A missing frame or page, or a marked table
// frame, gives 0, which is distinct from the -1 for text that fits.
int32_t TCCellEdgeSizer::FitCellHeight()
{
    if (!m_tableFrame || !m_cellFrame || !m_tableFrame->GetPage() || (m_tableFrame->m_flags & kFrameMarked))
        return 0;
    TCPage* page = m_tableFrame->GetPage();
    const auto& measure = TableManagerServices().measureCellContentHeight;
    // Without the table manager the cell needs the height of its laid-out text.
    const int32_t need = measure ? measure(m_doc, page, m_tableFrame, m_cellFrame, 1)
                                 : GetFrameTextHeight(m_doc, m_cellFrame, true, true) + m_cellFrame->m_insets.top
                                       + m_cellFrame->m_insets.bottom;
    const int32_t have = m_cellFrame->m_rect.bottom - m_cellFrame->m_rect.top;
    if (need <= have)
        return -1;
    int32_t grow = need - have;
    // The growth of a chained table is returned whole, without the cut at the paper's edge.
    if (m_table->IsInChain())
        return grow;
    const int32_t paper = page->m_paper.m_height;
    // With the table's bottom at 15000 and a paper height of 15100, a growth of 300 is cut to 100.
    // When no room is left, the cell's text is reflowed.
    if (m_tableFrame->m_rect.bottom + grow >= paper) {
        grow = paper - m_tableFrame->m_rect.bottom;
        if (grow <= 0)
            ReflowFrame(m_doc, m_cellFrame);
    }
    return grow;
}

int32_t TCCellEdgeSizer::ContentHeight(TCTableCell* cell, int32_t frameHeight, int honourMinimum) const
{
    TCFrame* frame = cell->GetFrame();
    int32_t content = 0;
    // Vertical text counts only the ascent and descent of its first line, without the insets; a
    // frame with no line counts 0.
    if (IsVerticalText(frame)) {
        TCLine* first = frame->GetFirstLine();
        content = first ? first->GetAscent() + first->GetDescent() : 0;
    } else {
        content = GetFrameTextHeight(m_doc, frame, true, true) + frame->m_insets.top + frame->m_insets.bottom;
    }
    // The stored height counts only if the frame is at least that tall, so it cannot make the
    // slack negative by itself. With text of 300 and a stored 500, a frame of 600 gives 500 but a
    // frame of 400 gives 300.
    if (honourMinimum && content < cell->m_height && cell->m_height <= frameHeight)
        content = cell->m_height;
    return content;
}

// Finds the cell's own slack first, then narrows it by the other cells that reach the edge.
// limitOfEndingCells is written only once the cell itself has slack; the returns before that leave
// the caller's value alone.
int32_t TCCellEdgeSizer::GetShrinkLimit(int honourMinimum, int32_t& limitOfEndingCells, int skipRowScan)
{
    if (!m_doc || !m_table || !m_cellFrame)
        return 0;
    const int32_t bottom = m_cellFrame->m_rect.bottom;
    const int32_t height = bottom - m_cellFrame->m_rect.top;

    // The top of the last row the cell spans beyond its own (0: it spans no other row).
    int32_t innerRowTop = 0;
    if (!skipRowScan) {
        TCTableRow* row = m_cell->GetRow();
        TCTableRow* r = row ? row->GetNextRow() : nullptr;
        if (!r)
            return 0;
        for (; r; r = r->GetNextRow()) {
            TCTableCell* first = r->GetFirstCell();
            if (!first || !first->GetRect())
                continue;
            // Relies on the rows running downwards: the first one at or below the cell's bottom
            // ends the scan, and innerRowTop keeps the one before it.
            if (first->GetTop() >= bottom)
                break;
            innerRowTop = first->GetTop();
        }
    }

    int32_t slack = height - ContentHeight(m_cell, height, honourMinimum);
    if (slack <= 0)
        return 0;
    // The edge stays at least 360 twips below the top of the last row the cell spans.
    if (innerRowTop > 0 && bottom - slack < innerRowTop + kMinInnerRowHeight) {
        // With bottom 3000, innerRowTop 2500 and a slack of 1000, the edge would rise to 2000,
        // above the allowed 2860, so the slack becomes 140.
        if (bottom - innerRowTop <= kMinInnerRowHeight)
            return 0;
        slack = bottom - innerRowTop - kMinInnerRowHeight;
    }
    limitOfEndingCells = slack;

    const bool thisEnds = m_cell->GetPieceState() == TCTableCell::kWhole
                          || m_cell->GetPieceState() == TCTableCell::kLastPiece;
    m_table->ForEachCell([&](TCTableCell* c) {
        TCFrame* f = c->GetFrame();
        // Only cells that begin above the edge and end on it or below it can limit the move; those
        // with vertical text are left out.
        if (c == m_cell || !f || IsVerticalText(f) || !(f->m_rect.top < bottom && f->m_rect.bottom >= bottom))
            return;
        int32_t h = f->m_rect.bottom - f->m_rect.top;
        // If this cell ends here but the neighbour continues in later pieces, their heights count
        // as room for its text: 500 here and 300 in the next piece make 800.
        if (thisEnds
            && (c->GetPieceState() == TCTableCell::kFirstPiece || c->GetPieceState() == TCTableCell::kMiddlePiece))
            for (TCTableCell* p = TCTableCell::GetNextPiece(m_doc, c); p; p = TCTableCell::GetNextPiece(m_doc, p))
                h += p->GetHeight();
        const int32_t own = h - ContentHeight(c, h, honourMinimum);
        slack = std::min(slack, own);
        if (f->m_rect.bottom == bottom)
            limitOfEndingCells = std::min(limitOfEndingCells, own);
    });
    return slack > 0 ? slack : 0;
}

int32_t TCCellEdgeSizer::GetFreeSpace(int32_t& space)
{
    if (m_tableFrame && (m_tableFrame->m_flags & kFrameMarked))
        return 0;
    // The call fills space with the limit of the ending cells. If they allow 300 but a cell
    // crossing the edge allows 200, space ends as 100 and the result is -200.
    const int32_t limit = GetShrinkLimit(1, space, 0);
    if (limit > 0)
        space = std::max(space - limit, 0);
    return -limit;
}

void TCCellEdgeSizer::Resize(int32_t y, int32_t delta, int setHeights, int32_t extra, int32_t shrink)
{
    if (!y && !delta && !setHeights && !extra && !shrink)
        return;
    // Must run before anything moves, because cells are picked by comparing their present edges
    // with y. The kept pointers still identify them after the edge has left y.
    CollectEdgeCells(y);
    if (delta || setHeights)
        MoveEdgeAndBelow(delta, setHeights, extra);
    if (shrink > 0)
        ShiftCollectedEdge(-shrink);
}

void TCCellEdgeSizer::CollectEdgeCells(int32_t y)
{
    m_endingCells.clear();
    m_startingCells.clear();
    if (!m_table)
        return;
    for (TCTableRow* r = m_table->GetFirstRow(); r; r = r->GetNextRow())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
            if (!c->GetRect())
                continue;
            // Ends the whole scan, not just this row, which relies on later cells not starting
            // higher up.
            if (c->GetTop() > y)
                return;
            if (c->GetBottom() == y)
                m_endingCells.push_back(c);
            else if (c->GetTop() == y)
                m_startingCells.push_back(c);
        }
}

void TCCellEdgeSizer::MoveEdgeAndBelow(int32_t delta, int setHeights, int32_t extra)
{
    if (!m_cellFrame || !m_table)
        return;
    TCSelectionSet crossing, below;
    if (!m_table->PartitionCellsAtY(&crossing, &below, m_cellFrame->m_rect.bottom))
        return;
    // A continued table's height values stay within the text frame that holds its anchor.
    int32_t containerHeight = 0;
    if (setHeights && m_table->IsInChain()) {
        int32_t accumulated = 0;
        if (TCFrame* container = CTable::FindContainerFrame(m_table, accumulated))
            containerHeight = container->m_rect.bottom - container->m_rect.top;
    }
    for (TCFrame* f : crossing.GetFrames()) {
        const int32_t oldHeight = f->m_rect.bottom - f->m_rect.top;
        TRect r = f->m_rect;
        r.bottom += delta;
        f->SetFrameRect(r, true);
        RefitFrameText(f, 0);
        if (setHeights)
            if (TCTableCell* cell = CellOfFrame(f)) {
                // The stored height is the one before the move plus extra; delta is not part of
                // it. In a container 1000 high, 1500 becomes 500, while exactly 1000 stays.
                int32_t value = oldHeight + extra;
                if (containerHeight > 0 && value > containerHeight)
                    value %= containerHeight;
                cell->m_height = value;
            }
    }
    // These frames keep their height, so their laid-out lines are shifted by the same distance
    // instead of being fitted again.
    for (TCFrame* f : below.GetFrames()) {
        TRect r = f->m_rect;
        r.top += delta;
        r.bottom += delta;
        f->SetFrameRect(r, true);
        OffsetFrameText(m_doc, f, 0, delta, 0);
    }
    // Taken after both loops, so that the table frame ends at the last row's new bottom.
    if (m_tableFrame)
        if (TCTableRow* last = m_table->GetLastRow(); last && last->GetFirstCell() && last->GetFirstCell()->GetRect())
            m_tableFrame->m_rect.bottom = last->GetFirstCell()->GetBottom();
    crossing.DeleteAllNodes();
    below.DeleteAllNodes();
}

void TCCellEdgeSizer::ShiftCollectedEdge(int32_t delta)
{
    // The ending cells keep their tops, so their text is refitted with 0. The starting cells below
    // move their tops, and their text has to follow by delta.
    for (TCTableCell* c : m_endingCells)
        if (TCFrame* f = c->GetFrame()) {
            TRect r = f->m_rect;
            r.bottom += delta;
            f->SetFrameRect(r, true);
            RefitFrameText(f, 0);
        }
    for (TCTableCell* c : m_startingCells)
        if (TCFrame* f = c->GetFrame()) {
            TRect r = f->m_rect;
            r.top += delta;
            f->SetFrameRect(r, true);
            RefitFrameText(f, delta);
        }
}

void TCCellEdgeSizer::RefitFrameText(TCFrame* frame, int32_t delta)
{
    if (!frame)
        return;
    if (IsVerticalText(frame)) {
        ReflowFrame(m_doc, frame);
        return;
    }
    TCLine* first = frame->GetFirstLine();
    if (!first)
        return;
    TCLine* last = frame->GetLastLine();
    // The steps below work from stored line positions, so a pending first or last line, or a Y of
    // -1, needs a full reflow instead.
    if (first->IsRelayoutPending() || last->IsRelayoutPending() || first->GetY() == -1 || last->GetY() == -1) {
        ReflowFrame(m_doc, frame);
        return;
    }
    // Read before the alignment, which may move the line.
    const int32_t lastBefore = last->GetY();
    // Middle and bottom aligned text is aligned again (top alignment moves nothing).
    if (AlignFrameTextVertically(m_doc, frame, delta == 0) && m_doc)
        m_doc->UpdateAllViews(nullptr, 0, {fw::HintKind::Frame, frame});
    if (delta)
        OffsetFrameText(m_doc, frame, 0, delta + (frame->GetLastLine()->GetY() - lastBefore), 0);
}
