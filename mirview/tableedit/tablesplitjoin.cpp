/*
 * Cuts tables that stand inside table cells at a given height, and puts the pieces together again
 * when they meet in one cell. A cut collects the crossing nested tables innermost first, works out
 * a limit for each, moves the rows below it to a piece anchored right after, then refits the
 * holding cells outward. Rejoining goes in two steps: pieces with the same table id hand their
 * rows to the earliest piece and record the first moved row, and FoldContinuedCellsIntoRows must
 * then run on those records to join the cut cells. Cells to be resized pass through the table
 * manager's shared m_fitQueue, which a caller fills right before FitQueuedCells.
 */
#include "tableedit/tablesplitjoin.h"

#include <algorithm>
#include <climits>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/pagesetup.h"
#include "layout/framefit.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "table/celledgesizer.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplit.h"
#include "view/frameupkeep.h"

namespace {

constexpr uint16_t kFirst = TCTableCell::kFirstPiece;
constexpr uint16_t kMiddle = TCTableCell::kMiddlePiece;
constexpr uint16_t kLast = TCTableCell::kLastPiece;
// Cells are never made lower than this.
constexpr int32_t kLeastCellHeight = 20;

CTable* TableOf(TCFrame* frame) { return frame && frame->m_type == TCFrame::kTable ? TableOfFrame(frame) : nullptr; }

bool IsFlowTableFrame(const TCFrame* f) { return f && f->m_type == TCFrame::kTable && !f->IsFloating(); }

// Null for frames that are not cell text, so callers use it both to test whether a frame is a cell
// and to reach the cell.
TCTableCell* CellOf(TCFrame* frame)
{
    return frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
}

// A y of -1 marks a line as not laid out; code here sets it on lines that move to another cell,
// because their old y belongs to the old frame.
bool LaidOut(const TCLine* l) { return l && l->GetY() != -1; }

// The table standing in the text flow at node i of the line, or null.
CTable* FlowTableAt(CZelDoc* doc, TCLine* line, int i)
{
    // An object node carries the id of its frame as its value. Floating tables give null here, so
    // the walks over a cell's text pass them by.
    const TCCharNode* n = line->GetCharNode(uint16_t(i));
    TCFrame* f = n && n->IsObject() ? doc->FindFrameById(int32_t(n->value), line) : nullptr;
    return IsFlowTableFrame(f) ? TableOf(f) : nullptr;
}

TCLine* AnchorLineOf(CZelDoc* doc, TCFrame* frame)
{
    // GetAnchorPage is called for its effect on m_anchorLine, which is read again afterwards and
    // may still be null; callers check for that.
    if (frame && !frame->m_anchorLine && doc)
        GetAnchorPage(doc, frame);
    return frame ? frame->m_anchorLine : nullptr;
}

int32_t RowTop(const TCTableRow* row)
{
    // A row without cells gives INT32_MAX, so callers must not use the result in sums unless the
    // row has cells.
    int32_t top = INT32_MAX;
    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
        top = std::min(top, c->GetTop());
    return top;
}

int32_t LowestBottom(const TCTableRow* row)
{
    // Covers the given row and the rows after it, since a tall cell of an upper row can reach
    // lower than the last row. With no cells at all the result is INT32_MIN.
    int32_t bottom = INT32_MIN;
    for (const TCTableRow* r = row; r; r = r->GetNextRow())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            bottom = std::max(bottom, c->GetBottom());
    return bottom;
}

// A table worth cutting: more than one row or cell, or text in its one cell.
bool HasContent(CTable* t)
{
    TCTableRow* r = t ? t->GetFirstRow() : nullptr;
    TCTableCell* c = r ? r->GetFirstCell() : nullptr;
    if (!c)
        return false;
    if (r->GetNextRow() || c->m_next)
        return true;
    const TCFrame* f = c->GetFrame();
    const TCLine* l = f ? f->GetFirstLine() : nullptr;
    // A single character on a single line counts as empty: one line of 1 character gives false,
    // one of 2 characters or a second line gives true.
    return l && (l->GetCharCount() > 1 || f->GetLineList()->GetNext(l));
}

// The piece's rows follow the earlier piece's (same left, right below its lowest cell) and belong
// to it from now on; its first row goes to rows.
void AppendPieceRows(CTable* earlier, CTable* later, std::vector<TCTableRow*>& rows)
{
    TCFrame* ef = earlier->GetFrame();
    TCFrame* lf = later->GetFrame();
    TCTableRow* first = later->GetFirstRow();
    if (!ef || !lf || !first)
        return;
    // Both extents are measured before any row moves; afterwards the earlier table's lowest bottom
    // would already include the new rows. With the earlier piece ending at 340 and the later rows
    // starting at 100, the rows shift down by 240.
    const int32_t bottom = earlier->GetFirstRow() ? LowestBottom(earlier->GetFirstRow()) : ef->m_rect.top;
    const int32_t top = RowTop(first);
    const int32_t height = LowestBottom(first) - top;
    OffsetRowsFrom(ef->GetPage(), first, ef->m_rect.left - lf->m_rect.left, bottom - top);
    // Recording the first row is enough to find the cut cells later: the fold looks for continuing
    // cells in the recorded rows, not in the rest of the piece.
    rows.push_back(first);
    // Takes the head row until none is left, which keeps the order of the rows in the earlier
    // table.
    while (TCTableRow* r = later->GetFirstRow()) {
        later->GetRows().RemoveRow(r);
        earlier->GetRows().AddTail(r);
    }
    ef->m_rect.bottom = std::max(ef->m_rect.bottom, bottom + height);
    // The emptied piece keeps its top but has no height, so it takes up no room until its anchor
    // is removed.
    lf->m_rect.bottom = lf->m_rect.top;
}

// Removes a piece's anchor from its line: the line too when it held nothing else. The next line to
// look at (the line after a removed one, else the line itself).
void DropPieceAnchor(CZelDoc* doc, TCLine* line, int index, CTable* piece, CTable* previous)
{
    // When the anchor is the line's one character the whole line is detached, so callers must read
    // the next line and the character count before calling this.
    if (line->GetCharCount() == 1)
        DetachTablePieceFromLine(doc, line, previous, doc->m_caret, 0);
    else
        RemoveTablePieceAnchor(doc, line, index, piece, previous, 0);
}

TCTableManager* Manager(CZelDoc* doc)
{
    // An operation already set on the manager is kept; the document's own is filled in when there
    // is none. A null document gives a null manager, which callers test.
    TCTableManager* m = doc ? doc->GetTableManager() : nullptr;
    if (m && !m->m_operation)
        m->m_operation = doc->GetZelOp();
    return m;
}

void Recompose(CZelDoc* doc, TCTableCell* c)
{
    TCFrame* f = c->GetFrame();
    if (!f || !f->GetFirstLine())
        return;
    // A piece of a cut cell has its lines recomposed in its own frame, while a whole cell goes
    // through the full reflow.
    if (c->IsContinued())
        RecomposeFrameLines(doc, f);
    else
        ReflowFrame(doc, f);
}

// The cell of the outer table that (through any depth of nesting) holds the table.
TCFrame* OuterHolder(CTable* nested, CTable* outer)
{
    CTable* t = nested;
    // Climbs from a table to the cell its anchor line stands in, then to that cell's table, until
    // that table is the outer one. The depth bound ends the climb even if the anchors formed a
    // loop. Null means the chain left the cells before it met the outer table.
    for (int depth = 0; t && depth < 64; ++depth) {
        TCFrame* f = t->GetFrame();
        TCFrame* holder = f && f->m_anchorLine ? f->m_anchorLine->GetFrame() : nullptr;
        TCTableCell* c = CellOf(holder);
        if (!c)
            return nullptr;
        if (c->GetTable() == outer)
            return holder;
        t = c->GetTable();
    }
    return nullptr;
}

} // namespace

