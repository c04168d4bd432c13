// The shared blit routines, the standard tables, the DIB kernels, the metafile colour walks and
// the nearest palette entry.
#include "kernels.h"

#include <random>

#include <gtest/gtest.h>

#include "dibref.h"
#include "enginetest.h"
#include "framework/gdi/metafile.h"
#include "vectorholder.h"

using namespace enginetest;

namespace {

// With 16 entries the step is 17, so entry 15 is 17 * 15 = 255 and the ramp spans the full range.
// Other counts use the index itself as the level, so only n = 256 reaches white, and there an
// index and its grey level are the same number.
std::vector<uint32_t> GreyTable(int n)
{
    std::vector<uint32_t> t;
    for (int i = 0; i < n; ++i) {
        const int v = n == 16 ? 17 * i : i;
        t.push_back(StdQuad(v, v, v));
    }
    return t;
}

// Channel value of the pixel (x, stored row y) of a 24-bit DIB handle.
int At24(HGLOBALMEM h, int x, int y, int channel)
{
    // Channels count in memory order: 0 is blue, 1 green, 2 red. y counts stored rows, so 0 is the
    // bottom row of a bottom-up DIB. The handle must hold a 24-bit DIB, because the step of three
    // bytes is fixed here.
    const auto d = pic::DibRef::Of(h);
    return d->StoredRow(y)[3 * x + channel];
}

bool MaskBit(HGLOBALMEM mask, int x, int storedRow)
{
    const auto d = pic::DibRef::Of(mask);
    // The leftmost pixel sits in the highest bit. For x = 9 this reads byte 1 and shifts by 7 - 1
    // = 6. A set bit marks a pixel the mask keeps.
    return (d->StoredRow(storedRow)[x >> 3] >> (7 - (x & 7))) & 1;
}

} // namespace

