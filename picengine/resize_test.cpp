// ResizeImage: repeating and dropping pixels, the two-level options and smoothing.
#include <gtest/gtest.h>

#include "blitroutines.h"
#include "dibref.h"
#include "enginetest.h"
#include "imgfx.h"

using namespace enginetest;

namespace {

// Reads one byte of every pixel in a 24-bit row. Rows are numbered as stored, so row 0 is the
// bottom of a bottom-up DIB, and channel 0 is blue, 1 green and 2 red.
std::vector<int> Row24(HGLOBALMEM h, int storedRow, int channel)
{
    const auto d = pic::DibRef::Of(h);
    std::vector<int> v;
    for (int x = 0; x < d->Width(); ++x)
        v.push_back(d->StoredRow(storedRow)[3 * x + channel]);
    return v;
}

// The same for palette pictures. Index unpacks the value, so the tests can compare 1, 4 and 8-bit
// rows without knowing how the pixels share bytes.
std::vector<int> Indices(HGLOBALMEM h, int storedRow)
{
    const auto d = pic::DibRef::Of(h);
    std::vector<int> v;
    for (int x = 0; x < d->Width(); ++x)
        v.push_back(d->Index(d->StoredRow(storedRow), x));
    return v;
}

} // namespace

TEST(ResizeImage, SameSizeIsACopyAndBadInputIsRefused)
{
    // Each stored row starts with its own number, 1 to 3, so a copy with rows swapped or dropped
    // would not compare equal.
    Owned src(Handle(Dib(5, 3, 8, std::vector<uint32_t>(256, 7), [](int y, uint8_t* r) { r[0] = uint8_t(y + 1); })));
    Owned copy(ResizeImage(src.get(), 0, 0, 0));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), src.get());
    EXPECT_TRUE(std::equal(Bytes(copy.get()).begin(), Bytes(copy.get()).end(), Bytes(src.get()).begin(), Bytes(src.get()).end()));
    EXPECT_EQ(ResizeImage(nullptr, 4, 4, 0), nullptr);
    std::vector<uint8_t> core = Dib(5, 3, 8, std::vector<uint32_t>(256, 7));
    // Overwrites the header's size field with 12, the size of the old core header. The rest of the
    // block stays as it was, so this field alone must cause the refusal.
    fw::PutU32(core.data(), 12);
    Owned coreHandle(Handle(core));
    EXPECT_EQ(ResizeImage(coreHandle.get(), 4, 4, 0), nullptr);
}

TEST(ResizeImage, SmoothedWideningBlendsEachGroupTowardsTheNext)
{
    // Three pixels with red 10, 40 and 100 become seven: 2, 2 and 3 repeats (the last takes the rest).
    Owned src(Handle(Dib(3, 1, 24, {}, [](int, uint8_t* r) {
        // Pixels are stored blue, green, red, so bytes 2, 5 and 8 are the red values of the three
        // pixels.
        r[2] = 10;
        r[5] = 40;
        r[8] = 100;
    })));
    Owned plain(ResizeImage(src.get(), 7, 1, 0));
    ASSERT_TRUE(plain);
    EXPECT_EQ(Row24(plain.get(), 0, 2), (std::vector<int>{10, 10, 40, 40, 100, 100, 100}));
    // The steps below count in hundredths of a level: 10 becomes 1000, and 1000 + 1550 = 2550
    // gives 25. In the last group 10000, 10050 and 10100 give 100, 100 and 101, one above the
    // largest source value, so clamping to the source range would break this expectation.
    Owned smooth(ResizeImage(src.get(), 7, 1, kResizeSmooth));
    ASSERT_TRUE(smooth);
    // step (40 - 10) * 100 / 2 + 50 = 1550: 10, 25; step (100 - 40) * 100 / 2 + 50 = 3050: 40, 70;
    // the last group blends towards itself: step 50, so 100, 100, 101.
    EXPECT_EQ(Row24(smooth.get(), 0, 2), (std::vector<int>{10, 25, 40, 70, 100, 100, 101}));
}

TEST(ResizeImage, NibblesKeepTheirValuesWhereverTheyLand)
{
    // The high nibble is the left pixel, so the row reads 3, 10, 5 and the last nibble is padding.
    Owned src(Handle(Dib(3, 1, 4, std::vector<uint32_t>(16, 0), [](int, uint8_t* r) { r[0] = 0x3A; r[1] = 0x50; })));
    Owned wide(ResizeImage(src.get(), 6, 1, 0));
    ASSERT_TRUE(wide);
    EXPECT_EQ(Indices(wide.get(), 0), (std::vector<int>{3, 3, 10, 10, 5, 5}));
    // Takes pixels 0, 2 and 4, all in high nibbles. The 10 has to move into a low nibble on the
    // way.
    Owned narrow(ResizeImage(wide.get(), 3, 1, 0));
    EXPECT_EQ(Indices(narrow.get(), 0), (std::vector<int>{3, 10, 5}));
}

