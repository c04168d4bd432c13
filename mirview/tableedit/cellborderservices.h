// What the border lines of a cell block need of the table manager's cell-border operations. The
// manager's subsystem fills these slots; unset, a border change finds no attribute set and
// changes nothing.
//
// One table of callables, filled at start-up; user-interface thread only.
#pragma once

#include <functional>
#include <memory>

class TCTableFormat;
class TCTableManager;

struct TCCellBorderServices {
    // An attribute set that describes the selected cells; null when none can be made.
    std::function<std::unique_ptr<TCTableFormat>(TCTableManager&)> selectionFormat;
    // The set's masked lines (and its second diagonal line) applied to the selected cells and to
    // the facing lines of their neighbours outside the block.
    std::function<void(TCTableManager&, const TCTableFormat&)> applyCellBorders;
};
TCCellBorderServices& CellBorderServices();
