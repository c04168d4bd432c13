// The table manager's commit of a table pen stroke.
#include <algorithm>

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "model/modelprompt.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "table/tablepen.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"
#include "undo/undomanager.h"

namespace {

// The slot may be unset, and then no macro counts as replaying.
bool MacrosReplaying()
{
    const auto& replaying = TableManagerServices().macrosReplaying;
    return replaying && replaying();
}

// Table edits have no undo records yet: rather than let older steps replay over the changed
// table, the history goes.
void DropUndoHistory(CZelDoc* doc)
{
    // While a macro replays, the history is kept.
    if (!MacrosReplaying())
        ClearUndoHistory(doc, nullptr);
}

// A horizontal stroke may not run through the middle or last piece of a continued cell.
bool CrossesLaterPieces(const TCCellRangeInfo& state)
{
    // Vertical strokes pass this test, because JoinPiecesForStroke moves their start to the first
    // piece of a cut cell.
    if (state.m_stroke != TCCellRangeInfo::kHorizontal)
        return false;
    // Follows the cells from the start cell to the end cell, both included. A first piece does not
    // stop the stroke, but a middle or last piece does. If the end cell is not met, the walk goes
    // on to the end of the list.
    for (TCTableCell* c = state.m_startCell; c; c = c->m_next) {
        if (c->GetPieceState() == TCTableCell::kMiddlePiece || c->GetPieceState() == TCTableCell::kLastPiece)
            return true;
        if (c == state.m_endCell)
            break;
    }
    return false;
}

// The grid line a split or erase changed: the number of row (column) starts before it.
int32_t LineIndex(CTable* table, int kind, int32_t at)
{
    // Cells that share a row or column start at the same place, so the starts are sorted and
    // doubles dropped before counting. Tops of 0, 100, 100 and 250 become 0, 100, 250. A position
    // of 100 then gives 1, since a start equal to it is not counted, and 180 gives 2.
    std::vector<int32_t> starts;
    table->ForEachCell([&](TCTableCell* c) {
        if (c->GetRect())
            starts.push_back(kind == TCCellRangeInfo::kVertical ? c->GetLeft() : c->GetTop());
    });
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return int32_t(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
}

// Joins a continued table into one before a stroke changes it, keeping the stroke where it was
// relative to its cells; without the manager's join the stroke works on its own piece.
void JoinPiecesForStroke(TCTableManager& manager, CZelDoc* doc, TCCellRangeInfo& state)
{
    // A table in one piece, or a stroke without a start cell, needs no joining and the stroke
    // stays as it is.
    CTable* table = manager.m_currentTable;
    if (!table || !table->IsInChain() || !state.m_startCell)
        return;
    // A stroke starting or ending in a later piece of a cut cell starts from its first piece.
    for (TCTableCell** end : {&state.m_startCell, &state.m_endCell}) {
        TCTableCell* cell = *end;
        if (!cell || (cell->GetPieceState() != TCTableCell::kMiddlePiece && cell->GetPieceState() != TCTableCell::kLastPiece))
            continue;
        TCTableCell* first = TCTableCell::GetFirstPiece(doc, cell);
        if (!first || !first->GetRect())
            continue;
        if (end == &state.m_startCell) {
            if (state.m_stroke == TCCellRangeInfo::kVertical) {
                // The stroke now begins at the top of the first piece, so it cuts the cell from
                // its real beginning.
                state.m_start.y = first->GetTop();
            } else {
                int32_t earlier = 0;
                for (TCTableCell* p = TCTableCell::GetPrevPiece(doc, cell); p; p = TCTableCell::GetPrevPiece(doc, p))
                    earlier += p->GetHeight();
                state.m_start.y = first->GetTop() + earlier + (state.m_start.y - cell->GetTop());
            }
        }
        *end = first;
    }
    CTable* firstPiece = GetFirstTablePiece(doc, table);
    CTable* lastPiece = GetLastTablePiece(doc, table);
    const auto& merge = TableManagerServices().mergeTablePieces;
    // Past this point the loop above may already have moved the stroke's cells to their first
    // pieces, even if no join follows.
    if (!merge || !firstPiece || firstPiece == lastPiece || !state.m_startCell->GetRect())
        return;
    // Joining can move the cells, so both ends are kept as distances from their cells and turned
    // back into positions afterwards. A start at x 260 in a cell whose left is 200 is kept as 60.
    // If that cell then lies at 50, the start becomes 110. The cell pointers are used again after
    // the join, so the join must keep these cells alive.
    const TPoint startOffset{state.m_start.x - state.m_startCell->GetLeft(), state.m_start.y - state.m_startCell->GetTop()};
    TCTableCell* endCell = state.m_endCell ? state.m_endCell : state.m_startCell;
    const TPoint endOffset{state.m_end.x - endCell->GetLeft(), state.m_end.y - endCell->GetTop()};
    CTable* joined = merge(manager, firstPiece, lastPiece);
    if (!joined)
        return;
    // This changes the manager's current table, which is why both callers read m_currentTable
    // again after the join.
    manager.SelectTable(joined);
    if (TableManagerServices().getCellGridPos) {
        TCGridPosition p;
        // The row and column numbers held before the join counted within the old piece, so they
        // are looked up again in the joined table. A failed lookup leaves the old numbers in
        // place.
        if (TableManagerServices().getCellGridPos(manager, state.m_startCell, p)) {
            state.m_firstRow = p.row;
            state.m_firstColumn = p.column;
        }
        if (TableManagerServices().getCellGridPos(manager, endCell, p)) {
            state.m_lastRow = p.row;
            state.m_lastColumn = p.column;
        }
    }
    state.m_start = {state.m_startCell->GetLeft() + startOffset.x, state.m_startCell->GetTop() + startOffset.y};
    state.m_end = {endCell->GetLeft() + endOffset.x, endCell->GetTop() + endOffset.y};
}

// The slot is optional, as in the two helpers below, and an unset one makes the call do nothing.
void StopResizeTimer(TCTableManager& manager)
{
    if (TableManagerServices().stopResizeTimer)
        TableManagerServices().stopResizeTimer(manager);
}

void RebuildGrid(TCTableManager& manager)
{
    if (TableManagerServices().buildGrid)
        TableManagerServices().buildGrid(manager);
}

void FitFrom(TCTableManager& manager, int kind, int32_t line)
{
    if (TableManagerServices().setFitStart)
        TableManagerServices().setFitStart(manager, kind == TCCellRangeInfo::kVertical ? 1 : 2, line);
}

} // namespace

// Returns 1 when the stroke was carried out and 0 when it was refused. The lock and piece checks
// come before the join, so a stroke they refuse leaves the table and the undo history as they
// were.
int TCTableManager::SplitCellsAlongStroke(TCCellRangeInfo* state)
{
    CTable* table = m_currentTable;
    if (!state || !table || !table->CheckStrokeUnlocked(state))
        return 0;
    if (CrossesLaterPieces(*state))
        return 0;
    CZelDoc* doc = table->GetFrame() ? table->GetFrame()->GetDocument() : nullptr;
    JoinPiecesForStroke(*this, doc, *state);
    table = m_currentTable;
    StopResizeTimer(*this);
    DropUndoHistory(doc);

    TCPenEditLog log;
    if (state->m_stroke == TCCellRangeInfo::kVertical) {
        if (!table->SplitCellsVertically(*state, &log, m_penLine)) {
            // The pieces may have been joined by now although no cell was split, so the table is
            // redrawn before giving up.
            if (TableManagerServices().redrawTable)
                TableManagerServices().redrawTable(doc, table);
            return 0;
        }
    } else if (state->m_stroke == TCCellRangeInfo::kHorizontal) {
        // The row the new row line cuts: the row lines above it, less one.
        const int32_t cutRow = LineIndex(table, TCCellRangeInfo::kHorizontal, state->m_start.y) - 1;
        table->SplitCellsHorizontally(*state, &log, m_penLine);
        // A new row line inside the heading rows makes one more heading row.
        if (table->m_headingRows > 0 && !log.newCells.empty() && cutRow < table->m_headingRows) {
            log.oldHeadingRows = table->m_headingRows;
            ++table->m_headingRows;
        }
    } else {
        return 0;
    }
    RebuildGrid(*this);
    // Counted again on the changed table, since the fit has to start from a line of the new grid.
    log.gridLine = LineIndex(table, state->m_stroke,
                             state->m_stroke == TCCellRangeInfo::kVertical ? state->m_start.x : state->m_start.y);
    FitFrom(*this, state->m_stroke, log.gridLine);
    return 1;
}

// Runs the same checks, join and history step as the split, then also has to dispose of the cells
// that were merged away.
int TCTableManager::EraseEdgeAlongStroke(TCCellRangeInfo* state)
{
    CTable* table = m_currentTable;
    if (!state || !table || !table->CheckStrokeUnlocked(state))
        return 0;
    if (CrossesLaterPieces(*state))
        return 0;
    CZelDoc* doc = table->GetFrame() ? table->GetFrame()->GetDocument() : nullptr;
    JoinPiecesForStroke(*this, doc, *state);
    table = m_currentTable;
    StopResizeTimer(*this);
    DropUndoHistory(doc);

    TCPenEditLog log;
    const int kind = state->m_stroke;
    const int32_t at = kind == TCCellRangeInfo::kVertical ? state->m_start.x : state->m_start.y;
    // Taken before erasing, since the line may be gone afterwards. With tops 0, 100 and 200, the
    // edge at 100 has index 1. Two heading rows then become one, as 1 is less than 2. With one
    // heading row the edge lies below the heading, and the count stays.
    const int32_t lineBefore = LineIndex(table, kind, at);
    const int done = kind == TCCellRangeInfo::kVertical     ? table->EraseVerticalEdge(*state, &log)
                     : kind == TCCellRangeInfo::kHorizontal ? table->EraseHorizontalEdge(*state, &log)
                                                            : 0;
    if (!done)
        return 0;
    // The merged-away cells leave their rows; a row left empty leaves the table.
    for (TCTableCell* cell : state->m_removedCells) {
        // The row is read before the cell is deleted, and the cell leaves its row first, so the
        // row keeps no pointer to freed memory. The same order holds for an empty row and its
        // table.
        TCTableRow* row = cell->GetRow();
        if (row)
            row->RemoveCell(cell);
        delete cell;
        if (row && !row->GetFirstCell()) {
            table->RemoveRow(row);
            delete row;
        }
    }
    // A row line erased among the heading rows takes one heading row away.
    if (kind == TCCellRangeInfo::kHorizontal && !state->m_removedCells.empty() && table->m_headingRows > 0
        && lineBefore < table->m_headingRows)
        --table->m_headingRows;
    // The pointers in this list are dead after the loop, so it must be emptied. That waits until
    // the heading test above has asked whether any cell was removed.
    state->m_removedCells.clear();
    RebuildGrid(*this);
    FitFrom(*this, kind, lineBefore);
    // The calculation matrix is rebuilt after the grid, and just for tables that hold formulas.
    if (table->HasCellFormulas(0) && TableManagerServices().buildCalcMatrix)
        TableManagerServices().buildCalcMatrix(*this);
    return 1;
}

// Entry point for a finished stroke: selects the table of the start cell, applies the stroke by
// its kind, then refreshes the view and marks the document. A refused stroke returns early, so it
// does not reach the modified mark.
void TCTableManager::ApplyPenStroke(TCCellRangeInfo* state, CZelDoc* doc)
{
    if (!state || !doc || !state->m_startCell)
        return;
    SelectTable(state->m_startCell->GetTable());
    CTable* table = m_currentTable;
    if (!table)
        return;
    // Each mode other than erase draws.
    const bool pencil = state->m_penMode != TCCellRangeInfo::kErase;
    switch (state->m_stroke) {
    case TCCellRangeInfo::kVertical:
    case TCCellRangeInfo::kHorizontal:
        if (!(pencil ? SplitCellsAlongStroke(state) : EraseEdgeAlongStroke(state)))
            return;
        // The split or erase may have joined the pieces into another table object, and the redraw
        // below needs the current one.
        table = m_currentTable;
        break;
    case TCCellRangeInfo::kFalling:
    case TCCellRangeInfo::kRising: {
        TCTableCell* cell = state->m_startCell;
        std::vector<TCTableCell*> pieces;
        // A continued cell takes the diagonal on all its pieces, so they are gathered from the
        // first piece on. A cell in one piece makes a list of one.
        if (cell->IsContinued())
            for (TCTableCell* p = TCTableCell::GetFirstPiece(doc, cell); p; p = TCTableCell::GetNextPiece(doc, p))
                pieces.push_back(p);
        if (pieces.empty())
            pieces.push_back(cell);
        // A locked cell or table refuses the diagonal on every piece it would change.
        for (TCTableCell* p : pieces)
            if (!p->GetTable() || !p->GetTable()->IsCellEditable(p)) {
                // The pieces are all checked before the first one is changed, so a refusal cannot
                // leave the diagonal on some of them.
                ShowModelMessage(CTable::kLockedStrokeMessage);
                return;
            }
        DropUndoHistory(doc);
        // Starts from the cell's present diagonals, so drawing one direction keeps the flag and
        // line of the other. The finished record goes to every piece.
        TCCellDiagonal record;
        if (cell->GetDiagonal())
            record.CopyFrom(cell->GetDiagonal());
        const bool falling = state->m_stroke == TCCellRangeInfo::kFalling;
        if (pencil) {
            record.m_flags |= falling ? TCCellDiagonal::kFalling : TCCellDiagonal::kRising;
            (falling ? record.m_falling : record.m_rising) = m_penLine;
        } else if ((record.m_flags & 3) == 3) {
            // With both diagonals present, a falling stroke leaves the rising one and a rising
            // stroke leaves the falling one.
            record.m_flags = falling ? TCCellDiagonal::kRising : TCCellDiagonal::kFalling; // the other stays
        } else {
            record.m_flags = 0;
        }
        for (TCTableCell* p : pieces) {
            p->SetDiagonal(&record);
            p->InvalidateInView(doc->GetZelOp());
        }
        break;
    }
    default:
        return;
    }
    const auto& services = TableManagerServices();
    // Fitting takes the place of the plain redraw when cells are waiting in the queue.
    if (services.hasQueuedCells && services.hasQueuedCells(*this) && services.fitQueuedCells)
        services.fitQueuedCells(*this);
    else if (services.redrawTable)
        services.redrawTable(doc, table);
    // Built again after the fit, so that the grid matches the table as it stands now.
    RebuildGrid(*this);
    if (services.invalidateCellEdges)
        services.invalidateCellEdges(*this);
    doc->SetModifiedMark(true);
}
