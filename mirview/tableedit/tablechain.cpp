/*
 * Walks tables that are cut into pieces over pages, and the cells cut along with them. No links
 * between pieces are stored: a neighbour is found from the table's anchor by stepping over the
 * nodes beside it, and cell pieces are matched by split id and piece state. The functions for
 * whole chains, rows, cell text and nesting build on that step. The rest changes the chain: text
 * moves between pieces, piece anchors leave their lines, and references to them are moved first,
 * while the anchor can still be found.
 */
#include "tableedit/tablechain.h"
#include "tableedit/tablesplit.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "layout/framefit.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "view/frameupkeep.h"

namespace {

// Without a hook no clip is being written.
bool HtmlClipWriting()
{
    return ModelHooks().htmlClipWriting && ModelHooks().htmlClipWriting();
}

// The anchor of the table's frame; false when it is found nowhere.
bool FindAnchor(CZelDoc* doc, TCFrame* frame, TCLine*& line, int& index)
{
    TCPosition position;
    bool found = false;
    // The page the frame names is tried first, and the search over the whole document follows only
    // when that fails. Line and index are set only on success.
    if (frame->GetPage())
        found = FindFramePositionOnPage(doc, frame->GetPage(), frame->m_id, position, TCZelOp::kFullSearch);
    if (!found)
        found = FindFramePosition(doc, frame->m_id, position, TCZelOp::kFullSearch);
    if (!found || !position.GetLine())
        return false;
    line = position.GetLine();
    index = position.GetIndex();
    return true;
}

// A line outside any list has no neighbours.
TCLine* StepLine(TCLine* line, bool forward)
{
    TCLineList* list = line ? line->GetOwner() : nullptr;
    if (!list)
        return nullptr;
    return forward ? list->GetNextLine(line) : list->GetPrevLine(line);
}

// Scans all rows of a slice for a continued cell of one of the states with the split id.
TCTableCell* FindInPiece(CTable* piece, int32_t splitId, int stateA, int stateB, bool firstRowOnly)
{
    // The split id alone does not tell the pieces of one cell apart, so the state must match too.
    // A caller that wants a single state passes it twice.
    for (TCTableRow* r = piece->GetFirstRow(); r; r = firstRowOnly ? nullptr : r->GetNextRow())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
            const int s = c->GetPieceState();
            if ((s == stateA || s == stateB) && c->GetSplitId() == splitId)
                return c;
        }
    return nullptr;
}

CZelDoc* DocOf(CZelDoc* doc, const TCTableCell* cell)
{
    if (doc)
        return doc;
    TCFrame* table = cell ? cell->GetTableFrame() : nullptr;
    return table ? table->GetDocument() : nullptr;
}

} // namespace

// Three answers: 1 for floating, 0 for a table in the text, -1 without a table or frame. Callers
// here compare with 0, so a table without a frame is treated like a floating one and has no chain.
int IsFloatingTable(const CTable* table)
{
    if (!table || !table->GetFrame())
        return -1;
    return table->GetFrame()->IsFloating() ? 1 : 0;
}

// Steps from the table's anchor node by node, over empty lines and the anchors of other objects,
// until it meets a table. Text in between, a table with another id or the end of the lines gives
// null. With the anchor as the only node of its line, a forward step goes to index 1, finds the
// count to be 1, and goes on at index 0 of the next line.
CTable* FindAdjacentTablePiece(CZelDoc* doc, CTable* table, int direction)
{
    if (!doc || !table || !table->GetFrame() || IsFloatingTable(table) != 0)
        return nullptr;
    TCFrame* frame = table->GetFrame();
    TCLine* line = nullptr;
    int index = 0;
    if (!FindAnchor(doc, frame, line, index))
        return nullptr;
    const bool forward = direction > 0;
    index += forward ? 1 : -1;
    // A long run of stray anchors cannot hold the walk forever.
    for (int guard = 0; line && guard < 1000000; ++guard) {
        const int count = line->GetCharCount();
        // An empty line passes through here as well: its count is 0, so both index 0 and the
        // backward start of -1 lie outside it, and the walk steps on.
        if (index < 0 || index >= count) {
            line = StepLine(line, forward);
            if (!line)
                return nullptr;
            index = forward ? 0 : line->GetCharCount() - 1;
            continue;
        }
        // A character that is no object separates two tables even when their ids are equal.
        const TCCharNode* node = line->GetCharNode(uint16_t(index));
        if (!node || !node->IsObject())
            return nullptr;
        // An anchor whose frame vanished is passed over; the position search removes it.
        TCFrame* f = doc->FindFrameById(int32_t(node->value), line);
        if (f && f->m_type == TCFrame::kTable) {
            // The walk also refreshes where the frame remembers its anchor, before the id is
            // compared. Functions below that read m_anchorLine without searching profit from this.
            f->m_anchorLine = line;
            f->m_anchorIndex = uint16_t(index);
            CTable* other = TableOfFrame(f);
            if (!other || other == table || other->m_tableId != table->m_tableId)
                return nullptr;
            return other;
        }
        index += forward ? 1 : -1;
    }
    return nullptr;
}

