// Whole-table walks: the lock tests, joining the pieces of cells continued over pages, the note
// searches into cells, collecting formulas, and the repair of a table's geometry after reading.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "docfile/zeldoc.h"
#include "framework/gdi/muldiv.h"
#include "layout/framefit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/modelprompt.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableservices.h"

namespace {

// Walks a table's rows and cells to test locks before editing, to merge cells that were split into
// pieces, to gather formulas, and to mend rectangles just read from storage. The mending starts in
// NormalizeGeometry, which shifts the frame onto the first cell, then goes row by row, reordering
// rows, dropping unusable cells and moving strays to another row. Sides found open on the way are
// queued and closed once the row walk is over. Cell geometry lives in each cell's frame, so RectOf
// hands back a live reference and its callers test for a frame first.
TRect& RectOf(TCTableCell* cell) { return cell->GetFrame()->m_rect; }

bool SameColumns(const TRect& a, const TRect& b) { return a.left == b.left && a.right == b.right; }

} // namespace

// A null cell counts as not editable, and a lock on the table overrides the state of the cell.
int CTable::IsCellEditable(const TCTableCell* cell) const
{
    return cell && !IsLocked() && !cell->IsLocked() ? 1 : 0;
}

// Returns 1 when the stroke may be drawn. Otherwise it shows the locked message and returns 0, so
// a caller needs no message of its own.
int CTable::CheckStrokeUnlocked(const TCCellRangeInfo* stroke) const
{
    // A missing stroke or start cell is refused just like a lock, which also keeps the coordinate
    // reads below from touching a null stroke.
    bool refused = IsLocked() || !stroke || !stroke->m_startCell || stroke->m_startCell->IsLocked();
    if (!refused) {
        const int32_t x1 = stroke->m_start.x, y1 = stroke->m_start.y, x2 = stroke->m_end.x, y2 = stroke->m_end.y;
        ForEachCell([&](TCTableCell* c) {
            // The walk cannot be broken off from inside the lambda, so once a cell has refused,
            // the later ones return here and cannot overwrite the result.
            if (refused || !c->IsLocked() || !c->GetFrame())
                return;
            const TRect& r = c->GetFrame()->m_rect;
            switch (stroke->m_stroke) {
            case TCCellRangeInfo::kVertical:
                if (r.top >= y1 && r.bottom < y2) {
                    refused = r.left == x1 || r.right == x1;
                } else if (r.top < y1 || (r.top == y1 && r.bottom >= y2)) {
                    refused = y2 < r.bottom && r.right == x1;
                }
                break;
            case TCCellRangeInfo::kHorizontal:
                // A locked cell counts when its whole width lies under the stroke and its top or
                // bottom edge is on it. With a stroke from x 0 to 500 at y 100, a locked cell
                // spanning 100 to 300 with its top at 100 refuses; one spanning 400 to 600 does
                // not.
                refused = x1 <= r.left && r.right <= x2 && (r.top == y1 || r.bottom == y1);
                break;
            default:
                break;
            }
        });
    }
    if (!refused)
        return 1;
    ShowModelMessage(kLockedStrokeMessage);
    return 0;
}

