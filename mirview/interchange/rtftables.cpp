// Tables of the RTF writer: a whole table (once, however many pieces it is continued over) and a
// rectangular range of grid cells, both in the RTF row model.
#include <algorithm>
#include <memory>
#include <cstdlib>
#include <utility>
#include <vector>

#include "docfile/zeldoc.h"
#include "drawing/dbrush.h"
#include "framework/gdi/muldiv.h"
#include "interchange/rtfwriter.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "table/cellline.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"

namespace {

// Set while a whole table is written: a table inside one of its cells is left out.
bool g_writingTable = false;

// Line widths in tenths of a millimetre.
constexpr int kLineWidths[11] = {0, 1, 2, 4, 6, 8, 10, 20, 30, 40, 50};

// A width in twips as the nearest listed width, back in twips.
int ListedWidthTwips(int twips)
{
    // One twip is 1/1440 inch and an inch has 254 tenths of a millimetre; both sides are scaled by
    // ten. 15 twips come to about 2.6 tenths, pick the listed 2 and return as 11 twips.
    int tenths = fw::MulDiv(twips * 10, 254, 14400);
    // A non-zero width that converts to less than one tenth is raised to 1, so a hairline does not
    // match the listed 0 and vanish.
    if (twips != 0 && tenths < 1)
        tenths = 1;
    // The strict comparison keeps the earlier entry on a tie: 3 lies equally far from 2 and 4, and
    // 2 wins.
    int best = 0;
    for (int i = 1; i < 11; ++i)
        if (std::abs(kLineWidths[i] - tenths) < std::abs(kLineWidths[best] - tenths))
            best = i;
    // The product is ten times the twip value, and the last division drops the fraction: 10 tenths
    // (1 mm) give about 567, then 56.
    return fw::MulDiv(kLineWidths[best], 14400, 254) / 10;
}

// Several model styles share one RTF word. An unlisted style gives an empty string, so
// WriteBorderLine still writes the side, width and colour, but no line style.
const char* LineStyleWord(int style)
{
    switch (style) {
    case 0:
    case 1: return "\\brdrs";
    case 2: return "\\brdrdot";
    case 3:
    case 4: return "\\brdrdash";
    case 5:
    case 6:
    case 7:
    case 8: return "\\brdrdb";
    default: return "";
    }
}

// A null frame and a frame whose content is not a table both give null, so callers need one test
// for the two cases.
CTable* TableOf(TCFrame* frame) { return frame ? dynamic_cast<CTable*>(frame->GetContent()) : nullptr; }

// One entry of a row's layout: a cell of the row (0), one that reaches into following rows (1),
// or the continuation of such a cell from a row above (2).
struct RowEntry {
    int32_t left = 0;
    int32_t right = 0;
    int kind = 0;
    // Null exactly when kind is 2, so code that reads the cell's frame must rule out continuations
    // first.
    TCTableCell* cell = nullptr;
};

// The table manager answers for the document's operation object while the range is read (it
// reads its grid through it); what it was bound to before is put back.
class ManagerBinding {
public:
    // The former operation is captured before the body can replace it. The document's operation is
    // bound only when the manager had none; an existing binding is kept.
    ManagerBinding(TCTableManager* manager, CZelDoc* doc) : m_manager(manager), m_before(manager->m_operation)
    {
        if (!m_before && doc)
            manager->m_operation = doc->GetZelOp();
    }
    // Restoring without a test is right in both cases: when nothing was replaced, the same pointer
    // is written back.
    ~ManagerBinding() { m_manager->m_operation = m_before; }
    ManagerBinding(const ManagerBinding&) = delete;
    ManagerBinding& operator=(const ManagerBinding&) = delete;

private:
    TCTableManager* m_manager;
    TCZelOp* m_before;
};

// Makes the table current with its grid built: a clip's table (read while a clip is written)
// gets its grid only when asked to rebuild it.
bool SelectForWriting(TCTableManager* manager, CTable* table, TCFrame* tableFrame)
{
    // Selection changes the manager's current table. A caller that needs the former one must note
    // it before this call and select it again afterwards.
    return manager->SelectTable(table->GetTableId(), tableFrame, 1, 0, 1) != 0;
}

} // namespace