CTable* GetPrevTablePiece(CZelDoc* doc, CTable* table)
{
    return FindAdjacentTablePiece(doc, table, -1);
}

CTable* GetNextTablePiece(CZelDoc* doc, CTable* table)
{
    return FindAdjacentTablePiece(doc, table, 1);
}

namespace {

// The last slice reached from `table` going in `direction`.
CTable* EndOfChain(CZelDoc* doc, CTable* table, int direction)
{
    if (!table)
        return nullptr;
    // A floating table, one without a frame, or any table while an HTML clip is written is taken
    // as a chain of one piece.
    if (IsFloatingTable(table) != 0 || HtmlClipWriting())
        return table;
    CTable* slice = table;
    // Each step must reach a new slice; a cycle of anchors cannot loop.
    for (int guard = 0; guard < 100000; ++guard) {
        CTable* step = FindAdjacentTablePiece(doc, slice, direction);
        // Coming back to the start ends the walk; the guard covers circles that do not pass
        // through the start.
        if (!step || step == table)
            break;
        slice = step;
    }
    return slice;
}

} // namespace

CTable* GetFirstTablePiece(CZelDoc* doc, CTable* table)
{
    return EndOfChain(doc, table, -1);
}

CTable* GetLastTablePiece(CZelDoc* doc, CTable* table)
{
    return EndOfChain(doc, table, 1);
}

// The distance from the top of the first cell to the lowest bottom in the heading rows of the
// first piece. The lowest bottom is needed because a cell may reach further down than its
// neighbours: with two heading rows from 0 to 800 and one cell ending at 1200, the height is 1200.
int32_t GetHeadingRowsHeight(CZelDoc* doc, CTable* table)
{
    CTable* first = GetFirstTablePiece(doc, table);
    if (!first || first->m_headingRows <= 0)
        return 0;
    TCTableCell* firstCell = first->GetFirstCell();
    if (!firstCell)
        return 0;
    const int32_t top = firstCell->GetTop();
    int32_t bottom = top;
    int n = 0;
    TCTableRow* r = first->GetFirstRow();
    for (; r && n < first->m_headingRows; r = r->GetNextRow(), ++n)
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            bottom = std::max(bottom, c->GetBottom());
    // The first piece must hold all heading rows; if it ends before that, no height is given.
    if (n < first->m_headingRows)
        return 0;
    return bottom - top;
}

// ---- slices of a cell ----------------------------------------------------------------------

TCTableCell* TCTableCell::GetPrevPiece(CZelDoc* doc, TCTableCell* cell)
{
    // A whole cell and a first piece have nothing before them, which spares the search through the
    // text.
    if (!cell || cell->GetPieceState() == kWhole || cell->GetPieceState() == kFirstPiece)
        return nullptr;
    doc = DocOf(doc, cell);
    const int32_t split = cell->GetSplitId();
    // A piece of the table without a matching cell is passed over, not taken as the end.
    for (CTable* piece = GetPrevTablePiece(doc, cell->GetTable()); piece; piece = GetPrevTablePiece(doc, piece))
        if (TCTableCell* c = FindInPiece(piece, split, kFirstPiece, kMiddlePiece, false))
            return c;
    return nullptr;
}

// A cell that is whole or begins here is its own first piece. Null for a continued cell means that
// its beginning was not found in the chain.
TCTableCell* TCTableCell::GetFirstPiece(CZelDoc* doc, TCTableCell* cell)
{
    if (!cell)
        return nullptr;
    if (cell->GetPieceState() == kWhole || cell->GetPieceState() == kFirstPiece)
        return cell;
    doc = DocOf(doc, cell);
    const int32_t split = cell->GetSplitId();
    for (CTable* piece = GetPrevTablePiece(doc, cell->GetTable()); piece; piece = GetPrevTablePiece(doc, piece))
        if (TCTableCell* c = FindInPiece(piece, split, kFirstPiece, kFirstPiece, false))
            return c;
    return nullptr;
}

