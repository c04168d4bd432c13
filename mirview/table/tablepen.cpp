// The table pen's work on a table: classifying and snapping a stroke, splitting cells along it,
// erasing edges by merging cells, and moving a split cell's text.
#include "table/tablepen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"

namespace {

// Strokes this close to an edge draw along the edge (tracking) or give it the line (splitting).
constexpr int32_t kSnapDistance = 50;
// Inclusive, unlike the tracking distance, which is tested with a plain less-than: a stroke 60
// from an edge gives that edge the line, one at 61 splits the cell.
constexpr int32_t kEdgeDistance = 60;
// Widens the hit area of cells on the table's outer border, so that a stroke may begin slightly
// outside the table.
constexpr int32_t kOuterReach = 30;

// Does nothing when the cell, its frame, the document, the table manager or the service is absent,
// so callers need no checks of their own.
void QueueForFit(TCTableCell* cell)
{
    CZelDoc* doc = cell && cell->GetFrame() ? cell->GetFrame()->GetDocument() : nullptr;
    TCTableManager* manager = doc ? doc->GetTableManager() : nullptr;
    if (manager && TableManagerServices().queueCellForFit)
        TableManagerServices().queueCellForFit(*manager, cell);
}

// Every cell of the piece, collected before the walk changes the rows.
std::vector<TCTableCell*> CellsOf(const CTable* t)
{
    // Cells inserted during a walk are not visited by it, so a fresh half is not split again.
    // Cells without a frame are left out, which lets the callers use RectOf unchecked.
    std::vector<TCTableCell*> cells;
    t->ForEachCell([&](TCTableCell* c) {
        if (c->GetFrame())
            cells.push_back(c);
    });
    return cells;
}

// Needs a cell with a frame. The result is a reference, so assigning to it changes the frame's
// rectangle directly.
TRect& RectOf(TCTableCell* c) { return c->GetFrame()->m_rect; }

bool SameRows(const TRect& a, const TRect& b) { return a.top == b.top && a.bottom == b.bottom; }
bool SameColumns(const TRect& a, const TRect& b) { return a.left == b.left && a.right == b.right; }

// A new cell copied from cell (its lines, flags and a frame of the same format).
TCTableCell* CopyOfCell(CZelDoc* doc, TCTableCell* cell)
{
    auto* made = new TCTableCell(cell->GetRow());
    made->CopyCellAttributes(doc, cell, 1);
    return made;
}

// Only the low 16 bits of the value are compared. A node of kind 4 counts only with flag 0x04 set
// and 0x20 clear.
bool IsParagraphEnd(const TCCharNode* n)
{
    return n && (n->value & 0xFFFF) == 10 && (n->kind == 0 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}

bool IsFieldMark(const TCCharNode* n) { return n && n->kind == 4 && n->flags != 0; }

// Used on the copies made for middle and last pieces of a split cell; a cell with no lines is left
// as it is.
void DropFirstTextLine(TCTableCell* cell)
{
    TCFrame* f = cell->GetFrame();
    if (f && f->GetLineList())
        if (TCLine* first = f->GetFirstLine())
            f->GetLineList()->RemoveAndDelete(first);
}

} // namespace

// For edge 1, a lies right of the edge and b left of it; for edge 2, a lies below and b above.
// Both sides of a shared edge get the same line. Either cell may be null, as at the table's
// border. Edge 6 sets all four sides of both cells, and other values change nothing.
void ApplyCurrentLineToEdge(int edge, TCTableCell* a, TCTableCell* b, const TCCellLine& line)
{
    switch (edge) {
    case 1:
        if (a)
            a->Line(TCCellBorderSet::kLeft) = line;
        if (b)
            b->Line(TCCellBorderSet::kRight) = line;
        break;
    case 2:
        if (a)
            a->Line(TCCellBorderSet::kTop) = line;
        if (b)
            b->Line(TCCellBorderSet::kBottom) = line;
        break;
    case 6:
        for (TCTableCell* c : {a, b})
            if (c)
                for (int side = 0; side < 4; ++side)
                    c->Line(side) = line;
        break;
    default:
        break;
    }
}

// Twice the squared length is held against the plain width and height, and beating either one is
// enough. In a cell of 1000 by 1000, dx 20 and dy 10 give 1000, which is too short; dx 23 and dy 0
// give 1058, which passes. The doubles keep the squares from overflowing.
int IsStrokeLongEnough(int32_t width, int32_t height, int32_t dx, int32_t dy)
{
    const double length = 2.0 * (double(dx) * dx + double(dy) * dy);
    return length > width || length > height ? 1 : 0;
}

// ---- classifying and tracking ----------------------------------------------------------------

int CTable::ClassifyStroke(int32_t width, int32_t height, int32_t dx, int32_t dy, int penMode, uint32_t diagonalFlags)
{
    // Short strokes are sorted out before the slope is looked at, so a click or a small jitter has
    // no kind.
    if (!IsStrokeLongEnough(width, height, dx, dy))
        return TCCellRangeInfo::kNone;
    return ClassifyStrokeSlope(width, height, dx, dy, penMode, diagonalFlags);
}

// Divides the stroke's slope by that of the cell's diagonal, so 1 means parallel to the diagonal
// whatever the cell's shape. In a cell of 2000 by 1000, dx 1000 and dy 500 give 1, falling; dy
// -500 gives -1, rising; dy 50 gives 0.1, horizontal. Ratios between the bands, such as 0.5 or 3,
// give kNone.
int CTable::ClassifyStrokeSlope(int32_t width, int32_t height, int32_t dx, int32_t dy, int penMode,
                                uint32_t diagonalFlags)
{
    // Must come before the slope is computed, which divides by dx.
    if (dx == 0)
        return TCCellRangeInfo::kVertical;
    // A cell without height has no diagonal to compare with, so only an exactly level stroke is
    // accepted.
    if (height == 0)
        return dy == 0 ? TCCellRangeInfo::kHorizontal : TCCellRangeInfo::kNone;
    // The slope against the cell's own diagonal; y grows downward.
    const double e = (double(width) / height) * (double(dy) / dx);
    const double a = std::fabs(e);
    if (a > 0.8 && a < 1.2) {
        const int kind = e > 0 ? TCCellRangeInfo::kFalling : TCCellRangeInfo::kRising;
        // The diagonal flags matter to the eraser alone; in any other mode a diagonal may be drawn
        // whether or not the cell has one.
        if (penMode != TCCellRangeInfo::kErase)
            return kind;
        // The eraser only takes a diagonal the cell shows.
        switch (diagonalFlags & 3) {
        // Flag 1 stands for the falling diagonal and flag 2 for the rising one. With 1 set, a
        // rising stroke gives kNone; with both set, either direction is accepted.
        case 1:
            return kind == TCCellRangeInfo::kFalling ? kind : TCCellRangeInfo::kNone;
        case 2:
            return kind == TCCellRangeInfo::kRising ? kind : TCCellRangeInfo::kNone;
        case 3:
            return kind;
        default:
            return TCCellRangeInfo::kNone;
        }
    }
    if (a < 0.2)
        return TCCellRangeInfo::kHorizontal;
    if (a > 5)
        return TCCellRangeInfo::kVertical;
    return TCCellRangeInfo::kNone;
}

// The eraser's snap: it goes to one of the two edges at any distance, since there is nothing to
// erase between them. With top 0 and bottom 400, y 150 goes to 0, while 200, exactly the middle,
// goes to 400. Diagonals are left unchanged.
void CTable::SnapStrokeToEdge(int kind, TCCellRangeInfo& state, const TRect& cellRect)
{
    if (kind == TCCellRangeInfo::kHorizontal) {
        state.m_nearFirstEdge = state.m_start.y < (cellRect.top + cellRect.bottom) / 2 ? 1 : 0;
        state.m_start.y = state.m_end.y = state.m_nearFirstEdge ? cellRect.top : cellRect.bottom;
    } else if (kind == TCCellRangeInfo::kVertical) {
        state.m_nearFirstEdge = state.m_start.x < (cellRect.left + cellRect.right) / 2 ? 1 : 0;
        state.m_start.x = state.m_end.x = state.m_nearFirstEdge ? cellRect.left : cellRect.right;
    }
}

namespace {

// The pencil's snap of a straight stroke: within 50 twips of an edge it draws along the edge.
void SnapPencil(int kind, TCCellRangeInfo& state, const TRect& cell)
{
    // With left 0 and right 1000, x 30 moves to 0 and the mode becomes kDrawAlongEdge; x 960 moves
    // to 1000; x 300 stays, as does x 50, because the comparison is strict. Equal distances count
    // as nearer to the second edge.
    if (kind == TCCellRangeInfo::kVertical) {
        const int32_t toFirst = state.m_start.x - cell.left, toSecond = cell.right - state.m_start.x;
        state.m_nearFirstEdge = toFirst < toSecond ? 1 : 0;
        if (toFirst < kSnapDistance || toSecond < kSnapDistance) {
            state.m_start.x = state.m_end.x = state.m_nearFirstEdge ? cell.left : cell.right;
            state.m_penMode = TCCellRangeInfo::kDrawAlongEdge;
        } else {
            // Away from the edges the end takes over the start's x, which makes a slightly slanted
            // stroke exactly vertical.
            state.m_end.x = state.m_start.x;
        }
    } else if (kind == TCCellRangeInfo::kHorizontal) {
        const int32_t toFirst = state.m_start.y - cell.top, toSecond = cell.bottom - state.m_start.y;
        state.m_nearFirstEdge = toFirst < toSecond ? 1 : 0;
        if (toFirst < kSnapDistance || toSecond < kSnapDistance) {
            state.m_start.y = state.m_end.y = state.m_nearFirstEdge ? cell.top : cell.bottom;
            state.m_penMode = TCCellRangeInfo::kDrawAlongEdge;
        } else {
            state.m_end.y = state.m_start.y;
            state.m_penMode = TCCellRangeInfo::kDraw;
        }
    }
}

} // namespace

// Turns a raw stroke into the form that the split and erase methods expect: straight strokes get
// the full extent of the cells they cross and are snapped, diagonals run corner to corner. The
// state is rewritten in place, and its first row and column must already be those of the start
// cell. The kind is returned and also kept in m_stroke, which the later methods check before doing
// anything.
int CTable::TrackPenStroke(uint32_t diagonalFlags, TCCellRangeInfo& state, const TRect& cellRect)
{
    TRect test = cellRect;
    // Only sides on the table's outer border are moved out, so the hit areas of inner neighbours
    // do not overlap. A cell at the table's left edge 500 accepts starts from 470 on.
    if (const TRect* outer = GetFrameRect()) {
        if (test.left <= outer->left)
            test.left -= kOuterReach;
        if (test.top <= outer->top)
            test.top -= kOuterReach;
        if (test.right >= outer->right)
            test.right += kOuterReach;
        if (test.bottom >= outer->bottom)
            test.bottom += kOuterReach;
    }
    // Right and bottom are exclusive, so a point on an edge shared by two cells belongs to just
    // one of them.
    auto inside = [&test](TPoint p) { return p.x >= test.left && p.x < test.right && p.y >= test.top && p.y < test.bottom; };
    if (!inside(state.m_start)) {
        state.m_stroke = TCCellRangeInfo::kNone;
        return 0;
    }
    // Measured on the real cell, not on the widened hit area, so the slope ratio is the same for
    // border and inner cells.
    const int32_t width = cellRect.right - cellRect.left, height = cellRect.bottom - cellRect.top;
    int kind = ClassifyStroke(width, height, state.m_end.x - state.m_start.x, state.m_end.y - state.m_start.y,
                              state.m_penMode, diagonalFlags);
    const bool pencil = state.m_penMode != TCCellRangeInfo::kErase;
    auto snap = [&](int k, const TRect& r) {
        if (pencil)
            SnapPencil(k, state, r);
        else
            SnapStrokeToEdge(k, state, r);
    };
    // Takes back an along-edge mode left by an earlier call when the stroke is now a diagonal or
    // has no kind. Erase mode is not touched.
    auto plainDraw = [&] {
        if (state.m_penMode == TCCellRangeInfo::kDrawAlongEdge)
            state.m_penMode = TCCellRangeInfo::kDraw;
    };

    // The stroke stays in one cell. A straight one is stretched over the cell's whole height or
    // width, so that the cell later passes the test for being fully spanned.
    if (inside(state.m_end)) {
        switch (kind) {
        case TCCellRangeInfo::kVertical:
            state.m_lastRow = state.m_firstRow;
            state.m_lastColumn = state.m_firstColumn;
            state.m_start.y = cellRect.top;
            state.m_end.y = cellRect.bottom;
            snap(kind, cellRect);
            break;
        case TCCellRangeInfo::kHorizontal:
            state.m_lastRow = state.m_firstRow;
            state.m_lastColumn = state.m_firstColumn;
            state.m_start.x = cellRect.left;
            state.m_end.x = cellRect.right;
            snap(kind, cellRect);
            break;
        case TCCellRangeInfo::kFalling:
            // The corners replace the drawn points whichever way the pen moved, so a falling
            // diagonal starts at the top left and a rising one at the bottom left.
            state.m_start = {cellRect.left, cellRect.top};
            state.m_end = {cellRect.right, cellRect.bottom};
            plainDraw();
            break;
        case TCCellRangeInfo::kRising:
            state.m_start = {cellRect.left, cellRect.bottom};
            state.m_end = {cellRect.right, cellRect.top};
            plainDraw();
            break;
        default:
            plainDraw();
            break;
        }
    } else if (kind == TCCellRangeInfo::kVertical || kind == TCCellRangeInfo::kHorizontal) {
        // Only straight strokes may run on into other cells; a diagonal that leaves its cell goes
        // to the last branch and keeps its drawn points.
        TPoint position{0, 0};
        TCTableCell* endCell = HitTestCell(state.m_end.x, state.m_end.y, &position);
        state.m_endCell = endCell;
        // If no cell is found under the end point, the drawn coordinates stay as they are, without
        // snapping, but the kind is still stored and returned.
        if (endCell && endCell->GetRect()) {
            // The end cell's grid place (its row and column in the piece without the manager).
            TCGridPosition grid{position.x, position.y};
            if (CZelDoc* doc = m_frame ? m_frame->GetDocument() : nullptr)
                if (TCTableManager* manager = doc->GetTableManager(); manager && TableManagerServices().getCellGridPos)
                    TableManagerServices().getCellGridPos(*manager, endCell, grid);
            state.m_lastRow = grid.row;
            state.m_lastColumn = grid.column;
            const TRect& end = *endCell->GetRect();
            // A stroke drawn upward or leftward has its end cell first in the table; the swap
            // keeps the first row and column at the upper or left end.
            auto swapCorners = [&] {
                std::swap(state.m_firstRow, state.m_lastRow);
                std::swap(state.m_firstColumn, state.m_lastColumn);
            };
            if (kind == TCCellRangeInfo::kVertical) {
                // The stroke is stretched from the top of the upper cell to the bottom of the
                // lower one. A start cell at 100 to 300 and an end cell at 500 to 700 give y 100
                // to 700; drawn the other way, the same span results and the corners are swapped.
                if (end.top > cellRect.top) {
                    state.m_start.y = cellRect.top;
                    state.m_end.y = end.bottom;
                } else {
                    state.m_start.y = end.top;
                    state.m_end.y = cellRect.bottom;
                    swapCorners();
                }
            } else {
                if (end.left > cellRect.left) {
                    state.m_start.x = cellRect.left;
                    state.m_end.x = end.right;
                } else {
                    state.m_start.x = end.left;
                    state.m_end.x = cellRect.right;
                    swapCorners();
                }
            }
            // Snapped along the start cell: only the stroke's x (vertical) or y (horizontal) moves.
            const TPoint start = state.m_start, endPoint = state.m_end;
            snap(kind, cellRect);
            if (kind == TCCellRangeInfo::kVertical) {
                state.m_start.y = start.y;
                state.m_end.y = endPoint.y;
            } else {
                state.m_start.x = start.x;
                state.m_end.x = endPoint.x;
            }
        }
    } else {
        plainDraw();
    }
    state.m_stroke = uint8_t(kind);
    return kind;
}

// ---- splitting -------------------------------------------------------------------------------

int CTable::SplitCellsVertically(TCCellRangeInfo& state, TCPenEditLog* log, const TCCellLine& line)
{
    // Each cell of this piece lying wholly within the stroke's height is treated by its distance
    // from x. In a cell from 1000 to 3000, x 1040 sets the left line, x 2950 the right line, and x
    // 2000 makes cells 1000 to 2000 and 2000 to 3000. Cells only partly spanned are left alone.
    if (state.m_stroke != TCCellRangeInfo::kVertical)
        return 0;
    CZelDoc* doc = m_frame ? m_frame->GetDocument() : nullptr;
    const int32_t x = state.m_start.x;
    const int32_t y1 = std::min(state.m_start.y, state.m_end.y), y2 = std::max(state.m_start.y, state.m_end.y);
    bool changed = false;
    std::vector<TCTableCell*> made;
    for (TCTableCell* cell : CellsOf(this)) {
        const TRect r = RectOf(cell);
        if (r.top < y1 || r.bottom > y2)
            continue;
        if (std::abs(x - r.left) <= kEdgeDistance) {
            TCTableCell* prev = cell->m_prev;
            // The neighbour shares the line only if it touches this edge and has the same top and
            // bottom; a taller or shorter one would get the line over its whole side.
            if (prev && (!prev->GetFrame() || RectOf(prev).right != r.left || !SameRows(RectOf(prev), r)))
                prev = nullptr;
            ApplyCurrentLineToEdge(1, cell, prev, line);
            changed = true;
        } else if (std::abs(r.right - x) <= kEdgeDistance) {
            TCTableCell* next = cell->m_next;
            if (next && (!next->GetFrame() || RectOf(next).left != r.right || !SameRows(RectOf(next), r)))
                next = nullptr;
            // Here the cell lies left of the edge, so the neighbour is passed first and the cell
            // second.
            ApplyCurrentLineToEdge(1, next, cell, line);
            changed = true;
        } else if (x > r.left && x < r.right) {
            // The existing cell keeps the left part and its text; the copy becomes the right part.
            TCTableCell* newCell = CopyOfCell(doc, cell);
            RectOf(newCell) = r;
            RectOf(newCell).left = x;
            RectOf(cell).right = x;
            cell->InsertAfter(newCell);
            QueueForFit(cell);
            QueueForFit(newCell);
            made.push_back(newCell);
            changed = true;
            // A continued cell has to be cut at the same place in the other pieces too, or its
            // columns would no longer agree from piece to piece.
            if (cell->IsContinued())
                SplitOtherPiecesVertically(newCell, cell->GetSplitId(), state);
        }
    }
    // With a log, 0 reports that no cell was touched. Without one, the result is 1 for every
    // vertical stroke.
    if (log && !changed)
        return 0;
    if (log)
        log->newCells.insert(log->newCells.end(), made.begin(), made.end());
    return 1;
}

// Repeats a vertical cut in the other pieces of the table. newCell is the right part made in this
// piece, and splitId is that of the cell it was cut from, by which the matching cells are found.
void CTable::SplitOtherPiecesVertically(TCTableCell* newCell, int32_t splitId, TCCellRangeInfo& state)
{
    CZelDoc* doc = m_frame ? m_frame->GetDocument() : nullptr;
    if (!doc || !newCell)
        return;
    std::vector<CTable*> pieces;
    for (CTable* p = GetFirstTablePiece(doc, this); p; p = GetNextTablePiece(doc, p))
        pieces.push_back(p);
    const auto self = std::find(pieces.begin(), pieces.end(), this);
    std::vector<CTable*> visit;
    // The piece state tells where the rest of the cell can lie: after this piece for a first
    // piece, on both sides for a middle one, before it for a last one. A whole cell has nothing to
    // follow.
    switch (newCell->GetPieceState()) {
    case TCTableCell::kFirstPiece:
        visit.assign(self == pieces.end() ? self : self + 1, pieces.end());
        break;
    case TCTableCell::kMiddlePiece:
        for (CTable* p : pieces)
            if (p != this)
                visit.push_back(p);
        break;
    case TCTableCell::kLastPiece:
        visit.assign(pieces.begin(), self);
        break;
    default:
        return;
    }
    // A new cell that does not begin its chain gives up its first line, just as the copies made in
    // the loop below do.
    if (newCell->GetPieceState() != TCTableCell::kFirstPiece)
        DropFirstTextLine(newCell);
    // Pieces may have different left edges, so the cut is carried over as a distance from the
    // table's left. A stroke at 3000 in a piece starting at 1000 gives 2000, and a piece starting
    // at 1500 is cut at 3500.
    const int32_t offset = state.m_start.x - (m_frame ? m_frame->m_rect.left : 0);
    for (CTable* piece : visit) {
        const int32_t x = (piece->GetFrame() ? piece->GetFrame()->m_rect.left : 0) + offset;
        for (TCTableRow* r = piece->GetFirstRow(); r; r = r->GetNextRow())
            for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
                // The split id ties the pieces of one cell together; another continued cell in the
                // same row has to be passed over.
                if (c == newCell || !c->IsContinued() || !c->GetFrame() || c->GetSplitId() != splitId)
                    continue;
                TCTableCell* split = CopyOfCell(doc, c);
                RectOf(split) = RectOf(c);
                RectOf(split).left = x;
                RectOf(c).right = x;
                c->InsertAfter(split);
                // Ties the right part in this piece to newCell, so that the new parts form a chain
                // of their own, apart from the one they were cut from.
                split->GetFrame()->m_ownerFrameId = newCell->GetSplitId();
                if (split->GetPieceState() == TCTableCell::kMiddlePiece || split->GetPieceState() == TCTableCell::kLastPiece)
                    DropFirstTextLine(split);
                QueueForFit(c);
                QueueForFit(split);
                // Leaving the row here also keeps the walk from reaching the copy just inserted
                // behind c.
                break; // the first such cell of the row
            }
    }
}

