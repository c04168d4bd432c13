// Dividing tables by command: merging the pieces of a continued table back into its first piece,
// heading rows, splitting a table above a row and merging a table with the next one. The layout
// cuts the result again over the pages.
#include <algorithm>
#include <climits>
#include <vector>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "layout/framefit.h"
#include "layout/lineedit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"
#include "tableedit/tablesplit.h"
#include "undo/undomanager.h"
#include "undo/undotables.h"

namespace {

// The manager's header state while a merge has taken the calculation headers down.
constexpr int32_t kCalcHeadersHidden = 2;

int32_t TopOfRows(const CTable* t)
{
    int32_t top = INT32_MAX;
    if (TCTableRow* r = t->GetFirstRow())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            top = std::min(top, c->GetTop());
    return top == INT32_MAX ? t->GetFrame()->m_rect.top : top;
}

int32_t BottomOfRows(const CTable* t)
{
    int32_t bottom = INT32_MIN;
    t->ForEachCell([&](TCTableCell* c) { bottom = std::max(bottom, c->GetBottom()); });
    return bottom == INT32_MIN ? t->GetFrame()->m_rect.top : bottom;
}

// Takes the piece's anchor out of its line (the line too when it held nothing else); the frame is
// deleted.
void DropPieceAnchor(CZelDoc* doc, CTable* piece, CTable* previous)
{
    TCFrame* f = piece->GetFrame();
    TCLine* line = f->m_anchorLine;
    if (!line)
        return;
    int at = -1;
    for (int i = 0; i < line->GetCharCount() && at < 0; ++i) {
        const TCCharNode* n = line->GetCharNode(uint16_t(i));
        if (n->IsObject() && int32_t(n->value) == f->m_id)
            at = i;
    }
    if (at < 0)
        return;
    if (line->GetCharCount() == 1)
        DetachTablePieceFromLine(doc, line, previous, doc->m_caret, 0);
    else
        RemoveTablePieceAnchor(doc, line, at, piece, previous, 0);
}

// Marks the line for composing again and takes it off the laid-out state.
void MarkForLayout(TCLine* line)
{
    if (line)
        line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
}

// Gives the pieces of a chain from piece on a new id and no heading rows; cells kept below the
// room of the old heading rows move up to their frame's top.
void RenameChainFrom(CZelDoc* doc, CTable* piece, int32_t oldId, int32_t newId, int32_t lockBit)
{
    for (CTable* p = piece; p && p->m_tableId == oldId;) {
        CTable* next = GetNextTablePiece(doc, p);
        TCFrame* f = p->GetFrame();
        const int32_t gap = TopOfRows(p) - f->m_rect.top;
        if (gap > 0 && p->GetFirstRow()) {
            OffsetRowsFrom(f->GetPage(), p->GetFirstRow(), 0, -gap);
            f->m_rect.bottom -= gap;
        }
        p->m_tableId = newId;
        p->m_headingRows = 0;
        p->m_flags = (p->m_flags & ~CTable::kLocked) | lockBit;
        MarkForLayout(f->m_anchorLine);
        p = next;
    }
}

} // namespace

void TCTableManager::DropContinuedPiecesFromSelection(std::vector<std::unique_ptr<TCSelectionSet>>& runs)
{
    if (!m_currentTable || !m_currentTable->GetFrame() || m_currentTable->GetFrame()->IsFloating())
        return;
    for (auto it = runs.begin(); it != runs.end();) {
        TCSelectionSet* run = it->get();
        for (TCSelectionNode* n = run ? run->GetHead() : nullptr; n;) {
            TCSelectionNode* next = run->GetNext(n);
            auto* cell = n->m_frame ? static_cast<TCTableCell*>(n->m_frame->m_tableCell) : nullptr;
            if (cell && (cell->GetPieceState() == TCTableCell::kMiddlePiece || cell->GetPieceState() == TCTableCell::kLastPiece)) {
                run->Unlink(n);
                delete n;
            }
            n = next;
        }
        if (!run || run->IsEmpty())
            it = runs.erase(it);
        else
            ++it;
    }
}

