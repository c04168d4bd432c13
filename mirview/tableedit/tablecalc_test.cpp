/*
 * Checks the calculation matrix through the table manager on small tables of one or two rows. Each
 * test builds a CalcDoc, which holds the document, the operation object, the selected table and a
 * formula in the first cell. A test then changes cells directly or through the manager, and looks
 * entries up again. Most look-ups go through GetCalcEntry, which may rebuild the matrix, so entry
 * pointers must not be used after a change.
 */
#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/zelop.h"
#include "model/modelhooks.h"
#include "table/table_testing.h"
#include "tableedit/tablemanager.h"

using namespace tabletest;

namespace {

// The table has id 5 and is selected by the constructor, so the manager has a current table when a
// test begins. Its first cell carries the formula "=SUM(B1)" whatever text the test gives it.
struct CalcDoc : ChainDoc {
    TCZelOp op;
    TCTableManager* m = nullptr;
    CTable* t = nullptr;
    CalcDoc(int rows, int columns, const std::vector<QString>& texts)
    {
        op.m_document = &doc;
        m = op.GetTableManager();
        t = Anchor(MakeTableFrame(doc, page, rows, columns, 0, 1000, 1000, 400, texts), 5);
        t->GetFirstCell()->SetFormulaAndFormat(QStringLiteral("=SUM(B1)"), QString());
        EXPECT_EQ(m->SelectTable(5, t->GetFrame(), 0, 0, 0), 1);
    }
    // The destructor's body runs before op and the document are destroyed, so the manager lets go
    // of the table while both still exist.
    ~CalcDoc() { m->Reset(); }
    TCTableCell* Cell(int row, int column) const { return CellAt(t, row, column); }
    // Changes the nodes in place and tells nobody: the line object stays the same and no layout
    // runs. Only the content key can reveal such an edit.
    static void SetText(TCTableCell* c, const QString& text)
    {
        TCLine* line = c->GetFrame()->GetFirstLine();
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(text + QStringLiteral("\n"), 0, 0);
    }
};

// The message hook is a plain function pointer, so the lambda set there can capture nothing and
// needs a list it can reach by name.
std::vector<int>& Shown()
{
    static std::vector<int> shown;
    return shown;
}

} // namespace

TEST(CalcMatrix, OneEntryPerGridPositionAndBlankWhereNoCellStarts)
{
    {
        CalcDoc one(1, 1, {QStringLiteral("7")});
        EXPECT_EQ(one.m->m_calculation, 1);
        ASSERT_NE(one.m->GetCalcEntry(0, 0, 1), nullptr);
        EXPECT_EQ(one.m->m_calcMatrix.size(), 1u);
        EXPECT_EQ(one.m->GetCalcEntry(0, 0, 0)->value, QStringLiteral("7"));
        EXPECT_EQ(one.m->GetCalcEntry(0, 0, 0)->formulaPresent, 1);
        EXPECT_EQ(one.m->GetCalcEntry(0, 0, 0)->formula->GetFormula(), QStringLiteral("=SUM(B1)"));
        // One row and one column leave only position 0, 0; both an index past the end and a
        // negative one give null.
        EXPECT_EQ(one.m->GetCalcEntry(1, 0, 0), nullptr);
        EXPECT_EQ(one.m->GetCalcEntry(0, -1, 0), nullptr);
    }
    // A cell merged over two columns of the first row: one entry where it starts.
    CalcDoc d(2, 2, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    TCTableCell* wide = d.Cell(0, 0);
    TCTableCell* gone = d.Cell(0, 1);
    // The cell is unlinked before it is deleted, and the neighbour is widened over its place. The
    // grid is then built again from the new rectangles.
    wide->GetRow()->RemoveCell(gone);
    delete gone;
    wide->GetFrame()->m_rect.right = 2000;
    d.m->BuildGrid(1);
    ASSERT_NE(d.m->GetCalcEntry(0, 0, 0), nullptr);
    // Three cells are left, yet there are four entries: the covered position keeps its own.
    EXPECT_EQ(d.m->m_calcMatrix.size(), 4u);
    EXPECT_EQ(d.m->GetCalcEntry(0, 0, 0)->blank, 0);
    EXPECT_EQ(d.m->GetCalcEntry(0, 1, 0)->blank, 1);
    EXPECT_EQ(d.m->GetCalcEntry(0, 1, 0)->value, QString());
    EXPECT_EQ(d.m->GetCalcEntry(1, 1, 0)->value, QStringLiteral("4"));

    // Positions inside the range corners are blank.
    d.m->m_rangeCorners[0] = {1, 0};
    d.m->m_rangeCorners[1] = {1, 1};
    // The range corners are not part of the content key, so a look-up alone would go on using the
    // old entries.
    d.m->InvalidateCalcMatrix(1);
    EXPECT_EQ(d.m->GetCalcEntry(1, 0, 0)->blank, 1);
    EXPECT_EQ(d.m->GetCalcEntry(0, 0, 0)->blank, 0);
}

TEST(CalcMatrix, AnEditRebuildsOnTheNextLookUpAndNothingElseDoes)
{
    CalcDoc d(1, 2, {QStringLiteral("1"), QStringLiteral("2")});
    const TCCalcEntry* before = d.m->GetCalcEntry(0, 1, 0);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->value, QStringLiteral("2"));
    // The same address shows that no build took place, since a build frees the entries and makes
    // new ones.
    EXPECT_EQ(d.m->GetCalcEntry(0, 1, 0), before); // kept while nothing changed
    CalcDoc::SetText(d.Cell(0, 1), QStringLiteral("5")); // same length, other text
    EXPECT_EQ(d.m->GetCalcEntry(0, 1, 0)->value, QStringLiteral("5"));
    // The cell's text stays "1" here; the key changes because formula strings are mixed into it as
    // well.
    d.Cell(0, 0)->SetFormulaAndFormat(QStringLiteral("=SUM(A1)"), QString());
    EXPECT_EQ(d.m->GetCalcEntry(0, 0, 0)->formula->GetFormula(), QStringLiteral("=SUM(A1)"));
}

