// Header and footer frames in a laid-out document: made, fitted to their text, copied to other
// pages and turned for the other text direction.
#include "editing/headerfooter.h"

#include <gtest/gtest.h>

#include "editing/notes_testdoc.h"
#include "layout/overflow.h"
#include "model/framelist.h"
#include "model/pagenumbering.h"

using namespace notetest;

namespace {

// Text typed through this fixture goes where the caret stands, so a test calls SyncHeaderFooter
// first to bring the caret into the header or footer frame.
class HeaderFooterTest : public NoteDocTest {
protected:
    HeaderFooterTest() : NoteDocTest(100) {}
    void TypeLines(int count)
    {
        // Only the first string lacks a line break, so a call adds count - 1 breaks: TypeLines(3)
        // makes three rows, and a TypeLines(40) after it continues on the last of them and brings
        // the total to 42.
        for (int i = 0; i < count; ++i)
            Type(i == 0 ? QStringLiteral("head") : QStringLiteral("\nrow"));
    }
};

} // namespace

TEST_F(HeaderFooterTest, AHeaderGrowsWithItsTextUpTo60mm)
{
    ASSERT_EQ(SyncHeaderFooter(*Op(), Page(1), 1), 1);
    TCFrame* header = Page(1)->GetHeaderFrame();
    ASSERT_NE(header, nullptr);
    const TCHeaderFooter* s = HeaderFooterSettings(Page(1), 1);
    EXPECT_EQ(header->m_rect.top, s->m_areaLength);
    EXPECT_EQ(Caret()->m_line, header->GetFirstLine()) << "the caret enters the new header";
    const int32_t one = header->m_rect.Height();
    TypeLines(3);
    EXPECT_GT(header->m_rect.Height(), 2 * one) << "three lines need their room";
    EXPECT_EQ(header->m_rect.top, s->m_areaLength) << "a header grows downwards";
    TypeLines(40);
    // The two bounds together show that growth stops at the limit and not well before it: the
    // height may fall short of 3402 by less than two one-line heights.
    EXPECT_LE(header->m_rect.Height(), kHeaderFooterLimit);
    EXPECT_GT(header->m_rect.Height(), kHeaderFooterLimit - 2 * one);
    EXPECT_EQ(header->GetLastLine()->GetY(), -1) << "the text past 60 mm is not shown";
    EXPECT_GE(Page(1)->GetFirstFrame()->GetFirstLine()->GetY(), 0);
    TRect body = Page(1)->GetBodyArea(Page(1)->GetFirstFrame(), false);
    EXPECT_GE(body.top, header->m_rect.bottom) << "the body starts below the header";
}

// Text deleted from a footer: its bottom stays at the paper height less the distance, its top
// comes down and the note areas follow it.
TEST_F(HeaderFooterTest, AFooterShrinksDownwardsAndTheNoteAreaFollows)
{
    ASSERT_EQ(SyncHeaderFooter(*Op(), Page(1), 2), 1);
    TCFrame* footer = Page(1)->GetFooterFrame();
    ASSERT_NE(footer, nullptr);
    TypeLines(4);
    const TCHeaderFooter* s = HeaderFooterSettings(Page(1), 2);
    const int32_t bottom = Page(1)->m_paper.m_height - s->m_areaLength;
    EXPECT_EQ(footer->m_rect.bottom, bottom);
    ASSERT_NE(Footnote(2, 1), 0);
    // y runs downwards, so a shorter footer with a fixed bottom has a larger top than this one.
    const int32_t tall = footer->m_rect.top;
    TCLine* first = footer->GetFirstLine();
    Caret()->SetSelection(first, 0, footer->GetLastLine(), footer->GetLastLine()->GetCharCount() - 1);
    ASSERT_TRUE(Caret()->ClearMarkText(1, 1, 1));
    Settle();
    EXPECT_EQ(footer->m_rect.bottom, bottom);
    EXPECT_GT(footer->m_rect.top, tall);
    TCFrame* area = Page(1)->GetFootnoteFrame();
    ASSERT_NE(area, nullptr);
    // In horizontal text this edge is the footer's new top less its gap, so an area still standing
    // at the old top would fail here.
    EXPECT_EQ(area->m_rect.bottom, FooterBodyEdge(Page(1), footer));
}