CTable* TCTableManager::MergeTablePieces(CTable* first, CTable* last)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !first)
        return nullptr;
    if (!last)
        last = GetLastTablePiece(doc, first);
    if (!last || last->m_tableId != first->m_tableId)
        return nullptr;
    if (last == first)
        return first;
    // Headers left standing beside the table would stay where the rows were: they come down
    // before anything moves.
    if (TableManagerServices().hideCalcHeaders) {
        m_headerState = kCalcHeadersHidden;
        TableManagerServices().hideCalcHeaders(*this);
    }
    // A block keeps only the cells that stay: the later pieces of cut cells go with them.
    if (m_selectionState)
        DropContinuedPiecesFromSelection(m_blockRuns);
    m_fitQueue.clear();
    std::vector<CTable*> pieces;
    for (CTable* p = GetNextTablePiece(doc, first); p; p = GetNextTablePiece(doc, p)) {
        pieces.push_back(p);
        if (p == last)
            break;
    }
    TCFrame* ff = first->GetFrame();
    // The ids of the frames this removes are handed to the next cut, which reuses them.
    std::vector<int32_t> gone;
    for (CTable* n : pieces) {
        gone.push_back(n->GetFrame()->m_id);
        n->ForEachCell([&](TCTableCell* c) {
            const int s = c->GetPieceState();
            if (c->GetFrame() && (s == TCTableCell::kMiddlePiece || s == TCTableCell::kLastPiece))
                gone.push_back(c->GetFrame()->m_id);
        });
    }
    ParkPieceFrameIds(doc, gone);
    for (CTable* n : pieces) {
        TCFrame* nf = n->GetFrame();
        if (TCTableRow* firstRow = n->GetFirstRow()) {
            const int32_t top = TopOfRows(n);
            const int32_t height = BottomOfRows(n) - top;
            const int32_t bottom = BottomOfRows(first);
            OffsetRowsFrom(ff->GetPage(), firstRow, ff->m_rect.left - nf->m_rect.left, bottom - top);
            ff->m_rect.bottom = std::max(ff->m_rect.bottom, bottom + height);
            // Cut cells of the first row join their first pieces. Joined, a cell is as tall as its
            // pieces were together, which is rarely what its text needs: note how far the joined
            // cells could shrink, or how far the tallest text overflows.
            std::vector<TCTableCell*> joined;
            int32_t slack = INT32_MAX, shortfall = 0, joinedWidth = 0;
            for (TCTableCell* g = firstRow->GetFirstCell(); g;) {
                TCTableCell* nextCell = g->m_next;
                const int s = g->GetPieceState();
                if (s == TCTableCell::kMiddlePiece || s == TCTableCell::kLastPiece)
                    if (TCTableCell* e = TCTableCell::GetFirstPiece(doc, g); e && e != g) {
                        AbsorbCellPiece(e, g);
                        for (TCTableCell** ref : {&m_anchorCell, &m_endCell, &m_edgeDragCell, &m_edgeDragEndCell})
                            if (*ref == g)
                                *ref = e;
                        firstRow->RemoveCell(g);
                        delete g;
                        if (!first->IsLocked() && !e->IsLocked()) {
                            RecomposeFrameLines(doc, e->GetFrame());
                            const int32_t need = MeasureCellContentHeight(doc, ff->GetPage(), ff, e->GetFrame(), 1);
                            if (need > e->GetHeight())
                                shortfall = std::max(shortfall, need - e->GetHeight());
                            else if (need >= 0)
                                slack = std::min(slack, e->GetHeight() - need);
                        }
                        joined.push_back(e);
                        joinedWidth += e->GetWidth();
                    }
                g = nextCell;
            }
            // When the joined cells make up the whole row, the row is sized to its text and what lies
            // below it moves with it.
            const int32_t delta = shortfall > 0 ? shortfall : slack != INT32_MAX ? -slack : 0;
            if (!joined.empty() && joinedWidth == ff->m_rect.Width() && delta != 0) {
                for (TCTableCell* e : joined)
                    e->SetBottom(e->GetBottom() + delta);
                if (TCTableRow* below = firstRow->GetNextRow())
                    OffsetRowsFrom(ff->GetPage(), below, 0, delta);
                ff->m_rect.bottom += delta;
            }
            for (TCTableCell* e : joined) {
                RecomposeFrameLines(doc, e->GetFrame());
                AlignFrameTextVertically(doc, e->GetFrame(), 1);
            }
            while (TCTableRow* r = n->GetFirstRow()) {
                n->GetRows().RemoveRow(r);
                if (r->GetFirstCell())
                    first->GetRows().AddTail(r);
                else
                    delete r;
            }
        }
        nf->m_rect.bottom = nf->m_rect.top;
        DropPieceAnchor(doc, n, first);
    }
    ff->m_rect.bottom = std::max(ff->m_rect.top, BottomOfRows(first));
    if (!GetNextTablePiece(doc, first) && !GetPrevTablePiece(doc, first))
        first->ForEachCell([](TCTableCell* c) {
            if (c->IsContinued() && c->GetFrame())
                c->GetFrame()->m_ownerFrameId = 0;
            c->SetPieceState(TCTableCell::kWhole);
        });
    MarkForLayout(ff->m_anchorLine);
    if (m_currentTable != first && m_currentTableId == first->m_tableId)
        m_currentTable = first;
    if (m_operation)
        BuildGrid(1);
    return first;
}

