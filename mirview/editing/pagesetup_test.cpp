// Page setup operations on the laid-out two-page document: facing-page layouts and the second
// master page, the checks before one page's layout changes, and the height a region needs.
#include "editing/pagesetup.h"

#include <gtest/gtest.h>

#include "editing/zelop.h"
#include "framework/prompt.h"
#include "model/pagenumbering.h"
#include "undo/undo_testdoc.h"

namespace {

using undotest::UndoDocTest;

class PageSetupTest : public UndoDocTest {
protected:
    // Takes a one-based page number while the page array is zero-based, so page 1 is entry 0; n
    // must not exceed the page count.
    TCPage* Page(int n) const { return doc->GetBodyPages()->GetAt(n - 1); }
    // The page's layout with its first region split in two equal columns.
    TCPageLayout TwoColumns(const TCPage& page) const
    {
        TCPageLayout l = page.m_layout;
        const int32_t width = page.m_paper.m_width - l.m_left - l.m_right;
        l.m_columnCount[0] = 2;
        // The gap comes off the width between the margins before the halving, so both columns and
        // the gap fill it: a width of 9000 gives two columns of 4300 around the 400.
        l.m_columnWidth[0][0] = l.m_columnWidth[0][1] = (width - 400) / 2;
        l.m_columnGap[0][0] = 400;
        l.m_flowNumber[0][0] = 1;
        l.m_flowNumber[0][1] = 2;
        return l;
    }
};

TEST_F(PageSetupTest, FacingPagesAlternateTheLayoutsAndGetASecondMasterPage)
{
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout a, b;
    // The remembered page is the one that GetPageSetup reads, and its number is the expected
    // result, here 1 and further down 2.
    Op()->m_rememberedPage = 1;
    ASSERT_EQ(Op()->GetPageSetup(&pagination, &paper, &a, &b), 1);
    pagination.m_optionA = 1; // facing pages
    pagination.m_optionB = 1; // the first page on the first side: odd pages take layout A
    TCPageLayout left = a;
    left.m_left = uint16_t(a.m_left + 300);
    // The column loses what the margin gains, so margins and column still add up to the paper
    // width; the other side's layout does the same.
    left.m_columnWidth[0][0] -= 300;
    TCPageLayout right = a;
    right.m_right = uint16_t(a.m_right + 300);
    right.m_columnWidth[0][0] -= 300;
    ASSERT_EQ(doc->GetMasterPages()->GetSize(), 1);
    // Both layouts go in with one call, and the checks below expect them on the body pages and on
    // the master pages alike.
    ASSERT_EQ(Op()->ApplyPageSetup(true, paper, pagination, left, right), 1);

    ASSERT_GE(doc->GetBodyPages()->GetSize(), 2);
    for (int n = 1; n <= doc->GetBodyPages()->GetSize(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(Page(n)->m_layout == (n % 2 ? left : right));
        // The frame's left edge must match the margin too, which proves that the frames were
        // rebuilt and the layout was not merely stored.
        EXPECT_EQ(Page(n)->GetFirstFrame()->m_rect.left, n % 2 ? left.m_left : right.m_left);
    }
    ASSERT_EQ(doc->GetMasterPages()->GetSize(), 2);
    EXPECT_TRUE(doc->GetMasterPages()->GetAt(0)->m_layout == left);
    EXPECT_TRUE(doc->GetMasterPages()->GetAt(1)->m_layout == right);

    // Reading page 2 back gives the first side's layout as A and its own as B.
    Op()->m_rememberedPage = 2;
    TCPageLayout readA, readB;
    ASSERT_EQ(Op()->GetPageSetup(nullptr, nullptr, &readA, &readB), 2);
    EXPECT_TRUE(readA == left);
    EXPECT_TRUE(readB == right);
}

TEST_F(PageSetupTest, TwoColumnsKeepTheOldFrameIdAndAllItsText)
{
    TCPage* page = Page(1);
    // The id, the counter and the first line are read before the call, since the setup rebuilds
    // the page's frames and moves the counter.
    const int32_t id = page->GetFirstFrame()->m_id;
    const int32_t counter = doc->m_nextFrameId;
    TCLine* firstLine = page->GetFirstLine();
    const TCPageLayout two = TwoColumns(*page);
    // The same layout is passed for both sides, so the result does not depend on whether the page
    // number is odd or even.
    ASSERT_EQ(Op()->ApplyPageSetupFrom(false, page, page->m_paper, *doc->GetPagination(), two, two), 1);
    ASSERT_EQ(page->GetBodyFrames().GetCount(), 2);
    TCFrame* first = page->GetFirstFrame();
    TCFrame* second = page->GetBodyFrames().GetNext(first);
    EXPECT_EQ(first->m_id, id);
    EXPECT_EQ(second->m_id, counter + 1) << "the extra column is numbered from the counter";
    EXPECT_EQ(first->GetFirstLine(), firstLine) << "the text moved, it was not copied";
    EXPECT_NE(second->GetFirstLine(), nullptr) << "laid out into the second column";
    EXPECT_LT(first->m_rect.right, second->m_rect.left);
}

TEST_F(PageSetupTest, OnePageLayoutIsRefusedWithTheReason)
{
    // The responder records the messages in Shown() for as long as the scope object lives, so the
    // test can count them.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    // Page 2's text begins with a paragraph and ends the document: nothing stops it.
    ASSERT_TRUE(Page(2)->GetFirstLine()->IsParagraphFirst());
    EXPECT_TRUE(CanChangePageLayout(Page(2)));
    EXPECT_TRUE(prompts.Shown().empty());

    struct Case {
        const char* name;
        int message;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"text goes on", kPageTextGoesOnMessage, [&] { Page(2)->GetLastLine()->SetFlagByte(0, 0); }},
        {"text comes from before", kPageTextComesFromMessage,
         [&] { Page(2)->GetFirstLine()->SetFlagByte(0, 0); }},
        {"a marked line", kPageHasMarkedLinesMessage,
         [&] { Page(2)->GetFirstLine()->SetNoteNumber(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Counted after the page is altered and just before the call, so the check below proves
        // that one refusal shows exactly one message.
        const size_t before = prompts.Shown().size();
        EXPECT_FALSE(CanChangePageLayout(Page(2)));
        ASSERT_EQ(prompts.Shown().size(), before + 1);
        // The type combines several flag bits, so the icon is tested with a mask and not by
        // comparing the whole value.
        EXPECT_NE(prompts.Shown().back().type & fw::MB_ICONEXCLAMATION, 0u);
    }
}

TEST_F(PageSetupTest, RegionHeightsFollowHowTheColumnsEnd)
{
    TCPage* page = Page(1);
    // Regions run from 0 to 5, so 6 is the first number out of range.
    EXPECT_EQ(ComputeRegionHeight(doc.get(), page, 6, 0), 0);
    EXPECT_EQ(ComputeRegionHeight(doc.get(), page, 0, 8), 0);
    EXPECT_EQ(ComputeRegionHeight(doc.get(), page, 1, 0), 0) << "a region without columns";
    const int32_t one = ComputeRegionHeight(doc.get(), page, 0, 0);
    // A single column gets no allowance on top, so the two heights must be equal. The next check
    // makes sure that the least height of 200 did not decide the result.
    EXPECT_EQ(one, GetFrameContentHeight(doc.get(), page->GetFirstFrame())) << "one column: its text";
    EXPECT_GT(one, kLeastRegionHeight);

    // Two columns: a column break ends the first, the second holds text.
    const TCPageLayout two = TwoColumns(*page);
    ASSERT_EQ(Op()->ApplyPageSetupFrom(false, page, page->m_paper, *doc->GetPagination(), two, two), 1);
    TCFrame* first = page->GetFirstFrame();
    TCFrame* second = page->GetBodyFrames().GetNext(first);
    ASSERT_NE(second->GetLastLine(), nullptr);
    TCCharNodeArray* ends = first->GetLastLine()->GetNodes();
    TCCharNode& end = (*ends)[ends->GetSize() - 1];
    // The flags are changed on the node that ends the column's text, so the test first makes sure
    // that this node really is the code 10.
    ASSERT_EQ(end.TextCode(), 10);
    end.flags = 1;
    const int32_t firstHeight = GetFrameContentHeight(doc.get(), first);
    const TCLine* last = second->GetLastLine();
    // The column that does not end with a break is expected to get room for one more line, at
    // least 200: a last line of 150 adds 200, one of 300 adds 300.
    const int32_t allowance = std::max<int32_t>(kLeastRegionHeight, last->GetHeight());
    EXPECT_GE(ComputeRegionHeight(doc.get(), page, 0, 0),
              std::max(firstHeight, GetFrameContentHeight(doc.get(), second) + allowance));
    // A page break at a column's end: no height.
    end.flags = 2;
    EXPECT_EQ(ComputeRegionHeight(doc.get(), page, 0, 0), 0);
}

} // namespace
