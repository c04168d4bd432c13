#include "view/viewframecommands.h"

#include <memory>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/frameorder.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "layout/refnodes.h"
#include "model/frame.h"
#include "model/line.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "view/frameupkeep.h"
#include "view/zelview.h"

namespace {

bool Writable(const CZelDoc* doc) { return doc && !(doc->m_flags & CZelDoc::kReadOnly); }

TCSelectionSet* Selection(CZelView* v)
{
    TCZelOp* op = v->GetZelOp();
    return op ? op->GetSelection() : nullptr;
}

// A frame whose text holds a note reference cannot go into a group: its notes would lose the
// page they are numbered on.
bool HoldsNoteReference(CZelDoc* doc, TCFrame* frame)
{
    if (!frame->IsTextBearing() && frame->m_type != TCFrame::kTable)
        return false;
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    CollectFrameReferenceNodes(doc, frame, &bookmarks, &notes, &objects);
    return notes.GetSize() > 0;
}

bool CanGroup(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    CZelDoc* doc = v->GetDocument();
    if (!Writable(doc) || !sel || sel->GetCount() < 2)
        return false;
    for (TCFrame* f : sel->GetFrames())
        if (HoldsNoteReference(doc, f))
            return false;
    return true;
}

bool CanUngroup(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    if (!Writable(v->GetDocument()) || !sel)
        return false;
    for (TCFrame* f : sel->GetFrames()) {
        if (!f->IsFloating())
            return false;
        if (f->m_type == TCFrame::kGroup)
            return true;
    }
    return false;
}

bool CanReorder(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    if (!Writable(v->GetDocument()) || !sel)
        return false;
    TCFrame* first = sel->GetFirstFrame();
    return first && first->IsFloating();
}

TCTableCell* CellOfFrame(TCFrame* frame)
{
    return frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
}

// With no frame selected, the cell the order commands work from: a cell block's first cell, or
// the cell the caret stands in; null outside tables.
TCTableCell* CommandCell(CZelView* v)
{
    TCZelOp* op = v->GetZelOp();
    TCSelectionSet* sel = Selection(v);
    if (!op || (sel && !sel->IsEmpty()))
        return nullptr;
    if (TCTableManager* tables = op->GetTableManager();
        tables && tables->m_selectionState == 1 && !tables->m_blockRuns.empty() && tables->m_blockRuns.front())
        if (TCTableCell* cell = CellOfFrame(tables->m_blockRuns.front()->GetFirstFrame()))
            return cell;
    TCCaret* caret = op->GetCaret();
    return caret && caret->m_mode != TCCaret::kNone && caret->m_line ? CellOfFrame(caret->m_line->GetFrame()) : nullptr;
}

// 4513-4516 in a table: the caret to the start of the row's first cell, of the table's first
// cell (over all its pieces), of its last cell, or of the row's last cell.
void MoveCaretInTable(CZelView* v, TCTableCell* cell, int id)
{
    CZelDoc* doc = v->GetDocument();
    TCZelOp* op = v->GetZelOp();
    TCTableRow* row = cell->GetRow();
    CTable* table = cell->GetTable();
    TCTableCell* to = nullptr;
    switch (id) {
    case 4513: to = row ? row->GetFirstCell() : nullptr; break;
    case 4514: {
        CTable* first = table ? GetFirstTablePiece(doc, table) : nullptr;
        to = first ? first->GetFirstCell() : nullptr;
        break;
    }
    case 4515: {
        CTable* last = table ? GetLastTablePiece(doc, table) : nullptr;
        to = last ? last->GetLastCell() : nullptr;
        break;
    }
    default: to = row ? row->GetLastCell() : nullptr; break;
    }
    TCLine* line = to && to->GetFrame() ? to->GetFrame()->GetFirstLine() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!line || !caret)
        return;
    if (TCTableManager* tables = op->GetTableManager(); tables && tables->m_selectionState == 1)
        tables->EndCellSelection(1);
    caret->SetPosition(line, 0, TCCaret::kText, true, true);
    caret->ShowCaret();
}

} // namespace

void AddFrameCommands(CZelView& view, fw::ui::CommandMap& m)
{
    using fw::ui::CmdUI;
    CZelView* v = &view;
    m.On(4507, [v](int) {
        TCZelOp* op = v->GetZelOp();
        if (op && CanGroup(v) && GroupFrames(*op))
            ReflowAroundSelectedFrames(v->GetDocument(), op->GetSelection());
    });
    m.OnUpdate(4507, [v](CmdUI& ui) { ui.Enable(CanGroup(v)); });
    m.On(4508, [v](int) {
        TCZelOp* op = v->GetZelOp();
        if (op && CanUngroup(v) && UngroupFrames(*op))
            ReflowAroundSelectedFrames(v->GetDocument(), op->GetSelection());
    });
    m.OnUpdate(4508, [v](CmdUI& ui) { ui.Enable(CanUngroup(v)); });
    m.OnRange(4513, 4516, [v](int id) {
        TCZelOp* op = v->GetZelOp();
        if (TCTableCell* cell = CommandCell(v); cell && Writable(v->GetDocument())) {
            MoveCaretInTable(v, cell, id);
            return;
        }
        if (!op || !CanReorder(v))
            return;
        switch (id) {
        case 4513: BringToFront(*op); break;
        case 4514: BringForward(*op); break;
        case 4515: SendBackward(*op); break;
        default: SendToBack(*op); break;
        }
    });
    m.OnUpdateRange(4513, 4516, [v](CmdUI& ui) {
        ui.Enable(CanReorder(v) || (Writable(v->GetDocument()) && CommandCell(v)));
    });
}
