#include "hanja.h"

#include <algorithm>
#include <functional>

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

TEST(ExtendedHanja, RangeCodesFollowTheReadingGroups)
{
    const auto reading = dcmg::ExtendedReadingStarts();
    const auto groups = dcmg::ExtendedGroupStarts();
    const int count = dcmg::ExtendedHanjaCount();
    // One start per Hangul syllable of code page 949, then the end of the grouped pairs.
    ASSERT_EQ(reading.size(), 2351u);
    EXPECT_EQ(reading.front(), 0);
    const int grouped = reading.back();
    EXPECT_EQ(grouped, std::min(count, 10880));
    EXPECT_TRUE(std::is_sorted(reading.begin(), reading.end()));
    // The second table: the distinct starts, then the closing 0.
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(groups.back(), 0);
    EXPECT_EQ(groups[groups.size() - 2], grouped);
    EXPECT_TRUE(std::adjacent_find(groups.begin(), groups.end() - 1, std::greater_equal<>()) == groups.end() - 1);

    // The first listed pair, U+4EEE, reads as the first syllable (가).
    ASSERT_EQ(dcmg::ExtendedHanjaCharacter(0), 0x4EEE);
    EXPECT_EQ(dcmg::ExtendedRangeCode(0x4EEE, 0), 0xB0A1);

    // Every pair against the group found by a binary search over the reading index.
    int byReading = 0, byGroup = 0;
    for (int t = 0; t < count; ++t) {
        const uint16_t c = dcmg::ExtendedHanjaCharacter(t);
        uint16_t expected = 0;
        if (t < grouped) {
            const size_t e = size_t(std::upper_bound(reading.begin(), reading.end(), t) - reading.begin()) - 1;
            const int high = c >> 8, low = c & 0xFF;
            if (high >= 0x11 && high <= 0x80 && low >= 0x11 && low <= 0xFE) {
                expected = uint16_t((0xB0 + e / 94) << 8 | (0xA1 + e % 94));
                ++byReading;
            } else if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FAF)) {
                expected = reading[e]; // the first pair of its group
                ++byGroup;
            }
        }
        ASSERT_EQ(dcmg::ExtendedRangeCode(c, t), expected) << "pair " << t << " U+" << std::hex << c;
    }
    EXPECT_GT(byReading, 1000);
    EXPECT_GT(byGroup, 100);

    // Past the grouped pairs, and for characters outside both ranges, no range encloses them.
    EXPECT_EQ(dcmg::ExtendedRangeCode(0x4EEE, grouped), 0);
    EXPECT_EQ(dcmg::ExtendedRangeCode(0x9FB0, 0), 0);
    EXPECT_EQ(dcmg::ExtendedRangeCode(0xA700, 0), 0);
    // A character with the low byte 0xFF or 0x10, or above 0x80FF, uses the group starts: both
    // ends of a group give its start.
    for (uint16_t c : {uint16_t(0x4EFF), uint16_t(0x4F10), uint16_t(0x8111)}) {
        EXPECT_EQ(dcmg::ExtendedRangeCode(c, groups[1]), groups[1]) << c;
        EXPECT_EQ(dcmg::ExtendedRangeCode(c, groups[2] - 1), groups[1]) << c;
        EXPECT_EQ(dcmg::ExtendedRangeCode(c, grouped - 1), groups[groups.size() - 3]) << c;
    }
}
