/*
 * Lays out small documents whose lines carry short names, runs one overflow function and compares
 * where lines and pages ended up. Dump writes a page as its number and a colon, with a slash
 * between columns, a space between lines and a bar between pages. Table, undo and splitting
 * services are replaced by lambdas in the shared FlowServices table, and switches in LayoutState
 * are set likewise, both before the call they should affect.
 */
#include "layout/overflow.h"

#include <gtest/gtest.h>

#include "layout/lineedit.h"
#include "layout/reflow_testdoc.h"
#include "model/pagenumbering.h"

using namespace flowtest;

namespace {

TEST(Overflow, LastColumnOverflowMakesAPageAndTheLaterColumnsGoAheadOfIt)
{
    // The text runs a1 a2 a3 in the first column and b1 b2 in the second. Cutting at a2 has to
    // move the second column as well, behind a3, or the reading order would break.
    FlowDoc d(1, 2);
    FlowDoc::AddLines(d.Body(1, 0), "a", 3);
    FlowDoc::AddLines(d.Body(1, 1), "b", 2);
    HintLog view;
    d.doc.AddListener(&view);

    ASSERT_EQ(AppendOverflowPage(&d.doc, d.Page(1), d.Body(1, 0), d.Find("a2")), 1);

    EXPECT_EQ(d.Dump(), "1:a1/|2:a2 a3 b1 b2/");
    EXPECT_EQ(d.Body(1, 1)->GetLineList(), nullptr); // the emptied column gave up its list
    EXPECT_EQ(d.Find("a2")->GetY(), 0);
    EXPECT_TRUE(d.Find("b2")->IsRelayoutPending());
    EXPECT_EQ(view.Count(1), 1);
    // The new page takes the settings of the page it continues and its frames get fresh ids.
    EXPECT_EQ(d.Page(2)->m_layout, d.Page(1)->m_layout);
    EXPECT_GT(d.Body(2, 0)->m_id, d.Body(1, 1)->m_id);
    // The view is destroyed before the document, being declared later, so it has to be taken off
    // the listeners first.
    d.doc.RemoveListener(&view);
}

TEST(Overflow, BodyTextFlowsIntoTheNextColumnAndAFrameThatEmptiesLosesItsList)
{
    // a1 is the first line, so the whole column goes over and lands ahead of b1. The chain still
    // has a next column to take it, which is why the page count stays 1.
    FlowDoc d(1, 2);
    FlowDoc::AddLines(d.Body(1, 0), "a", 2);
    FlowDoc::AddLines(d.Body(1, 1), "b", 1);
    ASSERT_EQ(OverflowFrameText(&d.doc, d.Page(1), d.Body(1, 0), d.Find("a1")), 1);
    EXPECT_EQ(d.Dump(), "1:/a1 a2 b1");
    EXPECT_EQ(d.Body(1, 0)->GetLineList(), nullptr);
    EXPECT_EQ(d.doc.GetBodyPages()->GetSize(), 1);
}

TEST(Overflow, CellWithoutANextPieceGrowsInstead)
{
    struct Case {
        // The continuation code of the cell before and after the call: 0 and 1 end as 0, 2 and 3
        // end as 3.
        int before, after;
    } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        FlowDoc d;
        auto* cell = new TCFrame;
        cell->m_type = TCFrame::kCellText;
        d.Page(1)->GetLayoutFrames().AddFrame(cell, TCFrame::kNoZOrder);
        cell->SetPage(d.Page(1), 0);
        FlowDoc::AddLines(cell, "c", 2);
        // Both hooks work on this local by reference, so they are installed again for each case.
        int code = c.before;
        FlowServices().cellContinuation = [&](TCFrame*) { return code; };
        FlowServices().setCellContinuation = [&](TCFrame*, int v) { code = v; };
        EXPECT_EQ(OverflowFrameText(&d.doc, d.Page(1), cell, cell->GetLastLine()), 1);
        EXPECT_EQ(code, c.after);
        EXPECT_EQ(cell->GetLineList()->GetCount(), 2);
    }
}

