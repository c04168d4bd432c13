// Heights cells and rows need (over the pieces of a continued table too), cells found by column
// in other pieces, the split of a piece's cells at a height, continued cells found by split id
// through nested tables, and the sizing of the edge under a cell.
#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/pagesetup.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "table/celledgesizer.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "tableedit/tableservices.h"

namespace {

using tabletest::ChainDoc;

// Lines of 200 twips (ascent 160, descent 40) laid out in a frame from the top of its text area.
void LayOut(TCFrame* frame, int lines)
{
    frame->GetLineList()->DeleteAll();
    for (int i = 0; i < lines; ++i) {
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(i + 1 == lines ? QStringLiteral("x\n") : QStringLiteral("x"), 0, 0);
        line->SetY(frame->m_insets.top + 160 + 200 * i);
        line->SetAscent(160);
        line->SetDescent(40);
        frame->GetLineList()->AddTail(line);
    }
}

TEST(TableMeasure, ACellNeedsOneLinePlusMarginsAndSpacingAndAtLeastItsHeightValue)
{
    CZelDoc doc;
    TCParaAtt para;
    para.SetSpaceBefore(30);
    para.SetSpaceAfter(50);
    para.SetLineSpacingMode(1); // a fixed line spacing adds no extra to the one-line measure
    para.SetLineSpacingValue(0);
    const uint16_t paraIndex = doc.GetParaAttArray()->FindOrAdd(para);
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 1, 2, 0, 0, 1000, 600);
    CTable* t = TableOfFrame(frame.get());
    TCTableCell* a = t->GetFirstCell();
    TCTableCell* b = t->GetLastCell();
    for (TCTableCell* c : {a, b}) {
        c->GetFrame()->m_insets = {0, 100, 0, 120};
        LayOut(c->GetFrame(), 2);
        c->GetFrame()->GetFirstLine()->SetParaAttIndex(paraIndex);
        c->GetFrame()->GetLastLine()->SetParaAttIndex(paraIndex);
    }
    b->GetFrame()->GetLastLine()->SetDescent(140); // a taller last line

    // One-line measure: the character size + insets + spacing.
    const int32_t size = doc.GetTextAttArray()->GetAtOrDefault(0).GetHangulSize();
    EXPECT_EQ(a->GetMinContentHeight(&doc, 1, 1), size + 100 + 120 + 80);
    // The line's own height (200, or 300 for b's last line) + insets + spacing.
    const int32_t lineExtra = para.GetLineSpacing(a->GetFrame()->GetFirstLine(), true, doc.GetParaAttArray());
    EXPECT_EQ(a->GetMinContentHeight(&doc, 1, 0), 200 + lineExtra + 100 + 120 + 80);
    const int32_t lastExtra = para.GetLineSpacing(b->GetFrame()->GetLastLine(), true, doc.GetParaAttArray());
    EXPECT_EQ(b->GetMinContentHeight(&doc, 0, 0), 300 + lastExtra + 100 + 120 + 80);

    // A height value is the minimum unless it only counts over pieces (bit 4).
    a->m_height = 900;
    EXPECT_EQ(a->GetMinContentHeight(&doc, 1, 1), 900);
    a->m_flags |= TCTableCell::kHeightMode;
    EXPECT_EQ(a->GetMinContentHeight(&doc, 1, 1), size + 300);
    // No line: 0 whatever the height value.
    a->m_flags &= ~TCTableCell::kHeightMode;
    a->GetFrame()->GetLineList()->DeleteAll();
    EXPECT_EQ(a->GetMinContentHeight(&doc, 1, 1), 0);

    // The first row: the smallest non-zero need, the smallest fixed height value (bit 4 clear).
    EXPECT_EQ(t->GetMinFirstRowCellHeight(&doc), 200 + lineExtra + 300);
    EXPECT_EQ(t->GetFirstRowFixedHeight(), 900);
    b->m_height = 700;
    EXPECT_EQ(t->GetFirstRowFixedHeight(), 700);
    b->m_flags |= TCTableCell::kHeightMode;
    EXPECT_EQ(t->GetFirstRowFixedHeight(), 900);
    EXPECT_EQ(t->GetFirstRow()->GetMaxFirstLineHeight(nullptr), -1);
    EXPECT_EQ(t->GetFirstRow()->GetMaxFirstLineHeight(&doc), size + 300); // b's one line; a has none