// Looks only in the first row of each following piece, since a cut cell goes on at the top. The
// width covered by cells that begin there tells when to stop: in a table 3000 wide, new cells of
// 1000 and 2000 fill the row and end the search.
TCTableCell* TCTableCell::GetNextPiece(CZelDoc* doc, TCTableCell* cell)
{
    if (!cell || cell->GetPieceState() == kWhole || cell->GetPieceState() == kLastPiece)
        return nullptr;
    doc = DocOf(doc, cell);
    const int32_t split = cell->GetSplitId();
    TCFrame* ownFrame = cell->GetTableFrame();
    // Without a table frame the width is -1, which no sum of widths is expected to reach, so the
    // early stop stays off.
    const int32_t width = ownFrame ? ownFrame->m_rect.Width() : -1;
    for (CTable* piece = GetNextTablePiece(doc, cell->GetTable()); piece; piece = GetNextTablePiece(doc, piece)) {
        TCTableRow* first = piece->GetFirstRow();
        if (!first)
            continue;
        int32_t covered = 0;
        for (TCTableCell* c = first->GetFirstCell(); c; c = c->m_next) {
            const int s = c->GetPieceState();
            if ((s == kMiddlePiece || s == kLastPiece) && c->GetSplitId() == split)
                return c;
            // Pieces that continue other cells are not added, so a row holding one of them stays
            // short of the full width and the search goes on.
            if (s == kWhole || s == kFirstPiece)
                covered += c->GetWidth();
        }
        // A row wholly taken by cells that begin there: the cell cannot continue further on.
        if (covered == width)
            return nullptr;
    }
    return nullptr;
}

// Passes over the middle pieces and looks only for one that ends the cell. Null when the cell is
// whole or no end is found.
TCTableCell* TCTableCell::GetLastPiece(CZelDoc* doc, TCTableCell* cell)
{
    if (!cell || cell->GetPieceState() == kWhole)
        return nullptr;
    if (cell->GetPieceState() == kLastPiece)
        return cell;
    doc = DocOf(doc, cell);
    const int32_t split = cell->GetSplitId();
    for (CTable* piece = GetNextTablePiece(doc, cell->GetTable()); piece; piece = GetNextTablePiece(doc, piece))
        if (TCTableCell* c = FindInPiece(piece, split, kLastPiece, kLastPiece, true))
            return c;
    return nullptr;
}

// For a cut cell the search begins at its first piece, whichever piece was given, and passes over
// pieces that have no line.
TCLine* TCTableCell::GetFirstTextLine(CZelDoc* doc, TCTableCell* cell)
{
    if (!cell)
        return nullptr;
    if (cell->GetPieceState() == kWhole)
        return cell->GetFrame() ? cell->GetFrame()->GetFirstLine() : nullptr;
    for (TCTableCell* p = GetFirstPiece(doc, cell); p; p = GetNextPiece(doc, p))
        if (TCLine* line = p->GetFrame() ? p->GetFrame()->GetFirstLine() : nullptr)
            return line;
    return nullptr;
}

TCLine* TCTableCell::GetLastTextLine(CZelDoc* doc, TCTableCell* cell)
{
    if (!cell)
        return nullptr;
    if (cell->GetPieceState() == kWhole)
        return cell->GetFrame() ? cell->GetFrame()->GetLastLine() : nullptr;
    // Goes backward from the last piece, so empty pieces at the end of the cell are passed over.
    TCTableCell* p = GetLastPiece(doc, cell);
    for (; p; p = GetPrevPiece(doc, p))
        if (TCLine* line = p->GetFrame() ? p->GetFrame()->GetLastLine() : nullptr)
            return line;
    return nullptr;
}

