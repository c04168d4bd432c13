// Laying out the text of a cell again after it changed, with the edge under the cell following
// the text: down when the text no longer fits, up as far as the other cells on the edge allow.
#include "tableedit/tableflow.h"

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "table/celledgesizer.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"

namespace {

TCTableCell* CellOfFrame(TCFrame* frame)
{
    return frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
}

// A first or middle piece left without lines takes the next piece's first line back when it
// fits between the cell's top and the bottom of the frame holding the table.
void PullBackFromNextPiece(CZelDoc* doc, TCTableCell* cell, TCFrame* frame)
{
    if (frame->GetFirstLine() || !cell->GetTable() || !cell->GetTable()->IsInChain())
        return;
    if (cell->GetPieceState() != TCTableCell::kFirstPiece && cell->GetPieceState() != TCTableCell::kMiddlePiece)
        return;
    TCTableCell* next = TCTableCell::GetNextPiece(doc, cell);
    TCLine* line = next && next->GetFrame() ? next->GetFrame()->GetFirstLine() : nullptr;
    TCFrame* tableFrame = cell->GetTableFrame();
    TCFrame* holder = tableFrame && tableFrame->m_anchorLine ? tableFrame->m_anchorLine->GetFrame() : nullptr;
    if (!line || !holder)
        return;
    const int32_t offset = frame->m_insets.top;
    if (holder->m_rect.bottom - frame->m_rect.top < line->GetHeight() + offset)
        return;
    line->GetOwner()->RemoveLine(line);
    frame->EnsureLineList()->AddHead(line);
    line->SetY(-1);
}

} // namespace

void ReflowCellText(CZelDoc* doc, TCFrame* frame, TCLine* first, TCLine* last, int kind, int flags,
                    fw::Document::Listener* view)
{
    if (!doc || !frame || !first)
        return;
    TCTableCell* cell = CellOfFrame(frame);
    if (LayoutState().bulkOperation || !cell || !cell->GetTable()) {
        ReflowAndRepaint(doc, first, last, flags, view);
        return;
    }
    TCCellEdgeSizer sizer(cell);
    ReflowAndRepaint(doc, first, last, flags, view);
    CTable* table = cell->GetTable();
    if (!table->IsCellEditable(cell))
        return;
    PullBackFromNextPiece(doc, cell, frame);
    TCLine* lastLine = frame->GetLastLine();
    if (!lastLine)
        return;

    int32_t change = 0;
    int32_t pending = 0;
    bool apply = false;
    const bool laidOut = lastLine->GetY() != -1;
    if (kind != 1) {
        if (!laidOut) {
            change = sizer.FitCellHeight();
            apply = change >= 1;
        } else {
            change = sizer.GetFreeSpace(pending);
            apply = !(change >= 0 && pending == 0) && frame->m_textDirection == 0 && (change != 0 || pending != 0);
        }
    } else if (laidOut) {
        // Paragraph spacing changed: a laid-out cell grows only for the space after its last
        // paragraph, and only while its last line does not already end at the cell's bottom.
        const TCParaAttArray* paras = doc->GetParaAttArray();
        const bool spaceAfter = paras && paras->GetAt(lastLine->GetParaAttIndex()).GetSpaceAfter() != 0;
        const int32_t lineBottom = lastLine->GetY() + lastLine->GetDescent();
        const int32_t cellBottom = frame->m_rect.Height() - frame->m_insets.bottom;
        if (lastLine->IsParagraphLast() && spaceAfter && lineBottom != cellBottom)
            change = sizer.FitCellHeight();
        apply = change >= 1;
    } else {
        change = sizer.FitCellHeight();
        if (change == -1) {
            doc->UpdateAllViews(nullptr, 0, {fw::HintKind::Frame, frame});
            return;
        }
        apply = change >= 1;
    }
    if (!apply)
        return;

    TCFrame* tableFrame = table->GetFrame();
    if (tableFrame && tableFrame->GetPage()) {
        sizer.Resize(frame->m_rect.bottom, change, 0, 0, pending);
        ReflowFrame(doc, frame);
        if (table->IsInChain())
            ReflowAroundFrame(doc, tableFrame, true);
    } else {
        RedrawTable(doc, table, 0);
    }
    TCTableManager* m = BoundTableManager(doc);
    if (!m)
        return;
    if (!m->m_currentTable)
        m->SelectTableById(table->GetTableId(), 0, 1);
    else if (m->m_currentTableId == table->GetTableId())
        m->m_currentTable = table;
    m->BuildGrid(1);
    m->InvalidateCellEdges(table, 3, 1);
}
