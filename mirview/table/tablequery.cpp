// Questions asked of a table: the cell at a point, where a piece may be cut at a page end, and a
// cell's text and numeric value.
#include "table/table.h"

#include <algorithm>

#include <QLocale>
#include <QRegularExpression>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableservices.h"

namespace {

// Lines the text queries refuse: layout marks in the first and fourth flag bytes.
bool IsMarkedLine(const TCLine* line)
{
    // Bits 1 to 5 of the first byte count and its lowest bit does not; in the fourth byte only the
    // two lowest bits count.
    return (line->GetFlagByte(0) & 0x3E) != 0 || (line->GetFlagByte(3) & 0x03) != 0;
}

// Null gives false, so the result of GetLastNode can be passed straight in. Nodes of kind 0 and 7
// qualify by code alone; kind 4 also needs flag 0x04 set and 0x20 clear.
bool IsParagraphEndNode(const TCCharNode* n)
{
    if (!n)
        return false;
    const bool code = (n->value & 0xFFFF) == 10 || (n->value & 0xFFFF) == 11;
    return code && (n->kind == 0 || n->kind == 7 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}

// Nodes that are not text are left out, but a paragraph end comes through as a newline character,
// which the callers below rely on when they cut or compare the text.
QString LineText(const TCLine* line)
{
    QString s;
    for (uint16_t i = 0; i < line->GetCharCount(); ++i) {
        const TCCharNode* n = line->GetCharNode(i);
        if (n && n->IsText())
            s.append(QChar(char16_t(n->TextCode())));
    }
    return s;
}

} // namespace

// ---- positions -------------------------------------------------------------------------------

TCTableCell* CTable::HitTestCell(int32_t x, int32_t y, TPoint* position) const
{
    // Cells on the table's outer edges reach 30 twips further out, so a click just beside the
    // table still finds its cell.
    const TRect* outer = GetFrameRect();
    int rowNumber = 0;
    for (TCTableRow* r = GetFirstRow(); r; r = r->GetNextRow(), ++rowNumber) {
        int column = 0;
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next, ++column) {
            const TRect* rect = c->GetRect();
            if (!rect)
                continue;
            // Widened on a copy, so the cell's own rectangle stays as it is.
            TRect hit = *rect;
            if (outer) {
                if (hit.left <= outer->left)
                    hit.left -= 30;
                if (hit.top <= outer->top)
                    hit.top -= 30;
                if (hit.right >= outer->right)
                    hit.right += 30;
                if (hit.bottom >= outer->bottom)
                    hit.bottom += 30;
            }
            // Right and bottom are exclusive, so a shared edge belongs to the cell on its right or
            // below. With cells at 1000 to 2000 and 2000 to 3000, x 2000 finds the second, while
            // the outer edges reach from 970 to 3029.
            if (x >= hit.left && x < hit.right && y >= hit.top && y < hit.bottom) {
                // The position holds the row index in its first member and the column index in its
                // second, both from zero. It is left untouched when no cell is hit.
                if (position)
                    *position = TPoint{rowNumber, column};
                return c;
            }
        }
    }
    return nullptr;
}

// ---- the page-break search -------------------------------------------------------------------

