// What replaying a recorded drag of a cell edge needs of the table manager's edge-resizing
// operations. The manager's subsystem fills these slots; while any one the replay calls is unset,
// the replay answers that it could not resize.
//
// One table of callables, filled at start-up; user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tableedit/tableservices.h"

class CTable;
class CZelDoc;
class TCTableCell;
class TCTableManager;

struct TCCellSizeServices {
    // ---- column edges (a vertical line moved sideways by delta from start) ----
    // x snapped to the left or right edge of another cell of the chain within one device pixel.
    std::function<int32_t(TCTableManager&, TCTableCell* cell, int32_t x)> snapColumnEdge;
    // Every cell edge on the line moves; the neighbouring columns change width.
    std::function<void(TCTableManager&, TCTableCell* cell, int32_t start, int32_t delta)> moveColumnLine;
    // Every edge on or right of the line and the table's right edge move.
    std::function<void(TCTableManager&, TCTableCell* cell, int32_t start, int32_t delta)> shiftColumnsRightOf;
    // The edges on or right of the line move in proportion; the table's right edge stays.
    std::function<void(TCTableManager&, TCTableCell* cell, int32_t start, int32_t delta)> scaleColumnsRightOf;
    // Only the edge between the cell and the next cell of its row.
    std::function<void(TCTableManager&, TCTableCell* cell, int32_t delta)> moveSharedVerticalEdge;
    // Only the selected cells' edges on the line and their neighbours' facing edges.
    std::function<void(TCTableManager&, TCTableCell* cell, int32_t start, int32_t delta)> moveSelectedColumnEdge;

    // ---- row edges (a horizontal line moved up or down by delta from start) ----
    // The minimum heights of the cells on the cell's bottom edge, with their grid positions.
    std::function<std::vector<std::pair<TCGridPosition, int32_t>>(TCTableManager&, TCTableCell* cell)>
        saveRowDragHeights;
    // Whether the table may grow by delta (a table that does not continue ends above its page's
    // body bottom).
    std::function<bool(TCTableManager&, CZelDoc*, CTable*, int32_t delta)> canMoveRowEdge;
    // The cell-edge sizer of the cell: moves its bottom edge at start by delta (downward whole,
    // upward as far as the cells on the edge keep their content, the rest as a boundary move).
    std::function<void(TCTableManager&, TCTableCell* cell, int32_t start, int32_t delta)> resizeRowEdge;
    // The rows gathered for the current edge drag moved by delta (nothing without any).
    std::function<void(TCTableManager&, int32_t delta)> moveRowEdgeOfDragRows;

    // ---- both ----
    // A table anchored in the text split again over its pages after its size changed.
    std::function<void(TCTableManager&, CTable*)> applyMouseResize;
};
TCCellSizeServices& CellSizeServices();
