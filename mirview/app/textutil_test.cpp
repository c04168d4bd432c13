#include "app/textutil.h"

#include <iconv.h>

#include <gtest/gtest.h>

namespace {

// The same code through iconv's Windows Korean table, or 0 when iconv maps nothing.
uint16_t ThroughIconv(uint16_t code)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP949");
    if (cd == iconv_t(-1))
        return 0;
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 2, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || sizeof out - outLeft != 2)
        return 0;
    return uint16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
}

} // namespace

TEST(Cp949, CodesBelow255AndUnmappedCodesComeBackUnchanged)
{
    struct Case {
        uint16_t code;
        uint16_t expected;
    } cases[] = {
        {0x41, 0x41},     {0xFE, 0xFE},     {0, 0},
        {0xB0A1, 0xAC00}, // the first Hangul syllable
        {0x8120, 0x8120}, // a lead byte with a trail byte that no character has
        {0xA1A1, 0x3000}, // ideographic space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Cp949CodeToUnicode(c.code), c.expected);
    }
}

TEST(Cp949, AgreesWithIconvOverTheTwoByteTable)
{
    // Hangul, Hanja, symbols and the extended Hangul rows, checked against iconv's table.
    for (uint16_t code : {0xB0A2, 0xC8FE, 0xCAA1, 0xFDFE, 0xA3C1, 0x8141, 0xA1CD, 0xA8A1}) {
        const uint16_t expected = ThroughIconv(code);
        ASSERT_NE(expected, 0) << std::hex << code;
        EXPECT_EQ(Cp949CodeToUnicode(code), expected) << std::hex << code;
    }
}
