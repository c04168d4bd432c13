/*
 * Checks the page layout record: its built-in defaults, its two byte forms, and the arithmetic
 * that shares a page body among regions and columns. Many cases start from TwoRegions(), change it
 * with one call and compare single fields, or the whole record through operator== to show that a
 * refused call left no trace. Lengths are twips except where a case converts them. Hooks and the
 * global options object are swapped by scope objects that live as long as the test needs them.
 */
#include "print/pagelayout.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/appenv.h"
#include "framework/gdi/testing.h"
#include "model/modelhooks.h"

namespace {

// Numbered 1 2 | 3 4 5. The widths are not fitted to a paper: the first region takes 4000 + 300 +
// 5000 = 9300, the second 3 * 3000 + 2 * 200 = 9400. Margins keep their defaults, so expected
// positions are written relative to them.
TCPageLayout TwoRegions()
{
    TCPageLayout l;
    l.m_columnCount[0] = 2;
    l.m_columnCount[1] = 3;
    l.m_regionSize[0] = 5000;
    l.m_regionGap[0] = 400;
    l.m_regionSize[1] = 6000;
    l.m_columnWidth[0][0] = 4000;
    l.m_columnGap[0][0] = 300;
    l.m_columnWidth[0][1] = 5000;
    for (int k = 0; k < 3; ++k) {
        l.m_columnWidth[1][k] = 3000;
        // A gap slot belongs to the column before it, so the last column's is 0.
        l.m_columnGap[1][k] = k < 2 ? 200 : 0;
    }
    l.NumberColumns();
    return l;
}

} // namespace

TEST(PageLayout, DefaultsFollowTheInterfaceLanguage)
{
    TCPageLayout a4;
    // The body is an A4 sheet less the margins: 11906 - 2 * 1134 = 9638 wide, 16838 - 2 * 1417 =
    // 14004 high.
    EXPECT_EQ(a4.m_top, 1417);
    EXPECT_EQ(a4.m_bottom, 1417);
    EXPECT_EQ(a4.m_left, 1134);
    EXPECT_EQ(a4.m_right, 1134);
    EXPECT_EQ(a4.m_regionSize[0], 14004);
    EXPECT_EQ(a4.m_columnWidth[0][0], 9638);
    EXPECT_EQ(a4.m_flowNumber[0][0], 1);
    EXPECT_EQ(a4.GetRegionCount(), 1);

    // 1033 is the language id of US English. The hook must be in place before the layout is
    // constructed, since the constructor sets the defaults. The body then fits 216 by 279 mm:
    // 12246 - 2268 = 9978 wide and 15817 - 2834 = 12983 high.
    ScopedModelHooks english({.uiLanguage = [] { return 1033; }});
    TCPageLayout letter;
    EXPECT_EQ(letter.m_regionSize[0], 12983);
    EXPECT_EQ(letter.m_columnWidth[0][0], 9978);
}

TEST(PageLayout, RecordRoundTripKeepsEveryByte)
{
    TCPageLayout l = TwoRegions();
    l.m_reserved = 0x5A;
    l.m_reserved2 = 0xBEEF;
    l.m_vertical = 1;
    l.m_columnLineColour = -1;
    l.m_regionLineWidth = 77;
    l.m_columnWidth[5][7] = 1234; // unused slots are kept too
    // Four spare bytes in front make an ignored offset show.
    fw::RecordBuffer out(TCPageLayout::kRecordSize + 4);
    l.Write(out, 4);
    ASSERT_EQ(out.size(), size_t(TCPageLayout::kRecordSize + 4));
    // The counts follow four 16-bit margins, so they start at 8. The widths start at 64, after 6
    // counts, 2 single bytes and two arrays of 24 bytes; slot [5][7] is number 5 * 8 + 7 = 47.
    EXPECT_EQ(out.View().U8(4 + 8), 2);
    EXPECT_EQ(out.View().I32(4 + 64 + 4 * 47), 1234);
    TCPageLayout back;
    back.Read(out.View(), 4);
    EXPECT_EQ(back, l);
    fw::RecordBuffer again(TCPageLayout::kRecordSize + 4);
    back.Write(again, 4);
    EXPECT_EQ(again.bytes(), out.bytes());

    // A record cut short is refused before anything changes.
    TCPageLayout untouched;
    // 300 bytes are the length of the older form, yet Read does not fall back to it.
    EXPECT_THROW(untouched.Read(fw::RecordView(out.data(), 300), 0), fw::RecordError);
    EXPECT_EQ(untouched, TCPageLayout());
}