int RejoinNestedPieces(CZelDoc* doc, TCTableCell* cell, std::vector<TCTableRow*>& rows)
{
    TCFrame* frame = cell ? cell->GetFrame() : nullptr;
    TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    if (!doc || !lines)
        return 0;
    int merged = 0;
    // The list of tables met is local to the call, so pieces are matched within the text of one
    // cell and not across the pieces of a cut cell.
    std::vector<CTable*> met;
    for (TCLine* l = lines->GetFirst(); l;) {
        // Read ahead, since dropping an anchor can remove this line.
        TCLine* next = lines->GetNext(l);
        for (int i = 0; i < l->GetCharCount(); ++i) {
            CTable* t = FlowTableAt(doc, l, i);
            if (!t)
                continue;
            // Goes into the table's own cells before its rows are handed over, while they can
            // still be reached from this piece. It also puts the rows of deeper tables ahead of
            // this table's row in the list.
            if (t->GetFirstRow())
                merged |= RejoinNestedPiecesInRows(doc, t->GetFirstRow(), rows);
            auto earlier = std::find_if(met.begin(), met.end(), [&](CTable* p) { return p->m_tableId == t->m_tableId; });
            if (earlier == met.end()) {
                met.push_back(t);
                continue;
            }
            // A later piece of a table met before in this cell: its rows go back to that piece.
            AppendPieceRows(*earlier, t, rows);
            merged = 1;
            const bool lineGoes = l->GetCharCount() == 1;
            DropPieceAnchor(doc, l, i, t, *earlier);
            if (lineGoes)
                break;
            // The anchor has left the line, so the next character now stands at this index;
            // without the step back it would be skipped.
            --i;
        }
        l = next;
    }
    return merged;
}

int RejoinNestedPiecesInRows(CZelDoc* doc, TCTableRow* first, std::vector<TCTableRow*>& rows)
{
    // Calls RejoinNestedPieces for the cells of this row and the rows after it, which calls back
    // here for tables found in them, so pieces are rejoined at any depth of nesting.
    int merged = 0;
    for (TCTableRow* r = first; r; r = r->GetNextRow())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            merged |= RejoinNestedPieces(doc, c, rows);
    return merged;
}

