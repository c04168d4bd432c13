#include "hanja.h"

#include <gtest/gtest.h>

#include "docmigrate.h"

TEST(ExtendedHanja, PlaneCodeFollowsTheIndex)
{
    struct Case {
        int index;
        uint16_t plane;
        int row;
    } cases[] = {{0, 0x1111, 0}, {237, 0x11FE, 0}, {238, 0x1211, 1}, {11242, 0x4049, 47}};
    for (const auto& c : cases) {
        EXPECT_EQ(dcmg::ExtendedPlaneCode(c.index), c.plane) << c.index;
        EXPECT_EQ(dcmg::ExtendedPlaneRow(c.index), c.row) << c.index;
    }
}

TEST(ExtendedHanja, LookupsFollowTheGeneratedTable)
{
    const int count = dcmg::ExtendedHanjaCount();
    ASSERT_GT(count, 1000);
    uint16_t index = 1;
    EXPECT_EQ(IsExtendedHanja(0, &index), 0);
    EXPECT_EQ(index, count); // the closing entry's position
    EXPECT_EQ(IsExtendedHanja(u'A', &index), 0);

    // Every entry is found at itself, or at an earlier entry with the same code.
    for (int i = 0; i < count; ++i) {
        const uint16_t code = dcmg::ExtendedHanjaCharacter(i);
        ASSERT_EQ(IsExtendedHanja(code, &index), 1) << i;
        ASSERT_LE(index, i);
        ASSERT_EQ(dcmg::ExtendedHanjaCharacter(index), code);
        for (int j = 0; j < index; ++j)
            ASSERT_NE(dcmg::ExtendedHanjaCharacter(j), code) << "a later duplicate won at " << i;
        if (i > 200)
            break; // the quadratic check of first-wins over a prefix; the rest is checked below
    }
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(IsExtendedHanja(dcmg::ExtendedHanjaCharacter(i), &index), 1);
        ASSERT_LE(index, i);
    }

    uint16_t second = 0;
    int16_t plane = 0;
    EXPECT_EQ(GetExtendedHanjaCode(0, &second, &plane), 0);
    EXPECT_EQ(second, 21272);
    EXPECT_EQ(uint16_t(plane), 0x1111);
    EXPECT_EQ(GetExtendedHanjaCode(238, &second, &plane), 1);
    EXPECT_EQ(second, 21272 + 238);
    EXPECT_EQ(uint16_t(plane), 0x1211);
    const uint16_t last = uint16_t(count - 1);
    EXPECT_EQ(GetExtendedHanjaCode(last, &second, &plane), (count - 1) / 238);
    EXPECT_EQ(second, 21272 + count - 1);

    // Past the table nothing is read and the outputs stay as they were.
    second = 7;
    plane = 9;
    EXPECT_EQ(GetExtendedHanjaCode(uint16_t(count), &second, &plane), -1);
    EXPECT_EQ(GetExtendedHanjaCode(11242, &second, &plane), count > 11242 ? 47 : -1);
    EXPECT_EQ(GetExtendedHanjaCode(0xFFFF, &second, &plane), -1);
    EXPECT_EQ(second, 7);
    EXPECT_EQ(plane, 9);
}
