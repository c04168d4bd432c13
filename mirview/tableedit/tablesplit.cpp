#include "tableedit/tablesplit.h"

#include <algorithm>
#include <climits>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/noterefs.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/framefit.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "layout/textpos.h"
#include "model/pagearray.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/typeset.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/framelookup.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplitjoin.h"

namespace {

constexpr uint16_t kFirst = TCTableCell::kFirstPiece;
constexpr uint16_t kMiddle = TCTableCell::kMiddlePiece;
constexpr uint16_t kLast = TCTableCell::kLastPiece;

CTable* TableOf(TCFrame* frame)
{
    return frame && frame->m_type == TCFrame::kTable ? TableOfFrame(frame) : nullptr;
}

bool IsFlowTableFrame(const TCFrame* f) { return f && f->m_type == TCFrame::kTable && !f->IsFloating(); }

// The line's bottom in its cell frame: baseline, depth and the frame's bottom inner margin.
int32_t LineEnd(const TCFrame* frame, const TCLine* l) { return l->GetY() + l->GetDescent() + frame->m_insets.bottom; }

bool LaidOut(const TCLine* l) { return l->GetY() != -1; }

// The end (page twips) of the last whole text line of the cell at or above y; the cell's top when
// no line fits above it.
// With keepNested a line reaching over y that holds a table nested in the text flow keeps the cut
// at y: that table is cut there with its cell.
bool HoldsCuttableTable(CZelDoc* doc, TCLine* l)
{
    for (int i = 0; doc && i < l->GetCharCount(); ++i) {
        const TCCharNode* n = l->GetCharNode(uint16_t(i));
        TCFrame* f = n && n->IsObject() ? doc->FindFrameById(int32_t(n->value), l) : nullptr;
        if (f && f->m_type == TCFrame::kTable && !f->IsFloating())
            if (CTable* t = TableOfFrame(f); t && (t->m_flags & 3) != 2 && t->GetFirstRow())
                return true;
    }
    return false;
}

int32_t LastWholeLineEnd(CZelDoc* doc, const TCTableCell* cell, int32_t y, bool keepNested = false)
{
    TCFrame* frame = cell->GetFrame();
    const TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    // Text not laid out yet is laid out first: the cut follows its lines.
    if (doc && lines && lines->GetFirst() && FindFirstUnplacedLine(frame))
        RecomposeFrameLines(doc, frame);
    int32_t end = cell->GetTop();
    // Text aligned lower in its cell is measured as if at the top: the cut brings it back there.
    int32_t shift = 0;
    if (TCLine* first = lines ? lines->GetFirst() : nullptr; first && LaidOut(first) && (frame->m_flags & 0x0C))
        shift = std::max<int32_t>(first->GetY() - first->GetAscent() - frame->m_insets.top, 0);
    for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l)) {
        if (!LaidOut(l))
            return end;
        const int32_t bottom = frame->m_rect.top + LineEnd(frame, l) - shift;
        if (bottom > y)
            return keepNested && HoldsCuttableTable(doc, l) ? y : end;
        end = bottom;
    }
    // No line reaches over y: the cell can be cut right there.
    return y;
}

int32_t RowTop(const TCTableRow* row)
{
    int32_t top = INT32_MAX;
    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
        top = std::min(top, c->GetTop());
    return top;
}

int32_t LowestBottom(const TCTableRow* row)
{
    int32_t bottom = INT32_MIN;
    for (const TCTableRow* r = row; r; r = r->GetNextRow())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            bottom = std::max(bottom, c->GetBottom());
    return bottom;
}

// The frame's text height: its height less its inner top and bottom margins.
int32_t TextHeight(const TCFrame* f) { return f ? f->m_rect.Height() - f->m_insets.top - f->m_insets.bottom : 0; }

// The body frame that follows the composed one in the text chain (the next one on its page, else
// the first body frame of the next page); null at the end.
TCFrame* NextChainFrame(CZelDoc* doc, TCFrame* frame)
{
    if (!frame)
        return nullptr;
    if (TCFrameList* list = frame->GetOwnerList())
        for (TCFrame* f = list->GetNext(frame); f; f = list->GetNext(f))
            if (f->m_type == frame->m_type)
                return f;
    TCPage* page = frame->GetPage();
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!page || !pages)
        return nullptr;
    for (int i = 0; i + 1 < pages->GetSize(); ++i)
        if (pages->GetAt(i) == page)
            for (TCFrame* f = pages->GetAt(i + 1)->GetFirstFrame(); f; f = f->GetOwnerList()->GetNext(f))
                if (f->m_type == TCFrame::kBodyText)
                    return f;
    return nullptr;
}

// Moves a line of one cell frame's text to the end of another's.
void MoveLineTo(TCLine* l, TCFrame* to)
{
    TCLineList* from = l->GetOwner();
    from->RemoveLine(l);
    to->EnsureLineList()->AddTail(l);
    l->SetY(-1);
}

// A new piece of the cut cell in the receiving row, below y.
TCTableCell* MakeLowerPiece(CZelDoc* doc, TCTableCell* cut, TCTableRow* receiving, int32_t y)
{
    TCFrame* from = cut->GetFrame();
    auto* cell = new TCTableCell(receiving);
    for (int side = 0; side < 4; ++side)
        cell->Line(side) = cut->Line(side);
    cell->SetDiagonal(cut->GetDiagonal());
    cell->m_flags = uint16_t(cut->m_flags & (TCTableCell::kLocked | TCTableCell::kHeightMode));
    auto frame = std::make_unique<TCFrame>();
    frame->m_type = TCFrame::kCellText;
    const int32_t parked = TakeParkedPieceFrameId(doc);
    frame->m_id = parked ? parked : doc->NewFrameId();
    frame->m_flags = from->m_flags & ~uint32_t(0x0C); // no vertical alignment
    frame->m_margins = from->m_margins;
    frame->m_insets = from->m_insets;
    frame->m_textDirection = from->m_textDirection;
    frame->SetPage(from->GetPage(), 0);
    frame->m_rect = {from->m_rect.left, y, from->m_rect.right, from->m_rect.bottom};
    frame->EnsureLineList();
    cell->SetFrame(std::move(frame));
    return cell;
}