TEST(PageLayout, OldRecordWidensEverySlot)
{
    // Sizes, gaps and widths take 16 bits here instead of 32: region sizes start at 16, region
    // gaps at 28, column widths at 40, column gaps at 136. Flow numbers follow at 232, line styles
    // at 280 and the four 32-bit line fields at 284.
    fw::RecordBuffer old(TCPageLayout::kOldRecordSize);
    old.U16(0, 1000);
    old.U16(6, 900);
    old.U8(8, 2);
    old.U8(14, 1);
    old.U16(16, 0xFFFF); // zero-extended
    old.U16(28 + 2, 250);
    old.U16(40 + 2 * 47, 4321); // unused slot 5/7
    old.U16(136 + 2 * 1, 340);
    old.U8(232 + 1, 2);
    old.U8(280, 3);
    old.U16(282, 0x1234);
    old.I32(284, 15);
    old.I32(296, -1);
    TCPageLayout l;
    l.ConvertFromOldRecord(old.View(), 0);
    EXPECT_EQ(l.m_top, 1000);
    EXPECT_EQ(l.m_right, 900);
    EXPECT_EQ(l.m_columnCount[0], 2);
    EXPECT_EQ(l.m_vertical, 1);
    // Sign extension would give -1.
    EXPECT_EQ(l.m_regionSize[0], 65535);
    EXPECT_EQ(l.m_regionGap[1], 250);
    EXPECT_EQ(l.m_columnWidth[5][7], 4321);
    EXPECT_EQ(l.m_columnGap[0][1], 340);
    EXPECT_EQ(l.m_flowNumber[0][1], 2);
    EXPECT_EQ(l.m_columnLineStyle, 3);
    EXPECT_EQ(l.m_reserved2, 0x1234);
    EXPECT_EQ(l.m_columnLineWidth, 15);
    EXPECT_EQ(l.m_regionLineColour, -1);
}

TEST(PageLayout, EvenSplitGivesTheRemainderToTheFirstColumns)
{
    TCPageLayout l;
    // Adding the margins makes the body exactly 10000. Two gaps of 340 leave 9320, which is 3106
    // for each column and 2 over, so the first two get 3107.
    TRect paper{0, 0, 10000 + l.m_left + l.m_right, 20000};
    // Region 1 of this call is slot 0 of the arrays, whereas ResizeColumn and SplitRegion take the
    // slot index itself.
    l.SetColumnCount(&paper, 1, 3, 340);
    EXPECT_EQ(l.m_columnCount[0], 3);
    EXPECT_EQ(l.m_columnWidth[0][0], 3107);
    EXPECT_EQ(l.m_columnWidth[0][1], 3107);
    EXPECT_EQ(l.m_columnWidth[0][2], 3106);
    EXPECT_EQ(l.m_columnGap[0][0], 340);
    EXPECT_EQ(l.m_columnGap[0][1], 340);
}

