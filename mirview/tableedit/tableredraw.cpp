// Invalidating the area of a table, of its pieces on one page, and of a heading cell repeated on
// the following pieces. The views repaint what they are told at their next paint.
#include "tableedit/tableframes.h"

#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "drawing/dshade.h"
#include "layout/invalidate.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "table/table.h"
#include "view/frameupkeep.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"

namespace {

// Slack added around the frame rectangle on each side, in the same units as the frame's own
// coordinates; the current table replaces it at the top, and at the left where its own margin is
// larger.
constexpr int32_t kRedrawMargin = 240;
// Bits of the frame flags naming the sides text wraps around.
constexpr uint32_t kWrapSides = 0x30;
// The current table's block highlight reaches further out above and to the left.
constexpr int32_t kCurrentMargin = 360;

// How far the frame's shadow reaches out to the left, right and bottom.
struct ShadowReach {
    // Distances are measured outwards from the frame edge, and a side nobody sets stays zero.
    // There is no top member because none of the handled shade kinds adds reach upwards.
    int32_t left = 0, right = 0, bottom = 0;
};

ShadowReach ShadowOf(const TCFrame& frame)
{
    ShadowReach r;
    const TCGrapAtt* g = frame.GetGrapAtt();
    if (!g)
        return r;
    const TCDShade& shade = g->m_shade;
    switch (shade.m_kind) {
    case 201:
    case 208:
        // For these two kinds a negative m_offsetX gives a positive reach: offsets of -80 and 60
        // yield right 80 and bottom 60. The other pair uses m_offsetX unnegated for the left side.
        r.right = -shade.m_offsetX;
        r.bottom = shade.m_offsetY;
        break;
    case 202:
    case 209:
        r.left = shade.m_offsetX;
        r.bottom = shade.m_offsetY;
        break;
    default:
        break;
    }
    return r;
}

// The match is by table id, so any table object carrying the current id counts, not just the one
// m_currentTable points at. That pointer is only tested for null.
bool IsManagersCurrent(const CTable& table)
{
    TCFrame* frame = table.GetFrame();
    CZelDoc* doc = frame ? frame->GetDocument() : nullptr;
    TCTableManager* m = doc ? doc->GetTableManager() : nullptr;
    return m && m->m_currentTable && m->m_currentTableId == table.GetTableId();
}

} // namespace

// Sets the rectangle afresh from the frame's present position, forgetting the area held before.
// Without a frame the old value stays.
void CTable::ComputeRedrawRect()
{
    if (!m_frame)
        return;
    const TRect& f = m_frame->m_rect;
    const ShadowReach s = ShadowOf(*m_frame);
    const bool current = IsManagersCurrent(*this);
    // The larger of the two left margins wins. A shadow reach of 100 gives 340, so the current
    // table uses 360; a reach of 200 gives 440, which is kept.
    m_redrawRect.left = current && s.left + kRedrawMargin < kCurrentMargin ? f.left - kCurrentMargin
                                                                          : f.left - s.left - kRedrawMargin;
    m_redrawRect.top = f.top - (current ? kCurrentMargin : kRedrawMargin);
    m_redrawRect.right = f.right + s.right + kRedrawMargin;
    m_redrawRect.bottom = f.bottom + s.bottom + kRedrawMargin;
}

// Grows the stored rectangle towards the present frame and never shrinks it, so it still covers
// the area recorded earlier. An edge moves only once the bare frame edge passes it: with left at
// 760, a frame now at 700 and no left shadow gives 460.
void CTable::ExtendRedrawRect()
{
    if (!m_frame)
        return;
    const TRect& f = m_frame->m_rect;
    const ShadowReach s = ShadowOf(*m_frame);
    TRect& r = m_redrawRect;
    if (f.left < r.left)
        r.left = f.left - s.left - kRedrawMargin;
    if (f.top < r.top)
        r.top = f.top - kRedrawMargin;
    if (f.right > r.right)
        r.right = f.right + s.right + kRedrawMargin;
    if (f.bottom > r.bottom)
        r.bottom = f.bottom + s.bottom + kRedrawMargin;
}

void RedrawTableArea(CZelDoc* doc, CTable* table)
{
    if (!doc || !table || !table->GetFrame() || !table->GetFrame()->GetPage())
        return;
    // The order matters: extending first makes one rectangle cover both the recorded and the
    // present area, and recomputing afterwards sets the starting point for the next call.
    // Recomputing first would lose the old area, and leftovers there would not be repainted.
    table->ExtendRedrawRect();
    InvalidatePageRect(doc, table->GetFrame()->GetPage(), table->m_redrawRect);
    table->ComputeRedrawRect();
}

void InvalidateTableFromCell(CZelDoc* doc, CTable* table, TCTableCell* cell)
{
    TCFrame* frame = table ? table->GetFrame() : nullptr;
    if (!doc || !frame || !frame->GetPage() || !cell || !cell->GetFrame())
        return;
    table->ExtendRedrawRect();
    const TRect& r = table->m_redrawRect;
    // Starts just above the cell and runs to the table's bottom over its full width, so a change
    // that pushes lower rows down is covered while the rows above are left alone.
    InvalidatePageRect(doc, frame->GetPage(), {r.left - 100, cell->GetTop() - 100, r.right + 100, r.bottom + 100});
    table->ComputeRedrawRect();
}