TEST(Overflow, OnlyBodyAndCellTextOverflow)
{
    FlowDoc d;
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    d.Page(1)->GetLayoutFrames().AddFrame(box, TCFrame::kNoZOrder);
    TCLine* line = FlowDoc::AddLine(box, "x");
    EXPECT_EQ(OverflowFrameText(&d.doc, d.Page(1), box, line), 0);
    EXPECT_EQ(OverflowFrameText(&d.doc, d.Page(1), d.Body(1), nullptr), 0);
    // No overflow page while only notes are composed.
    LayoutState().notePass = true;
    TCLine* body = FlowDoc::AddLine(d.Body(1), "y");
    EXPECT_EQ(AppendOverflowPage(&d.doc, d.Page(1), d.Body(1), body), 0);
    EXPECT_EQ(d.doc.GetBodyPages()->GetSize(), 1);
}

TEST(Overflow, EmptyTrailingPagesGoInOneRenumbering)
{
    // Pages 2, 4 and 5 are empty. Deleting from page 2 on passes over page 3, which has text and
    // moves up to become page 2.
    FlowDoc d(5);
    FlowDoc::AddLines(d.Body(1), "a", 1);
    FlowDoc::AddLines(d.Body(3), "c", 1);
    HintLog view;
    d.doc.AddListener(&view);
    EXPECT_EQ(DeleteEmptyPagesAfter(&d.doc, 2), 1);
    EXPECT_EQ(d.Dump(), "1:a1|2:c1");
    EXPECT_EQ(d.Page(2)->m_pageNumber, 2);
    // Pages 4 and 5 form one run, page 2 another.
    EXPECT_EQ(view.Count(1), 2);

    view.hints.clear();
    EXPECT_EQ(DeleteEmptyPagesAfter(&d.doc, 2), 0);
    EXPECT_TRUE(view.hints.empty());
    d.doc.RemoveListener(&view);
}

TEST(Overflow, PageDeletionHonoursTheLockAndKeepsTheFirstPage)
{
    FlowDoc d(3);
    LayoutState().pageDeletionLock = true;
    EXPECT_EQ(DeleteEmptyPagesAfter(&d.doc, 1), 0);
    EXPECT_EQ(d.doc.GetBodyPages()->GetSize(), 3);
    LayoutState().pageDeletionLock = false;
    // The range starts at page 1, which is empty too, yet just pages 2 and 3 go.
    EXPECT_EQ(DeleteEmptyPagesAfter(&d.doc, 1), 1);
    EXPECT_EQ(d.doc.GetBodyPages()->GetSize(), 1); // an empty document still has its page
}

TEST(Overflow, DeletedPagesGoToTheUndoRecordWhenItCollectsThem)
{
    FlowDoc d(3);
    FlowDoc::AddLines(d.Body(1), "a", 1);
    TCPage* p2 = d.Page(2);
    TCPage* p3 = d.Page(3);
    std::vector<TCPage*> kept;
    FlowServices().undoCollectsDeletedPages = [](CZelDoc*) { return true; };
    // The hook receives ownership. The pages are released into raw pointers so that they can be
    // compared by address, in page order, and the loop at the end deletes them.
    FlowServices().keepDeletedPages = [&](CZelDoc*, std::vector<std::unique_ptr<TCPage>>&& pages) {
        for (auto& p : pages)
            kept.push_back(p.release());
    };
    EXPECT_EQ(DeleteEmptyPagesAfter(&d.doc, 2), 1);
    EXPECT_EQ(kept, (std::vector<TCPage*>{p2, p3}));
    for (TCPage* p : kept)
        delete p;
}

TEST(Overflow, EmptyFootnoteAreaBeforeTheRangeGoesEvenWhenNoPageDoes)
{
    FlowDoc d(3);
    for (int n = 1; n <= 3; ++n)
        FlowDoc::AddLines(d.Body(n), QString(QChar('a' + n - 1)), 1);
    auto* notes = new TCFrame;
    notes->m_type = TCFrame::kFootnoteArea;
    d.Page(2)->GetLayoutFrames().AddFrame(notes, TCFrame::kNoZOrder);
    int rebuilt = 0;
    FlowServices().rebuildRunAroundArray = [&](TCPage* p) { rebuilt += p == d.Page(2); };
    EXPECT_EQ(DeleteEmptyPagesAfter(&d.doc, 3), 0);
    EXPECT_EQ(d.Page(2)->GetFootnoteFrame(), nullptr);
    EXPECT_EQ(rebuilt, 1);
}

