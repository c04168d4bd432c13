/*
 * Makes and replays the undo records for splitting and merging tables, heading rows, cleared cell
 * texts and inserted tables. Records find tables and cells again by id or by position in the
 * chain, since pointers do not survive the layout cutting and joining pieces. What a step takes
 * out of the document, such as a table frame, a text or a formula, is owned by the record until
 * the opposite step puts it back. A replay answers 0 when it cannot go on and 1 after marking the
 * document modified; while one runs, new table records are not pushed.
 */
#include "undo/undotables.h"

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"
#include "caret/selectionset.h"
#include "model/cellformula.h"
#include "undo/undomanager.h"

namespace {

// Null without an operation object or a document, which lets each replay check both with one test
// before it uses op.
TCTableManager* TablesOf(TCZelOp* op) { return op && op->GetDocument() ? op->GetTableManager() : nullptr; }

// The caret after the last character of the last cell of the table's chain.
int PlaceCaretAtChainEnd(TCZelOp* op, CTable* table)
{
    CZelDoc* doc = op->GetDocument();
    CTable* last = GetLastTablePiece(doc, table);
    TCTableCell* cell = nullptr;
    // The visit has no early end, so the variable is left holding the cell visited last.
    if (last)
        last->ForEachCell([&](TCTableCell* c) { cell = c; });
    TCFrame* f = cell ? cell->GetFrame() : nullptr;
    TCLine* line = f ? f->GetLastLine() : nullptr;
    TCCaret* caret = op->GetCaret();
    if (!line || !caret)
        return 0;
    const TCCharNode* end = line->GetLastNode();
    // A closing paragraph break is not counted: a line of 5 nodes ending in a break gives index 4,
    // just before it, and one without a break gives 5.
    const int index = end && end->kind == 0 && end->value == 10 ? line->GetCharCount() - 1 : line->GetCharCount();
    caret->SetPosition(line, std::max(0, index), TCCaret::kText);
    return 1;
}

// The caret into a cell of the chain at (row over the chain, cell index); rows of continued
// pieces only are not counted with startRowsOnly.
int PlaceCaretInCell(TCTableManager& m, const TCGridPosition& at, bool startRowsOnly)
{
    return m.MoveCaretToCell(at.row, at.column, startRowsOnly) >= 0 ? 1 : 0;
}

// The chain from the table on takes the heading-row count and the lock bit.
void SetChainProperties(CZelDoc* doc, int32_t tableId, int32_t headingRows, int32_t locked)
{
    // The walk stops at the first piece with another table id, and an unknown id changes nothing.
    TCFrame* f = FindTableFrameById(doc, tableId);
    for (CTable* p = f ? GetFirstTablePiece(doc, TableOfFrame(f)) : nullptr; p && p->m_tableId == tableId;
         p = GetNextTablePiece(doc, p)) {
        p->m_headingRows = headingRows;
        p->m_flags = (p->m_flags & ~CTable::kLocked) | (locked ? CTable::kLocked : 0);
    }
}

// The reflow starts at the line that anchors the chain's first piece; a table without such a line
// is left as it is.
void Relayout(CZelDoc* doc, CTable* table)
{
    CTable* first = table ? GetFirstTablePiece(doc, table) : nullptr;
    if (TCLine* line = first && first->GetFrame() ? first->GetFrame()->m_anchorLine : nullptr)
        ReflowLines(doc, line, nullptr, 0);
}

// Cells whose text the merge left to be laid out (the first rows pulled back) are laid out, as
// they were before the tables parted.
void LayOutPendingCells(TCTableManager& m, CZelDoc* doc, CTable* table)
{
    for (CTable* p = table ? GetFirstTablePiece(doc, table) : nullptr; p; p = GetNextTablePiece(doc, p))
        p->ForEachCell([&](TCTableCell* c) {
            TCFrame* f = c->GetFrame();
            TCLine* l = f ? f->GetFirstLine() : nullptr;
            // Only the frame's first line is looked at: its bit 0x01 in flag byte 2 stands for the
            // whole cell waiting for layout.
            if (l && (l->GetFlagByte(2) & 0x01)) {
                RecomposeFrameLines(doc, f);
                m.QueueCellForFit(c, 0);
            }
        });
    m.FitQueuedCells(0, 0);
}

// The slot becomes the owner and the undo manager is told that the frame has left the document.
// Anything else the slot still held is deleted by the reset.
void Keep(CZelDoc* doc, std::unique_ptr<TCFrame>& slot, TCFrame* frame)
{
    slot.reset(frame);
    if (frame && doc->m_undoManager)
        doc->m_undoManager->DetachFrame(frame);
}

// Reports the frame as back but leaves the slot owning it. The caller must release the slot once
// the document has taken the frame, or call Keep again if that failed; otherwise the frame would
// have two owners.
TCFrame* GiveBack(CZelDoc* doc, std::unique_ptr<TCFrame>& slot)
{
    if (slot && doc->m_undoManager)
        doc->m_undoManager->ReattachFrame(slot.get());
    return slot.get();
}

// A break is either a plain node of value 10 or a kind 4 node of value 10 with flag 4 set. Flag
// 0x20 rules the second form out, because such a node counts as an anchor in IsAnchorNode.
bool IsParagraphBreak(const TCCharNode* n)
{
    return n && ((n->kind == 0 && n->value == 10) || (n->kind == 4 && n->value == 10 && (n->flags & 4) && !(n->flags & 0x20)));
}

bool IsAnchorNode(const TCCharNode* n) { return n && (n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))); }

