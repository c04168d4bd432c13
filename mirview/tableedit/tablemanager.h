// TCTableManager: the document's one table manager, through which every table command runs. It
// is bound to the operation object that asked for it last (TCZelOp::GetTableManager), keeps the
// current table and the grid of its chain, and stores one thing: the table id counter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "model/modeltypes.h"
#include "table/cellline.h"
#include "tableedit/tablecalc.h"
#include "tableedit/tableservices.h"

namespace fw {
class Archive;
}
class CTable;
class CZelDoc;
class TCCellRangeInfo;
class TCFrame;
class TCPage;
class TCSelectionSet;
class TCTableCell;
class TCTableRow;
class TCTableRowList;
class TCZelOp;

class TCTableManager {
public:
    static constexpr uint32_t kTag = 0x15000000;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 20166;

    TCTableManager();
    virtual ~TCTableManager();
    TCTableManager(const TCTableManager&) = delete;
    TCTableManager& operator=(const TCTableManager&) = delete;
    // Stores the matrix's cache keys (change counter, table, grid size) in the request block.
    void StoreCalcKeys();
    // Flag of a chain's first piece: the table takes no part in calculation.
    static constexpr int32_t kNoCalculationFlag = 0x08;

    // Unbinds, forgets the current table, the selection and the fit queue, and starts the id
    // counter again at 0 (the grid and the creation parameters stay).
    void Reset();
    // The id counter's record. A failed read shows message 20166 and throws fw::UserException.
    void SerializeIdCounter(fw::Archive& ar);
    // Hands out the next table id and remembers it as the last one.
    int32_t NextTableId();
    // The document of the operation object that asked last; null while unbound.
    CZelDoc* GetDocument() const;
    // The range description, made on first request.
    TCCellRangeInfo* GetCellRangeInfo();

    // Makes the table in the frame (a table frame carrying that id) current; 1 when it did. With
    // rebuildOnly a piece of the chain already current only has its grid rebuilt.
    int SelectTable(int32_t tableId, TCFrame* tableFrame, int keepMatrix, int headers, int rebuildOnly);
    // Selects a table through its frame; unbound (no operation object) it only becomes current.
    void SelectTable(CTable* table);
    // The table frame with that id, found in the document and selected.
    int SelectTableById(int32_t tableId, int keepMatrix, int headers);
    // The table holding the cell of a cell frame.
    int SelectTableOfCellFrame(TCFrame* cellFrame);
    // Forgets the current table (the cell selection ends with it).
    void EndCellSelection(int keepView);
    // Every cell of the current table, over all its pieces, becomes the block (a run per row).
    // 0 without a current table or cells.
    int SelectWholeTable();
    // With a block: whether one of its cell frames is of fixed size (a paste into it is refused).
    int SelectionHasMarkedFrame() const;
    // The cell the caret stands in, when it is a cell of the current chain; null otherwise.
    TCTableCell* GetCaretCell() const;
    TCTableCell* GetCurrentCell() const { return GetCaretCell(); }
    // Asks the main frame to recompute its summary of the selected cells.
    void RefreshFrameControls();

    // ---- grid and cell addressing (tableedit/tablegrid.cpp) ----
    int BuildGrid(int cleanCells);
    int GetCellGridPos(TCGridPosition& out, const TCTableCell* cell);
    int GetCellRowSpan(const TCTableCell* cell, int& first, int& last);
    int GetCellColumnSpan(const TCTableCell* cell, int& first, int& last);
    void UpdateSelectionGridPos();
    TCTableCell* GetCellAtGridLines(int rowLine, int columnLine);
    int CountDistinctCellLefts(CTable* table);
    TCTableRow* PrevRowInChain(const TCTableRow* row);
    TCTableRow* NextRowInChain(const TCTableRow* row);
    int CountRowsBefore(const TCTableRow* row);
    int CountRowsInChain(CTable* table);
    int GetRowIndexInChain(const TCTableRow* row);
    int GetMaxCellsPerRow(CTable* table);
    TCTableCell* GetCellAtGrid(int rowIndex, int cellIndex);
    TCTableCell* GetStartCellAtGrid(int rowIndex, int cellIndex);
    // The caret to the start of the cell at a grid row and cell index (rows whose first cell only
    // continues a cell of an earlier piece not counted with startRowsOnly), which becomes the
    // anchor cell; the cell frame's id, or -1 without a current table, cell, frame or line
    // (tableedit/cellcaret.cpp).
    int MoveCaretToCell(int rowIndex, int cellIndex, bool startRowsOnly);
    TCTableRow* GetRowAt(CTable* table, int rowIndex, int startingRowsOnly);
    int GetCellPositionInto(const TCTableCell* cell, TCGridPosition& out);
    // Rows of the current table in the order of their first cells' tops (equal tops keep their
    // order, rows without cells go); for each new place the row's old index.
    std::vector<int> SortRowsByTop();
    // The row and those after it, out of the table into a list the caller owns.
    std::unique_ptr<TCTableRowList> DetachRowsFrom(CTable* table, TCTableRow* row);
    // (frame id, bottom) of every cell above the cell's row, nearest row first, reaching its top.
    void CollectCellsReachingTop(const TCTableCell* cell, std::vector<std::pair<int32_t, int32_t>>& out);
    // Joins the two rows that start at the cell's bottom.
    void JoinRowsAtSameTop(TCTableCell* cell);
    // ---- continued tables (tableedit/tablechain.cpp) ----
    // For a table in the text flow: the first piece of its chain when it stands in body text
    // (null with bodyGivesNull), the owner of the enclosing cell's table when it stands in a cell.
    CTable* GetOwnerTable(CTable* table, int bodyGivesNull);
    // Lays the text out again from this piece's anchor line to that of the chain's last piece.
    void RejoinChainText(CTable* table);