TEST(ResizeImage, TwoLevelOptions)
{
    // 8 × 8 white (1) with a black (0) vertical line in column 3, shrunk to 4 × 4.
    auto line = [] {
        // 0xEF is 1110 1111 in binary: counted from the left, only the bit of column 3 is clear.
        return Handle(Dib(8, 8, 1, {0x000000, 0xFFFFFF}, [](int, uint8_t* r) { r[0] = 0xEF; }));
    };
    Owned src(line());
    Owned dark(ResizeImage(src.get(), 4, 4, kResizeKeepDark));
    Owned light(ResizeImage(src.get(), 4, 4, kResizeKeepLight));
    Owned none(ResizeImage(src.get(), 4, 4, 0));
    // Result column 1 covers source columns 2 and 3, which hold 1 and 0. Keeping dark yields 0 and
    // keeping light yields 1, while the plain resize takes column 2, which is 1.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Indices(dark.get(), y), (std::vector<int>{1, 0, 1, 1})) << y;  // the line stays
        EXPECT_EQ(Indices(light.get(), y), (std::vector<int>{1, 1, 1, 1})) << y; // the line goes
        EXPECT_EQ(Indices(none.get(), y), (std::vector<int>{1, 1, 1, 1})) << y;  // first bit of each run
    }
    // Grey: the share of ones over each 2 × 2 box.
    Owned grey(ResizeImage(src.get(), 4, 4, kResizeGrey256));
    ASSERT_TRUE(grey);
    // Offset 14 of the header holds the bits per pixel and offset 32 the number of colours used.
    EXPECT_EQ(Field16(grey.get(), 14), 8);
    EXPECT_EQ(Field32(grey.get(), 32), 256u);
    // The second box has two ones out of four pixels: 2 * 255 / 4 = 127, rounded down.
    EXPECT_EQ(Indices(grey.get(), 0), (std::vector<int>{255, 127, 255, 255}));
    Owned grey16(ResizeImage(src.get(), 4, 4, kResizeGrey16));
    EXPECT_EQ(Field16(grey16.get(), 14), 4);
    // The same half-filled box on a scale of 15: 2 * 15 / 4 = 7.
    EXPECT_EQ(Indices(grey16.get(), 2), (std::vector<int>{15, 7, 15, 15}));
    // The colour table follows the 40-byte header with four bytes per entry, so this is entry 15,
    // which must be white.
    EXPECT_EQ(Field32(grey16.get(), 40 + 4 * 15), StdQuad(255, 255, 255));
    // Grey options need a shorter result: with the height kept the result stays two-level.
    Owned same(ResizeImage(src.get(), 4, 8, kResizeGrey256));
    EXPECT_EQ(Field16(same.get(), 14), 1);
}

TEST(ResizeImage, RowsRepeatAndDropInGroups)
{
    // Rows 0, 1, 2 hold 10, 20, 30: seven rows repeat them 2, 2 and 3 times.
    auto rows = [](int n) {
        return Handle(Dib(1, n, 8, std::vector<uint32_t>(256, 0), [](int y, uint8_t* r) { r[0] = uint8_t(10 * (y + 1)); }));
    };
    Owned src(rows(3));
    Owned tall(ResizeImage(src.get(), 1, 7, 0));
    ASSERT_TRUE(tall);
    std::vector<int> got;
    for (int y = 0; y < 7; ++y)
        got.push_back(Indices(tall.get(), y)[0]);
    EXPECT_EQ(got, (std::vector<int>{10, 10, 20, 20, 30, 30, 30}));
    // Seven rows to three: groups of 2, 2 and 3 source rows, each giving its first row.
    Owned src7(rows(7));
    // The source rows hold 10 to 70 and the groups start at rows 0, 2 and 4, hence 10, 30 and 50.
    Owned shortOne(ResizeImage(src7.get(), 1, 3, 0));
    got.clear();
    for (int y = 0; y < 3; ++y)
        got.push_back(Indices(shortOne.get(), y)[0]);
    EXPECT_EQ(got, (std::vector<int>{10, 30, 50}));
    // Smoothed 24-bit shrinking averages each box.
    Owned box(Handle(Dib(2, 2, 24, {}, [](int y, uint8_t* r) { r[0] = uint8_t(y ? 10 : 20); r[3] = uint8_t(y ? 30 : 41); })));
    Owned avg(ResizeImage(box.get(), 1, 1, kResizeSmooth));
    EXPECT_EQ(Row24(avg.get(), 0, 0), (std::vector<int>{(10 + 20 + 30 + 41) / 4}));
}

TEST(ResizeImage, BoxesOfSixteenMillionPixelsAverageExactly)
{
    // 255 × 16,000,000 ones and 200 × 16,000,000 channel values do not fit in 32 bits.
    const struct {
        const char* name;
        // Side lengths of square pictures. 8000 shrunk to 2 and 4000 shrunk to 1 both give boxes
        // of 4000 × 4000 = 16,000,000 pixels.
        int size, bits;
        uint8_t fill;
        int width;
        uint32_t flags;
        int expected;
    } cases[] = {
        {"all white, grey-256", 8000, 1, 0xFF, 2, kResizeGrey256, 255},
        {"every other pixel white, grey-256", 8000, 1, 0xAA, 2, kResizeGrey256, 127},
        {"all white, grey-16", 8000, 1, 0xFF, 2, kResizeGrey16, 15},
        {"value 200, smoothed", 4000, 24, 200, 1, kResizeSmooth, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> table = c.bits == 1 ? std::vector<uint32_t>{0x000000, 0xFFFFFF} : std::vector<uint32_t>{};
        // The fill covers the whole stride, padding included, so every pixel of the row has the
        // same byte pattern.
        const size_t stride = fw::DibStride(c.size, c.bits);
        Owned src(Handle(Dib(c.size, c.size, c.bits, table, [&](int, uint8_t* r) { std::memset(r, c.fill, stride); })));
        Owned small(ResizeImage(src.get(), c.width, c.width, c.flags));
        ASSERT_TRUE(small);
        const auto d = pic::DibRef::Of(small.get());
        for (int y = 0; y < c.width; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* row = d->StoredRow(y);
                // A 24-bit result is judged by its blue byte, a grey one by its palette index.
                EXPECT_EQ(c.bits == 24 ? row[3 * x] : d->Index(row, x), c.expected) << x << "," << y;
            }
    }
}
