// Pages inserted and deleted by the automation methods, the checks that guard a page range and
// a page boundary, and the numbering settings of notes and pages.
#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/lineedit.h"
#include "layout/pagerange.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/typeset.h"
#include "table/table_testing.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"

namespace {

using automationtest::Host;

// Drives a real three-page document through named automation calls and the page-range functions,
// then compares page count, page text, caret and undo state. SetUp types and inserts pages after
// the caret, so each test starts with the caret on page 3. The range checks meet two kinds of
// trouble: nodes and flags altered by hand, and table pieces hung into lines by AnchorTablePiece.
// Prompts go to a scripted responder, so a refusal is tested by its code, its message and the
// number of prompts.
int Call(const char* name, const QVariantList& args) { return automationtest::AppHost::CallInt(name, args); }

// Three body pages whose texts say their numbers.
class PageMethods : public ::testing::Test {
protected:
    // The order matters: InsertPage with 1 adds a page after the caret's page and leaves the caret
    // on it, so the next Type lands on the new page.
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        op = TC_IF::ZelOpFromDocId(id);
        Type(u"one");
        for (const char16_t* text : {u"two", u"three"}) {
            ASSERT_EQ(Call("InsertPage", {id, 1}), 1);
            Type(text);
        }
        ASSERT_EQ(Pages()->GetSize(), 3);
    }
    void Type(const char16_t* text)
    {
        op->InsertString(text, int(std::char_traits<char16_t>::length(text)), 0, 1, 0, 0, 0, nullptr);
    }
    TCPageArray* Pages() const { return doc->GetBodyPages(); }
    // Page n sits at index n - 1. Trimming drops the paragraph end, so a page without text and a
    // page without a frame both give an empty string.
    QString PageText(int n) const
    {
        TCPage* page = Pages()->GetAt(n - 1);
        TCLine* line = page && page->GetFirstFrame() ? page->GetFirstFrame()->GetFirstLine() : nullptr;
        return line ? line->CopyText().trimmed() : QString();
    }
    // Goes from the caret's line to its frame and page, then reads that page's first line,
    // wherever on the page the caret stands.
    QString CaretPageText() const
    {
        TCLine* line = op->GetCaret()->m_line;
        TCPage* page = line && line->GetFrame() ? line->GetFrame()->GetPage() : nullptr;
        return page ? PageText(page->m_pageNumber) : QString();
    }
    TCLine* FirstLine(int n) const { return Pages()->GetAt(n - 1)->GetFirstFrame()->GetFirstLine(); }
    TCLine* LastLine(int n) const { return Pages()->GetAt(n - 1)->GetFirstFrame()->GetLastLine(); }
    // GoogleTest builds a new fixture for each test, so host and document are not shared between
    // tests. doc and op are plain pointers fetched once in SetUp.
    Host host;
    int id = 0;
    CZelDoc* doc = nullptr;
    TCZelOp* op = nullptr;
};

} // namespace

TEST_F(PageMethods, InsertBeforeAndAfterTheCaretPage)
{
    ASSERT_EQ(CaretPageText(), QStringLiteral("three"));
    ASSERT_EQ(Call("InsertPage", {id, 0}), 1);
    EXPECT_EQ(Pages()->GetSize(), 4);
    EXPECT_EQ(PageText(4), QStringLiteral("three"));
    EXPECT_EQ(CaretPageText(), QStringLiteral("three")) << "the former page 3, now 4";
    EXPECT_EQ(PageText(3), QString()) << "the new page";

    ASSERT_EQ(Call("GotoPage", {id, 4}), 1);
    ASSERT_EQ(Call("InsertPage", {id, 1}), 1);
    EXPECT_EQ(Pages()->GetSize(), 5);
    TCLine* line = op->GetCaret()->m_line;
    EXPECT_EQ(line->GetFrame()->GetPage()->m_pageNumber, 5) << "on the new page after it";
    EXPECT_EQ(Call("InsertPage", {id, 2}), 0) << "neither before nor after";
    EXPECT_EQ(Call("InsertPage", {999999, 0}), 0);
}

TEST_F(PageMethods, DeletePageKeepsItsUndoStep)
{
    ASSERT_EQ(Call("DeletePage", {id, 2, 1}), 1);
    ASSERT_EQ(Pages()->GetSize(), 2);
    EXPECT_EQ(PageText(1), QStringLiteral("one"));
    EXPECT_EQ(PageText(2), QStringLiteral("three"));
    ASSERT_EQ(doc->m_undoManager->CanUndo(), 1) << "the history is kept";
    doc->m_undoManager->Undo(op);
    ASSERT_EQ(Pages()->GetSize(), 3);
    EXPECT_EQ(PageText(2), QStringLiteral("two"));
    doc->m_undoManager->Redo(op);
    EXPECT_EQ(Pages()->GetSize(), 2);
    // Two pages are left after the redo, so page 3 is out of range; so is page 0, as pages count
    // from 1.
    EXPECT_EQ(Call("DeletePage", {id, 3, 1}), 0) << "past the last page";
    EXPECT_EQ(Call("DeletePage", {id, 0, 1}), 0);
}