TEST(Overflow, ResetMarksLinesAndSplitsAtAParagraphEndInside)
{
    FlowDoc d;
    TCLine* a = FlowDoc::AddLine(d.Body(1), "a", true, false);
    TCLine* b = FlowDoc::AddLine(d.Body(1), "b", false, true);
    b->EnsureNodes()->InsertText("cd", 0, 2); // "b\ncd": a paragraph end in the middle
    // Starting from a set position and no pending mark shows that the -1 and the pending state
    // checked below come from the reset.
    for (TCLine* l : {a, b})
        l->SetY(500), SetLineRelayoutPending(l, false);
    std::vector<int> splits;
    // Cuts the nodes from index on into a new line behind the old one. It sets no paragraph flags,
    // so the ones expected below are not its doing.
    FlowServices().splitLine = [&](TCLine* line, int index, TCLine*, TCCaret*) {
        splits.push_back(index);
        auto* rest = new TCLine;
        rest->EnsureNodes()->CopyRange(line->GetNodes(), index, line->GetCharCount(), false);
        line->GetNodes()->SetSize(index);
        line->GetOwner()->InsertAfter(line, rest);
        return rest;
    };
    ResetLinesFrom(&d.doc, d.Body(1), a);
    // The paragraph end is node 1 of b, so the cut comes at 2, right behind it. After that b
    // closes with its paragraph end and is not cut again.
    EXPECT_EQ(splits, std::vector<int>{2});
    EXPECT_EQ(d.Dump(), "1:a b cd");
    struct Want {
        const char* text;
        bool first, last;
    } want[] = {{"a", true, false}, {"b", false, true}, {"cd", true, false}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.text);
        TCLine* l = d.Find(w.text);
        EXPECT_EQ(l->GetY(), -1);
        EXPECT_TRUE(l->IsRelayoutPending());
        EXPECT_EQ(l->IsParagraphFirst(), w.first);
        EXPECT_EQ(l->IsParagraphLast(), w.last);
    }
}

TEST(Overflow, LineBreakKinds)
{
    struct Case {
        const char* text;
        uint8_t flags; // of the paragraph end
        int kind;
    } cases[] = {{"x", 0, 0}, {"x", 1, 1}, {"x", 2, 2}, {"", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << int(c.flags));
        TCLine line;
        line.EnsureNodes()->InsertText(QString::fromLatin1(c.text) + QChar(10), 0, 0);
        (*line.GetNodes())[line.GetCharCount() - 1].flags = c.flags;
        EXPECT_EQ(GetLineBreakKind(&line), c.kind);
    }
    TCLine noEnd;
    noEnd.EnsureNodes()->InsertText("abc", 0, 0);
    EXPECT_EQ(GetLineBreakKind(&noEnd), 0);
}

TEST(Overflow, PullBackStopsAtAPageBreakOnTheSamePage)
{
    FlowDoc d(1, 2);
    FlowDoc::AddLines(d.Body(1, 0), "a", 1);
    TCLine* b1 = FlowDoc::AddLine(d.Body(1, 1), "b1");
    // Once b1 came over, c1 would refill the emptied column, but b1 ends with a page break and
    // both columns share the page.
    (*b1->GetNodes())[b1->GetCharCount() - 1].flags = 2;
    FlowDoc::AddLines(d.AddPage(2)->GetFirstFrame(), "c", 1);
    ASSERT_EQ(PullLinesFromNextFrame(d.Body(1, 0), d.Body(1, 1)), 1);
    EXPECT_EQ(d.Dump(), "1:a1 b1/|2:c1/");
    EXPECT_TRUE(d.Find("b1")->IsRelayoutPending());
}