    // ---- dividing tables (tableedit/tablepieces.cpp) ----
    // Merges the pieces from first to last (null: the chain's last) into first, cut cells made
    // whole again; first, or null when the two are not of one chain.
    CTable* MergeTablePieces(CTable* first, CTable* last);
    // Takes the middle and last pieces of cut cells out of the runs; a run left empty goes.
    void DropContinuedPiecesFromSelection(std::vector<std::unique_ptr<TCSelectionSet>>& runs);
    // Command 4419: the rows down to the caret's (or the block's end cell's) become the heading
    // rows; a chain that has them loses them. 1 when changed.
    int SetHeadingRows();
    void SetHeadingRowsOnChain(int count);
    // Command 4416: the table is split in two above the caret's row. 1 when split.
    int SplitTableAtCell();
    // The new table takes the id (-1: the next one) and, when given, the frame (a frame an undo
    // kept), which the document then owns; on failure the caller keeps it.
    int SplitTableWorker(int32_t newId, TCFrame* reuse = nullptr);
    // Command 4417: the table is merged with the table right after it. 1 when merged.
    int MergeTables();
    // The second table's frame, out of the document (the caller owns it); null when refused. A
    // record given takes the second table's id, heading rows and lock bit.
    TCFrame* MergeTablesWorker(int32_t expectedId, class TCUndoMergeTableRecord* record);

    // ---- frames inside cells (tableedit/tableboundary.cpp) ----
    // Two cell frames of one table, both tables' anchors found among the first cell's page's.
    int AreCellsInSameTable(TCFrame* a, TCFrame* b);
    // The first frame anchored in a cell of the table at the page point; null when none.
    TCFrame* FindFrameInCells(TCPage* page, TCFrame* tableFrame, TPoint point);
    // Whether the cell may grow by the amount: a floating table stays above the page's paper
    // height, a table in text fits the frame holding its anchor line with that line's spacing.
    int CanCellGrow(CZelDoc* doc, TCPage* page, TCTableCell* cell, int32_t amount);

    // The strips above (2) and left (1) of the table and its later pieces, where the
    // calculation headers are drawn.
    void InvalidateCellEdges(CTable* table, int sides, int extend);
    // One device rectangle (120 twips out) for every frame anchored in the selected cells' text.
    void CollectAnchoredFrameRects(std::vector<TRect>& out);

    // ---- fitting cell heights (tableedit/tablefit.cpp) ----
    // Fits every queued cell in order and empties the queue; a queued cell that lost its frame
    // or table ends the pass and the rest stays queued. 1 when the pass ran to its end.
    int FitQueuedCells(int redraw, int minimumHeight);
    void QueueChainCells(CTable* table);
    void QueueTableCells(CTable* table);
    void FitChainCells(CTable* table, int redraw);
    // The cells of the runs' frames (whole cells and first pieces) fitted, then the grid rebuilt.
    void QueueSelectedCellsForFit(const std::vector<std::unique_ptr<TCSelectionSet>>& runs, int redraw);
    int QueueCellForFit(TCTableCell* cell, int redraw);
    // Whole tables (every table frame in the text flow when null): empty rows go, every cell is
    // reflowed and fitted, and the cells holding a table follow it.
    void RefitTables(const std::vector<TCFrame*>* tableFrames);
    void RefitEnclosingCells(CZelDoc* doc, TCFrame* tableFrame);
    void FitEnclosingCells(CZelDoc* doc, CTable* table);
    void RemoveEmptyRows(CTable* table);
    // The room the frame holding a table in text gives its pieces, less the heading rows, and
    // that of the frame the text goes on in; 0 when the holding frame is not found.
    int GetContainerRoom(CZelDoc* doc, CTable* table, int32_t& room, int32_t& nextRoom);

