// The calculation matrix of a table chain: one entry per grid position with the text of the
// cell that starts there and a copy of its formula record, rebuilt when the chain's content, the
// current table or the grid size changed.
#include "tableedit/tablecalc.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "model/framelist.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "model/cellformula.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"

namespace {

// Request-block words that double as the matrix's cache keys.
enum { kKeyChanges = 0, kKeyTable = 1, kKeyRows = 2, kKeyColumns = 3 };

// N grid lines bound N - 1 rows, so three row lines give 2. The empty case is answered apart,
// because an empty list would otherwise give -1 rows.
int GridRows(const TCTableManager& m)
{
    return m.m_rowLines.empty() ? 0 : int(m.m_rowLines.size()) - 1;
}

// Counted like the rows: lines less one, and 0 when no grid has been built.
int GridColumns(const TCTableManager& m)
{
    return m.m_columnLines.empty() ? 0 : int(m.m_columnLines.size()) - 1;
}

// What the matrix was built from: the chain's rows and cells, their places, formulas and text.
// The matrix is stale when it differs (an edit anywhere in the chain changes it).
uint32_t ChainContentKey(CZelDoc* doc, CTable* table)
{
    // A 32-bit FNV-1a hash. The order of the mixed values counts, so two cells that trade their
    // texts also change the key.
    uint32_t h = 2166136261u;
    // Takes all eight bytes of the value, lowest first, so addresses and packed pairs go in whole.
    const auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8) {
            h ^= uint32_t(v & 0xFF);
            h *= 16777619u;
        }
    };
    // The walk starts at the first piece whichever piece is current, so moving the current table
    // along its own chain does not make the matrix stale.
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece)) {
        mix(reinterpret_cast<uintptr_t>(piece));
        for (TCTableRow* r = piece->GetFirstRow(); r; r = piece->GetRows().GetNextRow(r)) {
            mix(reinterpret_cast<uintptr_t>(r));
            for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
                mix(reinterpret_cast<uintptr_t>(c));
                TCFrame* f = c->GetFrame();
                // A cell without a frame adds only its address: it has no place, no text and, for
                // this key, no formula.
                if (!f)
                    continue;
                // Each coordinate is made unsigned before it is widened. A negative left or top
                // would otherwise spread its sign bits over the other half of the word.
                mix((uint64_t(uint32_t(f->m_rect.left)) << 32) | uint32_t(f->m_rect.top));
                mix((uint64_t(uint32_t(f->m_rect.right)) << 32) | uint32_t(f->m_rect.bottom));
                if (const TCCellFormula* formula = c->GetFormula())
                    for (const QString& text : {formula->GetFormula(), formula->GetFormat()})
                        for (QChar ch : text)
                            mix(ch.unicode());
                TCLineList* lines = f->GetLineList();
                // Line addresses are part of the key, so replacing a line object counts as a
                // change even when its characters stay the same.
                for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l)) {
                    mix(reinterpret_cast<uintptr_t>(l));
                    for (uint16_t i = 0; i < l->GetCharCount(); ++i)
                        if (const TCCharNode* n = l->GetCharNode(i))
                            mix((uint64_t(n->kind) << 40) | (uint64_t(n->attr) << 32) | n->value);
                }
            }
        }
    }
    return h;
}

// The two corners may come in either order, and both ends belong to the range. Corners {1, 1} and
// {1, 0} cover columns 0 and 1 of row 1. A negative row or column in either corner means that
// there is no range.
bool InsideRangeCorners(const TCTableManager& m, int r, int c)
{
    const TCGridPosition& a = m.m_rangeCorners[0];
    const TCGridPosition& b = m.m_rangeCorners[1];
    if (a.row < 0 || a.column < 0 || b.row < 0 || b.column < 0)
        return false;
    return r >= std::min(a.row, b.row) && r <= std::max(a.row, b.row) && c >= std::min(a.column, b.column)
           && c <= std::max(a.column, b.column);
}

} // namespace

void TCCalcEntry::SetValue(const QString& text)
{
    // The library reads a terminated value of 256 units at most.
    value = text.left(int(kValueUnits) - 1);
}

