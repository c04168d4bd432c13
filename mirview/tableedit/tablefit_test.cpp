/*
 * Checks that a table row's height follows the text in its cells, growing and shrinking, and that
 * locked tables stay put. One fixture builds a bare document with its own operation object and
 * table manager and asks for each fit directly. The other opens a full document, builds a table in
 * the text flow and lets typing, caret moves and relayout trigger the fit. Expected heights mostly
 * come from measuring the cell's content, so they don't depend on font metrics. Both fixtures
 * reset their table manager before the tables it works on are destroyed.
 */
#include <gtest/gtest.h>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "table/table_testing.h"
#include "tableedit/tableframes.h"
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
    // The destructor body runs before the members and the ChainDoc base are destroyed, so Reset
    // still finds the operation object, the caret and the table alive.
    ~FitDoc() { m->Reset(); }

    TCTableCell* Cell(int row, int column) const { return CellAt(t, row, column); }
    // Replaces the cell's text (one paragraph) and composes it.
    void SetText(TCTableCell* c, const QString& text)
    {
        // The first line is kept and refilled, so the cell must already hold at least one line.
        // The lines after it are deleted, and the new text gets its own closing newline.
        TCLine* line = c->GetFrame()->GetFirstLine();
        while (TCLine* next = c->GetFrame()->GetLineList()->GetNext(line))
            c->GetFrame()->GetLineList()->RemoveAndDelete(next);
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(text + QStringLiteral("\n"), 0, 0);
        line->SetLineFlag(6, 3);
        ReflowFrame(&doc, c->GetFrame());
    }
    // Measures what the cell needs now, whatever its present height, so it has to be called again
    // after each change of text.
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
    // The one-line need must lie between the 20-twip floor and the starting 1000, otherwise
    // neither growth nor shrinkage would show below.
    ASSERT_GT(one, 20);
    ASSERT_LT(one, 1000);

    f.SetText(f.Cell(0, 0), kLong);
    const int32_t tall = f.Need(f.Cell(0, 0));
    ASSERT_GT(tall, 1000);
    // The call fits at once: the new heights are read straight after it and the queue is already
    // empty again.
    ASSERT_EQ(f.m->QueueCellForFit(f.Cell(0, 0), 0), 1);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), tall);
    EXPECT_EQ(f.Cell(0, 1)->GetHeight(), tall); // the edge under both cells moved
    // The first row starts at y 1000, so the second row's top is 1000 plus the new height of the
    // first.
    EXPECT_EQ(f.Cell(1, 0)->GetTop(), 1000 + tall);
    EXPECT_TRUE(f.m->m_fitQueue.empty());

    // The neighbour now holds two lines' worth; the text of the first goes back to one word.
    f.SetText(f.Cell(0, 1), QStringLiteral("two words wrap here"));
    const int32_t fuller = f.Need(f.Cell(0, 1));
    // The neighbour's need has to fall strictly between the other two. Only then can the shrink be
    // seen to stop at the neighbour's text and not at the single word.
    ASSERT_GT(fuller, one);
    ASSERT_LT(fuller, tall);
    f.SetText(f.Cell(0, 0), QStringLiteral("a"));
    ASSERT_EQ(f.m->QueueCellForFit(f.Cell(0, 0), 0), 1);
    // On its own the first cell would go back to the one-line height, but the edge is shared and
    // the fuller neighbour holds it.
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), fuller);
    EXPECT_EQ(f.Cell(1, 0)->GetTop(), 1000 + fuller);
}

TEST(TableFit, DeferredLayoutRefitsThroughTheSlotAndALockedTableKeepsItsHeights)
{
    InstallDocumentServices();
    FitDoc f;
    // The slot is filled by InstallDocumentServices; calling it while empty would make the next
    // steps meaningless, hence the fatal check.
    ASSERT_TRUE(FlowServices().refitCell);
    f.SetText(f.Cell(1, 1), kLong);
    EXPECT_TRUE(FlowServices().refitCell(&f.doc, f.Cell(1, 1)->GetFrame()));
    EXPECT_EQ(f.Cell(1, 1)->GetHeight(), f.Need(f.Cell(1, 1)));
    EXPECT_GT(f.Cell(1, 1)->GetHeight(), 1000);

    f.t->m_flags |= CTable::kLocked;
    f.SetText(f.Cell(0, 0), kLong);
    // For a locked table the slot reports false, while the direct call below still returns 1. In
    // both cases the height stays at 1000 although the text needs more.
    EXPECT_FALSE(FlowServices().refitCell(&f.doc, f.Cell(0, 0)->GetFrame()));
    ASSERT_EQ(f.m->QueueCellForFit(f.Cell(0, 0), 0), 1);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), 1000);
}

