// The grid of the current table chain: the distinct lines where rows and cells start, with the
// pieces stacked as though the table were not cut, and the row walks over the chain.
#include <algorithm>

#include "docfile/zeldoc.h"
#include "caret/selectionset.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/modelhooks.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"

namespace {

bool HtmlImporting()
{
    return TableHtmlImportRunning();
}

// Keeps the lines ascending and distinct. Compared as signed values: a line above the frame
// (negative) sorts first.
void InsertLine(std::vector<int32_t>& lines, int32_t value)
{
    auto it = std::lower_bound(lines.begin(), lines.end(), value);
    if (it == lines.end() || *it != value)
        lines.insert(it, value);
}

// A middle or last piece continues a cell that began in an earlier table piece. Whole cells and
// first pieces begin where they stand, so only those mark the start of a row on the grid.
bool IsContinuedPiece(const TCTableCell* c)
{
    const int s = c->GetPieceState();
    return s == TCTableCell::kMiddlePiece || s == TCTableCell::kLastPiece;
}

// A row without cells gives true as well, so GetRowAt passes over empty rows when it is asked for
// starting rows only.
bool AllContinued(const TCTableRow* row)
{
    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
        if (!IsContinuedPiece(c))
            return false;
    return true;
}

// The walk over the pieces of a chain in chain coordinates: the running offset and whether a
// piece repeats the heading rows above its first row.
struct ChainWalk {
    CZelDoc* doc;
    CTable* first;
    // Height of the heading rows, measured once on the first piece; 0 when the table has none,
    // which switches off every correction for repeated headings.
    int32_t heading = 0;
    // The y in chain coordinates at which the current piece's frame begins.
    int32_t offset = 0;

    // When no first piece is found, the table itself serves as the chain's start, so first is null
    // only if the table passed in was null.
    ChainWalk(CZelDoc* d, CTable* table) : doc(d), first(GetFirstTablePiece(d, table))
    {
        if (!first)
            first = table;
        if (first && first->m_headingRows > 0)
            heading = GetHeadingRowsHeight(doc, first);
    }

    // Tells a repeated heading by the gap it leaves: the piece's frame then starts above its own
    // first cell. The first piece holds the real heading rows and so never counts as repeating
    // them.
    bool Repeats(CTable* piece) const
    {
        if (piece == first || heading <= 0 || !piece->GetFrame())
            return false;
        TCTableRow* row = piece->GetFirstRow();
        TCTableCell* cell = row ? row->GetFirstCell() : nullptr;
        return cell && piece->GetFrame()->m_rect.top < cell->GetTop();
    }

    // The cell's rectangle in chain coordinates.
    TRect ChainRect(CTable* piece, const TCTableCell* cell, bool repeats) const
    {
        // With a heading of 300, an offset of 5000 and a frame at y = 1000, a cell at 1300 goes to
        // 1000, then to 0 within the frame, then to 5000: directly below the previous piece, as if
        // no heading stood between them.
        TRect r = *cell->GetRect();
        if (repeats) {
            r.top -= heading;
            r.bottom -= heading;
        }
        PageToFrameRect(piece->GetFrame(), r);
        r.top += offset;
        r.bottom += offset;
        return r;
    }

    // To be called once a piece's cells have been read, with the same repeats value they were read
    // with. A piece 4000 high with 300 of repeated heading moves the offset by 3700; left out, the
    // next piece's rows would fall on top of this one's.
    void Advance(CTable* piece, bool repeats)
    {
        if (piece->GetFrame())
            offset += piece->GetFrame()->m_rect.Height() - (repeats ? heading : 0);
    }

    CTable* Next(CTable* piece) const { return GetNextTablePiece(doc, piece); }
};

// Only a first piece adds up its followers. A whole cell, or a later piece asked for by itself,
// gives just its own height.
int32_t ChainHeight(CZelDoc* doc, TCTableCell* cell)
{
    int32_t h = cell->GetHeight();
    if (cell->GetPieceState() != TCTableCell::kFirstPiece)
        return h;
    for (TCTableCell* p = TCTableCell::GetNextPiece(doc, cell); p; p = TCTableCell::GetNextPiece(doc, p))
        h += p->GetHeight();
    return h;
}

bool IsEmptyRect(const TRect& r)
{
    return r.left == r.right || r.top == r.bottom || r.bottom < r.top || r.right < r.left;
}

} // namespace