// The length is tested first because front() and back() need a non-empty text. "=()" is the
// shortest kind of text that passes; "=)" is too short, and "=A1" has no closing parenthesis.
bool LooksLikeFormula(const QString& text)
{
    return text.size() > 2 && text.front() == u'=' && text.back() == u')';
}

void RequestRecalc(int /*kind*/, int /*code*/, int /*a*/, int /*b*/, int /*c*/, int /*redraw*/)
{
    // No recalculation runs outside goal seek: the table shows the texts its cells hold.
}

void TCTableManager::FreeCalcMatrix()
{
    m_calcMatrix.clear();
}

int TCTableManager::HasChainFormulas()
{
    return m_currentTable && m_currentTable->HasCellFormulas(1) ? 1 : 0;
}

// Call this after a build, not before it: BuildCalcMatrix may clear or delete formula records in
// the cells, which changes the content key. The key is kept as a signed word and cast back for the
// comparison in GetCalcEntry, so no bits are lost.
void TCTableManager::StoreCalcKeys()
{
    m_requestFields[kKeyChanges] = int32_t(m_currentTable ? ChainContentKey(GetDocument(), m_currentTable) : 0);
    m_requestFields[kKeyTable] = m_currentTableId;
    m_requestFields[kKeyRows] = GridRows(*this);
    m_requestFields[kKeyColumns] = GridColumns(*this);
}

// Fills the matrix row by row from the cells under the grid. It also writes to the cells: a
// formula whose cell has no text left, or that belongs to the anchor cell while a formula text is
// set, is cleared here. Cell pointers stay good across a build, but pointers to entries or formula
// records may not.
void TCTableManager::BuildCalcMatrix(int /*force*/)
{
    CZelDoc* doc = GetDocument();
    // These exits come before the old matrix is freed, so it stays in place. The exit below, for a
    // table without rows or a grid without size, leaves the matrix empty.
    if (!doc || !m_currentTable || !m_tableRefreshEnabled || !m_calculation || TableHtmlImportRunning())
        return;
    FreeCalcMatrix();
    const int rows = GridRows(*this);
    const int columns = GridColumns(*this);
    CTable* first = GetFirstTablePiece(doc, m_currentTable);
    if (!first)
        first = m_currentTable;
    if (!first->GetFirstRow() || rows <= 0 || columns <= 0)
        return;
    // The anchor cell matters only while m_formulaText holds something; otherwise no cell is
    // treated specially.
    TCTableCell* anchor = m_formulaText.isEmpty() ? nullptr : GetCellAtGridLines(m_anchorGridPos.row, m_anchorGridPos.column);
    m_calcMatrix.reserve(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto entry = std::make_unique<TCCalcEntry>();
            TCTableCell* cell = GetCellAtGridLines(r, c);
            // The first text line is looked for over the pieces of a cut cell, so a cell whose
            // first piece is empty still counts as filled when a later piece has a line.
            const bool hasLines = cell && TCTableCell::GetFirstTextLine(doc, cell);
            if (!hasLines) {
                entry->blank = 1;
            } else {
                QString text;
                cell->GetText(text, doc);
                // The anchor cell showing the formula text itself, in either case of letters, has
                // no value of its own yet.
                if (cell == anchor && text.compare(m_formulaText, Qt::CaseInsensitive) == 0)
                    text.clear();
                entry->SetValue(text);
                // A record goes only when both its strings are empty. A cell with empty text, the
                // formula "=SUM(B1)" and no format loses the record here; with a format set, the
                // record stays with an empty formula.
                if (TCCellFormula* f = cell->GetFormula()) {
                    if (entry->value.isEmpty() || cell == anchor)
                        f->SetFormula(QString());
                    if (f->GetFormula().isEmpty() && f->GetFormat().isEmpty())
                        cell->DeleteFormula();
                }
                // Asked for again, because DeleteFormula may just have removed the record that the
                // block above was holding.
                if (TCCellFormula* f = cell->GetFormula()) {
                    // The entry gets its own object, so later changes to the entry's formula do
                    // not reach the cell by themselves.
                    entry->formula = std::make_unique<TCCellFormula>();
                    entry->formula->Assign(f);
                    entry->formulaPresent = 1;
                }
            }
            // Only the flag is set: an entry inside the range keeps the value and the formula copy
            // it was given above.
            if (InsideRangeCorners(*this, r, c))
                entry->blank = 1;
            // Positions without a cell are stored too. The look-up computes an index from row and
            // column, and one skipped entry would shift all that follow.
            m_calcMatrix.push_back(std::move(entry));
        }
}