// Lines of the cut cell that end below its new height move to the lower piece; whether any did.
bool MoveLinesBelow(CZelDoc* doc, TCTableCell* cut, TCTableCell* lower, bool afterFirstRow = false)
{
    TCFrame* from = cut->GetFrame();
    TCLineList* lines = from ? from->GetLineList() : nullptr;
    if (!lines)
        return false;
    const int32_t height = cut->GetHeight();
    TCLine* first = lines->GetFirst();
    TCLine* moving = nullptr;
    const int state = cut->GetPieceState();
    if (afterFirstRow) {
        // Cut after the first row: a line goes when its top plus its height passes the new height.
        for (TCLine* l = first; l && !moving; l = lines->GetNext(l))
            if (!LaidOut(l) || l->GetY() > height)
                moving = l;
    } else if (first && (state == kMiddle || state == kLast) && (!LaidOut(first) || LineEnd(from, first) > height)) {
        moving = lines->GetNext(first);
    } else {
        for (TCLine* l = first; l && !moving; l = lines->GetNext(l))
            if (!LaidOut(l) || LineEnd(from, l) > height)
                moving = l;
    }
    if (!moving)
        return false;
    // The first line that goes must leave one behind in a whole cell, or the cut made no sense.
    TCLine* keepEnd = lines->GetPrev(moving);
    const bool endsParagraph = keepEnd ? keepEnd->IsParagraphLast() : true;
    while (moving) {
        TCLine* next = lines->GetNext(moving);
        MoveLineTo(moving, lower->GetFrame());
        moving = next;
    }
    RecomposeFrameLines(doc, lower->GetFrame());
    if (!endsParagraph)
        if (TCLine* f = lower->GetFrame()->GetFirstLine())
            f->SetFlagByte(0, uint8_t(f->GetFlagByte(0) & ~kLineParaFirst));
    return true;
}

// Puts the cell into the row in x order.
void PlaceInRow(TCTableRow* row, TCTableCell* cell, TCTableCell* previousNew)
{
    if (previousNew && previousNew->GetRow() == row && previousNew->GetRight() == cell->GetLeft()) {
        previousNew->InsertAfter(cell);
        return;
    }
    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
        if (c->GetLeft() >= cell->GetRight()) {
            if (c == row->GetFirstCell())
                row->InsertCellFirst(cell);
            else
                c->InsertBefore(cell);
            return;
        }
    row->AddCell(cell);
}

bool CellHasText(const TCTableCell* c)
{
    const TCFrame* f = c->GetFrame();
    const TCLine* l = f ? f->GetFirstLine() : nullptr;
    return l && (l->GetCharCount() > 1 || (f->GetLineList()->GetNext(l)));
}

// The rows from the receiving row on; when the first of them holds nothing but empty pieces of the
// cut cells, ending at one height, it goes and the cut cells end in the old piece.
void DropRedundantFirstRow(std::vector<TCTableRow*>& rows, const std::vector<std::pair<TCTableCell*, TCTableCell*>>& cuts)
{
    if (rows.empty())
        return;
    TCTableRow* first = rows.front();
    int32_t bottom = INT32_MIN;
    for (TCTableCell* c = first->GetFirstCell(); c; c = c->m_next) {
        const bool isNew = std::any_of(cuts.begin(), cuts.end(), [&](const auto& p) { return p.second == c; });
        if (!isNew || CellHasText(c) || (c->m_flags & TCTableCell::kHeightMode))
            return;
        if (bottom != INT32_MIN && c->GetBottom() != bottom)
            return;
        bottom = c->GetBottom();
    }
    for (const auto& [cut, lower] : cuts) {
        if (lower->GetRow() != first)
            continue;
        if (lower->GetPieceState() == kLast)
            cut->SetPieceState(cut->GetPieceState() == kFirst ? int(TCTableCell::kWhole) : int(kLast));
        ForgetSplitIdWhenWhole(cut);
        cut->SetBottom(lower->GetBottom());
        first->RemoveCell(lower);
        ParkFrameIdOf(lower->GetFrame());
        delete lower;
    }
    rows.erase(rows.begin());
    if (TCTableRowList* list = first->GetRowList())
        list->DeleteRow(first);
}