    CTable empty;
    EXPECT_EQ(empty.GetMinFirstRowCellHeight(&doc), 0);
    EXPECT_EQ(empty.GetFirstRowFixedHeight(), 0);
}

// Piece 1: rows A (1000-1400) and B (1400-2000, cells cut by the page end: first pieces).
// Piece 2: row B' (the last pieces, 500-900) and row C (900-1300).
TEST(TableMeasure, ARowCutByAPageEndSpansItsContinuationRows)
{
    ChainDoc d;
    std::unique_ptr<TCFrame> f1 = tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1000, 1000, 1000, 400);
    std::unique_ptr<TCFrame> f2 = tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1000, 500, 1000, 400);
    CTable* p1 = d.Anchor(std::move(f1), 7);
    CTable* p2 = d.Anchor(std::move(f2), 7);
    TCTableRow* a = p1->GetFirstRow();
    TCTableRow* b = a->GetNextRow();
    for (TCTableCell* c = b->GetFirstCell(); c; c = c->m_next) {
        c->GetFrame()->m_rect.bottom = 2000;
        c->SetPieceState(TCTableCell::kFirstPiece);
    }
    TCTableRow* b2 = p2->GetFirstRow();
    for (TCTableCell* c = b2->GetFirstCell(); c; c = c->m_next)
        c->SetPieceState(TCTableCell::kLastPiece);

    EXPECT_EQ(a->GetSpanHeight(0), 400);       // the next row in its piece
    EXPECT_EQ(b->GetSpanHeight(0), 600 + 400); // its own height and its continuation's
    EXPECT_EQ(b2->GetSpanHeight(0), 0);        // only last pieces: counted with the row above
    EXPECT_EQ(p2->GetLastRow()->GetSpanHeight(0), 400);

    // The continuation row over a third piece is added too, up to a row that starts anew.
    std::unique_ptr<TCFrame> f3 = tabletest::MakeTableFrame(d.doc, d.page, 1, 2, 1000, 300, 1000, 250);
    CTable* p3 = d.Anchor(std::move(f3), 7);
    p2->GetRows().DeleteRow(p2->GetLastRow());
    for (TCTableCell* c = b2->GetFirstCell(); c; c = c->m_next)
        c->SetPieceState(TCTableCell::kMiddlePiece);
    for (TCTableCell* c = p3->GetFirstCell(); c; c = c->m_next)
        c->SetPieceState(TCTableCell::kLastPiece);
    EXPECT_EQ(b->GetSpanHeight(0), 600 + 400 + 250);
}

TEST(TableMeasure, CellsAreFoundByColumnRelativeToTheirOwnPieces)
{
    CZelDoc doc;
    // The same columns, the second piece 3000 twips further right and down.
    std::unique_ptr<TCFrame> f1 = tabletest::MakeTableFrame(doc, nullptr, 1, 3, 1000, 1000, 1000, 400);
    std::unique_ptr<TCFrame> f2 = tabletest::MakeTableFrame(doc, nullptr, 1, 3, 4000, 4000, 1000, 400);
    TCTableRow* r1 = TableOfFrame(f1.get())->GetFirstRow();
    TCTableRow* r2 = TableOfFrame(f2.get())->GetFirstRow();
    TCTableCell* middle2 = r2->GetCellAt(1);
    EXPECT_EQ(r1->FindCellAtX(middle2), r1->GetCellAt(1));
    EXPECT_EQ(r1->FindCellWithSameSpan(middle2), r1->GetCellAt(1));
    EXPECT_EQ(r1->FindCellAtPosition(1000), r1->GetCellAt(1));
    EXPECT_EQ(r1->FindCellAtPosition(1001), r1->GetCellAt(2));
    EXPECT_EQ(r1->FindCellAtPosition(3001), nullptr);
    // A narrower cell starting inside a column: found by its left edge, not by its span.
    middle2->GetFrame()->m_rect.left += 200;
    EXPECT_EQ(r1->FindCellAtX(middle2), r1->GetCellAt(1));
    EXPECT_EQ(r1->FindCellWithSameSpan(middle2), nullptr);
}

