/*
 * Turns the table manager's block selection into records that outlast it: grid corners, runs of
 * cells by row and cell position, and lists of cells. The selection, the caret cell and the grid
 * positions come from slots in TableManagerServices, so a slot that is not set counts as no
 * answer. Frames are mapped to cells with CellOfFrame, and a cell cut by a page end is represented
 * by its first piece where lists are made. The capture methods of the snapshot add to what it
 * already holds, so Reset has to come before an object is used again.
 */
#include "table/cellrange.h"

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"
#include "undo/undomanager.h"

namespace {

using FrameSets = std::vector<std::vector<TCFrame*>>;

FrameSets BlockSelection(TCTableManager& manager)
{
    const auto& block = TableManagerServices().blockSelection;
    FrameSets sets = block ? block(manager) : FrameSets{};
    // Empty sets are dropped here because the callers take front().front() and back().back()
    // without checking; after this, a non-empty result has a frame entry in each set.
    std::erase_if(sets, [](const std::vector<TCFrame*>& s) { return s.empty(); });
    return sets;
}

bool GridPos(TCTableManager& manager, const TCTableCell* cell, TCGridPosition& out)
{
    const auto& pos = TableManagerServices().getCellGridPos;
    return cell && pos && pos(manager, cell, out);
}

// Boxes that overlap or touch along an edge (side by side with overlapping vertical extents, or
// one above the other with overlapping horizontal extents).
bool Touches(const TRect& a, const TRect& b)
{
    // The comparisons are strict, so boxes meeting only at a corner do not touch: {0,0,10,10} and
    // {10,10,20,20} overlap in neither direction. {0,0,10,10} and {10,0,20,10} share rows and the
    // edge at 10, so they do.
    const bool rowsOverlap = a.top < b.bottom && b.top < a.bottom;
    const bool columnsOverlap = a.left < b.right && b.left < a.right;
    if (rowsOverlap && columnsOverlap)
        return true;
    if (rowsOverlap && (a.right == b.left || b.right == a.left))
        return true;
    return columnsOverlap && (a.bottom == b.top || b.bottom == a.top);
}

TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool StartsACell(const TCTableCell* c)
{
    // True once per cell, however many pieces it is cut into; middle and last pieces answer false
    // and so cannot put the same cell into a list twice.
    return c->GetPieceState() == TCTableCell::kWhole || c->GetPieceState() == TCTableCell::kFirstPiece;
}

} // namespace

// ---- cell ranges -----------------------------------------------------------------------------

void TCCellRangeInfo::Reset()
{
    m_start = m_end = TPoint{0, 0};
    m_firstRow = m_firstColumn = m_lastRow = m_lastColumn = 0;
    m_startCell = m_endCell = nullptr;
    m_stroke = kNone;
    m_penMode = kDraw;
    m_nearFirstEdge = 0;
    // The cells are not owned: clearing the list forgets the pointers and deletes nothing.
    m_removedCells.clear();
}

