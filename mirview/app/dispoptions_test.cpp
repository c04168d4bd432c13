#include "app/dispoptions.h"

#include <gtest/gtest.h>

#include "app/appenv.h"

TEST(DisplayOptionBits, GetAndSetStayInsideTheirField)
{
    DisplayOptionBits bits;
    bits.SetWord(0);
    struct Case {
        uint16_t field;
        uint8_t value;
        uint8_t stored;
        uint32_t word;
    } cases[] = {
        {1, 1, 1, 0x00000001}, {8, 1, 1, 0x00000080}, {9, 1, 1, 0x00000100}, {4, 2, 0, 0},
        {11, 17, 1, 0x00100000}, {13, 15, 15, 0x000F0000}, {14, 3, 3, 0x00003000}, {15, 1, 1, 0x00000800},
        {16, 1, 1, 0x01000000}, {21, 1, 1, 0x20000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        bits.SetWord(0);
        bits.Set(c.field, c.value);
        EXPECT_EQ(bits.Get(c.field), c.stored);
        EXPECT_EQ(bits.GetWord(), c.word);
    }
    // Neighbours are untouched, and fields outside 1..21 neither read nor write.
    bits.SetWord(0x3FFFFFFF);
    bits.Set(11, 0);
    EXPECT_EQ(bits.GetWord(), 0x3F0FFFFFu);
    for (uint16_t field : {0, 22, 0xFFFF}) {
        bits.Set(field, 1);
        EXPECT_EQ(bits.GetWord(), 0x3F0FFFFFu);
        EXPECT_EQ(bits.Get(field), 0);
    }
}

TEST(DisplayOptionBits, DefaultSets)
{
    DisplayOptionBits bits;
    bits.SetEditorDefaults();
    EXPECT_EQ(bits.GetWord(), 0x132002DAu);
    EXPECT_EQ(bits.Get(11), 2);
    EXPECT_EQ(bits.Get(14), 0);
    bits.SetOutputDefaults();
    for (uint16_t field = 1; field <= DisplayOptionBits::kFieldCount; ++field) {
        SCOPED_TRACE(field);
        EXPECT_EQ(bits.Get(field), field == 4 || field == 5 || field == 7 || field == 8 ? 1 : 0);
    }
}

TEST(DisplayOptionBits, FromOptions)
{
    TCAppEnv env;
    SetAppEnv(&env);
    DisplayOptionBits editor;
    editor.SetEditorDefaults();

    DisplayOptionBits bits;
    DisplayOptionBits::SetOptionsLoaded(false);
    env.SetOptionU8(637, 1);
    bits.InitFromOptions();
    EXPECT_EQ(bits, editor);

    DisplayOptionBits::SetOptionsLoaded(true);
    env.SetOptionU8(1901, 0x02); // corner marks hidden
    env.SetOptionU8(1329, 0x17); // low four bits taken
    env.SetOptionU8(604, 3);
    env.SetOptionU8(640, 0);
    bits.InitFromOptions();
    EXPECT_EQ(bits.Get(1), 1);
    EXPECT_EQ(bits.Get(2), 0);
    EXPECT_EQ(bits.Get(11), 7);
    EXPECT_EQ(bits.Get(14), 3);
    EXPECT_EQ(bits.Get(20), 0);
    EXPECT_EQ(bits.Get(17), 1); // no option: keeps the editor default

    // Refreshing takes only rulers, marks, headers, footers, grid and corner marks.
    bits.SetWord(0);
    env.SetOptionU8(1901, 0);
    bits.RefreshFromOptions();
    EXPECT_EQ(bits.Get(1), 1);
    EXPECT_EQ(bits.Get(4), 1);
    EXPECT_EQ(bits.Get(7), 1);
    EXPECT_EQ(bits.Get(20), 1);
    EXPECT_EQ(bits.Get(14), 0);
    EXPECT_EQ(bits.Get(5), 0);

    DisplayOptionBits::SetOptionsLoaded(false);
    SetAppEnv(nullptr);
}