// In RTF the \brdr words apply to the side named just before them, so the side word has to come
// first. Diagonals pass withColour as false, and their colour argument is then ignored.
void CRtfWriter::WriteBorderLine(const char* side, int style, int width, uint32_t colour, bool withColour)
{
    Put(side);
    Put(LineStyleWord(style));
    // A zero width leaves out \brdrw altogether, which can only happen for the diagonals, as
    // WriteCellDefinition skips cell sides of zero width.
    if (width != 0)
        PutNumber("\\brdrw", ListedWidthTwips(width));
    if (withColour) {
        // The top byte is masked off before the lookup. A result of 100 stands for a colour
        // without a table entry; the line is then written without a colour word.
        const int number = FindColor(colour & 0xFFFFFF);
        if (number != 100)
            PutNumber("\\brdrcf", number);
    }
}

// Writes one cell's part of the row definition: fill, then borders, then the right edge. Both
// table writers call it between \trowd and the cell texts, because RTF wants all definitions of a
// row before its contents.
void CRtfWriter::WriteCellDefinition(TCTableCell* cell, int32_t tableLeft)
{
    TCFrame* cellFrame = cell->GetFrame();
    // Both the fill kind and the pattern must be non-zero. WriteDynamicColorTable uses the same
    // test to collect colours, so the two conditions have to change together.
    if (TCGrapAtt* g = cellFrame->GetGrapAtt(); g && g->m_brush.m_fillKind != 0 && g->m_brush.m_pattern != 0) {
        const int fore = FindColor(g->m_brush.m_foreColor & 0xFFFFFF);
        if (fore != 100)
            PutNumber("\\clcbpat", fore);
        const int back = FindColor(g->m_brush.m_backColor & 0xFFFFFF);
        // The test for 0 looks at the unmasked value: a back colour of 0 gets no \clcfpat even if
        // the colour table has an entry for it.
        if (g->m_brush.m_backColor != 0 && back != 100)
            PutNumber("\\clcfpat", back);
        // \clshdng counts hundredths of a percent, so pattern 3 gives 4800, or 48%. Pattern 2
        // passes all the tests and writes no shading word, while a pattern such as 9 takes the
        // fixed 5000.
        const int style = g->m_brush.m_pattern;
        if (style == 1)
            PutNumber("\\clshdng", 0);
        else if (style >= 3 && style <= 8)
            PutNumber("\\clshdng", style * 1600);
        else if (style != 2)
            PutNumber("\\clshdng", 5000);
    }
    {
        const std::pair<int, const char*> sides[4] = {{TCCellBorderSet::kTop, "\\clbrdrt"},
                                                      {TCCellBorderSet::kLeft, "\\clbrdrl"},
                                                      {TCCellBorderSet::kBottom, "\\clbrdrb"},
                                                      {TCCellBorderSet::kRight, "\\clbrdrr"}};
        for (const auto& [side, word] : sides) {
            const TCCellLine& l = cell->Line(side);
            // Zero width is how a cell side says it has no line; such a side is left out of the
            // definition entirely.
            if (l.m_width != 0)
                WriteBorderLine(word, l.m_kind, l.m_width, l.m_colour, true);
        }
        // A cell may carry both diagonals at once, so the two flags are tested separately. Colour
        // is not passed on for them.
        if (const TCCellDiagonal* d = cell->GetDiagonal()) {
            if (d->m_flags & TCCellDiagonal::kRising)
                WriteBorderLine("\\cldgll", d->m_rising.m_kind, d->m_rising.m_width, 0, false);
            if (d->m_flags & TCCellDiagonal::kFalling)
                WriteBorderLine("\\cldglu", d->m_falling.m_kind, d->m_falling.m_width, 0, false);
        }
    }
    // \cellx closes the definition of a cell, so it must stay the last word written here. It is
    // measured from the table's left edge: a right edge at 5000 in a table starting at 1000 gives
    // 4000.
    PutNumber("\\cellx", cellFrame->m_rect.right - tableLeft);
}

