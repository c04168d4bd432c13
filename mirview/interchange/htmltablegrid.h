// CHtmlTableGrid: the rectangular grid of slots an HTML table's rows and cells are placed in
// before the table becomes a document table. Every cell gets its columns and rows from its
// position and spans; holes are filled by filler cells and spans that overlap are cut back, so
// every slot belongs to exactly one cell. Single thread.
#pragma once

#include <cstddef>
#include <vector>

class CHtmlCellElement;
class CHtmlElement;

struct CHtmlCellLayout {
    CHtmlCellElement* element = nullptr; // null for a filler
    int firstColumn = -1, firstRow = -1, lastColumn = -1, lastRow = -1;
};

class CHtmlTableGrid {
public:
    // The largest spans a cell keeps (as browsers read them); a row span also ends at the table's
    // last row of cells, so a grid never holds more rows than the table has.
    static constexpr int kMaxColumnSpan = 1000;
    static constexpr int kMaxRowSpan = 65534;

    // Places the cells of the table element's rows (kinds 5 and 4; other children are ignored).
    void Build(const CHtmlElement& table);

    int GetColumnCount() const { return m_columns; }
    int GetRowCount() const { return int(m_slots.size()); }
    // The cell of a slot; null outside the grid.
    const CHtmlCellLayout* GetCell(int column, int row) const;
    // Cells in placing order, fillers after the cells of the table.
    const std::vector<CHtmlCellLayout>& Cells() const { return m_cells; }

private:
    void Occupy(int column, int row, int cell);
    int& Slot(int column, int row) { return m_slots[std::size_t(row)][std::size_t(column)]; }

    std::vector<CHtmlCellLayout> m_cells;
    std::vector<std::vector<int>> m_slots; // cell index per slot, -1 empty
    int m_columns = 0;
};