// Pieces of one cell share a split id. The earlier piece absorbs the next matching one from a
// later row, and the absorbed cell is deleted, so cell pointers held across this call may dangle.
void CTable::JoinContinuedPieces(CZelDoc* doc)
{
    for (TCTableRow* row = GetFirstRow(); row;) {
        TCTableRow* next = row->GetNextRow();
        bool stopAfter = false;
        for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
            const int state = c->GetPieceState();
            if (state == TCTableCell::kFirstPiece || state == TCTableCell::kMiddlePiece) {
                TCTableCell* piece = nullptr;
                // The search starts below the current row, so removing the piece found cannot
                // disturb the chain of cells being walked here.
                for (TCTableRow* r = row->GetNextRow(); r && !piece; r = r->GetNextRow())
                    for (TCTableCell* d = r->GetFirstCell(); d && !piece; d = d->m_next)
                        if ((d->GetPieceState() == TCTableCell::kMiddlePiece
                             || d->GetPieceState() == TCTableCell::kLastPiece)
                            && d->GetSplitId() == c->GetSplitId())
                            piece = d;
                if (piece) {
                    c->AbsorbPiece(piece);
                    if (c->GetFrame())
                        RecomposeFrameLines(doc, c->GetFrame());
                    // The state is read again because absorbing a piece may have changed it since
                    // the test above.
                    if (c->GetPieceState() == TCTableCell::kWhole || c->GetPieceState() == TCTableCell::kFirstPiece)
                        AlignFrameTextVertically(doc, c->GetFrame(), 1);
                    TCTableRow* holder = piece->GetRow();
                    holder->RemoveCell(piece);
                    delete piece;
                    if (!holder->GetFirstCell()) {
                        // The row saved in next is about to be deleted, so the walk must end after
                        // this row instead of following that pointer.
                        if (holder == next)
                            stopAfter = true;
                        m_rows.DeleteRow(holder);
                    }
                }
            }
            if (row == GetFirstRow()
                && (c->GetPieceState() == TCTableCell::kWhole || c->GetPieceState() == TCTableCell::kLastPiece)) {
                TCLine* last = c->GetFrame() ? c->GetFrame()->GetLastLine() : nullptr;
                if (last && last->GetY() == -1 && TableManagerServices().fitCellHeightToText)
                    TableManagerServices().fitCellHeightToText(doc, c);
            }
        }
        row = stopAfter ? nullptr : next;
    }
}

// With detach set, the formulas are taken off the cells and handed over; otherwise the cells keep
// theirs and out receives copies. Entries point at the cells themselves, so they must not outlive
// them.
void CTable::CollectCellFormulas(std::vector<FormulaEntry>* out, int detach)
{
    ForEachCell([&](TCTableCell* c) {
        const bool piece =
            c->GetPieceState() == TCTableCell::kMiddlePiece || c->GetPieceState() == TCTableCell::kLastPiece;
        if (detach) {
            // Detaching happens before the tests, so a middle or last piece loses its formula too,
            // though it is not listed. With a null out this simply clears the formulas.
            std::unique_ptr<TCCellFormula> formula = c->DetachFormula();
            if (out && !piece && formula)
                out->push_back(FormulaEntry{c, 0, std::move(formula)});
            return;
        }
        if (!c->GetFormula() || piece || !out)
            return;
        auto copy = std::make_unique<TCCellFormula>();
        copy->Assign(c->GetFormula());
        out->push_back(FormulaEntry{c, 0, std::move(copy)});
    });
}

// ---- geometry repair after reading ---------------------------------------------------------

