// The table methods through the dispatch table, on tables the methods themselves put into a new
// document of the program's application object.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/records.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "table/table.h"
#include "table/tableformat.h"
#include "tableedit/cellborderservices.h"
#include "tableedit/cellsizeservices.h"
#include "tableedit/celltextinsert.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"

namespace {

using automationtest::AppHost;

class TableMethods : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = AppHost::CallInt("NewDoc", {});
        ASSERT_GT(id, 0);
        QApplication::processEvents();
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        ASSERT_NE(op, nullptr);
        tables = op->GetTableManager();
        ASSERT_NE(tables, nullptr);
    }
    // A table of rows × columns in the text at the caret; its id.
    int MakeTable(int rows, int columns, int width = 7200)
    {
        return AppHost::CallInt("Table", {id, 1, rows, columns, 0, 0, width, 720 * rows});
    }
    // Leaves the table: the caret to the end of the body text, a new paragraph there.
    void NewParagraphAfterTables()
    {
        TCFrame* body = GetFirstBodyFrame(doc);
        TCLine* last = body->GetLastLine();
        op->GetCaret()->SetPosition(last, last->GetCharCount() - 1, TCCaret::kText);
        tables->EndCellSelection(0);
        ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("\n")}), 1);
    }
    QString CellText(int row, int column, int* result = nullptr)
    {
        QVariantList out;
        const int r = AppHost::Call("GetCellText", {id, row, column, QStringLiteral("(none)")}, &out).toInt();
        if (result)
            *result = r;
        return out.size() > 1 ? out.at(1).toString() : QStringLiteral("(none)");
    }
    std::pair<int, int> Pair(const char* method)
    {
        QVariantList out;
        if (AppHost::CallInt(method, {id, 0, 0}) != 1)
            return {-1, -1};
        AppHost::Call(method, {id, 0, 0}, &out);
        return {out.at(1).toInt(), out.at(2).toInt()};
    }
    // Gives the undo history a step, so that emptying it shows.
    void GiveUndoAStep()
    {
        TCFrame* body = GetFirstBodyFrame(doc);
        doc->m_undoManager->RecordTyping(doc, body, body->GetFirstLine(), 0, 1, 0);
        ASSERT_GT(UndoCount(), 0);
    }
    int UndoCount() const { return doc->m_undoManager ? doc->m_undoManager->CanUndo() : 0; }
    TCTableCell* Cell(int row, int column) { return tables->GetCellAtGridLines(row, column); }

    AppHost host;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
    TCTableManager* tables = nullptr;
};

TEST_F(TableMethods, ATableInTheTextComesWithItsIdGridAndAnEmptyHistory)
{
    GiveUndoAStep();
    const int first = MakeTable(3, 3);
    ASSERT_GE(first, 0);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(Pair("GetTableSize"), std::make_pair(4, 4));
    ASSERT_NE(tables->m_currentTable, nullptr);
    const TCFrame* frame = tables->m_currentTable->GetFrame();
    EXPECT_EQ(frame->m_rect.right - frame->m_rect.left, 7200);
    // The caret stands in the first cell: the active cell is the top left one.
    EXPECT_EQ(Pair("GetActiveCell"), std::make_pair(0, 0));

    NewParagraphAfterTables();
    EXPECT_GT(MakeTable(2, 2), first);
    // A floating table goes on the caret's page, each with a larger id; a document that is not
    // there has no table.
    const int floating = AppHost::CallInt("Table", {id, 0, 2, 2, 1000, 8000, 7200, 9440});
    EXPECT_GT(floating, first);
    ASSERT_NE(tables->m_currentTable, nullptr);
    EXPECT_TRUE(tables->m_currentTable->GetFrame()->IsFloating());
    EXPECT_EQ(tables->m_currentTable->GetFrame()->m_rect.left, 1000);
    EXPECT_GT(AppHost::CallInt("TableExt", {id, 0, 2, 2, 1000, 10000, 7200, 11440, 1}), floating);
    EXPECT_FALSE(doc->m_undoManager && doc->m_undoManager->CanUndo());
    EXPECT_EQ(AppHost::CallInt("Table", {9999, 1, 2, 2, 0, 0, 7200, 1440}), -1);
    EXPECT_GT(AppHost::CallInt("TableExt", {id, 1, 1, 2, 0, 0, 7200, 1440, 0}), first);
}

