// TCCellEdgeSizer moves the horizontal edge under a table cell: how far it may rise without
// cutting the text of any cell on it, how far it must fall for the cell's text, and the move
// itself (cells ending on the edge resized, cells below moved with their laid-out text).
//
// It does not own the cell, frames, table or document. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

class CTable;
class CZelDoc;
class TCFrame;
class TCTableCell;

class TCCellEdgeSizer {
public:
    // The edge keeps this distance below the top of the last row a cell spans.
    static constexpr int32_t kMinInnerRowHeight = 360;

    TCCellEdgeSizer() = default;
    explicit TCCellEdgeSizer(TCTableCell* cell) { SetCell(cell); }
    virtual ~TCCellEdgeSizer() = default;

    void SetCell(TCTableCell* cell);
    // 1 and the row and cell index of the cell (from 0); 0 when it is not in its table.
    int FindCellPosition();
    // How far the edge under the cell must fall for its text; -1 when it fits already.
    int32_t FitCellHeight();
    // How far the edge under the cell may rise (0 or more); limitOfEndingCells the smallest slack
    // of the cells ending exactly on the edge.
    int32_t GetShrinkLimit(int honourMinimum, int32_t& limitOfEndingCells, int skipRowScan);
    // Minus the shrink limit; space loses the limit (never below 0).
    int32_t GetFreeSpace(int32_t& space);
    void Resize(int32_t y, int32_t delta, int setHeights, int32_t extra, int32_t shrink);

    void CollectEdgeCells(int32_t y);
    void MoveEdgeAndBelow(int32_t delta, int setHeights, int32_t extra);
    void ShiftCollectedEdge(int32_t delta);
    void RefitFrameText(TCFrame* frame, int32_t delta);

    CZelDoc* m_doc = nullptr;
    TCFrame* m_tableFrame = nullptr;
    TCFrame* m_cellFrame = nullptr;
    CTable* m_table = nullptr;
    TCTableCell* m_cell = nullptr;
    std::vector<TCTableCell*> m_endingCells;
    std::vector<TCTableCell*> m_startingCells;
    int m_rowIndex = 0;
    int m_cellIndex = 0;

private:
    // The height a cell's text takes (with its inner margins), raised to its height value.
    int32_t ContentHeight(TCTableCell* cell, int32_t frameHeight, int honourMinimum) const;
};