// With spanEnd the last row and column are where the spans of the closing cells end; without it
// they are where those cells start. The corners are written as they are found, so after a 0 the
// fields may be a mix of old and new values and must not be used.
int TCCellRangeInfo::Capture(TCTableManager* manager, int spanEnd)
{
    if (!manager || !manager->m_operation)
        return 0;
    const auto& services = TableManagerServices();
    const FrameSets sets = BlockSelection(*manager);
    if (sets.empty()) {
        // No block: the caret's cell gives both corners.
        TCTableCell* cell = services.getCurrentCell ? services.getCurrentCell(*manager) : nullptr;
        TCGridPosition p;
        if (!GridPos(*manager, cell, p))
            return 0;
        m_firstRow = m_lastRow = p.row;
        m_firstColumn = m_lastColumn = p.column;
        return 1;
    }
    CZelDoc* doc = manager->GetDocument();
    TCTableCell* first = CellOfFrame(sets.front().front());
    TCTableCell* last = CellOfFrame(sets.back().back());
    // A block may end in a later piece of a cut cell. The lookups below are made for the first
    // piece instead; if none is found, the piece itself is used.
    if (last && (last->GetPieceState() == TCTableCell::kMiddlePiece || last->GetPieceState() == TCTableCell::kLastPiece))
        if (TCTableCell* firstPiece = TCTableCell::GetFirstPiece(doc, last))
            last = firstPiece;
    TCGridPosition p;
    if (!GridPos(*manager, first, p))
        return 0;
    m_firstRow = p.row;
    m_firstColumn = p.column;
    auto rowSpanEnd = [&](const TCTableCell* c, int32_t& out) {
        int a = 0, b = 0;
        if (!services.getCellRowSpan || !services.getCellRowSpan(*manager, c, a, b))
            return false;
        // The second value of the span is one past its end, so a span of 2 to 5 gives 4 as the
        // last row. On failure the output keeps its earlier value.
        out = b - 1;
        return true;
    };
    auto columnSpanEnd = [&](const TCTableCell* c, int32_t& out) {
        int a = 0, b = 0;
        if (!services.getCellColumnSpan || !services.getCellColumnSpan(*manager, c, a, b))
            return false;
        out = b - 1;
        return true;
    };
    if (spanEnd) {
        if (!rowSpanEnd(last, m_lastRow) || !columnSpanEnd(last, m_lastColumn))
            return 0;
    } else {
        if (!GridPos(*manager, last, p))
            return 0;
        m_lastRow = p.row;
        m_lastColumn = p.column;
    }
    // The selected cell reaching furthest down (right) decides the last row (column).
    TCTableCell *lowest = nullptr, *rightmost = nullptr, *leftmost = nullptr;
    for (const auto& set : sets)
        for (TCFrame* f : set) {
            TCTableCell* c = CellOfFrame(f);
            const TRect* box = c ? c->GetGridBox() : nullptr;
            if (!box)
                continue;
            // Strict comparisons keep the first of several equal cells. Despite its name, leftmost
            // ends up as the cell whose left edge lies furthest right, which gives the last
            // starting column when spans are not wanted.
            if (!lowest || box->bottom > lowest->GetGridBox()->bottom)
                lowest = c;
            if (!rightmost || box->right > rightmost->GetGridBox()->right)
                rightmost = c;
            if (!leftmost || box->left > leftmost->GetGridBox()->left)
                leftmost = c;
        }
    if (spanEnd) {
        // The last cell in selection order need not reach furthest: a tall cell earlier in the
        // block can end lower. A failed lookup here leaves the row or column already taken from
        // the last cell.
        if (lowest && lowest != last) {
            rowSpanEnd(lowest, m_lastRow);
            columnSpanEnd(rightmost, m_lastColumn);
        }
    } else if (leftmost && leftmost != last && GridPos(*manager, leftmost, p)) {
        m_lastColumn = p.column;
    }
    return 1;
}

// ---- selection snapshots ---------------------------------------------------------------------

void TCCellSelSnapshot::Reset()
{
    m_runCount = 0;
    m_valueA = 1;
    m_valueB = 0;
    m_runs.clear();
    m_cellLists.clear();
}

int TCCellSelSnapshot::Capture(TCTableManager* manager)
{
    if (!manager)
        return 0;
    const FrameSets sets = BlockSelection(*manager);
    if (sets.empty())
        return 0;
    const auto& services = TableManagerServices();
    auto prevRow = [&](const TCTableRow* r) {
        return services.prevRowInChain ? services.prevRowInChain(*manager, r) : r->GetPrevRowInChain();
    };
    TCTableCell* firstCell = CellOfFrame(sets.front().front());
    TCTableRow* reference = firstCell ? firstCell->GetRow() : nullptr;
    if (!reference)
        return 0;
    // Rows are counted once up to the first selected cell's row; each run then adds only its
    // distance from there. With 3 rows before the reference, a run two rows below it gets 3 + 2 =
    // 5.
    int32_t base = 0;
    if (services.countRowsBefore) {
        base = services.countRowsBefore(*manager, reference);
    } else {
        for (const TCTableRow* r = prevRow(reference); r; r = prevRow(r))
            ++base;
    }
    m_runCount = int32_t(sets.size());
    for (const auto& set : sets) {
        TCTableCell* c = CellOfFrame(set.front());
        Run run;
        run.count = int32_t(set.size());
        if (c && c->GetRow()) {
            run.cell = c->GetRow()->GetCellIndex(c);
            int32_t steps = 0;
            // The walk goes backwards until it meets the reference row, so the sets are expected
            // in chain order, with the first one topmost.
            for (const TCTableRow* r = c->GetRow(); r && r != reference; r = prevRow(r))
                ++steps;
            run.row = base + steps;
        }
        m_runs.push_back(run);
    }
    return 1;
}

