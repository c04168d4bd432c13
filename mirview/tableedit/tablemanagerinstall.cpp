// Start-up wiring of the table manager: the layers below reach the current table, its grid and
// the cell addresses through these slots.
#include "tableedit/tablemanagerinstall.h"

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableflow.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"
#include "tableedit/tableboundary.h"
#include "tableedit/tablesplit.h"
#include "tableedit/tablesplitjoin.h"
#include "undo/undorecord.h"

namespace {

// Callers may pass a null frame or one of another type and get null back, so they test just the
// result. The dynamic cast also gives null when the frame's content is not a table.
CTable* TableOf(TCFrame* frame)
{
    return frame && frame->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(frame->GetContent()) : nullptr;
}

// The static cast checks nothing at run time, so the test for the cell text type has to come
// first. A null cell pointer passes through as null.
TCTableCell* CellOf(TCFrame* cellFrame)
{
    return cellFrame && cellFrame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(cellFrame->m_tableCell)
                                                                 : nullptr;
}

} // namespace

// Finds the address by walking the whole chain of table pieces and comparing row pointers. The two
// outputs are written just before returning true, so on false the caller's values are unchanged.
bool CellAddressOf(TCFrame* cellFrame, int& row, int& cell)
{
    if (!cellFrame || cellFrame->m_type != TCFrame::kCellText || !cellFrame->m_tableCell)
        return false;
    auto* c = static_cast<TCTableCell*>(cellFrame->m_tableCell);
    TCTableRow* own = c->GetRow();
    CTable* table = c->GetTable();
    if (!own || !table)
        return false;
    CZelDoc* doc = cellFrame->GetDocument();
    // The count runs on from piece to piece and is not reset. With three rows in the first piece,
    // the second row of the second piece has index 4.
    int i = 0;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        for (TCTableRow* r = piece->GetFirstRow(); r; r = piece->GetRows().GetNextRow(r), ++i)
            if (r == own) {
                row = i;
                cell = own->GetCellIndex(c);
                return true;
            }
    return false;
}

