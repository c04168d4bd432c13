/*
 * Binds the view's frame command numbers to actions on its selected frames, each paired with an
 * enable rule. A handler does not rely on that rule: it runs the same test again before acting,
 * since a command can arrive without its menu state having been refreshed. Data comes from the
 * view's operation object, which may be null, and from the selection it holds. The alignment
 * commands run in a fixed order: test, dialog, undo record, change, push of the record, macro
 * line. The four order commands have a second meaning inside tables, where they move the caret
 * instead.
 */
#include "view/viewframecommands.h"

#include <memory>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "dialogs/framealigndialogs.h"
#include "editing/editstate.h"
#include "editing/framealign.h"
#include "editing/frameorder.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/ui/command.h"
#include "layout/refnodes.h"
#include "model/frame.h"
#include "layout/invalidate.h"
#include "model/line.h"
#include "model/page.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "table/cellrange.h"
#include "tableedit/tablemanager.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"
#include "view/frameupkeep.h"
#include "view/zelview.h"

namespace {

// A null document counts as not writable, so callers may read the document's flags once this has
// passed.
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
    // Frames with neither text nor cells answer at once, without a scan.
    if (!frame->IsTextBearing() && frame->m_type != TCFrame::kTable)
        return false;
    TCCharNodeArray bookmarks(4), notes(4), objects(4);
    // The collector fills three arrays in one pass; only the notes decide here.
    CollectFrameReferenceNodes(doc, frame, &bookmarks, &notes, &objects);
    return notes.GetSize() > 0;
}

// Grouping needs at least two frames, and a single frame with a note reference refuses the whole
// selection.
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

// Goes through the frames in selection order until one decides: a frame that is not floating says
// no, a floating group says yes. Floating frames of other types are passed over, so a selection
// without a group ends in false.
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

// Only the first selected frame is tested; with none there, the answer is no.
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
    // The cast relies on the type test before it: the cell pointer is read for cell text frames
    // alone.
    return frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
}

// With no frame selected, the cell the order commands work from: a cell block's first cell, or
// the cell the caret stands in; null outside tables.
TCTableCell* CommandCell(CZelView* v)
{
    TCZelOp* op = v->GetZelOp();
    TCSelectionSet* sel = Selection(v);
    // Selected frames take precedence. Null here is what sends the order commands on to the
    // stacking order instead of the caret.
    if (!op || (sel && !sel->IsEmpty()))
        return nullptr;
    // When the first run of a cell block leads to no cell, the search goes on with the caret.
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
    // Each case leaves the target null if a row, table or piece is missing, and then the caret
    // stays put. The cell passed in must not be null.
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
    // A table may be cut into pieces, so its end is sought from the last piece: with the caret in
    // the first of two pieces, this goes to the last cell of the second.
    case 4515: {
        CTable* last = table ? GetLastTablePiece(doc, table) : nullptr;
        to = last ? last->GetLastCell() : nullptr;
        break;
    }
    // The handler is bound to 4513-4516 only, so this case is 4516.
    default: to = row ? row->GetLastCell() : nullptr; break;
    }
    TCLine* line = to && to->GetFrame() ? to->GetFrame()->GetFirstLine() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!line || !caret)
        return;
    // The block selection ends before the caret is placed, and only once a target line is certain,
    // so a failed move leaves the block as it was.
    if (TCTableManager* tables = op->GetTableManager(); tables && tables->m_selectionState == 1)
        tables->EndCellSelection(1);
    caret->SetPosition(line, 0, TCCaret::kText, true, true);
    caret->ShowCaret();
}

bool IsChainedTable(TCZelOp* op, TCFrame* f)
{
    return f && f->m_type == TCFrame::kTable && !f->IsFloating() && op->IsAnchorBesideTable(f);
}

// One locked frame, or one with placement mode 1, blocks the command for all. An empty selection
// passes this test; AlignPositions stops when it finds no first frame.
bool CanAlignPositions(CZelView* v)
{
    CZelDoc* doc = v->GetDocument();
    TCSelectionSet* sel = Selection(v);
    if (!Writable(doc) || (doc->m_flags & CZelDoc::kWebLayout) || !sel)
        return false;
    for (TCFrame* f : sel->GetFrames())
        if ((f->m_flags & TCFrame::kFlagLocked) || f->GetPlacementMode() == 1)
            return false;
    return true;
}