TEST_F(TableMethods, CellTextsAreReadAndWrittenAtGridPositions)
{
    ASSERT_GE(MakeTable(2, 2), 0);
    int result = 0;
    // An empty cell: true and no text.
    EXPECT_EQ(CellText(0, 0, &result), QString());
    EXPECT_EQ(result, 1);

    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 0, 1, QStringLiteral("X")}), 1);
    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 0, 1, QStringLiteral("T")}), 1);
    EXPECT_EQ(CellText(0, 1), QStringLiteral("TX"));
    GiveUndoAStep();
    EXPECT_EQ(AppHost::CallInt("SetCellText", {id, 0, 1, QString()}), 1) << "an empty text changes nothing";
    EXPECT_EQ(CellText(0, 1), QStringLiteral("TX"));
    EXPECT_EQ(UndoCount(), 0) << "and still empties the history";
    ASSERT_EQ(AppHost::CallInt("SetCellTextEx", {id, 0, 1, QStringLiteral("T")}), 1);
    EXPECT_EQ(CellText(0, 1), QStringLiteral("T"));
    EXPECT_EQ(AppHost::CallInt("SetCellTextEx", {id, 1, 1, QStringLiteral("new")}), 1) << "into an empty cell";
    EXPECT_EQ(CellText(1, 1), QStringLiteral("new"));

    // Every unit is a node as written, the first cell's attribute carried; the caret after it.
    const QString units = QStringLiteral("a\tb") + QChar(0xAC00) + QChar(0xD83D) + QChar(0xDE00);
    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 1, 0, units}), 1);
    EXPECT_EQ(CellText(1, 0), units);
    TCLine* line = Cell(1, 0)->GetFrame()->GetFirstLine();
    EXPECT_EQ(line->GetCharNode(5)->value, 0xDE00u);
    EXPECT_EQ(op->GetCaret()->m_line, line);
    EXPECT_EQ(op->GetCaret()->m_index, int(units.size()));

    // Paragraph ends come back as CR LF; a node that is not text adds one CR LF at the end.
    TCCaret* caret = op->GetCaret();
    caret->SetPosition(Cell(0, 0)->GetFrame()->GetFirstLine(), 0, TCCaret::kText);
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("one\ntwo")}), 1);
    EXPECT_EQ(CellText(0, 0), QStringLiteral("one\r\ntwo"));
    const QString picture = host.File(QStringLiteral("red.bmp"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    ASSERT_TRUE(image.save(picture, "BMP"));
    ASSERT_GT(AppHost::CallInt("Image", {id, 1, picture, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(CellText(0, 0), QStringLiteral("one\r\ntwo\r\n"));

    // Positions outside the grid name no cell.
    for (const auto& [row, column] : {std::pair{2, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        SCOPED_TRACE(testing::Message() << row << "," << column);
        EXPECT_EQ(CellText(row, column, &result), QStringLiteral("(none)"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(AppHost::CallInt("SetCellText", {id, row, column, QStringLiteral("x")}), 0);
        EXPECT_EQ(AppHost::CallInt("SetCellTextEx", {id, row, column, QStringLiteral("x")}), 0);
        EXPECT_EQ(AppHost::CallInt("SetCellFormula", {id, row, column, QStringLiteral("x")}), 0);
    }
}

// A text the line's 16-bit count cannot hold is refused whole: the cell keeps its text.
TEST_F(TableMethods, ATextBeyondALinesNodeCountIsRefused)
{
    ASSERT_GE(MakeTable(1, 2), 0);
    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 0, 0, QStringLiteral("keep")}), 1);
    const int nodes = Cell(0, 0)->GetFrame()->GetFirstLine()->GetCharCount();
    GiveUndoAStep();
    const int steps = UndoCount();
    EXPECT_EQ(AppHost::CallInt("SetCellText", {id, 0, 0, QString(kMaxLineNodes - nodes + 1, QChar('z'))}), 0);
    EXPECT_EQ(CellText(0, 0), QStringLiteral("keep"));
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_FALSE(InsertTextAtCellStart(doc, op, Cell(0, 0), QString(kMaxLineNodes - nodes + 1, QChar('z'))));
    EXPECT_TRUE(InsertTextAtCellStart(doc, op, Cell(0, 0), QString(kMaxLineNodes - nodes, QChar('z'))));
}

// A replacement that fails answers false; the message is shown unless a script plays.
TEST_F(TableMethods, AFailedReplacementSaysSoUnlessAScriptPlays)
{
    ASSERT_GE(MakeTable(1, 2), 0);
    // A cell line without even its paragraph end gives the replacement no node to take the
    // character attribute from.
    Cell(0, 1)->GetFrame()->GetFirstLine()->GetNodes()->RemoveAll();
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script);
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder scoped(&prompts);
        GiveUndoAStep();
        const bool was = std::exchange(InputState().scriptRunning, script);
        const int result = AppHost::CallInt("SetCellTextEx", {id, 0, 1, QStringLiteral("new")});
        InputState().scriptRunning = was;
        EXPECT_EQ(result, 0);
        ASSERT_EQ(prompts.Shown().size(), script ? 0u : 1u);
        if (!script) {
            EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(9700));
        }
        EXPECT_EQ(UndoCount(), 0) << "the history is emptied all the same";
    }
    EXPECT_EQ(AppHost::CallInt("SetCellTextEx", {id, 0, 0, QStringLiteral("fine")}), 1);
}

TEST_F(TableMethods, FormulasAreKeptUpTo255Characters)
{
    ASSERT_GE(MakeTable(2, 2), 0);
    QVariantList out;
    EXPECT_EQ(AppHost::Call("GetCellFormula", {id, 0, 0, QStringLiteral("kept")}, &out).toInt(), 0);
    EXPECT_EQ(out.at(1).toString(), QStringLiteral("kept")) << "not written on failure";
    ASSERT_EQ(AppHost::CallInt("SetCellFormula", {id, 0, 0, QString()}), 1);
    EXPECT_EQ(AppHost::Call("GetCellFormula", {id, 0, 0, QStringLiteral("kept")}, &out).toInt(), 1);
    EXPECT_EQ(out.at(1).toString(), QString());
    const QString longest(255, QChar('s'));
    ASSERT_EQ(AppHost::CallInt("SetCellFormula", {id, 0, 0, longest}), 1);
    Cell(0, 0)->GetFormula()->SetFormat(QStringLiteral("#,##0"));
    ASSERT_EQ(AppHost::CallInt("SetCellFormula", {id, 0, 0, QString(256, QChar('x'))}), 1);
    AppHost::Call("GetCellFormula", {id, 0, 0, QString()}, &out);
    EXPECT_EQ(out.at(1).toString(), longest);
    EXPECT_EQ(Cell(0, 0)->GetFormula()->GetFormat(), QString()) << "the format is cleared";
    EXPECT_EQ(AppHost::CallInt("GetCellFormula", {id, 1, 1, QString()}), 0);
}

// The walk over the tables of the body, and a cell read by table id that the grid methods then
// find at its place.
TEST_F(TableMethods, TablesAreWalkedInListOrderAndReadByRowAndCell)
{
    const int a = MakeTable(1, 3);
    NewParagraphAfterTables();
    const int b = MakeTable(2, 2);
    NewParagraphAfterTables();
    const int c = MakeTable(3, 1);
    ASSERT_TRUE(a >= 0 && b > a && c > b);
    struct Case {
        int previous, next;
    } cases[] = {{-1, a}, {a, b}, {b, c}, {c, -1}, {c + 7, -1}};
    for (const Case& k : cases)
        EXPECT_EQ(AppHost::CallInt("GetNextTableID", {id, k.previous}), k.next) << k.previous;
    EXPECT_EQ(AppHost::CallInt("GetNextTableID", {9999, -1}), -1);

    // The third table is current; the first one's first cell read by id.
    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 0, 0, QStringLiteral("third")}), 1);
    tables->SelectTableById(a, 0, 0);
    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 0, 2, QStringLiteral("first, right")}), 1);
    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 0, 0, QStringLiteral("first")}), 1);
    tables->SelectTableById(b, 0, 0);
    ASSERT_EQ(AppHost::CallInt("SetCellText", {id, 1, 1, QStringLiteral("second\nx")}), 1);
    tables->SelectTableById(c, 0, 0);
    EXPECT_EQ(AppHost::Call("GetCellText2", {id, -1, 0, 0}).toString(), QStringLiteral("first"));
    EXPECT_EQ(CellText(0, 0), QStringLiteral("first")) << "the grid is the first table's";
    EXPECT_EQ(Pair("GetTableSize"), std::make_pair(2, 4));
    EXPECT_EQ(CellText(0, 2), QStringLiteral("first, right"));
    EXPECT_EQ(AppHost::Call("GetCellText2", {id, b, 1, 1}).toString(), QStringLiteral("second\nx"));
    EXPECT_EQ(AppHost::Call("GetCellText2", {id, b, 2, 0}).toString(), QString());
    EXPECT_EQ(AppHost::Call("GetCellText2", {id, c + 7, 0, 0}).toString(), QString());
    EXPECT_EQ(AppHost::Call("GetCellText2", {9999, -1, 0, 0}).toString(), QString());
}

