// Descriptions of a set of cells that survive edits: TCCellRangeInfo holds the grid corners of a
// cell block and, while the table pen is used, the stroke; TCCellSelSnapshot records a block
// selection as runs of cells by their position in the table chain, with the cells the selection
// touches, for the undo records of table edits. Also ClearUndoHistory. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/modeltypes.h"

class CZelDoc;
class TCFrame;
class TCTableCell;
class TCTableManager;
class TCZelOp;

class TCCellRangeInfo {
public:
    enum Stroke : uint8_t { kNone = 0, kVertical = 1, kHorizontal = 2, kFalling = 3, kRising = 4 };
    enum PenMode : uint8_t { kErase = 0, kDraw = 1, kDrawAlongEdge = 2 };

    TCCellRangeInfo() { Reset(); }
    virtual ~TCCellRangeInfo() = default;

    void Reset();
    // Fills the grid corners of the manager's block selection (or of the caret cell); 0 without a
    // manager, a bound operation object, or when a cell has no grid place.
    int Capture(TCTableManager* manager, int spanEnd);

    TPoint m_start;
    TPoint m_end;
    int32_t m_firstRow = 0;
    int32_t m_firstColumn = 0;
    int32_t m_lastRow = 0;
    int32_t m_lastColumn = 0;
    TCTableCell* m_startCell = nullptr;
    TCTableCell* m_endCell = nullptr;
    uint8_t m_stroke = kNone;
    uint8_t m_penMode = kDraw;
    int32_t m_nearFirstEdge = 0;
    // Cells merged away by an eraser stroke.
    std::vector<TCTableCell*> m_removedCells;
};

class TCCellSelSnapshot {
public:
    struct Run {
        int32_t row = 0;   // row position over all pieces of the chain
        int32_t cell = 0;  // position of the run's first cell in its row
        int32_t count = 0; // cells in the run
    };

    TCCellSelSnapshot() { Reset(); }
    virtual ~TCCellSelSnapshot() = default;

    void Reset();
    // The manager's block selection as runs; 0 when there is none.
    int Capture(TCTableManager* manager);
    // One list of whole cells and first pieces per given selection set (empty lists dropped).
    int CaptureRuns(TCTableManager* manager, const std::vector<std::vector<TCFrame*>>* sets);
    // The cells that touch the selected area; 0 for missing arguments, no document or no sets.
    int CaptureAffectedCells(TCTableManager* manager, const std::vector<std::vector<TCFrame*>>* sets);

    int32_t m_runCount = 0;
    int32_t m_valueA = 1;
    int32_t m_valueB = 0;
    std::vector<Run> m_runs;
    std::vector<std::vector<TCTableCell*>> m_cellLists;
};

// Empties both undo stacks of the document, or of the manager the operation object leads to;
// 1 when a manager was found.
int ClearUndoHistory(CZelDoc* doc, TCZelOp* op);