// Rebuilds both line lists and every starting cell's grid box in one walk over the chain. Without
// a current table, a document or an enabled grid it gives 0 and leaves the old lines alone. With
// cleanCells it deletes empty cells on the way, so pointers to such cells must not be kept across
// the call.
int TCTableManager::BuildGrid(int cleanCells)
{
    CZelDoc* doc = GetDocument();
    if (!m_currentTable || !m_gridEnabled || !doc)
        return 0;
    m_rowLines.clear();
    m_columnLines.clear();
    ChainWalk walk(doc, m_currentTable);
    const int32_t frameWidth = walk.first->GetFrame() ? walk.first->GetFrame()->m_rect.Width() : 0;
    for (CTable* piece = walk.first; piece; piece = walk.Next(piece)) {
        // A piece without a frame ends the walk. The lines found so far are kept and closed below,
        // and the result is still 1.
        if (!piece->GetFrame())
            break;
        const bool repeats = walk.Repeats(piece);
        TCTableRow* firstRow = piece->GetFirstRow();
        for (TCTableRow* row = firstRow; row; row = piece->GetRows().GetNextRow(row)) {
            // Only the first row of a piece is tested for continuations, since that is where cells
            // cut at the page end go on.
            if (row == firstRow) {
                if (walk.heading > 0 && piece != walk.first && !row->GetFirstCell())
                    continue;
                if (AllContinued(row)) {
                    // Their boxes are not grid lines, but they are saved: a later piece carries
                    // its first piece's box, not the one copied at the cut that made it.
                    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
                        TCTableCell* head = TCTableCell::GetFirstPiece(doc, c);
                        if (head && head != c && head->GetGridBox() && c->GetGridBox())
                            *const_cast<TRect*>(c->GetGridBox()) = *head->GetGridBox();
                    }
                    continue;
                }
            }
            bool firstCell = true;
            for (TCTableCell* cell = row->GetFirstCell(); cell;) {
                // Read before the cell may be deleted below.
                TCTableCell* next = cell->m_next;
                if (!cell->GetRect()) {
                    cell = next;
                    continue;
                }
                if (cleanCells && IsEmptyRect(*cell->GetRect())) {
                    // During an HTML import empty cells stay in their rows, but they still get no
                    // box and add no lines. Otherwise they are deleted, and a row that loses its
                    // last cell remains in the list.
                    if (!HtmlImporting()) {
                        row->RemoveCell(cell); // gives the next cell, not this one
                        delete cell;
                    }
                    cell = next;
                    continue;
                }
                // Keeps the minimum height between 0 and the real height: a minimum of 400 in a
                // cell 333 high drops to 333. Cut cells are left out because the height of one
                // piece says nothing about the whole cell, and a minimum of 0 stays 0.
                if (cell->GetPieceState() == TCTableCell::kWhole && cell->m_height != 0) {
                    if (cell->GetHeight() < cell->m_height)
                        cell->m_height = cell->GetHeight();
                    if (cell->m_height < 0)
                        cell->m_height = 0;
                }
                const TRect r = walk.ChainRect(piece, cell, repeats);
                // The bottom comes from the heights of all the cell's pieces, not from r.bottom. A
                // cell with 700 twips on this page and 500 on the next gets a box 1200 high, as
                // though it had never been cut.
                TRect* box = const_cast<TRect*>(cell->GetGridBox());
                *box = {r.left, r.top, r.right, r.top + ChainHeight(doc, cell)};
                // A row gives one row line, the top of the first cell that was not skipped above,
                // whereas every such cell gives a column line.
                if (firstCell)
                    InsertLine(m_rowLines, r.top);
                firstCell = false;
                InsertLine(m_columnLines, r.left);
                cell = next;
            }
        }
        walk.Advance(piece, repeats);
    }
    // Adds the table's bottom edge, so four rows of 500 give 0, 500, 1000, 1500 and 2000.
    // Appending keeps the order because it is done only when the edge lies beyond the last line.
    if (!m_rowLines.empty() && walk.offset > m_rowLines.back())
        m_rowLines.push_back(walk.offset);
    // The right edge in the same way, taken from the width of the first piece's frame.
    if (!m_columnLines.empty() && frameWidth > m_columnLines.back())
        m_columnLines.push_back(frameWidth);
    return 1;
}

