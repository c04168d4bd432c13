// Cell range corners and selection snapshots against the table manager's grid and block
// selection (test slots standing in for the manager), over the pieces of a continued table; and
// ClearUndoHistory.
#include "table/cellrange.h"

#include <map>

#include <gtest/gtest.h>

#include "table/table.h"
#include "table/table_testing.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"
#include "undo/undomanager.h"

namespace {

// Two pieces of one table: rows 0-1 in the first, rows 2-3 in the second; the second column's
// cell of row 1 is cut by the page end and goes on in row 2.
struct TwoPieces {
    tabletest::ChainDoc d;
    CTable* first = nullptr;
    CTable* second = nullptr;
    std::map<const TCTableCell*, TCGridPosition> grid;
    TCTableManagerServices saved = TableManagerServices();

    TwoPieces()
    {
        first = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1000, 1000, 1000, 400), 8);
        second = d.Anchor(tabletest::MakeTableFrame(d.doc, d.page, 2, 2, 1000, 500, 1000, 400), 8);
        TCTableCell* cut = first->GetLastCell();
        cut->SetPieceState(TCTableCell::kFirstPiece);
        TCTableCell* rest = second->GetFirstRow()->GetLastCell();
        rest->SetPieceState(TCTableCell::kLastPiece);
        rest->GetFrame()->m_ownerFrameId = cut->GetFrame()->m_ownerFrameId = 4711;
        int row = 0;
        for (CTable* t : {first, second})
            for (TCTableRow* r = t->GetFirstRow(); r; r = r->GetNextRow(), ++row) {
                int column = 0;
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next, ++column) {
                    grid[c] = {row, column};
                    c->GetFrame()->m_margins = {column, row, column + 1, row + 1}; // its grid box
                }
            }
        TableManagerServices().getCellGridPos = [this](TCTableManager&, const TCTableCell* c, TCGridPosition& p) {
            auto it = grid.find(c);
            if (it == grid.end())
                return false;
            p = it->second;
            return true;
        };
        d.doc.GetTableManager()->m_operation = d.doc.GetZelOp();
    }
    ~TwoPieces()
    {
        d.doc.GetTableManager()->m_operation = nullptr;
        TableManagerServices() = saved;
    }
    void Select(std::vector<std::vector<TCFrame*>> sets)
    {
        TableManagerServices().blockSelection = [sets](TCTableManager&) { return sets; };
    }
};

TEST(CellRange, CornersComeFromTheCaretCellOrTheBlocksFirstAndLastCells)
{
    TwoPieces p;
    TCTableManager* manager = p.d.doc.GetTableManager();
    TCCellRangeInfo range;
    // No block: the caret's cell gives both corners.
    TCTableCell* caret = p.first->GetFirstRow()->GetNextRow()->GetFirstCell();
    TableManagerServices().getCurrentCell = [caret](TCTableManager&) { return caret; };
    ASSERT_EQ(range.Capture(manager, 0), 1);
    EXPECT_EQ(range.m_firstRow, 1);
    EXPECT_EQ(range.m_lastRow, 1);
    EXPECT_EQ(range.m_firstColumn, 0);
    EXPECT_EQ(range.m_lastColumn, 0);

    // A block ending in the later piece of a cut cell reports the cell's first piece.
    TCTableCell* rest = p.second->GetFirstRow()->GetLastCell();
    p.Select({{p.first->GetFirstCell()->GetFrame()}, {rest->GetFrame()}});
    ASSERT_EQ(range.Capture(manager, 0), 1);
    EXPECT_EQ(range.m_firstRow, 0);
    EXPECT_EQ(range.m_lastRow, 1);
    EXPECT_EQ(range.m_lastColumn, 1);

    // Without the manager's operation object, or a cell without a grid place: nothing.
    manager->m_operation = nullptr;
    EXPECT_EQ(range.Capture(manager, 0), 0);
    manager->m_operation = p.d.doc.GetZelOp();
    p.grid.clear();
    EXPECT_EQ(range.Capture(manager, 0), 0);
    EXPECT_EQ(range.Capture(nullptr, 0), 0);
}

TEST(CellRange, ASnapshotOverTwoPiecesCountsTheRowsOfTheFirst)
{
    TwoPieces p;
    TCTableManager* manager = p.d.doc.GetTableManager();
    TCTableRow* lastOfFirst = p.first->GetLastRow();
    TCTableRow* firstOfSecond = p.second->GetFirstRow();
    const std::vector<std::vector<TCFrame*>> sets = {
        {lastOfFirst->GetFirstCell()->GetFrame(), lastOfFirst->GetLastCell()->GetFrame()},
        {firstOfSecond->GetFirstCell()->GetFrame(), firstOfSecond->GetLastCell()->GetFrame()}};
    p.Select(sets);
    TCCellSelSnapshot snapshot;
    ASSERT_EQ(snapshot.Capture(manager), 1);
    EXPECT_EQ(snapshot.m_runCount, 2);
    ASSERT_EQ(snapshot.m_runs.size(), 2u);
    EXPECT_EQ(snapshot.m_runs[0].row, 1);
    EXPECT_EQ(snapshot.m_runs[1].row, 2);
    EXPECT_EQ(snapshot.m_runs[1].cell, 0);
    EXPECT_EQ(snapshot.m_runs[1].count, 2);
    // The runs' cells: the later piece of the cut cell is left out.
    ASSERT_EQ(snapshot.CaptureRuns(manager, &sets), 1);
    ASSERT_EQ(snapshot.m_cellLists.size(), 2u);
    EXPECT_EQ(snapshot.m_cellLists[1], std::vector<TCTableCell*>{firstOfSecond->GetFirstCell()});
    EXPECT_EQ(snapshot.CaptureRuns(manager, nullptr), 0);
    snapshot.Reset();
    EXPECT_EQ(snapshot.m_runCount, 0);
    EXPECT_TRUE(snapshot.m_cellLists.empty());
    p.Select({});
    EXPECT_EQ(snapshot.Capture(manager), 0);
}

TEST(CellRange, ClearUndoHistoryEmptiesTheDocumentsStacks)
{
    tabletest::ChainDoc d;
    auto record = std::make_unique<TCUndoRecord>();
    ASSERT_EQ(d.doc.m_undoManager->PushAction(8560, record), 1);
    ASSERT_EQ(d.doc.m_undoManager->CanUndo(), 1);
    EXPECT_EQ(ClearUndoHistory(nullptr, nullptr), 0);
    EXPECT_EQ(ClearUndoHistory(&d.doc, nullptr), 1);
    EXPECT_EQ(d.doc.m_undoManager->CanUndo(), 0);
}

} // namespace