TEST(PageLayout, RecalculateModesTouchOnlyTheirAxis)
{
    const TRect paper{0, 0, 12000, 18000};
    TCPageLayout base = TwoRegions();

    TCPageLayout l = base;
    l.Recalculate(2, &paper, -1, -1, false);
    EXPECT_EQ(l.m_regionSize[0] + l.m_regionGap[0] + l.m_regionSize[1], 18000 - l.m_top - l.m_bottom);
    EXPECT_EQ(l.m_columnWidth[0][0], base.m_columnWidth[0][0]);

    l = base;
    l.Recalculate(1, &paper, -1, -1, false);
    EXPECT_EQ(l.m_regionSize[0], base.m_regionSize[0]);
    const int w = 12000 - l.m_left - l.m_right;
    // The sum comes out only if the gap argument of -1 leaves the stored 200 alone: 9732 - 400 =
    // 9332 for the three columns.
    EXPECT_EQ(l.m_columnWidth[1][0] + l.m_columnWidth[1][1] + l.m_columnWidth[1][2] + 2 * 200, w);

    // Gaps that would eat the width fall back to 6 units.
    l = base;
    // Two gaps of 5000 would need 10000 of a body 9732 wide.
    l.Recalculate(0, &paper, -1, 5000, false);
    EXPECT_EQ(l.m_columnGap[1][0], 6);

    // Vertical: mode 1 is the regions, mode 2 the columns.
    l = base;
    l.m_vertical = 1;
    l.Recalculate(1, &paper, -1, -1, false);
    // The regions now lie side by side, so they add up to the body's width, not its height.
    EXPECT_EQ(l.m_regionSize[0] + l.m_regionGap[0] + l.m_regionSize[1], w);
    EXPECT_EQ(l.m_columnWidth[0][0], base.m_columnWidth[0][0]);

    // A mode outside 0..2 reports an internal error and changes nothing.
    int shown = 0;
    static int* s_shown = nullptr;
    // A lambda without captures can reach a static but not the local. The assignment stands apart
    // from the declaration because a static's initializer runs only once, and a repeated test has
    // a new local.
    s_shown = &shown;
    ScopedModelHooks hooks({.showErrorCode = [](int code) { *s_shown = code; }});
    l = base;
    l.Recalculate(3, &paper, -1, -1, false);
    EXPECT_EQ(shown, 2007);
    EXPECT_EQ(l, base);
}

TEST(PageLayout, FitSpreadsUnitsOverSmallestOrLargest)
{
    TCPageLayout l = TwoRegions();
    // 5000 + 400 + 6000 = 11400; growing to 11403 adds to the smaller region only.
    l.FitRegionSizes(11403, 2);
    EXPECT_EQ(l.m_regionSize[0], 5003);
    EXPECT_EQ(l.m_regionSize[1], 6000);
    // Shrinking by a large amount levels from the top, last of equals first.
    l.FitRegionSizes(400 + 2 * 3000 + 1, 2);
    // 5002 units have to go. The first 997 bring the second region down to 5003; the other 4005
    // are taken in turn, beginning with the last region, which therefore gives one more.
    EXPECT_EQ(l.m_regionSize[0], 3001);
    EXPECT_EQ(l.m_regionSize[1], 3000);
}

TEST(PageLayout, ResizeColumnTakesTheExcessFromTheEnd)
{
    TCPageLayout l;
    // Without margins the body is the whole paper, and the columns fill it exactly: 5000 + 1000 +
    // 300 = 6300.
    l.m_left = l.m_right = 0;
    l.m_columnCount[0] = 2;
    l.m_columnWidth[0][0] = 5000;
    l.m_columnGap[0][0] = 1000;
    l.m_columnWidth[0][1] = 300;
    const TRect paper{0, 0, 6300, 10000};
    // Widening the first column by 500 leaves 500 too many: the last column drops to 280 and
    // the gap before it gives the remaining 480.
    l.ResizeColumn(&paper, 0, 0, 5500, false, false);
    EXPECT_EQ(l.m_columnWidth[0][0], 5500);
    EXPECT_EQ(l.m_columnWidth[0][1], 280);
    // The last column gives only 20 before it reaches its minimum. The row still adds up: 5500 +
    // 520 + 280 = 6300.
    EXPECT_EQ(l.m_columnGap[0][0], 520);
    EXPECT_EQ(l.m_columnGap[0][1], 0);
    // A negative width is refused.
    TCPageLayout before = l;
    l.ResizeColumn(&paper, 0, 0, -5, false, false);
    EXPECT_EQ(l, before);
}