// Cells wholly within the stroke's width get a line on a nearby edge or are cut at y. The existing
// cell stays as the upper part; the lower part is a new cell that takes the text below the cut and
// goes into the row starting at y. The result is 1 for every horizontal stroke, even if no cell
// was spanned.
int CTable::SplitCellsHorizontally(TCCellRangeInfo& state, TCPenEditLog* log, const TCCellLine& line)
{
    if (state.m_stroke != TCCellRangeInfo::kHorizontal)
        return 0;
    CZelDoc* doc = m_frame ? m_frame->GetDocument() : nullptr;
    const int32_t y = state.m_start.y;
    const int32_t x1 = std::min(state.m_start.x, state.m_end.x), x2 = std::max(state.m_start.x, state.m_end.x);
    // All earlier rows are searched, not just the previous one, since a tall cell that ends at
    // this edge may start several rows higher. Only a cell with the same left and right counts.
    auto findAbove = [this](TCTableCell* cell) -> TCTableCell* {
        const TRect r = RectOf(cell);
        for (TCTableRow* row = GetFirstRow(); row && row != cell->GetRow(); row = row->GetNextRow())
            for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
                if (c->GetFrame() && RectOf(c).bottom == r.top && SameColumns(RectOf(c), r))
                    return c;
        return nullptr;
    };
    // The counterpart for the lower edge, looking through the later rows for a cell that starts
    // where this one ends.
    auto findBelow = [](TCTableCell* cell) -> TCTableCell* {
        const TRect r = RectOf(cell);
        for (TCTableRow* row = cell->GetRow() ? cell->GetRow()->GetNextRow() : nullptr; row; row = row->GetNextRow())
            for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
                if (c->GetFrame() && RectOf(c).top == r.bottom && SameColumns(RectOf(c), r))
                    return c;
        return nullptr;
    };

    for (TCTableCell* cell : CellsOf(this)) {
        const TRect r = RectOf(cell);
        if (r.left < x1 || r.right > x2)
            continue;
        if (std::abs(y - r.top) <= kEdgeDistance) {
            ApplyCurrentLineToEdge(2, cell, findAbove(cell), line);
            continue;
        }
        if (std::abs(r.bottom - y) <= kEdgeDistance) {
            ApplyCurrentLineToEdge(2, findBelow(cell), cell, line);
            continue;
        }
        if (y <= r.top || y >= r.bottom)
            continue;
        TCTableCell* newCell = CopyOfCell(doc, cell);
        // The text is divided before the rectangles change, so the reflow inside still works on
        // the cell's full frame.
        SplitCellText(cell, newCell, y, log);
        RectOf(newCell) = r;
        RectOf(newCell).top = y;
        RectOf(cell).bottom = y;
        // The stored heights have to follow the rectangles: a cell from 1000 to 2200 cut at 1600
        // gives 600 and 600.
        cell->m_height = y - r.top;
        newCell->m_height = r.bottom - y;
        QueueForFit(cell);
        QueueForFit(newCell);
        // The cut also parts the chain: the upper part stays with the earlier pieces, the lower
        // part with the later ones. A first piece leaves a whole cell above and a new first piece
        // below; a middle piece becomes the last of one chain and the first of another; a last
        // piece stays last, with a whole cell below.
        switch (cell->GetPieceState()) {
        case TCTableCell::kFirstPiece:
            cell->SetPieceState(TCTableCell::kWhole);
            newCell->SetPieceState(TCTableCell::kFirstPiece);
            break;
        case TCTableCell::kMiddlePiece:
            cell->SetPieceState(TCTableCell::kLastPiece);
            newCell->SetPieceState(TCTableCell::kFirstPiece);
            break;
        case TCTableCell::kLastPiece:
            newCell->SetPieceState(TCTableCell::kWhole);
            break;
        default:
            break;
        }
        if (log)
            log->newCells.push_back(newCell);

        // Into the row that starts at y, at its horizontal place; else a new row of its own.
        TCTableRow* target = FindRowByTop(y);
        // An earlier cut or a neighbouring cell may already have given the table a row starting at
        // y; the new cell joins it, so that one stroke across several cells makes a single row.
        if (target) {
            newCell->SetRow(target);
            if (m_frame && RectOf(newCell).left == m_frame->m_rect.left) {
                target->InsertCellFirst(newCell);
            } else {
                // Ends as the last cell lying wholly left of the new one. With cells ending at
                // 1000 and 2000 and a new cell starting at 2000, it goes in behind the second.
                TCTableCell* after = nullptr;
                for (TCTableCell* c = target->GetFirstCell(); c; c = c->m_next)
                    if (c->GetFrame() && RectOf(c).right <= RectOf(newCell).left)
                        after = c;
                if (after)
                    after->InsertAfter(newCell);
                else
                    target->InsertCellFirst(newCell);
            }
        } else {
            // The last row that starts above y wins, so the rows stay in order of their tops: with
            // rows at 0, 500 and 1200, a row for y 800 goes in after the one at 500.
            TCTableRow* above = nullptr;
            for (TCTableRow* row = GetFirstRow(); row; row = row->GetNextRow())
                if (row->GetFirstCell() && row->GetFirstCell()->GetFrame() && row->GetFirstCell()->GetTop() < y)
                    above = row;
            auto* row = new TCTableRow;
            if (above)
                above->InsertRowAfter(row);
            else
                m_rows.AddTail(row);
            newCell->SetRow(row);
            row->AddCell(newCell);
            if (log)
                log->newRows.push_back(row);
        }
    }
    return 1;
}