namespace {

// The first index whose line equals v, or lies below v while the next lies above; else the last.
int LineIndexOf(const std::vector<int32_t>& lines, int32_t v)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == v)
            return int(i);
        if (lines[i] < v && i + 1 < lines.size() && lines[i + 1] > v)
            return int(i);
    }
    return int(lines.size()) - 1;
}

int ExactIndex(const std::vector<int32_t>& lines, int32_t v, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == v)
            return int(i);
    return -1;
}

} // namespace

// Works from the cell's present rectangle and not from its saved grid box, but against the lines
// of the last BuildGrid. A cell that has moved a little since then still gets the line at or
// before its corner.
int TCTableManager::GetCellGridPos(TCGridPosition& out, const TCTableCell* cell)
{
    CZelDoc* doc = GetDocument();
    if (!m_currentTable || !cell || !doc || !cell->GetTable() || cell->GetTable()->GetTableId() != m_currentTableId)
        return 0;
    TCTableCell* c = const_cast<TCTableCell*>(cell);
    // A continued piece has no row line of its own, so the position asked for is that of the piece
    // where the cell begins.
    if (IsContinuedPiece(c)) {
        c = TCTableCell::GetFirstPiece(doc, c);
        if (!c) {
            out = {0, 0};
            return 0;
        }
    }
    ChainWalk walk(doc, m_currentTable);
    CTable* own = c->GetTable();
    for (CTable* piece = walk.first; piece; piece = walk.Next(piece)) {
        if (!piece->GetFrame())
            return 0;
        const bool repeats = walk.Repeats(piece);
        // The pieces before this one are walked only to add up their heights, since the cell's
        // chain y is known only once the offset has reached its own piece.
        if (piece == own) {
            if (!c->GetRect())
                return 0;
            const TRect r = walk.ChainRect(piece, c, repeats);
            if (IsEmptyRect(r))
                return 0;
            out = {LineIndexOf(m_rowLines, r.top), LineIndexOf(m_columnLines, r.left)};
            return 1;
        }
        walk.Advance(piece, repeats);
    }
    return 0;
}

int TCTableManager::GetCellRowSpan(const TCTableCell* cell, int& first, int& last)
{
    first = last = -1;
    if (!cell)
        return 0;
    TCTableCell* c = const_cast<TCTableCell*>(cell);
    if (IsContinuedPiece(c) && !(c = TCTableCell::GetFirstPiece(GetDocument(), c)))
        return 0;
    const TRect* box = c->GetGridBox();
    if (!box)
        return 0;
    first = ExactIndex(m_rowLines, box->top);
    if (first < 0)
        return 0;
    // The bottom cannot lie before the top, so the search goes on from the line already found.
    last = ExactIndex(m_rowLines, box->bottom, size_t(first));
    if (last < 0) {
        first = -1;
        return 0;
    }
    return 1;
}

// Column lines are the same for every piece, so the cell's place in its own frame is enough and no
// chain walk is needed. The result is 1 as soon as the rectangle is usable; an edge that lies on
// no line still leaves its index at -1, which callers have to check.
int TCTableManager::GetCellColumnSpan(const TCTableCell* cell, int& first, int& last)
{
    first = last = -1;
    if (!cell || !cell->GetTable() || cell->GetTable()->GetTableId() != m_currentTableId || !cell->GetRect())
        return 0;
    TRect r = *cell->GetRect();
    PageToFrameRect(cell->GetTable()->GetFrame(), r);
    if (IsEmptyRect(r))
        return 0;
    first = ExactIndex(m_columnLines, r.left);
    last = ExactIndex(m_columnLines, r.right);
    return 1;
}