void FoldContinuedCellsIntoRows(CZelDoc* doc, const std::vector<TCTableRow*>& rows, int reflow)
{
    TCTableManager* m = Manager(doc);
    if (!doc)
        return;
    // Cells left in the queue from earlier work would otherwise be resized along with these, and
    // some of them might no longer exist.
    if (m)
        m->m_fitQueue.clear();
    std::vector<CTable*> touched;
    // Adds a cell once only, as a cell can be reached both as the grown cell and as a neighbour of
    // another one.
    auto queue = [&](TCTableCell* c) {
        if (m && std::find(m->m_fitQueue.begin(), m->m_fitQueue.end(), c) == m->m_fitQueue.end())
            m->m_fitQueue.push_back(c);
    };
    for (TCTableRow* row : rows) {
        // The table is fetched before the loop because it is reached through a cell, and the loop
        // may take the last cell out of the row.
        TCTableCell* any = row->GetFirstCell();
        CTable* table = any ? any->GetTable() : nullptr;
        if (!table)
            continue;
        for (TCTableCell* x = row->GetFirstCell(); x;) {
            // Read first, since x is deleted further down when it is absorbed.
            TCTableCell* nextCell = x->m_next;
            const int s = x->GetPieceState();
            // Whole cells and first pieces have nothing above them to join, so they stay in the
            // row as they are.
            if (s != kMiddle && s != kLast) {
                x = nextCell;
                continue;
            }
            // Searches the rows above for a piece with the same split id that still expects a
            // continuation. Later matches replace earlier ones, so with a first piece in row 2 and
            // a middle piece in row 5, a last piece in row 6 joins the one in row 5.
            TCTableCell* earlier = nullptr;
            for (TCTableRow* r = table->GetFirstRow(); r && r != row; r = r->GetNextRow())
                for (TCTableCell* e = r->GetFirstCell(); e; e = e->m_next)
                    if ((e->GetPieceState() == kFirst || e->GetPieceState() == kMiddle) && e->GetSplitId() == x->GetSplitId())
                        earlier = e;
            if (!earlier) {
                // Nothing before it any more: the cell starts here.
                x->SetPieceState(s == kLast ? int(TCTableCell::kWhole) : int(kFirst));
                ForgetSplitIdWhenWhole(x);
                x = nextCell;
                continue;
            }
            // The text must be taken over before the cell is unlinked and deleted. The earlier
            // cell is then recomposed with the added lines, so that the fitting below measures its
            // full content.
            AbsorbCellPiece(earlier, x);
            row->RemoveCell(x);
            delete x;
            Recompose(doc, earlier);
            queue(earlier);
            // Whole cells beside the grown one, down to its new bottom, follow its height.
            for (TCTableRow* r = earlier->GetRow(); r; r = r->GetNextRow()) {
                bool reachesBottom = false;
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
                    // Cells that reach lower than the grown cell are left alone, and so are cut
                    // cells, whose height depends on their other pieces.
                    if (c->IsContinued() || c == earlier || c->GetBottom() > earlier->GetBottom())
                        continue;
                    // A cell that starts exactly where the grown cell ends shows that the walk has
                    // come to the row below it, so there are no further neighbours.
                    if (c->GetTop() == earlier->GetBottom()) {
                        reachesBottom = true;
                        break;
                    }
                    queue(c);
                }
                if (reachesBottom || RowTop(r) >= earlier->GetBottom())
                    break;
            }
            x = nextCell;
        }
        // A table can own several of the recorded rows; listing it once keeps its line from being
        // laid out again for every one of them.
        if (std::find(touched.begin(), touched.end(), table) == touched.end())
            touched.push_back(table);
        // A row whose cells were all absorbed would remain as an empty row in the joined table.
        if (!row->GetFirstCell())
            table->GetRows().DeleteRow(row);
    }
    // Fitting waits until the pieces of all rows are joined, so heights are worked out on the
    // final set of cells.
    if (m && !m->m_fitQueue.empty())
        m->FitQueuedCells(0, 1);
    if (reflow)
        for (CTable* t : touched)
            if (TCLine* anchor = AnchorLineOf(doc, t->GetFrame()))
                ReflowAndRepaint(doc, anchor, anchor, 0, nullptr);
}