void TCTableManager::SetHeadingRowsOnChain(int count)
{
    CZelDoc* doc = GetDocument();
    CTable* first = m_currentTable ? GetFirstTablePiece(doc, m_currentTable) : nullptr;
    if (!first)
        return;
    MergeTablePieces(first, nullptr);
    first->m_headingRows = count;
    m_currentTable = first;
    m_firstTablePiece = first;
}

int TCTableManager::SetHeadingRows()
{
    CZelDoc* doc = GetDocument();
    CTable* t = m_currentTable;
    if (!doc || !t || !t->GetFrame() || t->GetFrame()->IsFloating())
        return 0;
    CTable* first = GetFirstTablePiece(doc, t);
    int count = 0;
    if (first->m_headingRows == 0) {
        // With a block selected the heading ends at the row where the block's last run starts,
        // otherwise at the caret's row.
        TCTableCell* mark = nullptr;
        if (m_selectionState && !m_blockRuns.empty() && m_blockRuns.back())
            if (TCFrame* f = m_blockRuns.back()->GetFirstFrame(); f && f->m_tableCell)
                mark = static_cast<TCTableCell*>(f->m_tableCell);
        if (!mark)
            mark = m_anchorCell && m_selectionState ? m_anchorCell : GetCaretCell();
        if (!mark)
            return 0;
        // A row reached into by taller cells ends with them: the heading ends before the first
        // later row whose cells fill the table's width.
        const int32_t width = t->GetFrame()->m_rect.Width();
        TCTableRow* last = mark->GetRow();
        for (TCTableRow* r = NextRowInChain(last); r; r = NextRowInChain(r)) {
            if (r->GetTotalWidth() == width)
                break;
            last = r;
        }
        count = GetRowIndexInChain(last) + 1;
    }
    std::unique_ptr<TCUndoTableHeadingRecord> record = TableUndoRecording(doc) ? CreateTableHeadingRecord(*this) : nullptr;
    TCLine* anchor = t->GetFrame()->m_anchorLine;
    TCFrame* holder = anchor ? anchor->GetFrame() : nullptr;
    if (!holder || holder->m_type == TCFrame::kBodyText) {
        SetHeadingRowsOnChain(count);
    } else {
        for (CTable* p = first; p; p = GetNextTablePiece(doc, p))
            p->m_headingRows = count;
    }
    if (CTable* now = GetFirstTablePiece(doc, m_currentTable ? m_currentTable : first))
        if (TCLine* line = now->GetFrame()->m_anchorLine)
            ReflowLines(doc, line, nullptr, 0);
    MacroRecordTableHeading(int16_t(count));
    PushTableRecord(doc, undo::kTableHeading, std::move(record));
    doc->SetModifiedMark(true);
    return 1;
}

