// What the table model asks of the table manager beyond the piece look-ups: the grid, fitting,
// the calculation matrix, merging pieces, redraws, the block selection and table copies. The
// manager's subsystem fills these slots; unset, each step does what its caller does without a
// manager (no grid position, nothing queued, nothing redrawn, no calculated value).
//
// One table of callables, filled at start-up; user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "model/modeltypes.h"

class CTable;
class CZelDoc;
class TCFrame;
class TCFrameContent;
class TCLine;
class TCPage;
class TCTableCell;
class TCTableManager;
class TCTableRow;
class TCZelOp;
struct TCClipData;

// A grid position (row line, column line) or a cell position (row over the chain, cell in row).
struct TCGridPosition {
    int32_t row = 0;
    int32_t column = 0;
};

// The value a calculation entry shows and whether the manager marked it as calculated.
struct TCCalcValue {
    QString text;
    int calculated = 0;
};

struct TCTableManagerServices {
    // ---- grid ----
    std::function<bool(TCTableManager&, const TCTableCell*, TCGridPosition&)> getCellGridPos;
    std::function<bool(TCTableManager&, const TCTableCell*, int& first, int& end)> getCellRowSpan;
    std::function<bool(TCTableManager&, const TCTableCell*, int& first, int& end)> getCellColumnSpan;
    // Row index over the chain and cell index in its row.
    std::function<bool(TCTableManager&, const TCTableCell*, TCGridPosition&)> getCellPosition;
    std::function<int(TCTableManager&, const TCTableRow*)> countRowsBefore;
    std::function<TCTableRow*(TCTableManager&, const TCTableRow*)> prevRowInChain;
    std::function<void(TCTableManager&)> buildGrid;
    // The x positions of the column lines and the y positions of the row lines (table-relative).
    std::function<bool(TCTableManager&, std::vector<int32_t>& columns, std::vector<int32_t>& rows)> gridLines;
    std::function<TCTableCell*(TCTableManager&)> getCurrentCell;

    // ---- calculation ----
    std::function<bool(TCTableManager&, int row, int column, TCCalcValue&)> getCalcEntry;
    std::function<void(TCTableManager&)> buildCalcMatrix;

    // ---- creation ----
    // Starts the operation object's table tool, with which a floating table is drawn.
    std::function<void(TCZelOp&)> beginTableTool;

    // ---- pieces, fitting and redraws ----
    // Joins the pieces of a continued table into its first piece; the joined table.
    std::function<CTable*(TCTableManager&, CTable* first, CTable* last)> mergeTablePieces;
    std::function<void(TCTableManager&, TCTableCell*)> queueCellForFit;
    std::function<bool(TCTableManager&)> hasQueuedCells;
    std::function<void(TCTableManager&)> fitQueuedCells;
    // Where fitting starts after a pen edit: kind 1 a grid column, 2 a grid row.
    std::function<void(TCTableManager&, int kind, int line)> setFitStart;
    std::function<void(TCTableManager&)> invalidateCellEdges;
    std::function<void(CZelDoc*, CTable*)> redrawTable;
    // The height a cell frame needs for its text; -1 when it is too tall.
    std::function<int32_t(CZelDoc*, TCPage*, TCFrame* tableFrame, TCFrame* cellFrame, int flag)>
        measureCellContentHeight;
    std::function<void(CZelDoc*, TCTableCell*)> fitCellHeightToText;
    // Stops the timed resize of a dragged edge.
    std::function<void(TCTableManager&)> stopResizeTimer;
    // The calculation headers shown around the current table: released before a table is split,
    // hidden before pieces are merged. Unset, there are none to take down.
    std::function<void(TCTableManager&)> releaseCalcHeaders;
    std::function<void(TCTableManager&)> hideCalcHeaders;

    // ---- selection ----
    // The block selection as one list of cell frames per selection set (empty: no block).
    std::function<std::vector<std::vector<TCFrame*>>(TCTableManager&)> blockSelection;
    // The marked selection runs drawn as outlines (empty: none).
    std::function<std::vector<std::vector<TCFrame*>>(TCTableManager&)> markedRuns;
    // A cell frame was replaced (a pasted cell format changed its picture fill): the block
    // selection and the manager's second list name the new frame from now on.
    std::function<void(TCTableManager&, TCFrame* oldFrame, TCFrame* newFrame)> cellFrameReplaced;

    // ---- copies and clips ----
    std::function<std::unique_ptr<TCFrameContent>(CZelDoc*, CTable*, TCClipData*)> copyTableForClip;
    std::function<std::unique_ptr<TCFrameContent>(CTable*)> cloneTableContent;
    // The clip's kind (1: objects) and its id mode (2: copied tables take new ids). Unset, a clip
    // of kind 2 is the one whose tables take new ids.
    std::function<void(const TCClipData&, int& kind, int& idMode)> clipKindAndIdMode;
    // The piece of a clip being written as HTML that follows a table in the clip.
    std::function<CTable*(CTable*)> nextPieceInClip;

    // ---- macros ----
    std::function<bool()> macrosReplaying;
};
TCTableManagerServices& TableManagerServices();