TEST(TableFit, AnEmptyCellShrinksToTwentyTwips)
{
    FitDoc f;
    // Both cells of the row lose their lines and insets, because a neighbour with content would
    // hold the shared edge up.
    for (int c = 0; c < 2; ++c) {
        f.Cell(0, c)->GetFrame()->GetLineList()->DeleteAll();
        f.Cell(0, c)->GetFrame()->m_insets = {0, 0, 0, 0};
    }
    // The first row runs from 1000 to 1200, and the second row's tops move to 1200 as well so that
    // the two rows still share one edge.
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
    // A default-constructed cell has no frame, which is what ends the pass halfway through the
    // queue.
    TCTableCell orphan;
    f.m->m_fitQueue = {f.Cell(0, 0), &orphan, f.Cell(1, 0)};
    EXPECT_EQ(f.m->FitQueuedCells(0, 1), 0);
    EXPECT_GT(f.Cell(0, 0)->GetHeight(), 1000); // fitted before the orphan
    // A pass that stops early leaves the whole queue in place, including the cell already fitted.
    EXPECT_EQ(f.m->m_fitQueue.size(), 3u);

    // The two missing pieces end differently: without a caret the pass returns 0 and keeps the
    // queue, without an operation object it returns 0 and empties it.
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
    // The row list takes over the released row. It sits between the two real rows, so Cell(1, 0)
    // means the old second row again only once the empty one is gone.
    f.t->GetRows().InsertAfter(f.t->GetFirstRow(), empty.release());
    ASSERT_EQ(f.t->GetRowCount(), 3);
    const int32_t one = f.Need(f.Cell(0, 0));
    f.m->RefitTables(nullptr);
    EXPECT_EQ(f.t->GetRowCount(), 2);
    // Every cell holds one short word, so no neighbour keeps the first row above the one-line
    // height.
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), one);
    EXPECT_EQ(f.Cell(1, 0)->GetTop(), 1000 + one);
}

namespace {

// A new document whose first body line holds a 2 × 2 table in the text flow, built with the
// program's defaults, and the document's own operation object with a text caret.
struct TypingDoc {
    std::unique_ptr<CZelDoc> doc;
    TCFrame* tableFrame = nullptr;
    CTable* t = nullptr;

    TypingDoc()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        doc = std::make_unique<CZelDoc>();
        // The fatal gtest checks cannot be used in a constructor, so a failure here is recorded
        // and construction goes on.
        EXPECT_TRUE(doc->OnNewDocument());
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        TCFrame* body = page->GetFirstFrame();
        // A height of 800 over two rows gives the 400-twip rows the tests start from, and a width
        // of 3000 gives columns of 1500.
        const TRect r{body->m_rect.left, body->m_rect.top, body->m_rect.left + 3000, body->m_rect.top + 800};
        tableFrame = BuildTableFrame(doc.get(), page, nullptr, doc->GetTableManager()->NextTableId(), r, 2, 2, 0, 0,
                                     nullptr);
        tableFrame->m_flags |= 0x100; // in the text flow
        doc->GetBodyAnchoredFrames()->AddFrame(tableFrame, TCFrame::kNoZOrder);
        tableFrame->SetAnchor(body->GetFirstLine(), 0);
        // The body is composed after the table is anchored to its first line, and the cells after
        // that, each in its own frame.
        ReflowFrame(doc.get(), body);
        t = TableOfFrame(tableFrame);
        t->ForEachCell([&](TCTableCell* c) { ReflowFrame(doc.get(), c->GetFrame()); });
        Op()->m_mouseMode = 1;
        doc->m_caret->SetOwner(Op(), false);
    }
    ~TypingDoc()
    {
        if (doc && doc->GetTableManager())
            doc->GetTableManager()->Reset();
    }
    TCZelOp* Op() const { return doc->GetZelOp(); }
    TCTableCell* Cell(int row, int column) const { return CellAt(t, row, column); }
    void Type(const QString& text) const
    {
        // Sends one OnChar per UTF-16 unit, with the keyboard flag object living for just that
        // character, so each key press runs its own relayout and fit.
        for (QChar ch : text) {
            TCScopedEditFlag dispatch(EditState().keyboardDispatch, true);
            Op()->OnChar(ch.unicode(), 1);
        }
    }
    int32_t Need(TCTableCell* c) const
    {
        return MeasureCellContentHeight(doc.get(), tableFrame->GetPage(), tableFrame, c->GetFrame(), 1);
    }
};

} // namespace