TEST(TableMeasure, CellsArePartitionedAtAHeight)
{
    CZelDoc doc;
    // Rows at 1000-1500, 1500-2000, 2000-2500; a cell of the first column spans rows 0 and 1.
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(doc, nullptr, 3, 2, 1000, 1000, 1000, 500);
    CTable* t = TableOfFrame(frame.get());
    TCTableCell* tall = t->GetFirstCell();
    tall->GetFrame()->m_rect.bottom = 2000;
    TCTableCell* gone = t->GetFirstRow()->GetNextRow()->GetFirstCell();
    t->GetFirstRow()->GetNextRow()->RemoveCell(gone);
    delete gone;
    TCSelectionSet crossing, below;
    ASSERT_EQ(t->PartitionCellsAtY(&crossing, &below, 1500), 1);
    // Crossing or ending on 1500: both cells of row 0; starting at or below: the rest.
    EXPECT_EQ(crossing.GetFrames(), (std::vector<TCFrame*>{tall->GetFrame(), t->GetFirstRow()->GetLastCell()->GetFrame()}));
    EXPECT_EQ(below.GetCount(), 3);
    crossing.DeleteAllNodes();
    below.DeleteAllNodes();
    ASSERT_EQ(t->PartitionCellsAtY(&crossing, &below, 2000), 1);
    EXPECT_EQ(crossing.GetCount(), 2); // the tall cell and row 1's cell end there
    EXPECT_EQ(below.GetCount(), 2);
    EXPECT_EQ(t->PartitionCellsAtY(nullptr, &below, 2000), 0);
}

// A continued cell is found by its split id in a later row and in a table nested in a cell; the
// continuation pieces of a row include those of nested tables; an anchor whose frame is gone is
// passed over and stays.
TEST(TableMeasure, ContinuedCellsAreFoundBySplitIdThroughNestedTables)
{
    ChainDoc d;
    std::unique_ptr<TCFrame> outer = tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1000, 1000, 2000, 1000);
    CTable* t = d.Anchor(std::move(outer), 3);
    TCTableCell* host = t->GetFirstCell();
    TCLine* hostLine = host->GetFrame()->GetFirstLine();
    TCCharNode gone;
    gone.kind = 3;
    gone.value = 99999;
    hostLine->EnsureNodes()->Add(gone);
    CTable* nested = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 1, 2, 1100, 1100, 400, 300), 4, hostLine);
    TCTableCell* inner = nested->GetLastCell();
    inner->SetPieceState(TCTableCell::kLastPiece);
    inner->GetFrame()->m_ownerFrameId = 555;
    TCTableCell* later = t->GetLastCell();
    later->SetPieceState(TCTableCell::kMiddlePiece);
    later->GetFrame()->m_ownerFrameId = 777;
    const uint16_t nodesBefore = hostLine->GetCharCount();

    EXPECT_EQ(t->GetFirstRow()->FindContinuedCellBySplitId(777, &d.doc, t), later);
    EXPECT_EQ(t->GetFirstRow()->FindContinuedCellBySplitId(555, &d.doc, t), inner);
    EXPECT_EQ(t->GetLastRow()->FindContinuedCellBySplitId(555, &d.doc, t), nullptr);
    EXPECT_EQ(t->GetFirstRow()->FindContinuedCellBySplitId(4242, &d.doc, t), nullptr);
    // A whole cell whose frame has the id is not a continued cell.
    host->GetFrame()->m_ownerFrameId = 888;
    EXPECT_EQ(t->GetFirstRow()->FindContinuedCellBySplitId(888, &d.doc, t), nullptr);
    EXPECT_EQ(hostLine->GetCharCount(), nodesBefore);

    std::vector<TCTableCell*> pieces;
    t->GetFirstRow()->CollectContinuationPieces(pieces);
    EXPECT_EQ(pieces, std::vector<TCTableCell*>{inner});
    pieces.clear();
    t->GetLastRow()->CollectContinuationPieces(pieces);
    EXPECT_EQ(pieces, std::vector<TCTableCell*>{later});
}

