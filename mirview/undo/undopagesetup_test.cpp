// Undo of page setups (8552 from the page-setup sheet, current page and all pages) and of page
// layouts (8641), on the laid-out two-page fixture: saved root streams compared over three cycles.
#include <gtest/gtest.h>

#include "editing/pagesetup.h"
#include "editing/zelop.h"
#include "model/pagenumbering.h"
#include "undo/undo_testdoc.h"
#include "undo/undopage.h"

namespace undotest {
namespace {

// One region of two columns over the paper's text width, a 10 mm gap.
TCPageLayout TwoColumns(const TCPageLayout& from, int32_t paperWidth)
{
    TCPageLayout l = from;
    const int32_t width = paperWidth - l.m_left - l.m_right;
    const int32_t gap = 567;
    l.m_columnCount[0] = 2;
    l.m_columnWidth[0][0] = (width - gap) / 2;
    l.m_columnWidth[0][1] = width - gap - (width - gap) / 2;
    l.m_columnGap[0][0] = gap;
    l.m_flowNumber[0][0] = 1;
    l.m_flowNumber[0][1] = 2;
    return l;
}

class UndoPageSetupTest : public UndoDocTest {
protected:
    // The pages placed on the screen surface as a setup leaves them (the operation object's
    // stored view state), so that the first bytes compare with what an undo gives back.
    void SetUp() override
    {
        UndoDocTest::SetUp();
        Op()->PlacePages(doc->GetBodyPages(), 1);
        Op()->ComputeLayoutExtent();
        s0 = Save();
    }
    TCPage* Page(int n) const { return doc->GetBodyPages()->GetAt(n - 1); }
    int BodyFrames(int n) const { return Page(n)->GetBodyFrames().GetCount(); }
};

TEST_F(UndoPageSetupTest, ASetupOfTheCurrentPageComesBackByteForByte)
{
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout a, b;
    Op()->m_rememberedPage = 1;
    ASSERT_EQ(Op()->GetPageSetup(&pagination, &paper, &a, &b), 1);
    const int32_t firstId = Page(1)->GetFirstFrame()->m_id;

    // Wider margins, two columns, another page-number position.
    TCPageLayout two = TwoColumns(a, paper.m_width);
    two.m_top = uint16_t(two.m_top + 300);
    TCPageNumberFormat format = *pagination.GetFormat(0);
    format.SetVerticalPos(uint8_t(format.GetVerticalPos() + 1));
    pagination.SetFormat(format, true);
    ASSERT_EQ(Op()->ApplyChosenPageSetup(false, paper, pagination, two, two), 1);
    ASSERT_EQ(Undo().GetUndoTop()->m_action, undo::kPageSetup);
    ASSERT_EQ(BodyFrames(1), 2);
    EXPECT_EQ(Page(1)->GetFirstFrame()->m_id, firstId) << "the first new column keeps the old frame's id";
    EXPECT_TRUE(Page(1)->m_layout == two);
    EXPECT_TRUE(Page(2)->m_layout == a) << "only the current page changes";
    const Streams s1 = Save();
    ASSERT_FALSE(s1 == s0);

    // The caret's page does not matter to the replay: the record names its page.
    Op()->m_rememberedPage = 2;
    ExpectCycles(s1);
    EXPECT_EQ(BodyFrames(1), 2);
}

TEST_F(UndoPageSetupTest, ASetupOfAllPagesGivesEveryPageItsOwnSettingsBack)
{
    // Page 2 has a layout of its own before the change.
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout a, b;
    Op()->m_rememberedPage = 2;
    ASSERT_EQ(Op()->GetPageSetup(&pagination, &paper, &a, &b), 2);
    TCPageLayout narrow = a;
    narrow.m_left = uint16_t(narrow.m_left + 400);
    narrow.m_columnWidth[0][0] -= 400;
    Op()->ApplyPageSetupFrom(false, Page(2), paper, pagination, narrow, narrow);
    Undo().Clear();
    s0 = Save();
    const QString d0 = Dump();

    // All pages: landscape A4 in two columns.
    TCPaperSize wide = paper;
    wide.m_width = paper.m_height;
    wide.m_height = paper.m_width;
    wide.m_landscape = 1;
    const TCPageLayout two = TwoColumns(a, wide.m_width);
    ASSERT_EQ(Op()->ApplyChosenPageSetup(true, wide, pagination, two, two), 1);
    for (int n = 1; n <= doc->GetBodyPages()->GetSize(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Page(n)->m_paper.m_width, wide.m_width);
        EXPECT_TRUE(Page(n)->m_layout == two);
    }
    EXPECT_TRUE(doc->GetMasterPages()->GetAt(0)->m_layout == two);
    const Streams s1 = Save();
    // Page 2 goes (the text fits on one landscape page); the undo brings it back with its own
    // layout, its frame's id and the text laid out for it.
    ASSERT_EQ(doc->GetBodyPages()->GetSize(), 1);
    Undo().Undo(Op());
    ASSERT_EQ(doc->GetBodyPages()->GetSize(), 2);
    EXPECT_EQ(Dump().toStdString(), d0.toStdString());
    Undo().Redo(Op());
    ExpectCycles(s1);
    Undo().Undo(Op());
    EXPECT_TRUE(Page(2)->m_layout == narrow);
    EXPECT_TRUE(Page(1)->m_layout == a);
}

TEST_F(UndoPageSetupTest, ALayoutForOnePaperSizeSkipsOtherPapersAndUndoes)
{
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout a, b;
    Op()->m_rememberedPage = 1;
    ASSERT_EQ(Op()->GetPageSetup(&pagination, &paper, &a, &b), 1);
    // Page 2 on B5 paper, which a layout for A4 pages leaves alone.
    TCPaperSize b5 = paper;
    b5.m_width = 10318;
    b5.m_height = 14570;
    Op()->ApplyPageSetupFrom(false, Page(2), b5, pagination, a, a);
    Undo().Clear();
    s0 = Save();

    const TCPageLayout two = TwoColumns(a, paper.m_width);
    ASSERT_EQ(Op()->ApplyPageLayout(true, paper.m_width + 20, paper.m_height - 20, two, two), 1);
    ASSERT_EQ(Undo().GetUndoTop()->m_action, undo::kPageNumbering);
    EXPECT_TRUE(Page(1)->m_layout == two);
    EXPECT_TRUE(Page(2)->m_layout == a) << "another paper size";
    EXPECT_EQ(Page(1)->m_paper.m_width, paper.m_width) << "the layout keeps the page's paper";
    const Streams s1 = Save();
    ExpectCycles(s1);
}

TEST_F(UndoPageSetupTest, APageSetupIsRefusedOnAReadOnlyDocumentAndItsRecordKept)
{
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout a, b;
    Op()->m_rememberedPage = 1;
    Op()->GetPageSetup(&pagination, &paper, &a, &b);
    const TCPageLayout two = TwoColumns(a, paper.m_width);
    ASSERT_EQ(Op()->ApplyChosenPageSetup(false, paper, pagination, two, two), 1);
    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_EQ(Op()->ApplyPageSetup(false, paper, pagination, a, a), 0);
    EXPECT_EQ(Undo().Undo(Op()), 0);
    EXPECT_TRUE(Page(1)->m_layout == two);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    ASSERT_EQ(Undo().Undo(Op()), 1);
    EXPECT_TRUE(Save() == s0);
}

} // namespace
} // namespace undotest
