// Building tables and cell frames from a rectangle with the program's table defaults, applying a
// table attribute set, and moving and scaling cells.
#include "tableedit/tableframes.h"

#include <algorithm>

#include "app/appenv.h"
#include "caret/clipdata.h"
#include "docfile/zeldoc.h"
#include "framework/records.h"
#include "layout/framecopies.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "table/table.h"
#include "table/tableformat.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"

namespace {

// Mask for bits 4 and 5 of the frame flags. Cell frames copy both bits from the document, while a
// table frame clears them and sets bit 5.
constexpr uint32_t kWrapSide = 0x30;

// Never returns null, so callers dereference the result directly. The built-in set is a single
// shared object, handed out as const.
const TCTableDefaults* Defaults(const TCTableDefaults* given)
{
    static TCTableDefaults builtIn;
    return given ? given : &builtIn;
}

} // namespace

// Reads the defaults from fixed offsets in a stored block, which must hold at least kTableSize
// bytes. A null block gives the built-in values.
TCTableDefaults TCTableDefaults::FromBlock(const uint8_t* block)
{
    TCTableDefaults d;
    if (!block)
        return d;
    const fw::RecordView v(block, TCAppEnv::kTableSize);
    d.customised = v.I32(248) != 0;
    // Keeps the value in 0 to 3, the range that fits the two alignment bits BuildCellFrame fills.
    d.verticalAlignment = v.I32(16) & 3;
    d.margins = {v.I32(0), v.I32(4), v.I32(8), v.I32(12)};
    // The order of this array is the stored order of the lines. The record for index i starts at
    // 28 + i * kStoredSize, so the bottom line, index 3, starts three records after the left one;
    // reordering the array would swap borders.
    TCCellLine* lines[6] = {&d.left, &d.top, &d.right, &d.bottom, &d.innerVertical, &d.innerHorizontal};
    for (int i = 0; i < 6; ++i)
        lines[i]->Read(v, 28 + size_t(i) * TCCellLine::kStoredSize);
    return d;
}

TCTableDefaults ProgramTableDefaults()
{
    const TCAppEnv* env = GetAppEnv();
    return env ? TCTableDefaults::FromBlock(env->TableDefaults()) : TCTableDefaults{};
}

// Prepares a set that covers a whole table, with margins and borders switched on. With a nonzero
// last argument, defaults not marked as customised give way to the built-in ones; with 0 they are
// used as given.
void InitTableFormatFromDefaults(TCTableFormat& set, const TCTableDefaults& defaults, int builtInUnlessCustomised)
{
    set.m_singleCell = 0;
    set.m_hasDiagonals = 0;
    set.m_severalColumns = 1;
    set.m_severalRows = 1;
    const TCTableDefaults& d = defaults.customised || !builtInUnlessCustomised ? defaults : *Defaults(nullptr);
    set.m_margins = d.margins;
    set.m_left = d.left;
    set.m_top = d.top;
    set.m_right = d.right;
    set.m_bottom = d.bottom;
    set.m_innerVertical = d.innerVertical;
    set.m_innerHorizontal = d.innerHorizontal;
    set.m_applyMargins = 1;
    set.m_borderMask = TCTableFormat::kMaskAll;
    set.m_applyWidth = set.m_applyKind = set.m_applyColour = 1;
    set.m_applyFirstDiagonal = 1;
}

namespace {

// Copies just the parts of the line that the set switches on. The colour switch is passed for two
// of the parts, so those go together.
void SetSide(TCTableCell* cell, int side, const TCCellLine& line, const TCTableFormat& set)
{
    cell->Line(side).CopyMasked(line, set.m_applyWidth, set.m_applyKind, set.m_applyColour, set.m_applyColour, 0);
}

} // namespace