// The way to read the matrix: it compares the stored keys with the present state and builds again
// first when they differ. The pointer belongs to the matrix and lasts only until the next build.
// Null comes back without a document or a current table, and for a position outside the grid.
TCCalcEntry* TCTableManager::GetCalcEntry(int row, int column, int requestRecalc)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !m_currentTable)
        return nullptr;
    const int rows = GridRows(*this);
    const int columns = GridColumns(*this);
    // The size is compared as well as the keys, since FreeCalcMatrix empties the matrix but leaves
    // the keys as they were.
    if (m_requestFields[kKeyRows] != rows || m_requestFields[kKeyColumns] != columns
        || m_requestFields[kKeyTable] != m_currentTableId
        || uint32_t(m_requestFields[kKeyChanges]) != ChainContentKey(doc, m_currentTable)
        || m_calcMatrix.size() != size_t(rows) * size_t(columns)) {
        // BuildCalcMatrix does nothing while calculation is off, so a look-up that finds the
        // matrix stale also switches calculation on.
        m_calculation = 1;
        BuildCalcMatrix(1);
        StoreCalcKeys();
        if (requestRecalc)
            RequestRecalc(100, 0, 0, 0, 0, 1);
    }
    if (row < 0 || column < 0 || row >= rows || column >= columns || m_calcMatrix.empty())
        return nullptr;
    // Rows lie one after another: in a grid of 2 columns, row 1, column 0 is entry 2.
    const size_t i = size_t(row) * size_t(columns) + size_t(column);
    return i < m_calcMatrix.size() ? m_calcMatrix[i].get() : nullptr;
}

// Builds at once instead of marking the matrix for later. If calculation was off, it is switched
// on, and the first piece loses the flag that says the table does not calculate.
void TCTableManager::InvalidateCalcMatrix(int force)
{
    if (!m_calculation) {
        m_calculation = 1;
        if (m_firstTablePiece)
            m_firstTablePiece->m_flags &= ~kNoCalculationFlag;
        force = 1;
    }
    BuildCalcMatrix(force);
    StoreCalcKeys();
    RequestRecalc(100, 0, 0, 0, 0, 1);
}

// Takes the text a cell shows as its formula. 1 means that the record was changed and the matrix
// built again; a text that is no formula, or the formula the cell already has, gives 0 and changes
// nothing.
int TCTableManager::SetCellFormula(TCTableCell* cell)
{
    CZelDoc* doc = GetDocument();
    if (!cell || !doc)
        return 0;
    QString text;
    if (!cell->GetText(text, doc) || !LooksLikeFormula(text))
        return 0;
    TCCellFormula* old = cell->GetFormula();
    // Letter case does not count: "=sum(b1)" typed over "=SUM(B1)" leaves the record alone.
    if (old && old->GetFormula().compare(text, Qt::CaseInsensitive) == 0)
        return 0;
    // The old format is handed on, since the call sets both strings and would otherwise lose it.
    cell->SetFormulaAndFormat(text, old ? old->GetFormat() : QString());
    m_calculation = 1;
    InvalidateCalcMatrix(1);
    return 1;
}

// Runs only while calculation is off, and switches it on as soon as the first character after an
// opening parenthesis has been typed.
int TCTableManager::CheckTypedFormula(TCTableCell* cell)
{
    if (m_calculation || !cell || !cell->GetFrame())
        return 0;
    QString whole;
    TCLineList* list = cell->GetFrame()->GetLineList();
    for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l)) {
        QString text;
        if (const TCCharNodeArray* nodes = l->GetNodes())
            for (int i = 0; i < nodes->GetSize(); ++i) {
                TCCharNode n;
                nodes->GetAt(&n, i);
                // The line feed is left out; as the last character it would shift the test for the
                // parenthesis by one place.
                if (n.IsText() && n.TextCode() != 10)
                    text += QChar(n.TextCode());
            }
        if (!text.startsWith(u'='))
            return 0;
        whole += text;
    }
    // The next to last character decides: in "=SUM(1" that is the parenthesis at index 4 of six,
    // in "=SUM(12" it is "1". The length test also keeps the index from going below zero.
    if (whole.size() <= 2 || whole[whole.size() - 2] != u'(')
        return 0;
    m_calculation = 1;
    if (m_firstTablePiece)
        InvalidateCellEdges(m_firstTablePiece, 3, 0);
    return 1;
}

