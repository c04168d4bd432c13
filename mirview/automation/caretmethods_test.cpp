#include "automation/caretmethods.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "table/table_testing.h"
#include "tableedit/tablemanager.h"

namespace {

using automationtest::AppHost;

class CaretAndSelection : public ::testing::Test {
protected:
    // A new document with the text, laid out; the caret at its end.
    void Make(const QString& text)
    {
        id = AppHost::CallInt("NewDoc", {});
        ASSERT_GT(id, 0);
        QApplication::processEvents();
        // Paragraph by paragraph: a text of several paragraphs typed into an empty document in
        // one insertion leaves its lines unmarked (an engine matter of its own).
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (int i = 0; i < paragraphs.size(); ++i)
            ASSERT_EQ(AppHost::CallInt("InsertString", {id, (i ? QStringLiteral("\n") : QString()) + paragraphs[i]}), 1);
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        ASSERT_NE(op, nullptr);
        Layout();
        caret = op->GetCaret();
        body = GetFirstBodyFrame(doc);
        ASSERT_NE(body, nullptr);
    }
    // What the program's idle time does between a client's calls.
    void Layout()
    {
        op->LayoutUpToPage(0);
        QApplication::processEvents();
    }
    TCLine* Line(int n) const { return GetFrameLineByNumber(body, n); }
    // Where the caret is: line number in the body text and index.
    std::pair<int, int> At() const
    {
        for (int n = 1; Line(n); ++n)
            if (Line(n) == caret->m_line)
                return {n, caret->m_index};
        return {0, caret->m_index};
    }
    QString Selected() const { return AppHost::Call("DocGetLine", {id}).toString(); }

    AppHost host;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
    TCCaret* caret = nullptr;
    TCFrame* body = nullptr;
};

TEST_F(CaretAndSelection, PlacingByColumnKeepsBeforeTheParagraphEnd)
{
    Make(QStringLiteral("abc\ndefgh"));
    struct Case {
        int line, column;
        std::pair<int, int> at;
    };
    const Case cases[] = {
        {1, 3, {1, 2}}, {1, 0, {1, 0}}, {1, -4, {1, 0}}, {1, 99, {1, 3}}, {0, 2, {1, 1}}, {2, 6, {2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << "," << c.column);
        ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, c.line, c.column}), 1);
        EXPECT_EQ(At(), c.at);
        EXPECT_EQ(caret->m_mode, TCCaret::kText);
    }
    EXPECT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 9, 1}), 0) << "no such line";
    EXPECT_EQ(AppHost::CallInt("GetCurrentLineNumber", {id}), 2);
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 1, 1}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentColumnNumber", {id}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCaretStatus", {id}), 1);
    EXPECT_EQ(AppHost::CallInt("GetFrameID", {id}), body->m_id);
    EXPECT_EQ(AppHost::CallInt("GetCurrentPageNumber", {12345}), -1);
    // The frame form, and a frame that is not there.
    EXPECT_EQ(AppHost::CallInt("MoveCaret", {id, body->m_id, 2, 3}), 1);
    EXPECT_EQ(At(), std::make_pair(2, 2));
    EXPECT_EQ(AppHost::CallInt("MoveCaret", {id, 999999, 1, 1}), 0);
    EXPECT_EQ(AppHost::CallInt("MoveCaretFrame", {id, 0, 1}), 0);
    ASSERT_EQ(AppHost::CallInt("MoveCaretFrame", {id, body->m_id, 1}), 1);
    EXPECT_EQ(At(), std::make_pair(1, 0));
}

// Past the end of a line that its paragraph continues, the frame form goes on into the next line.
TEST_F(CaretAndSelection, MoveCaretFollowsAContinuedLine)
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word ");
    Make(words);
    ASSERT_NE(Line(2), nullptr) << "the paragraph wraps";
    ASSERT_FALSE(Line(1)->IsParagraphLast());
    ASSERT_EQ(AppHost::CallInt("MoveCaret", {id, body->m_id, 1, 999}), 1);
    EXPECT_EQ(At(), std::make_pair(2, int(Line(2)->GetCharCount()) - (Line(2)->IsParagraphLast() ? 1 : 0)));
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 1, 999}), 1);
    EXPECT_EQ(At(), std::make_pair(1, int(Line(1)->GetCharCount())));
}