// Gives each cell its borders by position. In a 2 × 2 table the top left cell gets the outer left
// and top lines, the inner vertical line on its right and the inner horizontal line at its bottom.
// The margins in the set are not applied here.
void ApplyTableFormat(CTable* table, const TCTableFormat& set)
{
    if (!table)
        return;
    enum { kL = 0, kT = 1, kR = 2, kB = 3 };
    const int rows = table->GetRowCount();
    int i = 0;
    for (TCTableRow* row = table->GetFirstRow(); row; row = table->GetRows().GetNextRow(row), ++i) {
        for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
            // The outer sides go by place in the row or table, so the only cell of a one-cell row
            // gets both left and right, and a single row gets both top and bottom.
            if (set.m_borderMask & TCTableFormat::kMaskLeft && c == row->GetFirstCell())
                SetSide(c, kL, set.m_left, set);
            if (set.m_borderMask & TCTableFormat::kMaskRight && !c->m_next)
                SetSide(c, kR, set.m_right, set);
            if (set.m_borderMask & TCTableFormat::kMaskTop && i == 0)
                SetSide(c, kT, set.m_top, set);
            if (set.m_borderMask & TCTableFormat::kMaskBottom && i == rows - 1)
                SetSide(c, kB, set.m_bottom, set);
            if (set.m_borderMask & TCTableFormat::kMaskInnerVertical && c->m_next) {
                SetSide(c, kR, set.m_innerVertical, set);
                TCTableCell* n = c->m_next;
                // The neighbour's left side is written only when both cells share the whole edge.
                // With different tops or bottoms the edge is shared in part, and the neighbour
                // keeps its own line.
                if (n->GetLeft() == c->GetRight() && n->GetTop() == c->GetTop() && n->GetBottom() == c->GetBottom())
                    SetSide(n, kL, set.m_innerVertical, set);
            }
            // An edge between rows is written from both sides: as the bottom of the upper cell and
            // the top of the lower one. A middle row therefore gets the inner line twice.
            if (set.m_borderMask & TCTableFormat::kMaskInnerHorizontal && rows > 1) {
                if (i < rows - 1)
                    SetSide(c, kB, set.m_innerHorizontal, set);
                if (i > 0)
                    SetSide(c, kT, set.m_innerHorizontal, set);
            }
        }
    }
}

// Writes the insets and nothing else: the text is not laid out again here. Cells without a frame
// are skipped.
void SetAllCellMargins(CTable* table, const TRect& margins)
{
    if (table)
        table->ForEachCell([&](TCTableCell* c) {
            if (c->GetFrame())
                c->GetFrame()->m_insets = margins;
        });
}

// Creates the text frame of one cell with a line list and initial text. The caller owns the
// result, which is null when there is no document or the frame can't be created.
std::unique_ptr<TCFrame> BuildCellFrame(CZelDoc* doc, TCPage* page, const TRect& rect, const TCTableDefaults* defaults)
{
    if (!doc)
        return nullptr;
    std::unique_ptr<TCFrame> frame(doc->NewFrame(TCFrame::kCellText));
    if (!frame)
        return nullptr;
    frame->m_rect = rect;
    if (page)
        frame->SetPage(page, 0);
    const TCTableDefaults& d = *Defaults(defaults);
    // Flags byte: bit 0 clear, vertical alignment (bits 2-3) from the defaults, wrap side
    // (bits 4-5) from the document's flag word.
    frame->m_flags = (frame->m_flags & ~0x3Du) | (uint32_t(d.verticalAlignment & 3) << 2) | (doc->m_flags & kWrapSide);
    frame->m_margins = doc->m_defaultFrameMargins;
    // The margins of the defaults count only when these are customised; otherwise a cell gets 60
    // twips left and right and none above or below.
    frame->m_insets = d.customised ? d.margins : TRect{60, 0, 60, 0};
    frame->EnsureLineList();
    EnsureFrameText(doc, frame.get(), false);
    return frame;
}

// Gives frames to cells the row already has, up to the smaller of the cell count and the column
// count. Returns 0 for a null row or when a frame can't be made; cells handled before that keep
// theirs.
int BuildRowCells(CZelDoc* doc, TCPage* page, TCTableRow* row, int32_t top, int32_t left, int32_t rowHeight,
                  int32_t columnWidth, int columns, int32_t remainder, int minimumHeight,
                  const TCTableDefaults* defaults)
{
    if (!row)
        return 0;
    TCTableCell* cell = row->GetFirstCell();
    int32_t x = left;
    // For a width of 1000 in three columns, columnWidth is 333 and remainder 1, so the widths are
    // 333, 333 and 334.
    for (int j = 0; j < columns && cell; ++j, cell = cell->m_next) {
        // The last columns take the remainder a twip each, so the row fills its width exactly.
        const int32_t w = columnWidth + (j >= columns - remainder ? 1 : 0);
        std::unique_ptr<TCFrame> frame = BuildCellFrame(doc, page, {x, top, x + w, top + rowHeight}, defaults);
        if (!frame)
            return 0;
        cell->SetFrame(std::move(frame));
        if (minimumHeight)
            cell->m_height = rowHeight;
        // Each cell starts exactly where the one before it ended, which the edge comparison in
        // ApplyTableFormat relies on.
        x += w;
    }
    return 1;
}

