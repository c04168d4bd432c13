// The table methods: creating tables in the text, reading and writing cell texts and formulas,
// the grid's size and the caret's cell, refitting and redrawing, dividing and joining tables,
// heading rows, and the quick layout and look of many cells from a client's data block. They work
// on the current table of the document's table manager and address its cells by grid position
// (row line, column line of the grid as the manager built it last) or by row over the chain and
// cell index. A method that changes a table's structure empties the undo history: table edits
// have no undo records of their own.
#include <optional>

#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "editing/shapecreate.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "layout/textwrap.h"
#include "spell/rangetext.h"
#include "table/cellrange.h"
#include "table/table.h"
#include "table/tableformat.h"
#include "tableedit/cellborderservices.h"
#include "tableedit/cellsizeservices.h"
#include "tableedit/celltextinsert.h"
#include "tableedit/tableautoformat.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "tableedit/tableinsert.h"
#include "tableedit/tablemanager.h"

using namespace automation;

namespace {

// The placeholder that stands for nodes that are not text while a cell's text is extracted.
constexpr char16_t kPlaceholder = 7;
// The element tag of the plain graphic attributes a cell frame gets for its fill.
constexpr uint32_t kCellFillTag = 0x11010b01;
constexpr int kCellAttrRecord = 120;

// What a document id gives the table methods.
struct Tables {
    TCZelOp* op = nullptr;
    CZelDoc* doc = nullptr;
    TCTableManager* manager = nullptr;
    CTable* current() const { return manager ? manager->m_currentTable : nullptr; }
};

Tables TablesOf(int32_t id)
{
    Tables t;
    t.op = TC_IF::ZelOpFromDocId(id);
    t.doc = t.op ? t.op->GetDocument() : nullptr;
    t.manager = t.doc ? t.op->GetTableManager() : nullptr;
    return t;
}

// The manager of a document whose current table is set; null otherwise.
TCTableManager* CurrentTableManager(Tables& t) { return t.current() ? t.manager : nullptr; }

// The cell at a grid position of the current table (the grid is not rebuilt); null without one.
TCTableCell* CellAtGrid(Tables& t, int row, int column)
{
    TCTableManager* m = CurrentTableManager(t);
    return m ? m->GetCellAtGridLines(row, column) : nullptr;
}

void ClearUndo(Tables& t) { ClearUndoHistory(t.doc, t.op); }

// ---- creating tables ----

// A table of rows × columns: in the text at the caret, width right − left, rows at least
// (bottom − top) high together; or (inline flag 0) floating over the rectangle on the caret's page.
QVariant CreateTable(QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    if (!t.manager)
        return Short(-1);
    TCTableManager* m = t.manager;
    m->EndCellSelection(0);
    m->m_newTableRows = I2(a, 2);
    m->m_newTableColumns = I2(a, 3);
    if (I2(a, 1) == 0) {
        TCPage* page = t.op ? t.op->GetCurrentPage(false) : nullptr;
        if (!page || !CreateTableObject(*t.op, page, {I4(a, 4), I4(a, 5), I4(a, 6), I4(a, 7)}) || !m->m_currentTable)
            return Short(-1);
        ClearUndo(t);
        return Short(m->m_currentTable->GetTableId());
    }
    TCTableInsertion what;
    what.rows = I2(a, 2);
    what.columns = I2(a, 3);
    what.widthKind = m->m_newTableWidthKind = 2;
    what.width = m->m_newTableWidth = I4(a, 6) - I4(a, 4);
    what.heightKind = m->m_newTableHeightKind = 1;
    what.height = m->m_newTableHeight = I4(a, 7) - I4(a, 5);
    // The insertion takes the next table id itself.
    if (CTable* table = InsertTableAtCaret(t.op, what)) {
        m->SelectTable(table);
        m->m_currentTableId = table->GetTableId();
    }
    if (!m->m_currentTable)
        return Short(-1);
    ClearUndo(t);
    return Short(m->m_currentTable->GetTableId());
}

QVariant Table(TC_IF&, QVariantList& a) { return CreateTable(a); }
QVariant TableExt(TC_IF&, QVariantList& a) { return CreateTable(a); }

// ---- dividing, joining, heading rows ----

template <typename Change>
QVariant ChangeTable(QVariantList& a, Change change)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    if (!m || !change(*m))
        return Bool(false);
    ClearUndo(t);
    return Bool(true);
}