// Mode-1 cut at y: the rows to move (empty with abort set when nothing is left to move).
std::vector<TCTableRow*> SplitRowsAt(CZelDoc* doc, CTable* table, int32_t y, TCFrame* next, bool& abort, CTable* piece,
                                     bool afterFirstRow = false)
{
    abort = false;
    std::vector<TCTableRow*> result;
    TCFrame* tf = table->GetFrame();
    tf->m_rect.bottom = y;
    std::vector<TCTableCell*> cut;
    for (TCTableCell* c : CollectCellsCrossing(table, y, 0))
        if (c->GetTop() < y)
            cut.push_back(c);
    TCTableRowList& rows = table->GetRows();
    TCTableRow* receiving = nullptr;
    for (TCTableRow* r = rows.GetFirstRow(); r;) {
        TCTableRow* nextRow = rows.GetNextRow(r);
        if (!r->GetFirstCell()) {
            rows.DeleteRow(r);
        } else if (RowTop(r) >= y) {
            receiving = r;
            break;
        }
        r = nextRow;
    }
    if (!cut.empty() && (!receiving || RowTop(receiving) != y)) {
        TCTableRow* fresh = new TCTableRow;
        if (receiving)
            rows.InsertBefore(receiving, fresh);
        else
            rows.AddTail(fresh);
        receiving = fresh;
    }
    if (!receiving) {
        abort = true;
        return result;
    }
    const int32_t heading = GetHeadingRowsHeight(doc, table);
    const int32_t usableHere = TextHeight(doc ? tf->m_anchorLine ? tf->m_anchorLine->GetFrame() : nullptr : nullptr) - heading;
    const int32_t usableNext = TextHeight(next) - heading;
    std::vector<std::pair<TCTableCell*, TCTableCell*>> cuts;
    TCTableCell* previousNew = nullptr;
    for (TCTableCell* c : cut) {
        // Aligned text is measured at the top while its lines are divided (moved, not composed:
        // the cell's pieces are not linked yet).
        TCFrame* cf = c->GetFrame();
        const uint32_t align = cf->m_flags & 0x0C;
        int32_t shift = 0;
        if (align)
            if (TCLine* first = cf->GetFirstLine(); first && LaidOut(first))
                shift = std::max<int32_t>(first->GetY() - first->GetAscent() - cf->m_insets.top, 0);
        if (shift)
            for (TCLine* l = cf->GetFirstLine(); l; l = cf->GetLineList()->GetNext(l))
                if (LaidOut(l))
                    l->SetY(l->GetY() - shift);
        TCTableCell* lower = MakeLowerPiece(doc, c, receiving, y);
        // A cell taller than the room keeps at most the room as its minimum height, so it can be
        // cut again on every page.
        int32_t u = usableHere;
        if (u >= c->m_height || u <= 0)
            u = c->m_height;
        if (c->GetPieceState() == kMiddle || c->GetPieceState() == kLast)
            c->m_height = u;
        lower->m_height = usableNext > 0 ? std::min(u, usableNext) : u;
        // After the first row the new piece keeps its own height as its minimum.
        if (afterFirstRow)
            lower->m_height = lower->GetHeight();
        c->SetBottom(y);
        const int state = c->GetPieceState();
        if (state == TCTableCell::kWhole) {
            cf->m_ownerFrameId = cf->m_id;
            c->SetPieceState(kFirst);
            lower->SetPieceState(kLast);
        } else if (state == kFirst && afterFirstRow) {
            lower->SetPieceState(kLast);
        } else if (state == kFirst) {
            // The cell already goes on in the piece: the part cut off now lies between.
            bool continues = false;
            if (TCTableRow* pr = piece ? piece->GetFirstRow() : nullptr)
                for (TCTableCell* x = pr->GetFirstCell(); x && !continues; x = x->m_next)
                    continues = x->IsContinued() && x->GetSplitId() == cf->m_ownerFrameId;
            lower->SetPieceState(continues ? kMiddle : kLast);
        } else if (state == kMiddle) {
            lower->SetPieceState(kMiddle);
        } else {
            c->SetPieceState(kMiddle);
            lower->SetPieceState(kLast);
        }
        lower->GetFrame()->m_ownerFrameId = cf->m_ownerFrameId;
        if (!MoveLinesBelow(doc, c, lower, afterFirstRow) && !(lower->m_flags & TCTableCell::kHeightMode) && !afterFirstRow)
            lower->m_height = 0;
        if (align) {
            cf->m_flags |= align;
            AlignFrameTextVertically(doc, cf, 1);
        }
        PlaceInRow(receiving, lower, previousNew);
        previousNew = lower;
        cuts.emplace_back(c, lower);
    }
    // A receiving row of nothing but continuation pieces grows when a new last piece is lower than
    // its first line needs; the rows after it move down with it.
    bool allContinued = receiving->GetFirstCell() != nullptr;
    for (TCTableCell* c = receiving->GetFirstCell(); c; c = c->m_next)
        allContinued = allContinued && (c->GetPieceState() == kMiddle || c->GetPieceState() == kLast);
    int32_t shortfall = 0;
    if (allContinued)
        for (const auto& [cut, lower] : cuts) {
            TCFrame* lf = lower->GetFrame();
            TCLine* l = lf ? lf->GetFirstLine() : nullptr;
            if (lower->GetPieceState() == kLast && l && LaidOut(l))
                shortfall = std::max(shortfall, l->GetHeight() + l->GetDescent() + lf->m_insets.top + lf->m_insets.bottom
                                                    - lower->GetHeight());
        }
    if (shortfall > 0) {
        for (TCTableCell* c = receiving->GetFirstCell(); c; c = c->m_next) {
            c->SetBottom(c->GetBottom() + shortfall);
            TCFrame* cf = c->GetFrame();
            if (!cf || c->IsLocked())
                continue;
            if (cf->m_textDirection)
                ReflowFrame(doc, cf);
            else if (cf->m_flags & 0x0C)
                AlignFrameTextVertically(doc, cf, 1);
        }
        OffsetRowsFrom(tf->GetPage(), rows.GetNextRow(receiving), 0, shortfall);
    }
    for (TCTableRow* r = receiving; r; r = rows.GetNextRow(r))
        result.push_back(r);
    DropRedundantFirstRow(result, cuts);
    if (result.empty())
        abort = true;
    return result;
}

// Mode 2: the rows from the second row on; cells of the first row reaching below it are cut.
std::vector<TCTableRow*> TakeRowsFromSecond(CZelDoc* doc, CTable* table, TCFrame* next, CTable* piece)
{
    std::vector<TCTableRow*> result;
    TCTableRow* second = table->GetFirstRow() ? table->GetFirstRow()->GetNextRow() : nullptr;
    if (!second)
        return result;
    const int32_t y = RowTop(second);
    bool abort = false;
    return SplitRowsAt(doc, table, y, next, abort, piece, true);
}

// Shifts rows (their cells and text) by dx, dy and onto the page.
void ShiftRows(TCPage* page, const std::vector<TCTableRow*>& rows, int32_t dx, int32_t dy)
{
    for (TCTableRow* r : rows)
        OffsetCells(page, r->GetFirstCell(), dx, dy);
}

TCTableCell* EarlierPieceIn(const std::vector<TCTableRow*>& rows, int32_t splitId)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        for (TCTableCell* c = (*it)->GetFirstCell(); c; c = c->m_next)
            if ((c->GetPieceState() == kFirst || c->GetPieceState() == kMiddle) && c->GetSplitId() == splitId)
                return c;
    return nullptr;
}

// Recomposes the listed cells that have text; with fit, whole cells and last pieces are fitted to
// their content too.
void RecomposeCells(CZelDoc* doc, const std::vector<TCTableCell*>& cells, bool fit = false)
{
    for (TCTableCell* c : cells)
        if (TCFrame* f = c->GetFrame(); f && f->GetFirstLine()) {
            RecomposeFrameLines(doc, f);
            if (fit && (c->GetPieceState() == TCTableCell::kWhole || c->GetPieceState() == kLast))
                FitCellHeight(doc, c);
        }
}

// The caret, a block's anchor, on the line at or after index, follow nodes that moved to another
// line starting at offset.
// A node went in at index of the line: the caret, the block anchor and the pending drop
// position at or after it move on by one.
void FollowInsertedNode(CZelDoc* doc, TCLine* line, int index)
{
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (caret && caret->m_line == line && caret->m_index >= index)
        ++caret->m_index;
    if (caret && caret->m_mode == TCCaret::kBlock && caret->m_anchorLine == line && caret->m_anchorIndex >= index)
        ++caret->m_anchorIndex;
    if (LineEditHooks().dropPosition)
        if (TCPosition* drop = LineEditHooks().dropPosition(); drop && drop->GetLine() == line && drop->GetIndex() >= index)
            drop->Set(line, drop->GetIndex() + 1);
}

void FollowMovedNodes(CZelDoc* doc, TCLine* from, int index, TCLine* to, int offset)
{
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret)
        return;
    if (caret->m_line == from && caret->m_index >= index)
        caret->SetPosition(to, caret->m_index - index + offset, 255);
    if (caret->m_mode == TCCaret::kBlock && caret->m_anchorLine == from && caret->m_anchorIndex >= index)
        caret->SetAnchor(to, caret->m_anchorIndex - index + offset);
}

} // namespace

int TableSplitSetting(const CTable* table) { return table ? int(table->m_flags & 3) : 0; }