int TCCellSelSnapshot::CaptureRuns(TCTableManager* manager, const std::vector<std::vector<TCFrame*>>* sets)
{
    if (!manager || !sets || sets->empty())
        return 0;
    for (const auto& set : *sets) {
        std::vector<TCTableCell*> cells;
        for (TCFrame* f : set)
            if (TCTableCell* c = CellOfFrame(f); c && StartsACell(c))
                cells.push_back(c);
        if (!cells.empty())
            m_cellLists.push_back(std::move(cells));
    }
    return 1;
}

// Works in two passes: the selected grid boxes are first joined into areas, then the rows of the
// neighbouring table pieces are searched for cells touching one of them. It returns 1 even if no
// cell is found, in which case no list is added.
int TCCellSelSnapshot::CaptureAffectedCells(TCTableManager* manager, const std::vector<std::vector<TCFrame*>>* sets)
{
    if (!manager || !sets || sets->empty())
        return 0;
    TCTableCell* firstCell = nullptr;
    TCTableCell* lastCell = nullptr;
    std::vector<TRect> areas;
    for (const auto& set : *sets)
        for (TCFrame* f : set) {
            TCTableCell* c = CellOfFrame(f);
            const TRect* box = c ? c->GetGridBox() : nullptr;
            if (!box)
                continue;
            firstCell = firstCell ? firstCell : c;
            lastCell = c;
            // A box extends the first area it touches to their common bounding rectangle:
            // {0,0,10,10} and {10,0,20,10} become {0,0,20,10}.
            auto joined = std::find_if(areas.begin(), areas.end(), [&](const TRect& a) { return Touches(a, *box); });
            if (joined != areas.end())
                *joined = Union(*joined, *box);
            else
                areas.push_back(*box);
        }
    CZelDoc* doc = firstCell && firstCell->GetFrame() ? firstCell->GetFrame()->GetDocument() : nullptr;
    if (!doc)
        doc = manager->GetDocument();
    if (!doc || !firstCell)
        return 0;
    // From the piece before the first selected cell's to the piece after the last one's.
    CTable* from = firstCell->GetTable();
    if (CTable* before = GetPrevTablePiece(doc, from))
        from = before;
    CTable* to = lastCell->GetTable();
    if (CTable* after = GetNextTablePiece(doc, to))
        to = after;
    std::vector<TCTableCell*> touched;
    TCTableRow* stop = to ? to->GetLastRow() : nullptr;
    // Stops after the last row of the closing piece rather than at the end of the chain, which may
    // go on further.
    for (TCTableRow* r = from ? from->GetFirstRow() : nullptr; r; r = r == stop ? nullptr : r->GetNextRowInChain())
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
            if (!StartsACell(c) || !c->GetGridBox())
                continue;
            TRect box = *c->GetGridBox();
            if (c->GetPieceState() == TCTableCell::kFirstPiece)
                for (TCTableCell* p = TCTableCell::GetNextPiece(doc, c); p; p = TCTableCell::GetNextPiece(doc, p))
                    if (const TRect* more = p->GetGridBox())
                        box.bottom += more->bottom - more->top;
            if (std::any_of(areas.begin(), areas.end(), [&](const TRect& a) { return Touches(a, box); }))
                touched.push_back(c);
        }
    if (!touched.empty())
        m_cellLists.push_back(std::move(touched));
    return 1;
}

int ClearUndoHistory(CZelDoc* doc, TCZelOp* op)
{
    // A given document decides alone: if it has no undo manager the result is 0, and the operation
    // object is not asked.
    TCUndoManager* undo = doc ? doc->m_undoManager : op ? op->GetUndoManager() : nullptr;
    if (!undo)
        return 0;
    undo->Clear();
    return 1;
}