TEST(TableFit, TypingIntoACellGrowsItsRowAndBackspacesShrinkItAgain)
{
    TypingDoc d;
    TCTableCell* c = d.Cell(0, 0);
    ASSERT_EQ(c->GetHeight(), 400);
    d.doc->m_caret->SetPosition(c->GetFrame()->GetFirstLine(), 0, TCCaret::kText);
    d.Type(kLong);
    const int32_t tall = d.Need(c);
    ASSERT_GT(tall, 400);
    // No fit is asked for here; the height has to follow from the typing alone.
    EXPECT_EQ(c->GetHeight(), tall);
    EXPECT_EQ(d.Cell(0, 1)->GetHeight(), tall) << "the edge under the whole row moved";
    EXPECT_EQ(d.Cell(1, 0)->GetTop(), c->GetBottom());
    // The second row is pushed down by the growth, not squeezed.
    EXPECT_EQ(d.Cell(1, 0)->GetHeight(), 400);
    for (TCLine* l = c->GetFrame()->GetFirstLine(); l; l = c->GetFrame()->GetLineList()->GetNext(l))
        EXPECT_NE(l->GetY(), -1) << "every line of the cell is laid out";
    EXPECT_EQ(d.doc->GetTableManager()->m_currentTable, d.t) << "the edited table became current";

    // Backspace over the text: the edge rises with it, to what one line needs.
    d.Type(QString(kLong.size(), QChar(8)));
    EXPECT_EQ(c->GetHeight(), d.Need(c));
    // The starting height is no lower limit: one line needs less than 400, so the row ends up
    // smaller than it was built.
    EXPECT_LT(c->GetHeight(), 400);
    EXPECT_EQ(d.Cell(1, 0)->GetTop(), c->GetBottom());

    // A locked table keeps its heights while its text grows.
    d.t->m_flags |= CTable::kLocked;
    const int32_t kept = c->GetHeight();
    d.Type(kLong);
    EXPECT_EQ(c->GetHeight(), kept);
}

TEST(TableFit, AFittedCellLaidOutAgainByTheComposerAloneKeepsEveryLine)
{
    TypingDoc d;
    TCTableCell* c = d.Cell(0, 0);
    d.doc->m_caret->SetPosition(c->GetFrame()->GetFirstLine(), 0, TCCaret::kText);
    d.Type(kLong);
    const int32_t fitted = c->GetHeight();
    ASSERT_EQ(fitted, d.Need(c));
    TCLineList* lines = c->GetFrame()->GetLineList();
    // Keeps the line positions the fit produced; a line that no longer found room on the second
    // layout would show up as a different value.
    std::vector<int32_t> ys;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
        ys.push_back(l->GetY());
    ASSERT_GT(ys.size(), 2u);
    // The fit leaves out the spacing below the last line; without any the case shows nothing.
    ASSERT_GT(GetLineSpacingExtra(d.doc.get(), lines->GetLast(), false), 0);

    RecomposeFrameLines(d.doc.get(), c->GetFrame());
    std::vector<int32_t> again;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
        again.push_back(l->GetY());
    EXPECT_EQ(again, ys) << "the last line stays in the cell it was fitted to";
    EXPECT_EQ(c->GetHeight(), fitted);
}