int RejoinNestedPiecesInLineTables(CZelDoc* doc, TCLine* line)
{
    if (!doc || !line)
        return 0;
    std::vector<TCTableRow*> rows;
    std::vector<TCTableCell*> fit;
    for (int i = 0; i < line->GetCharCount(); ++i) {
        CTable* t = FlowTableAt(doc, line, i);
        if (!t || t->IsLocked())
            continue;
        // The rows are copied to a list so that they can be handled from the last to the first.
        std::vector<TCTableRow*> own;
        for (TCTableRow* r = t->GetFirstRow(); r; r = r->GetNextRow())
            own.push_back(r);
        for (auto it = own.rbegin(); it != own.rend(); ++it)
            for (TCTableCell* c = (*it)->GetFirstCell(); c; c = c->m_next) {
                TCFrame* f = c->GetFrame();
                TCLine* last = f ? f->GetLastLine() : nullptr;
                if (!last || !t->IsCellEditable(c))
                    continue;
                const int merged = RejoinNestedPieces(doc, c, rows);
                if (merged)
                    RecomposeFrameLines(doc, f);
                // A cell whose last line is not laid out needs fitting even when nothing was
                // merged, because its height cannot match its text yet.
                if (merged || !LaidOut(f->GetLastLine()))
                    fit.push_back(c);
            }
    }
    // The fold must come before the queue is set below, since it clears and uses the same
    // m_fitQueue for its own cells.
    if (!rows.empty())
        FoldContinuedCellsIntoRows(doc, rows, 0);
    TCTableManager* m = Manager(doc);
    if (fit.empty() || !m)
        return 0;
    m->m_fitQueue = fit;
    m->FitQueuedCells(0, 1);
    return 1;
}

// Measures the text the cell must hold and moves its bottom edge to match, then does the same for
// the cell around it. Locked or otherwise uneditable cells are left as they are, as the table
// decides in IsCellEditable.
void FitCellHeight(CZelDoc* doc, TCTableCell* cell)
{
    CTable* table = cell ? cell->GetTable() : nullptr;
    TCFrame* frame = cell ? cell->GetFrame() : nullptr;
    if (!doc || !table || !frame || !table->IsCellEditable(cell))
        return;
    TCFrame* tableFrame = table->GetFrame();
    int32_t needed = MeasureCellContentHeight(doc, tableFrame ? tableFrame->GetPage() : nullptr, tableFrame, frame, 1);
    // A negative measure means there is no height to work with, so the cell keeps its present one.
    if (needed < 0)
        return;
    // A last piece keeps the whole cell at least its minimum height over every piece.
    if (cell->GetPieceState() == kLast && cell->m_height > 0 && (cell->m_flags & TCTableCell::kHeightMode)) {
        // Adds up the heights of the earlier pieces, walking back until first is the piece that
        // starts the cell. If the cell's minimum is 300, the earlier pieces take 200 and this one
        // needs 60, the total is 260 and this piece is raised by 40 to 100.
        int32_t total = needed;
        TCTableCell* first = nullptr;
        for (TCTableCell* p = TCTableCell::GetPrevPiece(doc, cell); p; p = TCTableCell::GetPrevPiece(doc, p)) {
            total += p->GetHeight();
            first = p;
        }
        if (first && total < first->m_height)
            needed += first->m_height - total;
    }
    const int32_t current = frame->m_rect.Height();
    TCCellEdgeSizer sizer;
    bool stays = true;
    if (needed > current) {
        sizer.SetCell(cell);
        sizer.Resize(frame->m_rect.bottom, needed - current, 0, 0, 0);
        stays = false;
    } else if (needed < current) {
        sizer.SetCell(cell);
        int32_t further = 0;
        const int32_t limit = sizer.GetShrinkLimit(1, further, 0);
        if (limit > 0) {
            // What exceeds the first limit is handed to Resize separately. The move itself is cut
            // short at the least height: a cell of 50 with a limit of 40 would end at 10, so it
            // moves by -30 and keeps 20.
            further = std::max(further - limit, 0);
            int32_t move = -limit;
            if (current - limit < kLeastCellHeight)
                move = kLeastCellHeight - current;
            if (move != 0 || further > 0) {
                sizer.SetCell(cell);
                sizer.Resize(frame->m_rect.bottom, move, 0, 0, further);
                stays = false;
            }
        }
    }
    // When the edge did not move, the text still has to be put in place, because its lines may
    // have changed within the same height. Bits 0x0C of the frame flags hold the vertical
    // alignment; zero is text at the top, which needs no step.
    if (stays) {
        if (frame->m_textDirection)
            ReflowFrame(doc, frame);
        else if (frame->m_flags & 0x0C)
            AlignFrameTextVertically(doc, frame, 1);
    }
    // A nested table's cell fits its holding cell as well.
    TCLine* anchor = tableFrame && !tableFrame->IsFloating() ? tableFrame->m_anchorLine : nullptr;
    // The outer cell is recomposed first, since its line heights depend on the nested table that
    // was just resized. The recursion then carries the change outward until a table is not inside
    // a cell.
    if (TCTableCell* outer = CellOf(anchor ? anchor->GetFrame() : nullptr); outer && outer != cell) {
        RecomposeFrameLines(doc, outer->GetFrame());
        FitCellHeight(doc, outer);
    }
}