void CTable::FindPageBreakY(CZelDoc* doc, int32_t& y, int32_t yMin, int limitToTable)
{
    if (!doc)
        return;
    // With the limit on, a page end at or below the table's bottom needs no cut, and y stays as it
    // came in.
    const TRect* frameRect = GetFrameRect();
    if (limitToTable && frameRect && y >= frameRect->bottom)
        return;

    // First the clean cut: the lowest cell bottom between yMin and y, both included. With bottoms
    // at 1600 and 2200, yMin 1000 and y 2000, best becomes 1600. The found flag is needed because
    // 0 could not be told from a real bottom.
    int32_t best = 0;
    bool found = false;
    ForEachCell([&](TCTableCell* c) {
        if (!c->GetRect())
            return;
        const int32_t b = c->GetBottom();
        if (b >= yMin && b <= y && (!found || b > best)) {
            best = b;
            found = true;
        }
    });
    if (!found)
        best = yMin;
    if (best == 0)
        return;

    // Cells that begin exactly at best count as straddling too, since they are the ones whose
    // first lines may still fit between best and y. The walk ends after the first row whose last
    // cell starts at or below best.
    std::vector<TCTableCell*> straddling;
    for (TCTableRow* r = GetFirstRow(); r; r = r->GetNextRow()) {
        for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
            if (c->GetRect() && c->GetTop() <= best && best < c->GetBottom())
                straddling.push_back(c);
        TCTableCell* last = r->GetLastCell();
        if (last && last->GetRect() && last->GetTop() >= best)
            break;
    }

    // fit becomes the deepest cut that some straddling cell offers. Taking the largest works
    // because a line that did not fit in another cell ends below y, and so moves on to the next
    // piece anyway.
    int32_t fit = 0;
    for (TCTableCell* c : straddling) {
        TCFrame* frame = c->GetFrame();
        const int32_t top = c->GetTop();
        // One such cell decides for the whole table: the clean edge wins over any fit already
        // found in the cells before it.
        if (c->m_height && !(c->m_flags & TCTableCell::kHeightMode) && y < top + c->m_height) {
            // The cell may not be cut above its fixed height: the piece ends above it.
            y = best;
            return;
        }
        // The lowest line end of the cell at or above the page end; a cell none of whose lines
        // fits gives nothing, so no cut leaves a piece whose top is not above its bottom.
        int32_t f = top;
        for (TCLine* line = frame->GetFirstLine(); line; line = frame->GetLineList()->GetNext(line)) {
            // A line at -1 has no position to measure, so it is skipped without ending the search.
            if (line->GetY() == -1)
                continue;
            // A line's position is its baseline in the frame.
            const int32_t bottom = line->GetY() + line->GetDescent() + top
                                   + GetLineSpacingExtra(doc, line, true) + frame->m_insets.bottom;
            if (bottom > y) {
                // A line with anything set in its second flag byte may be cut through, so the cell
                // fills the page right down to y. Any other line that overruns y leaves f at the
                // line end before it.
                if (line->GetFlagByte(1) != 0)
                    f = y;
                break;
            }
            f = bottom;
        }
        if (f > fit && f > top) {
            if (c->m_height && (c->m_flags & TCTableCell::kHeightMode)) {
                // A cell split over pages keeps at least its height value over all its pieces:
                // this piece takes what its earlier pieces left, measured from its top, never
                // past the page end.
                int32_t earlier = 0;
                // With a height value of 1000 and earlier pieces of 300 and 200, need is 500. If
                // the lines here end 350 below the top, the cut moves down to top + 500, or to y
                // if that is higher up.
                for (TCTableCell* p = TCTableCell::GetPrevPiece(doc, c); p; p = TCTableCell::GetPrevPiece(doc, p))
                    earlier += p->GetHeight();
                const int32_t need = c->m_height - earlier;
                if (need > f - top)
                    f = std::min(top + need, y);
            }
            fit = f;
        }
        // No cell can offer more than y, so the search stops with y unchanged.
        if (fit == y)
            return;
    }
    // Zero means that no cell offered a cut. The result is held at yMin or below it, and y stays
    // as it was when nothing straddles best.
    if (fit != 0)
        y = std::max(fit, yMin);
    else if (!straddling.empty())
        y = std::max(best, yMin); // no line fits: the clean edge above
}

// ---- text and values -------------------------------------------------------------------------

