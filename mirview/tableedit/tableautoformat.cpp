/*
 * Fits the cell heights of a whole table chain through the manager's FitChainCells, either
 * directly or as the automatic format of the current table.
 */
#include "tableedit/tableautoformat.h"

#include "caret/caret.h"
#include "editing/zelop.h"
#include "layout/textwrap.h"
#include "tableedit/tablemanager.h"

void FitWholeChain(TCTableManager& manager, CTable* table)
{
    if (!manager.GetDocument() || !table)
        return;
    manager.FitChainCells(table, 1);
}

void ApplyAutoFormat(TCTableManager& manager, CZelDoc* doc)
{
    if (!doc || !manager.m_currentTable)
        return;
    TCWaitCursorScope wait;
    TCCaret* caret = manager.m_operation ? manager.m_operation->GetCaret() : nullptr;
    const bool inCell = caret && manager.GetCaretCell();
    // Without the caret in a cell and without a block there is nothing to format.
    if (!inCell && manager.m_selectionState == 0)
        return;
    // Hidden before the fitting, which can move the cell under the caret, and shown again
    // afterwards.
    if (inCell)
        caret->HideCaret();
    FitWholeChain(manager, manager.m_currentTable);
    if (inCell)
        caret->ShowCaret();
}