// Moves the lines below height y from cell to newCell; the line that the cut runs through stays
// above. Each path adds one entry to the log, even when nothing moves, so a horizontal split logs
// one text entry for each cell it cuts.
void CTable::SplitCellText(TCTableCell* cell, TCTableCell* newCell, int32_t y, TCPenEditLog* log)
{
    TCFrame* frame = cell ? cell->GetFrame() : nullptr;
    TCFrame* newFrame = newCell ? newCell->GetFrame() : nullptr;
    TCPenEditLog::TextSplit entry;
    auto finish = [&] {
        if (log)
            log->textSplits.push_back(entry);
    };
    if (!frame || !newFrame || !frame->GetLineList() || !frame->GetFirstLine()) {
        finish();
        return;
    }
    // The line positions compared below are read after this reflow, so they match the cell's
    // present width.
    CZelDoc* doc = frame->GetDocument();
    if (doc)
        ReflowLines(doc, frame->GetFirstLine(), nullptr, 0);
    TCLineList* lines = frame->GetLineList();
    const TCParaAttArray* paras = doc ? doc->GetParaAttArray() : nullptr;
    static const TCParaAtt plain;
    auto paraOf = [&](const TCLine* l) -> const TCParaAtt& { return paras ? paras->GetAt(l->GetParaAttIndex()) : plain; };

    // The line whose span holds the split height, measured in the frame.
    const int32_t Y = y - frame->m_rect.top;
    // The holder is the first line whose bottom reaches the cut. With bottoms at 240, 480 and 720
    // and a cut 500 below the frame's top, the third line holds it, three lines are kept and the
    // fourth is the first to move.
    TCLine* holder = nullptr;
    int32_t previousBottom = 0;
    int kept = 0;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
        const TCParaAtt& para = paraOf(l);
        int32_t bottom = l->GetY() + l->GetDescent() + para.GetLineSpacing(l, false, paras);
        // A share of the next line's spacing is added, so a cut in the gap between two lines still
        // counts for the upper one. A bottom of 480 and a following spacing of 100 give 540.
        if (TCLine* next = lines->GetNext(l))
            bottom += para.GetLineSpacing(next, false, paras) * 3 / 5;
        ++kept;
        if (previousBottom < Y && Y <= bottom) {
            holder = l;
            break;
        }
        previousBottom = bottom;
    }
    // Stays null when the cut lies below the text or in its last line; the new cell then keeps the
    // line it has.
    TCLine* firstMoving = holder ? lines->GetNext(holder) : nullptr;
    // A field running over the boundary moves from the first line holding a plain character.
    if (firstMoving && IsFieldMark(holder->GetLastNode()) && IsFieldMark(firstMoving->GetFirstNode())) {
        // Looks for the first node of kind 0 from the boundary on. If it opens its line, that line
        // moves first; if it stands further in, its line stays above and the next one moves first.
        TCLine* found = nullptr;
        for (TCLine* l = firstMoving; l && !found; l = lines->GetNext(l))
            for (uint16_t i = 0; i < l->GetCharCount(); ++i)
                if (l->GetCharNode(i)->kind == 0) {
                    found = i == 0 ? l : lines->GetNext(l);
                    break;
                }
        // Null if no such character follows, or if it stands inside the last line; then all the
        // text stays in the upper cell.
        firstMoving = found;
        if (firstMoving) {
            // The boundary may have moved down, so the kept lines are counted again from the top.
            kept = 0;
            for (TCLine* l = lines->GetFirst(); l != firstMoving; l = lines->GetNext(l))
                ++kept;
        }
    }
    if (!firstMoving) {
        finish();
        return;
    }
    // Not null, because firstMoving comes somewhere after the holder, which stays above.
    TCLine* lastStaying = lines->GetPrev(firstMoving);

    // The upper cell's text ends its paragraph.
    if (!IsParagraphEnd(lastStaying->GetLastNode())) {
        // The added mark takes the attribute of the node before it, and the log notes that it was
        // added, so it can be told from one that was already there.
        TCCharNode end;
        end.kind = 0;
        end.flags = 0;
        end.attr = lastStaying->GetLastNode() ? lastStaying->GetLastNode()->attr : 0;
        end.value = 10;
        lastStaying->EnsureNodes()->Add(end);
        entry.appendedParagraphEnd = 1;
    }
    // Bookmarks stay whole in the upper cell: an end mark whose start stays above moves up, in
    // front of the upper cell's last node.
    std::set<uint32_t> startsBelow;
    // A start has flag 1 and an end flag 2, paired by value. If the moving lines hold start 7, end
    // 7 and end 5, then end 7 stays with its start and end 5 goes up.
    for (TCLine* l = firstMoving; l; l = lines->GetNext(l)) {
        TCCharNodeArray* nodes = l->GetNodes();
        for (int i = 0; nodes && i < nodes->GetSize();) {
            const TCCharNode n = (*nodes)[i];
            if (n.kind == 1 && (n.flags & 1)) {
                startsBelow.insert(n.value);
            } else if (n.kind == 1 && (n.flags & 2) && !startsBelow.count(n.value)) {
                // The index is not advanced after a removal, because the next node has slid into
                // this place.
                nodes->RemoveAt(i);
                // The last node here is the paragraph end secured above, and it must stay last.
                // Moving E1 and then E2 into a, b, end gives a, b, E1, E2, end.
                TCCharNodeArray* up = lastStaying->EnsureNodes();
                // In front of the last node, behind the marks moved before it.
                up->InsertAt(std::max(0, up->GetSize() - 1), n);
                continue;
            }
            ++i;
        }
    }
    // The new cell's own empty line goes; the moving lines follow in order.
    if (TCLine* empty = newFrame->GetFirstLine())
        newFrame->GetLineList()->RemoveAndDelete(empty);
    // The next line is fetched first because removing a line takes it out of the list. The line
    // objects themselves move, so pointers to them stay valid.
    for (TCLine* l = firstMoving; l;) {
        TCLine* next = lines->GetNext(l);
        lines->RemoveLine(l);
        newFrame->GetLineList()->AddTail(l);
        l = next;
    }
    entry.linesKept = kept;
    finish();
}

