/*
 * Recognises where two pieces of one continued table meet in the text, and builds line walks,
 * anchor searches and a relayout test on that. A piece is an object node whose value is a frame
 * id; two neighbours belong together when both are non-floating table frames with the same table
 * id. Editing and frame geometry reach part of this through service slots, which
 * InstallTableBoundaryServices has to fill first. The table manager's members at the end compare
 * cells by their tables' anchors, find frames inside cells and test whether a cell has room to
 * grow.
 */
#include "tableedit/tableboundary.h"

#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "layout/textpos.h"
#include "model/frame.h"
#include "model/framegeom.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablesplit.h"
#include "table/table.h"
#include "tableedit/tableframes.h"

namespace {

// Answers null for an index outside the line, so callers may pass -1 or one past the end without a
// test of their own.
TCFrame* AnchoredAt(CZelDoc* doc, TCLine* line, int index)
{
    const TCCharNode* n = line && index >= 0 && index < line->GetCharCount() ? line->GetCharNode(uint16_t(index)) : nullptr;
    return n && n->IsObject() ? doc->FindFrameById(int32_t(n->value), line) : nullptr;
}

bool InFlow(const TCFrame* f) { return f && !f->IsFloating(); }

TCLine* NextOf(TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }
TCLine* PrevOf(TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr; }

} // namespace

int IsSameTable(const TCFrame* a, const TCFrame* b)
{
    return a && b && a->m_type == TCFrame::kTable && b->m_type == TCFrame::kTable && a->GetTableId() == b->GetTableId()
               ? 1
               : 0;
}

// The index is a place between nodes, compared by the node on either side. At the ends of the line
// one side comes from the neighbouring line: with three nodes, index 3 compares node 2 with the
// next line's node 0.
int IsAtTableBoundary(CZelDoc* doc, TCLine* line, int index)
{
    if (!doc || !line || line->GetCharCount() == 0)
        return 0;
    TCFrame* left = nullptr;
    TCFrame* right = nullptr;
    if (index == 0) {
        TCLine* prev = PrevOf(line);
        left = prev ? AnchoredAt(doc, prev, prev->GetCharCount() - 1) : nullptr;
        right = AnchoredAt(doc, line, 0);
    } else if (index >= line->GetCharCount()) {
        left = AnchoredAt(doc, line, line->GetCharCount() - 1);
        TCLine* next = NextOf(line);
        right = next ? AnchoredAt(doc, next, 0) : nullptr;
    } else {
        left = AnchoredAt(doc, line, index - 1);
        right = AnchoredAt(doc, line, index);
    }
    // Two places that resolve to the same frame are no boundary, hence the test that left and
    // right differ.
    return InFlow(left) && InFlow(right) && left != right ? IsSameTable(left, right) : 0;
}

// Answers the piece that ends the first line, whereas FindContinuedTableInLine answers the later
// piece of the pair it finds.
TCFrame* IsTableContinuedAcrossLines(CZelDoc* doc, TCLine* line, TCLine* next)
{
    if (!doc || !line || !next || line->GetCharCount() == 0)
        return nullptr;
    TCFrame* last = AnchoredAt(doc, line, line->GetCharCount() - 1);
    TCFrame* first = AnchoredAt(doc, next, 0);
    return InFlow(last) && InFlow(first) && IsSameTable(last, first) ? last : nullptr;
}

// Looks for a pair inside the line first, then for one formed by its last node and the start of
// the next non-empty line.
TCFrame* FindContinuedTableInLine(CZelDoc* doc, TCLine* line)
{
    if (!doc || !line)
        return nullptr;
    for (int i = 1; i < line->GetCharCount(); ++i) {
        TCFrame* a = AnchoredAt(doc, line, i - 1);
        TCFrame* b = AnchoredAt(doc, line, i);
        if (InFlow(a) && InFlow(b) && a != b && IsSameTable(a, b))
            return b;
    }
    // For an empty line the index is -1, which gives null and so no pair.
    TCFrame* last = AnchoredAt(doc, line, line->GetCharCount() - 1);
    TCLine* next = FindNextNonEmptyLine(line);
    TCFrame* first = next ? AnchoredAt(doc, next, 0) : nullptr;
    return InFlow(last) && InFlow(first) && IsSameTable(last, first) ? first : nullptr;
}