// The lambdas capture nothing: each slot gets its manager as an argument or finds it through the
// document with BoundTableManager. One installed set therefore serves every open document.
void InstallTableManagerServices()
{
    InstallTableSplitServices();
    InstallTableBoundaryServices();
    TCTableManagerServices& t = TableManagerServices();
    // The slot takes the cell before the position, while the manager's method takes them the other
    // way round. The method's int result becomes a bool here and in the three slots that follow.
    t.getCellGridPos = [](TCTableManager& m, const TCTableCell* c, TCGridPosition& p) {
        return m.GetCellGridPos(p, c) != 0;
    };
    t.getCellRowSpan = [](TCTableManager& m, const TCTableCell* c, int& first, int& last) {
        return m.GetCellRowSpan(c, first, last) != 0;
    };
    t.getCellColumnSpan = [](TCTableManager& m, const TCTableCell* c, int& first, int& last) {
        return m.GetCellColumnSpan(c, first, last) != 0;
    };
    t.getCellPosition = [](TCTableManager& m, const TCTableCell* c, TCGridPosition& p) {
        return m.GetCellPositionInto(c, p) != 0;
    };
    t.countRowsBefore = [](TCTableManager& m, const TCTableRow* r) { return m.CountRowsBefore(r); };
    t.prevRowInChain = [](TCTableManager& m, const TCTableRow* r) { return m.PrevRowInChain(r); };
    t.buildGrid = [](TCTableManager& m) { m.BuildGrid(1); };
    // Hands out copies of both line lists, so the caller's lists do not follow a later rebuild.
    // Without a current table or row lines it returns false and leaves the caller's lists as they
    // were.
    t.gridLines = [](TCTableManager& m, std::vector<int32_t>& columns, std::vector<int32_t>& rows) {
        if (!m.m_currentTable || m.m_rowLines.empty())
            return false;
        columns = m.m_columnLines;
        rows = m.m_rowLines;
        return true;
    };
    t.getCurrentCell = [](TCTableManager& m) { return m.GetCurrentCell(); };
    // When there is no entry, the output value is not touched, so a caller must test the result
    // before reading it.
    t.getCalcEntry = [](TCTableManager& m, int row, int column, TCCalcValue& out) {
        const TCCalcEntry* e = m.GetCalcEntry(row, column, 0);
        if (!e)
            return false;
        out.text = e->value;
        out.calculated = e->formulaPresent;
        return true;
    };
    t.buildCalcMatrix = [](TCTableManager& m) { m.BuildCalcMatrix(1); };
    t.redrawTable = [](CZelDoc* doc, CTable* table) { RedrawTable(doc, table, 0); };
    t.invalidateCellEdges = [](TCTableManager& m) {
        if (m.m_firstTablePiece)
            m.InvalidateCellEdges(m.m_firstTablePiece, 3, 0);
    };
    t.copyTableForClip = CopyTableForClip;
    t.cloneTableContent = CloneTableContentOf;
    // Puts the cell straight on the queue, without going through QueueCellForFit as
    // fitCellHeightToText does. The cell then waits there: hasQueuedCells looks at this same
    // queue, and fitQueuedCells is the slot that works through it.
    t.queueCellForFit = [](TCTableManager& m, TCTableCell* c) {
        if (c)
            m.m_fitQueue.push_back(c);
    };
    t.hasQueuedCells = [](TCTableManager& m) { return !m.m_fitQueue.empty(); };
    t.fitQueuedCells = [](TCTableManager& m) { m.FitQueuedCells(1, 1); };
    t.measureCellContentHeight = MeasureCellContentHeight;
    // This slot is given a document instead of a manager. If no manager is bound to that document,
    // the request is dropped.
    t.fitCellHeightToText = [](CZelDoc* doc, TCTableCell* c) {
        if (TCTableManager* m = BoundTableManager(doc))
            m->QueueCellForFit(c, 0);
    };

    TCEditingServices& e = EditingServices();
    // The editing layer knows frames, not tables, so the table id is looked up here. A frame that
    // holds no table gives 0, the same type of result SelectTable returns.
    e.selectTable = [](TCTableManager& m, TCFrame* tableFrame, int a, int b, int c) {
        CTable* table = TableOf(tableFrame);
        return table ? m.SelectTable(table->GetTableId(), tableFrame, a, b, c) : 0;
    };
    e.selectTableOfCellFrame = [](TCTableManager& m, TCFrame* cellFrame) { m.SelectTableOfCellFrame(cellFrame); };
    e.endCellSelection = [](TCTableManager& m, int keepView) { m.EndCellSelection(keepView); };
    e.hasActiveTable = [](TCTableManager& m) { return m.m_currentTable != nullptr; };
    // Takes the same path as endCellSelection with keepView 0, so forgetting the table also ends
    // its cell selection.
    e.forgetActiveTable = [](TCTableManager& m) { m.EndCellSelection(0); };
    // This is the rectangle of the current table's own frame, so for a table continued over
    // several pieces it covers one piece. On false the caller's rectangle keeps its value.
    e.currentTableRect = [](TCTableManager& m, TRect& rect) {
        if (!m.m_currentTable || !m.m_currentTable->GetFrame())
            return false;
        rect = m.m_currentTable->GetFrame()->m_rect;
        return true;
    };
    e.clearPendingFlag = [](TCTableManager& m) { m.m_pendingHighlight = 0; };
    e.cellAddress = CellAddressOf;

    TCTextWrapServices& w = TextWrapServices();
    // Tables are compared by id and not by pointer, so two table objects that carry the same id
    // count as one table. A missing manager, caret cell or table gives false.
    w.caretInTableOf = [](CZelDoc* doc, TCFrame* tableFrame) {
        TCTableManager* m = BoundTableManager(doc);
        CTable* table = TableOf(tableFrame);
        TCTableCell* cell = m ? m->GetCaretCell() : nullptr;
        return table && cell && cell->GetTable() && cell->GetTable()->GetTableId() == table->GetTableId();
    };
    // A cell's text changed: its edge follows (a locked cell keeps its height).
    w.queueCellForFit = [](CZelDoc* doc, TCFrame* cellFrame) {
        TCTableManager* m = BoundTableManager(doc);
        if (TCTableCell* c = m ? CellOf(cellFrame) : nullptr)
            m->QueueCellForFit(c, 0);
    };
    // CellOf may give null here, and that null is passed on to the function as it is.
    FlowServices().invalidateCellPieces = [](CZelDoc* doc, TCFrame* cellFrame) {
        InvalidateHeadingCellOnPieces(doc, CellOf(cellFrame));
    };
    t.mergeTablePieces = [](TCTableManager& m, CTable* first, CTable* last) { return m.MergeTablePieces(first, last); };
    // Undo puts a continued table (or a continued cell's text) back together before it reapplies
    // a change; the next layout cuts it again.
    UndoServices().mergeTablePieces = [](CZelDoc* doc, TCFrame* cellFrame) -> TCFrame* {
        // Each step needs the one before it: the cell gives the table, the table gives its first
        // piece, and that piece starts the join. If a step yields null, the slot returns null and
        // no join is tried. Otherwise the caller gets the frame of the joined table, which it
        // should use in place of the one it passed in.
        TCTableCell* c = CellOf(cellFrame);
        TCTableManager* m = BoundTableManager(doc);
        CTable* first = c && m ? GetFirstTablePiece(doc, c->GetTable()) : nullptr;
        CTable* whole = first ? m->MergeTablePieces(first, nullptr) : nullptr;
        return whole ? whole->GetFrame() : nullptr;
    };
    // A replayed change in a cut cell rebalances its pieces as an edit there does.
    UndoServices().joinCellPieces = RebalanceContinuedCell;
    // The slot's last int has no counterpart in ReflowCellText and is dropped here.
    FlowServices().reflowCellText = [](CZelDoc* doc, TCFrame* frame, TCLine* first, TCLine* last, int kind,
                                       int flags, TCFlowServices::View* view, int) {
        ReflowCellText(doc, frame, first, last, kind, flags, view);
    };
    // The result tells whether the cell belongs to a table that lets it be edited. It does not
    // tell whether a fit was queued, because that also needs a bound manager. The queue call
    // passes 1 here, where the text change slots above pass 0.
    FlowServices().refitCell = [](CZelDoc* doc, TCFrame* cellFrame) {
        TCTableCell* c = CellOf(cellFrame);
        if (!c || !c->GetTable() || !c->GetTable()->IsCellEditable(c))
            return false;
        if (TCTableManager* m = BoundTableManager(doc))
            m->QueueCellForFit(c, 1);
        return true;
    };
    // The caret is reached through the manager's operation, and without a manager or a caret
    // nothing is synchronised.
    w.syncTableCellSelection = [](CZelDoc* doc) {
        TCTableManager* m = BoundTableManager(doc);
        if (TCCaret* caret = m ? m->m_operation->GetCaret() : nullptr)
            caret->SyncTableCellSelection(0, 0, 1);
    };
}