// Stays within the line's own list, so the last line of a frame gives null.
TCLine* NextLineOf(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

} // namespace

TCUndoTableFormula::TCUndoTableFormula() = default;
TCUndoTableFormula::TCUndoTableFormula(TCUndoTableFormula&&) noexcept = default;
TCUndoTableFormula::~TCUndoTableFormula() = default;

namespace {

// The cell of a cell frame, looked for in the tables of the anchored lists.
TCTableCell* CellOfFrameId(CZelDoc* doc, int32_t id)
{
    // Body tables are searched before those of the master pages, and the first match wins. The
    // test inside the visitor is needed because ForEachCell goes on after a hit.
    TCTableCell* found = nullptr;
    for (TCFrameList* list : {doc ? doc->GetBodyAnchoredFrames() : nullptr, doc ? doc->GetMasterAnchoredFrames() : nullptr})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f && !found; f = list->GetNext(f))
            if (CTable* t = f->m_type == TCFrame::kTable ? TableOfFrame(f) : nullptr)
                t->ForEachCell([&](TCTableCell* c) {
                    if (!found && c->GetFrame() && c->GetFrame()->m_id == id)
                        found = c;
                });
    return found;
}

} // namespace

void TakeChainFormulas(CZelDoc* doc, CTable* table, TCUndoTableFormulas& out)
{
    for (CTable* p = table ? GetFirstTablePiece(doc, table) : nullptr; p; p = GetNextTablePiece(doc, p)) {
        std::vector<CTable::FormulaEntry> taken;
        p->CollectCellFormulas(&taken, 1);
        // Each formula moves into the list under the id of its cell's frame; an entry whose cell
        // has no frame has no such key and is not listed.
        for (CTable::FormulaEntry& e : taken)
            if (e.cell && e.cell->GetFrame()) {
                TCUndoTableFormula f;
                f.cellFrameId = e.cell->GetFrame()->m_id;
                f.formula = std::move(e.formula);
                out.push_back(std::move(f));
            }
    }
}

// An entry that still holds a formula is one the record owns. Once the cell has its copy the entry
// is emptied, which is how RetakeTableFormulas knows to fetch it again; an entry whose cell is not
// found keeps its formula.
void RestoreTableFormulas(CZelDoc* doc, TCUndoTableFormulas& list)
{
    for (TCUndoTableFormula& f : list)
        if (TCTableCell* cell = f.formula ? CellOfFrameId(doc, f.cellFrameId) : nullptr) {
            cell->CopyFormulaFrom(f.formula.get());
            f.formula.reset();
        }
}