TEST_F(TableMethods, TheCaretsCellTheBlockAndRefitting)
{
    ASSERT_GE(MakeTable(2, 2), 0);
    EXPECT_EQ(Pair("GetTableSize"), std::make_pair(3, 3));
    ASSERT_GE(tables->MoveCaretToCell(1, 1, false), 0);
    EXPECT_EQ(Pair("GetActiveCell"), std::make_pair(1, 1));
    QVariantList out;
    EXPECT_EQ(AppHost::Call("GetCellRange", {id, 0, 0, 0, 0}, &out).toInt(), 0);
    tables->m_selectionState = 1;
    tables->m_anchorGridPos = {1, 1};
    tables->m_endGridPos = {0, 0};
    ASSERT_EQ(AppHost::Call("GetCellRange", {id, 0, 0, 0, 0}, &out).toInt(), 1);
    EXPECT_EQ(out.mid(1), (QVariantList{short(1), short(1), short(0), short(0)})) << "anchor first, not normalised";
    tables->m_selectionState = 0;

    // Text put into a cell without fitting: the row grows when the table is arranged.
    for (const char* method : {"ForceArrangeTable", "TableMagic"}) {
        SCOPED_TRACE(method);
        TCTableCell* cell = Cell(0, 0);
        const int32_t before = cell->GetHeight();
        QString lines;
        for (int i = 0; i < 6; ++i)
            lines += QStringLiteral("line %1 ").arg(i) + QString(40, QChar('w')) + QChar(' ');
        ASSERT_TRUE(InsertTextAtCellStart(doc, op, cell, lines));
        EXPECT_EQ(cell->GetHeight(), before);
        GiveUndoAStep();
        AppHost::Call(method, {id});
        EXPECT_GT(cell->GetHeight(), before);
        EXPECT_EQ(Cell(0, 1)->GetHeight(), cell->GetHeight()) << "the whole row";
        if (std::string(method) == "TableMagic") {
            EXPECT_GT(UndoCount(), 0) << "the automatic format keeps the history";
        } else {
            EXPECT_EQ(UndoCount(), 0);
        }
    }
    // With the caret outside the table and no block, the automatic format refits nothing.
    {
        // (The grid still has the row lines from before the refit: the cell by row and index.)
        TCTableCell* cell = tables->GetCellAtGrid(1, 0);
        ASSERT_NE(cell, nullptr);
        const int32_t before = cell->GetHeight();
        ASSERT_TRUE(InsertTextAtCellStart(doc, op, cell, QString(400, QChar('w')).replace(QStringLiteral("www"), QStringLiteral("ww "))));
        TCLine* last = GetFirstBodyFrame(doc)->GetLastLine();
        op->GetCaret()->SetPosition(last, 0, TCCaret::kText);
        AppHost::Call("TableMagic", {id});
        EXPECT_EQ(cell->GetHeight(), before);
        EXPECT_EQ(AppHost::CallInt("ForceArrangeTable", {id}), 1);
        EXPECT_GT(cell->GetHeight(), before);
    }
    EXPECT_EQ(AppHost::CallInt("ForceDisplayTable", {id}), 1);

    // Without a current table every one of them fails.
    tables->EndCellSelection(0);
    for (const char* method : {"GetTableSize", "GetActiveCell"})
        EXPECT_EQ(Pair(method), std::make_pair(-1, -1)) << method;
    for (const char* method : {"ForceArrangeTable", "ForceDisplayTable", "SplitTable", "MergeTable"})
        EXPECT_EQ(AppHost::CallInt(method, {id}), 0) << method;
}

