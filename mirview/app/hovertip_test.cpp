#include "app/hovertip.h"

#include <gtest/gtest.h>

namespace {

// The cursor where the test puts it, given back to the real one afterwards.
class TipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HoverTipWindow::SetCursorSource([this] { return cursor; });
        owner.setGeometry(100, 100, 80, 20);
        owner.show();
    }
    void TearDown() override { HoverTipWindow::SetCursorSource(nullptr); }

    QPoint cursor{110, 110};
    QWidget owner;
    HoverTipWindow tip;
};

} // namespace

TEST_F(TipTest, ARepeatedIdLeavesTheVisibleTipAloneAndAnotherIdRetextsIt)
{
    const QRect anchor(0, 0, 20, 20);
    const QString first = QStringLiteral("first");
    tip.Request(true, 9563, &anchor, &owner, &first);
    EXPECT_EQ(tip.RunningTimer(), HoverTipWindow::kShowTimer);
    tip.OnTimer(HoverTipWindow::kShowTimer);
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.RunningTimer(), HoverTipWindow::kVisibleTimer);
    tip.OnTimer(HoverTipWindow::kVisibleTimer);
    const QString second = QStringLiteral("second");
    tip.Request(true, 9563, &anchor, &owner, &second);
    // Same id: nothing restarts, the text stays.
    EXPECT_EQ(tip.RunningTimer(), HoverTipWindow::kVisibleTimer);
    EXPECT_EQ(tip.Ticks(), 1);
    EXPECT_EQ(tip.TipText(), first);
    tip.Request(true, 9564, &anchor, &owner, &second);
    EXPECT_EQ(tip.RunningTimer(), HoverTipWindow::kShowTimer);
    EXPECT_EQ(tip.TipText(), second);
    EXPECT_EQ(tip.CurrentId(), 9564);
}

TEST_F(TipTest, WithTheMouseRestingOnTheOwnerTheTipGoesAfterTwentyTicks)
{
    const QRect anchor(0, 0, 20, 20);
    const QString text = QStringLiteral("tip");
    tip.Request(true, 7, &anchor, &owner, &text);
    tip.OnTimer(HoverTipWindow::kShowTimer);
    for (int i = 1; i < HoverTipWindow::kMaxTicks; ++i) {
        tip.OnTimer(HoverTipWindow::kVisibleTimer);
        ASSERT_TRUE(tip.isVisible()) << i;
    }
    tip.OnTimer(HoverTipWindow::kVisibleTimer);
    EXPECT_FALSE(tip.isVisible());
    // The mouse is still on the owner: the tip waits, its id kept, until the mouse leaves.
    EXPECT_EQ(tip.RunningTimer(), HoverTipWindow::kWaitTimer);
    EXPECT_EQ(tip.CurrentId(), 7);
    tip.OnTimer(HoverTipWindow::kWaitTimer);
    EXPECT_EQ(tip.CurrentId(), 7);
    cursor = QPoint(500, 500);
    tip.OnTimer(HoverTipWindow::kWaitTimer);
    EXPECT_EQ(tip.CurrentId(), -1);
    EXPECT_EQ(tip.RunningTimer(), 0);
}

TEST_F(TipTest, TheMouseLeavingTheOwnerHidesTheTipAtTheNextTick)
{
    const QRect anchor(0, 0, 20, 20);
    const QString text = QStringLiteral("tip");
    tip.Request(true, 8, &anchor, &owner, &text);
    tip.OnTimer(HoverTipWindow::kShowTimer);
    cursor = QPoint(0, 0);
    tip.OnTimer(HoverTipWindow::kVisibleTimer);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.CurrentId(), -1);
}

TEST(TipPlacement, SidesAndTheScreensEdges)
{
    const QSize screen(1000, 800);
    const QSize size(60, 20);
    // Above an anchor at the top of the screen: y 0.
    EXPECT_EQ(HoverTipWindow::Place(0, QRect(100, 0, 40, 16), size, screen).topLeft(), QPoint(90, 0));
    EXPECT_EQ(HoverTipWindow::Place(0, QRect(100, 300, 40, 16), size, screen).topLeft(), QPoint(90, 278));
    EXPECT_EQ(HoverTipWindow::Place(3, QRect(100, 300, 40, 16), size, screen).topLeft(), QPoint(90, 316));
    EXPECT_EQ(HoverTipWindow::Place(1, QRect(100, 300, 40, 16), size, screen).topLeft(), QPoint(40, 298));
    EXPECT_EQ(HoverTipWindow::Place(2, QRect(100, 300, 40, 16), size, screen).topLeft(), QPoint(140, 298));
    // Left of an anchor at the left edge: x 0; right of one at the right edge: inside the screen.
    EXPECT_EQ(HoverTipWindow::Place(1, QRect(10, 300, 40, 16), size, screen).x(), 0);
    EXPECT_EQ(HoverTipWindow::Place(2, QRect(980, 300, 20, 16), size, screen).x(), 940);
}