// Moves text without a test for room and without layout, so the caller has to lay out the frames.
// JoinPieceIntoPrevious is the variant that does both.
int TCTableCell::MoveTextToPrevPiece(CZelDoc* doc, TCTableCell* cell)
{
    if (!cell || (cell->GetPieceState() != kMiddlePiece && cell->GetPieceState() != kLastPiece))
        return 0;
    TCTableCell* prev = GetPrevPiece(doc, cell);
    TCFrame* from = cell->GetFrame();
    TCFrame* to = prev ? prev->GetFrame() : nullptr;
    if (!from || !to || !from->GetLineList())
        return 0;
    // A previous frame with a line list gets the lines at its end; one without a list takes over
    // the content object itself.
    if (TCLineList* own = to->GetLineList())
        own->AppendList(from->GetLineList());
    else
        to->SetContent(from->TakeContent());
    return 1;
}

int GetChainRowCount(CZelDoc* doc, CTable* table)
{
    int n = 0;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        n += piece->GetRowCount();
    return n;
}

// The index counts from 0 over the whole chain and is lowered at each row. With two rows in the
// first piece, index 3 reaches 0 at the second row of the second piece. Null when it is negative
// or past the last row.
TCTableRow* GetChainRowAt(CZelDoc* doc, CTable* table, int index)
{
    if (index < 0)
        return nullptr;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        for (TCTableRow* r = piece->GetFirstRow(); r; r = piece->GetRows().GetNextRow(r))
            if (index-- == 0)
                return r;
    return nullptr;
}

// Later pieces of a cut cell are not returned, so a walk with this function meets such a cell only
// once.
TCTableCell* GetNextCellSkippingPieces(TCTableCell* cell)
{
    if (!cell)
        return nullptr;
    if (cell->m_next && cell->m_next->GetPieceState() <= TCTableCell::kFirstPiece)
        return cell->m_next;
    for (TCTableRow* r = cell->GetRow() ? cell->GetRow()->GetNextRowInChain() : nullptr; r; r = r->GetNextRowInChain())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            if (c->GetPieceState() <= TCTableCell::kFirstPiece)
                return c;
    return nullptr;
}

// Reads the remembered anchor line and does not search for it. A table whose anchor line is not
// known yet therefore looks as if it had no parent.
CTable* GetParentTable(CZelDoc* /*doc*/, CTable* table)
{
    TCFrame* frame = table ? table->GetFrame() : nullptr;
    TCFrame* holder = frame && frame->m_anchorLine ? frame->m_anchorLine->GetFrame() : nullptr;
    if (!holder || holder->m_type != TCFrame::kCellText || !holder->m_tableCell)
        return nullptr;
    return static_cast<TCTableCell*>(holder->m_tableCell)->GetTable();
}

// Null for a table that lies in no other. For A in a cell of B and B in a cell of C, the walk
// notes B, then C, and returns C.
CTable* GetOutermostTable(CZelDoc* doc, CTable* table)
{
    CTable* outer = nullptr;
    // Bounded: a damaged document must not nest in a circle.
    for (CTable* t = GetParentTable(doc, table); t && outer != t; t = GetParentTable(doc, t)) {
        outer = t;
        if (t == table)
            break;
    }
    return outer;
}

// Not a plain question: the answer 0 may come with a changed state in the piece before, so it
// suits a caller about to remove this piece. In a chain of first, middle and last, the middle
// becomes the last; in a chain of first and last, the first becomes whole.
int CheckPieceHasContent(CZelDoc* doc, CTable* piece)
{
    TCTableRow* row = piece ? piece->GetFirstRow() : nullptr;
    TCTableCell* cell = row ? row->GetFirstCell() : nullptr;
    if (!cell)
        return 0;
    // Any of these keeps the piece: a second row, a second cell, a text line, or a cell with the
    // height mode set, which counts even when empty.
    if (piece->GetRowCount() > 1 || cell->m_next || (cell->GetFrame() && cell->GetFrame()->GetFirstLine())
        || (cell->m_flags & TCTableCell::kHeightMode))
        return 1;
    // One row of one empty cell: when it ends a cut cell, the piece before becomes its end.
    if (cell->GetPieceState() == TCTableCell::kLastPiece)
        if (TCTableCell* prev = TCTableCell::GetPrevPiece(doc, cell))
            prev->SetPieceState(prev->GetPieceState() == TCTableCell::kFirstPiece ? TCTableCell::kWhole
                                                                                 : TCTableCell::kLastPiece);
    return 0;
}