int TCTableManager::SplitTableAtCell()
{
    CZelDoc* doc = GetDocument();
    TCTableCell* c = GetCaretCell();
    if (!doc || !c)
        return 0;
    CTable* t = c->GetTable();
    CTable* first = GetFirstTablePiece(doc, t);
    TCGridPosition pos;
    // Not inside the heading rows, and not through a row continued from the piece before.
    if (first && first->m_headingRows > 0 && GetRowIndexInChain(c->GetRow()) < first->m_headingRows)
        return 0;
    for (TCTableCell* x = c->GetRow()->GetFirstCell(); x; x = x->m_next)
        if (x->GetPieceState() == TCTableCell::kMiddlePiece || x->GetPieceState() == TCTableCell::kLastPiece)
            return 0;
    (void)pos;
    std::unique_ptr<TCUndoSplitTableRecord> record = TableUndoRecording(doc) ? CreateSplitTableRecord(*this) : nullptr;
    if (!SplitTableWorker(-1))
        return 0;
    // The new table is current, with its grid, and the caret's cell its anchor.
    BuildGrid(1);
    SetAnchorCell(GetCaretCell());
    // Cell references would point across the split: both tables lose their formulas, and the
    // undo record keeps them.
    TCUndoTableFormulas formulas;
    TakeChainFormulas(doc, t, formulas);
    TakeChainFormulas(doc, m_currentTable, formulas);
    if (!formulas.empty())
        for (CTable* x : {t, m_currentTable})
            InvalidateCellEdges(x, 3, 0);
    if (record) {
        record->m_newTableId = m_currentTableId;
        record->m_formulas = std::move(formulas);
    }
    PushTableRecord(doc, undo::kSplitTable, std::move(record));
    doc->SetModifiedMark(true);
    return 1;
}