TEST(TableFit, AnOverflowingCellLaidOutAgainByItsFrameIsFittedThroughTheSlot)
{
    TypingDoc d;
    TCTableCell* c = d.Cell(1, 1);
    TCLine* line = c->GetFrame()->GetFirstLine();
    // Inserting into the nodes directly bypasses the typing path, so nothing has fitted the cell
    // yet.
    line->GetNodes()->InsertText(kLong, line->GetCharNode(0)->attr, 0);
    ReflowFrame(d.doc.get(), c->GetFrame()); // the composer alone stops at the cell's bottom
    ASSERT_EQ(c->GetHeight(), 400);
    d.Op()->GetTableManager(); // bound to the document's engine, as a view's is in the program
    EXPECT_EQ(d.Op()->RelayoutFrame(c->GetFrame(), 0), 1);
    EXPECT_EQ(c->GetHeight(), d.Need(c));
    EXPECT_GT(c->GetHeight(), 400);
}

TEST(TableFit, SelectedCellsAreFittedThroughTheirFirstPiecesAndRowsSharingATopBecomeOne)
{
    FitDoc f;
    ASSERT_EQ(f.m->SelectTable(3, f.t->GetFrame(), 0, 0, 0), 1);
    f.SetText(f.Cell(0, 0), kLong);
    f.SetText(f.Cell(1, 1), kLong);
    // The cell's text needs more than 1000, so an unchanged height can only come from the piece
    // state.
    f.Cell(1, 1)->SetPieceState(TCTableCell::kMiddlePiece);
    std::vector<std::unique_ptr<TCSelectionSet>> runs;
    runs.push_back(std::make_unique<TCSelectionSet>());
    runs.back()->AddTail(f.Cell(0, 0)->GetFrame());
    runs.back()->AddTail(f.Cell(1, 1)->GetFrame());
    f.m->QueueSelectedCellsForFit(runs, 0);
    EXPECT_EQ(f.Cell(0, 0)->GetHeight(), f.Need(f.Cell(0, 0)));
    EXPECT_EQ(f.Cell(1, 1)->GetHeight(), 1000) << "a middle piece follows its first piece";
    // Row lines are stored relative to the top of the table frame, so the last one is the distance
    // from there to the bottom of the last row.
    EXPECT_EQ(f.m->m_rowLines.back(), f.Cell(1, 0)->GetBottom() - f.t->GetFrame()->m_rect.top);
    runs.back()->RemoveAll(false);
    f.Cell(1, 1)->SetPieceState(TCTableCell::kWhole);

    // The second row split in two rows at one top, and an empty row: one row of two cells.
    TCTableRow* second = f.Cell(1, 0)->GetRow();
    TCTableCell* right = f.Cell(1, 1);
    // The cell is only unlinked from its row. It keeps its frame, and with it the top that lets
    // the two rows be recognised as one.
    second->RemoveCell(right);
    std::unique_ptr<TCTableRow> split = TCTableRow::CreateWithCells(&f.t->GetRows(), 0);
    split->AddCell(right);
    f.t->GetRows().InsertAfter(second, split.release());
    f.t->GetRows().AddTail(TCTableRow::CreateWithCells(&f.t->GetRows(), 0).release());
    // First row, second row with its left cell, split row with the right cell, and the empty row.
    ASSERT_EQ(f.t->GetRowCount(), 4);
    f.m->RemoveEmptyRows(f.t);
    EXPECT_EQ(f.t->GetRowCount(), 2);
    EXPECT_EQ(second->GetCellCount(), 2);
    EXPECT_EQ(second->GetLastCell(), right);
}

TEST(TableFit, TheCaretEnteringACellMakesItsTableCurrentAndLeavingTheTableLeavesNone)
{
    TypingDoc d;
    TCCaret& caret = *d.doc->m_caret;
    TCTableManager* m = d.Op()->GetTableManager();
    ASSERT_EQ(m->m_currentTable, nullptr);
    caret.SetPosition(d.Cell(1, 1)->GetFrame()->GetFirstLine(), 0, TCCaret::kText, false, true);
    EXPECT_EQ(m->m_currentTable, d.t);
    EXPECT_EQ(m->GetCurrentCell(), d.Cell(1, 1));
    // The line the table is anchored to belongs to the body, so placing the caret there takes it
    // out of the table.
    TCLine* body = d.tableFrame->m_anchorLine;
    ASSERT_NE(body, nullptr);
    caret.SetPosition(body, body->GetCharCount() - 1, TCCaret::kText, false, true);
    EXPECT_EQ(m->m_currentTable, nullptr);
    // With no current table the stored id is -1.
    EXPECT_EQ(m->m_currentTableId, -1);
}
