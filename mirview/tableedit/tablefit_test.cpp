#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/zelop.h"
#include "layout/reflow.h"
#include "table/table_testing.h"
#include "tableedit/tablemanager.h"

using namespace tabletest;

namespace {

// A 2 × 2 table of 1000-twip rows in a chain document, its cells composed by the real composer,
// and a manager bound to an operation object with a caret.
struct FitDoc : ChainDoc {
    TCCaret caret; // outlives the operation object that points at it
    TCZelOp op;
    TCTableManager* m = nullptr;
    CTable* t = nullptr;

    FitDoc()
    {
        op.m_document = &doc;
        op.m_caret = &caret;
        m = op.GetTableManager();
        t = Anchor(MakeTableFrame(doc, page, 2, 2, 1000, 1000, 1000, 1000, {"a", "b", "c", "d"}), 3);
        t->ForEachCell([&](TCTableCell* c) { ReflowFrame(&doc, c->GetFrame()); });
    }
    ~FitDoc() { m->Reset(); }

    TCTableCell* Cell(int row, int column) const { return CellAt(t, row, column); }
    // Replaces the cell's text (one paragraph) and composes it.
    void SetText(TCTableCell* c, const QString& text)
    {
        TCLine* line = c->GetFrame()->GetFirstLine();
        while (TCLine* next = c->GetFrame()->GetLineList()->GetNext(line))
            c->GetFrame()->GetLineList()->RemoveAndDelete(next);
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(text + QStringLiteral("\n"), 0, 0);
        line->SetLineFlag(6, 3);
        ReflowFrame(&doc, c->GetFrame());
    }
    int32_t Need(TCTableCell* c) const
    {
        return MeasureCellContentHeight(const_cast<CZelDoc*>(&doc), page, t->GetFrame(), c->GetFrame(), 1);
    }
};

const QString kLong = QStringLiteral("many words that wrap over several lines in a narrow cell of the table");

} // namespace

TEST(TableFit, ACellGrowsWithItsTextAndShrinksAsFarAsTheFullestCellOnTheEdge)
{
    FitDoc f;
    const int32_t one = f.Need(f.Cell(0, 0));
    ASSERT_GT(one, 20);
    ASSERT_LT(one, 1000);

    f.SetText(f.Cell(0, 0), kLong);
    const int32_t tall = f.Need(f.Cell(0, 0));
    ASSERT_GT(tall, 1000);
    ASSERT_EQ(f.m->QueueCellForFit(f.Cell(0, 0), 0), 1);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), tall);
    EXPECT_EQ(f.Cell(0, 1)->GetHeight(), tall); // the edge under both cells moved
    EXPECT_EQ(f.Cell(1, 0)->GetTop(), 1000 + tall);
    EXPECT_TRUE(f.m->m_fitQueue.empty());

    // The neighbour now holds two lines' worth; the text of the first goes back to one word.
    f.SetText(f.Cell(0, 1), QStringLiteral("two words wrap here"));
    const int32_t fuller = f.Need(f.Cell(0, 1));
    ASSERT_GT(fuller, one);
    ASSERT_LT(fuller, tall);
    f.SetText(f.Cell(0, 0), QStringLiteral("a"));
    ASSERT_EQ(f.m->QueueCellForFit(f.Cell(0, 0), 0), 1);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), fuller);
    EXPECT_EQ(f.Cell(1, 0)->GetTop(), 1000 + fuller);
}

TEST(TableFit, DeferredLayoutRefitsThroughTheSlotAndALockedTableKeepsItsHeights)
{
    InstallDocumentServices();
    FitDoc f;
    ASSERT_TRUE(FlowServices().refitCell);
    f.SetText(f.Cell(1, 1), kLong);
    EXPECT_TRUE(FlowServices().refitCell(&f.doc, f.Cell(1, 1)->GetFrame()));
    EXPECT_EQ(f.Cell(1, 1)->GetHeight(), f.Need(f.Cell(1, 1)));
    EXPECT_GT(f.Cell(1, 1)->GetHeight(), 1000);

    f.t->m_flags |= CTable::kLocked;
    f.SetText(f.Cell(0, 0), kLong);
    EXPECT_FALSE(FlowServices().refitCell(&f.doc, f.Cell(0, 0)->GetFrame()));
    ASSERT_EQ(f.m->QueueCellForFit(f.Cell(0, 0), 0), 1);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), 1000);
}

TEST(TableFit, AnEmptyCellShrinksToTwentyTwips)
{
    FitDoc f;
    for (int c = 0; c < 2; ++c) {
        f.Cell(0, c)->GetFrame()->GetLineList()->DeleteAll();
        f.Cell(0, c)->GetFrame()->m_insets = {0, 0, 0, 0};
    }
    f.Cell(0, 0)->GetFrame()->m_rect.bottom = f.Cell(0, 1)->GetFrame()->m_rect.bottom = 1200; // rows of 200
    for (int c = 0; c < 2; ++c)
        f.Cell(1, c)->GetFrame()->m_rect.top = 1200;
    EXPECT_EQ(f.Need(f.Cell(0, 0)), 20);
    ASSERT_EQ(f.m->QueueCellForFit(f.Cell(0, 0), 0), 1);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), 20);
}

TEST(TableFit, APassStopsAtACellThatLostItsFrameAndNeedsACaret)
{
    FitDoc f;
    f.SetText(f.Cell(0, 0), kLong);
    TCTableCell orphan;
    f.m->m_fitQueue = {f.Cell(0, 0), &orphan, f.Cell(1, 0)};
    EXPECT_EQ(f.m->FitQueuedCells(0, 1), 0);
    EXPECT_GT(f.Cell(0, 0)->GetHeight(), 1000); // fitted before the orphan
    EXPECT_EQ(f.m->m_fitQueue.size(), 3u);

    f.op.m_caret = nullptr;
    f.m->m_fitQueue = {f.Cell(1, 0)};
    EXPECT_EQ(f.m->FitQueuedCells(0, 1), 0);
    EXPECT_EQ(f.m->m_fitQueue.size(), 1u);
    f.m->m_operation = nullptr;
    EXPECT_EQ(f.m->FitQueuedCells(0, 1), 0);
    EXPECT_TRUE(f.m->m_fitQueue.empty());
}

TEST(TableFit, RefittingTablesDropsEmptyRowsAndFitsTheRest)
{
    FitDoc f;
    std::unique_ptr<TCTableRow> empty = TCTableRow::CreateWithCells(&f.t->GetRows(), 0);
    f.t->GetRows().InsertAfter(f.t->GetFirstRow(), empty.release());
    ASSERT_EQ(f.t->GetRowCount(), 3);
    const int32_t one = f.Need(f.Cell(0, 0));
    f.m->RefitTables(nullptr);
    EXPECT_EQ(f.t->GetRowCount(), 2);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), one);
    EXPECT_EQ(f.Cell(1, 0)->GetTop(), 1000 + one);
}