// The counterpart of RestoreTableFormulas: it fills only empty entries, so a formula the record
// already holds is not overwritten.
void RetakeTableFormulas(CZelDoc* doc, TCUndoTableFormulas& list)
{
    for (TCUndoTableFormula& f : list)
        if (TCTableCell* cell = f.formula ? nullptr : CellOfFrameId(doc, f.cellFrameId))
            f.formula = cell->DetachFormula();
}

// False during a replay, so that table commands a replay runs do not record themselves as new
// actions.
bool TableUndoRecording(CZelDoc* doc)
{
    return doc && doc->m_undoManager && doc->m_undoManager->m_recording && !TCUndoManager::IsReplaying();
}

void PushTableRecord(CZelDoc* doc, uint32_t action, std::unique_ptr<TCUndoRecord> record)
{
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    if (!undo || TCUndoManager::IsReplaying())
        return;
    // A change that could not be recorded empties the undo history, since older records rely on
    // positions and ids from before that change.
    if (!record || !undo->PushAction(action, record))
        undo->Clear();
}

// ---- split and merge ----

TCUndoSplitTableRecord::TCUndoSplitTableRecord() = default;
TCUndoSplitTableRecord::~TCUndoSplitTableRecord() = default;
TCUndoMergeTableRecord::TCUndoMergeTableRecord() = default;
TCUndoMergeTableRecord::~TCUndoMergeTableRecord() = default;

// Must run before the split, while the caret still stands in the cell to note. The new table's id
// is not known yet and is not set here.
std::unique_ptr<TCUndoSplitTableRecord> CreateSplitTableRecord(TCTableManager& tables)
{
    TCTableCell* cell = tables.GetCaretCell();
    if (!cell || !cell->GetTable())
        return nullptr;
    auto r = std::make_unique<TCUndoSplitTableRecord>();
    r->m_tableId = cell->GetTable()->m_tableId;
    if (!tables.GetCellPositionInto(cell, r->m_caretCell))
        return nullptr;
    return r;
}

// Must run before the merge: the caret cell and the row count have to describe the first table
// alone.
std::unique_ptr<TCUndoMergeTableRecord> CreateMergeTableRecord(TCTableManager& tables)
{
    TCTableCell* cell = tables.GetCaretCell();
    CZelDoc* doc = tables.GetDocument();
    if (!cell || !cell->GetTable() || !doc)
        return nullptr;
    auto r = std::make_unique<TCUndoMergeTableRecord>();
    r->m_tableId = cell->GetTable()->m_tableId;
    if (!tables.GetCellPositionInto(cell, r->m_caretCell))
        return nullptr;
    // The rows that start cells, over the chain.
    for (int i = 0;; ++i)
        if (!tables.GetRowAt(cell->GetTable(), i, 1)) {
            // The first index without a row is the count. With rows 0 to 2, index 3 fails and 3 is
            // stored, which after the merge is also the index of the first row from the second
            // table.
            r->m_rowCount = i;
            break;
        }
    return r;
}

// Merges the two tables again. The frame the merge frees goes into m_keptFrame for Redo to split
// with, and the formulas return to their cells; this record holds formulas only while the tables
// are split.
int TCUndoSplitTableRecord::Undo(TCZelOp* op)
{
    TCTableManager* m = TablesOf(op);
    if (!m)
        return 0;
    CZelDoc* doc = op->GetDocument();
    op->DeselectAll();
    if (!m->SelectTableById(m_tableId, 0, 1) || !PlaceCaretAtChainEnd(op, m->m_currentTable))
        return 0;
    TCFrame* second = m->MergeTablesWorker(m_newTableId, nullptr);
    if (!second)
        return 0;
    Keep(doc, m_keptFrame, second);
    RestoreTableFormulas(doc, m_formulas);
    // Selecting by id sets the current table afresh after the merge. It is done once more after
    // the layout, which may have cut the table into other pieces, so that the caret position is
    // counted over the present chain.
    if (!m->SelectTableById(m_tableId, 0, 1))
        return 0;
    Relayout(doc, m->m_currentTable);
    LayOutPendingCells(*m, doc, m->m_currentTable);
    m->SelectTableById(m_tableId, 0, 1);
    PlaceCaretInCell(*m, m_caretCell, false);
    m->BuildGrid(1);
    doc->SetModifiedMark(true);
    return 1;
}