int TCTableManager::SplitTableWorker(int32_t newId, TCFrame* reuse)
{
    CZelDoc* doc = GetDocument();
    TCTableCell* c = GetCaretCell();
    CTable* t = c ? c->GetTable() : nullptr;
    TCFrame* tf = t ? t->GetFrame() : nullptr;
    TCLine* anchor = tf ? tf->m_anchorLine : nullptr;
    if (!doc || !anchor || !anchor->GetFrame() || !tf->GetPage())
        return 0;
    if (TableManagerServices().releaseCalcHeaders)
        TableManagerServices().releaseCalcHeaders(*this);
    CTable* firstPiece = GetFirstTablePiece(doc, t);
    const int32_t lockBit = firstPiece->m_flags & CTable::kLocked;
    const int32_t oldId = t->m_tableId;
    TCTableRow* r = c->GetRow();
    const uint16_t attr = anchor->GetCharCount() ? anchor->GetCharNode(tf->m_anchorIndex)->attr : 0;
    if (r == t->GetFirstRow()) {
        if (t == firstPiece)
            return 0;
        // The chain is cut at this piece: it and the ones after it become a table of their own.
        CTable* prev = GetPrevTablePiece(doc, t);
        if (TCLine* prevLine = prev ? prev->GetFrame()->m_anchorLine : nullptr) {
            const TCCharNode mark = MakeCharNode(10, 0, 0);
            prevLine->GetNodes()->InsertAt(prevLine->GetCharCount(), mark, 2);
            MarkForLayout(prevLine);
        }
        const int32_t id = newId >= 0 ? newId : NextTableId();
        // A frame kept by an undo gives this piece its id back.
        if (reuse && reuse != tf) {
            (*anchor->GetNodes())[tf->m_anchorIndex].value = uint32_t(reuse->m_id);
            tf->m_id = reuse->m_id;
            delete reuse;
        }
        RenameChainFrom(doc, t, oldId, id, lockBit);
        t->ForEachCell([](TCTableCell* x) {
            if (x->GetPieceState() == TCTableCell::kMiddlePiece || x->GetPieceState() == TCTableCell::kLastPiece)
                x->SetPieceState(x->GetPieceState() == TCTableCell::kLastPiece ? TCTableCell::kWhole : TCTableCell::kFirstPiece);
        });
        if (prev)
            prev->ForEachCell([](TCTableCell* x) {
                if (x->GetPieceState() == TCTableCell::kFirstPiece)
                    x->SetPieceState(TCTableCell::kWhole);
                else if (x->GetPieceState() == TCTableCell::kMiddlePiece)
                    x->SetPieceState(TCTableCell::kLastPiece);
            });
        ReflowLines(doc, prev ? prev->GetFrame()->m_anchorLine : anchor, nullptr, 0);
        return 1;
    }
    // The rows from the caret's on go into a new table after an empty paragraph.
    int32_t y = INT32_MAX;
    for (TCTableCell* x = r->GetFirstCell(); x; x = x->m_next)
        y = std::min(y, x->GetTop());
    std::vector<TCTableRow*> moved;
    for (TCTableRow* x = r; x; x = x->GetNextRow())
        moved.push_back(x);
    // Taller cells above reaching below the split stay whole above; an empty cell takes their
    // place below.
    int32_t bottom = y;
    std::vector<TCTableCell*> crossing;
    for (TCTableRow* x = t->GetFirstRow(); x && x != r; x = x->GetNextRow())
        for (TCTableCell* cell = x->GetFirstCell(); cell; cell = cell->m_next)
            if (cell->GetBottom() > y) {
                crossing.push_back(cell);
                bottom = std::max(bottom, cell->GetBottom());
            }
    for (TCTableCell* cell : crossing) {
        auto* fill = new TCTableCell(r);
        fill->SetFrame(BuildCellFrame(doc, tf->GetPage(), TRect{cell->GetLeft(), y, cell->GetRight(), cell->GetBottom()}, nullptr));
        TCTableCell* at = nullptr;
        for (TCTableCell* x = r->GetFirstCell(); x && !at; x = x->m_next)
            if (x->GetLeft() >= cell->GetRight())
                at = x;
        if (!at)
            r->AddCell(fill);
        else if (at == r->GetFirstCell())
            r->InsertCellFirst(fill);
        else
            at->InsertBefore(fill);
    }
    t->ForEachCell([&](TCTableCell* cell) {
        if (cell->GetRow() != r && std::find(moved.begin(), moved.end(), cell->GetRow()) == moved.end()
            && cell->GetBottom() >= y && cell->GetBottom() != bottom) {
            cell->SetBottom(bottom);
            ReflowFrame(doc, cell->GetFrame());
        }
    });
    const int32_t id = newId >= 0 ? newId : NextTableId();
    TCFrame* nf = reuse ? reuse
                        : BuildTableFrame(doc, tf->GetPage(), tf, id, TRect{tf->m_rect.left, 0, tf->m_rect.right, 0}, 0,
                                          0, 0, 0, nullptr);
    if (!nf || !TableOfFrame(nf))
        return 0;
    if (reuse) {
        TableOfFrame(nf)->m_tableId = id;
        if (nf->GetPage() != tf->GetPage())
            nf->SetPage(tf->GetPage(), 5);
    }
    nf->m_flags = tf->m_flags;
    nf->m_margins = tf->m_margins;
    nf->m_rect = {tf->m_rect.left, bottom, tf->m_rect.right, bottom};
    CTable* nt = TableOfFrame(nf);
    nt->m_flags = t->m_flags;
    nt->m_headingRows = 0;
    doc->GetBodyAnchoredFrames()->AddFrame(nf, TCFrame::kNoZOrder);
    // Two paragraph ends after the table's anchor, then the new anchor on a line of its own.
    const int at = tf->m_anchorIndex + 1;
    const TCCharNode mark = MakeCharNode(10, attr, 0);
    anchor->GetNodes()->InsertAt(at, mark, 2);
    anchor->GetNodes()->InsertAt(at + 2, MakeCharNode(uint32_t(nf->m_id), attr, 3));
    TCLine* markLine = SplitLine(anchor, at + 1, nullptr, nullptr);
    TCLine* tableLine = markLine ? SplitLine(markLine, 1, nullptr, nullptr) : nullptr;
    if (!tableLine)
        return 0;
    nf->m_anchorLine = tableLine;
    nf->m_anchorIndex = 0;
    tf->m_rect.bottom = bottom;
    AttachRowsToPiece(doc, nt, t, moved, anchor->GetFrame()->m_type == TCFrame::kBodyText);
    // The later pieces of the old chain go with the new table.
    if (CTable* later = GetNextTablePiece(doc, nt))
        if (later->m_tableId == oldId)
            RenameChainFrom(doc, later, oldId, id, lockBit);
    MarkForLayout(anchor);
    MarkForLayout(tableLine);
    ReflowLines(doc, anchor, nullptr, 0);
    if (TCTableCell* caretCell = nt->GetFirstCell())
        if (TCLine* l = caretCell->GetFrame() ? caretCell->GetFrame()->GetFirstLine() : nullptr)
            if (TCCaret* caret = m_operation ? m_operation->GetCaret() : nullptr)
                caret->SetPosition(l, 0, TCCaret::kText);
    m_currentTable = nt;
    m_currentTableId = id;
    m_firstTablePiece = nt;
    return 1;
}