void CollectNestedTablesToSplit(CZelDoc* doc, std::vector<CTable*>& out, CTable* table, int32_t y)
{
    if (!doc || !table)
        return;
    std::vector<CTable*> level, deeper;
    for (TCTableCell* c : CollectCellsCrossing(table, y, 0)) {
        TCFrame* f = c->GetFrame();
        TCLineList* lines = f ? f->GetLineList() : nullptr;
        // A cell that starts at or below y has nothing above the cut, so its nested tables move
        // with it uncut.
        if (!lines || c->GetTop() >= y)
            continue;
        // The text has to end above the cell's bottom inset: with y at 500 and an inset of 10, a
        // line from 450 to 520 crosses 490 and is looked at, while one ending at 485 is not.
        const int32_t across = y - f->m_insets.bottom;
        // The tables in the cell's text stand where its lines put them now.
        bool holds = false;
        for (TCLine* l = lines->GetFirst(); l && !holds; l = lines->GetNext(l))
            for (int i = 0; i < l->GetCharCount() && !holds; ++i)
                holds = FlowTableAt(doc, l, i) != nullptr;
        if (!holds)
            continue;
        // Line positions are compared with the cut below, so they must be current. The check
        // before it avoids recomposing cells that hold no table.
        RecomposeFrameLines(doc, f);
        for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
            if (!LaidOut(l))
                break;
            // A line's y is its baseline, counted from the frame's top; ascent and descent give
            // the edges of the line.
            const int32_t top = f->m_rect.top + l->GetY() - l->GetAscent();
            const int32_t bottom = f->m_rect.top + l->GetY() + l->GetDescent();
            if (!(top < across && bottom > across))
                continue;
            for (int i = 0; i < l->GetCharCount(); ++i) {
                CTable* n = FlowTableAt(doc, l, i);
                if (!n || TableSplitSetting(n) == kTableNeverSplit)
                    continue;
                if (HasContent(n)) {
                    // The same y goes down to the inner tables. They are gathered in a separate
                    // list, because they have to come out ahead of the table that holds them.
                    level.push_back(n);
                    CollectNestedTablesToSplit(doc, deeper, n, y);
                } else if (CTable* prev = GetPrevTablePiece(doc, n)) {
                    // An emptied later piece goes (a whole empty table stays as the user made it).
                    DropPieceAnchor(doc, l, i, n, prev);
                    l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
                    break;
                }
            }
            // Lines stand one below the other, so once the crossing line is handled the rest of
            // the cell is not searched.
            break;
        }
    }
    // Deeper tables go first, so the caller cuts an inner table before the one around it and the
    // outer cut finds the inner one already divided.
    out.insert(out.end(), deeper.begin(), deeper.end());
    out.insert(out.end(), level.begin(), level.end());
}

int32_t ComputeNestedSplitLimit(CZelDoc* doc, TCFrame* nested, TCFrame* holder, int32_t limit)
{
    TCFrame* t = nested;
    for (int depth = 0; doc && t && depth < 64; ++depth) {
        TCLine* anchor = AnchorLineOf(doc, t);
        TCFrame* cellFrame = anchor ? anchor->GetFrame() : nullptr;
        if (!CellOf(cellFrame))
            break;
        // Takes off, at every level up to the holder, the room that must stay between the table's
        // bottom and the cell's. A limit of 500 with a margin of 3 and an inset of 7 becomes 490;
        // with 8 of extra spacing on a shared line it becomes 486.
        limit -= t->m_margins.bottom + cellFrame->m_insets.bottom;
        // A line holding more than the table keeps half its extra spacing below it.
        if (anchor->GetCharCount() > 1)
            limit -= GetLineSpacingExtra(doc, anchor, false) / 2;
        if (cellFrame == holder)
            break;
        t = CellOf(cellFrame)->GetTableFrame();
    }
    return limit;
}