TEST_F(TableMethods, SplittingMergingAndHeadingRowsEmptyTheHistory)
{
    const int first = MakeTable(3, 2);
    ASSERT_GE(first, 0);
    // The heading rows down to row 1; a row that does not exist is refused.
    GiveUndoAStep();
    EXPECT_EQ(AppHost::CallInt("TableHeading", {id, 5}), 0);
    EXPECT_GT(UndoCount(), 0);
    ASSERT_EQ(AppHost::CallInt("TableHeading", {id, 1}), 1);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(tables->m_currentTable->m_headingRows, 2);
    ASSERT_EQ(AppHost::CallInt("TableHeading", {id, 1}), 1) << "a table that has them loses them";
    EXPECT_EQ(tables->m_currentTable->m_headingRows, 0);

    // Split above the caret's row (the last one), then merged back.
    ASSERT_GE(tables->MoveCaretToCell(2, 0, false), 0);
    GiveUndoAStep();
    ASSERT_EQ(AppHost::CallInt("SplitTable", {id}), 1);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(AppHost::CallInt("GetNextTableID", {id, first}) > first, true);
    tables->SelectTableById(first, 0, 0);
    ASSERT_GE(tables->MoveCaretToCell(0, 0, false), 0);
    GiveUndoAStep();
    ASSERT_EQ(AppHost::CallInt("MergeTable", {id}), 1);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(AppHost::CallInt("GetNextTableID", {id, first}), -1);
    tables->SelectTableById(first, 0, 0);
    EXPECT_EQ(Pair("GetTableSize"), std::make_pair(4, 3));
}

// Little-endian i32 values in a block.
QByteArray Block(std::initializer_list<int32_t> values)
{
    QByteArray b(int(values.size() * 4), '\0');
    int at = 0;
    for (const int32_t v : values) {
        fw::PutU32(reinterpret_cast<uint8_t*>(b.data()) + at, uint32_t(v));
        at += 4;
    }
    return b;
}