// ---- erasing ---------------------------------------------------------------------------------

void CTable::MergeCells(TCTableCell* target, TCTableCell* other, TCPenEditLog* log)
{
    // Grows target over other, which has to lie directly to its right or below it, and appends
    // other's text. The emptied cell stays in its row with its frame; the callers note it in
    // m_removedCells.
    if (!target || !other || !target->GetFrame() || !other->GetFrame())
        return;
    TRect r = RectOf(target);
    // Cells in one row are joined sideways, others downward. Target takes over the far line of
    // other because that side is now its own edge. Left 0 to 1000 joined with 1000 to 2500 gives 0
    // to 2500.
    if (target->GetRow() == other->GetRow()) {
        r.right = RectOf(other).right;
        target->Line(TCCellBorderSet::kRight) = other->Line(TCCellBorderSet::kRight);
    } else {
        r.bottom = RectOf(other).bottom;
        target->m_height = r.bottom - r.top;
        target->Line(TCCellBorderSet::kBottom) = other->Line(TCCellBorderSet::kBottom);
    }
    target->GetFrame()->SetFrameRect(r, true);

    TCPenEditLog::Merge entry{target, other, nullptr};
    TCFrame* to = target->GetFrame();
    TCFrame* from = other->GetFrame();
    // Both lists must exist before the emptiness tests and the move below use them.
    to->EnsureLineList();
    from->EnsureLineList();
    // A single line with at most one character node counts as empty, since that node may be just
    // the paragraph end.
    auto isEmpty = [](TCFrame* f) {
        TCLine* first = f->GetFirstLine();
        return !first || (first == f->GetLastLine() && first->GetCharCount() <= 1);
    };
    // An empty other adds nothing, so no blank line appears in target. If target itself is empty,
    // its own line goes first, or the moved text would start below a blank one.
    if (!isEmpty(from)) {
        if (isEmpty(to) && to->GetFirstLine())
            to->GetLineList()->RemoveAndDelete(to->GetFirstLine());
        // Marks where the text of other begins within target; it stays null when nothing was
        // moved.
        entry.firstMovedLine = from->GetFirstLine();
        for (TCLine* l = from->GetFirstLine(); l;) {
            TCLine* next = from->GetLineList()->GetNext(l);
            from->GetLineList()->RemoveLine(l);
            to->GetLineList()->AddTail(l);
            l = next;
        }
    }
    if (log) {
        // Merges within one column stay ordered by the merged-away cell's left among equal tops.
        auto at = log->merges.end();
        // The entry goes before the first one with the same top and a larger left: with lefts 500
        // and 1500 logged at one top, a cell at 900 goes between them. If there is none, it goes
        // to the end.
        for (auto it = log->merges.begin(); it != log->merges.end(); ++it)
            if (it->other->GetFrame() && RectOf(it->other).top == RectOf(other).top
                && RectOf(it->other).left > RectOf(other).left) {
                at = it;
                break;
            }
        log->merges.insert(at, entry);
    }
}

