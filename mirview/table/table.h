// The table model: CTable, the content of a table frame (type 15), holds its rows in a
// TCTableRowList; each TCTableRow holds its TCTableCells, and each cell owns a cell frame (type 16,
// or a picture frame for a picture-filled cell) with the cell's text, rectangle and margins, plus
// its border lines, optional diagonal and formula records, height value and flags word.
//
// A table continued over pages is a chain of separate CTable pieces sharing the table id; a cell
// cut by a page end exists once per piece (piece state 1 first, 2 middle, 3 last) and the frames
// of its pieces share a split id (the frame's owner-frame id). The pieces are found from their
// anchors in the text (tableedit/tablechain.h).
//
// Ownership: the table frame owns its CTable; the table owns its row list, the list its rows, a
// row its cells, a cell its frame, diagonal and formula. Links between rows and cells are
// observers. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "model/cellformula.h"
#include "model/framecontent.h"
#include "model/modeltypes.h"
#include "table/cellline.h"

namespace fw {
class Archive;
class DC;
}
class CTable;
class CZelDoc;
class TCFrame;
class TCLine;
class TCPage;
class TCZelOp;
class TCTableRow;
class TCTableRowList;
class TCSelectionSet;
struct TCClipData;
class TCCellRangeInfo;
class TCCellAttrCopy;
struct TCPenEditLog;
struct TCCharNode;
class TCNoteRefArray;

class TCTableCell {
public:
    static constexpr uint32_t kTag = 0x11011901;
    static constexpr uint32_t kFixedSize = 96;
    static constexpr int kReadFailedMessage = 20164;
    // Flags word.
    static constexpr uint16_t kPieceMask = 0x03;
    static constexpr uint16_t kLocked = 0x04;
    static constexpr uint16_t kHeightMode = 0x10;
    enum Piece { kWhole = 0, kFirstPiece = 1, kMiddlePiece = 2, kLastPiece = 3 };

    TCTableCell();
    explicit TCTableCell(TCTableRow* row);
    virtual ~TCTableCell();
    TCTableCell(const TCTableCell&) = delete;
    TCTableCell& operator=(const TCTableCell&) = delete;

    // Links, frame, row, height and flags cleared, no diagonal or formula, the 32-bit value 1.
    void Reset();
    // 1 when the cell has a frame.
    virtual int IsValid() const;

    // ---- accessors ----
    CTable* GetTable() const;
    TCFrame* GetTableFrame() const;
    TCFrame* GetFrame() const { return m_frame.get(); }
    // Gives the cell a frame (owned) and points the frame's owner cell at the cell.
    void SetFrame(std::unique_ptr<TCFrame> frame);
    std::unique_ptr<TCFrame> TakeFrame();
    TCTableRow* GetRow() const { return m_row; }
    void SetRow(TCTableRow* row) { m_row = row; }
    const TRect* GetRect() const;
    const TRect* GetGridBox() const;
    const TRect* GetInnerMargins() const;
    int32_t GetLeft() const;
    int32_t GetTop() const;
    int32_t GetRight() const;
    int32_t GetBottom() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int GetPieceState() const { return m_flags & kPieceMask; }
    void SetPieceState(int state) { m_flags = uint16_t((m_flags & ~kPieceMask) | (state & kPieceMask)); }
    bool IsContinued() const { return GetPieceState() != 0; }
    bool IsLocked() const { return (m_flags & kLocked) != 0; }
    // The cell frame's split id (0 without a frame).
    int32_t GetSplitId() const;
    TCTableCell* GetNextInRow() const;
    TCTableCell* GetPrevInRow() const;
    void SetLeft(int32_t x);
    void SetRight(int32_t x);
    void SetBottom(int32_t y);
    void SetTop(int32_t y);
    // Invalidates the frame's area, 16 pixels wider, in the operation object's view.
    void InvalidateInView(TCZelOp* op) const;
    TCCellLine& Line(int side) { return m_borders.m_lines[side]; }
    const TCCellLine& Line(int side) const { return m_borders.m_lines[side]; }