TEST(Overflow, NoPageOrFrameIsMadeOnceTheDocumentRunsOutOfFrameIds)
{
    FlowDoc d(1, 2);
    TCPage* bare = d.AddPage(2);
    bare->GetBodyFrames().RemoveAll();
    // One id is left: the first of two new columns would take it, the second would get none.
    d.doc.m_nextFrameId = INT32_MAX - 1;
    // The counter holds the last id given: from 100 the next two are 101 and 102, so from
    // INT32_MAX - 1 one id remains. A page must not stay behind half built, so the page count is
    // still 2 afterwards.
    EXPECT_EQ(InsertNewPage(&d.doc, 1, 0), nullptr);
    EXPECT_EQ(d.doc.GetBodyPages()->GetSize(), 2);
    d.doc.m_nextFrameId = INT32_MAX - 1;
    EXPECT_EQ(EnsurePageFrames(&d.doc, bare), nullptr);
    EXPECT_EQ(bare->GetFirstFrame(), nullptr);
    // A text box needs one id; with none left there is no frame rather than one with id 0.
    EXPECT_EQ(CreateTextBoxFrame(&d.doc, d.Page(1), TRect {0, 0, 2000, 2000}), nullptr);
    // While ids last, the same calls succeed.
    d.doc.m_nextFrameId = 100;
    ASSERT_NE(InsertNewPage(&d.doc, 1, 0), nullptr);
    EXPECT_EQ(d.Body(2, 0)->m_id, 101);
    EXPECT_EQ(d.Body(2, 1)->m_id, 102);
}

TEST(Overflow, MirroredFacingPagesTakeTheirSettingsFromThePageOfTheSameParity)
{
    FlowDoc d(3);
    d.doc.GetPagination()->m_optionA = 1;
    TCPageArray* masters = d.doc.GetMasterPages();
    while (masters->GetSize() < 2)
        masters->InsertPage(masters->GetSize(), std::make_unique<TCPage>(masters));
    masters->GetAt(1)->m_paper.m_height = 7777;
    masters->GetAt(1)->m_layout = d.Page(1)->m_layout;
    for (int n = 1; n <= 3; ++n)
        d.Page(n)->m_paper.m_height = 1000 * n;

    InsertNewPage(&d.doc, 1, 0);
    EXPECT_EQ(d.Page(2)->m_paper.m_height, 7777); // after page 1: the second master page
    // The first insertion shifted the old pages, so the heights now run 1000, 7777, 2000, 3000.
    // The new page 5 is odd and takes the 2000 of page 3.
    InsertNewPage(&d.doc, 4, 0);
    EXPECT_EQ(d.Page(5)->m_paper.m_height, 2000); // after page 4: page 3's settings (old page 2)
    InsertNewPage(&d.doc, 4, 1);
    EXPECT_EQ(d.Page(4)->m_paper.m_height, 3000); // before page 4: page 4's own (old page 3)
}

TEST(Overflow, MirroringMovesFramesUntilAPageWithEqualMargins)
{
    FlowDoc d(4);
    d.doc.GetPagination()->m_optionA = 1;
    TCPageArray* masters = d.doc.GetMasterPages();
    while (masters->GetSize() < 2)
        masters->InsertPage(masters->GetSize(), std::make_unique<TCPage>(masters));
    for (int i = 0; i < 2; ++i) {
        masters->GetAt(i)->m_paper = d.Page(1)->m_paper;
        masters->GetAt(i)->m_layout = d.Page(1)->m_layout;
    }
    masters->GetAt(0)->m_layout.m_left = 200, masters->GetAt(0)->m_layout.m_right = 200;
    masters->GetAt(1)->m_layout.m_left = 100, masters->GetAt(1)->m_layout.m_right = 300;
    // Page 2 (even) has its margins swapped against the even master: it is mirrored. Page 3 has
    // equal margins: the walk stops, and page 4 stays as it is.
    for (int n : {2, 4})
        d.Page(n)->m_layout.m_left = 300, d.Page(n)->m_layout.m_right = 100;
    d.Page(3)->m_layout.m_left = 200, d.Page(3)->m_layout.m_right = 200;
    const TRect before2 = d.Body(2)->m_rect;
    MirrorFacingPageLayouts(&d.doc, 2);
    // The left margin goes from 300 to 100, so the frame moves by 100 - 300 = -200.
    EXPECT_EQ(d.Body(2)->m_rect.left, before2.left - 200);
    EXPECT_EQ(d.Page(2)->m_layout.m_left, 100);
    // Page 4 has the same swapped margins as page 2, so its unchanged 300 shows that the walk
    // ended at page 3.
    EXPECT_EQ(d.Page(4)->m_layout.m_left, 300);
}

} // namespace
