/*
 * Runs brushes through a store and a load and checks what comes back: equal values, a colour tail
 * that adds to the record size, and the values that a read changes on purpose. Further tests cover
 * the choice of fill kind and gradient colours, and a damaged record that must leave the brush as
 * it was.
 */
#include "drawing/dbrush.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {
// Serialize serves both directions and so is not const; its storing branch changes nothing in the
// brush, which is why the cast works here. The result starts from the defaults, so whatever
// differs from them came from the record.
TCDBrush RoundTrip(const TCDBrush& in)
{
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { const_cast<TCDBrush&>(in).Serialize(ar); });
    TCDBrush out;
    Load(bytes, [&](fw::Archive& ar) { out.Serialize(ar); });
    return out;
}
} // namespace

TEST(DBrush, DefaultsAndRecordSize)
{
    TCDBrush b;
    EXPECT_EQ(b.m_fillKind, 0);
    EXPECT_EQ(b.m_pattern, 2);
    EXPECT_EQ(b.m_foreColor, 0u);
    EXPECT_EQ(b.m_backColor, 0xFFFFFFu);
    EXPECT_EQ(b.m_opacity, 255);
    EXPECT_EQ(b.m_steps, 256);
    EXPECT_EQ(b.m_centreX, 50);
    EXPECT_EQ(b.GetRecordSize(), 60);
    EXPECT_TRUE(RoundTrip(b).SameValues(b));
}

TEST(DBrush, FiveColoursRoundTripAsTheTail)
{
    TCDBrush b;
    b.SetFillKind(2);
    b.m_flags |= TCDBrush::kMultiColourFlag;
    b.m_colors = {1, 2, 3, 0xABCDEF, 5};
    b.m_angle = -45;
    b.m_opacity = 128;
    b.m_reserved = 0x5A;
    // 60 bytes plus 5 colours of 4 bytes.
    EXPECT_EQ(b.GetRecordSize(), 80);
    TCDBrush back = RoundTrip(b);
    EXPECT_TRUE(back.SameValues(b));
    std::vector<uint32_t> colours;
    back.GetGradientColors(colours);
    EXPECT_EQ(colours, b.m_colors);
}

TEST(DBrush, ReadingNormalisesStepsAndMultiColour)
{
    TCDBrush fixed30;
    fixed30.m_steps = 30;
    fixed30.m_flags = TCDBrush::kFixedStepFlag;
    TCDBrush back = RoundTrip(fixed30);
    EXPECT_EQ(back.m_steps, 256);
    EXPECT_EQ(back.m_flags & TCDBrush::kFixedStepFlag, 0);

    TCDBrush plain30;
    plain30.m_steps = 30;
    EXPECT_EQ(RoundTrip(plain30).m_steps, 30);

    TCDBrush kind18;
    // Set directly, since SetFillKind would turn 18 into 2 and set the flag itself.
    kind18.m_fillKind = 18;
    EXPECT_TRUE(RoundTrip(kind18).IsMultiColour());
}

TEST(DBrush, SetFillKindAndGradientColours)
{
    TCDBrush b;
    b.SetFillKind(22);
    EXPECT_EQ(b.m_fillKind, 2);
    EXPECT_TRUE(b.IsMultiColour());
    b.SetFillKind(21);
    EXPECT_EQ(b.m_fillKind, 21);
    EXPECT_FALSE(b.IsMultiColour());
    b.SetFillKind(18);
    b.SetFillKind(5);
    EXPECT_EQ(b.m_fillKind, 5);
    EXPECT_FALSE(b.IsMultiColour());

    // Multi-colour flag with an empty list falls back to the two colours.
    b.m_flags |= TCDBrush::kMultiColourFlag;
    b.m_foreColor = 0x10;
    b.m_backColor = 0x20;
    std::vector<uint32_t> colours;
    b.GetGradientColors(colours);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0x10, 0x20}));
}

TEST(DBrush, ColourCountThatDisagreesWithTheTailFailsTheRead)
{
    TCDBrush b;
    b.m_colors = {1, 2};
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { b.Serialize(ar); });
    // Two colours make a tail of 8 bytes, while a count of 200 asks for 800.
    bytes[12 + 16] = 200; // the stored count, after the 12-byte element header
    MessageLog log;
    TCDBrush back;
    // Differs from the default 0, so a partly applied read would show.
    back.m_angle = 77;
    EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
    EXPECT_EQ(log.Ids(), std::vector<int>{469});
    EXPECT_EQ(back.m_angle, 77); // the brush keeps what it had
}