QVariant SplitTable(TC_IF&, QVariantList& a)
{
    return ChangeTable(a, [](TCTableManager& m) { return m.SplitTableAtCell() == 1; });
}

QVariant MergeTable(TC_IF&, QVariantList& a)
{
    return ChangeTable(a, [](TCTableManager& m) { return m.MergeTables() == 1; });
}

// The rows down to the given one (counted over the chain) become the heading rows.
QVariant TableHeading(TC_IF&, QVariantList& a)
{
    const int row = I2(a, 1);
    return ChangeTable(a, [row](TCTableManager& m) {
        if (row < 0 || !m.GetRowAt(m.m_currentTable, row, 0) || m.MoveCaretToCell(row, 0, false) < 0)
            return false;
        return m.SetHeadingRows() == 1;
    });
}

// ---- cell texts and formulas ----

// A cell's text as the clients read it: the text nodes in order, paragraph ends as CR LF, and
// the count of the other nodes left out.
struct CellText {
    TCRangeText range;
    bool hasText = false;
    int placeholders = 0;
};

bool ExtractCellText(TCTableCell* cell, CellText& out)
{
    TCFrame* frame = cell ? cell->GetFrame() : nullptr;
    if (!frame)
        return false;
    out.range.m_skipChar = kPlaceholder;
    out.range.m_range.SelectFrameText(frame);
    out.hasText = out.range.Extract();
    out.placeholders = int(out.range.m_skipPositions.size());
    return true;
}

QVariant GetCellText(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    CellText text;
    if (!ExtractCellText(CellAtGrid(t, I2(a, 1), I2(a, 2)), text))
        return Bool(false);
    QString value;
    if (text.hasText && !text.range.m_text.isEmpty()) {
        value = text.range.m_text;
        if (text.placeholders > 0)
            value += QStringLiteral("\r\n");
    }
    Out(a, 3, value);
    return Bool(true);
}

// The text goes in front of the cell's text, unit by unit; a text the cell's line cannot hold is
// refused and nothing changes.
QVariant SetCellText(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableCell* cell = CellAtGrid(t, I2(a, 1), I2(a, 2));
    if (!cell || !InsertTextAtCellStart(t.doc, t.op, cell, Str(a, 3)))
        return Bool(false);
    t.manager->QueueCellForFit(cell, 1);
    ClearUndo(t);
    return Bool(true);
}

// Answers every prompt with its default button, silently.
class SilentResponder : public fw::PromptResponder {
public:
    int Respond(const fw::PromptRequest& request) override { return fw::DefaultAnswer(request.type); }
};

// The text replaces the cell's whole text. A replacement that fails says so (not while a script
// plays) and answers false; the cell is fitted and the history emptied either way.
QVariant SetCellTextEx(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableCell* cell = CellAtGrid(t, I2(a, 1), I2(a, 2));
    CellText text;
    if (!ExtractCellText(cell, text))
        return Bool(false);
    const int length = text.hasText ? int(text.range.m_text.size()) : 0;
    bool replaced = false;
    {
        SilentResponder silent;
        std::optional<fw::ScopedPromptResponder> quiet;
        if (InputState().scriptRunning)
            quiet.emplace(&silent);
        replaced = text.range.ReplaceWithString(Str(a, 3), 0, length);
    }
    t.manager->QueueCellForFit(cell, 1);
    ClearUndo(t);
    return Bool(replaced);
}