int TCTableCell::GetText(QString& out, CZelDoc* doc)
{
    // Text is added to out, so callers pass an empty string. They must check the result before
    // using out, as a refusal does not clear it on every path.
    if (!m_frame)
        return 0;
    TCLine* line = m_frame->GetFirstLine();
    if (!line && IsContinued())
        line = GetFirstTextLine(doc, this);
    if (!line)
        return 0;
    while (line) {
        if (IsMarkedLine(line))
            return 0;
        // The list is taken from the line and not from m_frame, because the line may have come
        // from GetFirstTextLine.
        TCLineList* list = line->GetOwner();
        TCLine* next = list ? list->GetNextLine(line, 1) : nullptr;
        out += LineText(line);
        // The limit counts the paragraph end too: 255 characters pass and 256 are refused.
        if (out.size() >= 256) {
            out.clear();
            return 0;
        }
        // A line after a paragraph end means a second paragraph, which is refused. Lines that
        // merely wrap within one paragraph are joined.
        if (next && IsParagraphEndNode(line->GetLastNode())) {
            out.clear();
            return 0;
        }
        line = next;
    }
    // Only the part before the first tab or newline is kept, so "abc", a tab and "def" gives
    // "abc".
    const qsizetype cut = out.indexOf(QRegularExpression(QStringLiteral("[\\n\\t]")));
    if (cut >= 0)
        out.truncate(cut);
    return 1;
}

// Returns 1 for a number and 2 for text that is refused. The steps depend on their order, since
// each one expects the characters handled before it to be gone.
int ParseCellNumber(QString text, bool dateMode, double& value)
{
    // A lone newline is kept, so that it fails the character check below instead of becoming an
    // empty text.
    if (text.size() > 1 && text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // The sign is taken off before the commas are checked, or it would count as a character of the
    // last group. "12%" ends up as 0.12.
    bool percent = false;
    if (text.endsWith(QLatin1Char('%'))) {
        percent = true;
        text.chop(1);
    }
    // Groups of thousands: at least three characters after every comma, none at the end.
    if (text.endsWith(QLatin1Char(',')))
        return 2;
    // The end of the text closes the last group like a comma. "1,234" has its comma at 1 and its
    // end at 5, which leaves 3 characters and passes; "1,23" leaves 2 and is refused. Longer
    // groups pass, and so does a first group of any length.
    for (qsizetype i = 0, last = -1; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char(',')) {
            if (last >= 0 && i - last - 1 < 3)
                return 2;
            if (i < text.size())
                last = i;
        }
    }
    auto dropAll = [&text](const QString& characters) {
        QString kept;
        for (QChar ch : text)
            if (!characters.contains(ch))
                kept.append(ch);
        text = kept;
    };
    // These go wherever they stand, so this must follow the comma check. The signs tested next are
    // removed only as the very first character, and only one of them.
    dropAll(QStringLiteral("\\,%$ "));
    if (!text.isEmpty()
        && (text[0] == QLatin1Char('/') || text[0] == QChar(0x00A5) || text[0] == QChar(0x00A3)
            || text[0] == QChar(0x20AC)))
        text.remove(0, 1);
    // The listed characters vanish and the digits around them run together into one number.
    if (dateMode)
        dropAll(QStringLiteral("\uB144\uC6D4\uC77C\u5E74\u6708\u65E5 "));
    // Brackets mean a negative amount: "($1,234)" has become "(1234)" by now and turns into
    // "-1234". "(-5)" becomes "--5" and is refused below.
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        text = QLatin1Char('-') + text.mid(1, text.size() - 2);
    }
    // digit means that the number has begun, and a leading minus counts as a beginning. So "-.5"
    // passes where ".5" is refused. Exponents, a second point and digits outside ASCII are refused
    // as well.
    bool digit = false, point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            digit = true;
        } else if (!digit && i == 0 && ch == QLatin1Char('-') && text.size() >= 2) {
            digit = true;
        } else if (digit && ch == QLatin1Char('.') && !point) {
            point = true;
            if (i + 1 < text.size() && !(text[i + 1].isDigit() && text[i + 1].unicode() < 128))
                return 2;
        } else {
            return 2;
        }
    }
    // Read in the C locale: the document's numbers do not follow the user's locale.
    bool ok = false;
    // An empty text passes the loop above untouched and is refused here, because the conversion
    // fails.
    double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return 2;
    if (percent)
        v *= 0.01;
    value = v;
    // A zero written without a point gives 2 even though value has been set: "000" is refused,
    // "0.00" accepted. GetNumericValue answers a plain "0" with its paragraph end before it calls
    // this.
    return v == 0.0 && !point ? 2 : 1;
}