// Goes from the cell's frame to its table, and from the table's anchor line to the frame that line
// is in. Only when that frame is again a cell is there anything to compose; a table in body text
// is left alone.
void RecomposeHoldingCell(CZelDoc* doc, TCFrame* cellFrame)
{
    auto* cell = cellFrame && cellFrame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(cellFrame->m_tableCell)
                                                                       : nullptr;
    TCFrame* tableFrame = cell ? cell->GetTableFrame() : nullptr;
    if (!doc || !tableFrame || tableFrame->IsFloating() || !tableFrame->m_anchorLine)
        return;
    TCFrame* outer = tableFrame->m_anchorLine->GetFrame();
    if (outer && outer->m_type == TCFrame::kCellText)
        RecomposeFrameLines(doc, outer);
}

void RecomposeChainCells(CZelDoc* doc, CTable* table)
{
    if (!doc || !table)
        return;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        piece->ForEachCell([&](TCTableCell* c) {
            TCFrame* f = c->GetFrame();
            if (!f)
                return;
            // The lines are composed before the alignment, which has to work with the new text
            // height.
            RecomposeFrameLines(doc, f);
            if ((f->m_flags >> 2) & 3)
                AlignFrameTextVertically(doc, f, 1);
        });
}

// Works only for a piece that is empty at both ends: the line has no characters and none before
// it, and the frame's last line is empty too. The next line that has characters is moved to the
// head of this piece and returned. Empty lines passed on the way are removed, even when no text is
// found in the end.
TCLine* PullTextIntoEmptyPiece(TCLine* line)
{
    TCLineList* list = line ? line->GetOwner() : nullptr;
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    auto* cell = frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
    if (!list || !cell || cell->GetPieceState() == TCTableCell::kWhole || line->GetCharCount() != 0
        || list->GetPrevLine(line))
        return nullptr;
    TCLine* last = frame->GetLastLine();
    if (last && last->GetCharCount() != 0)
        return nullptr;
    // Bounded: a damaged chain of linked frames must not hold the walk.
    TCLine* l = list->GetNextLine(line);
    for (int guard = 0; l && guard < 1000000; ++guard) {
        // The owner is asked for again at each line, because the walk may have gone on into
        // another frame's list. The next line is fetched before this one is removed.
        TCLineList* owner = l->GetOwner();
        TCLine* next = owner ? owner->GetNextLine(l) : nullptr;
        if (l->GetCharCount() != 0) {
            // Taken out of its old list first, so that it is never in two lists.
            owner->RemoveLine(l);
            list->AddHead(l);
            l->SetY(-1);
            return l;
        }
        // Through the layout's removal, so that no hold of the caret stays on the line.
        CZelDoc* doc = l->GetDocument();
        RemoveEmptyLine(l, doc ? doc->m_caret : nullptr, false);
        l = next;
    }
    return nullptr;
}

// Appends all the text of a continued piece to the piece before, provided its first line would fit
// into that frame, and lays the frame out again. 0 means that nothing was moved.
int JoinPieceIntoPrevious(CZelDoc* doc, TCTableCell* cell)
{
    if (!doc || !cell || (cell->GetPieceState() != TCTableCell::kMiddlePiece && cell->GetPieceState() != TCTableCell::kLastPiece))
        return 0;
    TCFrame* frame = cell->GetFrame();
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    TCTableCell* prev = TCTableCell::GetPrevPiece(doc, cell);
    TCFrame* to = prev ? prev->GetFrame() : nullptr;
    // The line must be the first of its flow: one that already follows another line is not joined.
    if (!first || !to || !first->GetOwner() || first->GetOwner()->GetPrevLine(first))
        return 0;
    const int32_t room = to->m_rect.Height() - to->m_insets.top - to->m_insets.bottom;
    const int32_t need = first->GetHeight() + GetLineSpacingExtra(doc, first, false);
    // An exact fit is refused as well: with a height of 1000 and insets of 50 at top and bottom
    // the room is 900, and a line needing 900 stays where it is.
    if (need >= room)
        return 0;
    TCLineList* own = to->EnsureLineList();
    // A list must not be appended to itself.
    if (!own || own == frame->GetLineList())
        return 0;
    own->AppendList(frame->GetLineList());
    ReflowFrame(doc, to);
    return 1;
}

