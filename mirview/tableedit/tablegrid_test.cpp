/*
 * Exercises the table grid and the table manager on small documents built in memory, from line
 * positions to cell names, pieces of split tables, pen strokes and block selections. A test
 * anchors a table, usually selects it through the manager, which builds the row and column lines,
 * and then compares lines, spans, names or pointers with hand-worked values. Lines count from the
 * table frame's corner in sorted order, and a cell's place is an index into them. Where a table is
 * split, two row numberings exist side by side: grid lines, which skip a row made up of continued
 * pieces, and rows counted through the chain, which include it. Tests that move or split cells
 * call BuildGrid again before they read the lines.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "editing/editservices.h"
#include "editing/macrohooks_testing.h"
#include "editing/zelop.h"
#include "model/modelhooks.h"
#include "model/textatt.h"
#include "table/cellrange.h"
#include "table/table_testing.h"
#include "tableedit/cellnames.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tablemanagerinstall.h"

using namespace tabletest;

namespace {

using Lines = std::vector<int32_t>;

// A chain document whose manager is bound to an operation object of its own.
struct Bound : ChainDoc {
    // Being a member here, the operation object is destroyed before the document in the base class
    // that it points to.
    TCZelOp op;
    TCTableManager* m = nullptr;
    Bound()
    {
        // The document must be set before the manager is asked for: an operation without one gets
        // a null manager. The manager belongs with the document, so a second operation on the same
        // document receives the same pointer.
        op.m_document = &doc;
        m = op.GetTableManager();
    }
    // Selects the piece that is passed in, not the start of its chain, because the frame goes
    // along with the shared id. Returns 1 on success, and the grid is then built for the whole
    // chain.
    int Select(CTable* t) { return m->SelectTable(t->GetTableId(), t->GetFrame(), 0, 0, 0); }
};

TCTableCell* Cell(CTable* t, int row, int cell) { return CellAt(t, row, cell); }

// Three pieces of one table with one heading row (300 high): cell c runs over all three pieces,
// cell d over the first two. Page y of the frames: 1000, 3000, 5000; every later piece leaves the
// heading's height free at its top.
//   piece 1: heading row, a row, c1 | d1 (first pieces)
//   piece 2: c2 (middle) | d2 (last), then h beside c2
//   piece 3: c3 (last) | f
struct ThreePieces : Bound {
    CTable* p1;
    CTable* p2;
    CTable* p3;
    TCTableCell *c1, *c2, *c3, *d1, *d2, *h, *f;

    static void Place(TCTableCell* c, const TRect& r) { c->GetFrame()->m_rect = r; }

    ThreePieces()
    {
        p1 = Anchor(MakeTableFrame(doc, page, 3, 2, 0, 1000, 1000, 300), 9);
        p1->m_headingRows = 1;
        c1 = Cell(p1, 2, 0);
        d1 = Cell(p1, 2, 1);
        c1->SetPieceState(TCTableCell::kFirstPiece);
        d1->SetPieceState(TCTableCell::kFirstPiece);
        // A first piece names its own frame as owner; the later pieces of the same cell then carry
        // that same id, which is what links c2 and c3 to c1, and d2 to d1.
        c1->GetFrame()->m_ownerFrameId = c1->GetFrame()->m_id;
        d1->GetFrame()->m_ownerFrameId = d1->GetFrame()->m_id;

        p2 = Anchor(MakeTableFrame(doc, page, 2, 2, 0, 3300, 1000, 300), 9);
        // The rows were made from 3300 down, so the frame is widened upwards to 3000. Those 300
        // units are the heading's room, and the two rows of 300 end at 3900.
        p2->GetFrame()->m_rect = {0, 3000, 2000, 3900};
        p2->m_headingRows = 1;
        c2 = Cell(p2, 0, 0);
        d2 = Cell(p2, 0, 1);
        h = Cell(p2, 1, 1);
        // The second row's left place is taken by c2, which is stretched over both rows below, so
        // the cell made there has to go. RemoveCell unlinks it and the caller deletes it.
        // Afterwards h is the first cell of its row although it stands in column 1.
        TCTableCell* covered = Cell(p2, 1, 0);
        covered->GetRow()->RemoveCell(covered);
        delete covered;
        c2->SetPieceState(TCTableCell::kMiddlePiece);
        d2->SetPieceState(TCTableCell::kLastPiece);
        Place(c2, {0, 3300, 1000, 3900});
        c2->GetFrame()->m_ownerFrameId = c1->GetFrame()->m_id;
        d2->GetFrame()->m_ownerFrameId = d1->GetFrame()->m_id;

        p3 = Anchor(MakeTableFrame(doc, page, 1, 2, 0, 5300, 1000, 300), 9);
        p3->GetFrame()->m_rect = {0, 5000, 2000, 5600};
        p3->m_headingRows = 1;
        c3 = Cell(p3, 0, 0);
        f = Cell(p3, 0, 1);
        c3->SetPieceState(TCTableCell::kLastPiece);
        c3->GetFrame()->m_ownerFrameId = c1->GetFrame()->m_id;
    }
};

} // namespace

// Cells are 250 by 400 with the frame at 500, 1000, so cell (1, 2) starts at page x 1000 and has
// its box at 500 to 750 across and 400 to 800 down. The far right and bottom edges add one closing
// line to each list.
TEST(TableGrid, OnePieceGivesALineWhereRowsAndCellsStart)
{
    Bound d;
    CTable* t = d.Anchor(MakeTableFrame(d.doc, d.page, 3, 4, 500, 1000, 250, 400), 3);
    ASSERT_EQ(d.Select(t), 1);
    EXPECT_EQ(d.m->m_rowLines, (Lines{0, 400, 800, 1200}));
    EXPECT_EQ(d.m->m_columnLines, (Lines{0, 250, 500, 750, 1000}));
    EXPECT_EQ(*Cell(t, 1, 2)->GetGridBox(), (TRect{500, 400, 750, 800}));

    // A cell merged over the first two columns of the middle row: still one line at 250.
    TCTableCell* merged = Cell(t, 1, 0);
    TCTableCell* covered = Cell(t, 1, 1);
    merged->GetRow()->RemoveCell(covered);
    delete covered;
    merged->GetFrame()->m_rect.right = 1000;
    ASSERT_EQ(d.m->BuildGrid(1), 1);
    EXPECT_EQ(d.m->m_columnLines, (Lines{0, 250, 500, 750, 1000}));

    // Grid positions: a top between two lines gives the upper one; spans over the lines.
    TCGridPosition p;
    ASSERT_EQ(d.m->GetCellGridPos(p, Cell(t, 2, 3)), 1);
    EXPECT_EQ((std::pair{p.row, p.column}), (std::pair{2, 3}));
    Cell(t, 2, 3)->GetFrame()->m_rect.top += 100;
    ASSERT_EQ(d.m->GetCellGridPos(p, Cell(t, 2, 3)), 1);
    EXPECT_EQ(p.row, 2);
    int first = -1, last = -1;
    EXPECT_EQ(d.m->GetCellColumnSpan(merged, first, last), 1);
    EXPECT_EQ((std::pair{first, last}), (std::pair{0, 2}));
    EXPECT_EQ(d.m->GetCellRowSpan(merged, first, last), 1);
    EXPECT_EQ((std::pair{first, last}), (std::pair{1, 2}));

    // Corners: a cell starts there, or nothing does; the last lines start no cell.
    EXPECT_EQ(d.m->GetCellAtGridLines(1, 0), merged);
    EXPECT_EQ(d.m->GetCellAtGridLines(1, 1), nullptr);
    EXPECT_EQ(d.m->GetCellAtGridLines(0, 3), Cell(t, 0, 3));
    EXPECT_EQ(d.m->GetCellAtGridLines(3, 0), nullptr);
    EXPECT_EQ(d.m->GetCellAtGridLines(0, 4), nullptr);
    EXPECT_EQ(d.m->GetCellAtGridLines(-1, 0), nullptr);
}

// The lines are signed distances from the frame: 800 - 1000 = -200. With just one row no cell
// starts at the frame's own edge any more, so there is no line at 0.
TEST(TableGrid, ALineLeftOfTheFrameSortsFirst)
{
    Bound d;
    CTable* t = d.Anchor(MakeTableFrame(d.doc, d.page, 1, 2, 1000, 1000, 500, 300), 3);
    Cell(t, 0, 0)->GetFrame()->m_rect.left = 800; // reaches 200 left of its frame
    ASSERT_EQ(d.Select(t), 1);
    EXPECT_EQ(d.m->m_columnLines, (Lines{-200, 500, 1000}));
}

// The middle cell has no width. It is removed from the row in the normal case and kept while an
// import is running, yet the lines come out the same: a cell without width starts no line at 300,
// and the first cell's end there does not make one either.
TEST(TableGrid, EmptyCellsGoUnlessAnHtmlImportBuildsTheTable)
{
    for (bool importing : {false, true}) {
        Bound d;
        CTable* t = d.Anchor(MakeTableFrame(d.doc, d.page, 1, 3, 0, 0, 300, 300), 3);
        TCTableCell* thin = Cell(t, 0, 1);
        thin->GetFrame()->m_rect.right = thin->GetFrame()->m_rect.left;
        // The flag is global, so it is put back before the first assertion. A failing ASSERT
        // leaves the test function at once and would otherwise carry the import state into later
        // tests.
        const bool was = TableHtmlImportRunning();
        TableHtmlImportRunning() = importing;
        const int selected = d.Select(t);
        TableHtmlImportRunning() = was;
        ASSERT_EQ(selected, 1);
        EXPECT_EQ(t->GetFirstRow()->GetCellCount(), importing ? 3 : 2) << importing;
        EXPECT_EQ(d.m->m_columnLines, (Lines{0, 600, 900})) << importing;
    }
}

// Piece 2 starts at 900 in the stack, where c2 and d2 merely continue, and h starts at 1200; f
// follows at 1500. The result is the same whichever piece is selected, since the grid is built
// from the first one.
TEST(TableGrid, APieceChainStacksItsPiecesWithTheHeadingCountedOnce)
{
    ThreePieces d;
    ASSERT_EQ(d.Select(d.p2), 1);
    EXPECT_EQ(d.m->m_firstTablePiece, d.p1);
    // Piece 2's first row is all continued pieces: no line at 900.
    EXPECT_EQ(d.m->m_rowLines, (Lines{0, 300, 600, 1200, 1500, 1800}));
    EXPECT_EQ(d.m->m_columnLines, (Lines{0, 1000, 2000}));
    // The first piece's box reaches over all three pieces.
    EXPECT_EQ(*d.c1->GetGridBox(), (TRect{0, 600, 1000, 1800}));
    // Cell d has 300 in the first piece and 300 in the second, so the box of its first piece runs
    // from 600 to 1200.
    EXPECT_EQ(*d.d1->GetGridBox(), (TRect{1000, 600, 2000, 1200}));

    TCGridPosition p;
    ASSERT_EQ(d.m->GetCellGridPos(p, d.c3), 1); // a last piece answers for its first
    EXPECT_EQ((std::pair{p.row, p.column}), (std::pair{2, 0}));
    ASSERT_EQ(d.m->GetCellGridPos(p, d.h), 1);
    EXPECT_EQ((std::pair{p.row, p.column}), (std::pair{3, 1}));
    int first = -1, last = -1;
    EXPECT_EQ(d.m->GetCellRowSpan(d.c2, first, last), 1);
    EXPECT_EQ((std::pair{first, last}), (std::pair{2, 5}));

    EXPECT_EQ(d.m->GetCellAtGridLines(2, 0), d.c1);
    EXPECT_EQ(d.m->GetCellAtGridLines(3, 1), d.h);
    EXPECT_EQ(d.m->GetCellAtGridLines(3, 0), nullptr);
    EXPECT_EQ(d.m->GetCellAtGridLines(4, 1), d.f);

    // Rows over the chain.
    EXPECT_EQ(d.m->CountRowsInChain(d.p3), 6);
    EXPECT_EQ(d.m->GetRowIndexInChain(d.p3->GetFirstRow()), 5);
    EXPECT_EQ(d.m->CountRowsBefore(d.p3->GetFirstRow()), 5);
    EXPECT_EQ(d.m->PrevRowInChain(d.p2->GetFirstRow()), d.p1->GetLastRow());
    EXPECT_EQ(d.m->NextRowInChain(d.p1->GetLastRow()), d.p2->GetFirstRow());
    EXPECT_EQ(d.m->NextRowInChain(d.p3->GetLastRow()), nullptr);
    EXPECT_EQ(d.m->GetMaxCellsPerRow(d.p2), 2);
    // This lookup takes a chain row and the cell's ordinal in that row, not a column line. Row 4
    // is piece 2's second row, and h is cell 0 there because the covered cell was taken out. Row 6
    // is past the end and gives null.
    EXPECT_EQ(d.m->GetCellAtGrid(4, 0), d.h);
    EXPECT_EQ(d.m->GetCellAtGrid(6, 0), nullptr);
    EXPECT_EQ(d.m->GetStartCellAtGrid(3, 0), d.h); // piece 2's first row starts no cell
    EXPECT_EQ(d.m->GetRowAt(d.p1, 3, 1), d.h->GetRow());
    TCGridPosition at;
    ASSERT_EQ(d.m->GetCellPositionInto(d.f, at), 1);
    EXPECT_EQ((std::pair{at.row, at.column}), (std::pair{5, 1}));
    EXPECT_EQ(d.m->CountDistinctCellLefts(d.p3), 2);
}

// Success replaces the current table, while a refused call leaves it as it was. Whether the
// calculation state is set up afresh depends on the chain, not on the piece.
TEST(TableManager, SelectingTablesKeepsTheCurrentOneOnFailureAndTheCalculationState)
{
    ThreePieces d;
    TCMacroCapture recorded;
    Cell(d.p1, 1, 0)->SetFormulaAndFormat(QStringLiteral("=A1"), QString());
    ASSERT_EQ(d.Select(d.p1), 1);
    EXPECT_EQ(d.m->m_calculation, 1);
    EXPECT_EQ(d.m->m_currentTableId, 9);
    ASSERT_EQ(recorded.Ids(), std::vector<int>{8292}) << "a macro being recorded selects the table";
    EXPECT_EQ(recorded.actions[0].numbers.back(), 9);

    // A frame whose table carries another id, a negative id, a frame that is no table.
    EXPECT_EQ(d.m->SelectTable(4, d.p3->GetFrame(), 0, 0, 0), 0);
    EXPECT_EQ(d.m->SelectTable(-1, d.p3->GetFrame(), 0, 0, 0), 0);
    EXPECT_EQ(d.m->SelectTable(9, d.c1->GetFrame(), 0, 0, 0), 0);
    EXPECT_EQ(d.m->m_currentTable, d.p1);

    // Another piece of the chain: the calculation state stays.
    d.m->m_rangeText = QStringLiteral("A1:B2");
    ASSERT_EQ(d.Select(d.p3), 1);
    EXPECT_EQ(d.m->m_currentTable, d.p3);
    EXPECT_EQ(d.m->m_calculation, 1);
    EXPECT_EQ(d.m->m_rangeText, QStringLiteral("A1:B2"));
    EXPECT_EQ(recorded.Ids().size(), 1u) << "another piece of the chain records nothing";

    // By id and by a cell frame.
    d.m->EndCellSelection(0);
    EXPECT_EQ(d.m->m_currentTable, nullptr);
    EXPECT_EQ(d.m->m_currentTableId, -1);
    // An id is shared by the whole chain, so selecting by it yields the first piece, even though
    // piece 3 was current before. Selecting by a cell's frame yields the piece that holds the
    // cell.
    ASSERT_EQ(d.m->SelectTableById(9, 0, 0), 1);
    EXPECT_EQ(d.m->m_currentTable, d.p1);
    EXPECT_EQ(d.m->SelectTableById(77, 0, 0), 0);
    d.m->EndCellSelection(0);
    ASSERT_EQ(d.m->SelectTableOfCellFrame(d.h->GetFrame()), 1);
    EXPECT_EQ(d.m->m_currentTable, d.p2);
    EXPECT_EQ(d.m->SelectTableOfCellFrame(d.p2->GetFrame()), 0);

    // Bit 3 of the first piece's flags: selected without calculation.
    d.m->EndCellSelection(0);
    // The formula set at the top is still there, so the 0 comes from the flag. It is set on piece
    // 1 while piece 2 is selected, which shows that the first piece decides for the chain.
    d.p1->m_flags |= TCTableManager::kNoCalculationFlag;
    ASSERT_EQ(d.Select(d.p2), 1);
    EXPECT_EQ(d.m->m_calculation, 0);

    // Unbound or without a document: nothing.
    TCTableManager unbound;
    EXPECT_EQ(unbound.SelectTable(9, d.p1->GetFrame(), 0, 0, 0), 0);
    EXPECT_EQ(unbound.BuildGrid(1), 0);
    EXPECT_EQ(unbound.GetCellAtGridLines(0, 0), nullptr);
    EXPECT_EQ(unbound.CountRowsInChain(d.p1), -1);
}

// Asking for the manager has a side effect: it binds the manager to the operation that asked. The
// last successful request here also leaves it bound to d.op, which outlives the second operation.
TEST(TableManager, TwoViewsWorkThroughWhicheverAskedLast)
{
    Bound d;
    TCZelOp second;
    second.m_document = &d.doc;
    EXPECT_EQ(second.GetTableManager(), d.m);
    EXPECT_EQ(d.m->m_operation, &second);
    EXPECT_EQ(d.op.GetTableManager(), d.m);
    EXPECT_EQ(d.m->m_operation, &d.op);
    TCZelOp none;
    EXPECT_EQ(none.GetTableManager(), nullptr);
}

TEST(TableManager, SlotsAnswerFromTheManager)
{
    InstallDocumentServices();
    ThreePieces d;
    const TCEditingServices& e = EditingServices();
    // The slots are function pointers filled in by the install call, so they are checked before
    // the first one is called.
    ASSERT_TRUE(e.selectTable && e.hasActiveTable && e.currentTableRect && e.cellAddress && e.forgetActiveTable);
    EXPECT_FALSE(e.hasActiveTable(*d.m));
    ASSERT_EQ(e.selectTable(*d.m, d.p2->GetFrame(), 0, 1, 0), 1);
    EXPECT_TRUE(e.hasActiveTable(*d.m));
    TRect r{};
    ASSERT_TRUE(e.currentTableRect(*d.m, r));
    // This is the rectangle of the selected piece alone, in page coordinates and with the
    // heading's room included, not the box of the chain.
    EXPECT_EQ(r, (TRect{0, 3000, 2000, 3900}));
    int row = -1, cell = -1;
    ASSERT_TRUE(e.cellAddress(d.f->GetFrame(), row, cell));
    // A cell address uses chain rows, hence 5 for f. A frame that holds a table instead of a cell
    // has no address and gives false.
    EXPECT_EQ((std::pair{row, cell}), (std::pair{5, 1}));
    EXPECT_FALSE(e.cellAddress(d.p1->GetFrame(), row, cell));

    const TCTableManagerServices& t = TableManagerServices();
    std::vector<int32_t> columns, rows;
    ASSERT_TRUE(t.gridLines(*d.m, columns, rows));
    EXPECT_EQ(rows, (Lines{0, 300, 600, 1200, 1500, 1800}));
    TCGridPosition p;
    ASSERT_TRUE(t.getCellGridPos(*d.m, d.h, p));
    EXPECT_EQ(p.row, 3);
    // The same cell h lies on grid row 3 but has four rows before it, because piece 2's first row
    // starts no grid line and still counts as a row.
    EXPECT_EQ(t.countRowsBefore(*d.m, d.h->GetRow()), 4);
    e.forgetActiveTable(*d.m);
    EXPECT_FALSE(e.hasActiveTable(*d.m));
    EXPECT_FALSE(t.gridLines(*d.m, columns, rows));
}

// The library counts columns from 1 and the code from 0, so expected[c] is the name of column c. A
// thousand columns reach names of one, two and three letters: index 25 is Z, 26 is AA and 702 is
// AAA.
TEST(CellNames, ColumnLettersAgreeWithASpreadsheetLibrary)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("from openpyxl.utils import get_column_letter as g\n"
                                                   "print(' '.join(g(i) for i in range(1, 1001)))")});
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    const QStringList expected = QString::fromLatin1(py.readAllStandardOutput()).trimmed().split(u' ');
    ASSERT_EQ(expected.size(), 1000);

    // A grid 1000 columns wide and 3 rows high.
    Bound d;
    CTable* t = d.Anchor(MakeTableFrame(d.doc, d.page, 3, 1000, 0, 0, 10, 300), 1);
    ASSERT_EQ(d.Select(t), 1);
    ASSERT_EQ(d.m->m_columnLines.size(), 1001u);
    for (int c = 0; c < 1000; ++c) {
        // The two functions take their arguments in opposite order, and both count from 0. The
        // free function knows no grid and accepts row 6 of a table with three rows; the manager's
        // own function stays within the grid, where row 2 is the last.
        ASSERT_EQ(CellNameFromColumnRow(c, 6), expected[c] + QStringLiteral("7")) << c;
        ASSERT_EQ(d.m->CellNameFromRowCol(2, c), expected[c] + QStringLiteral("3")) << c;
        int column = -1, row = -1;
        ASSERT_EQ(d.m->ParseCellName(expected[c].toLower() + QStringLiteral("2"), column, row, 1), 1) << c;
        ASSERT_EQ((std::pair{column, row}), (std::pair{c, 1}));
    }
}

TEST(CellNames, RangesAndNamesInsideTheGrid)
{
    Bound d;
    CTable* t = d.Anchor(MakeTableFrame(d.doc, d.page, 10, 30, 0, 0, 50, 300), 1);
    ASSERT_EQ(d.Select(t), 1);
    struct Case {
        int r1, c1, r2, c2;
        const char* text; // null: no range
    };
    // Corners may come in any order and are sorted, so (4, 3) and (2, 1) give B3:D5, and equal
    // corners give a single name. The refused cases are a negative row, row 10 of ten and column
    // 30 of thirty; they must leave the output text alone.
    for (const Case& k : {Case{4, 3, 2, 1, "B3:D5"}, Case{2, 1, 2, 1, "B3"}, Case{0, 25, 0, 26, "Z1:AA1"},
                          Case{-1, 0, 2, 2, nullptr}, Case{0, 0, 10, 0, nullptr}, Case{0, 30, 0, 0, nullptr}}) {
        QString out = QStringLiteral("unchanged");
        const int ok = d.m->FormatCellRange(k.r1, k.c1, k.r2, k.c2, out);
        EXPECT_EQ(ok, k.text ? 1 : 0) << k.r1 << "," << k.c1;
        EXPECT_EQ(out, k.text ? QString::fromLatin1(k.text) : QStringLiteral("unchanged"));
    }
    EXPECT_EQ(d.m->CellNameFromRowCol(9, 27), QStringLiteral("AB10"));
    EXPECT_EQ(d.m->ParseCellColumn(QStringLiteral("  C7"), 0), 2);
    // Blank text has no column, and the second argument selects which negative value reports that.
    EXPECT_EQ(d.m->ParseCellColumn(QStringLiteral(" "), 1), -2);
    EXPECT_EQ(d.m->ParseCellColumn(QStringLiteral(" "), 0), -1);
    int top = -1, bottom = -1;
    // Rows come back counted from 0, so B3:D5 gives 2 and 4. A single name without a colon is not
    // a range and is refused.
    EXPECT_EQ(d.m->ParseCellRangeRows(QStringLiteral(" B3:D5"), top, bottom), 1);
    EXPECT_EQ((std::pair{top, bottom}), (std::pair{2, 4}));
    EXPECT_EQ(d.m->ParseCellRangeRows(QStringLiteral("B3"), top, bottom), 0);

    // Cell text: three letters count 3, an empty cell 0.
    TCTableCell* cell = Cell(t, 0, 0);
    // The table helper fills its cells with text such as r0c0, so the line is emptied first. The
    // closing line break is part of the nodes but is not counted or returned as cell text.
    cell->GetFrame()->GetFirstLine()->GetNodes()->RemoveAll();
    cell->GetFrame()->GetFirstLine()->GetNodes()->InsertText(QStringLiteral("abc\n"), 0, 0);
    EXPECT_EQ(d.m->GetCellTextLength(cell, 0), 3);
    QString text;
    EXPECT_EQ(d.m->GetCellText(cell, text, 0, 0, 0), 1);
    EXPECT_EQ(text, QStringLiteral("abc"));

    // What marked text hides: the continuation of a marked run, and in one frame the nodes of
    // value 11 standing for it.
    TCTextAtt marked = *d.doc.GetDefaultTextAtt();
    marked.data()[26] = 0x02;
    const uint16_t continuation = d.doc.GetTextAttArray()->FindOrAdd(marked);
    TCCharNodeArray* nodes = cell->GetFrame()->GetFirstLine()->GetNodes();
    // The nodes now read a, X, 11, b, c. The call with both last arguments 0 returns them all;
    // with 1, 0 both X and 11 drop out; with 1, 1 just X does. The output is replaced on each
    // call, not appended to.
    nodes->InsertText(QStringLiteral("X"), continuation, 1);
    nodes->InsertAt(2, MakeCharNode(11, 0, 0));
    EXPECT_EQ(d.m->GetCellText(cell, text, 0, 0, 0), 1);
    EXPECT_EQ(text, QStringLiteral("aX") + QChar(11) + QStringLiteral("bc"));
    EXPECT_EQ(d.m->GetCellText(cell, text, 0, 1, 0), 1);
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(d.m->GetCellText(cell, text, 0, 1, 1), 1);
    EXPECT_EQ(text, QStringLiteral("a") + QChar(11) + QStringLiteral("bc"));

    cell->GetFrame()->GetFirstLine()->GetNodes()->RemoveAll();
    cell->GetFrame()->GetFirstLine()->GetNodes()->InsertText(QStringLiteral("\n"), 0, 0);
    EXPECT_EQ(d.m->GetCellTextLength(cell, 0), 0);

    // Text put at the start of a cell, without undo.
    CTable* wide = d.Anchor(MakeTableFrame(d.doc, d.page, 1, 1, 0, 6000, 3000, 400), 2);
    ASSERT_EQ(InsertCellText(&d.doc, wide->GetFirstCell(), QStringLiteral("xy")), 1);
    EXPECT_EQ(d.m->GetCellText(wide->GetFirstCell(), text, 0, 0, 0), 1);
    EXPECT_EQ(text, QStringLiteral("xyr0c0"));
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(InsertCellText(&d.doc, nullptr, QStringLiteral("xy")), 0);
    // The first table is still the current one, and row 10 is one past its last row, so the name
    // is empty.
    EXPECT_EQ(d.m->CellNameFromRowCol(10, 0), QString());

    struct Parse {
        const char* text;
        int column, row; // -1: invalid
    };
    // AE is 26 + 4 = 30, one past the last column, and A11 is row 10, one past the last row. Nine
    // letters Z stand for more than five million million columns, beyond a 32-bit int, and must be
    // refused, not wrapped into the grid. The literal is split before its digit so that the 1 is
    // not read as part of the hex escape.
    for (const Parse& k : {Parse{"AB10", 27, 9}, Parse{"a1", 0, 0}, Parse{"AE1", -1, -1}, Parse{"A11", -1, -1},
                           Parse{"A0", -1, -1}, Parse{"10", -1, -1}, Parse{"AB", -1, -1}, Parse{"\xea\xb0\x80" "1", -1, -1},
                           Parse{"ZZZZZZZZZ1", -1, -1}}) {
        int column = -5, row = -5;
        const int ok = d.m->ParseCellName(QString::fromUtf8(k.text), column, row, 1);
        EXPECT_EQ(ok, k.column >= 0 ? 1 : 0) << k.text;
        if (ok) {
            EXPECT_EQ((std::pair{column, row}), (std::pair{k.column, k.row})) << k.text;
        }
    }
}

// CheckPieceHasContent does more than answer: when it finds the piece empty, it also ends the cell
// in the piece before. The steps below take away one reason for content at a time, so their order
// matters.
TEST(TablePieces, APieceOfOneEmptyLastCellHasNoContentAndItsCellEndsEarlier)
{
    ThreePieces d;
    EXPECT_EQ(GetChainRowCount(&d.doc, d.p2), 6);
    // The index counts from the start of the chain even though piece 3 is passed: rows 0 to 2 are
    // in piece 1, and row 4 is the second row of piece 2.
    EXPECT_EQ(GetChainRowAt(&d.doc, d.p3, 4), d.h->GetRow());
    EXPECT_EQ(GetChainRowAt(&d.doc, d.p3, 6), nullptr);
    EXPECT_EQ(GetNextCellSkippingPieces(d.d1), d.h); // c2 and d2 are continued pieces
    EXPECT_EQ(GetNextCellSkippingPieces(d.h), d.f);

    EXPECT_EQ(CheckPieceHasContent(&d.doc, d.p1), 1);
    EXPECT_EQ(CheckPieceHasContent(&d.doc, d.p3), 1); // two cells
    d.f->GetRow()->RemoveCell(d.f);
    delete d.f;
    EXPECT_EQ(CheckPieceHasContent(&d.doc, d.p3), 1); // its cell holds a line
    d.c3->GetFrame()->GetLineList()->DeleteAll();
    d.c3->m_flags |= TCTableCell::kHeightMode;
    EXPECT_EQ(CheckPieceHasContent(&d.doc, d.p3), 1); // a minimum height keeps it
    d.c3->m_flags &= uint16_t(~TCTableCell::kHeightMode);
    EXPECT_EQ(CheckPieceHasContent(&d.doc, d.p3), 0);
    // With c3 found empty, c2 turns from a middle piece into the last one. The first piece keeps
    // its state because c2 still follows it.
    EXPECT_EQ(d.c2->GetPieceState(), TCTableCell::kLastPiece);
    EXPECT_EQ(d.c1->GetPieceState(), TCTableCell::kFirstPiece);
    EXPECT_EQ(CheckPieceHasContent(&d.doc, nullptr), 0);
}

TEST(TableManager, TheStatusTextsNameTheCaretCellAndItsTable)
{
    ThreePieces d;
    QString cell, table;
    CaretCellTexts(*d.m, d.h->GetFrame(), true, cell, table);
    // The name comes from the grid place (3, 1): column 1 is B and row 3 is written as 4. The
    // chain row of h is 4 and would have given B5.
    EXPECT_EQ(cell, QStringLiteral("  B4"));
    EXPECT_EQ(table, QStringLiteral("Table 9"));
    EXPECT_EQ(d.m->m_currentTable, d.p2); // made current on the way
    CaretCellTexts(*d.m, d.c3->GetFrame(), false, cell, table); // a block caret names no cell
    EXPECT_EQ(cell, QString());
    EXPECT_EQ(table, QStringLiteral("Table 9"));
    d.m->EndCellSelection(0);
    // Both texts still matter on failure: the table text held a name from the call before and has
    // to come back empty for a frame outside a table.
    CaretCellTexts(*d.m, d.page->GetFirstFrame(), true, cell, table);
    EXPECT_EQ(cell, QString());
    EXPECT_EQ(table, QString());
}

// Covers the caret's cell as a range first, then a stroke in three steps that depend on each
// other: the hit test finds the start cell, tracking works on that cell's rectangle and fills the
// state, and applying the state changes the table.
TEST(TableManager, PenCommitsAndRangeCapturesRunOverTheRealGrid)
{
    InstallDocumentServices();
    TCCaret caret; // outlives the operation object that points at it
    Bound d;
    d.op.m_caret = &caret;
    CTable* t = d.Anchor(MakeTableFrame(d.doc, d.page, 3, 3, 1000, 1000, 600, 400), 6);
    ASSERT_EQ(d.Select(t), 1);

    // No block: the caret's cell is both corners, by its grid place.
    caret.m_mode = TCCaret::kText;
    caret.m_line = Cell(t, 2, 1)->GetFrame()->GetFirstLine();
    TCCellRangeInfo range;
    ASSERT_EQ(range.Capture(d.m, 0), 1);
    EXPECT_EQ((std::pair{range.m_firstRow, range.m_firstColumn}), (std::pair{2, 1}));
    EXPECT_EQ((std::pair{range.m_lastRow, range.m_lastColumn}), (std::pair{2, 1}));

    // A vertical pencil stroke through the middle of the first row's first cell splits it; the
    // grid gets a column line there.
    TCCellRangeInfo state;
    state.m_penMode = 1;
    // The cell covers 1000 to 1600 across and 1000 to 1400 down in page coordinates, so x = 1300
    // is its middle. Seen from the frame's left edge that gives the new column line at 300.
    state.m_start = {1300, 1050};
    state.m_end = {1300, 1350};
    TPoint position;
    state.m_startCell = t->HitTestCell(state.m_start.x, state.m_start.y, &position);
    ASSERT_EQ(state.m_startCell, Cell(t, 0, 0));
    const TCCellDiagonal* diag = state.m_startCell->GetDiagonal();
    ASSERT_EQ(t->TrackPenStroke(diag ? diag->m_flags : 0, state, *state.m_startCell->GetRect()), 1);
    d.m->ApplyPenStroke(&state, &d.doc);
    EXPECT_EQ(t->GetFirstRow()->GetCellCount(), 4);
    ASSERT_EQ(d.m->BuildGrid(1), 1);
    EXPECT_EQ(d.m->m_columnLines, (Lines{0, 300, 600, 1200, 1800}));
    TCGridPosition p;
    ASSERT_EQ(d.m->GetCellGridPos(p, Cell(t, 0, 1)), 1);
    EXPECT_EQ((std::pair{p.row, p.column}), (std::pair{0, 1}));
    // The cell below the split spans both new columns.
    int first = -1, last = -1;
    ASSERT_EQ(d.m->GetCellColumnSpan(Cell(t, 1, 0), first, last), 1);
    EXPECT_EQ((std::pair{first, last}), (std::pair{0, 2}));
}

// Both calls move the line object itself between the pieces, which is why the checks compare
// pointers rather than text.
TEST(TablePieces, AnEmptiedFirstPieceTakesTheNextPiecesTextAndALaterPieceJoinsAnEmptyOne)
{
    ThreePieces d;
    // The first piece of c lost its text: the middle piece's first line comes up.
    TCLineList* own = d.c1->GetFrame()->GetLineList();
    own->DeleteAll();
    auto* empty = new TCLine;
    empty->EnsureNodes();
    own->AddTail(empty);
    TCLine* moving = d.c2->GetFrame()->GetFirstLine();
    auto* blank = new TCLine; // an empty line before the text goes on the way
    blank->EnsureNodes();
    d.c2->GetFrame()->GetLineList()->AddHead(blank);
    EXPECT_EQ(PullTextIntoEmptyPiece(empty), moving);
    EXPECT_EQ(d.c1->GetFrame()->GetFirstLine(), moving);
    EXPECT_EQ(d.c2->GetFrame()->GetFirstLine(), nullptr);
    EXPECT_EQ(PullTextIntoEmptyPiece(moving), nullptr) << "a line with text is left alone";

    // The last piece's text goes into the middle piece when the pieces before hold nothing.
    d.c1->GetFrame()->GetLineList()->DeleteAll();
    TCLine* last = d.c3->GetFrame()->GetFirstLine();
    ASSERT_NE(last, nullptr);
    // The text goes to the piece directly before, c2, even though c1 is empty as well.
    EXPECT_EQ(JoinPieceIntoPrevious(&d.doc, d.c3), 1);
    EXPECT_EQ(d.c2->GetFrame()->GetFirstLine(), last);
    EXPECT_EQ(d.c3->GetFrame()->GetFirstLine(), nullptr);
    EXPECT_EQ(JoinPieceIntoPrevious(&d.doc, d.c1), 0) << "a first piece has nothing before it";
}

// Everything that pointed at the removed piece has to move: the manager's current and last touched
// piece go to piece 2, and the caret steps back by one because the anchor before it is gone.
TEST(TablePieces, ARemovedPieceAnchorMovesTheManagersReferencesAndTheCaret)
{
    InstallDocumentServices();
    TCCaret caret;
    ThreePieces d;
    d.op.m_caret = &caret;
    ASSERT_EQ(d.Select(d.p3), 1);
    d.m->m_lastTouchedPiece = d.p3;
    caret.m_line = d.line;
    caret.m_index = 3; // after the three anchors
    TCFrame* frame = d.p3->GetFrame();
    const int32_t id = frame->m_id;
    // The index -1 names no position, and the anchor is still found from the table passed in; an
    // index without an anchor, such as 7 below, gives null. The frame that comes back is no longer
    // in the document, so the caller takes ownership of it.
    EXPECT_EQ(RemoveTablePieceAnchor(&d.doc, d.line, -1, d.p3, nullptr, 1), frame);
    std::unique_ptr<TCFrame> kept(frame);
    EXPECT_EQ(d.line->GetCharCount(), 2);
    EXPECT_EQ(caret.m_index, 2);
    EXPECT_EQ(d.m->m_currentTable, d.p2);
    EXPECT_EQ(d.m->m_lastTouchedPiece, d.p2);
    EXPECT_EQ(d.doc.GetBodyAnchoredFrames()->FindFrameById(id), nullptr);
    EXPECT_EQ(GetNextTablePiece(&d.doc, d.p2), nullptr) << "the chain ends with the second piece";
    EXPECT_EQ(RemoveTablePieceAnchor(&d.doc, d.line, 7, d.p1, nullptr, 1), nullptr) << "no anchor there";

    // A line holding nothing but a piece's anchor goes with it.
    auto* alone = new TCLine;
    alone->EnsureNodes();
    alone->SetLineFlag(1, 1);
    d.page->GetFirstFrame()->GetLineList()->AddTail(alone);
    CTable* fourth = d.Anchor(MakeTableFrame(d.doc, d.page, 1, 1, 0, 7000, 500, 300), 4, alone);
    // Counted after the new line was added, so one less means that the line itself has gone and
    // not just its anchor.
    const int lines = d.page->GetFirstFrame()->GetLineList()->GetCount();
    EXPECT_EQ(DetachTablePieceFromLine(&d.doc, alone, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(d.page->GetFirstFrame()->GetLineList()->GetCount(), lines - 1);
    EXPECT_EQ(FindTableFrameById(&d.doc, 4), nullptr);
    (void)fourth;
}

TEST(TablePieces, TheOwnerOfANestedTableIsTheFirstPieceOfTheTableInTheBody)
{
    ThreePieces d;
    ASSERT_EQ(d.Select(d.p2), 1);
    // The last argument decides what a table directly in the body gives: with 0 the first piece of
    // its own chain, with 1 null, because it lies in no other table.
    EXPECT_EQ(d.m->GetOwnerTable(d.p3, 0), d.p1);
    EXPECT_EQ(d.m->GetOwnerTable(d.p3, 1), nullptr);
    CTable* inner = d.Anchor(MakeTableFrame(d.doc, d.page, 1, 1, 100, 1000, 300, 200), 12, d.c1->GetFrame()->GetFirstLine());
    EXPECT_EQ(d.m->GetOwnerTable(inner, 1), d.p1);
    EXPECT_EQ(GetParentTable(&d.doc, inner), d.p1);

    // The room the body gives the chain: the frame's text height, less the heading row.
    int32_t room = 0, next = 0;
    ASSERT_EQ(d.m->GetContainerRoom(&d.doc, d.p1, room, next), 1);
    const TCFrame* body = d.page->GetFirstFrame();
    EXPECT_EQ(room, body->m_rect.Height() - body->m_insets.top - body->m_insets.bottom - 300);
    // The room for the following pieces equals that of the first, as the heading's 300 is taken
    // off in both.
    EXPECT_EQ(next, room);
}

// The first run supplies the anchor and the last run the end. For f the grid place is (4, 1) and
// the cell position (5, 1), so the two pairs of members hold different row numbers for the same
// cell.
TEST(TableManager, BlockRunsGiveTheAnchorAndEndOfTheSelection)
{
    ThreePieces d;
    ASSERT_EQ(d.Select(d.p1), 1);
    d.m->m_selectionState = 1;
    d.m->UpdateSelectionGridPos();
    EXPECT_EQ(d.m->m_anchorGridPos.row, 0) << "a block without runs";
    for (TCTableCell* c : {d.c1, d.f}) {
        auto run = std::make_unique<TCSelectionSet>();
        run->AddTail(c->GetFrame());
        d.m->m_blockRuns.push_back(std::move(run));
    }
    d.m->UpdateSelectionGridPos();
    EXPECT_EQ((std::pair{d.m->m_anchorGridPos.row, d.m->m_anchorGridPos.column}), (std::pair{2, 0}));
    EXPECT_EQ((std::pair{d.m->m_endGridPos.row, d.m->m_endGridPos.column}), (std::pair{4, 1}));
    d.m->SetAnchorAndEndFromSelection();
    EXPECT_EQ(d.m->m_anchorCell, d.c1);
    EXPECT_EQ(d.m->m_endCell, d.f);
    EXPECT_EQ((std::pair{d.m->m_endCellPos.row, d.m->m_endCellPos.column}), (std::pair{5, 1}));
    // The runs refer to frames that belong to the cells c1 and f, so they are emptied before the
    // selection is ended.
    for (auto& run : d.m->m_blockRuns)
        run->RemoveAll(false);
    d.m->EndCellSelection(0);
}