// Builds the rows and cells to fill the rectangle and writes the bottom actually reached back into
// it. A count of zero or less gives an empty table and leaves the rectangle alone; null means a
// row or cell could not be built.
std::unique_ptr<CTable> BuildTable(CZelDoc* doc, TCPage* page, TRect& rect, int rows, int columns, int minimumHeight,
                                   const TCTableDefaults* defaults)
{
    auto table = std::make_unique<CTable>();
    if (rows <= 0 || columns <= 0)
        return table;
    const int32_t h = rect.Height() / rows;
    const int32_t w = rect.Width() / columns;
    const int32_t remainder = rect.Width() - w * columns;
    for (int i = 0; i < rows; ++i) {
        std::unique_ptr<TCTableRow> row = TCTableRow::CreateWithCells(&table->GetRows(), columns);
        if (!row || !BuildRowCells(doc, page, row.get(), rect.top + i * h, rect.left, h, w, columns, remainder,
                                   minimumHeight, defaults))
            return nullptr;
        table->GetRows().AddTail(row.release());
    }
    // Row heights are rounded down and the rest is dropped, unlike the widths: 1000 over three
    // rows gives 333 each, and the bottom ends up at top + 999.
    rect.bottom = rect.top + rows * h;
    table->m_redrawRect = rect;
    return table;
}

// Builds a table frame complete with cells and borders. The pointer returned is released from its
// owner, so the caller must take charge of it; null means that nothing was built.
TCFrame* BuildTableFrame(CZelDoc* doc, TCPage* page, const TCFrame* templateFrame, int32_t tableId, TRect rect,
                         int rows, int columns, int minimumHeight, int headingRows, const TCTableDefaults* defaults)
{
    if (!doc)
        return nullptr;
    // A rectangle beyond the left or top edge is moved, not cut, so its size stays: -50 to 950
    // becomes 0 to 1000.
    if (rect.left < 0) {
        rect.right -= rect.left;
        rect.left = 0;
    }
    if (rect.top < 0) {
        rect.bottom -= rect.top;
        rect.top = 0;
    }
    // A rectangle turned inside out becomes one of zero size, so the divisions in BuildTable never
    // see a negative width or height.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    std::unique_ptr<TCFrame> frame(doc->NewFrame(TCFrame::kTable));
    if (!frame)
        return nullptr;
    int32_t lock = 0;
    if (templateFrame) {
        // CopyFrom would replace the new frame's id with the template's, and two frames would then
        // share one. Of the template's table, only the locked flag is carried over.
        const int32_t id = frame->m_id;
        frame->CopyFrom(*templateFrame);
        frame->m_id = id;
        if (auto* t = dynamic_cast<CTable*>(const_cast<TCFrame*>(templateFrame)->PeekContent()))
            lock = t->m_flags & CTable::kLocked;
    }
    std::unique_ptr<CTable> table = BuildTable(doc, page, rect, rows, columns, minimumHeight, defaults);
    if (!table)
        return nullptr;
    // Assigned after BuildTable, which may have raised the bottom edge to match the rows.
    frame->m_rect = rect;
    if (page)
        frame->SetPage(page, 0);
    // Text wraps on both sides of a new table frame.
    frame->m_flags = (frame->m_flags & ~kWrapSide) | 0x20;
    frame->m_basis = 0;
    table->m_tableId = tableId;
    table->m_headingRows = headingRows;
    table->m_flags |= lock;
    TCTableFormat set;
    InitTableFormatFromDefaults(set, *Defaults(defaults), 1);
    // The cells must have their frames by now, because the inner vertical lines depend on
    // comparing cell edges.
    ApplyTableFormat(table.get(), set);
    frame->SetContent(std::move(table));
    return frame.release();
}

TCFrame* GetCellTableFrame(const TCTableCell* cell)
{
    return cell ? cell->GetTableFrame() : nullptr;
}