QVariant GetCellFormula(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableCell* cell = CellAtGrid(t, I2(a, 1), I2(a, 2));
    if (!cell || !cell->GetFormula())
        return Bool(false);
    Out(a, 3, cell->GetFormula()->GetFormula());
    return Bool(true);
}

// A formula of up to 255 characters is kept, an empty one clears it, a longer one leaves it; the
// display format is cleared. Nothing is calculated: the next calculation of the table takes it.
QVariant SetCellFormula(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableCell* cell = CellAtGrid(t, I2(a, 1), I2(a, 2));
    if (!cell)
        return Bool(false);
    cell->SetFormulaAndFormat(Str(a, 3), QString());
    return Bool(true);
}

// The table frames of the body's anchored-frame list in order.
template <typename Visit>
void ForEachBodyTable(CZelDoc* doc, Visit visit)
{
    TCFrameList* list = doc ? doc->GetBodyAnchoredFrames() : nullptr;
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
        if (f->m_type == TCFrame::kTable)
            if (CTable* table = TableOfFrame(f); table && !visit(table))
                return;
}

// A cell of any body table by id (-1 the first), row over its chain and cell index. The table
// becomes current with its grid built, so the grid methods that follow address its cells.
QVariant GetCellText2(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    if (!t.manager)
        return QString();
    const int32_t id = I4(a, 1);
    CTable* chosen = nullptr;
    ForEachBodyTable(t.doc, [&](CTable* table) {
        if (id == -1 || table->GetTableId() == id)
            chosen = table;
        return !chosen;
    });
    if (!chosen)
        return QString();
    TCTableManager* m = t.manager;
    if (m->m_currentTable != chosen) {
        m->m_currentTable = chosen;
        m->m_currentTableId = chosen->GetTableId();
        CTable* first = GetFirstTablePiece(t.doc, chosen);
        m->m_firstTablePiece = first ? first : chosen;
    }
    m->BuildGrid(0);
    TCTableCell* cell = m->GetCellAtGrid(I4(a, 2), I4(a, 3));
    if (!cell)
        return QString();
    QString text;
    m->GetCellText(cell, text, 0, 0, 0);
    return text;
}

// ---- the grid and the caret's cell ----

QVariant GetTableSize(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    if (!m)
        return Bool(false);
    OutShort(a, 1, int(m->m_rowLines.size()));
    OutShort(a, 2, int(m->m_columnLines.size()));
    return Bool(true);
}

// The grid row and column at the top left of the caret's cell; the row is written even when the
// column is not found.
QVariant GetActiveCell(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    TCTableCell* cell = m ? m->GetCaretCell() : nullptr;
    int first = -1, last = -1;
    if (!cell || !m->GetCellRowSpan(cell, first, last) || first < 0)
        return Bool(false);
    OutShort(a, 1, first);
    if (!m->GetCellColumnSpan(cell, first, last) || first < 0)
        return Bool(false);
    OutShort(a, 2, first);
    return Bool(true);
}

// The block's anchor and end as the manager keeps them (not normalised).
QVariant GetCellRange(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    if (!m || m->m_selectionState == 0)
        return Bool(false);
    OutShort(a, 1, m->m_anchorGridPos.row);
    OutShort(a, 2, m->m_anchorGridPos.column);
    OutShort(a, 3, m->m_endGridPos.row);
    OutShort(a, 4, m->m_endGridPos.column);
    return Bool(true);
}

// ---- refitting and redrawing ----

QVariant ForceArrangeTable(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    if (!m)
        return Bool(false);
    FitWholeChain(*m, m->m_currentTable);
    ClearUndo(t);
    return Bool(true);
}

QVariant ForceDisplayTable(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    if (!m)
        return Bool(false);
    RedrawTable(t.doc, m->m_currentTable, 0);
    return Bool(true);
}

