/*
 * Fills the function slots through which frames, the document walker, navigation, editing and text
 * flow reach tables. Each hook first turns the frame or untyped pointer it is given into a table,
 * row or cell, and answers null, 0 or false (or does nothing) when that fails, so callers may pass
 * frames that belong to no table. The slots are shared program-wide state and are written in one
 * pass, which has to come before the first table frame asks for its content.
 */
#include "table/tableinstall.h"

#include <algorithm>
#include <mutex>

#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "layout/navigation.h"
#include "layout/reflow.h"
#include "model/docwalker.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/line.h"
#include "model/paraatt.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "view/rangeservices.h"

namespace {

// The pointer must have been stored as a TCFrameContent*, because a cast from void* adjusts
// nothing; the dynamic_cast then turns content of another kind into null.
CTable* TableOfContent(void* content)
{
    return dynamic_cast<CTable*>(static_cast<TCFrameContent*>(content));
}

// Counts down while stepping through the rows. With two rows, row 2 runs off the end and gives
// null.
TCTableRow* RowAt(CTable* table, int row)
{
    TCTableRow* r = table ? table->GetFirstRow() : nullptr;
    for (; r && row > 0; --row)
        r = r->GetNextRow();
    // A negative row skips the loop with the first row still in hand; this test turns it into
    // null.
    return row == 0 ? r : nullptr;
}

TCFrame* FrameOf(TCTableCell* cell) { return cell ? cell->GetFrame() : nullptr; }

CZelDoc* DocumentOfCell(const TCTableCell* cell)
{
    TCFrame* table = cell ? cell->GetTableFrame() : nullptr;
    return table ? table->GetDocument() : nullptr;
}

// The frame of the same cell in the neighbouring piece; a page-less frame takes its piece's page.
TCFrame* ContinuedCellFrame(TCFrame* cellFrame, bool next)
{
    TCTableCell* cell = CellOfFrame(cellFrame);
    if (!cell)
        return nullptr;
    CZelDoc* doc = DocumentOfCell(cell);
    TCTableCell* piece = next ? TCTableCell::GetNextPiece(doc, cell) : TCTableCell::GetPrevPiece(doc, cell);
    TCFrame* frame = FrameOf(piece);
    // A frame here implies a piece, so piece needs no null check of its own.
    if (frame && !frame->GetPage())
        if (TCFrame* table = piece->GetTableFrame(); table && table->GetPage())
            frame->SetPage(table->GetPage(), 0);
    return frame;
}

// The cells' union, each grown by half of the border lines on its sides.
bool TableCellExtent(TCFrame& tableFrame, TRect& out)
{
    // Without a table, or when no cell has a rectangle, the result is false and out is left as the
    // caller passed it.
    CTable* table = TableOfFrame(&tableFrame);
    bool any = false;
    if (!table)
        return false;
    table->ForEachCell([&](TCTableCell* c) {
        const TRect* r = c->GetRect();
        if (!r)
            return;
        const TRect e{r->left - c->Line(TCCellBorderSet::kLeft).m_width / 2,
                      r->top - c->Line(TCCellBorderSet::kTop).m_width / 2,
                      r->right + c->Line(TCCellBorderSet::kRight).m_width / 2,
                      r->bottom + c->Line(TCCellBorderSet::kBottom).m_width / 2};
        // The first cell replaces out instead of joining it, since the caller's rectangle may hold
        // anything.
        out = any ? TRect{std::min(out.left, e.left), std::min(out.top, e.top), std::max(out.right, e.right),
                          std::max(out.bottom, e.bottom)}
                  : e;
        any = true;
    });
    return any;
}

} // namespace