    // ---- linking ----
    TCTableCell* InsertBefore(TCTableCell* newCell);
    TCTableCell* InsertAfter(TCTableCell* newCell);
    void MoveRowCellsBefore(TCTableRow* row);
    void MoveRowCellsAfter(TCTableRow* row);

    // ---- records ----
    void SetDiagonal(const TCCellDiagonal* record);
    std::unique_ptr<TCCellDiagonal> DetachDiagonal() { return std::move(m_diagonal); }
    TCCellDiagonal* GetDiagonal() const { return m_diagonal.get(); }
    void SetFormulaAndFormat(const QString& formula, const QString& format);
    void CopyFormulaFrom(const TCCellFormula* record);
    void CopyFormulaRecord(const TCCellFormula* record) { CopyFormulaFrom(record); }
    void DeleteFormula() { m_formula.reset(); }
    std::unique_ptr<TCCellFormula> DetachFormula() { return std::move(m_formula); }
    void ReplaceFormula(std::unique_ptr<TCCellFormula> record) { m_formula = std::move(record); }
    TCCellFormula* GetFormula() const { return m_formula.get(); }
    // A calculation entry's 1024-byte text slot: formula text in the first 512 bytes, the format
    // text in the second; freed and cleared without a formula.
    void CopyFormulaToCalcEntry(std::unique_ptr<uint8_t[]>* slot) const;

    // ---- frames and copies ----
    TCFrame* CreateCellFrame(CZelDoc* doc, TCPage* page, const TRect* rect, TCFrame* sourceFrame, int copyGeometry,
                             TCClipData* clip);
    void CopyCellAttributes(CZelDoc* doc, const TCTableCell* source, int copyContent);
    void CopyFrom(CZelDoc* doc, const TCTableCell* source, int copyText, int copyFirstFormat, int copyGeometry,
                  int copyFrame, int copyGraphics, int copyFormula, const TRect* rect, TCClipData* clip,
                  void* clipExtra);
    int CopyFrameFrom(CZelDoc* doc, const TCTableCell* source, int copyText, int copyFirstFormat, int copyGeometry,
                      int copyGraphics, const TRect* rect, TCClipData* clip, void* clipExtra);
    int AbsorbPiece(TCTableCell* other);
    // Lines, diagonal, graphic attributes, picture fill and inner margins from a captured cell
    // format (table/cellattrcopy.cpp); nothing without a document or a copy.
    void ApplyAttrCopy(CZelDoc* doc, const TCCellAttrCopy* copy);

    // ---- pieces of a continued cell (tableedit/tablechain.cpp) ----
    static TCTableCell* GetFirstPiece(CZelDoc* doc, TCTableCell* cell);
    static TCTableCell* GetLastPiece(CZelDoc* doc, TCTableCell* cell);
    static TCTableCell* GetNextPiece(CZelDoc* doc, TCTableCell* cell);
    static TCTableCell* GetPrevPiece(CZelDoc* doc, TCTableCell* cell);
    static TCLine* GetFirstTextLine(CZelDoc* doc, TCTableCell* cell);
    static TCLine* GetLastTextLine(CZelDoc* doc, TCTableCell* cell);
    static int MoveTextToPrevPiece(CZelDoc* doc, TCTableCell* cell);

    // ---- queries (tablequery.cpp) ----
    TCLine* GetFirstLine(CZelDoc* doc);
    TCLine* GetLastLine(CZelDoc* doc);
    int GetText(QString& out, CZelDoc* doc);
    int GetNumericValue(CZelDoc* doc, double& value, int dateMode);