// One line (width, style, fifth value, red, green, blue) for the masked edges of the selected
// block: outer left, top, right, bottom (bits 0-3), inner vertical and horizontal (4, 5). The
// width, style and colours apply, the fifth value does not; the block's first cell's diagonal
// is carried, and its second line goes to every selected cell. No fit, no redraw.
QVariant CellBorder(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    const TCCellBorderServices& svc = CellBorderServices();
    if (!m || m->m_selectionState == 0 || !svc.selectionFormat || !svc.applyCellBorders)
        return Bool(false);
    std::unique_ptr<TCTableFormat> set = svc.selectionFormat(*m);
    if (!set)
        return Bool(false);
    TCWaitCursorScope wait;
    const uint32_t colour = uint32_t(I2(a, 5) & 0xFF) | uint32_t(I2(a, 6) & 0xFF) << 8 | uint32_t(I2(a, 7) & 0xFF) << 16;
    const TCCellLine line(colour, 0xFFFFFF, I2(a, 3), I2(a, 2), I2(a, 4));
    for (TCCellLine* l : {&set->m_left, &set->m_top, &set->m_right, &set->m_bottom, &set->m_innerVertical,
                          &set->m_innerHorizontal})
        l->CopyFrom(line);
    set->m_borderMask = I2(a, 1);
    set->m_applyWidth = set->m_applyKind = set->m_applyColour = 1;
    set->m_applyStyle = 0;
    TCFrame* first = !m->m_blockRuns.empty() && m->m_blockRuns.front() ? m->m_blockRuns.front()->GetFirstFrame() : nullptr;
    if (TCTableCell* cell = first ? CellOfFrame(first) : nullptr; cell && cell->GetDiagonal())
        set->m_diagonal.CopyFrom(cell->GetDiagonal());
    set->m_applySecondDiagonal = 1;
    svc.applyCellBorders(*m, *set);
    t.doc->SetModifiedMark(true);
    ClearUndo(t);
    return Bool(true);
}

// The frame flag of a table whose size is fixed.
constexpr uint32_t kFixedSizeTable = 0x40000;

bool CellSizeReady(const TCCellSizeServices& s)
{
    return s.snapColumnEdge && s.moveColumnLine && s.shiftColumnsRightOf && s.scaleColumnsRightOf &&
           s.moveSharedVerticalEdge && s.moveSelectedColumnEdge && s.saveRowDragHeights && s.canMoveRowEdge &&
           s.resizeRowEdge && s.moveRowEdgeOfDragRows && s.applyMouseResize;
}

// The pieces of the current table's chain joined into one (the piece the cell stands in first when
// it is not the chain's first: its start moves into the first piece's coordinates).
void JoinChainForResize(Tables& t, TCTableCell* cell, int32_t* start)
{
    CTable* table = cell->GetTable();
    CTable* first = GetFirstTablePiece(t.doc, table);
    if (!first || first == table || !first->GetFrame() || !table->GetFrame()) {
        if (first)
            t.manager->MergeTablePieces(first, nullptr);
        return;
    }
    if (start) {
        *start += first->GetFrame()->m_rect.left - table->GetFrame()->m_rect.left;
        t.manager->m_edgeDragStart = *start;
    }
    t.manager->MergeTablePieces(first, nullptr);
}