// Writes what belongs before a cell's \cell word, which the caller adds. It starts from
// \pard\plain, so nothing carries over from the cell before, and then brings the writer's
// remembered paragraph and text state into line with what was written.
void CRtfWriter::WriteCellText(TCFrame* cellFrame)
{
    TCLineList* lines = cellFrame->GetLineList();
    TCLine* first = lines ? lines->GetFirst() : nullptr;
    Put("\\pard\\plain");
    Put("\\intbl");
    // A cell without lines still needs its paragraph reset and \intbl; the caller's \cell then
    // ends an empty cell.
    if (!first)
        return;
    m_paraAtt = first->GetParaAttIndex();
    m_style = first->GetStyleNumber();
    WriteParaProperties(m_paraAtts->GetAt(m_paraAtt), first, 0);
    const TCCharNode* node = first->GetFirstNode();
    m_textAtt = node ? node->attr : 0;
    // With both attributes equal, WriteLineStartAttribute has nothing to do for the first line,
    // whose properties are written just below.
    m_lastPlainAtt = m_textAtt;
    WriteCharProperties(m_textAtts->GetAtOrDefault(m_textAtt), node && node->value >= 256);
    // A cell cut over table pieces goes on in its later pieces' lines: the cell's text is all of
    // them, and only the very last line's end mark is left out.
    std::vector<TCLine*> all;
    // Remembers the pieces already visited, so a chain that leads back to an earlier piece ends
    // the loop instead of repeating it.
    std::vector<TCTableCell*> seen;
    auto* cell = static_cast<TCTableCell*>(cellFrame->m_tableCell);
    while (cell && std::find(seen.begin(), seen.end(), cell) == seen.end()) {
        seen.push_back(cell);
        TCFrame* f = cell->GetFrame();
        if (TCLineList* ls = f ? f->GetLineList() : nullptr)
            for (TCLine* l = ls->GetFirst(); l; l = ls->GetNext(l))
                all.push_back(l);
        // Only a first or middle piece has a successor to ask for. Without a document the chain
        // cannot be followed, and the text stops at this piece.
        const int state = cell->GetPieceState();
        if (!m_doc || (state != TCTableCell::kFirstPiece && state != TCTableCell::kMiddlePiece))
            break;
        cell = TCTableCell::GetNextPiece(m_doc, cell);
    }
    // Reached when the frame has no table cell or the pieces gave no lines; the frame's own lines
    // are used, and as first is not null, all.back() below has an element.
    if (all.empty())
        for (TCLine* l = first; l; l = lines->GetNext(l))
            all.push_back(l);
    TCLine* last = all.back();
    // A single line holding at most its end mark has no text; the paragraph properties written
    // above are enough.
    if (first == last && first->GetCharCount() <= 1)
        return;
    // The first character always writes its properties.
    uint16_t previous = 1000;
    for (TCLine* l : all) {
        WriteParagraphStart(l, true);
        WriteLineStartAttribute(l);
        const int count = l->GetCharCount();
        // The mask admits node kinds 0 and 3, characters and anchored frames; bookmarks and notes
        // in cells are passed over. The last end mark is dropped because \cell already ends the
        // paragraph, and a \par would add an empty one.
        WriteNodes(l, 0, l == last ? count - 1 : count, 0b1001, previous);
    }
}