int TCUndoSplitTableRecord::Redo(TCZelOp* op)
{
    TCTableManager* m = TablesOf(op);
    if (!m || !m_keptFrame)
        return 0;
    CZelDoc* doc = op->GetDocument();
    op->DeselectAll();
    // The caret goes back to the cell noted before the split, because SplitTableWorker is given an
    // id and a frame but no place to cut.
    if (!m->SelectTableById(m_tableId, 0, 1) || !PlaceCaretInCell(*m, m_caretCell, false))
        return 0;
    TCFrame* kept = GiveBack(doc, m_keptFrame);
    if (!m->SplitTableWorker(m_newTableId, kept)) {
        // The release empties the slot before Keep resets it with the same pointer; resetting a
        // slot that still held the frame would delete it.
        Keep(doc, m_keptFrame, m_keptFrame.release());
        return 0;
    }
    (void)m_keptFrame.release(); // the document owns it again
    RetakeTableFormulas(doc, m_formulas);
    Relayout(doc, m->m_currentTable);
    if (m->SelectTableById(m_newTableId, 0, 1))
        m->SetAnchorCell(m->GetCaretCell());
    m->BuildGrid(1);
    doc->SetModifiedMark(true);
    return 1;
}

// Splits the second table off again, using the frame kept from the merge, then gives it back its
// formulas, heading-row count and lock bit. The first table is selected last, so the caret ends in
// the cell noted before the merge.
int TCUndoMergeTableRecord::Undo(TCZelOp* op)
{
    TCTableManager* m = TablesOf(op);
    if (!m || !m_keptFrame)
        return 0;
    CZelDoc* doc = op->GetDocument();
    op->DeselectAll();
    if (!m->SelectTableById(m_tableId, 0, 1))
        return 0;
    // The first row that came from the second table: the cell under the caret cell's left edge.
    TCTableCell* caretCell = m->GetCellAtGrid(m_caretCell.row, m_caretCell.column);
    TCTableRow* row = m->GetRowAt(m->m_currentTable, m_rowCount, 1);
    if (!caretCell || !row || !row->GetFirstCell())
        return 0;
    // The cell chosen is the one whose span holds the caret cell's left edge, the right end
    // excluded. With the edge at 250 and cells from 0 to 250 and 250 to 500, the second is taken;
    // if none fits, the first cell of the row stays.
    TCTableCell* target = row->GetFirstCell();
    for (TCTableCell* c = target; c; c = c->m_next)
        if (c->GetLeft() <= caretCell->GetLeft() && caretCell->GetLeft() < c->GetRight())
            target = c;
    TCLine* line = target->GetFrame() ? target->GetFrame()->GetFirstLine() : nullptr;
    if (!line || !op->GetCaret())
        return 0;
    // The caret must stand in the second table's first row before the split, since the worker gets
    // no row as an argument.
    op->GetCaret()->SetPosition(line, 0, TCCaret::kText);
    if (!m->SplitTableWorker(m_secondTableId, GiveBack(doc, m_keptFrame))) {
        Keep(doc, m_keptFrame, m_keptFrame.release());
        return 0;
    }
    (void)m_keptFrame.release();
    RestoreTableFormulas(doc, m_formulas);
    SetChainProperties(doc, m_secondTableId, m_headingRows, m_locked);
    // The second table is current until the first is selected again: its grid as the split gave it.
    m->BuildGrid(1);
    Relayout(doc, m->m_currentTable);
    if (!m->SelectTableById(m_tableId, 0, 1))
        return 0;
    PlaceCaretInCell(*m, m_caretCell, false);
    m->BuildGrid(1);
    doc->SetModifiedMark(true);
    return 1;
}