TEST_F(HeaderFooterTest, ACopyOnAPageOfTheOtherDirectionIsTurnedKeepingItsExtent)
{
    ASSERT_EQ(SyncHeaderFooter(*Op(), Page(1), 1), 1);
    TCFrame* header = Page(1)->GetHeaderFrame();
    const int32_t extent = header->m_rect.Height();
    // Two different values show which way the margins turn: the header's top side becomes its
    // right side, so 11 ends up on the right and 22, from the bottom, on the left.
    header->m_margins = {0, 11, 0, 22};
    TCPage* target = Page(2);
    target->m_layout.m_vertical = 1;
    ASSERT_EQ(CopyHeaderFooterToPage(doc.get(), 2, Page(1), 1), 1);
    TCFrame* copy = target->GetHeaderFrame();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->m_id, header->m_id) << "every page has its own frame";
    EXPECT_EQ(copy->m_textDirection, 1);
    EXPECT_EQ(copy->m_rect.Width(), extent);
    EXPECT_EQ(copy->m_rect.right, target->m_paper.m_width - HeaderFooterSettings(target, 1)->m_areaLength);
    EXPECT_EQ(copy->m_rect.top, target->m_layout.m_top);
    EXPECT_EQ(copy->m_margins.left, 22);
    EXPECT_EQ(copy->m_margins.right, 11);
    EXPECT_EQ(copy->m_margins.top, 0);
}

// No copy function is called here: inserting the page has to bring the header along, in a frame of
// its own with the same rectangle.
TEST_F(HeaderFooterTest, ANewPageAfterAHeaderPageGetsItsOwnCopy)
{
    const int last = PageCount();
    ASSERT_EQ(SyncHeaderFooter(*Op(), Page(last), 1), 1);
    ASSERT_NE(InsertNewPage(doc.get(), last, 0), nullptr);
    TCFrame* mine = Page(last)->GetHeaderFrame();
    TCFrame* copy = Page(last + 1)->GetHeaderFrame();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->m_id, mine->m_id);
    EXPECT_EQ(copy->GetPage(), Page(last + 1));
    EXPECT_EQ(copy->m_rect, mine->m_rect);
}

// The page is a local object that only takes over page 1's settings, so it has no body frames, and
// the footer's left and right edges must come from the paper and the margins.
TEST_F(HeaderFooterTest, AFooterOnAPageWithoutBodyFramesTakesTheMarginsWidth)
{
    TCPage bare;
    bare.CopySettingsFrom(Page(1));
    TRect r;
    EXPECT_EQ(GetBodyAreaRect(&bare, r), 0);
    TCFrame* footer = CreateHeaderFooterFrame(doc.get(), &bare, 2);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->m_rect.left, bare.m_layout.m_left);
    EXPECT_EQ(footer->m_rect.right, bare.m_paper.m_width - bare.m_layout.m_right);
    EXPECT_EQ(footer->m_rect.bottom, bare.m_paper.m_height - HeaderFooterSettings(&bare, 2)->m_areaLength);
}

struct SideCase {
    const char* name;
    uint8_t distinguished, swap;
    int selector;
    std::vector<int> taken;
};

// With sides distinguished and not swapped, page 2 is side 1 and selector 0 passes it by; the swap
// makes it side 0, so the same selector takes 2, 4 and 6. Once sides are not distinguished,
// selector 1 takes the odd pages too.
TEST_F(HeaderFooterTest, TheSideSelectorTakesPagesByParity)
{
    const SideCase cases[] = {
        {"odd pages", 1, 0, 0, {1, 3, 5}},
        {"odd pages, sides swapped", 1, 1, 0, {2, 4, 6}},
        {"every page", 1, 0, 0x80, {1, 2, 3, 4, 5, 6}},
        {"sides not distinguished", 0, 0, 1, {1, 2, 3, 4, 5, 6}},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        doc->GetPagination()->m_optionA = c.distinguished;
        doc->GetPagination()->m_optionB = c.swap;
        std::vector<int> taken;
        for (int n = 1; n <= 6; ++n)
            if (SelectorTakes(doc.get(), n, c.selector))
                taken.push_back(n);
        EXPECT_EQ(taken, c.taken);
    }
}