int TCTableManager::SelectWholeTable()
{
    CZelDoc* doc = GetDocument();
    if (!doc || !m_currentTable)
        return 0;
    // One run of cell frames per row, gathered apart from the members so that a table without any
    // cell frames leaves the present selection as it was.
    std::vector<std::unique_ptr<TCSelectionSet>> runs;
    ChainWalk walk(doc, m_currentTable);
    for (CTable* piece = walk.first; piece; piece = walk.Next(piece))
        for (TCTableRow* row = piece->GetFirstRow(); row; row = piece->GetRows().GetNextRow(row)) {
            auto run = std::make_unique<TCSelectionSet>();
            for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
                if (c->GetFrame())
                    run->AddTail(c->GetFrame());
            if (!run->IsEmpty())
                runs.push_back(std::move(run));
        }
    if (runs.empty())
        return 0;
    m_addedRuns.clear();
    m_blockRuns = std::move(runs);
    // The runs and the state have to be in place before the next two calls, because
    // UpdateSelectionGridPos reads both to find the corner cells.
    m_selectionState = 1;
    SetAnchorAndEndFromSelection();
    UpdateSelectionGridPos();
    return 1;
}

int TCTableManager::SelectionHasMarkedFrame() const
{
    if (m_selectionState != 1)
        return 0;
    // Looks only at m_blockRuns, and a null run counts as an empty one.
    for (const auto& run : m_blockRuns)
        for (TCFrame* f : run ? run->GetFrames() : std::vector<TCFrame*>{})
            if (f->m_flags & frameflags::kFixedSize)
                return 1;
    return 0;
}

void TCTableManager::UpdateSelectionGridPos()
{
    // Without a block selection the anchor is the caret's cell.
    if (m_selectionState != 0) {
        if (m_blockRuns.empty()) {
            m_anchorGridPos.row = 0;
            m_endGridPos.column = 0;
            return;
        }
        // Gives null for a frame that is not a cell's text; the grid position that would have come
        // from it then keeps its value.
        const auto cellOf = [](TCFrame* f) {
            return f && f->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(f->m_tableCell) : nullptr;
        };
        // The anchor is the first cell of the first run and the end is the last cell of the last
        // run, so the runs are expected in table order.
        if (TCTableCell* first = cellOf(m_blockRuns.front()->GetFirstFrame()))
            GetCellGridPos(m_anchorGridPos, first);
        if (TCTableCell* last = cellOf(m_blockRuns.back()->GetLastFrame()))
            GetCellGridPos(m_endGridPos, last);
        return;
    }
    TCTableCell* cell = GetCurrentCell();
    // Here only the anchor is set; the end position stays as it was.
    if (!cell || !GetCellGridPos(m_anchorGridPos, cell))
        m_anchorGridPos = {0, 0};
}