    // ---- note references (tablenotes.cpp) ----
    // The first reference of the kinds (mask) and number (-1 any), forward or backward through
    // the cell's lines (its pieces' too with acrossPieces) and the tables anchored there.
    TCCharNode* FindNoteRef(CZelDoc* doc, int noteKinds, int number, TCFrame** frameOut, int forward,
                            int acrossPieces);
    // Numbers the cell's references of the kind; a middle or last piece returns its piece state.
    int RenumberNotes(CZelDoc* doc, int noteKind, int& number, int& secondNumber, int markLines);

    // ---- heights (tablemeasure.cpp) ----
    // The height the cell needs for one line of its text (its first or last line), at least its
    // height value unless that is only a minimum over pieces; 0 without a line.
    int32_t GetMinContentHeight(CZelDoc* doc, int fromFirstLine, int oneLineMeasure);

    // ---- storage (tablestore.cpp) ----
    void SerializeCellElement(fw::Archive& ar);

    TCTableCell* m_next = nullptr;
    TCTableCell* m_prev = nullptr;
    TCTableRow* m_row = nullptr;
    int32_t m_height = 0;
    uint16_t m_flags = 0;
    TCCellBorderSet m_borders;
    int32_t m_value = 1;
    void* m_pointer = nullptr;

private:
    std::unique_ptr<TCFrame> m_frame;
    std::unique_ptr<TCCellDiagonal> m_diagonal;
    std::unique_ptr<TCCellFormula> m_formula;
};

class TCTableRow {
public:
    static constexpr uint32_t kTag = 0x11011904;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 20164;

    TCTableRow() = default;
    virtual ~TCTableRow();
    TCTableRow(const TCTableRow&) = delete;
    TCTableRow& operator=(const TCTableRow&) = delete;

    // Linked to itself, no cells, no list (the cells are not deleted).
    void Reset();
    // A row of rowList holding n new cells.
    static std::unique_ptr<TCTableRow> CreateWithCells(TCTableRowList* rowList, int n);
    virtual int IsValid() const;

    CTable* GetTable() const;
    TCTableRowList* GetRowList() const { return m_rowList; }
    TCTableCell* GetFirstCell() const { return m_firstCell; }
    TCTableCell* GetLastCell() const;
    void SetFirstCell(TCTableCell* cell);
    int GetCellCount() const;
    TCTableCell* GetCellAt(int i) const;
    int GetCellIndex(const TCTableCell* cell) const;
    TCTableCell* GetNextCell(const TCTableCell* cell, int crossRows) const;
    TCTableCell* GetPrevCell(const TCTableCell* cell, int crossRows) const;
    void SetCellsPage(TCPage* page);

    void InsertCellFirst(TCTableCell* cell);
    void AddCell(TCTableCell* cell);
    TCTableCell* RemoveCell(TCTableCell* cell);
    void InsertRowBefore(TCTableRow* newRow);
    void InsertRowAfter(TCTableRow* newRow);

    TCTableRow* GetNextRow() const;
    TCTableRow* GetPrevRow() const;
    TCTableRow* GetNextRowInChain() const;
    TCTableRow* GetPrevRowInChain() const;
    TCTableRow* GetNextRowAcrossLinked() const;

    // ---- queries (tablequery.cpp) ----
    int32_t GetMinCellHeight() const;
    int32_t GetTotalWidth() const;
    int32_t GetMinCellTop() const;
    // -1 without a document; the largest one-line height of the row's cells (a continued cell
    // from its first piece that gives one).
    int32_t GetMaxFirstLineHeight(CZelDoc* doc) const;
    // The row's height including its continuation in later pieces.
    int32_t GetSpanHeight(int acrossLinked) const;
    // Cells of this row by column, compared relative to their own table frames.
    TCTableCell* FindCellAtX(const TCTableCell* cell) const;
    TCTableCell* FindCellWithSameSpan(const TCTableCell* cell) const;
    TCTableCell* FindCellAtPosition(int32_t x) const;
    // Every middle and last piece of the row's cells, and of the rows of tables in their text.
    void CollectContinuationPieces(std::vector<TCTableCell*>& out) const;
    // The first continued cell whose frame has the split id, from this row on and depth first
    // through tables in the cells' text.
    TCTableCell* FindContinuedCellBySplitId(int32_t splitId, CZelDoc* doc, CTable* table) const;