namespace {

// With a null table any table anchored in the text is accepted. An index outside the line gives
// false, so callers need not test it.
bool IsTablePieceAnchor(CZelDoc* doc, TCLine* line, int index, CTable* table)
{
    const TCCharNode* node = index >= 0 && index < line->GetCharCount() ? line->GetCharNode(uint16_t(index)) : nullptr;
    if (!node || !node->IsObject())
        return false;
    TCFrame* f = doc->FindFrameById(int32_t(node->value), line);
    if (!f || f->m_type != TCFrame::kTable || f->IsFloating())
        return false;
    return !table || TableOfFrame(f) == table;
}

// The manager's references to a piece that goes move to the piece before it. They are the
// document's own bookkeeping: moved whether or not an operation object works on the document, so
// that none is left pointing at a deleted piece.
void MoveManagerReferences(CZelDoc* doc, CTable* table, CTable* previous)
{
    TCTableManager* m = doc->GetTableManager();
    if (!m || !table)
        return;
    // The given piece is used only if it has the same table id; otherwise the neighbour is looked
    // up from the anchor. If there is none before, the references become null.
    CTable* before = previous && previous->GetTableId() == table->GetTableId() ? previous : GetPrevTablePiece(doc, table);
    for (CTable** ref : {&m->m_currentTable, &m->m_firstTouchedPiece, &m->m_lastTouchedPiece})
        if (*ref == table)
            *ref = before;
    if (m->m_firstTablePiece == table)
        m->m_firstTablePiece = before;
}

// Takes the frame out of the anchored-frame list that holds it; deletes it unless kept.
TCFrame* LeaveAnchoredList(CZelDoc* doc, TCFrame* frame, int keep)
{
    // The id finds the entry, and the comparison of pointers makes sure that it is this frame.
    // With keep set the caller receives the frame and has to look after it; otherwise it is
    // deleted and null comes back.
    for (TCFrameList* list : {doc->GetBodyAnchoredFrames(), doc->GetMasterAnchoredFrames()})
        if (list && list->FindFrameById(frame->m_id) == frame) {
            if (keep) {
                list->RemoveFrame(frame);
                return frame;
            }
            // A piece going: the next cut numbers its pieces with the ids freed here.
            if (frame->m_type == TCFrame::kTable)
                ParkPieceFrameIds(doc, {frame->m_id});
            list->DeleteFrame(frame);
            return nullptr;
        }
    return keep ? frame : nullptr;
}

// The caret (and a block's anchor) in the line step back over a removed node.
void FollowRemovedNode(CZelDoc* doc, TCLine* line, int index)
{
    TCTableManager* m = BoundTableManager(doc);
    TCCaret* caret = m ? m->m_operation->GetCaret() : nullptr;
    if (!caret)
        return;
    // Only a caret behind the node moves: with the node at 2, index 5 becomes 4, while index 2
    // stood before the node and stays.
    if (caret->m_line == line && caret->m_index > index)
        --caret->m_index;
    if (caret->m_mode == TCCaret::kBlock && caret->m_anchorLine == line && caret->m_anchorIndex > index)
        --caret->m_anchorIndex;
}

} // namespace

// Takes one anchor out of a line that may hold other content. With index -1 the line is searched
// for the anchor of the given table; an explicit index accepts any table's anchor there. The frame
// is returned only with keep set, so null can mean that it was deleted or that nothing was found.
TCFrame* RemoveTablePieceAnchor(CZelDoc* doc, TCLine* line, int index, CTable* table, CTable* previous, int keep)
{
    if (!doc || !line || !table)
        return nullptr;
    if (index == -1) {
        for (int i = 0; i < line->GetCharCount() && index == -1; ++i)
            if (IsTablePieceAnchor(doc, line, i, table))
                index = i;
        if (index == -1)
            return nullptr;
    } else if (!IsTablePieceAnchor(doc, line, index, nullptr)) {
        return nullptr;
    }
    // Read before the node goes, since the node holds the id that leads to the frame.
    TCFrame* frame = doc->FindFrameById(int32_t(line->GetCharNode(uint16_t(index))->value), line);
    CTable* piece = TableOfFrame(frame);
    // Has to come before the node is removed: finding the piece before starts from this anchor.
    MoveManagerReferences(doc, piece, previous);
    line->GetNodes()->RemoveAt(index);
    std::vector<int32_t>& xs = line->XPositions();
    // The last position is never erased: with three positions, index 1 removes one and index 2
    // removes none.
    if (size_t(index) + 1 < xs.size())
        xs.erase(xs.begin() + index);
    line->SetLineFlag(8, 1);
    FollowRemovedNode(doc, line, index);
    return LeaveAnchoredList(doc, frame, keep);
}