// Finds the cell whose top left corner lies exactly on the two lines. A place covered by a larger
// cell that starts elsewhere gives null, so null does not mean that the place is outside the
// table.
TCTableCell* TCTableManager::GetCellAtGridLines(int rowLine, int columnLine)
{
    CZelDoc* doc = GetDocument();
    // The last line in each direction is the table's far edge, where no cell starts, hence the
    // limit of one less than the count.
    if (!m_currentTable || !doc || rowLine < 0 || columnLine < 0 || rowLine >= int(m_rowLines.size()) - 1
        || columnLine >= int(m_columnLines.size()) - 1)
        return nullptr;
    const int32_t y = m_rowLines[size_t(rowLine)];
    const int32_t x = m_columnLines[size_t(columnLine)];
    ChainWalk walk(doc, m_currentTable);
    bool sawStartingRow = false;
    for (CTable* piece = walk.first; piece; piece = walk.Next(piece)) {
        if (!piece->GetFrame())
            return nullptr;
        const bool repeats = walk.Repeats(piece);
        TCTableRow* firstRow = piece->GetFirstRow();
        for (TCTableRow* row = firstRow; row; row = piece->GetRows().GetNextRow(row)) {
            TCTableCell* cell = row->GetFirstCell();
            if (row == firstRow) {
                if (walk.heading > 0 && piece != walk.first && !cell)
                    continue;
                // Skips continued rows until a starting row has been seen. A continued row met
                // after that gets past this test, but its cells are then passed over one by one
                // below.
                if (AllContinued(row) && !sawStartingRow)
                    continue;
                sawStartingRow = true;
            }
            if (!cell || !cell->GetRect())
                continue;
            if (walk.ChainRect(piece, cell, repeats).top != y)
                continue;
            for (; cell; cell = cell->m_next) {
                if (IsContinuedPiece(cell) || !cell->GetRect())
                    continue;
                const int32_t left = walk.ChainRect(piece, cell, repeats).left;
                if (left == x)
                    return cell;
                // The cells of a row run from left to right, so once one starts beyond x no later
                // one can match.
                if (left > x)
                    return nullptr;
            }
        }
        walk.Advance(piece, repeats);
    }
    return nullptr;
}

int TCTableManager::CountDistinctCellLefts(CTable* table)
{
    CZelDoc* doc = GetDocument();
    if (!table || !doc)
        return 0;
    std::vector<int32_t> lefts;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece)) {
        // Lefts are taken from each piece's own frame, so pieces that stand at different places
        // across the page still share their columns.
        const int32_t origin = piece->GetFrame() ? piece->GetFrame()->m_rect.left : 0;
        piece->ForEachCell([&](TCTableCell* c) { InsertLine(lefts, c->GetLeft() - origin); });
    }
    return int(lefts.size());
}

// ---- rows over the chain ----

TCTableRow* TCTableManager::PrevRowInChain(const TCTableRow* row)
{
    CZelDoc* doc = GetDocument();
    if (!row || !doc || !row->GetTable())
        return nullptr;
    // Within a piece the row list answers; only at its first row does the walk cross to the
    // previous piece. Null marks the start of the chain, and also a previous piece that has no
    // rows.
    if (TCTableRow* prev = row->GetRowList()->GetPrevRow(row))
        return prev;
    CTable* piece = GetPrevTablePiece(doc, row->GetTable());
    return piece ? piece->GetLastRow() : nullptr;
}

TCTableRow* TCTableManager::NextRowInChain(const TCTableRow* row)
{
    CZelDoc* doc = GetDocument();
    if (!row || !doc || !row->GetTable())
        return nullptr;
    if (TCTableRow* next = row->GetRowList()->GetNextRow(row))
        return next;
    CTable* piece = GetNextTablePiece(doc, row->GetTable());
    return piece ? piece->GetFirstRow() : nullptr;
}

// Counts rows of every kind, continued ones included. A null row gives 0, the same as the first
// row of the chain.
int TCTableManager::CountRowsBefore(const TCTableRow* row)
{
    int n = 0;
    for (const TCTableRow* r = PrevRowInChain(row); r; r = PrevRowInChain(r))
        ++n;
    return n;
}

// A row cut at a page end counts once in each piece it appears in. Failure gives -1, so it can be
// told from a table without rows.
int TCTableManager::CountRowsInChain(CTable* table)
{
    CZelDoc* doc = GetDocument();
    if (!m_currentTable || !doc || !table)
        return -1;
    int n = 0;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        n += piece->GetRowCount();
    return n;
}

int TCTableManager::GetRowIndexInChain(const TCTableRow* row)
{
    CZelDoc* doc = GetDocument();
    if (!m_currentTable || !doc || !row || !row->GetTable())
        return -1;
    int i = 0;
    // The counter goes on from piece to piece, so the index is the one GetRowAt takes when it is
    // not limited to starting rows.
    for (CTable* piece = GetFirstTablePiece(doc, row->GetTable()); piece; piece = GetNextTablePiece(doc, piece))
        for (TCTableRow* r = piece->GetFirstRow(); r; r = piece->GetRows().GetNextRow(r), ++i)
            if (r == row)
                return i;
    return -1;
}