TEST(StandardTables, HoldEveryQuotedEntry)
{
    // The order matters beyond this test: later tests expect pure red at index 12 and pure blue at
    // index 9 of this table.
    const std::vector<std::tuple<int, int, int>> sixteen = {
        {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
        {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    for (size_t i = 0; i < 16; ++i) {
        const auto [r, g, b] = sixteen[i];
        EXPECT_EQ(StandardTable16()[i], StdQuad(r, g, b)) << i;
    }
    // Pairs of index and colour for the 256-entry table, checked together in one loop below. The
    // greys and the tail are appended first, so a failure prints the index concerned.
    std::vector<std::pair<int, std::tuple<int, int, int>>> quoted = {
        {0, {0, 0, 0}},        {1, {192, 0, 0}},       {2, {0, 192, 0}},     {3, {192, 192, 0}},
        {4, {0, 0, 192}},      {5, {192, 0, 192}},     {6, {0, 192, 192}},   {7, {192, 192, 192}},
        {8, {192, 220, 192}},  {9, {164, 200, 240}},   {10, {128, 0, 0}},    {11, {0, 128, 0}},
        {12, {128, 128, 0}},   {13, {0, 0, 128}},      {14, {128, 0, 128}},  {15, {0, 128, 128}},
        {16, {244, 189, 170}}, {196, {103, 14, 58}},   {206, {249, 219, 208}}, {255, {255, 255, 255}},
    };
    const int greys[9] = {48, 71, 95, 119, 143, 167, 190, 214, 238};
    for (int i = 0; i < 9; ++i)
        quoted.push_back({197 + i, {greys[i], greys[i], greys[i]}});
    const std::tuple<int, int, int> tail[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                                {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                                {0, 255, 255},   {254, 254, 254}};
    for (int i = 0; i < 10; ++i) {
        quoted.push_back({236 + i, tail[i]});
        // The first nine tail colours stand twice, at 236 to 244 and again at 246 to 254. The
        // tenth must not be repeated, since 246 + 9 is 255, which is already quoted as white.
        if (i < 9)
            quoted.push_back({246 + i, tail[i]});
    }
    for (const auto& [index, rgb] : quoted) {
        const auto [r, g, b] = rgb;
        EXPECT_EQ(StandardTable256()[size_t(index)], StdQuad(r, g, b)) << index;
    }
    // Pins the switch between the tables: a request for 16 colours or fewer gets the 16-entry
    // table, and 17 is already enough for the 256-entry one.
    EXPECT_EQ(StandardColorTable(2).size(), 16u);
    EXPECT_EQ(StandardColorTable(16).size(), 16u);
    EXPECT_EQ(StandardColorTable(17).size(), 256u);
}

TEST(BlitRoutines, NearestColourSearchMatchesAFullSearch)
{
    // A fixed seed keeps the palette and the 2000 probes repeatable, so a failing colour can be
    // reproduced.
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint32_t> palette;
    for (int i = 0; i < 60; ++i)
        palette.push_back(StdQuad(byte(rng), byte(rng), byte(rng)));
    palette.push_back(palette[5]); // an exact duplicate: the earlier entry is found first
    auto table = BuildColorSearchTable(int(palette.size()), palette.data());
    ASSERT_TRUE(table);
    // The search table takes 1 to 256 entries. The counts just outside both ends give null, even
    // though the palette pointer itself is valid.
    EXPECT_EQ(BuildColorSearchTable(0, palette.data()), nullptr);
    EXPECT_EQ(BuildColorSearchTable(257, palette.data()), nullptr);
    // Squared distance, as the plain loop below uses it to find the true minimum by trying the
    // whole palette.
    auto dist = [&](int i, int r, int g, int b) {
        const int dr = QuadRed(palette[size_t(i)]) - r, dg = QuadGreen(palette[size_t(i)]) - g, db = QuadBlue(palette[size_t(i)]) - b;
        return dr * dr + dg * dg + db * db;
    };
    for (int k = 0; k < 2000; ++k) {
        const int r = byte(rng), g = byte(rng), b = byte(rng);
        int best = 0;
        for (int i = 1; i < int(palette.size()); ++i)
            if (dist(i, r, g, b) < dist(best, r, g, b))
                best = i;
        const int found = FindNearestColor(r, g, b, *table);
        // Distances are compared, not indices, because two entries can be equally near and either
        // is then a correct answer. The index matters only for the duplicate checked after the
        // loop.
        ASSERT_EQ(dist(found, r, g, b), dist(best, r, g, b)) << r << "," << g << "," << b;
    }
    // Entry 60 repeats entry 5, so both are at distance 0 from this colour. The search must not
    // answer with the later copy.
    EXPECT_NE(FindNearestColor(QuadRed(palette[5]), QuadGreen(palette[5]), QuadBlue(palette[5]), *table), 60);
}

TEST(BlitRoutines, StandardCachesAreFilledNearestMaps)
{
    for (int colours : {16, 256}) {
        auto cache = MakeStandardColorCache(colours);
        ASSERT_TRUE(cache);
        const std::span<const uint32_t> table = StandardColorTable(colours);
        EXPECT_TRUE(std::equal(table.begin(), table.end(), cache->palette.begin()));
        // Cells hold five bits per channel. The probes are both ends of the range, two saturated
        // or plain table-like colours and one mixed colour.
        for (int c : {0, 0x7FFF, ColorCache::Cell(255, 0, 0), ColorCache::Cell(0, 0, 128), ColorCache::Cell(100, 150, 200)}) {
            // Checked before the cell is used as an index: a standard cache arrives with its cells
            // already searched, so the marker for an unsearched cell must not appear.
            ASSERT_NE(cache->cells[size_t(c)], ColorCache::kUnsearched);
            const uint32_t q = table[cache->cells[size_t(c)]];
            // A cell is judged by the lowest colour it covers, with red in the top five bits. Cell
            // 0x7FFF therefore stands for (248, 248, 248), not for white. The cell's entry must be
            // as near to that colour as the best one in the table, with ties allowed.
            const int r = (c >> 10) << 3, g = ((c >> 5) & 31) << 3, b = (c & 31) << 3;
            int least = INT32_MAX;
            for (uint32_t e : table)
                least = std::min(least, (QuadRed(e) - r) * (QuadRed(e) - r) + (QuadGreen(e) - g) * (QuadGreen(e) - g) +
                                            (QuadBlue(e) - b) * (QuadBlue(e) - b));
            EXPECT_EQ((QuadRed(q) - r) * (QuadRed(q) - r) + (QuadGreen(q) - g) * (QuadGreen(q) - g) + (QuadBlue(q) - b) * (QuadBlue(q) - b), least)
                << colours << " cell " << c;
        }
    }
}

TEST(BlitRoutines, DiffusionKeepsExactColoursAndTheMeanOfOthers)
{
    // A colour of the table maps to its entry with no error to carry.
    std::vector<uint8_t> src = Dib(5, 3, 24, {}, [](int, uint8_t* r) {
        for (int x = 0; x < 5; ++x) {
            r[3 * x] = 192; // blue 192 is entry 4 of the 256-colour table
            r[3 * x + 1] = 0;
            r[3 * x + 2] = 0;
        }
    });
    const std::span<const uint32_t> t256 = StandardColorTable(256);
    std::vector<uint8_t> dst = Dib(5, 3, 8, std::vector<uint32_t>(t256.begin(), t256.end()));
    auto cache = MakeStandardColorCache(256);
    // The cache must be built from the same palette the destination carries, because the indices
    // written come from the cache and are read through the destination's table.
    ASSERT_TRUE(MapDIBWithDiffusion(src, dst, *cache));
    const auto d = pic::DibRef::Of(dst);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(d->StoredRow(y)[x], 4);

    // A grey between entries: the mapped picture keeps the grey on average.
    std::vector<uint8_t> grey = Dib(16, 16, 24, {}, [](int, uint8_t* r) { std::fill(r, r + 48, uint8_t(100)); });
    std::vector<uint8_t> dst4 = Dib(16, 16, 4, std::vector<uint32_t>(StandardTable16().begin(), StandardTable16().end()));
    auto cache16 = MakeStandardColorCache(16);
    // Grey 100 lies between the table's 0 and 128. Plain nearest mapping would make the whole
    // picture 128, so a mean within 6 of 100 shows that the error is handed on to neighbouring
    // pixels.
    ASSERT_TRUE(MapDIBWithDiffusion(grey, dst4, *cache16));
    const QImage out = Picture(dst4);
    double sum = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            sum += qGreen(out.pixel(x, y));
    // The divisor is the pixel count, 16 * 16.
    EXPECT_NEAR(sum / 256, 100, 6);
    // A destination of another size is refused.
    std::vector<uint8_t> wrong = Dib(4, 16, 4, std::vector<uint32_t>(16, 0));
    // The widths differ, 16 against 4, while the heights agree. One differing dimension is enough
    // for a refusal.
    EXPECT_FALSE(MapDIBWithDiffusion(grey, wrong, *cache16));
}

TEST(BlitRoutines, MaskRows)
{
    uint8_t mask[2] = {0xFF, 0xFF};
    const uint8_t bytes[10] = {1, 0, 1, 1, 1, 1, 1, 0, 5, 0};
    // A nonzero byte keeps its mask bit, whatever its value, and a zero byte clears it. The first
    // eight bytes give 10111110, or 0xBE. The last two, 5 and 0, give the bits 1 and 0, and the
    // six unused bits of the second byte end up clear.
    AndPackedMaskRow(mask, bytes, 10);
    EXPECT_EQ(mask[0], 0xBE);
    EXPECT_EQ(mask[1], 0x80); // the partial byte's bits stand high

    const uint8_t packed1[2] = {0xA0, 0x40};
    uint8_t out[10];
    // The third argument counts pixels and the fourth colours, which selects the packing: 2 means
    // one bit per pixel. 0xA0 gives 1, 0, 1 and five zeros, and the top two bits of 0x40 give the
    // last 0 and 1.
    UnpackIndexRow(out, packed1, 10, 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    const uint8_t packed4[2] = {0x3C, 0x70};
    // Sixteen colours mean one nibble per pixel, high nibble first. With an odd count of three,
    // the low nibble of the second byte is not written out.
    UnpackIndexRow(out, packed4, 3, 16);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{3, 12, 7}));

    std::vector<uint8_t> img = Dib(3, 2, 24, {}, [](int, uint8_t* r) { std::fill(r, r + 9, uint8_t(7)); });
    // 0x40 is 010, so stored row 0 keeps only its middle pixel. 0xE0 is 111, so row 1 keeps all
    // three. The checks below read the first byte of a pixel, at offsets 0, 3 and 6.
    const std::vector<uint8_t> m = Dib(3, 2, 1, {0, 0xFFFFFF}, [](int y, uint8_t* r) { r[0] = y == 0 ? 0x40 : 0xE0; });
    ASSERT_TRUE(WhitenOutsideMask(img, m));
    const auto d = pic::DibRef::Of(img);
    EXPECT_EQ(d->StoredRow(0)[0], 255);
    EXPECT_EQ(d->StoredRow(0)[3], 7);
    EXPECT_EQ(d->StoredRow(0)[6], 255);
    EXPECT_EQ(d->StoredRow(1)[6], 7);
}

TEST(DibKernels, SharpenAndSoften)
{
    struct Case {
        const char* name;
        int amount;
        int want; // the centre of a 3 × 3 block of 100 with 200 in the middle
    };
    // In the softening cases a centre weight w joins eight neighbours of weight 1, and the sum is
    // divided by w + 8. Amount 5 gives 4200 / 25 = 168 and amount -128, with w = 1, gives 1000 / 9
    // = 111. Sharpening takes twice the centre less such a mean: 400 - 2600 / 17 = 400 - 152 =
    // 248. All divisions drop the fraction.
    const Case cases[] = {
        {"5 clears to 0: soften with weight 17", 5, (17 * 200 + 800) / 25},
        {"-128 is the plain mean", -128, (200 + 800) / 9},
        {"64 sharpens with weight 9", 64, 2 * 200 - (9 * 200 + 800) / 17},
        {"-5 becomes -16: weight 15", -5, (15 * 200 + 800) / 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int bits : {8, 24}) {
            // Bytes per pixel. It lets one fill and one check serve both depths: x / step is the
            // pixel number, so at 24 bits the bytes 3 to 5 form the bright centre. At 8 bits the
            // indices can be treated as samples because the table is the grey ramp.
            const int step = bits == 24 ? 3 : 1;
            Owned h(Handle(Dib(3, 3, bits, bits == 8 ? GreyTable(256) : std::vector<uint32_t>{}, [&](int y, uint8_t* r) {
                for (int x = 0; x < 3 * step; ++x)
                    r[x] = (y == 1 && x / step == 1) ? 200 : 100;
            })));
            SharpenSoftenDIB(h.get(), c.amount);
            const auto d = pic::DibRef::Of(h.get());
            for (int k = 0; k < step; ++k)
                EXPECT_EQ(d->StoredRow(1)[step + k], c.want) << bits;
            // An edge pixel has no full ring of eight neighbours, so it keeps its value.
            EXPECT_EQ(d->StoredRow(0)[0], 100); // the border stays
        }
    }
    // 4 bits with a grey table: nibbles are samples; with a coloured table nothing changes.
    Owned grey4(Handle(Dib(3, 3, 4, GreyTable(16), [](int y, uint8_t* r) { r[0] = y == 1 ? 0x4C : 0x44; r[1] = 0x40; })));
    SharpenSoftenDIB(grey4.get(), 5);
    // At 4 bits amount 5 uses the centre weight 9, not 17. The centre 12 among eight neighbours of
    // 4 gives (108 + 32) / 17 = 8, so the byte goes from 0x4C to 0x48. The high nibble belongs to
    // a border pixel and stays 4.
    EXPECT_EQ(pic::DibRef::Of(grey4.get())->StoredRow(1)[0], 0x40 | ((9 * 12 + 32) / 17));
    std::vector<uint32_t> coloured = GreyTable(16);
    // One red entry is enough to make the table coloured. Averaging indices would then yield
    // unrelated colours, so the picture has to stay untouched.
    coloured[3] = StdQuad(255, 0, 0);
    Owned colour4(Handle(Dib(3, 3, 4, coloured, [](int y, uint8_t* r) { r[0] = y == 1 ? 0x4C : 0x44; r[1] = 0x40; })));
    SharpenSoftenDIB(colour4.get(), 5);
    EXPECT_EQ(pic::DibRef::Of(colour4.get())->StoredRow(1)[0], 0x4C);
}

TEST(DibKernels, MaskOfATransparentColourWithTolerance)
{
    Owned dib(Handle(Dib(2, 1, 24, {}, [](int, uint8_t* r) {
        const uint8_t px[6] = {240, 3, 250, 30, 20, 10}; // (250, 3, 240) and (10, 20, 30) as blue, green, red
        std::copy(px, px + 6, r);
    })));
    // In the bits of 0xE0, (250, 3, 240) reads (224, 0, 224), the same as the transparent (255, 0,
    // 255), while (10, 20, 30) reads (0, 0, 0). The first pixel is therefore transparent and the
    // second is kept. The colour has red in its low byte, while the DIB stores blue first.
    Owned mask(MakeMaskDIB(dib.get(), dib.get(), int32_t(fw::RGB(255, 0, 255)), false, nullptr, 0xE0, false));
    ASSERT_TRUE(mask);
    EXPECT_FALSE(MaskBit(mask.get(), 0, 0));
    EXPECT_TRUE(MaskBit(mask.get(), 1, 0));
    // The call also changes the 24-bit DIB itself: a pixel the mask drops is painted white there,
    // and a kept one retains its colour.
    EXPECT_EQ(At24(dib.get(), 0, 0, 0), 255);
    EXPECT_EQ(At24(dib.get(), 0, 0, 1), 255);
    EXPECT_EQ(At24(dib.get(), 1, 0, 2), 10);
    EXPECT_EQ(Field16(mask.get(), 14), 1);
    EXPECT_EQ(Field32(mask.get(), 40), 0u);          // entry 0 black
    EXPECT_EQ(Field32(mask.get(), 44), 0xFFFFFFu);  // entry 1 white
}

TEST(DibKernels, HalftoneMaskIsACheckerboard)
{
    Owned dib(Handle(Dib(8, 2, 24, {}, [](int, uint8_t* r) { std::fill(r, r + 24, uint8_t(9)); })));
    // With no source, no outline and -1 for the colour, the screen alone decides which pixels drop
    // out.
    Owned mask(MakeMaskDIB(dib.get(), nullptr, -1, true, nullptr, 0xE0, false));
    ASSERT_TRUE(mask);
    const auto m = pic::DibRef::Of(mask.get());
    // 0x55 is 01010101 and 0xAA is 10101010, so a pixel is kept when x plus the stored row is odd.
    EXPECT_EQ(m->StoredRow(0)[0], 0x55);
    EXPECT_EQ(m->StoredRow(1)[0], 0xAA);
    EXPECT_EQ(At24(dib.get(), 0, 0, 0), 255); // screened out: white
    EXPECT_EQ(At24(dib.get(), 1, 0, 0), 9);
    EXPECT_EQ(At24(dib.get(), 1, 1, 0), 255);
}

TEST(DibKernels, OutlineMaskFillsEveryStraightFigure)
{
    Owned dib(Handle(Dib(12, 12, 24, {}, [](int, uint8_t* r) { std::fill(r, r + 36, uint8_t(50)); })));
    // The counts cut the flat point list into figures: points 0 to 3 form the first square and 4
    // to 7 the second. The outline holds only spans, so both arrays must outlive the calls that
    // use it.
    const int counts[2] = {4, 4};
    const QPoint points[8] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {7, 7}, {11, 7}, {11, 11}, {7, 11}};
    const MaskOutline outline{counts, points};
    Owned mask(MakeMaskDIB(dib.get(), nullptr, -1, false, &outline, 0xE0, false));
    ASSERT_TRUE(mask);
    // Rows from the top: stored row = 11 - y.
    EXPECT_TRUE(MaskBit(mask.get(), 3, 11 - 3));
    EXPECT_TRUE(MaskBit(mask.get(), 9, 11 - 9)); // the second figure is filled too
    // (6, 6) lies in the gap between the squares, which end at 5 and begin at 7. Joining all eight
    // points into one figure could cover it.
    EXPECT_FALSE(MaskBit(mask.get(), 6, 11 - 6));
    EXPECT_FALSE(MaskBit(mask.get(), 0, 11));
    // Stored row 11 is the top row, so this is the picture's top left corner, outside both squares
    // and whitened. The next check reads a pixel of the second square, which keeps its 50.
    EXPECT_EQ(At24(dib.get(), 0, 11, 0), 255);
    EXPECT_EQ(At24(dib.get(), 9, 11 - 9, 0), 50);

    // Curved figures: a start point and groups of three control points.
    const int curveCount[1] = {7};
    // Seven points are the start and two groups of three: one arc over the top from (1, 6) to (11,
    // 6), and one back underneath to the start, which closes the figure. The middle two points of
    // a group only pull the curve: the upper arc peaks at y = (6 + 3 + 3 + 6) / 8 = 2.25, not at
    // 1.
    const QPoint curve[7] = {{1, 6}, {1, 1}, {11, 1}, {11, 6}, {11, 11}, {1, 11}, {1, 6}};
    const MaskOutline round{curveCount, curve};
    Owned dib2(Handle(Dib(12, 12, 24, {})));
    Owned mask2(MakeMaskDIB(dib2.get(), nullptr, -1, false, &round, 0xE0, true));
    ASSERT_TRUE(mask2);
    // The centre is inside the round figure. Stored row 0 is the bottom row, so the second check
    // reads the bottom left corner, which the curve does not reach.
    EXPECT_TRUE(MaskBit(mask2.get(), 6, 11 - 6));
    EXPECT_FALSE(MaskBit(mask2.get(), 0, 0));
}

TEST(DibKernels, MaskOfAnIndexNamedByANegativeColourStaysInTheTable)
{
    // Sixteen colours; the negative colour names index 254, which is clamped to the last entry.
    std::vector<uint32_t> table = GreyTable(16);
    // The colours to drop are found by index in this source, while the mask call whitens pixels in
    // the separate 24-bit copy made next. Both must have the same size.
    Owned src(Handle(Dib(4, 1, 8, table, [](int, uint8_t* r) { r[0] = 15; r[1] = 3; r[2] = 15; r[3] = 0; })));
    Owned dib24(ConvertTo24BitDIB(src.get()));
    ASSERT_TRUE(dib24);
    // The top bit makes the value negative, and its low byte 0xFE is index 254. The table ends at
    // 15, so the mask drops the pixels with index 15, the first and third.
    Owned mask(MakeMaskDIB(dib24.get(), src.get(), int32_t(0x800000FEu), false, nullptr, 0xE0, false));
    ASSERT_TRUE(mask);
    EXPECT_FALSE(MaskBit(mask.get(), 0, 0));
    EXPECT_TRUE(MaskBit(mask.get(), 1, 0));
    EXPECT_FALSE(MaskBit(mask.get(), 2, 0));
    EXPECT_TRUE(MaskBit(mask.get(), 3, 0));
    // An exact colour of an indexed source: the entries holding it.
    Owned mask2(MakeMaskDIB(dib24.get(), src.get(), int32_t(fw::RGB(51, 51, 51)), false, nullptr, 0xE0, false));
    EXPECT_FALSE(MaskBit(mask2.get(), 1, 0));
    EXPECT_TRUE(MaskBit(mask2.get(), 0, 0));
}

TEST(DibKernels, ReductionEntryAndTwoLevelConversion)
{
    Owned mono(Handle(Dib(8, 1, 1, {0, 0xFFFFFF})));
    // A source that already has two levels cannot be reduced further, so the result is null and
    // not a copy.
    EXPECT_EQ(ReduceColors(mono.get(), 2, kReduceDiffuse), nullptr);
    Owned rgb(Handle(Dib(9, 3, 24, {}, [](int, uint8_t* r) {
        for (int x = 0; x < 27; ++x)
            r[x] = uint8_t(x * 9);
    })));
    EXPECT_EQ(ReduceColors(rgb.get(), 65536, kReduceDiffuse), nullptr);
    Owned to16(ReduceColors(rgb.get(), 16, kReduceDiffuse));
    ASSERT_TRUE(to16);
    EXPECT_EQ(Field16(to16.get(), 14), 4);
    // The colour table follows the 40-byte header with four bytes per entry. A look at one entry
    // shows that the standard table was attached.
    EXPECT_EQ(Field32(to16.get(), 40 + 4 * 9), StandardTable16()[9]);
    // The count picks a depth and is not met exactly: 200 colours need 8 bits, and the result
    // carries the full 256-entry table, as its entry 196 shows.
    Owned to256(ReduceColors(rgb.get(), 200, kReduceNearest));
    ASSERT_TRUE(to256);
    EXPECT_EQ(Field16(to256.get(), 14), 8);
    EXPECT_EQ(Field32(to256.get(), 40 + 4 * 196), StandardTable256()[196]);

    // Grey 20 falls to 0 on the tone curve and 250 rises to 255, whatever the method.
    for (uint32_t flags : {0u, kReduceDiffuse}) {
        // Both levels land exactly on black or white after the curve. Diffusion then has no error
        // to spread, so even that method must give a flat picture.
        for (int level : {20, 250}) {
            Owned grey(Handle(Dib(10, 4, 24, {}, [&](int, uint8_t* r) { std::fill(r, r + 30, uint8_t(level)); })));
            Owned bw(ReduceColors(grey.get(), 2, flags));
            ASSERT_TRUE(bw);
            const QImage img = Picture(bw.get());
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 10; ++x)
                    ASSERT_EQ(qGreen(img.pixel(x, y)), level == 20 ? 0 : 255) << flags << " " << level;
        }
    }
}

TEST(DibKernels, PromotionAndNewDibs)
{
    // 0x40 is 010, so only the middle pixel uses entry 1.
    Owned src(Handle(Dib(3, 1, 1, {StdQuad(10, 20, 30), StdQuad(200, 100, 50)}, [](int, uint8_t* r) { r[0] = 0x40; })));
    Owned deep(PromoteDIB(src.get(), 24));
    ASSERT_TRUE(deep);
    EXPECT_EQ(At24(deep.get(), 0, 0, 2), 10);
    EXPECT_EQ(At24(deep.get(), 1, 0, 2), 200);
    EXPECT_EQ(At24(deep.get(), 1, 0, 0), 50);
    Owned eight(PromoteDIB(src.get(), 8));
    ASSERT_TRUE(eight);
    // Going to 8 bits keeps the indices and only widens them, while 24 bits looks up the colours.
    // The depth can only grow, and 16 bits is no valid target, hence the two null results below.
    EXPECT_EQ(pic::DibRef::Of(eight.get())->StoredRow(0)[1], 1);
    EXPECT_EQ(PromoteDIB(eight.get(), 4), nullptr);
    EXPECT_EQ(PromoteDIB(eight.get(), 16), nullptr);
    for (auto [colours, bits] : std::vector<std::pair<int, int>>{{10, 4}, {16, 4}, {200, 8}, {300, 24}}) {
        Owned n(NewDIB(colours, 5, 2));
        ASSERT_TRUE(n);
        EXPECT_EQ(Field16(n.get(), 14), bits);
        // Offset 20 holds the size of the pixel data. Rows are padded to four bytes: five pixels
        // at 24 bits take 15 bytes, padded to 16, so two rows make 32.
        EXPECT_EQ(Field32(n.get(), 20), fw::DibStride(5, bits) * 2);
    }
}

TEST(DibKernels, ToneAndWashOut)
{
    // One pixel is enough, because at 8 bits the effects change the colour table. Entry i starts
    // as grey i, so reading it back afterwards gives the mapping's result for the input i.
    auto ramp = [] { return Handle(Dib(1, 1, 8, GreyTable(256))); };
    auto entry = [](HGLOBALMEM h, int i) { return int(h->data[40 + 4 * i]); };
    {
        Owned h(ramp());
        ToneImage(h.get(), 0, 0);
        for (int i : {0, 1, 100, 254})
            EXPECT_EQ(entry(h.get(), i), i);
        EXPECT_EQ(entry(h.get(), 255), 255);
    }
    {
        Owned h(ramp());
        // The lowest contrast flattens the whole scale to the middle grey, whatever level goes in.
        ToneImage(h.get(), 0, -128);
        for (int i : {0, 77, 255})
            EXPECT_EQ(entry(h.get(), i), 128);
    }
    {
        Owned h(ramp());
        EXPECT_EQ(WashOutImage(h.get()), 1);
        // Wash-out is v / 8 with the top three bits set: 0 gives 224, 100 gives 12 + 224 = 236,
        // and 255 gives 31 + 224 = 255. Black turns light grey and white stays white.
        EXPECT_EQ(entry(h.get(), 0), 224);
        EXPECT_EQ(entry(h.get(), 100), 236);
        EXPECT_EQ(entry(h.get(), 255), 255);
    }
    // 24 bits: the row's pixel bytes, not the padding.
    Owned rgb(Handle(Dib(1, 1, 24, {}, [](int, uint8_t* r) { r[0] = 10; r[1] = 20; r[2] = 30; r[3] = 99; })));
    ToneImage(rgb.get(), 10, 0);
    EXPECT_EQ(At24(rgb.get(), 0, 0, 0), 20);
    EXPECT_EQ(rgb.get()->data[40 + 3], 99);
}

namespace {

// A classic metafile with one record of each kind the walks meet, every field distinct.
struct WmfFixture {
    fw::RecordBuffer b;
    // Offsets of the records' starts, from the beginning of the file. dibTable points straight at
    // the colour table of the embedded DIB. Tests add a field's offset within its record to these.
    size_t nopBrush = 0, brush = 0, bk = 0, pen = 0, patblt = 0, palette = 0, dibTable = 0;

    WmfFixture()
    {
        size_t at = 0;
        b.U16(0, 1);
        b.U16(2, 9);
        b.U16(4, 0x300);
        // The classic header is 9 words long, so the first record starts at byte 18.
        at = 18;
        // Starts a record and returns its offset. Sizes are in 16-bit words, including the six
        // bytes of size and function number, so parameters begin at offset 6.
        auto record = [&](uint16_t fn, size_t words) {
            b.U32(at, uint32_t(words));
            b.U16(at + 4, fn);
            const size_t start = at;
            at += 2 * words;
            // Touching the last byte makes the buffer as long as the record claims, even where
            // later fields stay unset. An existing value is written back because a three-word
            // record ends in its own function number.
            b.U8(at - 1, b.View().Has(at - 1, 1) ? b.View().U8(at - 1) : 0); // grow
            return start;
        };
        // The raster mode stays in force for later records. The brush that follows is created
        // while drawing has no effect, and the mode is set back before the second brush so that
        // the mapping applies to that one.
        size_t r = record(0x0104, 4); // SETROP2 R2_NOP
        b.U16(r + 6, 11);
        nopBrush = record(0x02FC, 7);
        b.U16(nopBrush + 6, 0);
        b.U32(nopBrush + 8, fw::RGB(1, 2, 3));
        r = record(0x0104, 4); // SETROP2 R2_COPYPEN
        b.U16(r + 6, 13);
        brush = record(0x02FC, 7);
        b.U32(brush + 8, fw::RGB(10, 20, 30));
        bk = record(0x0201, 5);
        b.U32(bk + 6, fw::RGB(40, 50, 60));
        pen = record(0x02FA, 8);
        b.U16(pen + 6, 0);
        b.I16(pen + 8, 3);
        b.U32(pen + 12, fw::RGB(70, 80, 90));
        patblt = record(0x061D, 9);
        b.U32(patblt + 6, 0x00F00021); // PATCOPY
        palette = record(0x0037, 9);
        b.U16(palette + 6, 0);
        b.U16(palette + 8, 2);
        b.U32(palette + 10, 0x00302010);
        b.U32(palette + 14, 0x00605040);
        // 80 bytes in all: 28 before the DIB, a 40-byte header, two table entries of 4 bytes and
        // one padded row.
        const size_t dib = record(0x0F43, (28 + 40 + 8 + 4) / 2);
        b.U32(dib + 6, 0x00CC0020);
        b.U32(dib + 28, 40);
        b.I32(dib + 32, 1);
        b.I32(dib + 36, 1);
        b.U16(dib + 40, 1);
        b.U16(dib + 42, 8);
        // The number of colours in use. Left at 0, an 8-bit DIB would mean 256 entries, and the
        // table would run past the record.
        b.U32(dib + 28 + 32, 2);
        dibTable = dib + 28 + 40;
        b.U32(dibTable, StdQuad(100, 110, 120));
        b.U32(dibTable + 4, StdQuad(130, 140, 150));
        record(0, 3);
    }
    std::span<const uint8_t> bytes() const { return b.bytes(); }
};

// Reads a little-endian value at a byte offset without a bounds check, so the tests first make
// sure that the metafile is long enough.
uint32_t U32(const std::vector<uint8_t>& v, size_t off) { return fw::GetU32(v.data() + off); }

} // namespace

TEST(MetafileWalks, ClassicRecordsTakeTheMapping)
{
    const WmfFixture f;
    const auto inverted = InvertMetafile(f.bytes());
    // The classic walk changes colours in place and inserts nothing, so the fixture's offsets hold
    // for the result too.
    ASSERT_EQ(inverted.size(), f.bytes().size());
    EXPECT_EQ(U32(inverted, f.nopBrush + 8), fw::RGB(1, 2, 3)); // R2_NOP brushes stay
    EXPECT_EQ(U32(inverted, f.brush + 8), fw::RGB(245, 235, 225));
    EXPECT_EQ(U32(inverted, f.bk + 6), fw::RGB(215, 205, 195));
    EXPECT_EQ(U32(inverted, f.pen + 12), fw::RGB(185, 175, 165));
    EXPECT_EQ(U32(inverted, f.patblt + 6), 0x00F00021u); // the raster operation is no colour
    // A palette entry is three colour bytes and a flag byte: 0x10, 0x20, 0x30 become 0xEF, 0xDF,
    // 0xCF, and the top byte stays 0.
    EXPECT_EQ(U32(inverted, f.palette + 10), 0x00CFDFEFu);
    EXPECT_EQ(U32(inverted, f.palette + 14), 0x009FAFBFu);
    EXPECT_EQ(U32(inverted, f.dibTable), StdQuad(100, 110, 120)); // inversion leaves embedded DIBs

    // The same walk with another mapping and with embedded DIBs included. The table's 100, 110 and
    // 120 become 236, 237 and 239, while the raster operation is left alone in this mode too.
    const auto washed = MapMetafileColors(f.bytes(), [](uint8_t v) { return uint8_t((v / 8) | 0xE0); }, true);
    EXPECT_EQ(U32(washed, f.dibTable), StdQuad((100 / 8) | 0xE0, (110 / 8) | 0xE0, (120 / 8) | 0xE0));
    EXPECT_EQ(U32(washed, f.patblt + 6), 0x00F00021u);

    // A record running past the end: no copy.
    std::vector<uint8_t> damaged(f.bytes().begin(), f.bytes().end());
    // The size field now claims far more words than the file holds. The walk must give up with an
    // empty result and not return a partly changed copy.
    fw::PutU32(damaged.data() + f.pen, 0x7FFFFFFF);
    EXPECT_TRUE(InvertMetafile(damaged).empty());
}

TEST(MetafileWalks, EnhancedTextBeforeItsColourGetsExplicitColours)
{
    fw::RecordBuffer b;
    b.U32(0, fw::EMR_HEADER);
    b.U32(4, 88);
    b.U32(40, fw::kEmfSignature);
    b.U32(44, 0x10000);
    b.U32(52, 5);
    size_t at = 88;
    // Unlike in the classic format, a record's size counts bytes and its type comes first, so
    // parameters begin at offset 8. Writing the last byte extends the buffer to the full record.
    auto record = [&](uint32_t type, size_t size) {
        b.U32(at, type);
        b.U32(at + 4, uint32_t(size));
        const size_t start = at;
        at += size;
        b.U8(at - 1, 0);
        return start;
    };
    size_t r = record(fw::EMR_SETROP2, 12);
    b.U32(r + 8, 11);
    const size_t nopBrush = record(fw::EMR_CREATEBRUSHINDIRECT, 24);
    b.U32(nopBrush + 16, fw::RGB(1, 2, 3));
    // Text is drawn here before any record sets its colour, so it relies on the defaults, black on
    // white. There is no colour field to invert for it, and the walk has to add some.
    record(fw::EMR_EXTTEXTOUTW, 76);
    const size_t text = record(fw::EMR_SETTEXTCOLOR, 12);
    b.U32(text + 8, fw::RGB(10, 20, 30));
    const size_t pixel = record(fw::EMR_SETPIXELV, 20);
    b.U32(pixel + 16, fw::RGB(40, 50, 60));
    record(fw::EMR_EOF, 20);
    // The total length can be filled in only after the last record has been placed.
    b.U32(48, uint32_t(at));
    const std::vector<uint8_t> in = b.bytes();

    const auto out = InvertMetafile(in);
    // Two 12-byte records are inserted directly after the 88-byte header, for the text and the
    // background colour. The header's length grows by 24 and its record count by 2, from 5 to 7.
    ASSERT_EQ(out.size(), in.size() + 24);
    EXPECT_EQ(U32(out, 48), U32(in, 48) + 24);
    EXPECT_EQ(U32(out, 52), 7u);
    EXPECT_EQ(U32(out, 88), fw::EMR_SETTEXTCOLOR);
    EXPECT_EQ(U32(out, 92), 12u);
    EXPECT_EQ(U32(out, 96), fw::RGB(255, 255, 255)); // black, inverted
    EXPECT_EQ(U32(out, 100), fw::EMR_SETBKCOLOR);
    EXPECT_EQ(U32(out, 108), fw::RGB(0, 0, 0));       // white, inverted
    // Everything behind the header has moved by 24 bytes, so the input's offsets need that added.
    // The brush made under the no-effect raster mode keeps its colour here as well.
    EXPECT_EQ(U32(out, nopBrush + 24 + 16), fw::RGB(1, 2, 3));
    EXPECT_EQ(U32(out, text + 24 + 8), fw::RGB(245, 235, 225));
    EXPECT_EQ(U32(out, pixel + 24 + 16), fw::RGB(215, 205, 195));
    // The changed metafile still plays.
    EXPECT_TRUE(fw::ReadMetafileInfo(out, nullptr));
}

TEST(MetafileWalks, ToneOfAVectorHolderReplacesItsMetafile)
{
    const WmfFixture f;
    Owned holder(pic::MakeHolder(f.bytes(), QRect(0, 0, 100, 100)));
    // Remembered to tell a replaced metafile from one changed in place: the effect builds a new
    // copy and hangs it into the same holder.
    HGLOBALMEM before = pic::HolderOf(holder.get())->block;
    ToneImage(holder.get(), 0, -128);
    // The holder is read again after the effect, since the bytes seen earlier belong to the block
    // that was replaced.
    const auto h = pic::HolderOf(holder.get());
    ASSERT_TRUE(h);
    EXPECT_NE(h->block, before);
    EXPECT_EQ(fw::GetU32(h->bytes.data() + f.bk + 6), fw::RGB(128, 128, 128));
    // Only the metafile is exchanged; the rectangle given to the holder survives.
    EXPECT_EQ(h->v.right, 100);

    // A damaged metafile leaves the holder as it was.
    std::vector<uint8_t> damaged(f.bytes().begin(), f.bytes().end());
    fw::PutU32(damaged.data() + f.bk, 0x7FFFFFFF);
    Owned bad(pic::MakeHolder(damaged, QRect(0, 0, 10, 10)));
    HGLOBALMEM badBlock = pic::HolderOf(bad.get())->block;
    WashOutImage(bad.get());
    // The walk gives no copy for damaged bytes, so there is nothing to swap in and the old block
    // stays in place.
    EXPECT_EQ(pic::HolderOf(bad.get())->block, badBlock);
}

TEST(NearestPaletteEntry, DistanceLimitAndTies)
{
    // Entries 1 and 2 are equal, which makes the tie case possible.
    const uint32_t table[4] = {StdQuad(0, 0, 0), StdQuad(100, 100, 100), StdQuad(100, 100, 100), StdQuad(200, 0, 0)};
    struct Case {
        const char* name;
        COLORREF32 colour;
        int count;
        int want;
    };
    // The distance is the sum of the three channel differences. (110, 110, 110) is 10 + 10 + 10 =
    // 30 from entry 1 and is accepted, while (111, 110, 110) is 31 away and gets -1. With no
    // entries the answer is -1 as well, even for a colour the table holds.
    const Case cases[] = {
        {"equal", fw::RGB(200, 0, 0), 4, 3},
        {"30 away", fw::RGB(110, 110, 110), 4, 1},
        {"31 away", fw::RGB(111, 110, 110), 4, -1},
        {"tie: the lower index", fw::RGB(100, 100, 100), 4, 1},
        {"no entries", fw::RGB(0, 0, 0), 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestPaletteIndex(table, c.colour, c.count), c.want) << c.name;
    const uint32_t* sixteen = StandardTable16().data();
    // Red is entry 12, and with 16 entries the index fills both nibbles: 0xCC, a byte that sets
    // two 4-bit pixels at once.
    EXPECT_EQ(NearestPaletteIndex(sixteen, fw::RGB(255, 0, 0), 16), 12 | (12 << 4));
    std::vector<uint8_t> dib = Dib(1, 1, 8, {StdQuad(9, 9, 9), StdQuad(255, 0, 0)});
    // The colour is 5 + 5 + 5 = 15 from entry 1, within the limit. A 24-bit DIB has no table to
    // search, so the next check expects -1.
    EXPECT_EQ(NearestDIBColorIndex(dib, fw::RGB(250, 5, 5)), 1);
    EXPECT_EQ(NearestDIBColorIndex(Dib(1, 1, 24, {}), fw::RGB(250, 5, 5)), -1);
}

TEST(DeviceBitmaps, ToAndFromDibs)
{
    QImage bitmap(3, 1, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, qRgb(255, 0, 0));
    bitmap.setPixel(1, 0, qRgb(0, 255, 0));
    bitmap.setPixel(2, 0, qRgb(0, 0, 250));
    // Bit count 0 takes the bitmap's own depth, which is 32 for this format. Converting back must
    // then return the blue of 250 exactly.
    Owned own(DIBFromDDB(bitmap, 0, 0));
    ASSERT_TRUE(own);
    EXPECT_EQ(Field16(own.get(), 14), 32);
    EXPECT_EQ(DDBFromDIB(Bytes(own.get())).pixel(2, 0), qRgb(0, 0, 250));
    // Indexed results take the nearest entries of the palette given, or of the standard table.
    const std::vector<uint32_t> palette = {StdQuad(255, 0, 0), StdQuad(0, 255, 0), StdQuad(0, 0, 255), 0};
    // Blue 250 is not in the palette, so its pixel takes the nearest entry, index 2. The DIB keeps
    // just these four entries, as the size check further down shows.
    Owned eight(DIBFromDDB(bitmap, 0, 8, palette));
    ASSERT_TRUE(eight);
    const auto d8 = pic::DibRef::Of(eight.get());
    EXPECT_EQ(std::vector<int>(d8->StoredRow(0), d8->StoredRow(0) + 3), (std::vector<int>{0, 1, 2}));
    // Without a palette the standard 16 colours are used, where red is entry 12 and blue 250 comes
    // nearest to the pure blue of entry 9.
    Owned four(DIBFromDDB(bitmap, 0, 4));
    const auto d4 = pic::DibRef::Of(four.get());
    EXPECT_EQ(d4->Index(d4->StoredRow(0), 0), 12);
    EXPECT_EQ(d4->Index(d4->StoredRow(0), 2), 9);
    // Only uncompressed output is supported, so any compression other than 0 gives null.
    EXPECT_EQ(DIBFromDDB(bitmap, 1, 8), nullptr);
    EXPECT_EQ(PaletteFromDIB(Bytes(eight.get())).size(), 4u);
    EXPECT_EQ(PaletteFromDIB(Bytes(eight.get()))[1], StdQuad(0, 255, 0));
    EXPECT_TRUE(PaletteFromDIB(Bytes(own.get())).empty());
}