    // ---- calculation matrix (tableedit/tablecalc.cpp) ----
    static constexpr int kFormulaTooLongMessage = 21830;
    void BuildCalcMatrix(int force);
    void FreeCalcMatrix();
    // The entry at a grid position, the matrix rebuilt first when the document, the current
    // table or the grid size changed; null outside the grid.
    TCCalcEntry* GetCalcEntry(int row, int column, int requestRecalc);
    void InvalidateCalcMatrix(int force);
    // Makes the cell's text its formula when it looks like one; 1 when it changed.
    int SetCellFormula(TCTableCell* cell);
    // Typing "=NAME(" and a character in a table without calculation switches it on.
    int CheckTypedFormula(TCTableCell* cell);
    int HasChainFormulas();
    void SyncCalcFormulas();
    // Replaces the cell's text by the entry's value in the old text's character attributes.
    int WriteValueToCell(CZelDoc* doc, TCTableCell* cell, const TCCalcEntry& entry);
    // The formula box's text for the cell at a grid position; 256 units or more are refused.
    int ApplyFormulaText(CZelDoc* doc, int row, int column, const QString& text);
    // The anchor (end) cell with its position over the chain and its grid position; zeros for none.
    void SetAnchorCell(TCTableCell* cell);
    void SetEndCell(TCTableCell* cell);
    // With a block selection: the first cell of the first run and the last of the last run.
    void SetAnchorAndEndFromSelection();
    // The first table frame of the anchored frames with the id (-1: any) becomes current; the
    // frame of its cell at (row over the chain, cell in the row).
    TCFrame* GetCellFrameInTable(int row, int cell, int32_t tableId);
    // The caret at the start of that cell of the current table, shown; 0 without cell or caret.
    int MoveCaretToCellOfTable(int row, int cell);
    // After a structural change: anchor and end again, then the matrix rebuilt (or freed when the
    // chain does not calculate).
    void RefreshCalcState(int kind, int reserved, int requestRecalc);

    // ---- cell names (tableedit/cellnames.cpp) ----
    // The A1 name of a grid position of the current grid; empty past the grid.
    QString CellNameFromRowCol(int row, int column) const;
    int FormatCellRange(int firstRow, int firstColumn, int lastRow, int lastColumn, QString& out) const;
    // Reads an A1 name into a 0-based column and row inside the grid (or the block); 1 when valid.
    int ParseCellName(const QString& text, int& column, int& row, int wholeGrid);
    // The column of a name (leading blanks skipped); -1 invalid, -2 empty when allowed.
    int ParseCellColumn(const QString& text, int allowEmpty);
    // The rows of the two names of "A1:B3".
    int ParseCellRangeRows(const QString& text, int& firstRow, int& lastRow);
    // Characters of the cell's text (over its pieces, across linked frames with followFrames),
    // the closing paragraph end not counted.
    int GetCellTextLength(TCTableCell* cell, int followFrames);
    // The text, at most size characters (65534 for 0) of which the last gives way to the end;
    // with skipMarked without what marked text hides.
    int GetCellText(TCTableCell* cell, QString& out, int size, int skipMarked, int followFrames);

    // ---- the table pen (tableedit/tablepen.cpp) ----
    // Commits a finished stroke: splits or draws along it (pencil), merges or clears (eraser), or
    // adds or removes a diagonal. Table edits have no undo records yet: the history is emptied.
    void ApplyPenStroke(TCCellRangeInfo* state, CZelDoc* doc);
    int SplitCellsAlongStroke(TCCellRangeInfo* state);
    int EraseEdgeAlongStroke(TCCellRangeInfo* state);