std::vector<TCTableCell*> CollectCellsCrossing(CTable* table, int32_t y, int flag)
{
    std::vector<TCTableCell*> out;
    if (!table)
        return out;
    table->ForEachCell([&](TCTableCell* c) {
        const bool holds = flag ? c->GetTop() < y && y <= c->GetBottom() : c->GetTop() <= y && y < c->GetBottom();
        if (holds)
            out.push_back(c);
    });
    return out;
}

void AdjustSplitLimit(CTable* table, CZelDoc* doc, int32_t& limit, int32_t top)
{
    AdjustSplitLimitKeepingNested(table, doc, limit, top, false);
}

void AdjustSplitLimitKeepingNested(CTable* table, CZelDoc* doc, int32_t& limit, int32_t top, bool keepNested)
{
    if (!table)
        return;
    int32_t moved = limit;
    for (TCTableCell* c : CollectCellsCrossing(table, limit, 0)) {
        if (c->GetTop() == limit)
            continue;
        // A cell that would keep less than its minimum height above the cut stays whole.
        const bool forbids = limit - c->GetTop() < c->m_height;
        moved = std::min(moved, forbids ? c->GetTop() : LastWholeLineEnd(doc, c, limit, keepNested));
    }
    limit = std::max(moved, top);
}

TCFrame* FindTableToSplit(CZelDoc* doc, TCLine* line, int32_t& limit, int& index, int mode, int nested)
{
    if (!doc || !line || !line->GetNodes())
        return nullptr;
    TCFrame* frame = nullptr;
    for (int i = 0; i < line->GetCharCount() && !frame; ++i) {
        const TCCharNode* n = line->GetCharNode(uint16_t(i));
        if (!n || !n->IsObject())
            continue;
        TCFrame* f = doc->FindFrameById(int32_t(n->value), line);
        if (!IsFlowTableFrame(f))
            continue;
        if (TableSplitSetting(TableOf(f)) == kTableNeverSplit)
            return nullptr;
        frame = f;
        index = i;
    }
    CTable* table = TableOf(frame);
    TCTableRow* first = table ? table->GetFirstRow() : nullptr;
    if (!first || !first->GetFirstCell())
        return nullptr;
    if (mode == 2)
        return frame;
    // Not even the smallest first-row cell fits: no cut.
    const TCFrame* holder = line->GetFrame();
    const int32_t cap = TextHeight(holder) - frame->m_margins.top - frame->m_margins.bottom - 1;
    int32_t smallest = 0;
    for (TCTableCell* c = first->GetFirstCell(); c; c = c->m_next) {
        const int32_t h = (c->m_flags & TCTableCell::kHeightMode) ? 0 : c->m_height;
        if (h > 0 && (smallest == 0 || h < smallest))
            smallest = h;
    }
    smallest = std::min(smallest, std::max(cap, 0));
    const int32_t sum = frame->m_rect.top + smallest;
    if (sum > limit || (nested && sum == limit))
        return nullptr;
    if (nested) {
        // Tables nested in the cells the cut crosses are cut with them first; then at least one
        // line of the first row's smallest cell must stay above the cut.
        int32_t copy = limit;
        AdjustSplitLimitKeepingNested(table, doc, copy, sum, true);
        if (copy >= sum)
            SplitNestedTablesInCells(doc, table, copy);
        const int32_t fitted = frame->m_rect.top + std::min(table->GetMinFirstRowCellHeight(doc), std::max(cap, 0));
        if (limit < fitted)
            return nullptr;
    }
    AdjustSplitLimit(table, doc, limit, sum);
    if (limit < sum || frame->m_rect.top >= limit)
        return nullptr;
    return frame;
}

namespace {

struct ParkedIds {
    int serial = 0; // the document's
    std::vector<int32_t> ids; // ascending
};
std::vector<ParkedIds> g_parkedIds;

ParkedIds* ParkedOf(CZelDoc* doc, bool make)
{
    for (ParkedIds& p : g_parkedIds)
        if (p.serial == doc->GetSerial())
            return &p;
    if (!make)
        return nullptr;
    // Lists of closed documents are not worth keeping around.
    if (g_parkedIds.size() >= 8)
        g_parkedIds.erase(g_parkedIds.begin());
    g_parkedIds.push_back({doc->GetSerial(), {}});
    return &g_parkedIds.back();
}

} // namespace

void ForgetSplitIdWhenWhole(TCTableCell* cell)
{
    if (cell && cell->GetPieceState() == TCTableCell::kWhole && cell->GetFrame())
        cell->GetFrame()->m_ownerFrameId = 0;
}

void ParkFrameIdOf(const TCFrame* frame)
{
    if (CZelDoc* doc = frame ? frame->GetDocument() : nullptr)
        ParkPieceFrameIds(doc, {frame->m_id});
}

void AbsorbCellPiece(TCTableCell* into, TCTableCell* piece)
{
    if (!into || !into->AbsorbPiece(piece))
        return;
    ForgetSplitIdWhenWhole(into);
    // The absorbed piece goes: its frame's id is free for the next cut.
    ParkFrameIdOf(piece->GetFrame());
}

void ParkPieceFrameIds(CZelDoc* doc, const std::vector<int32_t>& ids)
{
    if (!doc || ids.empty())
        return;
    ParkedIds* p = ParkedOf(doc, true);
    p->ids.insert(p->ids.end(), ids.begin(), ids.end());
    std::sort(p->ids.begin(), p->ids.end());
    p->ids.erase(std::unique(p->ids.begin(), p->ids.end()), p->ids.end());
}

int32_t TakeParkedPieceFrameId(CZelDoc* doc)
{
    ParkedIds* p = doc ? ParkedOf(doc, false) : nullptr;
    if (!p)
        return 0;
    // An id still held (its frame about to go, or numbered again since) stays parked for later.
    for (auto it = p->ids.begin(); it != p->ids.end() && *it <= doc->m_nextFrameId; ++it)
        if (*it > 0 && !FrameIdHeld(doc, *it)) {
            const int32_t id = *it;
            p->ids.erase(it);
            return id;
        }
    return 0;
}

TCFrame* CreateTablePiece(CZelDoc* doc, TCPage* page, TCFrame* tableFrame)
{
    CTable* old = TableOf(tableFrame);
    if (!doc || !old)
        return nullptr;
    const TRect r{tableFrame->m_rect.left, 0, tableFrame->m_rect.right, 0};
    TCFrame* piece = BuildTableFrame(doc, page, tableFrame, old->m_tableId, r, 0, 0, 0, old->m_headingRows, nullptr);
    if (!piece)
        return nullptr;
    if (const int32_t parked = TakeParkedPieceFrameId(doc)) {
        // The id just issued goes back.
        if (piece->m_id == doc->m_nextFrameId)
            --doc->m_nextFrameId;
        piece->m_id = parked;
    }
    CTable* t = TableOf(piece);
    t->m_flags = old->m_flags;
    piece->m_flags = tableFrame->m_flags;
    piece->m_margins = tableFrame->m_margins;
    piece->m_rect = r;
    return piece;
}