int TCTableManager::GetMaxCellsPerRow(CTable* table)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !table)
        return 0;
    int most = 0;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        for (TCTableRow* r = piece->GetFirstRow(); r; r = piece->GetRows().GetNextRow(r))
            most = std::max(most, r->GetCellCount());
    return most;
}

// If row B is cut and the pieces hold A, B and then the rest of B, C, index 2 gives the rest of B,
// or C when only starting rows count. Numbers from the two ways of counting must not be mixed.
TCTableRow* TCTableManager::GetRowAt(CTable* table, int rowIndex, int startingRowsOnly)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !table || rowIndex < 0)
        return nullptr;
    int i = 0;
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        for (TCTableRow* r = piece->GetFirstRow(); r; r = piece->GetRows().GetNextRow(r)) {
            if (startingRowsOnly && AllContinued(r))
                continue;
            if (i++ == rowIndex)
                return r;
        }
    return nullptr;
}

// The second number is the cell's place within its row, not a column line. In a row with merged
// cells the two differ, and GetCellAtGridLines is the one that goes by lines.
TCTableCell* TCTableManager::GetCellAtGrid(int rowIndex, int cellIndex)
{
    if (!m_currentTable || cellIndex < 0)
        return nullptr;
    TCTableRow* row = GetRowAt(m_currentTable, rowIndex, 0);
    return row && cellIndex < row->GetCellCount() ? row->GetCellAt(cellIndex) : nullptr;
}

TCTableCell* TCTableManager::GetStartCellAtGrid(int rowIndex, int cellIndex)
{
    CZelDoc* doc = GetDocument();
    if (!m_currentTable || !doc || rowIndex < 0 || cellIndex < 0)
        return nullptr;
    int i = 0;
    for (CTable* piece = GetFirstTablePiece(doc, m_currentTable); piece; piece = GetNextTablePiece(doc, piece))
        for (TCTableRow* r = piece->GetFirstRow(); r; r = piece->GetRows().GetNextRow(r)) {
            TCTableCell* first = r->GetFirstCell();
            // Judges a row by its first cell alone, while GetRowAt wants every cell continued
            // before it skips one. A row that starts with a continued cell but also holds new ones
            // is therefore left out here and counted there.
            if (!first || IsContinuedPiece(first))
                continue;
            if (i++ == rowIndex)
                return cellIndex < r->GetCellCount() ? r->GetCellAt(cellIndex) : nullptr;
        }
    return nullptr;
}

// The row number covers the whole chain, continued rows included, and the column is the place
// within the row. On failure out is not touched.
int TCTableManager::GetCellPositionInto(const TCTableCell* cell, TCGridPosition& out)
{
    if (!cell || !cell->GetRow())
        return 0;
    const int row = GetRowIndexInChain(cell->GetRow());
    if (row < 0)
        return 0;
    out = {row, cell->GetRow()->GetCellIndex(cell)};
    return 1;
}

// Sorts the rows of the current piece only, not of the chain, and deletes rows without cells.
// Entry i of the result is the old index of the row now at i. Deleted rows are counted too: rows
// starting at 500, an empty one and one at 0 give 2, 0.
std::vector<int> TCTableManager::SortRowsByTop()
{
    std::vector<int> oldIndexes;
    if (!m_currentTable)
        return oldIndexes;
    TCTableRowList& rows = m_currentTable->GetRows();
    std::vector<std::pair<TCTableRow*, int>> kept;
    int index = 0;
    for (TCTableRow* r = rows.GetFirstRow(); r; ++index) {
        // The follower has to be read while the row is still linked in the list.
        TCTableRow* next = rows.GetNextRow(r);
        rows.RemoveRow(r);
        if (!r->GetFirstCell())
            delete r;
        else
            kept.push_back({r, index});
        r = next;
    }
    // Stable: rows whose first cells start at the same y keep their order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.first->GetFirstCell()->GetTop() < b.first->GetFirstCell()->GetTop();
    });
    for (const auto& [row, old] : kept) {
        rows.AddTail(row);
        oldIndexes.push_back(old);
    }
    return oldIndexes;
}

