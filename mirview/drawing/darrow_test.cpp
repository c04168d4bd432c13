/*
 * Checks the arrowhead's defaults, its stored record, the split of styles into filled and hollow,
 * and the error path of a read. Storing and loading go through helpers that hand Serialize an
 * archive in one direction or the other.
 */
#include "drawing/darrow.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"

using namespace modeltest;

TEST(DArrow, DefaultsAndRoundTrip)
{
    TCDArrow a;
    EXPECT_EQ(a.m_length, 50);
    EXPECT_EQ(a.m_width, 40);
    EXPECT_EQ(a.m_style, 0);
    EXPECT_EQ(a.GetRecordSize(), 52);

    a.m_tipX = -10;
    a.m_tipY = 20;
    a.m_dirX = 30;
    a.m_dirY = -40;
    a.m_style = 13;
    a.m_sizeSet = 1;
    a.m_lengthFactor = 1.0f; // not stored
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { a.Serialize(ar); });
    // 12 bytes of element header come before the 28 of fixed data.
    ASSERT_EQ(bytes.size(), 12u + 28u);
    TCDArrow back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(back.SameValues(a));
    EXPECT_FLOAT_EQ(back.m_lengthFactor, 1618.034f);
}

TEST(DArrow, FilledAndHollowStylesPartitionTheShapes)
{
    int filled = 0, hollow = 0;
    for (int style = 0; style <= 17; ++style) {
        EXPECT_FALSE(TCDArrow::IsFilledStyle(style) && TCDArrow::IsHollowStyle(style));
        filled += TCDArrow::IsFilledStyle(style);
        hollow += TCDArrow::IsHollowStyle(style);
    }
    // Of the 18 styles tried, 0 and 9 belong to neither group, which leaves 8 for each.
    EXPECT_EQ(filled, 8);
    EXPECT_EQ(hollow, 8);
    EXPECT_FALSE(TCDArrow::IsFilledStyle(9) || TCDArrow::IsHollowStyle(9)); // the bar only
    EXPECT_TRUE(TCDArrow::IsHollowStyle(11));
}

TEST(DArrow, FailedReadShowsItsMessage)
{
    MessageLog log;
    TCDArrow a;
    // Empty input holds no element to read, so the read must fail.
    EXPECT_THROW(Load({}, [&](fw::Archive& ar) { a.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{464});
}
