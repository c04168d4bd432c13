// Fitting cell heights: the cells whose edge under them must follow their content are queued
// and fitted in one pass, the edge moving down when the text outgrows the cell and up again as
// far as the fullest cell on the edge allows, never leaving a cell lower than 20 twips.
#include <algorithm>
#include <climits>

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/pagesetup.h"
#include "editing/zelop.h"
#include "layout/framefit.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/linelist.h"
#include "table/celledgesizer.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tableframes.h"
#include "tableedit/tablemanager.h"
#include "view/frameupkeep.h"

namespace {

constexpr int32_t kMinCellHeight = 20;

TCTableCell* CellOfFrame(TCFrame* frame)
{
    return frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
}

// Whole cells and first pieces of the cell's row: whether they fill the table frame's width.
bool RowStartsFullWidth(const TCTableCell* cell, const TCFrame* tableFrame)
{
    const TCTableRow* row = cell->GetRow();
    if (!row || !tableFrame)
        return false;
    int64_t width = 0;
    for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next)
        if (c->GetPieceState() <= TCTableCell::kFirstPiece)
            width += c->GetWidth();
    return width == tableFrame->m_rect.Width();
}

// Whether a line of the frame holds frames laid out as characters.
bool HoldsLineObjects(const TCFrame* frame)
{
    const TCLineList* lines = frame->GetLineList();
    for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l)) {
        if (l->GetFlagByte(0) & 0x01)
            return true;
        if (l == lines->GetLast())
            break;
    }
    return false;
}

} // namespace

int32_t MeasureCellContentHeight(CZelDoc* doc, TCPage* /*page*/, TCFrame* tableFrame, TCFrame* cellFrame,
                                 int minimumHeight)
{
    if (!doc || !cellFrame)
        return -1;
    constexpr int32_t kLimit = 16838 * 1000; // 297 mm a thousand times over
    if (!cellFrame->GetFirstLine())
        return kMinCellHeight;
    if (cellFrame->m_rect.Height() >= kLimit || (tableFrame && tableFrame->IsFloating() && tableFrame->m_rect.bottom >= kLimit))
        return -1;
    int32_t need = 0;
    if (cellFrame->m_textDirection != 0) {
        const TCLine* first = cellFrame->GetFirstLine();
        return first ? first->GetAscent() + first->GetDescent() : 0;
    }
    const int32_t bottom = cellFrame->m_rect.bottom;
    const int64_t tall = int64_t(cellFrame->m_rect.top) + kLimit;
    cellFrame->m_rect.bottom = tall > INT32_MAX ? cellFrame->m_rect.top : int32_t(tall);
    RecomposeFrameLines(doc, cellFrame);
    need = GetFrameTextHeight(doc, cellFrame, true, true) + cellFrame->m_insets.top + cellFrame->m_insets.bottom;
    cellFrame->m_rect.bottom = bottom;
    // Composed that tall, frames standing in the cell's lines took room below them that the cell's
    // own bottom does not give: a cell the text fits stands them where its real size puts them.
    if (need <= cellFrame->m_rect.Height() && HoldsLineObjects(cellFrame))
        RecomposeFrameLines(doc, cellFrame);
    if (need < cellFrame->m_rect.Height())
        AlignFrameTextVertically(doc, cellFrame, 1);
    if (minimumHeight)
        if (TCTableCell* cell = CellOfFrame(cellFrame); cell && need < cell->m_height) {
            if (cell->GetPieceState() == TCTableCell::kWhole
                || (cell->GetPieceState() == TCTableCell::kFirstPiece && RowStartsFullWidth(cell, tableFrame)))
                need = cell->m_height;
        }
    return std::max(need, kMinCellHeight);
}