TEST(PageLayout, SplitRegionRefusesWhatItCannotDo)
{
    const TRect paper{0, 0, 12000, 18000};
    TCPageLayout l = TwoRegions();
    const TCPageLayout base = l;
    // Refused in turn: a size of 0, a size that takes the whole region and leaves nothing to split
    // off, no paper, and a region not in use.
    EXPECT_FALSE(l.SplitRegion(&paper, 0, 0, 1));
    EXPECT_FALSE(l.SplitRegion(&paper, 0, 5000, 1));
    EXPECT_FALSE(l.SplitRegion(nullptr, 0, 100, 1));
    EXPECT_FALSE(l.SplitRegion(&paper, 2, 100, 1));
    EXPECT_EQ(l, base);
    for (int j = 0; j < 6; ++j) {
        l.m_columnCount[j] = 1;
        l.m_regionSize[j] = 1000;
    }
    EXPECT_FALSE(l.SplitRegion(&paper, 5, 100, 1)); // no seventh region

    l = base;
    // The count stays 2 because the new region replaces the old second one. The old gap of 400
    // goes too, which is why the rest is worked out from the full 11400.
    ASSERT_TRUE(l.SplitRegion(&paper, 0, 2000, 2));
    EXPECT_EQ(l.GetRegionCount(), 2);
    EXPECT_EQ(l.m_regionSize[0], 2000);
    EXPECT_EQ(l.m_regionGap[0], 340);
    // The rest of the page (5000 + 400 + 6000 in all) goes to the new region.
    EXPECT_EQ(l.m_regionSize[1], 11400 - 340 - 2000);
    EXPECT_EQ(l.m_columnCount[1], 2);
    // Two columns in each region are renumbered 1 2 | 3 4.
    EXPECT_EQ(l.m_flowNumber[1][1], 4);
}

TEST(PageLayout, MoveColumnNumberOnlyMovesEarlier)
{
    TCPageLayout l = TwoRegions(); // numbers 1 2 | 3 4 5
    // The last column goes from 5 to 2, and those that held 2, 3 and 4 move up by one, so 1 to 5
    // still occur once each.
    EXPECT_TRUE(l.MoveColumnNumber(1, 2, 2));
    EXPECT_EQ(l.m_flowNumber[0][0], 1);
    EXPECT_EQ(l.m_flowNumber[0][1], 3);
    EXPECT_EQ(l.m_flowNumber[1][0], 4);
    EXPECT_EQ(l.m_flowNumber[1][1], 5);
    EXPECT_EQ(l.m_flowNumber[1][2], 2);
    // The column now holds 2, so 5 would be a move to later.
    EXPECT_FALSE(l.MoveColumnNumber(1, 2, 5));
    EXPECT_EQ(l.m_flowNumber[1][2], 2);
}

TEST(PageLayout, ColumnRectsAndSeparators)
{
    TCPageLayout l = TwoRegions();
    // One slot per possible column, at region * 8 + column; index 8 is the second region's first
    // column.
    TRect rects[48];
    l.GetColumnRects(rects, 12000);
    EXPECT_EQ(rects[0], (TRect{l.m_left, l.m_top, l.m_left + 4000, l.m_top + 5000}));
    EXPECT_EQ(rects[1].left, l.m_left + 4300);
    EXPECT_EQ(rects[8].top, l.m_top + 5400);
    TPoint a, b;
    ASSERT_TRUE(l.GetRegionSeparator(0, {12000, 18000}, a, b));
    // The line runs from margin to margin through the middle of the gap: 5000 + 400 / 2.
    EXPECT_EQ(a, (TPoint{l.m_left, l.m_top + 5200}));
    EXPECT_EQ(b, (TPoint{12000 - l.m_right, l.m_top + 5200}));
    ASSERT_TRUE(l.GetColumnSeparator(1, 0, {12000, 18000}, a, b));
    EXPECT_EQ(a, (TPoint{l.m_left + 3100, l.m_top + 5400}));
    // The first region has no third column. The failed call also clears the point left by the call
    // before.
    EXPECT_FALSE(l.GetColumnSeparator(0, 2, {12000, 18000}, a, b));
    EXPECT_EQ(a, TPoint{});
}

TEST(PageLayout, UnitConversionLeavesSeparatorsAndUnusedSlots)
{
    TCPageLayout l = TwoRegions();
    l.m_columnLineWidth = 30;
    l.m_columnWidth[4][4] = 999;
    l.m_regionGap[1] = 17; // gap after the last region: not in use
    l.TwipsToMillimetres();
    EXPECT_EQ(l.m_regionSize[0], 88); // 5000 twips
    // 1417 twips are 24.99 mm, so the conversion rounds to the nearest instead of cutting off.
    EXPECT_EQ(l.m_top, 25);
    EXPECT_EQ(l.m_columnLineWidth, 30);
    EXPECT_EQ(l.m_columnWidth[4][4], 999);
    EXPECT_EQ(l.m_regionGap[1], 17);
}