// ---- the edge under a cell ------------------------------------------------------------------

// A 3×2 table of 500-twip rows from (1000, 1000) whose cells hold `lines` laid-out lines each
// and no insets.
struct SizerTable {
    ChainDoc d;
    CZelDoc& doc = d.doc;
    std::unique_ptr<TCFrame> frame;
    CTable* t = nullptr;
    explicit SizerTable(int lines)
    {
        frame = tabletest::MakeTableFrame(doc, d.page, 3, 2, 1000, 1000, 1000, 500);
        t = TableOfFrame(frame.get());
        t->ForEachCell([&](TCTableCell* c) {
            c->GetFrame()->m_insets = {0, 0, 0, 0};
            LayOut(c->GetFrame(), lines);
        });
    }
    TCTableCell* Cell(int row, int column) const
    {
        TCTableRow* r = t->GetFirstRow();
        while (row-- > 0)
            r = r->GetNextRow();
        return r->GetCellAt(column);
    }
};

TEST(CellEdgeSizer, TheEdgeRisesNoFurtherThanTheFullestCellOnItAndKeeps360TwipsInASpannedRow)
{
    SizerTable s(1); // text of 200 twips in each 500-twip cell
    const int32_t text = GetFrameTextHeight(&s.doc, s.Cell(0, 0)->GetFrame(), true, true);
    ASSERT_GT(text, 0);
    ASSERT_LT(text, 300);
    TCCellEdgeSizer sizer(s.Cell(0, 0));
    int32_t ending = -1;
    EXPECT_EQ(sizer.GetShrinkLimit(1, ending, 0), 500 - text);
    EXPECT_EQ(ending, 500 - text);

    // The neighbour on the same edge holds more text: its smaller slack is the limit.
    LayOut(s.Cell(0, 1)->GetFrame(), 2);
    const int32_t fuller = GetFrameTextHeight(&s.doc, s.Cell(0, 1)->GetFrame(), true, true);
    EXPECT_EQ(sizer.GetShrinkLimit(1, ending, 0), 500 - fuller);
    EXPECT_EQ(ending, 500 - fuller);
    // A height value within the cell counts as content.
    s.Cell(0, 0)->m_height = 450;
    EXPECT_EQ(sizer.GetShrinkLimit(1, ending, 0), 50);
    EXPECT_EQ(sizer.GetShrinkLimit(0, ending, 0), 500 - fuller);
    s.Cell(0, 0)->m_height = 0;

    // A cell spanning rows 0 and 1 (1000-2000): its edge stays 360 twips below row 1's top.
    SizerTable span(1);
    TCTableCell* tall = span.Cell(0, 0);
    tall->GetFrame()->m_rect.bottom = 2000;
    TCTableRow* row1 = span.t->GetFirstRow()->GetNextRow();
    TCTableCell* gone = row1->GetFirstCell();
    row1->RemoveCell(gone);
    delete gone;
    LayOut(row1->GetFirstCell()->GetFrame(), 0); // row 1's other cell does not limit it
    row1->GetFirstCell()->GetFrame()->m_rect.bottom = 2000;
    TCCellEdgeSizer spanSizer(tall);
    EXPECT_EQ(spanSizer.GetShrinkLimit(1, ending, 0), 2000 - 1500 - 360);
    // Text of 600 twips would let the edge rise to 1600, only 100 below the row's top: it stops
    // 360 below it.
    tall->m_height = 600;
    EXPECT_EQ(spanSizer.GetShrinkLimit(1, ending, 0), 2000 - 1500 - 360);
    tall->m_height = 0;
    // Already within 360 twips of it: it cannot rise at all.
    tall->GetFrame()->m_rect.bottom = 1800;
    row1->GetFirstCell()->GetFrame()->m_rect.bottom = 1800;
    EXPECT_EQ(spanSizer.GetShrinkLimit(1, ending, 0), 0);
    // The last row has no row after it: nothing is measured.
    TCCellEdgeSizer lastRow(span.Cell(2, 0));
    EXPECT_EQ(lastRow.GetShrinkLimit(1, ending, 0), 0);

    int32_t space = 100;
    EXPECT_EQ(sizer.GetFreeSpace(space), -(500 - fuller));
    EXPECT_EQ(space, 0);
}