int TCTableManager::FitQueuedCells(int redraw, int minimumHeight)
{
    if (m_fitQueue.empty())
        return 0;
    if (!m_operation) {
        m_fitQueue.clear();
        return 0;
    }
    CZelDoc* doc = GetDocument();
    if (!doc || !m_operation->GetCaret())
        return 0;
    TCCellEdgeSizer sizer;
    for (TCTableCell* cell : m_fitQueue) {
        // A cell gone from under the queue ends the pass; what is left stays queued.
        if (!cell || !cell->GetFrame() || !cell->GetTable())
            return 0;
        TCFrame* frame = cell->GetFrame();
        CTable* table = cell->GetTable();
        if (!table->IsCellEditable(cell)) {
            ReflowFrame(doc, frame);
            continue;
        }
        TCFrame* tableFrame = table->GetFrame();
        const int32_t current = frame->m_rect.Height();
        const int32_t needed = MeasureCellContentHeight(doc, tableFrame ? tableFrame->GetPage() : nullptr, tableFrame,
                                                        frame, minimumHeight);
        if (needed < 0)
            continue;
        if (needed > current) {
            sizer.SetCell(cell);
            sizer.Resize(frame->m_rect.bottom, needed - current, 0, 0, 0);
            continue;
        }
        int32_t move = 0;
        int32_t further = 0;
        if (needed < current) {
            sizer.SetCell(cell);
            const int32_t limit = sizer.GetShrinkLimit(1, further, 0);
            if (limit > 0) {
                further = std::max(further - limit, 0);
                move = -limit;
                if (current - limit < kMinCellHeight)
                    move = kMinCellHeight - current;
            } else {
                further = 0;
            }
        }
        if (move == 0 && further < 1) {
            AlignFrameTextVertically(doc, frame, 1);
            continue;
        }
        sizer.SetCell(cell);
        sizer.Resize(frame->m_rect.bottom, move, 0, 0, further);
    }
    TCTableCell* first = m_fitQueue.front();
    m_fitQueue.clear();
    if (redraw && first)
        RedrawTable(doc, first->GetTable(), 0);
    return 1;
}

void TCTableManager::QueueChainCells(CTable* table)
{
    CZelDoc* doc = GetDocument();
    if (!table || !doc)
        return;
    m_fitQueue.clear();
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece))
        piece->ForEachCell([&](TCTableCell* c) { m_fitQueue.push_back(c); });
}

void TCTableManager::QueueTableCells(CTable* table)
{
    if (!table || !GetDocument())
        return;
    m_fitQueue.clear();
    table->ForEachCell([&](TCTableCell* c) { m_fitQueue.push_back(c); });
}

void TCTableManager::QueueSelectedCellsForFit(const std::vector<std::unique_ptr<TCSelectionSet>>& runs, int redraw)
{
    m_fitQueue.clear();
    // A cut cell is fitted through its first piece; later pieces follow from it.
    for (const auto& run : runs)
        for (TCFrame* frame : run ? run->GetFrames() : std::vector<TCFrame*>{})
            if (TCTableCell* c = CellOfFrame(frame); c && c->GetPieceState() <= TCTableCell::kFirstPiece)
                m_fitQueue.push_back(c);
    FitQueuedCells(redraw, 1);
    BuildGrid(1);
}

void TCTableManager::FitChainCells(CTable* table, int redraw)
{
    if (!table)
        return;
    QueueChainCells(table);
    FitQueuedCells(redraw, 1);
}

int TCTableManager::QueueCellForFit(TCTableCell* cell, int redraw)
{
    if (!cell)
        return 0;
    m_fitQueue.clear();
    m_fitQueue.push_back(cell);
    return FitQueuedCells(redraw, 1);
}

void TCTableManager::RefitTables(const std::vector<TCFrame*>* tableFrames)
{
    CZelDoc* doc = GetDocument();
    if (!doc)
        return;
    std::vector<TCFrame*> all;
    if (!tableFrames) {
        TCFrameList* list = doc->GetBodyAnchoredFrames();
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            if (f->m_type == TCFrame::kTable)
                all.push_back(f);
        tableFrames = &all;
    }
    for (TCFrame* frame : *tableFrames) {
        auto* table = frame ? dynamic_cast<CTable*>(frame->GetContent()) : nullptr;
        if (!table)
            continue;
        for (TCTableRow* row = table->GetFirstRow(); row;) {
            TCTableRow* next = table->GetRows().GetNextRow(row);
            if (!row->GetFirstCell()) {
                table->GetRows().DeleteRow(row);
            } else {
                for (TCTableCell* c = row->GetFirstCell(); c; c = c->m_next) {
                    m_fitQueue.push_back(c);
                    if (c->GetFrame())
                        ReflowFrame(doc, c->GetFrame());
                }
            }
            row = next;
        }
        FitQueuedCells(0, 1);
        if (!frame->IsFloating())
            RefitEnclosingCells(doc, frame);
    }
}

