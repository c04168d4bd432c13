// Invalidating the area of a table, of its pieces on one page, and of a heading cell repeated on
// the following pieces. The views repaint what they are told at their next paint.
#include "tableedit/tableframes.h"

#include "docfile/zeldoc.h"
#include "layout/invalidate.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"

namespace {

constexpr int32_t kRedrawMargin = 240;

} // namespace

TRect TableRedrawRect(CZelDoc* doc, CTable* table)
{
    TCFrame* frame = table ? table->GetFrame() : nullptr;
    if (!frame)
        return {};
    const TRect& f = frame->m_rect;
    TCTableManager* m = doc ? doc->GetTableManager() : nullptr;
    // The current table's block highlight reaches further out.
    const int32_t lead = m && m->m_currentTable && m->m_currentTableId == table->GetTableId() ? 360 : kRedrawMargin;
    return {f.left - lead, f.top - lead, f.right + kRedrawMargin, f.bottom + kRedrawMargin};
}

void RedrawTableArea(CZelDoc* doc, CTable* table)
{
    if (!doc || !table || !table->GetFrame() || !table->GetFrame()->GetPage())
        return;
    InvalidatePageRect(doc, table->GetFrame()->GetPage(), TableRedrawRect(doc, table));
}

void RedrawTable(CZelDoc* doc, CTable* table)
{
    if (!doc || !table || !table->GetFrame())
        return;
    TCFrame* frame = table->GetFrame();
    if (frame->IsFloating()) {
        RedrawTableArea(doc, table);
        return;
    }
    ReflowAroundFrame(doc, frame, false);
    TCPage* page = frame->GetPage();
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece)) {
        TCFrame* pf = piece->GetFrame();
        if (!pf || (page && pf->GetPage() != page && pf->GetPage() && page->m_pageNumber < pf->GetPage()->m_pageNumber))
            break;
        if (pf->GetPage() == page)
            RedrawTableArea(doc, piece);
    }
}

void InvalidateHeadingCellOnPieces(CZelDoc* doc, TCTableCell* cell)
{
    CTable* table = cell ? cell->GetTable() : nullptr;
    if (!doc || !table || !table->GetFrame() || table->GetFrame()->IsFloating() || table->m_headingRows <= 0
        || GetPrevTablePiece(doc, table) || !cell->GetRect())
        return;
    int i = 0;
    bool inHeading = false;
    for (TCTableRow* r = table->GetFirstRow(); r && i <= table->m_headingRows; r = table->GetRows().GetNextRow(r), ++i)
        if (r == cell->GetRow())
            inHeading = true;
    if (!inHeading)
        return;
    TRect r = *cell->GetRect();
    r.left -= 200;
    r.top -= 200;
    r.right += 200;
    r.bottom += 200;
    const TRect& origin = table->GetFrame()->m_rect;
    for (CTable* piece = GetNextTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece)) {
        TCFrame* pf = piece->GetFrame();
        if (!pf || !pf->GetPage())
            continue;
        const int32_t dx = pf->m_rect.left - origin.left;
        const int32_t dy = pf->m_rect.top - origin.top;
        InvalidatePageRect(doc, pf->GetPage(), {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
}

void TCTableManager::InvalidateCellEdges(CTable* table, int sides, int extend)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !table || !table->GetFrame())
        return;
    if (table->GetFrame()->IsFloating())
        extend = 0;
    for (CTable* piece = table; piece; piece = GetNextTablePiece(doc, piece)) {
        TCFrame* f = piece->GetFrame();
        if (!f || !f->GetPage())
            continue;
        const TRect& r = f->m_rect;
        if (sides & 2)
            InvalidatePageRect(doc, f->GetPage(), {r.left - 380, r.top - 380, r.right + 120, r.top});
        if (sides & 1) {
            int32_t bottom = r.bottom + 120;
            if (extend && f->m_anchorLine)
                if (TCFrame* holder = f->m_anchorLine->GetFrame())
                    bottom = holder->m_rect.bottom + 120;
            InvalidatePageRect(doc, f->GetPage(), {r.left - 380, r.top - 380, r.left, bottom});
        }
    }
}
