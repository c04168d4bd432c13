// Keeping the caret visible, on a four-page document laid out by the real composer and shown
// through the image view (which records the scrolls asked of it): a third of the width at the
// right edge, 48 pixels more for the page-wise move, the three far-jump placements, a bookmark
// near the window's corner, and the on-demand layout that stops when it makes no progress.
#include "editing/zelop.h"

#include <gtest/gtest.h>

#include "caret/caret.h"
#include "editing/imageview_testing.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "view/viewdoc_testing.h"

namespace {

class CaretVisibleTest : public ::testing::Test {
protected:
    void Open(int width, int height)
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(4);
        ASSERT_TRUE(m_doc);
        m_op = m_doc->GetZelOp();
        m_view = std::make_unique<TCImageView>(*m_op, width, height);
        m_op->m_firstPageOnScreen = m_op->m_lastPageOnScreen = 1;
        m_caret = m_doc->m_caret;
        m_caret->m_mode = TCCaret::kText;
    }
    TCLine* LineOnPage(int page, int n) const
    {
        TCFrame* body = m_doc->GetBodyPages()->GetAt(page - 1)->GetFirstFrame();
        TCLine* l = body->GetLineList()->GetFirst();
        for (int i = 0; i < n && l; ++i)
            l = body->GetLineList()->GetNext(l);
        return l;
    }
    int DeviceX(TCLine* line, int index) const
    {
        int x = GetCharOffsetInLine(m_doc.get(), line, index), y = 0;
        m_op->FrameToDeviceXY(line->GetFrame(), x, y);
        return x;
    }
    int32_t PageTop(TCLine* line) const { return m_op->m_pagePositions.GetPagePosition(line->GetPage()->m_pageNumber).y; }

    std::unique_ptr<CZelDoc> m_doc;
    TCZelOp* m_op = nullptr;
    std::unique_ptr<TCImageView> m_view;
    TCCaret* m_caret = nullptr;
};

TEST_F(CaretVisibleTest, TypingAtTheRightEdgeScrollsAThirdOfTheWidth)
{
    Open(300, 600);
    TCLine* line = LineOnPage(1, 3);
    const int index = 50;
    const int x = DeviceX(line, index);
    ASSERT_GT(x, 300);
    m_op->EnsureCaretVisible(line, index, 0, 1);
    EXPECT_EQ(m_view->scrolled, QPoint(x + 300 / 3 - 300, 0));
}

TEST_F(CaretVisibleTest, ThePageWiseMoveScrolls48PixelsMoreThanTheLineNeeds)
{
    Open(800, 200);
    TCLine* line = LineOnPage(1, 12);
    m_op->EnsureCaretVisible(line, 0, 0, 1);
    const QPoint plain = m_view->scrolled;
    ASSERT_GT(plain.y(), 0);
    EXPECT_EQ(plain.x(), 0);
    m_view->scrolled = QPoint();
    m_op->EnsureCaretVisible(line, 0, 0x28, 1);
    EXPECT_EQ(m_view->scrolled, plain + QPoint(0, 48));
}

TEST_F(CaretVisibleTest, FarJumpsPlaceTheLineByTheirCode)
{
    Open(800, 600);
    TCLine* line = LineOnPage(4, 2);
    ASSERT_TRUE(line);
    const int32_t top = PageTop(line) + line->GetFrame()->m_rect.top + line->GetY() - line->GetAscent();
    const int32_t bottom = PageTop(line) + line->GetFrame()->m_rect.top + line->GetY()
                           + GetLineSpacingExtra(m_doc.get(), line, false);
    const int32_t window = m_op->DeviceToDocY(600);
    struct Case {
        int code;
        int32_t target;
    };
    const Case cases[] = {{0, top - 1134}, {0x24, top}, {0x23, bottom - window}, {0x28, bottom - window + 567}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_view->scrolled = QPoint();
        m_op->EnsureCaretVisible(line, 0, c.code, 1);
        EXPECT_EQ(m_view->scrolled.y(), m_op->DocToDeviceY(c.target - m_op->m_scrollY));
    }
}

TEST_F(CaretVisibleTest, ABookmarkNearTheWindowCornerDoesNotScroll)
{
    Open(800, 600);
    TCLine* line = LineOnPage(1, 4);
    // Put the line's start 5 pixels right of the window's left edge.
    const int x = DeviceX(line, 0);
    m_op->m_scrollX = m_op->DeviceToDocX(x - 5);
    m_op->SyncMappingOrigin();
    ASSERT_NEAR(DeviceX(line, 0), 5, 1);
    m_op->EnsureCaretVisible(line, 0, 0x21, 0);
    EXPECT_EQ(m_view->scrolled, QPoint());
    // In the middle of the window it comes to the top-left corner.
    m_op->m_scrollX = 0;
    m_op->SyncMappingOrigin();
    m_op->EnsureCaretVisible(line, 10, 0x21, 0);
    const int y = m_op->FrameYToDevice(line->GetFrame(), line->GetY() - line->GetAscent());
    EXPECT_EQ(m_view->scrolled, QPoint(DeviceX(line, 10), y));
}

TEST_F(CaretVisibleTest, OnDemandLayoutStopsWhenARoundMakesNoProgress)
{
    Open(800, 600);
    // A body-text line that no layout reaches: its frame stands on page 1 but in no list.
    TCPage* page = m_doc->GetBodyPages()->GetAt(0);
    TCFrame stray;
    stray.m_type = TCFrame::kBodyText;
    stray.SetPage(page, 0);
    stray.EnsureLineList();
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(QStringLiteral("x\n"), 0, 0);
    line->SetY(-1);
    line->SetFlagByte(2, 0x01);
    stray.GetLineList()->AddTail(line);
    m_op->EnsureCaretVisible(line, 0, 0, 1);
    EXPECT_EQ(line->GetY(), -1);
    EXPECT_EQ(m_view->scrolled, QPoint());
}

} // namespace
