// A1 names of cells: column letters in bijective base 26 (A … Z, AA …) and the 1-based row.
#include <algorithm>

#include <QStringList>

#include "tableedit/cellnames.h"

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/markedtext.h"
#include "model/linelist.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"

// Builds the letters from the last to the first. Column 27 starts with n = 28: 27 % 26 = 1 gives
// B, then n = 27 / 26 = 1 gives A, so the result is "AB".
QString ColumnLetters(int column)
{
    QString letters;
    if (column < 0)
        return letters;
    // The n - 1 in both places is there because this numbering has no zero digit: column 25 has n
    // = 26, gives Z and stops at 25 / 26 = 0. The 64-bit n lets the largest int column be raised
    // by one without overflow.
    for (int64_t n = int64_t(column) + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return letters;
}

QString CellNameFromColumnRow(int column, int row)
{
    if (column < 0 || row < 0)
        return {};
    return ColumnLetters(column) + QString::number(int64_t(row) + 1);
}

QString TCTableManager::CellNameFromRowCol(int row, int column) const
{
    // The line lists hold one entry more than there are rows or columns, since each band lies
    // between two lines. Four row lines allow rows 0 to 2; an empty list allows none.
    if (row < 0 || column < 0 || row + 1 > int(m_rowLines.size()) - 1 || column + 1 > int(m_columnLines.size()) - 1)
        return {};
    return CellNameFromColumnRow(column, row);
}

// Takes the two corners in either order and writes "B2:C5", or just "B2" when both are the same
// cell. On 0 the caller's string is left as it was.
int TCTableManager::FormatCellRange(int firstRow, int firstColumn, int lastRow, int lastColumn, QString& out) const
{
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn)
        std::swap(firstColumn, lastColumn);
    // After the swaps the first values are the smaller ones, so testing them covers the last ones
    // too.
    if (firstRow < 0 || firstColumn < 0)
        return 0;
    const QString first = CellNameFromRowCol(firstRow, firstColumn);
    if (first.isEmpty())
        return 0;
    if (firstRow == lastRow && firstColumn == lastColumn) {
        out = first;
        return 1;
    }
    const QString last = CellNameFromRowCol(lastRow, lastColumn);
    if (last.isEmpty())
        return 0;
    out = first + u':' + last;
    return 1;
}

// Reads the letters as base-26 digits from 1 to 26, then the decimal row, and turns both into
// 0-based numbers. "ab12" gives 1 * 26 + 2 = 28, so column 27, and row 11. The outputs are written
// only on success.
bool ParseA1(const QString& text, int& column, int& row)
{
    int i = 0;
    int64_t col = 0;
    for (; i < text.size() && text[i].isLetter(); ++i) {
        const char16_t c = text[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return false; // a letter of another script names no column
        col = col * 26 + (c - u'A' + 1);
        // Tested after every letter, so the value multiplied in the next round is at most
        // INT32_MAX and the 64-bit product cannot overflow however long the text is.
        if (col > INT32_MAX)
            return false;
    }
    if (i == 0)
        return false;
    const int digitsFrom = i;
    int64_t r = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number; the limit of 128 keeps to ASCII.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        r = r * 10 + (text[i].unicode() - u'0');
        if (r > INT32_MAX)
            return false;
    }
    // A name needs at least one digit, and row 0 is refused because rows are counted from 1.
    if (i == digitsFrom || r < 1)
        return false;
    column = int(col - 1);
    row = int(r - 1);
    return true;
}

// Parses into locals first, so a name outside the grid leaves the caller's column and row alone.
// Rows are counted over the whole chain of the current table.
int TCTableManager::ParseCellName(const QString& text, int& column, int& row, int /*wholeGrid*/)
{
    int c = 0, r = 0;
    if (!ParseA1(text, c, r))
        return 0;
    // The bounds of a block selection come with the cell-block commands; until then the grid's.
    const int columns = int(m_columnLines.size()) - 1;
    // Without a current table there are no rows, so each name is refused.
    const int rows = m_currentTable ? CountRowsInChain(m_currentTable) : 0;
    if (c >= columns || r >= rows)
        return 0;
    column = c;
    row = r;
    return 1;
}

// Fills the two texts for the caret's position. The cell name needs a text caret, no block
// selection and a cell found in the grid; the table text needs only a current table, wherever the
// caret is.
void CaretCellTexts(TCTableManager& tables, TCFrame* caretFrame, bool textCaret, QString& cell, QString& table)
{
    cell.clear();
    table.clear();
    if (caretFrame && caretFrame->m_type == TCFrame::kCellText && caretFrame->m_tableCell) {
        auto* c = static_cast<TCTableCell*>(caretFrame->m_tableCell);
        CTable* t = c->GetTable();
        // The grid belongs to the manager's current table, so the caret's table is selected before
        // its cell is looked up there. A different piece counts as a change even when the table id
        // is the same.
        if (t && (t != tables.m_currentTable || t->GetTableId() != tables.m_currentTableId))
            tables.SelectTableOfCellFrame(caretFrame);
        TCGridPosition p;
        if (textCaret && tables.m_selectionState == 0 && tables.GetCellGridPos(p, c)) {
            const QString name = tables.CellNameFromRowCol(p.row, p.column);
            if (!name.isEmpty())
                cell = QStringLiteral("  ") + name;
        }
    }
    if (tables.m_currentTable)
        table = QStringLiteral("Table %1").arg(tables.m_currentTableId);
}