    TCZelOp* m_operation = nullptr;   // not owned
    CTable* m_firstTablePiece = nullptr; // not owned
    CTable* m_currentTable = nullptr;   // not owned
    int32_t m_currentTableId = -1;
    // 0 no cell block, 1 a block selection, 2 with Ctrl-added runs.
    int32_t m_selectionState = 0;
    int32_t m_idCounter = 0;
    int32_t m_newTableRows = 0;
    int32_t m_newTableColumns = 0;
    int32_t m_lastTableId = 0;
    // What a mouse drag in a table does (115 none) and how a selecting drag builds its block.
    int32_t m_dragOrientation = 115;
    int32_t m_selectionGesture = 0;
    // Edge drag: kind, modifier, start, current, lower and upper limit, page, first and end cell.
    int32_t m_edgeDragKind = 0;
    int32_t m_edgeDragModifier = 0;
    int32_t m_edgeDragStart = 0;
    int32_t m_edgeDragCurrent = 0;
    int32_t m_edgeDragLower = 0;
    int32_t m_edgeDragUpper = 0;
    TCPage* m_edgeDragPage = nullptr;
    TCTableCell* m_edgeDragCell = nullptr;
    TCTableCell* m_edgeDragEndCell = nullptr;
    TCTableCell* m_anchorCell = nullptr; // not owned
    TCTableCell* m_endCell = nullptr;    // not owned
    std::unique_ptr<TCCellRangeInfo> m_rangeInfo;
    int32_t m_newTableWidthKind = 0;
    int32_t m_newTableHeightKind = 0;
    int32_t m_newTableWidth = 0;
    int32_t m_newTableHeight = 0;
    int32_t m_pendingHighlight = 0;
    CTable* m_firstTouchedPiece = nullptr;
    CTable* m_lastTouchedPiece = nullptr;
    std::vector<TCTableCell*> m_fitQueue;
    std::vector<std::unique_ptr<TCSelectionSet>> m_blockRuns;
    std::vector<std::unique_ptr<TCSelectionSet>> m_addedRuns;
    TRect m_blockRect{};
    int32_t m_equalSizeCheck = 0;
    std::unique_ptr<std::vector<TCTableCell*>> m_cellsAbove;
    std::unique_ptr<std::vector<TCTableCell*>> m_cellsBelow;
    // The calculation request block: kind, command code and its twelve words.
    int16_t m_requestKind = 0;
    uint16_t m_requestCommand = 0;
    int32_t m_requestFields[12] = {0, 0, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0};
    // Row-major over the grid: the entry of row r, column c is r × columns + c.
    std::vector<std::unique_ptr<TCCalcEntry>> m_calcMatrix;
    int32_t m_calculation = 0;
    int32_t m_cellTextEdited = 0;
    QString m_rangeText;
    QString m_formulaText;
    int32_t m_resultTable = 0;
    uint32_t m_formulaBarFilled = 0;
    TCGridPosition m_anchorCellPos;
    TCGridPosition m_endCellPos;
    TCGridPosition m_savedAnchorGridPos;
    TCGridPosition m_savedEndGridPos;
    // The grid of the current chain: ascending, distinct, in chain coordinates.
    std::vector<int32_t> m_rowLines;
    std::vector<int32_t> m_columnLines;
    TCGridPosition m_anchorGridPos;
    TCGridPosition m_endGridPos;
    TCGridPosition m_rangeCorners[2] = {{-1, -1}, {-1, -1}};
    int32_t m_gridEnabled = 1;
    int32_t m_copiedTableId = -1;
    int32_t m_copyPresent = 0;
    int32_t m_tableRefreshEnabled = 1;
    TCGridPosition m_copiedRange[2];
    TCGridPosition m_pasteTarget[2];
    TRect m_fillSource{};
    TCTableCell* m_fillAnchor = nullptr;
    TCTableCell* m_fillEnd = nullptr;
    int32_t m_fillPositions[8] = {};
    int32_t m_tickCounter = 0;
    int32_t m_headerState = 0;
    int32_t m_fillKind = 0;
    int32_t m_pasteResult = 0;
    // The line the pencil draws: the tool bar's line colour, kind and width.
    TCCellLine m_penLine;
};

// For the layers below that hold only a document: its manager as the operation object that asked
// last (or the first view's) hands it out; null when no operation object works on the document.
TCTableManager* BoundTableManager(CZelDoc* doc);

// The first table frame of the document carrying the table id, where the table commands look.
TCFrame* FindTableFrameById(CZelDoc* doc, int32_t tableId);

// Set while an HTML import builds tables: a grid build then keeps cells of no extent, which the
// import's later steps still fill.
bool& TableHtmlImportRunning();

// The height a cell frame needs for its content, at least 20 twips (and its minimum height when
// asked); -1 when it cannot be measured (a cell or floating table already 297 m tall).
int32_t MeasureCellContentHeight(CZelDoc* doc, TCPage* page, TCFrame* tableFrame, TCFrame* cellFrame, int minimumHeight);

// The status bar's texts for the caret: in a cell frame, its table is made current and, for a text
// caret without a cell block, the cell text is two blanks and the cell's A1 name; the table text
// is "Table %d" with the current table's id (empty without one).
void CaretCellTexts(TCTableManager& tables, TCFrame* caretFrame, bool textCaret, QString& cell, QString& table);