// Joins the pairs of cells that meet at the stroke's x, or clears the line where no joining is
// possible. Edges are compared exactly, so the stroke must have been snapped first. Merged-away
// cells stay in the rows during the walk and are known only through m_removedCells. The result is
// 1 even if no edge matched.
int CTable::EraseVerticalEdge(TCCellRangeInfo& state, TCPenEditLog* log)
{
    if (state.m_stroke != TCCellRangeInfo::kVertical || !m_frame)
        return 0;
    const int32_t x = state.m_start.x;
    const int32_t y1 = std::min(state.m_start.y, state.m_end.y), y2 = std::max(state.m_start.y, state.m_end.y);
    auto removed = [&state](TCTableCell* c) {
        return std::find(state.m_removedCells.begin(), state.m_removedCells.end(), c) != state.m_removedCells.end();
    };
    for (TCTableCell* cell : CellsOf(this)) {
        if (removed(cell))
            continue;
        const TRect r = RectOf(cell);
        if (r.top >= y1 && r.bottom <= y2) {
            // Whichever cell of a pair comes first in the walk does the joining, and the left one
            // survives either way. If the left cell came first, its partner is then skipped as
            // removed.
            if (r.left == x) {
                TCTableCell* prev = cell->m_prev;
                // The table's outer edge has nothing to join with, and a neighbour of another
                // height would not make a rectangle; in both cases only the line's width is set to
                // 0.
                if (x != m_frame->m_rect.left && prev && prev->GetFrame() && !removed(prev) && RectOf(prev).right == x
                    && SameRows(RectOf(prev), r)) {
                    MergeCells(prev, cell, log);
                    QueueForFit(prev);
                    state.m_removedCells.push_back(cell);
                } else {
                    cell->Line(TCCellBorderSet::kLeft).m_width = 0;
                }
            } else if (r.right == x) {
                TCTableCell* next = cell->m_next;
                if (x != m_frame->m_rect.right && next && next->GetFrame() && !removed(next) && RectOf(next).left == x
                    && SameRows(RectOf(next), r)) {
                    MergeCells(cell, next, log);
                    QueueForFit(cell);
                    state.m_removedCells.push_back(next);
                } else {
                    cell->Line(TCCellBorderSet::kRight).m_width = 0;
                }
            }
        } else if (r.bottom >= y2 && r.right == x) {
            cell->Line(TCCellBorderSet::kRight).m_width = 0;
        }
    }
    return 1;
}