TEST(CellEdgeSizer, MovingAnEdgeResizesTheCellsOnItAndMovesTheRowsBelow)
{
    SizerTable s(1);
    TCCellEdgeSizer sizer(s.Cell(0, 1));
    ASSERT_EQ(sizer.FindCellPosition(), 1);
    EXPECT_EQ(sizer.m_rowIndex, 0);
    EXPECT_EQ(sizer.m_cellIndex, 1);

    // All amounts 0: nothing changes, not even the collected cells.
    sizer.m_endingCells.push_back(s.Cell(2, 0));
    sizer.Resize(0, 0, 0, 0, 0);
    EXPECT_EQ(sizer.m_endingCells, std::vector<TCTableCell*>{s.Cell(2, 0)});

    sizer.Resize(1500, 300, 1, 300, 0);
    EXPECT_EQ(sizer.m_endingCells, (std::vector<TCTableCell*>{s.Cell(0, 0), s.Cell(0, 1)}));
    EXPECT_EQ(sizer.m_startingCells, (std::vector<TCTableCell*>{s.Cell(1, 0), s.Cell(1, 1)}));
    EXPECT_EQ(s.Cell(0, 0)->GetBottom(), 1800);
    EXPECT_EQ(s.Cell(0, 1)->GetBottom(), 1800);
    EXPECT_EQ(s.Cell(0, 1)->m_height, 800);
    EXPECT_EQ(s.Cell(1, 0)->GetTop(), 1800);
    EXPECT_EQ(s.Cell(2, 1)->GetBottom(), 2800);
    EXPECT_EQ(s.frame->m_rect.bottom, 2800);

    // Shrinking the collected edge back up.
    sizer.Resize(1800, 0, 0, 0, 100);
    EXPECT_EQ(s.Cell(0, 0)->GetBottom(), 1700);
    EXPECT_EQ(s.Cell(1, 1)->GetTop(), 1700);
}

TEST(CellEdgeSizer, GrowingACellStopsAtThePaperEdge)
{
    ChainDoc d;
    std::unique_ptr<TCFrame> owned = tabletest::MakeTableFrame(d.doc, d.page, 1, 1, 1000, 1000, 2000, 300);
    TCFrame* frame = owned.get();
    frame->SetPage(d.page, 0);
    TCTableCell* cell = TableOfFrame(frame)->GetFirstCell();
    cell->GetFrame()->m_insets = {0, 0, 0, 0};
    LayOut(cell->GetFrame(), 4); // about 800 twips of text in a 300-twip cell
    const int32_t need = GetFrameTextHeight(&d.doc, cell->GetFrame(), true, true);
    // Without the table manager the cell needs the height of its laid-out text.
    TCTableManagerServices saved = TableManagerServices();
    TableManagerServices().measureCellContentHeight = nullptr;
    TCCellEdgeSizer sizer(cell);
    EXPECT_EQ(sizer.FitCellHeight(), need - 300);

    // Near the paper's bottom it grows only to the paper edge.
    const int32_t paper = d.page->m_paper.m_height;
    frame->m_rect = {1000, paper - 400, 3000, paper - 100};
    cell->GetFrame()->m_rect = frame->m_rect;
    EXPECT_EQ(sizer.FitCellHeight(), 100);
    // Text that fits needs nothing.
    LayOut(cell->GetFrame(), 1);
    EXPECT_EQ(sizer.FitCellHeight(), -1);

    // The table manager's measure decides when it is there.
    TableManagerServices().measureCellContentHeight = [](CZelDoc*, TCPage*, TCFrame*, TCFrame*, int) { return 350; };
    EXPECT_EQ(sizer.FitCellHeight(), 50);
    TableManagerServices() = saved;
}

} // namespace