int TCTableManager::MergeTables()
{
    CZelDoc* doc = GetDocument();
    if (!doc || !GetCaretCell())
        return 0;
    std::unique_ptr<TCUndoMergeTableRecord> record = TableUndoRecording(doc) ? CreateMergeTableRecord(*this) : nullptr;
    TCFrame* second = MergeTablesWorker(-1, record.get());
    if (!second)
        return 0;
    if (record && TableUndoRecording(doc)) {
        // The record keeps the second table's frame for the split that undoes the merge.
        record->m_keptFrame.reset(second);
        doc->m_undoManager->DetachFrame(second);
        PushTableRecord(doc, undo::kMergeTable, std::move(record));
    } else {
        delete second;
        PushTableRecord(doc, undo::kMergeTable, nullptr);
    }
    doc->SetModifiedMark(true);
    return 1;
}

TCFrame* TCTableManager::MergeTablesWorker(int32_t expectedId, TCUndoMergeTableRecord* record)
{
    CZelDoc* doc = GetDocument();
    CTable* cur = GetCaretCell() ? GetCaretCell()->GetTable() : m_currentTable;
    CTable* last = cur ? GetLastTablePiece(doc, cur) : nullptr;
    TCFrame* lf = last ? last->GetFrame() : nullptr;
    TCLine* a = lf ? lf->m_anchorLine : nullptr;
    if (!doc || !a || !a->GetFrame() || !lf->GetPage())
        return nullptr;
    const int i = lf->m_anchorIndex;
    auto isAnchor = [&](TCLine* l, int k) {
        const TCCharNode* n = l->GetCharNode(uint16_t(k));
        return n && n->IsObject();
    };
    auto isMark = [](const TCCharNode* n) { return n && n->kind == 0 && (n->value == 10 || n->value == 11); };
    TCFrame* sf = nullptr;
    TCLine* sLine = nullptr;
    int sIndex = -1;
    std::vector<int> between; // same line: node indexes between the two anchors
    for (int k = i + 1; k < a->GetCharCount() && !sf; ++k) {
        const TCCharNode* n = a->GetCharNode(uint16_t(k));
        if (n->IsObject()) {
            TCFrame* f = doc->FindFrameById(int32_t(n->value), a);
            if (f && f->m_type == TCFrame::kTable) {
                sf = f;
                sLine = a;
                sIndex = k;
            }
            continue;
        }
        if (n->kind == 0 && n->value == 32) {
            between.push_back(k);
            continue;
        }
        if (isMark(n) && k == a->GetCharCount() - 1)
            break;
        return nullptr;
    }
    bool dropFinalMark = false;
    TCLine* skipped = nullptr;
    if (!sf) {
        const int count = a->GetCharCount();
        const bool endsHere = i == count - 1 || (i == count - 2 && isMark(a->GetCharNode(uint16_t(count - 1))));
        if (!endsHere)
            return nullptr;
        TCLine* next = a->GetOwner()->GetNextLine(a);
        if (next && next->GetCharCount() == 1 && isMark(next->GetCharNode(0))) {
            skipped = next;
            next = next->GetOwner()->GetNextLine(next);
        }
        if (!next || !isAnchor(next, 0))
            return nullptr;
        TCFrame* f = doc->FindFrameById(int32_t(next->GetCharNode(0)->value), next);
        if (!f || f->m_type != TCFrame::kTable)
            return nullptr;
        sf = f;
        sLine = next;
        sIndex = 0;
        dropFinalMark = i == count - 2;
    }
    CTable* s = TableOfFrame(sf);
    if (!s || sf->IsFloating() || sf->m_rect.Width() != lf->m_rect.Width() || s->m_tableId == last->m_tableId
        || (expectedId >= 0 && s->m_tableId != expectedId))
        return nullptr;
    const int32_t oldId = s->m_tableId;
    if (record) {
        record->m_secondTableId = oldId;
        record->m_headingRows = s->m_headingRows;
        record->m_locked = (s->m_flags & CTable::kLocked) ? 1 : 0;
        TakeChainFormulas(doc, s, record->m_formulas);
    }
    sf->m_anchorLine = sLine;
    sf->m_anchorIndex = uint16_t(sIndex);
    CTable* after = GetNextTablePiece(doc, s);
    if (s->GetFirstRow())
        PullRowsBack(doc, last, s, -1);
    for (CTable* p = after; p && p->m_tableId == oldId; p = GetNextTablePiece(doc, p)) {
        p->m_tableId = last->m_tableId;
        p->m_headingRows = GetFirstTablePiece(doc, last)->m_headingRows;
    }
    // The text between the two tables goes.
    if (sLine == a) {
        RemoveTablePieceAnchor(doc, a, sIndex, s, last, 1);
        for (auto it = between.rbegin(); it != between.rend(); ++it)
            a->GetNodes()->RemoveAt(*it);
    } else {
        if (dropFinalMark)
            a->GetNodes()->RemoveAt(a->GetCharCount() - 1);
        if (skipped) {
            skipped->GetNodes()->RemoveAll();
            RemoveEmptyLine(skipped, doc->m_caret, false);
        }
        if (sLine->GetCharCount() == 1)
            DetachTablePieceFromLine(doc, sLine, last, doc->m_caret, 1);
        else
            RemoveTablePieceAnchor(doc, sLine, 0, s, last, 1);
    }
    m_currentTable = last;
    m_currentTableId = last->m_tableId;
    MarkForLayout(a);
    ReflowLines(doc, a, nullptr, 0);
    if (m_operation) {
        // The second table's columns may add grid columns: the caret cell's place is found again.
        const size_t columns = m_columnLines.size();
        BuildGrid(1);
        if (m_columnLines.size() != columns)
            if (TCTableCell* caretCell = GetCaretCell(); caretCell && !GetCellGridPos(m_anchorGridPos, caretCell))
                m_anchorGridPos = {0, 0};
    }
    return sf;
}