// Looks at the first frame alone, the one whose size the dialog starts from. A true result also
// guarantees that this frame exists, which AlignSizes relies on.
bool CanAlignSizes(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    TCFrame* first = sel ? sel->GetFirstFrame() : nullptr;
    return Writable(v->GetDocument()) && !EditState().bulkLoad && first && !(first->m_flags & TCFrame::kFlagLocked);
}

// A single rectangle or rounded rectangle is enough, whatever else is selected.
bool CanDivideIntoGrid(CZelView* v)
{
    TCSelectionSet* sel = Selection(v);
    if (!Writable(v->GetDocument()) || !sel)
        return false;
    for (TCFrame* f : sel->GetFrames())
        if (f->m_type == TCFrame::kRectangle || f->m_type == TCFrame::kRoundRect)
            return true;
    return false;
}

// A table-edge drag still armed with no current table ends before the frames change.
void EndArmedTableDrag(TCZelOp* op)
{
    if (TCTableManager* tables = op->GetTableManager(); tables && !tables->m_currentTable && InputServices().cancelResize)
        InputServices().cancelResize(*tables);
}

// Gives null when the document has no undo manager or is not recording; the callers hand that null
// on to PushFrameRecord.
TCUndoRecord* AlignRecord(CZelDoc* doc, TCSelectionSet* sel)
{
    TCUndoManager* undo = doc->m_undoManager;
    return undo && undo->m_recording ? TCUndoManager::CreatePositionAlignRecord(doc, sel) : nullptr;
}

void AlignPositions(CZelView* v)
{
    TCZelOp* op = v->GetZelOp();
    CZelDoc* doc = v->GetDocument();
    TCSelectionSet* sel = Selection(v);
    if (!op || !sel || !CanAlignPositions(v))
        return;
    EndArmedTableDrag(op);
    TCFrame* first = sel->GetFirstFrame();
    if (!first || !first->IsFloating())
        return;
    TCFramePosDlg dialog;
    // If the low 16 bits are empty, neither direction was chosen and nothing is changed or
    // recorded.
    if (dialog.DoModal() != fw::IDOK || (dialog.m_code & 0xFFFF) == 0)
        return;
    // The record is made while the frames still stand at their old places, and pushed after the
    // move.
    TCUndoRecord* record = AlignRecord(doc, sel);
    AlignFramePositions(*op, sel, dialog.m_code);
    PushFrameRecord(*op, undo::kPositionAlign, record);
    if (MacroRecording()) {
        // Turns one flag into its macro number by its place in the list; no flag, or several
        // together, gives the last argument. Code 0x0204 splits into 0x200, which yields 1, and 4,
        // which yields 4. Code 0x0001 has an empty high byte, so it yields 3 and 0.
        const auto value = [](uint32_t part, const uint32_t (&codes)[4], const int16_t (&values)[4], int16_t other) {
            for (int i = 0; i < 4; ++i)
                if (part == codes[i])
                    return values[i];
            return other;
        };
        const int16_t h = value(dialog.m_code & 0xFF00, {0x100, 0x200, 0x400, 0x800}, {0, 1, 2, 4}, 3);
        const int16_t vv = value(dialog.m_code & 0xFF, {1, 2, 4, 8}, {0, 2, 4, 3}, 1);
        MacroRecordFramePosAlign(h, vv);
    }
}