int SplitNestedTable(CZelDoc* doc, CTable* nested, int32_t limit)
{
    TCFrame* nf = nested ? nested->GetFrame() : nullptr;
    TCLine* anchor = AnchorLineOf(doc, nf);
    TCFrame* holder = anchor ? anchor->GetFrame() : nullptr;
    TCTableCell* cell = CellOf(holder);
    if (!doc || !cell || !anchor->GetOwner())
        return 0;
    // FindTableToSplit may change lim and sets index, the place of the table in its line. A result
    // other than this table's frame means it is not the one to cut here.
    int32_t lim = limit;
    int index = -1;
    if (FindTableToSplit(doc, anchor, lim, index, 1, 0) != nf)
        return 0;
    if (lim == limit) {
        // The anchor line's spacing (and the paragraph's space after) stays in the cell.
        int32_t lower = GetLineSpacingExtra(doc, anchor, false);
        if (anchor->IsParagraphLast())
            if (const TCParaAttArray* paras = doc->GetParaAttArray())
                lower += paras->GetAt(anchor->GetParaAttIndex()).GetSpaceAfter();
        // When that leaves no room for a cut, the cut stays at the limit (a proportional spacing
        // shrinks with the cut table anyway).
        int32_t lowered = limit - lower;
        // The lowered limit is used only if the same table is still found there: with a limit of
        // 500 and 12 of spacing the cut is tried at 488, and otherwise stays at 500.
        if (lower > 0 && FindTableToSplit(doc, anchor, lowered, index, 1, 0) == nf)
            lim = lowered;
    }
    // The table already ends above the limit, so there is nothing to move to a later piece.
    if (nf->m_rect.bottom <= lim)
        return 0;
    // The piece: the next piece heading the line after the anchor line (the holding cell's next
    // piece's first line when the anchor line ends the cell's text here), else a new one.
    TCTableCell* nextCell = TCTableCell::GetNextPiece(doc, cell);
    TCLine* after = anchor->GetOwner()->GetNext(anchor);
    if (!after && nextCell && nextCell->GetFrame())
        after = nextCell->GetFrame()->GetFirstLine();
    CTable* following = GetNextTablePiece(doc, nested);
    TCFrame* piece = nullptr;
    TCLine* pieceLine = nullptr;
    // An existing piece can be used again when nothing stands between the two: the table is the
    // last character of its line and the following piece is the first character of the next one.
    if (following && after && index + 1 == anchor->GetCharCount() && after->GetCharCount() > 0
        && FlowTableAt(doc, after, 0) == following) {
        piece = following->GetFrame();
        pieceLine = after;
    } else {
        piece = CreateTablePiece(doc, nf->GetPage(), nf);
        pieceLine = piece ? AnchorNewPiece(doc, anchor, piece, index + 1) : nullptr;
        if (!pieceLine)
            return 0;
    }
    const bool reused = piece == (following ? following->GetFrame() : nullptr);
    anchor->SetFlagByte(1, uint8_t(anchor->GetFlagByte(1) | 0x04));
    const int moved = SplitTableRows(doc, holder, nf, piece, nf->m_rect.top, lim, 1);
    // If no row moved, or the piece received nothing worth keeping, a newly made piece is taken
    // out again. A piece that was there before stays, as it may hold rows from an earlier cut.
    if (!moved || !CheckPieceHasContent(doc, TableOf(piece))) {
        if (!reused)
            DropPieceAnchor(doc, pieceLine, 0, TableOf(piece), nested);
        return 0;
    }
    pieceLine->SetFlagByte(2, uint8_t(pieceLine->GetFlagByte(2) | 0x01));
    pieceLine->SetFlagByte(1, uint8_t(pieceLine->GetFlagByte(1) | 0x02));
    // What follows the cut goes to the head of the cell's next piece, when the cell goes on already;
    // otherwise the cut of the outer cell moves it there.
    if (TCFrame* nextFrame = nextCell ? nextCell->GetFrame() : nullptr; nextFrame && pieceLine->GetOwner() == holder->GetLineList()) {
        std::vector<TCLine*> moving;
        // The lines are collected before any is taken out, because unlinking a line would break
        // the walk. Adding them to the head in reverse keeps their order: C, B, A added one by one
        // read A, B, C.
        for (TCLine* l = pieceLine; l; l = holder->GetLineList()->GetNext(l))
            moving.push_back(l);
        TCLineList* to = nextFrame->EnsureLineList();
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
            holder->GetLineList()->RemoveLine(*it);
            to->AddHead(*it);
            (*it)->SetY(-1);
        }
        RecomposeFrameLines(doc, nextFrame);
    }
    // Composed without the lines that left, the cell is then fitted to what remains, and
    // FitCellHeight passes the smaller height on to the cells around it.
    RecomposeFrameLines(doc, holder);
    FitCellHeight(doc, cell);
    if (TCFrame* outer = cell->GetTableFrame(); outer && outer->m_anchorLine)
        outer->m_anchorLine->SetFlagByte(2, uint8_t(outer->m_anchorLine->GetFlagByte(2) | 0x01));
    return 1;
}

int SplitNestedTablesInCells(CZelDoc* doc, CTable* outer, int32_t limit)
{
    std::vector<CTable*> nested;
    CollectNestedTablesToSplit(doc, nested, outer, limit);
    int cut = 0;
    for (CTable* n : nested) {
        TCFrame* nf = n->GetFrame();
        // Looked up again for each table, since cutting the ones before it may have moved lines to
        // other cells.
        TCLine* anchor = AnchorLineOf(doc, nf);
        TCFrame* holder = anchor ? anchor->GetFrame() : nullptr;
        if (!CellOf(holder))
            continue;
        // Aligned text is cut as if at the top; it is aligned again when nothing was cut.
        const uint32_t align = holder->m_flags & 0x0C;
        holder->m_flags &= ~uint32_t(0x0C);
        const int32_t own = ComputeNestedSplitLimit(doc, nf, OuterHolder(n, outer), limit);
        const int done = SplitNestedTable(doc, n, own);
        // The alignment bits are put back whether or not a cut was made, so the cell keeps its
        // setting. Only the uncut case aligns the text here.
        holder->m_flags |= align;
        if (!done && align)
            AlignFrameTextVertically(doc, holder, 1);
        cut += done;
    }
    return cut;
}