// Does nothing while m_redrawSuppressFrame is set. The relayout argument matters only for floating
// tables; an anchored one always has the text around it reflowed.
void RedrawTable(CZelDoc* doc, CTable* table, int relayout)
{
    if (!doc || !table || !table->GetFrame() || doc->m_redrawSuppressFrame)
        return;
    TCFrame* frame = table->GetFrame();
    if (frame->IsFloating()) {
        // Text wrapping around the table follows it: the page is laid out again.
        if (relayout && (frame->m_flags & kWrapSides) && frame->GetPage()) {
            ReflowPageText(doc, frame->GetPage());
            doc->UpdateAllViews(nullptr);
            return;
        }
        RedrawTableArea(doc, table);
        return;
    }
    if (!frame->m_anchorLine)
        GetAnchorPage(doc, frame);
    ReflowAroundFrame(doc, frame, false);
    // Read after the reflow, so the comparisons below use the page the frame is on by then.
    TCPage* page = frame->GetPage();
    // Starts at the first piece even when a later one was passed in. With the table on page 3 and
    // pieces on pages 2, 3 and 4, the first is passed over, the second considered, and the third
    // ends the walk, which relies on pieces coming in page order.
    for (CTable* piece = GetFirstTablePiece(doc, table); piece; piece = GetNextTablePiece(doc, piece)) {
        TCFrame* pf = piece->GetFrame();
        if (!pf || (page && pf->GetPage() != page && pf->GetPage() && page->m_pageNumber < pf->GetPage()->m_pageNumber))
            break;
        // A piece anchored further down its frame was repainted with the text around it; one
        // whose anchor opens its frame's text is not reached by that.
        TCLine* anchor = pf->m_anchorLine;
        if (pf->GetPage() == page && anchor && anchor->GetFrame() && anchor->GetFrame()->GetFirstLine() == anchor)
            RedrawTableArea(doc, piece);
    }
}

// Works only from the first piece of an anchored table with heading rows. The cell's own place is
// not invalidated here, only its repeats.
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
    // A copy, so widening it leaves the cell's own rectangle untouched.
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
        // The repeat is taken to sit at the same offset from its piece's corner as the original.
        // With the table's top at 5000 and a piece's at 800, dy is -4200, so a widened top of 4900
        // lands at 700.
        const int32_t dx = pf->m_rect.left - origin.left;
        const int32_t dy = pf->m_rect.top - origin.top;
        InvalidatePageRect(doc, pf->GetPage(), {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
}

// Bit 2 of sides selects the strip above the table and bit 1 the strip to its left; both may be
// set. The walk goes from the given piece onwards, so earlier pieces are not touched.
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
            // With extend, the left strip runs down to the end of the frame holding the anchor
            // line instead of the table's end: a table bottom of 6000 in a holder ending at 9000
            // gives 9120.
            if (extend && f->m_anchorLine)
                if (TCFrame* holder = f->m_anchorLine->GetFrame())
                    bottom = holder->m_rect.bottom + 120;
            InvalidatePageRect(doc, f->GetPage(), {r.left - 380, r.top - 380, r.left, bottom});
        }
    }
}

// Appends to out without clearing it or removing duplicates. The results are device rectangles,
// converted through m_operation, so nothing is collected without one or without a selection.
void TCTableManager::CollectAnchoredFrameRects(std::vector<TRect>& out)
{
    CZelDoc* doc = GetDocument();
    if (m_selectionState == 0 || !doc || !m_operation)
        return;
    for (const auto* runs : {&m_blockRuns, &m_addedRuns})
        for (const auto& run : *runs)
            for (TCFrame* cell : run->GetFrames()) {
                TCLineList* lines = cell && cell->m_type == TCFrame::kCellText ? cell->GetLineList() : nullptr;
                for (TCLine* l = lines ? lines->GetFirst() : nullptr; l; l = lines->GetNext(l)) {
                    // Spares the character scan for lines that cannot contain an object.
                    if (!l->MayHoldObjects())
                        continue;
                    for (int i = 0; i < l->GetCharCount(); ++i) {
                        const TCCharNode* n = l->GetCharNode(uint16_t(i));
                        // An object character's value is the id of its frame; the lookup may find
                        // none, and such characters are skipped.
                        TCFrame* f = n && n->IsObject() ? doc->FindFrameById(int32_t(n->value), l) : nullptr;
                        if (!f || !f->GetPage())
                            continue;
                        TRect r;
                        f->GetExtentRect(r, 1);
                        // The margin is added before the conversion, so it is in page units and
                        // scales with the rest of the rectangle.
                        r = {r.left - 120, r.top - 120, r.right + 120, r.bottom + 120};
                        m_operation->PageToDeviceRect(f->GetPage(), &r);
                        out.push_back(r);
                    }
                }
            }
}