// A recorded drag of a cell edge replayed: kind 3 moves the resize cell's right edge to x1
// (snapped), kind 2 its bottom edge by y1 − y0; the modifier (0, Shift 1, Ctrl 2) and the scope
// (0 plain, 1 Alt, 2 the block's edge) choose which edges move. The resize cell is the cell at
// grid position (row, column); the other positions are the recorder's and are not read. A drag
// that moves nothing is TRUE; a row edge the page cannot hold is FALSE with the cells' minimum
// heights as they were. Nothing is recorded for undo.
QVariant MouseCellSize(TC_IF&, QVariantList& a)
{
    TCWaitCursorScope wait;
    const TCCellSizeServices& svc = CellSizeServices();
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    if (!m || !t.op->GetCaret() || !CellSizeReady(svc))
        return Bool(false);
    CTable* table = m->m_currentTable;
    TCFrame* tableFrame = table->GetFrame();
    if (!tableFrame || (tableFrame->m_flags & kFixedSizeTable) || (t.doc->m_flags & CZelDoc::kReadOnly) ||
        !tableFrame->GetPage())
        return Bool(false);
    TCTableCell* cell = m->GetCellAtGridLines(I4(a, 10), I4(a, 11));
    if (!cell)
        return Bool(false);
    m->m_edgeDragCell = m->m_edgeDragEndCell = cell;
    const bool anchored = tableFrame->GetPlacementMode() != 0;
    const int kind = I4(a, 5), modifier = I4(a, 6), scope = I4(a, 7);
    const bool altWithModifier = scope == 1 && (modifier == 1 || modifier == 2);

    if (kind == 3 && !altWithModifier) {
        int32_t start = cell->GetRight();
        const int32_t end = svc.snapColumnEdge(*m, cell, I4(a, 3));
        m->m_edgeDragStart = start;
        m->m_edgeDragCurrent = end;
        const int32_t delta = end - start;
        if (delta != 0) {
            CTable* owner = anchored ? m->GetOwnerTable(table, 0) : nullptr;
            JoinChainForResize(t, cell, &start);
            if (scope == 0 || (scope == 2 && modifier != 0)) {
                if (modifier == 0)
                    svc.moveColumnLine(*m, cell, start, delta);
                else if (modifier == 1)
                    svc.shiftColumnsRightOf(*m, cell, start, delta);
                else if (modifier == 2)
                    svc.scaleColumnsRightOf(*m, cell, start, delta);
            } else if (scope == 1 && modifier == 0) {
                svc.moveSharedVerticalEdge(*m, cell, delta);
            } else if (scope == 2 && modifier == 0) {
                svc.moveSelectedColumnEdge(*m, cell, start, delta);
            }
            m->FitQueuedCells(1, 1);
            if (owner)
                m->RejoinChainText(owner);
            m->BuildGrid(1);
            if (anchored)
                svc.applyMouseResize(*m, m->m_currentTable ? m->m_currentTable : table);
            m->UpdateSelectionGridPos();
            if (m->m_calculation && (scope == 1 || scope == 2))
                m->BuildCalcMatrix(1);
        }
    } else if (kind == 2 && !altWithModifier) {
        int32_t start = cell->GetBottom();
        const int32_t y0 = I4(a, 2), y1 = I4(a, 4);
        int32_t end = y0 != start ? y1 + (start - y0) : y1;
        m->m_edgeDragStart = start;
        m->m_edgeDragCurrent = end;
        const int32_t delta = end - start;
        if (delta != 0) {
            CTable* owner = anchored ? m->GetOwnerTable(table, 0) : nullptr;
            const std::vector<std::pair<TCGridPosition, int32_t>> saved = svc.saveRowDragHeights(*m, cell);
            const auto restore = [&] {
                for (const auto& [pos, height] : saved)
                    if (TCTableCell* c = m->GetCellAtGridLines(pos.row, pos.column))
                        c->m_height = height;
            };
            if (!svc.canMoveRowEdge(*m, t.doc, table, delta)) {
                restore();
                return Bool(false);
            }
            const bool bottomWasStart = cell->GetBottom() == start;
            JoinChainForResize(t, cell, nullptr);
            if (bottomWasStart) {
                start = cell->GetBottom();
                end = start + delta;
                m->m_edgeDragStart = start;
                m->m_edgeDragCurrent = end;
            }
            restore();
            if (scope == 0) {
                svc.resizeRowEdge(*m, cell, start, delta);
                m->JoinRowsAtSameTop(cell);
            } else {
                svc.moveRowEdgeOfDragRows(*m, delta);
            }
            RedrawTable(t.doc, m->m_currentTable ? m->m_currentTable : table, 0);
            if (owner)
                m->RejoinChainText(owner);
            m->BuildGrid(1);
            if (anchored)
                svc.applyMouseResize(*m, m->m_currentTable ? m->m_currentTable : table);
            m->UpdateSelectionGridPos();
        }
    }
    if (TCCaret* caret = t.op->GetCaret(); caret->m_shown && caret->m_line)
        t.op->EnsureCaretVisible(caret->m_line, caret->m_index, 0, 1);
    t.doc->SetModifiedMark(true);
    return Bool(true);
}