TEST_F(TableMethods, CellResizeLaysTheCellsOutFromTheBlock)
{
    ASSERT_GE(MakeTable(2, 2), 0);
    const int32_t x0 = Cell(0, 0)->GetLeft(), y0 = Cell(0, 0)->GetTop();
    const auto rects = [&] {
        std::vector<TRect> r;
        for (int i = 0; i < 2; ++i)
            for (TCTableCell* c = tables->GetCellAtGrid(i, 0); c; c = c->GetNextInRow())
                r.push_back(*c->GetRect());
        return r;
    };
    const std::vector<TRect> before = rects();
    // Short blocks and no rows or columns move nothing.
    for (const auto& [block, n, m] : {std::tuple{Block({720, 1440, 2880}), 2, 2}, {Block({720, 1440, 2880, 1440}), 0, 0},
                                      {Block({720, 1440, 2880, 1440}), -1, 2}}) {
        EXPECT_EQ(AppHost::CallInt("CellResize", {id, block, n, m}), 0) << n << "x" << m;
        EXPECT_EQ(rects(), before);
    }
    GiveUndoAStep();
    const int steps = UndoCount();
    ASSERT_EQ(AppHost::CallInt("CellResize", {id, Block({720, 1440, 2880, 1440}), 2, 2}), 1);
    const std::vector<TRect> expected = {{x0, y0, x0 + 2880, y0 + 720}, {x0 + 2880, y0, x0 + 4320, y0 + 720},
                                         {x0, y0 + 720, x0 + 2880, y0 + 2160}, {x0 + 2880, y0 + 720, x0 + 4320, y0 + 2160}};
    EXPECT_EQ(rects(), expected);
    EXPECT_EQ(UndoCount(), steps) << "the history stays";

    // A row of fewer cells takes the first widths, side by side.
    TCTableRow* second = tables->GetCellAtGrid(1, 0)->GetRow();
    std::unique_ptr<TCTableCell> gone(tables->GetCellAtGrid(1, 1));
    second->RemoveCell(gone.get());
    ASSERT_EQ(AppHost::CallInt("CellResize", {id, Block({360, 360, 1000, 2000}), 2, 2}), 1);
    const std::vector<TRect> fewer = {{x0, y0, x0 + 1000, y0 + 360}, {x0 + 1000, y0, x0 + 3000, y0 + 360},
                                      {x0, y0 + 360, x0 + 1000, y0 + 720}};
    EXPECT_EQ(rects(), fewer);
}

// One 120-byte record written field by field.
struct AttrRecord {
    QByteArray bytes = QByteArray(120, '\0');
    void I32(int off, int32_t v) { fw::PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + off, uint32_t(v)); }
    void I16(int off, int16_t v) { fw::PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + off, uint16_t(v)); }
    void Line(int off, uint32_t colour, int32_t style, int32_t width, int32_t fifth)
    {
        I32(off, int32_t(colour));
        I32(off + 4, style);
        I32(off + 8, width);
        I32(off + 12, fifth);
    }
};