// Returns 0 for an empty cell, 1 when value holds the number, and 2 when there is content that
// does not count as a number.
int TCTableCell::GetNumericValue(CZelDoc* doc, double& value, int dateMode)
{
    TCLine* first = m_frame ? m_frame->GetFirstLine() : nullptr;
    if (!first && IsContinued())
        first = GetFirstTextLine(doc, this);
    if (!first)
        return 0;
    TCLineList* list = first->GetOwner();
    TCLine* second = list ? list->GetNextLine(first, 1) : nullptr;
    // A marked line is not read; it counts as empty only when it stands alone with at most one
    // node.
    if (IsMarkedLine(first))
        return first->GetCharCount() <= 1 && !second ? 0 : 2;
    if (!second && first->GetCharCount() <= 1)
        return 0;

    QString text;
    bool fromEntry = false;
    if (m_formula && !m_formula->GetFormula().isEmpty()) {
        const QString format = m_formula->GetFormat();
        TCTableManager* manager = doc ? doc->GetTableManager() : nullptr;
        TCGridPosition pos;
        TCCalcValue entry;
        // The services are function pointers that may be unset, so each is tested before its call.
        // The order matters, as the position must be filled in before the entry is looked up with
        // it.
        const bool haveEntry = manager && TableManagerServices().getCellGridPos && TableManagerServices().getCalcEntry
                               && TableManagerServices().getCellGridPos(*manager, this, pos)
                               && TableManagerServices().getCalcEntry(*manager, pos.row, pos.column, entry);
        // For these number formats the text of the calculation entry replaces the cell's lines.
        // Without an entry the lines are read as usual.
        if (format.contains(QLatin1String("#,##0")) || format.contains(QLatin1String("0%"))
            || format.contains(QLatin1String("0.0"))) {
            if (haveEntry) {
                text = entry.text;
                fromEntry = true;
            }
        } else if (dateMode && haveEntry && entry.calculated
                   && m_formula->GetFormula().contains(QRegularExpression(QStringLiteral("[^-]")))) {
            value = 0.0;
            return 1;
        }
    }
    if (!fromEntry) {
        for (TCLine* line = first; line; line = list ? list->GetNextLine(line, 1) : nullptr) {
            text += LineText(line);
            if (text.size() >= 156)
                return 2;
            // More than one paragraph is not a number. If everything up to the first paragraph end
            // is blank the cell counts as empty, whatever follows.
            TCLine* next = list ? list->GetNextLine(line, 1) : nullptr;
            if (next && IsParagraphEndNode(line->GetLastNode()))
                return text.trimmed().isEmpty() ? 0 : 2;
        }
    }
    // Handled here because ParseCellNumber refuses a zero that has no decimal point.
    if (text == QLatin1String("0\n")) {
        value = 0.0;
        return 1;
    }
    return ParseCellNumber(text, dateMode != 0, value);
}

// ---- sizes, cells and rows -------------------------------------------------------------------

int32_t TCTableRow::GetMinCellHeight() const
{
    int32_t h = 0;
    // Marks the first measured cell; otherwise the starting 0 would beat every real height. A row
    // without measurable cells gives 0.
    bool any = false;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next)
        if (c->GetFrame() && (!any || c->GetHeight() < h)) {
            h = c->GetHeight();
            any = true;
        }
    return h;
}

int32_t TCTableRow::GetTotalWidth() const
{
    int32_t w = 0;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next)
        w += c->GetWidth();
    return w;
}