void InstallTableServices()
{
    static std::once_flag once;
    // A second pass would capture the factory installed below as the earlier one and wrap it
    // again.
    std::call_once(once, [] {
        TCFrameFactories& factories = FrameFactories();
        // Copied before the slot is overwritten; reading the slot from inside the new factory
        // would make it call itself without end.
        TCFrameFactories::ContentFactory others = factories.content;
        factories.content = [others](int type) -> std::unique_ptr<TCFrameContent> {
            if (type == TCFrame::kTable)
                return std::make_unique<CTable>();
            return others ? others(type) : nullptr;
        };

        TCFrameGeomServices& geom = FrameGeomServices();
        geom.tableCellExtent = TableCellExtent;
        // Answers null when the table is its own last piece, so a non-null result means a
        // different, later piece.
        geom.lastTablePiece = [](TCFrame& tableFrame) -> TCFrame* {
            CTable* table = TableOfFrame(&tableFrame);
            CTable* last = table ? GetLastTablePiece(tableFrame.GetDocument(), table) : nullptr;
            return last && last != table ? last->GetFrame() : nullptr;
        };

        TCWalkerTableHooks& walker = WalkerTableHooks();
        walker.rowCount = [](void* table) { return TableOfContent(table) ? TableOfContent(table)->GetRowCount() : 0; };
        walker.cellCount = [](void* table, int row) {
            TCTableRow* r = RowAt(TableOfContent(table), row);
            return r ? r->GetCellCount() : 0;
        };
        // Hands out a TCTableCell* as void*; the cellFrame hook casts back to that same type, so
        // the two must be changed together.
        walker.cell = [](void* table, int row, int column) -> void* {
            TCTableRow* r = RowAt(TableOfContent(table), row);
            return r ? r->GetCellAt(column) : nullptr;
        };
        walker.cellFrame = [](void* cell) { return FrameOf(static_cast<TCTableCell*>(cell)); };

        TCTableNavHooks& nav = TableNavHooks();
        nav.firstCellFrame = [](TCFrame* table) {
            CTable* t = TableOfFrame(table);
            return t ? FrameOf(t->GetFirstCell()) : nullptr;
        };
        nav.lastCellFrame = [](TCFrame* table) {
            CTable* t = TableOfFrame(table);
            return t ? FrameOf(t->GetLastCell()) : nullptr;
        };
        // A cell that is in no row has no neighbour, here and in the previous-cell hook.
        nav.nextCellFrame = [](TCFrame* cellFrame) {
            TCTableCell* c = CellOfFrame(cellFrame);
            return c && c->GetRow() ? FrameOf(c->GetRow()->GetNextCell(c, 1)) : nullptr;
        };
        nav.prevCellFrame = [](TCFrame* cellFrame) {
            TCTableCell* c = CellOfFrame(cellFrame);
            return c && c->GetRow() ? FrameOf(c->GetRow()->GetPrevCell(c, 1)) : nullptr;
        };
        nav.tableFrameOfCell = [](TCFrame* cellFrame) {
            TCTableCell* c = CellOfFrame(cellFrame);
            return c ? c->GetTableFrame() : nullptr;
        };
        nav.continuedCellFrame = ContinuedCellFrame;

        // Tab in a cell (7130): the cell's last line over all its pieces, and whether it may change.
        TCRangeCommandServices& range = RangeCommandServices();
        range.getLastTextLine = [](TCFrame& cellFrame) -> TCLine* {
            TCTableCell* c = CellOfFrame(&cellFrame);
            return c ? TCTableCell::GetLastTextLine(DocumentOfCell(c), c) : nullptr;
        };
        // A frame without a cell, or a cell without a table, counts as not editable.
        range.isCellEditable = [](TCFrame& cellFrame) {
            TCTableCell* c = CellOfFrame(&cellFrame);
            CTable* t = c ? c->GetTable() : nullptr;
            return t && t->IsCellEditable(c) != 0;
        };

        TCFlowServices& flow = FlowServices();
        flow.cellContinuation = [](TCFrame* cellFrame) {
            TCTableCell* c = CellOfFrame(cellFrame);
            return c ? c->GetPieceState() : 0;
        };
        flow.setCellContinuation = [](TCFrame* cellFrame, int code) {
            if (TCTableCell* c = CellOfFrame(cellFrame))
                c->SetPieceState(code);
        };
        flow.tableFrameOfCell = [](TCFrame* cellFrame) {
            TCTableCell* c = CellOfFrame(cellFrame);
            return c ? c->GetTableFrame() : nullptr;
        };

        // Same search as the navigation hook, with the direction fixed to the following piece.
        CharEditHooks().nextCellPiece = [](TCFrame* cellFrame) { return ContinuedCellFrame(cellFrame, true); };
        EditingServices().pushToLinkedChart = [](TCFrame* cellFrame) {
            if (TCTableCell* c = CellOfFrame(cellFrame))
                if (CTable* table = c->GetTable())
                    table->PushToLinkedChart();
        };
        // A null line answers false.
        SetLineOnlyTablesTest([](const TCLine* line) { return line && line->HoldsOnlyTable(); });
    });
}