// Works in two passes: first the rows of all pieces are gathered into one layout with vertical
// merges resolved, then each row is written as definitions followed by texts. The layout must be
// complete first, since a merge is known only once the rows below are.
void CRtfWriter::WriteTable(TCFrame* frame)
{
    if (g_writingTable)
        return;
    CTable* table = TableOf(frame);
    if (!table)
        return;
    // A chained table can be reached through any of its pieces, so its id is recorded and later
    // calls return. Tables outside a chain are not recorded and are written on each call.
    if (table->IsInChain()) {
        const int32_t id = table->GetTableId();
        if (std::find(m_writtenTables.begin(), m_writtenTables.end(), id) != m_writtenTables.end())
            return;
        m_writtenTables.push_back(id);
    }
    // The destructor clears the flag on every way out, including the return for an empty layout;
    // otherwise all later tables would be left out.
    struct Guard {
        Guard() { g_writingTable = true; }
        ~Guard() { g_writingTable = false; }
    } guard;

    // The rows of every piece in chain order; rows that only continue cut cells of the piece
    // before go with the row they continue.
    std::vector<CTable*> pieces;
    // Writing begins at the first piece even if the call came with a later one, so the rows come
    // out in order.
    CTable* piece = table->IsInChain() && m_doc ? GetFirstTablePiece(m_doc, table) : table;
    for (int guardCount = 0; piece && guardCount < 100000; ++guardCount) {
        // A repeated piece ends the walk, so a circular chain cannot add its rows twice.
        if (std::find(pieces.begin(), pieces.end(), piece) != pieces.end())
            break;
        pieces.push_back(piece);
        piece = table->IsInChain() && m_doc ? GetNextTablePiece(m_doc, piece) : nullptr;
    }
    std::vector<std::vector<RowEntry>> layout;
    std::vector<std::pair<int32_t, int32_t>> rowSpans; // top, bottom of each row within its piece
    std::vector<size_t> pieceStart;
    for (CTable* p : pieces) {
        pieceStart.push_back(layout.size());
        const size_t firstRow = layout.size();
        for (TCTableRow* r = p->GetFirstRow(); r; r = p->GetRows().GetNextRow(r)) {
            std::vector<RowEntry> entries;
            int32_t top = INT32_MAX, bottom = INT32_MIN;
            for (TCTableCell* c = r->GetFirstCell(); c; c = r->GetNextCell(c, 0)) {
                TCFrame* cf = c->GetFrame();
                if (!cf)
                    continue;
                // These are continuations of a cell cut between pieces. WriteCellText follows the
                // chain from the first piece, so listing them here would write their text again.
                if (c->GetPieceState() == TCTableCell::kMiddlePiece || c->GetPieceState() == TCTableCell::kLastPiece)
                    continue;
                entries.push_back({cf->m_rect.left, cf->m_rect.right, 0, c});
                top = std::min(top, cf->m_rect.top);
                bottom = std::max(bottom, cf->m_rect.bottom);
            }
            // A row made up only of such continuations ends here. Later code relies on this: every
            // row in the layout has an entry and a real top and bottom.
            if (entries.empty())
                continue;
            layout.push_back(std::move(entries));
            rowSpans.push_back({top, bottom});
        }
        // Cells that reach below the next row's top continue in each row they cover.
        for (size_t i = firstRow; i < layout.size(); ++i) {
            // Insertions go only into rows below i, so the row being walked is not changed under
            // the loop. Entries inserted earlier have no cell and are skipped.
            for (RowEntry& e : layout[i]) {
                if (!e.cell)
                    continue;
                const int32_t cellBottom = e.cell->GetFrame()->m_rect.bottom;
                // Only rows of this piece and earlier ones are in the layout yet, so a merge
                // cannot run on into the next piece.
                if (i + 1 >= layout.size() || cellBottom <= rowSpans[i + 1].first)
                    continue;
                e.kind = 1;
                for (size_t j = i + 1; j < layout.size(); ++j) {
                    // A row's lower edge is the next row's top, or its own bottom for the last
                    // row. With tops 0, 100 and 200 and a last bottom of 300, a cell from 0 to 200
                    // continues in the second row and stops before the third.
                    const int32_t lower = j + 1 < layout.size() ? rowSpans[j + 1].first : rowSpans[j].second;
                    if (lower > cellBottom)
                        break;
                    // Inserting before the first entry further right keeps the row sorted by left
                    // edge, so the \cellx values rise and each \cell meets its own definition.
                    auto at = std::find_if(layout[j].begin(), layout[j].end(),
                                           [&](const RowEntry& o) { return o.left > e.left; });
                    layout[j].insert(at, RowEntry{e.left, e.right, 2, nullptr});
                }
            }
        }
    }
    if (layout.empty())
        return;
    // One origin serves all rows of all pieces: the left edge of the first entry in the first row.
    const int32_t tableLeft = layout.front().front().left;
    for (const std::vector<RowEntry>& row : layout) {
        Put("\\trowd");
        // The height comes from the first cell confined to this row, as a merged cell is taller
        // than the row. If there is none, no \trrh is written.
        for (const RowEntry& e : row)
            if (e.kind == 0) {
                PutNumber("\\trrh", e.cell->GetFrame()->m_rect.Height());
                break;
            }
        for (const RowEntry& e : row) {
            // A continuation has no cell to take borders from, so it gets fixed thin single lines.
            // Its \cellx repeats the right edge of the merged cell above.
            if (e.kind == 2) {
                Put("\\clvmrg");
                for (const char* side : {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"}) {
                    Put(side);
                    PutNumber("\\brdrw", 5);
                    Put("\\brdrs");
                }
                PutNumber("\\cellx", e.right - tableLeft);
                continue;
            }
            if (e.kind == 1)
                Put("\\clvmgf");
            WriteCellDefinition(e.cell, tableLeft);
        }
        // Continuations write no text but still need their \cell: RTF pairs the \cell words with
        // the \cellx definitions by position.
        for (const RowEntry& e : row) {
            if (e.kind != 2)
                WriteCellText(e.cell->GetFrame());
            Put("\\cell");
        }
        Put("\\row");
    }
    Put("\\pard\\par ");
    // What follows the table starts a paragraph of its own.
    m_paraAtt = 0xFFFF;
}

// The end column and end row are exclusive. Unlike WriteTable, this reads the manager's grid, so
// the table must be made current first, and the former selection is put back at the end.
void CRtfWriter::WriteRange(TCFrame* tableFrame, int firstColumn, int firstRow, int endColumn, int endRow)
{
    TCTableManager* manager = m_doc ? m_doc->GetTableManager() : nullptr;
    CTable* table = TableOf(tableFrame);
    if (!manager || !table)
        return;
    // Lives until the function returns, so the operation object is still bound when the former
    // table is selected again at the end.
    const ManagerBinding binding(manager, m_doc);
    CTable* previous = manager->m_currentTable;
    if (!SelectForWriting(manager, table, tableFrame)) {
        Put("\\pard");
        return;
    }
    const int32_t tableLeft = tableFrame->m_rect.left;
    // The vectors hold grid lines, one more than the rows or columns between them: four row lines
    // bound three rows.
    const int rows = int(manager->m_rowLines.size()) - 1;
    const int columns = int(manager->m_columnLines.size()) - 1;
    auto spanState = [&](TCTableCell* cell) {
        int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
        int state = 0;
        if (manager->GetCellRowSpan(cell, r0, r1) && r1 - r0 > 1)
            state |= 1;
        if (manager->GetCellColumnSpan(cell, c0, c1) && c1 - c0 > 1)
            state |= 2;
        return state;
    };
    // The cell that covers a grid position from a row above (a vertically merged cell).
    auto coveringFromAbove = [&](int row, int column) -> TCTableCell* {
        for (int i = row - 1; i >= 0; --i) {
            TCTableCell* c = manager->GetCellAtGridLines(i, column);
            if (!c)
                continue;
            if (!(spanState(c) & 1))
                return nullptr;
            int r0 = 0, r1 = 0;
            manager->GetCellRowSpan(c, r0, r1);
            return r1 > row ? c : nullptr;
        }
        return nullptr;
    };
    for (int i = firstRow; i < endRow; ++i) {
        // A requested row outside the grid still yields a bare \row, so the number of \row words
        // matches the range asked for.
        if (i < 0 || i >= rows) {
            Put("\\row");
            continue;
        }
        Put("\\trowd");
        TCTableCell* firstCell = nullptr;
        for (int c = firstColumn; c < endColumn && c < columns && !firstCell; ++c)
            firstCell = manager->GetCellAtGridLines(i, c);
        // The height is read from the first cell that starts in this row within the range; a row
        // made only of continuations gets no \trrh.
        if (firstCell && firstCell->GetFrame())
            PutNumber("\\trrh", firstCell->GetFrame()->m_rect.Height());
        // Definitions, then texts; a position inside the previous cell's column span is passed.
        std::vector<std::pair<int, TCTableCell*>> cells; // 0 starts here, 1 merged from above
        int coveredUntil = -1;
        for (int c = std::max(firstColumn, 0); c < endColumn && c < columns; ++c) {
            if (c < coveredUntil)
                continue;
            if (TCTableCell* cell = manager->GetCellAtGridLines(i, c)) {
                int c0 = 0, c1 = 0;
                if (manager->GetCellColumnSpan(cell, c0, c1))
                    coveredUntil = c1;
                cells.push_back({0, cell});
            } else if (TCTableCell* above = coveringFromAbove(i, c)) {
                int c0 = 0, c1 = 0;
                if (manager->GetCellColumnSpan(above, c0, c1))
                    coveredUntil = c1;
                // The covering cell itself is stored, so its continuation gets the same right
                // edge, fill and borders as the cell above.
                cells.push_back({1, above});
            }
        }
        for (const auto& [kind, cell] : cells) {
            if (!cell->GetFrame())
                continue;
            if (kind == 0 && (spanState(cell) & 1))
                Put("\\clvmgf");
            if (kind == 1)
                Put("\\clvmrg");
            WriteCellDefinition(cell, tableLeft);
        }
        for (const auto& [kind, cell] : cells) {
            // Text is written only in the row where a cell starts, so a vertically merged cell
            // does not repeat it in every row it covers.
            if (kind == 0 && cell->GetFrame())
                WriteCellText(cell->GetFrame());
            Put("\\cell");
        }
        Put("\\row");
    }
    Put("\\pard");
    // Without a former table there is nothing to select, and the cell selection is ended instead.
    if (previous)
        manager->SelectTable(previous);
    else
        manager->EndCellSelection(1);
}

// Writes the whole table as a cell range. The table is selected once just to count its rows and
// columns, and manager and selection are back as they were before WriteFrame is called.
int CRtfWriter::WriteCellBlock(const QString& path, TCFrame* tableFrame)
{
    TCTableManager* manager = m_doc ? m_doc->GetTableManager() : nullptr;
    CTable* table = TableOf(tableFrame);
    if (!manager || !table)
        return 0;
    int rows = 0, columns = 0;
    {
        const ManagerBinding binding(manager, m_doc);
        CTable* previous = manager->m_currentTable;
        if (SelectForWriting(manager, table, tableFrame)) {
            rows = int(manager->m_rowLines.size()) - 1;
            columns = int(manager->m_columnLines.size()) - 1;
            if (previous)
                manager->SelectTable(previous);
            else
                manager->EndCellSelection(1);
        }
    }
    // Also catches a failed selection, which leaves both counts at 0, and an empty grid, which
    // gives -1. Nothing is written then and the result is 0.
    if (rows <= 0 || columns <= 0)
        return 0;
    return WriteFrame(path, {}, tableFrame, 0, 0, columns, rows);
}

// Collects the fill colours of a range for the colour table. It has to run before the rows are
// written, because WriteCellDefinition names colours by their number in that table.
void CRtfWriter::WriteDynamicColorTable(TCFrame* tableFrame, int firstColumn, int firstRow, int endColumn, int endRow)
{
    // The lone semicolon makes entry 0 the automatic colour, so listed colours count from 1. The
    // group is closed at the end even when no table could be read.
    Put("{\\colortbl;");
    TCTableManager* manager = m_doc ? m_doc->GetTableManager() : nullptr;
    CTable* table = TableOf(tableFrame);
    std::unique_ptr<ManagerBinding> binding;
    if (manager)
        binding = std::make_unique<ManagerBinding>(manager, m_doc);
    CTable* previous = manager ? manager->m_currentTable : nullptr;
    if (manager && table && SelectForWriting(manager, table, tableFrame)) {
        const int rows = int(manager->m_rowLines.size()) - 1;
        const int columns = int(manager->m_columnLines.size()) - 1;
        for (int i = std::max(firstRow, 0); i < endRow && i < rows; ++i)
            for (int c = std::max(firstColumn, 0); c < endColumn && c < columns; ++c) {
                TCTableCell* cell = manager->GetCellAtGridLines(i, c);
                // A position covered from above takes the merged cell's colours, since WriteRange
                // writes that cell's definition there too. This matters when the range begins
                // below the merged cell's first row.
                for (int up = i - 1; !cell && up >= 0; --up)
                    if (TCTableCell* above = manager->GetCellAtGridLines(up, c)) {
                        int r0 = 0, r1 = 0;
                        if (manager->GetCellRowSpan(above, r0, r1) && r1 > i)
                            cell = above;
                        // The nearest cell upwards settles the question whether or not it reaches
                        // this row; cells further up are not considered.
                        break;
                    }
                TCFrame* cf = cell ? cell->GetFrame() : nullptr;
                TCGrapAtt* g = cf ? cf->GetGrapAtt() : nullptr;
                if (g && g->m_brush.m_fillKind != 0 && g->m_brush.m_pattern != 0) {
                    AddDynamicColor(g->m_brush.m_foreColor & 0xFFFFFF);
                    AddDynamicColor(g->m_brush.m_backColor & 0xFFFFFF);
                }
            }
        // The table that was current before stays so for the rows (and after them).
        if (previous)
            manager->SelectTable(previous);
        else
            manager->EndCellSelection(1);
    }
    Put("}\n");
}