void AlignSizes(CZelView* v)
{
    TCZelOp* op = v->GetZelOp();
    CZelDoc* doc = v->GetDocument();
    TCSelectionSet* sel = Selection(v);
    if (!op || !sel || !CanAlignSizes(v))
        return;
    TCFrame* first = sel->GetFirstFrame();
    TCPage* page = first->GetPage();
    if (!page)
        return;
    TCFrameSizeDlg dialog;
    dialog.m_width = first->m_rect.Width();
    // Starts with this frame's own height; the loop below adds the pieces that follow. A piece of
    // 300 followed by 200 and 100 offers 600.
    dialog.m_height = first->m_rect.Height();
    // A table continued over pieces offers the height of all of them.
    if (IsChainedTable(op, first))
        if (CTable* table = TableOfFrame(first))
            for (CTable* p = GetNextTablePiece(doc, table); p; p = GetNextTablePiece(doc, p))
                if (TCFrame* pf = p->GetFrame())
                    dialog.m_height += pf->m_rect.Height();
    // The paper size sets the dialog's limits, hence the early return for a frame without a page.
    dialog.m_maxWidth = page->m_paper.m_width;
    dialog.m_maxHeight = page->m_paper.m_height;
    dialog.m_several = sel->GetCount() > 1;
    if (dialog.DoModal() != fw::IDOK)
        return;
    // Passed by address below and read again for the macro, so a value adjusted during the
    // alignment is recorded as adjusted.
    TCFrameSizeParams params{dialog.m_widthMode, dialog.m_heightMode, dialog.m_width, dialog.m_height};
    TCUndoManager* undo = doc->m_undoManager;
    TCUndoRecord* record = undo && undo->m_recording ? TCUndoManager::CreateSizeAlignRecord(doc, sel) : nullptr;
    AlignFrameSizes(*op, sel, &params);
    PushFrameRecord(*op, undo::kSizeAlign, record);
    // A table that the layout cut again: its selection and the history would name pieces that
    // changed under them.
    if (first->m_type == TCFrame::kTable && !first->IsFloating())
        if (CTable* table = TableOfFrame(first); table && GetNextTablePiece(doc, table)) {
            sel->RemoveAll(false);
            // The repainted area reaches 120 units past the frame on each side: left 1000 and
            // right 3000 become 880 and 3120.
            const TRect r = first->m_rect;
            InvalidatePageRect(doc, first->GetPage(), {r.left - 120, r.top - 120, r.right + 120, r.bottom + 120});
            ClearUndoHistory(doc, op);
        }
    if (MacroRecording())
        MacroRecordFrameSizeAlign(int16_t(params.widthMode), params.width, int16_t(params.heightMode), params.height);
}

void DivideIntoGrid(CZelView* v)
{
    TCZelOp* op = v->GetZelOp();
    if (!op || !CanDivideIntoGrid(v))
        return;
    TCGridDivideDlg dialog;
    if (dialog.DoModal() != fw::IDOK)
        return;
    SplitShapesIntoGrid(*op, dialog.m_columns, dialog.m_rows, dialog.m_textBoxes);
}

} // namespace

void AddFrameCommands(CZelView& view, fw::ui::CommandMap& m)
{
    using fw::ui::CmdUI;
    // The handlers keep this plain pointer, so the view must outlive any use of the map.
    CZelView* v = &view;
    m.On(4507, [v](int) {
        TCZelOp* op = v->GetZelOp();
        // The reflow runs only if grouping succeeded, and reads the selection afresh, as grouping
        // may have changed it.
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
        // The table meaning is tried first. It cannot hide the stacking order, because CommandCell
        // gives null while frames are selected.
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
    m.On(4517, [v](int) { AlignPositions(v); });
    m.OnUpdate(4517, [v](CmdUI& ui) { ui.Enable(CanAlignPositions(v)); });
    m.On(4518, [v](int) { AlignSizes(v); });
    m.OnUpdate(4518, [v](CmdUI& ui) { ui.Enable(CanAlignSizes(v)); });
    m.On(4520, [v](int) { DivideIntoGrid(v); });
    m.OnUpdate(4520, [v](CmdUI& ui) { ui.Enable(CanDivideIntoGrid(v)); });
    // One rule serves all four numbers and accepts either meaning, matching the two branches of
    // the handler.
    m.OnUpdateRange(4513, 4516, [v](CmdUI& ui) {
        ui.Enable(CanReorder(v) || (Writable(v->GetDocument()) && CommandCell(v)));
    });
}
