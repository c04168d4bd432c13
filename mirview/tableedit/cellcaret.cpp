/*
 * Moves the text caret to the start of the cell at a grid row and column, and records that cell
 * and its grid position as the manager's anchor.
 */
#include "caret/caret.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/line.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"

int TCTableManager::MoveCaretToCell(int rowIndex, int cellIndex, bool startRowsOnly)
{
    TCCaret* caret = m_operation ? m_operation->GetCaret() : nullptr;
    if (!m_currentTable || !caret || rowIndex < 0 || cellIndex < 0)
        return -1;
    // Cell, frame and line are resolved before anything changes, so a -1 answer leaves caret and
    // anchor as they were.
    TCTableCell* cell = startRowsOnly ? GetStartCellAtGrid(rowIndex, cellIndex) : GetCellAtGrid(rowIndex, cellIndex);
    TCFrame* frame = cell ? cell->GetFrame() : nullptr;
    TCLine* line = frame ? frame->GetFirstLine() : nullptr;
    if (!line)
        return -1;
    // Hidden while still in block mode, because SetPosition below asks for text mode.
    if (m_selectionState == 1 && caret->m_mode == TCCaret::kBlock)
        caret->HideCaret();
    caret->SetPosition(line, 0, TCCaret::kText, true, true);
    caret->ShowCaret();
    m_anchorCell = cell;
    if (!GetCellGridPos(m_anchorGridPos, cell))
        m_anchorGridPos = {0, 0};
    return frame->m_id;
}