TCLine* AnchorNewPiece(CZelDoc* doc, TCLine* line, TCFrame* piece, int index)
{
    if (!doc || !line || !piece || index < 0 || index > line->GetCharCount())
        return nullptr;
    if (TCFrameList* list = doc->GetBodyAnchoredFrames())
        list->AddFrame(piece, TCFrame::kNoZOrder);
    const TCCharNode* anchor = index > 0 ? line->GetCharNode(uint16_t(index - 1)) : nullptr;
    const uint16_t attr = anchor ? anchor->attr : 0;
    const TCCharNode node = MakeCharNode(uint32_t(piece->m_id), attr, 3);
    TCLineList* owner = line->GetOwner();
    TCLine* next = owner ? owner->GetNextLine(line) : nullptr;
    const TCCharNode* last = line->GetLastNode();
    const bool paragraphEnd = last && ((last->kind == 0 && last->value == 10) || (last->kind == 4 && last->IsText() && last->TextCode() == 10));
    bool nextHoldsTable = false;
    if (next)
        for (int i = 0; i < next->GetCharCount() && !nextHoldsTable; ++i) {
            const TCCharNode* n = next->GetCharNode(uint16_t(i));
            nextHoldsTable = n && n->IsObject() && IsFlowTableFrame(doc->FindFrameById(int32_t(n->value), next));
        }
    TCFrame* nextFrame = NextChainFrame(doc, line->GetFrame());
    if (!paragraphEnd && next && !nextHoldsTable && nextFrame && next->GetOwner() == nextFrame->GetLineList()
        && nextFrame->GetLineList()->GetFirst() == next) {
        // The caret and the block anchor go with the nodes they stood in front of.
        if (index < line->GetCharCount())
            SplitLine(line, index, next, doc->m_caret);
        int at = 0;
        while (at < next->GetCharCount()) {
            const TCCharNode* n = next->GetCharNode(uint16_t(at));
            const TCFrame* f = n && n->IsObject() ? doc->FindFrameById(int32_t(n->value), next) : nullptr;
            if (!f || !f->IsFloating())
                break;
            ++at;
        }
        next->GetNodes()->InsertAt(at, node);
        FollowInsertedNode(doc, next, at);
        piece->SetPage(next->GetPage(), 0);
        piece->m_anchorLine = next;
        piece->m_anchorIndex = uint16_t(at);
        return next;
    }
    line->GetNodes()->InsertAt(index, node);
    // The drop position after the anchor keeps its node (the caret and the anchor follow below).
    if (LineEditHooks().dropPosition)
        if (TCPosition* drop = LineEditHooks().dropPosition(); drop && drop->GetLine() == line && drop->GetIndex() >= index)
            drop->Set(line, drop->GetIndex() + 1);
    TCLine* made = SplitLine(line, index, nullptr, nullptr);
    if (!made)
        return nullptr;
    // The caret after the table's anchor goes with the nodes it stood in front of.
    FollowMovedNodes(doc, line, index, made, 1);
    piece->m_anchorLine = made;
    piece->m_anchorIndex = 0;
    return made;
}

int32_t AttachRowsToPiece(CZelDoc* doc, CTable* piece, CTable* old, std::vector<TCTableRow*>& moved, int body)
{
    if (!piece || !old || moved.empty())
        return 0;
    TCFrame* pf = piece->GetFrame();
    TCFrame* of = old->GetFrame();
    const int32_t movedTop = RowTop(moved.front());
    int32_t h = INT32_MIN;
    for (TCTableRow* r : moved)
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            h = std::max(h, c->GetBottom());
    h -= movedTop;
    // Moved rows start at the piece's top (the caller then places the piece in the next frame).
    ShiftRows(pf->GetPage(), moved, pf->m_rect.left - of->m_rect.left, pf->m_rect.top - movedTop);
    std::vector<TCTableCell*> recompose, absorbed;
    TCTableRowList& rows = piece->GetRows();
    if (TCTableRow* oldFirst = rows.GetFirstRow()) {
        // Rows already in the piece move below the new ones; cells continued from the moved rows
        // join their earlier pieces.
        const int32_t top = RowTop(oldFirst);
        std::vector<TCTableRow*> existing;
        for (TCTableRow* r = oldFirst; r; r = rows.GetNextRow(r))
            existing.push_back(r);
        ShiftRows(pf->GetPage(), existing, 0, pf->m_rect.top + h - top);
        pf->m_rect.bottom -= top - pf->m_rect.top;
        if (body)
            for (TCTableCell* c = oldFirst->GetFirstCell(); c;) {
                TCTableCell* nextCell = c->m_next;
                const int s = c->GetPieceState();
                if (s == kMiddle || s == kLast)
                    if (TCTableCell* earlier = EarlierPieceIn(moved, c->GetSplitId())) {
                        // The piece just cut off the cell (a last piece) takes this one's text and,
                        // when this one went on further, its place in the middle.
                        AbsorbCellPiece(earlier, c);
                        absorbed.push_back(earlier);
                        if (s == kMiddle && earlier->GetPieceState() == kLast)
                            earlier->SetPieceState(kMiddle);
                        oldFirst->RemoveCell(c);
                        delete c;
                        recompose.push_back(earlier);
                    }
                c = nextCell;
            }
        if (!oldFirst->GetFirstCell())
            rows.DeleteRow(oldFirst);
    } else {
        pf->m_rect.bottom = pf->m_rect.top;
        if (body)
            for (TCTableCell* c = moved.front()->GetFirstCell(); c; c = c->m_next)
                recompose.push_back(c);
    }
    pf->m_rect.bottom += h;
    TCTableRow* before = rows.GetFirstRow();
    for (TCTableRow* r : moved) {
        old->GetRows().RemoveRow(r);
        if (before)
            rows.InsertBefore(before, r);
        else
            rows.AddTail(r);
    }
    for (TCTableCell* c = moved.front()->GetFirstCell(); c; c = c->m_next) {
        const int s = c->GetPieceState();
        if (s != kMiddle && s != kLast)
            continue;
        TCTableCell* prev = TCTableCell::GetPrevPiece(doc, c);
        TCLine* prevLast = prev && prev->GetFrame() ? prev->GetFrame()->GetLastLine() : nullptr;
        TCLine* first = c->GetFrame() ? c->GetFrame()->GetFirstLine() : nullptr;
        if (first && prevLast && !prevLast->IsParagraphLast())
            first->SetFlagByte(0, uint8_t(first->GetFlagByte(0) & ~kLineParaFirst));
    }
    // What the fit queue held waits while the moved cells are put right.
    TCTableManager* manager = doc->GetTableManager();
    std::vector<TCTableCell*> aside;
    if (manager)
        aside.swap(manager->m_fitQueue);
    if (body) {
        // Nested pieces that meet again in the moved cells become one.
        std::vector<TCTableRow*> nestedRows;
        for (TCTableCell* c : recompose)
            RejoinNestedPieces(doc, c, nestedRows);
        if (!nestedRows.empty())
            FoldContinuedCellsIntoRows(doc, nestedRows, 1);
        // Cells of the first moved row that end their cell and are not laid out to their end, or
        // go on with a paragraph begun before, are composed too.
        for (TCTableCell* c = moved.front()->GetFirstCell(); c; c = c->m_next) {
            const int s = c->GetPieceState();
            TCFrame* f = c->GetFrame();
            TCLine* first = f ? f->GetFirstLine() : nullptr;
            if ((s != TCTableCell::kWhole && s != kLast) || !first)
                continue;
            if ((!LaidOut(f->GetLastLine()) || !first->IsParagraphFirst())
                && std::find(recompose.begin(), recompose.end(), c) == recompose.end())
                recompose.push_back(c);
        }
    }
    // In a body frame the cells that end here are fitted to their text: a fresh last piece has
    // the height left under the cut, one that took a later piece's text in holds both heights,
    // and neither need be what the text now in it needs. A whole cell that came over intact, its
    // text laid out to its end, keeps its height: the cut did not change it, and a cut the line
    // gives up (the line moving on whole) must leave the table as it found it.
    std::vector<TCTableCell*> fit, keep;
    for (TCTableCell* c : recompose) {
        TCFrame* f = c->GetFrame();
        TCLine* first = f ? f->GetFirstLine() : nullptr;
        const bool intact = c->GetPieceState() == TCTableCell::kWhole && first && first->IsParagraphFirst()
            && LaidOut(f->GetLastLine()) && std::find(absorbed.begin(), absorbed.end(), c) == absorbed.end();
        (intact ? keep : fit).push_back(c);
    }
    RecomposeCells(doc, keep, false);
    RecomposeCells(doc, fit, body != 0);
    if (manager)
        manager->m_fitQueue.insert(manager->m_fitQueue.end(), aside.begin(), aside.end());
    return h;
}