// Brings the entries' formula copies in line with the cells without touching the values, then
// clears the changed and blank marks.
void TCTableManager::SyncCalcFormulas()
{
    if (!m_calculation)
        return;
    const int columns = GridColumns(*this);
    // Called for its effect, not its result: a stale matrix is built again before the loop walks
    // it.
    GetCalcEntry(0, 0, 0);
    for (size_t i = 0; i < m_calcMatrix.size() && columns > 0; ++i) {
        TCCalcEntry& e = *m_calcMatrix[i];
        // The reverse of the look-up's index: entry 3 in a grid of 2 columns is row 1, column 1.
        // The loop condition keeps the divisor above zero.
        TCTableCell* cell = GetCellAtGridLines(int(i / size_t(columns)), int(i % size_t(columns)));
        if (cell && cell->GetFormula()) {
            if (!e.formula)
                e.formula = std::make_unique<TCCellFormula>();
            e.formula->Assign(cell->GetFormula());
            e.formulaPresent = 1;
        } else {
            e.formula.reset();
            e.formulaPresent = 0;
        }
        e.changed = 0;
        e.blank = 0;
    }
}

// Replaces all lines of the cell by a single one that holds the entry's value and a line feed,
// then lays out the frame and repaints the cell.
int TCTableManager::WriteValueToCell(CZelDoc* doc, TCTableCell* cell, const TCCalcEntry& entry)
{
    if (!doc || !m_operation || !cell || !cell->GetFrame() || !m_currentTable)
        return 0;
    TCFrame* frame = cell->GetFrame();
    TCLineList* list = frame->EnsureLineList();
    TCLine* first = list->GetFirst();
    // The new text takes the character attributes of the old one place by place.
    std::vector<uint16_t> attrs;
    for (TCLine* l = first; l; l = list->GetNext(l))
        if (const TCCharNodeArray* nodes = l->GetNodes())
            for (int i = 0; i < nodes->GetSize(); ++i) {
                TCCharNode n;
                nodes->GetAt(&n, i);
                attrs.push_back(n.attr);
            }
    // Copied while the first line still exists: DeleteAll below takes the old lines away. The copy
    // keeps the line's own settings, and its characters are replaced.
    auto* line = first ? new TCLine(*first) : new TCLine;
    line->SetNodes(std::make_unique<TCCharNodeArray>(10));
    const QString text = entry.value + QChar(10);
    for (int i = 0; i < text.size(); ++i) {
        // Past the end of the old text the last attribute goes on: with 3 old attributes, places 3
        // and 4 take the one at index 2. A cell without characters gives 0.
        const uint16_t attr = attrs.empty() ? 0 : attrs[std::min(size_t(i), attrs.size() - 1)];
        line->GetNodes()->InsertText(QString(text[i]), attr, i);
    }
    line->SetLineFlag(6, 3);
    list->DeleteAll();
    list->AddTail(line);
    ReflowFrame(doc, frame);
    cell->InvalidateInView(m_operation);
    return 1;
}

// Puts a text from outside into a cell. The matrix is built first so that the entry exists, the
// entry takes the text, and the cell is written from the entry.
int TCTableManager::ApplyFormulaText(CZelDoc* doc, int row, int column, const QString& text)
{
    if (!doc)
        return 0;
    // 255 units pass and 256 are refused, so SetValue never has to cut a text that arrives here.
    if (text.size() >= 256) {
        ModelShowMessage(kFormulaTooLongMessage, 0, 0x30);
        return 0;
    }
    m_calculation = 1;
    BuildCalcMatrix(1);
    StoreCalcKeys();
    RequestRecalc(100, 0, 0, 0, 0, 1);
    TCTableCell* cell = GetCellAtGridLines(row, column);
    if (!cell)
        return 0;
    TCCalcEntry* entry = GetCalcEntry(row, column, 0);
    if (!entry)
        return 1;
    if (!entry->formula) {
        entry->formula = std::make_unique<TCCellFormula>();
        cell->CopyFormulaRecord(entry->formula.get());
    }
    entry->formula->SetFormula(QString());
    entry->SetValue(text);
    entry->formulaPresent = 1;
    // Table edits keep no undo records yet: the history cannot undo past this one.
    WriteValueToCell(doc, cell, *entry);
    if (doc->m_undoManager)
        doc->m_undoManager->Clear();
    doc->SetModifiedMark(true);
    // The matrix holds what was just written.
    StoreCalcKeys();
    RequestRecalc(180, 0, 0, 0, 0, 1);
    return 1;
}