    // ---- storage (tablestore.cpp) ----
    void SerializeRowElement(fw::Archive& ar);

    TCTableRow* m_prev = this;
    TCTableRow* m_next = this;
    TCTableCell* m_firstCell = nullptr;
    TCTableRowList* m_rowList = nullptr;
};

class TCTableRowList {
public:
    TCTableRowList();
    virtual ~TCTableRowList();
    TCTableRowList(const TCTableRowList&) = delete;
    TCTableRowList& operator=(const TCTableRowList&) = delete;

    CTable* GetOwner() const { return m_owner; }
    void SetOwner(CTable* owner) { m_owner = owner; }
    TCTableRow* GetSentinel() const { return m_sentinel.get(); }

    TCTableRow* GetFirstRow() const;
    TCTableRow* GetLastRow() const;
    TCTableRow* GetNextRow(const TCTableRow* row) const;
    TCTableRow* GetPrevRow(const TCTableRow* row) const;
    TCTableRow* GetNextRowInChain(const TCTableRow* row) const;
    TCTableRow* GetPrevRowInChain(const TCTableRow* row) const;

    void InsertBefore(TCTableRow* row, TCTableRow* newRow);
    void InsertAfter(TCTableRow* row, TCTableRow* newRow);
    void AddHead(TCTableRow* row);
    void AddTail(TCTableRow* row);
    void RemoveRow(TCTableRow* row);
    void DeleteRow(TCTableRow* row);
    void MoveRowsBefore(TCTableRow* row, TCTableRowList& other);
    void MoveRowsAfter(TCTableRow* row, TCTableRowList& other);
    void DeleteAll();

private:
    // Links newRow between before and after and makes this list its owner.
    void Link(TCTableRow* newRow, TCTableRow* before, TCTableRow* after);

    CTable* m_owner = nullptr;
    std::unique_ptr<TCTableRow> m_sentinel;
};

class CTable : public TCFrameContent {
public:
    static constexpr uint32_t kTag = 0x11011900;
    static constexpr uint32_t kFixedSize = 16;
    static constexpr int kReadFailedMessage = 20166;
    static constexpr int32_t kLocked = 0x04;
    static constexpr int kLockedStrokeMessage = 21514;

    CTable();
    ~CTable() override;
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;

    // ---- frame content ----
    void Serialize(fw::Archive& ar) override;
    int IsValid() const override;
    // Binds the table to its frame; a table just read repairs its geometry here.
    void AttachToFrame(TCFrame& frame) override;
    void ForEachPartFrame(const std::function<void(TCFrame&)>& fn) override;
    int32_t GetTableId() const override { return m_tableId; }
    void DrawContent(fw::DC& dc, TCDrawContext& ctx, TCFrame& frame) override;

    // ---- accessors ----
    TCFrame* GetFrame() const { return m_frame; }
    void SetFrame(TCFrame* frame) { m_frame = frame; }
    TCTableRowList& GetRows() { return m_rows; }
    const TCTableRowList& GetRows() const { return m_rows; }
    TCPage* GetPage() const;
    const TRect* GetFrameRect() const;
    void SetFrameRect(const TRect& rect);
    TCTableCell* GetFirstCell() const;
    TCTableCell* GetLastCell() const;
    TCTableRow* GetFirstRow() const { return m_rows.GetFirstRow(); }
    TCTableRow* GetLastRow() const { return m_rows.GetLastRow(); }
    int GetRowCount() const;
    void RemoveRow(TCTableRow* row) { m_rows.RemoveRow(row); }
    bool IsLocked() const { return (m_flags & kLocked) != 0; }
    // Whether the table frame is a piece of a continued table (its table-chain bits).
    bool IsInChain() const;
    // Every cell of this piece in row order.
    template <typename F>
    void ForEachCell(F&& fn) const
    {
        for (TCTableRow* r = m_rows.GetFirstRow(); r; r = m_rows.GetNextRow(r))
            for (TCTableCell* c = r->GetFirstCell(); c;) {
                TCTableCell* next = c->m_next;
                fn(c);
                c = next;
            }
    }