// No result and no failure value.
QVariant TableMagic(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    if (TCTableManager* m = CurrentTableManager(t))
        ApplyAutoFormat(*m, t.doc);
    return QVariant();
}

// ---- quick operations from a data block ----

// Lays the cells of the first n rows and m cell indexes side by side from the first cell's top
// left corner: row heights then column widths, 4 bytes each. A short block changes nothing. The
// table frame, the grid and the history stay; ForceArrangeTable and ForceDisplayTable follow.
QVariant CellResize(TC_IF&, QVariantList& a)
{
    const int rows = I2(a, 2), columns = I2(a, 3);
    if (rows + columns < 1 || rows < 0 || columns < 0)
        return Bool(false);
    const QByteArray block = a.at(1).toByteArray();
    const fw::RecordView data(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size()));
    if (!data.Has(0, 4 * (size_t(rows) + size_t(columns))))
        return Bool(false);
    Tables t = TablesOf(I4(a, 0));
    TCTableManager* m = CurrentTableManager(t);
    TCTableCell* origin = m ? m->GetCellAtGrid(0, 0) : nullptr;
    if (!m)
        return Bool(false);
    const int32_t x0 = origin ? origin->GetLeft() : 0;
    int32_t y = origin ? origin->GetTop() : 0;
    for (int i = 0; i < rows; ++i) {
        const int32_t height = data.I32(4 * size_t(i));
        int32_t x = x0;
        for (int j = 0; j < columns; ++j) {
            const int32_t width = data.I32(4 * (size_t(rows) + size_t(j)));
            TCTableCell* cell = m->GetCellAtGrid(i, j);
            if (TCFrame* frame = cell ? cell->GetFrame() : nullptr) {
                frame->SetFrameRect(TRect{x, y, x + width, y + height}, true);
                x += width;
            }
        }
        y += height;
    }
    return Bool(true);
}

// A border line of a record: colour, style (stored one higher for the four borders), width and
// the fifth value, with the second colour white.
TCCellLine RecordLine(const fw::RecordView& r, size_t off, int styleOffset)
{
    return TCCellLine(r.U32(off), 0xFFFFFF, r.I32(off + 4) + styleOffset, r.I32(off + 8), r.I32(off + 12));
}

// The fill of a record: the cell frame's graphic attributes, made when it has none, without an
// outline, with the gradient preset, the style byte and both colours.
void ApplyRecordFill(TCFrame* frame, const fw::RecordView& r)
{
    TCGrapAtt* att = frame->GetGrapAtt();
    if (!att) {
        std::unique_ptr<TCGrapAtt> made = TCFrame::CreateShapeByTag(kCellFillTag);
        if (!made)
            made = std::make_unique<TCGrapAtt>();
        const TRect& f = frame->m_rect;
        made->SetupShape(made->GetShapeCode(), TRect{0, 0, f.right - f.left, f.bottom - f.top});
        frame->SetGrapAtt(std::move(made));
        att = frame->GetGrapAtt();
    }
    if (!att)
        return;
    att->m_pen.m_style = 0;
    att->SetGradientPreset(r.I16(16));
    att->m_brush.m_pattern = r.U8(18);
    if (r.U8(18) == 0 && att->m_brush.m_fillKind == 1)
        att->m_brush.m_fillKind = 0;
    att->SetFillForeColor(r.U32(8));
    att->SetFillBackColor(r.U32(12));
}