// Both positions are reset first, so a null cell, or one whose position is not found, leaves no
// old place behind. The grid position is asked for only after the cell position was found.
void TCTableManager::SetAnchorCell(TCTableCell* cell)
{
    m_anchorCell = cell;
    m_anchorCellPos = m_anchorGridPos = {};
    if (cell && GetCellPositionInto(cell, m_anchorCellPos))
        GetCellGridPos(m_anchorGridPos, cell);
}

void TCTableManager::SetEndCell(TCTableCell* cell)
{
    m_endCell = cell;
    m_endCellPos = m_endGridPos = {};
    if (cell && GetCellPositionInto(cell, m_endCellPos))
        GetCellGridPos(m_endGridPos, cell);
}

namespace {

TCTableCell* CellOfFrame(TCFrame* frame)
{
    return frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
}

} // namespace

// Without a selection the anchor and end cells stay as they are. With one, a run that begins or
// ends in a frame other than a cell's sets that side to null.
void TCTableManager::SetAnchorAndEndFromSelection()
{
    if (m_selectionState == 0 || m_blockRuns.empty())
        return;
    SetAnchorCell(CellOfFrame(m_blockRuns.front()->GetFirstFrame()));
    SetEndCell(CellOfFrame(m_blockRuns.back()->GetLastFrame()));
}

// Makes the table it finds the current one, because GetCellAtGrid reads the current table; callers
// must expect m_currentTable to change. An id of -1 accepts the first anchored table. Only the
// first match is tried: if it cannot be selected or has no such cell, the answer is null.
TCFrame* TCTableManager::GetCellFrameInTable(int row, int cell, int32_t tableId)
{
    CZelDoc* doc = GetDocument();
    TCFrameList* list = doc ? doc->GetAnchoredFrameList() : nullptr;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
        auto* table = f->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(f->GetContent()) : nullptr;
        if (!table || (tableId != -1 && table->GetTableId() != tableId))
            continue;
        if (!SelectTable(table->GetTableId(), f, 0, 1, 0))
            return nullptr;
        TCTableCell* c = GetCellAtGrid(row, cell);
        return c ? c->GetFrame() : nullptr;
    }
    return nullptr;
}

int TCTableManager::MoveCaretToCellOfTable(int row, int cell)
{
    TCCaret* caret = m_operation ? m_operation->GetCaret() : nullptr;
    TCFrame* frame = caret ? GetCellFrameInTable(row, cell, m_currentTableId) : nullptr;
    TCLine* line = frame ? frame->GetFirstLine() : nullptr;
    if (!line)
        return 0;
    caret->SetPosition(line, 0, TCCaret::kKeepMode);
    caret->ShowCaret();
    return 1;
}

// Brings the anchor and end places and the matrix up to date with the caret or the selection. A
// result table only has its two cell positions reset.
void TCTableManager::RefreshCalcState(int kind, int /*reserved*/, int requestRecalc)
{
    if (m_resultTable) {
        m_anchorCellPos = m_endCellPos = {};
        return;
    }
    if (m_selectionState == 0) {
        TCTableCell* cell = GetCaretCell();
        if (cell) {
            SetAnchorCell(cell);
        } else {
            m_anchorCellPos = m_endCellPos = {};
        }
    } else {
        SetAnchorAndEndFromSelection();
        UpdateSelectionGridPos();
    }
    if (!m_tableRefreshEnabled)
        return;
    if (m_calculation) {
        BuildCalcMatrix(1);
        if (requestRecalc)
            RequestRecalc(kind, 0, 0, 0, 0, 1);
        else
            StoreCalcKeys();
    } else {
        // With calculation off the matrix is dropped, so that no values of an earlier state stay
        // in memory.
        FreeCalcMatrix();
    }
}