int CTable::NormalizeGeometry()
{
    TCFrame* frame = m_frame;
    if (!frame)
        return 0;
    const bool chained = IsInChain();
    if (TCTableCell* first = GetFirstCell(); first && first->GetFrame()) {
        // Stored geometry comes from outside (files, other programs' clips): a shift that would
        // leave the coordinate range is not made.
        const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
        // The subtraction is done in 64 bits because two stored 32-bit values can differ by more
        // than 32 bits hold.
        const int64_t dx = int64_t(first->GetLeft()) - frame->m_rect.left;
        // Both edges move by the same amount, so the width stays. With the first cell at 150 and a
        // frame from 100 to 900, dx is 50 and the frame becomes 150 to 950. A chained table keeps
        // its offset.
        if (dx && fits(dx) && fits(frame->m_rect.left + dx) && fits(frame->m_rect.right + dx) && (chained || fits(frame->m_offsetX + dx))) {
            frame->m_rect.left += int32_t(dx);
            frame->m_rect.right += int32_t(dx);
            if (!chained)
                frame->m_offsetX += int32_t(dx);
        }
        const int64_t dy = int64_t(first->GetTop()) - frame->m_rect.top;
        // With heading rows the frame's top is left as it is; only the horizontal shift applies.
        if (m_headingRows == 0 && dy && fits(dy) && fits(frame->m_rect.top + dy) && fits(frame->m_rect.bottom + dy)
            && (chained || fits(frame->m_offsetY + dy))) {
            frame->m_rect.top += int32_t(dy);
            frame->m_rect.bottom += int32_t(dy);
            if (!chained)
                frame->m_offsetY += int32_t(dy);
        }
    }

    std::vector<TCTableCell*> freeRight, freeBottom, freeTop;
    // Rows only move later, so the walk ends; the guard keeps a damaged chain from looping.
    int guard = 0;
    for (TCTableRow* row = GetFirstRow(); row && guard < 1000000; ++guard) {
        if (!row->GetRowList())
            row->m_rowList = &m_rows;
        if (TCTableCell* head = row->GetFirstCell(); head && head->GetFrame()) {
            // The head's edges are put in order first because its top decides the row order just
            // below.
            TRect& r = RectOf(head);
            r = TRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                      std::max(r.top, r.bottom)};
        }
        TCTableRow* next = row->GetNextRow();
        // A row whose successor starts higher is moved behind it, and the walk goes on with that
        // successor. Tops of 300, 100, 200 become 100, 300, 200 and then 100, 200, 300, and the
        // moved row is handled when it is reached again.
        if (next && row->GetFirstCell() && next->GetFirstCell() && row->GetFirstCell()->GetFrame()
            && next->GetFirstCell()->GetFrame() && next->GetFirstCell()->GetTop() < row->GetFirstCell()->GetTop()) {
            m_rows.RemoveRow(row);
            m_rows.InsertAfter(next, row);
            row = next;
            continue;
        }

        std::vector<TCTableCell*> kept;
        bool outOfOrder = false;
        for (TCTableCell* c = row->GetFirstCell(); c;) {
            // Saved first, since the cell may be deleted or relinked into another row before the
            // loop advances.
            TCTableCell* following = c->m_next;
            if (!c->GetFrame() || c->GetLeft() == c->GetRight()) {
                row->RemoveCell(c);
                delete c;
            } else {
                MoveCellToMatchingRow(c);
                // A cell that has moved to another row no longer belongs to this one and must stay
                // out of kept, which the rebuild below relies on.
                if (c->GetRow() == row) {
                    if (!kept.empty() && c->GetLeft() < kept.back()->GetLeft())
                        outOfOrder = true;
                    kept.push_back(c);
                }
            }
            c = following;
        }
        next = row->GetNextRow();
        // Deletions and moves can both empty a row; next was fetched beforehand because the row is
        // gone after this.
        if (!row->GetFirstCell()) {
            m_rows.DeleteRow(row);
            row = next;
            continue;
        }
        if (outOfOrder) {
            // The old links are dropped so the chain can be rebuilt from one cell. For cells at
            // 200 to 300, 0 to 100 and 100 to 200, the second goes before the first, and the third
            // follows the second because their edges touch at 100.
            for (TCTableCell* c : kept)
                c->m_next = c->m_prev = nullptr;
            row->SetFirstCell(kept.front());
            for (size_t i = 1; i < kept.size(); ++i) {
                TCTableCell* c = kept[i];
                TCTableCell* prev = kept[i - 1];
                if (prev->GetRow() == row && prev->GetRight() == c->GetLeft()) {
                    prev->InsertAfter(c);
                    continue;
                }
                TCTableCell* before = nullptr;
                for (TCTableCell* d = row->GetFirstCell(); d && !before; d = d->m_next)
                    if (d != c && d->GetLeft() >= c->GetRight())
                        before = d;
                if (before)
                    before->InsertBefore(c);
                else
                    row->AddCell(c);
            }
        }
        for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
            // The bits are 1 for left, 2 for top, 4 for right and 8 for bottom. An open left side
            // is not queued.
            const int sides = FindFreeSides(c, frame->m_rect);
            if (sides & 4)
                freeRight.push_back(c);
            if (sides & 8)
                freeBottom.push_back(c);
            if (sides & 2)
                freeTop.push_back(c);
        }
        row = next;
    }
    // Right sides go first because the bottom and top passes look for cells with identical left
    // and right edges, which this pass may change.
    for (TCTableCell* c : freeRight)
        ExtendCellSide(c, 4);
    for (TCTableCell* c : freeBottom)
        ExtendCellSide(c, 8);
    for (TCTableCell* c : freeTop)
        ExtendCellSide(c, 2);
    return 0;
}