TEST(PageLayout, KeepLastRegionMakesOneRegionOfTheWholeBody)
{
    TCPageLayout l = TwoRegions();
    l.KeepLastRegion();
    EXPECT_EQ(l.GetRegionCount(), 1);
    // The last region's columns move to slot 0 and are renumbered from 1; they were 3 4 5.
    EXPECT_EQ(l.m_columnCount[0], 3);
    EXPECT_EQ(l.m_regionSize[0], 5000 + 400 + 6000 + 0);
    EXPECT_EQ(l.m_columnWidth[0][2], 3000);
    EXPECT_EQ(l.m_flowNumber[0][2], 3);
}

TEST(PageLayout, LoadAppDefaultTakesTheOptionsFirstOrSecondLayout)
{
    TCAppEnv env;
    TCPageLayout first, second;
    first.m_left = 111;
    first.m_columnCount[0] = 2;
    second.m_left = 222;
    second.m_vertical = 1;
    env.SetDefaultPageLayout1(first);
    env.SetDefaultPageLayout2(second);
    TCAppEnv* previous = GetAppEnv();
    SetAppEnv(&env);
    // Declared after env and so destroyed before it: the global pointer is put back while env
    // still exists.
    struct Restore {
        TCAppEnv* env;
        ~Restore() { SetAppEnv(env); }
    } restore {previous};

    TCPageLayout l = TwoRegions();
    l.LoadAppDefault(1);
    EXPECT_EQ(l, first);
    for (int which : {2, 0, 7}) {
        l.LoadAppDefault(which);
        EXPECT_EQ(l, second) << which;
    }
    // Without the options object the built-in defaults are taken.
    SetAppEnv(nullptr);
    // l still holds the second layout, so equality with a fresh object shows that it was
    // overwritten.
    l.LoadAppDefault(1);
    EXPECT_EQ(l, TCPageLayout());
}

TEST(PageLayout, ColumnPreviewFramesEveryColumnAndShowsItsFlowNumber)
{
    fw::gditest::EnsureGuiApp();
    TCPageLayout l = TwoRegions();
    ASSERT_TRUE(l.MoveColumnNumber(1, 2, 1)); // the last column is read first
    fw::gditest::RecordingDC dc;
    l.DrawColumnPreview(dc, 12000, 5, 7, 0.01f);

    // The last column of the second region: x 7534..10534, y 6817..12817 on the page, scaled
    // with rounding and offset to (80, 75)-(110, 135); its frame is a band of one unit around it.
    const QStringList& lines = dc.Lines();
    for (const char* band : {"Rectangle 79 74 111 76", "Rectangle 109 74 111 136", "Rectangle 79 134 111 136",
                             "Rectangle 79 74 81 136"})
        EXPECT_TRUE(lines.contains(QLatin1String(band))) << band << "\n" << dc.Text().toStdString();
    // Four bands for each of the five columns; slots not in use get no frame.
    EXPECT_EQ(lines.filter(QRegularExpression("^Rectangle ")).size(), 5 * 4);
    EXPECT_TRUE(lines.contains(QLatin1String("SetTextColor 0x808080")));

    // Each column shows its number inside its own frame: 1 in that last column now.
    QStringList numbers;
    const QRegularExpression text("^ExtTextOut (-?\\d+) (-?\\d+) \\S+ \"(\\d)\"$");
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = text.match(line);
        if (!m.hasMatch())
            continue;
        numbers << m.captured(3);
        if (m.captured(3) == QLatin1String("1")) {
            EXPECT_GT(m.captured(1).toInt(), 80);
            EXPECT_LT(m.captured(1).toInt(), 110);
            EXPECT_GT(m.captured(2).toInt(), 75);
            EXPECT_LT(m.captured(2).toInt(), 135);
        }
    }
    // Sorting leaves the drawing order open, while a missing or repeated number still fails.
    numbers.sort();
    EXPECT_EQ(numbers.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5"));

    // A layout without regions draws nothing.
    dc.Clear();
    l.ClearRegionsFrom(0);
    l.DrawColumnPreview(dc, 12000, 5, 7, 0.01f);
    EXPECT_TRUE(dc.Lines().isEmpty());
}
