/*
 * Checks that shadow settings survive a trip through an archive in memory, and that a truncated
 * archive raises an exception and one message.
 */
#include "drawing/dshade.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"

using namespace modeltest;

TEST(DShade, DefaultsAndSignedOffsetsRoundTrip)
{
    TCDShade s;
    EXPECT_EQ(s.m_color, 0x808080u);
    EXPECT_EQ(s.m_kind, 2);
    EXPECT_EQ(s.m_shown, 0);
    EXPECT_EQ(s.GetRecordSize(), 40);

    s.SetValues(0x123456, 5, -300, -1, 1);
    // Differs from the default 1, so a stored value would show up after loading.
    s.m_deviceLineWidth = 9;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { s.Serialize(ar); });
    ASSERT_EQ(bytes.size(), 12u + 16u);
    TCDShade back;
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(back.SameValues(s));
    EXPECT_EQ(back.m_offsetX, -300);
    EXPECT_EQ(back.m_offsetY, -1);
    EXPECT_EQ(back.m_deviceLineWidth, 1); // transient, not stored
}

TEST(DShade, FailedReadShowsItsMessage)
{
    MessageLog log;
    TCDShade s;
    // Three bytes cannot fill even the 12 bytes that precede the fixed part.
    EXPECT_THROW(Load({1, 2, 3}, [&](fw::Archive& ar) { s.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{473});
}