// Deleting the last page clears the page break that led to it; deleting one in the middle keeps
// the break before the text that follows.
TEST_F(PageMethods, TheTextBeforeTheRangeEndsAsThePagesThatFollowNeed)
{
    // Fetches the line anew and returns a copy of its last node on each call, so it can be asked
    // again after a deletion has changed the line.
    auto lastNode = [&](int n) { return *LastLine(n)->GetCharNode(uint16_t(LastLine(n)->GetCharCount() - 1)); };
    // The first call removes "two" and makes "three" page 2, so the same range then names the last
    // page.
    ASSERT_EQ(DeletePageRange(doc, 2, 2, true), 1);
    EXPECT_NE(lastNode(1).flags & 2, 0) << "a page still follows";
    ASSERT_EQ(DeletePageRange(doc, 2, 2, true), 1);
    EXPECT_EQ(lastNode(1).flags & 2, 0) << "nothing follows any more";
    EXPECT_EQ(uint16_t(lastNode(1).value), 10);
}

TEST_F(PageMethods, RangeAndBoundaryChecksAsCodesAndMessages)
{
    // These need the untouched document, so they come before the lines are altered: 0 means no
    // objection, -1 a page that does not exist.
    EXPECT_EQ(CheckPageRangeContent(doc, 2, 2), 0);
    EXPECT_EQ(CheckPageRangeContent(doc, 2, 5), -1);
    EXPECT_EQ(CheckPageBoundary(doc, 2, true), 0);
    EXPECT_EQ(CheckPageBoundary(doc, 9, true), -1);
    EXPECT_EQ(CanCopyPageRange(doc, 1, 3, true), 1) << "the whole document";

    // A field whose marks stand on both sides of the boundary between pages 1 and 2.
    const uint16_t attr = FirstLine(2)->GetCharNode(0)->attr;
    // The start mark (flag 1) goes behind page 1's last character, the end mark (flag 2) before
    // page 2's first; both carry the value 1.
    LastLine(1)->GetNodes()->InsertAt(LastLine(1)->GetCharCount(), TCCharNode{4, 1, attr, 1});
    FirstLine(2)->GetNodes()->InsertAt(0, TCCharNode{4, 2, attr, 1});
    // A table that goes on from page 2 onto page 3.
    LastLine(2)->SetFlagByte(1, uint8_t(LastLine(2)->GetFlagByte(1) | 0x04));
    // The two bits belong together: 0x04 on page 2's last line says the table goes on, 0x02 here
    // that it came from before.
    FirstLine(3)->SetFlagByte(1, uint8_t(FirstLine(3)->GetFlagByte(1) | 0x02));

    struct Case {
        int first, last;
        int code;
        unsigned message;
    };
    // Page 2 holds the field's end mark as well as the table, yet the table's code 2 is reported.
    // The message tells how the table is cut: 20107 when it runs on past the range, 20106 when it
    // comes from before. For the field, code 4 means its end lies outside, 3 its start.
    for (const Case& c : {Case{2, 2, 2, 20107}, Case{3, 3, 2, 20106}, Case{1, 1, 4, 20227}, Case{2, 3, 3, 20225}}) {
        SCOPED_TRACE(c.first * 10 + c.last);
        EXPECT_EQ(CheckPageRangeContent(doc, c.first, c.last), c.code);
        // A new responder per case starts the count of prompts at zero. It is declared before the
        // scoped object that points to it, so it is destroyed after it.
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder scoped(&prompts);
        EXPECT_EQ(CanDeletePageRange(doc, c.first, c.last, true), 0);
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(c.message));
        EXPECT_NE(prompts.Shown()[0].type & fw::MB_ICONEXCLAMATION, 0u);
        EXPECT_EQ(CanDeletePageRange(doc, c.first, c.last, false), 0);
        EXPECT_EQ(prompts.Shown().size(), 1u) << "silent";
    }
    struct Boundary {
        int page;
        bool atStart;
        int code;
        unsigned message;
    };
    // The first two cases are one boundary, seen from the start of page 2 and from the end of page
    // 1; the last two are the boundary between pages 2 and 3.
    for (const Boundary& b : {Boundary{2, true, 3, 20224}, Boundary{1, false, 5, 20226}, Boundary{3, true, 2, 20104},
                              Boundary{2, false, 4, 20105}}) {
        SCOPED_TRACE(b.page * 10 + b.atStart);
        EXPECT_EQ(CheckPageBoundary(doc, b.page, b.atStart), b.code);
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder scoped(&prompts);
        EXPECT_EQ(CanSplitAtPage(doc, b.page, b.atStart, true), 0);
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(b.message));
    }
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    EXPECT_EQ(CanCopyPageRange(doc, 3, 3, true), 0) << "the table comes from page 2";
    EXPECT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(DeletePageRange(doc, 2, 2, true), 0) << "refused";
    EXPECT_EQ(Pages()->GetSize(), 3);
}