// Shifts the given cell and those after it in the same row, so passing a later cell leaves the
// earlier ones in place. The page changes only for frames not already on it.
void OffsetCells(TCPage* page, TCTableCell* first, int32_t dx, int32_t dy)
{
    for (TCTableCell* c = first; c; c = c->m_next)
        if (TCFrame* f = c->GetFrame()) {
            f->OffsetBy(dx, dy);
            if (page && f->GetPage() != page)
                f->SetPage(page, dx || dy ? 0 : 7);
        }
}

void OffsetRowsFrom(TCPage* page, TCTableRow* row, int32_t dx, int32_t dy)
{
    for (TCTableRow* r = row; r; r = r->GetNextRow())
        OffsetCells(page, r->GetFirstCell(), dx, dy);
}

// Shifts the cells and hands the page to the table frame, but does not shift that frame's
// rectangle here.
void MoveTableToPage(TCPage* page, TCFrame* tableFrame, int32_t dx, int32_t dy)
{
    auto* table = tableFrame ? dynamic_cast<CTable*>(tableFrame->GetContent()) : nullptr;
    if (!table)
        return;
    OffsetRowsFrom(page, table->GetFirstRow(), dx, dy);
    if (page)
        tableFrame->SetPage(page, 0);
}

// Scales the cells in proportion from the frame's old rectangle to the new one. Returns 0 and
// changes nothing without a table or when the old rectangle has no width or height, since both are
// divisors.
int ScaleTableCells(TCFrame* tableFrame, TRect newRect, int minimumHeight, TCTableManager* manager)
{
    auto* table = tableFrame ? dynamic_cast<CTable*>(tableFrame->GetContent()) : nullptr;
    const TRect old = tableFrame ? tableFrame->m_rect : TRect{};
    if (!table || old.Width() <= 0 || old.Height() <= 0)
        return 0;
    // A side under 100 is raised to 100 for the scaling, and the flag remembers to settle on the
    // edge the cells really reach.
    const bool widthRaised = newRect.Width() < 100;
    const bool heightRaised = newRect.Height() < 100;
    if (widthRaised)
        newRect.right = newRect.left + 100;
    if (heightRaised)
        newRect.bottom = newRect.top + 100;
    const float rx = float(newRect.Width()) / float(old.Width());
    const float ry = float(newRect.Height()) / float(old.Height());
    // Edges are mapped as positions, not as widths, so an edge common to two cells lands on the
    // same value for both and no gap opens. With the left at 1000 before and after and a width
    // going from 2000 to 3000, an edge at 2000 moves to 2500.
    const auto mapX = [&](int32_t x) { return newRect.left + int32_t(float(x - old.left) * rx); };
    const auto mapY = [&](int32_t y) { return newRect.top + int32_t(float(y - old.top) * ry); };
    // INT32_MIN stands for no cell frame seen; the frame's raised size is then left as it is.
    int32_t right = INT32_MIN, bottom = INT32_MIN;
    table->ForEachCell([&](TCTableCell* c) {
        TCFrame* f = c->GetFrame();
        if (!f)
            return;
        const TRect r{mapX(f->m_rect.left), mapY(f->m_rect.top), mapX(f->m_rect.right), mapY(f->m_rect.bottom)};
        f->SetRect(r);
        if (minimumHeight)
            c->m_height = r.Height();
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        // The cells are only queued here; they are fitted at the end, when the table frame has its
        // new rectangle too.
        if (manager)
            manager->m_fitQueue.push_back(c);
    });
    if (widthRaised && right != INT32_MIN)
        newRect.right = right;
    if (heightRaised && bottom != INT32_MIN)
        newRect.bottom = bottom;
    // Converting to whole twips can leave the outermost cells short of the new rectangle. Those
    // lying on the furthest right or bottom edge are stretched to it, and the others are
    // untouched.
    if (right != newRect.right || bottom != newRect.bottom)
        table->ForEachCell([&](TCTableCell* c) {
            TCFrame* f = c->GetFrame();
            if (!f)
                return;
            TRect r = f->m_rect;
            if (r.right == right)
                r.right = newRect.right;
            if (r.bottom == bottom) {
                r.bottom = newRect.bottom;
                if (minimumHeight)
                    c->m_height = r.Height();
            }
            f->SetRect(r);
        });
    tableFrame->SetRect(newRect);
    // Fitting comes last because it can move edges again, starting from the scaled cells and
    // frame.
    if (manager)
        manager->FitQueuedCells(1, 1);
    return 1;
}