TEST_F(TableMethods, CellAttrQuickSetsBordersDiagonalsAndFillsFromRecords)
{
    ASSERT_GE(MakeTable(2, 2), 0);
    TCTableCell* cell = tables->GetCellAtGrid(1, 1);
    AttrRecord r;
    r.I32(0, 1);
    r.I32(4, 1);
    r.Line(20, 0x0000FF, 0, 10, 3); // left: style 0 is stored as 1
    r.Line(36, 0x00FF00, 2, 20, 4);
    r.Line(52, 0xFF0000, 4, 30, 5);
    r.Line(68, 0x123456, 8, 40, 6);
    r.Line(84, 0x111111, 5, 50, 7); // diagonals: styles as they are
    r.Line(100, 0x222222, 6, 60, 8);
    ASSERT_EQ(AppHost::CallInt("CellAttrQuick", {id, r.bytes, 1}), 1);
    EXPECT_EQ(cell->Line(0), TCCellLine(0x0000FF, 0xFFFFFF, 1, 10, 3));
    EXPECT_EQ(cell->Line(1), TCCellLine(0x00FF00, 0xFFFFFF, 3, 20, 4));
    EXPECT_EQ(cell->Line(2), TCCellLine(0xFF0000, 0xFFFFFF, 5, 30, 5));
    EXPECT_EQ(cell->Line(3), TCCellLine(0x123456, 0xFFFFFF, 9, 40, 6));
    EXPECT_EQ(cell->GetDiagonal(), nullptr) << "flags 0 leave the diagonal";
    EXPECT_EQ(cell->GetFrame()->GetGrapAtt(), nullptr) << "preset 0 leaves the fill";

    // Flags 3 set both diagonals; a preset gives the frame a fill without outline.
    r.I32(116, 3);
    r.I16(16, 2);
    r.bytes[18] = char(5);
    r.I32(8, 0x00AA00);
    r.I32(12, 0x0000BB);
    ASSERT_EQ(AppHost::CallInt("CellAttrQuick", {id, r.bytes, 1}), 1);
    ASSERT_NE(cell->GetDiagonal(), nullptr);
    EXPECT_EQ(cell->GetDiagonal()->m_flags, 3u);
    EXPECT_EQ(cell->GetDiagonal()->m_rising, TCCellLine(0x111111, 0xFFFFFF, 5, 50, 7));
    EXPECT_EQ(cell->GetDiagonal()->m_falling, TCCellLine(0x222222, 0xFFFFFF, 6, 60, 8));
    const TCGrapAtt* fill = cell->GetFrame()->GetGrapAtt();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->m_pen.m_style, 0);
    EXPECT_EQ(fill->m_brush.m_pattern, 5);
    EXPECT_EQ(fill->GetFillForeColor(), 0x00AA00u);
    EXPECT_EQ(fill->GetFillBackColor(), 0x0000BBu);
    EXPECT_NE(fill->m_brush.m_fillKind, 0);

    // Records in order: the one whose cell is missing stops the walk (still true), the earlier
    // ones stay; a count beyond the block reads only its whole records; a negative one reads none.
    AttrRecord first, missing, after;
    first.Line(20, 0x0A0A0A, 1, 11, 2);
    missing.I32(0, 9);
    after.I32(4, 1);
    after.Line(20, 0x0B0B0B, 1, 11, 2);
    ASSERT_EQ(AppHost::CallInt("CellAttrQuick", {id, first.bytes + missing.bytes + after.bytes, 3}), 1);
    EXPECT_EQ(tables->GetCellAtGrid(0, 0)->Line(0).m_colour, 0x0A0A0Au);
    EXPECT_NE(tables->GetCellAtGrid(0, 1)->Line(0).m_colour, 0x0B0B0Bu);
    ASSERT_EQ(AppHost::CallInt("CellAttrQuick", {id, after.bytes + after.bytes.left(119), 5}), 1);
    EXPECT_EQ(tables->GetCellAtGrid(0, 1)->Line(0).m_colour, 0x0B0B0Bu);
    first.Line(20, 0x0C0C0C, 1, 11, 2);
    ASSERT_EQ(AppHost::CallInt("CellAttrQuick", {id, first.bytes, -1}), 1);
    EXPECT_EQ(tables->GetCellAtGrid(0, 0)->Line(0).m_colour, 0x0A0A0Au);
    EXPECT_EQ(AppHost::CallInt("CellAttrQuick", {9999, first.bytes, 1}), 0);
}

} // namespace