namespace {

// A table piece on the page whose frame is anchored in the line at the index (the end for -1).
CTable* AnchorTablePiece(CZelDoc* doc, int page, TCLine* line, int index)
{
    TCPage* on = doc->GetBodyPages()->GetAt(page - 1);
    // The frame is owned here until release() hands it to the document's list below; the returned
    // table pointer relies on the frame living on there.
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(*doc, on, 1, 1, 1000, 1000, 2000, 600);
    frame->m_flags |= 0x100;
    CTable* table = TableOfFrame(frame.get());
    // Each piece made here gets the same id, and the test below expects two of them to form one
    // chain.
    table->m_tableId = 77;
    // Taken before the insertion: in a line of 4 nodes, -1 gives 4, behind the last one.
    const int at = index < 0 ? line->GetCharCount() : index;
    // The node names the frame and the frame then names the line and index; both must agree. The
    // line needs a first node, whose attribute is borrowed.
    line->GetNodes()->InsertAt(at, TCCharNode{3, 0, line->GetCharNode(0)->attr, uint32_t(frame->m_id)});
    frame->m_anchorLine = line;
    frame->m_anchorIndex = uint16_t(at);
    line->SetLineFlag(1, 1); // holds anchored objects
    doc->GetBodyAnchoredFrames()->AddFrame(frame.release(), TCFrame::kNoZOrder);
    return table;
}

} // namespace

// A table split over pages 1 and 2 is found through the anchors of its pieces, whatever the
// lines' flags say.
TEST_F(PageMethods, ATableSplitOverTheRangesEndIsFoundByItsPieces)
{
    CTable* head = AnchorTablePiece(doc, 1, LastLine(1), -1);
    CTable* tail = AnchorTablePiece(doc, 2, FirstLine(2), 0);
    ASSERT_EQ(GetLastTablePiece(doc, head), tail) << "one chain";
    // The continuation bit is not set, so the refusals below have to come from the anchors.
    ASSERT_EQ(FirstLine(2)->GetFlagByte(1) & 0x02, 0);

    struct Case {
        int first, last;
        int code;
        unsigned message;
    };
    // A piece left before the range gives 20106, one left after it 20107; range 1-2 holds both
    // pieces, so nothing is cut and no prompt is expected.
    for (const Case& c : {Case{2, 2, 2, 20106}, Case{2, 3, 2, 20106}, Case{1, 1, 2, 20107}, Case{1, 2, 0, 0}}) {
        SCOPED_TRACE(c.first * 10 + c.last);
        EXPECT_EQ(CheckPageRangeContent(doc, c.first, c.last), c.code);
        fw::ScriptedResponder prompts;
        fw::ScopedPromptResponder scoped(&prompts);
        EXPECT_EQ(CanDeletePageRange(doc, c.first, c.last, true), c.code ? 0 : 1);
        ASSERT_EQ(prompts.Shown().size(), c.code ? 1u : 0u);
        if (c.code) {
            EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(c.message));
        }
        EXPECT_EQ(CanCopyPageRange(doc, c.first, c.last, false), c.code ? 0 : 1);
    }
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    EXPECT_EQ(Call("DeletePage", {id, 2, 1}), 0) << "the table's first piece stays before it";
    EXPECT_EQ(Pages()->GetSize(), 3);
    // Numbers with a gap, so that the renumbering to 0 and 1 can be seen even though page 3 holds
    // no piece.
    head->GetFrame()->m_zOrder = 7;
    tail->GetFrame()->m_zOrder = 9;
    EXPECT_EQ(Call("DeletePage", {id, 3, 1}), 1) << "nothing of the table on page 3";
    EXPECT_EQ(head->GetFrame()->m_zOrder, 0) << "the anchored frames are numbered again";
    EXPECT_EQ(tail->GetFrame()->m_zOrder, 1);
}

