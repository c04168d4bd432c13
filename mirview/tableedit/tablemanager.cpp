/*
 * Keeps one table of the document current for the table commands and hands out new table ids.
 * Selection by id or by cell frame first finds the table's frame and then goes through the same
 * SelectTable, which sets the current table and id, builds the grid, finds the first piece of the
 * chain and settles whether it calculates. Document, view and caret are reached through
 * m_operation, so selecting by frame fails while that is null. Pieces of one chain share a table
 * id, so ids rather than pointers decide whether the chain has changed.
 */
#include "tableedit/tablemanager.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/macrorecord.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "tableedit/tablechain.h"

namespace {

bool HtmlClipWriting()
{
    // The hook is optional; when none is installed, no HTML clip is being written.
    return ModelHooks().htmlClipWriting && ModelHooks().htmlClipWriting();
}

CTable* TableOf(TCFrame* frame)
{
    if (!frame || frame->m_type != TCFrame::kTable)
        return nullptr;
    return dynamic_cast<CTable*>(frame->GetContent());
}

} // namespace

TCTableManager* BoundTableManager(CZelDoc* doc)
{
    TCTableManager* m = doc ? doc->GetTableManager() : nullptr;
    if (!m)
        return nullptr;
    // Asked again through its operation object, so that it stays bound to whoever asked last.
    TCZelOp* op = m->m_operation ? m->m_operation : GetFirstViewEngine(doc);
    return op ? op->GetTableManager() : nullptr;
}

bool& TableHtmlImportRunning()
{
    // One flag for the whole process. Whoever sets it through the reference must clear it again.
    static bool running = false;
    return running;
}

TCTableManager::TCTableManager()
{
    Reset();
}

// Defined here rather than in the header, because destroying the unique_ptr members needs the
// complete types that the header only declares.
TCTableManager::~TCTableManager() = default;

// The grid lines, the calculation matrix, the drag fields, m_lastTableId and the row and column
// counts for a new table are not touched.
void TCTableManager::Reset()
{
    m_operation = nullptr;
    m_firstTablePiece = nullptr;
    m_currentTable = nullptr;
    m_firstTouchedPiece = nullptr;
    m_lastTouchedPiece = nullptr;
    m_anchorCell = nullptr;
    m_endCell = nullptr;
    m_currentTableId = -1;
    m_selectionState = 0;
    m_idCounter = 0;
    m_fitQueue.clear();
    m_blockRuns.clear();
    m_addedRuns.clear();
    m_rangeInfo.reset();
    m_newTableWidthKind = m_newTableHeightKind = m_newTableWidth = m_newTableHeight = 0;
    m_pendingHighlight = 0;
    // Forgotten, not freed: the edge drag that made them hands them back.
    (void)m_cellsAbove.release();
    (void)m_cellsBelow.release();
    m_calculation = m_cellTextEdited = m_resultTable = 0;
    m_formulaBarFilled = 0;
    m_anchorCellPos = m_endCellPos = {};
    m_savedAnchorGridPos = m_savedEndGridPos = {};
    m_anchorGridPos = m_endGridPos = {};
    m_rangeCorners[0] = m_rangeCorners[1] = {-1, -1};
    m_gridEnabled = 1;
    m_tableRefreshEnabled = 1;
    m_copiedTableId = -1;
    m_copyPresent = 0;
    m_tickCounter = m_headerState = m_fillKind = m_pasteResult = 0;
}

// Both directions use the same record: four bytes under kTag with the counter at offset 0.
void TCTableManager::SerializeIdCounter(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_idCounter);
        WriteModelElement(ar, kTag, r);
        return;
    }
    ModelElement e;
    // The failure call throws, so the counter keeps its old value and the element is not read.
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    m_idCounter = e.View().I32(0);
}

int32_t TCTableManager::NextTableId()
{
    // The counter holds the next free id: at 7 this returns 7 and leaves 8.
    m_lastTableId = m_idCounter;
    // A counter read from a damaged file may stand at the top; wrap rather than overflow.
    m_idCounter = int32_t(uint32_t(m_idCounter) + 1);
    return m_lastTableId;
}

CZelDoc* TCTableManager::GetDocument() const
{
    return m_operation ? m_operation->GetDocument() : nullptr;
}

TCCellRangeInfo* TCTableManager::GetCellRangeInfo()
{
    if (!m_rangeInfo)
        m_rangeInfo = std::make_unique<TCCellRangeInfo>();
    return m_rangeInfo.get();
}