// For a line whose only content is the anchor: the line is removed along with it. A line with
// anything else is refused, and RemoveTablePieceAnchor serves there.
TCFrame* DetachTablePieceFromLine(CZelDoc* doc, TCLine* line, CTable* previous, TCCaret* caret, int keep)
{
    if (!doc || !line || line->GetCharCount() != 1 || !IsTablePieceAnchor(doc, line, 0, nullptr))
        return nullptr;
    TCFrame* frame = doc->FindFrameById(int32_t(line->GetCharNode(0)->value), line);
    // As above, the references move while the anchor is still in the line.
    MoveManagerReferences(doc, TableOfFrame(frame), previous);
    line->GetNodes()->RemoveAt(0);
    TCFrame* kept = LeaveAnchoredList(doc, frame, keep);
    // The node is gone, so index 0 is the only place left in the line; the caret is set there
    // before it is handed to the line's removal.
    if (caret && caret->m_line == line)
        caret->m_index = 0;
    RemoveEmptyLine(line, caret, false);
    return kept;
}

namespace {

TCLine* KnownAnchorLine(CZelDoc* doc, TCFrame* frame)
{
    // The result is not used: the call is made so that the frame's anchor line can be read below.
    // It may still be null afterwards.
    if (frame && !frame->m_anchorLine && doc)
        GetAnchorPage(doc, frame);
    return frame ? frame->m_anchorLine : nullptr;
}

} // namespace

// Climbs from table to holding cell until it reaches body text, and returns the first piece of the
// table found there. A table that stands in body text itself gives its own first piece, or null
// when bodyGivesNull is set. A floating table on the way, or an anchor that is not found, gives
// null.
CTable* TCTableManager::GetOwnerTable(CTable* table, int bodyGivesNull)
{
    CZelDoc* doc = GetDocument();
    // Bounded: tables nested in a circle by a damaged file end the walk.
    for (int depth = 0; doc && table && depth < 64; ++depth) {
        TCFrame* frame = table->GetFrame();
        if (!frame || frame->IsFloating())
            return nullptr;
        TCLine* anchor = KnownAnchorLine(doc, frame);
        TCFrame* holder = anchor ? anchor->GetFrame() : nullptr;
        if (!holder)
            return nullptr;
        if (holder->m_type == TCFrame::kBodyText)
            return bodyGivesNull && depth == 0 ? nullptr : GetFirstTablePiece(doc, table);
        if (holder->m_type != TCFrame::kCellText || !holder->m_tableCell)
            return nullptr;
        table = static_cast<TCTableCell*>(holder->m_tableCell)->GetTable();
    }
    return nullptr;
}

// Lays out the text from the anchor of the given piece to that of the last one. If the last anchor
// is not known, only the line of the given piece is done; without that line nothing happens.
void TCTableManager::RejoinChainText(CTable* table)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !table)
        return;
    CTable* last = GetLastTablePiece(doc, table);
    TCLine* from = KnownAnchorLine(doc, table->GetFrame());
    TCLine* to = last ? KnownAnchorLine(doc, last->GetFrame()) : nullptr;
    if (from)
        ReflowAndRepaint(doc, from, to ? to : from, 2, nullptr);
}

// Takes tables that have a piece before or after them out of the object selection. Floating tables
// and tables in one piece stay selected. Returns 1 when something was taken out.
int DropSplitTableSelection(CZelDoc* doc)
{
    TCSelectionSet* selection = doc ? doc->m_selection : nullptr;
    if (!selection)
        return 0;
    int removed = 0;
    for (TCSelectionNode *node = selection->GetHead(), *next = nullptr; node; node = next) {
        // Fetched before the node may be deleted below.
        next = selection->GetNext(node);
        TCFrame* frame = node->m_frame;
        CTable* table = frame && frame->m_type == TCFrame::kTable ? TableOfFrame(frame) : nullptr;
        if (!table || IsFloatingTable(table) != 0)
            continue;
        if (!GetPrevTablePiece(doc, table) && !GetNextTablePiece(doc, table))
            continue;
        // The frame's own mark goes together with the node, or the frame would still count as
        // selected.
        frame->m_flags &= ~frameflags::kSelected;
        selection->Unlink(node);
        delete node;
        removed = 1;
    }
    if (removed && doc->m_caret && doc->m_caret->m_mode == TCCaret::kObjects)
        doc->m_caret->m_mode = TCCaret::kNone;
    return removed;
}