int SplitTableRows(CZelDoc* doc, TCFrame* composed, TCFrame* tableFrame, TCFrame* piece, int32_t /*top*/,
                   int32_t limit, int mode)
{
    CTable* table = TableOf(tableFrame);
    CTable* newPiece = TableOf(piece);
    if (!doc || !table || !newPiece)
        return 0;
    const bool body = composed && composed->m_type == TCFrame::kBodyText;
    TCFrame* next = body ? NextChainFrame(doc, composed) : nullptr;
    std::vector<TCTableRow*> moved;
    if (mode == 2) {
        moved = TakeRowsFromSecond(doc, table, next, newPiece);
    } else {
        if (limit >= tableFrame->m_rect.bottom)
            return 0;
        if (CollectCellsCrossing(table, limit, 0).empty())
            return 0;
        bool abort = false;
        moved = SplitRowsAt(doc, table, limit, next, abort, newPiece);
        if (abort) {
            // Nothing went: the cells dropped from the cut end where they did, inside the frame.
            if (TCTableRow* r = table->GetFirstRow())
                tableFrame->m_rect.bottom = std::max(tableFrame->m_rect.bottom, LowestBottom(r));
            return 1;
        }
    }
    if (moved.empty())
        return 0;
    AttachRowsToPiece(doc, newPiece, table, moved, body);
    const int32_t lowest = table->GetFirstRow() ? LowestBottom(table->GetFirstRow()) : tableFrame->m_rect.top;
    tableFrame->m_rect.bottom = std::max(lowest, tableFrame->m_rect.top);
    // In the next frame the piece leaves the heading rows' height free at its top.
    const int32_t heading = GetHeadingRowsHeight(doc, GetFirstTablePiece(doc, table));
    // Without a next frame yet (the overflow makes the page) the piece is measured against the
    // frame it leaves; its line places it when it is composed there.
    TCFrame* room = next ? next : composed;
    const int32_t dy = next ? next->m_rect.top + next->m_insets.top - piece->m_rect.top : 0;
    const int32_t firstRow = newPiece->GetMinFirstRowCellHeight(doc);
    const int32_t down = heading > 0 && heading < TextHeight(room) - firstRow ? heading : 0;
    OffsetRowsFrom(next ? next->GetPage() : piece->GetPage(), newPiece->GetFirstRow(), 0, dy + down);
    piece->m_rect.top += dy;
    piece->m_rect.bottom += dy + down;
    if (next)
        piece->SetPage(next->GetPage(), 0);
    if (TCTableManager* m = doc->GetTableManager()) {
        if (!m->m_operation)
            m->m_operation = doc->GetZelOp();
        if (m->m_operation)
            m->FitQueuedCells(0, 0);
    }
    // Tables nested in the cells follow them.
    FollowNestedTables(doc, table);
    FollowNestedTables(doc, newPiece);
    return 1;
}

TCFrame* FindNextPieceForPullBack(CZelDoc* doc, TCFrame* tableFrame, TCLine* line)
{
    CTable* table = TableOf(tableFrame);
    if (!doc || !table || !line)
        return nullptr;
    TCLine* next = FindNextNonEmptyLine(line);
    TCLine* between = nullptr;
    for (int tries = 0; next && tries < 2; ++tries) {
        for (int i = 0; i < next->GetCharCount(); ++i) {
            const TCCharNode* n = next->GetCharNode(uint16_t(i));
            TCFrame* f = n && n->IsObject() ? doc->FindFrameById(int32_t(n->value), next) : nullptr;
            if (!IsFlowTableFrame(f))
                continue;
            CTable* t = TableOf(f);
            if (!t || t->m_tableId != table->m_tableId || !t->GetFirstRow() || t == table)
                return nullptr;
            // Only a piece that follows this one in its chain gives rows back.
            if (GetPrevTablePiece(doc, t) != table)
                return nullptr;
            // The line in between moves behind the piece's line: the piece follows the table.
            if (between && between->GetOwner() && between->GetOwner() == next->GetOwner()) {
                TCLineList* list = between->GetOwner();
                list->RemoveLine(between);
                list->InsertAfter(next, between);
                between->SetFlagByte(2, uint8_t(between->GetFlagByte(2) | 0x01));
            }
            f->m_anchorLine = next;
            f->m_anchorIndex = uint16_t(i);
            if (next->GetPage() && f->GetPage() != next->GetPage())
                MoveTableToPage(next->GetPage(), f, 0, 0);
            return f;
        }
        if (next->IsParagraphLast())
            return nullptr;
        between = next;
        next = FindNextNonEmptyLine(next);
    }
    return nullptr;
}

