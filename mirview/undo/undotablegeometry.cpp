/*
 * Notes the rectangles and minimum heights of all cells in a table chain and later lays them over
 * the chain again. Both directions start at the first row of the chain's first piece and walk rows
 * and cells in the same order, because an entry carries no id and is matched by its place alone.
 * The restore sets the cell frames, gathers their union for each piece, and leaves cells that need
 * a new fit in the manager's queue until the walk is over.
 */
#include "undo/undotablegeometry.h"

#include <algorithm>

#include "editing/frameoffset.h"
#include "model/frame.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"

namespace {

// The manager's document, or (a manager no operation object has asked yet) the current table's.
CZelDoc* DocumentOf(TCTableManager& tables)
{
    if (CZelDoc* doc = tables.GetDocument())
        return doc;
    TCFrame* frame = tables.m_currentTable ? tables.m_currentTable->GetFrame() : nullptr;
    return frame ? frame->GetDocument() : nullptr;
}

// Starts from the chain's first piece even when the current table is a later one, so that capture
// and restore count rows from the same place.
TCTableRow* FirstRowOfChain(TCTableManager& tables)
{
    CZelDoc* doc = DocumentOf(tables);
    CTable* first = tables.m_currentTable && doc ? GetFirstTablePiece(doc, tables.m_currentTable) : nullptr;
    return first ? first->GetFirstRow() : nullptr;
}

TRect Grown(const TRect& r, const TRect& by)
{
    return {std::min(r.left, by.left), std::min(r.top, by.top), std::max(r.right, by.right),
        std::max(r.bottom, by.bottom)};
}

void SetPieceRect(CTable* piece, const TRect& bounds)
{
    if (piece && piece->GetFrame())
        piece->GetFrame()->SetFrameRect(bounds, true);
}

} // namespace

std::unique_ptr<TCUndoTableGeometry> CaptureTableGeometry(TCTableManager& tables)
{
    TCTableRow* row = FirstRowOfChain(tables);
    if (!row)
        return nullptr;
    auto snapshot = std::make_unique<TCUndoTableGeometry>();
    for (; row; row = row->GetNextRowInChain()) {
        std::vector<std::unique_ptr<TCUndoCellRect>> cells;
        for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next) {
            auto e = std::make_unique<TCUndoCellRect>();
            // A cell without a frame still gets an entry, with a zero rectangle; leaving it out
            // would shift the entries of the cells after it.
            if (TCFrame* f = cell->GetFrame()) {
                e->left = f->m_rect.left;
                e->top = f->m_rect.top;
                e->right = f->m_rect.right;
                e->bottom = f->m_rect.bottom;
            }
            e->minHeight = cell->m_height;
            cells.push_back(std::move(e));
        }
        snapshot->rows.push_back(std::move(cells));
    }
    return snapshot;
}

void RestoreTableGeometry(TCTableManager& tables, const TCUndoTableGeometry& geometry)
{
    CZelDoc* doc = DocumentOf(tables);
    TCTableRow* row = FirstRowOfChain(tables);
    if (!doc || !row || geometry.rows.empty() || geometry.rows[0].empty())
        return;
    // The union starts from a real cell and not from a zero rectangle, which would stretch it to
    // the origin.
    const TCUndoCellRect& firstEntry = *geometry.rows[0][0];
    TRect bounds{firstEntry.left, firstEntry.top, firstEntry.right, firstEntry.bottom};
    CTable* piece = row->GetTable();
    for (size_t i = 0; i < geometry.rows.size() && row; ++i) {
        const auto& entries = geometry.rows[i];
        size_t j = 0;
        for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next, ++j) {
            if (j >= entries.size())
                return; // more cells than the snapshot knows: the chain is not the one captured
            const TCUndoCellRect& e = *entries[j];
            const TRect want{e.left, e.top, e.right, e.bottom};
            TCFrame* f = cell->GetFrame();
            if (f) {
                const TRect now = f->m_rect;
                const bool resized = now.Width() != want.Width() || now.Height() != want.Height();
                if (resized)
                    tables.QueueCellForFit(cell, 0);
                // With the size unchanged, a cell whose top moves from 100 to 130 has its text
                // shifted by 30, while one moved only sideways is queued for a fit. A resized cell
                // is already in the queue at this point.
                if (!(now == want)) {
                    f->SetFrameRect(want, true);
                    // Moved, not resized: the laid-out lines go along instead of a new layout.
                    if (!resized && now.top == want.top)
                        tables.QueueCellForFit(cell, 0);
                    else if (!resized)
                        OffsetFrameText(doc, f, 0, want.top - now.top, 0);
                }
            }
            cell->m_height = e.minHeight;
            bounds = Grown(bounds, want);
        }
        TCTableRow* next = row->GetNextRowInChain();
        // Rows of the same piece go on adding to one union; the piece's frame is set only when the
        // next row belongs to another table or there is none.
        if (next && next->GetTable() == piece) {
            row = next;
            continue;
        }
        SetPieceRect(piece, bounds);
        if (!next)
            break;
        row = next;
        piece = row->GetTable();
        if (TCFrame* f = row->GetFirstCell() ? row->GetFirstCell()->GetFrame() : nullptr)
            bounds = f->m_rect;
    }
    // Fitting waits until the cells have their restored rectangles and heights, so it does not
    // work on a half-restored chain.
    tables.FitQueuedCells(0, 0);
}