// Keeps two failures apart: -2 for an empty text where the caller allows one, -1 for an empty text
// otherwise or for a name that does not fit the grid.
int TCTableManager::ParseCellColumn(const QString& text, int allowEmpty)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return allowEmpty ? -2 : -1;
    int column = 0, row = 0;
    return ParseCellName(name, column, row, 1) ? column : -1;
}

// Needs exactly one colon, so "A1" and "A1:B2:C3" both give 0. The rows come back in the order
// written, and firstRow may already be set when the second name fails.
int TCTableManager::ParseCellRangeRows(const QString& text, int& firstRow, int& lastRow)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 2)
        return 0;
    // Receives the column of both names and is then dropped, as only the rows are asked for.
    int column = 0;
    return ParseCellName(parts[0].trimmed(), column, firstRow, 1) && ParseCellName(parts[1].trimmed(), column, lastRow, 1)
               ? 1
               : 0;
}

namespace {

// Walks the cell's text lines from its first (across the pieces of a continued cell); followFrames
// crosses into linked frames, otherwise the walk stays in the first line's list.
template <typename F>
void ForEachTextNode(CZelDoc* doc, TCTableCell* cell, int followFrames, F&& fn)
{
    TCLine* line = cell && cell->GetFrame() ? TCTableCell::GetFirstTextLine(doc, cell) : nullptr;
    // Taken once from the first line, so that without followFrames the walk cannot leave this
    // list. A false answer from fn ends the whole walk, not just the current line.
    TCLineList* own = line ? line->GetOwner() : nullptr;
    for (; line; line = followFrames ? (line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr)
                                     : (own ? own->GetNext(line) : nullptr))
        for (uint16_t i = 0; i < line->GetCharCount(); ++i)
            if (const TCCharNode* n = line->GetCharNode(i); n && n->IsText())
                if (!fn(*n, line, i))
                    return;
}

// A node a marked text hides: the continuation of a marked run, and within one frame's text the
// value-11 nodes that stand for it.
bool HiddenByMark(CZelDoc* doc, const TCCharNode& n, const TCLine* line, int index, int followFrames)
{
    if (doc && (GetMarkState(doc, line, index) & 3) == 2)
        return true;
    if (followFrames || (n.value & 0xFFFF) != 11)
        return false;
    return n.kind == 0 || n.kind == 7 || (n.kind == 4 && (n.flags & 0x04) && !(n.flags & 0x20));
}

} // namespace

// Stops counting at 65534 nodes, so the largest answer is 65533. Four text nodes give 3.
int TCTableManager::GetCellTextLength(TCTableCell* cell, int followFrames)
{
    int count = 0;
    ForEachTextNode(GetDocument(), cell, followFrames, [&](const TCCharNode&, const TCLine*, int) {
        return ++count < 65534;
    });
    return count > 0 ? count - 1 : 0; // the closing paragraph end is not counted
}

// A positive size includes room for a terminator: with size 10 at most ten characters are gathered
// and nine remain. Any other size means 65534. The answer is 0 only when nothing was gathered, so
// a cell with a single character gives 1 and an empty text.
int TCTableManager::GetCellText(TCTableCell* cell, QString& out, int size, int skipMarked, int followFrames)
{
    out.clear();
    const int limit = size > 0 ? size : 65534;
    CZelDoc* doc = GetDocument();
    ForEachTextNode(doc, cell, followFrames, [&](const TCCharNode& n, const TCLine* line, int index) {
        if (skipMarked && HiddenByMark(doc, n, line, index, followFrames))
            return true;
        out += QChar(n.TextCode());
        return out.size() < limit;
    });
    if (out.isEmpty())
        return 0;
    // For a cell read to its end this drops the closing paragraph end; when the limit cut the walk
    // short, it drops an ordinary character instead.
    out.chop(1); // the last copied character makes way for the terminator
    return 1;
}

int InsertCellText(CZelDoc* doc, TCTableCell* cell, const QString& text)
{
    TCFrame* frame = cell ? cell->GetFrame() : nullptr;
    TCLine* line = frame ? frame->GetFirstLine() : nullptr;
    if (!doc || !line || !line->GetNodes())
        return 0;
    const TCCharNode* first = line->GetCharCount() ? line->GetCharNode(0) : nullptr;
    // The attribute is read from the first node before the insertion moves that node back; an
    // empty line falls back to 0.
    line->GetNodes()->InsertText(text, first ? first->attr : 0, 0);
    line->SetLineFlag(6, 3);
    ReflowFrame(doc, frame);
    // The first line is fetched from the frame again, as the reflow may have rearranged the lines.
    if (TCCaret* caret = doc->m_caret)
        caret->SetPosition(frame->GetFirstLine(), int(text.size()));
    doc->SetModifiedMark(true);
    return 1;
}