std::unique_ptr<TCTableRowList> TCTableManager::DetachRowsFrom(CTable* table, TCTableRow* row)
{
    if (!table || !row)
        return nullptr;
    auto moved = std::make_unique<TCTableRowList>();
    // INT32_MIN stands for a first row without cells; the frame's bottom is then left where it is.
    const int32_t top = row->GetFirstCell() ? row->GetFirstCell()->GetTop() : INT32_MIN;
    for (TCTableRow* r = row; r;) {
        TCTableRow* next = table->GetRows().GetNextRow(r);
        table->GetRows().RemoveRow(r);
        moved->AddTail(r);
        r = next;
    }
    // The table now ends where the first detached row began. The rows themselves keep their
    // coordinates, so placing them is up to the caller that receives the list.
    if (top != INT32_MIN && table->GetFrame())
        table->GetFrame()->m_rect.bottom = top;
    return moved;
}

void TCTableManager::CollectCellsReachingTop(const TCTableCell* cell, std::vector<std::pair<int32_t, int32_t>>& out)
{
    if (!cell || !cell->GetRow())
        return;
    const int32_t top = cell->GetTop();
    // Looks at the rows before the cell's own, nearest first and back through earlier pieces. A
    // bottom that only touches the top counts as reaching it. Pairs are added to whatever out
    // already holds.
    for (TCTableRow* r = PrevRowInChain(cell->GetRow()); r; r = PrevRowInChain(r))
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            if (c->GetBottom() >= top && c->GetFrame())
                out.push_back({c->GetFrame()->m_id, c->GetBottom()});
}

// Works on the edge below the cell: when two rows both start at its bottom, they become one. With
// fewer than two such rows none are merged, though the rows may have been sorted by then.
void TCTableManager::JoinRowsAtSameTop(TCTableCell* cell)
{
    if (!cell || !cell->GetTable())
        return;
    const int32_t y = cell->GetBottom();
    CTable* table = cell->GetTable();
    // SortRowsByTop works on the current table, so this one is made current first and stays so
    // after the call. The grid lines are not rebuilt here.
    if (m_currentTable != table) {
        m_currentTable = table;
        m_currentTableId = table->GetTableId();
    }
    TCTableRow* row = table->FindRowByTop(y);
    if (!row)
        return;
    // A row before the found one that starts lower means the list is out of order. The loop ends
    // right after sorting, because the links it was following have changed and empty rows may have
    // been deleted.
    for (TCTableRow* r = table->GetFirstRow(); r && r != row; r = table->GetRows().GetNextRow(r))
        if (r->GetFirstCell() && r->GetFirstCell()->GetTop() > y) {
            SortRowsByTop();
            break;
        }
    TCTableRow* first = nullptr;
    TCTableRow* second = nullptr;
    for (TCTableRow* r = table->GetFirstRow(); r && r->GetFirstCell(); r = table->GetRows().GetNextRow(r))
        if (r->GetFirstCell()->GetTop() == y) {
            if (!first)
                first = r;
            else {
                second = r;
                break;
            }
        }
    if (!first || !second)
        return;
    // The later row's cells go into the earlier one in order of their left edges.
    while (TCTableCell* moving = second->GetFirstCell()) {
        second->RemoveCell(moving);
        TCTableCell* at = first->GetFirstCell();
        // Passes every cell that starts left of the moving cell's right edge. With cells at 0 to
        // 1000 and 3000 to 4000, one from 1000 to 3000 passes the first and goes in before the
        // second, because 3000 is not less than 3000.
        while (at && at->GetLeft() < moving->GetRight())
            at = at->m_next;
        if (at)
            at->InsertBefore(moving);
        else
            first->AddCell(moving);
    }
    // By now all its cells belong to the earlier row, so the empty row is unlinked and then
    // deleted.
    table->GetRows().RemoveRow(second);
    delete second;
}