TEST_F(CaretAndSelection, KeyMovesByTheirFlags)
{
    Make(QStringLiteral("abcd efgh\nsecond line"));
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 1, 2}), 1);
    // Flags 0: as the key pressed in the view.
    ASSERT_EQ(AppHost::CallInt("Right", {id, 0}), 1);
    EXPECT_EQ(At(), std::make_pair(1, 2));
    EXPECT_EQ(caret->m_mode, TCCaret::kText);
    // Flags 1: the caret steps and the block grows from where it stood.
    ASSERT_EQ(AppHost::CallInt("Right", {id, 1}), 1);
    ASSERT_EQ(AppHost::CallInt("Right", {id, 1}), 1);
    EXPECT_EQ(caret->m_mode, TCCaret::kBlock);
    EXPECT_EQ(Selected(), "cd");
    EXPECT_EQ(AppHost::CallInt("BlockIsMarked", {id}), 1);
    EXPECT_EQ(AppHost::CallInt("DocLineCount", {id}), 1) << "a block in one line";
    // Up has no Shift variant: flags 3 moves as flags 1.
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 2, 4}), 1);
    ASSERT_EQ(AppHost::CallInt("Up", {id, 1}), 1);
    const auto byOne = At();
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 2, 4}), 1);
    ASSERT_EQ(AppHost::CallInt("Up", {id, 3}), 1);
    EXPECT_EQ(At(), byOne);
    // Left with Shift extends by a word.
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 1, 9}), 1);
    ASSERT_EQ(AppHost::CallInt("Left", {id, 3}), 1);
    EXPECT_EQ(Selected(), "efg");
    // No text caret: the stepping form refuses.
    caret->ClearMode();
    EXPECT_EQ(AppHost::CallInt("Left", {id, 1}), 0);
    EXPECT_EQ(AppHost::CallInt("StartOfLine", {id}), 0);
    EXPECT_EQ(AppHost::CallInt("IsCaret", {id}), 0);
    EXPECT_EQ(AppHost::CallInt("Left", {777777, 0}), 0);
}

TEST_F(CaretAndSelection, LineMovesAndStructureMoves)
{
    Make(QStringLiteral("abc\ndefgh\nij"));
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 2, 2}), 1);
    ASSERT_EQ(AppHost::CallInt("EndOfLine", {id}), 1);
    EXPECT_EQ(At(), std::make_pair(2, 5));
    ASSERT_EQ(AppHost::CallInt("StartOfLine", {id}), 1);
    EXPECT_EQ(At(), std::make_pair(2, 0));
    ASSERT_EQ(AppHost::CallInt("EndRow", {id}), 1);
    EXPECT_EQ(At(), std::make_pair(3, 2));
    ASSERT_EQ(AppHost::CallInt("StartRow", {id}), 1);
    EXPECT_EQ(At(), std::make_pair(1, 0));
    ASSERT_EQ(AppHost::CallInt("EndOfDoc", {id}), 1);
    EXPECT_EQ(At().first, 3);
    ASSERT_EQ(AppHost::CallInt("StartOfDoc", {id}), 1);
    EXPECT_EQ(At(), std::make_pair(1, 0));
    EXPECT_EQ(AppHost::CallInt("DocLineCount", {id}), 3);
}

// The selected text: line breaks read as line feeds inside the block and are left out at its
// end; a bare caret gives only what lies between its two indexes on its line.
TEST_F(CaretAndSelection, SelectedTextAndTheBareCaret)
{
    Make(QStringLiteral("ab"));
    ASSERT_EQ(AppHost::CallInt("InsertChar", {id, 11}), 1);
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("cd")}), 1);
    Layout();
    ASSERT_NE(Line(2), nullptr) << "the line break ends the first line";
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 2, 3}), 1);
    EXPECT_EQ(Selected(), "ab\ncd");
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 1, 9}), 1);
    EXPECT_EQ(Selected(), "ab") << "the break at the block's end is left out";
    // A bare caret whose remembered anchor lies on another line gives nothing; on its line the
    // characters between the two.
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 2, 2}), 1);
    caret->m_anchorLine = Line(1);
    caret->m_anchorIndex = 0;
    EXPECT_EQ(Selected(), "");
    caret->m_anchorLine = Line(2);
    caret->m_anchorIndex = 0;
    EXPECT_EQ(Selected(), "c");
}

