/*
 * Checks the stored layout of the attributes, the failed read, and the brush changes made by
 * presets and categories, then the gradient colour order and CopyFrom. Layout is tested by walking
 * the raw bytes as well as by reading them back, so a matching mistake in writing and reading
 * would still show. Most brush tests set fields directly first, so that values left alone can be
 * told from values written.
 */
#include "model/grapatt.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"

using namespace modeltest;

TEST(GrapAtt, StoresRoundingThenPenBrushShade)
{
    TCGrapAtt g;
    // The summands are the pen, brush and shade record sizes in turn, then the constant that
    // GetStoredSize adds for its own part.
    EXPECT_EQ(g.GetStoredSize(), 60 + 48 + 40 + 28);
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { g.Serialize(ar); });
    fw::RecordView v(bytes);
    EXPECT_EQ(v.U32(0), TCGrapAtt::kTag);
    EXPECT_EQ(v.I32(12), 200);
    // The first element is 12 header bytes and the 4-byte rounding, so the pen starts at byte 16.
    size_t at = 12 + 4;
    for (uint32_t tag : {TCDPen::kTag, TCDBrush::kTag, TCDShade::kTag}) {
        EXPECT_EQ(v.U32(at), tag);
        // Each element spans its 12-byte header plus the two lengths held 4 and 8 bytes into it.
        // Ending exactly at the buffer's size proves that nothing follows the shade.
        at += 12 + v.U32(at + 4) + v.U32(at + 8);
    }
    EXPECT_EQ(at, bytes.size());

    g.m_rounding = 0;
    g.m_pen.m_width = 99;
    g.m_shade.m_shown = 1;
    bytes = Store([&](fw::Archive& ar) { g.Serialize(ar); });
    TCGrapAtt back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_rounding, 0);
    EXPECT_TRUE(back.m_pen.SameValues(g.m_pen));
    EXPECT_TRUE(back.m_shade.SameValues(g.m_shade));
    // Storing the loaded copy again also covers the brush, which has no comparison of its own
    // here.
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST(GrapAtt, FailedReadStopsBeforeThePen)
{
    MessageLog log;
    TCGrapAtt g;
    // An empty archive fails at the first element, so the exception leaves Serialize before the
    // pen is read and only one message is logged.
    EXPECT_THROW(Load({}, [&](fw::Archive& ar) { g.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{9607});
}

TEST(GrapAtt, GradientPresets)
{
    TCGrapAtt g;
    // 33 is an angle that no preset uses, so finding it after preset 9 shows that the angle was
    // kept.
    g.m_brush.m_angle = 33;
    g.m_brush.m_flags = TCDBrush::kMultiColourFlag;
    g.SetGradientPreset(9);
    EXPECT_EQ(g.m_brush.m_fillKind, 8);
    EXPECT_EQ(g.m_brush.m_centreX, 100);
    EXPECT_EQ(g.m_brush.m_centreY, 0);
    EXPECT_EQ(g.m_brush.m_angle, 33);
    EXPECT_FALSE(g.m_brush.IsMultiColour());
    g.SetGradientPreset(14);
    EXPECT_EQ(g.m_brush.m_fillKind, 3);
    EXPECT_EQ(g.m_brush.m_angle, 315);
    // 24 and -1 lie just outside the table on either side, so the values of preset 14 must survive
    // both calls.
    g.SetGradientPreset(24);
    g.SetGradientPreset(-1);
    EXPECT_EQ(g.m_brush.m_fillKind, 3);
    EXPECT_EQ(g.m_brush.m_angle, 315);
}

TEST(GrapAtt, FillCategories)
{
    struct Case { int kind, category; } cases[] = {
        {0, 0}, {1, 1}, {14, 1}, {16, 1}, {21, 1}, {2, 2}, {7, 2}, {17, 2}, {20, 2}, {8, 3}, {9, 3},
        {10, 4}, {11, 4}, {12, 5}, {13, 5},
    };
    TCGrapAtt g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        g.m_brush.m_fillKind = c.kind;
        EXPECT_EQ(g.GetFillCategory(), c.category);
    }
    // The case {4, 1, 1} shows the colour count overriding the category, and {9, 2, 1} an unknown
    // category falling back to kind 1. The flag is set before each call, so a false result means
    // it was really cleared.
    struct Set { int category, count, kind; bool multi; } sets[] = {
        {2, 3, 2, true}, {2, 2, 2, false}, {4, 1, 1, false}, {3, 2, 9, false}, {5, 2, 13, false}, {9, 2, 1, false},
    };
    for (const Set& s : sets) {
        SCOPED_TRACE(s.category * 10 + s.count);
        g.m_brush.m_flags = TCDBrush::kMultiColourFlag;
        g.SetFillCategory(s.category, s.count);
        EXPECT_EQ(g.m_brush.m_fillKind, s.kind);
        EXPECT_EQ(g.m_brush.IsMultiColour(), s.multi);
    }
}

TEST(GrapAtt, GradientColoursSwapForReversedKinds)
{
    TCGrapAtt g;
    g.SetFillForeColor(0x111111);
    g.SetFillBackColor(0x222222);
    std::vector<uint32_t> c;
    g.m_brush.m_fillKind = 11;
    g.GetGradientColors(c);
    EXPECT_EQ(c, (std::vector<uint32_t>{0x222222, 0x111111}));
    g.m_brush.m_fillKind = 10;
    g.GetGradientColors(c);
    EXPECT_EQ(c, (std::vector<uint32_t>{0x111111, 0x222222}));
}

TEST(GrapAtt, CopyFromRecomputesPenMetrics)
{
    // Width 41 halves to 20 with an odd part of 1, while width 1 has a half width of 1 and no odd
    // part. The source's own derived fields are not refreshed after its width is set, so the
    // expected numbers can only come from CopyFrom recomputing them.
    struct Case { int width, half, odd, margin; } cases[] = {{1, 1, 0, 3}, {40, 20, 0, 23}, {41, 20, 1, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TCGrapAtt from, to;
        from.m_pen.m_width = c.width;
        from.m_pen.m_endShape = 4;
        from.m_brush.m_colors = {5, 6, 7};
        from.m_shade.m_offsetX = -9;
        from.m_rounding = 0;
        from.m_extra2 = 8;
        to.CopyFrom(from);
        EXPECT_EQ(to.m_pen.m_halfWidth, c.half);
        EXPECT_EQ(to.m_pen.m_oddWidth, c.odd);
        EXPECT_EQ(to.m_pen.m_dashUnit, c.margin);
        EXPECT_TRUE(to.m_pen.SameValues(from.m_pen));
        EXPECT_TRUE(to.m_brush.SameValues(from.m_brush));
        EXPECT_TRUE(to.m_shade.SameValues(from.m_shade));
        EXPECT_EQ(to.m_rounding, 0);
        EXPECT_EQ(to.m_extra2, 8);
    }
}
