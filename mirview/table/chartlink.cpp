// The link from a table to a chart made from a block of its cells: the block follows rows and
// columns being inserted and deleted (and those edits being undone), and the table pushes its
// values to the chart after edits. The link lives in memory only.
#include "table/table.h"

#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "tableedit/tablemanager.h"

void CTable::LinkChart(TCFrame* chartFrame, int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn)
{
    m_linkedChartFrame = chartFrame;
    m_chartFirstRow = firstRow;
    m_chartLastRow = lastRow;
    m_chartFirstColumn = firstColumn;
    m_chartLastColumn = lastColumn;
    m_chartPushArmed = 1;
    m_chartRangeRemoved = 0;
}

void CTable::SetChartOrigin(int32_t labelColumn, int32_t labelRow)
{
    m_chartLabelColumn = labelColumn;
    m_chartLabelRow = labelRow;
}

int CTable::StartsAtOrBeforeChartRows(uint8_t, int32_t index, int32_t) const { return index <= m_chartFirstRow; }
int CTable::RemovalCoversChartRows(int32_t index, int32_t count) const
{
    return index <= m_chartFirstRow && index - count - 1 >= m_chartLastRow;
}
int CTable::RemovalEndsInChartRows(int32_t index, int32_t count) const
{
    const int32_t e = index - count - 1;
    return m_chartFirstRow <= e && e <= m_chartLastRow;
}
int CTable::StartsAtOrBeforeChartColumns(uint8_t, int32_t index, int32_t) const { return index <= m_chartFirstColumn; }
int CTable::RemovalCoversChartColumns(int32_t index, int32_t count) const
{
    return index <= m_chartFirstColumn && index - count - 1 >= m_chartLastColumn;
}
int CTable::RemovalEndsInChartColumns(int32_t index, int32_t count) const
{
    const int32_t e = index - count - 1;
    return m_chartFirstColumn <= e && e <= m_chartLastColumn;
}

// A block moves with lines inserted or removed before it, grows or shrinks with lines inside it
// and stays where it is for lines after it, so an edit and its undo cancel out. (Lines inserted
// before a block without a label line used to grow it instead of moving it, and lines inserted
// after it grew it too: insert-then-delete shifted the block.)
void CTable::AdjustLinkedChartRange(uint8_t insertion, uint8_t rows, int32_t index, int32_t count, int restoring)
{
    if (!m_linkedChartFrame)
        return;
    int32_t& first = rows ? m_chartFirstRow : m_chartFirstColumn;
    int32_t& last = rows ? m_chartLastRow : m_chartLastColumn;
    int32_t& label = rows ? m_chartLabelRow : m_chartLabelColumn;
    int32_t& savedLast = rows ? m_savedChartLastRow : m_savedChartLastColumn;
    int32_t& savedLabel = rows ? m_savedChartLabelRow : m_savedChartLabelColumn;
    const int32_t e = index - count - 1; // the last line a removal of -count lines takes away

    if (!insertion) {
        if (index <= first && e >= last) {
            m_chartPushArmed = 0;
            m_chartRangeRemoved = 1;
            return;
        }
        if (m_chartRangeRemoved) {
            m_chartRangeRemoved = 0;
            return;
        }
    }
    if (index <= first) {
        if (first <= e && e <= last) { // a removal from before the block into it
            first = index;
            if (label >= 0) {
                savedLabel = label;
                label = -1;
            }
            last += count;
        } else if (restoring && savedLabel >= 0) {
            first = savedLabel;
            label = savedLabel;
            savedLabel = -1;
            last += count;
        } else {
            // Wholly before the block: it moves. A restored removal that ended just before the
            // block starts at the block's first line, where a removal into it also left it: the
            // block's first line stays there, as it was before that removal.
            if (!(restoring && index == first))
                first += count;
            if (label >= 0)
                label += count;
            last += count;
        }
        return;
    }
    if (index > last && !(restoring && index <= savedLast))
        return; // after the block
    if (insertion) {
        last += count;
        return;
    }
    if (!restoring) { // a removal starting inside the block
        if (savedLast == -1)
            savedLast = last;
        last = e > last ? index - 1 : last + count;
        return;
    }
    if (savedLast >= 0 && index + count - 1 > savedLast)
        last += savedLast - index + 1;
    else
        last += count;
    if (last == savedLast)
        savedLast = -1;
}

// Sends the table's values to the linked chart. The chart-from-table exchange itself comes with
// the chart dialog; until then the push arms itself and makes this table the manager's current one.
void CTable::PushToLinkedChart()
{
    if (!m_linkedChartFrame)
        return;
    if (!m_chartPushArmed) {
        m_chartPushArmed = 1;
        return;
    }
    (void)m_linkedChartFrame->GetContent();
    CZelDoc* doc = m_linkedChartFrame->GetDocument();
    TCTableManager* manager = doc ? doc->GetTableManager() : nullptr;
    if (manager && !manager->m_currentTable && manager->m_currentTableId != m_tableId) {
        manager->m_currentTable = this;
        manager->m_currentTableId = m_tableId;
    }
}