TEST_F(CaretAndSelection, LineColPosPlacesTheCaretAndTypesNothing)
{
    Make(QStringLiteral("abc\ndef"));
    const QString before = SelectedTextOf(doc, *caret);
    ASSERT_EQ(AppHost::CallInt("LineColPos", {id, 2, 3}), 1);
    EXPECT_EQ(At(), std::make_pair(2, 0));
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 2, 9}), 1);
    EXPECT_EQ(Selected(), "abc\ndef");
    EXPECT_EQ(AppHost::CallInt("LineColPos", {id, 9, 1}), 0);
}

TEST_F(CaretAndSelection, PagesAndCells)
{
    Make(QStringLiteral("one"));
    ASSERT_EQ(AppHost::CallInt("InsertPageBreak", {id}), 1);
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("two")}), 1);
    Layout();
    ASSERT_EQ(doc->GetPageCount(), 2);
    EXPECT_EQ(AppHost::CallInt("GotoPage", {-1, 1}), 0) << "the active document is no serial number";
    ASSERT_EQ(AppHost::CallInt("GotoPage", {id, 1}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentPageNumber", {id}), 1);
    ASSERT_EQ(AppHost::CallInt("NextPage", {id}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentPageNumber", {id}), 2);
    ASSERT_EQ(AppHost::CallInt("NextPage", {id}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentPageNumber", {id}), 2) << "the last page stays";
    ASSERT_EQ(AppHost::CallInt("PreviousPage", {id}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentPageNumber", {id}), 1);
    // Outside any table.
    EXPECT_EQ(AppHost::CallInt("MoveCaretToCell", {id, 0, 0}), -1);
    EXPECT_EQ(AppHost::CallInt("MoveCaretToCell", {id, -1, 0}), -1);
    EXPECT_EQ(AppHost::CallInt("MoveCaretToCell2", {id, 0, 0, 1, 1}), -1);
    EXPECT_EQ(AppHost::CallInt("MoveCaretToCell", {424242, 0, 0}), 0);
}

TEST_F(CaretAndSelection, TextMarkOrdersAndLimitsItsEnds)
{
    Make(QStringLiteral("abcdef\nghijkl"));
    // One place: the caret goes there, no block.
    EXPECT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 1, 1}), 0);
    EXPECT_EQ(caret->m_mode, TCCaret::kText);
    EXPECT_EQ(At(), std::make_pair(1, 0));
    // The ends swapped: line 1 character 3 to line 2 character 5.
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, 0, 2, 5, 1, 3}), 1);
    EXPECT_EQ(caret->m_anchorLine, Line(1));
    EXPECT_EQ(caret->m_anchorIndex, 2);
    EXPECT_EQ(At(), std::make_pair(2, 4));
    EXPECT_EQ(Selected(), "cdef\nghij");
    // Past the end of a paragraph's last line: up to, not including, its end.
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, body->m_id, 2, 1, 2, 99}), 1);
    EXPECT_EQ(Selected(), "ghijkl");
    // A line that is not there changes nothing.
    EXPECT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 7, 1}), 0);
    EXPECT_EQ(Selected(), "ghijkl");
}