// Brings nested tables and inline boxes back in line with their cells after the cells were moved.
// Works from the outside in, because a nested table's place depends on the lines of the cell that
// holds it.
void FollowNestedTables(CZelDoc* doc, CTable* table)
{
    if (!doc || !table)
        return;
    table->ForEachCell([&](TCTableCell* c) {
        TCFrame* f = c->GetFrame();
        TCLineList* lines = f ? f->GetLineList() : nullptr;
        std::vector<CTable*> nested;
        bool inText = false;
        for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (CTable* t = FlowTableAt(doc, l, i)) {
                    nested.push_back(t);
                    // Composed for certain: the line places its tables again.
                    l->SetFlagByte(2, uint8_t(l->GetFlagByte(2) | 0x01));
                } else if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n && n->IsObject()) {
                    // Boxes laid out as characters stand where their lines put them, too, in
                    // whichever piece of a cut cell holds their line.
                    TCFrame* object = doc->FindFrameById(int32_t(n->value), l);
                    if (!object || object->GetPlacementMode() == 0)
                        continue;
                    inText = true;
                    // The cut moves cells onto the next page without their frames.
                    if (f->GetPage() && object->GetPage() != f->GetPage())
                        object->SetPage(f->GetPage(), 7);
                }
        // Cells with plain text have nothing that must follow them, so they are not composed
        // again.
        if (nested.empty() && !inText)
            return;
        RecomposeFrameLines(doc, f);
        // Composed again its text stands at the cell's top: it goes back where the cell aligns it.
        AlignFrameTextVertically(doc, f, 1);
        // Runs after the cell's own lines are composed, when the nested tables have their new
        // places, so the next level starts from correct positions.
        for (CTable* t : nested)
            FollowNestedTables(doc, t);
    });
}

int MergeAdjacentPiecesInCell(CZelDoc* doc, TCFrame* cellFrame)
{
    TCTableCell* cell = CellOf(cellFrame);
    TCLineList* lines = cellFrame ? cellFrame->GetLineList() : nullptr;
    if (!doc || !cell || !lines)
        return 0;
    // Unlike RejoinNestedPieces, this joins pieces of the cell's own tables only while they fit
    // above the cell's bottom inset.
    const int32_t usableBottom = cellFrame->m_rect.bottom - cellFrame->m_insets.bottom;
    std::vector<TCTableRow*> rows;
    int merged = 0;
    std::vector<CTable*> met;
    for (TCLine* l = lines->GetFirst(); l;) {
        TCLine* next = lines->GetNext(l);
        for (int i = 0; i < l->GetCharCount(); ++i) {
            CTable* t = FlowTableAt(doc, l, i);
            if (!t)
                continue;
            // Tables deeper inside are rejoined without the room check, and before it, so they are
            // joined even when this piece ends up staying apart.
            if (t->GetFirstRow())
                merged |= RejoinNestedPiecesInRows(doc, t->GetFirstRow(), rows);
            auto earlier = std::find_if(met.begin(), met.end(), [&](CTable* p) { return p->m_tableId == t->m_tableId; });
            if (earlier == met.end()) {
                met.push_back(t);
                continue;
            }
            TCTableRow* first = t->GetFirstRow();
            // Compares the later rows' full extent with the room below the earlier piece. With a
            // usable bottom of 400 and an earlier piece ending at 300, rows 120 high would reach
            // 420 and stay apart, while rows 90 high end at 390 and are joined.
            const int32_t height = first ? LowestBottom(first) - RowTop(first) : 0;
            const int32_t bottom = (*earlier)->GetFirstRow() ? LowestBottom((*earlier)->GetFirstRow()) : 0;
            if (bottom + height > usableBottom) {
                // It does not fit below the earlier piece: the pieces stay apart.
                if (!rows.empty())
                    FoldContinuedCellsIntoRows(doc, rows, 0);
                return merged;
            }
            AppendPieceRows(*earlier, t, rows);
            merged = 1;
            const bool lineGoes = l->GetCharCount() == 1;
            DropPieceAnchor(doc, l, i, t, *earlier);
            if (lineGoes)
                break;
            --i;
        }
        l = next;
    }
    if (!rows.empty())
        FoldContinuedCellsIntoRows(doc, rows, 0);
    return merged;
}

namespace {

// The lines of the cell's next piece come back behind its own, not laid out.
int JoinNextPieceInto(CZelDoc* doc, TCTableCell* cell)
{
    // Only a first or middle piece has a continuation to take text from.
    if (!doc || !cell || (cell->GetPieceState() != kFirst && cell->GetPieceState() != kMiddle))
        return 0;
    TCTableCell* next = TCTableCell::GetNextPiece(doc, cell);
    TCFrame* from = next ? next->GetFrame() : nullptr;
    TCFrame* to = cell->GetFrame();
    if (!from || !from->GetFirstLine() || !to)
        return 0;
    TCLineList* own = to->EnsureLineList();
    // If both pieces work on one list, appending it to itself would corrupt it, and there is
    // nothing to bring back.
    if (own == from->GetLineList())
        return 0;
    // The lines are marked before the move, while the source list can still be walked by itself;
    // their y counts from the frame they are leaving.
    for (TCLine* l = from->GetFirstLine(); l; l = from->GetLineList()->GetNext(l))
        l->SetY(-1);
    own->AppendList(from->GetLineList());
    return 1;
}

} // namespace