// Border lines, diagonals and fills of cells addressed by row over the chain and cell index,
// 120 bytes a record. Only the whole records the block holds are read; the first record whose
// cell does not exist ends the walk (still true). Nothing is fitted or redrawn.
QVariant CellAttrQuick(TC_IF&, QVariantList& a)
{
    const QByteArray block = a.at(1).toByteArray();
    Tables t = TablesOf(I4(a, 0));
    if (!t.manager)
        return Bool(false);
    const int count = std::min<int>(I2(a, 2), int(block.size() / kCellAttrRecord));
    for (int k = 0; k < count; ++k) {
        const fw::RecordView r(reinterpret_cast<const uint8_t*>(block.constData()) + size_t(k) * kCellAttrRecord,
                               kCellAttrRecord);
        TCTableCell* cell = t.manager->GetCellAtGrid(r.I32(0), r.I32(4));
        if (!cell)
            break;
        for (int side = 0; side < 4; ++side)
            cell->Line(side).CopyFrom(RecordLine(r, 20 + 16 * size_t(side), 1));
        if (const uint32_t flags = r.U32(116)) {
            TCCellDiagonal diagonal;
            diagonal.m_flags = flags;
            if (flags & TCCellDiagonal::kFalling)
                diagonal.m_falling = RecordLine(r, 100, 0);
            if (flags & TCCellDiagonal::kRising)
                diagonal.m_rising = RecordLine(r, 84, 0);
            cell->SetDiagonal(&diagonal);
        }
        if (r.I16(16) > 0)
            if (TCFrame* frame = cell->GetFrame())
                ApplyRecordFill(frame, r);
    }
    return Bool(true);
}

// The id of the table after the given one in the body's list (-1: the first); -1 after the last
// or for an id not found.
QVariant GetNextTableID(TC_IF&, QVariantList& a)
{
    Tables t = TablesOf(I4(a, 0));
    if (!t.doc)
        return Long(-1);
    const int32_t previous = I4(a, 1);
    bool found = previous == -1;
    int32_t result = -1;
    ForEachBodyTable(t.doc, [&](CTable* table) {
        if (found) {
            result = table->GetTableId();
            return false;
        }
        found = table->GetTableId() == previous;
        return true;
    });
    return Long(result);
}

const TCFamilyMethod kStructure[] = {
    {"Table", &Table},
    {"SplitTable", &SplitTable},
    {"MergeTable", &MergeTable},
    {"TableHeading", &TableHeading},
};

const TCFamilyMethod kCellText[] = {
    {"GetCellText", &GetCellText},     {"SetCellText", &SetCellText},       {"SetCellTextEx", &SetCellTextEx},
    {"GetCellFormula", &GetCellFormula}, {"SetCellFormula", &SetCellFormula}, {"GetCellText2", &GetCellText2},
};

const TCFamilyMethod kQuery[] = {
    {"GetTableSize", &GetTableSize},
    {"GetActiveCell", &GetActiveCell},
    {"GetCellRange", &GetCellRange},
    {"ForceArrangeTable", &ForceArrangeTable},
    {"ForceDisplayTable", &ForceDisplayTable},
};

const TCFamilyMethod kCellFormat[] = {
    {"CellBorder", &CellBorder},
    {"MouseCellSize", &MouseCellSize},
    {"TableMagic", &TableMagic},
};

const TCFamilyMethod kQuick[] = {
    {"CellResize", &CellResize},
    {"CellAttrQuick", &CellAttrQuick},
    {"TableExt", &TableExt},
    {"GetNextTableID", &GetNextTableID},
};

} // namespace

std::span<const TCFamilyMethod> TableStructureFamilyMethods() { return kStructure; }
std::span<const TCFamilyMethod> CellTextFamilyMethods() { return kCellText; }
std::span<const TCFamilyMethod> TableQueryFamilyMethods() { return kQuery; }
std::span<const TCFamilyMethod> CellFormatFamilyMethods() { return kCellFormat; }
std::span<const TCFamilyMethod> QuickTableFamilyMethods() { return kQuick; }