TEST_F(CaretAndSelection, FramesByModeAndDocumentsByName)
{
    Make(QStringLiteral("text"));
    TCSelectionSet* set = op->GetSelection();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(AppHost::CallInt("SelectFrame", {id, body->m_id, 0}), 1);
    EXPECT_EQ(set->GetCount(), 1);
    EXPECT_EQ(AppHost::CallInt("SelectFrame", {id, body->m_id, 1}), 0) << "already selected";
    EXPECT_EQ(set->GetCount(), 1);
    EXPECT_EQ(AppHost::CallInt("GetFrameID", {id}), body->m_id);
    ASSERT_EQ(AppHost::CallInt("SelectFrame", {id, body->m_id, 2}), 1);
    EXPECT_TRUE(set->IsEmpty());
    ASSERT_EQ(AppHost::CallInt("SelectFrame", {id, body->m_id, 1}), 1);
    ASSERT_EQ(AppHost::CallInt("SelectFrame", {id, body->m_id, 3}), 1);
    EXPECT_TRUE(set->IsEmpty());
    EXPECT_EQ(AppHost::CallInt("SelectFrame", {id, 987654, 0}), 0);
    EXPECT_EQ(op->m_mouseMode, 0) << "arrow mode";

    // By name, ignoring letter case.
    const QString path = host.File("Named.mrt");
    ASSERT_EQ(AppHost::CallInt("SaveAsDoc", {id, path}), 1);
    doc->SetPathName(path, false);
    const int other = AppHost::CallInt("NewDoc", {});
    ASSERT_EQ(AppHost::CallInt("GetDocID", {QString()}), other);
    EXPECT_EQ(AppHost::CallInt("SelectDocument", {path.toLower()}), 1);
    EXPECT_EQ(AppHost::CallInt("GetDocID", {QString()}), id);
}

// A table anchored in the text: selected by its id, its cells reached by row and cell.
TEST_F(CaretAndSelection, CellsOfTheCurrentTable)
{
    Make(QStringLiteral("before"));
    std::unique_ptr<TCFrame> owned = tabletest::MakeTableFrame(*doc, GetBodyPage(doc, 1), 2, 2, 1440, 3000, 2000, 600);
    TCFrame* table = owned.get();
    table->m_flags |= 0x100;
    TableOfFrame(table)->m_tableId = 7;
    TCCharNode anchor;
    anchor.kind = 3;
    anchor.value = uint32_t(table->m_id);
    Line(1)->EnsureNodes()->InsertAt(0, anchor);
    table->m_anchorLine = Line(1);
    table->m_anchorIndex = 0;
    doc->GetBodyAnchoredFrames()->AddFrame(owned.release(), TCFrame::kNoZOrder);

    EXPECT_EQ(AppHost::CallInt("GetTableFrameID", {id, 7}), table->m_id);
    EXPECT_EQ(AppHost::CallInt("GetTableFrameID", {id, 8}), -1);
    EXPECT_EQ(AppHost::CallInt("SelectTable", {id, 8}), 0);
    ASSERT_EQ(AppHost::CallInt("SelectTable", {id, 7}), 1);
    TCTableCell* cell = tabletest::CellAt(TableOfFrame(table), 1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(AppHost::CallInt("MoveCaretToCell", {id, 1, 1}), cell->GetFrame()->m_id);
    EXPECT_EQ(caret->m_line, cell->GetFrame()->GetFirstLine());
    EXPECT_EQ(caret->m_index, 0);
    EXPECT_EQ(AppHost::CallInt("MoveCaretToCell", {id, 5, 0}), -1) << "no such row";
    EXPECT_EQ(AppHost::CallInt("IsCellGrouped", {id, 1, 1}), 0) << "one grid cell";
    EXPECT_EQ(AppHost::CallInt("IsCellGrouped", {id, 4, 0}), -1) << "no cell starts there";
    // Into the cell, then by line and column in its text.
    TCTableCell* other = tabletest::CellAt(TableOfFrame(table), 0, 1);
    ASSERT_EQ(AppHost::CallInt("MoveCaretToCell2", {id, 0, 1, 1, 3}), other->GetFrame()->m_id);
    EXPECT_EQ(caret->m_line, other->GetFrame()->GetFirstLine());
    EXPECT_EQ(caret->m_index, 2);
    // A block in the cell's text by the cell frame's id.
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, other->GetFrame()->m_id, 1, 1, 1, 3}), 1);
    EXPECT_EQ(Selected(), "r0");
}

} // namespace