// Repeats the merge from the noted caret cell. Unlike the split record, this one holds the
// formulas while the tables are merged, so they are taken out of the cells here and put back by
// Undo.
int TCUndoMergeTableRecord::Redo(TCZelOp* op)
{
    TCTableManager* m = TablesOf(op);
    if (!m)
        return 0;
    CZelDoc* doc = op->GetDocument();
    op->DeselectAll();
    if (!m->SelectTableById(m_tableId, 0, 1) || !PlaceCaretInCell(*m, m_caretCell, false))
        return 0;
    TCFrame* second = m->MergeTablesWorker(m_secondTableId, nullptr);
    if (!second)
        return 0;
    Keep(doc, m_keptFrame, second);
    RetakeTableFormulas(doc, m_formulas);
    if (!m->SelectTableById(m_tableId, 0, 1))
        return 0;
    Relayout(doc, m->m_currentTable);
    m->SelectTableById(m_tableId, 0, 1);
    PlaceCaretInCell(*m, m_caretCell, false);
    m->BuildGrid(1);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- heading rows ----

std::unique_ptr<TCUndoTableHeadingRecord> CreateTableHeadingRecord(TCTableManager& tables)
{
    CZelDoc* doc = tables.GetDocument();
    CTable* t = tables.m_currentTable;
    CTable* first = doc && t ? GetFirstTablePiece(doc, t) : nullptr;
    if (!first)
        return nullptr;
    auto r = std::make_unique<TCUndoTableHeadingRecord>();
    r->m_tableId = first->m_tableId;
    r->m_headingRows = first->m_headingRows;
    // The caret cell is noted only when no cells are selected; otherwise m_caretInCell is not set
    // here and the replay leaves the caret alone.
    if (TCTableCell* cell = tables.m_selectionState ? nullptr : tables.GetCaretCell())
        r->m_caretInCell = tables.GetCellPositionInto(cell, r->m_caretCell);
    return r;
}

// Serves undo and redo by exchange: with 2 in the record and 0 on the table, the table gets 2 and
// the record keeps 0 for the next replay.
int TCUndoTableHeadingRecord::ReplayTableHeading(TCZelOp* op)
{
    TCTableManager* m = TablesOf(op);
    if (!m)
        return 0;
    CZelDoc* doc = op->GetDocument();
    op->DeselectAll();
    if (!m->SelectTableById(m_tableId, 0, 1) || !m->m_currentTable)
        return 0;
    CTable* first = GetFirstTablePiece(doc, m->m_currentTable);
    TCLine* anchor = first && first->GetFrame() ? first->GetFrame()->m_anchorLine : nullptr;
    TCFrame* holder = anchor ? anchor->GetFrame() : nullptr;
    if (!holder)
        return 0;
    const int32_t noted = first->m_headingRows;
    // Only a table anchored in body text is joined and laid out anew. In any other holder the
    // count is simply written to each piece.
    if (holder->m_type == TCFrame::kBodyText) {
        // Joined and given the count; the layout cuts it again with the new heading rows.
        m->SetHeadingRowsOnChain(m_headingRows);
        m->BuildGrid(1);
        Relayout(doc, m->m_currentTable);
    } else {
        for (CTable* p = first; p; p = GetNextTablePiece(doc, p))
            p->m_headingRows = m_headingRows;
    }
    if (m_caretInCell && m->SelectTableById(m_tableId, 0, 1))
        PlaceCaretInCell(*m, m_caretCell, false);
    m_headingRows = noted;
    doc->SetModifiedMark(true);
    return 1;
}

// ---- cleared cell texts ----

TCUndoClearCellTextRecord::TCUndoClearCellTextRecord() = default;
TCUndoClearCellTextRecord::~TCUndoClearCellTextRecord() = default;

namespace {

// These two bits of the frame flags travel with the text; the replay exchanges them and leaves the
// other flags untouched.
constexpr uint32_t kAlignmentBits = 0x0C;

// True also for a missing frame or one without lines, so a caller that needs a text must check the
// line list itself.
bool KeepsText(const TCFrame* f)
{
    const TCLineList* lines = f ? f->GetLineList() : nullptr;
    for (const TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (!l->GetCharNode(uint16_t(i))->IsText())
                return false;
    return true;
}

// The cell's text out, a line like the last of it (its last node, its paragraph) left in.
std::unique_ptr<TCLineList> TakeCellText(CZelDoc* doc, TCTableCell* cell)
{
    TCFrame* f = cell->GetFrame();
    TCLineList* old = f ? f->GetLineList() : nullptr;
    TCLine* last = old ? old->GetLast() : nullptr;
    if (!last)
        return nullptr;
    auto fresh = std::make_unique<TCLineList>();
    // The copy keeps the last line's own settings but gets a new node array with just the closing
    // node: a cell of three lines ending in a paragraph break becomes one line holding that break.
    // It is made before TakeContent hands the old lines over.
    auto* line = new TCLine(*last);
    line->SetNodes(std::make_unique<TCCharNodeArray>(10));
    if (const TCCharNode* end = last->GetLastNode())
        line->GetNodes()->Add(*end);
    line->SetY(-1);
    fresh->AddTail(line);
    std::unique_ptr<TCFrameContent> taken = f->TakeContent();
    f->SetContent(std::move(fresh));
    RecomposeFrameLines(doc, f);
    // The content taken is the line list read at the top of the function, which is why the cast
    // down holds.
    return std::unique_ptr<TCLineList>(static_cast<TCLineList*>(taken.release()));
}

} // namespace

std::unique_ptr<TCUndoClearCellTextRecord> RecordClearCellText(TCTableManager& tables)
{
    CZelDoc* doc = tables.GetDocument();
    if (!doc || tables.m_selectionState != 1 || tables.m_blockRuns.empty())
        return nullptr;
    // All cells are checked before any is emptied, so a null answer means the document has not
    // changed. A continued cell, or one with anything but text nodes, refuses the whole selection.
    std::vector<std::vector<TCTableCell*>> cells;
    for (auto& run : tables.m_blockRuns) {
        cells.emplace_back();
        for (TCFrame* f : run ? run->GetFrames() : std::vector<TCFrame*>{}) {
            auto* cell = f ? static_cast<TCTableCell*>(f->m_tableCell) : nullptr;
            if (!cell || cell->IsContinued() || !KeepsText(f) || !f->GetLineList())
                return nullptr;
            cells.back().push_back(cell);
        }
    }
    auto r = std::make_unique<TCUndoClearCellTextRecord>();
    TCTableCell* anchor = cells.front().empty() ? nullptr : cells.front().front();
    r->m_tableId = anchor && anchor->GetTable() ? anchor->GetTable()->m_tableId : -1;
    r->m_selectionMode = tables.m_selectionState;
    for (auto& run : cells) {
        r->m_cells.emplace_back();
        for (TCTableCell* cell : run) {
            // The ids are grouped by run, while texts, formulas and alignments are flat lists in
            // the same order. With runs of 2 and 3 cells, the first cell of the second run has
            // index 2 in the flat lists.
            r->m_cells.back().push_back(cell->GetFrame()->m_id);
            r->m_texts.push_back(TakeCellText(doc, cell));
            r->m_formulas.push_back(cell->DetachFormula());
            r->m_alignments.push_back(cell->GetFrame()->m_flags & kAlignmentBits);
            // The cells are only queued; the caller has to have them fitted once the record is
            // made.
            tables.QueueCellForFit(cell, 0);
        }
    }
    return r;
}

// Undo and redo are the same exchange: each cell's present text, formula and alignment bits go
// into the record as the recorded ones go into the cell.
int TCUndoClearCellTextRecord::ReplayClearCellText(TCZelOp* op)
{
    TCTableManager* m = TablesOf(op);
    if (!m)
        return 0;
    CZelDoc* doc = op->GetDocument();
    if (!m->SelectTableById(m_tableId, 0, 1))
        return 0;
    // Every cell must be there before anything changes.
    std::vector<TCTableCell*> cells;
    for (const auto& run : m_cells)
        for (int32_t id : run) {
            TCTableCell* cell = CellOfFrameId(doc, id);
            if (!cell || !cell->GetFrame())
                return 0;
            cells.push_back(cell);
        }
    for (size_t i = 0; i < cells.size() && i < m_texts.size(); ++i) {
        TCFrame* f = cells[i]->GetFrame();
        // The present text is taken out first and held aside, because the record's place for it is
        // free only after its own text has moved into the frame.
        std::unique_ptr<TCFrameContent> now = f->TakeContent();
        if (m_texts[i])
            f->SetContent(std::move(m_texts[i]));
        m_texts[i].reset(static_cast<TCLineList*>(now.release()));
        std::unique_ptr<TCCellFormula> formula = cells[i]->DetachFormula();
        if (m_formulas[i])
            cells[i]->ReplaceFormula(std::move(m_formulas[i]));
        m_formulas[i] = std::move(formula);
        if (i < m_alignments.size()) {
            const uint32_t now = f->m_flags & kAlignmentBits;
            f->m_flags = (f->m_flags & ~kAlignmentBits) | m_alignments[i];
            m_alignments[i] = now;
        }
        RecomposeFrameLines(doc, f);
        m->QueueCellForFit(cells[i], 0);
    }
    m->FitQueuedCells(0, 0);
    m->BuildGrid(1);
    Relayout(doc, m->m_currentTable);
    doc->SetModifiedMark(true);
    return 1;
}

// ---- inserted table ----

TCUndoInsertTableRecord::TCUndoInsertTableRecord() = default;
TCUndoInsertTableRecord::~TCUndoInsertTableRecord() = default;

// Must be called once the table frame exists, as its table id is noted. The place is stored as a
// position key, and a place the key cannot express gives null.
std::unique_ptr<TCUndoInsertTableRecord> CreateInsertTableRecord(CZelDoc* doc, TCFrame* tableFrame, TCLine* line,
                                                                 int index)
{
    CTable* table = TableOfFrame(tableFrame);
    if (!doc || !tableFrame || !line || !table)
        return nullptr;
    auto r = std::make_unique<TCUndoInsertTableRecord>();
    if (!r->m_anchor.Set(doc, line->GetFrame(), line, index))
        return nullptr;
    r->m_tableId = table->m_tableId;
    return r;
}

// Takes out the breaks before the table, the table's frame and the breaks after it, in that order,
// then lays the text out again. The frame goes to m_keptFrames, where Redo finds it.
int TCUndoInsertTableRecord::Undo(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc || !Usable())
        return 0;
    TCLine* line = nullptr;
    int index = 0;
    if (!m_anchor.Resolve(doc, line, index, false) || !line)
        return 0;
    // A place behind the last node means the start of the next line: index 5 in a line of 5 nodes
    // becomes index 0 one line further.
    if (index >= line->GetCharCount()) {
        line = NextLineOf(line);
        index = 0;
    }
    TCLine* startLine = line;
    // Checked before anything changes: the marks before, the anchor and its table.
    TCLine* anchorLine = line;
    int at = index;
    // Each break before the table ends a line of its own, so with 2 of them the start line and the
    // one after it must end in breaks, and the anchor is the first node of the third line.
    if (m_breaksBefore > 0) {
        for (int k = 0; k < m_breaksBefore; ++k, anchorLine = NextLineOf(anchorLine))
            if (!anchorLine || !IsParagraphBreak(anchorLine->GetLastNode()))
                return 0;
        at = 0;
    }
    const TCCharNode* node = anchorLine ? anchorLine->GetCharNode(uint16_t(at)) : nullptr;
    if (!IsAnchorNode(node))
        return 0;
    // The anchor node's value is the id of its frame; the table id is compared as well, so another
    // table now standing at this place is not removed.
    TCFrame* frame = doc->FindFrameById(int32_t(node->value), anchorLine);
    CTable* table = TableOfFrame(frame);
    if (!frame || frame->m_type != TCFrame::kTable || !table || table->m_tableId != m_tableId)
        return 0;
    op->DeselectAll();
    TCLine* l = startLine;
    for (int k = 0; k < m_breaksBefore && l; ++k) {
        l->GetNodes()->RemoveAt(l->GetCharCount() - 1);
        l = NextLineOf(l);
    }
    // A table cut over pages since is joined first: its one frame leaves the text, and the
    // layout cuts it again after a redo.
    if (TCTableManager* m = TablesOf(op); m && GetNextTablePiece(doc, table))
        m->MergeTablePieces(table, nullptr);
    if (!RemoveFrameAnchor(doc, anchorLine, at, 1, 1))
        return 0;
    // The frame must forget its line and page before the record keeps it, since the lines can be
    // removed or laid out anew while it is away.
    frame->m_anchorLine = nullptr;
    frame->m_anchorIndex = 0;
    frame->SetPage(nullptr, 5);
    if (doc->m_undoManager)
        doc->m_undoManager->DetachFrame(frame);
    m_keptFrames.emplace_back(frame);
    // The marks after the anchor: the last node of each line from the anchor's on that ends with
    // one; a line left empty goes.
    int left = m_breaksAfter;
    for (TCLine* x = anchorLine; x && left > 0;) {
        // The next line is fetched first, because the current one may be removed below.
        TCLine* next = NextLineOf(x);
        if (!IsParagraphBreak(x->GetLastNode()))
            break;
        x->GetNodes()->RemoveAt(x->GetCharCount() - 1);
        --left;
        // The start line is spared even when empty: the layout starts from it, and it stands in
        // for an anchor line that has been removed.
        if (x->GetCharCount() == 0 && x != startLine) {
            if (x == anchorLine)
                anchorLine = nullptr;
            RemoveEmptyLine(x, doc->m_caret, false);
        }
        x = next;
    }
    if (!anchorLine)
        anchorLine = startLine;
    // A line the anchor leaves empty goes, unless it is the frame's only one.
    if (anchorLine != startLine && anchorLine->GetCharCount() == 0) {
        RemoveEmptyLine(anchorLine, doc->m_caret, false);
        anchorLine = startLine;
    }
    // The layout begins one line earlier when there is one, so that line is composed against the
    // changed text too.
    TCLine* from = startLine->GetOwner() ? startLine->GetOwner()->GetPrevLine(startLine) : nullptr;
    anchorLine->SetFlagByte(2, uint8_t(anchorLine->GetFlagByte(2) | 0x01));
    ReflowLines(doc, from ? from : startLine, nullptr, 0);
    if (TCCaret* caret = op->GetCaret()) {
        TCLine* cl = nullptr;
        int ci = 0;
        if (m_anchor.Resolve(doc, cl, ci, true))
            caret->SetPosition(cl, ci, TCCaret::kText);
    }
    doc->SetModifiedMark(true);
    return 1;
}

// Puts the breaks and the kept table frames back into a single line and lets the layout divide it.
// Needs the frames a former Undo left in the record.
int TCUndoInsertTableRecord::Redo(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc || !Usable() || m_keptFrames.empty())
        return 0;
    TCLine* line = nullptr;
    int index = 0;
    if (!m_anchor.Resolve(doc, line, index, false) || !line)
        return 0;
    op->DeselectAll();
    if (index >= line->GetCharCount() && NextLineOf(line)) {
        line = NextLineOf(line);
        index = 0;
    }
    // The new breaks take the attribute of the node they are put in front of, or 0 at the end of
    // the text.
    const TCCharNode* here = line->GetCharNode(uint16_t(index));
    const uint16_t attr = here ? here->attr : 0;
    TCCharNodeArray* nodes = line->GetNodes();
    nodes->InsertAt(index, MakeCharNode(10, attr, 0), m_breaksBefore);
    // The anchor follows the leading breaks: from index 4 with 1 break it goes to 5, and after one
    // frame the trailing breaks start at 6.
    int at = index + m_breaksBefore;
    // The table and its pieces stand in one line again; the layout cuts the table anew.
    for (auto& kept : m_keptFrames) {
        // From here on the document owns the frame, so the record's pointer is released and the
        // emptied list is cleared after the loop.
        TCFrame* f = kept.release();
        if (doc->m_undoManager)
            doc->m_undoManager->ReattachFrame(f);
        op->InsertFrameAnchor(line, at++, f, false, 0, TCFrame::kNoZOrder);
    }
    m_keptFrames.clear();
    nodes->InsertAt(at, MakeCharNode(10, attr, 0), m_breaksAfter);
    // The line is marked for layout, as in Undo; it now holds breaks in its middle that have to
    // end lines of their own.
    line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
    TCLine* from = line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr;
    ReflowLines(doc, from ? from : line, nullptr, 0);
    doc->SetModifiedMark(true);
    return 1;
}
