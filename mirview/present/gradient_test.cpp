#include "present/gradient.h"

#include <gtest/gtest.h>

#include <set>

#include "framework/gdi/testing.h"
#include "present/showclock.h"

namespace {

using fw::COLORREF;

constexpr COLORREF kFrom = fw::RGB(200, 30, 10);
constexpr COLORREF kTo = fw::RGB(10, 120, 250);

QImage Paint(int style, COLORREF start, COLORREF end, int bits = 32)
{
    return fw::gditest::Render(320, 240, [&](fw::DC& dc) {
        CGradientPainter painter(bits);
        painter.SetStyle(style);
        painter.SetColors(start, end);
        painter.PaintGradient(dc, QRect(0, 0, 320, 240));
    });
}

// The colour of band k of n: each channel from * 100 plus k integer steps of (to - from) * 100 / n,
// divided by 100.
COLORREF Band(COLORREF from, COLORREF to, int k, int n, int scale = 100)
{
    auto ch = [&](int f, int t) { return (f * 100 + k * ((t - f) * scale / n)) / 100; };
    return fw::RGB(ch(fw::GetRValue(from), fw::GetRValue(to)), ch(fw::GetGValue(from), fw::GetGValue(to)),
                   ch(fw::GetBValue(from), fw::GetBValue(to)));
}

COLORREF At(const QImage& img, int x, int y) { return fw::gditest::PixelAt(img, x, y); }

TEST(GradientFills, StripsFollowTheBandRules)
{
    fw::gditest::EnsureGuiApp();
    // The rectangle is grown by one: 322 x 242 with its first row and column outside.
    const QImage rows = Paint(6, kFrom, kTo);
    for (int y : {0, 1, 100, 239})
        EXPECT_EQ(At(rows, 160, y), Band(kFrom, kTo, y + 1, 242)) << y;
    const QImage columns = Paint(4, kFrom, kTo);
    // 322 columns in 256 strips of 1.2578 pixels, edges truncated.
    auto strip = [](int offset) {
        int k = 0;
        while (int((k + 1) * (322.0 / 256)) <= offset)
            ++k;
        return k;
    };
    for (int x : {0, 5, 160, 319})
        EXPECT_EQ(At(columns, x, 120), Band(kFrom, kTo, strip(x + 1), 256)) << x;
}

TEST(GradientFills, ShapedStylesStartAndEndWhereTheirRulesSay)
{
    fw::gditest::EnsureGuiApp();
    // Rings: n = 121, one pixel thick; the outermost visible ring is band 1, the centre row is
    // in ring 120 (no middle is left over to fill with the end colour).
    const QImage rings = Paint(2, kFrom, kTo);
    EXPECT_EQ(At(rings, 0, 120), Band(kFrom, kTo, 1, 121));
    EXPECT_EQ(At(rings, 160, 120), Band(kFrom, kTo, 120, 121));
    EXPECT_EQ(At(rings, 160, 60), Band(kFrom, kTo, 61, 121));
    // Corner bands: the block at the top-left corner has the start colour, the far corner the end.
    const QImage corner = Paint(8, kFrom, kTo);
    EXPECT_EQ(At(corner, 3, 3), kFrom);
    EXPECT_EQ(At(corner, 318, 238), kTo);
    const QImage mirrored = Paint(11, kFrom, kTo);
    EXPECT_EQ(At(mirrored, 317, 237), kFrom);
    EXPECT_EQ(At(mirrored, 1, 1), kTo);
    // Diagonals: 256 bands of 3 pixels along x + y from the top-left corner (-1, -1).
    const QImage diagonal = Paint(12, kFrom, kTo);
    EXPECT_EQ(At(diagonal, 10, 10), Band(kFrom, kTo, 23 / 3, 256));
    EXPECT_EQ(At(diagonal, 49, 49), Band(kFrom, kTo, 100 / 3, 256));
    // Circles: the corners lie outside every circle (start colour), the centre in the last.
    const QImage circles = Paint(16, kFrom, kTo);
    EXPECT_EQ(At(circles, 0, 0), kFrom);
    EXPECT_EQ(At(circles, 160, 120), Band(kFrom, kTo, 29, 30));
    // Centre-line strips: the centre rows have the start colour, the edges the middle tones.
    const QImage centre = Paint(20, kFrom, kTo);
    EXPECT_EQ(At(centre, 10, 120), Band(kFrom, kTo, 0, 121));
    EXPECT_EQ(At(centre, 10, 0), Band(kFrom, kTo, 59, 121));
    EXPECT_EQ(At(centre, 10, 239), Band(kFrom, kTo, 59, 121));
    // Wedges (19): the first wedge, right of the centre, has the start colour; 128 steps of
    // (to - from) * 200 / 256.
    const QImage wedges = Paint(19, kFrom, kTo);
    EXPECT_EQ(At(wedges, 318, 120), kFrom);
    EXPECT_EQ(At(wedges, 160, 1), Band(kFrom, kTo, 32 + 26, 256, 200));
}

TEST(GradientFills, EqualColoursFillSolidInEveryStyle)
{
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock;
    const COLORREF c = fw::RGB(12, 34, 56);
    for (int style = 0; style <= 23; ++style) {
        const QImage img = Paint(style, c, c);
        EXPECT_EQ(fw::gditest::CountColor(img, img.rect(), c), 320 * 240) << style;
    }
}

TEST(GradientFills, ReversedStylesSwapTheColours)
{
    fw::gditest::EnsureGuiApp();
    for (auto [normal, reversed] : {std::pair{2, 3}, {4, 5}, {6, 7}, {13, 14}, {12, 15}, {16, 17}, {19, 18}, {20, 21}, {22, 23}}) {
        const QImage a = Paint(normal, kFrom, kTo);
        const QImage b = Paint(reversed, kTo, kFrom);
        EXPECT_EQ(fw::gditest::CountDifferent(a, b), 0) << normal << "/" << reversed;
        EXPECT_NE(fw::gditest::CountDifferent(a, Paint(reversed, kFrom, kTo)), 0) << normal;
    }
}

TEST(GradientFills, StyleZeroPaintsOneOfTheStylesAtRandom)
{
    fw::gditest::EnsureGuiApp();
    ScopedShowClock clock;
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        ShowSrand(seed);
        const int expected = ShowRand() % 23 + 1;
        ShowSrand(seed);
        CGradientPainter painter(32);
        painter.SetStyle(0);
        painter.SetColors(kFrom, kTo);
        const QImage img = fw::gditest::Render(64, 48, [&](fw::DC& dc) { painter.PaintGradient(dc, QRect(0, 0, 64, 48)); });
        EXPECT_EQ(painter.m_painted, expected);
        seen.insert(painter.m_painted);
        const QImage direct = fw::gditest::Render(64, 48, [&](fw::DC& dc) {
            CGradientPainter p(32);
            p.SetStyle(expected);
            p.SetColors(kFrom, kTo);
            p.PaintGradient(dc, QRect(0, 0, 64, 48));
        });
        EXPECT_EQ(fw::gditest::CountDifferent(img, direct), 0) << seed;
    }
    EXPECT_GT(seen.size(), 10u);
}

TEST(GradientFills, SixteenBitScreensDitherToTheBandColour)
{
    fw::gditest::EnsureGuiApp();
    CGradientPainter painter(16);
    ASSERT_TRUE(painter.Dithers());
    const COLORREF c = fw::RGB(0x13, 0x24, 0x37);   // low bits 3, 4, 7
    const fw::LogBrush brush = painter.MakeBrush(c);
    ASSERT_EQ(brush.pattern.size(), QSize(4, 4));
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb p = brush.pattern.pixel(x, y);
            sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
        }
    // Row k of the table has 2k ones of 16: the average is base + 8 * 2k / 16 = base + k.
    EXPECT_DOUBLE_EQ(sum[0] / 16, 0x13);
    EXPECT_DOUBLE_EQ(sum[1] / 16, 0x24);
    EXPECT_DOUBLE_EQ(sum[2] / 16, 0x37);
    EXPECT_FALSE(CGradientPainter(32).Dithers());
}

} // namespace
