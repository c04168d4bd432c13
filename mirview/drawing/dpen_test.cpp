/*
 * Checks the line attribute at its edges: the exact stored bytes, what a store and load round trip
 * loses, the width and dash arithmetic, and the failure path for an unreadable stream. The storage
 * tests pass Serialize through the Store and Load helpers; the arithmetic tests set public fields
 * directly and compare results with small tables.
 */
#include "drawing/dpen.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"

using namespace modeltest;

TEST(DPen, NewPenStoresTheDefaultRecordByteForByte)
{
    TCDPen pen;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { pen.Serialize(ar); });
    // 12-byte element header, then the 24-byte fixed part.
    ASSERT_EQ(bytes.size(), 12u + 24u);
    const std::vector<uint8_t> fixed(bytes.begin() + 12, bytes.end());
    // Low byte first: width 6 at offset 0, black at 4, white at 8, style 1 at 14, end shape 0 at
    // 16, pattern 2 at 18.
    const std::vector<uint8_t> expected = {6, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0,
                                           0, 0, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(fixed, expected);
    EXPECT_EQ(pen.GetRecordSize(), 48);
}

TEST(DPen, RoundTripKeepsLow16BitsOfStyleAndEndShape)
{
    TCDPen pen;
    // Only 16 bits are stored, so 0x10003 comes back as 3 and 0x20005 as 5.
    pen.m_style = 0x10003;
    pen.m_endShape = 0x20005;
    pen.m_width = 123;
    pen.m_color = 0x112233;
    pen.m_backColor = 0x445566;
    pen.m_pattern = 9;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { pen.Serialize(ar); });
    TCDPen back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_style, 3);
    EXPECT_EQ(back.m_endShape, 5);
    EXPECT_EQ(back.m_width, 123);
    EXPECT_EQ(back.m_color, 0x112233u);
    EXPECT_EQ(back.m_backColor, 0x445566u);
    EXPECT_EQ(back.m_pattern, 9);
    // SameValues compares the full integers, so the source pen must first drop its high bits to
    // match.
    pen.m_style = 3;
    pen.m_endShape = 5;
    EXPECT_TRUE(back.SameValues(pen));
}

TEST(DPen, WidthMetrics)
{
    // Width 1 takes the special half width; 40 and 41 lie on either side of the dash unit's switch
    // to the fixed 24.
    struct Case { int width, half, odd, dash; } cases[] = {
        {0, 0, 0, 3}, {1, 1, 0, 3}, {7, 3, 1, 6}, {40, 20, 0, 23}, {41, 20, 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TCDPen pen;
        pen.m_width = c.width;
        pen.UpdateWidthMetrics();
        EXPECT_EQ(pen.m_halfWidth, c.half);
        EXPECT_EQ(pen.m_oddWidth, c.odd);
        EXPECT_EQ(pen.m_dashUnit, c.dash);
    }
}

TEST(DPen, EffectiveWidthByStyleOnScreenAndPrinter)
{
    // The width stays at its default 6, so styles without a code of their own report 6 on both
    // devices.
    struct Case { int style, screen, printer; } cases[] = {
        {0, 0, 0}, {1, 6, 6}, {5, 6, 6}, {6, 5, 16}, {7, 5, 17}, {8, 5, 17}, {9, 9, 18}, {12, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        TCDPen pen;
        pen.m_style = c.style;
        EXPECT_EQ(pen.GetLineCode(false), c.screen);
        EXPECT_EQ(pen.GetLineCode(true), c.printer);
    }
}

TEST(DPen, DashRule)
{
    auto onSteps = [](int style, bool disc, int period) {
        TCDPen pen;
        pen.m_style = style;
        std::vector<int> on;
        for (int n = 0; n < period; ++n)
            if (pen.IsDashOn(n, disc))
                on.push_back(n);
        return on;
    };
    // With discs each run loses its last step: 7 and 11 are on for bands but off here.
    EXPECT_EQ(onSteps(4, false, 14), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11}));
    EXPECT_EQ(onSteps(4, true, 14), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 10}));
    EXPECT_EQ(onSteps(5, true, 18), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 10, 14}));
    EXPECT_EQ(onSteps(2, false, 4), (std::vector<int>{0, 1}));
    TCDPen pen;
    pen.m_style = 2;
    EXPECT_TRUE(pen.IsDashOn(16, false)); // the pattern repeats
    EXPECT_FALSE(pen.IsDashOn(-1, false)); // a negative remainder is off
    pen.m_style = 11;
    EXPECT_TRUE(pen.IsDashOn(-3, false)); // styles without dashes are always on
}

TEST(DPen, FailedReadShowsItsMessageAndEndsTheStream)
{
    MessageLog log;
    TCDPen pen;
    // An empty stream holds no element, so the load must throw after logging the message.
    EXPECT_THROW(Load({}, [&](fw::Archive& ar) { pen.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{471});
}
