/*
 * Turns the row and cell children of a table element into a matrix of slots, each an index into
 * one list of cell layouts. Build works in a fixed order: it places the cells row by row through
 * Occupy, pads the rows to one width, shortens spans that lost slots, then fills what is still
 * empty. Slot checks no bounds, so the padding has to come before the passes that read whole
 * rectangles. GetCell is the checked way in; its pointers go into the cell list and end with the
 * next Build.
 */
#include "interchange/htmltablegrid.h"

#include <algorithm>

#include "interchange/htmlelement.h"
#include "interchange/htmltableelements.h"

const CHtmlCellLayout* CHtmlTableGrid::GetCell(int column, int row) const
{
    // The row is tested before it indexes m_slots for the column test, so the order of these
    // conditions matters.
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= int(m_slots[size_t(row)].size()))
        return nullptr;
    const int index = m_slots[size_t(row)][size_t(column)];
    return index < 0 ? nullptr : &m_cells[size_t(index)];
}

// Grows the matrix just far enough for this slot, so rows may differ in length during placing. New
// slots start at -1 because 0 is a real cell index. A slot that is already held is overwritten:
// the later cell wins.
void CHtmlTableGrid::Occupy(int column, int row, int cell)
{
    if (int(m_slots.size()) <= row)
        m_slots.resize(size_t(row) + 1);
    std::vector<int>& r = m_slots[size_t(row)];
    if (int(r.size()) <= column)
        r.resize(size_t(column) + 1, -1);
    r[size_t(column)] = cell;
}

void CHtmlTableGrid::Build(const CHtmlElement& table)
{
    m_cells.clear();
    m_slots.clear();
    m_columns = 0;
    std::vector<const CHtmlElement*> rows;
    for (int i = 0; i < table.GetChildCount(); ++i) {
        const CHtmlElement* row = table.GetChild(i);
        if (row->kind != HEK_ROW)
            continue;
        bool hasCell = false;
        for (int c = 0; c < row->GetChildCount() && !hasCell; ++c)
            hasCell = row->GetChild(c)->kind == HEK_CELL;
        // A row of text only adds no grid row.
        if (hasCell)
            rows.push_back(row);
    }
    const int rowCount = int(rows.size());
    for (int r = 0; r < rowCount; ++r) {
        const CHtmlElement* row = rows[size_t(r)];
        int column = 0;
        for (int i = 0; i < row->GetChildCount(); ++i) {
            if (row->GetChild(i)->kind != HEK_CELL)
                continue;
            auto* element = static_cast<CHtmlCellElement*>(row->GetChild(i));
            // The first free slot of the row from the column on.
            while (r < GetRowCount() && column < int(m_slots[size_t(r)].size()) && Slot(column, r) >= 0)
                ++column;
            const int colspan = std::clamp(element->colspan, 1, kMaxColumnSpan);
            // Spans of zero or less become 1. A rowspan of 5 in the first of two rows becomes
            // min(5, 2 - 0) = 2, so Occupy makes no row beyond those collected.
            const int rowspan = std::min(std::clamp(element->rowspan, 1, kMaxRowSpan), rowCount - r);
            CHtmlCellLayout cell;
            cell.element = element;
            cell.firstColumn = column;
            cell.firstRow = r;
            cell.lastColumn = column + colspan - 1;
            cell.lastRow = r + rowspan - 1;
            const int index = int(m_cells.size());
            m_cells.push_back(cell);
            // The place is written into the element too, so Build changes the tree although the
            // table is passed as const.
            element->column = column;
            element->row = r;
            for (int y = cell.firstRow; y <= cell.lastRow; ++y)
                for (int x = cell.firstColumn; x <= cell.lastColumn; ++x)
                    Occupy(x, y, index);
            // Only the first slot was known to be free; a wide cell may have run over slots held
            // by a span from above.
            column += colspan;
        }
    }
    for (const std::vector<int>& r : m_slots)
        m_columns = std::max(m_columns, int(r.size()));
    for (std::vector<int>& r : m_slots)
        r.resize(size_t(m_columns), -1);

    // Overlaps: where a later cell took one of its slots, an earlier cell ends in the row above
    // and leaves its slots from there down. A cell's first row is never taken (later cells start
    // below it or to its right), so every cell keeps at least that row.
    for (int index = 0; index < int(m_cells.size()); ++index) {
        CHtmlCellLayout& cell = m_cells[size_t(index)];
        // Say b spans rows 0 to 2 in column 1 and a later cell takes (1,1). At y = 1 the conflict
        // shows, b gives up (1,2) and its lastRow becomes 0.
        for (int y = cell.firstRow + 1; y <= cell.lastRow; ++y) {
            bool conflict = false;
            for (int x = cell.firstColumn; x <= cell.lastColumn; ++x)
                conflict = conflict || Slot(x, y) != index;
            if (!conflict)
                continue;
            for (int r = y; r <= cell.lastRow; ++r)
                for (int x = cell.firstColumn; x <= cell.lastColumn; ++x)
                    if (Slot(x, r) == index)
                        Slot(x, r) = -1;
            cell.lastRow = y - 1;
            break;
        }
    }

    // Holes: a filler as wide as the empty slots to the right and as tall as those below.
    for (int y = 0; y < GetRowCount(); ++y)
        for (int x = 0; x < m_columns; ++x) {
            if (Slot(x, y) >= 0)
                continue;
            int right = x;
            while (right + 1 < m_columns && Slot(right + 1, y) < 0)
                ++right;
            int bottom = y;
            // The width is settled first; a lower row joins only if all the columns from x to
            // right are empty, which keeps the filler a rectangle.
            auto rowFree = [&](int row) {
                for (int c = x; c <= right; ++c)
                    if (Slot(c, row) >= 0)
                        return false;
                return true;
            };
            while (bottom + 1 < GetRowCount() && rowFree(bottom + 1))
                ++bottom;
            CHtmlCellLayout filler;
            filler.firstColumn = x;
            filler.firstRow = y;
            filler.lastColumn = right;
            filler.lastRow = bottom;
            const int index = int(m_cells.size());
            m_cells.push_back(filler);
            for (int r = y; r <= bottom; ++r)
                for (int c = x; c <= right; ++c)
                    Slot(c, r) = index;
        }
}