    // ---- queries (tablequery.cpp) ----
    TCTableCell* FindLastCellWithText() const;
    int HasCellFormulas(int wholeChain);
    int HasContinuedCells() const;
    TCTableRow* FindRowByTop(int32_t y) const;
    TCTableCell* FindCellByLeftEdge(int32_t x, int32_t y, int betweenMode) const;
    void CollectCellsOnBottomEdge(std::vector<TCTableCell*>& out) const;
    TCTableCell* HitTestCell(int32_t x, int32_t y, TPoint* position) const;
    void FindPageBreakY(CZelDoc* doc, int32_t& y, int32_t yMin, int limitToTable);

    // ---- heights (tablemeasure.cpp) ----
    int32_t GetMinFirstRowCellHeight(CZelDoc* doc) const;
    int32_t GetFirstRowFixedHeight();
    // The text frame holding a continued table's anchor (through tables nested in cells); its
    // inner top and bottom margins, and those of cells passed through, are added to accumulator.
    static TCFrame* FindContainerFrame(CTable* table, int32_t& accumulator);
    // Cell frames touching or crossing y into crossing, those starting at or below it into below;
    // 0 when a set is missing.
    int PartitionCellsAtY(TCSelectionSet* crossing, TCSelectionSet* below, int32_t y) const;

    // ---- repairs and whole-table walks (tablerepair.cpp) ----
    int IsCellEditable(const TCTableCell* cell) const;
    int CheckStrokeUnlocked(const TCCellRangeInfo* stroke) const;
    void JoinContinuedPieces(CZelDoc* doc);
    struct FormulaEntry {
        TCTableCell* cell = nullptr;
        int32_t zero = 0;
        std::unique_ptr<TCCellFormula> formula;
    };
    void CollectCellFormulas(std::vector<FormulaEntry>* out, int detach);
    int NormalizeGeometry();
    void MoveCellToMatchingRow(TCTableCell* cell);
    int FindFreeSides(TCTableCell* cell, const TRect& frameRect);
    void ExtendCellSide(TCTableCell* cell, int side);

    // ---- the table pen (tablepen.cpp) ----
    // Classifies and snaps the stroke held in state (start cell's rectangle and diagonal flags);
    // the stroke kind (0 none, 1 vertical, 2 horizontal, 3 falling, 4 rising diagonal).
    int TrackPenStroke(uint32_t diagonalFlags, TCCellRangeInfo& state, const TRect& cellRect);
    static int ClassifyStroke(int32_t width, int32_t height, int32_t dx, int32_t dy, int penMode,
                              uint32_t diagonalFlags);
    static int ClassifyStrokeSlope(int32_t width, int32_t height, int32_t dx, int32_t dy, int penMode,
                                   uint32_t diagonalFlags);
    // The eraser's snap of a straight stroke to the nearer edge of its cell.
    static void SnapStrokeToEdge(int kind, TCCellRangeInfo& state, const TRect& cellRect);
    // Splits the cells along a vertical (horizontal) stroke, or gives an edge near the stroke the
    // line; 0 when a log was given and nothing changed.
    int SplitCellsVertically(TCCellRangeInfo& state, TCPenEditLog* log, const TCCellLine& line);
    int SplitCellsHorizontally(TCCellRangeInfo& state, TCPenEditLog* log, const TCCellLine& line);
    // Moves the lines of cell below y (page twips) to newCell, keeping bookmarks whole above.
    void SplitCellText(TCTableCell* cell, TCTableCell* newCell, int32_t y, TCPenEditLog* log);
    void SplitOtherPiecesVertically(TCTableCell* newCell, int32_t splitId, TCCellRangeInfo& state);
    // Merges the cells on both sides of the erased edge, or clears the edge's line.
    int EraseVerticalEdge(TCCellRangeInfo& state, TCPenEditLog* log);
    int EraseHorizontalEdge(TCCellRangeInfo& state, TCPenEditLog* log);
    void MergeCells(TCTableCell* target, TCTableCell* other, TCPenEditLog* log);