int CheckPullBack(CZelDoc* doc, CTable* table, CTable* next, int32_t freeHeight)
{
    if (!doc || !table || !next || !next->GetFirstRow())
        return 2;
    TCTableRow* first = next->GetFirstRow();
    const int32_t nextFree = RowTop(first) - next->GetFrame()->m_rect.top;
    if (table->m_headingRows > 0) {
        const bool isFirst = table->GetFirstRow() && RowTop(table->GetFirstRow()) == table->GetFrame()->m_rect.top;
        const int32_t tableFree = table->GetFirstRow() ? RowTop(table->GetFirstRow()) - table->GetFrame()->m_rect.top : 0;
        if (isFirst ? GetHeadingRowsHeight(doc, table) != nextFree : nextFree != tableFree)
            return 1;
    }
    bool anyLine = false;
    for (TCTableCell* c = first->GetFirstCell(); c; c = c->m_next) {
        TCFrame* f = c->GetFrame();
        TCLine* l = f ? f->GetFirstLine() : nullptr;
        if (!l)
            continue;
        anyLine = true;
        // The line with the spacing that follows it, as the cut measured it.
        const int32_t need = l->GetHeight() + GetLineSpacingExtra(doc, l, false) + f->m_insets.top + f->m_insets.bottom;
        if (need < freeHeight && (c->m_height < freeHeight || c->IsContinued()))
            return 1;
    }
    if (anyLine)
        return 2;
    if (first->GetNextRow()) {
        for (TCTableCell* c = first->GetFirstCell(); c; c = c->m_next)
            if (c->m_height <= freeHeight)
                return 1;
        return 0;
    }
    // One row without text: a cell keeping a minimum height comes back; otherwise the piece goes,
    // the cells it continued ending in the table.
    if (TCTableCell* c = first->GetFirstCell(); c && c->m_height > 0 && (c->m_flags & TCTableCell::kHeightMode))
        return 1;
    for (TCTableCell* c = first->GetFirstCell(); c; c = c->m_next)
        if (c->GetPieceState() == kLast || c->GetPieceState() == kMiddle)
            if (TCTableCell* prev = TCTableCell::GetPrevPiece(doc, c); prev && prev->GetTable() == table) {
                prev->SetPieceState(prev->GetPieceState() == kFirst ? int(TCTableCell::kWhole) : int(kLast));
                ForgetSplitIdWhenWhole(prev);
            }
    TCFrame* nf = next->GetFrame();
    TCLine* anchor = nf ? nf->m_anchorLine : nullptr;
    if (!anchor)
        return 0;
    int at = -1;
    for (int i = 0; i < anchor->GetCharCount() && at < 0; ++i)
        if (const TCCharNode* n = anchor->GetCharNode(uint16_t(i)); n->IsObject() && int32_t(n->value) == nf->m_id)
            at = i;
    if (at < 0)
        return 0;
    if (anchor->GetCharCount() == 1)
        DetachTablePieceFromLine(doc, anchor, table, doc->m_caret, 0);
    else
        RemoveTablePieceAnchor(doc, anchor, at, next, table, 0);
    return 3;
}

int32_t PullRowsBack(CZelDoc* doc, CTable* table, CTable* next, int32_t freeHeight)
{
    if (!doc || !table || !next || !next->GetFirstRow())
        return 0;
    TCFrame* tf = table->GetFrame();
    TCFrame* nf = next->GetFrame();
    const int32_t bottom = table->GetFirstRow() ? LowestBottom(table->GetFirstRow()) : tf->m_rect.top;
    const int32_t top = RowTop(next->GetFirstRow());
    const int32_t dx = tf->m_rect.left - nf->m_rect.left;
    // Rows come back as far as the room allows; a first row of cut cells always comes back to
    // join its earlier pieces (the next cut divides it again where it must).
    std::vector<TCTableRow*> rows;
    int32_t taken = 0;
    for (TCTableRow* r = next->GetFirstRow(); r; r = r->GetNextRow()) {
        bool continues = false;
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            continues = continues || c->GetPieceState() == kMiddle || c->GetPieceState() == kLast;
        int32_t rowBottom = INT32_MIN;
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            rowBottom = std::max(rowBottom, c->GetBottom());
        const int32_t rowHeight = rowBottom - top - taken;
        if (!(r == next->GetFirstRow() && continues) && (freeHeight >= 0 && rowHeight > freeHeight - taken))
            break;
        rows.push_back(r);
        taken += rowHeight;
    }
    if (rows.empty())
        return 0;
    ShiftRows(tf->GetPage(), rows, dx, bottom - top);
    std::vector<TCTableCell*> joined;
    TCTableRow* first = rows.front();
    for (TCTableCell* c = first->GetFirstCell(); c;) {
        TCTableCell* nextCell = c->m_next;
        const int s = c->GetPieceState();
        if (s == kMiddle || s == kLast) {
            TCTableCell* earlier = nullptr;
            table->ForEachCell([&](TCTableCell* e) {
                if ((e->GetPieceState() == kFirst || e->GetPieceState() == kMiddle) && e->GetSplitId() == c->GetSplitId())
                    earlier = e;
            });
            if (earlier) {
                AbsorbCellPiece(earlier, c);
                first->RemoveCell(c);
                delete c;
                joined.push_back(earlier);
            }
        }
        c = nextCell;
    }
    for (TCTableRow* r : rows) {
        next->GetRows().RemoveRow(r);
        if (r->GetFirstCell())
            table->GetRows().AddTail(r);
        else
            delete r;
    }
    // Pieces of a nested table that meet again in a joined cell become one.
    std::vector<TCTableRow*> nestedRows;
    for (TCTableCell* c : joined)
        RejoinNestedPieces(doc, c, nestedRows);
    if (!nestedRows.empty())
        FoldContinuedCellsIntoRows(doc, nestedRows, 0);
    tf->m_rect.bottom = std::max(tf->m_rect.bottom, table->GetFirstRow() ? LowestBottom(table->GetFirstRow()) : bottom);
    // What stays in the next piece moves up to where its rows began.
    if (TCTableRow* rest = next->GetFirstRow()) {
        const int32_t up = RowTop(rest) - top;
        OffsetRowsFrom(nf->GetPage(), rest, 0, -up);
        nf->m_rect.bottom -= up;
    } else {
        nf->m_rect.bottom = nf->m_rect.top;
    }
    RecomposeCells(doc, joined);
    if (TCTableManager* m = doc->GetTableManager(); m && m->m_operation) {
        for (TCTableCell* c : joined)
            m->QueueCellForFit(c, 0);
        m->FitQueuedCells(0, 0);
    }
    // The joined cells may have grown: the frame holds them.
    if (TCTableRow* r = table->GetFirstRow())
        tf->m_rect.bottom = std::max(tf->m_rect.bottom, LowestBottom(r));
    // Tables nested in the rows that came back follow them to this piece's page.
    FollowNestedTables(doc, table);
    FollowNestedTables(doc, next);
    return taken;
}