// Climbs while the line above ends with a piece of the table that starts this one. The guard
// bounds the climb, so damaged links cannot loop forever.
TCLine* FirstLineOfTableRun(CZelDoc* doc, TCLine* line)
{
    for (int guard = 0; line && guard < 100000; ++guard) {
        TCLine* prev = PrevOf(line);
        if (!prev || !IsTableContinuedAcrossLines(doc, prev, line))
            break;
        line = prev;
    }
    return line;
}

// Stops on the line where the run ends, not on the one after it: pieces on three successive lines,
// one on each, give the third. The document's last line is answered even if it holds a pair
// itself.
TCLine* SkipTableLines(CZelDoc* doc, TCLine* line)
{
    for (int guard = 0; line && guard < 100000; ++guard) {
        if (!FindContinuedTableInLine(doc, line))
            return line;
        TCLine* next = NextOf(line);
        if (!next)
            return line;
        line = next;
    }
    return line;
}

// Finds the table's anchor and, in body text, moves on to the last piece of the same table that
// follows directly in the line. The result is the index of that piece's node, not the place behind
// it.
int FindTableAnchorEnd(CZelDoc* doc, TCPage* page, TCFrame* tableFrame, int tableId, TCPosition& out)
{
    if (!doc || !tableFrame || tableFrame->IsFloating())
        return 0;
    // The given page is tried first; only if that fails is the whole document searched.
    bool found = page && FindFramePositionOnPage(doc, page, tableFrame->m_id, out, 0x1F0300);
    if (!found) {
        found = FindFramePosition(doc, tableFrame->m_id, out, 0x31F0300);
        // The anchor turned up outside the page search, so the table is moved to the page its
        // anchor line is on.
        if (found && out.GetLine() && out.GetLine()->GetPage())
            MoveTableToPage(out.GetLine()->GetPage(), tableFrame, 0, 0);
    }
    TCLine* line = out.GetLine();
    if (!found || !line)
        return 0;
    TCFrame* holder = line->GetFrame();
    if (holder && holder->m_type == TCFrame::kBodyText) {
        int i = out.GetIndex();
        while (true) {
            // With pieces at nodes 4, 5 and 6 and the anchor at 4, the loop leaves 6. Past the
            // line's end AnchoredAt gives null, which ends it.
            TCFrame* f = AnchoredAt(doc, line, i + 1);
            if (!f || f->m_type != TCFrame::kTable || f->GetTableId() != tableId)
                break;
            ++i;
        }
        out.Set(line, i);
    }
    return 1;
}

// Composes the line again only when its last node is a table now lower than the line and there is
// a next piece to pull back into the space. 1 means that the line was composed.
int RelayoutShrunkTableLine(CZelDoc* doc, TCLine* line)
{
    if (!doc || !line || !line->IsRelayoutPending() || line->GetCharCount() == 0)
        return 0;
    TCFrame* table = AnchoredAt(doc, line, line->GetCharCount() - 1);
    if (!table || table->m_type != TCFrame::kTable || table->IsFloating())
        return 0;
    // A table as high as its line has freed no space.
    if (table->GetOuterHeight(true) >= line->GetHeight())
        return 0;
    if (!FindNextPieceForPullBack(doc, table, line))
        return 0;
    ComposeFromLine(doc, line, nullptr, 0, 0, nullptr, 0);
    return 1;
}

void InstallTableBoundaryServices()
{
    EditingServices().isAtTableBoundary = [](CZelDoc* doc, TCLine* line, int index) {
        return IsAtTableBoundary(doc, line, index) != 0;
    };
    EditingServices().relayoutShrunkTableLine = [](CZelDoc* doc, TCLine* line) {
        return RelayoutShrunkTableLine(doc, line) != 0;
    };
    // A table whose anchor (or the place after it) meets a piece of its own table: its frame is
    // not picked by its handles.
    FrameGeomServices().anchorBesideTable = [](TCFrame& table) {
        CZelDoc* doc = table.GetDocument();
        TCLine* line = table.m_anchorLine;
        if (!doc || !line)
            return false;
        return IsAtTableBoundary(doc, line, table.m_anchorIndex) || IsAtTableBoundary(doc, line, table.m_anchorIndex + 1);
    };
    FrameGeomServices().offsetTableFrame = [](TCFrame& table, int32_t dx, int32_t dy) {
        if (table.m_type != TCFrame::kTable || !TableOfFrame(&table))
            return;
        // The frame's own rectangle is shifted first; the same offsets then go to MoveTableToPage
        // along with the page the table is already on.
        table.m_rect = {table.m_rect.left + dx, table.m_rect.top + dy, table.m_rect.right + dx, table.m_rect.bottom + dy};
        MoveTableToPage(table.GetPage(), &table, dx, dy);
    };
}