int TCTableManager::SelectTable(int32_t tableId, TCFrame* tableFrame, int /*keepMatrix*/, int headers, int rebuildOnly)
{
    CZelDoc* doc = GetDocument();
    if (!m_operation || !tableFrame || tableFrame->m_type != TCFrame::kTable || tableId < 0 || !doc)
        return 0;
    const bool htmlClip = HtmlClipWriting();
    // A table frame must stand on a page to be selected, except while an HTML clip is written.
    if (!tableFrame->GetPage() && !htmlClip)
        return 0;
    CTable* table = TableOf(tableFrame);
    if (!table || table->GetTableId() != tableId)
        return 0;

    // Kept before the members are overwritten, as the tests below compare the old selection with
    // the new one.
    CTable* previous = m_currentTable;
    const int32_t previousId = m_currentTableId;
    m_currentTable = table;
    m_currentTableId = tableId;

    TCViewInterface* view = m_operation->GetView();
    // Within the same chain the first piece and the calculation state still hold, so only the
    // current piece changes and the grid is rebuilt on request. While an HTML clip is written,
    // every table takes this short way, even one of another chain.
    if ((previous && previousId == tableId) || htmlClip) {
        if (rebuildOnly) {
            BuildGrid(1);
        } else if (previous != table && view && tableFrame->GetPage() && m_calculation) {
            // Another piece of a calculating chain: the view updates its area (during a fill
            // drag, that of the end cell's piece).
            TCFrame* noted = tableFrame;
            if (m_dragOrientation == 4 && m_endCell && m_endCell->GetTable() && m_endCell->GetTable()->GetFrame())
                noted = m_endCell->GetTable()->GetFrame();
            view->NoteDocumentChange(noted->m_rect.right, noted->m_rect.top, 65);
        }
        if (view && !doc->m_redrawSuppressFrame)
            view->UpdateWindow();
        return 1;
    }

    m_cellTextEdited = 0;
    m_headerState = 0;
    MacroRecordSelectTable(int16_t(tableId));
    // The grid belongs to the current chain, so the current table and its id have to be set before
    // this call.
    BuildGrid(1);
    m_firstTablePiece = GetFirstTablePiece(doc, table);
    // A table for which no first piece is found stands as its own, so the flag test below has a
    // piece to read.
    if (!m_firstTablePiece)
        m_firstTablePiece = table;
    // The flag is read from the chain's first piece, whichever piece was selected. The selection
    // has succeeded all the same, hence the 1; the formula texts and the redraw area are left
    // alone.
    if (m_firstTablePiece->m_flags & kNoCalculationFlag) {
        m_calculation = 0;
        return 1;
    }
    m_calculation = HasChainFormulas();
    // The calculation headers around the chain come with their own commands: none is prepared.
    (void)headers;
    m_rangeText.clear();
    m_formulaText.clear();
    // A floating table that moved out of its known area has that area worked out again.
    if (tableFrame->IsFloating()) {
        const TRect& f = tableFrame->m_rect;
        const TRect& r = table->m_redrawRect;
        // One side outside is enough: with a known area from 100 to 500 across, a frame from 90 to
        // 400 fails on the left, while one from 120 to 480 passes across.
        if (f.left < r.left || f.top < r.top || f.right > r.right || f.bottom > r.bottom)
            table->ComputeRedrawRect();
    }
    if (view && !doc->m_redrawSuppressFrame)
        view->UpdateWindow();
    return 1;
}

int TCTableManager::SelectTableById(int32_t tableId, int keepMatrix, int headers)
{
    TCFrame* frame = FindTableFrameById(GetDocument(), tableId);
    if (!frame)
        return 0;
    // Needed here as well, since SelectTable returns early for a chain that is already current,
    // before it clears this state.
    if (!headers)
        m_headerState = 0;
    return SelectTable(tableId, frame, keepMatrix, headers, 0);
}

int TCTableManager::SelectTableOfCellFrame(TCFrame* cellFrame)
{
    if (!cellFrame || cellFrame->m_type != TCFrame::kCellText || !cellFrame->m_tableCell)
        return 0;
    // The cast is unchecked and relies on the frame type tested above. For nested tables this
    // gives the innermost one, whose cell the frame belongs to.
    auto* cell = static_cast<TCTableCell*>(cellFrame->m_tableCell);
    CTable* table = cell->GetTable();
    if (!table || !table->GetFrame())
        return 0;
    return SelectTable(table->GetTableId(), table->GetFrame(), 0, 1, 0);
}

void TCTableManager::EndCellSelection(int /*keepView*/)
{
    // The block selection itself comes with the cell-block commands; here the table stops
    // being current.
    m_selectionState = 0;
    m_pendingHighlight = 0;
    m_blockRuns.clear();
    m_addedRuns.clear();
    m_anchorCell = m_endCell = nullptr;
    // With no previous table, the next SelectTable takes the full path even for the same id, so
    // the grid, the first piece and the calculation state are worked out afresh.
    m_currentTable = nullptr;
    m_firstTablePiece = nullptr;
    m_currentTableId = -1;
}

TCTableCell* TCTableManager::GetCaretCell() const
{
    TCCaret* caret = m_operation ? m_operation->GetCaret() : nullptr;
    TCFrame* frame = caret ? caret->GetCurrentFrame() : nullptr;
    if (!frame || frame->m_type != TCFrame::kCellText || !frame->m_tableCell || !m_currentTable)
        return nullptr;
    auto* cell = static_cast<TCTableCell*>(frame->m_tableCell);
    CTable* table = cell->GetTable();
    // Ids are compared, not table pointers, so a cell in any piece of the current chain counts. A
    // caret in a table nested in one of its cells gives null, because that table has its own id.
    return table && table->GetTableId() == m_currentTableId ? cell : nullptr;
}

void TCTableManager::RefreshFrameControls()
{
    // The main frame's status summary of selected cells belongs to the block selection, which
    // this manager does not hold yet: nothing to recompute.
}

void TCTableManager::SelectTable(CTable* table)
{
    if (table && table->GetFrame() && SelectTable(table->GetTableId(), table->GetFrame(), 0, 0, 1))
        return;
    // Reached for null, for a table without a frame, or when the full selection was refused, for
    // instance while unbound. Only the pointer and the id change; the grid, the first piece and
    // the calculation state stay as they were. Null gives the id -1.
    m_currentTable = table;
    m_currentTableId = table ? table->GetTableId() : -1;
}