void TCTableManager::RefitEnclosingCells(CZelDoc* doc, TCFrame* tableFrame)
{
    // Bounded: a damaged document must not walk in a circle.
    for (int depth = 0; doc && tableFrame && !tableFrame->IsFloating() && depth < 64; ++depth) {
        if (!tableFrame->m_anchorLine && !GetAnchorPage(doc, tableFrame))
            return;
        TCLine* line = tableFrame->m_anchorLine;
        TCFrame* owner = line ? line->GetFrame() : nullptr;
        if (!owner)
            return;
        if (owner->m_type == TCFrame::kTextBox) {
            ReflowFrame(doc, owner);
            tableFrame = owner;
            continue;
        }
        TCTableCell* cell = CellOfFrame(owner);
        if (!cell || !cell->GetTable())
            return;
        m_fitQueue.push_back(cell);
        FitQueuedCells(0, 1);
        tableFrame = cell->GetTable()->GetFrame();
    }
}

void TCTableManager::FitEnclosingCells(CZelDoc* doc, CTable* table)
{
    for (int depth = 0; doc && table && table->GetFrame() && depth < 64; ++depth) {
        TCFrame* frame = table->GetFrame();
        if (frame->IsFloating())
            return;
        if (!frame->m_anchorLine && !GetAnchorPage(doc, frame))
            return;
        TCFrame* owner = frame->m_anchorLine ? frame->m_anchorLine->GetFrame() : nullptr;
        TCTableCell* cell = CellOfFrame(owner);
        if (!cell)
            return;
        QueueCellForFit(cell, 0);
        table = cell->GetTable();
    }
}

void TCTableManager::RemoveEmptyRows(CTable* table)
{
    if (!table)
        return;
    std::vector<TCTableCell*> firstCells;
    for (TCTableRow* row = table->GetFirstRow(); row;) {
        TCTableRow* next = table->GetRows().GetNextRow(row);
        if (!row->GetFirstCell())
            table->GetRows().DeleteRow(row);
        else
            firstCells.push_back(row->GetFirstCell());
        row = next;
    }
    // Rows that came to share a top become one; the cells stay, only rows go.
    for (TCTableCell* c : firstCells)
        JoinRowsAtSameTop(c);
}

namespace {

// The height the page leaves for the frame's text.
int32_t FreeHeight(const TCFrame* frame)
{
    return frame->m_rect.Height() - frame->m_insets.top - frame->m_insets.bottom;
}

// The frame body text goes on in after this one: the next of its list, else the first frame of
// the next page, or on the last page the first of its own list.
TCFrame* NextTextFrame(CZelDoc* doc, TCFrame* frame)
{
    TCFrameList* list = frame->GetOwnerList();
    if (TCFrame* next = list ? list->GetNext(frame) : nullptr)
        return next;
    TCPage* page = frame->GetPage();
    TCPageArray* pages = doc->GetPageArray();
    const int at = pages && page ? pages->IndexOf(page) : -1;
    if (at >= 0 && at + 1 < pages->GetSize())
        if (TCPage* following = pages->GetAt(at + 1))
            return following->GetFirstFrame();
    return list ? list->GetFirst() : nullptr;
}

} // namespace

int TCTableManager::GetContainerRoom(CZelDoc* doc, CTable* table, int32_t& room, int32_t& nextRoom)
{
    TCFrame* tableFrame = table ? table->GetFrame() : nullptr;
    if (!doc || !tableFrame)
        return 0;
    if (!tableFrame->m_anchorLine)
        GetAnchorPage(doc, tableFrame);
    TCFrame* owner = tableFrame->m_anchorLine ? tableFrame->m_anchorLine->GetFrame() : nullptr;
    if (!owner || !owner->GetPage())
        return 0;
    const int32_t heading = GetHeadingRowsHeight(doc, table);
    room = nextRoom = FreeHeight(owner) - heading;
    if (owner->m_type != TCFrame::kBodyText)
        return 1;
    TCFrame* next = NextTextFrame(doc, owner);
    if (!next)
        return 0;
    nextRoom = FreeHeight(next) - heading;
    return 1;
}