// Works like the vertical case, but the partner is looked for in other rows, and the upper cell of
// a pair survives.
int CTable::EraseHorizontalEdge(TCCellRangeInfo& state, TCPenEditLog* log)
{
    if (state.m_stroke != TCCellRangeInfo::kHorizontal || !m_frame)
        return 0;
    const int32_t y = state.m_start.y;
    const int32_t x1 = std::min(state.m_start.x, state.m_end.x), x2 = std::max(state.m_start.x, state.m_end.x);
    auto removed = [&state](TCTableCell* c) {
        return std::find(state.m_removedCells.begin(), state.m_removedCells.end(), c) != state.m_removedCells.end();
    };
    for (TCTableCell* cell : CellsOf(this)) {
        if (removed(cell))
            continue;
        const TRect r = RectOf(cell);
        if (r.left < x1 || r.right > x2)
            continue;
        if (r.top == y) {
            TCTableCell* above = nullptr;
            // At the table's top edge only a continued cell looks for a partner; any other just
            // loses its top line.
            if (y != m_frame->m_rect.top || cell->IsContinued())
                for (TCTableRow* row = GetFirstRow(); row && row != cell->GetRow() && !above; row = row->GetNextRow())
                    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
                        if (c->GetFrame() && !removed(c) && SameColumns(RectOf(c), r) && RectOf(c).bottom == y) {
                            above = c;
                            break;
                        }
            if (above) {
                MergeCells(above, cell, log);
                QueueForFit(above);
                state.m_removedCells.push_back(cell);
            } else {
                cell->Line(TCCellBorderSet::kTop).m_width = 0;
            }
        } else if (r.bottom == y) {
            TCTableCell* below = nullptr;
            // At the table's bottom edge only a cell that goes on in a later piece searches the
            // following rows; for others the line is simply cleared.
            if (y != m_frame->m_rect.bottom || cell->GetPieceState() == TCTableCell::kFirstPiece
                || cell->GetPieceState() == TCTableCell::kMiddlePiece)
                for (TCTableRow* row = cell->GetRow() ? cell->GetRow()->GetNextRow() : nullptr; row && !below;
                     row = row->GetNextRow())
                    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
                        if (c->GetFrame() && !removed(c) && SameColumns(RectOf(c), r) && RectOf(c).top == y) {
                            below = c;
                            break;
                        }
            if (below) {
                // The cell grows downward and keeps its place in its row, while the one below is
                // only marked as removed.
                MergeCells(cell, below, log);
                QueueForFit(cell);
                state.m_removedCells.push_back(below);
            } else {
                cell->Line(TCCellBorderSet::kBottom).m_width = 0;
            }
        }
    }
    return 1;
}