// Moves a cell into another row whose head lies at the same reduced height, provided its columns
// are free there. The old row may be left empty; NormalizeGeometry deletes it afterwards.
void CTable::MoveCellToMatchingRow(TCTableCell* cell)
{
    if (!cell || !cell->GetFrame())
        return;
    // Tops are compared after division by 15, so small differences vanish: 300 and 305 both give
    // 20.
    const int32_t pixelRow = fw::MulDiv(cell->GetTop(), 9600, 144000);
    for (TCTableRow* r = GetFirstRow(); r; r = r->GetNextRow()) {
        TCTableCell* head = r->GetFirstCell();
        if (r == cell->GetRow() || !head || !head->GetFrame() || fw::MulDiv(head->GetTop(), 9600, 144000) != pixelRow)
            continue;
        const TRect& me = RectOf(cell);
        for (TCTableCell* c = head; c; c = c->m_next) {
            if (!c->GetFrame())
                continue;
            const TRect& o = RectOf(c);
            // The first row that matches in height decides: a clash there ends the search. The
            // comparisons are strict, so a cell that merely touches a neighbour's edge does not
            // clash.
            if (SameColumns(o, me) || (o.left < me.left && me.left < o.right) || (o.left < me.right && me.right < o.right))
                return;
        }
        cell->GetRow()->RemoveCell(cell);
        cell->m_next = cell->m_prev = nullptr;
        TCTableCell* before = nullptr;
        for (TCTableCell* c = head; c && !before; c = c->m_next)
            if (c->GetLeft() > me.left)
                before = c;
        if (before)
            before->InsertBefore(cell);
        else
            r->AddCell(cell);
        const int32_t newTop = r->GetFirstCell()->GetTop();
        // Copied by value, because me refers to the rectangle whose top is about to change.
        const int32_t oldTop = me.top;
        if (newTop != oldTop) {
            RectOf(cell).top = newTop;
            // Cells that ended at the old top follow it, so no gap or overlap opens between them.
            // If the top goes from 305 to 300, a bottom of 305 becomes 300 as well.
            ForEachCell([&](TCTableCell* c) {
                if (c->GetFrame() && c != cell && c->GetBottom() == oldTop)
                    RectOf(c).bottom = newTop;
            });
        }
        return;
    }
}