TEST(CalcMatrix, FormulasComeFromCellTextOnlyWhenTheyLookLikeOne)
{
    // The first cell's text differs from its formula record only in letter case, and the second
    // text lacks the closing parenthesis.
    CalcDoc d(1, 2, {QStringLiteral("=sum(b1)"), QStringLiteral("=A1")});
    EXPECT_EQ(d.m->SetCellFormula(d.Cell(0, 0)), 0); // the same formula in other case
    EXPECT_EQ(d.m->SetCellFormula(d.Cell(0, 1)), 0); // no closing parenthesis
    EXPECT_EQ(d.Cell(0, 1)->GetFormula(), nullptr);
    CalcDoc::SetText(d.Cell(0, 1), QStringLiteral("=AVG(A1)"));
    EXPECT_EQ(d.m->SetCellFormula(d.Cell(0, 1)), 1);
    ASSERT_NE(d.Cell(0, 1)->GetFormula(), nullptr);
    EXPECT_EQ(d.Cell(0, 1)->GetFormula()->GetFormula(), QStringLiteral("=AVG(A1)"));
    EXPECT_EQ(d.m->GetCalcEntry(0, 1, 0)->formulaPresent, 1);
    EXPECT_EQ(d.m->SetCellFormula(nullptr), 0);

    // "=(" is too short, "(x)" does not start with "=", and "=x" does not end with ")", which
    // leaves "=f()" as the one formula.
    for (const char* text : {"=(", "=f()", "(x)", "=x"})
        EXPECT_EQ(LooksLikeFormula(QString::fromLatin1(text)), QByteArray(text) == "=f()") << text;

    // Typing "=SUM(" and a character switches calculation on in a plain table.
    d.m->m_calculation = 0;
    // The refused texts come first: once a text is accepted calculation is on, and
    // CheckTypedFormula then answers 0 to everything.
    for (const char* text : {"=SUM(12", "SUM(1", "=("}) {
        CalcDoc::SetText(d.Cell(0, 1), QString::fromLatin1(text));
        EXPECT_EQ(d.m->CheckTypedFormula(d.Cell(0, 1)), 0) << text;
    }
    CalcDoc::SetText(d.Cell(0, 1), QStringLiteral("=SUM(1"));
    EXPECT_EQ(d.m->CheckTypedFormula(d.Cell(0, 1)), 1);
    EXPECT_EQ(d.m->m_calculation, 1);
}