// ---- frames inside cells (members of the table manager) ----

int TCTableManager::AreCellsInSameTable(TCFrame* a, TCFrame* b)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !a || !b || a->m_type != TCFrame::kCellText || b->m_type != TCFrame::kCellText || !a->GetPage())
        return 0;
    // Both tables' anchors are looked for among the first cell's page's anchored frames, so that
    // cells of two pieces on different pages do not match.
    auto idOf = [&](TCFrame* cellFrame) -> int32_t {
        auto* cell = static_cast<TCTableCell*>(cellFrame->m_tableCell);
        TCFrame* tf = cell && cell->GetTable() ? cell->GetTable()->GetFrame() : nullptr;
        TCPosition at;
        if (!tf || !FindFramePositionOnPage(doc, a->GetPage(), tf->m_id, at, 0x1F0300) || !at.GetLine())
            return -1;
        // The id is read from the frame actually anchored at the position found, and -1 stands for
        // no anchor on that page.
        TCFrame* found = AnchoredAt(doc, at.GetLine(), at.GetIndex());
        return found ? found->GetTableId() : -1;
    };
    // Testing for a negative id keeps two cells whose anchors were both not found from counting as
    // a match.
    const int32_t first = idOf(a);
    return first >= 0 && first == idOf(b) ? 1 : 0;
}

// Finds the cell under the point, then a frame anchored in that cell. The right and bottom edges
// are excluded, so a point on an edge shared by two cells falls into only one of them.
TCFrame* TCTableManager::FindFrameInCells(TCPage* page, TCFrame* tableFrame, TPoint point)
{
    CZelDoc* doc = GetDocument();
    CTable* table = TableOfFrame(tableFrame);
    if (!doc || !page || !table || !m_operation)
        return nullptr;
    TCFrame* hit = nullptr;
    table->ForEachCell([&](TCTableCell* cell) {
        TCFrame* f = cell->GetFrame();
        if (hit || !f || point.x < f->m_rect.left || point.x >= f->m_rect.right || point.y < f->m_rect.top
            || point.y >= f->m_rect.bottom)
            return;
        // The search can answer the cell's own frame, which does not count as a frame inside it.
        TCFrame* inner = FindAnchoredFrameAt(doc, m_operation, f, point);
        if (inner && inner != f)
            hit = inner;
    });
    return hit;
}

// A floating table is limited by the paper height, an anchored one by the frame that holds its
// anchor line.
int TCTableManager::CanCellGrow(CZelDoc* doc, TCPage* page, TCTableCell* cell, int32_t amount)
{
    CTable* table = cell ? cell->GetTable() : nullptr;
    TCFrame* tf = table ? table->GetFrame() : nullptr;
    if (!doc || !tf || !cell->GetFrame())
        return 0;
    if (tf->IsFloating()) {
        TCPage* on = page ? page : tf->GetPage();
        // The new bottom must stay strictly above the paper's edge: with a height of 15000, a
        // bottom at 14000 may grow by 999 but not by 1000.
        return on && tf->m_rect.bottom + amount < on->m_paper.m_height ? 1 : 0;
    }
    int index = 0;
    TCLine* line = FindFrameAnchorOnPages(table->m_tableId, tf, index);
    TCFrame* holder = line ? line->GetFrame() : nullptr;
    if (!holder)
        return 0;
    // Here an exact fit is enough: a holder 12000 high takes a cell of 11000 growing by 800 with
    // 200 of extra line spacing.
    return holder->m_rect.Height() >= cell->GetHeight() + amount + GetLineSpacingExtra(doc, line, false) ? 1 : 0;
}