namespace {

// Copies the settings of the table but none of its rows, which the callers add.
std::unique_ptr<CTable> EmptyCopyOf(const CTable* source, int32_t tableId)
{
    auto copy = std::make_unique<CTable>();
    copy->m_tableId = tableId;
    copy->m_headingRows = source->m_headingRows;
    copy->m_flags = source->m_flags;
    copy->m_redrawRect = source->m_redrawRect;
    return copy;
}

} // namespace

// Makes a full copy under the same table id, duplicating each cell's frame. A null source gives
// null.
std::unique_ptr<TCFrameContent> CloneTableContentOf(CTable* source)
{
    if (!source)
        return nullptr;
    std::unique_ptr<CTable> copy = EmptyCopyOf(source, source->m_tableId);
    for (TCTableRow* r = source->GetFirstRow(); r; r = source->GetRows().GetNextRow(r)) {
        std::unique_ptr<TCTableRow> row = TCTableRow::CreateWithCells(&copy->GetRows(), 0);
        for (TCTableCell* from = r->GetFirstCell(); from; from = from->m_next) {
            // The new cell is held by a bare pointer until AddCell hands it to the row.
            auto* to = new TCTableCell;
            to->m_flags = from->m_flags;
            to->m_height = from->m_height;
            to->m_borders = from->m_borders;
            if (from->GetDiagonal())
                to->SetDiagonal(from->GetDiagonal());
            if (from->GetFormula())
                to->CopyFormulaFrom(from->GetFormula());
            // When the frame can't be duplicated, the cell is still added, but without a frame.
            if (from->GetFrame())
                if (TCFrame* frame = DuplicateFrame(from->GetFrame()))
                    to->SetFrame(std::unique_ptr<TCFrame>(frame));
            row->AddCell(to);
        }
        copy->GetRows().AddTail(row.release());
    }
    return copy;
}

// Copies a table for the clipboard or, without a clip, for use inside the document. Needs a
// document with a table manager, which also hands out new ids; otherwise the result is null.
std::unique_ptr<TCFrameContent> CopyTableForClip(CZelDoc* doc, CTable* source, TCClipData* clip)
{
    TCTableManager* manager = doc ? doc->GetTableManager() : nullptr;
    if (!source || !manager)
        return nullptr;
    // These values hold when the service slot is empty: kind 0 rules out the joining of pieces,
    // and the id mode is the clip's own mode. With a clip, only id mode 2 draws a new id.
    int kind = 0;
    int idMode = clip ? clip->m_mode : 0;
    if (clip && TableManagerServices().clipKindAndIdMode)
        TableManagerServices().clipKindAndIdMode(*clip, kind, idMode);
    // Objects copied out of a continued table take the whole table: its pieces are joined first
    // (without the join, the piece alone).
    const auto& merge = TableManagerServices().mergeTablePieces;
    // Joining is tried only when a piece comes before or after this one. If it yields no table,
    // the copy goes on with the piece alone.
    if (clip && kind == 1 && merge && (GetPrevTablePiece(doc, source) || GetNextTablePiece(doc, source)))
        if (CTable* joined = merge(*manager, GetFirstTablePiece(doc, source), GetLastTablePiece(doc, source)))
            source = joined;
    // A copy inside the document is a table of its own; a clip to elsewhere keeps the id.
    const int32_t id = !clip || idMode == 2 ? manager->NextTableId() : source->m_tableId;
    // Made after the join, so the settings are those of the joined table when there is one.
    std::unique_ptr<CTable> copy = EmptyCopyOf(source, id);
    for (TCTableRow* r = source->GetFirstRow(); r; r = source->GetRows().GetNextRow(r)) {
        std::unique_ptr<TCTableRow> row = TCTableRow::CreateWithCells(&copy->GetRows(), 0);
        for (TCTableCell* from = r->GetFirstCell(); from; from = from->m_next) {
            auto* to = new TCTableCell;
            // The cell copies itself with the document and the clip at hand, where
            // CloneTableContentOf copies field by field and knows neither.
            to->CopyFrom(doc, from, 1, 1, 1, 1, 1, 1, nullptr, clip, nullptr);
            row->AddCell(to);
        }
        copy->GetRows().AddTail(row.release());
    }
    return copy;
}