namespace {

// The attribute set CellBorder hands to the manager's border operation, caught by a stand-in for
// the operation (the manager's own comes with the block-selection commands).
TEST_F(TableMethods, CellBorderFillsTheAttributeSetForTheSelectedBlock)
{
    ASSERT_GE(MakeTable(2, 2), 0);
    TCCellBorderServices& svc = CellBorderServices();
    const TCCellBorderServices saved = svc;
    struct Restore {
        TCCellBorderServices& svc;
        TCCellBorderServices saved;
        ~Restore() { svc = saved; }
    } restore{svc, saved};
    // Unfilled, nothing changes.
    svc = {};
    tables->m_selectionState = 1;
    EXPECT_EQ(AppHost::CallInt("CellBorder", {id, 15, 6, 1, 2, 255, 0, 0}), 0);

    struct Applied {
        int mask = -1, width = 0, style = 0, colour = 0, fifth = 0, applyFifth = 0, applyWidth = 0, second = 0;
        uint32_t diagonalFlags = 0;
        TCCellLine lines[6];
    } applied;
    svc.selectionFormat = [](TCTableManager&) { return std::make_unique<TCTableFormat>(); };
    svc.applyCellBorders = [&applied](TCTableManager&, const TCTableFormat& f) {
        applied.mask = f.m_borderMask;
        applied.applyFifth = f.m_applyStyle;
        applied.applyWidth = f.m_applyWidth && f.m_applyKind && f.m_applyColour;
        applied.second = f.m_applySecondDiagonal;
        applied.diagonalFlags = f.m_diagonal.m_flags;
        const TCCellLine* all[6] = {&f.m_left, &f.m_top, &f.m_right, &f.m_bottom, &f.m_innerVertical, &f.m_innerHorizontal};
        for (int i = 0; i < 6; ++i)
            applied.lines[i] = *all[i];
    };
    // No block selected: false, the operation is not asked.
    tables->m_selectionState = 0;
    EXPECT_EQ(AppHost::CallInt("CellBorder", {id, 15, 6, 1, 2, 255, 0, 0}), 0);
    EXPECT_EQ(applied.mask, -1);

    // A block whose first cell has a diagonal.
    TCCellDiagonal diagonal;
    diagonal.m_flags = TCCellDiagonal::kFalling;
    Cell(0, 0)->SetDiagonal(&diagonal);
    auto run = std::make_unique<TCSelectionSet>();
    run->AddTail(Cell(0, 0)->GetFrame());
    run->AddTail(Cell(1, 1)->GetFrame());
    tables->m_blockRuns.push_back(std::move(run));
    tables->m_selectionState = 1;
    GiveUndoAStep();
    struct Case {
        int mask, red, green, blue;
        uint32_t colour;
    } cases[] = {{15, 255, 0, 0, 0x0000FF}, {48, 0x1FF, 0x80, -1, 0xFF80FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        doc->SetModifiedMark(false);
        ASSERT_EQ(AppHost::CallInt("CellBorder", {id, c.mask, 6, 1, 9, c.red, c.green, c.blue}), 1);
        EXPECT_EQ(applied.mask, c.mask);
        for (const TCCellLine& l : applied.lines)
            EXPECT_EQ(l, TCCellLine(c.colour, 0xFFFFFF, 1, 6, 9));
        EXPECT_TRUE(applied.applyWidth);
        EXPECT_EQ(applied.applyFifth, 0) << "the fifth value reaches no cell";
        EXPECT_EQ(applied.second, 1);
        EXPECT_EQ(applied.diagonalFlags, TCCellDiagonal::kFalling);
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_TRUE(doc->IsModified());
    }
    tables->m_blockRuns.clear();
    tables->m_selectionState = 0;
}

} // namespace

namespace {

// Replaying a recorded edge drag: which of the manager's edge operations runs, from where and by
// how much, caught by stand-ins for the operations (their owner comes with mouse resizing).
class MouseCellSize : public TableMethods {
protected:
    struct Call {
        std::string op;
        int32_t start = 0, delta = 0;
    };
    void SetUp() override
    {
        TableMethods::SetUp();
        saved = CellSizeServices();
        SetUpOperations();
    }
    void SetUpOperations()
    {
        TCCellSizeServices& s = CellSizeServices();
        const auto note = [this](const char* op) {
            return [this, op](TCTableManager&, TCTableCell*, int32_t start, int32_t delta) {
                calls.push_back({op, start, delta});
            };
        };
        s.snapColumnEdge = [this](TCTableManager&, TCTableCell*, int32_t x) { return x + snap; };
        s.moveColumnLine = note("line");
        s.shiftColumnsRightOf = note("shift");
        s.scaleColumnsRightOf = note("scale");
        s.moveSelectedColumnEdge = note("selected");
        s.moveSharedVerticalEdge = [this](TCTableManager&, TCTableCell*, int32_t delta) {
            calls.push_back({"shared", 0, delta});
        };
        s.saveRowDragHeights = [this](TCTableManager&, TCTableCell*) { return savedHeights; };
        s.canMoveRowEdge = [this](TCTableManager&, CZelDoc*, CTable*, int32_t delta) {
            calls.push_back({"may grow", 0, delta});
            return mayGrow;
        };
        s.resizeRowEdge = note("sizer");
        s.moveRowEdgeOfDragRows = [this](TCTableManager&, int32_t delta) { calls.push_back({"drag rows", 0, delta}); };
        s.applyMouseResize = [](TCTableManager&, CTable*) {};
    }
    void TearDown() override { CellSizeServices() = saved; }
    void ResetOperations()
    {
        CellSizeServices() = saved;
        SetUpOperations();
    }
    // Kind, modifier and scope of a drag of the cell at grid position (row, column).
    int Drag(int x0, int y0, int x1, int y1, int kind, int modifier, int scope, int row = 0, int column = 0)
    {
        return AppHost::CallInt("MouseCellSize",
                                {id, x0, y0, x1, y1, kind, modifier, scope, 7, 7, row, column, 7, 7});
    }