    // ---- note references (tablenotes.cpp) ----
    int CollectFootnoteRefs(CZelDoc* doc, TCFrame* body, TCLine* filterLine, TCNoteRefArray& refs, int acrossPieces);
    TCCharNode* FindNoteRef(CZelDoc* doc, int noteKinds, int number, TCFrame** frameOut, int forward, int acrossPieces);
    void RenumberNotes(CZelDoc* doc, int noteKind, int& number, int& secondNumber, int markLines);

    // ---- redraw area (tableedit/tableredraw.cpp) ----
    // The area the table's drawing and shadow cover, worked out afresh from its frame (further out
    // above and to the left for the manager's current table), or widened where the frame left it.
    void ComputeRedrawRect();
    void ExtendRedrawRect();

    // ---- link to a chart (chartlink.cpp) ----
    void LinkChart(TCFrame* chartFrame, int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn);
    void SetChartOrigin(int32_t labelColumn, int32_t labelRow);
    void AdjustLinkedChartRange(uint8_t insertion, uint8_t rows, int32_t index, int32_t count, int restoring);
    void PushToLinkedChart();
    int StartsAtOrBeforeChartRows(uint8_t insertion, int32_t index, int32_t count) const;
    int RemovalCoversChartRows(int32_t index, int32_t count) const;
    int RemovalEndsInChartRows(int32_t index, int32_t count) const;
    int StartsAtOrBeforeChartColumns(uint8_t insertion, int32_t index, int32_t count) const;
    int RemovalCoversChartColumns(int32_t index, int32_t count) const;
    int RemovalEndsInChartColumns(int32_t index, int32_t count) const;
    int HasChartLabelRow() const { return m_chartLabelRow >= 0; }
    int HasChartLabelColumn() const { return m_chartLabelColumn >= 0; }
    int HasSavedChartLabelRow() const { return m_savedChartLabelRow >= 0; }
    int HasSavedChartLabelColumn() const { return m_savedChartLabelColumn >= 0; }

    int32_t m_tableId = -1;
    int32_t m_headingRows = 0;
    int32_t m_flags = 0;
    // The area last known to be covered by the table (page twips); in memory only.
    TRect m_redrawRect{};
    // The link to a chart made from the table; in memory only.
    TCFrame* m_linkedChartFrame = nullptr;
    int32_t m_chartFirstRow = -1;
    int32_t m_chartLastRow = -1;
    int32_t m_chartFirstColumn = -1;
    int32_t m_chartLastColumn = -1;
    int32_t m_chartLabelColumn = -1;
    int32_t m_chartLabelRow = -1;
    int32_t m_savedChartLastRow = -1;
    int32_t m_savedChartLastColumn = -1;
    int32_t m_savedChartLabelRow = -1;
    int32_t m_savedChartLabelColumn = -1;
    int32_t m_chartPushArmed = 1;
    int32_t m_chartRangeRemoved = 0;

private:
    TCTableRowList m_rows;
    TCFrame* m_frame = nullptr;
    bool m_justRead = false;
};

// Reads a cell's text as a number: 1 a number (in value), 2 not a number. Thousands separators,
// currency signs, a percent sign, parentheses for negatives and (dateMode) the year, month and day
// signs are understood; the text is read in the C locale.
int ParseCellNumber(QString text, bool dateMode, double& value);

// The table of a table frame; null for other frames.
CTable* TableOfFrame(TCFrame* frame);
// The cell that owns a cell frame; null for other frames.
TCTableCell* CellOfFrame(const TCFrame* frame);
