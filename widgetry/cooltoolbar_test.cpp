/*
 * Checks CCoolTBarWGX through direct calls: saved state, image size, control ids and closing. Each
 * bar gets its resource id and commands from LoadToolBar before it is used; the one call made
 * earlier is expected to return false.
 */
#include "widgetry/cooltoolbar.h"

#include <QAction>

#include <gtest/gtest.h>

TEST(CoolToolbar, FlagsFollowTheStateAfterTheBarsOwnPart)
{
    CCoolTBarWGX bar;
    ASSERT_TRUE(bar.LoadToolBar(2420, {57607, 0, 57609}));
    EXPECT_EQ(bar.Commands(), (std::vector<int>{57607, 0, 57609}));
    bar.EnableAutoShow(true);
    bar.EnableManualShow(false);
    const QByteArray bytes = bar.Serialize();
    // Four fields of four bytes each. The id 2420 is 0x0974, so its bytes are 74 09 00 00.
    ASSERT_EQ(bytes.size(), 16);
    // Resource id, shown, then the automatic-show and manual-show flags, little-endian.
    EXPECT_EQ(bytes.mid(0, 4), QByteArray::fromHex("74090000"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(bytes.mid(12, 4), QByteArray::fromHex("00000000"));

    CCoolTBarWGX other;
    other.LoadToolBar(2420, {57607});
    // Set to the reverse of the saved flag, so the check below fails if Deserialize leaves it
    // alone. The shorter command list must not stop the state from being accepted.
    other.EnableManualShow(true);
    ASSERT_TRUE(other.Deserialize(bytes));
    EXPECT_TRUE(other.IsAutoShow());
    EXPECT_FALSE(other.IsManualShowed());
    // Another bar's state is not taken.
    CCoolTBarWGX third;
    third.LoadToolBar(128, {57601});
    EXPECT_FALSE(third.Deserialize(bytes));
}

TEST(CoolToolbar, LargeSizesOnlyForBarsWithALargeStrip)
{
    CCoolTBarWGX bar;
    EXPECT_FALSE(bar.RestoreOriginalstate(true)); // no resource yet
    bar.LoadToolBar(9999, {57601});
    // A missing large strip is no failure: the call still returns true and the size stays small.
    EXPECT_TRUE(bar.RestoreOriginalstate(true));
    EXPECT_EQ(bar.ImageSize(), CCoolTBarWGX::kSmallImage);
    CCoolTBarWGX known;
    known.LoadToolBar(2458, {57601});
    EXPECT_TRUE(known.RestoreOriginalstate(true));
    EXPECT_EQ(known.ImageSize(), CCoolTBarWGX::kLargeImage);
    EXPECT_EQ(CCoolTBarWGX::LargeImageId(2458), 793u);
    EXPECT_EQ(CCoolTBarWGX::LargeImageId(2461), 0u);
}

TEST(CoolToolbar, ControlIdsAndTheCloseOfBar766)
{
    for (int id : {4204, 5218, 6000, 6024, 6027, 6036, 8013, 57643, 57644, 9982})
        EXPECT_TRUE(CCoolTBarWGX::IsControlID(id)) << id;
    // 6025 and 6026 fall between accepted ids, while 4203 and 6037 lie just outside 4204 and 6036.
    for (int id : {6025, 6026, 6037, 4203, 57601})
        EXPECT_FALSE(CCoolTBarWGX::IsControlID(id)) << id;
    CCoolTBarWGX bar;
    bar.LoadToolBar(766, {57601});
    std::vector<int> sent;
    bar.SetCommandSink([&](int id) { sent.push_back(id); });
    bar.EnableManualShow(true);
    bar.EnableManualShow3(true);
    bar.OnToolbarClose();
    // Comparing the whole vector also proves that setting the two flags sent nothing.
    EXPECT_EQ(sent, std::vector<int>{4850});
    EXPECT_FALSE(bar.IsManualShowed());
    EXPECT_FALSE(bar.IsManualShowed3());
    // A button runs its command.
    bar.ActionOf(57601)->trigger();
    EXPECT_EQ(sent.back(), 57601);
}