int MergeAdjacentPiecesInFrame(CZelDoc* doc, TCFrame* frame)
{
    if (frame && frame->m_type == TCFrame::kCellText)
        return MergeAdjacentPiecesInCell(doc, frame);
    if (!doc || !frame || frame->m_type != TCFrame::kBodyText || !frame->GetLineList())
        return 0;
    int merges = 0;
    TCLineList* lines = frame->GetLineList();
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
        const TCCharNode* lastNode = l->GetLastNode();
        TCFrame* tf = lastNode && lastNode->IsObject() ? doc->FindFrameById(int32_t(lastNode->value), l) : nullptr;
        CTable* t = IsFlowTableFrame(tf) ? TableOf(tf) : nullptr;
        if (!t)
            continue;
        TCLine* nl = lines->GetNext(l);
        if (!nl || nl->GetCharCount() == 0)
            continue;
        const TCCharNode* n = nl->GetCharNode(0);
        TCFrame* nf = n && n->IsObject() ? doc->FindFrameById(int32_t(n->value), nl) : nullptr;
        CTable* nt = IsFlowTableFrame(nf) ? TableOf(nf) : nullptr;
        if (!nt || nt == t || nt->m_tableId != t->m_tableId)
            continue;
        PullRowsBack(doc, t, nt, -1);
        if (nl->GetCharCount() == 1)
            DetachTablePieceFromLine(doc, nl, t, doc->m_caret, 0);
        else
            RemoveTablePieceAnchor(doc, nl, 0, nt, t, 0);
        ++merges;
    }
    return merges;
}

void InstallTableSplitServices()
{
    TCComposerServices& s = ComposerServices();
    // A table gives the references of its own rows; a cut one also those of its other pieces,
    // marked, which only order the range (a later piece's notes go to its page).
    s.collectFootnoteRefs = [](CZelDoc* doc, TCFrame* object, TCFrame* body, TCLine* line,
                               std::vector<TCObjectNoteRef>& refs) {
        TCNoteRefArray found;
        int split = 0;
        // Without footnotes in the document the cells' text is not walked.
        const bool notes = doc && doc->GetTypesetInfo() && doc->GetTypesetInfo()->GetFootnote().m_noteCount > 0;
        if (object->m_type == TCFrame::kTable) {
            CTable* t = TableOf(object);
            if (!t)
                return 0;
            split = TableSplitSetting(t);
            if (!notes)
                return split;
            t->CollectFootnoteRefs(doc, body, line, found, 0);
            for (int i = 0; i < found.GetSize(); ++i)
                refs.push_back({int(found[i].number), found[i].position, found[i].line, false});
            // A cut table's other pieces give theirs too, for the order of the notes.
            CTable* first = GetFirstTablePiece(doc, t);
            if (split != 2 && first && (first != t || GetNextTablePiece(doc, t))) {
                TCNoteRefArray chain;
                first->CollectFootnoteRefs(doc, body, line, chain, 1);
                for (int i = 0; i < chain.GetSize(); ++i) {
                    bool own = false;
                    for (int k = 0; k < found.GetSize() && !own; ++k)
                        own = found[k].line == chain[i].line && found[k].index == chain[i].index;
                    if (!own && chain[i].line)
                        refs.push_back({int(chain[i].number), chain[i].position, chain[i].line, true});
                }
            }
            return split;
        } else if (notes) {
            FrameCollectFootnoteRefs(doc, object, body, line, found, 0);
        }
        for (int i = 0; i < found.GetSize(); ++i)
            refs.push_back({int(found[i].number), found[i].position, found[i].line, false});
        return split;
    };
    s.findTableToSplit = FindTableToSplit;
    s.createTablePiece = CreateTablePiece;
    s.anchorNewPiece = AnchorNewPiece;
    s.splitTableRows = SplitTableRows;
    s.pieceHasContent = [](CZelDoc* doc, TCFrame* piece) { return CheckPieceHasContent(doc, TableOf(piece)); };
    s.removeTablePiece = [](CZelDoc* doc, TCLine* line, TCFrame* piece, TCFrame* previous) {
        CTable* t = TableOf(piece);
        if (!doc || !line || !t)
            return;
        int at = -1;
        for (int i = 0; i < line->GetCharCount() && at < 0; ++i) {
            const TCCharNode* n = line->GetCharNode(uint16_t(i));
            if (n->IsObject() && int32_t(n->value) == piece->m_id)
                at = i;
        }
        if (at < 0)
            return;
        if (line->GetCharCount() == 1)
            DetachTablePieceFromLine(doc, line, TableOf(previous), doc->m_caret, 0);
        else
            RemoveTablePieceAnchor(doc, line, at, t, TableOf(previous), 0);
    };
    s.findNextPieceForPullBack = FindNextPieceForPullBack;
    s.checkPullBack = [](CZelDoc* doc, TCFrame* table, TCFrame* next, int32_t freeHeight) {
        return CheckPullBack(doc, TableOf(table), TableOf(next), freeHeight);
    };
    s.pullRowsBack = [](CZelDoc* doc, TCFrame* table, TCFrame* next, int32_t freeHeight) {
        return PullRowsBack(doc, TableOf(table), TableOf(next), freeHeight);
    };
    s.mergePiecesInFrame = MergeAdjacentPiecesInFrame;
    s.fitLineTableCells = RejoinNestedPiecesInLineTables;
    s.tableMoved = [](CZelDoc* doc, TCFrame* table) { FollowNestedTables(doc, TableOf(table)); };
    FlowServices().joinNextPieceText = JoinNextPieceText;
    FlowServices().joinCellPieces = RebalanceContinuedCell;
    s.tableRowCount = [](TCFrame* frame) {
        CTable* t = TableOf(frame);
        return t ? t->GetRowCount() : -1;
    };
}
