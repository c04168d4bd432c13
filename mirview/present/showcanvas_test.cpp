/*
 * Checks the show canvas and the pacing helpers with small images built in code, so that a wrong
 * pixel or count points at one rule. The canvas tests feed it pages and items and read back the
 * shown page, the clamped transition, the item bitmap and painted pixels. The pacing tests put a
 * counting clock in place of the real one, so pauses are counted, not slept, and flags changed by
 * a test are restored when the clock leaves scope.
 */
#include "present/showcanvas.h"

#include <gtest/gtest.h>

#include "framework/gdi/testing.h"
#include "present/showclock.h"

namespace {

TEST(ShowCanvas, SetPageCopiesOnceAndKeepsTheIndex)
{
    fw::gditest::EnsureGuiApp();
    CShowCanvas canvas;
    EXPECT_EQ(canvas.SetPage(QImage(), 1), 0);
    EXPECT_EQ(canvas.PageIndex(), -1);
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(qRgb(1, 2, 3));
    EXPECT_EQ(canvas.SetPage(page, 2), 1);
    EXPECT_EQ(canvas.ShownPage().pixel(5, 5), qRgb(1, 2, 3));
    // Same index: nothing copied again (the item drawn on the shown copy stays).
    canvas.ShownPage().setPixel(5, 5, qRgb(9, 9, 9));
    QImage other(40, 30, QImage::Format_RGB32);
    other.fill(qRgb(7, 7, 7));
    EXPECT_EQ(canvas.SetPage(other, 2), 1);
    EXPECT_EQ(canvas.ShownPage().pixel(5, 5), qRgb(9, 9, 9));
    EXPECT_EQ(canvas.SetPage(other, 3), 1);
    EXPECT_EQ(canvas.ShownPage().pixel(5, 5), qRgb(7, 7, 7));
}

TEST(ShowCanvas, TransitionNumberIsClamped)
{
    CShowCanvas canvas;
    EXPECT_EQ(canvas.Transition(), 59);
    canvas.SetTransition(-5);
    EXPECT_EQ(canvas.Transition(), 0);
    canvas.SetTransition(70);
    EXPECT_EQ(canvas.Transition(), 59);
}

TEST(ShowCanvas, PaintShownWithoutAPageIsBlackAndWithOneCopiesThePannedArea)
{
    fw::gditest::EnsureGuiApp();
    CShowCanvas canvas;
    fw::ImageDC dc(20, 20);
    canvas.PaintShown(dc, QRect(0, 0, 20, 20));
    EXPECT_EQ(fw::gditest::PixelAt(*dc.TargetImage(), 10, 10), 0u);
    QImage page(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            page.setPixel(x, y, qRgb(x, y, 0));
    canvas.SetPage(page, 1);
    // Each page pixel holds its own coordinates as red and green, so with a pan of 5, 7 the
    // target's corner must read (5, 7, 0).
    canvas.PaintShown(dc, QRect(0, 0, 20, 20), nullptr, 5, 7);
    EXPECT_EQ(dc.TargetImage()->pixel(0, 0) | 0xFF000000u, qRgb(5, 7, 0));
}

TEST(ShowCanvas, ItemBitmapGrowsOnlyForFramesWithPictures)
{
    CShowCanvas canvas;
    CPresentFrame noPicture;
    canvas.SetItem(&noPicture, {10, 10, 60, 40});
    EXPECT_TRUE(canvas.ItemBitmap().isNull());
    EXPECT_EQ(canvas.ItemRect(), (TRect{10, 10, 63, 43}));
    CPresentFrame item;
    item.m_metafile = {1, 2, 3};
    item.m_effect = 7;
    canvas.SetItem(&item, {10, 10, 60, 40});
    // The item rectangle is 53 by 33 here; the bitmap is 20 larger in each direction.
    EXPECT_EQ(canvas.ItemBitmap().size(), QSize(73, 53));
    EXPECT_EQ(canvas.ItemEffect(), 7);
    // A smaller item reuses it.
    canvas.SetItem(&item, {0, 0, 10, 10});
    EXPECT_EQ(canvas.ItemBitmap().size(), QSize(73, 53));
}

TEST(ShowPacing, PausesFollowTheProcessorFlags)
{
    ScopedShowClock clock;
    struct Case {
        bool fast, mmx;
        int everyFive, steps;
    };
    // With period 5, twelve steps pause at the 5th and 10th and leave two counted. A slow
    // processor gives 0 in both columns, even with MMX, and PaceStep needs both flags.
    for (const Case c : {Case{true, true, 2, 3}, Case{true, false, 2, 0}, Case{false, true, 0, 0}}) {
        ShowFastProcessor() = c.fast;
        ShowMmx() = c.mmx;
        clock.sleeps = 0;
        PaceEveryN(5);
        for (int i = 0; i < 12; ++i)
            PaceEveryN(0);
        EXPECT_EQ(clock.sleeps, c.everyFive);
        clock.sleeps = 0;
        for (int i = 0; i < 3; ++i)
            PaceStep();
        EXPECT_EQ(clock.sleeps, c.steps);
    }
}

TEST(ShowPacing, TheGeneratorIsTheRunTimeLibrarys)
{
    ScopedShowClock clock;
    // From seed 1 the state becomes 214013 + 2531011 = 2745024, whose upper half is 41.
    ShowSrand(1);
    // The first values of that generator after srand(1).
    EXPECT_EQ(ShowRand(), 41);
    EXPECT_EQ(ShowRand(), 18467);
    EXPECT_EQ(ShowRand(), 6334);
}

} // namespace