int JoinNextPieceText(CZelDoc* doc, TCLine* line)
{
    return JoinNextPieceInto(doc, CellOf(line ? line->GetFrame() : nullptr));
}

void RebalanceContinuedCell(CZelDoc* doc, TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    TCTableCell* cell = CellOf(frame);
    if (!doc || !cell)
        return;
    if (!cell->IsContinued()) {
        // A whole cell of a table nested in a cut cell: that cell is what is rebalanced.
        TCFrame* tf = cell->GetTableFrame();
        TCLine* anchor = tf && !tf->IsFloating() ? AnchorLineOf(doc, tf) : nullptr;
        // Climbs one table at a time while the holding cell is itself cut. If it is whole there is
        // nothing to balance and the call ends.
        if (anchor && CellOf(anchor->GetFrame()) && CellOf(anchor->GetFrame())->IsContinued())
            RebalanceContinuedCell(doc, anchor);
        return;
    }
    TCCaret* caret = doc->m_caret;
    // The caret is hidden while lines move under it and shown again at the end only if it was
    // visible before.
    const bool shown = caret && caret->m_shown;
    if (shown)
        caret->HideCaret();
    // Nested pieces that meet again in the cell's pieces become one.
    std::vector<TCTableRow*> rows;
    bool changed = false;
    for (TCTableCell* p = TCTableCell::GetFirstPiece(doc, cell); p; p = TCTableCell::GetNextPiece(doc, p))
        if (RejoinNestedPieces(doc, p, rows)) {
            const uint32_t align = p->GetFrame()->m_flags & 0x0C;
            // Later pieces are composed with their text at the top and get their alignment bits
            // back right after; a first piece keeps its alignment throughout.
            if (p->GetPieceState() == kMiddle || p->GetPieceState() == kLast)
                p->GetFrame()->m_flags &= ~uint32_t(0x0C);
            RecomposeFrameLines(doc, p->GetFrame());
            p->GetFrame()->m_flags |= align;
            changed = true;
        }
    if (!rows.empty())
        FoldContinuedCellsIntoRows(doc, rows, 1);
    // A later piece whose first line now fits in the room left in the piece before gives its text
    // back; the next layout of the table's line cuts the cell again where it must.
    TCLine* last = cell->GetFrame()->GetLastLine();
    if (LaidOut(last) && cell->IsContinued()) {
        // A last piece has no text after it, so the check starts at the piece before it. From
        // there it goes forward over the following pieces and stops at the first pair where text
        // can come back.
        TCTableCell* earlier = cell->GetPieceState() == kLast ? TCTableCell::GetPrevPiece(doc, cell) : cell;
        for (int guard = 0; earlier && guard < 256; ++guard) {
            TCTableCell* next = TCTableCell::GetNextPiece(doc, earlier);
            TCFrame* ef = earlier->GetFrame();
            TCFrame* nf = next ? next->GetFrame() : nullptr;
            if (!nf || !ef)
                break;
            TCFrame* holding = earlier->GetTableFrame();
            // The room reaches to the bottom of the whole table piece, not of the cell. With the
            // table ending at 800, the cell at 500, insets of 5 and 5 and text 250 high, 40 is
            // left.
            const int32_t room = (holding ? holding->m_rect.bottom : ef->m_rect.bottom) - ef->m_rect.top - ef->m_insets.top
                - ef->m_insets.bottom - GetFrameTextHeight(doc, ef, false, true);
            TCLine* first = nf->GetFirstLine();
            if (room > 0 && first) {
                // The first line has to fit with its spacing, and with the paragraph's space
                // before it if it starts one. A line of 14, descent 4, extra 6 and space before 12
                // needs 36, which fits in a room of 40.
                int32_t need = first->GetHeight() + first->GetDescent() + GetLineSpacingExtra(doc, first, false);
                if (first->IsParagraphFirst())
                    if (const TCParaAttArray* paras = doc->GetParaAttArray())
                        need += paras->GetAt(first->GetParaAttIndex()).GetSpaceBefore();
                if (need <= room) {
                    // The next piece's whole text comes back, not just the line that fits, and
                    // what is too much is left for the next cut to move on again.
                    JoinNextPieceInto(doc, earlier);
                    Recompose(doc, earlier);
                    changed = true;
                    break;
                }
            }
            earlier = next;
        }
    }
    if (changed) {
        if (TCTableManager* m = Manager(doc)) {
            m->m_fitQueue.clear();
            m->m_fitQueue.push_back(cell);
            m->FitQueuedCells(0, 1);
        }
        // The table's line is laid out again: the cut follows the cell's text.
        CTable* outer = GetFirstTablePiece(doc, cell->GetTable());
        if (TCLine* anchor = outer ? AnchorLineOf(doc, outer->GetFrame()) : nullptr)
            ReflowAndRepaint(doc, anchor, anchor, 0, nullptr);
    }
    if (shown)
        caret->ShowCaret();
}