// Returns the sides that lie neither on the frame's edge nor at the coordinate of another cell's
// facing edge. It can also shorten the cell's bottom while looking.
int CTable::FindFreeSides(TCTableCell* cell, const TRect& frameRect)
{
    if (!cell || !cell->GetFrame())
        return 0;
    // In a table with heading rows, the first row's top is never reported as open.
    int sides = (m_headingRows > 0 && cell->GetRow() == GetFirstRow()) ? (1 | 4 | 8) : (1 | 2 | 4 | 8);
    TRect& me = RectOf(cell);
    if (me.left == frameRect.left)
        sides &= ~1;
    if (me.top == frameRect.top)
        sides &= ~2;
    if (me.right == frameRect.right)
        sides &= ~4;
    if (me.bottom == frameRect.bottom)
        sides &= ~8;
    bool done = sides == 0;
    ForEachCell([&](TCTableCell* other) {
        if (done || other == cell || !other->GetFrame())
            return;
        const TRect& o = RectOf(other);
        if (o.right == me.left)
            sides &= ~1;
        if (o.bottom == me.top)
            sides &= ~2;
        if (o.left == me.right)
            sides &= ~4;
        if (o.top == me.bottom)
            sides &= ~8;
        // A cell of the same columns reaching into this one from below: this one ends where it
        // starts. One that starts at or above this cell's top is left alone, so no cut leaves a
        // cell without height.
        if (SameColumns(o, me) && o.top > me.top && o.top < me.bottom && o.bottom >= me.bottom) {
            me.bottom = o.top;
            sides &= ~8;
        }
        done = sides == 0;
    });
    return sides;
}

// Closes one open side, given as the same bit FindFreeSides returns. It changes this cell alone
// and leaves its neighbours as they are.
void CTable::ExtendCellSide(TCTableCell* cell, int side)
{
    if (!cell || !cell->GetFrame() || !m_frame)
        return;
    TRect& me = RectOf(cell);
    const TRect& table = m_frame->m_rect;
    TCTableCell* found = nullptr;
    switch (side) {
    case 4:
        ForEachCell([&](TCTableCell* o) {
            if (found || o == cell || !o->GetFrame())
                return;
            const TRect& r = RectOf(o);
            // Accepts a cell of the same height that starts past a gap or overlaps the right edge.
            // For a cell from 0 to 200, a neighbour starting at 210 widens it to 210, and one from
            // 180 to 400 trims it to 180.
            if (r.top == me.top && r.bottom == me.bottom
                && (r.left > me.right || (r.left < me.right && r.right >= me.right && r.left > me.left)))
                found = o;
        });
        if (found)
            me.right = RectOf(found).left;
        else if (!cell->m_next)
            me.right = table.right;
        break;
    case 8:
        ForEachCell([&](TCTableCell* o) {
            if (found || o == cell || !o->GetFrame())
                return;
            const TRect& r = RectOf(o);
            // Takes the first match in walk order: either a cell below a gap, or one that starts
            // inside this cell and ends no lower than it does.
            if (SameColumns(r, me) && (r.top > me.bottom || (r.top < me.bottom && r.bottom <= me.bottom && r.top > me.top)))
                found = o;
        });
        if (found) {
            me.bottom = RectOf(found).top;
        } else if (me.top < table.bottom) {
            if (me.bottom > table.bottom) {
                me.bottom = table.bottom;
            } else if (me.bottom < table.bottom) {
                // The strip between the cell and the table's bottom must be clear of other cells
                // before the cell may grow into it; touching edges do not count as overlap.
                const TRect gap{me.left, me.bottom, me.right, table.bottom};
                bool overlaps = false;
                ForEachCell([&](TCTableCell* o) {
                    if (o == cell || !o->GetFrame())
                        return;
                    const TRect& r = RectOf(o);
                    if (r.left < gap.right && gap.left < r.right && r.top < gap.bottom && gap.top < r.bottom)
                        overlaps = true;
                });
                if (!overlaps)
                    me.bottom = table.bottom;
            }
        }
        break;
    case 2: {
        // A free top closes against the nearest cell of the same columns above it, else stays.
        int32_t best = INT32_MIN;
        ForEachCell([&](TCTableCell* o) {
            if (o == cell || !o->GetFrame())
                return;
            const TRect& r = RectOf(o);
            if (SameColumns(r, me) && r.bottom <= me.top && r.bottom > best)
                best = r.bottom;
        });
        // INT32_MIN means nothing was found above. With a top at 500 and bottoms above at 200 and
        // 450, the top moves to 450.
        if (best != INT32_MIN && best < me.bottom)
            me.top = best;
        break;
    }
    default:
        break;
    }
}