// A caret standing in a table cell ends the table's cell selection when pages go.
TEST_F(PageMethods, ACaretInACellEndsTheCellSelection)
{
    CTable* table = AnchorTablePiece(doc, 1, LastLine(1), -1);
    TCTableManager* manager = op->GetTableManager();
    ASSERT_NE(manager, nullptr);
    TCCaret* caret = op->GetCaret();
    caret->m_line = tabletest::CellAt(table, 0, 0)->GetFrame()->GetFirstLine();
    caret->m_index = 0;
    caret->m_mode = TCCaret::kText;
    manager->SelectTable(table);
    ASSERT_EQ(manager->m_currentTable, table);
    // Page 3 goes while the table stays on page 1: the cell selection must end although its table
    // is not deleted.
    ASSERT_EQ(DeletePageRange(doc, 3, 3, true), 1);
    EXPECT_EQ(manager->m_currentTable, nullptr);
    EXPECT_EQ(caret->m_mode, TCCaret::kNone);
}

TEST_F(PageMethods, NumberingSettings)
{
    TCNote& notes = doc->GetTypesetInfo()->GetFootnote();
    EXPECT_EQ(Call("FootNoteNumberingEachPage", {id}), 1);
    EXPECT_EQ(notes.m_scope, 0);
    EXPECT_EQ(Call("FootNoteNumberingContinuous", {id}), 1);
    EXPECT_EQ(notes.m_scope, 1) << "continuous wins";
    TCPagination* pagination = doc->GetPagination();
    ASSERT_TRUE(pagination && pagination->GetCount() > 0);
    EXPECT_EQ(Call("PageStartNumber", {id, 7}), 1);
    EXPECT_EQ(pagination->GetFormat(0)->GetStartNumber(), 7);
    EXPECT_EQ(Call("PageStartNumber", {999999, 7}), 0);
}

TEST_F(PageMethods, BookmarksAreAddedAndFound)
{
    ASSERT_EQ(Call("GotoPage", {id, 1}), 1);
    op->GetCaret()->SetPosition(FirstLine(1), 0, TCCaret::kText);
    EXPECT_EQ(Call("BookMark", {id, QStringLiteral("here")}), 1);
    EXPECT_EQ(Call("BookMark", {id, QStringLiteral("here")}), 1);
    TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
    ASSERT_EQ(marks.GetSize(), 2);
    EXPECT_EQ(marks.GetAt(1)->m_id, marks.GetAt(0)->m_id + 1) << "a second bookmark of that name";
    EXPECT_EQ(doc->m_undoManager->CanUndo(), 0);
    // The result says that the document was found, not the bookmark: an absent name also gives 1.
    EXPECT_EQ(Call("GotoBookMark", {id, QStringLiteral("none")}), 1);
    EXPECT_EQ(Call("GotoBookMark", {id, QStringLiteral("here")}), 1);
    EXPECT_EQ(Call("GotoBookMark", {999999, QStringLiteral("here")}), 0);
    op->GetCaret()->m_mode = TCCaret::kNone;
    EXPECT_EQ(Call("BookMark", {id, QStringLiteral("x")}), 0) << "no text caret";
}

// The layout's hook for a page that was emptied deletes it as one undo step.
TEST_F(PageMethods, AnEmptiedPageGoesThroughTheLayoutHook)
{
    ASSERT_EQ(Call("InsertPage", {id, 1}), 1);
    ASSERT_EQ(Pages()->GetSize(), 4);
    EXPECT_EQ(DeletePageIfEmpty(doc, 2), 0) << "page 2 has text";
    ASSERT_EQ(DeletePageIfEmpty(doc, 4), 1);
    EXPECT_EQ(Pages()->GetSize(), 3);
    EXPECT_EQ(doc->m_undoManager->GetUndoTop()->m_action, undo::kPagesDeleted);
}

// The caret and the frame selection let go of the pages that leave (their lines and frames go with
// the undo record), also when the first selected frame is elsewhere.
TEST_F(PageMethods, TheCaretAndTheSelectionLetGoOfDeletedPages)
{
    TCCaret* caret = op->GetCaret();
    ASSERT_EQ(caret->m_line->GetPage(), Pages()->GetAt(2));
    TCFrame* onFirst = Pages()->GetAt(0)->GetFirstFrame();
    TCFrame* onThird = Pages()->GetAt(2)->GetFirstFrame();
    // The frame that stays is added first, so a look at the first entry alone would miss the one
    // on page 3.
    op->GetSelection()->AddTail(onFirst);
    op->GetSelection()->AddTail(onThird);
    ASSERT_EQ(DeletePageRange(doc, 3, 3, true), 1);
    EXPECT_EQ(caret->m_line, nullptr);
    EXPECT_TRUE(op->GetSelection()->IsEmpty());
    doc->m_undoManager->Undo(op);
    EXPECT_EQ(Pages()->GetSize(), 3);
}