    TCCellSizeServices saved;
    std::vector<Call> calls;
    std::vector<std::pair<TCGridPosition, int32_t>> savedHeights;
    int32_t snap = 0;
    bool mayGrow = true;
};

TEST_F(MouseCellSize, ColumnEdgesMoveByScopeAndModifierFromTheCellsRightEdge)
{
    ASSERT_GE(MakeTable(3, 3), 0);
    const int32_t right = Cell(0, 0)->GetRight();
    GiveUndoAStep();
    struct Case {
        int scope, modifier;
        const char* op; // null: nothing moves
    } cases[] = {
        {0, 0, "line"},     {0, 1, "shift"}, {0, 2, "scale"}, {1, 0, "shared"}, {1, 1, nullptr},
        {1, 2, nullptr},    {2, 0, "selected"}, {2, 1, "shift"}, {2, 2, "scale"}, {3, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scope " << c.scope << " modifier " << c.modifier);
        calls.clear();
        doc->SetModifiedMark(false);
        // The recorded start is not read: the cell's right edge stands in for it.
        ASSERT_EQ(Drag(right - 333, 9999, right + 720, 9999, 3, c.modifier, c.scope), 1);
        if (c.op) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].op, c.op);
            EXPECT_EQ(calls[0].delta, 720);
            if (calls[0].op != "shared") {
                EXPECT_EQ(calls[0].start, right);
            }
        } else {
            EXPECT_TRUE(calls.empty());
        }
        EXPECT_TRUE(doc->IsModified());
    }
    EXPECT_GT(UndoCount(), 0) << "a replayed drag leaves the history";

    // The end snaps to a nearby cell edge; a drag that ends where it began moves nothing.
    calls.clear();
    snap = 10;
    ASSERT_EQ(Drag(right, 0, right + 720, 0, 3, 0, 0), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].delta, 730);
    snap = 0;
    calls.clear();
    EXPECT_EQ(Drag(0, 0, right, 0, 3, 0, 0), 1);
    // Kinds other than 2 and 3 resize nothing.
    EXPECT_EQ(Drag(right, 0, right + 720, 0, 1, 0, 0), 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MouseCellSize, RowEdgesKeepTheRecordedDistanceAndAPageThatCannotHoldThemRefuses)
{
    ASSERT_GE(MakeTable(3, 3), 0);
    const int32_t bottom = Cell(0, 1)->GetBottom();
    // The recorded start differs from the cell's bottom: the end moves with it, the distance stays.
    ASSERT_EQ(Drag(9999, bottom - 100, 9999, bottom + 200, 2, 0, 0, 0, 1), 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "may grow");
    EXPECT_EQ(calls[0].delta, 300);
    EXPECT_EQ(calls[1].op, "sizer");
    EXPECT_EQ(calls[1].start, bottom);
    EXPECT_EQ(calls[1].delta, 300);
    // Alt or the block's edge move the rows gathered for the drag; Alt with Shift nothing.
    calls.clear();
    ASSERT_EQ(Drag(0, bottom, 0, bottom - 120, 2, 0, 2, 0, 1), 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "drag rows");
    EXPECT_EQ(calls[1].delta, -120);
    calls.clear();
    ASSERT_EQ(Drag(0, bottom, 0, bottom + 120, 2, 1, 1, 0, 1), 1);
    EXPECT_TRUE(calls.empty());

    // Refused growth: false, nothing moved, the saved minimum heights given back.
    TCTableCell* cell = Cell(0, 1);
    savedHeights = {{{0, 1}, 500}};
    cell->m_height = 1234;
    mayGrow = false;
    calls.clear();
    EXPECT_EQ(Drag(0, bottom, 0, bottom + 20000, 2, 0, 0, 0, 1), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "may grow");
    EXPECT_EQ(Cell(0, 1)->m_height, 500);
}

TEST_F(MouseCellSize, WithoutItsOperationsOrAResizableTableTheDragIsRefused)
{
    ASSERT_GE(MakeTable(3, 3), 0);
    const int32_t right = Cell(0, 0)->GetRight();
    // No cell at the grid position; a document that is not there.
    EXPECT_EQ(Drag(right, 0, right + 720, 0, 3, 0, 0, 9, 9), 0);
    EXPECT_EQ(AppHost::CallInt("MouseCellSize", {9999, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    // A fixed-size table frame; a read-only document.
    TCFrame* frame = tables->m_currentTable->GetFrame();
    frame->m_flags |= 0x40000;
    EXPECT_EQ(Drag(right, 0, right + 720, 0, 3, 0, 0), 0);
    frame->m_flags &= ~0x40000u;
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_EQ(Drag(right, 0, right + 720, 0, 3, 0, 0), 0);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    EXPECT_TRUE(calls.empty());
    // Any of the manager's operations missing: false even for a drag that would move nothing.
    CellSizeServices().moveColumnLine = nullptr;
    EXPECT_EQ(Drag(right, 0, right + 720, 0, 1, 0, 0), 0);
    CellSizeServices() = {};
    EXPECT_EQ(Drag(right, 0, right + 720, 0, 3, 0, 0), 0);
    // Without a current table.
    ResetOperations();
    tables->EndCellSelection(0);
    EXPECT_EQ(Drag(right, 0, right + 720, 0, 3, 0, 0), 0);
}

} // namespace