int32_t TCTableRow::GetMinCellTop() const
{
    int32_t top = 0;
    bool any = false;
    for (TCTableCell* c = m_firstCell; c; c = c->m_next)
        if (c->GetRect() && (!any || c->GetTop() < top)) {
            top = c->GetTop();
            any = true;
        }
    return top;
}

// A continued cell goes to the chain even when its own frame has lines, whereas GetText tries its
// own frame first. The line returned may therefore belong to another frame.
TCLine* TCTableCell::GetFirstLine(CZelDoc* doc)
{
    if (IsContinued())
        return GetFirstTextLine(doc, this);
    return m_frame ? m_frame->GetFirstLine() : nullptr;
}

TCLine* TCTableCell::GetLastLine(CZelDoc* doc)
{
    if (IsContinued())
        return GetLastTextLine(doc, this);
    return m_frame ? m_frame->GetLastLine() : nullptr;
}

// Searches backwards from the last cell of the last row. A single empty line is enough to count as
// text here.
TCTableCell* CTable::FindLastCellWithText() const
{
    for (TCTableRow* r = GetLastRow(); r; r = r->GetPrevRow())
        for (TCTableCell* c = r->GetLastCell(); c; c = c->m_prev)
            if (c->GetFrame() && c->GetFrame()->GetLastLine())
                return c;
    return nullptr;
}

int CTable::HasContinuedCells() const
{
    int found = 0;
    ForEachCell([&](TCTableCell* c) { found |= c->IsContinued() ? 1 : 0; });
    return found;
}

// Asking also tidies up: records with neither formula nor format are deleted on the way. The walk
// therefore goes through all cells and does not stop at the first formula. With wholeChain it
// starts at the first piece, not at this one.
int CTable::HasCellFormulas(int wholeChain)
{
    CZelDoc* doc = m_frame ? m_frame->GetDocument() : nullptr;
    CTable* piece = wholeChain ? GetFirstTablePiece(doc, this) : this;
    int found = 0;
    for (; piece; piece = wholeChain ? GetNextTablePiece(doc, piece) : nullptr)
        piece->ForEachCell([&](TCTableCell* c) {
            TCCellFormula* f = c->GetFormula();
            if (!f)
                return;
            if (f->GetFormula().isEmpty() && f->GetFormat().isEmpty())
                c->DeleteFormula(); // an empty record met on the way goes
            else
                found = 1;
        });
    return found;
}

// Only the first cell of a row is compared, and its top must match y exactly.
TCTableRow* CTable::FindRowByTop(int32_t y) const
{
    for (TCTableRow* r = GetFirstRow(); r; r = r->GetNextRow())
        if (TCTableCell* c = r->GetFirstCell(); c && c->GetRect() && c->GetTop() == y)
            return r;
    return nullptr;
}

TCTableCell* CTable::FindCellByLeftEdge(int32_t x, int32_t y, int betweenMode) const
{
    TCTableCell* hit = nullptr;
    ForEachCell([&](TCTableCell* c) {
        if (hit || !c->GetRect() || c->GetLeft() != x)
            return;
        // The mode decides who owns a shared edge. With cells at 1000 to 1600 and 1600 to 2200, y
        // 1600 finds the lower one in mode 0 and the upper one otherwise.
        const bool inside = betweenMode ? c->GetTop() < y && y <= c->GetBottom() : c->GetTop() <= y && y < c->GetBottom();
        if (inside)
            hit = c;
    });
    return hit;
}

void CTable::CollectCellsOnBottomEdge(std::vector<TCTableCell*>& out) const
{
    if (!m_frame)
        return;
    ForEachCell([&](TCTableCell* c) {
        if (!c->GetRect() || c->GetBottom() != m_frame->m_rect.bottom)
            return;
        // Inserting before the first cell further right keeps out sorted by left edge: 2000 goes
        // between 1000 and 3000. The list is not cleared first, so anything already in it must be
        // sorted the same way.
        auto at = std::find_if(out.begin(), out.end(), [&](TCTableCell* o) { return o->GetLeft() > c->GetLeft(); });
        out.insert(at, c);
    });
}