TEST(CalcMatrix, TheFormulaBoxWritesTheCellAndRefusesLongTexts)
{
    CalcDoc d(1, 2, {QStringLiteral("1"), QStringLiteral("2")});
    Shown().clear();
    auto* const before = ModelHooks().showMessage;
    ModelHooks().showMessage = [](int id, int, unsigned) { Shown().push_back(id); };
    // One unit more than the limit, then exactly the limit.
    const int refused = d.m->ApplyFormulaText(&d.doc, 0, 1, QString(256, u'9'));
    const int taken = d.m->ApplyFormulaText(&d.doc, 0, 1, QString(255, u'8'));
    // Put back before the checks, so a failing check cannot leave the hook set for other tests.
    ModelHooks().showMessage = before;
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(Shown(), std::vector<int>{TCTableManager::kFormulaTooLongMessage});
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(d.m->GetCalcEntry(0, 1, 0)->value, QString(255, u'8'));
    // The formula box takes this text although LooksLikeFormula would refuse it: it is written as
    // the cell's text.
    ASSERT_EQ(d.m->ApplyFormulaText(&d.doc, 0, 1, QStringLiteral("=A1+1")), 1);
    QString text;
    ASSERT_EQ(d.Cell(0, 1)->GetText(text, &d.doc), 1);
    EXPECT_EQ(text, QStringLiteral("=A1+1"));
    EXPECT_EQ(d.Cell(0, 0)->GetFormula()->GetFormula(), QStringLiteral("=SUM(B1)")); // others untouched
    EXPECT_EQ(d.m->ApplyFormulaText(nullptr, 0, 1, QStringLiteral("1")), 0);
}

TEST(CalcMatrix, CellsArePlacedByPositionAndTheCaretGoesToThem)
{
    TCCaret caret; // outlives the operation object that points at it
    CalcDoc d(2, 2, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    d.op.m_caret = &caret;
    d.m->SetAnchorCell(d.Cell(1, 1));
    EXPECT_EQ(d.m->m_anchorCell, d.Cell(1, 1));
    EXPECT_EQ((std::pair{d.m->m_anchorCellPos.row, d.m->m_anchorCellPos.column}), (std::pair{1, 1}));
    EXPECT_EQ((std::pair{d.m->m_anchorGridPos.row, d.m->m_anchorGridPos.column}), (std::pair{1, 1}));
    // A null cell resets the position instead of keeping the last one.
    d.m->SetEndCell(nullptr);
    EXPECT_EQ((std::pair{d.m->m_endCellPos.row, d.m->m_endCellPos.column}), (std::pair{0, 0}));

    EXPECT_EQ(d.m->GetCellFrameInTable(1, 0, 5), d.Cell(1, 0)->GetFrame());
    // An id of -1 takes the first table in the list, here the only one; id 6 matches none, and row
    // 2 lies below the table.
    EXPECT_EQ(d.m->GetCellFrameInTable(1, 0, -1), d.Cell(1, 0)->GetFrame());
    EXPECT_EQ(d.m->GetCellFrameInTable(1, 0, 6), nullptr);
    EXPECT_EQ(d.m->GetCellFrameInTable(2, 0, 5), nullptr);

    ASSERT_EQ(d.m->MoveCaretToCellOfTable(0, 1), 1);
    EXPECT_EQ(caret.m_line, d.Cell(0, 1)->GetFrame()->GetFirstLine());
    EXPECT_EQ(caret.m_index, 0);
    // A cell that does not exist leaves the caret where it was, and the checks below rely on its
    // still being in cell 0, 1.
    EXPECT_EQ(d.m->MoveCaretToCellOfTable(3, 0), 0);

    // After a change of the table: the caret's cell is the anchor, the matrix is built again,
    // or freed once the chain no longer calculates.
    caret.m_mode = TCCaret::kText;
    // Emptied first, so that the four entries found afterwards must come from RefreshCalcState.
    d.m->FreeCalcMatrix();
    d.m->RefreshCalcState(100, 0, 0);
    EXPECT_EQ(d.m->m_anchorCell, d.Cell(0, 1));
    EXPECT_EQ(d.m->m_calcMatrix.size(), 4u);
    d.m->m_calculation = 0;
    d.m->RefreshCalcState(100, 0, 0);
    EXPECT_TRUE(d.m->m_calcMatrix.empty());
}
